// The demo game's screens as a player sees them in its window. The engine
// draws a few boxes at fixed places of the screen (the pause box, the
// training menu, the headings of the options and key configuration); the
// demo's own files place everything else at motif scale. Each check takes
// the rectangles from the shipped definitions and the generator's pictures
// and sees that nothing hides or cuts what it used to, that the computer's
// team is headed alike in every mode, and that the round banner and the
// continue count stand out from the evening sky behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "tests/app/korva_process.h"
#include "tests/support/demoart.h"

namespace {

// A rectangle of whole pixels, both corners inside.
struct Box {
  int x1, y1, x2, y2;
  bool Overlaps(const Box &o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
};
std::string Text(const Box &b) {
  return "(" + std::to_string(b.x1) + "," + std::to_string(b.y1) + ")-(" + std::to_string(b.x2) + "," +
         std::to_string(b.y2) + ")";
}

// The shipped definitions of a copy of the demo game, read by the engine's
// own parser.
struct Demo {
  DemoGameCopy game;
  MotifFixture art = DemoMotifArt();

  std::string Value(const char *file, const char *group, const char *key) const {
    TxtParse *text = TxtParseLoadFile(game.File(file).c_str());
    std::string value;
    if (text && TxtParseFindGroup(text, group) >= 0)
      if (const char *v = TxtParseGetValue(text, key)) value = v;
    TxtParseFree(text);
    return value;
  }
  // The first two numbers of a value ("x,y").
  std::pair<int, int> Pair(const char *file, const char *group, const char *key) const {
    int a = 0, b = 0;
    const std::string v = Value(file, group, key);
    EXPECT_EQ(sscanf(v.c_str(), "%d , %d", &a, &b), 2) << file << " [" << group << "] " << key << " = " << v;
    return {a, b};
  }
  int Int(const char *file, const char *group, const char *key) const {
    return std::atoi(Value(file, group, key).c_str());
  }
};

const SprFixImage *Find(const std::vector<SprFixImage> &images, int group, int number) {
  for (const SprFixImage &i : images)
    if (i.group == group && i.number == number) return &i;
  return nullptr;
}

double Luma(const PalColour &c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

class DemoLayout : public ::testing::Test {
 protected:
  Demo demo;
  int width = 0, height = 0, scale = 0;  // the window and the motif's scale in it
  Font *big = nullptr;

  void SetUp() override {
    width = demo.Int("data/korva.cfg", "Video", "Width");
    height = demo.Int("data/korva.cfg", "Video", "Height");
    ASSERT_EQ(demo.Pair("data/system.def", "Info", "localcoord"), std::make_pair(320, 240));
    scale = width / 320;
    ASSERT_GE(scale, 1);
    big = FontLoadFile(demo.game.File("font/f-6x9.def").c_str(), 0);
    ASSERT_NE(big, nullptr);
  }
  void TearDown() override { FontFree(big); }

  // The cell rows and columns of a line of the big font drawn unscaled with
  // its bottom row at y, centred on x.
  Box CentredText(const char *text, int x, int y) const {
    const int w = FontTextWidth(big, text);
    return {x - w / 2, y - big->cellHeight + 1, x + (w + 1) / 2, y};
  }
};

// The timer, in the motif's units scaled to the window, stays clear of the
// pause box and of the training menu, which open at fixed places at the top
// of the screen.
TEST_F(DemoLayout, TheTimerStaysClearOfThePauseBoxAndTheTrainingMenu) {
  const auto [px, py] = demo.Pair("data/fight.def", "Time", "pos");
  const auto [group, number] = demo.Pair("data/fight.def", "Time", "bg.spr");
  const SprFixImage *bg = Find(demo.art.fightSprites.images, group, number);
  ASSERT_NE(bg, nullptr);
  const auto [ox, oy] = demo.Pair("data/fight.def", "Time", "counter.offset");
  // The box, and the doubled digits of a two-digit count standing on the offset.
  const int digitW = 2 * 2 * 6, digitH = 2 * big->cellHeight;
  const Box timer{scale * std::min(px - bg->xAxis, px + ox - digitW / 2),
                  scale * std::min(py - bg->yAxis, py + oy - digitH + 1),
                  scale * std::max(px - bg->xAxis + bg->width, px + ox + digitW / 2) - 1,
                  scale * std::max(py - bg->yAxis + bg->height, py + oy + 1) - 1};
  const int cx = width / 2;
  const Box pause{cx - 27, 8, cx + 27, 27};
  const Box training{cx - 91, 29, width - (cx - 90) + 1, 151};
  EXPECT_FALSE(timer.Overlaps(pause)) << Text(timer) << " under the pause box " << Text(pause);
  EXPECT_FALSE(timer.Overlaps(training)) << Text(timer) << " under the training menu " << Text(training);
  EXPECT_LE(timer.y2, height - 1) << Text(timer);
}

// The title menu's window shows its rows whole: the rows just outside it
// are clipped away entirely, not cut through the middle.
TEST_F(DemoLayout, TheTitleMenuWindowShowsWholeRowsOnly) {
  const char *sys = "data/system.def";
  const auto [x, y] = demo.Pair(sys, "Title Info", "menu.pos");
  const int spacing = demo.Pair(sys, "Title Info", "menu.item.spacing").second;
  const auto [above, below] = demo.Pair(sys, "Title Info", "menu.window.margins.y");
  const int rows = demo.Int(sys, "Title Info", "menu.window.visibleitems");
  ASSERT_GT(rows, 0);
  const int top = y - above, bottom = y + (rows - 1) * spacing + below;
  const int cell = big->cellHeight;
  for (int rank = -1; rank <= rows; rank++) {
    SCOPED_TRACE(rank);
    const int last = y + rank * spacing, first = last - cell + 1;
    if (rank < 0 || rank == rows)
      EXPECT_TRUE(last < top || first > bottom) << "rows " << first << ".." << last << " in " << top << ".." << bottom;
    else
      EXPECT_TRUE(first >= top && last <= bottom) << "rows " << first << ".." << last << " in " << top << ".." << bottom;
  }
  (void)x;
}

// No line of the options background (its lined back picture and the
// frame over it) crosses a heading the options and key configuration draw
// there: under each heading the back picture is of one brightness and the
// frame leaves it clear.
TEST_F(DemoLayout, TheOptionsBackgroundCrossesNoHeading) {
  const std::vector<PalColour> palette = DemoMotifPalette();
  const int cx = width / 2;
  const struct {
    const char *text;
    int x, y;
  } headings[] = {{"OPTIONS", cx, 20}, {"KEY CONFIG", cx, 10}, {"PLAYER 1", 90, 27}, {"PLAYER 2", 229, 27}};
  for (const char *layer : {"OptionBG back", "OptionBG frame"}) {
    SCOPED_TRACE(layer);
    const auto [group, number] = demo.Pair("data/system.def", layer, "spriteno");
    const SprFixImage *image = Find(demo.art.systemSprites.images, group, number);
    ASSERT_NE(image, nullptr);
    const auto [sx, sy] = demo.Pair("data/system.def", layer, "start");
    const int left = 160 + sx - image->xAxis, topRow = sy - image->yAxis;
    const bool frame = layer[9] == 'f';
    for (const auto &h : headings) {
      SCOPED_TRACE(h.text);
      const Box text = CentredText(h.text, h.x, h.y);
      int crossing = 0;
      double darkest = 1e9, brightest = -1e9;
      for (int row = 0; row < image->height; row++)
        for (int col = 0; col < image->width; col++) {
          const Box pixel{scale * (left + col), scale * (topRow + row), scale * (left + col + 1) - 1,
                          scale * (topRow + row + 1) - 1};
          if (!pixel.Overlaps(text)) continue;
          const uint8_t index = image->pixels[(size_t)row * (size_t)image->width + (size_t)col];
          if (frame && index) crossing++;
          const double l = Luma(palette[index]);
          darkest = std::min(darkest, l), brightest = std::max(brightest, l);
        }
      EXPECT_EQ(crossing, 0) << "frame pixels over " << Text(text);
      if (!frame) {
        EXPECT_LE(brightest - darkest, 8.0) << "a line under " << Text(text);
      }
    }
  }
}

// The computer's team menu reads the same in every mode: the heading the
// arcade modes give it (the enemy title) is the one the survival modes give
// it (the side's own title, as the player picks that team there too).
TEST_F(DemoLayout, TheComputersTeamMenuIsHeadedAlikeInEveryMode) {
  for (const char *side : {"p1", "p2"}) {
    SCOPED_TRACE(side);
    const std::string self = std::string(side) + ".teammenu.selftitle.text";
    const std::string enemy = std::string(side) + ".teammenu.enemytitle.text";
    const std::string own = demo.Value("data/system.def", "Select Info", self.c_str());
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(demo.Value("data/system.def", "Select Info", enemy.c_str()), own);
  }
}

// The K.O. banner and the continue count stand over the sky's red band:
// every pixel of their lettering (the dark outline aside) differs in
// brightness from each sky colour behind it by a clear margin.
TEST_F(DemoLayout, TheKnockOutBannerAndTheContinueCountStandOutFromTheSky) {
  const std::vector<PalColour> palette = DemoMotifPalette();
  const std::vector<SprFixImage> stage = DemoStageImages();
  const SprFixImage *sky = Find(stage, 0, 0);
  ASSERT_NE(sky, nullptr);
  const int skyTop = demo.Pair("stages/demo.def", "BG Sky", "start").second;
  const int ground = demo.Int("stages/demo.def", "StageInfo", "zoffset");
  ASSERT_GT(ground, 0);
  const int outline = DemoBannerOutline();

  struct Picture {
    const char *name;
    const SprFixImage *image;
    int y;  // the screen row of its axis
  };
  std::vector<Picture> pictures = {
      {"K.O.", Find(demo.art.fightSprites.images, 51, 0), demo.Pair("data/fight.def", "Round", "pos").second},
      {"DOUBLE K.O.", Find(demo.art.fightSprites.images, 52, 0), demo.Pair("data/fight.def", "Round", "pos").second}};
  // The count above a fighter standing on the ground (its offset in common state 5500).
  for (int digit = 0; digit <= 9; digit++)
    pictures.push_back({"count", Find(demo.art.fightfxSprites.images, 200, digit), ground - 108});
  for (const Picture &p : pictures) {
    SCOPED_TRACE(p.name);
    ASSERT_NE(p.image, nullptr);
    double darkest = 1e9, brightest = -1e9;  // of the sky rows behind it
    for (int row = p.y - p.image->yAxis; row < p.y - p.image->yAxis + p.image->height; row++) {
      const int skyRow = row - skyTop;
      if (skyRow < 0 || skyRow >= sky->height) continue;
      for (int col = 0; col < sky->width; col++) {
        const double l = Luma(palette[sky->pixels[(size_t)skyRow * (size_t)sky->width + (size_t)col]]);
        darkest = std::min(darkest, l), brightest = std::max(brightest, l);
      }
    }
    ASSERT_LE(darkest, brightest) << "no sky behind it";
    double worst = 1e9;
    for (uint8_t index : p.image->pixels) {
      if (index == 0 || index == outline) continue;
      const double l = Luma(palette[index]);
      worst = std::min(worst, l > brightest ? l - brightest : l < darkest ? darkest - l : 0.0);
    }
    EXPECT_GE(worst, 60.0) << "sky brightness " << darkest << ".." << brightest;
  }
}

}  // namespace
