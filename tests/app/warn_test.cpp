// Script warnings: the exact line on the warning ring, nothing for a null
// player, long texts continuing on the next line, and never the log.
#include <string>
#include <vector>

#include "tests/app/app_test_util.h"

namespace {

std::vector<std::string> RingLines(const Clipboard *ring) {
  std::vector<std::string> lines;
  for (int line = ring->first;; line = (line + 1) % ring->lineCount) {
    lines.push_back(ring->lines[line]);
    if (line == ring->current) break;
  }
  return lines;
}

struct WarnScope : AppBlock {
  Player kfm{};
  Player helper{};
  WarnScope() {
    Game->debugText = ClipboardCreate(8);
    Game->runtime.gameTime = 7;
    TextCopy(kfm.Name, sizeof kfm.Name, "Kung Fu Man");
    kfm.Id = 56;
    kfm.StateNo = 200;
    TextCopy(helper.Name, sizeof helper.Name, "Helper");
    helper.Id = 61;
    helper.StateNo = 1000;
  }
};

TEST(Warn, LinesAsTheDebugDisplayShowsThem) {
  WarnScope w;
  WarnPlayer(nullptr, "nothing");
  WarnPlayerF(nullptr, "%s", "nothing");
  WarnPlayerRedirected(nullptr, &w.kfm, "nothing");
  EXPECT_EQ(RingLines(Game->debugText), std::vector<std::string>{""});
  WarnPlayer(&w.kfm, "bad");
  WarnPlayerF(&w.kfm, "value %i out of range", 99);
  WarnPlayerRedirected(&w.kfm, &w.helper, "x");
  const std::vector<std::string> expected = {
      "7   : Warning: Player Kung Fu Man (56) in state 200: bad",
      "7   : Warning: Player Kung Fu Man (56) in state 200: value 99 out of range",
      "7   : Warning: Player Kung Fu Man (56) in state 200: in redirected trigger f",
      "rom player Helper (61) in state 1000: x",
      "",
  };
  EXPECT_EQ(RingLines(Game->debugText), expected);
}

TEST(Warn, FormsNeverTakeDefinitionTextAsAFormat) {
  WarnScope w;
  WarnPlayer(&w.kfm, "%s%s%n");
  EXPECT_EQ(RingLines(Game->debugText)[0], "7   : Warning: Player Kung Fu Man (56) in state 200: %s%s%n");
}

TEST(Warn, OnlyTheLastLinesStay) {
  WarnScope w;
  for (int i = 0; i < 12; ++i) WarnPlayerF(&w.kfm, "w%i", i);
  std::vector<std::string> lines = RingLines(Game->debugText);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front(), "7   : Warning: Player Kung Fu Man (56) in state 200: w5");
  EXPECT_EQ(lines[6], "7   : Warning: Player Kung Fu Man (56) in state 200: w11");
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
