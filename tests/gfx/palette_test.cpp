/*
 * Checks palette effects end to end: a colour and an effect go in, packed 565 pixels or 8-bit
 * colours come out and are compared with hand-worked values. The multiplier and the colour level
 * count 256 as unchanged. The screen-wide effect is shared global state, which palettes pick up
 * through a stamp advanced at the start of a frame, so the refresh test depends on its order of
 * set, begin, refresh and end. The last test reads palette files cut to several lengths.
 */
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The 0xDEAD start value shows up in a failure if the build writes no entry.
uint16_t Build1(const PalEffect &e, PalColour c) {
  uint16_t out = 0xDEAD;
  PalEffectBuild565(&e, &c, 1, &out);
  return out;
}

// Gives all three channels the same add and multiplier, so a case differs by channel only through
// its input colour.
PalEffect Effect(int colour, int add, int mul, int invert = 0) {
  return PalEffect{colour, add, add, add, mul, mul, mul, invert};
}

// Gives a test its own screen-wide effect and frees it even when an ASSERT_ leaves early. The
// stamp value expected after the first frame relies on this fresh start.
struct GlobalEffect {
  GlobalEffect() { EXPECT_TRUE(PalGlobalEffectCreate()); }
  ~GlobalEffect() { PalGlobalEffectFree(); }
};

}  // namespace

TEST(Palette, PackingAndTableBuild) {
  // In the 200 case, (200 + 100) * 128 / 256 = 150; clamping the sum to 255 first would give 127.
  // At colour -256 the grey 79 is pushed away from the source: red 79 - 176 clamps to 0, green and
  // blue become 79 + 79 = 158. The INT_MIN multiplier case yields black although invert is set, so
  // inversion must come before the multiplier. In the last case the grey of 10, 10, 10 must be
  // exactly 10, since a difference of 1 times INT_MAX / 256 would hit the clamp.
  struct Case {
    PalEffect effect;
    PalColour in;
    uint16_t want;
  } cases[] = {
      {PalEffectIdentity, {255, 255, 255, 0}, 0xFFFF},
      {PalEffectIdentity, {8, 4, 8, 0}, 0x0821},
      {PalEffectIdentity, {7, 3, 7, 0}, 0x0000},
      {Effect(0, 0, 256), {255, 0, 0, 0}, 0x4A69},                   // grey 79
      {Effect(256, 100, 128), {200, 200, 200, 0}, (uint16_t)PalPack565(150, 150, 150)},  // clamp only at the end
      {Effect(256, 0, 256, 1), {0, 0, 0, 0}, 0xFFFF},
      {Effect(-256, 0, 256), {255, 0, 0, 0}, (uint16_t)PalPack565(0, 158, 158)},  // beyond grey, clamped
      // Script values at the ends of the int range neither wrap nor trap.
      {Effect(256, INT_MAX, INT_MAX), {0, 0, 0, 0}, 0xFFFF},
      {Effect(256, INT_MIN, INT_MAX), {255, 255, 255, 0}, 0x0000},
      {Effect(INT_MIN, INT_MAX, INT_MIN, 1), {255, 1, 2, 0}, 0x0000},
      {Effect(INT_MAX, 0, 256), {10, 10, 10, 0}, (uint16_t)PalPack565(10, 10, 10)},
  };
  for (const Case &c : cases) EXPECT_EQ(Build1(c.effect, c.in), c.want) << c.effect.colour << " " << c.effect.addR;
}

TEST(Palette, InitClampsCountAndOwnsCopy) {
  std::vector<PalColour> colours(1000, PalColour{255, 255, 255, 0});
  PalRecord pal;
  ASSERT_TRUE(PalInit(&pal, 1000, colours.data(), 1));
  EXPECT_EQ(pal.colourCount, 256);
  EXPECT_EQ(pal.ownsColours, 1);
  EXPECT_NE(pal.colours, colours.data());
  EXPECT_EQ(pal.table[255], 0xFFFF);
  EXPECT_EQ(pal.flags, (uint32_t)kPalIdentity);
  // The copy belongs to the record and is released with free; the borrowed array below must not
  // be.
  std::free(pal.colours);

  ASSERT_TRUE(PalInit(&pal, 16, colours.data(), 0));
  EXPECT_EQ(pal.colours, colours.data());
  EXPECT_EQ(pal.ownsColours, 0);
}

TEST(Palette, CombineAddsAndMultiplies) {
  GlobalEffect g;
  PalGlobalEffectSetAdd(10, 20, 30);
  PalGlobalEffectSetMul(128, 256, 512);
  PalGlobal->current.colour = 128;
  // Levels and multipliers combine as products over 256, adds as sums, and either invert flag is
  // enough here: colour 128 * 128 / 256 = 64, red add 10 + 1 = 11, blue multiplier 512 * 256 / 256
  // = 512.
  PalEffect own{128, 1, 2, 3, 256, 128, 256, 1}, out;
  PalEffectCombineGlobal(&own, &out);
  EXPECT_EQ((std::vector<int>{out.colour, out.addR, out.addG, out.addB, out.mulR, out.mulG, out.mulB, out.invert}),
            (std::vector<int>{64, 11, 22, 33, 128, 128, 512, 1}));
  // Extreme values saturate instead of wrapping.
  PalGlobalEffectSetAdd(INT_MAX, INT_MIN, 0);
  own.addR = INT_MAX;
  own.addG = INT_MIN;
  PalEffectCombineGlobal(&own, &out);
  EXPECT_EQ(out.addR, INT_MAX);
  EXPECT_EQ(out.addG, INT_MIN);
}

TEST(Palette, RefreshFollowsStampAndOwnEffect) {
  GlobalEffect g;
  PalColour colours[2] = {{200, 200, 200, 0}, {0, 0, 0, 0}};
  PalRecord pal;
  ASSERT_TRUE(PalInit(&pal, 2, colours, 0));

  // A screen-wide change reaches the table once the frame begins.
  PalGlobalEffectSetAdd(20, 20, 20);
  // No frame has begun, so the stamp has not moved and the table keeps the untinted 200.
  PalRefresh(&pal);
  EXPECT_EQ(pal.table[0], PalPack565(200, 200, 200));
  PalGlobalEffectBeginFrame();
  EXPECT_EQ(PalGlobal->stamp, 1);
  PalRefresh(&pal);
  EXPECT_EQ(pal.table[0], PalPack565(220, 220, 220));
  EXPECT_EQ(pal.stamp, 1);
  PalGlobalEffectEndFrame();
  EXPECT_EQ(PalGlobal->changed, 0);

  // Written back to the committed value: no stamp advance, no rebuild.
  PalGlobalEffectSetAdd(0, 0, 0);
  PalGlobalEffectSetAdd(20, 20, 20);
  PalGlobalEffectBeginFrame();
  EXPECT_EQ(PalGlobal->stamp, 1);
  EXPECT_EQ(PalGlobal->changed, 0);

  // Own effect changes between stamps keep the steady screen-wide add of 20.
  PalScaleMul(&pal, 256, 256, 256);
  // Scaling by 256 changes nothing and so must not mark the palette for work.
  EXPECT_EQ(pal.flags & kPalTouched, 0u);
  PalScaleMul(&pal, 128, 256, 256);
  EXPECT_EQ(pal.ownEffect.mulR, 128);
  EXPECT_TRUE(pal.flags & kPalTouched);
  EXPECT_FALSE(pal.flags & kPalIdentity);
  // The stamp is still 1, so the touched flag alone leads to this rebuild: red is (200 + 20) * 128
  // / 256 = 110.
  PalRefresh(&pal);
  EXPECT_EQ(pal.table[0], PalPack565(110, 220, 220));
  EXPECT_EQ(pal.flags & (kPalTouched | kPalRebuild), 0u);
  EXPECT_EQ(pal.appliedEffect.addR, 0) << "the own effect is what was applied, not the combined one";

  // Reset to identity, and colours rewritten in place: still through the tint.
  PalResetEffect(&pal);
  // The palette borrows this array and cannot notice a write to it, hence the rebuild flag set by
  // hand.
  colours[1] = {5, 5, 5, 0};
  pal.flags |= kPalRebuild;
  PalRefresh(&pal);
  EXPECT_EQ(pal.table[0], PalPack565(220, 220, 220));
  EXPECT_EQ(pal.table[1], PalPack565(25, 25, 25));

  // A touched palette whose own effect is as applied is left as it stands.
  pal.table[0] = 0x1234;
  pal.flags |= kPalTouched;
  PalRefresh(&pal);
  EXPECT_EQ(pal.table[0], 0x1234);
  EXPECT_EQ(pal.flags & kPalTouched, 0u);
}

TEST(Palette, SingleColoursThroughScreenEffect) {
  GlobalEffect g;
  EXPECT_EQ(PalGlobalEffectApply565(0x1234), 0x1234);  // identity: unchanged
  PalGlobalEffectSetAdd(100, 100, 100);
  PalGlobalEffectSetMul(128, 128, 128);
  // 200 is a multiple of 8 and loses nothing when packed. Here the sum of 300 is halved unclamped
  // to 150, unlike the RGB variant below.
  EXPECT_EQ(PalGlobalEffectApply565(PalPack565(200, 200, 200)), PalPack565(150, 150, 150));
  PalColour in{200, 200, 200, 77}, out{0, 0, 0, 9};
  PalGlobalEffectApplyRGB(&in, &out);
  EXPECT_EQ(out.r, 127);  // the sum is clamped before the multiplier
  EXPECT_EQ(out.unused, 9);
}

TEST(Palette, ColourTransforms) {
  const PalColour src[3] = {{10, 100, 250, 1}, {0, 128, 255, 2}, {255, 0, 0, 3}};
  // Each transform runs on entries 1 to 2, and entry 1 starts as 0, 128, 255 with a grey of 119.
  // At level 128 the result lies halfway, such as (119 + 255) / 2 = 187 for blue. Level 300 must
  // act as 256: uncapped, green would become 129 instead of 128.
  struct Case {
    const char *name;
    void (*apply)(const PalColour *, PalColour *);
    PalColour want1;
  } cases[] = {
      {"mul", [](const PalColour *s, PalColour *d) { PalColoursMul(s, 1, 2, d, 512, 128, 0); }, {0, 64, 0, 0}},
      {"add", [](const PalColour *s, PalColour *d) { PalColoursAdd(s, 1, 2, d, -5, 200, INT_MAX); }, {0, 255, 255, 0}},
      {"grey0", [](const PalColour *s, PalColour *d) { PalColoursGrey(s, 1, 2, d, 0); }, {119, 119, 119, 0}},
      {"grey128", [](const PalColour *s, PalColour *d) { PalColoursGrey(s, 1, 2, d, 128); }, {59, 123, 187, 0}},
      {"grey300", [](const PalColour *s, PalColour *d) { PalColoursGrey(s, 1, 2, d, 300); }, {0, 128, 255, 0}},
      {"invert", [](const PalColour *s, PalColour *d) { PalColoursInvert(s, 1, 2, d); }, {255, 127, 0, 0}},
  };
  for (const Case &c : cases) {
    PalColour dst[3] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    c.apply(src, dst);
    EXPECT_EQ(dst[0].r, 9) << c.name;  // outside first..last
    EXPECT_EQ((std::vector<int>{dst[1].r, dst[1].g, dst[1].b, dst[1].unused}),
              (std::vector<int>{c.want1.r, c.want1.g, c.want1.b, 9}))
        << c.name;
  }
}

TEST(Palette, ReadPaletteFileLengths) {
  PalColour ramp[256];
  // The three channels differ, so swapped channels or a wrong entry order show up.
  for (int i = 0; i < 256; i++) ramp[i] = {(uint8_t)i, (uint8_t)(i / 2), (uint8_t)(i ^ 0x55), 0};
  const Bytes file = ActEncode(ramp);
  TestTempDir dir;
  // The file stores entry 255 first and entry 0 last, so a short file damages entry 0. Up to three
  // missing bytes read as 255: at 767 bytes only blue is lost, at 765 the whole colour. At 764 the
  // read is refused.
  struct Case {
    size_t size;
    int ok;
    PalColour colour0;
  } cases[] = {
      {768, 1, {0, 0, 0x55, 0}}, {800, 1, {0, 0, 0x55, 0}}, {767, 1, {0, 0, 255, 0}},
      {766, 1, {0, 255, 255, 0}}, {765, 1, {255, 255, 255, 0}}, {764, 0, {}},
  };
  for (const Case &c : cases) {
    Bytes b(file.begin(), file.begin() + std::min(c.size, file.size()));
    // Only the 800-byte case grows here; its 0x33 filler must not reach the colours.
    b.resize(c.size, 0x33);
    std::string name = "p";
    name += std::to_string(c.size);
    const std::string path = dir.Write(name, std::string(b.begin(), b.end()));
    for (int kind = 0; kind < 2; kind++) {
      KFstream *s = kind ? KFstreamOpenFile(path.c_str(), "rb") : KFstreamOpenMemory(b.data(), b.size());
      ASSERT_TRUE(s);
      // Starts zeroed, so an expected 255 in entry 0 must have been written by the reader.
      PalColour got[256] = {};
      EXPECT_EQ(PalReadRGB256(s, got), c.ok) << c.size;
      if (c.ok) {
        EXPECT_EQ(got[255].r, 255) << c.size;  // first triple of the file
        EXPECT_EQ(got[255].b, 0xAA) << c.size;
        EXPECT_EQ((std::vector<int>{got[0].r, got[0].g, got[0].b}),
                  (std::vector<int>{c.colour0.r, c.colour0.g, c.colour0.b}))
            << c.size << " kind " << kind;
      }
      KFstreamClose(s);
    }
  }
}
