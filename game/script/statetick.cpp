// The player state tick: once per logic tick for every active player, the
// special states and the current state (run again while it changes state),
// then, outside hit pause, the engine's own handling of the get-hit, guard,
// fall and lie-down states, motion, push-back, friction, gravity and landing,
// the KO and the per-tick counters; last the draw offset, the stage clamp,
// the camera, the screen position and the binding of the player's targets.
// Main thread only, inside the logic tick.
#include <SDL.h>

#include <cmath>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

constexpr int kStateLoopLimit = 2500;  // re-runs of one tick before the state machine counts as stuck
constexpr int kKOSoundGroup = 11;      // the character's KO voice: sample 11,0
constexpr int kKOSoundOwner = 1000;    // + PlayerNo: the owner of a player's voice channel
constexpr float kKOVelX = -2.8f;       // the KO fall's velocities for a 320-wide screen
constexpr float kKOVelY = -3.5f;

// Built-in state numbers the engine acts on, beside the common states of
// CommonStateNo.
enum BuiltInState : int32_t {
  kStateAirborne = 51,
  kStateNoLanding = 105,
  kStateGuardHitFirst = 150,
  kStateGuardHitLast = 155,
  kStateKO = 5030,
  kStateTrip = 5070,
  kStateHitGround = 5100,
  kStateLyingDown = 5110,
  kStateGroundRecover = 5200,
  kStateAirRecover = 5210,
};

bool Modern(const Player *p) { return p->Char && p->Char->EngineVersion >= kEngineVersion; }
int GameWidth() { return UtilTruncToInt(Game->config.gameCoord[0]); }
float CoordScale(const Player *p) { return p->Char ? p->Char->Coord.scaleX : 1.0f; }
bool Asserted(int flag) { return Game->match.assertFlags[flag] != 0; }

float DataDefence(const Player *p) {
  const int32_t defence = p->Const[kConstDataDefence].i;
  return 100.0f / (float)(defence < 1 ? 1 : defence);
}

// The re-run guard of one tick: fatal past the loop limit; false (the
// re-running ends without error) while Escape is held or the window was asked to close.
bool MayRerun(const Player *p, int *loops) {
  if (*loops > kStateLoopLimit) {
    TextFormat(GameErrorText(), kErrorTextSize,
               "State machine stuck in loop (stopped after %i loops): %i for %s\n"
               "Check your states for infinite ChangeState loops.",
               kStateLoopLimit, p->StateNo, p->Name);
    ErrorExit();
  }
  if (InputKeyState[SDLK_ESCAPE] || LibQuitRequested.load()) return false;
  ++*loops;
  return true;
}

// Steps 6 and on of a restart: the current state, again while it changes.
// False when the re-running was stopped early.
bool RunCurrentState(Player *p, int *loops, bool restart) {
  if (restart && !MayRerun(p, loops)) return false;
  while (StateRun(p))
    if (!MayRerun(p, loops)) return false;
  return true;
}

void HitPauseStep(Player *p) {
  GetHit &g = p->GetHit;
  if (g.HitShakeTime > 0) p->HitPauseTime = p->HitPausePending = 0;
  if (p->HitPausePending > 0) {
    p->HitPauseTime = p->HitPausePending;
    p->HitPausePending = 0;
  }
}

void AgeHitOverrides(Player *p) {
  for (HitOverrideSlot &slot : p->GetHit.HitOverrides) {
    if (!slot.active || slot.time == -1) continue;
    if (--slot.time <= 0) slot.active = 0;
  }
}

// The binding holding p lasts while its holder ran this tick and still holds p.
void CheckBoundBy(Player *p) {
  Player *holder = p->GetHit.BoundBy;
  if (!holder) return;
  bool held = holder->Active && holder->LastTick == Game->runtime.gameTime;
  if (held) {
    held = false;
    for (auto [slot, entry] : TableUsed<TargetEntry>(holder->Targets))
      if (entry->Target == p && entry->LastBindTime != 0) held = true;
  }
  if (!held) p->GetHit.BoundBy = nullptr;
}

void ResetTickSettings(Player *p) {
  p->DrawScaleX = p->DrawScaleY = 1.0f;
  const int on = p->IsHelper && p->HelperType != kHelperPlayer ? 0 : 1;
  p->ScreenBound = p->MoveCameraX = p->MoveCameraY = p->PlayerPush = on;
  p->AngleDrawOn = 0;
  p->TransType = -1;
  p->AlphaSrc = 256;
  p->AlphaDst = 0;
  p->EdgeWidthFront = p->EdgeWidthBack = p->PlayerWidthFront = p->PlayerWidthBack = 0;
  p->DrawOffsetX = p->DrawOffsetY = 0.0f;
  p->Visible = 1;
  p->PrevPosX = p->PosX;
  p->PrevPosY = p->PosY;
}

void RunSpecialStates(Player *p) {
  if (!p->IsHelper || p->HelperType == kHelperPlayer) {
    StateRunSpecial(p, -3, kStateSpecialOwnTable | kStateSpecialInOwn);
    StateRunSpecial(p, -2, kStateSpecialOwnTable | kStateSpecialInOwn | kStateSpecialInCustom);
  }
  if (p->NoKeyCtrl == 0) StateRunSpecial(p, -1, kStateSpecialOwnTable | kStateSpecialInOwn);
}

void GetHitBookkeeping(Player *p) {
  GetHit &g = p->GetHit;
  if (p->MoveType != kMoveTypeHit) {
    p->DefenceMul = DataDefence(p);
    g.Damage = g.ChainId = 0;
    g.LastAttacker = nullptr;
    g.Fall = g.FallCount = g.HitShakeTime = 0;
    g.FallEnvShake.duration = 0;
    g.RecoverTime = p->Const[kConstDataLieDownTime].i;
    g.FallKill = 1;
    return;
  }
  if (g.XOff != 0.0f) {
    p->PosX += g.XOff;
    g.XOff = 0.0f;
  }
  if (g.YOff != 0.0f) {
    p->PosY += g.YOff;
    g.YOff = 0.0f;
  }
  if (g.HitShakeTime > 0) g.HitShakeTime--;
  if (g.Damage != 0) {
    const MatchState &m = Game->match;
    const bool lifeStands = m.roundState == kRoundOver && p->Alive && m.roundStateTimer >= Game->fightDef.round.overHitTime;
    if (!lifeStands) {
      int64_t life = (int64_t)p->Life - g.Damage;
      life = life < 0 ? 0 : life > p->LifeMax ? p->LifeMax : life;
      if (life == 0 && Game->runtime.noKO) life = 1;
      p->Life = (int32_t)life;
    }
    g.Damage = 0;
  }
}

void ApplyPendingFacing(Player *p) {
  if (p->PendingFacing && p->PendingFacing != p->Facing) {
    p->Facing = p->PendingFacing;
    InputButtonsSetFacing(&p->Buttons, p->Facing == -1 ? 1 : 0);
  }
  p->PendingFacing = 0;
}

int CurrentActionTime(const Player *p) {
  const AnimInst *inst = p->Anim;
  if (!inst || !inst->set || !inst->set->actions) return -1;
  const AnimAction *action = (const AnimAction *)TableItem(inst->set->actions, inst->actionSlot);
  return action ? action->totalTime : -1;
}

void LeaveGuardEnd(Player *p) {
  p->GetHit.ChainId = 0;
  p->GetHit.LastAttacker = nullptr;
}

// The engine's own handling of the state: true when it changed the state.
bool BuiltInStates(Player *p) {
  GetHit &g = p->GetHit;
  const int no = p->StateNo;
  const bool entry = p->StateTime == 0;
  if (no == kStateGuardStart || (no >= kStateGuardHitFirst && no <= kStateGuardHitLast)) p->Guarding = 1;
  switch (no) {
    case kStateJumpStart:
      if (entry) p->AirJumpsLeft = p->Const[kConstMoveAirJumpNum].i;
      break;
    case kStateStandGuard:
    case kStateCrouchGuard:
    case kStateAirGuard:
    case kStateGuardEnd:
      p->Guarding = 1;
      p->DefenceMul = DataDefence(p);
      if (no == kStateGuardEnd) {
        const int total = CurrentActionTime(p);
        if (total == -1 || p->StateTime < total) break;
        LeaveGuardEnd(p);
        if (p->StateType == kStateTypeCrouch) {
          PlayerChangeState(p, kStateCrouch);
        } else if (p->StateType == kStateTypeAir) {
          PlayerChangeState(p, kStateAirborne);
        } else {
          p->PrevStateNo = p->StateNo;
          p->StateNo = kStateStand;
          p->StateTime = 0;
        }
        return true;
      }
      break;
    case kStateTrip:
      if (entry) {
        g.FallCount++;
        p->DefenceMul *= p->Const[kConstDataFallDefenceMul].f;
      }
      break;
    case kStateHitGround:
      if (entry) {
        if (g.FallCount > 0) g.RecoverTime /= 2;
        g.FallCount++;
        p->DefenceMul *= p->Const[kConstDataFallDefenceMul].f;
      }
      if (g.RecoverTime <= 10) {
        g.HitBy = 0;
        g.HitByTime = -1;
      }
      break;
    case kStateLyingDown:
      g.RecoverTime--;
      if (g.RecoverTime <= 0 && p->Alive && p->StateTime > 0) {
        g.RecoverTime = p->Const[kConstDataLieDownTime].i;
        PlayerChangeState(p, kStateGetUp);
        return true;
      }
      break;
    case kStateGetUp:
      if (entry) p->DefenceMul = DataDefence(p);
      g.LastAttacker = nullptr;
      g.ChainId = 0;
      break;
    case kStateGroundRecover:
    case kStateAirRecover:
      if (entry) p->DefenceMul = DataDefence(p);
      break;
    default:
      break;
  }
  return false;
}

void Motion(Player *p) {
  if (p->PosFreeze > 0) {
    p->PosFreeze--;
  } else {
    p->PosX += p->VelX;
    p->PosY += p->VelY;
  }
  PlayerPushBack &pb = p->PushBack;
  if (pb.time == 0 || Game->match.pauseIndex == kPauseSuper) return;
  p->PosX += pb.velX;
  p->PosY += pb.velY;
  pb.velX *= pb.mulX;
  pb.velY *= pb.mulY;
  if (std::fabs(pb.velX) < (float)pb.threshold) pb.time = 0;
  if (pb.time > 0) pb.time--;
  if (pb.time == 0) pb.velX = pb.velY = 0.0f;
}

// Friction, gravity and landing: true when the player landed.
bool Physics(Player *p) {
  switch (p->Physics) {
    case kPhysicsStand:
      p->VelX *= p->Const[kConstMoveStandFriction].f;
      // Widened: the integer part of a velocity past the int range is clamped
      // to INT_MIN, whose negation an int cannot hold.
      if (std::abs((int64_t)UtilTruncToInt(p->VelX)) < GameWidth() / 320) p->VelX = 0.0f;
      return false;
    case kPhysicsCrouch:
      p->VelX *= p->Const[kConstMoveCrouchFriction].f;
      return false;
    case kPhysicsAir:
      p->VelY += p->Const[kConstMoveYAccel].f * CoordScale(p);
      if (p->StateNo == kStateNoLanding || !(p->VelY > 0.0f) || !(p->PosY >= 0.0f)) return false;
      PlayerChangeState(p, kStateJumpLand);
      if (!Modern(p)) p->DrawOffsetX = 0.0f;
      return true;
    default:
      return false;
  }
}

// The KO voice at the player's place on the screen (x from the middle).
void PlayKOSound(const Player *p, int volumeDrop) {
  if (!p->Char) return;
  const int x = UtilAddClamped(UtilTruncToInt(p->ScreenX), -(GameWidth() / 2));
  SndPlayPanned(p->Char->Sounds, kKOSoundGroup, 0, x, p->Char->Volume - volumeDrop);
}

void KnockOut(Player *p) {
  if (p->Life > 0 || !p->Alive || Asserted(kMatchAssertNoKO)) return;
  if (!Asserted(kMatchAssertNoKOSnd)) {
    SndChannelStop(SndChannelFindOwner(p->PlayerNo + kKOSoundOwner));
    PlayKOSound(p, 0);
  }
  p->Alive = p->KOTime = p->Ctrl = 0;
  if (p->MoveType != kMoveTypeHit) {
    PlayerChangeState(p, kStateKO);
    const float width = (float)GameWidth();
    p->GetHit.XVel = kKOVelX * width / 320.0f;
    p->GetHit.YVel = kKOVelY * width / 320.0f;
    p->GetHit.Fall = 1;
  }
  HitTargetsDrop(p, nullptr);
  ExplodRemoveOnGetHit(Game->explods, p->Id);
}

int PartnerSlot(int playerNo) { return playerNo <= 2 ? playerNo + 2 : playerNo - 2; }

void AfterKO(Player *p) {
  p->KOTime++;
  if (p->Const[kConstDataKOEcho].i != 0 && !Asserted(kMatchAssertNoKOSnd)) {
    if (p->KOTime == 20) PlayKOSound(p, 60);
    if (p->KOTime == 50) PlayKOSound(p, 120);
  }
  if (p->IsHelper || p->PlayerNo < 1 || p->PlayerNo > kPlayerRootSlots) return;
  if (!PlayerAt(PartnerSlot(p->PlayerNo))) return;
  p->PlayerPush = 0;
  if (p->StateNo == kStateLyingDead && p->StateTime >= 10) p->ScreenBound = p->MoveCameraX = p->MoveCameraY = 0;
}

// The knocked-out blink of kGameTypeSingleKO while lying knocked out.
int LyingDeadVisible(int t) {
  if (t < 60) return 1;
  if (t < 90) return (t >> 2) & 1;
  if (t < 120) return (t >> 1) & 1;
  if (t < 150) return t % 4 == 1;
  if (t < 180) return t % 8 == 1;
  return 0;
}

void Counters(Player *p) {
  GetHit &g = p->GetHit;
  if (g.HitByTime == 0) g.HitBy = kHitAttrAll;
  else if (g.HitByTime > 0) g.HitByTime--;
  if (g.NotHitByTime == 0) g.NotHitBy = kHitAttrAll;
  else if (g.NotHitByTime > 0) g.NotHitByTime--;

  if (Game->rules.gameType == kGameTypeSingleKO && p->StateNo == kStateLyingDead && p->StateTime >= 60)
    p->Visible = LyingDeadVisible(p->StateTime);

  p->StateTime++;
  p->IdleTime = p->MoveType == kMoveTypeIdle ? p->IdleTime + 1 : 0;

  if (Game->matchSetup.matchType == kMatchTraining) {
    if (p->StateNo == kStateLyingDead && p->StateTime >= 90) {
      PlayerChangeState(p, kStateGetUp);
      p->StateTime = -1;
      p->Life = p->LifeMax;
      p->Alive = 1;
      g.XVelAdd = g.YVelAdd = 0;
    }
    if (p->IdleTime > 30) {
      int32_t *power = p->PowerRef ? p->PowerRef : &p->Power;
      *power = p->PowerMaxRef ? *p->PowerMaxRef : p->PowerMax;
    }
    if (p->IdleTime > 60) p->Life = p->LifeMax;
  }

  if (p->MoveContact != 0) p->MoveContactTime++;
  if (g.HitTime >= 0 && g.HitShakeTime == 0) g.HitTime--;
  const bool hit = p->MoveType == kMoveTypeHit;
  if (g.Fall && hit) g.FallTime++;
  g.TicksSinceGetHit = hit ? 0 : g.TicksSinceGetHit + 1;

  const int pause = Game->match.pauseIndex;
  if (pause == kPausePause) {
    if (p->PauseMoveTime > 0) p->PauseMoveTime--;
  } else if (pause == kPauseSuper) {
    if (p->SuperMoveTime > 0) p->SuperMoveTime--;
  } else if (hit) {
    p->PauseMoveTime = p->SuperMoveTime = 0;
  }
  p->ProjContactTime++;
}

void AddDrawOffset(Player *p) {
  float scale = CoordScale(p);
  if (const Player *owner = StateInCustom(p) ? PlayerAt(p->Owner.ownerNo) : nullptr) scale = CoordScale(owner);
  p->DrawOffsetX += (float)p->Facing * (float)p->Const[kConstSizeDrawOffsetX].i * scale;
  p->DrawOffsetY += (float)p->Const[kConstSizeDrawOffsetY].i * scale;
}

void BindTargets(Player *p) {
  for (auto [slot, entry] : TableUsed<TargetEntry>(p->Targets)) {
    entry->LastBindTime = entry->BindTime;
    Player *target = entry->Target;
    if (target && target->MoveType == kMoveTypeHit && entry->BindTime != 0) {
      target->PosX = p->PosX + (float)entry->BindX * (float)p->Facing;
      target->PosY = p->PosY + (float)entry->BindY;
      target->VelX = p->VelX;
      target->VelY = p->VelY;
      target->GetHit.XOff = target->GetHit.YOff = 0.0f;
      target->GetHit.BoundBy = p;
      if (target->PosFreeze < 1) target->PosFreeze = 1;
    }
    if (entry->BindTime > 0) entry->BindTime--;
  }
}

}  // namespace

void StatePlayerTick(Player *player) {
  if (!player || !Game) return;
  Player *p = player;
  HitPauseStep(p);
  const bool hp = p->HitPauseTime > 0;
  AgeHitOverrides(p);
  CheckBoundBy(p);
  if (Modern(p) || !hp) ResetTickSettings(p);
  RunSpecialStates(p);

  // Steps from the current state's run on; a state change made by the
  // built-in states or the landing starts them again in this tick, so the
  // player moves a second time. Once the re-running was stopped early the
  // tick goes on without restarting, and only the first landing restarts (a
  // character without a landing state would otherwise land for ever).
  int loops = 0;
  bool running = true, restart = false, landed = false;
  for (;;) {
    running = RunCurrentState(p, &loops, restart);
    restart = true;
    if (Modern(p) && p->AssertFlags[kAssertInvisible]) p->Visible = 0;
    if (hp) break;
    GetHitBookkeeping(p);
    ApplyPendingFacing(p);
    if (!Modern(p) && p->AssertFlags[kAssertInvisible]) p->Visible = 0;
    if (BuiltInStates(p) && running) continue;
    Motion(p);
    if (Physics(p) && running && !landed) {
      landed = true;
      continue;
    }
    KnockOut(p);
    if (!p->Alive) AfterKO(p);
    Counters(p);
    break;
  }
  if (Modern(p) || !hp) AddDrawOffset(p);
  StateClampToStage(p);
  CameraFollowPlayers();
  StateUpdateScreenPos(p);
  BindTargets(p);
  p->LastTick = Game->runtime.gameTime;
}
