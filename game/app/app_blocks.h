// app: the shell's own sub-blocks of the game variables block: the
// configuration, rules, sound settings, user options, input maps, command-line
// values, debug state, run flags, the run's engine objects and the stage's
// floor line. Types only; app.h includes it beside the other folders' blocks.
#ifndef KORVA_GAME_APP_APP_BLOCKS_H
#define KORVA_GAME_APP_APP_BLOCKS_H

#include <cstdint>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"
#include "lib/anim/anim.h"
#include "game/app/app_types.h"
#include "game/players/players_types.h"

// Computer-player difficulty ramp: a start pair and an end pair.
struct AIRamp {
  int32_t start[2];
  int32_t end[2];
};

// The configuration file's values.
struct Config {
  float gameCoord[5];  // width, height, height / width, centre x, centre y
  int32_t videoWidth, videoHeight, videoDepth;
  int32_t renderMode;     // kVideoRender*
  int32_t renderOptions;  // kVideoOptionDirectX: the "directx" video driver
  int32_t windowed;
  int32_t blitMode;       // kVideoBlit*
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
  int32_t gameType;  // GameType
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
  char logFile[kPathMax];  // the match log, created empty at start-up
  int32_t aiOverride[4], colorOverride[4], lifeOverride[4], powerOverride[4];  // -1 = none; colour 0-based
  int32_t noJoy;
  int32_t quoteSeed;  // victory-quote seed before the continue screen; 0 = from the game generator
  int32_t tickLimit;  // ticks the game loop may run; 0 = no limit
  int32_t noStats;    // shutdown logs no run statistics
};

struct DebugState {
  int32_t stageLoadTime;  // hundredths of a second spent loading stages
  int32_t playerLoadTime[kPlayerRootSlots];  // hundredths of a second: the last load for players 1..4
  int32_t runStart, runEnd;
  int32_t quickVersus;
  int32_t debug, allowDebugMode, allowDebugKeys;
  int32_t debugPlayer;   // the player slot the debug text follows; 0 none
  int32_t clsnDisplay;   // collision boxes: 0 off, 1 outlines, 2 filled
  int32_t stageBGPalettes;  // stage-background palettes grouped for the match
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

#endif
