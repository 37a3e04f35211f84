// Storyboard texts from untrusted content, read over a folder holding a small
// sprite archive and a font; every storyboard that loads is played for a few
// dozen ticks, with its fades and draws.
#include "lib/anim/anim.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/fontwrite.h"
#include "tests/support/sprwrite.h"

#include <cstdint>
#include <string>
#include <vector>

// The working folder the storyboards read from holds "s.sff" (sprites (0, 0)
// and (1, 0)) and "f.fnt" (glyphs a to e).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  std::vector<SprFixPalette> pals(1);
  pals[0].colours.assign(256, PalColour{200, 100, 50, 0});
  std::vector<SprFixImage> images(2);
  for (int i = 0; i < 2; ++i) {
    images[(size_t)i].group = i;
    images[(size_t)i].width = 3 + i * 20;
    images[(size_t)i].height = 2 + i * 10;
    images[(size_t)i].pixels.assign((size_t)images[(size_t)i].width * (size_t)images[(size_t)i].height, (uint8_t)(i + 1));
    images[(size_t)i].palette = 0;
  }
  const Bytes sprites = SprWriteV2(images, pals);
  if (!FuzzWriteFile("s.sff", sprites.data(), sprites.size())) std::abort();
  std::vector<FontFixture::Glyph> glyphs;
  for (int c = 0; c < 5; ++c) glyphs.push_back({'a' + c, c * 2, 2});
  FontFixture font = FontFixtureMake(2, 3, glyphs, [](int, int, int) -> uint8_t { return 255; });
  const Bytes fontFile = FontBinaryFromFixture(font, 1);
  if (!FuzzWriteFile("f.fnt", fontFile.data(), fontFile.size())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FontTtfSystemFonts = 0;
  if (FuzzNamesDevices(data, size)) return 0;
  static ScreenTarget *target = nullptr;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!target) target = ScreenTargetCreate(64, 48);

  KFstream *stream = KFstreamOpenMemory(data, size);
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  if (!text) return 0;
  StoryboardHandle *handle = StoryboardCreate(text, "");
  TxtParseFree(text);
  if (!handle) return 0;
  Storyboard *sb = handle->storyboard;
  StoryboardSetScale(sb, 0.5f, 0.5f);
  sb->offsetX = 3.0f;
  sb->offsetY = -2.0f;
  ScreenTargetSelect(target);
  for (int tick = 0; tick < 40; ++tick) {
    int done = StoryboardTick(sb);
    PalGlobalEffectReset();
    StoryboardApplyFade(sb);
    StoryboardDraw(sb);
    if (done) break;
  }
  PalGlobalEffectReset();
  StoryboardFree(handle);
  return 0;
}
