// Presentation on a real X display (run under xvfb-run): what the window shows
// is captured from the X server with ImageMagick's import and compared with
// the frame, in software and in OpenGL mode.
#include "lib/gfx/gfx.h"
#include "tests/gfx/screen_helpers.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/window_x11.h"

// The X11 and OpenGL drivers keep buffers until the process ends, allocated
// from libraries they load and unload themselves, so their stacks cannot be
// told apart from ours: leak checking is left to the dummy-driver tests of the
// same code. (This hook may be defined once per program.)
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

// An X server started for one program (as xvfb-run starts it) resets whenever
// its last client leaves and refuses connections for a moment meanwhile; a
// desktop never does, having other clients. The window tests hold one
// connection for the whole run, so that each test's start finds the server up.
struct HoldTheDisplay : ::testing::Environment {
  void SetUp() override { x = std::make_unique<XConnection>(); }
  void TearDown() override { x.reset(); }
  std::unique_ptr<XConnection> x;
};
::testing::Environment *const holdTheDisplay = ::testing::AddGlobalTestEnvironment(new HoldTheDisplay);

// The X11 video driver starts D-Bus, whose library keeps its buffers to the
// end. The video subsystem starts as the engine starts it.
int StartVideo() {
  IgnoreModeSetLeaks ignore;
  VideoPrepareStart();
  return SDL_Init(SDL_INIT_VIDEO);
}

struct Capture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  uint16_t At(int x, int y) const {
    const unsigned char *p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    return Reduce565(p[0], p[1], p[2]);
  }
};

// The whole X screen as ImageMagick's import sees it.
Capture CaptureScreen(const std::string &folder) {
  SDL_PumpEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Capture out;
  const std::string path = folder + "/screen.ppm";
  if (RunTool({"import", "-window", "root", "-depth", "8", "ppm:" + path}) != 0) return out;
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  int w = 0, h = 0, maxValue = 0, used = 0;
  if (std::sscanf(reinterpret_cast<const char *>(bytes.data()), "P6 %d %d %d%n", &w, &h, &maxValue, &used) != 3) return out;
  used++;  // the single white-space byte after the header
  if (maxValue != 255 || bytes.size() < static_cast<size_t>(used) + static_cast<size_t>(w) * h * 3) return out;
  out.width = w;
  out.height = h;
  out.rgb.assign(bytes.begin() + used, bytes.begin() + used + static_cast<size_t>(w) * h * 3);
  return out;
}

// Top-left corner of the shown frame: the first pixel of its first block.
bool FindFrame(const Capture &screen, int &x0, int &y0) {
  for (int y = 0; y < screen.height; y++)
    for (int x = 0; x < screen.width; x++)
      if (screen.At(x, y) == BlockColour(0, 0)) {
        x0 = x;
        y0 = y;
        return true;
      }
  return false;
}

// Frees the frame, closes the window and forgets its OpenGL texture, removes the folder.
void StopVideo(SprArchive *frame, const std::string &folder) {
  ScreenTargetSelect(nullptr);
  SprArchiveFree(frame);
  VideoShutdown();
  SDL_Quit();
  VideoGlTexReady = 0;
  VideoGlTexStale = 0;
  VideoGlCurTex = nullptr;
  VideoGlScreenTex = {0, 0, 0, 0};
  VideoRenderMode = kVideoRenderSoftware;
  if (!folder.empty()) RunTool({"rm", "-rf", folder});
}

class WindowTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    ASSERT_EQ(StartVideo(), 0) << SDL_GetError();
    ASSERT_EQ(VideoInit(), 1);
    VideoRenderMode = GetParam();
  }
  void TearDown() override { StopVideo(frame, folder); }
  void MakeFrame(int w, int h) {
    frame = ScreenTargetCreate(w, h);
    ASSERT_NE(frame, nullptr);
    TargetDrawBlocks(frame);
  }
  // The shown frame must sit w x h in the screen capture, exactly or scaled.
  void ExpectShown(int w, int h, int *atX = nullptr, int *atY = nullptr) {
    Capture screen = CaptureScreen(folder);
    ASSERT_GT(screen.width, 0) << "no capture";
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(FindFrame(screen, x0, y0)) << "frame not on the screen";
    ASSERT_LE(x0 + w, screen.width);
    ASSERT_LE(y0 + h, screen.height);
    const int sw = ScreenTargetSurface(frame, 0)->w, sh = ScreenTargetSurface(frame, 0)->h;
    auto get = [&](int x, int y) { return screen.At(x0 + x, y0 + y); };
    if (sw == w && sh == h) {
      int wrong = 0;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) wrong += get(x, y) != BlockColour(x, y);
      EXPECT_EQ(wrong, 0);
    } else {
      EXPECT_EQ(CountScaledMismatches(w, h, sw, sh, get), 0);
    }
    if (atX) *atX = x0;
    if (atY) *atY = y0;
  }
  std::string folder;
  SprArchive *frame = nullptr;
};

// With the default blit mode 0 as well: OpenGL swaps on every present.
TEST_P(WindowTest, FrameShowsOneToOneInTheCentreOfTheScreen) {
  ASSERT_EQ(TestSetMode(640, 480, 0), 1) << SDL_GetError();
  VideoSetBlitMode(0);
  MakeFrame(640, 480);
  ScreenPresent(frame);
  int x0 = -1, y0 = -1;
  ExpectShown(640, 480, &x0, &y0);
  Capture screen = CaptureScreen(folder);
  EXPECT_EQ(x0, (screen.width - 640) / 2);
  EXPECT_EQ(y0, (screen.height - 480) / 2);
  if (GetParam() == kVideoRenderOpenGl) {
    // 640 x 480 takes a 1024 x 512 texture: coordinates 0.625 and 0.9375.
    ASSERT_NE(VideoGlCurTex, nullptr);
    EXPECT_EQ(VideoGlCurTex->width, 1024);
    EXPECT_EQ(VideoGlCurTex->height, 512);
    EXPECT_EQ(float(VideoGlUploadWidth) / float(VideoGlCurTex->width), 0.625f);
    EXPECT_EQ(float(VideoGlUploadHeight) / float(VideoGlCurTex->height), 0.9375f);
  }
}

TEST_P(WindowTest, FrameIsScaledToALargerWindow) {
  ASSERT_EQ(TestSetMode(800, 600, 0), 1) << SDL_GetError();
  VideoSetBlitMode(2);
  MakeFrame(640, 480);
  ScreenPresent(frame);
  ExpectShown(800, 600);
}

TEST_P(WindowTest, ResizedWindowShowsTheFrameScaled) {
  ASSERT_EQ(TestSetMode(640, 480, 0), 1) << SDL_GetError();
  MakeFrame(640, 480);
  ScreenPresent(frame);
  TestResize(800, 600);
  if (GetParam() == kVideoRenderOpenGl) {
    EXPECT_EQ(VideoGlTexStale, 1);
    EXPECT_EQ(VideoWidth, 640);
  }
  ScreenPresent(frame);
  EXPECT_EQ(VideoGlTexStale, 0);
  ExpectShown(800, 600);
}

// What the window shows of an unscaled frame, byte for byte: in software mode
// each channel widened as the video library's blit onto 32 bits widens it (the
// engine's conversion onto a 32-bit window, SDL's onto a 16-bit one shown on a
// desktop of 24 bits), on a paletted window the
// palette's colours of what SDL's blit wrote; in OpenGL mode each channel's
// bits at the top of its byte, whether the engine converts the frame (OpenGL
// on the processor, as under Xvfb) or a program does (as on a GPU).
struct ExactCase {
  int mode, depth;
  bool asGpu = false;
};

class WindowExactTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(WindowExactTest, UnscaledFrameReachesTheScreenBitForBit) {
  const ExactCase c = GetParam();
  const std::string folder = MakeTempFolder();
  ASSERT_EQ(StartVideo(), 0) << SDL_GetError();
  ASSERT_EQ(VideoInit(), 1);
  VideoRenderMode = c.mode;
  VideoGlAsGpuForTests = c.asGpu ? 1 : 0;
  ASSERT_EQ(TestSetMode(320, 240, c.depth), 1) << SDL_GetError();
  if (c.mode == kVideoRenderSoftware && c.depth) {
    EXPECT_EQ(VideoSurface->format->BitsPerPixel, c.depth);
  }
  SprArchive *frame = ScreenTargetCreate(320, 240);
  ASSERT_NE(frame, nullptr);
  // Every RGB565 value at least once (7 is odd: the products run through them all).
  SDL_Surface *pixels = ScreenTargetSurface(frame, 0);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) TargetPixel(frame, x, y) = static_cast<uint16_t>(y * 320 + x) * 7 + 1;
  // The second present changes a block and a pixel only: only those reach SDL
  // or the screen texture, and the window must show the whole frame all the same.
  for (int round = 0; round < 2; round++) {
    if (round == 1) {
      for (int y = 100; y < 140; y++)
        for (int x = 150; x < 230; x++) TargetPixel(frame, x, y) ^= 0x5A5A;
      TargetPixel(frame, 319, 239) ^= 0xFFFF;
    }
    ScreenPresent(frame);
    Capture screen = CaptureScreen(folder);
    ASSERT_GT(screen.width, 0) << "no capture";
    const int x0 = (screen.width - 320) / 2, y0 = (screen.height - 240) / 2;
    int wrong = 0;
    for (int y = 0; y < 240; y++) {
      for (int x = 0; x < 320; x++) {
        Uint8 want[3];
        const uint16_t v = static_cast<const uint16_t *>(pixels->pixels)[y * (pixels->pitch / 2) + x];
        const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        if (c.mode == kVideoRenderOpenGl) {
          want[0] = static_cast<Uint8>(r << 3);
          want[1] = static_cast<Uint8>(g << 2);
          want[2] = static_cast<Uint8>(b << 3);
        } else if (!VideoSurface->format->palette) {
          // The video library's widening, whichever of the engine or SDL converts:
          // green in two parts, its top three bits and its low three.
          want[0] = static_cast<Uint8>(r * 255 / 31);
          want[1] = static_cast<Uint8>((g >> 3) * 8 * 255 / 63 + 4 * (g & 7));
          want[2] = static_cast<Uint8>(b * 255 / 31);
        } else {
          const SDL_Surface *s = VideoSurface;
          const unsigned char *p = static_cast<unsigned char *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
          Uint32 word = 0;
          std::memcpy(&word, p, s->format->BytesPerPixel);
          SDL_GetRGB(word, s->format, &want[0], &want[1], &want[2]);
        }
        const unsigned char *got = screen.rgb.data() + ((static_cast<size_t>(y0 + y)) * screen.width + x0 + x) * 3;
        wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      }
    }
    EXPECT_EQ(wrong, 0) << "of 76800 pixels, present " << round << ", window depth "
                        << int(VideoSurface->format->BitsPerPixel);
  }
  if (c.mode == kVideoRenderOpenGl) {
    const std::string path = ScreenPresentPath();
    EXPECT_NE(path.find(c.asGpu ? "RGB565" : "BGRA"), std::string::npos) << path;
    // Without a GPU the unscaled window takes the frame by a copy, not a drawn quad.
    if (!c.asGpu) {
      EXPECT_NE(path.find("blit"), std::string::npos) << path;
    }
  }
  VideoGlAsGpuForTests = 0;
  StopVideo(frame, folder);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowExactTest,
                         ::testing::Values(ExactCase{kVideoRenderSoftware, 0}, ExactCase{kVideoRenderSoftware, 32},
                                           ExactCase{kVideoRenderSoftware, 16}, ExactCase{kVideoRenderSoftware, 8},
                                           ExactCase{kVideoRenderOpenGl, 0}, ExactCase{kVideoRenderOpenGl, 0, true}),
                         [](const ::testing::TestParamInfo<ExactCase> &info) {
                           return std::string(info.param.mode == kVideoRenderOpenGl ? "OpenGl" : "Software") +
                                  (info.param.asGpu ? "AsOnAGpu" : "") + "Depth" + std::to_string(info.param.depth);
                         });

TEST(WindowOpenGl, SquarePowerOfTwoFrameFillsItsTexture) {
  ASSERT_EQ(StartVideo(), 0);
  ASSERT_EQ(VideoInit(), 1);
  VideoRenderMode = kVideoRenderOpenGl;
  ASSERT_EQ(TestSetMode(512, 512, 0), 1) << SDL_GetError();
  SprArchive *frame = ScreenTargetCreate(512, 512);
  ScreenPresent(frame);
  ASSERT_NE(VideoGlCurTex, nullptr);
  EXPECT_EQ(VideoGlCurTex->width, 512);
  EXPECT_EQ(VideoGlCurTex->height, 512);
  EXPECT_EQ(float(VideoGlUploadWidth) / float(VideoGlCurTex->width), 1.0f);
  SprArchiveFree(frame);
  VideoShutdown();
  SDL_Quit();
  VideoGlTexReady = 0;
  VideoGlCurTex = nullptr;
  VideoGlScreenTex = {0, 0, 0, 0};
  VideoRenderMode = kVideoRenderSoftware;
}

// The icon X holds for the window titled name, as ARGB words; empty when none.
std::vector<unsigned long> WindowIcon(Display *display, const char *name, int &w, int &h) {
  std::vector<unsigned long> out;
  const Window window = FindWindow(display, DefaultRootWindow(display), name);
  const Atom atom = XInternAtom(display, "_NET_WM_ICON", True);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (!window || !atom ||
      XGetWindowProperty(display, window, atom, 0, 1 << 16, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success || !data)
    return out;
  // Format 32 properties come as longs: width, height, then the pixels.
  const unsigned long *words = reinterpret_cast<const unsigned long *>(data);
  if (format == 32 && count >= 2 && count - 2 >= words[0] * words[1]) {
    w = static_cast<int>(words[0]);
    h = static_cast<int>(words[1]);
    out.assign(words + 2, words + 2 + words[0] * words[1]);
  }
  XFree(data);
  return out;
}

// An OpenGL window is drawn straight onto, with no pass of the video library's
// own over it, and shows the icon given before it was opened. A full screen
// keeps that pass, which takes a restart of the video subsystem: the caption
// and the icon are on its window all the same.
TEST(WindowIcon, OpenGlWindowAndFullScreenShowTheIconGivenBefore) {
  constexpr int kSize = 32;
  for (const int windowed : {1, 0}) {
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    ASSERT_EQ(StartVideo(), 0) << SDL_GetError();
    ASSERT_EQ(VideoInit(), 1);
    SDL_WM_SetCaption("icon test", "icon test");
    SDL_Surface *icon = SDL_CreateRGBSurface(SDL_SWSURFACE, kSize, kSize, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    ASSERT_NE(icon, nullptr);
    uint8_t mask[kSize * kSize / 8];
    for (int y = 0; y < kSize; y++)
      for (int x = 0; x < kSize; x++) static_cast<Uint32 *>(icon->pixels)[y * icon->pitch / 4 + x] = (x * 8) << 16 | (y * 8) << 8 | 0x5A;
    for (size_t i = 0; i < sizeof mask; i++) mask[i] = i % 8 == 0 ? 0x0F : 0xFF;  // a notch at the left of every other row
    VideoSetIcon(icon, mask);
    VideoRenderMode = kVideoRenderOpenGl;
    ASSERT_EQ(TestSetMode(320, 240, 0), 1) << SDL_GetError();
    if (!windowed) {
      IgnoreModeSetLeaks ignore;
      ASSERT_EQ(VideoSetMode(0, 320, 240, 0, 0), 1) << SDL_GetError();
    }
    GLint drawnInto = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawnInto);
    EXPECT_EQ(drawnInto != 0, !windowed) << "windowed " << windowed;
    SDL_PumpEvents();
    XSync(x.display, False);
    int w = 0, h = 0;
    const std::vector<unsigned long> shown = WindowIcon(x.display, "icon test", w, h);
    ASSERT_EQ(w, kSize) << "windowed " << windowed;
    ASSERT_EQ(h, kSize);
    int wrong = 0;
    for (int y = 0; y < kSize; y++)
      for (int x = 0; x < kSize; x++) {
        const unsigned long want = static_cast<Uint32 *>(icon->pixels)[y * icon->pitch / 4 + x];
        const bool opaque = mask[y * kSize / 8 + x / 8] & (0x80 >> (x % 8));
        const unsigned long got = shown[static_cast<size_t>(y) * kSize + x] & 0xFFFFFFFFul;
        wrong += opaque ? got != (0xFF000000ul | want) : (got >> 24) != 0;
      }
    EXPECT_EQ(wrong, 0) << "windowed " << windowed;
    StopVideo(nullptr, "");
    SDL_FreeSurface(icon);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowTest, ::testing::Values(kVideoRenderSoftware, kVideoRenderOpenGl),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return info.param == kVideoRenderOpenGl ? std::string("OpenGl") : std::string("Software");
                         });

}  // namespace
