// Sound archive loader on arbitrary bytes: a list or null, never a crash,
// a hang or a leak.
#include "lib/sound/sound.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!SndOpen(8)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  KFstream *stream = KFstreamOpenMemory(data, size);
  SndListFree(SndLoadArchive(stream));
  KFstreamClose(stream);
  return 0;
}
