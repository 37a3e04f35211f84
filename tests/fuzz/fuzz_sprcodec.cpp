// The three pixel decoders on arbitrary data: byte 0 picks the decoder and
// the vector path (of those this processor runs), the rest is the compressed
// data. The destination is exactly the decoded size (capped), and the data
// sits in a block of its own size.
#include "lib/gfx/gfx.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int kind = kSprRle8 + data[0] % 3;
  SprCodecPathSetForTests(data[0] / 3 % 2 ? kBlitPathAvx2 : kBlitPathSse2);
  std::vector<uint8_t> coded(data + 1, data + size);
  if (coded.size() >= 4) {
    // Keep decoded sizes within 256 KB.
    const uint32_t decoded = SprDecodedSize(coded.data(), coded.size()) % (1u << 18);
    std::memcpy(coded.data(), &decoded, 4);
  }
  const uint32_t decoded = SprDecodedSize(coded.data(), coded.size());
  auto *dest = (uint8_t *)std::malloc(decoded ? decoded : 1);
  auto *in = (uint8_t *)std::malloc(coded.size() ? coded.size() : 1);
  if (!coded.empty()) std::memcpy(in, coded.data(), coded.size());
  const size_t produced = SprDecoderTable[kind](in, coded.size(), dest);
  if (produced > decoded) std::abort();
  if (decoded) {
    volatile uint8_t sink = dest[decoded - 1];  // every byte is written
    (void)sink;
  }
  std::free(in);
  std::free(dest);
  return 0;
}
