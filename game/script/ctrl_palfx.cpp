// The palette-effect controllers PalFX, BGPalFX and AllPalFX: one block that
// a hit definition also reads under "palfx.", its evaluation into a timed
// effect record, and their registrations (one type, the block's target
// telling them apart).
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

// Every expression of the block, in field order.
template <typename F>
void EachExpr(SCtrlPalFXParams *b, F f) {
  f(&b->time);
  f(&b->color);
  for (Expr &e : b->add) f(&e);
  for (Expr &e : b->mul) f(&e);
  for (Expr &e : b->sinAdd) f(&e);
  f(&b->invertAll);
  f(&b->period);
}

// A list key of ints into exprs: absent keeps them; present must give
// between least and most values with nothing after them.
template <typename... E>
bool ReadInts(TxtParse *text, const std::string &key, int least, CharDef *def, E... exprs) {
  const char *value = TxtParseGetValue(text, key.c_str());
  if (!value) return true;
  const char *end = nullptr;
  const std::string format(sizeof...(exprs), 'i');
  const int read = ParamGetExprList(value, format.c_str(), def, &end, exprs...);
  return read >= least && end && !*ScriptSkipBlanks(end);
}

}  // namespace

int SCtrlPalFXParse(SCtrlPalFXParams *b, TxtParse *text, CharDef *def, int prefixed) {
  if (!b) return 0;
  const std::string prefix = prefixed ? "palfx." : "";
  for (Expr &e : b->mul) ExprSetInt(&e, 256);
  const char *time = TxtParseGetValue(text, (prefix + "time").c_str());
  if (time && !ExprCompile(time, &b->time, def, nullptr, kExprExpectInt)) return 0;
  if (!ReadInts(text, prefix + "mul", 3, def, &b->mul[0], &b->mul[1], &b->mul[2])) return 0;
  if (!ReadInts(text, prefix + "add", 3, def, &b->add[0], &b->add[1], &b->add[2])) return 0;
  if (!ReadInts(text, prefix + "sinadd", 3, def, &b->sinAdd[0], &b->sinAdd[1], &b->sinAdd[2], &b->period)) return 0;
  if (!ParamGetInt((prefix + "invertall").c_str(), text, &b->invertAll, def, 0)) return 0;
  return ParamGetInt((prefix + "color").c_str(), text, &b->color, def, 256);
}

int SCtrlPalFXApply(Player *player, PalFX *effect, const SCtrlPalFXParams *b) {
  if (b->target == kPalFXTargetBG && Game) effect = &Game->bgPalFX;
  if (b->target == kPalFXTargetScreen && Game) effect = &Game->allPalFX;
  *effect = PalFX{};
  effect->duration = ExprEvalInt(player, &b->time, 1);
  if (effect->duration < -1) {
    effect->duration = 0;
    WarnPlayer(player, "invalid PalFX time");
  }
  effect->color = ExprEvalInt(player, &b->color, 1);
  if (effect->color < 0 || effect->color > 256) WarnPlayer(player, "invalid PalFX color value");
  for (int i = 0; i < 3; i++) effect->add[i] = ExprEvalInt(player, &b->add[i], 1);
  bool negative = false;
  for (int i = 0; i < 3; i++) {
    effect->mul[i] = ExprEvalInt(player, &b->mul[i], 1);
    negative = negative || effect->mul[i] < 0;
  }
  if (negative) WarnPlayer(player, "invalid PalFX mul value");
  for (int i = 0; i < 3; i++) effect->sinAdd[i] = ExprEvalInt(player, &b->sinAdd[i], 1);
  effect->period = ExprEvalInt(player, &b->period, 1);
  effect->invertAll = ExprEvalInt(player, &b->invertAll, 1);
  return 1;
}

void SCtrlPalFXFree(SCtrlPalFXParams *b) {
  if (b) EachExpr(b, [](Expr *e) { ExprFree(e); });
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *row, CharDef *def) {
  auto *b = static_cast<SCtrlPalFXParams *>(ctrl->Block);
  b->target = row->keyword[0] == 'b' ? kPalFXTargetBG : row->keyword[0] == 'a' ? kPalFXTargetScreen : kPalFXTargetOwn;
  return SCtrlPalFXParse(b, text, def, 0);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlPalFXParams, SCtrlPalFXFree>;

int RunPalFX(Player *player, SCtrl *ctrl, StateRelations *) {
  SCtrlPalFXApply(player, &player->PalFX, static_cast<const SCtrlPalFXParams *>(ctrl->Block));
  return 0;
}

constexpr int32_t kBlock = (int32_t)sizeof(SCtrlPalFXParams);
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"palfx", 216, kBlock, ParseBlock, RunPalFX, FreeBlock, nullptr},
    {"bgpalfx", 216, kBlock, ParseBlock, RunPalFX, FreeBlock, nullptr},
    {"allpalfx", 216, kBlock, ParseBlock, RunPalFX, FreeBlock, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlPalFXFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
