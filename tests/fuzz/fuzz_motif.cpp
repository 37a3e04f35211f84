// Motif system definitions from untrusted content: the input is the system
// definition, read over a folder holding the test motif's other files (its
// sprites, sounds, font, fight screen and select definitions). Every motif
// that loads is unloaded and reloaded, then freed. Any input loads or fails
// with a message; never a crash, a leak or a hang.
#include <cstdint>
#include <cstdlib>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/motifwrite.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  LogPrintf("close log");
  FontTtfSystemFonts = 0;
  // A reload that fails would end the program: it must not happen here.
  ErrorExitHook = [](const char *) { abort(); };
  if (!MotifFixtureGameStart()) abort();
  MotifFixture motif = MotifFixtureMake();
  motif.system.clear();
  if (!MotifFixtureWriteFolder(motif, "data")) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (FuzzNamesDevices(data, size)) return 0;
  if (!FuzzWriteFile("data/system.def", data, size)) return 0;
  if (MotifLoad()) {
    MotifUnload();
    MotifReload();
  }
  MotifFree();
  FightDefFree();
  Game->errorText[0] = 0;
  LibErrorText[0] = 0;
  return 0;
}
