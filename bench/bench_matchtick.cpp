// The logic tick of a match alone (no drawing, no waiting) on the crowded
// scene of the demo game bench_demo.h sets up and keeps. Counters: ticks per
// second as a ratio to 60 (ticks_vs_realtime, the aim is 200 or more), the
// time of one tick, the mean counts of helpers and explods (sparks of hits
// included) and of projectiles, how often something had to be made again, and
// how many states the two players went through.
// The match also holds a second player explod pool of 10,000 records, made as
// the fight-screen loader makes one for [Config] ExplodMax = 10000, filled with
// the same explods: every second of game time the match switches between the
// demo's pool (ExplodMax 256) and that one, and the ticks of each are timed
// apart. explodmax_10000_vs_256 divides the mean tick with the large pool by
// the one with the demo's (empty records should cost nothing); the other
// counters are of the demo's pool.
#include <benchmark/benchmark.h>

#include <chrono>
#include <set>
#include <string>

#include "bench/bench_demo.h"

namespace {

using Clock = std::chrono::steady_clock;

int ActiveHelpers() {
  const PlayerTable &t = Game->players;
  int n = 0;
  for (int slot = kPlayerRootSlots + 1; slot <= t.slotCount; slot++)
    if (t.players[slot] && t.players[slot]->Active) n++;
  return n;
}

int MovingProjectiles() {
  int n = 0;
  for (int slot = 1; slot <= Game->players.slotCount; slot++)
    if (const Player *p = Game->players.players[slot]; p && p->Active) n += ProjCountActive(p->Projectiles);
  return n;
}

constexpr int kLargeExplodMax = 10000;  // the second pool's records
constexpr int kSwitchTicks = 60;        // ticks on one pool before the match switches to the other

// The match's two player explod pools: 0 the demo's, 1 the large one.
struct Pools {
  ExplodPool *pool[2] = {nullptr, nullptr};
  void Use(int which) { Game->explods = pool[which]; }
};

void MatchTickOfDemoScene(benchmark::State &state) {
  BenchDemoMatch match;
  match.Start();
  BenchDemoScene &scene = match.scene;
  std::string &failure = match.failure;
  Pools pools;
  if (failure.empty()) {
    pools.pool[0] = Game->explods;
    pools.pool[1] = ExplodPoolCreate(kLargeExplodMax, Game->objects.spriteLayer);
    if (!pools.pool[1]) failure = "Can't allocate explods";
  }

  // Per pool: the time of its ticks, their count and their mean explod count.
  double elapsed[2] = {0, 0}, explodSum[2] = {0, 0}, helperSum = 0, projSum = 0;
  long ticks[2] = {0, 0}, step = 0;
  std::set<int> rootStates;  // the states the two players went through: they fight, not stand
  if (failure.empty()) {
    try {
      for (auto _ : state) {
        const int which = (int)(step++ / kSwitchTicks % 2);
        pools.Use(which);
        BenchDemoKeep();
        if (!scene.Fill(true)) {
          failure = "no room for the helpers or explods";
          break;
        }
        if (which == 0) {
          helperSum += ActiveHelpers();
          projSum += MovingProjectiles();
          for (int n = 1; n <= 2; n++)
            if (const Player *p = BenchRoot(n)) rootStates.insert(p->StateNo);
        }
        explodSum[which] += Game->explods->activeCount;
        const auto a = Clock::now();
        const bool going = BenchDemoTick();
        elapsed[which] += std::chrono::duration<double>(Clock::now() - a).count();
        ticks[which]++;
        if (!going) {
          failure = "the match ended during the timing";
          break;
        }
      }
    } catch (const BenchFatal &fatal) {
      failure = "fatal error: " + fatal.message;
    }
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
  } else if (ticks[0] > 0 && ticks[1] > 0 && elapsed[0] > 0 && elapsed[1] > 0) {
    const double tick = elapsed[0] / (double)ticks[0], largeTick = elapsed[1] / (double)ticks[1];
    state.counters["ticks_vs_realtime"] = 1.0 / tick / 60.0;
    state.counters["tick_us"] = tick * 1e6;
    state.counters["helpers"] = helperSum / (double)ticks[0];
    state.counters["explods"] = explodSum[0] / (double)ticks[0];
    state.counters["projectiles"] = projSum / (double)ticks[0];
    state.counters["remade"] = (double)scene.remade;
    state.counters["player_states"] = (double)rootStates.size();
    state.counters["explods_10000"] = explodSum[1] / (double)ticks[1];
    state.counters["tick_us_explodmax_10000"] = largeTick * 1e6;
    state.counters["explodmax_10000_vs_256"] = largeTick / tick;
  }
  if (pools.pool[0]) pools.Use(0);
  ExplodPoolFree(pools.pool[1]);
  match.Stop();
}

}  // namespace

BENCHMARK(MatchTickOfDemoScene)->Unit(benchmark::kMicrosecond)->Iterations(2 * 20 * 60 * 60);

BENCHMARK_MAIN();
