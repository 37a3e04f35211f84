// The decode pool: one buffer carved into blocks, each stamped with a cost
// (clock at last use + priority); room is made by evicting the cheapest run
// of neighbouring blocks. The decode cache keeps the pixels of compressed
// sprite images in it, keyed by the address of their compressed data. Beside
// the blocks, a key index finds a key's first block and a page directory
// finds the block before a block and the first free block large enough,
// without walking the blocks from the start; neither changes which blocks
// are chosen or evicted.
#include "lib/gfx/gfx.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

Pool *SprDecodePool = nullptr;

namespace {

// The precache worker frees archives (and so drops cache entries) while the
// main thread draws: every cache operation on the pool holds this.
std::mutex cacheMutex;

inline PoolBlock *BlockAt(Pool *pool, uint64_t offset) { return (PoolBlock *)(pool->buffer + offset); }
inline uint64_t OffsetOf(const Pool *pool, const PoolBlock *b) { return (uint64_t)((const unsigned char *)b - pool->buffer); }
inline PoolBlock *NextOf(PoolBlock *b) { return (PoolBlock *)((unsigned char *)b + b->size); }
inline bool IsEnd(const PoolBlock *b) { return b->size == 0; }

uint64_t NeedFor64(uint64_t size) { return kPoolHeader + ((size + kPoolAlign - 1) & ~(uint64_t)(kPoolAlign - 1)); }
uint64_t NeedFor(uint32_t size) { return NeedFor64(size); }

int64_t Stamp(int64_t clock, int32_t priority) {
  int64_t r;
  if (__builtin_add_overflow(clock, (int64_t)priority, &r)) r = priority > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// ============================================================================
// Page directory
// ============================================================================

// The buffer is cut into pages of a fixed size. For each page the directory
// keeps the offset of the first block that starts in it, and trees over the
// pages hold, for the blocks starting in each page, the largest free one,
// whether there is any, and the least cost a window starting at one of them
// can have (its key: a used block's stamp; for a free block too small to be a
// window alone, the stamp of the used block after it). The block before a
// block is then found among the blocks of one page, the first free block of
// at least n bytes by going down a tree, and the cheapest window by looking
// only at pages whose least key is below the best cost found so far. So the
// cost of an allocation or a drop does not grow with the number of blocks,
// and every choice is the one the walk over all blocks makes.
//
// The shortcuts hold while every used block is stamped above 0 (the decode
// cache's priorities are sizes) and no two free blocks are neighbours (which
// freeing with the right previous block keeps); otherwise the pool chooses by
// that walk. A hit changes only a stamp: its page is marked and brought up to
// date before the next search for the cheapest window.
constexpr uint32_t kNoBlock = UINT32_MAX;
constexpr uint32_t kPageShift = 10;       // 1 KB pages
constexpr uint32_t kMaxPages = 1u << 16;  // larger pools get larger pages
constexpr int64_t kNoKey = INT64_MAX;

// A complete binary tree over `leaves` values: node 1 is the root, leaf i is
// node leaves + i, each node the largest (or least) of its two children.
template <class T, bool kMax>
struct PageTree {
  uint32_t leaves;
  T *node;
  static T Pick(T a, T b) { return kMax ? std::max(a, b) : std::min(a, b); }
  static bool Holds(T v, T bound) { return kMax ? v >= bound : v < bound; }
  void Set(uint32_t leaf, T value) {
    uint32_t i = leaves + leaf;
    if (node[i] == value) return;
    node[i] = value;
    for (i >>= 1; i; i >>= 1) {
      const T m = Pick(node[2 * i], node[2 * i + 1]);
      if (node[i] == m) break;
      node[i] = m;
    }
  }
  // The first leaf at or after `from` whose value holds against bound (at
  // least it for a max tree, below it for a min tree); -1 when none.
  int64_t FirstFrom(uint32_t from, T bound) const {
    if (from >= leaves) return -1;
    if (from == 0) {
      // Down from the root: only the nodes above the leaf found are read,
      // the ones the update after an allocation writes.
      if (!Holds(node[1], bound)) return -1;
      uint32_t i = 1;
      while (i < leaves) {
        i *= 2;
        if (!Holds(node[i], bound)) i++;
      }
      return i - leaves;
    }
    uint32_t i = leaves + from;
    if (!Holds(node[i], bound)) {
      for (;;) {
        if (i == 1) return -1;
        if (!(i & 1) && Holds(node[i + 1], bound)) break;  // a left child whose right sibling holds
        i >>= 1;
      }
      for (i++; i < leaves;) {
        i *= 2;
        if (!Holds(node[i], bound)) i++;
      }
    }
    return i - leaves;
  }
  // The last leaf before `limit` whose value holds against bound; -1 when none.
  int64_t LastBefore(uint32_t limit, T bound) const {
    if (limit == 0) return -1;
    uint32_t i = leaves + limit - 1;
    if (!Holds(node[i], bound)) {
      for (;;) {
        if (i == 1) return -1;
        if ((i & 1) && Holds(node[i - 1], bound)) break;  // a right child whose left sibling holds
        i >>= 1;
      }
      for (i--; i < leaves;) {
        i = 2 * i + 1;
        if (!Holds(node[i], bound)) i--;
      }
    }
    return i - leaves;
  }
};

}  // namespace

struct PoolPages {
  uint32_t shift;                     // log2 of the page size
  uint32_t count;                     // pages
  uint32_t *first;                    // per page: offset of the first block starting in it, or kNoBlock
  PageTree<uint32_t, true> maxFree;   // per page: the largest free block starting in it
  PageTree<uint8_t, true> hasStart;   // per page: 1 when a block starts in it
  PageTree<int64_t, false> minKey;    // per page: the least key of its blocks, kNoKey when none
  uint32_t *marked;                   // pages whose stamps changed since they were brought up to date
  uint32_t markedCount;
  uint8_t *isMarked;                  // per page
  uint32_t nonPositive;               // used blocks stamped 0 or below
  int irregular;                      // set for good once two free blocks were left neighbours
};

namespace {

void PagesFree(PoolPages *pg) {
  if (!pg) return;
  std::free(pg->first);
  std::free(pg->maxFree.node);
  std::free(pg->hasStart.node);
  std::free(pg->minKey.node);
  std::free(pg->marked);
  std::free(pg->isMarked);
  std::free(pg);
}

PoolPages *PagesCreate(uint32_t poolSize) {
  uint32_t shift = kPageShift;
  while ((uint64_t)poolSize > ((uint64_t)kMaxPages << shift)) shift++;
  const uint32_t count = (uint32_t)(((uint64_t)poolSize + (1u << shift) - 1) >> shift);
  uint32_t leaves = 1;
  while (leaves < count) leaves *= 2;
  auto *pg = (PoolPages *)UtilCalloc(1, sizeof(PoolPages));
  if (!pg) return nullptr;
  pg->shift = shift;
  pg->count = count;
  pg->first = (uint32_t *)UtilMalloc((size_t)count * sizeof(uint32_t));
  pg->maxFree = {leaves, (uint32_t *)UtilCalloc((size_t)leaves * 2, sizeof(uint32_t))};
  pg->hasStart = {leaves, (uint8_t *)UtilCalloc((size_t)leaves * 2, 1)};
  pg->minKey = {leaves, (int64_t *)UtilMalloc((size_t)leaves * 2 * sizeof(int64_t))};
  pg->marked = (uint32_t *)UtilMalloc((size_t)count * sizeof(uint32_t));
  pg->isMarked = (uint8_t *)UtilCalloc(count, 1);
  if (!pg->first || !pg->maxFree.node || !pg->hasStart.node || !pg->minKey.node || !pg->marked || !pg->isMarked) {
    PagesFree(pg);
    return nullptr;
  }
  std::fill(pg->first, pg->first + count, kNoBlock);
  std::fill(pg->minKey.node, pg->minKey.node + (size_t)leaves * 2, kNoKey);
  return pg;
}

uint32_t EndMarkerOf(const Pool *pool) { return pool->size - kPoolHeader; }
uint32_t PageOf(const Pool *pool, const PoolBlock *b) { return (uint32_t)(OffsetOf(pool, b) >> pool->pages->shift); }

// The least cost of a window starting at b when no free block alone is large
// enough: kNoKey for a free block with nothing after it (no window fits).
int64_t KeyOf(PoolBlock *b) {
  if (b->ownerKey) return b->stamp;
  PoolBlock *next = NextOf(b);
  return IsEnd(next) ? kNoKey : next->stamp;
}

// The trees' values for page p, from its blocks.
void PageRefresh(Pool *pool, uint32_t p) {
  PoolPages *pg = pool->pages;
  const uint64_t pageEnd = (uint64_t)(p + 1) << pg->shift;
  const uint32_t endMarker = EndMarkerOf(pool);
  uint32_t largest = 0;
  int64_t least = kNoKey;
  for (uint32_t x = pg->first[p]; x != kNoBlock && x < pageEnd && x < endMarker;) {
    PoolBlock *b = BlockAt(pool, x);
    if (b->ownerKey == 0) largest = std::max(largest, b->size);
    least = std::min(least, KeyOf(b));
    x += b->size;
  }
  pg->maxFree.Set(p, largest);
  pg->minKey.Set(p, least);
}

void PageMark(Pool *pool, const PoolBlock *b) {
  PoolPages *pg = pool->pages;
  const uint32_t p = PageOf(pool, b);
  if (pg->isMarked[p]) return;
  pg->isMarked[p] = 1;
  pg->marked[pg->markedCount++] = p;
}

void PageStartAdded(Pool *pool, uint32_t offset) {
  PoolPages *pg = pool->pages;
  const uint32_t p = offset >> pg->shift;
  if (pg->first[p] != kNoBlock && pg->first[p] < offset) return;
  pg->first[p] = offset;
  pg->hasStart.Set(p, 1);
}

// The block at offset was taken into the one before it, which now ends at
// `after` (where the next block starts).
void PageStartRemoved(Pool *pool, uint32_t offset, uint32_t after) {
  PoolPages *pg = pool->pages;
  const uint32_t p = offset >> pg->shift;
  if (pg->first[p] != offset) return;
  if (((uint64_t)after >> pg->shift) == p && after < EndMarkerOf(pool)) {
    pg->first[p] = after;
  } else {
    pg->first[p] = kNoBlock;
    pg->hasStart.Set(p, 0);
  }
}

// A used block's stamp enters or leaves the count of stamps at or below 0.
void CountStamp(Pool *pool, const PoolBlock *b, int change) {
  if (pool && pool->pages && b->stamp <= 0) pool->pages->nonPositive += change;
}

// The block before a block (null for the first).
PoolBlock *BlockBefore(Pool *pool, PoolBlock *block) {
  const uint32_t s = (uint32_t)OffsetOf(pool, block);
  if (s == 0) return nullptr;
  PoolPages *pg = pool->pages;
  const uint32_t p = s >> pg->shift;
  uint32_t x = pg->first[p];
  if (x == kNoBlock || x >= s) {
    // No block starts in this page before it: it follows the last block of
    // the nearest page before with one.
    const int64_t q = pg->hasStart.LastBefore(p, 1);
    x = q < 0 ? 0 : pg->first[q];
  }
  for (;;) {
    PoolBlock *b = BlockAt(pool, x);
    const uint64_t next = (uint64_t)x + b->size;
    if (next == s) return b;
    if (b->size == 0 || next > s) break;
    x = (uint32_t)next;
  }
  // Out of step with the blocks (never expected): the walk from the start.
  PoolBlock *prev = nullptr;
  for (PoolBlock *b = BlockAt(pool, 0); b != block && !IsEnd(b); b = NextOf(b)) prev = b;
  return prev;
}

// The marked pages (and the page of a free block just before one, whose key
// is the stamp of the page's first block) brought up to date.
void PagesCatchUp(Pool *pool) {
  PoolPages *pg = pool->pages;
  for (uint32_t i = 0; i < pg->markedCount; i++) {
    const uint32_t p = pg->marked[i];
    pg->isMarked[p] = 0;
    PageRefresh(pool, p);
    if (pg->first[p] != kNoBlock && pg->first[p] != 0) {
      PoolBlock *before = BlockBefore(pool, BlockAt(pool, pg->first[p]));
      if (before->ownerKey == 0 && PageOf(pool, before) != p) PageRefresh(pool, PageOf(pool, before));
    }
  }
  pg->markedCount = 0;
}

// The first free block (in address order) of at least need bytes, or null.
PoolBlock *FirstFreeFit(Pool *pool, uint64_t need) {
  PoolPages *pg = pool->pages;
  if (need > UINT32_MAX) return nullptr;
  const int64_t p = pg->maxFree.FirstFrom(0, (uint32_t)need);
  if (p < 0) return nullptr;
  for (uint32_t x = pg->first[p]; x < EndMarkerOf(pool);) {
    PoolBlock *b = BlockAt(pool, x);
    if (b->ownerKey == 0 && b->size >= need) return b;
    x += b->size;
  }
  return nullptr;
}

struct Window {
  PoolBlock *start = nullptr;
  PoolBlock *end = nullptr;  // the block after it
  __int128 cost = 0;
};

// The first of the cheapest windows when no free block alone is large
// enough: the walk's choice, from the pages whose keys could beat the best
// window found so far.
Window CheapestWindow(Pool *pool, uint64_t need) {
  PoolPages *pg = pool->pages;
  PagesCatchUp(pool);
  Window best;
  const uint32_t endMarker = EndMarkerOf(pool);
  for (uint32_t from = 0;;) {
    // Keys are int64: a best cost beyond them (or none yet) prunes no page.
    const int64_t p = best.start && best.cost <= INT64_MAX ? pg->minKey.FirstFrom(from, (int64_t)best.cost)
                                                           : pg->hasStart.FirstFrom(from, 1);
    if (p < 0) break;
    const uint64_t pageEnd = (uint64_t)(p + 1) << pg->shift;
    for (uint32_t x = pg->first[p]; x < pageEnd && x < endMarker;) {
      PoolBlock *s = BlockAt(pool, x);
      x += s->size;
      if (best.start && KeyOf(s) >= best.cost) continue;
      // The window from s, given up once it costs as much as the best.
      uint64_t size = 0;
      __int128 cost = 0;
      PoolBlock *e = s;
      bool dearer = false;
      while (size < need) {
        if (IsEnd(e)) return best;  // no window from here on fits
        size += e->size;
        cost += e->stamp;
        e = NextOf(e);
        if (best.start && cost >= best.cost) {
          dearer = true;
          break;
        }
      }
      if (!dearer) best = {s, e, cost};
    }
    from = (uint32_t)p + 1;
  }
  return best;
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
  pool->pages = PagesCreate(pool->size);
  if (!pool->pages) {
    std::free(pool->buffer);
    std::free(pool);
    return nullptr;
  }
  PoolBlock first{0, pool->size - kPoolHeader, 0, 0};
  PoolBlock end{0, 0, 0, 0};
  std::memcpy(pool->buffer, &first, sizeof first);
  std::memcpy(pool->buffer + pool->size - kPoolHeader, &end, sizeof end);
  PageStartAdded(pool, 0);
  PageRefresh(pool, 0);
  KeyIndexReset(&pool->index, 0);
  return pool;
}

void PoolFree(Pool *pool) {
  if (!pool) return;
  PagesFree(pool->pages);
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
  PoolPages *pg = pool ? pool->pages : nullptr;
  const uint64_t blockOffset = pg ? OffsetOf(pool, block) : 0;
  const uint32_t blockPage = pg ? PageOf(pool, block) : 0;
  CountStamp(pool, block, -1);
  block->ownerKey = 0;
  block->stamp = 0;
  block->priority = 0;
  PoolBlock *next = NextOf(block);
  uint32_t nextPage = kNoBlock;
  if (next->ownerKey == 0 && !IsEnd(next)) {
    block->size += next->size;
    next->size = 0;
    if (pg) {
      nextPage = PageOf(pool, next);
      PageStartRemoved(pool, (uint32_t)OffsetOf(pool, next), (uint32_t)(OffsetOf(pool, block) + block->size));
    }
  }
  PoolBlock *result = block;
  const bool adjacent = previous && NextOf(previous) == block;
  if (previous && previous->ownerKey == 0) {
    previous->size += block->size;
    block->size = 0;
    if (pg) PageStartRemoved(pool, (uint32_t)OffsetOf(pool, block), (uint32_t)(OffsetOf(pool, previous) + previous->size));
    result = previous;
  }
  if (pg) {
    const uint32_t resultPage = PageOf(pool, result);
    PageRefresh(pool, resultPage);
    if (blockPage != resultPage) PageRefresh(pool, blockPage);
    if (nextPage != kNoBlock && nextPage != resultPage && nextPage != blockPage) PageRefresh(pool, nextPage);
    // Freed without its previous block, which may be free too.
    if (previous && !adjacent) {
      pg->irregular = 1;
    } else if (!previous && blockOffset != 0) {
      PoolBlock *before = BlockBefore(pool, block);
      if (before && before->ownerKey == 0) pg->irregular = 1;
    }
  }
  return result;
}

void *PoolAlloc(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority) {
  if (!pool || ownerKey == 0) return nullptr;
  const uint64_t need = NeedFor(size);
  if (need > pool->size) return nullptr;

  PoolBlock *best = nullptr, *bestPrev = nullptr, *bestEnd = nullptr;
  __int128 bestCost = 0;
  PoolPages *pg = pool->pages;
  const bool shortcut = pg && !pg->irregular && pg->nonPositive == 0;
  if (shortcut) {
    // Every used block is stamped above 0: the first window of cost 0, where
    // the walk below stops, is the first free block large enough.
    if ((best = FirstFreeFit(pool, need))) {
      bestEnd = NextOf(best);
    } else {
      const Window w = CheapestWindow(pool, need);
      if ((best = w.start)) {
        bestPrev = BlockBefore(pool, best);
        bestEnd = w.end;
        bestCost = w.cost;
      }
    }
  }

  // Slide a window [start, end) over the blocks; sums are wide so that no
  // run of stamps can overflow them.
  PoolBlock *start = BlockAt(pool, 0), *startPrev = nullptr, *end = start;
  uint64_t winSize = 0;
  __int128 winCost = 0;
  while (!shortcut && !IsEnd(start)) {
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
  PoolBlock *rest = nullptr;
  if (block->size - need >= kPoolMinRest) {
    rest = (PoolBlock *)((unsigned char *)block + need);
    *rest = PoolBlock{0, (uint32_t)(block->size - need), 0, 0};
    block->size = (uint32_t)need;
    if (pg) PageStartAdded(pool, (uint32_t)OffsetOf(pool, rest));
  }
  block->ownerKey = ownerKey;
  block->priority = priority;
  block->stamp = Stamp(pool->clock, priority);
  if (pg) {
    CountStamp(pool, block, +1);
    PageRefresh(pool, PageOf(pool, block));
    if (rest && PageOf(pool, rest) != PageOf(pool, block)) PageRefresh(pool, PageOf(pool, rest));
  }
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
      CountStamp(pool, b, -1);
      b->stamp = Stamp(pool->clock, priority);
      CountStamp(pool, b, +1);
      if (pool->pages) PageMark(pool, b);
      if (hit) *hit = 1;
      return (unsigned char *)b + kPoolHeader;
    }
    PoolFreeBlock(pool, b, BlockBefore(pool, b));
  }
  return PoolAlloc(pool, size, ownerKey, priority);
}

namespace {

// Behind the decoded pixels of a block the cache keeps the rows' ink of the
// image they were decoded for: a header naming its width and height (0 x 0:
// none kept yet), then one SprRowInk a row. Every decode writes the header
// where the block has room for it, so a block never shows the ink of pixels
// it held before.
struct InkHeader {
  uint32_t width, height;
};

uint64_t InkAt(uint32_t decoded) { return ((uint64_t)decoded + 3) & ~(uint64_t)3; }

// Bytes of pixels, header and ink of an image h rows high.
uint64_t WithInk(uint32_t decoded, int h) {
  return InkAt(decoded) + sizeof(InkHeader) + (uint64_t)std::max(h, 0) * sizeof(SprRowInk);
}

// The bytes the cache asks for the decoded pixels of a w x h image (w 0: no
// ink kept): with room for the ink where the pool holds that much, else the
// pixels alone, which the pool held before it kept any ink.
uint32_t CacheBytes(uint32_t decoded, int w, int h) {
  const uint64_t all = WithInk(decoded, h);
  return w > 0 && SprDecodePool && all <= UINT32_MAX && NeedFor64(all) <= SprDecodePool->size ? (uint32_t)all : decoded;
}

// Row r of the w x h pixels holds indices other than 0 in columns
// ink[r].first..ink[r].last only; first > last for a row of 0s. Eight
// pixels are tested at a time from either end.
void InkFind(const unsigned char *pixels, int w, int h, SprRowInk *ink) {
  for (int r = 0; r < h; r++) {
    const unsigned char *row = pixels + (size_t)r * (size_t)w;
    int f = 0;
    while (f + 8 <= w) {
      uint64_t v;
      std::memcpy(&v, row + f, 8);
      if (v) break;
      f += 8;
    }
    while (f < w && !row[f]) f++;
    if (f == w) {
      ink[r] = SprRowInk{1, 0};
      continue;
    }
    int l = w - 1;
    while (l - 7 > f) {
      uint64_t v;
      std::memcpy(&v, row + l - 7, 8);
      if (v) break;
      l -= 8;
    }
    while (!row[l]) l--;
    ink[r] = SprRowInk{(uint16_t)f, (uint16_t)l};
  }
}

// The data bytes a block holds after its header.
uint64_t BlockRoom(const unsigned char *pixels) {
  return reinterpret_cast<const PoolBlock *>(pixels - kPoolHeader)->size - (uint64_t)kPoolHeader;
}

// The cache's pixels of compressed data, decoded on a miss; with w > 0 the
// block is asked for room for the ink of a w x h image too (CacheBytes), and
// *ink is set to it (null when the block has no room for it or holds the ink
// of another size). Call with the cache's mutex held.
unsigned char *DecodeLocked(const void *data, int kind, size_t length, int w, int h, const SprRowInk **ink) {
  if (ink) *ink = nullptr;
  if (!SprDecodePool || !data || length < 4) return nullptr;
  const uint32_t decoded = SprDecodedSize(data, length);
  const uint64_t key = (uint64_t)(uintptr_t)data;
  const int32_t priority = (int32_t)std::min<uint32_t>(decoded, INT32_MAX);
  int hit = 0;
  auto *pixels = (unsigned char *)PoolGet(SprDecodePool, CacheBytes(decoded, w, h), key, priority, &hit);
  if (!pixels) return nullptr;
  const uint64_t room = BlockRoom(pixels);
  auto *header = reinterpret_cast<InkHeader *>(pixels + InkAt(decoded));
  const bool hasHeader = room >= InkAt(decoded) + sizeof(InkHeader);
  if (!hit) {
    if (kind < kSprRle8 || kind > kSprLz5) {
      DropKey(SprDecodePool, key);
      return nullptr;
    }
    SprDecoderTable[kind]((const unsigned char *)data, length, pixels);
    if (hasHeader) *header = InkHeader{0, 0};
  }
  if (w <= 0 || !hasHeader) return pixels;
  auto *rows = reinterpret_cast<SprRowInk *>(header + 1);
  if (header->width == 0 && room >= WithInk(decoded, h)) {
    InkFind(pixels, w, h, rows);
    *header = InkHeader{(uint32_t)w, (uint32_t)h};
  }
  if (ink && header->width == (uint32_t)w && header->height == (uint32_t)h) *ink = rows;
  return pixels;
}

}  // namespace

int SprDecodeCached(const void *data, int kind, size_t length, unsigned char **out) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  unsigned char *pixels = DecodeLocked(data, kind, length, 0, 0, nullptr);
  if (!pixels) return 0;
  *out = pixels;
  return 1;
}

void SprCacheDrop(const void *data) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  if (!SprDecodePool || !data) return;
  DropKey(SprDecodePool, (uint64_t)(uintptr_t)data);
}

namespace {

// Never hand out fewer decoded bytes than the rows address.
bool DecodesWhole(const SprImage *image) {
  const int64_t bytesPerPixel = std::max(1, (image->bitsPerPixel + 7) / 8);
  const int64_t needed = (int64_t)std::max(image->width, 0) * std::max(image->height, 0) * bytesPerPixel;
  return (int64_t)SprDecodedSize(image->data, (size_t)std::max(image->dataLength, 0)) >= needed;
}

// The width and height whose ink the cache keeps beside the image's
// pixels: paletted images up to 65536 wide; 0 for the others.
int InkWidth(const SprImage *image) {
  const bool paletted = image->bitsPerPixel >= 1 && image->bitsPerPixel <= 8;
  return paletted && image->width > 0 && image->width <= 65536 && image->height > 0 ? image->width : 0;
}

}  // namespace

int SprImagePixelsReady(SprArchive *archive, int slot) {
  SprImage *image = SprArchiveImage(archive, slot);
  if (!image || !image->data) return 0;
  switch (image->storageKind) {
    case kSprRaw:
      return 1;
    case kSprSurface:
      return ((SDL_Surface *)image->data)->pixels != nullptr;
    case kSprRle8:
    case kSprRle5:
    case kSprLz5: {
      if (image->dataLength < 4 || !DecodesWhole(image)) return 0;
      std::lock_guard<std::mutex> lock(cacheMutex);
      if (!SprDecodePool) return 0;
      const PoolBlock *b = FindKey(SprDecodePool, (uint64_t)(uintptr_t)image->data);
      const uint32_t decoded = SprDecodedSize(image->data, (size_t)image->dataLength);
      return b && b->size >= NeedFor(CacheBytes(decoded, InkWidth(image), image->height));
    }
    default:
      return 0;
  }
}

unsigned char *SprImageGetPixelsInk(SprArchive *archive, int slot, const SprRowInk **ink) {
  *ink = nullptr;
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
      if (!DecodesWhole(image)) return nullptr;
      std::lock_guard<std::mutex> lock(cacheMutex);
      return DecodeLocked(image->data, image->storageKind, (size_t)image->dataLength, InkWidth(image),
                          image->height, ink);
    }
    default:
      return nullptr;
  }
}

unsigned char *SprImageGetPixels(SprArchive *archive, int slot) {
  const SprRowInk *ink;
  return SprImageGetPixelsInk(archive, slot, &ink);
}
