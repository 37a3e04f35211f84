// Provisional character and player services: the least that lets the shell
// and the players build and run before their owners land. Projectile lists
// only hold slots; a life change is the hit application's own formula; the
// training dummy stands still.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"

// ============================================================================
// Helpers, hits and projectiles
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
// Hits are not applied yet; nothing reverses; projectiles touch nothing.
void HitApply(Player *, Player *) {}
int HitReversalCheck(Player *, Player *) { return 0; }
void HitReversalApply(Player *, Player *) {}
void HitPlayerOnProjectiles(Player *, Player *) {}
void HitProjectilesOnPlayer(Player *, Player *) {}
void ProjApplyPendingHits(Player *) {}
void ProjCancelCheck(Player *, Player *) {}

void HitTargetsDrop(Player *player, Player *keep) {
  if (!player) return;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets))
    if (!keep || entry->Target != keep) TableRemove(player->Targets, slot);
}

ProjList *ProjListCreate(int capacity, AnimSet *anims, SprArchive *sprites) {
  ProjList *list = (ProjList *)UtilCalloc(1, sizeof(ProjList));
  if (!list) return nullptr;
  list->table = TableCreate(capacity, sizeof(Projectile));
  if (!list->table) {
    free(list);
    return nullptr;
  }
  list->anims = anims;
  list->sprites = sprites;
  return list;
}

void ProjListFree(ProjList *list) {
  if (!list) return;
  for (auto [slot, projectile] : TableUsed<Projectile>(list->table)) AfterImageRelease(projectile->afterImage);
  TableFree(list->table);
  free(list);
}

void ProjRemove(ProjList *list, int slot) {
  Projectile *projectile = list ? TableGet<Projectile>(list->table, slot) : nullptr;
  if (!projectile) return;
  AfterImageRelease(projectile->afterImage);
  projectile->afterImage = nullptr;
  TableRemove(list->table, slot);
}

int ProjCountActive(const ProjList *list) {
  int count = 0;
  if (list)
    for (auto [slot, projectile] : TableUsed<Projectile>(list->table))
      if (projectile->state != kProjRemoved) count++;
  return count;
}

int ProjCountById(const ProjList *list, int id) {
  int count = 0;
  if (list)
    for (auto [slot, projectile] : TableUsed<Projectile>(list->table))
      if (projectile->state != kProjRemoved && (id == 0 || projectile->id == id)) count++;
  return count;
}

// ============================================================================
// Training dummy
// ============================================================================

void AITrainingDummy(Player *, Player *) {}
