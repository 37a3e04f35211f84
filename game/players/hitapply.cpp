// Hit application: the damage rules shared with LifeAdd, carrying out a hit
// definition that landed (guard or hit, overrides, targets, counts, spark,
// corner push), the hit spark and the dropping of targets.
#include <cstdint>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "game/script/script.h"

// ============================================================================
// Shared by hits, guards and reversals
// ============================================================================

int HitGameWidth() { return Game ? UtilTruncToInt(Game->config.gameCoord[0]) : 640; }

// True for a player that is no helper and for a helper of the player kind. The get-hit and guard
// code ask this before giving the defender its share of power.
int HitNotHelperOnly(const Player *p) { return !p->IsHelper || p->HelperType == kHelperPlayer; }

// The bits common to both must include a state letter and also something outside the state
// letters. Agreement on one half alone gives 0, so a mask with only state letters matches nothing.
int HitAttrMatches(int32_t attr, int32_t mask) {
  const int32_t m = attr & mask;
  return (m & kHitAttrStates) && (m & ~kHitAttrStates);
}

// The current power is read through PowerRef when that is set, else from the player's own field.
// The sum is taken in 64 bits and clamped, so a huge amount cannot wrap.
void HitAddPower(Player *p, int amount) {
  const int power = p->PowerRef ? *p->PowerRef : p->Power;
  PlayerSetPower(p, UtilClampToInt((int64_t)power + amount));
}

// An entry that already exists keeps its JugglePoints, so juggle costs add up over successive
// hits; only a fresh one starts from the attacker's air juggle constant. Null means there is no
// table or no room in it, and HitApply then gives up the hit.
TargetEntry *HitTargetTake(Player *attacker, Player *target) {
  if (!attacker->Targets) return nullptr;
  TargetEntry *entry = PlayerTargetFind(attacker->Targets, target);
  if (!entry) {
    TargetEntry fresh{};
    fresh.Target = target;
    fresh.JugglePoints = attacker->Const[kConstDataAirJuggle].i;
    entry = TableGet<TargetEntry>(attacker->Targets, TableAdd(attacker->Targets, &fresh, target->PlayerNo, 0));
    if (!entry) return nullptr;
  }
  // Each new hit ends the old bind; HitChangeStates may set another afterwards. HitSerial is what
  // FirstContact compares, so this activation does not hit the same target again.
  entry->BindX = entry->BindY = entry->BindTime = 0;
  entry->HitSerial = attacker->HitDef.serial;
  return entry;
}

// Only the air state type selects the air widths; standing, crouching and lying players share the
// ground ones.
int HitBodyWidth(const Player *p, int front) {
  const bool air = p->StateType == kStateTypeAir;
  const int index = front ? (air ? kConstSizeAirFront : kConstSizeGroundFront)
                          : (air ? kConstSizeAirBack : kConstSizeGroundBack);
  return UtilRoundToInt((double)PlayerLocalToGame(p, (float)p->Const[index].i));
}

// Group -1 means no sound. Source 0 plays from the attacker's own sounds at that character's
// volume, any other source from the common sounds at volume 0.
void HitPlaySound(const Player *attacker, const Player *defender, int group, int number, int source) {
  if (group == -1 || !Game) return;
  SndList *list = nullptr;
  int volume = 0;
  if (source == 0) {
    if (attacker->Char) {
      list = attacker->Char->Sounds;
      volume = attacker->Char->Volume;
    }
  } else {
    list = Game->fightDef.commonSounds;
  }
  if (!list) return;
  // SndPlayPanned measures x from the middle of the screen.
  SndPlayPanned(list, group, number, UtilAddClamped(UtilTruncToInt(defender->ScreenX), -(HitGameWidth() / 2)), volume);
}

// Clears the hit velocities as well as recording the hit, so callers must run it before they fill
// in XVel and YVel. A velocity they leave alone stays 0.
void HitSetLastHit(Player *attacker, Player *defender, const HitDef &h) {
  GetHit &g = defender->GetHit;
  g.LastAttacker = attacker;
  g.LastHitAttr = h.attr;
  // The bound is inclusive: player number slotCount is a valid index too, and FirstContact reads
  // the array with the same bound.
  if (g.LastHitSerial && Game && attacker->PlayerNo >= 0 && attacker->PlayerNo <= Game->players.slotCount)
    g.LastHitSerial[attacker->PlayerNo] = h.serial;
  g.XVel = g.YVel = 0.0f;
  g.ChainId = h.id;
}

// The attacker changes state first, then the defender. Entry must not be null, which HitApply
// ensures by calling this only when no override took the hit.
void HitChangeStates(Player *attacker, Player *defender, TargetEntry *entry) {
  const HitDef &h = attacker->HitDef;
  if (h.p1StateNo != -1) PlayerChangeState(attacker, h.p1StateNo);
  if (h.p2GetP1State) {
    // HitSetGetHit clears the owner context on a normal hit, so the new owner is set after it, and
    // before the state change below that depends on it.
    StateSetOwnerContext(defender, h.p2StateOwner);
    defender->MoveType = kMoveTypeHit;
  }
  if (h.p2StateNo != -1) {
    // HitSetGetHit takes the same two steps, but returns before them when no get-hit state fits. A
    // defender sent to a custom state must let go of its targets in that case as well.
    HitTargetsDrop(defender, nullptr);
    if (Game) ExplodRemoveOnGetHit(Game->explods, defender->Id);
    PlayerChangeState(defender, h.p2StateNo);
    defender->Ctrl = 0;
  }
  entry->BindTime = h.p2BindTime;
  entry->BindX = UtilTruncToInt((double)PlayerLocalToGame(attacker, (float)h.maxDistX));
  entry->BindY = UtilTruncToInt((double)PlayerLocalToGame(attacker, (float)h.maxDistY));
}

// ============================================================================
// Damage
// ============================================================================

int HitDamage(Player *defender, int damage, int kill) {
  if (!defender) return 0;
  const Player &d = defender[0];
  // GetHit.Damage is damage already due but not yet taken from Life. The rules below work on the
  // sum, and only this hit's share is returned.
  const int64_t pending = d.GetHit.Damage;
  // Adding 0.5 before truncating rounds positive damage: 25 at a DefenceMul of 0.5 gives 12.5 +
  // 0.5, so 13.
  const int64_t v = UtilTruncToInt((double)(d.DefenceMul * (float)damage + 0.5f));
  // The totals are taken in 64 bits: large content values must not wrap.
  int64_t t = v + pending;
  // Damage that scales away still costs 1 point, but only when nothing else is pending: 3 at a
  // DefenceMul of 0.1 becomes 0 and is raised to 1.
  if (damage >= 1 && t == 0) t = 1;
  // A hit that may not kill leaves 1 life, counting what is pending. With Life 30, 10 pending and
  // a hit of 40, the total 50 is cut to 29 and 19 is returned. If the pending damage alone is
  // already lethal, the result is negative.
  if (!kill && d.Alive && (int64_t)d.Life - t < 1) t = (int64_t)d.Life - 1;
  return UtilClampToInt(t - pending);
}

// Positive damage takes life and negative damage restores it. Defence scales only a loss, and not
// even that when absolute is set.
void PlayerLifeAdd(Player *player, int damage, int kill, int absolute) {
  if (!player) return;
  int64_t change = -(int64_t)damage;
  if (!absolute && change < 0) {
    // The change is negative here, so 0.5 is subtracted to round away from zero: 25 at 0.5 gives
    // -13. A loss that rounds to nothing still costs 1.
    change = UtilTruncToInt((double)(player->DefenceMul * (float)change - 0.5f));
    if (change == 0) change = -1;
  }
  int64_t life = (int64_t)player->Life + change;
  if (!kill && life < 1) life = 1;
  PlayerSetLife(player, UtilClampToInt(life));
}

// ============================================================================
// Sparks and targets
// ============================================================================

int HitSparkCreate(int sparkNo, Player *player, int x, int y, int own, int mirror, int guard) {
  if (!player || !Game) return -1;
  // The default is looked up before the test for -1, so a character whose constant is -1 shows no
  // spark either.
  if (sparkNo == -2) sparkNo = player->Const[guard ? kConstDataGuardSparkNo : kConstDataSparkNo].i;
  if (sparkNo == -1) return -1;
  AnimSet *anims = own ? (player->Char ? player->Char->Anims : nullptr) : Game->fightDef.fightfxAnims;
  SprArchive *sprites = own ? player->ProjSprites : Game->fightDef.fightfxSprites;
  if (!Game->explods) return -1;
  const int index = ExplodAddAnim(Game->explods, anims, sprites, sparkNo, own);
  if (index < 0) return -1;
  Explod &e = Game->explods->records[index];
  e.flip = mirror ? kExplodFlipH : 0;
  e.posX = (float)x;
  e.offsetX = x;
  e.posY = (float)y;
  e.offsetY = y;
  e.id = 0;
  e.ownerId = 0;
  e.stageSpace = 1;
  e.shadowColor = 1;
  e.posType = kPosLeft;
  e.layer = 2;
  int32_t total = -1;
  if (e.anim) {
    const AnimAction *action =
        e.anim->set && e.anim->set->actions ? (const AnimAction *)TableItem(e.anim->set->actions, e.anim->actionSlot)
                                            : nullptr;
    if (action) total = action->totalTime;
    e.anim->layer = nullptr;
  }
  // The spark lasts as long as its action, and the same length as pause move times lets it play on
  // through a pause. The value stays -1 when no action is found.
  e.pauseMoveTime = e.superMoveTime = e.removeTime = total;
  e.scaleX = e.scaleY =
      own ? PlayerLocalToGame(player, 1.0f) : Game->motif.coord.scaleX * Game->fightDef.fightfxScale;
  return index;
}

// With keep null every target goes; HitApply passes the defender to keep it alone. Entries are
// removed during the walk, so read whatever is needed from an entry before TableRemove.
void HitTargetsDrop(Player *player, Player *keep) {
  if (!player || !player->Targets) return;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    Player *target = entry->Target;
    if (keep && target == keep) continue;
    if (entry->LastBindTime != 0 && target && !target->IsHelper) {
      // A target still bound falls out of the hold into its own 5050.
      StateClearOwnerContext(target);
      // The table is read after the owner context is cleared, so the lookup does not use the
      // states of whoever was holding the target.
      const StateTable *own = target->States;
      const bool found = own && own->Defs && TableFind(own->Defs, kStateNoHitFall, 0) >= 0;
      const int previous = target->StateNo;
      target->PrevStateNo = previous;
      target->StateNo = kStateNoHitFall;
      target->StateTime = 0;
      // A missing state only causes the warning; StateNo has been set to it regardless.
      if (!found) WarnPlayerF(target, "changed to invalid state %i (from state %i)\n", kStateNoHitFall, previous);
    }
    TableRemove(player->Targets, slot);
  }
}

// ============================================================================
// Hit application
// ============================================================================

namespace {

// The screen point of the spark: at the defender's edge facing the attacker.
void SparkPosition(Player *a, Player *d, int *x, int *y) {
  // Opposed facings mean the front edge was hit, equal facings the back edge, with sparkX negated
  // to match. With a front width of 15 and sparkX -10 at scale 1, e is 5, a point 5 units ahead of
  // the defender's axis. The height comes from the attacker.
  const HitDef &h = a->HitDef;
  int e;
  if (a->Facing != d->Facing)
    e = UtilTruncToInt((double)HitBodyWidth(d, 1) + (double)PlayerLocalToGame(a, (float)h.sparkX));
  else
    e = UtilTruncToInt((double)PlayerLocalToGame(a, (float)-h.sparkX) - (double)HitBodyWidth(d, 0));
  *x = UtilTruncToInt((double)(((float)e - d->DrawOffsetX) * (float)d->Facing * d->ScreenScale + d->ScreenX +
                               CameraGetX()));
  *y = UtilTruncToInt((double)((PlayerLocalToGame(a, (float)h.sparkY) - a->DrawOffsetY) * a->ScreenScale +
                               a->ScreenY + CameraGetY()));
}

// The first active slot that matches wins, so the order of the slots is their precedence.
const HitOverrideSlot *FindOverride(Player *d, int32_t attr) {
  for (const HitOverrideSlot &slot : d->GetHit.HitOverrides)
    if (slot.active && HitAttrMatches(slot.attr, attr)) return &slot;
  return nullptr;
}

}  // namespace

// Expects a pair that HitCheck has just accepted, since it uses the JuggleCost and the attr state
// letter set there. All hits of a tick are decided before the first is applied, so conditions an
// earlier hit may have changed are tested again.
void HitApply(Player *attacker, Player *defender) {
  if (!attacker || !defender || !Game) return;
  Player &a = *attacker, &d = *defender;
  HitDef &h = a.HitDef;
  // A throw that landed earlier in this pass locks both of its players, which discards other hits
  // already decided against them.
  if (d.GetHit.HitLockTime > 0) return;
  // The definition is switched off at the end of this function, so a second defender chosen in the
  // same tick is turned away here.
  if (h.hitOnce) {
    if (!h.active) return;
    HitTargetsDrop(&a, &d);
  }

  // Guard or hit, and whether it knocks the defender out.
  const int64_t pending = d.GetHit.Damage;
  int ko = 0;
  // HitGuardPossible stands last because it logs a warning; it should run only when everything
  // else says the hit is guarded.
  bool guarded = HitFlagsAccept(&d, h.guardFlag) && d.Guarding && !a.AssertFlags[kAssertUnguardable] &&
                 HitGuardPossible(&d);
  if (guarded) {
    const int g = HitDamage(&d, h.guardDamage, h.guardKill);
    // A lethal guard becomes a full hit: Life 10 with 4 pending and 6 guard damage leaves 0, so
    // the defender takes the knock-out path instead of a guard state.
    if ((int64_t)d.Life - pending - g <= 0) {
      guarded = false;
      ko = 1;
      FightWinIconSet(kWinIconChip, a.TeamSide, h.attr);
    }
  } else {
    const int hit = HitDamage(&d, h.damage, h.kill);
    if ((int64_t)d.Life - pending - hit <= 0 && !d.IsHelper) {
      ko = 1;
      FightWinIconRecordKO(d.TeamSide, a.TeamSide, h.attr);
    }
  }
  // Without ko, HitSetGetHit neither launches the defender nor raises its damage to the whole
  // Life.
  if (Game->runtime.noKO) ko = 0;

  const HitOverrideSlot *slot = FindOverride(&d, h.attr);
  // An override cancels guard and knock-out and creates no target entry. A hit that relies on
  // custom states for either player is dropped before the defender is touched.
  if (slot) {
    guarded = false;
    ko = 0;
    if (h.p2GetP1State || h.p1StateNo != -1) return;
  }
  TargetEntry *entry = nullptr;
  if (!slot) {
    entry = HitTargetTake(&a, &d);
    if (!entry) return;
  }
  a.SprPriority = h.p1SprPriority;
  d.SprPriority = h.p2SprPriority;
  int sparkX = 0, sparkY = 0;
  // Computed before the get-hit code, which can change the StateType that HitBodyWidth selects by.
  SparkPosition(&a, &d, &sparkX, &sparkY);

  int r;
  if (guarded) {
    a.HitPausePending = h.guardP1PauseTime;
    a.MoveContact = kMoveContactGuarded;
    a.MoveContactTime = 0;
    r = HitGuardApply(&d, &a, a.Facing, &a.HitDef);
    HitAddPower(&a, h.guardGetPower);
    HitSparkCreate(h.guardSparkNo, &a, sparkX, sparkY, h.guardSparkNoOwn, a.Facing != 1, 1);
  } else {
    int f = a.Facing;
    if (!slot) {
      // Points are charged only when the defender is falling or this hit makes it fall: 15 points
      // less a cost of 4 leave 11. Clearing h.juggle makes further hits of this definition free.
      if (d.GetHit.Fall || (h.hitFlag & kHitFlagFall) || (h.airFall && d.StateType == kStateTypeAir)) {
        entry->JugglePoints = UtilAddClamped(entry->JugglePoints, -(int64_t)a.JuggleCost);
        h.juggle = 0;
      }
      // f becomes the facing after the turn and steers velocities and snapping, while Facing
      // itself stays unchanged until the pending value is taken up.
      if (h.p1Turns) a.PendingFacing = f = -a.Facing;
      if ((h.p1GetP2Facing == 1 && f != d.Facing) || (h.p1GetP2Facing == -1 && f == d.Facing))
        a.PendingFacing = f = -a.Facing;
    }
    r = HitSetGetHit(&a, &d, a.PosX, a.PosY, f, ko, slot, &a.HitDef);
    // When no get-hit state fits, r is 0 and the attacker gets no pause, power or counts, though
    // the spark still appears.
    if (r == 1 || slot) {
      a.HitPausePending = h.p1PauseTime;
      HitAddPower(&a, h.getPower);
      a.ComboHits = UtilClampToInt((int64_t)a.ComboHits + h.numHits);
      // LastHitTick is written at the end, so hitting two defenders in one tick raises HitCount
      // once but UniqHitCount twice.
      if (a.LastHitTick < Game->runtime.gameTime) a.HitCount = UtilClampToInt((int64_t)a.HitCount + h.numHits);
      a.UniqHitCount = UtilClampToInt((int64_t)a.UniqHitCount + h.numHits);
      a.MoveContact = kMoveContactHit;
      a.MoveContactTime = 0;
      FightComboAddHits(a.TeamSide, h.numHits);
      if (!slot && (h.palFX.duration > 0 || h.palFX.duration == -1)) d.PalFX = h.palFX;
      // HitResolveAll counts the lock down once per tick. The extra 1 means that even a pause of 0
      // keeps both players locked for the rest of this pass.
      if (h.attr & kHitAttrThrows) d.GetHit.HitLockTime = a.GetHit.HitLockTime = UtilAddClamped(h.p1PauseTime, 1);
    }
    HitSparkCreate(h.sparkNo, &a, sparkX, sparkY, h.sparkNoOwn, a.Facing != 1, 0);
    if (slot) {
      if (slot->stateNo != -1) PlayerChangeState(&d, slot->stateNo);
    } else {
      HitChangeStates(&a, &d, entry);
    }
  }

  // A cornered defender pushes the attacker back.
  if (r == 1 && PlayerNearScreenEdge(&d)) {
    a.PushBack.velX = d.GetHit.CornerPushVel * (float)a.Facing;
    a.PushBack.velY = 0.0f;
    a.PushBack.mulX = 0.7f;
    a.PushBack.threshold = 1;
    a.PushBack.time = -1;
  }
  a.LastHitTick = Game->runtime.gameTime;
  if (h.hitOnce) h.active = 0;
}
