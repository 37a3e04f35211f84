/*
 * Loads a whole font file into memory, walks its list of tables and turns the glyphs for codes 0
 * to 255 into cells of one byte per pixel. One Reader carries the position, the byte order and the
 * failure flag through every step, and Enter moves it to a table and takes the byte order from
 * that table's own format word. Metrics and bitmaps are read first, because the encoding table
 * then maps a code to an index into both.
 */
#include "tests/support/pcfread.h"

#include <zlib.h>

#include <cstring>

namespace {

// The first five values are table types, compared whole; the last three are bits of a table's
// format word. That is why kPcfMetrics and kPcfByteMsb can share a value.
enum : uint32_t {
  kPcfAccelerators = 1u << 1,
  kPcfMetrics = 1u << 2,
  kPcfBitmaps = 1u << 3,
  kPcfEncodings = 1u << 5,
  kPcfBdfAccelerators = 1u << 8,
  kPcfByteMsb = 1u << 2,
  kPcfBitMsb = 1u << 3,
  kPcfCompressedMetrics = 0x100u,
};

// A read past the end gives 0 and sets bad, which stays set, so a run of fields can be read and
// tested once afterwards. The data is held by reference and must outlive the reader.
struct Reader {
  const std::vector<uint8_t> &data;
  size_t pos = 0;
  bool msb = false;
  bool bad = false;

  uint32_t U8() {
    if (pos >= data.size()) { bad = true; return 0; }
    return data[pos++];
  }
  uint32_t U16() {
    // Separate declarators fix the order of the reads. Bytes 01 02 give 0x0102 with msb set and
    // 0x0201 without.
    uint32_t a = U8(), b = U8();
    return msb ? (a << 8 | b) : (b << 8 | a);
  }
  uint32_t U32() {
    uint32_t a = U8(), b = U8(), c = U8(), d = U8();
    return msb ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
  }
  int32_t S16() { return (int16_t)U16(); }
  int32_t S32() { return (int32_t)U32(); }
};

struct Metric {
  int lsb, rsb, width, ascent, descent;
};

struct Table {
  uint32_t format = 0;
  uint32_t offset = 0;
  bool present = false;
};

// gzread passes uncompressed files through unchanged, so one path serves both kinds. It ends with
// 0 at the end of the file and a negative value on an error, hence the final test.
bool ReadWhole(const std::string &path, std::vector<uint8_t> *out) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t buffer[16384];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) out->insert(out->end(), buffer, buffer + got);
  gzclose(file);
  return got == 0;
}

// Positions the reader at a table's start, past its own format word.
bool Enter(Reader &r, const Table &table) {
  if (!table.present) return false;
  r.pos = table.offset;
  // The format word is little-endian in every table, even where the fields after it are not.
  r.msb = false;
  uint32_t format = r.U32();
  r.msb = (format & kPcfByteMsb) != 0;
  return !r.bad;
}

// The compressed form stores each value in one byte with 0x80 added: 0x85 reads as 5, 0x7E as -2.
// The full form has 16-bit values and an attribute word that must be consumed to reach the next
// record.
Metric ReadMetric(Reader &r, bool compressed) {
  Metric m;
  if (compressed) {
    m.lsb = (int)r.U8() - 0x80;
    m.rsb = (int)r.U8() - 0x80;
    m.width = (int)r.U8() - 0x80;
    m.ascent = (int)r.U8() - 0x80;
    m.descent = (int)r.U8() - 0x80;
  } else {
    m.lsb = r.S16();
    m.rsb = r.S16();
    m.width = r.S16();
    m.ascent = r.S16();
    m.descent = r.S16();
    r.U16();  // attributes
  }
  return m;
}

}  // namespace

int PcfReadCells(const std::string &path, PcfCellFont *font, std::string *error) {
  std::vector<uint8_t> data;
  if (!ReadWhole(path, &data)) {
    *error = "cannot read " + path;
    return 0;
  }
  if (data.size() < 8 || memcmp(data.data(), "\1fcp", 4) != 0) {
    *error = path + " is not a compiled X11 font";
    return 0;
  }
  Reader r{data};
  r.pos = 4;
  uint32_t tableCount = r.U32();
  Table accel, bdfAccel, metrics, bitmaps, encodings;
  // Testing bad ends the loop at the end of the file even when the count is far too large. A later
  // table of the same type replaces an earlier one.
  for (uint32_t i = 0; i < tableCount && !r.bad; ++i) {
    uint32_t type = r.U32();
    Table t;
    t.format = r.U32();
    r.U32();  // size
    t.offset = r.U32();
    t.present = true;
    if (type == kPcfAccelerators) accel = t;
    if (type == kPcfBdfAccelerators) bdfAccel = t;
    if (type == kPcfMetrics) metrics = t;
    if (type == kPcfBitmaps) bitmaps = t;
    if (type == kPcfEncodings) encodings = t;
  }
  if (r.bad || !metrics.present || !bitmaps.present || !encodings.present ||
      !(accel.present || bdfAccel.present)) {
    *error = path + ": tables missing";
    return 0;
  }

  // Font ascent and descent, and the widest advance (the cell of a fixed font).
  Enter(r, bdfAccel.present ? bdfAccel : accel);
  for (int i = 0; i < 8; ++i) r.U8();
  int fontAscent = r.S32();
  int fontDescent = r.S32();
  r.S32();  // max overlap
  // Bounds in the accelerator table use the full form, whatever form the metrics table has.
  bool compressedBounds = false;
  ReadMetric(r, compressedBounds);  // min bounds
  Metric maxBounds = ReadMetric(r, compressedBounds);

  Enter(r, metrics);
  bool compressed = (metrics.format & kPcfCompressedMetrics) != 0;
  uint32_t glyphCount = compressed ? r.U16() : r.U32();
  std::vector<Metric> glyphMetrics;
  for (uint32_t i = 0; i < glyphCount && !r.bad; ++i) glyphMetrics.push_back(ReadMetric(r, compressed));

  Enter(r, bitmaps);
  uint32_t bitmapCount = r.U32();
  // One glyph index selects both the metrics and the bitmap, so the two counts must agree.
  if (bitmapCount != glyphCount) {
    *error = path + ": bitmap and metric counts differ";
    return 0;
  }
  std::vector<uint32_t> bitmapOffsets(bitmapCount);
  for (uint32_t i = 0; i < bitmapCount; ++i) bitmapOffsets[i] = r.U32();
  for (int i = 0; i < 4; ++i) r.U32();  // bitmap sizes per padding
  // Glyph offsets count from here, after the four sizes.
  size_t bitmapStart = r.pos;
  // Both fields are powers of two: a low field of 2 means rows padded to 4 bytes.
  int pad = 1 << (bitmaps.format & 3);
  int scanUnit = 1 << ((bitmaps.format >> 4) & 3);
  bool bitMsb = (bitmaps.format & kPcfBitMsb) != 0;
  bool byteMsb = (bitmaps.format & kPcfByteMsb) != 0;

  Enter(r, encodings);
  int minByte2 = r.S16(), maxByte2 = r.S16(), minByte1 = r.S16(), maxByte1 = r.S16();
  r.S16();  // default char
  // Because bad is sticky, this one test covers every read since the table list.
  if (r.bad) {
    *error = path + ": truncated";
    return 0;
  }

  font->cellWidth = maxBounds.width;
  font->cellHeight = fontAscent + fontDescent;
  font->ascent = fontAscent;
  font->cells.assign(256, {});
  if (font->cellWidth <= 0 || font->cellHeight <= 0) {
    *error = path + ": empty cell";
    return 0;
  }
  size_t encodingStart = r.pos;
  for (int code = 0; code < 256; ++code) {
    // Codes below 256 live in row byte1 = 0 of the encoding table.
    if (minByte1 > 0 || code < minByte2 || code > maxByte2) continue;
    (void)maxByte1;
    r.pos = encodingStart + (size_t)(code - minByte2) * 2;
    uint32_t glyph = r.U16();
    if (r.bad || glyph == 0xFFFF || glyph >= glyphCount) continue;
    const Metric &m = glyphMetrics[glyph];
    int w = m.rsb - m.lsb;
    int h = m.ascent + m.descent;
    // The width is rounded up to bytes, then to the padding: 9 pixels with pad 4 need 2 bytes and
    // take 4.
    int rowBytes = ((w + 7) / 8 + pad - 1) / pad * pad;
    std::vector<uint8_t> cell((size_t)font->cellWidth * (size_t)font->cellHeight, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        size_t byteIndex = bitmapStart + bitmapOffsets[glyph] + (size_t)y * (size_t)rowBytes + (size_t)(x / 8);
        // Bytes inside a scan unit come in the byte order; swap them when it
        // differs from the bit order, so bits read in one direction.
        if (scanUnit > 1 && bitMsb != byteMsb) {
          size_t inUnit = (size_t)(x / 8) % (size_t)scanUnit;
          // Mirrors the byte within its unit: in a unit of 4, byte 1 becomes byte 2 and byte 0
          // becomes byte 3.
          byteIndex = byteIndex - inUnit + (size_t)(scanUnit - 1) - inUnit;
        }
        if (byteIndex >= data.size()) continue;
        int bit = bitMsb ? (data[byteIndex] >> (7 - x % 8)) & 1 : (data[byteIndex] >> (x % 8)) & 1;
        int cx = m.lsb + x;
        // Lines the glyph's baseline up with the font's: ascent 7 in a font of ascent 10 starts on
        // row 3. Ink outside the cell is dropped.
        int cy = fontAscent - m.ascent + y;
        if (bit && cx >= 0 && cx < font->cellWidth && cy >= 0 && cy < font->cellHeight) {
          cell[(size_t)cy * (size_t)font->cellWidth + (size_t)cx] = 1;
        }
      }
    }
    font->cells[code] = std::move(cell);
  }
  return 1;
}
