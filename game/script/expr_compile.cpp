// The expression compiler: infix text into postfix tokens, once, when a
// character loads. Numbers and operators are read here; every word is a
// trigger reference handed to the trigger compiler, which returns its tokens.
// A single number folds into a constant that evaluates without the stack.
//
// Runs on the loading thread. Messages go into that thread's LibErrorText;
// after a failed compile it holds only what this compile wrote (possibly
// nothing), so a nested failure's message can stand before "Died parsing".
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

constexpr int kOpStackMax = 64;  // operators waiting at once

// What the previous token was.
enum PrevKind {
  kPrevStart,
  kPrevNumber,
  kPrevOperator,
  kPrevInterval,
  kPrevTrigger,
  kPrevGroup,  // a closed parenthesised sub-expression
};

// How deeply the compile calls of this thread nest (parentheses, trigger and
// redirection arguments): bounded so that no text can exhaust the stack.
thread_local int NestDepth = 0;

struct NestGuard {
  NestGuard() { NestDepth++; }
  ~NestGuard() { NestDepth--; }
  NestGuard(const NestGuard &) = delete;
  NestGuard &operator=(const NestGuard &) = delete;
};

int Quiet() { return ScriptQuietFail(); }

bool BeginsNumber(const char *p) {
  if (ScriptIsDigit(p[0])) return true;
  if (p[0] == '.') return ScriptIsDigit(p[1]);
  if (p[0] == '-') return ScriptIsDigit(p[1]) || (p[1] == '.' && ScriptIsDigit(p[2]));
  return false;
}

// The number at p: an int, or a float when its integer part is followed by a
// "." (or there is none). Ints saturate; a float is the nearest single
// precision value, so one past the finite range is an infinity (and never
// the not-given marker, minus the largest finite float).
const char *ReadNumber(const char *p, ExprValue *value, uint8_t *type) {
  const char *end = nullptr;
  const int32_t whole = ScriptReadInt(p, &end);
  if (*end != '.') {
    value->i = whole;
    *type = kExprInt;
    return end;
  }
  char *stop = nullptr;
  double d = std::strtod(p, &stop);
  if (!(d == d)) d = 0.0;
  value->f = (float)d;
  *type = kExprFloat;
  return stop;
}

bool IsPrefixOp(int code) { return code == kExprOpNot || code == kExprOpNegate || code == kExprOpBitNot; }
bool IsAssignOp(int code) { return code == kExprOpAssignVar || code == kExprOpAssignFVar; }
bool IsIntervalOp(int code) { return code >= kExprOpInOpen && code <= kExprOpInClosed; }
bool IsEqualityOp(int code) { return code == kExprOpEqual || code == kExprOpNotEqual; }

int OpLength(int code) {
  switch (code) {
    case kExprOpNotEqual:
    case kExprOpGreaterEqual:
    case kExprOpLessEqual:
    case kExprOpAnd:
    case kExprOpOr:
    case kExprOpXor:
    case kExprOpPow:
    case kExprOpAssignVar:
      return 2;
    default:
      return 1;
  }
}

// The operators that take two values off the stack.
bool IsBinaryOp(int code) {
  return (code >= kExprOpEqual && code <= kExprOpLessEqual) || code == kExprOpAnd || code == kExprOpOr ||
         (code >= kExprOpXor && code <= kExprOpBitXor) || IsAssignOp(code) || (code >= kExprOpAdd && code <= kExprOpMod);
}

// Counts the stack depth the postfix list reaches: valid when every token
// finds its operands and exactly one value remains.
bool PostfixIsValid(const ExprValue *values, const uint8_t *types, int count) {
  int depth = 0;
  for (int i = 0; i < count; i++) {
    switch (types[i]) {
      case kExprInt:
      case kExprFloat:
        depth++;
        break;
      case kExprTrigger:
        depth -= TrigArity(values[i].trig->Code);
        if (depth < 0) return false;
        depth++;
        break;
      case kExprOperator: {
        const int op = values[i].i;
        if (IsIntervalOp(op)) {
          if (depth < 3 || i + 1 >= count || types[i + 1] != kExprOperator || !IsEqualityOp(values[i + 1].i))
            return false;
          depth -= 2;
          i++;  // its = or !=
        } else if (IsPrefixOp(op)) {
          if (depth < 1) return false;
        } else if (IsBinaryOp(op)) {
          if (depth < 2) return false;
          depth--;
        } else {
          return false;
        }
        break;
      }
      default:
        return false;
    }
  }
  return depth == 1;
}

}  // namespace

int32_t ScriptReadInt(const char *p, const char **end) {
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  int64_t magnitude = 0;
  for (; ScriptIsDigit(*p); p++) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > ((int64_t)1 << 32)) magnitude = (int64_t)1 << 32;
  }
  *end = p;
  return UtilClampToInt(negative ? -magnitude : magnitude);
}

void ExprTokensFree(ExprValue *values, const uint8_t *types, int count) {
  for (int i = 0; i < count; i++)
    if (types[i] == kExprTrigger) {
      TrigTokenFree(values[i].trig);
      values[i].trig = nullptr;
    }
}

int ExprCompileTokens(const char *text, ExprValue *values, uint8_t *types, CharDef *def, int max, const char **end,
                      int expected) {
  if (!text) return -1;
  if (!text[0] || max <= 0) return Quiet();
  if (NestDepth >= kExprNestMax) {
    LibErrorSet("Expression nested too deeply: %s", text);
    return 0;
  }
  NestGuard nest;
  int n = 0;  // tokens in the output; their triggers are freed unless the compile succeeds
  ScriptCleanup cleanup([&] { ExprTokensFree(values, types, n); });
  int ops[kOpStackMax];
  int opCount = 0;
  int prev = kPrevStart;
  const char *p = text;

  auto append = [&](ExprValue value, uint8_t type) {
    if (n >= max) return false;
    values[n] = value;
    types[n] = type;
    n++;
    return true;
  };
  auto appendOp = [&](int code) {
    ExprValue value;
    value.i = code;
    return append(value, kExprOperator);
  };
  // The upper bound of an interval after its comma, the closing character,
  // then nothing but blanks before the end or a ")"; the interval operator
  // follows the bounds' tokens. open: the opening character.
  auto upperBound = [&](const char *afterComma, char open) {
    const char *stop = nullptr;
    const int got = ExprCompileTokens(afterComma, values + n, types + n, def, max - n, &stop, kExprExpectAny);
    if (got <= 0) return false;
    n += got;
    const char close = *stop;
    const char *after = ScriptSkipBlanks(close ? stop + 1 : stop);
    const int code = open == '[' ? (close == ')' ? kExprOpInClosedOpen : kExprOpInClosed)
                                 : (close == ')' ? kExprOpInOpen : kExprOpInOpenClosed);
    if ((close != ')' && close != ']') || (*after && *after != ')') || !appendOp(code)) {
      Quiet();
      return false;
    }
    prev = kPrevInterval;
    p = stop + 1;
    return true;
  };

  while (*p) {
    const char c = *p;
    if (end && c == ',') break;
    if (BeginsNumber(p) && prev != kPrevNumber && prev != kPrevTrigger && prev != kPrevGroup) {
      ExprValue value;
      uint8_t type;
      p = ReadNumber(p, &value, &type);
      if (!append(value, type)) return Quiet();
      prev = kPrevNumber;
      continue;
    }
    int code = ExprOpParse(p);
    if (code && code != kExprOpOpen && code != kExprOpClose) {
      const int length = OpLength(code);
      if (code == kExprOpSub && (prev == kPrevStart || prev == kPrevOperator)) code = kExprOpNegate;
      if (prev == kPrevOperator && !IsPrefixOp(code)) return Quiet();
      if (code == kExprOpAssignVar) {
        // Only a var or fvar of the player itself takes an assignment; its
        // index tokens stay as the left operand.
        if (prev != kPrevTrigger || n == 0 || types[n - 1] != kExprTrigger) return Quiet();
        TrigToken *var = values[n - 1].trig;
        if ((var->Code != kTrigVar && var->Code != kTrigFVar) || var->RedirKind != kTrigRedirNone) return Quiet();
        if (var->Code == kTrigFVar) code = kExprOpAssignFVar;
        if (opCount > 0 && ExprOpPrecedence(code) < ExprOpPrecedence(ops[opCount - 1]) &&
            !IsAssignOp(ops[opCount - 1]))
          return Quiet();
        TrigTokenFree(var);
        n--;
      }
      while (opCount > 0) {
        const int top = ops[opCount - 1];
        const int above = ExprOpPrecedence(top), here = ExprOpPrecedence(code);
        if (above < here || (above == here && ExprOpIsRightAssoc(code))) break;
        if (!appendOp(top)) return Quiet();
        opCount--;
      }
      if (opCount >= kOpStackMax) {
        LibErrorSet("Parser stack overflow error");
        ErrorExit();
      }
      ops[opCount++] = code;
      prev = kPrevOperator;
      p += length;
      continue;
    }
    if (c == '[') {
      if (prev != kPrevOperator || opCount == 0 || !IsEqualityOp(ops[opCount - 1])) return Quiet();
      const char *stop = nullptr;
      const int got = ExprCompileTokens(p + 1, values + n, types + n, def, max - n, &stop, kExprExpectAny);
      if (got <= 0) return 0;
      n += got;
      if (*stop != ',') return Quiet();
      if (!upperBound(stop + 1, '[')) return 0;
      continue;
    }
    if (c == '(') {
      if (prev == kPrevNumber) return Quiet();
      const char *stop = nullptr;
      const int got = ExprCompileTokens(p + 1, values + n, types + n, def, max - n, &stop, kExprExpectAny);
      if (got <= 0) return 0;
      n += got;
      if (*stop == ',') {
        if (opCount == 0 || !IsEqualityOp(ops[opCount - 1]) || prev == kPrevGroup) return Quiet();
        if (!upperBound(stop + 1, '(')) return 0;
        continue;
      }
      if (*stop != ')') return Quiet();
      prev = kPrevGroup;
      p = stop + 1;
      continue;
    }
    if (c == ')' || c == ']') {
      if (end) break;
      return Quiet();
    }
    if (ScriptIsWordChar(c)) {
      const char *stop = nullptr;
      const int got = TrigCompile(p, def, values + n, types + n, max - n, &stop);
      if (got <= 0) {
        // The trigger compiler's own library message (or a nested compile's)
        // stays in front.
        if (LibErrorText[0])
          LibErrorAppend("\nDied parsing %s", text);
        else
          LibErrorSet("Died parsing %s", text);
        return 0;
      }
      n += got;
      prev = kPrevTrigger;
      if (n > max) {
        LibErrorSet("Overabundance.");
        return 0;
      }
      p = stop;
      continue;
    }
    if (ScriptIsBlank(c)) {
      p++;
      continue;
    }
    return Quiet();
  }

  while (opCount > 0)
    if (!appendOp(ops[--opCount])) return Quiet();
  if (n == 0) return Quiet();
  if (n == 1 && types[0] == kExprInt && expected == kExprExpectFloat) {
    values[0].f = (float)values[0].i;
    types[0] = kExprFloat;
  } else if (n == 1 && types[0] == kExprFloat && expected == kExprExpectInt) {
    LibErrorSet("Expected int value and read float.");
    return 0;
  }
  if (!PostfixIsValid(values, types, n)) {
    LibErrorSet("Malformed expression encountered: %s", text);
    return 0;
  }
  if (end) *end = p;
  cleanup.Dismiss();
  return n;
}

int ExprCompile(const char *text, Expr *expr, CharDef *def, const char **end, int expected) {
  if (!text) return 1;
  ExprValue values[kExprTokenMax];
  uint8_t types[kExprTokenMax];
  const char *stop = nullptr;
  const int n = ExprCompileTokens(text, values, types, def, kExprTokenMax, end ? &stop : nullptr, expected);
  if (n <= 0) return 0;
  if (n == 1 && (types[0] == kExprInt || types[0] == kExprFloat)) {
    *expr = Expr{};
    expr->Value = values[0];
    expr->Type = types[0];
    expr->Count = kExprConstant;
  } else {
    ExprValue *ownValues = (ExprValue *)UtilMalloc((size_t)n * sizeof(ExprValue));
    uint8_t *ownTypes = (uint8_t *)UtilMalloc((size_t)n);
    if (!ownValues || !ownTypes) {
      std::free(ownValues);
      std::free(ownTypes);
      ExprTokensFree(values, types, n);
      return Quiet();
    }
    std::memcpy(ownValues, values, (size_t)n * sizeof(ExprValue));
    std::memcpy(ownTypes, types, (size_t)n);
    *expr = Expr{};
    expr->Values = ownValues;
    expr->Types = ownTypes;
    expr->Count = n;
  }
  if (def) def->ExprCount++;
  if (end) *end = stop;
  return 1;
}
