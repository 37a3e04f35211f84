// Provisional script services: the least that lets characters load before
// the statedef compiler lands, and expressions answer before the evaluator
// does. A state file is accepted when it holds a statedef group; an
// expression evaluates in its empty and constant forms only.
#include <cstdlib>

#include "game/app/app.h"
#include "game/script/script.h"

// Until statedefs are compiled a table only counts them.
struct StateTable {
  int32_t statedefCount;
};

namespace {

int CountStatedefs(TxtParse *text) { return TxtParseCountGroups(text, "statedef "); }

}  // namespace

StateTable *StateDefTableLoad(TxtParse *text, CharDef *) {
  const int count = CountStatedefs(text);
  if (count == 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Need at least one statedef");
    return nullptr;
  }
  StateTable *table = (StateTable *)UtilCalloc(1, sizeof(StateTable));
  if (table) table->statedefCount = count;
  return table;
}

int StateDefTableAppend(TxtParse *text, StateTable *table, CharDef *) {
  const int count = CountStatedefs(text);
  if (!table || count == 0) return 0;
  table->statedefCount += count;
  return 1;
}

void StateDefTableFree(StateTable *table) { free(table); }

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
