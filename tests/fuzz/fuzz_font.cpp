// Font files from untrusted content: read as a file would be (either form),
// or with the bytes wrapped as the picture and text of a binary font; every
// font that loads is measured and drawn.
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <string>
#include <vector>

namespace {

void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}

void Exercise(Font *font) {
  static ScreenTarget *target = nullptr;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!target) target = ScreenTargetCreate(64, 32);
  ScreenTargetSelect(target);
  static const char kText[] = "Az09 ;[\t-\x7f\xc3\xa9\nwrap me please";
  FontTextWidth(font, kText);
  FontWrapBreak(kText, font, 20, 1);
  for (int mode = 0; mode <= 2; ++mode) {
    FontWrapMode = mode;
    FontDrawText(kText, font, 3.5f, 20, 1, 1, mode - 1, 3, 128, 255, 256);
    FontDrawText(kText, font, 60, 31, 2, 0.5f, 0, 0, 256, 256, 256);
  }
  FontWrapMode = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FontTtfSystemFonts = 0;
  if (size < 3) return 0;
  // Names of device files could make a load block or read without end.
  std::string lower(reinterpret_cast<const char *>(data), size);
  for (char &c : lower) c = (char)tolower((unsigned char)c);
  for (const char *device : {"dev", "proc", "sys"}) {
    for (size_t at = lower.find(device); at != std::string::npos; at = lower.find(device, at + 1)) {
      if (at > 0 && (lower[at - 1] == '/' || lower[at - 1] == '\\')) return 0;
    }
  }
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
  Font *font = FontLoadStream(stream, "/nonexistent-korva-fuzz/", data[1] & 0x3F);
  KFstreamClose(stream);
  if (font) {
    Exercise(font);
    FontFree(font);
  }
  return 0;
}
