// The platform clock: std::chrono's steady clock and the thread sleep.
#include "platform/platform.h"

#include <chrono>
#include <thread>

using SteadyClock = std::chrono::steady_clock;

int64_t PlatformClockFrequency() {
  return (int64_t)SteadyClock::period::den / (int64_t)SteadyClock::period::num;
}

int64_t PlatformClockNow() {
  return (int64_t)SteadyClock::now().time_since_epoch().count();
}

void PlatformSleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
