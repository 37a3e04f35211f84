// Target and bind controllers: TargetBind, BindToTarget, TargetState,
// TargetPowerAdd, TargetLifeAdd, TargetVelSet, TargetVelAdd, TargetFacing,
// TargetDrop, BindToParent and BindToRoot. They act on the list of players
// the running player's hits reached; distances are in the running player's
// character units, also where they are written into a target.
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// Bind points of BindToTarget.
enum BindPoint : int32_t { kBindFoot = 0, kBindMid = 1, kBindHead = 2 };

// clang-format off
const SCtrlKeyRow kBindKeys[] = {{"time", 0, kExprExpectInt, 0, 1}, {"id", 2, kExprExpectInt, 0, -1}};
// TargetState and TargetPowerAdd share this table. An omitted id becomes -1, which Matches takes
// as any target.
const SCtrlKeyRow kValueIdKeys[] = {{"value", 0, kExprExpectInt, 1, 0}, {"id", 2, kExprExpectInt, 0, -1}};
// The id sits in slot 5 here because kill and absolute take slots 1 and 2; ApplyTargetLifeAdd must
// read it from the same slot.
const SCtrlKeyRow kLifeAddKeys[] = {
  {"value", 0, kExprExpectInt, 1, 0}, {"kill", 1, kExprExpectInt, 0, 1}, {"absolute", 2, kExprExpectInt, 0, 0},
  {"id", 5, kExprExpectInt, 0, -1},
};
// An omitted axis gets the not-given marker rather than 0, so ApplyTargetVel can tell "leave this
// velocity" from "set it to zero".
const SCtrlKeyRow kVelKeys[] = {
  {"x", 3, kExprExpectFloat, 0, kParamNotGivenFloat}, {"y", 4, kExprExpectFloat, 0, kParamNotGivenFloat},
  {"z", 5, kExprExpectFloat, 0, kParamNotGivenFloat}, {"id", 2, kExprExpectInt, 0, -1},
};
const SCtrlKeyRow kFacingKeys[] = {{"value", 0, kExprExpectInt, 0, 0}, {"id", 2, kExprExpectInt, 0, -1}};
// The excludeid default of -1 is compared literally in ApplyTargetDrop; it does not mean any
// target there, as -1 does in Matches.
const SCtrlKeyRow kDropKeys[] = {{"excludeid", 0, kExprExpectInt, 0, -1}, {"keepone", 1, kExprExpectInt, 0, 1}};
const SCtrlKeyRow kFollowKeys[] = {{"time", 0, kExprExpectInt, 0, 1}, {"facing", 1, kExprExpectInt, 0, 0}};
// clang-format on

// "pos" as two floats into slots 3 and 4; *end receives where reading stopped.
// The number read, or -1 when the key is absent.
int ReadPos(TxtParse *text, SCtrl *ctrl, CharDef *def, const char **end, const char **value) {
  *value = TxtParseGetValue(text, "pos");
  if (!*value) return -1;
  return ParamGetExprList(*value, "ff", def, end, &ctrl->Params[3], &ctrl->Params[4]);
}

int ParseTargetBind(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  // The markers go in before anything is read, so without "pos" both offsets stay not given and
  // ApplyTargetBind leaves the entry's old ones alone.
  ExprSetFloat(&ctrl->Params[3], kParamNotGivenFloat);
  ExprSetFloat(&ctrl->Params[4], kParamNotGivenFloat);
  if (!SCtrlReadKeys(text, ctrl, def, kBindKeys)) return 0;
  const char *end = nullptr, *value = nullptr;
  if (ReadPos(text, ctrl, def, &end, &value) < 0) return 1;
  // The numbers must use up the whole text; a word after them, which BindToTarget accepts as a
  // bind point, fails the load here.
  return end && !*end;
}

// "pos" may name the bind point after the two values: ", " and a word of
// which the first letter counts (F foot, M mid, H head).
int ParseBindToTarget(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  ExprSetFloat(&ctrl->Params[3], kParamNotGivenFloat);
  ExprSetFloat(&ctrl->Params[4], kParamNotGivenFloat);
  // Foot is the point whenever no word names another; ApplyBindToTarget adds no body offset for
  // it.
  ExprSetInt(&ctrl->Params[1], kBindFoot);
  if (!SCtrlReadKeys(text, ctrl, def, kBindKeys)) return 0;
  const char *end = nullptr, *value = nullptr;
  const int read = ReadPos(text, ctrl, def, &end, &value);
  if (read < 0) return 1;
  if (!end) return 0;
  if (read < 2) {
    // A comma after the first value with nothing readable after it.
    const char *first = nullptr;
    // This second pass has no destination; it only finds where the first value ends, and the load
    // succeeds when nothing is left behind it.
    ParamGetExprList(value, "f", def, &first, nullptr);
    return first && !*first ? 1 : 0;
  }
  if (!*end) return 1;
  // Two values were read, so only a comma leading to the bind point may follow. For "0,-20, Head"
  // end stands on the second comma, p moves to the H, point becomes 2, and the loop below passes
  // the rest of the word.
  if (*end != ',') return 0;
  const char *p = ScriptSkipBlanks(end + 1);
  // A comma with nothing but blanks behind it is accepted and keeps the foot point.
  if (!*p) return 1;
  int32_t point = -1;
  switch (ScriptUpper(*p)) {
    case 'F': point = kBindFoot; break;
    case 'M': point = kBindMid; break;
    case 'H': point = kBindHead; break;
    default: break;
  }
  if (point < 0) {
    TextFormat(GameErrorText(), kErrorTextSize, "Invalid bind position: %s", p);
    return 0;
  }
  while (ScriptIsWordChar(*p)) p++;
  // Only blanks may follow the word, so "Head 3" fails even though its first letter was valid.
  if (*ScriptSkipBlanks(p)) return 0;
  ExprSetInt(&ctrl->Params[1], point);
  return 1;
}

int ParseValueId(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kValueIdKeys);
}
int ParseLifeAdd(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kLifeAddKeys);
}
int ParseVel(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kVelKeys);
}
int ParseFacing(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kFacingKeys);
}
int ParseDrop(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kDropKeys);
}
int ParseFollow(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  // Zero rather than the not-given marker, because ApplyFollow stores both offsets
  // unconditionally.
  ExprSetFloat(&ctrl->Params[3], 0.0f);
  ExprSetFloat(&ctrl->Params[4], 0.0f);
  if (!SCtrlReadKeys(text, ctrl, def, kFollowKeys)) return 0;
  const char *end = nullptr, *value = nullptr;
  const int read = ReadPos(text, ctrl, def, &end, &value);
  // A missing "pos" is fine, and so is a single value, which leaves the y offset at 0; text left
  // after the numbers fails the load.
  return read < 0 || (read > 0 && end && !*end);
}

// A target the controller acts on: not guarding, and hit by the id (-1 any).
bool Matches(const TargetEntry *entry, int32_t id) {
  // The null test comes first, so callers may use entry->Target without checking it again once
  // this returned true.
  return entry->Target && !entry->Target->Guarding && (id == -1 || entry->Target->GetHit.ChainId == id);
}

// -1 and everything from 0 up pass unchanged; anything lower, such as -5, warns and becomes 1.
int32_t BindTime(Player *player, int32_t time) {
  if (time >= -1) return time;
  WarnPlayer(player, "set illegal target bindtime");
  return 1;
}

// The comparison is exact, so an expression that happens to give the marker's own value counts as
// omitted.
bool Given(float v) { return v != kParamNotGivenFloat; }

int ApplyTargetBind(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t time = SCtrlInt(player, ctrl, 0);
  const float x = SCtrlFloat(player, ctrl, 3), y = SCtrlFloat(player, ctrl, 4);
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    // The id is evaluated again for each entry, so an expression with side effects runs once per
    // target, and not at all when the list is empty.
    if (!Matches(entry, SCtrlInt(player, ctrl, 2))) continue;
    entry->BindTime = BindTime(player, time);
    if (Given(x)) entry->BindX = UtilTruncToInt(PlayerLocalToGame(player, x));
    if (Given(y)) entry->BindY = UtilTruncToInt(PlayerLocalToGame(player, y));
  }
  return 0;
}

int ApplyBindToTarget(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t time = SCtrlInt(player, ctrl, 0);
  const int32_t point = SCtrlQuietInt(player, ctrl, 1);
  const int32_t id = SCtrlInt(player, ctrl, 2);
  const float x = SCtrlFloat(player, ctrl, 3), y = SCtrlFloat(player, ctrl, 4);
  TargetEntry *found = nullptr;
  // Only the first matching entry is used: the player can be placed at one target only.
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets))
    if (Matches(entry, id)) {
      found = entry;
      break;
    }
  if (!found) return 0;
  Player *t = found->Target;
  // The body points are constants of the target's character, so they take its scale, while x and y
  // are converted with the running player's.
  const float scale = t->Char ? t->Char->Coord.scaleX : 1.0f;
  int32_t offX = 0, offY = 0;
  if (point == kBindMid || point == kBindHead) {
    const bool mid = point == kBindMid;
    offX = UtilTruncToInt((double)t->Const[mid ? kConstSizeMidPosX : kConstSizeHeadPosX].i * scale);
    offY = UtilTruncToInt((double)t->Const[mid ? kConstSizeMidPosY : kConstSizeHeadPosY].i * scale);
  }
  found->BindTime = BindTime(player, time);
  // An omitted axis changes neither position nor stored offset, and the bind point's offset on
  // that axis is then ignored too.
  if (Given(x)) {
    const float dx = PlayerLocalToGame(player, x) + (float)offX;
    player->PosX = dx * (float)t->Facing + t->PosX;
    // The entry stores where the target is as seen from the player, the reverse of the move above.
    // With dx 15, a target at 200 facing -1 and a player facing 1, PosX becomes 185 and BindX 15,
    // which leads from 185 back to 200.
    found->BindX = UtilTruncToInt(-(double)dx * t->Facing * player->Facing);
  }
  if (Given(y)) {
    const float dy = PlayerLocalToGame(player, y) + (float)offY;
    player->PosY = dy + t->PosY;
    found->BindY = UtilTruncToInt(-(double)dy);
  }
  return 0;
}

int ApplyTargetState(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t value = SCtrlInt(player, ctrl, 0);
  const int32_t state = value < 0 ? 0 : value;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    if (!Matches(entry, SCtrlInt(player, ctrl, 2))) continue;
    // The warning is inside the loop, so a negative number is reported once per matching target
    // and stays silent when none matches.
    if (value < 0) WarnPlayer(player, "attempted targetstate to negative");
    StateOwnerContext context{};
    StateGetOwnerContext(player, &context);
    // The target takes over the running player's owner context before the change; SelfState
    // likewise settles the context before it calls PlayerChangeState.
    StateSetOwnerContext(entry->Target, context);
    PlayerChangeState(entry->Target, state);
  }
  return 0;
}

int ApplyTargetPowerAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t value = SCtrlInt(player, ctrl, 0);
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    if (!Matches(entry, SCtrlInt(player, ctrl, 2))) continue;
    Player *t = entry->Target;
    const int32_t power = t->PowerRef ? *t->PowerRef : t->Power;
    // The sum is made in 64 bits and then clamped, so a huge value cannot wrap round to the other
    // sign.
    PlayerSetPower(t, UtilClampToInt((int64_t)power + value));
  }
  return 0;
}

// PlayerLifeAdd takes damage, so the value is negated: -50 becomes 50 damage and 50 becomes -50.
// INT32_MIN has no positive counterpart and is replaced by INT32_MAX.
int ApplyTargetLifeAdd(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t value = SCtrlInt(player, ctrl, 0);
  const int kill = SCtrlQuietInt(player, ctrl, 1);
  const int absolute = SCtrlQuietInt(player, ctrl, 2);
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets))
    if (Matches(entry, SCtrlInt(player, ctrl, 5)))
      PlayerLifeAdd(entry->Target, value == INT32_MIN ? INT32_MAX : -value, kill, absolute);
  return 0;
}

template <bool Add>
int ApplyTargetVel(Player *player, SCtrl *ctrl, StateRelations *) {
  const float x = SCtrlFloat(player, ctrl, 3), y = SCtrlFloat(player, ctrl, 4);
  SCtrlFloat(player, ctrl, 5);  // "z" is read and kept, never used
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    if (!Matches(entry, SCtrlInt(player, ctrl, 2))) continue;
    Player *t = entry->Target;
    if (Given(x)) {
      // The sign follows the target's facing, not the player's: x = -4 on a target facing -1 gives
      // a positive velocity, away from where it looks. The scale is still the running player's.
      const float v = PlayerLocalToGame(player, x * (float)t->Facing);
      t->VelX = Add ? t->VelX + v : v;
    }
    if (Given(y)) {
      const float v = PlayerLocalToGame(player, y);
      t->VelY = Add ? t->VelY + v : v;
    }
  }
  return 0;
}

// Every target, guarding or not, whatever its hit id.
int ApplyTargetFacing(Player *player, SCtrl *ctrl, StateRelations *) {
  const int32_t value = SCtrlInt(player, ctrl, 0);
  // The id is evaluated for its side effects only; the result does not narrow the targets.
  SCtrlInt(player, ctrl, 2);
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    Player *t = entry->Target;
    // Matches is not used here, so entries without a player have to be skipped by hand.
    if (!t) continue;
    // A positive value makes the target face the same way as the player, a negative one the
    // opposite way, and 0 turns nobody.
    if ((value > 0 && t->Facing != player->Facing) || (value < 0 && t->Facing == player->Facing)) PlayerTurn(t);
  }
  return 0;
}

// Keeps the targets hit by excludeID (only the first with keepone), drops
// every other.
int ApplyTargetDrop(Player *player, SCtrl *ctrl, StateRelations *) {
  bool kept = false;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
    const int32_t exclude = SCtrlInt(player, ctrl, 0);
    const int32_t keepOne = SCtrlInt(player, ctrl, 1);
    // With excludeid 5 and hit ids 5, 5, 7, keepone 1 keeps the first entry and removes the other
    // two, because kept is then set; keepone 0 keeps both fives.
    if (entry->Target && entry->Target->GetHit.ChainId == exclude && !kept) {
      if (keepOne) kept = true;
      continue;
    }
    TableRemove(player->Targets, slot);
  }
  return 0;
}

template <bool ToRoot>
int ApplyFollow(Player *player, SCtrl *ctrl, StateRelations *relations) {
  // For a player that is not a helper this ends before any expression is evaluated, and without a
  // warning.
  if (!player->IsHelper) return 0;
  Player *followed = relations ? (ToRoot ? relations->Root : relations->Parent) : nullptr;
  if (!followed) {
    WarnPlayer(player, ToRoot ? "No root for bindtoroot" : "No parent for bindtoparent");
    return 0;
  }
  int32_t time = SCtrlInt(player, ctrl, 0);
  if (time < -1) {
    WarnPlayer(player, "illegal helper bindtime");
    time = 1;
  }
  player->BindTime = time;
  int32_t facing = SCtrlInt(player, ctrl, 1);
  if (facing < -1 || facing > 1) {
    WarnPlayer(player, "bind's facing param not +/-1 or 0");
    // Only values outside -1 to 1 get here, so 5 becomes 1 and -3 becomes -1.
    facing = facing < 0 ? -1 : 1;
  }
  player->BindFacingMode = facing;
  player->BindOffsetX = PlayerLocalToGame(player, SCtrlFloat(player, ctrl, 3));
  player->BindOffsetY = PlayerLocalToGame(player, SCtrlFloat(player, ctrl, 4));
  player->BindTarget = followed;
  // These point into the followed player instead of copying it, so later moves and turns show
  // through them. That Player must therefore stay in place for as long as the pointers are used.
  player->BindPosX = &followed->PosX;
  player->BindPosY = &followed->PosY;
  player->BindFacing = &followed->Facing;
  return 0;
}

// clang-format off
const SCtrlHandler kHandlers[] = {
  // keyword, type number, block bytes, parse, run, block free, failure text
  {"targetbind", 70, 0, ParseTargetBind, ApplyTargetBind, nullptr, nullptr},
  {"bindtotarget", 71, 0, ParseBindToTarget, ApplyBindToTarget, nullptr, nullptr},
  {"targetstate", 72, 0, ParseValueId, ApplyTargetState, nullptr, nullptr},
  {"targetpoweradd", 73, 0, ParseValueId, ApplyTargetPowerAdd, nullptr, nullptr},
  {"targetlifeadd", 74, 0, ParseLifeAdd, ApplyTargetLifeAdd, nullptr, nullptr},
  {"targetvelset", 75, 0, ParseVel, ApplyTargetVel<false>, nullptr, nullptr},
  {"targetveladd", 76, 0, ParseVel, ApplyTargetVel<true>, nullptr, nullptr},
  {"targetfacing", 77, 0, ParseFacing, ApplyTargetFacing, nullptr, nullptr},
  {"targetdrop", 78, 0, ParseDrop, ApplyTargetDrop, nullptr, nullptr},
  {"bindtoparent", 320, 0, ParseFollow, ApplyFollow<false>, nullptr, nullptr},
  {"bindtoroot", 321, 0, ParseFollow, ApplyFollow<true>, nullptr, nullptr},
};
// clang-format on

}  // namespace

// The count comes from the array itself, so a new controller needs only its row in kHandlers.
const SCtrlFamily SCtrlTargetFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
