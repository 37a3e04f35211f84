// Projectiles: the Projectile controller's launch (defaults, warnings, the
// owner, the damage scale, a full list), one tick of a projectile (motion,
// pause freezes, bounds, its own hit pause, the end animation), the contacts
// of the collision pass (attacks on projectiles, hits spent once a tick, miss
// time, cancels by priority, overrides) and the HitOverride controller.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/anim/anim_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/sound/sound_test_util.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/tempdir.h"

namespace {

// Action 0: the players' three-element action; 100 the flight, with attack
// and body boxes, two elements; 101 the three-tick end animation.
const char *const kAnims =
    "[Begin Action 0]\n0,0, 0,0, 2\n0,0, 0,0, 2\n0,0, 0,0, 2\n"
    "[Begin Action 100]\nClsn2: 1\nClsn2[0] = -10,-10,10,10\nClsn1: 1\nClsn1[0] = -10,-10,10,10\n"
    "0,0, 0,0, 2\n0,0, 0,0, 2\n"
    "[Begin Action 101]\n0,0, 0,0, 3\n";

// The harness with animations, five-slot projectile lists and target tables
// for the players, and no pause running.
struct ProjMatch : SCtrlHarness {
  // The players' animations and the projectile lists are built on this set by raw pointer, so it
  // has to outlive them. It does, because the destructor body frees them before this member is
  // destroyed.
  SetPtr anims = ParseAnim(kAnims);

  ProjMatch() {
    Game->match.pauseIndex = kPauseNone;
    m.chars[0].EngineVersion = m.chars[1].EngineVersion = kSCtrlVersion10;
    for (Player *p : {m.p1, m.p2, m.helper}) Equip(p);
  }
  // The partner is null unless a test has added one, hence the check. A test that frees a list
  // itself must also null the player's pointer, or the same list is handed to ProjListFree twice.
  ~ProjMatch() {
    for (Player *p : {m.p1, m.p2, m.helper, partner}) {
      if (!p) continue;
      ProjListFree(p->Projectiles);
      AnimInstFree(p->Anim);
      TableFree(p->Targets);
    }
  }
  // Allocates an animation, a projectile list and a target table without freeing earlier ones, so
  // it may run only once for a player. Both multipliers are 1, so a damage of 10 reaches the
  // defender as 10.
  void Equip(Player *p) {
    p->Anim = AnimInstCreate(anims.get(), nullptr);
    AnimInstChangeAction(p->Anim, 0);
    AnimInstStep(p->Anim);
    p->Projectiles = ProjListCreate(5, anims.get(), nullptr);
    p->Targets = TableCreate(kPlayerTargetSlots, sizeof(TargetEntry));
    p->StateType = kStateTypeStand;
    p->DefenceMul = p->AttackMul = 1.0f;
    // Full masks let every attack attribute through. A projectile hit narrows NotHitBy, so a test
    // that wants a later hit on the same defender has to put the full mask back.
    p->GetHit.HitBy = p->GetHit.NotHitBy = kHitAttrAll;
  }
  Player *EnemyPartner() {
    Player *p = AddPartner();
    // The list tells whether the partner is already equipped, so a second call does not leak a
    // second set.
    if (!p->Projectiles) Equip(p);
    p->TeamSide = 2;
    return p;
  }

  // A moving projectile of player at x with the flight animation, bounds far
  // away, one hit, removed when spent, ending with action 101.
  static Projectile Record(Player *owner, float x) {
    // Zeroed first, so the velocity is 0 and the projectile stays where it was put unless a test
    // sets velX. Below come the fields for which 0 would be wrong, such as multipliers and scales
    // of 1 and -1 for no remove time.
    Projectile r{};
    r.state = kProjMoving;
    r.teamSide = owner->TeamSide;
    r.facing = 1;
    r.hitsLeft = 1;
    r.priority = 1;
    r.removeOnHit = 1;
    r.removeTime = -1;
    r.hitAnim = r.remAnim = r.cancelAnim = 101;
    r.posX = x;
    r.velMulX = r.velMulY = 1.0f;
    r.scaleX = r.scaleY = r.drawScale = 1.0f;
    // Limits this wide keep the bounds test out of the way. A test about bounds narrows just the
    // one it needs.
    r.stageLeft = r.heightLow = -100000;
    r.stageRight = r.heightHigh = 100000;
    r.edgeBound = 100000;
    r.hitDef.affectTeam = 2;
    r.hitDef.attr = kHitAttrStand | kHitAttrNP;
    r.hitDef.hitFlag = kHitFlagDefaultSet;
    r.hitDef.guardFlag = 0;
    r.hitDef.damage = 10;
    r.hitDef.groundType = r.hitDef.airType = kHitHeightHigh;
    r.hitDef.juggle = -1;
    r.hitDef.p1StateNo = r.hitDef.p2StateNo = -1;
    r.hitDef.sparkNo = r.hitDef.guardSparkNo = -1;
    return r;
  }
  // Skips the controller and its key parsing, and hands the record straight to ProjLaunch. The
  // pointer leads into the list's table, so later updates and contacts show through it; it must
  // not be read once the slot is freed. A negative slot means the launch was refused and gives
  // null.
  Projectile *Launch(Player *owner, const Projectile &r, int action = 100) {
    const int slot = ProjLaunch(owner->Projectiles, owner, &r, action);
    return slot < 0 ? nullptr : TableGet<Projectile>(owner->Projectiles->table, slot);
  }
  // Gives the projectile in the first used slot, or null when the list is empty.
  Projectile *First(Player *owner) {
    for (auto [slot, r] : TableUsed<Projectile>(owner->Projectiles->table)) return r;
    return nullptr;
  }
  // Counts every used slot, including projectiles still playing their end animation, which
  // ProjCountActive leaves out.
  int Count(Player *owner) { return owner->Projectiles->table->count; }
};

// The warnings shown hold text ("": none at all).
void ExpectWarning(ProjMatch &h, const char *text) {
  // Warnings pile up in the match, so callers clear them after loading and just before the step
  // under test.
  const std::string warnings = h.m.Warnings();
  if (!*text)
    EXPECT_EQ(warnings, "");
  else
    EXPECT_NE(warnings.find(text), std::string::npos) << warnings;
}

// ============================================================================
// The Projectile controller
// ============================================================================

TEST(SCtrlProjectile, LaunchTakesTheKeysInTheCharacterUnits) {
  ProjMatch h;
  ASSERT_TRUE(h.Load("type = Projectile\nprojid = 7\nprojanim = 100\nvelocity = 3, 1\naccel = 1, 0\n"
                     "offset = 10, -5\nattr = S, SP\ndamage = 10\nprojhitanim = 101\n"))
      << h.s.error;
  // Set after the load, so the scaling seen below happens when the controller runs. With scale 2
  // and facing -1, x is 100 - 10 x 2 = 80, velX is 3 x 2 x -1 = -6 and accelX is 1 x 2 x -1 = -2.
  // The y values are scaled but not mirrored.
  h.m.chars[0].Coord.scaleX = h.m.chars[0].Coord.scaleY = 2.0f;  // a 320-wide character in a 640 game
  h.m.p1->Facing = -1;
  h.m.p1->PosX = 100.0f;
  h.m.ClearWarnings();
  EXPECT_EQ(h.Run(h.m.p1), 0);
  EXPECT_EQ(h.m.Warnings(), "");
  Projectile *r = h.First(h.m.p1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(h.m.p1->AI.AILaunchedProj, 7);
  EXPECT_EQ(r->state, kProjMoving);
  EXPECT_EQ(r->facing, -1);
  EXPECT_FLOAT_EQ(r->posX, 80.0f);
  EXPECT_FLOAT_EQ(r->posY, -10.0f);
  EXPECT_FLOAT_EQ(r->velX, -6.0f);
  EXPECT_FLOAT_EQ(r->velY, 2.0f);
  EXPECT_FLOAT_EQ(r->accelX, -2.0f);
  EXPECT_FLOAT_EQ(r->scaleX, 2.0f);
  // With a scale of 2, 160 comes from a default of 40: 40 x 2 x 2.
  EXPECT_EQ(r->edgeBound, 160) << "the bound default is scaled twice";
  EXPECT_EQ(r->heightLow, -960);
  EXPECT_EQ(r->remAnim, 101) << "projremanim defaults to projhitanim";
  EXPECT_EQ(r->cancelAnim, 101) << "projcancelanim defaults to projremanim";
  EXPECT_EQ(r->removeTime, -1);
  EXPECT_EQ(r->shadowColor, 0);
  EXPECT_EQ(r->hitDef.active, 1);
  EXPECT_EQ(r->hitDef.damage, 10);
  EXPECT_EQ(r->anim.elemIndex, 0);
  EXPECT_EQ(r->anim.actionTicks, 0);
  // The record holds the counter's value from before its own launch. After the second launch the
  // counter therefore stands two above it.
  const int32_t serial = r->hitDef.serial;
  EXPECT_EQ(h.Run(h.m.p1), 0);
  EXPECT_EQ(h.Count(h.m.p1), 2);
  EXPECT_EQ(Game->match.hitDefSerial, serial + 2) << "each launch takes a serial";
}

// A bad number does not fail the load. The controller warns when it runs, puts a usable value in
// its place and still launches, so each case can check the launched record.
TEST(SCtrlProjectile, WarningsPositionsShadowsAndDamage) {
  struct Case {
    const char *name;
    std::string lines;
    const char *warning;  // "" none
    // The harness is passed along for the checks that need more than the record, such as looking
    // up an action's slot in the animation set.
    std::function<void(const Projectile &, ProjMatch &)> check;
    std::function<void(ProjMatch &)> setup = nullptr;
  };
  // The damage cases show the rounding. 1 x 0.4 = 0.4 would round to nothing and is held at 1,
  // while 10 x 1.25 = 12.5 goes up to 13.
  const std::vector<Case> cases = {
      {"negative id", "projid = -3", "negative projectile ID",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.id, 0); }},
      {"remove time -2", "projremovetime = -2", "illegal projremovetime",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.removeTime, 1); }},
      {"negative miss time", "projmisstime = -1", "negative projectile miss time",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.missTime, 2); }},
      {"negative hits", "projhits = -1", "negative # of projectile hits",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.hitsLeft, 1); }},
      {"bad hit anim", "projhitanim = -2\nprojremanim = 101\nprojcancelanim = -7", "illegal projhit actionid",
       [](const Projectile &r, ProjMatch &) {
         // projremanim is given explicitly here, so it does not inherit the bad projhitanim. The
         // bad projcancelanim becomes -1 and does not fall back to the valid 101 of projremanim.
         EXPECT_EQ(r.hitAnim, -1);
         EXPECT_EQ(r.remAnim, 101);
         EXPECT_EQ(r.cancelAnim, -1);
       }},
      {"bad projanim plays action 0", "projanim = -2", "illegal projanim",
       [](const Projectile &r, ProjMatch &h) {
         EXPECT_EQ(r.anim.actionSlot, TableFind(h.anims->actions, 0, 0));
       }},
      {"shadow out of range", "projshadow = 300, 0, 0", "illegal shadowcolor",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.shadowColor, -1); }},
      {"shadow -1 is the stage's", "projshadow = -1, 0, 0", "",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.shadowColor, -1); }},
      {"no attr never hits", "damage = 5", "",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.hitDef.active, 0); }},
      {"back on a player facing right: the left edge at y 0", "postype = back\noffset = 5, 3", "",
       [](const Projectile &r, ProjMatch &) {
         // The left edge of the 640-wide screen is at -320, and -320 + 5 = -315. The setup puts
         // the player at y -40, which must not count: y is the offset's 3 alone.
         EXPECT_FLOAT_EQ(r.posX, -315.0f);
         EXPECT_FLOAT_EQ(r.posY, 3.0f);
       },
       [](ProjMatch &h) { h.m.p1->PosY = -40.0f; }},
      {"p2 takes the enemy's position", "postype = p2", "",
       [](const Projectile &r, ProjMatch &) { EXPECT_FLOAT_EQ(r.posX, 50.0f); }},
      {"damage 1 with AttackMul 0.4 keeps 1", "attr = S, NP\ndamage = 1", "",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.hitDef.damage, 1); },
       [](ProjMatch &h) { h.m.p1->AttackMul = 0.4f; }},
      {"damage 10 with AttackMul 1.25 becomes 13", "attr = S, NP\ndamage = 10", "",
       [](const Projectile &r, ProjMatch &) { EXPECT_EQ(r.hitDef.damage, 13); },
       [](ProjMatch &h) { h.m.p1->AttackMul = 1.25f; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new match for each case, so the launch under test is the only projectile and no multiplier
    // or position carries over.
    ProjMatch h;
    // The case's lines come before the common projanim = 100. The bad projanim case relies on this
    // order: its own key, standing first, is the one that counts.
    ASSERT_TRUE(h.Load("type = Projectile\n" + c.lines + "\nprojanim = 100")) << h.s.error;
    // Runs after the load, because it changes players' values that the controller reads at launch.
    if (c.setup) c.setup(h);
    h.m.ClearWarnings();
    h.Run(h.m.p1);
    ExpectWarning(h, c.warning);
    Projectile *r = h.First(h.m.p1);
    ASSERT_NE(r, nullptr);
    c.check(*r, h);
  }
}

TEST(SCtrlProjectile, HelpersLaunchIntoTheRootsListUntilItIsFull) {
  ProjMatch h;
  ASSERT_TRUE(h.Load("type = Projectile\nprojid = 4\nprojanim = 100\nattr = S, NP\ndamage = 10\n"));
  // The two multipliers differ so the damage tells whose was used: 10 x 0.5 = 5 for the helper,
  // where the root's would give 20.
  h.m.helper->AttackMul = 0.5f;
  h.m.p1->AttackMul = 2.0f;
  h.Run(h.m.helper);
  ASSERT_EQ(h.Count(h.m.p1), 1);
  EXPECT_EQ(h.Count(h.m.helper), 0);
  EXPECT_EQ(h.First(h.m.p1)->hitDef.damage, 5) << "the helper's own AttackMul";
  // The list belongs to the root, but the launched id is noted on the helper that ran the
  // controller.
  EXPECT_EQ(h.m.helper->AI.AILaunchedProj, 4);
  EXPECT_EQ(ProjCountActive(h.m.p1->Projectiles), 1) << "counted by the root's numproj";
  // One projectile is already in the list, so four of these six launches fill the five slots and
  // the last two find no room.
  for (int n = 0; n < 6; n++) h.Run(h.m.p1);
  EXPECT_EQ(h.Count(h.m.p1), 5) << "a full list drops the launch";
}

TEST(SCtrlProjectile, LaunchWithThePlayersCurrentActionStartsAtItsFirstElement) {
  ProjMatch h;
  AnimInstChangeAction(h.m.p1->Anim, 100);
  // Elements last two ticks, so the third step brings the player to the second element. The
  // projectile plays the same action but must not take over that position.
  for (int n = 0; n < 3; n++) AnimInstStep(h.m.p1->Anim);
  ASSERT_EQ(h.m.p1->Anim->elemIndex, 1);
  Projectile *r = h.Launch(h.m.p1, ProjMatch::Record(h.m.p1, 0.0f));
  ASSERT_NE(r, nullptr);
  AnimInstStep(&r->anim);
  EXPECT_EQ(r->anim.elemIndex, 0);
  EXPECT_EQ(r->anim.actionTicks, 1);
}

TEST(SCtrlProjectile, ATrailBlockGivesTheProjectileARecordOfThePool) {
  ProjMatch h;
  // A single record is enough for the first launch and leaves none for the second, which is the
  // exhausted case checked below.
  if (!Game->objects.afterImages) Game->objects.afterImages = AfterImagePoolCreate(1);
  ASSERT_TRUE(h.Load("type = Projectile\nprojanim = 100\nafterimage.time = 5\nafterimage.length = 80\n"));
  h.m.ClearWarnings();
  h.Run(h.m.p1);
  Projectile *r = h.First(h.m.p1);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->afterImage, nullptr);
  // The trail record points at the animation inside the projectile's own slot, so it has to be
  // handed back when the projectile goes.
  EXPECT_EQ(r->afterImage->source, &r->anim);
  EXPECT_EQ(r->afterImage->time, 5);
  // The 80 asked for is cut to the maximum, with a warning, and the trail is still made.
  EXPECT_EQ(r->afterImage->length, kAfterImageFrames);
  EXPECT_NE(h.m.Warnings().find("length for afterimage exceeds maximum of 60"), std::string::npos);
  h.Run(h.m.p1);
  ASSERT_EQ(h.Count(h.m.p1), 2);
  int withTrail = 0;
  for (auto [slot, p] : TableUsed<Projectile>(h.m.p1->Projectiles->table)) withTrail += p->afterImage != nullptr;
  EXPECT_EQ(withTrail, 1) << "an exhausted pool launches without a trail";
  // Freed here, ahead of the destructor, so the pool can be asked for its record while the match
  // still exists. The pointer is then nulled because the destructor frees the list again.
  ProjListFree(h.m.p1->Projectiles);
  h.m.p1->Projectiles = nullptr;
  EXPECT_NE(AfterImageTakeFree(Game->objects.afterImages), nullptr) << "freeing the list hands the record back";
}

TEST(SCtrlProjectile, BadKeysFailTheLoad) {
  // Text that cannot be parsed stops the load with a message, unlike the out-of-range numbers
  // above, which load and are corrected at launch.
  RunSCtrlLoadFails({
      {"type = Projectile\npostype = up", "Illegal postype: up"},
      {"type = Projectile\nattr = Q", "\nError parsing Hitdef of projectile"},
      {"type = Projectile\nafterimage.time = 2\nafterimage.length = (", "\nError parsing Afterimage of projectile"},
      {"type = Projectile\nvelocity = 1, 2 x", ""},
  });
}

// ============================================================================
// One tick of a projectile
// ============================================================================

TEST(ProjUpdate, MotionPauseFreezesBoundsAndHitPause) {
  {
    SCOPED_TRACE("velmul 0.5 with accel 1 moves by the old velocity");
    ProjMatch h;
    Projectile r = ProjMatch::Record(h.m.p1, 0.0f);
    r.velX = 4.0f;
    r.velMulX = 0.5f;
    r.accelX = 1.0f;
    Projectile *p = h.Launch(h.m.p1, r);
    // The position takes the current velocity first, then the velocity becomes velX x 0.5 + 1. It
    // runs 4, 3, 2.5, 2.25, which adds up to 4, 7, 9.5 and 11.75.
    const float expected[] = {4.0f, 7.0f, 9.5f, 11.75f};
    for (float x : expected) {
      ProjUpdateAll(h.m.p1->Projectiles);
      EXPECT_FLOAT_EQ(p->posX, x);
    }
    Game->runtime.camera.x = 1.5f;
    ProjUpdateScreenPos(h.m.p1->Projectiles);
    EXPECT_FLOAT_EQ(p->screenX, 330.0f) << "floor(11.75 - 1.5 + 320 + 0.5)";
    p->drawScale = 2.0f;
    // Asked directly after the scale changed, with no further ProjUpdateScreenPos, so ProjScreenX
    // must work from the record's current scale.
    EXPECT_EQ(ProjScreenX(p), 341) << "floor((11.75 - 1.5) x 2 + 320 + 0.5)";
  }
  {
    SCOPED_TRACE("a SuperPause with supermovetime 10 freezes it once its age passes 10");
    ProjMatch h;
    Game->match.pauseIndex = kPauseSuper;
    Projectile r = ProjMatch::Record(h.m.p1, 0.0f);
    r.velX = 1.0f;
    r.superMoveTime = 10;
    r.pauseMoveTime = -1;
    Projectile *p = h.Launch(h.m.p1, r);
    // The projectile moves while its age is 0 to 10, which makes eleven moves. The other nine
    // ticks find it at age 11 and leave position and age alone.
    for (int n = 0; n < 20; n++) ProjUpdateAll(h.m.p1->Projectiles);
    EXPECT_FLOAT_EQ(p->posX, 11.0f);
    EXPECT_EQ(p->age, 11);
    EXPECT_EQ(p->frozen, 1);
    // Each kind of pause has its own move time. The frozen mark left by the SuperPause must not
    // hold the projectile in the other kind.
    Game->match.pauseIndex = kPausePause;
    ProjUpdateAll(h.m.p1->Projectiles);
    EXPECT_FLOAT_EQ(p->posX, 12.0f) << "pausemovetime -1 keeps it moving in a Pause";
  }
  {
    SCOPED_TRACE("bounds: off the screen with projremanim -1 goes at once; past the left limit moving right stays");
    ProjMatch h;
    // x 700 is well past the right edge at 320 plus the bound of 50. With no removal animation to
    // play, the slot is freed within the same update.
    Projectile gone = ProjMatch::Record(h.m.p1, 700.0f);
    gone.velX = 1.0f;
    gone.edgeBound = 50;
    gone.remAnim = -1;
    // One tick takes it to -499, still past the limit of -400. It survives because its velocity
    // brings it back towards the stage.
    Projectile kept = ProjMatch::Record(h.m.p1, -500.0f);
    kept.velX = 1.0f;
    kept.stageLeft = -400;
    h.Launch(h.m.p1, gone);
    Projectile *k = h.Launch(h.m.p1, kept);
    ProjUpdateAll(h.m.p1->Projectiles);
    EXPECT_EQ(h.Count(h.m.p1), 1);
    EXPECT_EQ(k->state, kProjMoving);
    k->velX = -1.0f;
    ProjUpdateAll(h.m.p1->Projectiles);
    EXPECT_EQ(k->state, kProjRemoved) << "moving left past it removes it";
  }
  {
    SCOPED_TRACE("its own hit pause: the animation advances, the projectile does not move");
    ProjMatch h;
    Projectile r = ProjMatch::Record(h.m.p1, 0.0f);
    r.velX = 2.0f;
    r.hitPause = 3;
    Projectile *p = h.Launch(h.m.p1, r);
    // Three paused ticks step the animation three times, which reaches the second two-tick
    // element. The age stays 0, so a hit pause uses up none of the projectile's move or remove
    // times.
    for (int n = 0; n < 3; n++) ProjUpdateAll(h.m.p1->Projectiles);
    EXPECT_FLOAT_EQ(p->posX, 0.0f);
    EXPECT_EQ(p->anim.actionTicks, 3);
    EXPECT_EQ(p->anim.elemIndex, 1);
    EXPECT_EQ(p->age, 0);
    // The pause is used up, so the fourth tick is the first to move it, by velX 2.
    ProjUpdateAll(h.m.p1->Projectiles);
    EXPECT_FLOAT_EQ(p->posX, 2.0f);
  }
}

TEST(ProjUpdate, RemoveTimeStartsTheEndAnimationWithTheRemovalVelocity) {
  ProjMatch h;
  Projectile r = ProjMatch::Record(h.m.p1, 0.0f);
  // Differs from the removal velocity, so the check at tick 3 shows that velX was replaced by
  // remVelX when the end animation began.
  r.velX = 1.0f;
  r.remVelX = 5.0f;
  r.removeTime = 2;
  r.id = 3;
  Projectile *p = h.Launch(h.m.p1, r);
  EXPECT_EQ(ProjCountById(h.m.p1->Projectiles, 3), 1);
  int ticks = 0;
  // The limit of 20 ends the loop if the projectile is never removed. After the loop its slot is
  // free, so p is read only inside.
  while (h.Count(h.m.p1) > 0 && ticks < 20) {
    ProjUpdateAll(h.m.p1->Projectiles);
    ticks++;
    if (ticks == 3) {
      EXPECT_EQ(p->state, kProjRemoved);
      EXPECT_EQ(p->anim.actionSlot, TableFind(h.anims->actions, 0, 101));
      EXPECT_FLOAT_EQ(p->velX, 5.0f);
      EXPECT_EQ(ProjCountActive(h.m.p1->Projectiles), 0) << "an ending projectile is not counted";
      EXPECT_EQ(ProjCountById(h.m.p1->Projectiles, 3), 0);
    }
  }
  EXPECT_EQ(ticks, 6) << "two ticks moving, the third starts the three-tick end animation";
}

// ============================================================================
// Contacts
// ============================================================================

// p1 attacking with boxes of action 100 and hit flags holding P.
void Attack(ProjMatch &h, Player *p) {
  // Action 0 has no boxes, so the attacker is switched to action 100 and stepped once to make its
  // first element current. The HitDef is filled by hand, without running a controller.
  AnimInstChangeAction(p->Anim, 100);
  AnimInstStep(p->Anim);
  p->MoveType = kMoveTypeAttack;
  p->HitDef.active = 1;
  p->HitDef.affectTeam = 2;
  p->HitDef.hitFlag = kHitFlagDefaultSet | kHitFlagP;
  p->HitDef.p1StateNo = -1;
  (void)h;
}

TEST(ProjContact, AnAttackWithPStrikesEveryOverlappingProjectileOfOneOwnerOnly) {
  ProjMatch h;
  Attack(h, h.m.p1);
  Player *other = h.EnemyPartner();
  Projectile fireball = ProjMatch::Record(h.m.p2, 5.0f);
  Projectile *a = h.Launch(h.m.p2, fireball);
  Projectile *b = h.Launch(h.m.p2, fireball);
  Projectile *c = h.Launch(other, ProjMatch::Record(other, 5.0f));
  // Gives each projectile its first animation tick, as ProjUpdateAll would, but leaves age and
  // position alone.
  for (Projectile *r : {a, b, c}) AnimInstStep(&r->anim);
  // The order matters. This call strikes both of p2's projectiles and clears the attack's active
  // flag on the way out, so the next call finds no active attack.
  HitPlayerOnProjectiles(h.m.p1, h.m.p2);
  HitPlayerOnProjectiles(h.m.p1, other);
  EXPECT_EQ(a->state, kProjRemoved);
  EXPECT_EQ(b->state, kProjRemoved) << "the active flag is not tested again inside the call";
  EXPECT_EQ(c->state, kProjMoving) << "another owner's projectile is safe for the rest of the pass";
  EXPECT_EQ(h.m.p1->HitDef.active, 0);
}

// The guard sound of a struck projectile in the middle of the screen is heard
// in the middle: its place is given in stage space, like the spark's.
TEST(ProjContact, AStruckProjectilesGuardSoundInTheMiddleIsHeardInTheMiddle) {
  TestTempDir dir;
  const std::string capture = dir.File("guard.raw");
  // SDL's disk driver writes the mixed output to a file. Both variables must be set before
  // SndOpen, since SDL reads them when audio starts.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  {
    ProjMatch h;
    ASSERT_EQ(SndOpen(8), 1);
    SndActive = 1;
    SndList *list = SndListCreate(1);
    ASSERT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(300)), 1, 0), 1);
    // The projectile's owner is p2, so the sound is looked up in the second character's list.
    // Group 1 and number 0 match the guard sound set on the fireball below.
    h.m.chars[1].Sounds = list;
    h.m.chars[1].Volume = 0;
    Game->sound.soundEnabled = 1;
    Game->sound.wavVolume = 255;
    // Panning is switched on so that a wrongly placed sound would show as an uneven left share.
    Game->config.stereoEffects = 1;
    Game->config.panningWidth = 160;
    Game->config.gameCoord[0] = 320;
    Attack(h, h.m.p1);
    Projectile fireball = ProjMatch::Record(h.m.p2, 0.0f);  // at the camera's x: the middle
    fireball.hitDef.guardSoundGroup = 1;
    fireball.hitDef.guardSoundNumber = 0;
    Projectile *r = h.Launch(h.m.p2, fireball);
    ASSERT_NE(r, nullptr);
    AnimInstStep(&r->anim);
    HitPlayerOnProjectiles(h.m.p1, h.m.p2);
    EXPECT_EQ(h.m.p1->HitDef.active, 0) << "the attack struck the projectile";
    // Waits for the channel to fall silent so the whole tone reaches the capture before the device
    // closes.
    EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
    SndStopAll();
    SndClose();
    // Unhooked before the list is freed, so the character is not left with a dangling pointer
    // while the match is torn down.
    h.m.chars[1].Sounds = nullptr;
    SndListFree(list);
  }
  // The environment outlasts this test, so later tests in the same process must not go on writing
  // to the capture file.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  double energy = 0;
  const double leftShare = CaptureLeftShare(ReadCapture(capture), &energy);
  // Checked before the share, because a silent capture has no meaningful left share.
  ASSERT_GT(energy, 1e6) << "the guard sound was heard";
  EXPECT_NEAR(leftShare, 0.5, 0.02);
}

TEST(ProjContact, HitsOnPlayersSpendOneHitATickAndWaitTheMissTime) {
  {
    SCOPED_TRACE("two defenders in one tick cost one hit");
    ProjMatch h;
    Player *other = h.EnemyPartner();
    // Both defenders stand on the same spot, so one projectile overlaps both within a tick.
    other->PosX = h.m.p2->PosX;
    for (Player *d : {h.m.p2, other}) {
      AnimInstChangeAction(d->Anim, 100);
      AnimInstStep(d->Anim);
    }
    Projectile r = ProjMatch::Record(h.m.p1, 50.0f);
    r.hitsLeft = 3;
    r.id = 9;
    Projectile *p = h.Launch(h.m.p1, r);
    AnimInstStep(&p->anim);
    HitProjectilesOnPlayer(h.m.p1, h.m.p2);
    HitProjectilesOnPlayer(h.m.p1, other);
    EXPECT_EQ(h.m.p2->GetHit.Damage, 10);
    EXPECT_EQ(other->GetHit.Damage, 10);
    EXPECT_EQ(h.m.p1->ProjContactKind, 2);
    EXPECT_EQ(h.m.p1->ProjContactId, 9);
    // A contact only marks the hit as pending. This step, run after all defenders have been
    // checked, takes one hit off however many were struck: 3 becomes 2.
    ProjApplyPendingHits(h.m.p1);
    EXPECT_EQ(p->hitsLeft, 2);
    EXPECT_EQ(p->hitPending, 0);
    EXPECT_EQ(h.m.p2->GetHit.NotHitBy, 511) << "no further projectile hits it this tick";
  }
  {
    SCOPED_TRACE("a defender hit by a projectile is safe from the next; miss time 5");
    ProjMatch h;
    AnimInstChangeAction(h.m.p2->Anim, 100);
    AnimInstStep(h.m.p2->Anim);
    Projectile r = ProjMatch::Record(h.m.p1, 50.0f);
    r.hitsLeft = 3;
    r.missTime = 5;
    Projectile *p = h.Launch(h.m.p1, r);
    Projectile *second = h.Launch(h.m.p1, r);
    std::vector<int> hitTicks;
    // The first hit comes at tick 0, the miss time of 5 skips ticks 1 to 4, and hits follow at 5
    // and 10. That spends all three hits, so tick 11 adds none.
    for (int tick = 0; tick < 12; tick++) {
      if (tick > 0) ProjUpdateAll(h.m.p1->Projectiles);
      p->velX = 0.0f;
      if (tick == 1) ProjRemove(h.m.p1->Projectiles, 1);  // the second one only meets the first tick
      const int32_t before = h.m.p2->GetHit.Damage;
      HitProjectilesOnPlayer(h.m.p1, h.m.p2);
      if (tick == 0) {
        // Both projectiles overlap the defender, but the first one's hit has already narrowed its
        // NotHitBy, so the second finds it protected and spends nothing.
        EXPECT_EQ(second->hitPending, 0);
      }
      // Damage adds up over the hits, so any change from the value before the call marks a hit on
      // this tick.
      if (h.m.p2->GetHit.Damage != before) hitTicks.push_back(tick);
      ProjApplyPendingHits(h.m.p1);
      // Without this the mask left by the first hit would turn away the hits due at ticks 5 and
      // 10.
      h.m.p2->GetHit.NotHitBy = kHitAttrAll;  // the state tick's restore
    }
    EXPECT_EQ(hitTicks, (std::vector<int>{0, 5, 10}));
  }
}

// A projectile whose guard flag holds D meets a lying defender who guards:
// it has no guard state, so the hit lands unguarded with a warning.
TEST(ProjContact, AGuardOnALyingDefenderIsRefusedWithAWarning) {
  ProjMatch h;
  Player *d = h.m.p2;
  AnimInstChangeAction(d->Anim, 100);
  AnimInstStep(d->Anim);
  d->StateType = kStateTypeLie;
  d->Guarding = 1;
  Projectile r = ProjMatch::Record(h.m.p1, 50.0f);
  r.hitDef.hitFlag |= kHitFlagDown;
  r.hitDef.guardFlag = kHitFlagHigh | kHitFlagDown;
  // Unlike the hit's damage of 10, so the total below shows which of the two was applied.
  r.hitDef.guardDamage = 3;
  Projectile *p = h.Launch(h.m.p1, r);
  AnimInstStep(&p->anim);
  h.m.ClearWarnings();
  // Throwing leaves the call at once, so an error exit becomes a test failure and does not end the
  // whole test program.
  ErrorExitHook = [](const char *message) { throw std::string(message ? message : ""); };
  try {
    HitProjectilesOnPlayer(h.m.p1, d);
  } catch (const std::string &message) {
    ADD_FAILURE() << "the hit ended the program: " << message;
  }
  // Reached on both paths, since the catch does not return. A hook left in place would throw in
  // later tests.
  ErrorExitHook = nullptr;
  EXPECT_EQ(d->GetHit.Guarded, 0);
  EXPECT_EQ(d->GetHit.Damage, 10) << "the hit's damage, not the guard's";
  EXPECT_EQ(d->StateNo, 5080);
  EXPECT_EQ(h.m.p1->ProjContactKind, 2);
  ExpectWarning(h, "Guard state error: wrong move type");
}

// A projectile hit whose numbers lie at the ends of the int range: the
// owner's power, combo, the target's juggle points and the cancel priorities
// saturate.
TEST(ProjContact, NumbersAtTheEndsOfTheIntRangeSaturate) {
  struct Case {
    const char *name;
    std::function<void(Projectile &, Player *defender)> set;
    std::function<void(ProjMatch &)> check;
  };
  // Gives the owner's first target entry, or null when there is none. The cast is needed because a
  // lambda's return statements must agree on one type.
  const auto entryOf = [](Player *owner) {
    for (auto [slot, entry] : TableUsed<TargetEntry>(owner->Targets)) return entry;
    return (TargetEntry *)nullptr;
  };
  const Case cases[] = {
      {"getpower at the int maximum fills the power",
       [](Projectile &r, Player *) { r.hitDef.getPower = INT32_MAX; },
       [](ProjMatch &h) { EXPECT_EQ(h.m.p1->Power, 3000); }},
      {"guard.getpower at the int maximum likewise",
       [](Projectile &r, Player *d) {
         r.hitDef.guardFlag = kHitFlagHigh | kHitFlagLow;
         r.hitDef.guardGetPower = INT32_MAX;
         d->Guarding = 1;
       },
       [](ProjMatch &h) {
         EXPECT_EQ(h.m.p2->GetHit.Guarded, 1);
         EXPECT_EQ(h.m.p1->Power, 3000);
       }},
      {"numhits at the int maximum tops the combo",
       [](Projectile &r, Player *) { r.hitDef.numHits = INT32_MAX; },
       [](ProjMatch &h) { EXPECT_EQ(h.m.p1->ComboHits, INT32_MAX); }},
      {"a falling hit's juggle at the int minimum leaves the most points",
       [](Projectile &r, Player *) {
         r.hitDef.hitFlag |= kHitFlagFall;
         r.hitDef.juggle = INT32_MIN;
       },
       [&entryOf](ProjMatch &h) {
         const TargetEntry *entry = entryOf(h.m.p1);
         ASSERT_NE(entry, nullptr);
         EXPECT_EQ(entry->JugglePoints, INT32_MAX);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProjMatch h;
    AnimInstChangeAction(h.m.p2->Anim, 100);
    AnimInstStep(h.m.p2->Anim);
    // Power and combo start above zero so that adding the int maximum would leave the int range. A
    // plain sum would wrap; the expected results are the 3000 cap and INT32_MAX.
    h.m.p1->Power = 1000;
    h.m.p1->ComboHits = 5;
    Projectile r = ProjMatch::Record(h.m.p1, 50.0f);
    c.set(r, h.m.p2);
    Projectile *p = h.Launch(h.m.p1, r);
    AnimInstStep(&p->anim);
    HitProjectilesOnPlayer(h.m.p1, h.m.p2);
    EXPECT_NE(h.m.p1->ProjContactKind, 0) << "the projectile met its defender";
    c.check(h);
  }
  // Cancels between projectiles of the lowest priority leave it there.
  {
    ProjMatch h;
    Projectile mine = ProjMatch::Record(h.m.p1, 0.0f), theirs = ProjMatch::Record(h.m.p2, 5.0f);
    // Equal priorities cost both sides a hit and a step of priority. One step below INT32_MIN
    // would wrap to the highest priority. Two hits each let both survive the exchange, so their
    // records can be checked.
    for (Projectile *r : {&mine, &theirs}) {
      r->priority = INT32_MIN;
      r->hitsLeft = 2;
    }
    Projectile *a = h.Launch(h.m.p1, mine);
    Projectile *b = h.Launch(h.m.p2, theirs);
    for (Projectile *r : {a, b}) AnimInstStep(&r->anim);
    ProjCancelCheck(h.m.p1, h.m.p2);
    EXPECT_EQ(a->priority, INT32_MIN);
    EXPECT_EQ(b->priority, INT32_MIN);
    EXPECT_EQ(a->hitsLeft, 1);
  }

  // A struck projectile whose spark lies far past the screen's left edge:
  // its guard sound is placed at that edge.
  ProjMatch s;
  Game->config.gameCoord[0] = 320;
  // The list holds no sounds, so nothing is heard. The check is that working out the place from a
  // spark offset of INT32_MIN lets the strike run to its end.
  s.m.chars[1].Sounds = SndListCreate(1);
  Attack(s, s.m.p1);
  Projectile fireball = ProjMatch::Record(s.m.p2, 5.0f);
  fireball.hitDef.guardSoundGroup = 0;
  fireball.hitDef.sparkX = INT32_MIN;
  Projectile *struck = s.Launch(s.m.p2, fireball);
  AnimInstStep(&struck->anim);
  HitPlayerOnProjectiles(s.m.p1, s.m.p2);
  EXPECT_EQ(struck->state, kProjRemoved);
  SndListFree(s.m.chars[1].Sounds);
  s.m.chars[1].Sounds = nullptr;
}

TEST(ProjContact, CancelsGoByPriorityWithTheFirstProjectileMet) {
  ProjMatch h;
  Projectile strong = ProjMatch::Record(h.m.p1, 0.0f);
  // Priority 2 against 1: the weak projectile loses its only hit and is cancelled, while the
  // strong one pays with priority, 2 to 1, and keeps its hit.
  strong.priority = 2;
  Projectile weak = ProjMatch::Record(h.m.p2, 5.0f);
  Projectile *s = h.Launch(h.m.p1, strong);
  Projectile *w1 = h.Launch(h.m.p2, weak);
  Projectile *w2 = h.Launch(h.m.p2, weak);
  for (Projectile *r : {s, w1, w2}) AnimInstStep(&r->anim);
  ProjCancelCheck(h.m.p1, h.m.p2);
  EXPECT_EQ(w1->state, kProjCancelled);
  EXPECT_EQ(h.m.p2->ProjContactKind, 3);
  EXPECT_EQ(s->state, kProjMoving);
  EXPECT_EQ(s->hitsLeft, 1);
  EXPECT_EQ(s->priority, 1);
  EXPECT_EQ(w2->state, kProjMoving) << "settled only with the first in slot order";
  EXPECT_EQ(w2->hitsLeft, 1);
  // The first weak projectile is already cancelled, so this call meets the second one, now at 1
  // against 1.
  ProjCancelCheck(h.m.p1, h.m.p2);
  EXPECT_EQ(s->state, kProjCancelled) << "equal priorities: both lose a hit";
  EXPECT_EQ(w2->state, kProjCancelled);
}

// ============================================================================
// HitOverride
// ============================================================================

TEST(SCtrlHitOverride, SlotsTimesAndTheLowerSlotTakingTheHit) {
  struct Case {
    const char *name;
    const char *lines;
    int slot;
    // Keys left out show their defaults in the cases: a time of 1 and a state number of -1. Of the
    // negative times, -1 is kept as given and -2 is replaced by 1.
    int32_t time, stateNo;
    const char *warning;
  };
  const Case cases[] = {
      {"slot 9 writes slot 0", "slot = 9\nattr = SCA, AP\nstateno = 700", 0, 1, 700,
       "illegal override slot: 0 assumed"},
      {"time -1 holds for ever", "slot = 3\nattr = S, NP\ntime = -1", 3, -1, -1, ""},
      {"time -2 gives one tick", "slot = 2\nattr = S, NP\ntime = -2", 2, 1, -1, "Illegal hitoverride time."},
      {"stateno -5 changes no state", "slot = 1\nattr = S, NP\nstateno = -5", 1, 1, -1,
       "Illegal hitoverride stateno."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProjMatch h;
    ASSERT_TRUE(h.Load(std::string("type = HitOverride\n") + c.lines)) << h.s.error;
    h.m.ClearWarnings();
    h.Run(h.m.p1);
    ExpectWarning(h, c.warning);
    const HitOverrideSlot &s = h.m.p1->GetHit.HitOverrides[c.slot];
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.time, c.time);
    EXPECT_EQ(s.stateNo, c.stateNo);
  }

  RunSCtrlLoadFails({{"type = HitOverride\nattr = Q", "Invalid attr: Q"}});

  ProjMatch h;
  // The override sends the defender into state 700 or 800, so these states have to exist. Their
  // Null controllers change nothing the checks look at.
  ASSERT_TRUE(h.LoadStates("[Statedef 0]\n[State 0, 1]\ntype = Null\ntrigger1 = 1\n"
                           "[Statedef 700]\n[State 700, 1]\ntype = Null\ntrigger1 = 1\n"
                           "[Statedef 800]\n[State 800, 1]\ntype = Null\ntrigger1 = 1\n"))
      << h.s.error;
  Player *d = h.m.p2;
  AnimInstChangeAction(d->Anim, 100);
  AnimInstStep(d->Anim);
  // Both slots match the projectile's standing normal attack. The higher slot is filled first and
  // each has its own state, so the state entered shows which slot took the hit.
  d->GetHit.HitOverrides[5] = {1, kHitAttrStand | kHitAttrNP, 800, -1, 0};
  d->GetHit.HitOverrides[2] = {1, kHitAttrStand | kHitAttrNP, 700, -1, 0};
  Projectile *p = h.Launch(h.m.p1, ProjMatch::Record(h.m.p1, 50.0f));
  AnimInstStep(&p->anim);
  HitProjectilesOnPlayer(h.m.p1, d);
  EXPECT_EQ(d->StateNo, 700) << "the lower slot wins";
  EXPECT_EQ(h.m.p1->Targets->count, 0) << "an override makes no target";
  EXPECT_EQ(d->GetHit.HitOverrides[2].active, 1) << "a taken hit leaves the slot";
}

}  // namespace
