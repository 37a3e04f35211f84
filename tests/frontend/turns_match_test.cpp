// Turns teams chosen by keys on the demo game's select screen (team arcade,
// against one computer opponent), played in the headless game loop: the
// debug key Ctrl+F1 knocks the human side out each round, each line-up comes
// in as the side's player 1, and the match ends with the computer's win once
// the last line-up falls.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/app/app_test_util.h"
#include "tests/app/korva_process.h"
#include "tests/match/match_fixture.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using matchloop::onFrame;
using screenloop::PushKey;

// Key events by frame: (key, pressed).
using KeyScript = std::multimap<int, std::pair<int, bool>>;

// The engine started in a copy of the demo game as the program starts it,
// with its roster and stage list, the event pump hooked for the test.
class TurnsMatch : public ::testing::TestWithParam<int> {
 protected:
  DemoGameCopy game;
  TestChdir in{game.dir};
  FatalHook fatalUnwinds;
  int normalMode = 0;
  bool started = false;

  void SetUp() override {
    // The shipped settings leave the debug keys off.
    game.SetConfig("Debug", "AllowDebugKeys", "1");
    ASSERT_NO_FATAL_FAILURE(MatchFixtureEngineStart({"-nosound"}, &normalMode, &started));
    GameVars &g = *Game;
    ASSERT_GE(g.matchSetup.stageCount, 1);
    // As the title leaves them: nothing remembered from an earlier pick.
    for (int side = 0; side < 2; side++)
      for (int m = 0; m < kSelectMembers; m++) g.selectInfo.cursorRow[side][m] = g.selectInfo.cursorColumn[side][m] = -1;
    for (auto &menu : g.selectInfo.teamMenus) menu.rememberedItem = -1;
  }

  void TearDown() override { MatchFixtureEngineStop(normalMode, started); }

  static Player *P(int n) { return Game->players.players ? Game->players.players[n] : nullptr; }
};

TEST_P(TurnsMatch, ChosenByKeysPlaysEachLineupAsPlayerOneToTheComputersWin) {
  const int members = GetParam();
  GameVars &g = *Game;
  // The select screen, one action every six frames: Turns with its value
  // raised to the count, the members picked with a, then a single opponent.
  KeyScript keys;
  int at = 10;
  auto tap = [&keys, &at](int key) {
    keys.insert({at, {key, true}});
    keys.insert({at + 1, {key, false}});
    at += 6;
  };
  tap(SDLK_DOWN);
  for (int v = 2; v < members; v++) tap(SDLK_RIGHT);
  tap(',');
  for (int m = 0; m < members; m++) tap(',');
  tap(SDLK_UP);
  tap(',');
  int frame = 0;
  onFrame = [&keys, &frame] {
    auto [from, to] = keys.equal_range(frame++);
    for (auto it = from; it != to; ++it) PushKey(it->second.first, it->second.second);
  };
  ASSERT_EQ(SelectScreenRun(kGameModeTeamArcade, 0), 1);
  const Team &human = g.team[0];
  ASSERT_EQ(human.lineupCount, members);
  ASSERT_EQ(g.team[1].lineupCount, 1);
  ASSERT_EQ(g.team[1].lineups[0].memberCount, 1);

  // The flow's next match: the ladder's first opponent on the first stage,
  // without the continue and game-over screens after the lost match.
  SelectArcadeOrderBuild();
  ASSERT_GE(SelectArcadeNextOpponents(), 0);
  TextCopy(g.stageFile, sizeof g.stageFile, g.matchSetup.stages[0].path);
  g.match.matchNo = g.match.totalMatches = 1;
  g.continueScreen.enabled = 0;
  g.gameOverScreen.enabled = 0;
  g.cmdLine.tickLimit = 60 * 60 * 4;

  // Once the fight has begun and side 1's player stands, Ctrl+F1 knocks it out.
  std::set<int> numbers, lineups;
  keys.clear();
  frame = 0;
  onFrame = [&] {
    const MatchState &m = g.match;
    for (int n = 1; n <= kPlayerRootSlots + 4 && n <= g.players.slotCount; n++) {
      const Player *p = P(n);
      if (p && p->Active && p->Side == 0 && !p->IsHelper && m.roundState == kRoundFight) {
        numbers.insert(n);
        lineups.insert(p->LineupIndex);
      }
    }
    const Player *leader = P(1);
    if (keys.lower_bound(frame) == keys.end() && m.roundState == kRoundFight && m.roundStateTimer > 30 && leader &&
        leader->Active && leader->Alive) {
      keys.insert({frame + 1, {SDLK_LCTRL, true}});
      keys.insert({frame + 3, {SDLK_F1, true}});
      keys.insert({frame + 4, {SDLK_F1, false}});
      keys.insert({frame + 5, {SDLK_LCTRL, false}});
    }
    auto [from, to] = keys.equal_range(frame++);
    for (auto it = from; it != to; ++it) PushKey(it->second.first, it->second.second);
  };
  int ran = 0;
  try {
    ran = MainRunMatch();
  } catch (const FatalExit &fatal) {
    FAIL() << "fatal error: " << fatal.message;
  }
  ASSERT_EQ(ran, 1) << g.errorText;
  EXPECT_EQ(g.match.matchOver, 1) << "the match stalled: " << g.runtime.gameTime << " ticks, round "
                                  << g.match.roundNo;
  EXPECT_EQ(g.match.matchWinner, 2);
  EXPECT_EQ(g.match.roundNo, members);
  EXPECT_EQ(numbers, std::set<int>{1}) << "each line-up of the turns side runs as its player 1";
  std::set<int> all;
  for (int l = 0; l < members; l++) all.insert(l);
  EXPECT_EQ(lineups, all);
}

INSTANTIATE_TEST_SUITE_P(ThreeAndFour, TurnsMatch, ::testing::Values(3, 4));

}  // namespace
