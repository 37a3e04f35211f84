// The AfterImage controllers: the block's defaults, its keys behind a prefix
// and its blend names, the load failures, the timings the apply mends with
// their warnings, the pool running out, and AfterImageTime keeping a trail
// alive or letting it end.
#include <cstdlib>
#include <string>
#include <vector>

#include "game/script/script_local.h"
#include "tests/anim/anim_fixture.h"
#include "tests/script/script_fixture.h"

namespace {

// A pool of count trails in the game block, and an animation for each root
// player (the trail's source) for the life of the scope.
struct PoolScope {
  AnimInst anims[2] = {};
  SCtrlHarness &h;
  PoolScope(SCtrlHarness &harness, int count) : h(harness) {
    Game->objects.afterImages = AfterImagePoolCreate(count);
    h.m.p1->Anim = &anims[0];
    h.m.p2->Anim = &anims[1];
  }
  ~PoolScope() {
    h.m.p1->Anim = h.m.p2->Anim = nullptr;
    AfterImagePoolFree(Game->objects.afterImages);
    Game->objects.afterImages = nullptr;
  }
  PoolScope(const PoolScope &) = delete;
  PoolScope &operator=(const PoolScope &) = delete;
};

// The block of a parse of the group's keys behind prefix, applied to a fresh
// record with no player: what the record ends up holding.
struct Parsed {
  int ok = 0;
  AfterImage record{};
  Parsed(const std::string &keys, const char *prefix) {
    TextPtr text = ReadText("[Block]\n" + keys);
    EXPECT_GE(TxtParseFindGroup(text.get(), "Block"), 0);
    SCtrlAfterImageParams block{};
    ok = SCtrlAfterImageParse(&block, text.get(), prefix, nullptr);
    EXPECT_EQ(AfterImageInit(&record), 1);
    if (ok) SCtrlAfterImageApply(nullptr, &block, &record, nullptr);
    SCtrlAfterImageFree(&block);
  }
  ~Parsed() { AfterImageFree(&record); }
};

TEST(SCtrlAfterImage, DefaultsPrefixAndBlendNames) {
  {
    Parsed p("", "");
    ASSERT_EQ(p.ok, 1);
    const AfterImage &r = p.record;
    EXPECT_EQ(std::vector<int>({r.time, r.length, r.timeGap, r.frameGap, r.palColor, r.palInvertAll}),
              std::vector<int>({1, 20, 1, 4, 256, 0}));
    EXPECT_EQ(std::vector<int>({r.palBright[0], r.palContrast[0], r.palContrast[2], r.palPostBright[1], r.palAdd[1],
                                r.palAdd[2]}),
              std::vector<int>({30, 120, 220, 0, 10, 25}));
    EXPECT_FLOAT_EQ(r.palMul[0], 0.65f);
    EXPECT_FLOAT_EQ(r.palMul[2], 0.75f);
    EXPECT_EQ(std::vector<int>({r.trans, r.alphaSrc, r.alphaDst}), std::vector<int>({0, 256, 256}));
    EXPECT_EQ(r.recording, 1);
  }
  {
    // Behind the prefix only the prefixed keys count.
    Parsed p("time = 9\nafterimage.time = 5\nafterimage.length = 7\nafterimage.palbright = 1, 2, 3\n"
             "afterimage.palmul = 0.5, 0.25, 1\nafterimage.trans = add1\n",
             "afterimage.");
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.record.time, 5);
    EXPECT_EQ(p.record.length, 7);
    EXPECT_EQ(p.record.palBright[2], 3);
    EXPECT_FLOAT_EQ(p.record.palMul[1], 0.25f);
    EXPECT_EQ(std::vector<int>({p.record.trans, p.record.alphaSrc, p.record.alphaDst}),
              std::vector<int>({kBlendAddAlpha, 256, 128}));
  }
  struct Blend {
    const char *keys;
    int trans, alphaSrc, alphaDst;
  };
  const Blend blends[] = {
      {"trans = addalpha\nalpha = 64, 192\n", kBlendAddAlpha, 64, 192},
      {"trans = add1\nalpha = 64, 192\n", kBlendAddAlpha, 256, 128},  // the name's alphas win
      {"trans = add\n", kBlendAdd, 256, 256},
      {"trans = shimmer\nalpha = 64, 192\n", kBlendUnknown, 256, 256},  // kept, and the parse ends there
  };
  for (const Blend &b : blends) {
    SCOPED_TRACE(b.keys);
    Parsed p(b.keys, "");
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(std::vector<int>({p.record.trans, p.record.alphaSrc, p.record.alphaDst}),
              std::vector<int>({b.trans, b.alphaSrc, b.alphaDst}));
  }
}

TEST(SCtrlAfterImage, BadValuesFailTheLoad) {
  RunSCtrlLoadFails({
      {"type = AfterImage\ntime = (", "\nError parsing AfterImage"},
      {"type = AfterImage\npalbright = 1, 2, 3, 4", "\nError parsing AfterImage"},
      {"type = AfterImage\ntrans = addalpha\nalpha = 1, 2 x", "\nError parsing AfterImage"},
      {"type = AfterImageTime\ntime = )", ""},
  });
}

TEST(SCtrlAfterImage, TimingsAreMendedWithTheirWarnings) {
  struct Case {
    const char *keys;
    int time, length, timeGap, frameGap;
    const char *warning;
  };
  const Case cases[] = {
      {"time = -5", 1, 20, 1, 4, "illegal time for afterimage"},
      {"time = -1\nlength = 0", -1, 20, 1, 4, "illegal length for afterimage"},
      {"length = 80", 1, 60, 1, 4, "length for afterimage exceeds maximum of 60"},
      {"timegap = 0", 1, 20, 1, 4, "illegal timegap for afterimage"},
      {"framegap = -2", 1, 20, 1, 4, "illegal framegap for afterimage"},
      {"length = 60\ntimegap = 3\nframegap = 1", 1, 60, 3, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    SCtrlHarness h;
    ASSERT_TRUE(h.Load(std::string("type = AfterImage\n") + c.keys)) << h.s.error;
    PoolScope pool(h, 1);
    h.m.ClearWarnings();
    EXPECT_EQ(h.Run(h.m.p1), 0);
    const AfterImage *r = h.m.p1->AfterImage;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<int>({r->time, r->length, r->timeGap, r->frameGap}),
              std::vector<int>({c.time, c.length, c.timeGap, c.frameGap}));
    EXPECT_EQ(r->source, h.m.p1->Anim);
    const std::string warnings = h.m.Warnings();
    if (*c.warning)
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    else
      EXPECT_EQ(warnings, "");
    h.m.p1->AfterImage = nullptr;
  }
}

TEST(SCtrlAfterImage, APlayerKeepsItsTrailAndAnEmptyPoolGivesNone) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = AfterImage\nlength = 10")) << h.s.error;
  PoolScope pool(h, 1);
  h.Run(h.m.p1);
  AfterImage *trail = h.m.p1->AfterImage;
  ASSERT_NE(trail, nullptr);
  trail->counter = 7;
  trail->next = 3;
  h.Run(h.m.p1);
  EXPECT_EQ(h.m.p1->AfterImage, trail) << "a running trail is restarted, not replaced";
  EXPECT_EQ(std::vector<int>({trail->counter, trail->next, trail->recording}), std::vector<int>({0, 0, 1}));
  h.Run(h.m.p2);
  EXPECT_EQ(h.m.p2->AfterImage, nullptr) << "every record of the pool is taken";
  h.m.p1->AfterImage = nullptr;
}

TEST(SCtrlAfterImage, AfterImageTimeKeepsTheTrailRecordingOrLetsItEnd) {
  SCtrlHarness h;
  ASSERT_TRUE(h.LoadStates("[Statedef 0]\n"
                           "[State 0, 1]\ntype = AfterImage\ntrigger1 = 1\ntime = 2\nlength = 5\n"
                           "[State 0, 2]\ntype = AfterImageTime\ntrigger1 = 1\ntime = 2\n"
                           "[State 0, 3]\ntype = AfterImageTime\ntrigger1 = 1\nvalue = -5\n"
                           "[State 0, 4]\ntype = AfterImageTime\ntrigger1 = 1\n"))
      << h.s.error;
  PoolScope pool(h, 1);
  const auto run = [&](int index) {
    SCtrl *ctrl = h.s.Ctrl(0, index);
    StateRelations rel;
    StateRelationsInit(&rel, h.m.p1);
    return SCtrlRun(h.m.p1, ctrl, &rel);
  };

  // Without a trail nothing happens.
  h.m.ClearWarnings();
  EXPECT_EQ(run(1), 0);
  EXPECT_EQ(h.m.p1->AfterImage, nullptr);
  EXPECT_EQ(run(0), 0);
  AfterImage *trail = h.m.p1->AfterImage;
  ASSERT_NE(trail, nullptr);

  // A fixture image for the recording: slot 0, any element.
  AnimElem elem{};
  h.m.p1->Anim->currentElem = &elem;
  int images = 0;
  const auto tick = [&] {
    const int before = trail->next;
    const int r = AfterImageRecord(trail, 0, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1);
    images += trail->next != before && trail->frames[before].imageSlot >= 0;
    return r;
  };
  for (int t = 0; t < 40; t++) {
    run(1);
    ASSERT_EQ(tick(), 1) << t;
  }
  EXPECT_EQ(images, 40) << "renewed every tick, it takes an image every tick";

  // Left alone it takes empty frames and ends length x timegap ticks after time.
  images = 0;
  int ticks = 1;
  while (tick() && ticks < 100) ticks++;
  EXPECT_EQ(images, 0);
  EXPECT_EQ(ticks, 6) << "it ends once the counter reaches time + length x timegap - 1";

  // Out-of-range times warn and give 1; "value" stands for "time", and none is 0.
  run(2);
  EXPECT_EQ(trail->time, 1);
  EXPECT_NE(h.m.Warnings().find("set illegal afterimagetime"), std::string::npos) << h.m.Warnings();
  run(3);
  EXPECT_EQ(trail->time, 0);
  EXPECT_EQ(trail->counter, 0);
  h.m.p1->AfterImage = nullptr;
}

}  // namespace
