// players: the records of the character and player folder that the game
// variables block embeds. Types only, so the block's header can include it.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_TYPES_H
#define KORVA_GAME_PLAYERS_PLAYERS_TYPES_H

#include <cstdint>
#include <mutex>

#include "lib/core/core.h"

struct CharDef;         // a loaded character definition
struct AfterImagePool;  // the after-image trails of a match
struct PalGroup;        // one registered palette of a palette group

constexpr int kPlayerNameSize = 48;
constexpr int kPlayerRootSlots = 4;

// One player or helper of a match (the fields the shell and the library layer
// read; the player folder owns the rest).
struct Player {
  int32_t Id;                  // unique player id, from the table's next-id counter
  int32_t PlayerNo;            // the slot in the player table: 1..4 root players, 5 and up helpers
  char Name[kPlayerNameSize];  // the character's name, at most 47 characters
  InputButtonBuffer Buttons;   // cleared when the player is created
  int32_t StateNo;             // current state number
};

// The players of the match.
struct PlayerTable {
  int32_t slotCount;           // root slots + helper slots (helperMax + 4)
  int32_t helperCount;         // helperMax
  int32_t rootSlotCount;       // 4
  int32_t activeCount;
  int32_t lowestActive;        // 0 when none is active
  int32_t highestActive;       // -1 when none is active
  int32_t nextId;
  int32_t enabled[kPlayerRootSlots];  // players 1..4 take part
  Player **players;            // slotCount + 1 entries, index 0 unused; null until a stage loads
  CharDef **defs;
};

constexpr int kPrecacheQueueSize = 5;  // 4 roster indexes and the -1 that ends them

// Control of the character precache worker.
struct PrecacheState {
  int32_t enabled;             // [Misc] precache
  std::mutex *mutex;           // guards the queue and the job words; null until made
  int32_t jobActive;
  int32_t workerState;         // 0 none, 1 started, 2 go, 3 running
  int32_t done;
  int32_t cancel;
  int32_t queue[kPrecacheQueueSize];
};

// The palette groups registered for palette effects.
struct PalGroupArray {
  PalGroup *entries;
  int32_t capacity;
  int32_t count;
};

#endif
