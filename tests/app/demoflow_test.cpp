// The demo game's modes as a player meets them, run in-process through the
// top-level flow from the title or on the select screen, driven by key
// presses at the event pump: a training match, whose dummy keeps still from
// its first tick while player 1 holds keys and whose first pause shows the
// training menu; and mirror matches, where every copy of Ember, picked on
// the select screen or drawn by the arcade ladder or the survival draw, gets
// a palette of its own and is drawn in it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/app/app_test_util.h"
#include "tests/app/korva_process.h"
#include "tests/match/match_fixture.h"
#include "tests/support/fontrecord.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using matchloop::onFrame;
using screenloop::PushKey;

constexpr int kPauseKey = 19;
constexpr int kP1A = ',';

// Key taps: a press now, its release at the next pump (each pump reads one
// event of the queues).
struct KeyTaps {
  std::vector<int> releases;
  void Tap(int key) {
    PushKey(key, true);
    releases.push_back(key);
  }
  // Call first at each pump.
  void Release() {
    for (int key : releases) PushKey(key, false);
    releases.clear();
  }
};

// The engine started in a copy of the demo game as the program starts it,
// with a fixed seed, without the first-run box, the intro storyboard or
// sound, the event pump hooked for the test. Flow() runs the top-level flow
// until it leaves, or closes the window after frameLimit pumps.
class DemoFlow : public ::testing::Test {
 protected:
  TestGame game;
  TestChdir in{game.dir};
  FatalHook fatalUnwinds;
  int normalMode = 0;
  bool started = false;
  int frame = 0;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MatchFixtureEngineStart({"-nosound", "-seed", "7"}, &normalMode, &started));
    Game->introPlayed = 1;
  }

  void TearDown() override {
    MatchFixtureEngineStop(normalMode, started);
    LibQuitRequested = 0;
  }

  void Flow(const std::function<void()> &each, int frameLimit) {
    frame = 0;
    onFrame = [&] {
      if (frame++ > frameLimit) LibQuitRequested = 1;
      each();
    };
    try {
      MainFlowRun(1);
    } catch (const FatalExit &fatal) {
      ADD_FAILURE() << "fatal error: " << fatal.message;
    }
    onFrame = nullptr;
    EXPECT_LE(frame, frameLimit) << "the flow did not end by the keys";
  }

  KeyTaps taps;
  void Tap(int key) { taps.Tap(key); }

  static Player *P(int n) { return Game->players.players ? Game->players.players[n] : nullptr; }
  static int EmberIndex() {
    for (int i = 0; i < Game->charList.count; i++)
      if (std::string(Game->charList.roster[i].defFile) == "ember.def") return i;
    return -1;
  }
};

// The game keys of side 0 or 1 for up, down, right and a.
struct SideKeys {
  int up, down, right, a;
};
const SideKeys kSideKeys[2] = {{SDLK_UP, SDLK_DOWN, SDLK_RIGHT, kP1A}, {'w', 's', 'd', 'f'}};

// Training from the title: seven steps down to Training, then a for each
// pick (the player's character, the dummy with the same keys, the stage) and
// the versus screen. In the match player 1 holds down and a from its first
// tick, and the dummy (player 2) follows the training menu's "Cooperative"
// and keeps still. The first pause shows the menu, a resumes the match, and
// Esc ends it; Esc backs out of the select screen and leaves the title.
TEST_F(DemoFlow, TrainingDummyKeepsStillUnderPlayerOnesKeysAndThePauseShowsTheMenu) {
  GameVars &g = *Game;
  enum Phase { kTitle, kSelect, kFight, kLeave } phase = kTitle;
  int at = 0;               // the pump of the phase's start
  int dummyTicks = 0;       // match pumps with the dummy there
  int dummyMoves = 0;       // of them, with a key held in its buffer, crouching, jumping or attacking
  int dummyHuman = 0;       // of them, not under computer control
  int dummyOnOtherKeys = 0; // of them, not on player 2's keys (for "Manual")
  int playerCrouched = 0;   // player 1 did crouch under the held key
  bool menuShown = false, resumed = false;
  int pausedAt = -1;
  FontRecorder rec;
  auto each = [&] {
    taps.Release();
    if (pausedAt < 0) rec.calls.clear();
    const int t = frame - at;
    switch (phase) {
      case kTitle:
        if (t >= 40 && t < 40 + 7 * 6 && (t - 40) % 6 == 0) Tap(SDLK_DOWN);
        if (t == 90) Tap(SDLK_RETURN);
        if (g.players.players && P(1) && P(2)) {
          ADD_FAILURE() << "a match began before Training was chosen";
          phase = kLeave;
        } else if (t > 90 && g.matchSetup.gameMode == kGameModeTraining) {
          phase = kSelect;
          at = frame;
        }
        break;
      case kSelect:
        if (P(1) && P(2) && P(1)->Active && P(2)->Active) {
          phase = kFight;
          at = frame;
          PushKey(SDLK_DOWN, true);
          PushKey(kP1A, true);
        } else if (t % 20 == 10) {
          Tap(kP1A);
        }
        break;
      case kFight: {
        const Player *dummy = P(2), *player = P(1);
        if (!dummy || !player) break;
        dummyTicks++;
        bool held = false;
        for (int s = 1; s < kKeySlotCount; s++) held = held || dummy->Buttons.held[s];
        const int state = dummy->StateNo;
        const bool crouchJumpOrAttack = (state >= 10 && state <= 12) || (state >= 40 && state <= 52) ||
                                        (state >= 200 && state < 1000);
        if (held || crouchJumpOrAttack || dummy->PosY != 0.0f) dummyMoves++;
        if (!dummy->AI.AIControlled) dummyHuman++;
        if (dummy->KeyMap != &g.input.p2GameKeys) dummyOnOtherKeys++;
        if (player->StateNo == 11) playerCrouched++;
        // Once the fight runs: let go, pause, a to resume, then Esc.
        if (g.match.roundState == kRoundFight && g.match.roundStateTimer == 60) {
          PushKey(SDLK_DOWN, false);
          PushKey(kP1A, false);
        }
        if (g.match.roundState == kRoundFight && g.match.roundStateTimer == 70 && pausedAt < 0) {
          Tap(kPauseKey);
          pausedAt = frame;
        }
        if (pausedAt >= 0 && frame == pausedAt + 10) {
          menuShown = g.runtime.paused && g.training.open && rec.Drew("Training Menu");
          Tap(kP1A);
        }
        if (pausedAt >= 0 && frame == pausedAt + 20) {
          resumed = !g.runtime.paused && g.training.open;
          Tap(SDLK_ESCAPE);
          phase = kLeave;
          at = frame;
        }
        break;
      }
      case kLeave:
        if (t % 30 == 29) Tap(SDLK_ESCAPE);
        break;
    }
  };
  Flow(each, 60 * 60);
  EXPECT_EQ(phase, kLeave);
  EXPECT_GT(dummyTicks, 60);
  EXPECT_EQ(dummyHuman, 0) << "the dummy played as a human";
  EXPECT_EQ(dummyMoves, 0) << "the dummy moved with player 1's keys";
  EXPECT_EQ(dummyOnOtherKeys, 0) << "the dummy was put on player 1's keys";
  EXPECT_GT(playerCrouched, 0) << "player 1 never crouched under its held key";
  EXPECT_TRUE(menuShown) << "the first pause did not show the training menu";
  EXPECT_TRUE(resumed) << "a did not resume the match";
  EXPECT_EQ(g.matchSetup.gameMode, kGameModeExit);
}

// ============================================================================
// Mirror matches
// ============================================================================

// A player on the select screen who wants one team mode from every team menu
// and one character for every member: every fourth pump one side (in turn)
// moves towards them with the keys the step listens to, or confirms.
struct SelectPicker {
  int teamMode;     // kTeam*
  int rosterIndex;  // the character every member is to be
  int pump = 0;
  KeyTaps taps;
  SelectPicker(int mode, int index) : teamMode(mode), rosterIndex(index) {}

  void Tap(int key) { taps.Tap(key); }
  void operator()() {
    taps.Release();
    const SelectScreenState *s = SelectScreenLastForTests;
    if (!s || ++pump % 4 != 0) return;
    const int side = (pump / 4) % 2;
    if (s->stepIndex[side] >= s->stepCount[side]) return;
    const SelectStep &step = s->steps[side][s->stepIndex[side]];
    const SideKeys &own = kSideKeys[side];
    if (step.type == kSelectStepTeamMenu) {
      const SelectTeamMenu &menu = s->menus[side];
      if (!menu.active) return;
      int wanted = 0;
      for (int i = 0; i < menu.count; i++)
        if (menu.items[i].mode == teamMode) wanted = i;
      Tap(menu.item < wanted ? own.down : menu.item > wanted ? own.up : own.a);
    } else if (step.type == kSelectStepChoose) {
      const SelectChooser &ch = s->choosers[side];
      if (ch.member >= ch.memberCount) return;
      const SideKeys &keys = kSideKeys[ch.members[ch.member].inputSide ? 1 : 0];
      const SelectInfo &si = Game->selectInfo;
      const int cell = ch.row * si.columns + ch.column;
      const bool there = ch.row >= 0 && ch.column >= 0 && si.grid[cell].rosterIndex == rosterIndex;
      Tap(there ? keys.a : keys.right);
    } else if (step.type == kSelectStepStage) {
      Tap(own.a);
    }
  }
};

struct MirrorCase {
  const char *name;
  int mode;      // kGameMode*
  int teamMode;  // what every team menu is set to
};

void PrintTo(const MirrorCase &c, std::ostream *out) { *out << c.name; }

class Mirror : public DemoFlow, public ::testing::WithParamInterface<MirrorCase> {
 protected:
  // The palettes of the roster entry's members on both sides, every line-up.
  static std::vector<int> Palettes(int rosterIndex) {
    std::vector<int> found;
    for (const Team &team : Game->team)
      for (int l = 0; l < team.lineupCount && l < 4; l++)
        for (int m = 0; m < team.lineups[l].memberCount && m < 4; m++)
          if (team.lineups[l].members[m].charIndex == rosterIndex) found.push_back(team.lineups[l].members[m].palette);
    return found;
  }
  static std::string Listed(const std::vector<int> &v) {
    std::string text;
    for (int p : v) text += std::to_string(p) + " ";
    return text;
  }
};

// Every member is Ember, picked by keys in the mode's team mode; the computer
// side's members come from the arcade ladder (every match of it) or the
// survival draw (the first opponents and three more). No two copies of Ember
// that meet share a palette, while the character has palettes to spare.
TEST_P(Mirror, EveryCopyOfACharacterGetsAPaletteOfItsOwn) {
  const MirrorCase &c = GetParam();
  GameVars &g = *Game;
  const int ember = EmberIndex();
  ASSERT_GE(ember, 0);
  const int enabled = __builtin_popcount((unsigned)g.charList.roster[ember].palMask);
  ASSERT_GE(enabled, 4) << "Ember's palettes";
  SelectPicker picker(c.teamMode, ember);
  onFrame = [&picker] { picker(); };
  ASSERT_EQ(SelectScreenRun(c.mode, 0), 1);
  onFrame = nullptr;

  auto distinct = [](const std::vector<int> &v) { return std::set<int>(v.begin(), v.end()).size() == v.size(); };
  const std::vector<int> picked = Palettes(ember);
  ASSERT_FALSE(picked.empty());
  EXPECT_TRUE(distinct(picked)) << "picked: " << Listed(picked);

  MatchSetup &setup = g.matchSetup;
  const int human = setup.arcadeSide ? setup.arcadeSide - 1 : setup.survivalSide ? setup.survivalSide - 1 : -1;
  if (setup.arcadeSide) {
    // The ladder as the flow walks it: every match's opponents.
    SelectArcadeOrderBuild();
    int meetings = 0;
    for (int match = 0; g.charList.arcadePos < g.charList.arcadeLength && match < 20; match++) {
      SCOPED_TRACE(testing::Message() << "arcade match " << match + 1);
      ASSERT_GE(SelectArcadeNextOpponents(), 0);
      const std::vector<int> met = Palettes(ember);
      meetings += (int)met.size() > (int)picked.size();
      EXPECT_TRUE(distinct(met)) << "met: " << Listed(met);
      g.charList.arcadePos += SelectArcadeNextCount();
    }
    EXPECT_GT(meetings, 0) << "the ladder never drew Ember";
  }
  if (setup.survivalSide) {
    // Each draw holds palettes for the running opponents and the waiting
    // ones; while all the copies of Ember so far fit in its palettes, the
    // running ones share none with each other or the human side.
    const int other = 1 - human;
    Team &team = g.team[other];
    bool fits = true;
    for (int round = 0; round < 8 && fits; round++) {
      SCOPED_TRACE(testing::Message() << "survival draw " << round);
      SelectSurvivalOpponents(&team, other, round == 0);
      fits = (int)Palettes(ember).size() <= enabled;
      team.lineupCount = 1;
      const std::vector<int> met = Palettes(ember);
      team.lineupCount = 2;
      if (fits) {
        EXPECT_TRUE(distinct(met)) << "met: " << Listed(met);
      }
    }
  }
}

const MirrorCase kMirrorCases[] = {
    {"Versus", kGameModeVersus, kTeamSingle},
    {"TeamVersusSimul", kGameModeTeamVersus, kTeamSimul},
    {"TeamVersusTurns", kGameModeTeamVersus, kTeamTurns},
    {"Arcade", kGameModeArcade, kTeamSingle},
    {"TeamArcadeSimul", kGameModeTeamArcade, kTeamSimul},
    {"TeamArcadeTurns", kGameModeTeamArcade, kTeamTurns},
    {"TeamCoop", kGameModeTeamCoop, kTeamSimul},
    {"Survival", kGameModeSurvival, kTeamSingle},
    {"SurvivalSimul", kGameModeSurvival, kTeamSimul},
    {"Training", kGameModeTraining, kTeamSingle},
};
INSTANTIATE_TEST_SUITE_P(Modes, Mirror, ::testing::ValuesIn(kMirrorCases),
                         [](const ::testing::TestParamInfo<MirrorCase> &info) { return std::string(info.param.name); });

// Ember against Ember in a versus match: the two players draw the same
// picture in two different sets of colours.
TEST_F(DemoFlow, EmberAgainstEmberIsDrawnInTwoPalettes) {
  GameVars &g = *Game;
  const int ember = EmberIndex();
  ASSERT_GE(ember, 0);
  SelectPicker picker(kTeamSingle, ember);
  onFrame = [&picker] { picker(); };
  ASSERT_EQ(SelectScreenRun(kGameModeVersus, 0), 1);

  // Each player's standing picture, drawn through its own sprites as the
  // match draws it, once the fight runs (the round's fade-in is over).
  std::vector<uint16_t> drawn[2];
  ScreenTarget *scratch = ScreenTargetCreate(160, 160);
  ASSERT_NE(scratch, nullptr);
  onFrame = [&] {
    taps.Release();
    if (!drawn[0].empty() || !P(1) || !P(2) || g.match.roundState != kRoundFight) return;
    ScreenTarget *was = ScreenCurTarget;
    ScreenTargetSelect(scratch);
    for (int n = 1; n <= 2; n++) {
      ScreenClear(0);
      SprArchive *sprites = P(n)->Sprites;
      const int slot = TableFind(sprites->images, 0, 0);
      EXPECT_GE(slot, 0) << "no standing picture 0,0";
      BlitNormal(sprites, slot, 80, 150);
      const SDL_Surface *surface = ScreenTargetSurface(scratch, 0);
      const uint16_t *pixels = (const uint16_t *)surface->pixels;
      drawn[n - 1].assign(pixels, pixels + surface->pitch / 2 * surface->h);
    }
    ScreenTargetSelect(was);
    Tap(SDLK_ESCAPE);
  };
  TextCopy(g.stageFile, sizeof g.stageFile, g.matchSetup.stages[0].path);
  g.cmdLine.tickLimit = 60 * 20;
  int ran = 0;
  try {
    ran = MainRunMatch();
  } catch (const FatalExit &fatal) {
    ADD_FAILURE() << "fatal error: " << fatal.message;
  }
  onFrame = nullptr;
  SprArchiveFree(scratch);
  EXPECT_EQ(ran, 1) << g.errorText;
  ASSERT_FALSE(drawn[0].empty()) << "the match never showed both players";
  size_t painted = 0, differ = 0;
  for (size_t i = 0; i < drawn[0].size(); i++) {
    if (!drawn[0][i] || !drawn[1][i]) continue;
    painted++;
    differ += drawn[0][i] != drawn[1][i];
  }
  EXPECT_GT(painted, 100u) << "the standing picture drew almost nothing";
  EXPECT_GT(differ, painted / 2) << "the two players share their colours";
}

}  // namespace
