// Projectiles: a player's fixed list of them, the launch into it, one tick of
// each (moving, then the end animation of a removal, cancel or spent hits),
// their screen positions, counts, drawing, shadows and collision boxes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

int GameWidth() { return Game ? UtilTruncToInt(Game->config.gameCoord[0]) : 0; }
float ZOffset() { return Game ? (float)Game->stageZOffset.current : 0.0f; }

// Relies on the state values being in order, with moving first and the three end states up to
// spent after it.
bool Shown(const Projectile &r) { return r.state >= kProjMoving && r.state <= kProjSpent; }

// The action of the playing element's instance, or null.
const AnimAction *ActionOf(const AnimInst &inst) {
  return inst.set ? TableGet<AnimAction>(inst.set->actions, inst.actionSlot) : nullptr;
}

// Whether a pause running this tick holds the record still.
bool FrozenByPause(const Projectile &r) {
  if (!Game) return false;
  const int pause = Game->match.pauseIndex;
  if (pause != kPausePause && pause != kPauseSuper) return false;
  const int32_t moveTime = pause == kPausePause ? r.pauseMoveTime : r.superMoveTime;
  // A move time of -1 is never frozen. Otherwise the age of the projectile decides, not the length
  // of the pause: with a move time of 10 it still runs at age 10 and stands still from 11. A
  // frozen tick adds no age, so it then waits until the pause ends.
  return moveTime != -1 && r.age > moveTime;
}

// State 1: motion, facing, the bounds and the remove time. True when it is
// removed (it goes on to its end animation in the same tick).
bool MoveOneTick(Projectile &r) {
  // The position moves by the old velocity, which is then multiplied and accelerated for the next
  // tick: velocity 4, multiplier 0.5 and acceleration 1 move it by 4 now and by 3 next time.
  r.posX += r.velX;
  r.posY += r.velY;
  r.velX *= r.velMulX;
  r.velY *= r.velMulY;
  r.velX += r.accelX;
  r.velY += r.accelY;
  // A horizontal velocity of exactly 0 keeps the facing it had.
  if (r.velX > 0.0f) r.facing = 1;
  else if (r.velX < 0.0f) r.facing = -1;
  const float cameraX = CameraGetX();
  const float width = (float)GameWidth();
  // The stage and height bounds count only while the projectile moves outward, so one launched
  // beyond them can come back in. The camera bounds apply in either direction: with the camera at
  // 0, a width of 320 and an edgeBound of 40, it goes beyond -360 or 360.
  const bool out = (r.posX < (float)r.stageLeft && r.velX < 0.0f) ||
                   (r.posY < (float)r.heightLow && r.velY < 0.0f) ||
                   (r.posX > (float)r.stageRight && r.velX > 0.0f) ||
                   (r.posY > (float)r.heightHigh && r.velY > 0.0f) ||
                   r.posX < cameraX - width - (float)r.edgeBound || r.posX > cameraX + width + (float)r.edgeBound;
  if (out) return true;
  if (r.missTimeLeft > 0) r.missTimeLeft--;
  // A removeTime of -1 sets no limit; 0 removes the projectile on its first tick.
  return r.removeTime != -1 && r.time >= r.removeTime;
}

// States 2 to 4: the end animation. False when the record is to leave the list.
bool EndOneTick(Projectile &r) {
  r.posX += r.velX;
  r.posY += r.velY;
  int32_t action = -1;
  switch (r.state) {
    case kProjRemoved: action = r.remAnim; break;
    case kProjCancelled: action = r.cancelAnim; break;
    case kProjSpent: action = r.hitAnim; break;
    default: return false;
  }
  // Without an end animation the record leaves the list at once.
  if (action == -1) return false;
  // First tick of the end state: the removal velocity replaces the old one after this tick's move,
  // so it takes effect from the next. A missing action or one with a total time of 0 ends the
  // record here.
  if (r.time == 0) {
    r.velX = r.remVelX;
    r.velY = r.remVelY;
    if (!AnimInstChangeAction(&r.anim, action)) return false;
    AnimInstRestart(&r.anim);
    const AnimAction *a = ActionOf(r.anim);
    return a && a->totalTime != 0;
  }
  const AnimAction *a = ActionOf(r.anim);
  // A total time of -1 has no end, so the record stays; with 12 it leaves once actionTicks reaches
  // 12.
  return a && !(a->totalTime != -1 && r.anim.actionTicks >= a->totalTime);
}

// The last step of a tick: the animation advances even in hit pause.
void Advance(Projectile &r) {
  r.anim.priority = r.sprPriority;
  AnimInstStep(&r.anim);
  if (r.hitPause > 0) {
    r.hitPause--;
  } else {
    // Hit pause holds both counters, so neither removeTime nor the pause move times run down
    // during it. age counts on through state changes, while time restarts with each.
    r.age++;
    r.time++;
  }
}

}  // namespace

// The list keeps anims and sprites as plain pointers and ProjListFree does not free them, so they
// must outlive it. Returns null with nothing left allocated when either allocation fails.
ProjList *ProjListCreate(int capacity, AnimSet *anims, SprArchive *sprites) {
  ProjList *list = (ProjList *)UtilCalloc(1, sizeof(ProjList));
  if (!list) return nullptr;
  list->table = TableCreate(capacity, sizeof(Projectile));
  if (!list->table) {
    free(list);
    return nullptr;
  }
  list->anims = anims;
  list->sprites = sprites;
  return list;
}

void ProjListFree(ProjList *list) {
  if (!list) return;
  // The after-images hang from the records, so they are released while the table still exists.
  for (auto [slot, projectile] : TableUsed<Projectile>(list->table)) AfterImageRelease(projectile->afterImage);
  TableFree(list->table);
  free(list);
}

void ProjRemove(ProjList *list, int slot) {
  Projectile *projectile = list ? TableGet<Projectile>(list->table, slot) : nullptr;
  if (!projectile) return;
  AfterImageRelease(projectile->afterImage);
  projectile->afterImage = nullptr;
  TableRemove(list->table, slot);
}

// Returns the slot of the new projectile, or -1 when it could not be added. The changes below go
// to the table's record; the caller's stays as it was.
int ProjLaunch(ProjList *list, Player *player, const Projectile *record, int action) {
  if (!list || !list->table || !record) return -1;
  const int slot = TableAdd(list->table, record, 0, 0);
  Projectile *r = slot < 0 ? nullptr : TableGet<Projectile>(list->table, slot);
  if (!r) return -1;
  // The player's animation instance serves as a template, and its set is then replaced by the
  // list's. The archive is replaced only when the list has sprites of its own.
  if (player && player->Anim) r->anim = *player->Anim;
  r->anim.set = list->anims;
  r->anim.archive = list->sprites ? list->sprites : r->anim.archive;
  // A projectile whose action is the player's current one starts at its
  // first element as well: the change alone keeps the player's element.
  AnimInstChangeAction(&r->anim, action);
  AnimInstRestart(&r->anim);
  return slot;
}

void ProjUpdateAll(ProjList *list) {
  if (!list) return;
  for (auto [slot, p] : TableUsed<Projectile>(list->table)) {
    Projectile &r = *p;
    r.frozen = 0;
    if (FrozenByPause(r)) {
      r.frozen = 1;
      continue;
    }
    // During hit pause a projectile neither moves nor goes on with its end state; only Advance
    // runs.
    if (r.hitPause <= 0) {
      if (r.state == kProjMoving) {
        if (MoveOneTick(r)) {
          // The new state falls through to the test below, so the end animation starts in the same
          // tick.
          r.state = kProjRemoved;
          r.time = 0;
        }
      }
      if (r.state != kProjMoving && !EndOneTick(r)) {
        ProjRemove(list, slot);
        // The record has left the table, so Advance must not touch it.
        continue;
      }
    }
    Advance(r);
  }
}

// Run before the draw functions, which read the stored screenX and screenY. ProjScreenX and
// ProjScreenY work from the current position and camera instead, taking only drawScale from here.
void ProjUpdateScreenPos(ProjList *list) {
  if (!list) return;
  const float cameraX = CameraGetX(), cameraY = CameraGetY();
  const float half = (float)GameWidth() * 0.5f;
  for (auto [slot, r] : TableUsed<Projectile>(list->table)) {
    if (!Shown(*r)) continue;
    r->drawScale = 1.0f;
    // Adding 0.5 before the floor rounds to the nearest pixel: position 100.4, camera 20 and width
    // 320 give 240.
    r->screenX = std::floor(r->posX - cameraX + half + 0.5f);
    r->screenY = std::floor(r->posY - cameraY + ZOffset() + 0.5f);
  }
}

int ProjScreenX(const Projectile *r) {
  if (!r) return 0;
  return UtilRoundToInt((r->posX - CameraGetX()) * r->drawScale + (float)GameWidth() * 0.5f);
}

int ProjScreenY(const Projectile *r) {
  if (!r) return 0;
  return UtilRoundToInt(r->posY * r->drawScale - CameraGetY() + ZOffset());
}

// Projectiles playing an end animation still hold a slot but are not counted.
int ProjCountActive(const ProjList *list) {
  int count = 0;
  if (list)
    for (auto [slot, projectile] : TableUsed<Projectile>(list->table))
      if (projectile->state == kProjMoving) count++;
  return count;
}

int ProjCountById(const ProjList *list, int id) {
  int count = 0;
  if (list)
    for (auto [slot, projectile] : TableUsed<Projectile>(list->table))
      if (projectile->state == kProjMoving && projectile->id == id) count++;
  return count;
}

void ProjDrawAll(ProjList *list) {
  if (!list) return;
  for (auto [slot, r] : TableUsed<Projectile>(list->table)) {
    if (!Shown(*r)) continue;
    const float sx = r->scaleX * r->drawScale, sy = r->scaleY * r->drawScale;
    AnimInstDrawScaled(&r->anim, UtilTruncToInt(r->screenX), UtilTruncToInt(r->screenY), sx, sy, sx, sy,
                       r->facing != 1 ? kAnimFlipH : 0);
  }
}

void ProjDrawShadows(ProjList *list) {
  if (!list || !Game || !Game->config.drawShadows) return;
  for (auto [slot, r] : TableUsed<Projectile>(list->table)) {
    if (!Shown(*r) || r->shadowColor == 0 || r->anim.imageSlot < 0) continue;
    // Drawn as an explod at the projectile's screen position.
    Explod e{};
    e.active = 1;
    e.kind = kExplodAnim;
    e.anim = &r->anim;
    e.posX = r->screenX;
    e.posY = r->screenY;
    e.scaleX = r->scaleX;
    e.scaleY = r->scaleY;
    e.flip = r->facing != 1 ? kExplodFlipH : 0;
    // A shadowColor of -1 asks for the stage's shadow; 0 was skipped above as no shadow.
    e.shadowColor = r->shadowColor == -1 ? kExplodStageShadow : r->shadowColor;
    e.trans = kBlendNone;
    e.alphaSrc = 256;
    ExplodDrawShadowOne(&e);
  }
}

void ProjDrawDebug(ProjList *list, float scale) {
  if (!list) return;
  const int fill = Game && Game->debug.clsnDisplay == 2;
  for (auto [slot, r] : TableUsed<Projectile>(list->table)) {
    // Boxes belong to the playing element, so a record without one has nothing to draw. Clsn1 goes
    // last and lies over Clsn2 where they overlap.
    const AnimElem *elem = r->anim.currentElem;
    if (!elem) continue;
    const int flags = r->facing != 1 ? 1 : 0;
    DebugDrawClsnBoxes(elem->clsn2, r->screenX, r->screenY, scale, scale, ScreenMapRGB(0, 0, 255), flags, fill);
    DebugDrawClsnBoxes(elem->clsn1, r->screenX, r->screenY, scale, scale, ScreenMapRGB(255, 0, 0), flags, fill);
  }
}
