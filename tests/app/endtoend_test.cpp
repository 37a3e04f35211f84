// Whole runs of the built engine on the demo game, each a child process in a
// fresh copy of it with scripted input: a quick-versus match of two computer
// players with its match log, the speed test, and a window close request on
// each screen, which must end the run cleanly and leave the settings alone.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/korva_process.h"
#include "tests/support/pngread.h"

namespace {

// The blocks of a match log: each "[...]" header with its key = value lines.
struct LogBlock {
  std::string name;
  std::map<std::string, std::string> values;
};

std::vector<LogBlock> ReadMatchLog(const std::string &text) {
  std::vector<LogBlock> blocks;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      blocks.push_back({line.substr(1, line.find(']') - 1), {}});
    } else if (!blocks.empty()) {
      size_t eq = line.find(" = ");
      if (eq != std::string::npos) blocks.back().values[line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  return blocks;
}

const std::vector<std::string> kQuickVersus = {"ember", "frost", "-p1.ai", "1", "-p2.ai", "1", "-rounds", "1",
                                               "-log", "match.txt", "-s", "demo"};

TEST(EndToEnd, QuickVersusOfTwoComputerPlayersEndsAndLogsItsRounds) {
  TestGame game;
  KorvaResult run = game.Run(kQuickVersus);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<LogBlock> blocks = ReadMatchLog(TestReadFile(game.File("match.txt")));
  ASSERT_GE(blocks.size(), 2u);
  const LogBlock &match = blocks[0];
  EXPECT_EQ(match.name, "Match 1");
  EXPECT_EQ(match.values.count("totalmatches"), 1u);
  EXPECT_EQ(match.values.at("team1.1"), "Ember");
  EXPECT_EQ(match.values.at("team2.1"), "Frost");
  EXPECT_EQ(match.values.at("stage"), "stages/demo.def");
  for (size_t i = 1; i < blocks.size(); i++) {
    const LogBlock &round = blocks[i];
    EXPECT_EQ(round.name, "Match 1 Round " + std::to_string(i));
    const std::string winner = round.values.count("winningteam") ? round.values.at("winningteam") : "";
    EXPECT_TRUE(winner == "0" || winner == "1" || winner == "2") << round.name << ": " << winner;
    EXPECT_EQ(round.values.count("timeleft"), 1u) << round.name;
    for (const char *p : {"p1", "p2"})
      for (const char *field : {".name", ".life", ".power"})
        EXPECT_EQ(round.values.count(std::string(p) + field), 1u) << round.name << " " << p << field;
  }
  // The deciding round: won by a KO (the loser has no life) or at time over.
  const LogBlock &last = blocks.back();
  const std::string winner = last.values.at("winningteam");
  ASSERT_NE(winner, "0") << "the match ended on a drawn round";
  const std::string loserLife = last.values.at(winner == "1" ? "p2.life" : "p1.life");
  EXPECT_TRUE(loserLife == "0" || last.values.at("timeleft") == "0.00") << loserLife;

  const std::string log = game.Log();
  EXPECT_EQ(MissingInOrder(log, {"Start of game loop", "End of game loop", "Successful program termination."}), "")
      << log;
  EXPECT_NE(log.find("Avg game rate: "), std::string::npos) << "no run statistics";
  // Nothing but the log's own closing text follows the last line of the run.
  const size_t end = log.rfind("Successful program termination.\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(log.substr(end), "Successful program termination.\n\nLog file successfully closed.\n");
}

TEST(EndToEnd, SpeedTestReportsItsGameRate) {
  TestGame game;
  std::vector<std::string> args = kQuickVersus;
  args.push_back("-speedtest");
  KorvaResult run = game.Run(args);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string log = game.Log();
  const size_t at = log.find("Avg game rate: ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_GT(std::stod(log.substr(at + 15)), 0.0);
}

// The arcade road by keys: the title, Arcade; the select screen, where
// player 1 picks Ember with a palette button; the character's intro
// storyboard and the versus screen, each skipped; two matches, where the
// debug key F1 knocks the computer side out each round, with the victory
// screen between them; Ember's ending, the credits, and the title again,
// where Esc leaves. An F12 on each screen writes a picture of it.
TEST(EndToEnd, ArcadeRoadDrivenByKeys) {
  TestGame game;
  const std::string script =
      "wait Entering character select.\n20 press f12\n30 press enter\n"  // title
      "90 press f12\n100 press ,\n"                                         // select
      "wait Playing storyboard chars/ember/ember_intro.def\n20 press f12\n30 press esc\n"
      "wait Finished playing storyboard chars/ember/ember_intro.def\n20 press f12\n30 press ,\n"  // versus
      "wait Start of game loop\n140 press f12\n150 press f1\n900 press f1\n"  // the first match, two rounds
      "wait End of game loop\n20 press f12\n30 press ,\n"                    // victory
      "wait Start of game loop\n150 press f1\n900 press f1\n"                // the second match
      "wait Playing storyboard chars/ember/ember_ending.def\n20 press f12\n30 press esc\n"
      "wait Playing storyboard story/credits.def\n20 press f12\n30 press esc\n"
      "wait Entering character select.\n30 press esc\n";
  KorvaResult run = game.Run({}, script);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string log = game.Log();
  EXPECT_EQ(MissingInOrder(log, {"Entering character select.", "Playing storyboard chars/ember/ember_intro.def",
                                 "Start of game loop", "End of game loop", "Start of game loop", "End of game loop",
                                 "Playing storyboard chars/ember/ember_ending.def",
                                 "Finished playing storyboard chars/ember/ember_ending.def",
                                 "Playing storyboard story/credits.def", "Finished playing storyboard story/credits.def",
                                 "Entering character select.", "Successful program termination."}),
            "")
      << log;
  // Title, select, intro, versus, fight, victory, ending, credits: eight
  // pictures that decode and differ from one another.
  std::vector<std::vector<uint8_t>> shots;
  for (int n = 0; n < 8; n++) {
    char name[32];
    snprintf(name, sizeof name, "korva%03d.png", n);
    int w = 0, h = 0;
    shots.push_back(TestPngReadRgba(game.File(name), w, h));
    EXPECT_EQ(w, 640) << name;
    EXPECT_EQ(h, 480) << name;
    EXPECT_FALSE(shots.back().empty()) << name;
  }
  for (size_t a = 0; a < shots.size(); a++)
    for (size_t b = a + 1; b < shots.size(); b++) EXPECT_NE(shots[a], shots[b]) << a << " and " << b;
}

// The losing road: Ctrl+F1 knocks player 1 out each round and the continue
// screen comes up. No plays the game-over storyboard and returns to the
// title; Yes returns to the select screen, where a pick starts a match again.
TEST(EndToEnd, LosingRoadOffersToContinue) {
  const std::string toTheContinueScreen =
      "wait Entering character select.\n30 press enter\n100 press ,\n"
      "wait Playing storyboard chars/ember/ember_intro.def\n30 press esc\n"
      "wait Finished playing storyboard chars/ember/ember_intro.def\n30 press ,\n"
      "wait Start of game loop\n150 down 306\n152 press f1\n154 up 306\n900 down 306\n902 press f1\n904 up 306\n"
      "wait End of game loop\n";
  {
    SCOPED_TRACE("No");
    TestGame game;
    KorvaResult run = game.Run({}, toTheContinueScreen + "70 press right\n90 press ,\n"
                                   "wait Playing storyboard story/gameover.def\n"
                                   "wait Entering character select.\n30 press esc\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = game.Log();
    EXPECT_EQ(MissingInOrder(log, {"End of game loop", "Playing storyboard story/gameover.def",
                                   "Entering character select.", "Successful program termination."}),
              "")
        << log;
  }
  {
    SCOPED_TRACE("Yes");
    TestGame game;
    KorvaResult run = game.Run({}, toTheContinueScreen + "90 press ,\n160 press ,\n220 press ,\n"
                                   "wait Start of game loop\n30 quit\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = game.Log();
    EXPECT_EQ(MissingInOrder(log, {"End of game loop", "Start of game loop", "Successful program termination."}), "")
        << log;
    EXPECT_EQ(log.find("gameover.def"), std::string::npos);
  }
}

// The frames of the first game loop that ended, from its statistics; -1 when
// none is logged.
int FirstLoopFrames(const std::string &log) {
  const size_t at = log.find("Total frames: ");
  return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 14);
}

// Attract mode: left alone, the title starts a fight of two computer players
// that ends by the motif's fight.endtime (1800 ticks) and returns to the
// title; a key pressed during it ends it at once.
TEST(EndToEnd, AttractFightsEndByTheirTimeOrAKey) {
  {
    SCOPED_TRACE("left alone");
    TestGame game;
    KorvaResult run = game.Run({}, "wait Entering character select.\nwait End of game loop\n"
                                   "wait Entering character select.\n30 press esc\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = game.Log();
    EXPECT_EQ(MissingInOrder(log, {"Entering character select.", "Start of game loop", "End of game loop",
                                   "Entering character select.", "Successful program termination."}),
              "")
        << log;
    EXPECT_GE(FirstLoopFrames(log), 1800);
    EXPECT_LT(FirstLoopFrames(log), 2400);
  }
  {
    SCOPED_TRACE("a key");
    TestGame game;
    KorvaResult run = game.Run({}, "wait Entering character select.\nwait Start of game loop\n100 press space\n"
                                   "wait Entering character select.\n30 press esc\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = game.Log();
    EXPECT_EQ(MissingInOrder(log, {"Start of game loop", "End of game loop", "Entering character select."}), "")
        << log;
    EXPECT_GE(FirstLoopFrames(log), 100);
    EXPECT_LT(FirstLoopFrames(log), 200);
  }
}

// A window close request on each screen ends the run cleanly and leaves the
// settings as they were. Scripts count event pumps (frames) after the last
// log line they waited for; the title logs "Entering character select.",
// the match "Start of game loop".
struct QuitCase {
  const char *screen;
  const char *script;
  const char *reached;  // a log line the run must show before it ends; "" none
};

const QuitCase kQuitCases[] = {
    {"logo storyboard", "20 quit\n", "Playing storyboard"},
    {"title", "wait Entering character select.\n30 quit\n", "Entering character select."},
    {"options", "wait Entering character select.\n30 press up\n35 press up\n40 press enter\nwait Options Screen\n20 quit\n",
     "Options Screen"},
    {"key configuration",
     "wait Entering character select.\n30 press up\n35 press up\n40 press enter\nwait Options Screen\n"
     "10 press f1\n20 press f1\n50 quit\n",
     "Options Screen"},
    {"select", "wait Entering character select.\n30 press enter\n100 quit\n", "Entering character select."},
    {"versus", "wait Entering character select.\n30 press enter\n100 press ,\n160 quit\n", "Entering character select."},
    {"fight", "wait Start of game loop\n60 quit\n", "Start of game loop"},
    {"pause", "wait Start of game loop\n60 press 19\n90 quit\n", "Start of game loop"},
    {"victory", "wait Start of game loop\n300 press f1\nwait End of game loop\n30 quit\n", "End of game loop"},
    {"continue", "wait Start of game loop\n300 down 306\n302 press f1\n304 up 306\nwait End of game loop\n30 quit\n",
     "End of game loop"},
};

void PrintTo(const QuitCase &c, std::ostream *out) { *out << c.screen; }

class QuitOnEachScreen : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitOnEachScreen, EndsCleanlyAndKeepsTheSettings) {
  const QuitCase &c = GetParam();
  TestGame game;
  const std::string before = TestReadFile(game.File("data/korva.cfg"));
  // The arcade road from the title, the fights after a pick on the select
  // screen; with a button held through the versus screen it goes on by itself.
  std::string script = c.script;
  if (std::string(c.reached) == "Start of game loop" || std::string(c.reached) == "End of game loop")
    script = "wait Entering character select.\n30 press enter\n100 press ,\n160 press ,\n" + script;
  KorvaResult run = game.Run({}, script);
  const std::string log = game.Log();
  EXPECT_EQ(run.code, 0) << c.screen << "\n" << run.err;
  EXPECT_EQ(MissingInOrder(log, {c.reached, "Successful program termination."}), "") << c.screen << "\n" << log;
  EXPECT_EQ(TestReadFile(game.File("data/korva.cfg")), before) << c.screen;
}

// A title whose fade lasts for ever (or days): a close request or a termination signal
// in the fade-in, or in the fade-out after a choice, still ends the run at
// once and cleanly, with the settings as they were.
TEST(EndToEnd, QuitDuringAnEndlessTitleFadeEndsTheRun) {
  struct Case {
    const char *name;
    const char *key;  // of [Title Info]
    const char *time;
    const char *script;
    int signal;  // sent once the title is up; 0 none
  } cases[] = {
      {"close in the fade-in", "fadein.time", "2147483647", "wait Entering character select.\n30 quit\n", 0},
      {"signal in the fade-in", "fadein.time", "2147483647", "", SIGTERM},
      {"close in the fade-out", "fadeout.time", "100000000",
       "wait Entering character select.\n30 press enter\n40 quit\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestGame game;
    std::string motif = TestReadFile(game.File("data/system.def"));
    SetKey(motif, "Title Info", c.key, c.time);
    std::ofstream(game.File("data/system.def"), std::ios::binary) << motif;
    const std::string before = TestReadFile(game.File("data/korva.cfg"));
    KorvaChild child = game.Start({}, c.script);
    if (c.signal) {
      for (int i = 0; i < 3000 && game.Log().find("Entering character select.") == std::string::npos; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      kill(child.pid, c.signal);
    }
    const int code = KorvaWait(child);
    EXPECT_EQ(code, 0) << TestReadFile(child.errPath);
    const std::string log = game.Log();
    EXPECT_EQ(MissingInOrder(log, {"Entering character select.", "Successful program termination."}), "") << log;
    EXPECT_EQ(TestReadFile(game.File("data/korva.cfg")), before);
  }
}

// A quit signal in the fight (Ctrl+C, a termination request, the terminal
// that started the engine closed) ends the run through the normal shutdown:
// the log runs to its end and what the players learned is saved in their
// hint files. The players stand still and the round has no time limit, so the
// fight is still on whenever the signal comes.
TEST(EndToEnd, QuitSignalInTheFightShutsDownAndSavesTheHints) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TestGame game(-1);
    KorvaChild child = game.Start({"ember", "frost", "-rounds", "1", "-s", "demo"});
    bool fighting = false;
    for (int i = 0; i < 6000 && !(fighting = game.Log().find("Start of game loop") != std::string::npos); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fighting) << game.Log();
    kill(child.pid, sig);
    EXPECT_EQ(KorvaWait(child), 0) << TestReadFile(child.errPath);
    const std::string log = game.Log();
    EXPECT_EQ(MissingInOrder(log, {"Start of game loop", "Successful program termination."}), "") << log;
    EXPECT_EQ(AddedCharFiles(game).size(), 2u) << "the learned hints were not saved for both characters";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, QuitOnEachScreen, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase> &info) {
                           std::string name;
                           for (const char *p = info.param.screen; *p; p++)
                             if (std::isalnum((unsigned char)*p)) name += *p;
                           return name;
                         });

}  // namespace
