// The platform layer's working folder and file kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/tempdir.h"

namespace {

// The two tests check PlatformFileKindOf, then PlatformWorkDirSet together with
// PlatformWorkDirGet, each in a temp folder of its own. A link has the kind of its target, so a
// dangling one counts as nothing there. The working folder belongs to the whole process, so the
// second test takes a TestChdir before it changes it.
TEST(PlatformFolders, KindsThroughLinks) {
  TestTempDir dir;
  dir.Write("data/a.def", "x");
  std::filesystem::create_symlink(dir.File("data/a.def"), dir.File("link.def"));
  std::filesystem::create_symlink(dir.File("gone.def"), dir.File("dangling.def"));
  const struct {
    std::string path;
    PlatformFileKind kind;
  } cases[] = {
      {dir.File("data/a.def"), kPlatformFileRegular},
      {dir.File("link.def"), kPlatformFileRegular},
      {dir.File("data"), kPlatformFileFolder},
      {"/dev/null", kPlatformFileOther},
      {dir.File("dangling.def"), kPlatformFileNone},
      {dir.File("DATA/A.DEF"), kPlatformFileNone},  // taken as given, no case matching
      {"", kPlatformFileNone},
  };
  for (const auto &c : cases) EXPECT_EQ(PlatformFileKindOf(c.path.c_str()), c.kind) << c.path;
  // The table holds std::string, which cannot be built from a null pointer.
  EXPECT_EQ(PlatformFileKindOf(nullptr), kPlatformFileNone);
}

TEST(PlatformFolders, WorkingFolderReadAndChanged) {
  TestTempDir dir;
  dir.Write("game/x", "");
  TestChdir back(dir.path);  // the test's own folder returns at the end
  ASSERT_EQ(PlatformWorkDirSet("game"), 1);
  char out[4096];
  ASSERT_EQ(PlatformWorkDirGet(out, sizeof out), 1);
  // canonical resolves links, as the temp folder may itself be reached through one.
  EXPECT_EQ(std::filesystem::path(out), std::filesystem::canonical(dir.File("game")));
  // Filled beforehand, so the empty string below can only come from the call.
  char tiny[4] = "abc";
  EXPECT_EQ(PlatformWorkDirGet(tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "") << "a folder that does not fit leaves nothing";
  EXPECT_EQ(PlatformWorkDirSet("no/such/folder"), 0);
  EXPECT_EQ(PlatformWorkDirSet(""), 0);
  ASSERT_EQ(PlatformWorkDirGet(out, sizeof out), 1);
  EXPECT_EQ(std::filesystem::path(out), std::filesystem::canonical(dir.File("game"))) << "a failed change keeps the folder";
}

}  // namespace
