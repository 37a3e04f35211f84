#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoundedText, CutsAndTerminates) {
  char small[8];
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
  std::string line(4095, 'x');
  LibErrorSet("Anim error: %s", line.c_str());
  EXPECT_EQ(std::string(LibErrorText).size(), size_t(kLibErrorTextSize - 1));
  LibErrorSet("%s", "first");
  LibErrorAppend("\nError loading %s", "a.air");
  EXPECT_STREQ(LibErrorText, "first\nError loading a.air");
}
