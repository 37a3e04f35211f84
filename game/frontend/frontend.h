// frontend: the motif and its screens, the select definition and roster, the
// select, versus and victory screens and the title menu.
//
// Index of this file:
//   Motif
//   Select definition and roster
//   Screens
//   Menus and text markup
//   Arcade ladder and survival opponents
#ifndef KORVA_GAME_FRONTEND_FRONTEND_H
#define KORVA_GAME_FRONTEND_FRONTEND_H

#include "game/frontend/frontend_types.h"
#include "game/match/match_types.h"

// ============================================================================
// Motif
// ============================================================================

// Loads the motif named by the motif folder and file: its sprites, sounds
// (while sound is on), fonts, animations, music, screen settings, select
// layout and backgrounds, then its fight screen. 1, or 0 with the reason in
// the game error text.
int MotifLoad();
// Frees everything MotifLoad made but the fight screen (FightDefFree).
void MotifFree();
void MotifUnload();  // drops the backgrounds and the system sprites before a match
// Loads again what MotifUnload dropped; nothing (and no log line) when
// nothing is missing. A failure takes the fatal exit.
void MotifReload();
// Reads the font reference of key in the text's current group: font -1, set
// 0, bank 0, alignment 0 and colours 256 unless the value gives them ("font,
// bank, align, r, g, b"); a font outside 0..9 becomes -1. 1 when the value
// gave at least one field.
int MotifFontParamRead(MotifFontParam *param, TxtParse *text, const char *key);
// Draws text with the referenced font at (x, y) in motif coordinates, scaled
// by the motif scale; nothing for font -1.
void MotifDrawText(const MotifFontParam *param, const char *text, int x, int y);
// Reads [Select Info] (the text's current group) into selectInfo and
// allocates the empty grid. 1, or 0 with "Out of memory" in the game error text.
int SelectLayoutRead(TxtParse *text);

// ============================================================================
// Select definition and roster
// ============================================================================

// Allocates the roster (32 entries) and the arcade order and prepares the
// precache state. 1, or 0 with "Out of memory" in the game error text.
int SelectRosterAlloc();
// The parsed select definition between SelectDefLoad and SelectRosterLoad
// (null otherwise). Main thread only.
extern TxtParse *SelectDefText;
// The [Palette keymap] keys of a character: buttons a, b, c, x, y, z, then
// the same with Start held.
extern const char *const SelectPalKeyNames[12];
// Finds the select definition (the motif folder, "./", "data/") and parses
// it into SelectDefText. 1; 0 with "Couldn't find file for selection
// screen: <name>" when it is nowhere, or without a message when it cannot be
// read.
int SelectDefLoad(const char *selectFile);
// Builds the roster, the grid cells with their portraits, the stage list and
// the ladder limits from SelectDefText, which it frees. 1, or 0 with the
// reason in the game error text. Characters and stages that cannot be read
// leave a hole (and a log line) or drop out.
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
// Menus and text markup
// ============================================================================

// Test seam: the next title opens the information box again as the first
// title of the run does (from the configuration's first-run value).
void TitleMenuResetForTests();
// The options menu over OptionBG; returns when the player leaves it. Load and
// Save take the fatal exit when the configuration file fails them.
void MenuOptionsRun();
// Kinds of the key configuration screen.
enum KeyConfigKind {
  kKeyConfigKeys = 0,  // the keyboard keys
  kKeyConfigPads = 1,  // the joystick buttons
};
// Both players assign their eleven entries of the kind; the maps change on
// leaving. Returns the frame counter (which pulses the highlights) after it.
int MenuKeyConfigRun(int kind, int frameCounter);
// Draws lines of text at (x, y) with the big built-in font at first; leading
// tags "[big]", "[small]" and "[col=r,g,b]" switch the font and the colour
// for the rest of the text. A line longer than 510 characters is cut.
void MarkupDrawText(const char *text, int x, int y);

// ============================================================================
// Arcade ladder and survival opponents
// ============================================================================

// The most roster indexes SelectArcadeUpcoming writes: every member slot of a side.
constexpr int kSelectUpcomingMax = 16;

// Builds the arcade ladder for the opponent side of the arcade side (nothing
// outside arcade modes).
void SelectArcadeOrderBuild();
// Shuffles the roster into the arcade order of list: by order group
// ascending, at most table[g] x teamSize of group g, each group's run
// completed to a multiple of teamSize by repeats; ended by -1, position 0.
// An empty roster gives an empty ladder; a team size below 1 counts as 1.
void SelectArcadeOrderShuffle(CharList *list, int teamSize, const int32_t table[10]);
// Puts the next ladder opponents on the opponent side, computer-controlled.
// The roster index of the last one assigned, or -1 when none was.
int SelectArcadeNextOpponents();
// How many order entries the next match takes from the current position.
int SelectArcadeNextCount();
// The roster indexes of the next match's opponents (of the one after it when
// skip is set) into out (kSelectUpcomingMax entries): their count, 0 at the
// end of the ladder.
int SelectArcadeUpcoming(int32_t *out, int skip);
// Draws survival opponents into team (side 0 or 1): two line-ups of the first
// line-up's member count; a later draw (firstCall 0) moves line-up 1 to 0
// with its persistent variables and draws line-up 1 anew.
void SelectSurvivalOpponents(Team *team, int side, int firstCall);
// The palette taken for the roster entry (0..11), falling back to other free ones.
int SelectPalettePick(int rosterIndex, int palette);

#endif
