// Body, bounds and drawing controllers: Offset, Width, ScreenBound,
// PlayerPush, AttackDist, SprPriority, AngleDraw, AngleSet, AngleAdd,
// AngleMul, Trans and AssertSpecial. Most of what they write holds for the
// current tick: the state and match ticks put it back before the state
// machines run, so a character asserts it on every tick it wants it.
#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// Upper end of the alpha range: the ceiling ClampAlpha enforces and also the first number's
// default when a Trans group gives no "alpha".
constexpr int kAlphaMax = 256;
constexpr int kAssertSelectorMatch = 0;   // AssertSpecial selector: a match-wide flag
constexpr int kAssertSelectorPlayer = 1;  // the player's own flag

// clang-format off
const SCtrlKeyRow kOffsetKeys[] = {
  {"x", 0, kExprExpectInt, 0, 0, kSCtrlKeyPresent}, {"y", 1, kExprExpectInt, 0, 0, kSCtrlKeyPresent},
  {"x", 3, kExprExpectFloat, 0, 0}, {"y", 4, kExprExpectFloat, 0, 0},
};
// A pair row fills its own slot and the one after it, so "edge" lands in slots 0 and 1 and
// "player" in 2 and 3, the order ApplyWidth reads them in.
const SCtrlKeyRow kEdgePlayerKeys[] = {
  {"edge", 0, kExprExpectInt, 0, 0, kSCtrlKeyPair, 0}, {"player", 2, kExprExpectInt, 0, 0, kSCtrlKeyPair, 0},
};
const SCtrlKeyRow kWidthValueKeys[] = {{"value", 0, kExprExpectInt, 1, 0, kSCtrlKeyPair, 0}};
const SCtrlKeyRow kScreenBoundKeys[] = {
  {"value", 0, kExprExpectInt, 0, 0}, {"movecamera", 1, kExprExpectInt, 0, 0, kSCtrlKeyPair, 0},
};
const SCtrlKeyRow kSprPriorityKeys[] = {{"value", 0, kExprExpectInt, 0, 0}};
// The scale defaults are 1.0 because ApplyAngleDraw multiplies by them: a left-out scale must
// change nothing. The angle's default is a marker, since 0 is a valid angle.
const SCtrlKeyRow kAngleDrawKeys[] = {
  {"value", 3, kExprExpectFloat, 0, kParamNotGivenFloat},
  {"scale", 4, kExprExpectFloat, 0, 1.0, kSCtrlKeyPair, 1.0},
};
const SCtrlKeyRow kAngleKeys[] = {{"value", 3, kExprExpectFloat, 0, 0}};
// The pair starts at slot 1 because ParseTrans keeps the trans kind in slot 0.
const SCtrlKeyRow kAlphaKeys[] = {{"alpha", 1, kExprExpectInt, 0, kAlphaMax, kSCtrlKeyPair, 0}};
const SCtrlKeyRow kRequiredValueKeys[] = {{"value", 0, kExprExpectInt, 1, 0}};
// clang-format on

int ParseOffset(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  // Each key is read twice: slots 0 and 1 record whether it was given, slots 3 and 4 hold its
  // value. ApplyOffset needs both to tell "x = 0" from no x at all.
  return SCtrlReadKeys(text, ctrl, def, kOffsetKeys);
}

// "edge" and "player" pairs; without either, one "value" pair sets both.
int ParseWidth(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  // One of the two keys is enough to choose this reading, and "value" is then ignored. "edge = 10,
  // 5" alone gives slots 10, 5, 0, 0.
  if (TxtParseGetValue(text, "edge") || TxtParseGetValue(text, "player"))
    return SCtrlReadKeys(text, ctrl, def, kEdgePlayerKeys);
  if (!SCtrlReadKeys(text, ctrl, def, kWidthValueKeys)) return 0;
  // "value = 20, 8" becomes 20, 8, 20, 8. The expressions are cloned rather than shared because
  // SCtrlFree frees each parameter slot by itself.
  return ExprClone(&ctrl->Params[2], &ctrl->Params[0]) && ExprClone(&ctrl->Params[3], &ctrl->Params[1]);
}

int ParseScreenBound(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kScreenBoundKeys);
}
int ParseSprPriority(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kSprPriorityKeys);
}
int ParseAngleDraw(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kAngleDrawKeys);
}
int ParseAngle(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kAngleKeys);
}
int ParseRequiredValue(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kRequiredValueKeys);
}

// The trans kinds by keyword; "add1" is add with alpha at 256 and 128.
struct TransWord {
  const char *word;
  int32_t kind;  // Player::TransType
};
const TransWord kTransWords[] = {
    {"none", 0}, {"", -1}, {"default", -1}, {"add", 1}, {"add1", 3}, {"addalpha", 3}, {"sub", 2},
};

// The kind is settled here and stored as a constant in slot 0, so only the alpha pair is left to
// evaluate at run time. Without a "trans" key the kind stays -1.
int ParseTrans(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  int32_t kind = -1;
  const char *trans = TxtParseGetValue(text, "trans");
  const bool add1 = trans && StrEqualNoCase(trans, "add1");
  if (trans) {
    const TransWord *found = nullptr;
    for (const TransWord &w : kTransWords)
      if (StrEqualNoCase(trans, w.word)) found = &w;
    // An unknown word fails the whole controller instead of falling back to a default kind.
    if (!found) {
      TextFormat(GameErrorText(), kErrorTextSize, "Invalid trans type: %s", trans);
      return 0;
    }
    kind = found->kind;
  }
  ExprSetInt(&ctrl->Params[0], kind);
  // Works on a copy because the table row is constant and shared by every Trans controller; only
  // "add1" needs another second default, 128 in place of 0.
  SCtrlKeyRow alpha = kAlphaKeys[0];
  if (add1) alpha.dflt2 = 128.0f;
  return SCtrlReadKeys(text, ctrl, def, &alpha, 1);
}

// "flag" (required), "flag2" and "flag3": each a flag index in slots 0 to 2
// (-1 when absent) and its selector in slots 3 to 5.
int ParseAssertSpecial(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *) {
  static const char *const kKeys[] = {"flag", "flag2", "flag3"};
  if (!TxtParseGetValue(text, "flag")) {
    TextCopy(GameErrorText(), kErrorTextSize, "AssertSpecial flag parameter missing");
    return 0;
  }
  // An absent key keeps scope 0 and index -1. With only "flag" given, slots 1 and 2 hold -1, which
  // ApplyAssertSpecial skips whatever their selectors say.
  for (int i = 0; i < 3; i++) {
    const char *name = TxtParseGetValue(text, kKeys[i]);
    int scope = 0, index = -1;
    if (name && !ParamParseAssertFlag(name, &scope, &index)) {
      TextFormat(GameErrorText(), kErrorTextSize, "AssertSpecial %s \"%s\" not valid", kKeys[i], name);
      return 0;
    }
    ExprSetInt(&ctrl->Params[i], index);
    ExprSetInt(&ctrl->Params[3 + i], scope == 0 ? kAssertSelectorMatch : kAssertSelectorPlayer);
  }
  return 1;
}

// All four slots are evaluated before either offset is written, so a y expression that reads the
// draw offset still sees the old x. An axis that was not given keeps its present offset.
int ApplyOffset(Player *player, SCtrl *ctrl, StateRelations *) {
  const bool hasX = SCtrlQuietInt(player, ctrl, 0) != 0;
  const bool hasY = SCtrlQuietInt(player, ctrl, 1) != 0;
  const float x = SCtrlFloat(player, ctrl, 3);
  const float y = SCtrlFloat(player, ctrl, 4);
  if (hasX) player->DrawOffsetX = PlayerLocalToGame(player, x);
  if (hasY) player->DrawOffsetY = PlayerLocalToGame(player, y);
  return 0;
}

// Writes all four widths on every run, so a group with only "edge" also sets both player widths to
// 0.
int ApplyWidth(Player *player, SCtrl *ctrl, StateRelations *) {
  player->EdgeWidthFront = SCtrlInt(player, ctrl, 0);
  player->EdgeWidthBack = SCtrlInt(player, ctrl, 1);
  player->PlayerWidthFront = SCtrlInt(player, ctrl, 2);
  player->PlayerWidthBack = SCtrlInt(player, ctrl, 3);
  return 0;
}

// Without "movecamera" the camera stops following the player for the tick.
int ApplyScreenBound(Player *player, SCtrl *ctrl, StateRelations *) {
  player->ScreenBound = SCtrlInt(player, ctrl, 0) != 0;
  player->MoveCameraX = SCtrlInt(player, ctrl, 1) != 0;
  player->MoveCameraY = SCtrlInt(player, ctrl, 2) != 0;
  return 0;
}

int ApplyPlayerPush(Player *player, SCtrl *ctrl, StateRelations *) {
  player->PlayerPush = SCtrlInt(player, ctrl, 0) != 0;
  return 0;
}

// The distance goes into the player's hit definition, the same field a HitDef's own guard distance
// occupies.
int ApplyAttackDist(Player *player, SCtrl *ctrl, StateRelations *) {
  player->HitDef.guardDist = SCtrlInt(player, ctrl, 0);
  return 0;
}

int ApplySprPriority(Player *player, SCtrl *ctrl, StateRelations *) {
  player->SprPriority = SCtrlInt(player, ctrl, 0);
  return 0;
}

// Without a value the angle set before is drawn; the scales multiply, so two
// AngleDraws of one tick compound.
int ApplyAngleDraw(Player *player, SCtrl *ctrl, StateRelations *) {
  player->AngleDrawOn = 1;
  const float angle = SCtrlFloat(player, ctrl, 3);
  // The exact comparison works because a left-out value evaluates to the marker constant itself,
  // not to a computed number.
  if (angle != kParamNotGivenFloat) player->Angle = angle;
  player->DrawScaleX *= SCtrlFloat(player, ctrl, 4);
  player->DrawScaleY *= SCtrlFloat(player, ctrl, 5);
  return 0;
}

// AngleSet, AngleAdd and AngleMul change only the stored angle; turning angled drawing on is left
// to AngleDraw. They act in the order they run: set 30, add 15, multiply by 2 gives 90.
int ApplyAngleSet(Player *player, SCtrl *ctrl, StateRelations *) {
  player->Angle = SCtrlFloat(player, ctrl, 3);
  return 0;
}
int ApplyAngleAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  player->Angle += SCtrlFloat(player, ctrl, 3);
  return 0;
}
int ApplyAngleMul(Player *player, SCtrl *ctrl, StateRelations *) {
  player->Angle *= SCtrlFloat(player, ctrl, 3);
  return 0;
}

// Limits a value to 0 through 256: -5 becomes 0 and 300 becomes 256.
int ClampAlpha(int32_t value) { return value < 0 ? 0 : value > kAlphaMax ? kAlphaMax : value; }

// Alpha is clamped here and not at parse time because its expressions can give a different result
// on each run.
int ApplyTrans(Player *player, SCtrl *ctrl, StateRelations *) {
  player->TransType = SCtrlInt(player, ctrl, 0);
  player->AlphaSrc = ClampAlpha(SCtrlInt(player, ctrl, 1));
  player->AlphaDst = ClampAlpha(SCtrlInt(player, ctrl, 2));
  return 0;
}

// Reads each flag index from slot i and its selector from slot 3 + i. Flags are only ever raised
// here, so asserting one twice is harmless.
int ApplyAssertSpecial(Player *player, SCtrl *ctrl, StateRelations *) {
  for (int i = 0; i < 3; i++) {
    const int index = SCtrlQuietInt(player, ctrl, i);
    const int selector = SCtrlQuietInt(player, ctrl, 3 + i);
    if (index < 0) continue;
    // The two flag arrays have separate sizes, so each branch checks the index against its own
    // count; an index beyond it is ignored. Match flags also need a running Game.
    if (selector == kAssertSelectorMatch) {
      if (Game && index < kMatchAssertFlagCount) Game->match.assertFlags[index] = 1;
    } else if (index < kAssertFlagCount) {
      player->AssertFlags[index] = 1;
    }
  }
  return 0;
}

// clang-format off
const SCtrlHandler kHandlers[] = {
  // keyword, type number, block bytes, parse, run, block free, failure text
  {"offset", 28, 0, ParseOffset, ApplyOffset, nullptr, nullptr},
  {"width", 40, 0, ParseWidth, ApplyWidth, nullptr, nullptr},
  {"screenbound", 50, 0, ParseScreenBound, ApplyScreenBound, nullptr, nullptr},
  {"sprpriority", 51, 0, ParseSprPriority, ApplySprPriority, nullptr, nullptr},
  {"angledraw", 60, 0, ParseAngleDraw, ApplyAngleDraw, nullptr, nullptr},
  {"angleset", 61, 0, ParseAngle, ApplyAngleSet, nullptr, nullptr},
  {"angleadd", 62, 0, ParseAngle, ApplyAngleAdd, nullptr, nullptr},
  {"anglemul", 63, 0, ParseAngle, ApplyAngleMul, nullptr, nullptr},
  {"trans", 65, 0, ParseTrans, ApplyTrans, nullptr, nullptr},
  {"attackdist", 90, 0, ParseRequiredValue, ApplyAttackDist, nullptr, nullptr},
  {"playerpush", 91, 0, ParseRequiredValue, ApplyPlayerPush, nullptr, nullptr},
  {"assertspecial", 150, 0, ParseAssertSpecial, ApplyAssertSpecial, nullptr, nullptr},
};
// clang-format on

}  // namespace

// The count follows the table, so a new row is picked up by itself. Its keyword must be lower
// case, since SCtrlParseBody lowers the type text before the look-up, and must not repeat one from
// an earlier family, whose row would win.
const SCtrlFamily SCtrlBodyFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
