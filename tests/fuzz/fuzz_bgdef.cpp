// Background loader: any text either loads into a set that can be stepped,
// positioned and drawn, or fails with a message; never a crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/anim/anim.h"
#include "tests/support/sprwrite.h"

namespace {

// Sprites (0, 0) 8 x 6, (1, 0) one row, (2, 0) 3 x 3 with holes, sharing a
// palette; and a small target. Built once.
struct World {
  SprArchive *sprites = nullptr;
  SprArchive *target = nullptr;
  World() {
    PalGlobalEffectCreate();
    sprites = SprArchiveCreate(4, 1);
    PalColour colours[256];
    for (int i = 0; i < 256; i++) colours[i] = PalColour{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 7), 0};
    PalRecord pal{};
    PalInit(&pal, 256, colours, 1);
    SprArchiveAddPal(sprites, &pal, 1, 0);
    const int sizes[3][4] = {{8, 6, 4, 6}, {5, 1, 0, 0}, {3, 3, 1, 1}};
    for (int k = 0; k < 3; k++) {
      std::vector<uint8_t> px((size_t)(sizes[k][0] * sizes[k][1]));
      for (int i = 0; i < (int)px.size(); i++) px[i] = (unsigned char)(k == 2 && i % 2 ? 0 : 1 + i);
      SprFixAddOwnedImage(sprites, k, 0, sizes[k][0], sizes[k][1], sizes[k][2], sizes[k][3], px.data());
    }
    target = ScreenTargetCreate(48, 32);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static World world;
  // A sprite file named by the text is read from disk: keep the harness away
  // from device files that never end.
  const std::string bytes((const char *)data, size);
  if (bytes.find("/dev") != std::string::npos || bytes.find("/proc") != std::string::npos) return 0;
  KFstream *stream = KFstreamOpenMemory(data, size);
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  if (!text) return 0;
  BGSet *bg = BGLoad(text, "/nonexistent-korva-fuzz", "BG", world.sprites, nullptr);
  TxtParseFree(text);
  if (!bg) return 0;
  ScreenTargetSelect(world.target);
  const float cameras[3][2] = {{0, 0}, {37.5f, -12}, {-400, 90}};
  BGSetReset(bg);
  for (int tick = 0; tick < 12; tick++) {
    BGSetStep(bg);
    BGSetScale(bg, tick & 1 ? 1.0f : 1.5f, 1.0f);
    const float *cam = cameras[tick % 3];
    BGSetUpdate(bg, cam[0], cam[1], 0, 0);
    BGSetDraw(bg, 0);
    BGSetDraw(bg, 1);
  }
  BGSetMarkLegacy(bg);
  ScreenTargetSelect(nullptr);
  BGSetFree(bg);
  return 0;
}
