// The game variables block and the engine objects that live for the whole run.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

// Makes the block that Game points to, fills it with start values and the engine objects sized by
// its configuration, and tears all of it down again. GameVarsAlloc must run first, and the
// configuration must already be in the block when GameVarsInit reads its sizes. A failed
// GameVarsInit releases the objects made so far through the same helper GameVarsFree uses, but
// leaves the block in place so errorText can still be read. The hooks that hold addresses inside
// the block are set at the end of GameVarsInit and dropped before the block is freed.
GameVars *Game = nullptr;
// The step number at which GameVarsInit fails on purpose; 0 matches none, as its steps are
// numbered from 3 to 12.
int GameVarsInitFailStepForTests = 0;

namespace {

// The line goes through "%s" so that a percent sign in it is not taken for a format.
void HookLogLine(const char *line) { LogPrintf("%s", line); }
void HookDebugNote(const char *text) {
  if (Game && Game->debugText) ClipboardAppend(Game->debugText, "%s", text);
}
// The window's input focus, which the music and pause settings follow.
void HookFocus(int active) {
  if (Game) Game->match.appActive = active;
}

// Releases what GameVarsFree releases, except the block.
void GameVarsReleaseObjects(GameVars *g) {
  // Freed pointers are set to null because GameVarsFree can come through here again after a failed
  // GameVarsInit.
  EngineObjects &o = g->objects;
  FontFree(o.smallFont);
  o.smallFont = nullptr;
  FontFree(o.bigFont);
  o.bigFont = nullptr;
  InputQueueFree(&g->keyQueue);
  if (o.palGroups) {
    // The entries are an allocation of their own, reachable only until the array is freed.
    free(o.palGroups->entries);
    free(o.palGroups);
    o.palGroups = nullptr;
  }
  AfterImagePoolFree(o.afterImages);
  o.afterImages = nullptr;
  AnimPersistFree(o.persistAnims);
  o.persistAnims = nullptr;
  SprLayerFree(o.spriteLayer);
  o.spriteLayer = nullptr;
  PoolFree(SprDecodePool);
  SprDecodePool = nullptr;
  if (o.screenBuffer) {
    // Deselected first, or ScreenCurTarget would keep pointing at freed memory.
    if (ScreenCurTarget == o.screenBuffer) ScreenTargetSelect(nullptr);
    SprArchiveFree(o.screenBuffer);
  }
  o.screenBuffer = nullptr;
  // A second pointer to the screen buffer, so it is cleared and not freed.
  o.drawTarget = nullptr;
  ClipboardFree(g->debugText);
  g->debugText = nullptr;
}

// Returns 0 so that GameVarsInit can fail in one statement. With a null text, errorText stays as
// it is.
int GameVarsFail(GameVars *g, const char *text) {
  if (text) TextCopy(g->errorText, sizeof g->errorText, text);
  GameVarsReleaseObjects(g);
  return 0;
}

// The object is made before this is called, so a forced failure also puts the release of a real
// object to the test.
bool StepFails(int step, bool made) { return !made || GameVarsInitFailStepForTests == step; }

// A negative setting counts as 0; cast directly, -1 would become a huge unsigned number.
uint64_t Count(int32_t value) { return value > 0 ? (uint64_t)value : 0; }
// A keyed table made with room for capacity items.
uint64_t TableBytes(uint64_t capacity, uint64_t itemSize) {
  return sizeof(Table) + capacity * itemSize + 1 + (capacity + 1) * sizeof(TableSlot);
}

}  // namespace

// Adds up the memory the configured limits call for, in 64 bits so that large settings do not
// wrap. A null configuration gives 0.
uint64_t ConfigPoolBytes(const Config *cfg) {
  if (!cfg) return 0;
  const uint64_t decode = Count(cfg->spriteDecompressionBufferSize) * 1024;
  const uint64_t requests = Count(cfg->layeredSpriteMax);
  const uint64_t layer = TableBytes(requests, sizeof(SprLayerReq)) + requests * sizeof(int32_t);
  // At least one trail is counted, even for a setting of 0 or less.
  const uint64_t trails = Count(cfg->afterImageMax < 1 ? 1 : cfg->afterImageMax);
  const uint64_t afterImages =
      TableBytes(trails, sizeof(AfterImage)) + trails * kAfterImageFrames * sizeof(AfterImageFrame);
  // An archive shell with a palette list of its own, as every explod and
  // player holds (a player two: its sprites and its projectiles' sprites).
  const uint64_t palettes = Count(cfg->playerPalMax);
  const uint64_t palSet = sizeof(SprArchive) + (palettes ? TableBytes(palettes, sizeof(PalRecord)) : 0);
  const uint64_t explod = sizeof(Explod) + sizeof(int32_t) + sizeof(AnimInst) + palSet;
  const uint64_t explods = (Count(cfg->explodMax) + Count(cfg->sysExplodMax)) * explod;
  const uint64_t slots = Count(cfg->helperMax) + kPlayerRootSlots;
  // Never fewer than 5 per player: a setting of 3 counts as 5, a setting of 8 as 8.
  const uint64_t projectiles = Count(cfg->playerProjectileMax < 5 ? 5 : cfg->playerProjectileMax);
  const uint64_t player = sizeof(Player) + 2 * palSet + sizeof(AnimInst) + sizeof(ProjList) +
                          TableBytes(projectiles, sizeof(Projectile)) +
                          TableBytes(kPlayerTargetSlots, sizeof(TargetEntry)) + 2 * (slots + 1) * sizeof(int32_t);
  return decode + layer + afterImages + explods + slots * player;
}

int GameVarsAlloc() {
  if (Game) return 1;
  Game = (GameVars *)UtilCalloc(1, sizeof(GameVars));
  return Game != nullptr;
}

// The log hook works without a block. The music hooks take addresses, not values, so later changes
// to the settings show through them.
void GameHooksInstall() {
  GfxLogHook = HookLogLine;
  if (!Game) return;
  BgmGame.soundEnabled = &Game->sound.soundEnabled;
  BgmGame.noMusic = &Game->config.noMusic;
  BgmGame.playMp3 = &Game->config.playMp3;
  BgmGame.playMidi = &Game->config.playMidi;
  BgmGame.playMod = &Game->config.playMod;
  BgmGame.playCda = &Game->config.playCda;
  BgmGame.mp3Volume = &Game->sound.mp3Volume;
  BgmGame.modVolume = &Game->sound.modVolume;
  BgmGame.midiVolume = &Game->sound.midiVolume;
  BgmGame.errorText = Game->errorText;
  BgmGame.errorTextSize = sizeof Game->errorText;
  BgmGame.debugNote = HookDebugNote;
  BgmGame.log = HookLogLine;
  BgmGame.mainTrack = &Game->music;
  InputSetFocusHook(HookFocus);
}

int GameVarsInit() {
  GameVars *g = Game;
  if (!g) return 0;
  const Config &cfg = g->config;

  g->matchSetup.matchType = kMatchNormal;
  g->engineVersion = g->compatVersion = kEngineVersion;

  // The write test: learned AI hints are saved only into a writable folder.
  if (FILE *probe = fopen("_korva__.tmp", "wb")) {
    g->dirWritable = 1;
    // Closed before it is removed, since some systems refuse to delete an open file.
    fclose(probe);
    remove("_korva__.tmp");
  }

  ScreenTarget *screen = ScreenTargetCreate(cfg.videoWidth, cfg.videoHeight);
  if (StepFails(3, screen)) {
    // Not yet stored in the block, so GameVarsFail would not reach it.
    SprArchiveFree(screen);
    return GameVarsFail(g, "Can't create screen buffer.");
  }
  g->objects.screenBuffer = screen;
  ScreenTargetSelect(screen);
  ScreenClear(0);
  g->objects.drawTarget = screen;

  uint64_t poolBytes = (uint64_t)(cfg.spriteDecompressionBufferSize > 0 ? cfg.spriteDecompressionBufferSize : 0) * 1024u;
  // The limit is the largest multiple of 1024 that fits 32 bits: 4194303 passes, while 4194304
  // would be cut to 0 by the cast.
  Pool *pool = poolBytes <= 0xFFFFFC00u ? PoolCreate((uint32_t)poolBytes) : nullptr;
  // Stored before the check so that a forced failure releases the pool too.
  if (pool) SprDecodePool = pool;
  if (StepFails(4, pool)) return GameVarsFail(g, "Can't allocate sprite decompression buffer.");

  g->objects.spriteLayer = SprLayerCreate(cfg.layeredSpriteMax);
  if (StepFails(5, g->objects.spriteLayer)) return GameVarsFail(g, "Can't create priority sprites layer 1.");

  g->objects.persistAnims = AnimPersistCreate();
  if (StepFails(6, g->objects.persistAnims)) return GameVarsFail(g, "Can't create persistent animation array.");

  g->objects.afterImages = AfterImagePoolCreate(cfg.afterImageMax);
  if (StepFails(7, g->objects.afterImages)) return GameVarsFail(g, "Can't init afterimages.");

  g->objects.palGroups = (PalGroupArray *)UtilCalloc(1, sizeof(PalGroupArray));
  if (StepFails(8, g->objects.palGroups)) return GameVarsFail(g, "Can't create palgroup array.");

  if (StepFails(9, InputQueueInit(&g->keyQueue, 32))) return GameVarsFail(g, nullptr);

  g->vretrace = cfg.videoVretrace;
  g->showFightScreen = 1;
  TextCopy(g->motif.motifFile, sizeof g->motif.motifFile, "system.def");
  TextCopy(g->motif.motifDir, sizeof g->motif.motifDir, "data/");
  g->runtime.camera = Camera{};
  g->runtime.frameSkip = kFrameSkipAuto;
  g->match.pauseIndex = kPauseNone;
  g->match.timeLeft = -1;
  for (PalFX *fx : {&g->bgPalFX, &g->allPalFX}) {
    *fx = PalFX{};
    fx->color = 256;
    fx->mul[0] = fx->mul[1] = fx->mul[2] = 256;
  }
  g->runtime.frameLateCount = 0;
  g->runtime.skipDraw = 0;
  g->runtime.gameTime = 0;
  g->endGameLoop = 0;
  PlayerTable &players = g->players;
  // ConfigPoolBytes counts player slots by the same sum; change both together.
  players.slotCount = cfg.helperMax + kPlayerRootSlots;
  players.helperCount = cfg.helperMax;
  players.rootSlotCount = kPlayerRootSlots;
  players.highestActive = -1;
  players.enabled[0] = players.enabled[1] = 1;
  players.enabled[2] = players.enabled[3] = 0;
  g->matchSetup.matchType = kMatchNormal;
  g->matchSetup.playerInputs[0] = 1;
  g->matchSetup.playerInputs[1] = 2;

  MatchRandomSeed(0);

  // Unlike the earlier steps, a forced failure here skips the creation itself.
  g->debugText = GameVarsInitFailStepForTests == 12 ? nullptr : ClipboardCreate(8);
  if (!g->debugText) return GameVarsFail(g, "Can't create clipboard.");

  GameHooksInstall();
  return 1;
}

void GameVarsFree() {
  GameVars *g = Game;
  if (!g) return;
  PrecacheFree();
  GameVarsReleaseObjects(g);
  // The music player's view pointed into the block.
  GfxLogHook = HookLogLine;
  // Its pointers lead into the block, so they must go before the free below.
  BgmGame = BgmGameHooks{};
  InputSetFocusHook(nullptr);
  free(g);
  Game = nullptr;
}
