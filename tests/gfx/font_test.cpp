// Font loading: both bitmap forms, colour banks, the glyph map, the numbered
// font list and the bounds on names and paths.
#include "tests/gfx/font_helpers.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// A picture whose pixel in column c is c + 1, so a glyph's first pixel tells
// the column it was cut from.
FontFixture ColumnPicture(int width, int height) {
  FontFixture f = FontFixtureMake(8, height, {}, FontSolidInk);
  f.width = width;
  f.height = height;
  f.pixels.resize((size_t)width * (size_t)height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) f.pixels[(size_t)y * (size_t)width + (size_t)x] = (uint8_t)(x + 1);
  return f;
}

Font *LoadWithMap(const FontFixture &f, const std::string &map) {
  return FontFromBytes(FontBinaryBytes(FontPicturePcx(f), FontDefText(f, 1) + map));
}

const SprImage *Glyph(Font *font, int code) { return SprArchiveFindImage(font->glyphs, 0, code); }

int FirstPixel(Font *font, int code) {
  const SprImage *g = Glyph(font, code);
  return g ? static_cast<const uint8_t *>(g->data)[0] : -1;
}

uint8_t BankInk(int, int x, int) {
  static const uint8_t row[4] = {241, 240, 17, 255};
  return row[x];
}

}  // namespace

TEST(FontLoad, FormsAndVersions) {
  FontFixture f = FontFixtureMake(4, 4, {{'A', 0, 4}}, FontSolidInk);
  std::vector<uint8_t> good = FontBinaryFromFixture(f, 1);
  std::vector<uint8_t> laterVersion = FontBinaryBytes(FontPicturePcx(f), FontDefText(f, 1) + FontMapText(f), 257);

  Font *font = FontFromBytes(good);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->kind, kFontBitmap);
  EXPECT_EQ(font->cellWidth, 4);
  EXPECT_EQ(font->variableWidth, 1);
  EXPECT_NE(Glyph(font, 'A'), nullptr);
  FontFree(font);

  EXPECT_EQ(FontFromBytes(laterVersion), nullptr);
  // Without the signature the file is a definition text, which needs [FNT v2].
  EXPECT_EQ(FontFromText("[Def]\ntype = bitmap\nfile = a.sff\n"), nullptr);
  EXPECT_EQ(FontFromText(""), nullptr);
  // Required values of the binary form.
  std::string map = FontMapText(f);
  EXPECT_EQ(FontFromBytes(FontBinaryBytes(FontPicturePcx(f), "[Def]\nsize = 4,4\ncolors = 0\n" + map)), nullptr);
  EXPECT_EQ(FontFromBytes(FontBinaryBytes(FontPicturePcx(f), "[Def]\nsize = 0,4\ncolors = 1\n" + map)), nullptr);
  EXPECT_EQ(FontFromBytes(FontBinaryBytes(FontPicturePcx(f), "[Def]\nsize = 4,4\ncolors = 300\n" + map)), nullptr);
  EXPECT_EQ(FontFromBytes(FontBinaryBytes(FontPicturePcx(f), "[Def]\nsize = 4,4\ncolors = 1\n")), nullptr);
  // Glyphs are drawn through palettes: a true-colour picture is refused.
  std::vector<uint8_t> rgb(4 * 4 * 3, 200);
  EXPECT_EQ(FontFromBytes(FontBinaryBytes(PcxEncode24(4, 4, rgb.data()), FontDefText(f, 1) + map)), nullptr);
  EXPECT_EQ(FontFree(nullptr), 1);
}

TEST(FontLoad, StreamPositionKeptAndOffsetsRelativeToHeader) {
  FontFixture f = FontFixtureMake(4, 4, {{'A', 0, 4}}, FontSolidInk);
  f.offsetX = 3;
  f.offsetY = 2;
  std::vector<uint8_t> bytes(10, 'x');
  std::vector<uint8_t> body = FontBinaryFromFixture(f, 1);
  bytes.insert(bytes.end(), body.begin(), body.end());
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  ASSERT_EQ(KFstreamSeek(stream, 10, SEEK_SET), 0);
  Font *font = FontLoadStream(stream, "", 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(KFstreamTell(stream), 10);
  EXPECT_EQ(font->offsetX, 3);
  EXPECT_EQ(font->offsetY, -2);  // the binary form stores y negated
  FontFree(font);
  KFstreamClose(stream);
}

TEST(FontLoad, ColourBanks) {
  struct Case {
    int colors;
    int bankSize;
    int bankCount;
  } cases[] = {{16, 16, 16}, {17, 32, 8}, {256, 256, 1}};
  FontFixture f = FontFixtureMake(4, 1, {{'A', 0, 4}}, BankInk);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.colors);
    Font *font = FontFromBytes(FontBinaryFromFixture(f, c.colors));
    ASSERT_NE(font, nullptr);
    for (int i = 0; i < c.bankCount; ++i) {
      PalRecord *bank = SprArchiveFindPal(font->glyphs, 0, i);
      ASSERT_NE(bank, nullptr);
      ASSERT_EQ(bank->colourCount, c.bankSize);
      // Bank i is the i-th run of bankSize colours counted from the end.
      int first = 256 - (i + 1) * c.bankSize;
      for (int k = 0; k < c.bankSize; ++k) {
        const PalColour &want = f.palette[(size_t)(first + k)];
        ASSERT_EQ(bank->colours[k].r, want.r);
        ASSERT_EQ(bank->colours[k].g, want.g);
        ASSERT_EQ(bank->colours[k].b, want.b);
      }
      EXPECT_EQ(bank->table[1], PalPack565(f.palette[(size_t)first + 1].r, f.palette[(size_t)first + 1].g,
                                            f.palette[(size_t)first + 1].b));
    }
    PalRecord *full = SprArchiveFindPal(font->glyphs, 0, c.bankCount);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->colourCount, 256);
    EXPECT_EQ(SprArchiveFindPal(font->glyphs, 0, c.bankCount + 1), nullptr);
    // Indexes below the bank's range become transparent.
    const uint8_t *px = static_cast<const uint8_t *>(Glyph(font, 'A')->data);
    int shift = c.bankSize - 256;
    EXPECT_EQ(px[0], 241 >= 256 - c.bankSize ? 241 + shift : 0);
    EXPECT_EQ(px[1], 240 >= 256 - c.bankSize ? 240 + shift : 0);
    EXPECT_EQ(px[2], 17 >= 256 - c.bankSize ? 17 + shift : 0);
    EXPECT_EQ(px[3], 255 + shift);
    FontFree(font);
  }

  // One colour: no banks, the picture's own palette and pixels.
  Font *font = FontFromBytes(FontBinaryFromFixture(f, 1));
  ASSERT_NE(font, nullptr);
  ASSERT_NE(SprArchiveFindPal(font->glyphs, 0, 0), nullptr);
  EXPECT_EQ(SprArchiveFindPal(font->glyphs, 0, 0)->colourCount, 256);
  EXPECT_EQ(SprArchiveFindPal(font->glyphs, 0, 1), nullptr);
  const uint8_t *px = static_cast<const uint8_t *>(Glyph(font, 'A')->data);
  EXPECT_EQ(px[0], 241);
  EXPECT_EQ(px[2], 17);
  FontFree(font);
}

TEST(FontLoad, MapColumnsAndWidths) {
  FontFixture f = ColumnPicture(64, 2);
  // Running x adds up widths and does not follow an explicit column.
  Font *font = LoadWithMap(f, "[Map]\nA\nB\nC 40\nD\n0x20 0 3\nE 8 0x10\n");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FirstPixel(font, 'A'), 1);
  EXPECT_EQ(FirstPixel(font, 'B'), 9);
  EXPECT_EQ(FirstPixel(font, 'C'), 41);
  EXPECT_EQ(FirstPixel(font, 'D'), 25);
  EXPECT_EQ(Glyph(font, 'D')->width, 8);
  EXPECT_EQ(Glyph(font, 'E')->width, 16);  // values take the 0x form too
  // The space is always one cell wide.
  EXPECT_EQ(Glyph(font, ' ')->width, 8);
  EXPECT_EQ(FontCharWidth(font, ' '), 8);
  // Rows of a glyph follow each other packed.
  EXPECT_EQ(static_cast<const uint8_t *>(Glyph(font, 'C')->data)[8], 41);
  FontFree(font);
}

TEST(FontLoad, MapLineOfOneCharacterStandsAlone) {
  // The next line begins with a number: read on from the one-character line,
  // it would place A at column 0x42, outside the picture.
  Font *font = LoadWithMap(ColumnPicture(64, 1), "[Map]\nA\n0x42 16 8\n");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FirstPixel(font, 'A'), 1);
  EXPECT_EQ(Glyph(font, 'A')->width, 8);
  EXPECT_EQ(FirstPixel(font, 'B'), 17);
  FontFree(font);
}

TEST(FontLoad, GlyphColumnsOutsideThePictureAreClippedOrDropped) {
  Font *font = LoadWithMap(ColumnPicture(64, 3), "[Map]\nE 60 8\nF 100 8\nG -2 4\nH 64 1\n");
  ASSERT_NE(font, nullptr);
  ASSERT_NE(Glyph(font, 'E'), nullptr);
  EXPECT_EQ(Glyph(font, 'E')->width, 4);
  EXPECT_EQ(FirstPixel(font, 'E'), 61);
  EXPECT_EQ(static_cast<const uint8_t *>(Glyph(font, 'E')->data)[4], 61);  // second row
  EXPECT_EQ(Glyph(font, 'F'), nullptr);
  EXPECT_EQ(Glyph(font, 'H'), nullptr);
  ASSERT_NE(Glyph(font, 'G'), nullptr);
  EXPECT_EQ(Glyph(font, 'G')->width, 2);
  EXPECT_EQ(FirstPixel(font, 'G'), 1);
  FontFree(font);
}

TEST(FontLoad, NameIsAlwaysTerminated) {
  TestTempDir dir;
  FontFixture f = FontFixtureMake(4, 4, {{'A', 0, 4}}, FontSolidInk);
  std::vector<uint8_t> pcx = FontPicturePcx(f);
  dir.Write("glyphs.pcx", std::string(pcx.begin(), pcx.end()));
  std::string longName(100, 'n');
  Font *font = FontFromText("[FNT v2]\nname = " + longName + "\n[Def]\nsize = 4,4\nfile = glyphs.pcx\n",
                            (dir.path + "/").c_str());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(strnlen(font->name, sizeof font->name), sizeof font->name - 1);
  EXPECT_EQ(std::string(font->name), longName.substr(0, sizeof font->name - 1));
  FontFree(font);
}

TEST(FontLoad, OverLongPathsAreRefusedNotCut) {
  // A folder whose joined paths are cut at kPathMax - 1 characters right after
  // "g.pcx": a cut join would open that file.
  TestTempDir tmp;
  const size_t wanted = (size_t)kPathMax - 7;
  std::string dir = tmp.path;
  while (dir.size() < wanted) {
    size_t room = wanted - dir.size();
    size_t part = room > 150 ? 100 : room > 101 ? room / 2 : room - 1;
    dir.push_back('/');
    dir.append(part, 'd');
  }
  ASSERT_EQ(dir.size(), wanted);
  std::filesystem::create_directories(dir);
  std::string inner = dir.substr(tmp.path.size() + 1);
  FontFixture f = FontFixtureMake(4, 4, {{'A', 0, 4}}, FontSolidInk);
  std::vector<uint8_t> pcx = FontPicturePcx(f);
  tmp.Write(inner + "/g.pcx", std::string(pcx.begin(), pcx.end()));
  std::string def = "[FNT v2]\n[Def]\nsize = 4,4\nfile = g.pcx";
  tmp.Write(inner + "/o.def", def + "\n");
  tmp.Write(inner + "/c.def", def + "zzzzzzzzzzzz\n");

  Font *font = FontLoadFile((dir + "/o.def").c_str(), 0);
  EXPECT_NE(font, nullptr);
  FontFree(font);
  EXPECT_EQ(FontLoadFile((dir + "/c.def").c_str(), 0), nullptr);

  // The same through the font list's folder joins.
  std::string files = "[Files]\nfont0 = o.def\nfont1 = o.defzzzzzzzz\n";
  KFstream *stream = KFstreamOpenMemory(files.data(), files.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  ASSERT_NE(text, nullptr);
  TxtParseFindGroup(text, "Files");
  std::string folder = dir + "/";
  const char *dirs[] = {folder.c_str(), nullptr};
  Font *fonts[kFontSetSize];
  FontLoadSet(fonts, text, dirs);
  EXPECT_NE(fonts[0], nullptr);
  EXPECT_EQ(fonts[1], nullptr);
  for (Font *each : fonts) FontFree(each);
  TxtParseFree(text);
}

TEST(FontLoad, FontSetTriesEachFolderInOrder) {
  TestTempDir tmp;
  FontFixture f = FontFixtureMake(4, 4, {{'A', 0, 4}}, FontSolidInk);
  std::vector<uint8_t> binary = FontBinaryFromFixture(f, 1);
  std::string bin(binary.begin(), binary.end());
  tmp.Write("motif/a.fnt", bin);
  tmp.Write("font/a.fnt", "[FNT v2]\n[Def]\ntype = truetype\nsize = 10,20\nfile = none.ttf\n");
  tmp.Write("font/b.fnt", bin);
  std::string files = "[Files]\nfont3 = a.fnt\nfont3.height = 30\nfont4 = b.fnt\nfont5 = missing.fnt\n";
  KFstream *stream = KFstreamOpenMemory(files.data(), files.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  ASSERT_NE(text, nullptr);
  ASSERT_GE(TxtParseFindGroup(text, "Files"), 0);
  std::string motif = tmp.path + "/motif/", fonts = tmp.path + "/font/";
  const char *dirs[] = {motif.c_str(), fonts.c_str(), nullptr};
  Font *set[kFontSetSize];
  for (Font *&each : set) each = reinterpret_cast<Font *>(1);  // every slot is written
  FontLoadSet(set, text, dirs);
  for (int i = 0; i < kFontSetSize; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set[i] != nullptr, i == 3 || i == 4);
  }
  EXPECT_EQ(set[3]->kind, kFontBitmap);  // the motif folder's comes first
  for (Font *each : set) FontFree(each);

  // Without a folder list the names are taken as they are.
  {
    TestChdir here(tmp.path + "/font");
    FontLoadSet(set, text, nullptr);
    EXPECT_EQ(set[3], nullptr);  // a.fnt here names a TrueType file that is missing
    EXPECT_NE(set[4], nullptr);
    for (Font *each : set) FontFree(each);
  }
  TxtParseFree(text);
}
