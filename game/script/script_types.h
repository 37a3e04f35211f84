// script: the records of the character script folder that the character and
// player records embed: compiled expressions and trigger tokens, the command
// set and its key bits, the input history, statedefs and the custom-state
// owner context, and the hit definition. Types only, so the players' headers
// can include it without including script.h.
//
// Index of this file:
//   Expressions: value kinds, operators and compiled expressions
//   Command key bits
//   Command set
//   Command input history
//   State controllers
//   Statedefs and state tables
//   Hit definitions and screen shakes
//   AfterImage controller parameters
//   Hit definition, palette effect and screen shake controller parameters
#ifndef KORVA_GAME_SCRIPT_SCRIPT_TYPES_H
#define KORVA_GAME_SCRIPT_SCRIPT_TYPES_H

#include <cfloat>
#include <cstdint>

#include "game/players/palfx_types.h"

struct AnimSet;
struct Table;

// ============================================================================
// Expressions: value kinds, operators and compiled expressions
// ============================================================================

// The kind of a compiled token (one byte in an Expr) or of a value-stack entry.
enum ExprTokenType : uint8_t {
  kExprInt = 0,       // 32-bit signed integer
  kExprFloat = 1,     // 32-bit float
  kExprOperator = 2,  // an ExprOp code; compiled tokens only
  kExprTrigger = 3,   // a TrigToken the expression owns; compiled tokens only
  kExprNone = 4,      // no value (stored as 0); the value stack only, "SC" in dumps
};

// Operator codes. Higher precedence binds tighter (ExprOpPrecedence).
enum ExprOp : int32_t {
  kExprOpEqual = 1,          // =
  kExprOpNotEqual = 2,       // !=
  kExprOpGreater = 3,        // >
  kExprOpLess = 4,           // <
  kExprOpGreaterEqual = 5,   // >=
  kExprOpLessEqual = 6,      // <=
  kExprOpInOpen = 7,         // (a, b) after = or !=; the = or != token follows it
  kExprOpInOpenClosed = 8,   // (a, b]
  kExprOpInClosedOpen = 9,   // [a, b)
  kExprOpInClosed = 10,      // [a, b]
  kExprOpAnd = 11,           // &&
  kExprOpOr = 12,            // ||
  kExprOpNot = 13,           // ! (prefix)
  kExprOpXor = 14,           // ^^
  kExprOpPow = 15,           // **
  kExprOpBitAnd = 16,        // &, ints only
  kExprOpBitOr = 17,         // |, ints only
  kExprOpBitXor = 18,        // ^, ints only
  kExprOpNegate = 19,        // - in prefix position
  kExprOpAssignVar = 20,     // := after var(i), ints only
  kExprOpAssignFVar = 21,    // := after fvar(i)
  kExprOpBitNot = 22,        // ~ (prefix), ints only
  kExprOpAdd = 23,           // +
  kExprOpSub = 24,           // -
  kExprOpMul = 25,           // *
  kExprOpDiv = 26,           // /
  kExprOpMod = 27,           // %, ints only
  kExprOpOpen = 28,          // ( : names the character only, never a token
  kExprOpClose = 29,         // ) : likewise
};

// What the caller of the compiler expects of a lone number.
enum ExprExpect : int32_t {
  kExprExpectAny = 0,
  kExprExpectInt = 1,    // a lone float fails the compile
  kExprExpectFloat = 2,  // a lone int becomes a float constant
};

// Results of ExprEval.
enum ExprEvalResult : int32_t {
  kExprEvalMalformed = 0,
  kExprEvalInt = 1,
  kExprEvalFloat = 2,
  kExprEvalNone = 3,  // no value; the int output receives 0
};

constexpr int kExprConstant = -1;   // Expr::Count of the constant form
constexpr int kExprTokenMax = 128;  // tokens of one compiled expression
constexpr int kExprStackSize = 128; // entries of the value stack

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

// The one value stack of the evaluation. Main thread only: compiling never
// touches it, and only the main thread evaluates.
struct ExprValueStack {
  int32_t Top;                     // index of the top entry; -1 when empty
  int32_t Types[kExprStackSize];   // ExprTokenType of each entry
  uint32_t Values[kExprStackSize]; // an int, a float's bit pattern, or 0 for none
};

// ============================================================================
// Triggers: codes and compiled trigger references
// ============================================================================

// Trigger codes. Where two written forms share a code a sub-code or variant
// tells them apart (TrigToken Arg1, Arg3).
enum TrigCode : int32_t {
  kTrigTime = 0,               // time, statetime
  kTrigAnimTime = 1,
  kTrigAnimElem = 2,           // animelem = n [, suffix]
  kTrigAnim = 3,
  kTrigPos = 4,
  kTrigScreenPos = 5,
  kTrigVel = 6,
  kTrigTimeMod = 7,            // timemod = d, suffix
  kTrigP2Dist = 8,
  kTrigP2BodyDist = 9,
  kTrigP2Life = 10,
  kTrigFrontEdgeDist = 11,     // Arg3 1: frontedgebodydist
  kTrigBackEdgeDist = 12,      // Arg3 1: backedgebodydist
  kTrigLife = 15,
  kTrigLifeMax = 16,
  kTrigPower = 17,
  kTrigPowerMax = 18,
  kTrigAlive = 19,
  kTrigCommand = 20,           // command = "label"
  kTrigAILevel = 25,
  kTrigHitCount = 30,
  kTrigUniqHitCount = 31,
  kTrigMoveHit = 32,
  kTrigMoveGuarded = 33,
  kTrigMoveContact = 34,
  kTrigMoveReversed = 35,
  kTrigInGuardDist = 36,
  kTrigStateNo = 40,
  kTrigPrevStateNo = 41,
  kTrigP2StateNo = 42,
  kTrigStateType = 43,
  kTrigP2StateType = 44,
  kTrigMoveType = 45,
  kTrigP2MoveType = 46,
  kTrigCtrl = 47,
  kTrigHitDefAttr = 48,
  kTrigRandom = 51,
  kTrigNumProj = 60,
  kTrigProjHit = 62,           // projhit[id] = v [, suffix]
  kTrigProjGuarded = 63,
  kTrigProjContact = 64,
  kTrigName = 90,              // name, p1name
  kTrigP2Name = 91,
  kTrigP3Name = 92,
  kTrigP4Name = 93,
  kTrigAuthorName = 94,
  kTrigNumPartner = 95,
  kTrigNumEnemy = 96,
  kTrigId = 97,
  kTrigFacing = 99,
  kTrigHitFall = 100,
  kTrigHitShakeOver = 101,
  kTrigHitOver = 102,
  kTrigHitVel = 103,
  kTrigHitPauseTime = 104,
  kTrigCanRecover = 105,
  kTrigPalNo = 107,
  kTrigWinPerfect = 108,
  kTrigWin = 109,              // win, winko, wintime (Arg3 TrigWinKind)
  kTrigLose = 110,             // lose, loseko, losetime
  kTrigDrawGame = 111,
  kTrigMatchOver = 112,
  kTrigGameTime = 113,
  kTrigRoundNo = 114,
  kTrigRoundState = 115,
  kTrigMatchNo = 116,
  kTrigRoundsExisted = 117,
  kTrigTeamSide = 120,
  kTrigTeamMode = 121,
  kTrigIsHomeTeam = 122,
  kTrigNumExplod = 150,
  kTrigNumTarget = 160,
  kTrigGetHitVar = 180,        // Arg1 TrigGetHitVarIndex
  kTrigConst = 181,            // Arg1 the CharConstIndex
  kTrigStageVar = 182,         // reserved: no name compiles
  kTrigTicksPerSecond = 190,
  kTrigIsHelper = 201,
  kTrigNumHelper = 202,
  kTrigParentDist = 203,
  kTrigRootDist = 204,
  kTrigStandBy = 205,
  kTrigGameWidth = 210,
  kTrigGameHeight = 211,
  kTrigPi = 300,
  kTrigE = 301,
  kTrigIfElse = 305,           // three stack arguments
  kTrigLog = 310,              // two stack arguments
  kTrigSin = 320,              // 320..351 take one stack argument
  kTrigCos = 321,
  kTrigTan = 322,
  kTrigASin = 323,
  kTrigACos = 324,
  kTrigATan = 325,
  kTrigExp = 326,
  kTrigLn = 327,
  kTrigAbs = 328,
  kTrigFloor = 329,
  kTrigCeil = 330,
  kTrigAnimElemTime = 331,
  kTrigAnimExist = 332,
  kTrigSelfAnimExist = 333,
  kTrigPlayerIdExist = 334,
  kTrigIsHelperId = 335,       // ishelper(id)
  kTrigNumHelperId = 336,      // numhelper(id)
  kTrigProjHitTime = 337,
  kTrigProjGuardedTime = 338,
  kTrigProjContactTime = 339,
  kTrigNumProjId = 340,
  kTrigNumExplodId = 341,      // numexplod(id)
  kTrigNumTargetId = 342,      // numtarget(id)
  kTrigVar = 343,
  kTrigFVar = 344,
  kTrigSysVar = 345,
  kTrigSysFVar = 346,
  kTrigProjCancelTime = 347,
  kTrigAnimElemNo = 348,
  kTrigConst240p = 349,
  kTrigConst480p = 350,
  kTrigConst720p = 351,
  kTrigCond = 400,             // its three arguments live in the token (Data)
};

// TrigToken RedirKind: whose value the trigger reads.
enum TrigRedirKind : int32_t {
  kTrigRedirNone = 0,
  kTrigRedirParent = 1,
  kTrigRedirRoot = 2,
  kTrigRedirHelper = 3,     // argument: helper id, 0 any
  kTrigRedirTarget = 4,     // argument: hit id, -1 any
  kTrigRedirPartner = 5,    // argument: partner number, 0 the first
  kTrigRedirEnemy = 6,      // argument: enemy number
  kTrigRedirEnemyNear = 7,  // argument: nearness rank, 0 the nearest
  kTrigRedirPlayerId = 8,   // argument: player id, required
};

// TrigToken CmpOp: the old-style comparison written after a trigger. The name,
// letter and word triggers use only the first two.
enum TrigCmpOp : int32_t {
  kTrigCmpEqual = 0,
  kTrigCmpNotEqual = 1,
  kTrigCmpGreater = 2,
  kTrigCmpGreaterEqual = 3,
  kTrigCmpLess = 4,
  kTrigCmpLessEqual = 5,
  kTrigCmpInClosed = 10,      // [a, b]
  kTrigCmpInClosedOpen = 11,  // [a, b)
  kTrigCmpInOpenClosed = 12,  // (a, b]
  kTrigCmpInOpen = 13,        // (a, b)
};

// TrigToken Arg1 of the component triggers (pos x, vel y, ...).
enum TrigComponent : int32_t {
  kTrigComponentX = 0,
  kTrigComponentY = 1,
  kTrigComponentZ = 2,  // 0.0; only characters older than the compatibility version write it
};

// TrigToken Arg3 of win and lose.
enum TrigWinKind : int32_t {
  kTrigWinAny = -1,
  kTrigWinKO = 1,
  kTrigWinTimeOver = 3,
};

// TrigToken Arg1 of gethitvar: the get-hit variables.
enum TrigGetHitVarIndex : int32_t {
  kGetHitXVelAdd, kGetHitYVelAdd, kGetHitType, kGetHitAnimType, kGetHitAirType, kGetHitGroundType,
  kGetHitDamage, kGetHitHitCount, kGetHitFallCount, kGetHitHitShakeTime, kGetHitHitTime,
  kGetHitSlideTime, kGetHitCtrlTime, kGetHitRecoverTime, kGetHitXOff, kGetHitYOff, kGetHitZOff,
  kGetHitXVel, kGetHitYVel, kGetHitYAccel, kGetHitChainId, kGetHitGuarded, kGetHitIsBound,
  kGetHitFall, kGetHitFallDamage, kGetHitFallXVel, kGetHitFallYVel, kGetHitFallRecover,
  kGetHitFallTime, kGetHitFallRecoverTime, kGetHitFallKill, kGetHitFallEnvShakeTime,
  kGetHitFallEnvShakeDir, kGetHitFallEnvShakeAmpl, kGetHitFallEnvShakeFreq, kGetHitFallEnvShakePhase,
  kGetHitVarCount  // 36
};

// One compiled trigger reference, owned by the Expr whose token list holds it.
// Created zero-filled.
struct TrigToken {
  Expr Redir;       // the redirection argument (an int expression or its default); empty without one
  int32_t Code;     // TrigCode
  int32_t RedirKind;  // TrigRedirKind
  int32_t CmpOp;    // TrigCmpOp of an old-style comparison
  int32_t IsFloat;  // 1: the trigger pushes a float
  int32_t Arg1;     // sub-code (component, get-hit variable, constant, command label, letter code,
                    // team mode, attribute bits; 3 for cond, 1 for the name triggers) or the
                    // first comparison value
  int32_t Arg2;     // the second value of an interval comparison
  int32_t Arg3;     // variant: animelem's element index (from 0), timemod's divisor, the
                    // projectile id (0 any), TrigWinKind, 1 for the body edge distances
  int32_t Arg4;     // projhit, projguarded, projcontact: the value after "=" (1 happened, 0 not)
  float FArg1, FArg2;  // comparison values of a float trigger (none takes a suffix: stay 0)
  void *Data;       // owned: the text of a name trigger (codes 90..94), the three Expr of cond
};

// ============================================================================
// Clipboard messages
// ============================================================================

constexpr int kClipboardMsgParams = 6;  // conversions of one message

// ClipboardMsg ParamKinds.
enum ClipboardParamKind : uint8_t {
  kClipboardParamInt = 1,
  kClipboardParamFloat = 2,
};

// A parsed clipboard message: one allocation holding the record and, right
// after it, the text (ClipboardMsgFree).
struct ClipboardMsg {
  int32_t Offsets[kClipboardMsgParams];     // each conversion's start in Text
  int32_t Lengths[kClipboardMsgParams];     // each conversion's length in Text
  int16_t ParamCount;                       // 0..6
  uint8_t ParamKinds[kClipboardMsgParams];  // ClipboardParamKind
  char *Text;  // without its quotes, escapes resolved, "%%" as "%", the conversions as they render
};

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
constexpr int32_t kCmdEntryMadeUp = 0x100000;  // an entry the input layer made up (resynchronisation, turn)
constexpr int32_t kCmdEntryKeys = 0xFFFF;      // the key bits of an entry word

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
// State controllers
// ============================================================================

struct Player;

// Controller type numbers (SCtrl Type). Several keywords share a number.
enum SCtrlTypeCode : int32_t {
  kSCtrlNull = 0,  // null, forcefeedback
  kSCtrlChangeState = 1, kSCtrlSelfState = 2, kSCtrlTurn = 3,
  kSCtrlVarSet = 4, kSCtrlVarAdd = 5, kSCtrlVarRandom = 6, kSCtrlVarRangeSet = 7,
  kSCtrlLifeSet = 10, kSCtrlLifeAdd = 11, kSCtrlPowerSet = 12, kSCtrlPowerAdd = 13,
  kSCtrlCtrlSet = 20, kSCtrlPosSet = 21, kSCtrlPosAdd = 22, kSCtrlPosFreeze = 23,
  kSCtrlVelSet = 24, kSCtrlVelAdd = 25, kSCtrlVelMul = 26, kSCtrlGravity = 27, kSCtrlOffset = 28,
  kSCtrlHitBy = 30,  // hitby, nothitby
  kSCtrlChangeAnim = 32, kSCtrlChangeAnim2 = 33, kSCtrlPlaySnd = 34, kSCtrlStopSnd = 35, kSCtrlSndPan = 36,
  kSCtrlHitDef = 37, kSCtrlReversalDef = 38, kSCtrlProjectile = 39, kSCtrlWidth = 40,
  kSCtrlScreenBound = 50, kSCtrlSprPriority = 51,
  kSCtrlAngleDraw = 60, kSCtrlAngleSet = 61, kSCtrlAngleAdd = 62, kSCtrlAngleMul = 63, kSCtrlTrans = 65,
  kSCtrlTargetBind = 70, kSCtrlBindToTarget = 71, kSCtrlTargetState = 72, kSCtrlTargetPowerAdd = 73,
  kSCtrlTargetLifeAdd = 74, kSCtrlTargetVelSet = 75, kSCtrlTargetVelAdd = 76, kSCtrlTargetFacing = 77,
  kSCtrlTargetDrop = 78,
  kSCtrlAttackDist = 90, kSCtrlPlayerPush = 91,
  kSCtrlHitFallSet = 100, kSCtrlHitVelSet = 101, kSCtrlHitFallDamage = 102, kSCtrlHitFallVel = 103,
  kSCtrlHitAdd = 104, kSCtrlAttackMulSet = 105, kSCtrlDefenceMulSet = 106,
  kSCtrlStateTypeSet = 110, kSCtrlHitOverride = 120, kSCtrlMoveHitReset = 130, kSCtrlVictoryQuote = 140,
  kSCtrlAssertSpecial = 150,
  kSCtrlEnvShake = 200, kSCtrlFallEnvShake = 201, kSCtrlEnvColor = 202, kSCtrlGameMakeAnim = 203,
  kSCtrlAfterImage = 210, kSCtrlAfterImageTime = 211, kSCtrlPause = 212, kSCtrlSuperPause = 214,
  kSCtrlMakeDust = 215, kSCtrlPalFX = 216,  // palfx, bgpalfx, allpalfx
  kSCtrlRemapPal = 217,
  kSCtrlExplod = 220, kSCtrlRemoveExplod = 221, kSCtrlExplodBindTime = 222, kSCtrlModifyExplod = 223,
  kSCtrlHelper = 300, kSCtrlDestroySelf = 301, kSCtrlParentVarSet = 304, kSCtrlParentVarAdd = 305,
  kSCtrlDisplayToClipboard = 310, kSCtrlAppendToClipboard = 311, kSCtrlClearClipboard = 312,
  kSCtrlBindToParent = 320, kSCtrlBindToRoot = 321,
  kSCtrlTagIn = 551, kSCtrlTagOut = 552,
  kSCtrlNothing = 1000,  // no keyword: does nothing when run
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
  int32_t Type;            // SCtrlTypeCode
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

// ============================================================================
// Hit definition, palette effect and screen shake controller parameters
// ============================================================================

// Hit attribute bits ("attr", "reversal.attr"): state letters, then attack kinds.
enum HitAttrBits : int32_t {
  kHitAttrStand = 1, kHitAttrCrouch = 2, kHitAttrAir = 4,
  kHitAttrNA = 8, kHitAttrSA = 16, kHitAttrHA = 32,
  kHitAttrNT = 64, kHitAttrST = 128, kHitAttrHT = 256,
  kHitAttrNP = 512, kHitAttrSP = 1024, kHitAttrHP = 2048,
  kHitAttrStates = 7,       // the three state bits
  kHitAttrThrows = 448,     // NT, ST, HT
  kHitAttrSpecials = 1168,  // SA, ST, SP
  kHitAttrHypers = 2336,    // HA, HT, HP
};

// Hit and guard flag bits ("hitflag", "guardflag").
enum HitFlagBits : int32_t {
  kHitFlagFall = 1,       // set only from a non-zero "fall"
  kHitFlagDefault = 2,    // cleared by "-"
  kHitFlagHigh = 4, kHitFlagLow = 8, kHitFlagAir = 16, kHitFlagFalling = 32,
  kHitFlagDown = 64, kHitFlagP = 128, kHitFlagPlus = 256,
  kHitFlagDefaultSet = 62,  // hitflag when absent: M, A, F with the default bit
};

// Animation kinds (animtype, air.animtype, fall.animtype).
enum HitAnimType : int32_t {
  kHitAnimLight = 0, kHitAnimMedium = 1, kHitAnimHard = 2,
  kHitAnimBack = 3, kHitAnimUp = 4, kHitAnimDiagUp = 5,
};

// Hit heights (ground.type, air.type).
enum HitHeight : int32_t {
  kHitHeightNone = 0, kHitHeightHigh = 1, kHitHeightLow = 2, kHitHeightTrip = 3,
};

// Priority kinds of a hit definition.
enum HitPriorityKind : int32_t { kHitPriorityHit = 0, kHitPriorityMiss = 1, kHitPriorityDodge = 2 };

// Where a PalFX block's effect goes (SCtrlPalFXParams::target).
enum PalFXTarget : int32_t {
  kPalFXTargetOwn = 0,     // the player's own effect (PalFX, and a hit's)
  kPalFXTargetBG = 1,      // the stage background's (BGPalFX)
  kPalFXTargetScreen = 2,  // the whole screen's (AllPalFX)
};

// The block of the PalFX, BGPalFX and AllPalFX controllers, and a hit
// definition's palette effect. Every field an int expression but target.
struct SCtrlPalFXParams {
  int32_t target;  // PalFXTarget
  Expr time;
  Expr color;
  Expr add[3];
  Expr mul[3];
  Expr sinAdd[3];
  Expr invertAll;
  Expr period;     // the fourth value of "sinadd"
};

// The block of the EnvShake controller, and a hit definition's two shakes.
struct SCtrlEnvShakeParams {
  Expr time;             // int
  Expr dir;              // int; read and kept, never evaluated
  Expr freq;             // float, degrees per tick
  Expr ampl;             // int, the character's units
  Expr phase;            // float, degrees
  int32_t phaseDefaulted;  // 1 when the text had no phase key
};

// The block of the HitDef and ReversalDef controllers. Every Expr is
// evaluated when the controller runs; the ints are decoded at load time.
struct SCtrlHitDefParams {
  int32_t affectTeam;  // 1 friend, 2 enemy, 3 both
  int32_t attr;        // HitAttrBits
  Expr id, chainId, noChainId[2];
  Expr kill, guardKill, fallKill, hitOnce;
  Expr airJuggle;
  Expr damage, guardDamage, getPower, guardGetPower, givePower, guardGivePower;
  Expr p2ShakeTime, p1PauseTime;  // "pausetime" in reverse order
  Expr numHits;
  Expr hitSoundGroup, hitSoundNumber;
  int32_t hitSoundSource;         // 1 the common sounds ("F"), 0 the character's ("S")
  Expr guardSoundGroup, guardSoundNumber;
  int32_t guardSoundSource;
  int32_t guardFlag, hitFlag;     // HitFlagBits
  Expr priority;
  int32_t priorityKind;           // HitPriorityKind
  Expr p1StateNo, p2StateNo, p2GetP1State;
  Expr p2BindTime;                // the last value of "snap"
  Expr p1SprPriority, p2SprPriority;
  int32_t animType;               // HitAnimType
  Expr forceStand, forceNoFall;
  int32_t forceStandGiven;
  int32_t reversalAttr;           // ReversalDef only; 0 for a HitDef
  Expr fallDamage;
  int32_t fallAnimType;
  Expr fallXVelocity, fallYVelocity;  // floats
  Expr fallRecover, fallRecoverTime;
  SCtrlEnvShakeParams fallEnvShake;
  Expr fall;
  Expr sparkNo;
  int32_t sparkNoOwn;             // 1: from the character's own animations
  Expr guardSparkNo;
  int32_t guardSparkNoOwn;
  Expr sparkX, sparkY;
  Expr p1Facing, p1GetP2Facing;
  Expr minDistX, minDistY, maxDistX, maxDistY;
  Expr p2Facing;
  int32_t groundType;             // HitHeight
  Expr groundHitTime, groundSlideTime;
  Expr groundVelX, groundVelY;    // floats
  Expr groundCornerPushVelOff;    // float
  int32_t airType, airAnimType;
  Expr airHitTime, airFall;
  Expr airVelX, airVelY, airCornerPushVelOff;  // floats
  Expr downBounce, downHitTime;
  Expr downVelX, downVelY, downCornerPushVelOff;  // floats
  Expr guardVel;                  // float
  Expr guardHitTime, guardSlideTime, guardCtrlTime, guardDist;
  Expr guardP2ShakeTime, guardP1PauseTime;
  Expr guardCornerPushVelOff, airGuardVelX, airGuardVelY;  // floats
  Expr airGuardCtrlTime;
  Expr airGuardCornerPushVelOff, yAccel;  // floats
  SCtrlPalFXParams palFX;         // target always kPalFXTargetOwn
  SCtrlEnvShakeParams envShake;
};

// ============================================================================
// Explod controller parameters
// ============================================================================

// The parameter block that Explod and ModifyExplod share. Every field an
// expression but fightAnim, posType and trans. In a ModifyExplod block a
// parameter the controller left out holds the not-given marker (an int
// INT32_MIN, a float -FLT_MAX), and the explod keeps its field.
struct SCtrlExplodParams {
  Expr id;
  Expr anim;
  int32_t fightAnim;            // "anim" began with F: the fight screen's effect animations
  Expr posX, posY;
  Expr velX, velY;              // floats
  Expr accelX, accelY;          // floats
  Expr randomX, randomY;
  Expr superMove;
  Expr superMoveTime;
  Expr pauseMoveTime;
  Expr removeTime;
  Expr scaleX, scaleY;          // floats
  int32_t posType;              // PosType, or the int marker: not given
  Expr bindTime;
  Expr sprPriority;
  Expr onTop;
  Expr facing;
  Expr vFacing;
  Expr shadowR, shadowG, shadowB;
  Expr ownPal;
  Expr removeOnGetHit;
  Expr ignoreHitPause;
  int32_t trans;                // blend code (-1 none, -2 an unknown name), or the int marker
  Expr alphaSrc, alphaDst;
};

// ============================================================================
// AfterImage controller parameters
// ============================================================================

// The block of the AfterImage controller, and of a projectile's trail. Every
// field an expression but trans; the three-value fields are r, g, b.
struct SCtrlAfterImageParams {
  Expr time;
  Expr length;
  Expr timeGap;
  Expr frameGap;
  Expr palColor;
  Expr palInvertAll;
  Expr palBright[3];
  Expr palContrast[3];
  Expr palPostBright[3];
  Expr palAdd[3];
  Expr palMul[3];               // floats
  int32_t trans;                // blend code (0 none, -2 an unknown name)
  Expr alphaSrc, alphaDst;
};

// ============================================================================
// Projectile and HitOverride controller parameters
// ============================================================================

// The Projectile block: every field an expression but posType, the hit
// definition and the trail block (null: no trail).
struct SCtrlProjectileParams {
  Expr projId;
  Expr offsetX, offsetY;
  int32_t posType;  // p1 0, front 1, back 2, left 3, right 4, p2 5
  Expr projRemove;
  Expr projRemoveTime;
  Expr projMissTime;
  Expr projEdgeBound;
  Expr projStageBound;
  Expr projHeightBoundLow, projHeightBoundHigh;
  Expr projHits;
  Expr projPriority;
  Expr projAnim;
  Expr projHitAnim;
  Expr projRemAnim;
  Expr projCancelAnim;
  Expr projShadow[3];  // r, g, b
  Expr projSprPriority;
  Expr velX, velY;
  Expr velMulX, velMulY;
  Expr remVelX, remVelY;
  Expr accelX, accelY;
  Expr projScaleX, projScaleY;
  Expr superMoveTime;
  Expr pauseMoveTime;
  SCtrlHitDefParams hitDef;
  SCtrlAfterImageParams *afterImage;
};

// The HitOverride block (the slot is the controller's first slot).
struct SCtrlHitOverrideParams {
  int32_t attr;  // attribute bits
  Expr stateNo;
  Expr time;
  Expr forceAir;
};

// ============================================================================
// PlaySnd controller parameters
// ============================================================================

// The PlaySnd block. A key left out leaves its expression empty (0), but
// channel (-1) and freqMul (1.0).
struct SCtrlPlaySndParams {
  Expr channel;      // the player's channel 0..31; -1 any free channel
  Expr group;        // "value", first number
  Expr number;       // "value", second number
  Expr volume;       // added to the configured sample volume
  int32_t source;    // 0 the character's sounds, 1 the fight screen's common sounds ("F" prefix)
  Expr lowPriority;  // not 0: a channel still playing is not interrupted
  Expr freqMul;      // float; checked only, the rate never changes
  Expr loop;         // evaluated only; every sample plays once
  int32_t absPan;    // 1 when "abspan" is given
  Expr pan;          // "abspan", else "pan": stereo offset in game units
};

// The Helper block. Every Expr is evaluated by the spawn in the parent's
// context; a size expression left out holds kParamNotGivenInt (or
// kParamNotGivenFloat), which keeps the parent's constant.
constexpr int kHelperNameSize = 48;  // a player's Name: 47 characters and the end
struct SCtrlHelperParams {
  char name[kHelperNameSize];  // "name", quotes removed, at most 47 characters; empty: named after the parent
  Expr id;                     // int, 0
  int32_t helperType;          // HelperKind ("helpertype")
  Expr posX, posY;             // "pos", ints
  int32_t posType;             // PosType ("postype"), kPosP1
  Expr facing;                 // int, 1
  Expr stateNo;                // int, 0
  Expr keyCtrl;                // int, 0
  Expr ownPal;                 // int, 0
  Expr superMoveTime;          // int, 0
  Expr pauseMoveTime;          // int, 0
  Expr sizeXScale, sizeYScale;                  // floats
  Expr sizeGroundBack, sizeGroundFront;         // the size ints
  Expr sizeAirBack, sizeAirFront;
  Expr sizeHeight, sizeProjDoScale;
  Expr sizeHeadPosX, sizeHeadPosY;
  Expr sizeMidPosX, sizeMidPosY;
  Expr sizeShadowOffset;
};

// The Pause block, and the first part of the SuperPause block.
struct SCtrlPauseParams {
  Expr time;           // int, 0 (SuperPause: 30)
  Expr moveTime;       // int, 0
  Expr endCmdBufTime;  // int, 0
  Expr pauseBG;        // int, 1
};

// The SuperPause block.
struct SCtrlSuperPauseParams {
  SCtrlPauseParams pause;
  int32_t animSource;   // 1 the fight screen's effects ("F", the default), 0 the character's own ("S")
  Expr anim;            // int, 100
  Expr posX, posY;      // floats, the character's units
  Expr darken;          // int, 1
  Expr p2DefMul;        // float, 0.0: the rules value
  Expr powerAdd;        // int, 0
  Expr unhittable;      // int, 1
  int32_t soundSource;  // 1 the fight screen's sounds ("F", the default), 0 the character's own
  Expr soundGroup;      // int, -1: no sound
  Expr soundNumber;     // int, 0
};

#endif
