// Sprite drawing front ends: depth checks, scale pickers and the folding of
// negative rotation factors, each made once per draw before one member runs.
#include "lib/gfx/blit_member.h"

#include <SDL.h>

#include <cmath>

using namespace blitcore;

namespace {

// Kept apart from DepthOk because BlitDrawNormal needs the target half alone: it still accepts
// images deeper than 8 bits, which go to SDL instead of a member.
bool TargetDepthOk() { return ScreenTargetBpp == 15 || ScreenTargetBpp == 16; }

// The depth check: a 15 or 16-bit target and an image of at most 8 bits.
bool DepthOk(SprArchive *archive, int slot) {
  // The target is tested first, so a draw on an unsuitable target ends without looking up the
  // image.
  if (!TargetDepthOk()) return false;
  const SprImage *image = BlitImage(archive, slot);
  // An empty lookup counts as a failed check, so the front ends guarded by DepthOk never hand a
  // member a slot without an image.
  return image && image->bitsPerPixel <= 8;
}

// Scale picker: the sign of each factor picks the flip, the size is the
// image's times the factor's magnitude (single precision). 0 or NaN draws nothing.
template <class Plain, class H, class V, class HV>
void Pick(SprArchive *archive, int slot, float x, float y, float sx, float sy, Plain plain, H h, V v, HV hv) {
  // The image is needed here only for its size. Depth is left to the stretch front end that the
  // chosen callable runs.
  const SprImage *image = BlitImage(archive, slot);
  if (!image) return;
  // The products keep the sign of their factor, and the branches below negate them back. A
  // 64-pixel wide image with sx = -1.5 gives w = -96, and h receives 96.
  float w = (float)image->width * sx, hh = (float)image->height * sy;
  // Every branch tests both signs strictly and there is no closing else. A zero or NaN factor
  // fails all four tests; turning the last test into a plain else would send such factors to hv.
  if (sy > 0 && sx > 0) plain(x, y, w, hh);
  else if (sy > 0 && sx < 0) h(x, y, -w, hh);
  else if (sy < 0 && sx > 0) v(x, y, w, -hh);
  else if (sy < 0 && sx < 0) hv(x, y, -w, -hh);
}

}  // namespace

// Copies a whole image with SDL, with (x, y) as its top left corner: no axis offset is applied.
// Depth is not checked here, so callers that care must do it first.
void BlitSurfaceToTarget(SprArchive *archive, int slot, int x, int y) {
  const SprImage *image = BlitImage(archive, slot);
  const SprImage *target = BlitImage(ScreenCurTarget, ScreenCurImage);
  // The storage kind has to be known before the casts below, because data is treated as an
  // SDL_Surface only for kSprSurface.
  if (!image || !target || image->storageKind != kSprSurface || target->storageKind != kSprSurface) return;
  if (!image->data || !target->data) return;
  // SDL's rectangle holds 16-bit positions: anything beyond is off any target.
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return;
  // The range check above must come before these casts: an x of 65536 would otherwise wrap to 0
  // and put the image on screen. The rectangle is a local because SDL writes the clipped result
  // back into it.
  SDL_Rect at;
  at.x = (Sint16)x;
  at.y = (Sint16)y;
  // SDL ignores the width and height of a destination rectangle and takes the size from the
  // source, so zeros do not shrink the copy.
  at.w = 0;
  at.h = 0;
  SDL_UpperBlit(static_cast<SDL_Surface *>(image->data), nullptr, static_cast<SDL_Surface *>(target->data), &at);
}

// Unlike the front ends guarded by DepthOk, this one checks target and image separately, so that
// an image above 8 bits can still be drawn as an SDL surface. Such an image in another storage
// kind draws nothing.
void BlitDrawNormal(SprArchive *archive, int slot, int x, int y) {
  if (!TargetDepthOk()) return;
  SprImage *image = BlitImage(archive, slot);
  if (!image) return;
  if (image->bitsPerPixel <= 8) UnscaledMember<false, false>(archive, slot, image, x, y, kModeNormal, {});
  else if (image->storageKind == kSprSurface) BlitSurfaceToTarget(archive, slot, x, y);
}

// A failed check drops the draw silently. There is no SDL fallback for deeper images here, as
// SDL's plain copy neither flips nor does the arithmetic of these members.
#define KORVA_FRONT_XY(name, member) \
  void name(SprArchive *a, int s, int x, int y) { \
    if (DepthOk(a, s)) member(a, s, x, y);       \
  }
// Each pair is matched by hand. The members in this list are called with the same arguments, so a
// swapped suffix would compile and show only as a wrong flip or blend.
KORVA_FRONT_XY(BlitDrawNormalH, BlitNormalH)
KORVA_FRONT_XY(BlitDrawNormalV, BlitNormalV)
KORVA_FRONT_XY(BlitDrawNormalHV, BlitNormalHV)
KORVA_FRONT_XY(BlitDrawAdd, BlitAdd)
KORVA_FRONT_XY(BlitDrawAddH, BlitAddH)
KORVA_FRONT_XY(BlitDrawAddV, BlitAddV)
KORVA_FRONT_XY(BlitDrawAddHV, BlitAddHV)
KORVA_FRONT_XY(BlitDrawSub, BlitSub)
KORVA_FRONT_XY(BlitDrawSubH, BlitSubH)
KORVA_FRONT_XY(BlitDrawSubV, BlitSubV)
KORVA_FRONT_XY(BlitDrawSubHV, BlitSubHV)
#undef KORVA_FRONT_XY

#define KORVA_FRONT_ALPHA(name, member)                                \
  void name(SprArchive *a, int s, int x, int y, int sf, int df) {     \
    if (DepthOk(a, s)) member(a, s, x, y, sf, df);                    \
  }
KORVA_FRONT_ALPHA(BlitDrawAddAlpha, BlitAddAlpha)
KORVA_FRONT_ALPHA(BlitDrawAddAlphaH, BlitAddAlphaH)
KORVA_FRONT_ALPHA(BlitDrawAddAlphaV, BlitAddAlphaV)
KORVA_FRONT_ALPHA(BlitDrawAddAlphaHV, BlitAddAlphaHV)
#undef KORVA_FRONT_ALPHA

void BlitDrawNormalStretch(SprArchive *archive, int slot, float x, float y, float width, float height) {
  // The fallback below is reached when the target depth is wrong, the image is missing or the
  // image is too deep. BlitDrawNormal tests the target again, so only the last case can still
  // draw.
  if (DepthOk(archive, slot)) {
    BlitNormalStretch(archive, slot, x, y, width, height);
    return;
  }
  const SprImage *image = BlitImage(archive, slot);
  // The SDL copy cannot scale, so a deep image is drawn only at exactly its own size: one 64
  // pixels wide passes with width 64 and draws nothing with 64.5. Scale factors of 1 meet this,
  // since multiplying by 1 leaves the size unchanged. NaN positions are refused because they have
  // no whole number to truncate to.
  if (image && width == (float)image->width && height == (float)image->height && !std::isnan(x) && !std::isnan(y))
    BlitDrawNormal(archive, slot, UtilTruncToInt(x), UtilTruncToInt(y));
}

// The size is passed on as given. The flip comes from the function's name, not from the sign of w
// or h, so signed factors must go through Pick first.
#define KORVA_FRONT_STRETCH(name, member)                                      \
  void name(SprArchive *a, int s, float x, float y, float w, float h) {        \
    if (DepthOk(a, s)) member(a, s, x, y, w, h);                               \
  }
// Opaque has no flipped forms in this list, which is why BlitDrawOpaqueScale accepts positive
// factors only instead of using Pick.
KORVA_FRONT_STRETCH(BlitDrawOpaqueStretch, BlitOpaqueStretch)
KORVA_FRONT_STRETCH(BlitDrawNormalStretchH, BlitNormalStretchH)
KORVA_FRONT_STRETCH(BlitDrawNormalStretchV, BlitNormalStretchV)
KORVA_FRONT_STRETCH(BlitDrawNormalStretchHV, BlitNormalStretchHV)
KORVA_FRONT_STRETCH(BlitDrawAddStretch, BlitAddStretch)
KORVA_FRONT_STRETCH(BlitDrawAddStretchH, BlitAddStretchH)
KORVA_FRONT_STRETCH(BlitDrawAddStretchV, BlitAddStretchV)
KORVA_FRONT_STRETCH(BlitDrawAddStretchHV, BlitAddStretchHV)
KORVA_FRONT_STRETCH(BlitDrawSubStretch, BlitSubStretch)
KORVA_FRONT_STRETCH(BlitDrawSubStretchH, BlitSubStretchH)
KORVA_FRONT_STRETCH(BlitDrawSubStretchV, BlitSubStretchV)
KORVA_FRONT_STRETCH(BlitDrawSubStretchHV, BlitSubStretchHV)
#undef KORVA_FRONT_STRETCH

#define KORVA_FRONT_STRETCH_ALPHA(name, member)                                         \
  void name(SprArchive *a, int s, float x, float y, float w, float h, int sf, int df) { \
    if (DepthOk(a, s)) member(a, s, x, y, w, h, sf, df);                                \
  }
KORVA_FRONT_STRETCH_ALPHA(BlitDrawAddAlphaStretch, BlitAddAlphaStretch)
KORVA_FRONT_STRETCH_ALPHA(BlitDrawAddAlphaStretchH, BlitAddAlphaStretchH)
KORVA_FRONT_STRETCH_ALPHA(BlitDrawAddAlphaStretchV, BlitAddAlphaStretchV)
KORVA_FRONT_STRETCH_ALPHA(BlitDrawAddAlphaStretchHV, BlitAddAlphaStretchHV)
#undef KORVA_FRONT_STRETCH_ALPHA

#define KORVA_FRONT_STRETCH_SHADOW(name, member)                                 \
  void name(SprArchive *a, int s, float x, float y, float w, float h, int c) {   \
    if (DepthOk(a, s)) member(a, s, x, y, w, h, c);                              \
  }
KORVA_FRONT_STRETCH_SHADOW(BlitDrawShadowStretch, BlitShadowStretch)
KORVA_FRONT_STRETCH_SHADOW(BlitDrawShadowStretchH, BlitShadowStretchH)
KORVA_FRONT_STRETCH_SHADOW(BlitDrawShadowStretchV, BlitShadowStretchV)
KORVA_FRONT_STRETCH_SHADOW(BlitDrawShadowStretchHV, BlitShadowStretchHV)
#undef KORVA_FRONT_STRETCH_SHADOW

void BlitDrawNormalScale(SprArchive *a, int s, float x, float y, float sx, float sy) {
  // The callables must stay in the order plain, H, V, HV: they take the same arguments, so a swap
  // would compile. Capturing by reference is enough because Pick runs the chosen one before it
  // returns. A 10 x 20 image with sx = -2 and sy = 1 ends in BlitDrawNormalStretchH with size 20 x
  // 20.
  Pick(
      a, s, x, y, sx, sy, [&](float px, float py, float w, float h) { BlitDrawNormalStretch(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawNormalStretchH(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawNormalStretchV(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawNormalStretchHV(a, s, px, py, w, h); });
}

// Factors of 1 do not help a deep image here as they do in BlitDrawNormalScale: the Add stretch
// front ends have no fallback.
void BlitDrawAddScale(SprArchive *a, int s, float x, float y, float sx, float sy) {
  Pick(
      a, s, x, y, sx, sy, [&](float px, float py, float w, float h) { BlitDrawAddStretch(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawAddStretchH(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawAddStretchV(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawAddStretchHV(a, s, px, py, w, h); });
}

void BlitDrawSubScale(SprArchive *a, int s, float x, float y, float sx, float sy) {
  Pick(
      a, s, x, y, sx, sy, [&](float px, float py, float w, float h) { BlitDrawSubStretch(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawSubStretchH(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawSubStretchV(a, s, px, py, w, h); },
      [&](float px, float py, float w, float h) { BlitDrawSubStretchHV(a, s, px, py, w, h); });
}

// Pick knows only geometry, so the two blend factors travel inside the callables and reach the
// stretch front end unchanged.
void BlitDrawAddAlphaScale(SprArchive *a, int s, float x, float y, float sx, float sy, int sf, int df) {
  Pick(
      a, s, x, y, sx, sy,
      [&](float px, float py, float w, float h) { BlitDrawAddAlphaStretch(a, s, px, py, w, h, sf, df); },
      [&](float px, float py, float w, float h) { BlitDrawAddAlphaStretchH(a, s, px, py, w, h, sf, df); },
      [&](float px, float py, float w, float h) { BlitDrawAddAlphaStretchV(a, s, px, py, w, h, sf, df); },
      [&](float px, float py, float w, float h) { BlitDrawAddAlphaStretchHV(a, s, px, py, w, h, sf, df); });
}

void BlitDrawShadowScale(SprArchive *a, int s, float x, float y, float sx, float sy, int colour) {
  Pick(
      a, s, x, y, sx, sy,
      [&](float px, float py, float w, float h) { BlitDrawShadowStretch(a, s, px, py, w, h, colour); },
      [&](float px, float py, float w, float h) { BlitDrawShadowStretchH(a, s, px, py, w, h, colour); },
      [&](float px, float py, float w, float h) { BlitDrawShadowStretchV(a, s, px, py, w, h, colour); },
      [&](float px, float py, float w, float h) { BlitDrawShadowStretchHV(a, s, px, py, w, h, colour); });
}

void BlitDrawOpaqueScale(SprArchive *a, int s, float x, float y, float sx, float sy) {
  const SprImage *image = BlitImage(a, s);
  // Written as !(sx > 0) rather than sx <= 0 so that NaN is refused too.
  if (!image || !(sx > 0) || !(sy > 0)) return;
  BlitDrawOpaqueStretch(a, s, x, y, (float)image->width * sx, (float)image->height * sy);
}

// Draws with another palette slot by changing the image itself for one call, since the nested draw
// looks the image up again from the archive and slot. The old value must be put back on every way
// out: an early return added between the two assignments would leave later draws with the wrong
// slot.
void BlitDrawNormalScalePal(SprArchive *a, int s, int palSlot, float x, float y, float sx, float sy) {
  SprImage *image = BlitImage(a, s);
  if (!image) return;
  int kept = image->palSlot;
  image->palSlot = palSlot;
  BlitDrawNormalScale(a, s, x, y, sx, sy);
  image->palSlot = kept;
}

// ============================================================================
// Rotated drawing front ends
// ============================================================================

namespace {

// Folds negative factors into the angle and the mirror parity; 1 when mirrored.
int FoldFactors(float &angle, float &fx1, float &fy1, float &fx2, float &fy2) {
  // The factors and angle are changed in place, and each step works on the angle the step before
  // left. The mirror is a parity, so two flips cancel: at angle 30 with fx1 and fy1 both negative,
  // the first step gives 330, the second 210, and the result is an unmirrored half turn more. Zero
  // and NaN factors pass through unchanged.
  int mirror = 0;
  if (fx1 < 0) {
    fx1 = -fx1;
    // Flipping the image before it turns equals turning it the other way and mirroring the result:
    // 30 becomes 330. An angle of 0 becomes 360, not 0.
    angle = 360.0f - angle;
    mirror ^= 1;
  }
  if (fy1 < 0) {
    fy1 = -fy1;
    float b = angle + 180.0f;
    // A single subtraction brings the sum below 360 only for angles below 540. No general
    // reduction of the angle happens here.
    if (b >= 360.0f) b -= 360.0f;
    // A vertical flip is a horizontal one plus a half turn, hence the 180 added before reversing:
    // 30 gives b = 210 and an angle of 150.
    angle = 360.0f - b;
    mirror ^= 1;
  }
  // This flip applies after the turn, so it is the mirror itself and leaves the angle alone.
  if (fx2 < 0) {
    fx2 = -fx2;
    mirror ^= 1;
  }
  if (fy2 < 0) {
    fy2 = -fy2;
    // The vertical flip after the turn is the mirror plus a half turn: 30 becomes 210, without the
    // reversal used for fy1.
    angle = angle + 180.0f;
    if (angle >= 360.0f) angle -= 360.0f;
    mirror ^= 1;
  }
  return mirror;
}

}  // namespace

void BlitDrawNormalRotate(SprArchive *a, int s, float x, float y, float angle, float fx1, float fy1, float fx2,
                          float fy2) {
  // Folding works on this function's own parameter copies, so the caller's values stay untouched.
  // The member below then gets no factor under zero, and m carries what the signs meant.
  int m = FoldFactors(angle, fx1, fy1, fx2, fy2);
  if (!DepthOk(a, s)) return;
  if (m) BlitNormalRotateMirror(a, s, x, y, angle, fx1, fy1, fx2, fy2);
  else BlitNormalRotate(a, s, x, y, angle, fx1, fy1, fx2, fy2);
}

void BlitDrawAddRotate(SprArchive *a, int s, float x, float y, float angle, float fx1, float fy1, float fx2,
                       float fy2) {
  int m = FoldFactors(angle, fx1, fy1, fx2, fy2);
  if (!DepthOk(a, s)) return;
  if (m) BlitAddRotateMirror(a, s, x, y, angle, fx1, fy1, fx2, fy2);
  else BlitAddRotate(a, s, x, y, angle, fx1, fy1, fx2, fy2);
}

void BlitDrawAddAlphaRotate(SprArchive *a, int s, float x, float y, float angle, float fx1, float fy1, float fx2,
                            float fy2, int sf, int df) {
  int m = FoldFactors(angle, fx1, fy1, fx2, fy2);
  if (!DepthOk(a, s)) return;
  if (m) BlitAddAlphaRotateMirror(a, s, x, y, angle, fx1, fy1, fx2, fy2, sf, df);
  else BlitAddAlphaRotate(a, s, x, y, angle, fx1, fy1, fx2, fy2, sf, df);
}

void BlitDrawAddAlphaRotate1(SprArchive *a, int s, float x, float y, float angle, float fx, float fy, int sf,
                             int df) {
  // The second pair is fixed at 1, so a negative fx or fy is folded by the first two steps alone:
  // fx = -1 at angle 90 becomes a mirrored draw at 270.
  BlitDrawAddAlphaRotate(a, s, x, y, angle, fx, fy, 1.0f, 1.0f, sf, df);
}

void BlitDrawSubRotate(SprArchive *a, int s, float x, float y, float angle, float fx1, float fy1, float fx2,
                       float fy2) {
  int m = FoldFactors(angle, fx1, fy1, fx2, fy2);
  if (!DepthOk(a, s)) return;
  if (m) BlitSubRotateMirror(a, s, x, y, angle, fx1, fy1, fx2, fy2);
  else BlitSubRotate(a, s, x, y, angle, fx1, fy1, fx2, fy2);
}

void BlitDrawShadowRotate(SprArchive *a, int s, float x, float y, float angle, float fx1, float fy1, float fx2,
                          float fy2, int colour) {
  // The colour plays no part in the folding and goes unchanged to whichever member the parity
  // selects.
  int m = FoldFactors(angle, fx1, fy1, fx2, fy2);
  if (!DepthOk(a, s)) return;
  if (m) BlitShadowRotateMirror(a, s, x, y, angle, fx1, fy1, fx2, fy2, colour);
  else BlitShadowRotate(a, s, x, y, angle, fx1, fy1, fx2, fy2, colour);
}
