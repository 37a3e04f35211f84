// Unscaled blits: the clipped geometry, the choice of vector path, the member
// and the entry points by mode and flip.
#include "lib/gfx/blit_internal.h"
#include "lib/gfx/gfx.h"

// ============================================================================
// Vector paths
// ============================================================================

#include "lib/gfx/blit_vector.h"

namespace blitcore {

namespace {

bool PathSupported(int path) {
  switch (path) {
    case kBlitPathSse2: return true;
#if KORVA_BLIT_PATHS
    case kBlitPathAvx2: return __builtin_cpu_supports("avx2");
    case kBlitPathAvx512:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif
    default: return false;
  }
}

int PathWidest() {
#if KORVA_BLIT_PATHS
  __builtin_cpu_init();  // the choice is made before main, maybe before the CPU was read
#endif
  for (int path = kBlitPathCount - 1; path > kBlitPathSse2; path--)
    if (PathSupported(path)) return path;
  return kBlitPathSse2;
}

// Draws with fewer pixels cost less one by one than the set-up of a vector walk.
constexpr int kFewPixels = 16;

// The vector walk on the path in use, with or without the rows' ink.
template <bool kInk, bool kH, bool kV, class Op>
[[gnu::always_inline]] inline void WalkUnscaledOnPath(const UnscaledPlan &p, const SrcView &s, const DstView &d,
                                                      const Op &op) {
#if KORVA_BLIT_PATHS
  if (pathInUse == kBlitPathAvx512) {
    avx512::Walk<kInk, kH, kV>(p, s, d, op);
    return;
  }
  // A draw that does not blend runs the same groups either way, measured a
  // little faster in the baseline's encoding; blends gain by the wider one.
  if (pathInUse == kBlitPathAvx2 && kBlends<Op>) {
    avx2::Walk<kInk, kH, kV>(p, s, d, op);
    return;
  }
#endif
#if KORVA_BLIT_WIDE
  sse2::Walk<kInk, kH, kV>(p, s, d, op);
#else
  WalkPlain<kH, kV>(p, s, d, op);
#endif
}

// The walk on the path in use; operations whose factors the vector forms do
// not cover take the per-pixel walk. Inline in the member: a call between
// them would hand the plan and views over through memory.
template <bool kH, bool kV, class Op>
[[gnu::always_inline]] inline void WalkUnscaled(const UnscaledPlan &p, const SrcView &s, const DstView &d,
                                                const Op &op) {
  if (!VectorOk(op) || p.width * p.height < kFewPixels) {
    WalkPlain<kH, kV>(p, s, d, op);
    return;
  }
  // Keyed rows of an image whose ink is known start and end there.
  if constexpr (kKeyed<Op>)
    if (s.ink && p.width >= kInkColumns) {
      WalkUnscaledOnPath<true, kH, kV>(p, s, d, op);
      return;
    }
  WalkUnscaledOnPath<false, kH, kV>(p, s, d, op);
}

}  // namespace

// Read by every unscaled and rotated draw, on whichever thread draws.
int pathInUse = PathWidest();

}  // namespace blitcore

int BlitPathSupported(int path) { return blitcore::PathSupported(path) ? 1 : 0; }

int BlitPathCurrent() { return blitcore::pathInUse; }

int BlitPathSetForTests(int path) {
  if (!blitcore::PathSupported(path)) return 0;
  blitcore::pathInUse = path;
  return 1;
}

// ============================================================================
// Members
// ============================================================================

#include "lib/gfx/blit_member.h"

namespace blitcore {

template <bool kH, bool kV>
void UnscaledMember(SprArchive *archive, int slot, SprImage *image, int x, int y, Mode mode, const ModeArgs &m) {
  if (!BlitFoldAlphaMode(&mode, m)) return;
  Clip clip;
  if (!image || !BlitClip(&clip)) return;
  UnscaledPlan plan;
  if (!UnscaledPlanMake(image->width, image->height, image->xAxis, image->yAxis, x, y, kH, kV, clip, &plan))
    return;
  BlitSources s;
  if (!BlitFetch(archive, slot, image, mode, clip, &s)) return;
  if (mode == kModeNormal) WalkUnscaled<kH, kV>(plan, s.src, s.dst, OpNormal{s.colours});  // the common draw, direct
  else BlitWithOp(mode, m, s, [&](const auto &op) { WalkUnscaled<kH, kV>(plan, s.src, s.dst, op); });
}

template void UnscaledMember<false, false>(SprArchive *, int, SprImage *, int, int, Mode, const ModeArgs &);
template void UnscaledMember<true, false>(SprArchive *, int, SprImage *, int, int, Mode, const ModeArgs &);
template void UnscaledMember<false, true>(SprArchive *, int, SprImage *, int, int, Mode, const ModeArgs &);
template void UnscaledMember<true, true>(SprArchive *, int, SprImage *, int, int, Mode, const ModeArgs &);

}  // namespace blitcore

using namespace blitcore;

// The member on the image in the slot.
template <bool kH, bool kV>
static void Unscaled(SprArchive *a, int slot, int x, int y, Mode mode, const ModeArgs &m) {
  UnscaledMember<kH, kV>(a, slot, BlitImage(a, slot), x, y, mode, m);
}

static ModeArgs Alpha(int a, int b) {
  ModeArgs m;
  m.srcFactor = a;
  m.dstFactor = b;
  return m;
}

void BlitNormal(SprArchive *a, int slot, int x, int y) { Unscaled<false, false>(a, slot, x, y, kModeNormal, {}); }
void BlitNormalH(SprArchive *a, int slot, int x, int y) { Unscaled<true, false>(a, slot, x, y, kModeNormal, {}); }
void BlitNormalV(SprArchive *a, int slot, int x, int y) { Unscaled<false, true>(a, slot, x, y, kModeNormal, {}); }
void BlitNormalHV(SprArchive *a, int slot, int x, int y) { Unscaled<true, true>(a, slot, x, y, kModeNormal, {}); }
void BlitOpaque(SprArchive *a, int slot, int x, int y) { Unscaled<false, false>(a, slot, x, y, kModeOpaque, {}); }
void BlitAdd(SprArchive *a, int slot, int x, int y) { Unscaled<false, false>(a, slot, x, y, kModeAdd, {}); }
void BlitAddH(SprArchive *a, int slot, int x, int y) { Unscaled<true, false>(a, slot, x, y, kModeAdd, {}); }
void BlitAddV(SprArchive *a, int slot, int x, int y) { Unscaled<false, true>(a, slot, x, y, kModeAdd, {}); }
void BlitAddHV(SprArchive *a, int slot, int x, int y) { Unscaled<true, true>(a, slot, x, y, kModeAdd, {}); }
void BlitSub(SprArchive *a, int slot, int x, int y) { Unscaled<false, false>(a, slot, x, y, kModeSub, {}); }
void BlitSubH(SprArchive *a, int slot, int x, int y) { Unscaled<true, false>(a, slot, x, y, kModeSub, {}); }
void BlitSubV(SprArchive *a, int slot, int x, int y) { Unscaled<false, true>(a, slot, x, y, kModeSub, {}); }
void BlitSubHV(SprArchive *a, int slot, int x, int y) { Unscaled<true, true>(a, slot, x, y, kModeSub, {}); }
void BlitAddAlpha(SprArchive *a, int slot, int x, int y, int sf, int df) {
  Unscaled<false, false>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
void BlitAddAlphaH(SprArchive *a, int slot, int x, int y, int sf, int df) {
  Unscaled<true, false>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
void BlitAddAlphaV(SprArchive *a, int slot, int x, int y, int sf, int df) {
  Unscaled<false, true>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
void BlitAddAlphaHV(SprArchive *a, int slot, int x, int y, int sf, int df) {
  Unscaled<true, true>(a, slot, x, y, kModeAlpha, Alpha(sf, df));
}
