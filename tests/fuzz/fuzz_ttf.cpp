// TrueType font files from untrusted content, loaded through a font
// definition as a game's fonts are, then measured and drawn. Byte 0 picks the
// height the font is asked for, whether the lines are blended and whether the
// rest is the font file itself or is laid over the fixture font at the offset
// bytes 1-2 give.
#include "lib/gfx/gfx.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/ttfwrite.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  if (!TTF_WasInit() && TTF_Init() != 0) std::abort();
  FuzzEnterScratchFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FontTtfSystemFonts = 0;
  if (size < 3) return 0;
  static const std::vector<uint8_t> model = TtfFixtureImage();
  std::vector<uint8_t> file;
  if (data[0] & 0x80) {
    file = model;
    const size_t at = (size_t)(data[1] | data[2] << 8) % file.size();
    for (size_t i = 3; i < size && at + i - 3 < file.size(); ++i) file[at + i - 3] = data[i];
  } else {
    file.assign(data + 3, data + size);
  }
  if (!FuzzWriteFile("font.ttf", file.data(), file.size())) std::abort();
  const int height = data[0] & 0x1F;
  const std::string def = "[FNT v2]\nname = fuzz\n[Def]\ntype = truetype\nsize = 8,12\nspacing = 1,1\nblend = " +
                          std::to_string((data[0] >> 5) & 1) + "\nfile = Font.TTF\n";
  KFstream *stream = KFstreamOpenMemory(def.data(), def.size());
  Font *font = FontLoadStream(stream, "", height);
  KFstreamClose(stream);
  if (font) {
    FuzzExerciseFont(font);
    FontFree(font);
  }
  return 0;
}
