// Explods and screen elements on a small RGB565 target, each frame compared
// with direct draws of the same images: sprite, text and animation elements,
// an explod with its shadow and reflection, and a layer-0 explod sorted into
// the priority sprite layer by its sprite priority.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/anim/anim_fixture.h"
#include "tests/players/players_fixture.h"
#include "tests/support/fontwrite.h"
#include "tests/support/sprwrite.h"

namespace {

// The target is 96 x 64 and kGrey is 16, 32, 16 in RGB565, a colour neither test sprite contains.
// A pixel that no longer equals kGrey therefore counts as drawn.
constexpr int kW = 96, kH = 64;
constexpr uint16_t kGrey = 0x8410;

using Frame = std::vector<uint16_t>;

// The player comes from calloc, so it has to go back through free; delete would not match the
// allocation.
struct PlayerFree {
  void operator()(Player *p) const { free(p); }
};

// Sprite (0,0): 4 x 3 red with a green top-right pixel, so any flip shows;
// sprite (1,0): 2 x 2 blue. Action 7 shows (0,0) offset (2,1) for 3 ticks,
// then (1,0) for 4; action 8 shows (0,0) for ever.
struct PixelScope : CharScope {
  ScreenTarget *target = nullptr;
  SprArchive *sprites = nullptr;
  SetPtr anims = ParseAnim("[Begin Action 7]\n0,0, 2,1, 3\n1,0, 0,0, 4\n[Begin Action 8]\n0,0, 0,0, -1\n");
  Font *font = nullptr;
  // Zeroed memory stands in for a set-up player: fields the constructor leaves alone stay 0.
  std::unique_ptr<Player, PlayerFree> p1{(Player *)calloc(1, sizeof(Player))};
  // Indices into the archive's image table for sprites (0,0) and (1,0). The direct draws take
  // these slots, not group and number.
  int slot0 = -1, slot1 = -1;

  PixelScope() {
    if (!VideoSineTable) VideoBuildSineTable();
    SprFixImage a;
    a.width = 4;
    a.height = 3;
    // Pixels run row by row, 4 to a row, so the fourth value is x 3, y 0: the one pixel using
    // palette entry 2.
    a.pixels = {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    a.palette = 0;
    SprFixImage b;
    b.group = 1;
    b.width = b.height = 2;
    b.pixels.assign(4, 3);
    b.palette = 0;
    SprFixPalette palette;
    palette.colours.assign(256, PalColour{0, 0, 0, 0});
    palette.colours[1] = PalColour{255, 0, 0, 0};
    palette.colours[2] = PalColour{0, 255, 0, 0};
    palette.colours[3] = PalColour{0, 0, 255, 0};
    // The archive is written under dir but loaded by its bare name, so relative paths have to
    // resolve there. The checks are EXPECT because gtest's ASSERT macros return from the function
    // and cannot be used in a constructor.
    EXPECT_TRUE(WriteBytes(dir.File("e.sff"), SprWriteV2({a, b}, {palette})));
    sprites = SprArchiveLoad("e.sff");
    std::string error;
    EXPECT_EQ(FontWriteBuiltIn(dir.path, &error), 1) << error;
    font = FontLoadFile("font/f-4x6.def", 0);
    target = ScreenTargetCreate(kW, kH);
    EXPECT_TRUE(sprites && anims && font && target);
    slot0 = TableFind(sprites->images, 0, 0);
    slot1 = TableFind(sprites->images, 1, 0);
    // Drawing, clearing and grabbing all work on this target, so it is selected before the first
    // clear.
    ScreenTargetSelect(target);
    ScreenClear(kGrey);
    GameVars &g = *Game;
    g.config.playerPalMax = 4;
    g.config.drawShadows = 1;
    g.match.pauseIndex = kPauseNone;
    g.stage.coord.scaleX = 1.0f;
    g.motif.coord.scaleX = 1.0f;
    // Two separate pools: Create fills explods, while the fight-screen elements are counted in
    // sysExplods.
    g.explods = ExplodPoolCreate(8, nullptr);
    g.sysExplods = ExplodPoolCreate(8, nullptr);
    // The fight screen and its effects share one set of actions and one archive. These pointers
    // are only borrowed: anims belongs to this scope's SetPtr, and the destructor frees the
    // sprites and font.
    g.fightDef.fightfxAnims = g.fightDef.anims = anims.get();
    g.fightDef.fightfxSprites = g.fightDef.sprites = sprites;
    g.fightDef.fightfxScale = 1.0f;
    g.fightDef.fonts[0] = font;
    p1->Id = 1;
    p1->Facing = 1;
    p1->Active = 1;
  }
  ~PixelScope() {
    GameVars &g = *Game;
    ExplodPoolFree(g.explods);
    ExplodPoolFree(g.sysExplods);
    g.explods = g.sysExplods = nullptr;
    // Drops the borrowed pointers while their owners still exist; anims is destroyed only after
    // this body, with the other members.
    g.fightDef = FightDef{};
    // The target is deselected before it is freed, so no later draw goes to released memory.
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
    FontFree(font);
    SprArchiveFree(sprites);
  }

  Frame Grab() const {
    SDL_Surface *s = ScreenTargetSurface(target, 0);
    Frame f;
    // The pitch is in bytes and may include padding, so half of it is the step between rows in
    // pixels. The copy drops the padding, which lets the tests index a frame as y * kW + x.
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) f.push_back(((const uint16_t *)s->pixels)[y * (s->pitch / 2) + x]);
    return f;
  }
  // The rows where two frames differ, as '.' (grey), 'a' (first) and 'b'.
  static std::string Diff(const Frame &a, const Frame &b) {
    std::string out;
    for (int y = 0; y < kH; y++) {
      std::string row;
      bool differs = false;
      for (int x = 0; x < kW; x++) {
        const uint16_t p = a[y * kW + x], q = b[y * kW + x];
        differs |= p != q;
        // '=' marks a drawn pixel that is equal in both frames. Where both frames drew but in
        // different colours, the mark is 'a'.
        row += p == q ? (p == kGrey ? '.' : '=') : p == kGrey ? 'b' : 'a';
      }
      // The text stops at 48 columns but the comparison covers all 96, so a listed row may show no
      // 'a' or 'b' when its difference lies further right.
      if (differs) out += std::to_string(y) + " " + row.substr(0, 48) + "\n";
    }
    return out;
  }
  static int Changed(const Frame &f) {
    int n = 0;
    for (uint16_t p : f) n += p != kGrey;
    return n;
  }
  // What the draw put on a clear screen.
  template <typename Draw>
  Frame Drawn(Draw draw) {
    // Clearing first makes each frame independent of the one before, so two calls can be compared
    // directly.
    ScreenClear(kGrey);
    draw();
    return Grab();
  }

  // Runs Explod from the lines on p1 (the fight screen's action 7): the new record.
  Explod *Create(const std::string &lines) {
    TextPtr text = ReadText("[G]\nanim = F7\n" + lines);
    TxtParseFindGroup(text.get(), "G");
    SCtrlExplodParams b{};
    EXPECT_TRUE(SCtrlExplodParse(&b, text.get(), nullptr, 0)) << lines;
    StateRelations relations{};
    // An unchanged count after the controller ran means no explod was made, and the result is then
    // null.
    const int before = Game->explods->activeCount;
    ExplodCtrlCreate(p1.get(), &b, &relations);
    SCtrlExplodFree(&b);
    if (Game->explods->activeCount == before) return nullptr;
    // Takes the active record with the highest index. That is the new one for certain when the
    // pool was empty before the call.
    for (int i = Game->explods->capacity - 1; i >= 0; i--)
      if (Game->explods->records[i].active) return &Game->explods->records[i];
    return nullptr;
  }
};

// A fight-screen element showing at (x, y) from the element's coordinates.
ElemDef Elem(int kind, int ref, int subRef, int x, int y) {
  ElemDef d{};
  d.kind = kind;
  d.ref = ref;
  d.subRef = subRef;
  // One tick of display: the sprite and text tests expect such an element to be drawn and leave no
  // explod behind.
  d.displayTime = 1;
  d.scaleX = d.scaleY = 1.0f;
  // All four edges at -1 leave the element uncut; a test that wants a window overwrites them.
  d.windowX1 = d.windowX2 = d.windowY1 = d.windowY2 = -1;
  d.offsetX = x;
  d.offsetY = y;
  d.fontAlign = 1;
  d.colorR = d.colorG = d.colorB = 256;
  d.elemId = 9;
  return d;
}

TEST(ElemPixels, SpriteElementsDrawAsTheScaleBlitter) {
  PixelScope s;
  struct Case {
    const char *what;
    float motifScale;
    int facing, vFacing;
    float x, y, sx, sy;
  };
  // x, y, sx and sy are what the direct draw needs for the same picture. A motif scale of 2 turns
  // offset (10, 12) into (20, 24) and doubles the sprite; a facing of -1 negates the scale and
  // keeps the position.
  const Case cases[] = {
      {"plain", 1.0f, 1, 1, 10, 12, 1, 1},
      {"facing -1", 1.0f, -1, 1, 10, 12, -1, 1},
      {"vfacing -1", 1.0f, 1, -1, 10, 12, 1, -1},
      {"motif scale 2", 2.0f, 1, 1, 20, 24, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Game->motif.coord.scaleX = c.motifScale;
    ElemDef d = Elem(kElemSprite, 0, 0, 10, 12);
    d.facing = c.facing;
    d.vFacing = c.vFacing;
    const Frame shown = s.Drawn([&] { EXPECT_EQ(ElemDrawFightOnce(&d, -1, 0, 0), -1); });
    const Frame direct = s.Drawn([&] { BlitDrawNormalScale(s.sprites, s.slot0, c.x, c.y, c.sx, c.sy); });
    // Two empty frames would also be equal, so the direct draw must have left something.
    EXPECT_GT(PixelScope::Changed(direct), 0);
    EXPECT_EQ(shown, direct);
    EXPECT_EQ(Game->sysExplods->activeCount, 0) << "a sprite lives one frame";
  }
}

TEST(ElemPixels, AWindowCutsTheElementAndIsGivenBack) {
  PixelScope s;
  ElemDef d = Elem(kElemSprite, 0, 0, 10, 12);
  d.windowX1 = 0, d.windowY1 = 0, d.windowX2 = 11, d.windowY2 = 13;  // edges inclusive
  const Frame shown = s.Drawn([&] { ElemDrawFightOnce(&d, -1, 0, 0); });
  // The expected frame is drawn uncut and then masked by hand, so it does not depend on the window
  // being tested.
  Frame direct = s.Drawn([&] { BlitDrawNormalScale(s.sprites, s.slot0, 10, 12, 1, 1); });
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (x > 11 || y > 13) direct[y * kW + x] = kGrey;
  // The sprite covers x 10 to 13 and y 12 to 14. Up to the inclusive edges 11 and 13 that leaves 2
  // x 2 pixels.
  EXPECT_EQ(PixelScope::Changed(direct), 4);
  EXPECT_EQ(shown, direct);
  // The whole screen is drawable again: a clear reaches every pixel, and so
  // does a draw outside the window.
  ScreenClear(0);
  const Frame cleared = s.Grab();
  EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0), kW * kH);
  ScreenClear(kGrey);
  BlitDrawNormalScale(s.sprites, s.slot0, 40, 40, 1, 1);
  // The whole 4 x 3 sprite, nothing cut.
  EXPECT_EQ(PixelScope::Changed(s.Grab()), 12);
}

TEST(ElemPixels, TextElementsDrawAsTheFont) {
  PixelScope s;
  struct Case {
    const char *what;
    float motifScale;
    int align;
    float x, y, scale;
  };
  const Case cases[] = {
      {"left", 1.0f, 1, 5, 20, 1},
      {"centred", 1.0f, 0, 40, 20, 1},
      {"motif scale 2", 2.0f, -1, 80, 40, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Game->motif.coord.scaleX = c.motifScale;
    // The table holds final screen positions, so the element gets them divided by the motif scale:
    // 80 and 40 at scale 2 become offset (40, 20).
    ElemDef d = Elem(kElemText, 0, 0, (int)(c.x / c.motifScale), (int)(c.y / c.motifScale));
    d.fontAlign = c.align;
    TextCopy(d.text, sizeof d.text, "Hi 7");
    const Frame shown = s.Drawn([&] { EXPECT_EQ(ElemDrawFightOnce(&d, -1, 0, 0), -1); });
    const Frame direct =
        s.Drawn([&] { FontDrawText("Hi 7", s.font, c.x, c.y, c.scale, c.scale, c.align, 0, 256, 256, 256); });
    EXPECT_GT(PixelScope::Changed(direct), 0);
    EXPECT_EQ(shown, direct);
  }
}

TEST(ElemPixels, AnimationElementsShowTheirActionsElements) {
  PixelScope s;
  ElemDef d = Elem(kElemAnim, 7, 0, 40, 10);
  // With this display time the element lives on as an explod, and the draw returns its pool index
  // instead of -1.
  d.displayTime = kElemDisplayAnim;
  ExplodPool *pool = Game->sysExplods;
  int i = -1;
  const Frame first = s.Drawn([&] { i = ElemDrawFightOnce(&d, -1, 0, 0); });
  ASSERT_GE(i, 0);
  // The element's (40, 10) plus the action's offset (2, 1) gives (42, 11).
  EXPECT_EQ(first, s.Drawn([&] { BlitDrawNormal(s.sprites, s.slot0, 42, 11); })) << "the first element at once";
  // The element's three ticks run out; the next frame shows the second one.
  for (int t = 0; t < 3; t++) ExplodUpdate(pool, i);
  // Drawing the same definition again must return the same index: the running explod is reused,
  // not restarted or doubled.
  const Frame later = s.Drawn([&] { EXPECT_EQ(ElemDrawFightOnce(&d, -1, 0, 0), i); });
  const Frame direct = s.Drawn([&] { BlitDrawNormal(s.sprites, s.slot1, 40, 10); });
  EXPECT_GT(PixelScope::Changed(direct), 0);
  EXPECT_EQ(later, direct);
  EXPECT_EQ(pool->activeCount, 1);
}

TEST(ExplodPixels, ShadowReflectionAndBodyAsTheBlitters) {
  PixelScope s;
  StageDef &stage = Game->stage;
  stage.shadowIntensity = 128;
  stage.shadowColor = ScreenMapRGB(0, 0, 64);
  stage.shadowYScale = 0.5f;
  stage.reflectionIntensity = 128;
  Game->stageZOffset.current = 40;
  struct Case {
    const char *what;
    int facing;
    // x is where the blitters put the sprite and hx its horizontal scale. The action's offset of 2
    // follows the facing: 30 + 2 = 32 to the right, 30 - 2 = 28 to the left.
    float x, hx;
    int flips;
  };
  // At stage (30, 30): the element's offset (2, 1) puts the sprite's corner
  // 9 above the floor line at 40.
  const Case cases[] = {
      {"facing right", 1, 32, 1, 0},
      {"facing left", -1, 28, -1, kAnimFlipH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int i = ExplodAddAnim(Game->explods, s.anims.get(), s.sprites, 7, 0);
    ASSERT_GE(i, 0);
    Explod &e = Game->explods->records[i];
    e.stageSpace = 1;
    e.posX = e.posY = 30;
    e.removeTime = -1;
    e.shadowColor = kExplodStageShadow;
    if (c.facing < 0) e.flip = kExplodFlipH;
    e.layer = 1;
    // The update comes after the fields are set and before the first draw, so the frame shows the
    // explod with these values.
    ExplodUpdate(Game->explods, i);
    const Frame shown = s.Drawn([&] {
      ExplodDrawShadows(Game->explods);
      ExplodDrawLayer(Game->explods, 1);
    });
    // The order matters where images overlap: reflection, then shadow, then the body on top. The
    // body's corner is at 30 + 1 = 31, so the reflection starts from 40 + 9 = 49.
    const Frame direct = s.Drawn([&] {
      // Reflection: mirrored about the floor line at half alpha.
      BlitDrawAddAlphaRotate1(s.sprites, s.slot0, c.x, 49, 0, c.hx, -1, 128, 128);
      // Shadow: upside down, half height, from 40 + 9 / 2 upwards.
      BlitDrawShadowRotate(s.sprites, s.slot0, c.x, 44, 0, c.hx, -1, 1, 0.5f, stage.shadowColor);
      // The shadow takes two passes at the same place and scale, first in the stage's colour, then
      // as an alpha draw of the sprite.
      BlitDrawAddAlphaRotate(s.sprites, s.slot0, c.x, 44, 0, c.hx, -1, 1, 0.5f, 0, 128);
      AnimBlitSprite(s.sprites, s.slot0, (int)c.x, 31, c.flips, kBlendDefault, 256, 0);
    });
    EXPECT_EQ(shown, direct) << PixelScope::Diff(shown, direct);
    // Both images fall below the floor line.
    int below = 0;
    for (int y = 41; y < kH; y++)
      for (int x = 0; x < kW; x++) below += direct[y * kW + x] != kGrey;
    // The full-size reflection alone is 4 x 3 = 12 pixels, so a frame without it cannot pass by
    // matching an equally empty one.
    EXPECT_GE(below, 12);
    // Empties the pool so that the next case draws only its own explod.
    ExplodPoolClear(Game->explods);
  }
}

TEST(ExplodPixels, LayerZeroSortsIntoThePrioritySpriteLayer) {
  PixelScope s;
  SprLayer *layer = SprLayerCreate(16);
  ASSERT_TRUE(layer);
  // The engine's own layer is kept aside and put back at the end, before the test's layer is
  // freed, so the game never holds a dangling pointer.
  SprLayer *const engineLayer = Game->objects.spriteLayer;
  Game->objects.spriteLayer = layer;
  Explod *e = s.Create("postype = left\npos = 20, 20\nsprpriority = 3");
  ASSERT_TRUE(e);
  ASSERT_EQ(e->layer, 0);
  ExplodUpdate(Game->explods, 0);
  // The sprite's corner: the explod's truncated position plus the action's offset (2, 1).
  const int x = UtilTruncToInt(e->posX) + 2, y = UtilTruncToInt(e->posY) + 1;
  // Blue squares queued in front of and behind it, over its corner.
  const auto queue = [&](int priority, int at) {
    SprLayerReq r{};
    r.priority = priority;
    r.archive = s.sprites;
    r.imageSlot = s.slot1;
    r.x = at;
    r.y = y;
    r.kind = kSprLayerPlain;
    r.trans = kBlendDefault;
    r.alphaSrc = 256;
    r.scaleX = r.scaleY = 1.0f;
    SprLayerAdd(layer, &r);
  };
  ScreenClear(kGrey);
  // Queued in the order 4, 2, 3, so the right picture can only come from sorting by priority, not
  // from the order of arrival.
  queue(4, x + 2);
  queue(2, x);
  ExplodDrawLayer(Game->explods, 0);
  EXPECT_EQ(PixelScope::Changed(s.Grab()), 0) << "queued, not drawn";
  EXPECT_EQ(layer->requests->count, 3);
  SprLayerDraw(layer);
  const Frame shown = s.Grab();
  // Back to front by priority 2, 3, 4. The 2 x 2 square at x disappears under the 4 x 3 sprite,
  // while the one at x + 2 covers its two right columns in the top two rows, green pixel included.
  const Frame direct = s.Drawn([&] {
    BlitDrawNormal(s.sprites, s.slot1, x, y);
    BlitDrawNormal(s.sprites, s.slot0, x, y);
    BlitDrawNormal(s.sprites, s.slot1, x + 2, y);
  });
  EXPECT_EQ(shown, direct);
  // Layer 2 (ontop) takes it off the layer: drawn at once.
  SprLayerReset(layer);
  TextPtr text = ReadText("[G]\nontop = 1\n");
  TxtParseFindGroup(text.get(), "G");
  SCtrlExplodParams b{};
  ASSERT_TRUE(SCtrlExplodParse(&b, text.get(), nullptr, 1));
  StateRelations relations{};
  // Changes the existing record in place, so e still points at the explod and shows its new layer.
  ExplodCtrlModify(s.p1.get(), &b, &relations);
  SCtrlExplodFree(&b);
  ASSERT_EQ(e->layer, 2);
  const Frame onTop = s.Drawn([&] { ExplodDrawLayer(Game->explods, 2); });
  EXPECT_EQ(layer->requests->count, 0);
  EXPECT_EQ(onTop, s.Drawn([&] { BlitDrawNormal(s.sprites, s.slot0, x, y); }));
  Game->objects.spriteLayer = engineLayer;
  SprLayerFree(layer);
}

}  // namespace
