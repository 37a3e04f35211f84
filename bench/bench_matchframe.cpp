// One frame of the demo game's crowded match (bench_demo.h: ember against
// frost, their helpers and fifty explods, the demo stage, the fight screen)
// drawn and presented the way the game loop does it, in a window of the dummy
// video driver, at 640 x 480, 1280 x 720 and 1920 x 1080, in a 32-bit and a
// 16-bit window,
// on every vector path this processor runs; and, when DISPLAY names an X
// display (run it under xvfb-run on a machine without a GPU), in a real window
// there too (up to 1920 x 1080: give the X screen room), in the software and
// in the OpenGL mode, at the desktop's depth and at 16 bits, on the path the
// engine picks. The match ticks between frames, timed apart from the frame.
// The reference, measured in the same run, is SDL
// blitting one frame-sized RGB565 surface onto a 32-bit one. Counters, as
// ratios to it: the whole frame with its presentation (frame_vs_blit), the
// drawing alone, the presentation alone, SDL_UpdateRect alone (which the
// engine cannot avoid; software mode only), and the engine's own conversion
// of the frame onto the same 32-bit surface; the match's logic tick before
// the frame, with what keeps the scene (logic_vs_blit), and what the engine
// itself spends on a frame before SDL takes it: logic, drawing and conversion
// together (logic_draw_convert_vs_blit); also the frame rate, the share of
// the screen the scene covers, the window's depth, and the allocations the
// drawing makes per frame (a few over the run, where a sprite is first decoded
// or a table first indexed; one a frame fails the run: the frame reuses the
// sprite layer and every buffer). The label names the vector path, the video
// driver, the window's depth and the way the frame reaches the window.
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

// Where the frames go: the dummy driver or a real window, in either mode.
enum Window { kDummy = 0, kX11Software = 1, kX11OpenGl = 2 };

// Arguments: window width, height and depth (0: the desktop's), vector path, Window.
void MatchFrameOfDemoScene(benchmark::State &state) {
  const int w = (int)state.range(0), h = (int)state.range(1), depth = (int)state.range(2), path = (int)state.range(3);
  const int window = (int)state.range(4);
  const int chosen = BlitPathCurrent();
  if (!BlitPathSetForTests(path)) return state.SkipWithError("path not supported");
  BenchDemoMatch match;
  if (window != kDummy) match.videoDriver.clear();
  match.Start({{"Video", "Width", std::to_string(w)},
               {"Video", "Height", std::to_string(h)},
               {"Video", "Depth", std::to_string(depth)},
               {"Video", "RenderMode", window == kX11OpenGl ? "OpenGLScreen" : "System"}});
  SDL_Surface *from = nullptr, *onto = nullptr;
  if (match.failure.empty()) {
    if (!VideoSurface || VideoSurface->w != w || VideoSurface->h != h ||
        (depth && window != kX11OpenGl && VideoSurface->format->BitsPerPixel != depth))
      match.failure = "the window is not of the size and depth asked for";
    from = SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    onto = SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    if (!from || !onto) match.failure = "no reference surfaces";
  }

  double tLogic = 0, tDraw = 0, tPresent = 0, tBlit = 0, tUpdate = 0, tConvert = 0;
  long frames = 0, covered = 0;
  allocations = 0;
  if (match.failure.empty()) {
    GameVars &g = *Game;
    SDL_Surface *screen = ScreenTargetSurface(g.objects.drawTarget, 0);
    for (auto _ : state) {
      const auto tick = Clock::now();
      if (!match.Step(true)) break;
      tLogic += Seconds(tick, Clock::now());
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
      if (window != kX11OpenGl) SDL_UpdateRect(VideoSurface, 0, 0, 0, 0);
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
  {
    // Named after the frames: the OpenGL mode settles its path at the first present.
    char driver[32] = "?";
    SDL_VideoDriverName(driver, sizeof driver);
    const int shown = VideoSurface ? VideoSurface->format->BitsPerPixel : 0;
    // The software mode's presentation by SDL: the renderer the engine (or the environment) asked for.
    const char *renderer = std::getenv("SDL_RENDER_DRIVER");
    std::string how = ScreenPresentPath();
    if (window == kX11Software) how += std::string(", SDL renderer ") + (renderer ? renderer : "of SDL's choice");
    state.SetLabel(std::string(PathName(path)) + ", " + driver + ", " + std::to_string(shown) + "-bit window, " + how);
    state.counters["window_depth"] = shown;
  }
  if (!match.failure.empty()) {
    state.SkipWithError(match.failure.c_str());
  } else if (frames > 0 && tBlit > 0) {
    state.counters["frame_vs_blit"] = (tDraw + tPresent) / tBlit;
    state.counters["draw_vs_blit"] = tDraw / tBlit;
    state.counters["present_vs_blit"] = tPresent / tBlit;
    if (window != kX11OpenGl) state.counters["update_vs_blit"] = tUpdate / tBlit;
    state.counters["convert_vs_blit"] = tConvert / tBlit;
    state.counters["logic_vs_blit"] = tLogic / tBlit;
    state.counters["logic_draw_convert_vs_blit"] = (tLogic + tDraw + tConvert) / tBlit;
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
  // Every size the real windows below take, so that a present there can be set against this driver's.
  const auto sizes = {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}};
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    for (int depth : {32, 16})
      for (const auto &size : sizes)
        benchmark::RegisterBenchmark("MatchFrameOfDemoScene", MatchFrameOfDemoScene)
            ->Args({size.first, size.second, depth, path, kDummy})
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(3000);
  }
  // A real window costs what the X server and its OpenGL do with the frame:
  // the engine's own path only, fewer frames.
  const char *display = std::getenv("DISPLAY");
  if (display && *display)
    for (int window : {kX11Software, kX11OpenGl})
      for (int depth : {0, 16}) {
        if (window == kX11OpenGl && depth == 16) continue;  // the texture is the same at any depth
        for (const auto &size : sizes)
          benchmark::RegisterBenchmark(window == kX11OpenGl ? "MatchFrameOfDemoSceneX11OpenGl" : "MatchFrameOfDemoSceneX11",
                                       MatchFrameOfDemoScene)
              ->Args({size.first, size.second, depth, BlitPathCurrent(), window})
              ->Unit(benchmark::kMicrosecond)
              ->Iterations(600);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
