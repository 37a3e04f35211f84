// Hits between the two fixture players of a match: the damage rules, the
// guard and its chip KO, the get-hit states of standing, airborne and lying
// defenders, the KO launch, hits from behind, sparks, targets, shakes and
// palette effects, and reversals catching attacks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/sound/sound_test_util.h"
#include "tests/support/tempdir.h"

namespace {

// A plain standing normal attack: 10 damage, high hits, every sound, spark,
// distance and state change left out.
HitDef PlainHit() {
  HitDef h{};
  h.active = 1;
  h.affectTeam = 2;
  h.attr = kHitAttrStand | kHitAttrNA;
  h.serial = 7;
  h.id = 3;
  h.chainId = -1;
  h.noChainId[0] = h.noChainId[1] = -1;
  h.kill = h.guardKill = h.fallKill = 1;
  h.damage = 10;
  h.guardDamage = 2;
  h.numHits = 1;
  h.hitSoundGroup = h.guardSoundGroup = -1;
  h.guardFlag = kHitFlagHigh | kHitFlagLow;
  h.hitFlag = kHitFlagDefaultSet;
  h.priority = 4;
  h.p1StateNo = h.p2StateNo = -1;
  h.p1PauseTime = 5;
  h.p2ShakeTime = 7;
  h.guardP1PauseTime = 3;
  h.guardP2ShakeTime = 4;
  h.animType = kHitAnimLight;
  h.fallAnimType = kHitAnimBack;
  h.airAnimType = kHitAnimLight;
  h.fallXVelocity = kNotGivenFloat;
  h.fallYVelocity = -4.5f;
  h.sparkNo = h.guardSparkNo = -1;
  h.minDistX = h.minDistY = h.maxDistX = h.maxDistY = kHitDistNotGiven;
  h.groundType = h.airType = kHitHeightHigh;
  h.groundHitTime = 10;
  h.groundSlideTime = 6;
  h.groundVelX = -4.0f;
  h.groundVelY = 0.0f;
  h.airHitTime = 20;
  h.airVelX = -3.0f;
  h.airVelY = -2.0f;
  h.downBounce = 1;
  h.downHitTime = 25;
  h.downVelX = -1.0f;
  h.downVelY = 0.0f;
  h.guardVel = -5.0f;
  h.guardHitTime = 9;
  h.guardSlideTime = 8;
  h.guardCtrlTime = 8;
  h.airGuardVelX = -2.0f;
  h.airGuardVelY = -1.0f;
  h.yAccel = kNotGivenFloat;
  h.palFX.color = 256;
  for (int32_t &m : h.palFX.mul) m = 256;
  return h;
}

// The warning ring's lines joined, so a wrapped warning reads whole.
bool DebugTextHas(const std::string &text) {
  const Clipboard *ring = Game->debugText;
  std::string all;
  for (int i = 0; ring && i < ring->lineCount; i++) all += ring->lines[i];
  return all.find(text) != std::string::npos;
}

class Hits : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};
  Player *a = nullptr, *d = nullptr;

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  void SetUp() override {
    MatchFixtureStart(dir);
    if (HasFatalFailure()) return;
    GameVars &g = *Game;
    g.match.roundState = kRoundFight;
    for (auto &side : g.match.winIconKind)
      for (int32_t &k : side) k = -1;
    g.explods = ExplodPoolCreate(8, nullptr);
    ASSERT_NE(g.explods, nullptr);
    a = g.players.players[1];
    d = g.players.players[2];
    for (Player *p : {a, d}) {
      p->Life = p->LifeMax = 1000;
      p->DefenceMul = p->AttackMul = 1.0f;
      p->StateType = kStateTypeStand;
      p->StateNo = 0;
      p->MoveType = kMoveTypeIdle;
      p->ScreenEdgeLeft = -1000;
      p->ScreenEdgeRight = 1000;
      p->ScreenScale = 1.0f;
    }
    a->PosX = -20.0f;
    a->Facing = 1;
    a->MoveType = kMoveTypeAttack;
    a->HitDef = PlainHit();
    d->PosX = 20.0f;
    d->Facing = -1;
    a->PendingFacing = d->PendingFacing = 0;
  }

  // Both show action 200, whose attack box reaches 5..30 in front: d
  // attacks into a with a plain hit, which a's definition reverses.
  void ReversalScene() {
    PlayerChangeAction(a, 200);
    PlayerChangeAction(d, 200);
    d->PosX = 10.0f;
    d->MoveType = kMoveTypeAttack;
    d->HitDef = PlainHit();
    d->HitDef.serial = 11;
    a->HitDef.reversalAttr = kHitAttrStates | kHitAttrNA;
    a->MoveType = kMoveTypeIdle;
  }

  void TearDown() override {
    if (Game) {
      ExplodPoolFree(Game->explods);
      Game->explods = nullptr;
    }
    MatchFixtureEnd();
  }
};

// ============================================================================
// Damage
// ============================================================================

TEST_F(Hits, DamageIsScaledByDefenceAndStopsAtOneLifeWithoutKill) {
  struct Case {
    int damage, kill, life, pending;
    float defence;
    int queued;
  } cases[] = {
      {10, 1, 100, 0, 0.5f, 5},           // 10 x 0.5
      {1, 1, 100, 0, 0.1f, 1},            // rounds to 0, but a hit takes at least 1
      {10, 0, 3, 2, 1.0f, 0},             // 2 pending already leave 1 life
      {50, 0, 100, 30, 1.0f, 50},         // 20 left: all of it
      {10, 0, 3, 0, 1.0f, 2},             // kill 0 leaves 1 life
      {2000000000, 1, 100, 2000000000, 1.0f, 2000000000},  // no 32-bit wrap of the total
  };
  for (const Case &c : cases) {
    d->Life = c.life;
    d->GetHit.Damage = c.pending;
    d->DefenceMul = c.defence;
    EXPECT_EQ(HitDamage(d, c.damage, c.kill), c.queued) << c.damage << " against " << c.life << " life";
  }
}

TEST_F(Hits, AHitQueuesTheAttackersScaledDamageAndLargeTotalsClamp) {
  // The attack multiplier is applied when the hit definition is evaluated;
  // the defence multiplier when the hit lands.
  a->HitDef.damage = 20;
  d->DefenceMul = 0.5f;
  HitApply(a, d);
  EXPECT_EQ(d->GetHit.Damage, 10);
  EXPECT_EQ(d->StateNo, 5000);
  EXPECT_EQ(d->MoveType, kMoveTypeHit);
  EXPECT_EQ(d->GetHit.HitShakeTime, 7);
  EXPECT_EQ(a->HitPausePending, 5);
  EXPECT_EQ(a->MoveContact, 2);
  EXPECT_EQ(a->ComboHits, 1);
  EXPECT_EQ(Game->match.combo[0].hits, 1);
  EXPECT_EQ(d->GetHit.LastHitSerial[a->PlayerNo], 7);
  ASSERT_NE(PlayerTargetFind(a->Targets, d), nullptr);

  // Pending damage near the int limit: the KO test and the sum do not wrap.
  a->HitDef.serial = 8;
  d->GetHit.HitLockTime = 0;
  d->DefenceMul = 1.0f;
  d->GetHit.Damage = 2000000000;
  a->HitDef.damage = 2000000000;
  a->HitDef.kill = 1;
  HitApply(a, d);
  EXPECT_EQ(d->GetHit.Damage, d->Life) << "a knock-out queues the whole life";
  EXPECT_EQ(d->GetHit.Fall, 1);
}

TEST_F(Hits, KillZeroHitLeavesOneLife) {
  d->Life = 3;
  a->HitDef.kill = 0;
  HitApply(a, d);
  EXPECT_EQ(d->GetHit.Damage, 2);
  EXPECT_EQ(d->GetHit.Fall, 0) << "no knock-out";
  EXPECT_EQ(Game->match.winIconKind[0][0], -1);
}

TEST_F(Hits, HitCountRisesOncePerTickAndUniqueHitsEveryTime) {
  Game->runtime.gameTime = 40;
  a->LastHitTick = 39;
  HitApply(a, d);
  a->HitDef.serial++;
  HitApply(a, d);  // a second hit in the same tick
  EXPECT_EQ(a->HitCount, 1);
  EXPECT_EQ(a->UniqHitCount, 2);
  EXPECT_EQ(d->GetHit.HitCount, 2);
  EXPECT_EQ(a->LastHitTick, 40);
}

TEST_F(Hits, AThrowLocksBothAndACorneredDefenderPushesTheAttackerBack) {
  a->HitDef.attr = kHitAttrStand | kHitAttrNT;
  a->HitDef.groundCornerPushVelOff = -6.0f;
  d->ScreenEdgeRight = 23;  // 3 units from the edge
  HitApply(a, d);
  EXPECT_EQ(a->GetHit.HitLockTime, 6);
  EXPECT_EQ(d->GetHit.HitLockTime, 6);
  EXPECT_FLOAT_EQ(a->PushBack.velX, -6.0f);
  EXPECT_FLOAT_EQ(a->PushBack.mulX, 0.7f);
  EXPECT_EQ(a->PushBack.time, -1);

  // Locked: the next hit does nothing.
  a->HitDef.serial++;
  d->StateNo = 0;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 0);
}

TEST_F(Hits, AnOverrideTakesTheHitOrVoidsAThrow) {
  HitOverrideSlot &slot = d->GetHit.HitOverrides[0];
  slot = HitOverrideSlot{1, kHitAttrStand | kHitAttrNA | kHitAttrNT, 700, -1, 0};
  a->HitDef.p2GetP1State = 1;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 0) << "a throw into the attacker's states is ignored";
  EXPECT_EQ(a->MoveContact, 0);
  EXPECT_EQ(d->GetHit.Damage, 0);

  a->HitDef.p2GetP1State = 0;
  d->Life = 5;  // an override never knocks out
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 700);
  EXPECT_EQ(d->GetHit.Fall, 0);
  EXPECT_EQ(a->MoveContact, 2);
  EXPECT_EQ(PlayerTargetFind(a->Targets, d), nullptr) << "no target entry under an override";
}

// ============================================================================
// Guards
// ============================================================================

TEST_F(Hits, AGuardChipsAndAChipKOLandsAsAHitWithTheChipIcon) {
  d->Guarding = 1;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 150);
  EXPECT_EQ(d->GetHit.Guarded, 1);
  EXPECT_EQ(d->GetHit.Damage, 2);
  EXPECT_EQ(d->GetHit.HitShakeTime, 4);
  EXPECT_EQ(d->GetHit.HitTime, 9);
  EXPECT_FLOAT_EQ(d->GetHit.XVel, 5.0f);
  EXPECT_EQ(a->MoveContact, 1);
  EXPECT_EQ(a->HitPausePending, 3);

  // The guard damage would take the last life: the guard fails.
  a->HitDef.serial = 8;
  d->GetHit.Damage = 0;
  d->Life = 2;
  d->StateNo = 0;
  d->MoveType = kMoveTypeIdle;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 5000);
  EXPECT_EQ(d->GetHit.Guarded, 0);
  EXPECT_EQ(d->GetHit.Fall, 1);
  EXPECT_EQ(d->GetHit.Damage, 2);
  EXPECT_EQ(Game->match.winIconKind[0][0], kWinIconChip);
}

// A guard flag with D accepts a lying defender, who has no guard state: the
// hit lands unguarded with a warning, and the match goes on.
TEST_F(Hits, AGuardOnALyingDefenderIsRefusedWithAWarning) {
  struct Fatal {
    std::string message;
  };
  ErrorExitHook = [](const char *message) { throw Fatal{message}; };
  ClipboardPrint(Game->debugText, "%s", "");
  d->Guarding = 1;
  d->StateType = kStateTypeLie;
  a->HitDef.guardFlag |= kHitFlagDown;
  try {
    HitApply(a, d);
  } catch (const Fatal &fatal) {
    ADD_FAILURE() << "the hit ended the program: " << fatal.message;
  }
  ErrorExitHook = nullptr;
  EXPECT_EQ(d->StateNo, 5080) << "the down get-hit state";
  EXPECT_EQ(d->GetHit.Guarded, 0);
  EXPECT_EQ(d->GetHit.Damage, 10) << "the hit's damage, not the guard's";
  EXPECT_EQ(a->MoveContact, 2);
  EXPECT_TRUE(DebugTextHas("Guard state error: wrong move type")) << "one warning in the debug text";
}

// A guard velocity left out (the marker of "n") pushes the guarding defender
// nowhere.
TEST_F(Hits, AGuardVelocityLeftOutPushesNothing) {
  d->Guarding = 1;
  a->HitDef.guardVel = kNotGivenFloat;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 150);
  EXPECT_EQ(d->GetHit.XVel, 0.0f);
}

// ============================================================================
// Get-hit states
// ============================================================================

TEST_F(Hits, GetHitStateFollowsTheDefendersSituation) {
  struct Case {
    const char *name;
    int stateType;
    float posY, velY;
    int groundType, airType;
    float groundVelY, downVelY;
    int state, hitTime;
    float xVel, yVel, yOff;
  } cases[] = {
      {"standing", kStateTypeStand, 0, 0, kHitHeightHigh, kHitHeightHigh, 0.0f, 0.0f, 5000, 10, 4.0f, 0.0f, 0},
      {"standing, sent up", kStateTypeStand, 0, 0, kHitHeightHigh, kHitHeightHigh, -4.0f, 0.0f, 5000, 20, 4.0f,
       -4.0f, 0},
      {"crouching", kStateTypeCrouch, 0, 0, kHitHeightLow, kHitHeightHigh, 0.0f, 0.0f, 5010, 10, 4.0f, 0.0f, 0},
      {"tripped", kStateTypeStand, 0, 0, kHitHeightTrip, kHitHeightHigh, 0.0f, 0.0f, 5070, 10, 4.0f, 0.0f, 0},
      {"in the air", kStateTypeAir, -50, 0, kHitHeightHigh, kHitHeightHigh, 0.0f, 0.0f, 5020, 20, 3.0f, -2.0f, 0},
      {"falling past lying", kStateTypeLie, -5, 0, kHitHeightHigh, kHitHeightHigh, 0.0f, 0.0f, 5020, 20, 3.0f,
       -2.0f, 0},
      {"lying down", kStateTypeLie, 0, 0, kHitHeightHigh, kHitHeightHigh, 0.0f, 0.0f, 5080, 25, 1.0f, 0.0f, 0},
      // down.velocity 5, n: the vertical velocity is the defender's own.
      {"lying, y not given", kStateTypeLie, 0, -3, kHitHeightHigh, kHitHeightHigh, 0.0f, kNotGivenFloat, 5080, 20,
       -5.0f, -3.0f, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    d->StateType = c.stateType;
    d->PosY = c.posY;
    d->VelY = c.velY;
    d->StateNo = 0;
    d->MoveType = kMoveTypeIdle;
    d->GetHit.YOff = 0;
    d->GetHit.HitLockTime = 0;
    a->HitDef.serial++;
    a->HitDef.groundType = c.groundType;
    a->HitDef.airType = c.airType;
    a->HitDef.groundVelY = c.groundVelY;
    a->HitDef.downVelY = c.downVelY;
    a->HitDef.downVelX = c.downVelY == kNotGivenFloat ? 5.0f : -1.0f;
    HitApply(a, d);
    EXPECT_EQ(d->StateNo, c.state);
    EXPECT_EQ(d->PrevStateNo, 0);
    EXPECT_EQ(d->GetHit.HitTime, c.hitTime);
    EXPECT_FLOAT_EQ(d->GetHit.XVel, c.xVel);
    EXPECT_FLOAT_EQ(d->GetHit.YVel, c.yVel);
    EXPECT_FLOAT_EQ(d->GetHit.YOff, c.yOff);
  }

  // A height type of None for the situation: no state at all.
  d->StateType = kStateTypeAir;
  d->PosY = -50;
  d->StateNo = 0;
  d->MoveType = kMoveTypeIdle;
  a->HitDef.serial++;
  a->HitDef.airType = kHitHeightNone;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 0);
  EXPECT_EQ(d->MoveType, kMoveTypeIdle);
}

TEST_F(Hits, AKnockOutLaunchesTheDefender) {
  d->Life = 5;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 5000);
  EXPECT_EQ(d->GetHit.Fall, 1);
  EXPECT_EQ(d->GetHit.AnimType, kHitAnimBack) << "the fall animation";
  // Away at 4 x 0.66 + 2.5, upwards at the launch limit of -6.
  EXPECT_FLOAT_EQ(d->GetHit.XVel, 4.0f * 0.66f + 2.5f);
  EXPECT_FLOAT_EQ(d->GetHit.YVel, -6.0f);
  EXPECT_EQ(d->GetHit.HitTime, 20) << "launched: the air hit time";
  EXPECT_EQ(Game->match.winIconKind[0][0], kWinIconNormal);

  // In the air the limit is -3.
  d->GetHit.HitLockTime = 0;
  d->GetHit.Damage = 0;
  d->StateType = kStateTypeAir;
  d->PosY = -40;
  a->HitDef.serial++;
  a->HitDef.airVelY = -0.5f;
  HitApply(a, d);
  EXPECT_EQ(d->StateNo, 5020);
  EXPECT_FLOAT_EQ(d->GetHit.YVel, -3.0f);
}

TEST_F(Hits, AHitFromBehindSwapsHighAndLow) {
  a->HitDef.animType = kHitAnimMedium;
  HitApply(a, d);
  EXPECT_EQ(d->GetHit.GroundType, kHitHeightHigh) << "from the front";

  d->Facing = 1;  // turned away from the attacker
  d->GetHit.HitLockTime = 0;
  d->MoveType = kMoveTypeIdle;
  a->HitDef.serial++;
  HitApply(a, d);
  EXPECT_EQ(d->GetHit.GroundType, kHitHeightLow);
  EXPECT_EQ(d->GetHit.AirType, kHitHeightLow);

  // Back, Up and DiagUp reactions are never swapped.
  d->GetHit.HitLockTime = 0;
  a->HitDef.serial++;
  a->HitDef.animType = kHitAnimUp;
  HitApply(a, d);
  EXPECT_EQ(d->GetHit.GroundType, kHitHeightHigh);
}

// ============================================================================
// Spark, targets, shake and palette effect
// ============================================================================

TEST_F(Hits, TheSparkGoesIntoThePlayerExplodPool) {
  a->HitDef.sparkNo = 0;  // the character's action 0, 20 ticks long
  a->HitDef.sparkNoOwn = 1;
  a->Facing = -1;
  HitApply(a, d);
  ASSERT_EQ(Game->explods->activeCount, 1);
  const Explod &e = Game->explods->records[0];
  EXPECT_EQ(e.layer, 2);
  EXPECT_EQ(e.removeTime, 20);
  EXPECT_EQ(e.pauseMoveTime, 20);
  EXPECT_EQ(e.ownerId, 0);
  EXPECT_EQ(e.flip & kExplodFlipH, kExplodFlipH) << "mirrored for an attacker facing left";
  ASSERT_NE(e.anim, nullptr);
  EXPECT_EQ(e.anim->layer, nullptr);

  // The character has no spark 2 (its default): nothing is made.
  d->GetHit.HitLockTime = 0;
  a->HitDef.serial++;
  a->HitDef.sparkNo = -2;
  HitApply(a, d);
  EXPECT_EQ(Game->explods->activeCount, 1);
}

TEST_F(Hits, ABoundTargetOfTheDefenderFallsInto5050WithAWarning) {
  // d holds a as a bound target; hitting d lets it go.
  TargetEntry held{};
  held.Target = a;
  held.LastBindTime = 5;
  ASSERT_GE(TableAdd(d->Targets, &held, a->PlayerNo, 0), 0);
  a->StateNo = 0;
  HitApply(a, d);
  EXPECT_EQ(PlayerTargetFind(d->Targets, a), nullptr);
  EXPECT_EQ(a->StateNo, 5050);
  EXPECT_EQ(a->PrevStateNo, 0);
  EXPECT_TRUE(DebugTextHas("changed to invalid state 5050 (from state 0)"));
}

TEST_F(Hits, TheShakeAndThePaletteEffectAreTaken) {
  HitApply(a, d);
  EXPECT_EQ(Game->runtime.shake.duration, 0) << "no shake given";
  EXPECT_EQ(d->PalFX.duration, 0) << "no palette effect given";

  a->HitDef.envShake = EnvShakeState{0, 12, 0, 60.0f, -4.0f, 90.0f};
  a->HitDef.palFX.duration = 8;
  a->HitDef.palFX.add[0] = 40;
  a->HitDef.serial++;
  d->GetHit.HitLockTime = 0;
  HitApply(a, d);
  EXPECT_EQ(Game->runtime.shake.duration, 12);
  EXPECT_FLOAT_EQ(Game->runtime.shake.ampl, -4.0f);
  EXPECT_FLOAT_EQ(Game->runtime.shake.phase, 90.0f);
  EXPECT_EQ(d->PalFX.duration, 8);
  EXPECT_EQ(d->PalFX.add[0], 40);
}

TEST_F(Hits, ACenteredDefendersHitSoundIsBalanced) {
  const std::string capture = dir.File("hit.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  {
    ASSERT_EQ(SndOpen(8), 1) << SDL_GetError();
    SndList *list = SndListCreate(1);
    ASSERT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(300)), 5, 0), 1);
    a->Char->Sounds = list;
    a->Char->Volume = 0;
    Game->sound.soundEnabled = 1;
    Game->sound.wavVolume = 255;
    Game->config.stereoEffects = 1;
    Game->config.panningWidth = 240;
    a->HitDef.hitSoundGroup = 5;
    a->HitDef.hitSoundSource = 0;  // the character's own sounds
    d->ScreenX = 160.0f;            // the middle of the 320-wide screen
    HitApply(a, d);
    EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
    SndStopAll();
    a->Char->Sounds = nullptr;
    SndListFree(list);
    SndClose();
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  double energy = 0;
  const double leftShare = CaptureLeftShare(ReadCapture(capture), &energy);
  ASSERT_GT(energy, 1e6) << "the hit was heard";
  EXPECT_NEAR(leftShare, 0.5, 0.02);
}

// ============================================================================
// Reversals
// ============================================================================

TEST_F(Hits, AReversalCatchesAnAttackOnceWithHitOnce) {
  ReversalScene();
  d->GetHit.HitBy = kHitAttrStand;  // as a HitBy controller left it
  a->HitDef.hitOnce = 1;
  ASSERT_EQ(HitReversalCheck(a, d), 1);
  EXPECT_EQ(HitReversalCheck(d, a), 0) << "a plain hit definition reverses nothing";
  HitReversalApply(a, d);
  EXPECT_EQ(d->HitDef.active, 0) << "the caught attack cannot hit this tick";
  EXPECT_EQ(d->GetHit.HitBy, kHitAttrAll);
  EXPECT_EQ(d->MoveContact, 4);
  EXPECT_EQ(d->GetHit.HitLockTime, 6);
  EXPECT_EQ(d->StateNo, 0) << "a reversal gives no get-hit state";
  EXPECT_EQ(a->MoveContact, 2);
  EXPECT_EQ(a->HitCount, 1);
  EXPECT_EQ(a->HitPausePending, 5);
  EXPECT_EQ(d->HitPausePending, 7);
  EXPECT_EQ(a->HitDef.hitOnceUsed, 1);

  // A new attack of the same player is not reversed again by that definition.
  d->HitDef.active = 1;
  d->HitDef.serial = 12;
  HitReversalApply(a, d);
  EXPECT_EQ(a->HitCount, 1);
  EXPECT_EQ(d->HitDef.active, 1);

  // A kick (SA) is not named by the reversal's attribute.
  a->HitDef.hitOnceUsed = 0;
  d->HitDef.attr = kHitAttrStand | kHitAttrSA;
  d->GetHit.LastHitSerial[a->PlayerNo] = 0;
  EXPECT_EQ(HitReversalCheck(a, d), 0);
}

// ============================================================================
// Numbers at the ends of the int range
// ============================================================================

// A hit or a reversal whose numbers lie at the ends of the int range: the
// hit lock after the pause and the juggle points left saturate.
struct EndCase {
  const char *name;
  bool reversal;  // a reverses d's attack; otherwise a hits d
  void (*set)(HitDef &own, Player *a, Player *d);
  void (*check)(Player *a, Player *d);
};

void PrintTo(const EndCase &c, std::ostream *out) { *out << c.name; }

int JugglePointsLeft(Player *owner, Player *target) {
  const TargetEntry *entry = PlayerTargetFind(owner->Targets, target);
  return entry ? entry->JugglePoints : -1;
}

// A throw at the longest pause locks both players to the end of the range.
void LongestThrow(HitDef &h, Player *, Player *) {
  h.attr = kHitAttrStand | kHitAttrNT;
  h.p1PauseTime = INT32_MAX;
}
void BothLockedLongest(Player *a, Player *d) {
  EXPECT_EQ(a->GetHit.HitLockTime, INT32_MAX);
  EXPECT_EQ(d->GetHit.HitLockTime, INT32_MAX);
}

const EndCase kEndCases[] = {
    {"ThrowAtTheLongestPause", false, LongestThrow, BothLockedLongest},
    {"FallingHitAtTheLowestJuggleCost", false,
     [](HitDef &h, Player *a, Player *) {
       h.hitFlag |= kHitFlagFall;
       a->JuggleCost = INT32_MIN;
     },
     [](Player *a, Player *d) { EXPECT_EQ(JugglePointsLeft(a, d), INT32_MAX); }},
    {"ThrowReversalAtTheLongestPause", true, LongestThrow, BothLockedLongest},
    {"FallingReversalAtTheLowestJuggle", true,
     [](HitDef &h, Player *, Player *) {
       h.hitFlag |= kHitFlagFall;
       h.juggle = INT32_MIN;
     },
     [](Player *a, Player *d) { EXPECT_EQ(JugglePointsLeft(a, d), INT32_MAX); }},
    {"HitSoundFarPastTheLeftEdge", false,
     [](HitDef &h, Player *a, Player *d) {
       h.hitSoundGroup = h.hitSoundNumber = 0;
       if (!a->Char->Sounds) a->Char->Sounds = SndListCreate(1);  // freed with the character
       d->ScreenX = -3.0e9f;
     },
     [](Player *, Player *d) { EXPECT_EQ(d->MoveType, kMoveTypeHit); }},
};

class HitsAtTheEnds : public Hits, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HitsAtTheEnds, SaturateAtTheEndsOfTheIntRange) {
  const EndCase &c = GetParam();
  c.set(a->HitDef, a, d);
  if (c.reversal) {
    ReversalScene();
    ASSERT_EQ(HitReversalCheck(a, d), 1);
    HitReversalApply(a, d);
    EXPECT_EQ(d->MoveContact, 4) << "the attack was reversed";
  } else {
    HitApply(a, d);
    EXPECT_EQ(a->MoveContact, 2) << "the hit landed";
  }
  c.check(a, d);
}

INSTANTIATE_TEST_SUITE_P(Hits, HitsAtTheEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

}  // namespace
