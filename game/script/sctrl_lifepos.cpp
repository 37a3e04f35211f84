// Life, power, position and velocity controllers: LifeSet, LifeAdd,
// PowerSet, PowerAdd, AttackMulSet, DefenceMulSet, PosSet, PosAdd,
// PosFreeze, VelSet, VelAdd, VelMul and Gravity. Distances and velocities
// are in the character's own units and become game units through the scale
// of the states the player runs; power goes to the side's power holder.
#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// Slots of the axis controllers (PosSet to VelMul).
enum AxisSlot { kHasX = 0, kHasY = 1, kHasZ = 2, kX = 3, kY = 4, kZ = 5 };

// clang-format off
const SCtrlKeyRow kValueKeys[] = {{"value", 0, kExprExpectInt, 1, 0}};
const SCtrlKeyRow kLifeAddKeys[] = {
  {"value", 0, kExprExpectInt, 1, 0}, {"kill", 1, kExprExpectInt, 0, 1}, {"absolute", 2, kExprExpectInt, 0, 0},
};
const SCtrlKeyRow kMulKeys[] = {{"value", 3, kExprExpectFloat, 1, 0}};
const SCtrlKeyRow kAxisKeys[] = {
  {"x", kHasX, kExprExpectInt, 0, 0, kSCtrlKeyPresent}, {"y", kHasY, kExprExpectInt, 0, 0, kSCtrlKeyPresent},
  {"z", kHasZ, kExprExpectInt, 0, 0, kSCtrlKeyPresent},
  {"x", kX, kExprExpectFloat, 0, 0}, {"y", kY, kExprExpectFloat, 0, 0}, {"z", kZ, kExprExpectFloat, 0, 0},
};
const SCtrlKeyRow kPosFreezeKeys[] = {{"value", 0, kExprExpectInt, 0, 1}};
// clang-format on

int ParseValue(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kValueKeys);
}
int ParseLifeAdd(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kLifeAddKeys);
}
int ParseMul(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kMulKeys);
}
int ParseAxis(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kAxisKeys);
}
int ParsePosFreeze(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kPosFreezeKeys);
}

// The side's power holder, the player itself when the relations name none.
Player *PowerHolder(Player *player, const StateRelations *relations) {
  return relations && relations->PowerHolder ? relations->PowerHolder : player;
}

int ApplyLifeSet(Player *player, SCtrl *ctrl, StateRelations *) {
  PlayerSetLife(player, SCtrlInt(player, ctrl, 0));
  return 0;
}

int ApplyLifeAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  const int kill = SCtrlQuietInt(player, ctrl, 1);
  const int absolute = SCtrlQuietInt(player, ctrl, 2);
  const int32_t value = SCtrlInt(player, ctrl, 0);
  // The damage is minus the value; the most negative value has no opposite.
  PlayerLifeAdd(player, value == INT32_MIN ? INT32_MAX : -value, kill, absolute);
  return 0;
}

int ApplyPowerSet(Player *player, SCtrl *ctrl, StateRelations *relations) {
  const int32_t value = SCtrlInt(player, ctrl, 0);
  PlayerSetPower(PowerHolder(player, relations), value);
  return 0;
}

int ApplyPowerAdd(Player *player, SCtrl *ctrl, StateRelations *relations) {
  const int32_t value = SCtrlInt(player, ctrl, 0);
  Player *holder = PowerHolder(player, relations);
  const int32_t power = holder->PowerRef ? *holder->PowerRef : holder->Power;
  PlayerSetPower(holder, UtilClampToInt((int64_t)power + value));
  return 0;
}

int ApplyAttackMulSet(Player *player, SCtrl *ctrl, StateRelations *) {
  player->AttackMul = SCtrlFloat(player, ctrl, 3) * (float)player->Const[kConstDataAttack].i / 100.0f;
  return 0;
}

int ApplyDefenceMulSet(Player *player, SCtrl *ctrl, StateRelations *) {
  player->DefenceMul = SCtrlFloat(player, ctrl, 3) * 100.0f / (float)player->Const[kConstDataDefence].i;
  return 0;
}

// The axis values of PosSet to VelMul, every slot evaluated in order.
struct Axes {
  bool hasX, hasY;
  float x, y;
};
Axes ReadAxes(Player *player, const SCtrl *ctrl) {
  Axes a;
  a.hasX = SCtrlQuietInt(player, ctrl, kHasX) != 0;
  a.hasY = SCtrlQuietInt(player, ctrl, kHasY) != 0;
  SCtrlQuietInt(player, ctrl, kHasZ);
  a.x = SCtrlFloat(player, ctrl, kX);
  a.y = SCtrlFloat(player, ctrl, kY);
  SCtrlFloat(player, ctrl, kZ);  // read and kept, used by none of them
  return a;
}

int ApplyPosSet(Player *player, SCtrl *ctrl, StateRelations *) {
  const Axes a = ReadAxes(player, ctrl);
  const float cameraX = Game ? Game->runtime.camera.x : 0.0f;
  if (a.hasX) player->PosX = PlayerLocalToGame(player, a.x) + cameraX;
  if (a.hasY) player->PosY = PlayerLocalToGame(player, a.y);
  return 0;
}

int ApplyPosAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  const Axes a = ReadAxes(player, ctrl);
  if (a.hasX) player->PosX += PlayerLocalToGame(player, a.x * (float)player->Facing);
  if (a.hasY) player->PosY += PlayerLocalToGame(player, a.y);
  return 0;
}

int ApplyVelSet(Player *player, SCtrl *ctrl, StateRelations *) {
  const Axes a = ReadAxes(player, ctrl);
  if (a.hasX) player->VelX = PlayerLocalToGame(player, a.x * (float)player->Facing);
  if (a.hasY) player->VelY = PlayerLocalToGame(player, a.y);
  return 0;
}

int ApplyVelAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  const Axes a = ReadAxes(player, ctrl);
  if (a.hasX) player->VelX += PlayerLocalToGame(player, a.x * (float)player->Facing);
  if (a.hasY) player->VelY += PlayerLocalToGame(player, a.y);
  return 0;
}

// Plain factors: no conversion and no facing.
int ApplyVelMul(Player *player, SCtrl *ctrl, StateRelations *) {
  const Axes a = ReadAxes(player, ctrl);
  if (a.hasX) player->VelX *= a.x;
  if (a.hasY) player->VelY *= a.y;
  return 0;
}

int ApplyPosFreeze(Player *player, SCtrl *ctrl, StateRelations *) {
  player->PosFreeze = SCtrlInt(player, ctrl, 0) != 0;
  return 0;
}

// The player's own character's scale, even in another character's states.
int ApplyGravity(Player *player, SCtrl *, StateRelations *) {
  const float scale = player->Char ? player->Char->Coord.scaleX : 1.0f;
  player->VelY += player->Const[kConstMoveYAccel].f * scale;
  return 0;
}

// clang-format off
const SCtrlHandler kHandlers[] = {
  // keyword, type number, block bytes, parse, run, block free, failure text
  {"lifeset", 10, 0, ParseValue, ApplyLifeSet, nullptr, nullptr},
  {"lifeadd", 11, 0, ParseLifeAdd, ApplyLifeAdd, nullptr, nullptr},
  {"powerset", 12, 0, ParseValue, ApplyPowerSet, nullptr, nullptr},
  {"poweradd", 13, 0, ParseValue, ApplyPowerAdd, nullptr, nullptr},
  {"attackmulset", 105, 0, ParseMul, ApplyAttackMulSet, nullptr, nullptr},
  {"defencemulset", 106, 0, ParseMul, ApplyDefenceMulSet, nullptr, nullptr},
  {"posset", 21, 0, ParseAxis, ApplyPosSet, nullptr, nullptr},
  {"posadd", 22, 0, ParseAxis, ApplyPosAdd, nullptr, nullptr},
  {"posfreeze", 23, 0, ParsePosFreeze, ApplyPosFreeze, nullptr, nullptr},
  {"velset", 24, 0, ParseAxis, ApplyVelSet, nullptr, nullptr},
  {"veladd", 25, 0, ParseAxis, ApplyVelAdd, nullptr, nullptr},
  {"velmul", 26, 0, ParseAxis, ApplyVelMul, nullptr, nullptr},
  {"gravity", 27, 0, nullptr, ApplyGravity, nullptr, nullptr},
};
// clang-format on

}  // namespace

const SCtrlFamily SCtrlLifePosFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
