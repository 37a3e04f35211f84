// The select screen, its drawing and the versus and victory screens: the
// pure steps (palettes, cursor moves, programmes) on small grids written as
// strings, and whole screens run in a copy of the demo game under the dummy
// drivers, driven by key events pushed between frames.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_local.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/app/app_test_util.h"
#include "tests/support/fontrecord.h"
#include "tests/support/pngread.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using namespace screenloop;

// Presses (and releases) at given steps, a step being two waits: each frame
// takes one event of the queues, so a press and its release need two frames.
using KeyPlan = std::multimap<int, int>;
// Installs the hook that runs at each wait of the screen loop. Only even waits push keys, so the
// entry {4, ','} fires at wait 8; extra, when given, also runs on the odd ones. Keys planned for
// one step are pushed in the order they were inserted. The plan is captured by value because
// callers pass temporaries that are gone by the time the screen runs.
void Plan(const KeyPlan &plan, std::function<void(int)> extra = nullptr) {
  onWait = [plan, extra](int wait) {
    if (extra) extra(wait);
    if (wait % 2) return;
    auto [from, to] = plan.equal_range(wait / 2);
    for (auto it = from; it != to; ++it) {
      PushKey(it->second, true);
      PushKey(it->second, false);
    }
  };
}

// The game block with the demo game's motif, roster and stage list, its
// keys as the demo configuration gives them, and a clock that steps one
// tick per wait.
class SelectScreens : public ::testing::Test {
 protected:
  TestTempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string game = dir.path + "/game";

  static void SetUpTestSuite() {
    // The derived fixtures are test suites of their own and run this function again. The static
    // result opens SDL and the video mode once for the whole process, and each suite still checks
    // the outcome.
    static const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0 && VideoSetMode(1, 320, 240, 16, 0) == 1;
    ASSERT_TRUE(opened) << SDL_GetError();
  }

  // Edits of the demo game's files before it loads.
  virtual void EditGame() {}

  void SetUp() override {
    std::filesystem::copy(KORVA_DEMO_GAME, game, std::filesystem::copy_options::recursive);
    // Has to sit between the copy and the first load, so that a derived fixture edits the copied
    // files and its edits are what gets read.
    EditGame();
    // The motif, stage and screenshot names are relative, so the copy of the game must be the
    // working directory from here on.
    ASSERT_EQ(chdir(game.c_str()), 0);
    LogResetForTests();
    ASSERT_EQ(VideoInit(), 1);
    // An ASSERT inside a helper only leaves the helper; this wrapper makes its failure stop SetUp
    // as well.
    ASSERT_NO_FATAL_FAILURE(AppBlockAlloc(320, 240));
    // The limits are filled in before GameVarsInit, which is given nothing else to take its sizes
    // from.
    Config &c = Game->config;
    c.layeredSpriteMax = 64;
    c.spriteDecompressionBufferSize = 1 << 16;
    c.explodMax = 32;
    c.sysExplodMax = 64;
    c.playerCache = 2;
    c.gameCoord[0] = 320;
    c.gameCoord[1] = 240;
    ASSERT_EQ(GameVarsInit(), 1) << Game->errorText;
    ASSERT_EQ(GameLoadBuiltInFonts(), 1);
    GameVars &g = *Game;
    g.engineVersion = g.compatVersion = kEngineVersion;
    g.match.appActive = 1;
    g.cmdLine.noJoy = 1;
    TextCopy(g.motif.motifDir, sizeof g.motif.motifDir, "data/");
    TextCopy(g.motif.motifFile, sizeof g.motif.motifFile, "system.def");
    // The order matters from here: the motif supplies the name of the select file, the roster
    // storage must exist before that file is read, and the characters are loaded once the file has
    // filled the roster.
    ASSERT_EQ(MotifLoad(), 1) << GameErrorText();
    ASSERT_TRUE(SelectRosterAlloc());
    ASSERT_TRUE(SelectDefLoad(g.selectInfo.selectFile)) << GameErrorText();
    ASSERT_EQ(SelectRosterLoad(), 1) << GameErrorText();
    ASSERT_TRUE(PrecacheInit(0));
    for (int side = 0; side < 2; side++)
      for (int m = 0; m < kSelectMembers; m++) g.selectInfo.cursorRow[side][m] = g.selectInfo.cursorColumn[side][m] = -1;
    for (auto &menu : g.selectInfo.teamMenus) menu.rememberedItem = -1;
    KeyMap &p1 = g.input.p1GameKeys, &p2 = g.input.p2GameKeys;
    // By slot: up, right, down, left, a, b, c, x, y, z, Start.
    const int keys1[] = {SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT, ',', '.', '/', 'l', ';', '\'', SDLK_RETURN};
    const int keys2[] = {'w', 'd', 's', 'a', 'f', 'g', 'h', 'r', 't', 'y', 'u'};
    for (int i = 0; i < 11; i++) {
      // Slot 0 is left out: the eleven keys of each table fill slots 1 to 11, so player 1's ',' is
      // the a button in slot 5 and Return is Start in slot 11.
      p1.slot[i + 1] = keys1[i];
      p2.slot[i + 1] = keys2[i];
    }
    ASSERT_EQ(InputKeyInit(), 1);
    InputMapInit();
    screenloop::Start();
  }

  void TearDown() override {
    onWait = nullptr;
    PrecacheLoadHookForTests = nullptr;
    TimerSetClock(nullptr);
    TimerInit();
    InputMapShutdown();
    InputKeyShutdown();
    // SetUp stops at its first failed ASSERT and TearDown still runs, so the game block may not
    // exist.
    if (Game) {
      // The precache job can still be loading a character. It is waited for before the cache and
      // the roster it may be using are released.
      PrecacheWait();
      CharCacheUnloadAll();
      free(Game->charList.roster);
      // The pointers are cleared after each free so that GameVarsFree below does not find released
      // memory through them.
      Game->charList.roster = nullptr;
      free(Game->charList.arcadeOrder);
      Game->charList.arcadeOrder = nullptr;
      free(Game->matchSetup.stages);
      Game->matchSetup.stages = nullptr;
      MotifFree();
      FightDefFree();
    }
    GameVarsFree();
    VideoShutdown();
    LogResetForTests();
    LibQuitRequested = 0;
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }

  const TeamMember &Member(int side, int lineup = 0, int member = 0) {
    return Game->team[side].lineups[lineup].members[member];
  }
};

// ============================================================================
// Palettes, cursor moves and programmes
// ============================================================================

TEST_F(SelectScreens, PalettePicksFallBackThroughTheFreePalettes) {
  // Bit n of the free mask stands for palette n. With 8 taken, a wish of 8 falls back to 8 - 6 =
  // 2. With palettes 0 to 4 free, a wish of 5 wraps round to 0. With 8 and 10 free, a wish of 2
  // ends at 10, not at 8, which lies six above it.
  struct Case {
    const char *name;
    int32_t freeMask;
    std::vector<int> wishes;
    std::vector<int> taken;
  };
  const Case cases[] = {
      {"a free wish is taken", 0xfff, {3}, {3}},
      {"a taken wish of 6 or more is reduced by 6", 0xfff & ~(1 << 8), {8}, {2}},
      {"two members asking for palette 1", 0xfff, {0, 0}, {0, 1}},
      {"the lower half wraps from 5 to 0", 0x03f & ~(1 << 5), {5}, {0}},
      {"free 8 and 10 give 10 for a wish of 2", (1 << 8) | (1 << 10), {2}, {10}},
      {"none free gives 0", 0, {4}, {0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Game->charList.roster[0].freePalMask = c.freeMask;
    // The wishes of a row share one mask and each pick takes its palette out of it, so the second
    // wish for 0 in {0, 0} is given 1.
    for (size_t i = 0; i < c.wishes.size(); i++) EXPECT_EQ(SelectPalettePick(0, c.wishes[i]), c.taken[i]);
  }
  Game->charList.roster[0].freePalMask = 1 << 4;
  EXPECT_EQ(SelectPalettePick(0, 4), 4);
  EXPECT_EQ(Game->charList.roster[0].freePalMask, 0) << "the palette taken leaves the free mask";
  // palMask lists the palettes a character has and freePalMask those still open. The reset copies
  // the first over the second: 0x155 is palettes 0, 2, 4, 6 and 8.
  Game->charList.roster[0].palMask = 0x155;
  SelectPaletteMasksReset();
  EXPECT_EQ(Game->charList.roster[0].freePalMask, 0x155);
  EXPECT_EQ(SelectPalettePick(-1, 3), 3) << "no roster entry: nothing to settle";
}

// A grid from rows of characters: 'C' a character (roster 0), 'R' random, '.' empty.
void GridFrom(std::vector<std::string> rows) {
  SelectInfo &si = Game->selectInfo;
  // The old grid goes first, while its size is still known, and the new one comes from calloc like
  // any grid that SelectGridFree may release later. The rows passed in must be of equal length,
  // because the width is taken from the first; cells are stored row by row.
  SelectGridFree(&si);
  si.rows = (int)rows.size();
  si.columns = (int)rows[0].size();
  si.grid = (SelectCell *)calloc((size_t)(si.rows * si.columns), sizeof(SelectCell));
  for (int r = 0; r < si.rows; r++)
    for (int c = 0; c < si.columns; c++)
      si.grid[r * si.columns + c].rosterIndex = rows[r][c] == 'C' ? 0 : rows[r][c] == 'R' ? kSelectCellRandom
                                                                                         : kSelectCellEmpty;
}

TEST_F(SelectScreens, CursorMovesOverGridsWrittenAsStrings) {
  // The four directions take the lowest bits and the buttons a, b, c, x, y, z follow from 0x10 to
  // 0x200. A confirmed button comes back as its index, 0 for a and 5 for z, and -1 means nothing
  // was confirmed.
  constexpr int kUp = 1, kRight = 2, kDown = 4, kLeft = 8, kA = 0x10, kZ = 0x200;
  struct Case {
    const char *name;
    std::vector<std::string> grid;
    int wrapping, moveOverEmpty;
    int column, row, bits;
    int endColumn, endRow, button;
  };
  // The move is made before the button is looked at. In "left and down in one call" the cursor
  // goes from 1,0 to 0,0, then to 0,1, and a confirms there. On an empty cell the button counts
  // for nothing, so the moveoveremptyboxes row ends at column 1 with -1. Where several buttons are
  // down, the bits 0x10, 0x40 and 0x80 are a, c and x, and x wins with 3.
  const Case cases[] = {
      {"right skips empty cells", {"C..C"}, 0, 0, 0, 0, kRight, 3, 0, -1},
      {"right wraps at the edge", {"C..C"}, 1, 0, 3, 0, kRight | kA, 0, 0, 0},
      {"without wrapping the edge keeps the cursor", {"C..C"}, 0, 0, 3, 0, kRight, 3, 0, -1},
      {"only non-empty cells to the left", {"CCC."}, 0, 0, 2, 0, kRight, 2, 0, -1},
      {"moveoveremptyboxes stops on an empty cell", {"C..C"}, 0, 1, 0, 0, kRight | kA, 1, 0, -1},
      {"up wraps to the last row", {"C.", "..", "CR"}, 1, 0, 0, 0, kUp | kZ, 0, 2, 5},
      {"down skips an empty row", {"C.", "..", "CR"}, 0, 0, 0, 0, kDown, 0, 2, -1},
      {"left and down in one call", {"RC", "CC"}, 0, 0, 1, 0, kLeft | kDown | kA, 0, 1, 0},
      {"the last button of a..z wins", {"C"}, 0, 0, 0, 0, kA | 0x40 | 0x80, 0, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridFrom(c.grid);
    Game->selectInfo.wrapping = c.wrapping;
    Game->selectInfo.moveOverEmptyBoxes = c.moveOverEmpty;
    int32_t column = c.column, row = c.row;
    EXPECT_EQ(SelectCursorMove(c.bits, 0, &column, &row, 0), c.button);
    EXPECT_EQ(column, c.endColumn);
    EXPECT_EQ(row, c.endRow);
  }
  GridFrom({"CC"});
  int32_t column = 0, row = 0;
  EXPECT_EQ(SelectCursorMove(kRight | kA, 1, &column, &row, 0), -1) << "another player's keys";
  EXPECT_EQ(column, 0);
  // The count is put back straight after the check, since the next calls need a roster that is not
  // empty.
  const int count = Game->charList.count;
  Game->charList.count = 0;
  EXPECT_EQ(SelectCursorMove(kA, 0, &column, &row, 0), -1) << "an empty roster";
  Game->charList.count = count;
  InputKeyState[SDLK_RETURN] = 1;  // player 1's Start held
  // The same z bit gave 5 in the table above; with Start held the button reported is 11.
  EXPECT_EQ(SelectCursorMove(kZ, 0, &column, &row, 0), 11);
  InputKeyState[SDLK_RETURN] = 0;
  // The grid is one row of two cells, so 7,7 is held at the last column and the only row, and the
  // button then confirms cell 1,0.
  column = row = 7;  // a remembered cell off the grid comes back inside first
  EXPECT_EQ(SelectCursorMove(kA, 0, &column, &row, 0), 0);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 0);
}

TEST_F(SelectScreens, ModeProgrammesAndMatchSetup) {
  // Step types per side (0 none, 1 menu, 2 choose, 3 assign, 4 stage, 5 end),
  // the choose and assign steps as side/mode/count/control.
  struct Case {
    int mode;
    const char *player, *other;
    int arcade, survival, matchType;
  };
  // In the team arcade row the player's side passes an empty step, opens its team menu, chooses
  // for side 1, opens a second menu, has side 0 assigned, and ends; the other side has the empty
  // step alone. The arcade and survival values are the player's side plus one, so side 1 gives 2
  // and 0 means the mode is not of that kind.
  const Case cases[] = {
      {kGameModeArcade, "0 2(1/0/1/0) 3(0/0/1/0) 5", "0", 2, 0, kMatchNormal},
      {kGameModeVersus, "0 2(1/0/1/0) 4 5", "0 2(0/0/1/0) 4 5", 0, 0, kMatchNormal},
      {kGameModeTeamArcade, "0 1 2(1/1/2/0) 1 3(0/1/2/2) 5", "0", 2, 0, kMatchNormal},
      {kGameModeTeamVersus, "0 1 2(1/1/2/0) 4 5", "0 1 2(0/1/2/0) 4 5", 0, 0, kMatchNormal},
      {kGameModeTeamCoop, "0 2(1/1/2/1) 1 3(0/1/2/2) 5", "0", 2, 0, kMatchNormal},
      {kGameModeSurvival, "0 1 2(1/1/2/0) 1 3(0/1/2/2) 4 5", "0", 0, 2, kMatchSurvival},
      {kGameModeSurvivalCoop, "0 2(1/1/2/1) 1 3(0/1/2/2) 4 5", "0", 0, 2, kMatchSurvival},
      {kGameModeTraining, "0 2(1/0/1/0) 2(0/0/1/0) 4 5", "0", 0, 0, kMatchTraining},
      {kGameModeWatch, "0 1 2(1/0/1/2) 1 2(0/0/1/2) 4 5", "0", 0, 0, kMatchWatch},
  };
  // Writes the steps as text, so a failed comparison prints the whole programme instead of a
  // single differing field. The four numbers in brackets are added for choose and assign steps
  // only.
  auto Describe = [](const SelectScreenState &s, int side) {
    std::string out;
    for (int i = 0; i < s.stepCount[side]; i++) {
      const SelectStep &st = s.steps[side][i];
      char word[48];
      if (st.type == kSelectStepChoose || st.type == kSelectStepAssign)
        std::snprintf(word, sizeof word, "%s%d(%d/%d/%d/%d)", i ? " " : "", st.type, st.teamSide, st.teamMode,
                      st.count, st.control);
      else
        std::snprintf(word, sizeof word, "%s%d", i ? " " : "", st.type);
      out += word;
    }
    return out;
  };
  static SelectScreenState state;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    state = SelectScreenState{};
    // An arbitrary value left in place beforehand, so a mode that does not set the match type is
    // noticed.
    Game->matchSetup.matchType = 9;
    SelectModeSetup(&state, c.mode, 1);  // the player is side 1, the other side 0
    EXPECT_EQ(Describe(state, 1), c.player);
    EXPECT_EQ(Describe(state, 0), c.other);
    EXPECT_EQ(Game->matchSetup.arcadeSide, c.arcade);
    EXPECT_EQ(Game->matchSetup.survivalSide, c.survival);
    EXPECT_EQ(Game->matchSetup.matchType, c.matchType);
    // Every menu writes into the step after it.
    for (int i = 0; i < state.stepCount[1]; i++)
      if (state.steps[1][i].type == kSelectStepTeamMenu) {
        // The team a menu settles is written into the step at target, so a step put between a menu
        // and its choose or assign step would break the programme.
        EXPECT_EQ(state.steps[1][i].target, i + 1);
      }
    if (c.mode == kGameModeTraining) {
      EXPECT_EQ(state.steps[1][2].inputSide, 1) << "the second member is picked with the player's keys";
    }
  }
}

TEST_F(SelectScreens, TeamLineupsAndTheTeamMenuItems) {
  Team team{};
  TeamInitLineups(&team, 1, 1, kTeamSimul, 2);
  EXPECT_EQ(team.lineupCount, 1);
  EXPECT_EQ(team.totalMembers, 2);
  // Members of a Simul team on side 1 count on in twos from 2: the first is player 2, the second
  // player 4.
  EXPECT_EQ(team.lineups[0].members[1].playerNo, 4);
  EXPECT_EQ(team.lineups[0].members[1].charIndex, -1);
  EXPECT_EQ(team.lineups[0].members[1].aiControlled, 1);
  EXPECT_EQ(team.lineups[0].members[0].inputSide, 1);

  static SelectScreenState state;
  state = SelectScreenState{};
  SelectModeSetup(&state, kGameModeSurvival, 0);
  Game->selectInfo.teamMenuWrapping = 0;
  // Step 3 of the survival programme is its second menu, the one for the opponents. Both menus of
  // the player are built into menus[0], so the reference taken next stays good when step 1's menu
  // is built over it.
  SelectTeamMenuBuild(&state, 0, 3);  // the opponents' menu: Single and Simul, from Single
  SelectTeamMenu &menu = state.menus[0];
  EXPECT_EQ(menu.count, 2);
  EXPECT_EQ(menu.displaySide, 1);
  EXPECT_EQ(SelectTeamMenuCursor(&menu, 1, -1), -1);
  EXPECT_EQ(menu.item, 0) << "no wrapping: up at the top stays";
  SelectTeamMenuBuild(&state, 0, 1);  // Single, Simul, Turns
  EXPECT_EQ(SelectTeamMenuCursor(&menu, 4, 1), -1);
  EXPECT_EQ(SelectTeamMenuCursor(&menu, 4, 1), -1);
  EXPECT_EQ(menu.items[menu.item].mode, kTeamTurns);
  // Turns starts at 2 members, so three presses of right go 3, 4 and 4 again. In the mirrored call
  // after them left has to raise as well: had it lowered the number, 3 would be found instead of
  // 4.
  SelectTeamMenuCursor(&menu, 2, 1);
  SelectTeamMenuCursor(&menu, 2, 1);
  SelectTeamMenuCursor(&menu, 2, 1);
  EXPECT_EQ(menu.items[2].value, 4) << "raised up to the maximum";
  SelectTeamMenuCursor(&menu, 8, -1);
  EXPECT_EQ(menu.items[2].value, 4) << "mirrored: left raises on side 1's half";
  // A confirmed menu returns the index of the chosen item; the moves before it returned -1.
  EXPECT_EQ(SelectTeamMenuCursor(&menu, 0x400, 1), 2);
}

// ============================================================================
// The select screen run
// ============================================================================

TEST_F(SelectScreens, VersusChoicesAndTheStageEndWithBothTeams) {
  // Side 1 picks ember with ',' (a), side 2 frost with 'g' (b), side 1 moves
  // to the first stage and confirms it.
  Plan({{4, ','}, {6, 'g'}, {8, SDLK_RIGHT}, {10, SDLK_RETURN}});
  ASSERT_EQ(SelectScreenRun(kGameModeVersus, 0), 1);
  const GameVars &g = *Game;
  EXPECT_EQ(g.team[0].lineupCount, 1);
  EXPECT_EQ(g.team[0].totalMembers, 1);
  EXPECT_EQ(Member(0).charIndex, 0);
  EXPECT_EQ(Member(0).playerNo, 1);
  // The keymap counts palettes from 1 and the members from 0, hence the - 1. Entry 0 belongs to
  // the a button with which side 1 confirmed.
  EXPECT_EQ(Member(0).palette, g.charList.roster[0].palKeymap[0] - 1);
  EXPECT_EQ(Member(0).aiControlled, 0);
  EXPECT_EQ(Member(1).charIndex, 1);
  EXPECT_EQ(Member(1).playerNo, 2);
  EXPECT_EQ(Member(1).inputSide, 1);
  // The run took side 2's palette out of the free mask. The mask is made full again so that the
  // pick below starts from the state the screen had and must arrive at the same palette.
  Game->charList.roster[1].freePalMask = g.charList.roster[1].palMask;
  EXPECT_EQ(Member(1).palette, SelectPalettePick(1, g.charList.roster[1].palKeymap[1] - 1)) << "b's keymap entry";
  EXPECT_STREQ(g.stageFile, "stages/demo.def");
  EXPECT_EQ(SelectScreenLastForTests->stageIndex, 0);
  EXPECT_EQ(g.selectInfo.cursorColumn[1][0], 1) << "the confirmed cell is remembered";
  // The fade-out ran to its end after both flashes went out.
  EXPECT_GT(waits, 20 + g.selectInfo.fadeOutTime);
}

TEST_F(SelectScreens, SideTwoConfirmingTheStageFirstEndsTheScreen) {
  // After its own pick side 1 presses nothing more: side 2 moves to the first stage with 'd' and
  // confirms it with 'f'.
  Plan({{4, ','}, {6, 'f'}, {8, 'd'}, {10, 'f'}});
  ASSERT_EQ(SelectScreenRun(kGameModeVersus, 0), 1);
  EXPECT_EQ(SelectScreenLastForTests->stageIndex, 0);
  EXPECT_EQ(SelectScreenLastForTests->stageConfirmed, 1);
  EXPECT_STREQ(Game->stageFile, "stages/demo.def");
}

// Team versus by keys: the line-ups and player numbers each team mode makes,
// and the cache limit raised to the members both sides need at once.
TEST_F(SelectScreens, TeamVersusLineupsPlayerNumbersAndTheCacheLimit) {
  using Lineups = std::vector<std::vector<int>>;  // player numbers by line-up and member
  struct Case {
    const char *name;
    std::vector<int> keys1, keys2;  // each side's keys, the menu's to the picks'
    int limit, limitAfter;
    Lineups side1, side2;
  };
  // Side 1 raises a menu with right, side 2 (its menu mirrored) with left.
  const std::vector<int> simul1 = {',', ',', ','}, simul2 = {'f', 'f', 'f'};
  // The menu opens on Simul with two members, so a Simul team needs one press for the menu and two
  // for the picks. For Turns of four, down reaches Turns, two rights raise 2 to 4, and five
  // presses confirm the menu and pick four characters.
  const std::vector<int> turns4 = {SDLK_DOWN, SDLK_RIGHT, SDLK_RIGHT, ',', ',', ',', ',', ','};
  const std::vector<int> turns3 = {'s', 'a', 'f', 'f', 'f', 'f'};
  // The limit counts characters fighting at the same time. Simul against Simul needs 2 + 2 = 4, so
  // a limit of 2 is raised to 4. In Turns each line-up holds one member, so 1 + 1 = 2 is enough
  // however long the teams are.
  const Case cases[] = {
      {"simul against simul", simul1, simul2, 2, 4, {{1, 3}}, {{2, 4}}},
      {"turns of four against turns of three", turns4, turns3, 2, 2, {{1}, {1}, {1}, {1}}, {{2}, {2}, {2}}},
      {"a larger limit stays", turns4, simul2, 5, 5, {{1}, {1}, {1}, {1}}, {{2, 4}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KeyPlan plan;
    int last = 0;
    // Side 1's keys fall on steps 4, 8, 12 and side 2's on 6, 10, 14, so their presses do not
    // share a step. The stage is confirmed four steps after side 1's last key. This works while
    // side 2 has no more keys than side 1; with one more, its last pick would come after that
    // press.
    for (size_t i = 0; i < c.keys1.size(); i++) plan.insert({last = 4 + 4 * (int)i, c.keys1[i]});
    for (size_t i = 0; i < c.keys2.size(); i++) plan.insert({6 + 4 * (int)i, c.keys2[i]});
    plan.insert({last + 4, ','});  // side 1 confirms the stage
    Plan(plan);
    waits = 0;
    SelectInfo &si = Game->selectInfo;
    // Each run remembers its menu items and cells. Without this reset the next row's keys would
    // start from another item or cell and build other teams.
    for (auto &menu : si.teamMenus) menu.rememberedItem = -1;
    for (int side = 0; side < 2; side++)
      for (int m = 0; m < kSelectMembers; m++) si.cursorRow[side][m] = si.cursorColumn[side][m] = -1;
    Game->config.playerCache = c.limit;
    ASSERT_EQ(SelectScreenRun(kGameModeTeamVersus, 0), 1);
    for (int side = 0; side < 2; side++) {
      const Team &team = Game->team[side];
      Lineups numbers;
      // The limits of 4 keep the reading in bounds should a count come out wrong; the comparison
      // then fails instead of the test running past the arrays.
      for (int l = 0; l < team.lineupCount && l < 4; l++) {
        numbers.emplace_back();
        for (int m = 0; m < team.lineups[l].memberCount && m < 4; m++)
          numbers.back().push_back(team.lineups[l].members[m].playerNo);
      }
      EXPECT_EQ(numbers, side ? c.side2 : c.side1) << "side " << side + 1;
    }
    EXPECT_EQ(Game->config.playerCache, c.limitAfter);
    // Gives back the palettes this row's members took, so the next row starts with full masks.
    SelectPaletteMasksReset();
  }
}

TEST_F(SelectScreens, EscAndAnyKeyInAttractBackOut) {
  Plan({{4, ','}, {6, SDLK_ESCAPE}});
  // A marker: it must still be there after Escape, which shows that leaving the screen writes no
  // stage.
  TextCopy(Game->stageFile, sizeof Game->stageFile, "kept");
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  EXPECT_STREQ(Game->stageFile, "kept");
  EXPECT_EQ(Game->team[0].totalMembers, 0) << "the working teams are not copied";
  Game->match.demoMode = 1;
  waits = 0;
  // The key q is in neither player's key map, so it is the "any key" of the attract mode that ends
  // the screen. It is pushed at wait 10, and the limit of 12 allows the frame or two needed to
  // take it in.
  Plan({{5, 'q'}});
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  EXPECT_LE(waits, 12);
  Game->match.demoMode = 0;
}

TEST_F(SelectScreens, TheComputerConfirmsTheTeamMenuAtTick300) {
  Game->runFlags.stressTest = 1;
  int confirmedAt = -1;
  // No keys are planned; the hook only notes the first wait at which side 1 has passed its team
  // menu. The pointer is tested first because the screen's state may not exist yet at an early
  // wait.
  Plan({}, [&](int wait) {
    const SelectScreenState *s = SelectScreenLastForTests;
    if (confirmedAt < 0 && s && s->stepIndex[0] >= 2) confirmedAt = wait;
  });
  ASSERT_EQ(SelectScreenRun(kGameModeTeamArcade, 0), 1);
  // Step 0 passes at once, the menu then counts from tick 0: the next step
  // is reached in the tick its counter reaches 300 (frame 300, whose wait
  // is the 300th: the first frame is due at once).
  EXPECT_EQ(confirmedAt, 300);
  EXPECT_EQ(Game->selectInfo.cellRandomSwitchTime, 6);
  const Team &mine = Game->team[0];
  EXPECT_GE(mine.totalMembers, 1);
  EXPECT_EQ(Member(0).aiControlled, mine.lineups[0].teamMode == kTeamSimul ? 0 : Member(0).aiControlled);
  EXPECT_EQ(Game->team[1].lineups[0].members[0].charIndex, -1) << "the opponents are assigned, not chosen";
  Game->runFlags.stressTest = 0;
}

TEST_F(SelectScreens, BackingOutWaitsForThePrecacheJob) {
  // SetUp started the precache with 0; it is started again with 1 here so that the pick hands its
  // character to a job in the background.
  ASSERT_TRUE(PrecacheInit(1));
  static std::atomic<int> loading{0};
  loading = 0;
  // The hook is a plain function pointer that the job calls on another thread, so it can reach
  // nothing but static data, and that has to be atomic. Escape is planned one step after the pick,
  // well within the 200 ms the load is made to last.
  PrecacheLoadHookForTests = [](int) {
    loading = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    loading = 2;
  };
  Plan({{4, ','}, {5, SDLK_ESCAPE}});
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  EXPECT_EQ(Game->precache.jobActive, 0);
  // A value of 1 would mean that the screen returned in the middle of the load. Both 0, no load
  // begun, and 2, load finished, pass.
  EXPECT_NE(loading.load(), 1) << "the job ran to its end before the screen returned";
}

// ============================================================================
// Versus and victory screens
// ============================================================================

void SetTeam(int side, std::vector<int> roster) {
  Team &t = Game->team[side];
  // Clears the team first, so line-ups and members of an earlier run do not show through. Only the
  // character indices are set, all in a single line-up.
  t = Team{};
  t.lineupCount = 1;
  t.totalMembers = (int)roster.size();
  t.lineups[0].memberCount = (int)roster.size();
  for (size_t i = 0; i < roster.size(); i++) t.lineups[0].members[i].charIndex = roster[i];
}

TEST_F(SelectScreens, VersusTimingAndTheSkippingButton) {
  MotifVsScreen &vs = Game->vsScreen;
  vs.time = 150;
  vs.fadeInTime = vs.fadeOutTime = 0;
  SetTeam(0, {0});
  SetTeam(1, {1});
  EXPECT_EQ(VersusScreenRun(), 1);
  // A time of 150 with no fades gives 152 frames, counted as the waits plus the first frame, which
  // is drawn without waiting.
  EXPECT_EQ(waits + 1, 152) << "frames: the first is due at once, every later one waits";
  vs.fadeInTime = 10;
  vs.fadeOutTime = 20;
  waits = 0;
  // The button comes at step 20, which is wait 40, after the fade-in of 10. The fade-out of 20
  // must still run in full, so the screen lasts at least 60 waits but ends before the 152 of the
  // untouched run.
  Plan({{20, ','}});
  EXPECT_EQ(VersusScreenRun(), 1);
  EXPECT_LT(waits, 152);
  EXPECT_GE(waits, 40 + 20);
  waits = 0;
  Plan({{3, SDLK_ESCAPE}});
  EXPECT_EQ(VersusScreenRun(), 0);
}

TEST_F(SelectScreens, VersusNamesPortraitsAndTheMatchText) {
  MotifVsScreen &vs = Game->vsScreen;
  vs.time = 4;
  SetTeam(0, {0, 1, 0});  // three members: neither portrait nor names
  SetTeam(1, {1});
  Game->matchSetup.arcadeSide = 1;
  Game->match.matchNo = 3;
  // Only %i is replaced, by match number 3. That %s and %n come out unchanged shows that the
  // motif's text is not handed to a printf function as its format, where they would read or write
  // through arguments that were not passed.
  TextCopy(vs.match.text, sizeof vs.match.text, "%s%n%i");
  FontRecorder fonts;
  EXPECT_EQ(VersusScreenRun(), 1);
  EXPECT_TRUE(fonts.Drew("%s%n3"));
  EXPECT_TRUE(fonts.Drew(Game->selectInfo.grid[1].displayName));
  EXPECT_FALSE(fonts.Drew(Game->selectInfo.grid[0].displayName)) << "a team of three shows no names";
  EXPECT_EQ(vs.match.textRef, nullptr);
  Game->matchSetup.arcadeSide = 0;
  // A second recorder, so that the match text drawn in the first run is not found again for this
  // one.
  FontRecorder versus;
  EXPECT_EQ(VersusScreenRun(), 1);
  EXPECT_FALSE(versus.Drew("%s%n3")) << "no match text outside arcade modes";
}

TEST_F(SelectScreens, VictoryDisabledOrWithoutAWinnerDrawsNothing) {
  Game->victoryScreen.enabled = 0;
  Game->match.matchWinner = 1;
  EXPECT_EQ(VictoryScreenRun(), 1);
  // No wait means that not even one frame was run. The return value is 1 as after a full showing,
  // so the caller goes on in the same way.
  EXPECT_EQ(waits, 0);
  Game->victoryScreen.enabled = 1;
  Game->match.matchWinner = 0;
  EXPECT_EQ(VictoryScreenRun(), 1);
  EXPECT_EQ(waits, 0);
}

TEST_F(SelectScreens, VictoryWithoutItsPortraitFallsBackWithOneInfoLine) {
  MotifVictoryScreen &vic = Game->victoryScreen;
  vic.enabled = 1;
  vic.time = 5;
  vic.winner.portrait.kind = kElemSprite;
  vic.winner.portrait.ref = 9000;
  vic.winner.portrait.subRef = 7;  // no character has it
  // The winner counts from 1, so 2 is the team with index 1 that is filled in next; 0 stands for
  // no winner.
  Game->match.matchWinner = 2;
  SetTeam(1, {1});
  TextCopy(Game->victoryQuote, sizeof Game->victoryQuote, "Cold wins.");
  FontRecorder fonts;
  EXPECT_EQ(VictoryScreenRun(), 1);
  EXPECT_TRUE(fonts.Drew("Cold wins."));
  EXPECT_TRUE(fonts.Drew(Game->selectInfo.grid[1].displayName));
  int lines = 0;
  const Clipboard *ring = Game->debugText;
  for (int i = 0; i < ring->lineCount; i++)
    if (strstr(ring->lines[i], "has no victory portrait. Using 9000,1.")) lines++;
  // The screen runs for several frames, and a single line shows that the missing portrait is
  // looked up and reported once, not at each drawing.
  EXPECT_EQ(lines, 1);
}

// A roster of one character beside a random-select cell.
class SelectOneCharacter : public SelectScreens {
  void EditGame() override {
    // Replaces the select file of the copied game before SetUp loads it, leaving ember in cell 0
    // and the random cell at 1, with frost out of the roster.
    std::ofstream(game + "/data/select.def") << "[Characters]\nember, stages/demo.def\nrandomselect\n"
                                                "[ExtraStages]\n[Options]\narcade.maxmatches = 1\n";
  }
};

TEST_F(SelectOneCharacter, RandomSelectAndTheComputerKeepToTheOneCharacter) {
  ASSERT_EQ(Game->charList.count, 1);
  // Player 1 walks onto the random cell and confirms what it shows.
  Plan({{3, SDLK_RIGHT}, {20, ','}, {24, 'a'}, {26, 'f'}, {28, SDLK_RETURN}});
  ASSERT_EQ(SelectScreenRun(kGameModeVersus, 0), 1);
  EXPECT_EQ(Member(0).charIndex, 0);
  EXPECT_EQ(Member(1).charIndex, 0);
  // Side 1's pick took its palette out of the shared free mask, so side 2's pick of the same
  // character has to fall back to another.
  EXPECT_NE(Member(0).palette, Member(1).palette) << "one character, two palettes";
  Game->runFlags.stressTest = 1;
  waits = 0;
  // An empty plan replaces the first run's keys, which would otherwise be pushed again; the
  // computer then makes both choices by itself.
  Plan({});
  ASSERT_EQ(SelectScreenRun(kGameModeVersus, 0), 1);
  EXPECT_EQ(Member(0).charIndex, 0);
  EXPECT_EQ(Member(1).charIndex, 0);
  Game->runFlags.stressTest = 0;
}

}  // namespace

namespace {

// ============================================================================
// Select screen drawing, read back from F12 screenshots
// ============================================================================

struct Shot {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // r, g, b of a pixel.
  std::vector<int> At(int x, int y) const {
    // Four bytes per pixel, row after row from the top: in an image 320 wide, the pixel 1,1 starts
    // at (320 + 1) * 4 = 1284. The coordinates are not checked, so they must lie inside the shot.
    const size_t i = ((size_t)y * (size_t)w + (size_t)x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // Every pixel of the rectangle (inclusive) passes the test.
  bool All(int x1, int y1, int x2, int y2, bool (*test)(const std::vector<int> &)) const {
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++)
        if (!test(At(x, y))) return false;
    return true;
  }
  // The top arm of a cursor on cell 0 or 1, drawn over everything else: all
  // of its pixels pass the test.
  bool Cursor(int cell, bool (*test)(const std::vector<int> &)) const {
    // The cells start at 88,148 and repeat every 27 + 2 = 29 pixels, and a cursor's axis at 1,1
    // moves it one pixel up and left. Its top row is therefore y 147, starting at x 87 for cell 0
    // and x 116 for cell 1.
    const int x = 87 + 29 * cell;
    return All(x, 147, x + 8, 147, test);
  }
  // The mean colour of the rectangle (inclusive).
  std::vector<int> Mean(int x1, int y1, int x2, int y2) const {
    std::vector<int> sum = {0, 0, 0};
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++)
        for (int k = 0; k < 3; k++) sum[(size_t)k] += At(x, y)[(size_t)k];
    // Both corners belong to the rectangle, hence the + 1 on each side. Big1 covers 71 * 81 = 5751
    // pixels, so a few odd ones barely move the mean.
    const int n = (x2 - x1 + 1) * (y2 - y1 + 1);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
  }
  // Side 1's big portrait, side 2's and the small ones of cells 0 and 1.
  std::vector<int> Big1() const { return Mean(30, 40, 100, 120); }
  std::vector<int> Big2() const { return Mean(202, 40, 272, 120); }
  std::vector<int> Cell0() const { return Mean(90, 150, 112, 172); }
  // The same window as Cell0 moved right by one cell, 29 pixels, and kept inside the cell so that
  // the cursor's frame is left out.
  std::vector<int> Cell1() const { return Mean(119, 150, 141, 172); }
};

class SelectDrawing : public SelectScreens {
 protected:
  // Reads the screenshots from the working directory, counting up from 000 until a number is
  // absent. Tests set GameScreenshotCounter to 0 before the run for this reason: a higher start
  // would give an empty list.
  std::vector<Shot> Shots() {
    std::vector<Shot> shots;
    for (int n = 0;; n++) {
      char name[32];
      std::snprintf(name, sizeof name, "korva%03i.png", n);
      if (!std::filesystem::exists(name)) break;
      Shot s;
      s.rgba = TestPngReadRgba(name, s.w, s.h);
      shots.push_back(s);
    }
    return shots;
  }
};

std::string Rgb(const std::vector<int> &c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}
bool Amber(const std::vector<int> &c) { return c[0] > 150 && c[1] > 80 && c[0] > c[2] + 80; }
bool Crimson(const std::vector<int> &c) { return c[0] > 120 && c[1] < 90 && c[0] > c[2] + 40; }
// The demo characters' portraits: ember's reds and ambers, frost's blues.
bool Warm(const std::vector<int> &c) { return c[0] > c[2] + 20; }
// Warm and Cool each ask for a lead of more than 20 between red and blue, so a grey or nearly
// neutral area passes neither and a missing portrait is not taken for either character.
bool Cool(const std::vector<int> &c) { return c[2] > c[0] + 20; }
bool Dark(const std::vector<int> &c) { return c[0] < 90 && c[1] < 90 && c[2] < 140; }

// The demo layout: grid at 88,148, cells 27 + 2 apart; cursors 29 wide with
// their axis at 1,1; side 1's big portrait from 18,24, side 2's mirrored
// from 302,24; the names under them.
TEST_F(SelectDrawing, CellsCursorsPortraitsAndNamesWhereTheOrderPutsThem) {
  GameScreenshotCounter = 0;
  // F12 comes at wait 40, long after the screen has opened, and Escape two steps later, so the
  // shot is taken before the screen is left.
  Plan({{20, SDLK_F12}, {22, SDLK_ESCAPE}});
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  std::vector<Shot> shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  const Shot &a = shots[0];
  ASSERT_EQ(a.w, 320);
  EXPECT_TRUE(Warm(a.Big1())) << "ember's big portrait: " << Rgb(a.Big1());
  EXPECT_TRUE(Cool(a.Big2())) << "frost's big portrait: " << Rgb(a.Big2());
  EXPECT_TRUE(a.Cursor(0, Amber)) << "side 1's cursor on cell 0";
  EXPECT_FALSE(a.Cursor(0, Crimson));
  EXPECT_TRUE(a.Cursor(1, Crimson)) << "side 2's cursor on cell 1";
  EXPECT_TRUE(Warm(a.Cell0())) << "ember's small portrait in its cell: " << Rgb(a.Cell0());
  EXPECT_TRUE(Cool(a.Cell1())) << "frost's small portrait: " << Rgb(a.Cell1());
  // Both points lie in the fifth cell of the second row, which starts at 88 + 4 * 29 = 204 and 148
  // + 29 = 177. The first is on its left edge, the second 11 pixels in, so equal colours would
  // mean that no box was drawn.
  const std::vector<int> emptyEdge = a.At(204, 190), emptyInside = a.At(215, 190);
  EXPECT_NE(emptyEdge, emptyInside) << "an empty cell shows its box: " << Rgb(emptyEdge);

  // Names, recorded where each side's name offset puts them.
  FontRecorder fonts;
  waits = 0;
  Plan({{6, SDLK_ESCAPE}});
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  const std::vector<FontCall> ember = fonts.Find(Game->selectInfo.grid[0].displayName);
  const std::vector<FontCall> frost = fonts.Find(Game->selectInfo.grid[1].displayName);
  ASSERT_FALSE(ember.empty());
  ASSERT_FALSE(frost.empty());
  EXPECT_EQ(ember[0].x, 18.0f);
  EXPECT_EQ(ember[0].y, 140.0f);
  EXPECT_EQ(frost[0].x, 302.0f);
  EXPECT_TRUE(fonts.Drew("Versus Mode"));
}

// SelectBG and VersusBG move once a frame, drawn or skipped: with a fixed
// frame skip of 3 only one frame in four is drawn, and each background still
// steps on all of them.
TEST_F(SelectDrawing, BackgroundsStepOnEveryFrameWhileFramesAreSkipped) {
  BGSet *select = Game->motif.backgrounds[kMotifBGSelect], *versus = Game->motif.backgrounds[kMotifBGVersus];
  ASSERT_NE(select, nullptr);
  ASSERT_NE(versus, nullptr);
  Game->vsScreen.time = 120;
  Game->vsScreen.fadeInTime = Game->vsScreen.fadeOutTime = 0;
  SetTeam(0, {0});
  SetTeam(1, {1});
  for (int frameSkip : {0, 3}) {
    SCOPED_TRACE("frameSkip " + std::to_string(frameSkip));
    Game->runtime.frameSkip = frameSkip;
    int drawn = 0;
    // The hook runs once per wait and counts the frames whose drawing is not skipped. The very
    // first frame has no wait and is missed, so the counts below are compared with the waits and
    // not with the frames.
    const auto countDrawn = [&drawn](int) { drawn += Game->runtime.skipDraw ? 0 : 1; };
    // Frames drawn among those waited for: all, or one in four.
    const auto drawnOf = [frameSkip](int waited) { return frameSkip ? waited / 4.0 : waited; };
    waits = 0;
    Plan({{60, SDLK_ESCAPE}}, countDrawn);
    EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
    const int frames = SelectScreenLastForTests->frame;
    EXPECT_EQ(frames, waits + 1) << "the first frame is due at once";
    EXPECT_EQ(select->time, frames);
    // Escape at step 60 is wait 120, so with a frame skip of 3 about 30 drawn frames are expected.
    // The tolerance of 1 covers a run that ends inside a group of four.
    EXPECT_NEAR(drawn, drawnOf(waits), 1.0);

    waits = drawn = 0;
    Plan({}, countDrawn);
    EXPECT_EQ(VersusScreenRun(), 1);
    // The background's time equals the frames of this one run, so it starts again from 0 each time
    // the screen is entered.
    EXPECT_EQ(versus->time, waits + 1);
    EXPECT_NEAR(drawn, drawnOf(waits), 1.0);
  }
  Game->runtime.frameSkip = kFrameSkipAuto;
}

TEST_F(SelectDrawing, TwoCursorsOnOneCellTakeTurnsEveryFourTicks) {
  GameScreenshotCounter = 0;
  // Side 2 steps left onto ember; shots four frames apart, then two more.
  Plan({{10, 'a'}, {20, SDLK_F12}, {22, SDLK_F12}, {24, SDLK_F12}, {26, SDLK_ESCAPE}});
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  std::vector<Shot> shots = Shots();
  ASSERT_EQ(shots.size(), 3u);
  auto side1 = [](const Shot &s) { return s.Cursor(0, Amber); };
  auto side2 = [](const Shot &s) { return s.Cursor(0, Crimson); };
  // Which cursor shows first depends on the tick of the first shot, so either order is accepted as
  // long as the two shots differ. The shots are two steps, or four frames, apart.
  EXPECT_TRUE((side1(shots[0]) && side2(shots[1])) || (side2(shots[0]) && side1(shots[1])));
  EXPECT_EQ(side1(shots[0]), side1(shots[2])) << "eight frames on, the same cursor shows";
  EXPECT_FALSE(shots[0].Cursor(1, Crimson)) << "cell 1 has no cursor now";
  EXPECT_TRUE(Warm(shots[0].Big2())) << "side 2's big portrait follows its cursor";
}

TEST_F(SelectDrawing, NoBigPortraitForACellLackingIt) {
  GameScreenshotCounter = 0;
  SelectCell &cell = Game->selectInfo.grid[0];
  SprArchive *portraits = cell.portraits;
  cell.portraits = Game->motif.sprites;  // holds no 9000 sprites
  Plan({{20, SDLK_F12}, {22, SDLK_ESCAPE}});
  EXPECT_EQ(SelectScreenRun(kGameModeVersus, 0), 0);
  // Put back before any check that can end the test early. Otherwise the teardown would find the
  // motif's sprites in the cell as well, and the cell's own archive would be lost.
  cell.portraits = portraits;
  std::vector<Shot> shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  // The point 60,70 lies in the middle of side 1's portrait area, so a dark colour there is the
  // background showing through.
  EXPECT_TRUE(Dark(shots[0].At(60, 70))) << Rgb(shots[0].At(60, 70));
  EXPECT_TRUE(Cool(shots[0].Big2())) << "side 2's portrait stays";
  EXPECT_TRUE(shots[0].Cursor(0, Amber)) << "the cursor is drawn as ever";
}

}  // namespace
