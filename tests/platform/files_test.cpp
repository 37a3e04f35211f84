// The platform layer's content paths: '\' read as '/', and each component matched
// without regard to case when the exact path is missing; a replacement kept
// inside a folder whatever links lead out of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/tempdir.h"

namespace {

// Both tests build a folder tree in a TestTempDir and compare what the platform's path functions
// do with it. The first checks the spelling PlatformResolvePath gives back, then that
// PlatformFileOpen finds files the same way and turns down a folder and a device. The second runs
// PlatformFileReplaceInside over links that stay in a folder or lead out of it. TestChdir comes
// before the calls with relative paths, which are read from the temp folder.
TEST(PlatformFiles, ResolvesEachComponentWithoutRegardToCase) {
  TestTempDir dir;
  dir.Write("Data/Fonts/F-4x6.DEF", "x");
  ASSERT_EQ(symlink("nowhere", (dir.path + "/Data/Gone").c_str()), 0);
  char out[1024];
  // A failed lookup still fills the buffer: it gets the asked path with '\' turned into '/' and no
  // case put right, so data/nothing.def keeps its small d although Data exists.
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
  // The tail /Data/Fonts/F-4x6.DEF alone is 21 characters, so 8 bytes cannot hold the result
  // although the file exists.
  char tiny[8];
  EXPECT_EQ(PlatformResolvePath(cases[0].asked.c_str(), tiny, sizeof tiny), 0);
  EXPECT_EQ(PlatformResolvePath("", out, sizeof out), 0);

  // Relative paths, and a new file written into a folder found without case.
  TestChdir here(dir.path);
  FILE *f = PlatformFileOpen("data\\fonts\\f-4x6.def", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(PlatformFileOpen("data\\fonts", "rb"), nullptr) << "a folder is no file to read";
  EXPECT_EQ(PlatformFileOpen("/dev/null", "rb"), nullptr) << "nor is a device";
  // new.cfg does not exist yet, so only its folder can be matched; there is no folder spelled DATA
  // to create it in.
  f = PlatformFileOpen("DATA/new.cfg", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(dir.path + "/Data/new.cfg"));
}

TEST(PlatformFiles, AReplacementInsideAFolderNeverLeavesItThroughALink) {
  namespace fs = std::filesystem;
  TestTempDir dir;
  TestChdir here(dir.path);
  dir.Write("outside/kept.cfg", "settings");
  dir.Write("own/a/file.ai", "old");
  dir.Write("elsewhere/b/file.ai", "old");
  fs::create_symlink("../../outside/kept.cfg", dir.File("own/a/up.ai"));
  fs::create_symlink(dir.File("outside/kept.cfg"), dir.File("own/a/absolute.ai"));
  fs::create_symlink("../../outside", dir.File("own/a/sub"));
  // The target does not exist, so a check that looks only at existing files would miss it, and a
  // write through the link would create new.ai outside.
  fs::create_symlink("../../outside/new.ai", dir.File("own/a/dangling.ai"));
  // This target is missing too, but it lies inside own/a, so the replacement is allowed and
  // creates inner/file.ai.
  fs::create_symlink("inner/file.ai", dir.File("own/a/within.ai"));
  fs::create_symlink("../elsewhere/b", dir.File("own/b"));
  fs::create_directory(dir.File("own/a/inner"));
  const struct {
    const char *path, *folder;
    int written;
    const char *lands;  // the file that then holds the bytes
  } cases[] = {
      {"own/a/file.ai", "own/a/", 1, "own/a/file.ai"},
      {"own/a/fresh.ai", "own/a", 1, "own/a/fresh.ai"},
      {"OWN\\A\\File.ai", "Own/A/", 1, "own/a/file.ai"},
      {"own/a/within.ai", "own/a/", 1, "own/a/inner/file.ai"},
      {"own/b/file.ai", "own/b/", 1, "elsewhere/b/file.ai"},  // the folder is a link itself
      {"own/a/up.ai", "own/a/", 0, nullptr},
      {"own/a/absolute.ai", "own/a/", 0, nullptr},
      {"own/a/sub/kept.cfg", "own/a/", 0, nullptr},
      {"own/a/dangling.ai", "own/a/", 0, nullptr},
      {"own/a/file.ai", "own/b/", 0, nullptr},
      {"own/a/..", "own/a/", 0, nullptr},
      {"own/a/.", "own/a/", 0, nullptr},
      {"own/a/file.ai", "", 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
    // The bytes carry the path as asked, so the third case cannot pass on what the first one left
    // in the same file.
    const std::string bytes = std::string("new ") + c.path;
    EXPECT_EQ(PlatformFileReplaceInside(c.path, c.folder, bytes.data(), bytes.size()), c.written);
    if (c.lands) {
      EXPECT_EQ(TestReadFile(dir.File(c.lands)), bytes);
    }
    EXPECT_EQ(TestReadFile(dir.File("outside/kept.cfg")), "settings");
    EXPECT_FALSE(fs::exists(dir.File("outside/new.ai")));
  }
  // The bytes went to the link's target; replacing the name itself would have left a regular file
  // here.
  EXPECT_TRUE(fs::is_symlink(dir.File("own/a/within.ai")));
}

}  // namespace
