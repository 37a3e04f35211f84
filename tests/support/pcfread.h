// Reader of X11 portable compiled fonts (.pcf, optionally gzip-compressed):
// the source of the engine's two built-in bitmap fonts.
#ifndef KORVA_TESTS_SUPPORT_PCFREAD_H
#define KORVA_TESTS_SUPPORT_PCFREAD_H

#include <cstdint>
#include <string>
#include <vector>

// The glyphs of a fixed-cell font as cells of cellWidth x cellHeight pixels
// (1 ink, 0 paper), the font's baseline on row ascent.
struct PcfCellFont {
  int cellWidth = 0;
  int cellHeight = 0;
  int ascent = 0;
  // cells[code]: cellWidth x cellHeight bytes row after row; empty when the
  // font has no glyph for the code (codes 0 to 255).
  std::vector<std::vector<uint8_t>> cells;
};

// Reads the file; 1, or 0 with the reason in *error.
int PcfReadCells(const std::string &path, PcfCellFont *font, std::string *error);

#endif
