// Packed versions and dates of definition files, and the 320-wide length helper.
#include <gtest/gtest.h>

#include "game/app/app.h"
#include "game/match/match.h"

namespace {

TEST(StageVersion, VersionsAndDatesPackAsTheyCompare) {
  const struct {
    const char *text;
    uint32_t versionDate, engineVersion;
  } cases[] = {
      {"1.0", 0x1000000, 0x1000000},
      {"1", 0x1000000, 0x1000000},
      {"1.01", 0x01000100, 0x01000100},
      {"1.1", 0x01010A00, 0x01010A00},  // the second digit pair counts the hundredths: 110 mod 100
      {"0.9", 0x00095A00, 0x00095A00},
      {"04,14,2002", 3243198, 3243198},     // (2002 x 100 + 4) x 100 + 14 - 0x1000000
      {"08,01,2009", 3313585, 3313585},     // decimal, not octal: the last date the engine takes
      {"09,01,2009", 3313685, 0},           // after the engine's date
      {"12,31,1677", 0, 0},                 // packs to 16771231, not above 1.0
      {"12,31, 1677", 0, 0},
      {"1,2", 0, 0},                        // a date needs three numbers
      {"100", 0x64000000, 0},               // an engine version is below 100
      {"99.99", 0x63096300, 0x63096300},
      {"", 0, 0},
      {"1.0a", 0, 0},
      {"-1", 0, 0},
      {"abc", 0, 0},
      {"99999999999999", 0, 0},             // too large to pack
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StageParseVersionDate(c.text), c.versionDate);
    EXPECT_EQ(StageParseEngineVersion(c.text), c.engineVersion);
  }
  EXPECT_EQ(StageParseVersionDate(nullptr), 0u);
  EXPECT_EQ(StageParseEngineVersion(nullptr), 0u);
  EXPECT_LT(StageParseEngineVersion("08,01,2009"), StageParseEngineVersion("1.0")) << "every date is below 1.0";
}

TEST(StageVersion, OnlyDigitsAndPointsAreAVersionNumber) {
  EXPECT_EQ(StageIsVersionNumber("1.01"), 1);
  EXPECT_EQ(StageIsVersionNumber(".."), 1);
  EXPECT_EQ(StageIsVersionNumber(""), 0);
  EXPECT_EQ(StageIsVersionNumber(nullptr), 0);
  EXPECT_EQ(StageIsVersionNumber("1.0 "), 0);
  EXPECT_EQ(StageIsVersionNumber("+1"), 0);
}

TEST(Camera, LengthsOfA320WideScreenScaleWithTheGameWidth) {
  ASSERT_EQ(GameVarsAlloc(), 1);
  const struct {
    float width, v, want;
  } cases[] = {{640, 15, 30}, {640.9f, 2.5f, 5}, {320, -4.5f, -4.5f}, {1280, 0.35f, 1.4f}, {400, 1, 1.25f}};
  for (const auto &c : cases) {
    Game->config.gameCoord[0] = c.width;
    EXPECT_FLOAT_EQ(CameraScale320(c.v), c.want) << c.width << " " << c.v;
  }
  GameVarsFree();
  EXPECT_FLOAT_EQ(CameraScale320(15), 30) << "without the block the game is 640 wide";
}

}  // namespace
