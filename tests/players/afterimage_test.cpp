// After-image trails: when images are taken and when a trail ends, the hit
// pause standing the counter still, the pool handing out and taking back
// records, and the drawn trail read back as pixels of a one-pixel fixture
// sprite: which frames are drawn, their priorities and the colour of each
// step back compared with the palette table the same steps give.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/anim/anim_fixture.h"
#include "tests/players/players_fixture.h"
#include "tests/support/sprwrite.h"

namespace {

// A sprite set with two 1 x 1 images showing colour 1 of the palette
// (200, 100, 50): (0,0) bound to the palette, (9,0) without one. Action 0
// shows (0,0) with the offset (2,1), action 1 shows (9,0); both for ever.
struct TrailScope : CharScope {
  SprArchive *sprites = SprArchiveCreate(4, 2);
  SetPtr anims = ParseAnim("[Begin Action 0]\n0,0, 2,1, -1\n[Begin Action 1]\n9,0, 0,0, -1\n");
  AnimInst *inst = nullptr;
  DrawRecorder recorder;
  AfterImage trail{};

  TrailScope() {
    std::vector<PalColour> colours(256, PalColour{0, 0, 0, 0});
    colours[1] = PalColour{200, 100, 50, 0};
    PalRecord pal;
    EXPECT_EQ(PalInit(&pal, 256, colours.data(), 1), 1);
    EXPECT_GE(SprArchiveAddPal(sprites, &pal, 1, 0), 0);
    const uint8_t pixel = 1;
    EXPECT_EQ(SprFixAddOwnedImage(sprites, 0, 0, 1, 1, 0, 0, &pixel), 1);
    EXPECT_EQ(SprFixAddOwnedImage(sprites, 9, 0, 1, 1, 0, 0, &pixel), 1);
    SprArchiveFindImage(sprites, 9, 0)->palSlot = -1;
    inst = AnimInstCreate(anims.get(), sprites);
    EXPECT_TRUE(inst && AnimInstChangeAction(inst, 0));
    AnimInstStep(inst);
    inst->layer = recorder.layer;
    inst->priority = 3;
    EXPECT_EQ(AfterImageInit(&trail), 1);
    Start(-1, 20, 1, 4);
  }
  ~TrailScope() {
    AfterImageFree(&trail);
    AnimInstFree(inst);
    SprArchiveFree(sprites);
  }

  // (Re)starts the trail as the AfterImage controller does.
  void Start(int time, int length, int timeGap, int frameGap) { Start(trail, inst, time, length, timeGap, frameGap); }
  static void Start(AfterImage &r, AnimInst *source, int time, int length, int timeGap, int frameGap) {
    r.source = source;
    r.time = time;
    r.length = length;
    r.timeGap = timeGap;
    r.frameGap = frameGap;
    r.palColor = 128;
    r.palInvertAll = 0;
    for (int c = 0; c < 3; c++) {
      r.palBright[c] = 30;
      r.palPostBright[c] = c == 0 ? 5 : 0;
    }
    r.palContrast[0] = r.palContrast[1] = 120;
    r.palContrast[2] = 220;
    r.palAdd[0] = r.palAdd[1] = 10;
    r.palAdd[2] = 25;
    r.palMul[0] = r.palMul[1] = 0.65f;
    r.palMul[2] = 0.75f;
    r.trans = kBlendNone;
    r.alphaSrc = r.alphaDst = 256;
    r.oldest = r.next = r.counter = 0;
    r.recording = 1;
  }

  // One tick at x = 3 x tick; 1 when an image (not an empty frame) was taken.
  int Tick(int tick, int advance, int *result) {
    const int before = trail.next;
    *result = AfterImageRecord(&trail, 0, 3.0f * (float)tick, 10.0f, 1.0f, 1.0f, 0.0f, advance);
    return trail.next != before && trail.frames[before].imageSlot >= 0;
  }
};

struct Timing {
  const char *name;
  int time, length, timeGap;
  int images;   // images taken
  int endTick;  // tick on which recording ended; 0 when it did not within 400
};

TEST(AfterImage, ImagesTakenAndTheTickTheTrailEnds) {
  const Timing cases[] = {
      {"time 1 takes only empty frames", 1, 20, 1, 0, 21},
      {"time 2 takes one image", 2, 20, 1, 1, 22},
      {"time 10 every third tick", 10, 5, 3, 3, 25},
      {"time -1 records for ever", -1, 20, 1, 400, 0},
  };
  for (const Timing &c : cases) {
    SCOPED_TRACE(c.name);
    TrailScope s;
    s.Start(c.time, c.length, c.timeGap, 1);
    int images = 0, endTick = 0;
    for (int tick = 1; tick <= 400 && !endTick; tick++) {
      int result = 0;
      images += s.Tick(tick, 1, &result);
      if (!result) endTick = tick;
    }
    EXPECT_EQ(images, c.images);
    EXPECT_EQ(endTick, c.endTick);
    EXPECT_EQ(s.trail.recording, c.endTick ? 0 : 1);
    // The ring never holds more than its length.
    EXPECT_EQ((s.trail.next - s.trail.oldest + c.length) % c.length, c.length - 1);
  }
}

TEST(AfterImage, HitPauseStandsTheCounterStill) {
  TrailScope s;
  s.Start(-1, 20, 2, 1);
  int result = 0, images = 0;
  for (int tick = 1; tick <= 5; tick++) images += s.Tick(tick, 0, &result);
  EXPECT_EQ(images, 5) << "on a multiple of timegap every tick of the pause takes an image";
  EXPECT_EQ(s.trail.counter, 0);
  s.Tick(6, 1, &result);
  images = 0;
  for (int tick = 7; tick <= 11; tick++) images += s.Tick(tick, 0, &result);
  EXPECT_EQ(images, 0) << "between multiples the pause takes none";
  EXPECT_EQ(s.trail.counter, 1);
}

// A frame gap, a tint step or a priority at the ends of the int range: the
// walk back and each step's sums stay inside the range.
TEST(AfterImage, NumbersAtTheEndsOfTheIntRangeQueueSaturatedFrames) {
  struct Case {
    const char *name;
    int frameGap, palAdd, priority;
    size_t frames;     // frames queued
    int lastAdd;       // the red add of the first queued frame's palette
    int lastPriority;  // and its priority
  };
  const Case cases[] = {
      {"framegap at the int maximum queues the newest frame only", INT32_MAX, 10, 3, 1, 0, 2},
      {"paladd at the int maximum holds the tint there", 4, INT32_MAX, 3, 5, INT32_MAX, -2},
      {"paladd at the int minimum likewise", 4, INT32_MIN, 3, 5, INT32_MIN, -2},
      {"a priority at the int minimum stays there", 4, 0, INT32_MIN, 5, 0, INT32_MIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TrailScope s;
    s.Start(-1, 20, 1, c.frameGap);
    s.trail.palAdd[0] = c.palAdd;
    s.inst->priority = c.priority;
    int result = 0;
    for (int tick = 1; tick <= 25; tick++) s.Tick(tick, 1, &result);
    AfterImageDraw(&s.trail, 0, -5, 5);
    const std::vector<SprLayerReq> reqs = s.recorder.Take();
    ASSERT_EQ(reqs.size(), c.frames);
    EXPECT_EQ(reqs[0].palOverride->ownEffect.addR, c.lastAdd);
    EXPECT_EQ(reqs[0].priority, c.lastPriority);
  }
}

TEST(AfterImage, PoolHandsOutTheLowestFreeRecordAndTakesItBack) {
  CharScope scope;
  AfterImagePool *pool = AfterImagePoolCreate(0);
  ASSERT_NE(pool, nullptr);
  AnimInst owner{};
  AfterImage *only = AfterImageTakeFree(pool);
  ASSERT_NE(only, nullptr) << "a count below 1 still makes one record";
  EXPECT_EQ(only->capacity, kAfterImageFrames);
  only->source = &owner;
  only->recording = 1;
  EXPECT_EQ(AfterImageTakeFree(pool), nullptr);
  AfterImagePoolStopAll(pool);
  EXPECT_EQ(only->recording, 0);
  EXPECT_EQ(only->source, &owner) << "a stopped trail stays its owner's until the owner hands it back";

  // The owner's next recording tick hands a stopped trail back.
  Player *p = (Player *)calloc(1, sizeof(Player));
  p->AfterImage = only;
  p->Facing = 1;
  AfterImageRecordPlayer(p);
  EXPECT_EQ(p->AfterImage, nullptr);
  EXPECT_EQ(AfterImageTakeFree(pool), only);
  free(p);
  AfterImagePoolFree(pool);
  AfterImagePoolFree(nullptr);
}

TEST(AfterImage, RecordsTheElementOffsetFlippedAndScaled) {
  TrailScope s;
  AfterImageRecord(&s.trail, kAnimFlipH, 50.0f, 20.0f, 2.0f, 3.0f, 30.0f, 1);
  const AfterImageFrame &f = s.trail.frames[0];
  EXPECT_EQ(f.imageSlot, s.inst->imageSlot);
  EXPECT_FLOAT_EQ(f.x, 50.0f - 2.0f * 2.0f);
  EXPECT_FLOAT_EQ(f.y, 20.0f + 1.0f * 3.0f);
  EXPECT_EQ(f.flip, kAnimFlipH);
  EXPECT_FLOAT_EQ(f.angle, -30.0f);
  EXPECT_EQ(f.priority, 3);
  AfterImageDraw(&s.trail, 0, 0, 10);
  const std::vector<SprLayerReq> reqs = s.recorder.Take();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].kind, kSprLayerRotated);
  EXPECT_EQ(reqs[0].x, 46);
  EXPECT_EQ(reqs[0].y, 23);
  EXPECT_EQ(reqs[0].priority, 2) << "behind the lower of the frame's and the owner's priority";

  s.Start(-1, 20, 1, 1);
  AfterImageRecord(&s.trail, 0, 10.0f, 10.0f, 2.0f, 2.0f, 0.0f, 1);
  AfterImageRecord(&s.trail, 0, 10.0f, 10.0f, 1.0f, 1.0f, 0.0f, 1);
  AfterImageDraw(&s.trail, 0, 0, 1);
  const std::vector<SprLayerReq> kinds = s.recorder.Take();
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[1].kind, kSprLayerPlain) << "the newest frame, at scale 1";
  EXPECT_EQ(kinds[0].kind, kSprLayerScaled);
  EXPECT_EQ(kinds[0].priority, kinds[1].priority - 1) << "each step back one further behind";

  // An image without a palette of its own leaves no trail.
  s.Start(-1, 20, 1, 1);
  ASSERT_TRUE(AnimInstChangeAction(s.inst, 1));
  AnimInstStep(s.inst);
  for (int i = 0; i < 3; i++) AfterImageRecord(&s.trail, 0, 10.0f, 10.0f, 1.0f, 1.0f, 0.0f, 1);
  AfterImageDraw(&s.trail, 0, 0, 1);
  EXPECT_TRUE(s.recorder.Take().empty());
}

TEST(AfterImage, ProjectileTrailsFollowTheirRecordAndGoBackToThePool) {
  TrailScope s;
  Game->stage.coord.scaleX = 1.0f;
  Game->runtime.camera.x = 1.5f;  // rounds to 2 for the draw
  AfterImagePool *pool = AfterImagePoolCreate(2);
  ProjList *list = ProjListCreate(2, s.anims.get(), s.sprites);
  ASSERT_TRUE(pool && list);
  Projectile shot{};
  shot.facing = 1;
  shot.scaleX = shot.scaleY = shot.drawScale = 1.0f;
  shot.screenX = 40.0f;
  shot.screenY = 8.0f;
  shot.sprPriority = 6;
  const int slot = TableAdd(list->table, &shot, 0, 0);
  Projectile *p = TableGet<Projectile>(list->table, slot);
  ASSERT_NE(p, nullptr);
  p->anim.set = s.anims.get();
  p->anim.archive = s.sprites;
  ASSERT_TRUE(AnimInstChangeAction(&p->anim, 0));
  AnimInstStep(&p->anim);
  p->anim.layer = s.recorder.layer;
  p->anim.priority = 9;
  p->afterImage = AfterImageTakeFree(pool);
  AfterImage *trail = p->afterImage;
  ASSERT_NE(trail, nullptr);
  TrailScope::Start(*trail, &p->anim, -1, 20, 1, 4);

  p->frozen = 1;
  AfterImageRecordProjs(list);
  EXPECT_EQ(trail->next, 0) << "a frozen projectile records nothing";
  p->frozen = 0;
  p->hitPause = 3;
  AfterImageRecordProjs(list);
  EXPECT_EQ(std::vector<int>({trail->next, trail->counter}), std::vector<int>({1, 0}));
  p->hitPause = 0;
  AfterImageRecordProjs(list);
  EXPECT_EQ(trail->counter, 1);
  AfterImageDrawProjs(list);
  const std::vector<SprLayerReq> reqs = s.recorder.Take();
  ASSERT_EQ(reqs.size(), 1u) << "framegap 4: the newest frame of two";
  EXPECT_EQ(reqs[0].x, 41) << "40 + 1.5 recorded, the offset 2, minus the rounded camera";
  EXPECT_EQ(reqs[0].y, 9);
  EXPECT_EQ(reqs[0].priority, 5);

  // A trail that has ended is handed back and the projectile forgets it.
  trail->time = 1;
  trail->length = 1;
  AfterImageRecordProj(p);
  EXPECT_EQ(p->afterImage, nullptr);
  EXPECT_EQ(trail->source, nullptr);

  // Freeing the list hands its projectiles' trails back.
  p->afterImage = AfterImageTakeFree(pool);
  ASSERT_NE(p->afterImage, nullptr);
  p->afterImage->source = &p->anim;
  AfterImage *other = AfterImageTakeFree(pool);
  ASSERT_NE(other, nullptr);
  other->source = &p->anim;
  EXPECT_EQ(AfterImageTakeFree(pool), nullptr);
  ProjListFree(list);
  EXPECT_EQ(AfterImageTakeFree(pool), trail == other ? nullptr : trail);
  other->source = nullptr;
  AfterImagePoolFree(pool);
}

TEST(AfterImagePixels, EachDrawnStepIsTheFirstColourDarkenedAndTinted) {
  constexpr int kW = 96, kH = 16;
  constexpr uint16_t kBack = 0x0841;
  TrailScope s;
  ScreenTarget *target = ScreenTargetCreate(kW, kH);
  ASSERT_NE(target, nullptr);
  ScreenTargetSelect(target);
  ScreenClear(kBack);
  int result = 0;
  for (int tick = 1; tick <= 25; tick++) s.Tick(tick, 1, &result);
  AfterImageDraw(&s.trail, 0, -5, 5);
  const std::vector<SprLayerReq> reqs = s.recorder.Take();
  ASSERT_EQ(reqs.size(), 5u) << "framegap 4 over 19 kept frames";
  for (const SprLayerReq &req : reqs) SprLayerAdd(s.recorder.layer, &req);
  SprLayerDraw(s.recorder.layer);

  // (200, 100, 50) at colour amount 128, brightened by 30, contrast
  // 120/120/220 and brightened by 5 in red afterwards.
  const PalColour first[2] = {{0, 0, 0, 0}, {93, 65, 97, 0}};
  SDL_Surface *surface = ScreenTargetSurface(target, 0);
  ASSERT_NE(surface, nullptr);
  const auto pixel = [&](int x, int y) { return ((const uint16_t *)surface->pixels)[y * (surface->pitch / 2) + x]; };
  float factor[3] = {256.0f, 256.0f, 256.0f};
  const float mul[3] = {0.65f, 0.65f, 0.75f};
  for (int k = 0; k < 5; k++) {
    SCOPED_TRACE(k);
    const int tick = 25 - 4 * k;  // the newest kept frame and every fourth before it
    EXPECT_EQ(reqs[(size_t)(4 - k)].priority, 2 - k) << "queued in priority order, oldest first";
    if (k > 0)
      for (int c = 0; c < 3; c++) factor[c] *= mul[c];
    PalEffect step = PalEffectIdentity;
    step.addR = 10 * k;
    step.addG = 10 * k;
    step.addB = 25 * k;
    step.mulR = (int)factor[0];
    step.mulG = (int)factor[1];
    step.mulB = (int)factor[2];
    uint16_t table[2];
    PalEffectBuild565(&step, first, 2, table);
    // Recorded at (3 x tick, 10) plus the element offset (2, 1), drawn 5 up.
    EXPECT_EQ(pixel(3 * tick + 2, 6), table[1]);
    EXPECT_EQ(pixel(3 * tick + 5, 6), kBack) << "the frames between drawn ones stay off the screen";
  }

  // Drawn again at full colour: the later steps follow the new first colours
  // although their own add and multiply are what they were.
  s.trail.palColor = 256;
  ScreenClear(kBack);
  SprLayerReset(s.recorder.layer);
  AfterImageDraw(&s.trail, 0, -5, 5);
  SprLayerDraw(s.recorder.layer);
  const PalColour full[2] = {{0, 0, 0, 0}, {112, 60, 68, 0}};
  PalEffect step1 = PalEffectIdentity;
  step1.addR = step1.addG = 10;
  step1.addB = 25;
  step1.mulR = step1.mulG = (int)(256.0f * 0.65f);
  step1.mulB = (int)(256.0f * 0.75f);
  uint16_t table[2];
  PalEffectBuild565(&step1, full, 2, table);
  EXPECT_EQ(pixel(3 * 21 + 2, 6), table[1]);
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

// A screen-wide tint that stays the same frame after frame reaches the trail
// on every draw, not only on the frame the tint began.
TEST(AfterImagePixels, ASteadyScreenWideTintStaysOnTheTrail) {
  constexpr int kW = 96, kH = 16;
  TrailScope s;
  const bool ownGlobal = !PalGlobal;
  if (ownGlobal) {
    ASSERT_TRUE(PalGlobalEffectCreate());
  }
  PalGlobalEffectReset();
  PalGlobalEffectSetAdd(30, 0, -20);
  ScreenTarget *target = ScreenTargetCreate(kW, kH);
  ASSERT_NE(target, nullptr);
  ScreenTargetSelect(target);
  int result = 0;
  for (int tick = 1; tick <= 25; tick++) s.Tick(tick, 1, &result);
  SDL_Surface *surface = ScreenTargetSurface(target, 0);
  const auto pixel = [&](int x, int y) { return ((const uint16_t *)surface->pixels)[y * (surface->pitch / 2) + x]; };
  // The second step back: its own add and multiply, then the screen-wide add.
  const PalColour first[2] = {{0, 0, 0, 0}, {93, 65, 97, 0}};
  PalEffect step = {256, 10, 10, 25, (int)(256.0f * 0.65f), (int)(256.0f * 0.65f), (int)(256.0f * 0.75f), 0};
  step.addR += 30;
  step.addB -= 20;
  uint16_t second[2];
  PalEffectBuild565(&step, first, 2, second);
  for (int frame = 0; frame < 3; frame++) {
    SCOPED_TRACE(frame);
    PalGlobalEffectBeginFrame();
    ScreenClear(0);
    SprLayerReset(s.recorder.layer);
    AfterImageDraw(&s.trail, 0, -5, 5);
    SprLayerDraw(s.recorder.layer);
    PalGlobalEffectEndFrame();
    EXPECT_EQ(pixel(3 * 25 + 2, 6), PalPack565(93 + 30, 65, 97 - 20)) << "the newest frame";
    EXPECT_EQ(pixel(3 * 21 + 2, 6), second[1]);
  }
  EXPECT_EQ(PalGlobal->stamp, 1) << "the tint was committed once";
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
  PalGlobalEffectReset();
  if (ownGlobal) PalGlobalEffectFree();
}

}  // namespace
