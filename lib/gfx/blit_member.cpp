// What every blitter member shares: the alpha table of a blend, the image,
// clip and pixel sources of one draw, and the blend names of definitions.
#include "lib/gfx/blit_member.h"

#include <algorithm>

namespace blitcore {

const uint16_t *AlphaTable(const uint16_t *palette, int colourCount, int srcFactor, uint16_t out[256]) {
  if (srcFactor == 256) return palette;
  std::memset(out, 0, 256 * sizeof(uint16_t));
  if (srcFactor == 0) return out;
  int n = std::min(colourCount, 256);
  for (int i = 1; i < n; i++) out[i] = (uint16_t)Scale565(palette[i], (uint32_t)srcFactor);
  return out;
}

SprImage *BlitImage(SprArchive *archive, int slot) {
  return SprArchiveImage(archive, slot);
}

int BlitClip(Clip *clip) {
  SprImage *target = BlitImage(ScreenCurTarget, ScreenCurImage);
  if (!target) return 0;
  clip->l = std::max(ScreenClipLeft, 0);
  clip->t = std::max(ScreenClipTop, 0);
  clip->r = std::min(ScreenClipRight, target->width - 1);
  clip->b = std::min(ScreenClipBottom, target->height - 1);
  return 1;
}

int BlitFetch(SprArchive *archive, int slot, const SprImage *image, Mode mode, const Clip &clip,
              BlitSources *out) {
  const unsigned char *src = SprImageGetPixels(archive, slot);
  if (!src || !image->rowTable) return 0;
  SprImage *target = BlitImage(ScreenCurTarget, ScreenCurImage);
  // The walks write one 16-bit word per target pixel.
  if (!target || !target->rowTable || (target->bitsPerPixel != 15 && target->bitsPerPixel != 16)) return 0;
  unsigned char *dst = SprImageGetPixels(ScreenCurTarget, ScreenCurImage);
  if (!dst) return 0;
  out->src = SrcView{src, image->rowTable, image->width, image->height, image->xAxis, image->yAxis};
  out->dst = DstView{dst, target->rowTable, clip};
  out->colours = nullptr;
  out->colourCount = image->colourCount;
  if (mode == kModeShadow) return 1;
  PalRecord *pal = archive->palOverride;
  if (pal) PalRefresh(pal);
  else pal = SprArchiveGetPal(archive, image->palSlot);
  if (!pal) return 0;
  out->colours = pal->table;
  return 1;
}

}  // namespace blitcore

int BlitTransParse(const char *name, int *srcFactor, int *dstFactor) {
  if (!name || !*name || StrEqualNoCase(name, "default")) return kBlendDefault;
  if (StrEqualNoCase(name, "none")) return kBlendNone;
  if (StrEqualNoCase(name, "add")) return kBlendAdd;
  if (StrEqualNoCase(name, "addalpha")) return kBlendAddAlpha;
  if (StrEqualNoCase(name, "add1")) {
    if (srcFactor) *srcFactor = 256;
    if (dstFactor) *dstFactor = 128;
    return kBlendAddAlpha;
  }
  if (StrEqualNoCase(name, "sub")) return kBlendSub;
  return kBlendUnknown;
}
