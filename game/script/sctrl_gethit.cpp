// Get-hit controllers: HitBy and NotHitBy (which attack attributes may hit
// the player, for a time), HitFallSet, HitVelSet, HitFallDamage and
// HitFallVel (the fall part of the last hit), HitAdd (hits added to the
// combo) and MoveHitReset (the player's own move counts as not having hit).
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// HitBy slot 2: the hit-by slot the mask goes to.
constexpr int kHitBySlotValue = 0;   // "value": GetHit.HitBy
constexpr int kHitBySlotValue2 = 1;  // "value2": GetHit.NotHitBy

// clang-format off
const SCtrlKeyRow kHitByTimeKeys[] = {{"time", 1, kExprExpectInt, 0, 1}};
const SCtrlKeyRow kHitFallSetKeys[] = {
  {"value", 0, kExprExpectInt, 0, -1},
  {"velocity", 3, kExprExpectFloat, 0, kParamNotGivenFloat, kSCtrlKeyPair, kParamNotGivenFloat},
};
const SCtrlKeyRow kHitVelSetKeys[] = {{"x", 0, kExprExpectInt, 0, 0}, {"y", 1, kExprExpectInt, 0, 0}};
const SCtrlKeyRow kHitAddKeys[] = {{"value", 0, kExprExpectInt, 1, 0}};
// clang-format on

// The attributes of "value", else of "value2" (one of them is required):
// HitBy keeps them as its mask, NotHitBy their complement within the 12 bits.
int ParseHitBy(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *row, CharDef *def) {
  const char *attr = TxtParseGetValue(text, "value");
  int which = kHitBySlotValue;
  if (!attr) {
    attr = TxtParseGetValue(text, "value2");
    which = kHitBySlotValue2;
  }
  if (!attr) return 0;
  const int bits = ParamParseHitAttr(attr, nullptr);
  if (bits < 0) return 0;
  const bool notHitBy = row->keyword[0] == 'n';
  ExprSetInt(&ctrl->Params[0], notHitBy ? kHitAttrAll - (bits & kHitAttrAll) : bits);
  ExprSetInt(&ctrl->Params[2], which);
  return SCtrlReadKeys(text, ctrl, def, kHitByTimeKeys);
}

int ParseHitFallSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kHitFallSetKeys);
}
int ParseHitVelSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kHitVelSetKeys);
}
int ParseHitAdd(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kHitAddKeys);
}

int ApplyHitBy(Player *player, SCtrl *ctrl, StateRelations *) {
  const int which = SCtrlQuietInt(player, ctrl, 2);
  const int32_t mask = SCtrlQuietInt(player, ctrl, 0);
  const int32_t time = SCtrlQuietInt(player, ctrl, 1);
  GetHit &g = player->GetHit;
  if (which == kHitBySlotValue) {
    g.HitBy = mask;
    g.HitByTime = time;
  } else {
    g.NotHitBy = mask;
    g.NotHitByTime = time;
  }
  return 0;
}

int ApplyHitFallSet(Player *player, SCtrl *ctrl, StateRelations *) {
  GetHit &g = player->GetHit;
  const int32_t fall = SCtrlQuietInt(player, ctrl, 0);
  if (fall != -1) g.Fall = fall;
  const float xvel = SCtrlFloat(player, ctrl, 3);
  const float yvel = SCtrlFloat(player, ctrl, 4);
  if (xvel != kParamNotGivenFloat) g.FallXVel = xvel;
  if (yvel != kParamNotGivenFloat) g.FallYVel = yvel;
  return 0;
}

// No facing: the get-hit velocities are already in screen direction.
int ApplyHitVelSet(Player *player, SCtrl *ctrl, StateRelations *) {
  const GetHit &g = player->GetHit;
  if (SCtrlQuietInt(player, ctrl, 0) != 0) player->VelX = (float)g.XVelAdd + g.XVel;
  if (SCtrlQuietInt(player, ctrl, 1) != 0) player->VelY = (float)g.YVelAdd + g.YVel;
  return 0;
}

// The fall damage is taken once: it is spent when taken.
int ApplyHitFallDamage(Player *player, SCtrl *, StateRelations *) {
  PlayerSetLife(player, UtilClampToInt((int64_t)player->Life - player->GetHit.FallDamage));
  player->GetHit.FallDamage = 0;
  return 0;
}

int ApplyHitFallVel(Player *player, SCtrl *, StateRelations *) {
  const GetHit &g = player->GetHit;
  if (g.FallXVel != kNotGivenFloat) player->VelX = g.FallXVel * (float)player->Facing;
  if (g.FallYVel != kNotGivenFloat) player->VelY = g.FallYVel;
  return 0;
}

int ApplyHitAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t n = SCtrlInt(player, ctrl, 0);
  player->ComboHits = UtilClampToInt((int64_t)player->ComboHits + n);
  player->HitCount = UtilClampToInt((int64_t)player->HitCount + n);
  player->UniqHitCount = UtilClampToInt((int64_t)player->UniqHitCount + n);
  FightComboAddHits(player->TeamSide, n);
  return 0;
}

int ApplyMoveHitReset(Player *player, SCtrl *, StateRelations *) {
  player->MoveContact = 0;
  return 0;
}

// clang-format off
const SCtrlHandler kHandlers[] = {
  // keyword, type number, block bytes, parse, run, block free, failure text
  {"hitby", 30, 0, ParseHitBy, ApplyHitBy, nullptr, nullptr},
  {"nothitby", 30, 0, ParseHitBy, ApplyHitBy, nullptr, nullptr},
  {"hitfallset", 100, 0, ParseHitFallSet, ApplyHitFallSet, nullptr, nullptr},
  {"hitvelset", 101, 0, ParseHitVelSet, ApplyHitVelSet, nullptr, nullptr},
  {"hitfalldamage", 102, 0, nullptr, ApplyHitFallDamage, nullptr, nullptr},
  {"hitfallvel", 103, 0, nullptr, ApplyHitFallVel, nullptr, nullptr},
  {"hitadd", 104, 0, ParseHitAdd, ApplyHitAdd, nullptr, nullptr},
  {"movehitreset", 130, 0, nullptr, ApplyMoveHitReset, nullptr, nullptr},
};
// clang-format on

}  // namespace

const SCtrlFamily SCtrlGetHitFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
