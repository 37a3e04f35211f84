// The fight screen on the test motif's fight definition with two fixture
// characters under the dummy video driver: the bar smoothing, the bars'
// clipping (mirrored, empty, huge lives), the texts the elements show, the
// win icons, the combo counters, the round announcer, a fight frame captured
// by F12 in the game loop, and the post-match screens driven by keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/support/charwrite.h"
#include "tests/support/motifwrite.h"
#include "tests/support/pngread.h"
#include "tests/support/screenloop.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

namespace {

// What the fight screen writes, recorded through the font seam.
struct DrawnText {
  std::string text;
  float x, y;
  int align;
};
std::vector<DrawnText> drawnTexts;
void RecordText(const char *text, Font *, float x, float y, float, float, int align, int, int, int, int) {
  drawnTexts.push_back({text, x, y, align});
}
bool Drew(const std::string &text) {
  for (const DrawnText &d : drawnTexts)
    if (d.text == text) return true;
  return false;
}
const DrawnText *Find(const std::string &text) {
  for (const DrawnText &d : drawnTexts)
    if (d.text == text) return &d;
  return nullptr;
}

constexpr int kHitNT = 64, kHitST = 128, kHitHT = 256;

class FightScreen : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};
  MotifFixture motif = MotifFixtureMake();

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  // Test bodies edit the motif before Start writes and loads it.
  void Start() {
    MatchFixtureStart(dir);
    ASSERT_FALSE(HasFatalFailure());
    GameVars &g = *Game;
    ASSERT_TRUE(MotifFixtureWriteFolder(motif, dir.File("data")));
    TextCopy(g.motif.motifDir, sizeof g.motif.motifDir, "data/");
    TextCopy(g.motif.motifFile, sizeof g.motif.motifFile, "system.def");
    ASSERT_EQ(MotifLoad(), 1) << GameErrorText();
    for (Team &team : g.team) team.winsNeeded = 2;
    for (auto &side : g.match.winIconKind)
      for (int32_t &k : side) k = -1;
    for (auto &side : g.match.winIconPerfect)
      for (int32_t &k : side) k = -1;
    ScreenTargetSelect(g.objects.drawTarget);
    Clear();
    drawnTexts.clear();
  }

  void TearDown() override {
    FontDrawTextHook = nullptr;
    MatchModeTickHookForTests = nullptr;
    TimerSetClock(nullptr);
    TimerInit();
    InputSetPumpHook(nullptr);
    if (Game) {
      MotifFree();
      FightDefFree();
    }
    MatchFixtureEnd();
  }

  Player *P(int n) const { return Game->players.players[n]; }
  static void Clear() {
    ScreenSetClip(0, 0, ScreenTargetWidth - 1, ScreenTargetHeight - 1);
    ScreenClear(0);
  }
  static uint16_t Pixel(int x, int y) {
    SDL_Surface *s = ScreenTargetSurface(Game->objects.drawTarget, 0);
    return ((const uint16_t *)((const uint8_t *)s->pixels + y * s->pitch))[x];
  }
  // The columns of row y with a drawn pixel, as [first, last]; {-1, -1} when none.
  static std::pair<int, int> Span(int y, int from = 0, int to = 319) {
    int first = -1, last = -1;
    for (int x = from; x <= to; x++)
      if (Pixel(x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
};

// ============================================================================
// Smoothing of the shown values
// ============================================================================

TEST_F(FightScreen, LifeFrontFallsFirstAndTheTrailFollowsOnceTheHitStatesAreLeft) {
  Start();
  Player &p = *P(1);
  p.LifeMax = 1000;
  p.LifeShown = p.LifeTrail = 1000;
  p.Life = 900;
  p.MoveType = kMoveTypeHit;
  std::vector<int> fronts;
  for (int i = 0; i < 3; i++) {
    FightLifeBarSmooth(&p);
    fronts.push_back(p.LifeShown);
  }
  // 10% of the gap plus 9 (9 x 1000 / 1000) per tick, truncated.
  EXPECT_EQ(fronts, (std::vector<int>{981, 963, 947}));
  for (int i = 0; i < 40; i++) FightLifeBarSmooth(&p);
  EXPECT_EQ(p.LifeShown, 900);
  EXPECT_EQ(p.LifeTrail, 1000) << "the trail waits while the player is being hit";
  p.StateNo = 5150;
  p.StateTime = 61;
  FightLifeBarSmooth(&p);
  EXPECT_EQ(p.LifeTrail, 990) << "lying more than 60 ticks lets the trail follow";
  p.StateNo = 0;
  p.MoveType = kMoveTypeIdle;
  FightLifeBarSmooth(&p);
  EXPECT_EQ(p.LifeTrail, 981);
  for (int i = 0; i < 200; i++) FightLifeBarSmooth(&p);
  EXPECT_EQ(p.LifeTrail, 900);

  // A gain rises by at most 40 x LifeMax / 1000 per tick; nothing moves while paused.
  p.Life = 1000;
  FightLifeBarSmooth(&p);
  EXPECT_EQ(p.LifeShown, 940);
  Game->runtime.paused = 1;
  FightLifeBarSmooth(&p);
  EXPECT_EQ(p.LifeShown, 940);
}

TEST_F(FightScreen, PowerShownClimbsAndTheLevelFollowsTheRealPower) {
  Start();
  Player &p = *P(1);
  *p.PowerRef = 1000;
  p.PowerShown = 0;
  p.PowerLevelShown = 0;
  std::vector<int> steps;
  int before = 0;
  for (int i = 0; i < 3; i++) {
    FightPowerBarSmooth(&p);
    steps.push_back(p.PowerShown - before);
    before = p.PowerShown;
    EXPECT_EQ(p.PowerLevelShown, 1) << "the level is the real power's from the first tick";
  }
  EXPECT_EQ(steps, (std::vector<int>{65, 61, 58}));
  *p.PowerRef = 100;
  FightPowerBarSmooth(&p);
  EXPECT_EQ(p.PowerShown, 100) << "a drop shows at once";
  EXPECT_EQ(p.PowerLevelShown, 0);
  Game->runtime.paused = 1;
  *p.PowerRef = 3000;
  FightPowerBarSmooth(&p);
  EXPECT_EQ(p.PowerShown, 100);
  EXPECT_EQ(p.PowerLevelShown, 3) << "the level moves even while paused";
}

// ============================================================================
// Bars
// ============================================================================

TEST_F(FightScreen, LifeBarsClipTheirFrontAndTrail) {
  Start();
  FightDef &f = Game->fightDef;
  Player &p = *P(2);
  // Side 2's bar runs from x 180 to 307 (w 127) on rows 12..17.
  struct Case {
    const char *name;
    int lifeMax, shown, trail;
    std::pair<int, int> span;
  } cases[] = {
      {"front 63 and trail to 101", 1000, 500, 800, {180, 281}},
      {"no trail behind a full front", 1000, 1000, 1000, {180, 307}},
      {"life 0 draws no front and no trail", 1000, 0, 0, {-1, -1}},
      {"a maximum of 0 draws an empty bar", 0, 500, 800, {-1, -1}},
      {"a maximum below 0 draws an empty bar", -5, 500, 800, {-1, -1}},
      {"a huge life does not overflow", 100000000, 100000000, 100000000, {180, 307}},
      {"half of a huge life", 100000000, 50000000, 50000000, {180, 243}},
  };
  for (const Case &c : cases) {
    Clear();
    p.LifeMax = c.lifeMax;
    p.LifeShown = c.shown;
    p.LifeTrail = c.trail;
    FightDrawLifeBar(&p, &f.lifebar[1], -1);
    EXPECT_EQ(Span(14, 150), c.span) << c.name;
    EXPECT_EQ(ScreenClipLeft, 0) << "the clip is restored";
    EXPECT_EQ(ScreenClipRight, 319);
  }
}

TEST_F(FightScreen, AMirroredBarFillsFromTheRightWithRightJustifiedDebugNumbers) {
  Start();
  CharFixtureSetKey(motif.fight, "Lifebar", "p1.range.x", "0,-150");
  // Rewrite with the new range.
  ASSERT_TRUE(MotifFixtureWriteFolder(motif, dir.File("data")));
  FightDefFree();
  ASSERT_EQ(FightDefLoad("data/fight.def"), 1) << GameErrorText();
  FightDef &f = Game->fightDef;
  Player &p = *P(1);
  p.LifeMax = 1000;
  p.LifeShown = 500;
  p.LifeTrail = 550;
  Game->debug.debug = 1;
  FontDrawTextHook = RecordText;
  FightDrawLifeBar(&p, &f.lifebar[0], -1);
  // x1 = -10 and x2 = 140: w 150, front 75 (frontLen 76), trail 82.
  const std::pair<int, int> span = Span(14, 0, 200);
  EXPECT_EQ(span.second, 140);
  EXPECT_EQ(span.first, 140 - 82);
  const DrawnText *life = Find("500");
  const DrawnText *diff = Find(" 50");
  ASSERT_NE(life, nullptr);
  ASSERT_NE(diff, nullptr) << "the difference is right-justified in three places";
  EXPECT_EQ(life->x, 140 - 76 + 1);
  EXPECT_EQ(life->align, kFontAlignLeft);
  EXPECT_EQ(diff->x, 140 - 82 - 11);
  EXPECT_EQ(life->y, 12 + 5);
}

TEST_F(FightScreen, PowerBarLengthAndEmptyMaximum) {
  Start();
  Player &p = *P(2);
  // Side 2's power bar: x 180..280 (101 columns), rows 220..223.
  *p.PowerMaxRef = 3000;
  p.PowerShown = 1500;
  FightDrawPowerBar(1, &p, 180, 280, -1);
  EXPECT_EQ(Span(221, 150), (std::pair<int, int>{180, 229}));
  Clear();
  *p.PowerMaxRef = 0;
  FightDrawPowerBar(1, &p, 180, 280, -1);
  EXPECT_EQ(Span(221, 150), (std::pair<int, int>{-1, -1}));
}

// ============================================================================
// Texts, timer and win icons of a whole layer
// ============================================================================

TEST_F(FightScreen, TheLayerShowsNamesPowerCounterAndAnInfiniteTimeAsTheLetterO) {
  Start();
  GameVars &g = *Game;
  g.match.timeLeft = -1;
  *P(1)->PowerRef = 2000;
  P(1)->PowerShown = 2999;
  FontDrawTextHook = RecordText;
  FightDraw(-1);
  EXPECT_TRUE(Drew("o"));
  EXPECT_TRUE(Drew("2")) << "power shown / 1000";
  EXPECT_TRUE(Drew(P(1)->Char->DisplayName));
  drawnTexts.clear();
  g.match.timeLeft = 99 * 60 + 59;
  FightDraw(-1);
  EXPECT_TRUE(Drew("99"));
  // Nothing of layer 1 in the fixture: no text at all.
  drawnTexts.clear();
  FightDraw(1);
  EXPECT_TRUE(drawnTexts.empty());
}

TEST_F(FightScreen, WinIconsShowEmptySlotsTheirKindsThePerfectMarkAndThenACounter) {
  CharFixtureSetKey(motif.fight, "WinIcon", "p1.bg0.spr", "3,1");
  CharFixtureSetKey(motif.fight, "WinIcon", "p1.iconoffset", "-20,0");
  CharFixtureSetKey(motif.fight, "WinIcon", "useiconupto", "3");
  Start();
  GameVars &g = *Game;
  MatchState &m = g.match;
  FightDef &f = g.fightDef;
  const auto drawIcons = [&] {
    Clear();
    FightDraw(-1);
  };
  // Slot i of side 1 lies at x 140 - 20 i, y 26: the empty icons (10 x 10)
  // are shown for the two wins needed, not up to useiconupto.
  drawIcons();
  EXPECT_NE(Pixel(145, 30), 0);
  EXPECT_NE(Pixel(125, 30), 0);
  EXPECT_EQ(Pixel(105, 30), 0);

  // A perfect round shows the perfect icon over the round's own.
  m.wins[0] = 1;
  m.winIconKind[0][0] = kWinIconNormal;
  drawIcons();
  const uint16_t normal = Pixel(141, 27);
  m.winIconPerfect[0][0] = kWinIconPerfect;
  drawIcons();
  const uint16_t perfect = Pixel(141, 27);
  m.winIconPerfect[0][0] = -1;
  m.winIconKind[0][0] = kWinIconPerfect;
  drawIcons();
  EXPECT_EQ(perfect, Pixel(141, 27));
  EXPECT_NE(perfect, normal);

  // Above useiconupto: the count.
  m.wins[0] = 4;
  FontDrawTextHook = RecordText;
  drawnTexts.clear();
  drawIcons();
  EXPECT_TRUE(Drew("4"));
  EXPECT_EQ(f.winIcon.useIconUpTo, 3);
}

TEST_F(FightScreen, WinIconKindsFromHitsKnockOutsAndTheirLimits) {
  Start();
  MatchState &m = Game->match;
  m.roundState = kRoundFight;
  struct Case {
    const char *name;
    int attr, kind;
  } cases[] = {{"normal throw", kHitNT, kWinIconThrow},
               {"special throw", kHitST, kWinIconSpecial},
               {"hyper throw", kHitHT, kWinIconHyper},
               {"no attribute", 0, kWinIconNormal}};
  for (const Case &c : cases) {
    m.wins[0] = 0;
    FightWinIconRecordKO(2, 1, c.attr);
    EXPECT_EQ(m.winIconKind[0][0], c.kind) << c.name;
    EXPECT_EQ(m.winIconPerfect[0][0], kWinIconPerfect) << "both players at full life";
  }
  // A teammate's KO goes to the other side; so does a KO without an attacker.
  P(1)->Life = P(1)->LifeMax - 1;
  FightWinIconRecordKO(1, 1, kHitNT);
  EXPECT_EQ(m.winIconKind[1][0], kWinIconTeammate);
  EXPECT_EQ(m.winIconPerfect[1][0], kWinIconPerfect);
  m.wins[1] = 1;
  P(2)->GetHit.LastAttacker = nullptr;
  PlayerSetLife(P(1), 0);
  EXPECT_EQ(m.winIconKind[1][1], kWinIconSuicide);
  EXPECT_EQ(FightSideIsPerfect(1), 0);
  // Nothing in state 3 or past ten wins.
  m.wins[0] = 1;
  m.roundState = kRoundOver;
  FightWinIconSet(kWinIconHyper, 1, 0);
  EXPECT_EQ(m.winIconKind[0][1], -1);
  m.roundState = kRoundFight;
  m.wins[0] = 10;
  FightWinIconSet(kWinIconHyper, 1, 0);
  FightWinIconSet(kWinIconHyper, 3, 0);
}

// ============================================================================
// Combo counters
// ============================================================================

TEST_F(FightScreen, ComboCounterSlidesInStaysAndSlidesOut) {
  Start();
  MatchState &m = Game->match;
  const FightComboDef &def = Game->fightDef.combo[0];  // pos x 10, start x -40, 90 ticks
  FightComboState &c = m.combo[0];
  FightComboAddHits(1, 1);
  EXPECT_EQ(c.shownCount, 0) << "a single hit never shows the counter";
  EXPECT_EQ(c.displayTimer, 0);
  FontDrawTextHook = RecordText;
  FightComboDraw(1);
  EXPECT_TRUE(drawnTexts.empty());
  FightComboAddHits(1, 4);
  EXPECT_EQ(c.shownCount, 5);
  EXPECT_EQ(c.x, def.startX);
  EXPECT_EQ(c.displayTimer, def.displayTime);
  c.continued = 1;
  FightComboUpdate(1);
  EXPECT_EQ(c.x, -40 + 50 / 8 + 1);
  FightComboDraw(1);
  EXPECT_TRUE(Drew("5"));
  EXPECT_TRUE(Drew("Hits"));
  // The combo ends: the counter stays for its display time, then slides out.
  int ticks = 0;
  while (c.displayTimer > 0) {
    FightComboUpdate(1);
    ticks++;
  }
  EXPECT_EQ(ticks, def.displayTime - 1);
  // In place until the last tick, which already starts the slide out.
  EXPECT_EQ(c.x, def.posX - 3);
  EXPECT_EQ(c.hits, 0);
  EXPECT_EQ(c.shownCount, 5);
  int out = 0;
  while (c.x != def.startX && out < 100) {
    FightComboUpdate(1);
    out++;
  }
  EXPECT_EQ(out, 16) << "3 units of a 320-wide screen per tick over 47";
  EXPECT_EQ(c.shownCount, 0);
  FightComboAddHits(1, 1200);
  EXPECT_EQ(c.shownCount, 999);
  FightComboAddHits(0, 5);
  FightComboAddHits(3, 5);
}

TEST_F(FightScreen, DownloadedFormatsPrintStrayConversionsAsWritten) {
  CharFixtureSetKey(motif.fight, "Combo", "text.text", "\"%n%s\"");
  CharFixtureSetKey(motif.fight, "Round", "win.text", "\"%s %n%x wins\"");
  Start();
  GameVars &g = *Game;
  FightComboAddHits(2, 3);
  FontDrawTextHook = RecordText;
  FightComboDraw(2);
  EXPECT_TRUE(Drew("%n%s"));
  EXPECT_TRUE(Drew("3"));

  // The round texts: "Round %i" in round 2 and the win text with the winner's name.
  MatchState &m = g.match;
  m.roundNo = 2;
  m.roundState = kRoundIntro;
  m.introTimer = g.fightDef.round.roundTime + 2;
  drawnTexts.clear();
  FightRoundAnnouncer();
  EXPECT_TRUE(Drew("Round 2"));
  EXPECT_STREQ(g.fightDef.round.roundDefault.text, "Round %i") << "the stored text is restored";
  m.roundState = kRoundWinPoses;
  m.roundWinner = 1;
  m.roundStateTimer = g.fightDef.round.winTime + 1;
  drawnTexts.clear();
  FightRoundAnnouncer();
  EXPECT_TRUE(Drew(std::string(P(1)->Char->DisplayName) + " %n%x wins"));
  EXPECT_STREQ(g.fightDef.round.winElem.text, "%s %n%x wins");
}

// ============================================================================
// A fight frame in the game loop
// ============================================================================

TEST_F(FightScreen, F12CapturesAFightFrameWithBarsFacesNamesAndTimer) {
  Start();
  GameVars &g = *Game;
  g.showFightScreen = 1;
  g.match.timeLeft = 60 * 60;
  g.match.assertFlags[kMatchAssertNoBG] = 1;
  // The round text holds while the intro timer stands at its moment.
  g.match.roundState = kRoundIntro;
  g.match.introTimer = g.fightDef.round.roundTime + 2;
  for (int n = 1; n <= 2; n++) {
    P(n)->Life = P(n)->LifeShown = P(n)->LifeTrail = P(n)->LifeMax;
    *P(n)->PowerRef = P(n)->PowerShown = *P(n)->PowerMaxRef;
  }
  MatchModeTickHookForTests = [] { return 0; };
  screenloop::Start();
  static int frame = 0;
  frame = 0;
  InputSetPumpHook([] {
    ++frame;
    if (frame == 3) screenloop::PushKey(SDLK_F12);
    if (frame == 5) Game->endGameLoop = 1;
  });
  GameScreenshotCounter = 0;
  g.cmdLine.tickLimit = 20;
  ASSERT_EQ(MatchGameLoop(kGameLoopFight), 1);
  int width = 0, height = 0;
  const std::vector<uint8_t> rgba = TestPngReadRgba(dir.File("korva000.png"), width, height);
  ASSERT_EQ(width, 320);
  const auto lit = [&](int x, int y) {
    const uint8_t *px = &rgba[(size_t)(y * width + x) * 4];
    return (px[0] | px[1] | px[2]) != 0;
  };
  EXPECT_TRUE(lit(250, 14)) << "side 2's life bar";
  EXPECT_TRUE(lit(60, 14)) << "side 1's mirrored life bar";
  EXPECT_TRUE(lit(230, 221)) << "side 2's power bar";
  EXPECT_TRUE(lit(160 + 5, 24 + 5)) << "the timer's background";
  EXPECT_TRUE(lit(10, 20)) << "side 1's face background";
  EXPECT_FALSE(lit(160, 60)) << "nothing in the middle of the screen's upper half";
  // Texts in the fixture font (lower-case letters only): the names at (4, 30)
  // left-aligned and (316, 30) right-aligned, "Round 1" centred at (160, 100).
  const auto litIn = [&](int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++)
        if (lit(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(litIn(4, 25, 40, 30)) << "side 1's name";
  EXPECT_TRUE(litIn(280, 25, 316, 30)) << "side 2's name";
  EXPECT_TRUE(litIn(140, 94, 180, 100)) << "the round text";
  EXPECT_FALSE(litIn(140, 102, 180, 140));
}

}  // namespace

// ============================================================================
// Post-match screens
// ============================================================================

namespace {

// The continue screen's keys: side 1 on the arrows and 'a', side 2 on 'j',
// 'l' and 'k'; every other slot unset.
void ContinueKeys() {
  InputMaps &in = Game->input;
  for (int32_t &v : in.p1GameKeys.slot) v = kInputCfgKeyNone;
  for (int32_t &v : in.p2GameKeys.slot) v = kInputCfgKeyNone;
  in.p1GameKeys.slot[kKeySlotLeft] = SDLK_LEFT;
  in.p1GameKeys.slot[kKeySlotRight] = SDLK_RIGHT;
  in.p1GameKeys.slot[kKeySlotA] = 'a';
  in.p2GameKeys.slot[kKeySlotLeft] = 'j';
  in.p2GameKeys.slot[kKeySlotRight] = 'l';
  in.p2GameKeys.slot[kKeySlotA] = 'k';
  Game->matchSetup.arcadeSide = 1;
}

}  // namespace

TEST_F(FightScreen, ContinueScreenChoicesByTheHumanSidesKeys) {
  Start();
  ContinueKeys();
  struct Case {
    const char *name;
    // (wait, key) pressed and released for the next frames: the screen takes
    // one input code a frame, so each takes two.
    std::vector<std::pair<int, int>> keys;
    int result, waits;
  } cases[] = {
      {"Right then A chooses No", {{1, SDLK_RIGHT}, {2, 'a'}}, 0, 11},
      {"Right, Left and A choose Yes", {{1, SDLK_RIGHT}, {2, SDLK_LEFT}, {3, 'a'}}, 1, 13},
      {"the other side's keys do nothing", {{1, 'l'}, {2, 'k'}, {5, 'a'}}, 1, 13},
      {"Esc chooses No", {{2, SDLK_ESCAPE}}, 0, 10},
  };
  for (const Case &c : cases) {
    Game->backToSelect = 0;
    LibQuitRequested = 0;
    screenloop::Start();
    screenloop::onWait = [&](int w) {
      if (w > 40) LibQuitRequested = 1;  // a guard: the screen ends
      for (auto [at, key] : c.keys)
        if (at == w) {
          screenloop::PushKey(key, true);
          screenloop::PushKey(key, false);
        }
    };
    EXPECT_EQ(MatchContinueScreen(), c.result) << c.name;
    EXPECT_EQ(Game->backToSelect, c.result) << c.name;
    EXPECT_EQ(screenloop::waits, c.waits) << c.name;
    EXPECT_EQ(P(1)->StateNo, 5500) << c.name;
  }
}

TEST_F(FightScreen, ContinueScreenDecidedOnItsFirstFrameStillFadesForEightFrames) {
  Start();
  ContinueKeys();
  screenloop::Start();
  // The multipliers of each drawn frame, taken as it draws its question.
  static std::vector<int> muls;
  muls.clear();
  FontDrawTextHook = [](const char *text, Font *, float, float, float, float, int, int, int, int, int) {
    if (std::string(text) == "Continue?") muls.push_back(PalGlobal->current.mulR);
  };
  LibQuitRequested = 1;  // a quit request chooses No at once
  EXPECT_EQ(MatchContinueScreen(), 0);
  // The fade in wins over the fade out on every frame.
  EXPECT_EQ(muls, (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224}));
  EXPECT_EQ(Game->backToSelect, 0);
}

TEST_F(FightScreen, WinScreenFollowsItsPhaseTimes) {
  Start();
  GameVars &g = *Game;
  g.matchSetup.arcadeSide = 2;
  g.winScreen.fadeInTime = 0;
  g.winScreen.poseTime = 3;
  g.winScreen.fadeOutTime = 2;
  screenloop::Start();
  std::vector<std::pair<int, int>> phases;
  std::vector<int> muls;
  screenloop::onWait = [&](int) {
    phases.push_back({g.match.postPhase, g.match.postTimer});
    muls.push_back(PalGlobal->current.mulR);
  };
  g.cmdLine.tickLimit = 50;
  MatchWinScreen();
  // Phase 1 from the first tick (which comes due at once: no wait is seen
  // for it); the loop ends as the fade out reaches its time, on tick 6.
  EXPECT_EQ(phases, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(muls, (std::vector<int>{256, 256, 256, 128, 0}));
  EXPECT_EQ(g.runtime.gameTime, 6);
  EXPECT_EQ(P(2)->StateNo, 180);
  EXPECT_TRUE(P(2)->Active);
  EXPECT_FALSE(P(1)->Active) << "only the human side poses";
  EXPECT_EQ(g.showFightScreen, 0);
}

namespace {

// A stage background of one tiled sprite in grey 200 over the whole screen,
// loaded into stageBG with its palettes grouped as the stage's.
void GreyStageBackground(const TestTempDir &dir) {
  std::filesystem::create_directories(dir.File("stages"));
  SprFixImage image;
  image.width = image.height = 16;
  image.pixels.assign(16 * 16, 1);
  image.palette = 0;
  SprFixPalette palette;
  palette.colours.assign(256, PalColour{200, 200, 200, 0});
  ASSERT_TRUE(WriteBytes(dir.File("stages/bg.sff"), SprWriteV2({image}, {palette})));
  const std::string text = "[BGdef]\nspr = stages/bg.sff\n[BG Grey]\ntype = normal\nspriteno = 0,0\ntile = 1,1\n";
  ASSERT_TRUE(WriteBytes(dir.File("stages/grey.def"), Bytes(text.begin(), text.end())));
  TextCopy(Game->stageFile, sizeof Game->stageFile, "stages/grey.def");
  ASSERT_EQ(StageLoadBackground(), 1) << GameErrorText();
  // A 320 x 240 stage on the 320 x 240 screen: nothing cut off.
  Game->stage.coord.scaleX = Game->stage.coord.scaleY = 1.0f;
  Game->stage.coord.height = 240.0f;
  StageBackgroundPlace();
  PalFXGroupRebuild();
}

// The first grouped palette of mask, or null.
PalRecord *GroupedPal(PalOwnerMask mask) {
  const PalGroupArray &a = *Game->objects.palGroups;
  for (int i = 0; i < a.count; i++)
    if (a.entries[i].pal && PalOwnerMaskMeets(a.entries[i].owner, mask)) return a.entries[i].pal;
  return nullptr;
}

// The red, green and blue multipliers of the first grouped palette of mask.
std::vector<int> GroupedMul(PalOwnerMask mask) {
  const PalRecord *pal = GroupedPal(mask);
  if (!pal) return {};
  return {pal->ownEffect.mulR, pal->ownEffect.mulG, pal->ownEffect.mulB};
}

PalOwnerMask StageKind() {
  PalOwnerMask m{};
  m.words[0] = kPalOwnerStageBG;
  return m;
}

}  // namespace

TEST_F(FightScreen, PostMatchScreensDimTheSystemPalettesBehindThePlayers) {
  Start();
  ASSERT_NO_FATAL_FAILURE(GreyStageBackground(dir));
  GameVars &g = *Game;
  g.matchSetup.arcadeSide = 2;
  g.winScreen.fadeInTime = 0;
  g.winScreen.poseTime = 4;
  g.winScreen.fadeOutTime = 2;
  screenloop::Start();
  // In the pose phase, a pixel of the stage at the screen's left edge and
  // the palettes' multipliers as the frame left them.
  int stagePixel = -1;
  std::vector<int> stageMul, playerMul;
  screenloop::onWait = [&](int w) {
    if (w != 2) return;
    stagePixel = Pixel(2, 120);
    stageMul = GroupedMul(StageKind());
    playerMul = GroupedMul(P(2)->PalOwner);
  };
  g.cmdLine.tickLimit = 50;
  MatchWinScreen();
  EXPECT_EQ(stagePixel, ScreenMapRGB(100, 100, 100)) << "the stage drawn at half its grey 200";
  EXPECT_EQ(stageMul, (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(playerMul, (std::vector<int>{256, 256, 256})) << "the posing player stays bright";

  // The continue screen dims from its second frame on, once a frame.
  ContinueKeys();
  screenloop::Start();
  static std::vector<int> muls;
  muls.clear();
  FontDrawTextHook = [](const char *text, Font *, float, float, float, float, int, int, int, int, int) {
    if (std::string(text) == "Continue?") muls.push_back(GroupedMul(StageKind())[0]);
  };
  LibQuitRequested = 1;
  EXPECT_EQ(MatchContinueScreen(), 0);
  EXPECT_EQ(muls, (std::vector<int>{256, 128, 128, 128, 128, 128, 128, 128}));
  BGSetFree(g.stageBG);
  g.stageBG = nullptr;
}

TEST_F(FightScreen, ContinueScreenMusicFollowsTheWindowFocus) {
  Start();
  ContinueKeys();
  GameVars &g = *Game;
  g.sound.soundEnabled = 1;
  g.config.pauseBgmOnDefocus = 1;
  g.match.appActive = 0;
  screenloop::Start();
  std::vector<int> paused;
  screenloop::onWait = [&](int w) {
    paused.push_back(g.stage.music.defocusPaused);
    if (w == 2) g.match.appActive = 1;
    if (w == 4) screenloop::PushKey(SDLK_ESCAPE);
  };
  EXPECT_EQ(MatchContinueScreen(), 0);
  // Waits 1 and 2 follow the lost focus, the frames after it the regained one.
  ASSERT_GE(paused.size(), 4u);
  EXPECT_EQ(std::vector<int>(paused.begin(), paused.begin() + 4), (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(FightScreen, SurvivalResultsPoseByTheRoundsWon) {
  Start();
  GameVars &g = *Game;
  g.matchSetup.survivalSide = 1;
  g.survivalResults.fadeInTime = g.survivalResults.showTime = g.survivalResults.fadeOutTime = 2;
  TextCopy(g.survivalResults.resultsText.text, sizeof g.survivalResults.resultsText.text, "%n%s %i");
  FontDrawTextHook = RecordText;
  struct Case {
    int roundsToWin, wins, state;
  } cases[] = {{0, 0, 180}, {3, 2, 170}, {3, 3, 180}};
  for (const Case &c : cases) {
    g.survivalResults.roundsToWin = c.roundsToWin;
    g.match.wins[0] = c.wins;
    screenloop::Start();
    g.cmdLine.tickLimit = 0;
    MatchSurvivalResultsScreen();
    EXPECT_EQ(P(1)->StateNo, c.state) << c.roundsToWin << " " << c.wins;
  }
  // The text is a format of the rounds won whose stray conversions print as written.
  EXPECT_TRUE(Drew("%n%s 3"));
  EXPECT_STREQ(g.survivalResults.resultsText.text, "%n%s %i");
}
