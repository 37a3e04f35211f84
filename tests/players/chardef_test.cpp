// Character definitions: a whole character from a folder and from a zip
// archive with its log lines, the error chain of every missing key, group and
// file, the coordinate space, the notices (also from a second thread), the
// palette files and the learned-hint file names.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <thread>

#include "game/script/script.h"
#include "lib/gfx/gfx.h"
#include "lib/sound/sound.h"
#include "tests/players/players_fixture.h"
#include "tests/support/aihintwrite.h"

namespace {

// Each test takes a generated character, changes what it is about, writes it to the scope's folder
// or a zip archive and loads it, mostly through CharDefOpen. It then compares the CharDef, error
// text, log and debug text with exact expectations. Error chains read from the inside out: the
// reason comes first, and each level that passes the failure on adds a line. Table tests build a
// new scope for each case, so the texts they compare belong to one load. A loaded character is
// released through CharDefPtr or CharDefFree.
const char kPlainLog[] =
    "Loading character chars/tester/tester.def...\n"
    "  Loading info...OK\n"
    "  Loading cmd command set tester.cmd...OK\n"
    "  Loading cns tester.cns...OK\n"
    "  Loading cmd state entry tester.cmd...OK\n"
    "  Unloading command names...OK\n"
    "  Loading sff tester.sff...OK\n"
    "  Loading anim tester.air...OK\n"
    "  Loading pals...(1,3)OK\n"
    "  7 expressions (4 on trigger lines)\n"
    "Character tester.def loaded OK\n";

// What every loaded copy of the default fixture holds.
void ExpectTester(const CharDef *def) {
  EXPECT_STREQ(def->Name, "Tester");
  EXPECT_STREQ(def->DisplayName, "Test Fighter");
  EXPECT_STREQ(def->Author, "Korva tests");
  EXPECT_EQ(def->VersionDate, 3243198u);
  EXPECT_EQ(def->EngineVersion, 0x1000000u);
  EXPECT_EQ(def->Coord.width, 320.0f);
  EXPECT_EQ(def->Coord.height, 240.0f);
  EXPECT_EQ(def->Coord.centreX, 159.0f);
  EXPECT_EQ(def->Coord.scaleX, 2.0f);
  EXPECT_EQ(def->Coord.offsetX, 1.0f);  // 319 - 159 x 2
  EXPECT_EQ(def->Const[kConstDataLife].i, 1000);
  EXPECT_EQ(def->Volume, 10);
  EXPECT_EQ(def->QuoteCount, 2);
  // A fatal check in a helper leaves only the helper; the calling test goes on after it.
  ASSERT_NE(def->Quotes[1], nullptr);
  EXPECT_STREQ(def->Quotes[1], "Practice pays.");
  EXPECT_EQ(def->Cmds.Names, nullptr) << "the command names are released once the states are read";
  EXPECT_NE(def->States, nullptr);
  ASSERT_NE(def->Sprites, nullptr);
  EXPECT_NE(SprArchiveFindImage(def->Sprites, 9000, 0), nullptr);
  // The sprite archive does not bring palette (1,3) with it; finding it here shows that the
  // palette file was read and added to the archive's table.
  EXPECT_NE(SprArchiveFindPal(def->Sprites, 1, 3), nullptr);
  ASSERT_NE(def->Anims, nullptr);
  // Boxes are read in game units: x2 for a 320-wide character in a 640-wide game.
  const AnimAction *stand = (const AnimAction *)TableFindItem(def->Anims->actions, 0, 0);
  ASSERT_NE(stand, nullptr);
  const AnimElem *first = (const AnimElem *)TableItem(stand->elements, 0);
  ASSERT_NE(first->clsn2, nullptr);
  // With the factor of 2, -20 and -120 correspond to -10 and -60 in the character's own units.
  EXPECT_EQ(first->clsn2->boxes[0].x1, -20);
  EXPECT_EQ(first->clsn2->boxes[0].y1, -120);
  // These factors are globals and not part of the character. They have to be back at 1 after a
  // load, so that one character's factor of 2 does not carry over to the boxes read next.
  EXPECT_EQ(ClsnScaleX, 1.0f);
  EXPECT_EQ(ClsnScaleY, 1.0f);
  // The default character names no hint file, so there is no name under which learned hints would
  // be saved.
  EXPECT_EQ(def->AIFile[0], 0);
}

// Passed to CharFixtureWriteZip as the renaming step for member names. The cast matters because
// toupper is undefined for negative char values.
std::string Upper(std::string s) {
  for (char &c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

TEST(CharDef, LoadsAFolderWithItsLogLinesInOrder) {
  CharScope scope;
  std::string folder = scope.Folder(CharFixtureMake());
  // Declared after scope, so the character is released before the scope that it was loaded in.
  CharDefPtr def(CharDefOpen(folder.c_str(), "tester.def"));
  ASSERT_TRUE(def) << scope.Error();
  ExpectTester(def.def);
  EXPECT_EQ(def->Sounds, nullptr) << "no sounds while sound is off";
  EXPECT_EQ(scope.LogLines(), kPlainLog);
  EXPECT_EQ(scope.DebugText(), "") << "a 1.0 character with no hint file has no notice";
}

// The names asked for differ in case from the stored ones, both for the archive and for its
// members, and the log must repeat them as asked for.
TEST(CharDef, LoadsAZipWithMixedCaseMemberNamesAndStateFilesFromEverywhere) {
  CharScope scope;
  CharFixture f = CharFixtureMake();
  CharFixtureSetKey(f.def, "Files", "stcommon", "common.cns");
  // The constants file serves as the first state file; a numbered one follows.
  CharFixtureSetKey(f.def, "Files", "st", "tester.cns");
  // The state code moves into the constants file, which is then read for both purposes. Renaming
  // the old state file keeps tester.st out of the archive, so a load that still wanted it could
  // not find it.
  f.cns += f.st;
  f.stName = "unused.st";
  // The number 9 with nothing from 0 to 8 shows that gaps in the numbering do not end the search.
  CharFixtureSetKey(f.def, "Files", "st9", "more.st");
  f.extra.push_back({"more.st", "[Statedef 300]\n[State 300, 1]\ntype = Null\ntrigger1 = 1\n"});
  // Members are stored as "TESTER.CMD" and so on; the archive as "Tester.ZIP".
  ASSERT_TRUE(CharFixtureWriteZip(f, scope.dir.File("chars/Tester.ZIP"), Upper));
  // The common states lie in the data folder and not in the archive, so the load has to look
  // beyond the character for them.
  scope.dir.Write("data/common.cns", "[Statedef 5000]\n[State 5000, 1]\ntype = Null\ntrigger1 = 1\n");
  CharDefPtr def(CharDefOpen("chars/tester.zip", "Tester.def"));
  ASSERT_TRUE(def) << scope.Error();
  ExpectTester(def.def);
  // Compared with the plain log, more.st and common.cns each add one expression on a trigger line:
  // 7 + 2 = 9 and 4 + 2 = 6.
  EXPECT_EQ(scope.LogLines(),
            "Loading zipped character chars/tester.zip:Tester.def...\n"
            "  Loading info...OK\n"
            "  Loading cmd command set tester.cmd...OK\n"
            "  Loading cns tester.cns...OK\n"
            "  Loading cns more.st...OK\n"
            "  Loading cmd state entry tester.cmd...OK\n"
            "  Loading common states common.cns...OK\n"
            "  Unloading command names...OK\n"
            "  Loading sff tester.sff...OK\n"
            "  Loading anim tester.air...OK\n"
            "  Loading pals...(1,3)OK\n"
            "  9 expressions (6 on trigger lines)\n"
            "Character Tester.def loaded OK\n");
}

TEST(CharDef, LoadLeavesTheStreamWhereItWasAndLoadsSoundsWhileSoundIsOn) {
  CharScope scope;
  // The dummy driver lets the sound library open without an audio device. The last argument, 0,
  // keeps a driver that the environment already names.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SndOpen(8), 1);
  // Character sounds are loaded only while this switch is on; the folder test above runs with it
  // off and finds Sounds null.
  SndActive = 1;
  std::string folder = scope.Folder(CharFixtureMake());
  KFstream *stream = KFstreamOpenFile(scope.dir.File(folder + "/tester.def").c_str(), "rt");
  ASSERT_NE(stream, nullptr);
  char first[64];
  KFstreamGets(first, sizeof first, stream);  // the comment line: the text starts after it
  // Reading one line first makes the start position nonzero. A loader that simply rewound the
  // stream to its beginning would otherwise pass the check below.
  const long start = KFstreamTell(stream);
  CharDef *def = CharDefLoad(folder.c_str(), stream);
  EXPECT_EQ(KFstreamTell(stream), start);
  // CharDefLoad leaves the stream open, so closing it stays with the caller, whether or not the
  // load succeeded.
  KFstreamClose(stream);
  ASSERT_NE(def, nullptr) << scope.Error();
  ASSERT_NE(def->Sounds, nullptr);
  EXPECT_NE(TableFindItem(def->Sounds->samples, 0, 0), nullptr);
  EXPECT_NE(scope.LogLines().find("  Loading anim tester.air...OK\n  Loading snd tester.snd...OK\n"), std::string::npos);
  // The character holds samples, so it is released before sound is shut down. The switch is a
  // global and is put back to 0 for the tests that follow.
  CharDefFree(def);
  SndActive = 0;
  SndClose();
}

// One way to spoil the default character: edit makes the change, and error is the complete text
// that the failed load must leave, not just a part of it.
struct ChainCase {
  const char *what;
  std::function<void(CharFixture &)> edit;
  std::string error;
};

// Both version lines begin with a newline because they are appended to the end of a finished
// chain.
const char kOlder[] = "\nCharacter korvaversion is older than this version of K.O.R.V.A.";
const char kNewer[] = "\nCharacter korvaversion is newer than this version of K.O.R.V.A.";
// A state controller with no [Statedef] above it: the text is there and readable, but it holds no
// state.
const char kNoStatedef[] = "[State 0, 1]\ntype = Null\ntrigger1 = 1\n";

TEST(CharDef, EveryMissingKeyGroupOrFileGivesItsErrorChain) {
  // An expected text that begins with a newline has an empty first line: the step that failed gave
  // no reason of its own before the file line was added. The leading newline is therefore part of
  // the result.
  const std::vector<ChainCase> cases = {
      {"no [Info]", [](CharFixture &f) { CharFixtureDropGroup(f.def, "Info"); }, "Can't access Info"},
      {"no name", [](CharFixture &f) { CharFixtureDropKey(f.def, "Info", "name"); }, "Cannot find parameter: name"},
      {"no [Files]", [](CharFixture &f) { CharFixtureDropGroup(f.def, "Files"); }, "Can't access Files"},
      {"no cmd", [](CharFixture &f) { CharFixtureDropKey(f.def, "Files", "cmd"); }, "Cannot find parameter: cmd"},
      {"empty cmd", [](CharFixture &f) { CharFixtureSetKey(f.def, "Files", "cmd", ""); }, "Cannot find parameter: cmd"},
      {"no cns", [](CharFixture &f) { CharFixtureDropKey(f.def, "Files", "cns"); }, "Cannot find parameter: cns"},
      {"no st", [](CharFixture &f) { CharFixtureDropKey(f.def, "Files", "st"); }, "Cannot find parameter: st"},
      {"no sprite", [](CharFixture &f) { CharFixtureDropKey(f.def, "Files", "sprite"); },
       "Cannot find parameter: sprite"},
      {"no anim", [](CharFixture &f) { CharFixtureDropKey(f.def, "Files", "anim"); }, "Cannot find parameter: anim"},
      {"no command file", [](CharFixture &f) { f.cmdName = "other.cmd"; }, "Can't read file tester.cmd"},
      {"no constants file", [](CharFixture &f) { f.cnsName = "other.cns"; }, "Can't read file: tester.cns"},
      {"no [Data]", [](CharFixture &f) { CharFixtureDropGroup(f.cns, "Data"); },
       "Can't access Data\nError in tester.cns"},
      {"no life", [](CharFixture &f) { CharFixtureDropKey(f.cns, "Data", "life"); },
       "Can't load Data constants\nError in tester.cns"},
      {"no airjuggle", [](CharFixture &f) { CharFixtureDropKey(f.cns, "Data", "airjuggle"); },
       "Can't load Data constants\nError in tester.cns"},
      {"no [Size]", [](CharFixture &f) { CharFixtureDropGroup(f.cns, "Size"); },
       "Can't access Size constants\nError in tester.cns"},
      {"no air.front", [](CharFixture &f) { CharFixtureDropKey(f.cns, "Size", "air.front"); },
       "Can't load Size constants\nError in tester.cns"},
      {"no [Velocity]", [](CharFixture &f) { CharFixtureDropGroup(f.cns, "Velocity"); },
       "Can't access Velocity constants\nError in tester.cns"},
      {"no [Movement]", [](CharFixture &f) { CharFixtureDropGroup(f.cns, "Movement"); },
       "Can't access Movement constants\nError in tester.cns"},
      {"no crouch.friction", [](CharFixture &f) { CharFixtureDropKey(f.cns, "Movement", "crouch.friction"); },
       "Can't load movement constants\nError in tester.cns"},
      {"no state file", [](CharFixture &f) { f.stName = "other.st"; }, "\nCould not open file: tester.st"},
      {"state file of a 1.0 character without statedefs", [](CharFixture &f) { f.st = kNoStatedef; },
       "Need at least one statedef\nError in tester.st"},
      {"the same for a character without korvaversion",
       [](CharFixture &f) {
         // A missing korvaversion counts as older than 1.0, so the chain gains the line about an
         // older character.
         f.st = kNoStatedef;
         CharFixtureDropKey(f.def, "Info", "korvaversion");
       },
       std::string("Need at least one statedef\nError in tester.st") + kOlder},
      {"the same for a newer character",
       [](CharFixture &f) {
         f.st = kNoStatedef;
         CharFixtureSetKey(f.def, "Info", "korvaversion", "2.0");
       },
       std::string("Need at least one statedef\nError in tester.st") + kNewer},
      {"a numbered state file that is missing", [](CharFixture &f) { CharFixtureSetKey(f.def, "Files", "st3", "more.st"); },
       "\nCould not open file: more.st"},
      {"a file name longer than 511 characters is cut there",
       [](CharFixture &f) { CharFixtureSetKey(f.def, "Files", "st0", std::string(600, 'n') + ".st"); },
       "\nCould not open file: " + std::string(511, 'n')},
      {"a numbered state file without statedefs",
       [](CharFixture &f) {
         // The regular state file stays intact, so the load gets past it and fails in the numbered
         // one. That failure names the file without the "Need at least one statedef" reason, yet
         // still gets the version line.
         CharFixtureSetKey(f.def, "Files", "st0", "more.st");
         CharFixtureSetKey(f.def, "Info", "korvaversion", "0.5");
         f.extra.push_back({"more.st", kNoStatedef});
       },
       std::string("\nError in more.st") + kOlder},
      {"a command file without statedefs (no version line)",
       [](CharFixture &f) {
         // The command file is read twice, first for its commands and later for states. This text
         // has a valid command, so the first reading passes and the failure comes from the second.
         // Dropping korvaversion shows that this step adds no version line.
         f.cmd = "[Command]\nname = \"jab\"\ncommand = x\n";
         CharFixtureDropKey(f.def, "Info", "korvaversion");
       },
       "\nError in tester.cmd"},
      {"a common state file nowhere", [](CharFixture &f) { CharFixtureSetKey(f.def, "Files", "stcommon", "common.cns"); },
       "Can't find file common.cns"},
      {"a common state file beside the character without statedefs",
       [](CharFixture &f) {
         // A common state file beside the character is used from there, and the error names it
         // with its folder, unlike the errors for the character's other state files.
         CharFixtureSetKey(f.def, "Files", "stcommon", "common.cns");
         f.extra.push_back({"common.cns", kNoStatedef});
       },
       "\nError in chars/tester/common.cns"},
      {"no sprite file", [](CharFixture &f) { f.sffVersion = 0; }, "Can't load tester.sff"},
      {"no animation file", [](CharFixture &f) { f.airName = "other.air"; }, "\nCould not open file: tester.air"},
      {"an animation file without actions", [](CharFixture &f) { f.air = "; nothing here\n"; },
       "Can't load tester.air"},
      {"a palette file that is missing", [](CharFixture &f) { f.acts.pop_back(); }, "Can't open tester3.act"},
      {"a palette file that is short",
       [](CharFixture &f) {
         // The good file is taken out and one of the same name put in its place. Its 600 bytes
         // fall short of the 768 that 256 colours of three bytes need, so the file opens but does
         // not load.
         f.acts.pop_back();
         f.extra.push_back({"tester3.act", std::string(600, 'x')});
       },
       "Can't load tester3.act"},
  };
  for (const ChainCase &c : cases) {
    SCOPED_TRACE(c.what);
    CharScope scope;
    CharFixture f = CharFixtureMake();
    c.edit(f);
    std::string folder = scope.Folder(f);
    // Old text is planted first, so a step that adds its line without clearing what was there
    // would show in the exact comparison below.
    TextCopy(GameErrorText(), kErrorTextSize, "stale text of an earlier step");
    CharDef *def = CharDefOpen(folder.c_str(), "tester.def");
    EXPECT_EQ(def, nullptr);
    // Normally this receives null, which CharDefFree has to accept; it matters when a load
    // succeeds against expectation.
    CharDefFree(def);
    EXPECT_EQ(scope.Error(), c.error);
    EXPECT_NE(scope.LogLines().find("Character tester.def failed to load\n"), std::string::npos);
  }
}

// The name "." stands for the character's folder itself. On some systems a folder can be opened
// like a file and fails only when read, so both the whole and the partial reading paths have to
// notice it.
TEST(CharDef, AFolderNamedForAFileFailsTheLoadReadWholeOrNot) {
  const struct {
    const char *key;
    int buffered;  // [Misc] bufferedread
    const char *error;
  } cases[] = {
      {"sprite", 1, "Can't load ."},
      {"sprite", 0, "Can't load ."},
      {"pal6", 1, "Can't open ."},
      {"pal6", 0, "Can't open ."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.buffered ? ", read whole" : ", read in parts"));
    MatchScope scope;
    // The setting exists in the configuration and in separate globals for sprites and sounds; all
    // three are set alike so that the readers agree.
    Game->config.bufferedRead = SprBufferedRead = SndBufferedRead = c.buffered;
    CharFixture f = CharFixtureMake();
    CharFixtureSetKey(f.def, "Files", c.key, ".");
    scope.Member(0, 0, 0, 1, scope.AddCharacter(f));
    EXPECT_EQ(PlayerCreateSide(0), 0);
    // This load goes through the player code, so two more levels add their lines: the character's
    // path and then the player.
    EXPECT_EQ(scope.Error(), std::string(c.error) + "\nError loading chars/tester/tester.def\nError loading p1");
    // The failure must be reported as a file that cannot be loaded, not as a lack of memory.
    EXPECT_EQ(LibOutOfMemory.load(), 0);
  }
  // These globals outlive the scope, so they are put back for the tests that follow.
  SprBufferedRead = SndBufferedRead = 0;
}

// Inside an archive a missing member gives an empty text, so the complaint comes from the step
// that finds nothing in it. Missing constants, for example, give "Can't access Data" here but
// "Can't read file: tester.cns" in a folder.
TEST(CharDef, MembersMissingFromTheArchiveReadAsEmptyFiles) {
  const std::vector<ChainCase> cases = {
      {"commands", [](CharFixture &f) { f.cmdName = "other.cmd"; }, "Need at least 1 command\nError in tester.cmd"},
      {"constants", [](CharFixture &f) { f.cnsName = "other.cns"; }, "Can't access Data\nError in tester.cns"},
      {"states", [](CharFixture &f) { f.stName = "other.st"; }, "Need at least one statedef\nError in tester.st"},
      {"sprites", [](CharFixture &f) { f.sffVersion = 0; }, "Can't load tester.sff"},
      {"animations", [](CharFixture &f) { f.airName = "other.air"; }, "Can't load tester.air"},
      {"a palette", [](CharFixture &f) { f.acts.pop_back(); }, "Can't load tester3.act"},
  };
  for (const ChainCase &c : cases) {
    SCOPED_TRACE(c.what);
    CharScope scope;
    CharFixture f = CharFixtureMake();
    c.edit(f);
    ASSERT_TRUE(CharFixtureWriteZip(f, scope.dir.File("tester.zip")));
    CharDef *def = CharDefOpen("tester.zip", "tester.def");
    EXPECT_EQ(def, nullptr);
    CharDefFree(def);
    EXPECT_EQ(scope.Error(), c.error);
  }
  // A definition that is not in the archive says so, whatever the text held before.
  CharScope scope;
  // The definition file is the exception to the rule above: when it is missing, the load says that
  // it cannot be opened.
  ASSERT_TRUE(CharFixtureWriteZip(CharFixtureMake(), scope.dir.File("tester.zip")));
  TextCopy(GameErrorText(), kErrorTextSize, "stale text of an earlier step");
  EXPECT_EQ(CharDefOpen("tester.zip", "other.def"), nullptr);
  EXPECT_EQ(scope.Error(), "Can't open other.def");
}

// The scale is the game's width of 640 divided by the character's: 640 / 320 = 2. A localcoord of
// 0,0 is raised to 1,1, which avoids dividing by zero and gives a scale of 640.
TEST(CharDef, InfoDefaultsAndTheCoordinateSpace) {
  struct Case {
    const char *what;
    std::function<void(CharFixture &)> edit;
    const char *displayName;
    float width, height, scale;
  };
  const std::vector<Case> cases = {
      {"as written", [](CharFixture &) {}, "Test Fighter", 320, 240, 2},
      {"no localcoord", [](CharFixture &f) { CharFixtureDropKey(f.def, "Info", "localcoord"); }, "Test Fighter", 320,
       240, 2},
      {"localcoord 0,0", [](CharFixture &f) { CharFixtureSetKey(f.def, "Info", "localcoord", "0,0"); }, "Test Fighter",
       1, 1, 640},
      {"localcoord 640,480", [](CharFixture &f) { CharFixtureSetKey(f.def, "Info", "localcoord", "640,480"); },
       "Test Fighter", 640, 480, 1},
      {"no displayname", [](CharFixture &f) { CharFixtureDropKey(f.def, "Info", "displayname"); }, "Tester", 320, 240,
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CharScope scope;
    CharFixture f = CharFixtureMake();
    c.edit(f);
    CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
    ASSERT_TRUE(def) << scope.Error();
    EXPECT_STREQ(def->DisplayName, c.displayName);
    EXPECT_EQ(def->Coord.width, c.width);
    EXPECT_EQ(def->Coord.height, c.height);
    // Aspect is height over width, so 320 by 240 gives 0.75.
    EXPECT_EQ(def->Coord.aspect, c.height / c.width);
    EXPECT_EQ(def->Coord.scaleX, c.scale);
    // The vertical scale follows the width too: a space of 1 by 1 has 640 in both directions.
    EXPECT_EQ(def->Coord.scaleY, c.scale);
  }
}

// An absent version, a number below 1.0 and the date form all count as older. These characters
// still load; the notice is the difference checked here.
TEST(CharDef, OlderCharactersLoadWithTheCompatibilityNotice) {
  const struct {
    const char *korvaversion;  // null: absent
    bool notice;
  } cases[] = {{nullptr, true}, {"0.9", true}, {"04,14,2002", true}, {"1.0", false}, {"1.01", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.korvaversion ? c.korvaversion : "absent");
    CharScope scope;
    CharFixture f = CharFixtureMake();
    if (c.korvaversion)
      CharFixtureSetKey(f.def, "Info", "korvaversion", c.korvaversion);
    else
      CharFixtureDropKey(f.def, "Info", "korvaversion");
    CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
    ASSERT_TRUE(def) << scope.Error();
    EXPECT_EQ(scope.DebugText(), c.notice ? "Info: Test Fighter loading in pre-1.0 compatible mode\n" : "");
    EXPECT_EQ(scope.Log().find("compatible mode"), std::string::npos) << "the notice never reaches the log";
  }
}

// The colours of a palette of the archive.
std::vector<PalColour> Colours(SprArchive *archive, int group, int number) {
  // A palette that is not found gives an empty list, which then differs from any real one, so the
  // caller needs no null check of its own.
  const PalRecord *pal = SprArchiveFindPal(archive, group, number);
  if (!pal) return {};
  return std::vector<PalColour>(pal->colours, pal->colours + pal->colourCount);
}

// Compares the lengths first, then r, g and b of each entry, so a palette that is merely the
// beginning of the other does not count as the same.
bool SameColours(const std::vector<PalColour> &a, const std::vector<PalColour> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
  return true;
}

TEST(CharDef, TheArchivesOwnPaletteBeatsAPaletteFile) {
  CharScope scope;
  CharFixture f = CharFixtureMake();
  CharFixtureSetKey(f.def, "Files", "pal1", "nowhere.act");  // never opened: the archive holds (1,1)
  // This file does exist, but with other colours than the archive's (1,2). If it replaced the
  // archive's palette, the comparison for (1,2) below would fail.
  CharFixtureSetKey(f.def, "Files", "pal2", "tester3.act");
  CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
  ASSERT_TRUE(def) << scope.Error();
  EXPECT_TRUE(SameColours(Colours(def->Sprites, 1, 1), f.palettes[0].colours));
  EXPECT_TRUE(SameColours(Colours(def->Sprites, 1, 2), f.palettes[1].colours));
  EXPECT_TRUE(SameColours(Colours(def->Sprites, 1, 3), f.acts[1].second)) << "a palette file the archive lacks";
  // The log lists palettes taken from files, so with pal1 and pal2 passed over just (1,3) appears.
  EXPECT_NE(scope.LogLines().find("  Loading pals...(1,3)OK\n"), std::string::npos);
}

// The special treatment depends on sprite 0,0 being present, so the same archive is tried with and
// without it. Without it the portrait keeps its own palette as well.
TEST(CharDef, Version101ArchivesDrawBodyAndPortraitWithTheFirstPaletteFile) {
  for (bool body : {true, false}) {
    SCOPED_TRACE(body ? "with sprite 0,0" : "without sprite 0,0");
    CharScope scope;
    CharFixture f = CharFixtureMake();
    f.sffVersion = 1;  // each picture carries its own palette, keyed (0, n)
    // The first picture of the default set is sprite 0,0.
    if (!body) f.images.erase(f.images.begin());
    CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
    ASSERT_TRUE(def) << scope.Error();
    SprArchive *a = def->Sprites;
    // TableFind gives the slot of the palette, or a negative number if it is absent. Sprites refer
    // to their palette by this slot, so the checks below compare slots and not colours.
    const int first = TableFind(a->palettes, 1, 1);
    ASSERT_GE(first, 0) << "pal1 fills (1,1), which a version 1 archive lacks";
    const bool engaged = scope.LogLines().find("  SFF v1.01 palette hack engaged.\n") != std::string::npos;
    EXPECT_EQ(engaged, body);
    // Both outcomes are checked in one line: the portrait must share the slot when the body sprite
    // exists and must not when it is missing.
    EXPECT_EQ(SprArchiveFindImage(a, 9000, 0)->palSlot == first, body);
    EXPECT_NE(SprArchiveFindImage(a, 0, 1)->palSlot, first) << "a sprite with a palette of its own keeps it";
    if (body) {
      EXPECT_EQ(SprArchiveFindImage(a, 0, 0)->palSlot, first);
    }
  }
}

TEST(CharDef, HintFileNamesThatLeaveTheFolderOrNameAnotherFileAreIgnored) {
  AIHintFileFixture older;
  // A different year is enough to turn the otherwise valid default hint file into one of another
  // version.
  older.year = 2001;
  const std::string olderBytes = AIHintFixtureBytes(older);
  // Learned hints are saved under the kept name, so keeping the name of one of the character's own
  // files would let a save overwrite it. A name that leaves the folder is dropped with a log line
  // and no notice, a file that is no hint file is dropped with a notice, and a file that does not
  // exist yet is kept so that a save can create it.
  const struct {
    const char *name;
    bool refused;  // "Ignoring learned AI": the name leaves the folder
    bool kept;     // stored in AIFile, so learned hints are saved there
    bool notice;   // "Ignoring invalid AI file"
  } cases[] = {
      {"../../data/korva.cfg", true, false, false},
      {"sub/../../tester.ai", true, false, false},
      {"..\\tester.ai", true, false, false},
      {"/etc/passwd", true, false, false},
      {"\\tester.ai", true, false, false},
      {"C:\\tester.ai", true, false, false},
      {"missing.ai", false, true, false},
      {"..hints/tester.ai", false, true, false},  // ".." only as part of a name
      {"good.ai", false, true, false},
      {"older.ai", false, true, true},  // a hint file of another version: replaced by the next save
      // Files that are not hint files are read, refused, and left alone.
      {"tester.ai", false, false, true},
      {"tester.def", false, false, true},
      {"tester.sff", false, false, true},
      {"TESTER.CNS", false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CharScope scope;
    CharFixture f = CharFixtureMake();
    CharFixtureSetKey(f.def, "Files", "ai", c.name);
    // The files are written for each case, whichever one it names; refusals therefore cannot come
    // from tester.ai being absent.
    f.extra.push_back({"tester.ai", "not a hint file"});
    f.extra.push_back({"good.ai", AIHintFixtureBytes(AIHintFileFixture())});
    f.extra.push_back({"older.ai", olderBytes});
    CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
    ASSERT_TRUE(def) << scope.Error();
    EXPECT_STREQ(def->AIFile, c.kept ? c.name : "");
    // Ground may be null when nothing was read, which counts as no hints. None of the cases may
    // leave any behind, not even the ones whose name is kept.
    EXPECT_EQ(def->AIHints.Ground ? def->AIHints.Ground->count : 0, 0);
    EXPECT_EQ(scope.DebugText(), c.notice ? std::string("Ignoring invalid AI file: ") + c.name + "\n" : "");
    // The two refusals report in different places: a name that leaves the folder goes to the log,
    // an invalid file to the debug text checked above.
    const bool ignoredLine = scope.LogLines().find(std::string("  Ignoring learned AI ") + c.name) != std::string::npos;
    EXPECT_EQ(ignoredLine, c.refused);
  }
}

// The character is made to raise two notices, one for its age and one for its bad hint file, so
// their order can be checked as well as their number.
TEST(CharDef, ALoadOnAWorkerLeavesItsNoticesForTheMainThread) {
  CharScope scope;
  CharFixture f = CharFixtureMake();
  CharFixtureDropKey(f.def, "Info", "korvaversion");
  CharFixtureSetKey(f.def, "Files", "ai", "tester.ai");
  f.extra.push_back({"tester.ai", "not a hint file"});
  std::string folder = scope.Folder(f);
  CharDef *def = nullptr;
  std::thread worker([&] {
    // The order on the worker matters: it takes an error text of its own before the load writes to
    // one, and hands over what has gathered once the load is done.
    GameErrorTextMakeOwn();
    def = CharDefOpen(folder.c_str(), "tester.def");
    GameErrorTextsHandOver();
  });
  // Joining first makes def, which the worker writes through the reference, ready to read here,
  // and means that the handover has finished before anything is collected.
  worker.join();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(scope.DebugText(), "") << "the worker never writes the ring";
  GameErrorTextsCollect();
  EXPECT_EQ(scope.DebugText(),
            "Info: Test Fighter loading in pre-1.0 compatible mode\n"
            "Ignoring invalid AI file: tester.ai\n");
  // Collecting again with nothing new handed over must leave the debug text as it was.
  GameErrorTextsCollect();
  EXPECT_EQ(scope.DebugText(),
            "Info: Test Fighter loading in pre-1.0 compatible mode\n"
            "Ignoring invalid AI file: tester.ai\n")
      << "each notice is shown once";
  CharDefFree(def);
}

}  // namespace
