// Expression values: the value stack every evaluation runs on, the operator
// table (written forms, precedences, associativity, operand types) and the
// clamped integer power of "**".
#include <cmath>

#include "game/app/app.h"
#include "game/script/script_local.h"

// Supplies the shared evaluation state and the operator rules that the expression compiler works
// by. Operator text becomes a code, and the code is the row number in the table, so rows and codes
// must stay in step. Precedence and associativity lookups then decide when a waiting operator is
// written out. ExprEvalPlayer serves here only to name the player when the stack overflows.
ExprValueStack ExprStack = {-1, {}, {}};
Player *ExprEvalPlayer = nullptr;

namespace {

// One operator of the table, by code.
struct ExprOpInfo {
  // Higher binds tighter. Operators of equal precedence group from the left unless rightAssoc is
  // set, so 10 - 4 - 3 is 3, not 9.
  int8_t precedence;
  int8_t rightAssoc;
  int8_t intsOnly;
};

// clang-format off
constexpr ExprOpInfo kOps[] = {
  {0, 0, 0},    // 0: no operator
  {8, 0, 0},    // 1 =
  {8, 0, 0},    // 2 !=
  {10, 0, 0},   // 3 >
  {10, 0, 0},   // 4 <
  {10, 0, 0},   // 5 >=
  {10, 0, 0},   // 6 <=
  {9, 0, 0},    // 7 (a, b)
  {9, 0, 0},    // 8 (a, b]
  {9, 0, 0},    // 9 [a, b)
  {9, 0, 0},    // 10 [a, b]
  {3, 0, 0},    // 11 &&
  {1, 0, 0},    // 12 ||
  {14, 1, 0},   // 13 !
  {2, 0, 0},    // 14 ^^
  {13, 0, 0},   // 15 **
  {6, 0, 1},    // 16 &
  {4, 0, 1},    // 17 |
  {5, 0, 1},    // 18 ^
  {14, 1, 0},   // 19 prefix -
  {7, 1, 1},    // 20 := var
  {7, 1, 0},    // 21 := fvar
  {14, 1, 1},   // 22 ~
  {11, 0, 0},   // 23 +
  {11, 0, 0},   // 24 -
  {12, 0, 0},   // 25 *
  {12, 0, 0},   // 26 /
  {12, 0, 1},   // 27 %
  {15, 0, 0},   // 28 (
  {15, 0, 0},   // 29 )
};
// clang-format on
constexpr int kOpCount = (int)(sizeof kOps / sizeof kOps[0]);

const ExprOpInfo *OpInfo(int code) { return code >= 1 && code < kOpCount ? &kOps[code] : nullptr; }

}  // namespace

void ExprStackOverflow() {
  LibErrorSet("Expression stack overflow.");
  // Which player's expression overflowed: its name and id, its state and its
  // character's definition file.
  if (const Player *p = ExprEvalPlayer; p && Game) {
    TextFormat(GameErrorText(), kErrorTextSize, "Player %s (%i) in state %i", p->Name, p->Id, p->StateNo);
    const CharList &list = Game->charList;
    const int index = p->Char ? p->Char->RosterIndex : -1;
    char file[kPathMax];
    // The file is named only when the roster index is in range and the path can be joined; a
    // player without a Char has index -1 and gets no file name.
    if (list.roster && index >= 0 && index < list.count &&
        PathJoin(list.roster[index].folder, list.roster[index].defFile, file, sizeof file))
      TextAppendF(GameErrorText(), kErrorTextSize, " of %s", file);
  }
  ErrorExit();
}

// Judges by the text alone: a minus is always kExprOpSub and := always kExprOpAssignVar, and
// ExprCompileTokens changes them to negation or the fvar form from what came before.
int ExprOpParse(const char *text) {
  if (!text) return 0;
  const char next = text[0] ? text[1] : 0;
  switch (text[0]) {
    case '!': return next == '=' ? kExprOpNotEqual : kExprOpNot;
    case '&': return next == '&' ? kExprOpAnd : kExprOpBitAnd;
    case '|': return next == '|' ? kExprOpOr : kExprOpBitOr;
    case '^': return next == '^' ? kExprOpXor : kExprOpBitXor;
    case '*': return next == '*' ? kExprOpPow : kExprOpMul;
    case '<': return next == '=' ? kExprOpLessEqual : kExprOpLess;
    case '>': return next == '=' ? kExprOpGreaterEqual : kExprOpGreater;
    case ':': return next == '=' ? kExprOpAssignVar : 0;
    case '=': return kExprOpEqual;
    case '%': return kExprOpMod;
    case '(': return kExprOpOpen;
    case ')': return kExprOpClose;
    case '+': return kExprOpAdd;
    case '-': return kExprOpSub;
    case '/': return kExprOpDiv;
    case '~': return kExprOpBitNot;
    default: return 0;
  }
}

int ExprOpPrecedence(int code) {
  const ExprOpInfo *op = OpInfo(code);
  return op ? op->precedence : 0;
}

int ExprOpIsRightAssoc(int code) {
  const ExprOpInfo *op = OpInfo(code);
  return op ? op->rightAssoc : 0;
}

int ExprOpAcceptsType(int code, int mode) {
  const ExprOpInfo *op = OpInfo(code);
  if (!op) return 0;
  // Mode 1 takes every known operator, mode 2 refuses the intsOnly ones such as %, and other modes
  // take none.
  if (mode == 1) return 1;
  return mode == 2 && !op->intsOnly;
}

int ExprIntPow(int32_t base, int32_t exponent, int32_t *result) {
  const double value = std::pow((double)base, (double)exponent);
  // Both limits are tested before the cast, since converting an out-of-range double to an int is
  // undefined. Base 2 with exponent 31 clamps to 2147483647 and returns 1, base -2 with 31 just
  // fits and returns 0, and base 2 with -1 truncates to 0.
  if (value > 2147483647.0) {
    *result = INT32_MAX;
    return 1;
  }
  if (value < -2147483648.0) {
    *result = INT32_MIN;
    return -1;
  }
  *result = (int32_t)value;
  return 0;
}
