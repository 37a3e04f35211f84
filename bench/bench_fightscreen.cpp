// The fight screen of the test motif (bars, power bars, faces, names, timer,
// win icons) drawn through the element path, all three layers, against
// blitting the same sprites directly at the same places and scale in the
// same run. Counter: the time ratio.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/support/charwrite.h"
#include "tests/support/motifwrite.h"
#include "tests/support/tempdir.h"
#include "bench/bench_game.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 640, kH = 480;

// One sprite the element path draws, for the direct reference.
struct DirectSprite {
  // Borrowed: the archive belongs to the fight definition or to a player, so the list must not be
  // used after either is freed.
  SprArchive *archive;
  int slot;
  float x, y;
};

// Turns one element into a direct blit, or adds nothing when it isn't a sprite or its sprite isn't
// in the archive. The offset is added before scaling: position 10, offset 5 and scale 2 give 30.
void AddDirect(std::vector<DirectSprite> &out, const ElemDef &e, SprArchive *archive, int x, int y, float scale) {
  if (e.kind != kElemSprite || !archive) return;
  const int slot = TableFind(archive->images, e.ref, e.subRef);
  if (slot >= 0) out.push_back({archive, slot, (float)(x + e.offsetX) * scale, (float)(y + e.offsetY) * scale});
}

void BM_FightScreen(benchmark::State &state) {
  TestTempDir dir;
  TestChdir in{dir.path};
  // On failure the helper has already marked the benchmark as skipped, with its reason.
  if (!BenchGameWithFightScreen(state, dir, kW, kH)) return;
  GameVars &g = *Game;
  PlayerTable &t = g.players;
  t.slotCount = kPlayerRootSlots;
  t.rootSlotCount = kPlayerRootSlots;
  t.highestActive = -1;
  // Player numbers start at 1, so the table needs one entry more than its slots; calloc leaves the
  // unused ones null.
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
    // Side counts from 0 where PlayerNo and TeamSide count from 1.
    p->Side = n - 1;
    PlayerSetActive(n, 1);
    PlayerRoundReset(p);
    // The shown life is set to three quarters of the trail, so the two values differ while
    // drawing.
    p->LifeShown = p->Life * 3 / 4;
    p->LifeTrail = p->Life;
    p->PowerShown = 1500;
  }
  g.team[0].winsNeeded = g.team[1].winsNeeded = 2;
  g.match.timeLeft = 60 * 60;

  FightDef &f = g.fightDef;
  // Used for both axes below: the 320 x 240 motif space in a 640 x 480 game gives 2 each way.
  const float s = g.motif.coord.scaleX;
  std::vector<DirectSprite> direct;
  for (int side = 0; side < 2; side++) {
    const FightBarDef &life = f.lifebar[side], &power = f.powerbar[side];
    for (const FightBarDef *bar : {&life, &power}) {
      for (const ElemDef &e : bar->bg) AddDirect(direct, e, f.sprites, bar->posX, bar->posY, s);
      AddDirect(direct, bar->mid, f.sprites, bar->posX, bar->posY, s);
      AddDirect(direct, bar->front, f.sprites, bar->posX, bar->posY, s);
    }
    for (const ElemDef &e : f.face.bg[side]) AddDirect(direct, e, f.sprites, f.face.posX[side], f.face.posY[side], s);
    // The face comes from the player's own archive, not the fight screen's; side 0 is player 1.
    AddDirect(direct, f.face.face[side], t.players[side + 1]->Sprites, f.face.posX[side], f.face.posY[side], s);
    AddDirect(direct, f.winIcon.bg0[side], f.sprites, f.winIcon.posX[side], f.winIcon.posY[side], s);
  }
  AddDirect(direct, f.time.bg, f.sprites, f.time.posX, f.time.posY, s);
  state.counters["sprites"] = (double)direct.size();

  ScreenTargetSelect(g.objects.drawTarget);
  // Untimed passes, so work done only on first draws stays out of the ratio.
  for (int i = 0; i < 10; i++)
    for (int layer = 0; layer < 3; layer++) FightDraw(layer);  // steady state
  double tElem = 0, tDirect = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int layer = 0; layer < 3; layer++) FightDraw(layer);
    auto b = Clock::now();
    // The positions were scaled when the list was built; only the sprite size is scaled here.
    for (const DirectSprite &d : direct) BlitDrawNormalScale(d.archive, d.slot, d.x, d.y, s, s);
    auto e = Clock::now();
    tElem += std::chrono::duration<double>(b - a).count();
    tDirect += std::chrono::duration<double>(e - b).count();
  }
  state.counters["elements_vs_direct"] = tDirect > 0 ? tElem / tDirect : 0;

  // Players go before the definition they were created from, and everything reached through g or t
  // before GameVarsFree.
  for (int n = 1; n <= 2; n++) PlayerDestroy(t.players[n]);
  CharDefFree(def);
  free(t.players);
  free(t.defs);
  t.players = nullptr;
  t.defs = nullptr;
  FightDefFree();
  GameVarsFree();
}
BENCHMARK(BM_FightScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
