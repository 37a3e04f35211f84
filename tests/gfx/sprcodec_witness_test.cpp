// The pixel decoders against a kept copy of the earlier straightforward ones:
// on valid, truncated, corrupted and random data, both must give the same
// count and the same bytes in the whole decoded size. Buffers are exactly as
// large as the data and the decoded size, so a read or write past either is
// caught under the sanitizers.
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// ---------------------------------------------------------------------------
// The earlier decoders, unchanged but for their names: the witness.
// ---------------------------------------------------------------------------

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

size_t OldRle8Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  Out out{dest, 0, LeU32(data)};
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

size_t OldRle5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  Out out{dest, 0, LeU32(data)};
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

size_t OldLz5Decode(const unsigned char *data, size_t length, unsigned char *dest) {
  if (!data || length < 4) return 0;
  Out out{dest, 0, LeU32(data)};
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

const SprDecoder kOld[5] = {nullptr, nullptr, OldRle8Decode, OldRle5Decode, OldLz5Decode};

// ---------------------------------------------------------------------------

struct Result {
  size_t produced;
  Bytes pixels;
};

// Decodes with exact-size buffers; the output block starts filled with 0xA5 so
// that a byte left unwritten by one decoder and not the other shows.
Result DecodeWith(SprDecoder decode, const Bytes &data) {
  const uint32_t size = data.size() >= 4 ? LeU32(data.data()) : 0;
  auto *in = (uint8_t *)std::malloc(data.empty() ? 1 : data.size());
  if (!data.empty()) std::memcpy(in, data.data(), data.size());
  auto *out = (uint8_t *)std::malloc(size ? size : 1);
  std::memset(out, 0xA5, size ? size : 1);
  Result r{decode(in, data.size(), out), Bytes(out, out + size)};
  std::free(in);
  std::free(out);
  return r;
}

// Each input decoded alike by the earlier decoder of `kind` and by the
// present one on every path this processor runs.
void ExpectAsTheEarlierDecoder(int kind, const std::vector<Bytes> &inputs) {
  for (int path : {kBlitPathSse2, kBlitPathAvx2}) {
    if (!SprCodecPathSetForTests(path)) continue;
    for (size_t i = 0; i < inputs.size(); i++) {
      const Result want = DecodeWith(kOld[kind], inputs[i]);
      const Result got = DecodeWith(SprDecoderTable[kind], inputs[i]);
      ASSERT_EQ(got.produced, want.produced) << "path " << path << " input " << i;
      ASSERT_EQ(got.pixels, want.pixels) << "path " << path << " input " << i;
    }
  }
}

// Pictures of the kinds sprites are made of.
std::vector<Bytes> Pictures(std::mt19937 &rng) {
  std::vector<Bytes> out;
  auto add = [&](size_t n, auto pixel) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)pixel(i);
    out.push_back(b);
  };
  add(3000, [](size_t i) { return (i / 40) % 2 ? 0 : 4 + (i / 9) % 20; });                // bands and gaps
  add(2000, [](size_t i) { return ((i % 64) + (i / 64)) % 2 ? 7 : 12; });                // dithered
  add(2000, [&](size_t) { return rng() % 32; });                                         // noise in 32 colours
  add(1500, [&](size_t) { return rng() % 256; });                                        // noise in 256
  add(1500, [&](size_t i) { return (i / 3) % 5 == 0 ? rng() % 256 : (i / 17) % 32; });  // mixed
  add(5000, [](size_t i) { return i < 4000 ? 0 : 9; });                                  // long runs
  add(1100, [](size_t i) { return (i * 7 + i / 32) % 32; });                             // far repeats
  return out;
}

}  // namespace

TEST(SprCodecWitness, SameResultsAsTheEarlierDecoders) {
  std::mt19937 rng(20240607);
  const std::vector<Bytes> pictures = Pictures(rng);
  std::vector<Bytes> inputs;
  for (int kind = kSprRle8; kind <= kSprLz5; kind++) {
    for (const Bytes &px : pictures) {
      Bytes coded = SprEncode(kind, px.data(), px.size());
      if (coded.empty()) coded = SprEncode(kSprRle5, px.data(), px.size());  // colours LZ5 cannot make
      inputs.push_back(coded);
      // Cut off at every length near the start and the end, and at random ones.
      for (size_t n = 0; n < std::min<size_t>(coded.size(), 40); n++) inputs.emplace_back(coded.begin(), coded.begin() + (long)n);
      for (size_t n = coded.size() > 40 ? coded.size() - 40 : 0; n < coded.size(); n++)
        inputs.emplace_back(coded.begin(), coded.begin() + (long)n);
      for (int i = 0; i < 40; i++) inputs.emplace_back(coded.begin(), coded.begin() + (long)(rng() % coded.size()));
      // A decoded size smaller and larger than the pixels.
      for (uint32_t size : {0u, 1u, (uint32_t)px.size() / 2, (uint32_t)px.size() - 1, (uint32_t)px.size() + 77}) {
        Bytes b = coded;
        PutU32(b, 0, size);
        inputs.push_back(b);
      }
      // Corrupted: a few bytes changed, and a slice moved.
      for (int i = 0; i < 60; i++) {
        Bytes b = coded;
        for (int k = 1 + (int)(rng() % 4); k > 0; k--) b[4 + rng() % (b.size() - 4)] = (uint8_t)rng();
        inputs.push_back(b);
      }
      for (int i = 0; i < 20; i++) {
        Bytes b = coded;
        const size_t at = 4 + rng() % (b.size() - 4), n = std::min<size_t>(1 + rng() % 30, b.size() - at);
        b.erase(b.begin() + (long)at, b.begin() + (long)(at + n));
        inputs.push_back(b);
      }
      // A valid start, then random tokens: copies then reach far back into
      // real pixels, and every kind of token meets both ends.
      for (int i = 0; i < 20; i++) {
        Bytes b(coded.begin(), coded.begin() + (long)(4 + rng() % (coded.size() - 4)));
        for (size_t n = rng() % 600; n > 0; n--) b.push_back((uint8_t)rng());
        PutU32(b, 0, (uint32_t)(px.size() / 2 + rng() % px.size()));
        inputs.push_back(b);
      }
    }
  }
  // Random bytes under random sizes.
  for (int i = 0; i < 3000; i++) {
    Bytes b(rng() % 300);
    for (auto &v : b) v = (uint8_t)rng();
    if (b.size() >= 4) PutU32(b, 0, rng() % 2000);
    inputs.push_back(b);
  }
  // Every path this processor runs, the widest last (it stays in use).
  int paths = 0;
  for (int path : {kBlitPathSse2, kBlitPathAvx2}) {
    if (!SprCodecPathSetForTests(path)) continue;
    paths++;
    for (int kind = kSprRle8; kind <= kSprLz5; kind++) {
      for (size_t i = 0; i < inputs.size(); i++) {
        const Result want = DecodeWith(kOld[kind], inputs[i]);
        const Result got = DecodeWith(SprDecoderTable[kind], inputs[i]);
        ASSERT_EQ(got.produced, want.produced) << "path " << path << " kind " << kind << " input " << i;
        ASSERT_EQ(got.pixels, want.pixels) << "path " << path << " kind " << kind << " input " << i;
      }
    }
  }
  EXPECT_GE(paths, 1);
}

// LZ5 copies from every short distance, each repeating its first bytes, of
// lengths about the 16- and 32-byte steps of the wide copy, followed by
// enough pixels that the copy is made away from the end; and the same cut by
// the decoded size and by the end of the data mid-packet.
TEST(SprCodecWitness, Lz5RepeatsAtShortDistances) {
  std::vector<Bytes> inputs;
  for (size_t distance = 1; distance <= 40; distance++) {
    for (size_t len : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 300}) {
      Bytes px(distance + len + 400, 31);  // the colours of the copy repeat within 0..30
      for (size_t i = 0; i < distance + len; i++) px[i] = (uint8_t)(i < distance ? (i * 7 + 3) % 31 : px[i - distance]);
      const Bytes coded = Lz5Encode(px.data(), px.size());
      ASSERT_FALSE(coded.empty());
      inputs.push_back(coded);
      for (uint32_t size : {(uint32_t)px.size() - 1, (uint32_t)(distance + len / 2), (uint32_t)px.size() + 40}) {
        Bytes b = coded;
        PutU32(b, 0, size);
        inputs.push_back(b);
      }
      for (size_t n = coded.size() > 8 ? coded.size() - 8 : 4; n < coded.size(); n++)
        inputs.emplace_back(coded.begin(), coded.begin() + (long)n);
      ASSERT_EQ(DecodeWith(OldLz5Decode, coded).pixels, px);
    }
  }
  ExpectAsTheEarlierDecoder(kSprLz5, inputs);
}

// RLE8 made of tokens of every length that matters to a decoder working on
// stretches of coded bytes: runs of 0, 1, 2 and about the 16-byte steps up to
// the longest (63), of colours that look like run codes too, and rows of
// literals about the same steps, in random order so that tokens straddle
// every place of a stretch's edges. Each stream is decoded whole, under
// decoded sizes that end mid-token, and cut at every length near its end and
// at random ones, on every path.
TEST(SprCodecWitness, Rle8TokensAcrossStretches) {
  std::mt19937 rng(77031);
  const size_t runLengths[] = {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 49, 62, 63};
  const size_t rowLengths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 80, 130};
  std::vector<Bytes> inputs;
  for (int stream = 0; stream < 300; stream++) {
    Bytes b(4, 0);
    size_t pixels = 0;
    const int tokens = 1 + (int)(rng() % 120);
    const unsigned runShare = rng() % 5;  // from few runs to runs only
    for (int t = 0; t < tokens; t++) {
      if (rng() % 4 < runShare) {
        const size_t n = runLengths[rng() % std::size(runLengths)];
        b.push_back((uint8_t)(0x40 | n));
        b.push_back((uint8_t)(rng() % 3 == 0 ? 0x40 + rng() % 64 : rng()));  // a value like a run code
        pixels += n;
      } else {
        const size_t n = rowLengths[rng() % std::size(rowLengths)];
        for (size_t k = 0; k < n; k++) {
          const uint8_t v = (uint8_t)(rng() % 192);
          b.push_back(v < 0x40 ? v : (uint8_t)(v + 0x40));  // any byte but a run code
        }
        pixels += n;
      }
    }
    const uint32_t sizes[] = {(uint32_t)pixels, (uint32_t)pixels + 40, (uint32_t)(pixels ? pixels - 1 : 0),
                              (uint32_t)(rng() % (pixels + 1)), (uint32_t)(rng() % (pixels + 1))};
    for (uint32_t size : sizes) {
      PutU32(b, 0, size);
      inputs.push_back(b);
    }
    PutU32(b, 0, (uint32_t)pixels);
    for (size_t n = b.size() > 90 ? b.size() - 90 : 4; n < b.size(); n++) inputs.emplace_back(b.begin(), b.begin() + (long)n);
    for (int i = 0; i < 10; i++) inputs.emplace_back(b.begin(), b.begin() + (long)(4 + rng() % (b.size() - 3)));
  }
  ExpectAsTheEarlierDecoder(kSprRle8, inputs);
}

// RLE8 streams long enough to span many 32-byte blocks and 2 KB chunks, made
// of stretches of different kinds in turn: short runs whose values are often
// bytes like run codes (so that rows of such bytes are odd or even long and
// a run code's value falls on either side of a block's edge), rows of
// literals, long runs, and runs of no pixels. Each stream is shifted by 0 to
// 33 leading literals so that every token meets every place of a block, and
// decoded whole, under decoded sizes that end mid-run, cut near its end, and
// with a run code as its last byte, on every path.
TEST(SprCodecWitness, Rle8BlocksAndChunks) {
  std::mt19937 rng(5501);
  // n runs of 1 to `most` pixels, one in `empty` of none (0: never).
  auto runs = [&](Bytes &b, int n, size_t most, unsigned empty) {
    for (int i = 0; i < n; i++) {
      b.push_back((uint8_t)(0x40 | (empty && rng() % empty == 0 ? 0 : 1 + rng() % most)));
      b.push_back((uint8_t)(rng() % 2 ? 0x40 + rng() % 64 : rng()));
    }
  };
  auto literals = [&](Bytes &b, int n) {
    for (int i = 0; i < n; i++) {
      const uint8_t v = (uint8_t)(rng() % 192);
      b.push_back(v < 0x40 ? v : (uint8_t)(v + 0x40));
    }
  };
  // Short runs only; short runs with runs of none; stretches of short runs
  // and of literals in turn, of a chunk or so each; all kinds mixed.
  std::vector<Bytes> bodies;
  for (int stream = 0; stream < 8; stream++) {
    Bytes b;
    const int segments = 2 + stream * 2;
    for (int s = 0; s < segments; s++) {
      switch (stream % 4) {
        case 0: runs(b, 100 + (int)(rng() % 300), 8, 0); break;
        case 1: runs(b, 100 + (int)(rng() % 300), 8, 12); break;
        case 2:
          if (s % 2) literals(b, 500 + (int)(rng() % 1500));
          else runs(b, 300 + (int)(rng() % 800), 6, 0);
          break;
        default:
          switch (rng() % 3) {
            case 0: runs(b, 20 + (int)(rng() % 300), 8, 30); break;
            case 1: literals(b, 1 + (int)(rng() % 300)); break;
            default: runs(b, 1 + (int)(rng() % 20), 63, 0);
          }
      }
    }
    bodies.push_back(b);
  }
  std::vector<Bytes> inputs;
  for (const Bytes &body : bodies) {
    for (size_t shift = 0; shift <= 33; shift++) {
      Bytes b(4, 0);
      for (size_t i = 0; i < shift; i++) b.push_back((uint8_t)(i % 0x40));
      b.insert(b.end(), body.begin(), body.end());
      const uint32_t pixels = (uint32_t)DecodeWith(OldRle8Decode, [&] {
        Bytes big = b;
        PutU32(big, 0, 1u << 20);
        return big;
      }()).produced;
      for (uint32_t size : {pixels, pixels + 40, pixels - 1, pixels / 2, pixels / 3 + 1}) {
        PutU32(b, 0, size);
        inputs.push_back(b);
      }
      PutU32(b, 0, pixels);
      for (size_t n : {1, 2, 17, 33, 34, 65, 66}) inputs.emplace_back(b.begin(), b.end() - (long)n);
      Bytes headLast = b;
      headLast.push_back(0x45);  // a run code without its value
      PutU32(headLast, 0, pixels + 5);
      inputs.push_back(headLast);
    }
  }
  ExpectAsTheEarlierDecoder(kSprRle8, inputs);
}
