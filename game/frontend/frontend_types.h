// frontend: the records of the front-end folder that the game variables block
// embeds (roster, select data, motif and its screen settings). Types only.
#ifndef KORVA_GAME_FRONTEND_FRONTEND_TYPES_H
#define KORVA_GAME_FRONTEND_FRONTEND_TYPES_H

#include <cstdint>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"
#include "lib/sound/sound.h"
#include "game/app/app_types.h"

struct CharDef;
struct AnimSet;
struct BGSet;

// One roster entry. The first three words belong to the character cache.
struct CharInfo {
  int32_t useCount;
  int32_t lastUse;
  CharDef *def;                   // the loaded definition, or null
  char defFile[kPathMax];         // the .def file, without folder
  char folder[kPathMax];          // ending in a separator, or a zip archive's path
  char stage[kPathMax];           // "random" allowed
  char music[kPathMax];           // empty = none
  int32_t boss;
  int32_t includeStage;
  int32_t cell;
  int32_t palMask;                // bit p: palette p + 1 may be used
  int32_t palDefaults[4];         // 1..12
  int32_t palKeymap[12];
  int32_t order;                  // 0..9, -1 never in the arcade ladder
  char introStoryboard[kPathMax];
  char endingStoryboard[kPathMax];
  int32_t freePalMask;
};

// The roster and the arcade ladder.
struct CharList {
  CharInfo *roster;
  int32_t count;
  int32_t loadedCount;
  int32_t capacity;
  int32_t *arcadeOrder;           // capacity + 30 entries, ended by -1
  int32_t arcadeLength;
  int32_t arcadePos;
  int32_t arcadeMatches;          // ladder matches played
  int32_t arcadeMaxMatches[10];
  int32_t teamMaxMatches[10];
};

struct StageListEntry {
  char path[kPathMax];
  char displayName[80];
};

// Kinds of match of MatchSetup's matchType.
enum MatchType {
  kMatchNormal = 0,
  kMatchSurvival = 1,
  kMatchWatch = 2,     // computer against computer
  kMatchTraining = 3,
};

// The title menu's choices: the game mode the select screen is run for.
enum GameMode {
  kGameModeArcade = 0,
  kGameModeVersus = 1,
  kGameModeTeamArcade = 2,
  kGameModeTeamVersus = 3,
  kGameModeTeamCoop = 4,
  kGameModeSurvival = 5,
  kGameModeSurvivalCoop = 6,
  kGameModeTraining = 7,
  kGameModeWatch = 8,
  kGameModeOptions = 9,   // handled inside the title menu, never left in MatchSetup
  kGameModeExit = 10,     // ends the program
};

// Modes of the running game loop (MatchGameLoop).
enum GameLoopMode {
  kGameLoopNone = 0,              // no loop runs
  kGameLoopFight = 4,
  kGameLoopWinScreen = 6,         // after a completed arcade ladder
  kGameLoopSurvivalResults = 7,
};

// What the next match is.
struct MatchSetup {
  StageListEntry *stages;
  int32_t stageCount;
  int32_t matchType;              // kMatch*
  int32_t playerInputs[4];
  int32_t arcadeSide;             // 1 or 2: the human side of an arcade mode; 0 none
  int32_t survivalSide;
  int32_t gameMode;               // title menu's choice, kGameMode*
  int32_t chooser;                // index of the player who chose it (0 or 1)
  int32_t lastActiveSide;
  int32_t gameLoopMode;           // kGameLoop*
};

// The select definition and the motif's select screen settings.
struct SelectInfo {
  char selectFile[kPathMax];
};

struct MotifTitleInfo {};  // the front end adds its fields

struct MotifOptionInfo {};  // the front end adds its fields

// End credits, default ending and the game-over screen.
struct MotifStoryboardScreen {
  int32_t enabled;
  char storyboard[kPathMax];
};

struct MotifWinScreen {
  int32_t enabled;
};

struct MotifSurvivalResults {
  int32_t enabled;
};

struct MotifContinueScreen {
  int32_t enabled;
  char storyboard[kPathMax];
};

struct MotifVsScreen {};      // the front end adds its fields

struct MotifVictoryScreen {};  // the front end adds its fields

// The motif's attract-mode settings (kept inside MatchState).
struct MotifDemoMode {
  int32_t introWaitCycles;
  int32_t titleWaitTime;          // -1 never
  int32_t selectEnabled;
  int32_t vsScreenEnabled;
  int32_t fightEndTime;
  int32_t fightPlayBgm;
  int32_t fightBarsDisplay;
  int32_t debugInfo;
};

// The loaded motif.
struct MotifAssets {
  char motifFile[kPathMax];       // "system.def" until the options or the command line replace it
  char motifDir[kPathMax];        // "data/" likewise; ends in a separator
  LocalCoord coord;
  SprArchive *sprites;
  char spritesPath[kPathMax];
  SndList *sounds;
  char soundsPath[kPathMax];
  AnimSet *anims;
  Font *fonts[10];
  BGSet *backgrounds[5];          // VersusBG, VictoryBG, TitleBG, SelectBG, OptionBG
  BgmEntry music[4];              // title, versus, victory, select
};

#endif
