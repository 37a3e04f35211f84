// Sprite draws with arbitrary geometry: positions, sizes, factors and angles
// taken bit for bit from the input (NaN, infinities, huge and tiny values
// included), on a small target with an arbitrary clip, on each vector path.
// Every read and write must stay inside the image and the target.
#include "lib/gfx/gfx.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Reader {
  const uint8_t *p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  int Int(int lo, int hi) { return lo + Byte() % (hi - lo + 1); }
  // Half the time a plain value in a useful range, else raw bits.
  float Real() {
    uint8_t kind = Byte();
    if (kind & 1) return (float)(int8_t)Byte() / 4.0f;
    uint32_t bits = (uint32_t)Byte() | (uint32_t)Byte() << 8 | (uint32_t)Byte() << 16 | (uint32_t)Byte() << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static SprArchive *target = nullptr;
  if (!target) {
    PalGlobalEffectCreate();
    VideoBuildSineTable();
    target = ScreenTargetCreate(37, 29);
  }
  // Inputs take turns at the vector paths this CPU runs (the choice leaves the
  // bytes' meaning alone).
  if (!BlitPathSetForTests((int)(size % kBlitPathCount))) BlitPathSetForTests(kBlitPathSse2);
  Reader in{data, size};
  int w = in.Int(1, 40), h = in.Int(1, 40);
  std::vector<uint8_t> pixels((size_t)w * h);
  for (auto &b : pixels) b = in.Byte();
  SprArchive *sprite = SprArchiveCreate(1, 1);
  PalColour cols[256] = {};
  for (int i = 0; i < 256; i++) cols[i] = {(uint8_t)(i * 7), (uint8_t)(i * 13), (uint8_t)(i * 29), 0};
  PalRecord pal;
  PalInit(&pal, 256, cols, 1);
  SprArchiveAddPal(sprite, &pal, 0, 0);
  SprImage image;
  std::memset(&image, 0, sizeof image);
  image.width = w;
  image.height = h;
  image.xAxis = in.Int(0, 255) - 128;
  image.yAxis = in.Int(0, 255) - 128;
  image.bitsPerPixel = 8;
  image.colourCount = 256;
  image.storageKind = kSprRaw;
  image.dataLength = (int)pixels.size();
  image.data = pixels.data();
  image.palSlot = 0;
  SprImageBuildRows(&image);
  SprArchiveAddImage(sprite, &image, 0, 0);
  ScreenTargetSelect(target);
  ScreenSetClip(in.Int(0, 40) - 2, in.Int(0, 32) - 2, in.Int(0, 40) - 2, in.Int(0, 32) - 2);

  while (in.n) {
    int op = in.Int(0, 9);
    float x = in.Real(), y = in.Real(), a = in.Real(), b = in.Real();
    int sf = in.Int(0, 255) * 2 - 200, df = in.Int(0, 255) * 2 - 200;
    switch (op) {
      case 0: BlitDrawNormal(sprite, 0, (int)in.Int(0, 255) - 100, (int)in.Int(0, 255) - 100); break;
      case 1: BlitDrawAddAlphaHV(sprite, 0, in.Int(0, 80) - 20, in.Int(0, 80) - 20, sf, df); break;
      case 2: BlitDrawNormalStretchHV(sprite, 0, x, y, a, b); break;
      case 3: BlitDrawAddAlphaScale(sprite, 0, x, y, a, b, sf, df); break;
      case 4: BlitDrawShadowScale(sprite, 0, x, y, a, b, (int)in.Byte() << 8 | in.Byte()); break;
      case 5: BlitOpaqueStretch(sprite, 0, x, y, a, b); break;
      case 6: BlitDrawNormalRotate(sprite, 0, x, y, in.Real(), a, b, in.Real(), in.Real()); break;
      case 7: BlitDrawAddAlphaRotate(sprite, 0, x, y, in.Real(), a, b, in.Real(), in.Real(), sf, df); break;
      case 8: BlitDrawShadowRotate(sprite, 0, x, y, in.Real(), a, b, in.Real(), in.Real(), 0x0821); break;
      default: BlitDrawSubScale(sprite, 0, x, y, a, b); break;
    }
  }
  SprArchiveFree(sprite);
  return 0;
}
