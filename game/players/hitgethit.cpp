// The get-hit and guard states a landed hit definition puts the defender
// into: velocities, times, heights, falling, snapping, damage and power.
#include <cstdint>
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "game/script/script.h"

namespace {

// An x velocity of the definition in game units, towards the attacker's
// facing f; a value left out keeps current.
float VelX(const Player *a, float v, int f, float current) {
  // Negative values point away from the attacker: -4 with f 1 at scale 1 gives 4, the way the
  // attacker faces.
  return v == kNotGivenFloat ? current : PlayerLocalToGame(a, v) * (float)-f;
}
float VelY(const Player *a, float v, float current) {
  return v == kNotGivenFloat ? current : PlayerLocalToGame(a, v);
}

// The knock-out launch: away faster, upwards at least as fast as limit.
void KOLaunch(GetHit &g, float limit) {
  // Suppose CameraScale320 changes nothing and limit is -6: velocities 4 and -1 become 6.5 and -3,
  // and the latter is then raised to -6. A zero x velocity has no direction to extend, and a
  // downward y velocity is left as it is.
  if (g.XVel != 0.0f) g.XVel += FloatSign(g.XVel) * CameraScale320(2.5f);
  if (g.YVel <= 0.0f) g.YVel -= CameraScale320(2.0f);
  if (g.YVel <= 0.0f && g.YVel > CameraScale320(limit)) g.YVel = CameraScale320(limit);
}

void SwapHighLow(int32_t &height) {
  if (height == kHitHeightHigh)
    height = kHitHeightLow;
  else if (height == kHitHeightLow)
    height = kHitHeightHigh;
}

// Raises the defender's pause move time of the running pause to time.
void KeepMovingInPause(Player &d, int32_t time) {
  // Only the move time of the pause now running is touched, and it is never shortened.
  const int pause = Game ? Game->match.pauseIndex : kPauseNone;
  int32_t *moveTime = pause == kPausePause ? &d.PauseMoveTime : pause == kPauseSuper ? &d.SuperMoveTime : nullptr;
  if (moveTime && *moveTime < time) *moveTime = time;
}

// The defender's position brought within mindist and maxdist of (ax, ay).
void Snap(const Player &a, Player &d, const HitDef &h, float ax, float ay, int f) {
  // Corrections go into XOff and YOff, not the position. With ax 100, f 1, the defender at 120 and
  // a mindist of 30, the distance 20 is too short and XOff grows by 10, aiming at 130.
  GetHit &g = d.GetHit;
  const int x0 = UtilTruncToInt(d.PosX);
  const float dx = (float)std::abs((int64_t)UtilTruncToInt((double)x0 - (double)ax));
  // Signed, unlike dx: a defender higher up than ay gives a negative value, because up is
  // negative.
  const float dy = d.PosY - ay;
  const auto conv = [&a](int32_t v) { return PlayerLocalToGame(&a, (float)v); };
  if (h.minDistX != kHitDistNotGiven && conv(h.minDistX) > dx) g.XOff += ax + conv(h.minDistX) * (float)f - d.PosX;
  if (h.minDistY != kHitDistNotGiven && conv(h.minDistY) > dy) g.YOff += ay + conv(h.minDistY) - d.PosY;
  if (h.maxDistX != kHitDistNotGiven && conv(h.maxDistX) < dx) g.XOff += ax + conv(h.maxDistX) * (float)f - d.PosX;
  if (h.maxDistY != kHitDistNotGiven && conv(h.maxDistY) < dy) g.YOff += ay + conv(h.maxDistY) - d.PosY;
}

}  // namespace

// Returns 1 when the defender entered a get-hit state or the definition is a reversal, and 0 when
// no state fits. The sound, the pending turn and the last-hit record are done even then. A null
// hitDef means the attacker's own definition.
int HitSetGetHit(Player *attacker, Player *defender, float ax, float ay, int f, int ko, const HitOverrideSlot *slot,
                 const HitDef *hitDef) {
  if (!attacker || !defender) return 0;
  Player &a = *attacker, &d = *defender;
  const HitDef &h = hitDef ? *hitDef : a.HitDef;
  GetHit &g = d.GetHit;
  const bool reversal = h.reversalAttr != 0;
  g.CornerPushVel = 0.0f;
  // Has to come before the choice of state below, which goes by StateType.
  if (slot && slot->forceAir) d.StateType = kStateTypeAir;
  HitPlaySound(&a, &d, h.hitSoundGroup, h.hitSoundNumber, h.hitSoundSource);
  // The product is 1 when both face the same way and -1 when they face each other. With both at 1
  // and p2Facing 1 the defender turns to -1; a p2Facing of 0 never turns it.
  if (h.p2Facing == d.Facing * f) d.PendingFacing = -d.Facing;

  HitSetLastHit(&a, &d, h);
  g.Guarded = 0;
  g.GroundType = h.groundType;
  g.AirType = h.airType;
  // When neither case applies Fall keeps its value, so a defender already falling goes on falling.
  if ((h.hitFlag & kHitFlagFall) || ko)
    g.Fall = 1;
  else if (h.forceNoFall)
    g.Fall = 0;
  g.AnimType = g.Fall ? h.fallAnimType : h.animType;

  // The get-hit state for the defender's situation.
  int bounce = 1;
  bool branch = false;
  const bool standing = d.StateType == kStateTypeStand || d.StateType == kStateTypeCrouch;
  const bool lying = d.StateType == kStateTypeLie;
  // A reversal selects no state and no velocities, yet still takes the fall values further down.
  if (reversal) {
  } else if (standing && h.groundType != kHitHeightNone) {
    branch = true;
    d.PrevStateNo = d.StateNo;
    // Done before StateNo is chosen, so a crouching defender is sent to the standing reaction.
    if (h.forceStand || ko) d.StateType = kStateTypeStand;
    d.StateNo = h.groundType == kHitHeightTrip          ? kStateNoHitTrip
                : d.StateType == kStateTypeStand ? kStateNoHitStand
                                                 : kStateNoHitCrouch;
    g.XVel = VelX(&a, h.groundVelX, f, d.VelX);
    g.YVel = VelY(&a, h.groundVelY, d.VelY);
    g.CornerPushVel = h.groundCornerPushVelOff;
    if (ko) {
      // A grounded hit loses a third of its push before the launch adds speed: 6 becomes 3.96.
      if (h.groundVelY == 0.0f) g.XVel *= 0.66f;
      KOLaunch(g, -6.0f);
    }
    // A fall must leave the ground. The tiny upward speed makes the test below choose the air hit
    // time over the ground and slide times.
    if (g.Fall && g.YVel == 0.0f) g.YVel = -0.001f;
    if (g.YVel != 0.0f) {
      g.HitTime = h.airHitTime;
    } else {
      g.HitTime = h.groundHitTime;
      g.SlideTime = h.groundSlideTime;
      // The back animation is kept for hits that lift the defender; one that stays grounded shows
      // the hard reaction.
      if (g.AnimType == kHitAnimBack) g.AnimType = kHitAnimHard;
    }
  } else if ((d.StateType == kStateTypeAir || (lying && d.PosY != 0.0f)) && h.airType != kHitHeightNone) {
    // A lying defender who is off the floor is treated as airborne too.
    branch = true;
    d.PrevStateNo = d.StateNo;
    d.StateNo = h.airType == kHitHeightTrip ? kStateNoHitTrip : kStateNoHitAir;
    g.XVel = VelX(&a, h.airVelX, f, d.VelX);
    g.YVel = VelY(&a, h.airVelY, d.VelY);
    g.CornerPushVel = h.airCornerPushVelOff;
    g.HitTime = h.airHitTime;
    if (h.airFall) g.Fall = 1;
    // Chosen again because airFall may just have set Fall, and the earlier choice used the ground
    // animation.
    g.AnimType = g.Fall ? h.fallAnimType : h.airAnimType;
    if (ko) KOLaunch(g, -3.0f);
  } else if (lying && d.PosY == 0.0f && h.groundType != kHitHeightNone) {
    branch = true;
    d.PrevStateNo = d.StateNo;
    g.XVel = VelX(&a, h.downVelX, f, d.VelX);
    g.YVel = VelY(&a, h.downVelY, d.VelY);
    g.CornerPushVel = h.downCornerPushVelOff;
    d.StateNo = kStateNoHitDown;
    // Without vertical speed the defender stays down for downHitTime. Otherwise it is lifted off
    // the floor, and downBounce decides whether the fall velocities survive below.
    if (g.YVel == 0.0f) {
      g.HitTime = h.downHitTime;
    } else {
      g.YOff += CameraScale320(15.0f);
      bounce = h.downBounce;
      g.HitTime = h.airHitTime;
    }
  }

  // Hit from behind: high and low reactions trade places.
  const int facingNow = d.PendingFacing ? d.PendingFacing : d.Facing;
  const int front = h.p2Facing == -1 ? f : -f;
  if (facingNow != front && g.AnimType >= kHitAnimLight && g.AnimType <= kHitAnimHard) {
    SwapHighLow(g.GroundType);
    SwapHighLow(g.AirType);
  }
  if (!branch && !reversal) return 0;

  // The default scales with the game width: 0.35 at 320, 0.7 at 640.
  g.YAccel = h.yAccel == kNotGivenFloat ? (float)HitGameWidth() * 0.35f / 320.0f : PlayerLocalToGame(&a, h.yAccel);
  if (h.envShake.duration != 0 && Game) Game->runtime.shake = h.envShake;
  g.FallXVel = h.fallXVelocity;
  g.FallYVel = h.fallYVelocity;
  g.FallRecover = h.fallRecover;
  g.FallRecoverTime = h.fallRecoverTime;
  g.FallKill = h.fallKill;
  g.FallEnvShake = h.fallShake;
  g.FallTime = 0;
  // Overwrites the two fall velocities copied just above, so this must stay after them.
  if (!bounce) {
    g.FallXVel = kNotGivenFloat;
    g.FallYVel = 0.0f;
  }
  g.FallDamage = h.fallDamage;
  // A reversal ends here: targets, move type, damage and power are left alone.
  if (reversal) return 1;

  HitTargetsDrop(&d, nullptr);
  if (Game) ExplodRemoveOnGetHit(Game->explods, d.Id);
  SndChannelStop(SndChannelFindOwner(d.PlayerNo + kHitVoiceOwner));
  StateClearOwnerContext(&d);
  // A defender who was not in a hit and was last hit more than a tick ago starts a new count, with
  // the shown life brought up to date first.
  if (d.MoveType != kMoveTypeHit && g.TicksSinceGetHit > 1) {
    d.LifeShown = d.LifeTrail = d.Life;
    g.HitCount = 0;
  }
  g.HitCount = UtilClampToInt((int64_t)g.HitCount + 1);
  d.Guarding = 0;
  d.MoveType = kMoveTypeHit;
  d.AirJumpsLeft = d.StateTime = d.Ctrl = 0;
  g.HitShakeTime = h.p2ShakeTime;
  KeepMovingInPause(d, h.p2ShakeTime);
  // Removes any hit pause left from the defender's own attack.
  d.HitPausePending = d.HitPauseTime = 0;
  Snap(a, d, h, ax, ay, f);
  g.Damage = UtilClampToInt((int64_t)g.Damage + HitDamage(&d, h.damage, h.kill));
  // A knock-out takes exactly the remaining Life. This also covers a lethal guard, whose hit
  // damage may be smaller or not allowed to kill.
  if (ko) g.Damage = d.Life;
  if (HitNotHelperOnly(&d)) HitAddPower(&d, h.givePower);
  return 1;
}

namespace {

// The guard state of the defender's state type; 0 for a type without one.
int GuardStateOf(const Player &d) {
  switch (d.StateType) {
    case kStateTypeStand: return kStateNoGuardStand;
    case kStateTypeCrouch: return kStateNoGuardCrouch;
    case kStateTypeAir: return kStateNoGuardAir;
    default: return 0;
  }
}

}  // namespace

// Zero makes HitApply treat the contact as an ordinary hit, so HitGuardApply is not reached
// without a guard state.
int HitGuardPossible(Player *defender) {
  if (!defender || GuardStateOf(*defender)) return 1;
  // A guard flag with D accepts a lying defender, who has no guard state:
  // the content's fault, so the hit lands unguarded and the match goes on.
  WarnPlayer(defender, "Guard state error: wrong move type (the hit is not guarded)");
  return 0;
}

// The guard counterpart of HitSetGetHit. It returns 0 before changing anything when there is no
// guard state, and it leaves the defender's fall values and targets alone.
int HitGuardApply(Player *defender, Player *attacker, int f, const HitDef *hitDef) {
  if (!defender || !attacker) return 0;
  Player &d = *defender, &a = *attacker;
  const int guardState = GuardStateOf(d);
  if (!guardState) return 0;
  const HitDef &h = hitDef ? *hitDef : a.HitDef;
  GetHit &g = d.GetHit;
  g.CornerPushVel = 0.0f;
  HitPlaySound(&a, &d, h.guardSoundGroup, h.guardSoundNumber, h.guardSoundSource);
  HitSetLastHit(&a, &d, h);
  g.Guarded = 1;
  StateClearOwnerContext(&d);
  d.StateNo = guardState;
  g.HitShakeTime = h.guardP2ShakeTime;
  // Must precede the change of MoveType below, which would hide whether this contact begins a new
  // sequence.
  if (d.MoveType != kMoveTypeHit) d.LifeShown = d.LifeTrail = d.Life;
  d.Guarding = 1;
  d.MoveType = kMoveTypeHit;
  d.AirJumpsLeft = d.StateTime = d.Ctrl = 0;
  d.HitPausePending = d.HitPauseTime = 0;
  // In the air a velocity left out keeps the current one, and no hit or slide time is set. On the
  // ground YVel stays at the 0 written by HitSetLastHit.
  if (d.StateType == kStateTypeAir) {
    g.XVel = VelX(&a, h.airGuardVelX, f, d.VelX);
    g.YVel = VelY(&a, h.airGuardVelY, d.VelY);
    g.CtrlTime = h.airGuardCtrlTime;
    g.CornerPushVel = h.airGuardCornerPushVelOff;
  } else {
    g.HitTime = h.guardHitTime;
    g.SlideTime = h.guardSlideTime;
    g.XVel = VelX(&a, h.guardVel, f, 0.0f);  // a guard velocity left out pushes nothing
    g.CtrlTime = h.guardCtrlTime;
    g.CornerPushVel = h.guardCornerPushVelOff;
  }
  g.Damage = UtilClampToInt((int64_t)g.Damage + HitDamage(&d, h.guardDamage, h.guardKill));
  if (HitNotHelperOnly(&d)) HitAddPower(&d, h.guardGivePower);
  return 1;
}
