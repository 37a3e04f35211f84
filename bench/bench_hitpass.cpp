// The collision pass over a crowded match: 4 root players and 56 helpers,
// each showing an element of 4 attack and 4 body boxes, against a plain
// double loop of the box test over the same pairs and lists (bodies against
// bodies, attacks against bodies both ways) in the same run. The players'
// hit definitions are active, but every defender is hit-locked, so the
// pass decides and pushes without applying hits. Counter: time of the pass
// divided by the time of the plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/support/charwrite.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRoots = 4, kHelpers = 56, kPlayers = kRoots + kHelpers, kBoxes = 4;

ClsnList *Boxes(int x, int y) {
  ClsnList *list = ClsnListCreate(kBoxes);
  for (int i = 0; i < kBoxes; i++) ClsnListAddBox(list, x + i * 6, y - i * 15, x + i * 6 + 10, y - i * 15 + 12);
  return list;
}

struct Crowd {
  std::vector<Player *> players;
  std::vector<AnimInst> insts = std::vector<AnimInst>(kPlayers);
  std::vector<AnimElem> elems = std::vector<AnimElem>(kPlayers);

  Crowd() {
    PlayerTable &t = Game->players;
    t.slotCount = kPlayers;
    t.rootSlotCount = kRoots;
    t.helperCount = kHelpers;
    t.players = (Player **)calloc((size_t)kPlayers + 1, sizeof(Player *));
    t.lowestActive = 1;
    t.highestActive = kPlayers;
    t.activeCount = kPlayers;
    Game->stage.coord.scaleX = 1.0f;
    Game->stage.leftBound = -100000;
    Game->stage.rightBound = 100000;
    for (int n = 1; n <= kPlayers; n++) {
      Player *p = (Player *)calloc(1, sizeof(Player));
      p->PlayerNo = n;
      p->TeamSide = n % 2 ? 1 : 2;
      p->Facing = n % 2 ? 1 : -1;
      p->Active = p->Alive = 1;
      p->IsHelper = n > kRoots;
      p->StateType = 1;
      p->MoveType = 1;
      p->PlayerPush = 1;
      p->Const[kConstSizeGroundFront].i = p->Const[kConstSizeGroundBack].i = 1;
      p->HitFrom = (int32_t *)calloc((size_t)kPlayers + 1, sizeof(int32_t));
      p->GetHit.LastHitSerial = (int32_t *)calloc((size_t)kPlayers + 1, sizeof(int32_t));
      p->Targets = TableCreate(kPlayerTargetSlots, sizeof(TargetEntry));
      p->GetHit.HitBy = p->GetHit.NotHitBy = kHitAttrAll;
      HitDef &h = p->HitDef;
      h.active = 1;
      h.affectTeam = 2;
      h.attr = 1 | 8;
      h.serial = n;
      h.chainId = h.noChainId[0] = h.noChainId[1] = -1;
      h.hitFlag = 62;
      AnimElem &e = elems[(size_t)n - 1];
      e.clsn1 = Boxes(0, -40);
      e.clsn2 = Boxes(-10, -20);
      insts[(size_t)n - 1].currentElem = &e;
      p->Anim = &insts[(size_t)n - 1];
      t.players[n] = p;
      players.push_back(p);
    }
  }
  ~Crowd() {
    for (Player *p : players) {
      free(p->HitFrom);
      free(p->GetHit.LastHitSerial);
      TableFree(p->Targets);
      free(p);
    }
    for (AnimElem &e : elems) {
      ClsnListRelease(e.clsn1);
      ClsnListRelease(e.clsn2);
    }
    free(Game->players.players);
    Game->players.players = nullptr;
  }
  Crowd(const Crowd &) = delete;
  Crowd &operator=(const Crowd &) = delete;

  // Close enough for many bodies to touch; hit-locked for the whole pass.
  void Place() {
    for (int i = 0; i < kPlayers; i++) {
      players[(size_t)i]->PosX = (float)((i * 37) % 400);
      players[(size_t)i]->PosY = 0.0f;
      players[(size_t)i]->GetHit.HitLockTime = 2;
    }
  }
};

void CollisionPass(benchmark::State &state) {
  if (!CharFixtureGameStart()) {
    state.SkipWithError("no game block");
    return;
  }
  {
    Crowd crowd;
    double tPass = 0, tPlain = 0;
    int touching = 0;
    for (auto _ : state) {
      crowd.Place();
      auto a = Clock::now();
      HitResolveAll();
      auto b = Clock::now();
      crowd.Place();
      auto c = Clock::now();
      for (int i = 0; i < kPlayers; i++)
        for (int j = i + 1; j < kPlayers; j++) {
          const Player *p = crowd.players[(size_t)i], *q = crowd.players[(size_t)j];
          const int dx = (int)(q->PosX - p->PosX), dy = (int)(q->PosY - p->PosY);
          const int pm = p->Facing != 1, qm = q->Facing != 1;
          const ClsnList *p1 = p->Anim->currentElem->clsn1, *p2 = p->Anim->currentElem->clsn2;
          const ClsnList *q1 = q->Anim->currentElem->clsn1, *q2 = q->Anim->currentElem->clsn2;
          touching += ClsnListsOverlap(p2, q2, dx, dy, pm, qm);
          touching += ClsnListsOverlap(p1, q2, dx, dy, pm, qm);
          touching += ClsnListsOverlap(q1, p2, -dx, -dy, qm, pm);
        }
      auto d = Clock::now();
      benchmark::DoNotOptimize(touching);
      tPass += std::chrono::duration<double>(b - a).count();
      tPlain += std::chrono::duration<double>(d - c).count();
    }
    state.counters["ratio_to_plain_overlap_loop"] = tPlain > 0 ? tPass / tPlain : 0;
  }
  CharFixtureGameEnd();
}
BENCHMARK(CollisionPass);

}  // namespace

BENCHMARK_MAIN();
