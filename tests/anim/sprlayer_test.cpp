/*
 * Checks that a sprite layer keeps its draw requests in ascending order of priority, the later of
 * two equals first, and refuses requests once its capacity is used up. Requests carry a tag in
 * imageSlot, are added to a layer and read back through the recorder or through the layer's own
 * order array, so the tags show the resulting sequence.
 */
#include <gtest/gtest.h>

#include "tests/anim/anim_fixture.h"

namespace {

SprLayerReq Req(int priority, int tag) {
  SprLayerReq r{};
  r.priority = priority;
  r.imageSlot = tag;  // tells the requests apart
  r.kind = kSprLayerPlain;
  return r;
}

int Add(SprLayer *layer, int priority, int tag) {
  SprLayerReq r = Req(priority, tag);
  return SprLayerAdd(layer, &r);
}

std::vector<int> Tags(DrawRecorder &rec) {
  std::vector<int> tags;
  for (const SprLayerReq &r : rec.Take()) tags.push_back(r.imageSlot);
  return tags;
}

TEST(SprLayer, SortsByPriorityLaterFirstAmongEquals) {
  DrawRecorder rec;
  int priorities[] = {2, 0, 2, 1};
  for (int i = 0; i < 4; i++) ASSERT_EQ(Add(rec.layer, priorities[i], i), 1);
  EXPECT_EQ(Tags(rec), (std::vector<int>{1, 3, 2, 0}));

  int more[] = {5, -3, 5, 5, 0, -3, 9};
  for (int i = 0; i < 7; i++) Add(rec.layer, more[i], i);
  EXPECT_EQ(Tags(rec), (std::vector<int>{5, 1, 4, 3, 2, 0, 6}));
}

TEST(SprLayer, FullLayerDropsAndResetStartsOver) {
  SprLayer *layer = SprLayerCreate(32);
  ASSERT_TRUE(layer);
  for (int i = 0; i < 32; i++) ASSERT_EQ(Add(layer, i % 3, i), 1);
  // The 33rd request returns 0 and leaves the count at 32, although its priority 0 would sort it
  // near the front.
  EXPECT_EQ(Add(layer, 0, 99), 0);
  EXPECT_EQ(layer->requests->count, 32);
  for (int i = 0; i < 32; i++)
    EXPECT_NE(((SprLayerReq *)TableItem(layer->requests, layer->order[i]))->imageSlot, 99);
  SprLayerReset(layer);
  EXPECT_EQ(layer->requests->count, 0);
  EXPECT_EQ(Add(layer, 4, 7), 1);
  EXPECT_EQ(layer->order[0], 0);
  EXPECT_EQ(layer->requests->lowest, 0);
  EXPECT_EQ(layer->requests->highest, 0);
  SprLayerDraw(layer);  // requests without an archive draw nothing
  SprLayerFree(layer);
  SprLayerFree(nullptr);
}

}  // namespace
