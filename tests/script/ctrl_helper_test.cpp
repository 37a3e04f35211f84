// The Helper controller and the helper spawn behind it: the free-record
// limit, the id, name and stateno fallbacks, the place and facing from the
// position type at the parent's coordinate scale, input taken over with
// keyctrl, the run flags of the spawning tick, the own sprite copy and its
// failure, the size keys, removal, the family look-ups, and the load errors.
#include <cstring>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// A harness with helpermax 4: slot 5 holds the fixture's helper of player 1,
// slots 6 to 8 free helper records, each with an empty own sprite set as the
// stage makes them.
struct HelperHarness {
  // Declared first so that it is built before the constructor body uses the player table and is
  // still alive while the destructor body walks that table.
  SCtrlHarness h;
  SprArchive *projSprites = nullptr;
  // Enlarges the fixture's player table, fills the new slots with inactive helper records and
  // gives player 1 a sprite set and two size constants that a spawned helper can inherit.
  HelperHarness() {
    PlayerTable &t = Game->players;
    // Slots are used as direct indices up to kPlayerRootSlots + 4, and index 0 exists too, hence
    // room for kPlayerRootSlots + 5 pointers.
    t.players = (Player **)realloc(t.players, (size_t)(kPlayerRootSlots + 5) * sizeof(Player *));
    // Clears the pointers realloc left undefined. It starts from the old slotCount, so the count
    // may be raised only after this loop.
    for (int n = t.slotCount + 1; n <= kPlayerRootSlots + 4; n++) t.players[n] = nullptr;
    t.slotCount = kPlayerRootSlots + 4;
    t.helperCount = 4;
    for (int n = 6; n <= t.slotCount; n++) {
      Player *p = h.m.Make(n, 0, 0, "");
      // A record counts as free while Active is 0; Spawn below relies on this to tell a new helper
      // from an old one.
      p->Active = 0;
      p->IsHelper = 1;
      p->OwnSprites = SprArchiveCreate(0, 12);
      p->PalOwner = PlayerOwnerMask(n);
    }
    projSprites = SprArchiveCreate(0, 12);
    // Both pointers share one archive that the harness owns, so the destructor frees it once
    // through projSprites and not through player 1.
    h.m.p1->ProjSprites = h.m.p1->Sprites = projSprites;
    h.m.p1->Const[kConstSizeHeight].i = 60;
    h.m.p1->Const[kConstSizeXScale].f = 1.0f;
  }
  // Frees the own sets from slot 6 up, the same range the constructor gave them to; slot 5 got
  // none here. Every share a test takes of such a set has to be freed before this runs.
  ~HelperHarness() {
    for (int n = 6; n <= Game->players.slotCount; n++) SprArchiveFree(Game->players.players[n]->OwnSprites);
    SprArchiveFree(projSprites);
  }
  HelperHarness(const HelperHarness &) = delete;
  HelperHarness &operator=(const HelperHarness &) = delete;

  bool Load(const std::string &keys) { return h.Load("type = Helper\n" + keys); }
  Player *Slot(int n) { return Game->players.players[n]; }
  // Runs the Helper controller for player 1: the helper it made, or null.
  Player *Spawn() {
    // Cleared before the run, so a value of 1 afterwards comes from this spawn and not from an
    // earlier one.
    Game->match.stateRerun = 0;
    // The controller's return value does not name the helper, so the active flags of slots 6 to 8
    // are noted before the run and the first one that went from 0 to 1 is the new helper.
    std::vector<int> was;
    for (int n = 6; n <= 8; n++) was.push_back(Slot(n)->Active);
    h.Run(h.m.p1);
    for (int n = 6; n <= 8; n++)
      if (!was[n - 6] && Slot(n)->Active) return Slot(n);
    return nullptr;
  }
};

// The fixture's helper already takes one of the four places, so three spawns succeed, the next one
// is the fifth helper and is refused. The counters must then show the three successes and nothing
// of the refused attempt.
TEST(SCtrlHelper, AFifthHelperAtHelperMaxFourSpawnsNothing) {
  HelperHarness t;
  ASSERT_TRUE(t.Load("id = 3")) << t.h.s.error;
  const int active = Game->players.activeCount;
  for (int i = 0; i < 3; i++) EXPECT_NE(t.Spawn(), nullptr) << i;
  EXPECT_EQ(t.Spawn(), nullptr);
  EXPECT_EQ(Game->players.activeCount, active + 3);
  EXPECT_EQ(Game->players.highestActive, 8);
  EXPECT_EQ(HelperCount(t.h.m.p1, 3), 3);
  EXPECT_EQ(HelperCount(t.h.m.p1, 0), 4) << "id 0 counts the fixture's helper of id 7 too";
  EXPECT_EQ(HelperCount(t.h.m.helper, 0), 4) << "a helper's family is its root's";
  // Three helpers carry id 3; the look-up gives the one in the lowest slot.
  EXPECT_EQ(HelperFind(t.h.m.p1, 3), t.Slot(6));
  EXPECT_EQ(HelperCount(t.h.m.p2, 0), 0);
}

// Negative numbers are no load error: the file loads, and the values are replaced by 0 with a
// warning when the controller runs.
TEST(SCtrlHelper, RunTimeFallbacksWarnAndGiveZero) {
  HelperHarness t;
  ASSERT_TRUE(t.Load("id = -5\nstateno = -2\npausemovetime = -1\nsupermovetime = -3"));
  t.h.m.ClearWarnings();
  Player *hp = t.Spawn();
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->HelperId, 0);
  EXPECT_EQ(hp->StateNo, 0);
  EXPECT_EQ(hp->PauseMoveTime, 0);
  EXPECT_EQ(hp->SuperMoveTime, 0);
  const std::string w = t.h.m.Warnings();
  for (const char *text : {"negative helper ID", "illegal helper stateno", "illegal helper pausemovetime",
                           "illegal helper supermovetime"})
    EXPECT_NE(w.find(text), std::string::npos) << text << " in " << w;
  EXPECT_NE(w.find("Player Alpha (10)"), std::string::npos) << "warnings name the parent: " << w;
  // Id 0 matches any helper of the player, here the fixture's and the new one.
  EXPECT_EQ(HelperCount(t.h.m.p1, 0), 2);
}

// Covers both sources of the name. A 47-character parent name already fills the limit, so nothing
// of the "'s helper" ending fits and the bare name remains; a given name of 60 characters loses
// its last 13.
TEST(SCtrlHelper, NamesAreTheParentsOrTheGivenOneCutAt47Characters) {
  const std::string parent47(47, 'p');
  const std::string long60(60, 'n');
  struct Row {
    std::string keys, parentName, name;
  };
  for (const Row &r : std::vector<Row>{
           {"", "Alpha", "Alpha's helper"},
           {"name = \"Orb\"", "Alpha", "Orb"},
           {"", parent47, parent47},
           {"name = \"" + long60 + "\"", "Alpha", std::string(47, 'n')},
       }) {
    SCOPED_TRACE(r.keys + " / " + r.parentName);
    HelperHarness t;
    ASSERT_TRUE(t.Load(r.keys)) << t.h.s.error;
    // Set after the load and before the spawn, so the default name has to be built from the
    // parent's name at run time.
    TextCopy(t.h.m.p1->Name, sizeof t.h.m.p1->Name, r.parentName.c_str());
    Player *hp = t.Spawn();
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(std::string(hp->Name), r.name);
    EXPECT_EQ(std::strlen(hp->Name), std::min<size_t>(r.name.size(), 47));
  }
}

// The offset is scaled and then laid along the parent's facing: 30 units times 2 is 60, giving 160
// for a parent at 100 facing right and 40 for one facing left. The facing key multiplies the
// parent's facing, so -1 on a parent facing -1 gives 1. The last row shows that p1 is also the
// position type used when none is given.
TEST(SCtrlHelper, PositionTypeP1StandsInFrontAtTheParentsScale) {
  struct Row {
    std::string keys;
    int parentFacing;
    float x;
    int facing;
  };
  // Localcoord 320 in a 640-wide game: a character unit is two game units.
  for (const Row &r : std::vector<Row>{
           {"postype = p1\npos = 30, 0", 1, 100 + 60, 1},
           {"postype = p1\npos = 30, 0\nfacing = -1", 1, 100 + 60, -1},
           {"postype = p1\npos = 30, 0", -1, 100 - 60, -1},
           {"pos = 30, -10\nfacing = -1", -1, 100 - 60, 1},
       }) {
    SCOPED_TRACE(r.keys);
    HelperHarness t;
    ASSERT_TRUE(t.Load(r.keys)) << t.h.s.error;
    // The scale is changed on the character after the load, so the spawn must read it when it
    // runs.
    t.h.m.chars[0].Coord.scaleX = t.h.m.chars[0].Coord.scaleY = 2.0f;
    t.h.m.p1->PosX = 100.0f;
    t.h.m.p1->Facing = r.parentFacing;
    Player *hp = t.Spawn();
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->PosX, r.x);
    EXPECT_EQ(hp->Facing, r.facing);
    // The button buffer keeps the direction in another form, 1 for facing -1 and 0 otherwise, and
    // has to agree with the player's facing from the start.
    EXPECT_EQ(hp->Buttons.facing, r.facing == -1 ? 1 : 0);
    EXPECT_EQ(hp->TeamSide, 1);
    EXPECT_EQ(hp->Parent, t.h.m.p1);
    EXPECT_EQ(hp->Root, t.h.m.p1);
    EXPECT_EQ(hp->ParentId, 10);
  }
}

// Runs the same spawn with and without key control. With it the command state and button buffer
// are copied from the parent; without it the helper must not see the parent's input.
TEST(SCtrlHelper, KeyCtrlHandsOverTheParentsInputHistory) {
  for (int keyCtrl : {1, 0}) {
    SCOPED_TRACE(keyCtrl);
    HelperHarness t;
    ASSERT_TRUE(t.Load("keyctrl = " + std::to_string(keyCtrl)));
    // A non-zero fill makes the comparison below mean something: a freshly cleared command state
    // cannot equal it by chance.
    std::memset(&t.h.m.p1->Cmd, 0x5A, sizeof t.h.m.p1->Cmd);
    t.h.m.p1->Buttons.writeIndex = 7;
    Player *hp = t.Spawn();
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->NoKeyCtrl, keyCtrl ? 0 : 1);
    EXPECT_EQ(std::memcmp(&hp->Cmd, &t.h.m.p1->Cmd, sizeof hp->Cmd) == 0, keyCtrl == 1);
    EXPECT_EQ(hp->Buttons.writeIndex, keyCtrl ? 7 : 0);
  }
}

// The record's tick flag and the match's rerun flag together ask for another state pass, so the
// new helper gets its first state tick without waiting for the next game tick.
TEST(SCtrlHelper, AHelperSpawnedDuringTheStatePassesRunsInThatTick) {
  HelperHarness t;
  ASSERT_TRUE(t.Load("helpertype = player"));
  // Slot 6 is the first free record and so the one the spawn takes; its flag is cleared to show
  // that the spawn sets it.
  Game->players.tickFlags[6] = 0;
  Player *hp = t.Spawn();
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(Game->players.tickFlags[6], 1);
  EXPECT_EQ(Game->match.stateRerun, 1);
  EXPECT_EQ(hp->LastTick, -1) << "its state tick has not run yet this tick";
  EXPECT_EQ(hp->GetHit.HitBy, 0);
  EXPECT_EQ(hp->GetHit.HitByTime, 1);
  EXPECT_EQ(hp->HelperType, kHelperPlayer);
}

TEST(SCtrlHelper, OwnPalGivesTheHelperItsOwnCopyAndAFailedCopyLeavesNoHelper) {
  HelperHarness t;
  ASSERT_TRUE(t.Load("ownpal = 1"));
  Player *hp = t.Spawn();
  ASSERT_NE(hp, nullptr);
  // Only the helper's drawing set becomes its own; the projectile set next to it stays the
  // parent's.
  EXPECT_EQ(hp->Sprites, hp->OwnSprites);
  EXPECT_EQ(hp->ProjSprites, t.projSprites);
  EXPECT_EQ(hp->ScreenBound, 0) << "a normal helper keeps no screen bound";

  // The next free record's sprite set already has a copy of its own: the
  // share cannot be made.
  SprArchive *blocker = SprArchiveShare(t.Slot(7)->OwnSprites);
  ASSERT_NE(blocker, nullptr);
  // Taken after the first spawn, so the checks below show that a failed spawn leaves both counters
  // as they were and its record free.
  const int active = Game->players.activeCount, highest = Game->players.highestActive;
  EXPECT_EQ(t.Spawn(), nullptr);
  EXPECT_EQ(t.Slot(7)->Active, 0);
  EXPECT_EQ(Game->players.activeCount, active);
  EXPECT_EQ(Game->players.highestActive, highest);
  // Releases the extra share, so slot 7 can be used again and its own set can be freed with the
  // harness.
  SprArchiveFree(blocker);

  ASSERT_TRUE(t.Load(""));
  hp = t.Spawn();
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->Sprites, t.projSprites) << "without ownpal the parent's sets";
}

// Height is not among the keys and keeps the parent's 60, while xscale replaces the inherited 1.0.
// One head.pos key fills two constants. The table mixes integers and floats, so each entry must be
// read through the member it was written with.
TEST(SCtrlHelper, SizeKeysReplaceOnlyTheConstantsTheyGive) {
  HelperHarness t;
  ASSERT_TRUE(t.Load("size.xscale = 1.5\nsize.head.pos = 3, -70\nsize.shadowoffset = 4"));
  Player *hp = t.Spawn();
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->Const[kConstSizeHeight].i, 60);
  EXPECT_EQ(hp->Const[kConstSizeXScale].f, 1.5f);
  EXPECT_EQ(hp->Const[kConstSizeHeadPosX].i, 3);
  EXPECT_EQ(hp->Const[kConstSizeHeadPosY].i, -70);
  EXPECT_EQ(hp->Const[kConstSizeShadowOffset].i, 4);
}

// Removal must also reach players bound to the helper, since the record is reused and a stale
// BindTarget would then follow a different helper.
TEST(SCtrlHelper, RemovalDeactivatesTheRecordAndUnbindsWhatFollowsIt) {
  HelperHarness t;
  ASSERT_TRUE(t.Load(""));
  Player *hp = t.Spawn();
  ASSERT_NE(hp, nullptr);
  const int active = Game->players.activeCount;
  t.h.m.p2->BindTarget = hp;
  // A non-zero bind time, so that the 0 checked after the removal must come from the unbinding.
  t.h.m.p2->BindTime = -1;
  HelperRemove(hp);
  EXPECT_EQ(hp->Active, 0);
  EXPECT_EQ(Game->players.activeCount, active - 1);
  EXPECT_EQ(hp->Sprites, nullptr);
  EXPECT_EQ(t.h.m.p2->BindTarget, nullptr);
  EXPECT_EQ(t.h.m.p2->BindTime, 0);
  // Called on a root player the removal must do nothing, whatever the caller passes.
  HelperRemove(t.h.m.p1);
  EXPECT_EQ(t.h.m.p1->Active, 1) << "a root player is no helper record";
  EXPECT_EQ(t.Spawn(), hp) << "the record is reused";
}

// Bad words and bad expressions are refused at load time, unlike the negative numbers above, which
// are mended when the controller runs.
TEST(SCtrlHelper, BadHelperKeysFailToLoad) {
  RunSCtrlLoadFails({
      {"type = Helper\nhelpertype = custom", "Illegal helper type: custom"},
      {"type = Helper\npostype = above", "Illegal postype: above"},
      {"type = Helper\npos = 1, 2, 3", ""},
      {"type = Helper\nsize.mid.pos = 1, 2, 3", ""},
      {"type = Helper\nstateno = (", ""},
      {"type = Helper\nsize.shadowoffset = )", ""},
  });
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = Helper\nhelpertype = Projectile"));
  // The type word is decoded while loading, so the block can be checked without running the
  // controller.
  EXPECT_EQ(static_cast<SCtrlHelperParams *>(h.s.Ctrl(0, 0)->Block)->helperType, kHelperProjectile);
}

}  // namespace
