// Projectile contacts of the collision pass: a player's attack striking
// enemy projectiles, projectiles hitting or being guarded by players (one hit
// spent per tick however many players it touched), and two players'
// projectiles cancelling each other by priority.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "game/script/script.h"

namespace {

constexpr int32_t kNotHitByProjectiles = 511;  // every attribute but the projectile kinds

// Whether affectTeam (1 friend, 2 enemy) of an attacker on team side
// attackerSide takes one on otherSide.
bool TeamAccepts(int32_t affectTeam, int32_t attackerSide, int32_t otherSide) {
  // otherSide is 1 or 2 and doubles as a bit mask, so for an attacker on side 1 the friend and
  // enemy bits already name the sides. For side 2 the two bits trade places: affectTeam 2 (enemy)
  // becomes 1, which accepts side 1 and turns down side 2.
  int32_t bits = affectTeam;
  if (attackerSide == 2) bits = ((affectTeam & 1) << 1) | ((affectTeam & 2) >> 1);
  return (bits & otherSide) != 0;
}

const ClsnList *Clsn1(const AnimInst *inst) { return inst && inst->currentElem ? inst->currentElem->clsn1 : nullptr; }
const ClsnList *Clsn2(const AnimInst *inst) { return inst && inst->currentElem ? inst->currentElem->clsn2 : nullptr; }

// A player's list against a projectile's, the player's origin measured from the projectile's.
bool Overlaps(const ClsnList *projBoxes, const Projectile &r, const ClsnList *playerBoxes, const Player &p) {
  const int dx = UtilTruncToInt(p.PosX + p.DrawOffsetX - r.posX);
  const int dy = UtilTruncToInt(p.PosY + p.DrawOffsetY - r.posY);
  return ClsnListsOverlap(projBoxes, playerBoxes, dx, dy, r.facing != 1, p.Facing != 1) != 0;
}

// The first active override slot whose attr takes attribute bits attr, or null.
HitOverrideSlot *OverrideFor(Player *d, int32_t attr) {
  for (HitOverrideSlot &slot : d->GetHit.HitOverrides) {
    // The slot must share a state bit and also a bit outside the states with the attack; a match
    // in one group alone is not enough.
    const int32_t m = slot.attr & attr;
    if (slot.active && (m & kHitAttrStates) && (m & ~kHitAttrStates)) return &slot;
  }
  return nullptr;
}

float CameraX() { return CameraGetX(); }

// The guard sound of a projectile's hit definition: its owner's sounds with
// the character's volume, or the common sounds.
void PlayGuardSound(const Projectile &r, Player *owner, int x) {
  const HitDef &h = r.hitDef;
  if (!Game || h.guardSoundGroup < 0) return;
  const bool common = h.guardSoundSource == 1;
  SndList *list = common ? Game->fightDef.commonSounds : owner->Char ? owner->Char->Sounds : nullptr;
  const int volume = !common && owner->Char ? owner->Char->Volume : 0;
  // x is in stage space like the spark; SndPlayPanned measures it from the
  // middle of the screen.
  if (list)
    SndPlayPanned(list, h.guardSoundGroup, h.guardSoundNumber,
                  UtilAddClamped((int64_t)x - UtilTruncToInt(CameraX()), -(HitGameWidth() / 2)), volume);
}

// The owner's entry for d, made when missing (juggle points from the owner's
// constant, serial left alone): its slot, or -1 when the table is full.
int TargetSlot(Player *o, Player *d) {
  if (!o->Targets) return -1;
  for (auto [slot, entry] : TableUsed<TargetEntry>(o->Targets))
    if (entry->Target == d) return slot;
  TargetEntry fresh{};
  fresh.Target = d;
  fresh.JugglePoints = o->Const[kConstDataAirJuggle].i;
  return TableAdd(o->Targets, &fresh, 0, 0);
}

// kind is 1 for a guarded contact and 2 for a hit; SettleCancel writes 3 for a cancel on its own.
void SetContact(Player *owner, int32_t id, int32_t kind) {
  if (!owner) return;
  owner->ProjContactId = id;
  owner->ProjContactKind = kind;
  owner->ProjContactTime = 0;
}

bool ChipIconAllowed(int side) {
  if (!Game || Game->match.roundState == kRoundOver || side < 1 || side > 2) return false;
  return Game->match.wins[side - 1] < 10;
}

// One projectile r of o against d, once the tests have passed.
void LandOne(Player *o, Player *d, Projectile &r) {
  const HitDef &h = r.hitDef;
  bool guarded = HitFlagsAccept(d, h.guardFlag) && d->Guarding && !o->AssertFlags[kAssertUnguardable] &&
                 HitGuardPossible(d);
  int ko = 0;
  if (guarded) {
    const int g = HitDamage(d, h.guardDamage, h.guardKill);
    // A guard that would use up the life left counts as an unguarded knockout. Damage already
    // gathered in GetHit is taken off first: with Life 30, 20 gathered and 10 from this guard the
    // result is 0, so guarded drops and ko is set. The 64-bit sum keeps extreme values from
    // overflowing.
    if ((int64_t)d->Life - d->GetHit.Damage - g <= 0) {
      guarded = false;
      ko = 1;
      if (ChipIconAllowed(o->TeamSide)) FightWinIconSet(kWinIconChip, o->TeamSide, h.attr);
    }
  } else {
    const int damage = HitDamage(d, h.damage, h.kill);
    if ((int64_t)d->Life - d->GetHit.Damage - damage <= 0) {
      ko = 1;
      FightWinIconRecordKO(d->TeamSide, o->TeamSide, h.attr);
    }
  }
  if (Game && Game->runtime.noKO) ko = 0;
  HitOverrideSlot *override = OverrideFor(d, h.attr);
  // An override replaces the normal outcome: no guard, no knockout, and no target entry, so target
  // stays -1 for the rest of the call.
  if (override) {
    guarded = false;
    ko = 0;
  }
  const bool juggleCheck = !o->AssertFlags[kAssertNoJuggleCheck];
  int target = -1;
  if (!override) {
    d->SprPriority = h.p2SprPriority;
    target = TargetSlot(o, d);
    TargetEntry *entry = TableGet<TargetEntry>(o->Targets, target);
    if (!entry) return;
    entry->BindX = entry->BindY = entry->BindTime = 0;
    // Too few juggle points drop the contact before hitPending is set, so it costs the projectile
    // nothing. With 3 points left, a juggle of 4 gives -1 and returns, while a juggle of 3 gives 0
    // and lands.
    if (juggleCheck && (int64_t)entry->JugglePoints - h.juggle < 0) return;
  }

  const float cameraX = CameraX(), cameraY = CameraGetY();
  // The spark offset is scaled from the owner's coordinates and mirrored by the projectile's
  // facing; adding the camera turns the screen position back into stage space.
  const int x = UtilTruncToInt(PlayerLocalToGame(o, (float)h.sparkX) * (float)r.facing + (float)ProjScreenX(&r) + cameraX);
  const int y = UtilTruncToInt(PlayerLocalToGame(o, (float)h.sparkY) + (float)ProjScreenY(&r) + cameraY);

  if (!guarded) {
    HitSetGetHit(o, d, r.posX, r.posY, r.facing, ko, override, &h);
    HitAddPower(o, h.getPower);
    // Points are charged only while d is falling. The projectile's own juggle then becomes 0, so
    // its later hits pass the check above without paying again.
    if (TargetEntry *entry = TableGet<TargetEntry>(o->Targets, target);
        entry && juggleCheck && d->GetHit.Fall && h.juggle != -1) {
      entry->JugglePoints = UtilAddClamped(entry->JugglePoints, -(int64_t)h.juggle);
      r.hitDef.juggle = 0;
    }
    o->ComboHits = UtilAddClamped(o->ComboHits, h.numHits);
    FightComboAddHits(o->TeamSide, h.numHits);
    SetContact(o, r.id, 2);
    d->GetHit.NotHitBy = kNotHitByProjectiles;
    d->GetHit.NotHitByTime = 0;
    if (!override && (h.palFX.duration > 0 || h.palFX.duration == -1)) d->PalFX = h.palFX;
    HitSparkCreate(h.sparkNo, o, x, y, h.sparkNoOwn, r.facing != 1, 0);
    if (!override) {
      if (h.p1StateNo != -1) PlayerChangeState(o, h.p1StateNo);
      // The owner context is set ahead of the state change below, so it is already in place when d
      // enters p2StateNo.
      if (h.p2GetP1State) {
        StateSetOwnerContext(d, h.p2StateOwner);
        d->MoveType = kMoveTypeHit;
      }
      if (h.p2StateNo != -1) {
        HitTargetsDrop(d, nullptr);
        if (Game) ExplodRemoveOnGetHit(Game->explods, d->Id);
        PlayerChangeState(d, h.p2StateNo);
        // Cleared after the state change, so d is without control whatever the change did.
        d->Ctrl = 0;
      }
      // Fetched again by slot instead of kept across the state changes, so an entry that went away
      // meanwhile is skipped.
      if (TargetEntry *entry = TableGet<TargetEntry>(o->Targets, target)) {
        entry->BindTime = h.p2BindTime;
        entry->BindX = UtilTruncToInt(PlayerLocalToGame(o, (float)h.maxDistX));
        entry->BindY = UtilTruncToInt(PlayerLocalToGame(o, (float)h.maxDistY));
      }
    } else if (override->stateNo != -1) {
      PlayerChangeState(d, override->stateNo);
    }
  } else {
    HitGuardApply(d, o, r.facing, &h);
    HitAddPower(o, h.guardGetPower);
    HitSparkCreate(h.guardSparkNo, o, x, y, h.guardSparkNoOwn, r.facing != 1, 1);
    SetContact(o, r.id, 1);
  }

  // The hit is only marked here. ProjApplyPendingHits takes it off hitsLeft later, so a second
  // player touched in the same tick still finds the projectile able to hit.
  r.hitPending = 1;
  // The last hit of a projectile that is removed on hit gets no pause, because ProjUpdateAll does
  // not start the end animation while hitPause is above 0.
  if (r.hitsLeft - 1 <= 0 && r.removeOnHit) {
    r.pendingHitPause = 0;
    r.pendingMissTime = 0;
  } else {
    r.pendingHitPause = h.p1PauseTime;
    r.pendingMissTime = r.missTime;
  }
}

// What is left of one side of a cancel.
void SettleCancel(Projectile &r, Player *owner) {
  // Running out of hits in a cancel ends the projectile whether or not removeOnHit is set; one
  // with hits left pauses instead.
  if (r.hitsLeft <= 0) {
    r.state = kProjCancelled;
    r.time = 0;
    if (owner) {
      owner->ProjContactKind = 3;
      owner->ProjContactTime = 0;
    }
  } else {
    r.hitPause = r.hitDef.p1PauseTime;
  }
}

}  // namespace

// p is the attacker and q owns the projectiles. The attack's Clsn1 is tested against each
// projectile's Clsn2, and a strike takes its hit off at once instead of going through hitPending.
void HitPlayerOnProjectiles(Player *p, Player *q) {
  if (!p || !q || !q->Projectiles) return;
  HitDef &h = p->HitDef;
  if (!(h.hitFlag & kHitFlagP) || p->MoveType == kMoveTypeIdle || !h.active) return;
  const ClsnList *attack = Clsn1(p->Anim);
  for (auto [slot, r] : TableUsed<Projectile>(q->Projectiles->table)) {
    if (r->state != kProjMoving || !TeamAccepts(h.affectTeam, p->TeamSide, r->teamSide)) continue;
    if (r->hitPause > 0 || r->missTimeLeft > 0) continue;
    if (!Overlaps(Clsn2(&r->anim), *r, attack, *p) || r->hitsLeft <= 0) continue;
    // Whether the attack is active was tested once, before the loop, so a single attack can strike
    // several projectiles in this call but is used up for later ones.
    h.active = 0;
    const int x = UtilTruncToInt(PlayerLocalToGame(q, (float)r->hitDef.sparkX) * (float)r->facing +
                                 (float)ProjScreenX(r) + CameraX());
    PlayGuardSound(*r, q, x);
    if (h.p1StateNo != -1) PlayerChangeState(p, h.p1StateNo);
    if (--r->hitsLeft == 0 && r->removeOnHit) {
      r->state = kProjRemoved;
      // A time of 0 is what tells EndOneTick to start the end animation, so each change to an end
      // state resets it.
      r->time = 0;
    } else {
      r->hitPause = r->hitDef.p1PauseTime;
    }
  }
}

// Runs once for each owner and defender pair; LandOne leaves hitsLeft, hitPause and missTimeLeft
// untouched, so the tests below give the same answer for the next defender.
void HitProjectilesOnPlayer(Player *o, Player *d) {
  if (!o || !d || !o->Projectiles || d->GetHit.HitLockTime > 0) return;
  for (auto [slot, r] : TableUsed<Projectile>(o->Projectiles->table)) {
    // A projectile in its removal animation can still hit; a cancelled or spent one cannot.
    if ((r->state != kProjMoving && r->state != kProjRemoved) || r->hitPause > 0) continue;
    if (!TeamAccepts(r->hitDef.affectTeam, r->teamSide, d->TeamSide)) continue;
    if (!HitByAccepts(d, r->hitDef.attr) || r->missTimeLeft > 0) continue;
    if (!Overlaps(Clsn1(&r->anim), *r, Clsn2(d->Anim), *d)) continue;
    if (!HitFlagsAccept(d, r->hitDef.hitFlag) || r->hitsLeft <= 0) continue;
    LandOne(o, d, *r);
  }
}

// Must run after the HitProjectilesOnPlayer calls of the tick for this owner. A projectile with 3
// hits left that touched two players was marked twice but goes to 2, not 1.
void ProjApplyPendingHits(Player *player) {
  if (!player || !player->Projectiles) return;
  for (auto [slot, r] : TableUsed<Projectile>(player->Projectiles->table)) {
    if (!r->hitPending) continue;
    r->hitsLeft--;
    r->missTimeLeft = r->pendingMissTime;
    r->hitPause = r->pendingHitPause;
    r->hitPending = 0;
    if (r->hitsLeft <= 0 && r->removeOnHit) {
      r->state = kProjSpent;
      r->time = 0;
    }
  }
}

// The projectile with the lower priority loses a hit and takes one off the other's priority; on a
// tie both lose a hit and a priority point. A strong projectile therefore weakens with each weaker
// one it meets.
void ProjCancelCheck(Player *a, Player *b) {
  if (!a || !b || !a->Projectiles || !b->Projectiles) return;
  for (auto [slotR, r] : TableUsed<Projectile>(a->Projectiles->table)) {
    const ClsnList *boxes = Clsn2(&r->anim);
    if (r->state != kProjMoving || !boxes) continue;
    for (auto [slotS, s] : TableUsed<Projectile>(b->Projectiles->table)) {
      if (s->state != kProjMoving) continue;
      // It is enough that one of the two accepts the other's side.
      if (!TeamAccepts(r->hitDef.affectTeam, r->teamSide, s->teamSide) &&
          !TeamAccepts(s->hitDef.affectTeam, s->teamSide, r->teamSide))
        continue;
      const int dx = UtilTruncToInt(s->posX - r->posX), dy = UtilTruncToInt(s->posY - r->posY);
      if (!ClsnListsOverlap(boxes, Clsn2(&s->anim), dx, dy, r->facing != 1, s->facing != 1)) continue;
      // Both priorities are read before either changes. With 2 against 3, the first branch lowers
      // s to 2; comparing the live values afterwards would look like a tie and cost s a hit too.
      const int32_t pr = r->priority, ps = s->priority;
      if (pr <= ps) {
        r->hitsLeft--;
        s->priority = UtilAddClamped(s->priority, -1);
      }
      if (ps <= pr) {
        s->hitsLeft--;
        r->priority = UtilAddClamped(r->priority, -1);
      }
      SettleCancel(*r, a);
      SettleCancel(*s, b);
      // Each projectile of a meets at most one of b's per call, as it may have just been
      // cancelled.
      break;
    }
  }
}
