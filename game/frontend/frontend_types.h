// frontend: the records of the front-end folder that the game variables block
// embeds (roster, select data, motif and its screen settings). Types only.
#ifndef KORVA_GAME_FRONTEND_FRONTEND_TYPES_H
#define KORVA_GAME_FRONTEND_FRONTEND_TYPES_H

#include <cstdint>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"
#include "lib/sound/sound.h"
#include "game/app/app_types.h"
#include "game/players/players_types.h"

struct CharDef;
struct AnimSet;
struct BGSet;

// One roster entry. The first three words belong to the character cache.
constexpr int kCharDisplayNameSize = 48;  // 47 characters and the terminator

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
  char displayName[kCharDisplayNameSize];  // [Info] displayname, else name; for entries outside the select grid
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

// ============================================================================
// Motif fonts and screen settings
// ============================================================================

// Which font set a MotifFontParam picks from.
enum MotifFontSet {
  kMotifFontsMotif = 0,  // the motif's fonts (MotifAssets)
  kMotifFontsFight = 1,  // the fight screen's (FightDef)
};

// A font reference read from a motif key ("menu.item.font = 1,0,-1").
struct MotifFontParam {
  int32_t font;          // 0..9, -1 none (nothing is drawn)
  int32_t fontSet;       // kMotifFonts*
  int32_t bank;
  int32_t align;         // 1 left, 0 centred, -1 right
  int32_t r, g, b;       // colour factors; 256 = unchanged
};

constexpr int kTitleItemCount = 11;     // arcade .. exit, numbered as GameMode
constexpr int kTitleItemNameSize = 32;  // 31 characters and the terminator

// The title menu, [Title Info].
struct MotifTitleInfo {
  int32_t fadeInTime;                   // at least 1
  int32_t fadeOutTime;                  // at least 1
  SndPair cursorMoveSnd, cursorDoneSnd, cancelSnd;
  int32_t menuPosX, menuPosY;
  MotifFontParam itemFont, activeItemFont;
  int32_t itemSpacingX, itemSpacingY;
  char itemNames[kTitleItemCount][kTitleItemNameSize];  // empty hides the item
  int32_t windowMarginsY[2];            // above, below
  int32_t visibleItems;
  int32_t boxCursorVisible;
  int32_t boxCursorCoords[4];           // x1, y1, x2, y2
};

// The options menu, [Option Info].
struct MotifOptionInfo {
  SndPair cursorMoveSnd, cursorDoneSnd, cancelSnd;
  int32_t posX, posY;
  ElemDef title;
};

// One side's portrait and name on the versus and victory screens.
struct MotifVsSide {
  MotifFontParam nameFont;
  int32_t nameOffsetX, nameOffsetY;
  int32_t nameSpacingX, nameSpacingY;
  ElemDef portrait;
};

// [VS Screen].
struct MotifVsScreen {
  int32_t time;
  int32_t fadeInTime;
  int32_t fadeOutTime;
  MotifVsSide sides[2];
  ElemDef match;                        // its text names the match number
};

// [Victory Screen]; off unless the group exists and enables it.
struct MotifVictoryScreen {
  int32_t enabled;
  int32_t time;
  int32_t fadeInTime;
  int32_t fadeOutTime;
  MotifVsSide winner;
  ElemDef winQuote;
};

// End credits, default ending and the game-over screen.
struct MotifStoryboardScreen {
  int32_t enabled;
  char storyboard[kPathMax];
};

struct MotifWinScreen {
  int32_t enabled;
  ElemDef winText;
  int32_t poseTime;
  int32_t fadeInTime;
  int32_t fadeOutTime;
};

struct MotifSurvivalResults {
  int32_t enabled;
  ElemDef resultsText;
  int32_t showTime;
  int32_t fadeInTime;
  int32_t fadeOutTime;
  int32_t roundsToWin;
};

struct MotifContinueScreen {
  int32_t enabled;
  char storyboard[kPathMax];
  int32_t posX, posY;
  ElemDef continueText;
  ElemDef yes, yesActive;
  ElemDef no, noActive;
};

// ============================================================================
// Select layout
// ============================================================================

constexpr int kSelectGridMaxCells = 4096;  // rows x columns above it give no grid
constexpr int kSelectCellNameSize = 48;    // 47 characters and the terminator
constexpr int kSelectMembers = 4;          // team members whose cursors are remembered

// Roster indexes of a grid cell besides a character's.
enum SelectCellKind {
  kSelectCellEmpty = -1,
  kSelectCellRandom = -2,                   // random select
};

// One cell of the select grid.
struct SelectCell {
  int32_t rosterIndex;                      // a CharInfo index, or kSelectCell*
  char displayName[kSelectCellNameSize];
  char defFile[kPathMax];
  char folder[kPathMax];                    // or the zip archive's path
  SprArchive *portraits;                    // 9000,0 small, 9000,1 big, 9000,2 victory; or null
  float portraitScale;                      // motif width / character width
};

// One side's big portrait and name.
struct SelectFaceLayout {
  ElemDef face;
  MotifFontParam nameFont;
  int32_t nameOffsetX, nameOffsetY;
  int32_t nameSpacingX, nameSpacingY;
};

// One side's team-mode menu.
struct SelectTeamMenuLayout {
  int32_t posX, posY;
  ElemDef bg;
  ElemDef selfTitle;                        // over the side's own team
  ElemDef enemyTitle;                       // over the opponent team
  SndPair moveSnd, valueSnd, doneSnd;
  int32_t itemOffsetX, itemOffsetY;         // from the menu position
  MotifFontParam itemFont;
  MotifFontParam itemActiveFont[2];         // alternate every 2 ticks
  int32_t itemSpacingX, itemSpacingY;
  ElemDef itemCursor;
  ElemDef valueIcon;
  int32_t valueSpacingX, valueSpacingY;
  ElemDef valueEmptyIcon;
  int32_t rememberedItem;                   // last confirmed item, -1 none
  int32_t rememberedValue;
};

// The select definition and the motif's select screen settings ([Select Info]).
struct SelectInfo {
  char selectFile[kPathMax];
  int32_t fadeInTime;                       // at least 1
  int32_t fadeOutTime;                      // at least 1
  int32_t posX, posY;                       // top-left corner of cell (0, 0)
  int32_t rows, columns;                    // 0 and 0 when there is no grid
  int32_t cellSpacing;
  int32_t cellSizeX, cellSizeY;
  int32_t wrapping;
  int32_t showEmptyBoxes;
  int32_t moveOverEmptyBoxes;
  ElemDef portrait;                         // the small portrait
  int32_t startCellRow[2], startCellColumn[2];
  int32_t cursorRow[2][kSelectMembers];     // where each member confirmed last; -1 none
  int32_t cursorColumn[2][kSelectMembers];
  int32_t p2CursorBlink;
  SndPair cursorMoveSnd[2], cursorDoneSnd[2], randomMoveSnd[2];
  int32_t randomMoveSndCancel;
  SndPair stageMoveSnd, stageDoneSnd, cancelSnd;
  int32_t titleOffsetX, titleOffsetY;
  MotifFontParam titleFont;
  ElemDef cellBg;
  ElemDef cellRandom;
  int32_t cellRandomSwitchTime;             // at least 1
  ElemDef cursorActive[2], cursorDone[2];
  int32_t stagePosX, stagePosY;
  MotifFontParam stageActiveFont[2];        // alternate every 2 ticks
  MotifFontParam stageDoneFont;
  SelectFaceLayout faces[2];
  int32_t teamMenuWrapping;
  SelectTeamMenuLayout teamMenus[2];
  ElemDef sysExplod;
  SelectCell *grid;                         // rows x columns, row-major; null without a grid
};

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

// The motif's five screen backgrounds (MotifAssets::backgrounds).
enum MotifBackground {
  kMotifBGVersus = 0,
  kMotifBGVictory = 1,
  kMotifBGTitle = 2,
  kMotifBGSelect = 3,
  kMotifBGOption = 4,
  kMotifBGCount = 5,
};

// The motif's music choices (MotifAssets::music).
enum MotifMusic {
  kMotifMusicTitle = 0,
  kMotifMusicVersus = 1,
  kMotifMusicVictory = 2,
  kMotifMusicSelect = 3,
  kMotifMusicCount = 4,
};

// The loaded motif.
struct MotifAssets {
  char motifFile[kPathMax];       // "system.def" until the options or the command line replace it
  char motifDir[kPathMax];        // "data/" likewise; ends in a separator
  LocalCoord coord;               // its scaleX is the motif scale of every front-end screen
  SprArchive *sprites;            // null while unloaded
  char spritesPath[kPathMax];     // as found on disk, for reloading
  SndList *sounds;                // null while sound is off or none is named
  char soundsPath[kPathMax];      // empty when none was loaded
  AnimSet *anims;                 // null when the file has no actions
  Font *fonts[10];
  BGSet *backgrounds[kMotifBGCount];  // by MotifBackground; null while unloaded
  BgmEntry music[kMotifMusicCount];   // by MotifMusic
};

#endif
