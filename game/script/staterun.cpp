// The state run: one state of a player per call, its entry settings when it
// has just been entered, then its controllers in file order, each guarded by
// its triggers and its persistence counter; the special states' run without
// either; and the owner context of a player running another character's
// states. Main thread only.
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// The owner's table takes precedence while the player runs another character's states.
StateTable *RunTable(const Player *player) { return player->Owner.states ? player->Owner.states : player->States; }

StateDef *FindState(StateTable *table, int stateNo) {
  return table && table->Defs ? (StateDef *)TableFindItem(table->Defs, stateNo, 0) : nullptr;
}

// Does not return: a state over the limit is a fatal error, not a warning.
[[noreturn]] void TooManyControllers(int stateNo) {
  TextFormat(GameErrorText(), kErrorTextSize, "state %i can only have max of %i controllers", stateNo,
             kPlayerCtrlPersist);
  ErrorExit();
}

// CtrlPersist is indexed by controller position, so this has to pass before the array is cleared
// or used.
void CheckControllerLimit(const StateDef *def, int stateNo) {
  if (def->Controllers && def->Controllers->count > kPlayerCtrlPersist) TooManyControllers(stateNo);
}

// The records of the current move that the three persistence switches keep.
void ClearHitCount(Player *p) { p->HitCount = p->UniqHitCount = 0; }
void ClearMoveHit(Player *p) { p->MoveContact = p->MoveContactTime = 0; }
// Only these two fields are reset; the other hit definition data stays in place.
void ClearHitDef(Player *p) { p->HitDef.attr = p->HitDef.active = 0; }

// Runs on the state's first tick, before its controllers. The settings are evaluated one after
// another against the player, so later expressions see what earlier steps changed.
void ApplyEntry(Player *p, StateDef *def, StateRelations *rel) {
  // Each switch clears its records before the next one is read: a later
  // switch that reads an earlier one's records sees them cleared.
  if (ExprEvalInt(p, &def->HitCountPersist, 1) == 0) ClearHitCount(p);
  if (ExprEvalInt(p, &def->MoveHitPersist, 1) == 0) ClearMoveHit(p);
  const bool hitDef = ExprEvalInt(p, &def->HitDefPersist, 1) == 0;
  // The answer is kept in hitDef because the guard distance further down is restored under the
  // same condition.
  if (hitDef) ClearHitDef(p);
  if (def->HasSprPriority) p->SprPriority = ExprEvalInt(p, &def->SprPriority, 1);

  CheckControllerLimit(def, p->StateNo);
  const int count = def->Controllers ? def->Controllers->count : 0;
  // Clears one counter per controller of this state; the rest of the array is left as it was.
  std::memset(p->CtrlPersist, 0, sizeof p->CtrlPersist[0] * (size_t)count);

  // -1 keeps the player's current value for each of these three.
  if (def->Type != -1) p->StateType = def->Type;
  if (def->MoveType != -1) p->MoveType = def->MoveType;
  if (def->Physics != -1) p->Physics = def->Physics;

  // Done before the velocities, because velX is multiplied by the facing this step leaves.
  if (rel->Enemy && ExprEvalInt(p, &def->FaceP2, 1) != 0 && PlayerDistX(p, rel->Enemy) < 0.0f) PlayerTurn(p);

  // -1 is what the parser stores for a missing key and changes nothing; lower values warn and
  // change nothing either.
  const int juggle = ExprEvalInt(p, &def->Juggle, 1);
  if (juggle < -1)
    WarnPlayer(p, "Illegal juggle points");
  else if (juggle != -1)
    p->HitDef.juggle = juggle;
  if (hitDef) p->HitDef.guardDist = p->Const[kConstSizeAttackDist].i;

  // The two axes are independent: an axis left at the not-given mark keeps its speed. Positive X
  // means forward, so 2 with Facing -1 moves the player left.
  const float velX = ExprEvalFloat(p, &def->VelSetX);
  if (velX != kParamNotGivenFloat) p->VelX = PlayerLocalToGame(p, velX) * (float)p->Facing;
  const float velY = ExprEvalFloat(p, &def->VelSetY);
  if (velY != kParamNotGivenFloat) p->VelY = PlayerLocalToGame(p, velY);

  const int anim = ExprEvalInt(p, &def->Anim, 1);
  if (anim < -1) {
    WarnPlayer(p, "illegal anim number");
  } else if (anim != -1) {
    // The player's own animations are put back before the action changes, so the number is looked
    // up there and not in another character's set.
    if (p->Anim && p->Char) p->Anim->set = p->Char->Anims;
    p->UsingOwnerAnims = 0;
    PlayerChangeAction(p, anim);
  }

  const int ctrl = ExprEvalInt(p, &def->Ctrl, 1);
  // Below -1 the control flag is kept, but above 1 the warning is followed by setting it to 1.
  if (ctrl < -1) {
    WarnPlayer(p, "ctrl in statedef should be 1 or 0");
  } else if (ctrl > 1) {
    WarnPlayer(p, "ctrl in statedef should be 1 or 0");
    p->Ctrl = 1;
  } else if (ctrl != -1) {
    p->Ctrl = ctrl;
  }

  const int power = ExprEvalInt(p, &def->PowerAdd, 1);
  if (Player *holder = rel->PowerHolder) {
    // The holder may be a team leader and not this player, and its power may live behind a shared
    // reference. The 64-bit sum is clamped so a large addition can't wrap.
    const int32_t current = holder->PowerRef ? *holder->PowerRef : holder->Power;
    PlayerSetPower(holder, UtilClampToInt((int64_t)current + power));
  }
}

// During hit pause only controllers marked to ignore it may run.
bool MayRun(const Player *p, const SCtrl *ctrl) { return p->HitPauseTime == 0 || ctrl->IgnoreHitPause; }

void ClearAskedCmds(Player *p) { p->AI.AIAskedCmds[0] = -1; }

}  // namespace

// Returns 1 when a controller reported a state change, otherwise 0.
int StateRun(Player *player) {
  StateRelations rel;
  StateRelationsInit(&rel, player);
  int changed = 0;
  StateDef *def = FindState(RunTable(player), player->StateNo);

  if (player->HitPauseTime > 0) {
    if (!def) return 0;
    // The entry steps are skipped in hit pause; the limit still holds.
    CheckControllerLimit(def, player->StateNo);
  } else if (!def) {
    // On the first tick of a missing state the move records are cleared without asking any
    // persistence switch, as there is no statedef to read them from.
    player->StateFound = 0;
    if (player->StateTime == 0) {
      ClearHitCount(player);
      ClearMoveHit(player);
      ClearHitDef(player);
    }
    return 0;
  } else {
    player->StateFound = 1;
    if (player->StateTime == 0) ApplyEntry(player, def, &rel);
  }

  // Counts the controllers in use rather than their table slots, so it matches the count
  // ApplyEntry cleared.
  int position = 0;
  for (auto [slot, ctrl] : TableUsed<SCtrl>(def->Controllers)) {
    const int p = position++;
    const bool mayRun = MayRun(player, ctrl);
    if (player->CtrlPersist[p] == 0 && mayRun) {
      ClearAskedCmds(player);
      if (TrigCtrlTest(ctrl, player)) {
        // Persistent 3 sets the counter to 3, and the step below takes it to 2 on the same tick,
        // then 1, then 0, so the triggers are tested again three ticks later. Persistent 0 sets 1
        // and is never counted down, so it fires once until the state is entered anew.
        player->CtrlPersist[p] = ctrl->Persistent > 0 ? ctrl->Persistent : 1;
        const int result = SCtrlRun(player, ctrl, &rel);
        if (result & kSCtrlResultChanged) changed = 1;
        if (result & (kSCtrlResultStop | kSCtrlResultRemoved)) break;
      }
    }
    // MayRun is asked again because the controller may just have started a hit pause, which
    // freezes the counter. A stop or removal leaves the loop before this step.
    if (ctrl->Persistent > 0 && MayRun(player, ctrl) && --player->CtrlPersist[p] < 0) player->CtrlPersist[p] = 0;
  }
  return changed;
}

void StateRunSpecial(Player *player, int stateNo, int mask) {
  StateRelations rel;
  StateRelationsInit(&rel, player);
  // The mask can force the player's own table even while another character's states are in use.
  StateTable *table = mask & kStateSpecialOwnTable ? player->States : RunTable(player);
  const bool custom = StateInCustom(player);
  // Each mask bit permits one situation, own states or another's; without the matching bit nothing
  // runs.
  if (!table || (!custom && !(mask & kStateSpecialInOwn)) || (custom && !(mask & kStateSpecialInCustom))) return;
  StateDef *def = FindState(table, stateNo);
  if (!def || !def->Controllers) return;
  // No entry step and no persistence counters here: a controller fires on each call in which its
  // triggers hold.
  for (auto [slot, ctrl] : TableUsed<SCtrl>(def->Controllers)) {
    if (!MayRun(player, ctrl)) continue;
    ClearAskedCmds(player);
    if (!TrigCtrlTest(ctrl, player)) continue;
    if (SCtrlRun(player, ctrl, &rel) & (kSCtrlResultStop | kSCtrlResultRemoved)) break;
  }
}

void StateSetOwnerContext(Player *player, StateOwnerContext context) {
  player->Owner = context;
  // The timers belong to one command set, so they are cleared only when the set really changes.
  if (player->CmdSet != context.cmdSet) {
    std::memset(player->CmdTimers, 0, sizeof player->CmdTimers);
    player->CmdSet = context.cmdSet;
  }
}

void StateClearOwnerContext(Player *player) {
  if (!player) return;
  // Must come before Owner is reset, since it compares with the old context. A command set that
  // did not come from the owner is left alone.
  if (player->CmdSet && player->CmdSet == player->Owner.cmdSet) {
    std::memset(player->CmdTimers, 0, sizeof player->CmdTimers);
    player->CmdSet = player->Char ? &player->Char->Cmds : nullptr;
  }
  player->Owner = StateOwnerContext{-1, nullptr, nullptr, nullptr};
}

void StateGetOwnerContext(Player *player, StateOwnerContext *out) {
  if (StateInCustom(player)) {
    *out = player->Owner;
    return;
  }
  // Outside another character's states the context is built from the player's own character, with
  // the player's own fields standing in when there is none.
  CharDef *def = player->Char;
  *out = StateOwnerContext{player->PlayerNo, def ? def->States : player->States, def ? &def->Cmds : player->CmdSet,
                           def ? def->Anims : nullptr};
}
