// Helpers of the storyboard tests: a folder holding a storyboard's sprite
// archive, fonts and sounds, storyboards parsed from strings over it, and a
// selected RGB565 target to probe.
#ifndef KORVA_TESTS_ANIM_STORY_FIXTURE_H
#define KORVA_TESTS_ANIM_STORY_FIXTURE_H

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/anim/anim.h"
#include "lib/sound/sound.h"
#include "tests/anim/anim_fixture.h"
#include "tests/support/fontwrite.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

// Palette of the storyboard sprites: index 1 red, 2 green, 3 blue.
inline std::vector<PalColour> StoryPalette() {
  std::vector<PalColour> colours(256, PalColour{10, 10, 10, 0});
  colours[1] = {255, 0, 0, 0};
  colours[2] = {0, 255, 0, 0};
  colours[3] = {0, 0, 255, 0};
  return colours;
}

// Sprites (0, 0): 4 x 3 of colour 1, axis top-left; (1, 0): 400 x 300 of
// colour 2, axis top-left; (2, 0): 2 x 2 of colour 3.
inline Bytes StorySprites() {
  std::vector<SprFixPalette> pals(1);
  pals[0].colours = StoryPalette();
  std::vector<SprFixImage> images;
  auto add = [&](int group, int w, int h, uint8_t colour) {
    SprFixImage image;
    image.group = group;
    image.width = w;
    image.height = h;
    image.pixels.assign((size_t)w * (size_t)h, colour);
    image.palette = 0;
    images.push_back(image);
  };
  add(0, 4, 3, 1);
  add(1, 400, 300, 2);
  add(2, 2, 2, 3);
  return SprWriteV2(images, pals);
}

// A binary bitmap font of solid glyphs for the codes, each 2 x 3 pixels.
inline std::vector<uint8_t> StoryFont(const std::string &codes) {
  std::vector<FontFixture::Glyph> glyphs;
  for (size_t i = 0; i < codes.size(); ++i) glyphs.push_back({(unsigned char)codes[i], (int)i * 2, 2});
  FontFixture fixture = FontFixtureMake(2, 3, glyphs, [](int, int, int) -> uint8_t { return 255; });
  return FontBinaryFromFixture(fixture, 1);
}

// The storyboard's folder with "s.sff" and "f.fnt" (glyphs a..z) in it.
struct StoryFolder {
  TestTempDir dir;
  std::string folder;
  StoryFolder() : folder(dir.path + "/") {
    Write("s.sff", StorySprites());
    Write("f.fnt", StoryFont("abcdefghijklmnopqrstuvwxyz"));
  }
  std::string Write(const std::string &name, const std::string &text) const { return dir.Write(name, text); }
  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    return dir.Write(name, std::string(bytes.begin(), bytes.end()));
  }
};

struct StoryDeleter {
  void operator()(Storyboard *sb) const { StoryboardDestroy(sb); }
};
using StoryPtr = std::unique_ptr<Storyboard, StoryDeleter>;

// The scene definition the tests start from.
inline const char kStoryDef[] = "[SceneDef]\nspr = s.sff\nfont0 = f.fnt\n";

inline StoryPtr ParseStory(const std::string &text, const std::string &folder) {
  TextPtr t = ReadText(text);
  if (!t) return nullptr;
  LibErrorText[0] = 0;
  return StoryPtr(StoryboardParse(t.get(), folder.c_str()));
}

inline StoryboardScene *Scene(Storyboard *sb, int i) { return StoryboardGetScene(sb, i); }

// A selected RGB565 target cleared to 0, with the screen-wide effect.
struct StoryTarget {
  SprArchive *target;
  int w, h;
  StoryTarget(int width, int height) : target(nullptr), w(width), h(height) {
    if (!PalGlobal) PalGlobalEffectCreate();
    PalGlobalEffectReset();
    target = ScreenTargetCreate(width, height);
    ScreenTargetSelect(target);
    ScreenClear(0);
  }
  ~StoryTarget() {
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
  }
  StoryTarget(const StoryTarget &) = delete;
  StoryTarget &operator=(const StoryTarget &) = delete;
  int At(int c, int r) const {
    SDL_Surface *s = ScreenTargetSurface(target, 0);
    return ((const uint16_t *)((const unsigned char *)s->pixels + r * s->pitch))[c];
  }
  std::vector<uint16_t> Pixels() const {
    std::vector<uint16_t> all;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) all.push_back((uint16_t)At(c, r));
    return all;
  }
  // {left, top, right, bottom} of the pixels of that colour, or all -1.
  std::vector<int> Box(int colour) const {
    std::vector<int> box = {-1, -1, -1, -1};
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        if (At(c, r) != colour) continue;
        if (box[0] < 0 || c < box[0]) box[0] = c;
        if (box[1] < 0) box[1] = r;
        if (c > box[2]) box[2] = c;
        box[3] = r;
      }
    return box;
  }
};

// The audio device under the test's driver (dummy) while it lives.
struct StorySoundDevice {
  bool open = SndOpen(8) == 1;
  ~StorySoundDevice() {
    if (open) SndClose();
  }
};

constexpr int kStoryRed = 0xF800;
constexpr int kStoryGreen = 0x07E0;

#endif
