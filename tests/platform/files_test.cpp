// The platform layer's content paths: '\' read as '/', and each component matched
// without regard to case when the exact path is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/tempdir.h"

namespace {

TEST(PlatformFiles, ResolvesEachComponentWithoutRegardToCase) {
  TestTempDir dir;
  dir.Write("Data/Fonts/F-4x6.DEF", "x");
  ASSERT_EQ(symlink("nowhere", (dir.path + "/Data/Gone").c_str()), 0);
  char out[1024];
  const struct { std::string asked, want; int found; } cases[] = {
      {dir.path + "/Data/Fonts/F-4x6.DEF", dir.path + "/Data/Fonts/F-4x6.DEF", 1},
      {dir.path + "\\data\\fonts\\f-4x6.def", dir.path + "/Data/Fonts/F-4x6.DEF", 1},
      {dir.path + "/DATA//fonts/./f-4x6.def", dir.path + "/Data/Fonts/./F-4x6.DEF", 1},
      {dir.path + "/data/", dir.path + "/Data/", 1},
      {dir.path + "\\data\\nothing.def", dir.path + "/data/nothing.def", 0},
      // Entries that match but name nothing to open.
      {dir.path + "/data/fonts/f-4x6.def/", dir.path + "/data/fonts/f-4x6.def/", 0},
      {dir.path + "/data/gone", dir.path + "/data/gone", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(PlatformResolvePath(c.asked.c_str(), out, sizeof out), c.found) << c.asked;
    EXPECT_EQ(std::string(out), c.want);
  }
  char tiny[8];
  EXPECT_EQ(PlatformResolvePath(cases[0].asked.c_str(), tiny, sizeof tiny), 0);
  EXPECT_EQ(PlatformResolvePath("", out, sizeof out), 0);

  // Relative paths, and a new file written into a folder found without case.
  TestChdir here(dir.path);
  FILE *f = PlatformFileOpen("data\\fonts\\f-4x6.def", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = PlatformFileOpen("DATA/new.cfg", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(dir.path + "/Data/new.cfg"));
}

}  // namespace
