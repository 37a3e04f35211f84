// Pixel decoders of compressed sprite images. Each one makes a single pass
// over the coded bytes and stops at whichever comes first: the end of the
// data, the decoded size, or a packet that is cut off or would copy from
// before the first pixel. Pixels the data did not reach are set to 0.
#include "lib/gfx/gfx.h"

#include <emmintrin.h>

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

// What a packed byte of RLE5 stands for: its colour (low five bits) in eight
// bytes, and its length (top three bits + 1).
struct PackedTables {
  uint64_t colours[256];
  uint8_t lengths[256];
};
constexpr PackedTables MakePackedTables() {
  PackedTables t{};
  for (unsigned b = 0; b < 256; b++) {
    t.colours[b] = (b & 0x1F) * kEveryByte;
    t.lengths[b] = (uint8_t)((b >> 5) + 1);
  }
  return t;
}
constexpr PackedTables kPacked = MakePackedTables();

size_t Finish(unsigned char *dest, unsigned char *o, unsigned char *oEnd) {
  std::memset(o, 0, (size_t)(oEnd - o));
  return (size_t)(o - dest);
}

}  // namespace

size_t CodecRle8Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  const unsigned char *p = data + 4, *end = data + length;
  unsigned char *o = dest, *oEnd = dest + SprDecodedSize(data, length);
  const Vec topBits = _mm_set1_epi8((char)0xC0), runCode = _mm_set1_epi8(0x40);
  // A run: count in the low six bits of a byte 01xxxxxx, then the value. At
  // most 63 long, it needs no more than the slack.
  auto wideRun = [&] {
    const size_t n = *p & 0x3F;
    FillWide(o, p[1], n);
    o += n;
    p += 2;
  };
  while (p < end && o < oEnd) {
    if (end - p >= 17 && (size_t)(oEnd - o) >= 15 + kSlack) {
      if ((*p & 0xC0) == 0x40) {
        wideRun();
        continue;
      }
      // Literal bytes up to the next run code, sixteen at a time. Fewer than
      // sixteen end at a run code, taken at once (17 bytes readable and 15
      // past the literals writable leave enough for it). A single literal
      // before a run, the commonest, is told by its neighbour alone, so that
      // where the next token lies does not wait on the count of literals.
      if ((p[1] & 0xC0) == 0x40) {
        *o++ = *p++;
        wideRun();
        continue;
      }
      const Vec x = Load16(p);
      Store16(o, x);
      const unsigned runs = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, topBits), runCode));
      const size_t lit = runs ? (size_t)__builtin_ctz(runs) : 16;  // at least 1: p[0] is no run code
      o += lit;
      p += lit;
      if (lit < 16) wideRun();
      continue;
    }
    // Near an end: each token cut to what is left.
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

size_t CodecRle5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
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
    if (avail == packed && (size_t)(oEnd - o) >= 8 * packed) {
      // Room for eight pixels from each: one 8-byte store apiece.
      for (size_t i = 0; i < packed; i++) {
        const unsigned b = p[i];
        Store8(o, kPacked.colours[b]);
        o += kPacked.lengths[b];
      }
    } else {
      for (size_t i = 0; i < avail && o < oEnd; i++) o = Run(o, oEnd, (unsigned char)(p[i] & 0x1F), (p[i] >> 5) + 1);
    }
    p += avail;
    if (avail < packed) break;
  }
  return Finish(dest, o, oEnd);
}

size_t CodecLz5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  const unsigned char *p = data + 4, *end = data + length;
  unsigned char *o = dest, *oEnd = dest + SprDecodedSize(data, length);
  unsigned flags = 0, flagsLeft = 0, gathered = 0, gatheredBits = 0;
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

const SprDecoder SprDecoderTable[5] = {nullptr, nullptr, CodecRle8Decode, CodecRle5Decode, CodecLz5Decode};
