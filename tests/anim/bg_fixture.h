// Helpers of the background tests: archives of small paletted sprites whose
// pixels tell where they came from, backgrounds read from strings, and an
// RGB565 target to probe.
#ifndef KORVA_TESTS_BG_FIXTURE_H
#define KORVA_TESTS_BG_FIXTURE_H

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/anim/anim_fixture.h"
#include "tests/support/sprwrite.h"

// Palette entry i as RGB565: every index has its own colour, none of them white.
inline PalColour BGTestColour(int i) {
  return PalColour{(uint8_t)((i & 7) << 5), (uint8_t)(((i >> 3) & 7) << 5), (uint8_t)(((i >> 6) & 3) << 6), 0};
}
inline int Col(int i) {
  const PalColour c = BGTestColour(i);
  return PalPack565(c.r, c.g, c.b);
}
constexpr int kWhite = 0xFFFF;

struct SpriteSpec {
  int group, number;
  int width, height;
  int xAxis, yAxis;
  std::function<int(int c, int r)> pixel;  // palette index of pixel (c, r)
};

// An archive of raw 8-bit sprites sharing one palette.
struct BGSprites {
  SprArchive *archive = nullptr;
  explicit BGSprites(const std::vector<SpriteSpec> &specs) {
    if (!PalGlobal) PalGlobalEffectCreate();
    archive = SprArchiveCreate((int)specs.size() + 1, 1);
    PalColour colours[256];
    for (int i = 0; i < 256; i++) colours[i] = BGTestColour(i);
    PalRecord pal{};
    PalInit(&pal, 256, colours, 1);
    SprArchiveAddPal(archive, &pal, 1, 0);
    for (const SpriteSpec &s : specs) {
      std::vector<uint8_t> px((size_t)(s.width * s.height));
      for (int r = 0; r < s.height; r++)
        for (int c = 0; c < s.width; c++) px[(size_t)(r * s.width + c)] = (unsigned char)s.pixel(c, r);
      SprFixAddOwnedImage(archive, s.group, s.number, s.width, s.height, s.xAxis, s.yAxis, px.data());
    }
  }
  ~BGSprites() { SprArchiveFree(archive); }
  BGSprites(const BGSprites &) = delete;
  BGSprites &operator=(const BGSprites &) = delete;
};

struct BGDeleter {
  void operator()(BGSet *s) const { BGSetFree(s); }
};
using BGPtr = std::unique_ptr<BGSet, BGDeleter>;

// Reads a background from the text with the prefix BG (or another).
inline BGPtr LoadBG(const std::string &s, SprArchive *sprites, AnimSet *anims = nullptr, const char *prefix = "BG",
                    const char *dir = "") {
  TextPtr text = ReadText(s);
  if (!text) return nullptr;
  LibErrorText[0] = '\0';
  return BGPtr(BGLoad(text.get(), dir, prefix, sprites, anims));
}

inline BGLayer *Layer(BGSet *set, int n) { return BGSetGetLayer(set, n); }

// A selected RGB565 target, white until drawn on.
struct BGTarget {
  SprArchive *target;
  int w, h;
  BGTarget(int width, int height) : target(ScreenTargetCreate(width, height)), w(width), h(height) {
    ScreenTargetSelect(target);
    Fill(kWhite);
  }
  ~BGTarget() {
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
  }
  BGTarget(const BGTarget &) = delete;
  BGTarget &operator=(const BGTarget &) = delete;
  void Fill(int colour) {
    SDL_Surface *s = ScreenTargetSurface(target, 0);
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) ((uint16_t *)((unsigned char *)s->pixels + r * s->pitch))[c] = (uint16_t)colour;
  }
  int At(int c, int r) const {
    SDL_Surface *s = ScreenTargetSurface(target, 0);
    return ((const uint16_t *)((const unsigned char *)s->pixels + r * s->pitch))[c];
  }
  // Columns of row r whose pixel is not white.
  std::vector<int> Drawn(int r) const {
    std::vector<int> out;
    for (int c = 0; c < w; c++)
      if (At(c, r) != kWhite) out.push_back(c);
    return out;
  }
};

#endif
