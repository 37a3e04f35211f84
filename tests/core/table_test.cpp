#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct TableDeleter {
  void operator()(Table *t) const { TableFree(t); }
};
using TablePtr = std::unique_ptr<Table, TableDeleter>;

TablePtr Filled(int capacity, int n) {
  TablePtr t(TableCreate(capacity, sizeof(int)));
  for (int i = 0; i < n; i++) {
    int v = 100 + i;
    EXPECT_EQ(TableAdd(t.get(), &v, 0, i), i);
  }
  return t;
}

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
  EXPECT_EQ(TableFind(t.get(), 0, 2), -1);
  EXPECT_EQ(TableFind(t.get(), 0, 3), 3);
  EXPECT_EQ(TableFind(t.get(), 0, 99), -1);
  EXPECT_EQ(Walk(t.get()), (std::vector<int>{7, 101, 103, 104}));
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 60), 2);  // the hole is refilled

  TableRemove(t.get(), 4);
  EXPECT_EQ(t->highest, 3);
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
  EXPECT_EQ(TableGrow(t.get(), 1), 0);
  EXPECT_EQ(t->capacity, 2);
  EXPECT_EQ(TableGrow(t.get(), 2), 1);
  ASSERT_EQ(TableGrow(t.get(), 5), 1);
  EXPECT_EQ(t->capacity, 5);
  for (int s = 2; s <= 5; s++) EXPECT_EQ(t->slots[s].used, 0);
  for (int s = 2; s < 5; s++) EXPECT_EQ(*(int *)TableItem(t.get(), s), 0);
  EXPECT_EQ(TableFind(t.get(), 0, 1), 1);
  int v = 5;
  EXPECT_EQ(TableAdd(t.get(), &v, 0, 2), 2);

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
  EXPECT_EQ(clone->nextSerial, 3);
  EXPECT_EQ(clone->slots[clone->capacity].key2, 0);
  EXPECT_EQ(Walk(clone.get()), Walk(t.get()));
  TableFree(nullptr);
}

TEST(Table, GrowOnFullRuleWithStep) {
  TablePtr t(TableCreate(0, sizeof(int)));
  t->growStep = 10;
  for (int i = 0; i < 25; i++) {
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
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int step = 0; step < 5000; step++) {
    int key = (int)(next() % 96);
    if (model.count(key)) {
      if (next() % 2) {
        TableRemove(t.get(), model[key]);
        model.erase(key);
      }
    } else {
      int slot = TableAdd(t.get(), &key, 1, key);
      if (slot >= 0) model[key] = slot;
    }
    int probe = (int)(next() % 96);
    ASSERT_EQ(TableFind(t.get(), 1, probe), model.count(probe) ? model[probe] : -1);
  }
  EXPECT_EQ(t->count, (int)model.size());
}

TEST(Array, DoublesWhenFull) {
  Array *a = ArrayCreate(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->capacity, 8);
  for (int i = 0; i < 9; i++) EXPECT_NE(ArrayPush(a, &i), nullptr);
  EXPECT_EQ(a->capacity, 16);
  EXPECT_EQ(a->count, 9);
  EXPECT_EQ(((int *)a->data)[8], 8);
  ArrayFree(a);
  ArrayFree(nullptr);
}
