// Render target, clip rectangle and drawing primitives, pixel by pixel.
#include "lib/gfx/gfx.h"
#include "tests/gfx/screen_helpers.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture that gives each test a black 63 x 40 target, already selected and with its clip at the
// full 0..62 by 0..39. The drawing calls take no target argument and work on the selected one, so
// a test that selects another must select this one again before it frees the other.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PalGlobalEffectCreate(), 1);
    // Odd width: the surface pads its rows, the target must follow its pitch.
    target = ScreenTargetCreate(63, 40);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(ScreenTargetSelect(target), 1);
    TargetFill(target, 0);
  }
  void TearDown() override {
    // Deselect first: freeing the archive while it is still current would leave ScreenCurTarget
    // pointing at freed memory.
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
    PalGlobalEffectFree();
  }
  // The pixels that differ from 0, as (x, y) pairs.
  std::set<std::pair<int, int>> Drawn() {
    // Collects positions and not values, so a pixel counts as drawn when it is nonzero. Tests that
    // use it start from a target filled with 0 and draw in a nonzero colour.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < ScreenTargetHeight; y++)
      for (int x = 0; x < ScreenTargetWidth; x++)
        if (TargetPixel(target, x, y)) out.insert({x, y});
    return out;
  }
  // Both corners are inclusive, like the clip edges: Rect(10, 5, 19, 14) is 10 x 10 pixels.
  // Callers pass ordered corners, since a reversed pair gives an empty set.
  static std::set<std::pair<int, int>> Rect(int x1, int y1, int x2, int y2) {
    std::set<std::pair<int, int>> out;
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) out.insert({x, y});
    return out;
  }
  SprArchive *target = nullptr;
};

TEST_F(ScreenTest, TargetIsRgb565WithOneSurfaceImage) {
  SprImage *image = SprArchiveFindImage(target, 0, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->storageKind, kSprSurface);
  EXPECT_EQ(image->bitsPerPixel, 16);
  EXPECT_EQ(image->palSlot, -1);
  SDL_Surface *s = ScreenTargetSurface(target, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format->Rmask, 0xF800u);
  EXPECT_EQ(s->format->Gmask, 0x07E0u);
  EXPECT_EQ(s->format->Bmask, 0x001Fu);
  // Row offsets are in bytes and step by the pitch, not by width times two. 63 pixels take 126
  // bytes, so with a pitch padded to 128 row 39 starts at 4992, where the unpadded sum would give
  // 4914.
  for (int r = 0; r < image->height; r++) EXPECT_EQ(image->rowTable[r], uint32_t(r * s->pitch));
  EXPECT_EQ(ScreenTargetBpp, 16);
  // Red 255 keeps its top five bits, 31, and 31 << 11 is 0xF800.
  EXPECT_EQ(ScreenMapRGB(255, 0, 0), 0xF800);
  EXPECT_EQ(ScreenTargetCreate(0, 10), nullptr);
  EXPECT_EQ(ScreenTargetCreate(10, -1), nullptr);
}

// A refused selection must return 0 and leave the current target and its size as they were, so a
// caller can go on drawing after a failure. Here the refusals come from a run-length image and
// from an archive with no image at all.
TEST_F(ScreenTest, SelectRefusesCompressedAndKeepsTheCurrentTarget) {
  SprArchive *other = SprArchiveCreate(1, 0);
  SprImage image{};
  image.width = image.height = 4;
  image.bitsPerPixel = 8;
  image.storageKind = kSprRle8;
  image.palSlot = -1;
  ASSERT_EQ(SprArchiveAddImage(other, &image, 0, 0), 1);
  EXPECT_EQ(ScreenTargetSelect(other), 0);
  EXPECT_EQ(ScreenCurTarget, target);
  EXPECT_EQ(ScreenTargetWidth, 63);
  SprArchive *empty = SprArchiveCreate(0, 0);
  EXPECT_EQ(ScreenTargetSelect(empty), 0);
  EXPECT_EQ(ScreenCurTarget, target);
  SprArchiveFree(empty);
  SprArchiveFree(other);

  EXPECT_EQ(ScreenTargetSelect(nullptr), 1);
  EXPECT_EQ(ScreenCurTarget, nullptr);
  // Without a target nothing is drawn and nothing breaks.
  ScreenFillRect(0, 0, 10, 10, 0xFFFF);
  ScreenDrawLine(0, 0, 20, 9, 0xFFFF);
  ScreenClear(0xFFFF);
  ScreenPutPixel(1, 1, 0xFFFF);
  EXPECT_TRUE(Drawn().empty());
}

// Clip edges are inclusive, so the largest right and bottom edges are width - 1 and height - 1: 62
// and 39 here, 639 and 479 for the larger target. Corners may come in either order, as in the
// first case, where 10 and 5 become left 5 and right 10.
TEST_F(ScreenTest, ClipCornersAreOrderedAndClamped) {
  struct Case {
    int x1, y1, x2, y2, left, top, right, bottom;
  } cases[] = {
      {10, 20, 5, 8, 5, 8, 10, 20},
      {-5, -5, 9999, 9999, 0, 0, 62, 39},
      {62, 39, 62, 39, 62, 39, 62, 39},
  };
  for (const Case &c : cases) {
    ScreenSetClip(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(ScreenClipLeft, c.left);
    EXPECT_EQ(ScreenClipTop, c.top);
    EXPECT_EQ(ScreenClipRight, c.right);
    EXPECT_EQ(ScreenClipBottom, c.bottom);
  }
  // Selecting resets the clip to the whole target.
  ScreenTargetSelect(target);
  EXPECT_EQ(ScreenClipRight, 62);
  EXPECT_EQ(ScreenClipBottom, 39);

  SprArchive *big = ScreenTargetCreate(640, 480);
  ASSERT_EQ(ScreenTargetSelect(big), 1);
  ScreenSetClip(-5, -5, 9999, 9999);
  EXPECT_EQ(ScreenClipRight, 639);
  EXPECT_EQ(ScreenClipBottom, 479);
  // The far edge has to cover the whole of the last scaled pixel: at scale 2, column 159 becomes
  // columns 318 and 319, so the right edge is 319 and not 318. At one half, 99 gives 49.5 and the
  // expected edge is 50.
  struct Scaled {
    float x1, y1, x2, y2, sx, sy;
    int left, top, right, bottom;
  } scaled[] = {
      {0, 0, 159, 119, 2, 2, 0, 0, 319, 239},
      {0, 0, 159, 119, 1, 1, 0, 0, 159, 119},
      {10, 10, 99, 99, 0.5f, 0.5f, 5, 5, 50, 50},
  };
  for (const Scaled &c : scaled) {
    ScreenSetClipScaled(c.x1, c.y1, c.x2, c.y2, c.sx, c.sy);
    EXPECT_EQ(ScreenClipLeft, c.left);
    EXPECT_EQ(ScreenClipTop, c.top);
    EXPECT_EQ(ScreenClipRight, c.right);
    EXPECT_EQ(ScreenClipBottom, c.bottom);
  }
  // A run past the clip's far edge is cut there; one wholly beyond draws nothing.
  ScreenTargetSelect(big);
  // The ends are reversed as well as outside: 650 to 700 lies wholly beyond column 639, so row 3
  // stays black. The next run starts inside and keeps only 630 to 639.
  ScreenHLine(700, 650, 3, 0xFFFF);
  ScreenHLine(630, 700, 4, 0xFFFF);
  for (int x = 600; x < 640; x++) {
    EXPECT_EQ(TargetPixel(big, x, 3), 0) << x;
    EXPECT_EQ(TargetPixel(big, x, 4), x >= 630 ? 0xFFFF : 0) << x;
  }
  // Moves the selection off the big target before it is freed, and gives TearDown the target it
  // expects.
  ScreenTargetSelect(target);
  SprArchiveFree(big);
}

TEST_F(ScreenTest, ClearFillsOnlyTheClipAndAClipOffTheTargetClipsEverything) {
  ScreenSetClip(10, 5, 19, 14);
  ScreenClear(0x1234);
  // Stays the expected set for the whole loop below, because the target is not refilled between
  // the clips: a pixel drawn outside this square by one of them shows up at once.
  std::set<std::pair<int, int>> want = Rect(10, 5, 19, 14);
  EXPECT_EQ(Drawn(), want);
  EXPECT_EQ(TargetPixel(target, 10, 5), 0x1234);

  // Wholly left of, above, right of or below the target: nothing is cleared
  // or drawn (SDL must not take a negative size for a full-width clip).
  const int offTarget[][4] = {{-30, 0, -10, 39}, {0, -30, 62, -2}, {70, 0, 90, 39}, {0, 50, 62, 60}};
  for (const auto &c : offTarget) {
    ScreenSetClip(c[0], c[1], c[2], c[3]);
    // An empty clip is held as a crossed pair of edges, an inclusive range with no pixels in it.
    // Clamping both edges into the target instead would leave a one-pixel strip open to drawing.
    EXPECT_TRUE(ScreenClipLeft > ScreenClipRight || ScreenClipTop > ScreenClipBottom);
    ScreenClear(0xFFFF);
    ScreenFillRect(-100, -100, 100, 100, 0xFFFF);
    ScreenHLine(-100, 100, 0, 0xFFFF);
    ScreenVLine(-100, 100, 0, 0xFFFF);
    ScreenDrawLine(-50.0f, -50.0f, 100.0f, 90.0f, 0xFFFF);
    ScreenDrawLine(-50.0f, 90.0f, 100.0f, -50.0f, 0xFFFF);
    ScreenPutPixel(0, 0, 0xFFFF);
    EXPECT_EQ(Drawn(), want) << c[0] << "," << c[1];
  }
}

TEST_F(ScreenTest, RunsAndFillsCoverExactlyTheirClippedPixels) {
  // The draw is stored as a function so that it runs inside the loop, after the target and clip
  // have been reset, and not while the table is being built.
  struct Case {
    const char *name;
    std::function<void()> draw;
    std::set<std::pair<int, int>> want;
  };
  // Argument order differs between the runs: ScreenHLine takes x1, x2, y and ScreenVLine takes y1,
  // y2, x. Both ends are drawn, in either order. The outline is the 5 x 6 block less its 3 x 4
  // inside, which leaves 18 pixels.
  const Case cases[] = {
      {"hline reversed", [] { ScreenHLine(30, 5, 7, 0xFFFF); }, Rect(5, 7, 30, 7)},
      {"hline clipped", [] { ScreenHLine(-10, 100, 0, 0xFFFF); }, Rect(0, 0, 62, 0)},
      {"hline row outside", [] { ScreenHLine(0, 10, 40, 0xFFFF); }, {}},
      {"vline reversed", [] { ScreenVLine(30, 2, 62, 0xFFFF); }, Rect(62, 2, 62, 30)},
      {"vline clipped", [] { ScreenVLine(-5, 99, 0, 0xFFFF); }, Rect(0, 0, 0, 39)},
      {"vline column outside", [] { ScreenVLine(0, 10, 63, 0xFFFF); }, {}},
      {"fill corners swapped", [] { ScreenFillRect(20, 30, 10, 25, 0xFFFF); }, Rect(10, 25, 20, 30)},
      {"fill clipped", [] { ScreenFillRect(-5, 35, 3, 90, 0xFFFF); }, Rect(0, 35, 3, 39)},
      {"fill wholly right", [] { ScreenFillRect(63, 0, 80, 10, 0xFFFF); }, {}},
      {"fill add", [] { ScreenFillRectAdd(1, 1, 2, 2, 0x0821); }, Rect(1, 1, 2, 2)},
      {"fill inside a clip", [] { ScreenSetClip(5, 5, 9, 9); ScreenFillRect(0, 0, 62, 39, 1); }, Rect(5, 5, 9, 9)},
      {"outline", [] { ScreenDrawRect(2, 3, 6, 8, 0xFFFF); },
       [] {
         auto s = Rect(2, 3, 6, 8);
         for (auto p : Rect(3, 4, 5, 7)) s.erase(p);
         return s;
       }()},
      {"pixel in and out", [] { ScreenSetClip(0, 0, 10, 10); ScreenPutPixel(10, 10, 5); ScreenPutPixel(11, 3, 5); ScreenPutPixel(-1, 0, 5); }, {{10, 10}}},
  };
  for (const Case &c : cases) {
    TargetFill(target, 0);
    // Selecting again puts the clip back to the whole target; without it the clip set by one case
    // would carry over into the next.
    ScreenTargetSelect(target);
    c.draw();
    EXPECT_EQ(Drawn(), c.want) << c.name;
  }
}

// 0x0821 is one step in each RGB565 channel, and no channel may carry into or borrow from its
// neighbour. In the second case red 30 + 2 stops at 31, green 32 + 1 is 33 and blue 16 + 8 is 24.
// In the subtracting case red 16 - 2 is 14, green 2 - 4 stops at 0 and blue 1 - 1 is 0, giving
// 0x7000. Half add halves the old pixel first, 0xFFFF to 0x7BEF, and then adds the colour, giving
// 0x8410.
TEST_F(ScreenTest, AddSubAndHalfAddWorkPerChannel) {
  struct Case {
    const char *name;
    void (*fill)(int, int, int, int, int);
    uint16_t before;
    int colour;
    uint16_t after;
  } cases[] = {
      {"add saturates white", ScreenFillRectAdd, 0xFFFF, 0x0821, 0xFFFF},
      {"add per channel", ScreenFillRectAdd, 0xF000 | 0x0400 | 0x0010, 0x1000 | 0x0020 | 0x0008,
       0xF800 | 0x0420 | 0x0018},
      {"sub floors black", ScreenFillRectSub, 0x0000, 0x0821, 0x0000},
      {"sub per channel", ScreenFillRectSub, 0x8000 | 0x0040 | 0x0001, 0x1000 | 0x0080 | 0x0001, 0x7000},
      {"half add darkens", ScreenFillRectHalfAdd, 0xFFFF, 0, 0x7BEF},
      {"half add adds", ScreenFillRectHalfAdd, 0xFFFF, 0x0821, 0x8410},
  };
  for (const Case &c : cases) {
    TargetFill(target, c.before);
    c.fill(3, 3, 4, 4, c.colour);
    EXPECT_EQ(TargetPixel(target, 3, 3), c.after) << c.name;
    EXPECT_EQ(TargetPixel(target, 4, 4), c.after) << c.name;
    // The fill's far corner (4, 4) is included, so (5, 5) is the first diagonal pixel past it and
    // has to keep its old value.
    EXPECT_EQ(TargetPixel(target, 5, 5), c.before) << c.name;
  }
  // The additive and subtractive runs combine the same way, clipped.
  TargetFill(target, 0x0841);
  // The start holds red 1, green 2, blue 1. Columns 0 to 2 of row 0 become 2, 3, 2, which is
  // 0x1062, and column 3 is the first one untouched. Column 10 drops to 0, 1, 0, which is 0x0020,
  // down to the last row. In column 50 red stops at 31 for rows 0 to 2, the reversed run cut at
  // the top.
  ScreenHLineAdd(-4, 2, 0, 0x0821);
  ScreenVLineSub(0, 200, 10, 0x0821);
  ScreenHLineSub(60, 70, 1, 0xFFFF);
  ScreenVLineAdd(2, -3, 50, 0xF800);
  EXPECT_EQ(TargetPixel(target, 2, 0), 0x1062);
  EXPECT_EQ(TargetPixel(target, 3, 0), 0x0841);
  EXPECT_EQ(TargetPixel(target, 10, 39), 0x0020);
  EXPECT_EQ(TargetPixel(target, 62, 1), 0);
  EXPECT_EQ(TargetPixel(target, 50, 0), 0xF841);
  EXPECT_EQ(TargetPixel(target, 50, 2), 0xF841);
  EXPECT_EQ(TargetPixel(target, 50, 3), 0x0841);
}

// The four sides are added as full-length runs, so a corner belongs to two of them and gets the
// colour twice: 0x0821 + 0x0821 = 0x1042. Shortening one pair of sides would change this result.
TEST_F(ScreenTest, RectAddAddsTwiceAtCorners) {
  ScreenDrawRectAdd(5, 6, 9, 12, 0x0821);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) {
      const bool side = (x == 5 || x == 9) && y >= 6 && y <= 12;
      const bool edge = (y == 6 || y == 12) && x >= 5 && x <= 9;
      const uint16_t want = side && edge ? 0x1042 : side || edge ? 0x0821 : 0;
      EXPECT_EQ(TargetPixel(target, x, y), want) << x << "," << y;
    }
}

TEST_F(ScreenTest, InvertTwiceRestoresAndRespectsTheClip) {
  TargetPixel(target, 4, 4) = 0x1234;
  ScreenInvertPixel(4, 4);
  // All 16 bits flip, 0x1234 to 0xEDCB, so a second call brings the old value back without its
  // having been stored.
  EXPECT_EQ(TargetPixel(target, 4, 4), 0xEDCB);
  ScreenInvertPixel(4, 4);
  EXPECT_EQ(TargetPixel(target, 4, 4), 0x1234);
  ScreenSetClip(5, 5, 10, 10);
  ScreenInvertPixel(4, 4);
  EXPECT_EQ(TargetPixel(target, 4, 4), 0x1234);
}

TEST_F(ScreenTest, LinesFollowTheWalkAndStayInsideTheClip) {
  SprArchive *big = ScreenTargetCreate(640, 480);
  ASSERT_EQ(ScreenTargetSelect(big), 1);
  TargetFill(big, 0);
  // Drawn() reads the fixture's own target, so the larger one needs its own scan.
  auto drawn = [&] {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        if (TargetPixel(big, x, y)) out.insert({x, y});
    return out;
  };
  struct Case {
    const char *name;
    float x1, y1, x2, y2;
    int clip[4];
    std::set<std::pair<int, int>> want;
  };
  // The walk goes one cell at a time along the longer axis and rounds the other coordinate. In the
  // shallow case the slope is 0.5, so column 1 lands on row 0.5, rounded to 1, and column 3 on
  // 1.5, rounded to 2. In the steep case x moves a third of a cell per row: 3, 3.33, 3.67 and so
  // on, which first rounds to 4 at row 8.
  std::vector<Case> cases = {
      {"nearly level is a row", 10.2f, 5.9f, 50.7f, 5.1f, {0, 0, 639, 479}, Rect(10, 5, 50, 5)},
      {"both ends left of the clip", 1.0f, 1.0f, 8.0f, 30.0f, {10, 0, 639, 479}, {}},
      {"shallow down", 0.0f, 0.0f, 10.0f, 5.0f, {0, 0, 639, 479},
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}},
      {"steep up", 3.0f, 10.0f, 5.0f, 4.0f, {0, 0, 639, 479},
       {{3, 10}, {3, 9}, {4, 8}, {4, 7}, {4, 6}, {5, 5}, {5, 4}}},
      // The walk takes trunc(dx) = 9 steps from column 0: column 10 is never
      // reached, and the sub-pixel start carries the walk a row past the end.
      {"short of the end cell", 0.9f, 0.0f, 10.1f, 1.9f, {0, 0, 639, 479},
       {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 2}}},
      {"steep, clipped into one column", 20.1f, 0.0f, 21.1f, 300.0f, {0, 50, 639, 100}, Rect(20, 50, 20, 100)},
      {"steep upwards, one column", 20.1f, 300.0f, 21.1f, 0.0f, {0, 50, 639, 100}, Rect(20, 50, 20, 100)},
  };
  // A diagonal across the whole target is cut at the clip edges (rows 20 to 40);
  // in single precision its clipped length is a hair under 20, so the walk
  // stops at row 39.
  cases.push_back({"diagonal cut", -100.0f, -100.0f, 700.0f, 700.0f, {10, 20, 50, 40}, {}});
  for (int i = 20; i <= 39; i++) cases.back().want.insert({i, i});
  for (Case &c : cases) {
    TargetFill(big, 0);
    // Selection comes before ScreenSetClip because it resets the clip; in the other order each
    // case would run unclipped.
    ScreenTargetSelect(big);
    ScreenSetClip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    ScreenDrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFF);
    EXPECT_EQ(drawn(), c.want) << c.name;
  }

  // Random lines never touch a pixel outside the clip.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> coord(-300.0f, 900.0f);
  TargetFill(big, 0);
  ScreenTargetSelect(big);
  ScreenSetClip(100, 80, 300, 200);
  for (int i = 0; i < 2000; i++) ScreenDrawLine(coord(rng), coord(rng), coord(rng), coord(rng), 0xFFFF);
  int outside = 0, inside = 0;
  for (auto p : drawn()) {
    if (p.first < 100 || p.first > 300 || p.second < 80 || p.second > 200)
      outside++;
    else
      inside++;
  }
  EXPECT_EQ(outside, 0);
  // Guards the check above from passing for the wrong reason: with nothing drawn at all, no pixel
  // would be outside either.
  EXPECT_GT(inside, 1000);
  ScreenTargetSelect(target);
  SprArchiveFree(big);
}

// Each draw is placed so that it covers (7, 7), the one pixel read back. At 128 the five-bit
// channels go from 31 to 15 and green from 63 to 31, which is 0x7BEF; a primitive that scales its
// colour and then calls another that scales again would leave 7, 15, 7.
TEST_F(ScreenTest, EveryPrimitivePassesItsColourThroughTheScreenEffectOnce) {
  // Half brightness: white becomes 0x7BEF; applied twice it would be darker still.
  const std::pair<const char *, std::function<void()>> draws[] = {
      {"clear", [] { ScreenClear(0xFFFF); }},
      {"pixel", [] { ScreenPutPixel(7, 7, 0xFFFF); }},
      {"hline", [] { ScreenHLine(0, 10, 7, 0xFFFF); }},
      {"vline", [] { ScreenVLine(0, 10, 7, 0xFFFF); }},
      {"fill", [] { ScreenFillRect(0, 0, 10, 10, 0xFFFF); }},
      {"line", [] { ScreenDrawLine(0.0f, 0.0f, 14.0f, 14.0f, 0xFFFF); }},
      {"rect", [] { ScreenDrawRect(7, 7, 9, 9, 0xFFFF); }},
      {"fill add", [] { ScreenFillRectAdd(0, 0, 10, 10, 0xFFFF); }},
  };
  for (const auto &d : draws) {
    // TargetFill writes to the surface directly, so the start value does not depend on the effect
    // left by the previous draw.
    TargetFill(target, 0);
    PalGlobalEffectReset();
    PalGlobalEffectSetMul(128, 128, 128);
    d.second();
    EXPECT_EQ(TargetPixel(target, 7, 7), 0x7BEF) << d.first;
  }
  PalGlobalEffectReset();
  TargetFill(target, 0);
  ScreenPutPixel(1, 1, 0xFFFF);
  EXPECT_EQ(TargetPixel(target, 1, 1), 0xFFFF);
}

// Stands outside the fixture, so it creates and frees the global effect itself. A 16-bit fill of 8
// x 8 pixels would need 128 bytes, twice what the picture has.
TEST(ScreenRawTarget, OnlyDepthAwarePrimitivesTouchARawTarget) {
  ASSERT_EQ(PalGlobalEffectCreate(), 1);
  // An 8-bit raw picture selected as a target: clear and pixel write bytes,
  // the 16-bit runs and fills must not write past its 64 bytes.
  SprArchive *raw = SprArchiveCreate(1, 0);
  SprImage image{};
  image.width = 8;
  image.height = 8;
  image.bitsPerPixel = 8;
  image.storageKind = kSprRaw;
  image.ownsData = 1;
  image.dataLength = 64;
  image.data = std::calloc(64, 1);
  image.palSlot = -1;
  ASSERT_EQ(SprArchiveAddImage(raw, &image, 0, 0), 1);
  ASSERT_EQ(ScreenTargetSelect(raw), 1);
  EXPECT_EQ(ScreenTargetBpp, 8);
  auto *bytes = static_cast<unsigned char *>(SprArchiveFindImage(raw, 0, 0)->data);
  ScreenClear(0x1234);
  // Only the low byte of the colour fits a one-byte pixel: 0x1234 is stored as 0x34.
  for (int i = 0; i < 64; i++) EXPECT_EQ(bytes[i], 0x34);
  ScreenPutPixel(7, 7, 0x56);
  // Pixel (7, 7) is byte 7 * 8 + 7 = 63, the last of the block, so a wrong pixel size would write
  // past its end.
  EXPECT_EQ(bytes[63], 0x56);
  ScreenFillRect(0, 0, 7, 7, 0xFFFF);
  ScreenHLine(0, 7, 7, 0xFFFF);
  ScreenVLine(0, 7, 7, 0xFFFF);
  ScreenDrawLine(0.0f, 0.0f, 7.0f, 5.0f, 0xFFFF);
  ScreenInvertPixel(7, 7);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[63], 0x56);
  ScreenTargetSelect(nullptr);
  SprArchiveFree(raw);
  PalGlobalEffectFree();
}

}  // namespace
