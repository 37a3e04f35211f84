// The one door from the animation code to the sprite drawing front ends:
// picks the front end by flip bits and blend mode.
#include "lib/anim/anim.h"

// Only images that exist in the archive reach a front end.
static bool Drawable(SprArchive *archive, int imageSlot) {
  if (!archive || !archive->images || imageSlot < 0) return false;
  const Table *t = archive->images;
  return imageSlot < t->capacity && t->slots[imageSlot].used;
}

void AnimBlitSprite(SprArchive *archive, int imageSlot, int x, int y, int flips, int trans, int alphaSrc,
                    int alphaDst) {
  if (!Drawable(archive, imageSlot) || flips < 0 || flips > 3) return;
  using Plain = void (*)(SprArchive *, int, int, int);
  using Alpha = void (*)(SprArchive *, int, int, int, int, int);
  static const Plain normal[4] = {BlitDrawNormal, BlitDrawNormalH, BlitDrawNormalV, BlitDrawNormalHV};
  static const Plain add[4] = {BlitDrawAdd, BlitDrawAddH, BlitDrawAddV, BlitDrawAddHV};
  static const Plain sub[4] = {BlitDrawSub, BlitDrawSubH, BlitDrawSubV, BlitDrawSubHV};
  static const Alpha alpha[4] = {BlitDrawAddAlpha, BlitDrawAddAlphaH, BlitDrawAddAlphaV, BlitDrawAddAlphaHV};
  switch (trans) {
    case -1:
    case 0: normal[flips](archive, imageSlot, x, y); break;
    case 1: add[flips](archive, imageSlot, x, y); break;
    case 2: sub[flips](archive, imageSlot, x, y); break;
    case 3: alpha[flips](archive, imageSlot, x, y, alphaSrc, alphaDst); break;
    default: break;
  }
}

void AnimBlitSpriteScaled(SprArchive *archive, int imageSlot, int x, int y, float scaleX, float scaleY,
                          int trans, int alphaSrc, int alphaDst) {
  if (!Drawable(archive, imageSlot)) return;
  const float fx = (float)x, fy = (float)y;
  switch (trans) {
    case -1:
    case 0: BlitDrawNormalScale(archive, imageSlot, fx, fy, scaleX, scaleY); break;
    case 1: BlitDrawAddScale(archive, imageSlot, fx, fy, scaleX, scaleY); break;
    case 2: BlitDrawSubScale(archive, imageSlot, fx, fy, scaleX, scaleY); break;
    case 3: BlitDrawAddAlphaScale(archive, imageSlot, fx, fy, scaleX, scaleY, alphaSrc, alphaDst); break;
    default: break;
  }
}

void AnimBlitSpriteRotated(SprArchive *archive, int imageSlot, int x, int y, float angle, float scaleX,
                           float scaleY, float factorX, float factorY, int trans, int alphaSrc, int alphaDst) {
  if (!Drawable(archive, imageSlot)) return;
  const float fx = (float)x, fy = (float)y;
  switch (trans) {
    case -1:
    case 0: BlitDrawNormalRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY); break;
    case 1: BlitDrawAddRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY); break;
    case 2: BlitDrawSubRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY); break;
    case 3:
      BlitDrawAddAlphaRotate(archive, imageSlot, fx, fy, angle, scaleX, scaleY, factorX, factorY, alphaSrc,
                             alphaDst);
      break;
    default: break;
  }
}
