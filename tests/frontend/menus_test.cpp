// The title menu, the options menu and the key configuration under the dummy
// drivers, driven by key events pushed between frames and read back through
// the recording font and the records they change.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "tests/app/app_test_util.h"
#include "tests/support/fontrecord.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using namespace screenloop;

// Presses and releases at given steps, a step being two waits: each frame
// takes one event of the queues, so a press and its release need two frames.
// -1 as a key closes the window; kPressOnly marks a press without release.
constexpr int kPressOnly = 0x10000;
using KeyPlan = std::multimap<int, int>;
void Plan(const KeyPlan &plan, std::function<void(int)> extra = nullptr) {
  onWait = [plan, extra](int wait) {
    if (wait % 2) return;
    const int step = wait / 2;
    auto [from, to] = plan.equal_range(step);
    for (auto it = from; it != to; ++it) {
      if (it->second == -1) {
        LibQuitRequested = 1;
      } else {
        PushKey(it->second & ~kPressOnly, true);
        if (!(it->second & kPressOnly)) PushKey(it->second, false);
      }
    }
    if (extra) extra(step);
  };
}

const char kConfig[] =
    "[Options]\nDifficulty = 4\nLife = 100\nTime = 99\nGameSpeed = 0\nWavVolume = 50\nMidiVolume = 50\n"
    "motif = data/system.def\nTeam.1VS2Life = 150\nTeam.LoseOnKO = 0\n[Input]\nP1.Joystick.type = 0\n"
    "P2.Joystick.type = 0\n";

class Menus : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};

  static void SetUpTestSuite() {
    static const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0 && VideoSetMode(1, 320, 240, 16, 0) == 1;
    ASSERT_TRUE(opened) << SDL_GetError();
  }

  void SetUp() override {
    LogResetForTests();
    TitleMenuResetForTests();
    ASSERT_EQ(VideoInit(), 1);
    ASSERT_NO_FATAL_FAILURE(AppBlockAlloc(320, 240));
    Config &c = Game->config;
    c.gameCoord[0] = 320;
    c.gameCoord[1] = 240;
    ASSERT_EQ(GameVarsInit(), 1) << Game->errorText;
    GameVars &g = *Game;
    g.match.appActive = 1;
    g.cmdLine.noJoy = 1;
    g.motif.coord.width = 320;
    g.motif.coord.height = 240;
    g.motif.coord.scaleX = g.motif.coord.scaleY = 1.0f;
    MotifTitleInfo &ti = g.titleInfo;
    ti.fadeInTime = ti.fadeOutTime = 4;
    ti.menuPosX = 160;
    ti.menuPosY = 100;
    ti.itemSpacingY = 13;
    ti.visibleItems = 5;
    ti.itemFont.align = ti.activeItemFont.align = kFontAlignCentre;
    const char *names[] = {"Arcade", "VS Mode", "Team Arcade", "Team Versus", "Team Co-op", "Survival",
                           "Survival Co-op", "Training", "Watch", "Options", "Exit"};
    for (int i = 0; i < kTitleItemCount; i++) TextCopy(ti.itemNames[i], kTitleItemNameSize, names[i]);
    g.match.demo.titleWaitTime = -1;
    SndPair none{-1, 0};
    ti.cursorMoveSnd = ti.cursorDoneSnd = ti.cancelSnd = none;
    g.optionInfo.cursorMoveSnd = g.optionInfo.cursorDoneSnd = g.optionInfo.cancelSnd = none;
    OptionsSetDefaults();
    g.options.team1VS2Life = 150;
    KeyMap &p1 = g.input.p1GameKeys, &p2 = g.input.p2GameKeys;
    p1.slot[kKeySlotJump] = SDLK_UP;
    p1.slot[kKeySlotCrouch] = SDLK_DOWN;
    p1.slot[kKeySlotLeft] = SDLK_LEFT;
    p1.slot[kKeySlotRight] = SDLK_RIGHT;
    p1.slot[kKeySlotA] = 'a';
    p1.slot[kKeySlotStart] = SDLK_RETURN;
    p2.slot[kKeySlotJump] = 'w';
    p2.slot[kKeySlotCrouch] = 's';
    p2.slot[kKeySlotLeft] = 'j';
    p2.slot[kKeySlotRight] = 'l';
    p2.slot[kKeySlotA] = 'f';
    ASSERT_EQ(InputKeyInit(), 1);
    InputMapInit();
    screenloop::Start();
  }

  void TearDown() override {
    onWait = nullptr;
    TimerSetClock(nullptr);
    TimerInit();
    InputMapShutdown();
    InputKeyShutdown();
    if (Game) {
      free(Game->charList.roster);  // the roster of Roster(), which the block does not own
      Game->charList.roster = nullptr;
    }
    GameVarsFree();
    VideoShutdown();
    LogResetForTests();
    LibQuitRequested = 0;
  }

  std::string Log() const { return TestReadFile(dir.File("korva.log")); }
  // A roster of n entries (their contents are not read here).
  void Roster(int n) {
    Game->charList.roster = (CharInfo *)UtilCalloc(32, sizeof(CharInfo));
    Game->charList.capacity = 32;
    Game->charList.count = n;
  }
};

// ============================================================================
// Title menu
// ============================================================================

TEST_F(Menus, TitleWithoutVisibleItemsStartsAttractOrLeaves) {
  for (int rosterSize : {1, 0}) {
    SCOPED_TRACE(rosterSize);
    if (rosterSize) Roster(rosterSize);
    else Game->charList.count = 0;
    for (auto &name : Game->titleInfo.itemNames) name[0] = 0;
    Game->match.demoFightTicks = 77;
    waits = 0;
    TitleMenuRun();
    EXPECT_EQ(waits, 0) << "no frame is drawn";
    EXPECT_EQ(Game->matchSetup.gameMode, rosterSize ? kGameModeVersus : kGameModeExit);
    EXPECT_EQ(Game->match.demoMode, rosterSize ? 1 : 0);
    if (rosterSize) {
      EXPECT_EQ(Game->match.demoFightTicks, 0);
    }
    Game->match.demoMode = 0;
  }
}

TEST_F(Menus, TitleWrapsOverHiddenItemsAndTakesTheChooser) {
  Game->titleInfo.itemNames[kGameModeExit][0] = 0;  // hidden: up from Arcade lands on Options' neighbour
  Game->titleInfo.itemNames[kGameModeOptions][0] = 0;
  Plan({{6, SDLK_UP}, {8, 'f'}});
  TitleMenuRun();
  EXPECT_EQ(Game->matchSetup.gameMode, kGameModeWatch);
  EXPECT_EQ(Game->matchSetup.chooser, 1);
  // The next title starts on the mode chosen; down from the last item wraps to the first.
  waits = 0;
  Plan({{6, SDLK_DOWN}, {8, SDLK_RETURN}});
  TitleMenuRun();
  EXPECT_EQ(Game->matchSetup.gameMode, kGameModeArcade);
  EXPECT_EQ(Game->matchSetup.chooser, 0);
}

TEST_F(Menus, TitleTimesOutIntoAttractOnlyWithAWaitTimeAndARoster) {
  Roster(2);
  Game->match.demo.titleWaitTime = 10;
  TitleMenuRun();
  EXPECT_EQ(Game->matchSetup.gameMode, kGameModeVersus);
  EXPECT_EQ(Game->match.demoMode, 1);
  EXPECT_LT(waits, 40);
  // After attract the title starts on Arcade; with -1 it waits for ever,
  // and Esc still fades out.
  Game->match.demo.titleWaitTime = -1;
  waits = 0;
  int escAt = 400;
  FontRecorder rec;
  Plan({{escAt, SDLK_ESCAPE}});
  TitleMenuRun();
  EXPECT_EQ(Game->matchSetup.gameMode, kGameModeExit);
  EXPECT_EQ(Game->match.demoMode, 0);
  EXPECT_GE(waits, 2 * escAt + Game->titleInfo.fadeOutTime);
  ASSERT_TRUE(rec.Drew("Arcade"));
}

// Long fades: a quit request (-1) leaves the title on the frame that sees it;
// Esc during the fade-in fades out from the brightness reached, never
// brighter, rather than after the whole fade-in.
TEST_F(Menus, QuitLeavesTheTitleAtOnceInAnyFadeAndEscTurnsTheFadeInAround) {
  struct Case {
    const char *name;
    int fadeIn, fadeOut;
    KeyPlan plan;
    int mostWaits;
  } cases[] = {
      {"quit in the fade-in", 3000, 4, {{5, -1}}, 2 * 5 + 1},
      {"quit in the fade-out", 4, 3000, {{6, SDLK_RETURN}, {12, -1}}, 2 * 12 + 1},
      // Half faded in at wait 20: half of the fade-out is left.
      {"Esc in the fade-in", 40, 100, {{10, SDLK_ESCAPE}}, 2 * 10 + 50 + 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Game->titleInfo.fadeInTime = c.fadeIn;
    Game->titleInfo.fadeOutTime = c.fadeOut;
    waits = 0;
    std::vector<int> muls;
    Plan(c.plan);
    onWait = [planned = onWait, &muls](int wait) {
      planned(wait);
      muls.push_back(PalGlobal->current.mulR);
    };
    TitleMenuRun();
    LibQuitRequested = 0;
    EXPECT_EQ(Game->matchSetup.gameMode, kGameModeExit);
    EXPECT_LE(waits, c.mostWaits);
    if (c.plan.begin()->second == SDLK_ESCAPE) {
      ASSERT_GT(muls.size(), 22u);
      EXPECT_NEAR(muls[21], 128, 8);
      for (size_t i = 22; i < muls.size(); i++) EXPECT_LE(muls[i], muls[i - 1]) << i;
      EXPECT_EQ(muls.back(), 0);
    }
  }
}

// Moving through the menu is activity: arrow presses closer together than
// the wait time hold the attract fight off, the left and right arrows too.
TEST_F(Menus, ArrowPressesHoldOffTheAttractFight) {
  Roster(2);
  Game->match.demo.titleWaitTime = 10;
  for (int key : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) {
    SCOPED_TRACE(key);
    KeyPlan plan;
    for (int step = 2; step < 60; step += 3) plan.insert({step, key});
    plan.insert({62, SDLK_ESCAPE});
    Plan(plan);
    waits = 0;
    TitleMenuRun();
    EXPECT_EQ(Game->matchSetup.gameMode, kGameModeExit);
    EXPECT_EQ(Game->match.demoMode, 0);
    EXPECT_GE(waits, 2 * 62);
    Game->match.demoMode = 0;
  }
}

TEST_F(Menus, FirstRunOpensTheInformationBoxOnTheFirstTitleOnly) {
  Game->config.firstRun = 1;
  for (int title = 0; title < 2; title++) {
    SCOPED_TRACE(title);
    FontRecorder rec;
    Plan({{20, SDLK_ESCAPE}});
    waits = 0;
    TitleMenuRun();
    // The box's lines, in the order they are drawn: the version, then the
    // line naming the one key the box answers. No line offers Esc, which
    // would leave the program.
    std::vector<std::string> box;
    bool inBox = false;
    for (const FontCall &c : rec.calls) {
      if (c.text.find("K.O.R.V.A version") != std::string::npos) inBox = true;
      if (inBox && c.text.find("Press F1 for info") != std::string::npos) break;
      if (inBox) box.push_back(c.text);
    }
    EXPECT_EQ(!box.empty(), title == 0);
    if (title != 0) continue;
    ASSERT_GE(box.size(), 2u);
    EXPECT_EQ(box[1], "Press F1 to close this box.");
    for (const std::string &line : box) EXPECT_EQ(line.find("Esc"), std::string::npos) << line;
  }
}

TEST_F(Menus, OptionsReturnToTheTitleWithANewFadeIn) {
  // Up twice from Arcade: Exit, then Options.
  FontRecorder rec;
  Plan({{6, SDLK_UP}, {8, SDLK_UP}, {10, SDLK_RETURN}, {20, SDLK_ESCAPE}, {40, SDLK_ESCAPE}});
  TitleMenuRun();
  EXPECT_EQ(Game->matchSetup.gameMode, kGameModeExit);
  std::string log = Log();
  size_t options = log.find("Options Screen\n"), back = log.find("Return from Options Screen\n");
  ASSERT_NE(options, std::string::npos) << log;
  ASSERT_NE(back, std::string::npos) << log;
  EXPECT_TRUE(rec.Drew("OPTIONS"));
  EXPECT_GE(waits, 2 * 40 + Game->titleInfo.fadeOutTime) << "the title went on after the options";
}

// ============================================================================
// Options menu
// ============================================================================

TEST_F(Menus, TimeLimitStepsBothWays) {
  Game->options.time = 20;
  std::vector<int> seen;
  KeyPlan plan{{2, SDLK_DOWN}, {3, SDLK_DOWN}};
  for (int i = 0; i < 6; i++) plan.insert({5 + i, SDLK_RIGHT});
  for (int i = 0; i < 6; i++) plan.insert({11 + i, SDLK_LEFT});
  plan.insert({18, SDLK_ESCAPE});
  Plan(plan, [&seen](int wait) {
    if (wait >= 6 && wait <= 17) seen.push_back(Game->options.time);
  });
  MenuOptionsRun();
  EXPECT_EQ(seen, (std::vector<int>{40, 60, 80, 99, -1, -1, 99, 80, 60, 40, 20, 20}));
}

// A held key: the keyboard repeats its press (key-downs with no key-up
// between them) while the menu has key repeat on, and every repeat steps
// the value on; the release ends it.
TEST_F(Menus, AHeldRightKeepsRaisingTheWavVolume) {
  Game->options.wavVolume = 50;
  KeyPlan plan{{2, SDLK_DOWN}, {3, SDLK_DOWN}, {4, SDLK_DOWN}, {5, SDLK_DOWN}};
  for (int i = 0; i < 10; i++) plan.insert({7 + i, SDLK_RIGHT | kPressOnly});
  plan.insert({22, SDLK_ESCAPE});
  int after = -1;
  Plan(plan, [&after](int step) {
    if (step == 18) PushKey(SDLK_RIGHT, false);
    if (step == 20) after = Game->options.wavVolume;
  });
  MenuOptionsRun();
  EXPECT_EQ(after, 60);
  EXPECT_EQ(InputKeyRepeatState, 0) << "repeat goes off with the menu";
}

TEST_F(Menus, OptionsDrawEveryFrameWhateverTheScreenBeforeSkipped) {
  // The screen before was in a skipped frame of automatic frame skipping.
  EngineRuntime &rt = Game->runtime;
  rt.frameSkip = -1;
  rt.frameLateCount = 1;
  rt.skipDraw = 1;
  FontRecorder rec;
  Plan({{3, SDLK_ESCAPE}});
  MenuOptionsRun();
  EXPECT_EQ(rec.Find("OPTIONS").size(), (size_t)waits + 1) << "frames drawn: the first is due at once";
}

TEST_F(Menus, DefaultValuesNeedYesAndLeaveTeamAndPadValues) {
  Options &o = Game->options;
  o.life = 200;
  o.teamLoseOnKO = 1;
  o.p1JoystickType = 5;
  // Row 9 is two up from row 0 (0 -> 10 -> 9).
  Plan({{2, SDLK_UP}, {3, SDLK_UP}, {4, SDLK_RETURN}, {5, SDLK_RETURN}, {6, SDLK_RETURN}, {7, SDLK_RIGHT},
        {8, SDLK_RETURN}, {9, SDLK_ESCAPE}},
       [&o](int wait) {
         if (wait == 6) {
           EXPECT_EQ(o.life, 200) << "answered No";
         }
       });
  MenuOptionsRun();
  EXPECT_EQ(o.life, 100);
  EXPECT_EQ(o.difficulty, 4);
  EXPECT_EQ(o.time, 99);
  EXPECT_EQ(o.teamLoseOnKO, 1);
  EXPECT_EQ(o.p1JoystickType, 5);
}

TEST_F(Menus, TeamDefaultsNeedNoAnswer) {
  Options &o = Game->options;
  o.team1VS2Life = 120;
  o.teamLoseOnKO = 1;
  Plan({{2, SDLK_F2}, {3, SDLK_DOWN}, {4, SDLK_DOWN}, {5, SDLK_RETURN}, {6, SDLK_ESCAPE}, {7, SDLK_ESCAPE}});
  MenuOptionsRun();
  EXPECT_EQ(o.team1VS2Life, 200);
  EXPECT_EQ(o.teamLoseOnKO, 0);
}

TEST_F(Menus, SaveShowsItsMessageAndDropsTheNextInput) {
  std::filesystem::create_directories(dir.File("data"));
  { std::ofstream(dir.File("data/korva.cfg")) << kConfig; }
  Game->options.life = 170;
  FontRecorder rec;
  // Row 8 is three up (0 -> 10 -> 9 -> 8); right picks Save.
  Plan({{2, SDLK_UP}, {3, SDLK_UP}, {4, SDLK_UP}, {5, SDLK_RIGHT}, {6, SDLK_RETURN | kPressOnly},
        {6, SDLK_DOWN}, {9, SDLK_RETURN}, {10, SDLK_ESCAPE}, {11, SDLK_ESCAPE}},
       [&rec](int wait) {
         if (wait == 7) rec.calls.clear();
         if (wait == 8) {
           EXPECT_TRUE(rec.Drew("Options Saved")) << "the down after the save was dropped";
         }
       });
  MenuOptionsRun();
  std::string saved = TestReadFile(dir.File("data/korva.cfg"));
  EXPECT_NE(saved.find("Life = 170"), std::string::npos) << saved;
}

TEST_F(Menus, InputPageHasOwnCursorsAndPadsFollowTheirPlayers) {
  InputMaps &in = Game->input;
  Options &o = Game->options;
  o.p1JoystickType = 5;
  o.p2JoystickType = 22;
  in.p1JoyOn = in.p2JoyOn = 1;
  in.p1JoyType = 5;
  in.p2JoyType = 22;
  FontRecorder rec;
  // Player 1 moves down to Joystick and switches it off; player 2 stays on Key Config.
  Plan({{2, SDLK_F1}, {3, SDLK_DOWN}, {4, SDLK_LEFT}},
       [&rec](int wait) {
         if (wait == 4) rec.calls.clear();
         if (wait == 6) LibQuitRequested = 1;
       });
  MenuOptionsRun();
  EXPECT_EQ(o.p1JoystickType, 0);
  EXPECT_EQ(in.p1JoyOn, 0);
  EXPECT_EQ(in.p1JoyType, 0);
  EXPECT_EQ(in.p1ActiveJoy.slot[1], 128);
  EXPECT_EQ(in.p2JoyOn, 1);
  EXPECT_EQ(in.p2JoyType, 22);
  auto litIn = [&rec](const char *name, bool left) {
    for (const FontCall &c : rec.Find(name))
      if (c.r == 248 && (c.x < 160) == left) return true;
    return false;
  };
  EXPECT_TRUE(litIn("Joystick", true));
  EXPECT_TRUE(litIn("Key Config", false));
  EXPECT_FALSE(litIn("Key Config", true));
}

// ============================================================================
// Key configuration
// ============================================================================

TEST_F(Menus, ConfigAllEscRestoresOnlyThatPlayerAndSpaceDisables) {
  InputMaps &in = Game->input;
  for (int s = 1; s <= 11; s++) {
    in.p1Keys.slot[s] = 'a' + s;
    in.p2Keys.slot[s] = 'm' + s;
  }
  const KeyMap p2Before = in.p2Keys;
  FontRecorder rec;
  KeyPlan plan{{2, SDLK_F2}, {3, 'q'}, {4, 'z'}, {5, SDLK_ESCAPE}, {6, SDLK_F1}};
  for (int i = 0; i < 11; i++) plan.insert({7 + i, ' '});
  plan.insert({20, SDLK_ESCAPE});
  Plan(plan);
  int frames = MenuKeyConfigRun(kKeyConfigKeys, 100);
  EXPECT_GT(frames, 100);
  for (int s = 1; s <= 11; s++) {
    EXPECT_EQ(in.p1Keys.slot[s], 512) << s;
    EXPECT_EQ(in.p2Keys.slot[s], p2Before.slot[s]) << s;
  }
  EXPECT_TRUE(rec.Drew("Not used"));
  EXPECT_NE(Log().find("Setting up input\n"), std::string::npos);
}

TEST_F(Menus, DefaultsOfPlayerTwoAndHighKeysWithoutNames) {
  InputMaps &in = Game->input;
  in.p1Keys.slot[kKeySlotA] = 400;  // a key the name table does not cover
  FontRecorder rec;
  Plan({{3, SDLK_F4}, {4, SDLK_ESCAPE}});
  MenuKeyConfigRun(kKeyConfigKeys, 0);
  const int want[12] = {0, 'w', 'd', 's', 'a', 'f', 'g', 'h', 'r', 't', 'y', 'u'};
  for (int s = 1; s <= 11; s++) EXPECT_EQ(in.p2Keys.slot[s], want[s]) << s;
  EXPECT_EQ(in.p1Keys.slot[kKeySlotA], 400);
  bool emptyA = false;
  for (const FontCall &c : rec.calls)
    if (c.text.empty() && c.x == 129.0f) emptyA = true;
  EXPECT_TRUE(emptyA);
}

// Each key of the built-in keyboard sets is shown by its own name in its
// row, right-aligned in the player's column: the punctuation keys as their
// characters (the semicolon once came out as ");").
TEST_F(Menus, BuiltInKeysAreShownByTheirOwnNames) {
  FontRecorder rec;
  Plan({{3, SDLK_F3}, {4, SDLK_F4}, {8, SDLK_ESCAPE}});
  MenuKeyConfigRun(kKeyConfigKeys, 0);
  const char *const want[2][11] = {
      {"up", "down", "left", "right", ",", ".", "/", "l", ";", "'", "return"},
      {"w", "s", "a", "d", "f", "g", "h", "r", "t", "y", "u"},
  };
  for (int player = 0; player < 2; player++)
    for (int row = 0; row < 11; row++) {
      SCOPED_TRACE(want[player][row]);
      const float x = player ? 269.0f : 129.0f, y = 30.0f + 13.0f * (row + 2);
      std::string shown = "(nothing)";
      for (const FontCall &c : rec.calls)
        if (c.x == x && c.y == y) shown = c.text;
      EXPECT_EQ(shown, want[player][row]);
    }
}

TEST_F(Menus, JoystickButtonsAreStoredAndNamedAndClosingTheWindowKeepsThem) {
  InputMaps &in = Game->input;
  in.p1JoyOn = 1;
  InputJoyEnabled = 1;  // the joystick queue without devices
  FontRecorder rec;
  Plan({{2, SDLK_F1}},
       [](int wait) {
         if (wait == 3) InputJoyQueuePush(35);  // button 3 of the second joystick
         if (wait == 6) LibQuitRequested = 1;
       });
  MenuKeyConfigRun(kKeyConfigPads, 0);
  InputJoyEnabled = 0;
  EXPECT_EQ(in.p1Joy.slot[kKeySlotJump], 35);
  EXPECT_EQ(in.p1ActiveJoy.slot[kKeySlotJump], 35);
  EXPECT_TRUE(rec.Drew("B-03"));
}

}  // namespace
