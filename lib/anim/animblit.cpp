// The one door from the animation code to the sprite drawing front ends:
// picks the front end by flip bits and blend mode.
#include "lib/anim/anim.h"

// Only images that exist in the archive reach a front end.
static bool Drawable(SprArchive *archive, int imageSlot) { return SprArchiveImage(archive, imageSlot) != nullptr; }

// Alpha values matter only for kBlendAddAlpha; the other modes ignore them. The range check on
// flips must come before the switch, because flips is used directly as an index into tables of
// four entries.
void AnimBlitSprite(SprArchive *archive, int imageSlot, int x, int y, int flips, int trans, int alphaSrc,
                    int alphaDst) {
  if (!Drawable(archive, imageSlot) || flips < 0 || flips > 3) return;
  using Plain = void (*)(SprArchive *, int, int, int);
  using Alpha = void (*)(SprArchive *, int, int, int, int, int);
  // The order is plain, H, V, HV, so 1 picks the H front end, 2 the V one and 3, both bits
  // together, the HV one. All four tables must keep this order.
  static const Plain normal[4] = {BlitDrawNormal, BlitDrawNormalH, BlitDrawNormalV, BlitDrawNormalHV};
  static const Plain add[4] = {BlitDrawAdd, BlitDrawAddH, BlitDrawAddV, BlitDrawAddHV};
  static const Plain sub[4] = {BlitDrawSub, BlitDrawSubH, BlitDrawSubV, BlitDrawSubHV};
  // These front ends take the two alpha values as well, so they need their own pointer type.
  static const Alpha alpha[4] = {BlitDrawAddAlpha, BlitDrawAddAlphaH, BlitDrawAddAlphaV, BlitDrawAddAlphaHV};
  switch (trans) {
    // The default mode draws exactly as no blending does.
    case kBlendDefault:
    case kBlendNone: normal[flips](archive, imageSlot, x, y); break;
    case kBlendAdd: add[flips](archive, imageSlot, x, y); break;
    case kBlendSub: sub[flips](archive, imageSlot, x, y); break;
    case kBlendAddAlpha: alpha[flips](archive, imageSlot, x, y, alphaSrc, alphaDst); break;
    // An unknown mode draws nothing and reports nothing.
    default: break;
  }
}

// Takes no flip bits, unlike AnimBlitSprite. The integer position is widened to float once, since
// the scaling front ends are given float coordinates.
void AnimBlitSpriteScaled(SprArchive *archive, int imageSlot, int x, int y, float scaleX, float scaleY,
                          int trans, int alphaSrc, int alphaDst) {
  if (!Drawable(archive, imageSlot)) return;
  const float fx = (float)x, fy = (float)y;
  switch (trans) {
    case kBlendDefault:
    case kBlendNone: BlitDrawNormalScale(archive, imageSlot, fx, fy, scaleX, scaleY); break;
    case kBlendAdd: BlitDrawAddScale(archive, imageSlot, fx, fy, scaleX, scaleY); break;
    case kBlendSub: BlitDrawSubScale(archive, imageSlot, fx, fy, scaleX, scaleY); break;
    case kBlendAddAlpha: BlitDrawAddAlphaScale(archive, imageSlot, fx, fy, scaleX, scaleY, alphaSrc, alphaDst); break;
    default: break;
  }
}

// Follows the same mode choice as AnimBlitSpriteScaled; angle, scales and factors go through
// unchanged, and a missing image ends the call before any front end is reached.
void AnimBlitSpriteRotated(SprArchive *archive, int imageSlot, int x, int y, float angle, float scaleX,
                           float scaleY, float factorX, float factorY, int trans, int alphaSrc, int alphaDst) {
  if (!Drawable(archive, imageSlot)) return;
  const float fx = (float)x, fy = (float)y;
  switch (trans) {
    case kBlendDefault:
    case kBlendNone:
      BlitDrawNormalRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY);
      break;
    case kBlendAdd: BlitDrawAddRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY); break;
    case kBlendSub: BlitDrawSubRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY); break;
    case kBlendAddAlpha:
      BlitDrawAddAlphaRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY, alphaSrc,
                             alphaDst);
      break;
    default: break;
  }
}
