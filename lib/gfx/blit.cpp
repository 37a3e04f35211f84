// Blend modes and unscaled blits.
#include "lib/gfx/blit_internal.h"

#include <algorithm>

namespace blitcore {

// Prepares blits: a palette scaled by a blend factor, and the clipped rectangle of an unscaled
// image. Factor 256 returns the palette itself with out unwritten, so callers must use the
// returned pointer.
const uint16_t *AlphaTable(const uint16_t *palette, int colourCount, int srcFactor, uint16_t out[256]) {
  if (srcFactor == 256) return palette;
  std::memset(out, 0, 256 * sizeof(uint16_t));
  if (srcFactor == 0) return out;
  int n = std::min(colourCount, 256);
  for (int i = 1; i < n; i++) out[i] = (uint16_t)Scale565(palette[i], (uint32_t)srcFactor);
  return out;
}

int UnscaledPlanMake(int w, int h, int ax, int ay, int x, int y, bool flipH, bool flipV,
                     const Clip &clip, UnscaledPlan *out) {
  if (w <= 0 || h <= 0) return 0;
  // Flipping mirrors the axis too: with w 10, ax 2 and x 100, left is 98 plain and 93 flipped.
  int64_t left = flipH ? (int64_t)x - ((int64_t)w - 1 - ax) : (int64_t)x - ax;
  int64_t top = flipV ? (int64_t)y - ((int64_t)h - 1 - ay) : (int64_t)y - ay;
  // The clip's right and bottom edges are inclusive.
  if (top > clip.b || top + h <= clip.t || left > clip.r || left + w <= clip.l) return 0;
  int64_t l = std::max<int64_t>(left, clip.l), r = std::min<int64_t>(left + w - 1, clip.r);
  int64_t t = std::max<int64_t>(top, clip.t), b = std::min<int64_t>(top + h - 1, clip.b);
  if (r - l + 1 < 1 || b - t + 1 < 1) return 0;
  out->left = (int)l;
  out->top = (int)t;
  out->width = (int)(r - l + 1);
  out->height = (int)(b - t + 1);
  // With clip.l 0 and left -3, three columns are skipped.
  out->skipCols = left < clip.l ? (int)(clip.l - left) : 0;
  out->skipRows = top < clip.t ? (int)(clip.t - top) : 0;
  return 1;
}

}  // namespace blitcore
