// Script warnings: the exact line on the warning ring, nothing for a null
// player, long texts continuing on the next line, and never the log.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/app_test_util.h"
#include "tests/support/ringtext.h"

namespace {

// Pins down each value that a warning prints, so that the expected lines can be written out in
// full: the time 7, and a name, id and state number for each of the two players.
struct WarnScope : AppBlock {
  Player fighter{};
  Player helper{};
  WarnScope() {
    // Eight lines, counting the one still being written: after a text that ended its line, that
    // one is empty and seven complete lines show.
    Game->debugText = ClipboardCreate(8);
    Game->runtime.gameTime = 7;
    TextCopy(fighter.Name, sizeof fighter.Name, "Brass Heron");
    fighter.Id = 56;
    fighter.StateNo = 200;
    TextCopy(helper.Name, sizeof helper.Name, "Helper");
    helper.Id = 61;
    helper.StateNo = 1000;
  }
};

TEST(Warn, LinesAsTheDebugDisplayShowsThem) {
  WarnScope w;
  WarnPlayer(nullptr, "nothing");
  WarnPlayerF(nullptr, "%s", "nothing");
  WarnPlayerRedirected(nullptr, &w.fighter, "nothing");
  // An untouched ring reads as one empty line, so this shows that none of the three calls with a
  // null player wrote to it.
  EXPECT_EQ(TestRingLines(Game->debugText), std::vector<std::string>{""});
  WarnPlayer(&w.fighter, "bad");
  WarnPlayerF(&w.fighter, "value %i out of range", 99);
  WarnPlayerRedirected(&w.fighter, &w.helper, "x");
  // A text's own line end is the one that closes its line, not an empty line.
  WarnPlayerF(&w.fighter, "changed to state %i\n", 5050);
  WarnPlayerRedirected(&w.fighter, &w.helper, "y\n");
  // A redirected warning is longer than the 76 characters of a ring line: the first 76 end in the
  // "f" of "from" and the rest continues below. The seven text lines and the empty current one
  // fill the ring of eight exactly, so nothing has dropped out yet.
  const std::vector<std::string> expected = {
      "7   : Warning: Player Brass Heron (56) in state 200: bad",
      "7   : Warning: Player Brass Heron (56) in state 200: value 99 out of range",
      "7   : Warning: Player Brass Heron (56) in state 200: in redirected trigger f",
      "rom player Helper (61) in state 1000: x",
      "7   : Warning: Player Brass Heron (56) in state 200: changed to state 5050",
      "7   : Warning: Player Brass Heron (56) in state 200: in redirected trigger f",
      "rom player Helper (61) in state 1000: y",
      "",
  };
  EXPECT_EQ(TestRingLines(Game->debugText), expected);
}

TEST(Warn, FormsNeverTakeDefinitionTextAsAFormat) {
  WarnScope w;
  // No arguments follow, so formatting this text would read values that were not passed, and %n
  // would even write through one.
  WarnPlayer(&w.fighter, "%s%s%n");
  EXPECT_EQ(TestRingLines(Game->debugText)[0], "7   : Warning: Player Brass Heron (56) in state 200: %s%s%n");
}

TEST(Warn, OnlyTheLastLinesStay) {
  WarnScope w;
  // Twelve warnings and the empty current line make 13 lines. The ring keeps eight, so w0 to w4
  // are gone and w5 comes first.
  for (int i = 0; i < 12; ++i) WarnPlayerF(&w.fighter, "w%i", i);
  std::vector<std::string> lines = TestRingLines(Game->debugText);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front(), "7   : Warning: Player Brass Heron (56) in state 200: w5");
  EXPECT_EQ(lines[6], "7   : Warning: Player Brass Heron (56) in state 200: w11");
  EXPECT_EQ(lines.back(), "");
}

}  // namespace

#include "tests/support/fontwrite.h"
#include "tests/support/tempdir.h"

namespace {

// Rightmost inked column of rows first..last of the target, -1 for none.
int RightmostInk(ScreenTarget *target, int first, int last) {
  // Any pixel that isn't 0 counts as ink, so the target has to be cleared to 0 before drawing.
  // Rows are found through the pitch, which counts bytes and may be larger than the width of the
  // pixels.
  SDL_Surface *surface = ScreenTargetSurface(target, 0);
  int right = -1;
  for (int y = std::max(first, 0); y <= last && y < surface->h; ++y) {
    const uint16_t *row = (const uint16_t *)((const uint8_t *)surface->pixels + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if (row[x]) right = std::max(right, x);
  }
  return right;
}

TEST(Warn, RingIsDrawnOldestFirstOneLineBelowTheOther) {
  TestTempDir dir;
  std::string error;
  ASSERT_EQ(FontWriteBuiltIn(dir.path, &error), 1) << error;
  Font *font = FontLoadFile(dir.File("font/f-4x6.def").c_str(), 0);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(PalGlobalEffectCreate(), 1);
  ScreenTarget *target = ScreenTargetCreate(400, 160);
  ASSERT_NE(target, nullptr);
  ScreenTargetSelect(target);
  ScreenClear(0);
  {
    WarnScope w;
    Player p{};
    TextCopy(p.Name, sizeof p.Name, "P");
    // Warning i ends in i letters, so a newer line reaches further right and the order can be read
    // from the ink alone. The short name keeps the longest line at 51 characters, below the wrap
    // at 76.
    for (int i = 0; i < 12; ++i) WarnPlayer(&p, std::string(i, 'x').c_str());
    ClipboardDraw(font, Game->debugText, 50);
  }
  // Line k stands on the baseline 50 + k x (height + spacing).
  const int step = font->cellHeight + font->spacingY;
  EXPECT_EQ(RightmostInk(target, 0, 50 - font->cellHeight), -1);
  int previous = -1;
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    int right = RightmostInk(target, 50 + k * step - font->cellHeight + 1, 50 + k * step);
    EXPECT_GT(right, previous) << "oldest (shortest) first";
    previous = right;
  }
  EXPECT_EQ(RightmostInk(target, 50 + 6 * step + 1, 159), -1) << "the full ring shows seven complete lines";
  // Deselected before it is freed, so that the freed target does not stay the selected one.
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
  PalGlobalEffectFree();
  FontFree(font);
}

}  // namespace
