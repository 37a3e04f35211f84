#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock that moves only when told to: by `step` units on every reading, and
// by the slept time on every sleep.
struct FakeClock {
  int64_t frequency = 1000;
  int64_t now = 5000;  // not zero: readings are relative to TimerInit
  int64_t step = 0;
  int64_t reads = 0;
  std::vector<int> sleeps;
};
FakeClock fake;

int64_t FakeNow() {
  fake.reads++;
  int64_t t = fake.now;
  fake.now += fake.step;
  return t;
}
void FakeSleep(int ms) {
  fake.sleeps.push_back(ms);
  fake.now += (int64_t)ms * fake.frequency / 1000;
}

class TimerTest : public ::testing::Test {
 protected:
  void Use(int64_t frequency, int hiRes = 1) {
    fake = FakeClock{};
    fake.frequency = frequency;
    TimerClock clock = {hiRes, frequency, FakeNow, FakeSleep};
    TimerSetClock(&clock);
    TimerInit();
  }
  void TearDown() override {
    TimerShutdown();
    TimerSetClock(nullptr);
  }
};

TEST_F(TimerTest, TickLengthFromRateClampedAndNeverZero) {
  struct Case {
    int64_t frequency;
    int rate, wantRate;
    int64_t wantLength;
  } cases[] = {
      {1000, 60, 60, 16},
      {3579545, 60, 60, 59659},
      {1000, 1000, 1000, 1},
      {1000, 100000, 1000, 1},  // no tick length 0 to divide by
      {1000, 0, 10, 100},
      {1000, -7, 10, 100},
      {1000000000, 60, 60, 16666666},
  };
  for (const Case &c : cases) {
    Use(c.frequency);
    TimerSetSpeed(c.rate);
    EXPECT_EQ(TimerTicksPerSecond, c.wantRate) << c.rate;
    EXPECT_EQ(TimerTickLength, c.wantLength) << c.frequency << " " << c.rate;
    EXPECT_EQ(TimerTicksElapsed(), 0);
  }
}

TEST_F(TimerTest, CountsTicksAndShowsWhatIsOwed) {
  Use(1000, 0);
  TimerSetSpeed(60);
  fake.now += 100;
  EXPECT_EQ(TimerTicksElapsed(), 6);  // 100 ms of 16 ms ticks
  TimerTickCount = 7;
  EXPECT_EQ(TimerTimeToNextTick(), 12);
  TimerTickCount = 3;
  EXPECT_EQ(TimerTimeToNextTick(), -52);
  TimerResetFrameClock();
  EXPECT_EQ(TimerTicksElapsed(), 0);
  EXPECT_EQ(TimerTickCount, 0);
}

TEST_F(TimerTest, WaitSleepsAllButTheLastMillisecondThenSpins) {
  struct Case {
    int64_t leftMicros;
    std::vector<int> wantSleeps;
  } cases[] = {{1500, {}}, {2999, {}}, {3000, {2}}, {10000, {9}}};
  for (const Case &c : cases) {
    Use(1000000);
    TimerSetSpeed(100);  // 10,000 us ticks
    TimerTickCount = 1;
    fake.now += 10000 - c.leftMicros;
    fake.step = 1;
    TimerWaitNextTick();
    EXPECT_EQ(fake.sleeps, c.wantSleeps) << c.leftMicros;
    int64_t due = TimerStart + TimerFrameBase + 10000;
    EXPECT_GE(fake.now, due) << c.leftMicros;
    EXPECT_LE(fake.now, due + 3) << c.leftMicros;  // landed on the due time, not a sleep later
    EXPECT_EQ(TimerTickCount, 1);
  }
}

TEST_F(TimerTest, LoopCatchesUpAfterASlowFrameWithoutDrift) {
  Use(1000, 0);
  TimerSetSpeed(60);
  fake.step = 0;
  // Tick 1's frame takes 50 ms: ticks 2 and 3 are then already due and
  // return at once, tick 4 is waited for on the original grid.
  TimerTickCount = 1;
  fake.now += 50;
  TimerWaitNextTick();
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_EQ(TimerTicksElapsed(), 3);
  for (int tick = 2; tick <= 3; tick++) {
    TimerTickCount = tick;
    int64_t reads = fake.reads;
    TimerWaitNextTick();
    EXPECT_EQ(fake.reads, reads + 1) << "a due tick neither sleeps nor spins";
  }
  TimerTickCount = 4;
  fake.step = 1;
  TimerWaitNextTick();
  EXPECT_EQ(fake.sleeps, std::vector<int>{13});
  EXPECT_EQ(fake.now - 1 - TimerStart - TimerFrameBase, 64);
}

TEST_F(TimerTest, FrameRateIsTheMeanOverThirtyOneFrames) {
  Use(1000, 0);
  TimerResetFps();
  for (int frame = 1; frame <= 30; frame++) {
    fake.now += 16;
    EXPECT_EQ(TimerUpdateFps(), -1.0f) << frame;
  }
  fake.now += 16;
  EXPECT_FLOAT_EQ(TimerUpdateFps(), 62.5f);
  EXPECT_FLOAT_EQ(TimerFps, 62.5f);
  // A clock that did not move gives a finite figure, not a division by zero.
  for (int frame = 0; frame <= 30; frame++) TimerUpdateFps();
  EXPECT_FLOAT_EQ(TimerFps, 31000.0f);
}

TEST_F(TimerTest, HundredthsOnEitherClock) {
  for (int64_t frequency : {int64_t(1000), int64_t(3579545), int64_t(1000000000)}) {
    Use(frequency);
    EXPECT_EQ(TimerNowHundredths(), 0);
    fake.now += frequency;
    EXPECT_EQ(TimerNowHundredths(), 100) << frequency;
    fake.now += frequency / 100 - 1;
    EXPECT_EQ(TimerNowHundredths(), 100) << frequency;
    fake.now += (int64_t)1000 * 24 * 3600 * frequency;  // a thousand days on
    EXPECT_EQ(TimerNowHundredths(), (int64_t)1000 * 24 * 3600 * 100 + 100) << frequency;
  }
}

TEST_F(TimerTest, PlatformClockIsHighResolution) {
  TimerSetClock(nullptr);
  TimerInit();
  EXPECT_EQ(TimerHiRes, 1);
  EXPECT_GE(TimerFrequency, 1000000);
  TimerSetSpeed(60);
  EXPECT_GT(TimerTickLength, 0);
}

}  // namespace
