// Stretched blits.
#include "lib/gfx/blit_internal.h"

#include <algorithm>
#include <cmath>

namespace blitcore {

namespace {

// Whole numbers far beyond any target keep the fixed-point products in range.
constexpr double kFar = 1099511627776.0;  // 2^40

// Limits v before the cast so that it stays defined; the negated test also sends NaN to the lower
// limit.
int64_t ClampWhole(double v) {
  if (!(v > -kFar)) return (int64_t)-kFar;
  if (v > kFar) return (int64_t)kFar;
  return (int64_t)v;
}
// Floor and truncation part below zero: -1.5 gives -2 here and -1 in TruncI. Offsets use the
// floor, steps the truncation.
int64_t FloorI(double v) { return ClampWhole(std::floor(v)); }
int64_t TruncI(double v) { return ClampWhole(std::trunc(v)); }

// One axis of the stretched geometry: first covered target line, start offset
// and clip of the near edge, last line. 0 when the axis covers nothing.
struct Axis {
  // Both ends are inclusive. off is the 16.16 source position at line first, so whoever moves
  // first must move off with it.
  int64_t first, last, off;
};
void AxisMake(float start, float size, int n, int clipLo, int clipHi, Axis *a) {
  int64_t first = FloorI(start);
  int64_t off = 0;
  if ((double)start != (double)first) {
    // A fraction above one half starts on the next line. With n = 32 and size = 64, start 10.75
    // gives first 11 and off 8192, while 10.25 gives first 10 and off -8192, which AxisFinish
    // steps away.
    if ((double)start - 0.5 > (double)first) first++;
    off = FloorI((float)(((double)first - (double)start) * n / (double)size * 65536.0));
  }
  if (first < clipLo) {
    // Adds the source distance of the clipped lines, so it has to run before first is overwritten.
    // Ten lines cut at 32 source pixels over 64 skip 5 pixels, or 327680.
    off += FloorI((float)((double)((clipLo - first) * n) / (double)size * 65536.0));
    first = clipLo;
  }
  int64_t last = CeilToInt((float)((double)start + (double)size - 1.0));
  if (last > clipHi) last = clipHi;
  a->first = first;
  a->last = last;
  a->off = off;
}

// Steps leading offsets below zero off, splits the offset and applies the
// overrun guard; then makes sure the first and last samples lie in 0..n-1.
int AxisFinish(Axis *a, int64_t *step, int n, int64_t *whole, int64_t *frac, int *count) {
  // Lines that would sample before the image are dropped. The test on first ends the loop even
  // when the step is 0.
  while (a->off < 0 && a->first <= a->last) {
    a->off += *step;
    a->first++;
  }
  *whole = a->off >> 16;
  *frac = a->off & 0xFFFF;
  int64_t cnt = a->last - a->first + 1;
  if (cnt < 1) return 0;
  // Rounding can carry the last sample past the image, and a step smaller by 1/65536 often cures
  // it. With n = 2, four lines, step 32768 and fraction 32768 the last sample is 2; step 32767
  // makes it 1.
  if (*whole + (((cnt - 1) * *step + *frac) >> 16) >= n) *step -= 1;
  if (*whole < 0 || *whole >= n) return 0;
  // Drops lines from the far end until the last sample fits. It stops at one line at the latest,
  // whose sample is *whole, already checked. Samples in between lie between the two ends.
  while (cnt > 0) {
    int64_t lastSample = *whole + (((cnt - 1) * *step + *frac) >> 16);
    if (lastSample >= 0 && lastSample < n) break;
    cnt--;
  }
  if (cnt < 1) return 0;
  *count = (int)cnt;
  return 1;
}

}  // namespace

// Saturates at the int32 limits; NaN gives INT32_MIN.
int32_t CeilToInt(float v) {
  double c = std::ceil((double)v);
  if (!(c > -2147483648.0)) return INT32_MIN;
  if (c > 2147483647.0) return INT32_MAX;
  return (int32_t)c;
}

// Sizes within a thousandth of a pixel count as equal, so float noise in a computed scale still
// takes the unscaled path.
bool StretchSameSize(int w, int h, float W, float H) {
  const double eps = (double)0.001f;
  return std::fabs((double)w - (double)W) < eps && std::fabs((double)h - (double)H) < eps;
}

int StretchPlanMake(int w, int h, int ax, int ay, float x, float y, float W, float H, bool flipH,
                    bool flipV, const Clip &clip, StretchPlan *out) {
  if (w <= 0 || h <= 0 || !(W > 0) || !(H > 0)) return 0;
  // A flip mirrors the axis inside the image, which keeps the axis point at x: with w = 32, axis 4
  // becomes 27.
  int px = flipH ? w - 1 - ax : ax;
  int py = flipV ? h - 1 - ay : ay;
  // The axis offset grows with the image: x = 100, px = 8 and a width of 32 drawn at 64 put the
  // left edge at 84.
  float left = (float)((double)x - ((double)px * (double)W) / (double)w);
  float top = (float)((double)y - ((double)py * (double)H) / (double)h);
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(W) || !std::isfinite(H)) return 0;
  // Refuses images wholly outside the clip before any line is computed. The far edge must pass the
  // clip's first line by more than half a pixel.
  if ((double)top > clip.b || (double)top + (double)H - 0.5 <= clip.t || (double)left > clip.r ||
      (double)left + (double)W - 0.5 <= clip.l)
    return 0;
  Axis rows, cols;
  AxisMake(top, H, h, clip.t, clip.b, &rows);
  if (rows.last - rows.first + 1 < 1) return 0;
  AxisMake(left, W, w, clip.l, clip.r, &cols);
  // Source pixels per target pixel in 16.16: 32 drawn over 64 gives 32768.
  int64_t du = TruncI((double)((int64_t)w * 65536) / (double)W);
  int64_t dv = TruncI((double)((int64_t)h * 65536) / (double)H);
  // AxisFinish may raise first and lower the step, so the plan copies first, du and dv after both
  // calls.
  if (!AxisFinish(&cols, &du, w, &out->uWhole, &out->u, &out->ncols)) return 0;
  if (!AxisFinish(&rows, &dv, h, &out->vWhole, &out->v, &out->nrows)) return 0;
  out->c0 = (int)cols.first;
  out->first = (int)rows.first;
  out->du = du;
  out->dv = dv;
  return 1;
}

}  // namespace blitcore

// ============================================================================
// Members
// ============================================================================

#include "lib/gfx/blit_member.h"
#include "lib/gfx/blit_vector.h"

namespace blitcore {

template <bool kH, bool kV>
void StretchMember(SprArchive *archive, int slot, float x, float y, float W, float H, Mode mode,
                   const ModeArgs &m) {
  if (!(W > 0) || !(H > 0)) return;
  if (!BlitFoldAlphaMode(&mode, m)) return;
  // A shadow of colour 0 is left out before the image is looked up.
  if (mode == kModeShadow && m.shadow == 0) return;
  SprImage *image = BlitImage(archive, slot);
  if (!image) return;
  // NaN must be caught here, ahead of the conversion to whole pixels in the unscaled path.
  if (std::isnan(x) || std::isnan(y)) return;
  // An unchanged size needs no stepping and goes to the unscaled member with the image already
  // found. Shadow stays on the stretch path at every size.
  if (mode != kModeShadow && StretchSameSize(image->width, image->height, W, H)) {
    UnscaledMember<kH, kV>(archive, slot, image, UtilTruncToInt(x), UtilTruncToInt(y), mode, m);
    return;
  }
  Clip clip;
  if (!BlitClip(&clip)) return;
  StretchPlan plan;
  if (!StretchPlanMake(image->width, image->height, image->xAxis, image->yAxis, x, y, W, H, kH, kV, clip, &plan))
    return;
  BlitSources s;
  if (!BlitFetch(archive, slot, image, mode, clip, &s)) return;
  // The flips are template arguments, so each flip and pixel operation gets its own compiled walk.
  BlitWithOp(mode, m, s, [&](const auto &op) { WalkStretch<kH, kV>(plan, s.src, s.dst, op); });
}

// All four flip combinations are instantiated here because the header has just the declaration.
template void StretchMember<false, false>(SprArchive *, int, float, float, float, float, Mode, const ModeArgs &);
template void StretchMember<true, false>(SprArchive *, int, float, float, float, float, Mode, const ModeArgs &);
template void StretchMember<false, true>(SprArchive *, int, float, float, float, float, Mode, const ModeArgs &);
template void StretchMember<true, true>(SprArchive *, int, float, float, float, float, Mode, const ModeArgs &);

}  // namespace blitcore

using namespace blitcore;

int32_t BlitCeil(float v) { return CeilToInt(v); }

// Packs the factors into one expression that the macro below can pass along; shadow keeps its
// default.
static ModeArgs AlphaArgs(int a, int b) {
  ModeArgs m;
  m.srcFactor = a;
  m.dstFactor = b;
  return m;
}
static ModeArgs ShadowArgs(int colour) {
  ModeArgs m;
  m.shadow = colour;
  return m;
}

// The height parameter is called hh because h is a macro parameter: a plain h in the body would be
// replaced by true or false.
#define KORVA_STRETCH(name, h, v, mode)                                          \
  void name(SprArchive *a, int slot, float x, float y, float w, float hh) {    \
    StretchMember<h, v>(a, slot, x, y, w, hh, mode, {});                        \
  }
// The two flags are the horizontal and the vertical flip. Opaque exists without flips alone; the
// other modes have all four forms.
KORVA_STRETCH(BlitNormalStretch, false, false, kModeNormal)
KORVA_STRETCH(BlitNormalStretchH, true, false, kModeNormal)
KORVA_STRETCH(BlitNormalStretchV, false, true, kModeNormal)
KORVA_STRETCH(BlitNormalStretchHV, true, true, kModeNormal)
KORVA_STRETCH(BlitOpaqueStretch, false, false, kModeOpaque)
KORVA_STRETCH(BlitAddStretch, false, false, kModeAdd)
KORVA_STRETCH(BlitAddStretchH, true, false, kModeAdd)
KORVA_STRETCH(BlitAddStretchV, false, true, kModeAdd)
KORVA_STRETCH(BlitAddStretchHV, true, true, kModeAdd)
KORVA_STRETCH(BlitSubStretch, false, false, kModeSub)
KORVA_STRETCH(BlitSubStretchH, true, false, kModeSub)
KORVA_STRETCH(BlitSubStretchV, false, true, kModeSub)
KORVA_STRETCH(BlitSubStretchHV, true, true, kModeSub)
#undef KORVA_STRETCH

#define KORVA_STRETCH_ALPHA(name, h, v)                                                        \
  void name(SprArchive *a, int slot, float x, float y, float w, float hh, int sf, int df) {  \
    StretchMember<h, v>(a, slot, x, y, w, hh, kModeAlpha, AlphaArgs(sf, df));                 \
  }
KORVA_STRETCH_ALPHA(BlitAddAlphaStretch, false, false)
KORVA_STRETCH_ALPHA(BlitAddAlphaStretchH, true, false)
KORVA_STRETCH_ALPHA(BlitAddAlphaStretchV, false, true)
KORVA_STRETCH_ALPHA(BlitAddAlphaStretchHV, true, true)
#undef KORVA_STRETCH_ALPHA

#define KORVA_STRETCH_SHADOW(name, h, v)                                                 \
  void name(SprArchive *a, int slot, float x, float y, float w, float hh, int colour) { \
    StretchMember<h, v>(a, slot, x, y, w, hh, kModeShadow, ShadowArgs(colour));         \
  }
KORVA_STRETCH_SHADOW(BlitShadowStretch, false, false)
KORVA_STRETCH_SHADOW(BlitShadowStretchH, true, false)
KORVA_STRETCH_SHADOW(BlitShadowStretchV, false, true)
KORVA_STRETCH_SHADOW(BlitShadowStretchHV, true, true)
#undef KORVA_STRETCH_SHADOW
