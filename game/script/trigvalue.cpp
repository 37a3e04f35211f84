// Trigger values: what each trigger code reads of the player (after
// redirection), its relations and the match, in one switch over the codes of
// the trigger vocabulary. Stack arguments are popped here; the old-style
// comparison and the push are TrigEval's. Main thread only.
#include <cmath>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// The on-screen warning of a value: naming both players when redirected.
struct Warner {
  Player *eval, *p;
  bool redirected;
  void operator()(const char *text) const {
    if (redirected)
      WarnPlayerRedirected(eval, p, text);
    else
      WarnPlayer(p, text);
  }
};

// Converts into the units of eval, the player whose script reads the value, even when the value
// belongs to a redirected p.
float Local(const Player *eval, float v) { return PlayerGameToLocal(eval, v); }
int GameWidth() { return UtilTruncToInt(Game->config.gameCoord[0]); }
int GameHeight() { return UtilTruncToInt(Game->config.gameCoord[1]); }
// A player without a Char counts as unscaled.
float CoordScale(const Player *p) { return p->Char ? p->Char->Coord.scaleX : 1.0f; }

// Pops one raw stack value.
void PopRaw(uint32_t *bits, int *type) {
  if (!ExprStackPop(bits, type)) TrigStackUnderflow();
}
float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The action number p's instance plays, -1 for none.
int ActionNumber(const AnimInst *anim) {
  // A missing instance, set or action table, or no current element, means that nothing is playing.
  // The slot is then checked against the capacity because slots is indexed directly below.
  if (!anim || !anim->set || !anim->set->actions || !anim->currentElem) return -1;
  const Table *actions = anim->set->actions;
  if (anim->actionSlot < 0 || anim->actionSlot >= actions->capacity) return -1;
  // key2 is the action number, the same key that kTrigAnimExist searches for.
  return actions->slots[anim->actionSlot].key2;
}
const AnimAction *CurrentAction(const AnimInst *anim) {
  if (!anim || !anim->set || !anim->set->actions || !anim->currentElem) return nullptr;
  return TableGet<AnimAction>(anim->set->actions, anim->actionSlot);
}

// The distance of p2dist and its kin: x along p's facing, y downward.
void Dist(TrigResult *r, const TrigToken *t, Player *eval, const Player *p, const Player *other, bool body) {
  // With no other player the distance is none rather than 0, so it can't be mistaken for standing
  // on the same spot.
  if (!other) {
    r->none = true;
    return;
  }
  // The body form changes x alone; y is the plain difference of positions. With other at -60 and p
  // at -10, y is -50 before conversion. The z component is 0.
  const float x = body ? PlayerBodyDistX(p, other) : PlayerDistX(p, other);
  const float v = t->Arg1 == kTrigComponentX ? x : t->Arg1 == kTrigComponentY ? other->PosY - p->PosY : 0.0f;
  r->f = t->Arg1 == kTrigComponentZ ? 0.0f : Local(eval, v);
}

// Edge width of the body forms of the edge distances.
int EdgeWidth(const Player *p, int width) {
  // Scales and rounds the width, then widens it by 1 in the air or 2 when lying. A width of 20 at
  // scale 1.5 gives 30 standing, 31 in the air and 32 lying.
  int w = UtilRoundToInt((double)((float)width * CoordScale(p)));
  if (p->StateType == kStateTypeAir) w += 1;
  if (p->StateType == kStateTypeLie) w += 2;
  return w;
}

// The get-hit variable index of p: int or float by the variable.
void GetHitVar(TrigResult *r, Player *eval, const Player *p, int index, const Warner &warn) {
  const GetHit &g = p->GetHit;
  // Each case has to fill the field that matches the token's IsFloat, since kindFloat was set from
  // it before the call and TrigEval pushes just that field. Lengths and speeds go through Local;
  // integer ones are truncated after the conversion.
  switch (index) {
    case kGetHitXVelAdd: r->i = UtilTruncToInt(Local(eval, (float)g.XVelAdd)); break;
    case kGetHitYVelAdd: r->i = UtilTruncToInt(Local(eval, (float)g.YVelAdd)); break;
    case kGetHitType: r->i = g.Type; break;
    case kGetHitAnimType: r->i = g.AnimType; break;
    case kGetHitAirType: r->i = g.AirType; break;
    case kGetHitGroundType: r->i = g.GroundType; break;
    case kGetHitDamage: r->i = g.Damage; break;
    case kGetHitHitCount: r->i = g.HitCount; break;
    case kGetHitFallCount: r->i = g.FallCount; break;
    case kGetHitHitShakeTime: r->i = g.HitShakeTime; break;
    case kGetHitHitTime: r->i = g.HitTime; break;
    case kGetHitSlideTime: r->i = g.SlideTime; break;
    case kGetHitCtrlTime: r->i = g.CtrlTime; break;
    case kGetHitRecoverTime: r->i = g.RecoverTime; break;
    case kGetHitXOff: r->f = Local(eval, g.XOff); break;
    case kGetHitYOff: r->f = Local(eval, g.YOff); break;
    case kGetHitZOff: r->f = 0.0f; break;
    case kGetHitXVel: r->f = Local(eval, g.XVel); break;
    case kGetHitYVel: r->f = Local(eval, g.YVel); break;
    case kGetHitYAccel: r->f = Local(eval, g.YAccel); break;
    case kGetHitChainId: r->i = g.ChainId; break;
    case kGetHitGuarded: r->i = g.Guarded; break;
    case kGetHitIsBound: r->i = g.BoundBy != nullptr; break;
    case kGetHitFall: r->i = g.Fall; break;
    case kGetHitFallDamage: r->i = g.FallDamage; break;
    case kGetHitFallXVel: r->f = Local(eval, g.FallXVel); break;
    case kGetHitFallYVel: r->f = Local(eval, g.FallYVel); break;
    case kGetHitFallRecover: r->i = g.FallRecover; break;
    case kGetHitFallTime: r->i = g.FallTime; break;
    case kGetHitFallRecoverTime: r->i = g.FallRecoverTime; break;
    case kGetHitFallKill: r->i = g.FallKill; break;
    case kGetHitFallEnvShakeTime: r->i = g.FallEnvShake.duration; break;
    case kGetHitFallEnvShakeDir: r->i = g.FallEnvShake.reserved; break;
    case kGetHitFallEnvShakeAmpl: r->i = UtilTruncToInt(Local(eval, g.FallEnvShake.ampl)); break;
    case kGetHitFallEnvShakeFreq: r->f = g.FallEnvShake.freq; break;
    case kGetHitFallEnvShakePhase: r->f = g.FallEnvShake.phase; break;
    // r keeps its zeros here, so after the warning the trigger reads as 0 and not as none.
    default: warn("Illegal gethitvar - programmer's fault"); break;
  }
}

// Projectile contact of the kinds in mask (1 guarded, 2 hit) with id (0 any).
bool ProjContactIs(const Player *p, int kindA, int kindB, int id) {
  // Pass the same kind twice to ask for one kind. With a contact of kind 2 and id 7, the kinds 2
  // and 1 match for id 7 or 0 but not for id 8.
  return (p->ProjContactKind == kindA || p->ProjContactKind == kindB) && (p->ProjContactId == id || id == 0);
}

bool NameIs(const TrigToken *t, const char *name) {
  // A missing name on either side compares as false; case is ignored.
  return name && t->Data && StrEqualNoCase((const char *)t->Data, name);
}

// One float argument through fn, with the warnings of the math triggers.
void MathValue(TrigResult *r, int code, const Warner &warn) {
  float x = 0.0f;
  // None passes through: the function is not applied and the trigger gives none.
  if (TrigPopFloat(&x) == kExprEvalNone) {
    r->none = true;
    return;
  }
  const double d = x;
  switch (code) {
    case kTrigSin: r->f = (float)std::sin(d); return;
    case kTrigCos: r->f = (float)std::cos(d); return;
    case kTrigTan: r->f = (float)std::tan(d); return;
    case kTrigASin:
    case kTrigACos:
      // NaN fails both range comparisons, so it needs a test of its own.
      if (x < -1.0f || x > 1.0f || std::isnan(x)) {
        warn(code == kTrigASin ? "asin argument out of range" : "acos argument out of range");
        r->none = true;
        return;
      }
      r->f = (float)(code == kTrigASin ? std::asin(d) : std::acos(d));
      return;
    case kTrigATan: r->f = (float)std::atan(d); return;
    case kTrigExp: r->f = (float)std::exp(d); return;
    default:  // ln
      // Written as a negated test so that NaN is refused together with zero and negative numbers.
      if (!(x > 0.0f)) {
        warn("took ln of a non-positive number");
        r->none = true;
        return;
      }
      r->f = (float)std::log(d);
      return;
  }
}

// floor or ceil of one argument, clamped into the int range.
void RoundValue(TrigResult *r, Player *p, bool up) {
  uint32_t bits;
  int type;
  // Popped raw instead of through TrigPopFloat, so that an integer argument comes back exact and
  // doesn't lose digits as a float.
  PopRaw(&bits, &type);
  if (type == kExprNone) {
    r->none = true;
    return;
  }
  if (type != kExprFloat) {
    r->i = (int32_t)bits;
    return;
  }
  const double v = up ? std::ceil((double)BitsFloat(bits)) : std::floor((double)BitsFloat(bits));
  // The limits are compared as doubles, before the conversion, because a value outside the int
  // range can't be converted. -2147483648 itself still fits, while 2147483648 is one above INT_MAX
  // and is clamped.
  if (v < -2147483648.0) {
    WarnPlayer(p, up ? "Ceil() result clamped to INT_MIN" : "Floor() result clamped to INT_MIN");
    r->i = INT32_MIN;
  } else if (v >= 2147483648.0) {
    WarnPlayer(p, up ? "Ceil() result clamped to INT_MAX" : "Floor() result clamped to INT_MAX");
    r->i = INT32_MAX;
  } else {
    r->i = UtilTruncToInt(v);
  }
}

// Sets r to a value popped or evaluated, keeping its kind; *isFloat receives it.
void TakeValue(TrigResult *r, int result, int32_t i, float f) {
  // Replaces the kindFloat that TrigValue took from the token, because the kind of these triggers
  // depends on the value that arrived.
  r->none = result == kExprEvalNone;
  r->kindFloat = result == kExprEvalFloat;
  r->i = i;
  r->f = f;
}

void CondValue(TrigResult *r, Player *p, const TrigToken *t) {
  // Data points to three expressions: the condition, the value when true and the value when false.
  // They are evaluated for p, so under a redirection they read the other player.
  const Expr *args = (const Expr *)t->Data;
  if (!args) {
    r->none = true;
    return;
  }
  int32_t i = 0;
  float f = 0.0f;
  const int c = ExprEval(p, &args[0], &i, &f);
  if (c == kExprEvalNone) {
    r->none = true;
    return;
  }
  bool truth = false;
  // A malformed condition warns and leaves truth false, so args[2] is evaluated. A none condition
  // has already returned without running either branch.
  if (c == kExprEvalMalformed)
    WarnPlayer(p, "COND condition couldn't be evaluated; assuming False -- engine's fault");
  else
    truth = c == kExprEvalFloat ? f != 0.0f : i != 0;
  // Clears what the condition left behind before the branch writes its own result.
  i = 0;
  f = 0.0f;
  // Just the chosen branch runs, so a none or an error in the other one has no effect. The
  // arguments of IfElseValue are all on the stack before the choice is made.
  const int v = ExprEval(p, &args[truth ? 1 : 2], &i, &f);
  if (v == kExprEvalMalformed) {
    WarnPlayer(p, "COND evaluation caused an error; returning bottom -- engine's fault");
    r->none = true;
    return;
  }
  TakeValue(r, v, i, f);
}

void IfElseValue(TrigResult *r) {
  uint32_t bits[3];
  int types[3];
  // The last argument is on top, so the array is filled backwards: 0 is the condition, 1 the true
  // value and 2 the false value. For 1, 5 and 2.5 the result is the integer 5.
  for (int n = 2; n >= 0; n--) PopRaw(&bits[n], &types[n]);
  // One none among the three makes the result none, even in the value that would not be chosen.
  if (types[0] == kExprNone || types[1] == kExprNone || types[2] == kExprNone) {
    r->none = true;
    return;
  }
  // A float condition is tested as a float because -0.0 has nonzero bits yet counts as false.
  const bool truth = types[0] == kExprFloat ? BitsFloat(bits[0]) != 0.0f : bits[0] != 0;
  const int k = truth ? 1 : 2;
  // Both fields are filled from the same bits; TrigEval pushes the one that matches the kind, so
  // the other reading has no effect.
  TakeValue(r, types[k] == kExprFloat ? kExprEvalFloat : kExprEvalInt, (int32_t)bits[k], BitsFloat(bits[k]));
}

// The win and lose triggers: p's side against the round's winner.
int RoundWinner() { return Game->match.roundWinner; }
int RoundResult() { return Game->match.roundResult; }

int TeamModeOf(const Player *p) {
  const int side = p->TeamSide == kTeamSideRight ? 1 : 0;
  // A lineup of two or more reads as turns, whatever mode the active lineup holds.
  if (Game->team[side].lineupCount >= 2) return kTeamTurns;
  return Game->activeLineup[side].teamMode;
}

int AILevelOf(const Player *p) {
  // 0 stands for a player not run by the AI. In training an AI player with TrainControl 0 reads as
  // 0 too, whatever its AILevel.
  if (!p->AI.AIControlled) return 0;
  if (Game->matchSetup.matchType == kMatchTraining && p->AI.TrainControl == 0) return 0;
  return p->AI.AILevel;
}

}  // namespace

// Fills r and pushes nothing. Each case must pop as many values as TrigArity gives for its code,
// on early exits too, because TrigEval pops that number when there is no player. TrigEval passes r
// zeroed, so fields that a case leaves alone read as 0.
void TrigValue(Player *eval, Player *p, bool redirected, const TrigToken *t, TrigResult *r) {
  const Warner warn{eval, p, redirected};
  const int code = t->Code;
  // The token gives the default kind. The constants, abs, ifelse and cond set it again from what
  // they find.
  r->kindFloat = t->IsFloat != 0;
  int32_t arg = 0;
  switch (code) {
    case kTrigTime: r->i = p->StateTime; break;
    case kTrigTimeMod:
      if (t->Arg3 == 0) {  // the compiler refuses a divisor of 0; never divide by it
        r->none = true;
        break;
      }
      // A remainder by -1 is 0 for any number, and computing it for INT_MIN would overflow. With
      // StateTime 17 and Arg3 5 the value is 2.
      r->i = t->Arg3 == -1 ? 0 : p->StateTime % t->Arg3;
      break;
    case kTrigStateNo: r->i = p->StateNo; break;
    case kTrigPrevStateNo: r->i = p->PrevStateNo; break;
    case kTrigStateType: r->i = p->StateType; break;
    case kTrigMoveType: r->i = p->MoveType; break;
    case kTrigP2StateNo:
    case kTrigP2StateType:
    case kTrigP2MoveType:
    case kTrigP2Life: {
      const Player *o = TrigOpponentOf(p);
      if (!o) {
        r->none = true;
        break;
      }
      r->i = code == kTrigP2StateNo ? o->StateNo : code == kTrigP2StateType ? o->StateType
             : code == kTrigP2MoveType ? o->MoveType : o->Life;
      break;
    }
    case kTrigCtrl: r->i = p->Ctrl; break;
    case kTrigAlive: r->i = p->Alive; break;
    case kTrigHitPauseTime: r->i = p->HitPauseTime; break;
    case kTrigAnim: r->i = ActionNumber(p->Anim); break;
    case kTrigAnimTime: {
      const AnimAction *a = CurrentAction(p->Anim);
      // Counts up towards 0 at the end of the action: clock 10 of a total of 40 gives -30. The
      // unsigned subtraction wraps instead of overflowing.
      r->i = a ? (int32_t)((uint32_t)p->Anim->elemClock - (uint32_t)a->totalTime) : 0;
      break;
    }
    case kTrigAnimElem: {
      // Arg3 goes to the lookup as a zero-based element. The value is the time since that element
      // began: clock 12 and start 8 give 4. A negative start means none.
      const int start = p->Anim ? AnimInstElemStart(p->Anim, t->Arg3) : -1;
      if (start < 0) {
        r->none = true;
        break;
      }
      r->i = p->Anim->elemClock - start;
      break;
    }
    case kTrigAnimElemNo:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      r->i = p->Anim ? AnimInstElemAtTime(p->Anim, arg) : -1;
      // No instance and a failed lookup both arrive as a negative number and become none.
      if (r->i < 0) r->none = true;
      break;
    case kTrigAnimElemTime: {
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      // The written element counts from 1 and the lookup from 0, so 1 asks for element 0. An
      // argument of 0 or less gives none without a lookup.
      const int start = p->Anim && arg >= 1 ? AnimInstElemStart(p->Anim, arg - 1) : -1;
      if (start < 0)
        r->none = true;
      else
        r->i = p->Anim->elemClock - start;
      break;
    }
    case kTrigAnimExist:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      // Looks in the set that the instance is playing from, while kTrigSelfAnimExist below asks
      // for p's own actions.
      r->i = p->Anim && p->Anim->set && p->Anim->set->actions && TableFind(p->Anim->set->actions, 0, arg) >= 0;
      break;
    case kTrigSelfAnimExist:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      r->i = PlayerHasOwnAction(p, arg);
      break;
    case kTrigPos:
      // x is measured from the camera and y is the plain position. PosX 200 with the camera at 150
      // gives 50 before conversion.
      r->f = t->Arg1 == kTrigComponentX   ? Local(eval, p->PosX - Game->runtime.camera.x)
             : t->Arg1 == kTrigComponentY ? Local(eval, p->PosY)
                                          : 0.0f;
      break;
    case kTrigScreenPos:
      r->f = t->Arg1 == kTrigComponentX   ? Local(eval, p->PosX - CameraGetX() + (float)(GameWidth() / 2))
             : t->Arg1 == kTrigComponentY ? Local(eval, p->PosY - CameraGetY() + (float)Game->stageZOffset.current)
                                          : 0.0f;
      break;
    case kTrigVel:
      // Multiplying by Facing makes forward positive: Facing -1 and VelX -3 give 3.
      r->f = t->Arg1 == kTrigComponentX   ? Local(eval, (float)p->Facing * p->VelX)
             : t->Arg1 == kTrigComponentY ? Local(eval, p->VelY)
                                          : 0.0f;
      break;
    case kTrigP2Dist: Dist(r, t, eval, p, TrigOpponentOf(p), false); break;
    case kTrigP2BodyDist: Dist(r, t, eval, p, TrigOpponentOf(p), true); break;
    case kTrigParentDist: Dist(r, t, eval, p, TrigParentOf(p), false); break;
    case kTrigRootDist: Dist(r, t, eval, p, p->Root, false); break;
    case kTrigFrontEdgeDist:
    case kTrigBackEdgeDist: {
      // Comes before ScreenEdgeRight and ScreenEdgeLeft are read below; keep that order.
      StateScreenEdgeLimits(p);
      const bool front = code == kTrigFrontEdgeDist;
      // Facing 1 has its front at the right edge and its back at the left; the other facing swaps
      // them.
      const int e = (p->Facing == 1) == front ? p->ScreenEdgeRight : p->ScreenEdgeLeft;
      const int w = t->Arg3 ? EdgeWidth(p, front ? p->EdgeWidthFront : p->EdgeWidthBack) : 0;
      const float f = (float)p->Facing;
      // The signs make the distance positive while p is inside the edge. Facing 1 at x 100 with
      // width 15 and the right edge at 160 gives 45 to the front; with the left edge at -160 the
      // back distance is 245. Width is 0 unless Arg3 asks for the body form.
      r->i = front ? UtilTruncToInt(-f * Local(eval, p->PosX + f * (float)w - (float)e))
                   : UtilTruncToInt(f * Local(eval, p->PosX - f * (float)w - (float)e));
      break;
    }
    case kTrigFacing: r->i = p->Facing; break;
    case kTrigHitVel:
      r->f = t->Arg1 == kTrigComponentX   ? (float)p->Facing * p->GetHit.XVel
             : t->Arg1 == kTrigComponentY ? p->GetHit.YVel
                                          : 0.0f;
      break;
    case kTrigLife: r->i = p->Life; break;
    case kTrigLifeMax: r->i = p->LifeMax; break;
    case kTrigPower:
    case kTrigPowerMax: {
      const Player *leader = TrigSideLeaderOf(eval, p);
      // The side's slot may be empty, so p's own record stands in. Where a reference pointer is
      // set it is read in place of the record's own field.
      if (!leader) leader = p;
      const int32_t *ref = code == kTrigPower ? leader->PowerRef : leader->PowerMaxRef;
      r->i = ref ? *ref : code == kTrigPower ? leader->Power : leader->PowerMax;
      break;
    }
    case kTrigVar:
    case kTrigFVar:
    case kTrigSysVar:
    case kTrigSysFVar: {
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      // Both sysvar kinds share one limit. The check has to come before the arrays are indexed; an
      // index equal to the limit is already out of range.
      const int limit = code == kTrigVar ? kPlayerVars : code == kTrigFVar ? kPlayerFVars : kPlayerSysVars;
      if (arg < 0 || arg >= limit) {
        warn(code == kTrigVar      ? "var index out of range"
             : code == kTrigFVar   ? "fvar index out of range"
             : code == kTrigSysVar ? "sysvar index out of range"
                                   : "sysfvar index out of range");
        r->none = true;
        break;
      }
      if (code == kTrigVar) r->i = p->Var[arg];
      if (code == kTrigFVar) r->f = p->FVar[arg];
      if (code == kTrigSysVar) r->i = p->SysVar[arg];
      if (code == kTrigSysFVar) r->f = p->SysFVar[arg];
      break;
    }
    case kTrigHitCount: r->i = p->HitCount; break;
    case kTrigUniqHitCount: r->i = p->UniqHitCount; break;
    case kTrigMoveHit:
    case kTrigMoveGuarded:
    case kTrigMoveContact:
    case kTrigMoveReversed: {
      const int c = p->MoveContact;
      const bool yes = code == kTrigMoveHit       ? c == 2
                       : code == kTrigMoveGuarded ? c == 1
                       : code == kTrigMoveContact ? c == 1 || c == 2
                                                  : c == 4;
      // Adds 1 so that a contact with time 0 still reads as true; 0 is left to mean no such
      // contact.
      r->i = yes ? p->MoveContactTime + 1 : 0;
      break;
    }
    case kTrigInGuardDist: r->i = PlayerInGuardDist(p); break;
    case kTrigHitDefAttr: {
      const int shared = p->HitDef.attr & t->Arg1;
      // The low three bits and the bits above them are two separate groups, and a match needs a
      // shared bit in each. attr 9 against 11 shares 9 and matches; against 10 it shares 8, which
      // has no low bit, and fails.
      r->i = p->MoveType == kMoveTypeAttack && (shared & 7) && (shared & ~7);
      if (t->CmpOp == kTrigCmpNotEqual) r->i = !r->i;
      break;
    }
    case kTrigHitFall: r->i = p->GetHit.Fall; break;
    // A time of 0 already ends the shake, while kTrigHitOver below needs a time under 0.
    case kTrigHitShakeOver: r->i = p->GetHit.HitShakeTime <= 0; break;
    case kTrigHitOver: r->i = p->GetHit.HitTime < 0; break;
    case kTrigCanRecover:
      r->i = p->GetHit.FallRecover != 0 && p->GetHit.FallTime >= p->GetHit.FallRecoverTime;
      break;
    case kTrigGetHitVar: GetHitVar(r, eval, p, t->Arg1, warn); break;
    case kTrigNumProj: r->i = ProjCountActive(p->Projectiles); break;
    case kTrigNumProjId:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      if (arg < 0) {
        warn("Negative projID specified.");
        arg = 0;
      }
      r->i = ProjCountById(p->Projectiles, arg);
      break;
    case kTrigProjHit:
    case kTrigProjGuarded:
    case kTrigProjContact: {
      // The pairs of kinds are 2 and 2 for hit, 1 and 1 for guarded, and 2 and 1 for contact.
      const int a = code == kTrigProjGuarded ? 1 : 2, b = code == kTrigProjHit ? 2 : 1;
      if (ProjContactIs(p, a, b, t->Arg3)) {
        r->i = p->ProjContactTime;
        // TrigEval compares the contact time first and flips the answer afterwards. Time 5 tested
        // as less than 10 gives 1, and with Arg4 at 0 it ends as 0.
        r->negate = t->Arg4 == 0;
      } else {
        // No qualifying contact: pushed as it is, without the comparison.
        r->i = t->Arg4 == 0;
        r->done = true;
      }
      break;
    }
    case kTrigProjHitTime:
    case kTrigProjGuardedTime:
    case kTrigProjContactTime:
    case kTrigProjCancelTime: {
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      if (arg < 0) {
        warn("Negative projectile ID specified.");
        arg = 0;
      }
      const int a = code == kTrigProjHitTime ? 2 : code == kTrigProjCancelTime ? 3 : 1;
      const int b = code == kTrigProjContactTime ? 2 : a;
      // Without a matching contact the value is the integer -1 and not none, so comparisons with
      // it still work.
      r->i = ProjContactIs(p, a, b, arg) ? p->ProjContactTime : -1;
      break;
    }
    case kTrigId: r->i = p->Id; break;
    case kTrigTeamSide: r->i = p->TeamSide; break;
    case kTrigStandBy: r->i = p->StandBy; break;
    case kTrigPlayerIdExist:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      r->i = PlayerFindById(arg) != nullptr;
      break;
    case kTrigNumPartner: r->i = PlayerCountPartners(p); break;
    case kTrigNumEnemy: r->i = PlayerCountEnemies(p); break;
    case kTrigTeamMode: r->i = TeamModeOf(p); break;
    case kTrigIsHomeTeam:
      // With arcadeSide set, the home team is the other side: 3 - 1 gives 2 and 3 - 2 gives 1.
      // Otherwise it is the left side.
      r->i = Game->matchSetup.arcadeSide ? p->TeamSide == 3 - Game->matchSetup.arcadeSide
                                         : p->TeamSide == kTeamSideLeft;
      break;
    case kTrigPalNo: r->i = p->PalNo + 1; break;
    case kTrigAILevel: r->i = AILevelOf(p); break;
    case kTrigCommand: {
      // The label number is the evaluating character's: a redirected test
      // reads the other player's flag of that number.
      const int label = t->Arg1;
      const bool on = label >= 0 && label < kPlayerCmdLabels && p->CmdTimers[label] != 0;
      // Made for a comparison with the label itself: for label 4, an active command gives 4 and
      // equals it, an inactive one gives 3 and doesn't. The range check above guards the CmdTimers
      // index.
      r->i = on ? label : label - 1;
      // An equality test that finds the command active also records the label, so evaluating this
      // trigger changes the player's AI state.
      if (on && t->CmpOp == kTrigCmpEqual) AICmdListAppend(p->AI.AIAskedCmds, label);
      break;
    }
    case kTrigName: r->i = NameIs(t, p->Char ? p->Char->Name : nullptr); break;
    case kTrigAuthorName: r->i = NameIs(t, p->Char ? p->Char->Author : nullptr); break;
    case kTrigP2Name:
    case kTrigP3Name:
    case kTrigP4Name: {
      const Player *o = code == kTrigP2Name ? TrigOpponentOf(p) : code == kTrigP3Name ? TrigPartnerOf(p)
                                                                                    : TrigSecondOpponentOf(p);
      // With no such player the name test is false, not none as for kTrigP2Life.
      r->i = o && NameIs(t, o->Char ? o->Char->Name : nullptr);
      break;
    }
    case kTrigIsHelper: r->i = p->IsHelper != 0; break;
    case kTrigIsHelperId: {
      // The argument is popped before looking at IsHelper, so the stack stays balanced for other
      // players too. They read 0 even when the argument is none.
      const int kind = TrigPopInt(p, &arg);
      if (!p->IsHelper)
        r->i = 0;
      else if (kind == kExprEvalNone)
        r->none = true;
      else
        r->i = p->HelperId == arg;
      break;
    }
    case kTrigNumHelper: r->i = HelperCount(p, 0); break;
    case kTrigNumHelperId:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      // An argument of 0 makes the same call as kTrigNumHelper and so gives the same count.
      r->i = HelperCount(p, arg);
      break;
    case kTrigNumTarget: r->i = p->Targets ? PlayerTargetCount(p->Targets, -1) : 0; break;
    case kTrigNumTargetId:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      // -1 is accepted and counts the same as kTrigNumTarget. A lower ID is warned about and
      // treated as -1, and kTrigNumExplodId follows the same rule.
      if (arg < -1) {
        warn("illegal target ID for numtarget");
        arg = -1;
      }
      r->i = p->Targets ? PlayerTargetCount(p->Targets, arg) : 0;
      break;
    case kTrigNumExplod: r->i = ExplodCount(Game->explods, -1, p->Id); break;
    case kTrigNumExplodId:
      if (TrigPopInt(p, &arg) == kExprEvalNone) {
        r->none = true;
        break;
      }
      if (arg < -1) {
        warn("illegal explod ID for numexplod");
        arg = -1;
      }
      r->i = ExplodCount(Game->explods, arg, p->Id);
      break;
    case kTrigGameTime: r->i = Game->runtime.gameTime; break;
    case kTrigRoundNo: r->i = Game->match.roundNo; break;
    case kTrigRoundState: r->i = Game->match.roundState; break;
    case kTrigMatchNo: r->i = Game->match.matchNo; break;
    case kTrigRoundsExisted: r->i = p->RoundsExisted; break;
    case kTrigWin: r->i = RoundWinner() == p->TeamSide && (t->Arg3 == kTrigWinAny || RoundResult() == t->Arg3); break;
    case kTrigWinPerfect:
      r->i = RoundResult() != 0 && RoundWinner() == p->TeamSide && FightSideIsPerfect(p->TeamSide) == 1;
      break;
    case kTrigLose:
      // The winner must be set, so a draw or an undecided round is not a loss.
      r->i = RoundWinner() != 0 && RoundWinner() != p->TeamSide &&
             (t->Arg3 == kTrigWinAny || RoundResult() == t->Arg3);
      break;
    // Needs a result as well as no winner, since a round without a result has no winner either.
    case kTrigDrawGame: r->i = RoundWinner() == 0 && RoundResult() != 0; break;
    case kTrigMatchOver: r->i = MatchGetWinner() != 0; break;
    case kTrigTicksPerSecond: r->i = TimerTicksPerSecond; break;
    case kTrigConst: {
      if (t->Arg1 < 0 || t->Arg1 >= kCharConstCount) {
        r->none = true;
        break;
      }
      const TrigConstEntry &entry = TrigConstTable[t->Arg1];
      const CharConst c = p->Const[t->Arg1];
      // The kind comes from the constant's table entry and overrides the token's.
      r->kindFloat = entry.isFloat != 0;
      if (!entry.scaled) {
        r->i = c.i;
        r->f = c.f;
      } else if (entry.isFloat) {
        // Scaled constants take p's own scale first and are then converted for eval. The integer
        // ones are rounded, not truncated.
        r->f = Local(eval, c.f * CoordScale(p));
      } else {
        r->i = UtilRoundToInt((double)Local(eval, (float)c.i * CoordScale(p)));
      }
      break;
    }
    case kTrigConst240p:
    case kTrigConst480p:
    case kTrigConst720p: {
      float v = 0.0f;
      if (TrigPopFloat(&v) == kExprEvalNone) {
        r->none = true;
        break;
      }
      const int base = code == kTrigConst240p ? 320 : code == kTrigConst480p ? 640 : 1280;
      // Scales from the width that the trigger names to the current game width. 100 written for a
      // base of 320 becomes 200 at a game width of 640, then goes through Local.
      r->f = Local(eval, v * ((float)GameWidth() / (float)base));
      break;
    }
    case kTrigGameWidth: r->f = Local(eval, (float)GameWidth()); break;
    case kTrigGameHeight: r->f = Local(eval, (float)GameHeight()); break;
    case kTrigPi: r->f = 3.1415927f; break;
    case kTrigE: r->f = 2.7182817f; break;
    // The cast to unsigned keeps the remainder in 0 to 999 even if the draw is negative.
    case kTrigRandom: r->i = (int32_t)((uint32_t)MatchQuoteRandom() % 1000u); break;
    case kTrigAbs: {
      uint32_t bits;
      int type;
      PopRaw(&bits, &type);
      if (type == kExprNone) {
        r->none = true;
      } else if (type == kExprFloat) {
        TakeValue(r, kExprEvalFloat, 0, std::fabs(BitsFloat(bits)));
      } else {
        const int32_t v = (int32_t)bits;
        // Negating the unsigned bits is defined for all inputs, where -v would overflow for
        // INT_MIN. An integer stays an integer: -5 gives 5.
        TakeValue(r, kExprEvalInt, v < 0 ? (int32_t)(0u - bits) : v, 0.0f);  // abs(INT_MIN) stays INT_MIN
      }
      break;
    }
    case kTrigFloor: RoundValue(r, p, false); break;
    case kTrigCeil: RoundValue(r, p, true); break;
    case kTrigSin: case kTrigCos: case kTrigTan: case kTrigASin: case kTrigACos: case kTrigATan: case kTrigExp:
    case kTrigLn:
      MathValue(r, code, warn);
      break;
    case kTrigLog: {
      float b = 0.0f, v = 0.0f;
      // The value lies above the base on the stack, so v has to be popped first. Base 2 and value
      // 8 give 3. Both are popped before the none test, which keeps the stack balanced.
      const int kv = TrigPopFloat(&v), kb = TrigPopFloat(&b);
      if (kv == kExprEvalNone || kb == kExprEvalNone) {
        r->none = true;
        break;
      }
      // A base of 1 has the logarithm 0 and would divide by zero. The negated tests refuse NaN as
      // well.
      if (!(b > 0.0f) || b == 1.0f || !(v > 0.0f)) {
        warn("took log with non-positive base or argument.");
        r->none = true;
        break;
      }
      r->f = (float)(std::log((double)v) / std::log((double)b));
      break;
    }
    case kTrigIfElse: IfElseValue(r); break;
    case kTrigCond: CondValue(r, p, t); break;
    default:
      // A code without a case ends the program, so a new trigger code needs its case here before a
      // script can use it.
      TextFormat(GameErrorText(), kErrorTextSize, "Missing trigger code %i", code);
      ErrorExit();
  }
}
