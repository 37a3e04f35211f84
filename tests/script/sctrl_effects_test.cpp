// Animation, palette and screen effect controllers: ChangeAnim's fallbacks,
// RemapPal over both sprite sets of the player, EnvColor's stored times,
// GameMakeAnim's place, jitter, layer and scale, MakeDust's spacing and
// second dust, and their load-time failures.
#include <set>

#include "tests/script/script_fixture.h"

namespace {

// An animation set of the given text ("[Begin Action n]" groups); owned by the caller.
AnimSet *MakeAnims(const std::string &air) {
  KFstream *stream = KFstreamOpenMemory(air.data(), air.size());
  // The set must not depend on the stream or the parsed text, since both are released before it is
  // returned.
  TxtParse *text = stream ? TxtParseRead(stream, kTxtParsePlain) : nullptr;
  KFstreamClose(stream);
  AnimSet *set = text ? AnimSetParse(text) : nullptr;
  TxtParseFree(text);
  // A failed parse is reported but does not end the test here, as ASSERT macros work only in
  // functions returning void; the caller then gets null.
  EXPECT_NE(set, nullptr) << LibErrorText;
  return set;
}

// Action 5 has two elements, so starting at the second can be told from starting at the first.
// There is no action 0, which makes a fallback to 0 find nothing. The times of action 120 add up
// to 2 + 3 = 5, the remove time the dust test expects.
const char kAir[] =
    "[Begin Action 5]\n1,0, 0,0, 3\n1,1, 0,0, 4\n"
    "[Begin Action 7]\n1,0, 0,0, 6\n"
    "[Begin Action 120]\n1,0, 0,0, 2\n1,1, 0,0, 3\n";

// A harness whose player 1 plays the fixture actions, with the fight
// effects, the persistent animations, the explod pool and its layer of a
// match at effect scale 0.25 and motif scale 2.
struct EffectHarness {
  // Declared first, so the match and its game block exist before the constructor fills them and
  // are still there while the destructor clears them.
  SCtrlHarness h;
  AnimSet *anims = MakeAnims(kAir);

  // One animation set serves both the character and the fight effects, so the same action numbers
  // hold for ChangeAnim and for the effect controllers.
  EffectHarness() {
    h.m.chars[0].Anims = anims;
    h.m.p1->Anim = AnimInstCreate(anims, nullptr);
    GameVars &g = *Game;
    g.fightDef.fightfxAnims = anims;
    // The effect scale times the motif scale gives 0.25 * 2 = 0.5, the scale expected of effects
    // and dust below.
    g.fightDef.fightfxScale = 0.25f;
    g.motif.coord.scaleX = 2.0f;
    g.config.gameCoord[0] = 320;
    g.objects.persistAnims = AnimPersistCreate();
    // The layer has to exist before the explod pool, which is created with it.
    g.objects.spriteLayer = SprLayerCreate(32);
    g.explods = ExplodPoolCreate(8, g.objects.spriteLayer);
  }
  // The pool and the player's instance are released before the set they were started from, and the
  // pointers to them in the game block and the player are cleared so that the match's own teardown
  // does not meet them.
  ~EffectHarness() {
    ExplodPoolFree(Game->explods);
    Game->explods = nullptr;
    Game->fightDef.fightfxAnims = nullptr;
    AnimInstFree(h.m.p1->Anim);
    h.m.p1->Anim = nullptr;
    AnimSetFree(anims);
  }
  // A copy would release the same set, pool and instance a second time.
  EffectHarness(const EffectHarness &) = delete;
  EffectHarness &operator=(const EffectHarness &) = delete;

  // An instance knows only the slot of its action; the action number is the second key of that
  // slot.
  int ActionOf(const AnimInst *inst) const { return anims->actions->slots[inst->actionSlot].key2; }
  // The persistent animations started: (layer, x, y, flips, scale) each.
  std::vector<std::vector<float>> Persist() const {
    std::vector<std::vector<float>> out;
    Table *t = Game->objects.persistAnims->anims;
    for (auto [slot, a] : TableUsed<AnimPersist>(t))
      out.push_back({(float)t->slots[slot].key1, (float)a->x, (float)a->y, (float)a->flips, a->scaleX, a->scaleY});
    return out;
  }
  // The pointers lead into the pool's own records, so they are good only while the pool lives and
  // its records are not reused.
  std::vector<const Explod *> Dusts() const {
    std::vector<const Explod *> out;
    for (int i = 0; i < Game->explods->capacity; i++)
      if (Game->explods->records[i].active) out.push_back(&Game->explods->records[i]);
    return out;
  }
};

// The warnings shown hold want ("" for none at all).
void ExpectWarning(const ScriptMatch &m, const std::string &want) {
  // A wanted text only has to occur somewhere in the warnings, while an empty one demands complete
  // silence.
  const std::string warnings = m.Warnings();
  if (want.empty())
    EXPECT_EQ(warnings, "");
  else
    EXPECT_NE(warnings.find(want), std::string::npos) << warnings;
}

// Each row starts from action 7 already under way, in a match of its own. Elements are counted
// from 1 in the text and from 0 in the instance, so elem = 2 gives index 1, while 0 and -2 both
// give the first element and only -2 warns.
TEST(SCtrlChangeAnim, StartsTheActionOrItsElementAndFallsBackOnNegatives) {
  struct Case {
    std::string lines;
    int action;
    int elemIndex;
    std::string warning;
  };
  const Case cases[] = {
      {"type = ChangeAnim\nvalue = 5", 5, 0, ""},
      {"type = ChangeAnim\nvalue = 5\nelem = 0", 5, 0, ""},
      {"type = ChangeAnim\nvalue = 5\nelem = -2", 5, 0, "changed to negative animelem"},
      {"type = ChangeAnim\nvalue = 5\nelem = 2", 5, 1, ""},
      {"type = ChangeAnim\nvalue = -1", 7, 0, "attempted change to negative anim"},  // 0 is missing: stays
      {"type = ChangeAnim2\nvalue = 5", 5, 0, "used Anim2 outside of custom state"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    EffectHarness e;
    ASSERT_TRUE(e.h.Load(c.lines)) << e.h.s.error;
    AnimInst *inst = e.h.m.p1->Anim;
    // Starting from 7 makes a change to 5 visible and also shows the failed change, which leaves 7
    // playing.
    ASSERT_TRUE(AnimInstChangeAction(inst, 7));
    for (int i = 0; i < 4; i++) AnimInstStep(inst);
    // Drops whatever was shown up to here, so that only warnings of the run are compared.
    e.h.m.ClearWarnings();
    e.h.Run(e.h.m.p1);
    EXPECT_EQ(e.ActionOf(inst), c.action);
    // In the row with value = -1 the action does not change, so there is no newly started element
    // to check.
    if (c.action == 5) {
      EXPECT_EQ(inst->elemIndex, c.elemIndex);
    }
    ExpectWarning(e.h.m, c.warning);
  }
}

// An archive of palettes (1, 0) red and (1, 1) blue with one image (0, 0)
// drawn with (1, 0); the player's two sets are shared copies of it.
struct PaletteScope {
  SprArchive *archive = SprArchiveCreate(1, 2);
  SprArchive *sets[2] = {};

  // The order matters: the palettes go in first because the image is tied to palette (1, 0) by
  // lookup, and the shares are taken last, from the finished archive.
  explicit PaletteScope(Player *p) {
    const PalColour red{255, 0, 0, 0}, blue{0, 0, 255, 0};
    for (int n = 0; n < 2; n++) {
      PalColour colours[256];
      for (PalColour &c : colours) c = n == 0 ? red : blue;
      PalRecord pal;
      EXPECT_TRUE(PalInit(&pal, 256, colours, 1));
      EXPECT_TRUE(SprArchiveAddPal(archive, &pal, 1, n));
    }
    SprImage img{};
    img.width = img.height = 2;
    img.bitsPerPixel = 8;
    img.colourCount = 256;
    // The calloc buffer of 2 * 2 pixels at 8 bits, 4 bytes, is marked as owned by the image; this
    // scope does not free it.
    img.ownsData = 1;
    img.dataLength = 4;
    img.data = std::calloc(4, 1);
    // No palette yet; SprImageSetPal below ties the image to one.
    img.palSlot = -1;
    EXPECT_EQ(SprImageBuildRows(&img), 2);
    EXPECT_TRUE(SprImageSetPal(archive, 1, 0, &img));
    EXPECT_TRUE(SprArchiveAddImage(archive, &img, 0, 0));
    // Two separate shares let the test see whether a remap reaches both of the player's sets and
    // leaves the source archive alone.
    for (SprArchive *&set : sets) set = SprArchiveShare(archive);
    p->Sprites = sets[0];
    p->ProjSprites = sets[1];
  }
  ~PaletteScope() {
    for (SprArchive *set : sets) SprArchiveFree(set);
    SprArchiveFree(archive);
  }
  PaletteScope(const PaletteScope &) = delete;
  PaletteScope &operator=(const PaletteScope &) = delete;

  // The first colour the image is drawn with in the set.
  static PalColour Drawn(SprArchive *set) {
    const SprImage *image = SprArchiveFindImage(set, 0, 0);
    const PalRecord *pal = image ? SprArchiveGetPal(set, image->palSlot) : nullptr;
    // The odd colour stands for a missing image or palette. It is neither red nor blue, so each
    // comparison below fails on it.
    return pal && pal->colours ? pal->colours[0] : PalColour{1, 2, 3, 4};
  }
};

TEST(SCtrlRemapPal, BothSetsDrawWithTheDestColoursOrWarnEach) {
  {
    SCtrlHarness h;
    PaletteScope pals(h.m.p1);
    ASSERT_TRUE(h.Load("type = RemapPal\nsource = 1, 0\ndest = 1, 1")) << h.s.error;
    // Confirms the starting red, without which the blue after the run would prove nothing.
    EXPECT_EQ(PaletteScope::Drawn(pals.sets[0]).r, 255);
    h.m.ClearWarnings();
    h.Run(h.m.p1);
    EXPECT_EQ(h.m.Warnings(), "");
    for (SprArchive *set : pals.sets) {
      EXPECT_EQ(PaletteScope::Drawn(set).r, 0);
      EXPECT_EQ(PaletteScope::Drawn(set).b, 255);
    }
    EXPECT_EQ(PaletteScope::Drawn(pals.archive).r, 255) << "the shared archive keeps its colours";
  }
  {
    SCtrlHarness h;
    PaletteScope pals(h.m.p1);
    // The palette 9, 9 is not in the archive, so the remap fails at run time although the text
    // loads.
    ASSERT_TRUE(h.Load("type = RemapPal\nsource = 1, 0\ndest = 9, 9")) << h.s.error;
    h.m.ClearWarnings();
    h.Run(h.m.p1);
    const std::string warnings = h.m.Warnings();
    const std::string line = "can't map palette 1,0 to 9,9";
    const size_t first = warnings.find(line);
    ASSERT_NE(first, std::string::npos) << warnings;
    EXPECT_NE(warnings.find(line, first + 1), std::string::npos) << "once for each set: " << warnings;
    // A failed remap must leave the image on its old palette.
    for (SprArchive *set : pals.sets) EXPECT_EQ(PaletteScope::Drawn(set).r, 255);
  }
}

// The stored time is the given one plus 1, so 0 gives 1, 30 gives 31 and a missing time gives 2.
// Both -1 and -2 are stored as -1 without a warning, while -3 warns and is then handled like 0. A
// nonzero under such as 5 is stored as 1.
TEST(SCtrlEnvColor, StoresTheTimePlusOneAndTheColour) {
  struct Case {
    std::string lines;
    EnvColorState want;  // colour -1: white
    std::string warning;
  };
  const Case cases[] = {
      {"time = 0", {0, -1, 1}, ""},
      {"", {0, -1, 2}, ""},
      {"time = -1", {0, -1, -1}, ""},
      {"time = -2", {0, -1, -1}, ""},
      {"time = -3", {0, -1, 1}, "set illegal envcolortime"},
      {"time = 30\nunder = 5\nvalue = 10, 20, 30", {1, 0, 31}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    SCtrlHarness h;
    ASSERT_TRUE(h.Load("type = EnvColor\n" + c.lines)) << h.s.error;
    h.m.ClearWarnings();
    h.Run(h.m.p1);
    const EnvColorState &got = Game->envColor;
    EXPECT_EQ(got.under, c.want.under);
    EXPECT_EQ(got.time, c.want.time);
    // The wanted colour is only a marker: -1 means white, and any other value means the 10, 20, 30
    // of the last row. Both are mapped here because the stored colour is in the screen's own
    // format.
    EXPECT_EQ(got.colour, c.want.colour == -1 ? ScreenMapRGB(255, 255, 255) : ScreenMapRGB(10, 20, 30));
    ExpectWarning(h.m, c.warning);
  }
}

TEST(SCtrlGameMakeAnim, PlacesLayersAndScalesTheEffect) {
  struct Case {
    std::string lines;
    float layer, flips;
    std::string warning;
  };
  // None of these rows jitters, so the places can be compared exactly: random = 1 leaves a single
  // possible offset of 0, and the negative random warns and counts as none. Setting under moves
  // the effect from layer 1 to layer 2.
  const Case cases[] = {
      {"type = GameMakeAnim\nvalue = 7\npos = 5, -3\nrandom = 1", 1, 0, ""},
      {"type = GameMakeAnim\nvalue = 7\npos = 5, -3\nunder = 1", 2, 0, ""},
      {"type = GameMakeAnim\nvalue = 7\npos = 5, -3\nrandom = -4", 1, 0, "negative random param for GameMakeAnim"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    EffectHarness e;
    Player *p = e.h.m.p1;
    p->PosX = 10;
    ASSERT_TRUE(e.h.Load(c.lines)) << e.h.s.error;
    e.h.m.ClearWarnings();
    e.h.Run(p);
    const auto started = e.Persist();
    ASSERT_EQ(started.size(), 1u);
    // The offset, screen position and camera are added as floats first and truncated once at the
    // end; truncating each part could differ by a pixel.
    const std::vector<float> want = {c.layer, (float)UtilTruncToInt(5 + p->ScreenX + CameraGetX()),
                                     (float)UtilTruncToInt(-3 + p->ScreenY + CameraGetY()), c.flips, 0.5f, 0.5f};
    EXPECT_EQ(started[0], want);
    ExpectWarning(e.h.m, c.warning);
  }
  // Facing left mirrors the offset and flips; random 10 spreads over -5..4.
  EffectHarness e;
  Player *p = e.h.m.p1;
  // The pos x of 5 is mirrored to -5, which is why baseX below starts from -5.
  p->Facing = -1;
  ASSERT_TRUE(e.h.Load("type = GameMakeAnim\nvalue = 7\npos = 5, 0\nrandom = 10")) << e.h.s.error;
  std::set<int> dx, dy;
  // Nothing steps the animations, so the started ones pile up and give a sample of places to judge
  // the spread by.
  for (int i = 0; i < 24; i++) e.h.Run(p);
  const int baseX = UtilTruncToInt(-5 + p->ScreenX + CameraGetX()), baseY = UtilTruncToInt(p->ScreenY + CameraGetY());
  for (const auto &a : e.Persist()) {
    EXPECT_EQ(a[3], (float)kAnimFlipH);
    dx.insert(baseX - (int)a[1]);  // facing left: x moves by -(r mod 10 - 5)
    // The vertical jitter is not mirrored, so the difference is taken the other way round than for
    // x.
    dy.insert((int)a[2] - baseY);
  }
  ASSERT_FALSE(dx.empty());
  EXPECT_GE(*dx.begin(), -5);
  EXPECT_LE(*dx.rbegin(), 4);
  EXPECT_GE(*dy.begin(), -5);
  EXPECT_LE(*dy.rbegin(), 4);
  EXPECT_GT(dx.size(), 2u) << "the jitter varies";
  // A negative anim warns and starts action 0, which the effects lack.
  ASSERT_TRUE(e.h.Load("type = GameMakeAnim\nvalue = -2")) << e.h.s.error;
  // The effects started earlier are still listed, so the test compares counts instead of expecting
  // an empty list.
  const size_t before = e.Persist().size();
  e.h.m.ClearWarnings();
  e.h.Run(p);
  EXPECT_NE(e.h.m.Warnings().find("made negative gameanim"), std::string::npos);
  EXPECT_EQ(e.Persist().size(), before);
}

// A place at an end of the int range with the widest jitter: the effect
// stays at that end, the jitter neither wrapping it round nor overflowing.
TEST(SCtrlGameMakeAnim, APlaceAtAnEndOfTheIntRangeKeepsItsJitterInside) {
  // Multiplying by the sign folds both ends into one comparison: a place that wrapped round would
  // come out negative and fail.
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    EffectHarness e;
    const std::string end = sign > 0 ? "2147483647" : "-2147483648";
    ASSERT_TRUE(e.h.Load("type = GameMakeAnim\nvalue = 7\npos = " + end + ", " + end + "\nrandom = 2147483647"))
        << e.h.s.error;
    for (int i = 0; i < 8; i++) e.h.Run(e.h.m.p1);
    const auto started = e.Persist();
    ASSERT_EQ(started.size(), 8u);
    for (const auto &a : started) {
      // The jitter reaches at most 1073741823 either way, half the width. From 2147483647 the
      // farthest inward place is therefore 2147483647 - 1073741823 = 1073741824, the bound used
      // here.
      EXPECT_GE(a[1] * (float)sign, 1073741824.0f);
      EXPECT_GE(a[2] * (float)sign, 1073741824.0f);
    }
  }
}

TEST(SCtrlMakeDust, RaisesDustEverySpacingTicksAndASecondAtPos2) {
  {
    EffectHarness e;
    Player *p = e.h.m.p1;
    ASSERT_TRUE(e.h.Load("type = MakeDust\npos = 4, 2\nspacing = 3")) << e.h.s.error;
    int raised = 0;
    for (int tick = 0; tick < 9; tick++) {
      // The spacing is judged by the round timer, which the test has to move itself as no match
      // tick runs.
      Game->match.roundStateTimer = tick;
      e.h.Run(p);
      // Nothing advances the explods, so none expires and the active count is the total raised so
      // far: ticks 0 to 8 at spacing 3 make three.
      raised = (int)e.Dusts().size();
    }
    EXPECT_EQ(raised, 3);
    for (const Explod *d : e.Dusts()) {
      EXPECT_EQ(d->stageSpace, 1);
      EXPECT_EQ(d->removeTime, 5);
      EXPECT_EQ(d->scaleX, 0.5f);
      EXPECT_EQ(d->scaleY, 0.5f);
      // Ends the test here on a null animation, which the next lines would dereference.
      ASSERT_NE(d->anim, nullptr);
      EXPECT_EQ(d->anim->priority, 10);
      EXPECT_EQ(d->anim->layer, Game->objects.spriteLayer);
      // A difference of one is allowed because the expected place is truncated to a whole number.
      EXPECT_LE(std::abs(d->posX - (float)UtilTruncToInt(4 + p->ScreenX + CameraGetX())), 1.0f);
      EXPECT_LE(std::abs(d->posY - (float)UtilTruncToInt(2 + p->ScreenY + CameraGetY())), 1.0f);
    }
  }

  // The first harness lived in a block of its own, so its match is gone before this one uses the
  // game block.
  EffectHarness two;
  ASSERT_TRUE(two.h.Load("type = MakeDust\npos2 = 40, 0\nspacing = 0")) << two.h.s.error;
  two.h.m.ClearWarnings();
  // With spacing 0 there is no interval to test the timer against; the controller warns and still
  // raises its dust, one at pos and one at pos2.
  Game->match.roundStateTimer = 7;
  two.h.Run(two.h.m.p1);
  EXPECT_NE(two.h.m.Warnings().find("makedust spacing <= 0"), std::string::npos);
  EXPECT_EQ(two.Dusts().size(), 2u);
}

TEST(SCtrlEffects, LoadFailures) {
  // The rows cover missing required values, too few or too many numbers, and trailing text after a
  // complete pair.
  RunSCtrlLoadFails({
      {"type = ChangeAnim\nelem = 1", ""},
      {"type = RemapPal\nsource = 1, 0", ""},
      {"type = RemapPal\nsource = 1, 0 x\ndest = 1, 1", ""},
      {"type = EnvColor\nvalue = 255, 0", ""},
      {"type = EnvColor\nvalue = 1, 2, 3, 4", ""},
      {"type = GameMakeAnim\npos = 1, 2 x", ""},
      {"type = GameMakeAnim\npos = ,", ""},
      {"type = MakeDust\npos2 = 1, 2 3", ""},
  });
}

}  // namespace
