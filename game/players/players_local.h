// players: small helpers the player files share and nobody outside the
// folder needs: the record in a slot and the bounds of the persistent
// variables.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_LOCAL_H
#define KORVA_GAME_PLAYERS_PLAYERS_LOCAL_H

#include "game/app/app.h"
#include "game/players/players.h"

// The version word of a 1.01 sprite archive, whose sprites share one palette.
constexpr uint32_t kSprVersion101 = 0x01000100;

// The record in slot playerNo of the player table, or null (no table, a slot
// out of range or empty).
inline Player *PlayerAt(int playerNo) {
  if (!Game) return nullptr;
  const PlayerTable &t = Game->players;
  if (!t.players || playerNo < 1 || playerNo > t.slotCount) return nullptr;
  return t.players[playerNo];
}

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

#endif
