// Provisional character and player services: the least that lets the shell
// and the players build and run before their owners land. Hits are not
// applied yet and a life change is the hit application's own formula; the
// training dummy stands still.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"

// ============================================================================
// Hits
// ============================================================================

// The hit application's life change, ahead of the rest of it.
void PlayerLifeAdd(Player *player, int damage, int kill, int absolute) {
  if (!player) return;
  int64_t change = -(int64_t)damage;
  if (!absolute && change < 0) {
    const float scaled = player->DefenceMul * (float)change - 0.5f;
    change = !(scaled > (float)INT32_MIN) ? INT32_MIN : scaled >= (float)INT32_MAX ? INT32_MAX : (int64_t)scaled;
    if (change == 0) change = -1;
  }
  int64_t life = (int64_t)player->Life + change;
  if (!kill && life < 1) life = 1;
  PlayerSetLife(player, UtilClampToInt(life));
}

// No spark is shown before the hit application lands.
int HitSparkCreate(int, Player *, int, int, int, int, int) { return -1; }
// Hits are not applied yet; nothing reverses.
void HitApply(Player *, Player *) {}
int HitReversalCheck(Player *, Player *) { return 0; }
void HitReversalApply(Player *, Player *) {}

void HitTargetsDrop(Player *player, Player *keep) {
  if (!player) return;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets))
    if (!keep || entry->Target != keep) TableRemove(player->Targets, slot);
}

// A get-hit and a guard that only note who hit and queue the damage.
int HitDamage(Player *defender, int damage, int kill) {
  if (!defender) return 0;
  const int pending = defender->GetHit.Damage;
  int64_t total = (int64_t)UtilTruncToInt(defender->DefenceMul * (float)damage + 0.5f) + pending;
  if (damage >= 1 && total == 0) total = 1;
  if (!kill && defender->Alive && defender->Life - total < 1) total = (int64_t)defender->Life - 1;
  return UtilClampToInt(total - pending);
}

int HitSetGetHit(Player *attacker, Player *defender, float, float, int, int ko, HitOverrideSlot *,
                 const HitDef *hitDef) {
  if (!defender || !hitDef) return 0;
  defender->GetHit.LastAttacker = attacker;
  defender->GetHit.LastHitAttr = hitDef->attr;
  defender->GetHit.Guarded = 0;
  defender->GetHit.Damage += HitDamage(defender, hitDef->damage, hitDef->kill);
  if (ko) defender->GetHit.Damage = defender->Life;
  defender->MoveType = kMoveTypeHit;
  return 1;
}

int HitGuardApply(Player *defender, Player *attacker, int, const HitDef *hitDef) {
  if (!defender || !hitDef) return 1;
  defender->GetHit.LastAttacker = attacker;
  defender->GetHit.LastHitAttr = hitDef->attr;
  defender->GetHit.Guarded = 1;
  defender->GetHit.Damage += HitDamage(defender, hitDef->guardDamage, hitDef->guardKill);
  defender->MoveType = kMoveTypeHit;
  return 1;
}

// ============================================================================
// Training dummy
// ============================================================================

void AITrainingDummy(Player *, Player *) {}
