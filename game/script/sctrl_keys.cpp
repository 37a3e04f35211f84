// Controller key rows: the reader that takes a type's keys of the current
// group into the generic parameter slots by its rows {key, slot, kind,
// required, defaults}, so the family files list their keys instead of
// repeating the reading.
#include "game/script/script_local.h"

namespace {

int ReadPair(TxtParse *text, SCtrl *ctrl, CharDef *def, const SCtrlKeyRow &row) {
  Expr *first = &ctrl->Params[row.slot];
  Expr *second = &ctrl->Params[row.slot + 1];
  const bool ints = row.kind == kSCtrlKeyIntPair;
  if (ints) {
    ExprSetInt(first, (int32_t)row.dflt);
    ExprSetInt(second, (int32_t)row.dflt2);
  } else {
    ExprSetFloat(first, row.dflt);
    ExprSetFloat(second, row.dflt2);
  }
  const char *value = TxtParseGetValue(text, row.key);
  if (!value) return !row.required;
  const char *end = nullptr;
  const int read = ParamGetExprList(value, ints ? "ii" : "ff", def, &end, first, second);
  return read >= 1 && end && !*end;
}

}  // namespace

int SCtrlReadKeys(TxtParse *text, SCtrl *ctrl, CharDef *def, const SCtrlKeyRow *rows, int count) {
  for (int i = 0; i < count; i++) {
    const SCtrlKeyRow &row = rows[i];
    if (row.slot < 0 || row.slot >= kSCtrlParams) return 0;
    Expr *slot = &ctrl->Params[row.slot];
    const bool present = TxtParseGetValue(text, row.key) != nullptr;
    switch (row.kind) {
      case kSCtrlKeyPresent:
        ExprSetInt(slot, present ? 1 : 0);
        continue;
      case kSCtrlKeyIntPair:
      case kSCtrlKeyFloatPair:
        if (row.slot + 1 >= kSCtrlParams || !ReadPair(text, ctrl, def, row)) return 0;
        continue;
      default:
        break;
    }
    if (row.required && !present) return 0;
    const int ok = row.kind == kSCtrlKeyInt ? ParamGetInt(row.key, text, slot, def, (int32_t)row.dflt)
                                            : ParamGetFloat(row.key, text, slot, def, row.dflt);
    if (!ok) return 0;
  }
  return 1;
}
