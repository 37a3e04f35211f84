// The engine in a copy of the demo game, driven through its scripted input:
// into the options, Life one step up, Save, back out and Exit. Only the Life
// value of the configuration file changes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/app/korva_process.h"

namespace {

std::string Replace(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TitleProcess, OptionsSaveChangesOnlyTheLifeValue) {
  DemoGameCopy game;
  // No first-run rewrite and no information box in the way.
  const std::string cfgPath = game.File("data/korva.cfg");
  std::string before = Replace(TestReadFile(cfgPath), "FirstRun = 1", "FirstRun = 0");
  { std::ofstream(cfgPath, std::ios::binary) << before; }
  const std::string script = game.temp.File("events.txt");
  {
    std::ofstream out(script);
    out << "wait Entering character select.\n"
           "30 press up\n35 press up\n40 press enter\n"  // Exit, then Options
           "wait Options Screen\n"
           "5 press down\n10 press right\n";  // Life 100 -> 110
    for (int i = 0; i < 7; i++) out << 15 + 5 * i << " press down\n";  // to Load/Save
    out << "55 press right\n60 press enter\n"  // Save
           "70 press esc\n80 press esc\n"      // the message, then the menu
           "wait Return from Options Screen\n"
           "30 press esc\n";
  }
  KorvaResult run = KorvaRun(game.dir, {}, {"SDL_AUDIODRIVER=dummy", "KORVA_EVENT_SCRIPT=" + script});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string log = game.Log();
  EXPECT_EQ(MissingInOrder(log, {"Entering character select.\n", "Options Screen\n", "Return from Options Screen\n",
                                 "Returned from main loop\n"}),
            "")
      << log;
  EXPECT_EQ(TestReadFile(cfgPath), Replace(before, "Life = 100 ", "Life = 110 "));
}

}  // namespace
