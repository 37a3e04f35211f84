// Small services the loaders and screen loops share: data-file lookup,
// required keys, coordinate maps, dates and frame skipping.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "platform/platform.h"

namespace {

// 1 when path names a regular file that opens for binary reading (folders
// and devices are not data files); resolved receives the name found on disk.
int FindFileOpens(const char *path, char *resolved, size_t cap) {
  if (!PlatformResolvePath(path, resolved, cap)) return 0;
  // The kind is tested before the open, because fopen in read mode can succeed on a folder and can
  // block on a pipe.
  if (PlatformFileKindOf(resolved) != kPlatformFileRegular) return 0;
  FILE *file = fopen(resolved, "rb");
  if (!file) return 0;
  fclose(file);
  return 1;
}

}  // namespace

// Returns 1 with the first candidate that opens, or 0 with the error text set and both outputs
// untouched. Either output may be null. path must hold kPathMax bytes; folder gets no size, so it
// needs as much room.
int GameFindFile(const char *name, char *path, char *folder, const char *ownFolder) {
  if (!name) name = "";
  // Drops a drive prefix: "c:/data/a.def" goes on as "/data/a.def" and then counts as a rooted
  // name.
  if (name[0] && name[1] == ':') name += 2;
  char dirPart[kPathMax];
  char filePart[kPathMax];
  if (name[0] && PathSplit(name, dirPart, sizeof dirPart, filePart, sizeof filePart)) {
    const char *bases[4];
    int count = 0;
    // A rooted name is tried as given and skips ownFolder, but the shared folders below are still
    // tried with it. At most one of these two branches adds an entry, so four bases are enough.
    if (dirPart[0] == '/' || dirPart[0] == '\\') {
      bases[count++] = "";
    } else if (ownFolder) {
      bases[count++] = ownFolder;
    }
    if (Game) bases[count++] = Game->motif.motifDir;
    bases[count++] = "./";
    bases[count++] = "data/";
    for (int i = 0; i < count; ++i) {
      char candidate[kPathMax];
      char resolved[kPathMax];
      if (!TextFormat(candidate, sizeof candidate, "%s%s%s", bases[i], dirPart, filePart)) continue;
      if (!FindFileOpens(candidate, resolved, sizeof resolved)) continue;
      if (folder) {
        const char *cut = strrchr(resolved, '/');
        // The slash is kept, so "data/x/a.def" gives "data/x/" and a file name can be appended
        // directly. Without a slash folder becomes empty.
        size_t length = cut ? (size_t)(cut - resolved) + 1 : 0;
        memcpy(folder, resolved, length);
        folder[length] = 0;
      }
      if (path) TextCopy(path, kPathMax, resolved);
      return 1;
    }
  }
  TextFormat(GameErrorText(), kErrorTextSize, "Can't find file %s", name);
  return 0;
}

int GameRequireParam(TxtParse *text, const char *key, char *dest, size_t destSize) {
  const char *value = text && key ? TxtParseGetValue(text, key) : nullptr;
  if (!value) {
    TextFormat(GameErrorText(), kErrorTextSize, "Cannot find parameter: %s", key ? key : "");
    return 0;
  }
  // With no destination the call only tests that the key is present.
  if (!dest || destSize == 0) return 1;
  TextCopy(dest, destSize, value);
  StrUnquote(dest);
  return 1;
}

// A missing key leaves the caller's default as it was, not even bounded.
int GameGetBoundedInt(TxtParse *text, const char *key, int32_t *out) {
  if (!TxtParseGetInt(text, key, out)) return 0;
  *out = GameBoundNumber(*out);
  return 1;
}

// Returns how many numbers were read. Only those are bounded, so a lone "5" returns 1 and y keeps
// the caller's default.
int GameGetBoundedPair(TxtParse *text, const char *key, int32_t *x, int32_t *y) {
  const int given = TxtParseGetFormat(text, key, "%i,%i", x, y);
  if (given >= 1) *x = GameBoundNumber(*x);
  if (given >= 2) *y = GameBoundNumber(*y);
  return given;
}

// One scale, taken from the widths, serves both axes so shapes keep their proportions, and the
// offsets put the source's centre on the game's. For centres 159 and 319 with widths 320 and 640,
// the scale is 2 and offsetX is 319 - 318 = 1. source->width must not be 0.
void GameCoordMapMake(LocalCoord *map, const LocalCoord *game, const LocalCoord *source) {
  if (!map || !game || !source) return;
  float scale = game->width / source->width;
  map->scaleX = scale;
  map->scaleY = scale;
  map->offsetX = game->centreX - source->centreX * scale;
  map->offsetY = game->centreY - source->centreY * scale;
}

void GameCoordMake(LocalCoord *coord, int width, int height) {
  if (!coord) return;
  // The lower bound of 1 also keeps the divisions by width here and in GameCoordMapMake defined.
  width = std::clamp(width, 1, kLocalCoordMax);
  height = std::clamp(height, 1, kLocalCoordMax);
  coord->width = (float)width;
  coord->height = (float)height;
  coord->aspect = coord->height / coord->width;
  // Integer division on purpose of whole pixels: a width of 320 has its centre at 159, not 159.5.
  coord->centreX = (float)((width - 1) / 2);
  coord->centreY = (float)((height - 1) / 2);
  LocalCoord game = {640, 480, 0.75f, 319, 239, 1, 1, 0, 0};
  if (Game) {
    const float *g = Game->config.gameCoord;
    game = {g[0], g[1], g[2], g[3], g[4], 1, 1, 0, 0};
  }
  // coord is both map and source here, which works because the map writes only scales and offsets
  // and reads only width and centre.
  GameCoordMapMake(coord, &game, coord);
}

void GameFontSetFree(Font **fonts) {
  for (int slot = 0; slot < kFontSetSize; ++slot) {
    // The small font is shared with the engine objects, so a slot that borrows it is cleared but
    // not freed.
    if (!Game || fonts[slot] != Game->objects.smallFont) FontFree(fonts[slot]);
    fonts[slot] = nullptr;
  }
}

namespace {

// One integer as the scanf conversion %i reads it: blanks, a sign, then a
// leading 0 for octal or 0x for hexadecimal; saturated to 32 bits.
bool DateScanInt(const char *&cursor, int64_t &out) {
  char *end = nullptr;
  long long value = strtoll(cursor, &end, 0);
  if (end == cursor) return false;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  out = value;
  cursor = end;
  return true;
}

}  // namespace

int GameParseDate(const char *text) {
  if (!text) return 0;
  int64_t part[3];
  const char *cursor = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && *cursor++ != ',') return 0;
    if (!DateScanInt(cursor, part[i])) return 0;
  }
  // "2001,4,14" becomes 20010414. The sum is made in 64 bits, where saturated parts cannot
  // overflow, and then cut to its low 32 bits.
  return (int)(uint32_t)((part[0] * 100 + part[1]) * 100 + part[2]);
}

void GameFrameSkipReset() {
  if (Game) {
    Game->runtime.frameLateCount = 0;
    Game->runtime.skipDraw = 0;
  }
  TimerResetFrameClock();
}

// Call once per frame: each call counts one tick, and lateness is the elapsed ticks less that
// count.
int GameFrameSkipUpdate() {
  // A fatal error of the precache worker waits for the main thread's next frame.
  ErrorExitTakePending();
  if (!Game) return 0;
  EngineRuntime &rt = Game->runtime;
  TimerTickCount += 1;
  int64_t late = TimerTicksElapsed() - TimerTickCount;
  if (late < 0) late = 0;
  rt.skipDraw = 0;
  if (rt.frameSkip != kFrameSkipAuto) {
    rt.frameLateCount += 1;
    // A frameSkip of 2 runs the counter 1, 2, 0, so two frames are skipped and one is drawn; 0
    // draws every frame.
    if (rt.frameLateCount > rt.frameSkip) rt.frameLateCount = 0;
    rt.skipDraw = rt.frameLateCount > 0;
  } else {
    rt.frameLateCount = 0;
    if (!Game->runFlags.speedUp) {
      // One tick late still draws and two to four skip. Beyond four the clock is reset and the
      // frame drawn, so a long stall is not followed by a run of skipped frames.
      if (late > 4) {
        TimerResetFrameClock();
      } else if (late >= 2) {
        rt.frameLateCount = 1;
        rt.skipDraw = 1;
      }
    }
  }
  return rt.skipDraw;
}
