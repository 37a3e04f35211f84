// Screen-loop tests: a frame clock on which one tick passes in each wait, and
// each wait, which comes after the frame's drawing, is where the test looks at
// the screen and queues the next events (onWait gets the count of waits so
// far); and key events pushed into SDL's queue as the event pump reads them.
#ifndef KORVA_TESTS_SUPPORT_SCREENLOOP_H
#define KORVA_TESTS_SUPPORT_SCREENLOOP_H

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "lib/core/core.h"

namespace screenloop {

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

// Pushes a key press (or release) of the SDL key number.
inline void PushKey(int sym, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = (SDLKey)sym;
  SDL_PushEvent(&e);
}

}  // namespace screenloop

#endif
