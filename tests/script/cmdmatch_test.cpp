// Command history and matching: timed event scripts fed one event a tick as
// the control step feeds them, with the ticks at which a command fired.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace {

struct Recogniser {
  InputButtonBuffer buttons{};
  CmdBuffer cmd{};
  uint8_t timers[kPlayerCmdLabels] = {};
  int32_t firedAt[kPlayerCmdLabels] = {};

  // Plays the script from tick 1 to its last tick + 2 and gives the ticks at
  // which label fired (or, for a held command, was on).
  std::vector<int> Play(const EventScript &script, const CmdSet &set, int label) {
    std::vector<int> fired;
    for (int tick = 1; tick <= script.lastTick + 2; tick++) {
      script.Push(tick, &buttons);
      const int event = InputButtonsPop(&buttons);
      cmd.Held = CmdKeyStateBits(&buttons);
      CmdBufferFeed(&cmd, event, &buttons, tick);
      const int32_t before = firedAt[label];
      CmdMatchAll(timers, firedAt, &cmd, tick, kCmdPassNormal, &set);
      if (firedAt[label] != before) fired.push_back(tick);
    }
    return fired;
  }
};

struct MatchCase {
  const char *what;
  const char *command;
  int time;
  const char *script;
  std::vector<int> fires;
};

TEST(CmdMatch, TimedScripts) {
  const MatchCase cases[] = {
      {"quarter circle within its time", "~D, DF, F", 15, "1:D 3:F 5:~D", {5}},
      {"quarter circle too slow", "~D, DF, F", 15, "1:D 3:F 25:~D", {}},
      {"time counts from the first element's entry", "~D, DF, F", 1, "1:D 3:F 5:~D", {}},
      {"x and y on consecutive ticks: one entry", "x+y", 15, "1:x 2:y", {3}},
      {"x alone matches the xy entry", "x", 15, "1:x 2:y", {3}},
      {"y alone matches the xy entry", "y", 15, "1:x 2:y", {3}},
      {"x+y on ticks apart is two entries", "x+y", 15, "1:x 3:y", {}},
      {"release fires on the release entry", "~x", 15, "1:x 5:~x", {5}},
      {"release held 28 ticks", "~30x", 15, "1:x 29:~x", {29}},
      {"release held 27 ticks", "~30x", 15, "1:x 28:~x", {}},
      {"double tap", "F, F", 15, "1:F 3:~F 5:F", {5}},
      {"double tap with D between", "F, F", 15, "1:F 3:~F 4:D 5:~D 6:F", {}},
      {"a real back press", "B", 15, "1:F 3:~F 4:B", {4}},
      {"a turn makes no back press", "B", 15, "1:F 3:turn", {}},
      {"nor a four-way back press", "$B", 15, "1:F 3:turn", {}},
      {"one firing per input sequence", "D, F", 15, "1:D 2:~D 3:F 5:~F 7:F", {3}},
      {"a new sequence fires again", "D, F", 15, "1:D 2:~D 3:F 5:~F 7:F 9:~F 10:D 11:~D 12:F", {3, 12}},
      {"held forward is on every tick it is held", "/F", 15, "1:F 5:~F", {1, 2, 3, 4}},
      {"held four-way down", "/$D", 15, "1:D 2:F 4:~D", {1, 2, 3}},
      {"four-way down matches down-forward", "$D, x", 15, "1:F 2:D 3:x", {4}},
      {"plain down does not match down-forward", "D, x", 15, "1:F 2:D 3:x", {}},
  };
  for (const MatchCase &c : cases) {
    CmdSetHolder cmds(CmdGroup("it", c.command, "time = " + std::to_string(c.time) + "\n"));
    Recogniser r;
    EXPECT_EQ(r.Play(EventScript(c.script), cmds.set, cmds.Label("it")), c.fires) << c.what;
  }
}

TEST(CmdMatch, DirectionEntriesCarryTheWholeSet) {
  Recogniser r;
  CmdSetHolder cmds(CmdGroup("it", "x"));
  r.Play(EventScript("1:D 3:F 5:~D"), cmds.set, cmds.Label("it"));
  const int32_t want[] = {kCmdKeyDown, kCmdKeyDown | kCmdKeyRelease, kCmdKeyDown | kCmdKeyForward,
                          kCmdKeyDown | kCmdKeyForward | kCmdKeyRelease, kCmdKeyForward};
  ASSERT_EQ(r.cmd.Head, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(r.cmd.Bits[i], want[i]) << i;
  EXPECT_EQ(r.cmd.Holds[3], 4);  // down held from tick 1 to 5
}

// The ring keeps 127 entries: the 128th drops the oldest, which can then no
// longer begin a command.
TEST(CmdMatch, OldestEntriesDropOut) {
  for (int pairs : {62, 63}) {
    std::ostringstream script;
    script << "1:a 3:~a";
    int tick = 4;
    for (int n = 0; n < pairs; n++, tick += 2) script << ' ' << tick << ":D " << tick + 1 << ":~D";
    script << ' ' << tick << ":b";
    CmdSetHolder cmds(CmdGroup("it", "a, b", "time = 10000\n"));
    Recogniser r;
    const std::vector<int> fires = r.Play(EventScript(script.str()), cmds.set, cmds.Label("it"));
    EXPECT_EQ(fires.size(), pairs == 62 ? 1u : 0u) << pairs << " pairs";
  }
}

TEST(CmdMatch, CommandWithoutElementsNeverMatches) {
  CmdSetHolder cmds(CmdGroup("none", "") + CmdGroup("held", "/F"));
  ASSERT_EQ(cmds.set.Defs[0].ElemCount, 0);
  Recogniser r;
  EXPECT_TRUE(r.Play(EventScript("1:F 2:x 4:~F"), cmds.set, cmds.Label("none")).empty());
  EXPECT_EQ(CmdMatch(&cmds.set.Defs[0], &r.cmd, nullptr), 0);
  EXPECT_EQ(r.timers[cmds.Label("none")], 0);
}

TEST(CmdMatch, EventBits) {
  EXPECT_EQ(CmdEventBits(0), 0);
  EXPECT_EQ(CmdEventBits(12), 0);
  EXPECT_EQ(CmdEventBits(1), (int32_t)kCmdKeyUp);
  EXPECT_EQ(CmdEventBits(4 + kInputButtonRelease), (int32_t)(kCmdKeyBack | kCmdKeyRelease));
  EXPECT_EQ(CmdEventBits(11 + kInputButtonDevice), (int32_t)kCmdKeyS | kCmdEntryMadeUp);
  InputButtonBuffer b{};
  CmdBuffer cmd{};
  EXPECT_EQ(CmdBufferFeed(&cmd, 12, &b, 1), 0);
  EXPECT_EQ(cmd.Head, 0);
}

}  // namespace
