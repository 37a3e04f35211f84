// One drawn frame of a match (a tiled stage background over the whole
// screen, two players with their shadows, explods, the test motif's fight
// screen with its bars, faces, names, timer and win icons) without presenting it,
// against a memcpy of one 640 x 480 x 2 frame in the same run. Counters: the
// time ratio, and the allocations made per frame once the loop is steady
// (which must be 0: the frame reuses the sprite layer and every buffer).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/support/charwrite.h"
#include "tests/support/motifwrite.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"
#include "bench/bench_game.h"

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
constexpr int kW = 640, kH = 480;

SprArchive *TileSprites() {
  SprArchive *archive = SprArchiveCreate(1, 1);
  PalColour colours[256];
  for (int i = 0; i < 256; i++) colours[i] = PalColour{(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
  PalRecord pal{};
  PalInit(&pal, 256, colours, 1);
  SprArchiveAddPal(archive, &pal, 1, 0);
  std::vector<uint8_t> px(64 * 64);
  for (int i = 0; i < (int)px.size(); i++) px[i] = (uint8_t)(1 + (i * 7 + i / 64) % 250);
  SprFixAddOwnedImage(archive, 0, 0, 64, 64, 0, 0, px.data());
  return archive;
}

BGSet *TiledBackground(SprArchive *sprites) {
  const std::string s = "[BGdef]\n[BG]\ntype = n\nspriteno = 0,0\nmask = 1\ntile = 1, 1\n";
  KFstream *stream = KFstreamOpenMemory(s.data(), s.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  BGSet *bg = text ? BGLoad(text, "", "BG", sprites, nullptr) : nullptr;
  TxtParseFree(text);
  return bg;
}

void BM_MatchFrame(benchmark::State &state) {
  TestTempDir dir;
  TestChdir in{dir.path};
  if (!BenchGameWithFightScreen(state, dir, kW, kH)) return;
  GameVars &g = *Game;
  g.showFightScreen = 1;
  g.team[0].winsNeeded = g.team[1].winsNeeded = 2;
  g.match.timeLeft = 60 * 60;
  PlayerTable &t = g.players;
  t.slotCount = kPlayerRootSlots;
  t.rootSlotCount = kPlayerRootSlots;
  t.highestActive = -1;
  t.players = (Player **)calloc((size_t)t.slotCount + 1, sizeof(Player *));
  t.defs = (CharDef **)calloc((size_t)t.slotCount + 1, sizeof(CharDef *));
  CharFixture fixture = CharFixtureMake();
  CharFixtureWriteFolder(fixture, dir.File("chars/tester"));
  CharDef *def = CharDefOpen("chars/tester/", fixture.defName.c_str());
  if (!def) return state.SkipWithError(g.errorText);
  for (int n = 1; n <= 2; n++) {
    Player *p = PlayerCreate(def);
    if (!p) return state.SkipWithError(g.errorText);
    t.players[n] = p;
    p->PlayerNo = n;
    p->TeamSide = n;
    p->Side = n - 1;
    PlayerSetActive(n, 1);
    PlayerRoundReset(p);
    p->PosX = n == 1 ? -80.0f : 80.0f;
    p->Facing = n == 1 ? 1 : -1;
    StateUpdateScreenPos(p);
  }
  g.stage.shadowIntensity = 128;
  g.stage.shadowYScale = 0.4f;
  SprArchive *tiles = TileSprites();
  g.stageBG = TiledBackground(tiles);
  for (int i = 0; i < 4; i++) {
    const int slot = ExplodAddSprite(g.explods, tiles, 0, 0);
    if (slot >= 0) {
      g.explods->records[slot].posX = (float)(100 + 120 * i);
      g.explods->records[slot].posY = 200.0f;
      g.explods->records[slot].layer = i % 3;
    }
  }
  BGSetReset(g.stageBG);
  BGSetStep(g.stageBG);
  BGSetScale(g.stageBG, 1.0f, 1.0f);
  BGSetUpdate(g.stageBG, 13, 0, 0, 0);
  std::vector<uint8_t> from((size_t)kW * kH * 2, 7), to((size_t)kW * kH * 2);
  for (int i = 0; i < 10; i++) MatchDrawScene(0, 0, 1, 0);  // steady state
  SDL_Surface *screen = ScreenTargetSurface(g.objects.drawTarget, 0);
  long covered = 0;
  for (int y = 0; screen && y < kH; y++)
    for (int x = 0; x < kW; x++)
      covered += ((const uint16_t *)((const uint8_t *)screen->pixels + y * screen->pitch))[x] != 0;
  state.counters["covered_fraction"] = (double)covered / (kW * kH);

  double tFrame = 0, tRef = 0;
  long frames = 0;
  allocations = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    counting = 1;
    SprLayerReset(g.objects.spriteLayer);
    MatchDrawScene(0, 0, 1, 0);
    counting = 0;
    auto b = Clock::now();
    memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    auto e = Clock::now();
    tFrame += std::chrono::duration<double>(b - a).count();
    tRef += std::chrono::duration<double>(e - b).count();
    frames++;
  }
  state.counters["frame_vs_memcpy"] = tRef > 0 ? tFrame / tRef : 0;
  state.counters["frames_per_second"] = tFrame > 0 ? (double)frames / tFrame : 0;
  state.counters["allocs_per_frame"] = frames ? (double)allocations / (double)frames : 0;
  if (allocations > 0) state.SkipWithError("the frame allocates");

  for (int n = 1; n <= 2; n++) PlayerDestroy(t.players[n]);
  CharDefFree(def);
  free(t.players);
  free(t.defs);
  t.players = nullptr;
  t.defs = nullptr;
  BGSetFree(g.stageBG);
  g.stageBG = nullptr;
  FightDefFree();
  SprArchiveFree(tiles);
  GameVarsFree();
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
