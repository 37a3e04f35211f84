// PalFX, BGPalFX, AllPalFX and EnvShake: the effect records they write, the
// replaced and the kept bad values with their warnings, the lists that fail
// the load, and the shake's frequency, phase and scaled amplitude.
#include "tests/script/script_fixture.h"

namespace {

// One row: the controller's keys, what to prepare after the load, and what
// the written records must hold.
struct FxCase {
  std::string name;
  std::string lines;
  std::function<void(SCtrlHarness &)> check;
  std::string warning = "";
  // The rows set these fields with designated initializers, which C++ requires in declaration
  // order, so the fields cannot be reordered here without rewriting the rows.
  std::function<void(SCtrlHarness &)> setup = nullptr;
};

// Takes a row through load, optional setup, one run for player 1, the warning comparison and then
// the row's own check. The setup comes after the load so that the values it plants are in place
// when the controller runs.
void RunFxCases(const std::vector<FxCase> &cases) {
  for (const FxCase &c : cases) {
    SCOPED_TRACE(c.name);
    SCtrlHarness h;
    // A plain failure with continue, not an ASSERT, keeps one row that does not load from hiding
    // the rows after it.
    if (!h.Load(c.lines)) {
      ADD_FAILURE() << "does not load: " << h.s.error;
      continue;
    }
    if (c.setup) c.setup(h);
    // Whatever the load or the setup reported is dropped here, so the comparison below sees just
    // what the run itself warns about.
    h.m.ClearWarnings();
    EXPECT_EQ(h.Run(h.m.p1), 0);
    const std::string warnings = h.m.Warnings();
    // A row without a warning demands complete silence; a row with one asks that its text appears
    // somewhere in what was reported.
    if (c.warning.empty())
      EXPECT_EQ(warnings, "");
    else
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    c.check(h);
  }
}

const PalFX &Own(SCtrlHarness &h) { return h.m.p1->PalFX; }
const EnvShakeState &Shake() { return Game->runtime.shake; }

TEST(SCtrlPalFX, EffectRecords) {
  RunFxCases({
      {.name = "time -1 is endless; the record starts afresh",
       .lines = "type = PalFX\ntime = -1\nadd = 1, 2, 3\nmul = 200, 210, 220\nsinadd = 4, 5, 6, 30\ninvertall = 1",
       .check =
           [](SCtrlHarness &h) {
             const PalFX &e = Own(h);
             EXPECT_EQ(e.duration, -1);
             // The setup left 9 here, so 0 proves that a new effect restarts the count as well as
             // taking the new duration.
             EXPECT_EQ(e.time, 0);
             EXPECT_EQ(e.resetPending, 0);
             // The row has no color key; 256 is what the controller writes in its place.
             EXPECT_EQ(e.color, 256);
             EXPECT_EQ(e.add[2], 3);
             EXPECT_EQ(e.mul[1], 210);
             EXPECT_EQ(e.sinAdd[0], 4);
             // The fourth sinadd number lands here, apart from the three amounts before it.
             EXPECT_EQ(e.period, 30);
             EXPECT_EQ(e.invertAll, 1);
           },
       .setup = [](SCtrlHarness &h) { h.m.p1->PalFX.time = 9; }},
      {.name = "time 0 turns a running effect off",
       .lines = "type = PalFX\ntime = 0",
       .check = [](SCtrlHarness &h) { EXPECT_EQ(Own(h).duration, 0); },
       .setup = [](SCtrlHarness &h) { h.m.p1->PalFX.duration = 50; }},
      {.name = "a time below -1 becomes 0",
       .lines = "type = PalFX\ntime = -2",
       .check = [](SCtrlHarness &h) { EXPECT_EQ(Own(h).duration, 0); },
       .warning = "invalid PalFX time"},
      {.name = "color 300 warns and is kept",
       .lines = "type = PalFX\ntime = 5\ncolor = 300",
       .check = [](SCtrlHarness &h) { EXPECT_EQ(Own(h).color, 300); },
       .warning = "invalid PalFX color value"},
      {.name = "a negative mul warns and is kept",
       .lines = "type = PalFX\ntime = 5\nmul = 256, -1, 256",
       .check = [](SCtrlHarness &h) { EXPECT_EQ(Own(h).mul[1], -1); },
       .warning = "invalid PalFX mul value"},
      {.name = "sinadd of three values has no period",
       .lines = "type = PalFX\ntime = 5\nsinadd = 100, 0, 0",
       .check =
           [](SCtrlHarness &h) {
             EXPECT_EQ(Own(h).sinAdd[0], 100);
             // Three numbers are enough for the load; without a fourth the period is written as 0.
             EXPECT_EQ(Own(h).period, 0);
           }},
      {.name = "BGPalFX writes the stage background's effect",
       .lines = "type = BGPalFX\ntime = 7",
       .check =
           [](SCtrlHarness &h) {
             EXPECT_EQ(Game->bgPalFX.duration, 7);
             // The setup planted 3, so a controller that wrote the wrong record would show 7 here.
             EXPECT_EQ(Own(h).duration, 3) << "the player's own effect is left alone";
           },
       .setup = [](SCtrlHarness &h) { h.m.p1->PalFX.duration = 3; }},
      {.name = "AllPalFX writes the screen's effect",
       .lines = "type = AllPalFX\ntime = 8\nadd = 9, 9, 9",
       .check =
           [](SCtrlHarness &) {
             EXPECT_EQ(Game->allPalFX.duration, 8);
             EXPECT_EQ(Game->allPalFX.add[0], 9);
           }},
  });
}

// sinadd takes three or four numbers, as the rows above show, so two and five are refused. Text
// left over after the last number, as in "3 x", and an unclosed expression also fail at load time,
// before any run.
TEST(SCtrlPalFX, ListsOfTheWrongLengthFailTheLoad) {
  RunSCtrlLoadFails({
      {"type = PalFX\nmul = 1, 2", ""},
      {"type = PalFX\nadd = 1, 2, 3, 4", ""},
      {"type = PalFX\nadd = 1, 2, 3 x", ""},
      {"type = PalFX\nsinadd = 1, 2", ""},
      {"type = PalFX\nsinadd = 1, 2, 3, 4, 5", ""},
      {"type = PalFX\ncolor = (", ""},
  });
}

TEST(SCtrlEnvShake, ShakeRecords) {
  RunFxCases({
      {.name = "no keys: no shake, the default frequency and the scaled amplitude",
       .lines = "type = EnvShake",
       .check =
           [](SCtrlHarness &) {
             EXPECT_EQ(Shake().duration, 0);
             EXPECT_EQ(Shake().freq, 60.0f);
             // The setup gives player 1's character a scaleX of 2, so -8 is a default of -4 times
             // 2.
             EXPECT_EQ(Shake().ampl, -8.0f);
             EXPECT_EQ(Shake().phase, 0.0f);
           },
       .setup = [](SCtrlHarness &h) { h.m.chars[0].Coord.scaleX = 2.0f; }},
      {.name = "a new shake replaces the running one from its start",
       .lines = "type = EnvShake\ntime = 12\nampl = 3",
       .check =
           [](SCtrlHarness &) {
             EXPECT_EQ(Shake().duration, 12);
             EXPECT_EQ(Shake().elapsed, 0);
             EXPECT_EQ(Shake().ampl, 3.0f);
           },
       .setup = [](SCtrlHarness &) { Game->runtime.shake.elapsed = 5; }},
      {.name = "freq 90 without a phase key starts at 90",
       .lines = "type = EnvShake\nfreq = 90",
       .check = [](SCtrlHarness &) { EXPECT_EQ(Shake().phase, 90.0f); }},
      {.name = "freq 90 with phase 0 keeps 0",
       .lines = "type = EnvShake\nfreq = 90\nphase = 0",
       .check = [](SCtrlHarness &) { EXPECT_EQ(Shake().phase, 0.0f); }},
      {.name = "freq 89.5 without a phase key keeps 0",
       .lines = "type = EnvShake\nfreq = 89.5",
       .check = [](SCtrlHarness &) { EXPECT_EQ(Shake().phase, 0.0f); }},
      {.name = "a negative freq warns and turns positive, then takes the quarter phase",
       .lines = "type = EnvShake\nfreq = -120",
       .check =
           [](SCtrlHarness &) {
             EXPECT_EQ(Shake().freq, 120.0f);
             // The sign is turned before the phase is chosen: -120 becomes 120, which is at least
             // 90, so the phase is 90. Choosing it from -120 would have given 0.
             EXPECT_EQ(Shake().phase, 90.0f);
           },
       .warning = "negative freq for EnvShake"},
      {.name = "freq 0 becomes 0.001",
       .lines = "type = EnvShake\nfreq = 0",
       .check = [](SCtrlHarness &) { EXPECT_EQ(Shake().freq, 0.001f); }},
      {.name = "in a custom state the owner's character scales the amplitude",
       .lines = "type = EnvShake\nampl = 2",
       .check = [](SCtrlHarness &) { EXPECT_EQ(Shake().ampl, 6.0f); },
       .setup =
           [](SCtrlHarness &h) {
             h.m.chars[1].Coord.scaleX = 3.0f;
             // Owner numbers start at 1, so 2 picks chars[1] with its scaleX of 3, and the
             // amplitude becomes 2 * 3 = 6.
             h.m.p1->Owner.ownerNo = 2;
             h.m.p1->Owner.states = h.s.table;
           }},
  });
}

TEST(SCtrlEnvShake, AValueThatDoesNotCompileFailsWithItsMessage) {
  RunSCtrlLoadFails({{"type = EnvShake\nfreq = (", "Error parsing EnvShake"}});
}

}  // namespace
