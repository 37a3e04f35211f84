// Whole runs of the built engine on the demo game, each a child process in a
// fresh copy of it with scripted input: a quick-versus match of two computer
// players with its match log, the speed test, and a window close request on
// each screen, which must end the run cleanly and leave the settings alone.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/korva_process.h"

namespace {

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// Sets key = value in the group of a definition text (the first line of the
// key there, case ignored); the key is added at the group's top when missing.
void SetKey(std::string &text, const std::string &group, const std::string &key, const std::string &value) {
  std::istringstream in(text);
  std::string line, out, current;
  bool done = false;
  auto lower = [](std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
  };
  while (std::getline(in, line)) {
    std::string trimmed = line.substr(0, line.find(';'));
    if (!trimmed.empty() && trimmed[0] == '[') {
      current = lower(trimmed.substr(1, trimmed.find(']') - 1));
      out += line + "\n";
      if (!done && current == lower(group)) {
        // Added here; a later line of the key is dropped.
        out += key + " = " + value + "\n";
        done = true;
      }
      continue;
    }
    if (current == lower(group)) {
      std::string name = lower(trimmed.substr(0, trimmed.find_first_of(" \t=")));
      if (name == lower(key)) continue;
    }
    out += line + "\n";
  }
  if (!done) out += "[" + group + "]\n" + key + " = " + value + "\n";
  text = out;
}

// A copy of the demo game set for unthrottled test runs: no first-run
// rewrite or information box, the debug mode with speed-up on, and the given
// round time.
struct TestGame : DemoGameCopy {
  explicit TestGame(int roundTime = 30) {
    std::string cfg = TestReadFile(File("data/korva.cfg"));
    SetKey(cfg, "Config", "FirstRun", "0");
    SetKey(cfg, "Debug", "Debug", "1");
    SetKey(cfg, "Debug", "SpeedUp", "1");
    SetKey(cfg, "Options", "Time", std::to_string(roundTime));
    std::ofstream(File("data/korva.cfg"), std::ios::binary) << cfg;
  }
  KorvaResult Run(const std::vector<std::string> &args, const std::string &script = "", int timeoutMs = 240000) {
    std::vector<std::string> env = kHeadless;
    if (!script.empty()) {
      std::ofstream(temp.File("events.txt")) << script;
      env.push_back("KORVA_EVENT_SCRIPT=" + temp.File("events.txt"));
    }
    KorvaChild child = KorvaStart(dir, args, env);
    KorvaResult result;
    result.code = KorvaWait(child, timeoutMs);
    result.out = TestReadFile(child.outPath);
    result.err = TestReadFile(child.errPath);
    return result;
  }
};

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
  KorvaResult run = game.Run({}, script, 120000);
  const std::string log = game.Log();
  EXPECT_EQ(run.code, 0) << c.screen << "\n" << run.err;
  EXPECT_EQ(MissingInOrder(log, {c.reached, "Successful program termination."}), "") << c.screen << "\n" << log;
  EXPECT_EQ(TestReadFile(game.File("data/korva.cfg")), before) << c.screen;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, QuitOnEachScreen, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase> &info) {
                           std::string name;
                           for (const char *p = info.param.screen; *p; p++)
                             if (std::isalnum((unsigned char)*p)) name += *p;
                           return name;
                         });

}  // namespace
