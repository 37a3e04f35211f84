// The training dummy against an opponent, tick by tick: the key events it
// pushes into its own button buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

constexpr int kUp = kKeySlotJump, kFwd = kKeySlotRight, kDown = kKeySlotCrouch, kBack = kKeySlotLeft;
constexpr int kRel = kInputButtonRelease;

// The dummy standing with control at x -100 facing its opponent at x 100,
// well inside the screen edges.
struct DummyScene {
  Player *p = (Player *)calloc(1, sizeof(Player));
  Player *e = (Player *)calloc(1, sizeof(Player));
  int tick = 0;

  DummyScene() {
    p->Facing = 1, e->Facing = -1;
    p->PosX = -100, e->PosX = 100;
    p->Ctrl = 1;
    p->ScreenEdgeLeft = -300, p->ScreenEdgeRight = 300;
    p->AI.AIControlled = 1;
    p->P2 = e;
  }
  ~DummyScene() {
    free(p);
    free(e);
  }
  DummyScene(const DummyScene &) = delete;
  DummyScene &operator=(const DummyScene &) = delete;

  void Hold(int button) { InputButtonsPush(&p->Buttons, button); }
  // Runs ticks and gives each event pushed with its tick (the first is 1).
  std::vector<std::pair<int, int>> Run(int ticks) {
    std::vector<std::pair<int, int>> events;
    for (int i = 0; i < ticks; i++) {
      ++tick;
      const int from = p->Buttons.writeIndex;
      AITrainingDummy(p, e);
      for (int at = from; at != p->Buttons.writeIndex; at = (at + 1) % kInputButtonRing)
        events.push_back({tick, p->Buttons.events[at]});
    }
    return events;
  }
};

using Events = std::vector<std::pair<int, int>>;

TEST(TrainingDummy, AJammedButtonChangesEverySixTicks) {
  DummyScene s;
  s.p->AI.TrainButtonJam = 1;  // a
  EXPECT_EQ(s.Run(13), (Events{{1, kKeySlotA}, {7, kKeySlotA + kRel}, {13, kKeySlotA}}));
  DummyScene start;
  start.p->AI.TrainButtonJam = 7;
  EXPECT_EQ(start.Run(1), (Events{{1, kKeySlotStart}}));
}

TEST(TrainingDummy, ACrouchingDummyStandsUpAndWaitsFiveTicksBeforeWalkingIn) {
  DummyScene s;
  s.p->AI.TrainDummyMode = 1;
  s.p->AI.TrainDistMax = 50;  // at most 100 units in a 640-wide game, 50 in a 320-wide one
  s.p->PosX = -300;           // 400 away
  s.Hold(kDown);
  EXPECT_EQ(s.Run(8), (Events{{1, kDown + kRel}, {7, kFwd}}));
  EXPECT_EQ(s.p->Buttons.held[kFwd], 1);
}

TEST(TrainingDummy, InsideItsLargestDistanceTheDummyStopsWalkingUnlessTheEnemyMovesFar) {
  struct Case {
    bool walking;
    float enemyVelX;
    Events expected;
  } cases[] = {
      {true, 0, {{1, kFwd + kRel}}},  // close enough: it stops
      {false, 0, {{1, kDown}}},       // not walking: it crouches as set
      {true, 5, {}},                  // the enemy moves more than the margin: it walks on
  };
  for (const Case &c : cases) {
    DummyScene s;
    s.p->AI.TrainDummyMode = 1;
    s.p->AI.TrainDistMax = 50;
    s.p->PosX = -20, s.e->PosX = 20;  // 40 away, inside the limit at any game width
    s.e->VelX = c.enemyVelX;
    if (c.walking) s.Hold(kFwd);
    EXPECT_EQ(s.Run(1), c.expected) << "walking " << c.walking << " enemy velocity " << c.enemyVelX;
  }
}

TEST(TrainingDummy, KeepingTheSmallestDistanceNeverWalksBackAtAScreenEdge) {
  struct Case {
    int edgeLeft;
    Events expected;
  } cases[] = {
      {-300, {{1, kBack}}},  // room behind: it backs off
      {-103, {}},            // 3 units from the edge: it stands its ground
  };
  for (const Case &c : cases) {
    DummyScene s;
    s.p->AI.TrainDistMin = 280;  // 200 away is too close at any game width
    s.p->ScreenEdgeLeft = c.edgeLeft;
    EXPECT_EQ(s.Run(6), c.expected) << "left edge " << c.edgeLeft;
  }
}

TEST(TrainingDummy, AWJumpPressesUpOnTheGroundReleasesItRisingAndPressesAgainFalling) {
  DummyScene s;
  s.p->AI.TrainDummyMode = 3;
  EXPECT_EQ(s.Run(1), (Events{{1, kUp}}));
  s.p->PosY = -40, s.p->VelY = -4;  // rising
  EXPECT_EQ(s.Run(2), (Events{{2, kUp + kRel}, {3, kUp + kRel}})) << "a release every tick, held or not";
  s.p->VelY = 1;  // falling
  EXPECT_EQ(s.Run(2), (Events{{4, kUp}}));
}

TEST(TrainingDummy, AutomaticGuardCrouchesOnlyForALowOnlyAttack) {
  struct Case {
    int guardFlag;
    Events expected;
  } cases[] = {
      {kHitFlagLow, {{1, kDown}, {1, kBack}}},
      {kHitFlagHigh, {{1, kDown + kRel}, {1, kBack}}},
      {kHitFlagHigh | kHitFlagLow, {{1, kBack}}},
  };
  for (const Case &c : cases) {
    DummyScene s;
    s.p->AI.TrainGuard = 1;
    s.p->AI.AIEnemyNear = 1;
    s.e->MoveType = kMoveTypeAttack;
    s.e->HitDef.guardFlag = c.guardFlag;
    if (c.guardFlag == kHitFlagHigh) s.Hold(kDown);
    EXPECT_EQ(s.Run(1), c.expected) << "guardflag " << c.guardFlag;
  }
}

}  // namespace
