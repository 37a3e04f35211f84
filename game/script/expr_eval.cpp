// Expression evaluation: a compiled expression runs for one player on the
// shared value stack. Numbers are pushed, each trigger token pushes its value,
// operators apply the language's type rules; division, remainder and power
// failures become warnings and a none value, a type mismatch or a malformed
// token list ends the program. Main thread only.
#include <cmath>
#include <cstring>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

// The value stack holds raw 32-bit words, so a float travels as its bit pattern: 1.0 is stored as
// 0x3F800000. Copying the bytes keeps the pattern exact without breaking the aliasing rules.
inline float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
inline uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Two's-complement wrapping arithmetic on 32-bit ints.
inline int32_t WrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t WrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t WrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
// Subtracting in unsigned gives INT_MIN back for INT_MIN, where a signed minus would overflow,
// which is undefined.
inline int32_t WrapNeg(int32_t a) { return (int32_t)(0u - (uint32_t)a); }

// One popped stack entry. AsF converts an int but reinterprets a float, while AsI returns the raw
// word whatever the type, so a caller must rule out a float before using AsI. PushNone stores zero
// bits, so its none reads as 0 through either.
struct Operand {
  uint32_t bits;
  int type;
  float AsF() const { return type == kExprFloat ? AsFloat(bits) : (float)(int32_t)bits; }
  int32_t AsI() const { return (int32_t)bits; }
};

inline bool Pop(Operand *out) { return ExprStackPop(&out->bits, &out->type) != 0; }
inline void PushInt(int32_t v) { ExprStackPush((uint32_t)v, kExprInt); }
inline void PushFloat(float v) { ExprStackPush(FloatBits(v), kExprFloat); }
inline void PushNone() { ExprStackPush(0, kExprNone); }

// The operator number goes to the game error text and the dump of the whole expression to the
// library error text; both must be written before ErrorExit.
[[noreturn]] void TypeMismatch(const Expr *expr, Player *player, int op) {
  TextFormat(GameErrorText(), kErrorTextSize, "Type mismatch detected: %d", op);
  ExprDump(expr, player);
  ErrorExit();
}

// Applies the interval operator op to the tested value below it; the "=" or
// "!=" token that follows is at *next, which is stepped past. false: malformed.
bool ApplyInterval(int op, const Operand &lo, const Operand &hi, const Expr *expr, int *next) {
  // The following token is checked before anything is popped, and *next moves only once the tested
  // value is in hand.
  const int at = *next + 1;
  if (at >= expr->Count || expr->Types[at] != kExprOperator ||
      (expr->Values[at].i != kExprOpEqual && expr->Values[at].i != kExprOpNotEqual))
    return false;
  // The tokens pushed x, lo, hi in that order and ApplyOperator has already taken hi and lo, so x
  // is now on top.
  Operand x;
  if (!Pop(&x)) return false;
  *next = at;
  // A none value stays none for "=" and "!=" alike, so "!=" does not turn it into true.
  if (x.type == kExprNone) {
    PushNone();
    return true;
  }
  bool in;
  // Three ints are compared as ints because floats lose exactness above 2^24: 16777217 would equal
  // 16777216. One float or none among them sends all three through AsF.
  if (x.type == kExprInt && lo.type == kExprInt && hi.type == kExprInt) {
    const int32_t v = x.AsI(), a = lo.AsI(), b = hi.AsI();
    in = (op == kExprOpInOpen || op == kExprOpInOpenClosed ? a < v : a <= v) &&
         (op == kExprOpInOpen || op == kExprOpInClosedOpen ? v < b : v <= b);
  } else {
    const float v = x.AsF(), a = lo.AsF(), b = hi.AsF();
    in = (op == kExprOpInOpen || op == kExprOpInOpenClosed ? a < v : a <= v) &&
         (op == kExprOpInOpen || op == kExprOpInClosedOpen ? v < b : v <= b);
  }
  // With x = 5, lo = 3, hi = 5 and the open-closed form, 3 < 5 and 5 <= 5 hold, so "=" pushes 1
  // and "!=" pushes 0.
  PushInt(expr->Values[at].i == kExprOpEqual ? in : !in);
  return true;
}

// Each path pushes exactly one value, which the balance check at the end of ExprEval relies on.
// The prefix operators read only b; a is then a filler 0.
void ApplyInt(Player *player, int op, int32_t a, int32_t b) {
  switch (op) {
    case kExprOpEqual: PushInt(a == b); return;
    case kExprOpNotEqual: PushInt(a != b); return;
    case kExprOpGreater: PushInt(a > b); return;
    case kExprOpLess: PushInt(a < b); return;
    case kExprOpGreaterEqual: PushInt(!(a < b)); return;
    case kExprOpLessEqual: PushInt(!(a > b)); return;
    case kExprOpAnd: PushInt(a != 0 && b != 0); return;
    case kExprOpOr: PushInt(a != 0 || b != 0); return;
    case kExprOpXor: PushInt((a != 0) != (b != 0)); return;
    case kExprOpNot: PushInt(b == 0); return;
    case kExprOpBitAnd: PushInt(a & b); return;
    case kExprOpBitOr: PushInt(a | b); return;
    case kExprOpBitXor: PushInt(a ^ b); return;
    case kExprOpBitNot: PushInt(~b); return;
    case kExprOpNegate: PushInt(WrapNeg(b)); return;
    case kExprOpAdd: PushInt(WrapAdd(a, b)); return;
    case kExprOpSub: PushInt(WrapSub(a, b)); return;
    case kExprOpMul: PushInt(WrapMul(a, b)); return;
    case kExprOpDiv:
      if (b == 0) {
        WarnPlayer(player, "Divison by zero");
        PushNone();
      } else {
        PushInt(b == -1 ? WrapNeg(a) : a / b);  // INT_MIN / -1 stays INT_MIN
      }
      return;
    case kExprOpMod:
      if (b == 0) {
        WarnPlayer(player, "Modulus by zero");
        PushNone();
      } else {
        // The remainder by -1 is 0 for every a, but computing INT_MIN % -1 is undefined, so it is
        // answered without dividing.
        PushInt(b == -1 ? 0 : a % b);
      }
      return;
    case kExprOpPow: {
      // A negative exponent leaves the ints: 2 ** -1 pushes the float 0.5, and 0 ** -1 pushes
      // infinity without a warning.
      if (b < 0) {
        const float r = (float)std::pow((double)a, (double)b);
        if (std::isnan(r)) {
          WarnPlayer(player, "Invalid exponentiation");
          PushNone();
        } else {
          PushFloat(r);
        }
        return;
      }
      int32_t r = 0;
      const int status = ExprIntPow(a, b, &r);
      // Clamping only warns; the limit is still pushed as the result. 2 ** 31 gives INT_MAX with
      // the warning.
      if (status == 1) WarnPlayer(player, "int exponentiation clamped to INT_MAX");
      if (status == -1) WarnPlayer(player, "int exponentiation clamped to INT_MIN");
      PushInt(r);
      return;
    }
    default: PushNone(); return;
  }
}

// Comparisons and logic push ints, arithmetic pushes floats. Remainder and the bitwise operators
// have no case here, as ApplyOperator checks the operator against float mode first.
void ApplyFloat(Player *player, int op, float a, float b) {
  switch (op) {
    case kExprOpEqual: PushInt(a == b); return;
    case kExprOpNotEqual: PushInt(!(a == b)); return;
    case kExprOpGreater: PushInt(a > b); return;
    case kExprOpLess: PushInt(a < b); return;
    // The negated test matters for NaN: a < b is false then, so this pushes 1, where a >= b would
    // push 0. The less-or-equal case behaves likewise.
    case kExprOpGreaterEqual: PushInt(!(a < b)); return;
    case kExprOpLessEqual: PushInt(!(a > b)); return;
    case kExprOpAnd: PushInt(a != 0.0f && b != 0.0f); return;
    case kExprOpOr: PushInt(a != 0.0f || b != 0.0f); return;
    case kExprOpXor: PushInt((a != 0.0f) != (b != 0.0f)); return;
    case kExprOpNot: PushInt(b == 0.0f); return;
    case kExprOpNegate: PushFloat(-b); return;
    case kExprOpAdd: PushFloat(a + b); return;
    case kExprOpSub: PushFloat(a - b); return;
    case kExprOpMul: PushFloat(a * b); return;
    case kExprOpDiv:
      if (b == 0.0f) {
        WarnPlayer(player, "Divison by zero");
        PushNone();
      } else {
        PushFloat(a / b);
      }
      return;
    case kExprOpPow: {
      const float r = (float)std::pow((double)a, (double)b);
      // A negative base with a fractional exponent, such as -8 ** 0.5, has no real result and
      // comes back as NaN. An overflow gives infinity, which is pushed as it is.
      if (std::isnan(r)) {
        WarnPlayer(player, "Invalid exponentiation");
        PushNone();
      } else {
        PushFloat(r);
      }
      return;
    }
    default: PushNone(); return;
  }
}

// Applies the operator token at *i. false: malformed.
bool ApplyOperator(Player *player, const Expr *expr, int *i) {
  const int op = expr->Values[*i].i;
  // The filler a is an int so that a prefix operator's mode depends on b alone. The right operand
  // was pushed last and so is popped first.
  Operand a{0, kExprInt}, b;
  if (!Pop(&b)) return false;
  const bool prefix = op == kExprOpNot || op == kExprOpNegate || op == kExprOpBitNot;
  if (!prefix && !Pop(&a)) return false;
  // The range test needs the interval codes to be adjacent in ExprOp. Intervals leave before the
  // type check because they settle mixed types themselves.
  if (op >= kExprOpInOpen && op <= kExprOpInClosed) return ApplyInterval(op, a, b, expr, i);
  // None does not count as a float, so none with an int runs in int mode as 0: none + 3 gives 3.
  const bool floatMode = a.type == kExprFloat || b.type == kExprFloat;
  if (!ExprOpAcceptsType(op, floatMode ? 2 : 1)) TypeMismatch(expr, player, op);

  // For both assignments a is the variable's index and b the value. The value is pushed even when
  // the store is refused, so an assignment can stand inside a larger expression.
  if (op == kExprOpAssignVar) {
    int32_t value = b.AsI();
    if (b.type != kExprInt) {
      value = 0;
      WarnPlayer(player, "Float truncated to int in var assignment");
    }
    const int32_t index = a.AsI();
    if (index >= 0 && index < kPlayerVars && player)
      player->Var[index] = value;
    else
      WarnPlayer(player, "Assignment to illegal variable ignored");
    PushInt(value);
    return true;
  }
  if (op == kExprOpAssignFVar) {
    const float value = b.type == kExprNone ? 0.0f : b.AsF();
    // A float index is truncated, so 2.9 selects FVar[2].
    const int32_t index = a.type == kExprFloat ? UtilTruncToInt(a.AsF()) : a.AsI();
    if (index >= 0 && index < kPlayerFVars && player)
      player->FVar[index] = value;
    else
      WarnPlayer(player, "Assignment to illegal variable ignored");
    PushFloat(value);
    return true;
  }
  if (floatMode)
    ApplyFloat(player, op, a.AsF(), b.AsF());
  else
    ApplyInt(player, op, a.AsI(), b.AsI());
  return true;
}

// Player and Game may both be null; zeros and an empty name then fill the message.
[[noreturn]] void Malformed(const Player *player) {
  LibErrorSet("%4i: Fatal: Player %s (%i) in state %i: malformed expression", Game ? Game->runtime.gameTime : 0,
              player ? player->Name : "", player ? player->Id : 0, player ? player->StateNo : 0);
  ErrorExit();
}

}  // namespace

// Runs the tokens in postfix order: 2, 3, + pushes 2 and 3, then replaces them with 5. Only the
// output matching the returned kind is written, except that none also sets *intOut to 0.
int ExprEval(Player *player, const Expr *expr, int32_t *intOut, float *floatOut) {
  if (expr->Count == 0) {
    *intOut = 0;
    return kExprEvalInt;
  }
  // A constant is answered from the record without touching the stack or the player.
  if (expr->Count == kExprConstant) {
    if (expr->Type == kExprInt) {
      *intOut = expr->Value.i;
      return kExprEvalInt;
    }
    if (expr->Type == kExprFloat) {
      *floatOut = expr->Value.f;
      return kExprEvalFloat;
    }
    return kExprEvalMalformed;
  }
  // Nested evaluations (a redirection's or a trigger's argument) name their
  // own player and give the outer one back.
  struct Subject {
    // The destructor restores the outer player on every return path, the malformed ones included.
    Player *outer = ExprEvalPlayer;
    explicit Subject(Player *p) { ExprEvalPlayer = p; }
    ~Subject() { ExprEvalPlayer = outer; }
  } subject(player);
  // A nested evaluation starts above the outer one's pending values, so the balance is measured
  // from here and not from -1.
  const int entryTop = ExprStack.Top;
  for (int i = 0; i < expr->Count; i++) {
    const ExprValue &v = expr->Values[i];
    switch (expr->Types[i]) {
      case kExprInt: ExprStackPush((uint32_t)v.i, kExprInt); break;
      case kExprFloat: ExprStackPush(FloatBits(v.f), kExprFloat); break;
      case kExprTrigger: TrigEval(player, v.trig); break;
      case kExprOperator:
        // i is passed by address because an interval also consumes the comparison token after it.
        if (!ApplyOperator(player, expr, &i)) {
          // Pop stops only at the bottom of the whole stack, so Top may already be below entryTop;
          // taking the smaller never raises it over removed entries.
          ExprStack.Top = entryTop < ExprStack.Top ? entryTop : ExprStack.Top;
          return kExprEvalMalformed;
        }
        break;
      default: ExprStack.Top = entryTop; return kExprEvalMalformed;
    }
  }
  // A well-formed list leaves exactly one value. Two numbers without an operator leave two, and
  // the surplus is dropped so the outer evaluation finds its own values on top.
  if (ExprStack.Top != entryTop + 1) {
    if (ExprStack.Top > entryTop) ExprStack.Top = entryTop;
    return kExprEvalMalformed;
  }
  Operand r{};  // the pop cannot fail: one value stands above entryTop
  Pop(&r);
  switch (r.type) {
    case kExprInt: *intOut = r.AsI(); return kExprEvalInt;
    case kExprFloat: *floatOut = AsFloat(r.bits); return kExprEvalFloat;
    case kExprNone: *intOut = 0; return kExprEvalNone;
    default: return kExprEvalMalformed;
  }
}

int32_t ExprEvalInt(Player *player, const Expr *expr, int warnTrunc) {
  int32_t i = 0;
  float f = 0.0f;
  switch (ExprEval(player, expr, &i, &f)) {
    case kExprEvalInt: return i;
    case kExprEvalFloat:
      // The warning goes by type, not by fraction, so 3.0 is reported as well as 2.9.
      if (warnTrunc && player && Game && Game->debugText)
        ClipboardAppend(Game->debugText, "%i Warning: expression truncated to integer:\nplayer %s (%i) in state %i: %f",
                        Game->runtime.gameTime, player->Name, player->Id, player->StateNo, (double)f);
      return UtilTruncToInt(f);
    case kExprEvalNone: return 0;
    default: Malformed(player);
  }
}

// The only one of these three readers that returns on a malformed expression; the other two end
// the program.
int32_t ExprEvalIntOrZero(Player *player, const Expr *expr) {
  int32_t i = 0;
  float f = 0.0f;
  const int kind = ExprEval(player, expr, &i, &f);
  return kind == kExprEvalFloat ? UtilTruncToInt(f) : kind == kExprEvalInt ? i : 0;
}

float ExprEvalFloat(Player *player, const Expr *expr) {
  int32_t i = 0;
  float f = 0.0f;
  switch (ExprEval(player, expr, &i, &f)) {
    case kExprEvalInt: return (float)i;
    case kExprEvalFloat: return f;
    case kExprEvalNone: return 0.0f;
    default: Malformed(player);
  }
}

// Gives code outside this file the same exit for a malformed result it meets itself.
void ExprEvalMalformedExit(const Player *player) { Malformed(player); }
