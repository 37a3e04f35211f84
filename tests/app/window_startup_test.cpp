// The engine started as `scripts/run` starts it, in a real window: the logo
// storyboard's emblem appears in the window, Ctrl+C or closing the window
// shuts the program down cleanly, and a signal closes the error window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/app/korva_process.h"
#include "tests/support/demoart.h"

#include "tests/app/window_x11.h"

namespace {

const char kLogEnd[] = "Successful program termination.\n\nLog file successfully closed.\n";

// Polls until test() holds or timeoutMs passes.
bool WaitFor(const std::function<bool()> &test, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct Rgb {
  int r, g, b;
};

bool Near(const Rgb &a, const PalColour &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Rgb PixelOf(XImage *image, int x, int y) {
  unsigned long p = XGetPixel(image, x, y);
  return {Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask)};
}

// Looks for the emblem in the window's picture at whatever size it is drawn:
// the box of the ring's colours gives place and scale, then every emblem
// pixel is compared with the picture at its spot.
bool EmblemShown(Display *display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  const int w = attributes.width, h = attributes.height;
  std::vector<Rgb> pixels((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) pixels[(size_t)y * w + x] = PixelOf(image, x, y);
  XDestroyImage(image);

  DemoLogo logo = DemoLogoMake();
  auto isRing = [&logo](const Rgb &c) {
    for (int i = 0; i < 256; i++)
      if (DemoLogoIsRing((uint8_t)i) && Near(c, logo.palette[i], 10)) return true;
    return false;
  };
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (isRing(pixels[(size_t)y * w + x])) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return false;
  const double scale = (right - left + 1) / (double)kDemoLogoSize;
  if (scale < 0.5 || std::abs((bottom - top + 1) / (double)kDemoLogoSize - scale) > 0.1) return false;
  int shown = 0, total = 0;
  for (int sy = 0; sy < kDemoLogoSize; sy++)
    for (int sx = 0; sx < kDemoLogoSize; sx++) {
      uint8_t index = logo.pixels[(size_t)sy * kDemoLogoSize + sx];
      if (!index) continue;
      int x = left + (int)((sx + 0.5) * scale), y = top + (int)((sy + 0.5) * scale);
      if (x >= w || y >= h) continue;
      total++;
      if (Near(pixels[(size_t)y * w + x], logo.palette[index], 12)) shown++;
    }
  return total > 0 && shown >= total * 9 / 10;
}

enum class Ending { Interrupt, CloseWindow };

void RunLogoAndEnd(Ending ending) {
  XConnection x;
  ASSERT_NE(x.display, nullptr) << "no display";
  DemoGameCopy game;
  // The logo stays up until the test ends it: however long finding the
  // emblem takes, the quit always comes during the storyboard.
  std::string logo = TestReadFile(game.File("data/logo/logo.def"));
  SetKey(logo, "Scene 0", "end.time", "-1");
  std::ofstream(game.File("data/logo/logo.def"), std::ios::binary) << logo;
  // With a real display the system's libraries (the X11 and session-bus
  // clients under SDL) keep allocations of their own to the end: leaks are
  // counted by the dummy-driver runs of the engine instead.
  KorvaChild child = KorvaStart(game.dir, {}, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
  Window window = 0;
  bool found = WaitFor([&] { return (window = FindWindow(x.display, DefaultRootWindow(x.display), "K.O.R.V.A")); },
                       30000);
  EXPECT_TRUE(found) << "no window titled K.O.R.V.A";
  bool emblem = found && WaitFor([&] { return EmblemShown(x.display, window); }, 30000);
  EXPECT_TRUE(emblem) << "the logo storyboard's emblem never showed";

  if (ending == Ending::Interrupt || !found) {
    kill(child.pid, SIGINT);
  } else {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(x.display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display, window, False, NoEventMask, &event);
    XFlush(x.display);
  }
  EXPECT_EQ(KorvaWait(child), 0) << TestReadFile(child.errPath);
  std::string log = game.Log();
  EXPECT_NE(log.find("Storyboard playback canceled by Esc\n"), std::string::npos) << log;
  EXPECT_EQ(MissingInOrder(log, {"Returned from main loop\n", "Deinitializing...\n", kLogEnd}), "") << log;
}

TEST(WindowStartup, LogoShowsAndCtrlCEndsCleanly) { RunLogoAndEnd(Ending::Interrupt); }

TEST(WindowStartup, LogoShowsAndClosingTheWindowEndsCleanly) { RunLogoAndEnd(Ending::CloseWindow); }

// The error window's dark blue fills its corners, clear of the text.
bool ErrorWindowShown(Display *display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  const PalColour background = {0, 0, 48, 0};
  bool shown = Near(PixelOf(image, 2, 2), background, 8) &&
               Near(PixelOf(image, attributes.width - 3, attributes.height - 3), background, 8);
  XDestroyImage(image);
  return shown;
}

// A fatal error once the window is up (a quick versus without its
// characters): the message shows in the window, and Ctrl+C, a termination
// request or a hang-up ends the wait at once with the fatal exit's code.
TEST(WindowStartup, SignalClosesTheErrorWindow) {
  XConnection x;
  ASSERT_NE(x.display, nullptr) << "no display";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    DemoGameCopy game;
    KorvaChild child =
        KorvaStart(game.dir, {"alpha", "beta"}, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    Window window = 0;
    bool shown = WaitFor(
        [&] {
          window = FindWindow(x.display, DefaultRootWindow(x.display), "K.O.R.V.A");
          return window && ErrorWindowShown(x.display, window);
        },
        30000);
    EXPECT_TRUE(shown) << "the error window never showed";
    kill(child.pid, sig);
    EXPECT_EQ(KorvaWait(child), 1) << "the signal did not end the error window's wait";
    EXPECT_NE(TestReadFile(child.errPath).find("Cannot find character: chars/alpha/alpha.def"), std::string::npos);
  }
}

}  // namespace
