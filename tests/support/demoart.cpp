// The demo game's logo emblem, chime and tune, and its motif's pictures and
// sounds, made from numbers alone.
#include "tests/support/demoart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/demoart_local.h"

using namespace demoart;

namespace {

constexpr int kRingFirst = 1;   // 48 ring shades, 1..48
constexpr int kRingCount = 48;
constexpr int kDiscFirst = 100;  // 16 shades of the inner disc, 100..115
constexpr int kLetter = 200;
constexpr int kLetterEdge = 201;


}  // namespace

bool DemoLogoIsRing(uint8_t index) { return index >= kRingFirst && index < kRingFirst + kRingCount; }

DemoLogo DemoLogoMake() {
  DemoLogo logo;
  logo.palette.assign(256, PalColour{0, 0, 0, 0});
  // Ring: crimson at the top turning to amber at the bottom.
  for (int i = 0; i < kRingCount; i++) {
    // t climbs from 0 to 1 over the first 24 shades and falls back over the rest, so shades 1 and
    // 48 nearly match and the ring closes without a visible seam.
    double t = i < kRingCount / 2 ? i / (kRingCount / 2.0) : (kRingCount - i) / (kRingCount / 2.0);
    logo.palette[kRingFirst + i] = PalColour{Mix(255, 226, t), Mix(176, 36, t), Mix(0, 72, t), 0};
  }
  for (int i = 0; i < 16; i++)
    logo.palette[kDiscFirst + i] = PalColour{Mix(30, 10, i / 15.0), Mix(40, 14, i / 15.0), Mix(96, 40, i / 15.0), 0};
  logo.palette[kLetter] = PalColour{64, 224, 200, 0};
  logo.palette[kLetterEdge] = PalColour{228, 255, 248, 0};

  const int n = kDemoLogoSize;
  // Half of n - 1 puts the centre between pixels when n is even, which keeps the disc symmetric.
  const double c = (n - 1) / 2.0;
  const double kPi = 3.14159265358979323846;
  logo.pixels.assign((size_t)n * n, 0);
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      double dx = x - c, dy = y - c;
      double d = std::sqrt(dx * dx + dy * dy);
      uint8_t index = 0;
      // The ring is the outer 8 pixels of the radius; the corners beyond it keep index 0.
      if (d < n / 2.0 && d >= n / 2.0 - 8) {
        double angle = std::atan2(dx, -dy);  // 0 at the top, growing clockwise
        // The angle's range of -pi to pi is mapped to 0 to 48, and the remainder turns an exact 48
        // back into 0. The top gives shade 24, the right side 36 and the bottom 0.
        int shade = (int)((angle + kPi) / (2 * kPi) * kRingCount) % kRingCount;
        index = (uint8_t)(kRingFirst + shade);
      } else if (d < n / 2.0 - 8) {
        // d is below the inner radius here, so the factor 15.99 keeps the offset at 15 or less and
        // the index within 100 to 115.
        index = (uint8_t)(kDiscFirst + (int)(d / (n / 2.0 - 8) * 15.99));
        // The letter: an upright stroke and two arms meeting left of centre.
        double stem = std::fabs(x - 32.5) <= 5 && y >= 24 && y <= 71 ? 0 : 99;
        double arms = std::min(SegmentDistance(x, y, 40, 48, 66, 24), SegmentDistance(x, y, 44, 46, 66, 71));
        // Treated as a distance from the letter's outline: 0 or less is inside, and up to 1.5 is
        // the bright edge. The arms are 4.5 pixels to each side of their line. The stem is either
        // 0 or 99, so it gets no edge of its own.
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
    // The volume rises over the first 1/200 second, 220 frames at 44100, so the sound does not
    // start with a click. The two partials add up to at most 0.85, or 17000 after scaling, which
    // fits 16 bits.
    double attack = i < rate / 200 ? (double)i / (rate / 200) : 1.0;
    out[(size_t)i] = (int16_t)std::lround(v * attack * 20000.0);
  }
  return out;
}

// Writes a four-channel module in the order the format fixes: title, 31 sample headers, song
// length and order table, tag, patterns, then sample data. That makes 1084 bytes before the
// patterns, 2 * 1024 of patterns and 2112 of samples, 5244 in all.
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
    // Lengths are stored in 16-bit words, high byte first: 2048 bytes become 1024, written 04 00.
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
  // The format has a fixed 31 headers, so the unused ones are written empty to keep the later
  // fields in place.
  for (int s = 2; s < 31; s++) sampleHeader("", 0, 0, 0, 2);
  out.push_back(2);    // song length: two positions
  out.push_back(127);  // restart
  uint8_t order[128] = {};
  order[1] = 1;
  append(order, sizeof order);
  append((const uint8_t *)"M.K.", 4);

  // Amiga periods of one octave, C to B.
  const int period[12] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};
  // The sample number is split over two bytes around a 12-bit period: sample 2 at period 428
  // (0x1AC) gives 01 AC 20 00.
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
        // A cell with no note is still written, as four zeros, because players find cells by
        // position.
        std::vector<uint8_t> cell(4, 0);
        if (ch == 0 && row % 8 == 0) {
          int step = arp[p][row / 8];
          // Halving a period raises the note an octave: step 12 becomes 428 / 2 = 214. The pads
          // below double theirs to sound an octave lower.
          cell = note(2, period[step % 12] / (step >= 12 ? 2 : 1));
        } else if ((ch == 1 || ch == 2) && row % 32 == 0) {
          cell = note(1, period[pad[p][ch - 1]] * 2);
        }
        append(cell.data(), cell.size());
      }
    }
  }
  const double kPi = 3.14159265358979323846;
  // The sample data follows in header order and must have the lengths declared there. This cycle
  // climbs from -96 to 90, then falls from 96 to -90, as signed bytes.
  for (int i = 0; i < triBytes; i++) {
    int v = i < triBytes / 2 ? -96 + i * 6 : 96 - (i - triBytes / 2) * 6;
    out.push_back((uint8_t)(int8_t)v);
  }
  for (int i = 0; i < pluckBytes; i++) {
    // The decay leaves less than 2 of the starting 100 at the last sample, so the pluck ends
    // almost silent and needs no loop.
    double env = std::exp(-i / 500.0);
    double v = (std::sin(2 * kPi * i / 32.0) >= 0 ? 1 : -1) * 100 * env;
    out.push_back((uint8_t)(int8_t)std::lround(v));
  }
  return out;
}


MotifFixture DemoMotifArt() {
  MotifFixture art;
  art.systemName = "system.def";
  art.fightName = "fight.def";
  art.selectName = "select.def";
  art.fightfxAirName = "fightfx.air";
  DemoSystemArt(art);
  DemoFightArt(art);
  return art;
}
