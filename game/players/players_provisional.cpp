// Provisional character and player services: the least that lets the shell
// and the players build and run before their owners land. Nobody learns yet;
// there are no helpers to act on; a life change and the hit tests are the
// hit code's own formulas, and a hit only notes its attacker and damage.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"

// ============================================================================
// Helpers, hits and projectiles
// ============================================================================

void HelperRemove(Player *player) {
  if (player && player->IsHelper) PlayerSetActive(player->PlayerNo, 0);
}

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

void HitTargetsDrop(Player *player, Player *keep) {
  if (!player) return;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets))
    if (!keep || entry->Target != keep) TableRemove(player->Targets, slot);
}

// Helpers are found and counted by walking the helper slots of the table for
// records of the same root; the helper folder's own look-ups replace this.
namespace {
bool SameRootHelper(const Player *candidate, const Player *player, int id) {
  if (!candidate || !candidate->Active || !candidate->IsHelper || candidate == player) return false;
  const Player *root = player->IsHelper ? player->Root : player;
  return candidate->Root == root && (id == 0 || candidate->HelperId == id);
}
}  // namespace

Player *HelperFind(Player *eval, int id) {
  if (!eval || !Game || !Game->players.players) return nullptr;
  for (int n = kPlayerRootSlots + 1; n <= Game->players.slotCount; n++)
    if (SameRootHelper(Game->players.players[n], eval, id)) return Game->players.players[n];
  return nullptr;
}

int HelperCount(Player *player, int id) {
  if (!player || !Game || !Game->players.players) return 0;
  int count = 0;
  for (int n = kPlayerRootSlots + 1; n <= Game->players.slotCount; n++)
    if (SameRootHelper(Game->players.players[n], player, id)) count++;
  return count;
}

// The hit tests and effects of the collision pass, ahead of their owners:
// the masks' and flags' rules, the damage rule, and a get-hit and a guard
// that only note who hit and queue the damage.
int HitByAccepts(Player *defender, int attr) {
  if (!defender) return 0;
  const int32_t m = defender->GetHit.HitBy & defender->GetHit.NotHitBy & attr;
  return (m & kHitAttrStates) && (m & ~kHitAttrStates) ? 1 : 0;
}

int HitFlagsAccept(Player *defender, int flags) {
  if (!defender) return 0;
  const Player &d = *defender;
  if (d.MoveType == kMoveTypeHit) {
    if (!(flags & kHitFlagDefault) || (d.Guarding && (flags & kHitFlagPlus))) return 0;
  } else if (flags & kHitFlagPlus) {
    return 0;
  }
  if (d.GetHit.Fall && !(flags & kHitFlagFalling)) return 0;
  switch (d.StateType) {
    case kStateTypeStand: return (flags & kHitFlagHigh) ? 1 : 0;
    case kStateTypeCrouch: return (flags & kHitFlagLow) ? 1 : 0;
    case kStateTypeAir: return (flags & kHitFlagAir) ? 1 : 0;
    case kStateTypeLie: return (flags & kHitFlagDown) ? 1 : 0;
    default: return 0;
  }
}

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

int HitSparkCreate(int, Player *, int, int, int, int, int) { return -1; }

// ============================================================================
// Computer player learning
// ============================================================================

void AICmdListAppend(int32_t *list, int label) {
  for (int i = 0; i < kAICmdListSize - 1; i++) {
    if (list[i] == label) return;
    if (list[i] == -1) {
      list[i] = label;
      list[i + 1] = -1;
      return;
    }
  }
}

void AICmdListCopy(int32_t *dest, const int32_t *source) {
  int i = 0;
  for (; i < kAICmdListSize - 1 && source[i] != -1; i++) dest[i] = source[i];
  dest[i] = -1;
}

void AILearnSnapshot(Player *) {}
void AIPostAttack(Player *) {}
