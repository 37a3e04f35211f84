// players: small helpers the player files share and nobody outside the
// folder needs: the bounds of the persistent variables, the pieces that hits,
// guards and reversals share, and the operations of the chief header's
// topics that only the folder's own files call.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_LOCAL_H
#define KORVA_GAME_PLAYERS_PLAYERS_LOCAL_H

#include "game/app/app.h"
#include "game/players/players.h"

// The version word of a 1.01 sprite archive, whose sprites share one palette.
constexpr uint32_t kSprVersion101 = 0x01000100;
// The highest version word of a version 2 archive (those above 1.01 up to it).
constexpr uint32_t kSprVersion2Max = 0x02000000;

// Declarations of the chief header's topics that only this folder calls.
// Parses the state file at path and appends its statedefs to the character's
// table. 1, or 0 (the caller names the file).
int CharDefLoadCommonStates(const char *path, CharDef *def);
// CharCacheRelease for a caller that holds the precache mutex; the stamp is
// the clock + stampAhead.
void CharCacheReleaseLocked(int rosterIndex, int stampAhead);
// PlayerChangeAction starting at element (1-based); a missing element warns too.
void PlayerChangeActionElem(Player *player, int action, int element);
// Gives the attacker's hit attr the state bit of its current state type (none for L).
void HitDefSetStateAttr(Player *attacker);
// Puts the defender into the get-hit state of hitDef, the attacker's own
// definition or one of its projectiles' (its shared part only for a
// reversal). facing: the attacker's after any turn;
// slot: the defender's override taken, or null. 1 when a get-hit state was
// set (or the definition is a reversal), 0 when its height type is None.
int HitSetGetHit(Player *attacker, Player *defender, float attackerX, float attackerY, int facing, int ko,
                 const HitOverrideSlot *slot, const HitDef *hitDef);
// Puts the defender into its guard state against hitDef. 1, or 0 (nothing
// changed) for a defender whose state type has no guard state.
int HitGuardApply(Player *defender, Player *attacker, int facing, const HitDef *hitDef);
// Hands a trail back to its pool. Null ignored.
void AfterImageRelease(AfterImage *record);
// Groups every palette of the set's palette list in slot order. Null ignored.
void PalFXGroupAddSet(SprArchive *set, PalOwnerMask mask);
// The other per-mask operations beside PalFXGroupMaskMul, on the same
// entries with the same marks: add only when a component is not 0, colour
// only when not 256; sums saturate.
void PalFXGroupMaskAdd(PalOwnerMask mask, int r, int g, int b);
void PalFXGroupMaskInvert(PalOwnerMask mask);  // toggles the invert flag
void PalFXGroupMaskColour(PalOwnerMask mask, int colour);
void PalFXGroupMaskReset(PalOwnerMask mask);   // back to the identity
// 1 when the file at path begins with the hint files' signature: a hint file
// of this or another version, or a damaged one, which a save may replace.
int AIHintFileSigned(const char *path);
// The mode changes of one pass; 1 when the mode changed.
int AIModeSelect(Player *player, int level);
// Release the held directions (1..4) or every button (1..12) but kept (0: none).
void AIReleaseDirs(Player *player, int kept);
void AIReleaseAll(Player *player, int kept);
// Stores or merges the observed move when an attack was seen: 1, or 0 when
// nothing was stored (the snapshot is closed either way).
int AILearnStore(Player *player, int attackSeen);
void AISnapshotClear(Player *player);  // phase 0, all zero
// Widens the observed move's attack and body extents by this tick's boxes.
void AIHintBoxExtents(Player *player);
// Makes a record fresh and active, keeping its animation instance and palette-copy set.
void ExplodInit(Explod *explod);
// ExplodAddAnim for sprite (group, number) of the archive.
int ExplodAddSprite(ExplodPool *pool, SprArchive *sprites, int group, int number);
// The shadow and reflection of one record.
void ExplodDrawShadowOne(Explod *explod);
// Evaluates params into the record (modify 1: only what the block gives);
// warnings go to the player's warning line when player is given.
void ExplodApplyParams(Explod *explod, Player *player, const SCtrlExplodParams *params,
                       const StateRelations *relations, int modify);

// The first Var and FVar that persist between rounds and line-ups (the
// character's persist indexes, which the scripts may change, kept in range).
inline int PlayerIntPersistFrom(const Player *p) {
  const int from = p->Const[kConstDataIntPersistIndex].i;
  return from < 0 ? 0 : from > kPlayerVars ? kPlayerVars : from;
}
inline int PlayerFloatPersistFrom(const Player *p) {
  const int from = p->Const[kConstDataFloatPersistIndex].i;
  return from < 0 ? 0 : from > kPlayerFVars ? kPlayerFVars : from;
}

// The x scale of the player's own character's coordinate space (1 without one).
inline float PlayerCoordScale(const Player *p) { return p && p->Char ? p->Char->Coord.scaleX : 1.0f; }

// The hint list of a state type: ground for standing and crouching, air for
// the air, null for others (or a missing list).
Table *AIHintList(AIHintTables *tables, int stateType);

// Player::MoveContact values.
enum MoveContactKind : int32_t {
  kMoveContactNone = 0,
  kMoveContactGuarded = 1,
  kMoveContactHit = 2,
  kMoveContactReversed = 4,
};

// The common states a hit puts a player into directly.
enum HitStateNo : int32_t {
  kStateNoGuardStand = 150, kStateNoGuardCrouch = 152, kStateNoGuardAir = 154,
  kStateNoHitStand = 5000, kStateNoHitCrouch = 5010, kStateNoHitAir = 5020,
  kStateNoHitFall = 5050,  // a bound target let go
  kStateNoHitTrip = 5070, kStateNoHitDown = 5080,
};

constexpr int kHitVoiceOwner = 1000;  // + PlayerNo: the owner of a player's voice channel

// The integer part of the game width (640 without the game block).
int HitGameWidth();
// 1 unless the player is a helper that does not count as a player.
int HitNotHelperOnly(const Player *p);
// 1 when attr ANDed with mask keeps a state bit and an attack bit.
int HitAttrMatches(int32_t attr, int32_t mask);
// The side's shared power plus amount, through PlayerSetPower (kept within
// 0 .. max, nothing once the round is over).
void HitAddPower(Player *p, int amount);
// The attacker's target entry for target (made with the attacker's juggle
// points when missing), its bind words cleared and its serial the attacker's
// hit definition's; null when the table is full.
TargetEntry *HitTargetTake(Player *attacker, Player *target);
// The player's front (front 1) or back body width for its state type, in
// game units at its character scale, rounded.
int HitBodyWidth(const Player *p, int front);
// A hit or guard sound (group -1: none): the attacker's character sounds with
// its volume for source 0, else the fight screen's common sounds, panned at
// the defender's place on the screen.
void HitPlaySound(const Player *attacker, const Player *defender, int group, int number, int source);
// 1 when the defender's state type has a guard state (standing, crouching, in
// the air); 0 for a lying one, with a player warning: its guard is refused.
int HitGuardPossible(Player *defender);
// The state changes of the attacker's definition that landed (p1stateno,
// p2getp1state, p2stateno) and the binding of its target entry.
void HitChangeStates(Player *attacker, Player *defender, TargetEntry *entry);
// The defender's record of whose hit reached it: last attacker, attribute,
// serial for the attacker's number, chain id, velocities 0.
void HitSetLastHit(Player *attacker, Player *defender, const HitDef &h);

#endif
