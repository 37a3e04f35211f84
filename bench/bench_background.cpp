// Background drawing against a plain unscaled blit of the same pixel count,
// measured in the same run: a tiled layer covering the whole target, and a
// parallax floor (at draw scale 1 and 2) covering a band of it. Counter:
// time of the background draw divided by the time of the plain blit.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/anim/anim.h"
#include "tests/support/sprwrite.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 640, kH = 480;

// Sprites (k, 0) of the given sizes, every pixel a non-zero index.
SprArchive *MakeSprites(const int (*sizes)[2], int count) {
  if (!PalGlobal) PalGlobalEffectCreate();
  SprArchive *archive = SprArchiveCreate(count, 1);
  PalColour colours[256];
  for (int i = 0; i < 256; i++) colours[i] = PalColour{(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
  PalRecord pal{};
  PalInit(&pal, 256, colours, 1);
  SprArchiveAddPal(archive, &pal, 1, 0);
  for (int k = 0; k < count; k++) {
    const int width = sizes[k][0];
    std::vector<uint8_t> px((size_t)(width * sizes[k][1]));
    for (int i = 0; i < (int)px.size(); i++) px[i] = (unsigned char)(1 + (i * 7 + i / width) % 250);
    SprFixAddOwnedImage(archive, k, 0, width, sizes[k][1], 0, 0, px.data());
  }
  return archive;
}

BGSet *LoadText(const std::string &s, SprArchive *sprites, const std::string &dir = "") {
  KFstream *stream = KFstreamOpenMemory(s.data(), s.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  BGSet *bg = text ? BGLoad(text, dir.c_str(), "BG", sprites, nullptr) : nullptr;
  TxtParseFree(text);
  return bg;
}

// Times the background's group 0 beside BlitDrawNormal of the reference
// sprite (same pixel count as the background covers).
void Measure(benchmark::State &state, BGSet *bg, SprArchive *sprites, int referenceSlot, int64_t pixels,
             float scale) {
  SprArchive *target = ScreenTargetCreate(kW, kH);
  ScreenTargetSelect(target);
  BGSetReset(bg);
  BGSetStep(bg);
  BGSetScale(bg, scale, scale);
  BGSetUpdate(bg, 13, 0, 0, 0);
  double tBg = 0, tRef = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    BGSetDraw(bg, 0);
    auto b = Clock::now();
    BlitDrawNormal(sprites, referenceSlot, 0, 0);
    auto c = Clock::now();
    benchmark::ClobberMemory();
    tBg += std::chrono::duration<double>(b - a).count();
    tRef += std::chrono::duration<double>(c - b).count();
  }
  state.counters["ratio_to_plain_blit"] = tRef > 0 ? tBg / tRef : 0;
  state.SetItemsProcessed((int64_t)state.iterations() * pixels);
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

void TiledLayerFullScreen(benchmark::State &state) {
  const int sizes[2][2] = {{64, 48}, {kW, kH}};
  SprArchive *sprites = MakeSprites(sizes, 2);
  BGSet *bg = LoadText("[BGdef]\n[BG]\ntype = n\nspriteno = 0,0\nmask = 1\ntile = 1, 1\n", sprites);
  if (!bg) {
    state.SkipWithError("background did not load");
    return;
  }
  Measure(state, bg, sprites, 1, (int64_t)kW * kH, 1.0f);
  BGSetFree(bg);
  SprArchiveFree(sprites);
}

// range(0): draw scale 1 or 2. The floor's sprite is 320 x 120 rows resized
// to 640 .. 1280 wide, repeated without end: it covers kW x 120 x scale pixels.
void ParallaxFloor(benchmark::State &state) {
  const int scale = (int)state.range(0);
  const int band = 120 * scale;
  const int sizes[2][2] = {{320, 120}, {kW, band}};
  SprArchive *sprites = MakeSprites(sizes, 2);
  BGSet *bg = LoadText("[BGdef]\n[BG]\ntype = p\nspriteno = 0,0\nmask = 1\nwidth = 640, 1280\ntile = 1, 0\n"
                       "start = 0, " + std::to_string(240 / scale) + "\n",
                       sprites);
  if (!bg) {
    state.SkipWithError("floor did not load");
    return;
  }
  Measure(state, bg, sprites, 1, (int64_t)kW * band, (float)scale);
  BGSetFree(bg);
  SprArchiveFree(sprites);
}

// The demo stage's back layers (the game's own stage, at the draw scale of its
// 240 rows on the target's height) drawn one by one, with the clear, beside SDL
// blitting one target-sized RGB565 surface onto a 32-bit one, measured in the
// same run. Arguments: target width and height. Counters: each part's time as
// a ratio to the blit, their sum (back), and the group drawn as the game draws
// it (group: its clear left out where the layers cover the target, as the
// share clear_left_out of the frames says, and the rows under a later opaque
// layer left out of the layers before it, rows_left_out a frame); the sky (an endless opaque stretched layer) and the
// floor (the parallax layer) in nanoseconds per pixel they cover, and the
// floor's cost per pixel over the sky's.
void DemoStageBack(benchmark::State &state) {
  const int w = (int)state.range(0), h = (int)state.range(1);
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!VideoSineTable) VideoBuildSineTable();
  if (!SprDecodePool) SprDecodePool = PoolCreate(32u << 20);
  const std::string game = KORVA_DEMO_GAME;
  std::ifstream in(game + "/stages/demo.def", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  BGSet *bg = LoadText(text.str(), nullptr, game + "/");
  SDL_Surface *from = SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_Surface *onto = SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
  if (!bg || !from || !onto) {
    state.SkipWithError("the demo stage did not load");
    return;
  }
  SprArchive *target = ScreenTargetCreate(w, h);
  ScreenTargetSelect(target);
  const float scale = (float)h / 240.0f;
  BGSetReset(bg);
  BGSetStep(bg);
  BGSetScale(bg, scale, scale);
  BGSetUpdate(bg, 13, 0, 0, 0);  // the camera at rest: on the ground
  std::vector<BGLayer *> layers;
  BGLayer *sky = nullptr, *floor = nullptr;
  for (auto [slot, layer] : TableUsed<BGLayer>(bg->layers)) {
    if (layer->layerNo != 0) continue;
    layers.push_back(layer);
    if (!sky && layer->type == kBGLayerNormal && layer->mask == 0) sky = layer;
    if (!floor && layer->type == kBGLayerParallax) floor = layer;
  }
  // The pixels a layer covers: those it changes on a target of one colour or another.
  SDL_Surface *screen = ScreenTargetSurface(target, 0);
  auto covered = [&](BGLayer *layer) {
    std::vector<uint8_t> hit((size_t)w * h);
    for (int colour : {0x0001, 0xFFFE}) {
      ScreenClear(colour);
      BGLayerDraw(bg, layer);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          hit[(size_t)y * w + x] |= ((const uint16_t *)((const uint8_t *)screen->pixels + y * screen->pitch))[x] != colour;
    }
    return (double)std::count(hit.begin(), hit.end(), 1);
  };
  const double skyPixels = sky ? covered(sky) : 0, floorPixels = floor ? covered(floor) : 0;
  std::vector<double> t(layers.size() + 1, 0.0);
  double tBlit = 0, tGroup = 0;
  const int64_t leftOutBefore = BGClearsLeftOutForTests, rowsBefore = BGRowsLeftOutForTests;
  for (auto _ : state) {
    auto a = Clock::now();
    ScreenClear(0);
    auto b = Clock::now();
    t[0] += std::chrono::duration<double>(b - a).count();
    for (size_t i = 0; i < layers.size(); i++) {
      a = Clock::now();
      BGLayerDraw(bg, layers[i]);
      b = Clock::now();
      t[i + 1] += std::chrono::duration<double>(b - a).count();
    }
    a = Clock::now();
    BGSetDraw(bg, 0);
    b = Clock::now();
    tGroup += std::chrono::duration<double>(b - a).count();
    a = Clock::now();
    SDL_BlitSurface(from, nullptr, onto, nullptr);
    b = Clock::now();
    tBlit += std::chrono::duration<double>(b - a).count();
    benchmark::ClobberMemory();
  }
  const double n = (double)state.iterations();
  state.counters["clear_vs_blit"] = t[0] / tBlit;
  double all = t[0];
  for (size_t i = 0; i < layers.size(); i++) {
    all += t[i + 1];
    const char *kind = layers[i]->type == kBGLayerParallax ? "floor" : layers[i]->type == kBGLayerAnim ? "anim" : "layer";
    state.counters[std::string(i < 10 ? "0" : "") + std::to_string(i) + "_" + kind + "_vs_blit"] = t[i + 1] / tBlit;
  }
  state.counters["back_vs_blit"] = all / tBlit;
  state.counters["group_vs_blit"] = tGroup / tBlit;
  state.counters["clear_left_out"] = (double)(BGClearsLeftOutForTests - leftOutBefore) / n;
  state.counters["rows_left_out"] = (double)(BGRowsLeftOutForTests - rowsBefore) / n;
  for (size_t i = 0; i < layers.size(); i++) {
    if (layers[i] == sky && skyPixels > 0) state.counters["sky_ns_per_pixel"] = t[i + 1] / n / skyPixels * 1e9;
    if (layers[i] == floor && floorPixels > 0) state.counters["floor_ns_per_pixel"] = t[i + 1] / n / floorPixels * 1e9;
  }
  if (sky && floor && skyPixels > 0 && floorPixels > 0) {
    const size_t is = std::find(layers.begin(), layers.end(), sky) - layers.begin();
    const size_t jf = std::find(layers.begin(), layers.end(), floor) - layers.begin();
    state.counters["floor_vs_sky_per_pixel"] = (t[jf + 1] / floorPixels) / (t[is + 1] / skyPixels);
  }
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
  SDL_FreeSurface(from);
  SDL_FreeSurface(onto);
  BGSetFree(bg);
}

}  // namespace

BENCHMARK(TiledLayerFullScreen);
BENCHMARK(DemoStageBack)->Args({640, 480})->Args({1280, 720});
BENCHMARK(ParallaxFloor)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
