// The training menu of a paused training match, driven by the game-key codes
// of the player who chose the match, and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/support/fontrecord.h"
#include "tests/support/tempdir.h"

namespace {

// Each test starts from a paused training match chosen by player 1, so player 2 is the dummy. Key
// codes go to TrainingMenuInput, in one test by way of MatchFrameInput, and the results are read
// from Game->training, from the dummy's AI block and from the text TrainingMenuDraw draws. Since
// the menu writes to the dummy and reads back from it, several tests send code 0 as a frame
// without a key before checking. The state is global, so SetUp resets the menu for each test.
class TrainingMenuTest : public ::testing::Test {
 protected:
  TestTempDir dir;
  // Must stay below dir: members are initialised in declaration order and this one reads dir.path.
  // Destruction runs in reverse, so it also ends before dir does.
  TestChdir in{dir.path};

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  void SetUp() override {
    MatchFixtureStart(dir);
    // A fatal assertion inside a helper only returns from that helper, so without this check the
    // lines below would go on with a match that may not have started.
    if (HasFatalFailure()) return;
    GameVars &g = *Game;
    g.matchSetup.matchType = kMatchTraining;
    // The chooser counts from 0 while P() counts from 1: 0 is player 1, which makes P(2) the
    // dummy.
    g.matchSetup.chooser = 0;
    g.training = TrainingMenu{};
    g.training.enabled = 1;
    g.runtime.paused = 1;
  }
  void TearDown() override { MatchFixtureEnd(); }

  Player *P(int n) const { return Game->players.players[n]; }
  // The code of a key-map slot of player side (1 or 2).
  static int Code(int side, int slot) {
    const KeyMap &k = side == 1 ? Game->input.p1GameKeys : Game->input.p2GameKeys;
    // Goes through the side's current key map, so the tests don't depend on which physical keys
    // are bound.
    return InputKeyCfgToCode(k.slot[slot]);
  }
  static int Key(int slot) { return TrainingMenuInput(Code(1, slot)); }
  static int Toggle(int side = 1) { return TrainingMenuInput(Code(side, kKeySlotZ)); }
  // The value text drawn on row (0 first) of the menu.
  static std::string ValueShown(int row) {
    FontRecorder rec;
    TrainingMenuDraw();
    // Values are found by position alone: row 3 is at x 180, y 120. The exact float comparison
    // works because these are small whole numbers.
    const float x = 160 + 20, y = (float)(60 + 20 * row);
    for (const FontCall &c : rec.calls)
      if (c.x == x && c.y == y) return c.text;
    // A row that drew nothing gives a text no menu value uses, so the comparison fails with a
    // readable message.
    return "(none)";
  }
};

TEST_F(TrainingMenuTest, EachDistanceSetsItsLimitsAndReadsBack) {
  ASSERT_EQ(Toggle(), 0);
  ASSERT_EQ(Game->training.open, 1);
  for (int i = 0; i < 3; i++) Key(kKeySlotCrouch);
  ASSERT_EQ(Game->training.item, 3);
  const AIBlock &ai = P(2)->AI;
  struct Case {
    const char *text;
    int distMax, distMin;
  } cases[] = {{"Close", 50, 0}, {"Medium", 150, 100}, {"Far", 0, 280}, {"Any", 0, 0}};
  // The menu starts at "Any", so the first step right gives "Close" and the fourth wraps round to
  // "Any" again, where the step left below begins.
  for (const Case &c : cases) {
    EXPECT_EQ(Key(kKeySlotRight), 0);
    EXPECT_EQ(ai.TrainDistMax, c.distMax) << c.text;
    EXPECT_EQ(ai.TrainDistMin, c.distMin) << c.text;
    TrainingMenuInput(0);  // the next frame reads the limits back
    EXPECT_EQ(ValueShown(3), c.text);
  }

  // Left from "Any" wraps to "Far", and the dummy's held buttons are let go.
  InputButtonsPush(&P(2)->Buttons, kKeySlotA);
  Key(kKeySlotLeft);
  EXPECT_EQ(ai.TrainDistMax, 0);
  EXPECT_EQ(ai.TrainDistMin, 280);
  EXPECT_EQ(P(2)->Buttons.held[kKeySlotA], 0);
  EXPECT_EQ(ValueShown(3), "Far");

  FontRecorder rec;
  TrainingMenuDraw();
  const std::vector<FontCall> far = rec.Find("Far");
  ASSERT_EQ(far.size(), 2u) << "shadow and text";
  // The shadow is drawn before the text, so index 0 is the black copy and index 1 the coloured
  // one.
  EXPECT_EQ(far[0].r + far[0].g + far[0].b, 0);
  EXPECT_EQ((std::vector<int>{far[1].r, far[1].g, far[1].b}), (std::vector<int>{256, 256, 200})) << "selected row";
  const std::vector<FontCall> guard = rec.Find("Guard mode");
  ASSERT_EQ(guard.size(), 2u);
  EXPECT_EQ(guard[1].x, 160 - 70);
  EXPECT_EQ(guard[1].r, 128) << "an unselected row is grey";
}

TEST_F(TrainingMenuTest, TheToggleOpensTheMenuOnlyInAPausedTrainingMatch) {
  struct Case {
    int enabled, paused, open;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  for (const Case &c : cases) {
    // Closed again for each row, as the toggle's result depends on whether the menu was already
    // open.
    Game->training.open = 0;
    Game->training.enabled = c.enabled;
    Game->runtime.paused = c.paused;
    EXPECT_EQ(Toggle(), 0);
    EXPECT_EQ(Game->training.open, c.open) << "enabled " << c.enabled << " paused " << c.paused;
    // Cleared after the toggle, so a 1 seen below can only come from the keyless frame that
    // follows.
    P(2)->AI.AIControlled = 0;
    TrainingMenuInput(0);
    EXPECT_EQ(P(2)->AI.AIControlled, c.open) << "only an open menu makes the dummy cooperative";
  }
}

TEST_F(TrainingMenuTest, AButtonEndsThePauseAndLeavesTheMenuOpen) {
  // The codes take the queued route here, so this covers what MatchFrameInput does with the menu's
  // answer: the pause toggle stays 1 after the menu key and drops to 0 after a button.
  InputPauseToggle = 1;
  InputMapPushEvent(Code(1, kKeySlotZ));
  MatchFrameInput();
  ASSERT_EQ(Game->training.open, 1);
  EXPECT_EQ(InputPauseToggle, 1) << "the toggle itself keeps the pause";
  InputMapPushEvent(Code(1, kKeySlotA));
  MatchFrameInput();
  EXPECT_EQ(InputPauseToggle, 0);
  EXPECT_EQ(Game->training.open, 1);
}

TEST_F(TrainingMenuTest, AMatchChosenByPlayer2MakesPlayer1TheDummyAndListensToPlayer2) {
  Game->matchSetup.chooser = 1;
  // A level set in advance, so that the "4" shown on row 1 of the AI page proves it was read from
  // player 1.
  P(1)->AI.AILevel = 4;
  P(2)->AI.AIControlled = 0;
  Toggle(1);
  EXPECT_EQ(Game->training.open, 0) << "player 1's menu key is not the chooser's";
  Toggle(2);
  ASSERT_EQ(Game->training.open, 1);
  EXPECT_EQ(TrainingMenuInput(Code(2, kKeySlotRight)), 0);
  EXPECT_EQ(Game->training.page, 1) << "\"AI\" switches to its page at once";
  EXPECT_EQ(P(1)->AI.AIControlled, 1);
  EXPECT_EQ(P(1)->AI.TrainControl, 1);
  EXPECT_EQ(P(2)->AI.AIControlled, 0);
  TrainingMenuInput(0);  // the next frame reads the new page from the dummy
  EXPECT_EQ(ValueShown(0), "AI");
  EXPECT_EQ(ValueShown(1), "4");
  EXPECT_EQ(P(1)->AI.AILevel, 4);
  TrainingMenuInput(Code(2, kKeySlotRight));
  EXPECT_EQ(P(1)->AI.AIControlled, 0) << "\"Manual\"";
  EXPECT_EQ(ValueShown(0), "Manual");
  // A result of 1 asks for the match to resume; the menu and direction keys return 0.
  EXPECT_EQ(TrainingMenuInput(Code(2, kKeySlotA)), 1);
  EXPECT_EQ(TrainingMenuInput(Code(1, kKeySlotA)), 0) << "player 1's buttons do not resume";
}

TEST_F(TrainingMenuTest, ARowOrValueLeftFromAnotherPageReadsAsTheStoredValue) {
  // Page 7 does not exist and must be brought into 0 to 2. Value 7 on page 0, item 4 is a valid
  // choice, so it must reach the dummy's TrainButtonJam.
  struct Case {
    int page, item, value;
  } cases[] = {{0, 0, 5}, {0, 4, 7}, {2, 1, 6}, {7, 0, 0}};
  for (const Case &c : cases) {
    TrainingMenu &m = Game->training;
    m.open = 1, m.page = c.page, m.item = c.item, m.value = c.value;
    P(2)->AI.TrainButtonJam = 0;
    TrainingMenuInput(0);
    EXPECT_GE(m.page, 0);
    EXPECT_LE(m.page, 2);
    // Compared with the page after the call, since the input may have corrected it.
    EXPECT_EQ(P(2)->AI.TrainControl, m.page == 1 ? 1 : 0) << "page " << c.page << " value " << c.value;
    EXPECT_EQ(P(2)->AI.TrainButtonJam, c.page == 0 && c.item == 4 ? 7 : 0) << "an offered value is kept";
  }
}

// A match starts with the dummy under the menu's dummy control, kept from
// the last training match; any other match leaves its players alone.
TEST_F(TrainingMenuTest, TheMatchStartPutsTheDummyUnderTheMenusControl) {
  // TrainControl is preset to 5, so a 5 afterwards means it was left alone, as on page 2 and in a
  // normal match. Page 9 is out of range and gives the same result as page 0.
  struct Case {
    int matchType, page;
    int computer, trainControl;  // the dummy's after the start
  } cases[] = {{kMatchTraining, 0, 1, 0}, {kMatchTraining, 1, 1, 1}, {kMatchTraining, 2, 0, 5},
               {kMatchTraining, 9, 1, 0}, {kMatchNormal, 0, 0, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "match type " << c.matchType << " page " << c.page);
    Game->matchSetup.matchType = c.matchType;
    Game->training.page = c.page;
    for (int n = 1; n <= 2; n++) {
      P(n)->AI.AIControlled = 0;
      P(n)->AI.TrainControl = 5;
    }
    TrainingDummyStart();
    EXPECT_EQ(P(2)->AI.AIControlled, c.computer);
    EXPECT_EQ(P(2)->AI.TrainControl, c.trainControl);
    EXPECT_EQ(P(1)->AI.AIControlled, 0) << "the player who chose the match";
  }
}

}  // namespace
