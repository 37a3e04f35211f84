// The variable controllers: VarSet and VarAdd (the key form and the
// assignment form read from the group's lines), their parent forms for
// helpers, VarRangeSet and VarRandom. Parsing runs on the loading thread;
// the executors on the main thread inside the state run.
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// Slots of VarSet, VarAdd and their parent forms.
enum VarSlot { kSlotValue = 0, kSlotIndex = 1, kSlotKind = 2 };

// Kinds kept in kSlotKind.
enum VarKind : int32_t {
  // The "v" key form compiles only value and index and leaves kSlotKind untouched, so that form
  // relies on the plain int kind being 0.
  kVarInt = 0,      // var
  kVarFloat = 1,    // fvar
  kVarSys = 3,      // sysvar
  kVarSysFloat = 4, // sysfvar
};

// Decides both how ParseAssignment compiles the value and which pair of arrays StoreVar writes to,
// so a new float kind has to be added here first.
bool IsFloatKind(int32_t kind) { return kind == kVarFloat || kind == kVarSysFloat; }

// The name an assignment line starts with, and its kind; the longer names first.
struct VarName {
  const char *name;
  int32_t kind;
  bool parentForm;  // the parent forms take it too
};
const VarName kVarNames[] = {
    {"sysfvar", kVarSysFloat, false},
    {"sysvar", kVarSys, false},
    {"fvar", kVarFloat, true},
    {"var", kVarInt, true},
};

// A text shorter than the prefix fails at its terminator, so the loop doesn't read past the end of
// text.
bool StartsWithNoCase(const char *text, const char *prefix) {
  for (; *prefix; text++, prefix++)
    if (ScriptUpper(*text) != ScriptUpper(*prefix)) return false;
  return true;
}

// "name(index) ... = value": the kind, the index and the value into ctrl.
int ParseAssignment(const char *line, const VarName &name, SCtrl *ctrl, CharDef *def) {
  // The caller has already matched the name, so its length can be skipped. The '(' test then turns
  // away longer words that merely begin with a name.
  const char *p = ScriptSkipBlanks(line + std::strlen(name.name));
  if (*p != '(') return ScriptQuietFail();
  const char *end = nullptr;
  // The index expression has to stop exactly at the closing parenthesis. For "var(3) = 5" the
  // index compiles to 3 and end points at ')'.
  if (!ExprCompile(p + 1, &ctrl->Params[kSlotIndex], def, &end, kExprExpectInt) || !end || *end != ')')
    return ScriptQuietFail();
  // The search starts after the parenthesis, so an '=' inside the index is not taken for the
  // assignment. Text between ')' and '=' is skipped without a check.
  const char *equals = std::strchr(end + 1, '=');
  if (!equals) return ScriptQuietFail();
  if (!ExprCompile(equals + 1, &ctrl->Params[kSlotValue], def, nullptr,
                   IsFloatKind(name.kind) ? kExprExpectFloat : kExprExpectInt))
    return ScriptQuietFail();
  ExprSetInt(&ctrl->Params[kSlotKind], name.kind);
  return 1;
}

// Tries the key form first and looks for an assignment line only when the group has no "value"
// key. parentForm narrows the names of the assignment form alone; the key form is the same for
// both.
int ParseVarSetForm(TxtParse *text, SCtrl *ctrl, CharDef *def, bool parentForm) {
  Expr *slots = ctrl->Params;
  if (const char *value = TxtParseGetValue(text, "value")) {
    // "v" wins over "fv" when a group gives both. The kind slot is not written here, which leaves
    // an int variable.
    if (const char *v = TxtParseGetValue(text, "v"))
      return ExprCompile(value, &slots[kSlotValue], def, nullptr, kExprExpectInt) &&
             ExprCompile(v, &slots[kSlotIndex], def, nullptr, kExprExpectInt);
    if (const char *fv = TxtParseGetValue(text, "fv")) {
      if (!ExprCompile(fv, &slots[kSlotIndex], def, nullptr, kExprExpectInt) ||
          !ExprCompile(value, &slots[kSlotValue], def, nullptr, kExprExpectFloat))
        return 0;
      ExprSetInt(&slots[kSlotKind], kVarFloat);
    }
    return 1;  // neither: var(0) gets 0
  }
  // The first line that starts with an accepted name decides the result: if it fails to parse,
  // later lines are not tried.
  for (const char *line = TxtParseFirstLine(text); line; line = TxtParseNextLine(text))
    for (const VarName &name : kVarNames)
      if ((name.parentForm || !parentForm) && StartsWithNoCase(line, name.name))
        return ParseAssignment(line, name, ctrl, def);
  return 0;
}

int ParseVarSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return ParseVarSetForm(text, ctrl, def, false);
}
int ParseParentVarSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return ParseVarSetForm(text, ctrl, def, true);
}

// VarRangeSet slots.
enum RangeSlot { kSlotFirst = 0, kSlotLast = 1, kSlotRangeValue = 2, kSlotRangeForm = 3 };

// "value" hides "fvalue" when both are given. With neither key the load ends in a fatal error
// instead of a plain parse failure.
int ParseVarRangeSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  Expr *slots = ctrl->Params;
  const char *value = TxtParseGetValue(text, "value");
  const char *fvalue = value ? nullptr : TxtParseGetValue(text, "fvalue");
  if (!value && !fvalue) {
    TextCopy(GameErrorText(), kErrorTextSize, "VarRangeSet value not specified.");
    ErrorExit();
  }
  const bool floatForm = !value;
  if (floatForm) {
    if (!ExprCompile(fvalue, &slots[kSlotRangeValue], def, nullptr, kExprExpectFloat)) return 0;
    // The form slot is set for floats only. ApplyVarRangeSet reads it as a flag, and an unset slot
    // means the int array.
    ExprSetInt(&slots[kSlotRangeForm], 1);
  } else if (!ExprCompile(value, &slots[kSlotRangeValue], def, nullptr, kExprExpectInt)) {
    return 0;
  }
  // Without "first" and "last" the range covers the whole array of the chosen form, which is why
  // the default for "last" depends on floatForm.
  return ParamGetInt("first", text, &slots[kSlotFirst], def, 0) &&
         ParamGetInt("last", text, &slots[kSlotLast], def, floatForm ? kPlayerFVars - 1 : kPlayerVars - 1);
}

// VarRandom slots.
enum RandomSlot { kSlotLow = 0, kSlotRandomIndex = 1, kSlotHigh = 2 };
// Both ends are inclusive, so the default range of 0 to 1000 has 1001 outcomes.
constexpr int32_t kRandomHighDefault = 1000;

int ParseVarRandom(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  Expr *slots = ctrl->Params;
  const char *v = TxtParseGetValue(text, "v");
  if (!v || !ExprCompile(v, &slots[kSlotRandomIndex], def, nullptr, kExprExpectInt)) return 0;
  // The default goes in before "range" is read, so a group without that key is complete at this
  // point.
  ExprSetInt(&slots[kSlotHigh], kRandomHighDefault);
  const char *range = TxtParseGetValue(text, "range");
  if (!range) return 1;
  Expr first{}, second{};
  ScriptCleanup cleanup([&] {
    ExprFree(&first);
    ExprFree(&second);
  });
  const char *end = nullptr;
  // read is the number of values found. "5" gives 1 and means 0 to 5; "5,10" gives 2 and means 5
  // to 10.
  const int read = ParamGetExprList(range, "ii", def, &end, &first, &second);
  // Anything but blanks after the list rejects the controller. The cleanup then frees whatever the
  // two locals already hold.
  if (read < 1 || !end || *ScriptSkipBlanks(end)) return 0;
  // One value is the high end over a low end of 0.
  Expr *low = read == 2 ? &first : nullptr, *high = read == 2 ? &second : &first;
  // The slot takes over the expression by plain copy and the local is emptied, so the cleanup does
  // not free what the slot now owns. With a single value the low slot stays as it was.
  if (low) {
    ExprFree(&slots[kSlotLow]);
    slots[kSlotLow] = *low;
    *low = Expr{};
  }
  // Releases the default stored above before the slot is overwritten.
  ExprFree(&slots[kSlotHigh]);
  slots[kSlotHigh] = *high;
  *high = Expr{};
  return 1;
}

// Additions wrap as 32-bit words do.
int32_t AddWrapping(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

// The top index of a kind's array.
int TopIndex(int32_t kind) {
  // Kinds not named here fall to the int array, the same way StoreVar picks its array for them.
  switch (kind) {
    case kVarFloat: return kPlayerFVars - 1;
    case kVarSys:
    case kVarSysFloat: return kPlayerSysVars - 1;
    default: return kPlayerVars - 1;
  }
}

// Stores (or adds) the value of slot 0, evaluated for eval, into target's variable.
void StoreVar(Player *eval, Player *target, SCtrl *ctrl, int32_t kind, int32_t index, bool add) {
  // The index is not checked here: callers must have tested it against TopIndex for this same
  // kind. The value is evaluated for eval, which for the parent forms is the helper and not the
  // player written to.
  if (IsFloatKind(kind)) {
    float &slot = kind == kVarFloat ? target->FVar[index] : target->SysFVar[index];
    const float value = ExprEvalFloat(eval, &ctrl->Params[kSlotValue]);
    // The old content is read after the value has been evaluated, so the sum uses the variable as
    // it stands at that moment.
    slot = add ? slot + value : value;
  } else {
    int32_t &slot = kind == kVarSys ? target->SysVar[index] : target->Var[index];
    const int32_t value = ExprEvalInt(eval, &ctrl->Params[kSlotValue], 1);
    slot = add ? AddWrapping(slot, value) : value;
  }
}

// Shared by VarSet and VarAdd. It returns 0 on failure too, because StateRun reads the result as
// flags and a bad index must not stop the controllers that follow.
int ApplyVar(Player *p, SCtrl *ctrl, bool add) {
  const int32_t kind = ExprEvalInt(p, &ctrl->Params[kSlotKind], 0);
  const int32_t index = ExprEvalInt(p, &ctrl->Params[kSlotIndex], 1);
  // Tested before the value is evaluated, so an index out of range costs a warning and leaves the
  // variables alone.
  if (index < 0 || index > TopIndex(kind)) {
    WarnPlayerF(p, kind == kVarSys || kind == kVarSysFloat ? "set sysvar out of range (%i)" : "set var out of range (%i)",
                index);
    return 0;
  }
  StoreVar(p, p, ctrl, kind, index, add);
  return 0;
}

int ApplyVarSet(Player *p, SCtrl *ctrl, StateRelations *) { return ApplyVar(p, ctrl, false); }
int ApplyVarAdd(Player *p, SCtrl *ctrl, StateRelations *) { return ApplyVar(p, ctrl, true); }

int ApplyParentVar(Player *p, SCtrl *ctrl, StateRelations *rel, bool add) {
  // Players that are not helpers are ignored without a warning.
  if (!p->IsHelper) return 0;
  // StateRelationsInit fills this only when the parent's Id still equals the helper's ParentId, so
  // a parent slot since taken by another player counts as no parent.
  Player *parent = rel->Parent;
  if (!parent) {
    WarnPlayer(p, add ? "no parent for parentvaradd" : "no parent for parentvarset");
    return 0;
  }
  // Folds whatever is not the float kind to int, so the parent's system variables can't be reached
  // from here.
  const int32_t kind = ExprEvalInt(p, &ctrl->Params[kSlotKind], 0) == kVarFloat ? kVarFloat : kVarInt;
  const int32_t index = ExprEvalInt(p, &ctrl->Params[kSlotIndex], 1);
  if (index < 0 || index > TopIndex(kind)) {
    WarnPlayer(p, "set parentvar out of range");
    return 0;
  }
  StoreVar(p, parent, ctrl, kind, index, add);
  return 0;
}

int ApplyParentVarSet(Player *p, SCtrl *ctrl, StateRelations *rel) { return ApplyParentVar(p, ctrl, rel, false); }
int ApplyParentVarAdd(Player *p, SCtrl *ctrl, StateRelations *rel) { return ApplyParentVar(p, ctrl, rel, true); }

int ApplyVarRangeSet(Player *p, SCtrl *ctrl, StateRelations *) {
  const bool floatForm = ExprEvalInt(p, &ctrl->Params[kSlotRangeForm], 0) != 0;
  const int32_t first = ExprEvalInt(p, &ctrl->Params[kSlotFirst], 1);
  const int32_t last = ExprEvalInt(p, &ctrl->Params[kSlotLast], 1);
  // The range is refused as a whole, never cut to fit: with first = 5 and last = 3, or an end
  // beyond the array, nothing is written.
  if (first < 0 || last > (floatForm ? kPlayerFVars - 1 : kPlayerVars - 1) || first > last) {
    WarnPlayerF(p, "set illegal var range (%i-%i)", first, last);
    return 0;
  }
  if (floatForm) {
    // Evaluated once before the loop, so the entire range gets one value even if the expression
    // would differ from call to call.
    const float value = ExprEvalFloat(p, &ctrl->Params[kSlotRangeValue]);
    for (int32_t i = first; i <= last; i++) p->FVar[i] = value;
  } else {
    const int32_t value = ExprEvalInt(p, &ctrl->Params[kSlotRangeValue], 1);
    for (int32_t i = first; i <= last; i++) p->Var[i] = value;
  }
  return 0;
}

// The width of the range is taken in 64 bits: the whole 32-bit range is
// 2^32 wide, above every draw, so it gives low + r and never a zero modulus.
int ApplyVarRandom(Player *p, SCtrl *ctrl, StateRelations *) {
  const int32_t index = ExprEvalInt(p, &ctrl->Params[kSlotRandomIndex], 1);
  if (index < 0 || index > kPlayerVars - 1) {
    WarnPlayerF(p, "randomized var out of range (%i)", index);
    return 0;
  }
  int32_t low = ExprEvalInt(p, &ctrl->Params[kSlotLow], 1);
  int32_t high = ExprEvalInt(p, &ctrl->Params[kSlotHigh], 1);
  // Reversed ends are accepted, and the swap keeps the width at 1 or more.
  if (high < low) std::swap(low, high);
  const int64_t width = (int64_t)high - low + 1;
  const int64_t r = MatchQuoteRandom();
  // For example, low 5 and high 10 give a width of 6; a draw of 20 leaves 20 % 6 = 2 and stores 7.
  p->Var[index] = (int32_t)(low + r % width);
  return 0;
}

// The set and add rows share a parser and differ only in the executor, so a change to the slot
// layout touches both.
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"varset", 4, 0, ParseVarSet, ApplyVarSet, nullptr, nullptr},
    {"varadd", 5, 0, ParseVarSet, ApplyVarAdd, nullptr, nullptr},
    {"parentvarset", 304, 0, ParseParentVarSet, ApplyParentVarSet, nullptr, nullptr},
    {"parentvaradd", 305, 0, ParseParentVarSet, ApplyParentVarAdd, nullptr, nullptr},
    {"varrangeset", 7, 0, ParseVarRangeSet, ApplyVarRangeSet, nullptr, nullptr},
    {"varrandom", 6, 0, ParseVarRandom, ApplyVarRandom, nullptr, nullptr},
};

}  // namespace

// The count comes from the array itself, so a new row needs no other change here.
const SCtrlFamily SCtrlVarFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
