// The character cache: loading on first use, the least recently used
// eviction and the raised limit, stamps, room, the learned hints written back
// (only into a writable game folder, over a hint file or a free name, and
// through links only within the character's folder), failed loads, and the
// notice of an eviction on the precache worker.
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/players/players_fixture.h"
#include "tests/support/aihintwrite.h"

namespace {

// A roster of three fixture characters in chars/a, chars/b, chars/c, each
// naming the hint file ai (none when empty), with the given limit.
struct CacheScope : MatchScope {
  // The hint file name goes into the shared fixture before the three copies are added, so every
  // folder's definition names the same file. Tests rely on the order of the loop: roster entry 0
  // is chars/a, 1 is chars/b and 2 is chars/c.
  explicit CacheScope(int limit, const std::string &ai = "") {
    CharFixture f = CharFixtureMake();
    if (!ai.empty()) CharFixtureSetKey(f.def, "Files", "ai", ai);
    for (const char *folder : {"a", "b", "c"}) AddCharacter(f, folder);
    Game->config.playerCache = limit;
  }
  CharInfo &Entry(int i) const { return Game->charList.roster[i]; }
  // What a player leaving does: one use fewer, stamped when it was the last.
  void Release(int i, int stamp) {
    // The stamp is stored only when the count falls to zero; releasing one of several uses leaves
    // lastUse alone. The assertion keeps the count from going below zero, but a failing one leaves
    // only this helper, not the calling test.
    CharInfo &info = Entry(i);
    ASSERT_GT(info.useCount, 0);
    if (--info.useCount == 0) info.lastUse = stamp;
  }
};

TEST(CharCache, TheLeastRecentlyUsedUnusedCharacterIsEvicted) {
  struct Case {
    int stampA, stampB;
    int evicted;
  };
  // With stamps 7 and 5 the lower one, 5, belongs to entry 1, so that entry goes; swapping the
  // stamps makes it entry 0. On equal stamps the lower roster index goes.
  for (const Case &c : {Case{7, 5, 1}, Case{5, 7, 0}, Case{6, 6, 0} /* the first on a tie */}) {
    SCOPED_TRACE(testing::Message() << "stamps " << c.stampA << " and " << c.stampB);
    CacheScope scope(2);
    ASSERT_NE(CharCacheAcquire(0), nullptr) << scope.Error();
    ASSERT_NE(CharCacheAcquire(1), nullptr) << scope.Error();
    // Both characters have to be out of use, or the stamps would not decide anything: a character
    // in use is no candidate for eviction.
    scope.Release(0, c.stampA);
    scope.Release(1, c.stampB);
    CharDef *third = CharCacheAcquire(2);
    ASSERT_NE(third, nullptr) << scope.Error();
    EXPECT_EQ(third->RosterIndex, 2);
    EXPECT_EQ(scope.Entry(2).useCount, 1);
    EXPECT_EQ(scope.Entry(c.evicted).def, nullptr);
    EXPECT_NE(scope.Entry(1 - c.evicted).def, nullptr);
    // One out and one in: the count stays at the limit, and the limit itself must not have been
    // raised, since an unused character was there to evict.
    EXPECT_EQ(Game->charList.loadedCount, 2);
    EXPECT_EQ(Game->config.playerCache, 2);
  }
}

// With both loaded characters in use, a third load must still succeed: the limit goes from 2 to 3
// and nobody playing loses their definition.
TEST(CharCache, NothingEvictableRaisesTheLimitByOne) {
  CacheScope scope(2);
  ASSERT_NE(CharCacheAcquire(0), nullptr);
  ASSERT_NE(CharCacheAcquire(1), nullptr);
  EXPECT_EQ(CharCacheHasRoom(), 0);
  ASSERT_NE(CharCacheAcquire(2), nullptr) << scope.Error();
  EXPECT_EQ(Game->config.playerCache, 3);
  EXPECT_EQ(Game->charList.loadedCount, 3);
  for (int i = 0; i < 3; i++) EXPECT_NE(scope.Entry(i).def, nullptr);
}

TEST(CharCache, AcquiringALoadedCharacterCountsAUseAndLeavesItsStamp) {
  CacheScope scope(2);
  CharDef *def = CharCacheAcquire(0);
  ASSERT_NE(def, nullptr);
  // This drops the count from 1 to 0 and stamps 9. The two acquires that follow return the same
  // definition and bring the count to 2, while the stamp stays 9 until the next last release.
  scope.Release(0, 9);
  EXPECT_EQ(CharCacheAcquire(0), def);
  EXPECT_EQ(CharCacheAcquire(0), def);
  EXPECT_EQ(scope.Entry(0).useCount, 2);
  EXPECT_EQ(scope.Entry(0).lastUse, 9);
  EXPECT_EQ(Game->charList.loadedCount, 1);
}

TEST(CharCache, RoomIsBelowTheLimitOrAnUnusedCharacter) {
  CacheScope scope(2);
  EXPECT_EQ(CharCacheHasRoom(), 1);
  ASSERT_NE(CharCacheAcquire(0), nullptr);
  ASSERT_NE(CharCacheAcquire(1), nullptr);
  EXPECT_EQ(CharCacheHasRoom(), 0);
  // Both characters stay loaded here, so the room comes from entry 1 being evictable and not from
  // a free place below the limit.
  scope.Release(1, 3);
  EXPECT_EQ(CharCacheHasRoom(), 1);
}

TEST(CharCache, HintsAreWrittenBackOnlyIntoAWritableFolder) {
  for (int writable : {0, 1}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    // A limit of 1 makes the second acquire evict the first character, and it is that unloading
    // which writes the hints.
    CacheScope scope(1, "tester.ai");
    Game->dirWritable = writable;
    ASSERT_NE(CharCacheAcquire(0), nullptr) << scope.Error();
    scope.Release(0, 1);
    ASSERT_NE(CharCacheAcquire(1), nullptr) << scope.Error();
    EXPECT_EQ(scope.Entry(0).def, nullptr);
    const std::string saved = TestReadFile(scope.dir.File("chars/a/tester.ai"));
    // The explicit length 12 keeps the terminating zero as part of the compared signature. Without
    // a saved file there is nothing to match, so the comparison must be false in the read-only
    // pass.
    EXPECT_EQ(saved.compare(0, 12, std::string("PardovexAIB\0", 12)) == 0, writable == 1);
    EXPECT_EQ(scope.DebugText(), "");

    // Shutdown unloads whatever is in use.
    CharCacheUnloadAll();
    // Entry 1 was never released, yet it is unloaded, its count is reset and its hints are written
    // under the same rule as for an eviction.
    EXPECT_EQ(scope.Entry(1).def, nullptr);
    EXPECT_EQ(scope.Entry(1).useCount, 0);
    EXPECT_EQ(Game->charList.loadedCount, 0);
    EXPECT_EQ(!TestReadFile(scope.dir.File("chars/b/tester.ai")).empty(), writable == 1);
  }
}

TEST(CharCache, HintsAreSavedOnlyOverTheirOwnFileAndThroughLinksWithinTheFolder) {
  namespace fs = std::filesystem;
  // A hint file with a changed year is refused on loading but still counts as a hint file, so it
  // may be overwritten when it lies within the character's folder.
  AIHintFileFixture older;
  older.year = 2001;
  const std::string olderHints = AIHintFixtureBytes(older);
  const std::string settings = "[Rules]\nGameSpeed = 0\n";
  const std::string saving = "Cannot save AI info for tester.def\n";
  const std::string invalid = "Ignoring invalid AI file: ";
  const struct Case {
    const char *what;
    const char *ai;
    std::function<void(const TestTempDir &)> arrange;  // beside the character in chars/a
    std::vector<const char *> untouched;               // files that keep their bytes
    const char *saved;                                 // where the hints land, or null
    std::string notices;
  } cases[] = {
      {"a link to the user's configuration", "tester.ai",
       [](const TestTempDir &d) { fs::create_symlink("../../data/korva.cfg", d.File("chars/a/tester.ai")); },
       {"data/korva.cfg"}, nullptr, invalid + "tester.ai\n"},
      {"a link to another hint file out of the folder", "tester.ai",
       [](const TestTempDir &d) { fs::create_symlink("../../data/shared.ai", d.File("chars/a/tester.ai")); },
       {"data/shared.ai"}, nullptr, invalid + "tester.ai\n" + saving},
      {"an absolute link out of the folder", "tester.ai",
       [](const TestTempDir &d) { fs::create_symlink(d.File("data/shared.ai"), d.File("chars/a/tester.ai")); },
       {"data/shared.ai"}, nullptr, invalid + "tester.ai\n" + saving},
      {"a link to nothing out of the folder", "tester.ai",
       [](const TestTempDir &d) { fs::create_symlink("../../data/new.ai", d.File("chars/a/tester.ai")); },
       {}, nullptr, saving},
      {"a linked folder out of the folder", "sub/tester.ai",
       [](const TestTempDir &d) { fs::create_symlink("../../data", d.File("chars/a/sub")); }, {}, nullptr,
       saving},
      {"a link within the folder", "tester.ai",
       [](const TestTempDir &d) {
         // Writing a file here brings the folder into being. The link's target itself does not
         // exist yet, so loading gives no notice and saving creates it through the link.
         d.Write("chars/a/learned/notes.txt", "x");
         fs::create_symlink("learned/tester.ai", d.File("chars/a/tester.ai"));
       },
       {}, "chars/a/learned/tester.ai", ""},
      {"the character's definition", "tester.def", nullptr, {"chars/a/tester.def"}, nullptr,
       invalid + "tester.def\n"},
      {"the character's sprites", "tester.sff", nullptr, {"chars/a/tester.sff"}, nullptr,
       invalid + "tester.sff\n"},
      {"a hint file of another version", "older.ai",
       [&](const TestTempDir &d) { d.Write("chars/a/older.ai", olderHints); }, {}, "chars/a/older.ai",
       invalid + "older.ai\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CacheScope scope(1, c.ai);
    scope.dir.Write("data/korva.cfg", settings);
    scope.dir.Write("data/shared.ai", olderHints);
    // The cases that name the character's own definition or sprites have nothing to arrange, and
    // calling an empty std::function would throw.
    if (c.arrange) c.arrange(scope.dir);
    // The bytes are read after the arranging and before the load, so a change made by either
    // loading or unloading shows up.
    std::vector<std::string> before;
    for (const char *file : c.untouched) before.push_back(TestReadFile(scope.dir.File(file)));
    Game->dirWritable = 1;
    ASSERT_NE(CharCacheAcquire(0), nullptr) << scope.Error();
    CharCacheUnloadAll();

    for (size_t i = 0; i < c.untouched.size(); i++) {
      // Guards against an empty pass: two failed reads would also compare equal.
      EXPECT_FALSE(before[i].empty()) << c.untouched[i];
      EXPECT_EQ(TestReadFile(scope.dir.File(c.untouched[i])), before[i]) << c.untouched[i];
    }
    EXPECT_EQ(TestReadFile(scope.dir.File("data/korva.cfg")), settings);
    EXPECT_FALSE(fs::exists(scope.dir.File("data/new.ai")));
    EXPECT_FALSE(fs::exists(scope.dir.File("data/tester.ai")));
    if (c.saved) {
      const std::string saved = TestReadFile(scope.dir.File(c.saved));
      EXPECT_EQ(saved.compare(0, 12, std::string("PardovexAIB\0", 12)), 0);
      EXPECT_NE(saved, olderHints) << "written by this version";
    }
    if (c.saved && std::string(c.saved) != std::string("chars/a/") + c.ai) {
      // symlink_status looks at the link itself without following it, so a save that replaced the
      // link with a plain file would be noticed.
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scope.dir.File(std::string("chars/a/") + c.ai))))
          << "the link stays";
    }
    EXPECT_EQ(scope.DebugText(), c.notices);
  }
}

TEST(CharCache, AFailedLoadLeavesItsChainAndTheUseCount) {
  CacheScope scope(4);
  // Appended by hand as entry 3, after the three fixture characters, with a folder that was never
  // made. The limit of 4 keeps eviction out of this test.
  CharInfo &entry = Game->charList.roster[Game->charList.count++];
  TextCopy(entry.folder, sizeof entry.folder, "chars/none/");
  TextCopy(entry.defFile, sizeof entry.defFile, "none.def");
  entry.useCount = 0;
  EXPECT_EQ(CharCacheAcquire(3), nullptr);
  const std::string error = scope.Error();
  EXPECT_TRUE(error.ends_with("\nError loading chars/none/none.def")) << error;
  EXPECT_GT(error.size(), std::string("\nError loading chars/none/none.def").size()) << "after the loader's chain";
  EXPECT_EQ(entry.useCount, 0);
  EXPECT_EQ(entry.def, nullptr);
  EXPECT_EQ(Game->charList.loadedCount, 0);
  EXPECT_EQ(CharCacheAcquire(7), nullptr) << "no such roster entry";
}

TEST(CharCache, AnEvictionOnTheWorkerLeavesItsNoticeForTheMainThread) {
  // The hint file's folder does not exist: writing it fails.
  CacheScope scope(1, "sub/tester.ai");
  Game->dirWritable = 1;
  ASSERT_NE(CharCacheAcquire(0), nullptr) << scope.Error();
  scope.Release(0, 1);
  ASSERT_NE(CharCacheAcquire(1), nullptr) << scope.Error();
  EXPECT_EQ(scope.DebugText(), "Cannot save AI info for tester.def\n") << "on the main thread: at once";
  // Entry 1 becomes the only evictable character, so the worker's load must evict it and fail to
  // save its hints.
  scope.Release(1, 2);
  scope.ClearDebugText();

  CharDef *loaded = nullptr;
  std::thread worker([&] {
    // The worker needs its own error text before it loads anything, and hands it over as its last
    // step; the main thread collects it only after the join.
    GameErrorTextMakeOwn();
    loaded = CharCacheAcquire(2);
    GameErrorTextsHandOver();
  });
  worker.join();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(scope.Entry(1).def, nullptr);
  EXPECT_EQ(scope.DebugText(), "") << "the worker never writes the ring";
  GameErrorTextsCollect();
  EXPECT_EQ(scope.DebugText(), "Cannot save AI info for tester.def\n");
}

}  // namespace
