// players: the records of the character and player folder that the game
// variables block embeds. Types only, so the block's header can include it.
//
// Index of this file:
//   Learned AI hints
//   Computer player
//   Characters
//   Projectiles
//   Get-hit data and targets
//   Players
//   Precache worker and palette groups
//   Screen elements
//   Explod pools
//   After-images
#ifndef KORVA_GAME_PLAYERS_PLAYERS_TYPES_H
#define KORVA_GAME_PLAYERS_PLAYERS_TYPES_H

#include <cstdint>
#include <mutex>

#include "lib/core/core.h"
#include "lib/anim/anim.h"
#include "game/app/app_types.h"
#include "game/players/palfx_types.h"
#include "game/script/script_types.h"

struct SprArchive;
struct SndList;
struct AfterImage;      // one after-image trail
struct AfterImagePool;  // the after-image trails of a match
struct Player;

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
// Computer player
// ============================================================================

constexpr int kAICandidateMax = 50;  // counter moves: at most 49, then a null
constexpr int kAIEventMax = 10;      // events posted to a player in one tick
constexpr int kAICmdListSize = 10;   // up to 9 command labels, then -1

// AIEvent::kind values.
enum AIEventKind : int32_t {
  kAIEventNone = -1,           // what a search that found nothing gives
  kAIEventAttackStarted = 0,
  kAIEventAttackEnded = 1,
  kAIEventConsumed = 2,
};

// An attack announced to a player during the current tick.
struct AIEvent {
  Player *source;   // the player that posted it
  int32_t kind;     // AIEventKind
  int32_t stateNo;  // started: the attacker's state (0 without a hint table); ended: -1
  Table *hints;     // the attacker's hint list for the state type it attacked from, or null
};

// A move under observation for learning.
struct AISnapshot {
  int32_t phase;             // 0 closed, 1 open, 2 an attack was seen
  int32_t time;              // ticks since the move started
  int32_t startStateType;
  int32_t startX, startY;    // truncated position at the start
  int32_t startFacing;
  int32_t lastHitDefSerial;  // the last HitDef activation counted for damage
  int32_t projId;            // the projectile the move launched
  int32_t contactKind;       // 0 none, 1 guarded, 2 hit; fixed at the first non-zero
  AIHint record;             // the record being filled
};

// AIBlock::AIMode values.
enum AIModeKind : int32_t {
  kAIModeIdle = 0,
  kAIModeMove = 1,
  kAIModePerform = 2,  // perform the chosen move
  kAIModeGuard = 3,
  kAIModeRandom = 4,   // random play
};

// The computer player of one player. Its first word is the computer-control
// flag.
struct AIBlock {
  int32_t AIControlled;
  int32_t AIMode;                       // AIModeKind
  int32_t AIPrevMode;
  int32_t AIModeTime;
  int32_t AIStepKind;                   // the move-plan step under way: 1 walk, 2 jump
  int32_t AIStepTime;
  int32_t AIStepStartX, AIStepStartY;
  struct {
    int32_t kind;                       // 0 none, 1 walk, 2 jump
    int32_t x, y;                       // target, game units
  } AISteps[2];
  int32_t AIStepIndex;
  AIHint *AIChosenHint;                 // the move mode 2 performs
  int32_t AIChosenStateType;            // 0 not chosen
  int32_t AIChosenDone;
  AIHint *AICurrentHint;                // the player's own record of the move it is in
  Player *AIWatchedEnemy;
  AIHint AIWatchedHint;                 // a copy of the watched opponent's record
  int32_t AIWatching;
  int32_t AIWatchTime;
  int32_t AIGuardCooldown;
  int32_t AICrouchGuard;
  AIHint *AICandidates[kAICandidateMax];
  int32_t AICandidateCount;
  AIEvent AIEvents[kAIEventMax];
  int32_t AIEventCount;
  int32_t AIAttackPosted;
  int32_t TrainControl, TrainDummyMode, TrainGuard, TrainDistMax, TrainDistMin, TrainButtonJam;
  int32_t TrainDelay;
  InputButtonBuffer AIKeys;             // the AI key queue
  int32_t AIEnemyNear;
  // The learning part, which a round reset keeps (with AILevel).
  int32_t AILearning;
  AIHintTables AIHints;                 // the player's own hint tables
  AISnapshot AISnap;
  int32_t AIMoveCmds[kAICmdListSize];   // command labels that led to the observed move, -1 ended
  int32_t AIMoveTick;
  int32_t AIAskedCmds[kAICmdListSize];  // labels the "command" trigger asked about, -1 ended
  int32_t AILaunchedProj;               // id of the last launched projectile, -1 none
  int32_t AIFromStateNo, AIFromStateType, AIFromMoveType, AIFromCtrl;
  int32_t AILevel;                      // 1..8
  int32_t AIChosenCmds[kAICmdListSize]; // labels chosen this tick, -1 ended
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
  char AIFile[kPathMax];               // [Files] ai as written; empty when absent, refused or not a hint file
  AIHintTables AIHints;
  char *Quotes[kCharQuoteMax];         // [Quotes] victory0..99, null where absent; owned
  int32_t QuoteCount;
  int32_t TriggerExprCount;            // expressions compiled on trigger lines
  int32_t ExprCount;                   // every expression compiled for the character
};

// ============================================================================
// Projectiles
// ============================================================================

// Projectile::state values.
enum ProjState : int32_t {
  kProjMoving = 1,
  kProjRemoved = 2,
  kProjCancelled = 3,
  kProjSpent = 4,  // its hits on players used up
};

// One projectile of a player.
struct Projectile {
  int32_t id;
  int32_t state;                               // ProjState
  int32_t teamSide;                            // the owner's
  int32_t priority;
  int32_t hitAnim, remAnim, cancelAnim;        // actions; -1 none
  int32_t hitsLeft;
  int32_t age;                                 // ticks since launch, without its hit pause and freezes
  int32_t time;                                // ticks in the current state
  int32_t hitPause;
  int32_t missTimeLeft, missTime;
  int32_t facing;                              // 1 or -1
  int32_t removeOnHit;
  int32_t removeTime;                          // -1 never
  int32_t shadowColor;                         // 0 none, -1 the stage's, else a frame-buffer colour
  float posX, posY;                            // stage coordinates
  float drawScale;
  float scaleX, scaleY;
  float screenX, screenY;
  float velX, velY;
  float remVelX, remVelY;                      // taken when the end animation starts
  float velMulX, velMulY;
  float accelX, accelY;
  int32_t edgeBound;                           // game units beyond the screen before removal
  int32_t stageLeft, heightLow, stageRight, heightHigh;
  HitDef hitDef;
  AnimInst anim;
  int32_t sprPriority;
  int32_t frozen;
  int32_t hitPending, pendingHitPause, pendingMissTime;
  int32_t pauseMoveTime, superMoveTime;        // -1 always
  AfterImage *afterImage;
};

// A player's projectiles: a fixed-capacity table of Projectile records (both
// keys 0), with the animations and sprites they draw with.
struct ProjList {
  Table *table;
  AnimSet *anims;
  SprArchive *sprites;
};

// ============================================================================
// Get-hit data and targets
// ============================================================================

constexpr int kHitOverrideSlots = 8;
constexpr int32_t kHitAttrAll = 0xfff;  // every attack attribute

// What the hits a player took left: the hit-by masks, the get-hit variables
// (named as the "gethitvar" trigger reads them), the overrides and the
// bookkeeping of who hit it.
struct GetHit {
  int32_t HitLockTime;         // ticks the player can be hit by nothing
  int32_t HitBy, NotHitBy;     // attributes that may hit; kHitAttrAll when free
  int32_t HitByTime, NotHitByTime;
  int32_t XVelAdd, YVelAdd;
  Player *LastAttacker;        // whose hit or guard reached it last
  int32_t Type;                // nothing writes it: reads 0
  int32_t AnimType;            // 0 Light .. 5 DiagUp
  int32_t AirType, GroundType; // 0 None, 1 High, 2 Low, 3 Trip
  int32_t Damage;              // life still to be taken off
  int32_t HitCount, FallCount;
  int32_t HitShakeTime;
  int32_t HitTime, SlideTime, CtrlTime;
  int32_t RecoverTime;         // ticks before recovering from lying down
  int32_t LastHitAttr;
  float XOff, YOff;            // displacement still to be applied
  float XVel, YVel, YAccel;
  int32_t ChainId;             // the id of the last hit's definition
  int32_t Guarded;
  Player *BoundBy;             // whose target binding holds it ("isbound")
  int32_t Fall;
  int32_t FallDamage;
  float FallXVel, FallYVel;    // FallXVel: kNotGivenFloat when not given
  int32_t FallRecover, FallTime, FallRecoverTime, FallKill;
  EnvShakeState FallEnvShake;  // the shake to start on landing
  HitOverrideSlot HitOverrides[kHitOverrideSlots];
  int32_t *LastHitSerial;      // slot count + 1 entries: serial of each attacker's last hit
  float CornerPushVel;
  int32_t TicksSinceGetHit;
};

// One entry of a player's target table.
struct TargetEntry {
  Player *Target;
  int32_t JugglePoints;  // left against this attacker
  int32_t HitSerial;     // serial of the attacker's hit definition that last hit it
  int32_t BindX, BindY;  // game units
  int32_t BindTime;
  int32_t LastBindTime;  // as of the last state tick
};

// ============================================================================
// Players
// ============================================================================

constexpr int kPlayerNameSize = 48;
constexpr int kPlayerRootSlots = 4;
constexpr int kPlayerTargetSlots = 8;
constexpr int kPlayerVars = 60;
constexpr int kPlayerFVars = 40;
constexpr int kPlayerSysVars = 5;
constexpr int kPlayerCmdLabels = 128;
constexpr int kPlayerCtrlPersist = 512;  // controllers of one statedef with a persistence counter

// Indexes of Player::AssertFlags.
enum PlayerAssertFlag {
  kAssertNoStandGuard, kAssertNoCrouchGuard, kAssertNoAirGuard, kAssertNoAutoTurn, kAssertNoShadow,
  kAssertNoJuggleCheck, kAssertNoWalk, kAssertUnguardable, kAssertInvisible,
  kAssertFlagCount  // 9
};

// Player::HelperType values.
enum HelperKind : int32_t {
  kHelperNormal = 0,
  kHelperPlayer = 1,      // counts as a player: found as an opponent, can be knocked out
  kHelperProjectile = 2,
};

// Player::TeamSide values.
enum PlayerTeamSide : int32_t {
  kTeamSideNone = 0,   // on no side: nobody's opponent or enemy, and has none
  kTeamSideLeft = 1,   // side 0 of the match, player 1's
  kTeamSideRight = 2,  // side 1 of the match, player 2's
};

// The common states the engine itself tests or enters (every character has
// them), wherever in the game layer it does.
enum CommonStateNo : int32_t {
  kStateStand = 0,           // standing
  kStateCrouch = 11,         // crouching
  kStateWalk = 20,           // walking
  kStateJumpStart = 40,      // about to jump
  kStateJumpLand = 52,       // landing from a jump
  kStateGuardStart = 120,    // starting to guard
  kStateStandGuard = 130,    // guarding standing
  kStateCrouchGuard = 131,   // guarding crouched
  kStateAirGuard = 132,      // guarding in the air
  kStateGuardEnd = 140,      // leaving the guard
  kStateGetUp = 5120,        // getting up after lying down
  kStateLyingDead = 5150,    // lying knocked out
};

// Push-back motion a hit gives.
struct PlayerPushBack {
  float velX, velY;
  float mulX, mulY;   // per-tick factors, 1.0 at a reset
  int32_t threshold;  // stop threshold
  int32_t time;       // -1 until the threshold stops it
};

// One fighter of a match, a root player or a helper record. Allocated
// zero-filled; owned by the player table.
struct Player {
  CharDef *Char;               // null in a helper record until a helper is spawned into it
  int32_t Id;                  // unique player id, from the table's next-id counter
  int32_t PlayerNo;            // the slot in the player table: 1..4 root players, 5 and up helpers
  int32_t TeamSide;            // PlayerTeamSide: 1 for side 0, 2 for side 1
  int32_t Side;                // 0 or 1; -1 until given a side
  int32_t LineupIndex, MemberIndex;
  int32_t IsHelper;            // made without a character
  char Name[kPlayerNameSize];  // the character's name, at most 47 characters
  CharConst Const[kCharConstCount];  // the character's constants; the scripts may change the copy
  int32_t Active;
  int32_t Life, LifeMax;
  int32_t LifeShown, LifeTrail;      // the life bar's value and damage trail
  int32_t *PowerRef, *PowerMaxRef;   // the side leader's Power and PowerMax: every power access
  int32_t Power, PowerMax;           // this record's own store
  int32_t PowerShown, PowerLevelShown;
  float AttackMul, DefenceMul;
  int32_t Facing;                    // 1 right, -1 left

  // Motion and per-tick settings.
  int32_t PendingFacing;
  int32_t Visible;
  float PosX, PosY;                  // game units
  float PrevPosX, PrevPosY;
  float VelX, VelY;                  // VelX in screen direction
  float DrawOffsetX, DrawOffsetY;
  int32_t SprPriority, AirJumpsLeft, ScreenEdgeLeft, ScreenEdgeRight, PauseMoveTime, SuperMoveTime;
  int32_t ScreenBound, MoveCameraX, MoveCameraY, PlayerPush;
  int32_t EdgeWidthFront, EdgeWidthBack, PlayerWidthFront, PlayerWidthBack;
  uint8_t AssertFlags[kAssertFlagCount];  // PlayerAssertFlag

  int32_t ProjContactId, ProjContactKind, ProjContactTime;
  ProjList *Projectiles;
  Table *Targets;                    // TargetEntry records
  PlayerPushBack PushBack;
  int32_t NoKeyCtrl, HeldCleared, CmdLocked;

  // Input and commands.
  InputButtonBuffer Buttons;
  CmdBuffer Cmd;
  const ::KeyMap *KeyMap;            // the member's game keys
  ::CmdSet *CmdSet;                  // the character's, or the custom-state owner's
  uint8_t CmdTimers[kPlayerCmdLabels];   // a label is on while its timer is not 0
  int32_t CmdFiredAt[kPlayerCmdLabels];  // tick each label last fired

  // State: the area from States to SysFVar is cleared when the record is made.
  StateTable *States;                // the character's
  StateOwnerContext Owner;           // set while in a custom state
  int32_t UsingOwnerAnims;
  int32_t StateNo, PrevStateNo;
  int32_t CtrlPersist[kPlayerCtrlPersist];  // persistence counters by controller position
  int32_t StateTime, StateType, MoveType, Physics, Ctrl;
  int32_t Guarding, IdleTime, HitPauseTime, HitPausePending, PosFreeze;
  int32_t Alive;                     // not KO
  int32_t KOTime, LastTick, MoveContact, MoveContactTime, LastHitTick, StateFound;
  int32_t Var[kPlayerVars];
  float FVar[kPlayerFVars];
  int32_t SysVar[kPlayerSysVars];
  float SysFVar[kPlayerSysVars];

  // Hit data.
  ::GetHit GetHit;
  int32_t *HitFrom;                  // slot count + 1 entries
  ::HitDef HitDef;
  int32_t JuggleCost;

  // Drawing: ScreenScale to AlphaDst are cleared by a round reset.
  float ScreenScale, DrawScaleX, DrawScaleY;
  float ScreenX, ScreenY;
  float LastScreenPosX, LastScreenPosY;        // the inputs of the last screen-position computation
  float LastScreenCameraX, LastScreenCameraY;
  int32_t LastScreenZOffset;
  int32_t LastScreenDrawOffsetX, LastScreenDrawOffsetY;
  float Angle;                       // degrees
  int32_t AngleDrawOn;
  int32_t TransType;                 // -1 default, 0 none, 1 add, 2 subtract, 3 add with alpha
  int32_t AlphaSrc, AlphaDst;        // 0..256
  ::AfterImage *AfterImage;          // the trail in use, or null

  int32_t ComboHits, HitCount, UniqHitCount;
  SprArchive *Sprites;               // the set the player draws with
  SprArchive *OwnSprites;            // its own shared copy of the character's archive
  SprArchive *ProjSprites;           // the set its projectiles draw with
  SprArchive *OwnProjSprites;        // a second shared copy
  AnimInst *Anim;
  int32_t DrawOwnerNo;               // the custom-state owner whose scales the drawing uses, else -1
  int32_t PalNo;                     // 0-based
  PalOwnerMask PalOwner;
  ::PalFX PalFX;                     // the player's own palette effect

  // Helpers.
  int32_t HelperId, ParentId;
  Player *Parent, *Root;
  int32_t HelperType;                // HelperKind

  AIBlock AI;
  Player *P2;                        // the current opponent
  Player *LastP2;                    // the previous one while it was an active root player
  int32_t RoundsExisted;

  // Binding to a parent or the root.
  int32_t BindTime;                  // ticks left; -1 for ever; 0 unbound
  float *BindPosX, *BindPosY;        // the followed player's position; null leaves the axis free
  int32_t *BindFacing;
  int32_t BindFacingMode;            // 0 own facing, 1 the same, -1 the opposite
  float BindOffsetX, BindOffsetY;
  Player *BindTarget;

  int32_t InvalidAction;             // the last action change named an action the animations lack
  Clipboard *Clip;                   // three lines
  int32_t StandBy;                   // tagged out
};

// Slots the per-tick run flags cover (index 0 unused): the root slots and the
// largest helper count the configuration allows.
constexpr int kPlayerTickFlagSlots = 1 + kPlayerRootSlots + 56;  // helpermax is at most 56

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
  int32_t tickFlags[kPlayerTickFlagSlots];  // by slot: the player runs this logic tick
  // The players the collision pass walks this tick, in slot order, null-ended
  // (rebuilt at the start of every pass).
  Player *collisionList[kPlayerTickFlagSlots];
  int32_t collisionCount;
};

// ============================================================================
// Precache worker and palette groups
// ============================================================================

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

// ============================================================================
// Screen elements
// ============================================================================

// What a screen element shows (ElemDef::kind).
enum ElemKind {
  kElemNone = 0,       // the prefix defines nothing: never shown
  kElemAnim = 1,       // an action of an animation set
  kElemSprite = 2,     // one sprite
  kElemText = 3,       // a line of text in one of ten fonts
};

constexpr int kElemTextSize = 64;       // 63 characters and the terminator
constexpr int kElemDisplayAnim = -2;    // displayTime: as long as the element's action

// One picture or text of the fight screen or a motif screen, read from the
// keys of one prefix ("p1.name.font", "p1.name.text", ...) and shown through
// the system explod pool. Positions are in the definition's coordinates.
struct ElemDef {
  int32_t kind;                 // kElem*
  int32_t ref;                  // animation: action; sprite: group; text: font index 0..9
  int32_t subRef;               // sprite: number; text: font bank
  int32_t fontAlign;            // text: 1 left, 0 centred, -1 right
  int32_t colorR, colorG, colorB;  // text colour; 256 = the font's own
  int32_t displayTime;          // ticks shown once spawned; kElemDisplayAnim = the action's length
  int32_t offsetX, offsetY;
  int32_t layerNo;              // draw layer 0, 1 or 2
  int32_t ownerId;              // owner id of the explod record (0)
  int32_t elemId;               // unique per reading (ElemDefNextId)
  int32_t facing;               // -1 mirrored horizontally
  int32_t vFacing;              // -1 mirrored vertically
  float scaleX, scaleY;
  char text[kElemTextSize];     // text: read unquoted, at most 63 characters
  char *textRef;                // text: shown instead of text when set; set by the owner, never read
  int32_t windowX1, windowX2, windowY1, windowY2;  // clip window, -1 none
  int32_t textWrap;             // kFontWrap*: 0 none, 1 at the clip width, 2 at words
};


// ============================================================================
// Explod pools
// ============================================================================

// What an explod record shows (Explod::kind).
enum ExplodKind {
  kExplodAnim = 1,    // an action of an animation set
  kExplodSprite = 2,  // one sprite
  kExplodText = 3,    // a line of text
};

// Explod::flip bits.
enum {
  kExplodFlipH = 1,
  kExplodFlipV = 2,
};

// Explod::shadowColor: no shadow, or the stage's colour; anything else is a 5-6-5 colour.
constexpr int32_t kExplodNoShadow = 0;
constexpr int32_t kExplodStageShadow = -1;

constexpr int kExplodTextSize = 64;  // 63 characters and the terminator

// One free-standing effect of a pool: an animation, a sprite or a text that
// moves by itself, may follow a player or the screen and removes itself
// after its time.
struct Explod {
  int32_t active;                // 1 while in use
  int32_t kind;                  // ExplodKind
  int32_t drawnThisFrame;        // drawn by ElemDrawOnce: layer drawing skips it; only ExplodInit clears it
  int32_t ownerId;               // the owning player's Id; 0 for screen elements
  int32_t id;                    // the script's explod id, or the screen element's id
  float posX, posY;              // stage coordinates when stageSpace is 1, else screen coordinates
  float velX, velY;              // added to the position each tick
  float accelX, accelY;          // added to the velocity each tick
  int32_t offsetX, offsetY;      // position relative to the bind target
  int32_t pauseMoveTime;         // ticks it keeps moving in a Pause (-1 always)
  int32_t superMoveTime;         // the same in a SuperPause
  int32_t time;                  // ticks since creation
  int32_t removeTime;            // removed when time reaches it; -1 never
  float scaleX, scaleY;
  float baseScale;               // factor of the scale parameters
  float *bindX, *bindY;          // the coordinates followed while bound; null: that axis is free
  int32_t posType;               // PosType
  int32_t bindTime;              // ticks the binding lasts; -1 for ever; 0 not bound
  int32_t layer;                 // draw layer 0, 1 or 2
  int32_t flip;                  // kExplodFlip* bits
  int32_t stageSpace;            // 1 when the position is in stage coordinates
  int32_t shadowColor;           // kExplodNoShadow, kExplodStageShadow, or a 5-6-5 colour
  int32_t removeOnGetHit;        // removed when its owner is hit
  int32_t ignoreHitPause;        // runs on while its owner is in hit pause
  SprArchive *palCopy;           // the record's own palette copy of a sprite set, or null; owned
  AnimInst *anim;                // the record's animation instance, for the life of the pool; owned
  int32_t trans;                 // blend override of the draw (-1 none, -2 an unknown name)
  int32_t alphaSrc, alphaDst;    // 0..256, with trans
  SprArchive *sprites;           // the set drawn; not owned (palCopy when that is used)
  int32_t imageSlot;             // sprite: the image's slot, -1 none
  Font *font;                    // text
  int32_t fontBank;              // text
  int32_t fontAlign;             // text: 1 left, 0 centred, -1 right
  int32_t colorR, colorG, colorB;  // text colour; 256 = the font's own
  char text[kExplodTextSize];    // text: at most 63 characters
  char *textRef;                 // text: drawn instead of text when set; not owned
  int32_t windowX1, windowX2, windowY1, windowY2;  // clip window in screen pixels, -1 none
  int32_t textWrap;              // kFontWrap* for the draw
};

// A fixed-size pool of explod records, made by the fight-screen loader.
struct ExplodPool {
  Explod *records;      // capacity records, zero-filled at creation
  int32_t capacity;
  int32_t activeCount;  // records whose active is 1
  // The indices of the records that may be active, ascending and each once:
  // the walks (update, find, count, drawing) go over these in index order,
  // never over the whole capacity. Every active record is listed; a record
  // freed stays listed, inactive, until the pool next takes a record or
  // updates them all.
  int32_t *live;        // capacity entries
  int32_t liveCount;
};

// ============================================================================
// After-images
// ============================================================================

constexpr int kAfterImageFrames = 60;  // frames of every trail's ring

// One recorded image of a trail.
struct AfterImageFrame {
  int32_t imageSlot;        // the image in the owner's sprite set; -1 an empty frame
  float x, y;               // owner position plus the element offset, scaled and flipped
  float scaleX, scaleY;
  int32_t flip;             // kAnimFlip* bits
  int32_t priority;         // the owner's sprite priority at recording
  float angle;              // negated under a horizontal flip; 0 no rotation
  PalRecord pal;            // the frame's own palette over colors (or the first drawn frame's)
  PalColour colors[256];
};

// One trail: a ring of recorded frames and the timing and palette steps it
// is drawn with. In use while source is set.
struct AfterImage {
  AfterImageFrame *frames;  // capacity frames, allocated with the record; owned
  int32_t capacity;         // kAfterImageFrames
  AnimInst *source;         // the owner's animation; null = free in its pool
  int32_t oldest, next;     // ring indexes: the oldest kept frame, where the next is written
  int32_t counter;          // ticks since the trail (or its AfterImageTime) started
  int32_t recording;
  int32_t time;             // ticks during which images are taken; -1 for ever
  int32_t length;           // frames kept in the ring, 1 .. capacity
  int32_t timeGap;          // an image every timeGap ticks
  int32_t frameGap;         // every frameGap-th kept image is drawn
  int32_t palColor;         // 0 grey .. 256 full colour
  int32_t palInvertAll;
  int32_t palBright[3];     // added to r, g, b
  int32_t palContrast[3];   // multiplies r, g, b (256 = 1.0)
  int32_t palPostBright[3]; // added after the multiplication
  int32_t palAdd[3];        // added once more per drawn step back
  float palMul[3];          // multiplies once more per drawn step back
  int32_t trans;            // blend code of the drawn images
  int32_t alphaSrc, alphaDst;
};

#endif
