// The start-up reading of the configuration file: defaults, clamps, the
// required groups and their messages, the video switches, the key groups and
// the one-time rewrite of the first-run flag.
#include "tests/app/cfg_fixture.h"

namespace {

using Field = int (*)(const GameVars &);

// Feeds small generated configuration files to the start-up reader and checks the game block, the
// error text, the log and the file afterwards. Tables pair an edit of CfgText with a getter and
// its expected number; Read makes a new block, writes the file and runs the reader, so nothing in
// the block carries over between cases. Process-wide values such as SndPanDirection and the text
// language do carry over, and the tests reset them by hand. A result of 1 does not promise an
// empty error text, since some problems are reported and then passed over. The first-run tests
// call the reader directly, because Read would overwrite the file they examine.
struct Expect {
  const char *name;
  Field get;
  int value;
};

// The getters run against the block Game points to at the time of the call, so the read has to
// come first. A mismatch is reported by name and the rest of the table is still checked.
void CheckAll(const std::vector<Expect> &table) {
  for (const Expect &e : table) EXPECT_EQ(e.get(*Game), e.value) << e.name;
}

// The cast drops fractions, so a fractional setting is scaled before it is compared: 0.5 * 10
// gives 5. The parameter may go unused because some expressions read only process-wide values.
#define F(expr) []([[maybe_unused]] const GameVars &g) { return (int)(expr); }

TEST_F(CfgTest, SmallestFileGivesEveryDefault) {
  ASSERT_EQ(Read(CfgText{}), 1) << Game->errorText;
  EXPECT_STREQ(Game->errorText, "");
  EXPECT_FLOAT_EQ(Game->config.gameCoord[0], 640.0f);
  EXPECT_FLOAT_EQ(Game->config.gameCoord[1], 480.0f);
  // The last three entries are derived from the game space: 480 / 640 = 0.75, then half of each
  // size less one in whole numbers, 639 / 2 = 319 and 479 / 2 = 239.
  EXPECT_FLOAT_EQ(Game->config.gameCoord[2], 0.75f);
  EXPECT_FLOAT_EQ(Game->config.gameCoord[3], 319.0f);
  EXPECT_FLOAT_EQ(Game->config.gameCoord[4], 239.0f);
  EXPECT_FLOAT_EQ(Game->rules.attackLifeToPowerMul, 3.0f);
  EXPECT_FLOAT_EQ(Game->rules.getHitLifeToPowerMul, 2.0f);
  EXPECT_FLOAT_EQ(Game->rules.superTargetDefenceMul, 1.0f);
  // With no size in [Video] the window takes the game space of 640 x 480. The joystick maps have
  // their default buttons even with the pads off, but the active maps hold 128, no button, until a
  // pad is switched on.
  CheckAll({
      {"gameType", F(g.rules.gameType), 0},
      {"gameSpeed", F(g.config.gameSpeed), 60},
      {"drawShadows", F(g.config.drawShadows), 1},
      {"afterImageMax", F(g.config.afterImageMax), 1},
      {"layeredSpriteMax", F(g.config.layeredSpriteMax), 32},
      {"spriteDecompressionBufferSize", F(g.config.spriteDecompressionBufferSize), 128},
      {"explodMax", F(g.config.explodMax), 8},
      {"sysExplodMax", F(g.config.sysExplodMax), 8},
      {"helperMax", F(g.config.helperMax), 4},
      {"playerProjectileMax", F(g.config.playerProjectileMax), 5},
      {"playerPalMax", F(g.config.playerPalMax), 12},
      {"firstRun", F(g.config.firstRun), 0},
      {"videoWidth", F(g.config.videoWidth), 640},
      {"videoHeight", F(g.config.videoHeight), 480},
      {"videoDepth", F(g.config.videoDepth), 0},
      {"windowed", F(g.config.windowed), 0},
      {"renderMode", F(g.config.renderMode), 0},
      {"renderOptions", F(g.config.renderOptions), 0},
      {"blitMode", F(g.config.blitMode), 0},
      {"soundEnabled", F(g.sound.soundEnabled), 1},
      {"stereoEffects", F(g.config.stereoEffects), 1},
      {"panningWidth", F(g.config.panningWidth), 160},
      {"masterWavVolume", F(g.sound.masterWavVolume), 200},
      {"wavVolume", F(g.sound.wavVolume), 175},
      {"midiVolume", F(g.sound.midiVolume), 0},
      {"mp3Volume", F(g.sound.mp3Volume), 175},
      {"modVolume", F(g.sound.modVolume), 175},
      {"music kinds", F(g.config.playCda + g.config.playMp3 + g.config.playMidi + g.config.playMod), 4},
      {"wavChannels", F(g.config.wavChannels), 8},
      {"playerCache", F(g.config.playerCache), 2},
      {"p1UseKeyboard", F(g.input.p1UseKeyboard), 0},
      {"p1JoyOn", F(g.input.p1JoyOn), 0},
      {"p1Keys Jump", F(g.input.p1Keys.slot[kKeySlotJump]), 0},
      {"p1Joy Jump", F(g.input.p1Joy.slot[kKeySlotJump]), 1},
      {"p1Joy Right", F(g.input.p1Joy.slot[kKeySlotRight]), 4},
      {"p1Joy Crouch", F(g.input.p1Joy.slot[kKeySlotCrouch]), 2},
      {"p2Joy Left", F(g.input.p2Joy.slot[kKeySlotLeft]), 3},
      {"p2Joy A", F(g.input.p2Joy.slot[kKeySlotA]), 128},
      {"p1ActiveJoy Jump (pad off)", F(g.input.p1ActiveJoy.slot[kKeySlotJump]), 128},
      {"p2ActiveJoy slot 12", F(g.input.p2ActiveJoy.slot[12]), 128},
  });
  // Lives outside the game block, so a fresh block does not reset it.
  EXPECT_EQ(SndPanDirection, 1);
}

// Each line goes into a fresh file of its own.
TEST_F(CfgTest, ValuesAndClamps) {
  // Out-of-range numbers are held at the nearest limit and do not fail the read: `helpermax` gives
  // 56 for 100 and 4 for 1. Some settings depend on others: `speedup` counts only with `debug =
  // 1`, which also turns the debug mode on although the file says 0. `playercache` is stored two
  // higher than written, 3 as 5, and is held to 0 at the bottom and 65537 at the top.
  struct Case {
    const char *group;
    const char *lines;
    // One getter may pack several fields so that a single number checks them all: 320 x 240
    // becomes 320 * 10000 + 240 = 3200240, and a ramp start of 2,-1 becomes 2 * 10 - 1 = 19.
    Field get;
    int value;
    // Needed for the game types, because the starting [Rules] body already has a `gametype` line.
    bool replace = false;  // the lines replace the group's body
  } cases[] = {
      {"Config", "helpermax = 100\n", F(g.config.helperMax), 56},
      {"Config", "helpermax = 1\n", F(g.config.helperMax), 4},
      {"Config", "helpermax = 20\n", F(g.config.helperMax), 20},
      {"Config", "afterimagemax = 0\n", F(g.config.afterImageMax), 1},
      {"Config", "afterimagemax = 9\n", F(g.config.afterImageMax), 9},
      {"Config", "layeredspritemax = 10\n", F(g.config.layeredSpriteMax), 32},
      {"Config", "spritedecompressionbuffersize = -4\n", F(g.config.spriteDecompressionBufferSize), 128},
      {"Config", "explodmax = 3\n", F(g.config.explodMax), 8},
      {"Config", "sysexplodmax = 300\n", F(g.config.sysExplodMax), 300},
      {"Config", "playerprojectilemax = 2\n", F(g.config.playerProjectileMax), 5},
      {"Config", "playerpalmax = 4\n", F(g.config.playerPalMax), 12},
      {"Config", "drawshadows = 0\n", F(g.config.drawShadows), 0},
      {"Config", "firstrun = 0\n", F(g.config.firstRun), 0},
      // The base rate stays within the frame timer's range.
      {"Config", "gamespeed = 40\n", F(g.config.gameSpeed), 40},
      {"Config", "gamespeed = 5\n", F(g.config.gameSpeed), 10},
      {"Config", "gamespeed = 99999999999\n", F(g.config.gameSpeed), 1000},
      {"Config", "gamewidth = 320\ngameheight = 240\n", F(g.config.videoWidth * 10000 + g.config.videoHeight), 3200240},
      {"Config", "gamewidth = 320\n", F(g.config.gameCoord[3]), 159},
      {"Video", "width = 800\nheight = 600\ndepth = 16\nvretrace = 1\n",
       F(g.config.videoWidth + g.config.videoHeight + g.config.videoDepth + g.config.videoVretrace), 1417},
      {"Video", "rendermode = DirectX\n", F(g.config.renderMode * 10 + g.config.renderOptions), 1},
      {"Video", "rendermode = OpenGLScreen\n", F(g.config.renderMode * 10 + g.config.renderOptions), 20},
      {"Video", "rendermode = SYSTEM\n", F(g.config.renderMode * 10 + g.config.renderOptions), 0},
      {"Video", "blitmode = PageFlip\n", F(g.config.blitMode), 1},
      {"Video", "blitmode = triple\n", F(g.config.blitMode), 2},
      {"Rules", "gametype = match\n", F(g.rules.gameType), 1, true},
      {"Rules", "gametype = versus\n", F(g.rules.gameType), 0, true},
      {"Rules", "default.gethit.lifetopowermul = 0.5\n", F(g.rules.getHitLifeToPowerMul * 10), 5},
      {"Sound", "sound = 0\nwavchannels = 32\nmidivolume = 77\n",
       F(g.sound.soundEnabled * 1000 + g.config.wavChannels * 100 + g.sound.midiVolume), 3277},
      {"Sound", "playmidi = 0\ncdavolume = 5\nmodvoices = 9\n", F(g.config.playMidi * 10 + g.config.playMod), 1},
      {"Sound", "reversestereo = 0\n", F(SndPanDirection), 1},
      {"Sound", "reversestereo = 2\n", F(SndPanDirection), -1},
      {"Misc", "playercache = 3\n", F(g.config.playerCache), 5},
      {"Misc", "bufferedread = 1\n", F(g.config.bufferedRead * 100 + SprBufferedRead * 10 + SndBufferedRead), 111},
      {"Misc", "pauseondefocus = 1\n", F(g.config.pauseOnDefocus * 10 + g.config.pauseBgmOnDefocus), 11},
      {"Misc", "precache = 1\nunloadsystem = 1\n", F(g.config.precache * 10 + g.config.unloadSystem), 11},
      {"Arcade", "arcade.AIramp.start = 2,-1\n",
       F(g.config.arcadeAIRamp.start[0] * 10 + g.config.arcadeAIRamp.start[1]), 19},
      {"Arcade", "survival.AIramp.end = 4, 3\nai.cheat = 1\n",
       F(g.config.survivalAIRamp.end[0] * 100 + g.config.survivalAIRamp.end[1] * 10 + g.config.aiCheat), 431},
      {"Arcade", "team.AIramp.start = 7\n", F(g.config.teamAIRamp.start[0] * 10 + g.config.teamAIRamp.start[1]), 70},
      {"Debug", "debug = 0\nspeedup = 1\nallowdebugkeys = 1\n", F(g.runFlags.speedUp * 10 + g.debug.allowDebugKeys), 1},
      {"Debug", "debug = 1\nallowdebugmode = 0\nspeedup = 1\n",
       F(g.debug.debug * 100 + g.debug.allowDebugMode * 10 + g.runFlags.speedUp), 111},
      {"Input", "p1.joystick.type = 2\n", F(g.input.p1JoyType * 10 + g.input.p1JoyOn), 21},
      // Numbers far outside what a setting can mean are held at its ends, so
      // that nothing sized or computed from them overflows or asks for all of
      // memory. The game space: its ratio divides by the width, the window
      // defaults to it.
      {"Config", "gamewidth = 2147483647\n", F(g.config.videoWidth), 32767},
      {"Config", "gamewidth = 0\ngameheight = -5\n", F(g.config.gameCoord[0] * 10 + g.config.gameCoord[1]), 11},
      {"Config", "gamewidth = 99999999999\n", F(g.config.gameCoord[3]), 16383},
      {"Video", "width = 99999999999\nheight = -99999999999\n", F(g.config.videoWidth * 10 + g.config.videoHeight),
       327670},
      {"Config", "afterimagemax = 2147483647\n", F(g.config.afterImageMax), 1024},
      {"Config", "layeredspritemax = 99999999999\n", F(g.config.layeredSpriteMax), 65535},
      {"Config", "spritedecompressionbuffersize = 2147483647\n", F(g.config.spriteDecompressionBufferSize), 131072},
      {"Config", "explodmax = 2147483647\n", F(g.config.explodMax), 4096},
      {"Config", "sysexplodmax = 2147483647\n", F(g.config.sysExplodMax), 4096},
      {"Config", "playerprojectilemax = 2147483647\n", F(g.config.playerProjectileMax), 1024},
      {"Config", "playerpalmax = 2147483647\n", F(g.config.playerPalMax), 32},
      // Mixer channels: one for each logical channel at most.
      {"Sound", "wavchannels = 2147483647\n", F(g.config.wavChannels), 256},
      {"Sound", "wavchannels = -3\n", F(g.config.wavChannels), 0},
      {"Sound", "panningwidth = -2147483648\n", F(g.config.panningWidth), 0},
      {"Sound", "wavvolume = 2147483647\nmp3volume = -1\n", F(g.sound.wavVolume * 1000 + g.sound.mp3Volume), 255000},
      {"Sound", "masterwavvolume = 9999\nmodvolume = 256\nmidivolume = -7\n",
       F(g.sound.masterWavVolume + g.sound.modVolume + g.sound.midiVolume), 510},
      {"Misc", "playercache = 2147483647\n", F(g.config.playerCache), 65537},
      {"Misc", "playercache = -2147483648\n", F(g.config.playerCache), 0},
      {"Arcade", "arcade.AIramp.start = 2147483647,-2147483648\nteam.AIramp.end = -99999999999,9\n",
       F(g.config.arcadeAIRamp.start[0] == 9999 && g.config.arcadeAIRamp.start[1] == -9999 &&
         g.config.teamAIRamp.end[0] == -9999 && g.config.teamAIRamp.end[1] == 9),
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("[") + c.group + "] " + c.lines);
    // The case with `reversestereo = 2` leaves -1 behind, and a new block does not undo it.
    SndPanDirection = 1;
    CfgText cfg;
    if (c.replace) {
      cfg.Set(c.group, c.lines);
    } else {
      // [Debug] is not among the starting groups; Add appends it at the end of the file.
      cfg.Add(c.group, c.lines);
    }
    ASSERT_EQ(Read(cfg), 1) << Game->errorText;
    EXPECT_EQ(c.get(*Game), c.value);
  }
}

// The pool settings all at the far end of the int range, the worst a file can
// ask for: each is held where the pools together still fit the budget, and
// the log names each one, as it names a window of more pixels than an 8K
// screen, which keeps its shape. Their upper ends pass without a word.
TEST_F(CfgTest, SettingsThatSizeMemoryAreHeldWhereTheyFitAndTheLogNamesThem) {
  // Key names are accepted in either case, but this spelling matters because the log is searched
  // for it. The order must match `fields` below, as one index walks both arrays.
  const char *const names[] = {"AfterImageMax", "LayeredSpriteMax", "SpriteDecompressionBufferSize", "ExplodMax",
                               "SysExplodMax",  "HelperMax",        "PlayerProjectileMax",           "PlayerPalMax"};
  std::string lines;
  for (const char *name : names) lines += std::string(name) + " = 2147483647\n";
  ASSERT_EQ(Read(CfgText{}.Add("Config", lines).Add("Video", "width = 2147483647\nheight = 20000\n")), 1)
      << Game->errorText;
  // A copy, not a reference: the second read below frees this block, and the held values are still
  // needed then.
  const Config worst = Game->config;
  // The limit is on the pixel count: 7372 * 4500 = 33174000 stays just under 7680 * 4320 =
  // 33177600, and the ratio of about 1.638 is that of 32767 to 20000.
  EXPECT_EQ(worst.videoWidth * 10000 + worst.videoHeight, 73724500) << "32767 x 20000 held at 7372 x 4500";
  // Checks the pools as a sum, since limits that suit each pool alone could still exceed the
  // budget together.
  EXPECT_LE(ConfigPoolBytes(&worst), kConfigPoolBudget);
  LogResetForTests();
  const std::string log = TestReadFile(dir.File("korva.log"));
  // The line break in front ties the name to the start of a line; without it ExplodMax would also
  // be found inside SysExplodMax.
  for (const char *name : names)
    EXPECT_NE(log.find(std::string("\n") + name + " = 2147483647 is more than the pools can hold: "), std::string::npos)
        << name << " in\n" << log;
  EXPECT_NE(log.find("\nWidth x Height = 32767 x 20000 is more than a window can have: 7372 x 4500 is used\n"),
            std::string::npos)
      << log;

  // The messages of the first read have to go, or the final search for "more than" would find
  // them.
  std::remove(dir.File("korva.log").c_str());
  // Pointers to members let the held values be read from `worst` and later compared with the new
  // block by the same index.
  const int32_t Config::*const fields[] = {&Config::afterImageMax, &Config::layeredSpriteMax,
                                           &Config::spriteDecompressionBufferSize, &Config::explodMax,
                                           &Config::sysExplodMax, &Config::helperMax,
                                           &Config::playerProjectileMax, &Config::playerPalMax};
  lines.clear();
  // Writes the held values back as settings. Reading them must change nothing, which shows that
  // the limits settle in one pass and do not shrink a value again on the next start.
  for (size_t i = 0; i < std::size(names); i++)
    lines += std::string(names[i]) + " = " + std::to_string(worst.*fields[i]) + "\n";
  // Exactly the largest pixel count allowed, so the size has to pass unchanged.
  ASSERT_EQ(Read(CfgText{}.Add("Config", lines).Add("Video", "width = 7680\nheight = 4320\n")), 1);
  for (size_t i = 0; i < std::size(names); i++) EXPECT_EQ(Game->config.*fields[i], worst.*fields[i]) << names[i];
  EXPECT_EQ(Game->config.videoWidth * 10000 + Game->config.videoHeight, 76804320);
  LogResetForTests();
  // Both the pool notice and the window notice contain these words, so one search rules out both.
  EXPECT_EQ(TestReadFile(dir.File("korva.log")).find("more than"), std::string::npos);
}

TEST_F(CfgTest, RequiredGroupsAndTheirMessages) {
  // The cases spoil one requirement of an otherwise accepted file, and the message has to match in
  // full. `fancy ; comment` is reported without its comment, `systems` shows that a mode must
  // match as a whole word and not by its beginning, and `%s%n` that the value is not used as a
  // format. A [P1 Keys] group does not satisfy player 2.
  struct Case {
    CfgText cfg;
    const char *message;
  } cases[] = {
      {CfgText{}.Drop("Rules"), "Can't load rules."},
      {CfgText{}.Set("Rules", ""), "Can't get game type."},
      {CfgText{}.Set("Rules", "gametype = team\n"), "Can't get game type."},
      {CfgText{}.Drop("Config"), "Can't access config."},
      {CfgText{}.Drop("Video"), "Can't load video config: [video]"},
      {CfgText{}.Add("Video", "rendermode = fancy ; comment\n"), "Unrecognised RenderMode: fancy"},
      {CfgText{}.Add("Video", "rendermode = systems\n"), "Unrecognised RenderMode: systems"},
      {CfgText{}.Add("Video", "blitmode = %s%n\n"), "Unrecognised BlitMode: %s%n"},
      {CfgText{}.Drop("Sound"), "Can't load sound config: [sound]"},
      {CfgText{}.Drop("Misc"), "Can't load misc config."},
      {CfgText{}.Drop("Arcade"), "Can't load arcade config."},
      {CfgText{}.Drop("Input"), "Can't load input config."},
      {CfgText{}.Add("Input", "p1.usekeyboard = 1\n"), "Can't read p1 key config."},
      {CfgText{}.Add("Input", "p2.usekeyboard = 1\n").Set("P1 Keys", ""), "Can't read p2 key config."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Read(c.cfg), 0);
    EXPECT_STREQ(Game->errorText, c.message);
  }
  NewBlock();
  // Removes the file the last case wrote. The reader is then called directly, since Read would
  // write a new one.
  std::remove(dir.File(kConfigFileName).c_str());
  EXPECT_EQ(OptionsReadConfig(), 0) << "no file";
  EXPECT_STREQ(Game->errorText, "Can't open config file data/korva.cfg.");
  EXPECT_EQ(Read(CfgText{}.Drop("Debug")), 1) << "[Debug] is optional";
}

TEST_F(CfgTest, FullScreenSwitch) {
  // The stored flag is the reverse of the setting. A leading digit is enough, so `0yes` counts as
  // 0. A value without a number leaves full screen on and puts a message in the error text, while
  // a missing line gives the same result silently.
  struct Case {
    const char *lines;
    int windowed;
    const char *message;
  } cases[] = {
      {"fullscreen = 0\n", 1, ""},
      {"fullscreen = 1\n", 0, ""},
      {"fullscreen = 0yes\n", 1, ""},
      {"fullscreen = yes\n", 0, "Unrecognised option: yes.  Trying to autodetect..."},
      {"fullscreen =\n", 0, "Unrecognised option: .  Trying to autodetect..."},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    // The read succeeds even in the cases that leave a message, so callers cannot take a non-empty
    // error text for a failure.
    ASSERT_EQ(Read(CfgText{}.Add("Video", c.lines)), 1);
    EXPECT_EQ(Game->config.windowed, c.windowed);
    EXPECT_STREQ(Game->errorText, c.message);
  }
}

TEST_F(CfgTest, LanguageBecomesTheTextLanguageAtTheEnd) {
  ASSERT_EQ(Read(CfgText{}.Set("Config", "language = \"english\"\n")), 1);
  // The quotes are stripped and the name is cut to three letters, in the language code as well as
  // in the text reader's language.
  EXPECT_STREQ(LangCode, "eng");
  EXPECT_STREQ(TxtParseLanguage, "eng");

  // Both are process-wide and still hold "eng" from the first half; clearing them keeps that out
  // of the second read.
  LangSetCode(nullptr);
  TxtParseSetLanguage(nullptr);
  // Set replaces the whole body, which takes the starting `language` line away.
  ASSERT_EQ(Read(CfgText{}.Set("Config", "gamewidth = 320\n")), 1) << "an absent language goes on";
  EXPECT_STREQ(Game->errorText, "Cannot find parameter: language");
  // Comes from the same group, which shows that the other settings were still read after the
  // missing one was reported.
  EXPECT_EQ(Game->config.videoWidth, 320);
}

TEST_F(CfgTest, KeyAndJoystickGroups) {
  CfgText cfg;
  // Player 1 gets both devices and player 2 neither, although a [P2 Keys] group is present. The
  // joystick group is written as `p1 JOYSTICK` to show that group names match in either case.
  cfg.Add("Input", "p1.usekeyboard = 1\np1.joystick.type = 1\n")
      .Set("P1 Keys", "Jump = 105\nA = 0\nstart = 13\n")
      .Set("P2 Keys", "Jump = 119\n")
      .Set("p1 JOYSTICK", "A = 9\nJump = 0\n");
  // The reader announces a joystick group on standard output. Only player 1 has one here, so
  // exactly one line is expected.
  testing::internal::CaptureStdout();
  ASSERT_EQ(Read(cfg), 1) << Game->errorText;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading button config for P1 joystick.\n");
  const InputMaps &in = Game->input;
  EXPECT_EQ(in.p1Keys.slot[kKeySlotJump], 105);
  // 512 stands for no key. It replaces a written 0 and also fills the slots the group leaves out,
  // such as B.
  EXPECT_EQ(in.p1Keys.slot[kKeySlotA], 512);
  EXPECT_EQ(in.p1Keys.slot[kKeySlotB], 512);
  EXPECT_EQ(in.p1Keys.slot[kKeySlotStart], 13);
  EXPECT_EQ(in.p1Keys.slot[12], 512);
  EXPECT_EQ(in.p2Keys.slot[kKeySlotJump], 0) << "p2.usekeyboard is off";
  EXPECT_EQ(in.p1Joy.slot[kKeySlotA], 9);
  EXPECT_EQ(in.p1Joy.slot[kKeySlotJump], 128) << "a slot written as 0 is no button";
  // Unlike a key slot, a joystick slot missing from its group keeps its default button, here 4.
  EXPECT_EQ(in.p1Joy.slot[kKeySlotRight], 4);
  EXPECT_EQ(in.p1JoyOn, 1);
  EXPECT_EQ(in.p1ActiveJoy.slot[kKeySlotA], 9) << "the pad in use keeps its map";
  EXPECT_EQ(in.p2ActiveJoy.slot[kKeySlotRight], 128) << "the pad not in use has none";
}

// A key number no key or joystick element can have is no key, in the maps and
// in the remap table built from them, whatever its size.
TEST_F(CfgTest, KeyNumbersOutsideTheKeyCodesAreNoKey) {
  CfgText cfg;
  // The numbers lie on both sides of the range: -1 and 1024 are just outside it and 1023 is the
  // last one accepted. The far larger ones do not even fit an int and must not wrap round into a
  // valid key.
  cfg.Add("Input", "p1.usekeyboard = 1\np1.joystick.type = 1\n")
      .Set("P1 Keys", "Jump = 99999999999\nCrouch = -99999999999\nLeft = 1024\nRight = -1\n"
                      "A = 1023\nB = 44\n")
      .Set("P1 Joystick", "Jump = 2147483647\nCrouch = -2\nA = 9\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(Read(cfg), 1) << Game->errorText;
  // Ends the capture and discards the joystick announcement, whose wording another test covers.
  testing::internal::GetCapturedStdout();
  // Bound after the read, because Read frees the block before it and a reference taken earlier
  // would dangle. No new block is made below, so it still holds for the checks after the options
  // reading.
  const InputMaps &in = Game->input;
  for (int slot : {kKeySlotJump, kKeySlotCrouch, kKeySlotLeft, kKeySlotRight}) {
    EXPECT_EQ(in.p1Keys.slot[slot], 512) << slot;
  }
  EXPECT_EQ(in.p1Keys.slot[kKeySlotA], 1023) << "the release of key 511 is a stored key";
  EXPECT_EQ(in.p1Keys.slot[kKeySlotB], 44);
  EXPECT_EQ(in.p1Joy.slot[kKeySlotJump], 128);
  EXPECT_EQ(in.p1Joy.slot[kKeySlotCrouch], 128);
  EXPECT_EQ(in.p1Joy.slot[kKeySlotA], 9);

  // The options reading does the same and builds the remap table from it.
  WriteCfg(cfg.Text());
  // The defaults are set before the options are read, so the slots checked below come from this
  // second reader and not from the one above.
  OptionsSetDefaults();
  // The fixture turns a fatal exit into an exception, so one raised here shows up as an ordinary
  // failure of this test.
  ASSERT_NO_THROW(OptionsLoad());
  EXPECT_EQ(in.p1Keys.slot[kKeySlotJump], 512);
  EXPECT_EQ(in.p1Joy.slot[kKeySlotJump], 128);
  // Stops the test when no table was built, before the lines below index it.
  ASSERT_NE(InputRemap, nullptr);
  // The table is indexed by the key number from the file and yields the game's own key for that
  // slot: 44 was written for B, so entry 44 leads to player 1's B.
  EXPECT_EQ(InputRemap[44], Game->input.p1GameKeys.slot[kKeySlotB]);
  // Unassigned slots must not lend a game key to the code that means no key.
  EXPECT_EQ(InputRemap[kInputCodeNone], 0);
}

TEST_F(CfgTest, FirstRunIsClearedInTheFileOnce) {
// Builds both texts from one pattern, so they can differ only in the flag and in the end of the
// last line. The odd spacing, mixed line ends, comments, unknown key and unknown group are there
// to show that the rewrite leaves them alone.
#define FIRST_RUN_FILE(value, end)                                                      \
  "; my settings\r\n"                                                                  \
  "[Rules]\ngametype = VS\n"                                                            \
  "[Config]\n  FirstRun   = " value "      ; shown once\nlanguage = en\nunknown.key = 5 ;kept\n" \
  "\n[Video]\n[Sound]\n[Misc]\n[Arcade]\n[Input]\n[Mine]\nx = 1" end
  const std::string before = FIRST_RUN_FILE("1", "");
  const std::string after = FIRST_RUN_FILE("0", "\n");  // the last line gains its line end
#undef FIRST_RUN_FILE
  // Written and read in two steps, with no call to Read, so that the file can be compared
  // afterwards.
  WriteCfg(before);
  ASSERT_EQ(OptionsReadConfig(), 1);
  EXPECT_EQ(Game->config.firstRun, 1) << "the running game still sees its first run";
  EXPECT_EQ(ReadCfg(), after);

  // A new block over the same file plays the part of the next start, which has to find the flag
  // already cleared.
  NewBlock();
  ASSERT_EQ(OptionsReadConfig(), 1);
  EXPECT_EQ(Game->config.firstRun, 0);
  EXPECT_EQ(ReadCfg(), after) << "no second rewrite";
}

TEST_F(CfgTest, FirstRunRewriteThatFailsLeavesTheFileAndGoesOn) {
  // Kept for the comparison after the failed rewrite, which must find the file byte for byte the
  // same.
  const std::string before = CfgText{}.Add("Config", "firstrun = 1\n").Text();
  WriteCfg(before);
  // On Linux, writes to this device fail as if the disk were full. TearDown clears the
  // redirection, so later tests write normally again.
  PlatformWriteSinkForTests = "/dev/full";
  ASSERT_EQ(OptionsReadConfig(), 1);
  // As with a rewrite that works, the running game keeps the value it read; the failure is told
  // only in the log and does not stop the start.
  EXPECT_EQ(Game->config.firstRun, 1);
  // The old content has to survive, so the file may not be emptied before the new text is known to
  // be written.
  EXPECT_EQ(ReadCfg(), before);
  LogResetForTests();
  EXPECT_NE(TestReadFile(dir.File("korva.log")).find("Could not clear FirstRun in data/korva.cfg"), std::string::npos);
}

}  // namespace
