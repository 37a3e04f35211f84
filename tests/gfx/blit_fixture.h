// Small sprites and a render target for the blitter tests.
#ifndef KORVA_TESTS_GFX_BLIT_FIXTURE_H
#define KORVA_TESTS_GFX_BLIT_FIXTURE_H

#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// One 8-bit image (slot 0) bound to one 256-colour palette (slot 0). The
// pixels stay owned by the test, raw or (packed) compressed, which the
// blitter then reads through the decode cache.
struct TestSprite {
  SprArchive *archive = nullptr;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> packed;
  int w = 0, h = 0;

  TestSprite() = default;
  TestSprite(const TestSprite &) = delete;
  TestSprite &operator=(const TestSprite &) = delete;
  ~TestSprite() { SprArchiveFree(archive); }

  // colours[i] is the RGB565 value wanted for index i (exactly representable).
  void Make(int width, int height, int ax, int ay, const std::vector<uint8_t> &px,
            const std::vector<uint16_t> &colours, bool pack = false) {
    SprArchiveFree(archive);  // drops the packed pixels' cache entry
    w = width;
    h = height;
    pixels = px;
    archive = SprArchiveCreate(1, 1);
    ASSERT_NE(archive, nullptr);
    PalColour cols[256];
    std::memset(cols, 0, sizeof cols);
    for (size_t i = 0; i < colours.size() && i < 256; i++) {
      uint16_t c = colours[i];
      cols[i].r = (uint8_t)((c >> 8) & 0xF8);
      cols[i].g = (uint8_t)((c >> 3) & 0xFC);
      cols[i].b = (uint8_t)((c << 3) & 0xF8);
    }
    PalRecord pal;
    ASSERT_EQ(PalInit(&pal, 256, cols, 1), 1);
    ASSERT_EQ(SprArchiveAddPal(archive, &pal, 1, 1), 1);
    SprImage image;
    std::memset(&image, 0, sizeof image);
    image.width = width;
    image.height = height;
    image.xAxis = ax;
    image.yAxis = ay;
    image.bitsPerPixel = 8;
    image.colourCount = 256;
    image.storageKind = kSprRaw;
    image.dataLength = (int)pixels.size();
    image.data = pixels.data();
    if (pack) {
      packed = Rle8Encode(pixels.data(), pixels.size());
      image.storageKind = kSprRle8;
      image.dataLength = (int)packed.size();
      image.data = packed.data();
    }
    image.palSlot = 0;
    ASSERT_EQ(SprImageBuildRows(&image), height);
    ASSERT_EQ(SprArchiveAddImage(archive, &image, 0, 0), 1);
  }
  SprImage *Image() { return SprArchiveFindImage(archive, 0, 0); }
  const uint16_t *Table() { return SprArchiveGetPal(archive, 0)->table; }
};

// The render target: selected on creation, read and written as rows of words.
struct TestTarget {
  SprArchive *target = nullptr;
  int w = 0, h = 0;

  TestTarget() = default;
  TestTarget(const TestTarget &) = delete;
  TestTarget &operator=(const TestTarget &) = delete;
  ~TestTarget() {
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
  }
  void Make(int width, int height) {
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
    w = width;
    h = height;
    target = ScreenTargetCreate(width, height);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(ScreenTargetSelect(target), 1);
  }
  uint16_t *Row(int r) {
    SprImage *image = SprArchiveFindImage(target, 0, 0);
    return reinterpret_cast<uint16_t *>(SprImageGetPixels(target, 0) + image->rowTable[r]);
  }
  std::vector<uint16_t> Get() {
    std::vector<uint16_t> out((size_t)w * h);
    for (int r = 0; r < h; r++) std::memcpy(&out[(size_t)r * w], Row(r), (size_t)w * 2);
    return out;
  }
  void Set(const std::vector<uint16_t> &px) {
    for (int r = 0; r < h; r++) std::memcpy(Row(r), &px[(size_t)r * w], (size_t)w * 2);
  }
  void Fill(uint16_t c) { Set(std::vector<uint16_t>((size_t)w * h, c)); }
  uint16_t At(int x, int y) { return Row(y)[x]; }
};

// Palette colour of index i in the tests' standard palette: distinct, never 0
// for i > 0, every channel exercised.
inline uint16_t TestColour(int i) { return i == 0 ? 0x0000 : (uint16_t)((i * 0x9E37u + 0x1234u) & 0xFFFF) | 1; }
inline std::vector<uint16_t> TestPalette() {
  std::vector<uint16_t> p(256);
  for (int i = 0; i < 256; i++) p[i] = TestColour(i);
  return p;
}

// A seeded generator for the blitters' random cases.
struct BlitRng {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(s >> 33);
  }
  int Int(int lo, int hi) { return lo + (int)(Next() % (uint32_t)(hi - lo + 1)); }
  float Real(float lo, float hi) { return lo + (hi - lo) * (float)(Next() & 0xFFFFFF) / (float)0x1000000; }
};

#endif
