// A quick-versus match of two fixture characters run whole in the headless
// game loop, the round state machine included, with player 1's configured
// keys pushed as window events: walking, jumping, crouching and a command
// reach the player through the frame input, control and the state tick, and
// a move it performs is learned and kept in the character's hint file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
    "\n[Statedef 200]\ntype = S\nmovetype = A\nphysics = S\nctrl = 0\nanim = 200\n"
    "[State 200, hit]\ntype = HitDef\ntrigger1 = Time = 1\nattr = S, NA\ndamage = 30\n"
    "hitflag = MAF\nguardflag = MA\npausetime = 0, 0\n"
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
    // The learned moves go to this hint file; there is none yet.
    CharFixtureSetKey(fixture.def, "Files", "ai", "tester.ai");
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

// The moves a table holds.
int Records(const Table *table) {
  int n = 0;
  for (auto [slot, hint] : TableUsed<AIHint>(table)) n += hint != nullptr;
  return n;
}

TEST_F(QuickVersus, ALearnedMoveIsSavedToTheHintFileAtShutdownAndLoadsBackTheSame) {
  ASSERT_EQ(Game->dirWritable, 1);
  const std::string hintPath = dir.File("chars/tester/tester.ai");
  ASSERT_TRUE(TestReadFile(hintPath).empty());

  // Player 1 jabs once it stands in control, and the loop ends when it has
  // control back after the move.
  enum Step { kWaitFight, kJabbing, kBack, kDone };
  Step step = kWaitFight;
  int release = 0, doneFrames = 0;
  onFrame = [&] {
    const Player *p = P(1);
    if (release) {
      PushKey(release, false);
      release = 0;
    }
    const bool ready = Game->match.roundState == kRoundFight && p->StateNo == 0 && p->Ctrl;
    switch (step) {
      case kWaitFight:
        if (!ready) break;
        PushKey(Key(kKeySlotX));
        release = Key(kKeySlotX);
        step = kJabbing;
        break;
      case kJabbing:
        if (p->StateNo == 200) step = kBack;
        break;
      case kBack:
        if (ready) step = kDone;
        break;
      case kDone:
        if (++doneFrames >= 2) Game->endGameLoop = 1;
        break;
    }
  };
  Game->cmdLine.tickLimit = 1500;
  MatchGameLoop(kGameLoopFight);
  ASSERT_EQ(step, kDone) << "stopped before the move ended";

  // The move was observed from standing in control and stored under its state.
  const AIHintTables &learned = P(1)->AI.AIHints;
  ASSERT_EQ(Records(learned.Ground), 1);
  EXPECT_EQ(Records(learned.Air), 0);
  const AIHint *hint = (const AIHint *)TableFindItem(learned.Ground, 0, 200);
  ASSERT_NE(hint, nullptr);
  const AIHint seen = *hint;
  EXPECT_EQ(seen.StateType, kStateTypeStand);
  EXPECT_EQ(seen.SituationCount, 1);
  EXPECT_EQ(seen.Situations[0].stateNo, 0);
  EXPECT_GE(seen.CommandLabels[0], 0) << "the jab command's label";
  EXPECT_EQ(seen.CommandLabels[1], -1);
  EXPECT_FLOAT_EQ(seen.Damage.average, 30.0f) << "the match's first HitDef activation counts";
  EXPECT_GE(seen.FirstAttack.time.average, 0.0f);
  EXPECT_GT(seen.MoveEnd[0].time.average, seen.FirstAttack.time.average);

  // Shutdown: the match unloads (the players give what they learned to
  // their character) and the cache unloads, writing the hint file.
  MatchUnload();
  CharCacheUnloadAll();
  const std::string bytes = TestReadFile(hintPath);
  // The header, the ground list's count and its record, the air list's
  // count, the body blocks.
  EXPECT_EQ(bytes.size(), 64u + 4 + sizeof(AIHint) + 4 + sizeof(AIHintTables::BodyExtents));

  // The next load of the character reads the same record back, and saving
  // it again writes the same file.
  CharDef *def = CharCacheAcquire(0);
  ASSERT_NE(def, nullptr) << Game->errorText;
  EXPECT_STREQ(def->AIFile, "tester.ai");
  EXPECT_EQ(Records(def->AIHints.Ground), 1);
  EXPECT_EQ(Records(def->AIHints.Air), 0);
  const AIHint *loaded = (const AIHint *)TableFindItem(def->AIHints.Ground, 0, 200);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(memcmp(loaded, &seen, sizeof seen), 0);
  CharCacheRelease(0);
  CharCacheUnloadAll();
  EXPECT_EQ(TestReadFile(hintPath), bytes);
}

}  // namespace
