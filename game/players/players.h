// players: characters, the character cache, the precache worker and the
// players of a match.
//
// Index of this file:
//   Character cache and precache worker
//   Players
//   After-images and palette groups
#ifndef KORVA_GAME_PLAYERS_PLAYERS_H
#define KORVA_GAME_PLAYERS_PLAYERS_H

#include "game/players/players_types.h"

// ============================================================================
// Character cache and precache worker
// ============================================================================

// The roster entry's loaded definition, loading it when it is not cached
// (evicting the oldest unused one first). Null on failure.
CharDef *CharCacheAcquire(int rosterIndex);
// Reads a character definition from the stream, its files relative to folder
// (or members of the same archive). Null with the reason in the game error text.
CharDef *CharDefLoad(const char *folder, KFstream *stream);
// Unloads every cached character (saving learned AI hints when dirWritable).
void CharCacheUnloadAll();
// Queues the opponents of the next arcade match (lookAhead 0) for background
// loading. 1, or 0 when the queue is full. Takes no lock.
int PrecacheQueueArcadeNext(int lookAhead);
// Starts the worker on the queue. 1 (also while a job runs), 0 when
// precaching is off, the queue is empty or the thread cannot start.
int PrecacheStart();
// Waits until the current job has ended and clears its words. Callers set
// cancel under the mutex first to cut it short. While waiting it takes the
// fatal exit a failed worker handed over (ErrorExitTakePending): that worker
// never ends its job.
void PrecacheWait();

// ============================================================================
// Players
// ============================================================================

// Clears side's store of persistent variables (0 = side 1, 1 = side 2).
void PlayerPersistClear(int side);

// ============================================================================
// After-images and palette groups
// ============================================================================

// The after-image pool of trailCount (at least 1) trails; null when an
// allocation fails (nothing left allocated).
AfterImagePool *AfterImagePoolCreate(int trailCount);
void AfterImagePoolFree(AfterImagePool *pool);  // null ignored
// Resets every registered palette not changed this frame to the neutral effect.
void PalFXGroupResetAll();

#endif
