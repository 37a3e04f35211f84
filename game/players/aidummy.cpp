// The training dummy: what a computer-controlled player of a training match
// does while its control is set to cooperative. It acts only through key
// events in its own button buffer, like a human at the keys.
#include <cmath>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

// Button slots of a player's buffer, which holds directions as seen from the
// player's facing.
constexpr int kUp = kKeySlotJump;
constexpr int kForward = kKeySlotRight;
constexpr int kDown = kKeySlotCrouch;
constexpr int kBack = kKeySlotLeft;
constexpr int kJamFirst = kKeySlotA - 1;  // jam setting 1 is button a
constexpr int kJamMax = 7;                // ... 7 is start
constexpr int kDummyDelay = 5;            // ticks the dummy waits after a change

enum DummyMode { kDummyStand = 0, kDummyCrouch = 1, kDummyJump = 2, kDummyWJump = 3 };

bool Held(const Player *p, int button) { return p->Buttons.held[button] != 0; }
void Press(Player *p, int button) {
  if (!Held(p, button)) InputButtonsPush(&p->Buttons, button);
}
void Release(Player *p, int button) {
  if (Held(p, button)) InputButtonsPush(&p->Buttons, button + kInputButtonRelease);
}

// Keeps the dummy within its largest distance d of the enemy (close), or
// beyond its smallest one: outside the limit it walks, a crouching dummy
// standing up and waiting first; near the limit it stops walking when the
// enemy's or its own motion closes the margin. 1 when the tick is done.
int KeepDistance(Player *p, const Player *e, float d, bool close) {
  AIBlock &ai = p->AI;
  const int walk = close ? kForward : kBack, other = close ? kBack : kForward;
  const int sign = close ? 1 : -1;
  const float limit = CameraScale320((float)(close ? ai.TrainDistMax : ai.TrainDistMin));
  if (close ? d > limit : d < limit) {
    if (ai.TrainDummyMode == kDummyCrouch && (Held(p, kUp) || Held(p, kDown) || Held(p, other)))
      ai.TrainDelay = kDummyDelay;
    Release(p, kUp);
    Release(p, kDown);
    Release(p, other);
    if (ai.TrainDelay == 0) Press(p, walk);
    return 1;
  }
  const float margin = close ? limit - d : d - limit;
  if ((float)(-20 * sign * e->Facing) * e->VelX <= margin || (float)sign * (p->VelX * (p->PosX - e->PosX)) > 0.0f) {
    if (!Held(p, walk)) return 0;
    Release(p, walk);
  }
  return 1;
}

void Stance(Player *p) {
  switch (p->AI.TrainDummyMode) {
    case kDummyStand:
      Release(p, kUp);
      Release(p, kDown);
      Release(p, kBack);
      Release(p, kForward);
      break;
    case kDummyCrouch:
      Release(p, kUp);
      Press(p, kDown);
      Release(p, kBack);
      Release(p, kForward);
      break;
    case kDummyJump:
    case kDummyWJump:
      Release(p, kDown);
      Release(p, kBack);
      Release(p, kForward);
      if (p->PosY == 0.0f)
        Press(p, kUp);
      else if (p->AI.TrainDummyMode == kDummyJump)
        Release(p, kUp);
      else if (p->VelY <= 0.0f)
        InputButtonsPush(&p->Buttons, kUp + kInputButtonRelease);  // every tick while rising
      else
        Press(p, kUp);  // falling: the second jump
      break;
    default:
      break;
  }
}

}  // namespace

void AITrainingDummy(Player *p, Player *e) {
  if (!p || !e) return;
  AIBlock &ai = p->AI;
  if (ai.TrainDelay > 0) {
    ai.TrainDelay--;
    return;
  }
  if (ai.AIEnemyNear && p->MoveType == kMoveTypeIdle && p->Ctrl) {
    if (ai.TrainGuard == 0) {
      Release(p, kBack);
    } else if (!p->Guarding) {
      Release(p, kUp);
      Release(p, kForward);
      const int flags = e->HitDef.guardFlag;
      const bool low = (flags & kHitFlagLow) != 0, high = (flags & kHitFlagHigh) != 0;
      if (low && !high) Press(p, kDown);
      if (high && !low) Release(p, kDown);
      Press(p, kBack);
      return;
    }
  }
  if (p->Guarding) {
    if (!ai.AIEnemyNear) Release(p, kBack);
    return;
  }
  const float d = std::fabs((float)UtilTruncToInt(p->PosX - e->PosX));
  if (ai.TrainDistMax != 0 && KeepDistance(p, e, d, true)) return;
  if (ai.TrainDistMin != 0 && !PlayerNearScreenEdge(p) && KeepDistance(p, e, d, false)) return;
  Stance(p);
  if (ai.TrainButtonJam >= 1 && ai.TrainButtonJam <= kJamMax) {
    const int button = ai.TrainButtonJam + kJamFirst;
    if (Held(p, button))
      Release(p, button);
    else
      Press(p, button);
    ai.TrainDelay = kDummyDelay;
  }
}
