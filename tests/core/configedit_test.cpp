/*
 * Loads a settings file, changes values in its raw lines and saves it, then compares the result
 * byte by byte with what was there before. An edit follows a fixed order: ConfigLoad,
 * TxtParseFindGroup to choose the group, ConfigSetValue within that group, ConfigSave. The later
 * tests turn to how the file is replaced on disk: failed writes, read-only files, symbolic links,
 * a process killed in the middle of a save and two processes saving at once. Most of them also
 * list the folder to see that no temporary file stays behind.
 */
#include "lib/core/core.h"
#include "platform/platform.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TxtDeleter {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};
using TxtPtr = std::unique_ptr<TxtParse, TxtDeleter>;

// Mixes line ends, tabs, uneven spacing, comments that contain '=' and a last line without an end,
// so that a save which tidies up any of these shows as a difference.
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
  // A pointer, because the change of folder has to wait until the constructor has written the
  // file. Declared after dir, it is also destroyed before it.
  std::unique_ptr<TestChdir> here;
  explicit ConfigFolder(const std::string &bytes) {
    dir.Write("data/korva.cfg", bytes);
    here = std::make_unique<TestChdir>(dir.path);
  }
  std::string Saved() const { return TestReadFile(dir.File("data/korva.cfg")); }
};

// Reads one line in raw mode, sets "key" in it and returns the result code and the raw line joined
// by a colon: "key=1;c" with the value 22 gives "1:key=22;c". The stream is closed before the
// edit, so the parsed text must not depend on it.
std::string EditOne(const std::string &line, const char *value) {
  KFstream *s = KFstreamOpenMemory(line.data(), line.size());
  TxtPtr t(TxtParseRead(s, 1));
  KFstreamClose(s);
  int r = ConfigSetValue(t.get(), "key", "%s", value);
  return std::to_string(r) + ":" + t->rawLines->raw[0];
}

}  // namespace

// ConfigSetValue searches only the group chosen last. It returns 1 for a changed line, 0 when the
// group lacks the key and -1 when the line has no value that can be edited.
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
  // Edits go to the raw lines only, so reading the value back still gives the 4 from the file.
  EXPECT_STREQ(TxtParseGetValue(t.get(), "difficulty"), "4");
  ASSERT_EQ(ConfigSave(t.get()), 1);

  std::string want = kConfig;
  // Replaces the first match, so each text passed in carries enough of its surroundings to hit the
  // right line. The assertion leaves only this lambda, not the test.
  auto swap = [&](const std::string &from, const std::string &to) {
    size_t at = want.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    want.replace(at, from.size(), to);
  };
  swap("=   4      ;", "=   7      ;");
  // "100" and the tab after it take four bytes; "75" and two spaces fill the same four.
  swap("\t100\t;", "\t75  ;");  // a shorter value is padded to the comment column
  swap("Time=99", "Time=-1");
  swap("= 100 ; a=b", "= 50  ; a=b");
  // The last line had no line end; the save gives it one.
  swap("Jump = 200", "Jump = 201\n");
  EXPECT_EQ(folder.Saved(), want);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir.File("data")),
                          std::filesystem::directory_iterator()), 1);  // no temporary left
}

TEST(ConfigEdit, LineRebuildCases) {
  // In each expected text, the number before the colon is the result code. A shorter value is
  // padded up to the comment: "12345 " becomes "1" and five spaces. A longer one first uses up the
  // spaces before the semicolon and then pushes the comment along. A carriage return stays at the
  // end of the line.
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
  // A long comment is kept whole; a value is cut where the next read would
  // stop taking it.
  const std::string comment(6000, 'c'), indent(4085, ' ');
  EXPECT_EQ(EditOne("key = 1 ;" + comment, "123456"), "1:key = 123456;" + comment);
  // The indent of 4085 and "key = " take 4091 characters, which leaves room for four digits within
  // a read of 4095.
  EXPECT_EQ(EditOne(indent + "key = 1", "123456"), std::string("1:").append(indent).append("key = 1234"));
}

TEST(ConfigEdit, SaveWritesRawLinesBack) {
  // Long lines come back whole, also one whose carriage return ends the
  // first read of it, and a comment whose tail would start a read of its own.
  const std::string lines = "[A]\n; " + std::string(4095 * 3 - 2, 'c') + "k = 2\nk = 1\n" + std::string(5000, 'x') +
                            "\n" + std::string(4094, 'y') + "\r\n\n  ; c\n";
  // Only the file starts with the UTF-8 byte order mark, not the expected text: the save writes
  // the lines without it.
  ConfigFolder folder("\xEF\xBB\xBF" + lines);
  TxtPtr t(ConfigLoad());
  ASSERT_TRUE(t);
  ASSERT_GE(TxtParseFindGroup(t.get(), "A"), 0);
  // The comment's first 12285 characters fill exactly three reads of 4095, so "k = 2" would start
  // the fourth. It still belongs to the comment, and the value has to come from the next line.
  EXPECT_STREQ(TxtParseGetValue(t.get(), "k"), "1");
  ASSERT_EQ(ConfigSave(t.get()), 1);
  EXPECT_EQ(folder.Saved(), lines);
}

TEST(ConfigEdit, FailedSaveKeepsTheOldFile) {
  ConfigFolder folder(kConfig);
  TxtPtr t(ConfigLoad());
  ASSERT_TRUE(t);
  ASSERT_GE(TxtParseFindGroup(t.get(), "options"), 0);
  ASSERT_EQ(ConfigSetValue(t.get(), "difficulty", "%i", 8), 1);
  // Writing to /dev/full fails as on a full disk. The sink is reset before anything is checked, so
  // that a failed check can't leave it set for later saves.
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
  // Plain mode, the 0 given to TxtParseRead, keeps no raw lines that an edit could change or a
  // save could write.
  EXPECT_EQ(ConfigSetValue(cleaned.get(), "k", "%i", 2), -1);
  EXPECT_EQ(ConfigSave(cleaned.get()), 0);
}

TEST(ConfigEdit, FoldersMatchedWithoutRegardToCaseKeepTheirName) {
  TestTempDir dir;
  // ConfigLoad has to find this file although its folder and name differ in case, and the save
  // must go back to it instead of creating a second, lower-case folder.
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

namespace {

// Edits Difficulty in the file the working folder's data/korva.cfg leads to and
// saves it: ConfigSave's result.
int SaveDifficulty(int value) {
  // -1 stands for a failed load, group search or edit, which keeps these apart from the 0 of a
  // failed save.
  TxtPtr t(ConfigLoad());
  if (!t || TxtParseFindGroup(t.get(), "Options") < 0 || ConfigSetValue(t.get(), "Difficulty", "%i", value) != 1) return -1;
  return ConfigSave(t.get());
}

std::vector<std::string> Entries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory iterator gives its entries in no set order; the callers compare whole lists or
  // pick by index.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ConfigEdit, ReadOnlyFileIsLeftAsItIs) {
  // Read-only by the owner's write bit, whoever runs the save (tests run as root).
  namespace fs = std::filesystem;
  // 0466 lets the group and others write but not the owner, and still counts as read-only.
  const struct { fs::perms mode; int readOnly; } cases[] = {
      {fs::perms(0444), 1}, {fs::perms(0400), 1}, {fs::perms(0466), 1}, {fs::perms(0644), 0}, {fs::perms(0600), 0}};
  for (const auto &c : cases) {
    ConfigFolder folder("[Options]\nDifficulty = 4\n");
    const std::string file = folder.dir.File("data/korva.cfg");
    fs::permissions(file, c.mode);
    EXPECT_EQ(PlatformFileReadOnly("data/korva.cfg"), c.readOnly) << (int)c.mode;
    EXPECT_EQ(SaveDifficulty(5), 1 - c.readOnly) << (int)c.mode;
    EXPECT_EQ(folder.Saved(), c.readOnly ? "[Options]\nDifficulty = 4\n" : "[Options]\nDifficulty = 5\n");
    // A save puts a new file in the old one's place, so the mode has to be carried over to it.
    EXPECT_EQ(fs::status(file).permissions(), c.mode) << "the mode is kept";
    EXPECT_EQ(Entries(folder.dir.File("data")), std::vector<std::string>{"korva.cfg"});
  }
  EXPECT_EQ(PlatformFileReadOnly("data/none.cfg"), 0);
}

TEST(ConfigEdit, LinkedFileIsWrittenThroughItsLinks) {
  namespace fs = std::filesystem;
  TestTempDir dir;
  dir.Write("mine/settings.cfg", "[Options]\nDifficulty = 4 ; mine\n");
  fs::create_directories(dir.File("data"));
  fs::create_symlink(dir.File("mine/settings.cfg"), dir.File("mine/current.cfg"));  // absolute
  // The target counts from data, where the link lies. Taken from the working folder, "../mine"
  // would lead out of the temporary folder.
  fs::create_symlink("../mine/current.cfg", dir.File("data/korva.cfg"));           // relative to its folder
  TestChdir here(dir.path);
  ASSERT_EQ(SaveDifficulty(6), 1);
  EXPECT_EQ(TestReadFile(dir.File("mine/settings.cfg")), "[Options]\nDifficulty = 6 ; mine\n");
  // Both links must still be links: a rename onto the link itself would put a plain file there and
  // leave the settings behind it unchanged.
  EXPECT_EQ(fs::read_symlink(dir.File("data/korva.cfg")), "../mine/current.cfg");
  EXPECT_EQ(fs::read_symlink(dir.File("mine/current.cfg")), dir.File("mine/settings.cfg"));
  EXPECT_EQ(Entries(dir.File("data")), std::vector<std::string>{"korva.cfg"});
  EXPECT_EQ(Entries(dir.File("mine")), (std::vector<std::string>{"current.cfg", "settings.cfg"}));

  // A read-only file behind the links stays; links in a loop are not followed.
  fs::permissions(dir.File("mine/settings.cfg"), fs::perms(0444));
  EXPECT_EQ(SaveDifficulty(7), 0);
  EXPECT_EQ(TestReadFile(dir.File("mine/settings.cfg")), "[Options]\nDifficulty = 6 ; mine\n");
  EXPECT_EQ(PlatformFileReadOnly("data/korva.cfg"), 1);
  fs::create_symlink("loop-b", dir.File("mine/loop-a"));
  fs::create_symlink("loop-a", dir.File("mine/loop-b"));
  // The two links point at each other, so following them never reaches a file; the call has to
  // give up with 0 and leave them in place.
  EXPECT_EQ(PlatformFileReplace("mine/loop-a", "x", 1), 0);
  EXPECT_TRUE(fs::is_symlink(dir.File("mine/loop-a")));
}

TEST(ConfigEdit, WhatASaveKilledBeforeItsRenameLeftTheNextSaveRemoves) {
  ConfigFolder folder("[Options]\nDifficulty = 4\n");
  folder.dir.Write("data/korva.cfg.backup", "the user's own");
  // The hook is set in the child only, so the parent can save normally afterwards. SIGKILL allows
  // no cleanup, which leaves the temporary file behind. If the hook never ran, the child would
  // exit with 0 and the signal check below would fail.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PlatformReplaceStepForTests = [] { raise(SIGKILL); };
    SaveDifficulty(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save reached its seam";
  EXPECT_EQ(folder.Saved(), "[Options]\nDifficulty = 4\n") << "the file is whole";
  std::vector<std::string> left = Entries(folder.dir.File("data"));
  // The settings, the user's backup and the leftover; sorted by name, "saving-" comes after
  // "backup", so the leftover is at index 2.
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[2].substr(0, 17), "korva.cfg.saving-");
  // The new text is already complete in the temporary file before the rename, so the real name
  // never leads to a half-written file.
  EXPECT_EQ(TestReadFile(folder.dir.File("data/" + left[2])), "[Options]\nDifficulty = 5\n");

  ASSERT_EQ(SaveDifficulty(6), 1);
  EXPECT_EQ(folder.Saved(), "[Options]\nDifficulty = 6\n");
  // Only the leftover goes. The backup also starts with "korva.cfg." but is not the save's own
  // file.
  EXPECT_EQ(Entries(folder.dir.File("data")), (std::vector<std::string>{"korva.cfg", "korva.cfg.backup"}));
}

TEST(ConfigEdit, SavesOfTwoProcessesAtOnceLeaveOneWholeFile) {
  // Each save clears what killed saves left, never the other's file in use.
  TestTempDir dir;
  const std::string file = dir.Write("korva.cfg", "start\n");
  // The two texts differ in letter and length, so a mixed or cut file matches neither.
  const std::string contents[] = {std::string(300000, 'a') + "\n", std::string(1000, 'b') + "\n"};
  pid_t children[2];
  for (int c = 0; c < 2; c++) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool ok = true;
      // The call stands before "&& ok", so every round saves even after a failure, while ok
      // remembers that failure.
      for (int i = 0; i < 40; i++) ok = PlatformFileReplace(file.c_str(), contents[c].data(), contents[c].size()) == 1 && ok;
      // Ends the child here without running destructors or exit handlers, so it neither cleans up
      // the folder its parent still uses nor goes on with the remaining tests.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save succeeded";
  }
  const std::string saved = TestReadFile(file);
  EXPECT_TRUE(saved == contents[0] || saved == contents[1]) << saved.size();
  EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"korva.cfg"});
}
