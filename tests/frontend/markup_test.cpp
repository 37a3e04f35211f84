// Text markup through the recording font: tags at line starts, unknown tags,
// lines without a newline, empty lines, a tag cut off by the end of the text
// and over-long lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frontend/frontend_fixture.h"
#include "tests/support/fontrecord.h"

namespace {

// Installs two fonts that have only a cell height, with heights that differ so that a line's y
// shows which font placed it.
struct MarkupScope {
  Font big{}, small{};
  MarkupScope() {
    EXPECT_TRUE(CharFixtureGameStart());
    big.cellHeight = 9;
    small.cellHeight = 6;
    Game->objects.bigFont = &big;
    Game->objects.smallFont = &small;
  }
  ~MarkupScope() {
    // The fonts are members of this scope, so the game must let go of them before they are
    // destroyed.
    Game->objects.bigFont = Game->objects.smallFont = nullptr;
    CharFixtureGameEnd();
  }
};

struct Drawn {
  std::string text;
  bool big;
  int y;
  int r, g, b;
};

// Each text is drawn at (4, 1). A line ended by a newline moves y down by cell height + 1 and
// draws one pixel above the new y; the last line draws at y itself. With the small font, "one"
// lands at 1 + 7 - 1 = 7 and "two" at 8; two empty big lines put "end" at 1 + 10 + 10 = 21.
TEST(Markup, TagsFontsColoursAndLinePlacement) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<Drawn> drawn;
  } cases[] = {
      {"both tags then text", "[big][col=192,192,192]grey", {{"grey", true, 1, 192, 192, 192}}},
      {"unknown tag keeps all but the bracket", "[red] and more", {{"red] and more", true, 1, 256, 256, 256}}},
      {"a bracket mid-line is text", "a [small] b", {{"a [small] b", true, 1, 256, 256, 256}}},
      {"lines move down first, the last one not",
       "[small]one\n[col=1,2]two",
       {{"one", false, 7, 256, 256, 256}, {"two", false, 8, 1, 2, 256}}},
      {"an empty line only moves down", "\n\nend", {{"end", true, 21, 256, 256, 256}}},
      {"font and colour carry over", "[small][col=5,6,7]a\nb\n", {{"a", false, 7, 5, 6, 7}, {"b", false, 14, 5, 6, 7}}},
      {"a col tag cut off by the end", "[col", {}},
      {"a col tag cut off by the line end", "[col=1,2\nnext", {{"next", true, 11, 1, 2, 256}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MarkupScope scope;
    FontRecorder rec;
    MarkupDrawText(c.text.c_str(), 4, 1);
    // Stops here on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(rec.calls.size(), c.drawn.size());
    for (size_t i = 0; i < c.drawn.size(); i++) {
      const FontCall &call = rec.calls[i];
      const Drawn &want = c.drawn[i];
      EXPECT_EQ(call.text, want.text);
      EXPECT_EQ(call.font, want.big ? &scope.big : &scope.small);
      EXPECT_EQ(call.x, 4.0f);
      EXPECT_EQ((int)call.y, want.y);
      EXPECT_EQ(call.align, kFontAlignLeft);
      EXPECT_EQ(call.r, want.r);
      EXPECT_EQ(call.g, want.g);
      EXPECT_EQ(call.b, want.b);
    }
  }
}

TEST(Markup, LongLinesAreCut) {
  MarkupScope scope;
  FontRecorder rec;
  std::string text(2000, 'x');
  MarkupDrawText((text + "\nshort").c_str(), 0, 0);
  ASSERT_EQ(rec.calls.size(), 2u);
  // The rest of an over-long line is dropped, not drawn as a further line: the second call is
  // already the text after the newline.
  EXPECT_EQ(rec.calls[0].text, std::string(510, 'x'));
  EXPECT_EQ(rec.calls[1].text, "short");
}

}  // namespace
