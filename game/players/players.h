// players: characters, the character cache, the precache worker and the
// players of a match.
//
// Index of this file:
//   Characters: definitions, constants and victory quotes
//   Learned AI hints
//   Character cache and precache worker
//   Players
//   Explod pools and screen elements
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
// Explod pools and screen elements
// ============================================================================

struct ExplodPool;  // a fixed-size pool of explod records
struct SprLayer;
struct Font;

// The pool of capacity records; its animations are queued on spriteLayer
// (null: they draw at once). Null when an allocation fails (out-of-memory flag set).
ExplodPool *ExplodPoolCreate(int capacity, SprLayer *spriteLayer);
void ExplodPoolFree(ExplodPool *pool);  // null ignored

// The id the next ElemDefRead gives its element. Main thread only: the
// fight screen, the motif and the select layout are read there.
extern int32_t ElemDefNextId;

// Reads the element of the keys prefix.spr, .anim, .font, .text,
// .displaytime, .offset, .facing, .vfacing, .layerno, .scale, .window and
// .textwrap of the text's current group into def, after the defaults (kind
// none, scale 1, colours 256, no window, owner 0, a new id). An element of
// kind none reads nothing after .font and keeps its other fields (so a
// caller's presets stay). Always 1.
int ElemDefRead(ElemDef *def, const char *prefix, TxtParse *text);

// Shows def in pool with these resources at its offset plus (xAdd, yAdd):
// refreshes the record already showing it, else makes one. The record's
// index, or -1 when nothing can be shown.
int ElemSpawn(ExplodPool *pool, const ElemDef *def, SprArchive *sprites, AnimSet *anims, Font *const *fonts,
              int xAdd, int yAdd);
// ElemSpawn in the system pool with the fight screen's resources at (x, y),
// scaled to the screen by the motif scale. Index or -1.
int ElemShowFight(const ElemDef *def, int x, int y);
// The same with the motif's system resources at (0, 0), reloading them first
// when they were unloaded. Index or -1.
int ElemShowSystem(const ElemDef *def);
// ElemShowFight and ElemDrawOnce, when layer is -1 or the element's own. Index or -1.
int ElemDrawFightOnce(const ElemDef *def, int layer, int x, int y);
// Scales a system pool record from definition coordinates to the screen:
// position by scale, draw scale by scale x extra.
void ElemScaleToScreen(int index, float scale, float extra);
// Draws the record now (once) and frees it when its time is up. The index,
// or -1 once freed (or for -1).
int ElemDrawOnce(int index, ExplodPool *pool);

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
