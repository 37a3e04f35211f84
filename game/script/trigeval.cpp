// Trigger evaluation: the player a trigger reads (redirection), that player's
// relations, the old-style comparison written with the trigger, the argument
// pops, the boolean test of one trigger line and the test that decides
// whether a controller fires. The values by code are in trigvalue.cpp.
// Main thread only.
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// The player a redirection names, with its warning when none is found.
Player *Redirect(Player *eval, const TrigToken *token) {
  // The parent and root forms carry no argument, so their expression is not evaluated. The other
  // forms evaluate it for eval, before any switch to another player.
  int arg = token->RedirKind == kTrigRedirParent || token->RedirKind == kTrigRedirRoot
                ? 0
                : ExprEvalInt(eval, &token->Redir, 1);
  Player *found = nullptr;
  switch (token->RedirKind) {
    case kTrigRedirParent:
      found = TrigParentOf(eval);
      if (!found) WarnPlayer(eval, "has no parent");
      break;
    case kTrigRedirRoot:
      found = eval->Root;
      if (!found) WarnPlayer(eval, "has no root");
      break;
    case kTrigRedirHelper:
      // A negative ID is warned about and the search goes on with 0: -5 becomes HelperFind(eval,
      // 0). The partner, enemy and player ID cases clamp the same way.
      if (arg < 0) {
        WarnPlayer(eval, "Illegal helper ID in retargeted trigger");
        arg = 0;
      }
      found = HelperFind(eval, arg);
      if (!found) WarnPlayerF(eval, "has no helper %i", arg);
      break;
    case kTrigRedirTarget: {
      // Here -1 is a legal argument and goes to the lookup as it is; anything lower is warned
      // about and becomes -1.
      if (arg < -1) {
        WarnPlayer(eval, "Illegal target ID in retargeted trigger");
        arg = -1;
      }
      TargetEntry *entry = eval->Targets ? PlayerTargetById(eval->Targets, arg) : nullptr;
      found = entry ? entry->Target : nullptr;
      if (!found) WarnPlayerF(eval, "has no target with hit ID %i", arg);
      break;
    }
    case kTrigRedirPartner:
      if (arg < 0) {
        WarnPlayer(eval, "Illegal partner number in retargeted trigger");
        arg = 0;
      }
      found = PlayerGetPartner(eval, arg);
      if (!found) WarnPlayerF(eval, "has no %i-th partner", arg);
      break;
    case kTrigRedirEnemy:
      if (arg < 0) {
        WarnPlayer(eval, "Illegal enemy number in retargeted trigger");
        arg = 0;
      }
      found = PlayerGetEnemy(eval, arg);
      if (!found) WarnPlayerF(eval, "has no %i-th enemy", arg);
      break;
    case kTrigRedirEnemyNear:
      if (arg < 0) {
        WarnPlayer(eval, "Illegal near enemy number in retargeted trigger");
        arg = 0;
      }
      found = PlayerGetEnemyNear(eval, arg);
      if (!found) WarnPlayerF(eval, "has no %i-th nearest enemy", arg);
      break;
    case kTrigRedirPlayerId:
      if (arg < 0) {
        WarnPlayer(eval, "Illegal player number in retargeted trigger");
        arg = 0;
      }
      found = PlayerFindById(arg);
      if (!found) WarnPlayerF(eval, "tried to access non-existent player with ID %i", arg);
      break;
    // An unknown kind leaves found null without a warning, and TrigEval then pushes none.
    default: break;
  }
  return found;
}

// The old-style comparison of v against the token's values.
int Compare(const TrigToken *t, int32_t v) {
  // The single comparisons read Arg1 alone; the ranges run from Arg1 to Arg2. With 2 and 5, v = 5
  // passes InClosed and fails InClosedOpen. An unlisted operator gives 0.
  switch (t->CmpOp) {
    case kTrigCmpEqual: return v == t->Arg1;
    case kTrigCmpNotEqual: return v != t->Arg1;
    case kTrigCmpGreater: return v > t->Arg1;
    case kTrigCmpGreaterEqual: return v >= t->Arg1;
    case kTrigCmpLess: return v < t->Arg1;
    case kTrigCmpLessEqual: return v <= t->Arg1;
    case kTrigCmpInClosed: return t->Arg1 <= v && v <= t->Arg2;
    case kTrigCmpInClosedOpen: return t->Arg1 <= v && v < t->Arg2;
    case kTrigCmpInOpenClosed: return t->Arg1 < v && v <= t->Arg2;
    case kTrigCmpInOpen: return t->Arg1 < v && v < t->Arg2;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Relations

Player *TrigParentOf(const Player *p) {
  // The Parent pointer counts only while the record still has the remembered ParentId, so a record
  // now holding another player is not taken for the parent.
  return p && p->IsHelper && p->Parent && p->Parent->Id == p->ParentId ? p->Parent : nullptr;
}

Player *TrigOpponentOf(const Player *p) { return Game->rules.gameType == kGameTypeVersus ? p->P2 : nullptr; }

Player *TrigPartnerOf(const Player *p) {
  if (Game->rules.gameType != kGameTypeVersus) return nullptr;
  if (!p->IsHelper) {
    const int n = p->PlayerNo;
    // Players pair up as 1 with 3 and 2 with 4; other numbers have no partner.
    return n >= 1 && n <= 4 ? PlayerActiveAt(n <= 2 ? n + 2 : n - 2) : nullptr;
  }
  // A helper has its root's partner. Refusing a root that is itself a helper keeps the recursion
  // to one step.
  if (p->Root) return p->Root->IsHelper ? nullptr : TrigPartnerOf(p->Root);
  // A helper without a root gets the first active player of its own side: 1, then 3, on the left,
  // and 2, then 4, on the right.
  const int first = p->TeamSide == kTeamSideLeft ? 1 : 2;
  return PlayerActiveAt(first) ? PlayerActiveAt(first) : PlayerActiveAt(first + 2);
}

Player *TrigSecondOpponentOf(const Player *p) {
  if (Game->rules.gameType != kGameTypeVersus) return nullptr;
  const int first = p->TeamSide == kTeamSideLeft ? 2 : 1;
  Player *a = PlayerActiveAt(first), *b = PlayerActiveAt(first + 2);
  Player *opponent = p->P2;
  if (a && b) {
    if (opponent == a) return b;
    if (opponent == b) return a;
    // P2 is neither of the two here, for instance a helper, so the one farther away on x is taken.
    // Distances are cut to whole numbers first and a tie goes to a: 40.2 and 40.9 are equal.
    const int da = UtilTruncToInt(PlayerDistX(p, a)), db = UtilTruncToInt(PlayerDistX(p, b));
    return (db < 0 ? -db : db) > (da < 0 ? -da : da) ? b : a;
  }
  if (!opponent) return nullptr;
  // At most one of a and b is set by now. When P2 is a, or a helper of a, the result b is null, so
  // a lone opponent is not reported twice.
  if (opponent == a || (opponent->IsHelper && a && opponent->Root == a)) return b;
  return a;
}

Player *TrigSideLeaderOf(Player *eval, const Player *p) {
  if (Game->rules.gameType != kGameTypeVersus) return eval;
  return PlayerAt(p->TeamSide == kTeamSideLeft ? 1 : 2);
}

// ---------------------------------------------------------------------------
// Argument pops

void TrigStackUnderflow() {
  // The callers use the popped bits right after this call without another check, so it must not
  // return.
  LibErrorSet("Fatal: Expression stack underflow.");
  ErrorExit();
}

// Returns the kind that was popped, so a caller can tell none from a real 0; *out is 0 in both
// cases. A null player just silences the truncation warning.
int TrigPopInt(Player *player, int32_t *out) {
  uint32_t bits = 0;
  int type = 0;
  if (!ExprStackPop(&bits, &type)) TrigStackUnderflow();
  if (type == kExprFloat) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    *out = UtilTruncToInt(f);
    if (player) WarnPlayer(player, "trigger arg truncated to int");
    return kExprEvalFloat;
  }
  *out = type == kExprNone ? 0 : (int32_t)bits;
  return type == kExprNone ? kExprEvalNone : kExprEvalInt;
}

// Integers are converted and reported as kExprEvalFloat, so callers need to test for none alone.
// Large integers lose precision: 16777217 becomes 16777216.
int TrigPopFloat(float *out) {
  uint32_t bits = 0;
  int type = 0;
  if (!ExprStackPop(&bits, &type)) TrigStackUnderflow();
  if (type == kExprNone) {
    *out = 0.0f;
    return kExprEvalNone;
  }
  if (type == kExprFloat)
    std::memcpy(out, &bits, sizeof *out);
  else
    *out = (float)(int32_t)bits;
  return kExprEvalFloat;
}

// ---------------------------------------------------------------------------
// Trigger tokens and controller trigger tests

void TrigEval(Player *eval, const TrigToken *token) {
  Player *p = eval;
  const bool redirected = token->RedirKind != kTrigRedirNone;
  if (redirected && eval) {
    p = Redirect(eval, token);
  }
  if (!p) {  // nobody found, or an evaluation for no player: the arguments go, none comes
    // Popping TrigArity values and pushing one none leaves the stack as deep as a normal
    // evaluation would, so the rest of the expression still finds its operands.
    for (int n = TrigArity(token->Code); n > 0; n--) {
      uint32_t bits;
      int type;
      if (!ExprStackPop(&bits, &type)) TrigStackUnderflow();
    }
    ExprStackPush(0, kExprNone);
    return;
  }
  TrigResult r{};
  TrigValue(eval, p, redirected, token, &r);
  if (r.none) {
    ExprStackPush(0, kExprNone);
    return;
  }
  // None has already left above, so it is not compared. The comparison works on r.i and yields 0
  // or 1, which is what makes 1 - r.i a valid negation.
  if (!r.done && TrigTakesOldCompare(token->Code)) {
    r.i = Compare(token, r.i);
    if (r.negate) r.i = 1 - r.i;
  }
  if (r.kindFloat) {
    uint32_t bits;
    std::memcpy(&bits, &r.f, sizeof bits);
    ExprStackPush(bits, kExprFloat);
  } else {
    ExprStackPush((uint32_t)r.i, kExprInt);
  }
}

int TrigEvalBool(Player *player, const Expr *expr) {
  // i starts at 0 so that a none result which leaves it untouched reads as false.
  int32_t i = 0;
  float f = 0.0f;
  switch (ExprEval(player, expr, &i, &f)) {
    case kExprEvalInt:
    case kExprEvalNone: return i != 0;
    case kExprEvalFloat: return f != 0.0f;
    default: ExprEvalMalformedExit(player);
  }
}

namespace {

[[noreturn]] void GroupWithoutLines() {
  TextCopy(GameErrorText(), kErrorTextSize, "TrigArrayTest bug");
  ErrorExit();
}

}  // namespace

// Lines under key -1 must all hold, and then one whole group from 0 to groups - 1 must hold too.
// With groups at 0 the answer is 0 even if the -1 lines pass. Lines are numbered from 0 without
// gaps, as the first missing one ends the list.
int TrigArrayTest(Table *triggers, Player *player, int groups) {
  if (!triggers) return 0;
  for (int line = 0;; line++) {
    const Expr *e = (const Expr *)TableFindItem(triggers, -1, line);
    if (!e) break;
    if (!TrigEvalBool(player, e)) return 0;
  }
  for (int g = 0; g < groups; g++) {
    const Expr *e = (const Expr *)TableFindItem(triggers, g, 0);
    if (!e) GroupWithoutLines();
    bool pass = true;
    for (int line = 0; e; e = (const Expr *)TableFindItem(triggers, g, ++line))
      if (!TrigEvalBool(player, e)) {
        // The rest of the group is not evaluated, so effects of those lines, such as the draw of
        // kTrigRandom, do not happen.
        pass = false;
        break;
      }
    if (pass) return 1;
  }
  return 0;
}

int TrigCtrlTest(const SCtrl *ctrl, Player *player) {
  const SCtrlTrigOrder *order = ctrl->trigOrder;
  if (!order || !ctrl->Triggers) return TrigArrayTest(ctrl->Triggers, player, ctrl->TriggerGroups);
  const Expr *const *lines = order->lines;
  for (int k = 0; k < order->allCount; k++)
    if (!TrigEvalBool(player, lines[k])) return 0;
  int k = order->allCount;
  for (int g = 0; g < order->groupCount; g++) {
    const int end = order->groupEnd[g];
    if (k == end) GroupWithoutLines();
    while (k < end && TrigEvalBool(player, lines[k])) k++;
    if (k == end) return 1;
    // Skips the unevaluated lines of the failed group; the next group starts where this one ends.
    k = end;
  }
  return 0;
}
