// Explod pools: allocation, the records' creation, their per-tick update and
// their removal.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

// Frees record i of the pool when active.
void FreeAt(ExplodPool *pool, int i) {
  // The live list is left alone here, so a freed index stays listed until the next Compact. The
  // active check comes first, so freeing the same record twice lowers activeCount once.
  Explod &e = pool->records[i];
  if (!e.active) return;
  ExplodFree(&e);
  pool->activeCount--;
}

// Drops the listed records that are no longer active, keeping the order.
void Compact(ExplodPool *pool) {
  // Packs in place: kept never passes k, so each write lands on an entry already read. With live
  // {1, 4, 6} and record 4 inactive, the result is {1, 6} and liveCount 2.
  int kept = 0;
  for (int k = 0; k < pool->liveCount; k++)
    if (pool->records[pool->live[k]].active) pool->live[kept++] = pool->live[k];
  pool->liveCount = kept;
}

// Counts the record just made active and lists it (once) in index order.
void Admit(ExplodPool *pool, int index) {
  // The record must already be active. One freed and taken again before a Compact may still be
  // listed; it survives the Compact here as active, and the equality test below stops a second
  // entry.
  pool->activeCount++;
  Compact(pool);
  int32_t *end = pool->live + pool->liveCount;
  int32_t *at = std::lower_bound(pool->live, end, index);
  if (at != end && *at == index) return;
  // With live {0, 2, 5} and index 3, the insertion point is the entry 5, one entry moves up and
  // the list becomes {0, 2, 3, 5}. The list fits because it holds distinct indices below capacity.
  std::memmove(at + 1, at, (size_t)(end - at) * sizeof *at);
  *at = index;
  pool->liveCount++;
}

// The lowest free record, made fresh by ExplodInit; null when the pool is full.
// The pool counts it only once it is admitted.
Explod *TakeFree(ExplodPool *pool, int *index) {
  if (!pool) return nullptr;
  for (int i = 0; i < pool->capacity; i++) {
    Explod &e = pool->records[i];
    if (e.active) continue;
    // ExplodInit sets active, so a caller that gives up after this must clear the flag itself, as
    // ExplodAddAnim does. Otherwise the record would be lost: taken, but neither counted nor
    // listed.
    ExplodInit(&e);
    *index = i;
    return &e;
  }
  return nullptr;
}

// Inactive records fail here, which is what lets the walks pass over freed entries that are still
// listed. An id of -1 accepts every id of that owner.
bool Matches(const Explod &e, int id, int ownerId) { return e.active && e.ownerId == ownerId && (id == -1 || e.id == id); }

}  // namespace

// Builds the records' animation instances, and their palette copies when palettes are configured,
// up front. Any failed allocation releases the whole pool and returns null, so a caller gets a
// complete pool or none.
ExplodPool *ExplodPoolCreate(int capacity, SprLayer *spriteLayer) {
  if (capacity < 0) capacity = 0;
  ExplodPool *pool = (ExplodPool *)UtilCalloc(1, sizeof(ExplodPool));
  if (!pool) return nullptr;
  // At least one element is requested, because a zero-sized allocation may return null and would
  // then read as out of memory.
  pool->records = (Explod *)UtilCalloc(capacity > 0 ? (size_t)capacity : 1, sizeof(Explod));
  pool->live = (int32_t *)UtilCalloc(capacity > 0 ? (size_t)capacity : 1, sizeof(int32_t));
  if (!pool->records || !pool->live) {
    ExplodPoolFree(pool);
    return nullptr;
  }
  // Set before the loop so that ExplodPoolFree, when called from a failure inside it, visits the
  // records built so far. The rest are still zeroed.
  pool->capacity = capacity;
  const int palettes = Game ? Game->config.playerPalMax : 0;
  for (int i = 0; i < capacity; i++) {
    Explod &e = pool->records[i];
    e.anim = AnimInstCreate(nullptr, nullptr);
    if (e.anim) e.anim->layer = spriteLayer;
    if (palettes >= 1) e.palCopy = SprArchiveCreate(0, palettes);
    if (!e.anim || (palettes >= 1 && !e.palCopy)) {
      LibOutOfMemory = 1;
      ExplodPoolFree(pool);
      return nullptr;
    }
  }
  return pool;
}

// Also takes a half-built pool, where either array may be null. What the records own must go
// before the array that holds the pointers.
void ExplodPoolFree(ExplodPool *pool) {
  if (!pool) return;
  if (pool->records) {
    for (int i = 0; i < pool->capacity; i++) {
      AnimInstFree(pool->records[i].anim);
      SprArchiveFree(pool->records[i].palCopy);
    }
    free(pool->records);
  }
  free(pool->live);
  free(pool);
}

// Empties the pool for reuse and keeps its arrays. ExplodFree is called directly instead of FreeAt
// because the counts are set to zero in one go afterwards.
void ExplodPoolClear(ExplodPool *pool) {
  if (!pool) return;
  for (int k = 0; k < pool->liveCount; k++)
    if (pool->records[pool->live[k]].active) ExplodFree(&pool->records[pool->live[k]]);
  pool->activeCount = 0;
  pool->liveCount = 0;
}

// Resets a record to its defaults while keeping the two objects it owns. Their pointers are saved
// around the wipe, which would otherwise lose them.
void ExplodInit(Explod *explod) {
  AnimInst *anim = explod->anim;
  SprArchive *palCopy = explod->palCopy;
  *explod = Explod{};
  explod->anim = anim;
  explod->palCopy = palCopy;
  explod->scaleX = explod->scaleY = explod->baseScale = 1.0f;
  explod->imageSlot = -1;
  explod->trans = kBlendDefault;
  explod->alphaSrc = 256;
  explod->alphaDst = 0;
  explod->colorR = explod->colorG = explod->colorB = 256;
  // A windowY2 of -1 is what ExplodDraw reads as having no clip window.
  explod->windowX1 = explod->windowX2 = explod->windowY1 = explod->windowY2 = -1;
  explod->active = 1;
  if (anim) {
    anim->actionSlot = 0;
    anim->elemIndex = 0;
    anim->currentElem = nullptr;
    anim->imageSlot = -1;
    anim->layer = nullptr;
    anim->priority = 0;
  }
}

int ExplodAddAnim(ExplodPool *pool, AnimSet *anims, SprArchive *sprites, int action, int ownPal) {
  // The action is looked up before a record is taken, so an unknown action leaves the pool
  // untouched.
  if (!anims || !anims->actions || TableFind(anims->actions, 0, action) < 0) return -1;
  int index = -1;
  Explod *e = TakeFree(pool, &index);
  if (!e || !e->anim) {
    if (e) e->active = 0;
    return -1;
  }
  e->kind = kExplodAnim;
  e->sprites = sprites;
  if (ownPal && sprites) {
    // ExplodFree drops palCopy, so a reused record may have none and needs a new share. If sharing
    // fails, the record still draws with the caller's archive.
    SprArchive *copy = e->palCopy ? SprArchiveShareInto(e->palCopy, sprites) : SprArchiveShare(sprites);
    if (copy) {
      e->palCopy = copy;
      e->sprites = copy;
    }
  }
  AnimInst *inst = e->anim;
  inst->set = anims;
  inst->archive = e->sprites;
  inst->actionSlot = -1;  // so the action is always started afresh
  AnimInstChangeAction(inst, action);
  AnimInstRestart(inst);
  // Looked up in the archive the record really uses, which may be the palette copy.
  // ExplodDrawShadowOne skips a record whose slot is negative.
  if (inst->currentElem && e->sprites && e->sprites->images)
    inst->imageSlot = TableFind(e->sprites->images, inst->currentElem->group, inst->currentElem->number);
  Admit(pool, index);
  return index;
}

int ExplodAddSprite(ExplodPool *pool, SprArchive *sprites, int group, int number) {
  if (!sprites || !sprites->images) return -1;
  // The slot is resolved once, before a record is taken, and ExplodDraw then uses it directly. A
  // missing sprite costs no record.
  const int slot = TableFind(sprites->images, group, number);
  if (slot < 0) return -1;
  int index = -1;
  Explod *e = TakeFree(pool, &index);
  if (!e) return -1;
  e->kind = kExplodSprite;
  e->sprites = sprites;
  e->imageSlot = slot;
  Admit(pool, index);
  return index;
}

int ExplodAddText(ExplodPool *pool, const char *text, Font *font, int bank, int align, int r, int g, int b) {
  int index = -1;
  Explod *e = TakeFree(pool, &index);
  if (!e) return -1;
  e->kind = kExplodText;
  // The text is copied into the record, so the caller's buffer need not outlive the call. A null
  // text becomes an empty one.
  TextCopy(e->text, sizeof e->text, text ? text : "");
  e->font = font;
  e->fontBank = bank;
  e->fontAlign = align;
  e->colorR = r;
  e->colorG = g;
  e->colorB = b;
  Admit(pool, index);
  return index;
}

// Releases the palette copy but keeps the animation instance for the next user of the record. It
// knows nothing of the pool, so the caller must correct activeCount, as FreeAt and ExplodPoolClear
// do.
void ExplodFree(Explod *explod) {
  if (!explod) return;
  if (explod->palCopy) {
    SprArchiveFree(explod->palCopy);
    explod->palCopy = nullptr;
  }
  // The instance may point at the palette copy just released, so its reference is dropped too.
  if (explod->anim) explod->anim->archive = nullptr;
  explod->sprites = nullptr;
  explod->active = 0;
}

// Advances one record by a tick. The early returns for a pause or the owner's hit pause come
// before everything else, so they freeze age, animation, motion and binding together.
void ExplodUpdate(ExplodPool *pool, int index) {
  if (!pool || index < 0 || index >= pool->capacity) return;
  Explod &e = pool->records[index];
  if (!e.active) return;
  if (Game) {
    const int pause = Game->match.pauseIndex;
    if (pause == kPausePause || pause == kPauseSuper) {
      const int moveTime = pause == kPausePause ? e.pauseMoveTime : e.superMoveTime;
      // A move time of -1 keeps the record running through the whole pause. With 10, a record of
      // age 10 still updates and one of age 11 stands still.
      if (moveTime != -1 && e.time > moveTime) return;
    }
  }
  if (e.ownerId != 0 && !e.ignoreHitPause) {
    const Player *owner = PlayerFindById(e.ownerId);
    if (owner && owner->HitPauseTime > 0) return;
  }
  // Tested before the age goes up: a removeTime of 5 gives updates at ages 0 to 4 and frees the
  // record on the sixth call. A value of 0 frees it on the first, and -1 turns the limit off.
  if (e.removeTime != -1 && e.time >= e.removeTime) {
    FreeAt(pool, index);
    return;
  }
  if (e.kind == kExplodAnim) AnimInstStep(e.anim);
  // The first update does not move the record, and velocity is applied before it grows. With velX
  // 2 and accelX 1, the first three updates move it by 0, 2 and 3.
  if (e.time > 0) {
    e.posX += e.velX;
    e.posY += e.velY;
    e.velX += e.accelX;
    e.velY += e.accelY;
  }
  // Binding comes after motion and overwrites it on each axis that has an anchor. A negative
  // bindTime is not counted down, so it holds until changed.
  if (e.bindTime != 0) {
    if (e.bindX) e.posX = (float)e.offsetX + *e.bindX;
    if (e.bindY) e.posY = (float)e.offsetY + *e.bindY;
    // When the binding of a screen-space record runs out, it becomes a stage-space one without a
    // visible jump. At posX 100 with the camera at 40 it is stored as 140, and ScreenPos takes the
    // 40 off again.
    if (e.bindTime > 0 && --e.bindTime == 0 && !e.stageSpace) {
      e.stageSpace = 1;
      e.posX += CameraGetX();
      e.posY += CameraGetY();
    }
  }
  // Added as unsigned because signed overflow is undefined in C++.
  e.time = (int32_t)((uint32_t)e.time + 1u);
}

// The walks below go over the listed records in index order. A record freed
// during a walk stays listed, so the list does not move under it.

void ExplodUpdateAll(ExplodPool *pool) {
  if (!pool) return;
  // An update never takes a record, so the list only loses records here.
  for (int k = 0; k < pool->liveCount; k++) ExplodUpdate(pool, pool->live[k]);
  Compact(pool);
}

// Takes the owner before the id, the reverse of ExplodFind and ExplodCount. Both are ints, so the
// compiler will not catch a swap.
void ExplodRemoveById(ExplodPool *pool, int ownerId, int id) {
  if (!pool) return;
  for (int k = 0; k < pool->liveCount; k++)
    if (Matches(pool->records[pool->live[k]], id, ownerId)) FreeAt(pool, pool->live[k]);
}

void ExplodRemoveOnGetHit(ExplodPool *pool, int ownerId) {
  if (!pool) return;
  for (int k = 0; k < pool->liveCount; k++) {
    const Explod &e = pool->records[pool->live[k]];
    if (Matches(e, -1, ownerId) && e.removeOnGetHit) FreeAt(pool, pool->live[k]);
  }
}

int ExplodFind(ExplodPool *pool, int id, int ownerId) {
  if (!pool) return -1;
  // The list is in index order, so this returns the lowest matching index, which need not be the
  // oldest record.
  for (int k = 0; k < pool->liveCount; k++)
    if (Matches(pool->records[pool->live[k]], id, ownerId)) return pool->live[k];
  return -1;
}

int ExplodCount(ExplodPool *pool, int id, int ownerId) {
  if (!pool) return 0;
  int n = 0;
  for (int k = 0; k < pool->liveCount; k++) n += Matches(pool->records[pool->live[k]], id, ownerId) ? 1 : 0;
  return n;
}

void ExplodSetBindTime(ExplodPool *pool, int id, int ownerId, int time) {
  if (!pool) return;
  for (int k = 0; k < pool->liveCount; k++) {
    Explod &e = pool->records[pool->live[k]];
    // The value is stored as given; ExplodCtrlBindTime limits it to -1 or more beforehand.
    if (Matches(e, id, ownerId)) e.bindTime = time;
  }
}
