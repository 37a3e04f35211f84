// Expression records: freeing one or a whole list, overwriting one with a
// constant, shallow copies and deep clones (with the trigger tokens they own),
// scaled and halved variants that need no text, and the dump written before a
// type-mismatch exit. Also the freeing and cloning of trigger tokens, which
// the deep copies recurse through.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

// TrigTokenFree and TrigTokenClone both walk this many records in a cond token's Data.
constexpr int kCondArgs = 3;  // cond's arguments, kept in its token

// A fatal allocation failure, with the message the caller names.
[[noreturn]] void AllocFatal(const char *message) {
  LibOutOfMemory = 1;
  LibErrorSet("%s", message);
  ErrorExit();
}

// Grows a token list by an operand and an operator, keeping it one list.
void AppendOperation(Expr *expr, ExprValue operand, uint8_t operandType, int op) {
  // Tokens are in postfix order, so a pair added at the end applies to the whole result: a, b, +
  // becomes a, b, +, 0.5, *. The list must already be a token form with arrays of its own.
  const int count = expr->Count + 2;
  ExprValue *values = (ExprValue *)std::realloc(expr->Values, (size_t)count * sizeof(ExprValue));
  // Stored at once, because a successful realloc has already released the old block.
  if (values) expr->Values = values;
  uint8_t *types = values ? (uint8_t *)std::realloc(expr->Types, (size_t)count) : nullptr;
  if (!values || !types) AllocFatal("Can't realloc memory.");
  expr->Types = types;
  expr->Values[count - 2] = operand;
  expr->Types[count - 2] = operandType;
  expr->Values[count - 1].i = op;
  expr->Types[count - 1] = kExprOperator;
  expr->Count = count;
}

}  // namespace

void ExprFree(Expr *expr) {
  if (!expr) return;
  if (expr->Count > 0) {
    // The trigger tokens are reached through the arrays, so they go before the arrays do.
    ExprTokensFree(expr->Values, expr->Types, expr->Count);
    std::free(expr->Values);
    std::free(expr->Types);
  }
  *expr = Expr{};
}

void ExprListFree(Table *list) {
  if (!list) return;
  for (auto [slot, expr] : TableUsed<Expr>(list)) ExprFree(expr);
  TableFree(list);
}

void ExprSetInt(Expr *expr, int32_t value) {
  // Releases any token list first, so expr must hold a valid record, never uninitialised memory.
  ExprFree(expr);
  expr->Value.i = value;
  expr->Type = kExprInt;
  expr->Count = kExprConstant;
}

void ExprSetFloat(Expr *expr, float value) {
  ExprFree(expr);
  expr->Value.f = value;
  expr->Type = kExprFloat;
  expr->Count = kExprConstant;
}

int ExprCopy(Expr *dest, const Expr *source) {
  // Without this test a self-copy would free the source before reading it.
  if (dest == source) return 1;
  ExprFree(dest);
  if (source->Count <= 0) {
    *dest = *source;
    return 1;
  }
  const int count = source->Count;
  ExprValue *values = (ExprValue *)UtilMalloc((size_t)count * sizeof(ExprValue));
  uint8_t *types = (uint8_t *)UtilMalloc((size_t)count);
  // Either allocation may have succeeded; free ignores the null one, and dest stays the empty
  // record ExprFree left.
  if (!values || !types) {
    std::free(values);
    std::free(types);
    return 0;
  }
  std::memcpy(values, source->Values, (size_t)count * sizeof(ExprValue));
  std::memcpy(types, source->Types, (size_t)count);
  dest->Values = values;
  dest->Types = types;
  dest->Count = count;
  return 1;
}

int ExprClone(Expr *dest, const Expr *source) {
  if (dest == source) return 1;
  if (!ExprCopy(dest, source)) return 0;
  for (int i = 0; i < dest->Count; i++) {
    if (dest->Types[i] != kExprTrigger) continue;
    TrigToken *own = (TrigToken *)UtilCalloc(1, sizeof(TrigToken));
    if (!own) AllocFatal("Uh-oh. Alloc error");
    // Until its slot is replaced, dest still points at the source's token. A failure in between
    // ends the program, so a half-cloned list is never freed along with its source.
    TrigTokenClone(own, dest->Values[i].trig);
    dest->Values[i].trig = own;
  }
  return 1;
}

void ExprScale(Expr *expr, float factor) {
  if (expr->Count == kExprConstant) {
    if (expr->Type == kExprInt) {
      // The type changes with the value: int 3 scaled by 0.5 becomes float 1.5.
      expr->Value.f = (float)expr->Value.i * factor;
      expr->Type = kExprFloat;
    } else {
      expr->Value.f *= factor;
    }
  } else if (expr->Count > 0) {
    ExprValue operand;
    operand.f = factor;
    AppendOperation(expr, operand, kExprFloat, kExprOpMul);
  }
}

void ExprHalve(Expr *expr) {
  if (expr->Count == kExprConstant) {
    // Truncates toward zero, 7 to 3 and -7 to -3, as the int division of a token list does when it
    // is evaluated.
    if (expr->Type == kExprInt)
      expr->Value.i /= 2;
    else
      expr->Value.f *= 0.5f;
  } else if (expr->Count > 0) {
    ExprValue operand;
    // An int 2 leaves the choice to evaluation: a result of 7 gives 3 and one of 7.0 gives 3.5,
    // whereas a float 2 would force floats.
    operand.i = 2;
    AppendOperation(expr, operand, kExprInt, kExprOpDiv);
  }
}

void ExprDump(const Expr *expr, Player *player) {
  if (!expr || expr->Count == 0) {
    LibErrorSet("<null>");
    return;
  }
  if (expr->Count == kExprConstant) {
    int32_t i = 0;
    float f = 0.0f;
    // A constant's evaluation uses no stack, so dumping it leaves a running evaluation
    // undisturbed.
    if (ExprEval(player, expr, &i, &f) == kExprEvalFloat)
      LibErrorSet("%f (float)", (double)f);
    else
      LibErrorSet("%d (int)", i);
    return;
  }
  // Indexed by token type, so the order must follow the numbering of the kExpr kinds; a type above
  // kExprNone prints as "?".
  static const char *const kKindNames[] = {"int", "float", "oper", "trig", "SC"};
  LibErrorSet("\nData: ");
  for (int i = 0; i < expr->Count; i++) {
    const ExprValue &v = expr->Values[i];
    switch (expr->Types[i]) {
      case kExprFloat: LibErrorAppend("%f,", (double)v.f); break;
      // A trigger's slot holds a pointer, so its code is printed instead.
      case kExprTrigger: LibErrorAppend("%d,", v.trig->Code); break;
      default: LibErrorAppend("%d,", v.i); break;
    }
  }
  LibErrorAppend("\nTypes: ");
  for (int i = 0; i < expr->Count; i++)
    LibErrorAppend("%s,", expr->Types[i] <= kExprNone ? kKindNames[expr->Types[i]] : "?");
}

void TrigTokenFree(TrigToken *token) {
  if (!token) return;
  // Only cond keeps expressions in Data, and they must be freed before the block that holds them.
  if (token->Code == kTrigCond) {
    Expr *args = (Expr *)token->Data;
    if (args)
      for (int i = 0; i < kCondArgs; i++) ExprFree(&args[i]);
  }
  std::free(token->Data);
  ExprFree(&token->Redir);
  std::free(token);
}

void TrigTokenClone(TrigToken *dest, const TrigToken *source) {
  *dest = *source;
  // The struct copy left Redir and Data pointing at what source owns. ExprClone frees its
  // destination first, so without this reset it would release the source's redirection.
  dest->Redir = Expr{};
  dest->Data = nullptr;
  if (!ExprClone(&dest->Redir, &source->Redir)) AllocFatal("Alloc error");
  if (!source->Data) return;
  if (source->Code == kTrigCond) {
    const Expr *args = (const Expr *)source->Data;
    // Zero-filled records count as empty expressions, so ExprClone finds nothing to free in them.
    Expr *copies = (Expr *)UtilCalloc(kCondArgs, sizeof(Expr));
    if (!copies) AllocFatal("Alloc error");
    dest->Data = copies;
    for (int i = 0; i < kCondArgs; i++)
      if (!ExprClone(&copies[i], &args[i])) AllocFatal("Alloc error");
  } else if (source->Code >= kTrigName && source->Code <= kTrigAuthorName) {
    // Triggers in this code range keep a string in Data, so the range must stay contiguous; the
    // extra byte copies the terminator.
    const size_t length = std::strlen((const char *)source->Data);
    char *copy = (char *)UtilMalloc(length + 1);
    if (!copy) AllocFatal("Alloc error");
    std::memcpy(copy, source->Data, length + 1);
    dest->Data = copy;
  }
}
