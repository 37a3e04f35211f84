// Palette groups and palette effects on the pixels of a fixture sprite drawn
// to a small RGB565 target: a timed effect's frames and its reset, the sine,
// two inverts in one frame, the whole-screen effect beside the grouped
// palettes, a palette grouped under two owners, saturating sums, and the
// order of a rebuild.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/players/players_fixture.h"
#include "tests/support/sprwrite.h"

namespace {

constexpr uint16_t kGrey = 0x8410;
constexpr PalColour kBase = {100, 120, 140, 0};  // colour 1, the sprite's one pixel

// Players 1 to 32 take a bit of words[1] and 33 to 64 one of words[2], so 1 and 33 both give the
// value 1, in different words. words[0] stays zero; the rebuild test finds the stage and fight
// screen owners there. n must be at least 1, or the shift count is negative.
PalOwnerMask PlayerMask(int n) {
  PalOwnerMask m{};
  m.words[n <= 32 ? 1 : 2] = 1u << ((n - 1) % 32);
  return m;
}

// A zeroed PalFX is not neutral, as 256 stands for a factor of one in these fields. The duration
// stays 0, so the effect does nothing until a test sets one.
PalFX Neutral() {
  PalFX e{};
  e.color = 256;
  e.mul[0] = e.mul[1] = e.mul[2] = 256;
  return e;
}

// The palette is black but for colour 1, so the one drawn pixel shows what the effects made of
// kBase. pal points into the archive and is valid no longer than that.
struct PaletteScope : CharScope {
  ScreenTarget *target = nullptr;
  SprArchive *sprites = nullptr;
  PalRecord *pal = nullptr;
  int slot = -1;
  // Set when this scope created the global block, so that the destructor leaves an earlier one
  // alone.
  bool ownGlobal = false;

  PaletteScope() {
    SprFixImage image;
    image.width = image.height = 1;
    image.pixels = {1};
    image.palette = 0;
    SprFixPalette palette;
    palette.colours.assign(256, PalColour{0, 0, 0, 0});
    palette.colours[1] = kBase;
    EXPECT_TRUE(WriteBytes(dir.File("p.sff"), SprWriteV2({image}, {palette})));
    sprites = SprArchiveLoad("p.sff");
    target = ScreenTargetCreate(4, 4);
    EXPECT_TRUE(sprites && target);
    slot = TableFind(sprites->images, 0, 0);
    for (auto [s, p] : TableUsed<PalRecord>(sprites->palettes)) pal = pal ? pal : p;
    EXPECT_NE(pal, nullptr);
    ScreenTargetSelect(target);
    if (!PalGlobal) ownGlobal = PalGlobalEffectCreate() != 0;
    Game->objects.palGroups = (PalGroupArray *)calloc(1, sizeof(PalGroupArray));
  }
  // The groups go first because their entries point at palettes in the archive freed below. A
  // global block made elsewhere outlives the scope, so it is reset and run through an empty frame.
  // The target is deselected before it is freed, or the selection would dangle.
  ~PaletteScope() {
    PalFXGroupClear();
    if (PalGlobal) {
      PalGlobalEffectReset();
      PalGlobalEffectBeginFrame();
      PalGlobalEffectEndFrame();
    }
    if (ownGlobal) PalGlobalEffectFree();
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
    SprArchiveFree(sprites);
  }

  // One frame as the game loop runs it: the per-frame reset, the effects,
  // then the sprite drawn; the pixel it left.
  struct Applied {
    PalFX *effect;
    PalOwnerMask mask;
    // Nonzero sends the effect to the global block, and the tests then pass an empty mask; zero
    // sends it to the palettes grouped under mask.
    int wholeScreen;
  };
  // The reset must come first: effects are summed into a palette, so the last frame's sums would
  // still count. Effects are passed by pointer, so their time and duration run on from one call to
  // the next. The pixel is read before the frame is closed.
  uint16_t Frame(const std::vector<Applied> &effects) {
    PalFXGroupResetAll();
    for (const Applied &a : effects) PalFXApply(a.effect, a.mask, a.wholeScreen, 1);
    PalGlobalEffectBeginFrame();
    ScreenClear(kGrey);
    BlitDrawNormal(sprites, slot, 0, 0);
    const SDL_Surface *s = ScreenTargetSurface(target, 0);
    const uint16_t pixel = ((const uint16_t *)s->pixels)[0];
    PalGlobalEffectEndFrame();
    return pixel;
  }
};

uint16_t Pack(int r, int g, int b) {
  return (uint16_t)PalPack565(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}
const uint16_t kBasePixel = Pack(kBase.r, kBase.g, kBase.b);

TEST(PalGroup, ATimedEffectAppliesOnItsFramesAndResetsAfter) {
  PaletteScope s;
  const PalOwnerMask mask = PlayerMask(1);
  ASSERT_EQ(PalFXGroupAdd(s.pal, mask), 1);
  EXPECT_EQ(s.Frame({}), kBasePixel);
  PalFX e = Neutral();
  e.duration = 10;
  e.add[0] = 40;
  std::string frames;
  // Duration 10 covers frames 1 to 10, where red is 100 + 40 = 140. Frame 11 is back at the base
  // colour, and frame 12 shows that it stays there. A '?' marks a pixel that is neither.
  for (int frame = 1; frame <= 12; frame++) {
    const uint16_t pixel = s.Frame({{&e, mask, 0}});
    frames += pixel == Pack(140, 120, 140) ? 'x' : pixel == kBasePixel ? '.' : '?';
  }
  EXPECT_EQ(frames, "xxxxxxxxxx..");
  EXPECT_EQ(e.duration, 0) << "an ended effect is neutral";
  EXPECT_EQ(e.resetPending, 0) << "its reset was taken on the frame after";
}

TEST(PalGroup, ASineSwingsTheAddedValueBothWays) {
  PaletteScope s;
  const PalOwnerMask mask = PlayerMask(2);
  PalFXGroupAdd(s.pal, mask);
  PalFX e = Neutral();
  e.duration = -1;
  e.sinAdd[0] = e.sinAdd[1] = e.sinAdd[2] = 50;
  e.period = 60;
  int low = INT_MAX, high = INT_MIN;
  uint16_t top = 0, bottom = 0;
  // One full period. A quarter in, at t = 15, the sine is 1 and adds 50, giving 150, 170, 190; at
  // t = 45 it is -1. ownEffect keeps its sums until the next frame's reset, so it can be read
  // after Frame.
  for (int t = 0; t < 60; t++) {
    const uint16_t pixel = s.Frame({{&e, mask, 0}});
    low = std::min(low, s.pal->ownEffect.addR);
    high = std::max(high, s.pal->ownEffect.addR);
    if (t == 15) top = pixel;
    if (t == 45) bottom = pixel;
  }
  EXPECT_EQ(high, 50);
  // The trough may fall just short of -50 once it is an integer, so -49 passes too.
  EXPECT_GE(low, -50);
  EXPECT_LE(low, -49);
  EXPECT_EQ(top, Pack(150, 170, 190));
  EXPECT_EQ(e.time, 60);
  EXPECT_NE(bottom, kBasePixel);
}

TEST(PalGroup, TwoInvertsInOneFrameCancel) {
  PaletteScope s;
  const PalOwnerMask mask = PlayerMask(1);
  PalFXGroupAdd(s.pal, mask);
  PalFX a = Neutral(), b = Neutral();
  a.duration = b.duration = -1;
  a.invertAll = b.invertAll = 1;
  EXPECT_EQ(s.Frame({{&a, mask, 0}}), Pack(255 - kBase.r, 255 - kBase.g, 255 - kBase.b));
  // One invert gives 155, 135, 115 and the second turns that back. If the invert of the frame
  // before were carried over, three would leave the pixel inverted.
  EXPECT_EQ(s.Frame({{&a, mask, 0}, {&b, mask, 0}}), kBasePixel);
}

TEST(PalGroup, TheScreenEffectAndThePlayersNeverMeet) {
  PaletteScope s;
  const PalOwnerMask mask = PlayerMask(1);
  PalFXGroupAdd(s.pal, mask);
  PalFX screen = Neutral(), own = Neutral();
  screen.duration = 2;
  screen.add[0] = screen.add[1] = screen.add[2] = 30;
  own.duration = -1;
  own.add[2] = -100;
  // The screen's effect goes through the global block only.
  EXPECT_EQ(s.Frame({{&screen, PalOwnerMask{}, 1}}), Pack(130, 150, 170));
  EXPECT_NE(s.pal->flags & kPalIdentity, 0u);
  EXPECT_EQ(PalEffectEqual(&s.pal->ownEffect, &PalEffectIdentity), 1);
  // An ended screen effect holds the block until its reset frame.
  s.Frame({{&screen, PalOwnerMask{}, 1}});
  // Duration 2 is used up by the first two frames. After the third the block still holds 30, and
  // the fourth finds it at identity, whereas a grouped palette is back on the frame right after
  // its last.
  s.Frame({{&screen, PalOwnerMask{}, 1}});
  EXPECT_EQ(PalGlobal->current.addR, 30);
  EXPECT_EQ(s.Frame({{&screen, PalOwnerMask{}, 1}}), kBasePixel);
  EXPECT_EQ(PalEffectEqual(&PalGlobal->current, &PalEffectIdentity), 1);
  // The player's effect changes only its palette.
  EXPECT_EQ(s.Frame({{&screen, PalOwnerMask{}, 1}, {&own, mask, 0}}), Pack(100, 120, 40));
  EXPECT_EQ(PalEffectEqual(&PalGlobal->current, &PalEffectIdentity), 1);
  EXPECT_EQ(s.pal->ownEffect.addB, -100);
}

TEST(PalGroup, APaletteIsGroupedOncePerOwnerAndTakesEachOwnersEffect) {
  PaletteScope s;
  const PalOwnerMask one = PlayerMask(1), two = PlayerMask(33);
  EXPECT_EQ(PalFXGroupAdd(s.pal, one), 1);
  // A repeated add reports success yet leaves one entry, so an effect is not summed twice for the
  // same palette and owner.
  EXPECT_EQ(PalFXGroupAdd(s.pal, one), 1);
  EXPECT_EQ(Game->objects.palGroups->count, 1);
  EXPECT_EQ(PalFXGroupAdd(s.pal, two), 1);
  EXPECT_EQ(Game->objects.palGroups->count, 2);
  EXPECT_EQ(PalFXGroupAdd(nullptr, one), 0);
  PalFX a = Neutral(), b = Neutral();
  a.duration = b.duration = -1;
  a.add[0] = 10;
  b.add[0] = 20;
  EXPECT_EQ(s.Frame({{&a, one, 0}, {&b, two, 0}}), Pack(130, 120, 140));
  PalFXGroupRemoveByMask(one);
  EXPECT_EQ(Game->objects.palGroups->count, 1);
  EXPECT_EQ(s.Frame({{&a, one, 0}, {&b, two, 0}}), Pack(120, 120, 140));
}

TEST(PalGroup, ContentValuesSaturateInThePalettesEffect) {
  PaletteScope s;
  const PalOwnerMask mask = PlayerMask(1);
  PalFXGroupAdd(s.pal, mask);
  PalFX a = Neutral();
  a.duration = -1;
  // Applied twice in the frame below, this sums to 4000000000, past INT_MAX. Wrapping would flip
  // the sign and turn full red dark.
  a.add[0] = 2000000000;
  a.add[1] = -2000000000;
  a.color = INT_MAX;
  const uint16_t pixel = s.Frame({{&a, mask, 0}, {&a, mask, 0}});
  EXPECT_EQ(s.pal->ownEffect.addR, INT_MAX);
  EXPECT_EQ(s.pal->ownEffect.addG, INT_MIN);
  EXPECT_EQ(s.pal->ownEffect.colour, INT_MAX);
  EXPECT_EQ(pixel & 0xF800, 0xF800) << "red stays full";
}

TEST(PalGroup, ARebuildGroupsEachOwnersSetsInOrder) {
  PaletteScope s;
  GameVars &g = *Game;
  // One palette per set, so the entries show the order.
  std::vector<SprArchive *> sets;
  for (int i = 0; i < 6; i++) {
    SprArchive *set = SprArchiveCreate(0, 1);
    PalRecord rec{};
    static PalColour colours[2] = {};
    PalInit(&rec, 2, colours, 0);
    SprArchiveAddPal(set, &rec, 1, i);
    sets.push_back(set);
  }
  Player player{};
  player.PalOwner = PlayerMask(1);
  player.Sprites = sets[0];
  // Slots count from 1, so entry 0 is unused; the null in slot 2 is an empty slot the rebuild has
  // to pass over.
  Player *table[3] = {nullptr, &player, nullptr};
  g.players.players = table;
  g.players.slotCount = 2;
  BGSet bg{};
  bg.sprites = sets[1];
  g.stageBG = &bg;
  g.fightDef.sprites = sets[2];
  g.fightDef.fightfxSprites = sets[3];
  g.teammateFaces[1].faces[2] = sets[4];
  Font font{};
  font.glyphs = sets[5];
  g.fightDef.fonts[3] = &font;
  PalFXGroupAdd(s.pal, PlayerMask(7));
  PalFXGroupRebuild();
  const PalGroupArray &a = *g.objects.palGroups;
  ASSERT_EQ(a.count, 6) << "the entries of the last match are gone";
  EXPECT_GE(a.capacity, 64);
  // The left number is words[0], the kind of owner, and the right words[1], the player bits. The
  // fight screen owner appears twice: for its own sprites and, after the fightfx set, for the
  // teammate faces.
  const uint32_t words[6][2] = {{0, 1}, {kPalOwnerStageBG, 0}, {kPalOwnerFightScreen, 0}, {kPalOwnerFightFX, 0},
                                {kPalOwnerFightScreen, 0}, {kPalOwnerFightFonts, 0}};
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.entries[i].pal, TableGet<PalRecord>(sets[i]->palettes, 0));
    EXPECT_EQ(a.entries[i].owner.words[0], words[i][0]);
    EXPECT_EQ(a.entries[i].owner.words[1], words[i][1]);
  }
  EXPECT_EQ(g.debug.stageBGPalettes, 1);
  PalFXGroupClear();
  EXPECT_EQ(a.entries, nullptr);
  EXPECT_EQ(a.count, 0);
  // These globals point at locals of this test, so they are detached before the locals go out of
  // scope and the sets are freed.
  g.players.players = nullptr;
  g.players.slotCount = 0;
  g.stageBG = nullptr;
  g.fightDef = FightDef{};
  g.teammateFaces[1] = TeammateFaces{};
  for (SprArchive *set : sets) SprArchiveFree(set);
}

}  // namespace
