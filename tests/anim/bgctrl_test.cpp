// Background controllers: reading every type with its definition group, the
// timing windows and loops, and each effect on the layers it selects.
#include <gtest/gtest.h>

#include "tests/anim/bg_fixture.h"

namespace {

const std::string kLayers =
    "[BGdef]\n"
    "[BG a]\ntype = d\nid = 3\n"
    "[BG b]\ntype = d\nid = 7\n"
    "[BG c]\ntype = d\n"
    "[BG anim]\ntype = a\nactionno = 1\nid = 9\n"
    "[Begin Action 1]\n0,0, 0,0, 4\n1,0, 0,0, 4\n"
    "[Begin Action 2]\n2,0, 0,0, 2\n";

struct Fixture {
  SlotArchive slots{4};
  BGPtr bg;
  explicit Fixture(const std::string &ctrls) { bg = LoadBG(kLayers + ctrls, &slots.archive); }
  BGLayer *L(int n) { return Layer(bg.get(), n); }
};

TEST(BGCtrl, ReadsEveryTypeWithItsDefinition) {
  Fixture f(
      "[BGCtrl first]\ntype = null\n"
      "[BGCtrlDef]\nlooptime = 60\nctrlid = 3, 7\n"
      "[BGCtrl]\ntype = Visible\nvalue = 0\ntime = 5\n"
      "[BGCtrl]\ntype = enable\nvalue = 1\ntime = 1, 2, 30\nctrlid = -1\n"
      "[BGCtrl]\ntype = posset\nx = 4\nctrlid = 9\n"
      "[BGCtrl]\ntype = velset\ny = -2\n"
      "[BGCtrl]\ntype = posadd\nx = 1\ny = 2\n"
      "[BGCtrl]\ntype = veladd\n"
      "[BGCtrl]\ntype = anim\nvalue = 2\n"
      "[BGCtrlDef waves]\n"
      "[BGCtrl]\ntype = sinx\nvalue = 10, 60, 15\n"
      "[BGCtrl]\ntype = SINY\nvalue = 2, 30\n"
      "[BGCtrl]\ntype = dummy\n");
  ASSERT_TRUE(f.bg) << LibErrorText;
  ASSERT_EQ(f.bg->ctrlCount, 11);
  const BGCtrl *c = f.bg->ctrls;
  const int types[11] = {kBGCtrlNull,   kBGCtrlVisible, kBGCtrlEnable, kBGCtrlPosSet, kBGCtrlVelSet, kBGCtrlPosAdd,
                         kBGCtrlVelAdd, kBGCtrlAnim,    kBGCtrlSinX,   kBGCtrlSinY,   kBGCtrlDummy};
  for (int i = 0; i < 11; i++) EXPECT_EQ(c[i].type, types[i]) << i;
  // Before any definition: every layer, no loop, tick 0 only.
  EXPECT_EQ(c[0].ids[0], -1);
  EXPECT_EQ(c[0].loopTime, -1);
  EXPECT_EQ(c[0].firstTick, 0);
  EXPECT_EQ(c[0].lastTick, 0);
  // Under the definition: its ids and loop; one time value is first and last.
  EXPECT_EQ(c[1].ids[0], 3);
  EXPECT_EQ(c[1].ids[1], 7);
  EXPECT_EQ(c[1].ids[2], -1);
  EXPECT_EQ(c[1].loopTime, 60);
  EXPECT_EQ(c[1].firstTick, 5);
  EXPECT_EQ(c[1].lastTick, 5);
  EXPECT_EQ(c[1].value, 0);
  // A third time value replaces the loop; an id list of -1 takes the definition's.
  EXPECT_EQ(c[2].loopTime, 30);
  EXPECT_EQ(c[2].firstTick, 1);
  EXPECT_EQ(c[2].lastTick, 2);
  EXPECT_EQ(c[2].ids[0], 3);
  EXPECT_EQ(c[3].ids[0], 9);
  EXPECT_EQ(c[3].ids[1], -1);
  EXPECT_FLOAT_EQ(c[3].x, 4.0f);
  EXPECT_EQ(c[3].y, kBGCtrlAbsent);
  EXPECT_EQ(c[4].x, kBGCtrlAbsent);
  EXPECT_FLOAT_EQ(c[4].y, -2.0f);
  EXPECT_EQ(c[6].x, kBGCtrlAbsent);
  EXPECT_EQ(c[7].value, 2);
  // A new definition group starts from the defaults.
  EXPECT_EQ(c[8].loopTime, -1);
  EXPECT_EQ(c[8].ids[0], -1);
  EXPECT_FLOAT_EQ(c[8].x, 10.0f);
  EXPECT_FLOAT_EQ(c[8].y, 60.0f);
  EXPECT_FLOAT_EQ(c[8].phase, 15.0f);
  EXPECT_FLOAT_EQ(c[9].y, 30.0f);
  EXPECT_FLOAT_EQ(c[9].phase, 0.0f);
}

TEST(BGCtrl, GroupsThatOnlyBeginLikeControllersAreNotCounted) {
  Fixture f("[BGCtrlX]\ntype = wobble\n[BGCtrl real]\ntype = null\n[BGCtrlDefinitely]\nlooptime = 5\n");
  ASSERT_TRUE(f.bg) << LibErrorText;
  EXPECT_EQ(f.bg->ctrlCount, 1);
  EXPECT_EQ(f.bg->ctrls[0].loopTime, -1);
}

// Ticks (of 0..ticks-1 after a reset) on which the controller acted: it adds
// 1 to the controller offset of layer a.
std::vector<int> ActiveTicks(const std::string &ctrls, int ticks) {
  Fixture f(ctrls);
  EXPECT_TRUE(f.bg) << LibErrorText;
  std::vector<int> out;
  if (!f.bg) return out;
  BGSetReset(f.bg.get());
  for (int t = 0; t < ticks; t++) {
    const float before = f.L(0)->ctrlOffsetX;
    BGSetStep(f.bg.get());
    if (f.L(0)->ctrlOffsetX != before) out.push_back(t);
  }
  return out;
}

TEST(BGCtrl, TimingWindowsAndLoops) {
  const std::string add = "type = posadd\nx = 1\nctrlid = 3\n";
  EXPECT_EQ(ActiveTicks("[BGCtrl]\n" + add, 200), (std::vector<int>{0}));
  EXPECT_EQ(ActiveTicks("[BGCtrlDef]\nlooptime = 50\n[BGCtrl]\n" + add + "time = -1\n", 200), (std::vector<int>{0}));
  std::vector<int> windows;
  for (int base : {0, 60, 120})
    for (int t = 10; t <= 20; t++) windows.push_back(base + t);
  EXPECT_EQ(ActiveTicks("[BGCtrlDef]\nlooptime = 60\n[BGCtrl]\n" + add + "time = 10, 20\n", 150), windows);
  // A loop of its own beside the definition's.
  EXPECT_EQ(ActiveTicks("[BGCtrlDef]\nlooptime = 60\n[BGCtrl]\n" + add + "time = 0, 0, 30\n", 100),
            (std::vector<int>{0, 30, 60, 90}));
  // time = -1 fires again after every reset.
  Fixture f("[BGCtrl]\ntype = posadd\nx = 1\ntime = -1\n");
  ASSERT_TRUE(f.bg);
  for (int round = 0; round < 2; round++) {
    BGSetReset(f.bg.get());
    for (int t = 0; t < 5; t++) BGSetStep(f.bg.get());
    EXPECT_FLOAT_EQ(f.L(2)->ctrlOffsetX, 1.0f);
  }
}

TEST(BGCtrl, EffectsOnSelectedLayers) {
  Fixture f(
      "[BGCtrl]\ntype = visible\nvalue = 0\nctrlid = 3, 7\n"
      "[BGCtrl]\ntype = enable\nvalue = 0\nctrlid = 0\n"
      "[BGCtrl]\ntype = posset\nx = 5\nctrlid = 7\n"
      "[BGCtrl]\ntype = velset\nx = 1\nctrlid = 0\n"
      "[BGCtrl]\ntype = veladd\ny = 0.5\nctrlid = 0\n"
      "[BGCtrl]\ntype = sinx\nvalue = 10, 60, 15\nctrlid = 3\n"
      "[BGCtrl]\ntype = siny\nvalue = 4, 20, 2\nctrlid = 3\n"
      "[BGCtrl]\ntype = anim\nvalue = 2\nctrlid = 9\n"
      "[BGCtrl]\ntype = posadd\ny = 3\ntime = 2\nctrlid = 7\n");
  ASSERT_TRUE(f.bg) << LibErrorText;
  BGSet *bg = f.bg.get();
  BGSetReset(bg);
  f.L(1)->ctrlOffsetY = 8.0f;
  for (int t = 0; t < 3; t++) BGSetStep(bg);
  // ids 3 and 7 hidden; the layer without an id (0) disabled.
  EXPECT_EQ(f.L(0)->visible, 0);
  EXPECT_EQ(f.L(1)->visible, 0);
  EXPECT_EQ(f.L(2)->visible, 1);
  EXPECT_EQ(f.L(2)->enabled, 0);
  EXPECT_EQ(f.L(3)->enabled, 1);
  // posset of x only leaves y; posadd at tick 2 adds to it.
  EXPECT_FLOAT_EQ(f.L(1)->ctrlOffsetX, 5.0f);
  EXPECT_FLOAT_EQ(f.L(1)->ctrlOffsetY, 11.0f);
  // A disabled layer still drifts by its controller velocity.
  EXPECT_FLOAT_EQ(f.L(2)->ctrlVelX, 1.0f);
  EXPECT_FLOAT_EQ(f.L(2)->ctrlVelY, 0.5f);
  EXPECT_FLOAT_EQ(f.L(2)->ctrlOffsetX, 3.0f);
  EXPECT_FLOAT_EQ(f.L(2)->ctrlOffsetY, 1.5f);
  // The sine controllers set all three values; the phase then advances.
  EXPECT_FLOAT_EQ(f.L(0)->sinAmpX, 10.0f);
  EXPECT_FLOAT_EQ(f.L(0)->sinPeriodX, 60.0f);
  EXPECT_FLOAT_EQ(f.L(0)->sinPhaseX, 18.0f);  // set on tick 0, stepped on 0, 1, 2
  EXPECT_FLOAT_EQ(f.L(0)->sinAmpY, 4.0f);
  EXPECT_FLOAT_EQ(f.L(0)->sinPhaseY, 5.0f);
  // The anim controller switched the instance, not the layer's own action.
  AnimInst *inst = f.L(3)->anim;
  EXPECT_EQ(inst->actionSlot, TableFind(bg->anims->actions, 0, 2));
  EXPECT_EQ(f.L(3)->actionNo, 1);
  EXPECT_EQ(inst->actionTicks, 3);  // restarted on tick 0, stepped three times

  // A reset restores flags, offsets, velocities, phases and the action, but
  // keeps the amplitude and period a sine controller gave.
  BGSetReset(bg);
  EXPECT_EQ(f.L(0)->visible, 1);
  EXPECT_EQ(f.L(2)->enabled, 1);
  EXPECT_FLOAT_EQ(f.L(1)->ctrlOffsetX, 0.0f);
  EXPECT_FLOAT_EQ(f.L(2)->ctrlVelX, 0.0f);
  EXPECT_FLOAT_EQ(f.L(0)->sinPhaseX, 0.0f);
  EXPECT_FLOAT_EQ(f.L(0)->sinAmpX, 10.0f);
  EXPECT_FLOAT_EQ(f.L(0)->sinPeriodX, 60.0f);
  EXPECT_EQ(inst->actionSlot, TableFind(bg->anims->actions, 0, 1));
  EXPECT_EQ(bg->time, 0);
  for (int i = 0; i < bg->ctrlCount; i++) EXPECT_EQ(bg->ctrls[i].timer, 0);
}

TEST(BGCtrl, AnimWithAnUnknownActionRestartsTheCurrentOne) {
  Fixture f("[BGCtrl]\ntype = anim\nvalue = 77\ntime = 4\n");
  ASSERT_TRUE(f.bg) << LibErrorText;
  BGSetReset(f.bg.get());
  for (int t = 0; t < 6; t++) BGSetStep(f.bg.get());
  AnimInst *inst = f.L(3)->anim;
  EXPECT_EQ(inst->actionSlot, TableFind(f.bg->anims->actions, 0, 1));
  EXPECT_EQ(inst->actionTicks, 2);  // restarted on tick 4
}

}  // namespace
