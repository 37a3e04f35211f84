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
#include "tests/sound/sound_test_util.h"
#include "tests/support/charwrite.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using matchloop::clockNow;
using matchloop::kStepClock;

using matchloop::onFrame;
using matchloop::PumpHook;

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
    EditFixture(fixture);
    ASSERT_TRUE(CharFixtureWriteFolder(fixture, dir.File("chars/tester")));
    GameVars &g = *Game;
    ASSERT_NO_FATAL_FAILURE(MatchFixtureHeadlessSettings());
    ASSERT_NO_FATAL_FAILURE(BeforeMatch());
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

  // What a fixture of its own adds to the character and does before the match loads it.
  virtual void EditFixture(CharFixture &) {}
  virtual void BeforeMatch() {}

  static Player *P(int n) { return Game->players.players[n]; }
  static int Key(int slot) { return Game->input.p1GameKeys.slot[slot]; }
  static int Key2(int slot) { return Game->input.p2GameKeys.slot[slot]; }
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

namespace {

// An attack through the loop: the "punch" command enters 210, whose hit
// definition is set in its first tick and whose action 210 shows its attack
// box from the third, so a defender holding back sees the attack coming and
// guards (the players' controls all run before their states); the get-hit, guard-start, guard and guard-hit
// states a common state file would bring; an own spark action 300. The
// sound device runs under the disk driver, so what the loop played is
// captured.
const char kHitStates[] =
    "\n[Statedef 210]\ntype = S\nmovetype = A\nphysics = S\nctrl = 0\nanim = 210\n"
    "[State 210, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = S, NA\ndamage = 40, 6\n"
    "animtype = Light\nguardflag = MA\nhitflag = MAF\npausetime = 8, 10\nguard.pausetime = 5, 7\n"
    "sparkno = S300\nguard.sparkno = S300\nsparkxy = 0, -35\nhitsound = S0, 0\n"
    "ground.type = High\nground.slidetime = 5\nground.hittime = 12\nground.velocity = -2\n"
    "guard.velocity = -3\n"
    "[State 210, done]\ntype = ChangeState\ntrigger1 = Time >= 14\nvalue = 0\nctrl = 1\n"
    "\n[Statedef 5000]\ntype = S\nmovetype = H\nphysics = N\nctrl = 0\n"
    "[State 5000, over]\ntype = ChangeState\ntrigger1 = Time >= 20\nvalue = 0\nctrl = 1\n"
    "\n[Statedef 120]\ntype = S\nphysics = S\n"
    "[State 120, up]\ntype = ChangeState\ntrigger1 = Time >= 1\nvalue = 130\n"
    "\n[Statedef 130]\ntype = S\nphysics = S\n"
    "[State 130, end]\ntype = ChangeState\ntrigger1 = Time >= 40\nvalue = 140\n"
    "\n[Statedef 140]\ntype = S\nphysics = S\n"
    "[State 140, end]\ntype = ChangeState\ntrigger1 = Time >= 2\nvalue = 0\nctrl = 1\n"
    "\n[Statedef 150]\ntype = S\nmovetype = H\nphysics = S\nctrl = 0\n"
    "[State 150, back]\ntype = ChangeState\ntrigger1 = Time >= 15\nvalue = 130\nctrl = 1\n";

class QuickVersusHits : public QuickVersus {
 protected:
  std::string capture;

  void EditFixture(CharFixture &f) override {
    f.st += kHitStates;
    f.air += "\n[Begin Action 210]\n0,1, 0,0, 2\nClsn1: 1\n Clsn1[0] = 5, -40, 30, -30\n0,1, 0,0, 8\n"
             "\n[Begin Action 300]\n0,0, 0,0, 5\n";
    const std::string punch = "[Command]\nname = \"punch\"\ncommand = y\n\n";
    f.cmd.insert(f.cmd.find("[Statedef -1]"), punch);
    f.cmd += "\n[State -1, punch]\ntype = ChangeState\nvalue = 210\ntriggerall = command = \"punch\"\n"
             "trigger1 = statetype = S\ntrigger1 = ctrl\n";
    f.sounds = {{0, 0, ToneWav(300)}};
  }

  void BeforeMatch() override {
    capture = dir.File("loop.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    ASSERT_EQ(SndOpen(8), 1) << SDL_GetError();
    GameVars &g = *Game;
    g.sound.soundEnabled = 1;
    g.sound.wavVolume = 255;
    g.config.stereoEffects = 1;
    g.config.panningWidth = 240;
  }

  void TearDown() override {
    QuickVersus::TearDown();
    SndClose();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

// What a frame saw of both players and the match.
struct HitSeen {
  int state1, state2, time1, pause1, shake2, life2, combo, explods, anonymous;
};

TEST_F(QuickVersusHits, AnAttackLandsThroughTheLoopAndAGuardedOneChips) {
  enum Step { kWaitFight, kPunch, kHit, kWaitStand, kGuard, kGuarded, kDone };
  Step step = kWaitFight;
  int stepFrames = 0, pendingRelease = 0, lifeBefore = 0;
  std::vector<HitSeen> hit, guard;
  onFrame = [&] {
    Player *a = P(1), *d = P(2);
    const bool fight = Game->match.roundState == kRoundFight;
    if (pendingRelease) {
      PushKey(pendingRelease, false);
      pendingRelease = 0;
    }
    // Channels the attacker's hit sample was put on, anonymously (the loop
    // plays no other sound, so none is taken back before the test looks).
    const auto *sample = a->Char->Sounds ? (const SndSample *)TableFindItem(a->Char->Sounds->samples, 0, 0) : nullptr;
    int anonymous = 0;
    for (int c = 0; c < SndChannelCount; c++) {
      const SndChannel &ch = SndChannels[c];
      if (sample && ch.owner == -1 && ch.mixerChannel >= 0 && ch.chunk == sample->chunk) anonymous++;
    }
    const HitSeen s = {a->StateNo, d->StateNo, a->StateTime, a->HitPauseTime, d->GetHit.HitShakeTime, d->Life,
                       Game->match.combo[0].hits, Game->explods ? Game->explods->activeCount : -1, anonymous};
    if (step == kHit) hit.push_back(s);
    if (step == kGuarded) guard.push_back(s);
    const auto ready = [&](const Player *p) { return fight && p->StateNo == 0 && p->Ctrl; };
    stepFrames++;
    switch (step) {
      case kWaitFight:
        if (!ready(a) || !ready(d)) break;
        // Within reach, the defender near the middle of the screen.
        a->PosX = -15.0f;
        d->PosX = 15.0f;
        step = kPunch;
        break;
      case kPunch:
        lifeBefore = d->Life;
        PushKey(Key(kKeySlotY));
        pendingRelease = Key(kKeySlotY);
        step = kHit, stepFrames = 0;
        break;
      case kHit:
        if (stepFrames >= 30) step = kWaitStand;
        break;
      case kWaitStand:
        if (!ready(a) || !ready(d)) break;
        a->PosX = -15.0f;
        d->PosX = 15.0f;
        // Player 2 faces left: back is its right key, held through the guard.
        PushKey(Key2(kKeySlotRight));
        step = kGuard;
        break;
      case kGuard:
        PushKey(Key(kKeySlotY));
        pendingRelease = Key(kKeySlotY);
        step = kGuarded, stepFrames = 0;
        break;
      case kGuarded:
        if (stepFrames >= 20) {
          PushKey(Key2(kKeySlotRight), false);
          step = kDone;
        }
        break;
      case kDone:
        Game->endGameLoop = 1;
        break;
    }
  };
  // The fight screen, which would bring the explod pool, is not loaded here.
  ASSERT_EQ(Game->explods, nullptr);
  Game->explods = ExplodPoolCreate(8, nullptr);
  Game->cmdLine.tickLimit = 1500;
  MatchGameLoop(kGameLoopFight);
  ASSERT_EQ(step, kDone) << "stopped before the end of its steps";
  ExplodPoolFree(Game->explods);
  Game->explods = nullptr;

  // The frame after the hit: the defender in 5000, the spark, a one-hit combo
  // and the sample on an anonymous channel; one tick on, the damage taken and
  // both in hit pause.
  const auto landed = [](const std::vector<HitSeen> &run, int state) {
    for (size_t i = 0; i < run.size(); i++)
      if (run[i].state2 == state) return i;
    return run.size();
  };
  const size_t h = landed(hit, 5000);
  ASSERT_LT(h + 1, hit.size()) << "the attack never landed";
  EXPECT_EQ(hit[h].state1, 210);
  EXPECT_EQ(hit[h + 1].life2, lifeBefore - 40);
  EXPECT_EQ(hit[h + 1].pause1, 7);
  EXPECT_GT(hit[h + 1].shake2, 0);
  EXPECT_EQ(hit[h].explods, 1);
  EXPECT_EQ(hit[h].combo, 1);
  EXPECT_EQ(hit[h].anonymous, 1);
  // The attacker's state time stands still through the pause.
  int paused = 0;
  for (size_t i = h + 1; i < hit.size() && hit[i].pause1 > 0; i++, paused++)
    EXPECT_EQ(hit[i].time1, hit[h].time1) << i;
  EXPECT_EQ(paused, 7);

  // Guarded: the defender goes into 150 and loses the guard damage only.
  const size_t g = landed(guard, 150);
  ASSERT_LT(g + 1, guard.size()) << "the attack was not guarded";
  EXPECT_EQ(guard[g + 1].life2, lifeBefore - 40 - 6);
  EXPECT_EQ(guard[g + 1].pause1, 4);
  EXPECT_GT(guard[g + 1].shake2, 0);
  for (const HitSeen &s : guard) EXPECT_NE(s.state2, 5000);

  // The loop's capture: the centred defender's hit sound heard on both sides.
  EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
  SndClose();
  double energy = 0;
  const double leftShare = CaptureLeftShare(ReadCapture(capture), &energy);
  ASSERT_GT(energy, 1e6) << "the hit was heard";
  EXPECT_NEAR(leftShare, 0.5, 0.02);
}

}  // namespace
