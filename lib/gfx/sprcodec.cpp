// Pixel decoders of compressed sprite images. Each one makes a single pass
// over the coded bytes and stops at whichever comes first: the end of the
// data, the decoded size, or a packet that is cut off or would copy from
// before the first pixel. Pixels the data did not reach are set to 0.
#include "lib/gfx/gfx.h"

#include <algorithm>
#include <cstring>

uint32_t SprDecodedSize(const void *data, size_t length) {
  if (!data || length < 4) return 0;
  return LeU32((const unsigned char *)data);
}

namespace {

struct Out {
  unsigned char *dest;
  size_t pos;
  size_t size;
  // Short runs are the common case: two fixed 8-byte stores beat a call.
  // Bytes stored past the run stay inside the decoded size and are written
  // again by what follows (or cleared by Finish).
  void Fill(unsigned char v, size_t n) {
    n = std::min(n, size - pos);
    if (n <= 16 && size - pos >= 16) {
      const uint64_t x = 0x0101010101010101ull * v;
      std::memcpy(dest + pos, &x, 8);
      std::memcpy(dest + pos + 8, &x, 8);
    } else {
      std::memset(dest + pos, v, n);
    }
    pos += n;
  }
  // Literal bytes from the input; the caller guarantees 16 readable bytes.
  void Copy(const unsigned char *src, size_t n) {
    if (n <= 16 && size - pos >= 16) {
      std::memcpy(dest + pos, src, 16);
    } else {
      std::memcpy(dest + pos, src, n);
    }
    pos += n;
  }
  size_t Finish() {
    const size_t produced = pos;
    std::memset(dest + pos, 0, size - pos);
    return produced;
  }
};

// A run of literal bytes below 0x40 or above 0x7F, found eight at a time.
inline size_t Rle8Literals(const unsigned char *p, const unsigned char *end) {
  const unsigned char *q = p;
  while (end - q >= 8) {
    uint64_t x;
    std::memcpy(&x, q, 8);
    // A byte is a run code when its top bits are 01: bit 6 set, bit 7 clear.
    const uint64_t runs = (x >> 6) & ~(x >> 7) & 0x0101010101010101ull;
    if (runs) return (size_t)(q - p) + (size_t)(__builtin_ctzll(runs) >> 3);
    q += 8;
  }
  while (q < end && (*q & 0xC0) != 0x40) q++;
  return (size_t)(q - p);
}

}  // namespace

size_t CodecRle8Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  Out out{dest, 0, SprDecodedSize(data, length)};
  const unsigned char *p = data + 4, *end = data + length;
  while (p < end && out.pos < out.size) {
    if ((*p & 0xC0) == 0x40) {
      const unsigned count = *p++ & 0x3F;
      if (p >= end) break;
      out.Fill(*p++, count);
      continue;
    }
    const size_t lit = std::min(Rle8Literals(p, end), out.size - out.pos);
    if (end - p >= 16) {
      out.Copy(p, lit);
    } else {
      std::memcpy(dest + out.pos, p, lit);
      out.pos += lit;
    }
    p += lit;
  }
  return out.Finish();
}

size_t CodecRle5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  Out out{dest, 0, SprDecodedSize(data, length)};
  const unsigned char *p = data + 4, *end = data + length;
  while (p < end && out.pos < out.size) {
    const unsigned run = *p++;
    if (p >= end) break;
    const unsigned k = *p++;
    unsigned char colour = 0;
    if (k & 0x80) {
      if (p >= end) break;
      colour = *p++;
    }
    out.Fill(colour, run + 1);
    const size_t packed = k & 0x7F;
    const size_t avail = std::min(packed, (size_t)(end - p));
    for (size_t i = 0; i < avail && out.pos < out.size; i++) {
      const unsigned b = p[i];
      out.Fill((unsigned char)(b & 0x1F), (b >> 5) + 1);
    }
    p += avail;
    if (avail < packed) break;
  }
  return out.Finish();
}

size_t CodecLz5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  Out out{dest, 0, SprDecodedSize(data, length)};
  const unsigned char *p = data + 4, *end = data + length;
  unsigned flags = 0, flagsLeft = 0, gathered = 0, gatheredBits = 0;
  while (p < end && out.pos < out.size) {
    if (flagsLeft == 0) {
      flags = *p++;
      flagsLeft = 8;
      if (p >= end) break;
    }
    const unsigned flag = flags & 1;
    flags >>= 1;
    flagsLeft--;
    const unsigned c = *p++;
    if (flag == 0) {
      size_t count = c >> 5;
      if (count == 0) {
        if (p >= end) break;
        count = (size_t)*p++ + 8;
      }
      out.Fill((unsigned char)(c & 0x1F), count);
      continue;
    }
    size_t len, offset;
    if (c & 0x3F) {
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
    if (offset + 1 > out.pos) break;  // would copy from before the first pixel
    len = std::min(len, out.size - out.pos);
    unsigned char *d = dest + out.pos;
    const unsigned char *s = d - offset - 1;
    if (offset == 0) {
      std::memset(d, *s, len);
    } else if (offset + 1 >= len) {
      std::memcpy(d, s, len);  // no overlap: the source ends before d
    } else {
      for (size_t i = 0; i < len; i++) d[i] = s[i];
    }
    out.pos += len;
  }
  return out.Finish();
}

const SprDecoder SprDecoderTable[5] = {nullptr, nullptr, CodecRle8Decode, CodecRle5Decode, CodecLz5Decode};
