// frontend: the motif and its screens, the select definition and roster, the
// select, versus and victory screens and the title menu.
//
// Index of this file:
//   Motif
//   Select definition and roster
//   Screens
//   Arcade ladder and survival opponents
#ifndef KORVA_GAME_FRONTEND_FRONTEND_H
#define KORVA_GAME_FRONTEND_FRONTEND_H

#include "game/frontend/frontend_types.h"
#include "game/match/match_types.h"

// ============================================================================
// Motif
// ============================================================================

// Loads the motif named by the motif folder and file (and its fight screen).
// 1, or 0 with the reason in the game error text.
int MotifLoad();
void MotifFree();
void MotifUnload();  // drops backgrounds and sprites before a match
void MotifReload();  // reloads them; a failure takes the fatal exit

// ============================================================================
// Select definition and roster
// ============================================================================

// Allocates the roster (32 entries) and the arcade order and prepares the
// precache state. 1, or 0 with "Out of memory" in the game error text.
int SelectRosterAlloc();
// Finds and parses the select definition. 1, or 0 with the reason.
int SelectDefLoad(const char *selectFile);
// Reads roster, stage list and ladder limits from the parsed definition. 1 or 0.
int SelectRosterLoad();

// ============================================================================
// Screens
// ============================================================================

// The title screen and main menu; leaves the chosen mode (0..8, 10 exit) and
// the chooser in MatchSetup.
void TitleMenuRun();
// 1 when the selection is complete, 0 when the user backed out.
int SelectScreenRun(int mode, int side);
int VersusScreenRun();   // 1, or 0 when escaped or quit
int VictoryScreenRun();  // 1, or 0 when escaped or quit

// ============================================================================
// Arcade ladder and survival opponents
// ============================================================================

void SelectArcadeOrderBuild();
int SelectArcadeNextOpponents();  // roster index of the last opponent assigned, or -1
int SelectArcadeNextCount();
void SelectSurvivalOpponents(Team *team, int side, int firstCall);
// The palette taken for the roster entry (0..11), falling back to other free ones.
int SelectPalettePick(int rosterIndex, int palette);

#endif
