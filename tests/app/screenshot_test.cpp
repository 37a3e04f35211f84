// Screenshots: the next free number, existing names never replaced (not even
// through a dangling link), and pixels that decode to the screen's colours.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/app_test_util.h"
#include "tests/support/tempdir.h"
#include "tests/support/pngread.h"

namespace {

TEST(GameScreenshot, NextFreeNumberDecodesToTheScreen) {
  TestTempDir dir;
  TestChdir in(dir.path);
  AppBlock block;
  Game->objects.screenBuffer = ScreenTargetCreate(3, 2);
  ASSERT_NE(Game->objects.screenBuffer, nullptr);
  SDL_Surface *surface = ScreenTargetSurface(Game->objects.screenBuffer, 0);
  ASSERT_NE(surface, nullptr);
  const uint16_t colours[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F};
  const uint8_t expected[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 0, 255}};
  for (int i = 0; i < 6; ++i) {
    auto *row = (uint16_t *)((uint8_t *)surface->pixels + (i / 3) * surface->pitch);
    row[i % 3] = colours[i];
  }
  for (int i = 0; i < 5; ++i) {
    if (i == 3) continue;
    dir.Write("korva00" + std::to_string(i) + ".png", "keep " + std::to_string(i));
  }
  // A dangling link: opening it for reading fails, yet writing would create its target.
  ASSERT_EQ(symlink("victim.txt", "korva003.png"), 0);
  GameScreenshotCounter = 0;
  GameScreenshot();
  EXPECT_EQ(GameScreenshotCounter, 6);
  EXPECT_NE(access("victim.txt", F_OK), 0) << "the screenshot was written through a link";
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(TestReadFile(dir.File("korva00" + std::to_string(i) + ".png")), "keep " + std::to_string(i));
  int width = 0, height = 0;
  std::vector<uint8_t> pixels = TestPngReadRgba(dir.File("korva005.png"), width, height);
  ASSERT_EQ(pixels.size(), 3u * 2u * 4u);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The converting blit may fill the low bits its own way.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixels[i * 4 + c], expected[i][c], 3) << "channel " << c;
    EXPECT_EQ(pixels[i * 4 + 3], 255);
  }
  GameScreenshot();
  EXPECT_EQ(access("korva006.png", F_OK), 0);
  EXPECT_EQ(GameScreenshotCounter, 7);
}

TEST(GameScreenshot, UnwritableFolderReportsAndGoesOn) {
  AppBlock block;
  Game->objects.screenBuffer = ScreenTargetCreate(2, 2);
  ASSERT_NE(Game->objects.screenBuffer, nullptr);
  TestChdir in("/proc");
  GameScreenshotCounter = 0;
  testing::internal::CaptureStderr();
  GameScreenshot();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("fopen error: ", 0), 0u) << err;
}

}  // namespace
