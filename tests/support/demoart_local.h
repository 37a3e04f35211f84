// Drawing and sound helpers shared by the demo game's art: the motif's one
// palette with its shade ranges, a paletted canvas, framed boxes, win icons,
// tones and noise bursts. Only the demo-art sources include this.
#ifndef KORVA_TESTS_SUPPORT_DEMOART_LOCAL_H
#define KORVA_TESTS_SUPPORT_DEMOART_LOCAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/demoart.h"

namespace demoart {

// Distance of (px, py) from the segment (ax, ay) - (bx, by).
inline double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

inline uint8_t Mix(int a, int b, double t) { return (uint8_t)std::lround(a + (b - a) * t); }

// Shade ranges of the motif's one palette, each dark to light.
constexpr int kShades = 32;
constexpr int kBlue = 1;
constexpr int kTeal = kBlue + kShades;
constexpr int kAmber = kTeal + kShades;
constexpr int kCrimson = kAmber + kShades;
constexpr int kGrey = kCrimson + kShades;
constexpr int kPaper = 255;  // near white

inline std::vector<PalColour> MotifPalette() {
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

inline int Shade(int range, double t) {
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

// A framed box: a border of one range around a dark fill.
inline Canvas Box(int w, int h, int border, double fill) {
  Canvas c(w, h);
  c.Fill(0, 0, w - 1, h - 1, Shade(kBlue, fill));
  c.Frame(0, 0, w - 1, h - 1, Shade(border, 0.8));
  c.Frame(1, 1, w - 2, h - 2, Shade(border, 0.4));
  return c;
}

// Win icon shapes, one per way of winning a round.
inline Canvas WinIcon(int kind) {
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

inline std::vector<SprFixPalette> MotifPalettes(bool withEmblem) {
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
inline Bytes Tones(int rate, std::initializer_list<double> frequencies, int ms, double volume) {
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
inline Bytes Burst(int rate, int ms, double decay, uint32_t seed) {
  std::vector<int16_t> samples((size_t)(rate * ms / 1000));
  for (size_t i = 0; i < samples.size(); i++) {
    seed = seed * 1664525u + 1013904223u;
    double noise = ((int)(seed >> 16) - 32768) / 32768.0;
    samples[i] = (int16_t)std::lround(noise * std::exp(-(double)i / rate * decay) * 18000.0);
  }
  return WavPcm16(rate, 1, samples);
}

// The parts of the motif's art: the system screens' sprites and sounds, and
// the fight screen's bars, icons, effects and sounds.
void DemoSystemArt(MotifFixture &art);
void DemoFightArt(MotifFixture &art);

}  // namespace demoart

#endif
