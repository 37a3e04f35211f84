// Draws through the animation code compared pixel by pixel with direct draws
// of the front ends the dispatch must pick, on two RGB565 targets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/anim/anim_fixture.h"
#include "tests/support/sprwrite.h"

namespace {

// Each test builds its own scene with two equal targets, sends a draw through the code under test
// into one, makes the expected direct call on the other, and then compares both pixel for pixel.
// The scene owns the sprites, the targets and a spare palette. Draws go to whichever target is
// selected, so a target must be selected after each clear and before each draw. The tests go from
// a playing action, through the choice of blit by flips and blend mode, to requests queued in a
// layer.
constexpr int kW = 64, kH = 48;
constexpr int kBackground = 0x4208;  // mid grey: add and subtract both show

// Paletted 8-bit sprites (k, 0) for k = 0..2 of different sizes, axes and
// patterns, bound to one palette; two targets.
struct Scene {
  SprArchive *sprites = SprArchiveCreate(4, 2);
  SprArchive *a = ScreenTargetCreate(kW, kH);  // drawn by the animation code
  SprArchive *b = ScreenTargetCreate(kW, kH);  // drawn directly
  // Not added to the archive, so the destructor has to release its colours itself.
  PalRecord pal2{};                            // a second palette for overrides

  Scene() {
    VideoInit();  // the sine table of rotated draws and the screen-wide effect
    PalColour colours[256], other[256];
    for (int i = 0; i < 256; i++) {
      // The casts keep the low byte, so the ramps wrap: entry 37 has red 259 - 256 = 3.
      colours[i] = PalColour{(uint8_t)(i * 7), (uint8_t)(255 - i), (uint8_t)(i * 3), 0};
      other[i] = PalColour{(uint8_t)(255 - i), (uint8_t)(i * 5), (uint8_t)(i), 0};
    }
    PalRecord pal{};
    PalInit(&pal, 256, colours, 1);
    SprArchiveAddPal(sprites, &pal, 1, 0);
    PalInit(&pal2, 256, other, 1);
    const int sizes[3][4] = {{7, 5, 2, 4}, {9, 6, 0, 0}, {4, 8, 3, 7}};  // w, h, axis x, axis y
    for (int k = 0; k < 3; k++) {
      std::vector<uint8_t> px((size_t)(sizes[k][0] * sizes[k][1]));
      // One pixel in eleven gets index 0, at a different phase for each sprite: i = 0, 11, 22, 33
      // for k = 0, but i = 8, 19, ... for k = 1. The patterns have no mirror symmetry to hide a
      // wrong flip.
      for (int i = 0; i < (int)px.size(); i++) px[i] = (unsigned char)((i * (k + 3) + k) % 11 ? 17 * i + 40 * k : 0);
      SprFixAddOwnedImage(sprites, k, 0, sizes[k][0], sizes[k][1], sizes[k][2], sizes[k][3], px.data());
    }
  }
  ~Scene() {
    // Deselect first, because one of the targets freed below may still be the selected one.
    ScreenTargetSelect(nullptr);
    std::free(pal2.colours);
    SprArchiveFree(sprites);
    SprArchiveFree(a);
    SprArchiveFree(b);
    VideoShutdown();
  }
  // Leaves b selected, so a caller must select a again before drawing through the animation code.
  void Clear() {
    for (SprArchive *t : {a, b}) {
      ScreenTargetSelect(t);
      ScreenClear(kBackground);
    }
  }
  static std::vector<uint16_t> Pixels(SprArchive *t) {
    SDL_Surface *s = ScreenTargetSurface(t, 0);
    std::vector<uint16_t> out;
    for (int r = 0; r < kH; r++) {
      // The pitch counts bytes and may exceed kW * 2, so the row offset is added before the cast
      // to 16-bit pixels.
      const uint16_t *row = (const uint16_t *)((const unsigned char *)s->pixels + r * s->pitch);
      out.insert(out.end(), row, row + kW);
    }
    return out;
  }
  int Changed(SprArchive *t) {
    int n = 0;
    for (uint16_t p : Pixels(t)) n += p != kBackground;
    return n;
  }
  // a and b are equal and something was drawn.
  ::testing::AssertionResult Same() {
    // Equality alone would also pass if neither side drew, hence the second check. Looking at b is
    // enough there, as a is equal by then.
    if (Pixels(a) != Pixels(b)) return ::testing::AssertionFailure() << "pixels differ";
    if (Changed(b) == 0) return ::testing::AssertionFailure() << "nothing drawn";
    return ::testing::AssertionSuccess();
  }
};

TEST(AnimDraw, ActionTickByTickMatchesDirectBlits) {
  Scene s;
  ASSERT_TRUE(s.sprites && s.a && s.b);
  SetPtr set = ParseAnim(
      "[Begin Action 0]\n"
      "0,0, 3,2, 2\n"
      "1,0, -4,1, 1, H, A\n"
      "2,0, 5,-3, 2, V, AS128D64\n"
      "0,0, 0,0, 1, HV, S\n");
  ASSERT_TRUE(set);
  AnimInst *inst = AnimInstCreate(set.get(), s.sprites);
  ASSERT_EQ(AnimInstChangeAction(inst, 0), 1);
  const int x = 30, y = 20;
  // Per tick: the expected direct draw of the shown element.
  auto expect = [&](int tick) {
    // The element times 2, 1, 2, 1 add up to 6 ticks, so twelve ticks run through the action twice
    // and cover the wrap.
    switch (tick % 6) {
      case 0:
      case 1: BlitDrawNormal(s.sprites, 0, x + 3, y + 2); break;
      case 2: BlitDrawAddH(s.sprites, 1, x - 4, y + 1); break;
      case 3:
      case 4: BlitDrawAddAlphaV(s.sprites, 2, x + 5, y - 3, 128, 64); break;
      case 5: BlitDrawSubHV(s.sprites, 0, x, y); break;
    }
  };
  for (int tick = 0; tick < 12; tick++) {
    // The step comes before the draw because an instance shows nothing until its first step; tick
    // 0 is therefore the first tick of element 0.
    AnimInstStep(inst);
    s.Clear();
    ScreenTargetSelect(s.a);
    AnimInstDraw(inst, x, y, 1, 1, 0);
    ScreenTargetSelect(s.b);
    expect(tick);
    ASSERT_TRUE(s.Same()) << "tick " << tick;
  }

  // Mirrored by the caller: offsets mirrored, flips combined; scaled draws go
  // through the pickers with signed scales and rounded offsets.
  ASSERT_EQ(AnimInstSetElem(inst, 2), 1);
  // Setting the element only moves the clock; this step makes element 2 the shown one for the
  // three draws that follow.
  AnimInstStep(inst);
  s.Clear();
  ScreenTargetSelect(s.a);
  AnimInstDraw(inst, x, y, 2, 1, 1);
  ScreenTargetSelect(s.b);
  // The x offset 5 is scaled by 2 and mirrored to -10. The caller's H joins the element's V to
  // give HV.
  BlitDrawAddAlphaHV(s.sprites, 2, x - 10, y - 3, 128, 64);
  EXPECT_TRUE(s.Same());

  s.Clear();
  ScreenTargetSelect(s.a);
  AnimInstDrawScaled(inst, x, y, 2, 1.5f, 0.5f, 0.5f, 1);
  ScreenTargetSelect(s.b);
  // Halved offsets are rounded by floor(v + 0.5): -2.5 becomes -2 and -1.5 becomes -1. The flips H
  // and V turn into negative x and y scales.
  BlitDrawAddAlphaScale(s.sprites, 2, (float)(x - 2), (float)(y - 1), -2, -1.5f, 128, 64);
  EXPECT_TRUE(s.Same());

  s.Clear();
  ScreenTargetSelect(s.a);
  AnimInstDrawRotated(inst, x, y, 30, 1.5f, 1.5f, 1, 1, 1);
  ScreenTargetSelect(s.b);
  // The horizontal flip also negates the angle, besides the x offset and x scale.
  BlitDrawAddAlphaRotate(s.sprites, 2, (float)(x - 5), (float)(y - 3), -30, -1.5f, -1.5f, 1, 1, 128, 64);
  EXPECT_TRUE(s.Same());
  AnimInstFree(inst);
}

TEST(AnimDraw, BlitDispatchPicksTheFrontEnd) {
  Scene s;
  using Plain = void (*)(SprArchive *, int, int, int);
  using Alpha = void (*)(SprArchive *, int, int, int, int, int);
  // The tables are indexed by the flip bits: 1 is horizontal, 2 is vertical, 3 is both.
  const Plain normal[4] = {BlitDrawNormal, BlitDrawNormalH, BlitDrawNormalV, BlitDrawNormalHV};
  const Plain add[4] = {BlitDrawAdd, BlitDrawAddH, BlitDrawAddV, BlitDrawAddHV};
  const Plain sub[4] = {BlitDrawSub, BlitDrawSubH, BlitDrawSubV, BlitDrawSubHV};
  const Alpha alpha[4] = {BlitDrawAddAlpha, BlitDrawAddAlphaH, BlitDrawAddAlphaV, BlitDrawAddAlphaHV};
  for (int flips = 0; flips < 4; flips++)
    for (int trans = -1; trans <= 3; trans++) {
      s.Clear();
      ScreenTargetSelect(s.a);
      AnimBlitSprite(s.sprites, 2, 20, 20, flips, trans, 200, 40);
      ScreenTargetSelect(s.b);
      // Modes -1 and 0 must both give the normal blit; the alpha pair 200, 40 matters for mode 3
      // only.
      if (trans <= 0) normal[flips](s.sprites, 2, 20, 20);
      if (trans == 1) add[flips](s.sprites, 2, 20, 20);
      if (trans == 2) sub[flips](s.sprites, 2, 20, 20);
      if (trans == 3) alpha[flips](s.sprites, 2, 20, 20, 200, 40);
      EXPECT_TRUE(s.Same()) << "flips " << flips << " trans " << trans;
    }

  struct {
    int trans;
    float sx, sy;
  } scaled[] = {{-1, 2, 1}, {0, -1, 1}, {1, 1.5f, -2}, {2, -2, -2}, {3, 3, 1}};
  for (auto c : scaled) {
    s.Clear();
    ScreenTargetSelect(s.a);
    AnimBlitSpriteScaled(s.sprites, 1, 25, 22, c.sx, c.sy, c.trans, 90, 120);
    // Both draws land on one target before a single comparison, so the direct calls below keep the
    // same order, scaled and then rotated.
    AnimBlitSpriteRotated(s.sprites, 0, 40, 30, 45, c.sx, c.sy, 1, 1, c.trans, 90, 120);
    ScreenTargetSelect(s.b);
    switch (c.trans) {
      case -1:
      case 0:
        BlitDrawNormalScale(s.sprites, 1, 25, 22, c.sx, c.sy);
        BlitDrawNormalRotate(s.sprites, 0, 40, 30, 45, c.sx, c.sy, 1, 1);
        break;
      case 1:
        BlitDrawAddScale(s.sprites, 1, 25, 22, c.sx, c.sy);
        BlitDrawAddRotate(s.sprites, 0, 40, 30, 45, c.sx, c.sy, 1, 1);
        break;
      case 2:
        BlitDrawSubScale(s.sprites, 1, 25, 22, c.sx, c.sy);
        BlitDrawSubRotate(s.sprites, 0, 40, 30, 45, c.sx, c.sy, 1, 1);
        break;
      case 3:
        BlitDrawAddAlphaScale(s.sprites, 1, 25, 22, c.sx, c.sy, 90, 120);
        BlitDrawAddAlphaRotate(s.sprites, 0, 40, 30, 45, c.sx, c.sy, 1, 1, 90, 120);
        break;
    }
    EXPECT_TRUE(s.Same()) << "trans " << c.trans << " scales " << c.sx << "," << c.sy;
  }

  // Out-of-range flips, blend modes and slots draw nothing.
  s.Clear();
  ScreenTargetSelect(s.a);
  // Each call has one bad argument. Nothing is cleared in between, so the single count at the end
  // covers them all.
  AnimBlitSprite(s.sprites, 2, 20, 20, 4, 0, 256, 0);
  AnimBlitSprite(s.sprites, 2, 20, 20, 0, 4, 256, 0);
  AnimBlitSprite(s.sprites, 2, 20, 20, 0, -2, 256, 0);
  AnimBlitSprite(s.sprites, 9, 20, 20, 0, 0, 256, 0);
  AnimBlitSprite(s.sprites, -1, 20, 20, 0, 0, 256, 0);
  AnimBlitSpriteScaled(s.sprites, 1, 20, 20, 1, 1, 5, 256, 0);
  AnimBlitSpriteRotated(s.sprites, 1, 20, 20, 10, 1, 1, 1, 1, -2, 256, 0);
  AnimBlitSprite(nullptr, 0, 20, 20, 0, 0, 256, 0);
  EXPECT_EQ(s.Changed(s.a), 0);
}

TEST(AnimDraw, LayerRequestsDrawLikeTheirFrontEnds) {
  Scene s;
  SprLayerReq plain{};
  plain.archive = s.sprites;
  plain.imageSlot = 0;
  plain.x = 10;
  plain.y = 10;
  plain.kind = kSprLayerPlain;
  plain.trans = 2;
  plain.flips = 2;  // upside down only
  // Copying keeps the fields not set again, such as y = 10 here. The rotated request also starts
  // from plain, so it does not inherit the palette override.
  SprLayerReq scaled = plain;
  scaled.imageSlot = 1;
  scaled.kind = kSprLayerScaled;
  scaled.trans = 0;
  scaled.scaleX = 2;
  scaled.scaleY = 1.5f;
  scaled.flips = 3;
  scaled.x = 40;
  scaled.palOverride = &s.pal2;
  SprLayerReq rotated = plain;
  rotated.imageSlot = 2;
  rotated.kind = kSprLayerRotated;
  rotated.trans = 3;
  rotated.alphaSrc = 100;
  rotated.alphaDst = 200;
  rotated.scaleX = rotated.scaleY = 1.25f;
  rotated.angle = 20;
  rotated.flips = 1;
  rotated.x = 30;
  rotated.y = 30;

  SprLayer *layer = SprLayerCreate(8);
  PalRecord *before = s.sprites->palOverride;
  s.Clear();
  ScreenTargetSelect(s.a);
  SprLayerAdd(layer, &rotated);
  SprLayerAdd(layer, &scaled);
  SprLayerAdd(layer, &plain);
  SprLayerReq none = plain;
  // Kinds 0 and 4 lie outside the three drawable kinds. They have no counterpart on b, so any
  // pixel they changed would break the comparison.
  none.kind = 0;
  SprLayerAdd(layer, &none);
  none.kind = 4;
  SprLayerAdd(layer, &none);
  SprLayerDraw(layer);
  // The override of the scaled request must not stay behind in the shared archive, where it would
  // recolour later draws.
  EXPECT_EQ(s.sprites->palOverride, before);
  ScreenTargetSelect(s.b);
  // Equal priorities: the last queued is drawn first.
  BlitDrawSubV(s.sprites, 0, 10, 10);
  // The direct blit has no palette argument, so the override is set on the archive for this one
  // draw and then put back.
  s.sprites->palOverride = &s.pal2;
  BlitDrawNormalScale(s.sprites, 1, 40, 10, -2, -1.5f);
  s.sprites->palOverride = before;
  // Flip 1 negates only the x scale. The angle stays 20, unlike in a mirrored instance draw, which
  // negates it before handing it on.
  BlitDrawAddAlphaRotate(s.sprites, 2, 30, 30, 20, -1.25f, 1.25f, 1, 1, 100, 200);
  EXPECT_TRUE(s.Same());
  SprLayerFree(layer);
}

}  // namespace
