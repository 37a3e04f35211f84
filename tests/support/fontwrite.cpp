/*
 * Builds bitmap fonts for tests from a FontFixture, which holds one wide 8-bit picture, its
 * palette and a list of glyph columns. A fixture comes from a drawing callback or from the cells
 * of a PCF font, and the writers then turn it into the binary form or into a sprite archive with
 * its v2 text. Everything is made in memory; only FontWriteBuiltIn touches the disk, running the
 * whole path from PCF file to finished font file.
 */
#include "tests/support/fontwrite.h"

#include "tests/support/pcfread.h"
#include "tests/support/sprwrite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Stores the lowest byte first whatever the host's byte order: 256 becomes 00 01 00 00. The vector
// must already hold at + 4 bytes, since nothing is grown here.
void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}

bool WriteFile(const std::string &path, const void *data, size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(static_cast<const char *>(data), (std::streamsize)size);
  return (bool)file;
}

// A character that a [Map] line cannot start with as it is: blanks are
// trimmed, ';' starts a comment, '[' a group header.
bool NeedsHexForm(int code) { return code <= ' ' || code >= 127 || code == ';' || code == '['; }

}  // namespace

std::vector<uint8_t> FontPicturePcx(const FontFixture &font) {
  return PcxEncode8(font.width, font.height, font.pixels.data(), font.palette.data());
}

std::vector<uint8_t> FontGlyphArchive(const FontFixture &font, const std::vector<std::vector<PalColour>> &banks) {
  std::vector<SprFixPalette> palettes;
  for (size_t i = 0; i < banks.size(); ++i) {
    SprFixPalette p;
    p.number = (int)i;
    p.colours = banks[i];
    palettes.push_back(p);
  }
  std::vector<SprFixImage> images;
  for (const auto &g : font.glyphs) {
    SprFixImage image;
    image.number = g.code;
    image.width = g.width;
    image.height = font.height;
    // With no banks there is no palette to point at, so the image gets -1; otherwise it uses the
    // first bank.
    image.palette = banks.empty() ? -1 : 0;
    // Cuts the glyph out of the shared picture row by row. Glyph columns must lie inside the
    // picture, because no bounds are checked here.
    for (int y = 0; y < font.height; ++y)
      for (int x = 0; x < g.width; ++x)
        image.pixels.push_back(font.pixels[(size_t)y * (size_t)font.width + (size_t)(g.column + x)]);
    images.push_back(image);
  }
  return SprWriteV2(images, palettes);
}

FontFixture FontFixtureMake(int cellWidth, int cellHeight, const std::vector<FontFixture::Glyph> &glyphs,
                            uint8_t (*ink)(int code, int x, int y)) {
  FontFixture font;
  font.cellWidth = cellWidth;
  font.cellHeight = cellHeight;
  font.glyphs = glyphs;
  int width = 0;
  // The picture reaches to the rightmost glyph edge, so glyphs may be listed in any order and with
  // gaps. A glyph at column 100 that is 3 wide gives a width of 103.
  for (const auto &g : glyphs) width = std::max(width, g.column + g.width);
  font.width = std::max(width, 1);
  font.height = cellHeight;
  font.pixels.assign((size_t)font.width * (size_t)font.height, 0);
  for (const auto &g : glyphs) {
    for (int y = 0; y < font.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        int column = g.column + x;
        // A glyph with a negative column loses the part left of the picture. Where glyphs overlap,
        // the later one in the list wins.
        if (column >= 0 && column < font.width) font.pixels[(size_t)y * (size_t)font.width + (size_t)column] = ink(g.code, x, y);
      }
    }
  }
  font.palette.assign(256, PalColour{0, 0, 0, 0});
  // The casts wrap at 256, so entry 40 has a blue of 280 - 256 = 24. Entry 255 is overwritten with
  // white just below.
  for (int i = 0; i < 256; ++i) font.palette[(size_t)i] = PalColour{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 7), 0};
  font.palette[255] = PalColour{255, 255, 255, 0};
  return font;
}

// Packs the cells without gaps, and the picture's width follows from the number of glyphs found.
// Each cell must hold cellWidth x cellHeight values; any non-zero value counts as ink. An ink of 0
// would vanish into the background.
FontFixture FontFixtureFromCells(const PcfCellFont &cells, uint8_t ink) {
  FontFixture font;
  font.cellWidth = cells.cellWidth;
  font.cellHeight = cells.cellHeight;
  font.fixed = true;
  for (int code = 32; code < 127; ++code) {
    if ((size_t)code < cells.cells.size() && !cells.cells[(size_t)code].empty()) {
      // The column is the count of glyphs so far times the cell width, so a missing character
      // takes no space. With 6-wide cells the third glyph found starts at column 12.
      font.glyphs.push_back({code, (int)font.glyphs.size() * cells.cellWidth, cells.cellWidth});
    }
  }
  font.width = std::max((int)font.glyphs.size() * cells.cellWidth, 1);
  font.height = cells.cellHeight;
  font.pixels.assign((size_t)font.width * (size_t)font.height, 0);
  for (const auto &g : font.glyphs) {
    const std::vector<uint8_t> &cell = cells.cells[(size_t)g.code];
    for (int y = 0; y < font.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        if (cell[(size_t)y * (size_t)cells.cellWidth + (size_t)x]) {
          font.pixels[(size_t)y * (size_t)font.width + (size_t)(g.column + x)] = ink;
        }
      }
    }
  }
  font.palette.assign(256, PalColour{0, 0, 0, 0});
  font.palette[ink] = PalColour{255, 255, 255, 0};
  return font;
}

std::string FontMapText(const FontFixture &font) {
  std::string text = "[Map]\n";
  char line[64];
  for (const auto &g : font.glyphs) {
    // A space at column 0, 4 wide, becomes "0x20 0 4", while a plain letter is written as itself,
    // as in "a 0 3".
    if (NeedsHexForm(g.code)) {
      snprintf(line, sizeof line, "0x%X %d %d\n", (unsigned)g.code, g.column, g.width);
    } else {
      snprintf(line, sizeof line, "%c %d %d\n", (char)g.code, g.column, g.width);
    }
    text += line;
  }
  return text;
}

std::string FontDefText(const FontFixture &font, int colors) {
  char text[256];
  snprintf(text, sizeof text, "[Def]\nsize = %d,%d\nspacing = %d,%d\ncolors = %d\noffset = %d,%d\ntype = %s\n",
           font.cellWidth, font.cellHeight, font.spacingX, font.spacingY, colors, font.offsetX, font.offsetY,
           font.fixed ? "fixed" : "variable");
  return text;
}

std::vector<uint8_t> FontBinaryBytes(const std::vector<uint8_t> &pcx, const std::string &text, uint32_t version) {
  std::vector<uint8_t> out(64, 0);
  // The 12 bytes are the eleven letters and the closing zero of the string.
  memcpy(out.data(), "PardovexFnt", 12);
  PutLe32(out, 12, version);
  PutLe32(out, 16, 64);
  PutLe32(out, 20, (uint32_t)pcx.size());
  // The text follows the picture directly: a 1000-byte picture puts it at offset 1064. Header
  // bytes 32 to 63 stay zero.
  PutLe32(out, 24, (uint32_t)(64 + pcx.size()));
  PutLe32(out, 28, (uint32_t)text.size());
  out.resize(64 + pcx.size() + text.size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!pcx.empty()) memcpy(out.data() + 64, pcx.data(), pcx.size());
  if (!text.empty()) memcpy(out.data() + 64 + pcx.size(), text.data(), text.size());
  return out;
}

std::vector<uint8_t> FontBinaryFromFixture(const FontFixture &font, int colors) {
  // [Def] and [Map] travel as one text block, so the header needs just one offset and one size for
  // both.
  return FontBinaryBytes(FontPicturePcx(font), FontDefText(font, colors) + FontMapText(font));
}

// Has no [Map] group; the glyphs are found in the archive, where each image number is the
// character code. The buffer holds at most 1023 characters, names included.
std::string FontV2Text(const FontFixture &font, const std::string &name, const std::string &archiveFile) {
  char text[1024];
  snprintf(text, sizeof text,
           "[FNT v2]\nname = %s\n\n[Def]\ntype = bitmap\nsize = %d,%d\nspacing = %d,%d\noffset = %d,%d\nfile = %s\n",
           name.c_str(), font.cellWidth, font.cellHeight, font.spacingX, font.spacingY, font.offsetX, font.offsetY,
           archiveFile.c_str());
  return text;
}

// Needs the X11 PCF fonts installed on the machine. It stops at the first failure, so the first
// font may already be on disk when 0 is returned.
int FontWriteBuiltIn(const std::string &gameDir, std::string *error) {
  static const struct {
    const char *source;
    const char *file;
  } kFonts[] = {
      {"/usr/share/fonts/X11/misc/4x6.pcf.gz", "f-4x6.def"},
      {"/usr/share/fonts/X11/misc/6x9.pcf.gz", "f-6x9.def"},
  };
  std::error_code ec;
  // A folder that already exists is not an error, so the function can run again on the same game
  // folder.
  std::filesystem::create_directories(gameDir + "/font", ec);
  if (ec) {
    *error = "cannot make " + gameDir + "/font: " + ec.message();
    return 0;
  }
  for (const auto &entry : kFonts) {
    PcfCellFont cells;
    if (!PcfReadCells(entry.source, &cells, error)) return 0;
    // White ink in one bank (the picture's own palette): the text colour
    // multipliers then give any colour.
    FontFixture font = FontFixtureFromCells(cells, 255);
    std::vector<uint8_t> bytes = FontBinaryFromFixture(font, 1);
    std::string path = gameDir + "/font/" + entry.file;
    if (!WriteFile(path, bytes.data(), bytes.size())) {
      *error = "cannot write " + path;
      return 0;
    }
  }
  return 1;
}
