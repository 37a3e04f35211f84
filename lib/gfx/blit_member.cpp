// What every blitter member shares: the alpha table of a blend and the blend
// names of definitions.
#include "lib/gfx/blit_member.h"

#include <algorithm>

namespace blitcore {

// Scales a palette by a blend's source factor and maps blend names to mode numbers. At factor 256
// AlphaTable returns the palette itself and leaves out unwritten; otherwise entry 0 and entries
// past colourCount are 0.
const uint16_t *AlphaTable(const uint16_t *palette, int colourCount, int srcFactor, uint16_t out[256]) {
  if (srcFactor == 256) return palette;
  std::memset(out, 0, 256 * sizeof(uint16_t));
  if (srcFactor == 0) return out;
  int n = std::min(colourCount, 256);
  for (int i = 1; i < n; i++) out[i] = (uint16_t)Scale565(palette[i], (uint32_t)srcFactor);
  return out;
}

}  // namespace blitcore

int BlitTransParse(const char *name, int *srcFactor, int *dstFactor) {
  if (!name || !*name || StrEqualNoCase(name, "default")) return kBlendDefault;
  if (StrEqualNoCase(name, "none")) return kBlendNone;
  if (StrEqualNoCase(name, "add")) return kBlendAdd;
  if (StrEqualNoCase(name, "addalpha")) return kBlendAddAlpha;
  // The one name that writes the factors; for the others, addalpha included, the caller's values
  // stay.
  if (StrEqualNoCase(name, "add1")) {
    if (srcFactor) *srcFactor = 256;
    if (dstFactor) *dstFactor = 128;
    return kBlendAddAlpha;
  }
  if (StrEqualNoCase(name, "sub")) return kBlendSub;
  return kBlendUnknown;
}
