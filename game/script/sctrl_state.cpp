// The state and control controllers: ChangeState and SelfState (with the
// automatic turn of a root player changing state), Turn, CtrlSet,
// StateTypeSet with its letters, the team switch TagIn and TagOut, and the
// keywords that do nothing. Parsing runs on the loading thread; the
// executors on the main thread inside the state run.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// Slots of ChangeState, SelfState and TagIn.
enum StateSlot { kSlotState = 0, kSlotCtrl = 1, kSlotAnim = 2, kSlotPartnerState = 1 };

const SCtrlKeyRow kChangeStateKeys[] = {
    {"value", kSlotState, kExprExpectInt, 1, 0},
    {"ctrl", kSlotCtrl, kExprExpectInt, 0, -1},
    {"anim", kSlotAnim, kExprExpectInt, 0, -1},
};
// TagIn's "ctrl" is read (a bad value fails the load) and never used.
const SCtrlKeyRow kTagInKeys[] = {
    {"stateno", kSlotState, kExprExpectInt, 1, 0},
    {"partnerstateno", kSlotPartnerState, kExprExpectInt, 0, -1},
    {"ctrl", 2, kExprExpectInt, 0, -1},
};
const SCtrlKeyRow kCtrlSetKeys[] = {{"value", 0, kExprExpectInt, 1, 0}};

int ParseChangeState(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kChangeStateKeys);
}
int ParseTagIn(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kTagInKeys);
}
int ParseCtrlSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kCtrlSetKeys);
}

// StateTypeSet's letters: only the first character of a value counts.
struct StateLetterKey {
  const char *key;
  const char *letters;  // the code of letters[i] is i
  const char *invalid;  // the load-time message, with the value text
};
const StateLetterKey kStateLetterKeys[] = {
    {"statetype", "SCAL", "State type \"%s\" not valid"},  // S is 1: the state types count from 1
    {"movetype", "IAH", "State movetype \"%s\" not valid"},
    {"physics", "NSCA", "State physics \"%s\" not valid"},
};

int ParseStateTypeSet(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *) {
  for (int slot = 0; slot < 3; slot++) {
    const StateLetterKey &key = kStateLetterKeys[slot];
    const char *value = TxtParseGetValue(text, key.key);
    if (!value && slot == 0) value = TxtParseGetValue(text, "value");
    int code = -1;
    if (value) {
      const char letter = ScriptUpper(value[0]);
      for (int i = 0; key.letters[i] && letter; i++)
        if (key.letters[i] == letter) code = i;
      if (code < 0) {
        TextFormat(GameErrorText(), kErrorTextSize, key.invalid, value);
        return 0;
      }
      if (slot == 0) code += kStateTypeStand;  // the state types count from S = 1
    }
    ExprSetInt(&ctrl->Params[slot], code);
  }
  return 1;
}

// A negative number other than -1 warns and becomes 0; -1 leaves.
void ApplyCtrlAndAnim(Player *p, SCtrl *ctrl) {
  const int32_t newCtrl = ExprEvalInt(p, &ctrl->Params[kSlotCtrl], 1);
  if (newCtrl != -1) p->Ctrl = newCtrl != 0;
  int32_t anim = ExprEvalInt(p, &ctrl->Params[kSlotAnim], 1);
  if (anim == -1) return;
  if (anim < 0) {
    WarnPlayer(p, "attempted change to negative anim");
    anim = 0;
  }
  PlayerChangeAnim(p, anim);
}

int ApplyChangeState(Player *p, SCtrl *ctrl, StateRelations *rel) {
  int32_t state = ExprEvalInt(p, &ctrl->Params[kSlotState], 1);
  if (state < 0) {
    WarnPlayer(p, "attempted change to negative state");
    state = 0;
  }
  // The turn looks at control and state type as they were before this change.
  const bool inControl = p->Ctrl != 0;
  const bool standsOrCrouches = p->StateType == kStateTypeStand || p->StateType == kStateTypeCrouch;
  PlayerChangeState(p, state);
  if (!p->IsHelper && inControl && standsOrCrouches && Game && Game->stage.autoTurn && !MatchIsPostMatchMode() &&
      PlayerIsActive(rel->Enemy))
    PlayerAutoTurn(p, rel->Enemy);
  ApplyCtrlAndAnim(p, ctrl);
  return kSCtrlResultStop | kSCtrlResultChanged;
}

int ApplySelfState(Player *p, SCtrl *ctrl, StateRelations *) {
  StateClearOwnerContext(p);
  int32_t state = ExprEvalInt(p, &ctrl->Params[kSlotState], 1);
  if (state < 0) {
    WarnPlayer(p, "attempted to selfstate to negative state");
    state = 0;
  }
  PlayerChangeState(p, state);
  ApplyCtrlAndAnim(p, ctrl);
  return kSCtrlResultStop | kSCtrlResultChanged;
}

int ApplyTurn(Player *p, SCtrl *, StateRelations *) {
  PlayerTurn(p);
  return 0;
}

int ApplyCtrlSet(Player *p, SCtrl *ctrl, StateRelations *) {
  p->Ctrl = ExprEvalInt(p, &ctrl->Params[0], 1) != 0;
  return 0;
}

int ApplyStateTypeSet(Player *p, SCtrl *ctrl, StateRelations *) {
  int32_t *fields[3] = {&p->StateType, &p->MoveType, &p->Physics};
  for (int slot = 0; slot < 3; slot++) {
    const int32_t code = ExprEvalInt(p, &ctrl->Params[slot], 0);
    if (code != -1) *fields[slot] = code;
  }
  return 0;
}

// Without a partner nothing happens but a reported change; a negative
// partner state ends it with result 0 even after the player's own change.
int ApplyTagIn(Player *p, SCtrl *ctrl, StateRelations *rel) {
  Player *partner = rel->Partner;
  if (!partner) return kSCtrlResultStop | kSCtrlResultChanged;
  const int32_t state = ExprEvalInt(p, &ctrl->Params[kSlotState], 1);
  if (state >= 0) PlayerChangeState(p, state);
  const int32_t partnerState = ExprEvalInt(p, &ctrl->Params[kSlotPartnerState], 1);
  if (partner->Facing != p->Facing) PlayerTurn(partner);
  if (partnerState < 0) {
    WarnPlayer(p, "attempted change to negative anim");
    return 0;
  }
  PlayerChangeState(partner, partnerState);
  partner->StandBy = 0;
  return kSCtrlResultStop | kSCtrlResultChanged;
}

int ApplyTagOut(Player *p, SCtrl *, StateRelations *) {
  p->StandBy = 1;
  return kSCtrlResultStop | kSCtrlResultChanged;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"null", kSCtrlNull, 0, nullptr, nullptr, nullptr, nullptr},
    {"forcefeedback", kSCtrlNull, 0, nullptr, nullptr, nullptr, nullptr},
    {"changestate", kSCtrlChangeState, 0, ParseChangeState, ApplyChangeState, nullptr, nullptr},
    {"selfstate", 2, 0, ParseChangeState, ApplySelfState, nullptr, nullptr},
    {"turn", kSCtrlTurn, 0, nullptr, ApplyTurn, nullptr, nullptr},
    {"ctrlset", 20, 0, ParseCtrlSet, ApplyCtrlSet, nullptr, nullptr},
    {"statetypeset", 110, 0, ParseStateTypeSet, ApplyStateTypeSet, nullptr, nullptr},
    {"tagin", 551, 0, ParseTagIn, ApplyTagIn, nullptr, nullptr},
    {"tagout", 552, 0, nullptr, ApplyTagOut, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlStateFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
