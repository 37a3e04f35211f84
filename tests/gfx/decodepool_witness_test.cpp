// The decode pool against a kept copy of the earlier one, which walked every
// block to choose a window and to find the block before another: on scripted
// runs of the decode cache's requests, both must make the same blocks at the
// same offsets with the same stamps, evict the same blocks and keep the same
// clock after every step.
#include "lib/gfx/gfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The earlier pool, unchanged but for its names and without its key index:
// the witness. It works on the buffer and clock of a pool record alone.
// ---------------------------------------------------------------------------

PoolBlock *At(Pool *pool, uint64_t offset) { return (PoolBlock *)(pool->buffer + offset); }
uint64_t Off(Pool *pool, const PoolBlock *b) { return (uint64_t)((const unsigned char *)b - pool->buffer); }
PoolBlock *Next(PoolBlock *b) { return (PoolBlock *)((unsigned char *)b + b->size); }
bool End(const PoolBlock *b) { return b->size == 0; }
uint64_t Need(uint32_t size) { return kPoolHeader + (((uint64_t)size + kPoolAlign - 1) & ~(uint64_t)(kPoolAlign - 1)); }

int64_t OldStamp(int64_t clock, int32_t priority) {
  int64_t r;
  if (__builtin_add_overflow(clock, (int64_t)priority, &r)) r = priority > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

PoolBlock *OldBefore(Pool *pool, PoolBlock *block) {
  PoolBlock *prev = nullptr;
  for (PoolBlock *b = At(pool, 0); b != block; b = Next(b)) prev = b;
  return prev;
}

PoolBlock *OldFreeBlock(PoolBlock *block, PoolBlock *previous) {
  if (block->ownerKey == 0) return block;
  block->ownerKey = 0;
  block->stamp = 0;
  block->priority = 0;
  PoolBlock *next = Next(block);
  if (next->ownerKey == 0 && !End(next)) {
    block->size += next->size;
    next->size = 0;
  }
  if (previous && previous->ownerKey == 0) {
    previous->size += block->size;
    block->size = 0;
    return previous;
  }
  return block;
}

void *OldAlloc(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority) {
  if (!pool || ownerKey == 0) return nullptr;
  const uint64_t need = Need(size);
  if (need > pool->size) return nullptr;
  PoolBlock *start = At(pool, 0), *startPrev = nullptr, *end = start;
  uint64_t winSize = 0;
  __int128 winCost = 0;
  PoolBlock *best = nullptr, *bestPrev = nullptr, *bestEnd = nullptr;
  __int128 bestCost = 0;
  while (!End(start)) {
    bool exhausted = false;
    while (winSize < need) {
      if (End(end)) {
        exhausted = true;
        break;
      }
      winSize += end->size;
      winCost += end->stamp;
      end = Next(end);
    }
    if (exhausted) break;
    if (!best || winCost < bestCost) {
      best = start;
      bestPrev = startPrev;
      bestEnd = end;
      bestCost = winCost;
    }
    if (winCost == 0) break;
    winSize -= start->size;
    winCost -= start->stamp;
    startPrev = start;
    start = Next(start);
  }
  if (!best) return nullptr;
  PoolBlock *covering = bestPrev;
  const uint64_t stopAt = Off(pool, bestEnd);
  for (PoolBlock *b = best; Off(pool, b) < stopAt; b = Next(covering))
    covering = b->ownerKey ? OldFreeBlock(b, covering) : b;
  pool->clock = bestCost > INT64_MAX ? INT64_MAX : (int64_t)bestCost;
  PoolBlock *block = covering;
  if (block->size - need >= kPoolMinRest) {
    auto *rest = (PoolBlock *)((unsigned char *)block + need);
    *rest = PoolBlock{0, (uint32_t)(block->size - need), 0, 0};
    block->size = (uint32_t)need;
  }
  block->ownerKey = ownerKey;
  block->priority = priority;
  block->stamp = OldStamp(pool->clock, priority);
  return (unsigned char *)block + kPoolHeader;
}

PoolBlock *OldFind(Pool *pool, uint64_t key) {
  for (PoolBlock *b = At(pool, 0); !End(b); b = Next(b))
    if (b->ownerKey == key) return b;
  return nullptr;
}

void *OldGet(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority, int *hit) {
  if (hit) *hit = 0;
  if (!pool || ownerKey == 0) return nullptr;
  const uint64_t need = Need(size);
  if (need > pool->size) return nullptr;
  if (PoolBlock *b = OldFind(pool, ownerKey)) {
    if (b->size >= need) {
      b->priority = priority;
      b->stamp = OldStamp(pool->clock, priority);
      if (hit) *hit = 1;
      return (unsigned char *)b + kPoolHeader;
    }
    OldFreeBlock(b, OldBefore(pool, b));
  }
  return OldAlloc(pool, size, ownerKey, priority);
}

void OldDrop(Pool *pool, uint64_t key) {
  if (PoolBlock *b = OldFind(pool, key)) OldFreeBlock(b, OldBefore(pool, b));
}

// ---------------------------------------------------------------------------

struct Block {
  uint64_t offset;
  uint64_t key;
  uint32_t size;
  int32_t priority;
  int64_t stamp;
  bool operator==(const Block &o) const = default;
};

std::ostream &operator<<(std::ostream &os, const Block &b) {
  return os << "{@" << b.offset << " key " << b.key << " size " << b.size << " stamp " << b.stamp << "}";
}

std::vector<Block> Layout(Pool *pool) {
  std::vector<Block> out;
  for (PoolBlock *b = At(pool, 0); !End(b); b = Next(b)) out.push_back({Off(pool, b), b->ownerKey, b->size, b->priority, b->stamp});
  return out;
}

// A scripted run of the decode cache's requests: images of a few sizes drawn
// with a working set that drifts, a few drops (an archive released) and
// requests for more room under a key already held. Priority is the size, as
// the cache gives it. Each step is done on both pools and the layouts, the
// clocks and the results compared; evictions counts the steps that evicted.
struct Script {
  uint32_t poolSize;
  int images;     // distinct keys
  int steps;
  uint32_t seed;
  uint32_t maxSize;
};

void RunBoth(const Script &s, int *evictions) {
  std::unique_ptr<Pool, void (*)(Pool *)> nowPool(PoolCreate(s.poolSize), PoolFree), oldPool(PoolCreate(s.poolSize), PoolFree);
  Pool *now = nowPool.get(), *old = oldPool.get();
  ASSERT_TRUE(now && old);
  std::mt19937 rng(s.seed);
  std::vector<uint32_t> sizes((size_t)s.images + 1);
  for (uint32_t &z : sizes) z = 16 + (uint32_t)(rng() % s.maxSize) / (1 + rng() % 4);
  *evictions = 0;
  for (int step = 0; step < s.steps; step++) {
    // Mostly images near the current scene, now and then any of them.
    const int centre = (int)((int64_t)step * s.images / s.steps);
    int image = rng() % 8 == 0 ? (int)(rng() % (uint32_t)s.images) : centre + (int)(rng() % 60) - 30;
    image = std::clamp(image, 0, s.images - 1);
    const uint64_t key = 1000 + (uint64_t)image;
    const uint32_t op = rng() % 100;
    const auto before = Layout(old);
    if (op < 3) {
      OldDrop(old, key);
      Pool *saved = SprDecodePool;
      SprDecodePool = now;
      SprCacheDrop((const void *)(uintptr_t)key);
      SprDecodePool = saved;
    } else {
      if (op < 6) sizes[(size_t)image] += 8 + rng() % 200;  // the same key, more room
      const uint32_t size = sizes[(size_t)image];
      int hitOld = -1, hitNow = -1;
      unsigned char *a = (unsigned char *)OldGet(old, size, key, (int32_t)size, &hitOld);
      unsigned char *b = (unsigned char *)PoolGet(now, size, key, (int32_t)size, &hitNow);
      ASSERT_EQ(a ? a - old->buffer : -1, b ? b - now->buffer : -1) << "step " << step;
      EXPECT_EQ(hitOld, hitNow) << "step " << step;
    }
    const auto after = Layout(old);
    ASSERT_EQ(Layout(now), after) << "step " << step;
    ASSERT_EQ(now->clock, old->clock) << "step " << step;
    size_t usedBefore = 0, usedAfter = 0;
    for (const Block &b : before) usedBefore += b.key != 0;
    for (const Block &b : after) usedAfter += b.key != 0;
    *evictions += usedAfter < usedBefore;
  }
}

}  // namespace

// Filling a pool that never runs out, then pools that run out again and
// again, with small and large pictures: every choice of block is the earlier
// pool's.
TEST(DecodePoolWitness, SameBlocksAsTheEarlierPool) {
  const Script scripts[] = {
      {1u << 20, 1500, 3000, 11, 600},   // room for all: fills only, holes from drops
      {64u << 10, 800, 6000, 12, 900},   // evicts on most misses
      {24u << 10, 300, 4000, 13, 3000},  // few large blocks, windows of several
      {1024, 40, 2000, 14, 400},         // the smallest pool
      {80u << 20, 700, 1500, 15, 1000000},  // larger pages than the smallest pools
  };
  for (const Script &s : scripts) {
    SCOPED_TRACE(testing::Message() << "pool " << s.poolSize << " seed " << s.seed);
    int evictions = 0;
    RunBoth(s, &evictions);
    if (s.poolSize != (1u << 20)) {
      EXPECT_GT(evictions, s.steps / 20);
    }
  }
}
