// What the blitter members share between the geometry and the walk: finding
// the image, the clip, the source and target pixels and the colour table, and
// choosing the pixel operation of a blend mode.
#ifndef KORVA_LIB_GFX_BLIT_MEMBER_H
#define KORVA_LIB_GFX_BLIT_MEMBER_H

#include "lib/gfx/blit_internal.h"
#include "lib/gfx/gfx.h"

namespace blitcore {

enum Mode { kModeNormal, kModeOpaque, kModeAdd, kModeSub, kModeAlpha, kModeShadow };

struct ModeArgs {
  int srcFactor = 256, dstFactor = 0;  // AddAlpha
  int shadow = 0;                      // Shadow: RGB565 colour
};

// AddAlpha with the factor pairs that equal another mode draws as that mode
// (256/0 Normal, 256/256 Add); 0/256 leaves the target as it is. Returns 0
// when the draw changes nothing, else 1 with mode possibly replaced.
inline int BlitFoldAlphaMode(Mode *mode, const ModeArgs &m) {
  if (*mode != kModeAlpha) return 1;
  if (m.srcFactor == 256 && m.dstFactor == 0) *mode = kModeNormal;
  else if (m.srcFactor == 256 && m.dstFactor == 256) *mode = kModeAdd;
  else if (m.srcFactor == 0 && m.dstFactor == 256) return 0;
  return 1;
}

// The image in the archive's slot; null when the slot holds no image.
inline SprImage *BlitImage(SprArchive *archive, int slot) { return SprArchiveImage(archive, slot); }

// The selected target takes the walks' 16-bit words: 15 or 16 bits deep, with
// pixels and row offsets (kept when it was selected).
inline bool BlitTargetOk() {
  return ScreenTargetPixels && ScreenTargetRows && (ScreenTargetBpp == 15 || ScreenTargetBpp == 16);
}

// The current clip rectangle, kept inside the current target; 0 when no
// target the walks can draw on is selected.
[[gnu::always_inline]] inline int BlitClip(Clip *clip) {
  if (!BlitTargetOk()) return 0;
  clip->l = ScreenClipLeft > 0 ? ScreenClipLeft : 0;
  clip->t = ScreenClipTop > 0 ? ScreenClipTop : 0;
  clip->r = ScreenClipRight < ScreenTargetWidth - 1 ? ScreenClipRight : ScreenTargetWidth - 1;
  clip->b = ScreenClipBottom < ScreenTargetHeight - 1 ? ScreenClipBottom : ScreenTargetHeight - 1;
  return 1;
}

// Pixels and colours of a draw, fetched after the geometry said it draws.
struct BlitSources {
  SrcView src;
  DstView dst;
  const uint16_t *colours;  // null for Shadow
  int colourCount;
};

// Source pixels, then target pixels, then (unless Shadow) the palette: the
// archive's override, else the image's palette slot, each refreshed. 0 when
// any of them is missing: such a draw draws nothing. The clip comes from
// BlitClip, which checked the target.
[[gnu::always_inline]] inline int BlitFetch(SprArchive *archive, int slot, const SprImage *image, Mode mode,
                                            const Clip &clip, BlitSources *out) {
  const SprRowInk *ink = nullptr;
  const unsigned char *src = image->storageKind == kSprRaw ? static_cast<const unsigned char *>(image->data)
                                                           : SprImageGetPixelsInk(archive, slot, &ink);
  if (!src || !image->rowTable || !BlitTargetOk()) return 0;
  out->src = SrcView{src, image->rowTable, image->width, image->height, image->xAxis, image->yAxis, ink};
  out->dst = DstView{ScreenTargetPixels, ScreenTargetRows, clip};
  out->colours = nullptr;
  out->colourCount = image->colourCount;
  if (mode == kModeShadow) return 1;
  PalRecord *pal = archive->palOverride;
  if (!pal) {
    pal = static_cast<PalRecord *>(TableGet(archive->palettes, image->palSlot));
    if (!pal || !pal->colours) return 0;
  }
  // Up to date unless an effect changed since its last rebuild.
  if (pal->stamp != (PalGlobal ? PalGlobal->stamp : 0) || (pal->flags & (kPalTouched | kPalRebuild))) PalRefresh(pal);
  out->colours = pal->table;
  return 1;
}

// Calls walk(op) with the pixel operation of the mode over the fetched colours.
template <class Walk>
void BlitWithOp(Mode mode, const ModeArgs &m, const BlitSources &s, Walk &&walk) {
  switch (mode) {
    case kModeNormal: walk(OpNormal{s.colours}); break;
    case kModeOpaque: walk(OpOpaque{s.colours}); break;
    case kModeAdd: walk(OpAdd{s.colours}); break;
    case kModeSub: walk(OpSub{s.colours}); break;
    case kModeShadow: {
      uint32_t c = (uint32_t)m.shadow;
      walk(OpShadow{c & kR, c & kG, c & kB});
      break;
    }
    case kModeAlpha: {
      uint16_t scratch[256];
      const uint16_t *tab = AlphaTable(s.colours, s.colourCount, m.srcFactor, scratch);
      if (m.dstFactor == 0) walk(OpNormal{tab});
      else WithAlphaOp(tab, m.srcFactor, m.dstFactor, walk);
      break;
    }
  }
}

// The members by geometry, mode and flip (blit_unscaled.cpp, blit_stretch.cpp, blit_rotate.cpp).
// The unscaled member takes the image its caller found (null draws nothing).
template <bool kH, bool kV>
void UnscaledMember(SprArchive *archive, int slot, SprImage *image, int x, int y, Mode mode, const ModeArgs &m);
template <bool kH, bool kV>
void StretchMember(SprArchive *archive, int slot, float x, float y, float W, float H, Mode mode,
                   const ModeArgs &m);
template <bool kMirror>
void RotateMember(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                  float q, Mode mode, const ModeArgs &m);

}  // namespace blitcore

#endif
