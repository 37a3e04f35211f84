// Persistent animations: fire-and-forget effects that play their action once
// and remove themselves.
#include <cstdlib>

#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"

// A failure to create the table also releases the array, so the caller gets either a complete
// object or null.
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

// The instances sit inside the table's records and need no AnimInstFree. Their sets and archives
// are borrowed.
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
  // The embedded instance is not made by AnimInstCreate, so its starting values are repeated here
  // and must be kept in step with it.
  rec.inst.set = set;
  rec.inst.archive = archive;
  rec.inst.transOverride = kBlendDefault;
  rec.inst.alphaMulSrc = 256;
  rec.inst.alphaMulDst = 256;
  rec.inst.imageSlot = -1;
  // An unknown action number adds nothing to the table.
  if (!AnimInstChangeAction(&rec.inst, actionNumber)) return -1;
  AnimInstRestart(&rec.inst);
  return TableAdd(array->anims, &rec, kAnimPersistFront, 0);
}

int AnimPersistSetLayer(AnimPersistArray *array, int slot, int layer) {
  if (!array || !TableGet(array->anims, slot)) return 0;
  // Key 1 holds the layer as bits, which the draw functions test against their mask; key 2 is kept
  // unchanged.
  return TableSetKeys(array->anims, slot, layer, array->anims->slots[slot].key2);
}

void AnimPersistStepAll(AnimPersistArray *array) {
  if (!array || !array->anims) return;
  // Removal comes on the wrapping step, before the first loop tick can be drawn. An action with
  // total -1 never wraps and so stays.
  for (auto [slot, rec] : TableUsed<AnimPersist>(array->anims))
    if (AnimInstStep(&rec->inst)) TableRemove(array->anims, slot);
}

void AnimPersistDraw(AnimPersistArray *array, int offsetX, int offsetY, int layerMask) {
  if (!array || !array->anims) return;
  const Table *t = array->anims;
  for (auto [slot, rec] : TableUsed<AnimPersist>(t)) {
    if (!(t->slots[slot].key1 & layerMask)) continue;
    const int x = UtilClampToInt((int64_t)rec->x + offsetX);
    const int y = UtilClampToInt((int64_t)rec->y + offsetY);
    AnimInstDrawScaled(&rec->inst, x, y, rec->scaleX, rec->scaleY, rec->scaleX, rec->scaleY, rec->flips);
  }
}

void AnimPersistDrawOne(AnimPersist *anim, int offsetX, int offsetY, float scale) {
  if (!anim) return;
  // The scale applies to the position after the offset is added: x 10, offset 6 and scale 0.5 give
  // 8. It also multiplies the record's own scales.
  const int x = UtilTruncToInt((float)((int64_t)anim->x + offsetX) * scale);
  const int y = UtilTruncToInt((float)((int64_t)anim->y + offsetY) * scale);
  const float sx = anim->scaleX * scale, sy = anim->scaleY * scale;
  AnimInstDrawScaled(&anim->inst, x, y, sx, sy, sx, sy, anim->flips);
}

void AnimPersistDrawScaled(AnimPersistArray *array, int offsetX, int offsetY, int layerMask, float scale) {
  if (!array || !array->anims) return;
  const Table *t = array->anims;
  for (auto [slot, rec] : TableUsed<AnimPersist>(t))
    if (t->slots[slot].key1 & layerMask) AnimPersistDrawOne(rec, offsetX, offsetY, scale);
}
