// The demo motif's fight screen: life and power bars, face frames, the
// timer box and win icons, the hit and guard sparks and the dust of the
// fight effects, and the fight screen's and common sounds.
#include <cmath>

#include "tests/support/demoart_local.h"

namespace demoart {

namespace {

// A bar of w x h filled with a range that lightens towards its top edge.
Canvas Bar(int w, int h, int range) {
  Canvas c(w, h);
  for (int y = 0; y < h; y++) c.Fill(0, y, w - 1, y, Shade(range, 1.0 - 0.6 * y / std::max(1, h - 1)));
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

}  // namespace

void DemoFightArt(MotifFixture &art) {
  const int rate = 22050;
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
}

}  // namespace demoart
