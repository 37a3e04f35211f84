/*
 * Builds a complete TrueType font in memory: glyph outlines first, then the tables that describe
 * them, then the table directory with the padded tables behind it. Numbers are stored big-endian.
 * Glyph order ties the parts together, since loca, hmtx and cmap all depend on a glyph's index in
 * one list. The whole-file checksum is patched in last because it covers the finished image.
 */
#include "tests/support/ttfwrite.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

void Be16(Bytes &out, int value) {
  // The cast keeps the shift well defined for negative values; the low 16 bits are stored, so -200
  // becomes FF 38.
  out.push_back((uint8_t)((unsigned)value >> 8));
  out.push_back((uint8_t)value);
}

void Be32(Bytes &out, uint32_t value) {
  Be16(out, (int)(value >> 16));
  Be16(out, (int)(value & 0xFFFF));
}

void PutBe32(Bytes &out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + (size_t)i] = (uint8_t)(value >> (24 - 8 * i));
}

void PadTo4(Bytes &out) {
  while (out.size() % 4) out.push_back(0);
}

// Sums big-endian words, wrapping at 32 bits. The padding goes on a copy because the directory
// records the unpadded size.
uint32_t Checksum(const Bytes &table) {
  Bytes padded = table;
  PadTo4(padded);
  uint32_t sum = 0;
  for (size_t i = 0; i < padded.size(); i += 4)
    sum += (uint32_t)padded[i] << 24 | (uint32_t)padded[i + 1] << 16 | (uint32_t)padded[i + 2] << 8 | padded[i + 3];
  return sum;
}

struct Point {
  int x, y;
  bool onCurve;
};
using Contour = std::vector<Point>;

struct Box {
  // The box starts inside out, so the first Add sets both corners and Empty() holds until then.
  int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
  void Add(int x, int y) {
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    xMax = std::max(xMax, x);
    yMax = std::max(yMax, y);
  }
  bool Empty() const { return xMin > xMax; }
};

struct Glyph {
  Bytes data;  // the glyf entry, padded to 4
  Box box;
  int advance;
};

// Outer contours run clockwise, holes counter-clockwise.
const Contour kBox = {{100, 0, true}, {100, 700, true}, {500, 700, true}, {500, 0, true}};
const Contour kHole = {{200, 200, true}, {400, 200, true}, {400, 500, true}, {200, 500, true}};
const Contour kWedge = {{100, 0, true}, {300, 800, false}, {500, 0, true}};

Glyph SimpleGlyph(const std::vector<Contour> &contours) {
  Glyph g;
  g.advance = 600;
  // Off-curve points count too, so the wedge's box reaches 800 although its curve stays lower.
  for (const Contour &c : contours)
    for (const Point &p : c) g.box.Add(p.x, p.y);
  Be16(g.data, (int)contours.size());
  for (int v : {g.box.xMin, g.box.yMin, g.box.xMax, g.box.yMax}) Be16(g.data, v);
  // Each entry is the index of a contour's last point within the whole glyph: the box with its
  // hole gives 3 and 7.
  int end = -1;
  for (const Contour &c : contours) Be16(g.data, end += (int)c.size());
  Be16(g.data, 0);  // no instructions
  for (const Contour &c : contours)
    for (const Point &p : c) g.data.push_back(p.onCurve ? 1 : 0);  // coordinates as 16-bit deltas
  for (int axis = 0; axis < 2; ++axis) {
    // Deltas run on across contours, all x before all y. For the box with its hole, x goes 100, 0,
    // 400, 0, and the hole then starts with -300.
    int last = 0;
    for (const Contour &c : contours)
      for (const Point &p : c) {
        const int v = axis == 0 ? p.x : p.y;
        Be16(g.data, v - last);
        last = v;
      }
  }
  // Padding also keeps glyph offsets even, which the halved loca entries need.
  PadTo4(g.data);
  return g;
}

// Two copies of a glyph, the second moved by (dx, dy).
Glyph CompositeGlyph(int component, const Box &part, int dx, int dy) {
  Glyph g;
  g.advance = 600;
  // The box must cover both copies: 100,0 to 500,700 with a second copy 200 lower gives 100,-200
  // to 500,700.
  g.box = part;
  g.box.Add(part.xMin + dx, part.yMin + dy);
  g.box.Add(part.xMax + dx, part.yMax + dy);
  Be16(g.data, -1);
  for (int v : {g.box.xMin, g.box.yMin, g.box.xMax, g.box.yMax}) Be16(g.data, v);
  enum { kWords = 0x0001, kXyValues = 0x0002, kMore = 0x0020 };
  // kMore announces another component; the second record leaves it out and so ends the list.
  Be16(g.data, kWords | kXyValues | kMore);
  Be16(g.data, component);
  Be16(g.data, 0);
  Be16(g.data, 0);
  Be16(g.data, kWords | kXyValues);
  Be16(g.data, component);
  Be16(g.data, dx);
  Be16(g.data, dy);
  PadTo4(g.data);
  return g;
}

Bytes NameTable() {
  const std::pair<int, std::string> names[] = {{1, "Korva Fixture"},        {2, "Regular"},
                                               {3, "Korva Fixture 1.000"},  {4, "Korva Fixture"},
                                               {5, "Version 1.000"},        {6, "KorvaFixture-Regular"}};
  const int count = (int)(sizeof names / sizeof names[0]);
  Bytes out, strings;
  Be16(out, 0);
  Be16(out, count);
  // The strings start after the 6-byte header and the 12-byte records, at 78 for six names.
  Be16(out, 6 + 12 * count);
  for (const auto &[id, text] : names) {
    Be16(out, 3);      // Windows
    Be16(out, 1);      // Unicode BMP
    Be16(out, 0x409);  // English (United States)
    Be16(out, id);
    // Lengths and offsets count bytes, two for each character, so the second string starts at 26.
    // This holds for ASCII text only.
    Be16(out, (int)text.size() * 2);
    Be16(out, (int)strings.size());
    for (char c : text) Be16(strings, (unsigned char)c);
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

}  // namespace

std::vector<uint8_t> TtfFixtureImage(const TtfFixtureMetrics &metrics) {
  // Glyph 0 .notdef, 1 the space, 2.. the characters 33..125, then '~'.
  std::vector<Glyph> glyphs;
  glyphs.push_back(SimpleGlyph({kBox, kHole}));
  // The space has no outline, so it adds nothing to glyf and its loca entry equals the next one.
  glyphs.push_back(Glyph{{}, Box{}, 300});
  for (int c = 33; c <= 125; ++c) {
    switch ((c - 33) % 3) {
      case 0: glyphs.push_back(SimpleGlyph({kBox})); break;
      case 1: glyphs.push_back(SimpleGlyph({kBox, kHole})); break;
      default: glyphs.push_back(SimpleGlyph({kWedge})); break;
    }
  }
  glyphs.push_back(CompositeGlyph(2, glyphs[2].box, 0, -200));
  const int glyphCount = (int)glyphs.size();

  Box all;
  int minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = 0;
  Bytes glyf, loca, hmtx;
  for (const Glyph &g : glyphs) {
    Be16(loca, (int)(glyf.size() / 2));
    glyf.insert(glyf.end(), g.data.begin(), g.data.end());
    const int lsb = g.box.Empty() ? 0 : g.box.xMin;
    Be16(hmtx, g.advance);
    Be16(hmtx, lsb);
    // The inverted corners of an empty box would spoil the font-wide extremes.
    if (g.box.Empty()) continue;
    all.Add(g.box.xMin, g.box.yMin);
    all.Add(g.box.xMax, g.box.yMax);
    minLsb = std::min(minLsb, lsb);
    minRsb = std::min(minRsb, g.advance - g.box.xMax);
    // The left bearing equals xMin, so bearing plus glyph width is simply xMax.
    maxExtent = std::max(maxExtent, g.box.xMax);
  }
  // One entry more than there are glyphs, so that the last glyph's length can be worked out too.
  Be16(loca, (int)(glyf.size() / 2));

  Bytes head;
  Be32(head, 0x00010000);  // version
  Be32(head, 0x00010000);  // font revision
  Be32(head, 0);           // checksum adjustment, set last
  Be32(head, 0x5F0F3CF5);
  Be16(head, 0x0009);  // baseline at 0, integer sizes
  Be16(head, 1000);    // units per em
  for (int i = 0; i < 4; ++i) Be32(head, 0);  // created, modified
  for (int v : {all.xMin, all.yMin, all.xMax, all.yMax}) Be16(head, v);
  Be16(head, 0);  // style
  Be16(head, 8);  // smallest readable size
  Be16(head, 2);  // direction hint
  Be16(head, 0);  // short loca offsets
  Be16(head, 0);

  Bytes hhea;
  Be32(hhea, 0x00010000);
  Be16(hhea, metrics.ascender);
  Be16(hhea, metrics.descender);
  Be16(hhea, 0);     // line gap
  Be16(hhea, 600);   // widest advance
  Be16(hhea, minLsb);
  Be16(hhea, minRsb);
  Be16(hhea, maxExtent);
  Be16(hhea, 1);  // caret rise
  Be16(hhea, 0);  // caret run
  for (int i = 0; i < 6; ++i) Be16(hhea, 0);  // caret offset, reserved, metric format
  Be16(hhea, glyphCount);

  Bytes maxp;
  Be32(maxp, 0x00010000);
  Be16(maxp, glyphCount);
  // These limits must cover the glyphs above: the box with its hole has 8 points in 2 contours,
  // and the composite has 2 components, one level deep.
  for (int v : {8, 2, 8, 2, 2, 0, 0, 0, 0, 0, 0, 2, 1}) Be16(maxp, v);

  Bytes os2;
  Be16(os2, 1);    // version
  Be16(os2, 590);  // average width
  Be16(os2, 400);  // regular weight
  Be16(os2, 5);    // normal width
  Be16(os2, 0);    // embedding allowed
  for (int v : {650, 600, 0, 75, 650, 600, 0, 350, 50, 300}) Be16(os2, v);  // sub/superscript, strikeout
  Be16(os2, 0);  // family class
  for (int i = 0; i < 10; ++i) os2.push_back(0);  // classification digits
  Be32(os2, 1);  // Basic Latin
  for (int i = 0; i < 3; ++i) Be32(os2, 0);
  for (char c : std::string("KRVA")) os2.push_back((uint8_t)c);
  Be16(os2, 0x0040);  // regular
  Be16(os2, 32);
  Be16(os2, 126);
  for (int v : {metrics.ascender, metrics.descender, 0}) Be16(os2, v);  // typographic metrics
  Be16(os2, std::max(metrics.ascender, 0) + 100);                    // Windows metrics, with room
  Be16(os2, std::max(-metrics.descender, 0));
  Be32(os2, 1);  // Latin 1 code page
  Be32(os2, 0);

  Bytes cmap;
  Be16(cmap, 0);
  Be16(cmap, 1);
  Be16(cmap, 3);  // Windows
  Be16(cmap, 1);  // Unicode BMP
  Be32(cmap, 12);
  // Format 4: 32..126 to glyphs 1..95, and the closing segment.
  for (int v : {4, 32, 0, 4, 4, 1, 0}) Be16(cmap, v);  // format, length, language, 2 x segments, search fields
  // The delta of -31 takes 32 to glyph 1 and 126 to glyph 95; in the closing segment a delta of 1
  // wraps 0xFFFF to glyph 0.
  for (int v : {126, 0xFFFF, 0, 32, 0xFFFF, (1 - 32) & 0xFFFF, 1, 0, 0}) Be16(cmap, v);

  Bytes post;
  Be32(post, 0x00030000);  // no glyph names
  Be32(post, 0);           // upright
  Be16(post, -100);        // underline position
  Be16(post, 50);          // underline thickness
  for (int i = 0; i < 5; ++i) Be32(post, 0);

  // The directory must be sorted by tag in byte order, so capitals come first.
  const std::pair<const char *, Bytes> tables[] = {
      {"OS/2", os2}, {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
      {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", NameTable()}, {"post", post}};
  const int tableCount = (int)(sizeof tables / sizeof tables[0]);
  Bytes out;
  Be32(out, 0x00010000);
  Be16(out, tableCount);
  // This value and the 3 below hold for 8 to 15 tables; with another count both must change.
  Be16(out, 128);  // search range: 16 x the largest power of two <= the count
  Be16(out, 3);
  Be16(out, tableCount * 16 - 128);
  size_t offset = 12 + 16 * (size_t)tableCount, headAt = 0;
  for (const auto &[tag, data] : tables) {
    out.insert(out.end(), tag, tag + 4);
    Be32(out, Checksum(data));
    Be32(out, (uint32_t)offset);
    Be32(out, (uint32_t)data.size());
    if (!std::strcmp(tag, "head")) headAt = offset;
    // This must advance just as PadTo4 does in the next loop. Tables start at 172, and the 86-byte
    // OS/2 table takes 88, so cmap starts at 260.
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto &entry : tables) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
    PadTo4(out);
  }
  // The sum is taken while the adjustment field is still zero. The directory's checksum for head
  // was also taken with zero there and is left as it is.
  PutBe32(out, headAt + 8, 0xB1B0AFBAu - Checksum(out));
  return out;
}
