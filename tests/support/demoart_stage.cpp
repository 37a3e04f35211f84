// The demo stage's pictures and its music: a dusk over hills in layers that
// travel at their own pace (sky, drifting clouds, a flock of birds, far and
// near hills with a windmill and a blinking beacon), a paved floor drawn in
// perspective, grass in front of the fighters, and a tracker tune of its own.
#include <cmath>
#include <cstring>

#include "tests/support/demoart_local.h"

using namespace demoart;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pictures that tile side by side are one stage width wide and repeat
// seamlessly: every wave along them has a whole number of periods in it.
constexpr int kTileW = 320;
constexpr double kTurn = 2 * kPi / kTileW;

// A fixed-seed generator, so two runs draw the same stars and grass.
struct Seed {
  uint32_t s;
  uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  int Below(int n) { return (int)(Next() % (uint32_t)n); }
};

// An ordered 4 x 4 dither: true where a blend of t (0..1) shows its second colour.
bool Dither(int x, int y, double t) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return t * 16 > kBayer[y & 3][x & 3] + 0.5;
}

// Night blue at the top through crimson to amber at the horizon, each band
// dithered into the next, stars in the dark part and the setting sun low on
// the right.
Canvas Sky() {
  Canvas c(kTileW, 200);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      const int blue = Shade(kBlue, 0.08 + y / 120.0);
      const int crimson = Shade(kCrimson, 0.2 + (y - 60) / 220.0);
      const int amber = Shade(kAmber, 0.3 + (y - 130) / 110.0);
      int colour;
      if (y < 60) colour = blue;
      else if (y < 100) colour = Dither(x, y, (y - 60) / 40.0) ? crimson : blue;
      else if (y < 130) colour = crimson;
      else if (y < 165) colour = Dither(x, y, (y - 130) / 35.0) ? amber : crimson;
      else colour = amber;
      c.Set(x, y, colour);
    }
  Seed seed{41};
  for (int i = 0; i < 70; i++) {
    const int x = seed.Below(c.w), y = seed.Below(64);
    c.Set(x, y, i % 7 == 0 ? kPaper : Shade(kGrey, 0.6 + seed.Below(40) / 100.0));
  }
  const double sunX = 232, sunY = 170, r = 17;
  for (int y = 140; y < c.h; y++)
    for (int x = 200; x < 265; x++) {
      const double d = std::hypot(x - sunX, y - sunY);
      if (d <= r) c.Set(x, y, Shade(kAmber, 1.0 - d / (r * 4)));
      else if (d <= r + 4) c.Set(x, y, Shade(kAmber, 0.75));
    }
  return c;
}

// Long soft streaks of cloud, drawn added onto the sky.
Canvas Clouds() {
  Canvas c(256, 48);
  const struct {
    double x, y, rx, ry;
  } streaks[] = {{50, 14, 44, 6}, {90, 22, 30, 5}, {170, 10, 36, 5}, {205, 32, 40, 7}, {120, 38, 26, 4}};
  for (const auto &s : streaks)
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        const double dx = (x - s.x) / s.rx, dy = (y - s.y) / s.ry;
        const double d = dx * dx + dy * dy;
        if (d < 1.0) c.Set(x, y, Shade(kCrimson, 0.25 + 0.5 * (1.0 - d)));
      }
  return c;
}

// Two frames of a small flock: the wings up, then down.
Canvas Birds(int frame) {
  Canvas c(28, 12);
  const int birds[][2] = {{5, 5}, {14, 2}, {22, 7}};
  const int colour = Shade(kBlue, 0.05);
  for (const auto &b : birds) {
    const int lift = frame == 0 ? -2 : 1;
    c.Stroke(b[0] - 4, b[1] + lift, b[0], b[1] + 1, 0.6, colour);
    c.Stroke(b[0], b[1] + 1, b[0] + 4, b[1] + lift, 0.6, colour);
  }
  return c;
}

// The far ridge: a teal silhouette that fades into the haze below.
Canvas FarHills() {
  Canvas c(kTileW, 96);
  for (int x = 0; x < c.w; x++) {
    const double ridge = 22 + 10 * std::sin(2 * kTurn * x) + 6 * std::sin(5 * kTurn * x + 1.3) +
                         2 * std::sin(13 * kTurn * x + 0.4);
    for (int y = (int)std::lround(ridge); y < c.h; y++) c.Set(x, y, Shade(kTeal, 0.12 + (y - ridge) / 420.0));
  }
  return c;
}

// The near hills: dark slopes with a windmill tower on the right and a mast
// on the left. The windmill's sails and the mast's light are layers of their
// own placed on this picture.
constexpr int kNearW = 512;
constexpr int kMillX = 350, kMillHubY = 10;
constexpr int kMastX = 106, kMastTopY = 4;
Canvas NearHills() {
  Canvas c(kNearW, 84);
  auto ridge = [](int x) {
    return 34 + 8 * std::sin(x / 61.0 + 0.7) + 5 * std::sin(x / 23.0 + 2.1) + 2 * std::sin(x / 7.0);
  };
  for (int x = 0; x < c.w; x++) {
    const double top = ridge(x);
    for (int y = (int)std::lround(top); y < c.h; y++) c.Set(x, y, Shade(kBlue, 0.1 + (y - top) / 500.0));
  }
  // The windmill: a tapering tower from its hub down into the slope.
  const double base = ridge(kMillX) + 4;
  for (int y = kMillHubY; y <= (int)base; y++) {
    const double half = 3 + 4.0 * (y - kMillHubY) / (base - kMillHubY);
    for (int x = (int)std::lround(kMillX - half); x <= (int)std::lround(kMillX + half); x++)
      c.Set(x, y, Shade(kGrey, 0.2));
  }
  c.Fill(kMillX - 1, (int)base - 7, kMillX + 1, (int)base - 2, Shade(kAmber, 0.8));  // a lit door
  // The mast: a thin pole with two stays.
  const double foot = ridge(kMastX) + 2;
  c.Stroke(kMastX, kMastTopY, kMastX, foot, 0.7, Shade(kGrey, 0.25));
  c.Stroke(kMastX, kMastTopY + 8, kMastX - 9, foot, 0.5, Shade(kGrey, 0.18));
  c.Stroke(kMastX, kMastTopY + 8, kMastX + 9, foot, 0.5, Shade(kGrey, 0.18));
  return c;
}

// The mast's light, drawn added.
Canvas Beacon() {
  Canvas c(11, 11);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      const double d = std::hypot(x - 5, y - 5);
      if (d <= 5.5) c.Set(x, y, Shade(kCrimson, 1.0 - d / 6.0));
    }
  return c;
}

// The windmill's four sails turned by a quarter of their spacing per frame.
constexpr int kSailFrames = 4;
Canvas Sails(int frame) {
  Canvas c(41, 41);
  const double cx = 20, cy = 20;
  for (int blade = 0; blade < 4; blade++) {
    const double a = blade * kPi / 2 + frame * (kPi / 2) / kSailFrames;
    const double ex = cx + 18 * std::cos(a), ey = cy + 18 * std::sin(a);
    c.Stroke(cx, cy, ex, ey, 0.8, Shade(kGrey, 0.3));
    // The sail cloth on the trailing side of each arm.
    const double bx = std::cos(a + kPi / 2), by = std::sin(a + kPi / 2);
    for (int k = 6; k <= 17; k++) {
      const double px = cx + k * std::cos(a), py = cy + k * std::sin(a);
      c.Stroke(px, py, px + 4 * bx, py + 4 * by, 0.6, Shade(kGrey, 0.45));
    }
  }
  c.Set((int)cx, (int)cy, Shade(kAmber, 0.6));
  return c;
}

// The paving: rows of stones that grow toward the viewer, the far ones warmed
// by the sunset. Drawn flat; the floor layer widens its rows toward the bottom.
Canvas Floor() {
  Canvas c(kTileW, 64);
  const int seams[] = {0, 4, 9, 15, 22, 30, 39, 50, 62};
  int row = 0;
  for (int y = 0; y < c.h; y++) {
    while (row + 1 < (int)(sizeof seams / sizeof seams[0]) && y >= seams[row + 1]) row++;
    const bool edge = y == seams[row];
    for (int x = 0; x < c.w; x++) {
      const bool joint = (x + (row % 2) * 20) % 40 == 0;
      int colour;
      if (edge || joint) colour = Shade(kGrey, 0.08 + y / 400.0);
      else if (y < 12) colour = Shade(kAmber, 0.18 + y / 80.0);
      else colour = Shade(kGrey, 0.22 + y / 180.0 + ((x / 40 + row) % 3) * 0.03);
      c.Set(x, y, colour);
    }
  }
  return c;
}

// Tufts of grass in front of the fighters.
Canvas Grass() {
  Canvas c(kTileW, 16);
  Seed seed{7};
  for (int x = 0; x < c.w; x += 2) {
    const int height = 4 + seed.Below(11);
    const int lean = seed.Below(5) - 2;
    c.Stroke(x, c.h - 1, x + lean, c.h - height, 0.6, Shade(kTeal, 0.05 + seed.Below(10) / 100.0));
  }
  c.Fill(0, c.h - 2, c.w - 1, c.h - 1, Shade(kTeal, 0.04));
  return c;
}

// ---------------------------------------------------------------------------
// The stage tune
// ---------------------------------------------------------------------------

// Amiga periods of three octaves, C-1 to B-3: note n is period[n].
const int kPeriod[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                         428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                         214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// One cell: a sample (0 none), a note (-1 none) and an effect command.
std::vector<uint8_t> Cell(int sample, int note, int effect = 0, int param = 0) {
  const int period = note >= 0 ? kPeriod[note] : 0;
  return {(uint8_t)((sample & 0xF0) | (period >> 8)), (uint8_t)(period & 0xFF),
          (uint8_t)(((sample & 0x0F) << 4) | (effect & 0x0F)), (uint8_t)param};
}

enum { kBass = 1, kLead = 2, kPad = 3, kKick = 4, kHat = 5 };

// Single waveform cycles that loop, and two drums that play once.
std::vector<uint8_t> Cycle(int bytes, double (*wave)(double)) {
  std::vector<uint8_t> out((size_t)bytes);
  for (int i = 0; i < bytes; i++) out[(size_t)i] = (uint8_t)(int8_t)std::lround(wave((double)i / bytes) * 110);
  return out;
}
double Saw(double t) { return 1.0 - 2.0 * t; }
double SoftPulse(double t) { return 0.6 * (t < 0.3 ? 1.0 : -1.0) + 0.4 * std::sin(2 * kPi * t); }
double Triangle(double t) { return t < 0.5 ? -1.0 + 4.0 * t : 3.0 - 4.0 * t; }

std::vector<uint8_t> Kick(int bytes) {
  // A sine that falls from about 150 to 50 Hz at the 8287 Hz of note C-2.
  std::vector<uint8_t> out((size_t)bytes);
  double phase = 0;
  for (int i = 0; i < bytes; i++) {
    const double f = 50 + 100 * std::exp(-i / 300.0);
    phase += 2 * kPi * f / 8287.0;
    out[(size_t)i] = (uint8_t)(int8_t)std::lround(std::sin(phase) * std::exp(-i / 700.0) * 120);
  }
  out[0] = out[1] = 0;
  return out;
}

std::vector<uint8_t> Hat(int bytes) {
  std::vector<uint8_t> out((size_t)bytes);
  Seed seed{2026};
  for (int i = 0; i < bytes; i++) {
    const double noise = seed.Below(256) - 128;
    out[(size_t)i] = (uint8_t)(int8_t)std::lround(noise * std::exp(-i / 90.0) * 0.8);
  }
  out[0] = out[1] = 0;
  return out;
}

// The chords of the four patterns, two halves of 32 rows each: root, third
// and fifth as notes of the lowest octave.
struct Chord {
  int root, third, fifth;
};
const Chord kChords[4][2] = {
    {{9, 12, 16}, {5, 9, 12}},   // A minor, F
    {{0, 4, 7}, {7, 11, 14}},    // C, G
    {{9, 12, 16}, {5, 9, 12}},   // A minor, F
    {{2, 5, 9}, {4, 8, 11}},     // D minor, E
};
// The lead's tune, one step every four rows; -1 holds the note before.
const int kTune[4][16] = {
    {21, -1, 24, 26, 28, -1, 26, 24, 29, -1, 28, 26, 24, -1, 21, -1},
    {24, -1, 28, 31, 28, -1, 26, 24, 26, -1, 23, 19, 23, -1, 26, -1},
    {33, -1, 31, 28, 26, 28, 24, -1, 29, 28, 26, 24, 26, -1, -1, -1},
    {26, -1, 29, 33, 31, 29, 28, 26, 28, -1, 32, 35, 33, -1, 32, -1},
};
// The bass, one step every four rows, in notes above the chord's root.
const int kBassLine[8] = {0, 12, 0, 7, 0, 12, 7, 10};

}  // namespace

std::vector<uint8_t> DemoStageModule() {
  struct Sample {
    const char *name;
    std::vector<uint8_t> data;
    int volume;
    bool loops;
  };
  const Sample samples[] = {{"bass", Cycle(64, Saw), 44, true},
                            {"lead", Cycle(32, SoftPulse), 34, true},
                            {"pad", Cycle(64, Triangle), 22, true},
                            {"kick", Kick(2000), 64, false},
                            {"hat", Hat(500), 30, false}};
  std::vector<uint8_t> out;
  auto append = [&out](const std::vector<uint8_t> &bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  std::vector<uint8_t> title(20, 0);
  std::memcpy(title.data(), "korva dusk", 10);
  append(title);
  for (int s = 0; s < 31; s++) {
    std::vector<uint8_t> header(30, 0);
    int words = 0, loopStart = 0, loopWords = 1;  // a loop of one word: no repeat
    if (s < (int)(sizeof samples / sizeof samples[0])) {
      const Sample &sample = samples[s];
      std::memcpy(header.data(), sample.name, std::strlen(sample.name));
      words = (int)sample.data.size() / 2;
      header[25] = (uint8_t)sample.volume;
      if (sample.loops) loopWords = words;
    }
    header[22] = (uint8_t)(words >> 8);
    header[23] = (uint8_t)(words & 0xFF);
    header[26] = (uint8_t)(loopStart >> 8);
    header[27] = (uint8_t)(loopStart & 0xFF);
    header[28] = (uint8_t)(loopWords >> 8);
    header[29] = (uint8_t)(loopWords & 0xFF);
    append(header);
  }
  const int patterns = 4;
  out.push_back((uint8_t)patterns);  // song length: each pattern once, then again from the start
  out.push_back(127);
  std::vector<uint8_t> order(128, 0);
  for (int p = 0; p < patterns; p++) order[(size_t)p] = (uint8_t)p;
  append(order);
  append({'M', '.', 'K', '.'});

  for (int p = 0; p < patterns; p++) {
    for (int row = 0; row < 64; row++) {
      const Chord &chord = kChords[p][row / 32];
      const int step = row / 4, inHalf = row % 32;
      // Channel 1: the bass on every fourth row.
      append(row % 4 == 0 ? Cell(kBass, chord.root + kBassLine[(inHalf / 4) % 8]) : Cell(0, -1));
      // Channel 2: the lead.
      const int tune = kTune[p][step];
      append(row % 4 == 0 && tune >= 0 ? Cell(kLead, tune) : Cell(0, -1));
      // Channel 3: kick on the beats, the hat between them, softer off the beat.
      if (row % 16 == 0 || row % 16 == 10) append(Cell(kKick, 12));
      else if (row % 8 == 4) append(Cell(kHat, 24));
      else if (row % 4 == 2) append(Cell(kHat, 24, 0xC, 12));
      else append(Cell(0, -1));
      // Channel 4: the pad holds the third, then the fifth; the first row
      // sets the speed.
      if (inHalf == 0) append(Cell(kPad, 12 + chord.third % 12, p == 0 && row == 0 ? 0xF : 0, p == 0 && row == 0 ? 5 : 0));
      else if (inHalf == 16) append(Cell(kPad, 12 + chord.fifth % 12));
      else append(Cell(0, -1));
    }
  }
  for (const Sample &sample : samples) append(sample.data);
  return out;
}

std::vector<SprFixImage> DemoStageImages() {
  std::vector<SprFixImage> images = {
      Sky().Image(0, 0, kTileW / 2, 0),
      Floor().Image(1, 0, 0, 0),
      Clouds().Image(2, 0, 128, 0),
      FarHills().Image(3, 0, kTileW / 2, 0),
      NearHills().Image(4, 0, kNearW / 2, 0),
      Beacon().Image(5, 0, 5, 5),
      Birds(0).Image(6, 0, 14, 6),
      Birds(1).Image(6, 1, 14, 6),
      Grass().Image(7, 0, kTileW / 2, 16),
  };
  // The floor is drawn row by row from its plain pixels: it is stored unpacked.
  images[1].kind = kSprRaw;
  for (int frame = 0; frame < kSailFrames; frame++) images.push_back(Sails(frame).Image(8, frame, 20, 20));
  return images;
}

std::vector<uint8_t> DemoStageArchive() {
  SprFixPalette palette;
  palette.colours = MotifPalette();
  return SprWriteV2(DemoStageImages(), {palette});
}
