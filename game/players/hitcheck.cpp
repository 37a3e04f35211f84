// Hit detection: whether an attacker's active hit definition can hit a
// defender in this tick, and the flag, hit-by and state-letter tests the hit
// and projectile code share.
#include "game/app/app.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

// Attack boxes are clsn1, the boxes that can be hit clsn2; a player showing no element has
// neither.
const ClsnList *Boxes(const Player *p, bool attack) {
  const AnimElem *elem = p->Anim ? p->Anim->currentElem : nullptr;
  if (!elem) return nullptr;
  return attack ? elem->clsn1 : elem->clsn2;
}

// The defender's side seen from the attacker (friend 1, enemy 2) against
// affectteam: side 2 sees the sides the other way round.
bool TeamAccepts(const Player *a, const Player *d) {
  if (a->TeamSide == kTeamSideRight) return HitDefAffectsTeamMirrored(&a->HitDef, d->TeamSide) != 0;
  return (a->HitDef.affectTeam & d->TeamSide) != 0;
}

// A chainId requires that the defender's last hit came from this attacker with that id. The
// noChainId values refuse such a hit instead, and the second is read only when the first is set.
bool ChainAccepts(const Player *a, const Player *d) {
  const HitDef &h = a->HitDef;
  const GetHit &g = d->GetHit;
  if (h.chainId != -1 && (g.LastAttacker != a || g.ChainId != h.chainId)) return false;
  if (h.noChainId[0] != -1 && g.LastAttacker == a) {
    if (g.ChainId == h.noChainId[0]) return false;
    if (h.noChainId[1] != -1 && g.ChainId == h.noChainId[1]) return false;
  }
  return true;
}

// This activation of a's hit definition has not hit or been guarded by d yet.
bool FirstContact(const Player *a, const Player *d, const TargetEntry *entry) {
  // Both records are needed: an overridden hit creates no target entry, and entries can be
  // dropped, while the defender's serial array still remembers the hit.
  if (entry && entry->HitSerial == a->HitDef.serial) return false;
  const int32_t *serials = d->GetHit.LastHitSerial;
  const bool known = serials && a->PlayerNo >= 0 && Game && a->PlayerNo <= Game->players.slotCount;
  return !(known && serials[a->PlayerNo] == a->HitDef.serial);
}

bool BoxesTouch(const Player *a, const Player *d) {
  const int dx = UtilTruncToInt((double)((d->PosX + d->DrawOffsetX) - (a->PosX + a->DrawOffsetX)));
  const int dy = UtilTruncToInt((double)((d->PosY + d->DrawOffsetY) - (a->PosY + a->DrawOffsetY)));
  return ClsnListsOverlap(Boxes(a, true), Boxes(d, false), dx, dy, a->Facing != 1, d->Facing != 1) != 0;
}

}  // namespace

// More than a query: it stores JuggleCost and rewrites the state letter in attr, both of which
// HitApply uses later.
int HitCheck(Player *attacker, Player *defender) {
  if (!attacker || !defender) return 0;
  Player *a = attacker, *d = defender;
  HitDef &h = a->HitDef;
  if (!h.active || a->MoveType == kMoveTypeIdle || h.reversalAttr != 0) return 0;
  if (d->GetHit.HitLockTime > 0) return 0;
  if ((d->GetHit.HitBy & d->GetHit.NotHitBy) == 0) return 0;
  if (!TeamAccepts(a, d) || !ChainAccepts(a, d)) return 0;
  const TargetEntry *entry = PlayerTargetFind(a->Targets, d);
  if (!FirstContact(a, d, entry) || !BoxesTouch(a, d)) return 0;
  if (!a->AssertFlags[kAssertNoJuggleCheck]) {
    // With 3 points left a cost of 4 is refused and a cost of 3 passes. A defender who is not yet
    // a target has no limit, and a juggle of -1 skips the test.
    if (entry && h.juggle != -1 && (int64_t)entry->JugglePoints - h.juggle < 0) return 0;
    a->JuggleCost = h.juggle;
  }
  if (!HitFlagsAccept(d, h.hitFlag)) return 0;
  // The letter must follow the attacker's present state before the hit-by test reads it, or that
  // test would judge an earlier state.
  HitDefSetStateAttr(a);
  return HitByAccepts(d, h.attr);
}

// Serves both the hit flag and the guard flag of a definition.
int HitFlagsAccept(const Player *defender, int flags) {
  if (!defender) return 0;
  const Player *d = defender;
  if (d->StateType == kStateTypeLie && !(flags & kHitFlagDown)) return 0;
  // A defender already being hit needs the default flag. The plus flag narrows this to defenders
  // who are in a hit and not guarding.
  if (d->MoveType == kMoveTypeHit) {
    if (!(flags & kHitFlagDefault)) return 0;
    if (d->Guarding && (flags & kHitFlagPlus)) return 0;
  } else if (flags & kHitFlagPlus) {
    return 0;
  }
  // Falling needs its own flag in addition to the one for the state type below.
  if (d->GetHit.Fall && !(flags & kHitFlagFalling)) return 0;
  switch (d->StateType) {
    case kStateTypeStand: return (flags & kHitFlagHigh) != 0;
    case kStateTypeCrouch: return (flags & kHitFlagLow) != 0;
    case kStateTypeAir: return (flags & kHitFlagAir) != 0;
    case kStateTypeLie: return (flags & kHitFlagDown) != 0;
    default: return 0;
  }
}

int HitByAccepts(const Player *defender, int attr) {
  if (!defender) return 0;
  // Both fields hold the attributes that are let through, so a hit has to pass each of them.
  const int m = defender->GetHit.HitBy & defender->GetHit.NotHitBy & attr;
  return (m & kHitAttrStates) != 0 && (m & ~kHitAttrStates) != 0;
}

void HitDefSetStateAttr(Player *attacker) {
  if (!attacker) return;
  int bit = 0;
  switch (attacker->StateType) {
    case kStateTypeStand: bit = kHitAttrStand; break;
    case kStateTypeCrouch: bit = kHitAttrCrouch; break;
    case kStateTypeAir: bit = kHitAttrAir; break;
    // A lying attacker gets no state letter, and HitByAccepts then refuses the hit.
    default: break;
  }
  attacker->HitDef.attr = (attacker->HitDef.attr & ~kHitAttrStates) | bit;
}
