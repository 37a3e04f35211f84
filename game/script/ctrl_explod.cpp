// The explod controllers' registrations: the key reader of the block that
// Explod and ModifyExplod share, compiled against the character at load
// time, and RemoveExplod and ExplodBindTime on the generic slots.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

// Every expression of the block, in field order.
template <typename F>
void EachExpr(SCtrlExplodParams *b, F f) {
  // SCtrlExplodFree depends on this list being complete: an expression field added to the block
  // has to be added here as well. fightAnim, posType and trans are plain integers and do not
  // belong in it.
  Expr *all[] = {&b->id, &b->anim, &b->posX, &b->posY, &b->velX, &b->velY, &b->accelX, &b->accelY,
                 &b->randomX, &b->randomY, &b->superMove, &b->superMoveTime, &b->pauseMoveTime, &b->removeTime,
                 &b->scaleX, &b->scaleY, &b->bindTime, &b->sprPriority, &b->onTop, &b->facing, &b->vFacing,
                 &b->shadowR, &b->shadowG, &b->shadowB, &b->ownPal, &b->removeOnGetHit, &b->ignoreHitPause,
                 &b->alphaSrc, &b->alphaDst};
  for (Expr *e : all) f(e);
}

// A list key ("ii", "ff", "iii") into its fields; an absent key keeps them.
template <typename... E>
bool ReadList(TxtParse *text, const char *key, const char *format, CharDef *def, E... exprs) {
  const char *value = TxtParseGetValue(text, key);
  if (!value) return true;
  const char *end = nullptr;
  ParamGetExprList(value, format, def, &end, exprs...);
  // Values that were read are not enough; the text must end right after them. Unlike the readers
  // in the Helper and HitDef files, trailing blanks are not skipped here.
  return end && !*end;
}

}  // namespace

// One reader serves both controllers. With modify set, most absent keys leave a "not given" marker
// in place of a default, so that the code changing an existing explod can tell an omitted key from
// a written one. Returns 0 at the first key that fails, and 1 otherwise.
int SCtrlExplodParse(SCtrlExplodParams *b, TxtParse *text, CharDef *def, int modify) {
  if (!b) return 0;
  constexpr int32_t ng = kParamNotGivenInt;
  // Picks the default for an absent int key: intOr(-2) for "removetime" gives -2 to Explod and the
  // marker to ModifyExplod. Keys that do not go through it, such as "facing" with 1, get the same
  // default in both.
  const auto intOr = [modify](int32_t v) { return modify ? ng : v; };

  // The defaults (step by step, keyed readers put theirs first themselves).
  for (Expr *e : {&b->posX, &b->posY, &b->randomX, &b->randomY}) ExprSetInt(e, 0);
  for (Expr *e : {&b->velX, &b->velY, &b->accelX, &b->accelY}) ExprSetFloat(e, 0.0f);
  ExprSetFloat(&b->scaleX, modify ? kParamNotGivenFloat : 1.0f);
  ExprSetFloat(&b->scaleY, modify ? kParamNotGivenFloat : 1.0f);
  ExprSetInt(&b->shadowR, 0);
  ExprSetInt(&b->shadowG, 0);
  ExprSetInt(&b->shadowB, 0);
  b->fightAnim = 0;
  b->posType = intOr(kPosP1);

  // The default id differs by controller: 0 for a new explod, -1 for ModifyExplod. RemoveExplod
  // and ExplodBindTime also use -1 when no id is written.
  if (!ParamGetInt("id", text, &b->id, def, modify ? -1 : 0)) return 0;
  // Both the number and the fightAnim flag must hold their defaults before this call, since the
  // reference parser receives them as outputs.
  ExprSetInt(&b->anim, 0);
  if (!ParamParseAnimRef(TxtParseGetValue(text, "anim"), &b->fightAnim, def, &b->anim)) return 0;
  if (!ReadList(text, "pos", "ii", def, &b->posX, &b->posY)) return 0;
  // "vel" wins over "velocity" when both are present. With neither, the lookup of "velocity" finds
  // nothing and the zero defaults stay.
  const char *velKey = TxtParseGetValue(text, "vel") ? "vel" : "velocity";
  if (!ReadList(text, velKey, "ff", def, &b->velX, &b->velY)) return 0;
  if (!ReadList(text, "accel", "ff", def, &b->accelX, &b->accelY)) return 0;
  if (!ReadList(text, "random", "ii", def, &b->randomX, &b->randomY)) return 0;
  if (!ParamGetInt("supermove", text, &b->superMove, def, intOr(0))) return 0;
  if (!ParamGetInt("supermovetime", text, &b->superMoveTime, def, intOr(0))) return 0;
  if (!ParamGetInt("pausemovetime", text, &b->pauseMoveTime, def, intOr(0))) return 0;
  if (!ParamGetInt("removetime", text, &b->removeTime, def, intOr(-2))) return 0;
  if (!ReadList(text, "scale", "ff", def, &b->scaleX, &b->scaleY)) return 0;
  // posType already holds its default from above, P1 for Explod or the marker for ModifyExplod,
  // and this call only gets the chance to replace it.
  if (!ParamGetPosType(text, &b->posType)) return 0;
  if (!ParamGetInt("bindtime", text, &b->bindTime, def, intOr(1))) return 0;
  if (!ParamGetInt("sprpriority", text, &b->sprPriority, def, intOr(0))) return 0;
  if (!ParamGetInt("ontop", text, &b->onTop, def, intOr(0))) return 0;
  if (!ParamGetInt("facing", text, &b->facing, def, 1)) return 0;
  if (!ParamGetInt("vfacing", text, &b->vFacing, def, 1)) return 0;
  // For ModifyExplod only the red part carries the marker, so that is the field that tells whether
  // "shadow" was written; green and blue stay 0. It must be set before the list is read, or it
  // would overwrite a written value.
  if (modify) ExprSetInt(&b->shadowR, ng);
  if (!ReadList(text, "shadow", "iii", def, &b->shadowR, &b->shadowG, &b->shadowB)) return 0;
  if (!ParamGetInt("ownpal", text, &b->ownPal, def, intOr(0))) return 0;
  if (!ParamGetInt("removeongethit", text, &b->removeOnGetHit, def, intOr(0))) return 0;
  if (!ParamGetInt("ignorehitpause", text, &b->ignoreHitPause, def, intOr(1))) return 0;

  // Blending is read last because an absent "trans" ends the parse with success. "alpha" is
  // therefore looked at only together with "trans".
  b->trans = intOr(kBlendDefault);
  if (modify) {
    ExprSetInt(&b->alphaSrc, ng);
    ExprSetInt(&b->alphaDst, ng);
  }
  const char *trans = TxtParseGetValue(text, "trans");
  if (!trans) return 1;
  // -1 stands for an alpha the word did not supply. BlitTransParse fills in what the word implies
  // and the lines below settle the rest.
  int src = -1, dst = -1;
  b->trans = BlitTransParse(trans, &src, &dst);
  if (b->trans == kBlendUnknown) return 1;
  // If the word gives no source, Explod falls back to 256 and ModifyExplod to the marker. The
  // "alpha" key may then compile over that.
  ExprSetInt(&b->alphaSrc, src != -1 ? src : intOr(256));
  if (dst != -1)
    ExprSetInt(&b->alphaDst, dst);
  else if (modify)
    ExprSetInt(&b->alphaDst, ng);
  // A source that came with the word takes precedence, so "alpha" is not read in that case. For
  // example, a word giving 128 keeps 128 whatever "alpha" says.
  if (src == -1 && !ReadList(text, "alpha", "ii", def, &b->alphaSrc, &b->alphaDst)) return 0;
  return 1;
}

void SCtrlExplodFree(SCtrlExplodParams *block) {
  if (!block) return;
  EachExpr(block, [](Expr *e) { ExprFree(e); });
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *row, CharDef *def) {
  // The row's type number is the only thing that separates the two controllers at load time; the
  // comparison becomes the modify argument.
  return SCtrlExplodParse(static_cast<SCtrlExplodParams *>(ctrl->Block), text, def,
                          row->type == kSCtrlModifyExplod);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlExplodParams, SCtrlExplodFree>;

// The block is handed over as compiled expressions and nothing is evaluated here, so values follow
// the player's situation at the moment of the run. The 0 returned is the same for every run
// function in this table.
int RunExplod(Player *player, SCtrl *ctrl, StateRelations *relations) {
  ExplodCtrlCreate(player, static_cast<const SCtrlExplodParams *>(ctrl->Block), relations);
  return 0;
}

int RunModifyExplod(Player *player, SCtrl *ctrl, StateRelations *relations) {
  ExplodCtrlModify(player, static_cast<const SCtrlExplodParams *>(ctrl->Block), relations);
  return 0;
}

// RemoveExplod: "id" (default -1) in slot 0.
int ParseRemove(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return ParamGetInt("id", text, &ctrl->Params[0], def, -1);
}

// ExplodBindTime: "id" (default -1) in slot 0, "time", else "value" (default 1), in slot 1.
int ParseBindTime(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  if (!ParamGetInt("id", text, &ctrl->Params[0], def, -1)) return 0;
  // "time" is preferred by presence alone. If neither key is written, "value" is looked up, not
  // found, and gives the default of 1.
  const char *key = TxtParseGetValue(text, "time") ? "time" : "value";
  return ParamGetInt(key, text, &ctrl->Params[1], def, 1);
}

int RunRemove(Player *player, SCtrl *ctrl, StateRelations *) {
  ExplodCtrlRemove(player, ExprEvalIntOrZero(player, &ctrl->Params[0]));
  return 0;
}

int RunBindTime(Player *player, SCtrl *ctrl, StateRelations *) {
  // Slot 0 is the id and slot 1 the time, in the order ParseBindTime stored them; both functions
  // must change together.
  ExplodCtrlBindTime(player, ExprEvalIntOrZero(player, &ctrl->Params[0]), ExprEvalIntOrZero(player, &ctrl->Params[1]));
  return 0;
}

// ModifyExplod's number comes from the shared constant because ParseBlock compares against it. The
// last two rows use no block, so they have neither block bytes nor a free function.
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"explod", 220, (int32_t)sizeof(SCtrlExplodParams), ParseBlock, RunExplod, FreeBlock, nullptr},
    {"modifyexplod", kSCtrlModifyExplod, (int32_t)sizeof(SCtrlExplodParams), ParseBlock, RunModifyExplod, FreeBlock,
     nullptr},
    {"removeexplod", 221, 0, ParseRemove, RunRemove, nullptr, nullptr},
    {"explodbindtime", 222, 0, ParseBindTime, RunBindTime, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlExplodFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
