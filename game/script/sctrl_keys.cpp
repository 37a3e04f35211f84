// Controller key rows: the reader that takes a type's keys of the current
// group into the generic parameter slots by its rows {key, slot, expected
// kind, required, default, shape, second default}, so the family files list
// their keys instead of repeating the reading.
#include "game/script/script_local.h"

namespace {

void SetConstant(Expr *slot, int expected, double value) {
  if (expected == kExprExpectFloat)
    ExprSetFloat(slot, (float)value);
  else
    ExprSetInt(slot, (int32_t)value);
}

// Both slots take their defaults; a present value must give at least the
// first and leave nothing after the pair.
int ReadPair(TxtParse *text, SCtrl *ctrl, CharDef *def, const SCtrlKeyRow &row) {
  Expr *first = &ctrl->Params[row.slot];
  Expr *second = &ctrl->Params[row.slot + 1];
  SetConstant(first, row.expected, row.dflt);
  SetConstant(second, row.expected, row.dflt2);
  const char *value = TxtParseGetValue(text, row.key);
  if (!value) return !row.required;
  const char *end = nullptr;
  const int read = ParamGetExprList(value, row.expected == kExprExpectFloat ? "ff" : "ii", def, &end, first, second);
  return read >= 1 && end && !*end;
}

}  // namespace

int SCtrlReadKeys(TxtParse *text, SCtrl *ctrl, CharDef *def, const SCtrlKeyRow *rows, int count) {
  for (int i = 0; i < count; i++) {
    const SCtrlKeyRow &row = rows[i];
    const int slots = row.shape == kSCtrlKeyPair ? 2 : 1;
    if (row.slot < 0 || row.slot + slots > kSCtrlParams) return 0;
    Expr *slot = &ctrl->Params[row.slot];
    const bool present = TxtParseGetValue(text, row.key) != nullptr;
    if (row.shape == kSCtrlKeyPresent) {
      ExprSetInt(slot, present ? 1 : 0);
      continue;
    }
    if (row.shape == kSCtrlKeyPair) {
      if (!ReadPair(text, ctrl, def, row)) return 0;
      continue;
    }
    if (row.required && !present) return 0;
    const int ok = row.expected == kExprExpectFloat ? ParamGetFloat(row.key, text, slot, def, (float)row.dflt)
                                                    : ParamGetInt(row.key, text, slot, def, (int32_t)row.dflt);
    if (!ok) return 0;
  }
  return 1;
}
