// The demo motif's system screens: the title, select, versus, option and
// victory backgrounds, the select grid's cells and cursors, the team menu
// box, the menu sounds, the screens' tunes, and the pictures and tunes of the
// motif's storyboards (intro, continue, game over, ending, credits).
#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/demoart_local.h"

namespace demoart {

namespace {

// The title: a night sky over a glowing grid that runs to the horizon, and
// a plate for the menu.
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
  // A dark plate behind the title menu (the motif puts the menu at 160,138
  // with its window from 126 to 198): the grid runs round the items rather
  // than through their letters, and the box cursor's glow shows on it.
  const int left = 98, right = 221, top = 123, bottom = 201;
  c.Fill(left, top, right, bottom, Shade(kBlue, 0.06));
  c.Frame(left, top, right, bottom, Shade(kTeal, 0.6));
  c.Frame(left + 1, top + 1, right - 1, bottom - 1, Shade(kTeal, 0.25));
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

// The options and key configuration background: dark blue, lined below the
// band where the screens' headings stand (the frame's top lines close it).
Canvas OptionBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++)
      c.Set(x, y, y >= 20 && y % 4 == 0 ? Shade(kGrey, 0.18) : Shade(kBlue, 0.1 + 0.1 * y / kScreenH));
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

// The letters VS of the versus screen, amber with a white core.
Canvas VersusLetters() {
  Canvas c(72, 44);
  const double v[][4] = {{4, 4, 18, 40}, {18, 40, 32, 4}};
  const double sPath[][2] = {{66, 8}, {58, 4}, {48, 4}, {41, 10}, {43, 18}, {52, 22},
                             {61, 26}, {64, 33}, {58, 40}, {47, 40}, {39, 35}};
  for (int pass = 0; pass < 2; pass++) {
    const double r = pass ? 1.6 : 3.6;
    const int colour = pass ? kPaper : Shade(kAmber, 0.9);
    for (const auto &seg : v) c.Stroke(seg[0], seg[1], seg[2], seg[3], r, colour);
    for (size_t i = 0; i + 1 < sizeof sPath / sizeof sPath[0]; i++)
      c.Stroke(sPath[i][0], sPath[i][1], sPath[i + 1][0], sPath[i + 1][1], r, colour);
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

// ============================================================================
// Storyboard pictures (story/story.sff)
// ============================================================================

// A fixed scatter of stars above y = bottom.
void Stars(Canvas &c, uint32_t seed, int count, int bottom) {
  for (int i = 0; i < count; i++) {
    seed = seed * 1103515245u + 12345u;
    int x = (int)((seed >> 8) % (uint32_t)c.w);
    seed = seed * 1103515245u + 12345u;
    int y = (int)((seed >> 8) % (uint32_t)bottom);
    c.Set(x, y, i % 5 == 0 ? kPaper : Shade(kGrey, 0.5 + (i % 4) * 0.12));
  }
}

// Dusk over the mountains: the intro's opening picture.
Canvas DuskBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++)
      c.Set(x, y, y < 110 ? Shade(kBlue, 0.1 + 0.5 * y / 110.0) : Shade(kCrimson, 0.15 + 0.6 * (y - 110) / 70.0));
  Stars(c, 777, 50, 90);
  // Two ridges, the far one lighter; their heights from a few summed waves.
  for (int x = 0; x < kScreenW; x++) {
    int far = 150 + (int)std::lround(14 * std::sin(x / 23.0) + 8 * std::sin(x / 9.0 + 1.0));
    int near = 185 + (int)std::lround(18 * std::sin(x / 41.0 + 2.0) + 5 * std::sin(x / 7.0));
    for (int y = far; y < kScreenH; y++) c.Set(x, y, Shade(kBlue, 0.22));
    for (int y = near; y < kScreenH; y++) c.Set(x, y, Shade(kBlue, 0.06));
  }
  return c;
}

// The sign of fire: a flame of three tongues; frame 1 leans the other way.
Canvas FlameSigil(int frame) {
  Canvas c(64, 80);
  const double lean = frame ? -3.0 : 3.0;
  for (int y = 0; y < 80; y++) {
    for (int x = 0; x < 64; x++) {
      double t = y / 79.0;  // 0 at the tip, 1 at the base
      double sway = lean * (1.0 - t) * std::sin(t * 6.0);
      double width = 26 * std::sqrt(t) * (1.0 - 0.15 * std::cos(t * 12.0 + frame));
      double d = std::fabs(x - 32 - sway) / std::max(width, 0.5);
      if (d > 1.0) continue;
      double heat = (1.0 - d) * (0.4 + 0.6 * t);
      c.Set(x, y, heat > 0.55 ? Shade(kAmber, 0.6 + heat * 0.4) : Shade(kCrimson, 0.5 + heat));
    }
  }
  return c;
}

// The sign of ice: a six-armed crystal; frame 1 glints at its tips.
Canvas CrystalSigil(int frame) {
  Canvas c(64, 80);
  const double kPi = 3.14159265358979323846;
  const double cx = 31.5, cy = 39.5;
  for (int arm = 0; arm < 6; arm++) {
    double a = arm * kPi / 3 + kPi / 2;
    double ex = cx + 28 * std::cos(a), ey = cy + 34 * std::sin(a);
    c.Stroke(cx, cy, ex, ey, 2.2, Shade(kTeal, 0.75));
    for (int side = -1; side <= 1; side += 2) {
      double bx = cx + 17 * std::cos(a), by = cy + 20 * std::sin(a);
      c.Stroke(bx, by, bx + 9 * std::cos(a + side * 0.8), by + 9 * std::sin(a + side * 0.8), 1.2, Shade(kTeal, 0.95));
    }
    if (frame) c.Fill((int)ex - 1, (int)ey - 1, (int)ex + 1, (int)ey + 1, kPaper);
  }
  c.Fill((int)cx - 3, (int)cy - 3, (int)cx + 4, (int)cy + 4, kPaper);
  return c;
}

// Where fire meets ice: rays from a bright core, warm on the left and cool
// on the right; frame 1 turns them a little.
Canvas Clash(int frame) {
  Canvas c(128, 128);
  for (int y = 0; y < 128; y++) {
    for (int x = 0; x < 128; x++) {
      double dx = x - 63.5, dy = y - 63.5, r = std::sqrt(dx * dx + dy * dy);
      if (r > 63) continue;
      double ray = std::cos(std::atan2(dy, dx) * 12 + frame * 0.26);
      double glow = (1.0 - r / 63) * (0.55 + 0.45 * ray);
      if (r < 9) c.Set(x, y, kPaper);
      else if (glow >= 0.12) c.Set(x, y, Shade(dx < 0 ? kAmber : kTeal, glow * 1.3));
    }
  }
  return c;
}

// Grey rain: behind the continue and game-over storyboards.
Canvas RainBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++) c.Set(x, y, Shade(kGrey, 0.04 + 0.14 * y / kScreenH));
  uint32_t seed = 4242;
  for (int i = 0; i < 160; i++) {
    seed = seed * 1103515245u + 12345u;
    int x = (int)((seed >> 8) % kScreenW);
    seed = seed * 1103515245u + 12345u;
    int y = (int)((seed >> 8) % kScreenH);
    for (int k = 0; k < 9; k++) c.Set(x - k / 3, y + k, Shade(kGrey, 0.35));
  }
  return c;
}

// Sunrise over calm water: the default ending's picture.
Canvas SunriseBackground() {
  Canvas c(kScreenW, kScreenH);
  const int sea = 150;
  for (int y = 0; y < kScreenH; y++) {
    for (int x = 0; x < kScreenW; x++) {
      double dx = (x - 160) / 40.0, dy = (y - sea) / 40.0;
      double sun = dx * dx + dy * dy;
      int s;
      if (y < sea) s = sun < 1.0 ? Shade(kAmber, 1.0 - sun * 0.2) : Shade(kAmber, 0.2 + 0.5 * y / sea);
      else s = (y - sea) % 6 < 2 && std::fabs(x - 160.0) < 60 - (y - sea) * 0.3 ? Shade(kAmber, 0.8)
                                                                                 : Shade(kBlue, 0.3 - 0.2 * (y - sea) / 90.0);
      c.Set(x, y, s);
    }
  }
  return c;
}

// The credits' night: a deep field of stars.
Canvas CreditsBackground() {
  Canvas c(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; y++)
    for (int x = 0; x < kScreenW; x++) c.Set(x, y, Shade(kBlue, 0.03 + 0.1 * y / kScreenH));
  Stars(c, 99, 160, kScreenH);
  return c;
}

// The arrow beside the lit item of a team menu.
Canvas MenuArrow() {
  Canvas c(6, 7);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x <= 3 - std::abs(y - 3); x++) c.Set(x, y, Shade(kAmber, 1.0));
  return c;
}

// The frame of the options and key configuration screens: a double line
// along the screen's edges with bright corners, clear inside. The top lines
// run in the gap below the screens' headings ("OPTIONS", "PLAYER 1" and
// "PLAYER 2" of the key configuration) and above their panels.
Canvas OptionFrame() {
  Canvas c(kScreenW, kScreenH);
  const int top = 14, right = kScreenW - 5, bottom = kScreenH - 5;
  c.Frame(4, top, right, bottom, Shade(kTeal, 0.7));
  c.Frame(6, top + 2, right - 2, bottom - 2, Shade(kTeal, 0.35));
  const int v = Shade(kAmber, 1.0);
  for (int i = 0; i < 14; i++) {
    c.Set(4 + i, top, v), c.Set(4, top + i, v), c.Set(right - i, top, v), c.Set(right, top + i, v);
    c.Set(4 + i, bottom, v), c.Set(4, bottom - i, v), c.Set(right - i, bottom, v), c.Set(right, bottom - i, v);
  }
  return c;
}

std::string Text(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

SprFixImage Story(const Canvas &c, int group, int number, int xAxis, int yAxis) {
  return c.Image(group, number, xAxis, yAxis);
}

Bytes StoryArchive() {
  std::vector<SprFixImage> images = {Story(DuskBackground(), 0, 0, 0, 0),
                                     Story(FlameSigil(0), 1, 0, 32, 80),
                                     Story(FlameSigil(1), 1, 1, 32, 80),
                                     Story(CrystalSigil(0), 2, 0, 32, 80),
                                     Story(CrystalSigil(1), 2, 1, 32, 80),
                                     Story(Clash(0), 3, 0, 64, 64),
                                     Story(Clash(1), 3, 1, 64, 64),
                                     Story(RainBackground(), 4, 0, 0, 0),
                                     Story(SunriseBackground(), 5, 0, 0, 0),
                                     Story(CreditsBackground(), 6, 0, 0, 0)};
  return SprWriteV2(images, MotifPalettes(false));
}

// ============================================================================
// Screen and storyboard tunes: four-channel tracker modules
// ============================================================================

// A tune of four patterns, one chord each: a lead arpeggio, a bass, a held pad
// and (when drums is set) kick, snare and hats. Chords are scale degrees.
struct Tune {
  const char *name;
  int key;          // semitones above C
  bool minor;
  int degrees[4];   // the chord of each pattern
  int speed;        // ticks per row
  int leadStep;     // rows between lead notes
  int drums;        // 0 none, 1 kick and snare, 2 with hats
};

Bytes TuneModule(const Tune &tune) {
  // Samples: 1 pad (looped triangle), 2 lead (plucked square), 3 bass
  // (decaying sine), 4 kick (falling sine), 5 snare (decaying noise).
  const int padBytes = 64, leadBytes = 2048, bassBytes = 4096, kickBytes = 1600, snareBytes = 1800;
  std::vector<uint8_t> out;
  auto append = [&out](const uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; i++) out.push_back(bytes[i]);
  };
  uint8_t title[20] = {};
  std::memcpy(title, tune.name, std::min<size_t>(std::strlen(tune.name), 19));
  append(title, sizeof title);
  auto sampleHeader = [&append](const char *name, int bytes, int volume, int loopBytes) {
    uint8_t header[30] = {};
    std::memcpy(header, name, std::strlen(name));
    header[22] = (uint8_t)((bytes / 2) >> 8);
    header[23] = (uint8_t)((bytes / 2) & 0xFF);
    header[25] = (uint8_t)volume;
    header[28] = (uint8_t)((loopBytes / 2) >> 8);
    header[29] = (uint8_t)((loopBytes / 2) & 0xFF);
    append(header, sizeof header);
  };
  sampleHeader("pad", padBytes, 30, padBytes);
  sampleHeader("lead", leadBytes, 44, 2);  // a loop of one word: no repeat
  sampleHeader("bass", bassBytes, 52, 2);
  sampleHeader("kick", kickBytes, 58, 2);
  sampleHeader("snare", snareBytes, 34, 2);
  for (int s = 5; s < 31; s++) sampleHeader("", 0, 0, 2);
  out.push_back(4);    // song length: four positions
  out.push_back(127);  // restart
  uint8_t order[128] = {0, 1, 2, 3};
  append(order, sizeof order);
  append((const uint8_t *)"M.K.", 4);

  // Amiga periods of the middle octave, C to B; an octave up halves them.
  const int period[12] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};
  auto periodOf = [&period](int note, int octave) {  // octave 0 low, 1 middle, 2 high
    int p = period[note % 12] * 2;
    for (int o = 0; o < octave + note / 12; o++) p /= 2;
    return p;
  };
  auto cell = [](int sample, int per, int effect, int param) {
    return std::vector<uint8_t>{(uint8_t)((sample & 0xF0) | (per >> 8)), (uint8_t)(per & 0xFF),
                                (uint8_t)(((sample & 0x0F) << 4) | effect), (uint8_t)param};
  };
  const int major[7] = {0, 2, 4, 5, 7, 9, 11}, minor[7] = {0, 2, 3, 5, 7, 8, 10};
  const int *scale = tune.minor ? minor : major;
  const int arp[8] = {0, 1, 2, 3, 2, 1, 0, 2};  // chord tones: root, third, fifth, octave
  for (int p = 0; p < 4; p++) {
    const int d = tune.degrees[p];
    const int root = (tune.key + scale[d % 7]) % 12;
    const int third = (scale[(d + 2) % 7] - scale[d % 7] + 12) % 12;
    const int fifth = (scale[(d + 4) % 7] - scale[d % 7] + 12) % 12;
    const int tones[4] = {root, root + third, root + fifth, root + 12};
    for (int row = 0; row < 64; row++) {
      for (int ch = 0; ch < 4; ch++) {
        std::vector<uint8_t> c(4, 0);
        if (ch == 0 && row % tune.leadStep == 0) {
          c = cell(2, periodOf(tones[arp[(row / tune.leadStep) % 8]], 1), 0, 0);
        } else if (ch == 1 && row % 8 == 0) {
          c = cell(3, periodOf(root, 0), 0, 0);
        } else if (ch == 2 && row % 32 == 0) {
          c = cell(1, periodOf(tones[1], 1), 0, 0);
        } else if (ch == 3 && tune.drums) {
          if (row % 16 == 0) c = cell(4, periodOf(0, 1), 0, 0);
          else if (row % 16 == 8) c = cell(5, periodOf(0, 1), 0, 0);
          else if (tune.drums == 2 && row % 4 == 2) c = cell(5, periodOf(0, 2), 0xC, 10);
        }
        if (ch == 2 && row == 0 && p == 0) c = cell(1, periodOf(tones[1], 1), 0xF, tune.speed);  // the tempo
        append(c.data(), c.size());
      }
    }
  }
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < padBytes; i++) {
    int v = i < padBytes / 2 ? -96 + i * 6 : 96 - (i - padBytes / 2) * 6;
    out.push_back((uint8_t)(int8_t)v);
  }
  for (int i = 0; i < leadBytes; i++) {
    double v = (std::sin(2 * kPi * i / 32.0) >= 0 ? 1 : -1) * 90 * std::exp(-i / 600.0);
    out.push_back((uint8_t)(int8_t)std::lround(v));
  }
  for (int i = 0; i < bassBytes; i++) {
    double v = (std::sin(2 * kPi * i / 32.0) + 0.3 * std::sin(4 * kPi * i / 32.0)) * 90 * std::exp(-i / 1600.0);
    out.push_back((uint8_t)(int8_t)std::lround(std::clamp(v, -127.0, 127.0)));
  }
  double phase = 0;
  for (int i = 0; i < kickBytes; i++) {
    phase += 2 * kPi / (12.0 + i / 40.0);
    out.push_back((uint8_t)(int8_t)std::lround(110 * std::sin(phase) * std::exp(-i / 450.0)));
  }
  uint32_t seed = 2024;
  for (int i = 0; i < snareBytes; i++) {
    seed = seed * 1664525u + 1013904223u;
    double noise = ((int)(seed >> 24) - 128) / 128.0;
    out.push_back((uint8_t)(int8_t)std::lround(100 * noise * std::exp(-i / 380.0)));
  }
  return out;
}

// The tunes by file: the four screens' music and the storyboards' own.
const struct {
  const char *file;
  Tune tune;
} kTunes[] = {
    {"music/title.mod", {"korva title", 0, false, {0, 5, 3, 4}, 6, 2, 2}},
    {"music/select.mod", {"korva select", 9, true, {0, 5, 2, 6}, 4, 2, 2}},
    {"music/versus.mod", {"korva versus", 2, true, {0, 0, 5, 6}, 3, 1, 1}},
    {"music/victory.mod", {"korva victory", 7, false, {0, 3, 4, 0}, 5, 2, 1}},
    {"story/story.mod", {"korva story", 5, false, {0, 3, 5, 4}, 8, 4, 0}},
    {"story/gameover.mod", {"korva game over", 4, true, {0, 3, 0, 4}, 10, 4, 0}},
};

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
                VersusLetters().Image(101, 2, 36, 22),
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
                WinIcon(3).Image(171, 1, 4, 4),
                MenuArrow().Image(172, 0, 7, 6),
                OptionFrame().Image(180, 0, 160, 0)};

  const int rate = 22050;
  art.systemSounds = {"system.snd",
                      {{100, 0, Tones(rate, {1320}, 40, 0.5)},
                       {100, 1, Tones(rate, {880, 1320}, 70, 0.6)},
                       {100, 2, Tones(rate, {440, 330}, 60, 0.5)}}};

  art.extra.push_back({"story/story.sff", Text(StoryArchive())});
  for (const auto &t : kTunes) art.extra.push_back({t.file, Text(TuneModule(t.tune))});
}

}  // namespace demoart
