// Worked examples of the blend modes, placement, stretching, rotation and the
// drawing front ends, and the faults they must not show.
#include "tests/gfx/blit_fixture.h"
#include "tests/support/sprwrite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Fixture shared by the tests below: a 32 by 24 target of 16-bit 5-6-5 pixels and one sprite that
// a test remakes as it needs. Expected pictures are therefore vectors of 32 * 24 values indexed by
// row * 32 + column. The clip, the selected target and its depth are globals outside the fixture,
// so a test that changes one lets it hold until it sets it again.
class Blit : public ::testing::Test {
 protected:
  // The palette effect and the sine table are process-wide, so they are built once for the suite,
  // and only if nothing has built them before.
  static void SetUpTestSuite() {
    if (!PalGlobal) PalGlobalEffectCreate();
    if (!VideoSineTable) VideoBuildSineTable();
  }
  void SetUp() override { target.Make(32, 24); }

  // Palette where index i shows as the value i (blue channel), so a drawn
  // target pixel names the source index it took.
  static std::vector<uint16_t> IndexPalette() {
    // Indices 1 to 31 stay within the five blue bits. Larger ones move up five bits, so index 40
    // shows as 0x0500 and cannot be mistaken for a small index. Tests that read a pixel back as an
    // index rely on images of fewer than 32 pixels.
    std::vector<uint16_t> p(256);
    for (int i = 0; i < 256; i++) p[i] = (uint16_t)(i < 32 ? i : i << 5);
    return p;
  }
  // A w x h image whose pixel (u, v) holds 1 + u + w v.
  void Numbered(int w, int h, int ax, int ay) {
    // Numbering starts at 1 because index 0 is transparent. The index is one byte, so w * h must
    // stay at or below 255 or a pixel would wrap to 0 and vanish.
    std::vector<uint8_t> px((size_t)w * h);
    for (int i = 0; i < w * h; i++) px[i] = (uint8_t)(1 + i);
    sprite.Make(w, h, ax, ay, px, IndexPalette());
  }
  // The fill comes first, so nothing from an earlier draw survives into the result. The picture
  // comes back as a copy, which lets two calls be compared with each other.
  std::vector<uint16_t> Draw(const std::function<void()> &fn, uint16_t background = 0) {
    target.Fill(background);
    fn();
    return target.Get();
  }
  // Source column of each drawn column of row y, as text ("." for untouched).
  std::string Columns(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; x++) {
      uint16_t v = target.At(x, y);
      // Undoes the numbering of Numbered: with w = 4 the value 7 gives (7 - 1) % 4 = column 2. It
      // needs a background of 0, since any other value counts as drawn, and a width of at most 10
      // to stay within one digit.
      s += v ? (char)('0' + (v - 1) % sprite.w) : '.';
    }
    return s;
  }

  TestTarget target;
  TestSprite sprite;
};

// ---------------------------------------------------------------------------
// Blend modes: one pixel of colour s over a target pixel d
// ---------------------------------------------------------------------------

TEST_F(Blit, BlendModesCombineEachChannelOnItsOwn) {
  // Channels are 5, 6 and 5 bits wide. In 0x8410 they are 16, 32 and 16, so adding it to itself
  // gives 32, 64 and 32, each one past its maximum, hence 0xFFFF. Factors are in 256ths: 100 of 31
  // is 12 and 100 of 63 is 24, so 100/100 over white gives 24, 48, 24. With 200/100 the red sum is
  // 24 + 12 = 36 and has to clamp to 31.
  struct Case {
    const char *what;
    int mode;  // 0 Add, 1 Sub, 2 AddAlpha
    uint16_t s, d;
    int a, b;
    uint16_t want;
  } cases[] = {
      {"add saturates every channel", 0, 0x8410, 0x8410, 0, 0, 0xFFFF},
      {"add never carries into green", 0, 0x0010, 0x0010, 0, 0, 0x001F},
      {"sub from black stays black", 1, 0x1234, 0x0000, 0, 0, 0x0000},
      {"sub of green from white", 1, 0x07E0, 0xFFFF, 0, 0, 0xF81F},
      {"addalpha 128/128 halves both", 2, 0xF81F, 0x07E0, 128, 128, (uint16_t)(((0xF81F >> 1) & 0x7BEF) + ((0x07E0 >> 1) & 0x7BEF))},
      {"addalpha 200/100 saturates", 2, 0xFFFF, 0xFFFF, 200, 100, 0xFFFF},
      {"addalpha 100/100 adds unclamped", 2, 0xFFFF, 0xFFFF, 100, 100, (uint16_t)(((12 + 12) << 11) | ((24 + 24) << 5) | 24)},
      {"addalpha 0/0 paints black", 2, 0xFFFF, 0x1234, 0, 0, 0x0000},
      {"addalpha 256/0 is Normal", 2, 0x1357, 0xFFFF, 256, 0, 0x1357},
      {"addalpha 256/256 is Add", 2, 0x8410, 0x8410, 256, 256, 0xFFFF},
      {"addalpha 0/256 changes nothing", 2, 0xFFFF, 0x1234, 0, 256, 0x1234},
      {"addalpha 256/128 is add1", 2, 0x0010, 0x001E, 256, 128, 0x001F},
  };
  for (const Case &c : cases) {
    std::vector<uint16_t> pal(256, 0);
    // Only index 1 has the source colour, and the one-pixel image uses just that index, so the
    // result depends on s, d and the two factors alone.
    pal[1] = c.s;
    sprite.Make(1, 1, 0, 0, {1}, pal);
    target.Fill(c.d);
    if (c.mode == 0) BlitAdd(sprite.archive, 0, 3, 3);
    if (c.mode == 1) BlitSub(sprite.archive, 0, 3, 3);
    if (c.mode == 2) BlitAddAlpha(sprite.archive, 0, 3, 3, c.a, c.b);
    EXPECT_EQ(target.At(3, 3), c.want) << c.what;
    // The right-hand neighbour must keep the background, which shows that a one-pixel image writes
    // no second pixel in the row.
    EXPECT_EQ(target.At(4, 3), c.d) << c.what;
  }
}

TEST_F(Blit, IndexZeroIsTransparentExceptInOpaque) {
  std::vector<uint16_t> pal(256, 0x7777);
  // Index 0 gets a colour of its own, different from index 1 and from the background, so a draw
  // that ignored transparency would be seen.
  pal[0] = 0x5A5A;
  sprite.Make(2, 1, 0, 0, {0, 1}, pal);
  const std::function<void()> draws[] = {
      [&] { BlitNormal(sprite.archive, 0, 0, 0); },
      [&] { BlitAdd(sprite.archive, 0, 0, 0); },
      [&] { BlitSub(sprite.archive, 0, 0, 0); },
      [&] { BlitAddAlpha(sprite.archive, 0, 0, 0, 100, 50); },
      [&] { BlitShadowStretch(sprite.archive, 0, 0, 0, 2, 1, 0x0821); },
      [&] { BlitNormalRotate(sprite.archive, 0, 0, 0, 90, 1, 1, 1, 1); },
  };
  // Pixel (0, 0) is where index 0 lands in each of these draws. That holds for the quarter turn
  // too: the axis is (0, 0), so that pixel stays on the pivot while index 1 turns upwards out of
  // the target.
  for (const auto &draw : draws) {
    Draw(draw, 0x1111);
    EXPECT_EQ(target.At(0, 0), 0x1111);
  }
  // The opaque blit copies both pixels, index 0 included, so here the palette entry of index 0
  // replaces the background.
  Draw([&] { BlitOpaqueStretch(sprite.archive, 0, 0, 0, 2, 1); }, 0x1111);
  EXPECT_EQ(target.At(0, 0), 0x5A5A);
  EXPECT_EQ(target.At(1, 0), 0x7777);
}

TEST_F(Blit, ShadowSubtractsItsColourAndNeverGoesBelowZero) {
  sprite.Make(3, 2, 0, 0, {1, 2, 3, 0, 4, 5}, TestPalette());
  Draw([&] { BlitShadowStretch(sprite.archive, 0, 5, 2, 3, 2, 0x0841); }, 0x8410);
  // Per channel 0x8410 is 16, 32, 16 and the shadow colour 0x0841 is 1, 2, 1. The difference 15,
  // 30, 15 packs to 0x7BCF.
  EXPECT_EQ(target.At(5, 2), 0x7BCF);
  EXPECT_EQ(target.At(5, 3), 0x8410);  // index 0
  // Colour 0 draws nothing; at scale 1 the stretched walk shadows each pixel once.
  Draw([&] { BlitShadowStretch(sprite.archive, 0, 5, 2, 3, 2, 0); }, 0x8410);
  EXPECT_EQ(target.Get(), std::vector<uint16_t>(32 * 24, 0x8410));
  // The size equals the image's own although the position is fractional. Five of the six pixels
  // are not index 0, so exactly five target pixels must be darkened, once each. A plain
  // subtraction gives the expected value because no channel of 0x8410 borrows when 1 is taken from
  // it.
  std::vector<uint16_t> got = Draw([&] { BlitShadowStretch(sprite.archive, 0, 5.3f, 2.7f, 3, 2, 0x0821); }, 0x8410);
  EXPECT_EQ(std::count(got.begin(), got.end(), (uint16_t)(0x8410 - 0x0821)), 5);
  EXPECT_EQ(std::count(got.begin(), got.end(), (uint16_t)0x8410), 32 * 24 - 5);
  // Rotated: every channel drops by one, black stays black.
  Draw([&] { BlitShadowRotate(sprite.archive, 0, 10, 10, 45, 1, 1, 1, 1, 0x0821); }, 0x0000);
  EXPECT_EQ(target.Get(), std::vector<uint16_t>(32 * 24, 0));
  got = Draw([&] { BlitShadowRotate(sprite.archive, 0, 10, 10, 45, 1, 1, 1, 1, 0x0821); }, 0x8410);
  EXPECT_GT(std::count(got.begin(), got.end(), (uint16_t)(0x8410 - 0x0821)), 0);
  // A turned image can map several steps to one target pixel. If one were shadowed twice it would
  // hold a third value, so only the background and the once-darkened value are allowed.
  for (uint16_t v : got) EXPECT_TRUE(v == 0x8410 || v == 0x8410 - 0x0821);
}

// The parser returns a mode number and touches the factors only for add1, which is mode 3, the
// same as addalpha, with the factors preset to 256 and 128. The starting values 7 and 9 show when
// they are left alone. An unknown name gives -2, distinct from the -1 of default, and upper case
// is accepted.
TEST_F(Blit, TransNames) {
  struct Case {
    const char *name;
    int want, src, dst;
  } cases[] = {{"ADD", 1, 7, 9},      {"", -1, 7, 9},  {"default", -1, 7, 9}, {"None", 0, 7, 9},
               {"add1", 3, 256, 128}, {"addalpha", 3, 7, 9}, {"sub", 2, 7, 9}, {"alpha", -2, 7, 9}};
  for (const Case &c : cases) {
    // Both are set again for each name, otherwise the values written by add1 would leak into the
    // next case.
    int s = 7, d = 9;
    EXPECT_EQ(BlitTransParse(c.name, &s, &d), c.want) << c.name;
    EXPECT_EQ(s, c.src) << c.name;
    EXPECT_EQ(d, c.dst) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Unscaled placement and clipping
// ---------------------------------------------------------------------------

TEST_F(Blit, UnscaledPlacementFlipsAndClipEdges) {
  // With the axis at (0, 0) a flip mirrors about the given position itself: column u lands at 10 -
  // u, so columns 3 to 0 fill target columns 7 to 10. Vertically row v lands at 8 - v, which puts
  // the first pixel of row 2, value 1 + 2 * 4 = 9, on row 6.
  Numbered(4, 3, 0, 0);
  Draw([&] { BlitNormalH(sprite.archive, 0, 10, 8); });
  EXPECT_EQ(Columns(8, 6, 11), ".3210.");
  Draw([&] { BlitNormalV(sprite.archive, 0, 10, 8); });
  EXPECT_EQ(target.At(10, 8), 1);  // the first row lands at the bottom
  EXPECT_EQ(target.At(10, 6), 9);
  EXPECT_EQ(target.At(10, 5), 0);
  // Touching the clip by one column draws that column; one short draws nothing.
  ScreenSetClip(10, 0, 31, 23);
  Draw([&] { BlitNormal(sprite.archive, 0, 7, 0); });
  EXPECT_EQ(Columns(0, 9, 11), ".3.");
  EXPECT_EQ(Draw([&] { BlitNormal(sprite.archive, 0, 6, 0); }), std::vector<uint16_t>(32 * 24, 0));
  // The same edge vertically: from y 8 the three rows end on row 10, which shows image row 2, and
  // from y 7 they end on row 9.
  ScreenSetClip(0, 10, 31, 23);
  Draw([&] { BlitNormal(sprite.archive, 0, 0, 8); });
  EXPECT_EQ(target.At(0, 10), 9);
  EXPECT_EQ(Draw([&] { BlitNormal(sprite.archive, 0, 0, 7); }), std::vector<uint16_t>(32 * 24, 0));
}

// ---------------------------------------------------------------------------
// Stretched blits
// ---------------------------------------------------------------------------

TEST_F(Blit, StretchSamplesByTheCornerRule) {
  // A target column is drawn when its left edge lies in the range from x up to but not including x
  // + W. At x 10.25 with W 4 that is 11 to 14, at x 10.0 it is 10 to 13. A span of 0.3 from 10.2
  // contains no such edge and draws nothing, while from 10.0 it contains column 10. The clip at 6
  // must leave the remaining columns exactly as in the unclipped row above it, so clipping may not
  // restart the sampling.
  struct Case {
    int w, ax;
    bool flipH;
    float x, W;
    int clipLeft;
    const char *want;  // source columns of target columns 0..19
  } cases[] = {
      {3, 0, false, 5, 7, 0, ".....0001122........"},
      {3, 0, false, 4, 9, 0, "....000011122......."},
      {3, 0, false, 4, 9, 6, "......0011122......."},
      {3, 2, true, 5, 7, 0, ".....2221100........"},
      {2, 0, false, 10.25f, 4, 0, "...........0011....."},
      {2, 0, false, 10.5f, 4, 0, "...........0011....."},
      {2, 0, false, 10.75f, 4, 0, "...........0011....."},
      {2, 0, false, 10.0f, 4, 0, "..........0011......"},
      {1, 0, false, 10.2f, 0.3f, 0, "...................."},
      {1, 0, false, 10.0f, 0.3f, 0, "..........0........."},
      {3, 0, false, 4.7f, 3.0005f, 0, "....012............."},  // same size: unscaled at x 4
      {3, 0, false, 4, 3.002f, 0, "....0012............"},
      {1, 0, false, 4.2f, 1.2f, 0, ".....0.............."},
      {1, 0, false, 4.2f, 1.2f, 4, ".....0.............."},
      {1, 0, false, 4.2f, 1.2f, 5, "...................."},  // ends within half a pixel of the clip
      {1, 0, false, 4.4f, 1.2f, 5, ".....0.............."},
      {3, 0, false, 4, 0, 0, "...................."},
      {3, 0, false, 4, -3, 0, "...................."},
  };
  for (const Case &c : cases) {
    // One row drawn with height 1 at a whole y keeps the vertical direction unscaled, so row 2
    // shows the horizontal sampling alone.
    Numbered(c.w, 1, c.ax, 0);
    ScreenSetClip(c.clipLeft, 0, 31, 23);
    Draw([&] {
      if (c.flipH) BlitNormalStretchH(sprite.archive, 0, c.x, 2, c.W, 1);
      else BlitNormalStretch(sprite.archive, 0, c.x, 2, c.W, 1);
    });
    EXPECT_EQ(Columns(2, 0, 19), c.want) << "w " << c.w << " x " << c.x << " W " << c.W << " clip " << c.clipLeft;
  }
}

TEST_F(Blit, StretchVerticalFlipWithAxisOnTheLastRow) {
  // A flip counts the axis from the opposite edge. With 3 rows and the axis on row 2, no rows lie
  // above it after flipping, so the six target rows start at y 6 itself, last image row first and
  // each row twice. The text starts at row 4, hence two dots before them.
  Numbered(1, 3, 0, 2);
  Draw([&] { BlitNormalStretchV(sprite.archive, 0, 3, 6, 1, 6); });
  std::string rows;
  for (int y = 4; y <= 13; y++) rows += target.At(3, y) ? (char)('0' + target.At(3, y) - 1) : '.';
  EXPECT_EQ(rows, "..221100..");
}

TEST_F(Blit, StretchDropsDrawsEndingWithinHalfAPixelOfTheClipTop) {
  Numbered(1, 1, 0, 0);
  // The vertical twin of the half-pixel cases above. From y 4.2 a height of 1.2 ends at 5.4, less
  // than half a pixel past a clip top of 5, so row 5 is dropped. From 4.4 it ends at 5.6 and row 5
  // is drawn.
  struct Case {
    float y;
    int clipTop, wantRow;  // -1: nothing drawn
  } cases[] = {{4.2f, 0, 5}, {4.2f, 4, 5}, {4.2f, 5, -1}, {4.4f, 5, 5}};
  for (const Case &c : cases) {
    ScreenSetClip(0, c.clipTop, 31, 23);
    std::vector<uint16_t> got = Draw([&] { BlitNormalStretch(sprite.archive, 0, 3, c.y, 1, 1.2f); });
    // The whole target is compared, so a stray pixel in any other row or column fails as well.
    std::vector<uint16_t> want(32 * 24, 0);
    if (c.wantRow >= 0) want[c.wantRow * 32 + 3] = 1;
    EXPECT_EQ(got, want) << "y " << c.y << " clip top " << c.clipTop;
  }
}

// A draw clipped away never decodes its image; a rotated one asks for the
// pixels before its rows are clipped, so it does.
TEST_F(Blit, OnlyDrawsThatReachTheClipDecodeTheirImage) {
  // The decode pool is a global. The test puts a small pool of its own in place so that its
  // contents can be inspected, and hands the old one back at the end.
  Pool *saved = SprDecodePool;
  SprDecodePool = PoolCreate(64 * 1024);
  ASSERT_NE(SprDecodePool, nullptr);
  Numbered(4, 3, 0, 0);
  // The same pixels are packed and the image is switched to the packed form, so drawing it needs a
  // decoded copy. The image only points into this vector, which must therefore stay alive and
  // unmoved while the image is in that form.
  std::vector<uint8_t> packed = Rle8Encode(sprite.pixels.data(), sprite.pixels.size());
  SprImage *image = sprite.Image();
  image->storageKind = kSprRle8;
  image->data = packed.data();
  image->dataLength = (int)packed.size();
  // Walks the pool block by block, each block's size leading to the next and a size of 0 ending
  // the walk. A block belongs to this image when its key is the address of the packed data.
  // Looking directly avoids a lookup that might itself decode.
  auto cached = [&] {
    for (unsigned char *p = SprDecodePool->buffer;;) {
      const PoolBlock *b = reinterpret_cast<const PoolBlock *>(p);
      if (b->size == 0) return false;
      if (b->ownerKey == (uint64_t)(uintptr_t)packed.data()) return true;
      p += b->size;
    }
  };
  // With the clip at 10 to 20, x 6 covers columns 6 to 9 and x 7 reaches column 10. The stretched
  // span from 5.6 with width 4.8 ends at 10.4, within the half-pixel limit. The last case shows
  // that the factor test of a rotated draw comes before its request for pixels.
  struct Case {
    const char *what;
    std::function<void()> draw;
    bool decodes;
  } cases[] = {
      {"unscaled one short of the clip", [&] { BlitNormal(sprite.archive, 0, 6, 12); }, false},
      {"unscaled touching the clip", [&] { BlitNormal(sprite.archive, 0, 7, 12); }, true},
      {"stretched outside", [&] { BlitNormalStretch(sprite.archive, 0, 0, 0, 8, 6); }, false},
      {"stretched within half a pixel", [&] { BlitNormalStretch(sprite.archive, 0, 5.6f, 12, 4.8f, 3); }, false},
      {"stretched inside", [&] { BlitAddStretch(sprite.archive, 0, 12, 12, 8, 6); }, true},
      {"rotated below the clip", [&] { BlitNormalRotate(sprite.archive, 0, 15, 25, 30, 1, 1, 1, 1); }, true},
      {"rotated with a first factor of 0", [&] { BlitNormalRotate(sprite.archive, 0, 15, 15, 30, 0, 1, 1, 1); }, false},
  };
  ScreenSetClip(10, 10, 20, 20);
  for (const Case &c : cases) {
    // The cached copy is dropped before each draw, so a hit afterwards can only come from that
    // draw and not from an earlier case.
    SprCacheDrop(packed.data());
    Draw(c.draw);
    EXPECT_EQ(cached(), c.decodes) << c.what;
  }
  // A decoded image draws exactly as the raw one.
  std::vector<uint16_t> decoded = Draw([&] { BlitNormalRotate(sprite.archive, 0, 15, 15, 30, 2, 2, 1, 1); });
  // The raw pixels go back into the image before the pool is freed, and the comparison draw then
  // reads them without any decoding.
  SprCacheDrop(packed.data());
  image->storageKind = kSprRaw;
  image->data = sprite.pixels.data();
  EXPECT_EQ(Draw([&] { BlitNormalRotate(sprite.archive, 0, 15, 15, 30, 2, 2, 1, 1); }), decoded);
  PoolFree(SprDecodePool);
  SprDecodePool = saved;
}

TEST_F(Blit, AddAlphaStretchShortcutsEqualTheirMembers) {
  std::vector<uint8_t> px(35);
  // 37 is 4 modulo 11, so the indices run through 0 to 10 and transparent pixels are mixed in with
  // drawn ones.
  for (int i = 0; i < 35; i++) px[i] = (uint8_t)(i * 37 % 11);
  sprite.Make(7, 5, 2, 1, px, TestPalette());
  // The background is not black, so a blend that used the target with the wrong weight would show.
  // Factors of 256/0 must match Normal, 256/256 must match Add, and 0/256 must leave the target
  // alone.
  auto stretch = [&](const std::function<void()> &fn) { return Draw(fn, 0x4321); };
  EXPECT_EQ(stretch([&] { BlitAddAlphaStretchH(sprite.archive, 0, 9.3f, 7.6f, 13, 8, 256, 0); }),
            stretch([&] { BlitNormalStretchH(sprite.archive, 0, 9.3f, 7.6f, 13, 8); }));
  EXPECT_EQ(stretch([&] { BlitAddAlphaStretchV(sprite.archive, 0, 9.3f, 7.6f, 13, 8, 256, 256); }),
            stretch([&] { BlitAddStretchV(sprite.archive, 0, 9.3f, 7.6f, 13, 8); }));
  EXPECT_EQ(stretch([&] { BlitAddAlphaStretch(sprite.archive, 0, 9.3f, 7.6f, 13, 8, 0, 256); }),
            std::vector<uint16_t>(32 * 24, 0x4321));
  // The shortcut must not skip the size test: a width of 0 draws nothing here either.
  EXPECT_EQ(stretch([&] { BlitAddAlphaStretch(sprite.archive, 0, 9.3f, 7.6f, 0, 8, 256, 0); }),
            std::vector<uint16_t>(32 * 24, 0x4321));
}

// ---------------------------------------------------------------------------
// Rotated blits
// ---------------------------------------------------------------------------

TEST_F(Blit, QuarterTurnsLoseTheirFarRowOrColumn) {
  Numbered(4, 3, 0, 0);
  // At 90 degrees image rows become target columns to the right of the pivot (6, 5) and image
  // columns run upwards. Pixel (3, 1), value 1 + 3 + 4 = 8, lands at column 7, row 2. One of the
  // three image rows is lost in each turn, leaving 8 of the 12 pixels: row 2 at 90 degrees, row 0
  // at 270.
  struct Case {
    const char *what;
    float angle;
    bool mirror;
    std::function<bool(int u, int v, int *col, int *row)> lands;  // where (u, v) lands, false when lost
  } cases[] = {
      {"90", 90, false, [](int u, int v, int *c, int *r) { *c = 6 + v, *r = 5 - u; return v != 2; }},
      {"270", 270, false, [](int u, int v, int *c, int *r) { *c = 6 - v, *r = 5 + u; return v != 0; }},
      {"mirrored 90", 90, true, [](int u, int v, int *c, int *r) { *c = 6 - v, *r = 5 - u; return v != 2; }},
  };
  for (const auto &c : cases) {
    Draw([&] {
      if (c.mirror) BlitNormalRotateMirror(sprite.archive, 0, 6, 5, c.angle, 1, 1, 1, 1);
      else BlitNormalRotate(sprite.archive, 0, 6, 5, c.angle, 1, 1, 1, 1);
    });
    std::vector<uint16_t> want(32 * 24, 0);
    for (int v = 0; v < 3; v++)
      for (int u = 0; u < 4; u++) {
        int col, row;
        // A lost pixel leaves its place at background, so the comparison also fails if a blit
        // starts to draw it.
        if (c.lands(u, v, &col, &row)) want[row * 32 + col] = (uint16_t)(1 + u + 4 * v);
      }
    EXPECT_EQ(target.Get(), want) << c.what;
  }
  // The turned image covers rows 2 to 5, so a clip starting at row 6 excludes it entirely.
  ScreenSetClip(0, 6, 31, 23);
  EXPECT_EQ(Draw([&] { BlitNormalRotate(sprite.archive, 0, 6, 5, 90, 1, 1, 1, 1); }), std::vector<uint16_t>(32 * 24, 0));
}

TEST_F(Blit, HalfTurnsGoThroughTheScalePicker) {
  std::vector<uint8_t> px(12);
  for (int i = 0; i < 12; i++) px[i] = (uint8_t)(1 + i * 5 % 7);
  sprite.Make(4, 3, 1, 2, px, TestPalette());
  // The two factor pairs multiply at these angles: 1.5 * 1.25 = 1.875 across and 0.75 * 2 = 1.5
  // down. All four differ, so a swapped or dropped factor changes the picture.
  const float x = 12.4f, y = 9.6f, a = 1.5f, b = 0.75f, p = 1.25f, q = 2.0f;
  // A half turn reverses both directions and so negates both scales. Mirroring negates the x scale
  // once more, which is why a mirrored half turn keeps x positive and negates only y.
  struct Case {
    float angle;
    bool mirror;
    float sx, sy;
  } cases[] = {
      {0, false, a * p, b * q},        {0.1f, false, a * p, b * q},       {360, false, a * p, b * q},
      {-360, false, a * p, b * q},     {180, false, -(a * p), -(b * q)},  {180.1f, false, -(a * p), -(b * q)},
      {-180, false, -(a * p), -(b * q)}, {540, false, -(a * p), -(b * q)}, {0, true, -(a * p), b * q},
      {180, true, a * p, -(b * q)},
  };
  for (const auto &c : cases) {
    std::vector<uint16_t> want = Draw([&] { BlitDrawNormalScale(sprite.archive, 0, x, y, c.sx, c.sy); });
    std::vector<uint16_t> got = Draw([&] {
      if (c.mirror) BlitNormalRotateMirror(sprite.archive, 0, x, y, c.angle, a, b, p, q);
      else BlitNormalRotate(sprite.archive, 0, x, y, c.angle, a, b, p, q);
    });
    EXPECT_EQ(got, want) << "angle " << c.angle << " mirror " << c.mirror;
  }
  // Just below a whole turn is a real turn of 359.875 degrees, not a half turn.
  std::vector<uint16_t> turned = Draw([&] { BlitNormalRotate(sprite.archive, 0, x, y, 359.875f, a, b, p, q); });
  // The results fit angles wrapped into one turn and then rounded down to eighths of a degree:
  // -0.1 becomes 359.9 and then 359.875, while 0.1 and 180.1 fall back to 0 and 180. Rounding
  // towards zero before wrapping would turn -0.1 into no turn at all.
  EXPECT_EQ(Draw([&] { BlitNormalRotate(sprite.archive, 0, x, y, -0.1f, a, b, p, q); }), turned);
  EXPECT_NE(turned, Draw([&] { BlitDrawNormalScale(sprite.archive, 0, x, y, a * p, b * q); }));
  EXPECT_EQ(Draw([&] { BlitNormalRotate(sprite.archive, 0, x, y, -180.1f, a, b, p, q); }),
            Draw([&] { BlitNormalRotate(sprite.archive, 0, x, y, 179.875f, a, b, p, q); }));
}

TEST_F(Blit, RotatedFactorsBelowOneIn1024DrawNothing) {
  // A solid image leaves no transparent pixels to hide behind, so blank output can only mean that
  // the draw was refused.
  sprite.Make(3, 3, 1, 1, std::vector<uint8_t>(9, 5), TestPalette());
  const std::vector<uint16_t> blank(32 * 24, 0);
  // First pair as documented; the second pair as well (a flattened shadow has
  // a y factor of 0 and must not divide by zero).
  float factors[][4] = {{0.0009f, 1, 1, 1}, {1, 0.0009f, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}, {1, 1, 0.0009f, 1}};
  for (auto &f : factors) {
    EXPECT_EQ(Draw([&] { BlitNormalRotate(sprite.archive, 0, 10, 10, 30, f[0], f[1], f[2], f[3]); }), blank);
    EXPECT_EQ(Draw([&] { BlitShadowRotate(sprite.archive, 0, 10, 10, 30, f[0], f[1], f[2], f[3], 0x0821); }), blank);
    // The front end is given the last factor negated, so it must take the sign off and still hit
    // the same limit, also for a factor of 0.
    EXPECT_EQ(Draw([&] { BlitDrawShadowRotate(sprite.archive, 0, 10, 10, 30, f[0], f[1], f[2], -f[3], 0x0821); }), blank);
  }
  // The counterpart: 0.002 lies above the limit, and the flattened image still leaves some pixels.
  EXPECT_NE(Draw([&] { BlitNormalRotate(sprite.archive, 0, 10, 10, 30, 1, 1, 1, 0.002f); }), blank);
}

TEST_F(Blit, AddAlphaRotateShortcutsEqualTheirMembers) {
  std::vector<uint8_t> px(30);
  // 13 is 4 modulo 9, so the indices cover 0 to 8 and the turned image has transparent gaps.
  for (int i = 0; i < 30; i++) px[i] = (uint8_t)(i * 13 % 9);
  sprite.Make(6, 5, 2, 4, px, TestPalette());
  for (bool mirror : {false, true}) {
    // Both orientations are compared with one geometry, using four different-purpose factors and
    // an axis off the centre, so an argument lost on the way to the plain member shows up.
    auto alpha = [&](int s, int d) {
      return Draw([&] {
        if (mirror) BlitAddAlphaRotateMirror(sprite.archive, 0, 15, 11, 33, 1.5f, 1.2f, 1, 0.8f, s, d);
        else BlitAddAlphaRotate(sprite.archive, 0, 15, 11, 33, 1.5f, 1.2f, 1, 0.8f, s, d);
      }, 0x4321);
    };
    EXPECT_EQ(alpha(256, 0), Draw([&] {
                (mirror ? BlitNormalRotateMirror : BlitNormalRotate)(sprite.archive, 0, 15, 11, 33, 1.5f, 1.2f, 1, 0.8f);
              }, 0x4321));
    EXPECT_EQ(alpha(256, 256), Draw([&] {
                (mirror ? BlitAddRotateMirror : BlitAddRotate)(sprite.archive, 0, 15, 11, 33, 1.5f, 1.2f, 1, 0.8f);
              }, 0x4321));
    EXPECT_EQ(alpha(0, 256), std::vector<uint16_t>(32 * 24, 0x4321));
  }
}

// ---------------------------------------------------------------------------
// Front ends
// ---------------------------------------------------------------------------

TEST_F(Blit, ScalePickersChooseTheFlipBySign) {
  std::vector<uint8_t> px(12);
  for (int i = 0; i < 12; i++) px[i] = (uint8_t)(1 + i * 7 % 5);
  sprite.Make(4, 3, 1, 1, px, TestPalette());
  // Two draws count as equal when their whole targets agree, each starting from black.
  auto same = [&](const std::function<void()> &a, const std::function<void()> &b) { return Draw(a) == Draw(b); };
  // The picker multiplies the scale by the image size: 2 * 4 = 8 wide and 1 * 3 = 3 high. The sign
  // selects the flip and only the magnitude goes into the size.
  EXPECT_TRUE(same([&] { BlitDrawNormalScale(sprite.archive, 0, 9.5f, 7, 2, 1); },
                   [&] { BlitNormalStretch(sprite.archive, 0, 9.5f, 7, 8, 3); }));
  // At a magnitude of 1 in both directions the result equals the unscaled flip, with the position
  // 9.5 cut down to 9.
  EXPECT_TRUE(same([&] { BlitDrawNormalScale(sprite.archive, 0, 9.5f, 7, -1, 1); },
                   [&] { BlitNormalH(sprite.archive, 0, 9, 7); }));
  EXPECT_TRUE(same([&] { BlitDrawNormalScale(sprite.archive, 0, 9.5f, 7.5f, -1.5f, -2); },
                   [&] { BlitNormalStretchHV(sprite.archive, 0, 9.5f, 7.5f, 6, 6); }));
  EXPECT_TRUE(same([&] { BlitDrawSubScale(sprite.archive, 0, 9.5f, 7, 1, -1); },
                   [&] { BlitSubV(sprite.archive, 0, 9, 7); }));
  EXPECT_TRUE(same([&] { BlitDrawAddScale(sprite.archive, 0, 9.5f, 7, -2, 1.5f); },
                   [&] { BlitAddStretchH(sprite.archive, 0, 9.5f, 7, 8, 4.5f); }));
  const std::vector<uint16_t> blank(32 * 24, 0);
  EXPECT_EQ(Draw([&] { BlitDrawNormalScale(sprite.archive, 0, 9, 7, 0, 1); }), blank);
  // The opaque picker draws nothing for a negative scale, unlike the others, which mirror. The
  // positive scale after it shows that the same call otherwise draws.
  EXPECT_EQ(Draw([&] { BlitDrawOpaqueScale(sprite.archive, 0, 9, 7, -1, 1); }), blank);
  EXPECT_NE(Draw([&] { BlitDrawOpaqueScale(sprite.archive, 0, 9, 7, 1, 1); }), blank);
}

TEST_F(Blit, SubVDrawsUpsideDownLikeAddV) {
  Numbered(2, 2, 0, 0);
  // In the background 0x00FF blue is at its maximum of 31 and the sprite's colours are 1 to 4 in
  // blue, so each result is a plain subtraction without borrow or clamping.
  Draw([&] { BlitDrawSubV(sprite.archive, 0, 4, 4); }, 0x00FF);
  // Image rows land at y + ay - r: row 1 (values 3, 4) on row 3, row 0 on row 4.
  EXPECT_EQ(target.At(4, 3), 0x00FF - 3);
  EXPECT_EQ(target.At(5, 3), 0x00FF - 4);
  EXPECT_EQ(target.At(4, 4), 0x00FF - 1);
  Draw([&] { BlitDrawAddV(sprite.archive, 0, 4, 4); }, 0x0010);
  EXPECT_EQ(target.At(5, 3), 0x0014);
}

TEST_F(Blit, FrontEndsRefuseADeepTarget) {
  // Each front end is drawn twice with the same arguments, first with the depth set to 32 and then
  // to 16. The second draw must change the target, which proves that the first was stopped by the
  // depth and not by its geometry.
  Numbered(3, 3, 1, 1);
  const std::vector<uint16_t> blank(32 * 24, 0x8410);
  const std::function<void()> draws[] = {
      [&] { BlitDrawNormal(sprite.archive, 0, 5, 5); },
      [&] { BlitDrawAddH(sprite.archive, 0, 5, 5); },
      [&] { BlitDrawAddAlphaHV(sprite.archive, 0, 5, 5, 128, 128); },
      [&] { BlitDrawSubStretch(sprite.archive, 0, 5, 5, 7, 7); },
      [&] { BlitDrawNormalScale(sprite.archive, 0, 5, 5, 2, 2); },
      [&] { BlitDrawShadowScale(sprite.archive, 0, 5, 5, 2, 2, 0x0821); },
      [&] { BlitDrawNormalRotate(sprite.archive, 0, 5, 5, 30, -1, 1, 1, 1); },
      [&] { BlitDrawAddAlphaRotate1(sprite.archive, 0, 5, 5, 30, 1, 1, 100, 100); },
  };
  for (const auto &draw : draws) {
    ScreenTargetBpp = 32;
    std::vector<uint16_t> got = Draw(draw, 0x8410);
    // The depth is put back before the checks, because it is a global that the following draw and
    // later tests depend on.
    ScreenTargetBpp = 16;
    EXPECT_EQ(got, blank);
    EXPECT_NE(Draw(draw, 0x8410), blank);
  }
}

TEST_F(Blit, SurfaceImagesAreCopiedWholeAtTheirOwnSizeOnly) {
  // Here a second target serves as the source picture. Its pixels are colours rather than palette
  // indices.
  SprArchive *picture = ScreenTargetCreate(4, 3);
  ASSERT_NE(picture, nullptr);
  SprImage *image = SprArchiveFindImage(picture, 0, 0);
  image->xAxis = 2;  // the axis is not applied by the surface copy
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++)
      reinterpret_cast<uint16_t *>(SprImageGetPixels(picture, 0) + image->rowTable[r])[c] = (uint16_t)(0x100 + r * 4 + c);
  // The fixture's target is selected explicitly before drawing, so the picture is the source and
  // not the surface being drawn into.
  ASSERT_EQ(ScreenTargetSelect(target.target), 1);
  // The position is cut to (6, 2) and the axis of 2 moves nothing. The last pixel, column 3 of row
  // 2, holds 0x100 + 2 * 4 + 3 = 0x10B and lands at (9, 4).
  Draw([&] { BlitDrawNormalStretch(picture, 0, 6.9f, 2.2f, 4, 3); });
  EXPECT_EQ(target.At(6, 2), 0x100);
  EXPECT_EQ(target.At(9, 4), 0x10B);
  // One column wider than the picture is already a different size, and nothing is drawn rather
  // than a stretched copy.
  EXPECT_EQ(Draw([&] { BlitDrawNormalStretch(picture, 0, 6, 2, 5, 3); }), std::vector<uint16_t>(32 * 24, 0));
  SprArchiveFree(picture);
}

TEST_F(Blit, ScalePalDrawsWithTheGivenPaletteAndPutsTheSlotBack) {
  Numbered(2, 1, 0, 0);
  // The sprite's own palette would show the values 1 and 2, so pure red and pure green can only
  // come from the palette passed to the draw.
  PalColour cols[256] = {};
  cols[1] = {0xF8, 0, 0, 0};
  cols[2] = {0, 0xFC, 0, 0};
  PalRecord pal;
  ASSERT_EQ(PalInit(&pal, 256, cols, 1), 1);
  ASSERT_EQ(SprArchiveAddPal(sprite.archive, &pal, 2, 2), 1);
  Draw([&] { BlitDrawNormalScalePal(sprite.archive, 0, 1, 3, 3, 1, 1); });
  EXPECT_EQ(target.At(3, 3), 0xF800);
  EXPECT_EQ(target.At(4, 3), 0x07E0);
  // The image must still name its own slot afterwards, or later draws of it would keep the
  // borrowed colours.
  EXPECT_EQ(sprite.Image()->palSlot, 0);
}

TEST_F(Blit, RotateRuleFoldsNegativeFactors) {
  std::vector<uint8_t> px(15);
  for (int i = 0; i < 15; i++) px[i] = (uint8_t)(1 + i * 4 % 13);
  sprite.Make(5, 3, 1, 2, px, TestPalette());
  // The first pair acts after the turn, the second before it. A negative fx1 gives 360 - angle, a
  // negative fy1 gives 180 - angle, a negative fx2 keeps the angle and a negative fy2 adds 180;
  // each also toggles the mirror. So 30 with both of the first pair negative becomes 330, then 180
  // - 330 = -150, which wraps to 210, with the two mirrors cancelling.
  struct Case {
    float angle, fx1, fy1, fx2, fy2;
    bool mirror;
    float want;
  } cases[] = {
      {30, -1, 1, 1, 1, true, 330},   {30, 1, -1, 1, 1, true, 150},  {270, 1, -1, 1, 1, true, 270},
      {30, -1, -1, 1, 1, false, 210}, {200, 1, 1, 1, -1, true, 20},  {30, 1, 1, -1, 1, true, 30},
      {30, -1, 1, -1, 1, false, 330}, {0, 1, 1, 1, 1, false, 0},
  };
  for (const auto &c : cases) {
    auto abs = [](float v) { return v < 0 ? -v : v; };
    // The reference calls the member directly with the folded angle and positive factors. The
    // extra 1.5 and 1.25 make the x and y sizes differ, so an exchanged axis cannot go unnoticed.
    std::vector<uint16_t> want = Draw([&] {
      (c.mirror ? BlitNormalRotateMirror : BlitNormalRotate)(sprite.archive, 0, 14, 11, c.want, abs(c.fx1) * 1.5f,
                                                             abs(c.fy1), abs(c.fx2), abs(c.fy2) * 1.25f);
    });
    EXPECT_EQ(Draw([&] {
                BlitDrawNormalRotate(sprite.archive, 0, 14, 11, c.angle, c.fx1 * 1.5f, c.fy1, c.fx2, c.fy2 * 1.25f);
              }),
              want)
        << "angle " << c.angle << " factors " << c.fx1 << "," << c.fy1 << "," << c.fx2 << "," << c.fy2;
  }
  // Rotate1 fixes the second pair at 1; the blend factors come last.
  EXPECT_EQ(Draw([&] { BlitDrawAddAlphaRotate1(sprite.archive, 0, 14, 11, 40, -1.5f, 1, 100, 140); }),
            Draw([&] { BlitAddAlphaRotateMirror(sprite.archive, 0, 14, 11, 320, 1.5f, 1, 1, 1, 100, 140); }));
  // The second y factor alone is negative, so 40 + 180 = 220 and the image is mirrored. The shadow
  // front end must follow the same rule as the coloured ones.
  EXPECT_EQ(Draw([&] { BlitDrawShadowRotate(sprite.archive, 0, 14, 11, 40, 1, 1, 1, -1, 0x0821); }, 0x8410),
            Draw([&] { BlitShadowRotateMirror(sprite.archive, 0, 14, 11, 220, 1, 1, 1, 1, 0x0821); }, 0x8410));
}

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------

// Palette slot -1 (as files produce) must not be read from outside the palette
// table: without an override nothing is drawn; with one the override is used.
TEST_F(Blit, AnImageWithoutAPaletteDrawsOnlyWithAnOverride) {
  Numbered(3, 2, 0, 0);
  sprite.Image()->palSlot = -1;
  const std::function<void()> draws[] = {
      [&] { BlitDrawNormal(sprite.archive, 0, 5, 5); },
      [&] { BlitDrawAddAlpha(sprite.archive, 0, 5, 5, 100, 100); },
      [&] { BlitDrawSubStretch(sprite.archive, 0, 5, 5, 7, 5); },
      [&] { BlitDrawNormalRotate(sprite.archive, 0, 5, 5, 30, 1, 1, 1, 1); },
  };
  PalColour cols[256] = {};
  // Mid grey on a white background changes the pixel in each of the listed modes. Index 0 stays
  // unset because it is transparent anyway.
  for (int i = 1; i < 256; i++) cols[i] = {0x80, 0x80, 0x80, 0};
  PalRecord override;
  ASSERT_EQ(PalInit(&override, 256, cols, 0), 1);
  for (const auto &draw : draws) {
    EXPECT_EQ(Draw(draw, 0xFFFF), std::vector<uint16_t>(32 * 24, 0xFFFF));
    // The archive only borrows the override, a local of this test. It is cleared again after each
    // draw so that the next one starts without it.
    sprite.archive->palOverride = &override;
    EXPECT_NE(Draw(draw, 0xFFFF), std::vector<uint16_t>(32 * 24, 0xFFFF));
    sprite.archive->palOverride = nullptr;
  }
  sprite.Image()->palSlot = 5;  // not a used slot either
  EXPECT_EQ(Draw(draws[0], 0xFFFF), std::vector<uint16_t>(32 * 24, 0xFFFF));
}

// Backgrounds call BlitOpaqueStretch without the front ends' depth check: a
// selected raw target that is not 16 bits deep must not be written as if it were.
TEST_F(Blit, MembersNeverWriteATargetOfAnotherDepth) {
  Numbered(4, 4, 0, 0);
  // The target has one byte per pixel, so a 16-bit write would alter two neighbouring pixels and
  // could run past the end of a row. Every byte starts as 0xAB, which makes any write visible
  // unless it happens to store the same value.
  std::vector<uint8_t> bytes(16 * 8, 0xAB);
  SprArchive *raw = SprArchiveCreate(1, 0);
  ASSERT_NE(raw, nullptr);
  SprImage image;
  std::memset(&image, 0, sizeof image);
  image.width = 16;
  image.height = 8;
  image.bitsPerPixel = 8;
  image.colourCount = 256;
  image.storageKind = kSprRaw;
  image.dataLength = (int)bytes.size();
  image.data = bytes.data();
  image.palSlot = -1;
  // The rows are built before the image joins the archive, so the archive receives it ready for
  // use as a target.
  ASSERT_EQ(SprImageBuildRows(&image), 8);
  ASSERT_EQ(SprArchiveAddImage(raw, &image, 0, 0), 1);
  ASSERT_EQ(ScreenTargetSelect(raw), 1);
  // All three draws reach into the 16 by 8 area, so unchanged bytes mean they were refused and not
  // merely clipped.
  BlitOpaqueStretch(sprite.archive, 0, 10, 2, 12, 12);
  BlitNormal(sprite.archive, 0, 12, 4);
  BlitAddRotate(sprite.archive, 0, 12, 4, 30, 2, 2, 1, 1);
  EXPECT_EQ(bytes, std::vector<uint8_t>(16 * 8, 0xAB));
  // The fixture's target is selected before the raw archive is freed, so the selection never
  // refers to a freed archive.
  ASSERT_EQ(ScreenTargetSelect(target.target), 1);
  SprArchiveFree(raw);
}

TEST_F(Blit, MissingImagesAndTargetsDrawNothing) {
  Numbered(3, 2, 0, 0);
  // The sprite archive holds a single image, number 0, so 7 is past the end and -1 is before the
  // start. The null archive must be noticed before any image is looked up in it.
  BlitDrawNormal(sprite.archive, 7, 5, 5);
  BlitDrawNormalScale(sprite.archive, -1, 5, 5, 2, 2);
  BlitDrawNormalRotate(nullptr, 0, 5, 5, 30, 1, 1, 1, 1);
  EXPECT_EQ(target.Get(), std::vector<uint16_t>(32 * 24, 0));
  // With no target selected the members themselves have to stop. The fixture's target is selected
  // again before reading it, to show that none of them wrote to the one used before.
  ScreenTargetSelect(nullptr);
  BlitNormal(sprite.archive, 0, 5, 5);
  BlitNormalStretch(sprite.archive, 0, 5, 5, 9, 9);
  BlitNormalRotate(sprite.archive, 0, 5, 5, 30, 1, 1, 1, 1);
  ScreenTargetSelect(target.target);
  EXPECT_EQ(target.Get(), std::vector<uint16_t>(32 * 24, 0));
}

TEST_F(Blit, AbsurdGeometryDrawsSafely) {
  Numbered(5, 4, 2, 2);
  const float huge = 1e30f, nan = std::nanf("");
  // These calls have no expected picture; they must only return. The first span starts at -1e30
  // and is 2e30 wide, so it covers the whole target while its edges lie far beyond the int range.
  BlitNormalStretch(sprite.archive, 0, -huge, 0, 2 * huge, 5);
  BlitNormalStretch(sprite.archive, 0, 3, 3, 1e-30f, 1e-30f);
  BlitNormalStretch(sprite.archive, 0, nan, 3, 5, 5);
  BlitNormalStretch(sprite.archive, 0, 3, 3, 1e9f, 3);
  BlitNormalRotate(sprite.archive, 0, 3, 3, 1e20f, 1, 1, 1, 1);
  BlitNormalRotate(sprite.archive, 0, 3, 3, 30, 1e20f, 1, 1, 1);
  BlitNormalRotate(sprite.archive, 0, nan, 3, 30, 1, 1, 1, 1);
  // 0.001 is just above the 1/1024 limit, so this draw is not refused early. Each pair multiplies
  // to a millionth, and stepping through the source for one target pixel becomes enormous. The
  // next line is the opposite extreme, an enlargement by a million.
  BlitNormalRotate(sprite.archive, 0, 3, 3, 30, 0.001f, 0.001f, 0.001f, 0.001f);
  BlitNormalRotate(sprite.archive, 0, 3, 3, 30, 1000, 1000, 1000, 1000);
  // Subtracting the axis of 2 from INT32_MIN leaves the int range, so the placement has to be
  // worked out without overflowing.
  BlitNormal(sprite.archive, 0, INT32_MIN, INT32_MAX);
  BlitDrawNormalScale(sprite.archive, 0, 3, 3, huge, huge);
  // A position that is not a number draws nothing, also at the image's own size.
  target.Fill(0);
  // At 5 by 4 the size matches the image, so the draw may take the unscaled path, which needs
  // whole positions. Converting a NaN to int is undefined in C++, so it must be caught before
  // that.
  BlitNormalStretch(sprite.archive, 0, nan, 3, 5, 4);
  BlitDrawNormalStretch(sprite.archive, 0, 3, nan, 5, 4);
  BlitAddRotate(sprite.archive, 0, nan, 3, 30, 1, 1, 1, 1);
  BlitDrawSubScale(sprite.archive, 0, nan, nan, 2, 2);
  EXPECT_EQ(target.Get(), std::vector<uint16_t>(32 * 24, 0));
}

// Blend factors come from stage and character data: factors whose sum leaves
// the int range still pick the saturating operation (and never overflow).
TEST_F(Blit, AddAlphaFactorsOfAnySizeDraw) {
  Numbered(5, 4, 2, 2);
  // The first two pairs overflow upwards when added as ints and the last two downwards. Signed
  // overflow is undefined, so the sum that chooses between clamping and plain addition needs a
  // wider type or an equivalent check.
  const int huge[][2] = {{INT32_MAX, INT32_MAX}, {INT32_MAX, 1}, {INT32_MIN, INT32_MIN}, {INT32_MIN, -1}};
  for (const auto &f : huge) {
    BlitAddAlpha(sprite.archive, 0, 3, 3, f[0], f[1]);
    BlitAddAlphaStretch(sprite.archive, 0, 3.5f, 3.5f, 9, 7, f[0], f[1]);
    BlitAddAlphaRotate(sprite.archive, 0, 3, 3, 30, 1, 1, 1, 1, f[0], f[1]);
  }
  // No picture is compared. The test passes when all the draws, unscaled, stretched and rotated,
  // have returned.
  SUCCEED();
}

}  // namespace
