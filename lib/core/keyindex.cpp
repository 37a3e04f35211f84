// The key index: open addressing with linear probing; removal shifts the
// entries after the hole back, so no tombstones build up.
#include "lib/core/core.h"

#include <cstdlib>

namespace {

constexpr uint32_t kMinEntries = 16;

// Entries for `keys` keys at most three quarters full.
uint32_t EntriesFor(uint32_t keys) {
  uint32_t n = kMinEntries;
  while ((uint64_t)keys * 4 > (uint64_t)n * 3 && n < (1u << 31)) n *= 2;
  return n;
}

int Allocate(KeyIndex *index, uint32_t entries) {
  auto *e = (KeyIndexEntry *)UtilCalloc(entries, sizeof(KeyIndexEntry));
  if (!e) return 0;
  index->entries = e;
  index->mask = entries - 1;
  index->size = 0;
  index->shift = 64 - (uint32_t)__builtin_ctz(entries);
  return 1;
}

// Places an entry whose key is known absent.
void Place(KeyIndex *index, const KeyIndexEntry &entry) {
  uint32_t i = KeyIndexHome(index, entry.key);
  while (index->entries[i].count != 0) i = (i + 1) & index->mask;
  index->entries[i] = entry;
  index->size++;
}

int Grow(KeyIndex *index) {
  KeyIndex grown{};
  if (!Allocate(&grown, (index->mask + 1) * 2)) return 0;
  for (uint32_t i = 0; i <= index->mask; i++)
    if (index->entries[i].count) Place(&grown, index->entries[i]);
  std::free(index->entries);
  *index = grown;
  return 1;
}

}  // namespace

int KeyIndexReset(KeyIndex *index, uint32_t expected) {
  KeyIndexFree(index);
  return Allocate(index, EntriesFor(expected));
}

void KeyIndexFree(KeyIndex *index) {
  std::free(index->entries);
  *index = KeyIndex{};
}

int KeyIndexAdd(KeyIndex *index, uint64_t key, uint32_t position) {
  if (!index->entries) return 0;
  uint32_t i = KeyIndexHome(index, key);
  for (; index->entries[i].count != 0; i = (i + 1) & index->mask) {
    KeyIndexEntry &e = index->entries[i];
    if (e.key != key) continue;
    e.count++;
    if (position < e.head) e.head = position;
    return 1;
  }
  if ((uint64_t)(index->size + 1) * 4 > (uint64_t)(index->mask + 1) * 3) {
    if (!Grow(index)) {
      KeyIndexFree(index);
      return 0;
    }
    Place(index, KeyIndexEntry{key, position, 1});
    return 1;
  }
  index->entries[i] = KeyIndexEntry{key, position, 1};
  index->size++;
  return 1;
}

KeyIndexEntry *KeyIndexDrop(KeyIndex *index, uint64_t key) {
  if (!index->entries) return nullptr;
  uint32_t hole = KeyIndexHome(index, key);
  for (;; hole = (hole + 1) & index->mask) {
    KeyIndexEntry &e = index->entries[hole];
    if (e.count == 0) return nullptr;
    if (e.key != key) continue;
    if (--e.count > 0) return &e;
    break;
  }
  // Shift back each following entry of the run whose home does not lie
  // cyclically within (hole, j]: a probe for it would stop at the hole.
  for (uint32_t j = (hole + 1) & index->mask; index->entries[j].count != 0; j = (j + 1) & index->mask) {
    const uint32_t home = KeyIndexHome(index, index->entries[j].key);
    const bool reachable = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (reachable) continue;
    index->entries[hole] = index->entries[j];
    hole = j;
  }
  index->entries[hole] = KeyIndexEntry{};
  index->size--;
  return nullptr;
}
