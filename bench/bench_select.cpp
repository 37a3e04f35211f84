// The select screen's frame with a 20 x 10 grid of 200 generated characters
// (every cell with its small and big portraits, both cursors and their names)
// against the same frame drawing only SelectBG, measured in the same run.
// Counter: time of the select frame divided by the time of the background's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_local.h"
#include "game/match/match.h"
#include "tests/support/motifwrite.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

// One roster entry backs each cell, so the grid has no empty or repeated cells: 10 rows of 20
// columns make 200 characters.
constexpr int kRows = 10, kColumns = 20, kCharacters = kRows * kColumns;

// Portraits 9000,0 (25 x 25) and 9000,1 (120 x 140) of one colour per character.
SprArchive *MakePortraits(int k) {
  SprArchive *archive = SprArchiveCreate(2, 1);
  PalColour colours[256];
  // The casts wrap modulo 256, so k rotates the red ramp and gives each character its own palette:
  // for k = 200, entry 100 has red 300 - 256 = 44.
  for (int i = 0; i < 256; i++) colours[i] = PalColour{(uint8_t)(i + k), (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
  PalRecord pal{};
  PalInit(&pal, 256, colours, 1);
  SprArchiveAddPal(archive, &pal, 1, 0);
  const int sizes[2][2] = {{25, 25}, {120, 140}};
  for (int n = 0; n < 2; n++) {
    std::vector<uint8_t> px((size_t)(sizes[n][0] * sizes[n][1]));
    // Indices stay within 1 to 250, so no pixel gets index 0. For k = 10, pixel 40 is 1 + (280 +
    // 10) % 250 = 41.
    for (size_t i = 0; i < px.size(); i++) px[i] = (uint8_t)(1 + (i * 7 + (size_t)k) % 250);
    SprFixAddOwnedImage(archive, 9000, n, sizes[n][0], sizes[n][1], 0, 0, px.data());
  }
  return archive;
}

void SelectFrame(benchmark::State &state) {
  TestTempDir dir;
  TestChdir in{dir.path};
  MotifFixture motif = MotifFixtureMake();
  if (!MotifFixtureGameStart() || !MotifFixtureWriteFolder(motif, dir.File("data"))) {
    state.SkipWithError("no game block");
    return;
  }
  // Game is dereferenced only after the fixture has started successfully.
  GameVars &g = *Game;
  if (!PalGlobal) PalGlobalEffectCreate();
  SprArchive *target = ScreenTargetCreate(640, 480);
  ScreenTargetSelect(target);
  g.objects.screenBuffer = g.objects.drawTarget = target;
  if (!MotifLoad()) {
    state.SkipWithError(GameErrorText());
    return;
  }
  // The generated roster and grid in place of the motif's.
  SelectInfo &si = g.selectInfo;
  // The grid that came with the motif has to go before its size and pointer are overwritten below.
  SelectGridFree(&si);
  si.rows = kRows;
  si.columns = kColumns;
  si.cellSizeX = si.cellSizeY = 14;
  si.cellSpacing = 1;
  si.showEmptyBoxes = 1;
  // calloc leaves every cell field that the loop does not set at zero.
  si.grid = (SelectCell *)calloc(kCharacters, sizeof(SelectCell));
  g.charList.roster = (CharInfo *)calloc(kCharacters, sizeof(CharInfo));
  g.charList.count = g.charList.capacity = kCharacters;
  for (int k = 0; k < kCharacters; k++) {
    SelectCell &cell = si.grid[k];
    cell.rosterIndex = k;
    std::snprintf(cell.displayName, sizeof cell.displayName, "Fighter %03d", k);
    cell.portraits = MakePortraits(k);
    cell.portraitScale = 0.5f;
    // Cell and roster entry point at each other by the same index; changing one side alone breaks
    // the pairing.
    g.charList.roster[k].cell = k;
  }
  static SelectScreenState select;
  // The library may call this function several times while it settles the iteration count, and a
  // static keeps its values, so each call starts from a cleared state.
  select = SelectScreenState{};
  select.mode = kGameModeVersus;
  select.stageIndex = -1;
  for (int side = 0; side < 2; side++) {
    SelectCursor &c = select.cursors[side][0];
    // The cursors sit in opposite corners: side 0 at column 0, row 0 and side 1 at column 19, row
    // 9.
    c.column = c.rolledColumn = side ? kColumns - 1 : 0;
    c.row = c.rolledRow = side ? kRows - 1 : 0;
    c.state = kSelectCursorActive;
    c.displaySide = side;
  }
  BGSet *bg = g.motif.backgrounds[kMotifBGSelect];
  double tSelect = 0, tBg = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    SelectScreenDraw(&select);
    select.frame++;
    // This one stamp ends the select interval and starts the background's, so no time falls
    // between them.
    auto b = Clock::now();
    MenuBGStep(bg);
    MenuBGDraw(bg, 0);
    MenuBGDraw(bg, 1);
    auto c = Clock::now();
    benchmark::ClobberMemory();
    tSelect += std::chrono::duration<double>(b - a).count();
    tBg += std::chrono::duration<double>(c - b).count();
  }
  // A ratio of sums, not a mean of per-frame ratios: 30 ms against 10 ms gives 3.
  state.counters["ratio_to_background"] = tBg > 0 ? tSelect / tBg : 0;
  free(g.charList.roster);
  g.charList.roster = nullptr;
  g.charList.count = 0;
  // Both pointers and the selection let go of the target before it is freed at the end.
  g.objects.screenBuffer = g.objects.drawTarget = nullptr;
  ScreenTargetSelect(nullptr);
  MotifFixtureGameEnd();
  SprArchiveFree(target);
}

}  // namespace

BENCHMARK(SelectFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
