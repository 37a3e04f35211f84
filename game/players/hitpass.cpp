// The collision pass of one logic tick: the collision list, the push-apart
// of overlapping bodies, reversals, the hit decisions with their priority
// trade, the hits in defender order, the projectile contacts and a second
// push-apart. Main thread only, inside the logic tick.
#include <cmath>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "game/script/script.h"

void (*HitApplyForTests)(Player *attacker, Player *defender) = nullptr;

namespace {

constexpr int kListCapacity = kPlayerTickFlagSlots - 1;  // entries before the closing null

int GameWidth() { return UtilTruncToInt(Game->config.gameCoord[0]); }

const ClsnList *BodyBoxes(const Player *p) {
  return p->Anim && p->Anim->currentElem ? p->Anim->currentElem->clsn2 : nullptr;
}

// Every player of the active range that exists, is active and shows an element.
void BuildCollisionList(PlayerTable &t) {
  int count = 0;
  for (Player *p : PlayersActive()) {
    if (count >= kListCapacity) break;
    if (p->Anim && p->Anim->currentElem) t.collisionList[count++] = p;
  }
  t.collisionList[count] = nullptr;
  t.collisionCount = count;
}

// Calls visit(a, b) for every two listed players, a listed before b.
template <typename Visit>
void EachPair(const PlayerTable &t, Visit visit) {
  for (int i = 0; i < t.collisionCount; i++)
    for (int j = i + 1; j < t.collisionCount; j++) visit(t.collisionList[i], t.collisionList[j]);
}

bool Opponents(const Player *a, const Player *b) {
  return a->TeamSide != kTeamSideNone && b->TeamSide != kTeamSideNone && a->TeamSide != b->TeamSide;
}

void PushAll(const PlayerTable &t) {
  EachPair(t, [](Player *a, Player *b) {
    if (Opponents(a, b)) PlayerPushCheck(a, b);
  });
}

// a wins the trade of two hits that both can land.
bool WinsTrade(const Player *a, const Player *b) {
  const HitDef &ha = a->HitDef, &hb = b->HitDef;
  if (ha.priority != hb.priority) return ha.priority > hb.priority;
  return ha.priorityKind == kHitPriorityHit && hb.priorityKind != kHitPriorityDodge;
}

void SetHitFrom(Player *defender, const Player *attacker, int value) {
  if (defender->HitFrom && attacker->PlayerNo >= 0 && attacker->PlayerNo <= Game->players.slotCount)
    defender->HitFrom[attacker->PlayerNo] = value;
}

void DecideHits(const PlayerTable &t) {
  EachPair(t, [](Player *a, Player *b) {
    const bool ab = HitCheck(a, b) != 0, ba = HitCheck(b, a) != 0;
    SetHitFrom(b, a, ab && (!ba || WinsTrade(a, b)));
    SetHitFrom(a, b, ba && (!ab || WinsTrade(b, a)));
  });
}

// Odd ticks take the defenders in list order, even ticks from the end.
void ApplyHits(const PlayerTable &t) {
  const bool odd = (Game->runtime.gameTime & 1) != 0;
  for (int k = 0; k < t.collisionCount; k++) {
    Player *d = t.collisionList[odd ? k : t.collisionCount - 1 - k];
    if (!d->HitFrom) continue;
    for (int i = 0; i < t.collisionCount; i++) {
      Player *a = t.collisionList[i];
      if (a->PlayerNo < 0 || a->PlayerNo > t.slotCount || d->HitFrom[a->PlayerNo] != 1) continue;
      d->HitFrom[a->PlayerNo] = 0;
      if (HitApplyForTests)
        HitApplyForTests(a, d);
      else
        HitApply(a, d);
    }
  }
}

// The player's width toward the other one in game units: its front or back
// width of its situation plus the matching player width, scaled and rounded.
int64_t WidthToward(const Player *p, bool front) {
  const bool air = p->StateType == kStateTypeAir;
  const int index = front ? (air ? kConstSizeAirFront : kConstSizeGroundFront)
                          : (air ? kConstSizeAirBack : kConstSizeGroundBack);
  const int64_t width = (int64_t)p->Const[index].i + (front ? p->PlayerWidthFront : p->PlayerWidthBack);
  return UtilRoundToInt((double)((float)width * PlayerCoordScale(p)));
}

// A standing player whose head the other is above lets it pass.
bool PassesOver(const Player *standing, const Player *other) {
  if (standing->StateType != kStateTypeStand) return false;
  const float height = (float)standing->Const[kConstSizeHeight].i * PlayerCoordScale(standing);
  return standing->PosY - other->PosY > height;
}

// An attacking or airborne player standing level with another goes behind it.
bool Leaps(const Player *p) { return p->MoveType == kMoveTypeAttack || p->StateType == kStateTypeAir; }

}  // namespace

void HitResolveAll() {
  if (!Game) return;
  PlayerTable &t = Game->players;
  BuildCollisionList(t);
  for (int i = 0; i < t.collisionCount; i++) {
    Player *p = t.collisionList[i];
    if (p->GetHit.HitLockTime > 0) p->GetHit.HitLockTime--;
    p->JuggleCost = 0;
  }
  PushAll(t);
  EachPair(t, [](Player *a, Player *b) {
    if (!Opponents(a, b)) return;
    if (HitReversalCheck(a, b)) HitReversalApply(a, b);
    if (HitReversalCheck(b, a)) HitReversalApply(b, a);
  });
  DecideHits(t);
  ApplyHits(t);
  EachPair(t, [](Player *a, Player *b) {
    HitPlayerOnProjectiles(a, b);
    HitPlayerOnProjectiles(b, a);
  });
  EachPair(t, [](Player *a, Player *b) {
    if (b->GetHit.HitBy & b->GetHit.NotHitBy) HitProjectilesOnPlayer(a, b);
    if (a->GetHit.HitBy & a->GetHit.NotHitBy) HitProjectilesOnPlayer(b, a);
  });
  for (int i = 0; i < t.collisionCount; i++) ProjApplyPendingHits(t.collisionList[i]);
  EachPair(t, [](Player *a, Player *b) { ProjCancelCheck(a, b); });
  PushAll(t);
}

void PlayerPushCheck(Player *a, Player *b) {
  if (!a || !b || !Game || !a->PlayerPush || !b->PlayerPush) return;
  const int dx = UtilTruncToInt((double)((b->PosX + b->DrawOffsetX) - (a->PosX + a->DrawOffsetX)));
  const int dy = UtilTruncToInt((double)((b->PosY + b->DrawOffsetY) - (a->PosY + a->DrawOffsetY)));
  if (!ClsnListsOverlap(BodyBoxes(a), BodyBoxes(b), dx, dy, a->Facing != 1, b->Facing != 1)) return;
  const bool fallen = !a->Alive || !b->Alive;
  if (!fallen || Game->rules.gameType != kGameTypeSingleKO) PlayerPushApart(a, b);
  for (Player *p : {a, b}) {
    StateClampToStage(p);
    if (p->ScreenBound) StateKeepInScreen(p);
  }
}

void PlayerPushApart(Player *a, Player *b) {
  if (!a || !b || !Game) return;
  if (PassesOver(a, b) || PassesOver(b, a)) return;

  // b is the left one when it stands further left, or level with a when it
  // faces right against a facing left, or jumps or attacks past a when both
  // face right; when both face left, a goes right when it jumps or attacks.
  bool bLeft = b->PosX < a->PosX;
  if (a->PosX == b->PosX) {
    if (a->Facing != b->Facing)
      bLeft = a->Facing != 1;
    else
      bLeft = a->Facing == 1 ? Leaps(b) : Leaps(a);
  }
  Player *left = bLeft ? b : a, *right = bLeft ? a : b;

  const int64_t leftWidth = WidthToward(left, left->Facing == 1);
  const int64_t rightWidth = WidthToward(right, right->Facing == -1);
  const float d = right->PosX - left->PosX;
  const float width = (float)GameWidth();
  if (d < width * 10.0f / 320.0f) {
    const float mid = (left->PosX + right->PosX) / 2.0f;
    const float half = width * 5.0f / 320.0f;
    left->PosX = mid - half;
    right->PosX = mid + half;
  }
  const float widths = (float)(leftWidth + rightWidth);
  if (widths > d) {
    const float half = (widths - d) / 2.0f;
    left->PosX -= half;
    right->PosX += half;
  }
}
