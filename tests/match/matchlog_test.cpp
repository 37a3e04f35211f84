// The match log: its match and round blocks as an outside program reads
// them, nothing written without "-log", and a quick-versus match of the
// built engine that plays its rounds, ends by itself and logs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/app/korva_process.h"
#include "tests/support/tempdir.h"

namespace {

class MatchLog : public ::testing::Test {
 protected:
  TestTempDir dir;
  std::string path = dir.File("match.log");

  void SetUp() override {
    GameVarsFree();
    ASSERT_EQ(GameVarsAlloc(), 1);
    GameVars &g = *Game;
    g.cmdLine.logEnabled = 1;
    TextCopy(g.cmdLine.logFile, sizeof g.cmdLine.logFile, path.c_str());
    g.match.matchNo = 2;
    g.match.totalMatches = 3;
    TextCopy(g.stageFile, sizeof g.stageFile, "stages/demo.def");
    g.charList.roster = (CharInfo *)calloc(3, sizeof(CharInfo));
    g.charList.count = g.charList.capacity = 3;
    // A grid entry shows its cell's name; a quick-versus entry its own.
    g.selectInfo.rows = 1;
    g.selectInfo.columns = 2;
    g.selectInfo.grid = (SelectCell *)calloc(2, sizeof(SelectCell));
    TextCopy(g.selectInfo.grid[1].displayName, kSelectCellNameSize, "100% Kid");
    g.charList.roster[0].cell = 1;
    g.charList.roster[1].cell = -1;
    TextCopy(g.charList.roster[1].displayName, kCharDisplayNameSize, "Sly %s%n");
    g.charList.roster[2].cell = -1;
    TextCopy(g.charList.roster[2].displayName, kCharDisplayNameSize, "Third");
    Team &a = g.team[0], &b = g.team[1];
    a.lineupCount = 1;
    a.lineups[0].memberCount = 2;
    a.lineups[0].members[0].charIndex = 0;
    a.lineups[0].members[1].charIndex = 1;
    b.lineupCount = 2;
    b.lineups[0].memberCount = 1;
    b.lineups[0].members[0].charIndex = 2;
    b.lineups[1].memberCount = 1;
    b.lineups[1].members[0].charIndex = 0;
    g.fightDef.time.framesPerCount = 60;
    PlayerTable &t = g.players;
    t.slotCount = kPlayerRootSlots;
    t.players = (Player **)calloc((size_t)t.slotCount + 1, sizeof(Player *));
    for (int n : {1, 2}) {
      Player *p = t.players[n] = (Player *)calloc(1, sizeof(Player));
      TextCopy(p->Name, sizeof p->Name, n == 1 ? "50%d off" : "Frost");
      p->Life = n == 1 ? 0 : 873;
      p->Power = n == 1 ? 1500 : 0;
      p->PowerRef = &t.players[1]->Power;  // one side's gauge, through the leader
    }
  }

  void TearDown() override {
    GameVars &g = *Game;
    for (int n : {1, 2}) free(g.players.players[n]);
    free(g.players.players);
    g.players.players = nullptr;
    free(g.selectInfo.grid);
    g.selectInfo.grid = nullptr;
    free(g.charList.roster);
    g.charList = CharList{};
    GameVarsFree();
  }
};

TEST_F(MatchLog, BlocksAreAppendedExactlyAsWritten) {
  {
    std::ofstream start(path);  // start-up leaves it empty
  }
  MatchLogHeader();
  Game->match.roundNo = 1;
  Game->match.roundWinner = 2;
  Game->match.timeLeft = 1234;
  MatchLogRound();
  Game->match.roundNo = 2;
  Game->match.roundWinner = 0;
  Game->match.timeLeft = -1;
  MatchLogRound();
  EXPECT_EQ(TestReadFile(path),
            "[Match 2]\n"
            "totalmatches = 3\n"
            "team1.1 = 100% Kid, Sly %s%n\n"
            "team2.1 = Third\n"
            "team2.2 = 100% Kid\n"
            "stage = stages/demo.def\n"
            "\n"
            "[Match 2 Round 1]\n"
            "winningteam = 2\n"
            "timeleft = 20.57\n"
            "p1.name = 50%d off\n"
            "p1.life = 0\n"
            "p1.power = 1500\n"
            "p2.name = Frost\n"
            "p2.life = 873\n"
            "p2.power = 1500\n"
            "\n"
            "[Match 2 Round 2]\n"
            "winningteam = 0\n"
            "timeleft = -1.00\n"
            "p1.name = 50%d off\n"
            "p1.life = 0\n"
            "p1.power = 1500\n"
            "p2.name = Frost\n"
            "p2.life = 873\n"
            "p2.power = 1500\n"
            "\n");
}

TEST_F(MatchLog, NothingIsTouchedWithoutTheSwitchOrAWritableFile) {
  Game->cmdLine.logEnabled = 0;
  MatchLogHeader();
  MatchLogRound();
  EXPECT_FALSE(std::filesystem::exists(path));
  // A log that will not open is passed over in silence.
  Game->cmdLine.logEnabled = 1;
  TextCopy(Game->cmdLine.logFile, sizeof Game->cmdLine.logFile, dir.File("missing/folder/match.log").c_str());
  MatchLogHeader();
  MatchLogRound();
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// The built engine plays a quick-versus match of the demo game's two
// characters, without sound and with a round time of one count: the standing
// players draw on time until the draws give both sides their win, and the run
// ends by itself.
TEST(MatchRun, AQuickVersusMatchPlaysItsRoundsAndEnds) {
  DemoGameCopy game;
  const std::string cfgPath = game.File("data/korva.cfg");
  std::string cfg = TestReadFile(cfgPath);
  const size_t at = cfg.find("\nTime = ");
  ASSERT_NE(at, std::string::npos);
  cfg.replace(at, cfg.find('\n', at + 1) - at, "\nTime = 1");
  {
    std::ofstream(cfgPath, std::ios::trunc) << cfg;
  }
  KorvaResult run = KorvaRun(game.dir, {"ember", "frost", "-s", "demo", "-rounds", "1", "-log", "match.log",
                                        "-speedtest", "-limit", "100000", "-nosound"});
  ASSERT_EQ(run.code, 0) << run.err << game.Log();
  const std::string log = TestReadFile(game.File("match.log"));
  EXPECT_NE(log.find("[Match 1]\ntotalmatches = 1\nteam1.1 = Ember\nteam2.1 = Frost\nstage = stages/demo.def\n\n"),
            std::string::npos)
      << log;
  size_t rounds = 0;
  for (size_t pos = 0; (pos = log.find("[Match 1 Round ", pos)) != std::string::npos; pos++) {
    rounds++;
    const size_t end = log.find("\n\n", pos);
    const std::string block = log.substr(pos, end - pos);
    EXPECT_NE(block.find("\nwinningteam = "), std::string::npos) << block;
    EXPECT_NE(block.find("\np1.name = Ember\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\np2.name = Frost\n"), std::string::npos) << block;
  }
  EXPECT_GE(rounds, 1u) << log;
  EXPECT_NE(log.find("[Match 1 Round " + std::to_string(rounds) + "]"), std::string::npos) << log;
}

}  // namespace
