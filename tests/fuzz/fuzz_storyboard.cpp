// Storyboard texts from untrusted content, read over a folder holding a small
// sprite archive and a font; every storyboard that loads is played for a few
// dozen ticks, with its fades and draws.
#include "lib/anim/anim.h"
#include "tests/support/fontwrite.h"
#include "tests/support/sprwrite.h"

#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The folder the storyboards read from: "s.sff" (sprites (0, 0) and (1, 0))
// and "f.fnt" (glyphs a to e).
const std::string &Folder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  char pattern[] = "/tmp/korva-fuzz-storyboard-XXXXXX";
  if (!mkdtemp(pattern)) return folder;
  folder = std::string(pattern) + "/";
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  });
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
  WriteBytes(folder + "s.sff", SprWriteV2(images, pals));
  std::vector<FontFixture::Glyph> glyphs;
  for (int c = 0; c < 5; ++c) glyphs.push_back({'a' + c, c * 2, 2});
  FontFixture font = FontFixtureMake(2, 3, glyphs, [](int, int, int) -> uint8_t { return 255; });
  WriteBytes(folder + "f.fnt", FontBinaryFromFixture(font, 1));
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FontTtfSystemFonts = 0;
  // Names of device files could make a load block or read without end.
  std::string lower(reinterpret_cast<const char *>(data), size);
  for (char &c : lower) c = (char)tolower((unsigned char)c);
  for (const char *device : {"dev", "proc", "sys"}) {
    for (size_t at = lower.find(device); at != std::string::npos; at = lower.find(device, at + 1)) {
      if (at > 0 && (lower[at - 1] == '/' || lower[at - 1] == '\\')) return 0;
    }
  }
  const std::string &folder = Folder();
  if (folder.empty()) return 0;
  static ScreenTarget *target = nullptr;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!target) target = ScreenTargetCreate(64, 48);

  KFstream *stream = KFstreamOpenMemory(data, size);
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  if (!text) return 0;
  StoryboardHandle *handle = StoryboardCreate(text, folder.c_str());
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
