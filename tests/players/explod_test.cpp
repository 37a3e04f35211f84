// Explods: the pool's records through their update, the Explod and
// ModifyExplod blocks from their texts onto records, removal, random
// offsets, shadows; screen elements through the system pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/anim/anim_fixture.h"
#include "tests/players/players_fixture.h"

namespace {

// Matches the calloc in ExplodScope: the players are zeroed memory that was never set up by the
// engine, so a plain free is enough.
struct PlayerFree {
  void operator()(Player *p) const { free(p); }
};
using PlayerPtr = std::unique_ptr<Player, PlayerFree>;

// A game block with both pools, no pause, action 7 (two elements, 3 and 4
// ticks) and endless action 8 as the fight screen's effects, and two bare players.
struct ExplodScope : CharScope {
  SlotArchive sprites{2};
  SetPtr anims = ParseAnim(ActionText(7, {3, 4}) + ActionText(8, {-1}));
  PlayerPtr p1{(Player *)calloc(1, sizeof(Player))};
  PlayerPtr p2{(Player *)calloc(1, sizeof(Player))};

  ExplodScope() {
    GameVars &g = *Game;
    g.config.playerPalMax = 4;
    g.config.drawShadows = 1;
    g.match.pauseIndex = kPauseNone;
    // With both coordinate scales at 1, the positions and velocities in the tests can be compared
    // with the numbers in their texts without a conversion.
    g.stage.coord.scaleX = 1.0f;
    g.motif.coord.scaleX = 1.0f;
    g.explods = ExplodPoolCreate(8, nullptr);
    g.sysExplods = ExplodPoolCreate(8, nullptr);
    g.fightDef.fightfxAnims = anims.get();
    g.fightDef.fightfxSprites = &sprites.archive;
    g.fightDef.fightfxScale = 1.0f;
    // The ids 1 and 2 are what explods store as their owner, so they must differ for the tests
    // that remove or count by owner.
    int id = 1;
    for (Player *p : {p1.get(), p2.get()}) {
      p->Id = id++;
      p->Facing = 1;
      p->Active = 1;
    }
  }
  // This body runs before the members are destroyed, so the pools go while the actions and sprites
  // their records point to still exist. The pointers are cleared so that the base class, destroyed
  // last, finds no freed pool.
  ~ExplodScope() {
    ExplodPoolFree(Game->explods);
    ExplodPoolFree(Game->sysExplods);
    Game->explods = Game->sysExplods = nullptr;
  }

  // A block read from the lines (modify 0: Explod).
  struct Block {
    // The block owns what the parser allocates and gives it back in its destructor, also after a
    // failed parse. It is handed around by unique_ptr because a copy would free the same
    // parameters twice.
    SCtrlExplodParams b{};
    int ok = 0;
    ~Block() { SCtrlExplodFree(&b); }
  };
  std::unique_ptr<Block> Parse(const std::string &lines, int modify = 0) {
    auto block = std::make_unique<Block>();
    TextPtr text = ReadText("[G]\n" + lines);
    TxtParseFindGroup(text.get(), "G");
    // The result is stored and not asserted, since some tests expect the parser to refuse the
    // text.
    block->ok = SCtrlExplodParse(&block->b, text.get(), nullptr, modify);
    return block;
  }
  // Runs Explod from the lines (the fight screen's action 7 unless anim is
  // given): the new record, or null.
  Explod *Create(Player *p, const std::string &lines) {
    auto block = Parse("anim = F7\n" + lines);
    EXPECT_TRUE(block->ok) << lines;
    // ExplodCtrlCreate reports nothing back, so a new record is recognised by the pool's count
    // going up. An unchanged count means that no explod was made.
    const int before = Game->explods->activeCount;
    StateRelations relations{};
    ExplodCtrlCreate(p, &block->b, &relations);
    if (Game->explods->activeCount == before) return nullptr;
    // New records take the lowest free index, so the highest active one is the newest as long as
    // no slot below it has been freed. A test that frees a lower slot and then creates again can't
    // rely on the returned pointer.
    for (int i = Game->explods->capacity - 1; i >= 0; i--)
      if (Game->explods->records[i].active) return &Game->explods->records[i];
    return nullptr;
  }
  void Modify(Player *p, const std::string &lines) {
    auto block = Parse(lines, 1);
    // A fatal assertion leaves just this helper, not the calling test, and it needs the void
    // return type.
    ASSERT_TRUE(block->ok) << lines;
    StateRelations relations{};
    ExplodCtrlModify(p, &block->b, &relations);
  }
  void Tick(int n = 1) {
    // Steps the player pool alone; screen elements in sysExplods are updated by their own tests.
    for (int t = 0; t < n; t++) ExplodUpdateAll(Game->explods);
  }
  static int32_t Int(const Expr &e) {
    int32_t i = 0;
    float f = 0;
    // Evaluated without a player, so this suits parameters that are constants, such as the
    // defaults the parser fills in.
    ExprEval(nullptr, &e, &i, &f);
    return i;
  }
};

TEST(Explod, RemoveTimeZeroGoesBeforeTheAnimationSteps) {
  ExplodScope s;
  Explod *e = s.Create(s.p1.get(), "removetime = 0");
  ASSERT_TRUE(e);
  s.Tick();
  EXPECT_FALSE(e->active);
  EXPECT_EQ(Game->explods->activeCount, 0);
  // The removed record can still be read, as it stays in the pool's array with its animation
  // instance. Zero ticks prove that the time check came before the animation step.
  EXPECT_EQ(e->anim->actionTicks, 0);
}

TEST(Explod, DefaultBindTimeFollowsP1OnceThenEntersStageSpace) {
  ExplodScope s;
  s.p1->ScreenX = 100;
  s.p1->ScreenY = 200;
  Game->runtime.camera.x = 30;
  Game->runtime.camera.y = 4;
  Explod *e = s.Create(s.p1.get(), "pos = 10, -5");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->stageSpace, 0);
  EXPECT_EQ(e->removeTime, 7);  // the action's length
  s.Tick();
  // The default bind time of 1 is used up by the first update. The position then becomes a stage
  // position by adding the camera: x is 100 + 10 + 30 = 140 and y is 200 - 5 + 4 = 199.
  EXPECT_EQ(e->stageSpace, 1);
  EXPECT_EQ(e->bindTime, 0);
  EXPECT_FLOAT_EQ(e->posX, 140.0f);
  EXPECT_FLOAT_EQ(e->posY, 199.0f);
  s.p1->ScreenX = 500;  // no longer followed
  s.Tick();
  EXPECT_FLOAT_EQ(e->posX, 140.0f);
}

TEST(Explod, ModifyWithoutPosTypeKeepsMotionAndFlips) {
  ExplodScope s;
  Explod *e = s.Create(s.p1.get(), "id = 3\nvel = 2, 3\nfacing = -1\nvfacing = -1\nbindtime = 0");
  ASSERT_TRUE(e);
  ASSERT_EQ(e->flip, kExplodFlipH | kExplodFlipV);
  s.Modify(s.p1.get(), "id = 3\nscale = 2, 3\nfacing = 1\nvfacing = 1");
  // A velocity turned by the explod's own facing of -1 would be -2 here.
  EXPECT_FLOAT_EQ(e->velX, 2.0f);  // the player's facing, not the explod's
  EXPECT_FLOAT_EQ(e->velY, 3.0f);
  EXPECT_EQ(e->flip, kExplodFlipH | kExplodFlipV);
  EXPECT_FLOAT_EQ(e->scaleX, 2.0f);
  EXPECT_FLOAT_EQ(e->scaleY, 3.0f);
  EXPECT_EQ(e->bindTime, 0);
  EXPECT_EQ(e->removeTime, 7);
  // With postype the position group applies again; flips stay set; an
  // unbound explod is bound for one tick.
  s.Modify(s.p1.get(), "postype = p1\nvel = 5, 0");
  // This block named no id and still reached the record with id 3.
  EXPECT_FLOAT_EQ(e->velX, 5.0f);
  EXPECT_EQ(e->flip, kExplodFlipH | kExplodFlipV);
  EXPECT_EQ(e->bindTime, 1);
  // Another id is left alone.
  s.Modify(s.p1.get(), "id = 4\nscale = 9, 9");
  EXPECT_FLOAT_EQ(e->scaleX, 2.0f);
}

TEST(Explod, FacingOfThePlayerAndOfTheExplodCombine) {
  ExplodScope s;
  s.p1->Facing = -1;
  Explod *e = s.Create(s.p1.get(), "facing = -1\npos = 10, 0");
  ASSERT_TRUE(e);
  // The two facings multiply: -1 times -1 is 1, so nothing is flipped. The offset is turned by the
  // player's facing alone, which makes 10 into -10.
  EXPECT_EQ(e->flip, 0);
  EXPECT_EQ(e->offsetX, -10);
  // Front faces 1 once the position is resolved.
  e = s.Create(s.p1.get(), "postype = front\nfacing = -1\nvel = 1, 0");
  ASSERT_TRUE(e);
  // The player still faces -1, but postype front replaces that by 1. Times the explod's -1 this
  // gives a flip, while the velocity keeps its sign.
  EXPECT_EQ(e->flip, kExplodFlipH);
  EXPECT_FLOAT_EQ(e->velX, 1.0f);
}

TEST(Explod, SuperMoveTimeRunsThroughTheStartOfASuperPause) {
  ExplodScope s;
  Explod *e = s.Create(s.p1.get(), "supermovetime = 5\nbindtime = 0\nvel = 1, 0\nremovetime = -1");
  ASSERT_TRUE(e);
  s.Tick(3);
  Game->match.pauseIndex = kPauseSuper;
  s.Tick(10);
  // The super move time is compared with the explod's age, not with the length of the pause. It is
  // 3 when the pause starts, moves on at ages 3, 4 and 5, and stands still from 6, the first age
  // above 5.
  EXPECT_EQ(e->time, 6);
  const float frozenAt = e->posX;
  s.Tick();
  EXPECT_FLOAT_EQ(e->posX, frozenAt);
  Game->match.pauseIndex = kPausePause;  // pausemovetime 0
  s.Tick();
  EXPECT_EQ(e->time, 6);
  Game->match.pauseIndex = kPauseNone;
  s.Tick();
  EXPECT_EQ(e->time, 7);
}

TEST(Explod, HitPauseOfTheOwnerFreezesUnlessIgnored) {
  ExplodScope s;
  // The update looks up the owner in the player table to see its hit pause, so this test has to
  // fill the table. Players are numbered from 1, which leaves slot 0 null.
  Game->players.slotCount = 1;
  Player *slots[2] = {nullptr, s.p1.get()};
  Game->players.players = slots;
  Game->players.lowestActive = Game->players.highestActive = 1;
  s.p1->PlayerNo = 1;
  s.p1->HitPauseTime = 3;
  Explod *kept = s.Create(s.p1.get(), "ignorehitpause = 0");
  // Without the key the explod keeps running, so ignoring the hit pause is the default.
  Explod *runs = s.Create(s.p1.get(), "");
  s.Tick();
  // The table points to an array on this test's stack that is gone before the scope is torn down,
  // so it is unhooked first.
  Game->players.players = nullptr;
  Game->players.slotCount = 0;
  EXPECT_EQ(kept->time, 0);
  EXPECT_EQ(runs->time, 1);
}

TEST(Explod, RemovalTouchesOnlyThePlayersOwn) {
  ExplodScope s;
  s.Create(s.p1.get(), "id = 1");
  s.Create(s.p1.get(), "id = 2\nremoveongethit = 1");
  s.Create(s.p2.get(), "id = 1");
  EXPECT_EQ(ExplodCount(Game->explods, -1, s.p1->Id), 2);
  EXPECT_EQ(ExplodFind(Game->explods, 2, s.p1->Id), 1);
  ExplodRemoveOnGetHit(Game->explods, s.p1->Id);
  EXPECT_EQ(ExplodCount(Game->explods, -1, s.p1->Id), 1);
  s.Create(s.p1.get(), "id = 5");
  s.ClearDebugText();
  // No record has the id -5, yet both of the player's remaining explods, ids 1 and 5, are removed:
  // after the warning a negative id counts as all of that player's.
  ExplodCtrlRemove(s.p1.get(), -5);
  EXPECT_EQ(s.DebugText(), s.RingOf(s.WarningLine(s.p1.get(), 0, "removal of illegal explod ID")));
  EXPECT_EQ(ExplodCount(Game->explods, -1, s.p1->Id), 0);
  EXPECT_EQ(ExplodCount(Game->explods, -1, s.p2->Id), 1);
  EXPECT_EQ(Game->explods->activeCount, 1);
  ExplodCtrlBindTime(s.p2.get(), 1, -7);  // warns, binds for ever
  EXPECT_EQ(Game->explods->records[ExplodFind(Game->explods, 1, s.p2->Id)].bindTime, -1);
}

TEST(Explod, RandomOffsetsDrawOncePerAxisFromTheMatchGenerator) {
  ExplodScope s;
  MatchQuoteRandomSeed(12345);
  // A copy of the seeded generator, taken before the explod is made. Drawing from it predicts the
  // values without advancing the match's own.
  RandomGen witness = Game->match.matchRandom;
  Explod *e = s.Create(s.p1.get(), "random = 2147483647, 0\nbindtime = 0");
  ASSERT_TRUE(e);
  const int64_t x = RandomGenNext(&witness);
  // The draw happens even though its range is 0 and its result can't matter; leaving it out would
  // put the witness one state behind.
  RandomGenNext(&witness);  // y, range 0
  // The spread goes through the unit conversion in single precision.
  EXPECT_EQ(e->offsetX, (int32_t)(float)(x % 2147483648LL - 1073741823));
  EXPECT_EQ(e->offsetY, 0);
  // Equal states prove that exactly two numbers were drawn. An extra or missing draw would shift
  // every later random result of the match.
  EXPECT_EQ(Game->match.matchRandom.state, witness.state);
  s.ClearDebugText();
  e = s.Create(s.p1.get(), "random = -4, 0");
  EXPECT_EQ(s.DebugText(), s.RingOf(s.WarningLine(s.p1.get(), 0, "negative explod random param")));
}

TEST(Explod, ShadowColours) {
  ExplodScope s;
  struct Case {
    const char *line;
    int colour;
    bool warns;
  };
  const Case cases[] = {
      {"shadow = 0, 0, 0", kExplodNoShadow, false},
      {"shadow = -1, 0, 0", kExplodStageShadow, false},
      {"shadow = 300, 0, 0", kExplodStageShadow, true},
      {"shadow = 255, 0, 0", 0xF800, false},
  };
  for (const Case &c : cases) {
    s.ClearDebugText();
    Explod *e = s.Create(s.p1.get(), c.line);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->shadowColor, c.colour) << c.line;
    EXPECT_EQ(s.DebugText().find("Illegal shadow color") != std::string::npos, c.warns) << c.line;
    ExplodFree(e);
    // ExplodFree releases the record but leaves the pool's count to its caller, so the two steps
    // belong together.
    Game->explods->activeCount--;
  }
}

TEST(ExplodParse, TransNamesAndTheirAlphas) {
  ExplodScope s;
  struct Case {
    const char *lines;
    int modify, trans, src, dst;
  };
  const int32_t ng = kParamNotGivenInt;
  // The name decides whether alpha counts: add1 keeps its fixed 256 and 128 although the text says
  // 10, 10, while addalpha takes what is given. When modifying, alphas that were not written stay
  // marked as not given and no default is filled in.
  const Case cases[] = {
      {"trans = add", 0, kBlendAdd, 256, 0},
      {"trans = add1\nalpha = 10, 10", 0, kBlendAddAlpha, 256, 128},
      {"trans = addalpha\nalpha = 128, 128", 0, kBlendAddAlpha, 128, 128},
      {"trans = add", 1, kBlendAdd, ng, ng},
      {"", 1, ng, ng, ng},
  };
  for (const Case &c : cases) {
    auto block = s.Parse(c.lines, c.modify);
    ASSERT_TRUE(block->ok) << c.lines;
    EXPECT_EQ(block->b.trans, c.trans) << c.lines;
    EXPECT_EQ(s.Int(block->b.alphaSrc), c.src) << c.lines;
    EXPECT_EQ(s.Int(block->b.alphaDst), c.dst) << c.lines;
  }
  auto unknown = s.Parse("trans = glow\nalpha = 5, 5");
  ASSERT_TRUE(unknown->ok);
  // An unknown name is no parse error; it is kept as its own value and settled when drawing.
  EXPECT_EQ(unknown->b.trans, kBlendUnknown);
}

TEST(ExplodParse, PosTypesAndAnimSource) {
  ExplodScope s;
  EXPECT_EQ(s.Parse("postype = P2")->b.posType, kPosP2);
  EXPECT_EQ(s.Parse("postype = player")->b.posType, kPosP1);
  EXPECT_EQ(s.Parse("postype = Right")->b.posType, kPosRight);
  EXPECT_EQ(s.Parse("")->b.posType, kPosP1);
  // When modifying, a missing postype must stay distinguishable from p1, since its presence
  // decides whether the position group is applied again.
  EXPECT_EQ(s.Parse("", 1)->b.posType, kParamNotGivenInt);
  auto bad = s.Parse("postype = none");
  EXPECT_FALSE(bad->ok);
  EXPECT_EQ(s.Error(), "Illegal postype: none");
  EXPECT_FALSE(s.Parse("pos = 1, 2, 3")->ok);
  // The leading F selects the fight screen's actions and is taken off before the number is read,
  // so both forms evaluate to 7.
  auto fight = s.Parse("anim = F7");
  EXPECT_EQ(fight->b.fightAnim, 1);
  EXPECT_EQ(s.Int(fight->b.anim), 7);
  auto own = s.Parse("anim = 7");
  EXPECT_EQ(own->b.fightAnim, 0);
  EXPECT_EQ(s.Int(own->b.anim), 7);
}

// The instance draws with the record's blend override, an unknown name with
// the element's own blending.
TEST(ExplodDraw, TransReachesTheQueuedDraw) {
  ExplodScope s;
  DrawRecorder recorder;
  struct Case {
    const char *line;
    int trans, src, dst;
  };
  const Case cases[] = {
      {"trans = add", kBlendAdd, 256, 0},
      {"trans = glow", kBlendNone, 256, 0},
      {"trans = addalpha\nalpha = 128, 64", kBlendAddAlpha, 128, 64},
  };
  for (const Case &c : cases) {
    Explod *e = s.Create(s.p1.get(), std::string(c.line) + "\nsprpriority = 3");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->layer, 0);
    // Pointing the instance at the recorder's layer sends its draw to where Take can collect it.
    e->anim->layer = recorder.layer;
    s.Tick();
    ExplodDraw(e);
    auto draws = recorder.Take();
    ASSERT_EQ(draws.size(), 1u) << c.line;
    EXPECT_EQ(draws[0].trans, c.trans) << c.line;
    EXPECT_EQ(draws[0].alphaSrc, c.src) << c.line;
    EXPECT_EQ(draws[0].alphaDst, c.dst) << c.line;
    EXPECT_EQ(draws[0].priority, 3);
    EXPECT_EQ(e->anim->transOverride, kBlendDefault);  // restored
    // Emptying the pool lets the next case start at record 0 and leaves no instance pointing at
    // the recorder's layer.
    ExplodPoolClear(Game->explods);
  }
}

TEST(ExplodPool, OwnPaletteCopiesAndClear) {
  ExplodScope s;
  SprArchive *source = SprArchiveCreate(1, 1);
  SprImage blank{};
  SprArchiveAddImage(source, &blank, 0, 0);
  const int i = ExplodAddAnim(Game->explods, s.anims.get(), source, 7, 1);
  ASSERT_GE(i, 0);
  Explod &e = Game->explods->records[i];
  ASSERT_TRUE(e.palCopy);
  // The record draws through its own copy, which keeps a link to the source archive as its parent.
  // The source therefore has to outlive it, and the pool is cleared below before the source is
  // freed.
  EXPECT_EQ(e.sprites, e.palCopy);
  EXPECT_EQ(e.palCopy->parent, source);
  EXPECT_EQ(ExplodAddAnim(Game->explods, s.anims.get(), source, 99, 0), -1);
  ExplodPoolClear(Game->explods);
  EXPECT_FALSE(e.palCopy);
  EXPECT_EQ(Game->explods->activeCount, 0);
  EXPECT_EQ(SprArchiveFree(source), 1);  // no copy left
}

// Taking, freeing (by the pool and by hand, as ElemDrawOnce does), updating
// and clearing in a long random run: find, count, the update of all records
// and the bind time setter meet exactly the active records, each once, and
// new records take the lowest free index; the pool lists them in index order.
TEST(ExplodPool, WalksMeetExactlyTheActiveRecords) {
  ExplodScope s;
  constexpr int kCapacity = 24;
  ExplodPool *pool = ExplodPoolCreate(kCapacity, nullptr);
  ASSERT_TRUE(pool);
  // A plain mirror of what the pool should hold, changed by simple loops over all slots and
  // compared with the real records after each step.
  struct Model {
    bool active;
    int owner, id, removeTime, time, bindTime;
  } model[kCapacity] = {};
  // A fixed seed makes each run take the same steps, so a step number in a failure message can be
  // reached again.
  uint32_t seed = 12345;
  const auto rnd = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so they are shifted out before
    // the remainder is taken.
    return (int)((seed >> 8) % (uint32_t)n);
  };
  // An id of -1 stands for all ids of the owner; the owner itself has no such wildcard.
  const auto matches = [](const Model &m, int id, int owner) {
    return m.active && m.owner == owner && (id == -1 || m.id == id);
  };
  for (int step = 0; step < 4000; step++) {
    const int op = rnd(10), owner = 1 + rnd(2), id = rnd(5) - 1;
    if (op <= 3) {
      // Stays -1 when all slots are taken, which is also what the pool must return when it is
      // full.
      int lowest = -1;
      for (int i = 0; i < kCapacity && lowest < 0; i++)
        if (!model[i].active) lowest = i;
      const int i = ExplodAddText(pool, "x", nullptr, 0, 0, 256, 256, 256);
      ASSERT_EQ(i, lowest) << "step " << step;
      if (i < 0) continue;
      Explod &e = pool->records[i];
      e.ownerId = owner;
      // Records never carry -1, because queries use it as the wildcard.
      e.id = id < 0 ? 0 : id;
      // The model knows nothing of hit pauses, so the owner must have no say in whether time
      // advances.
      e.ignoreHitPause = 1;
      // About one record in three expires after 1 to 6 ticks; -1 means no limit.
      e.removeTime = rnd(3) == 0 ? 1 + rnd(6) : -1;
      model[i] = {true, e.ownerId, e.id, e.removeTime, 0, 0};
    } else if (op == 4) {
      // Here the owner comes before the id, while find, count and the bind time setter take the id
      // first. All are ints, so a swap would compile.
      ExplodRemoveById(pool, owner, id);
      for (Model &m : model)
        if (matches(m, id, owner)) m.active = false;
    } else if (op == 5) {
      const int i = rnd(kCapacity);
      if (!model[i].active) continue;
      ExplodFree(&pool->records[i]);
      pool->activeCount--;
      model[i].active = false;
    } else if (op <= 8) {
      ExplodUpdateAll(pool);
      for (Model &m : model) {
        if (!m.active) continue;
        // The age is checked before it grows: with a remove time of 1 the first update raises the
        // age to 1 and the second removes the record.
        if (m.removeTime != -1 && m.time >= m.removeTime)
          m.active = false;
        else
          m.time++;
      }
    } else if (rnd(8) == 0) {
      ExplodPoolClear(pool);
      for (Model &m : model) m.active = false;
    } else {
      // The model needs just 0 and -1 as bind times, as the updates change neither of them.
      ExplodSetBindTime(pool, id, owner, -1);
      for (Model &m : model)
        if (matches(m, id, owner)) m.bindTime = -1;
    }

    int active = 0;
    for (int i = 0; i < kCapacity; i++) {
      const Explod &e = pool->records[i];
      ASSERT_EQ(e.active != 0, model[i].active) << "record " << i << ", step " << step;
      if (!model[i].active) continue;
      active++;
      ASSERT_EQ(e.time, model[i].time) << "record " << i << ", step " << step;
      ASSERT_EQ(e.bindTime, model[i].bindTime) << "record " << i << ", step " << step;
    }
    ASSERT_EQ(pool->activeCount, active) << "step " << step;
    for (int o = 1; o <= 2; o++)
      for (int want = -1; want <= 3; want++) {
        int first = -1, count = 0;
        for (int i = 0; i < kCapacity; i++)
          if (matches(model[i], want, o)) {
            if (first < 0) first = i;
            count++;
          }
        ASSERT_EQ(ExplodFind(pool, want, o), first) << "step " << step;
        ASSERT_EQ(ExplodCount(pool, want, o), count) << "step " << step;
      }
    // The list may still hold records freed by hand, so inactive entries are skipped in the count.
    // Strictly rising indices rule out duplicates, and together with the equal count this shows
    // that each active record is listed once.
    int listedActive = 0;
    for (int k = 0; k < pool->liveCount; k++) {
      if (k > 0) {
        ASSERT_LT(pool->live[k - 1], pool->live[k]) << "step " << step;
      }
      listedActive += pool->records[pool->live[k]].active ? 1 : 0;
    }
    ASSERT_EQ(listedActive, active) << "step " << step;
  }
  ExplodPoolFree(pool);
}

// ============================================================================
// Screen elements
// ============================================================================

ElemDef SpriteElem() {
  ElemDef d{};
  d.kind = kElemSprite;
  d.ref = 1;
  d.subRef = 0;
  d.displayTime = 1;
  d.scaleX = d.scaleY = 1.0f;
  d.windowX1 = 10, d.windowY1 = 20, d.windowX2 = 100, d.windowY2 = 200;
  d.offsetX = 3;
  d.elemId = 77;
  return d;
}

TEST(Elem, WindowAndPositionScaleWithoutAccumulating) {
  ExplodScope s;
  const ElemDef d = SpriteElem();
  for (int round = 0; round < 2; round++) {
    // In the second round the record is live and carries the same element id, so the spawn
    // refreshes it in place and the count stays at 1.
    Game->sysExplods->records[0].active = round;  // the second spawn refreshes
    const int i = ElemSpawn(Game->sysExplods, &d, &s.sprites.archive, nullptr, nullptr, 2, 1);
    ASSERT_EQ(i, 0);
    ElemScaleToScreen(i, 2.0f, 1.0f);
    const Explod &e = Game->sysExplods->records[0];
    // The far edges get one more than the scaled value: 10 becomes 20, but 100 becomes 2 * 100 + 1
    // = 201. Scaling the already scaled record in round two would give 40 and not 20, so the spawn
    // must restore the definition's values first.
    EXPECT_EQ(e.windowX1, 20);
    EXPECT_EQ(e.windowY1, 40);
    EXPECT_EQ(e.windowX2, 201);
    EXPECT_EQ(e.windowY2, 401);
    EXPECT_FLOAT_EQ(e.scaleX, 2.0f);
    // The spawn position 2 and the element's offset 3 are added before scaling: (2 + 3) * 2 = 10.
    EXPECT_FLOAT_EQ(e.posX, 10.0f);
    EXPECT_EQ(e.offsetX, 10);
    EXPECT_EQ(Game->sysExplods->activeCount, 1);
  }
}

TEST(Elem, Lifetimes) {
  ExplodScope s;
  ExplodPool *pool = Game->sysExplods;
  // A sprite lives for the frame that draws it.
  ElemDef sprite = SpriteElem();
  // ElemDrawOnce returns -1 when the element did not outlive the draw, and otherwise its index,
  // which the caller keeps for later updates.
  EXPECT_EQ(ElemDrawOnce(ElemSpawn(pool, &sprite, &s.sprites.archive, nullptr, nullptr, 0, 0), pool), -1);
  EXPECT_EQ(pool->activeCount, 0);
  // A text needs its font and a text.
  ElemDef text{};
  text.kind = kElemText;
  text.ref = 0;
  text.displayTime = 1;
  // All font slots are null, so the spawn is refused and no record is taken.
  Font *fonts[10] = {};
  EXPECT_EQ(ElemSpawn(pool, &text, nullptr, nullptr, fonts, 0, 0), -1);
  // An animation keeps its action's length and shows its first element at once.
  ElemDef anim{};
  anim.kind = kElemAnim;
  anim.ref = 7;
  anim.displayTime = kElemDisplayAnim;
  anim.elemId = 5;
  int i = ElemDrawOnce(ElemSpawn(pool, &anim, &s.sprites.archive, s.anims.get(), nullptr, 0, 0), pool);
  ASSERT_GE(i, 0);
  EXPECT_EQ(pool->records[i].removeTime, 7);
  EXPECT_EQ(pool->records[i].anim->imageSlot, 0);
  EXPECT_EQ(pool->records[i].drawnThisFrame, 1);
  // The remove time is the action's 3 + 4 = 7 ticks. After the draw, six updates leave the element
  // alive and the seventh removes it.
  for (int t = 0; t < 6; t++) ExplodUpdate(pool, i);
  EXPECT_TRUE(pool->records[i].active);
  ExplodUpdate(pool, i);
  EXPECT_FALSE(pool->records[i].active);
  // An endless action is gone after each draw.
  anim.ref = 8;
  EXPECT_EQ(ElemDrawOnce(ElemSpawn(pool, &anim, &s.sprites.archive, s.anims.get(), nullptr, 0, 0), pool), -1);
  EXPECT_EQ(pool->activeCount, 0);
  // A layer other than the element's shows nothing.
  EXPECT_EQ(ElemDrawFightOnce(&anim, 2, 0, 0), -1);
}

}  // namespace
