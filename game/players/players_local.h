// players: small helpers the player files share and nobody outside the
// folder needs: the bounds of the persistent variables, and the pieces that
// hits, guards and reversals share.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_LOCAL_H
#define KORVA_GAME_PLAYERS_PLAYERS_LOCAL_H

#include "game/app/app.h"
#include "game/players/players.h"

// The version word of a 1.01 sprite archive, whose sprites share one palette.
constexpr uint32_t kSprVersion101 = 0x01000100;
// The highest version word of a version 2 archive (those above 1.01 up to it).
constexpr uint32_t kSprVersion2Max = 0x02000000;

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
