// Unscaled blits: the clipped geometry, the member and the entry points by
// mode and flip.
#include "lib/gfx/blit_internal.h"

#include <algorithm>

namespace blitcore {

int UnscaledPlanMake(int w, int h, int ax, int ay, int x, int y, bool flipH, bool flipV,
                     const Clip &clip, UnscaledPlan *out) {
  if (w <= 0 || h <= 0) return 0;
  int64_t left = flipH ? (int64_t)x - ((int64_t)w - 1 - ax) : (int64_t)x - ax;
  int64_t top = flipV ? (int64_t)y - ((int64_t)h - 1 - ay) : (int64_t)y - ay;
  if (top > clip.b || top + h <= clip.t || left > clip.r || left + w <= clip.l) return 0;
  int64_t l = std::max<int64_t>(left, clip.l), r = std::min<int64_t>(left + w - 1, clip.r);
  int64_t t = std::max<int64_t>(top, clip.t), b = std::min<int64_t>(top + h - 1, clip.b);
  if (r - l + 1 < 1 || b - t + 1 < 1) return 0;
  out->left = (int)l;
  out->top = (int)t;
  out->width = (int)(r - l + 1);
  out->height = (int)(b - t + 1);
  out->skipCols = left < clip.l ? (int)(clip.l - left) : 0;
  out->skipRows = top < clip.t ? (int)(clip.t - top) : 0;
  return 1;
}

}  // namespace blitcore

// ============================================================================
// Members
// ============================================================================

#include "lib/gfx/blit_member.h"

namespace blitcore {

template <bool kH, bool kV>
void UnscaledMember(SprArchive *archive, int slot, int x, int y, Mode mode, const ModeArgs &m) {
  if (!BlitFoldAlphaMode(&mode, m)) return;
  SprImage *image = BlitImage(archive, slot);
  Clip clip;
  if (!image || !BlitClip(&clip)) return;
  UnscaledPlan plan;
  if (!UnscaledPlanMake(image->width, image->height, image->xAxis, image->yAxis, x, y, kH, kV, clip, &plan))
    return;
  BlitSources s;
  if (!BlitFetch(archive, slot, image, mode, clip, &s)) return;
  BlitWithOp(mode, m, s, [&](const auto &op) { WalkUnscaled<kH, kV>(plan, s.src, s.dst, op); });
}

template void UnscaledMember<false, false>(SprArchive *, int, int, int, Mode, const ModeArgs &);
template void UnscaledMember<true, false>(SprArchive *, int, int, int, Mode, const ModeArgs &);
template void UnscaledMember<false, true>(SprArchive *, int, int, int, Mode, const ModeArgs &);
template void UnscaledMember<true, true>(SprArchive *, int, int, int, Mode, const ModeArgs &);

}  // namespace blitcore

using namespace blitcore;

static ModeArgs Alpha(int a, int b) {
  ModeArgs m;
  m.srcFactor = a;
  m.dstFactor = b;
  return m;
}

void BlitNormal(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, false>(a, slot, x, y, kModeNormal, {}); }
void BlitNormalH(SprArchive *a, int slot, int x, int y) { UnscaledMember<true, false>(a, slot, x, y, kModeNormal, {}); }
void BlitNormalV(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, true>(a, slot, x, y, kModeNormal, {}); }
void BlitNormalHV(SprArchive *a, int slot, int x, int y) { UnscaledMember<true, true>(a, slot, x, y, kModeNormal, {}); }
void BlitOpaque(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, false>(a, slot, x, y, kModeOpaque, {}); }
void BlitAdd(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, false>(a, slot, x, y, kModeAdd, {}); }
void BlitAddH(SprArchive *a, int slot, int x, int y) { UnscaledMember<true, false>(a, slot, x, y, kModeAdd, {}); }
void BlitAddV(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, true>(a, slot, x, y, kModeAdd, {}); }
void BlitAddHV(SprArchive *a, int slot, int x, int y) { UnscaledMember<true, true>(a, slot, x, y, kModeAdd, {}); }
void BlitSub(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, false>(a, slot, x, y, kModeSub, {}); }
void BlitSubH(SprArchive *a, int slot, int x, int y) { UnscaledMember<true, false>(a, slot, x, y, kModeSub, {}); }
void BlitSubV(SprArchive *a, int slot, int x, int y) { UnscaledMember<false, true>(a, slot, x, y, kModeSub, {}); }
void BlitSubHV(SprArchive *a, int slot, int x, int y) { UnscaledMember<true, true>(a, slot, x, y, kModeSub, {}); }
void BlitAddAlpha(SprArchive *a, int slot, int x, int y, int sf, int df) {
  UnscaledMember<false, false>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
void BlitAddAlphaH(SprArchive *a, int slot, int x, int y, int sf, int df) {
  UnscaledMember<true, false>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
void BlitAddAlphaV(SprArchive *a, int slot, int x, int y, int sf, int df) {
  UnscaledMember<false, true>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
void BlitAddAlphaHV(SprArchive *a, int slot, int x, int y, int sf, int df) {
  UnscaledMember<true, true>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
