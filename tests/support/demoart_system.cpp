// The demo motif's system screens: the title, select, versus, option and
// victory backgrounds, the select grid's cells and cursors, the team menu
// box, and the menu sounds.
#include <cmath>

#include "tests/support/demoart_local.h"

namespace demoart {

namespace {

// The title: a night sky over a glowing grid that runs to the horizon.
Canvas TitleBackground() {
  Canvas c(kScreenW, kScreenH);
  const int horizon = 168;
  for (int y = 0; y < kScreenH; y++) {
    for (int x = 0; x < kScreenW; x++) {
      if (y < horizon) {
        int s = Shade(kBlue, 0.15 + 0.75 * y / horizon);
        if (((x + 2 * y) / 20) % 6 == 0) s = std::min(s + 3, kBlue + kShades - 1);
        c.Set(x, y, s);
      } else {
        c.Set(x, y, Shade(kBlue, 0.12));
      }
    }
  }
  // Stars: a fixed scatter from a small generator.
  uint32_t seed = 12345;
  for (int i = 0; i < 90; i++) {
    seed = seed * 1103515245u + 12345u;
    int x = (int)((seed >> 8) % kScreenW);
    seed = seed * 1103515245u + 12345u;
    int y = (int)((seed >> 8) % (horizon - 20));
    c.Set(x, y, i % 7 == 0 ? kPaper : Shade(kGrey, 0.6 + (i % 4) * 0.1));
  }
  for (int x = 0; x < kScreenW; x++) c.Set(x, horizon, Shade(kTeal, 1.0));
  for (int k = 1; k < 12; k++) {
    int y = horizon + k * k * 72 / 121;
    for (int x = 0; x < kScreenW; x++) c.Set(x, y, Shade(kTeal, 0.9 - k * 0.04));
  }
  for (int k = -12; k <= 12; k++) {
    for (int y = horizon; y < kScreenH; y++) {
      int x = 160 + (int)std::lround(k * 14.0 * (y - horizon) / (kScreenH - horizon) + k * 4.0);
      c.Set(x, y, Shade(kTeal, 0.55));
    }
  }
  return c;
}

// The select screen: a dark field with a dot grid, lighter towards the middle.
Canvas SelectBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++) {
    for (int x = 0; x < kScreenW; x++) {
      double dx = (x - 160) / 160.0, dy = (y - 120) / 120.0;
      double glow = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
      c.Set(x, y, x % 8 == 4 && y % 8 == 4 ? Shade(kTeal, 0.2 + glow * 0.4) : Shade(kBlue, 0.05 + glow * 0.3));
    }
  }
  return c;
}

// The versus screen: side 1's blue and side 2's red meet at a bright slash.
Canvas VersusBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++) {
    for (int x = 0; x < kScreenW; x++) {
      double d = (x - 160) + (y - 120) * 0.35;  // signed distance from the slash
      double t = std::min(1.0, std::fabs(d) / 160.0);
      int s = d < 0 ? Shade(kBlue, 0.7 - 0.6 * t) : Shade(kCrimson, 0.7 - 0.6 * t);
      if (std::fabs(d) < 3) s = kPaper;
      else if (std::fabs(d) < 6) s = Shade(kAmber, 1.0);
      c.Set(x, y, s);
    }
  }
  return c;
}

// The options screen: quiet grey-blue lines.
Canvas OptionBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++) c.Set(x, y, y % 4 == 0 ? Shade(kGrey, 0.18) : Shade(kBlue, 0.1 + 0.1 * y / kScreenH));
  return c;
}

// The victory screen: a warm glow behind the winner.
Canvas VictoryBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++) {
    for (int x = 0; x < kScreenW; x++) {
      double dx = (x - 100) / 200.0, dy = (y - 110) / 150.0;
      double d = std::sqrt(dx * dx + dy * dy);
      c.Set(x, y, d < 1.0 ? Shade(kAmber, 0.75 * (1.0 - d)) : Shade(kBlue, 0.05));
    }
  }
  return c;
}

// A cursor: the four corners of a square in one range; a done cursor is solid.
Canvas Cursor(int size, int range, bool done) {
  Canvas c(size, size);
  const int arm = size / 3;
  for (int i = 0; i < arm; i++) {
    for (int t = 0; t < 2; t++) {
      int v = Shade(range, 1.0 - t * 0.3);
      c.Set(i, t, v), c.Set(t, i, v);
      c.Set(size - 1 - i, t, v), c.Set(size - 1 - t, i, v);
      c.Set(i, size - 1 - t, v), c.Set(t, size - 1 - i, v);
      c.Set(size - 1 - i, size - 1 - t, v), c.Set(size - 1 - t, size - 1 - i, v);
    }
  }
  if (done) c.Frame(2, 2, size - 3, size - 3, Shade(range, 0.6));
  return c;
}

// The random-select cell: a box with a question mark.
Canvas RandomCell(int size) {
  Canvas c = Box(size, size, kTeal, 0.1);
  const double m = size / 2.0;
  // The hook: an arc from the left round over the top to below the centre.
  for (int a = 180; a < 450; a += 15) {
    double r0 = a * 3.14159265358979 / 180.0, r1 = (a + 15) * 3.14159265358979 / 180.0;
    c.Stroke(m + 5 * std::cos(r0), m - 4 + 5 * std::sin(r0), m + 5 * std::cos(r1), m - 4 + 5 * std::sin(r1), 1.2,
             Shade(kAmber, 1.0));
  }
  c.Stroke(m, m + 1, m, m + 4, 1.2, Shade(kAmber, 1.0));
  c.Fill((int)m - 1, (int)m + 7, (int)m + 1, (int)m + 9, Shade(kAmber, 1.0));
  return c;
}

}  // namespace

void DemoSystemArt(MotifFixture &art) {
  MotifFixtureSprites &sys = art.systemSprites;
  sys.name = "system.sff";
  sys.palettes = MotifPalettes(true);
  DemoLogo logo = DemoLogoMake();
  SprFixImage emblem;
  emblem.width = emblem.height = kDemoLogoSize;
  emblem.xAxis = emblem.yAxis = kDemoLogoSize / 2;
  emblem.pixels = logo.pixels;
  emblem.palette = 1;
  emblem.kind = kSprRle8;
  sys.images = {emblem,
                TitleBackground().Image(100, 0, 160, 0),
                SelectBackground().Image(100, 1, 160, 0),
                VersusBackground().Image(100, 2, 160, 0),
                OptionBackground().Image(100, 3, 160, 0),
                VictoryBackground().Image(100, 4, 160, 0),
                Box(27, 27, kTeal, 0.12).Image(150, 0, 0, 0),
                RandomCell(27).Image(150, 1, 0, 0),
                Cursor(29, kAmber, false).Image(160, 0, 1, 1),
                Cursor(29, kCrimson, false).Image(160, 1, 1, 1),
                Cursor(29, kAmber, true).Image(161, 0, 1, 1),
                Cursor(29, kCrimson, true).Image(161, 1, 1, 1),
                Box(110, 64, kTeal, 0.06).Image(170, 0, 0, 0),
                WinIcon(1).Image(171, 0, 4, 4),
                WinIcon(3).Image(171, 1, 4, 4)};

  const int rate = 22050;
  art.systemSounds = {"system.snd",
                      {{100, 0, Tones(rate, {1320}, 40, 0.5)},
                       {100, 1, Tones(rate, {880, 1320}, 70, 0.6)},
                       {100, 2, Tones(rate, {440, 330}, 60, 0.5)}}};
}

}  // namespace demoart
