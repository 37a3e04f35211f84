// The engine started as a child process in a copy of the demo game: its
// motif and fight screen load at start-up, every step logged, and the run
// that plays one storyboard ends cleanly.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/app/korva_process.h"

namespace {

// Plays a storyboard of a few ticks, so the child process goes through the whole start-up and
// shutdown and then exits by itself.
TEST(MotifStart, TheDemoMotifAndFightScreenLoadAtStartUp) {
  DemoGameCopy game;
  // Opening for writing creates the file but no directory, so data/logo has to be in the copied
  // game already, as does the logo.sff the scene names.
  std::FILE *file = std::fopen(game.File("data/logo/short.def").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("[SceneDef]\nspr = logo.sff\n[Begin Action 0]\n0,0, 0,0, -1\n[Scene 0]\nlayer0.anim = 0\nend.time = 3\n",
             file);
  // Closing flushes the text to disk before the child process reads it.
  std::fclose(file);
  // The storyboard is passed without the data/ prefix it was written under.
  KorvaResult run = KorvaRun(game.dir, {"-storyboard", "logo/short.def"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string log = game.Log();
  // The order of the steps counts too. Entries that stop in mid-line, such as the Lifebar and
  // Round pieces, leave open what the log has between them. The freeing lines at the end show that
  // the run shut down in order rather than just stopping.
  EXPECT_EQ(MissingInOrder(log, {"Loading system...\n",
                                 "  Load system file system.def...OK\n",
                                 "  Load system spr...OK\n",
                                 "  Load system snd...OK\n",
                                 "  Load system fonts...OK\n",
                                 "  Load system anim...OK\n",
                                 "  Load [Title Info]...OK\n",
                                 "  Load [Option Info]...OK\n",
                                 "  Load [Select Info]...OK\n",
                                 "  Load [VS Screen]...OK\n",
                                 "  Load [Victory Screen]...OK\n",
                                 "  Load [Demo Mode]...OK\n",
                                 "  Load [Continue Screen]...OK\n",
                                 "  Load [End Credits]...OK\n",
                                 "  Load TitleBG...VersusBG...VictoryBG...SelectBG...OptionBG...OK\n",
                                 "  Loading fight data\n",
                                 "    Opening fight data file data/fight.def...OK\n",
                                 "    Reading [Files]...OK\n",
                                 "    Loading fonts...OK\n",
                                 "    Reading [Lifebar]...",
                                 "[Round]...[WinIcon]...OK\n",
                                 "    Allocating explods...",
                                 "  Fight data loaded OK\n",
                                 "System loaded OK\n",
                                 "Playing storyboard logo/short.def",
                                 "Freeing fight data...OK\n",
                                 "Freeing system data...OK\n"}),
            "")
      << log;
  // The list above only asks for lines that must be there; this catches an error logged between
  // them.
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

}  // namespace
