// Presentation's pixel conversion: the RGB565 frame written in the window's
// own format, eight (SSE2) or sixteen (AVX2) pixels at a time, exactly as the
// video library's blit writes it, and the OpenGL screen texture's RGBA bytes.
//
// The video library widens a 5- or 6-bit channel c to eight bits as
// floor(c * 255 / max). Its blit onto the four 32-bit orders with byte-wide
// channels (ARGB, ABGR, RGBA, BGRA, each also without alpha) reads two
// tables, one per byte of the source pixel, so green is widened in two parts,
// its top three bits j and its low three k: floor(8j * 255 / 63) + 4k. Those
// blits also set every bit no colour channel holds. Every other format takes
// the widened channels cut back to its channel widths, with its alpha
// channel, when there is one, full. The OpenGL texture takes the channels'
// bits shifted to the top of their bytes.
//
// Each widening is a multiply and a shift: floor(c * 255 / 31) is
// (c * 2106) >> 8, floor(g * 255 / 63) the high half of (g << 5) * 8290,
// floor(8j * 255 / 63) that of (j << 8) * 8290, and (c * 2048) >> 8 is c << 3
// (the exhaustive tests hold every value to the blit's). The vector groups
// compute the same values 16 bits a lane; those of the 24- and 32-bit targets,
// whose multipliers are fixed, with the fewest steps each value allows (the
// baseline's two-operand instructions spend a copy on every value used twice).
#include "lib/gfx/gfx.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define KORVA_CONVERT_WIDE 1
#define KORVA_CONVERT_AVX2 __attribute__((target("avx2")))
#else
#define KORVA_CONVERT_WIDE 0
#endif

// Target pixels are stored as the processor's native words and the 24-bit and
// RGBA bytes as the low bytes of one: little-endian only.
static_assert(std::endian::native == std::endian::little, "the pixel conversion assumes a little-endian processor");

namespace {

// The byte places of red, green and blue in a 24- or 32-bit target pixel.
enum ConvertOrder {
  kOrderBgr = 0,  // blue in byte 0, green 1, red 2 (XRGB words, 24-bit RGB)
  kOrderRgb = 1,  // red in byte 0, green 1, blue 2 (XBGR words, 24-bit BGR, the OpenGL bytes)
  kOrderXbgr = 2, // blue in byte 1, green 2, red 3 (RGBX words)
  kOrderXrgb = 3, // red in byte 1, green 2, blue 3 (BGRX words)
  kOrderNone = -1 // a 16-bit target: channels at any place and width
};

// How one RGB565 pixel v becomes a target pixel: each channel widened to
// eight bits, cut to the target's width (loss) and moved to its place (shift).
struct ConvertFormat {
  int bytes;  // 2, 3 or 4 per target pixel
  int order;  // a ConvertOrder
  int shift[3], loss[3];  // red, green, blue
  // Red is the high half of (v & 0xF800) * mul5 shifted down 3, blue
  // ((v & 0x1F) * mul5) >> 8: 2106 widens, 2048 shifts.
  uint16_t mul5;
  // Green is the high half of (v & greenA) * mulA plus that of (v & greenB) * mulB.
  uint16_t greenA, mulA, greenB, mulB;
  uint32_t fill;  // bits set in every target pixel
};

constexpr uint16_t kMaskR = 0xF800, kMaskB = 0x001F;
constexpr uint16_t kWiden5 = 2106, kShift5 = 2048;
constexpr uint16_t kWiden6 = 8290, kShift6 = 8192;
constexpr uint16_t kGreen = 0x07E0, kGreenTop = 0x0700, kGreenLow = 0x00E0;
// floor(8j * 255 / 63) is 32j + floor(8j / 21), and floor(8j / 21) the high
// half of (g << 5) * 86 for every g = 8j + k: the two-table green is
// (g << 5) >> 3 plus that.
constexpr uint16_t kTopThird = 86;

// The vector groups of the 24- and 32-bit targets take their multipliers as
// constants, one kind of group for each way those targets widen.
enum WordsKind {
  kWordsTable = 0,   // 32-bit: SDL's two-table widening
  kWordsWiden = 1,   // 24-bit: every channel widened as one
  kWordsTexture = 2  // the OpenGL bytes: channel bits shifted to the top of their bytes
};

inline uint32_t High(uint32_t a, uint32_t b) { return (a * b) >> 16; }

inline uint32_t Red8(uint32_t v, const ConvertFormat &f) { return High(v & kMaskR, f.mul5) >> 3; }
inline uint32_t Green8(uint32_t v, const ConvertFormat &f) { return High(v & f.greenA, f.mulA) + High(v & f.greenB, f.mulB); }
inline uint32_t Blue8(uint32_t v, const ConvertFormat &f) { return ((v & kMaskB) * f.mul5) >> 8; }

// One pixel; the vector groups compute exactly this.
inline uint32_t ConvertPixel(uint32_t v, const ConvertFormat &f) {
  return (Red8(v, f) >> f.loss[0]) << f.shift[0] | (Green8(v, f) >> f.loss[1]) << f.shift[1] |
         (Blue8(v, f) >> f.loss[2]) << f.shift[2] | f.fill;
}

inline void StorePixel(uint8_t *p, uint32_t v, int bytes) { std::memcpy(p, &v, static_cast<size_t>(bytes)); }

void RowPlain(const uint16_t *src, uint8_t *dst, int from, int n, const ConvertFormat &f) {
  for (int j = from; j < n; j++) StorePixel(dst + static_cast<size_t>(j) * f.bytes, ConvertPixel(src[j], f), f.bytes);
}

// A mask of `bits` ones at `shift`, as SDL describes a channel; false when the
// channel is not of that form or wider than eight bits.
bool ChannelOf(uint32_t mask, int *shift, int *loss) {
  if (!mask) return false;
  const int at = std::countr_zero(mask), bits = std::popcount(mask);
  if (bits > 8 || (mask >> at) != (1u << bits) - 1) return false;
  *shift = at;
  *loss = 8 - bits;
  return true;
}

// The order whose red, green and blue bytes are r, g and b; kOrderNone when none is.
int OrderOf(int r, int g, int b) {
  constexpr int kBytes[4][3] = {{2, 1, 0}, {0, 1, 2}, {3, 2, 1}, {1, 2, 3}};
  for (int o = 0; o < 4; o++)
    if (kBytes[o][0] == r && kBytes[o][1] == g && kBytes[o][2] == b) return o;
  return kOrderNone;
}

// The conversion that writes pixels the way the video library's blit of an
// RGB565 surface onto a surface of format d does; false for a format the
// engine leaves to that blit (paletted, channels wider than eight bits, 24-bit
// channels off byte places, 32-bit orders other than the two-table ones).
bool FormatOf(const SDL_PixelFormat *d, ConvertFormat *out) {
  if (d->palette) return false;
  ConvertFormat f{};
  f.bytes = d->BytesPerPixel;
  if (f.bytes != 2 && f.bytes != 3 && f.bytes != 4) return false;
  const uint32_t masks[3] = {d->Rmask, d->Gmask, d->Bmask};
  for (int c = 0; c < 3; c++) {
    if (!ChannelOf(masks[c], &f.shift[c], &f.loss[c])) return false;
    if (f.bytes > 2 && (f.loss[c] != 0 || f.shift[c] % 8 != 0)) return false;  // off byte places
  }
  if ((d->Rmask & d->Gmask) || (d->Rmask & d->Bmask) || (d->Gmask & d->Bmask)) return false;
  if (f.bytes == 2 && (masks[0] | masks[1] | masks[2] | d->Amask) > 0xFFFF) return false;
  const uint32_t rgb = masks[0] | masks[1] | masks[2];
  if (f.bytes > 2) {
    // Red, green and blue in the three low or (32 bits) the three high bytes:
    // the 32-bit ones are the four orders of SDL's two-table blits.
    f.order = OrderOf(f.shift[0] / 8, f.shift[1] / 8, f.shift[2] / 8);
    if (f.order == kOrderNone || (f.bytes == 3 && f.order != kOrderBgr && f.order != kOrderRgb)) return false;
  } else {
    f.order = kOrderNone;
  }
  f.mul5 = kWiden5;
  f.greenA = kGreen;
  f.mulA = kWiden6;
  if (f.bytes == 4) {
    f.greenA = kGreenTop;
    f.greenB = kGreenLow;
    f.mulB = kShift6;
    f.fill = ~rgb;
  } else if (d->Amask) {
    int ashift = 0, aloss = 0;
    if (!ChannelOf(d->Amask, &ashift, &aloss) || (d->Amask & rgb)) return false;
    f.fill = (255u >> aloss) << ashift;
  }
  *out = f;
  return true;
}

// The OpenGL screen texture: R, G, B, A bytes, channel bits at the top of each byte, alpha full.
constexpr ConvertFormat kRgbaBytes = {4, kOrderRgb, {0, 8, 16}, {0, 0, 0}, kShift5, kGreen, kShift6, 0, 0, 0xFF000000u};
// The same bits as B, G, R, A bytes, the order software OpenGL keeps its textures and windows in.
constexpr ConvertFormat kBgraBytes = {4, kOrderBgr, {16, 8, 0}, {0, 0, 0}, kShift5, kGreen, kShift6, 0, 0, 0xFF000000u};

#if KORVA_CONVERT_WIDE
// The vector groups of one instruction set: V registers of 16-bit lanes whose
// intrinsics begin with MM; PREP orders a group's source pixels so that the
// in-lane interleave of a low and a high half gives the 32-bit pixels in order.
#define KORVA_CONVERT_GROUPS(ATTR, V, MM, SI, PREP)                                                                   \
  constexpr int kGroup = sizeof(V) / 2;                                                                               \
  ATTR inline V Splat(int x) { return MM##set1_epi16(static_cast<short>(x)); }                                        \
  /* A channel's eight bits in the low byte of each lane, or in the high byte (kHigh). */                            \
  /* The channels of the 24- and 32-bit targets, their multipliers fixed by kKind (a WordsKind): */                 \
  /* eight bits in the low byte of each lane, or in the high byte (kHigh). */                                        \
  template <int kKind, bool kHigh>                                                                                    \
  ATTR inline V RedOf(V v) {                                                                                          \
    if (kKind == kWordsTexture)                                                                                       \
      return kHigh ? MM##and_##SI(v, Splat(kMaskR)) : MM##and_##SI(MM##srli_epi16(v, 8), Splat(0xF8));                \
    if (kHigh) return MM##and_##SI(MM##mullo_epi16(MM##srli_epi16(v, 11), Splat(kWiden5)), Splat(0xFF00));           \
    return MM##srli_epi16(MM##mulhi_epu16(MM##and_##SI(v, Splat(kMaskR)), Splat(kWiden5)), 3);                        \
  }                                                                                                                   \
  template <int kKind, bool kHigh>                                                                                    \
  ATTR inline V BlueOf(V v) {                                                                                         \
    if (kKind == kWordsTexture)                                                                                       \
      return kHigh ? MM##slli_epi16(v, 11) : MM##slli_epi16(MM##and_##SI(v, Splat(kMaskB)), 3);                       \
    const V p = MM##mullo_epi16(MM##and_##SI(v, Splat(kMaskB)), Splat(kWiden5));                                     \
    return kHigh ? MM##and_##SI(p, Splat(0xFF00)) : MM##srli_epi16(p, 8);                                             \
  }                                                                                                                   \
  template <int kKind, bool kHigh>                                                                                    \
  ATTR inline V GreenOf(V v) {                                                                                        \
    const V m = MM##and_##SI(v, Splat(kGreen));                                                                       \
    if (kKind == kWordsTexture) return kHigh ? MM##slli_epi16(m, 5) : MM##srli_epi16(m, 3);                           \
    const V g = kKind == kWordsWiden ? MM##mulhi_epu16(m, Splat(kWiden6))                                             \
                                     : MM##add_epi16(MM##srli_epi16(m, 3), MM##mulhi_epu16(m, Splat(kTopThird)));     \
    return kHigh ? MM##slli_epi16(g, 8) : g;                                                                          \
  }                                                                                                                   \
  /* The 16-bit target's channels, from the format's multipliers. */                                                 \
  ATTR inline V Red(V v, V m5) { return MM##srli_epi16(MM##mulhi_epu16(MM##and_##SI(v, Splat(kMaskR)), m5), 3); }     \
  ATTR inline V Blue(V v, V m5) { return MM##srli_epi16(MM##mullo_epi16(MM##and_##SI(v, Splat(kMaskB)), m5), 8); }    \
  ATTR inline V Green(V v, const ConvertFormat &f) {                                                                  \
    return MM##add_epi16(MM##mulhi_epu16(MM##and_##SI(v, Splat(f.greenA)), Splat(f.mulA)),                           \
                         MM##mulhi_epu16(MM##and_##SI(v, Splat(f.greenB)), Splat(f.mulB)));                           \
  }                                                                                                                   \
  /* Pixels 0.. of a row onto a 16-bit target; returns how many were written. */                                     \
  ATTR int Row16(const uint16_t *src, uint8_t *dst, int n, ConvertFormat f) {                                         \
    const __m128i lossR = _mm_cvtsi32_si128(f.loss[0]), lossG = _mm_cvtsi32_si128(f.loss[1]);                         \
    const __m128i lossB = _mm_cvtsi32_si128(f.loss[2]), atR = _mm_cvtsi32_si128(f.shift[0]);                          \
    const __m128i atG = _mm_cvtsi32_si128(f.shift[1]), atB = _mm_cvtsi32_si128(f.shift[2]);                           \
    const V m5 = Splat(f.mul5), fill = Splat(static_cast<int>(f.fill));                                               \
    int j = 0;                                                                                                        \
    for (; j + kGroup <= n; j += kGroup) {                                                                            \
      const V v = MM##loadu_##SI(reinterpret_cast<const V *>(src + j));                                               \
      const V r = MM##sll_epi16(MM##srl_epi16(Red(v, m5), lossR), atR);                                               \
      const V g = MM##sll_epi16(MM##srl_epi16(Green(v, f), lossG), atG);                                              \
      const V b = MM##sll_epi16(MM##srl_epi16(Blue(v, m5), lossB), atB);                                              \
      MM##storeu_##SI(reinterpret_cast<V *>(dst + 2 * static_cast<size_t>(j)),                                        \
                      MM##or_##SI(MM##or_##SI(r, g), MM##or_##SI(b, fill)));                                          \
    }                                                                                                                 \
    return j;                                                                                                         \
  }                                                                                                                   \
  /* The 32-bit pixels of the group at src, red, green and blue in bytes kR, kG and kB and every bit of */          \
  /* the fourth byte set, into out[0] and out[1]. */                                                                 \
  template <int kKind, int kR, int kG, int kB>                                                                        \
  ATTR inline void Group32(const uint16_t *src, V *out) {                                                             \
    const V v = PREP(MM##loadu_##SI(reinterpret_cast<const V *>(src)));                                               \
    const V r = RedOf<kKind, (kR & 1) != 0>(v), g = GreenOf<kKind, (kG & 1) != 0>(v);                                 \
    const V b = BlueOf<kKind, (kB & 1) != 0>(v);                                                                      \
    constexpr int kFill = 6 - kR - kG - kB;                                                                           \
    const V zero = MM##setzero_##SI(), fill = Splat(kFill & 1 ? 0xFF00 : 0x00FF);                                     \
    const V lo = MM##or_##SI(MM##or_##SI(kR < 2 ? r : zero, kG < 2 ? g : zero),                                       \
                             MM##or_##SI(kB < 2 ? b : zero, kFill < 2 ? fill : zero));                                \
    const V hi = MM##or_##SI(MM##or_##SI(kR < 2 ? zero : r, kG < 2 ? zero : g),                                       \
                             MM##or_##SI(kB < 2 ? zero : b, kFill < 2 ? zero : fill));                                \
    out[0] = MM##unpacklo_epi16(lo, hi);                                                                              \
    out[1] = MM##unpackhi_epi16(lo, hi);                                                                              \
  }                                                                                                                   \
  /* Pixels 0.. of a row onto a 32-bit target (kBytes 4) or, each pixel's low three bytes, */                        \
  /* a 24-bit one; returns how many were written. */                                                                 \
  template <int kBytes, int kKind, int kR, int kG, int kB>                                                            \
  ATTR int RowWords(const uint16_t *src, uint8_t *dst, int n) {                                                       \
    int j = 0;                                                                                                        \
    /* Two groups a step: the loop's own count and branch are a share of a group's few steps. */                     \
    for (; kBytes == 4 && j + 2 * kGroup <= n; j += 2 * kGroup) {                                                     \
      V out[4];                                                                                                       \
      Group32<kKind, kR, kG, kB>(src + j, out);                                                                       \
      Group32<kKind, kR, kG, kB>(src + j + kGroup, out + 2);                                                          \
      V *at = reinterpret_cast<V *>(dst + 4 * static_cast<size_t>(j));                                                \
      for (int q = 0; q < 4; q++) MM##storeu_##SI(at + q, out[q]);                                                    \
    }                                                                                                                 \
    for (; j + kGroup <= n; j += kGroup) {                                                                            \
      V out[2];                                                                                                       \
      Group32<kKind, kR, kG, kB>(src + j, out);                                                                       \
      if (kBytes == 4) {                                                                                              \
        V *at = reinterpret_cast<V *>(dst + 4 * static_cast<size_t>(j));                                              \
        MM##storeu_##SI(at, out[0]);                                                                                  \
        MM##storeu_##SI(at + 1, out[1]);                                                                              \
      } else {                                                                                                        \
        uint32_t px[kGroup];                                                                                          \
        std::memcpy(px, out, sizeof px);                                                                              \
        uint8_t *at = dst + 3 * static_cast<size_t>(j);                                                               \
        for (int m = 0; m < kGroup; m++) std::memcpy(at + 3 * m, &px[m], 3);                                          \
      }                                                                                                               \
    }                                                                                                                 \
    return j;                                                                                                         \
  }                                                                                                                   \
  template <int kBytes, int kKind>                                                                                    \
  ATTR int RowOrdered(const uint16_t *src, uint8_t *dst, int n, int order) {                                          \
    switch (order) {                                                                                                  \
      case kOrderBgr: return RowWords<kBytes, kKind, 2, 1, 0>(src, dst, n);                                           \
      case kOrderRgb: return RowWords<kBytes, kKind, 0, 1, 2>(src, dst, n);                                           \
      case kOrderXbgr: return RowWords<kBytes, kKind, 3, 2, 1>(src, dst, n);                                          \
      default: return RowWords<kBytes, kKind, 1, 2, 3>(src, dst, n);                                                  \
    }                                                                                                                 \
  }                                                                                                                   \
  /* Pixels 0.. of a row; returns how many were written. */                                                          \
  ATTR int Row(const uint16_t *src, uint8_t *dst, int n, const ConvertFormat &f) {                                    \
    switch (f.bytes) {                                                                                                \
      case 2: return Row16(src, dst, n, f);                                                                           \
      case 3: return RowOrdered<3, kWordsWiden>(src, dst, n, f.order);                                                \
      default:                                                                                                        \
        return f.mul5 == kShift5 ? RowOrdered<4, kWordsTexture>(src, dst, n, f.order)                                 \
                                 : RowOrdered<4, kWordsTable>(src, dst, n, f.order);                                  \
    }                                                                                                                 \
  }

namespace sse2 {
#define KORVA_CONVERT_IN_ORDER(v) (v)
KORVA_CONVERT_GROUPS(, __m128i, _mm_, si128, KORVA_CONVERT_IN_ORDER)
#undef KORVA_CONVERT_IN_ORDER
}  // namespace sse2

namespace avx2 {
// The interleave works inside each 128-bit half: with the middle quarters of
// the group swapped, pixels 0-7 come out of the low interleave and 8-15 of the
// high one.
#define KORVA_CONVERT_SWAP_MIDDLE(v) _mm256_permute4x64_epi64((v), 0xD8)
KORVA_CONVERT_GROUPS(KORVA_CONVERT_AVX2, __m256i, _mm256_, si256, KORVA_CONVERT_SWAP_MIDDLE)
#undef KORVA_CONVERT_SWAP_MIDDLE
}  // namespace avx2
#endif

// Rows of n pixels from src (srcPitch bytes apart) to dst (dstPitch apart).
void ConvertRows(const uint8_t *src, size_t srcPitch, uint8_t *dst, size_t dstPitch, int n, int rows,
                 const ConvertFormat &f) {
#if KORVA_CONVERT_WIDE
  // AVX-512 processors take the AVX2 groups.
  const bool wide = BlitPathCurrent() >= kBlitPathAvx2;
#endif
  for (int y = 0; y < rows; y++) {
    const uint16_t *s = reinterpret_cast<const uint16_t *>(src + static_cast<size_t>(y) * srcPitch);
    uint8_t *d = dst + static_cast<size_t>(y) * dstPitch;
    int j = 0;
#if KORVA_CONVERT_WIDE
    j = wide ? avx2::Row(s, d, n, f) : sse2::Row(s, d, n, f);
#endif
    RowPlain(s, d, j, n, f);
  }
}

bool IsRgb565(const SDL_PixelFormat *f) {
  return f->BytesPerPixel == 2 && !f->palette && f->Rmask == 0xF800 && f->Gmask == 0x07E0 && f->Bmask == 0x001F &&
         f->Amask == 0;
}

}  // namespace

int ScreenConvertSupports(const SDL_PixelFormat *format) {
  ConvertFormat f;
  // Onto RGB565 SDL's blit is a copy, with streaming stores where aligned: it stays SDL's.
  return format && !IsRgb565(format) && FormatOf(format, &f) ? 1 : 0;
}

int ScreenConvertBlit(SDL_Surface *frame, SDL_Surface *dst, int x, int y) {
  if (!frame || !dst || !IsRgb565(frame->format) || !ScreenConvertSupports(dst->format)) return 0;
  // A colour key or surface alpha would make the blit blend or skip pixels.
  if (frame->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) return 0;
  ConvertFormat f;
  FormatOf(dst->format, &f);
  // Clipped to the target's clip rectangle as the blit clips.
  const SDL_Rect &clip = dst->clip_rect;
  const int left = std::max(x, static_cast<int>(clip.x)), top = std::max(y, static_cast<int>(clip.y));
  const int right = std::min(x + frame->w, clip.x + static_cast<int>(clip.w));
  const int bottom = std::min(y + frame->h, clip.y + static_cast<int>(clip.h));
  if (left >= right || top >= bottom) return 1;
  const bool lockDst = SDL_MUSTLOCK(dst), lockFrame = SDL_MUSTLOCK(frame);
  if (lockDst && SDL_LockSurface(dst) < 0) return 0;
  if (lockFrame && SDL_LockSurface(frame) < 0) {
    if (lockDst) SDL_UnlockSurface(dst);
    return 0;
  }
  const uint8_t *src = static_cast<const uint8_t *>(frame->pixels) + static_cast<size_t>(top - y) * frame->pitch +
                       static_cast<size_t>(left - x) * 2;
  uint8_t *out = static_cast<uint8_t *>(dst->pixels) + static_cast<size_t>(top) * dst->pitch +
                 static_cast<size_t>(left) * f.bytes;
  ConvertRows(src, frame->pitch, out, dst->pitch, right - left, bottom - top, f);
  if (lockFrame) SDL_UnlockSurface(frame);
  if (lockDst) SDL_UnlockSurface(dst);
  return 1;
}

void ScreenConvertToRgba(SDL_Surface *frame, unsigned char *rgba) {
  if (SDL_MUSTLOCK(frame)) SDL_LockSurface(frame);
  ConvertRows(static_cast<const uint8_t *>(frame->pixels), frame->pitch, rgba, static_cast<size_t>(frame->w) * 4,
              frame->w, frame->h, kRgbaBytes);
  if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
}

void ScreenConvertToBgra(SDL_Surface *frame, int x, int y, int w, int h, unsigned char *out, size_t outPitch) {
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > frame->w || y + h > frame->h) return;
  if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) < 0) return;
  const uint8_t *src = static_cast<const uint8_t *>(frame->pixels) + static_cast<size_t>(y) * frame->pitch +
                       static_cast<size_t>(x) * 2;
  ConvertRows(src, frame->pitch, out, outPitch, w, h, kBgraBytes);
  if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
}
