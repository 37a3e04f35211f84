// Learning moves: every player watches the moves its command triggers led
// to, from the state change until it is idle with control again, and folds
// what it saw (when the move attacked) into its hint tables. It also keeps
// the extents of its body boxes in the four basic states.
#include <cfloat>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

constexpr float kStatUnset = -FLT_MAX;

AIStat Single(int value) { return AIStat{(float)value, value, value, 0.0f}; }

// The position relative to the start of the move.
int RelX(const Player *p, const AISnapshot &s) {
  // Multiplying by the starting facing makes forward positive whichever way the player turns
  // later: started at x 100 with facing -1, a player now at 70 gives (70 - 100) * -1 = 30.
  return UtilTruncToInt(((double)p->PosX - (double)s.startX) * s.startFacing);
}
int RelY(const Player *p, const AISnapshot &s) { return UtilTruncToInt((double)p->PosY - (double)s.startY); }

// Overwrites the block, so repeated calls leave the latest sample; that is how LastAttack ends up
// on the last attacking tick.
void Observe(AIStatTXY &block, const Player *p, const AISnapshot &s) {
  block.time = Single(s.time);
  block.x = Single(RelX(p, s));
  block.y = Single(RelY(p, s));
}

int ContactKind(int kind) { return kind >= 0 && kind < kAIContactKinds ? kind : 0; }

// Widens an extents block by the boxes of a list moved by (x, y). Only the
// averages are written.
void Widen(AIStatBox &b, const ClsnList *list, int x, int y) {
  // An inactive or empty list leaves the block as it was, and a block still unset is ignored by
  // KnownBlockMerge.
  if (!list || !list->active || list->count < 1 || !list->boxes) return;
  const auto at = [](int64_t v) { return (float)UtilClampToInt(v); };
  // The left average marks the whole block as unset. The first box seeds all four edges, because
  // the other three are 0 in a cleared record and would otherwise count as edges.
  if (b.left.average == kStatUnset) {
    const ClsnBox &first = list->boxes[0];
    b.left.average = at((int64_t)first.x1 + x);
    b.top.average = at((int64_t)first.y1 + y);
    b.right.average = at((int64_t)first.x2 + x);
    b.bottom.average = at((int64_t)first.y2 + y);
  }
  for (int i = 0; i < list->count; i++) {
    const ClsnBox &box = list->boxes[i];
    const int64_t l = (int64_t)box.x1 + x, t = (int64_t)box.y1 + y, r = (int64_t)box.x2 + x, d = (int64_t)box.y2 + y;
    const int64_t left = UtilTruncToInt(b.left.average), top = UtilTruncToInt(b.top.average);
    const int64_t right = UtilTruncToInt(b.right.average), bottom = UtilTruncToInt(b.bottom.average);
    b.left.average = at(l < left ? l : left);
    b.top.average = at(t < top ? t : top);
    b.right.average = at(r > right ? r : right);
    b.bottom.average = at(d > bottom ? d : bottom);
  }
}

const AnimElem *CurrentElem(const Player *p) { return p->Anim ? p->Anim->currentElem : nullptr; }

bool HitDefAttacking(const Player *p, const AnimElem *elem) {
  return p->HitDef.active && elem && elem->clsn1 && elem->clsn1->active && elem->clsn1->count > 0;
}

// Time stands still during the player's own hit pause and during a match pause, so learned times
// count moving ticks.
bool GameTimeRuns(const Player *p, int tickFlag) {
  return tickFlag && p->HitPauseTime == 0 && Game->match.pauseIndex == kPauseNone;
}

}  // namespace

void AISnapshotClear(Player *player) {
  if (player) std::memset(&player->AI.AISnap, 0, sizeof player->AI.AISnap);
}

int AILearnSnapshot(Player *player) {
  if (!player) return 0;
  AIBlock &ai = player->AI;
  Table *list = AIHintList(&ai.AIHints, player->StateType);
  // Looked up even with learning off, since AIPredictHit and AIModeSelect read this player's
  // current hint.
  ai.AICurrentHint = list ? (AIHint *)TableFindItem(list, 0, player->StateNo) : nullptr;
  if (!ai.AILearning) return 0;

  AISnapshotClear(player);
  AISnapshot &s = ai.AISnap;
  s.phase = 1;
  s.startStateType = player->StateType;
  s.startFacing = player->Facing;
  s.startX = UtilTruncToInt(player->PosX);
  s.startY = UtilTruncToInt(player->PosY);
  // No projectile launched yet (an id of 0 would count every projectile).
  s.projId = -1;
  AIHint &r = s.record;
  r.StateNo = player->StateNo;
  r.StateType = player->StateType;
  r.Situations[0] = AISituation{ai.AIFromStateNo, ai.AIFromStateType, ai.AIFromMoveType, ai.AIFromCtrl};
  r.SituationCount = 1;
  AICmdListCopy(r.CommandLabels, ai.AIMoveCmds);
  // Widen and the merge test the left edge alone, so marking it is enough.
  r.AttackExtents.left.average = kStatUnset;
  r.BodyExtents.left.average = kStatUnset;
  return 1;
}

int AILearnStore(Player *player, int attackSeen) {
  if (!player) return 0;
  AIBlock &ai = player->AI;
  if (!ai.AILearning) return 0;
  AISnapshot &s = ai.AISnap;
  // The list follows the state type at the start, so a move that leaves the ground is filed where
  // AILearnSnapshot looks it up.
  Table *list = AIHintList(&ai.AIHints, s.startStateType);
  if (!attackSeen || !list) {
    AISnapshotClear(player);
    return 0;
  }
  const int k = ContactKind(s.contactKind);
  AIHint &r = s.record;
  Observe(r.MoveEnd[k], player, s);
  // A time of 0 counts as not recorded, so control first regained on the storing tick is filled in
  // here.
  if (UtilTruncToInt(r.ControlRegained[k].time.average) == 0 && player->Ctrl) Observe(r.ControlRegained[k], player, s);
  if (AIHint *found = (AIHint *)TableFindItem(list, 0, r.StateNo)) {
    AIHintMerge(found, &r, k);
  } else if (TableAdd(list, &r, 0, r.StateNo) < 0) {
    AISnapshotClear(player);
    return 0;
  }
  AISnapshotClear(player);
  return 1;
}

// Boxes are shifted by the distance covered since the start, so the extents span the whole move: a
// box reaching 50 after a step of 30 forward counts as 80.
void AIHintBoxExtents(Player *player) {
  const AnimElem *elem = player ? CurrentElem(player) : nullptr;
  if (!elem) return;
  AISnapshot &s = player->AI.AISnap;
  const int x = RelX(player, s), y = RelY(player, s);
  Widen(s.record.AttackExtents, elem->clsn1, x, y);
  Widen(s.record.BodyExtents, elem->clsn2, x, y);
}

// The block order for states 0, 20, 11 and 50 must match BasicStateIndex, which picks these
// extents for hit prediction.
void AIBodyExtents(Player *player) {
  const AnimElem *elem = player ? CurrentElem(player) : nullptr;
  if (!elem) return;
  int block;
  switch (player->StateNo) {
    case 0: block = 0; break;
    case 20: block = 1; break;
    case 11: block = 2; break;
    case 50: block = 3; break;
    default: return;
  }
  Widen(player->AI.AIHints.BodyExtents[block], elem->clsn2, 0, 0);
}

void AILearnObserve(Player *player, int tickFlag) {
  if (!player || !Game) return;
  AIBlock &ai = player->AI;
  AISnapshot &s = ai.AISnap;
  const AnimElem *elem = CurrentElem(player);
  const bool valid = elem && ai.AILearning && s.phase != 0;
  const bool interrupted = player->Owner.states != nullptr || player->MoveType == kMoveTypeHit;
  const bool finished = !interrupted && player->MoveType == kMoveTypeIdle && player->Ctrl;
  const bool ends = finished || interrupted;
  // Dropped even when learning is off, so opponents stop predicting from a move that is over.
  if (ends) ai.AICurrentHint = nullptr;
  // Comes before the test of valid because the basic states are learned outside a watched move
  // too.
  if (ai.AILearning) AIBodyExtents(player);
  if (!valid) return;
  if (ends) {
    // An interrupted move is thrown away; a finished one is kept if it reached phase 2, meaning an
    // attack was seen.
    AILearnStore(player, finished && s.phase > 1);
    return;
  }

  const int contact = player->MoveContact == 1 || player->MoveContact == 2 ? player->MoveContact : 0;
  // The first contact seen sticks, so a later change from 1 to 2 does not move the timings to
  // another kind.
  if (s.contactKind == 0) s.contactKind = contact;
  const int k = ContactKind(s.contactKind);
  const bool runs = GameTimeRuns(player, tickFlag);
  if (runs) AIHintBoxExtents(player);

  AIHint &r = s.record;
  if (s.phase == 1) {
    if (HitDefAttacking(player, elem)) {
      Observe(r.FirstAttack, player, s);
      Observe(r.LastAttack[k], player, s);
      r.HitFlag = player->HitDef.hitFlag;
      r.GuardFlag = player->HitDef.guardFlag;
      r.Attr = player->HitDef.attr;
      r.ReversalAttr = player->HitDef.reversalAttr;
      s.phase = 2;
    }
    // -1 means no launch is pending; resetting it keeps one launch from being counted again for
    // the next move.
    if (ai.AILaunchedProj != -1) {
      Observe(r.FirstAttack, player, s);
      Observe(r.LastAttack[k], player, s);
      s.projId = ai.AILaunchedProj;
      ai.AILaunchedProj = -1;
      s.phase = 2;
    }
  }
  // Not an else branch: the tick that starts phase 2 also gets its damage counted here.
  if (s.phase == 2) {
    const bool hitDef = HitDefAttacking(player, elem);
    if (hitDef || (s.projId != -1 && ProjCountById(player->Projectiles, s.projId) > 0)) {
      Observe(r.LastAttack[k], player, s);
      // Each activation's damage counts once, however long it stays active.
      if (hitDef && player->HitDef.serial != s.lastHitDefSerial) {
        // Damage adds up over the activations of a move: 30 and then 40 are recorded as 70.
        r.Damage = Single(UtilClampToInt((int64_t)UtilTruncToInt(r.Damage.average) + player->HitDef.damage));
        s.lastHitDefSerial = player->HitDef.serial;
      }
    }
    if (UtilTruncToInt(r.ControlRegained[k].time.average) == 0 && player->Ctrl) Observe(r.ControlRegained[k], player, s);
  }
  if (runs) s.time++;
}
