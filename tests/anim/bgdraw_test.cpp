// Background update and drawing: positions from the camera, time, links and
// sines; the clear colour and layer groups; tiling in both directions with
// spacing; windows; and layers whose numbers make naive walks run away.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tests/anim/bg_fixture.h"

namespace {

constexpr int kW = 320, kH = 240;

// Sprite (0, 0): 100 x 4, index 1 + column. (1, 0): 1 x 1 of index 9.
// (2, 0): 4 x 10, index 1 + row. (3, 0): 2 x 2 of index 5. (4, 0): 400 x 300 of index 3.
std::vector<SpriteSpec> Sprites() {
  return {{0, 0, 100, 4, 0, 0, [](int c, int) { return 1 + c; }},
          {1, 0, 1, 1, 0, 0, [](int, int) { return 9; }},
          {2, 0, 4, 10, 0, 0, [](int, int r) { return 1 + r; }},
          {3, 0, 2, 2, 0, 0, [](int, int) { return 5; }},
          {4, 0, 400, 300, 0, 0, [](int, int) { return 3; }}};
}

std::string Def() { return "[BGdef]\n"; }

TEST(BGUpdate, PositionsFromCameraTimeLinksAndSines) {
  SlotArchive slots(1);
  BGPtr bg = LoadBG(Def() +
                        "[BG 0]\ntype = d\n"                                 // delta 1
                        "[BG 1]\ntype = d\ndelta = 0, 0\nstart = 7, 8\n"     // fixed on screen
                        "[BG 2]\ntype = d\ndelta = 0.5, 0.25\n"              // half speed
                        "[BG 3]\ntype = d\ndelta = 0,0\nvelocity = 1, -2\n"  // drift
                        "[BG 4]\ntype = d\ndelta = 0,0\nstart = 50, 20\nid = 4\n"
                        "[BG 5]\ntype = d\npositionlink = 1\nstart = 10, 0\nvelocity = 9, 9\n"
                        "[BG 6]\ntype = d\npositionlink = 1\nstart = 0, 5\n"
                        "[BG 7]\ntype = d\ndelta = 0,0\nsin.x = 10, 60, 0\nsin.y = 4, 20, 5\n"
                        "[BG 8]\ntype = d\ndelta = 0,0\nwindow = 0,0,10,10\nwindowdelta = 0.5, 2\n",
                    &slots.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  BGSet *s = bg.get();
  BGSetReset(s);
  BGSetUpdate(s, 100, -40, 0, 0);
  EXPECT_FLOAT_EQ(Layer(s, 0)->posX, -100.0f);
  EXPECT_FLOAT_EQ(Layer(s, 0)->posY, 40.0f);
  EXPECT_FLOAT_EQ(Layer(s, 1)->posX, 7.0f);
  EXPECT_FLOAT_EQ(Layer(s, 1)->posY, 8.0f);
  EXPECT_FLOAT_EQ(Layer(s, 2)->posX, -50.0f);
  EXPECT_FLOAT_EQ(Layer(s, 2)->posY, 10.0f);
  EXPECT_FLOAT_EQ(Layer(s, 8)->windowOffsetX, 50);
  EXPECT_FLOAT_EQ(Layer(s, 8)->windowOffsetY, -80);
  // The offset is added after everything; the window moves against it.
  BGSetUpdate(s, 0, 0, 3.5f, -1);
  EXPECT_FLOAT_EQ(Layer(s, 1)->posX, 10.5f);
  EXPECT_FLOAT_EQ(Layer(s, 1)->posY, 7.0f);
  EXPECT_EQ(Layer(s, 8)->windowOffsetX, -3);  // floor(-3.5 + 0.5)
  EXPECT_EQ(Layer(s, 8)->windowOffsetY, 1);

  // Linked layers follow the last unlinked one's base, not its controller
  // offset, and add their own.
  Layer(s, 4)->ctrlOffsetX = 100;
  Layer(s, 6)->ctrlOffsetY = 1;
  BGSetUpdate(s, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(Layer(s, 5)->posX, 60.0f);
  EXPECT_FLOAT_EQ(Layer(s, 5)->posY, 20.0f);
  EXPECT_FLOAT_EQ(Layer(s, 6)->posX, 50.0f);
  EXPECT_FLOAT_EQ(Layer(s, 6)->posY, 26.0f);
  EXPECT_EQ(BGSetFindLayer(s, 4), Layer(s, 4));
  EXPECT_EQ(BGSetFindLayer(s, 0), Layer(s, 0));
  EXPECT_EQ(BGSetFindLayer(s, 99), nullptr);

  // Velocity drifts per tick; sines follow their phase.
  BGSetReset(s);
  const float sineX[4] = {0, 10, 0, -10};
  for (int t = 0; t <= 45; t++) {
    BGSetUpdate(s, 0, 0, 0, 0);
    if (t % 15 == 0) {
      EXPECT_NEAR(Layer(s, 7)->posX, sineX[t / 15], 1e-4) << t;
    }
    if (t == 30) {
      EXPECT_FLOAT_EQ(Layer(s, 3)->posX, 30.0f);
      EXPECT_FLOAT_EQ(Layer(s, 3)->posY, -60.0f);
      EXPECT_NEAR(Layer(s, 7)->posY, 4.0f * std::sin(2 * M_PI * 30 / 20), 1e-4);
    }
    BGSetStep(s);
  }
  BGSetReset(s);
  BGSetUpdate(s, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(Layer(s, 3)->posX, 0.0f);
  EXPECT_FLOAT_EQ(Layer(s, 7)->posX, 0.0f);
}

TEST(BGDraw, ScreenPositionGroupsAndClearColour) {
  BGSprites spr(Sprites());
  BGTarget target(kW, kH);
  BGPtr bg = LoadBG(Def() + "bgclearcolor = 0, 0, 0\n" +
                        "[BG a]\ntype = n\nspriteno = 1,0\nstart = 0, 10\n"
                        "[BG b]\ntype = n\nspriteno = 3,0\nlayerno = 1\ndelta = 0, 0\n"
                        "[BG c]\ntype = n\nspriteno = 4,0\nlayerno = 2\ndelta = 0, 0\n",
                    spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  BGSet *s = bg.get();
  // Never stepped or reset: no clear yet.
  BGSetDraw(s, 0);
  EXPECT_EQ(target.At(5, 200), kWhite);
  BGSetStep(s);
  BGSetScale(s, 1.5f, 2.0f);
  BGSetUpdate(s, 100, 0, 0, 0);
  BGSetDraw(s, 0);
  // x = floor(-100 x 1.5 + 0.5) + 160 = 10, y = floor(10 x 2 + 0.5) = 20;
  // the 1 x 1 sprite is stretched to 2 x 2 by the scale (1.5 rounds up).
  EXPECT_EQ(target.At(5, 200), Col(0) & 0);  // cleared to black
  EXPECT_EQ(target.At(10, 20), Col(9));
  EXPECT_EQ(target.At(160, 0), 0);  // group 1 not drawn yet
  BGSetDraw(s, 1);
  EXPECT_EQ(target.At(160, 0), Col(5));
  EXPECT_EQ(target.At(162, 3), Col(5));  // 2 x 2 at scale 1.5, 2 covers 3 x 4
  EXPECT_EQ(target.At(300, 200), 0);      // group 2 is never drawn by 0 or 1

  // A red of -1 leaves the target as it was.
  s->clearColour[0] = -1;
  BGSetStep(s);
  target.Fill(kWhite);
  BGSetDraw(s, 0);
  EXPECT_EQ(target.At(5, 200), kWhite);
}

// Layer with sprite (group, 0) placed at screen x 250 (scale 1, axis 0).
BGPtr TiledLayer(BGSprites &spr, const std::string &keys, int group = 0) {
  BGPtr bg = LoadBG(Def() + "[BG]\ntype = n\nmask = 1\ndelta = 0, 0\nspriteno = " + std::to_string(group) +
                        ",0\n" + keys,
                    spr.archive);
  if (bg) {
    BGSetReset(bg.get());
    BGSetUpdate(bg.get(), 0, 0, 0, 0);
  }
  return bg;
}

TEST(BGDraw, TilingInBothDirectionsWithSpacing) {
  BGSprites spr(Sprites());
  struct Case {
    const char *keys;
    std::function<int(int x)> expect;  // palette index at row 0, 0 for white
  } cases[] = {
      // Endless: the first copy is brought left of the edge, 100 apart.
      {"start = 90, 0\ntile = 1, 0\n", [](int x) { return 1 + (x + 50) % 100; }},
      // With spacing 20: step 120, copies at -110, 10, 130, 250.
      {"start = 90, 0\ntile = 1, 0\ntilespacing = 20, 0\n",
       [](int x) { return (x + 110) % 120 < 100 ? 1 + (x + 110) % 120 : 0; }},
      // Three copies rightwards from the layer; copies left of the target count.
      {"start = -310, 0\ntile = 3, 0\n", [](int x) { return x < 50 ? 1 + x + 50 : x < 150 ? 1 + x - 50 : 0; }},
      {"start = -60, 0\ntile = 3, 0\ntilespacing = 5, 0\n", [](int x) { return x >= 100 && (x - 100) % 105 < 100 ? 1 + (x - 100) % 105 : 0; }},
      // A negative count repeats without end from the layer's position.
      {"start = -100, 0\ntile = -1, 0\n", [](int x) { return x < 60 ? 0 : 1 + (x - 60) % 100; }},
  };
  for (const Case &c : cases) {
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, c.keys);
    ASSERT_TRUE(bg) << LibErrorText;
    BGSetDraw(bg.get(), 0);
    for (int x = 0; x < kW; x++) {
      const int e = c.expect(x);
      ASSERT_EQ(target.At(x, 0), e ? Col(e) : kWhite) << c.keys << " x " << x;
    }
  }
  // Vertical: the 4 x 10 sprite every 15 rows from y 3 (tile 0, 1, spacing 5).
  {
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, "start = -160, 3\ntile = 0, 1\ntilespacing = 0, 5\n", 2);
    ASSERT_TRUE(bg);
    BGSetDraw(bg.get(), 0);
    for (int y = 0; y < kH; y++) {
      const int r = (y + 12) % 15;  // copies at 3 - 15 = -12, 3, 18, ...
      ASSERT_EQ(target.At(0, y), r < 10 ? Col(1 + r) : kWhite) << y;
      ASSERT_EQ(target.At(4, y), kWhite) << y;
    }
  }
  // Both: 2 x 3 copies of a 2 x 2 sprite with spacing 1, 2.
  {
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, "start = -150, 20\ntile = 2, 3\ntilespacing = 1, 2\n", 3);
    ASSERT_TRUE(bg);
    BGSetDraw(bg.get(), 0);
    int drawn = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 20; x++) {
        const bool in = (x - 10) >= 0 && (x - 10) % 3 < 2 && (x - 10) < 5 && (y - 20) >= 0 && (y - 20) % 4 < 2 &&
                        (y - 20) < 10;
        ASSERT_EQ(target.At(x, y), in ? Col(5) : kWhite) << x << "," << y;
        drawn += in;
      }
    EXPECT_EQ(drawn, 24);
  }
}

TEST(BGDraw, TileStepsThatCannotAdvanceAndFarStarts) {
  BGSprites spr(Sprites());
  // A spacing of minus the sprite's width or less: the layer is skipped.
  for (const char *keys : {"tile = 1, 0\ntilespacing = -100, 0\n", "tile = 5, 0\ntilespacing = -150, 0\n",
                           "tile = 0, 1\ntilespacing = 0, -4\n"}) {
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, keys);
    ASSERT_TRUE(bg);
    BGSetDraw(bg.get(), 0);
    EXPECT_TRUE(target.Drawn(0).empty()) << keys;
  }
  // Far starts with endless or huge counts finish at once and draw the same
  // period as a near start.
  const auto begin = std::chrono::steady_clock::now();
  for (const char *keys : {"start = -100000000, 0\ntile = -1, 0\n", "start = -1e30, 0\ntile = -1, 0\n",
                           "start = -3e38, 0\ntile = 1, 0\n", "start = -60000000, 0\ntile = 2000000000, 0\n",
                           "start = -100000000, -1e9\ntile = -1, -1\n"}) {
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, keys);
    ASSERT_TRUE(bg);
    BGSetDraw(bg.get(), 0);
    const std::vector<int> row = target.Drawn(0);
    EXPECT_FALSE(row.empty()) << keys;
    for (int x = 0; x + 100 < kW; x++)
      if (target.At(x, 0) != kWhite) {
        EXPECT_EQ(target.At(x, 0), target.At(x + 100, 0)) << keys << " x " << x;
      }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  // Positions beyond every integer saturate instead of wrapping.
  for (float scale : {1e10f, 1.0f}) {
    const char *keys = scale > 1 ? "start = 3e38, 3e38\n" : "start = -3e38, 0\n";
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, keys);
    ASSERT_TRUE(bg);
    BGSetScale(bg.get(), scale, scale);
    BGSetDraw(bg.get(), 0);
    EXPECT_TRUE(target.Drawn(0).empty()) << keys;
  }
}

// Copies nearer than a pixel (a tiny scale) are thinned to about one a pixel.
TEST(BGDraw, TilesCloserThanAPixelDrawAtMostOneAPixel) {
  BGSprites spr(Sprites());
  for (float scale : {0.001f, 1e-7f}) {
    SCOPED_TRACE(scale);
    BGTarget target(kW, kH);
    BGPtr bg = TiledLayer(spr, "tile = 1, 1\n");
    ASSERT_TRUE(bg);
    BGSetScale(bg.get(), scale, scale);
    const int64_t copies = BGLayerTileCopiesForTests(bg.get(), Layer(bg.get(), 0));
    EXPECT_GT(copies, 0);
    EXPECT_LE(copies, (int64_t)(kW + 4) * (kH + 4));
  }
}

TEST(BGDraw, WindowsClipInTopLeftUnitsAndMoveWithTheCamera) {
  BGSprites spr(Sprites());
  {
    BGTarget target(400, 300);
    BGPtr bg = LoadBG(Def() + "[BG]\ntype = n\nspriteno = 4,0\nstart = -200, 0\nwindow = 0,0,160,120\n", spr.archive);
    ASSERT_TRUE(bg);
    BGSetReset(bg.get());
    BGSetScale(bg.get(), 2, 2);
    BGSetUpdate(bg.get(), 0, 0, 0, 0);
    ScreenSetClip(10, 10, 20, 20);  // replaced, not intersected, for the layer
    BGSetDraw(bg.get(), 0);
    EXPECT_EQ(target.At(0, 0), Col(3));
    EXPECT_EQ(target.At(321, 241), Col(3));
    EXPECT_EQ(target.At(322, 100), kWhite);
    EXPECT_EQ(target.At(100, 242), kWhite);
    EXPECT_EQ(ScreenClipLeft, 10);  // the clip in force is put back
    EXPECT_EQ(ScreenClipRight, 20);
  }
  {
    BGTarget target(kW, kH);
    BGPtr bg = LoadBG(Def() + "[BG]\ntype = n\nspriteno = 4,0\nstart = -160, 0\ndelta = 0,0\n"
                              "window = 20, 5, 50, 9\nwindowdelta = 1, 0.5\n",
                      spr.archive);
    ASSERT_TRUE(bg);
    BGSetReset(bg.get());
    BGSetUpdate(bg.get(), 10, 4, 0, 0);  // window offset 10, 2
    BGSetDraw(bg.get(), 0);
    // Window 20..50 x 5..9 moved by the offset to 10..40 x 3..7.
    std::vector<int> cols;
    for (int x = 10; x <= 40; x++) cols.push_back(x);
    EXPECT_EQ(target.Drawn(2), std::vector<int>{});
    EXPECT_EQ(target.Drawn(3), cols);
    EXPECT_EQ(target.Drawn(7), cols);
    EXPECT_EQ(target.Drawn(8), std::vector<int>{});
  }
}

TEST(BGDraw, AnimatedLayersTileByTheirSpacing) {
  BGSprites spr(Sprites());
  SetPtr anims = ParseAnim("[Begin Action 1]\n3,0, 1,0, -1\n");  // the 2 x 2 sprite, 1 to the right
  ASSERT_TRUE(anims);
  BGTarget target(kW, kH);
  BGPtr bg = LoadBG(Def() + "[BG]\ntype = a\nactionno = 1\nstart = -155, 2\ndelta = 0,0\ntile = 1, 2\n"
                            "tilespacing = 7, 4\n",
                    spr.archive, anims.get());
  ASSERT_TRUE(bg) << LibErrorText;
  BGSetReset(bg.get());
  BGSetStep(bg.get());
  BGSetUpdate(bg.get(), 0, 0, 0, 0);
  BGSetDraw(bg.get(), 0);
  // Copies every 7 from x 5 - 7 = -2 (brought into [-7, 0]), two rows 4 apart from y 2;
  // each copy's sprite sits one pixel right of the copy.
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 40; x++) {
      const int cx = (x + 2 - 1 + 7) % 7;
      const bool in = cx < 2 && ((y >= 2 && y < 4) || (y >= 6 && y < 8));
      ASSERT_EQ(target.At(x, y), in ? Col(5) : kWhite) << x << "," << y;
    }
}

// Layers under a clear colour, reset, at the scale and placed for the camera at (3, 0).
BGPtr ClearedBG(const std::string &layers, SprArchive *sprites, float scale) {
  BGPtr bg = LoadBG("[BGdef]\nbgclearcolor = 0, 0, 64\n" + layers, sprites);
  if (bg) {
    BGSetReset(bg.get());
    BGSetScale(bg.get(), scale, scale);
    BGSetUpdate(bg.get(), 3, 0, 0, 0);
  }
  return bg;
}

// The clear is left out only where the opaque back layers write every pixel
// of the target: on a target of a colour no layer draws, no pixel keeps it,
// whether the clear was left out or not; and it is left out where the layers
// are known to cover. A sky of endless copies over a floor, then each way of
// leaving a row, a column or a copy's pixels to the clear.
TEST(BGDraw, ClearLeftOutOnlyWhereOpaqueLayersCoverTheTarget) {
  BGSprites spr({{0, 0, 40, 100, 20, 0, [](int c, int r) { return 1 + (c + r) % 200; }},
                 {1, 0, 50, 140, 0, 0, [](int c, int r) { return 1 + (c * 3 + r) % 200; }},
                 {2, 0, 40, 100, 20, 0, [](int c, int r) { return c % 5 ? 1 + r : 0; }}});
  // A sky of 100 rows, endless across (or both ways); a floor of 140 rows below it.
  auto sky = [](const std::string &keys, const char *tile = "1, 0") {
    return "[BG sky]\ntype = n\nspriteno = 0,0\ndelta = 0, 0\nstart = 0, 0\ntile = " + std::string(tile) + "\n" + keys;
  };
  auto floor = [](const std::string &keys, int top = 100, const char *width = "50, 90\ntile = 1, 0") {
    return "[BG floor]\ntype = p\nspriteno = 1,0\ndelta = 0, 0\nyscalestart = 100\nstart = 0, " + std::to_string(top) +
           "\nwidth = " + width + "\n" + keys;
  };
  struct Case {
    std::string layers;
    float scale;
    int clip;     // rows cut from the clip's bottom
    int leftOut;  // 1 the clear is left out, 0 kept, -1 either
  } cases[] = {
      {sky("") + floor(""), 1, 0, 1},
      {sky("") + floor(""), 1.6f, 0, 1},
      {sky("", "1, 1"), 1, 0, 1},
      {sky("", "1, 1"), 1.37f, 0, -1},
      {sky("") + floor("", 101), 1, 0, 0},                       // row 100 left to the clear
      {sky("") + floor(""), 0.9f, 0, 0},                         // the floor ends above the bottom
      {sky("tilespacing = 1, 0\n", "1, 1"), 1, 0, 0},           // a column between copies
      {sky("mask = 1\n", "1, 1"), 1, 0, 1},                     // keyed, no colour 0 in any row
      {sky("trans = add\n", "1, 1"), 1, 0, 0},
      {sky("window = 0, 0, 319, 239\n", "1, 1"), 1, 0, 0},
      {sky("layerno = 1\n", "1, 1"), 1, 0, 0},                  // in front: drawn after the clear
      {sky("") + floor("mask = 1\n"), 1, 0, 0},
      {sky("") + floor("", 100, "50, 50"), 1, 0, 0},             // a floor narrower than the target
      {sky("") + floor(""), 1, 5, 1},                            // a clip short of the target, covered
      {"[BG holes]\ntype = n\nspriteno = 2,0\nmask = 1\ndelta = 0, 0\ntile = 1, 1\n", 1, 0, 0},
  };
  for (const Case &c : cases) {
    BGPtr bg = ClearedBG(c.layers, spr.archive, c.scale);
    ASSERT_TRUE(bg) << LibErrorText;
    BGTarget t(kW, kH);
    ScreenSetClip(0, 0, kW - 1, kH - 1 - c.clip);
    const int64_t before = BGClearsLeftOutForTests;
    BGSetDraw(bg.get(), 0);
    ScreenSetClip(0, 0, kW - 1, kH - 1);
    const int leftOut = (int)(BGClearsLeftOutForTests - before);
    if (c.leftOut >= 0) {
      EXPECT_EQ(leftOut, c.leftOut) << c.layers << " scale " << c.scale;
    }
    for (int y = 0; y < kH - c.clip; y++)
      for (int x = 0; x < kW; x++) ASSERT_NE(t.At(x, y), kWhite) << c.layers << " at " << x << "," << y;
  }
}

// Rows a later opaque layer of the group writes wholly are left out of the
// layers before it and of the clear, and a layer under it everywhere is not
// drawn: the group
// leaves every pixel as drawing its layers one by one does. Keyed, added and
// windowed layers under a floor or behind a sky; a floor under a sky of
// endless copies; coverers that leave a column, sit in the middle, are keyed
// or are drawn through a window; a clip short of the target; a scale.
TEST(BGDraw, RowsUnderALaterOpaqueLayerLeftOutOfTheLayersBeforeIt) {
  BGSprites spr({{0, 0, 40, 100, 20, 0, [](int c, int r) { return 1 + (c + r) % 200; }},
                 {1, 0, 50, 140, 0, 0, [](int c, int r) { return 1 + (c * 3 + r) % 200; }},
                 {2, 0, 30, 90, 0, 0, [](int c, int r) { return (c + r) % 3 ? 1 + (c * 7 + r) % 150 : 0; }},
                 // Keyed with colour 0 in its first 20 rows only.
                 {3, 0, 40, 60, 20, 0, [](int c, int r) { return r >= 20 || c % 4 ? 1 + (c * 5 + r) % 100 : 0; }}});
  auto ridge = [](int top) {
    return "[BG ridge]\ntype = n\nspriteno = 3,0\nmask = 1\ndelta = 0, 0\nstart = 0, " + std::to_string(top) +
           "\ntile = 1, 0\n";
  };
  auto hills = [](int top, const std::string &keys = "mask = 1\n") {
    return "[BG hills]\ntype = n\nspriteno = 2,0\ndelta = 0, 0\nstart = 7, " + std::to_string(top) +
           "\ntile = 1, 0\ntilespacing = 5, 0\n" + keys;
  };
  auto sky = [](const std::string &keys, const char *tile = "1, 0", int top = 0) {
    return "[BG sky]\ntype = n\nspriteno = 0,0\ndelta = 0, 0\nstart = 0, " + std::to_string(top) +
           "\ntile = " + std::string(tile) + "\n" + keys;
  };
  auto floor = [](const std::string &keys, int top = 100) {
    return "[BG floor]\ntype = p\nspriteno = 1,0\ndelta = 0, 0\nyscalestart = 100\nstart = 0, " +
           std::to_string(top) + "\nwidth = 50, 90\ntile = 1, 0\n" + keys;
  };
  struct Case {
    std::string layers;
    float scale;
    int clip;          // rows cut from the clip's bottom
    bool rowsLeftOut;  // some rows are left out of some layer
    int layersLeftOut;
    bool clearRowsLeftOut = true;  // the clear is drawn, some rows left out
  } cases[] = {
      {hills(60) + floor(""), 1, 0, true, 0},
      {hills(60, "trans = add\n") + hills(40, "trans = addalpha\nalpha = 100, 156\n") + floor(""), 1, 0, true, 0},
      {hills(60, "mask = 1\nwindow = 0, 0, 319, 239\n") + floor(""), 1, 0, false, 0},  // the window replaces the clip
      {hills(60) + floor(""), 1.6f, 0, true, 0},
      {hills(60) + floor(""), 1, 30, true, 0},
      {hills(60) + floor("") + sky("", "1, 1"), 1, 0, false, 2, false},      // all under the sky
      {hills(130) + sky(""), 1, 0, true, 0},                                 // the sky's rows taken from the top
      {hills(130) + sky("", "1, 1", 5), 1, 0, false, 1, false},
      {hills(60) + sky("", "1, 0", 50), 1, 0, false, 0, false},              // a band in the middle
      {hills(60) + sky("tilespacing = 1, 0\n") + floor("tilespacing = 1, 0\n"), 1, 0, true, 0},
      {hills(60) + sky("tilespacing = 1, 0\n", "1, 1"), 1, 0, false, 0, false},  // a column between copies
      {hills(60) + floor("mask = 1\n"), 1, 0, false, 0, false},
      // A keyed ridge's solid rows joined to the floor's: the sky is cut above
      // them (all is covered: no clear); then a row left between them.
      {sky("") + ridge(50) + floor(""), 1, 0, true, 0, false},
      {sky("") + ridge(50) + floor(""), 1.6f, 0, true, 0, false},
      {sky("") + ridge(50) + floor("", 111), 1, 0, true, 0},
      {hills(60) + floor("window = 0, 0, 319, 239\n"), 1, 0, false, 0, false},
      {hills(60) + sky("trans = add\n", "1, 1"), 1, 0, false, 0, false},
  };
  for (const Case &c : cases) {
    BGPtr bg = ClearedBG(c.layers, spr.archive, c.scale);
    ASSERT_TRUE(bg) << LibErrorText;
    BGTarget t(kW, kH);
    const int clipBottom = kH - 1 - c.clip;
    // The layers one by one on a target of a colour they do not draw.
    ScreenSetClip(0, 0, kW - 1, clipBottom);
    ScreenClear(ScreenMapRGB(0, 0, 64));
    for (auto [slot, layer] : TableUsed<BGLayer>(bg->layers)) BGLayerDraw(bg.get(), layer);
    std::vector<int> want;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) want.push_back(t.At(x, y));
    // Twice: the first draw decodes, the second knows what the layers cover.
    for (int pass = 0; pass < 2; pass++) {
      t.Fill(kWhite);
      const int64_t rows = BGRowsLeftOutForTests, layers = BGLayersLeftOutForTests;
      const int64_t clearRows = BGClearRowsLeftOutForTests;
      BGSetDraw(bg.get(), 0);
      EXPECT_EQ(ScreenClipTop, 0);
      EXPECT_EQ(ScreenClipBottom, clipBottom);
      if (pass == 1) {
        EXPECT_EQ(BGRowsLeftOutForTests > rows, c.rowsLeftOut) << c.layers << " scale " << c.scale;
        EXPECT_EQ(BGLayersLeftOutForTests - layers, c.layersLeftOut) << c.layers << " scale " << c.scale;
        EXPECT_EQ(BGClearRowsLeftOutForTests > clearRows, c.clearRowsLeftOut) << c.layers << " scale " << c.scale;
      }
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
          ASSERT_EQ(t.At(x, y), want[(size_t)y * kW + x])
              << c.layers << " scale " << c.scale << " pass " << pass << " at " << x << "," << y;
    }
    ScreenSetClip(0, 0, kW - 1, kH - 1);
  }
}

// A sky whose pixels are compressed covers the target only once the decode
// cache holds them: the first draw clears, later ones leave the clear out, and
// a sky that cannot be decoded (too large for the pool) never does.
TEST(BGDraw, ClearLeftOutOverACompressedSkyOnlyOnceItIsDecoded) {
  std::vector<uint8_t> px(64 * 60);
  for (size_t i = 0; i < px.size(); i++) px[i] = (uint8_t)(1 + i % 200);
  const Bytes coded = Rle8Encode(px.data(), px.size());
  Pool *saved = SprDecodePool;
  for (uint32_t poolBytes : {1u << 20, 1024u}) {
    BGSprites spr({});
    SprImage image{};
    image.width = 64;
    image.height = 60;
    image.bitsPerPixel = 8;
    image.colourCount = 256;
    image.storageKind = kSprRle8;
    image.data = const_cast<uint8_t *>(coded.data());
    image.dataLength = (int32_t)coded.size();
    image.palSlot = 0;
    ASSERT_TRUE(SprImageBuildRows(&image));
    ASSERT_TRUE(SprArchiveAddImage(spr.archive, &image, 0, 0));
    SprDecodePool = PoolCreate(poolBytes);
    BGPtr bg = LoadBG("[BGdef]\nbgclearcolor = 0, 0, 64\n[BG sky]\ntype = n\nspriteno = 0,0\nmask = 0\ndelta = 0, 0\n"
                      "tile = 1, 1\n",
                      spr.archive);
    ASSERT_TRUE(bg) << LibErrorText;
    BGTarget t(kW, kH);
    BGSetReset(bg.get());
    BGSetUpdate(bg.get(), 0, 0, 0, 0);
    std::vector<int> leftOut;
    for (int frame = 0; frame < 3; frame++) {
      t.Fill(kWhite);
      const int64_t before = BGClearsLeftOutForTests;
      BGSetDraw(bg.get(), 0);
      leftOut.push_back((int)(BGClearsLeftOutForTests - before));
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) ASSERT_NE(t.At(x, y), kWhite) << poolBytes << " frame " << frame;
    }
    EXPECT_EQ(leftOut, poolBytes > 1024 ? std::vector<int>({0, 1, 1}) : std::vector<int>({0, 0, 0})) << poolBytes;
    bg.reset();
    PoolFree(SprDecodePool);
    SprDecodePool = nullptr;
  }
  SprDecodePool = saved;
}

}  // namespace
