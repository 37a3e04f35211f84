/*
 * Checks the text helpers that write into fixed-size buffers: copying, formatting, appending, the
 * shared error text, and formats supplied by game content. They return 1 when the whole text
 * fitted and 0 when it was cut, and a cut text is still terminated.
 */
#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoundedText, CutsAndTerminates) {
  char small[8];
  // Seven characters and the terminator fill the eight bytes exactly; one more character would be
  // cut.
  EXPECT_EQ(TextCopy(small, sizeof small, "1234567"), 1);
  EXPECT_STREQ(small, "1234567");
  EXPECT_EQ(TextCopy(small, sizeof small, "123456789"), 0);
  EXPECT_STREQ(small, "1234567");
  EXPECT_EQ(TextFormat(small, sizeof small, "%s-%d", "ab", 12345), 0);
  EXPECT_STREQ(small, "ab-1234");
  TextCopy(small, sizeof small, "abc");
  EXPECT_EQ(TextAppend(small, sizeof small, "defgh"), 0);
  EXPECT_STREQ(small, "abcdefg");
  EXPECT_EQ(TextAppendF(small, sizeof small, "%d", 1), 0);
  EXPECT_STREQ(small, "abcdefg");
  EXPECT_EQ(TextCopy(small, 0, "x"), 0);
}

TEST(BoundedText, ErrorTextNeverOverflows) {
  // The prefix adds 12 characters to 4095, so 4107 must exceed the buffer for this check to hold.
  std::string line(4095, 'x');
  LibErrorSet("Anim error: %s", line.c_str());
  EXPECT_EQ(std::string(LibErrorText).size(), size_t(kLibErrorTextSize - 1));
  LibErrorSet("%s", "first");
  LibErrorAppend("\nError loading %s", "a.air");
  EXPECT_STREQ(LibErrorText, "first\nError loading a.air");
}

// Such a format is not handed to printf as it stands: a conversion is filled when it matches the
// next argument's kind, and otherwise copied literally without using that argument up. In "%s %i"
// with a number first, %s stays and %i takes -42.
TEST(BoundedText, ContentFormatsFillOnlyTheExpectedConversions) {
  const TextArg number = TextArgNumber(7);
  const TextArg both[] = {TextArgNumber(-42), TextArgName("Ember")};
  struct Case {
    const char *format;
    const TextArg *args;
    int count;
    // Null means that just the length is checked: the output must fill the buffer.
    const char *expected;
  };
  const Case cases[] = {
      {"Match %i", &number, 1, "Match 7"},
      {"%s%n%i", &number, 1, "%s%n7"},            // a name not given and %n are shown as written
      {"%i %i", &number, 1, "7 %i"},               // one argument: the second conversion stays
      {"100%% %d", &number, 1, "100% 7"},
      {"%03i|%-3d|%+i|% i", &number, 1, "007|%-3d|%+i|% i"},
      {"%5i|%-6s|", both, 2, "  -42|Ember |"},
      {"%s %i", both, 2, "%s -42"},                // the arguments keep their order and kinds
      {"%x%p%.3i%", &number, 1, "%x%p%.3i%"},
      {"%999999999999i", &number, 1, nullptr},     // a width beyond the result is cut, not a crash
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    char out[256];
    TextFormatArgs(out, sizeof out, c.format, c.args, c.count);
    if (c.expected) {
      EXPECT_STREQ(out, c.expected);
    } else {
      EXPECT_EQ(std::string(out).size(), sizeof out - 1);
    }
  }
  char small[6];
  EXPECT_EQ(TextFormatArgs(small, sizeof small, "Match %i", &number, 1), 0);
  EXPECT_STREQ(small, "Match");
  EXPECT_EQ(TextFormatArgs(small, sizeof small, nullptr, nullptr, 0), 1);
  EXPECT_STREQ(small, "");
}
