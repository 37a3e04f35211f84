// A background with every layer kind drawn at three camera positions; chosen
// pixels are compared with values worked out by hand.
#include <gtest/gtest.h>

#include "tests/anim/bg_fixture.h"

namespace {

const char *kText =
    "[BGdef]\n"
    "bgclearcolor = 0, 0, 64\n"
    // 6 x 4, axis at its bottom centre, following the camera on both axes.
    "[BG body]\ntype = normal\nspriteno = 0,0\nstart = 0, 30\n"
    // 4 x 2 repeated every 6 at half the camera's horizontal speed.
    "[BG strip]\ntype = normal\nspriteno = 1,0\nstart = 0, 2\ndelta = 0.5, 0\ntile = 1, 0\ntilespacing = 2, 0\n"
    // 8 x 6 floor widening to 16.
    "[BG floor]\ntype = parallax\nspriteno = 2,0\nstart = 0, 40\ndelta = 1, 0\nwidth = 8, 16\n"
    // Fixed animation of a 3 x 3 sprite drawn one to the right of the layer.
    "[BG anim]\ntype = anim\nactionno = 1\nstart = -20, 10\ndelta = 0, 0\n"
    // Never drawn, where it would show.
    "[BG hidden]\ntype = h\nspriteno = 0,0\nstart = 0, 20\ndelta = 0, 0\n"
    // A dummy anchors the linked 2 x 2 after it.
    "[BG anchor]\ntype = dummy\nstart = 10, 20\ndelta = 1, 0\n"
    "[BG linked]\ntype = normal\nspriteno = 4,0\nmask = 1\npositionlink = 1\nstart = 2, 1\n"
    "[Begin Action 1]\n3,0, 1,0, -1\n";

struct Probe {
  int x, y;
  int index;  // palette index, or -1 for the clear colour
};

TEST(BGRender, EveryLayerKindAtThreeCameraPositions) {
  BGSprites spr({{0, 0, 6, 4, 3, 4, [](int c, int r) { return 1 + c + 6 * r; }},
                 {1, 0, 4, 2, 0, 0, [](int c, int) { return 20 + c; }},
                 {2, 0, 8, 6, 0, 0, [](int c, int r) { return 40 + c + 8 * r; }},
                 {3, 0, 3, 3, 0, 0, [](int, int) { return 60; }},
                 {4, 0, 2, 2, 0, 0, [](int, int) { return 70; }}});
  BGPtr bg = LoadBG(kText, spr.archive);
  ASSERT_TRUE(bg) << LibErrorText;
  struct View {
    float cx, cy;
    std::vector<Probe> probes;
  } views[] = {
      {0, 0,
       {// body at screen (32, 30), its top-left at (29, 26)
        {29, 26, 1}, {30, 27, 8}, {34, 29, 24}, {28, 26, -1}, {35, 29, -1},
        // strip copies at -4, 2, 8, ...
        {0, 2, -1}, {2, 2, 20}, {5, 3, 23}, {6, 2, -1},
        // floor rows 0, 2 and 5: 8 wide at 28, 11 at 26, 16 at 24
        {28, 40, 40}, {35, 40, 47}, {27, 40, -1}, {36, 40, -1}, {26, 42, 56}, {30, 42, 58}, {36, 42, 63},
        {37, 42, -1}, {24, 45, 80}, {39, 45, 87}, {23, 45, -1},
        // animation at (12, 10) + (1, 0)
        {13, 10, 60}, {15, 12, 60}, {12, 10, -1}, {16, 10, -1},
        // type h
        {30, 17, -1},
        // linked to the anchor: (10 + 2, 20 + 1)
        {44, 21, 70}, {45, 22, 70}, {43, 21, -1}, {46, 21, -1}}},
      {10, 0,
       {{19, 26, 1}, {24, 29, 24}, {25, 26, -1}, {29, 26, -1},
        // strip at half speed: copies at -3, 3, 9, ...
        {0, 2, 23}, {1, 2, -1}, {3, 2, 20}, {6, 3, 23},
        // floor rows moved by their widths: 18, 12 and 4
        {18, 40, 40}, {25, 40, 47}, {26, 40, -1}, {12, 42, 56}, {22, 42, 63}, {23, 42, -1}, {4, 45, 80},
        {19, 45, 87},
        {13, 10, 60},
        {34, 21, 70}, {35, 22, 70}, {44, 21, -1}}},
      {-6, 3,
       {// body follows the camera's y too: (38, 27)
        {35, 23, 1}, {40, 26, 24}, {34, 23, -1}, {29, 26, -1},
        // strip copies at -1, 5, 11, ...
        {0, 2, 21}, {4, 2, -1}, {5, 2, 20},
        // floor rows at 34, 34 and 36
        {34, 40, 40}, {41, 40, 47}, {33, 40, -1}, {34, 42, 56}, {44, 42, 63}, {36, 45, 80}, {51, 45, 87},
        {52, 45, -1},
        {13, 10, 60},
        {50, 21, 70}, {51, 22, 70}, {44, 21, -1}}},
  };
  const int clear = PalPack565(0, 0, 64);
  for (const View &v : views) {
    BGTarget target(64, 48);
    BGSetReset(bg.get());
    BGSetStep(bg.get());
    BGSetScale(bg.get(), 1, 1);
    BGSetUpdate(bg.get(), v.cx, v.cy, 0, 0);
    BGSetDraw(bg.get(), 0);
    BGSetDraw(bg.get(), 1);
    for (const Probe &p : v.probes)
      EXPECT_EQ(target.At(p.x, p.y), p.index < 0 ? clear : Col(p.index))
          << "camera " << v.cx << "," << v.cy << " at " << p.x << "," << p.y;
  }
}

}  // namespace
