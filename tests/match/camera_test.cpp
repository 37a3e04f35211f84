// The camera as pure functions of the game block: following players that
// may or may not move it, the round-state-0 jump, the bounds, the stage rows
// cut above and below the screen, and the black bars a shake shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include <SDL.h>

#include "tests/support/charwrite.h"

namespace {

// A 640 x 480 game on a 320 x 240 stage (scale 2) with two helper-like
// records in slots 1 and 2 that move the camera.
struct CameraScope {
  CameraScope() {
    EXPECT_TRUE(CharFixtureGameStart());
    GameVars &g = *Game;
    StageDef &s = g.stage;
    GameCoordMake(&s.coord, 320, 240);
    s.boundLeft = -150;
    s.boundRight = 150;
    s.boundHigh = -25;
    s.boundLow = 0;
    s.tension = 50;
    s.verticalFollow = 0.2f;
    PlayerTable &t = g.players;
    t.slotCount = 4;
    t.players = (Player **)calloc(5, sizeof(Player *));
    t.lowestActive = 0;
    t.highestActive = -1;
    for (int n = 1; n <= 2; n++) {
      Player *p = PlayerCreate(nullptr);
      t.players[n] = p;
      p->PlayerNo = n;
      p->MoveCameraX = p->MoveCameraY = 1;
      p->Facing = n == 1 ? 1 : -1;
      PlayerSetActive(n, 1);
    }
    g.match.roundState = kRoundFight;
  }
  ~CameraScope() {
    PlayerTable &t = Game->players;
    for (int n = 1; n <= t.slotCount; n++) PlayerDestroy(t.players[n]);
    PlayerTableFree(&t);
    CharFixtureGameEnd();
  }
  CameraScope(const CameraScope &) = delete;
  CameraScope &operator=(const CameraScope &) = delete;

  Camera &C() const { return Game->runtime.camera; }
  Player *P(int n) const { return Game->players.players[n]; }
};

TEST(CameraFollow, WithoutMoversTheTargetsStayAndTheCameraSettles) {
  CameraScope s;
  s.P(1)->MoveCameraX = s.P(2)->MoveCameraX = 0;
  s.P(1)->PosX = -600;
  s.P(2)->PosX = -500;
  s.C().x = 10.5f;
  s.C().targetX = 11;
  s.C().y = s.C().targetY = -3;
  CameraFollowPlayers();
  // The target stays; the camera is within two steps of it, so it stands there.
  EXPECT_EQ(s.C().targetX, 11.0f);
  EXPECT_EQ(s.C().x, 11.0f);
  EXPECT_EQ(s.C().xInt, 11);
  EXPECT_EQ(s.C().targetY, -3.0f);
}

TEST(CameraFollow, PlayersAtBothEdgesPutTheTargetBetweenTheirOuterEdges) {
  CameraScope s;
  // Each stands beyond its screen edge less the tension: both slacks negative.
  s.P(1)->PosX = -330;
  s.P(2)->PosX = 350;
  s.P(1)->EdgeWidthBack = 10;   // faces right: its back is its left side
  s.P(2)->EdgeWidthBack = 6;    // faces left: its back is its right side
  Game->match.roundState = kRoundPreIntro;
  CameraFollowPlayers();
  // ((350 + 6) + (-330 - 10)) / 2 = 8, reached at once in round state 0.
  EXPECT_EQ(s.C().targetX, 8.0f);
  EXPECT_EQ(s.C().x, 8.0f);
  EXPECT_EQ(s.C().xInt, 8);
}

TEST(CameraFollow, OutsideRoundStateZeroTheTargetIsEasedAndTheCameraSteps) {
  CameraScope s;
  s.P(1)->PosX = 0;
  s.P(2)->PosX = 300;  // right slack -(319 - 300 - 100 + ...) well below -1
  CameraFollowPlayers();
  // R = (640 - 100 - 1) - (320 + 300 - 0) - 0 = -81: target x - R = 81, then
  // halved with the previous target 0 to 40; the camera takes one step of 2.
  EXPECT_EQ(s.C().targetX, 40.0f);
  EXPECT_EQ(s.C().x, 2.0f);
  // Paused: no step, but the bounds hold.
  Game->runtime.paused = 1;
  s.C().x = 500;
  CameraFollowPlayers();
  EXPECT_EQ(s.C().x, 300.0f) << "boundright 150 x stage scale 2";
}

TEST(CameraFollow, TheHighestPlayerLeadsVertically) {
  CameraScope s;
  s.P(2)->PosY = -100;
  Game->match.roundState = kRoundPreIntro;
  CameraFollowPlayers();
  EXPECT_FLOAT_EQ(s.C().targetY, 0.2f * -100.0f);
  // A step of d = 1, then a tenth of the follow share of what is left.
  EXPECT_FLOAT_EQ(s.C().y, -1.0f - 0.2f * 19.0f / 10.0f);
}

TEST(CameraCuts, StageRowsAboveAndBelowTheScreen) {
  const struct {
    const char *what;
    int stageHeight, cutHigh, cutLow, overdrawLow, shakeY;
    int cutTop, cutBottom, offsetY;
  } cases[] = {
      {"as tall as the screen: no cuts", 240, 0, 0, 0, 0, 0, 0, 0},
      {"taller, split by the cut weights", 280, 10, 30, 0, 0, 10, 30, 10},
      {"taller, cutlow limits the bottom", 280, 0, 5, 0, 0, 35, 5, 35},
      {"taller, no weights: all above", 280, 0, 0, 0, 0, 40, 0, 40},
      {"shorter: halves", 220, 0, 0, 20, 0, -10, -10, -10},
      {"shorter: at most overdrawlow below", 220, 0, 0, 4, 0, -16, -4, -16},
      {"the shake adds to the offset", 240, 0, 0, 0, 3, 0, 0, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CameraScope s;
    StageDef &d = Game->stage;
    GameCoordMake(&d.coord, 320, c.stageHeight);
    d.cutHigh = c.cutHigh;
    d.cutLow = c.cutLow;
    d.overdrawLow = c.overdrawLow;
    s.C().shakeY = c.shakeY;
    CameraUpdateVerticalOffset();
    EXPECT_EQ(s.C().cutTop, c.cutTop);
    EXPECT_EQ(s.C().cutBottom, c.cutBottom);
    EXPECT_EQ(s.C().offsetY, c.offsetY);
  }
}

TEST(CameraCuts, ADownwardShakeShowsBlackRowsAtTheBottom) {
  CameraScope s;
  ScreenTarget *target = ScreenTargetCreate(64, 48);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(ScreenTargetSelect(target), 1);
  ScreenClear(0xFFFF);
  s.C().shakeY = 3;
  CameraUpdateVerticalOffset();
  StageBackgroundDrawBack();
  auto *pixels = (const uint16_t *)ScreenTargetSurface(target, 0)->pixels;
  const int pitch = ScreenTargetSurface(target, 0)->pitch / 2;
  // 3 stage rows at scale 2: the bottom 6 rows are black, the rest untouched.
  EXPECT_EQ(pixels[41 * pitch + 5], 0xFFFF);
  for (int y = 42; y < 48; y++) EXPECT_EQ(pixels[y * pitch + 5], 0) << y;
  // Upward: the top rows.
  ScreenClear(0xFFFF);
  s.C().shakeY = -1;
  CameraUpdateVerticalOffset();
  StageBackgroundDrawBack();
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[1 * pitch], 0);
  EXPECT_EQ(pixels[2 * pitch], 0xFFFF);
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

TEST(CameraBackground, AZeroBackgroundScaleReadsAsOne) {
  CameraScope s;
  BGSet *bg = BGSetCreate(1);
  ASSERT_NE(bg, nullptr);
  Game->stageBG = bg;
  Game->stage.scaleX = 0.0f;
  Game->stage.scaleY = 0.0f;
  s.C().x = 40;
  s.C().y = -10;
  StageBackgroundPlace();
  EXPECT_EQ(bg->cameraX, 20.0f) << "40 / stage scale 2 / 1.0";
  EXPECT_EQ(bg->cameraY, -5.0f);
  Game->stageBG = nullptr;
  BGSetFree(bg);
}

// The background moves on the fight's logic ticks outside the KO slow
// motion's in-between ticks, and on a post-match screen only at its first
// fade-in tick; never while the game or a background-stopping pause holds.
TEST(CameraBackground, StepsInTheFightAndOnceOnAPostMatchScreen) {
  struct Case {
    const char *name;
    int mode, slowAcc, postPhase, postTimer, paused, pauseBG;
    int steps;
  };
  const Case cases[] = {
      {"fight", kGameLoopFight, 0, 0, 0, 0, 0, 1},
      {"fight, a slow-motion tick", kGameLoopFight, -50, 0, 0, 0, 0, 0},
      {"fight, game paused", kGameLoopFight, 0, 0, 0, 1, 0, 0},
      {"fight, a pause that stops the background", kGameLoopFight, 0, 0, 0, 0, 1, 0},
      {"win screen, fade-in tick 1", kGameLoopWinScreen, 0, 0, 1, 0, 0, 1},
      {"win screen, fade-in tick 2", kGameLoopWinScreen, 0, 0, 2, 0, 0, 0},
      {"survival results, fade-in tick 1", kGameLoopSurvivalResults, 0, 0, 1, 0, 0, 1},
      {"survival results, showing at tick 1", kGameLoopSurvivalResults, 0, 1, 1, 0, 0, 0},
      {"no loop", kGameLoopNone, 0, 0, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CameraScope s;
    BGSet *bg = BGSetCreate(1);
    ASSERT_NE(bg, nullptr);
    GameVars &g = *Game;
    g.stageBG = bg;
    g.stage.scaleX = g.stage.scaleY = 1.0f;
    g.matchSetup.gameLoopMode = c.mode;
    g.match.slowAcc = c.slowAcc;
    g.match.postPhase = c.postPhase;
    g.match.postTimer = c.postTimer;
    g.runtime.paused = c.paused;
    g.match.pauseIndex = c.pauseBG ? kPausePause : kPauseNone;
    g.match.pauses[kPausePause].pauseBG = c.pauseBG;
    const int before = bg->time;
    StageBackgroundPlace();
    EXPECT_EQ(bg->time - before, c.steps);
    g.stageBG = nullptr;
    g.matchSetup.gameLoopMode = kGameLoopNone;
    g.runtime.paused = 0;
    BGSetFree(bg);
  }
}

TEST(CameraBackground, TheFloorLineFollowsItsLinkedLayer) {
  CameraScope s;
  BGSet *bg = BGSetCreate(1);
  ASSERT_NE(bg, nullptr);
  ASSERT_GE(BGAddSpriteLayer(bg, 10, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, 0), 0);
  BGLayer *layer = BGSetGetLayer(bg, 0);
  ASSERT_NE(layer, nullptr);
  layer->id = 3;
  Game->stageBG = bg;
  Game->stage.scaleX = Game->stage.scaleY = 1.0f;
  Game->stageZOffset = StageZOffset{400, 400, 3};
  StageBackgroundPlace();
  // floor(computed y x draw scale + camera y + 0.5) joins the static line.
  EXPECT_EQ(Game->stageZOffset.current, 400 + (int)std::floor(layer->posY * layer->scaleY + 0.5f));
  Game->stageZOffset.linkId = -1;
  StageBackgroundPlace();
  EXPECT_EQ(Game->stageZOffset.current, 400);
  Game->stageBG = nullptr;
  BGSetFree(bg);
}

}  // namespace
