// The status log: created by the first call, banner, texts unchanged, the
// closing text, silence after closing, and whole texts from several threads.
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_test_util.h"
#include "tests/support/gamefolder.h"
#include "tests/support/tempdir.h"

namespace {

const std::string kBanner =
    "------------------------------------------\n"
    "K.O.R.V.A ver 1.00 (2009.12.08) status log\n"
    "------------------------------------------\n";

// The log written into a scratch working folder, reset at both ends.
using LogScope = GameFolderScope;

TEST(Log, NoCallNoFile) {
  LogScope log;
  EXPECT_NE(access("korva.log", F_OK), 0);
}

// The text "close log" is a command: it is not written itself but ends the log. As the first call
// it still creates the file and its banner.
TEST(Log, CloseAsFirstCallWritesBannerAndClosingText) {
  LogScope log;
  LogPrintf("close log");
  EXPECT_EQ(log.Log(), kBanner + "\nLog file successfully closed.\n");
  LogPrintf("after %i\n", 1);  // never reopened
  EXPECT_EQ(log.Log(), kBanner + "\nLog file successfully closed.\n");
}

TEST(Log, TextsGoUnchangedAndFlushedAndLongOnesAreCut) {
  LogScope log;
  LogPrintf("Initializing...");
  LogPrintf("%s %i\n", "OK", 5);
  EXPECT_EQ(log.Log(), kBanner + "Initializing...OK 5\n") << "each text must be flushed at once";
  std::string longText(9000, 'x');
  LogPrintf("%s", longText.c_str());
  // Of the 9000 characters the first 8095 are kept, and the texts before them stay intact.
  EXPECT_EQ(log.Log(), kBanner + "Initializing...OK 5\n" + std::string(8095, 'x'));
}

TEST(Log, ThreadsWriteWholeTextsAndOneBanner) {
  LogScope log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // No call is made before the threads start, so they also compete to create the file and write
    // the banner.
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) LogPrintf("thread %i line %03i of the precache worker test\n", t, i);
    });
  }
  for (std::thread &thread : threads) thread.join();
  std::string text = log.Log();
  // Only one banner is cut off below; a second one would be read as a line and fail the sscanf
  // check.
  ASSERT_EQ(text.compare(0, kBanner.size(), kBanner), 0);
  std::istringstream lines(text.substr(kBanner.size()));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    int t = -1, i = -1;
    char rest[64] = "";
    ASSERT_EQ(sscanf(line.c_str(), "thread %d line %d of the %63[^\n]", &t, &i, rest), 3) << line;
    char rebuilt[128];
    snprintf(rebuilt, sizeof rebuilt, "thread %i line %03i of the precache worker test", t, i);
    // The scan alone would accept a number without its leading zeros or a changed ending.
    // Rebuilding the line from the parsed numbers and comparing it whole catches both.
    ASSERT_EQ(line, rebuilt);
  }
  // 4 threads with 200 lines each, none lost.
  EXPECT_EQ(count, 800);
}

}  // namespace
