// Bitmap font writer: the binary "PardovexFnt" form (a PCX picture of all
// glyphs and a definition text) and the "fnt v2" text form over a glyph
// archive, both made from one set of glyphs; and the engine's two built-in
// fonts.
#ifndef KORVA_TESTS_SUPPORT_FONTWRITE_H
#define KORVA_TESTS_SUPPORT_FONTWRITE_H

#include "lib/gfx/gfx.h"

#include <cstdint>
#include <string>
#include <vector>

struct PcfCellFont;

// The glyphs of a bitmap font side by side on one 8-bit picture.
struct FontFixture {
  int cellWidth = 0;
  int cellHeight = 0;
  int spacingX = 0;
  int spacingY = 0;
  int offsetX = 0;  // as the text forms write it
  int offsetY = 0;
  bool fixed = false;  // the binary form's "type": fixed or variable
  int width = 0;  // the picture
  int height = 0;
  std::vector<uint8_t> pixels;     // width x height colour indexes
  std::vector<PalColour> palette;  // 256 colours, in index order
  struct Glyph {
    int code;
    int column;
    int width;
  };
  std::vector<Glyph> glyphs;
};

// A fixture of the listed glyphs, each w columns wide and h rows high, whose
// pixels come from ink(code, x, y) (a colour index); the palette holds grey
// ramps and white.
FontFixture FontFixtureMake(int cellWidth, int cellHeight, const std::vector<FontFixture::Glyph> &glyphs,
                            uint8_t (*ink)(int code, int x, int y));
// The printable ASCII glyphs (32..126) of a cell font, ink in colour index ink.
FontFixture FontFixtureFromCells(const PcfCellFont &cells, uint8_t ink);

// [Map] group listing every glyph as "c x w" (0x form where a character cannot
// start a line).
std::string FontMapText(const FontFixture &font);
// [Def] group of the binary form with the given colours per bank.
std::string FontDefText(const FontFixture &font, int colors);
// The binary form: 64-byte header, the PCX picture, the definition text.
std::vector<uint8_t> FontBinaryBytes(const std::vector<uint8_t> &pcx, const std::string &text,
                                     uint32_t version = 256);
// The PCX picture of a fixture.
std::vector<uint8_t> FontPicturePcx(const FontFixture &font);
// The binary form of a fixture, with its [Def] and [Map].
std::vector<uint8_t> FontBinaryFromFixture(const FontFixture &font, int colors);

// A glyph archive (sprite archive file, version 2) with each glyph as image
// (0, code) and each bank, a list of colours, as palette (0, bank).
std::vector<uint8_t> FontGlyphArchive(const FontFixture &font, const std::vector<std::vector<PalColour>> &banks);
// A "fnt v2" bitmap definition over the archive file.
std::string FontV2Text(const FontFixture &font, const std::string &name, const std::string &archiveFile);

// Writes font/f-4x6.def and font/f-6x9.def (binary form) into the game folder. 1, or 0 with the reason in *error.
int FontWriteBuiltIn(const std::string &gameDir, std::string *error);

#endif
