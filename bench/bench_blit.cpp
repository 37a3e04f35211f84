// Sprite blits onto a 640 x 480 target: a 128 x 128 silhouette in every mode
// and geometry, and Normal draws of sprites of other shapes and sizes. Each
// benchmark reports its speed against references timed in the same run: SDL's
// own blit of the same 8-bit colour-keyed surface onto the 16-bit target, and
// memcpy of the bytes the draw covers (speed_vs_x = reference time / our time,
// so above 1 means faster than the reference).
#include "lib/gfx/gfx.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kTW = 640, kTH = 480, kS = 128, kX = 256, kY = 176;

struct Sprite {
  SprArchive *archive = nullptr;
  SDL_Surface *sdl = nullptr;
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
};

// A one-image archive and the matching colour-keyed SDL surface of the same
// pixels and colours; the axis is at the bottom centre, as a fighter's.
Sprite MakeSprite(int w, int h, std::vector<uint8_t> pixels) {
  Sprite sp;
  sp.w = w;
  sp.h = h;
  sp.pixels = std::move(pixels);
  PalColour cols[256];
  SDL_Color sdlCols[256];
  for (int i = 0; i < 256; i++) {
    cols[i] = {(uint8_t)(i * 37 & 0xF8), (uint8_t)(i * 91 & 0xFC), (uint8_t)(i * 53 & 0xF8), 0};
    sdlCols[i] = {cols[i].r, cols[i].g, cols[i].b, 0};
  }
  sp.archive = SprArchiveCreate(1, 1);
  PalRecord pal;
  PalInit(&pal, 256, cols, 1);
  SprArchiveAddPal(sp.archive, &pal, 1, 1);
  SprImage image;
  std::memset(&image, 0, sizeof image);
  image.width = w;
  image.height = h;
  image.xAxis = w / 2;
  image.yAxis = h - 1;
  image.bitsPerPixel = 8;
  image.colourCount = 256;
  image.storageKind = kSprRaw;
  image.dataLength = w * h;
  image.data = sp.pixels.data();
  image.palSlot = 0;
  SprImageBuildRows(&image);
  SprArchiveAddImage(sp.archive, &image, 0, 0);
  sp.sdl = SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0);
  SDL_SetColors(sp.sdl, sdlCols, 0, 256);
  SDL_SetColorKey(sp.sdl, SDL_SRCCOLORKEY, 0);
  for (int y = 0; y < h; y++)
    std::memcpy((uint8_t *)sp.sdl->pixels + y * sp.sdl->pitch, &sp.pixels[(size_t)y * w], w);
  return sp;
}

struct Scene {
  SprArchive *target = nullptr;
  SprArchive *sprite = nullptr;
  SDL_Surface *sdlSprite = nullptr;
  Sprite silhouette;  // owns sprite and sdlSprite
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
  std::vector<uint8_t> pixels(kS * kS);
  uint32_t seed = 12345;
  for (int y = 0; y < kS; y++)
    for (int x = 0; x < kS; x++) {
      seed = seed * 1103515245u + 12345u;
      double dx = (x - 64) / 52.0, dy = (y - 64) / 62.0;
      double r = dx * dx + dy * dy + ((seed >> 16) % 8) * 0.01;
      bool hole = ((x / 9 + y / 13) % 7) == 0;
      pixels[y * kS + x] = r < 1.0 && !hole ? (uint8_t)(1 + (x * 7 + y * 3 + (seed >> 20) % 5) % 255) : 0;
    }
  s.silhouette = MakeSprite(kS, kS, std::move(pixels));
  s.sprite = s.silhouette.archive;
  s.sdlSprite = s.silhouette.sdl;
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

double NsPerCall(const std::function<void()> &fn, int reps = 200) {
  double best = 1e30;
  for (int round = 0; round < 5; round++) {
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

// Our draw leaves the target as SDL's blit of the same surface does; else the
// benchmark is skipped.
bool SameAsSdl(benchmark::State &state, const std::function<void()> &sdl, const std::function<void()> &ours) {
  SDL_FillRect(TargetSurface(), nullptr, 0x4321);
  sdl();
  std::vector<uint16_t> want = TargetCopy();
  SDL_FillRect(TargetSurface(), nullptr, 0x4321);
  ours();
  if (TargetCopy() == want) return true;
  state.SkipWithError("Normal blit differs from SDL's");
  return false;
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
  if (!SameAsSdl(state, SdlBlit, [&] { BlitDrawNormal(s.sprite, 0, kX, kY); })) return;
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

// ---------------------------------------------------------------------------
// Normal draws of other shapes and sizes, each against SDL's blit of the same
// surfaces. A set draws its sprites in turn, so no branch history carries over
// from one draw to the next.
// ---------------------------------------------------------------------------

uint32_t Next(uint32_t &seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

// An ellipse with a ragged edge and holes, in varied colours; speckled, one
// pixel in six inside it is transparent too.
std::vector<uint8_t> Blob(int w, int h, uint32_t seed, bool speckled = false) {
  std::vector<uint8_t> px((size_t)w * h);
  int holeX = 5 + (int)(seed % 7), holeY = 7 + (int)(seed / 7 % 9);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t n = Next(seed);
      double dx = (x - w / 2.0) / (w * 0.41), dy = (y - h / 2.0) / (h * 0.48);
      double r = dx * dx + dy * dy + (n % 8) * 0.01;
      bool hole = ((x / holeX + y / holeY) % 7) == 0 || (speckled && (n >> 12) % 6 == 0);
      px[(size_t)y * w + x] = r < 1.0 && !hole ? (uint8_t)(1 + (n >> 4) % 255) : 0;
    }
  return px;
}

// Every pixel drawn; with gaps, every fifth one transparent.
std::vector<uint8_t> Solid(int w, int h, bool gaps) {
  std::vector<uint8_t> px((size_t)w * h);
  uint32_t seed = 99;
  for (size_t i = 0; i < px.size(); i++) px[i] = gaps && i % 5 == 0 ? 0 : (uint8_t)(1 + Next(seed) % 255);
  return px;
}

struct SpriteSet {
  std::vector<Sprite> sprites;
};

SpriteSet &Set(const char *name) {
  static std::vector<std::pair<std::string, SpriteSet>> sets;
  for (auto &s : sets)
    if (s.first == name) return s.second;
  GetScene();
  SpriteSet set;
  std::string n = name;
  if (n == "silhouette") set.sprites.push_back(GetScene().silhouette);
  if (n == "opaque") set.sprites.push_back(MakeSprite(kS, kS, Solid(kS, kS, false)));
  if (n == "scattered") set.sprites.push_back(MakeSprite(kS, kS, Solid(kS, kS, true)));
  if (n == "small16") set.sprites.push_back(MakeSprite(16, 16, Blob(16, 16, 7)));
  if (n == "small32") set.sprites.push_back(MakeSprite(32, 32, Blob(32, 32, 8)));
  if (n == "dot") set.sprites.push_back(MakeSprite(1, 1, {5}));
  if (n == "sixteen") {
    uint32_t seed = 4242;
    for (int i = 0; i < 16; i++) {
      int w = 24 + (int)(Next(seed) % 96), h = 24 + (int)(Next(seed) % 96);
      set.sprites.push_back(MakeSprite(w, h, Blob(w, h, Next(seed), i % 2 == 1)));
    }
  }
  sets.emplace_back(n, std::move(set));
  return sets.back().second;
}

void OursSet(const SpriteSet &set) {
  for (const Sprite &sp : set.sprites) BlitDrawNormal(sp.archive, 0, kX, kY);
}
void SdlSet(const SpriteSet &set) {
  for (const Sprite &sp : set.sprites) {
    SDL_Rect at = {(Sint16)(kX - sp.w / 2), (Sint16)(kY - (sp.h - 1)), 0, 0};
    SDL_BlitSurface(sp.sdl, nullptr, TargetSurface(), &at);
  }
}
void CopySet(const SpriteSet &set) {
  for (const Sprite &sp : set.sprites) CopyCovered(sp.w, sp.h);
}

void RunSet(benchmark::State &state, const char *name) {
  Scene &s = GetScene();
  const SpriteSet &set = Set(name);
  ScreenTargetSelect(s.target);
  for (const Sprite &sp : set.sprites)
    if (!SameAsSdl(state, [&] { SdlSet(SpriteSet{{sp}}); }, [&] { BlitDrawNormal(sp.archive, 0, kX, kY); })) return;
  for (auto _ : state) {
    OursSet(set);
    benchmark::ClobberMemory();
  }
  size_t pixels = 0;
  for (const Sprite &sp : set.sprites) pixels += (size_t)sp.w * sp.h;
  int reps = (int)std::clamp<size_t>(200000 / pixels, 200, 20000);
  double mine = NsPerCall([&] { OursSet(set); }, reps);
  double sdl = NsPerCall([&] { SdlSet(set); }, reps);
  state.counters["ns_per_draw"] = mine / (double)set.sprites.size();
  state.counters["speed_vs_sdl"] = sdl / mine;
  state.counters["speed_vs_memcpy"] = NsPerCall([&] { CopySet(set); }, reps) / mine;
}

void BM_NormalSilhouette(benchmark::State &state) { RunSet(state, "silhouette"); }
void BM_NormalOpaque(benchmark::State &state) { RunSet(state, "opaque"); }
void BM_NormalScattered(benchmark::State &state) { RunSet(state, "scattered"); }
void BM_Normal16x16(benchmark::State &state) { RunSet(state, "small16"); }
void BM_Normal32x32(benchmark::State &state) { RunSet(state, "small32"); }
void BM_NormalSixteenSprites(benchmark::State &state) { RunSet(state, "sixteen"); }
void BM_Normal1x1(benchmark::State &state) { RunSet(state, "dot"); }

BENCHMARK(BM_NormalSilhouette);
BENCHMARK(BM_NormalOpaque);
BENCHMARK(BM_NormalScattered);
BENCHMARK(BM_Normal16x16);
BENCHMARK(BM_Normal32x32);
BENCHMARK(BM_NormalSixteenSprites);
BENCHMARK(BM_Normal1x1);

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
