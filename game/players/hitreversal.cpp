// Reversals: a reversal definition catches an opponent's attack whose
// attribute it names when the two players' attack boxes touch.
#include <cstdint>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "game/script/script.h"

namespace {

// Decides whether a reversal catches an attack and, if it does, carries out the result on both
// players. HitReversalCheck only reads: it wants both hit definitions active, serials that have
// not met before, touching attack boxes and a matching attribute. HitReversalApply repeats none of
// these tests, so it has to follow a check that returned nonzero. It secures a target entry, works
// out the spark's place, then writes hit data, pauses, counters and states, and finishes by
// switching the attacker's hit definition off.
const ClsnList *AttackBoxes(const Player *p) {
  return p->Anim && p->Anim->currentElem ? p->Anim->currentElem->clsn1 : nullptr;
}

// The array is indexed directly by player number, so slotCount itself is still a valid index.
// INT32_MIN means there is no record to compare.
int32_t SerialFrom(const Player *p, int playerNo) {
  const int32_t *serials = p->GetHit.LastHitSerial;
  if (!serials || !Game || playerNo < 0 || playerNo > Game->players.slotCount) return INT32_MIN;
  return serials[playerNo];
}

// The screen point of the reversal's spark, at the reverser's edge.
void SparkPosition(const Player &r, const Player &a, int *x, int *y) {
  const HitDef &h = r.HitDef;
  // The spark offsets of both players add up, each scaled by its own player. The height starts
  // from the attacker's screen position, x from the reverser's.
  const float saX = PlayerLocalToGame(&a, (float)a.HitDef.sparkX), saY = PlayerLocalToGame(&a, (float)a.HitDef.sparkY);
  const float srX = PlayerLocalToGame(&r, (float)h.sparkX), srY = PlayerLocalToGame(&r, (float)h.sparkY);
  const bool air = r.StateType == kStateTypeAir;
  const float scale = PlayerCoordScale(&r);
  int e;
  if (r.Facing != a.Facing) {
    const int front = r.Const[air ? kConstSizeAirFront : kConstSizeGroundFront].i;
    // With a front width of 16 at scale 1 and offsets of -10 and 0, e is 16 - 10 + 0 = 6 units
    // ahead of the reverser.
    e = UtilTruncToInt((double)UtilRoundToInt((double)((float)front * scale)) + (double)srX + (double)saX);
  } else {
    const int back = r.Const[air ? kConstSizeAirBack : kConstSizeGroundBack].i;
    e = UtilTruncToInt((double)(-saX - srX) - (double)UtilRoundToInt((double)((float)back * scale)));
  }
  *x = UtilTruncToInt((double)(((float)e - r.DrawOffsetX) * (float)r.Facing * r.ScreenScale + r.ScreenX +
                               CameraGetX()));
  *y = UtilTruncToInt((double)((saY + srY - a.DrawOffsetY) * a.ScreenScale + a.ScreenY + CameraGetY()));
}

}  // namespace

int HitReversalCheck(Player *reverser, Player *attacker) {
  if (!reverser || !attacker) return 0;
  const Player &r = *reverser, &a = *attacker;
  const HitDef &h = r.HitDef;
  if (!h.active || !a.HitDef.active || h.reversalAttr == 0) return 0;
  // A matching serial on either side means one of these hit definitions has already hit the other
  // player, so the same attack is not handled twice.
  if (SerialFrom(&a, r.PlayerNo) == h.serial || SerialFrom(&r, a.PlayerNo) == a.HitDef.serial) return 0;
  const int dx = UtilTruncToInt((double)((a.PosX + a.DrawOffsetX) - (r.PosX + r.DrawOffsetX)));
  const int dy = UtilTruncToInt((double)((a.PosY + a.DrawOffsetY) - (r.PosY + r.DrawOffsetY)));
  if (!ClsnListsOverlap(AttackBoxes(&r), AttackBoxes(&a), dx, dy, r.Facing != 1, a.Facing != 1)) return 0;
  return HitAttrMatches(a.HitDef.attr, h.reversalAttr);
}

void HitReversalApply(Player *reverser, Player *attacker) {
  if (!reverser || !attacker || !Game) return;
  Player &r = *reverser, &a = *attacker;
  HitDef &h = r.HitDef;
  if (h.hitOnce) {
    if (h.hitOnceUsed) return;
    HitTargetsDrop(&r, &a);
    h.hitOnceUsed = 1;
  }
  // An override counts only when the reversal sends the attacker somewhere.
  bool overridden = false;
  if (h.p2StateNo != -1)
    for (const HitOverrideSlot &slot : a.GetHit.HitOverrides)
      if (slot.active && HitAttrMatches(slot.attr, h.attr)) {
        // An override skips the target entry, the get-hit data, the juggle cost, the palette
        // effect and the state changes. Pauses, power and hit counts still apply.
        overridden = true;
        break;
      }
  TargetEntry *entry = nullptr;
  if (!overridden) {
    entry = HitTargetTake(&r, &a);
    if (!entry) return;
  }
  r.SprPriority = h.p1SprPriority;
  a.SprPriority = h.p2SprPriority;
  int sparkX = 0, sparkY = 0;
  // Computed before the hit data and states change, because it reads the facing, state type and
  // position of the players.
  SparkPosition(r, a, &sparkX, &sparkY);

  if (!overridden) {
    HitSetGetHit(&r, &a, r.PosX, r.PosY, r.Facing, 0, nullptr, &r.HitDef);
    if (a.GetHit.Fall || (h.hitFlag & kHitFlagFall)) {
      // 15 points less a cost of 4 leave 11. Zeroing the cost afterwards means this hit definition
      // charges it only once.
      entry->JugglePoints = UtilAddClamped(entry->JugglePoints, -(int64_t)h.juggle);
      h.juggle = 0;
    }
    if (h.p1Turns) r.PendingFacing = -r.Facing;
  }
  r.HitPausePending = h.p1PauseTime;
  a.HitPausePending = h.p2ShakeTime;
  HitAddPower(&r, h.getPower);
  a.GetHit.HitBy = a.GetHit.NotHitBy = kHitAttrAll;
  a.GetHit.HitByTime = a.GetHit.NotHitByTime = 0;
  a.MoveContact = kMoveContactReversed;
  a.MoveContactTime = 0;
  // A pause of 12 gives a lock of 13, one tick longer than the reverser's pause.
  a.GetHit.HitLockTime = UtilAddClamped(h.p1PauseTime, 1);
  if (h.attr & kHitAttrThrows) r.GetHit.HitLockTime = a.GetHit.HitLockTime;
  r.ComboHits = UtilClampToInt((int64_t)r.ComboHits + h.numHits);
  r.HitCount = UtilClampToInt((int64_t)r.HitCount + h.numHits);
  r.UniqHitCount = UtilClampToInt((int64_t)r.UniqHitCount + h.numHits);
  r.MoveContact = kMoveContactHit;
  r.MoveContactTime = 0;
  FightComboAddHits(r.TeamSide, h.numHits);
  if (!overridden && (h.palFX.duration > 0 || h.palFX.duration == -1)) a.PalFX = h.palFX;
  HitSparkCreate(h.sparkNo, &r, sparkX, sparkY, h.sparkNoOwn, a.Facing != 1, 0);

  if (!overridden) HitChangeStates(&r, &a, entry);
  a.HitDef.active = 0;
  if (h.hitOnce) h.hitOnceUsed = 1;
}
