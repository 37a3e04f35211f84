#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// Decodes into a buffer of exactly the decoded size (ASan sees any overrun)
// and returns the pixels; produced gets the decoder's count.
Bytes Decode(int kind, const Bytes &data, size_t *produced = nullptr) {
  const uint32_t size = SprDecodedSize(data.data(), data.size());
  auto *buf = (uint8_t *)std::malloc(size ? size : 1);
  // The data is copied to a block of its own size so reading past it is seen.
  auto *in = (uint8_t *)std::malloc(data.size());
  std::copy(data.begin(), data.end(), in);
  const size_t n = SprDecoderTable[kind](in, data.size(), buf);
  if (produced) *produced = n;
  Bytes out(buf, buf + size);
  std::free(in);
  std::free(buf);
  return out;
}

Bytes Prefixed(uint32_t size, Bytes coded) {
  Bytes b;
  AppendU32(b, size);
  b.insert(b.end(), coded.begin(), coded.end());
  return b;
}

}  // namespace

TEST(SprCodec, WorkedExamples) {
  struct Case {
    const char *name;
    int kind;
    Bytes data;
    Bytes want;
  } cases[] = {
      {"rle8 runs and literals", kSprRle8, {5, 0, 0, 0, 0x43, 0x07, 0x09, 0x41, 0x50}, {7, 7, 7, 9, 0x50}},
      {"rle8 empty run", kSprRle8, Prefixed(1, {0x40, 0x33, 0x05}), {5}},
      {"rle5 colour and packed", kSprRle5, Prefixed(6, {0x02, 0x81, 0x10, 0x45}), {0x10, 0x10, 0x10, 5, 5, 5}},
      {"rle5 transparent", kSprRle5, Prefixed(1, {0x00, 0x00}), {0}},
      {"rle5 eight of one", kSprRle5, Prefixed(10, {0x00, 0x02, 0xE1, 0x1F}), {0, 1, 1, 1, 1, 1, 1, 1, 1, 0x1F}},
      {"lz5 run then short copy", kSprLz5, {4, 0, 0, 0, 0x02, 0x43, 0x01, 0x01}, {3, 3, 3, 3}},
      {"lz5 long run", kSprLz5, Prefixed(10, {0x00, 0x05, 0x02}), Bytes(10, 5)},
      {"lz5 short run", kSprLz5, Prefixed(7, {0x00, 0xE5}), Bytes(7, 5)},
  };
  for (const Case &c : cases) EXPECT_EQ(Decode(c.kind, c.data), c.want) << c.name;
}

TEST(SprCodec, Lz5GatheredOffsetAndLongCopy) {
  // Packets with their flags; flag bytes are put before each group of eight.
  std::vector<std::pair<int, Bytes>> packets;
  Bytes want;
  auto copy = [&](size_t offset, size_t len) {
    for (size_t i = 0; i < len; i++) want.push_back(want[want.size() - offset - 1]);
  };
  for (int i = 0; i < 1100; i++) {
    const uint8_t v = (uint8_t)((i * 7 + i / 32) % 32);
    packets.push_back({0, {(uint8_t)(0x20 | v)}});  // a run of one pixel
    want.push_back(v);
  }
  // Four short copies of two pixels: the fourth takes no offset byte, its
  // offset is the top bits 01 10 11 00 = 0x6C of the four copy bytes.
  packets.push_back({1, {0x41, 5}});
  copy(5, 2);
  packets.push_back({1, {0x81, 9}});
  copy(9, 2);
  packets.push_back({1, {0xC1, 200}});
  copy(200, 2);
  packets.push_back({1, {0x01}});
  copy(0x6C, 2);
  // Long copy: c = C0, then FF and 00: three pixels from 1024 back.
  packets.push_back({1, {0xC0, 0xFF, 0x00}});
  copy(1023, 3);
  // Offset 0 repeats the last pixel.
  packets.push_back({1, {0x05, 0}});
  copy(0, 6);
  Bytes coded;
  for (size_t i = 0; i < packets.size(); i += 8) {
    uint8_t flags = 0;
    for (size_t j = i; j < std::min(i + 8, packets.size()); j++) flags |= (uint8_t)(packets[j].first << (j - i));
    coded.push_back(flags);
    for (size_t j = i; j < std::min(i + 8, packets.size()); j++)
      coded.insert(coded.end(), packets[j].second.begin(), packets[j].second.end());
  }
  EXPECT_EQ(Decode(kSprLz5, Prefixed((uint32_t)want.size(), coded)), want);
}

TEST(SprCodec, NeverOverrunOnBadData) {
  // Each input would overrun if trusted: output is cut at the decoded size,
  // cut-off packets stop the decode, and the rest of the pixels are 0.
  struct Case {
    const char *name;
    int kind;
    Bytes data;
    Bytes want;
    size_t produced;
  } cases[] = {
      {"rle8 run past size", kSprRle8, Prefixed(3, {0x7F, 0x09}), {9, 9, 9}, 3},
      {"rle8 run without value", kSprRle8, Prefixed(3, {0x01, 0x45}), {1, 0, 0}, 1},
      {"rle5 without control", kSprRle5, Prefixed(2, {0x05}), {0, 0}, 0},
      {"rle5 without colour", kSprRle5, Prefixed(2, {0x00, 0x80}), {0, 0}, 0},
      {"rle5 packed cut off", kSprRle5, Prefixed(4, {0x00, 0x85, 0x07, 0x22}), {7, 2, 2, 0}, 3},
      {"lz5 copy before start", kSprLz5, Prefixed(4, {0x01, 0x41, 0x00}), {0, 0, 0, 0}, 0},
      {"lz5 copy too far back", kSprLz5, Prefixed(4, {0x02, 0x22, 0x41, 0x01}), {2, 0, 0, 0}, 1},
      {"lz5 flag byte alone", kSprLz5, Prefixed(2, {0x00}), {0, 0}, 0},
      {"lz5 run without count", kSprLz5, Prefixed(2, {0x00, 0x05}), {0, 0}, 0},
      {"lz5 long copy cut off", kSprLz5, Prefixed(4, {0x02, 0x21, 0x00, 0x00}), {1, 0, 0, 0}, 1},
      {"lz5 copy past size", kSprLz5, Prefixed(3, {0x02, 0x21, 0x3F, 0x00}), {1, 1, 1}, 3},
      {"size word only", kSprRle8, Prefixed(2, {}), {0, 0}, 0},
  };
  for (const Case &c : cases) {
    size_t produced = 99;
    EXPECT_EQ(Decode(c.kind, c.data, &produced), c.want) << c.name;
    EXPECT_EQ(produced, c.produced) << c.name;
  }
  uint8_t dest[1] = {7};
  const uint8_t three[3] = {1, 0, 0};
  for (int kind = kSprRle8; kind <= kSprLz5; kind++) EXPECT_EQ(SprDecoderTable[kind](three, 3, dest), 0u);
  EXPECT_EQ(SprDecoderTable[0], nullptr);
  EXPECT_EQ(SprDecoderTable[1], nullptr);
}

TEST(SprCodec, EncodersAreExactInverses) {
  std::mt19937 rng(7);
  std::vector<Bytes> inputs = {{}, {0}, {0x40}, {0xFF, 0xFF}, Bytes(1000, 0x45), Bytes(70000, 3)};
  Bytes noise(5000), mixed(5000), full(3000);
  for (auto &v : noise) v = (uint8_t)(rng() % 32);
  for (size_t i = 0; i < mixed.size(); i++) mixed[i] = (uint8_t)((i / 37) % 2 ? (i / 3) % 32 : noise[i % 97]);
  for (auto &v : full) v = (uint8_t)rng();
  // A sprite-like picture: transparent rows, bands and a sparse texture, so
  // that short repeats lie both near and far back.
  Bytes banded(160 * 200, 0);
  for (int y = 20; y < 180; y++)
    for (int x = 10; x < 150; x++) banded[(size_t)y * 160 + x] = (uint8_t)(4 + y / 29 * 3 + x / 53 + ((x * 31 + y * 17) % 23 == 0));
  inputs.insert(inputs.end(), {noise, mixed, full, banded});
  for (int kind = kSprRle8; kind <= kSprLz5; kind++) {
    for (const Bytes &in : inputs) {
      const Bytes data = SprEncode(kind, in.data(), in.size());
      if (kind == kSprLz5 && data.empty()) continue;  // colours LZ5 cannot express
      size_t produced = 0;
      EXPECT_EQ(Decode(kind, data, &produced), in) << "kind " << kind << " size " << in.size();
      EXPECT_EQ(produced, in.size());
    }
  }
  EXPECT_TRUE(Lz5Encode(full.data(), full.size()).empty());
}
