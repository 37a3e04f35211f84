// Player control per tick: command flags through the control step, the
// built-in moves and recovery mashing, on the script run match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace {

struct ControlMatch : ScriptMatch {
  ControlMatch() {
    Game->match.controlEnabled = 1;
    Game->match.roundState = kRoundFight;
    Game->match.pauseIndex = kPauseNone;
    Game->matchSetup.gameLoopMode = kGameLoopFight;
    for (Player *p : {p1, p2, helper}) p->StateType = kStateTypeStand;
  }
  // One logic tick of the player: the clock advances, the script's events of
  // that tick reach its button buffer, then the control step runs.
  void Tick(Player *p, const EventScript *script = nullptr) {
    Game->runtime.gameTime++;
    Game->players.tickFlags[p->PlayerNo] = 1;
    if (script) script->Push(Game->runtime.gameTime, &p->Buttons);
    ControlPlayerUpdate(p);
  }
  void Hold(Player *p, std::initializer_list<int> slots) {
    for (int s : slots) InputButtonsPush(&p->Buttons, s);
    while (InputButtonsPop(&p->Buttons)) {
    }
  }
};

// The ticks 1..ticks at which label is on for p1 playing script.
std::vector<int> OnTicks(ControlMatch &m, const EventScript &script, int label, int ticks) {
  std::vector<int> on;
  for (int t = 1; t <= ticks; t++) {
    m.Tick(m.p1, &script);
    if (m.p1->CmdTimers[label]) on.push_back(t);
  }
  return on;
}

TEST(Control, BufferTimeKeepsTheLabelOn) {
  for (int bufferTime : {1, 5}) {
    CmdSetHolder cmds(CmdGroup("hop", "x", "buffer.time = " + std::to_string(bufferTime) + "\n"));
    ControlMatch m;
    m.p1->CmdSet = &cmds.set;
    // x pressed at tick 1 is entered on the quiet tick 2.
    const std::vector<int> want = bufferTime == 1 ? std::vector<int>{2} : std::vector<int>{2, 3, 4, 5, 6};
    EXPECT_EQ(OnTicks(m, EventScript("1:x 4:~x"), cmds.Label("hop"), 10), want) << bufferTime;
  }
}

TEST(Control, HitPauseHoldsTheFlags) {
  CmdSetHolder cmds(CmdGroup("hop", "x"));
  ControlMatch m;
  Player *p = m.p1;
  p->CmdSet = &cmds.set;
  const int label = cmds.Label("hop");
  // Flags keep their values while the player is in hit pause.
  p->CmdTimers[9] = 5;
  p->HitPauseTime = 3;
  for (int t = 0; t < 3; t++) m.Tick(p);
  EXPECT_EQ(p->CmdTimers[9], 5);
  // A command completed in the last hit-pause tick is still on when the
  // player moves again, and ages after that.
  const EventScript script("4:x");
  p->HitPauseTime = 1;
  m.Tick(p, &script);  // tick 4: x pending
  m.Tick(p, &script);  // tick 5: entered, fires
  EXPECT_EQ(p->CmdTimers[label], 1);
  p->HitPauseTime = 0;
  m.Tick(p, &script);
  EXPECT_EQ(p->CmdTimers[label], 1);
  EXPECT_EQ(p->Cmd.HitPauseHold, 0);
  m.Tick(p, &script);
  EXPECT_EQ(p->CmdTimers[label], 0);
  EXPECT_EQ(p->CmdTimers[9], 4);  // aged once, on the last tick
}

TEST(Control, GuardWalkAndJump) {
  struct Case {
    const char *what;
    std::initializer_list<int> held;
    int guardDist;
    int startState;
    int state;
    int guarding;
  };
  const Case cases[] = {
      {"back with the attack in reach guards", {kKeySlotLeft}, 100, 0, 120, 1},
      {"back and up jumps instead", {kKeySlotLeft, kKeySlotJump}, 100, 0, 40, 0},
      {"back out of reach walks, guarding", {kKeySlotLeft}, 10, 0, 20, 1},
      {"forward and back walk nowhere", {kKeySlotLeft, kKeySlotRight}, 100, 0, 0, 1},
      {"forward and back stop a walk", {kKeySlotLeft, kKeySlotRight}, 100, 20, 0, 1},
      {"forward walks", {kKeySlotRight}, 100, 0, 20, 0},
      {"down crouches", {kKeySlotRight, kKeySlotCrouch}, 100, 0, 10, 0},
  };
  for (const Case &c : cases) {
    ControlMatch m;
    Player *p = m.p1, *enemy = m.p2;
    p->Ctrl = 1;
    p->StateNo = c.startState;
    p->VelX = 2.0f;
    enemy->MoveType = kMoveTypeAttack;
    enemy->HitDef.guardDist = c.guardDist;
    m.Hold(p, c.held);
    m.Tick(p);
    EXPECT_EQ(p->StateNo, c.state) << c.what;
    EXPECT_EQ(p->Guarding, c.guarding) << c.what;
    if (c.state == 120 || c.state == 10) {
      EXPECT_EQ(p->VelX, 0.0f) << c.what;
    }
  }
}

TEST(Control, WalkAndCrouchEndWithoutKeys) {
  ControlMatch m;
  Player *p = m.p1;
  p->Ctrl = 1;
  p->StateNo = 20;
  p->PrevStateNo = 0;
  p->StateTime = 7;
  m.Tick(p);
  EXPECT_EQ(p->StateNo, 0);
  EXPECT_EQ(p->PrevStateNo, 20);
  EXPECT_EQ(p->StateTime, 0);

  p->StateType = kStateTypeCrouch;
  p->StateNo = 11;
  m.Hold(p, {kKeySlotCrouch});
  m.Tick(p);
  EXPECT_EQ(p->StateNo, 11);  // down held: stays crouched
  InputButtonsPush(&p->Buttons, kKeySlotCrouch + kInputButtonRelease);
  m.Tick(p);
  EXPECT_EQ(p->StateNo, 12);
}

TEST(Control, LockedCommandsClearAndStopMoves) {
  ControlMatch m;
  Player *p = m.p1;
  p->Ctrl = 1;
  p->CmdLocked = 1;
  p->CmdTimers[4] = 9;
  m.Hold(p, {kKeySlotRight});
  m.Tick(p);
  EXPECT_EQ(p->StateNo, 0);
  EXPECT_EQ(p->CmdTimers[4], 0);
}

TEST(Control, RecoveryMashing) {
  struct Case {
    int stateType, fallCount, event, recover;
  };
  const Case cases[] = {
      {kStateTypeLie, 0, kKeySlotA, 75},
      {kStateTypeLie, 0, kKeySlotA + kInputButtonRelease, 75},  // any event counts
      {kStateTypeLie, 0, 0, 101},
      {kStateTypeAir, 1, kKeySlotX, 90},
      {kStateTypeAir, 0, kKeySlotX, 101},
  };
  for (const Case &c : cases) {
    ControlMatch m;
    Player *p = m.p1;
    p->MoveType = kMoveTypeHit;
    p->StateType = c.stateType;
    p->GetHit.FallCount = c.fallCount;
    p->GetHit.RecoverTime = 101;
    if (c.event) InputButtonsPush(&p->Buttons, c.event);
    m.Tick(p);
    EXPECT_EQ(p->GetHit.RecoverTime, c.recover) << c.stateType << " " << c.event;
  }
}

TEST(Control, HelperWithoutKeyControlIgnoresItsEvent) {
  CmdSetHolder cmds(CmdGroup("hop", "x"));
  ControlMatch m;
  Player *h = m.helper;
  h->CmdSet = &cmds.set;
  h->NoKeyCtrl = 1;
  h->CmdTimers[3] = 4;
  InputButtonsPush(&h->Buttons, kKeySlotX);
  InputButtonsPush(&h->Buttons, kKeySlotY);
  m.Tick(h);
  EXPECT_EQ(InputButtonsPop(&h->Buttons), kKeySlotY);  // one event taken
  m.Tick(h);
  EXPECT_EQ(h->CmdTimers[3], 4);
  EXPECT_EQ(h->Cmd.Head, 0);
  EXPECT_EQ(h->Cmd.PendingButtons, 0);
}

// In another character's states the ordinary commands are the owner's, the
// "recovery" commands still the player's own.
TEST(Control, RecoveryComesFromTheOwnCommandFile) {
  CmdSetHolder own(CmdGroup("recovery", "x") + CmdGroup("hop", "z"));
  CmdSetHolder owner(CmdGroup("recovery", "y") + CmdGroup("hop", "y"));
  ControlMatch m;
  Player *p = m.p1;
  p->Char->Cmds = own.set;
  p->CmdSet = &owner.set;
  const int hop = owner.Label("hop");
  ASSERT_EQ(own.Label("recovery"), 0);
  const EventScript script("1:y 3:~y 5:x 7:z");
  std::vector<int> recoveryOn, hopOn;
  for (int t = 1; t <= 9; t++) {
    m.Tick(p, &script);
    if (p->CmdTimers[0]) recoveryOn.push_back(t);
    if (p->CmdTimers[hop]) hopOn.push_back(t);
  }
  EXPECT_EQ(recoveryOn, std::vector<int>{6});  // x, from the own file; not y
  EXPECT_EQ(hopOn, std::vector<int>{2});       // y, from the owner's; not z
  p->Char->Cmds = CmdSet{};
}

TEST(Control, IntroAndWinPoseSkips) {
  ControlMatch m;
  MatchState &ms = Game->match;
  Game->fightDef.round.introTime = 30;
  Game->config.videoHeight = 480;
  ms.roundState = kRoundIntro;
  ms.roundNo = 2;
  ms.introTimer = 32;
  InputButtonsPush(&m.p1->Buttons, kKeySlotA + kInputButtonDevice);  // made up: no skip
  m.Tick(m.p1);
  EXPECT_EQ(ms.introSkip, 0);
  InputButtonsPush(&m.p1->Buttons, kKeySlotA);
  m.Tick(m.p1);
  EXPECT_EQ(ms.introSkip, 1);
  EXPECT_EQ(Game->runtime.skipBars, 1);
  EXPECT_EQ(Game->runtime.skipBarsSpeed, 40);

  ms.roundState = kRoundWinPoses;
  Game->fightDef.round.overWinTime = 45;
  ms.roundEndTime = 300;
  ms.roundStateTimer = 46;
  m.p2->AI.AIControlled = 1;
  InputButtonsPush(&m.p2->Buttons, kKeySlotB);  // a computer player's press: no skip
  m.Tick(m.p2);
  EXPECT_EQ(ms.winPoseSkipped, 0);
  InputButtonsPush(&m.p1->Buttons, kKeySlotB);
  m.Tick(m.p1);
  EXPECT_EQ(ms.winPoseSkipped, 1);
  EXPECT_EQ(ms.roundStateTimer, 283);

  // On the win screen a button in the pose phase skips on to the fade-out;
  // in its fade-in it does nothing.
  Game->matchSetup.gameLoopMode = kGameLoopWinScreen;
  ms.postPhase = 0;
  InputButtonsPush(&m.p1->Buttons, kKeySlotA);
  m.Tick(m.p1);
  EXPECT_EQ(ms.postPhase, 0);
  ms.postPhase = 1;
  ms.postTimer = 12;
  InputButtonsPush(&m.p1->Buttons, kKeySlotA);
  m.Tick(m.p1);
  EXPECT_EQ(ms.postPhase, 2);
  EXPECT_EQ(ms.postTimer, 0);
}

}  // namespace
