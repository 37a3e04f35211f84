// Font files from untrusted content: read as a file would be (either form),
// or with the bytes wrapped as the picture and text of a binary font; every
// font that loads is measured and drawn. Definitions read from the working
// folder, which holds a TrueType font "f.ttf"; the TrueType library is started
// as the engine starts it.
#include "lib/gfx/gfx.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/sprwrite.h"
#include "tests/support/ttfwrite.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  if (!TTF_WasInit() && TTF_Init() != 0) std::abort();
  FuzzEnterScratchFolder(argc, argv);
  const std::vector<uint8_t> ttf = TtfFixtureImage();
  if (!FuzzWriteFile("f.ttf", ttf.data(), ttf.size())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FontTtfSystemFonts = 0;
  if (size < 3 || FuzzNamesDevices(data, size)) return 0;
  std::vector<uint8_t> bytes;
  const uint8_t *rest = data + 3;
  size_t restSize = size - 3;
  std::vector<uint8_t> pcx;
  size_t split = 0;
  switch (data[0] % 3) {
    case 0:  // the bytes as a font file
      bytes.assign(rest, rest + restSize);
      break;
    case 1:  // the bytes as picture and text of a binary font
      split = (size_t)(data[1] | data[2] << 8) % (restSize + 1);
      pcx.assign(rest, rest + split);
      break;
    default: {  // a well-formed picture of the first bytes, the rest as its text
      int width = data[1] % 48 + 1, height = data[2] % 12 + 1;
      std::vector<uint8_t> pixels((size_t)width * (size_t)height, 0);
      split = std::min(pixels.size(), restSize);
      memcpy(pixels.data(), rest, split);
      std::vector<PalColour> palette(256);
      for (int i = 0; i < 256; ++i) palette[(size_t)i] = PalColour{(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
      pcx = PcxEncode8(width, height, pixels.data(), palette.data());
      break;
    }
  }
  if (bytes.empty()) {
    bytes.assign(64, 0);
    memcpy(bytes.data(), "PardovexFnt", 12);
    PutLe32(bytes, 12, 256);
    PutLe32(bytes, 16, 64);
    PutLe32(bytes, 24, (uint32_t)(64 + pcx.size()));
    bytes.insert(bytes.end(), pcx.begin(), pcx.end());
    bytes.insert(bytes.end(), rest + split, rest + restSize);
  }
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  Font *font = FontLoadStream(stream, "", data[1] & 0x3F);
  KFstreamClose(stream);
  if (font) {
    FuzzExerciseFont(font);
    FontFree(font);
  }
  return 0;
}
