// Persistent animations: fire-and-forget effects that play their action once
// and remove themselves.
#include <cstdlib>

#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"

AnimPersistArray *AnimPersistCreate() {
  AnimPersistArray *array = (AnimPersistArray *)UtilCalloc(1, sizeof(AnimPersistArray));
  if (!array) return nullptr;
  array->anims = TableCreate(kAnimPersistMax, sizeof(AnimPersist));
  if (!array->anims) {
    std::free(array);
    return nullptr;
  }
  return array;
}

void AnimPersistFree(AnimPersistArray *array) {
  if (!array) return;
  TableFree(array->anims);
  std::free(array);
}

int AnimPersistAdd(AnimPersistArray *array, int x, int y, int flips, AnimSet *set, SprArchive *archive,
                   int actionNumber) {
  if (!array || !array->anims) return -1;
  AnimPersist rec{};
  rec.x = x;
  rec.y = y;
  rec.flips = flips;
  rec.scaleX = 1.0f;
  rec.scaleY = 1.0f;
  rec.inst.set = set;
  rec.inst.archive = archive;
  rec.inst.transOverride = -1;
  rec.inst.alphaMulSrc = 256;
  rec.inst.alphaMulDst = 256;
  rec.inst.imageSlot = -1;
  if (!AnimInstChangeAction(&rec.inst, actionNumber)) return -1;
  AnimInstRestart(&rec.inst);
  return TableAdd(array->anims, &rec, kAnimPersistFront, 0);
}

int AnimPersistSetLayer(AnimPersistArray *array, int slot, int layer) {
  if (!array || !array->anims) return 0;
  Table *t = array->anims;
  if (slot < 0 || slot >= t->capacity || !t->slots[slot].used) return 0;
  t->slots[slot].key1 = layer;
  return 1;
}

void AnimPersistStepAll(AnimPersistArray *array) {
  if (!array || !array->anims) return;
  Table *t = array->anims;
  if (t->count == 0) return;
  // Removing a slot moves lowest and highest; the walk re-reads highest.
  for (int i = t->lowest; t->count > 0 && i <= t->highest; i++) {
    if (!t->slots[i].used) continue;
    AnimPersist *rec = (AnimPersist *)TableItem(t, i);
    if (AnimInstStep(&rec->inst)) TableRemove(t, i);
  }
}

void AnimPersistDraw(AnimPersistArray *array, int offsetX, int offsetY, int layerMask) {
  if (!array || !array->anims) return;
  Table *t = array->anims;
  if (t->count == 0) return;
  for (int i = t->lowest; i <= t->highest; i++) {
    if (!t->slots[i].used || !(t->slots[i].key1 & layerMask)) continue;
    AnimPersist *rec = (AnimPersist *)TableItem(t, i);
    const int x = UtilClampToInt((int64_t)rec->x + offsetX);
    const int y = UtilClampToInt((int64_t)rec->y + offsetY);
    AnimInstDrawScaled(&rec->inst, x, y, rec->scaleX, rec->scaleY, rec->scaleX, rec->scaleY, rec->flips);
  }
}

void AnimPersistDrawOne(AnimPersist *anim, int offsetX, int offsetY, float scale) {
  if (!anim) return;
  const int x = UtilTruncToInt((float)((int64_t)anim->x + offsetX) * scale);
  const int y = UtilTruncToInt((float)((int64_t)anim->y + offsetY) * scale);
  const float sx = anim->scaleX * scale, sy = anim->scaleY * scale;
  AnimInstDrawScaled(&anim->inst, x, y, sx, sy, sx, sy, anim->flips);
}

void AnimPersistDrawScaled(AnimPersistArray *array, int offsetX, int offsetY, int layerMask, float scale) {
  if (!array || !array->anims) return;
  Table *t = array->anims;
  if (t->count == 0) return;
  for (int i = t->lowest; i <= t->highest; i++) {
    if (!t->slots[i].used || !(t->slots[i].key1 & layerMask)) continue;
    AnimPersistDrawOne((AnimPersist *)TableItem(t, i), offsetX, offsetY, scale);
  }
}
