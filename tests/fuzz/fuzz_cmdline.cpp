// The command line: the bytes split at every NUL are the words after the
// program name. Each line is parsed (the help, which ends the program, unwinds
// here instead) and its effects applied to a fresh game block, inside a
// private working folder.
#include "game/app/app.h"
#include "tests/fuzz/fuzz_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct HelpShown {};

constexpr size_t kWordsMax = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  CmdLineHelpHook = [](const char *) { throw HelpShown{}; };
  // An unknown option is named on standard output before the help.
  if (!freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words = {"korva"};
  const char *text = reinterpret_cast<const char *>(data);
  for (size_t at = 0; at < size && words.size() <= kWordsMax;) {
    const size_t end = std::find(text + at, text + size, '\0') - text;
    words.emplace_back(text + at, end - at);
    at = end + 1;
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  CmdLineOptions options;
  try {
    CmdLineParse(&options, (int)words.size(), argv.data());
  } catch (const HelpShown &) {
    LogResetForTests();
    return 0;
  }
  // The match log is created where the line says: keep it in this folder.
  if (std::strpbrk(options.logFile, "/\\")) TextCopy(options.logFile, sizeof options.logFile, "match.log");
  if (GameVarsAlloc()) {
    int normalMode = 0;
    CmdLineApplyEarly(&options, &normalMode);
    CmdLineApplyLate(&options);
    GameVarsFree();
  }
  LogResetForTests();
  return 0;
}
