// The demo motif's fight screen: life and power bars in single, simul and
// turns sizes, face and teammate frames, the timer box, win icons and the
// drawn round banners; the hit, guard and super sparks and the dust of the
// fight effects; the fight screen's announcer tones and the common hit,
// guard and fall sounds.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/demoart_local.h"

namespace demoart {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A bar of w x h filled with a range that lightens towards its top edge; with
// notches, a dark line at each third (the power levels).
Canvas Bar(int w, int h, int range, bool notches = false) {
  Canvas c(w, h);
  for (int y = 0; y < h; y++) c.Fill(0, y, w - 1, y, Shade(range, 1.0 - 0.6 * y / std::max(1, h - 1)));
  if (notches)
    for (int third = 1; third < 3; third++) c.Fill(w * third / 3, 0, w * third / 3, h - 1, Shade(kBlue, 0.1));
  return c;
}

// A tone of the frequencies in turn, each for ms milliseconds, with a short
// fade at both ends (a run of any length).
Bytes ToneRun(int rate, const std::vector<double> &frequencies, int ms, double volume) {
  std::vector<int16_t> samples;
  const int each = rate * ms / 1000, fade = rate / 400;
  for (double f : frequencies) {
    for (int i = 0; i < each; i++) {
      const double env = std::min({1.0, (double)i / fade, (double)(each - i) / fade});
      const double v = std::sin(2 * kPi * f * i / rate) + 0.3 * std::sin(4 * kPi * f * i / rate);
      samples.push_back((int16_t)std::lround(v * env * volume * 16000.0));
    }
  }
  return WavPcm16(rate, 1, samples);
}

// A hit: a noise burst that dies away over a falling low tone, from a fixed
// seed; heavier hits have a lower, longer tone.
Bytes Thump(int rate, int ms, double decay, uint32_t seed, double low) {
  std::vector<int16_t> samples((size_t)(rate * ms / 1000));
  double phase = 0;
  for (size_t i = 0; i < samples.size(); i++) {
    seed = seed * 1664525u + 1013904223u;
    const double t = (double)i / rate;
    const double noise = ((int)(seed >> 16) - 32768) / 32768.0;
    phase += 2 * kPi * low * (1.0 - 0.5 * t * 1000 / ms) / rate;
    const double v = noise * std::exp(-t * decay) * 0.7 + std::sin(phase) * std::exp(-t * decay * 0.6) * 0.5;
    samples[i] = (int16_t)std::lround(std::clamp(v, -1.0, 1.0) * 20000.0);
  }
  return WavPcm16(rate, 1, samples);
}

// A burst of rays around the centre that grows and fades with the frame
// (0 .. frames-1); a bright core on the first frames.
Canvas RayBurst(int size, int frame, int frames, int range, int rays, double turn) {
  Canvas c(size, size);
  const double m = (size - 1) / 2.0, t = (double)frame / std::max(1, frames - 1);
  const double reach = m * (0.45 + 0.55 * t), inner = m * 0.6 * t;
  for (int ray = 0; ray < rays; ray++) {
    const double a = ray * 2 * kPi / rays + turn * frame;
    const double len = ray % 2 ? 0.7 : 1.0;
    c.Stroke(m + inner * std::cos(a), m + inner * std::sin(a), m + reach * len * std::cos(a),
             m + reach * len * std::sin(a), ray % 2 ? 0.6 : 1.1, Shade(range, 1.0 - 0.55 * t));
  }
  if (frame < frames / 2) {
    const double core = m * (0.35 - 0.15 * frame);
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++)
        if ((x - m) * (x - m) + (y - m) * (y - m) <= core * core) c.Set(x, y, frame == 0 ? kPaper : Shade(range, 1.0));
  }
  return c;
}

// A guard spark: an arc that bulges towards the attacker (to the left, the
// engine mirrors it for the other side), widening and fading.
Canvas GuardArc(int size, int frame, int frames) {
  Canvas c(size, size);
  const double m = (size - 1) / 2.0, t = (double)frame / std::max(1, frames - 1);
  const double r = m * (0.55 + 0.4 * t);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const double dx = x - m - m * 0.35, dy = y - m, d = std::sqrt(dx * dx + dy * dy);
      const double a = std::atan2(dy, dx);
      if (std::fabs(std::fabs(a) - kPi) > 1.1) continue;  // the arc on the left only
      const double band = std::fabs(d - r);
      if (band <= 1.2) c.Set(x, y, Shade(kTeal, 1.0 - 0.5 * t));
      else if (band <= 2.4 && (x + y + frame) % 2 == 0) c.Set(x, y, Shade(kBlue, 0.9 - 0.4 * t));
    }
  }
  // A few chips flying off.
  for (int k = 0; k < 4; k++) {
    const double a = kPi + (k - 1.5) * 0.45;
    const double d = r + 2 + frame * 2.0;
    c.Set((int)std::lround(m + m * 0.35 + d * std::cos(a)), (int)std::lround(m + d * std::sin(a)), kPaper);
  }
  return c;
}

// The super flash: a ring that spreads out around a star that shrinks.
Canvas SuperFlash(int frame, int frames) {
  const int size = 64;
  Canvas c(size, size);
  const double m = (size - 1) / 2.0, t = (double)frame / std::max(1, frames - 1);
  const double ring = m * (0.3 + 0.7 * t);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const double dx = x - m, dy = y - m, d = std::sqrt(dx * dx + dy * dy);
      if (std::fabs(d - ring) <= 1.5 - t) c.Set(x, y, Shade(kAmber, 1.0 - 0.6 * t));
      const double a = std::atan2(dy, dx);
      const double star = m * (0.6 - 0.5 * t) * (0.35 + 0.65 * std::pow(std::fabs(std::cos(2 * a)), 8));
      if (d <= star) c.Set(x, y, d < star * 0.5 ? kPaper : Shade(kAmber, 0.95));
    }
  }
  return c;
}

// A puff of dust: a flattened cloud of grey dots that spreads and thins out,
// its foot on the bottom row.
Canvas Dust(int frame) {
  Canvas c(32, 14);
  for (int y = 0; y < 14; y++) {
    for (int x = 0; x < 32; x++) {
      const double dx = (x - 15.5) / (6.0 + frame * 2.5), dy = (y - 10.0) / (3.0 + frame * 0.8);
      const double d = dx * dx + dy * dy;
      if (d > 1.0 || (x * 3 + y * 5 + frame) % (frame < 2 ? 4 : 2) == 0) continue;
      c.Set(x, y, d < 0.3 && frame < 2 ? kPaper : Shade(kGrey, 1.0 - frame * 0.12));
    }
  }
  return c;
}

// An empty win-icon slot: a faint ring.
Canvas IconSlot() {
  Canvas c(9, 9);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) {
      const double d = (x - 4) * (x - 4) + (y - 4) * (y - 4);
      if (d <= 17 && d >= 9) c.Set(x, y, Shade(kGrey, 0.35));
    }
  return c;
}

// The perfect mark drawn over a won round's icon: a gold ring around it.
Canvas PerfectRing() {
  Canvas c(13, 13);
  for (int y = 0; y < 13; y++)
    for (int x = 0; x < 13; x++) {
      const double d = (x - 6) * (x - 6) + (y - 6) * (y - 6);
      if (d <= 38 && d >= 26) c.Set(x, y, Shade(kAmber, (x + y) % 3 ? 0.95 : 0.7));
    }
  return c;
}

// A KO mark over a teammate frame: a crimson cross.
Canvas KOMark(int size) {
  Canvas c(size, size);
  c.Stroke(1, 1, size - 2, size - 2, 1.0, Shade(kCrimson, 0.9));
  c.Stroke(size - 2, 1, 1, size - 2, 1.0, Shade(kCrimson, 0.9));
  return c;
}

// ----------------------------------------------------------------------------
// Banners: capital letters and digits of a 5 x 7 cell drawn in blocks
// ----------------------------------------------------------------------------

struct Glyph {
  char letter;
  const char *rows[7];
};

// clang-format off
const Glyph kGlyphs[] = {
  {'B', {"XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."}},
  {'D', {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."}},
  {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
  {'F', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."}},
  {'G', {".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"}},
  {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
  {'I', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"}},
  {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
  {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
  {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
  {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
  {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
  {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
  {'U', {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
  {'V', {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
  {'0', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
  {'1', {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
  {'2', {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
  {'3', {"XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."}},
  {'4', {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."}},
  {'5', {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."}},
  {'6', {".XXX.", "X....", "X....", "XXXX.", "X...X", "X...X", ".XXX."}},
  {'7', {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."}},
  {'8', {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."}},
  {'9', {".XXX.", "X...X", "X...X", ".XXXX", "....X", "....X", ".XXX."}},
  {'!', {"..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."}},
  {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..X.."}},
};
// clang-format on

const Glyph *GlyphOf(char letter) {
  for (const Glyph &g : kGlyphs)
    if (g.letter == letter) return &g;
  return nullptr;
}

constexpr int kBlock = 3;                    // pixels per cell of a glyph
constexpr int kAdvance = 6 * kBlock;         // a letter and its gap
constexpr int kBannerH = 7 * kBlock + 2;     // with the outline

// The text in blocks of kBlock pixels, a range lightening towards the top
// over a dark outline, never darker than three quarters of it, so that it
// reads over the evening sky; flash draws it all in the palette's near white.
Canvas Banner(const std::string &text, int range, bool flash) {
  const int w = (int)text.size() * kAdvance - kBlock + 2;
  Canvas c(w, kBannerH);
  const auto lit = [&](int cx, int cy) {
    if (cy < 0 || cy >= 7 || cx < 0) return false;
    const size_t i = (size_t)(cx / 6);
    if (i >= text.size() || cx % 6 == 5) return false;
    const Glyph *g = GlyphOf(text[i]);
    return g && g->rows[cy][cx % 6] == 'X';
  };
  for (int y = 0; y < kBannerH; y++) {
    for (int x = 0; x < w; x++) {
      const int px = x - 1, py = y - 1;
      const int cx = px < 0 ? -1 : px / kBlock, cy = py < 0 ? -1 : py / kBlock;
      if (px >= 0 && py >= 0 && lit(cx, cy)) {
        c.Set(x, y, flash ? kPaper : Shade(range, 1.0 - 0.25 * py / (7.0 * kBlock)));
        continue;
      }
      // The outline: a pixel next to a lit one.
      bool edge = false;
      for (int oy = -1; oy <= 1 && !edge; oy++)
        for (int ox = -1; ox <= 1 && !edge; ox++) {
          const int qx = px + ox, qy = py + oy;
          edge = qx >= 0 && qy >= 0 && lit(qx / kBlock, qy / kBlock);
        }
      if (edge) c.Set(x, y, DemoBannerOutline());
    }
  }
  return c;
}

// The banners of the round, each as its group: image 0 plain, 1 flashing.
struct BannerRow {
  int group;
  const char *text;
  int range;
};
const BannerRow kBanners[] = {
    {50, "FIGHT!", kAmber}, {51, "K.O.", kGrey}, {52, "DOUBLE K.O.", kGrey}, {53, "TIME OVER", kTeal}};

// Sparks of the fight effects: action = sprite group, frames of a burst.
struct SparkRow {
  int group, size, frames, range, rays;
};
const SparkRow kSparks[] = {
    {0, 21, 4, kAmber, 8}, {1, 29, 4, kAmber, 10}, {2, 39, 5, kAmber, 12}, {3, 47, 5, kCrimson, 14}};

}  // namespace

void DemoFightArt(MotifFixture &art) {
  const int rate = 22050;
  MotifFixtureSprites &fight = art.fightSprites;
  fight.name = "fight.sff";
  fight.palettes = MotifPalettes(false);
  // Bars sit inside their frames: their axes are the frames' inner corners.
  fight.images = {
      Box(110, 12, kGrey, 0.04).Image(10, 0, 0, 0),  Bar(106, 8, kCrimson).Image(10, 1, -2, -2),
      Bar(106, 8, kTeal).Image(10, 2, -2, -2),       Box(104, 8, kGrey, 0.04).Image(11, 0, 0, 0),
      Bar(100, 4, kAmber, true).Image(11, 1, -2, -2), Box(110, 9, kGrey, 0.04).Image(12, 0, 0, 0),
      Bar(106, 5, kCrimson).Image(12, 1, -2, -2),    Bar(106, 5, kTeal).Image(12, 2, -2, -2),
      Box(29, 29, kGrey, 0.08).Image(20, 0, 0, 0),   Box(19, 19, kGrey, 0.08).Image(20, 1, 0, 0),
      Box(12, 12, kGrey, 0.08).Image(21, 0, 0, 0),   KOMark(12).Image(21, 1, 0, 0),
      Box(29, 24, kTeal, 0.08).Image(30, 0, 14, 0),  IconSlot().Image(41, 0, 4, 4)};
  for (int kind = 0; kind < 8; kind++) fight.images.push_back(WinIcon(kind).Image(40, kind, 4, 4));
  fight.images.push_back(PerfectRing().Image(40, 8, 6, 6));
  for (const BannerRow &b : kBanners) {
    for (int flash = 0; flash < 2; flash++) {
      Canvas c = Banner(b.text, b.range, flash != 0);
      fight.images.push_back(c.Image(b.group, flash, c.w / 2, c.h / 2));
    }
  }

  MotifFixtureSprites &fx = art.fightfxSprites;
  fx.name = "fightfx.sff";
  fx.palettes = MotifPalettes(false);
  for (const SparkRow &s : kSparks)
    for (int frame = 0; frame < s.frames; frame++)
      fx.images.push_back(RayBurst(s.size, frame, s.frames, s.range, s.rays, 0.15)
                              .Image(s.group, frame, s.size / 2, s.size / 2));
  for (int frame = 0; frame < 3; frame++) fx.images.push_back(GuardArc(25, frame, 3).Image(40, frame, 12, 12));
  for (int frame = 0; frame < 4; frame++) fx.images.push_back(GuardArc(33, frame, 4).Image(41, frame, 16, 16));
  for (int frame = 0; frame < 6; frame++) fx.images.push_back(SuperFlash(frame, 6).Image(100, frame, 32, 32));
  for (int frame = 0; frame < 4; frame++) fx.images.push_back(Dust(frame).Image(120, frame, 16, 13));
  // The continue screen's countdown: 200,n shows the digit n.
  for (int digit = 0; digit <= 9; digit++) {
    const Canvas c = Banner(std::string(1, (char)('0' + digit)), kGrey, false);
    fx.images.push_back(c.Image(200, digit, c.w / 2, c.h / 2));
  }

  // The announcer's tones and the power level chimes.
  art.fightSounds = {"fight.snd",
                     {{0, 1, Tones(rate, {660, 990}, 60, 0.5)},
                      {0, 2, Tones(rate, {660, 990, 1320}, 60, 0.5)},
                      {0, 3, Tones(rate, {660, 990, 1320, 1760}, 60, 0.5)},
                      {1, 10, Tones(rate, {784, 1046}, 180, 0.7)},
                      {1, 11, Tones(rate, {392, 262}, 300, 0.7)},
                      {1, 12, Tones(rate, {392, 262, 392, 262}, 200, 0.7)},
                      {1, 13, Tones(rate, {440, 415, 392}, 220, 0.6)}}};
  // Round n: a rising run of n notes of a scale, shorter the more there are.
  static const double kScale[9] = {523, 587, 659, 698, 784, 880, 988, 1046, 1175};
  for (int round = 1; round <= 9; round++)
    art.fightSounds.sounds.push_back(
        {1, (uint32_t)round, ToneRun(rate, std::vector<double>(kScale, kScale + round), 300 / (round + 1) + 40, 0.6)});

  // The common sounds the characters' hits, guards and falls and the common
  // states name.
  art.commonSounds = {"common.snd",
                      {{5, 0, Thump(rate, 90, 45.0, 7, 220)},
                       {5, 1, Thump(rate, 130, 30.0, 11, 160)},
                       {5, 2, Thump(rate, 180, 20.0, 13, 110)},
                       {5, 3, Thump(rate, 260, 12.0, 17, 80)},
                       {5, 4, Thump(rate, 240, 9.0, 19, 60)},
                       {6, 0, Burst(rate, 70, 60.0, 23)},
                       {6, 1, Burst(rate, 110, 40.0, 29)},
                       {7, 0, Thump(rate, 200, 16.0, 31, 70)},
                       {7, 1, Thump(rate, 320, 10.0, 37, 50)},
                       {20, 0, Tones(rate, {880, 1320, 1760}, 90, 0.6)},
                       // The continue countdown's tick and its last, low tone.
                       {30, 0, Tones(rate, {1568}, 45, 0.45)},
                       {30, 1, Tones(rate, {392, 262}, 180, 0.6)},
                       // The survival results: a falling phrase under the pose.
                       {30, 2, ToneRun(rate, {784, 659, 523, 392}, 220, 0.55)}}};
}

}  // namespace demoart

std::vector<PalColour> DemoMotifPalette() { return demoart::MotifPalette(); }

int DemoBannerOutline() { return demoart::Shade(demoart::kBlue, 0.05); }
