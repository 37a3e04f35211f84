// Shared by the font tests: a selected 16-bit render target with pixel reads,
// and fonts loaded from bytes in memory.
#ifndef KORVA_TESTS_GFX_FONT_HELPERS_H
#define KORVA_TESTS_GFX_FONT_HELPERS_H

#include "lib/gfx/gfx.h"
#include "tests/support/fontwrite.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// A render target of the given size, selected and cleared to 0 while it lives.
struct TestTarget {
  ScreenTarget *target = nullptr;
  TestTarget(int width, int height) {
    if (!PalGlobal) PalGlobalEffectCreate();
    target = ScreenTargetCreate(width, height);
    ScreenTargetSelect(target);
    ScreenClear(0);
  }
  ~TestTarget() {
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
  }
  TestTarget(const TestTarget &) = delete;
  TestTarget &operator=(const TestTarget &) = delete;
  int Pixel(int x, int y) const {
    SDL_Surface *s = ScreenTargetSurface(target, 0);
    return static_cast<const uint16_t *>(s->pixels)[(size_t)y * (s->pitch / 2) + (size_t)x];
  }
  int Width() const { return ScreenTargetSurface(target, 0)->w; }
  int Height() const { return ScreenTargetSurface(target, 0)->h; }
  // Bounding box of the pixels that are not 0: {left, top, right, bottom},
  // or {-1, -1, -1, -1} when all are 0.
  std::vector<int> InkBox() const {
    std::vector<int> box = {-1, -1, -1, -1};
    for (int y = 0; y < Height(); ++y) {
      for (int x = 0; x < Width(); ++x) {
        if (!Pixel(x, y)) continue;
        if (box[0] < 0 || x < box[0]) box[0] = x;
        if (box[1] < 0) box[1] = y;
        if (x > box[2]) box[2] = x;
        box[3] = y;
      }
    }
    return box;
  }
  std::vector<uint16_t> Pixels() const {
    std::vector<uint16_t> all;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) all.push_back((uint16_t)Pixel(x, y));
    return all;
  }
};

inline Font *FontFromBytes(const std::vector<uint8_t> &bytes, const char *dir = "", int height = 0) {
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  Font *font = FontLoadStream(stream, dir, height);
  KFstreamClose(stream);
  return font;
}

inline Font *FontFromText(const std::string &text, const char *dir = "", int height = 0) {
  return FontFromBytes(std::vector<uint8_t>(text.begin(), text.end()), dir, height);
}

// Solid glyphs: every pixel colour 255.
inline uint8_t FontSolidInk(int, int, int) { return 255; }

// A binary font of solid glyphs, each width columns wide, side by side.
inline Font *FontSolid(const std::string &codes, int width, int height, int spacingX = 0, int spacingY = 0,
                       int colors = 1) {
  std::vector<FontFixture::Glyph> glyphs;
  for (size_t i = 0; i < codes.size(); ++i) glyphs.push_back({(unsigned char)codes[i], (int)i * width, width});
  FontFixture fixture = FontFixtureMake(width, height, glyphs, FontSolidInk);
  fixture.spacingX = spacingX;
  fixture.spacingY = spacingY;
  return FontFromBytes(FontBinaryFromFixture(fixture, colors));
}

#endif
