// app: the application shell. The game variables block and its engine
// objects, the status log, warnings and the fatal exit, file lookup and the
// small services the screen loops share.
#ifndef KORVA_GAME_APP_APP_H
#define KORVA_GAME_APP_APP_H

#include <cstdint>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"
#include "lib/sound/sound.h"
#include "lib/anim/anim.h"
#include "game/app/app_types.h"
#include "game/players/players_types.h"
#include "game/match/match_types.h"
#include "game/frontend/frontend_types.h"

// ============================================================================
// Game variables block
// ============================================================================

constexpr int kErrorTextSize = 1024;
constexpr int kVictoryQuoteSize = 1024;
constexpr uint32_t kEngineVersion = 0x01000000;  // 1.0 packed: major, minor, second minor in the high bytes

struct ExplodPool;

// Computer-player difficulty ramp: a start pair and an end pair.
struct AIRamp {
  int32_t start[2];
  int32_t end[2];
};

// The configuration file's values.
struct Config {
  float gameCoord[5];  // width, height, height / width, centre x, centre y
  int32_t videoWidth, videoHeight, videoDepth;
  int32_t renderMode;     // 0 software, 2 OpenGL presentation
  int32_t renderOptions;  // bit 0: the "directx" video driver
  int32_t windowed;
  int32_t blitMode;
  int32_t videoVretrace;
  int32_t wavChannels;
  int32_t noMusic;
  int32_t playMp3, playMidi, playMod, playCda;
  int32_t stereoEffects, panningWidth;
  int32_t pauseBgmOnDefocus;
  int32_t gameSpeed;
  int32_t drawShadows;
  int32_t afterImageMax, layeredSpriteMax, spriteDecompressionBufferSize;  // the buffer in KB
  int32_t explodMax, sysExplodMax, helperMax, playerProjectileMax, playerPalMax;
  int32_t firstRun;
  int32_t playerCache;
  int32_t precache;
  int32_t bufferedRead;
  int32_t unloadSystem;
  int32_t pauseOnDefocus;
  int32_t aiRandomColor, aiCheat;
  AIRamp arcadeAIRamp, teamAIRamp, survivalAIRamp;
};

struct Rules {
  int32_t gameType;
  float attackLifeToPowerMul, getHitLifeToPowerMul, superTargetDefenceMul;
};

struct SoundSettings {
  int32_t soundEnabled;
  int32_t wavVolume;  // sound-effect volume, 0..255 scale
  int32_t masterWavVolume, midiVolume, mp3Volume, modVolume;
};

// The user options of group [Options].
struct Options {
  int32_t difficulty, life, time, gameSpeed, wavVolume, midiVolume;
  int32_t hitRuleSwitch;
  int32_t p1JoystickType, p2JoystickType;
  int32_t team1VS2Life, teamLoseOnKO;
  char motif[kPathMax];
};

// Key and joystick maps of the two human players.
struct InputMaps {
  KeyMap p1Keys, p2Keys;          // configured keyboard keys
  KeyMap p1GameKeys, p2GameKeys;  // the codes menus and players listen for
  KeyMap p1ActiveJoy, p2ActiveJoy;
  KeyMap p1Joy, p2Joy;            // configured joystick buttons
  int32_t p1UseKeyboard, p2UseKeyboard;
  int32_t p1JoyOn, p2JoyOn;
  int32_t p1JoyType, p2JoyType;
};

// Command-line values kept for the run.
struct CmdLineValues {
  int32_t logEnabled;
  char logFile[kPathMax];
  int32_t aiOverride[4], colorOverride[4], lifeOverride[4], powerOverride[4];
  int32_t noJoy;
};

struct DebugState {
  int32_t stageLoadTime;  // hundredths of a second spent loading stages
  int32_t runStart, runEnd;
  int32_t quickVersus;
  int32_t debug, allowDebugMode, allowDebugKeys;
};

struct RunFlags {
  int32_t speedUp;  // run without waiting for the frame clock
  int32_t speedTest;
  int32_t stressTest;
  int32_t roundResetRequest;
  int32_t reloadRequest;
};

// The objects created for the whole run (null until created).
struct EngineObjects {
  ScreenTarget *screenBuffer;  // the off-screen render target
  ScreenTarget *drawTarget;    // the same object as screenBuffer
  Font *smallFont;             // "font/f-4x6.def"
  Font *bigFont;               // "font/f-6x9.def"
  AnimPersistArray *persistAnims;
  SprLayer *spriteLayer;
  PalGroupArray *palGroups;
  AfterImagePool *afterImages;
};

// The floor line of the stage.
struct StageZOffset {
  int32_t current;
  int32_t base;
  int32_t linkId;
};

// Nearly all of the game's state: allocated zero-filled at start-up, reachable
// through Game, freed at shutdown. Zero is the start value of every field
// unless GameVarsInit or a loader says otherwise.
struct GameVars {
  char startDir[kPathMax];  // folder to return to at exit
  char gameDir[kPathMax];   // working folder at start, ending in '/'
  int32_t dirWritable;      // the working folder accepted the write test
  uint32_t engineVersion, compatVersion;
  char stageFile[kPathMax];       // next stage; empty or "random" = pick one
  char stageMusicFile[kPathMax];  // replaces the stage's music for the next match
  MotifTitleInfo titleInfo;
  MotifOptionInfo optionInfo;
  StageDef stage;
  CharList charList;
  PrecacheState precache;
  SelectInfo selectInfo;
  char logoStoryboard[kPathMax];
  char introStoryboard[kPathMax];
  int32_t introPlayed;
  MotifStoryboardScreen endCredits;
  MotifStoryboardScreen defaultEnding;
  MotifWinScreen winScreen;
  MotifSurvivalResults survivalResults;
  MotifContinueScreen continueScreen;
  MotifStoryboardScreen gameOverScreen;
  MotifVsScreen vsScreen;
  MotifVictoryScreen victoryScreen;
  char victoryQuote[kVictoryQuoteSize];
  MatchSetup matchSetup;
  Team team[2];
  TeamLineup activeLineup[2];
  int32_t backToSelect;
  int32_t endGameLoop;
  EngineObjects objects;
  StageZOffset stageZOffset;
  int32_t vretrace;
  FightDef fightDef;
  void *teammateFaces[2][8];  // per side: face archives of line-ups 0..3, then their portrait scales
  int32_t showFightScreen;
  ExplodPool *explods;
  ExplodPool *sysExplods;
  MotifAssets motif;
  BGSet *stageBG;
  SoundSettings sound;
  BgmTrack music;  // the main track (menus and matches)
  EngineRuntime runtime;
  Rules rules;
  InputMaps input;
  InputQueue keyQueue;  // 32 game key events
  PlayerTable players;
  MatchState match;
  Config config;
  CmdLineValues cmdLine;
  Options options;
  TrainingMenu training;
  char startStage[kPathMax];
  DebugState debug;
  Clipboard *debugText;  // the on-screen warning ring, 8 lines
  char errorText[kErrorTextSize];  // the game error text (the main thread's; see GameErrorText)
  RunFlags runFlags;
};

// The process-wide block; null before start-up allocates it and after GameVarsFree.
extern GameVars *Game;

// Allocates the zero-filled block into Game (nothing when one exists). 1, or 0
// when out of memory (LibOutOfMemory set).
int GameVarsAlloc();
// Fills the fresh block after the configuration and the video mode are set:
// creates the engine objects and writes the presets. 1, or 0 with the reason in
// errorText and every object made so far released (the block stays).
int GameVarsInit();
// Releases every engine object and the block; clears Game. Nothing without a block.
void GameVarsFree();
// Points the library layer's upward hooks (graphics log lines, the music
// player's view of the settings) at the shell. GameVarsInit calls it; start-up
// may call it earlier so that the video layer's lines reach the log.
void GameHooksInstall();
// Test seam: when n (1..12) is set, step n of GameVarsInit fails as if its
// object could not be created.
extern int GameVarsInitFailStepForTests;

// ============================================================================
// Status log, warnings and the fatal exit
// ============================================================================

// One formatted write to "korva.log" (opened, with its banner, by the first
// call of the run), flushed at once; the format "close log" closes it for the
// rest of the run. Safe from any thread.
void LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Test seam: close the log and let the next call start a new one.
void LogResetForTests();

// Warnings land in the on-screen ring debugText, never in the log. A null
// player writes nothing.
void WarnPlayer(const Player *player, const char *text);
void WarnPlayerF(const Player *player, const char *format, ...) __attribute__((format(printf, 2, 3)));
void WarnPlayerRedirected(const Player *player, const Player *other, const char *text);
// Draws the ring's lines from the oldest at x = 10, starting at y.
void ClipboardDraw(Font *font, const Clipboard *ring, int y);

// The calling thread's game error text (kErrorTextSize bytes): errorText of
// the block on the main thread, the thread's own after GameErrorTextMakeOwn
// (a static spare while there is no block).
char *GameErrorText();
// A worker's first call: from now on its game error text is its own (the
// library text is per thread already).
void GameErrorTextMakeOwn();
// A worker's last call: leaves its game and library texts for the main thread.
void GameErrorTextsHandOver();
// Main thread, after waiting for the worker: handed-over texts that are not
// empty replace its own. 1 when any were taken.
int GameErrorTextsCollect();

// The fatal message of the current error state: library code, game error
// text (or "Error detected.\n\n"), library text, out-of-memory line.
void ErrorExitBuildMessage(char *out, size_t cap);
// The fatal exit: logs, closes the log, builds the message, stops sound, shows
// the text dialog, quits SDL and exits with code 1. On a worker thread it hands
// the message to the main thread (ErrorExitTakePending) and parks.
[[noreturn]] void ErrorExit();
[[noreturn]] void ErrorExitF(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Main thread: when a worker took the fatal exit, take it now with its message.
void ErrorExitTakePending();
// Test hook: when set, ErrorExit only builds the message and calls it; the
// hook unwinds (throws) instead of returning.
extern void (*ErrorExitHook)(const char *message);

// ============================================================================
// File lookup and small game services
// ============================================================================

// Finds a data file: the own folder (or "" for an absolute folder part), the
// motif folder, "./", "data/", each with case-insensitive matching. path and
// folder (512 bytes each; folder may be null) receive where it was found. 1, or
// 0 with "Can't find file %s" in the game error text.
int GameFindFile(const char *name, char *path, char *folder, const char *ownFolder);
// Copies the key's value of the current group, cut to destSize - 1 characters
// and unquoted. 1, or 0 with "Cannot find parameter: %s" (dest untouched).
int GameRequireParam(TxtParse *text, const char *key, char *dest, size_t destSize);
// Fills the mapping half of map from the game's space and the source space.
void GameCoordMapMake(LocalCoord *map, const LocalCoord *game, const LocalCoord *source);
// "a,b,c" (each as %i) -> (a x 100 + b) x 100 + c; 0 unless all three are read.
int GameParseDate(const char *text);
void GameFrameSkipReset();
// Once per frame: 1 when this frame's drawing and presentation are skipped.
int GameFrameSkipUpdate();
// Saves the screen buffer as the next free "korva%03i.png"; an existing file
// is never overwritten.
void GameScreenshot();
extern int GameScreenshotCounter;  // the next number to try

// ============================================================================
// Input configuration
// ============================================================================

// ============================================================================
// Configuration file and user options
// ============================================================================

// ============================================================================
// Command line
// ============================================================================

// ============================================================================
// Entry, start-up and shutdown
// ============================================================================

// ============================================================================
// Top-level flow and running one match
// ============================================================================

#endif
