// Provisional script services: the least that lets expressions answer before
// the evaluator lands. An expression evaluates in its empty and constant
// forms only.
#include <cstdlib>

#include "game/app/app.h"
#include "game/script/script.h"

// The empty and constant forms need neither the value stack nor triggers. A
// token list runs on the value stack with trigger evaluation, which is not
// here yet: it reports a malformed expression.
int ExprEval(Player *, const Expr *expr, int32_t *intOut, float *floatOut) {
  if (expr->Count == 0) {
    *intOut = 0;
    return kExprEvalInt;
  }
  if (expr->Count != kExprConstant) return kExprEvalMalformed;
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
