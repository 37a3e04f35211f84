// The collision pass and hit detection on scenes built in memory: plain
// players (the script harness's match) given one animation element with box
// lists, and the loaded fixture characters of the match fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/script/script_fixture.h"

namespace {

// ============================================================================
// The scene: players 1 and 2 on sides 1 and 2, player 1's helper in slot 5
// ============================================================================

struct HitScene {
  // The destructor body runs before any member is destroyed, so the players in m still exist while
  // their tables are freed.
  ScriptMatch m;
  struct Shown {
    AnimInst inst{};
    AnimElem elem{};
  };
  // One animation per player, in the order of Players(). Each player's Anim points into this
  // array, so the scene has to stay at one address while the players are used.
  Shown shown[3];

  HitScene() {
    // Sets the distance below which PlayerPushApart first separates two players: 320 / 32 = 10
    // units.
    Game->config.gameCoord[0] = 320;
    Game->stage.coord.scaleX = 1.0f;
    // Bounds this wide keep the stage edge out of the results. A test of the edge moves one closer
    // after the scene is built.
    Game->stage.leftBound = -1000;
    Game->stage.rightBound = 1000;
    // An odd tick makes the pass take defenders in list order, which the expected hit strings rely
    // on unless a test sets its own tick.
    Game->runtime.gameTime = 1;
    int i = 0;
    for (Player *p : Players()) {
      // HitFrom and LastHitSerial are indexed by player number, which starts at 1, so they need
      // one entry more than there are slots.
      const size_t slots = (size_t)Game->players.slotCount + 1;
      p->HitFrom = (int32_t *)calloc(slots, sizeof(int32_t));
      p->GetHit.LastHitSerial = (int32_t *)calloc(slots, sizeof(int32_t));
      // Zero would read as a hit already taken from serial 0, so -1, which no test uses as a
      // serial, stands for "not hit yet".
      for (size_t n = 0; n < slots; n++) p->GetHit.LastHitSerial[n] = -1;
      p->Targets = TableCreate(kPlayerTargetSlots, sizeof(TargetEntry));
      // An attack has to pass both masks. With every bit set in each, neither refuses anything
      // until a test narrows one.
      p->GetHit.HitBy = p->GetHit.NotHitBy = kHitAttrAll;
      p->StateType = kStateTypeStand;
      p->PlayerPush = 1;
      // Front and back differ by one, and so do ground and air, so an expected position shows
      // which width was used: two fronts give 32, a front and a back 31.
      p->Const[kConstSizeGroundFront].i = 16;
      p->Const[kConstSizeGroundBack].i = 15;
      p->Const[kConstSizeAirFront].i = 12;
      p->Const[kConstSizeAirBack].i = 11;
      p->Const[kConstSizeHeight].i = 60;
      // The animation and its element must be linked before Body, which reaches the box list
      // through p->Anim->currentElem.
      p->Anim = &shown[i].inst;
      shown[i].inst.currentElem = &shown[i].elem;
      // A body 20 wide and 60 high with the feet at y 0. Up is negative, so the head is at -60.
      Body(p, -10, -60, 10, 0);
      i++;
    }
    m.helper->PosX = 400.0f;  // out of everybody's reach unless a test moves it
  }
  ~HitScene() {
    for (Player *p : Players()) {
      free(p->HitFrom);
      free(p->GetHit.LastHitSerial);
      TableFree(p->Targets);
    }
    // The scene owns the box lists that are in the elements at the end. Lists replaced earlier
    // were released by Body and Attack at the time.
    for (Shown &one : shown) {
      ClsnListRelease(one.elem.clsn1);
      ClsnListRelease(one.elem.clsn2);
    }
  }
  // A copy would hold the same player tables and box lists and release them a second time, and its
  // players' Anim would still point into the first scene.
  HitScene(const HitScene &) = delete;
  HitScene &operator=(const HitScene &) = delete;

  // This order is also the order of the shown array and the order in which the pass lists the
  // players.
  std::vector<Player *> Players() const { return {m.p1, m.p2, m.helper}; }

  // Returns a new list with a single box. The caller takes it over, here by storing it in an
  // element that the destructor releases.
  static ClsnList *Box(int x1, int y1, int x2, int y2) {
    ClsnList *list = ClsnListCreate(1);
    ClsnListAddBox(list, x1, y1, x2, y2);
    return list;
  }
  static void Body(Player *p, int x1, int y1, int x2, int y2) {
    // The old list goes first, or replacing the body would leak it. On the constructor's call it
    // is still null, because elem starts zeroed.
    ClsnListRelease(p->Anim->currentElem->clsn2);
    p->Anim->currentElem->clsn2 = Box(x1, y1, x2, y2);
  }
  // An active standing normal attack reaching 10 to 40 units in front.
  static void Attack(Player *p, int serial) {
    ClsnListRelease(p->Anim->currentElem->clsn1);
    p->Anim->currentElem->clsn1 = Box(10, -50, 40, -30);
    // An active definition alone is not enough: HitCheck also refuses an attacker whose MoveType
    // is not attack.
    p->MoveType = kMoveTypeAttack;
    HitDef &h = p->HitDef;
    // Starts from a zeroed definition so nothing from an earlier Attack carries over. Every field
    // that must not be zero is then set below.
    h = HitDef{};
    h.active = 1;
    // 2 aims at enemies and 1 at friends, relative to the attacker's own side.
    h.affectTeam = 2;
    h.attr = kHitAttrStand | kHitAttrNA;
    // The serial names one activation of the attack. A defender that already took this serial from
    // this attacker is not hit by it again.
    h.serial = serial;
    // -1 switches the chain conditions off. Zero would count as a real id and be compared with the
    // defender's last hit.
    h.chainId = h.noChainId[0] = h.noChainId[1] = -1;
    h.hitFlag = kHitFlagDefaultSet;
    h.guardFlag = kHitFlagHigh | kHitFlagLow | kHitFlagAir;
  }
  // p1 at 0 facing right attacks p2 at 30 facing left.
  void Engage() {
    // The attack box covers x 10 to 40 and the body of p2 covers 20 to 40. In height, -50 to -30
    // lies within -60 to 0, so the boxes overlap.
    m.p2->PosX = 30;
    m.p2->Facing = -1;
    Attack(m.p1, 1);
  }
  // Enters target in the attacker's table as if an earlier hit had done so. Points are the juggle
  // points left; serial is the activation that hit, so one below the current serial means an older
  // attack.
  static TargetEntry *AddTarget(Player *attacker, Player *target, int points, int serial) {
    const TargetEntry entry{target, points, serial, 0, 0, 0, 0};
    // Inserting at count appends, so the order of the calls decides the slot. The full-table
    // juggle case depends on this.
    const int slot = TableAdd(attacker->Targets, &entry, attacker->Targets->count, 0);
    EXPECT_GE(slot, 0);
    return TableGet<TargetEntry>(attacker->Targets, slot);
  }
};

// The hits the pass applies, "attacker>defender" by player number.
std::string applied;
// Appends to one comma-separated string, so a single comparison checks which hits were applied and
// in what order.
void RecordApply(Player *a, Player *d) {
  if (!applied.empty()) applied += ",";
  applied += std::to_string(a->PlayerNo) + ">" + std::to_string(d->PlayerNo);
}
struct RecordHits {
  // The string is global and outlives a case, so each recorder empties it before hooking itself
  // into the pass.
  RecordHits() {
    applied.clear();
    HitApplyForTests = RecordApply;
  }
  // Unhooks at the end of the scope, so later tests do not go on recording.
  ~RecordHits() { HitApplyForTests = nullptr; }
};

// ============================================================================
// Push-apart
// ============================================================================

struct PushCase {
  std::string name;
  float ax, bx;
  int aFacing, bFacing;
  // Changes the scene after positions and facings are set, so it may override them. Null leaves
  // the scene as it is.
  std::function<void(HitScene &)> setup;
  float aAfter, bAfter;
};

// For two players at 0 facing each other, the gap of 0 is under 10, so they go to -5 and 5. The
// overlap is still taken from the old gap: 16 + 16 - 0 = 32, so each moves 16 more, to -21 and 21.
// At 0 and 6 the midpoint 3 gives -2 and 8, the overlap is 26, and 13 each way ends at -15 and 21.
TEST(HitPass, PushApartOrdersTheTwoBodiesAndSpreadsThemByTheirWidths) {
  // Ground widths front 16 and back 15; the game is 320 wide, so bodies
  // closer than 10 are first set 10 apart around their midpoint, then each
  // moves away by half the overlap measured before that move.
  const std::vector<PushCase> cases = {
      {"level, facing each other: the one facing right goes left", 0, 0, -1, 1, nullptr, 21, -21},
      {"level, the other way round", 0, 0, 1, -1, nullptr, -21, 21},
      {"both face right, b attacks: b goes left", 0, 0, 1, 1, [](HitScene &s) { s.m.p2->MoveType = kMoveTypeAttack; },
       20.5f, -20.5f},
      {"both face right, b idle: a stays left", 0, 0, 1, 1, nullptr, -20.5f, 20.5f},
      {"both face right, b in the air: air width", 0, 0, 1, 1, [](HitScene &s) { s.m.p2->StateType = kStateTypeAir; },
       18.5f, -18.5f},
      {"both face left, a attacks: a goes right", 0, 0, -1, -1, [](HitScene &s) { s.m.p1->MoveType = kMoveTypeAttack; },
       20.5f, -20.5f},
      {"both face left, a idle: a stays left", 0, 0, -1, -1, nullptr, -20.5f, 20.5f},
      {"the smaller x is left whatever the facings", 30, 0, -1, 1, nullptr, 31, -1},
      {"closer than a thirty-second: midpoint first, then the whole overlap", 0, 6, 1, -1, nullptr, -15, 21},
      {"apart enough: untouched", 0, 40, 1, -1, nullptr, 0, 40},
      {"width and player width scaled and rounded", 0, 20, 1, -1,
       [](HitScene &s) {
         // Half scale brings the front of a to 10 while b keeps 16, so they need 26 units. At 20
         // apart the overlap is 6 and each moves 3, to -3 and 23.
         s.m.chars[0].Coord.scaleX = 0.5f;
         s.m.p1->PlayerWidthFront = 3;  // (16 + 3) x 0.5 rounds to 10
       },
       -3, 23},
      {"a standing player lets one above its head pass", 0, 0, 1, -1, [](HitScene &s) { s.m.p2->PosY = -61; }, 0, 0},
      {"...but not one at its height", 0, 0, 1, -1, [](HitScene &s) { s.m.p2->PosY = -60; }, -21, 21},
      {"the test is the standing player's: b stands, a is above", 0, 0, 1, -1,
       [](HitScene &s) {
         // Now b is the one standing, so its height of 60 is the limit, and a at -61 is just above
         // it.
         s.m.p1->StateType = kStateTypeAir;
         s.m.p1->PosY = -61;
       },
       0, 0},
  };
  for (const PushCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case, because the push changes positions and the setups change players
    // and characters.
    HitScene s;
    Player *a = s.m.p1, *b = s.m.p2;
    a->PosX = c.ax;
    b->PosX = c.bx;
    a->Facing = c.aFacing;
    b->Facing = c.bFacing;
    if (c.setup) c.setup(s);
    PlayerPushApart(a, b);
    EXPECT_FLOAT_EQ(a->PosX, c.aAfter);
    EXPECT_FLOAT_EQ(b->PosX, c.bAfter);
  }
}

// In the first case the gap of 15 is not under 10, so there is no midpoint step. The overlap is 32
// - 15 = 17 and each moves 8.5, to -8.5 and 23.5; then the stage edge brings a back to 5. At 30
// apart the widths would still overlap by 2, but the body boxes do not touch, so nothing moves.
TEST(HitPass, PushCheckNeedsTouchingBodiesAndPushOnBoth) {
  struct Case {
    std::string name;
    std::function<void(HitScene &)> setup;
    float aAfter, bAfter;
  };
  // a at 0 facing right, b at 15 facing left: the bodies (20 wide) overlap;
  // the stage starts at 5, so a stands outside it.
  const std::vector<Case> cases = {
      {"pushed, then both kept in the stage", nullptr, 5, 23.5f},
      {"no push and no keeping for a body with PlayerPush 0", [](HitScene &s) { s.m.p2->PlayerPush = 0; }, 0, 15},
      {"bodies apart: nothing at all", [](HitScene &s) { s.m.p2->PosX = 30; }, 0, 30},
      {"the draw offsets move the bodies", [](HitScene &s) { s.m.p2->DrawOffsetX = 20; }, 0, 15},
      {"game type 1 leaves a knocked-out player but keeps both in the stage",
       [](HitScene &s) {
         // Without a push a is still at 0 and is brought in to the edge at 5, while b at 15 is
         // already inside.
         Game->rules.gameType = 1;
         s.m.p2->Alive = 0;
       },
       5, 15},
      {"game type 0 pushes it", [](HitScene &s) { s.m.p2->Alive = 0; }, 5, 23.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HitScene s;
    // Comes after the scene is built, since the constructor sets the bound to -1000.
    Game->stage.leftBound = 5;
    Player *a = s.m.p1, *b = s.m.p2;
    b->PosX = 15;
    b->Facing = -1;
    if (c.setup) c.setup(s);
    PlayerPushCheck(a, b);
    EXPECT_FLOAT_EQ(a->PosX, c.aAfter);
    EXPECT_FLOAT_EQ(b->PosX, c.bAfter);
  }
}

// ============================================================================
// The pass
// ============================================================================

TEST(HitPass, ListsPlayersShowingAnElementAndPushesOnlyOpponents) {
  HitScene s;
  Player *p1 = s.m.p1, *p2 = s.m.p2, *helper = s.m.helper;
  p2->PosX = 0;
  p2->Facing = -1;
  // By the time p2 meets the helper it has been pushed to 21 and its body starts at 11, past the
  // helper's right edge at 10. That is why the helper stays at 0.
  helper->PosX = 0;  // p1's own side: never pushed by p1, but pushed by p2
  HitResolveAll();
  const PlayerTable &t = Game->players;
  ASSERT_EQ(t.collisionCount, 3);
  EXPECT_EQ(t.collisionList[0], p1);
  EXPECT_EQ(t.collisionList[1], p2);
  EXPECT_EQ(t.collisionList[2], helper);
  // The list ends with a null entry after the last player.
  EXPECT_EQ(t.collisionList[3], nullptr);
  // p1 and p2 level and facing each other: p1 goes left, p2 right, clear
  // of the helper, whom its partner p1 does not push.
  EXPECT_FLOAT_EQ(p1->PosX, -21);
  EXPECT_FLOAT_EQ(p2->PosX, 21);
  EXPECT_FLOAT_EQ(helper->PosX, 0);

  // A player that shows no element or is inactive is not listed.
  s.shown[2].inst.currentElem = nullptr;
  p2->Active = 0;
  HitResolveAll();
  // A count of 1 also shows that each pass rebuilds the list instead of adding to the previous
  // one.
  ASSERT_EQ(t.collisionCount, 1);
  EXPECT_EQ(t.collisionList[0], p1);
}

TEST(HitPass, SameSidePlayersAreNeverPushed) {
  HitScene s;
  // Takes the only opponent out of reach. The helper then lies exactly on p1, so only their shared
  // side can prevent a push.
  s.m.p2->PosX = 400;
  s.m.helper->PosX = 0;
  HitResolveAll();
  EXPECT_FLOAT_EQ(s.m.p1->PosX, 0);
  EXPECT_FLOAT_EQ(s.m.helper->PosX, 0);
}

// The higher priority wins whatever the kinds: 5 Miss beats 4 Hit. At equal priority two Hits both
// land, a Hit beats a Miss, and a Dodge on either side cancels both.
TEST(HitPass, TradesHitsByPriorityAndKind) {
  struct Case {
    int aPriority, aKind, bPriority, bKind;
    std::string hits;
  };
  const int H = kHitPriorityHit, M = kHitPriorityMiss, D = kHitPriorityDodge;
  const std::vector<Case> cases = {
      {4, H, 4, H, "2>1,1>2"}, {4, H, 4, M, "1>2"}, {4, M, 4, H, "2>1"}, {4, H, 4, D, ""},
      {4, M, 4, M, ""},        {4, D, 4, D, ""},    {5, M, 4, H, "1>2"}, {3, D, 4, D, "2>1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.aPriority) + "/" + std::to_string(c.aKind) + " against " +
                 std::to_string(c.bPriority) + "/" + std::to_string(c.bKind));
    HitScene s;
    RecordHits record;
    Player *a = s.m.p1, *b = s.m.p2;
    b->PosX = 30;
    b->Facing = -1;
    // With push off the players stay at 0 and 30, where each attack box reaches the other body: a
    // covers 10 to 40 against 20 to 40, b covers -10 to 20 against -10 to 10.
    a->PlayerPush = b->PlayerPush = 0;
    HitScene::Attack(a, 1);
    HitScene::Attack(b, 2);
    a->HitDef.priority = c.aPriority;
    a->HitDef.priorityKind = c.aKind;
    b->HitDef.priority = c.bPriority;
    b->HitDef.priorityKind = c.bKind;
    HitResolveAll();
    EXPECT_EQ(applied, c.hits);
    // HitFrom is indexed by the attacker's number, so this is the mark that player 2 left on
    // player 1.
    EXPECT_EQ(a->HitFrom[2], 0);  // cleared once applied
    EXPECT_EQ(b->HitFrom[1], 0);
  }
}

// The list is 1, 2, 5. On tick 7 the defenders come as 1, 2, 5 and on tick 8 as 5, 2, 1, yet
// defender 2 is hit by 1 before 5 both times. Players 1 and 5 share a side, so they never hit each
// other.
TEST(HitPass, OddTicksTakeDefendersInListOrderEvenTicksFromTheEnd) {
  for (int tick : {7, 8}) {
    SCOPED_TRACE(tick);
    HitScene s;
    RecordHits record;
    Game->runtime.gameTime = tick;
    Player *p1 = s.m.p1, *p2 = s.m.p2, *helper = s.m.helper;
    for (Player *p : s.Players()) p->PlayerPush = 0;
    // p2 at 30 facing left reaches both p1 and the helper at 0; they both
    // reach p2 back.
    p2->PosX = 30;
    p2->Facing = -1;
    helper->PosX = 0;
    HitScene::Attack(p1, 1);
    HitScene::Attack(p2, 2);
    HitScene::Attack(helper, 3);
    HitResolveAll();
    // Each defender's attackers come in list order.
    EXPECT_EQ(applied, tick % 2 ? "2>1,1>2,5>2,2>5" : "2>5,1>2,5>2,2>1");
  }
}

// A lock of 1 reaches 0 before the check and the hit lands in the same pass. A lock of 2 is still
// 1 at the check and refuses it.
TEST(HitPass, HitLockCountsDownBeforeTheChecksAndJuggleCostStartsAtZero) {
  for (int lock : {1, 2}) {
    SCOPED_TRACE(lock);
    HitScene s;
    RecordHits record;
    Player *a = s.m.p1, *d = s.m.p2;
    d->PosX = 30;
    d->Facing = -1;
    d->PlayerPush = 0;
    HitScene::Attack(a, 1);
    // A leftover value that differs from the attack's own cost of 0, so a pass that did not reset
    // it would show, even when no hit lands.
    a->JuggleCost = 9;
    a->HitDef.juggle = 0;
    d->GetHit.HitLockTime = lock;
    HitResolveAll();
    EXPECT_EQ(d->GetHit.HitLockTime, lock - 1);
    EXPECT_EQ(applied, lock == 1 ? "1>2" : "");
    EXPECT_EQ(a->JuggleCost, 0);
  }
}

// ============================================================================
// Hit detection
// ============================================================================

struct CheckCase {
  std::string name;
  std::function<void(HitScene &)> setup;
  int result;
};

// p1 at 0 facing right attacks p2 at 30 facing left; the baseline hits.
void RunCheckCases(const std::vector<CheckCase> &cases) {
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.name);
    HitScene s;
    s.Engage();
    if (c.setup) c.setup(s);
    EXPECT_EQ(HitCheck(s.m.p1, s.m.p2), c.result);
  }
}

TEST(HitCheck, EachTestRefusesOnItsOwn) {
  RunCheckCases({
      {"the baseline hits", nullptr, 1},
      {"inactive definition", [](HitScene &s) { s.m.p1->HitDef.active = 0; }, 0},
      {"idle attacker", [](HitScene &s) { s.m.p1->MoveType = kMoveTypeIdle; }, 0},
      {"a reversal definition", [](HitScene &s) { s.m.p1->HitDef.reversalAttr = kHitAttrStand | kHitAttrNA; }, 0},
      {"hit lock", [](HitScene &s) { s.m.p2->GetHit.HitLockTime = 1; }, 0},
      {"masks with no bit in common",
       [](HitScene &s) {
         // Each mask has a state bit and an attack bit, but the two share none, so no attack could
         // pass both.
         s.m.p2->GetHit.HitBy = kHitAttrStand | kHitAttrNA;
         s.m.p2->GetHit.NotHitBy = kHitAttrCrouch | kHitAttrSA;
       },
       0},
      {"affectteam friend only against an enemy", [](HitScene &s) { s.m.p1->HitDef.affectTeam = 1; }, 0},
      {"chain id not matching the last hit",
       [](HitScene &s) {
         // With a chain id set, the attack only lands if this attacker made the defender's last
         // hit and that hit had the same id. Here the attacker is right and 4 is not 5.
         s.m.p1->HitDef.chainId = 5;
         s.m.p2->GetHit.LastAttacker = s.m.p1;
         s.m.p2->GetHit.ChainId = 4;
       },
       0},
      {"no-chain id matching the last hit",
       [](HitScene &s) {
         s.m.p1->HitDef.noChainId[0] = 5;
         s.m.p2->GetHit.LastAttacker = s.m.p1;
         s.m.p2->GetHit.ChainId = 5;
       },
       0},
      {"this activation already hit: target entry", [](HitScene &s) { HitScene::AddTarget(s.m.p1, s.m.p2, 15, 1); }, 0},
      {"this activation already hit: the defender's serial", [](HitScene &s) { s.m.p2->GetHit.LastHitSerial[1] = 1; },
       0},
      {"boxes apart", [](HitScene &s) { s.m.p2->PosX = 60; }, 0},
      {"juggle 3 against 2 points left",
       [](HitScene &s) {
         // The entry has serial 0 while the attack has 1, so the refusal comes from the points and
         // not from the rule against hitting twice.
         s.m.p1->HitDef.juggle = 3;
         HitScene::AddTarget(s.m.p1, s.m.p2, 2, 0);
       },
       0},
      {"hitflag without the defender's height",
       [](HitScene &s) {
         // A crouching defender needs the low flag, and the flags set here have only the high one.
         s.m.p2->StateType = kStateTypeCrouch;
         s.m.p1->HitDef.hitFlag = kHitFlagDefault | kHitFlagHigh;
       },
       0},
      {"HitBy without the attack's kind", [](HitScene &s) { s.m.p2->GetHit.HitBy = kHitAttrAll & ~kHitAttrNA; }, 0},
  });
}

TEST(HitCheck, TeamsChainsSerialsAndBoxes) {
  RunCheckCases({
      {"side 2 attacker with enemy affectteam", [](HitScene &s) { std::swap(s.m.p1->TeamSide, s.m.p2->TeamSide); }, 1},
      {"side 2 attacker with friend affectteam",
       [](HitScene &s) {
         // Affectteam is relative: with the sides swapped, 1 still means the attacker's own side,
         // so p2, now on side 1, is refused.
         std::swap(s.m.p1->TeamSide, s.m.p2->TeamSide);
         s.m.p1->HitDef.affectTeam = 1;
       },
       0},
      {"friend affectteam on a partner",
       [](HitScene &s) {
         s.m.p2->TeamSide = 1;
         s.m.p1->HitDef.affectTeam = 1;
       },
       1},
      {"enemy affectteam on a partner", [](HitScene &s) { s.m.p2->TeamSide = 1; }, 0},
      {"chain id matching this attacker's last hit",
       [](HitScene &s) {
         s.m.p1->HitDef.chainId = 5;
         s.m.p2->GetHit.LastAttacker = s.m.p1;
         s.m.p2->GetHit.ChainId = 5;
       },
       1},
      {"chain id matching another attacker's last hit",
       [](HitScene &s) {
         s.m.p1->HitDef.chainId = 5;
         // The id matches, but the last hit was the helper's, and a chain only continues the
         // attacker's own hits.
         s.m.p2->GetHit.LastAttacker = s.m.helper;
         s.m.p2->GetHit.ChainId = 5;
       },
       0},
      {"no-chain id of another attacker's hit",
       [](HitScene &s) {
         s.m.p1->HitDef.noChainId[0] = 5;
         // The same rule works the other way for no-chain ids: an equal id blocks only when the
         // last hit was this attacker's own.
         s.m.p2->GetHit.LastAttacker = s.m.helper;
         s.m.p2->GetHit.ChainId = 5;
       },
       1},
      {"second no-chain id",
       [](HitScene &s) {
         s.m.p1->HitDef.noChainId[0] = 5;
         // Either no-chain id is enough to refuse. The first, 5, does not match here and the
         // second, 6, does.
         s.m.p1->HitDef.noChainId[1] = 6;
         s.m.p2->GetHit.LastAttacker = s.m.p1;
         s.m.p2->GetHit.ChainId = 6;
       },
       0},
      {"a new activation hits a known target again",
       [](HitScene &s) {
         HitScene::AddTarget(s.m.p1, s.m.p2, 15, 0);
         // Both records of the earlier hit, the target entry and the defender's own serial, hold
         // 0. The current serial is 1, so neither refuses.
         s.m.p2->GetHit.LastHitSerial[1] = 0;
       },
       1},
      {"the attack mirrored when facing left misses a defender in front of its right side",
       [](HitScene &s) { s.m.p1->Facing = -1; }, 0},
      {"...and reaches one at its left",
       [](HitScene &s) {
         s.m.p1->Facing = -1;
         // Facing left turns the attack box into -40 to -10, and the body now covers -40 to -20.
         s.m.p2->PosX = -30;
       },
       1},
      {"the draw offsets move the boxes", [](HitScene &s) { s.m.p2->DrawOffsetX = 30; }, 0},
      {"no attack boxes",
       [](HitScene &s) {
         ClsnListRelease(s.m.p1->Anim->currentElem->clsn1);
         // Must be nulled after the release, because the scene's destructor releases whatever list
         // the element still holds.
         s.m.p1->Anim->currentElem->clsn1 = nullptr;
       },
       0},
  });
}

// Needing exactly the points left is allowed: 3 against 3 lands, 3 against 2 does not. A hit that
// lands leaves its juggle value in JuggleCost, or 0 when the check is switched off by the assert
// flag.
TEST(HitCheck, JugglePointsAgainstTheTargetEntry) {
  struct Case {
    std::string name;
    int juggle, points;
    bool entry, noJuggleCheck, fullTable;
    int result, cost;
  };
  const std::vector<Case> cases = {
      {"3 against 2 left", 3, 2, true, false, false, 0, 0},
      {"3 against 3 left", 3, 3, true, false, false, 1, 3},
      {"no entry yet: the cost is set", 3, 0, false, false, false, 1, 3},
      {"nojugglecheck lands it and costs nothing", 3, 2, true, true, false, 1, 0},
      {"-1 is never refused", -1, 0, true, false, false, 1, -1},
      {"the entry in the eighth slot of a full table", 3, 2, true, false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HitScene s;
    s.Engage();
    Player *a = s.m.p1, *d = s.m.p2;
    a->HitDef.juggle = c.juggle;
    a->AssertFlags[kAssertNoJuggleCheck] = c.noJuggleCheck;
    // Seven entries for the helper fill the first slots, so the defender's entry lands in the
    // eighth. A search that stopped short would find no entry and let the hit through.
    if (c.fullTable)
      for (int i = 0; i < kPlayerTargetSlots - 1; i++) HitScene::AddTarget(a, s.m.helper, 0, 0);
    if (c.entry) HitScene::AddTarget(a, d, c.points, 0);
    EXPECT_EQ(a->Targets->count, c.fullTable ? kPlayerTargetSlots : c.entry ? 1 : 0);
    EXPECT_EQ(HitCheck(a, d), c.result);
    EXPECT_EQ(a->JuggleCost, c.cost);
  }
}

// HitCheck replaces the state letters in HitDef.attr with the one for the attacker's current
// StateType before it applies HitBy. The attr starts as S and NA, so a crouching attacker turns it
// into C and NA, and the new value stays even when the hit is refused.
TEST(HitCheck, TheStateLettersComeFromTheAttackersStateType) {
  struct Case {
    int attackerState, hitBy, result, attr;
  };
  const int S = kHitAttrStand, C = kHitAttrCrouch, A = kHitAttrAir, NA = kHitAttrNA;
  // All the attack bits without the state bits, so adding one state letter makes a mask that
  // depends on the attacker's state alone.
  const int attacks = kHitAttrAll & ~kHitAttrStates;
  const std::vector<Case> cases = {
      {kStateTypeCrouch, S | attacks, 0, C | NA},  // an S-only attr made crouching is a C attack
      {kStateTypeCrouch, C | attacks, 1, C | NA},
      {kStateTypeAir, S | attacks, 0, A | NA},  // HitBy S only: no airborne attacker
      {kStateTypeStand, S | attacks, 1, S | NA},
      {kStateTypeLie, kHitAttrAll, 0, NA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attackerState);
    HitScene s;
    s.Engage();
    Player *a = s.m.p1, *d = s.m.p2;
    // A lying attacker gets no state letter at all. The attr is then NA alone, and even a mask
    // with every bit refuses it for lack of a state bit.
    a->StateType = c.attackerState;
    d->GetHit.HitBy = c.hitBy;
    EXPECT_EQ(HitCheck(a, d), c.result);
    EXPECT_EQ(a->HitDef.attr, c.attr);
  }
}

// The state type picks the flag that is needed, and being hit adds conditions: without the default
// flag such a player is refused, and one who falls needs F as well as A. Plus turns the rule round
// and accepts only players who are being hit and not guarding.
TEST(HitCheck, FlagsAgainstTheDefendersState) {
  struct Case {
    std::string name;
    int stateType, moveType, guarding, fall, flags, result;
  };
  const int Def = kHitFlagDefault, H = kHitFlagHigh, L = kHitFlagLow, A = kHitFlagAir, F = kHitFlagFalling,
            D = kHitFlagDown, Plus = kHitFlagPlus;
  const int I = kMoveTypeIdle, Hit = kMoveTypeHit;
  const std::vector<Case> cases = {
      {"standing needs H", kStateTypeStand, I, 0, 0, Def | H, 1},
      {"standing without H", kStateTypeStand, I, 0, 0, Def | L | A, 0},
      {"crouching needs L", kStateTypeCrouch, I, 0, 0, Def | L, 1},
      {"in the air needs A", kStateTypeAir, I, 0, 0, Def | A, 1},
      {"lying needs D", kStateTypeLie, I, 0, 0, Def | D, 1},
      {"lying without D", kStateTypeLie, I, 0, 0, Def | H | L | A | F, 0},
      {"\"-\" cannot hit a player being hit", kStateTypeStand, Hit, 0, 0, H, 0},
      {"...but hits one who is not", kStateTypeStand, I, 0, 0, H, 1},
      {"\"+\" hits a player being hit", kStateTypeStand, Hit, 0, 0, Def | H | Plus, 1},
      {"\"+\" cannot hit one who is not", kStateTypeStand, I, 0, 0, Def | H | Plus, 0},
      {"\"+\" cannot hit one who guards", kStateTypeStand, Hit, 1, 0, Def | H | Plus, 0},
      {"falling needs F", kStateTypeAir, Hit, 0, 1, Def | A, 0},
      {"falling with F", kStateTypeAir, Hit, 0, 1, Def | A | F, 1},
      {"no state type", 0, I, 0, 0, Def | H | L | A | F | D, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HitScene s;
    Player *d = s.m.p2;
    d->StateType = c.stateType;
    d->MoveType = c.moveType;
    d->Guarding = c.guarding;
    d->GetHit.Fall = c.fall;
    EXPECT_EQ(HitFlagsAccept(d, c.flags), c.result);
  }
}

// One surviving bit of each kind is enough. With NA masked out, S and NA fails, but S, NA and SA
// passes through SA; with S masked out, S, C and NA passes through C.
TEST(HitCheck, HitByNeedsAStateBitAndAnAttackBitThroughBothMasks) {
  struct Case {
    int hitBy, notHitBy, attr, result;
  };
  const int S = kHitAttrStand, C = kHitAttrCrouch, NA = kHitAttrNA, SA = kHitAttrSA, all = kHitAttrAll;
  const std::vector<Case> cases = {
      {all, all, S | NA, 1},
      {all, all, S, 0},
      {all, all, NA, 0},
      {S | NA, all, C | NA, 0},
      {all, all & ~NA, S | NA, 0},
      {all, all & ~NA, S | NA | SA, 1},
      {all & ~S, all, S | C | NA, 1},
  };
  // One scene can serve all the cases here, since each of them sets both masks afresh and passes
  // its own attr.
  HitScene s;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.hitBy) + " " + std::to_string(c.notHitBy) + " " + std::to_string(c.attr));
    s.m.p2->GetHit.HitBy = c.hitBy;
    s.m.p2->GetHit.NotHitBy = c.notHitBy;
    EXPECT_EQ(HitByAccepts(s.m.p2, c.attr), c.result);
  }
}

// ============================================================================
// Loaded players
// ============================================================================

class HitPassLoaded : public ::testing::Test {
 protected:
  TestTempDir dir;
  // Has to follow dir, because members are built in order and this one reads dir.path. It is also
  // destroyed before dir.
  TestChdir in{dir.path};
  // Runs once for the whole suite, while the match itself is started and ended around each test.
  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }
  void SetUp() override { MatchFixtureStart(dir); }
  void TearDown() override { MatchFixtureEnd(); }
};

TEST_F(HitPassLoaded, TwoFixtureCharactersAtOnePlaceArePushedApart) {
  Player *p1 = Game->players.players[1], *p2 = Game->players.players[2];
  // The pass lists only players that show an element, so without one the push would never happen.
  // The assertion also stops the test before the next line follows a null pointer.
  ASSERT_NE(p1->Anim, nullptr);
  ASSERT_NE(p1->Anim->currentElem, nullptr);
  // Replaces the scale and bounds of the loaded stage, so the expected positions depend only on
  // the characters' widths.
  Game->stage.coord.scaleX = 1.0f;
  Game->stage.leftBound = -1000;
  Game->stage.rightBound = 1000;
  p1->ScreenBound = p2->ScreenBound = 0;
  p1->PlayerPush = p2->PlayerPush = 1;  // as the state tick sets it every tick
  p1->PosX = p2->PosX = 0;
  p1->Facing = 1;
  p2->Facing = -1;
  HitResolveAll();
  EXPECT_EQ(Game->players.collisionCount, 2);
  // Ground front widths 16 each, first set 10 apart, then 16 each way, then
  // apart enough for the second push.
  EXPECT_FLOAT_EQ(p1->PosX, -21);
  EXPECT_FLOAT_EQ(p2->PosX, 21);
}

}  // namespace
