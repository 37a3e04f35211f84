// A small TrueType font written here, for the font fuzz targets and any test
// that needs a TrueType file of our own.
#ifndef KORVA_TESTS_SUPPORT_TTFWRITE_H
#define KORVA_TESTS_SUPPORT_TTFWRITE_H

#include <cstdint>
#include <vector>

// A complete font "Korva Fixture" of 1,000 units per em: printable ASCII
// (32..126) mapped through one format-4 character map, the space empty, the
// other characters a box, a ring (two contours) or a curved wedge by turns,
// and '~' a composite of two boxes. Every table the font readers expect is
// present (OS/2, cmap, glyf, head, hhea, hmtx, loca, maxp, name, post) with
// correct checksums. The line metrics (hhea, and OS/2's typographic and
// Windows ones) can be given, inverted ones included.
struct TtfFixtureMetrics {
  int ascender = 800;
  int descender = -200;  // below the baseline: negative
};
std::vector<uint8_t> TtfFixtureImage(const TtfFixtureMetrics &metrics = {});

#endif
