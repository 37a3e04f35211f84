// The logic tick of a match alone (no drawing, no waiting) on the crowded
// scene of the demo game bench_demo.h sets up and keeps. Counters: ticks per
// second as a ratio to 60 (ticks_vs_realtime, the aim is 200 or more), the
// time of one tick, the mean counts of helpers and explods (sparks of hits
// included) and of projectiles, how often something had to be made again, and
// how many states the two players went through.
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

void MatchTickOfDemoScene(benchmark::State &state) {
  BenchDemoMatch match;
  match.Start();
  BenchDemoScene &scene = match.scene;
  std::string &failure = match.failure;

  double elapsed = 0, helperSum = 0, explodSum = 0, projSum = 0;
  long ticks = 0;
  std::set<int> rootStates;  // the states the two players went through: they fight, not stand
  if (failure.empty()) {
    try {
      for (auto _ : state) {
        BenchDemoKeep();
        if (!scene.Fill(true)) {
          failure = "no room for the helpers or explods";
          break;
        }
        helperSum += ActiveHelpers();
        explodSum += Game->explods ? Game->explods->activeCount : 0;
        projSum += MovingProjectiles();
        for (int n = 1; n <= 2; n++)
          if (const Player *p = BenchRoot(n)) rootStates.insert(p->StateNo);
        const auto a = Clock::now();
        const bool going = BenchDemoTick();
        elapsed += std::chrono::duration<double>(Clock::now() - a).count();
        ticks++;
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
  } else if (ticks > 0 && elapsed > 0) {
    const double perSecond = (double)ticks / elapsed;
    state.counters["ticks_vs_realtime"] = perSecond / 60.0;
    state.counters["tick_us"] = elapsed * 1e6 / (double)ticks;
    state.counters["helpers"] = helperSum / (double)ticks;
    state.counters["explods"] = explodSum / (double)ticks;
    state.counters["projectiles"] = projSum / (double)ticks;
    state.counters["remade"] = (double)scene.remade;
    state.counters["player_states"] = (double)rootStates.size();
  }
  match.Stop();
}

}  // namespace

BENCHMARK(MatchTickOfDemoScene)->Unit(benchmark::kMicrosecond)->Iterations(20 * 60 * 60);

BENCHMARK_MAIN();
