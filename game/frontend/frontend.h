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

// Kinds of a select screen step.
enum SelectStepType {
  kSelectStepNone = 0,      // passes at once
  kSelectStepTeamMenu = 1,  // the team-mode menu
  kSelectStepChoose = 2,    // characters chosen on the grid
  kSelectStepAssign = 3,    // line-ups prepared, characters drawn later
  kSelectStepStage = 4,     // the stage choice
  kSelectStepEnd = 5,
};
// Team modes a team menu offers (SelectStep::allowed).
enum SelectTeamBits { kSelectAllowSingle = 1, kSelectAllowSimul = 2, kSelectAllowTag = 4, kSelectAllowTurns = 8 };
// Who chooses the members of a choose step (SelectStep::control).
enum SelectControl { kSelectHuman = 0, kSelectCoop = 1, kSelectComputer = 2 };

constexpr int kSelectMaxSteps = 10;

struct SelectStep {
  int32_t type;          // kSelectStep*
  int32_t teamSide;      // choose and assign: the team filled
  int32_t teamMode;      // choose and assign: kTeam*
  int32_t count;         // choose and assign: members
  int32_t control;       // choose and assign: kSelect* control
  int32_t inputSide;     // choose: whose keys pick the first member
  int32_t menuKind;      // team menu: only 0 exists
  int32_t allowed;       // team menu: kSelectAllow* bits
  int32_t initialItem;   // team menu
  int32_t displaySide;   // team menu: whose half shows it and whose team it sets
  int32_t target;        // team menu: the step that receives the chosen mode
};

struct SelectChooserMember {
  int32_t displaySide;
  int32_t aiControlled;
  int32_t inputSide;     // the human whose keys move this member's cursor
};

struct SelectChooser {
  int32_t displaySide;
  int32_t column, row;
  int32_t rolledColumn, rolledRow;  // the cell shown on a random cell; -1 none
  int32_t member;                   // being chosen
  int32_t memberCount;
  int32_t countdown;                // computer confirmation; -1 off
  int32_t step;
  SelectChooserMember members[kSelectMembers];
  int32_t rememberedColumn[kSelectMembers], rememberedRow[kSelectMembers];
};

struct SelectTeamMenuItem {
  int32_t mode;                     // kTeam*
  const char *name;
  int32_t value, minimum, maximum;
};

struct SelectTeamMenu {
  int32_t active;
  int32_t kind;
  int32_t displaySide;
  int32_t item;
  int32_t count;
  SelectTeamMenuItem items[4];
};

enum SelectCursorState { kSelectCursorUnused = 0, kSelectCursorActive = 1, kSelectCursorDone = 2 };

struct SelectCursor {
  int32_t column, row, cell;        // -1 none
  int32_t rolledColumn, rolledRow, rolledCell;
  int32_t state;                    // kSelectCursor*
  int32_t displaySide;
};

struct SelectFlash {
  int32_t timer;
  int32_t duration;
  int32_t column, row;
};

// The select screen's working state, zero-filled at the start of each run.
struct SelectScreenState {
  SelectStep steps[2][kSelectMaxSteps];
  int32_t stepCount[2];
  int32_t stepIndex[2];
  int32_t entered[2];               // the current step has run its entry
  int32_t ticks[2];                 // ticks in the current step
  Team teams[2];                    // copied into the game only on completion
  SelectChooser choosers[2];
  int32_t stageIndex;               // -1 random
  int32_t stageConfirmed;
  int32_t teamComplete[2];
  SelectCursor cursors[2][kSelectMembers];
  SelectFlash flashes[2];
  int32_t stageDisplay;
  SelectTeamMenu menus[2];
  int32_t endState;                 // 0 running, 1 both finished, 2 fading out
  int32_t fade;                     // 0 fading in, 1 shown, 2 fading out
  int32_t fadeStart, fadeEnd;
  int32_t frame;
  int32_t mode;                     // the game mode run for
  int32_t computer;                 // computer-driven choosing
};

// Builds both sides' programmes for the game mode chosen by side and sets
// MatchSetup's arcade side, survival side and match type.
void SelectModeSetup(SelectScreenState *state, int mode, int side);
// Starts the choose step of the side's programme at the step index.
void SelectChooserInit(SelectScreenState *state, int side, int step);
// Line-ups of members without character or palette, computer-controlled.
void TeamInitLineups(Team *team, int side, int lineups, int teamMode, int members);
// Fills the side's team menu from its team menu step.
void SelectTeamMenuBuild(SelectScreenState *state, int side, int step);
// Moves the menu by the input bits (sign 1: right raises, -1 mirrored);
// the confirmed item, or -1.
int SelectTeamMenuCursor(SelectTeamMenu *menu, int bits, int sign);
// Moves the cursor (column, row) by the direction bits when player is the
// cursor's input side. The palette button pressed (0..5, plus 6 while Start
// is held), or -1 for none, another player, an empty roster or an empty cell.
int SelectCursorMove(int bits, int player, int32_t *column, int32_t *row, int inputSide);
// Every roster entry's free palettes become its enabled ones.
void SelectPaletteMasksReset();
// One frame of the select screen, called on every frame: the cursors' cells
// and SelectBG move; the drawing is left out while frames are skipped.
void SelectScreenDraw(SelectScreenState *state);
// Test seam: the state of the running or last select screen (null before).
extern const SelectScreenState *SelectScreenLastForTests;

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
