// Provisional character and player services: the least that lets the shell
// and the players build and run before their owners land. Nobody learns yet;
// there are no helpers to act on; projectile lists only hold slots;
// the hit flag test stands alone.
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

// The flag test of hit detection, ahead of the rest of it.
int HitFlagsAccept(Player *defender, int flags) {
  if (!defender) return 0;
  const Player &d = *defender;
  if (d.StateType == kStateTypeLie && !(flags & kHitFlagDown)) return 0;
  if (d.MoveType == kMoveTypeHit) {
    if (!(flags & kHitFlagDefault) || (d.Guarding && (flags & kHitFlagPlus))) return 0;
  } else if (flags & kHitFlagPlus) {
    return 0;
  }
  if (d.GetHit.Fall && !(flags & kHitFlagFalling)) return 0;
  switch (d.StateType) {
    case kStateTypeStand: return (flags & kHitFlagHigh) != 0;
    case kStateTypeCrouch: return (flags & kHitFlagLow) != 0;
    case kStateTypeAir: return (flags & kHitFlagAir) != 0;
    case kStateTypeLie: return (flags & kHitFlagDown) != 0;
    default: return 0;
  }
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
