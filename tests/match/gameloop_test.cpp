// The game loop, its frame input and logic tick under the dummy drivers,
// with two fixture characters placed by their sides and keys pushed as
// window events between frames; the debug keys and the debug display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/support/charwrite.h"
#include "tests/support/fontrecord.h"
#include "tests/support/pngread.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using matchloop::clockNow;
using matchloop::kStepClock;

// The test acts at the start of each frame input (frame 1 first): events it
// pushes there are read by that frame.
int frames = 0;
// Called by PumpHook with the number of the frame about to be read. The lambdas put here often
// capture a test's locals by reference, so TearDown clears it before anything else can call
// through it.
std::function<void(int)> onFrame;
void PumpHook() {
  // Counting comes before the call, so the first frame input after a reset to 0 is seen as frame
  // 1. A test that runs the loop twice and counts on frame numbers must set frames back to 0 in
  // between.
  ++frames;
  if (onFrame) onFrame(frames);
}

using screenloop::PushKey;

// The events written to the player's button buffer since its write index was
// from (the control step reads them in the same tick, so the ring is read
// rather than the queue).
std::vector<int> ButtonsWritten(const Player *p, int from) {
  // Walks from the saved index up to the current write index, wrapping at the ring's end: in a
  // ring of 8, from 6 with the write index at 1 gives entries 6, 7 and 0. Exactly one full ring of
  // events would bring the two indexes together and read as none, so a test must write fewer than
  // that.
  std::vector<int> events;
  for (int i = from; i != p->Buttons.writeIndex; i = (i + 1) % kInputButtonRing) events.push_back(p->Buttons.events[i]);
  return events;
}

// Starts a two-player match for each test in its own directory, with a hooked frame input, a test
// clock and a mode tick that ends no round. What it swaps is global, so TearDown puts the hooks
// and the clock back before it ends the match.
class GameLoop : public ::testing::Test {
 protected:
  // The order of these two members matters: the second is built from dir.path, and as members are
  // destroyed in reverse it is gone before the directory object is.
  TestTempDir dir;
  TestChdir in{dir.path};

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  void SetUp() override {
    MatchFixtureStart(dir);
    // A fatal assertion inside MatchFixtureStart returns from that function only. Without this
    // check SetUp would go on to write through Game after a failed start.
    if (HasFatalFailure()) return;
    // The round clock's arithmetic rests on this value: the Space debug key is expected to give
    // 100 * 60 - 1 = 5999 ticks.
    Game->fightDef.time.framesPerCount = 60;
    // Binds slot A of player 1 to the 'a' key, which is how the tests that push 'a' expect
    // kKeySlotA in the player's button buffer.
    Game->input.p1GameKeys.slot[kKeySlotA] = 'a';
    clockNow = 0;
    frames = 0;
    onFrame = nullptr;
    InputSetPumpHook(PumpHook);
    // The clock is replaced before TimerInit so that the timer starts out on the test clock at 0;
    // TearDown repeats the pair in the same order for the default clock.
    TimerSetClock(&kStepClock);
    TimerInit();
    // A global that tests leave set, as the Scroll Lock test ends with it at 1, so each test has
    // to begin by clearing it.
    InputPauseToggle = 0;
    // The players stand and no round ends unless a test says so.
    MatchModeTickHookForTests = [] { return 0; };
  }

  void TearDown() override {
    onFrame = nullptr;
    InputSetPumpHook(nullptr);
    MatchModeTickHookForTests = nullptr;
    TimerSetClock(nullptr);
    TimerInit();
    MatchFixtureEnd();
  }

  // Slots count from 1: P(1) and P(2) are the two fixture characters.
  Player *P(int n) const { return Game->players.players[n]; }
  std::string Log() const { return TestReadFile(dir.File("korva.log")); }
  // Runs a fight loop that ends after at most limit ticks.
  int Run(int limit = 50) {
    // A limit of 0 sets no bound rather than ending the loop at once: the speed test case passes 0
    // and still runs ten ticks, from 29990 to 30000.
    Game->cmdLine.tickLimit = limit;
    return MatchGameLoop(kGameLoopFight);
  }
  static uint16_t Pixel(int x, int y) {
    // Reads the draw target as 16-bit pixels. The pitch is in bytes, so the row offset is added to
    // a byte pointer before the cast; adding it after the cast would skip twice as far. The
    // coordinates are not checked and must lie on the surface.
    SDL_Surface *s = ScreenTargetSurface(Game->objects.drawTarget, 0);
    return ((const uint16_t *)((const uint8_t *)s->pixels + y * s->pitch))[x];
  }
};

// ============================================================================
// Loop end and statistics
// ============================================================================

TEST_F(GameLoop, EscQuitSpeedTestAndTickLimitEndTheLoopWithTheirStatistics) {
  struct Case {
    const char *name;
    std::function<void()> arrange;
    // The game time when the loop returns, not the number of ticks run. The two differ when
    // arrange moves the start, so the frame total is checked against the difference: 30000 - 29990
    // = 10 for the speed test.
    int32_t gameTimeAfter;
    int limit = 50;
  };
  const std::vector<Case> cases = {
      {"Esc", [] { onFrame = [](int f) { if (f == 3) PushKey(SDLK_ESCAPE, true); }; }, 3},
      {"quit", [] { onFrame = [](int f) { if (f == 2) LibQuitRequested = 1; }; }, 2},
      {"speed test", [] { Game->runtime.gameTime = 29990; Game->runFlags.speedTest = 1; }, 30000, 0},
      {"tick limit", [] {}, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The shared state is put back before arrange runs, since arrange may itself set the game
    // time, the run flags or onFrame. Doing it afterwards would undo the case's own setup.
    Game->runtime.gameTime = 0;
    Game->runFlags = RunFlags{};
    LibQuitRequested = 0;
    frames = 0;
    c.arrange();
    // Read after arrange, so that it holds 29990 for the speed test and 0 for the other cases.
    const int32_t start = Game->runtime.gameTime;
    EXPECT_EQ(Run(c.limit), 1);
    EXPECT_EQ(Game->runtime.gameTime, c.gameTimeAfter);
    EXPECT_EQ(Game->matchSetup.gameLoopMode, kGameLoopNone);
    const std::string log = Log();
    EXPECT_NE(log.find("Start of game loop\n"), std::string::npos);
    EXPECT_NE(log.find("End of game loop\nTotal time: "), std::string::npos);
    // This buffer hides the global frame counter for the rest of the loop body; the counter is
    // reset further up, where the name still means the global.
    char frames[64];
    snprintf(frames, sizeof frames, "Total frames: %u \tSkipped frames: ", (unsigned)(c.gameTimeAfter - start));
    EXPECT_NE(log.find(frames), std::string::npos) << log;
    EXPECT_NE(log.find("Avg frame rate: "), std::string::npos);
    onFrame = nullptr;
    // The searches above look through the whole log, so the log is reset before the next case
    // writes its own statistics.
    LogResetForTests();
  }
}

TEST_F(GameLoop, ALoopThatEndsAtOnceLogsRatesOfZero) {
  // The speed test ends at game time 30000, which is already reached when the loop starts. With
  // zero frames the rates have nothing to average, and the exact text expected below rules out a
  // printed nan or inf.
  Game->runFlags.speedTest = 1;
  Game->runtime.gameTime = 30000;
  EXPECT_EQ(Run(0), 1);
  EXPECT_EQ(frames, 0) << "no frame runs";
  const std::string log = Log();
  EXPECT_NE(log.find("Total frames: 0 \tSkipped frames: 0\nAvg game rate: 0.00\nAvg frame rate: 0.00\n\n"),
            std::string::npos)
      << log;
}

TEST_F(GameLoop, TheStatisticsTakeTheUnsignedDifferenceAcrossAClockWrap) {
  // The hundredths pass 2^32 during the loop.
  clockNow = ((int64_t{1} << 32) - 30) * 60 / 100;
  Run(60);
  const std::string log = Log();
  const size_t at = log.find("Total time: ");
  ASSERT_NE(at, std::string::npos);
  // The 12 is the length of "Total time: ", and atof stops at the first character after the
  // number. A difference that mishandled the wrap would be off by 2^32 hundredths, some 43 million
  // seconds, far outside the bounds below.
  const double seconds = atof(log.c_str() + at + 12);
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 5.0) << log.substr(at, 40);
}

TEST_F(GameLoop, TheTickThatEndsARoundDrawsNothingAndKeepsTheGameTime) {
  // Static so that the hook's lambda can use it without a capture. The initialiser runs once per
  // process, so the separate assignment is what resets it when the test is repeated.
  static int ticks = 0;
  ticks = 0;
  // The third mode tick ends the round; the next iteration draws again.
  MatchModeTickHookForTests = [] { return ++ticks == 3 ? 1 : 0; };
  Game->debug.debug = 1;  // each drawn frame writes its game time
  Game->debug.debugPlayer = 1;
  FontRecorder rec;
  // Five mode ticks fit in a limit of 4 because the third does not advance the game time. Ticks 1
  // and 2 draw times 0 and 1, tick 3 draws nothing and leaves the time at 2, and ticks 4 and 5
  // draw 2 and 3, which ends at 4.
  Run(4);
  EXPECT_EQ(ticks, 5);
  std::vector<std::string> drawn;
  // The rfind at position 0 is a prefix test. "Frames: " is 8 characters long, so the search for a
  // space from 8 finds the one after the number and cuts off the rest of the line.
  for (const FontCall &c : rec.calls)
    if (c.text.rfind("Frames: ", 0) == 0) drawn.push_back(c.text.substr(0, c.text.find(' ', 8)));
  EXPECT_EQ(drawn, (std::vector<std::string>{"Frames: 0", "Frames: 1", "Frames: 2", "Frames: 3"}));
  EXPECT_EQ(Game->runtime.gameTime, 4);
}

// ============================================================================
// Pause, single step, screenshot
// ============================================================================

TEST_F(GameLoop, WhilePausedTimeEnvColorAndBarsStandAndThePauseBoxIsDrawn) {
  GameVars &g = *Game;
  // The values set here each change by a known amount per running tick: the colour's time falls by
  // 1 and the bars grow by their speed of 2. Any tick that slipped through the pause would
  // therefore show.
  g.envColor = EnvColorState{1, 0, 7};  // a black colour under the players
  g.runtime.skipBars = 1;
  g.runtime.skipBarsHeight = 10;
  g.runtime.skipBarsSpeed = 2;
  InputPauseToggle = 1;
  std::vector<int> heights;
  const uint16_t boxColour = (uint16_t)ScreenMapRGB(80, 80, 128);
  int boxFrames = 0;
  onFrame = [&](int f) {
    heights.push_back(g.runtime.skipBarsHeight);
    // The hook runs before the current frame is drawn, so it sees the previous frame's picture.
    // Frame 1 has none from this loop, which makes four sightings in five frames; the fifth box is
    // checked after the loop has returned.
    if (f > 1 && Pixel(160 - 27, 8) == boxColour) boxFrames++;  // the frame before
    if (f == 5) g.endGameLoop = 1;
  };
  Run();
  EXPECT_EQ(g.runtime.gameTime, 0);
  EXPECT_EQ(heights, (std::vector<int>{10, 10, 10, 10, 10}));
  EXPECT_EQ(g.envColor.time, 7);
  EXPECT_EQ(boxFrames, 4);
  EXPECT_EQ(Pixel(160 - 27, 8), boxColour);

  // Unpaused, the bars move and the EnvColor runs down.
  InputPauseToggle = 0;
  frames = 0;
  onFrame = [&](int f) {
    // Asking for the end during frame input does not cut that frame short. Two ticks still run, so
    // the bars go from 10 to 14 and the colour's time from 7 to 5.
    if (f == 2) g.endGameLoop = 1;
  };
  Run();
  EXPECT_EQ(g.runtime.skipBarsHeight, 14);
  EXPECT_EQ(g.envColor.time, 5);
  EXPECT_EQ(g.runtime.gameTime, 2);
  EXPECT_NE(Pixel(160 - 27, 8), boxColour);
}

TEST_F(GameLoop, ScrollLockRunsExactlyOneTickOfAPause) {
  InputPauseToggle = 1;
  std::vector<int32_t> times;
  // Times are taken at the start of each frame. The key is pushed on frame 2, frame 3 still begins
  // at 0 and frame 4 begins at 1, so the single step happens during frame 3.
  onFrame = [&](int f) {
    times.push_back(Game->runtime.gameTime);
    if (f == 2) {
      // Press and release go into the same frame, so the key is not left held while the later
      // frames check that the pause has returned.
      PushKey(SDLK_SCROLLOCK, true);
      PushKey(SDLK_SCROLLOCK, false);
    }
    if (f == 8) Game->endGameLoop = 1;
  };
  Run();
  EXPECT_EQ(Game->runtime.gameTime, 1);
  EXPECT_EQ(times, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(InputPauseToggle, 1) << "paused again after the step";
}

TEST_F(GameLoop, F12WhilePausedCapturesTheNextFrameWithoutTheBox) {
  InputPauseToggle = 1;
  Game->match.assertFlags[kMatchAssertNoBG] = 1;  // each frame starts black (the flag holds while paused)
  onFrame = [&](int f) {
    if (f == 2) PushKey(SDLK_F12, true);
    if (f == 4) Game->endGameLoop = 1;
  };
  // The counter picks the file name, so starting from 0 makes the first shot korva000.png. The
  // check at the end for korva001.png shows that one press took one shot.
  GameScreenshotCounter = 0;
  Run();
  int width = 0, height = 0;
  const std::vector<uint8_t> rgba = TestPngReadRgba(dir.File("korva000.png"), width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  // Three points across the row where the pause box is drawn. The background is black, so one
  // non-zero colour channel is enough to give the box away.
  for (int x : {160 - 27, 160, 160 + 27}) {
    // Four bytes per pixel, rows packed without padding: x 133 on row 8 is pixel 8 * 320 + 133 =
    // 2693, at byte 10772.
    const uint8_t *px = &rgba[(size_t)(8 * width + x) * 4];
    EXPECT_EQ(px[0] | px[1] | px[2], 0) << "the box is not in the shot at x " << x;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("korva001.png")));
}

TEST_F(GameLoop, ButtonsPressedWhilePausedArriveOnlyAsReleases) {
  InputPauseToggle = 1;
  onFrame = [&](int f) {
    if (f == 2) PushKey('a', true);
    if (f == 3) PushKey('a', false);
    if (f == 5) Game->endGameLoop = 1;
  };
  const int from = P(1)->Buttons.writeIndex;
  Run();
  // A release is written as the slot number plus 0x10, a press as the bare slot number. The press
  // on frame 2 leaves no event, while the release on frame 3 does, so the button cannot stay stuck
  // down once the pause ends.
  EXPECT_EQ(ButtonsWritten(P(1), from), (std::vector<int>{kKeySlotA + 0x10}));
  EXPECT_EQ(P(1)->Buttons.held[kKeySlotA], 0);
}

TEST_F(GameLoop, ASuperPauseBeatsAPauseAndAFrozenPlayerStillGetsItsKeys) {
  MatchState &m = Game->match;
  m.pauses[kPausePause].time = 5;
  m.pauses[kPauseSuper].time = 5;
  P(1)->SuperMoveTime = 0;
  P(2)->SuperMoveTime = 5;  // its state tick counts the move time down
  // No tick has the number -1, so a LastTick still at -1 proves that the player's state tick never
  // ran.
  P(1)->LastTick = P(2)->LastTick = -1;
  onFrame = [&](int f) {
    if (f == 1) PushKey('a', true);
    if (f == 2) Game->endGameLoop = 1;
  };
  const int from = P(1)->Buttons.writeIndex;
  Run();
  EXPECT_EQ(m.pauseIndex, kPauseSuper);
  // Two frames run, taking the super pause from 5 to 3, while the ordinary pause keeps its 5
  // because only the pause in force counts down.
  EXPECT_EQ(m.pauses[kPauseSuper].time, 3);
  EXPECT_EQ(m.pauses[kPausePause].time, 5);
  EXPECT_EQ(Game->players.tickFlags[1], 0);
  EXPECT_EQ(Game->players.tickFlags[2], 1);
  EXPECT_EQ(P(1)->LastTick, -1) << "the frozen player runs no state tick";
  // The two ticks carry game times 0 and 1, so the player allowed to move ends with the second
  // one's number.
  EXPECT_EQ(P(2)->LastTick, 1);
  EXPECT_EQ(ButtonsWritten(P(1), from), std::vector<int>{kKeySlotA}) << "but gets its key";
}

TEST_F(GameLoop, InAttractModeOnlyAPressOtherThanScrollLockEndsTheDemo) {
  Game->match.demoMode = 1;
  Game->runFlags.speedUp = 1;
  InputKeyState[(int)'x'] = 1;  // held from before: its release is read on frame 1
  // One event per frame, so the final game time tells which event ended the demo: a stop on the
  // release of 'x' or on either Scroll Lock event would leave 1, 2 or 3 in place of 4.
  onFrame = [](int f) {
    if (f == 1) PushKey('x', false);
    if (f == 2) PushKey(SDLK_SCROLLOCK, true);
    if (f == 3) PushKey(SDLK_SCROLLOCK, false);
    if (f == 4) PushKey('x', true);
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Game->runtime.gameTime, 4) << "the fourth frame's press ends it";
  EXPECT_EQ(Game->endGameLoop, 1);
  EXPECT_EQ(Game->runFlags.speedUp, 0);
}

// ============================================================================
// Debug keys
// ============================================================================

TEST_F(GameLoop, DebugKeysChangeTheirFields) {
  GameVars &g = *Game;
  g.debug.allowDebugKeys = 1;
  g.debug.allowDebugMode = 1;
  g.debug.quickVersus = 1;
  // One key press: held lists the modifier keys that are down during it, arrange sets up what the
  // key should change, and check looks at the result after a single MatchFrameInput.
  struct Case {
    const char *name;
    int key;
    std::vector<int> held;
    std::function<void()> arrange;
    std::function<void()> check;
  };
  // Only players 1 and 2 are active here, so the Ctrl+D rows step from 1 to 2, and from 2 to 0
  // with the display switched off.
  const std::vector<Case> cases = {
      {"Space", ' ', {}, [&] { P(1)->Life = 3; P(2)->Alive = 0; P(1)->Visible = 0; g.match.timeLeft = 5; },
       [&] {
         EXPECT_EQ(P(1)->Life, P(1)->LifeMax);
         EXPECT_EQ(P(2)->Alive, 1);
         EXPECT_EQ(P(1)->Visible, 1);
         EXPECT_EQ(P(1)->Power, P(1)->PowerMax);
         EXPECT_EQ(g.match.timeLeft, 100 * 60 - 1);
       }},
      {"F1", kInputKeyF1, {}, [] {}, [&] { EXPECT_EQ(P(2)->Life, 0); EXPECT_GT(P(1)->Life, 0); }},
      {"Ctrl+F1", kInputKeyF1, {kInputKeyLCtrl}, [] {}, [&] { EXPECT_EQ(P(1)->Life, 0); EXPECT_GT(P(2)->Life, 0); }},
      {"F2", kInputKeyF2, {}, [] {}, [&] { EXPECT_EQ(P(1)->Life, 1); EXPECT_EQ(P(2)->Life, 1); }},
      {"Shift+F2", kInputKeyF2, {kInputKeyLShift}, [] {},
       [&] { EXPECT_EQ(P(1)->Life, P(1)->LifeMax); EXPECT_EQ(P(2)->Life, 1); }},
      {"F3", kInputKeyF3, {}, [&] { PlayerSetPower(P(2), 0); }, [&] { EXPECT_EQ(P(2)->Power, P(2)->PowerMax); }},
      {"F4", kInputKeyF4, {}, [&] { P(1)->Life = 5; },
       [&] {
         EXPECT_EQ(P(1)->Life, P(1)->LifeMax);
         EXPECT_EQ(g.runFlags.roundResetRequest, 1);
         EXPECT_EQ(g.runFlags.reloadRequest, 0);
       }},
      {"Shift+F4", kInputKeyF4, {kInputKeyLShift}, [] {}, [&] { EXPECT_EQ(g.runFlags.reloadRequest, 1); }},
      {"F5", kInputKeyF5, {}, [] {}, [&] { EXPECT_EQ(g.match.timeLeft, 1); }},
      {"F8", kInputKeyF8, {}, [&] { ClipboardPrint(P(1)->Clip, "%s", "note"); ClipboardPrint(g.debugText, "%s", "w"); },
       [&] { EXPECT_STREQ(P(1)->Clip->lines[P(1)->Clip->current], ""); }},
      {"Ctrl+2", '2', {kInputKeyLCtrl}, [] {}, [&] { EXPECT_EQ(P(2)->AI.AIControlled, 1); }},
      {"Ctrl+Alt+2", '2', {kInputKeyLCtrl, kInputKeyLAlt}, [] {}, [&] { EXPECT_EQ(P(2)->Active, 0); }},
      {"Ctrl+V", 'v', {kInputKeyLCtrl}, [&] { g.vretrace = 0; }, [&] { EXPECT_EQ(g.vretrace, 1); }},
      {"Ctrl+S", 's', {kInputKeyLCtrl}, [&] { g.runFlags.speedUp = 0; }, [&] { EXPECT_EQ(g.runFlags.speedUp, 1); }},
      {"Ctrl+L", 'l', {kInputKeyLCtrl}, [&] { g.showFightScreen = 1; }, [&] { EXPECT_EQ(g.showFightScreen, 0); }},
      {"Ctrl+C", 'c', {kInputKeyLCtrl}, [&] { g.debug.clsnDisplay = 2; }, [&] { EXPECT_EQ(g.debug.clsnDisplay, 0); }},
      {"Ctrl+I", 'i', {kInputKeyLCtrl}, [&] { P(1)->StateNo = 200; P(1)->StateTime = 9; P(1)->Ctrl = 0; P(1)->VelX = 3; },
       [&] {
         // A previous state of 200 shows that the player went through a state change and did not
         // merely have its fields cleared.
         EXPECT_EQ(P(1)->PrevStateNo, 200);
         EXPECT_EQ(P(1)->StateNo, 0);
         EXPECT_EQ(P(1)->StateTime, 0);
         EXPECT_EQ(P(1)->Ctrl, 1);
         EXPECT_EQ(P(1)->VelX, 0.0f);
       }},
      {"Ctrl+T", 't', {kInputKeyLCtrl}, [&] { P(2)->AI.AIControlled = 1; g.debug.debugPlayer = 0; },
       [&] {
         EXPECT_EQ(g.matchSetup.matchType, kMatchTraining);
         EXPECT_EQ(P(2)->AI.AIControlled, 0);
         EXPECT_EQ(g.match.timeLeft, -1);
         EXPECT_EQ(g.training.open, 1);
         EXPECT_EQ(g.debug.debugPlayer, 0) << "Ctrl+T skips Ctrl+D";
       }},
      {"Ctrl+D", 'd', {kInputKeyLCtrl}, [&] { g.debug.debugPlayer = 1; g.debug.debug = 1; },
       [&] { EXPECT_EQ(g.debug.debugPlayer, 2); EXPECT_EQ(g.debug.debug, 1); }},
      {"Ctrl+D past the last", 'd', {kInputKeyLCtrl}, [&] { g.debug.debugPlayer = 2; g.debug.debug = 1; },
       [&] { EXPECT_EQ(g.debug.debugPlayer, 0); EXPECT_EQ(g.debug.debug, 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier rows kill players, switch slot 2 off or hand it to the computer, so both players are
    // made active and reset before each row. This must precede arrange, which sets the values that
    // the row depends on.
    for (int n = 1; n <= 2; n++) {
      PlayerSetActive(n, 1);
      PlayerRoundReset(P(n));
      P(n)->AI.AIControlled = 0;
    }
    // The reset and reload requests of the F4 rows, the speed-up of Ctrl+S and the training mode
    // of Ctrl+T would otherwise carry over into the next row.
    g.runFlags = RunFlags{};
    g.matchSetup.matchType = kMatchNormal;
    c.arrange();
    // Modifiers are set as key state while the key itself goes through the queue, so they must be
    // down before MatchFrameInput reads it. They are released straight afterwards, or the next row
    // would see them held.
    for (int key : c.held) InputKeyState[key] = 1;
    InputKeyQueuePush(c.key);
    MatchFrameInput();
    for (int key : c.held) InputKeyState[key] = 0;
    c.check();
  }
}

// With only the debug display allowed (no other debug keys), Ctrl+D follows
// each active slot in turn, helpers included, and past the highest active
// one turns the display off; the next press starts again at player 1.
TEST_F(GameLoop, CtrlDWalksTheActiveSlotsAndThenTurnsTheDisplayOff) {
  GameVars &g = *Game;
  g.debug.allowDebugKeys = 0;
  g.debug.allowDebugMode = 1;
  // At least four helper records after the root slots, none active.
  PlayerTable &t = g.players;
  const int slots = kPlayerRootSlots + 4;
  // Slots are numbered from 1, so both arrays need one entry more than the slot count. realloc
  // leaves the added entries undefined; they are set to null before the count is raised, and the
  // loop below relies on that to see which slots still need a player.
  if (t.slotCount < slots) {
    t.players = (Player **)realloc(t.players, ((size_t)slots + 1) * sizeof(Player *));
    t.defs = (CharDef **)realloc(t.defs, ((size_t)slots + 1) * sizeof(CharDef *));
    ASSERT_TRUE(t.players && t.defs);
    for (int n = t.slotCount + 1; n <= slots; n++) t.players[n] = nullptr, t.defs[n] = nullptr;
    t.slotCount = slots;
  }
  for (int n = kPlayerRootSlots + 1; n <= t.slotCount; n++) {
    if (!t.players[n]) t.players[n] = PlayerCreate(nullptr);
    ASSERT_NE(t.players[n], nullptr) << g.errorText;
    ASSERT_EQ(t.players[n]->Active, 0);
  }
  for (int n = 1; n <= 2; n++) PlayerSetActive(n, 1);
  // The slots after each of these, root slots + 2 and + 4, stay inactive. The walk thus has to
  // step over a gap between helpers and also notice that nothing active follows the last one.
  const int helperA = kPlayerRootSlots + 1, helperB = kPlayerRootSlots + 3;
  PlayerSetActive(helperA, 1);
  PlayerSetActive(helperB, 1);

  std::vector<std::pair<int, int>> seen;  // (followed slot, display on) after each press
  for (int press = 0; press < 6; press++) {
    InputKeyState[kInputKeyLCtrl] = 1;
    InputKeyQueuePush('d');
    MatchFrameInput();
    InputKeyState[kInputKeyLCtrl] = 0;
    seen.push_back({g.debug.debugPlayer, g.debug.debug});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {helperA, 1}, {helperB, 1}, {0, 0}, {1, 1}}));

  // Without the permission Ctrl+D does nothing.
  g.debug.allowDebugMode = 0;
  g.debug.debugPlayer = g.debug.debug = 0;
  InputKeyState[kInputKeyLCtrl] = 1;
  InputKeyQueuePush('d');
  MatchFrameInput();
  InputKeyState[kInputKeyLCtrl] = 0;
  EXPECT_EQ(g.debug.debugPlayer, 0);
  EXPECT_EQ(g.debug.debug, 0);
}

TEST_F(GameLoop, CtrlFCyclesTheFrameSkipToNoDrawingAndBackWithSound) {
  GameVars &g = *Game;
  g.debug.allowDebugKeys = 1;
  g.runFlags.speedUp = 1;  // else the Ctrl fallback turns 2000 back to automatic at once
  g.sound.soundEnabled = 1;
  std::vector<std::pair<int, int>> seen;
  g.runtime.frameSkip = -1;
  // Five presses make a full round: -1 (automatic), 0, 1, 2, 2000 and back to -1. Sound is off
  // only at 2000, so each pair checks both values together.
  for (int i = 0; i < 5; i++) {
    InputKeyState[kInputKeyLCtrl] = 1;
    InputKeyQueuePush('f');
    MatchFrameInput();
    seen.push_back({g.runtime.frameSkip, g.sound.soundEnabled});
  }
  InputKeyState[kInputKeyLCtrl] = 0;
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {2000, 0}, {-1, 1}}));

  // Without the no-wait flag a held Ctrl brings 2000 back to automatic.
  g.runtime.frameSkip = 2000;
  g.sound.soundEnabled = 0;
  g.runFlags.speedUp = 0;
  InputKeyState[kInputKeyLCtrl] = 1;
  // No key is queued this time; holding Ctrl is enough to leave 2000, and the sound comes back
  // with it.
  MatchFrameInput();
  InputKeyState[kInputKeyLCtrl] = 0;
  EXPECT_EQ(g.runtime.frameSkip, -1);
  EXPECT_EQ(g.sound.soundEnabled, 1);
}

// ============================================================================
// Debug display
// ============================================================================

TEST_F(GameLoop, CollisionBoxesAreDrawnAtTheirScreenCorners) {
  ClsnBox box{-10, -5, 20, 5};
  ClsnList list{1, 1, &box, 1, 1};
  const int blue = ScreenMapRGB(0, 0, 255);
  for (int flags : {1, 0}) {
    SCOPED_TRACE(flags);
    ScreenClear(0);
    DebugDrawClsnBoxes(&list, 100.0f, 50.0f, 1.0f, 1.0f, blue, flags, 1);
    // The box spans x -10 to 20 around the axis at 100. Unflipped that is 90 to 120; with the flag
    // it is mirrored to 100 - 20 = 80 and 100 + 10 = 110. Row 50 runs through its middle, as y
    // goes from 45 to 55.
    const int left = flags ? 80 : 90, right = flags ? 110 : 120;
    EXPECT_EQ(Pixel(left - 1, 50), 0);
    EXPECT_EQ(Pixel(right + 1, 50), 0);
    // The low five bits of a 16-bit pixel hold blue, so this asks for some blue in each pixel,
    // both edges included, without fixing the exact shade.
    for (int x = left; x <= right; x++) ASSERT_NE(Pixel(x, 50) & 0x1F, 0) << x;
  }
  ScreenClear(0);
  // Neither a box scaled to zero width nor a null list may draw anything. The row is checked over
  // 80 to 120, which covers the flipped and the unflipped position.
  DebugDrawClsnBoxes(&list, 100.0f, 50.0f, 0.0f, 1.0f, blue, 0, 1);
  DebugDrawClsnBoxes(nullptr, 100.0f, 50.0f, 1.0f, 1.0f, blue, 0, 1);
  for (int x = 80; x <= 120; x++) ASSERT_EQ(Pixel(x, 50), 0);
  // An outline leaves the inside untouched.
  DebugDrawClsnBoxes(&list, 100.0f, 50.0f, 1.0f, 1.0f, blue, 0, 0);
  EXPECT_EQ(Pixel(100, 50), 0);
  EXPECT_NE(Pixel(90, 50), 0);
}

TEST_F(GameLoop, DebugTextShowsTheFollowedPlayer) {
  FontRecorder rec;
  GameVars &g = *Game;
  DebugDrawText(0);
  EXPECT_TRUE(rec.calls.empty());

  g.runtime.gameTime = 42;
  g.runtime.frameSkip = -1;
  DebugDrawText(6);  // an empty helper slot
  ASSERT_TRUE(rec.Drew("Player 5 Disabled"));
  EXPECT_EQ(rec.Find("Player 5 Disabled")[0].y, 240.0f - 31.0f);
  EXPECT_EQ(rec.Find("VRet: " + std::to_string(g.vretrace) + ", Speed: 0, Skip: a")[0].x, 110.0f);
  EXPECT_EQ(rec.calls[0].text.rfind("Frames: 42 (", 0), 0u);

  // Dropping the earlier calls keeps the searches below from matching text drawn for the empty
  // slot.
  rec.calls.clear();
  Player *p = P(2);
  p->Id = 7;
  p->StateNo = 250;
  p->StateFound = 0;
  p->StateTime = 3;
  g.runtime.frameSkip = 2;
  DebugDrawText(2);
  // The display numbers players one below their slot, so slot 2 is shown as 1 in brackets beside
  // its id of 7. Further down the id is set to 1, the two agree, and the bracketed number goes
  // away.
  const std::string name = std::string(p->Name) + " 7 (1)";
  EXPECT_TRUE(rec.Drew(name)) << "both numbers when the id is not the slot";
  EXPECT_TRUE(rec.Drew("VRet: " + std::to_string(g.vretrace) + ", Speed: 0, Skip: 2"));
  char state[128];
  // The time is printed one lower than StateTime, 2 for 3, and "(invalid)" marks a state that was
  // not found, here number 250.
  snprintf(state, sizeof state, "State no: 250; Ctrl: %i; Type: %i; Movetype %i; Time: 2 (invalid)", p->Ctrl,
           p->StateType, p->MoveType);
  EXPECT_TRUE(rec.Drew(state));
  bool anim = false;
  for (const FontCall &c : rec.calls) anim = anim || c.text.rfind("ActionID: ", 0) == 0;
  EXPECT_TRUE(anim);

  // Below 200 a missing state is not flagged; a name is never a format.
  rec.calls.clear();
  p->StateNo = 150;
  // Used as a format string, this name would make the text code read arguments that were not
  // passed and write through one of them; it has to come out letter for letter.
  TextCopy(p->Name, sizeof p->Name, "%s%n");
  p->Id = 1;
  DebugDrawText(2);
  EXPECT_TRUE(rec.Drew("%s%n 1"));
  for (const FontCall &c : rec.calls) EXPECT_EQ(c.text.find("(invalid)"), std::string::npos) << c.text;
}

}  // namespace

// ============================================================================
// Palette effects
// ============================================================================

namespace {

// The multipliers of the first grouped palette whose owner equals mask.
std::vector<int> GroupedMul(const PalOwnerMask &mask) {
  // Owners are compared over the whole mask, so a palette that shares only some bits with it does
  // not match. An empty result means that no such group exists, which keeps it distinct from the
  // undimmed 256, 256, 256.
  const PalGroupArray &a = *Game->objects.palGroups;
  for (int i = 0; i < a.count; i++)
    if (std::memcmp(&a.entries[i].owner, &mask, sizeof mask) == 0) {
      const PalEffect &e = a.entries[i].pal->ownEffect;
      return {e.mulR, e.mulG, e.mulB};
    }
  return {};
}

}  // namespace

TEST_F(GameLoop, ADarkeningSuperPauseDimsTheSceneMuchAndItsMaskLess) {
  static PalColour colours[2] = {};
  PalRecord screenPal{};
  PalInit(&screenPal, 2, colours, 0);
  PalOwnerMask fight{};
  fight.words[0] = kPalOwnerFightScreen;
  // The record is local to this test while the group array is shared, so the group is removed
  // again at the end of the test.
  ASSERT_EQ(PalFXGroupAdd(&screenPal, fight), 1);
  const PalOwnerMask p1 = P(1)->PalOwner, p2 = P(2)->PalOwner;
  ASSERT_FALSE(GroupedMul(p2).empty()) << "the players' palettes are grouped when their side loads";
  MatchState &m = Game->match;
  PauseRecord &pr = m.pauses[kPauseSuper];
  pr.time = 5;
  pr.darken = 1;
  pr.darkenMask = p2;
  // Both players get the same move time, so the difference between their palettes below comes from
  // darkenMask, which names player 2 alone.
  P(1)->SuperMoveTime = P(2)->SuperMoveTime = 1;
  onFrame = [&](int f) {
    if (f == 2) Game->endGameLoop = 1;
  };
  Run();
  // With 256 as the undimmed value, the fight screen drops to 80/256, about 31 percent, in red and
  // green and to half in blue. The masked player keeps half and three quarters, and player 1 is
  // not dimmed.
  EXPECT_EQ(GroupedMul(fight), (std::vector<int>{80, 80, 128}));
  EXPECT_EQ(GroupedMul(p2), (std::vector<int>{128, 128, 192}));
  EXPECT_EQ(GroupedMul(p1), (std::vector<int>{256, 256, 256}));

  // Without darken, and on the frame the pause runs out, nothing is dimmed.
  for (const auto &[time, darken] : {std::pair{5, 0}, std::pair{1, 1}}) {
    // The first pair has time left but no darken; the second has darken but a time of 1, which is
    // used up by the single frame that runs. Both must bring the multipliers back from the dimmed
    // values of the run before.
    pr.time = time;
    pr.darken = darken;
    frames = 0;
    Game->endGameLoop = 0;
    onFrame = [&](int) { Game->endGameLoop = 1; };
    Run();
    EXPECT_EQ(GroupedMul(fight), (std::vector<int>{256, 256, 256})) << time << " " << darken;
    EXPECT_EQ(GroupedMul(p2), (std::vector<int>{256, 256, 256}));
  }
  PalFXGroupRemoveByMask(fight);
}
