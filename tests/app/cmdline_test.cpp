// The command line: every accepted form, the help requests and malformed
// words, the help text itself, and the record's effects at start-up.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/cfg_fixture.h"

namespace {

// Runs word lists through the command-line parser and checks the filled record, the text printed
// and what the record later does to the game block. A hook installed for the length of a test
// throws HelpShown, so a help request unwinds into Parse, which turns it into a return of 1 and
// keeps the captured output in `out`. The effects tests then pass the same record `o` to
// CmdLineApplyEarly or CmdLineApplyLate, which write into Game. One test removes the hook and
// follows the real exit in a child process.
struct HelpShown {
  std::string text;
};

class CmdLineTest : public CfgTest {
 protected:
  // Starts zeroed, yet the defaults test expects 1000000 rounds and -1 overrides, so the parser
  // has to write the defaults itself. The same record serves parse after parse, and the tables
  // count on that.
  CmdLineOptions o{};
  std::string out;  // what the parse printed on standard output

  void SetUp() override {
    // The base goes first: it moves into the temporary folder, so the log files the tests read
    // back by relative name land there.
    CfgTest::SetUp();
    // Throwing keeps control from returning into the parser, which ends the process at this point
    // when no hook is set.
    CmdLineHelpHook = [](const char *text) { throw HelpShown{text}; };
  }
  void TearDown() override {
    CmdLineHelpHook = nullptr;
    CfgTest::TearDown();
  }

  // Parses "korva" and the words; 1 when the help was shown.
  int Parse(std::vector<std::string> words) {
    // The list is taken by value, so the program name can be put in slot 0, as main receives it,
    // without touching the caller's table.
    words.insert(words.begin(), "korva");
    std::vector<char *> argv;
    // The pointers lead into the strings' own buffers, so `words` must not grow or change from
    // here until the parse is done.
    for (std::string &w : words) argv.push_back(w.data());
    // The closing null follows the argv convention and is not part of the count, which comes from
    // `words`.
    argv.push_back(nullptr);
    int helped = 0;
    testing::internal::CaptureStdout();
    try {
      CmdLineParse(&o, (int)words.size(), argv.data());
    } catch (const HelpShown &) {
      helped = 1;
    }
    // Placed after the catch so that the capture ends on both paths, with help or without.
    out = testing::internal::GetCapturedStdout();
    return helped;
  }
};

// Compared byte for byte twice, with the text CmdLineHelpText builds and with what a real help
// request prints, so a change to the help wording has to be made here too.
const char kHelp[] =
    "K.O.R.V.A ver 1.00 (2009.12.08)\n"
    "\n"
    "Options (case sensitive):\n"
    " -h -?               Help\n"
    " -log <logfile>      Records match data to <logfile>\n"
    " -r <sysfile>        Loads motif <sysfile>. eg. -r motifdir or -r motifdir/system.def\n"
    " -dir <folder>       Runs the game found in <folder>\n"
    "\n"
    "Quick VS Options:\n"
    " -p<n> <playername>  Loads player n, eg. -p3 dax\n"
    " -p<n>.ai 1          Enables AI for player ?, eg. -p1.ai 1\n"
    " -p<n>.color <col>   Set player n's color to <col>\n"
    " -p<n>.life <life>   Sets player n's life to <life>\n"
    " -p<n>.power <power> Sets player n's power to <power>\n"
    " -rounds <num>       Plays for <num> rounds, and then quits\n"
    " -s <stagename>      Loads stage <stagename>\n"
    "\n"
    "Debug Options:\n"
    " -nojoy              Disables joysticks\n"
    " -nomusic            Disables music\n"
    " -nosound            Disables all sound effects and music\n"
    " -nostats            Leaves the run statistics out of the log\n"
    " -seed <num>         Seeds the game's random numbers with <num>\n"
    " -seed.quote <num>   Seeds the choice of victory quotes with <num>\n"
    " -limit <ticks>      Ends the game loop after <ticks> ticks\n"
    "\n";

TEST_F(CmdLineTest, HelpText) {
  char text[4096];
  CmdLineHelpText(text, sizeof text);
  EXPECT_EQ(std::string(text), kHelp);
}

TEST_F(CmdLineTest, NothingGivenKeepsTheDefaults) {
  ASSERT_EQ(Parse({}), 0);
  EXPECT_EQ(o.rounds, 1000000);
  EXPECT_EQ(o.speed, 999);
  EXPECT_EQ(o.aiLevel, 0);
  for (int n = 0; n < 4; ++n) {
    // An AND of four values is -1 only when all four are -1; a single 2 among them would give 2.
    EXPECT_EQ(o.aiOverride[n] & o.colorOverride[n] & o.lifeOverride[n] & o.powerOverride[n], -1);
    EXPECT_STREQ(o.playerName[n], "");
  }
  EXPECT_EQ(o.logEnabled + o.noSound + o.noMusic + o.noJoy + o.speedTest + o.stressTest + o.randomSeed +
                o.quoteSeed + o.tickLimit + o.noStats,
            0);
  EXPECT_STREQ(o.gameDir, "");
  EXPECT_EQ(out, "");
}

using Check = int (*)(const CmdLineOptions &);
// The lambda captures nothing, which lets it convert to the plain function pointer Check. Its
// parameter hides the fixture's `o`, so an expression sees only the record handed to it.
#define C(expr) [](const CmdLineOptions &o) { return (int)(expr); }

TEST_F(CmdLineTest, AcceptedForms) {
  // Bare words fill players 1 and 2 in turn and a third is dropped; a later word wins, so `-p2
  // dora ayla boris` ends with boris as player 2. Palettes count from 1 on the command line and
  // from 0 in the record: 3 is stored as 2, while 0 and 13 leave -1. A speed of 10 is refused and
  // leaves 999, the value for "not given".
  struct Case {
    std::vector<std::string> words;
    Check check;
    // Several fields may be packed into one number: seeds 42 and -7 give 42 * 100 - 7 = 4193.
    int value;
  } cases[] = {
      {{"ayla", "boris", "cato"}, C(!strcmp(o.playerName[0], "ayla") && !strcmp(o.playerName[1], "boris") &&
                                    !o.playerName[2][0]), 1},
      {{"ayla", "-p1", "dora"}, C(!strcmp(o.playerName[0], "dora")), 1},
      {{"-p2", "dora", "ayla", "boris"}, C(!strcmp(o.playerName[0], "ayla") && !strcmp(o.playerName[1], "boris")), 1},
      {{"-p3", "dax", "-p4", "eve"}, C(!strcmp(o.playerName[2], "dax") && !strcmp(o.playerName[3], "eve")), 1},
      {{"-rounds", "0"}, C(o.rounds), 1},
      {{"-rounds", "-3"}, C(o.rounds), 1},
      {{"-rounds", " +7x"}, C(o.rounds), 7},
      {{"-rounds", "many"}, C(o.rounds), 1},
      {{"-rounds", "99999999999"}, C(o.rounds), 2147483647},
      {{"-ailevel", "12"}, C(o.aiLevel), 4},
      {{"-ailevel", "0"}, C(o.aiLevel), 4},
      {{"-ailevel", "9"}, C(o.aiLevel), 9},
      {{"-speed", "10"}, C(o.speed), 999},
      {{"-speed", "-9"}, C(o.speed), -9},
      {{"-p1.color", "3"}, C(o.colorOverride[0]), 2},
      {{"-p2.color", "12"}, C(o.colorOverride[1]), 11},
      {{"-p4.color", "13"}, C(o.colorOverride[3]), -1},
      {{"-p3.color", "0"}, C(o.colorOverride[2]), -1},
      {{"-p3.ai", "1", "-p3.life", "500", "-p3.power", "-2"},
       C(o.aiOverride[2] == 1 && o.lifeOverride[2] == 500 && o.powerOverride[2] == -2), 1},
      {{"-log", "match.log"}, C(o.logEnabled && !strcmp(o.logFile, "match.log")), 1},
      {{"-r", "mine"}, C(!strcmp(o.motif, "mine")), 1},
      {{"-rubric", "mine/two.def"}, C(!strcmp(o.motif, "mine/two.def")), 1},
      {{"-s", "arena"}, C(!strcmp(o.stage, "arena")), 1},
      {{"-stage", "hall"}, C(!strcmp(o.stage, "hall")), 1},
      {{"-storyboard", "intro.def"}, C(!strcmp(o.storyboard, "intro.def")), 1},
      {{"-stresstest", "3", "-speedtest"}, C(o.stressTest * 10 + o.speedTest), 31},
      {{"-nomusic", "-nosound", "-nojoy", "-nostats"}, C(o.noMusic + o.noSound + o.noJoy + o.noStats), 4},
      // Words of the ignored families consume nothing.
      {{"-tx", "-q", "-m1", "-gfoo", "ayla"}, C(!strcmp(o.playerName[0], "ayla")), 1},
      {{"-dir", "games/one"}, C(!strcmp(o.gameDir, "games/one")), 1},
      {{"-seed", "42", "-seed.quote", "-7"}, C(o.randomSeed * 100 + o.quoteSeed), 4193},
      {{"-limit", "600"}, C(o.tickLimit), 600},
      {{"-limit", "-5"}, C(o.tickLimit), 0},
      {{"-p1", std::string(100, 'n')}, C(strlen(o.playerName[0])), 63},
      {{"-log", std::string(600, 'l')}, C(strlen(o.logFile)), 511},
  };
  for (const Case &c : cases) {
    std::string line;
    // Words are cut to 20 characters to keep the 600-character file name out of the failure
    // messages.
    for (const std::string &w : c.words) line += w.substr(0, 20) + " ";
    SCOPED_TRACE(line);
    ASSERT_EQ(Parse(c.words), 0);
    EXPECT_EQ(c.check(o), c.value);
    EXPECT_EQ(out, "");
  }
}

TEST_F(CmdLineTest, HelpRequestsAndMalformedWords) {
  // A word that begins like a known option but is malformed, or lacks its value, brings up the
  // help silently; a word of no known family prints an error first. `-%s%n` must come back
  // unchanged, which shows that the word is not used as a format.
  struct Case {
    std::vector<std::string> words;
    const char *printed;
  } cases[] = {
      {{"-h"}, ""},
      {{"-?"}, ""},
      {{"ayla", "-help"}, ""},
      {{"-pa", "x"}, ""},
      {{"-p5", "x"}, ""},
      {{"-p"}, ""},
      {{"-p1.x", "1"}, ""},
      {{"-p1.colour", "1"}, ""},
      {{"-n"}, ""},
      {{"-logx", "f"}, ""},
      {{"-stages", "x"}, ""},
      {{"-seedquote", "1"}, ""},
      {{"-rounds"}, ""},
      {{"-log"}, ""},
      {{"-p2"}, ""},
      {{"-x"}, "Error: Invalid option -x\n\n"},
      {{"-Log", "f"}, "Error: Invalid option -Log\n\n"},
      {{"-"}, "Error: Invalid option -\n\n"},
      {{"-%s%n"}, "Error: Invalid option -%s%n\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words[0]);
    EXPECT_EQ(Parse(c.words), 1);
    EXPECT_EQ(out, c.printed);
  }
}

TEST_F(CmdLineTest, WordsAndIgnoredColoursAreLogged) {
  // A palette out of range is no malformed word: the parse succeeds, and the log is where the user
  // learns of it.
  ASSERT_EQ(Parse({"-p4.color", "13", "ayla"}), 0);
  LogResetForTests();
  const std::string log = TestReadFile(dir.File("korva.log"));
  // The search text spans two lines, so the notice has to follow the command line directly.
  EXPECT_NE(log.find("Command line: korva -p4.color 13 ayla\nIgnored -p4.color 13: the palette must be 1 to 12\n"),
            std::string::npos)
      << log;
}

TEST_F(CmdLineTest, HelpGoesToStandardOutputAndExitsWithZero) {
  // Without the hook the parser really exits, which would end the whole test program; hence the
  // child process below.
  CmdLineHelpHook = nullptr;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Output still buffered at the fork would be copied into the child and flushed into the pipe at
  // its exit, ahead of the help text.
  fflush(stdout);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    char program[] = "korva", word[] = "-h";
    char *argv[] = {program, word, nullptr};
    CmdLineParse(&o, 2, argv);
    // A status other than 0, so a parser that returned would fail the exit check below.
    _exit(3);  // never reached
  }
  // The parent must give up its write end, or the read loop would wait forever for an end of file.
  close(pipeEnds[1]);
  std::string printed;
  char buffer[512];
  // Drained before waitpid, so the child cannot block on a full pipe while the parent waits for
  // it.
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, (size_t)n);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(printed, kHelp);
}

TEST_F(CmdLineTest, EffectsAtStartUp) {
  ASSERT_EQ(Parse({"ayla", "-nomusic", "-log", "m.log", "-p2.ai", "3", "-nojoy", "-stresstest", "2", "-limit", "9",
                   "-seed.quote", "5", "-nostats"}),
            0);
  dir.Write("m.log", "an old match");
  // Switched on first, so that the zero sum below is the work of `-nomusic` and not of the
  // zero-filled block.
  Game->config.playMp3 = Game->config.playMidi = 1;
  int normal = 0;
  CmdLineApplyEarly(&o, &normal);
  EXPECT_EQ(normal, 1) << "player 1 alone is no quick versus";
  EXPECT_EQ(Game->debug.quickVersus, 0);
  EXPECT_EQ(Game->config.noMusic, 1);
  EXPECT_EQ(Game->config.playMp3 + Game->config.playMidi, 0);
  EXPECT_EQ(Game->cmdLine.logEnabled, 1);
  EXPECT_EQ(TestReadFile(dir.File("m.log")), "") << "the match log starts empty";
  EXPECT_EQ(Game->cmdLine.aiOverride[1], 3);
  EXPECT_EQ(Game->cmdLine.colorOverride[1], -1);
  EXPECT_EQ(Game->cmdLine.noJoy, 1);
  EXPECT_EQ(Game->runFlags.stressTest, 2);
  EXPECT_EQ(Game->cmdLine.tickLimit, 9);
  EXPECT_EQ(Game->cmdLine.quoteSeed, 5);
  EXPECT_EQ(Game->cmdLine.noStats, 1);

  ASSERT_EQ(Parse({"ayla", "boris"}), 0);
  // The first call left 1 here; clearing it lets the second show that two named players do not ask
  // for the normal start.
  normal = 0;
  CmdLineApplyEarly(&o, &normal);
  EXPECT_EQ(normal, 0);
  EXPECT_EQ(Game->debug.quickVersus, 1);
}

TEST_F(CmdLineTest, OptionsAndMotifAfterTheConfiguration) {
  // A motif word ending in ".def", in either case, is split into folder and file; other words are
  // taken as a folder, so `x.de` becomes data/x.de/ with the preset file name.
  struct Case {
    std::vector<std::string> words;
    int difficulty, gameSpeed;
    const char *dir, *file;
  } cases[] = {
      {{}, 6, -2, "data/", "system.def"},
      {{"-ailevel", "12", "-speed", "10"}, 4, -2, "data/", "system.def"},
      {{"-ailevel", "2", "-speed", "9"}, 2, 9, "data/", "system.def"},
      {{"-r", "mine"}, 6, -2, "data/mine/", "system.def"},
      {{"-r", "mine/Other.DEF"}, 6, -2, "data/mine/", "Other.DEF"},
      {{"-r", "x.de"}, 6, -2, "data/x.de/", "system.def"},
      {{"-r", ".def"}, 6, -2, "data/", ".def"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words.empty() ? "nothing" : c.words.back());
    ASSERT_EQ(Parse(c.words), 0);
    NewBlock();
    // Stand in for settings already read from the configuration: 6 and -2 must survive unless the
    // words give a usable value. Speed 10 leaves -2, but level 12 was already turned into 4 by the
    // parser and replaces the 6.
    Game->options.difficulty = 6;
    Game->options.gameSpeed = -2;
    CmdLineApplyLate(&o);
    EXPECT_EQ(Game->options.difficulty, c.difficulty);
    EXPECT_EQ(Game->options.gameSpeed, c.gameSpeed);
    EXPECT_STREQ(Game->motif.motifDir, c.dir);
    EXPECT_STREQ(Game->motif.motifFile, c.file);
  }
  ASSERT_EQ(Parse({"-seed", "42"}), 0);
  CmdLineApplyLate(&o);
  EXPECT_EQ(Game->runtime.gameRandom.state, 42u);
}

}  // namespace
