// Pixel decoders of compressed sprite images. Each one reads the coded bytes
// in order and stops at whichever comes first: the end of the
// data, the decoded size, or a packet that is cut off or would copy from
// before the first pixel. Pixels the data did not reach are set to 0.
//
// Each decoder has a form for the baseline instruction set and one for
// processors with AVX2 (which carry SSSE3's byte shuffle, BMI's bit scans
// and a bit count): the same pixels, chosen once at start-up.
#include "lib/gfx/gfx.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

uint32_t SprDecodedSize(const void *data, size_t length) {
  if (!data || length < 4) return 0;
  return LeU32((const unsigned char *)data);
}

namespace {

// Every token is checked once against both ends. Away from the end of the
// output a token is written in whole 16-byte (or 8-byte) stores, which may
// run up to 63 bytes past it: those bytes lie inside the decoded size and are
// written again by what follows (or cleared at the end). Near the end of the
// output each token is cut to what is left and written exactly.
using Vec = __m128i;
inline Vec Load16(const unsigned char *p) { return _mm_loadu_si128((const Vec *)p); }
inline void Store16(unsigned char *d, Vec v) { _mm_storeu_si128((Vec *)d, v); }
inline void Store8(unsigned char *d, uint64_t v) { std::memcpy(d, &v, 8); }
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr size_t kSlack = 64;  // room past a token that its stores may use

// n bytes of v at d, the first 64 without a branch on n; room for n + kSlack.
inline void FillWide(unsigned char *d, unsigned char v, size_t n) {
  const Vec x = _mm_set1_epi8((char)v);
  Store16(d, x);
  Store16(d + 16, x);
  Store16(d + 32, x);
  Store16(d + 48, x);
  for (size_t i = 64; i < n; i += 16) Store16(d + i, x);
}

// A run of n pixels of v at o, cut at oEnd; the new output position.
inline unsigned char *Run(unsigned char *o, unsigned char *oEnd, unsigned char v, size_t n) {
  const size_t room = (size_t)(oEnd - o);
  if (room >= n + kSlack) {
    FillWide(o, v, n);
    return o + n;
  }
  n = std::min(n, room);
  std::memset(o, v, n);
  return o + n;
}

// Copy of len pixels from offset + 1 back, byte after byte in effect (a
// source overlapping the copy repeats its pattern); room for len at least.
inline void CopyBack(unsigned char *d, size_t offset, size_t len, size_t room) {
  const unsigned char *s = d - offset - 1;
  const size_t distance = offset + 1;
  if (distance >= 16 && room >= len + kSlack) {
    // The 16 bytes each store reads lie before the 16 it writes, and are
    // final (or, past len, bytes that are written again later).
    Store16(d, Load16(s));
    Store16(d + 16, Load16(s + 16));
    Store16(d + 32, Load16(s + 32));
    Store16(d + 48, Load16(s + 48));
    for (size_t i = 64; i < len; i += 16) Store16(d + i, Load16(s + i));
  } else if (offset == 0) {
    Run(d, d + room, *s, len);
  } else if (distance >= len) {
    std::memcpy(d, s, len);  // no overlap: the source ends before d
  } else if (distance >= 8 && room >= len + 7) {
    for (size_t i = 0; i < len; i += 8) {
      uint64_t x;
      std::memcpy(&x, s + i, 8);
      Store8(d + i, x);
    }
  } else {
    for (size_t i = 0; i < len; i++) d[i] = s[i];
  }
}

// The colour of a packed byte of RLE5 (its low five bits) in eight bytes.
struct PackedTables {
  uint64_t colours[256];
};
constexpr PackedTables MakePackedTables() {
  PackedTables t{};
  for (unsigned b = 0; b < 256; b++) t.colours[b] = (b & 0x1F) * kEveryByte;
  return t;
}
constexpr PackedTables kPacked = MakePackedTables();

size_t Finish(unsigned char *dest, unsigned char *o, unsigned char *oEnd) {
  std::memset(o, 0, (size_t)(oEnd - o));
  return (size_t)(o - dest);
}

#define KORVA_CODEC_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// ============================================================================
// RLE8
// ============================================================================

// Sixteen copies of each byte value.
struct SplatTable {
  alignas(16) unsigned char bytes[256][16];
};
constexpr SplatTable MakeSplatTable() {
  SplatTable t{};
  for (unsigned v = 0; v < 256; v++)
    for (unsigned i = 0; i < 16; i++) t.bytes[v][i] = (unsigned char)v;
  return t;
}
constexpr SplatTable kSplat = MakeSplatTable();

// A run of n pixels (up to 64) of v: 32 bytes of it, 64 for more than 32.
inline void ShortRun(unsigned char *o, unsigned char v, size_t n) {
  const Vec x = _mm_load_si128((const Vec *)kSplat.bytes[v]);
  Store16(o, x);
  Store16(o + 16, x);
  if (n > 32) {
    Store16(o + 32, x);
    Store16(o + 48, x);
  }
}

// One token away from the ends (17 bytes readable, room for 15 + kSlack):
// a run of up to 63 in whole 16-byte stores, or the literals up to the next
// run code, sixteen at a time, with that run. Fewer than sixteen literals end
// at a run code, taken at once (17 bytes readable and 15 past the literals
// writable leave enough for it). A single literal before a run, the
// commonest, is told by its neighbour alone, so that where the next token
// lies does not wait on the count of literals.
inline void Rle8Step(const unsigned char *&p, unsigned char *&o) {
  // A run: count in the low six bits of a byte 01xxxxxx, then the value.
  auto wideRun = [&] {
    const size_t n = *p & 0x3F;
    ShortRun(o, p[1], n);
    o += n;
    p += 2;
  };
  if ((*p & 0xC0) == 0x40) {
    wideRun();
    return;
  }
  if ((p[1] & 0xC0) == 0x40) {
    *o++ = *p++;
    wideRun();
    return;
  }
  const Vec x = Load16(p);
  Store16(o, x);
  const unsigned runs =
      (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8((char)0xC0)), _mm_set1_epi8(0x40)));
  const size_t lit = runs ? (size_t)__builtin_ctz(runs) : 16;  // at least 1: p[0] is no run code
  o += lit;
  p += lit;
  if (lit < 16) wideRun();
}

// Tokens one by one from p on, each cut to what is left near the ends.
inline size_t Rle8Tokens(const unsigned char *p, const unsigned char *end, unsigned char *dest, unsigned char *o,
                         unsigned char *oEnd) {
  while (p < end && o < oEnd) {
    if (end - p >= 17 && (size_t)(oEnd - o) >= 15 + kSlack) {
      Rle8Step(p, o);
      continue;
    }
    if ((*p & 0xC0) == 0x40) {
      if (end - p < 2) break;
      o = Run(o, oEnd, p[1], *p & 0x3F);
      p += 2;
      continue;
    }
    const unsigned char *stop = p + std::min((size_t)(end - p), (size_t)(oEnd - o));
    const unsigned char *q = p;
    while (q < stop && (*q & 0xC0) != 0x40) q++;
    std::memcpy(o, p, (size_t)(q - p));
    o += q - p;
    p = q;
  }
  return Finish(dest, o, oEnd);
}

// The run codes among bytes that begin at a token, given which bytes look
// like one (01xxxxxx): every such byte but the value right after a run code,
// whatever that looks like. So in a row of look-alikes the first, third,
// fifth ... are run codes.
inline uint64_t Rle8CodesOf(uint64_t like) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  // Adding the first bit of each row that begins at an even byte clears that
  // row (the carry stops at the byte after it, which is not alike).
  const uint64_t firsts = like & ~(like << 1);
  const uint64_t fromEven = like & ~(like + (firsts & kEven));
  return (fromEven & kEven) | (like & ~fromEven & ~kEven);
}

// The run codes of a 64-byte stretch that begins at a token.
inline uint64_t Rle8RunCodes(const unsigned char *p) {
  const Vec topBits = _mm_set1_epi8((char)0xC0), runCode = _mm_set1_epi8(0x40);
  uint64_t like = 0;
  for (int i = 0; i < 4; i++) {
    const Vec x = Load16(p + 16 * i);
    like |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, topBits), runCode)) << (16 * i);
  }
  return Rle8CodesOf(like);
}

// Sixteen bits as sixteen bytes of 00 or FF.
inline Vec BitsToBytes(unsigned bits) {
  const Vec bitOf = _mm_set_epi8((char)0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, (char)0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1);
  Vec lanes = _mm_cvtsi32_si128((int)(bits & 0xFFFF));
  lanes = _mm_unpacklo_epi8(lanes, lanes);
  lanes = _mm_unpacklo_epi16(lanes, lanes);
  lanes = _mm_unpacklo_epi32(lanes, lanes);  // the low eight bits in bytes 0-7, the high in 8-15
  return _mm_cmpeq_epi8(_mm_and_si128(lanes, bitOf), bitOf);
}

// Set bits of x, without the instruction the baseline lacks.
inline int BitCount(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (int)((x * kEveryByte) >> 56);
}

constexpr unsigned char kLiteralRow = 0x80;  // count of a token of three literals or more
constexpr int kFewTokens = 28;              // a stretch of so few tokens or fewer goes token by token

// RLE8 by stretches of 64 coded bytes while 65 are readable (a run code at
// the last has its value after them). The tokens of a stretch are found at
// once: their counts and colours by the place of their first byte, a row of
// three literals or more being one token. Then each token is written as 32
// bytes of its colour (64 for a longer run; a row of literals is copied),
// while there is room for 64 past it. The next stretch starts after the last
// token's bytes. Whatever the place of a token, finding it does not wait for
// the one before, which is what the token-by-token walk cannot avoid; but a
// stretch of few tokens, long ones, costs less token by token.
//
// Stretches from p, a token, while p is before stop: true with p (a token)
// and o where they stopped; false when the decode went on token by token to
// its end, with its result. The decoded size is 64 pixels or more.
__attribute__((always_inline)) inline bool Rle8StretchesUpTo(const unsigned char *&p, const unsigned char *stop,
                                                            const unsigned char *end, unsigned char *dest,
                                                            unsigned char *&o, unsigned char *oEnd, size_t &result) {
  unsigned char *const oLast = oEnd - 64;
  alignas(16) unsigned char counts[64], values[64];
  const Vec low6 = _mm_set1_epi8(0x3F), one = _mm_set1_epi8(1), literalRow = _mm_set1_epi8((char)kLiteralRow);
  while (p < stop && end - p >= 65) {
    const uint64_t codes = Rle8RunCodes(p);
    // Rows of literals are copied sixteen bytes at a time from the data
    // (reading at most 16 past the stretch), so only with 80 bytes readable.
    uint64_t rowFirsts = 0, rowRests = 0;
    if (end - p >= 80) {
      const uint64_t literal = ~codes & ~(codes << 1);
      rowFirsts = literal & ~(literal << 1) & (literal >> 1) & (literal >> 2);
      rowRests = literal & ~(literal + rowFirsts) & ~rowFirsts;
    }
    uint64_t starts = ~(codes << 1) & ~rowRests;
    if (BitCount(starts) <= kFewTokens && end - p >= 64 + 17) {
      // Token by token up to the end of the stretch (or a little past it):
      // 17 bytes stay readable throughout.
      for (const unsigned char *stretchEnd = p + 64; p < stretchEnd;) {
        if ((size_t)(oEnd - o) < 15 + kSlack) {
          result = Rle8Tokens(p, end, dest, o, oEnd);
          return false;
        }
        Rle8Step(p, o);
      }
      continue;
    }
    for (int i = 0; i < 4; i++) {
      const Vec isCode = BitsToBytes((unsigned)(codes >> (16 * i)));
      const Vec isRow = BitsToBytes((unsigned)(rowFirsts >> (16 * i)));
      const Vec x = Load16(p + 16 * i), next = Load16(p + 16 * i + 1);
      const Vec count = _mm_or_si128(_mm_and_si128(isCode, _mm_and_si128(x, low6)), _mm_andnot_si128(isCode, one));
      Store16(counts + 16 * i, _mm_or_si128(_mm_andnot_si128(isRow, count), _mm_and_si128(isRow, literalRow)));
      Store16(values + 16 * i, _mm_or_si128(_mm_and_si128(isCode, next), _mm_andnot_si128(isCode, x)));
    }
    do {
      const unsigned i = (unsigned)__builtin_ctzll(starts);
      if (o > oLast) {
        result = Rle8Tokens(p + i, end, dest, o, oEnd);
        return false;
      }
      starts &= starts - 1;
      size_t n = counts[i];
      const Vec x = _mm_load_si128((const Vec *)kSplat.bytes[values[i]]);
      Store16(o, x);
      Store16(o + 16, x);
      if (n > 32) {
        if (n == kLiteralRow) {
          // Up to the next token, or the end of the stretch.
          n = (starts ? (unsigned)__builtin_ctzll(starts) : 64) - i;
          if ((size_t)(oEnd - o) < n + kSlack) {
            result = Rle8Tokens(p + i, end, dest, o, oEnd);
            return false;
          }
          for (size_t k = 0; k < n; k += 16) Store16(o + k, Load16(p + i + k));
        } else {
          Store16(o + 32, x);
          Store16(o + 48, x);
        }
      }
      o += n;
    } while (starts);
    p += 64 + (codes >> 63);
  }
  return true;
}

__attribute__((always_inline)) inline size_t Rle8Stretches(const unsigned char *data, size_t length,
                                                          unsigned char *dest) {
  if (!data || length < 4) return 0;
  const unsigned char *p = data + 4, *end = data + length;
  unsigned char *o = dest, *oEnd = dest + SprDecodedSize(data, length);
  if (oEnd - o < 64) return Rle8Tokens(p, end, dest, o, oEnd);
  size_t result;
  if (!Rle8StretchesUpTo(p, end, end, dest, o, oEnd, result)) return result;
  return Rle8Tokens(p, end, dest, o, oEnd);
}

size_t Rle8Sse2(const unsigned char *data, size_t length, unsigned char *dest) {
  return Rle8Stretches(data, length, dest);
}

// RLE8 with AVX2, chunk by chunk of coded bytes, in four passes that each
// walk their data straight through:
//  1. each 32-byte block's tokens are found at once (as for the stretches
//     above, a run code at the block's last byte carrying its value into the
//     next block) and packed, in order, as pairs of count and colour; a run
//     of no pixels is left out, and every literal is a token of one;
//  2. each colour becomes its difference (XOR) from the colour before, and
//     the counts are summed: the chunk's pixels;
//  3. those pixels are cleared and each token's difference is written at its
//     first pixel, one byte a token whatever its length;
//  4. an XOR of each pixel with all before it in the chunk gives the colours.
// Only the running output position links one token to the next, and no
// token costs a branch on its length. Writing each token as whole vectors
// that overlap the ones just before, as the stretches above do, is what
// costs most on some processors; here a token costs one byte, and each pixel
// is then written once more in whole vectors. The decoded size cuts the
// chunk in pass 3; the last coded bytes (fewer than a block and the byte
// after it) go token by token.

// For eight 16-bit lanes and a bit for each: the shuffle that moves the lanes
// whose bits are set to the front, in order (the rest cleared), and how many.
struct PackTable {
  alignas(16) unsigned char shuffle[256][16];
  uint8_t count[256];
};
constexpr PackTable MakePackTable() {
  PackTable t{};
  for (unsigned m = 0; m < 256; m++) {
    unsigned n = 0;
    for (unsigned j = 0; j < 8; j++) {
      if (!(m >> j & 1)) continue;
      t.shuffle[m][2 * n] = (unsigned char)(2 * j);
      t.shuffle[m][2 * n + 1] = (unsigned char)(2 * j + 1);
      n++;
    }
    t.count[m] = (uint8_t)n;
    for (unsigned k = 2 * n; k < 16; k++) t.shuffle[m][k] = 0x80;  // cleared
  }
  return t;
}
constexpr PackTable kPack = MakePackTable();

constexpr int kChunkBlocks = 64;  // 32-byte blocks of a chunk: 2 KB coded, most sprites whole
// Where the scattered passes lose to stretches: sprites of long runs, below
// kFewCodedBytes coded bytes a pixel (the clearing and the XOR pass cost by
// the pixel), and chunks of many literals, more than 1 / kManyLiterals of
// their coded bytes (stretches take a row of them at once).
constexpr size_t kFewCodedBytes = 7;  // 1 / 7 of a byte a pixel
constexpr size_t kManyLiterals = 3;
constexpr int kSampleBlocks = 8;  // the blocks of a chunk that tell its literals

// The pairs (count | colour << 8) of eight lanes whose bits are set, at t;
// writes 16 bytes there whatever the count.
KORVA_CODEC_AVX2 inline uint16_t *Rle8Pack(uint16_t *t, Vec pairs, unsigned bits) {
  Store16((unsigned char *)t, _mm_shuffle_epi8(pairs, _mm_load_si128((const Vec *)kPack.shuffle[bits])));
  return t + kPack.count[bits];
}

// Pass 4: each byte from q up to stop becomes the XOR of itself and all
// before it from q on. Whole vectors are made while they end by zEnd (the
// bytes from stop to zEnd are 0, so take the last colour), the rest singly.
KORVA_CODEC_AVX2 inline void Rle8PrefixXor(unsigned char *q, unsigned char *stop, unsigned char *zEnd) {
  Vec carry = _mm_setzero_si128();  // the last colour in every byte
  const Vec lastByte = _mm_set1_epi8(15);
  for (; q < stop && zEnd - q >= 16; q += 16) {
    Vec x = Load16(q);
    x = _mm_xor_si128(x, _mm_slli_si128(x, 1));
    x = _mm_xor_si128(x, _mm_slli_si128(x, 2));
    x = _mm_xor_si128(x, _mm_slli_si128(x, 4));
    x = _mm_xor_si128(x, _mm_slli_si128(x, 8));
    x = _mm_xor_si128(x, carry);
    Store16(q, x);
    carry = _mm_shuffle_epi8(x, lastByte);
  }
  unsigned char c = (unsigned char)_mm_cvtsi128_si32(carry);
  for (; q < stop; q++) *q = c ^= *q;
}

KORVA_CODEC_AVX2 size_t Rle8Avx2(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  const unsigned char *p = data + 4, *end = data + length;
  unsigned char *o = dest, *oEnd = dest + SprDecodedSize(data, length);
  if (oEnd - o < 64) return Rle8Tokens(p, end, dest, o, oEnd);
  if ((size_t)(end - p) * kFewCodedBytes < (size_t)(oEnd - o)) return Rle8Stretches(data, length, dest);
  // A block's tokens and the 16 bytes its last pack writes, then 8 cleared.
  alignas(32) uint16_t tokens[kChunkBlocks * 32 + 16];
  const __m256i topBits = _mm256_set1_epi8((char)0xC0), runCode = _mm256_set1_epi8(0x40);
  const __m256i low6 = _mm256_set1_epi8(0x3F), one = _mm256_set1_epi8(1), none = _mm256_setzero_si256();
  uint64_t carry = 0;  // 1: the next block begins with a run's value
  while (end - p >= 33) {
    // Literals in the chunk's first blocks: their bytes but two for each byte
    // like a run code (a value like one counted too, which errs towards the
    // passes below).
    const int blocks = (int)std::min<ptrdiff_t>(kSampleBlocks, (end - p - 1) / 32);
    size_t lookAlikes = 0;
    for (int b = 0; b < blocks; b++) {
      const __m256i x = _mm256_loadu_si256((const __m256i *)(p + 32 * b));
      lookAlikes += (size_t)__builtin_popcount(
          (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(x, topBits), runCode)));
    }
    const size_t bytes = 32 * (size_t)blocks;
    if (bytes > 2 * lookAlikes && (bytes - 2 * lookAlikes) * kManyLiterals > bytes) {
      const unsigned char *const stop = p + 32 * std::min<ptrdiff_t>(kChunkBlocks, (end - p - 1) / 32);
      p += carry;
      carry = 0;
      size_t result;
      if (!Rle8StretchesUpTo(p, stop, end, dest, o, oEnd, result)) return result;
      if (p < stop) break;  // too few coded bytes left for a stretch
      continue;
    }
    // Pass 1, while a block and the byte after it are readable.
    uint16_t *t = tokens;
    for (int b = 0; b < kChunkBlocks && end - p >= 33; b++, p += 32) {
      const __m256i x = _mm256_loadu_si256((const __m256i *)p), next = _mm256_loadu_si256((const __m256i *)(p + 1));
      // A byte like a run code that begins a token is one.
      const __m256i alike = _mm256_cmpeq_epi8(_mm256_and_si256(x, topBits), runCode);
      const __m256i counts = _mm256_blendv_epi8(one, _mm256_and_si256(x, low6), alike);
      const __m256i colours = _mm256_blendv_epi8(x, next, alike);
      const uint64_t like = (uint32_t)_mm256_movemask_epi8(alike) & ~carry;
      const uint64_t empty = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(counts, none));
      const uint64_t codes = Rle8CodesOf(like) & 0xFFFFFFFFu;
      const unsigned starts = (unsigned)~(codes << 1 | carry | empty);
      carry = codes >> 31;
      // Lanes 0-7 and 16-23 of the pairs in lo, 8-15 and 24-31 in hi.
      const __m256i lo = _mm256_unpacklo_epi8(counts, colours), hi = _mm256_unpackhi_epi8(counts, colours);
      t = Rle8Pack(t, _mm256_castsi256_si128(lo), starts & 0xFF);
      t = Rle8Pack(t, _mm256_castsi256_si128(hi), starts >> 8 & 0xFF);
      t = Rle8Pack(t, _mm256_extracti128_si256(lo, 1), starts >> 16 & 0xFF);
      t = Rle8Pack(t, _mm256_extracti128_si256(hi, 1), starts >> 24);
    }
    Store16((unsigned char *)t, _mm_setzero_si128());  // pass 2 reads up to 7 past the last
    // Pass 2, eight tokens at a time.
    const Vec lowBytes = _mm_set1_epi16(0xFF);
    Vec before = _mm_setzero_si128(), sum = _mm_setzero_si128();
    for (uint16_t *k = tokens; k < t; k += 8) {
      const Vec pairs = _mm_load_si128((const Vec *)k);
      const Vec colour = _mm_srli_epi16(pairs, 8), count = _mm_and_si128(pairs, lowBytes);
      const Vec change = _mm_xor_si128(colour, _mm_or_si128(_mm_slli_si128(colour, 2), before));
      _mm_store_si128((Vec *)k, _mm_or_si128(count, _mm_slli_epi16(change, 8)));
      sum = _mm_add_epi64(sum, _mm_sad_epu8(count, _mm_setzero_si128()));
      before = _mm_srli_si128(colour, 14);
    }
    const size_t pixels = (size_t)_mm_cvtsi128_si64(sum) + (size_t)_mm_extract_epi64(sum, 1);
    // Pass 3, with 16 cleared bytes more where there is room.
    unsigned char *const from = o;
    unsigned char *const zEnd = (size_t)(oEnd - o) > pixels + 16 ? o + pixels + 16 : oEnd;
    unsigned char *z = o;
    for (; zEnd - z >= 16; z += 16) Store16(z, _mm_setzero_si128());
    std::memset(z, 0, (size_t)(zEnd - z));
    if ((size_t)(oEnd - o) >= pixels) {
      for (const uint16_t *k = tokens; k < t; k++) {
        *o = (unsigned char)(*k >> 8);
        o += *k & 0xFF;
      }
    } else {
      for (const uint16_t *k = tokens; k < t && o < oEnd; k++) {
        *o = (unsigned char)(*k >> 8);
        o += std::min((size_t)(*k & 0xFF), (size_t)(oEnd - o));
      }
    }
    Rle8PrefixXor(from, o, zEnd);
    if (o == oEnd) return (size_t)(o - dest);
  }
  return Rle8Tokens(p + carry, end, dest, o, oEnd);
}

// ============================================================================
// RLE5
// ============================================================================

// The packed bytes of a packet, one 8-byte store apiece (room for eight
// pixels from each, and 16 more).
inline unsigned char *Rle5PackedOneByOne(const unsigned char *p, size_t packed, const unsigned char *, unsigned char *o) {
  for (size_t i = 0; i < packed; i++) {
    const unsigned b = p[i];
    Store8(o, kPacked.colours[b]);
    o += (b >> 5) + 1;  // its length, counted: one load fewer than a table
  }
  return o;
}

// RLE5 packet by packet; `writePacked` writes a packet's packed bytes (p,
// count, end of the data, output) where there is room for 8 pixels from each
// and 16 more, and returns the new output position.
template <class WritePacked>
__attribute__((always_inline)) inline size_t Rle5Packets(const unsigned char *data, size_t length, unsigned char *dest,
                                                        WritePacked writePacked) {
  if (!data || length < 4) return 0;
  const unsigned char *p = data + 4, *end = data + length;
  unsigned char *o = dest, *oEnd = dest + SprDecodedSize(data, length);
  while (p < end && o < oEnd) {
    // A packet: run length - 1, then the count of packed bytes with bit 7
    // telling that a colour byte follows, then the packed bytes.
    if (end - p < 2) break;
    const unsigned run = p[0], k = p[1];
    unsigned char colour = 0;
    if (k & 0x80) {
      if (end - p < 3) break;
      colour = p[2];
      p += 3;
    } else {
      p += 2;
    }
    o = Run(o, oEnd, colour, run + 1);
    const size_t packed = k & 0x7F;
    const size_t avail = std::min(packed, (size_t)(end - p));
    if (avail == packed && (size_t)(oEnd - o) >= 8 * packed + 16) {
      o = writePacked(p, packed, end, o);
    } else {
      for (size_t i = 0; i < avail && o < oEnd; i++) o = Run(o, oEnd, (unsigned char)(p[i] & 0x1F), (p[i] >> 5) + 1);
    }
    p += avail;
    if (avail < packed) break;
  }
  return Finish(dest, o, oEnd);
}

size_t Rle5Sse2(const unsigned char *data, size_t length, unsigned char *dest) {
  return Rle5Packets(data, length, dest, Rle5PackedOneByOne);
}

// Packed bytes of RLE5 in groups of sixteen, each group written by byte
// shuffles of its colours: four bytes of at most four pixels each make one
// 16-byte store, else two bytes (at most sixteen pixels) do. For a quad with
// lengths a, b, c, d (0..3 for 1..4 pixels) at place q of its group, the
// shuffle repeats colour 4q a+1 times, then 4q+1 b+1 times and so on; for a
// pair with lengths a, b (0..7) at place j, colour 2j a+1 times, then 2j+1.
struct QuadTable {
  alignas(16) unsigned char shuffle[4][256][16];  // [place][a | b << 2 | c << 4 | d << 6]
  uint8_t pixels[256];
};
constexpr QuadTable MakeQuadTable() {
  QuadTable t{};
  for (unsigned q = 0; q < 4; q++) {
    for (unsigned m = 0; m < 256; m++) {
      unsigned n = 0;
      for (unsigned k = 0; k < 4; k++)
        for (unsigned r = 0; r <= ((m >> (2 * k)) & 3); r++) t.shuffle[q][m][n++] = (unsigned char)(4 * q + k);
      t.pixels[m] = (uint8_t)n;
      for (; n < 16; n++) t.shuffle[q][m][n] = (unsigned char)(4 * q + 3);
    }
  }
  return t;
}
constexpr QuadTable kQuads = MakeQuadTable();

struct PairTable {
  alignas(16) unsigned char shuffle[8][64][16];  // [place][a | b << 3]
};
constexpr PairTable MakePairTable() {
  PairTable t{};
  for (unsigned j = 0; j < 8; j++)
    for (unsigned a = 0; a < 8; a++)
      for (unsigned b = 0; b < 8; b++)
        for (unsigned i = 0; i < 16; i++) t.shuffle[j][a | (b << 3)][i] = (unsigned char)(i <= a ? 2 * j : 2 * j + 1);
  return t;
}
constexpr PairTable kPairs = MakePairTable();

// The first `pairs` pairs of the group x (lengths - 1 in len, colours in
// colour): room for 16 past each.
KORVA_CODEC_AVX2 inline unsigned char *Rle5Pairs(unsigned char *o, Vec len, Vec colour, int pairs) {
  alignas(16) uint16_t at[8], pixels[8];
  // 16-bit lane j holds the lengths of bytes 2j and 2j + 1: its table entry
  // (a | b << 3 at place j) as a byte offset, and its pixels a + b + 2.
  const Vec index = _mm_or_si128(_mm_and_si128(len, _mm_set1_epi16(7)), _mm_srli_epi16(len, 5));
  _mm_store_si128((Vec *)at, _mm_slli_epi16(_mm_add_epi16(index, _mm_setr_epi16(0, 64, 128, 192, 256, 320, 384, 448)), 4));
  _mm_store_si128((Vec *)pixels, _mm_add_epi16(_mm_maddubs_epi16(len, _mm_set1_epi8(1)), _mm_set1_epi16(2)));
  const unsigned char *table = &kPairs.shuffle[0][0][0];
  for (int j = 0; j < pairs; j++) {
    Store16(o, _mm_shuffle_epi8(colour, _mm_load_si128((const Vec *)(table + at[j]))));
    o += pixels[j];
  }
  return o;
}

// A packet's packed bytes sixteen at a time, then by pairs when sixteen are
// readable, then one by one.
KORVA_CODEC_AVX2 inline unsigned char *Rle5PackedShuffled(const unsigned char *p, size_t packed,
                                                          const unsigned char *end, unsigned char *o) {
  const Vec seven = _mm_set1_epi8(7), low5 = _mm_set1_epi8(0x1F), three = _mm_set1_epi8(3);
  alignas(16) uint32_t quads[4];
  size_t i = 0;
  for (; i + 16 <= packed; i += 16) {
    const Vec x = Load16(p + i);
    const Vec len = _mm_and_si128(_mm_srli_epi16(x, 5), seven);  // pixels - 1 of each
    const Vec colours = _mm_and_si128(x, low5);
    if (_mm_movemask_epi8(_mm_cmpgt_epi8(len, three)) == 0) {
      // 32-bit lane q: a + 4b + 16c + 64d of bytes 4q to 4q + 3.
      _mm_store_si128((Vec *)quads,
                      _mm_madd_epi16(_mm_maddubs_epi16(len, _mm_set1_epi16(0x0401)), _mm_set1_epi32(0x00100001)));
      for (int q = 0; q < 4; q++) {
        Store16(o, _mm_shuffle_epi8(colours, _mm_load_si128((const Vec *)kQuads.shuffle[q][quads[q]])));
        o += kQuads.pixels[quads[q]];
      }
    } else {
      o = Rle5Pairs(o, len, colours, 8);
    }
  }
  if (packed - i >= 2 && end - (p + i) >= 16) {
    const Vec x = Load16(p + i);
    const int pairs = (int)(packed - i) / 2;
    o = Rle5Pairs(o, _mm_and_si128(_mm_srli_epi16(x, 5), seven), _mm_and_si128(x, low5), pairs);
    i += 2 * (size_t)pairs;
  }
  return Rle5PackedOneByOne(p + i, packed - i, end, o);
}

KORVA_CODEC_AVX2 size_t Rle5Avx2(const unsigned char *data, size_t length, unsigned char *dest) {
  return Rle5Packets(data, length, dest, Rle5PackedShuffled);
}

// ============================================================================
// LZ5
// ============================================================================

// Where an LZ5 decode stands: the next coded byte, the next pixel, the flag
// bits left of the current group, and the offset bits gathered so far.
struct Lz5State {
  const unsigned char *p;
  unsigned char *o;
  unsigned flags, flagsLeft, gathered, gatheredBits;
};

// LZ5 packet by packet from s on, each cut to what is left near the ends.
inline size_t Lz5Packets(Lz5State s, const unsigned char *end, unsigned char *dest, unsigned char *oEnd) {
  const unsigned char *p = s.p;
  unsigned char *o = s.o;
  unsigned flags = s.flags, flagsLeft = s.flagsLeft, gathered = s.gathered, gatheredBits = s.gatheredBits;
  while (p < end && o < oEnd) {
    if (flagsLeft == 0) {
      flags = *p++;
      flagsLeft = 8;
      if (p >= end) break;
    }
    const unsigned flag = flags & 1;
    flags >>= 1;
    flagsLeft--;
    const unsigned c = *p++;
    if (flag == 0) {  // a run of colour c & 1F
      size_t count = c >> 5;
      if (count == 0) {
        if (p >= end) break;
        count = (size_t)*p++ + 8;
      }
      o = Run(o, oEnd, (unsigned char)(c & 0x1F), count);
      continue;
    }
    size_t len, offset;
    if (c & 0x3F) {
      // A short copy; every fourth takes its offset from the top bits of
      // the last four copy bytes.
      len = (c & 0x3F) + 1;
      gathered = ((gathered << 2) | (c >> 6)) & 0xFF;
      gatheredBits += 2;
      if (gatheredBits == 8) {
        offset = gathered;
        gatheredBits = 0;
      } else {
        if (p >= end) break;
        offset = *p++;
      }
    } else {
      if (end - p < 2) break;
      offset = p[0] | ((c & 0xC0) << 2);
      len = (size_t)p[1] + 3;
      p += 2;
    }
    if (offset + 1 > (size_t)(o - dest)) break;  // would copy from before the first pixel
    const size_t room = (size_t)(oEnd - o);
    len = std::min(len, room);
    CopyBack(o, offset, len, room);
    o += len;
  }
  return Finish(dest, o, oEnd);
}

// For a copy from d bytes back: the shuffle that makes its first 16 bytes from
// the 16 at d back (byte i is byte i mod d of them, for d up to 16), and the
// step back from which the rest can be copied sixteen bytes at a time: d, or
// for d below 16 the first multiple of d from 16 on (the copy repeats every d
// bytes, and those bytes are written by then).
struct RepeatTable {
  alignas(16) unsigned char shuffle[17][16];
  uint16_t step[1025];
};
constexpr RepeatTable MakeRepeatTable() {
  RepeatTable t{};
  for (unsigned d = 1; d <= 16; d++)
    for (unsigned i = 0; i < 16; i++) t.shuffle[d][i] = (unsigned char)(i % d);
  for (unsigned d = 1; d <= 1024; d++) t.step[d] = (uint16_t)(d >= 16 ? d : d * ((16 + d - 1) / d));
  return t;
}
constexpr RepeatTable kRepeat = MakeRepeatTable();

// The first 16 pixels of a copy from distance back: for a distance below 16
// the copy repeats its first `distance` bytes, by a byte shuffle where the
// processor has one, else byte after byte.
KORVA_CODEC_AVX2 inline Vec Lz5FirstShuffled(const unsigned char *o, size_t distance) {
  return _mm_shuffle_epi8(Load16(o - distance), _mm_load_si128((const Vec *)kRepeat.shuffle[distance < 16 ? distance : 16]));
}
inline Vec Lz5FirstPlain(const unsigned char *o, size_t distance) {
  if (distance >= 16) return Load16(o - distance);
  alignas(16) unsigned char first[16];
  for (size_t i = 0; i < 16; i++) first[i] = i < distance ? *(o - distance + i) : first[i - distance];
  return _mm_load_si128((const Vec *)first);
}

// len pixels from distance back, with room for len + kSlack: in whole 16-byte
// stores, 32 bytes at least and 64 for more than 32.
template <class First>
__attribute__((always_inline)) inline void Lz5CopyWide(unsigned char *o, size_t distance, size_t len, First first) {
  Store16(o, first(o, distance));
  const size_t step = kRepeat.step[distance];
  Store16(o + 16, Load16(o + 16 - step));
  if (len > 32) {
    Store16(o + 32, Load16(o + 32 - step));
    Store16(o + 48, Load16(o + 48 - step));
    for (size_t i = 64; i < len; i += 16) Store16(o + i, Load16(o + i - step));
  }
}

// LZ5 away from the ends, where any packet fits: its parts are picked
// without branching on its form. Then packet by packet.
template <class First>
__attribute__((always_inline)) inline size_t Lz5Wide(const unsigned char *data, size_t length, unsigned char *dest,
                                                    First first) {
  if (!data || length < 4) return 0;
  const unsigned char *p = data + 4, *end = data + length;
  unsigned char *o = dest, *oEnd = dest + SprDecodedSize(data, length);
  unsigned flags = 0, flagsLeft = 0, gathered = 0, gatheredBits = 0;
  constexpr size_t kLongest = 263;  // a run of 255 + 8
  // A flag byte and a packet of up to three bytes readable.
  while (end - p >= 4 && (size_t)(oEnd - o) >= kLongest + kSlack) {
    if (flagsLeft == 0) {
      flags = *p++;
      flagsLeft = 8;
    }
    const unsigned flag = flags & 1;
    flags >>= 1;
    flagsLeft--;
    const unsigned c = p[0];
    if (flag == 0) {  // a run of colour c & 1F
      const size_t packedCount = c >> 5;
      const size_t count = packedCount ? packedCount : (size_t)p[1] + 8;
      p += packedCount ? 1 : 2;
      const Vec x = _mm_load_si128((const Vec *)kSplat.bytes[c & 0x1F]);
      Store16(o, x);
      Store16(o + 16, x);
      if (count > 32) FillWide(o + 32, c & 0x1F, count - 32);
      o += count;
      continue;
    }
    // A short copy (its offset in the next byte, or for every fourth the
    // top bits of the last four copy bytes) or a long one.
    const bool isShort = (c & 0x3F) != 0;
    const unsigned g = ((gathered << 2) | (c >> 6)) & 0xFF;
    const bool fromGathered = isShort && gatheredBits + 2 == 8;
    const size_t offset = isShort ? (fromGathered ? g : p[1]) : (p[1] | ((c & 0xC0) << 2));
    const size_t len = isShort ? (c & 0x3F) + 1 : (size_t)p[2] + 3;
    p += isShort ? (fromGathered ? 1 : 2) : 3;
    gathered = isShort ? g : gathered;
    gatheredBits = isShort ? (fromGathered ? 0 : gatheredBits + 2) : gatheredBits;
    if (offset + 1 > (size_t)(o - dest)) return Finish(dest, o, oEnd);  // would copy from before the first pixel
    Lz5CopyWide(o, offset + 1, len, first);
    o += len;
  }
  return Lz5Packets({p, o, flags, flagsLeft, gathered, gatheredBits}, end, dest, oEnd);
}

size_t Lz5Sse2(const unsigned char *data, size_t length, unsigned char *dest) {
  return Lz5Wide(data, length, dest, Lz5FirstPlain);
}
KORVA_CODEC_AVX2 size_t Lz5Avx2(const unsigned char *data, size_t length, unsigned char *dest) {
  return Lz5Wide(data, length, dest, Lz5FirstShuffled);
}

// ============================================================================
// Paths
// ============================================================================

struct CodecPath {
  SprDecoder rle8, rle5, lz5;
};
const CodecPath kCodecPaths[2] = {
    {Rle8Sse2, Rle5Sse2, Lz5Sse2},
    {Rle8Avx2, Rle5Avx2, Lz5Avx2},
};

bool CodecPathSupported(int path) {
  switch (path) {
    case kBlitPathSse2: return true;
    case kBlitPathAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
             __builtin_cpu_supports("popcnt");
    default: return false;
  }
}

int CodecPathWidest() {
  __builtin_cpu_init();  // the choice is made before main, maybe before the CPU was read
  return CodecPathSupported(kBlitPathAvx2) ? kBlitPathAvx2 : kBlitPathSse2;
}

// Read by every decode, on whichever thread decodes.
const CodecPath *codecPath = &kCodecPaths[CodecPathWidest()];

}  // namespace

int SprCodecPathSetForTests(int path) {
  if (path == kBlitPathAvx512) path = kBlitPathAvx2;
  if (!CodecPathSupported(path)) return 0;
  codecPath = &kCodecPaths[path];
  return 1;
}

size_t CodecRle8Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  return codecPath->rle8(data, length, dest);
}

size_t CodecRle5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  return codecPath->rle5(data, length, dest);
}

size_t CodecLz5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  return codecPath->lz5(data, length, dest);
}

const SprDecoder SprDecoderTable[5] = {nullptr, nullptr, CodecRle8Decode, CodecRle5Decode, CodecLz5Decode};
