// TrueType fonts: loading at a height, the fallback lookups, and lines drawn
// with DejaVu Sans (bounding box, colour, the zoom relation).
#include "tests/gfx/font_helpers.h"
#include "platform/platform.h"
#include "tests/support/tempdir.h"
#include "tests/support/ttfwrite.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const char kDejaVuDir[] = "/usr/share/fonts/truetype/dejavu";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string TtfDef(const std::string &file, const char *size = "10,20", int blend = 0) {
  return "[FNT v2]\nname = Sans\n[Def]\ntype = TrueType\nsize = " + std::string(size) +
         "\nblend = " + std::to_string(blend) + "\nfile = " + file + "\n";
}

class TrueType : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    FontTtfSystemFonts = 0;
    FontTtfFallbackDir = nullptr;
  }
  void TearDown() override {
    FontTtfSystemFonts = 1;
    FontTtfFallbackDir = nullptr;
    FontWrapMode = 0;
    TTF_Quit();
  }
};

struct FontHolder {
  Font *font;
  explicit FontHolder(Font *f) : font(f) {}
  ~FontHolder() { FontFree(font); }
  FontHolder(const FontHolder &) = delete;
  FontHolder &operator=(const FontHolder &) = delete;
};

}  // namespace

TEST_F(TrueType, HeightRescalesTheCell) {
  struct Case {
    const char *size;
    int height, cellWidth, cellHeight;
  } cases[] = {{"10,20", 30, 15, 30}, {"10,20", 0, 10, 20}, {"1,40", 20, 1, 20}, {"10,0", 12, 10, 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    SCOPED_TRACE(c.height);
    FontHolder f(FontFromText(TtfDef(kDejaVu, c.size), "", c.height));
    ASSERT_NE(f.font, nullptr);
    EXPECT_EQ(f.font->kind, kFontTrueType);
    EXPECT_EQ(f.font->cellWidth, c.cellWidth);
    EXPECT_EQ(f.font->cellHeight, c.cellHeight);
    TTF_Font *direct = TTF_OpenFont(kDejaVu, c.cellHeight);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(TTF_FontHeight(f.font->ttf), TTF_FontHeight(direct));
    TTF_CloseFont(direct);
  }
  EXPECT_STREQ(FontHolder(FontFromText(TtfDef(kDejaVu))).font->name, "Sans");
}

TEST_F(TrueType, FileNotBesideTheDefinition) {
  TestTempDir tmp;
  std::string def = tmp.Write("fonts/sans.def", TtfDef("dejavusans.TTF"));
  // Beside the definition: any case of the name matches.
  std::string beside = tmp.Write("beside/sans.def", TtfDef("dejavusans.TTF"));
  tmp.Write("beside/DejaVuSans.ttf", TestReadFile(kDejaVu));
  EXPECT_NE(FontHolder(FontLoadFile(beside.c_str(), 0)).font, nullptr);

  EXPECT_EQ(FontHolder(FontLoadFile(def.c_str(), 0)).font, nullptr);
  FontTtfFallbackDir = kDejaVuDir;
  EXPECT_NE(FontHolder(FontLoadFile(def.c_str(), 0)).font, nullptr);
  FontTtfFallbackDir = nullptr;
  FontTtfSystemFonts = 1;  // the installed fonts, found by file name
  EXPECT_NE(FontHolder(FontLoadFile(def.c_str(), 0)).font, nullptr);
  std::string missing = tmp.Write("fonts/none.def", TtfDef("no-such-font-here.ttf"));
  EXPECT_EQ(FontHolder(FontLoadFile(missing.c_str(), 0)).font, nullptr);

  char path[kPathMax];
  ASSERT_EQ(PlatformFontFind("C:\\Windows\\Fonts\\DEJAVUSANS.ttf", path, sizeof path), 1);
  EXPECT_STRCASEEQ(std::string(path).substr(std::string(path).rfind('/') + 1).c_str(), "dejavusans.ttf");
  EXPECT_EQ(PlatformFontFind("DejaVuSans.ttf", path, 8), 0);
}

// A file name is only a name, whatever it holds: one with % opens beside its
// definition, and a missing one fails to load after every lookup.
TEST_F(TrueType, NamesHoldingFormatDirectivesAreOnlyNames) {
  TestTempDir tmp;
  tmp.Write("fonts/100%s%n.ttf", TestReadFile(kDejaVu));
  std::string present = tmp.Write("fonts/present.def", TtfDef("100%S%N.TTF"));
  EXPECT_NE(FontHolder(FontLoadFile(present.c_str(), 0)).font, nullptr);

  FontTtfFallbackDir = kDejaVuDir;
  FontTtfSystemFonts = 1;
  for (const char *name : {"%s%s%s%s%n.ttf", "%n%n%n%n.ttf", "C:\\Fonts\\%p%x%n.ttf"}) {
    SCOPED_TRACE(name);
    std::string missing = tmp.Write("fonts/missing.def", TtfDef(name));
    EXPECT_EQ(FontHolder(FontLoadFile(missing.c_str(), 0)).font, nullptr);
  }
}

TEST_F(TrueType, LineBoxAndColour) {
  FontHolder f(FontFromText(TtfDef(kDejaVu, "10,20", 0)));
  ASSERT_NE(f.font, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(TTF_SizeUTF8(f.font->ttf, "Hello", &w, &h), 0);
  EXPECT_EQ(FontTextWidth(f.font, "Hello"), w);
  // Lines are measured without their newline, which is never drawn.
  EXPECT_EQ(FontTextWidth(f.font, "Hi\nHello\nHe"), w);
  int ascent = TTF_FontAscent(f.font->ttf);
  TestTarget t(200, 100);
  FontDrawText("Hello", f.font, 20, 60, 1, 1, 1, 0, 300, 0, 0);
  std::vector<int> box = t.InkBox();
  ASSERT_GE(box[0], 0);
  EXPECT_GE(box[0], 20);
  EXPECT_LT(box[2], 20 + w);
  EXPECT_GE(box[1], 60 - ascent);
  EXPECT_LE(box[3], 60);  // "Hello" has no descender
  EXPECT_GT(box[3], 60 - 3);
  for (int y = box[1]; y <= box[3]; ++y)
    for (int x = box[0]; x <= box[2]; ++x) EXPECT_TRUE(t.Pixel(x, y) == 0 || t.Pixel(x, y) == 0xF800);

  // The screen-wide effect colours TrueType text too.
  PalGlobalEffectSetMul(128, 256, 256);
  ScreenClear(0);
  FontDrawText("Hello", f.font, 20, 60, 1, 1, 1, 0, 255, 0, 0);
  PalGlobalEffectReset();
  int dimmed = 0;
  for (int p : t.Pixels()) {
    EXPECT_TRUE(p == 0 || p == PalPack565(127, 0, 0));
    dimmed += p != 0;
  }
  EXPECT_GT(dimmed, 0);

  // Blended text has smooth edges in the text's colour.
  FontHolder blended(FontFromText(TtfDef(kDejaVu, "10,20", 1)));
  ASSERT_NE(blended.font, nullptr);
  ScreenClear(0);
  FontDrawText("Hello", blended.font, 20, 60, 1, 1, 1, 0, 0, 255, 0);
  int full = 0, partial = 0;
  for (int p : t.Pixels()) {
    EXPECT_EQ(p & 0xF81F, 0);
    if (p == 0x07E0) ++full;
    else if (p) ++partial;
  }
  EXPECT_GT(full, 0);
  EXPECT_GT(partial, 0);
}

TEST_F(TrueType, ScaledLinesAreTheRenderedLineEnlarged) {
  FontHolder f(FontFromText(TtfDef(kDejaVu, "10,16", 0)));
  ASSERT_NE(f.font, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(TTF_SizeUTF8(f.font->ttf, "Zoom", &w, &h), 0);
  int ascent = TTF_FontAscent(f.font->ttf);
  // On blue, so that a lost transparent colour would show.
  TestTarget one(100, 60);
  ScreenClear(0x001F);
  FontDrawText("Zoom", f.font, 10, 40, 1, 1, 1, 0, 256, 256, 256);
  std::vector<uint16_t> small = one.Pixels();
  TestTarget two(200, 160);
  ScreenClear(0x001F);
  FontDrawText("Zoom", f.font, 10, 100, 2, 4, 1, 0, 256, 256, 256);
  int inked = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int p = small[(size_t)(40 - ascent + y) * 100 + (size_t)(10 + x)];
      inked += p != 0x001F;
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 2; ++dx) ASSERT_EQ(two.Pixel(10 + 2 * x + dx, 100 - 4 * ascent + 4 * y + dy), p);
    }
  }
  EXPECT_GT(inked, 20);
}

TEST_F(TrueType, LinesOfAFontWithInvertedMetricsDrawNothing) {
  // Ascender 0 over a descender above the baseline: the library gives the
  // lines no height, and renders surfaces without rows (which the zoom
  // cannot take) or writes past them.
  TestTempDir tmp;
  const std::vector<uint8_t> image = TtfFixtureImage({0, 1000});
  tmp.Write("inverted.ttf", std::string(image.begin(), image.end()));
  for (int blend : {0, 1}) {
    SCOPED_TRACE(blend);
    FontHolder f(FontFromText(TtfDef("inverted.ttf", "10,12", blend), tmp.path.c_str()));
    ASSERT_NE(f.font, nullptr);
    ASSERT_LE(TTF_FontHeight(f.font->ttf), 0);
    TestTarget t(64, 32);
    ScreenClear(0x001F);
    FontDrawText("Az", f.font, 5, 20, 1, 1, 1, 0, 256, 256, 256);
    FontDrawText("Az", f.font, 5, 20, 2, 3, 1, 0, 256, 256, 256);
    for (int p : t.Pixels()) ASSERT_EQ(p, 0x001F);
  }
}

TEST_F(TrueType, LinesWithGlyphsReachingOutsideTheirSurfaceDrawNothing) {
  // The fixture font with a stretch of its glyph data overwritten: "[" and
  // "e" get left side bearings of about -60 pixels. The library would write
  // such a glyph before the start of the surface it renders the line in.
  static const uint8_t kPatch[] = {
      0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1,
      0xf1, 0xf1, 0xf1, 0xf1, 0xf9, 0xf1, 0x8c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x0a, 0x00,
      0xf1, 0xf1, 0xf1, 0xf1, 0x00, 0x00, 0x00, 0x01, 0x00, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0xf1, 0x00, 0xf1, 0xf1};
  std::vector<uint8_t> image = TtfFixtureImage();
  const size_t at = 0xf1f1 % image.size();
  for (size_t i = 0; i < sizeof kPatch && at + i < image.size(); ++i) image[at + i] = kPatch[i];
  TestTempDir tmp;
  tmp.Write("bearings.ttf", std::string(image.begin(), image.end()));
  for (int blend : {0, 1}) {
    SCOPED_TRACE(blend);
    FontHolder f(FontFromText(TtfDef("bearings.ttf", "8,12", blend), tmp.path.c_str(), 17));
    ASSERT_NE(f.font, nullptr);
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    ASSERT_EQ(TTF_GlyphMetrics(f.font->ttf, '[', &minX, &maxX, &minY, &maxY, &advance), 0);
    ASSERT_LT(minX, -40);
    TestTarget t(200, 40);
    for (const char *line : {"Az09 ;[", "wrap me please", "Az[Az"}) {
      ScreenClear(0x001F);
      FontDrawText(line, f.font, 20, 30, 1, 1, 1, 0, 256, 256, 256);
      FontDrawText(line, f.font, 20, 30, 2, 0.5f, 1, 0, 256, 256, 256);
      for (int p : t.Pixels()) ASSERT_EQ(p, 0x001F) << line;
    }
    // Lines of the glyphs that stay in place are drawn.
    ScreenClear(0x001F);
    FontDrawText("Az09", f.font, 20, 30, 1, 1, 1, 0, 256, 256, 256);
    int inked = 0;
    for (int p : t.Pixels()) inked += p != 0x001F;
    EXPECT_GT(inked, 20);
  }
}

TEST_F(TrueType, WrapBreaksAndPartLines) {
  FontHolder f(FontFromText(TtfDef(kDejaVu, "10,16", 0)));
  ASSERT_NE(f.font, nullptr);
  int fit = FontTextWidth(f.font, "hello wor");
  EXPECT_EQ(FontWrapBreakTtf(f.font, "hello world", fit, 1), 6);
  EXPECT_EQ(FontWrapBreakTtf(f.font, "hello world", fit, 0), 9);
  EXPECT_EQ(FontWrapBreak("hello world", f.font, fit, 0), 9);
  EXPECT_EQ(FontWrapBreakTtf(f.font, "ab\ncd", 1000, 0), 3);
  EXPECT_EQ(FontWrapBreakTtf(f.font, "", 1000, 0), 0);
  // Pieces end between UTF-8 characters, never inside one.
  int one = FontTextWidth(f.font, "\xC3\xA9");
  EXPECT_EQ(FontWrapBreakTtf(f.font, "\xC3\xA9\xC3\xA9\xC3\xA9", one, 0), 2);

  TestTarget t(300, 80);
  ScreenSetClip(0, 0, 10 + fit - 1, 79);
  FontWrapMode = 2;
  FontDrawText("hello world", f.font, 10, 30, 1, 1, 1, 0, 256, 256, 256);
  FontWrapMode = 0;
  ScreenSetClip(0, 0, 299, 79);
  TestTarget alone(300, 80);
  FontDrawText("hello\nworld", f.font, 10, 30, 1, 1, 1, 0, 256, 256, 256);
  EXPECT_EQ(t.Pixels(), alone.Pixels());
}

TEST_F(TrueType, AlignedLinesLineUp) {
  FontHolder f(FontFromText(TtfDef(kDejaVu, "10,16", 0)));
  ASSERT_NE(f.font, nullptr);
  for (int align : {-1, 0}) {
    SCOPED_TRACE(align);
    TestTarget t(300, 80);
    FontDrawText("Hello\nHello", f.font, 150, 30, 1, 1, align, 0, 256, 256, 256);
    TestTarget alone(300, 80);
    FontDrawText("Hello", f.font, 150, 30, 1, 1, align, 0, 256, 256, 256);
    FontDrawText("Hello", f.font, 150, 46, 1, 1, align, 0, 256, 256, 256);
    EXPECT_EQ(t.Pixels(), alone.Pixels());
  }
}

TEST_F(TrueType, PositionsBeyondSdlRectanglesDrawNothing) {
  FontHolder f(FontFromText(TtfDef(kDejaVu, "10,16", 0)));
  ASSERT_NE(f.font, nullptr);
  TestTarget t(200, 40);
  // 65,636 would wrap to 100 in a 16-bit rectangle coordinate.
  FontDrawText("Hello", f.font, 65636, 30, 1, 1, 1, 0, 256, 256, 256);
  FontDrawText("Hello", f.font, 100, 65566, 1, 1, 1, 0, 256, 256, 256);
  EXPECT_EQ(t.InkBox()[0], -1);
  FontDrawText("Hello", f.font, 100, 30, 1, 1, 1, 0, 256, 256, 256);
  EXPECT_GE(t.InkBox()[0], 100);
}

// A line far wider than the target renders only what can be seen of it, and
// draws the same pixels as its visible start; a line still taller than any
// surface may be (a font of huge metrics) is not drawn at all.
TEST_F(TrueType, LinesRenderOnlyWhatTheTargetCanShow) {
  static std::vector<std::pair<int, int>> sizes;
  sizes.clear();
  FontTtfLineRenderedForTests = [](const SDL_Surface *s) { sizes.emplace_back(s->w, s->h); };
  const std::string longLine(20000, 'W'), shortLine(40, 'W');
  for (int blend : {0, 1}) {
    SCOPED_TRACE(blend);
    FontHolder f(FontFromText(TtfDef(kDejaVu, "10,20", blend), "", 40));
    ASSERT_NE(f.font, nullptr);
    const int lineHeight = TTF_FontHeight(f.font->ttf);
    struct Case {
      float x, xScale;
    } cases[] = {{10, 1}, {-1000, 1}, {10, 0.5f}, {10, 3}};
    for (const Case &c : cases) {
      SCOPED_TRACE(c.x);
      SCOPED_TRACE(c.xScale);
      TestTarget t(200, 60);
      FontDrawText(shortLine.c_str(), f.font, c.x, 50, c.xScale, 1, 1, 0, 256, 256, 256);
      const std::vector<uint16_t> expected = t.Pixels();
      ScreenClear(0);
      sizes.clear();
      FontDrawText(longLine.c_str(), f.font, c.x, 50, c.xScale, 1, 1, 0, 256, 256, 256);
      ASSERT_EQ(sizes.size(), 1u);
      const double visible = (200.0 - c.x) / c.xScale;
      EXPECT_LE(sizes[0].first, 2 * visible + 4 * lineHeight);
      EXPECT_EQ(t.Pixels(), expected);
    }
  }
  TestTempDir tmp;
  const std::vector<uint8_t> tall = TtfFixtureImage({30000, -30000});
  tmp.Write("tall.ttf", std::string(tall.begin(), tall.end()));
  FontHolder f(FontFromText(TtfDef("tall.ttf", "10,12", 0), tmp.path.c_str(), 600));
  ASSERT_NE(f.font, nullptr);
  ASSERT_GT(TTF_FontHeight(f.font->ttf), INT16_MAX);
  TestTarget t(200, 60);
  sizes.clear();
  FontDrawText("Az", f.font, 10, 50, 1, 1, 1, 0, 256, 256, 256);
  EXPECT_TRUE(sizes.empty());
  FontTtfLineRenderedForTests = nullptr;
}
