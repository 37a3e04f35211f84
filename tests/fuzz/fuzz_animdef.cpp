// Animation text parser: any input either parses into a set that can be
// played, queried and freed, or fails with a message; never a crash or hang.
#include <cstddef>
#include <cstdint>

#include "lib/anim/anim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  KFstream *stream = KFstreamOpenMemory(data, size);
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  if (!text) return 0;
  // Odd sizes parse with a box scale, as a character's animations are.
  if (size & 1) ClsnScaleX = ClsnScaleY = 1.5f;
  AnimSet *set = AnimSetParse(text);
  ClsnScaleX = ClsnScaleY = 1.0f;
  TxtParseFree(text);
  if (!set) return 0;

  SprArchive archive{};
  archive.images = TableCreate(4, sizeof(SprImage));
  SprImage blank{};
  for (int k = 0; k < 4; k++) TableAdd(archive.images, &blank, k, 0);
  SprLayer *layer = SprLayerCreate(16);
  AnimInst *inst = AnimInstCreate(set, &archive);
  inst->layer = layer;
  Table *actions = set->actions;
  for (auto [slot, action] : TableUsed<AnimAction>(actions)) {
    AnimInstChangeAction(inst, actions->slots[slot].key2);
    for (int i = 0; i < action->elementCount && i < 8; i++) {
      AnimInstSetElem(inst, i);
      const AnimElem *e = (const AnimElem *)TableItem(action->elements, i);
      const AnimElem *f = (const AnimElem *)TableItem(action->elements, 0);
      ClsnListsOverlap(e->clsn1, f->clsn2, e->x, e->y, i & 1, (i >> 1) & 1);
    }
    AnimInstRestart(inst);
    for (int step = 0; step < 64; step++) {
      AnimInstStep(inst);
      AnimInstElemAtTime(inst, step - 32);
      AnimInstDrawScaled(inst, 0, 0, 2.0f, 0.5f, 1.5f, 1.5f, step & 3);
      AnimInstDrawRotated(inst, 0, 0, 45.0f, 1.0f, 1.0f, 1.0f, 1.0f, step & 3);
      SprLayerReset(layer);
    }
  }
  AnimInstFree(inst);
  SprLayerFree(layer);
  TableFree(archive.images);
  AnimSetFree(set);
  return 0;
}
