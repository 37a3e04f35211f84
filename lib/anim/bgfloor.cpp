// Parallax floors: per-row tables built at load time and the row rasteriser
// that draws them straight into the 16-bit render target.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lib/anim/anim.h"
#include "lib/anim/bgtext.h"

// Widest row a floor may ask for; wider rows are absurd content, refused at
// load time rather than allocated.
static constexpr int64_t kFloorRowMax = 1 << 16;

int BGParallaxInit(BGSet *set, BGLayer *layer, int tileFlags, int topWidth, int bottomWidth, float yScaleStart,
                   float yScaleDelta, int explicitWidths) {
  if (!set || !layer) return 0;
  SprImage *image = SprArchiveImage(set->sprites, layer->imageSlot);
  if (!image || image->storageKind != kSprRaw || !image->data) return 0;
  const int w = image->width, h = image->height;
  if (w < 1 || h < 1) return 0;
  // Interpolating the widths divides by the row count less one.
  if (explicitWidths && h < 2) return 0;
  if ((int64_t)image->dataLength < (int64_t)w * h) return 0;
  if (explicitWidths && (std::abs((int64_t)topWidth) > kFloorRowMax || std::abs((int64_t)bottomWidth) > kFloorRowMax))
    return 0;

  layer->type = kBGLayerParallax;
  layer->tileX = tileFlags & 1;
  layer->tileY = 0;
  layer->yScaleStart = yScaleStart;
  layer->yScaleDelta = yScaleDelta;
  layer->topWidth = topWidth;
  layer->widthRatio = topWidth != 0 ? (float)bottomWidth / (float)topWidth : 0.0f;
  layer->spriteWidth = w;
  layer->spriteHeight = h;

  layer->rowWidths = (int32_t *)UtilCalloc((size_t)h, sizeof(int32_t));
  layer->rowPixels = (unsigned char **)UtilCalloc((size_t)h, sizeof(unsigned char *));
  if (!layer->rowWidths || !layer->rowPixels) return 0;
  unsigned char *pixels = (unsigned char *)image->data;
  layer->rowsOwned = explicitWidths ? 1 : 0;
  layer->explicitWidths = explicitWidths ? 1 : 0;
  for (int j = 0; j < h; j++) {
    const size_t rowStart = image->rowTable ? image->rowTable[j] : (size_t)j * (size_t)w;
    if (rowStart + (size_t)w > (size_t)image->dataLength) return 0;  // a row outside the pixels
    if (!explicitWidths) {
      layer->rowWidths[j] = w;
      layer->rowPixels[j] = pixels + rowStart;
      continue;
    }
    const double t = (double)topWidth + (double)(bottomWidth - topWidth) * (double)j / (double)(h - 1);
    const int wj = UtilTruncToInt(t);
    layer->rowWidths[j] = wj;
    unsigned char *row = (unsigned char *)UtilCalloc((size_t)std::max(wj, 0) + 4, 1);
    if (!row) return 0;
    layer->rowPixels[j] = row;
    if (image->bitsPerPixel == 8)
      for (int x = 0; x < wj; x++) row[x] = pixels[rowStart + (size_t)((int64_t)w * x / wj)];
  }
  return 1;
}

void BGParallaxDraw(BGSet *set, BGLayer *layer, float xFactor, float yFactor) {
  if (!set || !layer || !(xFactor > 0.0f) || !(yFactor > 0.0f)) return;
  if (ScreenTargetBpp != 15 && ScreenTargetBpp != 16) return;
  SprImage *image = SprArchiveImage(set->sprites, layer->imageSlot);
  if (!image || image->bitsPerPixel != 8) return;
  if (layer->mask == 1) BGParallaxDrawMasked(set, layer, xFactor, yFactor);
  else BGParallaxDrawOpaque(set, layer, xFactor, yFactor);
}

namespace {

// One row advance of the walk down the sprite: a carries the fraction.
inline void RowStep(float &a, int64_t &j, float d) {
  a = a + d;
  const int32_t n = UtilTruncToInt(a);
  j += n;
  a = a - (float)n;
}

// Takes rows target rows of the walk without drawing them, exactly as single
// steps would. While the fraction stays below 1 and inside one binary
// exponent range, each step adds the same amount (once two steps agree), so
// such runs are taken at once; a fraction the step no longer moves stays put.
void SkipRows(float &a, int64_t &j, float d, int64_t rows, int64_t h) {
  while (rows > 0 && j < h) {
    const float a1 = a + d;
    if (a1 == a) return;  // nothing changes any more
    if (a > 0.0f && a1 < 1.0f) {
      const float a2 = a1 + d;
      int e1, e2, e3;
      std::frexp(a, &e1);
      std::frexp(a1, &e2);
      std::frexp(a2, &e3);
      if (e1 == e2 && e2 == e3 && a2 < 1.0f && a1 - a == a2 - a1) {
        const double q = (double)a1 - (double)a;
        const double limit = std::min(std::ldexp(1.0, e1), 1.0);
        double m = std::floor((limit - (double)a) / q) - 2.0;
        if (m > (double)rows) m = (double)rows;
        if (m >= 1.0) {
          a = (float)((double)a + m * q);
          rows -= (int64_t)m;
          continue;
        }
      }
    }
    RowStep(a, j, d);
    rows--;
  }
}

struct Target {
  unsigned char *pixels;
  const uint32_t *rows;
  int l, t, r, b;  // clip, inside the target
};

bool TargetOf(Target *out) {
  SprImage *target = SprArchiveImage(ScreenCurTarget, ScreenCurImage);
  if (!target || !target->rowTable) return false;
  unsigned char *pixels = SprImageGetPixels(ScreenCurTarget, ScreenCurImage);
  if (!pixels) return false;
  out->pixels = pixels;
  out->rows = target->rowTable;
  out->l = std::max(ScreenClipLeft, 0);
  out->t = std::max(ScreenClipTop, 0);
  out->r = std::min(ScreenClipRight, target->width - 1);
  out->b = std::min(ScreenClipBottom, target->height - 1);
  return out->l <= out->r && out->t <= out->b;
}

// One segment: count target pixels from dst, source pixels from src stepped
// in 16.16 fixed point from position s. The source index never passes last.
template <bool kMasked, bool kUnit>
void Segment(uint16_t *__restrict dst, const unsigned char *__restrict src, int count, float s, int32_t step,
             int64_t last, const uint16_t *__restrict colours) {
  int64_t idx = UtilTruncToInt(s);
  if (kUnit) {
    if (idx + count - 1 > last) {
      // As the stepped form: hold the row's last pixel past its end.
      for (int k = 0; k < count; k++) {
        const unsigned char c = src[std::min<int64_t>(idx + k, last)];
        if (!kMasked || c) dst[k] = colours[c];
      }
      return;
    }
    // Eight source bytes at a time: a run of holes costs one test.
    const unsigned char *from = src + idx;
    int k = 0;
    for (; k + 8 <= count; k += 8) {
      uint64_t word;
      std::memcpy(&word, from + k, 8);
      if (kMasked && word == 0) continue;
      for (int n = 0; n < 8; n++) {
        const unsigned char c = (unsigned char)(word >> (8 * n));
        if (!kMasked || c) dst[k + n] = colours[c];
      }
    }
    for (; k < count; k++) {
      const unsigned char c = from[k];
      if (!kMasked || c) dst[k] = colours[c];
    }
    return;
  }
  int64_t acc = UtilTruncToInt((s - std::trunc(s)) * 65536.0f + (float)step);
  const int64_t lastIdx = count >= 2 ? idx + ((acc + (int64_t)(count - 2) * step) >> 16) : idx;
  if (idx < 0 || lastIdx > last) {
    // Only reached by rounding at the row's very end: hold the last pixel.
    for (int k = 0; k < count; k++) {
      const unsigned char c = src[std::clamp<int64_t>(idx, 0, last)];
      if (!kMasked || c) dst[k] = colours[c];
      idx += acc >> 16;
      acc = (acc & 0xFFFF) + step;
    }
    return;
  }
  if (count < 1) return;
  const unsigned char c0 = src[idx];
  if (!kMasked || c0) dst[0] = colours[c0];
  // Stepping idx by acc >> 16 and carrying acc's fraction on is adding step
  // to the 16.16 position q = idx + (acc - step) / 65536: from the second
  // pixel on, pixel k takes the whole part of q + k step (the first takes idx
  // itself, which q's whole part may pass when acc was rounded up). So each
  // position follows from k alone, not from the pixel before.
  const int64_t q = idx * 65536 + acc - step;
  for (int k = 1; k < count; k++) {
    const unsigned char c = src[(q + (int64_t)k * step) >> 16];
    if (!kMasked || c) dst[k] = colours[c];
  }
}

template <bool kMasked, bool kUnit>
void DrawFloor(BGSet *set, BGLayer *layer, float fx, float fy) {
  SprImage *image = SprArchiveImage(set->sprites, layer->imageSlot);
  if (!image || !layer->rowWidths || !layer->rowPixels) return;
  // A top row of no width leaves nothing to scale the other rows by.
  if (layer->topWidth == 0) return;
  const float kx = layer->scaleX, ky = layer->scaleY;
  const float xs = fx * kx, ys = fy * ky;
  // A mirrored scale would walk the rows upward out of the sprite.
  if (!(xs > 0.0f) || !(ys > 0.0f)) return;
  const float px = layer->posX * kx, py = layer->posY * ky;
  const int32_t ax = UtilTruncToInt((float)image->xAxis * xs);
  const int32_t ay = UtilTruncToInt((float)image->yAxis * ys);
  if (!SprImageGetPixels(set->sprites, layer->imageSlot)) return;
  PalRecord *pal = SprArchiveGetPal(set->sprites, image->palSlot);
  if (!pal) return;
  const uint16_t *colours = pal->table;
  Target t;
  if (!TargetOf(&t)) return;
  const int64_t top = UtilTruncToInt(std::floor(py - (float)ay + 0.5f));
  if (top > t.b) return;

  const int W = ScreenTargetWidth;
  const int64_t h = layer->spriteHeight;
  const int32_t w0 = layer->rowWidths[0];
  const float d = 1.0f / ys;
  const int32_t step = UtilTruncToInt(65536.0f / xs);
  float a = 0.0f;
  int64_t j = 0;
  int64_t y = top;
  if (y < t.t) {
    SkipRows(a, j, d, t.t - y, h);
    y = t.t;
  }
  for (; y <= t.b && j < h; y++) {
    const int32_t wj = layer->rowWidths[j];
    const float lw = (float)wj * xs;
    const int32_t lwInt = UtilTruncToInt(lw);
    if (lwInt > 0) {
      int64_t left;
      if (layer->explicitWidths) {
        left = UtilTruncToInt((px - (float)w0 * xs / 2.0f) * (float)wj / (float)w0 + (float)(W / 2));
      } else {
        const float sj = 1.0f + (layer->widthRatio - 1.0f) * (float)(j + 1) / (float)h;
        left = UtilTruncToInt(sj * px + (float)(W / 2) - (float)ax);
      }
      const bool tiled = layer->tileX == 1;
      if (tiled && ((float)left + lw - 1.0f < (float)t.l || left > t.l)) {
        left = (left - t.l) % lwInt + t.l;
        if (left > t.l) left = UtilTruncToInt((float)left - lw);
      }
      int64_t right = UtilTruncToInt(lw - 1.0f + (float)left);
      float s = 0.0f;
      if (left < t.l) {
        s = (float)(t.l - left) / xs;
        left = t.l;
      }
      if (right > t.r) right = t.r;
      if (right >= t.l && left <= t.r) {
        uint16_t *row = (uint16_t *)(t.pixels + t.rows[y]);
        const unsigned char *src = layer->rowPixels[j];
        const int64_t last = layer->rowsOwned ? (int64_t)std::max(wj, 0) + 3 : (int64_t)wj - 1;
        Segment<kMasked, kUnit>(row + left, src, (int)(right - left + 1), s, step, last, colours);
        if (tiled) {
          for (int64_t x = right + 1; x <= t.r; x += lwInt) {
            const int64_t end = std::min<int64_t>(x + lwInt - 1, t.r);
            Segment<kMasked, kUnit>(row + x, src, (int)(end - x + 1), 0.0f, step, last, colours);
          }
        }
      }
    }
    RowStep(a, j, d);
  }
}

bool UnitScale(const BGLayer *layer, float fx) { return fx == 1.0f && layer->scaleX == 1.0f && layer->scaleY == 1.0f; }

}  // namespace

void BGParallaxDrawMasked(BGSet *set, BGLayer *layer, float xFactor, float yFactor) {
  if (!set || !layer) return;
  if (UnitScale(layer, xFactor)) BGParallaxDrawMaskedUnscaled(set, layer, xFactor, yFactor);
  else DrawFloor<true, false>(set, layer, xFactor, yFactor);
}

void BGParallaxDrawOpaque(BGSet *set, BGLayer *layer, float xFactor, float yFactor) {
  if (!set || !layer) return;
  if (UnitScale(layer, xFactor)) BGParallaxDrawOpaqueUnscaled(set, layer, xFactor, yFactor);
  else DrawFloor<false, false>(set, layer, xFactor, yFactor);
}

void BGParallaxDrawMaskedUnscaled(BGSet *set, BGLayer *layer, float xFactor, float yFactor) {
  if (set && layer) DrawFloor<true, true>(set, layer, xFactor, yFactor);
}

void BGParallaxDrawOpaqueUnscaled(BGSet *set, BGLayer *layer, float xFactor, float yFactor) {
  if (set && layer) DrawFloor<false, true>(set, layer, xFactor, yFactor);
}
