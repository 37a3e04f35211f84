// The unscaled walk on each vector path. A group of pixels is looked up in the
// colour table, blended and kept or dropped by its transparency all at once,
// with no branch inside the group: a group mixing transparent and opaque pixels
// costs what a solid one costs. Only blit_unscaled.cpp includes this header:
// the wider paths carry their instruction sets in their function attributes,
// and only the dispatch, which asked the CPU first, may call them.
#ifndef KORVA_LIB_GFX_BLIT_VECTOR_H
#define KORVA_LIB_GFX_BLIT_VECTOR_H

#include "lib/gfx/blit_internal.h"

#if KORVA_BLIT_WIDE && defined(__x86_64__)
#include <immintrin.h>
#define KORVA_BLIT_PATHS 1
#define KORVA_AVX2 __attribute__((target("avx2")))
#define KORVA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#else
#define KORVA_BLIT_PATHS 0
#endif

#if KORVA_BLIT_PATHS
// The wider paths' form of each operation on a register of target pixels d and
// their source colours s, from the channel arithmetic of the same register.
#define KORVA_BLIT_MIX(ATTR, V, MM)                                                                        \
  ATTR inline V Mix(const OpNormal &, V, V s) { return s; }                                                \
  ATTR inline V Mix(const OpOpaque &, V, V s) { return s; }                                                \
  ATTR inline V Mix(const OpAdd &, V d, V s) { return AddSat(d, s); }                                      \
  ATTR inline V Mix(const OpSub &, V d, V s) { return SubClamp(d, s); }                                    \
  ATTR inline V Mix(const OpShadow &o, V d, V) { return SubClamp(d, Set((uint16_t)(o.r | o.g | o.b))); }   \
  ATTR inline V Mix(const OpAlphaSat &o, V d, V s) {                                                      \
    return AddSat(o.dstFactor == 256 ? d : Scale(d, o.dstFactor), s);                                      \
  }                                                                                                        \
  ATTR inline V Mix(const OpAlphaSum &o, V d, V s) { return MM##add_epi16(Scale(d, o.dstFactor), s); }    \
  ATTR inline V Mix(const OpAlphaSatHalf &, V d, V s) { return AddSat(Half(d), s); }                       \
  ATTR inline V Mix(const OpAlphaSumHalf &, V d, V s) { return MM##add_epi16(Half(d), s); }
#endif

namespace blitcore {

// One pixel, its transparency chosen without a branch.
template <class Op>
inline uint16_t Pixel(uint16_t d, uint8_t i, const Op &op) {
  uint16_t r = op(d, i);
  return Op::kDrawsZero || i ? r : d;
}

// Target row and first source pixel of each drawn row; flipped sources are
// walked backwards from src.
struct RowPair {
  uint16_t *dst;
  const uint8_t *src;
};
template <bool kH, bool kV>
inline RowPair UnscaledRow(const UnscaledPlan &p, const SrcView &s, const DstView &d, int k) {
  int sr = kV ? s.h - 1 - p.skipRows - k : p.skipRows + k;
  int sc = kH ? s.w - 1 - p.skipCols : p.skipCols;
  return RowPair{DstRow(d, p.top + k) + p.left, SrcRow(s, sr) + sc};
}

// Pixels j.. of a row one by one.
template <bool kBack, class Op>
inline void SpanPlain(uint16_t *dst, const uint8_t *src, int j, int n, const Op &op) {
  for (; j < n; j++) dst[j] = Pixel(dst[j], kBack ? src[-j] : src[j], op);
}

// The walks take the plan and views by value: stores to the target cannot
// change them, so they stay in registers.
template <bool kH, bool kV, class Op>
void WalkPlain(UnscaledPlan p, SrcView s, DstView d, const Op &op) {
  for (int k = 0; k < p.height; k++) {
    RowPair row = UnscaledRow<kH, kV>(p, s, d, k);
    SpanPlain<kH>(row.dst, row.src, 0, p.width, op);
  }
}

#if KORVA_BLIT_WIDE
// ---------------------------------------------------------------------------
// Baseline: eight pixels in SSE2 registers, colours fetched one by one
// ---------------------------------------------------------------------------

namespace sse2 {

// Colours of the eight indices at px (stored backwards when kBack), inserted
// in two chains of four.
template <bool kBack>
inline __m128i Look8(const uint16_t *tab, const uint8_t *px) {
  auto c = [tab, px](int n) -> int { return tab[kBack ? px[7 - n] : px[n]]; };
  __m128i lo = _mm_cvtsi32_si128(c(0)), hi = _mm_cvtsi32_si128(c(4));
  lo = _mm_insert_epi16(lo, c(1), 1);
  hi = _mm_insert_epi16(hi, c(5), 1);
  lo = _mm_insert_epi16(lo, c(2), 2);
  hi = _mm_insert_epi16(hi, c(6), 2);
  lo = _mm_insert_epi16(lo, c(3), 3);
  hi = _mm_insert_epi16(hi, c(7), 3);
  return _mm_unpacklo_epi64(lo, hi);
}

// Eight target pixels with their indices: byte n of w for d[n], read from px
// (backwards when kBack).
template <bool kBack, class Op>
inline void Group8(uint16_t *dst, const uint8_t *px, uint64_t w, const Op &op) {
  __m128i s = _mm_setzero_si128();
  if constexpr (kLooksUp<Op>) s = Look8<kBack>(op.tab, px);
  Combine8(dst, w, s, op);
}

// Pixels j.. of a row in groups of eight, then one by one.
template <bool kBack, class Op>
inline void SpanFrom(uint16_t *dst, const uint8_t *src, int j, int n, const Op &op) {
  for (; j + 8 <= n; j += 8) {
    const uint8_t *px = kBack ? src - j - 7 : src + j;
    uint64_t w;
    std::memcpy(&w, px, 8);
    if (kBack) w = __builtin_bswap64(w);
    if (kKeyed<Op> && w == 0) continue;  // a transparent run costs one test
    Group8<kBack>(dst + j, px, w, op);
  }
  SpanPlain<kBack>(dst, src, j, n, op);
}

template <bool kH, bool kV, class Op>
void Walk(UnscaledPlan p, SrcView s, DstView d, const Op &op) {
  for (int k = 0; k < p.height; k++) {
    RowPair row = UnscaledRow<kH, kV>(p, s, d, k);
    SpanFrom<kH>(row.dst, row.src, 0, p.width, op);
  }
}

}  // namespace sse2
#endif

#if KORVA_BLIT_PATHS
// ---------------------------------------------------------------------------
// AVX2: sixteen pixels
// ---------------------------------------------------------------------------

namespace avx2 {

KORVA_BLIT_CHANNELS(KORVA_AVX2, __m256i, _mm256_, 256)
KORVA_BLIT_MIX(KORVA_AVX2, __m256i, _mm256_)

template <bool kBack, class Op>
KORVA_AVX2 inline void Group16(uint16_t *dst, const uint8_t *px, __m128i idx, const Op &op) {
  __m256i s = _mm256_setzero_si256();
  // Fetched one by one: on the machines measured that beats a gather.
  if constexpr (kLooksUp<Op>) {
    __m128i first = sse2::Look8<kBack>(op.tab, kBack ? px + 8 : px);
    __m128i second = sse2::Look8<kBack>(op.tab, kBack ? px : px + 8);
    s = _mm256_set_m128i(second, first);
  }
  __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst));
  __m256i r = Mix(op, d, s);
  if constexpr (kKeyed<Op>) {
    __m256i keep = _mm256_cmpeq_epi16(_mm256_cvtepu8_epi16(idx), _mm256_setzero_si256());
    r = _mm256_blendv_epi8(r, d, keep);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), r);
}

template <bool kH, bool kV, class Op>
KORVA_AVX2 void Walk(UnscaledPlan p, SrcView s, DstView d, const Op &op) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  for (int k = 0; k < p.height; k++) {
    RowPair row = UnscaledRow<kH, kV>(p, s, d, k);
    int j = 0;
    for (; j + 16 <= p.width; j += 16) {
      __m128i idx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kH ? row.src - j - 15 : row.src + j));
      if (kH) idx = _mm_shuffle_epi8(idx, reverse);
      if (kKeyed<Op> && _mm_testz_si128(idx, idx)) continue;
      Group16<kH>(row.dst + j, kH ? row.src - j - 15 : row.src + j, idx, op);
    }
    sse2::SpanFrom<kH>(row.dst, row.src, j, p.width, op);
  }
}

}  // namespace avx2

// ---------------------------------------------------------------------------
// AVX-512BW: 32 pixels, the whole colour table held in eight registers
// ---------------------------------------------------------------------------

namespace avx512 {

KORVA_BLIT_CHANNELS(KORVA_AVX512, __m512i, _mm512_, 512)
KORVA_BLIT_MIX(KORVA_AVX512, __m512i, _mm512_)

// Colours of 32 indices (one per 16-bit lane) from the 256 colours held 32 to
// a register: a two-register permute picks within each quarter of the table by
// the low six bits, bits 6 and 7 pick the quarter.
KORVA_AVX512 inline __m512i Look32(__m512i idx, __m512i t0, __m512i t1, __m512i t2, __m512i t3, __m512i t4,
                                   __m512i t5, __m512i t6, __m512i t7) {
  __m512i q0 = _mm512_permutex2var_epi16(t0, idx, t1);
  __m512i q1 = _mm512_permutex2var_epi16(t2, idx, t3);
  __m512i q2 = _mm512_permutex2var_epi16(t4, idx, t5);
  __m512i q3 = _mm512_permutex2var_epi16(t6, idx, t7);
  __mmask32 b6 = _mm512_test_epi16_mask(idx, Set(0x40)), b7 = _mm512_test_epi16_mask(idx, Set(0x80));
  return _mm512_mask_blend_epi16(b7, _mm512_mask_blend_epi16(b6, q0, q1), _mm512_mask_blend_epi16(b6, q2, q3));
}

template <bool kH, bool kV, class Op>
KORVA_AVX512 void Walk(UnscaledPlan p, SrcView s, DstView d, const Op &op) {
  // The table stays in registers for the whole draw.
  __m512i t0, t1, t2, t3, t4, t5, t6, t7;
  t0 = t1 = t2 = t3 = t4 = t5 = t6 = t7 = _mm512_setzero_si512();
  if constexpr (kLooksUp<Op>) {
    const uint16_t *tab = op.tab;
    t0 = _mm512_loadu_si512(tab), t1 = _mm512_loadu_si512(tab + 32), t2 = _mm512_loadu_si512(tab + 64);
    t3 = _mm512_loadu_si512(tab + 96), t4 = _mm512_loadu_si512(tab + 128), t5 = _mm512_loadu_si512(tab + 160);
    t6 = _mm512_loadu_si512(tab + 192), t7 = _mm512_loadu_si512(tab + 224);
  }
  const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  for (int k = 0; k < p.height; k++) {
    RowPair row = UnscaledRow<kH, kV>(p, s, d, k);
    for (int j = 0; j < p.width; j += 32) {
      // A short last group loads and stores only its own lanes.
      int n = p.width - j < 32 ? p.width - j : 32;
      __mmask32 live = n == 32 ? ~0u : (1u << n) - 1;
      __m256i bytes = _mm256_maskz_loadu_epi8(live, kH ? row.src - j - (n - 1) : row.src + j);
      __m512i idx = _mm512_cvtepu8_epi16(bytes);
      // Backwards, lane m holds pixel j + n - 1 - m: reverse the n live lanes.
      if (kH) idx = _mm512_permutexvar_epi16(_mm512_sub_epi16(Set((uint16_t)(n - 1)), lanes), idx);
      __mmask32 draw = kKeyed<Op> ? _mm512_mask_test_epi16_mask(live, idx, idx) : live;
      if (kKeyed<Op> && !draw) continue;
      __m512i sv = _mm512_setzero_si512(), dv = _mm512_setzero_si512();
      if constexpr (kLooksUp<Op>) sv = Look32(idx, t0, t1, t2, t3, t4, t5, t6, t7);
      if constexpr (kBlends<Op>) dv = _mm512_maskz_loadu_epi16(live, row.dst + j);
      _mm512_mask_storeu_epi16(row.dst + j, draw, Mix(op, dv, sv));
    }
  }
}

}  // namespace avx512
#endif

}  // namespace blitcore

#endif
