// The configuration file is written by users and by downloaded games: read any
// bytes as "data/korva.cfg" at start-up, load the user options from it and save
// them back, inside a private game folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

struct FatalExit {};

}  // namespace

// The working folder is the game folder.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  if (mkdir("data", 0755) != 0) std::abort();
  ErrorExitHook = [](const char *) { throw FatalExit{}; };
  // The reader prints a line per joystick group it finds.
  if (!freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!FuzzWriteFile(kConfigFileName, data, size)) std::abort();
  if (!GameVarsAlloc()) return 0;
  TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
  TextCopy(Game->motif.motifFile, sizeof Game->motif.motifFile, "system.def");
  InputCfgDefaultKeys();
  if (OptionsReadConfig()) {
    OptionsSetDefaults();
    try {
      OptionsLoad();
      OptionsSave();
    } catch (const FatalExit &) {
    }
    OptionsMatchTickRate();
  }
  GameVarsFree();
  InputMapShutdown();
  InputJoyClose();
  TxtParseSetLanguage(nullptr);
  LangSetCode(nullptr);
  LogResetForTests();
  return 0;
}
