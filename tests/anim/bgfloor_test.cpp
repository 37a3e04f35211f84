// Parallax floors: which sprite row each target row draws for every y-scale,
// row widths and left edges in both width modes, endless rows, the mask,
// and floors whose numbers would divide by zero or walk without end.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tests/anim/bg_fixture.h"

namespace {

constexpr int kW = 320, kH = 240;

// Pixel (c, r) of an 8 x 20 sprite is index 1 + 8 r + c.
int RowOf(int colour) {
  for (int i = 1; i <= 160; i++)
    if (Col(i) == colour) return (i - 1) / 8;
  return -1;
}

struct Floor {
  BGSprites spr;
  BGPtr bg;
  Floor(const std::vector<SpriteSpec> &specs, const std::string &keys)
      : spr(specs), bg(LoadBG("[BGdef]\n[BG floor]\ntype = p\nspriteno = 0,0\ndelta = 0, 0\n" + keys, spr.archive)) {}
  void Draw(float camY = 0, float kx = 1, float ky = 1) {
    BGSetReset(bg.get());
    BGSetScale(bg.get(), kx, ky);
    BGSetUpdate(bg.get(), 0, camY, 0, 0);
    BGSetDraw(bg.get(), 0);
  }
};

std::vector<SpriteSpec> Grid(int yAxis = 0) {
  return {{0, 0, 8, 20, 0, yAxis, [](int c, int r) { return 1 + 8 * r + c; }}};
}

// Sprite row drawn on each target row from 0 (-1 for none), at column 160.
std::vector<int> Rows(const BGTarget &t) {
  std::vector<int> out;
  for (int y = 0; y < t.h; y++) out.push_back(t.At(160, y) == kWhite ? -1 : RowOf(t.At(160, y)));
  while (!out.empty() && out.back() == -1) out.pop_back();
  return out;
}

TEST(BGFloor, TargetRowsWalkTheSpriteByTheYScale) {
  auto seq = [](std::initializer_list<int> v) { return std::vector<int>(v); };
  std::vector<int> own, twice, every2;
  for (int j = 0; j < 20; j++) own.push_back(j);
  for (int j = 0; j < 40; j++) twice.push_back(j / 2);
  for (int j = 0; j < 20; j += 2) every2.push_back(j);
  struct Case {
    const char *keys;
    float camY;
    std::vector<int> rows;  // from target row 2 (the layer's y)
  } cases[] = {
      {"yscalestart = 100\n", 0, own},
      {"yscalestart = 50\n", 0, twice},
      {"yscalestart = 200\n", 0, every2},
      // Q = (100 + 1 x -20) / 100 = 0.8 sprite rows per target row.
      {"yscaledelta = 1\n", -20, seq({0, 0, 1, 2, 3})},
  };
  for (const Case &c : cases) {
    Floor f(Grid(), std::string("xscale = 1, 1\nstart = 0, 2\n") + c.keys);
    ASSERT_TRUE(f.bg) << LibErrorText;
    BGTarget t(kW, kH);
    f.Draw(c.camY);
    std::vector<int> rows = Rows(t);
    ASSERT_GE(rows.size(), 2u + c.rows.size()) << c.keys;
    EXPECT_EQ(rows[0], -1);
    EXPECT_EQ(rows[1], -1);
    EXPECT_EQ(std::vector<int>(rows.begin() + 2, rows.begin() + 2 + (long)c.rows.size()), c.rows) << c.keys;
    if (c.camY == 0) {
      EXPECT_EQ(rows.size(), 2u + c.rows.size()) << c.keys;
    }
  }
  // Q exactly 0: the first row repeats down to the clip's bottom.
  {
    Floor f(Grid(), "xscale = 1, 1\nstart = 0, 2\nyscaledelta = 5\n");
    BGTarget t(kW, kH);
    ScreenSetClip(0, 0, kW - 1, 100);
    f.Draw(-20);
    std::vector<int> rows = Rows(t);
    ASSERT_EQ(rows.size(), 101u);
    for (int y = 2; y <= 100; y++) EXPECT_EQ(rows[y], 0) << y;
  }
  // Q below 0: nothing.
  {
    Floor f(Grid(), "xscale = 1, 1\nyscaledelta = 5\n");
    BGTarget t(kW, kH);
    f.Draw(-40);
    EXPECT_TRUE(Rows(t).empty());
  }
}

// The same walk from the row the floor starts on, one row at a time.
int ReferenceFirstRow(int64_t top, int clipTop, float d) {
  float a = 0.0f;
  int64_t j = 0;
  for (int64_t y = top; y < clipTop; y++) {
    a = a + d;
    const int n = (int)std::trunc(a);
    j += n;
    a = a - (float)n;
  }
  return (int)j;
}

TEST(BGFloor, RowsAboveTheClipAreSkippedExactly) {
  // A y axis scaled by a huge reciprocal puts the first row far above the
  // target; the rows reached at the clip's top must be those of a row-by-row
  // walk, and the draw must not take that walk's time.
  const auto begin = std::chrono::steady_clock::now();
  for (float camY : {-20.0f, -19.9999f, -19.99f, -19.9f, -19.0f}) {
    Floor f(Grid(7), "xscale = 1, 1\nstart = 0, 30\nyscaledelta = 5\n");
    ASSERT_TRUE(f.bg);
    BGTarget t(kW, kH);
    f.Draw(camY);
    BGLayer *p = Layer(f.bg.get(), 0);
    const float ys = p->yScaleRecip;
    const int ay = (int)std::trunc(7.0f * ys);
    const int64_t top = (int64_t)std::floor(30.0f - (float)ay + 0.5f);
    const int expected = ReferenceFirstRow(top, 0, 1.0f / ys);
    const std::vector<int> rows = Rows(t);
    if (expected >= 20) {
      EXPECT_TRUE(rows.empty()) << camY;
    } else {
      ASSERT_FALSE(rows.empty()) << camY;
      EXPECT_EQ(rows[0], expected) << camY;
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}

TEST(BGFloor, ExplicitWidthsCentreEachRow) {
  std::vector<SpriteSpec> specs = {{0, 0, 4, 101, 0, 0, [](int c, int) { return 1 + c; }}};
  struct Case {
    float x, kx;
    int row, left, right;  // drawn columns of target row `row`
  } cases[] = {
      {0, 1, 0, 110, 209},   {0, 1, 50, 60, 259},   {0, 1, 100, 10, 309},
      {10, 1, 0, 120, 219},  {10, 1, 100, 40, 319},  // row 100 centred 30 right, cut by the edge
      {0, 2, 0, 60, 259},    {0, 0.5f, 100, 85, 234},
  };
  for (const Case &c : cases) {
    Floor f(specs, "width = 100, 300\nstart = " + std::to_string(c.x) + ", 0\n");
    ASSERT_TRUE(f.bg) << LibErrorText;
    BGTarget t(kW, kH);
    BGSetReset(f.bg.get());
    BGSetScale(f.bg.get(), c.kx, 1);
    BGSetUpdate(f.bg.get(), 0, 0, 0, 0);
    BGSetDraw(f.bg.get(), 0);
    const std::vector<int> cols = t.Drawn(c.row);
    ASSERT_FALSE(cols.empty()) << c.x << " " << c.kx << " row " << c.row;
    EXPECT_EQ(cols.front(), c.left) << c.x << " " << c.kx << " row " << c.row;
    EXPECT_EQ(cols.back(), c.right) << c.x << " " << c.kx << " row " << c.row;
    EXPECT_EQ((int)cols.size(), c.right - c.left + 1);
  }
  // Sampling: row 50 holds 200 bytes from 4 source columns; at x factor 2
  // each byte covers two target pixels.
  Floor f(specs, "width = 100, 300\n");
  BGTarget t(kW, kH);
  f.Draw();
  for (int k : {0, 49, 50, 120, 199}) EXPECT_EQ(t.At(60 + k, 50), Col(1 + 4 * k / 200)) << k;
  t.Fill(kWhite);
  f.Draw(0, 2, 1);
  for (int k : {0, 1, 2, 99, 100, 199}) EXPECT_EQ(t.At(60 + k, 0), Col(1 + 4 * (k / 2) / 100)) << k;
}

TEST(BGFloor, XScaleRowsMoveAtTheirOwnSpeed) {
  std::vector<SpriteSpec> specs = {{0, 0, 64, 64, 3, 0, [](int c, int) { return 1 + c; }}};
  Floor f(specs, "xscale = 1, 2\nstart = 10, 0\n");
  ASSERT_TRUE(f.bg) << LibErrorText;
  BGTarget t(kW, kH);
  f.Draw();
  // s_0 = 1 + 1/64: trunc(10.15625 + 160 - 3); s_63 = 2: 20 + 160 - 3.
  EXPECT_EQ(t.Drawn(0).front(), 167);
  EXPECT_EQ(t.Drawn(0).size(), 64u);
  EXPECT_EQ(t.Drawn(63).front(), 177);
  EXPECT_EQ(t.At(177, 63), Col(1));
  EXPECT_EQ(t.At(240, 63), Col(64));
}

TEST(BGFloor, EndlessRowsFillTheClipWithoutAGap) {
  std::vector<SpriteSpec> specs = {{0, 0, 4, 101, 0, 0, [](int c, int) { return 1 + c; }}};
  for (const char *window : {"", "window = 50, 0, 100, 240\n"}) {
    Floor f(specs, std::string("width = 100, 300\ntile = 1, 0\nstart = 37, 0\n") + window);
    ASSERT_TRUE(f.bg) << LibErrorText;
    BGTarget t(kW, kH);
    f.Draw();
    const int l = *window ? 50 : 0, r = *window ? 100 : kW - 1;
    for (int row : {0, 50, 100}) {
      const std::vector<int> cols = t.Drawn(row);
      ASSERT_FALSE(cols.empty());
      EXPECT_EQ(cols.front(), l) << row;
      EXPECT_EQ(cols.back(), r) << row;
      EXPECT_EQ((int)cols.size(), r - l + 1) << row;
      // Every column shows the byte its untiled copy would put there.
      const int w = 100 + 2 * row;
      const int left0 = (int)std::trunc((37.0f - 50.0f) * (float)w / 100.0f + 160.0f);
      for (int x = l; x <= r; x++) {
        const int k = ((x - left0) % w + w) % w;
        ASSERT_EQ(t.At(x, row), Col(1 + 4 * k / w)) << row << " x " << x;
      }
    }
  }
}

TEST(BGFloor, MaskAndFloorsThatCannotBeDrawn) {
  std::vector<SpriteSpec> holes = {{0, 0, 8, 4, 0, 0, [](int c, int) { return c % 2 ? 6 : 0; }}};
  for (int mask : {0, 1}) {
    Floor f(holes, "xscale = 1, 1\nmask = " + std::to_string(mask) + "\n");
    ASSERT_TRUE(f.bg);
    BGTarget t(kW, kH);
    f.Draw();
    EXPECT_EQ(t.At(160, 0), mask ? kWhite : Col(0)) << mask;
    EXPECT_EQ(t.At(161, 0), Col(6)) << mask;
  }
  // A top width of 0 leaves nothing to scale the rows by; a negative draw
  // scale would walk up out of the sprite: nothing is drawn.
  struct Case {
    const char *keys;
    float kx, ky;
  } none[] = {{"width = 0, 50\n", 1, 1}, {"xscale = 0, 1\n", 1, 1}, {"xscale = 1, 1\n", 1, -1},
              {"xscale = 1, 1\n", -1, 1}};
  for (const Case &c : none) {
    Floor f(Grid(), c.keys);
    ASSERT_TRUE(f.bg) << LibErrorText;
    BGTarget t(kW, kH);
    f.Draw(0, c.kx, c.ky);
    for (int y = 0; y < kH; y++) ASSERT_TRUE(t.Drawn(y).empty()) << c.keys << " row " << y;
  }
  // Rows whose drawn width truncates to 0 are skipped, the others drawn.
  Floor f(Grid(), "width = 1, 20\n");
  ASSERT_TRUE(f.bg);
  BGTarget t(kW, kH);
  f.Draw(0, 0.5f, 1);
  EXPECT_TRUE(t.Drawn(0).empty());
  EXPECT_FALSE(t.Drawn(19).empty());
}

// Rows sampled once and drawn through the blitter on every target row that
// takes them, on each vector path, give what drawing every row column by
// column gives: opaque and with holes, both width modes, endless and single,
// scales that take each sprite pixel once, twice or a fraction of times, rows
// cut by the clip and by a window, on a target showing where nothing is drawn.
TEST(BGFloor, RowsDrawnAtOnceMatchRowsDrawnColumnByColumn) {
  // 203 x 30 with holes every seventh pixel and a run of them.
  std::vector<SpriteSpec> specs = {{0, 0, 203, 30, 101, 0, [](int c, int r) {
                                      return (c + 3 * r) % 7 == 0 || (c > 40 && c < 60) ? 0 : 1 + (c * 5 + r * 11) % 250;
                                    }}};
  const char *shapes[] = {"width = 180, 420\ntile = 1, 0\n", "width = 203, 203\n", "xscale = 1, 1.6\ntile = 1, 0\n",
                          "xscale = 1, 1\n", "width = 90, 700\ntile = 1, 0\nwindow = 13, 5, 290, 200\n"};
  struct Scale {
    float kx, ky, camX, camY;
  } scales[] = {{1, 1, 0, 0}, {2, 2, 17, 0}, {2, 2, -3.5f, -9}, {3, 3, 41, 0}, {1.37f, 2.5f, 8, -4}, {0.75f, 0.5f, 0, 0}};
  const int chosen = BlitPathCurrent();
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSetForTests(path)) continue;
    for (const char *shape : shapes)
      for (int mask : {0, 1})
        for (const Scale &k : scales) {
          const std::string keys = std::string("start = 5, 20\ndelta = 1, 1\nyscalestart = 70\nyscaledelta = 2\n") +
                                   "mask = " + std::to_string(mask) + "\n" + shape;
          Floor f(specs, keys);
          ASSERT_TRUE(f.bg) << LibErrorText;
          std::vector<int> want, got;
          for (int atOnce : {0, 1}) {
            BGFloorRowsAtOnceForTests = atOnce;
            BGTarget t(kW, kH);
            BGSetReset(f.bg.get());
            BGSetScale(f.bg.get(), k.kx, k.ky);
            BGSetUpdate(f.bg.get(), k.camX, k.camY, 0, 0);
            ScreenSetClip(0, 3, kW - 2, kH - 7);
            BGSetDraw(f.bg.get(), 0);
            ScreenSetClip(0, 0, kW - 1, kH - 1);
            std::vector<int> &out = atOnce ? got : want;
            for (int y = 0; y < kH; y++)
              for (int x = 0; x < kW; x++) out.push_back(t.At(x, y));
          }
          BGFloorRowsAtOnceForTests = 1;
          int drawn = 0;
          for (int v : want) drawn += v != kWhite;
          ASSERT_GT(drawn, 0) << keys;
          for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(got[i], want[i]) << "path " << path << " " << keys << " scale " << k.kx << "," << k.ky
                                       << " at " << i % kW << "," << i / kW;
        }
  }
  BlitPathSetForTests(chosen);
}

}  // namespace
