// Blitter core shared by the unscaled, stretched and rotated members: views of
// the source and target pixels, the per-pixel blend operations, the geometry of
// each draw kind and the row walks. Everything here works on raw pointers and
// sizes so the loops can be tested without archives or a render target.
#ifndef KORVA_LIB_GFX_BLIT_INTERNAL_H
#define KORVA_LIB_GFX_BLIT_INTERNAL_H

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "lib/gfx/gfx.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KORVA_BLIT_WIDE 1
#else
#define KORVA_BLIT_WIDE 0
#endif

namespace blitcore {

// An 8-bit paletted source image: pixel (c, r) is pixels[rows[r] + c]. With
// ink, row r holds indices other than 0 in columns ink[r].first..last only:
// the keyed walks start and end each row there.
struct SrcView {
  const uint8_t *pixels;
  const uint32_t *rows;
  int w, h, ax, ay;
  const SprRowInk *ink = nullptr;
};

// Inclusive clip rectangle in target pixels.
struct Clip {
  int l, t, r, b;
};

// A 16-bit RGB565 target: pixel (c, r) is the word at pixels + rows[r] + 2c.
struct DstView {
  uint8_t *pixels;
  const uint32_t *rows;
  Clip clip;
};

inline uint16_t *DstRow(const DstView &d, int r) {
  return reinterpret_cast<uint16_t *>(d.pixels + d.rows[r]);
}
inline const uint8_t *SrcRow(const SrcView &s, int r) { return s.pixels + s.rows[r]; }

// ---------------------------------------------------------------------------
// Channel arithmetic on RGB565 values
// ---------------------------------------------------------------------------

constexpr uint32_t kR = 0xF800, kG = 0x07E0, kB = 0x001F;

inline uint32_t AddSat565(uint32_t d, uint32_t s) {
  uint32_t r = (d & kR) + (s & kR);
  uint32_t g = (d & kG) + (s & kG);
  uint32_t b = (d & kB) + (s & kB);
  if (r > kR) r = kR;
  if (g > kG) g = kG;
  if (b > kB) b = kB;
  return r | g | b;
}

inline uint32_t SubClamp565(uint32_t d, uint32_t s) {
  uint32_t dr = d & kR, dg = d & kG, db = d & kB;
  uint32_t sr = s & kR, sg = s & kG, sb = s & kB;
  return (dr > sr ? dr - sr : 0) | (dg > sg ? dg - sg : 0) | (db > sb ? db - sb : 0);
}

// Each channel times f / 256, rounded down (unsigned 32-bit arithmetic).
inline uint32_t Scale565(uint32_t p, uint32_t f) {
  if (f == 128) return (p >> 1) & 0x7BEF;
  return (((p & kR) * f) >> 8 & kR) | (((p & kG) * f) >> 8 & kG) | (((p & kB) * f) >> 8 & kB);
}

#if KORVA_BLIT_WIDE
// The same channel arithmetic on a register of 16-bit pixels: V is the
// register type, MM and BITS the prefix and width in the names of its
// intrinsics (_mm_ and 128 for eight pixels), ATTR the instruction set of the
// functions (empty for the baseline). Each channel is moved to the top of its
// 16-bit lane so that the lane's unsigned saturation is the channel's.
#define KORVA_BLIT_CHANNELS(ATTR, V, MM, BITS)                                                               \
  ATTR inline V Set(uint16_t v) { return MM##set1_epi16((short)v); }                                       \
  ATTR inline V AddSat(V d, V s) {                                                                         \
    const V mr = Set(0xF800), mg = Set(0x07E0);                                                            \
    V r = MM##and_si##BITS(MM##adds_epu16(MM##and_si##BITS(d, mr), MM##and_si##BITS(s, mr)), mr);         \
    V g = MM##adds_epu16(MM##slli_epi16(MM##and_si##BITS(d, mg), 5), MM##slli_epi16(MM##and_si##BITS(s, mg), 5)); \
    g = MM##and_si##BITS(MM##srli_epi16(g, 5), mg);                                                        \
    V b = MM##srli_epi16(MM##adds_epu16(MM##slli_epi16(d, 11), MM##slli_epi16(s, 11)), 11);                \
    return MM##or_si##BITS(MM##or_si##BITS(r, g), b);                                                      \
  }                                                                                                        \
  ATTR inline V SubClamp(V d, V s) {                                                                       \
    const V mr = Set(0xF800), mg = Set(0x07E0), mb = Set(0x001F);                                          \
    V r = MM##subs_epu16(MM##and_si##BITS(d, mr), MM##and_si##BITS(s, mr));                                \
    V g = MM##subs_epu16(MM##and_si##BITS(d, mg), MM##and_si##BITS(s, mg));                                \
    V b = MM##subs_epu16(MM##and_si##BITS(d, mb), MM##and_si##BITS(s, mb));                                \
    return MM##or_si##BITS(MM##or_si##BITS(r, g), b);                                                      \
  }                                                                                                        \
  /* Each channel times f / 256, rounded down, for 0 <= f < 256. */                                         \
  ATTR inline V Scale(V p, uint32_t f) {                                                                   \
    const V k = Set((uint16_t)(f << 8));                                                                   \
    V r = MM##and_si##BITS(MM##mulhi_epu16(MM##and_si##BITS(p, Set(0xF800)), k), Set(0xF800));             \
    V g = MM##and_si##BITS(MM##mulhi_epu16(MM##and_si##BITS(p, Set(0x07E0)), k), Set(0x07E0));             \
    V b = MM##and_si##BITS(MM##mulhi_epu16(MM##and_si##BITS(p, Set(0x001F)), k), Set(0x001F));             \
    return MM##or_si##BITS(MM##or_si##BITS(r, g), b);                                                      \
  }                                                                                                        \
  ATTR inline V Half(V p) { return MM##and_si##BITS(MM##srli_epi16(p, 1), Set(0x7BEF)); }

// Eight pixels at once.
namespace wide {
KORVA_BLIT_CHANNELS(, __m128i, _mm_, 128)
}  // namespace wide
#endif

// ---------------------------------------------------------------------------
// Pixel operations: op(d, i) combines target word d with source index i. The
// walks skip index 0 unless the operation says it draws it (Opaque). A blending
// operation also combines a register of target pixels with their source
// colours at once (Wide), giving exactly what op gives pixel by pixel wherever
// WideOk.
// ---------------------------------------------------------------------------

struct OpNormal {
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint16_t operator()(uint16_t, uint8_t i) const { return tab[i]; }
};
struct OpOpaque {
  static constexpr bool kDrawsZero = true;
  const uint16_t *tab;
  uint16_t operator()(uint16_t, uint8_t i) const { return tab[i]; }
};
struct OpAdd {
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint16_t operator()(uint16_t d, uint8_t i) const { return (uint16_t)AddSat565(d, tab[i]); }
#if KORVA_BLIT_WIDE
  __m128i Wide(__m128i d, __m128i s) const { return wide::AddSat(d, s); }
#endif
  bool WideOk() const { return true; }
};
struct OpSub {
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint16_t operator()(uint16_t d, uint8_t i) const { return (uint16_t)SubClamp565(d, tab[i]); }
#if KORVA_BLIT_WIDE
  __m128i Wide(__m128i d, __m128i s) const { return wide::SubClamp(d, s); }
#endif
  bool WideOk() const { return true; }
};
// Sub of one constant colour wherever the source is not transparent.
struct OpShadow {
  static constexpr bool kDrawsZero = false;
  uint32_t r, g, b;  // the colour's three masked channels
  uint16_t operator()(uint16_t d, uint8_t) const {
    uint32_t dr = d & kR, dg = d & kG, db = d & kB;
    return (uint16_t)((dr > r ? dr - r : 0) | (dg > g ? dg - g : 0) | (db > b ? db - b : 0));
  }
};
// AddAlpha with a destination factor above 0; tab is the source-scaled table.
struct OpAlphaSat {
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint32_t dstFactor;
  uint16_t operator()(uint16_t d, uint8_t i) const {
    return (uint16_t)AddSat565(Scale565(d, dstFactor), tab[i]);
  }
#if KORVA_BLIT_WIDE
  __m128i Wide(__m128i d, __m128i s) const {
    return wide::AddSat(dstFactor == 256 ? d : wide::Scale(d, dstFactor), s);
  }
#endif
  bool wideOk;  // factors in range: the eight-pixel form gives the same result
  bool WideOk() const { return wideOk; }
};
struct OpAlphaSum {  // factor sum at most 256: the channel sums cannot overflow
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint32_t dstFactor;
  uint16_t operator()(uint16_t d, uint8_t i) const {
    uint32_t dd = Scale565(d, dstFactor), s = tab[i];
    return (uint16_t)(((dd & kR) + (s & kR)) | ((dd & kG) + (s & kG)) | ((dd & kB) + (s & kB)));
  }
#if KORVA_BLIT_WIDE
  __m128i Wide(__m128i d, __m128i s) const { return _mm_add_epi16(wide::Scale(d, dstFactor), s); }
#endif
  bool wideOk;  // factors in range: the eight-pixel form gives the same result
  bool WideOk() const { return wideOk; }
};
struct OpAlphaSatHalf {
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint16_t operator()(uint16_t d, uint8_t i) const {
    return (uint16_t)AddSat565((d >> 1) & 0x7BEF, tab[i]);
  }
#if KORVA_BLIT_WIDE
  __m128i Wide(__m128i d, __m128i s) const { return wide::AddSat(wide::Half(d), s); }
#endif
  bool wideOk;  // factors in range: the eight-pixel form gives the same result
  bool WideOk() const { return wideOk; }
};
struct OpAlphaSumHalf {
  static constexpr bool kDrawsZero = false;
  const uint16_t *tab;
  uint16_t operator()(uint16_t d, uint8_t i) const {
    uint32_t dd = (d >> 1) & 0x7BEF, s = tab[i];
    return (uint16_t)(((dd & kR) + (s & kR)) | ((dd & kG) + (s & kG)) | ((dd & kB) + (s & kB)));
  }
#if KORVA_BLIT_WIDE
  __m128i Wide(__m128i d, __m128i s) const { return _mm_add_epi16(wide::Half(d), s); }
#endif
  bool wideOk;  // factors in range: the eight-pixel form gives the same result
  bool WideOk() const { return wideOk; }
};

// Source colour table of an AddAlpha draw: entry i = scale(palette[i], a) for
// 1 <= i < colourCount, 0 elsewhere. Factor 256 uses the palette's own table.
const uint16_t *AlphaTable(const uint16_t *palette, int colourCount, int srcFactor, uint16_t out[256]);

// Calls fn(op) with the AddAlpha operation for destination factor b (b > 0).
template <class Fn>
inline void WithAlphaOp(const uint16_t *tab, int srcFactor, int dstFactor, Fn &&fn) {
  bool sat = (int64_t)srcFactor + dstFactor > 256;  // factors come from content: no int overflow
  bool inRange = srcFactor >= 0 && srcFactor <= 256 && dstFactor >= 0 && dstFactor <= 256;
  if (dstFactor == 128) {
    if (sat) fn(OpAlphaSatHalf{tab, inRange});
    else fn(OpAlphaSumHalf{tab, inRange});
  } else if (sat) {
    fn(OpAlphaSat{tab, (uint32_t)dstFactor, inRange});
  } else {
    fn(OpAlphaSum{tab, (uint32_t)dstFactor, inRange && dstFactor < 256});
  }
}

// ---------------------------------------------------------------------------
// Unscaled geometry, and the eight-pixel groups every walk combines (the
// unscaled walks are in blit_vector.h)
// ---------------------------------------------------------------------------

struct UnscaledPlan {
  int left, top;          // first drawn target column and row
  int width, height;      // drawn size, both >= 1
  int skipCols, skipRows; // source columns / rows cut by the clip's left and top
};

// Placement, rejection and clipping of an unscaled draw; 0 when nothing is drawn.
// Always inline: it is most of a small draw's set-up.
[[gnu::always_inline]] inline int UnscaledPlanMake(int w, int h, int ax, int ay, int x, int y, bool flipH,
                                                  bool flipV, const Clip &clip, UnscaledPlan *out) {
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

// What a group of pixels needs of its operation: the colour of each index (all
// but Shadow), the target's pixels (all that blend), the transparency select
// (all but Opaque).
template <class Op>
constexpr bool kLooksUp = !std::is_same_v<Op, OpShadow>;
template <class Op>
constexpr bool kBlends = !std::is_same_v<Op, OpNormal> && !std::is_same_v<Op, OpOpaque>;
template <class Op>
constexpr bool kKeyed = !Op::kDrawsZero;

// The vector forms give the per-pixel results only for factors in range.
template <class Op>
bool VectorOk(const Op &op) {
  if constexpr (requires { op.WideOk(); }) return op.WideOk();
  else return true;
}

#if KORVA_BLIT_WIDE
// Eight target pixels d combined with their eight source colours s.
template <class Op>
inline __m128i Mix8(const Op &op, __m128i d, __m128i s) {
  if constexpr (std::is_same_v<Op, OpShadow>) return wide::SubClamp(d, wide::Set((uint16_t)(op.r | op.g | op.b)));
  else if constexpr (kBlends<Op>) return op.Wide(d, s);
  else return s;
}

// No byte of w is 0: a group of a keyed draw with no transparent pixel.
inline bool NoZeroByte(uint64_t w) { return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0; }

// Combines dst[0..7] with their source colours s, byte n of `order` holding
// the index for dst[n]; the pixels of index 0 stay as they are when the
// operation is keyed. No branch inside the group but one: a Normal group
// with no transparent pixel is stored without reading the target.
template <class Op>
[[gnu::always_inline]] inline void Combine8(uint16_t *dst, uint64_t order, __m128i s, const Op &op) {
  if constexpr (!kBlends<Op>) {
    if (!kKeyed<Op> || NoZeroByte(order)) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), s);
      return;
    }
  }
  __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
  __m128i r = Mix8(op, d, s);
  if constexpr (kKeyed<Op>) {
    const __m128i zero = _mm_setzero_si128();
    __m128i keep = _mm_cmpeq_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)order), zero), zero);
    r = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, r));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), r);
}

// Colours of the eight indices of w, byte n giving lane n: two chains of four,
// each colour read from the table straight into its lane.
[[gnu::always_inline]] inline __m128i Look8(const uint16_t *tab, uint64_t w) {
  uint32_t a = (uint32_t)w, b = (uint32_t)(w >> 32);
  __m128i lo = _mm_cvtsi32_si128(tab[a & 255]), hi = _mm_cvtsi32_si128(tab[b & 255]);
  lo = _mm_insert_epi16(lo, tab[(a >> 8) & 255], 1);
  hi = _mm_insert_epi16(hi, tab[(b >> 8) & 255], 1);
  a >>= 16;
  b >>= 16;
  lo = _mm_insert_epi16(lo, tab[a & 255], 2);
  hi = _mm_insert_epi16(hi, tab[b & 255], 2);
  lo = _mm_insert_epi16(lo, tab[a >> 8], 3);
  hi = _mm_insert_epi16(hi, tab[b >> 8], 3);
  return _mm_unpacklo_epi64(lo, hi);
}

// The eight indices of pixels j..j+7 of a row from src, byte n for pixel j + n;
// a flipped row is read backwards from src.
template <bool kBack>
[[gnu::always_inline]] inline uint64_t Indices8(const uint8_t *src, int j) {
  uint64_t w;
  std::memcpy(&w, kBack ? src - j - 7 : src + j, 8);
  return kBack ? __builtin_bswap64(w) : w;
}

// Keeps the two halves of sixteen indices in general registers: the compiler
// would read them as one vector and take each half out of it, which costs
// more than the second load.
[[gnu::always_inline]] inline void HoldIndices(uint64_t &w0, uint64_t &w1) { __asm__("" : "+r"(w0), "+r"(w1)); }

// The indices `order` of pixels n-8..n-1 of a row whose pixels before j
// (j > n - 8) are done: the lanes already done count as transparent when the
// operation is keyed (Opaque draws them again, to the same colours).
template <class Op>
[[gnu::always_inline]] inline uint64_t LastGroupOrder(uint64_t order, int j, int n) {
  if constexpr (kKeyed<Op>) return order & ~0ull << (8 * (8 - (n - j)));
  else return order;
}
#endif

// ---------------------------------------------------------------------------
// Sampled spans: the stretched and rotated walks gather eight source indices
// at a time, look their colours up into one vector and combine the eight with
// the target in one select, without a branch per pixel.
// ---------------------------------------------------------------------------

#if KORVA_BLIT_WIDE
template <int kLane>
inline __m128i InsertLane(__m128i v, int x) { return _mm_insert_epi16(v, x, kLane); }

// Reads the eight indices at(0..7) into *order, byte by byte (the other way
// round when kReverse), and returns their colours in the same lanes.
template <bool kReverse, class Op, class At, int... K>
inline __m128i Gather8(const Op &op, const At &at, uint64_t *order, std::integer_sequence<int, K...>) {
  __m128i c = _mm_setzero_si128();
  uint64_t o = 0;
  auto one = [&](auto lane, uint8_t i) {
    constexpr int kLane = decltype(lane)::value;
    o |= (uint64_t)i << (8 * kLane);
    if constexpr (kLooksUp<Op>) c = InsertLane<kLane>(c, op.tab[i]);
  };
  (one(std::integral_constant<int, kReverse ? 7 - K : K>{}, at(K)), ...);
  *order = o;
  return c;
}
template <bool kReverse, class Op, class At>
inline __m128i Gather8(const Op &op, const At &at, uint64_t *order) {
  return Gather8<kReverse>(op, at, order, std::make_integer_sequence<int, 8>{});
}
#endif

// ---------------------------------------------------------------------------
// Stretched geometry and walk
// ---------------------------------------------------------------------------

// Rounds v up to a whole number (in double precision), saturated to int32.
int32_t CeilToInt(float v);

// |w - W| < 0.001 and |h - H| < 0.001 (single-precision 0.001, compared in double).
bool StretchSameSize(int w, int h, float W, float H);

struct StretchPlan {
  int c0, first;          // first target column and row
  int ncols, nrows;       // both >= 1
  int64_t uWhole, u, du;  // source column start (whole part, 16-bit fraction) and step
  int64_t vWhole, v, dv;
};

// Placement, rejection, edges, offsets and steps of a stretched draw of size
// (W, H) > 0; 0 when nothing is drawn. Every sample stays inside the image.
int StretchPlanMake(int w, int h, int ax, int ay, float x, float y, float W, float H, bool flipH,
                    bool flipV, const Clip &clip, StretchPlan *out);

// One pixel at a time, the walk for operations the vector forms do not cover:
// column j samples source column uWhole + ((u + j du) >> 16) (mirrored when
// flipped) on every row, row k source row vWhole + ((v + k dv) >> 16).
template <bool kH, bool kV, class Op>
void WalkStretchPlain(const StretchPlan &p, const SrcView &s, const DstView &d, const Op &op) {
  int64_t vacc = p.v;
  for (int k = 0; k < p.nrows; k++, vacc += p.dv) {
    const int64_t sr = p.vWhole + (vacc >> 16);
    const uint8_t *src = SrcRow(s, kV ? (int)(s.h - 1 - sr) : (int)sr);
    const uint8_t *base = kH ? src + (s.w - 1 - p.uWhole) : src + p.uWhole;
    uint16_t *dst = DstRow(d, p.first + k) + p.c0;
    int64_t pos = p.u;
    for (int j = 0; j < p.ncols; j++, pos += p.du) {
      uint8_t i = kH ? base[-(pos >> 16)] : base[pos >> 16];
      if (Op::kDrawsZero || i) dst[j] = op(dst[j], i);
    }
  }
}

// The vector walks sample a source row once into a row of indices and one of
// their colours, one entry per target column, and combine every target row
// that samples that source row with the two. They go in pieces of at most
// kSpanChunk target columns; kSpanPad entries after a row's last take the
// groups that run past it.
constexpr int kSpanChunk = 1024;
constexpr int kSpanPad = 64;

// How one piece of a stretched draw, n target columns wide, samples a source
// row. At the source's own width or twice or four times it (factor 1, 2 or 4,
// steps of exactly 1 / factor), the piece reads `lanes` source columns in
// target order, lane k being source column first + k (first - k flipped), and
// target column j takes lane (phase + j) / factor. Otherwise (factor 0)
// target column j takes source column at[j].
struct StretchCols {
  int n;
  int factor, phase;
  int lanes, first;
  int32_t at[kSpanChunk];
};

// The piece of target columns j0.. of a draw on an image w wide.
template <bool kH>
void StretchColsMake(const StretchPlan &p, int w, int j0, StretchCols *c) {
  const int n = c->n = p.ncols - j0 < kSpanChunk ? p.ncols - j0 : kSpanChunk;
  const int64_t pos = p.u + (int64_t)j0 * p.du;
  c->factor = p.du == 65536 ? 1 : p.du == 32768 ? 2 : p.du == 16384 ? 4 : 0;
  if (c->factor) {
    // With du = 65536 / factor, (frac + j du) >> 16 = (frac / du + j) / factor
    // in whole numbers.
    const int64_t frac = pos & 0xFFFF, col = p.uWhole + (pos >> 16);
    c->phase = (int)(frac / p.du);
    c->lanes = (c->phase + n - 1) / c->factor + 1;
    c->first = (int)(kH ? w - 1 - col : col);
    return;
  }
  for (int j = 0; j < n; j++) {
    int64_t col = p.uWhole + ((pos + (int64_t)j * p.du) >> 16);
    c->at[j] = (int32_t)(kH ? w - 1 - col : col);
  }
}

// The indices of the piece's lanes in source row src, then at least
// kSpanPad - 8 zeros. Written eight at a time, as the vector walks read them:
// a read that several smaller writes make up waits until they have all left
// the processor.
template <bool kH>
inline void LaneIndices(const uint8_t *src, const StretchCols &c, uint8_t *lane) {
  const uint8_t *from = src + c.first;
  const int n = c.lanes;
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    std::memcpy(&w, kH ? from - k - 7 : from + k, 8);
    if (kH) w = __builtin_bswap64(w);
    std::memcpy(lane + k, &w, 8);
  }
  uint64_t w = 0;
  for (int m = 0; k + m < n; m++) w |= (uint64_t)(kH ? from[-(k + m)] : from[k + m]) << (8 * m);
  std::memcpy(lane + k, &w, 8);
  std::memset(lane + k + 8, 0, kSpanPad - 8);
}

// The first and last of the n lanes LaneIndices gave that hold an index
// other than 0; false when none does.
inline bool LaneInk(const uint8_t *lane, int n, int *first, int *last) {
  int k = 0;
  for (;; k += 8) {
    if (k >= n) return false;
    uint64_t w;
    std::memcpy(&w, lane + k, 8);
    if (w) {
      k += __builtin_ctzll(w) / 8;
      break;
    }
  }
  *first = k;
  for (int e = (n - 1) & ~7;; e -= 8) {  // the lanes past n are 0, and lane k is not
    uint64_t w;
    std::memcpy(&w, lane + e, 8);
    if (w) {
      *last = e + (63 - __builtin_clzll(w)) / 8;
      return true;
    }
  }
}

#if KORVA_BLIT_WIDE
// The index and colour of target columns from..to-1 of a piece of factor 0
// in source row src, eight at a time: the indices gathered into one word, their
// colours into one vector.
template <class Op>
void SampleRow(const uint8_t *src, const StretchCols &c, int from, int to, uint8_t *idx, uint16_t *clr,
               const Op &op) {
  const int n = to;
  int j = from;
  for (; j + 8 <= n; j += 8) {
    uint64_t order;
    const int32_t *cj = c.at + j;
    __m128i cv = Gather8<false>(op, [&](int k) { return src[cj[k]]; }, &order);
    std::memcpy(idx + j, &order, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(clr + j), cv);
  }
  // The rest one by one: the row's last group ends on its last column.
  for (; j < n; j++) {
    idx[j] = src[c.at[j]];
    if constexpr (kLooksUp<Op>) clr[j] = op.tab[idx[j]];
  }
}

// Bytes kShift..kShift+15 of the 32 bytes a then b.
template <int kShift>
[[gnu::always_inline]] inline __m128i Join(__m128i a, __m128i b) {
  if constexpr (kShift == 0) return a;
  else return _mm_or_si128(_mm_srli_si128(a, kShift), _mm_slli_si128(b, 16 - kShift));
}

// ExpandLanes for one factor and phase: each group of target columns from one
// read of the lanes, widened by unpacking and shifted by the phase.
template <int kFactor, int kPhase, bool kIdx, bool kClr>
void ExpandLanesAt(int n, const uint8_t *lane, const uint16_t *laneClr, uint8_t *idx, uint16_t *clr) {
  auto get = [](const void *at) { return _mm_loadu_si128(static_cast<const __m128i *>(at)); };
  // Target column j takes entry j + phase of the lanes each repeated kFactor
  // times; eight colours and sixteen indices a group.
  if (kClr)
    for (int q = 0; q < n; q += 8) {
      __m128i v = get(laneClr + q / kFactor), a = _mm_unpacklo_epi16(v, v), b = _mm_unpackhi_epi16(v, v);
      if (kFactor == 4) b = _mm_unpackhi_epi16(a, a), a = _mm_unpacklo_epi16(a, a);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(clr + q), Join<2 * kPhase>(a, b));
    }
  if (kIdx)
    for (int q = 0; q < n; q += 16) {
      __m128i v = get(lane + q / kFactor), a = _mm_unpacklo_epi8(v, v), b = _mm_unpackhi_epi8(v, v);
      if (kFactor == 4) b = _mm_unpackhi_epi8(a, a), a = _mm_unpacklo_epi8(a, a);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(idx + q), Join<kPhase>(a, b));
    }
}

// The index (when kIdx) and colour (when kClr) of target columns from..to-1
// of a piece of factor 4 from its lanes' (from a multiple of 16): a
// lane's colour is read once and written as many times as the factor, in
// vectors. Written in the groups the walks read, up to 16 entries past the
// last column; the lanes are read up to 16 past the last.
template <bool kIdx, bool kClr>
void ExpandLanes(const StretchCols &c, int from, int to, const uint8_t *lane, const uint16_t *laneClr, uint8_t *idx,
                 uint16_t *clr) {
  const int n = to - from;
  lane += from / c.factor, laneClr += from / c.factor, idx += from, clr += from;
  switch (c.phase) {
    case 0: ExpandLanesAt<4, 0, kIdx, kClr>(n, lane, laneClr, idx, clr); break;
    case 1: ExpandLanesAt<4, 1, kIdx, kClr>(n, lane, laneClr, idx, clr); break;
    case 2: ExpandLanesAt<4, 2, kIdx, kClr>(n, lane, laneClr, idx, clr); break;
    default: ExpandLanesAt<4, 3, kIdx, kClr>(n, lane, laneClr, idx, clr); break;
  }
}
#endif

// ---------------------------------------------------------------------------
// Rotated geometry and walk
// ---------------------------------------------------------------------------

struct RotatePlan {
  int X0, Y0;              // rounded position of the axis
  int rowFirst, rowLast;   // local rows still drawn after the vertical clip (may be empty)
  int rowL, rowR;          // rows of the left and right vertices
  int64_t left, right;     // edges of rowFirst, 16.16
  int64_t stepL, stepR;
  int C, S, SX, SY;        // cosine, sine (x 1024) and first pair in 1/1024 units
  int64_t DU, DV;          // source steps per target column, 16.16
  double p, q;
  int A;                   // angle in eighths of a degree, 0..2879
};

enum { kRotateNothing = 0, kRotateDraw = 1, kRotateHalfTurn = 2 };

// Steps 1 to 11 of a rotated draw. kRotateHalfTurn leaves A (0 or 1440) in out
// for the caller to hand to the stretched members; kRotateDraw fills the plan.
int RotatePlanMake(int w, int h, int ax, int ay, float x, float y, float angle, float a, float b,
                   float p, float q, const int32_t *sineTable, const Clip &clip, RotatePlan *out);

// Truncates toward zero, kept within +-2^52 (far outside any image either way).
inline int64_t FixTrunc(double v) {
  constexpr double kLim = 4503599627370496.0;
  if (!(v > -kLim)) return -(int64_t)kLim;
  if (v > kLim) return (int64_t)kLim;
  return (int64_t)v;
}

// x / d per row: a power of two divides as a product with its exact inverse,
// which rounds to the same double.
struct Divisor {
  double d, inverse;
  bool byInverse;
  double Div(double x) const { return byInverse ? x * inverse : x / d; }
};
inline Divisor DivisorMake(double d) {
  int e;
  double m = std::frexp(d, &e);
  bool power = m == 0.5 || m == -0.5;
  return {d, power ? 1.0 / d : 0.0, power};
}

// Left and right edges after row r (drawn or skipped).
inline void RotateEdgeStep(RotatePlan &p, int r) {
  p.left += r < p.rowL ? -p.stepL : p.stepR;
  p.right += r < p.rowR ? p.stepR : -p.stepL;
}

// The row divisions of a draw, set up once.
struct RotateDivisors {
  Divisor byP, byQ, bySX, bySY;
};
inline RotateDivisors RotateDivisorsMake(const RotatePlan &p) {
  return {DivisorMake(p.p), DivisorMake(p.q), DivisorMake(p.SX), DivisorMake(p.SY)};
}

// The drawn samples of one row: sample k (0 <= k < n) is at source position
// (u + k DU, v + k DV), 16.16, inside the image, and lands on target column
// X0 + l + k (X0 - l - k mirrored) of row.
struct RotateSpan {
  uint16_t *row;
  int64_t l, n, u, v;
};

// Row r's span after the clip and the image's edges; 0 when nothing is drawn.
template <bool kMirror>
inline bool RotateSpanOf(const RotatePlan &p, const SrcView &s, const DstView &d, const RotateDivisors &by, int r,
                         RotateSpan *out) {
  const Clip &c = d.clip;
  const int64_t W = s.w, H = s.h;
  auto inside = [&](int64_t u, int64_t v) {
    int64_t uw = u >> 16, vw = v >> 16;
    return uw >= 0 && uw < W && vw >= 0 && vw < H;
  };
  int64_t l = p.left >> 16, rr = p.right >> 16;
  if (!kMirror) {
    if (l < (int64_t)c.l - p.X0) l = (int64_t)c.l - p.X0;
    if (rr > (int64_t)c.r - p.X0) rr = (int64_t)c.r - p.X0;
  } else {
    if (p.X0 - l > c.r) l = (int64_t)p.X0 - c.r;
    if (p.X0 - rr < c.l) rr = (int64_t)p.X0 - c.l;
  }
  if (l > rr) return false;
  double xs = by.byP.Div((double)l), ys = by.byQ.Div((double)r);
  int64_t u = (int64_t)s.ax * 65536 + FixTrunc(by.bySX.Div(65536.0 * ((double)p.C * xs - (double)p.S * ys)));
  int64_t v = (int64_t)s.ay * 65536 + FixTrunc(by.bySY.Div(65536.0 * ((double)p.S * xs + (double)p.C * ys)));
  while (l <= rr && !inside(u + (rr + 1 - l) * p.DU, v + (rr + 1 - l) * p.DV)) rr--;
  while (l <= rr && !inside(u, v)) {
    l++;
    u += p.DU;
    v += p.DV;
  }
  if (l > rr) return false;
  *out = RotateSpan{DstRow(d, p.Y0 + r), l, rr + 1 - l, u, v};
  return true;
}

// Rows one pitch apart in an image below 32768 x 32768: the offset of a sample
// from the first row is whole(u) + whole(v) * pitch, from 16-bit halves.
inline bool RowsEven(const SrcView &s, uint32_t *pitch) {
  *pitch = s.h > 1 ? s.rows[1] - s.rows[0] : 0;
  bool even = s.w < 32768 && s.h < 32768 && *pitch < 32768;
  for (int r = 2; even && r < s.h; r++) even = s.rows[r] == s.rows[0] + (uint32_t)r * *pitch;
  return even;
}

// One pixel at a time: sample k of the span combined with its landing pixel.
template <bool kMirror, class Op>
inline void RotateSpanPlain(const RotatePlan &p, const SrcView &s, const RotateSpan &sp, const Op &op) {
  int64_t u = sp.u, v = sp.v;
  for (int64_t k = sp.l; k < sp.l + sp.n; k++, u += p.DU, v += p.DV) {
    uint8_t i = SrcRow(s, (int)(v >> 16))[u >> 16];
    if (i) {
      uint16_t &t = sp.row[kMirror ? p.X0 - k : p.X0 + k];
      t = op(t, i);
    }
  }
}

// The baseline rotated walk (the wider paths' walks are in blit_vector.h).
template <bool kMirror, class Op>
void WalkRotateBase(RotatePlan p, const SrcView &s, const DstView &d, const Op &opArg) {
  const Op op = opArg;  // a copy the target stores cannot alias, so its table stays in a register
  const RotateDivisors by = RotateDivisorsMake(p);
#if KORVA_BLIT_WIDE
  const bool wide = kKeyed<Op> && VectorOk(op);  // index 0 is never drawn rotated
  uint32_t pitch = 0;
  const bool even = wide && RowsEven(s, &pitch);
  const uint8_t *base = s.pixels + s.rows[0];
  const __m128i wholeV = _mm_set1_epi32((int)0xFFFF0000u), rowMul = _mm_set1_epi32((int)(pitch << 16 | 1));
#endif
  for (int r = p.rowFirst; r <= p.rowLast; RotateEdgeStep(p, r), r++) {
    RotateSpan sp;
    if (!RotateSpanOf<kMirror>(p, s, d, by, r, &sp)) continue;
#if KORVA_BLIT_WIDE
    if (wide && sp.n >= 8) {
      // Eight samples at a time, mirrored landing right to left. The last
      // group ends on the span's last sample: its lanes that the group before
      // drew count as transparent.
      const int64_t l = sp.l, u = sp.u, v = sp.v, lastAt = sp.n - 8;
      uint16_t *dst = sp.row;
      const int drawn = (int)((8 - sp.n % 8) % 8);
      const uint64_t lastKeep = drawn == 0 ? ~0ull : kMirror ? ~0ull >> (8 * drawn) : ~0ull << (8 * drawn);
      auto put = [&](int64_t at, uint64_t order, __m128i colours) {
        if (at == lastAt) order &= lastKeep;
        if (order)  // index 0 is never drawn rotated
          Combine8(kMirror ? dst + (p.X0 - l - at - 7) : dst + (p.X0 + l + at), order, colours, op);
      };
      uint64_t order;
      if (even) {
        // Every sample of the span lies inside the image, so u and v fit 32
        // bits there and wrapping 32-bit steps give them exactly.
        const uint32_t du = (uint32_t)p.DU, dv = (uint32_t)p.DV, u0 = (uint32_t)u, v0 = (uint32_t)v;
        const __m128i DU4 = _mm_set1_epi32((int)(4 * du)), DV4 = _mm_set1_epi32((int)(4 * dv));
        __m128i U = _mm_setr_epi32((int)u0, (int)(u0 + du), (int)(u0 + 2 * du), (int)(u0 + 3 * du));
        __m128i V = _mm_setr_epi32((int)v0, (int)(v0 + dv), (int)(v0 + 2 * dv), (int)(v0 + 3 * dv));
        for (int64_t at = 0;;) {
          alignas(16) uint32_t off[8];
          for (int half = 0; half < 8; half += 4) {
            __m128i uv = _mm_or_si128(_mm_srli_epi32(U, 16), _mm_and_si128(V, wholeV));
            _mm_store_si128(reinterpret_cast<__m128i *>(off + half), _mm_madd_epi16(uv, rowMul));
            U = _mm_add_epi32(U, DU4);
            V = _mm_add_epi32(V, DV4);
          }
          // Read back from memory: eight loads cost less than the shuffles
          // that would take the offsets out of the registers.
          __asm__ volatile("" : "+m"(off));
          __m128i colours = Gather8<kMirror>(op, [&](int m) { return base[off[m]]; }, &order);
          put(at, order, colours);
          if (at == lastAt) break;
          at += 8;
          if (at > lastAt) {  // step back onto the last group
            U = _mm_sub_epi32(U, _mm_set1_epi32((int)((uint32_t)drawn * du)));
            V = _mm_sub_epi32(V, _mm_set1_epi32((int)((uint32_t)drawn * dv)));
            at = lastAt;
          }
        }
      } else {
        for (int64_t at = 0;;) {
          const int64_t uu = u + at * p.DU, vv = v + at * p.DV;
          auto sample = [&](int m) { return SrcRow(s, (int)((vv + m * p.DV) >> 16))[(uu + m * p.DU) >> 16]; };
          __m128i colours = Gather8<kMirror>(op, sample, &order);
          put(at, order, colours);
          if (at == lastAt) break;
          at = at + 8 > lastAt ? lastAt : at + 8;
        }
      }
      continue;
    }
#endif
    RotateSpanPlain<kMirror>(p, s, sp, op);
  }
}

}  // namespace blitcore

#endif
