// Sine table, mode set-up and software presentation on the dummy video driver.
#include "lib/gfx/gfx.h"
#include "tests/gfx/screen_helpers.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(VideoSineTable, EdgeEntries) {
  ASSERT_EQ(VideoBuildSineTable(), 1);
  const int cases[][2] = {{0, 0},     {240, 511},  {360, 724},   {720, 1024}, {1440, 0},
                          {2160, -1024}, {2880, 0}, {3240, 724}, {3599, 1023}};
  for (const auto &c : cases) EXPECT_EQ(VideoSineTable[c[0]], c[1]) << c[0];
  ASSERT_EQ(VideoInit(), 1);
  EXPECT_NE(PalGlobal, nullptr);
  EXPECT_EQ(VideoShutdown(), 1);
  EXPECT_EQ(PalGlobal, nullptr);
  EXPECT_EQ(VideoSineTable, nullptr);
}

// The window surface's pixel (x, y) reduced to RGB565.
uint16_t WindowPixel(int x, int y) {
  SDL_Surface *s = VideoSurface;
  const unsigned char *p = static_cast<unsigned char *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  switch (s->format->BytesPerPixel) {
    case 2: v = *reinterpret_cast<const uint16_t *>(p); break;
    case 4: v = *reinterpret_cast<const uint32_t *>(p); break;
    default: v = p[0] | p[1] << 8 | p[2] << 16; break;
  }
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return Reduce565(r, g, b);
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(VideoInit(), 1);
    VideoRenderMode = kVideoRenderSoftware;
  }
  void TearDown() override {
    VideoZoomHook = savedZoom;
    GfxLogHook = savedLog;
    ScreenTargetSelect(nullptr);
    VideoShutdown();
    SDL_Quit();
  }
  SprArchive *Frame(int w, int h) {
    SprArchive *target = ScreenTargetCreate(w, h);
    TargetDrawBlocks(target);
    return target;
  }
  SDL_Surface *(*savedZoom)(SDL_Surface *, double, double) = VideoZoomHook;
  void (*savedLog)(const char *) = GfxLogHook;
};

TEST_F(VideoTest, FramesShowUnchangedAtEveryWindowDepth) {
  // Depth 0 takes the desktop's; the target stays RGB565 and presenting converts.
  for (int depth : {0, 16, 24, 32}) {
    ASSERT_EQ(TestSetMode(64, 48, depth), 1) << depth << SDL_GetError();
    EXPECT_EQ(VideoWidth, 64);
    EXPECT_EQ(VideoBlitMode, 0);
    EXPECT_NE(ScreenTargetBpp, 0) << depth;
    SprArchive *target = Frame(64, 48);
    SDL_Surface *frame = ScreenTargetSurface(target, 0);
    EXPECT_EQ(frame->format->Rmask, 0xF800u) << depth;
    EXPECT_EQ(frame->format->Bmask, 0x001Fu) << depth;
    ScreenPresent(target);
    int wrong = 0;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) wrong += WindowPixel(x, y) != BlockColour(x, y);
    EXPECT_EQ(wrong, 0) << "window depth " << depth << " got " << int(VideoSurface->format->BitsPerPixel);
    SprArchiveFree(target);
  }
}

TEST_F(VideoTest, ScaledPresentFollowsTheNearestPixel) {
  ASSERT_EQ(TestSetMode(80, 60, 32), 1);
  SprArchive *target = Frame(64, 48);
  ScreenPresent(target);
  EXPECT_EQ(CountScaledMismatches(80, 60, 64, 48, WindowPixel), 0);
  // Every pixel of the window is some pixel of the frame.
  EXPECT_EQ(WindowPixel(79, 59), BlockColour(63, 47));
  SprArchiveFree(target);
}

SDL_Surface *NoZoom(SDL_Surface *, double, double) { return nullptr; }

TEST_F(VideoTest, WithoutAScaledCopyTheFrameIsCentredInTheWindow) {
  ASSERT_EQ(TestSetMode(80, 60, 32), 1);
  VideoZoomHook = NoZoom;
  SprArchive *target = Frame(40, 30);
  ScreenTargetSelect(target);
  ScreenPresent(target);
  int wrong = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) wrong += WindowPixel(x + 20, y + 15) != BlockColour(x, y);
  EXPECT_EQ(wrong, 0);
  SprArchiveFree(target);
}

TEST_F(VideoTest, PresentAtPlacesTheCornerAndRawArchivesShowNothing) {
  ASSERT_EQ(TestSetMode(64, 48, 32), 1);
  SDL_FillRect(VideoSurface, nullptr, 0);
  SprArchive *target = Frame(16, 16);
  ScreenPresentAt(target, 10, 20);
  EXPECT_EQ(WindowPixel(10, 20), BlockColour(0, 0));
  EXPECT_EQ(WindowPixel(25, 35), BlockColour(15, 15));
  EXPECT_EQ(WindowPixel(9, 20), 0);

  SDL_FillRect(VideoSurface, nullptr, 0);
  SprArchive *raw = SprArchiveCreate(1, 0);
  SprImage image{};
  image.width = image.height = 64;
  image.bitsPerPixel = 16;
  image.storageKind = kSprRaw;
  image.ownsData = 1;
  image.data = std::calloc(64 * 64, 2);
  std::fill_n(static_cast<uint16_t *>(image.data), 64 * 64, 0xFFFF);
  image.palSlot = -1;
  ASSERT_EQ(SprArchiveAddImage(raw, &image, 0, 0), 1);
  ScreenPresent(raw);
  ScreenPresentAt(raw, 0, 0);
  EXPECT_EQ(WindowPixel(5, 5), 0);
  SprArchiveFree(raw);
  SprArchiveFree(target);
}

std::vector<std::string> logged;
void KeepLine(const char *line) { logged.push_back(line); }

TEST_F(VideoTest, DirectXModeFallsBackToTheSystemDriverWithALogLine) {
  logged.clear();
  GfxLogHook = KeepLine;
  ASSERT_EQ(TestSetMode(32, 32, 16, kVideoOptionDirectX), 1);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("directx"), std::string::npos);
  const char *driver = std::getenv("SDL_VIDEODRIVER");
  EXPECT_TRUE(driver == nullptr || std::string(driver) != "directx");
  EXPECT_STREQ(std::getenv("SDL_VIDEO_CENTERED"), "1");
  EXPECT_STREQ(std::getenv("SDL_VIDEO_WINDOW_POS"), "center");
  ASSERT_EQ(TestSetMode(32, 32, 16), 1);
  EXPECT_EQ(logged.size(), 1u);
}

// The software mode asks SDL for its own software presentation, leaving any
// of those settings the user's environment makes; the OpenGL mode takes back
// the ones the engine made, but for the 1.2 layer's scaling, which an OpenGL
// window goes without too and only a full screen keeps.
TEST_F(VideoTest, SoftwareModeAsksForSdlsSoftwarePresentation) {
  const char *const names[] = {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION", "SDL12COMPAT_OPENGL_SCALING"};
  std::vector<std::string> saved;
  for (const char *name : names) {
    saved.push_back(std::getenv(name) ? std::getenv(name) : "\x01");
    unsetenv(name);
  }
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "1", 1);
  ASSERT_EQ(TestSetMode(32, 32, 32), 1);
  EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), "software");
  EXPECT_STREQ(std::getenv("SDL_FRAMEBUFFER_ACCELERATION"), "1");
  EXPECT_STREQ(std::getenv("SDL12COMPAT_OPENGL_SCALING"), "0");
  ASSERT_EQ(TestSetMode(32, 32, 16), 1);
  EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), "software");
  // The dummy driver has no OpenGL: the mode fails, the settings go back all the same.
  VideoRenderMode = kVideoRenderOpenGl;
  TestSetMode(32, 32, 0);
  EXPECT_EQ(std::getenv("SDL_RENDER_DRIVER"), nullptr);
  EXPECT_STREQ(std::getenv("SDL12COMPAT_OPENGL_SCALING"), "0");
  EXPECT_STREQ(std::getenv("SDL_FRAMEBUFFER_ACCELERATION"), "1");
  {
    IgnoreModeSetLeaks ignore;
    VideoSetMode(0, 32, 32, 0, 0);
  }
  VideoRenderMode = kVideoRenderSoftware;
  EXPECT_EQ(std::getenv("SDL12COMPAT_OPENGL_SCALING"), nullptr);
  for (size_t i = 0; i < saved.size(); i++) {
    if (saved[i] == "\x01")
      unsetenv(names[i]);
    else
      setenv(names[i], saved[i].c_str(), 1);
  }
}

// Consecutive presents write only what changed; the window must hold each
// frame whole all the same, byte for byte as a present onto a fresh window.
TEST_F(VideoTest, EveryPresentLeavesTheWholeFrameInTheWindow) {
  struct Change {
    const char *what;
    int x, y, w, h;  // the rectangle given a new colour; w 0: none
  };
  const Change changes[] = {
      {"nothing", 0, 0, 0, 0},          {"one pixel", 33, 20, 1, 1},       {"first pixel", 0, 0, 1, 1},
      {"last pixel", 69, 49, 1, 1},      {"odd tail of a row", 68, 17, 2, 1}, {"band edge", 10, 15, 5, 2},
      {"two bands apart", 3, 2, 60, 1},  {"whole frame", 0, 0, 70, 50},       {"one column", 40, 0, 1, 50},
  };
  for (int depth : {32, 16}) {
    ASSERT_EQ(TestSetMode(70, 50, depth), 1);
    SprArchive *target = Frame(70, 50);
    SDL_Surface *fresh = SDL_CreateRGBSurface(0, 70, 50, VideoSurface->format->BitsPerPixel, VideoSurface->format->Rmask,
                                              VideoSurface->format->Gmask, VideoSurface->format->Bmask, 0);
    ASSERT_NE(fresh, nullptr);
    uint16_t colour = 0x1234;
    for (int round = 0; round < 2; round++)
      for (const Change &c : changes) {
        for (int y = c.y; y < c.y + c.h; y++)
          for (int x = c.x; x < c.x + c.w; x++) TargetPixel(target, x, y) = colour++;
        if (round == 1 && c.w == 0) TargetPixel(target, 5, 45) ^= 0x0821;  // a second change in another band
        ScreenPresent(target);
        SDL_Surface *frame = ScreenTargetSurface(target, 0);
        SDL_BlitSurface(frame, nullptr, fresh, nullptr);
        int wrong = 0;
        for (int y = 0; y < 50; y++)
          wrong += std::memcmp(static_cast<unsigned char *>(VideoSurface->pixels) + y * VideoSurface->pitch,
                               static_cast<unsigned char *>(fresh->pixels) + y * fresh->pitch,
                               70 * fresh->format->BytesPerPixel) != 0;
        EXPECT_EQ(wrong, 0) << c.what << ", round " << round << ", depth " << depth << ": rows differ";
      }
    // What else writes the window is undone by the next present once the engine is told.
    SDL_FillRect(VideoSurface, nullptr, 0);
    ScreenForgetShownFrame();
    ScreenPresent(target);
    EXPECT_EQ(WindowPixel(35, 25), TargetPixel(target, 35, 25));
    // A new window of the same size starts empty: the unchanged frame goes whole.
    ASSERT_EQ(TestSetMode(70, 50, depth), 1);
    SDL_FillRect(VideoSurface, nullptr, 0);
    ScreenPresent(target);
    EXPECT_EQ(WindowPixel(35, 25), TargetPixel(target, 35, 25)) << depth;
    SDL_FreeSurface(fresh);
    SprArchiveFree(target);
  }
}

TEST_F(VideoTest, ResizeInSoftwareModeTakesTheNewSize) {
  ASSERT_EQ(TestSetMode(64, 48, 16), 1);
  VideoSetBlitMode(1);
  EXPECT_EQ(VideoPageFlip, 1);
  TestResize(80, 60);
  EXPECT_EQ(VideoWidth, 80);
  EXPECT_EQ(VideoHeight, 60);
  ASSERT_NE(VideoSurface, nullptr);
  EXPECT_EQ(VideoSurface->w, 80);
  SprArchive *target = Frame(64, 48);
  ScreenPresent(target);
  EXPECT_EQ(CountScaledMismatches(80, 60, 64, 48, WindowPixel), 0);
  SprArchiveFree(target);
  // Setting a mode clears the blit mode again, and leaves the depth of a
  // selected target alone.
  SprArchive *selected = Frame(8, 8);
  ScreenTargetSelect(selected);
  ASSERT_EQ(TestSetMode(64, 48, 32), 1);
  EXPECT_EQ(VideoBlitMode, 0);
  EXPECT_EQ(VideoPageFlip, 0);
  EXPECT_EQ(ScreenTargetBpp, 16);
  ScreenTargetSelect(nullptr);
  SprArchiveFree(selected);
}

}  // namespace
