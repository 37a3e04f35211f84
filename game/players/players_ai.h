// players: the learned AI hints and the computer player, a topic of the
// folder's chief header players.h, which includes it.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_AI_H
#define KORVA_GAME_PLAYERS_PLAYERS_AI_H

#include "game/players/players_types.h"

// Creates both hint lists (80 ground and 40 air records) and marks the body
// extents unset. 1, or 0 when out of memory (nothing left allocated).
int AIHintTablesCreate(AIHintTables *tables);
// Reads a hint file into tables (made anew, empty first). 1, or 0: no file
// (no message) or a file that is not a hint file (reason in the game error text).
int AIHintFileRead(const char *path, AIHintTables *tables);
// Writes the tables as a hint file; with folder, only when the file path leads
// to (through its links) lies inside folder (PlatformFileReplaceInside). 1, or
// 0 (no message) when a list is missing or the file cannot be written there.
int AIHintFileWrite(const char *path, const AIHintTables *tables, const char *folder = nullptr);
// Frees both lists and zeroes the record.
void AIHintTablesFree(AIHintTables *tables);
// Empties both lists, keeping their capacity.
void AIHintTablesClear(AIHintTables *tables);
// Merges source's records into dest (missing lists are made). 1, or 0 when
// a list cannot be made.
int AIHintTablesMerge(AIHintTables *dest, const AIHintTables *source);
// Folds a new observation of a move into its existing record: situations
// not yet known, the first command label, and the stats of the contact kind
// (0 none, 1 guarded, 2 hit; -1 every kind).
void AIHintMerge(AIHint *existing, const AIHint *added, int kind);
// The player's computer player: learning on, its own hint tables made, no
// launched projectile, level 4. 1, or 0 when out of memory.
int AIInit(Player *player);
// The round's fresh computer player: everything cleared but the learning
// part, the level and the training dummy's settings; the computer-control
// flag too.
void AIReset(Player *player);

// One tick of the computer player: presses and releases the player's
// buttons (nothing without an active p2 or computer control).
void AIThink(Player *player);
// 1 when an active attacking player or a live projectile has the player
// within its guard distance.
int AIEnemyInGuardDist(Player *player);
// Announces the player's new attack to the other computer players.
void AIPostAttack(Player *player);
// Posts an event of kind (AIEventKind) to every other active computer player
// with room in its queue; the number that received it.
int AIPostEvent(Player *source, int kind, int stateNo, Table *hints);
// A copy of the player's first event of kind from source (null: any), or an
// event of kind kAIEventNone. Take also marks the entry consumed.
AIEvent AIEventFind(Player *player, Player *source, int kind);
AIEvent AIEventTake(Player *player, Player *source, int kind);
// The decision loop at level (at most 100 passes of selection and handler).
void AIDecide(Player *player, int level);
// 100 when the attacker's reach (hint's extents, else its own boxes) overlaps
// the defender's body, else 0.
int AIPredictHit(Player *defender, Player *attacker, const AIHint *hint);
// Fills AICandidates with the player's moves that answer the watched attack
// (at most 49, then a null); their number.
int AIFindCounters(Player *player);
// Plans a walk, a jump, or a walk and a jump to (x, y).
void AIPlanMove(Player *player, int x, int y);
// 1 when plan step index (0 or 1) has arrived.
int AIStepArrived(Player *player, int index);
// Appends a command label to a -1-ended list of kAICmdListSize entries: 1,
// or 0 when it already holds 9 labels.
int AICmdListAppend(int32_t *list, int label);
// Copies a -1-ended list (at most 9 labels).
void AICmdListCopy(int32_t *dest, const int32_t *source);
// Turns on (timer 1) the command labels the computer player chose this tick:
// its root's list for a helper; only for a computer-controlled player.
void AICmdListActivate(Player *player);
// One tick of the training dummy (computer-controlled, cooperative) against enemy.
void AITrainingDummy(Player *player, Player *enemy);

// Opens the learning snapshot of the move the player just entered and finds
// its own record of it (AICurrentHint). 1 when the player learns.
int AILearnSnapshot(Player *player);
// Learns from the move the player makes this tick (tickFlag: game time runs).
void AILearnObserve(Player *player, int tickFlag);
// Widens the body extents of the basic state the player stands in.
void AIBodyExtents(Player *player);

#endif
