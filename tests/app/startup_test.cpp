// The engine as a whole, started as a child process under the dummy drivers
// in a copy of the demo game: the start-up and shutdown lines of the status
// log, the sound switches, the fatal exits of start-up and the help.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "game/app/app.h"
#include "tests/app/korva_process.h"

namespace {

const char kLogEnd[] = "Successful program termination.\n\nLog file successfully closed.\n";

bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A storyboard of one short scene in the logo's folder, showing the demo's
// logo sprites unless it names other sprites.
void WriteTestStoryboard(const DemoGameCopy &game, const char *name = "short.def", const char *sprites = "logo.sff") {
  std::FILE *file = std::fopen(game.File(std::string("data/logo/") + name).c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fprintf(file,
               "[SceneDef]\nspr = %s\n[Begin Action 0]\n0,0, 0,0, -1\n"
               "[Scene 0]\nlayer0.anim = 0\nend.time = 3\n",
               sprites);
  std::fclose(file);
}

TEST(Startup, StoryboardRunLogsEveryStepInOrder) {
  DemoGameCopy game;
  WriteTestStoryboard(game);
  KorvaResult run = KorvaRun(game.dir, {"-storyboard", "logo/short.def"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string log = game.Log();
  EXPECT_EQ(MissingInOrder(log, {
                "Parsing command line...\n", "Parse command line OK\n", "Initializing...\n",
                "Allocating game variables\n", "Reading configuration file...OK\n", "Initializing timer...",
                "OK\n", "Initializing keyboard...configuring...OK\n", "Initializing input engine...",
                "OK\n", "Initializing sound...OK\n", "Initializing graphics...gameCoord 640x480...render mode 0_0...",
                "trying 640x480x0 mode 0x1...success...OK\n", "Setting callbacks...OK\n",
                "Initializing font...OK\n", "Initializing game variables...OK\n", "Loading system fonts...OK\n",
                "Loading options...\n", "Options loaded OK\n", "Loading system...\n", "System loaded OK\n",
                "Initialize OK\n", "Set up graphics...timer...OK\n", "Playing storyboard logo/short.def",
                "Storyboard playback finished OK\n",
                "Deinitializing...\n", "Frames      : ", "Time elapsed: ", "ticks: ",
                "Clearing player cache...OK\n", "Freeing character info...OK\n", "Freeing select screen...OK\n",
                "Freeing fight data...OK\n", "Freeing system data...OK\n", "Freeing game variables...OK\n",
                "Deinitializing input...pad...keyboard...OK\n", "Removing callbacks...OK\n",
                "Deintializing timer...OK\n", "Deinitializing graphics...OK\n",
                "Deinitializing CDA...MP3...sound...OK\n", kLogEnd}),
            "")
      << log;
  EXPECT_TRUE(EndsWith(log, kLogEnd)) << log;
  // Only that storyboard: neither the logo, nor the roster, nor the flow.
  EXPECT_EQ(log.find("logo/logo.def"), std::string::npos);
  EXPECT_EQ(log.find("Initializing character info"), std::string::npos);
  EXPECT_EQ(log.find("Entering main loop"), std::string::npos);
}

TEST(Startup, NormalRunPlaysTheLogoAndEntersTheFlow) {
  DemoGameCopy game;
  // The title menu waits for the user: Esc leaves it.
  const std::string script = game.temp.File("events.txt");
  { std::ofstream(script) << "wait Entering character select.\n5 press esc\n"; }
  KorvaResult run = KorvaRun(game.dir, {}, {"SDL_AUDIODRIVER=dummy", "KORVA_EVENT_SCRIPT=" + script});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string log = game.Log();
  EXPECT_EQ(MissingInOrder(log, {"Initialize OK\n", "Playing storyboard logo/logo.def",
                                 "Initializing character info...OK\n",
                                 "Initializing select screen...finding characters...OK\n", "\nEntering main loop\n",
                                 "Returned from main loop\n", "Deinitializing...\n", kLogEnd}),
            "")
      << log;
}

// Sound that is switched off never opens the device; a device that cannot
// open leaves the game silent, and its failure does not surface in a later
// fatal message. The disk driver writes its file once the device is open.
TEST(Startup, SoundOffOrMissingNeverStopsTheStart) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *driver;
    const char *logged;
    bool deviceOpened;
  } cases[] = {
      {"sound on", {"-storyboard", "logo/short.def"}, "disk", "Initializing sound...OK\n", true},
      {"-nosound", {"-nosound", "-storyboard", "logo/short.def"}, "disk", "Initializing sound...sound is disabled\n",
       false},
      {"no such driver", {"-storyboard", "logo/short.def"}, "no-such-driver",
       "Initializing sound...Could not initialize sound mixer.\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DemoGameCopy game;
    WriteTestStoryboard(game);
    std::string mix = game.temp.File("mix.raw");
    KorvaResult run =
        KorvaRun(game.dir, c.args, {std::string("SDL_AUDIODRIVER=") + c.driver, "SDL_DISKAUDIOFILE=" + mix});
    EXPECT_EQ(run.code, 0) << run.err;
    std::string log = game.Log();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_TRUE(EndsWith(log, kLogEnd)) << log;
    EXPECT_EQ(std::filesystem::exists(mix), c.deviceOpened);
    // Audio starts on its own: its failure takes no other part of the platform layer with it.
    EXPECT_EQ(log.find("Platform layer:"), std::string::npos) << log;
  }
}

// Absurd numbers in the configuration start the game all the same: the mixer
// channels are held to what the engine can use, the game space and the key
// numbers to what they can mean (a sanitizer build stops on any overflow).
TEST(Startup, AbsurdSettingsStartTheGame) {
  DemoGameCopy game;
  WriteTestStoryboard(game);
  std::string cfg = TestReadFile(game.File("data/korva.cfg"));
  for (auto [from, to] : {std::pair{"WavChannels = 16", "WavChannels = 2147483647"},
                          std::pair{"GameWidth  = 640", "GameWidth  = 2147483647"},
                          std::pair{"Jump   = 273", "Jump   = 99999999999"}}) {
    size_t at = cfg.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    cfg.replace(at, std::strlen(from), to);
  }
  game.temp.Write("game/data/korva.cfg", cfg);
  std::string mix = game.temp.File("mix.raw");
  KorvaResult run = KorvaRun(game.dir, {"-storyboard", "logo/short.def"},
                             {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + mix});
  EXPECT_EQ(run.code, 0) << run.err;
  std::string log = game.Log();
  EXPECT_EQ(MissingInOrder(log, {"Initializing sound...OK\n", "gameCoord 32767x480...",
                                 "Storyboard playback finished OK\n", kLogEnd}),
            "")
      << log;
  EXPECT_TRUE(std::filesystem::exists(mix));
}

// What start-up cannot get past: each takes the fatal exit with code 1 and its
// message on standard error.
TEST(Startup, FatalStartsExitWithTheirMessage) {
  struct Case {
    const char *name;
    const char *removed;  // a file of the demo game taken away first
    std::vector<std::string> args;
    std::vector<std::string> shown;
    const char *notShown;
    const char *replacement = nullptr;  // written in the removed file's place
  } cases[] = {
      {"no small font", "font/f-4x6.def", {}, {"Can't load fonts", "f-4x6.def"}, nullptr},
      {"no big font", "font/f-6x9.def", {}, {"Can't load fonts", "f-6x9.def"}, "Can't init sound"},
      {"no configuration", "data/korva.cfg", {}, {"Error reading data/korva.cfg"}, nullptr},
      {"no motif", nullptr, {"-r", "nowhere"}, {"Error loading system data: data/nowhere/system.def"}, nullptr},
      {"game folder missing", nullptr, {"-dir", "/no/such/folder"}, {"\nCould not change to gamedir /no/such/folder"},
       nullptr},
      {"quick versus without the characters", nullptr, {"alpha", "beta"},
       {"Cannot find character: chars/alpha/alpha.def"}, nullptr},
      // A missing TrueType file whose name would be a format to the font library.
      {"TrueType name holding %", "font/f-4x6.def", {}, {"Can't load fonts", "f-4x6.def"}, nullptr,
       "[FNT v2]\n[Def]\ntype = truetype\nsize = 4,6\nfile = %s%s%s%n%n.ttf\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DemoGameCopy game;
    if (c.removed) {
      ASSERT_TRUE(std::filesystem::remove(game.File(c.removed)));
    }
    if (c.replacement) game.temp.Write(std::string("game/") + c.removed, c.replacement);
    // An audio device that cannot open must leave no trace in the message.
    KorvaResult run = KorvaRun(game.dir, c.args, {"SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(run.code, 1);
    for (const std::string &text : c.shown) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    if (c.notShown) {
      EXPECT_EQ(run.err.find(c.notShown), std::string::npos) << run.err;
    }
  }
}

// The storyboard the command line names is all the run is for: one that
// cannot be played fails the run, with the reason on standard error.
TEST(Startup, StoryboardThatCannotPlayFailsTheRun) {
  struct Case {
    const char *name;
    const char *storyboard;
    std::vector<std::string> shown;
  } cases[] = {
      {"missing file", "missing.def", {"Can't find file missing.def"}},
      {"missing sprites", "logo/nosprites.def", {"Error loading storyboard: logo/nosprites.def", "no-such.sff"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DemoGameCopy game;
    WriteTestStoryboard(game, "nosprites.def", "no-such.sff");
    KorvaResult run = KorvaRun(game.dir, {"-storyboard", c.storyboard});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(MissingInOrder(run.err, c.shown), "") << run.err;
    std::string log = game.Log();
    EXPECT_NE(log.find("Exit with an error.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Successful program termination."), std::string::npos) << log;
  }
}

TEST(Startup, GameFolderOptionRunsTheGameThere) {
  DemoGameCopy game;
  WriteTestStoryboard(game);
  KorvaResult run = KorvaRun(game.temp.path, {"-dir", "game", "-storyboard", "logo/short.def"});
  ASSERT_EQ(run.code, 0) << run.err;
  // The log opens before the change, in the folder the program started in.
  std::string log = TestReadFile(game.temp.File("korva.log"));
  EXPECT_TRUE(EndsWith(log, kLogEnd)) << log;
  EXPECT_NE(log.find("System loaded OK\n"), std::string::npos);
}

TEST(Startup, HelpGoesToStandardOutput) {
  DemoGameCopy game;
  KorvaResult run = KorvaRun(game.dir, {"-h"});
  EXPECT_EQ(run.code, 0);
  char help[4096];
  CmdLineHelpText(help, sizeof help);
  EXPECT_EQ(run.out, help);
}

}  // namespace
