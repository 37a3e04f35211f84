// WAV sample loading and the rebuild of refused images on arbitrary bytes.
#include "lib/sound/sound.h"

#include <SDL_mixer.h>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!SndOpen(8)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  KFstream *stream = KFstreamOpenMemory(data, size);
  Mix_Chunk *chunk = SndLoadWav(stream);
  if (chunk) Mix_FreeChunk(chunk);
  KFstreamClose(SndWavRepack(stream));
  KFstreamClose(stream);
  return 0;
}
