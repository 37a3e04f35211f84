// The frame skeleton of the screen loops: events, the pause keys, the
// screenshot key, the screen-wide palette effect's frame, the wait for the
// next tick, presentation and frame skipping, in the order every screen
// shares. What a screen updates and draws stays with the screen.
#include "game/app/app.h"

void FrameLoopStart(FrameLoop *loop, int tickRate, int flags) {
  *loop = FrameLoop{};
  loop->flags = flags;
  TimerSetSpeed(tickRate);
  InputPumpEvents();
  InputQueueClear(&InputKeyQueue);
  InputQueueClear(&InputJoyQueue);
  InputQueueClear(&InputMapQueue);
  InputMapRebuild();
}

void FrameLoopBegin(FrameLoop *loop) {
  InputPumpEvents();
  loop->key = InputQueueHasEvent(&InputKeyQueue) ? InputKeyQueuePop() : 0;
  loop->joy = InputJoyQueueHasEvent() ? InputJoyQueuePop() : 0;
  loop->draw = Game && !Game->runtime.skipDraw;
  loop->quit = LibQuitRequested != 0;
}

int FrameLoopDrawBegin(FrameLoop *loop) {
  if (Game && (loop->flags & kFramePause)) {
    // The pause read here holds the next frame's tick. Scroll Lock lets
    // exactly one tick through before the pause holds again.
    Game->runtime.paused = InputPauseToggle;
    const int wasPending = loop->stepPending;
    if (loop->stepPending) {
      InputPauseToggle = 1;
      loop->stepPending = 0;
    }
    if (Game->runtime.paused && loop->key == kInputKeyScrollLock && !wasPending) {
      InputPauseToggle = 0;
      loop->stepPending = 1;
    }
  }
  // The screenshot holds the frame last drawn, paused or not.
  if ((loop->flags & kFrameScreenshot) && loop->key == kInputKeyF12) GameScreenshot();
  if (loop->draw) PalGlobalEffectBeginFrame();
  return loop->draw;
}

void FrameLoopEnd(FrameLoop *loop) {
  if (!Game) return;
  // A screen on its way out after a quit request holds the exit no longer.
  if (!Game->runFlags.speedUp && !loop->quit) TimerWaitNextTick();
  if (loop->draw) {
    ScreenPresent(Game->objects.drawTarget);
    PalGlobalEffectEndFrame();
  }
  GameFrameSkipUpdate();
}

void FrameLoopFinish(FrameLoop *loop) {
  GameFrameSkipReset();
  PalGlobalEffectReset();
  if (Game && (loop->flags & kFramePause)) {
    Game->runtime.paused = 0;
    InputPauseToggle = 0;
  }
  loop->stepPending = 0;
}
