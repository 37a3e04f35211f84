// Background loading: layer kinds and their keys, group names, the clear
// colour, own and borrowed sprites and animations, and every load message.
#include <gtest/gtest.h>

#include "tests/anim/bg_fixture.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

namespace {

// Each spec gives group, number, width, height, axis and a pixel function. The sizes matter to the
// tests below: (0, 0) is 8 x 4 and serves plain layers, (1, 0) has ten rows and can become a
// floor, and (2, 0) has a single row, which a floor with two widths must refuse.
std::vector<SpriteSpec> Sprites() {
  // The result runs from 1 to 7, so no sprite holds colour 0, the one a masked layer leaves out.
  auto flat = [](int c, int r) { return 1 + (c + r) % 7; };
  return {{0, 0, 8, 4, 1, 2, flat}, {1, 0, 16, 10, 0, 0, flat}, {2, 0, 5, 1, 0, 0, flat}};
}

TEST(BGLoad, EveryLayerKindWithItsKeys) {
  BGSprites spr(Sprites());
  SetPtr unused;
  const std::string text =
      "[BGdef]\n"
      "bgclearcolor = 10, 20, 30\n"
      "[BG sky]\n"
      "type = normal\n spriteno = 0, 0\n layerno = 1\n start = 3.5, -2\n delta = 0.5, 2\n velocity = 1, -0.25\n"
      "trans = add\n alpha = 100, 50\n mask = 1\n id = 7\n tile = 1, 3\n tilespacing = 2, -1\n"
      "window = 1, 2, 30, 40\n windowdelta = 0.5, 1\n positionlink = 1\n"
      "sin.x = 10, 60, 5\n sin.y = 2, 30, 0\n"
      "[BG floor]\n"
      "type = Parallax\n spriteno = 1, 0\n width = 16, 48\n yscalestart = 50\n yscaledelta = 2\n"
      "[BG h]\n"
      "type = h\n spriteno = 2, 0\n"
      "[BG anim]\n"
      "type = anim\n actionno = 5\n tilespacing = 0, 0\n trans = sub\n mask = 1\n"
      "[BG d]\n"
      "type = dummy\n start = 4, 5\n"
      "[Begin Action 5]\n0,0, 0,0, 3\n1,0, 0,0, 3\n";
  // No animation set is passed, so the one read from [Begin Action 5] belongs to the background,
  // while the sprite archive stays the caller's. The ownership flags below record that difference.
  BGPtr bg = LoadBG(text, spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  EXPECT_EQ(bg->layers->count, 5);
  EXPECT_EQ(bg->sprites, spr.archive);
  EXPECT_EQ(bg->ownsSprites, 0);
  ASSERT_TRUE(bg->anims);
  EXPECT_EQ(bg->ownsAnims, 1);
  EXPECT_EQ(bg->ctrls, nullptr);
  EXPECT_EQ(bg->ctrlCount, 0);
  EXPECT_EQ(bg->clearColour[0], 10);
  EXPECT_EQ(bg->clearColour[2], 30);
  // Loading fills clearColour only. The colour in use keeps a red of -1, which means no clear.
  EXPECT_EQ(bg->curClearColour[0], -1);

  const BGLayer *n = Layer(bg.get(), 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->type, kBGLayerNormal);
  EXPECT_EQ(n->layerNo, 1);
  EXPECT_FLOAT_EQ(n->startX, 3.5f);
  EXPECT_FLOAT_EQ(n->startY, -2.0f);
  EXPECT_FLOAT_EQ(n->deltaX, -0.5f);  // stored negated
  EXPECT_FLOAT_EQ(n->deltaY, -2.0f);
  EXPECT_FLOAT_EQ(n->velocityX, 1.0f);
  EXPECT_FLOAT_EQ(n->velocityY, -0.25f);
  EXPECT_EQ(n->blend, kBlendAdd);
  EXPECT_EQ(n->alphaSrc, 100);
  EXPECT_EQ(n->alphaDst, 50);
  EXPECT_EQ(n->mask, 1);
  EXPECT_EQ(n->id, 7);
  EXPECT_EQ(n->tileX, 1);
  EXPECT_EQ(n->tileY, 3);
  EXPECT_EQ(n->tileSpacingX, 2);
  EXPECT_EQ(n->tileSpacingY, -1);
  EXPECT_EQ(n->spriteWidth, 8);
  EXPECT_EQ(n->spriteHeight, 4);
  EXPECT_EQ(n->imageSlot, TableFind(spr.archive->images, 0, 0));
  EXPECT_EQ(n->windowOn, 1);
  // The key lists left, top, right, bottom as 1, 2, 30, 40, while the array keeps the two
  // horizontal edges before the two vertical ones. Mixing up the orders would swap 2 and 30.
  const int window[4] = {1, 30, 2, 40};  // left, right, top, bottom
  for (int i = 0; i < 4; i++) EXPECT_EQ(n->window[i], window[i]);
  // Unlike delta, the window's delta keeps its sign.
  EXPECT_FLOAT_EQ(n->windowDeltaX, 0.5f);
  EXPECT_EQ(n->positionLink, 1);
  // The three values of a sin key are amplitude, period and phase, in that order.
  EXPECT_FLOAT_EQ(n->sinAmpX, 10.0f);
  EXPECT_FLOAT_EQ(n->sinPeriodX, 60.0f);
  EXPECT_FLOAT_EQ(n->sinPhaseX, 5.0f);
  EXPECT_FLOAT_EQ(n->sinPeriodY, 30.0f);
  EXPECT_FLOAT_EQ(n->scaleX, 1.0f);
  EXPECT_EQ(n->enabled, 1);
  EXPECT_EQ(n->visible, 1);

  const BGLayer *p = Layer(bg.get(), 1);
  EXPECT_EQ(p->type, kBGLayerParallax);
  EXPECT_EQ(p->explicitWidths, 1);
  // Both y scale keys are percentages: 50 becomes 0.5 and 2 becomes 0.02.
  EXPECT_FLOAT_EQ(p->yScaleStart, 0.5f);
  EXPECT_FLOAT_EQ(p->yScaleDelta, 0.02f);
  // The ratio is the second width over the first, 48 / 16 = 3.
  EXPECT_FLOAT_EQ(p->widthRatio, 3.0f);
  EXPECT_EQ(p->blend, kBlendNone);

  const BGLayer *h = Layer(bg.get(), 2);
  EXPECT_EQ(h->type, kBGLayerTypeH);
  EXPECT_EQ(h->spriteWidth, 5);

  const BGLayer *a = Layer(bg.get(), 3);
  EXPECT_EQ(a->type, kBGLayerAnim);
  EXPECT_EQ(a->actionNo, 5);
  ASSERT_TRUE(a->anim);
  // The instance points at the background's own set rather than at a copy, so the set must outlive
  // the layer's use of it.
  EXPECT_EQ(a->anim->set, bg->anims);
  // An animated layer has no one sprite to take a size from. Its tile step is therefore the
  // spacing alone, and raising the 0, 0 of the file to 1 keeps that step from being zero.
  EXPECT_EQ(a->spriteWidth, 0);
  EXPECT_EQ(a->tileSpacingX, 1);  // animated layers: spacing at least 1
  EXPECT_EQ(a->tileSpacingY, 1);

  const BGLayer *d = Layer(bg.get(), 4);
  EXPECT_EQ(d->type, kBGLayerDummy);
  EXPECT_FLOAT_EQ(d->startY, 5.0f);
  EXPECT_FLOAT_EQ(d->deltaX, -1.0f);  // default delta 1
}

TEST(BGLoad, LayerGroupNames) {
  BGSprites spr(Sprites());
  // A dummy layer loads without a sprite or an action, so only the group names decide the outcome
  // here.
  const std::string layer = "type = d\n";
  // [BG] and [bg sky] are layers; [BGsky], [BGdef] and [BGCtrl 1] are not.
  BGPtr bg = LoadBG("[BGdef]\n[BG]\n" + layer + "[BGsky]\n" + layer + "[bg sky]\nid = 2\n" + layer +
                        "[BGCtrl 1]\ntype = null\n",
                    spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  EXPECT_EQ(bg->layers->count, 2);
  // The second layer is [bg sky] with id 2, which also shows that [BGsky] took no place between
  // the two.
  EXPECT_EQ(Layer(bg.get(), 1)->id, 2);
  // A tab after the prefix is not counted, yet the walk takes it in its turn:
  // as many layers are read, in file order, as were counted.
  bg = LoadBG("[BGdef]\n[BG\tone]\nid = 1\n" + layer + "[BG two]\nid = 2\n" + layer, spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  // Only [BG two] is counted, which makes room for one layer. The walk meets the group with the
  // tab first and fills that place with id 1, so [BG two] is never read.
  EXPECT_EQ(bg->layers->count, 1);
  EXPECT_EQ(Layer(bg.get(), 0)->id, 1);
  // Another prefix reads its own groups only.
  bg = LoadBG("[TitleBGdef]\n[TitleBG a]\n" + layer + "[BG b]\n" + layer, spr.archive, nullptr, "TitleBG");
  ASSERT_TRUE(bg) << LibErrorText;
  EXPECT_EQ(bg->layers->count, 1);
}

TEST(BGLoad, ClearColourAndBlendKeys) {
  BGSprites spr(Sprites());
  // When debugbg is present it decides alone: 0 gives no clear and 1 gives magenta, whatever
  // bgclearcolor says. Without it bgclearcolor counts, and with neither key red is -1, the mark
  // for no clear.
  struct Case {
    const char *def;
    int r, g, b;
  } cases[] = {
      {"debugbg = 0\nbgclearcolor = 10,20,30\n", -1, 0, 0},
      {"debugbg = 1\nbgclearcolor = 10,20,30\n", 255, 0, 255},
      {"bgclearcolor = 10,20,30\n", 10, 20, 30},
      {"", -1, 0, 0},
  };
  for (const Case &c : cases) {
    BGPtr bg = LoadBG(std::string("[BGdef]\n") + c.def + "[BG]\ntype = d\n", spr.archive);
    ASSERT_TRUE(bg) << c.def;
    EXPECT_EQ(bg->clearColour[0], c.r) << c.def;
    EXPECT_EQ(bg->clearColour[1], c.g) << c.def;
    EXPECT_EQ(bg->clearColour[2], c.b) << c.def;
  }
  // The defaults are 256, 0. The add1 mode changes the second to 128 by itself, and addalpha takes
  // both numbers from the alpha key as written.
  struct Blend {
    const char *keys;
    int blend, src, dst;
  } blends[] = {
      {"alpha = 128,128\n", kBlendNone, 256, 0},  // alpha is read only with trans
      {"trans = add1\n", kBlendAddAlpha, 256, 128},
      {"trans = addalpha\nalpha = 64,192\n", kBlendAddAlpha, 64, 192},
      {"trans = default\n", kBlendDefault, 256, 0},
      {"trans = none\n", kBlendNone, 256, 0},
  };
  for (const Blend &b : blends) {
    BGPtr bg = LoadBG(std::string("[BGdef]\n[BG]\ntype = n\nspriteno = 0,0\n") + b.keys, spr.archive);
    ASSERT_TRUE(bg) << b.keys;
    EXPECT_EQ(Layer(bg.get(), 0)->blend, b.blend) << b.keys;
    EXPECT_EQ(Layer(bg.get(), 0)->alphaSrc, b.src) << b.keys;
    EXPECT_EQ(Layer(bg.get(), 0)->alphaDst, b.dst) << b.keys;
  }
  // Three window values leave the window off and its delta unread.
  BGPtr bg = LoadBG("[BGdef]\n[BG]\ntype = d\nwindow = 0,0,100\nwindowdelta = 2,2\n", spr.archive);
  ASSERT_TRUE(bg);
  // A window needs all four edges. With three the layer stays unclipped, and the 2, 2 of
  // windowdelta does not reach its fields.
  EXPECT_EQ(Layer(bg.get(), 0)->windowOn, 0);
  EXPECT_FLOAT_EQ(Layer(bg.get(), 0)->windowDeltaX, 0.0f);
}

TEST(BGLoad, MessagesOfEveryFailure) {
  BGSprites spr(Sprites());
  const std::string def = "[BGdef]\n";
  // Messages are compared whole, line breaks and tabs included. A number that is not given prints
  // as -1, so "spriteno = 5" reports 5,-1 and a layer without the key reports -1,-1.
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {"[BGdef]\n[BGCtrl 1]\ntype = null\n", "Need at least one [BG] type bg"},
      {"[BG 1]\ntype = d\n", "Can't access group BGdef"},
      {def + "[BG 1]\nspriteno = 0,0\n", "Missing type in [BG 1]"},
      {def + "[BG 1]\ntype = x\n", "Invalid type: x\n\tin [BG 1]"},
      {def + "[BG 1]\ntype = n\nspriteno = 5\n", "Invalid or missing spriteno: 5,-1\n\tin [BG 1]"},
      {def + "[BG 1]\ntype = p\n", "Invalid or missing spriteno: -1,-1\n\tin [BG 1]"},
      {def + "[BG 1]\ntype = n\nspriteno = 9,9\n", "Sprite doesn't exist: 9,9\nError in [BG 1]"},
      {def + "[BG 1]\ntype = n\nspriteno = 0,0\ntrans = glow\n", "Invalid argument: trans = glow\nin [BG 1]"},
      {def + "[BG 1]\ntype = a\n", "Missing actionno in [BG 1]"},
      {def + "[BG 1]\ntype = a\nactionno = 4\n[Begin Action 5]\n0,0, 0,0, 1\n", "Error adding anim for [BG 1]"},
      {def + "[BG 1]\ntype = a\nactionno = 4\n", "Error adding anim for [BG 1]"},  // no animations at all
      {def + "[BG 1]\ntype = p\nspriteno = 1,0\n", "Missing or invalid width or xscale for parallax in [BG 1]."},
      {def + "[BG 1]\ntype = p\nspriteno = 1,0\nwidth = 5\n",
       "Missing or invalid width or xscale for parallax in [BG 1]."},
      // One row cannot be interpolated between two widths.
      {def + "[BG 1]\ntype = p\nspriteno = 2,0\nwidth = 5,9\n", "Can't init parallax in [BG 1]."},
      {def + "[BG 1]\ntype = p\nspriteno = 1,0\nwidth = 99999999,5\n", "Can't init parallax in [BG 1]."},
      {def + "[BG 1]\ntype = d\n[BGCtrlDef]\n[BGCtrl move]\nx = 1\n",
       "\n0/1 [BGCtrl move]: Missing \"type\" parameter.\nError reading bg control data"},
      {def + "[BG 1]\ntype = d\n[BGCtrl]\ntype = wobble\n", "\nwobble: Invalid type: \nError reading bg control data"},
  };
  for (const Case &c : cases) {
    // Planting a text first shows up a failure that sets no message, or one that appends to what
    // an earlier load left behind.
    TextCopy(LibErrorText, sizeof LibErrorText, "stale");
    TextPtr text = ReadText(c.text);
    BGSet *bg = BGLoad(text.get(), "", "BG", spr.archive, nullptr);
    EXPECT_EQ(bg, nullptr) << c.text;
    // EXPECT_EQ lets the test go on, so a set that loaded against expectation is still released
    // here.
    BGSetFree(bg);
    EXPECT_STREQ(LibErrorText, c.message) << c.text;
  }
  // Without "spr" the caller must pass an archive.
  BGPtr bg = LoadBG("[BGdef]\n[BG]\ntype = d\n", nullptr);
  EXPECT_FALSE(bg);
  EXPECT_STREQ(LibErrorText, "Error: sff file must be specified");
  // A broken action group keeps the parser's message and adds its own.
  bg = LoadBG("[BGdef]\n[BG]\ntype = d\n[Begin Action 1]\n0,0\n", spr.archive);
  EXPECT_FALSE(bg);
  // The parser's wording is not fixed by this test. It checks that the loader's line is there and
  // that the whole is longer than that line, so something else must stand beside it.
  const std::string message = LibErrorText;
  EXPECT_NE(message.find("\nError loading anim."), std::string::npos) << message;
  EXPECT_GT(message.size(), std::string("\nError loading anim.").size());
}

TEST(BGLoad, OwnSpriteFileAndBorrowedAnimations) {
  TestTempDir dir;
  SprFixImage img;
  img.group = 3;
  img.number = 1;
  img.width = 4;
  img.height = 2;
  img.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  img.palette = 0;
  SprFixPalette pal;
  for (int i = 0; i < 256; i++) pal.colours.push_back(BGTestColour(i));
  // The archive is written into the temporary directory, and LoadBG is given that directory so
  // that the bare name in the spr key can be found.
  ASSERT_TRUE(WriteBytes(dir.File("stage.sff"), SprWriteV2({img}, {pal})));
  // Declared before bg, the set is destroyed after it, as a borrowed set has to outlive the
  // background that points to it.
  SetPtr anims = ParseAnim("[Begin Action 2]\n3,1, 0,0, 5\n");
  ASSERT_TRUE(anims);
  const std::string text = "[BGdef]\nspr = stage.sff\n[BG 1]\ntype = n\nspriteno = 3,1\n[BG 2]\ntype = a\nactionno = 2\n";
  BGPtr bg = LoadBG(text, nullptr, anims.get(), "BG", dir.path.c_str());
  ASSERT_TRUE(bg) << LibErrorText;
  EXPECT_EQ(bg->ownsSprites, 1);
  EXPECT_EQ(bg->ownsAnims, 0);
  EXPECT_EQ(bg->anims, anims.get());
  EXPECT_EQ(Layer(bg.get(), 0)->spriteWidth, 4);
  // The action comes from the borrowed set, but its sprites are drawn from the archive this
  // background loaded.
  EXPECT_EQ(Layer(bg.get(), 1)->anim->archive, bg->sprites);
  bg.reset();  // frees the archive it loaded, not the animations it borrowed
  EXPECT_EQ(FindAction(anims.get(), 2)->elementCount, 1);

  bg = LoadBG("[BGdef]\nspr = missing.sff\n[BG 1]\ntype = d\n", nullptr, nullptr, "BG", dir.path.c_str());
  EXPECT_FALSE(bg);
  // The message gives the name as the key wrote it, without the directory.
  EXPECT_STREQ(LibErrorText, "Error reading sprite missing.sff");

  // A compressed sprite cannot be a floor.
  img.kind = kSprRle8;
  ASSERT_TRUE(WriteBytes(dir.File("packed.sff"), SprWriteV2({img}, {pal})));
  // The sprite has two rows and both widths are given, so neither a single row nor a missing width
  // can be the cause. Only the storage kind differs from the sprite that loaded above.
  bg = LoadBG("[BGdef]\nspr = packed.sff\n[BG 1]\ntype = p\nspriteno = 3,1\nwidth = 4,8\n", nullptr, nullptr, "BG",
              dir.path.c_str());
  EXPECT_FALSE(bg);
  EXPECT_STREQ(LibErrorText, "Can't init parallax in [BG 1].");
}

TEST(BGLoad, ParallaxRowTables) {
  // With 101 rows there are 100 steps from first to last, so widths 100 to 300 grow by 2 a row and
  // row 50 is exactly 200. The pixel value restarts every 50 rows, which makes row 50 read 1 +
  // column.
  std::vector<SpriteSpec> specs = {{0, 0, 4, 101, 0, 0, [](int c, int r) { return 1 + c + (r % 50); }}};
  BGSprites spr(specs);
  // Explicit widths: each row is interpolated and sampled nearest-neighbour.
  BGPtr bg = LoadBG("[BGdef]\n[BG]\ntype = p\nspriteno = 0,0\nwidth = 100, 300\ntile = 3, 1\n", spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  BGLayer *p = Layer(bg.get(), 0);
  // Resampled rows need buffers of their own, so the layer owns them.
  EXPECT_EQ(p->rowsOwned, 1);
  // 3 is binary 11, and its lowest bit is 1.
  EXPECT_EQ(p->tileX, 1);  // the lowest bit of tile x; tile y is dropped
  EXPECT_EQ(p->tileY, 0);
  EXPECT_EQ(p->rowWidths[0], 100);
  EXPECT_EQ(p->rowWidths[50], 200);
  EXPECT_EQ(p->rowWidths[100], 300);
  // Row 50 is 200 wide over a source of 4: source column trunc(4 x / 200).
  for (int x : {0, 49, 50, 199}) EXPECT_EQ(p->rowPixels[50][x], 1 + (4 * x / 200)) << x;
  EXPECT_EQ(p->rowPixels[50][200], 0);  // padding
  // From xscale: rows keep the sprite's width and point into it.
  bg = LoadBG("[BGdef]\n[BG]\ntype = p\nspriteno = 0,0\nxscale = 1, 2\n", spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  p = Layer(bg.get(), 0);
  // These rows lie inside the sprite's pixels, so the layer must not free them and the archive has
  // to stay alive.
  EXPECT_EQ(p->rowsOwned, 0);
  EXPECT_EQ(p->explicitWidths, 0);
  EXPECT_EQ(p->rowWidths[70], 4);
  // Here the ratio comes from the two xscale values, 2 / 1.
  EXPECT_FLOAT_EQ(p->widthRatio, 2.0f);
  // Column 1 of row 70 holds 1 + 1 + 70 % 50 = 22, the sprite's own pixel without resampling.
  EXPECT_EQ(p->rowPixels[70][1], 1 + 1 + 20);
}

}  // namespace
