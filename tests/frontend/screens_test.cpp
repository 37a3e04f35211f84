// The motif's screen settings read while the motif loads: the title menu's
// items and times, the versus screen's default portraits, the victory
// screen that may be absent, the attract settings, and the screens after a
// match.
#include "tests/frontend/frontend_fixture.h"

namespace {

// Each edit covers a separate rule: a fade time of 0 and an absent one both end as 1, an empty
// item name stays empty while an absent one gets its default, quotes are taken off a name, and 40
// letters are cut to 31.
TEST(MotifScreens, TitleMenu) {
  MotifScope s;
  CharFixtureSetKey(s.motif.system, "Title Info", "fadein.time", "0");
  CharFixtureDropKey(s.motif.system, "Title Info", "fadeout.time");
  CharFixtureSetKey(s.motif.system, "Title Info", "menu.itemname.training", "");
  CharFixtureSetKey(s.motif.system, "Title Info", "menu.itemname.exit", "\"Quit\"");
  CharFixtureSetKey(s.motif.system, "Title Info", "menu.itemname.watch", std::string(40, 'w'));
  CharFixtureDropKey(s.motif.system, "Title Info", "menu.boxcursor.coords");
  ASSERT_EQ(s.Load(), 1) << s.Error();
  const MotifTitleInfo &t = Game->titleInfo;
  EXPECT_EQ(t.fadeInTime, 1) << "raised to 1";
  EXPECT_EQ(t.fadeOutTime, 1);
  EXPECT_STREQ(t.itemNames[kGameModeArcade], "Story");
  EXPECT_STREQ(t.itemNames[kGameModeVersus], "VS Mode") << "an absent name keeps its default";
  EXPECT_STREQ(t.itemNames[kGameModeSurvivalCoop], "Survival Co-op");
  EXPECT_STREQ(t.itemNames[kGameModeTraining], "") << "an empty name hides the item";
  EXPECT_STREQ(t.itemNames[kGameModeExit], "Quit");
  EXPECT_EQ(std::string(t.itemNames[kGameModeWatch]), std::string(31, 'w'));
  EXPECT_EQ(t.cursorDoneSnd.number, 1);
  EXPECT_EQ(t.menuPosX, 160);
  EXPECT_EQ(t.activeItemFont.bank, 1);
  EXPECT_EQ(t.itemSpacingY, 12);
  EXPECT_EQ(t.windowMarginsY[1], 6);
  EXPECT_EQ(t.visibleItems, 6);
  EXPECT_EQ(t.boxCursorVisible, 1);
  // The key was dropped above, so these are the coordinates the loader falls back on.
  const int box[4] = {-32, -10, 32, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.boxCursorCoords[i], box[i]);
  EXPECT_EQ(Game->optionInfo.posX, 60);
  EXPECT_STREQ(Game->optionInfo.title.text, "Options");
  EXPECT_EQ(Game->optionInfo.cancelSnd.group, -1);
}

TEST(MotifScreens, TitleMenuDefaults) {
  MotifScope s;
  // Both groups are removed and put back as bare headers. Leaving them out would not do, because a
  // motif without [Title Info] or [Option Info] fails to load; an empty group is how all their
  // defaults come to light.
  CharFixtureDropGroup(s.motif.system, "Title Info");
  s.motif.system += "[Title Info]\n";
  CharFixtureDropGroup(s.motif.system, "Option Info");
  s.motif.system += "[Option Info]\n";
  ASSERT_EQ(s.Load(), 1) << s.Error();
  const MotifTitleInfo &t = Game->titleInfo;
  EXPECT_EQ(t.menuPosX, 159);
  EXPECT_EQ(t.menuPosY, 158);
  EXPECT_EQ(t.itemSpacingY, 13);
  // A font of -1 is the "no font" value, with which motif text draws nothing, so a menu without
  // font keys still loads.
  EXPECT_EQ(t.itemFont.font, -1);
  EXPECT_EQ(t.windowMarginsY[0], 12);
  EXPECT_EQ(t.windowMarginsY[1], 8);
  EXPECT_EQ(t.visibleItems, 5);
  EXPECT_EQ(t.cursorMoveSnd.group, -1);
  EXPECT_STREQ(t.itemNames[kGameModeArcade], "Arcade");
  EXPECT_EQ(Game->optionInfo.posX, 69);
  EXPECT_EQ(Game->optionInfo.posY, 50);
}

// Places, spacings and times past the content range are held at its ends,
// whatever the screen; those inside it are kept.
TEST(MotifScreens, NumbersPastTheContentRangeAreHeldAtItsEnds) {
  MotifScope s;
  CharFixtureSetKey(s.motif.system, "Title Info", "fadeout.time", "2147483647");
  // The two numbers of a pair are held separately: the first goes to the lower end while 12 passes
  // unchanged. The value -2147483648 has no positive counterpart in 32 bits, so code that limits
  // by negating the number first would overflow on it.
  CharFixtureSetKey(s.motif.system, "Title Info", "menu.item.spacing", "-2147483648,12");
  // The values 16777216 and 16777217 lie on either side of the step where holding begins to
  // matter, and both come out as kContentNumberMax.
  CharFixtureSetKey(s.motif.system, "Title Info", "menu.boxcursor.coords", "-32,2147483647,16777216,16777217");
  CharFixtureSetKey(s.motif.system, "Select Info", "cell.size", "2147483647,-16777217");
  CharFixtureSetKey(s.motif.system, "VS Screen", "time", "2147483647");
  ASSERT_EQ(s.Load(), 1) << s.Error();
  const MotifTitleInfo &t = Game->titleInfo;
  EXPECT_EQ(t.fadeOutTime, kContentNumberMax);
  EXPECT_EQ(t.itemSpacingX, -kContentNumberMax);
  EXPECT_EQ(t.itemSpacingY, 12);
  const int box[4] = {-32, kContentNumberMax, kContentNumberMax, kContentNumberMax};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.boxCursorCoords[i], box[i]) << i;
  EXPECT_EQ(Game->selectInfo.cellSizeX, kContentNumberMax);
  EXPECT_EQ(Game->selectInfo.cellSizeY, -kContentNumberMax);
  EXPECT_EQ(Game->vsScreen.time, kContentNumberMax);
}

TEST(MotifScreens, VersusScreen) {
  MotifScope s;
  // With its own sprite named, side 1 gets 5,5 and an offset of 0, though the default portrait
  // would have been placed by p1.pos. Side 2 names no sprite, so its scale goes to the default
  // portrait, 9000,1 turned to face left.
  CharFixtureSetKey(s.motif.system, "VS Screen", "p1.spr", "5,5");
  CharFixtureSetKey(s.motif.system, "VS Screen", "p2.scale", "0.5,0.75");
  // Set although the fixture also gives p2.name.pos, so both keys are present; the 240 checked
  // below comes from name.pos, not the 1 from here.
  CharFixtureSetKey(s.motif.system, "VS Screen", "p2.name.offset", "1,2");
  ASSERT_EQ(s.Load(), 1) << s.Error();
  const MotifVsScreen &v = Game->vsScreen;
  EXPECT_EQ(v.time, 120);
  EXPECT_EQ(v.fadeInTime, 0) << "no lower bound here";
  EXPECT_EQ(v.fadeOutTime, 15);
  // Side 1 names its own portrait; side 2 shows the big portrait mirrored.
  EXPECT_EQ(v.sides[0].portrait.ref, 5);
  EXPECT_EQ(v.sides[0].portrait.offsetX, 0) << "p1.pos places only the default portrait";
  const ElemDef &p2 = v.sides[1].portrait;
  EXPECT_EQ(p2.kind, kElemSprite);
  EXPECT_EQ(p2.ref, 9000);
  EXPECT_EQ(p2.subRef, 1);
  EXPECT_EQ(p2.facing, -1);
  EXPECT_EQ(p2.offsetX, 300);
  EXPECT_EQ(p2.offsetY, 30);
  EXPECT_EQ(p2.scaleX, 0.5f);
  EXPECT_EQ(p2.scaleY, 0.75f);
  EXPECT_EQ(v.sides[1].nameOffsetX, 240) << "name.pos wins over name.offset";
  EXPECT_EQ(v.sides[1].nameFont.font, 1);
  // The %i stays in the text when the motif is read. The versus screen puts the match number in
  // when it runs.
  EXPECT_STREQ(v.match.text, "Match %i");
}

TEST(MotifScreens, VictoryScreenPresentOrAbsent) {
  {
    MotifScope s;
    CharFixtureDropKey(s.motif.system, "Victory Screen", "time");
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const MotifVictoryScreen &v = Game->victoryScreen;
    // The presence of the group alone enables the screen, and a missing time falls back to 150.
    EXPECT_EQ(v.enabled, 1);
    EXPECT_EQ(v.time, 150);
    EXPECT_EQ(v.winner.portrait.subRef, 2);
    EXPECT_EQ(v.winner.nameOffsetX, 20);
    EXPECT_EQ(v.winner.nameFont.align, 1);
    EXPECT_EQ(v.winQuote.textWrap, kFontWrapWords);
    EXPECT_EQ(v.winQuote.windowX2, 300);
  }
  {
    MotifScope s;
    // A missing victory screen differs from the other optional groups: it is logged as "Couldn't
    // load", the load goes on to the next group, and the screen is marked as disabled.
    CharFixtureDropGroup(s.motif.system, "Victory Screen");
    ASSERT_EQ(s.Load(), 1) << s.Error();
    EXPECT_NE(s.Log().find("  Load [Victory Screen]...Couldn't load\n  Load [Demo Mode]"), std::string::npos)
        << s.Log();
    EXPECT_EQ(Game->victoryScreen.enabled, 0) << "never shown";
  }
}

TEST(MotifScreens, AttractMode) {
  {
    MotifScope s;
    // Turning the demo mode off affects the title wait alone, which becomes -1 instead of the 600
    // in the file. The other settings of the group are still read.
    CharFixtureSetKey(s.motif.system, "Demo Mode", "enabled", "0");
    ASSERT_EQ(s.Load(), 1) << s.Error();
    const MotifDemoMode &d = Game->match.demo;
    EXPECT_EQ(d.titleWaitTime, -1) << "title.waittime counts only when enabled";
    EXPECT_EQ(d.introWaitCycles, 2);
    EXPECT_EQ(d.selectEnabled, 1);
    EXPECT_EQ(d.fightEndTime, 1500);
    EXPECT_EQ(d.fightPlayBgm, 1);
    EXPECT_EQ(d.fightBarsDisplay, 1);
  }
  {
    MotifScope s;
    ASSERT_EQ(s.Load(), 1) << s.Error();
    EXPECT_EQ(Game->match.demo.titleWaitTime, 600);
  }
  {
    MotifScope s;
    CharFixtureDropGroup(s.motif.system, "Demo Mode");
    // A stale value from before the load, so the -1 expected afterwards can only come from the
    // load itself. This group's record is reset when the group is absent, unlike those of the
    // screens after a match.
    Game->match.demo.titleWaitTime = 5;
    ASSERT_EQ(s.Load(), 1) << s.Error();
    EXPECT_EQ(Game->match.demo.titleWaitTime, -1);
    EXPECT_EQ(s.Log().find("[Demo Mode]"), std::string::npos) << "an absent optional group is not logged";
  }
}

TEST(MotifScreens, ScreensAfterAMatch) {
  {
    MotifScope s;
    ASSERT_EQ(s.Load(), 1) << s.Error();
    GameVars &g = *Game;
    EXPECT_EQ(g.continueScreen.enabled, 1);
    EXPECT_EQ(g.continueScreen.posX, 160);
    EXPECT_STREQ(g.continueScreen.continueText.text, "Continue?");
    EXPECT_EQ(g.continueScreen.yesActive.subRef, 1);
    EXPECT_EQ(g.continueScreen.no.offsetX, 20);
    EXPECT_EQ(g.gameOverScreen.enabled, 1);
    EXPECT_STREQ(g.gameOverScreen.storyboard, "gameover.def");
    EXPECT_EQ(g.winScreen.enabled, 1);
    EXPECT_EQ(g.winScreen.winText.displayTime, -1);
    EXPECT_EQ(g.winScreen.winText.layerNo, 2);
    EXPECT_EQ(g.winScreen.poseTime, 300);
    EXPECT_EQ(g.winScreen.fadeOutTime, 64);
    EXPECT_STREQ(g.survivalResults.resultsText.text, "Rounds survived: %i") << "kept as read";
    EXPECT_EQ(g.survivalResults.roundsToWin, 5);
    // The storyboard is read even though the ending is disabled, so the name alone does not say
    // that it will be shown.
    EXPECT_EQ(g.defaultEnding.enabled, 0);
    EXPECT_STREQ(g.defaultEnding.storyboard, "ending.def");
    EXPECT_EQ(g.endCredits.enabled, 1);
    EXPECT_STREQ(g.endCredits.storyboard, "credits.def");
  }
  {
    // Absent optional groups leave their records as they were.
    MotifScope s;
    for (const char *group : {"Continue Screen", "Game Over Screen", "Win Screen", "Survival Results Screen",
                              "Default Ending", "End Credits"})
      CharFixtureDropGroup(s.motif.system, group);
    // Set by hand before the load and still 1 after it, which shows that an absent group is passed
    // over rather than reset. The continue screen, left alone here, keeps its 0 in the same way.
    Game->endCredits.enabled = 1;
    ASSERT_EQ(s.Load(), 1) << s.Error();
    EXPECT_EQ(Game->endCredits.enabled, 1);
    EXPECT_EQ(Game->continueScreen.enabled, 0);
    EXPECT_EQ(Game->continueScreen.posX, 0);
    EXPECT_EQ(s.Log().find("[Win Screen]"), std::string::npos);
  }
}

}  // namespace
