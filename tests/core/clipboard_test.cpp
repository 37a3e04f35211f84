/*
 * Writes formatted text into small clipboards and compares the lines they then hold. A clipboard
 * is a ring: Shown walks it from the first index to the current one, and the tests check that walk
 * after texts that wrap, overrun the ring, replace it or exceed the formatting limit. The smallest
 * ring and the refused sizes are covered as well.
 */
#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ClipboardDeleter {
  void operator()(Clipboard *c) const { ClipboardFree(c); }
};
using ClipboardPtr = std::unique_ptr<Clipboard, ClipboardDeleter>;

// The shown lines, oldest first, the current one last.
std::vector<std::string> Shown(const Clipboard *c) {
  std::vector<std::string> out;
  // The end is tested after the line is taken, so a ring whose first line is also its current one
  // still gives one line. With first 2 and current 1 of eight, the walk is 2 to 7, then 0 and 1.
  for (int i = c->first;; i = (i + 1) % c->lineCount) {
    out.emplace_back(c->lines[i]);
    if (i == c->current) break;
  }
  return out;
}

TEST(Clipboard, WrapsLongTextAtSeventySixCharacters) {
  ClipboardPtr c(ClipboardCreate(8));
  ASSERT_TRUE(c);
  ClipboardAppend(c.get(), "%s", std::string(80, 'x').c_str());
  EXPECT_EQ(Shown(c.get()), (std::vector<std::string>{std::string(76, 'x'), "xxxx"}));
  // The line "xxxx" is still open, so "ab" joins it; the line end then opens an empty one.
  ClipboardAppend(c.get(), "ab\n");
  EXPECT_EQ(Shown(c.get()), (std::vector<std::string>{std::string(76, 'x'), "xxxxab", ""}));
}

TEST(Clipboard, FullRingDropsTheOldestLines) {
  ClipboardPtr c(ClipboardCreate(8));
  ASSERT_TRUE(c);
  // Nine ended lines and the empty current one make ten, two more than fit, so first moves on to
  // index 2.
  for (int i = 1; i <= 9; i++) ClipboardAppend(c.get(), "line %d\n", i);
  EXPECT_EQ(c->first, 2);
  EXPECT_EQ(Shown(c.get()),
            (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9", ""}));
}

TEST(Clipboard, PrintReplacesEverythingAndFormatsOnce) {
  ClipboardPtr c(ClipboardCreate(3));
  ASSERT_TRUE(c);
  // Each text takes two lines, so the ring of three has gone round before the print has to set
  // both indexes back to 0.
  for (int i = 0; i < 5; i++) ClipboardAppend(c.get(), "%s\n", std::string(100, 'a').c_str());
  // The argument holds conversions: they must be shown, never re-formatted.
  ClipboardPrint(c.get(), "100%% %s", "done %s %n %d");
  EXPECT_EQ(c->first, 0);
  EXPECT_EQ(c->current, 0);
  EXPECT_STREQ(c->lines[0], "100% done %s %n %d");
}

TEST(Clipboard, FormattedTextIsCutAt1023Characters) {
  ClipboardPtr c(ClipboardCreate(20));
  ASSERT_TRUE(c);
  // Uncut, the text would need 66 lines and overrun the ring; 14 lines fit in 20, so the loss
  // comes from the formatting limit alone.
  ClipboardAppend(c.get(), "%s", std::string(5000, 'y').c_str());
  std::vector<std::string> lines = Shown(c.get());
  ASSERT_EQ(lines.size(), 14u);  // 13 x 76 + 35 = 1023
  EXPECT_EQ(lines.back(), std::string(35, 'y'));
}

TEST(Clipboard, CreateRefusesAnEmptyRingAndFreeTakesNull) {
  EXPECT_EQ(ClipboardCreate(0), nullptr);
  EXPECT_EQ(ClipboardCreate(-1), nullptr);
  ClipboardFree(nullptr);
  ClipboardPtr one(ClipboardCreate(1));
  ASSERT_TRUE(one);
  ClipboardAppend(one.get(), "a\nb\nc");
  EXPECT_EQ(Shown(one.get()), std::vector<std::string>{"c"});
}

}  // namespace
