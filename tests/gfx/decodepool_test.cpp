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
  SprImage img{};
  img.width = 40;
  img.height = 30;
  img.bitsPerPixel = 8;
  img.colourCount = 256;
  img.storageKind = kSprRle8;
  img.data = data.data();
  img.dataLength = (int32_t)data.size();
  img.palSlot = -1;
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
