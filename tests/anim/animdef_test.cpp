/*
 * Checks how animation text becomes an AnimSet, and which message a refused text leaves in
 * LibErrorText. Most tests build their text in memory, pass it through ParseAnim, then look up
 * actions by number and elements by index; the field table calls AnimElemParseLine directly, and
 * the last test loads real files through AnimLoadFile. LibErrorText is shared by the whole
 * process, so it is compared right after the call that should have set it. Each SetPtr frees its
 * set when the test ends, which also exercises the release of shared box lists.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/anim/anim_fixture.h"

namespace {

TEST(AnimParse, NeedsAnActionGroup) {
  // The planted text must be gone afterwards: this failure replaces the message instead of adding
  // to it. Neither header counts, one lacking the space before its number and the other having two
  // spaces after Begin.
  LibErrorSet("stale");
  EXPECT_FALSE(ParseAnim("[Data]\nx = 1\n[Begin Action5]\n0,0,0,0,1\n[Begin  Action 6]\n0,0,0,0,1\n"));
  EXPECT_STREQ(LibErrorText, "Need at least one action");

  // Action groups without element lines are counted, but store nothing.
  SetPtr set = ParseAnim("[Begin Action 1]\nLoopstart\n[begin action 2]\n; nothing\n");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->groupCount, 2);
  EXPECT_EQ(set->actions->count, 0);
}

TEST(AnimParse, HeaderFormsAndDuplicates) {
  // The first field of each element line numbers its block from 1 to 6, so the group found later
  // tells which block an action came from.
  SetPtr set = ParseAnim(
      "[Begin Action 5]\n1,0,0,0,1\n"
      "[begin action 6]\n2,0,0,0,1\n"
      "[Begin Action5]\n3,0,0,0,1\n"
      "[Begin  Action 7]\n4,0,0,0,1\n"
      "[Begin Action -8]\n5,0,0,0,1\n"
      "[BEGIN ACTION 5]\n6,0,0,0,1\n");
  ASSERT_TRUE(set);
  // Blocks 3 and 4 have malformed headers and open no action. The repeated action 5 is still
  // counted and stored; only the lookup prefers the earlier one.
  EXPECT_EQ(set->groupCount, 4);
  EXPECT_EQ(set->actions->count, 4);
  EXPECT_EQ(ElemOf(FindAction(set.get(), 5), 0)->group, 1);  // the first of two
  EXPECT_EQ(ElemOf(FindAction(set.get(), 6), 0)->group, 2);
  EXPECT_EQ(ElemOf(FindAction(set.get(), -8), 0)->group, 5);
  EXPECT_EQ(FindAction(set.get(), 7), nullptr);
}

TEST(AnimParse, ElementLineFields) {
  struct Case {
    const char *line;
    // flags adds 1 for H and 2 for V in either order, so HV and VH both give 3. trans does the
    // same with 1 for A and 2 for S; A1 also gives 3, with a dst of 128. Letters count even inside
    // a word: "default" gives 1 through its a. Numbers too large for 32 bits stop at the nearest
    // limit.
    int group, number, x, y, time, flags, trans, src, dst;
  } cases[] = {
      {"10,2,-5,3,4,HV,AS64D192", 10, 2, -5, 3, 4, 3, 3, 64, 192},
      {"1, 2, 3, 4, 5", 1, 2, 3, 4, 5, 0, 0, 256, 0},
      {"1,2,,4,5", 1, 2, 0, 4, 5, 0, 0, 256, 0},  // an empty field reads as 0
      {"0,0,0,0,-1,H", 0, 0, 0, 0, -1, 1, 0, 256, 0},
      {"0,0,0,0,1,V", 0, 0, 0, 0, 1, 2, 0, 256, 0},
      {"0,0,0,0,1,VH", 0, 0, 0, 0, 1, 3, 0, 256, 0},
      {"0,0,0,0,1,h v", 0, 0, 0, 0, 1, 3, 0, 256, 0},
      {"0,0,0,0,1,,A", 0, 0, 0, 0, 1, 0, 1, 256, 0},
      {"0,0,0,0,1,,A1", 0, 0, 0, 0, 1, 0, 3, 256, 128},
      {"0,0,0,0,1,,S", 0, 0, 0, 0, 1, 0, 2, 256, 0},
      {"0,0,0,0,1,,sub", 0, 0, 0, 0, 1, 0, 2, 256, 0},
      {"0,0,0,0,1,,", 0, 0, 0, 0, 1, 0, 0, 256, 0},
      {"0,0,0,0,1,, AS", 0, 0, 0, 0, 1, 0, 3, 256, 0},
      {"0,0,0,0,1,,ASD100", 0, 0, 0, 0, 1, 0, 3, 256, 100},
      {"0,0,0,0,1,,as128d128", 0, 0, 0, 0, 1, 0, 3, 128, 128},
      {"0,0,0,0,1,,AS256D0", 0, 0, 0, 0, 1, 0, 3, 256, 0},
      {"0,0,0,0,1,,default", 0, 0, 0, 0, 1, 0, 1, 256, 0},
      {"0,0,0,0,1,,none,xyz,S", 0, 0, 0, 0, 1, 0, 2, 256, 0},  // scanned to the line end
      {"99999999999,-99999999999,0,0,1", INT32_MAX, INT32_MIN, 0, 0, 1, 0, 0, 256, 0},
  };
  for (const Case &c : cases) {
    AnimElem e{};
    // Lines that give no alpha values are expected to end with this 256 as source and 0 as
    // destination.
    e.alphaSrc = 256;
    ASSERT_EQ(AnimElemParseLine(&e, "[Begin Action 0]", 0, c.line), 1) << c.line;
    EXPECT_EQ(e.group, c.group) << c.line;
    EXPECT_EQ(e.number, c.number) << c.line;
    EXPECT_EQ(e.x, c.x) << c.line;
    EXPECT_EQ(e.y, c.y) << c.line;
    EXPECT_EQ(e.time, c.time) << c.line;
    EXPECT_EQ(e.flags, c.flags) << c.line;
    EXPECT_EQ(e.trans, c.trans) << c.line;
    EXPECT_EQ(e.alphaSrc, c.src) << c.line;
    EXPECT_EQ(e.alphaDst, c.dst) << c.line;
  }
}

TEST(AnimParse, TooFewFields) {
  EXPECT_FALSE(ParseAnim("[Begin Action 0]\n1,2,3,4\n"));
  EXPECT_STREQ(LibErrorText, "Too few arguments on element 1 of [Begin Action 0]:\n1,2,3,4 (4)");
  // The number in brackets is the count of fields found. A trailing comma adds none, so "1,2,3,4,"
  // still has 4, whereas an empty field between two commas does count.
  EXPECT_FALSE(ParseAnim("[Begin Action 3]\n0,0,0,0,1\n1,2,3,4,\n"));
  EXPECT_STREQ(LibErrorText, "Too few arguments on element 2 of [Begin Action 3]:\n1,2,3,4, (4)");

  // A whole line of the text embedded in the message is cut to the library
  // text's size.
  std::string line = "1,2" + std::string(4000, ' ');
  // The spaces and the x belong to the second field, so the line has only 2 fields.
  EXPECT_FALSE(ParseAnim("[Begin Action 0]\n" + line + "x\n"));
  EXPECT_EQ(std::string(LibErrorText).rfind("Too few arguments on element 1 of [Begin Action 0]:\n1,2", 0), 0u);
  // A length of exactly the buffer size less one shows that the message filled the buffer and kept
  // its terminator.
  EXPECT_EQ(std::string(LibErrorText).size(), size_t(kLibErrorTextSize - 1));
}

TEST(AnimParse, TimesStartTicksAndLoopStart) {
  SetPtr set = ParseAnim(ActionText(1, {4, 6, -1}) + ActionText(2, {3, 3}) + ActionText(3, {3, 3}, 1) +
                         "[Begin Action 4]\nLoopstart\nloopstart\n0,0,0,0,2\nLOOPSTART\n0,0,0,0,2\n");
  ASSERT_TRUE(set);
  AnimAction *a = FindAction(set.get(), 1);
  EXPECT_EQ(a->elementCount, 3);
  EXPECT_EQ(ElemOf(a, 0)->startTick, 0);
  // A start tick is the sum of the times before it: 0, then 4, then 4 + 6 = 10.
  EXPECT_EQ(ElemOf(a, 1)->startTick, 4);
  EXPECT_EQ(ElemOf(a, 2)->startTick, 10);
  // A last time of -1 makes the whole total -1, not 4 + 6 - 1 = 9.
  EXPECT_EQ(a->totalTime, -1);
  a = FindAction(set.get(), 2);
  EXPECT_EQ(a->totalTime, 6);
  EXPECT_EQ(a->loopStartTick, 0);
  EXPECT_EQ(a->loopStartElem, 0);
  a = FindAction(set.get(), 3);
  // The mark stands before element 1, so the loop starts at that element's start tick, 3.
  EXPECT_EQ(a->loopStartTick, 3);
  EXPECT_EQ(a->loopStartElem, 1);
  a = FindAction(set.get(), 4);  // the later mark wins
  EXPECT_EQ(a->loopStartTick, 2);
  EXPECT_EQ(a->loopStartElem, 1);
}

TEST(AnimParse, DefaultAndOwnBoxListsShareAndFreeOnce) {
  SetPtr set = ParseAnim(
      "[Begin Action 0]\n"
      "Clsn1Default: 1\n Clsn1[0] = 0,0,10,10\n"
      "Clsn2: 1\nClsn2[0] = 1,1,2,2\n"
      "0,0,0,0,1\n"
      "0,1,0,0,1\n"
      "Clsn1: 2\nClsn1[0] = 5,5,6,6\nClsn1[1] = 7,7,8,8\n"
      "0,2,0,0,1\n"
      "0,3,0,0,1\n"
      "Clsn1: 1\nClsn1[0] = 9,9,9,9\n");  // after the last element: never read
  ASSERT_TRUE(set);
  AnimAction *a = FindAction(set.get(), 0);
  ASSERT_EQ(a->elementCount, 4);
  ClsnList *def = ElemOf(a, 0)->clsn1;
  ASSERT_TRUE(def);
  EXPECT_EQ(ElemOf(a, 1)->clsn1, def);
  EXPECT_EQ(ElemOf(a, 3)->clsn1, def);
  // Elements 0, 1 and 3 hold the same list, and the count lets it be freed once when the set goes.
  // Element 2 has a list of its own and takes no share.
  EXPECT_EQ(def->references, 3);
  ClsnList *own = ElemOf(a, 2)->clsn1;
  ASSERT_TRUE(own);
  EXPECT_NE(own, def);
  EXPECT_EQ(own->capacity, 2);
  EXPECT_EQ(own->references, 1);
  EXPECT_TRUE(ElemOf(a, 0)->clsn2);
  EXPECT_FALSE(ElemOf(a, 1)->clsn2);  // a plain block is not inherited
  // The flag marks only the element that directly follows the default block, not those that
  // inherit from it.
  EXPECT_EQ(ElemOf(a, 0)->flags, kAnimClsn1Default);
  EXPECT_EQ(ElemOf(a, 1)->flags, 0);
}

TEST(AnimParse, DefaultSurvivesItsElementReplacingIt) {
  // The element's own block replaces the default list it was given, and the
  // later elements still inherit the default.
  SetPtr set = ParseAnim(
      "[Begin Action 0]\n"
      "Clsn2Default: 1\nClsn2[0] = 0,0,10,10\n"
      "Clsn2: 1\nClsn2[0] = 1,1,2,2\n"
      "0,0,0,0,1\n"
      "0,1,0,0,1\n");
  ASSERT_TRUE(set);
  AnimAction *a = FindAction(set.get(), 0);
  // The right edge tells the lists apart: 2 in the element's own block, 10 in the default.
  EXPECT_EQ(ElemOf(a, 0)->clsn2->boxes[0].x2, 2);
  ASSERT_TRUE(ElemOf(a, 1)->clsn2);
  EXPECT_EQ(ElemOf(a, 1)->clsn2->boxes[0].x2, 10);
  // Element 0 gave up its share when its own block replaced the default, leaving element 1 as the
  // sole holder. Its flag stays set all the same.
  EXPECT_EQ(ElemOf(a, 1)->clsn2->references, 1);
  EXPECT_EQ(ElemOf(a, 0)->flags, kAnimClsn2Default);
}

TEST(AnimParse, BoxBlockErrors) {
  // The declared count must be above zero and match the box lines that follow: the cases declare
  // 0, then 1 with two boxes, then 2 with one. The elem number counts from 0, unlike the element
  // number in the too-few-arguments message.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"[Begin Action 0]\nClsn2: 0\n0,0,0,0,1\n", "Error in clsn2 in [Begin Action 0] elem 0"},
      {"[Begin Action 2]\n0,0,0,0,1\nClsn1: 1\nClsn1[0] = 0,0,1,1\nClsn1[1] = 0,0,1,1\n0,0,0,0,1\n",
       "Error in clsn1 in [Begin Action 2] elem 1"},
      {"[Begin Action 0]\nClsn2: 2\nClsn2[0] = 0,0,1,1\n0,0,0,0,1\n", "Error in clsn2 in [Begin Action 0] elem 0"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(ParseAnim(c.text)) << c.text;
    EXPECT_STREQ(LibErrorText, c.message);
  }
  // A header as long as a line can be is cut into the library text.
  std::string header = "[Begin Action 1 " + std::string(4000, 'x') + "]";
  // Text after the action number does not stop the header from opening an action, so the error
  // comes from the zero box count.
  EXPECT_FALSE(ParseAnim(header + "\nClsn1: 0\n0,0,0,0,1\n"));
  EXPECT_EQ(std::string(LibErrorText).rfind("Error in clsn1 in [Begin Action 1 xxx", 0), 0u);
  EXPECT_EQ(std::string(LibErrorText).size(), size_t(kLibErrorTextSize - 1));
}

TEST(AnimParse, LetteredElementLineIsReadButNotCounted) {
  SetPtr set = ParseAnim("[Begin Action 1]\n0,0,0,0,1\nL3,0,0,0,2\n5,0,0,0,3\n");
  ASSERT_TRUE(set);
  AnimAction *a = FindAction(set.get(), 1);
  // Three element lines give two elements: the lettered line takes a place without adding to the
  // count, so the last line is not stored. The total is therefore 1 + 2 = 3.
  ASSERT_EQ(a->elementCount, 2);
  EXPECT_EQ(ElemOf(a, 1)->group, 3);
  EXPECT_EQ(ElemOf(a, 1)->time, 2);
  EXPECT_EQ(a->totalTime, 3);
}

TEST(AnimParse, AbsurdTimesSaturate) {
  SetPtr set = ParseAnim(ActionText(0, {2000000000, 2000000000, 5}) + ActionText(1, {-2000000000, -2000000000}));
  ASSERT_TRUE(set);
  AnimAction *a = FindAction(set.get(), 0);
  // 2000000000 twice is 4000000000, beyond INT32_MAX, so the sum must stop at the limit and stay
  // there when 5 is added, not wrap to a negative tick.
  EXPECT_EQ(ElemOf(a, 2)->startTick, INT32_MAX);
  EXPECT_EQ(a->totalTime, INT32_MAX);
  EXPECT_EQ(FindAction(set.get(), 1)->totalTime, INT32_MIN);
}

TEST(AnimLoadFile, CrLfFileAndErrors) {
  // The process id keeps test runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("korva_animdef_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.air").string(), bad = (dir / "bad.air").string();
  // Binary mode writes the line ends exactly as given. The temporary stream closes at the end of
  // the statement, so the file is complete before it is loaded.
  std::ofstream(good, std::ios::binary) << "; comment\r\n[Begin Action 20]\r\nClsn2Default: 1\r\n"
                                           "  Clsn2[0] = -10, -20, 10, 0\r\n"
                                           "20,1, 0,0, 3\r\nLoopstart\r\n20,2, 5,-5, 4, H, A\r\n";
  std::ofstream(bad, std::ios::binary) << "[Begin Action 20]\r\n20,1,0\r\n";

  SetPtr set(AnimLoadFile(good.c_str()));
  ASSERT_TRUE(set) << LibErrorText;
  AnimAction *a = FindAction(set.get(), 20);
  ASSERT_EQ(a->elementCount, 2);
  EXPECT_EQ(ElemOf(a, 1)->x, 5);
  EXPECT_EQ(ElemOf(a, 1)->flags, kAnimFlipH);
  EXPECT_EQ(ElemOf(a, 1)->trans, 1);
  EXPECT_EQ(a->loopStartElem, 1);
  // The default block stands before element 0, so this also shows inheritance across the Loopstart
  // line.
  EXPECT_EQ(ElemOf(a, 1)->clsn2->boxes[0].x1, -10);

  EXPECT_FALSE(AnimLoadFile(bad.c_str()));
  // The parse message comes first and the file name is added on a line below. The quoted line
  // carries no carriage return.
  EXPECT_EQ(std::string(LibErrorText),
            "Too few arguments on element 1 of [Begin Action 20]:\n20,1,0 (3)\nAnim error reading " + bad);

  const std::string missing = (dir / "missing.air").string();
  // Here the earlier text must survive: a failure to open the file adds its line below what is
  // already there.
  LibErrorSet("before");
  EXPECT_FALSE(AnimLoadFile(missing.c_str()));
  EXPECT_EQ(std::string(LibErrorText), "before\nTXTPARSE error opening " + missing);
  std::filesystem::remove_all(dir);

  // Freeing a null set must do nothing; the test passes by returning from the call.
  AnimSetFree(nullptr);
}

}  // namespace
