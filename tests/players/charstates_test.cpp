// A character's states loaded whole: the state table of the fixture, the
// order in which the state files override each other, and the error chain of
// a state that does not compile in each kind of file (every failure frees
// what it built).
#include "game/script/script.h"
#include "tests/players/players_fixture.h"

namespace {

// Builds a state holding one Null controller whose trigger is the constant 1. The anim number
// tells copies of a state apart: Statedef(200, 1) and Statedef(200, 2) differ in nothing else.
std::string Statedef(int number, int anim) {
  const std::string n = std::to_string(number);
  return "[Statedef " + n + "]\nanim = " + std::to_string(anim) + "\n[State " + n +
         ", 1]\ntype = Null\ntrigger1 = 1\n";
}

// A missing state and an anim that is not a constant both give -999, a value no test expects, so a
// failed lookup shows as a mismatch and not as a null dereference.
int AnimOf(CharDef *def, int number) {
  const StateDef *sd = (const StateDef *)TableFindItem(def->States->Defs, number, 0);
  return sd && sd->Anim.Count == kExprConstant ? sd->Anim.Value.i : -999;
}

TEST(CharStates, TheFixtureLoadsItsStateTable) {
  CharScope scope;
  const std::string folder = scope.Folder(CharFixtureMake());
  CharDefPtr def(CharDefOpen(folder.c_str(), "tester.def"));
  ASSERT_TRUE(def.def) << scope.Error();
  const struct {
    int number, type, moveType, physics, controllers;
  } expected[] = {{0, kStateTypeStand, kMoveTypeIdle, kPhysicsStand, 1}, {-1, 0, 0, 0, 1}};
  EXPECT_EQ(def.def->States->Defs->count, 2);
  for (const auto &e : expected) {
    SCOPED_TRACE(e.number);
    const StateDef *sd = (const StateDef *)TableFindItem(def.def->States->Defs, e.number, 0);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sd->Type, e.type);
    EXPECT_EQ(sd->MoveType, e.moveType);
    EXPECT_EQ(sd->Physics, e.physics);
    EXPECT_EQ(sd->Controllers->count, e.controllers);
  }
  const SCtrl *jab = (const SCtrl *)TableFindItem(
      ((const StateDef *)TableFindItem(def.def->States->Defs, -1, 0))->Controllers, kSCtrlChangeState, 0);
  ASSERT_NE(jab, nullptr) << "a label that is no number is 0";
  // The three conditions share one group: TriggerGroups counts groups, Triggers the single
  // conditions.
  EXPECT_EQ(jab->TriggerGroups, 1);
  EXPECT_EQ(jab->Triggers->count, 3);
}

TEST(CharStates, EarlierFilesOverrideLaterOnesAndTheCommonFileComesLast) {
  CharScope scope;
  CharFixture f = CharFixtureMake();
  // The anim value names the file a state came from: 1 tester.st, 2 zero.st, 9 nine.st, 3 the
  // command file, 4 the common file. States 200 to 230 each stand in files that are neighbours in
  // the order, so the four lookups together prove the whole chain; 240 shows that the common file
  // still fills gaps.
  f.st += Statedef(200, 1);
  CharFixtureSetKey(f.def, "Files", "st0", "zero.st");
  CharFixtureSetKey(f.def, "Files", "st9", "nine.st");
  CharFixtureSetKey(f.def, "Files", "stcommon", "common.cns");
  f.extra.push_back({"zero.st", Statedef(200, 2) + Statedef(210, 2)});
  f.extra.push_back({"nine.st", Statedef(210, 9) + Statedef(220, 9)});
  f.cmd += Statedef(220, 3) + Statedef(230, 3);
  f.extra.push_back({"common.cns", Statedef(230, 4) + Statedef(240, 4) + Statedef(200, 4)});
  const std::string folder = scope.Folder(f);
  CharDefPtr def(CharDefOpen(folder.c_str(), "tester.def"));
  ASSERT_TRUE(def.def) << scope.Error();
  EXPECT_EQ(AnimOf(def.def, 200), 1);
  EXPECT_EQ(AnimOf(def.def, 210), 2);
  EXPECT_EQ(AnimOf(def.def, 220), 9);
  EXPECT_EQ(AnimOf(def.def, 230), 3);
  EXPECT_EQ(AnimOf(def.def, 240), 4);
  // Overridden copies stay in the table, so the sum is 12: the fixture's own two states, then
  // tester.st, zero.st, nine.st, the command file and the common file.
  EXPECT_EQ(def.def->States->Defs->count, 2 + 1 + 2 + 2 + 2 + 3);
  // The ten added states bring one anim and one trigger line each, which makes 20 of the 27
  // expressions and 10 of the 14 on trigger lines. The rest are the fixture's.
  EXPECT_NE(scope.LogLines().find("  27 expressions (14 on trigger lines)\n"), std::string::npos) << scope.LogLines();
}

TEST(CharStates, AStateThatDoesNotCompileFailsTheCharacterInEveryFile) {
  const std::string bad = "[Statedef 210]\n[State 210, 1]\ntype = Warp\ntrigger1 = 1\n";
  const std::string chain = "Not a valid elem type: warp\nError parsing [State 210, 1]\nError in [Statedef 210]";
  const struct {
    const char *what;
    // A plain function pointer takes only lambdas without captures, so the broken text is handed
    // in as an argument.
    void (*edit)(CharFixture &, const std::string &);
    std::string error;
  } cases[] = {
      {"the state file", [](CharFixture &f, const std::string &b) { f.st += b; }, chain + "\nError in tester.st"},
      {"a numbered state file",
       [](CharFixture &f, const std::string &b) {
         CharFixtureSetKey(f.def, "Files", "st4", "four.st");
         // A valid state goes first, so the failure comes when this file has already given
         // something to free.
         f.extra.push_back({"four.st", Statedef(200, 1) + b});
       },
       chain + "\nError in four.st"},
      {"the command file", [](CharFixture &f, const std::string &b) { f.cmd += b; }, chain + "\nError in tester.cmd"},
      {"the common file",
       [](CharFixture &f, const std::string &b) {
         CharFixtureSetKey(f.def, "Files", "stcommon", "common.cns");
         f.extra.push_back({"common.cns", b});
       },
       chain + "\nError in chars/tester/common.cns"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CharScope scope;
    CharFixture f = CharFixtureMake();
    c.edit(f, bad);
    const std::string folder = scope.Folder(f);
    CharDefPtr def(CharDefOpen(folder.c_str(), "tester.def"));
    EXPECT_EQ(def.def, nullptr);
    EXPECT_EQ(scope.Error(), c.error);
  }
}

}  // namespace
