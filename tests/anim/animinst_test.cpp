#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/anim/anim_fixture.h"

namespace {

// An instance playing `action` of a parsed text, sprites (k, 0) in slot k.
struct Playing {
  SetPtr set;
  SlotArchive archive{8};
  AnimInst *inst = nullptr;
  Playing(const std::string &text, int action) : set(ParseAnim(text)) {
    EXPECT_TRUE(set) << LibErrorText;
    inst = AnimInstCreate(set.get(), &archive.archive);
    if (set) {
      EXPECT_EQ(AnimInstChangeAction(inst, action), 1);
    }
  }
  ~Playing() { AnimInstFree(inst); }
};

// Steps n times: the wrap results and the image slots after each step.
void StepN(AnimInst *inst, int n, std::vector<int> *wraps, std::vector<int> *slots) {
  for (int i = 0; i < n; i++) {
    int w = AnimInstStep(inst);
    if (wraps) wraps->push_back(w);
    if (slots) slots->push_back(inst->imageSlot);
  }
}

TEST(AnimInst, CreateDefaults) {
  SetPtr set = ParseAnim(ActionText(0, {1}));
  AnimInst *inst = AnimInstCreate(set.get(), nullptr);
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->transOverride, -1);
  EXPECT_EQ(inst->alphaMulSrc, 256);
  EXPECT_EQ(inst->alphaMulDst, 256);
  EXPECT_EQ(inst->currentElem, nullptr);
  EXPECT_EQ(AnimInstStep(inst), 0);  // no archive: a missing sprite, not a fault
  EXPECT_EQ(inst->imageSlot, -1);
  AnimInstFree(inst);
  AnimInstFree(nullptr);
}

TEST(AnimInst, StepTimingLoopsAndEndlessElements) {
  struct Case {
    std::vector<int> times;
    int loopStartBefore;
    std::vector<int> wraps, slots;
  } cases[] = {
      {{3, 2}, -1, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},
      {{3, 2}, 1, {0, 0, 0, 0, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {{2, -1}, -1, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 1}},
      {{2, 0, 2}, -1, {0, 0, 0, 0, 1, 0}, {0, 0, 2, 2, 0, 0}},  // time 0 never shown
      {{1, 1}, 2 /* none */, {0, 0, 1, 0, 1}, {0, 1, 0, 1, 0}},
  };
  for (const Case &c : cases) {
    Playing p(ActionText(0, c.times, c.loopStartBefore), 0);
    std::vector<int> wraps, slots;
    StepN(p.inst, (int)c.wraps.size(), &wraps, &slots);
    EXPECT_EQ(wraps, c.wraps) << "times[0] " << c.times[0] << " loop " << c.loopStartBefore;
    EXPECT_EQ(slots, c.slots) << "times[0] " << c.times[0] << " loop " << c.loopStartBefore;
  }
}

TEST(AnimInst, EmptyLoopPartWrapsEveryStepAtTheEnd) {
  // Loop start on an element of time 0 at the end: T = L.
  Playing p("[Begin Action 0]\n0,0,0,0,2\nLoopstart\n1,0,0,0,0\n", 0);
  std::vector<int> wraps;
  StepN(p.inst, 5, &wraps, nullptr);
  EXPECT_EQ(wraps, (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_EQ(AnimInstElemAtTime(p.inst, 5), 2);  // folding by an empty part must not fail
}

TEST(AnimInst, ChangeActionKeepsRestartsOrRefuses) {
  Playing p(ActionText(0, {3, 2}) + ActionText(1, {5}), 0);
  StepN(p.inst, 4, nullptr, nullptr);
  EXPECT_EQ(AnimInstChangeAction(p.inst, 0), 1);  // same action: counters run on
  EXPECT_EQ(p.inst->elemClock, 4);
  EXPECT_EQ(p.inst->elemIndex, 1);
  EXPECT_EQ(AnimInstChangeAction(p.inst, 99), 0);  // missing: nothing changes
  EXPECT_EQ(p.inst->elemClock, 4);
  EXPECT_EQ(p.inst->actionTicks, 4);
  EXPECT_EQ(AnimInstChangeAction(p.inst, 1), 1);  // another: restarted
  EXPECT_EQ(p.inst->elemClock, 0);
  EXPECT_EQ(p.inst->actionTicks, 0);
  EXPECT_EQ(p.inst->elemIndex, 0);
  EXPECT_EQ(p.inst->currentElem, ElemOf(FindAction(p.set.get(), 1), 0));
}

TEST(AnimInst, SetElem) {
  Playing p(ActionText(0, {4, 4, 4}), 0);
  ASSERT_EQ(AnimInstSetElem(p.inst, 2), 1);
  EXPECT_EQ(p.inst->elemClock, 8);
  EXPECT_EQ(AnimInstStep(p.inst), 0);
  EXPECT_EQ(p.inst->imageSlot, 2);
  EXPECT_EQ(AnimInstElemAtTime(p.inst, -1), 3);  // the step showed t = 8, its first tick
  EXPECT_EQ(AnimInstSetElem(p.inst, 3), 0);
  EXPECT_EQ(AnimInstSetElem(p.inst, -1), 0);
  EXPECT_EQ(AnimInstSetElem(p.inst, 0), 1);
  EXPECT_EQ(p.inst->elemClock, 0);
}

TEST(AnimInst, SetElemAlwaysReturns) {
  struct Case {
    std::vector<int> times;
    int index, result, clock;
  } cases[] = {
      {{4, 0, -1}, 1, 0, -1},   // skipped by the seek, never wraps
      {{3, 0, 3}, 1, 0, -1},    // skipped, then the action wraps
      {{0, 5}, 1, 1, 0},        // reached by the first step
      {{2000000000, 5}, 1, 1, 2000000000},  // a very long element is run through at once
      {{-1, 2000000000, 5}, 2, 1, 1999999999},
  };
  for (const Case &c : cases) {
    Playing p(ActionText(0, c.times), 0);
    EXPECT_EQ(AnimInstSetElem(p.inst, c.index), c.result) << c.times[0] << "," << c.times[1];
    if (c.result) {
      EXPECT_EQ(p.inst->elemClock, c.clock);
      EXPECT_EQ(p.inst->actionTicks, c.clock);
    }
  }
}

TEST(AnimInst, ElemAtTimeAndElemStart) {
  Playing p(ActionText(0, {3, 2}), 0);
  EXPECT_EQ(AnimInstElemAtTime(p.inst, -1), -1);  // before the start
  EXPECT_EQ(AnimInstElemAtTime(p.inst, 0), 1);
  StepN(p.inst, 5, nullptr, nullptr);  // the last step showed t = 4
  struct {
    int offset, result;
  } cases[] = {{0, 1}, {-2, 2}, {-5, 1}, {12, 1}, {13, 2}};
  for (auto c : cases) EXPECT_EQ(AnimInstElemAtTime(p.inst, c.offset), c.result) << c.offset;
  EXPECT_EQ(AnimInstElemStart(p.inst, 1), 3);
  EXPECT_EQ(AnimInstElemStart(p.inst, 2), -1);
  EXPECT_EQ(AnimInstElemStart(p.inst, -1), -1);

  Playing zero(ActionText(0, {2, 0, 2}), 0);  // time-0 elements are counted
  StepN(zero.inst, 2, nullptr, nullptr);
  EXPECT_EQ(AnimInstElemAtTime(zero.inst, 0), 3);
  EXPECT_EQ(AnimInstElemAtTime(zero.inst, INT32_MAX), 1);  // folds to t = 1
  EXPECT_EQ(AnimInstElemAtTime(zero.inst, INT32_MIN), -1);
}

// A step shows the image the archive holds now, however its image table
// changed since the step before: removed, keys moved to another slot, cleared,
// copied over, or freed and another table made (likely where it lay).
TEST(AnimInst, StepsSeeEveryChangeOfTheImageTable) {
  Playing p(ActionText(0, {-1}), 0);  // sprite (0, 0) for ever
  SprImage blank{};
  Table *other = TableCreate(4, sizeof(SprImage));
  for (int key : {7, 8, 0}) TableAdd(other, &blank, key, 0);  // (0, 0) in slot 2
  struct Change {
    const char *name;
    std::function<void(Table *&)> run;
    int slot;  // the slot the next step shows
  } changes[] = {
      {"none", [](Table *&) {}, 0},
      {"removed", [](Table *&t) { TableRemove(t, 0); }, -1},
      {"keys given to slot 3", [](Table *&t) { TableSetKeys(t, 3, 0, 0); }, 3},
      {"keys taken from slot 3", [](Table *&t) { TableSetKeys(t, 3, 9, 9); }, -1},
      {"added back", [&](Table *&t) { TableAdd(t, &blank, 0, 0); }, 0},
      {"cleared", [](Table *&t) { TableClear(t); }, -1},
      {"copied over", [&](Table *&t) { TableCopy(t, other); }, 2},
      {"freed and made anew",
       [&](Table *&t) {
         TableFree(t);
         t = TableCreate(8, sizeof(SprImage));
         for (int key : {5, 0}) TableAdd(t, &blank, key, 0);
       },
       1},
      {"another table", [&](Table *&t) { std::swap(t, other); }, 2},
  };
  for (const Change &c : changes) {
    c.run(p.archive.archive.images);
    AnimInstStep(p.inst);
    EXPECT_EQ(p.inst->imageSlot, c.slot) << c.name;
    AnimInstStep(p.inst);  // and again with nothing changed
    EXPECT_EQ(p.inst->imageSlot, c.slot) << c.name << ", second step";
  }
  TableFree(other);
}

TEST(AnimInst, NoStoredActionStepsAndDrawsNothing) {
  SetPtr empty = ParseAnim("[Begin Action 3]\n");  // accepted, empty action table
  ASSERT_TRUE(empty);
  SetPtr one = ParseAnim(ActionText(0, {2}));
  SlotArchive archive(2);
  DrawRecorder rec;
  for (AnimSet *set : {empty.get(), one.get()}) {
    AnimInst *inst = AnimInstCreate(set, &archive.archive);
    inst->layer = rec.layer;
    if (set == one.get()) inst->actionSlot = 7;  // out of range
    EXPECT_EQ(AnimInstChangeAction(inst, 3), 0);
    EXPECT_EQ(AnimInstStep(inst), 0);
    EXPECT_EQ(AnimInstSetElem(inst, 0), set == one.get());  // a restart takes slot 0
    if (set == one.get()) inst->actionSlot = -4;
    EXPECT_EQ(AnimInstElemAtTime(inst, 0), 0);
    EXPECT_EQ(AnimInstElemStart(inst, 0), -1);
    AnimInstSeekElem(inst);
    AnimInstDraw(inst, 0, 0, 1, 1, 0);
    AnimInstDrawRotated(inst, 0, 0, 10, 2, 2, 1, 1, 0);
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_EQ(AnimInstRestart(inst), inst);
    EXPECT_EQ(inst->actionSlot, 0);
    AnimInstFree(inst);
  }
}

// ---------------------------------------------------------------------------
// What the draws hand on, observed through a layer.

struct Drawing : Playing {
  DrawRecorder rec;
  Drawing(const std::string &text) : Playing(text, 0) {
    inst->layer = rec.layer;
    inst->priority = 7;
  }
  SprLayerReq DrawOnce(int kind, int x, int y, float scale, float offScale, int flips, float angle = 0) {
    if (kind == 1) AnimInstDraw(inst, x, y, offScale, offScale, flips);
    if (kind == 2) AnimInstDrawScaled(inst, x, y, scale, scale, offScale, offScale, flips);
    if (kind == 3) AnimInstDrawRotated(inst, x, y, angle, scale, scale, offScale, offScale, flips);
    std::vector<SprLayerReq> r = rec.Take();
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? SprLayerReq{} : r[0];
  }
};

TEST(AnimInstDraw, NothingBeforeTheFirstStepOrForMissingSprites) {
  Drawing d("[Begin Action 0]\n0,0,0,0,2\n9,0,0,0,2\n");
  AnimInstDraw(d.inst, 0, 0, 1, 1, 0);
  EXPECT_TRUE(d.rec.Take().empty());
  StepN(d.inst, 3, nullptr, nullptr);  // shows sprite (9, 0), not in the archive
  EXPECT_EQ(d.inst->imageSlot, -1);
  AnimInstDraw(d.inst, 0, 0, 1, 1, 0);
  EXPECT_TRUE(d.rec.Take().empty());
}

TEST(AnimInstDraw, PositionAndFlips) {
  struct Case {
    const char *elem;
    int kind;
    float scale, offScale;
    int flips, x, y, outFlips;
  } cases[] = {
      {"0,0, 10,4, 5", 1, 1, 2, 1, 80, 58, 1},        // mirrored offset x - 20
      {"0,0, 10,4, 5, H", 1, 1, 2, 1, 80, 58, 0},     // a mirrored element mirrored back
      {"0,0, 10,4, 5, V", 1, 1, 2, 2, 120, 42, 0},
      {"0,0, 10,4, 5, H", 1, 1, 2, 2, 120, 42, 3},
      {"0,0, 3,-3, 5", 1, 1, 0.5f, 0, 101, 48, 0},    // truncated: 1.5 -> 1, -1.5 -> -1
      {"0,0, 3,-3, 5", 2, 1, 0.5f, 0, 101, 48, 0},    // scales 1.0: the unscaled rule
      {"0,0, 3,-3, 5", 2, 2, 0.5f, 0, 102, 49, 0},    // rounded: floor(1.5 + .5), floor(-1.5 + .5)
      {"0,0, 3,-3, 5", 2, 2, 0.5f, 1, 99, 49, 1},
      {"0,0, 3,-3, 5", 3, 2, 0.5f, 0, 101, 48, 0},    // rotated: truncated
  };
  for (const Case &c : cases) {
    Drawing d(std::string("[Begin Action 0]\n") + c.elem + "\n");
    AnimInstStep(d.inst);
    SprLayerReq r = d.DrawOnce(c.kind, 100, 50, c.scale, c.offScale, c.flips);
    EXPECT_EQ(r.x, c.x) << c.elem << " kind " << c.kind;
    EXPECT_EQ(r.y, c.y) << c.elem << " kind " << c.kind;
    EXPECT_EQ(r.flips, c.outFlips) << c.elem << " kind " << c.kind;
    EXPECT_EQ(r.priority, 7);
    EXPECT_EQ(r.archive, &d.archive.archive);
    EXPECT_EQ(r.imageSlot, 0);
    EXPECT_EQ(r.palOverride, nullptr);
    EXPECT_EQ(r.kind, c.kind == 2 && c.scale == 1 ? 1 : c.kind);
  }
}

TEST(AnimInstDraw, BlendOverrideScalesAndAngle) {
  struct Case {
    const char *trans;
    int override, mulSrc, mulDst;
    int trans_, src, dst;
  } cases[] = {
      {"", 3, 128, 0, 3, 128, 0},
      {"", 3, 256, 256, 3, 256, 256},
      {"AS64D128", 3, 128, 64, 3, 32, 64 + ((192 * 128) >> 8)},
      {"AS64D128", -1, 128, 64, 3, 64, 128},
      {"S", -1, 256, 256, 2, 256, 0},
      {"S", 1, 256, 256, 1, 256, 256},
  };
  for (const Case &c : cases) {
    Drawing d(std::string("[Begin Action 0]\n0,0,0,0,5,,") + c.trans + "\n");
    AnimInstStep(d.inst);
    d.inst->transOverride = c.override;
    d.inst->alphaMulSrc = c.mulSrc;
    d.inst->alphaMulDst = c.mulDst;
    SprLayerReq r = d.DrawOnce(1, 0, 0, 1, 1, 0);
    EXPECT_EQ(r.trans, c.trans_) << c.trans << " " << c.override;
    EXPECT_EQ(r.alphaSrc, c.src) << c.trans << " " << c.override;
    EXPECT_EQ(r.alphaDst, c.dst) << c.trans << " " << c.override;
  }
  // Rotated requests keep the element's blend, the unsigned scales, and the
  // angle negated by a horizontal flip.
  Drawing d("[Begin Action 0]\n0,0,0,0,5,V,A\n");
  AnimInstStep(d.inst);
  SprLayerReq r = d.DrawOnce(3, 0, 0, 1.5f, 1, 1, 30);
  EXPECT_EQ(r.kind, 3);
  EXPECT_EQ(r.trans, 1);
  EXPECT_EQ(r.angle, -30.0f);
  EXPECT_EQ(r.scaleX, 1.5f);
  EXPECT_EQ(r.scaleY, 1.5f);
  EXPECT_EQ(r.flips, 3);
  r = d.DrawOnce(3, 0, 0, 1.5f, 1, 2, 30);
  EXPECT_EQ(r.angle, 30.0f);
  r = d.DrawOnce(1, 0, 0, 1, 1, 0);
  EXPECT_EQ(r.scaleX, 1.0f);
}

TEST(AnimInstDraw, OnlyTheShownElementIsDrawn) {
  // Times 2, 0, 2: the time-0 element is never drawn; the offsets tell which.
  Drawing d("[Begin Action 0]\n0,0, 1,0, 2\n1,0, 2,0, 0\n2,0, 3,0, 2\n");
  std::vector<int> xs;
  for (int i = 0; i < 5; i++) {
    AnimInstStep(d.inst);
    xs.push_back(d.DrawOnce(1, 0, 0, 1, 1, 0).x);
  }
  EXPECT_EQ(xs, (std::vector<int>{1, 1, 3, 3, 1}));
}

}  // namespace
