// PCX pictures and 768-byte palette files on arbitrary bytes.
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Inputs are tried as they are and laid over a small valid picture.
  static Bytes model = [] {
    Bytes px(9 * 5);
    for (size_t i = 0; i < px.size(); i++) px[i] = (uint8_t)(i * 37);
    PalColour pal[256] = {};
    return PcxEncode8(9, 5, px.data(), pal);
  }();
  Bytes over = model;
  for (size_t i = 0; i < size && i < over.size(); i++) over[i] ^= data[i];
  for (const Bytes &b : {Bytes(data, data + size), over}) {
    KFstream *s = KFstreamOpenMemory(b.data(), b.size());
    if (!s) continue;
    int w = 0, h = 0, bpp = 0, len = 0;
    PalRecord pal{};
    if (unsigned char *px = SprPcxDecode(s, &w, &h, &bpp, &len, &pal)) {
      volatile unsigned char sink = px[len - 1];
      (void)sink;
      std::free(px);
      std::free(pal.colours);
    }
    if (SprArchive *a = SprArchiveFromPcx(s)) SprArchiveFree(a);
    KFstreamSeek(s, 0, 0);
    PalColour colours[256];
    PalReadRGB256(s, colours);
    KFstreamClose(s);
  }
  return 0;
}
