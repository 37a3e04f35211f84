// Sprite archive reader on arbitrary bytes, whole and selective, and the
// drawing road over what it returns. Inputs are also laid over model archives
// of both versions, so that deep paths are reached without stored seeds.
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <cstring>

namespace {

const Bytes &Model(int which) {
  static const Bytes models[] = {
      SprWriteV1(SprModelImages(kSprRaw, false), SprModelPalettes()),
      SprWriteV2(SprModelImages(kSprRle8, false), SprModelPalettes()),
      SprWriteV2(SprModelImages(kSprRle5, true), SprModelPalettes()),
      SprWriteV2(SprModelImages(kSprLz5, false), SprModelPalettes()),
  };
  return models[which & 3];
}

void Exercise(const uint8_t *data, size_t size) {
  static const int pick[] = {9000, 0, 9100, 1, 9002, 6, -1, 0};
  KFstream *s = KFstreamOpenMemory(data, size);
  if (!s) return;
  for (int selected = 0; selected < 2; selected++) {
    SprArchive *a = selected ? SprArchiveReadSelected(s, pick) : SprArchiveRead(s);
    if (!a) continue;
    for (auto [slot, img] : TableUsed<const SprImage>(a->images)) {
      if (const unsigned char *px = SprImageGetPixels(a, slot)) {
        // Touch the last byte every row addresses.
        volatile unsigned char sink = 0;
        const int bpp = img->bitsPerPixel <= 8 ? 1 : (img->bitsPerPixel + 7) / 8;
        for (int r = 0; r < img->height; r++) sink = sink + px[img->rowTable[r] + (size_t)img->width * bpp - 1];
      }
      if (const PalRecord *pal = SprArchiveGetPal(a, img->palSlot)) (void)pal->table[pal->colourCount - 1];
    }
    SprArchive *copy = SprArchiveShare(a);
    SprArchiveFree(copy);
    SprArchiveFree(a);
  }
  KFstreamClose(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!SprDecodePool) SprDecodePool = PoolCreate(1 << 20);
  Exercise(data, size);
  // Byte 0 picks a model, bytes 1-2 where the rest of the input is laid over it.
  if (size >= 3) {
    Bytes b = Model(data[0]);
    const size_t at = (size_t)(data[1] | data[2] << 8) % b.size();
    for (size_t i = 3; i < size && at + i - 3 < b.size(); i++) b[at + i - 3] = data[i];
    Exercise(b.data(), b.size());
  }
  return 0;
}
