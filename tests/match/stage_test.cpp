// Stage loading on small stage texts over a one-sprite background: the whole
// load with its log lines and helper records, the defaults and edge cases of
// each group, every missing-group and missing-key message, the background's
// folder rule, the stage music's conditions and a failing helper record.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "lib/anim/anim.h"
#include "lib/gfx/gfx.h"
#include "tests/support/charwrite.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

namespace {

// The smallest text the tests start from. Some values are untidy on purpose: a trailing comment,
// "100px" and ".5" exercise number reading. Keys left out, such as cutlow, tension and p3startx,
// show the presets, and the Sky layer's id 7 is the target of the zoffsetlink case.
const char *const kStage =
    "[Info]\nname = \"Test Stage\"\ndisplayname = \"Shown\"\nauthor = someone\nkorvaversion = 1.0\n"
    "[Camera]\nstartx = 5\nboundleft = -100 ; comment\nboundright = 100px\nverticalfollow = .5\n"
    "[PlayerInfo]\np1startx = -70\np1starty = 0\np1facing = 1\np2startx = 70\np2starty = 3\np2facing = -1\n"
    "leftbound = -1000\nrightbound = 1000\n"
    "[Bound]\nscreenleft = 15\nscreenright = 16\n"
    "[StageInfo]\nzoffset = 200\n"
    "[BGdef]\nspr = stages/bg.sff\n"
    "[BG Sky]\ntype = normal\nspriteno = 0,0\nid = 7\n";

// The base text edited: the key of the group set to value, or dropped when
// value is empty; an empty key drops the whole group.
std::string Edit(const std::string &group, const std::string &key, const std::string &value) {
  std::string text = kStage;
  // The key is tested before the value, so an empty key drops the group whatever the value is. It
  // follows that Edit can't write a key with an empty value.
  if (key.empty())
    CharFixtureDropGroup(text, group);
  else if (value.empty())
    CharFixtureDropKey(text, group, key);
  else
    CharFixtureSetKey(text, group, key, value);
  return text;
}

// Two keys of one group set.
std::string Edit2(const std::string &group, const std::string &key1, const std::string &value1,
                  const std::string &key2, const std::string &value2) {
  std::string text = Edit(group, key1, value1);
  // The second key is set directly, so an empty value2 does not drop it as an empty value1 drops
  // the first. A key the base text lacks, such as yscale, is added.
  CharFixtureSetKey(text, group, key2, value2);
  return text;
}

// A temporary game folder with one-sprite backgrounds, in which a test can load several stage
// texts in turn. dir must be declared before in, whose initializer reads dir.path, and in is then
// destroyed first.
struct StageScope {
  TestTempDir dir;
  TestChdir in{dir.path};

  StageScope() {
    LogResetForTests();
    EXPECT_TRUE(CharFixtureGameStart());
    Game->config.helperMax = 4;
    SprFixImage image;
    image.width = 4;
    image.height = 2;
    // Eight entries for the 4 x 2 image, one byte a pixel; the count has to follow the width and
    // height.
    image.pixels.assign(8, 1);
    image.palette = 0;
    SprFixPalette palette;
    palette.colours.assign(256, PalColour{10, 20, 30, 0});
    // This also makes the parent folder stages, and has to come before the two writes. bg.sff
    // serves the base text, while own.sff exists just in the subfolder so that the folder rule can
    // be told apart.
    std::filesystem::create_directories(dir.File("stages/sub"));
    EXPECT_TRUE(WriteBytes(dir.File("stages/bg.sff"), SprWriteV2({image}, {palette})));
    EXPECT_TRUE(WriteBytes(dir.File("stages/sub/own.sff"), SprWriteV2({image}, {palette})));
  }
  ~StageScope() {
    MatchUnload();
    // This switch is global, so it is cleared here too: a test that stops at a failed assertion
    // would otherwise make later tests' player creation fail.
    PlayerCreateFailStepForTests = 0;
    CharFixtureGameEnd();
    LogResetForTests();
    LibErrorText[0] = 0;
  }
  StageScope(const StageScope &) = delete;
  StageScope &operator=(const StageScope &) = delete;

  int Load(const std::string &text, const std::string &name = "stages/t.def") {
    // The same relative name serves for the file written and for the path given to the loader,
    // which agree because the working directory is dir. A second call loads over the first without
    // an unload between them.
    EXPECT_TRUE(WriteBytes(dir.File(name), Bytes(text.begin(), text.end())));
    TextCopy(Game->stageFile, sizeof Game->stageFile, name.c_str());
    return StageLoad();
  }
  std::string Error() const { return GameErrorText(); }
  std::string Ring() const {
    const Clipboard *ring = Game->debugText;
    std::string text;
    for (int i = 0; i < ring->lineCount; i++) text += ring->lines[i];
    return text;
  }
  // A reference to the live stage, not a copy: after another Load it shows the new values.
  StageDef &S() const { return Game->stage; }
};

TEST(Stage, LoadsEveryGroupWithItsLogLinesAndHelpers) {
  StageScope s;
  Game->debug.debug = 1;
  // A stale counter set before the load. If the load did not reset it, the helpers would get ids 9
  // to 12 instead of the 0 to 3 checked below.
  Game->players.nextId = 9;
  ASSERT_EQ(s.Load(kStage), 1) << s.Error();
  const StageDef &d = s.S();
  EXPECT_STREQ(d.name, "Test Stage");
  EXPECT_STREQ(d.displayName, "Shown");
  EXPECT_STREQ(d.author, "someone");
  EXPECT_EQ(d.targetVersion, 0x1000000u);
  EXPECT_EQ(s.Ring(), "") << "a 1.0 stage gets no notice";
  // Camera: the leading number of each value, the rest preset.
  EXPECT_EQ(d.startX, 5);
  EXPECT_EQ(d.boundLeft, -100);
  EXPECT_EQ(d.boundRight, 100);
  // The high and low bounds, the tension and cutHigh are not in the base text, so these are
  // presets.
  EXPECT_EQ(d.boundHigh, -25);
  EXPECT_EQ(d.boundLow, 0);
  EXPECT_EQ(d.verticalFollow, 0.5f);
  EXPECT_EQ(d.tension, 50);
  EXPECT_EQ(d.cutHigh, 0);
  // Players 3 and 4 stand 25 beside players 1 and 2.
  EXPECT_EQ(d.pStartX[2], -95);
  // Player 4 is worked out from player 2: 70 + 25 = 95, outward from the centre, as player 3 is
  // -70 - 25 = -95. Height and facing are taken over unchanged.
  EXPECT_EQ(d.pStartX[3], 95);
  EXPECT_EQ(d.pStartY[3], 3);
  EXPECT_EQ(d.pFacing[3], -1);
  EXPECT_EQ(d.leftBound, -1000);
  EXPECT_EQ(d.screenLeft, 15);
  EXPECT_EQ(d.screenRight, 16);
  // 320 x 240 in a 640 x 480 game: scale 2; the floor line in screen units.
  EXPECT_EQ(d.coord.width, 320.0f);
  EXPECT_EQ(d.coord.scaleX, 2.0f);
  // The zoffset of 200 times the scale of 2 gives 400. Current and base start out equal, and a
  // linkId of -1 means that no layer carries the floor.
  EXPECT_EQ(Game->stageZOffset.current, 400);
  EXPECT_EQ(Game->stageZOffset.base, 400);
  EXPECT_EQ(Game->stageZOffset.linkId, -1);
  // The result does not go below 0: a zoffset of 260 would give 240 - 260 - 12 = -32, and the case
  // for it further down expects 0.
  EXPECT_EQ(d.cutLow, 28) << "(240 - 200) - 240 / 20";
  EXPECT_EQ(d.resetBG, 1);
  EXPECT_EQ(d.scaleX, 1.0f);
  EXPECT_EQ(d.shadowIntensity, 128);
  EXPECT_EQ(d.shadowYScale, 0.4f);
  EXPECT_EQ(d.shadowColor, 0);
  ASSERT_NE(Game->stageBG, nullptr);

  // Four helper records after the root slots, each with its owner bit.
  const PlayerTable &t = Game->players;
  // Four root slots plus the helperMax of 4 set by the scope. Slots count from 1, so the helpers
  // are 5 to 8.
  EXPECT_EQ(t.slotCount, 8);
  for (int n = 5; n <= 8; n++) {
    ASSERT_NE(t.players[n], nullptr);
    EXPECT_EQ(t.players[n]->PlayerNo, n);
    EXPECT_EQ(t.players[n]->IsHelper, 1);
    // Slot n owns bit n - 1 of this word: slot 5 has 16 and slot 8 has 128, so no two helpers
    // share a bit.
    EXPECT_EQ(t.players[n]->PalOwner.words[1], 1u << (n - 1));
    EXPECT_EQ(t.players[n]->Id, n - 5) << "ids count from 0 again";
  }
  // It is 1 because debug was switched on before the load; the last test loads with debug off and
  // finds 0.
  EXPECT_EQ(Game->debug.debugPlayer, 1);
  const std::string log = TestReadFile(s.dir.File("korva.log"));
  // Searching for both lines as one string also proves their order and that nothing was logged
  // between them.
  EXPECT_NE(log.find("  Loading BG...OK\n  Allocating helpers...OK\n"), std::string::npos) << log;
}

TEST(Stage, EdgeCasesOfTheGroups) {
  // Each row is one edited text and a check on the outcome. The check gets the live stage and the
  // joined debug lines, and runs while the row's scope still exists.
  const struct {
    const char *what;
    std::string text;
    std::function<void(const StageDef &, const std::string &ring)> check;
  } cases[] = {
      {"localcoord 0,0 reads as 1,1", Edit("StageInfo", "localcoord", "0,0"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.coord.width, 1.0f);
         EXPECT_EQ(d.coord.height, 1.0f);
         // The scale is the 640-wide game divided by the stage's width, so a width of 0 has to be
         // raised to 1 first: 640 / 1 = 640.
         EXPECT_EQ(d.coord.scaleX, 640.0f);
       }},
      {"a local space past any screen is bounded", Edit("StageInfo", "localcoord", "2147483647,2147483647"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.coord.width, (float)kLocalCoordMax);
         EXPECT_EQ(d.coord.height, (float)kLocalCoordMax);
         EXPECT_EQ(d.coord.scaleX, 640.0f / (float)kLocalCoordMax);
       }},
      {"hires alone halves both scales", Edit("StageInfo", "hires", "1"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.scaleX, 0.5f);
         EXPECT_EQ(d.scaleY, 0.5f);
       }},
      {"a scale key beats hires", Edit2("StageInfo", "hires", "1", "yscale", "2"),
       [](const StageDef &d, const std::string &) {
         // The two axes are settled separately: hires still halves x, which has no key of its own,
         // while yscale replaces the halved y.
         EXPECT_EQ(d.scaleX, 0.5f);
         EXPECT_EQ(d.scaleY, 2.0f);
       }},
      {"p3 keys override the defaults", Edit("PlayerInfo", "p3startx", "-10"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.pStartX[2], -10);
         // Just the x was overridden, so the height still comes from player 1. The default x would
         // have been -95.
         EXPECT_EQ(d.pStartY[2], 0);
       }},
      {"no [Info]: empty name, versions 0, no notice", Edit("Info", "", ""),
       [](const StageDef &d, const std::string &ring) {
         EXPECT_STREQ(d.name, "");
         EXPECT_STREQ(d.displayName, "");
         EXPECT_EQ(d.versionDate, 0u);
         EXPECT_EQ(d.targetVersion, 0u);
         // The version is 0 here as well, but the notice needs an [Info] group; the next case
         // keeps the group, drops the version and gets it.
         EXPECT_EQ(ring, "");
       }},
      {"an old stage gets the notice with its display name", Edit("Info", "korvaversion", ""),
       [](const StageDef &d, const std::string &ring) {
         EXPECT_EQ(d.targetVersion, 0u);
         EXPECT_EQ(ring, "Info: stage Shown loading in pre-1.0 compatible mode");
       }},
      {"a display name is never a format", Edit2("Info", "displayname", "%s%n%x", "korvaversion", "0.9"),
       [](const StageDef &d, const std::string &ring) {
         EXPECT_STREQ(d.displayName, "%s%n%x");
         // The name comes from the stage file, so its percent signs must reach the text as they
         // stand. Used as a format, %s and %n would read and write through arguments that don't
         // exist.
         EXPECT_EQ(ring, "Info: stage %s%n%x loading in pre-1.0 compatible mode");
       }},
      {"versions and dates from [Info]", Edit2("Info", "versiondate", "04,14,2002", "korvaversion", "1.01"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.versionDate, 3243198u);
         // 1.01 fills the top three bytes with 1, 0 and 1, while 1.0 is 0x01000000. Newer versions
         // are thus larger numbers.
         EXPECT_EQ(d.targetVersion, 0x01000100u);
       }},
      {"names keep 47 characters", Edit("Info", "name", std::string(60, 'n')),
       [](const StageDef &d, const std::string &) {
         // Reading the field as a C string also shows that the shortened name is still terminated,
         // and the next check that it did not spill into the display name.
         EXPECT_EQ(std::string(d.name), std::string(47, 'n'));
         EXPECT_STREQ(d.displayName, "Shown");
       }},
      {"a missing name is Undefined and shown as such", Edit("Info", "name", "") ,
       [](const StageDef &d, const std::string &) { EXPECT_STREQ(d.name, "Undefined"); }},
      {"no display name: the name", Edit("Info", "displayname", ""),
       [](const StageDef &d, const std::string &) { EXPECT_STREQ(d.displayName, "Test Stage"); }},
      {"a floor link leaves nothing to cut below", Edit("StageInfo", "zoffsetlink", "7"),
       [](const StageDef &d, const std::string &) {
         // Without the link the same text gives 28. The 7 is the id of the Sky layer in the base
         // text.
         EXPECT_EQ(d.cutLow, 0);
         EXPECT_EQ(Game->stageZOffset.linkId, 7);
       }},
      {"a floor below the stage cuts nothing", Edit("StageInfo", "zoffset", "260"),
       [](const StageDef &d, const std::string &) { EXPECT_EQ(d.cutLow, 0); }},
      {"cutlow as given", Edit("Camera", "cutlow", "3"),
       [](const StageDef &d, const std::string &) { EXPECT_EQ(d.cutLow, 3); }},
      {"xscale 0 is kept as read", Edit("StageInfo", "xscale", "0"),
       [](const StageDef &d, const std::string &) { EXPECT_EQ(d.scaleX, 0.0f); }},
      {"places past the content range are held at its ends, players 3 and 4 beside them",
       Edit2("PlayerInfo", "p1startx", "-2147483648", "p2startx", "2147483647"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.pStartX[0], -kContentNumberMax);
         EXPECT_EQ(d.pStartX[1], kContentNumberMax);
         // The 25 is applied after player 1's place has been held, so player 3 lies just outside
         // the range. Applied first, -2147483648 - 25 would overflow an int.
         EXPECT_EQ(d.pStartX[2], -kContentNumberMax - 25);
         EXPECT_EQ(d.pStartX[3], kContentNumberMax + 25);
       }},
      {"and so are the camera's", Edit2("Camera", "tension", "-2147483648", "boundright", "16777217"),
       [](const StageDef &d, const std::string &) {
         EXPECT_EQ(d.tension, -kContentNumberMax);
         // 16777217 is 2^24 + 1, the first whole number a float can't hold exactly. The other
         // bound stays as given, so the keys are held one by one.
         EXPECT_EQ(d.boundRight, kContentNumberMax);
         EXPECT_EQ(d.boundLeft, -100);
       }},
      {"shadow colour, fade range and reflection",
       std::string(kStage) + "[Shadow]\ncolor = 255,0,0\nintensity = 64\nfade.range = -40,-10\n[Reflection]\n"
                             "intensity = 30\n",
       [](const StageDef &d, const std::string &) {
         // Full red in a 16-bit pixel: 31 in the top five bits, 31 << 11 = 0xF800.
         EXPECT_EQ(d.shadowColor, 0xF800);
         EXPECT_EQ(d.shadowIntensity, 64);
         EXPECT_EQ(d.shadowYScale, 0.4f);
         EXPECT_EQ(d.shadowFadeRange[0], -40);
         EXPECT_EQ(d.shadowFadeRange[1], -10);
         EXPECT_EQ(d.reflectionIntensity, 30);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    StageScope s;
    // A failed load ends the whole test here, since the check would read a stage that was not
    // loaded; the trace names the case that stopped it.
    ASSERT_EQ(s.Load(c.text), 1) << s.Error();
    c.check(s.S(), s.Ring());
  }
}

// Tiled layers of a far-off local space, or animated ones of no, a negative
// or a one-pixel spacing, draw no more copies than can be seen: each at least
// a pixel apart, and a large copy under no more than a few of its neighbours.
TEST(Stage, TiledLayersDrawOnlyTheCopiesThatCanBeSeen) {
  const struct {
    const char *what;
    const char *localcoord;
    const char *layer;
    // An upper limit, not the exact count. The huge space allows (320 + 2) * (480 + 2) = 155204
    // copies; the others allow (40 + 6) * (60 + 6) = 3036, a step of 16 x 8 being a quarter of the
    // sprite each way. The added columns and rows leave room for copies cut by the screen's edges.
    int64_t most;
  } cases[] = {
      // 64 x 32 at 0.04 of a pixel a unit: 2.5 x 1.25 pixels, one a pixel and more.
      {"a huge local space", "2147483647,2147483647", "type = normal\nspriteno = 0,0\ntile = 1,1\n",
       (640 / 2 + 2) * (480 + 2)},
      // 64 x 32 copies every 16 x 8 pixels.
      {"no spacing", "320,240", "type = anim\nactionno = 10\ntile = 1,1\n", (640 / 16 + 6) * (480 / 8 + 6)},
      {"a negative spacing", "320,240", "type = anim\nactionno = 10\ntile = 1,1\ntilespacing = -5,-5\n",
       (640 / 16 + 6) * (480 / 8 + 6)},
      {"a one-pixel spacing", "320,240", "type = anim\nactionno = 10\ntile = 1,1\ntilespacing = 1,1\n",
       (640 / 16 + 6) * (480 / 8 + 6)},
      {"one pixel a unit", "640,480", "type = anim\nactionno = 10\ntile = 1,1\ntilespacing = 1,1\n",
       (640 / 16 + 6) * (480 / 8 + 6)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    StageScope s;
    SprFixImage image;
    image.width = 64;
    image.height = 32;
    image.pixels.assign(64 * 32, 1);
    image.palette = 0;
    SprFixPalette palette;
    palette.colours.assign(256, PalColour{10, 20, 30, 0});
    ASSERT_TRUE(WriteBytes(s.dir.File("stages/big.sff"), SprWriteV2({image}, {palette})));
    std::string text = Edit2("StageInfo", "localcoord", c.localcoord, "xscale", "1");
    // With Sky gone the tiled layer is the first in the set, which is why layer 0 is fetched
    // below.
    CharFixtureDropGroup(text, "BG Sky");
    CharFixtureSetKey(text, "BGdef", "spr", "stages/big.sff");
    // The action is appended in every case, though the normal layer takes its sprite from spriteno
    // and has no use for it.
    text += std::string("[BG Tiles]\n") + c.layer + "[Begin Action 10]\n0,0, 0,0, -1\n";
    ASSERT_EQ(s.Load(text), 1) << s.Error();
    ScreenTarget *target = ScreenTargetCreate(640, 480);
    ASSERT_NE(target, nullptr);
    ScreenTargetSelect(target);
    // The background is placed after the target is selected and before the copies are counted,
    // because what can be seen depends on the screen and on where the layer stands.
    StageBackgroundPlace();
    BGLayer *layer = BGSetGetLayer(Game->stageBG, 0);
    ASSERT_NE(layer, nullptr);
    const int64_t copies = BGLayerTileCopiesForTests(Game->stageBG, layer);
    // Without this a layer that draws nothing would pass the upper limit.
    EXPECT_GT(copies, 0);
    EXPECT_LE(copies, c.most);
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
  }
}

TEST(Stage, AMissingNameLeavesItsMessageAndLoads) {
  StageScope s;
  ASSERT_EQ(s.Load(Edit("Info", "name", "")), 1);
  // An error text alone does not mean failure: the load returned 1 and the message stayed behind.
  // Callers have to go by the return value.
  EXPECT_EQ(s.Error(), "Cannot find parameter: name");
}

TEST(Stage, EveryMissingGroupAndKeyFailsWithItsMessage) {
  // A missing group and a missing key within it have different messages, so both are covered where
  // they differ. [Info] has no row because a stage loads without it.
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      {Edit("Camera", "", ""), "Missing camera info: stages/t.def"},
      {Edit("PlayerInfo", "", ""), "Missing player info: stages/t.def"},
      {Edit("PlayerInfo", "p2facing", ""), "Can't read player info: stages/t.def"},
      {Edit("PlayerInfo", "rightbound", ""), "Can't read player info: stages/t.def"},
      {Edit("Bound", "", ""), "Missing bound info: stages/t.def"},
      {Edit("Bound", "screenright", ""), "Can't read bound info: stages/t.def"},
      {Edit("StageInfo", "", ""), "Missing stage info: stages/t.def"},
      {Edit("BGdef", "spr", "stages/none.sff"), "\nBG error reading stages/t.def"},
      {Edit("BG Sky", "", ""), "\nBG error reading stages/t.def"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    StageScope s;
    EXPECT_EQ(s.Load(c.text), 0);
    const std::string error = s.Error();
    // The message is compared with the end of the error, as background errors can have more text
    // in front. std::min keeps the start from going below zero: an error shorter than the message
    // is compared whole and fails, where substr would throw.
    EXPECT_EQ(error.substr(error.size() - std::min(error.size(), strlen(c.message))), c.message) << error;
    // A failed load must not leave a background behind, even when the fault lies in the background
    // groups themselves.
    EXPECT_EQ(Game->stageBG, nullptr);
  }
  StageScope s;
  // The path is set by hand because Load would create the file that has to be missing.
  TextCopy(Game->stageFile, sizeof Game->stageFile, "stages/missing.def");
  EXPECT_EQ(StageLoad(), 0);
  EXPECT_EQ(s.Error(), "Can't open stage: stages/missing.def");
}

TEST(Stage, BackgroundSpritesOutsideTheStagesFolderAreBesideTheStage) {
  StageScope s;
  // "own.sff" is looked for in the stage's folder, "STAGES\bg.sff" in the game folder.
  EXPECT_EQ(s.Load(Edit("BGdef", "spr", "own.sff"), "stages/sub/t.def"), 1) << s.Error();
  // The folder is recognised in capitals and with a backslash. Taken as beside the stage, the path
  // would point into stages/sub, where there is no such folder.
  EXPECT_EQ(s.Load(Edit("BGdef", "spr", "STAGES\\bg.sff"), "stages/sub/t.def"), 1) << s.Error();
  // Beside this stage the name means stages/own.sff, which does not exist; the copy in the
  // subfolder must not be picked up.
  EXPECT_EQ(s.Load(Edit("BGdef", "spr", "own.sff"), "stages/t.def"), 0);
}

TEST(Stage, MusicOnlyWithSoundAndOutsideASilentAttractMatch) {
  // A text file is no music: a load that tries it fails with its message.
  StageScope s;
  GameHooksInstall();  // the music player reads the sound switch through its hooks
  std::string text = kStage;
  CharFixtureSetKey(text, "Music", "bgmusic", "song.txt");
  CharFixtureSetKey(text, "Music", "bgvolume", "12");
  EXPECT_EQ(s.Load(text), 1) << "sound is off";
  Game->sound.soundEnabled = 1;
  EXPECT_EQ(s.Load(text), 0);
  EXPECT_NE(s.Error().find("Music file not supported: song.txt"), std::string::npos) << s.Error();
  Game->match.demoMode = 1;
  EXPECT_EQ(s.Load(text), 1) << "an attract match without fight music";
  // The volume offset is read even though the music was passed over.
  EXPECT_EQ(s.S().music.volumeOffset, 12);
  // Past twice the volume scale either way an offset sounds the same: it is held there.
  for (const auto &[given, held] : {std::pair{"-512", -512}, {"2147483647", 512}, {"-2147483648", -512}}) {
    // Attract mode is still on, so these loads succeed in spite of song.txt. -512 is the edge
    // itself and is kept; the two int extremes are pulled in to 512 and -512.
    CharFixtureSetKey(text, "Music", "bgvolume", given);
    EXPECT_EQ(s.Load(text), 1);
    EXPECT_EQ(s.S().music.volumeOffset, held) << given;
  }
  // Leaving attract mode makes the load try music again; sound is still on from above.
  Game->match.demoMode = 0;
  TextCopy(Game->stageMusicFile, kPathMax, "other.txt");
  // With the stage's own tune gone, the failure has to come from the chosen file.
  CharFixtureDropKey(text, "Music", "bgmusic");
  EXPECT_EQ(s.Load(text), 0) << "the chosen music comes first";
  EXPECT_NE(s.Error().find("other.txt"), std::string::npos) << s.Error();
}

TEST(Stage, AFailingHelperRecordFailsTheLoad) {
  StageScope s;
  // The failure is forced at one step inside the creation of a record, after the stage's other
  // groups have been read from a valid text.
  PlayerCreateFailStepForTests = kPlayerCreateTargets;
  EXPECT_EQ(s.Load(kStage), 0);
  EXPECT_NE(s.Error().find("\nCan't create helper characters"), std::string::npos) << s.Error();
  PlayerCreateFailStepForTests = 0;
  // The same scope is used on purpose, with no unload between: records left by the failed load
  // must not stand in the way of the next one.
  EXPECT_EQ(s.Load(kStage), 1) << "a second load starts the table anew";
  EXPECT_EQ(Game->debug.debugPlayer, 0);
}

}  // namespace
