/*
 * Checks the core library's small helpers for text, paths, rounding and allocation. Each test
 * calls them directly and shares no state with the others, so they can run in any order. Where one
 * rule has many inputs, a table of cases is looped over and the input is printed on failure. The
 * rest are single checks, mostly at the edges: empty text, bytes above 127, full buffers and
 * numbers outside the int range.
 */
#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

TEST(Util, FileTypeByLastExtension) {
  // The text after the last dot decides, in either case: "x.tar.zip" gives 9 and "a.wav.txt" gives
  // 0. A name with nothing before its dot, such as ".xm", has no type.
  const struct { const char *name; int code; } cases[] = {
      {"Music.MP3", 5}, {"song.xm", 7}, {"a.xm", 7}, {"xm", 0}, {".xm", 0}, {"x.tar.zip", 9},
      {"readme", 0}, {".wav", 0}, {"a.wav", 3}, {"A.PCX", 1}, {"c.sff", 2}, {"s.snd", 4},
      {"m.mid", 6}, {"m.mod", 7}, {"m.S3M", 7}, {"v.da", 8}, {"o.ogg", 10}, {"p.png", 11},
      {"a.wav.txt", 0}, {"a.mp3x", 0}, {"", 0}, {"a.w\xc1v", 0}};
  for (const auto &c : cases) EXPECT_EQ(PathFileType(c.name), c.code) << c.name;
}

TEST(Util, AsciiOnlyClassesAndCompares) {
  EXPECT_EQ(StrIsSpace(' '), 1);
  EXPECT_EQ(StrIsSpace('\t'), 1);
  EXPECT_EQ(StrIsSpace(0xA0), 0);
  EXPECT_EQ(StrIsSpace(0), 0);
  EXPECT_EQ(StrIsSpace(-1), 0);
  EXPECT_EQ(StrIsDigit('7'), 1);
  EXPECT_EQ(StrIsDigit(0xB2), 0);
  EXPECT_EQ(StrToLower('Q'), 'q');
  EXPECT_EQ(StrToLower(0xC4), 0xC4);
  // -60 is byte 0xC4 held in a signed char; it must come back as -60, not as 196.
  EXPECT_EQ(StrToLower(-60), -60);

  EXPECT_EQ(StrPrefixMatchNoCase("Begin Action 200]", "begin action "), 1);
  EXPECT_EQ(StrPrefixMatchNoCase("Begin]", "begin action "), 0);
  // A text that ends early still matches, so a result of 1 does not prove that the whole prefix is
  // there.
  EXPECT_EQ(StrPrefixMatchNoCase("", "anything"), 1);
  EXPECT_EQ(StrPrefixMatchNoCase("\xc4x", "\xe4x"), 0);  // no folding above 127
  EXPECT_EQ(StrEqualNoCaseN("HeLLo", "hello", 5), 1);
  EXPECT_EQ(StrEqualNoCaseN("hell", "hello", 5), 0);
  EXPECT_EQ(StrEqualNoCaseN("a", "b", 0), 1);
  EXPECT_EQ(StrEqualNoCaseN("a", "b", -3), 1);
  EXPECT_EQ(StrEqualN("Hello", "hello", 5), 0);
  EXPECT_EQ(StrEqualN("hello!", "hello?", 5), 1);
  // The count must lie within both texts: equal texts of three characters still fail at four.
  EXPECT_EQ(StrEqualN("hel", "hel", 4), 0);
}

TEST(Util, WholeTextCompareWithoutCase) {
  const struct { const char *a, *b; int same; } cases[] = {
      {"Random", "random", 1}, {"ADD1", "add1", 1}, {"", "", 1},
      {"rand", "random", 0},   {"random", "rand", 0}, {"", "a", 0}, {"a", "", 0},
      {"add", "sub", 0},       {"\xc4x", "\xe4x", 0}, {"\xc4x", "\xc4X", 1}};  // no folding above 127
  for (const auto &c : cases) EXPECT_EQ(StrEqualNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Util, PathSplitAndJoin) {
  char dir[kPathMax], name[kPathMax], out[kPathMax];
  // A failed split leaves the buffers unwritten, so the test stops here rather than read them
  // uninitialised.
  ASSERT_EQ(PathSplit("chars\\hero/hero.def", dir, sizeof dir, name, sizeof name), 1);
  EXPECT_STREQ(dir, "chars\\hero/");
  EXPECT_STREQ(name, "hero.def");
  ASSERT_EQ(PathSplit("hero.def", dir, sizeof dir, nullptr, 0), 1);
  EXPECT_STREQ(dir, "");
  ASSERT_EQ(PathSplit("", dir, sizeof dir, name, sizeof name), 1);
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(name, "");
  ASSERT_EQ(PathSplit("a/b/", nullptr, 0, name, sizeof name), 1);
  EXPECT_STREQ(name, "");

  // An absolute second path (drive, slash or backslash) replaces the folder. Otherwise a slash is
  // added only when the folder is not empty and has no separator at its end.
  const struct { const char *dir, *path, *out; } joins[] = {
      {"chars/hero", "C:/fonts/a.ttf", "C:/fonts/a.ttf"}, {"chars/hero/", "hero.def", "chars/hero/hero.def"},
      {"chars/hero", "hero.def", "chars/hero/hero.def"},  {"", "hero.def", "hero.def"},
      {"chars\\hero\\", "a.air", "chars\\hero\\a.air"},   {"x", "/abs/p", "/abs/p"},
      {"x", "\\abs", "\\abs"},                            {"x", "", "x/"}};
  for (const auto &j : joins) {
    ASSERT_EQ(PathJoin(j.dir, j.path, out, sizeof out), 1) << j.dir << " + " << j.path;
    EXPECT_STREQ(out, j.out);
  }
}

TEST(Util, PathHelpersRefuseWhatDoesNotFitAndWriteNothing) {
  std::string longName(600, 'n');
  std::string longPath = "dir/" + longName;
  char dir[kPathMax] = "keep", name[kPathMax] = "keep";
  // "dir/" would fit, but the name does not, so neither buffer may change.
  EXPECT_EQ(PathSplit(longPath.c_str(), dir, sizeof dir, name, sizeof name), 0);
  EXPECT_STREQ(dir, "keep");
  EXPECT_STREQ(name, "keep");
  // The folder alone fits when the name is not asked for.
  EXPECT_EQ(PathSplit(longPath.c_str(), dir, sizeof dir, nullptr, 0), 1);
  EXPECT_STREQ(dir, "dir/");
  char tiny[4] = "ab";
  EXPECT_EQ(PathSplit("abcd/e", tiny, sizeof tiny, nullptr, 0), 0);
  EXPECT_STREQ(tiny, "ab");

  char out[kPathMax] = "keep";
  std::string dir500(500, 'd');
  // 500 + 1 + 15 = 516 characters, over the limit of 511.
  EXPECT_EQ(PathJoin(dir500.c_str(), "0123456789a.def", out, sizeof out), 0);
  EXPECT_STREQ(out, "keep");
  std::string exact(510, 'd');  // 510 + '/' + "x" = 512 characters: one too many
  EXPECT_EQ(PathJoin(exact.c_str(), "x", out, sizeof out), 0);
  EXPECT_EQ(PathJoin(std::string(509, 'd').c_str(), "x", out, sizeof out), 1);
  EXPECT_EQ(std::string(out).size(), 511u);
}

TEST(Util, RoundToIntHalvesUpAndSaturates) {
  // Ties go towards positive infinity, so -2.5 gives -2 while 2.5 gives 3. Infinities clamp to the
  // int limits and NaN gives 0.
  const struct { double x; int r; } cases[] = {
      {0.49999, 0}, {-0.5, 0}, {2.5, 3}, {-2.5, -2}, {-2.6, -3}, {1e30, INT_MAX}, {-1e30, INT_MIN},
      {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN}, {HUGE_VAL, INT_MAX}, {-HUGE_VAL, INT_MIN},
      {std::nan(""), 0}};
  for (const auto &c : cases) EXPECT_EQ(UtilRoundToInt(c.x), c.r) << c.x;
  EXPECT_EQ(UtilRoundToInt(0.49999f), 0);
}

TEST(Util, CallocNeverReturnsNullForZero) {
  // Plain calloc may return null for a zero count.
  void *p = UtilCalloc(0, 16);
  EXPECT_NE(p, nullptr);
  std::free(p);
}
