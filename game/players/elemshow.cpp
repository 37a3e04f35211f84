// Screen elements: showing an element definition as a record of the system
// explod pool, scaled from the definition's coordinates to the screen.
#include <cmath>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

// Makes the record of a definition not shown yet; -1 when its resources are missing.
int ElemMake(ExplodPool *pool, const ElemDef *def, SprArchive *sprites, AnimSet *anims, Font *const *fonts) {
  switch (def->kind) {
    case kElemText: {
      // The font number comes from the definition text, so it is checked before it indexes the
      // array. An empty text is accepted when textRef supplies one.
      if (def->ref < 0 || def->ref > 9 || !fonts || !fonts[def->ref] || (!def->text[0] && !def->textRef)) return -1;
      return ExplodAddText(pool, def->text, fonts[def->ref], def->subRef, def->fontAlign, def->colorR, def->colorG,
                           def->colorB);
    }
    case kElemSprite:
      return sprites ? ExplodAddSprite(pool, sprites, def->ref, def->subRef) : -1;
    case kElemAnim:
      return anims && sprites ? ExplodAddAnim(pool, anims, sprites, def->ref, 0) : -1;
    default:
      return -1;
  }
}

// Halves go upward, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
int RoundHalf(double v) { return UtilTruncToInt(std::floor(v + 0.5)); }

}  // namespace

// Reuses the record already showing this definition, or makes one. Position, scale and window are
// rewritten in the definition's coordinates on each call, so the caller has to scale the record
// afterwards, and repeated showings do not compound the scaling of these fields.
int ElemSpawn(ExplodPool *pool, const ElemDef *def, SprArchive *sprites, AnimSet *anims, Font *const *fonts,
              int xAdd, int yAdd) {
  if (!pool || !def || def->kind == kElemNone) return -1;
  int index = ExplodFind(pool, def->elemId, def->ownerId);
  const bool fresh = index < 0;
  if (fresh) index = ElemMake(pool, def, sprites, anims, fonts);
  if (index < 0) return -1;
  Explod &e = pool->records[index];
  e.ownerId = def->ownerId;
  e.id = def->elemId;
  e.ignoreHitPause = 1;
  e.stageSpace = 0;
  e.posType = kPosLeft;
  if (def->facing == -1) e.flip |= kExplodFlipH;
  if (def->vFacing == -1) e.flip |= kExplodFlipV;
  // The sum is taken in 64 bits, so a large offset plus a large shift is clamped instead of
  // overflowing.
  e.offsetX = UtilClampToInt((int64_t)def->offsetX + xAdd);
  e.offsetY = UtilClampToInt((int64_t)def->offsetY + yAdd);
  e.posX = (float)e.offsetX;
  e.posY = (float)e.offsetY;
  e.scaleX = def->scaleX;
  e.scaleY = def->scaleY;
  e.layer = def->layerNo;
  // Timers are set only for a new record; setting them at each showing would restart its life
  // every time.
  if (fresh) {
    e.removeTime = def->displayTime;
    if (def->kind == kElemAnim && def->displayTime == kElemDisplayAnim) {
      // ElemMake has already refused an animation without a set, so anims is not null here.
      const AnimAction *action = (const AnimAction *)TableItem(anims->actions, e.anim->actionSlot);
      e.removeTime = action ? action->totalTime : -1;
    }
    e.superMoveTime = e.pauseMoveTime = e.removeTime;
  }
  e.windowX1 = def->windowX1;
  e.windowX2 = def->windowX2;
  e.windowY1 = def->windowY1;
  e.windowY2 = def->windowY2;
  e.textWrap = def->textWrap;
  // The owner's text of this showing, or the element's own: a text the owner
  // gave for an earlier frame is never kept.
  if (e.kind == kExplodText) e.textRef = def->textRef;
  return index;
}

int ElemShowFight(const ElemDef *def, int x, int y) {
  if (!Game) return -1;
  FightDef &f = Game->fightDef;
  const int index = ElemSpawn(Game->sysExplods, def, f.sprites, f.anims, f.fonts, x, y);
  // A failed spawn gives -1, which the scaling ignores and the return passes on.
  ElemScaleToScreen(index, Game->motif.coord.scaleX, 1.0f);
  return index;
}

int ElemShowSystem(const ElemDef *def) {
  if (!Game) return -1;
  // Runs before the sprite, animation and font pointers are read, so the spawn gets those in place
  // after the call.
  MotifReload();
  MotifAssets &m = Game->motif;
  const int index = ElemSpawn(Game->sysExplods, def, m.sprites, m.anims, m.fonts, 0, 0);
  ElemScaleToScreen(index, m.coord.scaleX, 1.0f);
  return index;
}

int ElemDrawFightOnce(const ElemDef *def, int layer, int x, int y) {
  // Layer -1 accepts every layer. A mismatch returns before anything is spawned.
  if (!def || (layer != -1 && layer != def->layerNo)) return -1;
  return ElemDrawOnce(ElemShowFight(def, x, y), Game ? Game->sysExplods : nullptr);
}

void ElemScaleToScreen(int index, float scale, float extra) {
  ExplodPool *pool = Game ? Game->sysExplods : nullptr;
  if (!pool || index < 0 || index >= pool->capacity) return;
  Explod &e = pool->records[index];
  e.posX *= scale;
  e.posY *= scale;
  e.velX *= scale;
  e.velY *= scale;
  // The extra factor changes the size only, leaving position and velocity alone.
  e.scaleX *= scale * extra;
  e.scaleY *= scale * extra;
  const double s = scale;
  e.offsetX = RoundHalf(e.offsetX * s);
  e.offsetY = RoundHalf(e.offsetY * s);
  const auto nearCorner = [s](int32_t &v) {
    if (v != -1) v = RoundHalf(v * s);
  };
  const auto farCorner = [s](int32_t &v) {
    // A far edge is inclusive, so when enlarging, the edge after it is scaled and one taken off.
    // At scale 2, a window from 0 to 159 becomes 0 to 319; plain scaling would give 318 and lose
    // the last column.
    if (v != -1) v = s > 1.0 ? RoundHalf(((double)v + 1.0) * s - 1.0) : RoundHalf(v * s);
  };
  nearCorner(e.windowX1);
  nearCorner(e.windowY1);
  farCorner(e.windowX2);
  farCorner(e.windowY2);
}

int ElemDrawOnce(int index, ExplodPool *pool) {
  if (index < 0 || !pool || index >= pool->capacity) return -1;
  Explod &e = pool->records[index];
  if (!e.active) return -1;
  // A new animation is updated once before its first drawing. That update can end the record,
  // hence the second active check.
  if (e.time == 0 && e.kind == kExplodAnim) ExplodUpdate(pool, index);
  if (!e.active) return -1;
  // Skipping the drawing still runs the lifetime steps below, so elements expire the same way.
  if (!Game || !Game->runtime.skipDraw) ExplodDraw(&e);
  e.drawnThisFrame = 1;
  // A record on its last showing is freed after being drawn, and the pool's count must drop with
  // it. The caller then gets -1, since the index no longer names a live record.
  if (e.removeTime <= 1) {
    ExplodFree(&e);
    pool->activeCount--;
    return -1;
  }
  return index;
}
