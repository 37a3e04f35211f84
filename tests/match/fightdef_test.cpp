// The fight screen definition on the test motif's files: the whole load with
// its log lines, every required group and file, sound switched off, the two
// forms of [Combo], the round texts' presets and formats, the bounds of the
// values that later code divides by, and freeing twice.
#include <gtest/gtest.h>

#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/support/motifwrite.h"
#include "tests/support/tempdir.h"

namespace {

// Holds one started game in a temporary folder of its own. A test edits the text in motif, calls
// Load to write and read it, then checks Game through F, Log and Error. Members are built in the
// order written, so dir has to come before in, which enters its path; the game starts after both.
struct FightScope {
  TestTempDir dir;
  TestChdir in{dir.path};
  MotifFixture motif = MotifFixtureMake();

  // The log is reset before the game starts, so a scope begins with no log state from the one
  // before. EXPECT is used because the fatal ASSERT forms return from the function, which a
  // constructor does not allow.
  FightScope() {
    LogResetForTests();
    EXPECT_TRUE(MotifFixtureGameStart());
  }
  ~FightScope() {
    MotifFixtureGameEnd();
    LogResetForTests();
    // These two globals live outside Game, so ending the game does not reset them. The broken
    // animation case below leaves text in LibErrorText, which the next scope would otherwise start
    // with.
    LibErrorText[0] = 0;
    LibOutOfMemory = 0;
  }
  // A copy would run the destructor a second time and end the same game twice.
  FightScope(const FightScope &) = delete;
  FightScope &operator=(const FightScope &) = delete;

  // Writes motif as it stands now, so edits to it must come before this call. The path given to
  // FightDefLoad is relative and resolves through the change into dir. Returns the loader's
  // result, 1 on success and 0 on failure.
  int Load() {
    EXPECT_TRUE(MotifFixtureWriteFolder(motif, dir.File("data")));
    return FightDefLoad("data/fight.def");
  }
  std::string Log() const { return TestReadFile(dir.File("korva.log")); }
  std::string Error() const { return GameErrorText(); }
  // A reference into Game, so it must not outlive the scope. It stays usable after FightDefFree,
  // which clears the pointers but leaves the structure in place.
  FightDef &F() const { return Game->fightDef; }
};

TEST(FightDef, LoadsEveryGroupWithItsLogLines) {
  FightScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  // The block is searched for inside the log, so lines written before it do not matter. It stops
  // at the explod allocation, whose outcome is not compared here.
  EXPECT_NE(s.Log().find("    Opening fight data file data/fight.def...OK\n"
                         "    Reading [Files]...OK\n"
                         "    Loading fonts...OK\n"
                         "    Load fight anim...OK\n"
                         "    Reading [Lifebar]...[Turns Lifebar]...[Simul Lifebar]...[Powerbar]...\n"
                         "    [Face]...[Simul Face]...[Turns Face]...\n"
                         "    [Name]...[Simul Name]...[Turns Name]...\n"
                         "    [Time]...[Combo]...[Round]...[WinIcon]...OK\n"
                         "    Allocating explods..."),
            std::string::npos)
      << s.Log();
  FightDef &f = s.F();
  EXPECT_NE(f.sprites, nullptr);
  EXPECT_NE(f.fightfxSprites, nullptr);
  EXPECT_NE(f.fightfxAnims, nullptr);
  EXPECT_NE(f.anims, nullptr);
  EXPECT_NE(f.fonts[0], nullptr);
  EXPECT_NE(f.fonts[1], nullptr);
  EXPECT_EQ(f.fonts[2], nullptr);
  EXPECT_EQ(f.sounds, nullptr) << "sound is off";
  EXPECT_EQ(f.commonSounds, nullptr);
  EXPECT_EQ(f.fightfxScale, 0.5f);
  // The load also allocates these two, though they belong to Game and not to the definition;
  // FightDefFree releases them again.
  EXPECT_NE(Game->explods, nullptr);
  EXPECT_NE(Game->sysExplods, nullptr);

  // A sample of every kind of record.
  EXPECT_EQ(f.lifebar[0].posX, 140);
  // A negative end makes the bar run leftwards from its position: 140 - 127 puts the far end at x
  // 13.
  EXPECT_EQ(f.lifebar[0].rangeEnd, -127);
  EXPECT_EQ(f.lifebar[0].front.kind, kElemSprite);
  EXPECT_EQ(f.lifebar[0].front.facing, -1);
  EXPECT_EQ(f.simulLifebar[3].posY, 18);
  EXPECT_EQ(f.powerCounter[1].offsetX, 104);
  EXPECT_EQ(f.powerbar[0].mid.kind, kElemNone);
  EXPECT_EQ(f.levelSnd[2].group, 0);
  EXPECT_EQ(f.levelSnd[2].number, 2);
  // A group of -1 marks a sound that was not given.
  EXPECT_EQ(f.levelSnd[4].group, -1);
  EXPECT_EQ(f.face.bg[1][0].subRef, 0) << "p2.bg names sprite 3,0";
  EXPECT_EQ(f.face.bg[1][0].facing, -1);
  EXPECT_EQ(f.simulFace.posY[3], 30);
  EXPECT_EQ(f.teammate[0].spacingX, 12);
  EXPECT_EQ(f.teammate[0].ko.subRef, 2);
  EXPECT_EQ(f.teammate[1].spacingX, -12);
  EXPECT_EQ(f.simulName.name[3].fontAlign, -1);
  EXPECT_EQ(f.time.framesPerCount, 60);
  EXPECT_EQ(f.time.counter.ref, 1);
  EXPECT_EQ(f.winIcon.icon[0][kWinIconThrow].subRef, 5);
  EXPECT_EQ(f.winIcon.icon[1][kWinIconSpecial].kind, kElemNone);
  EXPECT_EQ(f.winIcon.iconOffsetX[1], 9);
  EXPECT_EQ(f.winIcon.useIconUpTo, 4);
  EXPECT_EQ(f.matchWins, 2);
}

// Each required group and file, one missing at a time: its own message.
TEST(FightDef, EveryRequiredPartHasItsMessage) {
  // A row sets either group or key and leaves the other null. The snd and common.snd rows fail
  // although sound is off in this test, because the keys are demanded even when the files are not
  // opened.
  const struct {
    const char *group;  // dropped whole, or
    const char *key;    // this key of [Files] dropped
    const char *message;
  } cases[] = {
      {"Files", nullptr, "Missing files info"},
      {"Lifebar", nullptr, "Missing lifebar info"},
      {"Turns Lifebar", nullptr, "Missing turns lifebar info"},
      {"Simul Lifebar", nullptr, "Missing simul lifebar info"},
      {"Powerbar", nullptr, "Missing Powerbar info"},
      {"Face", nullptr, "Missing face info"},
      {"Simul Face", nullptr, "Missing simul face info"},
      {"Turns Face", nullptr, "Missing turns face info"},
      {"Name", nullptr, "Missing name info"},
      {"Simul Name", nullptr, "Missing simul name info"},
      {"Turns Name", nullptr, "Missing turns name info"},
      {"Time", nullptr, "Missing time info"},
      {"Combo", nullptr, "Missing combo info"},
      {"Round", nullptr, "Missing round info"},
      {"WinIcon", nullptr, "Missing winicon info"},
      {nullptr, "sff", "Can't read Files|sff"},
      {nullptr, "snd", "Can't read Files|snd"},
      {nullptr, "fightfx.sff", "Can't read Files|fightfx.sff"},
      {nullptr, "fightfx.air", "Can't read Files|fightfx.air"},
      {nullptr, "common.snd", "Can't read Files|common.snd"},
  };
  for (const auto &c : cases) {
    // A new scope per row restores the full motif, so an earlier row's dropped part cannot cause
    // the failure seen here.
    FightScope s;
    if (c.group) CharFixtureDropGroup(s.motif.fight, c.group);
    if (c.key) CharFixtureDropKey(s.motif.fight, "Files", c.key);
    EXPECT_EQ(s.Load(), 0) << c.message;
    EXPECT_EQ(s.Error(), c.message);
  }
}

TEST(FightDef, FilesThatDoNotLoad) {
  {
    FightScope s;
    // Calls the loader directly, with no motif folder written, so there is no file to open.
    EXPECT_EQ(FightDefLoad("data/none.def"), 0);
    EXPECT_EQ(s.Error(), "Can't open data/none.def");
  }
  {
    FightScope s;
    CharFixtureSetKey(s.motif.fight, "Files", "sff", "gone.sff");
    EXPECT_EQ(s.Load(), 0);
    // The message carries the name as the key gives it, without the data folder in front.
    EXPECT_EQ(s.Error(), "Can't find file gone.sff");
  }
  {
    FightScope s;
    // The extra file is written along with the motif, so it is found and fails on its contents:
    // "Can't load" instead of "Can't find".
    s.motif.extra.push_back({"broken.sff", "not an archive"});
    CharFixtureSetKey(s.motif.fight, "Files", "fightfx.sff", "broken.sff");
    EXPECT_EQ(s.Load(), 0);
    EXPECT_EQ(s.Error(), "Can't load broken.sff");
  }
  {
    // The animation failure is added to the text, with nothing older before it.
    FightScope s;
    // Plants an old message. The expected text starts with the line break that precedes the added
    // line, which proves the load emptied the buffer first.
    TextCopy(GameErrorText(), kErrorTextSize, "Cannot find parameter: motif");
    s.motif.fight += "[Begin Action 101]\nClsn2: 0\n0,0, 0,0, 1\n";
    EXPECT_EQ(s.Load(), 0);
    EXPECT_EQ(s.Error(), "\nError loading anim in Files");
    // The loader's own detail goes to LibErrorText, while the game's message names just the group.
    EXPECT_NE(std::string(LibErrorText), "");
  }
}

// With sound on both sound files load; off, they must still be named.
TEST(FightDef, SoundFilesLoadOnlyWhileSoundIsOn) {
  {
    FightScope s;
    // Sound has to be open before Load, since the load decides then whether to read the sound
    // files.
    ASSERT_EQ(SndOpen(4), 1);
    EXPECT_EQ(s.Load(), 1) << s.Error();
    EXPECT_NE(s.F().sounds, nullptr);
    EXPECT_NE(s.F().commonSounds, nullptr);
    // The sounds are released while the sound system is still open, ahead of SndClose.
    FightDefFree();
    SndClose();
  }
  {
    FightScope s;
    CharFixtureSetKey(s.motif.fight, "Files", "snd", "nowhere.snd");
    EXPECT_EQ(s.Load(), 1) << "with sound off a sound file is not looked for";
  }
}

TEST(FightDef, ComboSharedAndPerSide) {
  {
    FightScope s;
    // The shared form gives one position for both sides, and side 2 gets its mirror image at width
    // - 1 - x: 319 - 20 = 299. The start at -40 becomes 359 in the same way, and y is kept.
    CharFixtureSetKey(s.motif.fight, "Combo", "pos", "20,70");
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const FightComboDef *c = s.F().combo;
    EXPECT_EQ(c[0].posX, 20);
    EXPECT_EQ(c[1].posX, 299);
    EXPECT_EQ(c[1].posY, 70);
    EXPECT_EQ(c[0].startX, -40);
    EXPECT_EQ(c[1].startX, ScreenTargetWidth + 40 - 1);
    EXPECT_EQ(c[0].counter.fontAlign, 1);
    EXPECT_EQ(c[0].text.fontAlign, 1);
    EXPECT_EQ(c[1].counter.fontAlign, -1);
    EXPECT_EQ(c[1].text.fontAlign, -1);
    EXPECT_EQ(c[1].displayTime, 90);
    EXPECT_EQ(c[1].counterShake, 1);
    EXPECT_STREQ(c[0].counterFormat, "%i") << "an empty counter text counts the hits";
    EXPECT_STREQ(c[1].textFormat, "Hits");
    EXPECT_NE(c[0].counter.elemId, c[1].counter.elemId) << "each side shows an element of its own";
  }
  {
    FightScope s;
    // The old group goes first so that the file holds a single [Combo], now with team1 and team2
    // keys. Side 2's values are taken as written here, not mirrored.
    CharFixtureDropGroup(s.motif.fight, "Combo");
    s.motif.fight +=
        "[Combo]\nteam1.pos = 5,60\nteam1.counter.font = 0,0,1\nteam1.counter.text = \"%i!\"\n"
        "team2.pos = 300,60\nteam2.start.x = 340\nteam2.displaytime = 30\n";
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const FightComboDef *c = s.F().combo;
    EXPECT_EQ(c[0].posX, 5);
    EXPECT_EQ(c[0].startX, 0) << "the per-side form has no defaults";
    EXPECT_EQ(c[0].displayTime, 0);
    EXPECT_STREQ(c[0].counterFormat, "%i!");
    EXPECT_EQ(c[0].counter.fontAlign, 1);
    EXPECT_EQ(c[1].posX, 300);
    EXPECT_EQ(c[1].startX, 340);
    EXPECT_EQ(c[1].displayTime, 30);
  }
}

TEST(FightDef, RoundTextsPresetsAndTimes) {
  {
    FightScope s;
    // The doubled percent sign is loaded as a single one, leaving a %i to be filled with the round
    // number when the text is drawn.
    CharFixtureSetKey(s.motif.fight, "Round", "round.default.text", "\"Round %%i\"");
    CharFixtureSetKey(s.motif.fight, "Round", "KO.time", "5");
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const FightRoundDef &r = s.F().round;
    EXPECT_STREQ(r.roundDefault.text, "Round %i");
    EXPECT_EQ(r.roundSndTime, 45);
    EXPECT_EQ(r.roundSnd[2].number, 2);
    EXPECT_EQ(r.roundSnd[3].group, -1);
    EXPECT_STREQ(r.fightElem.text, "Go!");
    EXPECT_EQ(r.fightSndTime, 40) << "the sound time follows its time";
    EXPECT_EQ(r.overHitTime, 10);
    // KO.time 5 is added to the hit time 10, giving 15. In the next case there is no KO.time, so
    // the hit time 7 stands alone.
    EXPECT_EQ(r.koTime, 15) << "counted from the hit";
    EXPECT_EQ(r.koSndTime, 15);
    EXPECT_EQ(r.slowTime, 60);
    EXPECT_EQ(r.overTime, 210);
    EXPECT_STREQ(r.winElem.text, "%s wins") << "formats are kept as read";
  }
  {
    // Without their keys "fight" and "KO" keep their preset texts at the centre.
    FightScope s;
    // [Round] is required, so a small one replaces the full group instead of leaving it out.
    CharFixtureDropGroup(s.motif.fight, "Round");
    s.motif.fight += "[Round]\nfight.anim = 100\nover.hittime = 7\n";
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const FightRoundDef &r = s.F().round;
    EXPECT_EQ(r.fightElem.kind, kElemAnim);
    EXPECT_STREQ(r.fightElem.text, "Fight!");
    EXPECT_EQ(r.fightElem.offsetX, 320);
    EXPECT_EQ(r.fightElem.offsetY, 240);
    // A preset text does not make an element visible: with no key to give it a kind, it stays at
    // none.
    EXPECT_EQ(r.koElem.kind, kElemNone);
    EXPECT_STREQ(r.koElem.text, "K.O");
    EXPECT_EQ(r.winElem.offsetX, 320);
    EXPECT_EQ(s.F().matchWins, 2);
    EXPECT_EQ(s.F().matchMaxDrawGames, 1);
    EXPECT_EQ(r.startWaitTime, 30);
    EXPECT_EQ(r.introTime, 70);
    EXPECT_EQ(r.winTime, 60);
    EXPECT_EQ(r.overWinTime, 45);
    EXPECT_EQ(r.koTime, 7);
    EXPECT_EQ(r.fightSnd.group, -1);
  }
}

// Values that later code divides by, or indexes with, stay in range.
TEST(FightDef, BoundedValues) {
  FightScope s;
  CharFixtureSetKey(s.motif.fight, "Time", "framespercount", "0");
  CharFixtureSetKey(s.motif.fight, "Round", "match.wins", "-3");
  CharFixtureSetKey(s.motif.fight, "WinIcon", "useiconupto", "20");
  // This group is optional. Without it the scale falls back to 1, where the motif's own file gives
  // 0.5.
  CharFixtureDropGroup(s.motif.fight, "fightfx");
  ASSERT_EQ(s.Load(), 1) << s.Error();
  EXPECT_EQ(s.F().time.framesPerCount, 1);
  EXPECT_EQ(s.F().matchWins, 1);
  EXPECT_EQ(s.F().winIcon.useIconUpTo, 9);
  EXPECT_EQ(s.F().fightfxScale, 1.0f);
}

// The keys bg0 and bg fill the same slot, bg0 first. A bg that has no sprite is dropped whole, so
// its facing of -1 does not reach the element already read from bg0.
TEST(FightDef, FaceBackgroundReadOverTheFirstOnlyWhenItShowsSomething) {
  FightScope s;
  CharFixtureSetKey(s.motif.fight, "Face", "p1.bg0.spr", "3,1");
  CharFixtureSetKey(s.motif.fight, "Face", "p2.bg0.spr", "3,1");
  CharFixtureDropKey(s.motif.fight, "Face", "p2.bg.spr");
  ASSERT_EQ(s.Load(), 1) << s.Error();
  EXPECT_EQ(s.F().face.bg[0][0].subRef, 0) << "p1.bg.spr 3,0 read over p1.bg0";
  EXPECT_EQ(s.F().face.bg[1][0].subRef, 1) << "p2.bg gives only a facing: p2.bg0 stays";
  EXPECT_EQ(s.F().face.bg[1][0].facing, 0);
}

TEST(FightDef, FreeingTwiceFreesOnce) {
  FightScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  FightDefFree();
  EXPECT_EQ(s.F().sprites, nullptr);
  EXPECT_EQ(s.F().fonts[0], nullptr);
  EXPECT_EQ(Game->explods, nullptr);
  EXPECT_EQ(Game->sysExplods, nullptr);
  // Passes by returning normally. The pointers cleared by the first call are what keep this one
  // from releasing the same memory again.
  FightDefFree();
}

}  // namespace
