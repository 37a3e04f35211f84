// The text dialog in a real window: drawn there, closed by a key, and the
// message on standard error as well.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/platform.h"

// The display's libraries (the X11 driver SDL loads and unloads, the session
// bus, fontconfig's cache) keep allocations the leak checker cannot attribute
// to a module; this program checks the window, not their bookkeeping.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

// Presses a key every 100 ms until stopped: the dialog ignores keys that
// arrive before it is drawn, and drawing may take a while on a busy machine.
struct KeyPresser {
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit KeyPresser(SDLKey sym)
      : thread([this, sym] {
          while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = sym;
            SDL_PushEvent(&key);
          }
        }) {}
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~KeyPresser() { Stop(); }
};

TEST(TextDialogWindow, ShowsTheMessageUntilAKey) {
  ASSERT_EQ(PlatformHeadless(), 0) << "runs under a display";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  SDL_Surface *screen = SDL_SetVideoMode(320, 240, 32, SDL_SWSURFACE);
  ASSERT_NE(screen, nullptr);
  SDL_FillRect(screen, nullptr, 0);
  KeyPresser presser(SDLK_RETURN);
  testing::internal::CaptureStderr();
  PlatformTextDialog("K.O.R.V.A Error", "Error message: Can't init input\n\n");
  std::string err = testing::internal::GetCapturedStderr();
  presser.Stop();
  EXPECT_EQ(err, "K.O.R.V.A Error\n\nError message: Can't init input\n\n");
  screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(SDL_LockSurface(screen), 0);
  const Uint32 background = SDL_MapRGB(screen->format, 0, 0, 48);
  int backgroundPixels = 0, textPixels = 0;
  for (int y = 0; y < screen->h; ++y) {
    const Uint32 *row = (const Uint32 *)((const Uint8 *)screen->pixels + y * screen->pitch);
    for (int x = 0; x < screen->w; ++x) (row[x] == background ? backgroundPixels : textPixels)++;
  }
  SDL_UnlockSurface(screen);
  EXPECT_GT(backgroundPixels, screen->w * screen->h / 2);
  EXPECT_GT(textPixels, 200) << "no text was drawn";
  SDL_Quit();
}

}  // namespace

namespace {

TEST(TextDialogWindow, OpenGlWindowTurnsIntoAPlainSurfaceForTheDialog) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  if (!SDL_SetVideoMode(320, 240, 0, SDL_OPENGL)) {
    SDL_Quit();
    GTEST_SKIP() << "no OpenGL on this display";
  }
  KeyPresser presser(SDLK_ESCAPE);
  testing::internal::CaptureStderr();
  PlatformTextDialog("K.O.R.V.A Error", "Error detected.\n\n");
  testing::internal::GetCapturedStderr();
  presser.Stop();
  SDL_Surface *screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->flags & SDL_OPENGL, 0u);
  EXPECT_EQ(screen->w, 320);
  SDL_Quit();
}

}  // namespace
