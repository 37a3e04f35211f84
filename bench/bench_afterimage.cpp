// An after-image's first drawn frame against building a palette table of the
// same 256 colours, measured in the same run: the frame's colours go through
// the trail's five steps (colour amount, inversion, brightness, contrast,
// after-brightness) and its draw is queued. Counter: time of the frame
// divided by the time of PalEffectBuild565 with an effect of the same steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/players/players.h"
#include "tests/support/sprwrite.h"

namespace {

using Clock = std::chrono::steady_clock;

void FirstFrameAgainstTableBuild(benchmark::State &state) {
  SprArchive *sprites = SprArchiveCreate(1, 1);
  PalColour colours[256];
  for (int i = 0; i < 256; i++) colours[i] = PalColour{(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
  PalRecord pal{};
  PalInit(&pal, 256, colours, 1);
  SprArchiveAddPal(sprites, &pal, 1, 0);
  const uint8_t pixel = 1;
  SprFixAddOwnedImage(sprites, 0, 0, 1, 1, 0, 0, &pixel);
  const std::string s = "[Begin Action 0]\n0,0, 0,0, -1\n";
  KFstream *stream = KFstreamOpenMemory(s.data(), s.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  AnimSet *anims = text ? AnimSetParse(text) : nullptr;
  TxtParseFree(text);
  AnimInst *inst = anims ? AnimInstCreate(anims, sprites) : nullptr;
  SprLayer *layer = SprLayerCreate(8);
  AfterImage trail{};
  if (!inst || !layer || !AfterImageInit(&trail) || !AnimInstChangeAction(inst, 0)) {
    state.SkipWithError("setup failed");
  } else {
    AnimInstStep(inst);
    inst->layer = layer;
    trail.source = inst;
    trail.time = -1;
    trail.length = 20;
    trail.timeGap = trail.frameGap = 1;
    trail.palColor = 128;
    trail.palInvertAll = 1;
    for (int c = 0; c < 3; c++) {
      trail.palBright[c] = 30;
      trail.palContrast[c] = 120;
      trail.palPostBright[c] = 5;
      trail.palAdd[c] = 10;
      trail.palMul[c] = 0.65f;
    }
    trail.recording = 1;
    AfterImageRecord(&trail, 0, 10.0f, 10.0f, 1.0f, 1.0f, 0.0f, 1);
    PalEffect effect{128, 30, 30, 30, 120, 120, 120, 1};
    std::vector<uint16_t> table(256);
    double tFrame = 0, tTable = 0;
    for (auto _ : state) {
      auto a = Clock::now();
      SprLayerReset(layer);
      AfterImageDraw(&trail, 0, 0, 0);
      PalRefresh(&trail.frames[0].pal);
      auto b = Clock::now();
      PalEffectBuild565(&effect, colours, 256, table.data());
      auto c = Clock::now();
      benchmark::DoNotOptimize(table.data());
      benchmark::ClobberMemory();
      tFrame += std::chrono::duration<double>(b - a).count();
      tTable += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio_to_table_build"] = tTable > 0 ? tFrame / tTable : 0;
  }
  AfterImageFree(&trail);
  SprLayerFree(layer);
  AnimInstFree(inst);
  AnimSetFree(anims);
  SprArchiveFree(sprites);
}

}  // namespace

BENCHMARK(FirstFrameAgainstTableBuild);

BENCHMARK_MAIN();
