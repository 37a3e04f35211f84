// The user options: loading them with the key groups and pads, and writing them
// back so that only the values of the written keys change.
#include "tests/app/cfg_fixture.h"

namespace {

class OptionsTest : public CfgTest {
 protected:
  // Loads the options from the file; the message of a fatal exit, or "".
  std::string Load(const std::string &bytes) {
    // The block and the defaults are set up anew on each call, so a case in a loop does not depend
    // on the values an earlier case loaded.
    NewBlock();
    OptionsSetDefaults();
    WriteCfg(bytes);
    try {
      OptionsLoad();
    } catch (const FatalExit &e) {
      return e.message;
    }
    return "";
  }
  // Writes the options as the test left them, with no reset first. It returns the message of a
  // fatal exit, or an empty string, as Load does.
  std::string Save() {
    try {
      OptionsSave();
    } catch (const FatalExit &e) {
      return e.message;
    }
    return "";
  }
};

// A file as users keep it: comments at their columns, blank lines, a Windows
// line end, keys and groups the engine does not know, slots written as 0.
const char kUserFile[] =
    "; K.O.R.V.A settings\n"
    "\n"
    "[Options]\n"
    "  Difficulty   = 4          ; 1..8\n"
    "Life = 100\r\n"
    "Time=99\n"
    "GameSpeed = 0 ;normal\n"
    "WavVolume = 50\n"
    "MidiVolume = 50\n"
    "Team.1VS2Life = 150\n"
    "motif = \"data/mine/screen.def\"   ; my motif\n"
    "Colour = blue\n"
    "\n"
    "[Input]\n"
    "p1.joystick.type = 0\n"
    "p2.joystick.type = 0\n"
    "\n"
    "[P1 Keys]\n"
    "Jump = 105 ; i\n"
    "Crouch = 107\n"
    "Left = 106\n"
    "Right = 108\n"
    "A = 0\n"
    "B = 0\n"
    "C = 0\n"
    "X = 0\n"
    "Y = 0\n"
    "Z = 0\n"
    "Start = 13\n"
    "\n"
    "[Extra]\n"
    "anything = goes ; here\n"
    "[P1 Joystick]\n"
    "Jump = 1\n"
    "Start = 0\n";

TEST_F(OptionsTest, DefaultsAndLoad) {
  NewBlock();
  OptionsSetDefaults();
  const Options &o = Game->options;
  EXPECT_EQ(o.difficulty, 4);
  EXPECT_EQ(o.life, 100);
  EXPECT_EQ(o.time, 99);
  EXPECT_EQ(o.gameSpeed, 0);
  EXPECT_EQ(o.wavVolume, 50);
  EXPECT_EQ(o.midiVolume, 50);

  std::string file = kUserFile;
  // 7 differs from the default 4, so the check below proves that the value came from the file. The
  // 16 characters replaced are the whole "Difficulty   = 4".
  file.replace(file.find("Difficulty   = 4"), 16, "Difficulty   = 7");
  ASSERT_EQ(Load(file), "");
  EXPECT_EQ(Game->options.difficulty, 7);
  EXPECT_EQ(Game->options.team1VS2Life, 150);
  // The file has neither this key nor the hit rule switch, so these are the values that hold
  // without one.
  EXPECT_EQ(Game->options.teamLoseOnKO, 0);
  EXPECT_EQ(Game->options.hitRuleSwitch, 1);
  // The quotes and the comment after them are not part of the value. The path is then split after
  // its last slash into folder and file name.
  EXPECT_STREQ(Game->options.motif, "data/mine/screen.def");
  EXPECT_STREQ(Game->motif.motifDir, "data/mine/");
  EXPECT_STREQ(Game->motif.motifFile, "screen.def");
  const InputMaps &in = Game->input;
  EXPECT_EQ(in.p1Keys.slot[kKeySlotJump], 105);
  // The file has A = 0, which is loaded as 512, the value for no key.
  EXPECT_EQ(in.p1Keys.slot[kKeySlotA], 512);
  EXPECT_EQ(in.p2Keys.slot[kKeySlotJump], 512) << "no [P2 Keys]: no keys";
  EXPECT_EQ(in.p1Joy.slot[kKeySlotStart], 128);
  EXPECT_EQ(in.p1ActiveJoy.slot[kKeySlotJump], 128) << "pad not in use";
  ASSERT_NE(InputRemap, nullptr);
  // 105 is player 1's configured jump key and 273 the game key it must arrive as. Start is
  // configured as 13, which is also its game key.
  EXPECT_EQ(InputRemap[105], 273) << "the remap table is rebuilt";
  EXPECT_EQ(InputRemap[13], 13);
}

TEST_F(OptionsTest, MotifAndGameSpeed) {
  struct Case {
    // An empty motif or a missing [Options] group falls back to data/system.def silently; a group
    // without the motif key does so with a message. A name without a slash gives an empty folder.
    const char *options;
    const char *dir, *file, *message;
    int gameSpeed;
  } cases[] = {
      {"[Options]\nmotif = data/x/y.def\nGameSpeed = 3\n", "data/x/", "y.def", "", 3},
      {"[Options]\nmotif =\n", "data/", "system.def", "", 0},
      {"[Options]\nGameSpeed = 40\n", "data/", "system.def", "Cannot find parameter: motif", 9},
      {"[Options]\nmotif = a.def\nGameSpeed = -2147483648\n", "", "a.def", "", -9},
      {"[Other]\nmotif = b/c.def\n", "data/", "system.def", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    // A missing motif is not fatal: Load still succeeds, and the message is found only in
    // errorText.
    ASSERT_EQ(Load(c.options), "");
    EXPECT_STREQ(Game->motif.motifDir, c.dir);
    EXPECT_STREQ(Game->motif.motifFile, c.file);
    EXPECT_STREQ(Game->errorText, c.message);
    EXPECT_EQ(Game->options.gameSpeed, c.gameSpeed);
  }
}

// Each option is held to a range that takes in every value the options screen
// offers and keeps what is computed from it small.
TEST_F(OptionsTest, AbsurdNumbersAreHeldAtTheEndsOfTheirRange) {
  struct Case {
    const char *line;
    // A pointer to member lets one loop check different options.
    int32_t Options::*field;
    int value;
  } cases[] = {
      {"Difficulty = 99999999999", &Options::difficulty, 9},
      {"Difficulty = 0", &Options::difficulty, 1},
      {"Life = 2147483647", &Options::life, 1000},
      {"Life = -50", &Options::life, 0},
      {"Life = 500", &Options::life, 500},
      {"Time = -2147483648", &Options::time, -1},
      {"Time = -1", &Options::time, -1},
      {"Time = 2147483647", &Options::time, 9999},
      {"WavVolume = 2147483647", &Options::wavVolume, 100},
      {"MidiVolume = -1", &Options::midiVolume, 0},
      {"Team.1VS2Life = 99999999999", &Options::team1VS2Life, 1000},
      {"Team.LoseOnKO = 2", &Options::teamLoseOnKO, 2},
      {"Team.LoseOnKO = -2147483648", &Options::teamLoseOnKO, 0},
      {"Team.LoseOnKO = 3", &Options::teamLoseOnKO, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Load(std::string("[Options]\nmotif = data/system.def\n") + c.line + "\n"), "");
    // Member access binds tighter than .*, so this reads the field that c.field selects from
    // Game->options.
    EXPECT_EQ(Game->options.*c.field, c.value);
  }
}

TEST_F(OptionsTest, MatchTickRateStaysInTheTimerRange) {
  NewBlock();
  struct Case {
    int option, base, rate;
  } cases[] = {{0, 60, 60}, {-9, 60, 15}, {-9, 40, 10}, {9, 1000, 1000}, {3, 100, 115}};
  for (const Case &c : cases) {
    Game->options.gameSpeed = c.option;
    Game->config.gameSpeed = c.base;
    EXPECT_EQ(OptionsMatchTickRate(), c.rate) << c.option << " " << c.base;
  }
}

TEST_F(OptionsTest, LanguageGroupComesFirst) {
  TxtParseSetLanguage("en");
  const std::string file = "[Options]\nDifficulty = 2\n[en.Options]\nDifficulty = 6\n";
  ASSERT_EQ(Load(file), "");
  EXPECT_EQ(Game->options.difficulty, 6);
  // The value was read from [en.Options], so it must be saved there too, with the plain group left
  // at 2.
  Game->options.difficulty = 8;
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadCfg(), "[Options]\nDifficulty = 2\n[en.Options]\nDifficulty = 8\n");
}

// The slots written as 0 make this more than a copy: they are held in memory as 512 or 128 and
// must go back out as 0.
TEST_F(OptionsTest, SaveAfterLoadLeavesTheFileByteIdentical) {
  ASSERT_EQ(Load(kUserFile), "");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadCfg(), kUserFile);
}

TEST_F(OptionsTest, SaveChangesOnlyTheWrittenValues) {
  ASSERT_EQ(Load(kUserFile), "");
  Options &o = Game->options;
  // Above the 9 that loading allows, yet saved as it stands. The second digit takes one of the
  // spaces before the comment, so the comment keeps its column.
  o.difficulty = 12;
  o.life = 5;
  o.teamLoseOnKO = 1;  // not in the file: never added
  o.p2JoystickType = 1;
  // 512 must be written as 0. That is two characters shorter than 105, so two more spaces keep the
  // comment in place.
  Game->input.p1Keys.slot[kKeySlotJump] = 512;
  Game->input.p1Keys.slot[kKeySlotA] = 32;
  Game->input.p2Keys.slot[kKeySlotA] = 33;  // no [P2 Keys]: never added
  Game->input.p1Joy.slot[kKeySlotJump] = 7;
  ASSERT_EQ(Save(), "");

  std::string expected = kUserFile;
  auto change = [&](const char *from, const char *to) {
    // Only the first match is replaced. The line end in texts such as "Jump = 1\n" keeps them from
    // matching a longer number.
    size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, strlen(from), to);
  };
  change("  Difficulty   = 4          ; 1..8", "  Difficulty   = 12         ; 1..8");
  // No comment follows this value, so the line simply gets shorter; its carriage return stays.
  change("Life = 100\r", "Life = 5\r");
  change("p2.joystick.type = 0", "p2.joystick.type = 1");
  change("Jump = 105 ; i", "Jump = 0   ; i");
  change("A = 0\n", "A = 32\n");
  change("Jump = 1\n", "Jump = 7\n");
  EXPECT_EQ(ReadCfg(), expected);

  ASSERT_EQ(Load(ReadCfg()), "");
  EXPECT_EQ(Game->input.p1Keys.slot[kKeySlotJump], 512) << "a slot saved as 0 reads back as no key";
  EXPECT_EQ(Game->input.p1Joy.slot[kKeySlotStart], 128) << "and as no button";
  EXPECT_EQ(Game->options.p2JoystickType, 1);
  EXPECT_EQ(Game->input.p2JoyType, 1);
}

TEST_F(OptionsTest, FailuresAreFatalAndKeepTheFile) {
  NewBlock();
  std::string message;
  // Nothing has been written to the configuration file yet, so both loading and saving must fail.
  try {
    OptionsLoad();
  } catch (const FatalExit &e) {
    message = e.message;
  }
  EXPECT_NE(message.find("Error loading options"), std::string::npos) << message;
  EXPECT_NE(Save().find("Error saving options"), std::string::npos) << "no file to save into";

  ASSERT_EQ(Load(kUserFile), "");
  Game->options.difficulty = 1;
  // On Linux /dev/full opens normally but fails every write with "no space left", which stands for
  // a disk that fills up during the save.
  PlatformWriteSinkForTests = "/dev/full";
  message = Save();
  EXPECT_NE(message.find("Error saving options"), std::string::npos) << "a full disk is reported, not claimed";
  // The failed save must leave the old file whole, without the changed difficulty.
  EXPECT_EQ(ReadCfg(), kUserFile);
}

// The file the demo game ships: every group, the default key groups (so each
// key stands for itself), a window of the desktop's depth; it loads and saves cleanly.
TEST_F(OptionsTest, DemoGameConfiguration) {
  // The checkout: from the environment, else from where this file was compiled.
  std::string source = getenv("KORVA_SOURCE_DIR") ? getenv("KORVA_SOURCE_DIR") : "";
  if (source.empty()) {
    source = __FILE__;
    // Cuts the path back to the checkout's root. This needs a folder in front of /tests/app/, as
    // erase throws when the text is not found.
    source.erase(source.rfind("/tests/app/"));
  }
  const std::string shipped = TestReadFile(source + "/demo/data/korva.cfg");
  ASSERT_FALSE(shipped.empty());
  WriteCfg(shipped);
  // Keeps what reading the configuration prints out of the test's output; it must be paired with
  // the Get call below.
  testing::internal::CaptureStdout();
  ASSERT_EQ(OptionsReadConfig(), 1) << Game->errorText;
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(Game->errorText, "");
  EXPECT_EQ(Game->config.videoDepth, 0);
  EXPECT_EQ(Game->config.windowed, 1);
  EXPECT_EQ(Game->input.p1UseKeyboard, 1);
  EXPECT_EQ(Game->input.p2UseKeyboard, 1);
  // Slot 0 is left out; slots 1 to Start are the ones the default game keys fill.
  for (int s = 1; s <= kKeySlotStart; ++s) {
    EXPECT_EQ(Game->input.p1Keys.slot[s], Game->input.p1GameKeys.slot[s]) << "slot " << s;
    EXPECT_EQ(Game->input.p2Keys.slot[s], Game->input.p2GameKeys.slot[s]) << "slot " << s;
  }
  TxtParse *text = TxtParseLoadFile(kConfigFileName);
  ASSERT_NE(text, nullptr);
  for (const char *group : {"Rules", "Config", "Debug", "Video", "Sound", "Misc", "Arcade", "Input", "P1 Keys",
                            "P2 Keys", "P1 Joystick", "P2 Joystick", "Options"})
    EXPECT_GE(TxtParseFindGroupPlain(text, group), 0) << group;
  TxtParseFree(text);

  // Taken after OptionsReadConfig, because the first start may rewrite the shipped file. The save
  // at the end is compared with this text, not with the shipped one.
  const std::string afterFirstRun = ReadCfg();
  OptionsSetDefaults();
  try {
    OptionsLoad();
  } catch (const FatalExit &e) {
    FAIL() << e.message;
  }
  EXPECT_STREQ(Game->errorText, "");
  EXPECT_STREQ(Game->motif.motifDir, "data/");
  EXPECT_STREQ(Game->motif.motifFile, "system.def");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadCfg(), afterFirstRun);
}

}  // namespace
