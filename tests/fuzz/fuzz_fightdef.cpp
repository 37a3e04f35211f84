// Fight screen definitions from untrusted content: the input is the fight
// definition, read over a folder holding the test motif's files (the fight
// screen's sprites, effects, sounds and font). Any input loads or fails with
// a message; never a crash, a leak or a hang.
#include <cstdint>
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/motifwrite.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  LogPrintf("close log");
  FontTtfSystemFonts = 0;
  if (!MotifFixtureGameStart()) abort();
  MotifFixture motif = MotifFixtureMake();
  motif.fight.clear();
  if (!MotifFixtureWriteFolder(motif, "data")) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (FuzzNamesDevices(data, size)) return 0;
  if (!FuzzWriteFile("data/fight.def", data, size)) return 0;
  FightDefLoad("data/fight.def");
  FightDefFree();
  Game->errorText[0] = 0;
  LibErrorText[0] = 0;
  return 0;
}
