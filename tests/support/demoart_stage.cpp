// The demo stage's pictures.
#include <cmath>

#include "tests/support/demoart_local.h"

using namespace demoart;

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
