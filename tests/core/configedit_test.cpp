#include "lib/core/core.h"
#include "platform/platform.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

struct TxtDeleter {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};
using TxtPtr = std::unique_ptr<TxtParse, TxtDeleter>;

const char kConfig[] =
    "; Engine settings\n"
    "\n"
    "[Config]\n"
    "  GameWidth  = 640      ; pixels\n"
    "Language = en\r\n"
    "[Options]   ; changed by the options screen\n"
    "  Difficulty =   4      ; 1 to 8\n"
    "\tLife\t=\t100\t;\tpercent\r\n"
    "   ; comment only\n"
    "Team.1VS2Life = 100 ; a=b\n"
    "note text ; x=y\n"
    "Time=99\n"
    "  \n"
    "[Keys]\n"
    "Jump = 200";  // no newline at the end

// Works in a fresh folder holding data/korva.cfg.
struct ConfigFolder {
  TestTempDir dir;
  std::unique_ptr<TestChdir> here;
  explicit ConfigFolder(const std::string &bytes) {
    dir.Write("data/korva.cfg", bytes);
    here = std::make_unique<TestChdir>(dir.path);
  }
  std::string Saved() const { return TestReadFile(dir.File("data/korva.cfg")); }
};

std::string EditOne(const std::string &line, const char *value) {
  KFstream *s = KFstreamOpenMemory(line.data(), line.size());
  TxtPtr t(TxtParseRead(s, 1));
  KFstreamClose(s);
  int r = ConfigSetValue(t.get(), "key", "%s", value);
  return std::to_string(r) + ":" + t->rawLines->raw[0];
}

}  // namespace

TEST(ConfigEdit, ChangesOnlyTheValueBytes) {
  ConfigFolder folder(kConfig);
  TxtPtr t(ConfigLoad());
  ASSERT_TRUE(t);
  ASSERT_GE(TxtParseFindGroup(t.get(), "options"), 0);
  EXPECT_EQ(ConfigSetValue(t.get(), "difficulty", "%i", 7), 1);
  EXPECT_EQ(ConfigSetValue(t.get(), "life", "%i", 75), 1);
  EXPECT_EQ(ConfigSetValue(t.get(), "time", "%i", 60), 1);
  EXPECT_EQ(ConfigSetValue(t.get(), "time", "%i", -1), 1);  // the second value wins
  EXPECT_EQ(ConfigSetValue(t.get(), "GameWidth", "%i", 320), 0);  // another group's key
  EXPECT_EQ(ConfigSetValue(t.get(), "Missing", "%i", 1), 0);
  EXPECT_EQ(ConfigSetValue(t.get(), "note", "%i", 1), -1);  // its only '=' is in the comment
  EXPECT_EQ(ConfigSetValue(t.get(), "Team.1VS2Life", "%i", 50), 1);
  ASSERT_GE(TxtParseFindGroup(t.get(), "keys"), 0);
  EXPECT_EQ(ConfigSetValue(t.get(), "jump", "%i", 201), 1);
  // The cleaned lines keep what was read.
  ASSERT_GE(TxtParseFindGroup(t.get(), "options"), 0);
  EXPECT_STREQ(TxtParseGetValue(t.get(), "difficulty"), "4");
  ASSERT_EQ(ConfigSave(t.get()), 1);

  std::string want = kConfig;
  auto swap = [&](const std::string &from, const std::string &to) {
    size_t at = want.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    want.replace(at, from.size(), to);
  };
  swap("=   4      ;", "=   7      ;");
  swap("\t100\t;", "\t75  ;");  // a shorter value is padded to the comment column
  swap("Time=99", "Time=-1");
  swap("= 100 ; a=b", "= 50  ; a=b");
  swap("Jump = 200", "Jump = 201\n");
  EXPECT_EQ(folder.Saved(), want);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir.File("data")),
                          std::filesystem::directory_iterator()), 1);  // no temporary left
}

TEST(ConfigEdit, LineRebuildCases) {
  const struct { const char *line, *value, *want; } cases[] = {
      {"  key =   4      ; c", "7", "1:  key =   7      ; c"},
      {"key =", "12", "1:key =12"},
      {"key = 1; c", "12345", "1:key = 12345; c"},
      {"key = 12345 ; c", "1", "1:key = 1     ; c"},
      {"key=1;c", "22", "1:key=22;c"},
      {"key value", "1", "-1:key value"},
      {"key value ; a=b", "1", "-1:key value ; a=b"},
      {"key = 1\r", "2", "1:key = 2\r"},
      {"key =\r", "2", "1:key =2\r"},
  };
  for (const auto &c : cases) EXPECT_EQ(EditOne(c.line, c.value), c.want) << c.line;
  // A line never grows past what one read takes back.
  std::string longComment = "key = 1 ;" + std::string(4200, 'c');
  std::string edited = EditOne(longComment.substr(0, 4095), "123456");
  EXPECT_EQ(edited.size(), 2 + 4095u);
  EXPECT_EQ(edited.substr(0, 16), "1:key = 123456;c");
}

TEST(ConfigEdit, SaveWritesRawLinesBack) {
  std::string source = "\xEF\xBB\xBF[A]\nk = 1\n" + std::string(5000, 'x') + "\n\n  ; c\n";
  ConfigFolder folder(source);
  TxtPtr t(ConfigLoad());
  ASSERT_TRUE(t);
  ASSERT_EQ(ConfigSave(t.get()), 1);
  EXPECT_EQ(folder.Saved(), "[A]\nk = 1\n" + std::string(4095, 'x') + "\n" + std::string(905, 'x') + "\n\n  ; c\n");
}

TEST(ConfigEdit, FailedSaveKeepsTheOldFile) {
  ConfigFolder folder(kConfig);
  TxtPtr t(ConfigLoad());
  ASSERT_TRUE(t);
  ASSERT_GE(TxtParseFindGroup(t.get(), "options"), 0);
  ASSERT_EQ(ConfigSetValue(t.get(), "difficulty", "%i", 8), 1);
  PlatformWriteSinkForTests = "/dev/full";
  int saved = ConfigSave(t.get());
  PlatformWriteSinkForTests = nullptr;
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(folder.Saved(), kConfig);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir.File("data")),
                          std::filesystem::directory_iterator()), 1);

  // Without the folder nothing can be written; a text read in plain mode
  // cannot be saved or edited.
  std::filesystem::remove_all(folder.dir.File("data"));
  EXPECT_EQ(ConfigSave(t.get()), 0);
  EXPECT_EQ(ConfigLoad(), nullptr);
  TxtPtr plain(TxtParseLoadFile((folder.dir.path + "/none").c_str()));
  EXPECT_EQ(plain, nullptr);
  KFstream *s = KFstreamOpenMemory("k = 1\n", 6);
  TxtPtr cleaned(TxtParseRead(s, 0));
  KFstreamClose(s);
  EXPECT_EQ(ConfigSetValue(cleaned.get(), "k", "%i", 2), -1);
  EXPECT_EQ(ConfigSave(cleaned.get()), 0);
}

TEST(ConfigEdit, FoldersMatchedWithoutRegardToCaseKeepTheirName) {
  TestTempDir dir;
  dir.Write("Data/Korva.CFG", "[Options]\nDifficulty = 4\n");
  TestChdir here(dir.path);
  TxtPtr t(ConfigLoad());
  ASSERT_TRUE(t);
  ASSERT_GE(TxtParseFindGroup(t.get(), "Options"), 0);
  ASSERT_EQ(ConfigSetValue(t.get(), "Difficulty", "%i", 5), 1);
  ASSERT_EQ(ConfigSave(t.get()), 1);
  EXPECT_EQ(TestReadFile(dir.File("Data/Korva.CFG")), "[Options]\nDifficulty = 5\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("data")));
}
