// One frame of palette effects over 64 grouped palettes of 256 colours (the
// per-frame reset, two players' effects, and the rebuild of every palette as
// it is drawn) beside converting the same colours with PalToRGB565 in the
// same run. Counters: µs per frame, and its time divided by the conversions'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPalettes = 64;
constexpr int kColours = 256;
constexpr int kRounds = 50;

void PalFXFrameAgainstConversion(benchmark::State &state) {
  GameVarsAlloc();
  Game->objects.palGroups = (PalGroupArray *)std::calloc(1, sizeof(PalGroupArray));
  Game->match.pauseIndex = kPauseNone;
  std::vector<PalColour> colours((size_t)kPalettes * kColours);
  for (size_t i = 0; i < colours.size(); i++)
    colours[i] = PalColour{(uint8_t)(i * 7), (uint8_t)(i * 13), (uint8_t)(i * 29), 0};
  std::vector<PalRecord> pals(kPalettes);
  PalOwnerMask owners[2] = {};
  owners[0].words[1] = 1;
  owners[1].words[1] = 2;
  for (int i = 0; i < kPalettes; i++) {
    PalInit(&pals[i], kColours, &colours[(size_t)i * kColours], 0);
    PalFXGroupAdd(&pals[i], owners[i & 1]);
  }
  PalFX effects[2] = {};
  for (PalFX &e : effects) {
    e.duration = -1;
    e.color = 128;
    e.mul[0] = e.mul[1] = e.mul[2] = 200;
    e.sinAdd[0] = 40;
    e.period = 30;
  }
  std::vector<uint16_t> out((size_t)kPalettes * kColours);
  double tFrame = 0, tConvert = 0;
  long sum = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int r = 0; r < kRounds; r++) {
      PalFXGroupResetAll();
      PalFXApply(&effects[0], owners[0], 0, 1);
      PalFXApply(&effects[1], owners[1], 0, 1);
      for (PalRecord &pal : pals) PalRefresh(&pal);
      sum += pals[r % kPalettes].table[r];
    }
    auto b = Clock::now();
    for (int r = 0; r < kRounds; r++) {
      for (int i = 0; i < kPalettes; i++)
        PalToRGB565(&colours[(size_t)i * kColours], kColours, &out[(size_t)i * kColours]);
      sum += out[(size_t)r];
    }
    auto c = Clock::now();
    benchmark::DoNotOptimize(sum);
    tFrame += std::chrono::duration<double>(b - a).count();
    tConvert += std::chrono::duration<double>(c - b).count();
  }
  const double frames = (double)state.iterations() * kRounds;
  state.counters["frame_us"] = frames > 0 ? tFrame * 1e6 / frames : 0;
  state.counters["frame_vs_conversion"] = tConvert > 0 ? tFrame / tConvert : 0;
  PalFXGroupClear();
  GameVarsFree();
}

}  // namespace

BENCHMARK(PalFXFrameAgainstConversion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
