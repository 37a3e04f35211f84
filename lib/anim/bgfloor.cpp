// Parallax floors: per-row tables built at load time and the row rasteriser
// that draws them straight into the 16-bit render target.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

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

// One segment: count target pixels from column 0, source pixels from src
// stepped in 16.16 fixed point from position s; put(k, c) takes column k's
// source index c (only those not 0 when kMasked). The source index never
// passes last.
template <bool kMasked, bool kUnit, class Put>
void Segment(int count, const unsigned char *__restrict src, float s, int32_t step, int64_t last, Put put) {
  int64_t idx = UtilTruncToInt(s);
  if (kUnit) {
    if (idx + count - 1 > last) {
      // As the stepped form: hold the row's last pixel past its end.
      for (int k = 0; k < count; k++) {
        const unsigned char c = src[std::min<int64_t>(idx + k, last)];
        if (!kMasked || c) put(k, c);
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
        if (!kMasked || c) put(k + n, c);
      }
    }
    for (; k < count; k++) {
      const unsigned char c = from[k];
      if (!kMasked || c) put(k, c);
    }
    return;
  }
  int64_t acc = UtilTruncToInt((s - std::trunc(s)) * 65536.0f + (float)step);
  const int64_t lastIdx = count >= 2 ? idx + ((acc + (int64_t)(count - 2) * step) >> 16) : idx;
  if (idx < 0 || lastIdx > last) {
    // Only reached by rounding at the row's very end: hold the last pixel.
    for (int k = 0; k < count; k++) {
      const unsigned char c = src[std::clamp<int64_t>(idx, 0, last)];
      if (!kMasked || c) put(k, c);
      idx += acc >> 16;
      acc = (acc & 0xFFFF) + step;
    }
    return;
  }
  if (count < 1) return;
  const unsigned char c0 = src[idx];
  if (!kMasked || c0) put(0, c0);
  // Stepping idx by acc >> 16 and carrying acc's fraction on is adding step
  // to the 16.16 position q = idx + (acc - step) / 65536: from the second
  // pixel on, pixel k takes the whole part of q + k step (the first takes idx
  // itself, which q's whole part may pass when acc was rounded up). So each
  // position follows from k alone, not from the pixel before.
  const int64_t q = idx * 65536 + acc - step;
  for (int k = 1; k < count; k++) {
    const unsigned char c = src[(q + (int64_t)k * step) >> 16];
    if (!kMasked || c) put(k, c);
  }
}

// Where one floor row draws: from column left to right, then (tiled) copies
// of lwInt columns from right + 1 to the clip's right edge; s is the source
// position at left. `draws` is false when the row draws nothing.
struct FloorRow {
  bool draws;
  bool tiled;
  int64_t left, right, lwInt;
  float s;
};

// The fixed values of one draw of a floor, and the rows it draws.
struct FloorWalk {
  Target t;
  const uint16_t *colours;
  PalRecord *pal;
  int64_t top, h;
  int32_t step, w0;
  float xs, d, px, ax;
  int W;
};

bool FloorWalkMake(BGSet *set, BGLayer *layer, float fx, float fy, FloorWalk *f) {
  SprImage *image = SprArchiveImage(set->sprites, layer->imageSlot);
  if (!image || !layer->rowWidths || !layer->rowPixels) return false;
  // A top row of no width leaves nothing to scale the other rows by.
  if (layer->topWidth == 0) return false;
  const float kx = layer->scaleX, ky = layer->scaleY;
  const float xs = fx * kx, ys = fy * ky;
  // A mirrored scale would walk the rows upward out of the sprite.
  if (!(xs > 0.0f) || !(ys > 0.0f)) return false;
  const float px = layer->posX * kx, py = layer->posY * ky;
  const int32_t ax = UtilTruncToInt((float)image->xAxis * xs);
  const int32_t ay = UtilTruncToInt((float)image->yAxis * ys);
  if (!SprImageGetPixels(set->sprites, layer->imageSlot)) return false;
  PalRecord *pal = SprArchiveGetPal(set->sprites, image->palSlot);
  if (!pal) return false;
  f->pal = pal;
  f->colours = pal->table;
  if (!TargetOf(&f->t)) return false;
  f->top = UtilTruncToInt(std::floor(py - (float)ay + 0.5f));
  if (f->top > f->t.b) return false;
  f->W = ScreenTargetWidth;
  f->h = layer->spriteHeight;
  f->w0 = layer->rowWidths[0];
  f->d = 1.0f / ys;
  f->step = UtilTruncToInt(65536.0f / xs);
  f->xs = xs;
  f->px = px;
  f->ax = (float)ax;
  return true;
}

FloorRow FloorRowOf(const BGLayer *layer, const FloorWalk &f, int64_t j) {
  const Target &t = f.t;
  const float xs = f.xs, px = f.px;
  const int32_t wj = layer->rowWidths[j];
  const float lw = (float)wj * xs;
  const int32_t lwInt = UtilTruncToInt(lw);
  if (lwInt <= 0) return FloorRow{};
  int64_t left;
  if (layer->explicitWidths) {
    left = UtilTruncToInt((px - (float)f.w0 * xs / 2.0f) * (float)wj / (float)f.w0 + (float)(f.W / 2));
  } else {
    const float sj = 1.0f + (layer->widthRatio - 1.0f) * (float)(j + 1) / (float)f.h;
    left = UtilTruncToInt(sj * px + (float)(f.W / 2) - f.ax);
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
  return FloorRow{right >= t.l && left <= t.r, tiled, left, right, lwInt, s};
}

// Calls row(y, j, m) for each run of m target rows from y, inside the clip,
// that take sprite row j.
template <class Row>
void FloorRows(const FloorWalk &f, Row row) {
  float a = 0.0f;
  int64_t j = 0;
  int64_t y = f.top;
  if (y < f.t.t) {
    SkipRows(a, j, f.d, f.t.t - y, f.h);
    y = f.t.t;
  }
  while (y <= f.t.b && j < f.h) {
    const int64_t from = y, rowJ = j;
    do {
      RowStep(a, j, f.d);
      y++;
    } while (j == rowJ && y <= f.t.b);
    row(from, rowJ, (int)(y - from));
  }
}

// The source indices of one segment, one a target column from idx: as
// Segment gives them, with whole runs copied where it takes the sprite's
// pixels one after another or each twice. idx[count] may be written.
template <bool kUnit>
void SampleIndices(uint8_t *idx, int count, const unsigned char *src, float s, int32_t step, int64_t last) {
  if (count < 1) return;
  const int64_t first = UtilTruncToInt(s);
  if (kUnit) {
    if (first >= 0 && first + count - 1 <= last) {
      std::memcpy(idx, src + first, (size_t)count);
      return;
    }
  } else if (step == 32768 && count >= 2 && first >= 0) {
    const int64_t acc = UtilTruncToInt((s - std::trunc(s)) * 65536.0f + (float)step);
    const int64_t lastIdx = first + ((acc + (int64_t)(count - 2) * step) >> 16);
    if (lastIdx <= last) {
      // From the second column on, column k takes pixel b + (a + k) / 2 of
      // q = first + (acc - step) / 65536 = b + a / 2 + less than a half:
      // the pixels from b, each twice, from column -a on.
      const int64_t q = first * 65536 + acc - step;
      const int64_t b = q >> 16;
      const int a = (int)((q >> 15) & 1);
      uint8_t *out = idx - a;
      const uint8_t before = idx[-1];  // the column before: another segment's, or the scratch's pad
      const int pairs = (a + count + 1) / 2;  // pixels b .. b + pairs - 1
      int i = 0;
      for (; i + 8 <= pairs && b + i + 7 <= last; i += 8) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i), _mm_unpacklo_epi8(v, v));
      }
      for (; i < pairs; i++) {
        const unsigned char c = src[std::min<int64_t>(b + i, last)];
        out[2 * i] = c;
        if (2 * i + 1 - a < count) out[2 * i + 1] = c;
      }
      idx[-1] = before;
      idx[0] = src[first];
      return;
    }
  }
  Segment<false, kUnit>(count, src, s, step, last, [idx](int k, unsigned char c) { idx[k] = c; });
}

// Widest row a floor samples once and draws through the blitter's unscaled
// rows; wider rows are drawn column by column.
constexpr int kFloorScratch = 4096;
// Most target rows one such draw covers.
constexpr int kFloorRunMax = 64;

// A one-image archive whose image is a sampled floor row repeated m times,
// drawn by the blitter in the floor's palette. Floors are drawn on one
// thread, the one that draws the frame.
SprArchive *rowArchive = nullptr;
int rowSlot = -1;
const uint32_t kRunRows[kFloorRunMax] = {};

SprImage *RowImage() {
  if (!rowArchive) {
    SprArchive *a = SprArchiveCreate(1, 0);
    SprImage image{};
    if (!a || !SprArchiveAddImage(a, &image, 0, 0)) {
      SprArchiveFree(a);
      return nullptr;
    }
    rowArchive = a;
    rowSlot = TableFind(a->images, 0, 0);
  }
  return SprArchiveImage(rowArchive, rowSlot);
}

}  // namespace

int BGFloorRowsAtOnceForTests = 1;

namespace {

template <bool kMasked, bool kUnit>
void DrawFloor(BGSet *set, BGLayer *layer, float fx, float fy) {
  FloorWalk f;
  if (!FloorWalkMake(set, layer, fx, fy, &f)) return;
  const Target &t = f.t;
  const uint16_t *colours = f.colours;
  const int32_t step = f.step;
  // The blitter draws on the selected target inside the clip: the rows go
  // through it when that is the target and clip the walk has.
  SprImage *image = nullptr;
  if (BGFloorRowsAtOnceForTests && ScreenTargetPixels == t.pixels && ScreenTargetRows == t.rows &&
      t.r <= ScreenTargetWidth - 1 && t.b <= ScreenTargetHeight - 1 && t.r - t.l + 1 <= kFloorScratch)
    image = RowImage();
  alignas(64) uint8_t scratch[16 + kFloorScratch + 64];
  uint8_t *idx = scratch + 16;
  FloorRows(f, [&](int64_t y, int64_t j, int m) {
    const FloorRow r = FloorRowOf(layer, f, j);
    if (!r.draws) return;
    const int32_t wj = layer->rowWidths[j];
    const unsigned char *src = layer->rowPixels[j];
    const int64_t last = layer->rowsOwned ? (int64_t)std::max(wj, 0) + 3 : (int64_t)wj - 1;
    const int64_t end = r.tiled ? t.r : r.right;
    if (image) {
      // Sampled once, then drawn on its m rows: each takes the same colours
      // at the same columns.
      SampleIndices<kUnit>(idx, (int)(r.right - r.left + 1), src, r.s, step, last);
      if (r.tiled)
        for (int64_t x = r.right + 1; x <= t.r; x += r.lwInt)
          SampleIndices<kUnit>(idx + (x - r.left), (int)(std::min<int64_t>(x + r.lwInt - 1, t.r) - x + 1), src, 0.0f,
                               step, last);
      const int n = (int)(end - r.left + 1);
      *image = SprImage{};
      image->width = n;
      image->bitsPerPixel = 8;
      image->colourCount = 256;
      image->storageKind = kSprRaw;
      image->dataLength = n;
      image->data = idx;
      image->rowTable = const_cast<uint32_t *>(kRunRows);
      rowArchive->palOverride = f.pal;
      for (int done = 0; done < m; done += kFloorRunMax) {
        image->height = std::min(m - done, kFloorRunMax);
        if (kMasked) BlitNormal(rowArchive, rowSlot, (int)r.left, (int)(y + done));
        else BlitOpaque(rowArchive, rowSlot, (int)r.left, (int)(y + done));
      }
      rowArchive->palOverride = nullptr;
      image->data = nullptr;
      return;
    }
    for (int k = 0; k < m; k++) {
      uint16_t *row = (uint16_t *)(t.pixels + t.rows[y + k]);
      auto draw = [&](int64_t x0, int count, float s) {
        uint16_t *dst = row + x0;
        Segment<kMasked, kUnit>(count, src, s, step, last, [&](int c, unsigned char i) { dst[c] = colours[i]; });
      };
      draw(r.left, (int)(r.right - r.left + 1), r.s);
      if (r.tiled)
        for (int64_t x = r.right + 1; x <= t.r; x += r.lwInt)
          draw(x, (int)(std::min<int64_t>(x + r.lwInt - 1, t.r) - x + 1), 0.0f);
    }
  });
}

bool UnitScale(const BGLayer *layer, float fx) { return fx == 1.0f && layer->scaleX == 1.0f && layer->scaleY == 1.0f; }

}  // namespace

int BGParallaxFullRows(BGSet *set, BGLayer *layer, float xFactor, float yFactor, int64_t *first, int64_t *last) {
  *first = 0;
  *last = -1;
  if (!set || !layer || layer->mask == 1 || !(xFactor > 0.0f) || !(yFactor > 0.0f)) return 0;
  if (ScreenTargetBpp != 15 && ScreenTargetBpp != 16) return 0;
  SprImage *image = SprArchiveImage(set->sprites, layer->imageSlot);
  if (!image || image->bitsPerPixel != 8) return 0;
  FloorWalk f;
  if (!FloorWalkMake(set, layer, xFactor, yFactor, &f)) return 0;
  bool broken = false;
  FloorRows(f, [&](int64_t y, int64_t j, int m) {
    if (broken) return;
    const FloorRow r = FloorRowOf(layer, f, j);
    if (!r.draws || r.left != f.t.l || (r.tiled ? false : r.right != f.t.r) || (*last >= *first && y != *last + 1)) {
      broken = true;
      return;
    }
    if (*last < *first) *first = y;
    *last = y + m - 1;
  });
  return *last >= *first;
}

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
