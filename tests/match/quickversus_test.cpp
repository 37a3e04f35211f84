// A quick-versus match of two fixture characters run whole in the headless
// game loop, the round state machine included, with player 1's configured
// keys pushed as window events: walking, jumping, crouching and a command
// reach the player through the frame input, control and the state tick.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/support/charwrite.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

// A sleep moves the clock on a little past what it was asked for, so a wait
// ends at once and no frame is late.
int64_t clockNow = 0;
const TimerClock kStepClock = {1, 60, [] { return clockNow; }, [](int ms) { clockNow += (ms + 1) * 60 / 1000 + 1; }};

// Called at the start of each frame input: events pushed there are read by
// that frame, and the player is seen as the previous tick left it.
std::function<void()> onFrame;
void PumpHook() {
  if (onFrame) onFrame();
}

using screenloop::PushKey;

// The basic movement states a character brings in its own files: walking
// at walk.fwd, a jump leaving the ground after two ticks, landing, crouching
// down and standing up, and the state the "jab" command enters.
const char kMoveStates[] =
    "\n[Statedef 20]\ntype = S\nphysics = S\nctrl = 1\n"
    "[State 20, walk]\ntype = VelSet\ntrigger1 = 1\nx = const(velocity.walk.fwd.x)\n"
    "\n[Statedef 40]\ntype = S\nphysics = S\nctrl = 0\n"
    "[State 40, up]\ntype = VelSet\ntrigger1 = Time >= 2\nx = 0\ny = const(velocity.jump.y)\n"
    "[State 40, off]\ntype = ChangeState\ntrigger1 = Time >= 2\nvalue = 50\n"
    "\n[Statedef 50]\ntype = A\nphysics = A\nctrl = 0\n"
    "[State 50, fly]\ntype = Null\ntrigger1 = 1\n"
    "\n[Statedef 52]\ntype = S\nphysics = S\nctrl = 0\n"
    "[State 52, ground]\ntype = PosSet\ntrigger1 = Time = 0\ny = 0\n"
    "[State 52, still]\ntype = VelSet\ntrigger1 = Time = 0\ny = 0\n"
    "[State 52, done]\ntype = ChangeState\ntrigger1 = Time >= 2\nvalue = 0\nctrl = 1\n"
    "\n[Statedef 10]\ntype = C\nphysics = C\nctrl = 0\n"
    "[State 10, down]\ntype = ChangeState\ntrigger1 = Time >= 2\nvalue = 11\nctrl = 1\n"
    "\n[Statedef 11]\ntype = C\nphysics = C\nctrl = 1\n"
    "[State 11, low]\ntype = Null\ntrigger1 = 1\n"
    "\n[Statedef 12]\ntype = S\nphysics = S\nctrl = 0\n"
    "[State 12, up]\ntype = ChangeState\ntrigger1 = Time >= 2\nvalue = 0\nctrl = 1\n"
    "\n[Statedef 200]\ntype = S\nphysics = S\nctrl = 0\nanim = 200\n"
    "[State 200, done]\ntype = ChangeState\ntrigger1 = Time >= 6\nvalue = 0\nctrl = 1\n";

// What one frame saw of player 1 (as the previous tick left it).
struct Seen {
  int roundState, state, ctrl;
  float x, y;
};

class QuickVersus : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  void SetUp() override {
    LogResetForTests();
    ASSERT_NO_FATAL_FAILURE(MatchFixtureGame(dir.File("chars/tester")));
    CharFixture fixture = CharFixtureMake();
    fixture.st += kMoveStates;
    ASSERT_TRUE(CharFixtureWriteFolder(fixture, dir.File("chars/tester")));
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
    MatchStart();
    ASSERT_NE(P(1), nullptr) << Game->errorText;
    ASSERT_NE(P(2), nullptr) << Game->errorText;
    // What the match runner does after the match start.
    g.match.controlEnabled = g.match.hitsEnabled = 1;
    clockNow = 0;
    onFrame = nullptr;
    InputSetPumpHook(PumpHook);
    TimerSetClock(&kStepClock);
    TimerInit();
  }

  void TearDown() override {
    onFrame = nullptr;
    InputSetPumpHook(nullptr);
    TimerSetClock(nullptr);
    TimerInit();
    InputMapShutdown();
    InputKeyShutdown();
    MatchFixtureEndMatch();
  }

  static Player *P(int n) { return Game->players.players[n]; }
  static int Key(int slot) { return Game->input.p1GameKeys.slot[slot]; }
};

// The states a run went through, each once per stretch.
std::vector<int> StatesVisited(const std::vector<Seen> &seen) {
  std::vector<int> states;
  for (const Seen &s : seen)
    if (states.empty() || states.back() != s.state) states.push_back(s.state);
  return states;
}

TEST_F(QuickVersus, PlayerOnesKeysWalkJumpCrouchAndReachTheCommandTrigger) {
  // Each step waits for player 1 to stand in control in the fight, then
  // presses (and, for a tap, releases on the next frame) its key.
  enum Step { kWaitFight, kWalking, kJump, kJumping, kCrouch, kCrouched, kJab, kJabbing, kDone };
  Step step = kWaitFight;
  int stepFrames = 0, walkStart = -1;
  std::vector<Seen> seen;
  int pendingRelease = 0;
  onFrame = [&] {
    const Player *p = P(1);
    const bool fight = Game->match.roundState == kRoundFight;
    if (fight && step != kWaitFight) seen.push_back({Game->match.roundState, p->StateNo, p->Ctrl, p->PosX, p->PosY});
    if (pendingRelease) {
      PushKey(pendingRelease, false);
      pendingRelease = 0;
    }
    const bool ready = fight && p->StateNo == 0 && p->Ctrl;
    stepFrames++;
    switch (step) {
      case kWaitFight:
        if (!ready) break;
        seen.push_back({Game->match.roundState, p->StateNo, p->Ctrl, p->PosX, p->PosY});
        PushKey(Key(kKeySlotRight));
        walkStart = (int)seen.size();
        step = kWalking, stepFrames = 0;
        break;
      case kWalking:
        if (stepFrames < 8) break;
        PushKey(Key(kKeySlotRight), false);
        step = kJump;
        break;
      case kJump:
        if (!ready) break;
        PushKey(Key(kKeySlotJump));
        pendingRelease = Key(kKeySlotJump);
        step = kJumping;
        break;
      case kJumping:
        if (p->StateNo == 52) step = kCrouch;
        break;
      case kCrouch:
        if (!ready) break;
        PushKey(Key(kKeySlotCrouch));
        step = kCrouched, stepFrames = 0;
        break;
      case kCrouched:
        if (p->StateNo != 11 || stepFrames < 8) break;
        PushKey(Key(kKeySlotCrouch), false);
        step = kJab;
        break;
      case kJab:
        if (!ready) break;
        PushKey(Key(kKeySlotX));
        pendingRelease = Key(kKeySlotX);
        step = kJabbing;
        break;
      case kJabbing:
        if (p->StateNo == 200) step = kDone, stepFrames = 0;
        break;
      case kDone:
        if (stepFrames >= 2) Game->endGameLoop = 1;
        break;
    }
  };
  Game->cmdLine.tickLimit = 1500;
  MatchGameLoop(kGameLoopFight);
  ASSERT_EQ(step, kDone) << "stopped before the end of its steps";

  // Walk, back to standing, jump and land, crouch and stand up, the command.
  const std::vector<int> want = {0, 20, 0, 40, 50, 52, 0, 10, 11, 12, 0, 200};
  EXPECT_EQ(StatesVisited(seen), want);

  // Every tick in the walk after the first moves right by walk.fwd.
  const float walk = P(1)->Const[kConstVelWalkFwdX].f;
  EXPECT_FLOAT_EQ(walk, 2.4f);
  int walked = 0;
  for (size_t i = (size_t)walkStart + 1; i < seen.size() && seen[i].state == 20; i++) {
    if (seen[i - 1].state != 20) continue;
    EXPECT_NEAR(seen[i].x - seen[i - 1].x, walk, 1e-4) << "tick " << i;
    walked++;
  }
  EXPECT_GE(walked, 5);

  // The jump rises above the ground and lands back on it.
  float highest = 0.0f;
  for (const Seen &s : seen)
    if (s.state == 50 && s.y < highest) highest = s.y;
  EXPECT_LT(highest, -20.0f);
  EXPECT_EQ(P(1)->PosY, 0.0f);
}

}  // namespace
