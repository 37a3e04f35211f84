// The PNG writer: files checked by pngcheck, read back by libpng and by
// ImageMagick as an independent witness.
#include "lib/gfx/gfx.h"
#include "tests/gfx/screen_helpers.h"
#include "tests/support/pngread.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Decoded {
  int width = 0, height = 0, colourType = -1, paletteEntries = -1;
  std::vector<unsigned char> rgba;  // 4 bytes per pixel
};

// Header fields from the file's chunks, pixels through libpng's reader.
Decoded ReadPng(const std::string &path) {
  Decoded out;
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  if (bytes.size() < 33) return out;
  out.colourType = bytes[25];
  EXPECT_EQ(bytes[24], 8) << "bit depth";
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const size_t length = size_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    if (std::string(bytes.begin() + at + 4, bytes.begin() + at + 8) == "PLTE") out.paletteEntries = int(length / 3);
    at += 12 + length;
  }
  out.rgba = TestPngReadRgba(path, out.width, out.height);
  return out;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { RunTool({"rm", "-rf", folder}); }
  // Writes the surface to a new file; the writer's result.
  int Write(SDL_Surface *surface, const std::string &name) {
    const std::string path = folder + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    return PngWriteSurface(surface, f, path.c_str());
  }
  std::string folder;
};

TEST_F(PngTest, ScreenshotOfATargetDecodesToItsColours) {
  // A 16-bit target converted to bytes in red, green, blue, alpha order, as a
  // screenshot is taken.
  SprArchive *target = ScreenTargetCreate(37, 21);
  TargetDrawBlocks(target);
  TargetPixel(target, 0, 0) = 0xF800;
  TargetPixel(target, 1, 0) = 0x07E0;
  TargetPixel(target, 2, 0) = 0x001F;
  TargetPixel(target, 3, 0) = 0xFFFF;
  SDL_Surface *shot = SDL_CreateRGBSurface(0, 37, 21, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  ASSERT_NE(shot, nullptr);
  SDL_Surface *frame = ScreenTargetSurface(target, 0);
  SDL_SetAlpha(frame, 0, 255);
  SDL_BlitSurface(frame, nullptr, shot, nullptr);
  ASSERT_EQ(Write(shot, "shot.png"), 0);
  const std::string path = folder + "/shot.png";
  EXPECT_EQ(RunTool({"pngcheck", "-q", path}), 0);

  Decoded png = ReadPng(path);
  EXPECT_EQ(png.colourType, 6);
  ASSERT_EQ(png.width, 37);
  ASSERT_EQ(png.height, 21);
  ASSERT_EQ(png.rgba.size(), 37u * 21u * 4u);
  // ImageMagick's reading of the same file.
  const std::string raw = folder + "/shot.rgb";
  ASSERT_EQ(RunTool({"convert", path, "-depth", "8", "rgb:" + raw}), 0);
  std::vector<unsigned char> rgb = ReadFileBytes(raw);
  ASSERT_EQ(rgb.size(), 37u * 21u * 3u);
  int wrong = 0;
  for (int y = 0; y < 21; y++)
    for (int x = 0; x < 37; x++) {
      const unsigned char *p = png.rgba.data() + (y * 37 + x) * 4;
      const unsigned char *q = rgb.data() + (y * 37 + x) * 3;
      const unsigned char *s = static_cast<unsigned char *>(shot->pixels) + y * shot->pitch + x * 4;
      wrong += p[0] != s[0] || p[1] != s[1] || p[2] != s[2] || p[3] != s[3];
      wrong += q[0] != s[0] || q[1] != s[1] || q[2] != s[2];
      wrong += Reduce565(q[0], q[1], q[2]) != TargetPixel(target, x, y);
    }
  EXPECT_EQ(wrong, 0);
  const unsigned char *red = png.rgba.data(), *white = png.rgba.data() + 12;
  EXPECT_EQ(red[0] & 0xF8, 0xF8);
  EXPECT_EQ(red[1], 0);
  EXPECT_EQ(white[2] & 0xF8, 0xF8);
  SDL_FreeSurface(shot);
  SprArchiveFree(target);
}

TEST_F(PngTest, ColourTypeFollowsTheSurfaceAndRowsFollowThePitch) {
  // 24-bit, odd width: each row of 15 bytes is padded to a pitch of 16.
  SDL_Surface *rgb = SDL_CreateRGBSurface(0, 5, 3, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  ASSERT_GT(rgb->pitch, 15);
  // 32-bit with an unused fourth byte.
  SDL_Surface *rgbx = SDL_CreateRGBSurface(0, 5, 3, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
  SDL_Surface *indexed = SDL_CreateRGBSurface(0, 5, 3, 8, 0, 0, 0, 0);
  ASSERT_NE(indexed->format->palette, nullptr);
  SDL_Color colours[256];
  for (int i = 0; i < 256; i++) colours[i] = {Uint8(i), Uint8(255 - i), Uint8(i * 7), 0};
  SDL_SetColors(indexed, colours, 0, 256);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      const unsigned char r = Uint8(x * 50), g = Uint8(y * 100), b = Uint8(x + y);
      unsigned char *p = static_cast<unsigned char *>(rgb->pixels) + y * rgb->pitch + x * 3;
      p[0] = r, p[1] = g, p[2] = b;
      p = static_cast<unsigned char *>(rgbx->pixels) + y * rgbx->pitch + x * 4;
      p[0] = r, p[1] = g, p[2] = b, p[3] = 0x55;
      static_cast<unsigned char *>(indexed->pixels)[y * indexed->pitch + x] = Uint8(x * 40 + y);
    }
  struct Case {
    const char *name;
    SDL_Surface *surface;
    int colourType;
    int paletteEntries;
  } cases[] = {{"rgb.png", rgb, 2, -1}, {"rgbx.png", rgbx, 2, -1}, {"indexed.png", indexed, 3, 256}};
  for (const Case &c : cases) {
    ASSERT_EQ(Write(c.surface, c.name), 0) << c.name;
    const std::string path = folder + "/" + c.name;
    EXPECT_EQ(RunTool({"pngcheck", "-q", path}), 0) << c.name;
    Decoded png = ReadPng(path);
    EXPECT_EQ(png.colourType, c.colourType) << c.name;
    EXPECT_EQ(png.paletteEntries, c.paletteEntries) << c.name;
    ASSERT_EQ(png.rgba.size(), 5u * 3u * 4u) << c.name;
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) {
        const unsigned char *p = png.rgba.data() + (y * 5 + x) * 4;
        if (c.surface == indexed) {
          const SDL_Color &want = colours[x * 40 + y];
          EXPECT_TRUE(p[0] == want.r && p[1] == want.g && p[2] == want.b) << c.name << " " << x << "," << y;
        } else {
          EXPECT_TRUE(p[0] == x * 50 && p[1] == y * 100 && p[2] == x + y && p[3] == 255) << c.name << " " << x << "," << y;
        }
      }
  }
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(rgbx);
  SDL_FreeSurface(indexed);
}

TEST_F(PngTest, AWriteErrorReturnsMinusOneAndLeavesNoFile) {
  // A small picture fails only when the file is closed; a large noisy one
  // fails inside libpng. Either way: -1, and the file named is gone.
  SDL_Surface *shot = SDL_CreateRGBSurface(0, 64, 64, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  SDL_Surface *noise = SDL_CreateRGBSurface(0, 512, 512, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  uint32_t seed = 1;
  for (int i = 0; i < noise->pitch * noise->h; i++) {
    seed = seed * 1103515245u + 12345u;
    static_cast<unsigned char *>(noise->pixels)[i] = static_cast<unsigned char>(seed >> 24);
  }
  struct stat st;
  for (SDL_Surface *surface : {shot, noise}) {
    // The file a screenshot was about to fill, written through a full disk.
    const std::string path = folder + "/korva000.png";
    std::fclose(std::fopen(path.c_str(), "wb"));
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(PngWriteSurface(surface, full, path.c_str()), -1) << surface->w;
    EXPECT_NE(stat(path.c_str(), &st), 0) << surface->w;
  }
  SDL_FreeSurface(noise);

  // A 16-bit surface is no PNG pixel layout: refused, file closed and removed.
  SDL_Surface *wide = SDL_CreateRGBSurface(0, 3, 3, 16, 0xF800, 0x07E0, 0x001F, 0);
  EXPECT_EQ(Write(wide, "wide.png"), -1);
  EXPECT_NE(stat((folder + "/wide.png").c_str(), &st), 0);
  SDL_FreeSurface(wide);
  SDL_FreeSurface(shot);
}

}  // namespace
