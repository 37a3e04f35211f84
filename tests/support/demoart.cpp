// The demo game's logo emblem, chime and tune, and its motif's pictures and
// sounds, made from numbers alone.
#include "tests/support/demoart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int kRingFirst = 1;   // 48 ring shades, 1..48
constexpr int kRingCount = 48;
constexpr int kDiscFirst = 100;  // 16 shades of the inner disc, 100..115
constexpr int kLetter = 200;
constexpr int kLetterEdge = 201;

// Distance of (px, py) from the segment (ax, ay) - (bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

uint8_t Mix(int a, int b, double t) { return (uint8_t)std::lround(a + (b - a) * t); }

}  // namespace

bool DemoLogoIsRing(uint8_t index) { return index >= kRingFirst && index < kRingFirst + kRingCount; }

DemoLogo DemoLogoMake() {
  DemoLogo logo;
  logo.palette.assign(256, PalColour{0, 0, 0, 0});
  // Ring: crimson at the top turning to amber at the bottom.
  for (int i = 0; i < kRingCount; i++) {
    double t = i < kRingCount / 2 ? i / (kRingCount / 2.0) : (kRingCount - i) / (kRingCount / 2.0);
    logo.palette[kRingFirst + i] = PalColour{Mix(255, 226, t), Mix(176, 36, t), Mix(0, 72, t), 0};
  }
  for (int i = 0; i < 16; i++)
    logo.palette[kDiscFirst + i] = PalColour{Mix(30, 10, i / 15.0), Mix(40, 14, i / 15.0), Mix(96, 40, i / 15.0), 0};
  logo.palette[kLetter] = PalColour{64, 224, 200, 0};
  logo.palette[kLetterEdge] = PalColour{228, 255, 248, 0};

  const int n = kDemoLogoSize;
  const double c = (n - 1) / 2.0;
  const double kPi = 3.14159265358979323846;
  logo.pixels.assign((size_t)n * n, 0);
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      double dx = x - c, dy = y - c;
      double d = std::sqrt(dx * dx + dy * dy);
      uint8_t index = 0;
      if (d < n / 2.0 && d >= n / 2.0 - 8) {
        double angle = std::atan2(dx, -dy);  // 0 at the top, growing clockwise
        int shade = (int)((angle + kPi) / (2 * kPi) * kRingCount) % kRingCount;
        index = (uint8_t)(kRingFirst + shade);
      } else if (d < n / 2.0 - 8) {
        index = (uint8_t)(kDiscFirst + (int)(d / (n / 2.0 - 8) * 15.99));
        // The letter: an upright stroke and two arms meeting left of centre.
        double stem = std::fabs(x - 32.5) <= 5 && y >= 24 && y <= 71 ? 0 : 99;
        double arms = std::min(SegmentDistance(x, y, 40, 48, 66, 24), SegmentDistance(x, y, 44, 46, 66, 71));
        double letter = std::min(stem, arms - 4.5);
        if (letter <= 0) index = kLetter;
        else if (letter <= 1.5) index = kLetterEdge;
      }
      logo.pixels[(size_t)y * n + x] = index;
    }
  }
  return logo;
}

std::vector<int16_t> DemoChimeSamples(int rate) {
  // Two partials a fifth apart, each dying away; about 0.6 seconds.
  int frames = rate * 6 / 10;
  std::vector<int16_t> out((size_t)frames);
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < frames; i++) {
    double t = (double)i / rate;
    double v = 0.55 * std::sin(2 * kPi * 880.0 * t) * std::exp(-t * 5.0) +
               0.30 * std::sin(2 * kPi * 1320.0 * t) * std::exp(-t * 8.0);
    double attack = i < rate / 200 ? (double)i / (rate / 200) : 1.0;
    out[(size_t)i] = (int16_t)std::lround(v * attack * 20000.0);
  }
  return out;
}

std::vector<uint8_t> DemoTuneModule() {
  // Sample 1: a soft triangle wave cycle; sample 2: a short plucked square.
  const int triBytes = 64, pluckBytes = 2048;
  std::vector<uint8_t> out;
  auto append = [&out](const uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; i++) out.push_back(bytes[i]);
  };
  uint8_t title[20] = {};
  std::memcpy(title, "korva logo", 10);
  append(title, sizeof title);
  auto sampleHeader = [&append](const char *name, int bytes, int volume, int loopStart, int loopBytes) {
    uint8_t header[30] = {};
    std::memcpy(header, name, std::strlen(name));
    header[22] = (uint8_t)((bytes / 2) >> 8);
    header[23] = (uint8_t)((bytes / 2) & 0xFF);
    header[25] = (uint8_t)volume;
    header[26] = (uint8_t)((loopStart / 2) >> 8);
    header[27] = (uint8_t)((loopStart / 2) & 0xFF);
    header[28] = (uint8_t)((loopBytes / 2) >> 8);
    header[29] = (uint8_t)((loopBytes / 2) & 0xFF);
    append(header, sizeof header);
  };
  sampleHeader("pad", triBytes, 40, 0, triBytes);
  sampleHeader("pluck", pluckBytes, 56, 0, 2);  // a loop of one word: no repeat
  for (int s = 2; s < 31; s++) sampleHeader("", 0, 0, 0, 2);
  out.push_back(2);    // song length: two positions
  out.push_back(127);  // restart
  uint8_t order[128] = {};
  order[1] = 1;
  append(order, sizeof order);
  append((const uint8_t *)"M.K.", 4);

  // Amiga periods of one octave, C to B.
  const int period[12] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};
  auto note = [](int sample, int per) {
    return std::vector<uint8_t>{(uint8_t)((sample & 0xF0) | (per >> 8)), (uint8_t)(per & 0xFF),
                                (uint8_t)((sample & 0x0F) << 4), 0};
  };
  // Two patterns: a rising arpeggio over held pads, then its answer.
  const int arp[2][8] = {{0, 4, 7, 11, 12, 11, 7, 4}, {2, 5, 9, 12, 14, 12, 9, 5}};
  const int pad[2][2] = {{0, 7}, {5, 9}};
  for (int p = 0; p < 2; p++) {
    for (int row = 0; row < 64; row++) {
      for (int ch = 0; ch < 4; ch++) {
        std::vector<uint8_t> cell(4, 0);
        if (ch == 0 && row % 8 == 0) {
          int step = arp[p][row / 8];
          cell = note(2, period[step % 12] / (step >= 12 ? 2 : 1));
        } else if ((ch == 1 || ch == 2) && row % 32 == 0) {
          cell = note(1, period[pad[p][ch - 1]] * 2);
        }
        append(cell.data(), cell.size());
      }
    }
  }
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < triBytes; i++) {
    int v = i < triBytes / 2 ? -96 + i * 6 : 96 - (i - triBytes / 2) * 6;
    out.push_back((uint8_t)(int8_t)v);
  }
  for (int i = 0; i < pluckBytes; i++) {
    double env = std::exp(-i / 500.0);
    double v = (std::sin(2 * kPi * i / 32.0) >= 0 ? 1 : -1) * 100 * env;
    out.push_back((uint8_t)(int8_t)std::lround(v));
  }
  return out;
}

// ============================================================================
// The motif
// ============================================================================

namespace {

// Shade ranges of the motif's one palette, each dark to light.
constexpr int kShades = 32;
constexpr int kBlue = 1;
constexpr int kTeal = kBlue + kShades;
constexpr int kAmber = kTeal + kShades;
constexpr int kCrimson = kAmber + kShades;
constexpr int kGrey = kCrimson + kShades;
constexpr int kPaper = 255;  // near white

std::vector<PalColour> MotifPalette() {
  std::vector<PalColour> p(256, PalColour{0, 0, 0, 0});
  auto ramp = [&p](int first, PalColour dark, PalColour light) {
    for (int i = 0; i < kShades; i++) {
      double t = i / (kShades - 1.0);
      p[(size_t)(first + i)] = PalColour{Mix(dark.r, light.r, t), Mix(dark.g, light.g, t), Mix(dark.b, light.b, t), 0};
    }
  };
  ramp(kBlue, {6, 8, 26, 0}, {70, 96, 190, 0});
  ramp(kTeal, {0, 40, 44, 0}, {120, 250, 220, 0});
  ramp(kAmber, {70, 30, 0, 0}, {255, 214, 90, 0});
  ramp(kCrimson, {50, 0, 16, 0}, {250, 70, 110, 0});
  ramp(kGrey, {16, 16, 20, 0}, {230, 232, 240, 0});
  p[kPaper] = PalColour{248, 250, 255, 0};
  return p;
}

int Shade(int range, double t) {
  int s = (int)std::lround(t * (kShades - 1));
  return range + std::clamp(s, 0, kShades - 1);
}

// A paletted picture being drawn; pixels outside it are dropped.
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height) : w(width), h(height), px((size_t)width * (size_t)height, 0) {}
  void Set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * (size_t)w + (size_t)x] = (uint8_t)c;
  }
  void Fill(int x1, int y1, int x2, int y2, int c) {
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) Set(x, y, c);
  }
  void Frame(int x1, int y1, int x2, int y2, int c) {
    for (int x = x1; x <= x2; x++) Set(x, y1, c), Set(x, y2, c);
    for (int y = y1; y <= y2; y++) Set(x1, y, c), Set(x2, y, c);
  }
  // A line of round dots of radius r.
  void Stroke(double ax, double ay, double bx, double by, double r, int c) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (SegmentDistance(x, y, ax, ay, bx, by) <= r) Set(x, y, c);
  }
  SprFixImage Image(int group, int number, int xAxis, int yAxis, int palette = 0) const {
    SprFixImage image;
    image.group = group;
    image.number = number;
    image.width = w;
    image.height = h;
    image.xAxis = xAxis;
    image.yAxis = yAxis;
    image.pixels = px;
    image.palette = palette;
    image.kind = kSprRle8;
    return image;
  }
};

constexpr int kScreenW = 320, kScreenH = 240;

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

// A framed box: a border of one range around a dark fill.
Canvas Box(int w, int h, int border, double fill) {
  Canvas c(w, h);
  c.Fill(0, 0, w - 1, h - 1, Shade(kBlue, fill));
  c.Frame(0, 0, w - 1, h - 1, Shade(border, 0.8));
  c.Frame(1, 1, w - 2, h - 2, Shade(border, 0.4));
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

// A bar of w x h filled with a range that lightens towards its top edge.
Canvas Bar(int w, int h, int range) {
  Canvas c(w, h);
  for (int y = 0; y < h; y++) c.Fill(0, y, w - 1, y, Shade(range, 1.0 - 0.6 * y / std::max(1, h - 1)));
  return c;
}

// Win icon shapes, one per way of winning a round.
Canvas WinIcon(int kind) {
  Canvas c(9, 9);
  const int ranges[9] = {kTeal, kAmber, kCrimson, kGrey, kBlue, kTeal, kGrey, kAmber, kPaper};
  const int colour = ranges[kind] == kPaper ? kPaper : Shade(ranges[kind], 0.95);
  for (int y = 0; y < 9; y++) {
    for (int x = 0; x < 9; x++) {
      double dx = x - 4, dy = y - 4;
      bool in = false;
      switch (kind) {
        case 0: in = dx * dx + dy * dy <= 14; break;                              // normal: a disc
        case 1: in = std::fabs(dx) + std::fabs(dy) <= 4; break;                   // special: a diamond
        case 2: in = std::fabs(dx) <= 1 || std::fabs(dy) <= 1 || std::fabs(dx) == std::fabs(dy); break;  // hyper: a star
        case 3: in = std::fabs(dx) <= 2 && std::fabs(dy) <= 2; break;            // chip: a small square
        case 4: in = std::fabs(dx) <= std::fabs(dy) && std::fabs(dy) <= 4; break;  // time over: an hourglass
        case 5: in = dx * dx + dy * dy <= 16 && dx * dx + dy * dy >= 6; break;   // throw: a ring
        case 6: in = std::fabs(dx) == std::fabs(dy); break;                       // suicide: a cross
        case 7: in = (dx + 2) * (dx + 2) + dy * dy <= 3 || (dx - 2) * (dx - 2) + dy * dy <= 3; break;  // teammate
        default: in = y <= 2 ? x % 4 == 0 : y <= 5; break;                        // perfect: a crown
      }
      if (in) c.Set(x, y, colour);
    }
  }
  return c;
}

// A spark of n rays that grows with the frame.
Canvas Spark(int size, int frame, int range) {
  Canvas c(size, size);
  const double m = (size - 1) / 2.0, reach = m * (0.4 + 0.2 * frame);
  for (int ray = 0; ray < 8; ray++) {
    double a = ray * 3.14159265358979 / 4 + frame * 0.2;
    double inner = frame * m * 0.15;
    c.Stroke(m + inner * std::cos(a), m + inner * std::sin(a), m + reach * std::cos(a), m + reach * std::sin(a),
             ray % 2 ? 0.7 : 1.2, Shade(range, 1.0 - frame * 0.2));
  }
  return c;
}

// A puff of dust: a flattened cloud of grey dots.
Canvas Dust(int frame) {
  Canvas c(24, 12);
  for (int y = 0; y < 12; y++) {
    for (int x = 0; x < 24; x++) {
      double dx = (x - 11.5) / (6.0 + frame * 2), dy = (y - 8.0) / (2.5 + frame);
      if (dx * dx + dy * dy <= 1.0 && (x + y + frame) % 3 != 0) c.Set(x, y, Shade(kGrey, 0.7 - frame * 0.15));
    }
  }
  return c;
}

std::vector<SprFixPalette> MotifPalettes(bool withEmblem) {
  SprFixPalette motif;
  motif.colours = MotifPalette();
  std::vector<SprFixPalette> list = {motif};
  if (withEmblem) {
    SprFixPalette emblem;
    emblem.number = 1;
    emblem.colours = DemoLogoMake().palette;
    list.push_back(emblem);
  }
  return list;
}

// A tone of the given frequencies in turn, each for ms milliseconds, with a
// short fade at both ends.
Bytes Tones(int rate, std::initializer_list<double> frequencies, int ms, double volume) {
  std::vector<int16_t> samples;
  const double kPi = 3.14159265358979323846;
  const int each = rate * ms / 1000, fade = rate / 400;
  for (double f : frequencies) {
    for (int i = 0; i < each; i++) {
      double env = std::min({1.0, (double)i / fade, (double)(each - i) / fade});
      double v = std::sin(2 * kPi * f * i / rate) + 0.3 * std::sin(4 * kPi * f * i / rate);
      samples.push_back((int16_t)std::lround(v * env * volume * 16000.0));
    }
  }
  return WavPcm16(rate, 1, samples);
}

// A short burst of noise that dies away (hits and guards), from a fixed seed.
Bytes Burst(int rate, int ms, double decay, uint32_t seed) {
  std::vector<int16_t> samples((size_t)(rate * ms / 1000));
  for (size_t i = 0; i < samples.size(); i++) {
    seed = seed * 1664525u + 1013904223u;
    double noise = ((int)(seed >> 16) - 32768) / 32768.0;
    samples[i] = (int16_t)std::lround(noise * std::exp(-(double)i / rate * decay) * 18000.0);
  }
  return WavPcm16(rate, 1, samples);
}

}  // namespace

MotifFixture DemoMotifArt() {
  MotifFixture art;
  art.systemName = "system.def";
  art.fightName = "fight.def";
  art.selectName = "select.def";
  art.fightfxAirName = "fightfx.air";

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

  MotifFixtureSprites &fight = art.fightSprites;
  fight.name = "fight.sff";
  fight.palettes = MotifPalettes(false);
  // Bars sit inside their frames: their axes are the frames' inner corners.
  fight.images = {Box(124, 10, kGrey, 0.04).Image(10, 0, 0, 0), Bar(120, 6, kCrimson).Image(10, 1, -2, -2),
                  Bar(120, 6, kTeal).Image(10, 2, -2, -2),       Box(104, 8, kGrey, 0.04).Image(11, 0, 0, 0),
                  Bar(100, 4, kAmber).Image(11, 1, -2, -2),      Box(28, 28, kGrey, 0.08).Image(20, 0, 0, 0),
                  Box(12, 12, kGrey, 0.08).Image(21, 0, 0, 0),   WinIcon(6).Image(21, 1, -2, -2),
                  Box(32, 22, kTeal, 0.08).Image(30, 0, 16, 0)};
  for (int kind = 0; kind < 9; kind++) fight.images.push_back(WinIcon(kind).Image(40, kind, 4, 4));

  MotifFixtureSprites &fx = art.fightfxSprites;
  fx.name = "fightfx.sff";
  fx.palettes = MotifPalettes(false);
  for (int frame = 0; frame < 4; frame++) fx.images.push_back(Spark(25, frame, kAmber).Image(0, frame, 12, 12));
  for (int frame = 0; frame < 3; frame++) fx.images.push_back(Spark(21, frame, kTeal).Image(1, frame, 10, 10));
  for (int frame = 0; frame < 3; frame++) fx.images.push_back(Dust(frame).Image(2, frame, 12, 11));

  const int rate = 22050;
  art.systemSounds = {"system.snd",
                      {{100, 0, Tones(rate, {1320}, 40, 0.5)},
                       {100, 1, Tones(rate, {880, 1320}, 70, 0.6)},
                       {100, 2, Tones(rate, {440, 330}, 60, 0.5)}}};
  art.fightSounds = {"fight.snd",
                     {{0, 1, Tones(rate, {660, 990}, 60, 0.5)},
                      {0, 2, Tones(rate, {660, 990, 1320}, 60, 0.5)},
                      {0, 3, Tones(rate, {660, 990, 1320, 1760}, 60, 0.5)},
                      {1, 1, Tones(rate, {523}, 300, 0.6)},
                      {1, 2, Tones(rate, {523, 587}, 200, 0.6)},
                      {1, 3, Tones(rate, {523, 587, 659}, 160, 0.6)},
                      {1, 10, Tones(rate, {784, 1046}, 180, 0.7)},
                      {1, 11, Tones(rate, {392, 262}, 300, 0.7)}}};
  art.commonSounds = {"common.snd",
                      {{0, 0, Burst(rate, 120, 30.0, 7)},
                       {0, 1, Burst(rate, 200, 18.0, 11)},
                       {1, 0, Burst(rate, 90, 45.0, 23)}}};
  return art;
}

CharFixture DemoCharacter(int variant) {
  const std::string name = variant == 0 ? "ember" : "frost";
  CharFixture f = CharFixtureMake(name);
  CharFixtureSetKey(f.def, "Info", "name", variant == 0 ? "\"Ember\"" : "\"Frost\"");
  CharFixtureSetKey(f.def, "Info", "displayname", variant == 0 ? "\"Ember\"" : "\"Frost\"");
  CharFixtureSetKey(f.def, "Info", "author", "\"K.O.R.V.A demo\"");
  CharFixtureSetKey(f.def, "Info", "pal.defaults", "1,3");
  // Every state the engine puts a character in, each playing its action and
  // going back to standing once that is over.
  static const int kStates[] = {5,   10,  11,  12,  20,  40,  50,  52,   100,  170,  175,  180,  181,
                                190, 191, 5000, 5001, 5010, 5011, 5020, 5030, 5035, 5040, 5050, 5070, 5080,
                                5100, 5110, 5120, 5150, 5200, 5210};
  for (int state : kStates) {
    const std::string n = std::to_string(state);
    f.st += "\n[Statedef " + n + "]\ntype = S\nphysics = S\nanim = 0\nctrl = 0\n\n[State " + n +
            ", end]\ntype = ChangeState\ntrigger1 = Time >= 20\nvalue = 0\nctrl = 1\n";
  }
  static const int kActions[] = {5,    6,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,
                                 105,  120,  121,  122,  130,  131,  132,  140,  141,  142,  150,  151,  152,
                                 170,  175,  180,  181,  190,  191,  5000, 5001, 5002, 5005, 5006, 5007, 5010,
                                 5011, 5012, 5015, 5016, 5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5035,
                                 5040, 5050, 5070, 5080, 5090, 5100, 5110, 5120, 5150, 5160, 5170, 5200, 5210,
                                 5300};
  for (int action : kActions) f.air += "\n[Begin Action " + std::to_string(action) + "]\n0,0, 0,0, 5\n0,1, 0,0, 5\n";
  // The portraits: small, big and the victory screen's.
  f.images[2].width = f.images[2].height = 24;
  f.images[2].pixels.assign(24 * 24, (uint8_t)(variant == 0 ? 3 : 17));
  SprFixImage big = f.images[2];
  big.number = 1;
  big.width = big.height = 96;
  big.pixels.assign(96 * 96, (uint8_t)(variant == 0 ? 5 : 19));
  SprFixImage victory = big;
  victory.number = 2;
  f.images.push_back(big);
  f.images.push_back(victory);
  return f;
}

// ============================================================================
// The demo stage
// ============================================================================

namespace {

constexpr int kStageArtW = 480;  // wider than the stage's 320 so the camera can travel

// Dusk over two rows of hills: a blue-to-amber sky, the far hills in teal,
// the near ones in grey.
Canvas StageSky() {
  Canvas c(kStageArtW, 200);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) c.Set(x, y, y < 120 ? Shade(kBlue, y / 140.0) : Shade(kAmber, (y - 120) / 160.0));
  for (int x = 0; x < c.w; x++) {
    const int far = 140 + (int)std::lround(14 * std::sin(x / 37.0) + 8 * std::sin(x / 13.0 + 1.0));
    const int near = 165 + (int)std::lround(10 * std::sin(x / 53.0 + 2.0) + 4 * std::sin(x / 9.0));
    for (int y = far; y < c.h; y++) c.Set(x, y, Shade(kTeal, 0.15 + (y - far) / 300.0));
    for (int y = near; y < c.h; y++) c.Set(x, y, Shade(kGrey, 0.12 + (y - near) / 400.0));
  }
  return c;
}

// The ground: paving rows that lighten toward the viewer, with seams.
Canvas StageFloor() {
  Canvas c(kStageArtW, 48);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      const bool seam = y % 12 == 0 || (x + (y / 12) * 20) % 40 == 0;
      c.Set(x, y, seam ? Shade(kGrey, 0.15) : Shade(kGrey, 0.3 + y / 120.0));
    }
  return c;
}

}  // namespace

std::vector<uint8_t> DemoStageArchive() {
  SprFixPalette palette;
  palette.colours = MotifPalette();
  const int axis = kStageArtW / 2;
  return SprWriteV2({StageSky().Image(0, 0, axis, 0), StageFloor().Image(1, 0, axis, 0)}, {palette});
}
