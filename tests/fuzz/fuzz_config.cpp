// The configuration file is written by users and by downloaded games: read any
// bytes as "data/korva.cfg" at start-up, load the user options from it and save
// them back, inside a private game folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "tests/support/tempdir.h"

namespace {

struct FatalExit {};

TestTempDir *GameFolder() {
  static TestTempDir *folder = [] {
    auto *made = new TestTempDir;
    if (chdir(made->path.c_str()) != 0) std::abort();
    made->Write("data/.keep", "");
    ErrorExitHook = [](const char *) { throw FatalExit{}; };
    // The reader prints a line per joystick group it finds.
    if (!freopen("/dev/null", "w", stdout)) std::abort();
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TestTempDir *folder = GameFolder();
  folder->Write(kConfigFileName, std::string((const char *)data, size));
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
