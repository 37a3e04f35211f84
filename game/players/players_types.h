// players: the records of the character and player folder that the game
// variables block embeds. Types only, so the block's header can include it.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_TYPES_H
#define KORVA_GAME_PLAYERS_PLAYERS_TYPES_H

#include <cstdint>
#include <mutex>

#include "lib/core/core.h"
#include "game/app/app_types.h"
#include "game/script/script_types.h"

struct SprArchive;
struct AnimSet;
struct SndList;
struct AfterImagePool;  // the after-image trails of a match
struct PalGroup;        // one registered palette of a palette group

// ============================================================================
// Learned AI hints
// ============================================================================

// A running statistic; unset while average is -FLT_MAX.
struct AIStat {
  float average;
  int32_t minimum;
  int32_t maximum;
  float deviation;
};

// Where a player stood when it changed into a move.
struct AISituation {
  int32_t stateNo, stateType, moveType, ctrl;
};

constexpr int kAIHintSituations = 32;
constexpr int kAIHintLabels = 10;   // up to 9 command labels, then -1
constexpr int kAIContactKinds = 3;  // 0 none, 1 guarded, 2 hit
constexpr int kAIHintGroundMax = 80;
constexpr int kAIHintAirMax = 40;

// Stats of a move's time and reach: time, x, y.
struct AIStatTXY {
  AIStat time, x, y;
};
// Box extents relative to the start position.
struct AIStatBox {
  AIStat left, top, right, bottom;
};

// One learned move, stored in the hint file byte for byte (little-endian).
struct AIHint {
  AISituation Situations[kAIHintSituations];
  int32_t SituationCount;
  int32_t StateNo;                           // the record's key
  int32_t StateType;                         // at the start of the move
  int32_t CommandLabels[kAIHintLabels];
  AIStatTXY FirstAttack;                     // at the first tick with an active attack
  AIStatTXY LastAttack[kAIContactKinds];     // the latest tick with an active attack, per contact kind
  AIStatBox AttackExtents;
  AIStatBox BodyExtents;
  int32_t HitFlag, GuardFlag, Attr, ReversalAttr;  // -1 once different values were merged
  AIStat Damage;                             // x distance at a HitDef activation plus its damage
  AIStatTXY ControlRegained[kAIContactKinds];
  AIStatTXY MoveEnd[kAIContactKinds];
};
static_assert(sizeof(AIHint) == 1204, "the hint file stores the record byte for byte");

// A character's (or a player's) learned moves.
struct AIHintTables {
  Table *Ground;                // AIHint keyed (0, state number): moves started standing or crouching
  Table *Air;                   // moves started in the air
  AIStatBox BodyExtents[4];     // body boxes of the states 0, 20, 11 and 50
};

// ============================================================================
// Characters
// ============================================================================

// Indexes of a character's constants (CharDef::Const), in the order of
// TrigConstTable.
enum CharConstIndex {
  kConstDataLife, kConstDataPower, kConstDataAttack,
  kConstSizeAttackZWidthFront, kConstSizeAttackZWidthBack,
  kConstDataAirJuggle, kConstSizeAttackDist, kConstSizeProjAttackDist,
  kConstDataDefence, kConstDataFallDefenceMul, kConstDataLieDownTime,
  kConstSizeXScale, kConstSizeYScale,
  kConstSizeGroundBack, kConstSizeGroundFront, kConstSizeAirBack, kConstSizeAirFront,
  kConstSizeHeight, kConstSizeProjDoScale,
  kConstSizeHeadPosX, kConstSizeHeadPosY, kConstSizeMidPosX, kConstSizeMidPosY,
  kConstSizeShadowOffset,
  kConstVelWalkFwdX, kConstVelWalkBackX, kConstVelWalkUpX, kConstVelWalkDownX,
  kConstVelRunFwdX, kConstVelRunFwdY, kConstVelRunBackX, kConstVelRunBackY,
  kConstVelRunDownX, kConstVelRunDownY, kConstVelRunUpX, kConstVelRunUpY,
  kConstVelJumpY, kConstVelJumpNeuX, kConstVelJumpFwdX, kConstVelJumpBackX,
  kConstVelJumpUpX, kConstVelJumpDownX,
  kConstVelRunJumpY, kConstVelRunJumpFwdX, kConstVelRunJumpBackX, kConstVelRunJumpUpX,
  kConstVelRunJumpDownX,
  kConstMoveAirJumpNum, kConstMoveAirJumpHeight,
  kConstVelAirJumpY, kConstVelAirJumpNeuX, kConstVelAirJumpFwdX, kConstVelAirJumpBackX,
  kConstVelAirJumpUpX, kConstVelAirJumpDownX,
  kConstMoveYAccel, kConstMoveStandFriction, kConstMoveCrouchFriction,
  kConstDataSparkNo, kConstDataGuardSparkNo, kConstDataKOEcho,
  kConstSizeDrawOffsetX, kConstSizeDrawOffsetY,
  kConstDataIntPersistIndex, kConstDataFloatPersistIndex,
  kConstVelGroundRecoverX, kConstVelGroundRecoverY,
  kConstVelAirRecoverMulX, kConstVelAirRecoverMulY,
  kConstVelAirRecoverAddX, kConstVelAirRecoverAddY,
  kConstVelAirRecoverBack, kConstVelAirRecoverFwd, kConstVelAirRecoverUp, kConstVelAirRecoverDown,
  kConstMoveStandFrictionThreshold, kConstMoveCrouchFrictionThreshold,
  kConstMoveAirGetHitGroundLevel,
  kConstMoveGroundRecoverGroundThreshold, kConstMoveGroundRecoverGroundLevel,
  kConstMoveAirRecoverThreshold, kConstMoveAirRecoverYAccel,
  kConstMoveTripGroundLevel,
  kConstMoveDownBounceOffsetX, kConstMoveDownBounceOffsetY,
  kConstMoveDownBounceYAccel, kConstMoveDownBounceGroundLevel,
  kConstMoveDownFrictionThreshold,
  kCharConstCount  // 88
};

// One constant: an int or a float, as its TrigConstTable entry says.
union CharConst {
  int32_t i;
  float f;
};

// A constant's name as the scripts write it and how its value is read.
struct TrigConstEntry {
  const char *name;
  int32_t isFloat;  // 1: a 32-bit float, 0: a 32-bit int
  int32_t scaled;   // 1: a length or speed in the character's own units
};

constexpr int kCharNameSize = 48;     // 47 characters and the terminator
constexpr int kCharQuoteMax = 100;

// One loaded character: everything its definition file names. Allocated
// zero-filled; owned by its roster entry's cache slot.
struct CharDef {
  char Name[kCharNameSize];
  char DisplayName[kCharNameSize];     // [Info] displayname, else Name
  char Author[kCharNameSize];
  LocalCoord Coord;                    // the character's space; scaleX turns its units into game units
  uint32_t VersionDate;                // [Info] versiondate, packed
  uint32_t EngineVersion;              // [Info] korvaversion, packed; 0 when absent or invalid
  int32_t RosterIndex;                 // set by the cache
  CharConst Const[kCharConstCount];
  CmdSet Cmds;
  StateTable *States;
  SprArchive *Sprites;                 // with the palette files added as (1, n)
  AnimSet *Anims;
  int32_t Volume;                      // [Data] volume
  SndList *Sounds;                     // null when sound is off or no sound file is named
  char AIFile[kPathMax];               // [Files] ai as written; empty when absent or refused
  AIHintTables AIHints;
  char *Quotes[kCharQuoteMax];         // [Quotes] victory0..99, null where absent; owned
  int32_t QuoteCount;
  int32_t TriggerExprCount;            // expressions compiled on trigger lines
  int32_t ExprCount;                   // every expression compiled for the character
};

// ============================================================================
// Players
// ============================================================================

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
