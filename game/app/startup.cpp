// Start-up and shutdown of the engine: every service in a fixed order, each
// step logged, and the same services stopped again in the reverse order.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/app/app_local.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "platform/platform.h"

namespace {

constexpr int kIconSize = 32;

// The icon stays alive while the window may use it.
SDL_Surface *WindowIcon = nullptr;

// Everything the platform layer starts but the audio: a machine without a
// sound device then starts all the same, and SndOpen starts audio on its own.
constexpr uint32_t kPlatformSubsystems = 0xFFFF & ~(uint32_t)SDL_INIT_AUDIO;

[[noreturn]] void StartupFail(const char *appended) {
  if (appended) TextAppend(GameErrorText(), kErrorTextSize, appended);
  ErrorExit();
}

// The working folder, ending in '/', into gameDir (empty when unreadable or
// when it does not fit).
void StartupReadGameDir(GameVars &g) {
  char cwd[kPathMax];
  g.gameDir[0] = 0;
  if (!PlatformWorkDirGet(cwd, sizeof cwd)) return;
  size_t length = strlen(cwd);
  if (length > 0 && cwd[length - 1] == '\\') cwd[--length] = 0;
  if (length == 0 || cwd[length - 1] != '/') {
    if (length + 1 >= sizeof g.gameDir) return;
    cwd[length++] = '/';
    cwd[length] = 0;
  }
  TextCopy(g.gameDir, sizeof g.gameDir, cwd);
}

// The folder the options name for the game: the start folder is remembered
// so that the exits can return to it.
void StartupChangeGameDir(GameVars &g, const char *folder) {
  if (!folder || !folder[0]) return;
  TextCopy(g.startDir, sizeof g.startDir, g.gameDir);
  if (!PlatformWorkDirSet(folder)) {
    TextAppend(g.errorText, sizeof g.errorText, "\nCould not change to gamedir ");
    StartupFail(folder);
  }
}

void StartupSound(GameVars &g, const CmdLineOptions &options) {
  LogPrintf("Initializing sound...");
  printf("Initializing sound...");
  if (options.noSound) {
    g.sound.soundEnabled = 0;
    SndActive = 0;
    LogPrintf("sound is disabled\n");
    printf("sound is disabled\n");
  }
  if (!g.sound.soundEnabled) return;
  if (!SndOpen(g.config.wavChannels)) {
    g.sound.soundEnabled = 0;
    SndActive = 0;
    LogPrintf("Could not initialize sound mixer.\n");
    printf("Could not initialize sound mixer.\n");
  } else {
    SndActive = 1;
    LogPrintf("OK\n");
    printf("ok\n");
  }
  // A sound failure must not show up in a later, unrelated fatal message.
  LibErrorCode = kLibErrorNone;
  if (g.config.playMp3 && SndAudioOpen) {
    BgmStreamAvail = 1;
    BgmStreamPaused = 0;
  }
}

void StartupGraphics(GameVars &g) {
  const Config &cfg = g.config;
  LogPrintf("Initializing graphics...");
  printf("Initializing graphics.\n");
  LogPrintf("gameCoord %ix%i...", UtilTruncToInt(cfg.gameCoord[0]), UtilTruncToInt(cfg.gameCoord[1]));
  if (!VideoInit()) StartupFail(nullptr);
  LogPrintf("render mode %i_%i...", cfg.renderMode, cfg.renderOptions);
  VideoRenderMode = cfg.renderMode;
  LogPrintf("trying %ix%ix%i mode 0x%X...", cfg.videoWidth, cfg.videoHeight, cfg.videoDepth, (unsigned)cfg.windowed);
  if (!VideoSetMode(cfg.windowed, cfg.videoWidth, cfg.videoHeight, cfg.videoDepth, cfg.renderOptions)) {
    LogPrintf("failed. ");
    StartupFail(nullptr);
  }
  LogPrintf("success...");
  InputSetResizeHook(VideoResize);
  if (cfg.blitMode != kVideoBlitNormal) VideoSetBlitMode(cfg.blitMode);
  LogPrintf("OK\n");
}

}  // namespace

void GameSetWindowIcon() {
  // The engine's emblem in small: a warm ring around a dark disc with a
  // light stroke, drawn here so the program needs no picture file.
  if (!WindowIcon) {
    WindowIcon = SDL_CreateRGBSurface(SDL_SWSURFACE, kIconSize, kIconSize, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    if (!WindowIcon) return;
  }
  static uint8_t mask[kIconSize * kIconSize / 8];
  memset(mask, 0, sizeof mask);
  if (SDL_LockSurface(WindowIcon) != 0) return;
  const double c = (kIconSize - 1) / 2.0;
  for (int y = 0; y < kIconSize; y++) {
    uint32_t *row = (uint32_t *)((uint8_t *)WindowIcon->pixels + y * WindowIcon->pitch);
    for (int x = 0; x < kIconSize; x++) {
      double d = std::hypot(x - c, y - c);
      uint32_t colour = 0;
      if (d < kIconSize / 2.0) {
        mask[(y * kIconSize + x) / 8] |= (uint8_t)(0x80 >> (x % 8));
        bool stem = x >= 9 && x <= 12 && y >= 8 && y <= 23;
        bool arm = std::abs((x - 12) - std::abs(y - 15.5)) <= 2 && x > 12 && x <= 23 && y >= 7 && y <= 24;
        if (d >= kIconSize / 2.0 - 3) colour = y < kIconSize / 2 ? 0xE22448 : 0xFFB000;
        else if (stem || arm) colour = 0x40E0C8;
        else colour = 0x1C2860;
      }
      row[x] = colour;
    }
  }
  SDL_UnlockSurface(WindowIcon);
  VideoSetIcon(WindowIcon, mask);
}

int GameLoadBuiltInFonts() {
  static const struct {
    const char *path;
    const char *file;
  } kFonts[2] = {{"font/f-4x6.def", "f-4x6.def"}, {"font/f-6x9.def", "f-6x9.def"}};
  Font **slots[2] = {&Game->objects.smallFont, &Game->objects.bigFont};
  for (int i = 0; i < 2; i++) {
    *slots[i] = FontLoadFile(kFonts[i].path, 0);
    if (!*slots[i]) {
      TextCopy(GameErrorText(), kErrorTextSize, kFonts[i].file);
      LibErrorCode = kLibErrorFonts;
      return 0;
    }
  }
  return 1;
}

void GameInit(int *normalMode, CmdLineOptions options) {
  // 1. The platform layer (audio is started with the sound, on its own).
  VideoPrepareStart();
  if (SDL_Init(kPlatformSubsystems) != 0) {
    // The video start below reports what cannot go on without it.
    LogPrintf("Platform layer: %s\n", SDL_GetError());
  }
  LibErrorCode = kLibErrorNone;
  LibErrorText[0] = 0;
  SDL_WM_SetCaption("K.O.R.V.A", "KORVA");
  GameSetWindowIcon();

  // 2. The game variables block.
  LogPrintf("Allocating game variables\n");
  if (!GameVarsAlloc()) {
    LibOutOfMemory = 1;
    printf("Can't allocate game variables.\n\n");
    fflush(stdout);
    exit(1);
  }
  GameVars &g = *Game;
  GameHooksInstall();

  // 3. The game folder.
  StartupReadGameDir(g);
  StartupChangeGameDir(g, options.gameDir);

  // 4. The configuration file.
  LogPrintf("Reading configuration file...");
  if (!OptionsReadConfig()) StartupFail("\nError reading data/korva.cfg");
  LogPrintf("OK\n");

  // 5. The command-line values that the services need.
  CmdLineApplyEarly(&options, normalMode);

  // 6. The frame timer.
  LogPrintf("Initializing timer...");
  if (!TimerInitialised) TimerInit();
  if (TimerHiRes) LogPrintf("performance timer enabled...");
  LogPrintf("frequency %lli...", (long long)TimerFrequency);
  LogPrintf("OK\n");

  // 7. The keyboard.
  LogPrintf("Initializing keyboard...");
  printf("Initializing keyboard.\n");
  InputKeyInit();
  LogPrintf("configuring...");
  InputKeyRepeatSet(0);
  InputQueueClear(&InputKeyQueue);
  EventScriptStart();
  FrameHashStart();
  LogPrintf("OK\n");

  // 8. The input mapping.
  LogPrintf("Initializing input engine...");
  InputCfgDefaultKeys();
  if (!InputMapInit()) {
    TextCopy(GameErrorText(), kErrorTextSize, "Can't init input");
    ErrorExit();
  }
  LogPrintf("OK\n");

  // 9. Sound: a device that does not open leaves the game silent.
  StartupSound(g, options);

  // 10. Graphics and the window.
  StartupGraphics(g);

  // 11. Callbacks.
  LogPrintf("Setting callbacks...");
  g.match.appActive = 1;
  LogPrintf("OK\n");

  // 12. TrueType. The platform has no one fonts folder: the font layer asks
  // fontconfig for installed files by name instead (FontTtfSystemFonts).
  LogPrintf("Initializing font...");
  if (!TTF_WasInit() && TTF_Init() != 0) {
    LogPrintf("failed. ");
    ErrorExit();
  }
  LogPrintf("OK\n");

  // 13, 14. Engine objects and the built-in fonts.
  LogPrintf("Initializing game variables...");
  if (!GameVarsInit()) ErrorExit();
  LogPrintf("OK\n");
  LogPrintf("Loading system fonts...");
  if (!GameLoadBuiltInFonts()) ErrorExit();
  LogPrintf("OK\n");

  // 15, 16. User options, then the command line's say over them.
  LogPrintf("Loading options...\n");
  OptionsSetDefaults();
  OptionsLoad();
  LogPrintf("Options loaded OK\n");
  CmdLineApplyLate(&options);

  // 17, 18. The motif (and with it the fight screen).
  LogPrintf("Loading system...\n");
  if (!MotifLoad()) {
    TextAppendF(GameErrorText(), kErrorTextSize, "\nError loading system data: %s%s", g.motif.motifDir,
                g.motif.motifFile);
    ErrorExit();
  }
  LogPrintf("System loaded OK\n");
}

void GameShutdown(int normalMode) {
  GameVars &g = *Game;

  // 1. Run statistics.
  g.debug.runEnd = (int32_t)TimerNowHundredths();
  uint32_t elapsed = (uint32_t)g.debug.runEnd - (uint32_t)g.debug.runStart;
  if (!g.cmdLine.noStats && TimerClockUnits > 0) {
    LogPrintf("Frames      : %u\nTime elapsed: %.3f sec\n", (unsigned)g.runtime.gameTime,
              (double)elapsed / TimerClockUnits);
    LogPrintf("ticks: %lu, tps: %lu, start %lu, end %lu\n", (unsigned long)elapsed, (unsigned long)TimerClockUnits,
              (unsigned long)(uint32_t)g.debug.runStart, (unsigned long)(uint32_t)g.debug.runEnd);
    LogPrintf("\n");
  }

  // 2-7. The game layer and the engine objects.
  LogPrintf("Clearing player cache...");
  CharCacheUnloadAll();
  LogPrintf("OK\n");
  LogPrintf("Freeing character info...");
  free(g.charList.roster);
  g.charList.roster = nullptr;
  free(g.charList.arcadeOrder);
  g.charList.arcadeOrder = nullptr;
  g.charList.count = g.charList.capacity = 0;
  LogPrintf("OK\n");
  if (normalMode) {
    LogPrintf("Freeing select screen...");
    free(g.matchSetup.stages);
    g.matchSetup.stages = nullptr;
    g.matchSetup.stageCount = 0;
    LogPrintf("OK\n");
  }
  LogPrintf("Freeing fight data...");
  FightDefFree();
  LogPrintf("OK\n");
  LogPrintf("Freeing system data...");
  MotifFree();
  LogPrintf("OK\n");
  LogPrintf("Freeing game variables...");
  GameVarsFree();
  LogPrintf("OK\n");

  // 8, 9. Input and TrueType.
  LogPrintf("Deinitializing input...");
  InputMapShutdown();
  LogPrintf("pad...");
  InputJoyClose();
  LogPrintf("keyboard...");
  InputKeyShutdown();
  LogPrintf("OK\n");
  if (TTF_WasInit()) TTF_Quit();

  // 10-13. Callbacks, timer, graphics, sound.
  LogPrintf("Removing callbacks...");
  LogPrintf("OK\n");
  LogPrintf("Deintializing timer...");
  if (TimerInitialised) TimerShutdown();
  LogPrintf("OK\n");
  LogPrintf("Deinitializing graphics...");
  InputSetResizeHook(nullptr);
  EventScriptStop();
  FrameHashStop();
  VideoShutdown();
  LogPrintf("OK\n");
  LogPrintf("Deinitializing CDA...");
  LogPrintf("MP3...");
  BgmStreamAvail = 0;
  LogPrintf("sound...");
  if (SndAudioOpen) SndClose();
  LogPrintf("OK\n");

  // 14. The platform layer.
  SDL_FreeSurface(WindowIcon);
  WindowIcon = nullptr;
  SDL_Quit();
}
