// Sprite blits onto a 640 x 480 target, on every vector path this CPU runs
// (each row's name starts with its path): a 128 x 128 silhouette in every mode
// and geometry, and Normal draws of sprites of other shapes and sizes (the
// small ones also stored run-length coded, as a game's archive holds its
// sprites, and drawn through the decode cache: the rows "Decoded"). Each
// benchmark reports its speed against references timed in the same run, the
// two timed in turns so that both see the same load on the machine:
//   speed_vs_sdl     SDL's blit of an 8-bit colour-keyed surface of the same
//                    picture onto the 16-bit target: the sprite itself for
//                    unscaled draws; for scaled and rotated ones a surface
//                    holding the picture the draw makes, so both cover the
//                    same pixels;
//   speed_vs_memcpy  memcpy of the bytes the draw covers;
//   pixel_vs_unscaled  (scaled and rotated draws) time per covered pixel of
//                    the same mode's unscaled draw of the sprite over this
//                    draw's, on the same path.
// speed_vs_x = reference time / our time, so above 1 means faster.
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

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
  std::vector<uint8_t> coded;  // the pixels run-length coded, when the archive holds them so
  int w = 0, h = 0;
  int sdlX = 0, sdlY = 0;  // where SDL's blit puts the surface to cover what our draw covers
};

// The benchmarks' colour of index i.
PalColour ColourOf(int i) { return {(uint8_t)(i * 37 & 0xF8), (uint8_t)(i * 91 & 0xFC), (uint8_t)(i * 53 & 0xF8), 0}; }

// An 8-bit colour-keyed SDL surface of the pixels in the benchmarks' colours.
SDL_Surface *SdlSurface(int w, int h, const uint8_t *pixels) {
  SDL_Color cols[256];
  for (int i = 0; i < 256; i++) {
    PalColour c = ColourOf(i);
    cols[i] = {c.r, c.g, c.b, 0};
  }
  SDL_Surface *sdl = SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0);
  SDL_SetColors(sdl, cols, 0, 256);
  SDL_SetColorKey(sdl, SDL_SRCCOLORKEY, 0);
  for (int y = 0; y < h; y++) std::memcpy((uint8_t *)sdl->pixels + y * sdl->pitch, &pixels[(size_t)y * w], w);
  return sdl;
}

// A one-image archive and the matching colour-keyed SDL surface of the same
// pixels and colours; the axis is at the bottom centre, as a fighter's. With
// `identity`, colour i is the RGB565 word i, so a draw leaves the indices it
// drew on the target; with `coded`, the archive holds the pixels run-length
// coded, and draws decode them through the cache.
Sprite MakeSprite(int w, int h, std::vector<uint8_t> pixels, bool identity = false, bool coded = false) {
  Sprite sp;
  sp.w = w;
  sp.h = h;
  sp.pixels = std::move(pixels);
  PalColour cols[256];
  for (int i = 0; i < 256; i++)
    cols[i] = identity ? PalColour{0, (uint8_t)((i >> 5) << 2), (uint8_t)((i & 31) << 3), 0} : ColourOf(i);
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
  if (coded) {
    sp.coded = Rle8Encode(sp.pixels.data(), sp.pixels.size());
    image.storageKind = kSprRle8;
    image.dataLength = (int)sp.coded.size();
    image.data = sp.coded.data();
  }
  image.palSlot = 0;
  SprImageBuildRows(&image);
  SprArchiveAddImage(sp.archive, &image, 0, 0);
  if (!identity) sp.sdl = SdlSurface(w, h, sp.pixels.data());
  sp.sdlX = kX - w / 2;
  sp.sdlY = kY - (h - 1);
  return sp;
}

struct Scene {
  SprArchive *target = nullptr;
  Sprite silhouette;
  Sprite identity;  // the silhouette's pixels in the identity colours
  Sprite solid;     // as large as the silhouette, every pixel index 1, in the identity colours
  bool ok = false;
};

SDL_Surface *TargetSurface();

// A fighter-like blob: an ellipse of varied colours with holes and a ragged edge.
Scene &GetScene() {
  static Scene s;
  if (s.target) return s;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!SprDecodePool) SprDecodePool = PoolCreate(1 << 22);  // the decoded sprites' cache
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
  s.silhouette = MakeSprite(kS, kS, pixels);
  s.identity = MakeSprite(kS, kS, pixels, true);
  s.solid = MakeSprite(kS, kS, std::vector<uint8_t>(kS * kS, 1), true);
  s.ok = s.target && s.silhouette.archive && s.silhouette.sdl && s.identity.archive && s.solid.archive;
  return s;
}

SDL_Surface *TargetSurface() { return ScreenTargetSurface(GetScene().target, 0); }

void SdlBlit(const Sprite &sp) {
  SDL_Rect at = {(Sint16)sp.sdlX, (Sint16)sp.sdlY, 0, 0};
  SDL_BlitSurface(sp.sdl, nullptr, TargetSurface(), &at);
}

// memcpy of `w` x `h` 16-bit pixels into the target, row by row.
void CopyCovered(int w, int h) {
  SDL_Surface *t = TargetSurface();
  static std::vector<uint16_t> src(1024, 0x5A5A);
  for (int y = 0; y < h && y < kTH; y++)
    std::memcpy((uint8_t *)t->pixels + y * t->pitch, src.data(), (size_t)std::min(w, kTW) * 2);
}

double NsOnce(const std::function<void()> &fn, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; i++) fn();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// The best time per call of each function, timed in turns of about 0.2 ms
// each: short turns, many of them, so that the best of each is one the
// machine's other work did not break into.
std::vector<double> NsPerCall(const std::vector<std::function<void()>> &fns) {
  std::vector<int> reps;
  for (const auto &fn : fns) reps.push_back((int)std::clamp(200000.0 / NsOnce(fn, 20), 5.0, 20000.0));
  std::vector<double> best(fns.size(), 1e30);
  for (int round = 0; round < 60; round++)
    for (size_t i = 0; i < fns.size(); i++) best[i] = std::min(best[i], NsOnce(fns[i], reps[i]));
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

// ---------------------------------------------------------------------------
// Vector paths
// ---------------------------------------------------------------------------

const char *const kPathNames[kBlitPathCount] = {"sse2", "avx2", "avx512"};

// Chooses `path` for the draws that follow, or skips the benchmark when it cannot.
bool OnPath(benchmark::State &state, int path) {
  if (BlitPathSetForTests(path)) return true;
  state.SkipWithError("vector path not supported");
  return false;
}

// ---------------------------------------------------------------------------
// The silhouette in every mode and geometry
// ---------------------------------------------------------------------------

// A draw of the silhouette: the archive it draws from decides the colours.
using Draw = void (*)(SprArchive *archive);

// What a draw covers, as SDL would blit it: a surface as large as the
// rectangle the draw covers, holding the picture it makes in the benchmarks'
// colours, placed where the draw puts it. The same Normal draw of a solid
// image in the identity colours finds the rectangle, of the silhouette in the
// identity colours the picture.
Sprite Covered(Draw normal, const Sprite &solid, const Sprite &identity) {
  Scene &s = GetScene();
  ScreenTargetSelect(s.target);
  SDL_FillRect(TargetSurface(), nullptr, 0);
  normal(solid.archive);
  std::vector<uint16_t> px = TargetCopy();
  int l = kTW, t = kTH, r = -1, b = -1;
  for (int y = 0; y < kTH; y++)
    for (int x = 0; x < kTW; x++)
      if (px[(size_t)y * kTW + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  Sprite out;
  if (r < 0) return out;
  SDL_FillRect(TargetSurface(), nullptr, 0);
  normal(identity.archive);
  px = TargetCopy();
  out.w = r - l + 1;
  out.h = b - t + 1;
  out.pixels.resize((size_t)out.w * out.h);
  for (int y = 0; y < out.h; y++)
    for (int x = 0; x < out.w; x++) out.pixels[(size_t)y * out.w + x] = (uint8_t)px[(size_t)(t + y) * kTW + l + x];
  out.sdl = SdlSurface(out.w, out.h, out.pixels.data());
  out.sdlX = l;
  out.sdlY = t;
  return out;
}

void Normal(SprArchive *a) { BlitDrawNormal(a, 0, kX, kY); }
void Add(SprArchive *a) { BlitDrawAdd(a, 0, kX, kY); }
void AddAlpha200_100(SprArchive *a) { BlitDrawAddAlpha(a, 0, kX, kY, 200, 100); }
void AddAlpha128_128(SprArchive *a) { BlitDrawAddAlpha(a, 0, kX, kY, 128, 128); }
void X2(SprArchive *a) { BlitDrawNormalScale(a, 0, kX, kY + 100, 2, 2); }
void X2H(SprArchive *a) { BlitDrawNormalScale(a, 0, kX, kY + 100, -2, 2); }
void X3(SprArchive *a) { BlitDrawNormalScale(a, 0, kX, kY + 200, 3, 3); }
void X1_5(SprArchive *a) { BlitDrawNormalScale(a, 0, kX, kY + 60, 1.5f, 1.5f); }
void Half(SprArchive *a) { BlitDrawNormalScale(a, 0, kX, kY, 0.5f, 0.5f); }
void Rotate30(SprArchive *a) { BlitDrawNormalRotate(a, 0, kX, kY + 60, 30, 1, 1, 1, 1); }
// A fighter's shadow: the sprite upside down at a fraction of its height.
void ShadowShape(SprArchive *a) { BlitDrawNormalScale(a, 0, kX, kY + 100, 1, -0.4f); }
void Shadow(SprArchive *a) { BlitDrawShadowScale(a, 0, kX, kY + 100, 1, -0.4f, 0x39E7); }
void Sub(SprArchive *a) { BlitDrawSub(a, 0, kX, kY); }

struct Case {
  const char *name;
  Draw draw;
  Draw normal;    // a scaled or rotated draw: the Normal draw of the same geometry; else null
  Draw unscaled;  // a scaled or rotated draw: the same mode's unscaled draw
};

void RunCase(benchmark::State &state, int path, const Case &c) {
  Scene &s = GetScene();
  if (!s.ok) {
    state.SkipWithError("cannot make the scene");
    return;
  }
  if (!OnPath(state, path)) return;
  Sprite covered = c.normal ? Covered(c.normal, s.solid, s.identity) : Sprite{};
  const Sprite &ref = c.normal ? covered : s.silhouette;
  if (!ref.sdl) {
    state.SkipWithError("the draw covers nothing");
    return;
  }
  ScreenTargetSelect(s.target);
  SprArchive *sprite = s.silhouette.archive;
  Draw normal = c.normal ? c.normal : c.draw == Normal ? Normal : nullptr;
  if (normal && !SameAsSdl(state, [&] { SdlBlit(ref); }, [&] { normal(sprite); })) return;
  for (auto _ : state) {
    c.draw(sprite);
    benchmark::ClobberMemory();
  }
  std::vector<std::function<void()>> fns = {[&] { c.draw(sprite); }, [&] { SdlBlit(ref); },
                                            [&] { CopyCovered(ref.w, ref.h); }};
  if (c.unscaled) fns.push_back([&] { c.unscaled(sprite); });
  std::vector<double> ns = NsPerCall(fns);
  state.counters["speed_vs_sdl"] = ns[1] / ns[0];
  state.counters["speed_vs_memcpy"] = ns[2] / ns[0];
  if (c.unscaled) state.counters["pixel_vs_unscaled"] = (ns[3] / (kS * kS)) / (ns[0] / ((double)ref.w * ref.h));
  if (covered.sdl) SDL_FreeSurface(covered.sdl);
}


const Case kCases[] = {
    {"Normal", Normal, nullptr, nullptr},
    {"NormalH", [](SprArchive *a) { BlitDrawNormalH(a, 0, kX, kY); }, nullptr, nullptr},
    {"Add", Add, nullptr, nullptr},
    {"Sub", Sub, nullptr, nullptr},
    {"AddAlpha", AddAlpha128_128, nullptr, nullptr},
    {"AddAlpha200_100", AddAlpha200_100, nullptr, nullptr},
    {"StretchX2", X2, X2, Normal},
    {"StretchX2H", X2H, X2H, Normal},
    {"StretchX3", X3, X3, Normal},
    {"StretchX1_5", X1_5, X1_5, Normal},
    {"StretchHalf", Half, Half, Normal},
    {"AddStretchX2", [](SprArchive *a) { BlitDrawAddScale(a, 0, kX, kY + 100, 2, 2); }, X2, Add},
    {"AddAlpha200_100StretchX2",
     [](SprArchive *a) { BlitDrawAddAlphaScale(a, 0, kX, kY + 100, 2, 2, 200, 100); }, X2, AddAlpha200_100},
    {"Shadow", Shadow, ShadowShape, Sub},
    {"Rotate30", Rotate30, Rotate30, Normal},
    {"AddAlphaRotate30",
     [](SprArchive *a) { BlitDrawAddAlphaRotate(a, 0, kX, kY + 60, 30, 1, 1, 1, 1, 128, 128); }, Rotate30,
     AddAlpha128_128},
    {"AddAlpha200_100Rotate30",
     [](SprArchive *a) { BlitDrawAddAlphaRotate(a, 0, kX, kY + 60, 30, 1, 1, 1, 1, 200, 100); }, Rotate30,
     AddAlpha200_100},
};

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

SpriteSet &Set(const std::string &n) {
  static std::vector<std::pair<std::string, SpriteSet>> sets;
  for (auto &s : sets)
    if (s.first == n) return s.second;
  GetScene();
  SpriteSet set;
  if (n == "silhouette") set.sprites.push_back(GetScene().silhouette);
  if (n == "opaque") set.sprites.push_back(MakeSprite(kS, kS, Solid(kS, kS, false)));
  if (n == "scattered") set.sprites.push_back(MakeSprite(kS, kS, Solid(kS, kS, true)));
  if (n == "small16") set.sprites.push_back(MakeSprite(16, 16, Blob(16, 16, 7)));
  if (n == "small32") set.sprites.push_back(MakeSprite(32, 32, Blob(32, 32, 8)));
  if (n == "small16coded") set.sprites.push_back(MakeSprite(16, 16, Blob(16, 16, 7), false, true));
  if (n == "small32coded") set.sprites.push_back(MakeSprite(32, 32, Blob(32, 32, 8), false, true));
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
  for (const Sprite &sp : set.sprites) SdlBlit(sp);
}
void CopySet(const SpriteSet &set) {
  for (const Sprite &sp : set.sprites) CopyCovered(sp.w, sp.h);
}

void RunSet(benchmark::State &state, int path, const std::string &name) {
  Scene &s = GetScene();
  if (!OnPath(state, path)) return;
  const SpriteSet &set = Set(name);
  ScreenTargetSelect(s.target);
  for (const Sprite &sp : set.sprites)
    if (!SameAsSdl(state, [&] { SdlBlit(sp); }, [&] { BlitDrawNormal(sp.archive, 0, kX, kY); })) return;
  for (auto _ : state) {
    OursSet(set);
    benchmark::ClobberMemory();
  }
  std::vector<double> ns = NsPerCall({[&] { OursSet(set); }, [&] { SdlSet(set); }, [&] { CopySet(set); }});
  state.counters["ns_per_draw"] = ns[0] / (double)set.sprites.size();
  state.counters["speed_vs_sdl"] = ns[1] / ns[0];
  state.counters["speed_vs_memcpy"] = ns[2] / ns[0];
}

// A small sprite at twice its size, against SDL's blit of a surface holding
// the picture the draw makes (as the silhouette's stretched cases); the
// unscaled draw of the same sprite gives pixel_vs_unscaled.
void RunStretchSmall(benchmark::State &state, int path, const std::string &name) {
  if (!OnPath(state, path)) return;
  const Sprite &sp = Set(name).sprites.front();
  const Sprite identity = MakeSprite(sp.w, sp.h, sp.pixels, true);
  const Sprite solid = MakeSprite(sp.w, sp.h, std::vector<uint8_t>(sp.pixels.size(), 1), true);
  Sprite covered = Covered(X2, solid, identity);
  if (!covered.sdl) {
    state.SkipWithError("the draw covers nothing");
    return;
  }
  ScreenTargetSelect(GetScene().target);
  if (!SameAsSdl(state, [&] { SdlBlit(covered); }, [&] { X2(sp.archive); })) return;
  for (auto _ : state) {
    X2(sp.archive);
    benchmark::ClobberMemory();
  }
  std::vector<double> ns = NsPerCall({[&] { X2(sp.archive); }, [&] { SdlBlit(covered); },
                                      [&] { CopyCovered(covered.w, covered.h); }, [&] { Normal(sp.archive); }});
  state.counters["ns_per_draw"] = ns[0];
  state.counters["speed_vs_sdl"] = ns[1] / ns[0];
  state.counters["speed_vs_memcpy"] = ns[2] / ns[0];
  state.counters["pixel_vs_unscaled"] = (ns[3] / ((double)sp.w * sp.h)) / (ns[0] / ((double)covered.w * covered.h));
  SDL_FreeSurface(covered.sdl);
}

const std::pair<const char *, const char *> kStretchSets[] = {
    {"StretchX2_16x16", "small16"},
    {"StretchX2_32x32", "small32"},
    {"StretchX2_16x16Decoded", "small16coded"},
    {"StretchX2_32x32Decoded", "small32coded"},
};

const std::pair<const char *, const char *> kSets[] = {
    {"NormalSilhouette", "silhouette"}, {"NormalOpaque", "opaque"},   {"NormalScattered", "scattered"},
    {"Normal16x16", "small16"},         {"Normal32x32", "small32"},   {"NormalSixteenSprites", "sixteen"},
    {"Normal1x1", "dot"},
    {"Normal16x16Decoded", "small16coded"}, {"Normal32x32Decoded", "small32coded"},
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const int chosen = BlitPathCurrent();
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    const std::string prefix = std::string(kPathNames[path]) + "/";
    for (const auto &[name, set] : kSets)
      benchmark::RegisterBenchmark((prefix + name).c_str(),
                                   [path, set = std::string(set)](benchmark::State &st) { RunSet(st, path, set); });
    for (const auto &[name, set] : kStretchSets)
      benchmark::RegisterBenchmark((prefix + name).c_str(), [path, set = std::string(set)](benchmark::State &st) {
        RunStretchSmall(st, path, set);
      });
    for (const Case &c : kCases)
      benchmark::RegisterBenchmark((prefix + c.name).c_str(),
                                   [path, c](benchmark::State &st) { RunCase(st, path, c); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BlitPathSetForTests(chosen);
  return 0;
}
