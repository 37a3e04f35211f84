// The engine in the demo game in a real window opens on the title menu: its
// items show in the window, F12 with the information box open writes a
// screenshot that decodes, and Esc leaves with code 0. The keys come through
// the engine's scripted input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/app/korva_process.h"
#include "tests/support/pngread.h"

#include "tests/app/window_x11.h"

namespace {

// Pixels of the window near the colour of the demo motif's selected item.
int ActiveItemPixels(Display *display, Window window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return 0;
  XImage *image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  int count = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      unsigned long p = XGetPixel(image, x, y);
      int r = Channel(p, image->red_mask), g = Channel(p, image->green_mask), b = Channel(p, image->blue_mask);
      if (std::abs(r - 255) <= 12 && std::abs(g - 214) <= 12 && std::abs(b - 90) <= 12) count++;
    }
  XDestroyImage(image);
  return count;
}

TEST(WindowTitle, TheTitleShowsAndF12WithTheBoxOpenSavesAPicture) {
  XConnection x;
  Display *display = x.display;
  ASSERT_NE(display, nullptr) << "no display";
  DemoGameCopy game;
  const std::string cfgPath = game.File("data/korva.cfg");
  std::string cfg = TestReadFile(cfgPath);
  size_t at = cfg.find("FirstRun = 1");
  ASSERT_NE(at, std::string::npos);
  cfg.replace(at, 12, "FirstRun = 0");
  { std::ofstream(cfgPath, std::ios::binary) << cfg; }
  const std::string script = game.temp.File("events.txt");
  { std::ofstream(script) << "wait Entering character select.\n600 press f1\n660 press f12\n690 press esc\n"; }
  KorvaChild child = KorvaStart(game.dir, {}, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                               "KORVA_EVENT_SCRIPT=" + script});
  bool shown = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    Window window = FindWindow(display, DefaultRootWindow(display), "K.O.R.V.A");
    shown = window && ActiveItemPixels(display, window) >= 10;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(shown) << "the selected title item never showed";
  if (!shown) kill(child.pid, SIGINT);
  EXPECT_EQ(KorvaWait(child), 0) << TestReadFile(child.errPath);
  int w = 0, h = 0;
  std::vector<uint8_t> rgba = TestPngReadRgba(game.File("korva000.png"), w, h);
  EXPECT_GT(w, 0);
  EXPECT_EQ(rgba.size(), (size_t)w * h * 4);
  EXPECT_NE(game.Log().find("Returned from main loop\n"), std::string::npos);
}

}  // namespace
