// Pause, SuperPause and FallEnvShake: the pause records and move times they
// write with their fallbacks, a Pause started under a running SuperPause,
// the SuperPause's darkening mask, spark warning, target defence (with a
// rules factor of 0 leaving it), power and hit lock, and the fall shake
// that runs once.
#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// A harness whose player 1 has player 2 (guarding on request) and the
// partner as targets.
struct PauseHarness {
  SCtrlHarness h;
  // Player 1's target table belongs to this struct. The destructor's body frees it while the
  // harness member, and so player 1, still exists.
  PauseHarness() { h.m.p1->Targets = TableCreate(8, sizeof(TargetEntry)); }
  ~PauseHarness() { TableFree(h.m.p1->Targets); }
  // A copy could leave two destructors freeing one table.
  PauseHarness(const PauseHarness &) = delete;
  PauseHarness &operator=(const PauseHarness &) = delete;
  // Player 2 is the target whose guarding the caller chooses and the partner is the open one, so a
  // single run shows both outcomes. Both start with a DefenceMul of 1, which makes the value read
  // after the run the applied factor itself.
  void AddTargets(int p2Guarding) {
    for (Player *t : {h.m.p2, h.AddPartner()}) {
      TargetEntry e{};
      e.Target = t;
      t->DefenceMul = 1.0f;
      TableAdd(h.m.p1->Targets, &e, t->Id, 0);
    }
    h.m.p2->Guarding = p2Guarding;
  }
  MatchState &M() { return Game->match; }
};

// movetime and endcmdbuftime may not exceed time: 20 and 11 against a time of 10 both fall back to
// 0 with a warning. A negative time becomes 0 too, and a missing pausebg counts as 1.
TEST(SCtrlPause, PauseWritesItsRecordAndMoveTimeWithTheirFallbacks) {
  struct Row {
    std::string lines;
    int time, moveTime, endCmdBufTime, pauseBG;
    std::string warning;
  };
  for (const Row &r : std::vector<Row>{
           {"type = Pause\ntime = 10\nmovetime = 4\nendcmdbuftime = 3\npausebg = 0", 10, 4, 3, 0, ""},
           {"type = Pause\ntime = 10\nmovetime = 20", 10, 0, 0, 1, "set illegal pausemovetime"},
           {"type = Pause\ntime = -5", 0, 0, 0, 1, "set illegal pausetime"},
           {"type = Pause\ntime = 10\nendcmdbuftime = 11", 10, 0, 0, 1, "set illegal endcmdbuftime"},
       }) {
    SCOPED_TRACE(r.lines);
    PauseHarness t;
    ASSERT_TRUE(t.h.Load(r.lines)) << t.h.s.error;
    // Planted so that a fallback of 0 is seen to be written, not merely left over.
    t.h.m.p1->PauseMoveTime = 99;
    t.h.m.ClearWarnings();
    t.h.Run(t.h.m.p1);
    const PauseRecord &pr = t.M().pauses[kPausePause];
    EXPECT_EQ(pr.time, r.time);
    EXPECT_EQ(t.h.m.p1->PauseMoveTime, r.moveTime);
    EXPECT_EQ(pr.endCmdBufTime, r.endCmdBufTime);
    EXPECT_EQ(pr.pauseBG, r.pauseBG);
    if (r.warning.empty())
      EXPECT_EQ(t.h.m.Warnings(), "");
    else
      EXPECT_NE(t.h.m.Warnings().find(r.warning), std::string::npos) << t.h.m.Warnings();
  }
}

TEST(SCtrlPause, APauseStartedUnderARunningSuperPauseWaitsInItsOwnRecord) {
  PauseHarness t;
  ASSERT_TRUE(t.h.Load("type = SuperPause\ntime = 20\nmovetime = 20\nsound = -1"));
  t.h.Run(t.h.m.p1);
  // The second load swaps the controller in the same harness while the match keeps the running
  // SuperPause. Player 2 runs the new one, so both the records and the two players' move times can
  // be told apart.
  ASSERT_TRUE(t.h.Load("type = Pause\ntime = 8\nmovetime = 3"));
  t.h.Run(t.h.m.p2);
  EXPECT_EQ(t.M().pauses[kPauseSuper].time, 20);
  EXPECT_EQ(t.h.m.p1->SuperMoveTime, 20);
  EXPECT_EQ(t.M().pauses[kPausePause].time, 8);
  EXPECT_EQ(t.h.m.p2->PauseMoveTime, 3);
  EXPECT_EQ(t.h.m.p2->SuperMoveTime, 0);
}

TEST(SCtrlPause, SuperPauseDarkensEveryoneButItsOwner) {
  PauseHarness t;
  ASSERT_TRUE(t.h.Load("type = SuperPause"));
  // Player 1 holds bit 0 of word 1. The mask expected below inverts that word, 0x1 to 0xFFFFFFFE,
  // and has word 3 full, while words 0 and 2 stay 0.
  t.h.m.p1->PalOwner = PalOwnerMask{{0, 0x1, 0, 0, 0}};
  t.h.Run(t.h.m.p1);
  const PauseRecord &pr = t.M().pauses[kPauseSuper];
  EXPECT_EQ(pr.time, 30);
  EXPECT_EQ(pr.darken, 1);
  EXPECT_EQ(pr.darkenMask.words[0], 0u);
  EXPECT_EQ(pr.darkenMask.words[1], 0xFFFFFFFEu);
  EXPECT_EQ(pr.darkenMask.words[2], 0u);
  EXPECT_EQ(pr.darkenMask.words[3], 0xFFFFFFFFu);

  ASSERT_TRUE(t.h.Load("type = SuperPause\ndarken = 0"));
  t.h.Run(t.h.m.p2);
  // pr refers to the record inside the match, so it shows the second run's values without being
  // fetched again.
  EXPECT_EQ(pr.darken, 0);
  EXPECT_EQ(pr.darkenMask.words[1], 0xFFFFFFFEu) << "the mask stays as it was";
}

// The defence is divided by the factor: 1 / 2 = 0.5, or 1 / 1.25 = 0.8 when the rules factor
// stands in for a missing or negative p2defmul. A guarding target keeps 1, and a rules factor of 0
// or below changes nothing.
TEST(SCtrlPause, SuperPauseEffectsOnTargetsPowerAndHitLock) {
  struct Row {
    std::string name, keys;
    float rules;
    float open, guarding;  // DefenceMul after
    std::string warning;
  };
  for (const Row &r : std::vector<Row>{
           {"p2defmul 2 halves a target that is not guarding", "p2defmul = 2", 1.5f, 0.5f, 1.0f, ""},
           {"p2defmul 0 takes the rules factor", "", 1.25f, 0.8f, 1.0f, ""},
           {"a negative p2defmul warns and takes the rules factor", "p2defmul = -1", 2.0f, 0.5f, 1.0f,
            "negative p2defmul for SuperPause"},
           {"a rules factor of 0 leaves the defence", "", 0.0f, 1.0f, 1.0f, ""},
           {"a negative rules factor leaves the defence", "p2defmul = -3", -2.0f, 1.0f, 1.0f,
            "negative p2defmul for SuperPause"},
       }) {
    SCOPED_TRACE(r.name);
    PauseHarness t;
    ASSERT_TRUE(t.h.Load("type = SuperPause\n" + r.keys)) << t.h.s.error;
    Game->rules.superTargetDefenceMul = r.rules;
    t.AddTargets(1);
    t.h.m.ClearWarnings();
    t.h.Run(t.h.m.p1);
    EXPECT_EQ(t.h.partner->DefenceMul, r.open);
    EXPECT_EQ(t.h.m.p2->DefenceMul, r.guarding);
    if (r.warning.empty())
      EXPECT_EQ(t.h.m.Warnings(), "");
    else
      EXPECT_NE(t.h.m.Warnings().find(r.warning), std::string::npos) << t.h.m.Warnings();
  }

  PauseHarness t;
  ASSERT_TRUE(t.h.Load("type = SuperPause\ntime = 30\npoweradd = 500"));
  t.h.Run(t.h.m.p1);
  // The lock is one longer than the pause: 30 + 1 = 31.
  EXPECT_EQ(t.h.m.p1->GetHit.HitLockTime, 31);
  EXPECT_EQ(t.h.m.p1->Power, 500);
  t.h.m.p1->GetHit.HitLockTime = 40;
  // This run asks for 31 again, which may raise a lock but must not shorten the planted 40.
  t.h.Run(t.h.m.p1);
  EXPECT_EQ(t.h.m.p1->GetHit.HitLockTime, 40) << "a longer lock stays";
  ASSERT_TRUE(t.h.Load("type = SuperPause\nunhittable = 0"));
  t.h.m.p2->GetHit.HitLockTime = 0;
  t.h.Run(t.h.m.p2);
  EXPECT_EQ(t.h.m.p2->GetHit.HitLockTime, 0);
  // The longest pause locks to the end of the int range.
  ASSERT_TRUE(t.h.Load("type = SuperPause\ntime = 2147483647"));
  // One more than the largest int does not fit, so the lock has to stop at 2147483647 instead of
  // overflowing.
  t.h.Run(t.h.m.p2);
  EXPECT_EQ(t.h.m.p2->GetHit.HitLockTime, 2147483647);
}

// A SuperPause of a player far beyond the left edge of the int range: its
// sound is placed at the screen's far left and the pause starts.
TEST(SCtrlPause, ASuperPauseBeyondTheIntRangeStillStarts) {
  PauseHarness t;
  ASSERT_TRUE(t.h.Load("type = SuperPause\ntime = 30"));
  // -3.0e9 lies below the smallest int, -2147483648. Converting such a float straight to int is
  // undefined in C++, so the position has to be limited first.
  t.h.m.p1->PosX = t.h.m.p1->ScreenX = -3.0e9f;
  t.h.Run(t.h.m.p1);
  EXPECT_EQ(t.M().pauses[kPauseSuper].time, 30);
}

// -1 passes silently while -5 is reported, and a movetime of 6 against a time of 5 draws the same
// warning as it does for Pause.
TEST(SCtrlPause, SuperPauseSparkNumbersBelowMinusOneWarn) {
  RunSCtrlCases({
      {.name = "anim -5", .lines = "type = SuperPause\nanim = -5", .changes = "",
       .warning = "negative spark animno ignored"},
      {.name = "anim -1", .lines = "type = SuperPause\nanim = -1", .changes = ""},
      {.name = "movetime above the time",
       .lines = "type = SuperPause\ntime = 5\nmovetime = 6",
       .changes = "",
       .warning = "set illegal pausemovetime"},
  });
}

TEST(SCtrlPause, BadSuperPauseValuesFailToLoad) {
  RunSCtrlLoadFails({
      {"type = SuperPause\npos = 1, 2, 3", ""},
      {"type = SuperPause\ntime = (", ""},
      {"type = Pause\nmovetime = )", ""},
      {"type = SuperPause\nsound = S1, (", ""},
  });
}

TEST(SCtrlFallEnvShake, AFallShakesTheScreenOnce) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = FallEnvShake"));
  Game->runtime.shake = EnvShakeState{};
  h.Run(h.m.p1);
  EXPECT_EQ(Game->runtime.shake.duration, 0) << "no fall shake stored";

  h.m.p1->GetHit.FallEnvShake = EnvShakeState{0, 12, 0, 30.0f, -6.0f, 90.0f};
  h.Run(h.m.p1);
  EXPECT_EQ(Game->runtime.shake.duration, 12);
  EXPECT_EQ(Game->runtime.shake.ampl, -6.0f);
  EXPECT_EQ(Game->runtime.shake.phase, 90.0f);
  // Starting the shake clears the stored duration. That is what makes it run once: the first run
  // above showed that a stored duration of 0 starts nothing.
  EXPECT_EQ(h.m.p1->GetHit.FallEnvShake.duration, 0);
  // A restart would bring elapsed back to 0, so the planted 3 tells an untouched shake from a
  // second start.
  Game->runtime.shake.elapsed = 3;
  h.Run(h.m.p1);
  EXPECT_EQ(Game->runtime.shake.elapsed, 3) << "a second run starts nothing";
}

}  // namespace
