// script: the records of states: a state controller, the statedefs and a
// character's state table, the relations and owner context a state runs
// with, and the evaluated hit definition and screen shake. Types only
// (included by script_types.h).
//
// Index of this file:
//   State controllers
//   Statedefs and state tables
//   Hit definitions and screen shakes
#ifndef KORVA_GAME_SCRIPT_SCRIPT_STATE_H
#define KORVA_GAME_SCRIPT_SCRIPT_STATE_H

#include <cfloat>
#include <cstdint>

#include "game/players/palfx_types.h"
#include "game/script/script_cmd.h"
#include "game/script/script_expr.h"

struct AnimSet;
struct Player;
struct Table;

// ============================================================================
// State controllers
// ============================================================================

// Controller type numbers (SCtrl Type) that code tests by name. Every type
// number stands in its family's keyword rows; only these are named here.
enum SCtrlTypeCode : int32_t {
  kSCtrlNull = 0,  // null, forcefeedback
  kSCtrlChangeState = 1,
  kSCtrlTurn = 3,
  kSCtrlReversalDef = 38,
  kSCtrlVictoryQuote = 140,  // needs a version 1.0 character
  kSCtrlModifyExplod = 223,
  kSCtrlAppendToClipboard = 311,
  kSCtrlNothing = 1000,  // no keyword: does nothing when run; above every keyword's number
};

constexpr int kSCtrlParams = 6;  // generic parameter slots of a controller

// A controller's trigger lines in the order its test reads them, found by
// their keys once, when the controller is parsed: every evaluation then walks
// an array instead of looking each line up. One block, owned by the SCtrl.
struct SCtrlTrigOrder {
  const Expr **lines;  // the triggerall lines in line order, then each group's, group by group
  int32_t *groupEnd;   // per group, its end in lines (its lines start at the end before, or allCount)
  int32_t allCount;    // the triggerall lines at the start of lines
  int32_t groupCount;  // TriggerGroups
};

// One state controller of a statedef, owned by the statedef's controller list.
struct SCtrl {
  Table *Triggers;         // Expr records keyed (group from 0 or -1 for triggerall, line from 0):
                           // the groups in order, then the triggerall lines
  int32_t TriggerGroups;
  int32_t Persistent;      // "persistent", 1 when absent
  int32_t IgnoreHitPause;  // "ignorehitpause", 0 when absent
  int32_t Type;            // the type number of its keyword's row (SCtrlTypeCode names a few)
  Expr Params[kSCtrlParams];  // the type's generic parameters; int 0 unless its keys say otherwise
  void *Block;             // the type's own parameter block, or null; owned
  SCtrlTrigOrder *trigOrder;  // Triggers in test order (owned); null when the controller was not
                              // parsed, whose test then finds each line by its keys
};

// ============================================================================
// Statedefs and state tables
// ============================================================================

// State type codes (StateDef::Type, Player::StateType).
enum StateTypeCode : int32_t {
  kStateTypeUnchanged = -1,  // U: the statedef leaves the player's value
  kStateTypeStand = 1,       // S
  kStateTypeCrouch = 2,      // C
  kStateTypeAir = 3,         // A
  kStateTypeLie = 4,         // L
};

// Move type codes (StateDef::MoveType, Player::MoveType).
enum MoveTypeCode : int32_t {
  kMoveTypeUnchanged = -1,  // U
  kMoveTypeIdle = 0,        // I
  kMoveTypeAttack = 1,      // A
  kMoveTypeHit = 2,         // H: being hit
};

// Physics codes (StateDef::Physics, Player::Physics).
enum PhysicsCode : int32_t {
  kPhysicsUnchanged = -1,  // U
  kPhysicsNone = 0,        // N
  kPhysicsStand = 1,       // S
  kPhysicsCrouch = 2,      // C
  kPhysicsAir = 3,         // A
};

// One statedef: what entering the state sets, and the controllers that run
// while the player is in it. The expressions are evaluated on entry; -1 in
// Juggle, Ctrl and Anim and the not-given marker in VelSetX/Y leave the
// player's value. A negative statedef keeps every field zero.
struct StateDef {
  Table *Controllers;      // SCtrl records keyed (type, label), in file order
  int32_t Type;            // StateTypeCode, default S
  int32_t MoveType;        // MoveTypeCode, default I
  int32_t Physics;         // PhysicsCode, default N
  Expr Juggle;
  Expr FaceP2;
  Expr HitDefPersist;
  Expr HitCountPersist;
  Expr MoveHitPersist;
  int32_t HasSprPriority;  // the group gives "sprpriority"
  Expr SprPriority;
  Expr VelSetX, VelSetY;   // float expressions
  Expr Ctrl;
  Expr Anim;
  Expr PowerAdd;
};

// A character's statedefs: StateDef records keyed (state number, 0). Look-ups
// take the lowest slot, so the first definition of a number wins.
struct StateTable {
  Table *Defs;
};

// The players a state's controllers and triggers are evaluated with, built
// afresh for every run of a state.
struct StateRelations {
  Player *Enemy;        // the opponent (P2) in a game of type 0, else null
  Player *PowerHolder;  // who power given by the state goes to
  Player *Partner;      // root players 1 and 3, 2 and 4 pair up; null for helpers
  Player *Parent;       // a helper's parent while that record still holds it, else null
  Player *Root;
};

// Whose states a player runs while it is in another character's states (a
// custom state). Handed around by value.
struct StateOwnerContext {
  int32_t ownerNo;      // slot of the player whose states are run; -1 for its own
  StateTable *states;   // the owner's state table; null: the player runs its own states
  CmdSet *cmdSet;       // the owner's command set
  AnimSet *anims;       // the owner's animation set
};

// ============================================================================
// Hit definitions and screen shakes
// ============================================================================

// A running or stored screen shake, written whole by its evaluation.
struct EnvShakeState {
  int32_t elapsed;   // ticks run so far
  int32_t duration;  // 0: no shake
  int32_t reserved;  // always 0 ("dir" is never evaluated)
  float freq;        // advance of the angle per tick, degrees
  float ampl;        // game units
  float phase;       // starting angle, degrees
};

// One of a player's eight hit overrides.
struct HitOverrideSlot {
  int32_t active;
  int32_t attr;      // attribute bits of the attacks it takes
  int32_t stateNo;   // -1: no state change
  int32_t time;      // ticks it still holds; -1 for ever
  int32_t forceAir;  // the defender counts as in the air
};

constexpr float kNotGivenFloat = -FLT_MAX;                 // a float a definition left out
constexpr int32_t kNotGivenInt = INT32_MIN;                 // an int a definition left out
constexpr int32_t kHitDistNotGiven = -1025;                 // mindist / maxdist left out

// An evaluated hit definition (a player's and a projectile's). Floats left
// out hold kNotGivenFloat.
struct HitDef {
  int32_t active;                // may hit; cleared when it has hit
  int32_t hitOnceUsed;
  int32_t affectTeam;            // 1 friend, 2 enemy, 3 both
  int32_t attr;                  // attribute bits
  int32_t serial;                // number of the activation, match-wide
  int32_t id;
  int32_t chainId;               // -1 none
  int32_t noChainId[2];          // -1 none
  int32_t kill, guardKill, fallKill, hitOnce;
  int32_t juggle;                // juggle points the hit costs; -1 none
  int32_t damage, guardDamage;
  int32_t getPower, guardGetPower, givePower, guardGivePower;
  int32_t p2ShakeTime, p1PauseTime;
  int32_t numHits;
  int32_t hitSoundGroup, hitSoundNumber, hitSoundSource;  // group -1: no sound
  int32_t guardSoundGroup, guardSoundNumber, guardSoundSource;
  int32_t guardFlag, hitFlag;
  int32_t priority, priorityKind;  // kind 0 Hit, 1 Miss, 2 Dodge
  int32_t p1StateNo, p2StateNo;    // -1 none
  int32_t p2GetP1State;
  StateOwnerContext p2StateOwner;  // the attacker's, taken when p2GetP1State is 1
  int32_t p2BindTime;
  int32_t p1SprPriority, p2SprPriority;
  int32_t animType;
  int32_t forceStand, forceNoFall;
  int32_t reversalAttr;            // 0 for a HitDef
  int32_t fallDamage, fallAnimType;
  float fallXVelocity, fallYVelocity;
  int32_t fallRecover, fallRecoverTime;
  EnvShakeState fallShake;
  int32_t sparkNo, sparkNoOwn;     // -2 the character's default spark, -1 none
  int32_t guardSparkNo, guardSparkNoOwn;
  int32_t sparkX, sparkY;
  int32_t p1Turns, p1GetP2Facing;
  int32_t minDistX, minDistY, maxDistX, maxDistY;  // kHitDistNotGiven when left out
  int32_t p2Facing;
  int32_t groundType, groundHitTime, groundSlideTime;
  float groundVelX, groundVelY, groundCornerPushVelOff;
  int32_t airType, airAnimType, airHitTime, airFall;
  float airVelX, airVelY, airCornerPushVelOff;
  int32_t downBounce, downHitTime;
  float downVelX, downVelY, downCornerPushVelOff;
  float guardVel;
  int32_t guardHitTime, guardSlideTime, guardCtrlTime;
  int32_t guardDist;               // -1 keeps the player's current guard distance
  int32_t guardP2ShakeTime, guardP1PauseTime;
  float guardCornerPushVelOff, airGuardVelX, airGuardVelY;
  int32_t airGuardCtrlTime;
  float airGuardCornerPushVelOff, yAccel;
  PalFX palFX;
  EnvShakeState envShake;
};

#endif
