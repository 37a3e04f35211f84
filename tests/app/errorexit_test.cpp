// The fatal exit: the assembled message for each combination of the error
// state, and the real exit once in a child process (code 1, message on
// standard error, the log closed), also when a worker thread fails.
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "tests/app/app_test_util.h"
#include "tests/support/tempdir.h"

namespace {

// Checks the fatal exit in two ways. In-process tests install a FatalHook, so the exit arrives as
// a FatalExit exception whose message can be compared. Death tests let the real exit run in a
// child process and check its code, its standard error and, in two of them, the log left in a
// temporary folder. The error state is global, so each test sets it before exiting. A worker
// thread first takes error texts of its own, which reach the shared ones only after a hand-over
// and a collect.
std::string FatalMessage() {
  FatalHook hook;
  try {
    ErrorExit();
  } catch (const FatalExit &fatal) {
    return fatal.message;
  }
  // No expected message equals this text, so an ErrorExit that comes back fails the comparison.
  return "(returned)";
}

TEST(ErrorExit, MessageTable) {
  struct Case {
    bool block;
    int code;
    const char *gameText;
    const char *libText;
    int outOfMemory;
    const char *expected;
  };
  // Parts keep a fixed order: built-in text for a nonzero code, game text, library text, out of
  // memory. Code 3 with no game text and "no mode" gives the graphics line, then "Error detected."
  // in place of the empty game text, then the library line.
  const Case cases[] = {
      {true, 2, "", "", 1,
       "Library (built in) message: Can't init sound.\n\nError detected.\n\nOut of memory error.\n\n"},
      {true, 0, "Can't find file x.def", "", 0, "Error message: Can't find file x.def\n\n"},
      {true, 1, "f-6x9.def", "", 0, "Library (built in) message: Can't load fonts.\n\nError message: f-6x9.def\n\n"},
      {true, 3, "", "no mode", 0,
       "Library (built in) message: Can't init graphics.\n\nError detected.\n\nLibrary error message: no mode\n\n"},
      {true, 4, "a", "b", 1,
       "Library (built in) message: Can't change video mode.\n\nError message: a\n\nLibrary error message: "
       "b\n\nOut of memory error.\n\n"},
      {true, 9, "", "", 0, "Library (built in) message: Error not defined.\n\nError detected.\n\n"},
      // Without the block the game part is always "Error detected.".
      {false, 0, "", "parse", 0, "Error detected.\n\nLibrary error message: parse\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    AppBlock block;
    // GameVarsFree leaves Game null, hence the guard on the next line.
    if (!c.block) GameVarsFree();
    if (Game) TextCopy(Game->errorText, sizeof Game->errorText, c.gameText);
    LibErrorCode = c.code;
    TextCopy(LibErrorText, sizeof LibErrorText, c.libText);
    LibOutOfMemory = c.outOfMemory;
    EXPECT_EQ(FatalMessage(), c.expected);
  }
}

TEST(ErrorExit, FormattedFormReplacesTheGameText) {
  AppBlock block;
  TextCopy(Game->errorText, sizeof Game->errorText, "left over");
  FatalHook hook;
  try {
    ErrorExitF("Can't init %s", "input");
    // Without this a plain return would skip the catch block and its check unnoticed.
    ADD_FAILURE() << "returned";
  } catch (const FatalExit &fatal) {
    EXPECT_EQ(fatal.message, "Error message: Can't init input\n\n");
  }
  EXPECT_STREQ(Game->errorText, "Can't init input");
}

TEST(ErrorExitDeathTest, RealExitGivesCodeOneMessageOnStderrAndClosesTheLog) {
  TestTempDir dir;
  // The statement runs in the child, so its folder change and its block never reach the parent.
  // Exit code 3 tells a failed chdir from the expected 1.
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0) _exit(3);
        LogResetForTests();
        AppBlockAlloc();
        LogPrintf("Initializing...\n");
        ErrorExitF("Can't init %s", "input");
      },
      ::testing::ExitedWithCode(1), "K\\.O\\.R\\.V\\.A Error\n\nError message: Can't init input\n\n");
  std::string log = TestReadFile(dir.File("korva.log"));
  EXPECT_NE(log.find("Initializing...\nExit with an error.\n\nLog file successfully closed.\n"), std::string::npos)
      << log;
}

TEST(ErrorExitDeathTest, WorkerFailureIsTakenByTheMainThread) {
  TestTempDir dir;
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0) _exit(3);
        LogResetForTests();
        AppBlockAlloc();
        TextCopy(Game->errorText, sizeof Game->errorText, "main thread text");
        // A joinable worker object still exists when the process ends (its
        // destructor at exit would abort): the exit code must stay 1.
        static std::thread worker([] {
          GameErrorTextMakeOwn();
          LibErrorSet("worker library text");
          ErrorExitF("worker %s", "failed");
        });
        for (;;) {
          // The loop has no other way out: the process ends inside this call once the worker's
          // failure is pending.
          ErrorExitTakePending();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      },
      ::testing::ExitedWithCode(1),
      "Error message: worker failed\n\nLibrary error message: worker library text\n\n");
}

TEST(ErrorExitDeathTest, RunningJobIsCancelledAndAwaitedFirst) {
  TestTempDir dir;
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0) _exit(3);
        LogResetForTests();
        AppBlockAlloc();
        static std::mutex mutex;
        Game->precache.mutex = &mutex;
        Game->precache.jobActive = 1;
        std::thread worker([] {
          for (;;) {
            {
              std::lock_guard<std::mutex> lock(mutex);
              if (Game->precache.cancel) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          // The delay gives an exit that did not wait for done time to write its log line first,
          // which would break the order checked below.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          LogPrintf("worker ended\n");
          std::lock_guard<std::mutex> lock(mutex);
          // Set last and under the mutex, so whoever sees done knows the worker's log line is
          // written.
          Game->precache.done = 1;
        });
        ErrorExitF("stop");
      },
      ::testing::ExitedWithCode(1), "Error message: stop\n\n");
  std::string log = TestReadFile(dir.File("korva.log"));
  EXPECT_NE(log.find("worker ended\nExit with an error.\n"), std::string::npos) << log;
}

TEST(ErrorExit, WorkerErrorTextsAreItsOwnUntilCollected) {
  AppBlock block;
  TextCopy(Game->errorText, sizeof Game->errorText, "main text");
  LibErrorText[0] = 0;
  std::string seenByWorker;
  std::thread worker([&] {
    GameErrorTextMakeOwn();
    EXPECT_EQ(GameFindFile("surely-missing-file.def", nullptr, nullptr, nullptr), 0);
    LibErrorSet("worker parse error");
    seenByWorker = GameErrorText();
    GameErrorTextsHandOver();
  });
  // Joining first makes it safe to read seenByWorker here.
  worker.join();
  EXPECT_EQ(seenByWorker, "Can't find file surely-missing-file.def");
  EXPECT_STREQ(Game->errorText, "main text");
  // The hand-over alone changes nothing shared; the collect below does.
  EXPECT_STREQ(LibErrorText, "");
  EXPECT_EQ(GameErrorTextsCollect(), 1);
  EXPECT_STREQ(Game->errorText, "Can't find file surely-missing-file.def");
  EXPECT_STREQ(LibErrorText, "worker parse error");
  EXPECT_EQ(GameErrorTextsCollect(), 0) << "texts are collected once";
}

}  // namespace
