// The state and control controllers and the variable controllers, one
// controller at a time through the harness: what each changes of the
// player, its result and its warnings; their load failures; VarRandom's
// draws from the match generator; and a fixture character's states run for
// 300 ticks against a golden trace.
#include <cstring>

#include "game/match/match.h"
#include "tests/script/script_fixture.h"

namespace {

// What a change from state 5 to state 0 prints for a player prepared by InState5: the old number
// moves to PrevStateNo and the state clock falls from 3 to 0.
const std::string kChangedTo5 = "StateNo: 5 -> 0; PrevStateNo: 0 -> 5; StateTime: 3 -> 0";

void InState5(SCtrlHarness &h) {
  // Both values differ from what entering state 0 leaves, so the change shows in the text. A
  // player already in state 0 with its clock at 0 prints nothing, which is why many ChangeState
  // rows below expect an empty text.
  h.m.p1->StateNo = 5;
  h.m.p1->StateTime = 3;
}

// Player 1 faces left with the enemy on its right, in control and standing.
void EnemyBehind(SCtrlHarness &h) {
  Game->stage.autoTurn = 1;
  // The helper gets the same setup as player 1, so the helper row differs from the turning row in
  // who runs the controller.
  for (Player *p : {h.m.p1, h.m.helper}) {
    p->Facing = -1;
    p->Ctrl = 1;
    p->StateType = kStateTypeStand;
  }
}

TEST(SCtrlState, StateAndControlControllers) {
  // A row holds a name, the controller's lines, the expected changes, the result, the expected
  // warning, a setup, a check and the player that runs it: player 1 unless given, 3 for the
  // partner, 5 for the helper. The changes cover the running player, so effects on another one are
  // read in the check. A negative state or animation warns and 0 is used instead: value = -3 takes
  // the player from 5 to 0.
  RunSCtrlCases({
      {"negative state", "type = ChangeState\nvalue = -3", kChangedTo5, 5, "attempted change to negative state",
       InState5},
      {"ctrl 5 gives control", "type = ChangeState\nvalue = 0\nctrl = 5", "Ctrl: 0 -> 1", 5},
      {"ctrl -1 leaves it", "type = ChangeState\nvalue = 0\nctrl = -1", "", 5, "",
       [](SCtrlHarness &h) { h.m.p1->Ctrl = 1; }},
      {"no ctrl key leaves it", "type = ChangeState\nvalue = 0", "", 5, "",
       [](SCtrlHarness &h) { h.m.p1->Ctrl = 1; }},
      {"negative anim becomes 0", "type = ChangeState\nvalue = 0\nanim = -4", "InvalidAction: 0 -> 1", 5,
       "attempted change to negative anim"},
      {"auto-turn toward the enemy behind", "type = ChangeState\nvalue = 0", "Facing: -1 -> 1", 5, "", EnemyBehind},
      {"no auto-turn for a helper", "type = ChangeState\nvalue = 0", "", 5, "", EnemyBehind,
       nullptr, 5},
      {"no auto-turn on a post-match screen", "type = ChangeState\nvalue = 0", "", 5, "",
       [](SCtrlHarness &h) {
         // Everything that makes the turning row turn is in place here; the game loop mode alone
         // holds the turn back.
         EnemyBehind(h);
         Game->matchSetup.gameLoopMode = kGameLoopWinScreen;
       }},
      {"no auto-turn without the stage's setting", "type = ChangeState\nvalue = 0", "", 5, "",
       [](SCtrlHarness &h) {
         // EnemyBehind switches autoTurn on, so it has to be switched off after that call; in the
         // other order the player would turn.
         EnemyBehind(h);
         Game->stage.autoTurn = 0;
       }},
      {"selfstate leaves a custom state", "type = SelfState\nvalue = 0\nctrl = 1", "Ctrl: 0 -> 1; Owner: 2 -> -1", 5,
       "",
       [](SCtrlHarness &h) {
         // The player starts with 2 as the owner of its states. SelfState puts the owner back to
         // -1 and applies ctrl = 1 in the same run.
         h.m.p1->Owner = StateOwnerContext{2, h.s.table, nullptr, nullptr};
       }},
      {"selfstate to a negative state", "type = SelfState\nvalue = -1", kChangedTo5, 5,
       "attempted to selfstate to negative state", InState5},
      {"statetypeset letters", "type = StateTypeSet\nstatetype = Air\nmovetype = h\nphysics = A",
       "StateType: 0 -> 3; MoveType: 0 -> 2; Physics: 0 -> 3"},
      {"statetypeset value form", "type = StateTypeSet\nvalue = crouch", "StateType: 0 -> 2"},
      {"turn", "type = Turn", "Facing: 1 -> -1"},
      {"ctrlset", "type = CtrlSet\nvalue = 2", "Ctrl: 0 -> 1"},
      {"tagin without a partner", "type = TagIn\nstateno = 0\npartnerstateno = 0", "", 5},
      {"tagin stateno 0 without partnerstateno", "type = TagIn\nstateno = 0", kChangedTo5, 0,
       "attempted change to negative anim",
       [](SCtrlHarness &h) {
         // The partner starts with the opposite facing and in state 7, so the check can tell the
         // turn, which must happen, from a state change, which must not, as partnerstateno is left
         // out.
         InState5(h);
         h.AddPartner()->Facing = -1;
         h.partner->StateNo = 7;
       },
       [](SCtrlHarness &h) {
         EXPECT_EQ(h.partner->Facing, 1) << "the partner turns to the player's facing";
         EXPECT_EQ(h.partner->StateNo, 7);
       }},
      {"tagout", "type = TagOut", "StandBy: 0 -> 1", 5},
      {"tagin by the partner brings it back", "type = TagIn\nstateno = -1\npartnerstateno = 0", "", 5, "",
       [](SCtrlHarness &h) {
         // The partner runs this row, so its own text stays empty. Player 1, on standby in state
         // 5, is the one brought back, and partnerstateno = 0 refers to it.
         h.m.p1->StandBy = 1;
         h.m.p1->StateNo = 5;
       },
       [](SCtrlHarness &h) {
         EXPECT_EQ(h.m.p1->StandBy, 0);
         EXPECT_EQ(h.m.p1->StateNo, 0);
       },
       3},
      {"null", "type = Null", ""},
  });
}

TEST(SCtrlState, LoadFailures) {
  // The first three give a letter that its key does not accept. The last three lack a key their
  // controller needs: value for ChangeState and CtrlSet, and stateno for TagIn even when
  // partnerstateno is given.
  RunSCtrlLoadFails({
      {"type = StateTypeSet\nstatetype = U", "State type \"U\" not valid"},
      {"type = StateTypeSet\nmovetype = X", "State movetype \"X\" not valid"},
      {"type = StateTypeSet\nphysics = L", "State physics \"L\" not valid"},
      {"type = ChangeState\nctrl = 1", "Error parsing [State 0, 1]"},
      {"type = TagIn\npartnerstateno = 1", "Error parsing [State 0, 1]"},
      {"type = CtrlSet", "Error parsing [State 0, 1]"},
  });
}

// The expected changes of a range of variables all going from one value to another.
std::string RangeChange(const char *name, int first, int last, const char *from, const char *to) {
  // Entries are joined by "; " with none before the first, and last is included:
  // RangeChange("var", 58, 59, "0", "3") gives "var(58): 0 -> 3; var(59): 0 -> 3".
  std::string out;
  for (int i = first; i <= last; i++)
    out += (out.empty() ? "" : "; ") + std::string(name) + "(" + std::to_string(i) + "): " + from + " -> " + to;
  return out;
}

TEST(SCtrlVar, VariableControllers) {
  // The out-of-range rows use the first index past the end: 60 for var, 40 for fvar and 5 for
  // sysvar. They warn and write nothing. An illegal VarRangeSet still evaluates its bounds, so
  // first = var(2) := 70 leaves 70 in var(2), and the warning then compares it with 59, the bound
  // used when last is left out.
  RunSCtrlCases({
      {"v and value", "type = VarSet\nv = 3\nvalue = 7", "var(3): 0 -> 7"},
      {"fv and value", "type = VarSet\nfv = 2\nvalue = 1.5", "fvar(2): 0 -> 1.5"},
      {"value alone writes 0 into var(0)", "type = VarSet\nvalue = 5", "var(0): 9 -> 0", 0, "",
       [](SCtrlHarness &h) { h.m.p1->Var[0] = 9; }},
      {"assignment adding", "type = VarSet\nvar(10) = var(10) + 1", "var(10): 4 -> 5", 0, "",
       [](SCtrlHarness &h) { h.m.p1->Var[10] = 4; }},
      {"assignment of a float", "type = VarSet\nfvar(5)=0.25", "fvar(5): 0 -> 0.25"},
      {"sysvar in any case", "type = VarSet\nSysVar(2) = 3", "sysvar(2): 0 -> 3"},
      {"sysfvar", "type = VarAdd\nsysfvar(4) = 0.5", "sysfvar(4): 1 -> 1.5", 0, "",
       [](SCtrlHarness &h) { h.m.p1->SysFVar[4] = 1.0f; }},
      {"text between ) and = is skipped", "type = VarSet\nvar(3) := 4", "var(3): 0 -> 4"},
      {"var(60)", "type = VarSet\nvar(60) = 1", "", 0, "set var out of range (60)"},
      {"fvar(40)", "type = VarSet\nfv = 40\nvalue = 1", "", 0, "set var out of range (40)"},
      {"sysvar(5)", "type = VarAdd\nsysvar(5) = 1", "", 0, "set sysvar out of range (5)"},
      {"varadd wraps as a 32-bit word", "type = VarAdd\nv = 1\nvalue = 1", "var(1): 2147483647 -> -2147483648", 0, "",
       [](SCtrlHarness &h) { h.m.p1->Var[1] = 2147483647; }},
      {"fvalue clears every fvar", "type = VarRangeSet\nfvalue = 0", RangeChange("fvar", 0, 39, "2", "0"), 0, "",
       [](SCtrlHarness &h) {
         // Each of the 40 floats starts away from 0, since one that was already 0 would be missing
         // from the expected text.
         for (float &f : h.m.p1->FVar) f = 2.0f;
       }},
      {"value from first to the top", "type = VarRangeSet\nvalue = 3\nfirst = 58", RangeChange("var", 58, 59, "0", "3")},
      {"first above last", "type = VarRangeSet\nvalue = 1\nfirst = 10\nlast = 5", "", 0,
       "set illegal var range (10-5)"},
      {"range bounds are evaluated even when illegal", "type = VarRangeSet\nvalue = 1\nfirst = var(2) := 70",
       "var(2): 0 -> 70", 0, "set illegal var range (70-59)"},
      {"parentvarset in a helper", "type = ParentVarSet\nvar(2) = 6", "", 0, "", nullptr,
       [](SCtrlHarness &h) { EXPECT_EQ(h.m.p1->Var[2], 6); }, 5},
      {"parentvaradd with the helper's own values", "type = ParentVarAdd\nfv = 1\nvalue = fvar(0)", "", 0, "",
       [](SCtrlHarness &h) {
         // The helper's fvar(0) is the amount and player 1's fvar(1) the sum: 1.0 + 0.5 = 1.5.
         // Evaluating the value on the parent instead would add the parent's own fvar(0).
         h.m.helper->FVar[0] = 0.5f;
         h.m.p1->FVar[1] = 1.0f;
       },
       [](SCtrlHarness &h) { EXPECT_EQ(h.m.p1->FVar[1], 1.5f); }, 5},
      {"parentvaradd in a root player", "type = ParentVarAdd\nvar(1) = 1", ""},
      {"parentvarset without a parent", "type = ParentVarSet\nvar(1) = 1", "", 0, "no parent for parentvarset",
       [](SCtrlHarness &h) { h.m.helper->Parent = nullptr; }, nullptr, 5},
      {"parentvarset out of range", "type = ParentVarSet\nvar(60) = 1", "", 0, "set parentvar out of range", nullptr,
       nullptr, 5},
      {"varrandom out of range", "type = VarRandom\nv = 60", "", 0, "randomized var out of range (60)"},
  });
}

TEST(SCtrlVar, LoadFailures) {
  // The VarSet rows break the assignment form one piece at a time: another key in its place, no
  // opening parenthesis, no closing one, no equals sign. Sysvars cannot be reached through
  // ParentVarSet, VarRandom needs its v, and a range takes at most two values with nothing after
  // them.
  RunSCtrlLoadFails({
      {"type = VarSet\ntrigger2 = 1", ""},
      {"type = VarSet\nvar 3 = 1", ""},
      {"type = VarSet\nvar(3 = 1", ""},
      {"type = VarSet\nvar(3) 1", ""},
      {"type = ParentVarSet\nsysvar(1) = 1", ""},
      {"type = VarRandom\nrange = 5", ""},
      {"type = VarRandom\nv = 1\nrange = 1, 2, 3", ""},
      {"type = VarRandom\nv = 1\nrange = 1)", ""},
  });
}

TEST(SCtrlVar, VarRangeSetWithoutAValueEndsTheProgramWhileLoading) {
  SCtrlHarness h;
  // The hook has to exist before Load: with it the fatal error arrives as a FatalExit exception
  // that the test can catch, and the run goes on.
  FatalHook hook;
  EXPECT_THROW(h.Load("type = VarRangeSet\nfirst = 1"), FatalExit);
  EXPECT_STREQ(GameErrorText(), "VarRangeSet value not specified.\nError parsing [State 0, 1]\nError in [Statedef 0]")
      << "the fatal error names the controller and its state";
  // The error text is a buffer shared beyond this test, so it is emptied by hand to keep the
  // message from reaching later ones.
  GameErrorText()[0] = 0;
}

// VarRandom draws the match generator: low + r mod (high - low + 1), with the
// width taken in 64 bits so that the whole 32-bit range gives low + r.
TEST(SCtrlVar, VarRandomDrawsTheMatchGenerator) {
  const struct {
    const char *range;
    // Held in 64 bits because the width of the whole-range row, high - low + 1, is 4294967296 and
    // would overflow 32 bits. Bounds given in reverse, such as 10, 2, are expected as low 2 and
    // high 10.
    int64_t low, high;
  } cases[] = {
      {"", 0, 1000},
      {"range = 5", 0, 5},
      {"range = 10, 2", 2, 10},
      {"range = -2147483647 - 1, 2147483647", INT32_MIN, INT32_MAX},
      {"range = 7, 7", 7, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.range);
    SCtrlHarness h;
    ASSERT_TRUE(h.Load(std::string("type = VarRandom\nv = 4\n") + c.range)) << h.s.error;
    for (int32_t seed : {1, 12345, 2147483646}) {
      // The draw is taken once to learn its value, then the same seed is set again so that the
      // controller receives that very number.
      MatchQuoteRandomSeed(seed);
      const int64_t r = MatchQuoteRandom();
      MatchQuoteRandomSeed(seed);
      h.Run(h.m.p1);
      // With low 2 and high 10 the width is 9, so a draw of 25 gives 2 + 25 % 9 = 9. The sum is
      // formed in 64 bits and narrowed only at the end.
      EXPECT_EQ(h.m.p1->Var[4], (int32_t)(c.low + r % (c.high - c.low + 1)));
      EXPECT_GE(h.m.p1->Var[4], c.low);
      EXPECT_LE(h.m.p1->Var[4], c.high);
    }
  }

  // Two in one tick take two consecutive values; the game generator is untouched.
  SCtrlHarness h;
  // The whole 32-bit range makes each variable the lowest integer plus the draw, so no part of the
  // draw is lost to the remainder and two different draws cannot look alike.
  ASSERT_TRUE(h.Load("type = VarRandom\nv = 0\nrange = -2147483647 - 1, 2147483647",
                     "[State 0, 2]\ntype = VarRandom\ntrigger1 = 1\nv = 1\nrange = -2147483647 - 1, 2147483647\n"));
  MatchQuoteRandomSeed(99);
  // Declarators are initialized from left to right, so first really is the earlier draw of the
  // two.
  const int32_t first = MatchQuoteRandom(), second = MatchQuoteRandom();
  MatchQuoteRandomSeed(99);
  // A copy from before the run, compared byte by byte afterwards: a single draw from the wrong
  // generator would change its state.
  const RandomGen game = Game->runtime.gameRandom;
  h.m.p1->StateTime = 1;
  StateRun(h.m.p1);
  // Controllers run in the order they are written, so var(0) gets the first draw and var(1) the
  // second.
  EXPECT_EQ(h.m.p1->Var[0], INT32_MIN + first);
  EXPECT_EQ(h.m.p1->Var[1], INT32_MIN + second);
  EXPECT_EQ(std::memcmp(&game, &Game->runtime.gameRandom, sizeof game), 0);
}

// The fixture character's states: counting and random variables in state 0,
// a same-tick change to state 10, a SelfState to 20, and state 20's
// assignments inside a VarRangeSet that then only warns, back to state 0.
const char kTraceStates[] =
    "[Statedef 0]\n"
    "[State 0, count]\ntype = VarAdd\ntrigger1 = 1\nvar(0) = 1\n"
    "[State 0, time]\ntype = VarSet\ntrigger1 = 1\nv = 1\nvalue = time\n"
    "[State 0, draw]\ntype = VarRandom\ntrigger1 = time % 4 = 0\nv = 2\nrange = 0, 99\n"
    "[State 0, on]\ntype = CtrlSet\ntrigger1 = time = 0\nvalue = 1\n"
    "[State 0, go]\ntype = ChangeState\ntrigger1 = time >= 20\ntrigger1 = ctrl\nvalue = 10\nctrl = 0\n"
    "[Statedef 10]\n"
    "[State 10, step]\ntype = VarAdd\ntrigger1 = time % 3 = 0\nvar(3) := 2\n"
    "[State 10, air]\ntype = StateTypeSet\ntrigger1 = time = 1\nstatetype = A\nmovetype = A\n"
    "[State 10, self]\ntype = SelfState\ntrigger1 = time = 15\nvalue = 20\n"
    "[Statedef 20]\n"
    "[State 20, bounds]\ntype = VarRangeSet\ntrigger1 = 1\nvalue = 1\nfirst = var(3) := var(3) + 1\nlast = 5\n"
    "[State 20, show]\ntype = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d %d\"\nparams = var(0), var(3)\n"
    "[State 20, clear]\ntype = VarRangeSet\ntrigger1 = time = 29\nvalue = 0\nfirst = 1\nlast = 2\n"
    "[State 20, back]\ntype = ChangeState\ntrigger1 = time >= 30\nvalue = 0\n";

// State 0 is left once time reaches 20, state 10 at time 15 and state 20 at time 30. A round thus
// takes about 65 ticks, and 300 ticks cover more than four. State 0 is left with ctrl = 0, and its
// own trigger also asks for control, so the CtrlSet at time 0 is what lets the next round go on.
TEST(SCtrlTrace, FixtureCharacterRuns300Ticks) {
  SCtrlHarness h;
  // In state 10 var(3) grows by 2 at times 0, 3, 6, 9, 12 and 15, which makes 12. State 20
  // therefore begins with first = 13 above last = 5, so its range set writes nothing but still
  // raises var(3) by one each time it runs.
  ASSERT_TRUE(h.LoadStates(kTraceStates)) << h.s.error;
  Player *p = h.m.p1;
  p->PosX = 40.0f;
  p->PosY = -2.5f;
  // State 0 draws a random number whenever its time divides by 4, so the seed must be fixed before
  // the run for the golden trace to repeat.
  MatchQuoteRandomSeed(77);
  ExpectGolden("sctrl_core.trace", RunTrace(p, 300));
  // State 20 prints var(0) and var(3) to the clipboard on each tick, so an empty one would mean
  // that text never arrived.
  EXPECT_NE(TestRingJoin(p->Clip, "|"), "");
}

}  // namespace
