// Sound references read from definition texts.
#include <gtest/gtest.h>

#include <string>

#include "lib/sound/sound.h"

namespace {

TEST(SndRef, PairsOfGroupAndNumber) {
  const std::string source = "[S]\none = 5\ntwo = 5,2\n";
  KFstream *stream = KFstreamOpenMemory(source.data(), source.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  ASSERT_NE(text, nullptr);
  ASSERT_GE(TxtParseFindGroup(text, "S"), 0);
  // The 77 is a marker: a value with one number must return 1 and leave number as it was.
  int group = 0, number = 77;
  EXPECT_EQ(SndPairRead(text, "one", &group, &number), 1);
  EXPECT_EQ(group, 5);
  EXPECT_EQ(number, 77);
  EXPECT_EQ(SndPairRead(text, "two", &group, &number), 2);
  EXPECT_EQ(number, 2);
  // A missing key returns 0 and sets group to -1, while number still holds the 2 read by the call
  // before.
  EXPECT_EQ(SndPairRead(text, "absent", &group, &number), 0);
  EXPECT_EQ(group, -1);
  EXPECT_EQ(number, 2);
  TxtParseFree(text);
}

}  // namespace
