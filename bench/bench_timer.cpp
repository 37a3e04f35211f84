// Tick jitter of the frame timer at 60 ticks per second on the real clock,
// against a plain sleep until the due time (the reference) in the same run.
// The two take turns on the timer's own tick grid: odd ticks are waited for by
// the timer, even ticks by the plain sleep.
#include "lib/core/core.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

static void BM_TickJitter60(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  TimerSetClock(nullptr);
  TimerInit();
  if (TimerFrequency != (int64_t)(Clock::period::den / Clock::period::num)) {
    state.SkipWithError("the timer does not run on the steady clock");
    return;
  }
  TimerSetSpeed(60);
  const double unitUs = 1e6 / (double)TimerFrequency;
  double timerSum = 0, timerMax = 0, sleepSum = 0, sleepMax = 0;
  for (auto _ : state) {
    TimerTickCount++;
    TimerWaitNextTick();
    double late = (double)(-TimerTimeToNextTick()) * unitUs;
    timerSum += late;
    timerMax = std::max(timerMax, late);

    TimerTickCount++;
    Clock::time_point due{Clock::duration(TimerStart + TimerFrameBase + TimerTickCount * TimerTickLength)};
    std::this_thread::sleep_until(due);
    double sleepLate = std::chrono::duration<double, std::micro>(Clock::now() - due).count();
    sleepSum += sleepLate;
    sleepMax = std::max(sleepMax, sleepLate);
  }
  double iterations = (double)state.iterations();
  state.counters["timer_late_us"] = timerSum / iterations;
  state.counters["timer_max_late_us"] = timerMax;
  state.counters["sleep_late_us"] = sleepSum / iterations;
  state.counters["sleep_max_late_us"] = sleepMax;
  state.counters["ratio"] = sleepSum > 0 ? timerSum / sleepSum : 0.0;
}
BENCHMARK(BM_TickJitter60)->Iterations(90)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
