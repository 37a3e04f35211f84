// Player control per tick: one button event of the player's buffer drives the
// round's skip hooks, the command history and recogniser, and the built-in
// moves of a player in control (walk, crouch, jump, air jump, guard); key
// mashing shortens the time a knocked-down player lies.
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

// The engine's own states the built-in moves use, beside the common states of
// CommonStateNo.
enum BuiltinState : int32_t {
  kStateCrouchStart = 10,
  kStateCrouchEnd = 12,
  kStateAirJumpStart = 45,
  kStateRun = 100,
  kStateStandGuardHit = 151,
  kStateCrouchGuardHit = 153,
  kStateAirGuardHit = 155,
};

// Game-loop modes 6 to 8 are post-match screens; every other runs a fight.
constexpr int kGameLoopPostMatchLast = 8;
constexpr int kIntroSkipRound0Wait = 2;   // round state 0 counts as intro after this many ticks
constexpr int kWinPoseSkipLead = 17;      // a cut ends the poses this many ticks before the round
constexpr int kSkipBarsBaseHeight = 240;  // the bars close 10 rows a tick on a 240-row screen
constexpr int kFloorInPause = 2;          // command flags kept alive near the end of a pause

enum MoveRequest { kAskNone, kAskWalk, kAskCrouch, kAskJump, kAskAirJump, kAskGuard };

// A press of a, b, c, x, y or z, not a release and not made up by the input layer.
bool IsButtonPress(int event) { return event >= kKeySlotA && event <= kKeySlotZ; }

// Intro skip, post-match skip and win-pose skip by a human player's button.
void RoundHooks(int event) {
  if (!IsButtonPress(event)) return;
  GameVars &g = *Game;
  MatchState &m = g.match;
  const int mode = g.matchSetup.gameLoopMode;
  const bool fightLoop = mode < kGameLoopWinScreen || mode > kGameLoopPostMatchLast;
  const bool intro = m.roundState == kRoundIntro ||
                     (m.roundState == kRoundPreIntro && m.roundStateTimer > kIntroSkipRound0Wait);
  if (fightLoop && intro && m.introTimer <= g.fightDef.round.introTime + 2 && !m.introSkip) {
    m.introSkip = 1;
    g.runtime.skipBars = 1;
    g.runtime.skipBarsHeight = 0;
    g.runtime.skipBarsSpeed = g.config.videoHeight * 10 / kSkipBarsBaseHeight;
    if (m.roundNo > 1) g.runtime.skipBarsSpeed *= 2;
  }
  if ((mode == kGameLoopWinScreen || mode == kGameLoopSurvivalResults) && m.postPhase == 1) {
    m.postPhase = 2;
    m.postTimer = 0;
  }
  if (fightLoop && m.roundState == kRoundWinPoses && m.roundStateTimer > g.fightDef.round.overWinTime &&
      m.roundStateTimer < m.roundEndTime - kWinPoseSkipLead) {
    PalGlobalEffectSetMul(256, 256, 256);
    m.roundStateTimer = m.roundEndTime - kWinPoseSkipLead;
    m.winPoseSkipped = 1;
  }
}

// The least value a command flag ages to this tick: commands entered near the
// end of a pause the player cannot move in survive it.
int AgeingFloor(const Player *p) {
  const MatchState &m = Game->match;
  if (m.pauseIndex != kPausePause && m.pauseIndex != kPauseSuper) return 0;
  const PauseRecord &pause = m.pauses[m.pauseIndex];
  const int moveTime = m.pauseIndex == kPausePause ? p->PauseMoveTime : p->SuperMoveTime;
  return moveTime <= 0 && pause.time < pause.endCmdBufTime ? kFloorInPause : 0;
}

bool GuardAsserted(const Player *p) {
  switch (p->StateType) {
    case kStateTypeStand: return p->AssertFlags[kAssertNoStandGuard] != 0;
    case kStateTypeCrouch: return p->AssertFlags[kAssertNoCrouchGuard] != 0;
    case kStateTypeAir: return p->AssertFlags[kAssertNoAirGuard] != 0;
    default: return false;
  }
}

bool HasProjectiles(const Player *p) { return p->Projectiles && p->Projectiles->table && p->Projectiles->table->count > 0; }

// Marks the player as guarding against every attacking enemy; guard is asked
// for when one of their attacks reaches it.
bool GuardAgainstEnemies(Player *p) {
  bool reached = false;
  for (const Player *c : PlayersActive()) {
    if (c == p || c->TeamSide == kTeamSideNone || c->TeamSide == p->TeamSide) continue;
    if (c->MoveType != kMoveTypeAttack && !HasProjectiles(c)) continue;
    p->Guarding = 1;
    if (PlayerAttackInGuardDist(c, p)) reached = true;
  }
  return reached;
}

void BuiltinMoves(Player *p, int event) {
  const int32_t *held = p->Buttons.held;
  const bool up = held[kKeySlotJump], forward = held[kKeySlotRight];
  const bool down = held[kKeySlotCrouch], back = held[kKeySlotLeft];
  MoveRequest ask = kAskNone;
  bool stayCrouched = false;
  if (p->StateType == kStateTypeStand) {
    if (forward != back) ask = kAskWalk;
    if (down) ask = kAskCrouch;
    if (up) ask = kAskJump;
  } else if (p->StateType == kStateTypeCrouch) {
    stayCrouched = down;
  } else if (p->StateType == kStateTypeAir && event == kKeySlotJump) {
    ask = kAskAirJump;
  }

  p->Guarding = 0;
  const int s = p->StateNo;
  const bool mayGuard = (p->MoveType == kMoveTypeIdle && p->Ctrl) || s == kStateJumpLand ||
                        s == kStateStandGuardHit || s == kStateCrouchGuardHit || s == kStateAirGuardHit;
  if (Game->rules.gameType == kGameTypeVersus && back && mayGuard && !GuardAsserted(p) && !up && GuardAgainstEnemies(p))
    ask = kAskGuard;
  if (forward && back) ask = kAskNone;
  if (p->CmdLocked) {
    std::memset(p->CmdTimers, 0, sizeof p->CmdTimers);
    stayCrouched = false;
    ask = kAskNone;
  }

  switch (ask) {
    case kAskWalk:
      if (p->Ctrl && !p->AssertFlags[kAssertNoWalk] && s != kStateWalk) PlayerChangeState(p, kStateWalk);
      break;
    case kAskJump:
      if (p->Ctrl && Game->match.roundState != kRoundOver) PlayerChangeState(p, kStateJumpStart);
      break;
    case kAskAirJump:
      if (p->Ctrl && p->AirJumpsLeft > 0 && -p->PosY > (float)p->Const[kConstMoveAirJumpHeight].i) {
        PlayerChangeState(p, kStateAirJumpStart);
        p->AirJumpsLeft--;
      }
      break;
    case kAskCrouch:
      if (!p->Ctrl) break;
      if (s != kStateRun) p->VelX = 0.0f;
      if (s != kStateCrouchStart && s != kStateCrouch) PlayerChangeState(p, kStateCrouchStart);
      break;
    case kAskGuard:
      if (p->MoveType != kMoveTypeIdle || !p->Ctrl) break;
      if (s == kStateGuardStart || s == kStateStandGuard || s == kStateCrouchGuard || s == kStateAirGuard ||
          s == kStateGuardEnd) {
        p->Guarding = 1;
        break;
      }
      if (p->StateType != kStateTypeAir && s != kStateRun) p->VelX = 0.0f;
      PlayerChangeState(p, kStateGuardStart);
      p->Guarding = 1;
      break;
    case kAskNone:
      // Walking stops at once, without a state change.
      if (s == kStateWalk) {
        p->PrevStateNo = kStateWalk;
        p->StateNo = kStateStand;
        p->StateTime = 0;
      }
      if (p->StateType == kStateTypeCrouch && p->Ctrl && !stayCrouched) PlayerChangeState(p, kStateCrouchEnd);
      break;
  }
}

}  // namespace

void ControlPlayerUpdate(Player *p) {
  if (!p || !Game) return;
  GameVars &g = *Game;
  int event = InputButtonsPop(&p->Buttons);
  if (!p->AI.AIControlled) RoundHooks(event);
  if (p->Root && p->NoKeyCtrl) return;

  if (p->NoKeyCtrl) {
    InputButtonsClearHeld(&p->Buttons);
    event = 0;
    p->HeldCleared = 1;
  } else if (p->HeldCleared) {
    InputButtonsPoll(&p->Buttons, p->KeyMap);
    p->HeldCleared = 0;
  }
  if (!g.match.controlEnabled) return;

  CmdBuffer &cmd = p->Cmd;
  if (p->HitPauseTime > 0) cmd.HitPauseHold = 1;
  cmd.Held = p->NoKeyCtrl ? 0 : CmdKeyStateBits(&p->Buttons);
  if (!cmd.HitPauseHold) {
    const int floor = AgeingFloor(p);
    for (uint8_t &timer : p->CmdTimers) {
      if (!timer) continue;
      timer--;
      if (timer < floor) timer = (uint8_t)floor;
    }
  }

  // A helper of a computer player reads its root's inputs.
  if (p->Root && p->Root->AI.AIControlled) {
    const int32_t hold = cmd.HitPauseHold;
    cmd = p->Root->Cmd;
    cmd.HitPauseHold = hold;
  } else {
    CmdBufferFeed(&cmd, event, &p->Buttons, g.runtime.gameTime);
  }

  // Both passes see the same new entries; "recovery" always comes from the
  // player's own command file, even in another character's states.
  const int32_t processed = cmd.Processed;
  CmdMatchAll(p->CmdTimers, p->CmdFiredAt, &cmd, g.runtime.gameTime, kCmdPassNormal, p->CmdSet);
  cmd.Processed = processed;
  CmdMatchAll(p->CmdTimers, p->CmdFiredAt, &cmd, g.runtime.gameTime, kCmdPassRecovery,
              p->Char ? &p->Char->Cmds : nullptr);
  AICmdListActivate(p);

  const int slot = p->PlayerNo;
  const bool ranThisTick = slot >= 0 && slot < kPlayerTickFlagSlots && g.players.tickFlags[slot];
  if (p->HitPauseTime == 0 && ranThisTick && cmd.HitPauseHold) cmd.HitPauseHold = 0;

  BuiltinMoves(p, event);

  // Key mashing: every event shortens the time a knocked-down player lies.
  if (event && p->MoveType == kMoveTypeHit) {
    if (p->StateType == kStateTypeLie) p->GetHit.RecoverTime = (int32_t)((double)p->GetHit.RecoverTime * 0.75);
    else if (p->GetHit.FallCount > 0) p->GetHit.RecoverTime = (int32_t)((double)p->GetHit.RecoverTime * 0.9);
  }
}
