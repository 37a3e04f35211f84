// Small helpers shared by the render-target and presentation tests.
#ifndef KORVA_TESTS_GFX_SCREEN_HELPERS_H
#define KORVA_TESTS_GFX_SCREEN_HELPERS_H

#include "lib/gfx/gfx.h"

#include <SDL/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// The SDL 1.2 compatibility layer does not free what the previous mode set
// allocated when a mode is set again; the leak checker is not to count that
// against the engine, so the tests set modes through these.
struct IgnoreModeSetLeaks {
#if defined(__SANITIZE_ADDRESS__)
  IgnoreModeSetLeaks() { __lsan_disable(); }
  ~IgnoreModeSetLeaks() { __lsan_enable(); }
#else
  IgnoreModeSetLeaks() {}
  ~IgnoreModeSetLeaks() {}
#endif
};

inline int TestSetMode(int width, int height, int bpp, int options = 0) {
  IgnoreModeSetLeaks ignore;
  return VideoSetMode(1, width, height, bpp, options);
}

inline void TestResize(int width, int height) {
  IgnoreModeSetLeaks ignore;
  VideoResize(width, height);
}

// Pixel (x, y) of a 16-bit render target.
inline uint16_t &TargetPixel(SprArchive *target, int x, int y) {
  SDL_Surface *s = ScreenTargetSurface(target, 0);
  return reinterpret_cast<uint16_t *>(static_cast<unsigned char *>(s->pixels) + y * s->pitch)[x];
}

// Every pixel of the target, row after row.
inline std::vector<uint16_t> TargetPixels(SprArchive *target) {
  SDL_Surface *s = ScreenTargetSurface(target, 0);
  std::vector<uint16_t> out;
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) out.push_back(TargetPixel(target, x, y));
  return out;
}

inline void TargetFill(SprArchive *target, uint16_t value) {
  SDL_Surface *s = ScreenTargetSurface(target, 0);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) TargetPixel(target, x, y) = value;
}

// A frame of 8 x 8 blocks, each of its own colour; neighbours always differ.
inline uint16_t BlockColour(int x, int y) { return static_cast<uint16_t>((x / 8) * 37 + (y / 8) * 101 + 7); }

inline void TargetDrawBlocks(SprArchive *target) {
  SDL_Surface *s = ScreenTargetSurface(target, 0);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) TargetPixel(target, x, y) = BlockColour(x, y);
}

// An 8-bit channel triple reduced to RGB565, whatever way it was expanded.
inline uint16_t Reduce565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// Reads (x, y) of a picture of w x h through get(x, y) -> RGB565 and checks it
// against a source frame of sw x sh shown scaled over it by the nearest-neighbour
// rule. Pixels whose neighbourhood straddles a block edge may take either block
// (rounding of the scaler, linear filtering) and are not judged. Returns the
// number of wrong pixels.
template <typename Get>
int CountScaledMismatches(int w, int h, int sw, int sh, Get get) {
  int wrong = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const double fx = (x + 0.5) * sw / w, fy = (y + 0.5) * sh / h;
      int x0 = static_cast<int>(fx - 0.5), x1 = static_cast<int>(fx + 0.5);
      int y0 = static_cast<int>(fy - 0.5), y1 = static_cast<int>(fy + 0.5);
      if (x1 >= sw) x1 = sw - 1;
      if (y1 >= sh) y1 = sh - 1;
      const uint16_t want = BlockColour(x0, y0);
      if (BlockColour(x1, y0) != want || BlockColour(x0, y1) != want || BlockColour(x1, y1) != want) continue;
      if (get(x, y) != want) wrong++;
    }
  }
  return wrong;
}

// Runs a tool (no shell) with its standard output sent to outPath (or to
// /dev/null); returns its exit status, -1 when it could not run.
inline int RunTool(const std::vector<std::string> &args, const std::string &outPath = "/dev/null") {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    FILE *out = std::fopen(outPath.c_str(), "wb");
    if (out) dup2(fileno(out), 1);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline std::vector<unsigned char> ReadFileBytes(const std::string &path) {
  std::vector<unsigned char> bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return bytes;
}

// A fresh folder under the system's temporary folder.
inline std::string MakeTempFolder() {
  char name[] = "/tmp/korva_gfx_XXXXXX";
  return mkdtemp(name) ? std::string(name) : std::string();
}

#endif
