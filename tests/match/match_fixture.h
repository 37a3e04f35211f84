// The game block the match tests share: a 320 x 240 screen, a small
// configuration, the engine objects, a player table of four root and four
// helper slots, and one fixture character in the roster that both sides'
// single-member line-ups name; MatchFixtureStart also loads it for both
// sides (players 1 and 2, reset for a round) under the dummy video driver.
#ifndef KORVA_TESTS_MATCH_MATCH_FIXTURE_H
#define KORVA_TESTS_MATCH_MATCH_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/app/app_test_util.h"
#include "tests/support/charwrite.h"
#include "tests/support/tempdir.h"

// The frame clock and event pump of the headless game-loop tests.
namespace matchloop {

// A sleep moves the clock on a little past what it was asked for, so a wait
// ends at once and no frame is late.
inline int64_t clockNow = 0;
inline const TimerClock kStepClock = {1, 60, [] { return clockNow; },
                                      [](int ms) { clockNow += (ms + 1) * 60 / 1000 + 1; }};

// Called at the start of each frame's input (install with InputSetPumpHook):
// events pushed there are read by that frame.
inline std::function<void()> onFrame;
inline void PumpHook() {
  if (onFrame) onFrame();
}

}  // namespace matchloop

// The leak checker's call, present in sanitizer builds only.
extern "C" void __lsan_ignore_object(const void *object) __attribute__((weak));

// The SDL 1.2 layer drops the display surface of its mode set when SDL quits,
// so a later start-up in the same process (tests sharing one) leaves it
// behind: it is not the engine's to free.
inline void MatchFixtureIgnoreDisplaySurface() {
  if (__lsan_ignore_object && SDL_GetVideoSurface()) __lsan_ignore_object(SDL_GetVideoSurface());
}

// The engine started in-process as the program starts it, in the current
// folder (a copy of the demo game), on the step clock: the command line
// (args after the program's name, parsed into options) and the start-up
// (started is set once it returned). Install FatalHook first: a fatal exit
// of the start-up fails the test with its message. Call with
// ASSERT_NO_FATAL_FAILURE.
inline void MatchFixtureEngineInit(std::vector<std::string> args, CmdLineOptions *options, int *normalMode,
                                   bool *started) {
  LogResetForTests();
  matchloop::clockNow = 0;
  matchloop::onFrame = nullptr;
  TimerSetClock(&matchloop::kStepClock);
  TimerInit();
  args.insert(args.begin(), "korva");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  *options = CmdLineOptions{};
  try {
    CmdLineParse(options, (int)argv.size(), argv.data());
    GameInit(normalMode, *options);
  } catch (const FatalExit &fatal) {
    FAIL() << "start-up failed: " << fatal.message;
  }
  *started = true;
  MatchFixtureIgnoreDisplaySurface();
}

// The roster and stage list loaded as the select screen reads them. Call
// with ASSERT_NO_FATAL_FAILURE.
inline void MatchFixtureRosterLoad() {
  GameVars &g = *Game;
  ASSERT_EQ(SelectRosterAlloc(), 1) << g.errorText;
  ASSERT_EQ(SelectDefLoad(g.selectInfo.selectFile), 1) << g.errorText;
  ASSERT_EQ(SelectRosterLoad(), 1) << g.errorText;
}

// MatchFixtureEngineInit of a normal run (anything else fails the test) with
// the pump hook installed and the roster and stage list loaded. Call with
// ASSERT_NO_FATAL_FAILURE; stop with MatchFixtureEngineStop.
inline void MatchFixtureEngineStart(std::vector<std::string> args, int *normalMode, bool *started) {
  CmdLineOptions options;
  ASSERT_NO_FATAL_FAILURE(MatchFixtureEngineInit(std::move(args), &options, normalMode, started));
  InputSetPumpHook(matchloop::PumpHook);
  ASSERT_EQ(*normalMode, 1) << "the start-up did not leave a normal run";
  ASSERT_NO_FATAL_FAILURE(MatchFixtureRosterLoad());
}

// Shuts down what MatchFixtureEngineStart started (when started) and gives
// the clock back.
inline void MatchFixtureEngineStop(int normalMode, bool started) {
  matchloop::onFrame = nullptr;
  if (started) {
    InputSetPumpHook(nullptr);
    GameShutdown(normalMode);
  }
  TimerSetClock(nullptr);
  TimerInit();
  LogResetForTests();
}

// Call with ASSERT_NO_FATAL_FAILURE from the test folder; charFolder is its
// "chars/tester", where the character is written.
inline void MatchFixtureGame(const std::string &charFolder) {
  ASSERT_EQ(VideoInit(), 1);
  ASSERT_NO_FATAL_FAILURE(AppBlockAlloc(320, 240));
  Config &c = Game->config;
  c.spriteDecompressionBufferSize = 1024;
  c.playerCache = 4;
  c.playerPalMax = 12;
  c.playerProjectileMax = 5;
  c.explodMax = 32;
  c.sysExplodMax = 64;
  float *coord = c.gameCoord;
  coord[0] = 320;
  coord[1] = 240;
  coord[2] = 0.75f;
  coord[3] = 159;
  coord[4] = 119;
  ASSERT_EQ(GameVarsInit(), 1) << Game->errorText;
  GameVars &g = *Game;
  g.options.life = 100;
  CharFixtureMatchAlloc(4, 4);
  CharFixture fixture = CharFixtureMake();
  ASSERT_TRUE(CharFixtureWriteFolder(fixture, charFolder));
  g.charList.roster[CharFixtureRosterAdd(fixture, "tester")].cell = -1;
  for (int side = 0; side < 2; side++) {
    TeamLineup &l = g.team[side].lineups[0];
    l.members[0] = TeamMember{side + 1, 0, 0, side, 0};
    l.memberCount = 1;
    g.team[side].lineupCount = 1;
  }
}

// Opens the window once per test program. Call from SetUpTestSuite.
// The match settings of the headless game-loop tests, after
// MatchFixtureGame: a quick-versus match of two won rounds with a 99-second
// clock and short round phases, on a stage 800 wide, players 1 and 2 at -70
// and 70 facing each other, and the default keys. Call with
// ASSERT_NO_FATAL_FAILURE.
inline void MatchFixtureHeadlessSettings() {
  GameVars &g = *Game;
  g.debug.quickVersus = 1;
  g.match.appActive = 1;
  g.options.time = 99;
  g.fightDef.time.framesPerCount = 60;
  g.fightDef.matchWins = 2;
  FightRoundDef &r = g.fightDef.round;
  r.startWaitTime = 5;
  r.introTime = 10;
  r.ctrlTime = 4;
  r.overWaitTime = 20;
  r.overHitTime = 10;
  r.overWinTime = 15;
  r.overTime = 40;
  StageDef &s = g.stage;
  s.coord.scaleX = 1.0f;
  s.leftBound = -400;
  s.rightBound = 400;
  s.screenLeft = s.screenRight = 15;
  const int starts[4] = {-70, 70, -100, 100}, facings[4] = {1, -1, 1, -1};
  for (int n = 0; n < 4; n++) {
    s.pStartX[n] = starts[n];
    s.pFacing[n] = facings[n];
    g.cmdLine.aiOverride[n] = g.cmdLine.lifeOverride[n] = g.cmdLine.powerOverride[n] = -1;
  }
  for (int side = 0; side < 2; side++) g.activeLineup[side] = g.team[side].lineups[0];
  InputCfgDefaultKeys();
  ASSERT_EQ(InputKeyInit(), 1);
  InputMapInit();
}

inline void MatchFixtureOpenVideo() {
  static const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0 && VideoSetMode(1, 320, 240, 16, 0) == 1;
  ASSERT_TRUE(opened) << SDL_GetError();
}

// The block with its engine objects (explod pools of explodMax and
// sysExplodMax records once a fight screen is loaded) and the two players,
// their character written into dir's "chars/tester".
inline void MatchFixtureStart(const TestTempDir &dir) {
  LogResetForTests();
  MatchFixtureGame(dir.File("chars/tester"));
  if (::testing::Test::HasFatalFailure()) return;
  GameVars &g = *Game;
  g.match.appActive = 1;
  g.options.time = 99;
  g.options.difficulty = 4;
  InputCfgDefaultKeys();
  PlayerTable &t = g.players;
  for (int side = 0; side < 2; side++) {
    PlayerLoadSide(side);
    ASSERT_NE(t.players[side + 1], nullptr) << Game->errorText;
    PlayerRoundReset(t.players[side + 1]);
  }
  g.match.controlEnabled = g.match.hitsEnabled = 1;
  ASSERT_EQ(InputKeyInit(), 1);
  InputMapInit();
}

// After MatchStart: unloads the match (players, stage background, player
// table), then frees the character cache, the block and the video layer.
inline void MatchFixtureEndMatch() {
  if (Game) {
    MatchUnload();
    CharCacheUnloadAll();
    free(Game->charList.roster);
    Game->charList = CharList{};
  }
  GameVarsFree();
  VideoShutdown();
  LogResetForTests();
}

// Frees the players, the character cache, the block and the video layer.
inline void MatchFixtureEnd() {
  InputMapShutdown();
  InputKeyShutdown();
  InputPauseToggle = 0;
  if (Game) {
    PlayerTable &t = Game->players;
    for (int n = 1; n <= t.slotCount; n++) PlayerDestroy(t.players[n]);
    CharCacheUnloadAll();
    PlayerTableFree(&t);
    free(Game->charList.roster);
    Game->charList = CharList{};
  }
  GameVarsFree();
  VideoShutdown();
  LogResetForTests();
  LibQuitRequested = 0;
}

#endif
