// The decode pool: one buffer carved into blocks, each stamped with a cost
// (clock at last use + priority); room is made by evicting the cheapest run
// of neighbouring blocks. The decode cache keeps the pixels of compressed
// sprite images in it, keyed by the address of their compressed data. A key
// index beside the blocks finds a key's first block without walking them; it
// plays no part in which blocks are chosen or evicted.
#include "lib/gfx/gfx.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

Pool *SprDecodePool = nullptr;

namespace {

// The precache worker frees archives (and so drops cache entries) while the
// main thread draws: every cache operation on the pool holds this.
std::mutex cacheMutex;

inline PoolBlock *BlockAt(Pool *pool, uint64_t offset) { return (PoolBlock *)(pool->buffer + offset); }
inline uint64_t OffsetOf(Pool *pool, const PoolBlock *b) { return (uint64_t)((const unsigned char *)b - pool->buffer); }
inline PoolBlock *NextOf(PoolBlock *b) { return (PoolBlock *)((unsigned char *)b + b->size); }
inline bool IsEnd(const PoolBlock *b) { return b->size == 0; }

uint64_t NeedFor(uint32_t size) { return kPoolHeader + (((uint64_t)size + kPoolAlign - 1) & ~(uint64_t)(kPoolAlign - 1)); }

int64_t Stamp(int64_t clock, int32_t priority) {
  int64_t r;
  if (__builtin_add_overflow(clock, (int64_t)priority, &r)) r = priority > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// The index from the blocks; left not built when out of memory (look-ups then
// walk the blocks).
void BuildIndex(Pool *pool) {
  if (!KeyIndexReset(&pool->index, 0)) return;
  for (PoolBlock *b = BlockAt(pool, 0); !IsEnd(b); b = NextOf(b))
    if (b->ownerKey && !KeyIndexAdd(&pool->index, b->ownerKey, (uint32_t)OffsetOf(pool, b))) return;
}

// The first block with the key at or after `from` in address order.
PoolBlock *WalkToKey(PoolBlock *from, uint64_t key) {
  for (PoolBlock *b = from; !IsEnd(b); b = NextOf(b))
    if (b->ownerKey == key) return b;
  return nullptr;
}

// The first block with the key.
PoolBlock *FindKey(Pool *pool, uint64_t key) {
  if (!pool->index.entries) BuildIndex(pool);
  if (!pool->index.entries) return WalkToKey(BlockAt(pool, 0), key);
  const KeyIndexEntry *e = KeyIndexFind(&pool->index, key);
  return e ? BlockAt(pool, e->head) : nullptr;
}

// The block before a block (null for the first).
PoolBlock *BlockBefore(Pool *pool, PoolBlock *block) {
  PoolBlock *prev = nullptr;
  for (PoolBlock *b = BlockAt(pool, 0); b != block; b = NextOf(b)) prev = b;
  return prev;
}

void DropKey(Pool *pool, uint64_t key) {
  if (PoolBlock *b = FindKey(pool, key)) PoolFreeBlock(pool, b, BlockBefore(pool, b));
}

}  // namespace

Pool *PoolCreate(uint32_t size) {
  auto *pool = (Pool *)UtilCalloc(1, sizeof(Pool));
  if (!pool) return nullptr;
  uint64_t rounded = ((uint64_t)size + 1023) & ~(uint64_t)1023;
  if (rounded == 0) rounded = 1024;
  if (rounded > 0xFFFFFC00u) {
    std::free(pool);
    return nullptr;
  }
  pool->buffer = (unsigned char *)std::malloc(rounded);
  if (!pool->buffer) {
    LibOutOfMemory = 1;
    std::free(pool);
    return nullptr;
  }
  pool->size = (uint32_t)rounded;
  PoolBlock first{0, pool->size - kPoolHeader, 0, 0};
  PoolBlock end{0, 0, 0, 0};
  std::memcpy(pool->buffer, &first, sizeof first);
  std::memcpy(pool->buffer + pool->size - kPoolHeader, &end, sizeof end);
  KeyIndexReset(&pool->index, 0);
  return pool;
}

void PoolFree(Pool *pool) {
  if (!pool) return;
  KeyIndexFree(&pool->index);
  std::free(pool->buffer);
  std::free(pool);
}

PoolBlock *PoolFreeBlock(Pool *pool, PoolBlock *block, PoolBlock *previous) {
  if (block->ownerKey == 0) return block;
  if (pool && pool->index.entries) {
    KeyIndexEntry *e = KeyIndexDrop(&pool->index, block->ownerKey);
    // Other blocks hold the key, all after this one: the next is its first.
    if (e && e->head == (uint32_t)OffsetOf(pool, block)) {
      if (PoolBlock *next = WalkToKey(NextOf(block), block->ownerKey)) e->head = (uint32_t)OffsetOf(pool, next);
      else KeyIndexFree(&pool->index);  // out of step with the blocks: built again when next needed
    }
  }
  block->ownerKey = 0;
  block->stamp = 0;
  block->priority = 0;
  PoolBlock *next = NextOf(block);
  if (next->ownerKey == 0 && !IsEnd(next)) {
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

void *PoolAlloc(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority) {
  if (!pool || ownerKey == 0) return nullptr;
  const uint64_t need = NeedFor(size);
  if (need > pool->size) return nullptr;

  // Slide a window [start, end) over the blocks; sums are wide so that no
  // run of stamps can overflow them.
  PoolBlock *start = BlockAt(pool, 0), *startPrev = nullptr, *end = start;
  uint64_t winSize = 0;
  __int128 winCost = 0;
  PoolBlock *best = nullptr, *bestPrev = nullptr, *bestEnd = nullptr;
  __int128 bestCost = 0;
  while (!IsEnd(start)) {
    bool exhausted = false;
    while (winSize < need) {
      if (IsEnd(end)) {
        exhausted = true;
        break;
      }
      winSize += end->size;
      winCost += end->stamp;
      end = NextOf(end);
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
    start = NextOf(start);
  }
  if (!best) return nullptr;

  // Free the window's used blocks in address order; each merges into the free
  // block before it, so one free block ends up covering the whole window.
  PoolBlock *covering = bestPrev;
  const uint64_t stopAt = OffsetOf(pool, bestEnd);
  for (PoolBlock *b = best; OffsetOf(pool, b) < stopAt; b = NextOf(covering))
    covering = b->ownerKey ? PoolFreeBlock(pool, b, covering) : b;
  pool->clock = bestCost > INT64_MAX ? INT64_MAX : (int64_t)bestCost;

  PoolBlock *block = covering;
  if (block->size - need >= kPoolMinRest) {
    auto *rest = (PoolBlock *)((unsigned char *)block + need);
    *rest = PoolBlock{0, (uint32_t)(block->size - need), 0, 0};
    block->size = (uint32_t)need;
  }
  block->ownerKey = ownerKey;
  block->priority = priority;
  block->stamp = Stamp(pool->clock, priority);
  if (pool->index.entries) KeyIndexAdd(&pool->index, ownerKey, (uint32_t)OffsetOf(pool, block));
  return (unsigned char *)block + kPoolHeader;
}

void *PoolGet(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority, int *hit) {
  if (hit) *hit = 0;
  if (!pool || ownerKey == 0) return nullptr;
  const uint64_t need = NeedFor(size);
  if (need > pool->size) return nullptr;
  if (PoolBlock *b = FindKey(pool, ownerKey)) {
    if (b->size >= need) {
      b->priority = priority;
      b->stamp = Stamp(pool->clock, priority);
      if (hit) *hit = 1;
      return (unsigned char *)b + kPoolHeader;
    }
    PoolFreeBlock(pool, b, BlockBefore(pool, b));
  }
  return PoolAlloc(pool, size, ownerKey, priority);
}

int SprDecodeCached(const void *data, int kind, size_t length, unsigned char **out) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  if (!SprDecodePool || !data || length < 4) return 0;
  const uint32_t decoded = SprDecodedSize(data, length);
  const uint64_t key = (uint64_t)(uintptr_t)data;
  const int32_t priority = (int32_t)std::min<uint32_t>(decoded, INT32_MAX);
  int hit = 0;
  auto *pixels = (unsigned char *)PoolGet(SprDecodePool, decoded, key, priority, &hit);
  if (!pixels) return 0;
  if (!hit) {
    if (kind < kSprRle8 || kind > kSprLz5) {
      DropKey(SprDecodePool, key);
      return 0;
    }
    SprDecoderTable[kind]((const unsigned char *)data, length, pixels);
  }
  *out = pixels;
  return 1;
}

void SprCacheDrop(const void *data) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  if (!SprDecodePool || !data) return;
  DropKey(SprDecodePool, (uint64_t)(uintptr_t)data);
}

unsigned char *SprImageGetPixels(SprArchive *archive, int slot) {
  SprImage *image = SprArchiveImage(archive, slot);
  if (!image || !image->data) return nullptr;
  switch (image->storageKind) {
    case kSprRaw:
      return (unsigned char *)image->data;
    case kSprSurface:
      return (unsigned char *)((SDL_Surface *)image->data)->pixels;
    case kSprRle8:
    case kSprRle5:
    case kSprLz5: {
      // Never hand out fewer decoded bytes than the rows address.
      const int64_t bytesPerPixel = std::max(1, (image->bitsPerPixel + 7) / 8);
      const int64_t needed = (int64_t)std::max(image->width, 0) * std::max(image->height, 0) * bytesPerPixel;
      if ((int64_t)SprDecodedSize(image->data, (size_t)std::max(image->dataLength, 0)) < needed) return nullptr;
      unsigned char *pixels = nullptr;
      return SprDecodeCached(image->data, image->storageKind, (size_t)image->dataLength, &pixels) ? pixels
                                                                                                : nullptr;
    }
    default:
      return nullptr;
  }
}
