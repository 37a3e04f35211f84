// File lookup along its search order, required keys, dates, coordinate maps
// and the frame-skip rules.
#include <sys/stat.h>

#include <string>

#include "tests/app/app_test_util.h"
#include "tests/support/tempdir.h"

namespace {

// Calls engine service functions directly and compares their results with tables of cases. Tests
// that go through the global Game create an AppBlock first and then set the fields the function
// depends on; the date and coordinate tests need neither. The lookup tests also move into a
// temporary folder, so relative paths resolve to files they wrote themselves. The frame-skip tests
// swap the timer's clock for a counter they advance by hand, which makes lateness exact instead of
// dependent on the machine.
TEST(GameFindFile, SearchOrderTable) {
  TestTempDir dir;
  TestChdir in(dir.path);
  AppBlock block;
  // The motif folder is searched after the caller's own folder and before the working folder;
  // data/ comes last.
  TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/sys/");
  // Each letter drops one more place: a.def is in all four, b.def is not in the hero folder, c.def
  // is not in the motif folder either, and d.def is only in data/.
  for (const char *file : {"chars/hero/a.def", "data/sys/a.def", "a.def", "data/a.def", "data/sys/b.def", "b.def",
                           "data/b.def", "c.def", "data/c.def", "data/d.def", "data/sys/e.def", "sub/f.def",
                           "data/g.def", "data/sys/chars/h.def", "abs/i.def"}) {
    dir.Write(file, file);
  }
  mkdir("g.def", 0755);  // a folder is no data file
  const std::string abs = dir.path + "/abs/";
  struct Case {
    std::string name;
    const char *own;
    std::string path;    // expected, "" = not found
    std::string folder;
  };
  // The later rows cover name forms: other letter case and backslashes still match, a subfolder in
  // the name becomes part of the returned folder, and a drive prefix is dropped before the rest is
  // looked up.
  const Case cases[] = {
      {"a.def", "chars/hero/", "chars/hero/a.def", "chars/hero/"},
      {"a.def", nullptr, "data/sys/a.def", "data/sys/"},
      {"b.def", "chars/hero/", "data/sys/b.def", "data/sys/"},
      {"c.def", "chars/hero/", "./c.def", "./"},
      {"d.def", "chars/hero/", "data/d.def", "data/"},
      {"E.DEF", nullptr, "data/sys/e.def", "data/sys/"},
      {"SUB\\F.def", nullptr, "./sub/f.def", "./sub/"},
      {"g.def", nullptr, "data/g.def", "data/"},
      {"chars/H.def", "nowhere/", "data/sys/chars/h.def", "data/sys/chars/"},
      {"C:" + abs + "i.def", "chars/hero/", abs + "i.def", abs},
      {"C:zz.def", "chars/hero/", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char path[kPathMax] = "untouched";
    char folder[kPathMax] = "untouched";
    // Cleared for every case, because all of them share one Game and a success must leave no
    // message.
    Game->errorText[0] = 0;
    int found = GameFindFile(c.name.c_str(), path, folder, c.own);
    EXPECT_EQ(found, c.path.empty() ? 0 : 1);
    if (found) {
      EXPECT_EQ(path, c.path);
      EXPECT_EQ(folder, c.folder);
      EXPECT_STREQ(Game->errorText, "");
    } else {
      EXPECT_STREQ(Game->errorText, "Can't find file zz.def");
    }
  }
  char path[kPathMax];
  EXPECT_EQ(GameFindFile("d.def", path, nullptr, nullptr), 1) << "the folder output is optional";
}

TEST(GameFindFile, OverlongCombinationsAreNotTried) {
  TestTempDir dir;
  TestChdir in(dir.path);
  AppBlock block;
  dir.Write("data/x.def", "x");
  // With its slash this folder is 601 characters long; the search must pass over it and still
  // reach data/.
  std::string own(600, 'o');
  own += "/";
  char path[kPathMax];
  EXPECT_EQ(GameFindFile("x.def", path, nullptr, own.c_str()), 1);
  EXPECT_STREQ(path, "data/x.def");
  EXPECT_EQ(GameFindFile(std::string(700, 'n').c_str(), path, nullptr, nullptr), 0);
}

TEST(GameRequireParam, CopiesCutsUnquotesOrReports) {
  AppBlock block;
  const std::string source = "[Files]\nname = \"Quoted name\"\nlong = abcdefghij\n";
  KFstream *stream = KFstreamOpenMemory(source.data(), source.size());
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  ASSERT_NE(text, nullptr);
  // GameRequireParam takes no group name, so the group has to be found before any parameter is
  // asked for.
  ASSERT_GE(TxtParseFindGroup(text, "Files"), 0);
  char dest[16] = "untouched";
  EXPECT_EQ(GameRequireParam(text, "missing", dest, sizeof dest), 0);
  EXPECT_STREQ(dest, "untouched");
  EXPECT_STREQ(Game->errorText, "Cannot find parameter: missing");
  EXPECT_EQ(GameRequireParam(text, "name", dest, sizeof dest), 1);
  EXPECT_STREQ(dest, "Quoted name");
  // Five bytes hold four characters and the terminator; a cut value still counts as success.
  char small[5];
  EXPECT_EQ(GameRequireParam(text, "long", small, sizeof small), 1);
  EXPECT_STREQ(small, "abcd");
  TxtParseFree(text);
}

TEST(GameParseDate, ReadsThreeNumbersAsScanfIntegers) {
  struct Case {
    const char *text;
    int expected;
  };
  // The result is first x 10000 + second x 100 + third, so 0x10,1,1 gives 160000 + 100 + 1. Spaces
  // may precede a number but not a comma, and fewer than three numbers give 0.
  const Case cases[] = {
      {"2002,04,14", 20020414},
      {"09,01,2002", 0},  // 0 is read as octal and the 9 stops it
      {"0x10,1,1", 160101},
      {" 1, 2, 3", 10203},
      {"1 ,2,3", 0},
      {"1,2", 0},
      {"", 0},
      {"-1,0,0", -10000},
  };
  for (const Case &c : cases) EXPECT_EQ(GameParseDate(c.text), c.expected) << c.text;
}

TEST(GameCoordMapMake, ScalesByWidthAndCentres) {
  LocalCoord game{640, 480, 0.75f, 319, 239, 0, 0, 0, 0};
  LocalCoord source{320, 240, 0.75f, 159, 119, 0, 0, 0, 0};
  LocalCoord tall{320, 480, 1.5f, 159, 239, 0, 0, 0, 0};
  // Scale is 640 / 320 = 2, and the offset lines up the centres: 319 - 159 x 2 = 1. The same
  // object is source and result, so working in place must be possible.
  GameCoordMapMake(&source, &game, &source);
  EXPECT_FLOAT_EQ(source.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(source.scaleY, 2.0f);
  EXPECT_FLOAT_EQ(source.offsetX, 1.0f);
  EXPECT_FLOAT_EQ(source.offsetY, 1.0f);
  GameCoordMapMake(&tall, &game, &tall);  // the height ratio is not used
  EXPECT_FLOAT_EQ(tall.scaleY, 2.0f);
  EXPECT_FLOAT_EQ(tall.offsetY, 239.0f - 478.0f);
}

// A frame clock the test moves by whole ticks.
int64_t FakeNow = 0;
int64_t FakeClockNow() { return FakeNow; }
// Sleeping does not advance FakeNow; only the tests move time.
void FakeSleep(int) {}

// Keeps the fake clock installed for one scope. The clock and its zero are in place before
// TimerInit, and the destructor initialises the timer again after removing the clock, so later
// tests do not inherit fake time.
struct FakeTimer {
  FakeTimer() {
    static const TimerClock clock = {1, 6000, FakeClockNow, FakeSleep};
    TimerSetClock(&clock);
    FakeNow = 0;
    TimerInit();
    TimerSetSpeed(60);  // 100 clock units per tick
  }
  ~FakeTimer() {
    TimerSetClock(nullptr);
    TimerInit();
  }
};

TEST(GameFrameSkip, FixedSettingsDrawOneFrameOfEveryNPlusOne) {
  AppBlock block;
  FakeTimer timer;
  struct Case {
    int setting;
    const char *pattern;  // d drawn, s skipped
  };
  const Case cases[] = {{0, "dddddd"}, {1, "sdsdsd"}, {2, "ssdssd"}};
  for (const Case &c : cases) {
    Game->runtime.frameSkip = c.setting;
    // Restarts the pattern, so a case does not begin in the middle of the previous one's cycle.
    GameFrameSkipReset();
    std::string seen;
    for (int frame = 0; frame < 6; ++frame) {
      FakeNow += 100 * 9;  // far behind: a fixed setting ignores the clock
      seen += GameFrameSkipUpdate() ? 's' : 'd';
    }
    EXPECT_EQ(seen, c.pattern) << c.setting;
  }
}

TEST(GameFrameSkip, AutomaticSkipsWhenTwoToFourTicksLate) {
  AppBlock block;
  FakeTimer timer;
  struct Case {
    int late;
    int speedUp;
    int skip;
    bool clockReset;
  };
  // Two to four ticks late skips drawing; at five the clock is restarted and the frame is drawn.
  // Speed-up turns skipping off even at three.
  const Case cases[] = {
      {0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 1, false}, {3, 0, 1, false},
      {4, 0, 1, false}, {5, 0, 0, true},  {3, 1, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.late);
    Game->runtime.frameSkip = -1;
    Game->runFlags.speedUp = c.speedUp;
    GameFrameSkipReset();
    FakeNow += 100 * (c.late + 1);  // the frame's own tick and the ticks it is late
    EXPECT_EQ(GameFrameSkipUpdate(), c.skip);
    EXPECT_EQ(Game->runtime.skipDraw, c.skip);
    // At least one tick has passed in every case, so a count of 0 can only mean a restart.
    EXPECT_EQ(TimerTickCount == 0, c.clockReset);
  }
}

}  // namespace
