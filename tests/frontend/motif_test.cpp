// The motif on the test motif's files: the whole load with its log lines and
// assets, the coordinate space, every failure with its message, the victory
// background that may fail, sound on and off, unloading and reloading, font
// references and motif text.
#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "tests/app/app_test_util.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

// The block is searched for as one string, so the order of the load steps is pinned and no line
// may appear between them. With sound on, a "Load system snd" line would follow the sprite line
// and break the match, which is why this text holds for a load with sound off. The five
// backgrounds report on a single line that gets its OK at the end.
const char kLoadLog[] =
    "  Load system file system.def...OK\n"
    "  Load system spr...OK\n"
    "  Load system fonts...OK\n"
    "  Load system anim...OK\n"
    "  Load [Title Info]...OK\n"
    "  Load [Option Info]...OK\n"
    "  Load [Select Info]...OK\n"
    "  Load [VS Screen]...OK\n"
    "  Load [Victory Screen]...OK\n"
    "  Load [Demo Mode]...OK\n"
    "  Load [Continue Screen]...OK\n"
    "  Load [Game Over Screen]...OK\n"
    "  Load [Win Screen]...OK\n"
    "  Load [Survival Results Screen]...OK\n"
    "  Load [Default Ending]...OK\n"
    "  Load [End Credits]...OK\n"
    "  Load TitleBG...VersusBG...VictoryBG...SelectBG...OptionBG...OK\n"
    "  Loading fight data\n"
    "    Opening fight data file data/fight.def...OK\n";

TEST(Motif, LoadsEverythingItNamesWithItsLogLines) {
  MotifScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  const std::string log = s.Log();
  EXPECT_NE(log.find(kLoadLog), std::string::npos) << log;
  // Looked for on its own because the log between opening the fight file and this line is not
  // pinned here.
  EXPECT_NE(log.find("    Allocating explods...  Fight data loaded OK\n"), std::string::npos) << log;

  const MotifAssets &m = Game->motif;
  EXPECT_NE(m.sprites, nullptr);
  EXPECT_STREQ(m.spritesPath, "data/system.sff");
  EXPECT_EQ(m.sounds, nullptr) << "sound is off";
  EXPECT_STREQ(m.soundsPath, "");
  EXPECT_NE(m.anims, nullptr);
  EXPECT_NE(m.fonts[0], nullptr);
  EXPECT_NE(m.fonts[1], nullptr);
  EXPECT_EQ(m.fonts[2], nullptr);
  for (BGSet *bg : m.backgrounds) EXPECT_NE(bg, nullptr);
  EXPECT_STREQ(m.music[kMotifMusicTitle].fileName, "title.ogg");
  EXPECT_EQ(m.music[kMotifMusicTitle].loop, 0);
  EXPECT_STREQ(m.music[kMotifMusicSelect].fileName, "select.ogg");
  EXPECT_EQ(m.music[kMotifMusicSelect].loop, 1);
  EXPECT_STREQ(m.music[kMotifMusicVersus].fileName, "");
  EXPECT_STREQ(m.music[kMotifMusicVictory].fileName, "victory.ogg");
  EXPECT_STREQ(Game->selectInfo.selectFile, "select.def");
  EXPECT_STREQ(Game->logoStoryboard, "logo.def");
  EXPECT_STREQ(Game->introStoryboard, "intro.def");
  EXPECT_NE(Game->fightDef.sprites, nullptr);
  EXPECT_NE(Game->sysExplods, nullptr);
}

TEST(Motif, CoordinateSpace) {
  // The expected numbers follow from the width: the scale is 640 / width on both axes, the centre
  // is half the size less 1, and offsetY is 239 - centreY * scale. For 320,240 that is scale 2,
  // centre 159,119 and offset 239 - 238 = 1. A lone "400" keeps a height of 240 and gives scale
  // 1.6, and "0,0" is raised to 1 by 1, so the scale ends at 640 instead of dividing by zero.
  struct Case {
    const char *localcoord;  // null: no [Info] group
    float width, height, centreX, centreY, scale, offsetY;
  };
  const Case cases[] = {
      {"320,240", 320, 240, 159, 119, 2.0f, 239 - 119 * 2.0f},
      {"640,360", 640, 360, 319, 179, 1.0f, 239 - 179},
      {"0,0", 1, 1, 0, 0, 640.0f, 239},
      {"400", 400, 240, 199, 119, 1.6f, 239 - 119 * 1.6f},
      {nullptr, 320, 240, 159, 119, 2.0f, 239 - 119 * 2.0f},
  };
  for (const Case &c : cases) {
    MotifScope s;
    if (c.localcoord) {
      CharFixtureSetKey(s.motif.system, "Info", "localcoord", c.localcoord);
    } else {
      CharFixtureDropGroup(s.motif.system, "Info");
    }
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const LocalCoord &k = Game->motif.coord;
    const char *name = c.localcoord ? c.localcoord : "no [Info]";
    EXPECT_EQ(k.width, c.width) << name;
    EXPECT_EQ(k.height, c.height) << name;
    EXPECT_EQ(k.centreX, c.centreX) << name;
    EXPECT_EQ(k.centreY, c.centreY) << name;
    EXPECT_EQ(k.scaleX, c.scale) << name;
    EXPECT_EQ(k.scaleY, c.scale) << name;
    EXPECT_EQ(k.offsetY, c.offsetY) << name;
  }
  // Without [Info] the space it had stays.
  MotifScope s;
  CharFixtureDropGroup(s.motif.system, "Info");
  // Set before the load and unlike the 320 by 240 of the table, so a load that wrote a default
  // size would show. A width of 640 gives the scale of 1 checked below.
  GameCoordMake(&Game->motif.coord, 640, 480);
  ASSERT_EQ(s.Load(), 1) << s.Error();
  EXPECT_EQ(Game->motif.coord.width, 640.0f);
  EXPECT_EQ(Game->motif.coord.scaleX, 1.0f);
}

// Each way the load fails, with the message it leaves.
TEST(Motif, EveryFailureHasItsMessage) {
  // One way to spoil the motif: an edit applied to the fixture's text before it is loaded, and the
  // exact error text expected. The lambdas capture nothing, since they must convert to a plain
  // function pointer.
  struct Case {
    const char *what;
    void (*spoil)(MotifFixture &m);
    const char *message;
  };
  const Case cases[] = {
      {"no file", [](MotifFixture &m) { m.system.clear(); }, "Can't open data/system.def"},
      {"no [Files]", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "Files"); }, "Can't access [Files] group"},
      {"no spr", [](MotifFixture &m) { CharFixtureDropKey(m.system, "Files", "spr"); },
       "Missing spr specification in [Files]"},
      {"spr not there", [](MotifFixture &m) { CharFixtureSetKey(m.system, "Files", "spr", "gone.sff"); },
       "Can't find file gone.sff"},
      {"spr broken",
       [](MotifFixture &m) {
         // The file exists but its content cannot be used, so the message is "Can't load", where a
         // file that is absent gives "Can't find file".
         m.extra.push_back({"broken.sff", "PardovexSpr but no more"});
         CharFixtureSetKey(m.system, "Files", "spr", "broken.sff");
       },
       "Can't load broken.sff"},
      {"no fight", [](MotifFixture &m) { CharFixtureDropKey(m.system, "Files", "fight"); },
       "Missing fight specification in [Files]"},
      {"no select", [](MotifFixture &m) { CharFixtureDropKey(m.system, "Files", "select"); },
       "Missing select specification in [Files]"},
      {"empty select", [](MotifFixture &m) { CharFixtureSetKey(m.system, "Files", "select", ""); },
       "Missing select specification in [Files]"},
      {"bad action", [](MotifFixture &m) { m.system += "[Begin Action 11]\nClsn2: 0\n0,0, 0,0, 1\n"; }, "Error loading anim"},
      {"no [Title Info]", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "Title Info"); },
       "Can't access [Title Info] group"},
      {"no [Option Info]", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "Option Info"); },
       "Can't access [Option Info] group"},
      {"no [Select Info]", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "Select Info"); },
       "Can't access [Select Info] group"},
      {"no [VS Screen]", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "VS Screen"); },
       "Can't access [VS Screen] group\n"},
      {"no TitleBG", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "TitleBGDef"); }, "Error loading TitleBG"},
      {"no VersusBG", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "VersusBGDef"); },
       "Error loading VersusBG"},
      {"no SelectBG", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "SelectBGDef"); },
       "Error loading SelectBG"},
      {"no OptionBG", [](MotifFixture &m) { CharFixtureDropGroup(m.system, "OptionBG back"); },
       "Error loading OptionBG"},
      {"fight not there", [](MotifFixture &m) { CharFixtureSetKey(m.system, "Files", "fight", "nofight.def"); },
       "Can't find file nofight.def\nError loading fight data: nofight.def"},
      {"fight fails", [](MotifFixture &m) { CharFixtureDropGroup(m.fight, "Round"); },
       "Missing round info\nError loading fight data: fight.def"},
  };
  // A new scope for each row keeps one row's damage out of the next.
  for (const Case &c : cases) {
    MotifScope s;
    // A text left over from earlier steps of start-up must not stand in for the reason.
    TextCopy(GameErrorText(), kErrorTextSize, "Cannot find parameter: motif");
    c.spoil(s.motif);
    EXPECT_EQ(s.Load(), 0) << c.what;
    // The whole text is compared, so a leftover from before the load, a missing line or a stray
    // newline fails the row. A failure inside the fight data leaves two lines: the inner reason
    // first, then the motif's own line naming the fight file.
    EXPECT_EQ(s.Error(), c.message) << c.what;
  }
}

TEST(Motif, AFailingVictoryBackgroundLeavesTheScreenWithoutOne) {
  MotifScope s;
  CharFixtureDropGroup(s.motif.system, "VictoryBGDef");
  ASSERT_EQ(s.Load(), 1) << s.Error();
  EXPECT_EQ(Game->motif.backgrounds[kMotifBGVictory], nullptr);
  EXPECT_NE(Game->motif.backgrounds[kMotifBGSelect], nullptr);
  EXPECT_STREQ(LibErrorText, "");
  // The error text breaks into the progress line and ends it, and the remaining backgrounds carry
  // on from a new line up to the usual OK. The two checks before this one show that SelectBG is
  // still loaded and that no error text is left behind by a load that succeeded.
  EXPECT_NE(s.Log().find("VictoryBG...Error loading VictoryBG\nSelectBG...OptionBG...OK\n"), std::string::npos)
      << s.Log();
  // The missing victory background alone starts no reload.
  s.LogSince();
  MotifReload();
  EXPECT_EQ(s.LogSince(), "");
}

TEST(Motif, UnloadAndReload) {
  MotifScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  const MotifAssets &m = Game->motif;
  // LogSince returns what was logged since its last call, so calling it here throws away the
  // load's own lines and the next check sees the reload alone.
  s.LogSince();
  MotifReload();
  EXPECT_EQ(s.LogSince(), "") << "nothing was unloaded";

  MotifUnload();
  // Backgrounds go before the sprites, and the reload further down takes them in the opposite
  // order, sprites first. No sound data is mentioned because this load ran with sound off.
  EXPECT_EQ(s.LogSince(), "Unloading system background data...sprite data...OK\n");
  EXPECT_EQ(m.sprites, nullptr);
  for (BGSet *bg : m.backgrounds) EXPECT_EQ(bg, nullptr);
  EXPECT_NE(m.anims, nullptr) << "animations, fonts and the grid stay";
  EXPECT_NE(m.fonts[0], nullptr);
  EXPECT_NE(Game->selectInfo.grid, nullptr);

  MotifReload();
  EXPECT_EQ(s.LogSince(), "Reloading system sprite data...Reloading system background data...OK\n");
  EXPECT_NE(m.sprites, nullptr);
  for (BGSet *bg : m.backgrounds) EXPECT_NE(bg, nullptr);
  // With everything back in place a further reload has nothing to do and logs nothing, so calling
  // it twice is harmless.
  MotifReload();
  EXPECT_EQ(s.LogSince(), "");
}

TEST(Motif, AReloadThatFailsIsFatal) {
  const struct {
    const char *removed;  // the file taken away after the unload
    const char *message;
  } cases[] = {{"data/system.sff", "Out of memory loading system file data/system.sff"},
               {"data/system.def", "Out of memory loading system file system.def"}};
  for (const auto &c : cases) {
    MotifScope s;
    ASSERT_EQ(s.Load(), 1) << s.Error();
    MotifUnload();
    // The file has to go after the load has succeeded, as the reload reads it from disk again.
    // Removing the sprite file makes the sprite step fail; removing system.def lets the sprites
    // load and stops at the backgrounds.
    std::filesystem::remove(s.dir.File(c.removed));
    // The hook must be in place before the reload: it turns the fatal exit into a FatalExit
    // exception, which the test can catch and read. If MotifReload returns normally instead, the
    // ADD_FAILURE after it reports that.
    FatalHook hook;
    try {
      MotifReload();
      ADD_FAILURE() << "no fatal exit";
    } catch (const FatalExit &fatal) {
      EXPECT_NE(fatal.message.find(c.message), std::string::npos) << fatal.message;
    }
  }
  // A background that no longer loads.
  MotifScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  MotifUnload();
  CharFixtureDropGroup(s.motif.system, "SelectBG back");
  // Load has already been called, so the edited text must be written out by hand for the reload to
  // find it. The background's definition group is still there; losing its "back" element group is
  // enough to make the reload fail.
  s.Write();
  FatalHook hook;
  try {
    MotifReload();
    ADD_FAILURE() << "no fatal exit";
  } catch (const FatalExit &fatal) {
    EXPECT_NE(fatal.message.find("Error reloading SelectBG"), std::string::npos) << fatal.message;
  }
}

TEST(Motif, SoundsOnlyWhileSoundIsOn) {
  {
    MotifScope s;
    // Sound has to be open before the load, because the load decides by it whether to read the
    // sound file and keep its path.
    ASSERT_EQ(SndOpen(4), 1);
    ASSERT_EQ(s.Load(), 1) << s.Error();
    EXPECT_NE(s.Log().find("  Load system spr...OK\n  Load system snd...OK\n"), std::string::npos) << s.Log();
    EXPECT_NE(Game->motif.sounds, nullptr);
    EXPECT_STREQ(Game->motif.soundsPath, "data/system.snd");
    // The motif and the fight data are freed by hand while sound is still open. Leaving this to
    // the end of the scope would put it after SndClose.
    MotifFree();
    FightDefFree();
    SndClose();
  }
  {
    // Off: the key is not even read, and no path is kept to reload from.
    MotifScope s;
    CharFixtureSetKey(s.motif.system, "Files", "snd", "nowhere.snd");
    ASSERT_EQ(s.Load(), 1) << s.Error();
    EXPECT_EQ(s.Log().find("Load system snd"), std::string::npos);
    EXPECT_STREQ(Game->motif.soundsPath, "");
    MotifUnload();
    s.LogSince();
    MotifReload();
    EXPECT_EQ(s.LogSince().find("sound"), std::string::npos);
  }
}

TEST(Motif, FontReferences) {
  // A font reference reads as font, bank, align, r, g, b, and the values left out keep bank 0,
  // align 0 and colours of 256. For "9, 3, 1, 200" that gives font 9, bank 3, align 1 and colour
  // 200,256,256. An index out of range, such as 12 or -4, becomes -1 while the reference still
  // counts as given and its align is kept. Text that is no number counts as not given.
  struct Case {
    const char *value;  // null: the key is absent
    int given;
    MotifFontParam param;
  };
  const Case cases[] = {
      {"3", 1, {3, 0, 0, 0, 256, 256, 256}},
      {"12,0,1", 1, {-1, 0, 0, 1, 256, 256, 256}},
      {"-4", 1, {-1, 0, 0, 0, 256, 256, 256}},
      {"2,1,-1,10,20,30", 1, {2, 0, 1, -1, 10, 20, 30}},
      {"9, 3, 1, 200", 1, {9, 0, 3, 1, 200, 256, 256}},
      {"x", 0, {-1, 0, 0, 0, 256, 256, 256}},
      {nullptr, 0, {-1, 0, 0, 0, 256, 256, 256}},
  };
  for (const Case &c : cases) {
    std::string text = "[G]\n";
    if (c.value) text += std::string("k = ") + c.value + "\n";
    TextPtr parsed = ParseGroup(text, "G");
    // Filled with 7, a value no row expects, so a field the reader leaves unwritten shows up even
    // when the key is absent.
    MotifFontParam p{7, 7, 7, 7, 7, 7, 7};
    const char *name = c.value ? c.value : "absent";
    EXPECT_EQ(MotifFontParamRead(&p, parsed.get(), "k"), c.given) << name;
    EXPECT_EQ(p.font, c.param.font) << name;
    EXPECT_EQ(p.fontSet, 0) << name;
    EXPECT_EQ(p.bank, c.param.bank) << name;
    EXPECT_EQ(p.align, c.param.align) << name;
    EXPECT_EQ(p.r, c.param.r) << name;
    EXPECT_EQ(p.g, c.param.g) << name;
    EXPECT_EQ(p.b, c.param.b) << name;
  }
}

// Motif text lands at the motif position times the motif scale, at that scale.
TEST(Motif, TextIsDrawnAtMotifScale) {
  MotifScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  if (!PalGlobal) PalGlobalEffectCreate();
  ScreenTarget *target = ScreenTargetCreate(64, 48);
  ASSERT_NE(target, nullptr);
  ScreenTargetSelect(target);
  // Finds the smallest box around the lit pixels, with both corners inside it. It starts inside
  // out, at 1000 and -1, so a blank target leaves box[2] at -1, which the last check relies on.
  // Pixels are 16 bits wide while the pitch counts bytes, hence the step by rows in bytes before
  // the cast. ScreenClear(0) must come first, as any pixel other than 0 counts as lit.
  auto litBox = [&](int box[4]) {
    box[0] = box[1] = 1000;
    box[2] = box[3] = -1;
    SprImage *image = SprArchiveImage(target, 0);
    SDL_Surface *surface = ScreenTargetSurface(target, 0);
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        if (((uint16_t *)((uint8_t *)surface->pixels + y * surface->pitch))[x]) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
  };
  ScreenClear(0);
  MotifFontParam param{0, kMotifFontsMotif, 0, kFontAlignLeft, 256, 256, 256};
  MotifDrawText(&param, "a", 5, 10);
  int box[4];
  litBox(box);
  EXPECT_EQ(box[0], 10) << "x 5 at scale 2";
  EXPECT_EQ(box[2] - box[0] + 1, 6) << "a glyph 3 wide at scale 2";
  EXPECT_EQ(box[3] - box[1] + 1, 10) << "5 high at scale 2";
  // The y of 10 becomes 20 at scale 2, and the glyph's lowest row lies no further down than that:
  // y places the foot of the text, not its top.
  EXPECT_LE(box[3], 20);

  param.fontSet = kMotifFontsFight;
  ScreenClear(0);
  MotifDrawText(&param, "a", 5, 10);
  int fight[4];
  litBox(fight);
  // Only the font set has changed since the first drawing, so the same left edge shows that the
  // fight screen's fonts are drawn with the motif's scale too.
  EXPECT_EQ(fight[0], box[0]) << "the fight screen's fonts hold the same font";

  param.font = -1;
  ScreenClear(0);
  MotifDrawText(&param, "a", 5, 10);
  litBox(box);
  EXPECT_EQ(box[2], -1) << "no font draws nothing";
  // The target is deselected before it is freed, so that later drawing does not go to freed
  // memory.
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

}  // namespace
