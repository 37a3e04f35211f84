// players: the explod pools and the screen elements shown through them, a
// topic of the folder's chief header players.h, which includes it.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_EXPLOD_H
#define KORVA_GAME_PLAYERS_PLAYERS_EXPLOD_H

#include "game/players/players_types.h"

struct ExplodPool;
struct StateRelations;

// Main thread only. A record index stays valid while the record is active.

// The pool of capacity records, each with its own animation instance (queued
// on spriteLayer; null: drawn at once) and palette-copy set. Null when an
// allocation fails (out-of-memory flag set, nothing left allocated).
ExplodPool *ExplodPoolCreate(int capacity, SprLayer *spriteLayer);
void ExplodPoolFree(ExplodPool *pool);  // null ignored
// Frees every active record (round reset, reload, match end).
void ExplodPoolClear(ExplodPool *pool);
// A new record of the lowest free index, or -1 (pool full, unknown action,
// no such image). ownPal: draw from the record's own palette copy of sprites.
int ExplodAddAnim(ExplodPool *pool, AnimSet *anims, SprArchive *sprites, int action, int ownPal);
int ExplodAddText(ExplodPool *pool, const char *text, Font *font, int bank, int align, int r, int g, int b);
// Releases the record's palette copy and makes it inactive; the caller lowers activeCount.
void ExplodFree(Explod *explod);
// One tick of record index: pauses, hit pause, removal, animation, motion, binding.
void ExplodUpdate(ExplodPool *pool, int index);
// ExplodUpdate of every active record, in index order.
void ExplodUpdateAll(ExplodPool *pool);
// Draws one record now (or queues its animation on its sprite layer).
void ExplodDraw(Explod *explod);
// Draws the active records of layer (-1: every layer) not drawn by ElemDrawOnce.
void ExplodDrawLayer(ExplodPool *pool, int layer);
// The shadows and reflections of the records that cast one.
void ExplodDrawShadows(ExplodPool *pool);
// Removes the owner's explods with that id (-1: every id).
void ExplodRemoveById(ExplodPool *pool, int ownerId, int id);
// Removes the owner's explods that go when it is hit.
void ExplodRemoveOnGetHit(ExplodPool *pool, int ownerId);
// The first active record of the owner with the id (-1: any), or -1.
int ExplodFind(ExplodPool *pool, int id, int ownerId);
// How many such records there are (null pool: 0).
int ExplodCount(ExplodPool *pool, int id, int ownerId);
// Sets bindTime of every such record.
void ExplodSetBindTime(ExplodPool *pool, int id, int ownerId, int time);
// The Explod controller: a new explod of the player in the player pool.
void ExplodCtrlCreate(Player *player, const SCtrlExplodParams *params, const StateRelations *relations);
// ModifyExplod: applies the block to the player's explods with its id (-1: all).
void ExplodCtrlModify(Player *player, const SCtrlExplodParams *params, const StateRelations *relations);
// RemoveExplod and ExplodBindTime with their evaluated ids and time: an id
// below -1 (and a time below -1) warns and becomes -1.
void ExplodCtrlRemove(Player *player, int32_t id);
void ExplodCtrlBindTime(Player *player, int32_t id, int32_t time);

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

#endif
