// A frame clock for screen-loop tests: one tick passes in each wait, and each
// wait, which comes after the frame's drawing, is where the test looks at the
// screen and queues the next events (onWait gets the count of waits so far).
#ifndef KORVA_TESTS_SUPPORT_STEPCLOCK_H
#define KORVA_TESTS_SUPPORT_STEPCLOCK_H

#include <cstdint>
#include <functional>

#include "lib/core/core.h"

namespace stepclock {

inline int64_t clockNow = 0;
inline int waits = 0;
inline std::function<void(int)> onWait;
inline const TimerClock kStepClock = {1, 60, [] { return clockNow; }, [](int) {
                                        ++clockNow;
                                        ++waits;
                                        if (onWait) onWait(waits);
                                      }};

// Starts the frame timer on the step clock at tick 0 with no waits yet.
inline void Start() {
  clockNow = 0;
  waits = 0;
  onWait = nullptr;
  TimerSetClock(&kStepClock);
  TimerInit();
}

}  // namespace stepclock

#endif
