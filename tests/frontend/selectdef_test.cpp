// The select definition and the roster: where each [Characters] line's
// definition is found, what the line and the character's file give its
// roster entry and cell, the holes left by characters that cannot be read,
// every failure message, the palette masks, the three portraits and the
// stage list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/frontend/frontend_local.h"
#include "game/match/match.h"
#include "tests/support/charwrite.h"
#include "tests/support/gamefolder.h"
#include "tests/support/tempdir.h"

namespace {

// A game block with an empty select grid of rows x columns, in a scratch game
// folder; the motif is 320 units wide.
struct RosterScope : GameFolderScope {
  // The grid is calloc'ed to rows x columns cells, 12 by default, before SelectRosterAlloc runs.
  // Nothing is parsed here: a test first writes its characters and stages into the scratch folder,
  // then calls Load.
  explicit RosterScope(int rows = 3, int columns = 4) {
    EXPECT_TRUE(CharFixtureGameStart());
    SelectInfo &s = Game->selectInfo;
    s.rows = rows;
    s.columns = columns;
    s.grid = (SelectCell *)calloc((size_t)rows * columns, sizeof(SelectCell));
    Game->motif.coord.width = 320;
    TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
    EXPECT_TRUE(SelectRosterAlloc());
  }
  // The grid, roster, arcade order and stage list are reached through Game, so they go before
  // CharFixtureGameEnd. SelectDefText is already null after a successful load, so TxtParseFree is
  // also called with null here. Clearing the pointer afterwards keeps the next scope from starting
  // on freed text.
  ~RosterScope() {
    SelectGridFree(&Game->selectInfo);
    free(Game->charList.roster);
    free(Game->charList.arcadeOrder);
    free(Game->matchSetup.stages);
    TxtParseFree(SelectDefText);
    SelectDefText = nullptr;
    CharFixtureGameEnd();
  }

  void WriteFile(const std::string &name, const std::string &text) {
    EXPECT_TRUE(FixtureFilesWriteFolder({{name, text}}, dir.path));
  }
  void WriteChar(const CharFixture &f, const std::string &folder) {
    EXPECT_TRUE(CharFixtureWriteFolder(f, dir.File(folder)));
  }
  // Writes data/select.def with these [Characters] lines (and [ExtraStages]
  // and [Options] as given) and loads it.
  int Load(const std::string &characters, const std::string &extra = "",
           const std::string &options = "[Options]\narcade.maxmatches = 6,1,1\nteam.maxmatches = 2, 3\n") {
    // The text of characters must end with a newline, or the [ExtraStages] header would run on
    // from the last character line.
    WriteFile("data/select.def", options + "[Characters]\n" + characters + "[ExtraStages]\n" + extra);
    // Returning -1 keeps a select.def that could not be loaded apart from the 0 of a roster load
    // that failed, so a test expecting 0 also proves that the file itself was accepted.
    if (!SelectDefLoad("select.def")) return -1;
    return SelectRosterLoad();
  }
  // Indexed by grid position, while Entry takes a roster index. The two numbers part as soon as a
  // random cell or a hole comes before the character, and neither accessor checks its range.
  const SelectCell &Cell(int i) const { return Game->selectInfo.grid[i]; }
  const CharInfo &Entry(int i) const { return Game->charList.roster[i]; }
};

TEST(SelectRoster, EachLineFindsItsDefinitionAndFillsItsCell) {
  RosterScope scope;
  scope.WriteChar(CharFixtureMake("dax"), "chars/dax");
  // Shares the folder with dax.def, so the bare line "dax" must pick dax.def and only
  // "dax/alt.def" reaches this one.
  scope.WriteChar(CharFixtureMake("alt"), "chars/dax");
  // An archive listed alone is searched for a definition of its own name, zed.def in zed.zip. The
  // one in pack.zip is called b.def, so its line has to name it after a colon.
  EXPECT_TRUE(CharFixtureWriteZip(CharFixtureMake("zed"), scope.dir.File("chars/zed.zip")));
  EXPECT_TRUE(CharFixtureWriteZip(CharFixtureMake("b"), scope.dir.File("chars/pack.zip")));
  scope.WriteFile("stages/dax.def", "[Info]\nname = \"Dax Stage\"\n");
  scope.WriteFile("stages/extra.def", "[Info]\n");
  // The ten lines take cells 0 to 9 in order, one cell a line whether or not a character comes of
  // it, which leaves cells 10 and 11 of the 3 x 4 grid untouched.
  ASSERT_EQ(scope.Load("dax, stages/dax.def, order=3, includestage=0\n"
                       "dax, random\n"
                       "dax, order=3\n"
                       "dax, , order=0\n"
                       "dax/alt.def, stages/dax.def, order=12\n"
                       "randomselect\n"
                       "missing\n"
                       "zed.zip, Stages/dax.def\n"
                       "pack.zip:b.def, , music=Sound/X.mp3, boss=2\n"
                       "DAX\n",
                       "stages/dax.def\nstages/extra.def\nstages/gone.def\n"),
            1)
      << scope.Error();

  // The order field is held one below the number on the line: order=3 gives 2, order=0 gives -1
  // and no order gives 0. Large values are capped, so order=12 gives 9, the last index of the
  // ten-entry match tables. The include field is 1 for a named stage unless includestage=0 is
  // given, and 0 for "random" or no stage.
  struct Row {
    int cell, index;
    const char *folder, *defFile, *stage;
    int include, order;
  };
  const Row rows[] = {
      {0, 0, "chars/dax/", "dax.def", "stages/dax.def", 0, 2},
      {1, 1, "chars/dax/", "dax.def", "random", 0, 0},
      {2, 2, "chars/dax/", "dax.def", "", 1, 0},  // "order=3" is its stage, which cannot be read
      {3, 3, "chars/dax/", "dax.def", "", 0, -1},
      {4, 4, "chars/dax/", "alt.def", "stages/dax.def", 1, 9},
      {7, 5, "chars/zed.zip", "zed.def", "Stages/dax.def", 1, 0},
      {8, 6, "chars/pack.zip", "b.def", "", 0, 0},
      {9, 7, "chars/DAX/", "DAX.def", "", 0, 0},  // found without regard to case
  };
  // Ten lines give eight entries, since "randomselect" and "missing" use up cells 5 and 6 without
  // joining the roster. That is why cell 7 holds index 5. The assertion stops the test before the
  // loop could read past the filled entries.
  ASSERT_EQ(Game->charList.count, 8);
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "cell " << r.cell);
    const CharInfo &info = scope.Entry(r.index);
    EXPECT_EQ(scope.Cell(r.cell).rosterIndex, r.index);
    EXPECT_EQ(info.cell, r.cell);
    EXPECT_STREQ(info.folder, r.folder);
    EXPECT_STREQ(info.defFile, r.defFile);
    EXPECT_STREQ(scope.Cell(r.cell).folder, r.folder);
    EXPECT_STREQ(info.stage, r.stage);
    EXPECT_EQ(info.includeStage, r.include);
    EXPECT_EQ(info.order, r.order);
    EXPECT_STREQ(scope.Cell(r.cell).displayName, "Test Fighter");
    EXPECT_NE(scope.Cell(r.cell).portraits, nullptr);
  }
  EXPECT_EQ(scope.Cell(5).rosterIndex, kSelectCellRandom);
  EXPECT_EQ(scope.Cell(6).rosterIndex, kSelectCellEmpty);  // the hole; later cells keep their places
  EXPECT_EQ(scope.Cell(6).portraits, nullptr);
  EXPECT_EQ(scope.Cell(10).rosterIndex, kSelectCellEmpty);
  EXPECT_NE(scope.Log().find("\n  Error reading character file: chars/missing/missing.def\n"), std::string::npos);
  // Entry 6 is the character of cell 8. Its music path is folded to lower case, whereas the stage
  // path "Stages/dax.def" above keeps its capital.
  EXPECT_STREQ(scope.Entry(6).music, "sound/x.mp3");
  // Boss numbers are also stored one lower, boss=2 as 1, and -1 stands for a line without the
  // parameter.
  EXPECT_EQ(scope.Entry(6).boss, 1);
  EXPECT_EQ(scope.Entry(0).boss, -1);
  EXPECT_FLOAT_EQ(scope.Cell(0).portraitScale, 1.0f);  // localcoord 320 in a 320 motif

  // The initialisers leave the remaining elements 0, so the loop also checks that groups not
  // listed in [Options] read 0.
  const int arcade[10] = {6, 1, 1}, team[10] = {2, 3};
  for (int g = 0; g < 10; g++) {
    EXPECT_EQ(Game->charList.arcadeMaxMatches[g], arcade[g]);
    EXPECT_EQ(Game->charList.teamMaxMatches[g], team[g]);
  }

  // Duplicates compare with case; the unreadable stage drops out; a stage
  // without a name shows its path.
  const MatchSetup &setup = Game->matchSetup;
  // The first line keeps its stage out with includestage=0, so stages/dax.def enters through the
  // alt.def line. The zed.zip line adds Stages/dax.def, and [ExtraStages] then repeats the first
  // path, adds extra.def and names gone.def, which does not exist.
  ASSERT_EQ(setup.stageCount, 3);
  EXPECT_STREQ(setup.stages[0].path, "stages/dax.def");
  EXPECT_STREQ(setup.stages[0].displayName, "Dax Stage");
  EXPECT_STREQ(setup.stages[1].path, "Stages/dax.def");
  EXPECT_STREQ(setup.stages[2].path, "stages/extra.def");
  EXPECT_STREQ(setup.stages[2].displayName, "stages/extra.def");
  EXPECT_EQ(SelectDefText, nullptr);
}

TEST(SelectRoster, LinesBeyondTheGridAreNotReadAndTheRosterGrows) {
  // 6 x 8 gives 48 cells for 50 lines, so the last two lines have no cell to go to.
  RosterScope scope(6, 8);
  scope.WriteChar(CharFixtureMake("dax"), "chars/dax");
  std::string lines;
  for (int i = 0; i < 50; i++) lines += "dax\n";
  ASSERT_EQ(scope.Load(lines), 1) << scope.Error();
  EXPECT_EQ(Game->charList.count, 48);
  EXPECT_GE(Game->charList.capacity, 48);
  // With no holes or random cells, roster index and cell number stay equal up to the last cell.
  EXPECT_EQ(scope.Entry(47).cell, 47);
}

TEST(SelectRoster, FailuresFailTheLoadWithTheirMessage) {
  struct Case {
    const char *characters;
    const char *options;
    const char *message;
  };
  // A bare section is enough to get past the options check; only the case with empty options lacks
  // the group. The last two cases differ from a missing character: a definition that opens but
  // lacks [Files] or its sprite fails the whole load instead of leaving a hole.
  const char *kOptions = "[Options]\n";
  const Case cases[] = {
      {"dax, s, order=x\n", kOptions, "Order parameter must be a numeric value:\ndax, s, order=x"},
      {"dax, s, boss=y\n", kOptions, "Boss parameter must be a numeric value:\ndax, s, boss=y"},
      {"dax, s, music\n", kOptions, "\n[Characters]: On line: dax, s, music\n-- Param music missing '='"},
      {"dax, s, Colour=1\n", kOptions, "\n[Characters]: On line: dax, s, Colour=1\n-- Unknown flag: colour"},
      {"dax\n", "", "Could not locate Options group."},
      {"nofiles\n", kOptions, "\nMissing [Files] section in nofiles.def"},
      {"nosprite\n", kOptions, "\nMissing sprite parameter in nosprite.def"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.characters);
    // A new scope for each case gives it its own game block and scratch folder, so no roster or
    // file carries over from the case before.
    RosterScope scope;
    scope.WriteChar(CharFixtureMake("dax"), "chars/dax");
    CharFixture noFiles = CharFixtureMake("nofiles");
    CharFixtureDropGroup(noFiles.def, "Files");
    scope.WriteChar(noFiles, "chars/nofiles");
    CharFixture noSprite = CharFixtureMake("nosprite");
    CharFixtureDropKey(noSprite.def, "Files", "sprite");
    scope.WriteChar(noSprite, "chars/nosprite");
    EXPECT_EQ(scope.Load(c.characters, "", c.options), 0);
    EXPECT_NE(scope.Error().find(c.message), std::string::npos) << scope.Error();
  }
  {
    RosterScope scope;
    // Written directly because Load always adds a [Characters] header.
    scope.WriteFile("data/select.def", "[Options]\n");
    ASSERT_TRUE(SelectDefLoad("select.def"));
    EXPECT_EQ(SelectRosterLoad(), 0);
    EXPECT_EQ(scope.Error(), "Could not locate Characters group.");
  }
  {
    RosterScope scope;
    EXPECT_EQ(SelectDefLoad("nowhere.def"), 0);
    EXPECT_EQ(scope.Error(), "Couldn't find file for selection screen: nowhere.def\n");
  }
}

TEST(SelectRoster, UnreadableCharactersLeaveHolesAndLogLines) {
  RosterScope scope;
  scope.WriteChar(CharFixtureMake("dax"), "chars/dax");
  EXPECT_TRUE(CharFixtureWriteZip(CharFixtureMake("b"), scope.dir.File("chars/pack.zip")));
  scope.WriteFile("chars/broken.zip", "not an archive");
  const std::string longName(600, 'n');
  ASSERT_EQ(scope.Load("nozip.zip\npack.zip:q.def\n" + longName + "\ndax\n"), 1) << scope.Error();
  const std::string log = scope.Log();
  EXPECT_NE(log.find("\n  Error opening zip file: chars/nozip.zip\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n  Could not open q.def in zip file: chars/pack.zip\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Character name too long"), std::string::npos) << log;
  // The missing archive, the missing archive member and the overlong name each keep their cell,
  // and the load still returns 1. The good character after them lands in cell 3 but takes roster
  // index 0.
  for (int cell = 0; cell < 3; cell++) EXPECT_EQ(scope.Cell(cell).rosterIndex, kSelectCellEmpty);
  EXPECT_EQ(scope.Cell(3).rosterIndex, 0);
  EXPECT_EQ(Game->charList.count, 1);
}

TEST(SelectRoster, PaletteMasksKeymapsAndDefaults) {
  RosterScope scope;
  CharFixture keyed = CharFixtureMake("keyed");
  // All twelve palette slots are filled, so a narrow mask below can only come from the keymap and
  // not from missing files.
  for (int i = 1; i <= 12; i++) CharFixtureSetKey(keyed.def, "Files", "pal" + std::to_string(i), "keyed1.act");
  keyed.def += "[Palette keymap]\na = 3\nb = 3\n";
  CharFixtureSetKey(keyed.def, "Info", "pal.defaults", "5,0,13,2");
  scope.WriteChar(keyed, "chars/keyed");
  scope.WriteChar(CharFixtureMake("plain"), "chars/plain");  // pal1 and pal3 in [Files]
  ASSERT_EQ(scope.Load("keyed\nplain\n"), 1) << scope.Error();

  const CharInfo &k = scope.Entry(0);
  // Both mapped buttons lead to palette 3, whose bit is 1 << 2 = 0x4. Once a keymap section
  // exists, a button it leaves out reads 1.
  EXPECT_EQ(k.palMask, 0x4);
  EXPECT_EQ(k.freePalMask, 0x4);
  EXPECT_EQ(k.palKeymap[0], 3);
  EXPECT_EQ(k.palKeymap[1], 3);
  EXPECT_EQ(k.palKeymap[2], 1);
  // Values outside 1 to 12 are replaced by their own position: in "5,0,13,2" the 0 stands second
  // and becomes 2, the 13 stands third and becomes 3.
  const int defaults[4] = {5, 2, 3, 2};
  for (int i = 0; i < 4; i++) EXPECT_EQ(k.palDefaults[i], defaults[i]);

  const CharInfo &p = scope.Entry(1);
  // Palettes 1 and 3 set bits 0 and 2, 1 + 4 = 5. Without a keymap section each button maps to the
  // palette of its own number, and the defaults are 1 to 4.
  EXPECT_EQ(p.palMask, 0x5);
  for (int i = 0; i < 12; i++) EXPECT_EQ(p.palKeymap[i], i + 1);
  for (int i = 0; i < 4; i++) EXPECT_EQ(p.palDefaults[i], i + 1);
}

TEST(SelectRoster, OnlyTheThreePortraitsAreReadUnbuffered) {
  RosterScope scope(1, 1);
  CharFixture f = CharFixtureMake("dax");
  for (int number = 1; number <= 3; number++) {
    // A copy, not a reference, because push_back may move the vector's elements. Number 3 makes a
    // fourth sprite in the portrait group, which the loader has to leave out.
    SprFixImage image = f.images[2];
    image.number = number;
    f.images.push_back(image);
  }
  SprFixImage big = f.images[0];
  big.group = 100;
  big.width = big.height = 1024;
  big.pixels.assign((size_t)1024 * 1024, 7);
  f.images.push_back(big);
  scope.WriteChar(f, "chars/dax");
  // Buffered reading is switched on beforehand, so the check after the load shows that the loader
  // leaves the setting as it found it.
  SprBufferedRead = 1;
  Game->config.bufferedRead = 1;
  // Taken after the fixture is written and right before the load, so the difference covers the
  // load alone.
  const long long before = TestProcessBytesRead();
  ASSERT_EQ(scope.Load("dax\n"), 1) << scope.Error();
  const long long read = TestProcessBytesRead() - before;
  EXPECT_EQ(SprBufferedRead, 1);

  SprArchive *portraits = scope.Cell(0).portraits;
  ASSERT_NE(portraits, nullptr);
  EXPECT_EQ(portraits->images->count, 3);
  for (int number = 0; number < 3; number++) EXPECT_NE(SprArchiveFindImage(portraits, 9000, number), nullptr);
  EXPECT_EQ(SprArchiveFindImage(portraits, 9000, 3), nullptr);
  ASSERT_GE(before, 0);
  // The big sprite has 1048576 pixels, four times this limit of 262144 bytes.
  EXPECT_LT(read, 256 * 1024) << "the big sprite was read";
  // This global lies outside the game block and RosterScope does not reset it, so it is put back
  // for the tests that follow.
  SprBufferedRead = 0;
}

}  // namespace

namespace {

// The demo game's roster: both placeholder characters and its stage are
// kept, and both characters load whole. Its arcade ladder, whatever the
// draw, opens with frost and ends with ember, so a player who takes the
// first cell (ember, where the cursor starts) meets the other fighter first.
TEST(SelectRoster, TheDemoGameRosterLoads) {
  TestTempDir dir;
  std::error_code ec;
  std::filesystem::copy(KORVA_DEMO_GAME, dir.path, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  // Declared after dir and therefore destroyed before it.
  TestChdir in{dir.path};
  LogResetForTests();
  ASSERT_TRUE(CharFixtureGameStart());
  SelectInfo &s = Game->selectInfo;
  s.rows = 2;
  s.columns = 3;
  s.grid = (SelectCell *)calloc(6, sizeof(SelectCell));
  Game->motif.coord.width = 320;
  Game->config.playerCache = 4;
  TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
  ASSERT_TRUE(SelectRosterAlloc());
  ASSERT_TRUE(SelectDefLoad("select.def")) << GameErrorText();
  ASSERT_EQ(SelectRosterLoad(), 1) << GameErrorText();
  EXPECT_EQ(Game->charList.count, 2);
  EXPECT_EQ(s.grid[2].rosterIndex, kSelectCellRandom);
  ASSERT_EQ(Game->matchSetup.stageCount, 1);
  EXPECT_STREQ(Game->matchSetup.stages[0].path, "stages/demo.def");
  EXPECT_STREQ(Game->matchSetup.stages[0].displayName, "Demo Stage");
  for (int i = 0; i < 2; i++) {
    EXPECT_NE(s.grid[i].portraits, nullptr);
    // EXPECT_NE lets the test go on after a failure, so the pointer is checked again before it is
    // followed.
    if (s.grid[i].portraits) {
      EXPECT_EQ(s.grid[i].portraits->images->count, 3);
    }
    EXPECT_NE(CharCacheAcquire(i), nullptr) << GameErrorText();
  }
  CharList &list = Game->charList;
  // The index is used as a subscript next, so a negative value has to stop the test here.
  ASSERT_GE(s.grid[0].rosterIndex, 0);
  EXPECT_STREQ(list.roster[s.grid[0].rosterIndex].defFile, "ember.def");
  // Reseeding before each shuffle makes every draw repeatable, and the seed in the message tells
  // which one failed.
  for (uint32_t seed : {1u, 2u, 3u, 77u, 12345u, 2147483646u}) {
    RandomGenSeed(&Game->runtime.gameRandom, seed);
    SelectArcadeOrderShuffle(&list, 1, list.arcadeMaxMatches);
    ASSERT_EQ(list.arcadeLength, 2) << "seed " << seed;
    // arcadeOrder holds roster indices, not cells, so each opponent is looked up in the roster
    // directly.
    EXPECT_STREQ(list.roster[list.arcadeOrder[0]].defFile, "frost.def") << "seed " << seed;
    EXPECT_STREQ(list.roster[list.arcadeOrder[1]].defFile, "ember.def") << "seed " << seed;
  }
  // The acquired characters are dropped while the roster still exists, and Game goes last because
  // the frees in between read their pointers from it.
  CharCacheUnloadAll();
  SelectGridFree(&s);
  free(Game->charList.roster);
  free(Game->charList.arcadeOrder);
  free(Game->matchSetup.stages);
  CharFixtureGameEnd();
  LogResetForTests();
}

}  // namespace
