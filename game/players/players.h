// players: characters, the character cache, the precache worker and the
// players of a match. The computer player (players_ai.h) and the explod
// pools with the screen elements (players_explod.h) have topic headers of
// their own, included here.
//
// Index of this file:
//   Characters: definitions, constants and victory quotes
//   Character cache and precache worker
//   Players: the record, its creation and the sides of a match
//   Players: round reset and basic actions
//   Players: drawing
//   Players: queries
//   Helpers, hits, explods and projectiles
//   After-images and palette groups
#ifndef KORVA_GAME_PLAYERS_PLAYERS_H
#define KORVA_GAME_PLAYERS_PLAYERS_H

#include "game/app/app.h"
#include "game/players/players_types.h"
#include "game/players/players_ai.h"
#include "game/players/players_explod.h"

struct ExplodPool;
struct TeamLineup;
struct StateRelations;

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
// Frees everything the record owns, then the record; null ignored.
void CharDefFree(CharDef *def);
// Reads [Data], [Size], [Velocity], [Movement] and [Quotes] of a constants
// text into def (whose Coord is set). 1, or 0 with the reason in the game
// error text (values read so far stay).
int CharDefLoadConstants(TxtParse *text, CharDef *def);
// The names and kinds of the constants, in the order of CharDef::Const.
extern const TrigConstEntry TrigConstTable[kCharConstCount];

// ============================================================================
// Character cache and precache worker
// ============================================================================

// Every roster entry is a cache slot (its useCount, lastUse and def), the
// roster's loadedCount counts the loaded ones and Config.playerCache is the
// limit. The cache runs on the main thread and the precache worker: its
// bookkeeping (use counts, stamps, the clock, the loaded count, the limit,
// choosing and clearing a victim) is done under the precache mutex when
// there is one, the loading and freeing outside it. No lock is held where
// the fatal exit may be taken.

// The cache clock: advances each time a released entry is stamped.
extern int32_t CharCacheClock;
// Takes one use of the roster entry's character, loading it when it is not
// cached (evicting the least recently used unused one when the limit is
// reached, or raising the limit by one when none is unused). Null with the
// loader's messages and "\nError loading <folder/def>" in the game error text;
// the entry's use count is unchanged then.
CharDef *CharCacheAcquire(int rosterIndex);
// Gives one use back: the last one stamps the entry with the cache clock +
// stampAhead (a later stamp keeps it cached longer), and the clock advances.
// Takes the cache lock; indexes outside the roster ignored.
void CharCacheRelease(int rosterIndex, int stampAhead = 0);
// Unloads every cached character whatever its use count, saving learned AI
// hints when dirWritable (shutdown).
void CharCacheUnloadAll();
// 1 when one more character can be loaded without exceeding the limit.
int CharCacheHasRoom();

// The precache queue: up to four roster indexes ended by -1. While precaching
// is off (PrecacheState.enabled 0) every call does nothing and returns 0.

// Stores enabled, makes the precache mutex (once) and empties the queue and
// the job words. 1, or 0 when the mutex cannot be made.
int PrecacheInit(int enabled);
// Ends a running job and frees the mutex (shutdown; the block's end calls it).
void PrecacheFree();
// 1 queued, 2 already queued, 0 the queue is full.
int PrecacheQueuePush(int32_t *queue, int index);
// A loaded character's stamp moves to the cache clock + 4 (1); another is
// queued: 1 when queued or queued already, 0 when the queue is full or the
// index is outside the roster. Takes no lock: a caller that may run beside a
// job holds the precache mutex.
int PrecacheQueueChar(int rosterIndex);
// Under the precache mutex, queues the characters of the line-up's members
// (-1 skipped), stopping at the first refusal. 1, or 0 when one was refused.
int PrecacheQueueTeam(const TeamLineup *lineup);
// Queues the opponents of the next arcade match (of the one after it when
// skip is set), at most the computer side's first line-up's member count. 1,
// or 0 when the queue is full; 1 outside arcade matches. Takes no lock.
int PrecacheQueueArcadeNext(int skip);
// Starts the worker on the queue. 1 (also while a job runs), 0 when
// precaching is off, the queue is empty or the thread cannot start.
int PrecacheStart();
// Waits until the current job has ended, clears its words and collects the
// worker's error texts. Callers set cancel under the mutex first to cut it
// short. While waiting it takes the fatal exit a failed worker handed over
// (ErrorExitTakePending): that worker never ends its job.
void PrecacheWait();
// Test seam: called on the worker before each queued character is acquired.
extern void (*PrecacheLoadHookForTests)(int rosterIndex);

// ============================================================================
// Players: the record, its creation and the sides of a match
// ============================================================================

// Main thread only. Sides are 0 (team side 1) and 1 (team side 2).

// A new player record made from def, reset for a round; a null def makes an
// empty helper record. Null with the reason in the game error text (and
// nothing left allocated).
Player *PlayerCreate(CharDef *def);
// Merges what the player learned into its character, then frees the record
// and everything it owns. Null ignored.
void PlayerDestroy(Player *player);
// The record in slot playerNo of the player table, or null (no game block, no
// table, a slot out of range or empty).
inline Player *PlayerAt(int playerNo) {
  if (!Game) return nullptr;
  const PlayerTable &t = Game->players;
  if (!t.players || playerNo < 1 || playerNo > t.slotCount) return nullptr;
  return t.players[playerNo];
}
// The record in slot playerNo when it is active, else null.
inline Player *PlayerActiveAt(int playerNo) {
  Player *p = PlayerAt(playerNo);
  return p && p->Active ? p : nullptr;
}
// The active records of the table's active range (lowestActive ..
// highestActive, within the slots) in slot order, the players a tick runs:
// for (Player *p : PlayersActive()).
struct PlayerActiveRange {
  struct Iterator {
    int n, last;
    Player *operator*() const { return PlayerAt(n); }
    Iterator &operator++() {
      do n++;
      while (n <= last && !PlayerActiveAt(n));
      return *this;
    }
    bool operator!=(const Iterator &other) const { return n != other.n; }
  };
  int first, last;  // last is first - 1 when the range is empty
  Iterator begin() const {
    int n = first;
    while (n <= last && !PlayerActiveAt(n)) n++;
    return {n, last};
  }
  Iterator end() const { return {last + 1, last}; }
};
inline PlayerActiveRange PlayersActive() {
  if (!Game || !Game->players.players) return {1, 0};
  const PlayerTable &t = Game->players;
  const int first = t.lowestActive < 1 ? 1 : t.lowestActive;
  const int last = t.highestActive > t.slotCount ? t.slotCount : t.highestActive;
  return {first, last < first ? first - 1 : last};
}
// Frees the table's slot and definition arrays and sets them null. The
// records in the slots are not destroyed: the caller has destroyed or moved
// them.
void PlayerTableFree(PlayerTable *table);
// Test seam: when set to a PlayerCreateStep, that step of PlayerCreate fails
// as if its allocation had.
extern int PlayerCreateFailStepForTests;
enum PlayerCreateStep {
  kPlayerCreateRecord = 1,
  kPlayerCreateSprites,      // the own sprite archive
  kPlayerCreateSpriteShare,  // sharing the character's archive into it
  kPlayerCreateProjSprites,  // the projectiles' shared copy
  kPlayerCreateAnim,
  kPlayerCreateProjectiles,
  kPlayerCreateAI,
  kPlayerCreateTargets,
  kPlayerCreateHitArrays,
  kPlayerCreateClip,
};
// The computer level of a new player: the difficulty option with the
// arcade, team or survival ramp, 1..8; in other matches the option as it is.
int PlayerCalcAILevel();
// Lists the required sprites and actions the player's character lacks on the
// debug text. 1 when nothing is missing.
int PlayerCheckRequired(Player *player);
// The palette owner mask of player number 1..64: only its bit of the player
// set (word 1 for players 1..32, word 2 for 33..64); empty for other numbers.
PalOwnerMask PlayerOwnerMask(int playerNo);
// Loads the side's current line-up: fatal exit on any failure. The side keeps
// its power gauge.
void PlayerLoadSide(int side);
// Acquires the characters of the side's current line-up and creates, places
// and activates its players. 1, or 0 with the reason in the game error text.
int PlayerCreateSide(int side);
// Stores the persistent variables of the side's running players, drops every
// reference to them, destroys them and releases their cache uses (stamped
// stampAhead past the clock, as CharCacheRelease). 1.
int PlayerRemoveSide(int side, int stampAhead = 0);
// Removes the leaving player's explods, targets and helpers, and every
// reference the other records (active or not) and the explods hold to it,
// so nothing reaches the record once it is freed. 1.
int PlayerDropRefs(Player *player);
// A human side with line-ups left picks the next one with its held keys:
// Left and Right rotate them (mirrored for side 1), Jump with four left skips two.
void PlayerTeamRotate(int side);
// Clears side's store of persistent variables.
void PlayerPersistClear(int side);
// -1.0, 0.0 or 1.0.
float FloatSign(float value);

// ============================================================================
// Players: round reset and basic actions
// ============================================================================

// Puts the record back to its start-of-round state; nothing without a character.
void PlayerRoundReset(Player *player);
// Sets the Active flag of player playerNo, keeping the table's active count
// and range (lowest and highest active slot; 0 and -1 when none).
void PlayerSetActive(int playerNo, int active);
// Changes state (StateNo, PrevStateNo, StateTime 0), warning when the state
// the player runs lacks it. 1 when found (or 0 was asked), else 0.
int PlayerChangeState(Player *player, int stateNo);
// Life within 0..LifeMax, with the round-over, no-KO and helper guards, and
// the win icon of a root player knocked out in the fight.
void PlayerSetLife(Player *player, int value);
// The side's shared power within 0..max; ignored once the round is over.
void PlayerSetPower(Player *player, int value);
// Takes damage (a negative damage gives life): scaled by DefenceMul unless
// absolute, a loss of at least 1, and life kept at 1 or more without kill.
void PlayerLifeAdd(Player *player, int damage, int kill, int absolute);
// Changes the action within the animation set the instance uses now,
// restarting it; a missing action warns and sets InvalidAction.
void PlayerChangeAction(Player *player, int action);
// ChangeAnim: on the character's own animations.
void PlayerChangeAnim(Player *player, int action);
void PlayerChangeAnimElem(Player *player, int action, int element);
// ChangeAnim2: on the custom-state owner's animations.
void PlayerChangeAnim2(Player *player, int action);
void PlayerChangeAnim2Elem(Player *player, int action, int element);
// Turns a player that may turn to face p2 when p2 is behind it.
void PlayerAutoTurn(Player *player, Player *p2);
// Facing reversed, the buttons' left and right following it.
void PlayerTurn(Player *player);

// ============================================================================
// Players: drawing
// ============================================================================

// Draw one player at its screen position (ScreenX, ScreenY), which the state
// tick and the camera have set for the frame; callers pass s = 1.0 and decide
// whether the player is drawn at all. Only the instance's sprite priority
// changes.
// The sprite, at the custom-state owner's scales for the element offsets.
void PlayerDraw(Player *player, float s);
// The floor reflection (reflectionIntensity above 0) and the shadow, with the
// stage's shadow settings; nothing while "drawshadows" is off or no image shows.
void PlayerDrawShadow(Player *player, int shadowIntensity, int shadowColor, float shadowYScale,
                      const int32_t shadowFadeRange[2], int reflectionIntensity);
// The collision-box overlay: attribute text, boxes, origin, width marks,
// name and target lines; nothing without a current element.
void PlayerDrawDebug(Player *player, float s);

// ============================================================================
// Players: queries
// ============================================================================

// All walk the table's active range in slot order; null when none.

// The opponent a player should face: a target while it attacks, else the
// nearest by body distance.
Player *PlayerFindP2(Player *player);
// The n-th (0-based) active root player of the same team side, not the
// player or its root.
Player *PlayerGetPartner(Player *player, int n);
int PlayerCountPartners(Player *player);
// The n-th active root player of the other team side.
Player *PlayerGetEnemy(Player *player, int n);
int PlayerCountEnemies(Player *player);
// The nearer (n 0) or farther (n 1) of the two opposing root players; a tie
// makes the second of the pair the nearer.
Player *PlayerGetEnemyNear(Player *player, int n);
Player *PlayerFindById(int id);
// (other's PosX - player's PosX) x player's Facing: positive in front.
float PlayerDistX(const Player *player, const Player *other);
// From the player's front edge to the other's nearest edge, along its facing.
float PlayerBodyDistX(const Player *player, const Player *other);
// 1 when the player stands less than 5 units from a screen edge.
int PlayerNearScreenEdge(const Player *player);
// 1 when an opponent's attack or projectile has the defender in guard distance.
int PlayerInGuardDist(const Player *defender);
int PlayerAttackInGuardDist(const Player *attacker, const Player *defender);
// The affected-team bits with own and other side exchanged, against mask.
int HitDefAffectsTeamMirrored(const HitDef *hitDef, int teamMask);
TargetEntry *PlayerTargetFind(Table *targets, const Player *target);
// The first target whose last hit had the hit id (-1 any), and their number.
TargetEntry *PlayerTargetById(Table *targets, int id);
int PlayerTargetCount(Table *targets, int id);
// 1 when the player's own character has the action, whatever set it plays now.
int PlayerHasOwnAction(const Player *player, int action);
// Character units of the states the player runs (the custom-state owner's)
// to game units, and back.
float PlayerLocalToGame(const Player *player, float value);
float PlayerGameToLocal(const Player *player, float value);

// Position types of PlayerPosTypeOrigin.
enum PosType {
  kPosP1 = 0,
  kPosFront = 1,
  kPosBack = 2,
  kPosLeft = 3,
  kPosRight = 4,
  kPosP2 = 5,
};
// The origin of a position type. Every out may be null; the bind outs are
// used only when both are given. *space: 0 relative to a player, 1 stage space.
void PlayerPosTypeOrigin(Player *player, int posType, Player *p2, float *x, float *y, float **bindX,
                         float **bindY, int *facing, int *space);

// ============================================================================
// Helpers, hits, explods and projectiles
// ============================================================================

// Spawns a helper of parent into the first free helper record from the
// Helper block, evaluated for parent; relations are the running controller's
// (their Enemy is the p2 of position type p2). The helper, or null when no
// record is free or its sprite copy cannot be made.
Player *HelperSpawn(Player *parent, const SCtrlHelperParams *params, StateRelations *relations);
// The first active helper of the player's family (Root the player or the
// player's Root) with helper id id (0: any), in slot order; or null.
Player *HelperFind(Player *eval, int id);
// The number of those helpers.
int HelperCount(Player *player, int id);
// Projectiles of the list still moving (null list: 0).
int ProjCountActive(const ProjList *list);
// Those moving with projectile id id.
int ProjCountById(const ProjList *list, int id);
// Removes a helper record from the match; nothing for other records.
void HelperRemove(Player *player);
// The hit pass of one logic tick over the collision list: push-apart,
// reversals, hit decisions traded by priority, hits and guards, projectile
// contacts, push-apart again.
void HitResolveAll();
// When set, the pass calls it in place of HitApply.
extern void (*HitApplyForTests)(Player *attacker, Player *defender);
// Pushes two overlapping bodies apart (PlayerPush on both), then keeps both
// in the stage and screen-bound ones in the screen.
void PlayerPushCheck(Player *a, Player *b);
void PlayerPushApart(Player *a, Player *b);  // the push of two overlapping bodies
// 1 when the attacker's active hit definition can hit the defender now;
// then the attacker's JuggleCost is set and its attr carries its state letter.
int HitCheck(Player *attacker, Player *defender);
// 1 when hit or guard flags (HitFlagBits) accept the defender's state.
int HitFlagsAccept(const Player *defender, int flags);
// 1 when the defender's HitBy and NotHitBy let attr through: a state bit and an attack bit.
int HitByAccepts(const Player *defender, int attr);
// Projectile contacts: p's attack against q's projectiles; o's projectiles
// against d; the hits the player's projectiles registered this tick;
// a's projectiles against b's.
void HitPlayerOnProjectiles(Player *p, Player *q);
void HitProjectilesOnPlayer(Player *o, Player *d);
void ProjApplyPendingHits(Player *player);
void ProjCancelCheck(Player *a, Player *b);
void ProjUpdateAll(ProjList *list);        // one tick of every projectile
void ProjUpdateScreenPos(ProjList *list);  // screen positions from the camera
void ProjDrawAll(ProjList *list);
void ProjDrawShadows(ProjList *list);
void ProjDrawDebug(ProjList *list, float scale);  // the collision-box overlay
void AfterImageRecordPlayer(Player *player);  // one frame of the player's trail
void AfterImageRecordProjs(ProjList *list);
// Queues the trail into the priority sprite layer at the offset.
void AfterImageDraw(AfterImage *record, int xOffset, int yOffset, int priority);
void AfterImageDrawProjs(ProjList *list);
// One frame of a palette effect on the grouped palettes of mask, or with
// wholeScreen on the screen-wide effect: a pending reset first, then nothing
// while it is off or the game is paused; an ended effect turns neutral with a
// reset pending; advance (held back by slow motion) moves its time on.
void PalFXApply(PalFX *effect, PalOwnerMask mask, int wholeScreen, int advance);
// Drops every target of the player but keep (null: all); a target still
// bound goes to state 5050 of its own states (a warning when it has none).
void HitTargetsDrop(Player *player, Player *keep);
// The life points to add to the defender's pending damage for a damage of
// damage; without kill the defender keeps 1 life once all of it is taken.
int HitDamage(Player *defender, int damage, int kill);
// Carries out the attacker's hit definition on the defender: guard or hit,
// overrides, targets, power, counts, get-hit state, spark, corner push.
void HitApply(Player *attacker, Player *defender);
// A hit spark (number -2: the player's default, -1 none) in the player explod
// pool at the screen point; own: the player's animations. The index, or -1.
int HitSparkCreate(int sparkNo, Player *player, int x, int y, int own, int mirror, int guard);
// 1 when the reverser's reversal definition catches the attacker's attack.
int HitReversalCheck(Player *reverser, Player *attacker);
// The reversal's effect: the attacker loses its attack and takes the
// reversal's get-hit effects; the reverser scores a hit.
void HitReversalApply(Player *reverser, Player *attacker);
// A list of capacity projectile slots drawing with anims and sprites; null
// when out of memory (nothing left allocated).
ProjList *ProjListCreate(int capacity, AnimSet *anims, SprArchive *sprites);
// Frees the list, handing its projectiles' after-images back. Null ignored.
void ProjListFree(ProjList *list);
// Removes the projectile in slot, releasing its after-image.
void ProjRemove(ProjList *list, int slot);
// Launches a copy of record into a free slot of the list, playing action from
// its first element with the player's animation instance as the start: the
// slot, or -1 when the list is full.
int ProjLaunch(ProjList *list, Player *player, const Projectile *record, int action);
// The projectile's screen position at its draw scale.
int ProjScreenX(const Projectile *projectile);
int ProjScreenY(const Projectile *projectile);

// ============================================================================
// After-images and palette groups
// ============================================================================

// The after-image pool of trailCount (at least 1) trails; null when an
// allocation fails (nothing left allocated).
AfterImagePool *AfterImagePoolCreate(int trailCount);
void AfterImagePoolFree(AfterImagePool *pool);  // null ignored
// Zero-fills the record and gives it its frames, each with a palette over its
// own colours. 1, or 0 when out of memory (nothing left allocated).
int AfterImageInit(AfterImage *record);
void AfterImageFree(AfterImage *record);  // frees the frames and zero-fills; null ignored
// The free trail of the lowest index, or null when every one is in use.
AfterImage *AfterImageTakeFree(AfterImagePool *pool);
// Stops every trail of the pool (their owners hand them back on their next
// recording tick). Null ignored.
void AfterImagePoolStopAll(AfterImagePool *pool);
// One tick of a trail: records an image every timeGap ticks, counting the
// tick when advance is set. flip: kAnimFlip* bits of the owner. 1 while it
// records, 0 once it has ended (or is not recording).
int AfterImageRecord(AfterImage *record, int flip, float x, float y, float scaleX, float scaleY, float angle,
                     int advance);
void AfterImageRecordProj(Projectile *projectile);  // one tick of the projectile's trail
// Groups a palette under mask: 1, or 0 for a null palette or when the array
// cannot grow (LibOutOfMemory set, the palette left ungrouped). A palette
// already grouped under an equal mask is not added again.
int PalFXGroupAdd(PalRecord *pal, PalOwnerMask mask);
// Drops every entry whose mask equals mask word for word, keeping the order.
void PalFXGroupRemoveByMask(PalOwnerMask mask);
// Builds the array of the match afresh: the players' sets, the stage
// background, the fight screen, the fight effects, the turns faces, the
// fight-screen fonts.
void PalFXGroupRebuild();
// Empties the array (the palettes reset first) and frees its entries.
void PalFXGroupClear();
// Every grouped palette whose own effect is not the identity is reset to it
// and marked touched and identity.
void PalFXGroupResetAll();
// Multiplies (v x k >> 8, saturated) the own effects of the entries whose
// mask meets mask in any word, each entry once, when a component is not 256;
// each change marks the palette touched and not identity. The other per-mask
// operations are the folder's own (players_local.h).
void PalFXGroupMaskMul(PalOwnerMask mask, int r, int g, int b);
// 1 when the two masks share a bit in any word.
int PalOwnerMaskMeets(PalOwnerMask a, PalOwnerMask b);

#endif
