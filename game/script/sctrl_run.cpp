// The controller run: the executor dispatch by type number, built once from
// the controller families' registrations, and the wrapper that feeds the
// computer player's move learning when a command-tested controller changed
// the state. Main thread only.
#include <array>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

int (*SCtrlApplyHookForTests)(Player *player, SCtrl *ctrl, StateRelations *relations) = nullptr;

namespace {

constexpr int kTypeMax = kSCtrlNothing;  // the highest type number a controller can have

// Per type number: whether any keyword gives it, and its registered executor.
struct ApplyTable {
  std::array<bool, kTypeMax + 1> known{};
  std::array<SCtrlApplyFn, kTypeMax + 1> apply{};
  ApplyTable() {
    int count = 0;
    const SCtrlTypeRow *rows = SCtrlTypeRows(&count);
    for (int i = 0; i < count; i++) {
      const int type = rows[i].type;
      if (type < 0 || type > kTypeMax) continue;
      known[type] = true;
      if (!apply[type] && rows[i].handler && rows[i].handler->apply) apply[type] = rows[i].handler->apply;
    }
    known[kSCtrlNothing] = true;
  }
};

const ApplyTable &Applies() {
  static const ApplyTable table;
  return table;
}

}  // namespace

int PlayerSCtrlApplyElem(Player *player, SCtrl *ctrl, StateRelations *relations) {
  if (SCtrlApplyHookForTests) {
    const int result = SCtrlApplyHookForTests(player, ctrl, relations);
    if (result >= 0) return result;
  }
  const ApplyTable &table = Applies();
  const int type = ctrl->Type;
  if (type < 0 || type > kTypeMax || !table.known[type]) {
    TextCopy(GameErrorText(), kErrorTextSize, "PlayerSCtrlApplyElem not recognised");
    ErrorExit();
  }
  // A type whose family has not registered an executor runs as a null controller.
  return table.apply[type] ? table.apply[type](player, ctrl, relations) : 0;
}

int SCtrlRun(Player *player, SCtrl *ctrl, StateRelations *relations) {
  const bool ownBefore = !StateInCustom(player);
  AIBlock &ai = player->AI;
  ai.AIFromStateNo = player->StateNo;
  ai.AIFromStateType = player->StateType;
  ai.AIFromMoveType = player->MoveType;
  ai.AIFromCtrl = player->Ctrl;
  const int result = PlayerSCtrlApplyElem(player, ctrl, relations);
  if (PlayerIsActive(player) && (result & kSCtrlResultChanged) && ownBefore && !StateInCustom(player) &&
      ai.AIAskedCmds[0] != -1) {
    AICmdListCopy(ai.AIMoveCmds, ai.AIAskedCmds);
    ai.AIMoveTick = Game ? Game->runtime.gameTime : 0;
    AILearnSnapshot(player);
    AIPostAttack(player);
  }
  return result;
}
