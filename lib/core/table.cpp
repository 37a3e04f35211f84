// Keyed slot tables: items of one fixed size in a block of slots, each slot
// with a used flag, an insertion serial and a key pair; and the small growable
// array of 4-byte items.
#include "lib/core/core.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

static size_t ItemBytes(const Table *table, int capacity) {
  return (size_t)capacity * (size_t)table->itemSize;
}

// Key stamps are unique among every table of every thread, so a table made
// where a freed one lay never shows that one's stamp: each thread takes a
// block of them at a time from one counter (stamp 0 is never given).
static constexpr uint64_t kKeyStampBlock = 1u << 16;
static std::atomic<uint64_t> KeyStampBlocks{1};
static void TableRestamp(Table *table) {
  thread_local uint64_t next = 0, end = 0;
  if (next == end) {
    next = KeyStampBlocks.fetch_add(1, std::memory_order_relaxed) * kKeyStampBlock;
    end = next + kKeyStampBlock;
  }
  table->keyStamp = next++;
}

// ----------------------------------------------------------------------------
// The key index. A look-up gives the first used slot with the keys in slot
// order, as the search does: each key's head is its lowest used slot.
// ----------------------------------------------------------------------------

// A table whose used range is narrower than this is searched: the search is
// about as quick there, and it spares the many small tables an index.
static constexpr int kTableIndexFrom = 8;

static uint64_t TableKey(int key1, int key2) { return (uint64_t)(uint32_t)key1 << 32 | (uint32_t)key2; }

static int TableIndexBuild(Table *table) {
  if (!KeyIndexReset(&table->index, (uint32_t)table->count)) return 0;
  for (int i = table->lowest; i <= table->highest; i++) {
    const TableSlot &s = table->slots[i];
    if (s.used && !KeyIndexAdd(&table->index, TableKey(s.key1, s.key2), (uint32_t)i)) return 0;
  }
  return 1;
}

// The used slot `slot` no longer holds its keys (its slot entry not yet changed).
static void TableIndexDrop(Table *table, int slot) {
  const TableSlot &s = table->slots[slot];
  KeyIndexEntry *e = KeyIndexDrop(&table->index, TableKey(s.key1, s.key2));
  if (!e || e->head != (uint32_t)slot) return;
  // Others hold the keys, all above the head: the next one is the new head.
  for (int i = slot + 1; i <= table->highest; i++) {
    const TableSlot &o = table->slots[i];
    if (o.used && o.key1 == s.key1 && o.key2 == s.key2) {
      e->head = (uint32_t)i;
      return;
    }
  }
  KeyIndexFree(&table->index);  // out of step with the slots: built again when next needed
}

Table *TableCreate(int capacity, int itemSize) {
  if (capacity < 0 || itemSize < 0 || capacity == INT_MAX) return nullptr;
  Table *table = (Table *)std::calloc(1, sizeof(Table));
  if (!table) return nullptr;
  table->itemSize = itemSize;
  table->capacity = capacity;
  table->growStep = 1;
  TableRestamp(table);
  // One byte at least, so a table of 0 items still owns a block.
  table->items = (unsigned char *)std::calloc(ItemBytes(table, capacity) + 1, 1);
  table->slots = (TableSlot *)std::calloc((size_t)capacity + 1, sizeof(TableSlot));
  if (!table->items || !table->slots) {
    TableFree(table);
    return nullptr;
  }
  return table;
}

Table *TableClone(const Table *source) {
  if (!source) return nullptr;
  Table *copy = TableCreate(source->capacity, source->itemSize);
  if (!copy) return nullptr;
  unsigned char *items = copy->items;
  TableSlot *slots = copy->slots;
  *copy = *source;
  copy->items = items;
  copy->slots = slots;
  copy->index = KeyIndex{};  // built again on its first look-up
  TableRestamp(copy);
  std::memcpy(copy->items, source->items, ItemBytes(source, source->capacity));
  std::memcpy(copy->slots, source->slots, (size_t)source->capacity * sizeof(TableSlot));
  return copy;
}

Table *TableCopy(Table *dest, const Table *source) {
  if (!dest || !source) return nullptr;
  // The blocks of dest are sized by its own item size: a different one would
  // overrun them.
  if (dest->itemSize != source->itemSize) return nullptr;
  if (dest == source) return dest;
  if (dest->capacity < source->capacity && !TableGrow(dest, source->capacity)) return nullptr;
  unsigned char *items = dest->items;
  TableSlot *slots = dest->slots;
  KeyIndexFree(&dest->index);  // built again on its first look-up
  *dest = *source;
  dest->items = items;
  dest->slots = slots;
  dest->index = KeyIndex{};
  TableRestamp(dest);
  std::memcpy(dest->items, source->items, ItemBytes(source, source->capacity));
  std::memcpy(dest->slots, source->slots, (size_t)source->capacity * sizeof(TableSlot));
  return dest;
}

void TableFree(Table *table) {
  if (!table) return;
  std::free(table->items);
  std::free(table->slots);
  KeyIndexFree(&table->index);
  std::free(table);
}

int TableFindFreeSlot(Table *table) {
  if (table->count >= table->capacity) return -1;
  if (table->count == 0) return 0;
  if (table->highest - table->lowest + 1 > table->count) {
    for (int i = table->lowest + 1; i < table->highest; i++)
      if (!table->slots[i].used) return i;
    return -1;  // not reached while the invariants hold
  }
  if (table->lowest > 0) return table->lowest - 1;
  if (table->highest < table->capacity - 1) return table->highest + 1;
  return -1;
}

int TableAdd(Table *table, const void *item, int key1, int key2) {
  int slot = TableFindFreeSlot(table);
  if (slot < 0) return -1;
  if (table->itemSize > 0) std::memcpy(TableItem(table, slot), item, (size_t)table->itemSize);
  TableSlot &s = table->slots[slot];
  s.used = 1;
  s.serial = table->nextSerial++;
  s.key1 = key1;
  s.key2 = key2;
  TableRestamp(table);
  if (table->index.entries) KeyIndexAdd(&table->index, TableKey(key1, key2), (uint32_t)slot);
  if (table->count == 0) {
    table->lowest = table->highest = slot;
  } else {
    if (slot < table->lowest) table->lowest = slot;
    if (slot > table->highest) table->highest = slot;
  }
  table->count++;
  return slot;
}

void TableRemove(Table *table, int slot) {
  // A slot outside the table or not in use would corrupt the count and range.
  if (slot < 0 || slot >= table->capacity || !table->slots[slot].used) return;
  if (table->index.entries) TableIndexDrop(table, slot);
  table->slots[slot].used = 0;
  TableRestamp(table);
  table->count--;
  if (table->count == 0) {
    table->lowest = table->highest = 0;
    return;
  }
  if (slot == table->lowest) {
    int i = slot + 1;
    while (!table->slots[i].used) i++;
    table->lowest = i;
  }
  if (slot == table->highest) {
    int i = slot - 1;
    while (!table->slots[i].used) i--;
    table->highest = i;
  }
}

int TableAddGrow(Table *table, const void *item, int key1, int key2) {
  if (table->count >= table->capacity) {
    const int64_t grown = (int64_t)table->capacity + (table->growStep > 0 ? table->growStep : 1);
    if (grown >= INT_MAX || !TableGrow(table, (int)grown)) return -1;
  }
  return TableAdd(table, item, key1, key2);
}

int TableSetKeys(Table *table, int slot, int key1, int key2) {
  if (!TableGet(table, slot)) return 0;
  TableSlot &s = table->slots[slot];
  if (table->index.entries) {
    TableIndexDrop(table, slot);
    KeyIndexAdd(&table->index, TableKey(key1, key2), (uint32_t)slot);
  }
  s.key1 = key1;
  s.key2 = key2;
  TableRestamp(table);
  return 1;
}

void TableClear(Table *table) {
  if (!table) return;
  std::memset(table->slots, 0, (size_t)table->capacity * sizeof(TableSlot));
  TableRestamp(table);
  if (table->index.entries) KeyIndexReset(&table->index, 0);
  table->count = 0;
  table->cursor = 0;
  table->lowest = 0;
  table->highest = 0;
}

int TableGrow(Table *table, int newCapacity) {
  int old = table->capacity;
  if (newCapacity < old) return 0;
  if (newCapacity == old) return 1;
  if (newCapacity == INT_MAX) return 0;
  unsigned char *items = (unsigned char *)std::realloc(table->items, ItemBytes(table, newCapacity) + 1);
  if (!items) return 0;
  table->items = items;
  TableSlot *slots = (TableSlot *)std::realloc(table->slots, ((size_t)newCapacity + 1) * sizeof(TableSlot));
  if (!slots) return 0;  // the larger item block is harmless; capacity stays
  table->slots = slots;
  std::memset(items + ItemBytes(table, old), 0, ItemBytes(table, newCapacity - old));
  std::memset(slots + old, 0, ((size_t)newCapacity - old + 1) * sizeof(TableSlot));
  table->capacity = newCapacity;
  return 1;
}

// The search over the used range, stopped by the keys written into the slot
// above it. Each slot's key pair is compared as one 8-byte word.
__attribute__((always_inline)) static inline int TableSearch(Table *table, int key1, int key2) {
  TableSlot *slots = table->slots;
  const int lowest = table->lowest, sentinel = table->highest + 1;
  const bool dense = sentinel - lowest == table->count;
  const uint64_t want = (uint64_t)(uint32_t)key2 << 32 | (uint32_t)key1;  // key1 first in memory
  std::memcpy(&slots[sentinel].key1, &want, 8);
  auto keysAt = [slots](int i) {
    uint64_t k;
    std::memcpy(&k, &slots[i].key1, 8);
    return k;
  };
  int i = lowest;
  if (dense) {
    while (keysAt(i) != want) i++;
  } else {
    // Free slots never lie above highest except the sentinel, so "used or past
    // highest" stops on a live match or on the sentinel.
    while (keysAt(i) != want || (!slots[i].used && i < sentinel)) i++;
  }
  return i < sentinel ? i : -1;
}

static int TableIndexLookUp(const Table *table, int key1, int key2) {
  const KeyIndexEntry *e = KeyIndexFind(&table->index, TableKey(key1, key2));
  return e ? (int)e->head : -1;
}

// Kept out of line so that the look-ups themselves stay small.
__attribute__((noinline)) static int TableFindBuildingIndex(Table *table, int key1, int key2) {
  return TableIndexBuild(table) ? TableIndexLookUp(table, key1, key2) : TableSearch(table, key1, key2);
}

int TableFind(Table *table, int key1, int key2) {
  if (table->count == 0) return -1;
  if (table->index.entries) return TableIndexLookUp(table, key1, key2);
  if (table->highest - table->lowest + 1 >= kTableIndexFrom) return TableFindBuildingIndex(table, key1, key2);
  return TableSearch(table, key1, key2);
}

void *TableFindItem(Table *table, int key1, int key2) {
  int slot = TableFind(table, key1, key2);
  return slot < 0 ? nullptr : TableItem(table, slot);
}

void *TableFirst(Table *table) {
  if (table->count == 0) return nullptr;
  table->cursor = table->lowest;
  return TableItem(table, table->lowest);
}

void *TableNext(Table *table) {
  if (table->count == 0) return nullptr;
  for (int i = table->cursor + 1; i <= table->highest; i++) {
    if (i >= 0 && table->slots[i].used) {
      table->cursor = i;
      return TableItem(table, i);
    }
  }
  return nullptr;
}

Array *ArrayCreate(int initialCapacity) {
  if (initialCapacity <= 0) initialCapacity = 8;
  Array *array = (Array *)std::calloc(1, sizeof(Array));
  if (!array) {
    LibOutOfMemory = 1;
    return nullptr;
  }
  array->itemSize = 4;
  array->capacity = initialCapacity;
  array->data = (unsigned char *)std::calloc((size_t)initialCapacity, 4);
  if (!array->data) {
    LibOutOfMemory = 1;
    std::free(array);
    return nullptr;
  }
  return array;
}

void *ArrayPush(Array *array, const void *item) {
  if (array->count >= array->capacity) {
    if (array->capacity > INT_MAX / 2) return nullptr;
    int capacity = array->capacity * 2;
    unsigned char *data = (unsigned char *)std::realloc(array->data, (size_t)capacity * 4);
    if (!data) return nullptr;
    array->data = data;
    array->capacity = capacity;
  }
  std::memcpy(array->data + (size_t)array->count * 4, item, 4);
  array->count++;
  return (void *)item;
}

void ArrayFree(Array *array) {
  if (!array) return;
  std::free(array->data);
  std::free(array);
}
