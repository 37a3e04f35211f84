// The computer player's thinking: once a tick it presses and releases the
// buttons a human would, from what it learned about the opponent's moves
// and its own, around a loose random play whose frequencies follow the AI
// level. Every random draw comes from the match generator, in the order the
// steps below make them, so a seeded match repeats.
//
// Index of this file:
//   Buttons and draws
//   Events
//   Hit prediction and counter moves
//   Move plans
//   Mode handlers
//   Mode selection and the decision loop
//   The tick and the command labels
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

// Button codes of the player's buffer.
enum AIButton : int {
  kBtnUp = 1,
  kBtnForward = 2,
  kBtnDown = 3,
  kBtnBack = 4,
  kBtnA = 5,
  kBtnB = 6,
  kBtnX = 8,
  kBtnY = 9,
  kBtnStart = 11,
  kBtnLast = 12,  // the last button with a held flag
};

// Bounds the rounds of selecting and handling in one tick, so modes that keep handing over to each
// other cannot hang the match.
constexpr int kAIDecidePasses = 100;
constexpr int kAILevelNoRandom = 9;   // the level at which idle never turns into random play
constexpr int kGuardFlagHigh = 4, kGuardFlagLow = 8;
constexpr int kAttrStateBits = 7;     // S, C, A
// The sum 8 + 16 + 64 + 128 + 512 + 1024. The NA bit is in it, so a normal attack passes this test
// as well.
constexpr int kAttrSpecialOrThrowOrProj = 1752;  // NA, SA, NT, ST, NP, SP
constexpr float kStatUnset = -FLT_MAX;

// ============================================================================
// Buttons and draws
// ============================================================================

bool Held(const Player *p, int button) { return p->Buttons.held[button] != 0; }
// Pushes an event only when the held state has to change, so handlers can ask for the same button
// every tick without filling the buffer.
void Press(Player *p, int button) {
  if (!Held(p, button)) InputButtonsPush(&p->Buttons, button);
}
void Release(Player *p, int button) {
  if (Held(p, button)) InputButtonsPush(&p->Buttons, button | kInputButtonRelease);
}
// Goes to the player's own waiting list, not to the button buffer. AIThink moves one entry a tick
// across, which spreads a queued tap over several ticks.
void Queue(Player *p, int event) { InputButtonsPush(&p->AI.AIKeys, event); }

// r(n): the next match draw modulo n; nothing is drawn for n below 1.
int Draw(int n) { return n > 0 ? (int)((uint32_t)MatchQuoteRandom() % (uint32_t)n) : 0; }

int Trunc(double value) { return UtilTruncToInt(value); }
// The integer part of a stat's average.
int IntAvg(const AIStat &s) { return UtilTruncToInt(s.average); }

// The horizontal distance to P2, truncated: the absolute value taken before
// the truncation, which may reach the most negative int.
int Dist(const Player *p) { return Trunc(std::fabs((double)(p->PosX - p->P2->PosX))); }

bool NoPause() { return Game->match.pauseIndex == kPauseNone; }

// A snapshot contact kind kept in 0..2 for indexing.
int ContactKind(int kind) { return kind >= 0 && kind < kAIContactKinds ? kind : 0; }

// Returns 1 so that a handler or AIModeSelect can return the call directly, which makes AIDecide
// run another pass. Mode time 0 is what handlers take as the first tick of a mode.
int SetMode(AIBlock &ai, int mode) {
  ai.AIPrevMode = ai.AIMode;
  ai.AIMode = mode;
  ai.AIModeTime = 0;
  return 1;
}

// ============================================================================
// Events
// ============================================================================

int EventIndex(const Player *p, const Player *source, int kind) {
  // A null source matches events from anyone. The oldest match wins, and events already taken no
  // longer match because their kind was changed.
  const AIBlock &ai = p->AI;
  const int count = ai.AIEventCount < kAIEventMax ? ai.AIEventCount : kAIEventMax;
  for (int i = 0; i < count; i++)
    if (ai.AIEvents[i].kind == kind && (!source || ai.AIEvents[i].source == source)) return i;
  return -1;
}

bool Found(const AIEvent &event) { return event.kind != kAIEventNone; }

}  // namespace

// The hint list of a state type: ground for standing and crouching, air for
// the air, none for others.
Table *AIHintList(AIHintTables *tables, int stateType) {
  if (stateType == kStateTypeStand || stateType == kStateTypeCrouch) return tables->Ground;
  if (stateType == kStateTypeAir) return tables->Air;
  return nullptr;
}

// Looks without taking: the event stays for later callers. AIEventTake is the variant to use when
// an event must be acted on once.
AIEvent AIEventFind(Player *player, Player *source, int kind) {
  const int at = EventIndex(player, source, kind);
  if (at < 0) return AIEvent{nullptr, kAIEventNone, 0, nullptr};
  return player->AI.AIEvents[at];
}

AIEvent AIEventTake(Player *player, Player *source, int kind) {
  const int at = EventIndex(player, source, kind);
  if (at < 0) return AIEvent{nullptr, kAIEventNone, 0, nullptr};
  // Copied before the slot is marked consumed, so the caller's copy keeps its kind and passes
  // Found. The slot itself stays occupied and still counts towards kAIEventMax.
  const AIEvent found = player->AI.AIEvents[at];
  player->AI.AIEvents[at].kind = kAIEventConsumed;
  return found;
}

int AIPostEvent(Player *source, int kind, int stateNo, Table *hints) {
  if (!Game || !Game->players.players) return 0;
  int received = 0;
  for (Player *p : PlayersActive()) {
    // The source does not hear its own event, and a receiver whose list is full misses it; the
    // result counts those who got it.
    if (p == source || !p->AI.AIControlled || p->AI.AIEventCount >= kAIEventMax) continue;
    p->AI.AIEvents[p->AI.AIEventCount++] = AIEvent{source, kind, stateNo, hints};
    received++;
  }
  return received;
}

void AIPostAttack(Player *player) {
  if (!player) return;
  player->AI.AIAttackPosted = 1;
  Table *hints = AIHintList(&player->AI.AIHints, player->StateType);
  // In a state type without a hint list the event carries state 0 and no table. AIModeSelect then
  // takes the event but does not start watching.
  AIPostEvent(player, kAIEventAttackStarted, hints ? player->StateNo : 0, hints);
}

int AIEnemyInGuardDist(Player *player) {
  if (!Game || !Game->players.players) return 0;
  for (const Player *q : PlayersActive()) {
    // The player's own attack never stands within its own guard distance.
    if (q == player) continue;
    if ((q->MoveType == kMoveTypeAttack || ProjCountActive(q->Projectiles) > 0) && PlayerAttackInGuardDist(q, player))
      return 1;
  }
  return 0;
}

// ============================================================================
// Hit prediction and counter moves
// ============================================================================

namespace {

bool Known(const AIStatBox &block) { return block.left.average != kStatUnset; }

// A one-box list standing for an extents block.
struct ExtentsList {
  // The list points at the box inside the same object, so a copied object would still refer to the
  // first one's box, and the list must not outlive its owner.
  ClsnBox box;
  ClsnList list;
  explicit ExtentsList(const AIStatBox &b)
      : box{IntAvg(b.left), IntAvg(b.top), IntAvg(b.right), IntAvg(b.bottom)}, list{1, 1, &box, 1, 1} {}
};

// The numbering must stay the same as in AIBodyExtents, which fills the blocks this index reads.
int BasicStateIndex(int stateNo) {
  switch (stateNo) {
    case 0: return 0;
    case 20: return 1;
    case 11: return 2;
    case 50: return 3;
    default: return -1;
  }
}

// Both the state part (S, C, A) and the attack part of two attrs meet.
bool AttrsMeet(int a, int b) { return (a & b & kAttrStateBits) != 0 && (a & b & ~kAttrStateBits) != 0; }

}  // namespace

// Answers 100 for a hit and 0 for none, comparing extents at the present positions. Time plays no
// part here; callers weigh the timing themselves.
int AIPredictHit(Player *defender, Player *attacker, const AIHint *hint) {
  if (!defender || !attacker) return 0;
  const int dx = Trunc((double)(attacker->PosX - defender->PosX));
  const int dy = Trunc((double)(attacker->PosY - defender->PosY));
  const AnimElem *de = defender->Anim ? defender->Anim->currentElem : nullptr;
  const AnimElem *ae = attacker->Anim ? attacker->Anim->currentElem : nullptr;
  // Both sides need a current animation element even when learned extents would replace its boxes.
  if (!de || !ae) return 0;

  // The defender's body: in a basic state what it learned of that state's
  // body boxes, in a move what it learned of the move's.
  const AIStatBox *dBlock = nullptr;
  const int basic = BasicStateIndex(defender->StateNo);
  if (basic >= 0)
    dBlock = &defender->AI.AIHints.BodyExtents[basic];
  else if (defender->AI.AICurrentHint)
    dBlock = &defender->AI.AICurrentHint->BodyExtents;
  // A given hint stands in for the attacker's current move. AIFindCounters uses this to test moves
  // the player has not started.
  const AIHint *attack = hint ? hint : attacker->AI.AICurrentHint;
  const AIStatBox *aBlock = attack ? &attack->AttackExtents : nullptr;

  // An unknown block is swapped for an empty one, just to have something to build from; the choice
  // below then falls back to the live boxes. Both objects must stay in scope until the overlap
  // test, as the lists point into them.
  const ExtentsList dOne(dBlock && Known(*dBlock) ? *dBlock : AIStatBox{});
  const ExtentsList aOne(aBlock && Known(*aBlock) ? *aBlock : AIStatBox{});
  const ClsnList *dList = dBlock && Known(*dBlock) ? &dOne.list : de->clsn2;
  const ClsnList *aList = aBlock && Known(*aBlock) ? &aOne.list : ae->clsn1;
  if (!dList || !aList || dList->count < 1 || aList->count < 1) return 0;
  return ClsnListsOverlap(dList, aList, dx, dy, defender->Facing != 1, attacker->Facing != 1) ? 100 : 0;
}

// Fills AICandidates with the player's own learned moves that could beat the watched attack, ends
// the list with null and returns their number. Each call replaces the earlier list.
int AIFindCounters(Player *player) {
  AIBlock &ai = player->AI;
  ai.AICandidateCount = 0;
  ai.AICandidates[0] = nullptr;
  Player *watched = ai.AIWatchedEnemy;
  Table *list = AIHintList(&ai.AIHints, player->StateType);
  if (!ai.AIWatching || !list || !watched || !watched->Active) return 0;

  const AIHint &w = ai.AIWatchedHint;
  const int kind = ContactKind(watched->AI.AISnap.contactKind);
  const double firstAttack = w.FirstAttack.time.average;
  bool preemptive = false;
  int window;
  // The window is the time left to strike. Before the attack is active it runs to its first active
  // tick: first attack 12 at watch time 4 gives 8. Afterwards it runs until the opponent regains
  // control, and without a learned time for that there is no counter.
  if (firstAttack <= ai.AIWatchTime) {
    if (IntAvg(w.ControlRegained[kind].time) == 0) return 0;
    window = Trunc((double)w.ControlRegained[kind].time.average - ai.AIWatchTime);
  } else {
    window = Trunc(firstAttack - ai.AIWatchTime);
    preemptive = true;
  }

  for (auto [slot, r] : TableUsed<AIHint>(list)) {
    // Being quick enough earns the full 100, and each failed test below takes 100 away, so one
    // failure is enough to rule a move out. With a window of 8, a move active at 7 qualifies and
    // one at 8 does not.
    int score = (double)window > (double)r->FirstAttack.time.average ? 100 : 0;
    // The roles are turned round here: the watched opponent defends and this player attacks with
    // the candidate.
    if (AIPredictHit(watched, player, r) == 0) score -= 100;
    // A reversal makes sense only before the opponent's attack is active. It must last until the
    // window closes, and its attributes must meet those of the attack.
    if (r->ReversalAttr != 0) {
      if (!preemptive) {
        score -= 100;
      } else {
        if (IntAvg(r->LastAttack[0].time) < window) score -= 100;
        if (!AttrsMeet(r->ReversalAttr, w.Attr)) score -= 100;
      }
    }
    // Leaves out a move that the opponent's own reversal would catch.
    if (w.ReversalAttr != 0 && preemptive && AttrsMeet(r->Attr, w.ReversalAttr)) score -= 100;
    if (!player->Ctrl) score -= 100;
    if (score <= 0) continue;
    ai.AICandidates[ai.AICandidateCount++] = r;
    // Stops one short of the array size to leave room for the closing null.
    if (ai.AICandidateCount == kAICandidateMax - 1) break;
  }
  ai.AICandidates[ai.AICandidateCount] = nullptr;
  return ai.AICandidateCount;
}

// ============================================================================
// Move plans
// ============================================================================

void AIPlanMove(Player *player, int x, int y) {
  // Plans one or two steps: kind 1 walks to an x, kind 2 jumps through a point, and kind 0 in the
  // second slot marks a plan of one step. The x and y are game positions, with negative y above
  // the ground.
  AIBlock &ai = player->AI;
  // Distance as seen from the player's facing, so a negative value lies behind and selects the
  // backward jump speed.
  const int d = Trunc(((double)x - (double)player->PosX) * player->Facing);
  ai.AISteps[1].kind = 0;
  ai.AIStepIndex = 0;
  auto walkOnly = [&] { ai.AISteps[0] = {1, x, 0}; };
  if (y == 0) return walkOnly();

  // The jump arc in game units, as the target and the distance are.
  const float vy = PlayerLocalToGame(player, player->Const[kConstVelJumpY].f);
  const float g = PlayerLocalToGame(player, player->Const[kConstMoveYAccel].f);
  const float vx =
      PlayerLocalToGame(player, d >= 0 ? player->Const[kConstVelJumpFwdX].f : player->Const[kConstVelJumpBackX].f);
  // Without gravity or without a jump height there is no jump arc to plan
  // with: walk under the target instead.
  if (g == 0.0f) return walkOnly();
  // Flight time back to the starting height is -2 * vy / g. With vx 3, vy -8 and g 0.5 that is 32
  // ticks and a reach of 96.
  const int reach = Trunc((double)vx * -2.0 * (double)vy / (double)g);
  // Top of the same arc: -(8 * 8) / (2 * 0.5) = -64. It is negative because up is negative.
  const int apex = UtilTruncToInt(-(vy * vy) / (2.0f * g));
  if (apex == 0) return walkOnly();

  // A target within the reach of one jump is jumped at from where the player stands; otherwise a
  // walk to a take-off point comes first.
  if ((d >= 0 && d < reach) || (reach < d && d < 0)) {
    ai.AISteps[0] = {2, x, y};
    return;
  }
  int walkX;
  // Below the top, the take-off distance is scaled by height: reach 96, apex -64 and y -16 give 96
  // * -16 / -64 = 24 units before the target. At or above the top, half the reach is used, here
  // 48.
  if (y > apex)
    walkX = UtilClampToInt((int64_t)x - (int64_t)reach * y / apex * player->Facing);
  else
    walkX = Trunc((double)x - reach * 0.5 * player->Facing);
  ai.AISteps[0] = {1, walkX, 0};
  ai.AISteps[1] = {2, x, y};
}

int AIStepArrived(Player *player, int index) {
  const AIBlock &ai = player->AI;
  if (index < 0 || index > 1) return 0;
  const int x = ai.AISteps[index].x, y = ai.AISteps[index].y, s = ai.AIStepStartX;
  // The starting x tells from which side the target is approached, with one unit of slack: from
  // 100 towards 160, x 159 already counts.
  const bool reached = (s <= x && player->PosX >= (float)(x - 1)) || (s >= x && player->PosX <= (float)(x + 1));
  // A jump without horizontal speed is not finished by x alone; it falls through to the height
  // test, which asks whether the player has risen or fallen past y.
  if (reached && (player->VelX != 0.0f || ai.AIStepKind != 2)) return 1;
  if (player->VelX != 0.0f) return 0;
  return (player->VelY < 0.0f && player->PosY <= (float)y) || (player->VelY > 0.0f && player->PosY >= (float)y);
}

// No button has code 0, so passing 0 as the kept one releases all four directions. AIReleaseAll
// works the same way.
void AIReleaseDirs(Player *player, int kept) {
  for (int b = kBtnUp; b <= kBtnBack; b++)
    if (b != kept) Release(player, b);
}

void AIReleaseAll(Player *player, int kept) {
  for (int b = kBtnUp; b <= kBtnLast; b++)
    if (b != kept) Release(player, b);
}

// ============================================================================
// Mode handlers
// ============================================================================

namespace {

int ModeIdle(Player *p) {
  AIBlock &ai = p->AI;
  // Random play may leave any button down, so everything is let go on entering idle from it.
  if (ai.AIModeTime == 0 && ai.AIPrevMode == kAIModeRandom) AIReleaseAll(p, 0);
  // After guarding or performing, directions stay held while an attack is still within guard
  // distance, so the guard is not dropped too early.
  if (ai.AIModeTime >= 1 && (ai.AIPrevMode == kAIModeGuard || ai.AIPrevMode == kAIModePerform) && !ai.AIEnemyNear)
    AIReleaseDirs(p, 0);
  return 0;
}

// Plays the plan made by AIPlanMove. It switches from the first step to the second itself, while
// the end of the last step is noticed by AIModeSelect.
int ModeMove(Player *p) {
  AIBlock &ai = p->AI;
  if (!p->P2) return 0;
  if (ai.AIModeTime == 0) ai.AIStepTime = 0;
  int dx, dy;
  for (;;) {
    const auto &step = ai.AISteps[ai.AIStepIndex & 1];
    dx = Trunc(((double)step.x - (double)p->PosX) * p->Facing);
    dy = Trunc((double)step.y - (double)p->PosY);
    // Step time 0 means a new step: its starting point is stored for AIStepArrived, and its kind
    // is fixed for the rest of the step.
    if (ai.AIStepTime == 0) {
      ai.AIStepStartX = Trunc(p->PosX);
      ai.AIStepStartY = Trunc(p->PosY);
      ai.AIStepKind = step.kind;
      break;
    }
    if (ai.AIStepIndex == 0 && ai.AISteps[1].kind != 0 && AIStepArrived(p, 0)) {
      ai.AIStepIndex = 1;
      ai.AIStepTime = 0;
      // Looks at the plan again at once, so the second step starts in the same tick.
      continue;
    }
    break;
  }
  if (ai.AIStepKind == 1) {
    const int want = dx > 0 ? kBtnForward : dx < 0 ? kBtnBack : 0;
    AIReleaseDirs(p, want);
    if (want) Press(p, want);
  } else if (ai.AIStepKind == 2 && p->StateType != kStateTypeAir) {
    const float vy = p->Const[kConstVelJumpY].f;
    int want = 0;
    // Compares slopes to choose between a straight and a directed jump. With speeds 3 and -8 and a
    // target 64 up, 40 ahead gives -192 > -320 and holds forward; 20 ahead gives -192 > -160,
    // which fails, so the jump goes straight up.
    if (dx > 0 && p->Const[kConstVelJumpFwdX].f * (float)dy > vy * (float)dx)
      want = kBtnForward;
    else if (dx < 0 && p->Const[kConstVelJumpBackX].f * (float)dy < vy * (float)dx)
      want = kBtnBack;
    for (int b : {kBtnForward, kBtnDown, kBtnBack})
      if (b != want) Release(p, b);
    if (want) Press(p, want);
    Press(p, kBtnUp);
  }
  ai.AIStepTime++;
  return 0;
}

void ChosenAppend(int32_t *list, int label) {
  if (label >= 0 && label < kPlayerCmdLabels) AICmdListAppend(list, label);
}

// Carries out the counter picked by Perform: take up a state type the move was seen to start from,
// send its command label once, then return to idle when the move is over.
int ModePerform(Player *p) {
  AIBlock &ai = p->AI;
  const AIHint *c = ai.AIChosenHint;
  if (!c) return SetMode(ai, kAIModeIdle);
  if (ai.AIModeTime == 0) {
    const int count = c->SituationCount < 0 ? 0 : c->SituationCount > kAIHintSituations ? kAIHintSituations : c->SituationCount;
    // The first recorded situation is the default, but one that matches the present state type is
    // preferred, as it needs no change of posture.
    int type = count > 0 ? c->Situations[0].stateType : 0;
    for (int i = 0; i < count; i++)
      if (c->Situations[i].stateType == p->StateType) {
        type = p->StateType;
        break;
      }
    ai.AIChosenStateType = type;
  }
  if (!ai.AIChosenDone) {
    const int type = ai.AIChosenStateType;
    bool wait = false;
    if (type != 0 && p->StateType != type) {
      if (type == kStateTypeCrouch) {
        Release(p, kBtnUp);
        Press(p, kBtnDown);
      } else if (type == kStateTypeStand) {
        Release(p, kBtnUp);
        Release(p, kBtnDown);
      } else if (type == kStateTypeAir) {
        Release(p, kBtnDown);
        Press(p, kBtnUp);
      }
      // Gives the posture change mode times 0 to 4 to take effect; after that the command is sent
      // whether or not the type was reached.
      wait = ai.AIModeTime <= 4;
    } else if (type == 0) {
      wait = ai.AIModeTime < 5;
    }
    if (!wait) {
      ChosenAppend(ai.AIChosenCmds, c->CommandLabels[0]);
      ai.AIChosenDone = 1;
    }
  }
  // The time test keeps a command sent at mode time 0 from being given up in the same tick, before
  // the move could start.
  if (p->MoveType == kMoveTypeIdle && ai.AIChosenDone && ai.AIModeTime > 0) return SetMode(ai, kAIModeIdle);
  return 0;
}

int ModeGuard(Player *p) {
  AIBlock &ai = p->AI;
  if (!p->P2) return SetMode(ai, kAIModeIdle);
  // Outside these conditions the held buttons are left alone. Leaving the mode is the business of
  // AIModeSelect.
  if (ai.AIEnemyNear && p->MoveType == kMoveTypeIdle && p->Ctrl) {
    Release(p, kBtnUp);
    Release(p, kBtnForward);
    Press(p, kBtnBack);
    if (ai.AICrouchGuard)
      Press(p, kBtnDown);
    else
      Release(p, kBtnDown);
  }
  return 0;
}

void Recovery(Player *p) {
  if (p->MoveType != kMoveTypeHit || !p->GetHit.Fall) return;
  // Heights are negative, so above -20 means close to the ground. At y -10 with vertical speed 0
  // the chance is 20 + 8 = 28 in 100 each tick.
  int c = p->PosY > -20.0f ? 20 : 2;
  if (p->VelY > -1.0f && p->VelY < 3.0f) c += 8;
  if (Draw(100) < c) {
    const bool ab = Draw(100) < 50;
    // The pair goes through the queue, so the two buttons reach the buffer on successive ticks.
    Queue(p, ab ? kBtnA : kBtnX);
    Queue(p, ab ? kBtnB : kBtnY);
  }
}

int ModeRandom(Player *p, int level) {
  AIBlock &ai = p->AI;
  Player *e = p->P2;
  if (!e) return 0;
  const int dist = Dist(p);
  // Drawn ahead of the checks below, so these two draws are used up even when the mode is left at
  // once.
  int b1 = Draw(6) + kBtnA;
  int b2 = Draw(6) + kBtnA;
  if ((level == kAILevelNoRandom && Found(AIEventTake(p, e, kAIEventAttackEnded))) ||
      Found(AIEventFind(p, e, kAIEventAttackStarted)))
    return SetMode(ai, kAIModeIdle);
  // The second button survives only if it differs from the first and a further draw of one in
  // eight succeeds; it is the one tapped in the attack part.
  if (Draw(100) == 0) b1 = kBtnStart;
  if (b2 == b1)
    b2 = 0;
  else if (Draw(8) != 0)
    b2 = 0;

  // Guard reaction.
  if ((ai.AIEnemyNear && p->MoveType == kMoveTypeIdle && p->Ctrl) || p->MoveType == kMoveTypeHit) {
    // Builds the guard chance, which the draw scales by (level + 6) / 14. Level 4, a fresh state
    // and a distance of 100 within guard distance give 28 + 5 = 33, then 10 * 33 / 14 = 23 in 100.
    // Level 8 leaves the value unscaled.
    int c = p->StateTime >= 2 ? 10 : level / 2 + 26;
    if (p->StateTime < 5) c += 5;
    if (p->StateTime > 10) c -= 5;
    if (dist < 30) {
      c += level / 2 + 6;
      if (p->StateTime < 2) c += 10;
    }
    if (dist > 160) c /= 2;
    if (!PlayerAttackInGuardDist(e, p)) c /= 5;
    if (Draw(100) < (level + 6) * c / 14) {
      if (!p->Guarding) {
        const int crouch = e->StateType == kStateTypeCrouch ? 75 : 25;
        Release(p, kBtnUp);
        Release(p, kBtnForward);
        Press(p, kBtnBack);
        if (Draw(100) < crouch)
          Press(p, kBtnDown);
        else
          Release(p, kBtnDown);
      } else if (Draw(100) < 30) {
        // While already guarding, the posture is corrected now and then to fit an attack that must
        // be guarded low or high; one allowing both changes nothing.
        const int gf = e->HitDef.guardFlag;
        if ((gf & kGuardFlagLow) && !(gf & kGuardFlagHigh))
          Press(p, kBtnDown);
        else if ((gf & kGuardFlagHigh) && !(gf & kGuardFlagLow))
          Release(p, kBtnDown);
      }
      // A guard decision ends the tick, so nothing below can press over it.
      return 0;
    }
  }
  if (!ai.AIEnemyNear && Held(p, kBtnBack)) Release(p, kBtnBack);
  if (Draw(100) < 58) {
    // Approach.
    if (Draw(1000) < 62 && dist > 125 && !Held(p, kBtnForward)) {
      AIReleaseDirs(p, 0);
      if (Draw(1000) < 150) Press(p, kBtnUp);
      if (Draw(1000) < 750) Press(p, kBtnForward);
    }
    // Wander.
    if (Draw(1000) < 62) {
      AIReleaseDirs(p, 0);
      // Repeated rows act as weights: 6 of the 19 walk forward, 4 walk back, 5 jump and 4 crouch.
      // A 0 means no second button.
      static const int kWander[19][2] = {
          {kBtnUp, kBtnBack},       {kBtnUp, 0},          {kBtnUp, kBtnForward}, {kBtnUp, kBtnForward},
          {kBtnUp, kBtnForward},    {kBtnForward, 0},     {kBtnForward, 0},      {kBtnForward, 0},
          {kBtnForward, 0},         {kBtnForward, 0},     {kBtnForward, 0},      {kBtnBack, 0},
          {kBtnBack, 0},            {kBtnBack, 0},        {kBtnBack, 0},         {kBtnDown, kBtnBack},
          {kBtnDown, 0},            {kBtnDown, 0},        {kBtnDown, kBtnForward},
      };
      const int *pick = kWander[Draw(19)];
      for (int i = 0; i < 2; i++)
        if (pick[i]) Press(p, pick[i]);
    }
    // Attack.
    int a = 100;
    // The attack chance in thousandths grows as the opponent gets closer. Idle at level 4 and
    // distance 40: 100 + 50 + 75 + 125 + 132 = 482, scaled to 10 * 482 / 14 = 344.
    if (p->MoveType == kMoveTypeAttack) a = p->MoveContact == 2 ? (level + 12) * 350 / 20 + 150 : 150;
    if (dist < 150) a += 50;
    if (dist < 100) a += 75;
    if (dist < 60) a += 5 * level + 105;
    if (dist < 45) a += 3 * level + 120;
    if (dist < 30) a += 3 * level + 120;
    a = (level + 6) * a / 14;
    if (p->MoveType == kMoveTypeHit) a /= 10;
    if (Draw(1000) < a) {
      // Chance of a plain button instead of a command. After contact of kind 2 it drops, which
      // favours following up with a command.
      const int b = p->MoveContact != 2 ? 750 : (p->HitDef.attr & kAttrSpecialOrThrowOrProj) ? 250 : 500;
      if (Draw(1000) < b) {
        const int button = Draw(6) + kBtnA;
        if (Held(p, button))
          Release(p, button);
        else
          Press(p, button);
      } else {
        AIReleaseDirs(p, 0);
        const int labels = p->CmdSet ? p->CmdSet->LabelCount : 0;
        // The draw comes first in the condition, so it is made whatever the setting or label
        // count, and the order of draws does not depend on them.
        if (Draw(1000) < 30 * level + 550 && Game->config.aiCheat != 0 && labels > 0)
          ChosenAppend(ai.AIChosenCmds, Draw(labels));
        if (b2) {
          Queue(p, b2);
          Queue(p, b2 | kInputButtonRelease);
        }
      }
    }
  }
  Recovery(p);
  return 0;
}

}  // namespace

// ============================================================================
// Mode selection and the decision loop
// ============================================================================

namespace {

// Expects AIFindCounters to have just found something. The picked hint is a pointer into the
// player's own table, not a copy.
int Perform(AIBlock &ai) {
  ai.AIChosenHint = ai.AICandidates[Draw(ai.AICandidateCount)];
  ai.AIChosenStateType = 0;
  ai.AIChosenDone = 0;
  return SetMode(ai, kAIModePerform);
}

}  // namespace

// Changes the mode at most once a call and returns 1 when it did. The order of the tests matters,
// since each may return before later events are taken or draws are made.
int AIModeSelect(Player *player, int level) {
  AIBlock &ai = player->AI;
  Player *e = player->P2;
  if (!e) return 0;
  Player *watched = ai.AIWatchedEnemy;
  const AIHint &w = ai.AIWatchedHint;
  const int dist = Dist(player);

  // Follow an opponent that holds its start button.
  if (ai.AIMode == kAIModeIdle && Held(e, kBtnStart)) {
    // Aims 40 units short of the opponent, measured along the player's facing.
    AIPlanMove(player, Trunc((double)(e->PosX - 40.0f * (float)player->Facing)), Trunc(e->PosY));
    return SetMode(ai, kAIModeMove);
  }
  if (ai.AIMode == kAIModeMove && (ai.AIStepIndex == 1 || ai.AISteps[1].kind == 0) &&
      AIStepArrived(player, ai.AIStepIndex)) {
    AIReleaseDirs(player, 0);
    return SetMode(ai, kAIModeIdle);
  }
  // Ends the old watch before a new attack is taken further down, so a fresh watch is not
  // cancelled in the same call.
  if (Found(AIEventFind(player, e, kAIEventAttackEnded)) || e->MoveType == kMoveTypeIdle ||
      e->MoveType == kMoveTypeHit) {
    ai.AIWatching = 0;
    ai.AIWatchTime = 0;
  }
  if (ai.AIMode == kAIModeIdle && level != kAILevelNoRandom) {
    // Random play starts when k comes down to 0, so each halving doubles the odds: 1 in 60 from
    // afar, 4 in 60 closer than 50.
    int k = Draw(60);
    if (ai.AIModeTime > 150) k /= 2;
    if (dist < 100) k /= 2;
    if (dist < 50) k /= 2;
    if (player->MoveType == kMoveTypeHit) {
      if (player->GetHit.HitCount > 2) k /= 2;
      if (player->StateType == kStateTypeLie) k /= 2;
    }
    if (k == 0 || (ai.AIModeTime > 0 && player->HitCount != 0)) return SetMode(ai, kAIModeRandom);
  }
  // Watch the opponent's new attack.
  const AIEvent started = AIEventTake(player, e, kAIEventAttackStarted);
  // At level 4 the attack is noticed in 7 of 12 cases, from level 9 on every time. The opponent
  // must have a hint for its current move, so a move it has not yet learned is not watched.
  if (Found(started) && Draw(12) < level + 3 && started.hints && e->AI.AICurrentHint) {
    // A copy, so the watch keeps its figures while the opponent's own record is merged or dropped.
    ai.AIWatchedHint = *e->AI.AICurrentHint;
    ai.AIWatching = 1;
    ai.AIWatchTime = 0;
    ai.AIWatchedEnemy = watched = e;
  }
  // Guard when the watched attack is predicted to hit.
  if ((ai.AIMode == kAIModeIdle || ai.AIMode == kAIModeMove || ai.AIMode == kAIModeRandom) && ai.AIWatching &&
      ai.AIGuardCooldown == 0 && player->Ctrl &&
      ((double)ai.AIWatchTime < (double)w.LastAttack[0].time.average || IntAvg(w.LastAttack[0].time) == 0) &&
      AIPredictHit(player, e, &w) == 100) {
    // Set before the draw, so a refused guard is not tried again until the cooldown runs out.
    // Level 1 adds 0 to 2, and level 3 adds nothing.
    ai.AIGuardCooldown = 5;
    if (level >= 1 && level <= 3) ai.AIGuardCooldown += Draw(4 - level);
    if (Draw(20) <= level + 11) return SetMode(ai, kAIModeGuard);
  }
  if (ai.AIMode != kAIModeGuard) return 0;
  if (!ai.AIWatching || !watched || !watched->Active) return SetMode(ai, kAIModeIdle);

  int kind = ContactKind(watched->AI.AISnap.contactKind);
  // Falls back to a contact kind whose last attack was timed, as a time of 0 means none was
  // learned.
  if (kind == 0 && IntAvg(w.LastAttack[0].time) == 0) kind = 1;
  if (kind == 1 && IntAvg(w.LastAttack[1].time) == 0) kind = 2;
  // Another attack has begun: idle lets the next pass take that event and judge it afresh.
  if (Found(AIEventFind(player, e, kAIEventAttackStarted))) return SetMode(ai, kAIModeIdle);

  // Early counter, before the watched attack becomes active.
  const int t = ai.AIWatchTime, a = IntAvg(w.FirstAttack.time);
  if (t > 0 && t < a) {
    // The chance is small and sinks as the attack comes near: t 4 and a 10 give 2 + 1 - 1 = 2 in
    // 100, while t 9 gives -2 and rules it out.
    int c = Trunc((t < 3 ? 5 : 2) + t / 4 - 6.0 / (a - t));
    if (level == kAILevelNoRandom) c = 0;
    if (Draw(100) < c && AIFindCounters(player) > 0) return Perform(ai);
  }
  // A guard flag of -1 means that merged observations disagreed, so the posture is left as it was.
  // If both heights will do, the present posture is kept.
  if (ai.AIModeTime == 0 && w.GuardFlag != -1) {
    const int gf = w.GuardFlag;
    if ((gf & kGuardFlagHigh) && (gf & kGuardFlagLow))
      ai.AICrouchGuard = player->StateType == kStateTypeCrouch;
    else
      ai.AICrouchGuard = (gf & kGuardFlagLow) != 0;
  }
  const AIEvent ended = AIEventTake(player, e, kAIEventAttackEnded);
  if ((!Found(ended) && (double)w.LastAttack[kind].time.average > (double)ai.AIWatchTime) || !player->Ctrl) return 0;

  // Counter after the attack.
  int c = 5 * level;
  if (dist > 200) c /= 2;
  if (dist > 150) c /= 2;
  if (dist < 100) c += 10;
  if (dist < 75) c += 10;
  if (dist < 50) c += 10;
  // Level 9 ignores the result of the draw but still makes it, and a failed draw skips the search
  // for counters.
  if ((Draw(100) >= c && level != kAILevelNoRandom) || AIFindCounters(player) == 0) return SetMode(ai, kAIModeIdle);
  return Perform(ai);
}

void AIDecide(Player *player, int level) {
  AIBlock &ai = player->AI;
  for (int pass = 0; pass < kAIDecidePasses; pass++) {
    const int s = AIModeSelect(player, level);
    int h = 0;
    switch (ai.AIMode) {
      case kAIModeIdle: h = ModeIdle(player); break;
      case kAIModeMove: h = ModeMove(player); break;
      case kAIModePerform: h = ModePerform(player); break;
      case kAIModeGuard: h = ModeGuard(player); break;
      case kAIModeRandom: h = ModeRandom(player, level); break;
      default: break;
    }
    // Another pass follows as long as the selection or the handler changed the mode, so a new mode
    // can act in the tick it was chosen.
    if (!s && !h) break;
  }
  // Advanced once a tick after the passes, so each pass of the tick that set a mode sees time 0.
  ai.AIModeTime++;
  if (ai.AIGuardCooldown > 0) ai.AIGuardCooldown--;
  const Player *watched = ai.AIWatchedEnemy;
  // Stops during pauses just as the learned times do, so the two can be compared directly.
  if (ai.AIWatching && watched && watched->HitPauseTime == 0 && NoPause()) ai.AIWatchTime++;
}

// ============================================================================
// The tick and the command labels
// ============================================================================

void AIThink(Player *player) {
  if (!player || !Game) return;
  AIBlock &ai = player->AI;
  if (!ai.AIControlled || !player->P2 || !player->P2->Active) return;
  // Emptied each tick, so a chosen command stays in the list for one tick.
  ai.AIChosenCmds[0] = -1;
  if (Game->match.roundState != kRoundFight) {
    AIReleaseAll(player, 0);
    return;
  }
  // Opposite directions are not left held together: a guarding player keeps back, any other keeps
  // forward. For up and down, down stays.
  if (Held(player, kBtnForward) && Held(player, kBtnBack)) Release(player, player->Guarding ? kBtnForward : kBtnBack);
  if (Held(player, kBtnUp) && Held(player, kBtnDown)) Release(player, kBtnUp);
  // One queued event a tick, and no decision in that tick.
  if (const int queued = InputButtonsPop(&ai.AIKeys)) {
    InputButtonsPush(&player->Buttons, queued);
    return;
  }
  // Worked out once here; both the dummy and the mode handlers read it.
  ai.AIEnemyNear = AIEnemyInGuardDist(player);
  if (Game->matchSetup.matchType == kMatchTraining && ai.TrainControl == 0)
    AITrainingDummy(player, player->P2);
  else
    AIDecide(player, ai.AILevel);
}

// The list ends with -1 and the loop stops one short of the end, so the new end mark fits. A full
// list is left unchanged and gives 0.
int AICmdListAppend(int32_t *list, int label) {
  for (int i = 0; i < kAICmdListSize - 1; i++)
    if (list[i] == -1) {
      list[i] = label;
      list[i + 1] = -1;
      return 1;
    }
  return 0;
}

void AICmdListCopy(int32_t *dest, const int32_t *source) {
  int i = 0;
  for (; i < kAICmdListSize - 1 && source[i] != -1; i++) dest[i] = source[i];
  dest[i] = -1;
}

void AICmdListActivate(Player *player) {
  if (!player) return;
  // A player with a root follows the root's choice, but the timers set are its own.
  const Player *chooser = player->Root ? player->Root : player;
  if (!chooser->AI.AIControlled) return;
  const int32_t *list = chooser->AI.AIChosenCmds;
  for (int i = 0; i < kAICmdListSize - 1 && list[i] != -1; i++)
    if (list[i] >= 0 && list[i] < kPlayerCmdLabels) player->CmdTimers[list[i]] = 1;
}
