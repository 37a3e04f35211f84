// The first-run rewrite and the options save against the user's own file: a
// long comment line, a file made read-only, a file reached through a link.
#include "tests/app/cfg_fixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string Log() {
  LogResetForTests();
  return TestReadFile("korva.log");
}

TEST_F(CfgTest, FirstRunRewriteKeepsAMegabyteCommentLineAndReadsNothingFromIt) {
  // The comment's tail "Depth = 7" starts exactly where a read of 4,095
  // characters would stop.
  const std::string comment = "; " + std::string(4095 * 256 - 2, 'c') + "Depth = 7 " + std::string(4000, 'c');
  CfgText cfg;
  cfg.Add("Config", "FirstRun = 1\n").Set("Video", comment + "\r\ndepth = 16\n");
  const std::string before = cfg.Text();
  std::string after = before;
  after.replace(after.find("FirstRun = 1"), 12, "FirstRun = 0");
  WriteCfg(before);
  ASSERT_EQ(OptionsReadConfig(), 1);
  EXPECT_EQ(Game->config.videoDepth, 16);
  EXPECT_EQ(ReadCfg(), after) << "only the FirstRun value changes";
}

TEST_F(CfgTest, FirstRunLeavesAReadOnlyConfigurationAsItIs) {
  const std::string before = CfgText{}.Add("Config", "FirstRun = 1\n").Text();
  WriteCfg(before);
  fs::permissions(dir.File(kConfigFileName), fs::perms(0444));
  ASSERT_EQ(OptionsReadConfig(), 1);
  EXPECT_EQ(Game->config.firstRun, 1);
  EXPECT_EQ(ReadCfg(), before);
  EXPECT_EQ(fs::status(dir.File(kConfigFileName)).permissions(), fs::perms(0444));
  EXPECT_NE(Log().find("Could not clear FirstRun in data/korva.cfg"), std::string::npos);

  // The options save leaves it too, and says why beside its fatal exit.
  std::string message;
  try {
    OptionsSave();
  } catch (const FatalExit &e) {
    message = e.message;
  }
  EXPECT_NE(message.find("Error saving options"), std::string::npos) << message;
  EXPECT_EQ(ReadCfg(), before);
  EXPECT_NE(Log().find("Could not save options: data/korva.cfg is read-only"), std::string::npos);
}

TEST_F(CfgTest, FirstRunRewritesALinkedConfigurationThroughItsLink) {
  const std::string before = CfgText{}.Add("Config", "FirstRun = 1\n").Text();
  std::string after = before;
  after.replace(after.find("FirstRun = 1"), 12, "FirstRun = 0");
  dir.Write("profiles/me.cfg", before);
  fs::create_directories(dir.File("data"));
  fs::create_symlink("../profiles/me.cfg", dir.File(kConfigFileName));
  ASSERT_EQ(OptionsReadConfig(), 1);
  EXPECT_EQ(TestReadFile(dir.File("profiles/me.cfg")), after);
  ASSERT_TRUE(fs::is_symlink(dir.File(kConfigFileName)));
  EXPECT_EQ(fs::read_symlink(dir.File(kConfigFileName)), "../profiles/me.cfg");
}

}  // namespace
