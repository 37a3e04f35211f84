// The game block the match benchmarks share: a w x h game with small pools,
// the fixture motif written into dir's "data" folder and its fight screen
// loaded (which also makes the two explod pools). Call from inside dir.
#ifndef KORVA_BENCH_BENCH_GAME_H
#define KORVA_BENCH_BENCH_GAME_H

#include <benchmark/benchmark.h>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/support/motifwrite.h"
#include "tests/support/tempdir.h"

// False, with the benchmark skipped and its reason given, when any step fails.
inline bool BenchGameWithFightScreen(benchmark::State &state, const TestTempDir &dir, int w, int h) {
  if (!GameVarsAlloc()) {
    state.SkipWithError("no game block");
    return false;
  }
  GameVars &g = *Game;
  Config &c = g.config;
  c.videoWidth = w;
  c.videoHeight = h;
  c.layeredSpriteMax = 64;
  c.afterImageMax = 1;
  c.spriteDecompressionBufferSize = 1024;
  c.playerPalMax = 12;
  c.playerProjectileMax = 5;
  c.explodMax = 8;
  c.sysExplodMax = 64;
  float *coord = c.gameCoord;
  coord[0] = (float)w;
  coord[1] = (float)h;
  coord[2] = 0.75f;
  coord[3] = (float)(w / 2 - 1);
  coord[4] = (float)(h / 2 - 1);
  if (!PalGlobal) PalGlobalEffectCreate();
  const char *failed = nullptr;
  if (!GameVarsInit()) failed = g.errorText;
  else if (!MotifFixtureWriteFolder(MotifFixtureMake(), dir.File("data"))) failed = "motif";
  if (!failed) {
    GameCoordMake(&g.motif.coord, 320, 240);  // the fixture's space: scale 2 at 640 x 480
    if (!FightDefLoad("data/fight.def")) failed = g.errorText;
  }
  if (failed) state.SkipWithError(failed);
  return !failed;
}

#endif
