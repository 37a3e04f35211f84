// The select screen: each side runs a small programme of steps (team menu,
// choosing characters, assigning opponents, the stage) built for the game
// mode; the same steps serve humans, co-operative partners and the
// computer-driven choosing of attract runs. Completion writes both teams and
// the next stage into the game.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "game/frontend/frontend_local.h"
#include "game/match/match.h"
#include "game/players/players.h"

// Null until the first run of the screen, then points at its static state, which remains readable
// after the screen ends.
const SelectScreenState *SelectScreenLastForTests = nullptr;

namespace {

constexpr int kPaletteButtons = 0x7f0;  // a .. z and Start: confirm a team menu
// Direction bits of the button word; the buttons start at bit 4.
constexpr int kUp = 1, kRight = 2, kDown = 4, kLeft = 8;
// Two banks of six: the plain buttons reach 0 to 5, and the same buttons with Start held reach 6
// to 11.
constexpr int kPalettes = 12;

// The draws come from the game's own generator, so adding or removing one shifts the results of
// those after it.
uint32_t Draw() { return RandomGenNext(&Game->runtime.gameRandom); }
// random mod n, 0 for n below 1.
int DrawBelow(int n) { return n > 0 ? (int)(Draw() % (uint32_t)n) : 0; }

// The grid index of (column, row), or -1 outside the grid.
int CellAt(int column, int row) {
  const SelectInfo &si = Game->selectInfo;
  if (!si.grid || column < 0 || row < 0 || column >= si.columns || row >= si.rows) return -1;
  // Cells are numbered along the rows: with 5 columns, column 3 of row 2 is cell 13.
  return row * si.columns + column;
}
// Accepts the -1 of CellAt and answers empty, so callers can look up a position without checking
// it first.
int CellRoster(int cell) { return cell >= 0 ? Game->selectInfo.grid[cell].rosterIndex : kSelectCellEmpty; }

// The first cell holding the roster index into (column, row); unchanged when none.
void CellLookup(int rosterIndex, int32_t *column, int32_t *row) {
  const SelectInfo &si = Game->selectInfo;
  if (!si.grid) return;
  for (int i = 0; i < si.rows * si.columns; i++)
    if (si.grid[i].rosterIndex == rosterIndex) {
      *column = i % si.columns;
      *row = i / si.columns;
      // A character without a cell falls through and leaves the position as it was. The random
      // roll relies on this to keep its last valid cell.
      return;
    }
}

void PlaySnd(const SndPair &snd) { MenuPlaySnd(snd); }
// Plays through an owner instead of the menu's ordinary call. ChooseStep uses it for the random
// roll when the motif asks for the previous sound to be cancelled.
void PlaySndOwner(int owner, const SndPair &snd) {
  GameVars &g = *Game;
  if (g.sound.soundEnabled && g.motif.sounds && snd.group != -1)
    SndPlayForOwner(owner, g.motif.sounds, snd.group, snd.number);
}

// Tells ConfirmMember which cell to remember: the rolled one in these modes, the cursor's own in
// others.
bool ArcadeMode(int mode) {
  return mode == kGameModeArcade || mode == kGameModeTeamArcade || mode == kGameModeTeamCoop;
}

// The side both owns the team and supplies the keys by default. Training overrides inputSide
// afterwards.
SelectStep Choose(int side, int teamMode, int count, int control) {
  SelectStep s{};
  s.type = kSelectStepChoose;
  s.teamSide = side;
  s.teamMode = teamMode;
  s.count = count;
  s.control = control;
  s.inputSide = side;
  return s;
}
// Carries the same fields as a choosing step, but is run by AssignStep, which needs no input and
// picks no character.
SelectStep Assign(int side, int teamMode, int count, int control) {
  SelectStep s = Choose(side, teamMode, count, control);
  s.type = kSelectStepAssign;
  return s;
}
// The target is the index of the step whose mode and count the menu will overwrite when it is
// confirmed.
SelectStep Menu(int allowed, int item, int displaySide, int target) {
  SelectStep s{};
  s.type = kSelectStepTeamMenu;
  s.allowed = allowed;
  s.initialItem = item;
  s.displaySide = displaySide;
  s.target = target;
  return s;
}
SelectStep Plain(int type) {
  SelectStep s{};
  s.type = type;
  return s;
}

// Appends steps to one side's list. The side whose list holds a step runs it, and that need not be
// the side whose team the step fills.
struct Programme {
  SelectScreenState *state;
  int side;
  void Add(const SelectStep &step) {
    // A reference, so the increment below updates the side's stored count. Steps beyond the limit
    // are dropped.
    int &n = state->stepCount[side];
    if (n < kSelectMaxSteps) state->steps[side][n++] = step;
  }
  // A menu that writes into the step added right after it.
  void MenuThen(int allowed, int item, int displaySide, const SelectStep &next) {
    // The menu itself goes in at the current count and its target at the next index. After the
    // opening step the count is 1, so the menu sits at 1 and points at 2.
    Add(Menu(allowed, item, displaySide, state->stepCount[side] + 1));
    Add(next);
  }
};

constexpr int kSingleSimulTurns = kSelectAllowSingle | kSelectAllowSimul | kSelectAllowTurns;
constexpr int kSingleSimul = kSelectAllowSingle | kSelectAllowSimul;

}  // namespace

// Builds both lists from the mode. The side that starts the mode gets the main list; the other
// side gets real steps in the two versus modes and otherwise a single empty step, so it finishes
// on its first tick. An unknown mode yields lists that finish at once with no team chosen.
void SelectModeSetup(SelectScreenState *state, int mode, int side) {
  MatchSetup &setup = Game->matchSetup;
  // Cleared first because the cases set just what they need, and the values of an earlier mode
  // would otherwise remain. The sides are stored as 1 or 2, with 0 for none.
  setup.arcadeSide = setup.survivalSide = 0;
  setup.matchType = kMatchNormal;
  const int p = side ? 1 : 0, o = 1 - p;
  Programme mine{state, p}, other{state, o};
  state->stepCount[0] = state->stepCount[1] = 0;
  mine.Add(Plain(kSelectStepNone));
  other.Add(Plain(kSelectStepNone));
  switch (mode) {
    case kGameModeArcade:
      mine.Add(Choose(p, kTeamSingle, 1, kSelectHuman));
      mine.Add(Assign(o, kTeamSingle, 1, kSelectHuman));
      setup.arcadeSide = p + 1;
      break;
    case kGameModeVersus:
      // Each side ends with a stage step, but the confirmed flag is shared: the first side to
      // confirm settles the stage and the other side's step then passes.
      for (Programme *prog : {&mine, &other}) {
        prog->Add(Choose(prog->side, kTeamSingle, 1, kSelectHuman));
        prog->Add(Plain(kSelectStepStage));
      }
      break;
    case kGameModeTeamArcade:
      // The mode and count given to the choosing step are placeholders until the menu writes over
      // them. The initial item is a position in the menu as built, not a team mode.
      mine.MenuThen(kSingleSimulTurns, 1, p, Choose(p, kTeamSimul, 2, kSelectHuman));
      // The opponent's menu is drawn on the other side but stays in the chooser's list, so the
      // chooser's buttons work it.
      mine.MenuThen(kSingleSimulTurns, 1, o, Assign(o, kTeamSimul, 2, kSelectComputer));
      setup.arcadeSide = p + 1;
      break;
    case kGameModeTeamVersus:
      for (Programme *prog : {&mine, &other}) {
        prog->MenuThen(kSingleSimulTurns, 1, prog->side, Choose(prog->side, kTeamSimul, 2, kSelectHuman));
        prog->Add(Plain(kSelectStepStage));
      }
      break;
    case kGameModeTeamCoop:
      mine.Add(Choose(p, kTeamSimul, 2, kSelectCoop));
      mine.MenuThen(kSingleSimulTurns, 1, o, Assign(o, kTeamSimul, 2, kSelectComputer));
      setup.arcadeSide = p + 1;
      break;
    case kGameModeSurvival:
      mine.MenuThen(kSingleSimulTurns, 0, p, Choose(p, kTeamSimul, 2, kSelectHuman));
      mine.MenuThen(kSingleSimul, 0, o, Assign(o, kTeamSimul, 2, kSelectComputer));
      mine.Add(Plain(kSelectStepStage));
      setup.survivalSide = p + 1;
      setup.matchType = kMatchSurvival;
      break;
    case kGameModeSurvivalCoop:
      mine.Add(Choose(p, kTeamSimul, 2, kSelectCoop));
      mine.MenuThen(kSingleSimul, 0, o, Assign(o, kTeamSimul, 2, kSelectComputer));
      mine.Add(Plain(kSelectStepStage));
      setup.survivalSide = p + 1;
      setup.matchType = kMatchSurvival;
      break;
    case kGameModeTraining: {
      mine.Add(Choose(p, kTeamSingle, 1, kSelectHuman));
      SelectStep dummy = Choose(o, kTeamSingle, 1, kSelectHuman);
      dummy.inputSide = p;  // picked with the chooser's keys
      mine.Add(dummy);
      mine.Add(Plain(kSelectStepStage));
      setup.matchType = kMatchTraining;
      break;
    }
    case kGameModeWatch:
      mine.MenuThen(kSingleSimulTurns, 0, p, Choose(p, kTeamSingle, 1, kSelectComputer));
      mine.MenuThen(kSingleSimulTurns, 0, o, Choose(o, kTeamSingle, 1, kSelectComputer));
      mine.Add(Plain(kSelectStepStage));
      setup.matchType = kMatchWatch;
      break;
    default:
      break;
  }
  mine.Add(Plain(kSelectStepEnd));
  if (mode == kGameModeVersus || mode == kGameModeTeamVersus) other.Add(Plain(kSelectStepEnd));
}

// Lays out a team with empty places, for characters to be filled in later. Both counts are held to
// 1 to 4, the size the loops may index.
void TeamInitLineups(Team *team, int side, int lineups, int teamMode, int members) {
  if (lineups < 1) lineups = 1;
  if (lineups > 4) lineups = 4;
  if (members < 1) members = 1;
  if (members > 4) members = 4;
  team->lineupIndex = 0;
  team->lineupCount = lineups;
  team->totalMembers = lineups * members;
  for (int l = 0; l < lineups; l++) {
    TeamLineup &lu = team->lineups[l];
    lu.teamMode = teamMode;
    lu.memberCount = members;
    lu.multi = members != 1;
    for (int m = 0; m < members; m++) {
      TeamMember &tm = lu.members[m];
      // Sides take alternate numbers: side 0 gets 1, 3, 5, 7 and side 1 gets 2, 4, 6, 8. Numbering
      // restarts in each line-up.
      tm.playerNo = side + 1 + 2 * m;
      // A value of -1 marks the place as having no character or palette yet.
      tm.charIndex = -1;
      tm.palette = -1;
      tm.inputSide = side;
      tm.aiControlled = 1;
    }
  }
}

// Called on the first tick of a choosing step. It resets the side's chooser, restores remembered
// cursor cells and decides who controls each member.
void SelectChooserInit(SelectScreenState *state, int side, int step) {
  const SelectStep &st = state->steps[side][step];
  SelectChooser &ch = state->choosers[side];
  const SelectInfo &si = Game->selectInfo;
  const int t = st.teamSide;
  ch = SelectChooser{};
  ch.displaySide = t;
  ch.member = 0;
  ch.memberCount = st.count < 1 ? 1 : st.count > kSelectMembers ? kSelectMembers : st.count;
  ch.step = step;
  // Stays at -1 for a human, which keeps the automatic press in ChooseStep from firing.
  ch.countdown = -1;
  ch.rolledColumn = ch.rolledRow = -1;
  if (state->computer) {
    // Gives 20 to 39, counted in switches of the random cell and not in frames. At a switch time
    // of 6, 20 counts last about 120 frames.
    ch.countdown = 20 + DrawBelow(20);
    Game->selectInfo.cellRandomSwitchTime = 6;  // for the rest of the run, as the computer chooses
  }
  // In a watch match all members are computer-controlled, whoever picks them.
  const int watch = Game->matchSetup.matchType == kMatchWatch;
  for (int k = 0; k < kSelectMembers; k++) {
    ch.members[k] = SelectChooserMember{t, watch, st.inputSide};
    ch.rememberedColumn[k] = si.cursorColumn[t][k];
    ch.rememberedRow[k] = si.cursorRow[t][k];
    // A remembered cell may lie outside the present grid; it is dropped here so that later tests
    // need look only for a negative column.
    if (CellAt(ch.rememberedColumn[k], ch.rememberedRow[k]) < 0) ch.rememberedColumn[k] = ch.rememberedRow[k] = -1;
  }
  if (ch.rememberedColumn[0] >= 0) {
    ch.column = ch.rememberedColumn[0];
    ch.row = ch.rememberedRow[0];
  } else {
    ch.column = si.startCellColumn[t];
    ch.row = si.startCellRow[t];
  }
  // For two simultaneous members the control type decides the partner: with a human it is
  // computer-controlled, with the computer both are, and in co-operative play it belongs to the
  // other player.
  if (st.teamMode == kTeamSimul && ch.memberCount == 2) {
    if (st.control == kSelectHuman || st.control == kSelectComputer) ch.members[1].aiControlled = 1;
    if (st.control == kSelectComputer) ch.members[0].aiControlled = 1;
    if (st.control == kSelectCoop) {
      ch.members[1].inputSide = 1 - Game->matchSetup.chooser;
      // The partner must not end up on the first member's keys, so a clash is turned to the
      // opposite side.
      if (ch.members[1].inputSide == st.inputSide) ch.members[1].inputSide = 1 - st.inputSide;
      ch.members[1].displaySide = 1 - t;
    }
  }
}

void SelectTeamMenuBuild(SelectScreenState *state, int side, int step) {
  const SelectStep &st = state->steps[side][step];
  SelectTeamMenu &menu = state->menus[side];
  // Ends the program for any kind but 0, the one kind built here.
  if (st.menuKind != 0) ErrorExitF("Menu - programmer's fault");
  menu = SelectTeamMenu{};
  menu.active = 1;
  menu.kind = st.menuKind;
  menu.displaySide = st.displaySide;
  // Each entry holds mode, label, value, minimum and maximum. Turns alone has a maximum above its
  // minimum, so it is the one item whose number can be changed, from 2 to 4.
  static const SelectTeamMenuItem kItems[4] = {{kTeamSingle, "Single", -1, 0, -1},
                                               {kTeamSimul, "Simul", 2, 2, 2},
                                               {kTeamTag, "Tag", 2, 2, 2},
                                               {kTeamTurns, "Turns", 2, 2, 4}};
  // Bit i admits entry i, and admitted entries close up. With Tag left out, Turns becomes item 2.
  for (int i = 0; i < 4; i++)
    if (st.allowed & (1 << i)) menu.items[menu.count++] = kItems[i];
  menu.item = st.initialItem;
  const SelectTeamMenuLayout &layout = Game->selectInfo.teamMenus[menu.displaySide];
  // The last choice on this display side replaces the programmed start. It was stored as a
  // position, so the last test is needed: item 2 from a three-item menu falls back to 0 in a menu
  // of two.
  if (layout.rememberedItem != -1) {
    menu.item = layout.rememberedItem;
    if (menu.item >= 0 && menu.item < menu.count) menu.items[menu.item].value = layout.rememberedValue;
  }
  if (menu.item < 0 || menu.item >= menu.count) menu.item = 0;
}

// Moves the cursor, adjusts the item's number and returns the item when a button confirms it, or
// -1. Movement is handled first, so a direction and a button on the same tick confirm the item
// just reached.
int SelectTeamMenuCursor(SelectTeamMenu *menu, int bits, int sign) {
  if (menu->count < 1) return -1;
  const SelectTeamMenuLayout &layout = Game->selectInfo.teamMenus[menu->displaySide];
  const int wrap = Game->selectInfo.teamMenuWrapping;
  const int before = menu->item;
  if (bits & kUp) {
    if (menu->item > 0) menu->item--;
    else if (wrap) menu->item = menu->count - 1;
  } else if (bits & kDown) {
    if (menu->item < menu->count - 1) menu->item++;
    else if (wrap) menu->item = 0;
  }
  if (menu->item != before) PlaySnd(layout.moveSnd);
  SelectTeamMenuItem &it = menu->items[menu->item];
  if (it.maximum > it.minimum) {
    // A negative sign swaps left and right for the menu drawn on the second side.
    const int raise = sign >= 0 ? kRight : kLeft, lower = sign >= 0 ? kLeft : kRight;
    const int value = it.value;
    if ((bits & raise) && it.value < it.maximum) it.value++;
    else if ((bits & lower) && it.value > it.minimum) it.value--;
    if (it.value != value) PlaySnd(layout.valueSnd);
  }
  return (bits & kPaletteButtons) ? menu->item : -1;
}

// Moves the cursor and returns the palette button pressed: 0 to 5, or 6 to 11 with Start held. It
// returns -1 when there is no button, when the input belongs to another player, or when the cell
// is empty.
int SelectCursorMove(int bits, int player, int32_t *column, int32_t *row, int inputSide) {
  GameVars &g = *Game;
  const SelectInfo &si = g.selectInfo;
  if (player != inputSide || !si.grid || si.rows < 1 || si.columns < 1) return -1;
  if (CellAt(*column, *row) < 0) {
    // A cursor off the grid comes back to its corner first.
    *column = *column < 0 ? 0 : *column >= si.columns ? si.columns - 1 : *column;
    *row = *row < 0 ? 0 : *row >= si.rows ? si.rows - 1 : *row;
  }
  struct Dir {
    int bit, dx, dy;
  };
  static const Dir kDirs[4] = {{kLeft, -1, 0}, {kRight, 1, 0}, {kUp, 0, -1}, {kDown, 0, 1}};
  // The directions are applied one after another from the updated position, so right and down
  // together give a diagonal move.
  for (const Dir &d : kDirs) {
    if (!(bits & d.bit)) continue;
    const int len = d.dx ? si.columns : si.rows;
    int c = *column, r = *row;
    // The search covers at most one full row or column. With wrapping that brings it back to the
    // start, so a line of empty cells cannot loop forever.
    for (int k = 0; k < len; k++) {
      c += d.dx;
      r += d.dy;
      if (c < 0 || r < 0 || c >= si.columns || r >= si.rows) {
        if (!si.wrapping) break;  // back to the start: no non-empty cell was passed
        // Adding the size before the remainder handles the step to -1: in 6 columns, -1 becomes 5
        // and 6 becomes 0.
        c = (c + si.columns) % si.columns;
        r = (r + si.rows) % si.rows;
      }
      if (si.moveOverEmptyBoxes || CellRoster(CellAt(c, r)) != kSelectCellEmpty) {
        *column = c;
        *row = r;
        break;
      }
    }
  }
  if (g.charList.count < 1 || CellRoster(CellAt(*column, *row)) == kSelectCellEmpty) return -1;
  int button = -1;
  // The highest pressed button wins, as later matches overwrite earlier ones.
  for (int b = 0; b < 6; b++)
    if (bits & (0x10 << b)) button = b;
  if (button < 0) return -1;
  // Start is read from the key state by the side's own binding, after a range check because the
  // binding serves as an array index. Button 2 with Start gives 8.
  const KeyMap &keys = inputSide ? g.input.p2GameKeys : g.input.p1GameKeys;
  const int start = keys.slot[kKeySlotStart];
  if (start > 0 && start < kInputKeyCount && InputKeyState[start]) button += 6;
  return button;
}

// Finds a free palette near the requested one and marks it taken, so that two picks of the same
// character differ while free palettes last.
int SelectPalettePick(int rosterIndex, int palette) {
  if (!Game || rosterIndex < 0 || rosterIndex >= Game->charList.count) return palette < 0 ? 0 : palette;
  int32_t &mask = Game->charList.roster[rosterIndex].freePalMask;
  auto isFree = [&](int p) { return p >= 0 && p < kPalettes && (mask & (1 << p)); };
  int p = palette < 0 ? 0 : palette >= kPalettes ? kPalettes - 1 : palette;
  // A taken palette of the second bank tries its partner in the first: 8 becomes 2.
  if (!isFree(p) && p >= 6) p -= 6;
  int taken = -1;
  if (isFree(p)) taken = p;
  // Searches the rest of the first bank in a circle, then the second bank. If 2 is wanted and
  // taken, the order is 3, 4, 5, 0, 1, then 9, 10, 11, 6, 7, 8.
  for (int k = 1; taken < 0 && k <= 5; k++)
    if (isFree((p + k) % 6)) taken = (p + k) % 6;
  for (int k = 0; taken < 0 && k < 6; k++)
    if (isFree(6 + (p + 1 + k) % 6)) taken = 6 + (p + 1 + k) % 6;
  // With none free the first palette is shared, and the mask stays as it is.
  if (taken < 0) return 0;
  mask &= ~(1 << taken);
  return taken;
}

// Makes all of a character's palettes free again; done once as the screen starts, before any pick.
void SelectPaletteMasksReset() {
  CharList &list = Game->charList;
  for (int i = 0; i < list.count; i++) list.roster[i].freePalMask = list.roster[i].palMask;
}

namespace {

// One side's input for the tick.
struct SideInput {
  // The pressed buttons, with the player who pressed them below. Both sides receive the same input
  // and compare the player for themselves.
  int bits;
  int player;
};

bool TeamMenuStep(SelectScreenState &s, int side, const SideInput &in) {
  const int index = s.stepIndex[side];
  // Building on the first tick alone keeps the cursor from being reset on later ones.
  if (!s.entered[side]) SelectTeamMenuBuild(&s, side, index);
  SelectTeamMenu &menu = s.menus[side];
  GameVars &g = *Game;
  const SelectTeamMenuLayout &layout = g.selectInfo.teamMenus[menu.displaySide];
  int chosen = -1;
  bool shortcut = false;
  // On a return to the screen the remembered item is accepted at once and without a sound, which
  // skips the menu.
  if (g.backToSelect) {
    chosen = menu.item;
    shortcut = true;
  } else if (s.computer) {
    const int t = s.ticks[side];
    // For the first 60 ticks the computer changes the item every 8 ticks, with side 1 running 4
    // ticks apart from side 0; it then rests until tick 300 and confirms.
    if (t < 60 && (t + side * 4) % 8 == 0 && menu.count > 1) {
      // Adds at least 1 and at most count - 1, so the new item differs from the old. With 3 items
      // at item 2, the result is 0 or 1.
      menu.item = (menu.item + 1 + DrawBelow(menu.count - 1)) % menu.count;
      SelectTeamMenuItem &it = menu.items[menu.item];
      if (it.maximum > it.minimum) it.value = it.minimum + DrawBelow(it.maximum - it.minimum + 1);
      PlaySnd(layout.moveSnd);
    }
    if (t >= 300) chosen = menu.item;
  } else if (in.bits && in.player == side) {
    chosen = SelectTeamMenuCursor(&menu, in.bits, menu.displaySide == 0 ? 1 : -1);
  }
  if (chosen < 0) return false;
  if (!shortcut) PlaySnd(layout.doneSnd);
  const SelectTeamMenuItem &it = menu.items[chosen];
  const int target = s.steps[side][index].target;
  // Receives the writes if the target is outside the list, which saves a check in every case
  // below.
  SelectStep dummy{};
  SelectStep &to = target >= 0 && target < s.stepCount[side] ? s.steps[side][target] : dummy;
  switch (it.mode) {
    case kTeamSingle:
      to.teamMode = kTeamSingle;
      to.count = 1;
      break;
    case kTeamSimul:
      to.teamMode = kTeamSimul;
      to.count = 2;
      to.control = kSelectHuman;
      break;
    case kTeamTurns:
      to.teamMode = kTeamTurns;
      to.count = it.value;
      break;
    case kTeamTag:
      ErrorExitF("Not yet implemented");
    default:
      ErrorExitF("Programmer's fault");
  }
  SelectTeamMenuLayout &remember = g.selectInfo.teamMenus[menu.displaySide];
  // Kept in the select information, not in the screen state, so it survives the reset at the next
  // run.
  remember.rememberedItem = chosen;
  remember.rememberedValue = it.value;
  menu.active = 0;
  return true;
}

// Shapes the opposing team from the menu's answer and finishes in the same tick. Turns with a
// count of 3 becomes three line-ups of one member; simultaneous with 2 becomes one line-up of two.
bool AssignStep(SelectScreenState &s, int side) {
  const SelectStep &st = s.steps[side][s.stepIndex[side]];
  const int t = st.teamSide;
  Team &team = s.teams[t];
  if (st.teamMode == kTeamTurns) {
    TeamInitLineups(&team, t, st.count, kTeamSingle, 1);
  } else {
    TeamInitLineups(&team, t, 1, st.teamMode, st.count);
    if (st.teamMode == kTeamSimul) team.lineups[0].control = st.control;
  }
  s.teamComplete[t] = 1;
  return true;
}

// An index of -1 stands for a random stage, and Complete makes the draw. The index is shared by
// both sides.
bool StageStep(SelectScreenState &s, int side, const SideInput &in) {
  s.stageDisplay = 1;
  if (s.stageConfirmed) return true;
  if (s.computer) {
    s.stageIndex = -1;
    s.stageConfirmed = 1;
    return true;
  }
  if (!in.bits || in.player != side) return false;
  const int last = Game->matchSetup.stageCount - 1;
  const int before = s.stageIndex;
  int &i = s.stageIndex;
  // Left and right wrap through -1, while up and down move by ten and stop at the ends. With 12
  // stages, down from 5 stops at 11 and up from 5 stops at -1.
  if (in.bits & kLeft) i = i - 1 < -1 ? last : i - 1;
  if (in.bits & kUp) i = i - 10 < -1 ? -1 : i - 10;
  if (in.bits & kRight) i = i + 1 > last ? -1 : i + 1;
  if (in.bits & kDown) i = i + 10 > last ? last : i + 10;
  if (i != before) PlaySnd(Game->selectInfo.stageMoveSnd);
  if (in.bits & 0xff0) {
    PlaySnd(Game->selectInfo.stageDoneSnd);
    s.stageConfirmed = 1;
    return true;
  }
  return false;
}

// Writes one picked character into the team and advances the chooser. Until the whole step is
// done, lineupCount is the index of the line-up being filled and not a count.
void ConfirmMember(SelectScreenState &s, int side, const SelectStep &st, int cell, int button) {
  GameVars &g = *Game;
  SelectInfo &si = g.selectInfo;
  SelectChooser &ch = s.choosers[side];
  const int t = st.teamSide, m = ch.member;
  const SelectChooserMember &mem = ch.members[m];
  const int ri = si.grid[cell].rosterIndex;
  PlaySnd(si.cursorDoneSnd[mem.displaySide ? 1 : 0]);
  s.cursors[t][m].state = kSelectCursorDone;
  Team &team = s.teams[t];
  const bool turns = st.teamMode == kTeamTurns;
  // In turns each later member opens a new line-up. Three picks fill indexes 0, 1 and 2, and
  // ChooseStep then raises the number to the true count of 3.
  if (turns && m > 0 && team.lineupCount < 3) team.lineupCount++;
  TeamLineup &lu = team.lineups[team.lineupCount];
  lu.teamMode = turns ? kTeamSingle : st.teamMode;
  lu.control = st.control;
  if (lu.memberCount >= 4) return;
  TeamMember &tm = lu.members[lu.memberCount];
  const CharInfo &ci = g.charList.roster[ri];
  const int b = button < 0 ? 0 : button % kPalettes;
  tm.charIndex = ri;
  // Numbered by its place in its own line-up: every turns member is the
  // first of a line-up and plays as the side's player 1 or 2.
  tm.playerNo = t + 2 * lu.memberCount + 1;
  // A member picked with another side's keys (the training dummy) plays with
  // its own side's; a co-operative partner plays with the keys it picked with.
  tm.inputSide = st.inputSide == t ? mem.inputSide : t;
  tm.aiControlled = mem.aiControlled;
  // The key map numbers palettes from 1, hence the subtraction. The result is the palette asked
  // for; the pick may return another if it is taken.
  tm.palette = SelectPalettePick(ri, ci.palKeymap[b] - 1);
  const bool arcade = ArcadeMode(s.mode);
  // Remembers the place for the next visit. On the random cell, arcade modes store the character's
  // cell and the others store the random cell itself.
  si.cursorColumn[t][m] = arcade ? ch.rolledColumn : ch.column;
  si.cursorRow[t][m] = arcade ? ch.rolledRow : ch.row;
  if (CellAt(si.cursorColumn[t][m], si.cursorRow[t][m]) < 0) si.cursorColumn[t][m] = si.cursorRow[t][m] = -1;
  SelectFlash *flash = &s.flashes[0];
  auto capped = [](int v) { return v > 999 ? 999 : v; };
  // Of the two flashes, reuses the one with less time left, so that quick picks by both sides can
  // show together.
  if (capped(s.flashes[1].timer) < capped(s.flashes[0].timer)) flash = &s.flashes[1];
  flash->column = cell % si.columns;
  flash->row = cell / si.columns;
  // One extra, because the run loop lowers the timer before drawing on this same frame.
  flash->timer = flash->duration + 1;
  // Loading ahead covers the first line-up alone. The queue is locked only while the entry is
  // added, and the lock is released before the loader starts.
  if (team.lineupCount == 0 && g.precache.enabled) {
    if (g.precache.mutex) {
      std::lock_guard<std::mutex> lock(*g.precache.mutex);
      PrecacheQueueChar(ri);
    } else {
      PrecacheQueueChar(ri);
    }
    PrecacheStart();
  }
  lu.memberCount++;
  lu.multi = lu.memberCount != 1;
  team.totalMembers++;
  ch.member++;
  // The next member begins at its own remembered cell; without one the cursor stays where it is.
  if (ch.member < ch.memberCount && ch.rememberedColumn[ch.member] >= 0) {
    ch.column = ch.rememberedColumn[ch.member];
    ch.row = ch.rememberedRow[ch.member];
  }
}

// Runs once per tick until every member is picked: move the cursor, advance the random roll,
// publish the cursor for drawing, then confirm if a button came.
bool ChooseStep(SelectScreenState &s, int side, const SideInput &in) {
  GameVars &g = *Game;
  SelectInfo &si = g.selectInfo;
  const int index = s.stepIndex[side];
  if (!s.entered[side]) SelectChooserInit(&s, side, index);
  const SelectStep &st = s.steps[side][index];
  SelectChooser &ch = s.choosers[side];
  if (ch.member >= ch.memberCount) return true;
  const int t = st.teamSide, m = ch.member;
  const SelectChooserMember &mem = ch.members[m];
  const int displaySide = mem.displaySide ? 1 : 0;

  int button = -1;
  if (!s.computer) {
    const int oldCell = CellAt(ch.column, ch.row);
    button = SelectCursorMove(in.bits, in.bits ? in.player : -1, &ch.column, &ch.row, mem.inputSide);
    // The sound follows a change of cell and not the press, so pushing against an edge is silent.
    if (CellAt(ch.column, ch.row) != oldCell) PlaySnd(si.cursorMoveSnd[displaySide]);
  }
  // At least 1, as it is used as a divisor. The second side's rolls are shifted by half the
  // period: at 6, by 3 ticks.
  const int switchTime = si.cellRandomSwitchTime < 1 ? 1 : si.cellRandomSwitchTime;
  const bool switchTick = (s.ticks[side] + side * (switchTime / 2)) % switchTime == 0;
  const bool onRandom = CellRoster(CellAt(ch.column, ch.row)) == kSelectCellRandom;
  const int count = g.charList.count;
  if (onRandom || s.computer) {
    if (count > 0) {
      const int rolled = CellRoster(CellAt(ch.rolledColumn, ch.rolledRow));
      // Before the first roll there is no valid character, so one is drawn without waiting for a
      // switch tick or playing the sound.
      if (rolled < 0 || rolled >= count) {
        CellLookup(DrawBelow(count), &ch.rolledColumn, &ch.rolledRow);
      } else if (switchTick) {
        // Skips ahead by at least one, so with more than one character the roll does not repeat
        // itself.
        const int next = count > 1 ? (rolled + 1 + DrawBelow(count - 1)) % count : rolled;
        CellLookup(next, &ch.rolledColumn, &ch.rolledRow);
        if (si.randomMoveSndCancel) PlaySndOwner(displaySide, si.randomMoveSnd[displaySide]);
        else PlaySnd(si.randomMoveSnd[displaySide]);
      }
    }
    if (s.computer && CellAt(ch.rolledColumn, ch.rolledRow) >= 0) {
      // The computer's cursor travels with the roll, which makes its choosing visible.
      ch.column = ch.rolledColumn;
      ch.row = ch.rolledRow;
    }
  } else {
    // On an ordinary cell the roll follows the cursor. Arcade memory reads the rolled position,
    // and a later roll starts from it.
    ch.rolledColumn = ch.column;
    ch.rolledRow = ch.row;
  }
  if (s.computer && button < 0) {
    // At zero the computer presses a random palette button and sets a shorter wait, 10 to 19
    // switches, for its next member.
    if (ch.countdown == 0) {
      button = DrawBelow(kPalettes);
      ch.countdown = 10 + DrawBelow(10);
    } else if (ch.countdown > 0 && switchTick) {
      ch.countdown--;
    }
  }
  // A copy for the drawing code, refreshed even on ticks without input.
  SelectCursor &cur = s.cursors[t][m];
  cur.column = ch.column;
  cur.row = ch.row;
  cur.rolledColumn = ch.rolledColumn;
  cur.rolledRow = ch.rolledRow;
  cur.state = kSelectCursorActive;
  cur.displaySide = displaySide;

  if (button < 0) return false;
  // On the random cell the pick is the character currently rolled. A roll that names no character
  // is refused below and the step continues.
  const int cell = onRandom ? CellAt(ch.rolledColumn, ch.rolledRow) : CellAt(ch.column, ch.row);
  const int ri = CellRoster(cell);
  if (ri < 0 || ri >= count) return false;
  ConfirmMember(s, side, st, cell, button);
  if (ch.member < ch.memberCount) return false;
  // Turns the index of the last line-up into the number of line-ups.
  s.teams[t].lineupCount++;
  s.teamComplete[t] = 1;
  return true;
}

// Runs the side's current step; true when it finished.
bool StepRun(SelectScreenState &s, int side, const SideInput &in) {
  const SelectStep &st = s.steps[side][s.stepIndex[side]];
  switch (st.type) {
    case kSelectStepTeamMenu:
      return TeamMenuStep(s, side, in);
    case kSelectStepChoose:
      return ChooseStep(s, side, in);
    case kSelectStepAssign:
      return AssignStep(s, side);
    case kSelectStepStage:
      return StageStep(s, side, in);
    case kSelectStepEnd:
      // Moves to the last step, so the increment in SideTick takes the side past its list and
      // marks it finished.
      s.stepIndex[side] = s.stepCount[side] - 1;
      return true;
    default:
      return true;
  }
}

// Runs steps until one needs more time, so steps without interaction pass within a single tick.
// Input is blanked after a finished step; otherwise one press would confirm a team menu and pick a
// character as well.
void SideTick(SelectScreenState &s, int side, SideInput in) {
  while (s.stepIndex[side] < s.stepCount[side]) {
    const bool done = StepRun(s, side, in);
    // Set after the step has run, so the step can see its own first tick and initialise itself.
    s.entered[side] = 1;
    if (!done) break;
    s.stepIndex[side]++;
    s.entered[side] = 0;
    s.ticks[side] = 0;
    in = SideInput{0, 0};
  }
  s.ticks[side]++;
}

// In 64 bits, for fades of any length.
int FadeMul(const SelectScreenState &s, const SelectInfo &si) {
  // Fading in over 20 frames gives 0 at frame 0, 128 at frame 10 and 256 at frame 20. Times below
  // 1 count as 1 to avoid dividing by zero.
  if (s.fade == 0) return (int)((int64_t)s.frame * 256 / (si.fadeInTime < 1 ? 1 : si.fadeInTime));
  if (s.fade == 2) {
    // The difference is zero or negative, so the result falls from 256: ten frames into a fade of
    // 20 gives 128. Past the end it is held at 0.
    const int64_t mul = ((int64_t)s.fadeStart - s.frame) * 256 / (si.fadeOutTime < 1 ? 1 : si.fadeOutTime) + 256;
    return mul < 0 ? 0 : (int)mul;
  }
  return 256;
}

// Hands the result to the game. It is called only when the screen was not cancelled, so backing
// out leaves the game's teams and stage file as they were.
void Complete(SelectScreenState &s) {
  GameVars &g = *Game;
  PalFXGroupClear();
  g.team[0] = s.teams[0];
  g.team[1] = s.teams[1];
  int need = 0;
  for (const Team &team : s.teams) {
    int largest = 0;
    for (int l = 0; l < team.lineupCount && l < 4; l++)
      if (team.lineups[l].memberCount > largest) largest = team.lineups[l].memberCount;
    // Just one line-up per side is counted, the largest. Two simultaneous members against three
    // turns members need 3 places, not 5.
    need += largest;
  }
  // The limit already holds the two places beyond the configured value.
  if (g.config.playerCache < need) g.config.playerCache = need;
  // Modes without a stage step leave the stage file alone. Otherwise the order is the chosen
  // stage, a random one from the list, then the start stage if the list is empty.
  if (s.stageConfirmed) {
    const MatchSetup &setup = g.matchSetup;
    if (s.stageIndex >= 0 && s.stageIndex < setup.stageCount) {
      TextCopy(g.stageFile, sizeof g.stageFile, setup.stages[s.stageIndex].path);
    } else if (setup.stageCount > 0 && setup.stages) {
      TextCopy(g.stageFile, sizeof g.stageFile, setup.stages[DrawBelow(setup.stageCount)].path);
    } else {
      TextCopy(g.stageFile, sizeof g.stageFile, g.startStage);
    }
  }
}

}  // namespace

// Returns 1 when the teams were chosen and 0 when the screen was cancelled or there is no game.
int SelectScreenRun(int mode, int side) {
  if (!Game) return 0;
  GameVars &g = *Game;
  SelectInfo &si = g.selectInfo;
  // Static so the test pointer stays valid after return; it is reset below, so nothing carries
  // over from an earlier run.
  static SelectScreenState state;
  SelectScreenState &s = state;
  SelectScreenLastForTests = &s;

  MotifReload();
  FrameLoop loop;
  FrameLoopStart(&loop, 60, kFrameScreenshot);
  BGSet *bg = g.motif.backgrounds[kMotifBGSelect];
  if (bg) BGSetReset(bg);
  ScreenTargetSelect(g.objects.screenBuffer);
  ScreenClear(0);
  s = SelectScreenState{};
  s.mode = mode;
  // Demo matches and stress tests choose without a player.
  s.computer = g.match.demoMode || g.runFlags.stressTest;
  s.stageIndex = -1;
  SelectModeSetup(&s, mode, side);
  for (auto &sideCursors : s.cursors)
    for (SelectCursor &c : sideCursors) c.column = c.row = c.cell = c.rolledColumn = c.rolledRow = c.rolledCell = -1;
  for (auto &c : s.choosers) c.rolledColumn = c.rolledRow = -1;
  s.flashes[0].duration = s.flashes[1].duration = 4;
  SelectPaletteMasksReset();
  const BgmEntry &music = g.motif.music[kMotifMusicSelect];
  // The screen does not continue without its music: a failure ends the program.
  if (!BgmPlayMain(music.fileName, music.loop)) ErrorExitF("Error loading BGM: %s", music.fileName);

  bool cancelled = false, fadeOver = false;
  for (;;) {
    MenuMusicFocus();
    FrameLoopBegin(&loop);
    SideInput in{};
    in.bits = MenuButtons(&in.player);
    int key = loop.key;
    // During a demo, any input counts as Esc and is withheld from the steps.
    if (g.match.demoMode && (key || loop.joy || in.bits)) {
      key = kInputKeyEsc;
      in.bits = 0;
    }
    if (fadeOver || key == kInputKeyEsc || LibQuitRequested) {
      // Esc still cancels while the fade-out is running. Once the fade is over, the choice stands
      // whatever is pressed.
      cancelled = !fadeOver;
      break;
    }
    for (int k = 0; k < 2; k++) SideTick(s, k, in);

    const bool finished = s.stepIndex[0] >= s.stepCount[0] && s.stepIndex[1] >= s.stepCount[1];
    // The ending goes in stages: both lists finish, the flashes run out, then the fade-out starts,
    // which also waits for the fade-in to be complete.
    if (finished && s.endState == 0) s.endState = 1;
    if (s.endState == 1 && s.flashes[0].timer <= 0 && s.flashes[1].timer <= 0) s.endState = 2;
    if (s.endState == 2 && s.fade == 1) {
      s.fade = 2;
      s.fadeStart = s.frame;
      s.fadeEnd = s.frame + si.fadeOutTime;
    }
    const int mul = FadeMul(s, si);
    // Tested after the multiplier was computed, so the last fade-in frame still reaches the full
    // 256.
    if (s.fade == 0 && s.frame >= si.fadeInTime) s.fade = 1;
    if (loop.draw) PalGlobalEffectSetMul(mul, mul, mul);
    for (SelectFlash &f : s.flashes)
      if (f.timer > 0) f.timer--;

    if (!g.runtime.paused) ExplodUpdateAll(g.sysExplods);
    // The screen's drawing also moves SelectBG, which runs on every frame:
    // on a skipped one it draws nothing.
    FrameLoopDrawBegin(&loop);
    SelectScreenDraw(&s);
    FrameLoopEnd(&loop);
    s.frame++;
    // Strictly greater, so the fully dark frame is shown. With a start at 100 and 20 frames, frame
    // 120 is drawn at 0 and the loop ends on the next pass.
    if (s.fade == 2 && s.frame > s.fadeEnd) fadeOver = true;
  }

  PalFXGroupClear();
  if (cancelled) {
    if (!g.match.demoMode) PlaySnd(si.cancelSnd);
    // On a cancel the characters already queued may still be loading, so this waits for the loader
    // before leaving.
    PrecacheWait();
  } else {
    Complete(s);
  }
  FrameLoopFinish(&loop);
  // Undoes the fade, which would otherwise leave the following screen dark.
  PalGlobalEffectReset();
  return cancelled ? 0 : 1;
}
