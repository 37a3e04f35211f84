// The clipboard controllers, VictoryQuote and DestroySelf through the
// harness: the rendered debug lines, the value kinds against the conversion
// kinds, a width far beyond the text cut at once, the victory-quote choice of
// a root player and of a helper, and a helper removing itself.
#include <cstring>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// Builds controller texts that print to the clipboard, and checks the lines they leave in a
// player's three-line ring. Most rows go through RunSCtrlCases and fill its fields by position:
// name, lines, changes, result, warning, setup, check, player. The later tests hold a harness of
// their own, to call the renderer directly or to run a whole state.
std::string Display(const std::string &text, const std::string &params = "") {
  // With empty params the whole key is left out, which the row without params depends on.
  return "type = DisplayToClipboard\ntext = \"" + text + "\"\n" + (params.empty() ? "" : "params = " + params + "\n");
}

// Runs once; the table runner has already done the first run.
void RunTwice(SCtrlHarness &h) { h.Run(h.m.p1); }

TEST(SCtrlClipboard, ClipboardControllers) {
  RunSCtrlCases({
      {"an int", Display("Life: %d", "life"), "Clip:  -> Life: 1000"},
      {"a second run replaces the text", Display("Life: %d", "life"), "Clip:  -> Life: 1000", 0, "", nullptr,
       [](SCtrlHarness &h) {
         // The new life tells the second print from the first, and the old line must be gone.
         h.m.p1->Life = 900;
         RunTwice(h);
         EXPECT_EQ(TestRingJoin(h.m.p1->Clip, "|"), "Life: 900");
       }},
      {"append with a newline, twice", "type = AppendToClipboard\ntext = \"%d\\n\"\nparams = 7", "Clip:  -> 7|", 0, "",
       nullptr,
       [](SCtrlHarness &h) {
         // The first run leaves "7" and an empty line; this one fills the empty line and opens
         // another, so all three lines of the ring are used.
         h.Run(h.m.p1);
         EXPECT_EQ(TestRingJoin(h.m.p1->Clip, "|"), "7|7|");
       }},
      {"a float through %d prints as %g", Display("%d", "1.5"), "Clip:  -> 1.5"},
      {"an int through %f prints as a float", Display("%f", "3"), "Clip:  -> 3.000000"},
      {"a float through %.2f", Display("%.2f", "2.125"), "Clip:  -> 2.12"},
      {"flags and width", Display("[%+5d|%-4d|%05d]", "3, 4, -5"), "Clip:  -> [   +3|4   |-0005]"},
      {"no value prints (bottom)", Display("v=%d", "parent, var(0)"), "Clip:  -> v=(bottom)", 0, "has no parent"},
      {"without params each conversion shows 0", Display("%d and %d"), "Clip:  -> 0 and 0"},
      {"a literal %% prints one percent sign, the text no format", Display("100%% %d%%d", "5"),
       "Clip:  -> 100% 5%d"},
      {"clearclipboard", "type = ClearClipboard", "Clip: old -> ", 0, "",
       [](SCtrlHarness &h) { ClipboardPrint(h.m.p1->Clip, "%s", "old"); }},
      {"victoryquote in a root player", "type = VictoryQuote\nvalue = 3", "", 0, "",
       [](SCtrlHarness &h) {
         // The lineup and member indexes pick the entry [2][1]; its -1 makes the write of 3
         // visible.
         h.m.p2->LineupIndex = 2;
         h.m.p2->MemberIndex = 1;
         Game->team[1].quoteIndex[2][1] = -1;
       },
       [](SCtrlHarness &) { EXPECT_EQ(Game->team[1].quoteIndex[2][1], 3); }, 2},
      {"victoryquote ignored in a helper", "type = VictoryQuote\nvalue = 3", "", 0, "",
       [](SCtrlHarness &) { Game->team[0].quoteIndex[0][0] = -1; },
       [](SCtrlHarness &) { EXPECT_EQ(Game->team[0].quoteIndex[0][0], -1); }, 5},
      {"destroyself in a root player", "type = DestroySelf", "", 0, "destroyself called for non-helper"},
      {"destroyself in a helper", "type = DestroySelf", "Active: 1 -> 0", kSCtrlResultRemoved, "", nullptr, nullptr, 5},
  });
}

TEST(SCtrlClipboard, AWidthBeyondTheTextIsCutAtOnce) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load(Display("A%-999999999dZ", "5"))) << h.s.error;
  char text[kClipboardFmtLimit + 1];
  // The width asks for far more than the buffer holds, so the rendered length must stop exactly at
  // the limit.
  EXPECT_EQ(SCtrlClipboardRender(h.m.p1, h.s.Ctrl(0, 0), text), kClipboardFmtLimit);
  EXPECT_EQ(std::strncmp(text, "A5  ", 4), 0);
  EXPECT_EQ(text[kClipboardFmtLimit - 1], ' ') << "the Z after the cut is dropped";

  // Two wide conversions: the second is printed into what the first left.
  ASSERT_TRUE(h.Load(Display("%4090d%-999d|", "1, 2"))) << h.s.error;
  EXPECT_EQ(SCtrlClipboardRender(h.m.p1, h.s.Ctrl(0, 0), text), kClipboardFmtLimit);
  // The 1 ends its 4090 columns at index 4089 and the 2 follows at 4090, so ten characters from
  // 4085 are four spaces, 12 and four spaces.
  EXPECT_EQ(std::string(text + 4085, 10), "    12    ");

  // The clipboard takes the first 1,023 characters and keeps its newest lines.
  ASSERT_TRUE(h.Load(Display("A%-999999999dZ", "5"))) << h.s.error;
  h.Run(h.m.p1);
  // 1,023 characters make 13 lines of 76 and one of 35; the ring keeps the last three, so A5 has
  // scrolled away.
  EXPECT_EQ(TestRingJoin(h.m.p1->Clip, "|"),
            std::string(76, ' ') + "|" + std::string(76, ' ') + "|" + std::string(35, ' '));
}

TEST(SCtrlClipboard, DestroySelfEndsTheHelpersStateRun) {
  SCtrlHarness h;
  // The VarSet follows DestroySelf in the same state and would set var(0) to 1 if the run went on.
  ASSERT_TRUE(h.Load("type = DestroySelf", "[State 0, 2]\ntype = VarSet\ntrigger1 = 1\nv = 0\nvalue = 1\n"));
  h.m.helper->StateTime = 1;
  StateRun(h.m.helper);
  EXPECT_EQ(h.m.helper->Active, 0);
  EXPECT_EQ(h.m.helper->Var[0], 0);
}

}  // namespace
