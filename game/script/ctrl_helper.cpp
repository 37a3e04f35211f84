// The Helper controller: its block of keys compiled at load time, its
// release, and the run that hands the block to the helper spawn.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

// Every expression of the block, in field order.
template <typename F>
void EachExpr(SCtrlHelperParams *b, F f) {
  // SCtrlHelperFree releases exactly what is listed here, so a new expression field must be added
  // to the list. The helper type, name and position type are plain data and stay out.
  Expr *all[] = {&b->id, &b->posX, &b->posY, &b->facing, &b->stateNo, &b->keyCtrl, &b->ownPal,
                 &b->pauseMoveTime, &b->superMoveTime, &b->sizeXScale, &b->sizeYScale, &b->sizeGroundBack,
                 &b->sizeGroundFront, &b->sizeAirBack, &b->sizeAirFront, &b->sizeHeight, &b->sizeProjDoScale,
                 &b->sizeHeadPosX, &b->sizeHeadPosY, &b->sizeMidPosX, &b->sizeMidPosY, &b->sizeShadowOffset};
  for (Expr *e : all) f(e);
}

// A two-int key into its fields; an absent key keeps them, text after the
// pair fails.
bool ReadPair(TxtParse *text, const char *key, CharDef *def, Expr *a, Expr *b) {
  const char *value = TxtParseGetValue(text, key);
  if (!value) return true;
  const char *end = nullptr;
  ParamGetExprList(value, "ii", def, &end, a, b);
  // Blanks after the pair are accepted, other text is not: "10, 20  " passes and "10, 20 x" fails.
  return end && !*ScriptSkipBlanks(end);
}

bool StartsNoCase(const char *text, const char *prefix) {
  // The test for the end of text comes first in the condition, so a word shorter than the prefix
  // stops at its terminator and gives false. Text beyond the prefix is ignored.
  for (; *prefix; text++, prefix++)
    if (!*text || ScriptUpper(*text) != ScriptUpper(*prefix)) return false;
  return true;
}

}  // namespace

// Reads the block in one pass and stops with 0 at the first bad key. Expressions are set or
// compiled in step with the keys, so after a failure the later ones have not been assigned by this
// call.
int SCtrlHelperParse(TxtParse *text, SCtrlHelperParams *b, CharDef *def) {
  if (!b) return 0;
  b->helperType = kHelperNormal;
  if (const char *type = TxtParseGetValue(text, "helpertype")) {
    const char *t = ScriptSkipBlanks(type);
    // The comparison works on a copy with the blanks trimmed from both ends, because the words
    // "normal" and "player" must match in full. A prefix is enough for the third kind, so "proj"
    // and "projectile" both select it.
    std::string word(t);
    while (!word.empty() && ScriptIsBlank(word.back())) word.pop_back();
    if (StrEqualNoCase(word.c_str(), "normal")) {
      b->helperType = kHelperNormal;
    } else if (StrEqualNoCase(word.c_str(), "player")) {
      b->helperType = kHelperPlayer;
    } else if (StartsNoCase(word.c_str(), "proj")) {
      b->helperType = kHelperProjectile;
    } else {
      // This message names the rejected word as it was written. The caller sees only the 0, so the
      // text has to be stored before returning.
      TextFormat(GameErrorText(), kErrorTextSize, "Illegal helper type: %s", type);
      return 0;
    }
  }

  b->name[0] = 0;
  if (const char *name = TxtParseGetValue(text, "name")) {
    // Outer blanks go first and the quotes second, so blanks inside the quotes survive: `" Bob "`
    // is stored with a blank on each side of Bob.
    std::string v(ScriptSkipBlanks(name));
    while (!v.empty() && ScriptIsBlank(v.back())) v.pop_back();
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
    // Each quote is removed on its own, with no need for a matching one. The empty check is
    // repeated because a value of a single quote mark is already empty after the first step.
    if (!v.empty() && v.back() == '"') v.pop_back();
    TextCopy(b->name, sizeof b->name, v.c_str());  // cut at 47 characters
  }

  if (!ParamGetInt("id", text, &b->id, def, 0)) return 0;
  // ReadPair does not supply defaults, so the pair has to be zeroed before the call.
  ExprSetInt(&b->posX, 0);
  ExprSetInt(&b->posY, 0);
  if (!ReadPair(text, "pos", def, &b->posX, &b->posY)) return 0;
  b->posType = kPosP1;
  if (!ParamGetPosType(text, &b->posType)) return 0;
  if (!ParamGetInt("facing", text, &b->facing, def, 1)) return 0;
  if (!ParamGetInt("stateno", text, &b->stateNo, def, 0)) return 0;
  if (!ParamGetInt("keyctrl", text, &b->keyCtrl, def, 0)) return 0;
  if (!ParamGetInt("ownpal", text, &b->ownPal, def, 0)) return 0;
  if (!ParamGetInt("pausemovetime", text, &b->pauseMoveTime, def, 0)) return 0;
  if (!ParamGetInt("supermovetime", text, &b->superMoveTime, def, 0)) return 0;

  // The size keys default to markers instead of numbers. The spawn can then tell an omitted size
  // from one written as 0, which a default of 0 would hide.
  constexpr int32_t ng = kParamNotGivenInt;
  if (!ParamGetFloat("size.xscale", text, &b->sizeXScale, def, kParamNotGivenFloat)) return 0;
  if (!ParamGetFloat("size.yscale", text, &b->sizeYScale, def, kParamNotGivenFloat)) return 0;
  if (!ParamGetInt("size.ground.back", text, &b->sizeGroundBack, def, ng)) return 0;
  if (!ParamGetInt("size.ground.front", text, &b->sizeGroundFront, def, ng)) return 0;
  if (!ParamGetInt("size.air.back", text, &b->sizeAirBack, def, ng)) return 0;
  if (!ParamGetInt("size.air.front", text, &b->sizeAirFront, def, ng)) return 0;
  if (!ParamGetInt("size.height", text, &b->sizeHeight, def, ng)) return 0;
  if (!ParamGetInt("size.proj.doscale", text, &b->sizeProjDoScale, def, ng)) return 0;
  // All four coordinates get the marker before either pair is read; filling them afterwards would
  // wipe out written values.
  for (Expr *e : {&b->sizeHeadPosX, &b->sizeHeadPosY, &b->sizeMidPosX, &b->sizeMidPosY}) ExprSetInt(e, ng);
  if (!ReadPair(text, "size.head.pos", def, &b->sizeHeadPosX, &b->sizeHeadPosY)) return 0;
  if (!ReadPair(text, "size.mid.pos", def, &b->sizeMidPosX, &b->sizeMidPosY)) return 0;
  return ParamGetInt("size.shadowoffset", text, &b->sizeShadowOffset, def, ng);
}

void SCtrlHelperFree(SCtrlHelperParams *b) {
  // Releases the expressions but not the block itself, which belongs to the caller.
  if (b) EachExpr(b, [](Expr *e) { ExprFree(e); });
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlHelperParse(text, static_cast<SCtrlHelperParams *>(ctrl->Block), def);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlHelperParams, SCtrlHelperFree>;

// No free record: nothing, and the state goes on.
int RunHelper(Player *player, SCtrl *ctrl, StateRelations *relations) {
  // The unevaluated block goes to the spawn together with the state relations. Nothing is returned
  // from it here, so a spawn that makes no helper does not alter the controller's result.
  HelperSpawn(player, static_cast<const SCtrlHelperParams *>(ctrl->Block), relations);
  return 0;
}

// The size given here is what ParseBlock relies on when it casts ctrl->Block to the helper's
// parameter type, so the row and the cast must name the same type.
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"helper", 300, (int32_t)sizeof(SCtrlHelperParams), ParseBlock, RunHelper, FreeBlock, "\nError parsing Helper"},
};

}  // namespace

const SCtrlFamily SCtrlHelperFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
