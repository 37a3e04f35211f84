// The command recogniser: 127 commands matched at the newest entry of a full
// input history, against a plain scan of that history's 127 entries in the
// same run. Counter: time of the recogniser divided by the time of the scan.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/script/script.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 16;  // runs per timed stretch, so the clock reads do not dominate

// 127 commands of the kinds character files use, with a long time so that
// most walks go far back into the history.
std::string CommandFile() {
  static const char *const kShapes[] = {"~D, DF, F, %c", "~D, DB, B, %c", "F, F",         "B, B",
                                        "~F, D, DF, %c", "%c+%c",         "/B, %c",       "~30%c",
                                        "D, D, %c",      "~D, DF, F, D, DF, F, %c",       "$D, %c"};
  static const char kLetters[] = "abcxyz";
  std::string text = "[Defaults]\ncommand.time = 200\n";
  for (int n = 0; n < 127; n++) {
    const char letter = kLetters[n % 6], other = kLetters[(n + 1) % 6];
    char command[64];
    std::snprintf(command, sizeof command, kShapes[n % 11], letter, other);
    text += "[Command]\nname = \"c" + std::to_string(n) + "\"\ncommand = " + command + "\n";
  }
  return text;
}

void CmdMatchAllAgainstScan(benchmark::State &state) {
  const std::string file = CommandFile();
  KFstream *stream = KFstreamOpenMemory(file.data(), file.size());
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  CmdSet set{};
  if (!CmdSetLoad(text, &set)) {
    state.SkipWithError("the command file did not load");
    TxtParseFree(text);
    return;
  }
  TxtParseFree(text);

  // A full history of direction changes and button presses, one tick apart.
  CmdBuffer cmd{};
  static const int32_t kWords[] = {kCmdKeyDown, kCmdKeyDown | kCmdKeyRelease, kCmdKeyDown | kCmdKeyForward,
                                   kCmdKeyForward, kCmdKeyForward | kCmdKeyRelease, kCmdKeyX, kCmdKeyBack,
                                   kCmdKeyBack | kCmdKeyRelease, kCmdKeyA | kCmdKeyB};
  for (int i = 0; i < 200; i++) CmdBufferPush(&cmd, kWords[i % 9], i, 0);
  cmd.Held = kCmdKeyBack;
  const int newest = cmd.Head == 0 ? kCmdBufferSize - 1 : cmd.Head - 1;

  uint8_t timers[kPlayerCmdLabels];
  int32_t firedAt[kPlayerCmdLabels];
  double tMatch = 0, tScan = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int r = 0; r < kRepeats; r++) {
      std::memset(firedAt, 0, sizeof firedAt);
      cmd.Processed = newest;
      CmdMatchAll(timers, firedAt, &cmd, 200, kCmdPassNormal, &set);
    }
    auto b = Clock::now();
    int64_t sum = 0;
    for (int r = 0; r < kRepeats; r++) {
      benchmark::DoNotOptimize(cmd.Bits);
      for (int j = cmd.Tail; j != cmd.Head; j = (j + 1) % kCmdBufferSize) sum += cmd.Bits[j] ^ cmd.Times[j];
    }
    auto c = Clock::now();
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(timers);
    tMatch += std::chrono::duration<double>(b - a).count();
    tScan += std::chrono::duration<double>(c - b).count();
  }
  state.counters["match_all_vs_scan"] = tScan > 0 ? tMatch / tScan : 0;
  CmdSetFree(&set);
}

}  // namespace

BENCHMARK(CmdMatchAllAgainstScan);

BENCHMARK_MAIN();
