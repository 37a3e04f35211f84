// Helpers of the animation tests: texts parsed from strings, archives whose
// image slots stand for sprites, and draws observed through a sprite layer.
#ifndef KORVA_TESTS_ANIM_FIXTURE_H
#define KORVA_TESTS_ANIM_FIXTURE_H

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/anim/anim.h"

struct TextDeleter {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};
struct SetDeleter {
  void operator()(AnimSet *s) const { AnimSetFree(s); }
};
using TextPtr = std::unique_ptr<TxtParse, TextDeleter>;
using SetPtr = std::unique_ptr<AnimSet, SetDeleter>;

inline TextPtr ReadText(const std::string &s) {
  KFstream *stream = KFstreamOpenMemory(s.data(), s.size());
  TextPtr text(TxtParseRead(stream, 0));
  KFstreamClose(stream);
  return text;
}

inline SetPtr ParseAnim(const std::string &s) {
  TextPtr text = ReadText(s);
  if (!text) return nullptr;
  return SetPtr(AnimSetParse(text.get()));
}

inline AnimAction *FindAction(AnimSet *set, int number) {
  return (AnimAction *)TableFindItem(set->actions, 0, number);
}

inline AnimElem *ElemOf(AnimAction *action, int index) {
  return (AnimElem *)TableItem(action->elements, index);
}

// "[Begin Action n]" with one element line per time: sprite (k, 0) for
// element k, so the image slot of an archive from SlotArchive is k.
inline std::string ActionText(int number, const std::vector<int> &times, int loopStartBefore = -1) {
  std::string s = "[Begin Action " + std::to_string(number) + "]\n";
  for (size_t k = 0; k < times.size(); k++) {
    if ((int)k == loopStartBefore) s += "Loopstart\n";
    s += std::to_string(k) + ",0, 0,0, " + std::to_string(times[k]) + "\n";
  }
  return s;
}

// An archive record holding only an image table: sprite (k, 0) in slot k.
// Enough for stepping, which only looks sprites up.
struct SlotArchive {
  SprArchive archive{};
  explicit SlotArchive(int images) {
    archive.images = TableCreate(images, sizeof(SprImage));
    SprImage blank{};
    for (int k = 0; k < images; k++) TableAdd(archive.images, &blank, k, 0);
  }
  ~SlotArchive() { TableFree(archive.images); }
  SlotArchive(const SlotArchive &) = delete;
  SlotArchive &operator=(const SlotArchive &) = delete;
};

// A layer that records the draws of an instance: what the instance would
// have drawn, with every argument, in queue order.
struct DrawRecorder {
  SprLayer *layer = SprLayerCreate(64);
  ~DrawRecorder() { SprLayerFree(layer); }
  DrawRecorder() = default;
  DrawRecorder(const DrawRecorder &) = delete;
  DrawRecorder &operator=(const DrawRecorder &) = delete;
  std::vector<SprLayerReq> Take() {
    std::vector<SprLayerReq> out;
    Table *t = layer->requests;
    for (int i = 0; i < t->count; i++) out.push_back(*(SprLayerReq *)TableItem(t, layer->order[i]));
    SprLayerReset(layer);
    return out;
  }
};

#endif
