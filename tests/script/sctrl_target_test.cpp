// Target and bind controllers: which targets each acts on (guarding ones
// skipped by all but TargetFacing and TargetDrop), the bind points of
// BindToTarget and its "pos" forms, the bind-time fallback, TargetDrop's
// keep-one rule, and the helper binds to parent and root.
#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// A harness whose player 1 has a target list; the list is freed with it.
struct TargetHarness {
  SCtrlHarness h;
  TargetHarness() { h.m.p1->Targets = TableCreate(8, sizeof(TargetEntry)); }
  // The destructor body runs before the members are destroyed, so the player that holds the list
  // is still there to free it from.
  ~TargetHarness() { TableFree(h.m.p1->Targets); }
  // A copy would hold the same list pointer, and both destructors would then free it.
  TargetHarness(const TargetHarness &) = delete;
  TargetHarness &operator=(const TargetHarness &) = delete;

  // Appends a target last hit by hit id id.
  TargetEntry *Add(Player *target, int id, int guarding = 0) {
    // Starting from zeros matters to the guard test: a target that the controller skipped must
    // still read BindTime 0 and BindX 0.
    TargetEntry e{};
    e.Target = target;
    // The hit id lives on the target player, not in the entry, so adding the same player again
    // with another id changes it for both.
    target->GetHit.ChainId = id;
    target->Guarding = guarding;
    // A multiplier of 1 keeps life changes plain: -100 takes 1000 to 900.
    target->DefenceMul = 1.0f;
    // The entry returned is the one stored in the table, not the local, so a test can read from it
    // what a later run wrote.
    const int slot = TableAdd(h.m.p1->Targets, &e, target->Id, 0);
    return TableGet<TargetEntry>(h.m.p1->Targets, slot);
  }
  int Count() {
    int n = 0;
    for (auto [slot, entry] : TableUsed<TargetEntry>(h.m.p1->Targets)) n += entry != nullptr;
    return n;
  }
};

// One controller run over a guarding target (player 2, first in the list)
// and one that is not (the partner): what it did to each.
struct GuardCase {
  std::string lines;
  std::function<std::string(TargetHarness &, Player *)> read;
  std::string guarding, open;  // the read after the run
};

TEST(SCtrlTarget, GuardingTargetsAreSkippedByAllButTargetFacingAndTargetDrop) {
  // Turns a getter into a reader that looks the player up in player 1's list after the run. A
  // player no longer listed reads "dropped", which lets the TargetDrop case share the same form.
  // The getter is captured by value because the reader outlives this call.
  const auto field = [](auto get) {
    return [get](TargetHarness &t, Player *p) -> std::string {
      for (auto [slot, entry] : TableUsed<TargetEntry>(t.h.m.p1->Targets))
        if (entry->Target == p) return get(entry, p);
      return "dropped";
    };
  };
  // The two strings are the guarding target's reading, then the other one's. TargetVelSet with x =
  // 2 reads -2 on the open target because that one faces left and x follows its facing.
  const std::vector<GuardCase> cases = {
      {"type = TargetBind\ntime = 5\npos = 3, 4",
       field([](TargetEntry *e, Player *) { return HarnessNumber(e->BindTime) + " " + HarnessNumber(e->BindX); }),
       "0 0", "5 3"},
      {"type = TargetState\nvalue = 0", field([](TargetEntry *, Player *p) { return HarnessNumber(p->StateNo); }),
       "5", "0"},
      {"type = TargetPowerAdd\nvalue = 100",
       field([](TargetEntry *, Player *p) { return HarnessNumber(p->Power); }), "0", "100"},
      {"type = TargetLifeAdd\nvalue = -100",
       field([](TargetEntry *, Player *p) { return HarnessNumber(p->Life); }), "1000", "900"},
      {"type = TargetVelSet\nx = 2\ny = 3",
       field([](TargetEntry *, Player *p) { return HarnessNumber(p->VelX) + " " + HarnessNumber(p->VelY); }),
       "0 0", "-2 3"},
      {"type = TargetVelAdd\ny = 3",
       field([](TargetEntry *, Player *p) { return HarnessNumber(p->VelX) + " " + HarnessNumber(p->VelY); }),
       "0 0", "0 3"},
      {"type = TargetFacing\nvalue = 1", field([](TargetEntry *, Player *p) { return HarnessNumber(p->Facing); }),
       "1", "1"},
      // Both were hit by id 5: the guarding one is first, so it is the one kept.
      {"type = TargetDrop\nexcludeID = 5\nkeepone = 1",
       field([](TargetEntry *, Player *) { return std::string("kept"); }), "kept", "dropped"},
  };
  for (const GuardCase &c : cases) {
    SCOPED_TRACE(c.lines);
    TargetHarness t;
    ASSERT_TRUE(t.h.Load(c.lines)) << t.h.s.error;
    Player *guard = t.h.m.p2, *open = t.h.AddPartner();
    // The guarding target goes in first because TargetDrop with keepone keeps the first match; in
    // the other order the expected "kept" and "dropped" would swap.
    t.Add(guard, 5, 1);
    t.Add(open, 5);
    // Facing left gives TargetFacing something to turn and gives the velocity case its minus sign.
    open->Facing = -1;
    // State 5 differs from the 0 that TargetState asks for, so a skipped target can be told from a
    // changed one.
    guard->StateNo = open->StateNo = 5;
    t.h.Run(t.h.m.p1);
    EXPECT_EQ(c.read(t, guard), c.guarding);
    EXPECT_EQ(c.read(t, open), c.open);
  }
}

TEST(SCtrlTarget, BindToTargetPlacesThePlayerAtTheChosenPointOfTheFirstMatchingTarget) {
  struct Row {
    std::string pos;
    float x, y;  // player 1's place
    // The bind offset is the target's place minus the player's. In the Head row the player lands
    // at 24, -190 and the target is at 50, -10, which leaves 26 and 180.
    int bindX, bindY;
  };
  // The target stands at 50, -10 facing left; head at 8, -80 and mid at 4, -40
  // in a character of twice the game's scale.
  for (const Row &r : std::vector<Row>{
           {"10, -20, Head", 50 - 2 * 8 - 10, -10 - 2 * 80 - 20, 10 + 16, 20 + 160},
           {"10, -20, mid", 50 - 2 * 4 - 10, -10 - 2 * 40 - 20, 10 + 8, 20 + 80},
           {"10, -20", 40, -30, 10, 20},
           {"10, -20,", 40, -30, 10, 20},
       }) {
    SCOPED_TRACE(r.pos);
    TargetHarness t;
    ASSERT_TRUE(t.h.Load("type = BindToTarget\ntime = 4\nid = 5\npos = " + r.pos)) << t.h.s.error;
    Player *other = t.h.AddPartner();
    // It comes first in the list, so taking the first target without comparing ids would bind to
    // the wrong one.
    t.Add(other, 6);  // another hit id: not the one
    TargetEntry *e = t.Add(t.h.m.p2, 5);
    // The scale applies to the head and mid points, not to the offset in pos: head 8, -80 becomes
    // 16, -160, while 10, -20 is used as written.
    t.h.m.chars[1].Coord.scaleX = 2.0f;
    Player *p2 = t.h.m.p2;
    p2->PosY = -10.0f;
    p2->Const[kConstSizeHeadPosX].i = 8;
    p2->Const[kConstSizeHeadPosY].i = -80;
    p2->Const[kConstSizeMidPosX].i = 4;
    p2->Const[kConstSizeMidPosY].i = -40;
    t.h.Run(t.h.m.p1);
    EXPECT_EQ(t.h.m.p1->PosX, r.x);
    EXPECT_EQ(t.h.m.p1->PosY, r.y);
    EXPECT_EQ(e->BindTime, 4);
    EXPECT_EQ(e->BindX, r.bindX);
    EXPECT_EQ(e->BindY, r.bindY);
  }
}

TEST(SCtrlTarget, BadBindPositionsAndPositionsFailToLoad) {
  // A third value is refused by TargetBind and BindToParent, while BindToTarget reads it as the
  // name of a bind point and refuses unknown names or text after it. A comma after x still calls
  // for a y, though one after y is accepted, as the placement test shows. The last two rows lack
  // their value.
  RunSCtrlLoadFails({
      {"type = BindToTarget\npos = 10, -20, X", "Invalid bind position: X"},
      {"type = BindToTarget\npos = 10, -20, Head 3", ""},
      {"type = BindToTarget\npos = 10,", ""},
      {"type = BindToTarget\npos = 10, -20 )", ""},
      {"type = TargetBind\npos = 10, 20, 30", ""},
      {"type = BindToParent\npos = 1, 2, 3", ""},
      {"type = TargetState", ""},
      {"type = TargetLifeAdd", ""},
  });
}

TEST(SCtrlTarget, BindTimesBelowMinusOneWarnAndBindForOneTick) {
  for (const auto &[time, want, warning] : std::vector<std::tuple<int, int, std::string>>{
           {-3, 1, "set illegal target bindtime"}, {-1, -1, ""}, {7, 7, ""}}) {
    SCOPED_TRACE(time);
    TargetHarness t;
    ASSERT_TRUE(t.h.Load("type = TargetBind\ntime = " + std::to_string(time)));
    TargetEntry *e = t.Add(t.h.m.p2, 1);
    // Cleared just before the run, so that what is read afterwards comes from the run and not from
    // loading or setup.
    t.h.m.ClearWarnings();
    t.h.Run(t.h.m.p1);
    EXPECT_EQ(e->BindTime, want);
    // An empty expectation needs its own comparison, because searching for an empty string
    // succeeds in any text.
    if (warning.empty())
      EXPECT_EQ(t.h.m.Warnings(), "");
    else
      EXPECT_NE(t.h.m.Warnings().find(warning), std::string::npos) << t.h.m.Warnings();
  }
}

TEST(SCtrlTarget, TargetStateWithAnUnknownIdChangesNothingAndNegativeStatesWarn) {
  TargetHarness t;
  ASSERT_TRUE(t.h.Load("type = TargetState\nvalue = 0\nid = 9"));
  // The target was hit by id 5 and the controller asks for 9, so state 5 must survive the run.
  t.Add(t.h.m.p2, 5)->Target->StateNo = 5;
  t.h.Run(t.h.m.p1);
  EXPECT_EQ(t.h.m.p2->StateNo, 5);

  // The second load works on the same harness: the target is still listed and still in state 5, so
  // the 0 read below is the fallback for -4 and not a leftover.
  ASSERT_TRUE(t.h.Load("type = TargetState\nvalue = -4"));
  t.h.m.ClearWarnings();
  t.h.Run(t.h.m.p1);
  EXPECT_EQ(t.h.m.p2->StateNo, 0);
  EXPECT_NE(t.h.m.Warnings().find("attempted targetstate to negative"), std::string::npos);
}

TEST(SCtrlTarget, TargetDropKeepsOnlyTheFirstTargetOfTheExcludedIdWithKeepOne) {
  for (int keepOne : {1, 0}) {
    TargetHarness t;
    ASSERT_TRUE(t.h.Load("type = TargetDrop\nexcludeID = 5\nkeepone = " + std::to_string(keepOne)));
    // Player 2 has another id and goes in both rounds. The partner and the helper share id 5: with
    // keepone the first of them, the partner, stays and the count is 1; without it both stay and
    // the count is 2.
    t.Add(t.h.m.p2, 4);
    t.Add(t.h.AddPartner(), 5);
    t.Add(t.h.m.helper, 5);
    t.h.Run(t.h.m.p1);
    EXPECT_EQ(t.Count(), keepOne ? 1 : 2);
    EXPECT_EQ(PlayerTargetFind(t.h.m.p1->Targets, t.h.m.p2), nullptr);
    EXPECT_NE(PlayerTargetFind(t.h.m.p1->Targets, t.h.partner), nullptr);
  }
}

TEST(SCtrlTarget, HelpersBindToTheirParentOrRootAndRootPlayersDoNothing) {
  // The rows marked player 5 run in the helper, whose binding is read in the check. The gone
  // parent is made by changing ParentId alone to 99, which is enough for the bind to warn and
  // leave no target.
  RunSCtrlCases({
      {.name = "a root player is no helper", .lines = "type = BindToParent\ntime = 5", .changes = ""},
      {.name = "BindToRoot with facing 3 binds with mode 1",
       .lines = "type = BindToRoot\ntime = 5\nfacing = 3\npos = 10, -5",
       .changes = "",
       .warning = "bind's facing param not +/-1 or 0",
       .check =
           [](SCtrlHarness &h) {
             Player *hp = h.m.helper;
             EXPECT_EQ(hp->BindTime, 5);
             EXPECT_EQ(hp->BindFacingMode, 1);
             EXPECT_EQ(hp->BindTarget, h.m.p1);
             // Addresses are compared, not values: the helper keeps pointers into the root player,
             // so it reads the root's position and facing as they are at the time.
             EXPECT_EQ(hp->BindPosX, &h.m.p1->PosX);
             EXPECT_EQ(hp->BindFacing, &h.m.p1->Facing);
             EXPECT_EQ(hp->BindOffsetX, 10.0f);
             EXPECT_EQ(hp->BindOffsetY, -5.0f);
           },
       .player = 5},
      {.name = "time -4 warns and binds for 1",
       .lines = "type = BindToParent\ntime = -4",
       .changes = "",
       .warning = "illegal helper bindtime",
       .check = [](SCtrlHarness &h) { EXPECT_EQ(h.m.helper->BindTime, 1); },
       .player = 5},
      {.name = "a parent that is gone",
       .lines = "type = BindToParent",
       .changes = "",
       .warning = "No parent for bindtoparent",
       .setup = [](SCtrlHarness &h) { h.m.helper->ParentId = 99; },
       .check = [](SCtrlHarness &h) { EXPECT_EQ(h.m.helper->BindTarget, nullptr); },
       .player = 5},
  });
}

}  // namespace
