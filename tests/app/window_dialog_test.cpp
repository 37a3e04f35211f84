// The text dialog in a real window: drawn there, closed by a key, and the
// message on standard error as well.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/platform.h"

// The display's libraries (the X11 driver SDL loads and unloads, the session
// bus, fontconfig's cache) keep allocations the leak checker cannot attribute
// to a module; this program checks the window, not their bookkeeping.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

TEST(TextDialogWindow, ShowsTheMessageUntilAKey) {
  ASSERT_EQ(PlatformHeadless(), 0) << "runs under a display";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  SDL_Surface *screen = SDL_SetVideoMode(320, 240, 32, SDL_SWSURFACE);
  ASSERT_NE(screen, nullptr);
  SDL_FillRect(screen, nullptr, 0);
  std::thread presser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&key);
  });
  testing::internal::CaptureStderr();
  PlatformTextDialog("K.O.R.V.A Error", "Error message: Can't init input\n\n");
  std::string err = testing::internal::GetCapturedStderr();
  presser.join();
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
  std::thread presser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
  });
  testing::internal::CaptureStderr();
  PlatformTextDialog("K.O.R.V.A Error", "Error detected.\n\n");
  testing::internal::GetCapturedStderr();
  presser.join();
  SDL_Surface *screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->flags & SDL_OPENGL, 0u);
  EXPECT_EQ(screen->w, 320);
  SDL_Quit();
}

}  // namespace
