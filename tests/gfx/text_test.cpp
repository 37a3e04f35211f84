// Text drawing and measuring with bitmap fonts, checked on the pixels of a
// render target. Glyphs are solid blocks, so ink boxes show where they land.
#include "tests/gfx/font_helpers.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const char kCodes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-";

struct FontHolder {
  Font *font;
  explicit FontHolder(Font *f) : font(f) {}
  ~FontHolder() { FontFree(font); }
  FontHolder(const FontHolder &) = delete;
  FontHolder &operator=(const FontHolder &) = delete;
};

// Ink box of rows top..bottom only.
std::vector<int> RowsBox(const TestTarget &t, int top, int bottom) {
  std::vector<int> box = {-1, -1};
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < t.Width(); ++x)
      if (t.Pixel(x, y)) {
        if (box[0] < 0 || x < box[0]) box[0] = x;
        if (x > box[1]) box[1] = x;
      }
  return box;
}

}  // namespace

TEST(TextDraw, AlignmentAndLines) {
  FontHolder f(FontSolid(kCodes, 8, 10, 1, 2));
  ASSERT_NE(f.font, nullptr);
  EXPECT_EQ(FontTextWidth(f.font, "AB\nC"), 17);
  struct Case {
    const char *text;
    int align;
    int left, right;            // first line
    int left2, right2;          // second line, -1 when none
  } cases[] = {
      {"AB", 1, 100, 116, -1, -1},
      {"AB", 7, 100, 116, -1, -1},  // unknown alignments draw as left
      {"AB", -1, 84, 100, -1, -1},
      {"ABC", 0, 87, 112, -1, -1},
      {"AB\nC", -1, 84, 100, 93, 100},
      {"AB\n\nC", 1, 100, 116, -1, -1},  // an empty line still takes its height
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.align);
    TestTarget t(200, 80);
    FontDrawText(c.text, f.font, 100, 20, 1, 1, c.align, 0, 256, 256, 256);
    // Baseline 20: the cell's rows are 11..20; the next line is 12 lower.
    EXPECT_EQ(t.InkBox()[1], 11);
    EXPECT_EQ(RowsBox(t, 11, 20), (std::vector<int>{c.left, c.right}));
    EXPECT_EQ(RowsBox(t, 23, 32), (std::vector<int>{c.left2, c.right2}));
  }
  TestTarget t(200, 80);
  FontDrawText("AB\n\nC", f.font, 100, 20, 1, 1, 1, 0, 256, 256, 256);
  EXPECT_EQ(RowsBox(t, 35, 44), (std::vector<int>{100, 107}));
  // Centred lines are measured one by one: the second (8 wide) starts at 96.
  TestTarget centred(200, 80);
  FontDrawText("AB\nC", f.font, 100, 20, 1, 1, 0, 0, 256, 256, 256);
  EXPECT_EQ(RowsBox(centred, 23, 32), (std::vector<int>{96, 103}));
}

TEST(TextDraw, OffsetAndScale) {
  FontFixture fixture = FontFixtureMake(8, 10, {{'A', 0, 8}}, FontSolidInk);
  fixture.offsetX = 3;
  fixture.offsetY = 2;  // the binary form stores it negated: the text rises
  FontHolder f(FontFromBytes(FontBinaryFromFixture(fixture, 1)));
  ASSERT_NE(f.font, nullptr);
  {
    TestTarget t(100, 60);
    FontDrawText("A", f.font, 10, 30, 1, 1, 1, 0, 256, 256, 256);
    EXPECT_EQ(t.InkBox(), (std::vector<int>{13, 19, 20, 28}));
  }
  {
    TestTarget t(100, 60);
    FontDrawText("A", f.font, 10, 40, 2, 2, 1, 0, 256, 256, 256);
    EXPECT_EQ(t.InkBox(), (std::vector<int>{16, 17, 31, 36}));
  }
}

TEST(TextDraw, TabStops) {
  FontHolder f(FontSolid(kCodes, 8, 4));
  ASSERT_NE(f.font, nullptr);
  struct Case {
    const char *text;
    float scale;
    int inkFrom, inkTo;  // the glyph after the tab
  } cases[] = {
      {"ABC\tD", 1, 32, 39},
      {"ABCD\tE", 1, 64, 71},  // a pen on a stop moves to the next one
      {"\tA", 1, 32, 39},
      {"A\tB", 2, 64, 79},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TestTarget t(120, 20);
    FontDrawText(c.text, f.font, 0, 10, c.scale, 1, 1, 0, 256, 256, 256);
    EXPECT_EQ(t.Pixel(c.inkFrom - 1, 10), 0);
    EXPECT_NE(t.Pixel(c.inkFrom, 10), 0);
    EXPECT_NE(t.Pixel(c.inkTo, 10), 0);
    EXPECT_EQ(t.Pixel(c.inkTo + 1, 10), 0);
  }
}

TEST(TextDraw, BanksAndColours) {
  // 65 colours per bank round up to 128: banks 0 and 1, the whole palette as
  // bank 2. Solid glyphs of index 255 become index 127 of their bank.
  FontHolder f(FontSolid("A", 4, 4, 0, 0, 65));
  ASSERT_NE(f.font, nullptr);
  FontFixture palette = FontFixtureMake(4, 4, {}, FontSolidInk);
  const PalColour &c127 = palette.palette[127];
  int white = 0xFFFF, dark = PalPack565(c127.r, c127.g, c127.b);
  struct Case {
    int bank, r, g, b, expected;
  } cases[] = {
      {0, 256, 256, 256, white},
      {1, 256, 256, 256, dark},
      {2, 256, 256, 256, dark},
      {3, 256, 256, 256, white},  // a missing bank draws with bank 0
      {0, 255, 255, 255, white},  // 255 counts as 256
      {0, 128, 128, 128, PalPack565(127, 127, 127)},
      {0, 256, 0, 256, 0xF81F},
      {0, 256, 256, 256, white},  // each draw sets the colour anew
  };
  TestTarget t(10, 10);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bank);
    SCOPED_TRACE(c.r);
    FontDrawText("A", f.font, 0, 5, 1, 1, 1, c.bank, c.r, c.g, c.b);
    EXPECT_EQ(t.Pixel(1, 3), c.expected);
  }
}

TEST(TextMeasure, WidthsAndBreaks) {
  FontHolder f(FontSolid(kCodes, 8, 10));
  FontHolder spaced(FontSolid("AC", 6, 10, 2));
  ASSERT_NE(f.font, nullptr);
  ASSERT_NE(spaced.font, nullptr);
  EXPECT_EQ(FontTextWidth(spaced.font, ""), 0);
  EXPECT_EQ(FontTextWidth(spaced.font, " "), 6);
  EXPECT_EQ(FontTextWidth(spaced.font, "A?C"), 6 + 2 + 0 + 2 + 6);  // no glyph measures 0
  EXPECT_EQ(FontTextWidth(spaced.font, "A\tC"), 6 + 2 + 0 + 2 + 6);
  EXPECT_EQ(FontTextWidth(spaced.font, "A\nACA"), 22);
  EXPECT_EQ(FontTextWidth(nullptr, "A"), 0);
  EXPECT_EQ(FontCharWidth(spaced.font, 'A'), 6);
  EXPECT_EQ(FontCharWidth(spaced.font, '\t'), 0);
  EXPECT_EQ(FontCharWidth(spaced.font, 0xC1), 0);  // bytes of 0x80 and more have no glyph

  struct Case {
    const char *text;
    int width, wordMode, expected;
  } cases[] = {
      {"hello world", 72, 1, 6},  // the blank where the stop came is counted
      {"hello world", 72, 0, 9},
      {"hello world", 1000, 1, 11},
      {"ab-cdefgh", 40, 1, 3},   // breaks after a '-'
      {"abcdefgh", 24, 1, 3},    // one long word is cut
      {"ab\ncd", 1000, 0, 3},    // a newline ends the piece and is counted
      {"a\tb", 20, 1, 2},        // the tab jumps to 32 and is white space
      {"a\tb", 40, 0, 3},
      {"", 10, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.width);
    EXPECT_EQ(FontWrapBreak(c.text, f.font, c.width, c.wordMode), c.expected);
  }
  int length = -1;
  char *line = FontCopyLine("ab\ncd", &length);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(length, 2);
  free(line);
  EXPECT_EQ(FontCopyLine("abcd", &length), nullptr);
}

TEST(TextDraw, Wrapping) {
  FontHolder f(FontSolid(kCodes, 8, 10));
  ASSERT_NE(f.font, nullptr);
  struct Case {
    int mode;
    const char *text;
    int length;
    int right1, right2, right3;  // right ink edge of lines 1 to 3 (-1: none)
  } cases[] = {
      {2, "hello world", -1, 39, 39, -1},
      {1, "hello world", -1, 71, 15, -1},
      {2, "hello world", 8, 63, -1, -1},  // partly typed: "hello wo" fits whole
      {0, "hello world", -1, 71, -1, -1}, // no wrapping: cut by the clip
      {1, "AAA", -1, 3, 3, 3},           // a glyph wider than the room still draws
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.length);
    TestTarget t(100, 40);
    ScreenSetClip(0, 0, c.mode == 1 && c.text[0] == 'A' ? 3 : 71, 39);
    FontWrapMode = c.mode;
    FontDrawTextExN(c.text, c.length, f.font, 0, 9, 1, 1, 1, 0, 256, 256, 256);
    FontWrapMode = 0;
    EXPECT_EQ(RowsBox(t, 0, 9)[1], c.right1);
    EXPECT_EQ(RowsBox(t, 10, 19)[1], c.right2);
    EXPECT_EQ(RowsBox(t, 20, 29)[1], c.right3);
  }
}

TEST(TextDraw, NothingAtScaleZeroOrBelow) {
  FontHolder f(FontSolid(kCodes, 8, 10));
  ASSERT_NE(f.font, nullptr);
  const float nan = std::nanf("");
  struct Case {
    float xScale, yScale;
  } cases[] = {{0, 1}, {-1, 1}, {1, 0}, {1, -2}, {nan, 1}, {1, nan}};
  for (int mode = 0; mode <= 2; ++mode) {
    for (const Case &c : cases) {
      SCOPED_TRACE(mode);
      SCOPED_TRACE(c.xScale);
      TestTarget t(50, 20);
      FontWrapMode = mode;
      FontDrawText("hello world", f.font, 0, 10, c.xScale, c.yScale, 1, 0, 256, 256, 256);
      FontWrapMode = 0;
      EXPECT_EQ(t.InkBox()[0], -1);
    }
  }
  TestTarget t(50, 20);
  FontDrawText("A", nullptr, 0, 10, 1, 1, 1, 0, 256, 256, 256);
  FontDrawText(nullptr, f.font, 0, 10, 1, 1, 1, 0, 256, 256, 256);
  EXPECT_EQ(t.InkBox()[0], -1);
}

TEST(TextDraw, PrintfCutsAt4095Characters) {
  FontHolder f(FontSolid("A", 1, 2));
  ASSERT_NE(f.font, nullptr);
  TestTarget t(4200, 4);
  std::string text(5000, 'A');
  FontPrintf(f.font, 0, 2, 0, 256, 256, 256, "%s", text.c_str());
  EXPECT_NE(t.Pixel(4094, 2), 0);
  EXPECT_EQ(t.Pixel(4095, 2), 0);
  FontDrawTextAt("A", f.font, 4100, 2, 0, 256, 256, 256);
  EXPECT_NE(t.Pixel(4100, 2), 0);
  FontDrawTextRight("AA", f.font, 4110, 2, 256, 256, 256);
  EXPECT_EQ(t.Pixel(4108, 2), 0);
  EXPECT_NE(t.Pixel(4109, 2), 0);
  EXPECT_NE(t.Pixel(4110, 2), 0);
}

namespace {

uint8_t PatternInk(int code, int x, int y) {
  int v = (code * 7 + x * 3 + y * 5) % 20;
  return v < 4 ? 0 : (uint8_t)(236 + v);  // 0, or 240 to 255
}

}  // namespace

TEST(TextDraw, BothBitmapFormsDrawTheSamePixels) {
  std::vector<FontFixture::Glyph> glyphs;
  for (int i = 0; i < 6; ++i) glyphs.push_back({"ABCxyz"[i], i * 7, 5 + i % 3});
  FontFixture binary = FontFixtureMake(6, 9, glyphs, PatternInk);
  binary.spacingX = 1;
  binary.spacingY = 2;
  binary.offsetX = 2;
  binary.offsetY = 3;
  // The text form stores what the binary form makes of its picture: glyph
  // indexes counted within a bank, banks as palettes of their own; and its
  // y offset as written, where the binary form negates it.
  FontFixture text = binary;
  text.offsetY = -3;
  for (uint8_t &p : text.pixels) p = p >= 240 ? (uint8_t)(p - 240) : 0;
  std::vector<std::vector<PalColour>> banks;
  for (int i = 0; i < 16; ++i)
    banks.emplace_back(binary.palette.begin() + (256 - 16 * (i + 1)), binary.palette.begin() + (256 - 16 * i));
  TestTempDir dir;
  std::vector<uint8_t> archive = FontGlyphArchive(text, banks);
  dir.Write("glyphs.sff", std::string(archive.begin(), archive.end()));
  std::string def = dir.Write("text.def", FontV2Text(text, "Pattern", "glyphs.sff"));
  FontHolder fromBinary(FontFromBytes(FontBinaryFromFixture(binary, 16)));
  FontHolder fromText(FontLoadFile(def.c_str(), 0));
  ASSERT_NE(fromBinary.font, nullptr);
  ASSERT_NE(fromText.font, nullptr);
  EXPECT_STREQ(fromText.font->name, "Pattern");
  EXPECT_EQ(fromText.font->offsetY, -3);
  for (int bank : {0, 5, 15, 40}) {
    SCOPED_TRACE(bank);
    TestTarget a(120, 60);
    FontDrawText("ABC\tz\nxy zA", fromBinary.font, 60, 20, 1.5f, 2, 0, bank, 200, 256, 100);
    TestTarget b(120, 60);
    FontDrawText("ABC\tz\nxy zA", fromText.font, 60, 20, 1.5f, 2, 0, bank, 200, 256, 100);
    EXPECT_GT(a.InkBox()[0], 0);
    EXPECT_EQ(a.Pixels(), b.Pixels());
  }
  EXPECT_EQ(FontTextWidth(fromBinary.font, "ABC xyz"), FontTextWidth(fromText.font, "ABC xyz"));
}

TEST(TextDraw, ColourChangesAndEffectsMatchFreshDraws) {
  // One font drawn in turn in more colours and banks than it keeps tables
  // for, the screen-wide effect changing and a colour effect put on its bank
  // between draws, against a font loaded anew for every draw.
  std::vector<FontFixture::Glyph> glyphs;
  for (int i = 0; i < 3; ++i) glyphs.push_back({"ABC"[i], i * 7, 6});
  FontFixture fixture = FontFixtureMake(6, 9, glyphs, PatternInk);
  const std::vector<uint8_t> bytes = FontBinaryFromFixture(fixture, 16);
  FontHolder kept(FontFromBytes(bytes));
  ASSERT_NE(kept.font, nullptr);
  struct Step {
    int bank, r, g, b;
    int screenAdd;  // set as the screen-wide add before the draw; -1 keeps it
    bool bankEffect;
  } steps[] = {
      {0, 256, 256, 256, -1, false}, {0, 200, 40, 256, -1, false}, {0, 256, 256, 256, -1, false},
      {3, 200, 40, 256, -1, false},  {0, 200, 40, 256, 30, false}, {0, 256, 256, 256, -1, false},
      {0, 200, 40, 256, -1, true},   {0, 10, 20, 30, -1, false},   {0, 40, 50, 60, -1, false},
      {0, 70, 80, 90, 0, false},     {0, 100, 110, 120, -1, false}, {0, 130, 140, 150, -1, false},
      {0, 160, 170, 180, -1, false}, {5, 190, 200, 210, -1, false}, {0, 200, 40, 256, -1, false},
      {0, 256, 256, 256, 60, false}, {3, 200, 40, 256, -1, false},  {0, 10, 20, 30, -1, false},
  };
  int i = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(i++);
    if (s.screenAdd >= 0) {
      ASSERT_NE(PalGlobal, nullptr);  // made by the first target
      PalGlobalEffectSetAdd(s.screenAdd, s.screenAdd, s.screenAdd);
      PalGlobalEffectBeginFrame();
      PalGlobalEffectEndFrame();
    }
    if (s.bankEffect) {
      PalRecord *bank = TableGet<PalRecord>(kept.font->glyphs->palettes, TableFind(kept.font->glyphs->palettes, 0, 0));
      ASSERT_NE(bank, nullptr);
      PalScaleMul(bank, 64, 64, 64);
    }
    TestTarget a(60, 30);
    FontDrawText("ABC CA", kept.font, 2, 15, 1, 1, 0, s.bank, s.r, s.g, s.b);
    const std::vector<uint16_t> drawn = a.Pixels();
    FontHolder fresh(FontFromBytes(bytes));
    TestTarget b(60, 30);
    FontDrawText("ABC CA", fresh.font, 2, 15, 1, 1, 0, s.bank, s.r, s.g, s.b);
    EXPECT_GE(b.InkBox()[0], 0);
    EXPECT_EQ(drawn, b.Pixels());
  }
  PalGlobalEffectSetAdd(0, 0, 0);
  PalGlobalEffectBeginFrame();
  PalGlobalEffectEndFrame();
}
