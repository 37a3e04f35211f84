// The computer player: its button events in scripted scenes of two fixture
// characters with a fixed match seed, the event queue, move plans, the
// command label lists, and learning a fixture character's move.
#include <cfloat>
#include <string>
#include <vector>

#include "game/match/match.h"
#include "tests/players/players_fixture.h"

namespace {

constexpr int kSeed = 4242;

// Two fixture characters (jump 8.4 up and 2.5 forward, gravity 0.44, taken
// as the character states them), player 1 computer-controlled at x 0
// facing right, player 2 at x 100 facing left, both standing in action 0.
struct ThinkScope : MatchScope {
  CharDef *def = nullptr;
  Player *p1 = nullptr, *p2 = nullptr;
  ThinkScope() {
    def = CharCacheAcquire(AddCharacter(CharFixtureMake()));
    EXPECT_NE(def, nullptr) << Error();
    p1 = Place(1, def, 1, 0.0f, 1);
    p2 = Place(2, def, 2, 100.0f, -1);
    p1->P2 = p2;
    p2->P2 = p1;
    for (Player *p : {p1, p2}) {
      PlayerChangeAnim(p, 0);
      p->StateType = kStateTypeStand;
      p->Ctrl = 1;
    }
    p1->AI.AIControlled = 1;
    Game->match.roundState = kRoundFight;
    Game->match.pauseIndex = kPauseNone;
    MatchQuoteRandomSeed(kSeed);
  }
  // One match-tick pass of the computer player: what reached player 1's
  // buttons, as "+F" for a press and "-F" for a release.
  std::string Tick() {
    AIThink(p1);
    p1->AI.AIEventCount = 0;
    std::string out;
    while (const int e = InputButtonsPop(&p1->Buttons)) {
      static const char kNames[] = "?UFDBabcxyzsS";
      out += (e & kInputButtonRelease) ? '-' : '+';
      out += kNames[e & 0x0F];
    }
    return out;
  }
  // A crude body for player 1: 5 a tick while walking, a jump arc while up
  // is held on the ground, landing at 0.
  void Move() {
    Player *p = p1;
    if (p->StateType != kStateTypeAir) {
      if (p->Buttons.held[1]) {
        p->StateType = kStateTypeAir;
        p->VelY = -16.8f;
        p->VelX = p->Buttons.held[2] ? 5.0f : p->Buttons.held[4] ? -5.0f : 0.0f;
      } else {
        p->VelX = p->Buttons.held[2] ? 5.0f : p->Buttons.held[4] ? -5.0f : 0.0f;
        p->PosX += p->VelX * (float)p->Facing;
        return;
      }
    }
    p->PosX += p->VelX * (float)p->Facing;
    p->PosY += p->VelY;
    p->VelY += 0.88f;
    if (p->PosY >= 0.0f) {
      p->PosY = p->VelY = p->VelX = 0.0f;
      p->StateType = kStateTypeStand;
    }
  }
  // Runs ticks, each one's events joined by " " (empty ticks as ".").
  std::string Run(int ticks, bool move = true) {
    std::string out;
    for (int i = 0; i < ticks; i++) {
      const std::string events = Tick();
      out += (i ? " " : "") + (events.empty() ? std::string(".") : events);
      if (move) Move();
    }
    return out;
  }
};

// Player 2's learned move 200: the attack box reaches 5 to 30 ahead, first
// active at tick 3 and over at tick 8.
AIHint Move200() {
  AIHint h{};
  h.StateNo = 200;
  h.StateType = kStateTypeStand;
  h.SituationCount = 1;
  h.Situations[0] = AISituation{0, kStateTypeStand, kMoveTypeIdle, 1};
  h.CommandLabels[0] = 0;
  h.CommandLabels[1] = -1;
  h.FirstAttack.time.average = 3;
  h.LastAttack[0].time.average = 8;
  h.ControlRegained[0].time.average = 14;
  h.AttackExtents = AIStatBox{{5, 5, 5, 0}, {-40, -40, -40, 0}, {30, 30, 30, 0}, {-30, -30, -30, 0}};
  h.BodyExtents.left.average = -FLT_MAX;
  h.GuardFlag = 4 | 8;
  return h;
}

TEST(AIThink, FollowingTheStartButtonWalksThenWalksAndJumps) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  s.p1->AI.AILevel = 9;  // no random play: the plan alone moves it
  s.p2->Buttons.held[11] = 1;
  // A target on the ground 60 ahead: a single walk, 12 steps of 5.
  EXPECT_EQ(s.Run(14), "+F . . . . . . . . . . . -F .");
  EXPECT_EQ(s.p1->AI.AISteps[0].kind, 1);
  EXPECT_EQ(s.p1->AI.AISteps[1].kind, 0);
  EXPECT_EQ(s.p1->PosX, 60.0f) << "and there it keeps following without a step";

  // Player 2 high in the air and out of jump reach: a walk, then a jump.
  s.p2->Buttons.held[11] = 0;
  s.p2->PosX = 400.0f;
  s.p2->PosY = -100.0f;
  s.Run(1);
  s.p2->Buttons.held[11] = 1;
  const std::string events = s.Run(60);
  EXPECT_EQ(s.p1->AI.AISteps[0].kind, 1);
  EXPECT_EQ(s.p1->AI.AISteps[1].kind, 2);
  // The jump reaches 190 and 160 high in the game's units: it starts
  // 190 x 100 / 160 before the target, which is below its top.
  EXPECT_EQ(s.p1->AI.AISteps[0].x, 242);
  EXPECT_EQ(s.p1->AI.AISteps[1].x, 360);
  EXPECT_EQ(s.p1->AI.AISteps[1].y, -100);
  // Walking from 60 to 242, then jumping forward (forward is still held).
  std::string events0 = "+F";
  for (int i = 1; i < 37; i++) events0 += " .";
  events0 += " +U";
  for (int i = 0; i < 22; i++) events0 += " .";
  EXPECT_EQ(events, events0);
}

TEST(AIThink, SeededRandomPlayGivesTheGoldenEvents) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  s.p1->AI.AILevel = 8;
  s.p2->PosX = 50.0f;
  // Queued events reach the buttons one a tick, before any decision.
  InputButtonsPush(&s.p1->AI.AIKeys, 8);
  InputButtonsPush(&s.p1->AI.AIKeys, 8 | kInputButtonRelease);
  std::vector<std::string> ticks;
  for (int i = 0; i < 200; i++) {
    const int queued = (s.p1->AI.AIKeys.writeIndex - s.p1->AI.AIKeys.readIndex + kInputButtonRing) % kInputButtonRing;
    const std::string events = s.Tick();
    if (queued) {
      EXPECT_EQ(events.size(), 2u) << "one queued event a tick, and no decision beside it: " << events;
    }
    ticks.push_back(events.empty() ? "." : events);
  }
  std::string all;
  for (const auto &t : ticks) all += (all.empty() ? "" : " ") + t;
  EXPECT_EQ(all,
            "+x -x . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . +U+F . +c +a . . . -U-F . . . -a +z . "
            ". . . . . . . +b . . . +y . . . . -c . . . . . . -y -b . . . . . . +a +b . . . +x . +y . . +F -F -y . . . "
            ". +y . -x -a +a . . . . . . . . . . . . +x -a . . . . . . . . . . -b . . . . . . . -y . . . . . . . . . . "
            ". . . -z . . . +a . . . . . . . . . . . . . . . -x . . . . . . . -a . . . . . . . . +z . . . . . . . . . . "
            ". . . . . .");
}

// Players further apart than the int range reaches play as players at the
// widest distance it holds: the distance saturates, whichever side is out.
TEST(AIThink, PlayersBeyondTheIntRangeApartPlayAsTheFarthest) {
  const auto events = [](float p1x, float p2x) {
    ThinkScope s;
    s.p1->AI.AILevel = 8;
    s.p1->PosX = p1x;
    s.p2->PosX = p2x;
    return s.Run(120, false);
  };
  const std::string farthest = events(0.0f, 2147483520.0f);  // just inside the range
  EXPECT_EQ(events(0.0f, 3.0e9f), farthest) << "the opponent out to the right";
  EXPECT_EQ(events(-3.0e9f, 0.0f), farthest) << "the player itself out to the left";
}

TEST(AIThink, AWatchedAttackPredictedToHitIsGuarded) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  s.p1->AI.AILevel = 8;
  s.p2->PosX = 40.0f;
  const AIHint move = Move200();
  const int slot = TableAdd(s.p2->AI.AIHints.Ground, &move, 0, 200);
  ASSERT_GE(slot, 0);
  s.p2->StateNo = 200;
  s.p2->MoveType = kMoveTypeAttack;
  s.p2->HitDef.guardDist = 100;
  s.p2->Ctrl = 0;
  PlayerChangeAnim(s.p2, 200);
  s.p2->AI.AICurrentHint = TableGet<AIHint>(s.p2->AI.AIHints.Ground, slot);
  AIPostAttack(s.p2);
  EXPECT_EQ(s.p2->AI.AIAttackPosted, 1);
  EXPECT_EQ(s.p1->AI.AIEventCount, 1);
  EXPECT_EQ(s.p1->AI.AIEvents[0].stateNo, 200);
  // Watched, predicted to hit and guarded standing (high and low guard flags).
  EXPECT_EQ(s.Run(6, false), "+B . . . . .");
  EXPECT_EQ(s.p1->AI.AIMode, kAIModeGuard);
  EXPECT_EQ(s.p1->AI.AIWatching, 1);
}

TEST(AIThink, OutsideTheFightEveryHeldButtonIsReleasedAndWithoutAnOpponentNothing) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  InputButtonsPush(&s.p1->Buttons, 2);
  InputButtonsPush(&s.p1->Buttons, 7);
  InputButtonsPop(&s.p1->Buttons);
  InputButtonsPop(&s.p1->Buttons);
  s.p2->Active = 0;
  EXPECT_EQ(s.Tick(), "");
  s.p2->Active = 1;
  Game->match.roundState = kRoundFight - 1;
  EXPECT_EQ(s.Tick(), "-F-c");
  // Forward and back both held: a guarding player keeps back.
  Game->match.roundState = kRoundFight;
  s.p1->AI.AILevel = 9;
  s.p1->Buttons.held[2] = s.p1->Buttons.held[4] = 1;
  s.p1->Guarding = 1;
  EXPECT_EQ(s.Tick().substr(0, 2), "-F");
}

TEST(AIEvents, TenEventsATickAndTheEleventhIsLost) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  for (int i = 0; i < 10; i++) EXPECT_EQ(AIPostEvent(s.p2, kAIEventAttackStarted, i, nullptr), 1);
  EXPECT_EQ(AIPostEvent(s.p2, kAIEventAttackStarted, 10, nullptr), 0);
  EXPECT_EQ(s.p1->AI.AIEventCount, 10);
  EXPECT_EQ(AIPostEvent(s.p1, kAIEventAttackStarted, 0, nullptr), 0) << "never to itself";

  EXPECT_EQ(AIEventFind(s.p1, s.p1, kAIEventAttackStarted).kind, kAIEventNone) << "another source";
  EXPECT_EQ(AIEventTake(s.p1, s.p2, kAIEventAttackStarted).stateNo, 0);
  EXPECT_EQ(AIEventFind(s.p1, nullptr, kAIEventAttackStarted).stateNo, 1) << "the first is consumed";
  EXPECT_EQ(s.p1->AI.AIEvents[0].kind, kAIEventConsumed);
  EXPECT_EQ(AIEventFind(s.p1, s.p2, kAIEventAttackEnded).kind, kAIEventNone);

  // An attack from a state type without a hint list carries state 0.
  s.p1->AI.AIEventCount = 0;
  s.p2->StateNo = 5000;
  s.p2->StateType = kStateTypeLie;
  AIPostAttack(s.p2);
  EXPECT_EQ(s.p1->AI.AIEvents[0].stateNo, 0);
  EXPECT_EQ(s.p1->AI.AIEvents[0].hints, nullptr);
}

TEST(AIPlanMove, WalksJumpsAndWalksWithoutAJumpArc) {
  ThinkScope s;
  ASSERT_TRUE(s.p1);
  Player *p = s.p1;
  struct Case {
    const char *what;
    float vy, g;
    int x, y;
    int kind0, x0, y0, kind1;
  };
  // The constants in the character's units, twice as large in the game's:
  // reach 190 and apex -160 there.
  const Case cases[] = {
      {"on the ground", -8.4f, 0.44f, 300, 0, 1, 300, 0, 0},
      {"within reach", -8.4f, 0.44f, 100, -50, 2, 100, -50, 0},
      {"within reach in game units only", -8.4f, 0.44f, 150, -50, 2, 150, -50, 0},
      {"out of reach, below the apex", -8.4f, 0.44f, 400, -100, 1, 282, 0, 2},
      {"out of reach, above the apex", -8.4f, 0.44f, 400, -200, 1, 305, 0, 2},
      {"no gravity", -8.4f, 0.0f, 400, -100, 1, 400, 0, 0},
      {"no jump height", 0.0f, 0.44f, 400, -100, 1, 400, 0, 0},
  };
  p->Const[kConstVelJumpFwdX].f = 2.5f;
  for (const Case &c : cases) {
    p->Const[kConstVelJumpY].f = c.vy;
    p->Const[kConstMoveYAccel].f = c.g;
    p->AI.AISteps[1].kind = 7;
    p->AI.AIStepIndex = 1;
    AIPlanMove(p, c.x, c.y);
    EXPECT_EQ(p->AI.AISteps[0].kind, c.kind0) << c.what;
    EXPECT_EQ(p->AI.AISteps[0].x, c.x0) << c.what;
    EXPECT_EQ(p->AI.AISteps[0].y, c.y0) << c.what;
    EXPECT_EQ(p->AI.AISteps[1].kind, c.kind1) << c.what;
    EXPECT_EQ(p->AI.AIStepIndex, 0) << c.what;
  }
}

// The attacker's reach against the defender's body: its learned body
// extents in a move, never its attack extents.
TEST(AIPredictHit, TheAttackersReachMeetsTheDefendersBody) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  auto box = [](float l, float t, float r, float b) {
    return AIStatBox{{l, (int)l, (int)l, 0}, {t, (int)t, (int)t, 0}, {r, (int)r, (int)r, 0}, {b, (int)b, (int)b, 0}};
  };
  // Player 2 at 40 facing left reaches 10 to 35 (Move200's attack box).
  s.p2->PosX = 40.0f;
  const AIHint attack = Move200();
  struct Case {
    const char *what;
    AIStatBox body, reach;  // player 1's move: its body and attack extents
    int hit;
  } cases[] = {
      {"body in reach, attack boxes away", box(-15, -60, 15, 0), box(40, -60, 70, 0), 100},
      {"body away, attack boxes in reach", box(-80, -60, -50, 0), box(-15, -60, 15, 0), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    AIHint own = Move200();
    own.BodyExtents = c.body;
    own.AttackExtents = c.reach;
    s.p1->StateNo = 200;
    s.p1->AI.AICurrentHint = &own;
    EXPECT_EQ(AIPredictHit(s.p1, s.p2, &attack), c.hit);
    s.p1->AI.AICurrentHint = nullptr;
  }
}

TEST(AIEnemyInGuardDist, AnotherPlayersAttackOnlyNeverTheOwn) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  s.p1->MoveType = kMoveTypeAttack;
  s.p1->HitDef.guardDist = 100;
  EXPECT_EQ(AIEnemyInGuardDist(s.p1), 0) << "its own attack";
  s.p2->MoveType = kMoveTypeAttack;
  s.p2->HitDef.guardDist = 60;  // 120 in the game's units, player 1 is 100 away
  EXPECT_EQ(AIEnemyInGuardDist(s.p1), 1);
  s.p2->HitDef.guardDist = 40;
  EXPECT_EQ(AIEnemyInGuardDist(s.p1), 0);
}

TEST(AIStepArrived, TheXTargetAndForAStandingJumpItsHeight) {
  ThinkScope s;
  ASSERT_TRUE(s.p1);
  Player *p = s.p1;
  AIBlock &ai = p->AI;
  ai.AISteps[0] = {1, 50, 0};
  ai.AIStepKind = 1;
  ai.AIStepStartX = 0;
  p->PosX = 48.0f;
  EXPECT_EQ(AIStepArrived(p, 0), 0);
  p->PosX = 49.0f;
  EXPECT_EQ(AIStepArrived(p, 0), 1) << "within one unit";
  ai.AIStepStartX = 50;
  p->PosX = 51.0f;
  EXPECT_EQ(AIStepArrived(p, 0), 1) << "a step that starts at its target is there at once";
  // A jump straight up to -100.
  ai.AISteps[1] = {2, 50, -100};
  ai.AIStepKind = 2;
  p->PosX = 50.0f;
  p->VelX = 0.0f;
  p->PosY = -90.0f;
  p->VelY = -2.0f;
  EXPECT_EQ(AIStepArrived(p, 1), 0);
  p->PosY = -100.0f;
  EXPECT_EQ(AIStepArrived(p, 1), 1);
  p->VelX = 3.0f;
  p->PosY = 0.0f;
  EXPECT_EQ(AIStepArrived(p, 1), 1) << "moving and at its x";
}

TEST(AICmdLists, NineLabelsAndOnlyLabelsInRangeTurnOn) {
  ThinkScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  int32_t list[kAICmdListSize] = {-1};
  for (int i = 0; i < 9; i++) EXPECT_EQ(AICmdListAppend(list, i == 4 ? 500 : i == 5 ? -2 : i), 1);
  EXPECT_EQ(AICmdListAppend(list, 9), 0);
  EXPECT_EQ(list[9], -1);
  int32_t copy[kAICmdListSize];
  AICmdListCopy(copy, list);
  EXPECT_EQ(copy[8], 8);
  EXPECT_EQ(copy[9], -1);

  AICmdListCopy(s.p1->AI.AIChosenCmds, list);
  AICmdListActivate(s.p1);
  for (int label = 0; label < kPlayerCmdLabels; label++)
    EXPECT_EQ(s.p1->CmdTimers[label], label < 9 && label != 4 && label != 5 ? 1 : 0) << label;

  // A helper of a computer-controlled root performs the root's labels; a
  // human's list is never used.
  Player *helper = s.Place(5, s.def, 1, 0.0f, 1);
  ASSERT_TRUE(helper);
  helper->IsHelper = 1;
  helper->Root = s.p1;
  AICmdListActivate(helper);
  EXPECT_EQ(helper->CmdTimers[8], 1);
  AICmdListCopy(s.p2->AI.AIChosenCmds, list);
  AICmdListActivate(s.p2);
  EXPECT_EQ(s.p2->CmdTimers[0], 0);

  // A performed record's label out of range is not handed over.
  AIHint move = Move200();
  move.CommandLabels[0] = 500;
  s.p1->AI.AIChosenHint = &move;
  s.p1->AI.AIMode = kAIModePerform;
  s.p1->AI.AIModeTime = 0;
  s.p1->AI.AILevel = 9;
  s.p1->MoveType = kMoveTypeAttack;
  s.Tick();
  EXPECT_EQ(s.p1->AI.AIChosenDone, 1);
  EXPECT_EQ(s.p1->AI.AIChosenCmds[0], -1);
}

// Player 2 learns move 200 of the fixture.
struct LearnScope : ThinkScope {
  void Start() {
    Player *p = p2;
    p->StateNo = 200;
    p->MoveType = kMoveTypeAttack;
    p->Ctrl = 0;
    p->AI.AIFromStateNo = 0;
    p->AI.AIFromStateType = kStateTypeStand;
    p->AI.AIFromCtrl = 1;
    p->AI.AIMoveCmds[0] = 0;
    p->AI.AIMoveCmds[1] = -1;
    PlayerChangeAnim(p, 200);
    EXPECT_EQ(AILearnSnapshot(p), 1);
  }
  // One tick of the move: the HitDef's serial (0: inactive) and damage, the contact.
  void Observe(int serial, int damage, int contact) {
    p2->HitDef.active = serial != 0;
    if (serial) p2->HitDef.serial = serial;
    p2->HitDef.damage = damage;
    p2->MoveContact = contact;
    AILearnObserve(p2, 1);
  }
  void End() {
    p2->MoveType = kMoveTypeIdle;
    p2->Ctrl = 1;
    AILearnObserve(p2, 1);
  }
  const AIHint *Stored() { return (const AIHint *)TableFindItem(p2->AI.AIHints.Ground, 0, 200); }
};

TEST(AILearn, AMoveIsObservedAndStored) {
  LearnScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  s.Start();
  s.p2->HitDef.hitFlag = 62;
  s.p2->HitDef.guardFlag = 4;
  s.Observe(7, 10, 0);  // tick 0: active, counted once however long it stays
  s.Observe(7, 10, 0);
  s.Observe(7, 10, 0);
  s.Observe(0, 0, 1);   // tick 3: guarded, which the contact kind keeps
  s.p2->PosX = 90.0f;   // 10 forward for a player facing left
  s.Observe(8, 5, 2);   // tick 4: a new activation, and a hit
  s.Observe(0, 0, 2);
  s.End();              // tick 6: idle with control
  const AIHint *h = s.Stored();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Damage.average, 15.0f) << "damage summed by serial";
  EXPECT_EQ(h->FirstAttack.time.average, 0.0f);
  EXPECT_EQ(h->LastAttack[0].time.average, 2.0f);
  EXPECT_EQ(h->LastAttack[1].time.average, 4.0f) << "the first non-zero contact kind is kept";
  EXPECT_EQ(h->LastAttack[1].x.average, 10.0f);
  EXPECT_EQ(h->LastAttack[2].time.average, 0.0f);
  EXPECT_EQ(h->MoveEnd[1].time.average, 6.0f);
  EXPECT_EQ(h->ControlRegained[1].time.average, 6.0f);
  // The box is 10..60 in game units (the fixture's 5..30, doubled).
  EXPECT_EQ(h->AttackExtents.left.average, 10.0f);
  EXPECT_EQ(h->AttackExtents.right.average, 70.0f) << "reaching 60 from 10 ahead";
  EXPECT_EQ(h->HitFlag, 62);
  EXPECT_EQ(h->GuardFlag, 4);
  EXPECT_EQ(h->SituationCount, 1);
  EXPECT_EQ(h->CommandLabels[0], 0);
  EXPECT_EQ(h->CommandLabels[1], -1);
  EXPECT_EQ(s.p2->AI.AISnap.phase, 0);

  // The same move again is merged into the record.
  s.p2->PosX = 100.0f;
  s.Start();
  EXPECT_EQ(s.p2->AI.AICurrentHint, h);
  s.Observe(9, 20, 0);
  s.End();
  EXPECT_EQ(s.p2->AI.AIHints.Ground->count, 1);
  EXPECT_FLOAT_EQ(s.Stored()->Damage.average, 0.95f * 15.0f + 0.05f * 20.0f);
}

TEST(AILearn, MovesWithoutAnAttackOrInterruptedAreNotStored) {
  LearnScope s;
  ASSERT_TRUE(s.p1 && s.p2);
  s.Start();
  s.Observe(0, 0, 0);
  s.End();
  EXPECT_EQ(s.Stored(), nullptr) << "never active";
  s.Start();
  s.Observe(3, 10, 0);
  s.p2->MoveType = kMoveTypeHit;
  AILearnObserve(s.p2, 1);
  EXPECT_EQ(s.Stored(), nullptr) << "hit out of it";
  EXPECT_EQ(s.p2->AI.AISnap.phase, 0);
}

TEST(AILearn, BodyExtentsOfAStandingPlayerWiden) {
  ThinkScope s;
  ASSERT_TRUE(s.p1);
  Player *p = s.p1;
  p->StateNo = 0;
  ClsnList *body = p->Anim->currentElem->clsn2;
  ASSERT_NE(body, nullptr);
  body->boxes[0] = ClsnBox{-20, -60, 20, 0};
  AIBodyExtents(p);
  body->boxes[0] = ClsnBox{-25, -50, 15, 0};
  AIBodyExtents(p);
  const AIStatBox &b = p->AI.AIHints.BodyExtents[0];
  EXPECT_EQ(b.left.average, -25.0f);
  EXPECT_EQ(b.right.average, 20.0f);
  EXPECT_EQ(b.top.average, -60.0f);
  EXPECT_EQ(p->AI.AIHints.BodyExtents[1].left.average, -FLT_MAX) << "only the block of the state stood in";
}

}  // namespace
