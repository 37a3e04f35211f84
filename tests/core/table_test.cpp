/*
 * Exercises the Table and Array containers through their public calls and by reading the table's
 * own fields, such as count, lowest, highest and nextSerial. Small hand-built tables pin down slot
 * choice, range upkeep, growth, copying and walking; Filled and Holed build the usual starting
 * states, while Walk and Used turn a table into a vector to compare. Two seeded random runs then
 * check lookups against an independent answer, a map in one and a linear search in the other. The
 * seeds are fixed, so a failure repeats with the same sequence of operations.
 */
#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Lets a unique_ptr release the table through TableFree, so that an ASSERT that leaves a test
// early still frees it.
struct TableDeleter {
  void operator()(Table *t) const { TableFree(t); }
};
using TablePtr = std::unique_ptr<Table, TableDeleter>;

// Slot i gets the value 100 + i, the keys (0, i) and the serial i, numbers the tests below rely
// on. n must not exceed capacity, as TableAdd does not grow the table and would return -1. EXPECT
// is used because ASSERT needs a function returning void.
TablePtr Filled(int capacity, int n) {
  TablePtr t(TableCreate(capacity, sizeof(int)));
  for (int i = 0; i < n; i++) {
    int v = 100 + i;
    EXPECT_EQ(TableAdd(t.get(), &v, 0, i), i);
  }
  return t;
}

// TableNext is given no position, so the place in the walk is state kept behind the calls; do not
// interleave two such walks over one table.
std::vector<int> Walk(Table *t) {
  std::vector<int> out;
  for (void *p = TableFirst(t); p; p = TableNext(t)) out.push_back(*(int *)p);
  return out;
}

}  // namespace

TEST(Table, FillsInOrderAndRefusesWhenFull) {
  TablePtr t = Filled(3, 3);
  int v = 9;
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 3), -1);
  EXPECT_EQ(t->count, 3);
  // The refused add used up no serial number: three adds succeeded, so the next one would still
  // get 3.
  EXPECT_EQ(t->nextSerial, 3);
  EXPECT_EQ(t->slots[2].serial, 2);
  EXPECT_EQ(Walk(t.get()), (std::vector<int>{100, 101, 102}));
}

TEST(Table, RemovalKeepsRangeAndRefillsFromBottom) {
  TablePtr t = Filled(8, 5);
  TableRemove(t.get(), 0);
  EXPECT_EQ(t->lowest, 1);
  int v = 7;
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 50), 0);  // dense range grows downward first
  EXPECT_EQ(Walk(t.get()).front(), 7);

  TableRemove(t.get(), 2);  // hole in the middle
  EXPECT_EQ(t->lowest, 0);
  EXPECT_EQ(t->highest, 4);
  EXPECT_EQ(t->slots[2].key2, 2);  // stale keys stay
  // Slot 2 still carries key2 == 2 here, so a lookup has to respect the used flag and not the keys
  // alone.
  EXPECT_EQ(TableFind(t.get(), 0, 2), -1);
  EXPECT_EQ(TableFind(t.get(), 0, 3), 3);
  EXPECT_EQ(TableFind(t.get(), 0, 99), -1);
  EXPECT_EQ(Walk(t.get()), (std::vector<int>{7, 101, 103, 104}));
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 60), 2);  // the hole is refilled

  TableRemove(t.get(), 4);
  EXPECT_EQ(t->highest, 3);
  // Once the last item goes, the range falls back to 0..0. A table with one item in slot 0 has the
  // same range, so only count tells the two apart.
  for (int s : {0, 1, 2, 3}) TableRemove(t.get(), s);
  EXPECT_EQ(t->count, 0);
  EXPECT_EQ(t->lowest, 0);
  EXPECT_EQ(t->highest, 0);
  EXPECT_EQ(TableFirst(t.get()), nullptr);
  EXPECT_EQ(TableFind(t.get(), 0, 3), -1);
  TableRemove(t.get(), 3);  // not in use: ignored
  TableRemove(t.get(), 99);
  EXPECT_EQ(t->count, 0);
}

TEST(Table, FindUsesTheExtraSentinelWhenFullAndPrefersTheLowerSlot) {
  TablePtr t = Filled(4, 4);
  EXPECT_EQ(TableFind(t.get(), 0, 3), 3);
  EXPECT_EQ(TableFind(t.get(), 0, 4), -1);
  EXPECT_EQ(TableFind(t.get(), 1, 0), -1);
  TableRemove(t.get(), 1);  // holes, highest is the last slot
  EXPECT_EQ(TableFind(t.get(), 0, 1), -1);
  EXPECT_EQ(TableFind(t.get(), 7, 7), -1);

  // TableAdd accepts keys that are already present: the two items land in slots 0 and 1, and a
  // lookup gives the lower one, with the value 1.
  TablePtr d(TableCreate(4, sizeof(int)));
  int a = 1, b = 2;
  TableAdd(d.get(), &a, 5, 5);
  TableAdd(d.get(), &b, 5, 5);
  EXPECT_EQ(TableFind(d.get(), 5, 5), 0);
  EXPECT_EQ(*(int *)TableFindItem(d.get(), 5, 5), 1);
  EXPECT_EQ(TableFindItem(d.get(), 5, 6), nullptr);
}

TEST(Table, GrowAndCopy) {
  TablePtr t = Filled(2, 2);
  // A request below the current capacity is refused with 0 and changes nothing, while one equal to
  // it counts as success.
  EXPECT_EQ(TableGrow(t.get(), 1), 0);
  EXPECT_EQ(t->capacity, 2);
  EXPECT_EQ(TableGrow(t.get(), 2), 1);
  ASSERT_EQ(TableGrow(t.get(), 5), 1);
  EXPECT_EQ(t->capacity, 5);
  // This loop runs up to and including 5 because there is one more slot than the capacity, and
  // that extra slot must stay unused after growing. The item loop below stops at 4, the last real
  // slot.
  for (int s = 2; s <= 5; s++) EXPECT_EQ(t->slots[s].used, 0);
  for (int s = 2; s < 5; s++) EXPECT_EQ(*(int *)TableItem(t.get(), s), 0);
  EXPECT_EQ(TableFind(t.get(), 0, 1), 1);
  int v = 5;
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 2), 2);

  // The destination takes over the source's capacity whether it was larger (10 becomes 5) or
  // smaller (1 becomes 5). The item sizes must agree, so a table of 8-byte items gets null.
  TablePtr big(TableCreate(10, sizeof(int)));
  ASSERT_EQ(TableCopy(big.get(), t.get()), big.get());
  EXPECT_EQ(big->capacity, 5);
  EXPECT_EQ(Walk(big.get()), (std::vector<int>{100, 101, 5}));
  TablePtr small(TableCreate(1, sizeof(int)));
  ASSERT_EQ(TableCopy(small.get(), t.get()), small.get());
  EXPECT_EQ(small->capacity, 5);
  EXPECT_EQ(TableFind(small.get(), 0, 2), 2);
  TablePtr other(TableCreate(10, 8));
  EXPECT_EQ(TableCopy(other.get(), t.get()), nullptr);

  TablePtr clone(TableClone(t.get()));
  // The clone continues the serial count: three adds were made to the source, so the clone's next
  // item would get 3.
  EXPECT_EQ(clone->nextSerial, 3);
  EXPECT_EQ(clone->slots[clone->capacity].key2, 0);
  EXPECT_EQ(Walk(clone.get()), Walk(t.get()));
  TableFree(nullptr);
}

TEST(Table, GrowOnFullRuleWithStep) {
  TablePtr t(TableCreate(0, sizeof(int)));
  t->growStep = 10;
  for (int i = 0; i < 25; i++) {
    // Growing comes before the add because TableAdd itself refuses when full. With a step of 10
    // this fires at i = 0, 10 and 20, taking the capacity from 0 to 10, 20 and 30.
    if (t->count >= t->capacity) {
      ASSERT_EQ(TableGrow(t.get(), t->capacity + t->growStep), 1);
    }
    ASSERT_EQ(TableAdd(t.get(), &i, 3, i), i);
  }
  EXPECT_EQ(t->capacity, 30);
  for (int i = 0; i < 25; i++) EXPECT_EQ(TableFind(t.get(), 3, i), i);
}

TEST(Table, RandomOperationsAgreeWithAMap) {
  TablePtr t(TableCreate(64, sizeof(int)));
  std::unordered_map<int, int> model;  // key2 -> slot
  unsigned seed = 12345;
  // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The shift
  // drops the low bits, which repeat with short periods in a generator of this kind and would
  // spoil next() % 2.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int step = 0; step < 5000; step++) {
    int key = (int)(next() % 96);
    if (model.count(key)) {
      if (next() % 2) {
        TableRemove(t.get(), model[key]);
        model.erase(key);
      }
    } else {
      // There are 96 possible keys for 64 slots, so the table can fill up. A refused add gives -1
      // and is left out of the model, which keeps both sides in step.
      int slot = TableAdd(t.get(), &key, 1, key);
      if (slot >= 0) model[key] = slot;
    }
    int probe = (int)(next() % 96);
    ASSERT_EQ(TableFind(t.get(), 1, probe), model.count(probe) ? model[probe] : -1);
  }
  EXPECT_EQ(t->count, (int)model.size());
}

namespace {

// The answer of a plain search: the first used slot with the keys, in slot order.
int Search(const Table *t, int key1, int key2) {
  // Scans the whole capacity rather than lowest to highest, so a wrong range in the table cannot
  // also mislead the expected answer.
  for (int i = 0; i < t->capacity; i++)
    if (t->slots[i].used && t->slots[i].key1 == key1 && t->slots[i].key2 == key2) return i;
  return -1;
}

}  // namespace

// Seeded runs of every operation that changes slots or keys, on tables that
// stay small and on large ones; after each step random keys (present, absent,
// held by several slots) are looked up and must give the search's answer.
TEST(Table, LookUpsAgreeWithASearchThroughEveryChange) {
  const int kExtreme[] = {INT_MIN, -1, INT_MAX};
  for (int capacity : {5, 8, 40, 600, 3000}) {
    // Starting at a quarter of the size, for example 1 slot for 5, makes the growing add do real
    // work early on.
    TablePtr t(TableCreate(capacity / 4, sizeof(int)));
    t->growStep = 7;
    unsigned seed = 777u + (unsigned)capacity;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    // Few distinct keys, so that many slots share them.
    const int distinct = std::max(4, capacity / 3);
    // Values of r below distinct give the pair (r % 3, r); the last three give pairs of extreme
    // integers. For capacity 5, distinct is 4, so r = 4 gives INT_MIN with INT_MAX, and r = 5
    // gives -1 with INT_MIN.
    auto key = [&](int *k1, int *k2) {
      const unsigned r = next() % (unsigned)(distinct + 3);
      if (r >= (unsigned)distinct) {
        *k1 = kExtreme[r - distinct];
        *k2 = kExtreme[(r + 1) % 3];
      } else {
        *k1 = (int)(r % 3);
        *k2 = (int)r;
      }
    };
    // Picks the n-th used slot by counting down along the walk. An empty table gives -1, which the
    // callers pass on deliberately: TableRemove must ignore it and TableSetKeys must return 0.
    auto randomUsed = [&]() -> int {
      if (t->count == 0) return -1;
      int n = (int)(next() % (unsigned)t->count);
      for (auto [slot, item] : TableUsed<int>(t.get()))
        if (n-- == 0) return slot;
      return -1;
    };
    for (int step = 0; step < 6000; step++) {
      const unsigned op = next() % 100;
      int k1, k2;
      key(&k1, &k2);
      if (op < 45) {
        // The limit is the loop's capacity, not t->capacity, which the grow step below can push
        // higher; it bounds the number of live items.
        if (t->count < capacity) TableAddGrow(t.get(), &step, k1, k2);
      } else if (op < 80) {
        TableRemove(t.get(), randomUsed());
      } else if (op < 90) {
        const int slot = randomUsed();
        EXPECT_EQ(TableSetKeys(t.get(), slot, k1, k2), slot >= 0 ? 1 : 0);
      } else if (op < 93) {
        // The increase may be 0, which must succeed as well.
        ASSERT_EQ(TableGrow(t.get(), t->capacity + (int)(next() % 5)), 1);
      } else if (op < 95) {
        TablePtr copy(TableClone(t.get()));
        ASSERT_TRUE(copy);
        for (int i = 0; i < 3; i++) {
          key(&k1, &k2);
          ASSERT_EQ(TableFind(copy.get(), k1, k2), Search(copy.get(), k1, k2));
        }
        // The assignment frees the source table, so the lookups that follow would break if the
        // clone still pointed into it.
        t = std::move(copy);
      } else if (op < 97) {
        TablePtr dest(TableCreate((int)(next() % 50), sizeof(int)));
        for (int i = 0; i < 30; i++) TableAddGrow(dest.get(), &i, 0, i);  // an index of its own to replace
        TableFind(dest.get(), 0, 3);
        ASSERT_EQ(TableCopy(dest.get(), t.get()), dest.get());
        t = std::move(dest);
      } else if (op < 98 && next() % 4 == 0) {
        TableClear(t.get());
      }
      for (int probe = 0; probe < 4; probe++) {
        key(&k1, &k2);
        ASSERT_EQ(TableFind(t.get(), k1, k2), Search(t.get(), k1, k2)) << "capacity " << capacity << " step " << step;
      }
      // key() yields a first key of 0 to 2 or an extreme value, so 99 is absent at every step.
      ASSERT_EQ(TableFind(t.get(), 99, -7), -1);
    }
  }
}

namespace {

// Slots 0..4 hold 100..104, then slots 1 and 3 are removed: holes inside the
// used range, free slots above it.
TablePtr Holed() {
  TablePtr t = Filled(8, 5);
  TableRemove(t.get(), 1);
  TableRemove(t.get(), 3);
  return t;
}

using Pairs = std::vector<std::pair<int, int>>;

Pairs Used(const Table *t) {
  Pairs out;
  for (auto [slot, item] : TableUsed<int>(t)) out.emplace_back(slot, *item);
  return out;
}

}  // namespace

TEST(TableHelpers, GetGivesOnlyUsedSlotsInRange) {
  TablePtr t = Holed();
  // A want of -1 stands for a null result, which is unambiguous because the stored values start at
  // 100.
  const struct { int slot; int want; } cases[] = {
      {0, 100}, {1, -1}, {2, 102}, {3, -1}, {4, 104}, {5, -1},  // holes and free slots above
      {7, -1},  {8, -1}, {-1, -1}, {INT_MAX, -1}, {INT_MIN, -1}};  // the sentinel and out of range
  for (const auto &c : cases) {
    const int *item = TableGet<int>(t.get(), c.slot);
    EXPECT_EQ(item ? *item : -1, c.want) << "slot " << c.slot;
  }
  EXPECT_EQ(TableGet(t.get(), 2), TableItem(t.get(), 2));
  EXPECT_EQ(TableGet(nullptr, 0), nullptr);
  // With capacity 0 the only slot is the extra one, so even slot 0 is out of range.
  TablePtr none(TableCreate(0, sizeof(int)));
  EXPECT_EQ(TableGet(none.get(), 0), nullptr);
}

TEST(TableHelpers, WalkMeetsUsedSlotsInOrder) {
  TablePtr t = Holed();
  EXPECT_EQ(Used(t.get()), (Pairs{{0, 100}, {2, 102}, {4, 104}}));
  EXPECT_EQ(Walk(t.get()), (std::vector<int>{100, 102, 104}));
  TableRemove(t.get(), 0);  // the range starts above slot 0
  EXPECT_EQ(Used(t.get()), (Pairs{{2, 102}, {4, 104}}));
  // The search begins strictly above the given slot, so -1 starts a walk. INT_MAX must end it
  // without overflowing when one is added.
  EXPECT_EQ(TableNextUsed(t.get(), -1), 2);
  EXPECT_EQ(TableNextUsed(t.get(), 2), 4);
  EXPECT_EQ(TableNextUsed(t.get(), 4), -1);
  EXPECT_EQ(TableNextUsed(t.get(), INT_MAX), -1);

  TablePtr empty(TableCreate(4, sizeof(int)));
  EXPECT_TRUE(Used(empty.get()).empty());
  EXPECT_TRUE(Used(nullptr).empty());
  TableRemove(t.get(), 2);
  TableRemove(t.get(), 4);
  EXPECT_TRUE(Used(t.get()).empty());
}

TEST(TableHelpers, WalkSurvivesChangesDuringIt) {
  // Removing the current item, and a later one before it is met.
  TablePtr t = Filled(8, 6);
  Pairs met;
  for (auto [slot, item] : TableUsed<int>(t.get())) {
    met.emplace_back(slot, *item);
    if (slot == 1) TableRemove(t.get(), 1);
    if (slot == 2) TableRemove(t.get(), 4);
  }
  EXPECT_EQ(met, (Pairs{{0, 100}, {1, 101}, {2, 102}, {3, 103}, {5, 105}}));
  EXPECT_EQ(Used(t.get()), (Pairs{{0, 100}, {2, 102}, {3, 103}, {5, 105}}));

  // Removing each item as it is met empties the table and ends the walk,
  // whether the last item sits in slot 0 or above it (the range then drops
  // back to slot 0).
  for (int first : {0, 2, 4}) {
    TablePtr u = Filled(8, 5);
    for (int s = 0; s < first; s++) TableRemove(u.get(), s);
    int visits = 0;
    for (auto [slot, item] : TableUsed<int>(u.get())) {
      TableRemove(u.get(), slot);
      visits++;
    }
    EXPECT_EQ(visits, 5 - first) << first;
    EXPECT_EQ(u->count, 0);
  }
  // With a single item in slot 0 the range reads 0..0 both before and after the removal, so the
  // walk cannot rely on the range changing to know it is done.
  TablePtr one = Filled(4, 1);
  int visits = 0;
  for (auto [slot, item] : TableUsed<int>(one.get())) {
    TableRemove(one.get(), slot);
    visits++;
  }
  EXPECT_EQ(visits, 1);

  // An item added ahead of the walk is met; one added into a hole behind it is not.
  TablePtr g = Holed();
  met.clear();
  for (auto [slot, item] : TableUsed<int>(g.get())) {
    met.emplace_back(slot, *item);
    if (slot == 2) {
      int v = 7;
      ASSERT_EQ(TableAdd(g.get(), &v, 0, 7), 1);  // the lowest hole
      ASSERT_EQ(TableAdd(g.get(), &v, 0, 8), 3);
    }
  }
  EXPECT_EQ(met, (Pairs{{0, 100}, {2, 102}, {3, 7}, {4, 104}}));
}

TEST(TableHelpers, ClearAndGrowingAdd) {
  TablePtr t = Holed();
  TableClear(t.get());
  EXPECT_EQ(t->count, 0);
  EXPECT_EQ(t->capacity, 8);
  EXPECT_TRUE(Used(t.get()).empty());
  EXPECT_EQ(TableFind(t.get(), 0, 2), -1);
  int v = 9;
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 9), 0);
  EXPECT_EQ(t->slots[0].serial, 5);  // the serial counter runs on
  EXPECT_EQ(Used(t.get()), (Pairs{{0, 9}}));
  TableClear(nullptr);

  TablePtr g(TableCreate(0, sizeof(int)));
  for (int i = 0; i < 3; i++) ASSERT_EQ(TableAddGrow(g.get(), &i, 0, i), i);
  EXPECT_EQ(g->capacity, 3);  // one slot at a time at the start
  g->growStep = 10;
  // The first add finds 3 of 3 slots used and grows to 13; the add of i = 13 grows to 23. The
  // plain adds that follow then fill exactly the rest.
  for (int i = 3; i < 14; i++) ASSERT_EQ(TableAddGrow(g.get(), &i, 0, i), i);
  EXPECT_EQ(g->capacity, 23);
  for (int i = 14; i < 23; i++) ASSERT_EQ(TableAdd(g.get(), &i, 0, i), i);
  g->growStep = 0;  // a step below 1 still grows by one
  EXPECT_EQ(TableAddGrow(g.get(), &v, 0, 23), 23);
  EXPECT_EQ(g->capacity, 24);
  for (int i = 0; i < 24; i++) EXPECT_EQ(TableFind(g.get(), 0, i), i);
}

TEST(Array, DoublesWhenFull) {
  Array *a = ArrayCreate(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->capacity, 8);
  // The ninth push, with i = 8, is the one that exceeds the capacity of 8 and doubles it; the last
  // check reads that element back from the grown storage.
  for (int i = 0; i < 9; i++) EXPECT_NE(ArrayPush(a, &i), nullptr);
  EXPECT_EQ(a->capacity, 16);
  EXPECT_EQ(a->count, 9);
  EXPECT_EQ(((int *)a->data)[8], 8);
  ArrayFree(a);
  ArrayFree(nullptr);
}
