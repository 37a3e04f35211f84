#include <gtest/gtest.h>

#include "tests/anim/anim_fixture.h"

namespace {

// Persistent animations draw at once; the test routes each record's draws
// through a recorder layer to see what they would draw.
struct Persist {
  SetPtr set = ParseAnim(ActionText(0, {2, 2}) + ActionText(1, {1, -1}) + ActionText(2, {1}));
  SlotArchive archive{4};
  AnimPersistArray *array = AnimPersistCreate();
  DrawRecorder rec;
  ~Persist() { AnimPersistFree(array); }

  int Add(int x, int y, int action, int flips = 0) {
    int slot = AnimPersistAdd(array, x, y, flips, set.get(), &archive.archive, action);
    if (slot >= 0) Rec(slot)->inst.layer = rec.layer;
    return slot;
  }
  AnimPersist *Rec(int slot) { return (AnimPersist *)TableItem(array->anims, slot); }
};

TEST(AnimPersist, PlaysOnceAndRemovesItself) {
  Persist p;
  ASSERT_EQ(p.Add(10, 20, 0), 0);
  EXPECT_EQ(p.Add(0, 0, 42), -1);  // no such action
  AnimPersistDraw(p.array, 0, 0, 1);
  EXPECT_TRUE(p.rec.Take().empty());  // nothing before the first step
  for (int step = 1; step <= 4; step++) {
    AnimPersistStepAll(p.array);
    AnimPersistDraw(p.array, 0, 0, 1);
    EXPECT_EQ(p.rec.Take().size(), 1u) << step;
  }
  AnimPersistStepAll(p.array);
  EXPECT_EQ(p.array->anims->count, 0);

  ASSERT_EQ(p.Add(0, 0, 1), 0);  // endless: never ends
  for (int step = 0; step < 50; step++) AnimPersistStepAll(p.array);
  EXPECT_EQ(p.array->anims->count, 1);
}

TEST(AnimPersist, FullArrayAndSlotReuse) {
  Persist p;
  for (int i = 0; i < kAnimPersistMax; i++) ASSERT_EQ(p.Add(i, 0, i == 0 ? 2 : 1), i);
  EXPECT_EQ(p.Add(0, 0, 1), -1);
  AnimPersistStepAll(p.array);  // slot 0 (one tick) shows, the others play on
  AnimPersistStepAll(p.array);  // slot 0 wraps and goes
  EXPECT_EQ(p.array->anims->count, kAnimPersistMax - 1);
  ASSERT_EQ(p.Add(500, 0, 1), 0);  // the freed slot, drawn first
  AnimPersistStepAll(p.array);
  AnimPersistDraw(p.array, 0, 0, 1);
  std::vector<SprLayerReq> drawn = p.rec.Take();
  ASSERT_EQ(drawn.size(), size_t(kAnimPersistMax));
  EXPECT_EQ(drawn.back().x, 500);  // queued first at one priority: drawn last in the layer's order
}

TEST(AnimPersist, LayerMasksAndTheLayerSetter) {
  Persist p;
  ASSERT_EQ(p.Add(0, 0, 1), 0);
  ASSERT_EQ(p.Add(0, 0, 1), 1);
  AnimPersistStepAll(p.array);
  struct {
    int mask;
    size_t drawn;
  } cases[] = {{2, 0}, {1, 2}, {3, 2}, {0, 0}};
  for (auto c : cases) {
    AnimPersistDraw(p.array, 0, 0, c.mask);
    EXPECT_EQ(p.rec.Take().size(), c.drawn) << c.mask;
    AnimPersistDrawScaled(p.array, 0, 0, c.mask, 2.0f);
    EXPECT_EQ(p.rec.Take().size(), c.drawn) << c.mask;
  }
  EXPECT_EQ(AnimPersistSetLayer(p.array, 1, kAnimPersistBehind), 1);
  EXPECT_EQ(AnimPersistSetLayer(p.array, 2, kAnimPersistBehind), 0);  // no animation there
  EXPECT_EQ(AnimPersistSetLayer(p.array, -1, kAnimPersistBehind), 0);
  AnimPersistDraw(p.array, 0, 0, kAnimPersistFront);
  EXPECT_EQ(p.rec.Take().size(), 1u);
  AnimPersistDraw(p.array, 0, 0, kAnimPersistBehind);
  EXPECT_EQ(p.rec.Take().size(), 1u);
}

TEST(AnimPersist, PositionsScalesAndFlips) {
  Persist p;
  ASSERT_EQ(p.Add(101, 51, 1, kAnimFlipH), 0);
  AnimPersistStepAll(p.array);
  AnimPersistDrawScaled(p.array, 0, 0, 1, 0.5f);
  std::vector<SprLayerReq> r = p.rec.Take();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].x, 50);
  EXPECT_EQ(r[0].y, 25);
  EXPECT_EQ(r[0].kind, kSprLayerScaled);
  EXPECT_EQ(r[0].scaleX, 0.5f);
  EXPECT_EQ(r[0].scaleY, 0.5f);
  EXPECT_EQ(r[0].flips, kAnimFlipH);

  AnimPersistDraw(p.array, 9, -1, 1);  // scales 1.0: an unscaled draw at the offset
  r = p.rec.Take();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].x, 110);
  EXPECT_EQ(r[0].y, 50);
  EXPECT_EQ(r[0].kind, kSprLayerPlain);
  AnimPersistFree(nullptr);
}

}  // namespace
