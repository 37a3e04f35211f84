// Questions about the players of a match: opponents and the choice of p2,
// partners and enemies, body distance, guard distance, targets, coordinate
// units, screen edges and the origins of position types.
#include "game/match/match.h"
#include "tests/players/players_fixture.h"

namespace {

// A match of fixture characters (320-wide: sizes count twice in the 640-wide
// game; ground front 16, back 15, air 12 and 12).
struct QueryScope : MatchScope {
  // One character serves the players placed with Root, so their sizes and unit scale agree; a test
  // that needs another acquires its own.
  CharDef *def = nullptr;
  QueryScope() {
    def = CharCacheAcquire(AddCharacter(CharFixtureMake()));
    EXPECT_NE(def, nullptr) << Error();
  }
  Player *Root(int n, int teamSide, float x, int facing = 1) { return Place(n, def, teamSide, x, facing); }
};

// p1 stands at 0 with opponents at 50 and 100 and a helper at 10, so distance alone would choose
// the helper. An opponent drops out once it is in state 5150 with a StateTime above 0. With both
// out the result is null, until the helper becomes a player-type one.
TEST(PlayerQuery, P2SkipsOpponentsLyingDownUnlessAPlayerHelperIsLeft) {
  QueryScope scope;
  Player *p1 = scope.Root(1, 1, 0.0f);
  Player *p2 = scope.Root(2, 2, 100.0f, -1);
  Player *p4 = scope.Root(4, 2, 50.0f, -1);
  Player *helper = scope.Place(5, scope.def, 2, 10.0f, -1);
  ASSERT_TRUE(p1 && p2 && p4 && helper);
  helper->IsHelper = 1;
  helper->HelperType = kHelperNormal;

  EXPECT_EQ(PlayerFindP2(p1), p4) << "the nearer opponent; a normal helper is never p2";
  p4->StateNo = 5150;
  EXPECT_EQ(PlayerFindP2(p1), p4) << "on its first tick in 5150 it still counts";
  p4->StateTime = 1;
  EXPECT_EQ(PlayerFindP2(p1), p2);
  p2->StateNo = 5150;
  p2->StateTime = 3;
  EXPECT_EQ(PlayerFindP2(p1), nullptr);
  helper->HelperType = kHelperPlayer;
  EXPECT_EQ(PlayerFindP2(p1), helper);
  // A helper looks for the opponents of its root's side.
  helper->Root = p4;
  // The helper's own side is set to 1 against its root's 2. By its own side it would find p4,
  // which stands again; the answer p1 shows that the root's side counts.
  helper->TeamSide = 1;
  p4->StateNo = 0;
  EXPECT_EQ(PlayerFindP2(helper), p1);
}

// The distances are 60 and 200, so far can win just by being in the target list, and that list
// counts only while p1 attacks.
TEST(PlayerQuery, AnAttackerFacesATargetOverANearerOpponent) {
  QueryScope scope;
  Player *p1 = scope.Root(1, 1, 0.0f);
  Player *near = scope.Root(2, 2, 60.0f, -1);
  Player *far = scope.Root(4, 2, 200.0f, -1);
  ASSERT_TRUE(p1 && near && far);
  TargetEntry entry{far, 15, 0, 0, 0, 0, 0};
  TableAdd(p1->Targets, &entry, 0, 0);
  EXPECT_EQ(PlayerFindP2(p1), near) << "not attacking";
  p1->MoveType = kMoveTypeAttack;
  EXPECT_EQ(PlayerFindP2(p1), far);
  // The entry stays in the target list, so being a target does not replace the check that the
  // player is active.
  far->Active = 0;
  EXPECT_EQ(PlayerFindP2(p1), near) << "a target that is no candidate falls back to the others";
}

TEST(PlayerQuery, PartnersAndEnemiesAreActiveRootPlayers) {
  QueryScope scope;
  Player *p1 = scope.Root(1, 1, 0.0f);
  Player *p2 = scope.Root(2, 2, 0.0f);
  Player *p3 = scope.Root(3, 1, 0.0f);
  Player *p4 = scope.Root(4, 2, 0.0f);
  Player *helper = scope.Place(5, nullptr, 1);
  ASSERT_TRUE(p1 && p2 && p3 && p4 && helper);
  helper->Root = p1;
  EXPECT_EQ(PlayerCountPartners(p1), 1);
  EXPECT_EQ(PlayerGetPartner(p1, 0), p3);
  EXPECT_EQ(PlayerGetPartner(p1, 1), nullptr);
  EXPECT_EQ(PlayerGetPartner(helper, 0), p3) << "never the helper's root, itself or a helper";
  EXPECT_EQ(PlayerCountPartners(helper), 1);
  EXPECT_EQ(PlayerCountEnemies(p1), 2);
  EXPECT_EQ(PlayerGetEnemy(p1, 0), p2);
  EXPECT_EQ(PlayerGetEnemy(p1, 1), p4);
  // An index past the last enemy or below 0 gives null, so a caller can walk up from 0 until it
  // gets null.
  EXPECT_EQ(PlayerGetEnemy(p1, 2), nullptr);
  EXPECT_EQ(PlayerGetEnemy(p1, -1), nullptr);
  p4->Active = 0;
  EXPECT_EQ(PlayerCountEnemies(p1), 1);
  p2->TeamSide = 0;
  EXPECT_EQ(PlayerCountEnemies(p1), 0) << "a record of no team side is nobody's enemy";
  // The lookup by id takes no account of sides but skips inactive records, so a stored id can stop
  // resolving while the record is still in its slot.
  EXPECT_EQ(PlayerFindById(p3->Id), p3);
  EXPECT_EQ(PlayerFindById(p4->Id), nullptr) << "inactive";
}

TEST(PlayerQuery, TheNearerEnemyAndItsTie) {
  QueryScope scope;
  Player *p1 = scope.Root(1, 1, 0.0f);
  Player *p2 = scope.Root(2, 2, 80.0f);
  Player *p4 = scope.Root(4, 2, -80.0f);
  ASSERT_TRUE(p1 && p2 && p4);
  EXPECT_EQ(PlayerGetEnemyNear(p1, 0), p4) << "a tie makes the second of the pair the nearer";
  EXPECT_EQ(PlayerGetEnemyNear(p1, 1), p2);
  p2->PosX = 80.5f;  // truncated distances decide: still a tie
  EXPECT_EQ(PlayerGetEnemyNear(p1, 0), p4);
  p2->PosX = 79.0f;
  EXPECT_EQ(PlayerGetEnemyNear(p1, 0), p2);
  EXPECT_EQ(PlayerGetEnemyNear(p1, 1), p4);
  EXPECT_EQ(PlayerGetEnemyNear(p1, 2), nullptr);
  // With one of the pair gone, the other takes index 0 whatever its distance, and index 1 is
  // empty.
  p2->Active = 0;
  EXPECT_EQ(PlayerGetEnemyNear(p1, 0), p4);
  EXPECT_EQ(PlayerGetEnemyNear(p1, 1), nullptr);
  EXPECT_EQ(PlayerGetEnemyNear(p4, 0), p1) << "team side 2 looks at players 1 and 3";
}

// The edges depend on both facings. With the other turned away, p's front edge is at 0 + 32 = 32,
// and the other at 100 shows its back, with its edge at 100 - 30 = 70, so the distance is 38. In
// the last case p's front is at 32 and the other's nearest edge at -100 + 32 = -68, which gives
// -100: a negative result lies behind the front.
TEST(PlayerQuery, BodyDistanceRunsFromTheFrontEdgeToTheNearestEdge) {
  struct Case {
    const char *what;
    float px;
    int pFacing, pType;
    float ox;
    int oFacing, oType;
    float dist;
  };
  // Game units: ground front 32, back 30; air front and back 24.
  const Case cases[] = {
      {"facing each other", 0, 1, kStateTypeStand, 100, -1, kStateTypeStand, 100 - 32 - 32},
      {"the other turned away", 0, 1, kStateTypeStand, 100, 1, kStateTypeStand, 100 - 32 - 30},
      {"in the air", 0, 1, kStateTypeAir, 100, -1, kStateTypeAir, 100 - 24 - 24},
      {"facing left", 100, -1, kStateTypeStand, 0, 1, kStateTypeStand, 100 - 32 - 32},
      {"the other behind, facing away", 0, 1, kStateTypeStand, -100, 1, kStateTypeStand, -100 + 32 - 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QueryScope scope;
    Player *p = scope.Root(1, 1, c.px, c.pFacing);
    Player *o = scope.Root(2, 2, c.ox, c.oFacing);
    ASSERT_TRUE(p && o);
    p->StateType = c.pType;
    o->StateType = c.oType;
    EXPECT_EQ(PlayerBodyDistX(p, o), c.dist);
    // This one runs from axis to axis, signed by facing: from 100, facing left, to 0 is (0 - 100)
    // * -1 = 100.
    EXPECT_EQ(PlayerDistX(p, o), (c.ox - c.px) * (float)c.pFacing);
  }
}

TEST(PlayerQuery, GuardDistanceCountsProjectilesOnceAnyIsOut) {
  QueryScope scope;
  Player *attacker = scope.Root(1, 1, 0.0f, 1);
  Player *defender = scope.Root(2, 2, 150.0f, -1);
  ASSERT_TRUE(attacker && defender);
  attacker->HitDef.guardDist = 100;  // 200 game units for a 320-wide character
  EXPECT_EQ(PlayerInGuardDist(defender), 0) << "an idle attacker with nothing out";
  attacker->MoveType = kMoveTypeAttack;
  EXPECT_EQ(PlayerAttackInGuardDist(attacker, defender), 1);
  EXPECT_EQ(PlayerInGuardDist(defender), 1);
  EXPECT_EQ(PlayerInGuardDist(attacker), 0) << "the defender does not attack";
  defender->PosX = 200.0f;
  EXPECT_EQ(PlayerAttackInGuardDist(attacker, defender), 0) << "at the distance itself it is outside";
  defender->PosX = -10.0f;
  EXPECT_EQ(PlayerAttackInGuardDist(attacker, defender), 0) << "behind";

  // A projectile without an active hit definition: only it counts, and not at all.
  defender->PosX = 150.0f;
  Projectile shot{};
  shot.posX = 120.0f;
  shot.facing = 1;
  shot.hitDef.guardDist = 10;
  const int slot = TableAdd(attacker->Projectiles->table, &shot, 0, 0);
  // The attacker still attacks and 150 is below its 200, but with a projectile in the table its
  // own attack is no longer looked at.
  EXPECT_EQ(PlayerInGuardDist(defender), 0);
  // Changes to shot would not reach the table after the add, so the stored record is fetched by
  // its slot.
  Projectile *out = TableGet<Projectile>(attacker->Projectiles->table, slot);
  out->hitDef.active = 1;
  EXPECT_EQ(PlayerInGuardDist(defender), 0) << "30 away, 20 of guard distance";
  // 16 counts twice, so 32 units now cover the 30 between 120 and 150.
  out->hitDef.guardDist = 16;
  EXPECT_EQ(PlayerInGuardDist(defender), 1);
  attacker->MoveType = kMoveTypeIdle;
  EXPECT_EQ(PlayerInGuardDist(defender), 1) << "a projectile out is enough";
}

// The values 1 and 2 trade places before the mask is tested: affectTeam 1 matches mask 2 and not
// mask 1. 3 matches both, and 0 matches nothing.
TEST(PlayerQuery, MirroredAffectTeamSwapsOwnAndOtherSide) {
  const struct {
    int affectTeam, mask, result;
  } cases[] = {{1, 2, 1}, {1, 1, 0}, {2, 1, 1}, {2, 2, 0}, {3, 1, 1}, {3, 2, 1}, {0, 3, 0}};
  for (const auto &c : cases) {
    HitDef def{};
    def.affectTeam = c.affectTeam;
    EXPECT_EQ(HitDefAffectsTeamMirrored(&def, c.mask), c.result) << c.affectTeam << " against " << c.mask;
  }
}

TEST(PlayerQuery, TargetsByPlayerAndByHitId) {
  QueryScope scope;
  Player *p1 = scope.Root(1, 1, 0.0f);
  Player *a = scope.Root(2, 2, 0.0f);
  Player *b = scope.Root(4, 2, 0.0f);
  ASSERT_TRUE(p1 && a && b);
  // The hit id is read from the target's own GetHit, not from the list entry, which holds the same
  // numbers for both. An id of -1 accepts either: the search then gives a, the first added, and
  // the count is 2.
  a->GetHit.ChainId = 7;
  b->GetHit.ChainId = 9;
  for (Player *target : {a, b}) {
    TargetEntry entry{target, 15, 0, 0, 0, 0, 0};
    TableAdd(p1->Targets, &entry, 0, 0);
  }
  ASSERT_NE(PlayerTargetFind(p1->Targets, b), nullptr);
  EXPECT_EQ(PlayerTargetFind(p1->Targets, b)->Target, b);
  EXPECT_EQ(PlayerTargetFind(p1->Targets, p1), nullptr);
  EXPECT_EQ(PlayerTargetById(p1->Targets, 9)->Target, b);
  EXPECT_EQ(PlayerTargetById(p1->Targets, -1)->Target, a);
  EXPECT_EQ(PlayerTargetById(p1->Targets, 8), nullptr);
  EXPECT_EQ(PlayerTargetCount(p1->Targets, -1), 2);
  EXPECT_EQ(PlayerTargetCount(p1->Targets, 7), 1);
  EXPECT_EQ(PlayerTargetCount(p1->Targets, 8), 0);
}

// A unit of a 320-wide character is 2 game units, and of a 640-wide one 1. While p runs the states
// of slot 2, that owner's width applies, so 10 stays 10.
TEST(PlayerQuery, CharacterUnitsFollowTheStatesThePlayerRuns) {
  QueryScope scope;
  CharFixture wide = CharFixtureMake();
  CharFixtureSetKey(wide.def, "Info", "localcoord", "640,480");
  CharDef *owner = CharCacheAcquire(scope.AddCharacter(wide, "wide"));
  Player *p = scope.Root(1, 1, 0.0f);
  Player *o = scope.Place(2, owner, 2);
  ASSERT_TRUE(p && o);
  EXPECT_EQ(PlayerLocalToGame(p, 10.0f), 20.0f);
  EXPECT_EQ(PlayerGameToLocal(p, 20.0f), 10.0f);
  p->Owner = StateOwnerContext{2, owner->States, &owner->Cmds, owner->Anims};
  EXPECT_EQ(PlayerLocalToGame(p, 10.0f), 10.0f) << "in the states of a 640-wide owner";
  // The other fields still name the wide owner, so the slot number alone decides the scale.
  p->Owner.ownerNo = 3;  // an empty slot: its own scale again
  EXPECT_EQ(PlayerLocalToGame(p, 10.0f), 20.0f);
}

TEST(PlayerQuery, NearAScreenEdgeMeansWithinFiveUnits) {
  const struct {
    float x;
    int near;
  } cases[] = {{-295.0f, 1}, {-294.9f, 0} /* truncated toward zero */, {-294.0f, 0}, {0.0f, 0},
               {295.0f, 1},  {294.0f, 0},  {299.5f, 1},  {-303.0f, 1} /* past the edge */};
  QueryScope scope;
  Player *p = scope.Root(1, 1, 0.0f);
  ASSERT_NE(p, nullptr);
  // x is truncated, and a distance below 5 counts as near: -295 is 4 from -299, while -294.9
  // becomes -294, 5 away, and is not near. Past the edge the distance is negative and so counts
  // too.
  p->ScreenEdgeLeft = -299;
  p->ScreenEdgeRight = 299;
  for (const auto &c : cases) {
    p->PosX = c.x;
    EXPECT_EQ(PlayerNearScreenEdge(p), c.near) << c.x;
  }
}

TEST(PlayerQuery, PositionTypeOrigins) {
  QueryScope scope;
  Player *p = scope.Root(1, 1, 40.0f, -1);
  Player *p2 = scope.Root(2, 2, 90.0f, 1);
  ASSERT_TRUE(p && p2);
  p->PosY = -5.0f;
  Camera &camera = Game->runtime.camera;
  camera.x = 100.0f;
  camera.y = 3.0f;
  camera.offsetY = 4;
  // This scale turns the camera's offsetY of 4 into the 8 expected of the bound origin at the end.
  // Camera x goes in unscaled: the left edge is 100 - 320 = -220.
  Game->stage.coord.scaleX = 2.0f;

  struct Case {
    const char *what;
    int posType;
    bool withP2;
    float x, y;
    int facing, space;
  };
  const Case cases[] = {
      {"p1", kPosP1, true, 40.0f, -5.0f, -1, 0},
      {"p2", kPosP2, true, 90.0f, 0.0f, 1, 0},
      {"left: the camera's stage x less half the width", kPosLeft, true, 100.0f - 320.0f, 0.0f, 1, 1},
      {"right: plus width - 1", kPosRight, true, 100.0f + 639.0f - 320.0f, 0.0f, 1, 1},
      {"front of a player facing left: the left edge", kPosFront, true, -220.0f, 0.0f, -1, 1},
      {"back of a player facing left: the right edge", kPosBack, true, 419.0f, 0.0f, -1, 1},
      {"no such type", 6, true, 0.0f, 0.0f, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starting values that no case expects, so an output left unwritten is noticed.
    float x = -1.0f, y = -1.0f;
    int facing = 0, space = -1;
    PlayerPosTypeOrigin(p, c.posType, c.withP2 ? p2 : nullptr, &x, &y, nullptr, nullptr, &facing, &space);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // Left, right and an unknown type give facing 1, while front and back keep the player's own,
    // here -1. space is 0 for an origin taken from a player and 1 for the others.
    EXPECT_EQ(facing, c.facing);
    EXPECT_EQ(space, c.space);
  }

  // Without a p2 the player stands in for it, with a warning.
  scope.ClearDebugText();
  float x = 0.0f;
  PlayerPosTypeOrigin(p, kPosP2, nullptr, &x, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, 40.0f);
  EXPECT_EQ(scope.DebugText(),
            CharScope::RingOf(CharScope::WarningLine(p, 0, "tried to use relative pos of non-existent p2")));

  // Bound origins follow the reference: a player's screen position, the camera.
  float *bindX = nullptr, *bindY = nullptr;
  PlayerPosTypeOrigin(p, kPosP2, p2, &x, nullptr, &bindX, &bindY, nullptr, nullptr);
  EXPECT_EQ(bindX, &p2->ScreenX);
  EXPECT_EQ(bindY, &p2->ScreenY);
  // With a bound pointer, x is no longer a position but an offset from the value pointed at, so
  // p2's 90 does not appear in it.
  EXPECT_EQ(x, 0.0f);
  float y = 0.0f;
  PlayerPosTypeOrigin(p, kPosLeft, p2, &x, &y, &bindX, &bindY, nullptr, nullptr);
  EXPECT_EQ(bindX, &camera.x);
  EXPECT_EQ(bindY, &camera.y);
  EXPECT_EQ(y, 8.0f) << "the camera's y offset in stage units";
  // The bound camera.y plus the returned offset has to agree with CameraGetY: 3 + 8 = 11.
  EXPECT_EQ(CameraGetY(), 3.0f + 8.0f);
}

}  // namespace
