// Presentation's own pixel conversion against SDL's blit, byte for byte, for
// every window format on every vector path this processor runs, and the
// OpenGL texture bytes against the per-pixel rule.
#include "lib/gfx/gfx.h"
#include "tests/gfx/screen_helpers.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Format {
  const char *name;
  int bpp;
  uint32_t r, g, b, a;
};

// The window formats SDL hands out and the engine converts (32-bit XRGB,
// 24-bit), the other 32-bit orders SDL has and a choice of its 12- to 16-bit
// ones.
const Format kFormats[] = {
    {"XRGB8888", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {"ARGB8888", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {"XBGR8888", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {"ABGR8888", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {"RGBX8888", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0},
    {"RGBA8888", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {"BGRX8888", 32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0},
    {"BGRA8888", 32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
    {"RGB888", 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {"BGR888", 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {"BGR565", 16, 0x001F, 0x07E0, 0xF800, 0},
    {"RGB555", 15, 0x7C00, 0x03E0, 0x001F, 0},
    {"BGR555", 15, 0x001F, 0x03E0, 0x7C00, 0},
    {"ARGB1555", 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {"ARGB4444", 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {"RGBA4444", 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
    {"XRGB4444", 12, 0x0F00, 0x00F0, 0x000F, 0},
    {"RGBA5551", 16, 0xF800, 0x07C0, 0x003E, 0x0001},
    {"ABGR1555", 16, 0x001F, 0x03E0, 0x7C00, 0x8000},
};

// A w x h target surface over its own buffer, pitch bytes a row, every byte
// (padding too) starting as the same pattern.
struct Twin {
  std::vector<uint8_t> bytes;
  SDL_Surface *surface = nullptr;
  Twin(const Format &f, int w, int h, int pitch) : bytes(static_cast<size_t>(pitch) * h) {
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 131 + 17);
    surface = SDL_CreateRGBSurfaceFrom(bytes.data(), w, h, f.bpp, pitch, f.r, f.g, f.b, f.a);
  }
  ~Twin() { SDL_FreeSurface(surface); }
};

// A w x h frame: the colours 0, 1, 2... in turn (every), or scattered ones from seed.
SprArchive *Frame(int w, int h, bool every, uint32_t seed) {
  SprArchive *target = ScreenTargetCreate(w, h);
  std::mt19937 random(seed);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) TargetPixel(target, x, y) = static_cast<uint16_t>(every ? y * w + x : random());
  return target;
}

struct Placement {
  int x, y;
  bool clip;  // a clip rectangle inside the target
};

class ScreenConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    chosen = BlitPathCurrent();
  }
  void TearDown() override {
    BlitPathSetForTests(chosen);
    SDL_Quit();
  }
  // Converts the frame onto one twin and lets SDL blit it onto the other.
  void ExpectSameAsSdl(const Format &f, SprArchive *target, int dw, int dh, int pitch, Placement at,
                       const std::string &what) {
    SDL_Surface *frame = ScreenTargetSurface(target, 0);
    Twin ours(f, dw, dh, pitch), sdl(f, dw, dh, pitch);
    ASSERT_NE(ours.surface, nullptr) << what << SDL_GetError();
    ASSERT_EQ(ours.surface->format->BitsPerPixel, f.bpp) << what;
    if (at.clip) {
      SDL_Rect clip = {3, 2, static_cast<Uint16>(dw - 7), static_cast<Uint16>(dh - 5)};
      SDL_SetClipRect(ours.surface, &clip);
      SDL_SetClipRect(sdl.surface, &clip);
    }
    SDL_Rect rect = {static_cast<Sint16>(at.x), static_cast<Sint16>(at.y), 0, 0};
    ASSERT_EQ(SDL_BlitSurface(frame, nullptr, sdl.surface, &rect), 0) << what;
    ASSERT_EQ(ScreenConvertBlit(frame, ours.surface, at.x, at.y), 1) << what;
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < ours.bytes.size(); i++)
      if (ours.bytes[i] != sdl.bytes[i] && !wrong++) first = i;
    EXPECT_EQ(wrong, 0u) << what << ": first differing byte " << first << " of " << ours.bytes.size() << " (row "
                         << first / pitch << ", byte " << first % pitch << ")";
  }
  int chosen = 0;
};

TEST_F(ScreenConvert, EveryColourOfEveryFormatMatchesSdlOnEveryPath) {
  SprArchive *all = Frame(256, 256, true, 0);
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    ASSERT_EQ(BlitPathSetForTests(path), 1);
    for (const Format &f : kFormats) {
      const int bytes = (f.bpp + 7) / 8;
      ExpectSameAsSdl(f, all, 256, 256, 256 * bytes, {0, 0, false}, std::string(f.name) + " path " + std::to_string(path));
    }
  }
  SprArchiveFree(all);
}

TEST_F(ScreenConvert, OddShapesPitchesAndClipsMatchSdlOnEveryPath) {
  // Widths around the eight- and sixteen-pixel groups, odd frame pitches
  // (odd widths pad their rows) and padded target rows: by odd byte counts, or
  // by whole pixels for 32 bits, where SDL's blit steps from row to row in
  // words (and SDL's own 32-bit surfaces are word-aligned).
  const int widths[] = {1, 7, 9, 15, 17, 31, 33, 47};
  const Placement placements[] = {{0, 0, false}, {5, 3, false}, {-6, -2, false}, {30, 20, false},
                                  {-40, 0, false}, {2, 1, true}, {-3, -3, true}, {0, 60, false}};
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    ASSERT_EQ(BlitPathSetForTests(path), 1);
    for (int w : widths) {
      SprArchive *frame = Frame(w, 5 + w % 7, false, static_cast<uint32_t>(w));
      for (const Format &f : kFormats) {
        const int bytes = (f.bpp + 7) / 8, dw = 53, dh = 29;
        for (int pad : {0, bytes == 4 ? 4 : 1, bytes == 4 ? 12 : 3}) {
          for (const Placement &at : placements) {
            const std::string what = std::string(f.name) + " path " + std::to_string(path) + " width " +
                                     std::to_string(w) + " pad " + std::to_string(pad) + " at " +
                                     std::to_string(at.x) + "," + std::to_string(at.y) + (at.clip ? " clipped" : "");
            ExpectSameAsSdl(f, frame, dw, dh, dw * bytes + pad, at, what);
          }
        }
      }
      SprArchiveFree(frame);
    }
  }
}

TEST_F(ScreenConvert, FormatsLeftToSdlAreNotTouched) {
  SprArchive *target = Frame(16, 8, false, 3);
  SDL_Surface *frame = ScreenTargetSurface(target, 0);
  SDL_Surface *paletted = SDL_CreateRGBSurface(0, 16, 8, 8, 0, 0, 0, 0);
  SDL_Surface *wide = SDL_CreateRGBSurface(0, 16, 8, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000);
  SDL_Surface *xrgb = SDL_CreateRGBSurface(0, 16, 8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
  SDL_Surface *bgr565 = SDL_CreateRGBSurface(0, 16, 8, 16, 0x001F, 0x07E0, 0xF800, 0);
  SDL_Surface *rgb565 = SDL_CreateRGBSurface(0, 16, 8, 16, 0xF800, 0x07E0, 0x001F, 0);
  for (SDL_Surface *s : {paletted, wide, xrgb, bgr565, rgb565}) {
    ASSERT_NE(s, nullptr);
    std::memset(s->pixels, 0x5A, static_cast<size_t>(s->pitch) * s->h);
  }
  EXPECT_EQ(ScreenConvertBlit(frame, paletted, 0, 0), 0);
  EXPECT_EQ(ScreenConvertBlit(frame, wide, 0, 0), 0);
  EXPECT_EQ(ScreenConvertBlit(frame, rgb565, 0, 0), 0);  // SDL's copy
  // Only plain RGB565 frames are the engine's: a 32-bit or a colour-keyed one is SDL's.
  EXPECT_EQ(ScreenConvertBlit(xrgb, bgr565, 0, 0), 0);
  SDL_SetColorKey(frame, SDL_SRCCOLORKEY, 0);
  EXPECT_EQ(ScreenConvertBlit(frame, xrgb, 0, 0), 0);
  SDL_SetColorKey(frame, 0, 0);
  for (SDL_Surface *s : {paletted, wide, xrgb, bgr565, rgb565}) {
    const uint8_t *p = static_cast<const uint8_t *>(s->pixels);
    size_t changed = 0;
    for (size_t i = 0; i < static_cast<size_t>(s->pitch) * s->h; i++) changed += p[i] != 0x5A;
    EXPECT_EQ(changed, 0u) << int(s->format->BitsPerPixel);
    SDL_FreeSurface(s);
  }
  SprArchiveFree(target);
}

// The RGBA bytes of the whole frame and the BGRA bytes of an area of it (into
// rows wider than the area, whose other bytes stay), on every path.
TEST_F(ScreenConvert, OpenGlBytesShiftEachChannelToTheTopOfItsByte) {
  struct Area {
    int x, y, w, h;  // w 0: the whole frame as RGBA
  };
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    ASSERT_EQ(BlitPathSetForTests(path), 1);
    for (int w : {256, 1, 23, 41}) {
      SprArchive *target = Frame(w, w == 256 ? 256 : 3, w == 256, static_cast<uint32_t>(w));
      SDL_Surface *frame = ScreenTargetSurface(target, 0);
      const Area areas[] = {{0, 0, 0, 0}, {0, 0, frame->w, frame->h}, {w / 3, 1, w - w / 3, frame->h - 1},
                            {w - 1, frame->h - 1, 1, 1}, {w / 2, 0, w > 1 ? w / 2 : 1, 2}};
      for (const Area &a : areas) {
        const bool rgba = a.w == 0;
        const int aw = rgba ? frame->w : a.w, ah = rgba ? frame->h : a.h;
        const size_t pitch = static_cast<size_t>(aw) * 4 + (rgba ? 0 : 12);
        std::vector<unsigned char> out(pitch * ah, 0x5A);
        if (rgba)
          ScreenConvertToRgba(frame, out.data());
        else
          ScreenConvertToBgra(frame, a.x, a.y, a.w, a.h, out.data(), pitch);
        int wrong = 0, spilt = 0;
        for (int y = 0; y < ah; y++) {
          for (int x = 0; x < aw; x++) {
            const unsigned v = TargetPixel(target, a.x + x, a.y + y);
            const unsigned char *p = &out[y * pitch + static_cast<size_t>(x) * 4];
            const unsigned char r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v << 3) & 0xF8;
            wrong += p[rgba ? 0 : 2] != r || p[1] != g || p[rgba ? 2 : 0] != b || p[3] != 255;
          }
          for (size_t i = static_cast<size_t>(aw) * 4; i < pitch; i++) spilt += out[y * pitch + i] != 0x5A;
        }
        EXPECT_EQ(wrong, 0) << "path " << path << " width " << w << " area " << a.x << "," << a.y << " " << a.w;
        EXPECT_EQ(spilt, 0) << "path " << path << " width " << w << " area " << a.x << "," << a.y << " " << a.w;
      }
      // An area that leaves the frame writes nothing.
      std::vector<unsigned char> out(64 * 4, 0x5A);
      ScreenConvertToBgra(frame, frame->w - 1, 0, 2, 1, out.data(), 64 * 4);
      ScreenConvertToBgra(frame, 0, -1, 1, 1, out.data(), 64 * 4);
      EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), 64 * 4);
      SprArchiveFree(target);
    }
  }
}

// The window's bytes after a present equal SDL's blit of the same frame onto a
// surface of the window's format: at every depth the mode set can give, at a
// corner and scaled to a larger window.
TEST_F(ScreenConvert, PresentedWindowsHoldSdlsBytesAtEveryDepth) {
  ASSERT_EQ(VideoInit(), 1);
  VideoRenderMode = kVideoRenderSoftware;
  for (int depth : {0, 8, 16, 24, 32}) {
    for (int scaled = 0; scaled < 2; scaled++) {
      const std::string what = "depth " + std::to_string(depth) + (scaled ? " scaled" : " at a corner");
      ASSERT_EQ(TestSetMode(61, 37, depth), 1) << what << SDL_GetError();
      SDL_Surface *window = VideoSurface;
      SprArchive *target = Frame(scaled ? 45 : 21, scaled ? 30 : 13, false, static_cast<uint32_t>(depth));
      SDL_Surface *frame = ScreenTargetSurface(target, 0);
      SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 10, 200, 90));
      const SDL_PixelFormat *wf = window->format;
      SDL_Surface *expected = SDL_CreateRGBSurface(0, window->w, window->h, wf->BitsPerPixel, wf->Rmask, wf->Gmask,
                                                   wf->Bmask, wf->Amask);
      ASSERT_NE(expected, nullptr) << what;
      if (wf->palette) SDL_SetColors(expected, wf->palette->colors, 0, wf->palette->ncolors);
      for (int y = 0; y < window->h; y++)
        std::memcpy(static_cast<uint8_t *>(expected->pixels) + y * expected->pitch,
                    static_cast<uint8_t *>(window->pixels) + y * window->pitch,
                    static_cast<size_t>(window->w) * wf->BytesPerPixel);
      if (scaled) {
        SDL_Surface *zoomed = VideoZoomHook(frame, 61.0 / 45.0, 37.0 / 30.0);
        ASSERT_NE(zoomed, nullptr);
        SDL_BlitSurface(zoomed, nullptr, expected, nullptr);
        SDL_FreeSurface(zoomed);
        ScreenPresent(target);
      } else {
        SDL_Rect at = {7, 5, 0, 0};
        SDL_BlitSurface(frame, nullptr, expected, &at);
        ScreenPresentAt(target, 7, 5);
      }
      int wrong = 0;
      for (int y = 0; y < window->h; y++)
        wrong += std::memcmp(static_cast<uint8_t *>(expected->pixels) + y * expected->pitch,
                             static_cast<uint8_t *>(window->pixels) + y * window->pitch,
                             static_cast<size_t>(window->w) * wf->BytesPerPixel) != 0;
      EXPECT_EQ(wrong, 0) << what << ": rows differing";
      SDL_FreeSurface(expected);
      SprArchiveFree(target);
    }
  }
  VideoShutdown();
}

}  // namespace
