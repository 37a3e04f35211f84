// The unscaled, stretched and rotated walks on each vector path. A group of
// pixels is looked up in the colour table, blended and kept or dropped by its
// transparency all at once, with no branch inside the group: a group mixing
// transparent and opaque pixels costs what a solid one costs. Only the walks'
// files and their tests include this header: the wider paths carry their
// instruction sets in their function attributes, and only the dispatch, which
// asked the CPU first, may call them.
#ifndef KORVA_LIB_GFX_BLIT_VECTOR_H
#define KORVA_LIB_GFX_BLIT_VECTOR_H

#include "lib/gfx/blit_internal.h"
#include "lib/gfx/gfx.h"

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

// The drawn rows of an unscaled draw, set up once: the images' pixels at the
// first drawn column and their row tables at the first drawn row, so that a
// row costs two reads of the tables and two sums.
template <bool kV>
struct UnscaledRows {
  uint8_t *dst;
  const uint32_t *dstRows;
  const uint8_t *src;
  const uint32_t *srcRows;  // walked backwards when the source is flipped upside down
  [[gnu::always_inline]] RowPair operator()(int k) const {
    return RowPair{reinterpret_cast<uint16_t *>(dst + dstRows[k]), src + srcRows[kV ? -k : k]};
  }
};
template <bool kH, bool kV>
inline UnscaledRows<kV> UnscaledRowsOf(const UnscaledPlan &p, const SrcView &s, const DstView &d) {
  int sr = kV ? s.h - 1 - p.skipRows : p.skipRows;
  int sc = kH ? s.w - 1 - p.skipCols : p.skipCols;
  return UnscaledRows<kV>{d.pixels + 2 * (size_t)p.left, d.rows + p.top, s.pixels + sc, s.rows + sr};
}

// Keyed unscaled draws of fewer columns than this leave the rows' ink aside:
// a row of at most four groups rarely has a whole group of margin to skip,
// and finding where each row starts and ends, with the branches its varied
// lengths take, costs more than the groups it saves. The walk at twice the
// width keeps the ink on narrow draws too: the match frame measured slower
// without it.
constexpr int kInkColumns = 64;

// The drawn columns j0..j1 of row k of an unscaled draw that its source
// row's ink reaches (s.ink set); j0 > j1 when none does.
template <bool kH, bool kV>
[[gnu::always_inline]] inline void UnscaledInk(const UnscaledPlan &p, const SrcView &s, int k, int *j0, int *j1) {
  const SprRowInk ink = s.ink[kV ? s.h - 1 - p.skipRows - k : p.skipRows + k];
  const int c = kH ? s.w - 1 - p.skipCols : p.skipCols;  // the source column of drawn column 0
  const int a = kH ? c - ink.last : ink.first - c, b = kH ? c - ink.first : ink.last - c;
  *j0 = a > 0 ? a : 0;
  *j1 = b < p.width - 1 ? b : p.width - 1;
  // Fewer than eight would go pixel by pixel: widen them to a group of eight.
  if (*j0 <= *j1 && *j1 - *j0 < 7 && p.width >= 8) {
    *j0 = std::min(*j0, p.width - 8);
    *j1 = std::max(*j1, *j0 + 7);
  }
}

// An opaque draw's result does not depend on the target: a row with the
// same source pixels as the row before (as the floor's rows of one sampled
// line are) takes that target row's pixels with one copy. False for other
// rows and operations.
template <class Op, class Rows>
[[gnu::always_inline]] inline bool UnscaledRowAgain(const Rows &rows, int k, const RowPair &row, int n) {
  if constexpr (kKeyed<Op>) return false;
  if (k == 0) return false;
  const RowPair before = rows(k - 1);
  if (before.src != row.src) return false;
  std::memcpy(row.dst, before.dst, (size_t)n * sizeof(uint16_t));
  return true;
}

// Calls span(dst, src, n) with each drawn row's target and source from the
// first of its n columns that may change the target: with kInk (a keyed draw
// of an image whose ink is known) the columns its ink reaches, rows of 0s not
// at all; else the whole row. Each walk is made apart with and without ink,
// so that the walk without it stays as light as it was.
template <bool kInk, bool kH, bool kV, class Op, class Span>
[[gnu::always_inline]] inline void UnscaledSpans(const UnscaledPlan &p, const SrcView &s, const DstView &d,
                                                 Span &&span) {
  const UnscaledRows<kV> rows = UnscaledRowsOf<kH, kV>(p, s, d);
  if constexpr (kInk) {
    for (int k = 0; k < p.height; k++) {
      int j0, j1;
      UnscaledInk<kH, kV>(p, s, k, &j0, &j1);
      if (j0 > j1) continue;
      const RowPair row = rows(k);
      span(row.dst + j0, kH ? row.src - j0 : row.src + j0, j1 - j0 + 1);
    }
  } else {
    for (int k = 0; k < p.height; k++) {
      const RowPair row = rows(k);
      if (UnscaledRowAgain<Op>(rows, k, row, p.width)) continue;
      span(row.dst, row.src, p.width);
    }
  }
}

// Pixels j.. of a row one by one.
template <bool kBack, class Op>
inline void SpanPlain(uint16_t *dst, const uint8_t *src, int j, int n, const Op &op) {
  for (; j < n; j++) dst[j] = Pixel(dst[j], kBack ? src[-j] : src[j], op);
}

// The walks take the plan and views by value: stores to the target cannot
// change them, so they stay in registers.
// The walk of the smallest draws and of the factors the vector forms do not
// cover, whose rows are not worth their ink.
template <bool kH, bool kV, class Op>
void WalkPlain(UnscaledPlan p, SrcView s, DstView d, const Op &op) {
  UnscaledSpans<false, kH, kV, Op>(p, s, d,
                                   [&](uint16_t *dst, const uint8_t *src, int n) { SpanPlain<kH>(dst, src, 0, n, op); });
}

#if KORVA_BLIT_WIDE
// ---------------------------------------------------------------------------
// Baseline: eight pixels in SSE2 registers, colours fetched one by one
// ---------------------------------------------------------------------------

namespace sse2 {

// Eight target pixels with their indices: byte n of w for d[n].
template <class Op>
[[gnu::always_inline]] inline void Group8(uint16_t *dst, uint64_t w, const Op &op) {
  __m128i s = _mm_setzero_si128();
  if constexpr (kLooksUp<Op>) s = Look8(op.tab, w);
  Combine8(dst, w, s, op);
}

// Sixteen target pixels from dst on combined with their colours s0 (the
// first eight) and s1, their indices' transparency in `keep` (a byte 0xFF for
// each index 0, as one compare gives it) and in `clear` (its mask of bytes):
// a Normal sixteen with no transparent pixel is stored without reading the
// target.
template <class Op>
[[gnu::always_inline]] inline void Combine16(uint16_t *dst, __m128i keep, int clear, __m128i s0, __m128i s1,
                                             const Op &op) {
  __m128i *at = reinterpret_cast<__m128i *>(dst);
  if constexpr (!kBlends<Op>) {
    if (!kKeyed<Op> || clear == 0) {
      _mm_storeu_si128(at, s0);
      _mm_storeu_si128(at + 1, s1);
      return;
    }
  }
  __m128i d0 = _mm_loadu_si128(at), d1 = _mm_loadu_si128(at + 1);
  __m128i r0 = Mix8(op, d0, s0), r1 = Mix8(op, d1, s1);
  if constexpr (kKeyed<Op>) {
    // Each lane r ^ ((r ^ d) & keep): the target where the index is 0.
    __m128i k0 = _mm_unpacklo_epi8(keep, keep), k1 = _mm_unpackhi_epi8(keep, keep);
    r0 = _mm_xor_si128(r0, _mm_and_si128(_mm_xor_si128(r0, d0), k0));
    r1 = _mm_xor_si128(r1, _mm_and_si128(_mm_xor_si128(r1, d1), k1));
  }
  _mm_storeu_si128(at, r0);
  _mm_storeu_si128(at + 1, r1);
}

// Sixteen indices as one vector: w0 and w1 as Indices8 gave them for pixels
// j.. and j + 8.., read again whole when the row runs forwards.
template <bool kBack>
[[gnu::always_inline]] inline __m128i Indices16(const uint8_t *src, int j, uint64_t w0, uint64_t w1) {
  if (kBack) return _mm_unpacklo_epi64(_mm_cvtsi64_si128((long long)w0), _mm_cvtsi64_si128((long long)w1));
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + j));
}

// Pixels j..n-1 of a row where fewer than sixteen remain: a group of eight,
// then a row of eight or more ends on a group that ends on its last pixel.
template <bool kBack, class Op>
[[gnu::always_inline]] inline void SpanEnd(uint16_t *dst, const uint8_t *src, int j, int n, const Op &op) {
  if (j + 8 <= n) {
    uint64_t w = Indices8<kBack>(src, j);
    if (!kKeyed<Op> || w) Group8(dst + j, w, op);
    j += 8;
  }
  if (j == n) return;
  if (n < 8) {
    SpanPlain<kBack>(dst, src, j, n, op);
    return;
  }
  uint64_t w = LastGroupOrder<Op>(Indices8<kBack>(src, n - 8), j, n);
  if (!kKeyed<Op> || w) Group8(dst + n - 8, w, op);
}

// A row's n pixels in groups of sixteen, then as SpanEnd, a transparent
// group costing one test.
template <bool kBack, class Op>
[[gnu::always_inline]] inline void SpanFrom(uint16_t *dst, const uint8_t *src, int n, const Op &op) {
  const __m128i zero = _mm_setzero_si128();
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    uint64_t w0 = Indices8<kBack>(src, j), w1 = Indices8<kBack>(src, j + 8);
    HoldIndices(w0, w1);
    __m128i keep = zero;
    int clear = 0;
    if constexpr (kKeyed<Op>) {
      keep = _mm_cmpeq_epi8(Indices16<kBack>(src, j, w0, w1), zero);
      clear = _mm_movemask_epi8(keep);
      if (clear == 0xFFFF) continue;
    }
    __m128i s0 = zero, s1 = zero;
    if constexpr (kLooksUp<Op>) s0 = Look8(op.tab, w0), s1 = Look8(op.tab, w1);
    Combine16(dst + j, keep, clear, s0, s1, op);
  }
  if (j < n) SpanEnd<kBack>(dst, src, j, n, op);
}

// Out of line, so that the dispatch stays light for the smallest draws.
template <bool kInk, bool kH, bool kV, class Op>
[[gnu::noinline]] void Walk(UnscaledPlan p, SrcView s, DstView d, const Op &opArg) {
  const Op op = opArg;  // a copy the target stores cannot alias, so its table stays in a register
  UnscaledSpans<kInk, kH, kV, Op>(p, s, d,
                                  [&](uint16_t *dst, const uint8_t *src, int n) { SpanFrom<kH>(dst, src, n, op); });
}

// The stretched walks' rows: the colours of indices idx[0..n) (read in whole
// groups) into clr, and a target row combined with a sampled row.
template <class Op>
void LookRow(const uint8_t *idx, int n, uint16_t *clr, const Op &op) {
  if constexpr (kLooksUp<Op>)
    for (int j = 0; j < n; j += 8) {
      uint64_t w;
      std::memcpy(&w, idx + j, 8);
      __m128i c = kKeyed<Op> && w == 0 ? _mm_setzero_si128() : Look8(op.tab, w);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(clr + j), c);
    }
}

// The last target pixels j..n-1 of a row (fewer than sixteen, after the
// groups of sixteen CombineRows gives) combined with their indices idx and
// colours clr (only the colours for Opaque, only the indices for Shadow). Out
// of line: the rows of both paths end on it.
template <class Op>
[[gnu::noinline]] void CombineRowEnd(uint16_t *dst, const uint8_t *idx, const uint16_t *clr, int j, int n, const Op &op) {
  auto colours = [clr](int at) {
    return kLooksUp<Op> ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(clr + at)) : _mm_setzero_si128();
  };
  if (j + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, idx + j, 8);
    if (!kKeyed<Op> || w) Combine8(dst + j, w, colours(j), op);
    j += 8;
  }
  if (j == n) return;
  if (n < 8) {  // Opaque has colours only
    for (; j < n; j++)
      if constexpr (!kKeyed<Op>) dst[j] = clr[j];
      else if (idx[j]) dst[j] = op(dst[j], idx[j]);
    return;
  }
  uint64_t w;
  std::memcpy(&w, idx + n - 8, 8);
  w = LastGroupOrder<Op>(w, j, n);
  if (!kKeyed<Op> || w) Combine8(dst + n - 8, w, colours(n - 8), op);
}

// The target rows dst[0..m) that take the same sampled row, combined with it
// group by group: a group's transparency is tested, and its colours read,
// once for all of them (the rows are distinct, so the order of the stores
// does not matter).
template <class Op>
void CombineRows(uint16_t *const *dst, int m, const uint8_t *idx, const uint16_t *clr, int n, const Op &op) {
  const __m128i zero = _mm_setzero_si128();
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    __m128i keep = zero;
    int clear = 0;
    if constexpr (kKeyed<Op>) {
      keep = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(idx + j)), zero);
      clear = _mm_movemask_epi8(keep);
      if (clear == 0xFFFF) continue;
    }
    __m128i s0 = zero, s1 = zero;
    if constexpr (kLooksUp<Op>) {
      s0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(clr + j));
      s1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(clr + j + 8));
    }
    if constexpr (kKeyed<Op> && !kBlends<Op>) {
      // A Normal group keeps the target where its index is 0, with holes or
      // without: the store brings the target's line in anyway, and a branch
      // on holes mispredicts at every edge of a sprite.
      const __m128i h0 = _mm_unpacklo_epi8(keep, keep), h1 = _mm_unpackhi_epi8(keep, keep);
      for (int r = 0; r < m; r++) {
        __m128i *at = reinterpret_cast<__m128i *>(dst[r] + j);
        const __m128i t0 = _mm_loadu_si128(at), t1 = _mm_loadu_si128(at + 1);
        _mm_storeu_si128(at, _mm_xor_si128(s0, _mm_and_si128(_mm_xor_si128(s0, t0), h0)));
        _mm_storeu_si128(at + 1, _mm_xor_si128(s1, _mm_and_si128(_mm_xor_si128(s1, t1), h1)));
      }
    } else {
      for (int r = 0; r < m; r++) Combine16(dst[r] + j, keep, clear, s0, s1, op);
    }
  }
  if (j < n)
    for (int r = 0; r < m; r++) CombineRowEnd(dst[r], idx, clr, j, n, op);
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

// The colours of sixteen indices, bytes 0-7 of them in w0 and 8-15 in w1,
// fetched one by one: on the machines measured that beats a gather.
template <class Op>
[[gnu::always_inline]] KORVA_AVX2 inline __m256i Look16(uint64_t w0, uint64_t w1, const Op &op) {
  if constexpr (!kLooksUp<Op>) return _mm256_setzero_si256();
  else return _mm256_set_m128i(Look8(op.tab, w1), Look8(op.tab, w0));
}

// Sixteen target pixels combined with their colours s, their indices'
// transparency in `keep` and `clear` as sse2::Combine16 takes them.
template <class Op>
[[gnu::always_inline]] KORVA_AVX2 inline void Combine16(uint16_t *dst, __m128i keep, int clear, __m256i s,
                                                        const Op &op) {
  if constexpr (!kBlends<Op>) {
    if (!kKeyed<Op> || clear == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), s);
      return;
    }
  }
  __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst));
  __m256i r = Mix(op, d, s);
  if constexpr (kKeyed<Op>) {
    // As the baseline's: the target where the index is 0.
    r = _mm256_xor_si256(r, _mm256_and_si256(_mm256_xor_si256(r, d), _mm256_cvtepi8_epi16(keep)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), r);
}

// The unscaled walk: the baseline's groups in this instruction set's
// encoding. With the colours fetched one by one, a 32-byte group saved one
// store and cost more in putting its halves together and in the rows' ends
// than it saved on the shapes measured.
template <bool kInk, bool kH, bool kV, class Op>
KORVA_AVX2 void Walk(UnscaledPlan p, SrcView s, DstView d, const Op &opArg) {
  const Op op = opArg;  // a copy the target stores cannot alias, so its table stays in a register
  UnscaledSpans<kInk, kH, kV, Op>(
      p, s, d, [&](uint16_t *dst, const uint8_t *src, int n) { sse2::SpanFrom<kH>(dst, src, n, op); });
}

// The stretched walks' rows, as the baseline's.
template <class Op>
KORVA_AVX2 void LookRow(const uint8_t *idx, int n, uint16_t *clr, const Op &op) {
  for (int j = 0; j < n; j += 16) {
    uint64_t w0, w1;
    std::memcpy(&w0, idx + j, 8);
    std::memcpy(&w1, idx + j + 8, 8);
    HoldIndices(w0, w1);
    __m256i c = kKeyed<Op> && (w0 | w1) == 0 ? _mm256_setzero_si256() : Look16(w0, w1, op);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(clr + j), c);
  }
}

// As sse2::CombineRows, sixteen pixels a group.
template <class Op>
KORVA_AVX2 void CombineRows(uint16_t *const *dst, int m, const uint8_t *idx, const uint16_t *clr, int n,
                            const Op &op) {
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    __m128i keep = _mm_setzero_si128();
    int clear = 0;
    if constexpr (kKeyed<Op>) {
      keep = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(idx + j)), _mm_setzero_si128());
      clear = _mm_movemask_epi8(keep);
      if (clear == 0xFFFF) continue;
    }
    __m256i s = kLooksUp<Op> ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(clr + j)) : _mm256_setzero_si256();
    if constexpr (kKeyed<Op> && !kBlends<Op>) {
      // Solid groups and groups with holes alike: see sse2::CombineRows.
      const __m256i hole = _mm256_cvtepi8_epi16(keep);
      for (int r = 0; r < m; r++) {
        __m256i *at = reinterpret_cast<__m256i *>(dst[r] + j);
        const __m256i t = _mm256_loadu_si256(at);
        _mm256_storeu_si256(at, _mm256_xor_si256(s, _mm256_and_si256(_mm256_xor_si256(s, t), hole)));
      }
    } else {
      for (int r = 0; r < m; r++) Combine16(dst[r] + j, keep, clear, s, op);
    }
  }
  if (j < n)
    for (int r = 0; r < m; r++) sse2::CombineRowEnd(dst[r], idx, clr, j, n, op);
}

}  // namespace avx2

// ---------------------------------------------------------------------------
// AVX-512BW: 32 pixels, the whole colour table held in eight registers
// ---------------------------------------------------------------------------

namespace avx512 {

KORVA_BLIT_CHANNELS(KORVA_AVX512, __m512i, _mm512_, 512)
KORVA_BLIT_MIX(KORVA_AVX512, __m512i, _mm512_)

// The 256 colours of the operation's table, 32 to a register, held for a
// whole draw (none for an operation without a table).
struct Table {
  __m512i t0, t1, t2, t3, t4, t5, t6, t7;
};
template <class Op>
KORVA_AVX512 inline Table TableOf(const Op &op) {
  Table c;
  c.t0 = c.t1 = c.t2 = c.t3 = c.t4 = c.t5 = c.t6 = c.t7 = _mm512_setzero_si512();
  if constexpr (kLooksUp<Op>) {
    const uint16_t *tab = op.tab;
    c.t0 = _mm512_loadu_si512(tab), c.t1 = _mm512_loadu_si512(tab + 32), c.t2 = _mm512_loadu_si512(tab + 64);
    c.t3 = _mm512_loadu_si512(tab + 96), c.t4 = _mm512_loadu_si512(tab + 128), c.t5 = _mm512_loadu_si512(tab + 160);
    c.t6 = _mm512_loadu_si512(tab + 192), c.t7 = _mm512_loadu_si512(tab + 224);
  }
  return c;
}

// Colours of 32 indices (one per 16-bit lane): a two-register permute picks
// within each quarter of the table by the low six bits, bits 6 and 7 pick the
// quarter.
KORVA_AVX512 inline __m512i Look32(__m512i idx, const Table &c) {
  __m512i q0 = _mm512_permutex2var_epi16(c.t0, idx, c.t1);
  __m512i q1 = _mm512_permutex2var_epi16(c.t2, idx, c.t3);
  __m512i q2 = _mm512_permutex2var_epi16(c.t4, idx, c.t5);
  __m512i q3 = _mm512_permutex2var_epi16(c.t6, idx, c.t7);
  __mmask32 b6 = _mm512_test_epi16_mask(idx, Set(0x40)), b7 = _mm512_test_epi16_mask(idx, Set(0x80));
  return _mm512_mask_blend_epi16(b7, _mm512_mask_blend_epi16(b6, q0, q1), _mm512_mask_blend_epi16(b6, q2, q3));
}

// Thirty-two target pixels from dst on, of which the live ones are combined
// with the colours of their indices idx (one per 16-bit lane); index 0 is
// skipped when the operation is keyed.
template <class Op>
KORVA_AVX512 inline void Combine32(uint16_t *dst, __m512i idx, __mmask32 live, const Table &c, const Op &op) {
  __mmask32 draw = kKeyed<Op> ? _mm512_mask_test_epi16_mask(live, idx, idx) : live;
  if (kKeyed<Op> && !draw) return;
  __m512i sv = _mm512_setzero_si512(), dv = _mm512_setzero_si512();
  if constexpr (kLooksUp<Op>) sv = Look32(idx, c);
  if constexpr (kBlends<Op>) dv = _mm512_maskz_loadu_epi16(live, dst);
  _mm512_mask_storeu_epi16(dst, draw, Mix(op, dv, sv));
}

// The n pixels of a row from dst and src (backwards when kH) in groups of
// 32; a short last group loads and stores only its own lanes.
template <bool kH, class Op>
[[gnu::always_inline]] KORVA_AVX512 inline void Row32(uint16_t *dst, const uint8_t *src, int n, const Table &c,
                                                      const Op &op) {
  const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  for (int j = 0; j < n; j += 32) {
    int m = n - j < 32 ? n - j : 32;
    __mmask32 live = m == 32 ? ~0u : (1u << m) - 1;
    __m256i bytes = _mm256_maskz_loadu_epi8(live, kH ? src - j - (m - 1) : src + j);
    __m512i idx = _mm512_cvtepu8_epi16(bytes);
    // Backwards, lane k holds pixel j + m - 1 - k: reverse the m live lanes.
    if (kH) idx = _mm512_permutexvar_epi16(_mm512_sub_epi16(Set((uint16_t)(m - 1)), lanes), idx);
    Combine32(dst + j, idx, live, c, op);
  }
}

template <bool kInk, bool kH, bool kV, class Op>
KORVA_AVX512 void Walk(UnscaledPlan p, SrcView s, DstView d, const Op &op) {
  const Table c = TableOf(op);
  UnscaledSpans<kInk, kH, kV, Op>(
      p, s, d, [&](uint16_t *dst, const uint8_t *src, int n) KORVA_AVX512 { Row32<kH>(dst, src, n, c, op); });
}

// Quarter k of v. The zero-masked form with every lane on: the plain form's
// undefined pass-through trips this compiler's uninitialised-value warning.
template <int k>
KORVA_AVX512 inline __m128i Quarter(__m512i v) { return _mm512_maskz_extracti32x4_epi32(0xF, v, k); }

// Source offsets whole(u) + whole(v) * pitch of sixteen samples at 16.16
// positions (U, V) inside an image of evenly spaced rows.
KORVA_AVX512 inline __m512i Offsets16(__m512i U, __m512i V, __m512i rowMul) {
  // The zero-masked shift with every lane on, for the reason Quarter gives.
  const __m512i whole = _mm512_maskz_srli_epi32((__mmask16)0xFFFF, U, 16);
  return _mm512_madd_epi16(_mm512_or_si512(whole, _mm512_and_si512(V, _mm512_set1_epi32(-65536))), rowMul);
}

// The bytes at the eight offsets of a (lanes 0-3) and b (lanes 4-7), in
// lanes 0-7, fetched one by one: on the machines measured that beats a gather.
// The offsets leave the registers two at a time.
KORVA_AVX512 inline __m128i Bytes8(const uint8_t *base, __m128i a, __m128i b) {
  const uint64_t a01 = (uint64_t)_mm_cvtsi128_si64(a), a23 = (uint64_t)_mm_extract_epi64(a, 1);
  const uint64_t b01 = (uint64_t)_mm_cvtsi128_si64(b), b23 = (uint64_t)_mm_extract_epi64(b, 1);
  __m128i x = _mm_cvtsi32_si128(base[(uint32_t)a01]);
  x = _mm_insert_epi8(x, base[a01 >> 32], 1);
  x = _mm_insert_epi8(x, base[(uint32_t)a23], 2);
  x = _mm_insert_epi8(x, base[a23 >> 32], 3);
  x = _mm_insert_epi8(x, base[(uint32_t)b01], 4);
  x = _mm_insert_epi8(x, base[b01 >> 32], 5);
  x = _mm_insert_epi8(x, base[(uint32_t)b23], 6);
  return _mm_insert_epi8(x, base[b23 >> 32], 7);
}

// The indices of 32 samples whose source offsets are lo (lanes 0-15) and hi.
KORVA_AVX512 inline __m512i Fetch32(const uint8_t *base, __m512i lo, __m512i hi) {
  __m128i q0 = Bytes8(base, Quarter<0>(lo), Quarter<1>(lo)), q1 = Bytes8(base, Quarter<2>(lo), Quarter<3>(lo));
  __m128i q2 = Bytes8(base, Quarter<0>(hi), Quarter<1>(hi)), q3 = Bytes8(base, Quarter<2>(hi), Quarter<3>(hi));
  return _mm512_cvtepu8_epi16(_mm256_set_m128i(_mm_unpacklo_epi64(q2, q3), _mm_unpacklo_epi64(q0, q1)));
}

// The rotated walk in groups of 32 samples, for an image whose rows are even
// (RowsEven gave pitch). Lane m of a group at sample `at` holds sample at + m,
// or mirrored at + rem - 1 - m, so that the lanes land in order from the
// group's lowest target pixel on.
template <bool kMirror, class Op>
KORVA_AVX512 void WalkRotate(RotatePlan p, const SrcView &s, const DstView &d, const Op &op, uint32_t pitch) {
  const Table c = TableOf(op);
  const RotateDivisors by = RotateDivisorsMake(p);
  const uint8_t *base = s.pixels + s.rows[0];
  const __m512i rowMul = _mm512_set1_epi32((int)(pitch << 16 | 1));
  const __m512i ascending = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i kLo = kMirror ? _mm512_sub_epi32(_mm512_set1_epi32(31), ascending) : ascending;
  const __m512i kHi = kMirror ? _mm512_sub_epi32(_mm512_set1_epi32(15), ascending)
                              : _mm512_add_epi32(ascending, _mm512_set1_epi32(16));
  // Within a span every sample lies inside the image, so u and v fit 32 bits
  // there and wrapping 32-bit products and sums give them exactly.
  const uint32_t du = (uint32_t)p.DU, dv = (uint32_t)p.DV;
  const __m512i duV = _mm512_set1_epi32((int)du), dvV = _mm512_set1_epi32((int)dv);
  const __m512i uLo = _mm512_mullo_epi32(kLo, duV), uHi = _mm512_mullo_epi32(kHi, duV);
  const __m512i vLo = _mm512_mullo_epi32(kLo, dvV), vHi = _mm512_mullo_epi32(kHi, dvV);
  for (int r = p.rowFirst; r <= p.rowLast; RotateEdgeStep(p, r), r++) {
    RotateSpan sp;
    if (!RotateSpanOf<kMirror>(p, s, d, by, r, &sp)) continue;
    for (int64_t at = 0; at < sp.n; at += 32) {
      const int rem = sp.n - at < 32 ? (int)(sp.n - at) : 32;
      const __mmask32 live = rem == 32 ? ~0u : (1u << rem) - 1;
      const uint32_t first = (uint32_t)(kMirror ? at + rem - 32 : at);  // a lane's sample: first + its k
      const __m512i u0 = _mm512_set1_epi32((int)((uint32_t)sp.u + first * du));
      const __m512i v0 = _mm512_set1_epi32((int)((uint32_t)sp.v + first * dv));
      // Lanes not live read the image's first byte.
      __m512i lo = Offsets16(_mm512_add_epi32(u0, uLo), _mm512_add_epi32(v0, vLo), rowMul);
      __m512i hi = Offsets16(_mm512_add_epi32(u0, uHi), _mm512_add_epi32(v0, vHi), rowMul);
      lo = _mm512_maskz_mov_epi32((__mmask16)live, lo);
      hi = _mm512_maskz_mov_epi32((__mmask16)(live >> 16), hi);
      Combine32(sp.row + (kMirror ? p.X0 - sp.l - at - rem + 1 : p.X0 + sp.l + at), Fetch32(base, lo, hi), live, c, op);
    }
  }
}

}  // namespace avx512
#endif

// The path the draws take (a kBlitPath value), chosen before main; tests may
// pick another.
extern int pathInUse;

// The rotated walk on the path in use.
template <bool kMirror, class Op>
void WalkRotate(const RotatePlan &p, const SrcView &s, const DstView &d, const Op &op) {
#if KORVA_BLIT_PATHS
  uint32_t pitch;
  if (pathInUse == kBlitPathAvx512 && kKeyed<Op> && VectorOk(op) && RowsEven(s, &pitch)) {
    avx512::WalkRotate<kMirror>(p, s, d, op, pitch);
    return;
  }
#endif
  WalkRotateBase<kMirror>(p, s, d, op);
}

#if KORVA_BLIT_WIDE
// At most this many target rows that take the same source row are combined
// in one pass (four covers a draw at four times the height).
constexpr int kRowsAtOnce = 4;

// Bytes 0..done-1 set, from kFirstBytes + 16 - done (done 0..16).
alignas(16) inline constexpr uint8_t kFirstBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The target rows dst[0..m) that take the same source row at exactly twice
// its width, target column j taking source pixel j / 2 from src on
// (backwards when kH): each eight source pixels give sixteen columns, their
// colours looked up once and each written twice, straight onto every row. A
// row of sixteen or more columns and an even width ends on a group that ends
// on its last column; other ends go pixel by pixel. Made twice: NAME in the
// baseline's groups, with the instruction set ATTR; WIDE with the blends in
// AVX2's.
#define KORVA_BLIT_ROWS_TWICE(NAME, ATTR, WIDE)                                                                \
  template <class Op>                                                                                          \
  [[gnu::always_inline]] ATTR inline void NAME##Group(uint16_t *const *dst, int m, int j, uint64_t w,          \
                                                      __m128i done, const Op &op) {                            \
    const __m128i zero = _mm_setzero_si128();                                                                  \
    __m128i s0 = zero, s1 = zero;                                                                              \
    if constexpr (kLooksUp<Op>) {                                                                              \
      const __m128i s = Look8(op.tab, w);                                                                      \
      s0 = _mm_unpacklo_epi16(s, s), s1 = _mm_unpackhi_epi16(s, s);                                            \
    }                                                                                                          \
    const __m128i i = _mm_cvtsi64_si128((long long)w);                                                         \
    const __m128i keep = _mm_or_si128(_mm_cmpeq_epi8(_mm_unpacklo_epi8(i, i), zero), done);                    \
    const int clear = _mm_movemask_epi8(keep);                                                                 \
    if constexpr (WIDE && kBlends<Op>) {                                                                       \
      for (int r = 0; r < m; r++) avx2::Combine16(dst[r] + j, keep, clear, _mm256_set_m128i(s1, s0), op);      \
    } else {                                                                                                   \
      for (int r = 0; r < m; r++) sse2::Combine16(dst[r] + j, keep, clear, s0, s1, op);                        \
    }                                                                                                          \
  }                                                                                                            \
  template <bool kH, class Op>                                                                                 \
  ATTR void NAME(uint16_t *const *dst, int m, const uint8_t *src, int n, const Op &op) {                       \
    const __m128i zero = _mm_setzero_si128();                                                                  \
    int j = 0;                                                                                                 \
    for (; j + 16 <= n; j += 16) {                                                                             \
      const uint64_t w = Indices8<kH>(src, j / 2);                                                             \
      if (kKeyed<Op> && w == 0) continue;                                                                      \
      NAME##Group(dst, m, j, w, zero, op);                                                                     \
    }                                                                                                          \
    if (j == n) return;                                                                                        \
    if (n >= 16 && n % 2 == 0) {                                                                               \
      /* The columns before j are done: they count as transparent when the                                     \
         operation is keyed (Opaque draws them again, to the same colours). */                                 \
      const __m128i done =                                                                                     \
          kKeyed<Op> ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstBytes + n - j)) : zero;         \
      NAME##Group(dst, m, n - 16, Indices8<kH>(src, (n - 16) / 2), done, op);                                  \
      return;                                                                                                  \
    }                                                                                                          \
    for (int r = 0; r < m; r++)                                                                                \
      for (int c = j; c < n; c++) dst[r][c] = Pixel(dst[r][c], kH ? src[-(c / 2)] : src[c / 2], op);           \
  }
KORVA_BLIT_ROWS_TWICE(RowsTwice, , false)
#if KORVA_BLIT_PATHS
KORVA_BLIT_ROWS_TWICE(RowsTwiceWide, KORVA_AVX2, true)
#endif
#undef KORVA_BLIT_ROWS_TWICE

// Target row k of a stretched draw and those after it that take the same
// source row sr, at most kRowsAtOnce, from column j0 into dst; k and vacc
// (row k's source position) step past them. Returns their count.
[[gnu::always_inline]] inline int RowsOfSource(const StretchPlan &p, const DstView &d, int j0, int64_t sr, int &k,
                                               int64_t &vacc, uint16_t **dst) {
  int m = 0;
  do {
    dst[m++] = DstRow(d, p.first + k) + p.c0 + j0;
    k++;
    vacc += p.dv;
  } while (m < kRowsAtOnce && k < p.nrows && p.vWhole + (vacc >> 16) == sr);
  return m;
}

// Opaque's result does not depend on the target: the target rows dst[1..m)
// of a source row take row 0's n columns as they are, one stream of stores
// at a time.
[[gnu::always_inline]] inline void TwiceCopies(uint16_t *const *dst, int m, int n) {
  for (int r = 1; r < m; r++) std::memcpy(dst[r], dst[0], (size_t)n * sizeof(uint16_t));
}

// The target rows dst[0..m) of one source row at twice the width, in the
// rows of one path (kWide: AVX2 blends). Opaque's first row only: the rows
// after it copy it.
template <bool kWide, bool kH, class Op>
[[gnu::always_inline]] inline void RowsTwiceOf(uint16_t *const *dst, int m, const uint8_t *src, int n, const Op &op) {
#if KORVA_BLIT_PATHS
  if constexpr (kWide && kBlends<Op>) {
    RowsTwiceWide<kH>(dst, m, src, n, op);
    return;
  }
#endif
  RowsTwice<kH>(dst, kKeyed<Op> ? m : 1, src, n, op);
  if constexpr (!kKeyed<Op>) TwiceCopies(dst, m, n);
}

// One source row of a draw at exactly twice the width: its pixels from lane
// 0 on, and the columns lo..hi after the phase's column that may change the
// target (for a keyed draw of an image whose ink is known, those its ink
// reaches; none when lo > hi); none at all when it holds only 0s.
struct TwiceRow {
  const uint8_t *src;
  int lo, hi;
  bool inked;
};
template <bool kH, class Op>
[[gnu::always_inline]] inline TwiceRow TwiceRowOf(const SrcView &s, int row, int first, int phase, int rest) {
  TwiceRow t{SrcRow(s, row) + first, 0, rest - 1, true};
  if (kKeyed<Op> && s.ink) {
    const SprRowInk ink = s.ink[row];
    const int at = kH ? first - phase : first + phase;  // the source column after the phase's
    const int a = kH ? at - ink.last : ink.first - at, b = kH ? at - ink.first : ink.last - at;
    t.inked = ink.first <= ink.last;
    t.lo = a > 0 ? 2 * a : 0;
    t.hi = 2 * b + 1 < t.hi ? 2 * b + 1 : t.hi;
    if (t.lo > t.hi) {
      t.lo = 0, t.hi = -1;  // none: the rows stay at the first column after the phase's
    } else if (t.hi - t.lo < 15 && rest >= 16 && t.hi % 2) {
      // Fewer than sixteen columns would go pixel by pixel: widen them to a
      // group of sixteen that ends on an odd column of the rest.
      t.lo = std::min(t.lo, rest % 2 ? rest - 17 : rest - 16);
      t.hi = std::max(t.hi, t.lo + 15);
    }
  }
  return t;
}

// The target rows dst[0..m) of a TwiceRow from column lo after the phase's:
// the phase's column takes lane 0 on its own, and src steps to the lane of
// column lo. False when no column after the phase's changes.
template <bool kH, class Op>
[[gnu::always_inline]] inline bool TwicePhase(uint16_t *const *dst, int m, int phase, TwiceRow &t, const Op &op) {
  if (phase) {
    for (int r = 0; r < m; r++) {
      uint16_t &px = dst[r][-t.lo - 1];
      px = Pixel(px, *t.src, op);
    }
    t.src = kH ? t.src - 1 : t.src + 1;
  }
  if (t.lo > t.hi) return false;
  t.src = kH ? t.src - t.lo / 2 : t.src + t.lo / 2;
  return true;
}

// The stretched walk at exactly twice the width (a piece of factor 2 and
// phase 0 or 1, n columns from column j0, lane 0 at source column first): the
// source rows are read where they are, and each is combined with the target
// rows that take it. At phase 1 the first column takes the second copy of
// lane 0 on its own, and the columns after it start from lane 1.
template <bool kInk, bool kWide, bool kH, bool kV, class Op>
[[gnu::noinline]] void WalkStretchTwice(const StretchPlan &p, const SrcView &s, const DstView &d, const Op &opArg,
                                        int j0, int n, int first, int phase) {
  const Op op = opArg;  // a copy the target stores cannot alias, so its table stays in a register
  const int rest = n - phase;
  int64_t vacc = p.v;
  for (int k = 0; k < p.nrows;) {
    const int64_t sr = p.vWhole + (vacc >> 16);
    const int row = kV ? (int)(s.h - 1 - sr) : (int)sr;
    uint16_t *dst[kRowsAtOnce];
    if constexpr (kInk) {
      // The target rows from column lo after the phase's on, set where they
      // are used: a vector of them read back from the stack would wait for
      // the single stores to it.
      TwiceRow t = TwiceRowOf<kH, Op>(s, row, first, phase, rest);
      const int m = RowsOfSource(p, d, j0 + phase + t.lo, sr, k, vacc, dst);
      if (!t.inked || !TwicePhase<kH>(dst, m, phase, t, op)) continue;
      RowsTwiceOf<kWide, kH>(dst, m, t.src, t.hi - t.lo + 1, op);
    } else {
      const uint8_t *src = SrcRow(s, row) + first;
      const int m = RowsOfSource(p, d, j0, sr, k, vacc, dst);
      if (phase) {
        for (int r = 0; r < m; r++) {
          dst[r][0] = Pixel(dst[r][0], *src, op);
          dst[r]++;
        }
        src = kH ? src - 1 : src + 1;
      }
      RowsTwiceOf<kWide, kH>(dst, m, src, rest, op);
    }
  }
}

#if KORVA_BLIT_PATHS
namespace avx512 {

// The target rows dst[0..m) that take the same source row at exactly twice
// its width, n columns, column t taking source pixel t / 2 from src on
// (backwards when kH): 64 columns a group from 32 source pixels, whose
// colours are looked up in the table held in registers and doubled by a
// permute; the transparency and the row's end are masks of the stores.
template <bool kH, class Op>
[[gnu::always_inline]] KORVA_AVX512 inline void RowsTwice(uint16_t *const *dst, int m, const uint8_t *src, int n,
                                                          const Op &op, const Table &c) {
  const __m512i twice = _mm512_set_epi16(15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5,
                                         4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
  for (int j = 0; j < n; j += 64) {
    const int cols = n - j < 64 ? n - j : 64, lanes = (cols + 1) / 2;
    const __mmask32 live = lanes == 32 ? ~0u : (1u << lanes) - 1;
    const __m512i idx = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(live, kH ? src - j / 2 - (lanes - 1) : src + j / 2));
    // Column t of the group takes lane t / 2, backwards lanes - 1 - t / 2.
    __m512i lo = twice, hi = _mm512_add_epi16(twice, Set(16));
    if (kH) lo = _mm512_sub_epi16(Set((uint16_t)(lanes - 1)), lo), hi = _mm512_sub_epi16(Set((uint16_t)(lanes - 1)), hi);
    const __mmask32 live0 = cols >= 32 ? ~0u : (1u << cols) - 1;
    const __mmask32 live1 = cols == 64 ? ~0u : cols > 32 ? (1u << (cols - 32)) - 1 : 0;
    const __m512i i0 = _mm512_permutexvar_epi16(lo, idx), i1 = _mm512_permutexvar_epi16(hi, idx);
    const __mmask32 draw0 = kKeyed<Op> ? _mm512_mask_test_epi16_mask(live0, i0, i0) : live0;
    const __mmask32 draw1 = kKeyed<Op> ? _mm512_mask_test_epi16_mask(live1, i1, i1) : live1;
    if (kKeyed<Op> && !(draw0 | draw1)) continue;
    __m512i c0 = _mm512_setzero_si512(), c1 = c0;
    if constexpr (kLooksUp<Op>) {
      const __m512i colours = Look32(idx, c);
      c0 = _mm512_permutexvar_epi16(lo, colours), c1 = _mm512_permutexvar_epi16(hi, colours);
    }
    for (int r = 0; r < m; r++) {
      uint16_t *at = dst[r] + j;
      __m512i t0 = _mm512_setzero_si512(), t1 = t0;
      if constexpr (kBlends<Op>) t0 = _mm512_maskz_loadu_epi16(live0, at), t1 = _mm512_maskz_loadu_epi16(live1, at + 32);
      _mm512_mask_storeu_epi16(at, draw0, Mix(op, t0, c0));
      _mm512_mask_storeu_epi16(at + 32, draw1, Mix(op, t1, c1));
    }
  }
}

// WalkStretchTwice with the colour table held in registers for the whole draw.
template <bool kH, bool kV, class Op>
[[gnu::noinline]] KORVA_AVX512 void WalkStretchTwice(const StretchPlan &p, const SrcView &s, const DstView &d,
                                                     const Op &opArg, int j0, int n, int first, int phase) {
  const Op op = opArg;  // a copy the target stores cannot alias
  const Table c = TableOf(op);
  const int rest = n - phase;
  int64_t vacc = p.v;
  for (int k = 0; k < p.nrows;) {
    const int64_t sr = p.vWhole + (vacc >> 16);
    TwiceRow t = TwiceRowOf<kH, Op>(s, kV ? (int)(s.h - 1 - sr) : (int)sr, first, phase, rest);
    uint16_t *dst[kRowsAtOnce];  // see the baseline's walk
    const int m = RowsOfSource(p, d, j0 + phase + t.lo, sr, k, vacc, dst);
    if (!t.inked || !TwicePhase<kH>(dst, m, phase, t, op)) continue;
    RowsTwice<kH>(dst, kKeyed<Op> ? m : 1, t.src, t.hi - t.lo + 1, op, c);
    if constexpr (!kKeyed<Op>) TwiceCopies(dst, m, t.hi - t.lo + 1);
  }
}

}  // namespace avx512
#endif

// The stretched walk with the rows of one path (kWide: AVX2). At twice the
// width it is WalkStretchTwice's. Otherwise each source row is sampled once,
// when a target row first takes it: at four times the size, each of its
// pixels' colour is looked up once and written over its columns, at the
// source's own width the row's lanes are its columns; the target rows that
// take the same source row reuse what it gave, up to kRowsAtOnce of them
// combined in one pass over its groups.
template <bool kWide, bool kH, bool kV, class Op>
void WalkStretchRows(const StretchPlan &p, const SrcView &s, const DstView &d, const Op &opArg) {
  const Op op = opArg;  // a copy the target stores cannot alias, so its table stays in a register
  auto look = [&op](const uint8_t *idx, int n, uint16_t *clr) {
#if KORVA_BLIT_PATHS
    if constexpr (kWide) {
      avx2::LookRow(idx, n, clr, op);
      return;
    }
#endif
    sse2::LookRow(idx, n, clr, op);
  };
  StretchCols c;
  alignas(32) uint8_t lane[kSpanChunk + kSpanPad], idx[kSpanChunk + kSpanPad];
  alignas(32) uint16_t laneClr[kSpanChunk + kSpanPad], clr[kSpanChunk + kSpanPad];
  for (int j0 = 0; j0 < p.ncols; j0 += kSpanChunk) {
    StretchColsMake<kH>(p, s.w, j0, &c);
    if (c.factor == 2) {
#if KORVA_BLIT_PATHS
      if (pathInUse == kBlitPathAvx512) {
        avx512::WalkStretchTwice<kH, kV>(p, s, d, op, j0, c.n, c.first, c.phase);
        continue;
      }
#endif
      // Keyed rows of an image whose ink is known start and end there.
      if constexpr (kKeyed<Op>)
        if (s.ink) {
          WalkStretchTwice<true, kWide, kH, kV>(p, s, d, op, j0, c.n, c.first, c.phase);
          continue;
        }
      WalkStretchTwice<false, kWide, kH, kV>(p, s, d, op, j0, c.n, c.first, c.phase);
      continue;
    }
    int64_t vacc = p.v, sampled = -1;
    // The target columns from..to-1 of the sampled row that may change the
    // target (from a multiple of 16); none when from == to.
    int from = 0, to = c.n;
    // The sampled row's indices and colours: at the source's own width, its
    // lanes themselves.
    const uint8_t *rowIdx = c.factor == 1 ? lane : idx;
    const uint16_t *rowClr = c.factor == 1 ? laneClr : clr;
    for (int k = 0; k < p.nrows;) {
      const int64_t sr = p.vWhole + (vacc >> 16);
      if (sr != sampled) {
        sampled = sr;
        const uint8_t *src = SrcRow(s, kV ? (int)(s.h - 1 - sr) : (int)sr);
        if (c.factor) {
          from = 0, to = c.n;
          if constexpr (kKeyed<Op>) {
            // A keyed draw leaves the target as it is on the transparent
            // lanes at either end of the row: only the columns between are
            // looked up, widened and combined. They are the lanes the row's
            // ink reaches when it is known, else found in the lanes.
            int inkFirst, inkLast;
            bool inked;
            if (s.ink) {
              const SprRowInk ink = s.ink[kV ? (int)(s.h - 1 - sr) : (int)sr];
              inkFirst = std::max(kH ? c.first - ink.last : ink.first - c.first, 0);
              inkLast = std::min(kH ? c.first - ink.first : ink.last - c.first, c.lanes - 1);
              inked = ink.first <= ink.last && inkFirst <= inkLast;
              if (inked) LaneIndices<kH>(src, c, lane);
            } else {
              LaneIndices<kH>(src, c, lane);
              inked = LaneInk(lane, c.lanes, &inkFirst, &inkLast);
            }
            if (inked) {
              from = std::max(inkFirst * c.factor - c.phase, 0) & ~15;
              to = std::min(inkLast * c.factor - c.phase + c.factor, c.n);
            } else {
              to = 0;
            }
          } else {
            LaneIndices<kH>(src, c, lane);
          }
          if (from < to) {
            const int at = from / c.factor;
            if constexpr (kLooksUp<Op>) look(lane + at, (to - from + c.factor - 1) / c.factor + 16, laneClr + at);
            if (c.factor > 1) ExpandLanes<kKeyed<Op>, kLooksUp<Op>>(c, from, to, lane, laneClr, idx, clr);
          }
        } else {
          from = 0, to = c.n;
          if (kKeyed<Op> && s.ink) {
            // The target columns whose samples fall within the row's ink: the
            // sampled columns run one way across the piece.
            const SprRowInk ink = s.ink[kV ? (int)(s.h - 1 - sr) : (int)sr];
            const int32_t *at = c.at;
            if (kH) {
              from = (int)(std::lower_bound(at, at + c.n, (int32_t)ink.last, std::greater<int32_t>()) - at);
              to = (int)(std::lower_bound(at, at + c.n, (int32_t)ink.first, std::greater_equal<int32_t>()) - at);
            } else {
              from = (int)(std::lower_bound(at, at + c.n, (int32_t)ink.first) - at);
              to = (int)(std::upper_bound(at, at + c.n, (int32_t)ink.last) - at);
            }
            if (from > to) from = to;
            // Fewer than eight would go pixel by pixel: widen them to eight.
            if (from < to && to - from < 8 && c.n >= 8) {
              from = std::min(from, c.n - 8);
              to = std::max(to, from + 8);
            }
          }
          SampleRow(src, c, from, to, idx, clr, op);
        }
      }
      // This target row and those after it that take the same source row,
      // from column from on.
      uint16_t *dst[kRowsAtOnce];
      const int m = RowsOfSource(p, d, j0 + from, sr, k, vacc, dst);
      if (from == to) continue;
      if constexpr (!kKeyed<Op>) {
        // Opaque tests nothing per group: its rows are stored one after
        // another, one stream of stores at a time.
        for (int r = 0; r < m; r++) {
#if KORVA_BLIT_PATHS
          if constexpr (kWide) {
            avx2::CombineRows(dst + r, 1, rowIdx + from, rowClr + from, to - from, op);
            continue;
          }
#endif
          sse2::CombineRows(dst + r, 1, rowIdx + from, rowClr + from, to - from, op);
        }
        continue;
      }
#if KORVA_BLIT_PATHS
      if constexpr (kWide) {
        avx2::CombineRows(dst, m, rowIdx + from, rowClr + from, to - from, op);
        continue;
      }
#endif
      sse2::CombineRows(dst, m, rowIdx + from, rowClr + from, to - from, op);
    }
  }
}
#endif

// The stretched walk on the path in use. The AVX-512 path takes the AVX2
// rows but at exactly twice the width.
template <bool kH, bool kV, class Op>
void WalkStretch(const StretchPlan &p, const SrcView &s, const DstView &d, const Op &op) {
#if KORVA_BLIT_WIDE
  if (VectorOk(op)) {
#if KORVA_BLIT_PATHS
    if (pathInUse == kBlitPathAvx2 || pathInUse == kBlitPathAvx512) {
      WalkStretchRows<true, kH, kV>(p, s, d, op);
      return;
    }
#endif
    WalkStretchRows<false, kH, kV>(p, s, d, op);
    return;
  }
#endif
  WalkStretchPlain<kH, kV>(p, s, d, op);
}

}  // namespace blitcore

#endif
