// script: the records of the character script folder that the character and
// player records embed: the command set and its key bits, the input history,
// statedefs and the custom-state owner context, and the hit definition. Types
// only, so the players' headers can include it without including script.h.
//
// Index of this file:
//   Command key bits
//   Command set
//   Command input history
//   Compiled expressions
//   Statedefs and state tables
//   Hit definitions and screen shakes
#ifndef KORVA_GAME_SCRIPT_SCRIPT_TYPES_H
#define KORVA_GAME_SCRIPT_SCRIPT_TYPES_H

#include <cfloat>
#include <cstdint>

#include "game/players/palfx_types.h"

struct AnimSet;
struct Table;

// ============================================================================
// Command key bits
// ============================================================================

// One 32-bit word per command element; the input history's entries use the
// same bits (with a made-up-event mark of their own).
enum CmdKeyBits : uint32_t {
  kCmdKeyNever = 0x1,        // what a disabled button letter stands for: no input has it
  kCmdKeyA = 0x10,
  kCmdKeyB = 0x20,
  kCmdKeyC = 0x40,
  kCmdKeyX = 0x80,
  kCmdKeyY = 0x100,
  kCmdKeyZ = 0x200,
  kCmdKeyS = 0x400,          // the start button
  kCmdKeyButtons = 0x7F0,    // a to s
  kCmdKeyUp = 0x1000,        // U
  kCmdKeyForward = 0x2000,   // F
  kCmdKeyDown = 0x4000,      // D
  kCmdKeyBack = 0x8000,      // B
  kCmdKeyDirs = 0xF000,      // U, F, D, B; a diagonal is two of them
  kCmdKeyRelease = 0x10000,  // "~": released
  kCmdKeyHold = 0x20000,     // "/": held now
  kCmdKeyFourWay = 0x40000,  // "$": any direction containing the element's
  kCmdKeyNeutral = 0x80000,  // "N": no direction
};

constexpr int kCmdHoldTimeShift = 22;     // bits 22..31: a release's least hold time / 4
constexpr uint32_t kCmdHoldTimeMax = 1023;  // the largest value those bits hold
constexpr int kCmdButtonLetters = 7;      // a, b, c, x, y, z, s: the letters of command strings
constexpr int kCmdElemMax = 256;          // elements of one command, repeated directions expanded
constexpr int kCmdLabelCount = 128;       // command labels 0..127 (index the player's command flags)
constexpr int kCmdTimeDefault = 15;
constexpr int kCmdBufferTimeDefault = 1;
constexpr int kCmdBufferTimeMax = 30;

// CmdElem.Flags bits.
enum CmdElemFlags : int32_t {
  kCmdElemNoGap = 1,  // ">": no other input between the previous element and this one
};

// CmdDef.PassMask values.
enum CmdPass : int32_t {
  kCmdPassNormal = 1,    // recognised in the first pass of player control
  kCmdPassRecovery = 2,  // a command named "recovery": the second pass only
};

// ============================================================================
// Command set
// ============================================================================

struct CmdElem {
  uint32_t Keys;  // CmdKeyBits, and the hold time in bits 22..31
  int32_t Flags;  // CmdElemFlags
};

// One [Command] group.
struct CmdDef {
  CmdElem *Elems;      // ElemCount elements (null for none), owned
  int32_t ElemCount;   // 0 for an empty command string: such a command never matches
  int32_t Time;        // ticks from the input of the first element to the newest input
  int32_t BufferTime;  // ticks the label stays on once recognised, 1..30
  int32_t Label;       // 0 for "recovery"
  int32_t PassMask;    // CmdPass
};

// The commands of a character's command file.
struct CmdSet {
  CmdDef *Defs;        // Count commands, in file order; owned
  char **Names;        // Count owned names without their quotes; null once freed
  int32_t Count;
  int32_t LabelCount;  // the next label number that would have been handed out
};

// ============================================================================
// Command input history
// ============================================================================

constexpr int kCmdBufferSize = 128;  // entries of the ring; indexes wrap from 127 to 0
constexpr int kCmdPressKeys = 16;    // key bits 0..15 with a press time

// A player's input history: one entry per change of the held directions or
// per group of button presses or releases, stamped with the game tick.
struct CmdBuffer {
  int32_t Bits[kCmdBufferSize];        // key word of each entry (key bits, release, made-up mark)
  int32_t Times[kCmdBufferSize];       // game tick of each entry
  int32_t Holds[kCmdBufferSize];       // a release entry: ticks the key had been held; else 0
  int32_t Tail;                        // the oldest entry
  int32_t Head;                        // where the next entry goes
  int32_t Processed;                   // the first entry the recogniser has not looked at
  int32_t PressTime[kCmdPressKeys];    // tick of the last press of each key bit
  int32_t HitPauseHold;                // the command flags are held during hit pause
  int32_t Held;                        // key bits held now
  int32_t LastDirs;                    // direction bits of the last direction entry
  int32_t PendingButtons;              // presses collected, not entered yet
};

// ============================================================================
// Compiled expressions (the statedefs' fields; the same declaration as the
// expression compiler's, so one of the two copies goes when both are present)
// ============================================================================

struct TrigToken;

// One compiled token: an int, a float, an operator code (in i) or a trigger.
union ExprValue {
  int32_t i;
  float f;
  TrigToken *trig;
};

// A compiled expression. Zero-filled it is the empty form, which evaluates to
// the int 0; Count says which form it is, and so which union member is live.
struct Expr {
  union {
    ExprValue *Values;  // token form: Count token values, owned
    ExprValue Value;    // constant form: the value
  };
  union {
    uint8_t *Types;     // token form: Count ExprTokenType bytes, owned
    uint8_t Type;       // constant form: kExprInt or kExprFloat
  };
  int32_t Count;        // kExprConstant, 0 empty, else 1..kExprTokenMax tokens in postfix order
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
// player's value.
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
