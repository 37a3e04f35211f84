// The frame hash record for whole-program tests: the pixels of each frame the
// match game loop presents, hashed, with the game tick they show.
#include <SDL.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "game/app/app.h"

namespace {

FILE *HashFile = nullptr;
uint64_t Taken = 0;  // the hash of the frame being drawn
bool HaveTaken = false;

}  // namespace

uint64_t FrameHashOf(ScreenTarget *target) {
  SDL_Surface *frame = target ? ScreenTargetSurface(target, 0) : nullptr;
  if (!frame || !frame->format) return 0;
  const bool lock = SDL_MUSTLOCK(frame);
  if (lock && SDL_LockSurface(frame) != 0) return 0;
  uint64_t hash = 14695981039346656037ull;
  // Row by row: the padding at the end of each row is not part of the picture.
  const size_t rowBytes = (size_t)frame->w * frame->format->BytesPerPixel;
  const uint8_t *row = static_cast<const uint8_t *>(frame->pixels);
  for (int y = 0; row && y < frame->h; y++, row += frame->pitch)
    for (size_t x = 0; x < rowBytes; x++) {
      hash ^= row[x];
      hash *= 1099511628211ull;
    }
  if (lock) SDL_UnlockSurface(frame);
  return hash;
}

void FrameHashStart() {
  const char *path = getenv(kFrameHashVariable);
  if (!path || !path[0] || HashFile) return;
  HashFile = fopen(path, "w");
  if (!HashFile) LogPrintf("Frame hash file %s cannot be written\n", path);
}

void FrameHashStop() {
  if (!HashFile) return;
  fclose(HashFile);
  HashFile = nullptr;
}

void FrameHashTake(ScreenTarget *target) {
  if (!HashFile) return;
  Taken = FrameHashOf(target);
  HaveTaken = true;
}

void FrameHashWrite(int32_t tick) {
  if (!HashFile || !HaveTaken) return;
  fprintf(HashFile, "%" PRId32 " %016" PRIx64 "\n", tick, Taken);
  HaveTaken = false;
}
