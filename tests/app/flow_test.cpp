// The set-ups of the top-level flow (quick versus from the command line, the
// attract match), the storyboard paths of roster entries, and the match
// runner's failure path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "tests/app/app_test_util.h"
#include "tests/support/tempdir.h"

namespace {

// The roster for one test; shutdown frees it in a real run, the block does not.
struct Roster {
  Roster() { EXPECT_EQ(SelectRosterAlloc(), 1); }
  ~Roster() {
    if (!Game) return;
    free(Game->charList.roster);
    free(Game->charList.arcadeOrder);
    Game->charList = CharList{};
  }
};

CmdLineOptions QuickOptions(std::initializer_list<const char *> names) {
  CmdLineOptions options{};
  int n = 0;
  for (const char *name : names) TextCopy(options.playerName[n++], kCmdLineNameSize, name);
  options.rounds = 1000000;
  for (int i = 0; i < 4; i++) options.aiOverride[i] = options.colorOverride[i] = options.lifeOverride[i] =
                                  options.powerOverride[i] = -1;
  return options;
}

// A game folder with characters whose [Info] gives pal.defaults.
struct QuickVersusFixture : ::testing::Test {
  TestTempDir dir;
  AppBlock block;
  Roster roster;
  void SetUp() override {
    dir.Write("chars/ann/ann.def", "[Info]\nname = \"Ann\"\npal.defaults = 5,6,7,8\n");
    dir.Write("chars/bob/bob.def", "[Info]\npal.defaults = 0,13,9\n");  // out of range, and short
    dir.Write("chars/kit/alt.def", "[Info]\npal.defaults = 2,3,4,5\n");
  }
  const TeamMember &Member(int side, int slot) { return Game->team[side].lineups[0].members[slot]; }
};

TEST_F(QuickVersusFixture, SidesRosterAndPalettes) {
  TestChdir inGame(dir.path);
  struct Case {
    const char *name;
    std::initializer_list<const char *> players;
    int rosterCount;
    int side1Members, side2Members;
    int palettes[4];  // -1 where the player is absent
  } cases[] = {
      // One character for players 1 and 2: one roster entry, palettes 1 and 2 of its defaults.
      {"same character twice", {"ann", "ann"}, 1, 1, 1, {4, 5, -1, -1}},
      // Players 2 and 4 share a character: player 4 takes entry 4.
      {"players 2 and 4 share", {"bob", "ann", "", "ann"}, 2, 1, 2, {0, 5, -1, 7}},
      // Defaults outside 1..12 (or missing) become 1, 2, 3, 4 by position.
      {"defaults out of range", {"bob", "bob", "bob"}, 1, 2, 1, {0, 1, 8, -1}},
      {"folder and file named", {"kit/alt.def", "chars/kit/alt.def"}, 2, 1, 1, {1, 2, -1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Game->charList.count = 0;
    Game->team[0] = Game->team[1] = Team{};
    CmdLineOptions options = QuickOptions(c.players);
    MainQuickVersusSetup(&options);
    EXPECT_EQ(Game->charList.count, c.rosterCount);
    EXPECT_EQ(Game->team[0].lineups[0].memberCount, c.side1Members);
    EXPECT_EQ(Game->team[1].lineups[0].memberCount, c.side2Members);
    for (int n = 0; n < 4; n++) {
      if (c.palettes[n] < 0) continue;
      const TeamMember &m = Member(n % 2, n / 2);
      EXPECT_EQ(m.playerNo, n + 1);
      EXPECT_EQ(m.palette, c.palettes[n]) << "player " << n + 1;
      EXPECT_EQ(m.inputSide, n % 2);
      EXPECT_EQ(Game->matchSetup.playerInputs[n], n % 2);
      EXPECT_EQ(Game->players.enabled[n], 1);
    }
    EXPECT_EQ(Game->activeLineup[0].memberCount, c.side1Members);
  }
  EXPECT_STREQ(Game->charList.roster[0].folder, "chars/kit/");
  EXPECT_STREQ(Game->charList.roster[0].defFile, "alt.def");
  EXPECT_STREQ(Game->charList.roster[1].folder, "chars/kit/");
}

TEST_F(QuickVersusFixture, TeamsRoundsStageAndColour) {
  TestChdir inGame(dir.path);
  CmdLineOptions options = QuickOptions({"ann", "bob", "bob"});
  options.rounds = 3;
  options.colorOverride[1] = 10;
  TextCopy(options.stage, sizeof options.stage, "dojo");
  Game->matchSetup.matchType = 3;
  MainQuickVersusSetup(&options);
  const TeamLineup &side1 = Game->team[0].lineups[0];
  EXPECT_EQ(side1.memberCount, 2);
  EXPECT_EQ(side1.multi, 1);
  EXPECT_EQ(side1.teamMode, 1);
  EXPECT_EQ(Game->team[0].totalMembers, 2);
  EXPECT_EQ(Game->team[1].lineups[0].multi, 0);
  EXPECT_EQ(Game->matchSetup.matchType, 0);
  EXPECT_EQ(Member(1, 0).palette, 10);
  EXPECT_EQ(Game->fightDef.matchWins, 3);
  EXPECT_STREQ(Game->stageFile, "stages/dojo.def");
}

TEST_F(QuickVersusFixture, MissingCharacterIsFatal) {
  TestChdir inGame(dir.path);
  FatalHook hook;
  CmdLineOptions options = QuickOptions({"ann", "nobody"});
  try {
    MainQuickVersusSetup(&options);
    FAIL() << "no fatal exit";
  } catch (const FatalExit &fatal) {
    EXPECT_NE(fatal.message.find("Cannot find character: chars/nobody/nobody.def"), std::string::npos)
        << fatal.message;
  }
}

// The demo fight after an arcade or survival run: random characters under
// normal rules, whatever the run before left.
TEST(AttractSetup, RandomCharactersUnderNormalRulesOrNobody) {
  AppBlock block;
  Roster roster;
  Game->charList.count = 3;
  TextCopy(Game->stageFile, kPathMax, "stages/old.def");
  Game->matchSetup.arcadeSide = 1;
  Game->matchSetup.survivalSide = 2;
  Game->matchSetup.matchType = kMatchSurvival;
  MainAttractSetup();
  for (int side = 0; side < 2; side++) {
    const TeamLineup &lineup = Game->team[side].lineups[0];
    EXPECT_EQ(lineup.memberCount, 1);
    EXPECT_EQ(lineup.members[0].playerNo, side + 1);
    EXPECT_GE(lineup.members[0].charIndex, 0);
    EXPECT_LT(lineup.members[0].charIndex, 3);
    EXPECT_GE(lineup.members[0].palette, 0);
    EXPECT_LT(lineup.members[0].palette, 12);
    EXPECT_EQ(Game->players.enabled[side], 1);
    EXPECT_EQ(Game->matchSetup.playerInputs[side], side);
  }
  EXPECT_EQ(Game->matchSetup.arcadeSide, 0);
  EXPECT_EQ(Game->matchSetup.survivalSide, 0) << "survival's win counts and endless clock";
  EXPECT_EQ(Game->matchSetup.matchType, kMatchNormal);
  EXPECT_STREQ(Game->stageFile, "");

  // An empty roster gives nobody to pick, and no division by zero.
  Game->charList.count = 0;
  MainAttractSetup();
  EXPECT_EQ(Game->team[0].lineups[0].members[0].charIndex, -1);
}

TEST(CharStoryboardPath, JoinedWhenThereElseAsNamed) {
  TestTempDir dir;
  dir.Write("chars/ann/end.def", "[SceneDef]\n");
  TestChdir inGame(dir.path);
  CharInfo info{};
  TextCopy(info.folder, kPathMax, "chars/ann/");
  std::string longFolder(kPathMax - 4, 'f');
  CharInfo deep{};
  TextCopy(deep.folder, kPathMax, (longFolder + "/").c_str());
  struct Case {
    const CharInfo *info;
    const char *name;
    const char *expected;
  } cases[] = {
      {&info, "end.def", "chars/ann/end.def"},
      {&info, "END.DEF", "chars/ann/END.DEF"},  // found without regard to case
      {&info, "intro.def", "intro.def"},        // not in the folder
      {&deep, "end.def", "end.def"},            // the join does not fit: missing
      {&info, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char out[kPathMax];
    memset(out, 'x', sizeof out);
    MainCharStoryboardPath(c.info, c.name, out, sizeof out);
    EXPECT_STREQ(out, c.expected);
  }
}

// A stage that does not load ends the match at once, the loader's reason
// left for the fatal exit.
TEST(RunMatch, StageFailureReturnsAtOnce) {
  AppBlock block;
  TimerInit();
  TextCopy(Game->stageFile, kPathMax, "stages/none.def");
  EXPECT_EQ(MainRunMatch(), 0);
  EXPECT_STRNE(Game->errorText, "");
}

}  // namespace

// A quick versus plays one match: without a stage of its own it takes the
// start stage, and "random" with no stage list does too. A match that cannot
// start takes the fatal exit.
TEST(FlowRun, QuickVersusStagePickAndFailedMatch) {
  struct Case {
    const char *stageFile;
    const char *expected;
  } cases[] = {
      {"", "stages/start.def"},
      {"random", "stages/start.def"},
      {"RANDOM", "stages/start.def"},
      {"stages/own.def", "stages/own.def"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stageFile);
    AppBlock block;
    Roster roster;
    TimerInit();
    FatalHook hook;
    TextCopy(Game->startStage, kPathMax, "stages/start.def");
    TextCopy(Game->stageFile, kPathMax, c.stageFile);
    EXPECT_THROW(MainFlowRun(0), FatalExit);
    EXPECT_STREQ(Game->stageFile, c.expected);
    EXPECT_EQ(Game->matchSetup.gameMode, 1);
    EXPECT_EQ(Game->match.matchNo, 1);
    EXPECT_EQ(Game->match.totalMatches, 1);
  }
}
