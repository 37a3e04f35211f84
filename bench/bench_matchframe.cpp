// One frame of the demo game's crowded match (bench_demo.h: ember against
// frost, their helpers and fifty explods, the demo stage, the fight screen)
// drawn and presented the way the game loop does it, in a window of the dummy
// video driver, at 640 x 480 and 1280 x 720, in a 32-bit and a 16-bit window,
// on every vector path this processor runs. The match ticks between frames,
// outside the timing. The reference, measured in the same run, is SDL blitting
// one frame-sized RGB565 surface onto a 32-bit one. Counters, as ratios to it:
// the whole frame with its presentation (frame_vs_blit), the drawing alone,
// the presentation alone, SDL_UpdateRect alone (which the engine cannot
// avoid), and the engine's own conversion of the frame onto the same 32-bit
// surface; also the frame rate, the share of the screen the scene covers, and
// the allocations the drawing makes per frame (a few over the run, where a
// sprite is first decoded or a table first indexed; one a frame fails the run:
// the frame reuses the sprite layer and every buffer).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_demo.h"
#include "game/match/match_local.h"

// Every allocation of the process is counted while counting is on.
namespace {
std::atomic<int> counting{0};
std::atomic<long> allocations{0};
}  // namespace
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *malloc(size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations++;
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations++;
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations++;
  return __libc_realloc(p, n);
}

namespace {

using Clock = std::chrono::steady_clock;

const char *PathName(int path) {
  switch (path) {
    case kBlitPathSse2: return "sse2";
    case kBlitPathAvx2: return "avx2";
    case kBlitPathAvx512: return "avx512";
    default: return "?";
  }
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Arguments: window width, height and depth, vector path.
void MatchFrameOfDemoScene(benchmark::State &state) {
  const int w = (int)state.range(0), h = (int)state.range(1), depth = (int)state.range(2), path = (int)state.range(3);
  const int chosen = BlitPathCurrent();
  if (!BlitPathSetForTests(path)) return state.SkipWithError("path not supported");
  state.SetLabel(PathName(path));
  BenchDemoMatch match;
  match.Start({{"Video", "Width", std::to_string(w)},
               {"Video", "Height", std::to_string(h)},
               {"Video", "Depth", std::to_string(depth)},
               {"Video", "RenderMode", "System"}});
  SDL_Surface *from = nullptr, *onto = nullptr;
  if (match.failure.empty()) {
    if (!VideoSurface || VideoSurface->w != w || VideoSurface->h != h || VideoSurface->format->BitsPerPixel != depth)
      match.failure = "the window is not of the size and depth asked for";
    from = SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    onto = SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    if (!from || !onto) match.failure = "no reference surfaces";
  }

  double tDraw = 0, tPresent = 0, tBlit = 0, tUpdate = 0, tConvert = 0;
  long frames = 0, covered = 0;
  allocations = 0;
  if (match.failure.empty()) {
    GameVars &g = *Game;
    SDL_Surface *screen = ScreenTargetSurface(g.objects.drawTarget, 0);
    for (auto _ : state) {
      if (!match.Step(true)) break;
      const int camX = (int)std::floor(CameraGetX() + 0.5f), camY = (int)std::floor(CameraGetY() + 0.5f);
      const auto a = Clock::now();
      counting = 1;
      SprLayerReset(g.objects.spriteLayer);
      MatchDrawScene(camX, camY, g.showFightScreen, 0);
      counting = 0;
      const auto b = Clock::now();
      ScreenPresent(g.objects.drawTarget);
      const auto c = Clock::now();
      SDL_BlitSurface(from, nullptr, onto, nullptr);
      const auto d = Clock::now();
      SDL_UpdateRect(VideoSurface, 0, 0, 0, 0);
      const auto e = Clock::now();
      ScreenConvertBlit(screen, onto, 0, 0);
      const auto f = Clock::now();
      tDraw += Seconds(a, b);
      tPresent += Seconds(b, c);
      tBlit += Seconds(c, d);
      tUpdate += Seconds(d, e);
      tConvert += Seconds(e, f);
      frames++;
      if (frames == 1)
        for (int y = 0; y < h; y++)
          for (int x = 0; x < w; x++)
            covered += ((const uint16_t *)((const uint8_t *)screen->pixels + y * screen->pitch))[x] != 0;
      // The reference converts this frame next time.
      std::memcpy(from->pixels, screen->pixels, (size_t)screen->pitch * h);
    }
  }
  if (!match.failure.empty()) {
    state.SkipWithError(match.failure.c_str());
  } else if (frames > 0 && tBlit > 0) {
    state.counters["frame_vs_blit"] = (tDraw + tPresent) / tBlit;
    state.counters["draw_vs_blit"] = tDraw / tBlit;
    state.counters["present_vs_blit"] = tPresent / tBlit;
    state.counters["update_vs_blit"] = tUpdate / tBlit;
    state.counters["convert_vs_blit"] = tConvert / tBlit;
    state.counters["frames_per_second"] = (double)frames / (tDraw + tPresent);
    state.counters["covered_fraction"] = (double)covered / ((double)w * h);
    state.counters["allocs_per_frame"] = (double)allocations / (double)frames;
    if (allocations >= frames) state.SkipWithError("every frame allocates");
  }
  SDL_FreeSurface(from);
  SDL_FreeSurface(onto);
  match.Stop();
  BlitPathSetForTests(chosen);
}

}  // namespace

int main(int argc, char **argv) {
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    for (int depth : {32, 16})
      for (const auto &size : {std::pair{640, 480}, std::pair{1280, 720}})
        benchmark::RegisterBenchmark("MatchFrameOfDemoScene", MatchFrameOfDemoScene)
            ->Args({size.first, size.second, depth, path})
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(3000);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
