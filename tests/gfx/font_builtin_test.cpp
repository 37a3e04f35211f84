// The engine's two built-in fonts: written by the generator, loaded as
// start-up loads them, every printable character drawn onto one page that is
// saved through the PNG writer (font_page.png beside the test program).
#include "tests/gfx/font_helpers.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(BuiltInFonts, LoadAndDrawEveryPrintableCharacter) {
  TestTempDir game;
  std::string error;
  ASSERT_EQ(FontWriteBuiltIn(game.path, &error), 1) << error;
  struct Case {
    const char *file;
    int cellWidth, cellHeight;
  } cases[] = {{"font/f-4x6.def", 4, 6}, {"font/f-6x9.def", 6, 9}};

  const int perRow = 32;
  TestTarget page(perRow * 8 + 8, 90);
  ScreenClear(0x2104);
  int rowY = 12;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Font *font = nullptr;
    {
      TestChdir inGame(game.path);
      font = FontLoadFile(c.file, 0);
    }
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->kind, kFontBitmap);
    EXPECT_EQ(font->cellWidth, c.cellWidth);
    EXPECT_EQ(font->cellHeight, c.cellHeight);
    EXPECT_EQ(font->variableWidth, 0);
    for (int code = 32; code < 127; ++code) {
      SCOPED_TRACE(code);
      EXPECT_EQ(FontCharWidth(font, code), c.cellWidth);
      // Each character alone in a cell-and-a-half of the page, in white.
      int x = 4 + (code - 32) % perRow * 8;
      int y = rowY + (code - 32) / perRow * (c.cellHeight + 2);
      char text[2] = {(char)code, 0};
      FontDrawTextAt(text, font, x, y, 0, 256, 256, 256);
      int ink = 0;
      for (int dy = 0; dy < c.cellHeight; ++dy)
        for (int dx = 0; dx < c.cellWidth; ++dx) {
          int p = page.Pixel(x + dx, y - dy);
          EXPECT_TRUE(p == 0x2104 || p == 0xFFFF);
          ink += p == 0xFFFF;
        }
      EXPECT_EQ(ink > 0, code != ' ');
    }
    rowY += 3 * (c.cellHeight + 2) + 4;
    FontFree(font);
  }

  // The page as a 24-bit picture for the PNG writer.
  SDL_Surface *target = ScreenTargetSurface(page.target, 0);
  SDL_Surface *rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, target->w, target->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  ASSERT_NE(rgb, nullptr);
  ASSERT_EQ(SDL_BlitSurface(target, nullptr, rgb, nullptr), 0);
  FILE *file = fopen("font_page.png", "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PngWriteSurface(rgb, file, "font_page.png"), 0);
  SDL_FreeSurface(rgb);
  std::string png = TestReadFile("font_page.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ((unsigned char)png[18] << 8 | (unsigned char)png[19], target->w);
}
