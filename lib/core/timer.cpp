// The frame timer: fixed-step pacing of the screen loops, a clock in hundredths
// of a second and the frame-rate figure of the debug display.
#include "lib/core/core.h"

#include "platform/platform.h"

#include <climits>

int32_t TimerHiRes = 0;
int64_t TimerFrequency = 0;
int64_t TimerStart = 0;
int32_t TimerClockUnits = 100;
int32_t TimerTicksPerSecond = 60;
int64_t TimerTickLength = 1;
int64_t TimerFrameBase = 0;
int64_t TimerTickCount = 0;
int32_t TimerInitialised = 0;
float TimerFps = -1.0f;
int32_t TimerFpsInterval = 10;
int32_t TimerFpsFrames = 0;
int64_t TimerFpsSampleStart = 0;

static const TimerClock kPlatformClock = {1, 0, PlatformClockNow, PlatformSleepMs};
static TimerClock timerClock = kPlatformClock;

void TimerSetClock(const TimerClock *clock) {
  timerClock = clock ? *clock : kPlatformClock;
}

static int64_t Elapsed() { return timerClock.now() - TimerStart; }

int TimerInit() {
  TimerHiRes = timerClock.hiRes;
  TimerFrequency = timerClock.frequency > 0 ? timerClock.frequency : PlatformClockFrequency();
  TimerClockUnits = 100;
  TimerFpsInterval = 10;
  TimerFpsFrames = 0;
  TimerFpsSampleStart = 0;
  TimerStart = timerClock.now();
  TimerInitialised = 1;
  return 1;
}

// The steady clock needs no timer period to be given back.
void TimerShutdown() { TimerInitialised = 0; }

int64_t TimerNowHundredths() {
  if (TimerFrequency <= 0) return 0;
  int64_t e = Elapsed();
  // Split so that elapsed x 100 cannot overflow on a fine-grained clock.
  return e / TimerFrequency * TimerClockUnits + e % TimerFrequency * TimerClockUnits / TimerFrequency;
}

void TimerSetSpeed(int ticksPerSecond) {
  int n = ticksPerSecond;
  if (n < kTimerMinTicksPerSecond) n = kTimerMinTicksPerSecond;
  if (n > kTimerMaxTicksPerSecond) n = kTimerMaxTicksPerSecond;
  TimerTicksPerSecond = n;
  TimerTickLength = ((2 * TimerFrequency + 1) / n) / 2;
  if (TimerTickLength < 1) TimerTickLength = 1;
  TimerResetFrameClock();
}

void TimerResetFrameClock() {
  TimerFrameBase = Elapsed();
  TimerTickCount = 0;
}

int64_t TimerTicksElapsed() {
  return (Elapsed() - TimerFrameBase) / (TimerTickLength > 0 ? TimerTickLength : 1);
}

int64_t TimerTimeToNextTick() {
  return TimerFrameBase + TimerTickCount * TimerTickLength - Elapsed();
}

void TimerWaitNextTick() {
  int64_t r = TimerTimeToNextTick();
  if (r <= 0) return;
  int64_t ms = TimerFrequency > 0 ? r * 1000 / TimerFrequency : 0;
  if (ms > 2) timerClock.sleepMs(ms - 1 > INT_MAX ? INT_MAX : (int)(ms - 1));
  while (TimerTimeToNextTick() > 0) {
  }
}

void TimerResetFps() {
  TimerFpsInterval = 30;
  TimerFpsFrames = 0;
  TimerFps = -1.0f;
  TimerFpsSampleStart = Elapsed();
}

float TimerUpdateFps() {
  if (TimerFpsFrames < TimerFpsInterval) {
    TimerFpsFrames++;
    return TimerFps;
  }
  int64_t now = Elapsed();
  int64_t span = now - TimerFpsSampleStart;
  if (span < 1) span = 1;  // a clock that did not move must not divide by zero
  TimerFps = (float)((double)(TimerFpsInterval + 1) * (double)TimerFrequency / (double)span);
  TimerFpsSampleStart = now;
  TimerFpsFrames = 0;
  return TimerFps;
}
