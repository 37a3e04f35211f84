// State controllers: one [State] group of a statedef read into an SCtrl
// record (its triggers by group and line, persistence, the type keyword and
// the type's own keys), the version gate, and the dispatch array: every
// keyword with its type number and the family row that serves it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

// The families the dispatch array is built from, in order.
const SCtrlFamily *const kFamilies[] = {
    &SCtrlClipboardFamily,
    &SCtrlExplodFamily,
    &SCtrlAfterImageFamily,
    &SCtrlStateFamily,
    &SCtrlVarFamily,
    &SCtrlLifePosFamily,
    &SCtrlBodyFamily,
    &SCtrlGetHitFamily,
    &SCtrlSoundFamily,
    &SCtrlEffectFamily,
    &SCtrlHitDefFamily,
    &SCtrlPalFXFamily,
    &SCtrlEnvShakeFamily,
    &SCtrlTargetFamily,
    &SCtrlHelperFamily,
    &SCtrlPauseFamily,
    &SCtrlProjectileFamily,
    &SCtrlHitOverrideFamily,
};

constexpr size_t kTypeTextMax = 255;  // longer type texts match no keyword

// The dispatch array: every family's rows in family order, each keyword once
// (a keyword registered twice keeps the first family's row).
struct Dispatch {
  std::vector<SCtrlTypeRow> rows;
  Dispatch() {
    for (const SCtrlFamily *family : kFamilies)
      for (int h = 0; h < family->count; h++) {
        const SCtrlHandler &handler = family->handlers[h];
        bool known = false;
        for (const SCtrlTypeRow &row : rows) known = known || std::strcmp(row.keyword, handler.keyword) == 0;
        if (!known) rows.push_back({handler.keyword, handler.type, &handler});
      }
  }
};

const Dispatch &DispatchArray() {
  static const Dispatch dispatch;  // built once, thread-safe
  return dispatch;
}

// Counts the lines of key in the current group.
int CountLines(TxtParse *text, const char *key) {
  int n = 0;
  for (const char *v = TxtParseGetValue(text, key); v; v = TxtParseGetNextValue(text, key)) n++;
  return n;
}

// Compiles the lines of key in the current group under (group, 0..), adding to
// the character's trigger count. False at the first line that does not compile
// (*failedLine receives its index).
bool CompileLines(TxtParse *text, const char *key, int group, Table *triggers, CharDef *def, int *failedLine) {
  int line = 0;
  for (const char *v = TxtParseGetValue(text, key); v; v = TxtParseGetNextValue(text, key), line++) {
    Expr e{};
    if (!ExprCompile(v, &e, def, nullptr, kExprExpectAny)) {
      *failedLine = line;
      return false;
    }
    if (def) def->TriggerExprCount++;
    if (TableAdd(triggers, &e, group, line) < 0) {
      ExprFree(&e);
      *failedLine = line;
      return false;
    }
  }
  return true;
}

// The lines of (group, 0..) as the keyed test finds them, appended to lines.
int AppendLines(Table *triggers, int group, const Expr **lines, int at) {
  for (int line = 0;; line++) {
    const Expr *e = (const Expr *)TableFindItem(triggers, group, line);
    if (!e) return at;
    lines[at++] = e;
  }
}

// The controller's trigger lines in test order, in one block; null when out
// of memory, which leaves the test to look them up.
SCtrlTrigOrder *BuildTrigOrder(const SCtrl &ctrl) {
  const int groups = ctrl.TriggerGroups, count = ctrl.Triggers->count;
  const size_t bytes = sizeof(SCtrlTrigOrder) + (size_t)count * sizeof(const Expr *) + (size_t)groups * sizeof(int32_t);
  SCtrlTrigOrder *order = (SCtrlTrigOrder *)std::calloc(1, bytes);
  if (!order) return nullptr;
  order->lines = (const Expr **)(order + 1);
  order->groupEnd = (int32_t *)(order->lines + count);
  order->groupCount = groups;
  int at = order->allCount = AppendLines(ctrl.Triggers, -1, order->lines, 0);
  for (int g = 0; g < groups; g++) order->groupEnd[g] = at = AppendLines(ctrl.Triggers, g, order->lines, at);
  return order;
}

void ReleaseBlock(const SCtrlHandler *handler, void *block) {
  if (!block) return;
  if (handler && handler->freeBlock)
    handler->freeBlock(block);
  else
    std::free(block);
}

}  // namespace

const int32_t SCtrlVersionGate10[] = {kSCtrlVictoryQuote};
const int SCtrlVersionGate10Count = (int)(sizeof SCtrlVersionGate10 / sizeof SCtrlVersionGate10[0]);

const SCtrlFamily *const *SCtrlFamilies(int *count) {
  if (count) *count = (int)(sizeof kFamilies / sizeof kFamilies[0]);
  return kFamilies;
}

const SCtrlTypeRow *SCtrlTypeRows(int *count) {
  const std::vector<SCtrlTypeRow> &rows = DispatchArray().rows;
  if (count) *count = (int)rows.size();
  return rows.data();
}

const SCtrlTypeRow *SCtrlFindRow(const char *keyword) {
  if (!keyword) return nullptr;
  for (const SCtrlTypeRow &row : DispatchArray().rows)
    if (std::strcmp(row.keyword, keyword) == 0) return &row;
  return nullptr;
}

const SCtrlHandler *SCtrlHandlerOfType(int type) {
  for (const SCtrlTypeRow &row : DispatchArray().rows)
    if (row.type == type && row.handler) return row.handler;
  return nullptr;
}

int SCtrlType(const char *keyword) {
  const SCtrlTypeRow *row = SCtrlFindRow(keyword);
  return row ? row->type : -1;
}

int SCtrlTypeVersionOk(int type, uint32_t version) {
  for (int i = 0; i < SCtrlVersionGate10Count; i++)
    if (SCtrlVersionGate10[i] == type) return version >= kSCtrlVersion10;
  return 1;
}

int SCtrlParseBody(TxtParse *text, SCtrl *ctrl, CharDef *def) {
  const char *value = TxtParseGetValue(text, "type");
  if (!value) return 0;
  std::string lower(value);
  for (char &c : lower) c = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (Expr &param : ctrl->Params) ExprSetInt(&param, 0);

  const SCtrlTypeRow *row = lower.size() <= kTypeTextMax ? SCtrlFindRow(lower.c_str()) : nullptr;
  if (!row) {
    TextFormat(GameErrorText(), kErrorTextSize, "Not a valid elem type: %s", lower.c_str());
    return 0;
  }
  ctrl->Type = row->type;
  if (const SCtrlHandler *handler = row->handler) {
    if (handler->blockSize > 0) {
      ctrl->Block = UtilCalloc(1, (size_t)handler->blockSize);
      if (!ctrl->Block) return 0;
    }
    if (handler->parse && !handler->parse(text, ctrl, row, def)) {
      ReleaseBlock(handler, ctrl->Block);
      ctrl->Block = nullptr;
      if (handler->failText) TextAppend(GameErrorText(), kErrorTextSize, handler->failText);
      return 0;
    }
  }
  if (!SCtrlTypeVersionOk(ctrl->Type, def ? def->EngineVersion : kEngineVersion)) {
    TextFormat(GameErrorText(), kErrorTextSize, "Controller not valid for korvaversion of character: %s",
               lower.c_str());
    return 0;
  }
  return 1;
}

int SCtrlParse(TxtParse *text, Table *list, int label, CharDef *def) {
  SCtrl ctrl{};
  ScriptCleanup cleanup([&] { SCtrlFree(&ctrl); });

  const int triggerAll = CountLines(text, "triggerall");
  int groups = 0, groupLines = 0;
  char key[24];
  for (;; groups++) {
    TextFormat(key, sizeof key, "trigger%i", groups + 1);
    const int lines = CountLines(text, key);
    if (lines == 0) break;
    groupLines += lines;
  }
  if (groups == 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Need at least 1 trigger");
    return 0;
  }
  ctrl.Triggers = TableCreate(triggerAll + groupLines, sizeof(Expr));
  if (!ctrl.Triggers) return 0;
  ctrl.TriggerGroups = groups;

  int failed = 0;
  for (int g = 0; g < groups; g++) {
    TextFormat(key, sizeof key, "trigger%i", g + 1);
    if (!CompileLines(text, key, g, ctrl.Triggers, def, &failed)) {
      TextAppendF(GameErrorText(), kErrorTextSize, "\nError parsing %s, %i", key, failed + 1);
      return 0;
    }
  }
  if (!CompileLines(text, "triggerall", -1, ctrl.Triggers, def, &failed)) {
    TextAppend(GameErrorText(), kErrorTextSize, "\nError parsing triggerall");
    return 0;
  }

  const char *persistent = TxtParseGetValue(text, "persistent");
  ctrl.Persistent = persistent ? ScriptReadDecimal(persistent) : 1;
  const char *ignore = TxtParseGetValue(text, "ignorehitpause");
  ctrl.IgnoreHitPause = ignore ? ScriptReadDecimal(ignore) : 0;

  if (!SCtrlParseBody(text, &ctrl, def)) return 0;
  ctrl.trigOrder = BuildTrigOrder(ctrl);
  if (TableAdd(list, &ctrl, ctrl.Type, label) < 0) return 0;
  cleanup.Dismiss();
  return 1;
}

void SCtrlFree(SCtrl *ctrl) {
  if (!ctrl) return;
  ExprListFree(ctrl->Triggers);
  ctrl->Triggers = nullptr;
  std::free(ctrl->trigOrder);
  ctrl->trigOrder = nullptr;
  for (Expr &param : ctrl->Params) ExprFree(&param);
  ReleaseBlock(SCtrlHandlerOfType(ctrl->Type), ctrl->Block);
  ctrl->Block = nullptr;
}
