// Sprite blits of a 128 x 128 sprite onto a 640 x 480 target. Each benchmark
// reports its speed against references timed in the same run: SDL's own blit
// of the same 8-bit colour-keyed surface onto the 16-bit target, and memcpy of
// the bytes the draw covers (speed_vs_x = reference time / our time, so above 1
// means faster than the reference).
#include "lib/gfx/gfx.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kTW = 640, kTH = 480, kS = 128, kX = 256, kY = 176;

struct Scene {
  SprArchive *target = nullptr;
  SprArchive *sprite = nullptr;
  SDL_Surface *sdlSprite = nullptr;
  std::vector<uint8_t> pixels;
  std::vector<uint16_t> copyRow;
  bool ok = false;
};

// A fighter-like blob: an ellipse of varied colours with holes and a ragged edge.
Scene &GetScene() {
  static Scene s;
  if (s.target) return s;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!VideoSineTable) VideoBuildSineTable();
  s.target = ScreenTargetCreate(kTW, kTH);
  ScreenTargetSelect(s.target);
  s.pixels.resize(kS * kS);
  uint32_t seed = 12345;
  for (int y = 0; y < kS; y++)
    for (int x = 0; x < kS; x++) {
      seed = seed * 1103515245u + 12345u;
      double dx = (x - 64) / 52.0, dy = (y - 64) / 62.0;
      double r = dx * dx + dy * dy + ((seed >> 16) % 8) * 0.01;
      bool hole = ((x / 9 + y / 13) % 7) == 0;
      s.pixels[y * kS + x] = r < 1.0 && !hole ? (uint8_t)(1 + (x * 7 + y * 3 + (seed >> 20) % 5) % 255) : 0;
    }
  PalColour cols[256];
  SDL_Color sdlCols[256];
  for (int i = 0; i < 256; i++) {
    cols[i] = {(uint8_t)(i * 37 & 0xF8), (uint8_t)(i * 91 & 0xFC), (uint8_t)(i * 53 & 0xF8), 0};
    sdlCols[i] = {cols[i].r, cols[i].g, cols[i].b, 0};
  }
  s.sprite = SprArchiveCreate(1, 1);
  PalRecord pal;
  PalInit(&pal, 256, cols, 1);
  SprArchiveAddPal(s.sprite, &pal, 1, 1);
  SprImage image;
  std::memset(&image, 0, sizeof image);
  image.width = kS;
  image.height = kS;
  image.xAxis = kS / 2;
  image.yAxis = kS - 1;
  image.bitsPerPixel = 8;
  image.colourCount = 256;
  image.storageKind = kSprRaw;
  image.dataLength = kS * kS;
  image.data = s.pixels.data();
  image.palSlot = 0;
  SprImageBuildRows(&image);
  SprArchiveAddImage(s.sprite, &image, 0, 0);

  s.sdlSprite = SDL_CreateRGBSurface(0, kS, kS, 8, 0, 0, 0, 0);
  SDL_SetColors(s.sdlSprite, sdlCols, 0, 256);
  SDL_SetColorKey(s.sdlSprite, SDL_SRCCOLORKEY, 0);
  for (int y = 0; y < kS; y++)
    std::memcpy((uint8_t *)s.sdlSprite->pixels + y * s.sdlSprite->pitch, &s.pixels[y * kS], kS);
  s.copyRow.assign(kS * 2, 0x1234);
  s.ok = s.target && s.sprite && s.sdlSprite;
  return s;
}

SDL_Surface *TargetSurface() { return ScreenTargetSurface(GetScene().target, 0); }

void SdlBlit() {
  SDL_Rect at = {(Sint16)(kX - kS / 2), (Sint16)(kY - (kS - 1)), 0, 0};
  SDL_BlitSurface(GetScene().sdlSprite, nullptr, TargetSurface(), &at);
}

// memcpy of `w` x `h` 16-bit pixels into the target, row by row.
void CopyCovered(int w, int h) {
  SDL_Surface *t = TargetSurface();
  static std::vector<uint16_t> src(1024, 0x5A5A);
  for (int y = 0; y < h && y < kTH; y++)
    std::memcpy((uint8_t *)t->pixels + y * t->pitch, src.data(), (size_t)std::min(w, kTW) * 2);
}

double NsPerCall(const std::function<void()> &fn) {
  double best = 1e30;
  for (int round = 0; round < 5; round++) {
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) fn();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
  }
  return best;
}

std::vector<uint16_t> TargetCopy() {
  SDL_Surface *t = TargetSurface();
  std::vector<uint16_t> out((size_t)kTW * kTH);
  for (int y = 0; y < kTH; y++) std::memcpy(&out[(size_t)y * kTW], (uint8_t *)t->pixels + y * t->pitch, kTW * 2);
  return out;
}

void Run(benchmark::State &state, const std::function<void()> &ours, int coveredW, int coveredH) {
  Scene &s = GetScene();
  if (!s.ok) {
    state.SkipWithError("cannot make the scene");
    return;
  }
  ScreenTargetSelect(s.target);
  for (auto _ : state) {
    ours();
    benchmark::ClobberMemory();
  }
  double mine = NsPerCall(ours);
  state.counters["speed_vs_sdl"] = NsPerCall(SdlBlit) / mine;
  state.counters["speed_vs_memcpy"] = NsPerCall([&] { CopyCovered(coveredW, coveredH); }) / mine;
}

void BM_Normal(benchmark::State &state) {
  Scene &s = GetScene();
  // Bit-exact with SDL's blit of the same colour-keyed surface.
  SDL_FillRect(TargetSurface(), nullptr, 0x4321);
  SdlBlit();
  std::vector<uint16_t> sdl = TargetCopy();
  SDL_FillRect(TargetSurface(), nullptr, 0x4321);
  BlitDrawNormal(s.sprite, 0, kX, kY);
  if (TargetCopy() != sdl) {
    state.SkipWithError("Normal blit differs from SDL's");
    return;
  }
  Run(state, [&] { BlitDrawNormal(s.sprite, 0, kX, kY); }, kS, kS);
}
void BM_NormalH(benchmark::State &state) {
  Run(state, [] { BlitDrawNormalH(GetScene().sprite, 0, kX, kY); }, kS, kS);
}
void BM_Add(benchmark::State &state) { Run(state, [] { BlitDrawAdd(GetScene().sprite, 0, kX, kY); }, kS, kS); }
void BM_Sub(benchmark::State &state) { Run(state, [] { BlitDrawSub(GetScene().sprite, 0, kX, kY); }, kS, kS); }
void BM_AddAlpha(benchmark::State &state) {
  Run(state, [] { BlitDrawAddAlpha(GetScene().sprite, 0, kX, kY, 128, 128); }, kS, kS);
}
void BM_AddAlpha200_100(benchmark::State &state) {
  Run(state, [] { BlitDrawAddAlpha(GetScene().sprite, 0, kX, kY, 200, 100); }, kS, kS);
}
void BM_StretchX2(benchmark::State &state) {
  Run(state, [] { BlitDrawNormalScale(GetScene().sprite, 0, kX, kY + 100, 2, 2); }, 2 * kS, 2 * kS);
}
void BM_StretchHalf(benchmark::State &state) {
  Run(state, [] { BlitDrawNormalScale(GetScene().sprite, 0, kX, kY, 0.5f, 0.5f); }, kS / 2, kS / 2);
}
void BM_AddStretchX2(benchmark::State &state) {
  Run(state, [] { BlitDrawAddScale(GetScene().sprite, 0, kX, kY + 100, 2, 2); }, 2 * kS, 2 * kS);
}
void BM_Rotate30(benchmark::State &state) {
  Run(state, [] { BlitDrawNormalRotate(GetScene().sprite, 0, kX, kY + 60, 30, 1, 1, 1, 1); }, kS, kS);
}
void BM_AddAlpha200_100StretchX2(benchmark::State &state) {
  Run(state, [] { BlitDrawAddAlphaScale(GetScene().sprite, 0, kX, kY + 100, 2, 2, 200, 100); }, 2 * kS, 2 * kS);
}
void BM_AddAlpha200_100Rotate30(benchmark::State &state) {
  Run(state, [] { BlitDrawAddAlphaRotate(GetScene().sprite, 0, kX, kY + 60, 30, 1, 1, 1, 1, 200, 100); }, kS, kS);
}
void BM_AddAlphaRotate30(benchmark::State &state) {
  Run(state, [] { BlitDrawAddAlphaRotate(GetScene().sprite, 0, kX, kY + 60, 30, 1, 1, 1, 1, 128, 128); }, kS, kS);
}

BENCHMARK(BM_Normal);
BENCHMARK(BM_NormalH);
BENCHMARK(BM_Add);
BENCHMARK(BM_Sub);
BENCHMARK(BM_AddAlpha);
BENCHMARK(BM_AddAlpha200_100);
BENCHMARK(BM_StretchX2);
BENCHMARK(BM_StretchHalf);
BENCHMARK(BM_AddStretchX2);
BENCHMARK(BM_Rotate30);
BENCHMARK(BM_AddAlphaRotate30);
BENCHMARK(BM_AddAlpha200_100StretchX2);
BENCHMARK(BM_AddAlpha200_100Rotate30);

}  // namespace

BENCHMARK_MAIN();
