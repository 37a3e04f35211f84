// Provisional character and player services: the least that lets the shell
// build and run before the players folder lands. There is no roster to load.
#include <cstdlib>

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

CharDef *CharDefLoad(const char *, KFstream *) {
  TextCopy(GameErrorText(), kErrorTextSize, "Characters are not available yet");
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
