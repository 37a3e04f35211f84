#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

struct Block {
  uint32_t offset;
  uint64_t key;
  uint32_t size;
  int64_t stamp;
  bool operator==(const Block &o) const = default;
};

std::ostream &operator<<(std::ostream &os, const Block &b) {
  return os << "{@" << b.offset << " key " << b.key << " size " << b.size << " stamp " << b.stamp << "}";
}

// The blocks of the pool in address order; checks that they cover the buffer
// and that no two free blocks are neighbours.
std::vector<Block> Blocks(Pool *pool) {
  std::vector<Block> out;
  uint32_t at = 0;
  for (;;) {
    PoolBlock b;
    std::memcpy(&b, pool->buffer + at, sizeof b);
    if (b.size == 0) break;
    EXPECT_FALSE(!out.empty() && out.back().key == 0 && b.ownerKey == 0) << "free neighbours at " << at;
    out.push_back({at, b.ownerKey, b.size, b.stamp});
    at += b.size;
  }
  EXPECT_EQ(at, pool->size - kPoolHeader);
  return out;
}

struct PoolFixture {
  explicit PoolFixture(uint32_t size) { SprDecodePool = PoolCreate(size); }
  ~PoolFixture() {
    PoolFree(SprDecodePool);
    SprDecodePool = nullptr;
  }
};

constexpr uint32_t kNeed400 = kPoolHeader + 400;

// An 8-bit w x h image record over RLE8 data, with no palette and no rows.
SprImage PackedImage(Bytes &data, int w, int h) {
  SprImage img{};
  img.width = w;
  img.height = h;
  img.bitsPerPixel = 8;
  img.colourCount = 256;
  img.storageKind = kSprRle8;
  img.data = data.data();
  img.dataLength = (int32_t)data.size();
  img.palSlot = -1;
  return img;
}

}  // namespace

TEST(DecodePool, EvictsTheCheapestWindow) {
  Pool *pool = PoolCreate(1000);
  ASSERT_TRUE(pool);
  ASSERT_EQ(pool->size, 1024u);
  const uint32_t free0 = 1024 - kPoolHeader;
  int hit = 7;
  ASSERT_TRUE(PoolGet(pool, 400, 'A', 400, &hit));
  EXPECT_EQ(hit, 0);
  ASSERT_TRUE(PoolGet(pool, 400, 'B', 400, &hit));
  const uint32_t rest = free0 - 2 * kNeed400;
  EXPECT_EQ(Blocks(pool), (std::vector<Block>{{0, 'A', kNeed400, 400}, {kNeed400, 'B', kNeed400, 400},
                                             {2 * kNeed400, 0, rest, 0}}));
  EXPECT_EQ(pool->clock, 0);

  // [A] and [B] both cost 400: the earlier goes; C takes A's block whole.
  ASSERT_TRUE(PoolGet(pool, 400, 'C', 400, &hit));
  EXPECT_EQ(pool->clock, 400);
  EXPECT_EQ(Blocks(pool), (std::vector<Block>{{0, 'C', kNeed400, 800}, {kNeed400, 'B', kNeed400, 400},
                                             {2 * kNeed400, 0, rest, 0}}));
  // B (400) is cheaper than C (800); its block merges with the free rest and
  // is split again.
  ASSERT_TRUE(PoolGet(pool, 400, 'D', 400, &hit));
  EXPECT_EQ(Blocks(pool), (std::vector<Block>{{0, 'C', kNeed400, 800}, {kNeed400, 'D', kNeed400, 800},
                                             {2 * kNeed400, 0, rest, 0}}));

  // A hit restamps with the current clock and does not move anything.
  void *c = PoolGet(pool, 400, 'C', 100, &hit);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(c, pool->buffer + kPoolHeader);
  EXPECT_EQ(Blocks(pool)[0].stamp, 500);

  // Too large for the whole pool: null, nothing touched.
  const auto before = Blocks(pool);
  EXPECT_EQ(PoolGet(pool, 1024, 'E', 1, &hit), nullptr);
  EXPECT_EQ(PoolGet(pool, UINT32_MAX, 'E', 1, &hit), nullptr);  // the need must not wrap
  EXPECT_EQ(Blocks(pool), before);
  PoolFree(pool);
}

TEST(DecodePool, SplitsOnlyUsefulRests) {
  const uint32_t free0 = 1024 - kPoolHeader;
  struct Case {
    uint32_t rest;
    bool split;
  } cases[] = {{kPoolMinRest - kPoolAlign, false}, {kPoolMinRest, true}, {0, false}};
  for (const Case &c : cases) {
    Pool *pool = PoolCreate(1024);
    ASSERT_TRUE(PoolAlloc(pool, free0 - c.rest - kPoolHeader, 'A', 1));
    const auto blocks = Blocks(pool);
    EXPECT_EQ(blocks.size(), c.split ? 2u : 1u) << c.rest;
    EXPECT_EQ(blocks[0].size, c.split ? free0 - c.rest : free0) << c.rest;
    PoolFree(pool);
  }
}

TEST(DecodePool, FreeingMergesNeighbours) {
  Pool *pool = PoolCreate(2048);
  for (uint64_t k : {1, 2, 3, 4}) ASSERT_TRUE(PoolAlloc(pool, 100, k, 1));
  auto at = [&](int i) { return (PoolBlock *)(pool->buffer + Blocks(pool)[i].offset); };
  PoolFreeBlock(pool, at(0), nullptr);
  PoolFreeBlock(pool, at(2), at(1));  // key 3, after the used key 2
  ASSERT_EQ(Blocks(pool).size(), 5u);
  PoolBlock *merged = PoolFreeBlock(pool, at(1), at(0));
  EXPECT_EQ((unsigned char *)merged, pool->buffer);
  const auto blocks = Blocks(pool);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].size, 3 * (kPoolHeader + 104));
  EXPECT_EQ(blocks[1].key, 4u);
  // A free block comes back unchanged.
  EXPECT_EQ(PoolFreeBlock(pool, merged, nullptr), merged);
  PoolFree(pool);
}

TEST(DecodeCache, DecodesOnceAndRefusesBadKinds) {
  PoolFixture fixture(64 * 1024);
  Bytes pixels(40 * 30);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i % 29);
  Bytes data = Rle8Encode(pixels.data(), pixels.size());

  // Two images over the same compressed data (a linked pair).
  SprArchive *a = SprArchiveCreate(3, 0);
  SprImage img = PackedImage(data, 40, 30);
  ASSERT_TRUE(SprArchiveAddImage(a, &img, 0, 0));
  img.xAxis = 3;
  ASSERT_TRUE(SprArchiveAddImage(a, &img, 0, 1));
  img.width = 41;  // more pixels than the data decodes to
  ASSERT_TRUE(SprArchiveAddImage(a, &img, 0, 2));

  unsigned char *p0 = SprImageGetPixels(a, 0);
  ASSERT_TRUE(p0);
  EXPECT_EQ(Bytes(p0, p0 + pixels.size()), pixels);
  p0[0] = 99;  // a second decode would undo this
  unsigned char *p1 = SprImageGetPixels(a, 1);
  EXPECT_EQ(p1, p0);
  EXPECT_EQ(p1[0], 99);
  EXPECT_EQ(SprImageGetPixels(a, 2), nullptr);
  EXPECT_EQ(Blocks(SprDecodePool).size(), 2u);

  // A storage kind above 4 draws nothing, every time, and leaves no block.
  Bytes other = data;
  unsigned char *out = nullptr;
  for (int i = 0; i < 2; i++) EXPECT_EQ(SprDecodeCached(other.data(), 5, other.size(), &out), 0);
  EXPECT_EQ(SprDecodeCached(other.data(), kSprRle8, 3, &out), 0);
  EXPECT_EQ(Blocks(SprDecodePool).size(), 2u);

  // Releasing the image drops its pixels from the cache.
  SprImageRelease(SprArchiveFindImage(a, 0, 0));
  EXPECT_EQ(Blocks(SprDecodePool).size(), 1u);
  EXPECT_EQ(Blocks(SprDecodePool)[0].key, 0u);
  SprArchiveFree(a);

  PoolFree(SprDecodePool);
  SprDecodePool = nullptr;
  EXPECT_EQ(SprDecodeCached(data.data(), kSprRle8, data.size(), &out), 0);  // no pool
}

// The ink the cache keeps beside a compressed image's pixels is each row's
// first and last index other than 0, found again whenever the pixels are
// decoded again; raw images and images of another size over the same data
// get none.
TEST(DecodeCache, KeepsEachRowsInkBesideThePixels) {
  PoolFixture fixture(64 * 1024);
  const int w = 21, h = 6;
  // Rows: all 0, one pixel in the middle, the first and last columns, a
  // group of eight of 0s inside, one pixel at either end.
  const std::vector<std::pair<int, int>> rows = {{-1, -1}, {9, 9}, {0, 20}, {3, 17}, {0, 0}, {20, 20}};
  Bytes pixels((size_t)w * h, 0);
  for (int r = 0; r < h; r++)
    if (rows[r].first >= 0) pixels[(size_t)r * w + rows[r].first] = 5, pixels[(size_t)r * w + rows[r].second] = 7;
  Bytes data = Rle8Encode(pixels.data(), pixels.size());
  SprArchive *a = SprArchiveCreate(3, 0);
  SprImage img = PackedImage(data, w, h);
  ASSERT_TRUE(SprImageBuildRows(&img));
  ASSERT_TRUE(SprArchiveAddImage(a, &img, 0, 0));
  SprImage other = img;  // the same data read as 42 x 3
  other.width = 42, other.height = 3, other.rowTable = nullptr, other.ownsRowTable = 0;
  ASSERT_TRUE(SprImageBuildRows(&other));
  ASSERT_TRUE(SprArchiveAddImage(a, &other, 0, 1));
  SprImage raw = img;
  raw.storageKind = kSprRaw, raw.data = pixels.data(), raw.dataLength = (int32_t)pixels.size();
  raw.rowTable = nullptr, raw.ownsRowTable = 0;
  ASSERT_TRUE(SprImageBuildRows(&raw));
  ASSERT_TRUE(SprArchiveAddImage(a, &raw, 0, 2));

  auto inkOf = [&](int slot) {
    const SprRowInk *ink = nullptr;
    EXPECT_NE(SprImageGetPixelsInk(a, slot, &ink), nullptr) << slot;
    std::vector<std::pair<int, int>> got;
    for (int r = 0; ink && r < SprArchiveImage(a, slot)->height; r++)
      got.push_back(ink[r].first > ink[r].last ? std::pair{-1, -1} : std::pair{(int)ink[r].first, (int)ink[r].last});
    return got;
  };
  // Decoded first without room for the ink, then with it.
  unsigned char *plain = nullptr;
  ASSERT_TRUE(SprDecodeCached(data.data(), kSprRle8, data.size(), &plain));
  EXPECT_EQ(inkOf(0), rows);
  EXPECT_EQ(SprImagePixelsReady(a, 0), 1);
  EXPECT_TRUE(inkOf(1).empty());
  EXPECT_TRUE(inkOf(2).empty());
  EXPECT_EQ(inkOf(0), rows);

  // New pixels in the same bytes, the old ones dropped: their ink is found anew.
  Bytes moved((size_t)w * h, 0);
  std::vector<std::pair<int, int>> movedRows;
  for (int r = 0; r < h; r++) {
    moved[(size_t)r * w + r] = 3;
    movedRows.push_back({r, r});
  }
  Bytes again = Rle8Encode(moved.data(), moved.size());
  ASSERT_LE(again.size(), data.size());
  std::memcpy(data.data(), again.data(), again.size());
  SprCacheDrop(data.data());
  EXPECT_EQ(inkOf(0), movedRows);
  EXPECT_EQ(Bytes(SprImageGetPixels(a, 0), SprImageGetPixels(a, 0) + moved.size()), moved);
  SprArchiveFree(a);
}

TEST(DecodeCache, DropFromAnotherThreadWhileDecoding) {
  PoolFixture fixture(16 * 1024);
  Bytes pixels(500);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i % 31);
  std::vector<Bytes> mine(8, Rle5Encode(pixels.data(), pixels.size()));
  std::vector<Bytes> theirs(8, Lz5Encode(pixels.data(), pixels.size()));
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    unsigned char *out;
    while (!stop) {
      for (Bytes &d : theirs) {
        SprDecodeCached(d.data(), kSprLz5, d.size(), &out);
        SprCacheDrop(d.data());
      }
    }
  });
  for (int round = 0; round < 2000; round++) {
    Bytes &d = mine[(size_t)round % mine.size()];
    unsigned char *out = nullptr;
    ASSERT_TRUE(SprDecodeCached(d.data(), kSprRle5, d.size(), &out));
    if (round % 97 == 0) SprCacheDrop(d.data());
  }
  stop = true;
  worker.join();
  Blocks(SprDecodePool);
}

namespace {

// A seeded run of gets, allocations under a key already held, and frees on a
// small pool. Returns the keys evicted, in order (each step's vanished keys in
// address order), and a digest of every step's result and block layout.
struct PoolTrace {
  std::vector<uint64_t> evicted;
  uint64_t digest = 1469598103934665603ull;
  void Mix(uint64_t v) {
    for (int i = 0; i < 8; i++) digest = (digest ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  }
};

PoolTrace RunPoolTrace() {
  PoolTrace trace;
  Pool *pool = PoolCreate(6000);
  uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int step = 0; step < 1500; step++) {
    const auto before = Blocks(pool);
    const uint64_t key = 1 + next() % 40;
    const uint32_t size = 40 + next() % 700;
    const int32_t priority = (int32_t)(next() % 900) - 100;
    const uint32_t op = next() % 16;
    int hit = -1;
    unsigned char *got = nullptr;
    if (op < 11) {
      got = (unsigned char *)PoolGet(pool, size, key, priority, &hit);
    } else if (op < 12) {
      got = (unsigned char *)PoolAlloc(pool, size, key, priority);  // may hold the key twice
    } else {
      // Free the n-th used block.
      std::vector<Block> used;
      for (const Block &b : before)
        if (b.key) used.push_back(b);
      if (!used.empty()) {
        const Block &b = used[next() % used.size()];
        PoolBlock *prev = nullptr;
        for (const Block &o : before)
          if (o.offset < b.offset) prev = (PoolBlock *)(pool->buffer + o.offset);
        PoolFreeBlock(pool, (PoolBlock *)(pool->buffer + b.offset), prev);
      }
    }
    trace.Mix(got ? (uint64_t)(got - pool->buffer) : ~0ull);
    trace.Mix((uint64_t)hit);
    const auto after = Blocks(pool);
    // Keys present before the step and gone after it, in address order (the
    // step's own frees count too: they are part of the recorded order).
    for (const Block &b : before) {
      if (!b.key) continue;
      bool kept = false;
      for (const Block &a : after) kept |= a.offset == b.offset && a.key == b.key;
      if (!kept) trace.evicted.push_back(b.key);
    }
    for (const Block &b : after) {
      trace.Mix(b.offset);
      trace.Mix(b.key);
      trace.Mix(b.size);
      trace.Mix((uint64_t)b.stamp);
    }
  }
  PoolFree(pool);
  return trace;
}

}  // namespace

// The run was recorded from the linear-search pool: looking blocks up through
// an index must leave every choice of block, and so every eviction, as it was.
// (About 150 of the gets are hits; keys are held twice at times.)
TEST(DecodePool, EvictionOrderMatchesTheRecordedRun) {
  const PoolTrace trace = RunPoolTrace();
  const std::vector<uint64_t> first = {
      27, 19, 18, 9,  6,  2,  38, 5,  3,  25, 5,  31, 27, 23, 40, 32, 3,  30, 33, 17, 1,  29, 36, 17,
      25, 16, 5,  18, 5,  12, 13, 32, 16, 2,  24, 26, 27, 5,  2,  21, 39, 21, 20, 29, 34, 33, 4,  33,
      30, 38, 29, 30, 26, 40, 33, 7,  18, 36, 35, 7,  19, 3,  1,  20, 34, 30, 27, 2,  13, 29, 21, 18,
      5,  26, 19, 6,  3,  13, 4,  32, 27, 8,  37, 28, 38, 24, 20, 13, 5,  37, 19, 40, 38, 17, 12, 31,
      8,  1,  29, 37, 1,  2,  40, 4,  25, 3,  18, 3,  22, 23, 35, 4,  10, 34, 14, 39, 19, 20, 9,  31};
  ASSERT_EQ(trace.evicted.size(), 959u);
  EXPECT_EQ(std::vector<uint64_t>(trace.evicted.begin(), trace.evicted.begin() + (long)first.size()), first);
  EXPECT_EQ(trace.digest, 6479282745507866041ull);
}
