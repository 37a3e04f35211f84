// Animation instances: one playing action stepped once per tick, its element
// queries, and the draws of its shown element, at once or through a layer.
#include <cmath>
#include <cstdlib>

#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"

// The playing action, or null when the set, its table or the slot is not a
// stored action (an empty action table, a slot out of range).
static AnimAction *CurrentAction(const AnimInst *inst) {
  if (!inst || !inst->set) return nullptr;
  AnimAction *action = TableGet<AnimAction>(inst->set->actions, inst->actionSlot);
  if (!action || !action->elements || action->elementCount <= 0) return nullptr;
  return action;
}

// Callers keep the index below elementCount themselves, as AnimInstSetElem does when it reads the
// element after the current one.
static AnimElem *Elem(AnimAction *action, int index) { return (AnimElem *)TableItem(action->elements, index); }

// Counters run for as long as the instance plays; they wrap rather than
// overflow.
static int32_t Inc(int32_t v, int32_t by = 1) { return (int32_t)((uint32_t)v + (uint32_t)by); }

// The zero fill leaves slot 0, both clocks at 0 and no current element. The alpha factors count in
// 256ths, so 256 is a factor of one, and image slot -1 keeps draws empty until a step has looked
// up an image.
AnimInst *AnimInstCreate(AnimSet *set, SprArchive *archive) {
  AnimInst *inst = (AnimInst *)UtilCalloc(1, sizeof(AnimInst));
  if (!inst) return nullptr;
  inst->set = set;
  inst->archive = archive;
  inst->transOverride = kBlendDefault;
  inst->alphaMulSrc = 256;
  inst->alphaMulDst = 256;
  inst->imageSlot = -1;
  return inst;
}

// Releases the record alone: the set and the archive are borrowed and stay with their owner.
void AnimInstFree(AnimInst *inst) { std::free(inst); }

// Moves forward from the current index to the last element whose start is not after the clock.
// With starts 0, 5, 5, 9 and clock 5 it lands on index 2, so the element of time 0 at index 1 is
// passed over. It never moves back: whoever lowers the clock must reset elemIndex first.
static void SeekIn(AnimInst *inst, AnimAction *action) {
  int i = inst->elemIndex < 0 ? 0 : inst->elemIndex;
  // Gives the instance an element even when the clock is still before the first start.
  if (!inst->currentElem && i < action->elementCount) {
    inst->elemIndex = i;
    inst->currentElem = Elem(action, i);
  }
  for (; i < action->elementCount; i++) {
    AnimElem *e = Elem(action, i);
    if (e->startTick > inst->elemClock) break;
    inst->currentElem = e;
    inst->elemIndex = i;
  }
}

void AnimInstSeekElem(AnimInst *inst) {
  AnimAction *action = CurrentAction(inst);
  if (action) SeekIn(inst, action);
}

// The archive image of the element, looked up again only when the element
// shows another image or the image table's keys changed since the last step.
static int ImageSlotOf(AnimInst *inst, const AnimElem *e) {
  SprArchive *archive = inst->archive;
  if (!archive || !archive->images || !e) return -1;
  Table *images = archive->images;
  // The slot is cached together with the key stamp it was found under. A failed lookup is kept
  // too, so a missing image is not searched for again on each tick.
  if (images->keyStamp != inst->imageStamp || e->group != inst->imageGroup || e->number != inst->imageNumber) {
    inst->imageFound = TableFind(images, e->group, e->number);
    inst->imageStamp = images->keyStamp;
    inst->imageGroup = e->group;
    inst->imageNumber = e->number;
  }
  return inst->imageFound;
}

// Chooses the element for the present clock and then advances the clock, so after a step elemClock
// is one past the tick being shown; DrawShown relies on this. Returns 1 on the step that wraps,
// which AnimPersistStepAll takes as the end of the effect.
int AnimInstStep(AnimInst *inst) {
  AnimAction *action = CurrentAction(inst);
  if (!action) return 0;
  SeekIn(inst, action);
  int wrapped = 0;
  // A total of -1 never wraps. With total 10 and loop start 4, ten steps show ticks 0 to 9; the
  // next finds clock 10, goes back to 4, shows that tick and leaves the clock at 5.
  if (action->totalTime != -1 && inst->elemClock >= action->totalTime) {
    inst->elemClock = action->loopStartTick;
    // The loop start may lie before the current element, and SeekIn searches forward, so the
    // search begins again at element 0.
    inst->elemIndex = 0;
    inst->currentElem = Elem(action, 0);
    SeekIn(inst, action);
    wrapped = 1;
  }
  inst->imageSlot = ImageSlotOf(inst, inst->currentElem);
  // This count runs on through a wrap, while elemClock returns to the loop start.
  inst->actionTicks = Inc(inst->actionTicks);
  inst->elemClock = Inc(inst->elemClock);
  return wrapped;
}

// Goes back to tick 0 of the action in the current slot and hands back the same pointer. Clearing
// the image slot means nothing is drawn until the next step.
AnimInst *AnimInstRestart(AnimInst *inst) {
  if (!inst) return inst;
  if (inst->set && inst->set->actions) {
    Table *t = inst->set->actions;
    if (inst->actionSlot < 0 || inst->actionSlot >= t->capacity) inst->actionSlot = 0;
  }
  AnimAction *action = CurrentAction(inst);
  inst->currentElem = action ? Elem(action, 0) : nullptr;
  inst->elemIndex = 0;
  inst->actionTicks = 0;
  inst->elemClock = 0;
  inst->imageSlot = -1;
  return inst;
}

// Selects an action by number. An unknown number returns 0 and leaves the instance as it was.
// Asking for the action already playing does not rewind it; a caller that wants it from the start
// also calls AnimInstRestart.
int AnimInstChangeAction(AnimInst *inst, int actionNumber) {
  if (!inst || !inst->set || !inst->set->actions) return 0;
  const int slot = TableFind(inst->set->actions, 0, actionNumber);
  if (slot < 0) return 0;
  if (slot != inst->actionSlot) {
    inst->actionSlot = slot;
    AnimInstRestart(inst);
  } else if (!inst->currentElem) {
    // A new instance already stands on slot 0, so the wanted action can match the slot before any
    // element has been set.
    AnimAction *action = CurrentAction(inst);
    if (action) {
      inst->currentElem = Elem(action, 0);
      inst->elemIndex = 0;
    }
  }
  return 1;
}

// Places the clocks so that the next AnimInstStep shows the wanted element at its first tick. It
// does this by playing from the start and then taking back one tick. The instance is restarted
// even when the index is refused, and a failed search leaves it wherever it stopped.
int AnimInstSetElem(AnimInst *inst, int elemIndex) {
  if (!inst) return 0;
  AnimInstRestart(inst);
  AnimAction *action = CurrentAction(inst);
  if (!action || elemIndex < 0 || elemIndex >= action->elementCount) return 0;
  if (elemIndex == 0) return 1;
  SeekIn(inst, action);
  for (;;) {
    // A wrap means the whole action went by without the index being shown.
    if (AnimInstStep(inst)) return 0;
    if (inst->elemIndex == elemIndex) break;
    // Seeking skips elements of time 0: once past the index it is never
    // reached (an action ending in an endless element never wraps either).
    if (inst->elemIndex > elemIndex) return 0;
    // Until the clock meets the next element's start or the total time, a
    // step only advances the clocks: take those steps at once.
    const int64_t next = Elem(action, inst->elemIndex + 1)->startTick;
    int64_t target = next;
    if (action->totalTime != -1 && action->totalTime < target) target = action->totalTime;
    // With starts 0, 5, 8 and index 1 wanted, the first step leaves the clock at 1; delta is 4,
    // the clock jumps to 5, and the next step lands on index 1. The difference is taken in 64 bits
    // so that it cannot overflow.
    const int64_t delta = target - inst->elemClock;
    if (delta > 0) {
      inst->elemClock = Inc(inst->elemClock, (int32_t)delta);
      inst->actionTicks = Inc(inst->actionTicks, (int32_t)delta);
    }
  }
  // The last step advanced past the element's first tick; taking that back lets the caller's next
  // step show it.
  inst->actionTicks = Inc(inst->actionTicks, -1);
  inst->elemClock = Inc(inst->elemClock, -1);
  return 1;
}

int AnimInstElemStart(AnimInst *inst, int elemIndex) {
  AnimAction *action = CurrentAction(inst);
  if (!action || elemIndex < 0 || elemIndex >= action->elementCount) return -1;
  return Elem(action, elemIndex)->startTick;
}

// Returns a number counted from 1, not an index: the element at the clock plus the offset. 0 means
// no action or no element started yet, and -1 a time before the start during the first pass.
int AnimInstElemAtTime(AnimInst *inst, int offset) {
  AnimAction *action = CurrentAction(inst);
  if (!action) return 0;
  const int64_t total = action->totalTime;
  const int64_t loop = action->loopStartTick;
  const int64_t period = total - loop;
  const int64_t clock = inst->elemClock;
  int64_t t = clock + offset;
  if (t < 0) {
    if (clock < total) return -1;
    // At or past the end (an endless action, or a looping one about to
    // wrap): a time before the start is taken one loop part later.
    t = clock - offset + period;
  }
  // Folds a time past the end into the loop part. With total 10, loop start 4, clock 8 and offset
  // 5, t is 13 and becomes (13 - 4) % 6 + 4 = 7. A loop part of length 0 would divide by zero, so
  // it gives the loop start.
  if (total != -1 && t >= total) t = period != 0 ? (t - loop) % period + loop : loop;
  int n = 0;
  while (n < action->elementCount && Elem(action, n)->startTick <= t) n++;
  return n;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {
// The number itself goes into the kind field of a layer request, so whatever reads those requests
// depends on these values.
enum DrawKind { kPlain = 1, kScaled = 2, kRotated = 3 };

// The draw functions fill this by position, so the order of the fields must match their brace
// lists.
struct DrawArgs {
  DrawKind kind;
  int x, y;
  float angle;
  float scaleX, scaleY;        // sprite scales (1.0 for plain draws)
  float offScaleX, offScaleY;  // element offset scales
  int flips;                   // the caller's flip bits
  bool rounded;                // offsets rounded to nearest instead of truncated
};

// The span excludes its end: start 5 and time 3 cover ticks 5, 6 and 7. An element of time 0 is
// never shown, and time -1 has no end.
bool ShownAt(const AnimElem *e, int64_t t) {
  if (e->startTick > t) return false;
  if (e->time == -1) return true;
  return t < (int64_t)e->startTick + e->time;
}

// Adds the base before truncating, so the fraction is cut from the final position: base 10, offset
// -3, scale 0.5 gives 8.5 and then 8.
int32_t OffsetTruncated(int base, int32_t elemOffset, float offScale, float sign) {
  const float v = (float)base + (float)elemOffset * offScale * sign;
  return UtilTruncToInt(v);
}

// Rounds the offset alone, halves upward, and adds the base as an integer: base 10, offset -3,
// scale 0.5 rounds -1.5 to -1 and gives 9.
int32_t OffsetRounded(int base, int32_t elemOffset, float offScale, float sign) {
  const float v = (float)elemOffset * offScale * sign;
  return UtilClampToInt((int64_t)base + UtilTruncToInt(std::floor((double)v + 0.5)));
}

void DrawElem(const AnimInst *inst, const AnimElem *e, const DrawArgs &a) {
  // The caller's flips mirror the element's offset around the base point. The element's own flip
  // bits turn the image but do not move it.
  const float sx = (a.flips & kAnimFlipH) ? -1.0f : 1.0f;
  const float sy = (a.flips & kAnimFlipV) ? -1.0f : 1.0f;
  int x, y;
  if (a.rounded) {
    x = OffsetRounded(a.x, e->x, a.offScaleX, sx);
    y = OffsetRounded(a.y, e->y, a.offScaleY, sy);
  } else {
    x = OffsetTruncated(a.x, e->x, a.offScaleX, sx);
    y = OffsetTruncated(a.y, e->y, a.offScaleY, sy);
  }
  // Exclusive or lets a flip by the caller cancel the same flip in the element.
  const int flips = (e->flags & (kAnimFlipH | kAnimFlipV)) ^ a.flips;
  int trans = e->trans, src = e->alphaSrc, dst = e->alphaDst;
  if (inst->transOverride != kBlendDefault) {
    trans = inst->transOverride;
    // Source alpha is scaled by its factor. Destination alpha moves from the element's value
    // towards 256: factor 64 and element value 128 give 64 + (192 * 128 >> 8) = 160, and factor 0
    // keeps the element's value.
    src = UtilClampToInt(((int64_t)e->alphaSrc * inst->alphaMulSrc) >> 8);
    dst = UtilClampToInt(inst->alphaMulDst + (((int64_t)(256 - (int64_t)inst->alphaMulDst) * e->alphaDst) >> 8));
  }
  // A mirrored picture turns the other way, so the caller's horizontal flip negates the angle.
  const float angle = (a.kind == kRotated && (a.flips & kAnimFlipH)) ? -a.angle : a.angle;
  if (inst->layer) {
    // With a layer set, nothing is blitted here. The request holds the flips as bits and the
    // scales unsigned, unlike the direct scaled and rotated draws below, which put the flips into
    // the sign of the scale.
    SprLayerReq req{};
    req.priority = inst->priority;
    req.archive = inst->archive;
    req.imageSlot = inst->imageSlot;
    req.x = x;
    req.y = y;
    req.kind = a.kind;
    req.trans = trans;
    req.alphaSrc = src;
    req.alphaDst = dst;
    req.scaleX = a.kind == kPlain ? 1.0f : a.scaleX;
    req.scaleY = a.kind == kPlain ? 1.0f : a.scaleY;
    req.angle = a.kind == kRotated ? angle : 0.0f;
    req.flips = flips;
    SprLayerAdd(inst->layer, &req);
    return;
  }
  const float mx = (flips & kAnimFlipH) ? -1.0f : 1.0f;
  const float my = (flips & kAnimFlipV) ? -1.0f : 1.0f;
  switch (a.kind) {
    case kPlain:
      AnimBlitSprite(inst->archive, inst->imageSlot, x, y, flips, trans, src, dst);
      break;
    case kScaled:
      AnimBlitSpriteScaled(inst->archive, inst->imageSlot, x, y, a.scaleX * mx, a.scaleY * my, trans, src, dst);
      break;
    case kRotated:
      AnimBlitSpriteRotated(inst->archive, inst->imageSlot, x, y, angle, a.scaleX * mx, a.scaleY * my, 1.0f,
                            1.0f, trans, src, dst);
      break;
  }
}

void DrawShown(AnimInst *inst, const DrawArgs &a) {
  AnimAction *action = CurrentAction(inst);
  if (!action || inst->imageSlot < 0) return;
  // The step has already moved the clock on, so the tick on show is one less.
  const int64_t t = (int64_t)inst->elemClock - 1;
  for (int i = 0; i < action->elementCount; i++) {
    const AnimElem *e = Elem(action, i);
    // Starts are in ascending order, so no later element can be showing.
    if (e->startTick > t) break;
    if (ShownAt(e, t)) DrawElem(inst, e, a);
  }
}
}  // namespace

void AnimInstDraw(AnimInst *inst, int x, int y, float offScaleX, float offScaleY, int flips) {
  DrawShown(inst, DrawArgs{kPlain, x, y, 0.0f, 1.0f, 1.0f, offScaleX, offScaleY, flips, false});
}

void AnimInstDrawScaled(AnimInst *inst, int x, int y, float scaleX, float scaleY, float offScaleX,
                        float offScaleY, int flips) {
  // Unit scale goes through the plain draw, which also truncates the offsets instead of rounding
  // them. The offset scales still apply.
  if (scaleX == 1.0f && scaleY == 1.0f) {
    AnimInstDraw(inst, x, y, offScaleX, offScaleY, flips);
    return;
  }
  DrawShown(inst, DrawArgs{kScaled, x, y, 0.0f, scaleX, scaleY, offScaleX, offScaleY, flips, true});
}

void AnimInstDrawScaledSimple(AnimInst *inst, int x, int y, float scaleX, float scaleY) {
  AnimInstDrawScaled(inst, x, y, scaleX, scaleY, scaleX, scaleY, 0);
}

void AnimInstDrawRotated(AnimInst *inst, int x, int y, float angle, float scaleX, float scaleY,
                         float offScaleX, float offScaleY, int flips) {
  DrawShown(inst, DrawArgs{kRotated, x, y, angle, scaleX, scaleY, offScaleX, offScaleY, flips, false});
}
