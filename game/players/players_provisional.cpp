// Provisional character and player services: the least that lets the shell
// and the players build and run before their owners land. A hint file gives
// no learned moves yet and nobody learns; there are no helpers
// or after-images to act on; projectile lists only hold slots;
// a life change is the hit application's own formula.
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/players/players.h"
#include "platform/platform.h"

struct AfterImagePool {
  int32_t trailCount;
};


AfterImagePool *AfterImagePoolCreate(int trailCount) {
  if (trailCount < 1) trailCount = 1;
  AfterImagePool *pool = (AfterImagePool *)UtilCalloc(1, sizeof(AfterImagePool));
  if (pool) pool->trailCount = trailCount;
  return pool;
}

void AfterImagePoolFree(AfterImagePool *pool) { free(pool); }
void AfterImageRelease(AfterImage *) {}

// ============================================================================
// Learned AI hints and the computer player
// ============================================================================

int AIHintTablesCreate(AIHintTables *tables) {
  if (!tables) return 0;
  AIHintTablesFree(tables);
  tables->Ground = TableCreate(kAIHintGroundMax, sizeof(AIHint));
  tables->Air = TableCreate(kAIHintAirMax, sizeof(AIHint));
  if (!tables->Ground || !tables->Air) {
    AIHintTablesFree(tables);
    return 0;
  }
  for (AIStatBox &box : tables->BodyExtents)
    for (AIStat *stat : {&box.left, &box.top, &box.right, &box.bottom}) stat->average = -FLT_MAX;
  return 1;
}

void AIHintTablesFree(AIHintTables *tables) {
  if (!tables) return;
  TableFree(tables->Ground);
  TableFree(tables->Air);
  *tables = AIHintTables{};
}

void AIHintTablesClear(AIHintTables *tables) {
  if (!tables) return;
  TableClear(tables->Ground);
  TableClear(tables->Air);
}

// Makes the missing lists; nothing is learned yet, so there is nothing to merge.
int AIHintTablesMerge(AIHintTables *dest, const AIHintTables *) {
  if (!dest) return 0;
  if (!dest->Ground) dest->Ground = TableCreate(kAIHintGroundMax, sizeof(AIHint));
  if (!dest->Air) dest->Air = TableCreate(kAIHintAirMax, sizeof(AIHint));
  return dest->Ground && dest->Air;
}

int AIHintFileRead(const char *path, AIHintTables *tables) {
  if (!AIHintTablesCreate(tables)) return 0;
  KFstream *file = path ? KFstreamOpenFile(path, "rb") : nullptr;
  if (!file) return 0;
  char header[64];
  const bool whole = KFstreamRead(header, sizeof header, 1, file) == 1;
  KFstreamClose(file);
  if (!whole) {
    TextCopy(GameErrorText(), kErrorTextSize, "Error reading file header");
    return 0;
  }
  if (memcmp(header, "PardovexAIB", 12) != 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Not an AI file");
    return 0;
  }
  return 1;
}

// The header and the two lists in file order, as little-endian words.
int AIHintFileWrite(const char *path, const AIHintTables *tables) {
  if (!path || !tables || !tables->Ground || !tables->Air) return 0;
  std::string bytes(64, '\0');
  memcpy(&bytes[0], "PardovexAIB", 12);
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[at + (size_t)i] = (char)(v >> (8 * i));
  };
  put32(12, 256);
  bytes[16] = (char)(2009 & 0xff);
  bytes[17] = (char)(2009 >> 8);
  bytes[18] = 12;
  bytes[19] = 8;
  for (const Table *list : {tables->Ground, tables->Air}) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    put32(at, (uint32_t)list->count);
    for (auto [slot, hint] : TableUsed<AIHint>(list)) bytes.append((const char *)hint, sizeof(AIHint));
  }
  bytes.append((const char *)tables->BodyExtents, sizeof tables->BodyExtents);
  return PlatformFileReplace(path, bytes.data(), bytes.size());
}

int AIInit(Player *player) {
  if (!player) return 0;
  AIBlock &ai = player->AI;
  ai.AILearning = 1;
  ai.AILaunchedProj = -1;
  ai.AILevel = 4;
  ai.AIMoveCmds[0] = ai.AIAskedCmds[0] = ai.AIChosenCmds[0] = -1;
  return AIHintTablesCreate(&ai.AIHints);
}

void AIReset(Player *player) {
  if (!player) return;
  AIBlock &ai = player->AI;
  // The learning part (AILearning to AIFromCtrl) and the level stay.
  AIBlock kept = ai;
  ai = AIBlock{};
  ai.AILearning = kept.AILearning;
  ai.AIHints = kept.AIHints;
  ai.AISnap = kept.AISnap;
  memcpy(ai.AIMoveCmds, kept.AIMoveCmds, sizeof ai.AIMoveCmds);
  ai.AIMoveTick = kept.AIMoveTick;
  memcpy(ai.AIAskedCmds, kept.AIAskedCmds, sizeof ai.AIAskedCmds);
  ai.AILaunchedProj = kept.AILaunchedProj;
  ai.AIFromStateNo = kept.AIFromStateNo;
  ai.AIFromStateType = kept.AIFromStateType;
  ai.AIFromMoveType = kept.AIFromMoveType;
  ai.AIFromCtrl = kept.AIFromCtrl;
  ai.AILevel = kept.AILevel;
  ai.AIChosenCmds[0] = -1;
}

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
