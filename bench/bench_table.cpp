// Key lookups in the slot table against two references measured in the same
// run: a std::unordered_map and a plain linear search with a bound test, on
// tables of 1 to 2,048 items.
// Counters: time of the table divided by the time of each reference.
#include "lib/core/core.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Key {
  int group, number;
};

// range(0): items; range(1): 1 to remove every third item (a range with holes).
void TableFindAgainstReferences(benchmark::State &state) {
  const int n = (int)state.range(0);
  const bool holes = state.range(1) != 0;
  Table *table = TableCreate(n, sizeof(int));
  std::unordered_map<uint64_t, int> map;
  std::vector<Key> linear;
  std::vector<Key> keys;
  for (int i = 0; i < n; i++) {
    Key k{i / 10, i % 10};  // sprites are numbered in groups
    int slot = TableAdd(table, &i, k.group, k.number);
    if (holes && i % 3 == 1) {
      TableRemove(table, slot);
      continue;
    }
    map[(uint64_t)(uint32_t)k.group << 32 | (uint32_t)k.number] = slot;
    linear.push_back(k);
    keys.push_back(k);
  }
  // Look the keys up in a scattered order, plus one absent key per ten.
  std::vector<Key> probes;
  uint32_t seed = 7;
  for (int i = 0; i < 1000; i++) {
    seed = seed * 1664525u + 1013904223u;
    probes.push_back(i % 10 == 9 ? Key{-1, i} : keys[(seed >> 8) % keys.size()]);
  }
  double tTable = 0, tMap = 0, tLinear = 0;
  for (auto _ : state) {
    long sum = 0;
    auto a = Clock::now();
    for (const Key &k : probes) sum += TableFind(table, k.group, k.number);
    auto b = Clock::now();
    for (const Key &k : probes) {
      auto it = map.find((uint64_t)(uint32_t)k.group << 32 | (uint32_t)k.number);
      sum += it == map.end() ? -1 : it->second;
    }
    auto c = Clock::now();
    for (const Key &k : probes) {
      int found = -1;
      for (size_t i = 0; i < linear.size(); i++) {
        if (linear[i].group == k.group && linear[i].number == k.number) {
          found = (int)i;
          break;
        }
      }
      sum += found;
    }
    auto d = Clock::now();
    benchmark::DoNotOptimize(sum);
    tTable += std::chrono::duration<double>(b - a).count();
    tMap += std::chrono::duration<double>(c - b).count();
    tLinear += std::chrono::duration<double>(d - c).count();
  }
  state.counters["table_vs_unordered_map"] = tMap > 0 ? tTable / tMap : 0;
  state.counters["table_vs_linear"] = tLinear > 0 ? tTable / tLinear : 0;
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)probes.size() * 3);
  TableFree(table);
}

}  // namespace

// 1 to 8 items: the small tables that a controller's trigger lines and most
// short lists make (searched below 8, given a key index from 8); then larger.
BENCHMARK(TableFindAgainstReferences)->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 16, 256, 2048}, {0, 1}});

BENCHMARK_MAIN();
