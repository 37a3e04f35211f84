// State controllers: one [State] group of a statedef read into an SCtrl
// record (its triggers by group and line, persistence, the type keyword and
// the type's own keys), the keyword table with the version gate, and the
// dispatch array that joins each keyword to the family that registered it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

struct SCtrlKeyword {
  const char *keyword;
  int32_t type;
};

// clang-format off
const SCtrlKeyword kKeywords[] = {
  // state and control
  {"null", kSCtrlNull}, {"forcefeedback", kSCtrlNull}, {"changestate", kSCtrlChangeState},
  {"selfstate", kSCtrlSelfState}, {"turn", kSCtrlTurn}, {"ctrlset", kSCtrlCtrlSet},
  {"statetypeset", kSCtrlStateTypeSet}, {"tagin", kSCtrlTagIn}, {"tagout", kSCtrlTagOut},
  // variables
  {"varset", kSCtrlVarSet}, {"varadd", kSCtrlVarAdd}, {"varrandom", kSCtrlVarRandom},
  {"varrangeset", kSCtrlVarRangeSet}, {"parentvarset", kSCtrlParentVarSet}, {"parentvaradd", kSCtrlParentVarAdd},
  // life, power, position and velocity
  {"lifeset", kSCtrlLifeSet}, {"lifeadd", kSCtrlLifeAdd}, {"powerset", kSCtrlPowerSet},
  {"poweradd", kSCtrlPowerAdd}, {"posset", kSCtrlPosSet}, {"posadd", kSCtrlPosAdd},
  {"posfreeze", kSCtrlPosFreeze}, {"velset", kSCtrlVelSet}, {"veladd", kSCtrlVelAdd},
  {"velmul", kSCtrlVelMul}, {"gravity", kSCtrlGravity}, {"attackmulset", kSCtrlAttackMulSet},
  {"defencemulset", kSCtrlDefenceMulSet},
  // body, bounds and drawing
  {"offset", kSCtrlOffset}, {"width", kSCtrlWidth}, {"screenbound", kSCtrlScreenBound},
  {"sprpriority", kSCtrlSprPriority}, {"angledraw", kSCtrlAngleDraw}, {"angleset", kSCtrlAngleSet},
  {"angleadd", kSCtrlAngleAdd}, {"anglemul", kSCtrlAngleMul}, {"trans", kSCtrlTrans},
  {"attackdist", kSCtrlAttackDist}, {"playerpush", kSCtrlPlayerPush}, {"assertspecial", kSCtrlAssertSpecial},
  // targets and binds
  {"targetbind", kSCtrlTargetBind}, {"bindtotarget", kSCtrlBindToTarget}, {"targetstate", kSCtrlTargetState},
  {"targetpoweradd", kSCtrlTargetPowerAdd}, {"targetlifeadd", kSCtrlTargetLifeAdd},
  {"targetvelset", kSCtrlTargetVelSet}, {"targetveladd", kSCtrlTargetVelAdd},
  {"targetfacing", kSCtrlTargetFacing}, {"targetdrop", kSCtrlTargetDrop},
  {"bindtoparent", kSCtrlBindToParent}, {"bindtoroot", kSCtrlBindToRoot},
  // getting hit
  {"hitby", kSCtrlHitBy}, {"nothitby", kSCtrlHitBy}, {"hitfallset", kSCtrlHitFallSet},
  {"hitvelset", kSCtrlHitVelSet}, {"hitfalldamage", kSCtrlHitFallDamage}, {"hitfallvel", kSCtrlHitFallVel},
  {"hitadd", kSCtrlHitAdd}, {"movehitreset", kSCtrlMoveHitReset},
  // animation, sound and screen effects
  {"changeanim", kSCtrlChangeAnim}, {"changeanim2", kSCtrlChangeAnim2}, {"stopsnd", kSCtrlStopSnd},
  {"sndpan", kSCtrlSndPan}, {"envcolor", kSCtrlEnvColor}, {"gamemakeanim", kSCtrlGameMakeAnim},
  {"makedust", kSCtrlMakeDust}, {"remappal", kSCtrlRemapPal},
  // clipboard, victory quote, removal
  {"victoryquote", kSCtrlVictoryQuote}, {"destroyself", kSCtrlDestroySelf},
  {"displaytoclipboard", kSCtrlDisplayToClipboard}, {"appendtoclipboard", kSCtrlAppendToClipboard},
  {"clearclipboard", kSCtrlClearClipboard},
  // the block types
  {"hitdef", kSCtrlHitDef}, {"reversaldef", kSCtrlReversalDef}, {"projectile", kSCtrlProjectile},
  {"hitoverride", kSCtrlHitOverride}, {"afterimage", kSCtrlAfterImage},
  {"palfx", kSCtrlPalFX}, {"bgpalfx", kSCtrlPalFX}, {"allpalfx", kSCtrlPalFX},
  {"envshake", kSCtrlEnvShake}, {"playsnd", kSCtrlPlaySnd},
  {"fallenvshake", kSCtrlFallEnvShake}, {"afterimagetime", kSCtrlAfterImageTime},
  {"explod", kSCtrlExplod}, {"removeexplod", kSCtrlRemoveExplod}, {"explodbindtime", kSCtrlExplodBindTime},
  {"modifyexplod", kSCtrlModifyExplod},
  {"pause", kSCtrlPause}, {"superpause", kSCtrlSuperPause},
  {"helper", kSCtrlHelper},
};
// clang-format on
constexpr int kKeywordCount = (int)(sizeof kKeywords / sizeof kKeywords[0]);

// The families whose registrations the dispatch array takes, in order; a
// keyword registered twice keeps the first family's row.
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

struct Dispatch {
  SCtrlTypeRow rows[kKeywordCount];
  Dispatch() {
    for (int i = 0; i < kKeywordCount; i++) {
      rows[i] = {kKeywords[i].keyword, kKeywords[i].type, nullptr};
      for (const SCtrlFamily *family : kFamilies)
        for (int h = 0; h < family->count && !rows[i].handler; h++)
          if (std::strcmp(family->handlers[h].keyword, kKeywords[i].keyword) == 0) rows[i].handler = &family->handlers[h];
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
  if (count) *count = kKeywordCount;
  return DispatchArray().rows;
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
