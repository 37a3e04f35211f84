// Background drawing against a plain unscaled blit of the same pixel count,
// measured in the same run: a tiled layer covering the whole target, and a
// parallax floor (at draw scale 1 and 2) covering a band of it. Counter:
// time of the background draw divided by the time of the plain blit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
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

BGSet *LoadText(const std::string &s, SprArchive *sprites) {
  KFstream *stream = KFstreamOpenMemory(s.data(), s.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  BGSet *bg = text ? BGLoad(text, "", "BG", sprites, nullptr) : nullptr;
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

}  // namespace

BENCHMARK(TiledLayerFullScreen);
BENCHMARK(ParallaxFloor)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
