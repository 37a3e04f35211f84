// script_local.h: what the script folder's own files share and no other
// folder calls: the trigger vocabulary tables the trigger compiler reads (and
// the later evaluator switches over), small helpers of the compilers and the
// evaluator, the readers the controller and statedef parsers share, the
// parse, run and free functions of the controllers' parameter blocks, and
// the controller families' registrations.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_LOCAL_H
#define KORVA_GAME_SCRIPT_SCRIPT_LOCAL_H

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "game/script/script.h"

// ============================================================================
// Trigger vocabulary
// ============================================================================

// What a trigger pushes.
enum TrigValueKind : uint8_t {
  kTrigValueInt,
  kTrigValueFloat,
  kTrigValueBool,      // a comparison result, 0 or 1
  kTrigValueByName,    // int or float as its sub-table entry says (gethitvar, const)
  kTrigValueAsArgument,  // the kind of the value it hands on (abs, ifelse, cond)
  kTrigValueReserved,  // compiles for no argument (stagevar)
};

// What the text after a trigger's name holds.
enum TrigArgShape : uint8_t {
  kTrigShapeNone,        // nothing
  kTrigShapeOptionalId,  // nothing, or "(id)", which gives the code in `variant`
  kTrigShapeArgs1,       // "(v)": one expression, its tokens before the trigger's
  kTrigShapeArgs2,       // "(a, b)"
  kTrigShapeArgs3,       // "(a, b, c)"
  kTrigShapeCond,        // "(c, a, b)": three expressions kept in the token
  kTrigShapeComponent,   // a component letter x, y (or z)
  kTrigShapeGetHitVar,   // "(name)" of the get-hit list
  kTrigShapeConst,       // "(name)" of the character constants
  kTrigShapeStageVar,    // "(name)", always refused
  kTrigShapeElemCompare, // "= n [, suffix]" (animelem)
  kTrigShapeModulo,      // "= d, suffix" (timemod)
  kTrigShapeProjCompare, // "= v [, suffix]" (projhit, projguarded, projcontact)
  kTrigShapeCommand,     // "= "label"" or "!= "label""
  kTrigShapeNameText,    // "= "text""
  kTrigShapeStateLetter, // "= S" (S, C, A, L)
  kTrigShapeMoveLetter,  // "= A" (I, A, H)
  kTrigShapeTeamMode,    // "= single" (single, simul, turns)
  kTrigShapeHitAttr,     // "= SCA, NA" (a hit attribute)
};

// What the rest of a word after a prefix name means.
enum TrigNameRest : uint8_t {
  kTrigRestNone,     // the name is matched whole
  kTrigRestWinKind,  // "", "ko...", "ti...": Arg3 TrigWinKind
  kTrigRestProjId,   // digits: Arg3 the projectile id, 0 (any) when none
};

// One row of the vocabulary. Names are lower case and unique.
struct TrigVocabEntry {
  const char *name;
  int16_t code;          // TrigCode
  uint8_t value;         // TrigValueKind
  uint8_t shape;         // TrigArgShape
  uint8_t oldCompare;    // 1: the value is tested with the comparison written after it (CmpOp,
                         // Arg1, Arg2) and the result pushed; rows of one code agree
  uint8_t redirectable;  // 1: a redirection changes what it reads; 0: the same for every player
  uint8_t rest;          // TrigNameRest: a prefix row takes the rest of the word
  int16_t variant;       // kTrigShapeOptionalId: the code with "(id)"; otherwise Arg3 (the body forms)
  uint32_t minVersion;   // the character's EngineVersion it needs (packed); 0 any
};

extern const TrigVocabEntry TrigVocab[];
extern const int TrigVocabCount;

// A redirection word.
struct TrigRedirEntry {
  const char *name;
  int32_t kind;        // TrigRedirKind
  int32_t takesArg;    // 1: "(expr)" may follow; 0: a "," must follow at once
  int32_t required;    // 1: the argument must be written
  int32_t dflt;        // the argument when not written
};
extern const TrigRedirEntry TrigRedirs[];
extern const int TrigRedirCount;

// A get-hit variable name of gethitvar.
struct TrigGetHitVarEntry {
  const char *name;
  int32_t index;    // TrigGetHitVarIndex
  int32_t isFloat;
};
extern const TrigGetHitVarEntry TrigGetHitVars[kGetHitVarCount];

// A component letter.
struct TrigComponentEntry {
  char letter;            // lower case
  int32_t component;      // TrigComponent
  int32_t beforeCompat;   // 1: only characters older than the compatibility version
};
extern const TrigComponentEntry TrigComponents[];
extern const int TrigComponentCount;

// A letter or word a comparison trigger tests against, with its code.
struct TrigWordEntry {
  const char *word;  // lower case
  int32_t code;
};
extern const TrigWordEntry TrigStateLetters[];  // s, c, a, l
extern const TrigWordEntry TrigMoveLetters[];   // i, a, h
extern const TrigWordEntry TrigTeamModes[];     // single, simul, turns
extern const int TrigStateLetterCount, TrigMoveLetterCount, TrigTeamModeCount;

// The row of a lower-case word of len characters: the exact name, else a
// prefix row whose name the word begins with; null for none.
const TrigVocabEntry *TrigVocabFind(const char *word, int len);
// The oldCompare column of the rows of a trigger code (false for a code no row has).
bool TrigTakesOldCompare(int code);
// The word's code in a letter or word table (compared ignoring case), or -1.
int TrigWordFind(const TrigWordEntry *table, int count, const char *word, int len);

// The player whose expression ExprEval is running, null outside one (main
// thread only, like the value stack): the fatal overflow of the stack names it.
extern Player *ExprEvalPlayer;

// ============================================================================
// Compiler helpers
// ============================================================================

constexpr int kTrigWordMax = 255;   // longest trigger word, gethitvar, const or stagevar name
constexpr int kTrigLabelMax = 63;   // longest command label
constexpr int kExprNestMax = 64;    // sub-expressions within sub-expressions of one text

inline bool ScriptIsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
inline bool ScriptIsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool ScriptIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char ScriptUpper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }
inline bool ScriptIsWordChar(char c) { return ScriptIsLetter(c) || ScriptIsDigit(c) || c == '_'; }
inline const char *ScriptSkipBlanks(const char *p) {
  while (ScriptIsBlank(*p)) p++;
  return p;
}
// A compile failure without a library message of its own. After a failed
// compile the library text holds only what that compile wrote (possibly
// nothing), so an inner message can stand before the outer "Died parsing".
inline int ScriptQuietFail() {
  LibErrorText[0] = 0;
  return 0;
}
// A base-10 int with an optional "-" at p, saturating; *end after it.
int32_t ScriptReadInt(const char *p, const char **end);
// ExprCompile over an expression that may hold a default (a copy of another
// key's tokens): on success what expr held is freed and replaced, on failure
// it is kept. A null text gives 1 and keeps it.
int ParamCompileOver(const char *text, Expr *expr, CharDef *def, const char **end, int expected);

// A decimal int as the state files write numbers: leading blanks skipped, an
// optional sign, then the leading digits (0 when there are none); saturating.
inline int32_t ScriptReadDecimal(const char *p) {
  p = ScriptSkipBlanks(p);
  if (*p == '+') p++;
  const char *end = nullptr;
  return ScriptReadInt(p, &end);
}

// ============================================================================
// Evaluation helpers
// ============================================================================

// What a trigger code read: an int or a float (kindFloat), or none.
struct TrigResult {
  int32_t i;
  float f;
  bool kindFloat;
  bool none;
  bool negate;  // the projectile contact triggers: the comparison inverted
  bool done;    // pushed as it is, without the old-style comparison
};
// The value of token's code read of p (the player after redirection) for
// the evaluating player eval; its stack arguments popped.
void TrigValue(Player *eval, Player *p, bool redirected, const TrigToken *token, TrigResult *r);
// The relations a trigger reads; null when absent.
Player *TrigParentOf(const Player *p);
Player *TrigOpponentOf(const Player *p);
Player *TrigPartnerOf(const Player *p);
Player *TrigSecondOpponentOf(const Player *p);
Player *TrigSideLeaderOf(Player *eval, const Player *p);
// The malformed-expression fatal exit naming player.
[[noreturn]] void ExprEvalMalformedExit(const Player *player);

// Frees the trigger tokens among count compiled tokens.
void ExprTokensFree(ExprValue *values, const uint8_t *types, int count);

// Runs a clean-up at the end of a scope unless dismissed: the compilers'
// failure paths (and a fatal exit unwinding through a test hook) free what
// they hold this way.
template <typename F>
struct ScriptCleanup {
  F run;
  bool armed = true;
  explicit ScriptCleanup(F f) : run(std::move(f)) {}
  ~ScriptCleanup() {
    if (armed) run();
  }
  void Dismiss() { armed = false; }
  ScriptCleanup(const ScriptCleanup &) = delete;
  ScriptCleanup &operator=(const ScriptCleanup &) = delete;
};

// ============================================================================
// Expression, parameter and statedef readers
// ============================================================================

// The postfix tokens of text into values/types (at most max): their number,
// 0 on failure (nothing left allocated), -1 for a null text.
int ExprCompileTokens(const char *text, ExprValue *values, uint8_t *types, CharDef *def, int max,
                      const char **end, int expected);
// The "postype" key of the text's current group into *posType: 1 when it is
// absent (*posType kept) or names a position type; 0 with "Illegal postype:
// <value>" in the game error text.
int ParamGetPosType(TxtParse *text, int32_t *posType);
// Reads "type" and the type's own keys of the current group into ctrl. 1, or
// 0 (a missing "type" writes no message of its own); what ctrl took is freed
// by SCtrlFree.
int SCtrlParseBody(TxtParse *text, SCtrl *ctrl, CharDef *def);
// Parses the statedef group text is positioned on (header: its header line)
// into *out, which the call fills whole. 1 with the text's current group
// restored, or 0 with the message in the game error text and *out freed.
int StateDefParse(TxtParse *text, StateDef *out, const char *header, CharDef *def);

// ============================================================================
// Trigger compiler and evaluation helpers
// ============================================================================

// Looks up the label that starts at text (after its opening quote) among
// def's command names, case-sensitively: 1 with its label number in Arg1 and
// *end on the closing quote; 0 for an empty text (no message) or an unknown
// or over-long label ("Undefined command label: ..." in the game error text).
int TrigFindCommandLabel(const char *text, TrigToken *token, CharDef *def, const char **end);
// Reads an old-style comparison suffix ("= v", ">= v", "v", "[a, b)", ...)
// into CmpOp and Arg1/Arg2. 1 with *end after it, 0 when there is none, -1
// for an interval without its closing bracket (the compile fails).
int TrigParseCompareSuffix(const char *text, TrigToken *token, const char **end);
// Frees the token and all it owns (its redirection, text or cond arguments). Null ignored.
void TrigTokenFree(TrigToken *token);
// Copies source into dest (uninitialised) with copies of its own of the
// redirection, the name text and cond's arguments. Fatal when out of memory.
void TrigTokenClone(TrigToken *dest, const TrigToken *source);
// Pops an argument: an ExprEvalResult (1 int, 2 float truncated with a
// warning for player when given, 3 none as 0). Empty stack: TrigStackUnderflow.
int TrigPopInt(Player *player, int32_t *out);
// Pops an argument as a float: 2, or 3 for none (0.0).
int TrigPopFloat(float *out);
// "Fatal: Expression stack underflow." and the fatal exit.
[[noreturn]] void TrigStackUnderflow();
// The trigger-argument reader: each argument's tokens appended to
// values/types (at most max in all, *tokens receives the total). The number
// of arguments read.
int TrigParseArgs(const char *text, const char *format, CharDef *def, const char **end, ExprValue *values,
                  uint8_t *types, int *tokens, int max);
// Up to three expressions ("nnn:)") into a new array of as many Expr
// (*array; null when none was read): their number.
int TrigParseCondArgs(const char *text, CharDef *def, const char **end, Expr **array);

// ============================================================================
// Controller parameter blocks: read, run and free
// ============================================================================

// The value of the key prefix + key in the text's current group, or null.
const char *SCtrlGetPrefixedKey(TxtParse *text, const char *prefix, const char *key);
// Reads PlaySnd's keys of the text's current group into the zero-filled
// block, compiling against def. 1, or 0 when "value" is absent or a value
// does not compile; what the block holds is freed by SCtrlPlaySndFree.
int SCtrlPlaySndParse(TxtParse *text, SCtrlPlaySndParams *block, CharDef *def);
// Evaluates every expression for player, then plays the sample when sound is
// on (the warnings of bad channels, groups and numbers on the way). Null ignored.
void SCtrlPlaySndApply(const SCtrlPlaySndParams *block, Player *player);
// Frees the block's expressions (not the block). Null ignored.
void SCtrlPlaySndFree(SCtrlPlaySndParams *block);

// Reads the Projectile keys, its hit definition and its optional trail
// ("afterimage." keys) into the zero-filled block: 1, or 0 with the game
// error text set.
int SCtrlProjectileParse(TxtParse *text, SCtrlProjectileParams *block, CharDef *def);
// Builds a projectile for the running player and launches it into owner's
// list: its slot there, or -1.
int SCtrlProjectileApply(const SCtrlProjectileParams *block, StateRelations *relations, Player *owner,
                         Player *player);
// Frees what the block holds and its trail block.
void SCtrlProjectileFree(SCtrlProjectileParams *block);
// Reads the HitOverride keys ("attr", "stateno", "time", "forceair"): 1 or 0.
int SCtrlHitOverrideParse(TxtParse *text, SCtrlHitOverrideParams *block, CharDef *def);
// Writes one hit-override slot of the player from the block.
void SCtrlHitOverrideApply(HitOverrideSlot *slot, Player *player, const SCtrlHitOverrideParams *block);
// Reads the palette-effect keys ("palfx." before each with prefixed set) into
// the block, keeping its target. 1, or 0 when a value does not compile or a
// list has the wrong number of values or text after it.
int SCtrlPalFXParse(SCtrlPalFXParams *block, TxtParse *text, CharDef *def, int prefixed);
// Writes *effect from the block for player (null: no warnings); the block's
// target sends it to the background's or the screen's effect instead. 1.
int SCtrlPalFXApply(Player *player, PalFX *effect, const SCtrlPalFXParams *block);
void SCtrlPalFXFree(SCtrlPalFXParams *block);  // the thirteen expressions; null ignored
// Reads the five shake keys, each prefix + name, into the block. 1, or 0 at
// the first value that does not compile.
int SCtrlEnvShakeParse(const char *prefix, TxtParse *text, SCtrlEnvShakeParams *block, CharDef *def);
// Writes the six words of *shake from the block, evaluated for player
// (null: no warnings, the amplitude unscaled). 1.
int SCtrlEnvShakeApply(Player *player, const SCtrlEnvShakeParams *block, EnvShakeState *shake);
void SCtrlEnvShakeFree(SCtrlEnvShakeParams *block);  // the five expressions; null ignored
// Reads the four Pause keys into the block (each slot freed and reset to its
// default first). 1, or 0 when a value does not compile.
int SCtrlPauseParse(TxtParse *text, SCtrlPauseParams *block, CharDef *def);
// The Pause keys (time defaulting to 30), then the SuperPause's own. 1 or 0.
int SCtrlSuperPauseParse(TxtParse *text, SCtrlSuperPauseParams *block, CharDef *def);
void SCtrlPauseFree(SCtrlPauseParams *block);            // four expressions; null ignored
void SCtrlSuperPauseFree(SCtrlSuperPauseParams *block);  // thirteen expressions; null ignored
// Starts the match's pause of index (PauseIndex) from the block, evaluated for
// player, with the player's move time for it. 1.
int SCtrlPauseApply(Player *player, const SCtrlPauseParams *block, int index);

// ============================================================================
// Controller type registrations
// ============================================================================

struct SCtrlTypeRow;

// Reads the type's keys of the current group into ctrl: its Params and, for a
// type with a block, ctrl->Block (allocated zero-filled before the call; a
// type without a block size may make one of its own there). 1 or 0.
using SCtrlParseFn = int (*)(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *row, CharDef *def);
// Runs the controller: the result bits of the controller run.
using SCtrlApplyFn = int (*)(Player *player, SCtrl *ctrl, StateRelations *relations);
// Releases a block and all it holds.
using SCtrlBlockFreeFn = void (*)(void *block);
// The block free of a type whose block is a T freed by Free: Free, then the
// block itself.
template <class T, void (*Free)(T *)>
void SCtrlFreeBlockOf(void *block) {
  Free(static_cast<T *>(block));
  std::free(block);
}

// What a controller family registers for one of its keywords: the row is the
// keyword's whole definition, and the dispatch array is built from the rows.
// Keywords of one type number share blockSize, apply and freeBlock (SCtrlFree
// goes by the number).
struct SCtrlHandler {
  const char *keyword;         // lower case, unique among all families' rows
  int32_t type;                // type number (SCtrl Type, the key of a statedef's controller list),
                               // 0..999; SCtrlTypeCode names those that code elsewhere tests
  int32_t blockSize;           // bytes of the type's zero-filled block; 0 none
  SCtrlParseFn parse;          // null: nothing is read beyond "type"
  SCtrlApplyFn apply;          // null: runs as a null controller
  SCtrlBlockFreeFn freeBlock;  // null: the block is released with free
  const char *failText;        // appended to the game error text when parse fails; null none
};

// A family's registrations.
struct SCtrlFamily {
  const SCtrlHandler *handlers;
  int count;
};

// One keyword of the dispatch array: its type and the family row serving it.
struct SCtrlTypeRow {
  const char *keyword;
  int32_t type;
  const SCtrlHandler *handler;
};

// The dispatch array, one row per keyword, the families' rows in family
// order, built once (safe from any thread).
const SCtrlTypeRow *SCtrlTypeRows(int *count);
// The row of a lower-case keyword, or null.
const SCtrlTypeRow *SCtrlFindRow(const char *keyword);
// The first row of a type number that has a handler, or null.
const SCtrlHandler *SCtrlHandlerOfType(int type);

// How a key row fills its slots.
enum SCtrlKeyShape : int32_t {
  kSCtrlKeySingle = 0,   // one expression into the slot
  kSCtrlKeyPresent = 1,  // the slot becomes 1 when the key is present, else 0; the value is not read
  kSCtrlKeyPair = 2,     // "a, b" into the slot and the next (b may be left out); nothing may follow
};

// One generic slot (or two) a type reads from a key of its group.
struct SCtrlKeyRow {
  const char *key;
  int32_t slot;      // Params index
  int32_t expected;  // ExprExpect: kExprExpectInt or kExprExpectFloat
  int32_t required;  // 1: an absent key fails the controller (no message of its own)
  double dflt;       // the slot's constant when the key is absent (an int for kExprExpectInt)
  int32_t shape = kSCtrlKeySingle;  // SCtrlKeyShape
  double dflt2 = 0;                 // a pair's second slot's constant
};
// Reads the rows' keys of the current group into ctrl's slots, in row order:
// 1, or 0 at the first required key absent or value that does not compile
// (its compiler's message stands).
int SCtrlReadKeys(TxtParse *text, SCtrl *ctrl, CharDef *def, const SCtrlKeyRow *rows, int count);
template <int N>
int SCtrlReadKeys(TxtParse *text, SCtrl *ctrl, CharDef *def, const SCtrlKeyRow (&rows)[N]) {
  return SCtrlReadKeys(text, ctrl, def, rows, N);
}

// Renders a clipboard controller's message with its values for player into
// out (kClipboardFmtLimit + 1 bytes): each conversion printed into the room
// left, the text cut when full. Its length.
int SCtrlClipboardRender(Player *player, SCtrl *ctrl, char *out);

// The families' registrations (one table per family file).
extern const SCtrlFamily SCtrlClipboardFamily;
extern const SCtrlFamily SCtrlExplodFamily;  // explod, modifyexplod, removeexplod, explodbindtime
extern const SCtrlFamily SCtrlAfterImageFamily;  // afterimage, afterimagetime
extern const SCtrlFamily SCtrlStateFamily;
extern const SCtrlFamily SCtrlVarFamily;
extern const SCtrlFamily SCtrlLifePosFamily;  // life, power, position and velocity
extern const SCtrlFamily SCtrlBodyFamily;     // body, bounds and drawing
extern const SCtrlFamily SCtrlGetHitFamily;   // getting hit
extern const SCtrlFamily SCtrlSoundFamily;    // playsnd, stopsnd, sndpan
extern const SCtrlFamily SCtrlEffectFamily;   // animation, palette and screen effects
extern const SCtrlFamily SCtrlHitDefFamily;   // hitdef, reversaldef
extern const SCtrlFamily SCtrlPalFXFamily;    // palfx, bgpalfx, allpalfx
extern const SCtrlFamily SCtrlEnvShakeFamily; // envshake, fallenvshake
extern const SCtrlFamily SCtrlTargetFamily;   // targets and binds
extern const SCtrlFamily SCtrlHelperFamily;   // helper
extern const SCtrlFamily SCtrlPauseFamily;    // pause, superpause
extern const SCtrlFamily SCtrlProjectileFamily;   // projectile
extern const SCtrlFamily SCtrlHitOverrideFamily;  // hitoverride
// The families the dispatch array is built from, in order.
const SCtrlFamily *const *SCtrlFamilies(int *count);

// The sound-layer calls of the sound controllers, in one record so that a
// test can put recording stand-ins in their place (main thread only).
struct SCtrlSoundCalls {
  int (*ownerIsPlaying)(int owner);
  int (*prepareForOwner)(int owner, SndList *list, int group, int number);
  void (*setVolume)(int channel, int volume);
  void (*setPan)(int channel, int pan);
  void (*replay)(int channel);
  void (*stopOwner)(int owner);
  int (*findOwner)(int owner);
};
// The sound library's own functions unless a test replaced them.
extern SCtrlSoundCalls SCtrlSoundHook;

// A slot evaluated as the run conventions say: an int with the truncation
// warning, an int quietly, a float.
inline int32_t SCtrlInt(Player *player, const SCtrl *ctrl, int slot) {
  return ExprEvalInt(player, &ctrl->Params[slot], 1);
}
inline int32_t SCtrlQuietInt(Player *player, const SCtrl *ctrl, int slot) {
  return ExprEvalInt(player, &ctrl->Params[slot], 0);
}
inline float SCtrlFloat(Player *player, const SCtrl *ctrl, int slot) { return ExprEvalFloat(player, &ctrl->Params[slot]); }

#endif
