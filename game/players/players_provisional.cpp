// Provisional character and player services: the least that lets the shell
// build and run before the players folder lands. There is no roster to load,
// and a hint file gives no learned moves yet.
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"

struct AfterImagePool {
  int32_t trailCount;
};

CharDef *CharCacheAcquire(int rosterIndex) {
  TextFormat(GameErrorText(), kErrorTextSize, "Can't load character %i: characters are not available yet",
             rosterIndex);
  return nullptr;
}

void CharCacheUnloadAll() {}
int PrecacheQueueArcadeNext(int) { return 1; }
int PrecacheStart() { return 0; }

void PrecacheWait() {
  ErrorExitTakePending();
  if (!Game) return;
  Game->precache.jobActive = 0;
  Game->precache.done = 0;
  Game->precache.cancel = 0;
}

void PlayerPersistClear(int) {}

AfterImagePool *AfterImagePoolCreate(int trailCount) {
  if (trailCount < 1) trailCount = 1;
  AfterImagePool *pool = (AfterImagePool *)UtilCalloc(1, sizeof(AfterImagePool));
  if (pool) pool->trailCount = trailCount;
  return pool;
}

void AfterImagePoolFree(AfterImagePool *pool) { free(pool); }

void PalFXGroupResetAll() {}

void AIHintTablesFree(AIHintTables *tables) {
  if (!tables) return;
  TableFree(tables->Ground);
  TableFree(tables->Air);
  *tables = AIHintTables{};
}

int AIHintFileRead(const char *path, AIHintTables *tables) {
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
