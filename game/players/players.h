// players: characters, the character cache, the precache worker and the
// players of a match.
//
// Index of this file:
//   Characters: definitions, constants and victory quotes
//   Learned AI hints
//   Character cache and precache worker
//   Players
//   After-images and palette groups
#ifndef KORVA_GAME_PLAYERS_PLAYERS_H
#define KORVA_GAME_PLAYERS_PLAYERS_H

#include "game/players/players_types.h"

// ============================================================================
// Characters: definitions, constants and victory quotes
// ============================================================================

// Every loader here runs on the main thread or the precache worker: failures
// go to the calling thread's game error text, notices for the screen through
// GameNoticeF.

// Opens the definition defName in folder (a character folder, or the path of
// a zip archive holding it as a member) and loads it. Null with the reason in
// the game error text.
CharDef *CharDefOpen(const char *folder, const char *defName);
// Reads a character definition from the stream, its files relative to folder
// (or members of the same archive when the stream is a zip member). The
// stream is left where it was. Null with the reason in the game error text.
CharDef *CharDefLoad(const char *folder, KFstream *stream);
// Parses the state file at path and appends its statedefs to the character's
// table. 1, or 0 (the caller names the file).
int CharDefLoadCommonStates(const char *path, CharDef *def);
// Frees everything the record owns, then the record; null ignored.
void CharDefFree(CharDef *def);
// Reads [Data], [Size], [Velocity], [Movement] and [Quotes] of a constants
// text into def (whose Coord is set). 1, or 0 with the reason in the game
// error text (values read so far stay).
int CharDefLoadConstants(TxtParse *text, CharDef *def);
// The names and kinds of the constants, in the order of CharDef::Const.
extern const TrigConstEntry TrigConstTable[kCharConstCount];

// ============================================================================
// Learned AI hints
// ============================================================================

// Reads a hint file into tables (made anew, empty first). 1, or 0: no file
// (no message) or a file that is not a hint file (reason in the game error text).
int AIHintFileRead(const char *path, AIHintTables *tables);
// Frees both lists and zeroes the record.
void AIHintTablesFree(AIHintTables *tables);

// ============================================================================
// Character cache and precache worker
// ============================================================================

// The roster entry's loaded definition, loading it when it is not cached
// (evicting the oldest unused one first). Null on failure.
CharDef *CharCacheAcquire(int rosterIndex);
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
