// script: the characters' script language: expressions, triggers, state
// controllers, statedefs and the per-tick state machine, and the input
// commands with their matching.
//
// Index of this file:
//   Expression values, value stack and operators
//   Expression compiler
//   Expression records: free, set, copy, scale, dump
//   Trigger compiler
//   Trigger evaluation and controller trigger tests
//   Parameter readers
//   Clipboard messages
//   Command definitions
//   Command input history and matching
//   Player control per tick
//   State controllers
//   Statedefs and state tables
//   State run and controller run
//   Explod controllers
//   AfterImage controllers
//   Hit definitions
//   Helpers
#ifndef KORVA_GAME_SCRIPT_SCRIPT_H
#define KORVA_GAME_SCRIPT_SCRIPT_H

#include "lib/core/core.h"
#include "game/players/players_types.h"
#include "game/script/script_types.h"

// Compiling (everything below but ExprStack, ExprEval and ExprDump) runs on
// the thread that loads the character, the main thread or the precache
// worker: it touches only the character, the constant tables and the calling
// thread's error texts. The expression compiler writes LibErrorText, the
// trigger compiler GameErrorText(); both are cut, never overrun.

// ============================================================================
// Expression values, value stack and operators
// ============================================================================

// The one value stack (main thread only); Top starts at -1.
extern ExprValueStack ExprStack;

// "Expression stack overflow." in the library error text, the player
// evaluating (its state and its character's file) in the game error text,
// then ErrorExit.
[[noreturn]] void ExprStackOverflow();
// Pushes value (32 raw bits) of kind type. A full stack is fatal
// (ExprStackOverflow). Inline: every step of an evaluation pushes or pops.
inline void ExprStackPush(uint32_t value, int type) {
  if (ExprStack.Top >= kExprStackSize - 1) ExprStackOverflow();
  ExprStack.Top++;
  ExprStack.Values[ExprStack.Top] = value;
  ExprStack.Types[ExprStack.Top] = type;
}
// 1 with the top entry removed, or 0 when the stack is empty (outputs untouched).
inline int ExprStackPop(uint32_t *value, int *type) {
  if (ExprStack.Top < 0) return 0;
  *value = ExprStack.Values[ExprStack.Top];
  *type = ExprStack.Types[ExprStack.Top];
  ExprStack.Top--;
  return 1;
}
// The ExprOp that text begins with, 0 for none. Never the derived codes (the
// intervals, prefix minus, the float assignment).
int ExprOpParse(const char *text);
// The operator's precedence (higher binds tighter); 0 outside 1..29.
int ExprOpPrecedence(int code);
// 1 for the right-associative operators: the prefix ones and the assignments.
int ExprOpIsRightAssoc(int code);
// 1 when the operator runs in mode: 1 all operands ints (or none), 2 a float
// among them. The ints-only operators refuse mode 2; codes outside 1..29 both.
int ExprOpAcceptsType(int code, int mode);
// base ** exponent (exponent >= 0) into *result: 0 exact, 1 clamped to
// INT_MAX, -1 clamped to INT_MIN. 0 ** 0 is 1, exact.
int ExprIntPow(int32_t base, int32_t exponent, int32_t *result);

// ============================================================================
// Expression compiler
// ============================================================================

// Compiles text into expr (expected: ExprExpect). A null text gives 1 and
// leaves expr untouched. 1 on success: expr's contents are replaced (free any
// token list it held first), the character's ExprCount grows by 1 and *end,
// when asked, receives where reading stopped (a ",", ")" or "]" ends the
// text then). 0 on failure, expr untouched. def may be null (no commands,
// the engine's version).
int ExprCompile(const char *text, Expr *expr, CharDef *def, const char **end, int expected);
// Evaluates expr for player: an ExprEvalResult; the value into *intOut or
// *floatOut (none gives *intOut 0).
int ExprEval(Player *player, const Expr *expr, int32_t *intOut, float *floatOut);
// The int of expr for player: a float truncated toward zero (with the
// on-screen truncation line when warnTrunc), none 0; malformed is fatal.
int32_t ExprEvalInt(Player *player, const Expr *expr, int warnTrunc);
// The int of expr for player as ExprEvalInt gives it without the warning,
// but 0 for a malformed expression too: for readers that never stop the match.
int32_t ExprEvalIntOrZero(Player *player, const Expr *expr);
// The float of expr for player: an int converted, none 0.0; malformed is fatal.
float ExprEvalFloat(Player *player, const Expr *expr);

// ============================================================================
// Expression records: free, set, copy, scale, dump
// ============================================================================

// Frees a token form's triggers and arrays; every form becomes the empty one.
void ExprFree(Expr *expr);
// ExprFree on every item of a table of Expr, then frees the table. Null ignored.
void ExprListFree(Table *list);
void ExprSetInt(Expr *expr, int32_t value);  // releases a token form first
void ExprSetFloat(Expr *expr, float value);
// Frees dest and copies source; a token copy gets arrays of its own but
// shares source's trigger tokens (only one of the two may be freed). 1, or 0
// with LibOutOfMemory set and dest empty.
int ExprCopy(Expr *dest, const Expr *source);
// ExprCopy, then every trigger token is cloned: dest owns all it holds. 1, or
// 0 when the arrays could not be allocated (dest empty, LibOutOfMemory set);
// a token that cannot be allocated is fatal ("Uh-oh. Alloc error").
int ExprClone(Expr *dest, const Expr *source);
// Multiplies by factor: a constant at once (an int becomes a float), a token
// list by two more tokens (factor, *). Fatal when the list cannot grow.
void ExprScale(Expr *expr, float factor);
// Divides by 2: an int constant truncating, a float one exactly, a token list
// by two more tokens (2, /), staying int for an int expression.
void ExprHalve(Expr *expr);
// Describes expr in the library error text: "<null>", the constant's value,
// or the tokens' values and kinds. player: for whom a constant is evaluated.
void ExprDump(const Expr *expr, Player *player);

// ============================================================================
// Trigger compiler
// ============================================================================

// Compiles the trigger reference at text: its argument tokens, then its
// trigger token, into values/types (at most max). The number written, or 0
// on failure (messages in the game error text; nothing left allocated).
// *end receives where reading stopped.
int TrigCompile(const char *text, CharDef *def, ExprValue *values, uint8_t *types, int max, const char **end);
// How many values the trigger takes from the value stack.
int TrigArity(int code);

// ============================================================================
// Trigger evaluation and controller trigger tests
// ============================================================================

// Main thread only, inside ExprEval.

// Pops the trigger's stack arguments and pushes its one value, read of the
// player the redirection names (eval itself without one); none when that
// player is absent.
void TrigEval(Player *eval, const TrigToken *token);
// 1 when a controller's triggers pass: every triggerall line (group -1) and
// every line of one of the groups 0..groups-1. A group without line 0 is fatal.
int TrigArrayTest(Table *triggers, Player *player, int groups);
// TrigArrayTest of a controller's Triggers, read from its trigOrder when it has one.
int TrigCtrlTest(const SCtrl *ctrl, Player *player);
// The truth of one trigger line (none counts as 0); malformed is fatal.
int TrigEvalBool(Player *player, const Expr *expr);

// ============================================================================
// Parameter readers
// ============================================================================

// List formats: one letter per expression ("n" any, "i" int, "f" float, as
// ExprExpect), then optionally ":" and the characters that may end the list.

// Marks of a value a definition left out ("n" in a float pair).
constexpr float kParamNotGivenFloat = -3.4028235e38f;  // minus the largest finite float
constexpr int32_t kParamNotGivenInt = INT32_MIN;

// The key of the text's current group into expr as an int: expr first becomes
// the constant dflt; a present value is compiled over it (its result given).
// An absent key gives 1; an empty value fails.
int ParamGetInt(const char *key, TxtParse *text, Expr *expr, CharDef *def, int32_t dflt);
int ParamGetFloat(const char *key, TxtParse *text, Expr *expr, CharDef *def, float dflt);
// Reads a list of expressions from text by format into exprs[0..count-1] (a
// null entry discards its expression): the number read. *end, when asked,
// receives where reading stopped. A null text gives 0.
int ParamGetExprListN(const char *text, const char *format, CharDef *def, const char **end, Expr *const *exprs,
                      int count);
template <typename... E>  // each an Expr *, or nullptr
int ParamGetExprList(const char *text, const char *format, CharDef *def, const char **end, E... exprs) {
  Expr *list[] = {static_cast<Expr *>(exprs)..., nullptr};
  return ParamGetExprListN(text, format, def, end, list, (int)sizeof...(exprs));
}
// Position types: p1 0, front 1, back 2, left 3, right 4, p2 5; -1 for any other.
int ParamParsePosType(const char *text);
// An AssertSpecial flag name (whole, case ignored): 1 with its scope (0 the
// match, 1 the player) and index, 0 for an unknown name.
int ParamParseAssertFlag(const char *text, int *scope, int *index);
// "[F|S]n": *fromFight 1 for F (the fight screen's animations), 0 for S,
// unchanged without a letter; the number into expr. 1, or 0 when the text is
// not one int expression. A null text gives 1.
int ParamParseAnimRef(const char *text, int *fromFight, CharDef *def, Expr *expr);
// "[F|S]group[, number]" likewise; a missing number keeps its expression.
int ParamParseSoundRef(const char *text, int *fromFight, CharDef *def, Expr *group, Expr *number);
// "a, b" of float expressions, either of them "n" for not given (-FLT_MAX);
// b may be left out. 1, or 0. A null text gives 1.
int ParamParseFloatPair(Expr *first, const char *text, Expr *second, CharDef *def);
// A hit attribute ("SCA, NA, SA"): state bits S 1, C 2, A 4 and attack code
// bits; -1 for a bad state letter. *end, when asked, receives where it stopped.
int ParamParseHitAttr(const char *text, const char **end);
// Hit flag letters into their bits (2 to start with; "-" clears it).
int ParamParseHitFlags(const char *text);

// ============================================================================
// Clipboard messages
// ============================================================================

// A quoted, printf-like message parsed into a new record (ClipboardMsgFree),
// or null with the reason in the game error text. Widths and precisions above
// kClipboardFmtLimit are cut to it.
ClipboardMsg *ClipboardMsgParse(const char *text);
void ClipboardMsgFree(ClipboardMsg *msg);  // null ignored
// The conversion at text (which begins with "%"): 0 invalid, 1 int, 2 float,
// 3 "%%"; *length receives its length through the letter.
int ClipboardFmtSpec(const char *text, int *length);
constexpr int kClipboardFmtLimit = 4095;  // the longest text a message renders into

// ============================================================================
// Command definitions
// ============================================================================

// Reads the [Defaults], [Remap] and every "command..." group of a parsed
// command file into set (which must be empty). 1, or 0 with the message in the
// game error text and set left empty; a null text counts as a file without
// commands. Safe on the precache worker: it touches only text and set.
int CmdSetLoad(TxtParse *text, CmdSet *set);
// Parses a command string into def's Elems (allocated; null for none) and
// ElemCount, taking the button letters a, b, c, x, y, z, s through remap.
// 1, or 0 (no message) for a malformed string or one of more than 256
// elements; def's elements are untouched then.
int CmdParseString(const char *string, CmdDef *def, const uint32_t remap[kCmdButtonLetters]);
// The key at text into *keys: the characters used (2 for a diagonal, else 1),
// or 0 when text does not begin with a key (*keys untouched).
int CmdParseKey(const char *text, const uint32_t remap[kCmdButtonLetters], uint32_t *keys);
// Frees the set's commands and names and empties it. Null ignored.
void CmdSetFree(CmdSet *set);
// Frees only the names (the trigger compiler's lookup table); Names becomes null.
void CmdSetFreeNames(CmdSet *set);

// ============================================================================
// Command input history and matching
// ============================================================================

// Appends an entry; when the ring is full the oldest is dropped.
void CmdBufferPush(CmdBuffer *buffer, int32_t word, int32_t tick, int32_t hold);
// The entry word of a button event: key bits, + release, + the made-up mark;
// 0 for a code without a button (0, or a slot of 12 and above).
int32_t CmdEventBits(int event);
// The key bits held in the button buffer (U, F, D, B, a..s); 0 for null.
int32_t CmdKeyStateBits(const InputButtonBuffer *buttons);
// Enters the tick's event (0 for none) into the history: 1 when an entry was
// added. Button presses wait for the first tick without an event.
int CmdBufferFeed(CmdBuffer *buffer, int event, const InputButtonBuffer *buttons, int32_t tick);
// 1 when the element matches the entry at index (hold elements test Held).
int CmdElemMatch(uint32_t elem, int index, const CmdBuffer *buffer);
// 1 when the command ends at the newest processed entry, within its time;
// *firstTick (optional) gets the tick of the entry of its first element. A
// command without elements never matches.
int CmdMatch(const CmdDef *def, const CmdBuffer *buffer, int32_t *firstTick);
// Runs the recogniser over the entries not processed yet, for the commands
// of set whose PassMask shares a bit with passMask: a label fires once per
// input sequence (timers[label] = buffer time, firedAt[label] = tick); held
// commands of one hold element are on (1) on every call while they match.
void CmdMatchAll(uint8_t timers[kPlayerCmdLabels], int32_t firedAt[kPlayerCmdLabels], CmdBuffer *buffer,
                 int32_t tick, int passMask, const CmdSet *set);

// ============================================================================
// Player control per tick
// ============================================================================

// Once per logic tick for each active player, before the state machines:
// takes one button event, runs the round's skip hooks, ages the command
// flags, feeds the history and recognises commands, then starts the built-in
// moves (walk, crouch, jump, air jump, guard) and shortens a lying player's
// recover time by key mashing.
void ControlPlayerUpdate(Player *player);

// ============================================================================
// State controllers
// ============================================================================

// The packed engine version the types of SCtrlVersionGate10 need (1.0).
constexpr uint32_t kSCtrlVersion10 = 0x1000000;
// The types only characters of version 1.0 or later may use.
extern const int32_t SCtrlVersionGate10[];
extern const int SCtrlVersionGate10Count;

// Parses the controller group text is positioned on into a new SCtrl added to
// list under (its Type, label). 1, or 0 with the reason in the game error text
// (nothing left allocated). def counts the compiled expressions.
int SCtrlParse(TxtParse *text, Table *list, int label, CharDef *def);
// The type number of a lower-case keyword, or -1 for none.
int SCtrlType(const char *keyword);
// 1 when a character of the packed version may use the type.
int SCtrlTypeVersionOk(int type, uint32_t version);
// Releases what ctrl owns (its triggers, parameters and block), not ctrl itself.
void SCtrlFree(SCtrl *ctrl);

// ============================================================================
// Statedefs and state tables
// ============================================================================

// The state table of the statedefs of a parsed state file. Null with the
// reason in the game error text ("Need at least one statedef" for none);
// nothing is left allocated.
StateTable *StateDefTableLoad(TxtParse *text, CharDef *def);
// Appends the statedefs of a further file. 1, or 0 (a text without
// statedefs writes no message of its own). The statedefs appended before a
// failure stay in the table, which still frees them.
int StateDefTableAppend(TxtParse *text, StateTable *table, CharDef *def);
void StateDefTableFree(StateTable *table);  // null ignored
// Fills *relations for a run of player's states.
void StateRelationsInit(StateRelations *relations, Player *player);

// ============================================================================
// State run and controller run
// ============================================================================

// Main thread only, inside the logic tick.

// Runs the player's current state: the entry settings when StateTime is 0
// outside hit pause, then the controllers with their persistence. 1 when a
// controller changed the state. More than 512 controllers is fatal.
int StateRun(Player *player);
// StateRunSpecialMask bits of StateRunSpecial.
enum StateRunSpecialMask : int32_t {
  kStateSpecialOwnTable = 1,    // look the state up in the player's own table even in a custom state
  kStateSpecialInOwn = 2,       // run while the player is in its own states
  kStateSpecialInCustom = 4,    // run while it is in a custom state
};
// Runs a special state's controllers (no entry settings, no persistence).
void StateRunSpecial(Player *player, int stateNo, int mask);
// The player enters the context's states; a different command set clears
// its command flags and becomes its own.
void StateSetOwnerContext(Player *player, StateOwnerContext context);
// The player leaves another character's states: its own command set again
// (its command flags cleared when the owner's was in use), Owner {-1, null...}.
void StateClearOwnerContext(Player *player);
// The context whose states the player runs now: Owner in a custom state,
// else one built from the player itself.
void StateGetOwnerContext(Player *player, StateOwnerContext *out);
// 1 when the player runs another character's states.
inline int StateInCustom(const Player *player) { return player->Owner.states != nullptr; }
// Sets the player's screen edges for this tick (ScreenEdgeLeft/Right) from the camera.
void StateScreenEdgeLimits(Player *player);
// Moves the player between its screen edges less its widths (the right edge
// wins when they overlap); a knocked-out player of game type 1 stays.
void StateKeepInScreen(Player *player);
// Moves the player inside the stage's bounds; a knocked-out player of game type 1 stays.
void StateClampToStage(Player *player);
// Recomputes ScreenX and ScreenY from the position, the draw offsets, the
// camera and the floor line, keeping a screen-bound player in the screen
// first; when none of those inputs changed, only the keeping runs.
void StateUpdateScreenPos(Player *player);
// One tick of the player's state machine. A state run stuck in a loop of
// state changes is fatal; Escape or a close request ends the re-running.
void StatePlayerTick(Player *player);
// Follows the parent or root the binding block names, for this tick.
void StateBindToTargetUpdate(Player *player);
// A dust puff under a landing or sliding player, every third round-state tick.
void StateGroundDust(Player *player);

// SCtrlResult bits of a controller run.
enum SCtrlResult : int32_t {
  kSCtrlResultStop = 1,     // stop running this state's controllers
  kSCtrlResultRemoved = 2,  // the player was removed
  kSCtrlResultChanged = 4,  // the state changed
};
// Runs the controller, then feeds the move learning when a command-tested
// controller changed the state of a player in its own states. Its result.
int SCtrlRun(Player *player, SCtrl *ctrl, StateRelations *relations);
// Executes the controller by its type: SCtrlResult bits. A type number no
// family gives is fatal ("PlayerSCtrlApplyElem not recognised").
int PlayerSCtrlApplyElem(Player *player, SCtrl *ctrl, StateRelations *relations);
// Test seam: when set, runs in place of the executor; a result below 0 goes
// on to the executor.
extern int (*SCtrlApplyHookForTests)(Player *player, SCtrl *ctrl, StateRelations *relations);
// 1 when the record exists and is Active.
inline int PlayerIsActive(const Player *player) { return player && player->Active; }

// ============================================================================
// Explod controllers
// ============================================================================

// Reads the keys of Explod (modify 0) or ModifyExplod (modify 1) from the
// text's current group into the zero-filled block, compiling against def. 1,
// or 0 when a value does not compile ("Illegal postype: ..." in the game
// error text for a bad postype); what the block holds is freed by SCtrlExplodFree.
int SCtrlExplodParse(SCtrlExplodParams *block, TxtParse *text, CharDef *def, int modify);
// Frees every expression of the block (not the block). Null ignored.
void SCtrlExplodFree(SCtrlExplodParams *block);

// ============================================================================
// AfterImage controllers
// ============================================================================

// Reads the AfterImage keys, each behind prefix ("" for the controller,
// "afterimage." in a projectile), into the zero-filled block, compiling
// against def. 1, or 0 when a value does not compile or a list has text left.
int SCtrlAfterImageParse(SCtrlAfterImageParams *block, TxtParse *text, const char *prefix, CharDef *def);
// (Re)starts the trail record with the block's values for the source
// animation; bad timings are mended, with a warning on player's line when
// there is a player. 1.
int SCtrlAfterImageApply(Player *player, const SCtrlAfterImageParams *block, AfterImage *record, AnimInst *source);
// Frees every expression of the block (not the block). Null ignored.
void SCtrlAfterImageFree(SCtrlAfterImageParams *block);

// ============================================================================
// Hit definitions
// ============================================================================

// Reads the HitDef keys of the text's current group into the zero-filled
// block (a ReversalDef's reversal attr is read before). 1, or 0 with the
// reason in the game error text or as the failing key's reader left it; what
// the block holds is freed by SCtrlHitDefFree.
int SCtrlHitDefParse(TxtParse *text, SCtrlHitDefParams *block, CharDef *def);
// Evaluates the block for player into *hitDef, replacing bad values with
// player warnings (none without a player). Always 1.
int SCtrlHitDefApply(const SCtrlHitDefParams *block, HitDef *hitDef, Player *player);
// Frees every expression of the block, its palette effect and both shakes (not the block).
void SCtrlHitDefFree(SCtrlHitDefParams *block);

// ============================================================================
// Helpers
// ============================================================================

// Reads the Helper keys of the text's current group into the zero-filled
// block. 1, or 0 with the reason in the game error text (or the failing
// compile's message); what the block holds is freed by SCtrlHelperFree.
int SCtrlHelperParse(TxtParse *text, SCtrlHelperParams *block, CharDef *def);
void SCtrlHelperFree(SCtrlHelperParams *block);  // the 21 expressions; null ignored

#endif
