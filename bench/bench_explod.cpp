// Screen elements through the system explod pool (256 records) against
// drawing the same images directly, measured in the same run: 200 elements
// (160 sprites, 30 animations, 10 texts) shown every frame, the pool's tick
// included. Counter: time of the element frame divided by the time of the
// direct draws.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/support/charwrite.h"
#include "tests/support/fontwrite.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 640, kH = 480;
constexpr int kElems = 200, kSprites = 160, kAnims = 30;

// Sprites (k, 0), k < 2, of 32 x 32 pixels, every pixel a non-zero index.
SprArchive *MakeSprites() {
  // Creates the effect only when none exists yet, so one already in place is kept.
  if (!PalGlobal) PalGlobalEffectCreate();
  SprArchive *archive = SprArchiveCreate(2, 1);
  PalColour colours[256];
  // The casts keep the low eight bits, so the green ramp wraps: entry 100 gets 300 - 256 = 44.
  for (int i = 0; i < 256; i++) colours[i] = PalColour{(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
  PalRecord pal{};
  PalInit(&pal, 256, colours, 1);
  SprArchiveAddPal(archive, &pal, 1, 0);
  std::vector<uint8_t> px(32 * 32);
  // The remainder is 0 to 249, so the added 1 gives indices 1 to 250. Pixel 36, for example,
  // becomes 1 + (252 + 1) % 250 = 4.
  for (int i = 0; i < (int)px.size(); i++) px[i] = (uint8_t)(1 + (i * 7 + i / 32) % 250);
  for (int k = 0; k < 2; k++) SprFixAddOwnedImage(archive, k, 0, 32, 32, 0, 0, px.data());
  return archive;
}

// Action 1: sprite (0,0) then (1,0), 30 ticks each.
AnimSet *MakeAnims() {
  const std::string s = "[Begin Action 1]\n0,0, 0,0, 30\n1,0, 0,0, 30\n";
  KFstream *stream = KFstreamOpenMemory(s.data(), s.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  // A failed read gives a null set, which the caller's setup check catches.
  AnimSet *set = text ? AnimSetParse(text) : nullptr;
  TxtParseFree(text);
  return set;
}

void ElementsEveryFrame(benchmark::State &state) {
  // Nothing has been allocated at this point, so this exit needs no cleanup.
  if (!CharFixtureGameStart()) {
    state.SkipWithError("no game block");
    return;
  }
  TestTempDir dir;
  std::string error;
  SprArchive *sprites = MakeSprites();
  AnimSet *anims = MakeAnims();
  // The font is first written into the temporary folder and then loaded from there; a failed write
  // leaves it null for the check below.
  Font *font = FontWriteBuiltIn(dir.path, &error) ? FontLoadFile(dir.File("font/f-4x6.def").c_str(), 0) : nullptr;
  SprArchive *target = ScreenTargetCreate(kW, kH);
  GameVars &g = *Game;
  g.config.sysExplodMax = 256;
  g.sysExplods = ExplodPoolCreate(g.config.sysExplodMax, nullptr);
  // A failed setup does not return here: it skips the measuring and still reaches the shared
  // cleanup at the end.
  if (!sprites || !anims || !font || !target || !g.sysExplods) {
    state.SkipWithError("setup failed");
  } else {
    ScreenTargetSelect(target);
    g.match.pauseIndex = kPauseNone;
    g.motif.coord.scaleX = 1.0f;
    g.fightDef.sprites = sprites;
    g.fightDef.anims = anims;
    g.fightDef.fonts[0] = font;
    std::vector<ElemDef> defs(kElems);
    for (int k = 0; k < kElems; k++) {
      ElemDef &d = defs[k];
      d = ElemDef{};
      d.elemId = k + 1;
      // The remainders keep a 32 x 32 sprite wholly on the screen: x stays below 608 and y below
      // 448. Element 17 gets x = 629 % 608 = 21.
      d.offsetX = (k * 37) % (kW - 32);
      d.offsetY = (k * 53) % (kH - 32);
      d.scaleX = d.scaleY = 1.0f;
      d.windowX1 = d.windowX2 = d.windowY1 = d.windowY2 = -1;
      d.colorR = d.colorG = d.colorB = 256;
      d.fontAlign = 1;
      // Elements 0 to 159 are sprites, 160 to 189 animations and 190 to 199 texts.
      if (k < kSprites) {
        d.kind = kElemSprite;
        d.ref = k % 2;
        d.displayTime = 1;
      } else if (k < kSprites + kAnims) {
        d.kind = kElemAnim;
        d.ref = 1;
        d.displayTime = kElemDisplayAnim;
      } else {
        d.kind = kElemText;
        d.displayTime = 1;
        TextCopy(d.text, sizeof d.text, "ROUND 1 FIGHT");
      }
    }
    // Looked up once before the timing, so the direct draws pay for no table search.
    const int slot[2] = {TableFind(sprites->images, 0, 0), TableFind(sprites->images, 1, 0)};
    ExplodPool *pool = g.sysExplods;
    double tElems = 0, tDirect = 0;
    for (auto _ : state) {
      auto a = Clock::now();
      // The stretch covers both requesting every element and updating the pool's active records,
      // the scan over idle records included.
      for (const ElemDef &d : defs) ElemDrawFightOnce(&d, -1, 0, 0);
      for (int i = 0; i < pool->capacity; i++)
        if (pool->records[i].active) ExplodUpdate(pool, i);
      auto b = Clock::now();
      // The same 200 draws without the pool. Animations use sprite (0,0) throughout, whichever
      // frame the pool would show.
      for (const ElemDef &d : defs) {
        if (d.kind == kElemText)
          FontDrawText(d.text, font, (float)d.offsetX, (float)d.offsetY, 1, 1, 1, 0, 256, 256, 256);
        else
          BlitDrawNormal(sprites, slot[d.kind == kElemSprite ? d.ref : 0], d.offsetX, d.offsetY);
      }
      auto c = Clock::now();
      // Makes the compiler treat the drawn pixels as read, so the draws cannot be dropped as
      // unused work.
      benchmark::ClobberMemory();
      tElems += std::chrono::duration<double>(b - a).count();
      tDirect += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio_to_direct_draws"] = tDirect > 0 ? tElems / tDirect : 0;
    state.counters["records_in_use"] = pool->activeCount;
    // Counts the elements once per iteration, although the library's own time also includes the
    // direct draws.
    state.SetItemsProcessed((int64_t)state.iterations() * kElems);
  }
  // The order matters: the pool goes first, then the game block's pointers to the sprites,
  // animations and font are cleared and the target is deselected before any of these are freed.
  // The game block ends last because g refers to it.
  ExplodPoolFree(g.sysExplods);
  g.sysExplods = nullptr;
  g.fightDef = FightDef{};
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
  FontFree(font);
  AnimSetFree(anims);
  SprArchiveFree(sprites);
  CharFixtureGameEnd();
}

}  // namespace

BENCHMARK(ElementsEveryFrame);

BENCHMARK_MAIN();
