// script: the records of compiled expressions: token kinds, operator codes,
// the expression and its value stack, the trigger codes and the trigger token
// an expression owns, and the parsed clipboard message. Types only (included
// by script_types.h).
//
// Index of this file:
//   Expressions: value kinds, operators and compiled expressions
//   Triggers: codes and compiled trigger references
//   Clipboard messages
#ifndef KORVA_GAME_SCRIPT_SCRIPT_EXPR_H
#define KORVA_GAME_SCRIPT_SCRIPT_EXPR_H

#include <cstdint>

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

#endif
