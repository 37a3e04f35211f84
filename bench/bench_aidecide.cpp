// The computer player deciding while it guards a watched attack, and its
// counter-move search, for one player over a character with 80 learned
// ground moves. Reference: a bare ClsnListsOverlap loop over the same boxes
// (each learned move's attack extents against the watched attacker's body).
// Counters: decide_vs_overlap and counters_vs_overlap, the ratios of one
// decision tick and of one search to one pass of the reference loop.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <chrono>
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

using Clock = std::chrono::steady_clock;

// Also the size of the benchmark's local arrays, which take one entry for each used row of the
// Ground table.
constexpr int kMoves = kAIHintGroundMax;

AIStat Stat(float v) { return AIStat{v, (int)v, (int)v, 0.0f}; }

// Varies timing and reach with n so that the table's rows differ. Move(1) is state 201, first
// attack at 3, last at 7, control back at 15, reach 21.
AIHint Move(int n) {
  AIHint h{};
  h.StateNo = 200 + n;
  h.StateType = kStateTypeStand;
  h.SituationCount = 1;
  h.Situations[0] = AISituation{0, kStateTypeStand, kMoveTypeIdle, 1};
  h.CommandLabels[0] = n % 20;
  h.CommandLabels[1] = -1;
  h.FirstAttack.time = Stat((float)(2 + n % 9));
  h.LastAttack[0].time = Stat((float)(6 + n % 9));
  h.ControlRegained[0].time = Stat((float)(14 + n % 11));
  const float reach = (float)(20 + n % 40);
  h.AttackExtents = AIStatBox{Stat(5), Stat(-60), Stat(reach), Stat(-20)};
  h.BodyExtents.left.average = -FLT_MAX;
  // The conditional binds looser than the ors, so every tenth move gets 1 | 2 | 4 | 64 = 71 and
  // the others 0.
  h.ReversalAttr = n % 10 == 0 ? 1 | 2 | 4 | 64 : 0;
  h.Attr = 1 | 64;
  h.GuardFlag = 4 | 8;
  return h;
}

// The lists point at this object's own boxes, and Game at its players array once built, so a Scene
// must stay where it was constructed.
struct Scene {
  ClsnBox body{-10, -60, 10, 0}, attack{5, -40, 30, -30};
  ClsnList bodyList{1, 1, &body, 1, 1}, attackList{1, 1, &attack, 1, 1};
  AnimElem elem{};
  AnimInst anim{};
  Player *players[3] = {};

  bool Build() {
    GameVarsAlloc();
    GameVars &g = *Game;
    g.match.pauseIndex = kPauseNone;
    g.match.roundState = kRoundFight;
    MatchQuoteRandomSeed(7);
    elem.clsn1 = &attackList;
    elem.clsn2 = &bodyList;
    anim.currentElem = &elem;
    PlayerTable &t = g.players;
    t.rootSlotCount = t.slotCount = 2;
    t.players = players;
    for (int n = 1; n <= 2; n++) {
      Player *p = (Player *)std::calloc(1, sizeof(Player));
      if (!p || !AIInit(p)) return false;
      p->PlayerNo = n;
      p->Active = 1;
      p->Facing = n == 1 ? 1 : -1;
      // Player 2's body begins at 45 - 10 = 35, so reaches, which run from 20 to 59, fall on both
      // sides of it.
      p->PosX = n == 1 ? 0.0f : 45.0f;
      p->StateType = kStateTypeStand;
      p->StateNo = n == 1 ? 0 : 300;
      p->Ctrl = 1;
      p->Anim = &anim;
      p->Owner.ownerNo = -1;
      players[n] = p;
    }
    players[1]->P2 = players[2];
    players[2]->P2 = players[1];
    for (int n = 0; n < kMoves; n++) {
      const AIHint h = Move(n);
      if (TableAdd(players[1]->AI.AIHints.Ground, &h, 0, h.StateNo) < 0) return false;
    }
    return true;
  }
  // Player 1 guards player 2's watched attack, 4 ticks in.
  void Watch() {
    // Sets these fields anew before each timed call, so that every call starts from the same
    // values whatever the last one left there.
    AIBlock &ai = players[1]->AI;
    ai.AIControlled = 1;
    ai.AILevel = 8;
    ai.AIMode = kAIModeGuard;
    ai.AIModeTime = 3;
    ai.AIWatching = 1;
    ai.AIWatchTime = 4;
    ai.AIWatchedEnemy = players[2];
    ai.AIWatchedHint = Move(1);
    // Move(1) would put the first attack at 3, already behind the 4 ticks watched; 8 keeps it
    // ahead.
    ai.AIWatchedHint.FirstAttack.time = Stat(8);
    ai.AIEventCount = 0;
    players[2]->MoveType = kMoveTypeAttack;
  }
  // Also runs after a failed Build, hence the null checks. Hint tables go before the player that
  // holds them, and the players array is detached before GameVarsFree because it is part of this
  // object.
  ~Scene() {
    if (!Game) return;
    for (int n = 1; n <= 2; n++)
      if (players[n]) {
        AIHintTablesFree(&players[n]->AI.AIHints);
        std::free(players[n]);
      }
    Game->players.players = nullptr;
    GameVarsFree();
  }
};

// Mean seconds per call; rounds must be above zero.
template <class F>
double Time(F &&f, int rounds) {
  const auto a = Clock::now();
  for (int i = 0; i < rounds; i++) f();
  return std::chrono::duration<double>(Clock::now() - a).count() / rounds;
}

void AIDecideAndCountersAgainstOverlapLoop(benchmark::State &state) {
  Scene scene;
  if (!scene.Build()) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  Player *p = scene.players[1];
  Player *e = scene.players[2];
  const ClsnList *aLists[kMoves];
  ClsnBox boxes[kMoves];
  ClsnList lists[kMoves];
  int n = 0;
  for (auto [slot, h] : TableUsed<AIHint>(p->AI.AIHints.Ground)) {
    boxes[n] = ClsnBox{(int)h->AttackExtents.left.average, (int)h->AttackExtents.top.average,
                       (int)h->AttackExtents.right.average, (int)h->AttackExtents.bottom.average};
    // Each list keeps the address of its box, so the boxes sit in a fixed array that never moves
    // them.
    lists[n] = ClsnList{1, 1, &boxes[n], 1, 1};
    aLists[n] = &lists[n];
    n++;
  }
  const int dx = (int)(p->PosX - e->PosX);

  double decide = 0, counters = 0, overlap = 0;
  long rounds = 0;
  int sink = 0;
  for (auto _ : state) {
    // Watch is timed along with the decision, here and in the search below, so both ratios include
    // its cost.
    decide += Time(
        [&] {
          scene.Watch();
          AIDecide(p, 8);
        },
        64);
    counters += Time(
        [&] {
          scene.Watch();
          sink += AIFindCounters(p);
        },
        64);
    overlap += Time(
        [&] {
          // One timed call goes through all n lists, so the unit of both ratios is a whole pass,
          // not a single test.
          for (int i = 0; i < n; i++) sink += ClsnListsOverlap(&scene.bodyList, aLists[i], dx, 0, 1, 0);
        },
        64);
    rounds++;
  }
  benchmark::DoNotOptimize(sink);
  // Each sum gains one mean per iteration, so the iteration count cancels out in the ratio.
  state.counters["decide_vs_overlap"] = overlap > 0 ? decide / overlap : 0;
  state.counters["counters_vs_overlap"] = overlap > 0 ? counters / overlap : 0;
  state.counters["candidates"] = p->AI.AICandidateCount;
}

}  // namespace

// The reported time is for an iteration, which holds 64 runs of each of the three parts; the
// counters are the per-run comparison.
BENCHMARK(AIDecideAndCountersAgainstOverlapLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
