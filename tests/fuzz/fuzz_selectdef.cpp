// Select definitions from untrusted content: the input holds the select
// definition and, after a zero byte, the definition of the character "dax"
// (missing or empty: the fixture character's), whose other files come from
// the fixture. The roster is built on a grid of 4 x 4 cells, with a zipped
// copy of the character and a stage beside it. Any input loads or fails with
// a message; never a crash, a leak or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/frontend/frontend_local.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/charwrite.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  LogPrintf("close log");
  if (!CharFixtureGameStart()) std::abort();
  TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
  Game->motif.coord.width = 320;
  if (!CharFixtureWriteZip(CharFixtureMake("zed"), "chars/zed.zip")) std::abort();
  if (!FixtureFilesWriteFolder({{"stages/a.def", "[Info]\nname = \"A\"\n"}}, ".")) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (FuzzNamesDevices(data, size)) return 0;
  static const CharFixture base = CharFixtureMake("dax");
  const std::string input((const char *)data, size);
  const size_t cut = input.find('\0');
  CharFixture f = base;
  if (cut != std::string::npos && cut + 1 < input.size()) f.def = input.substr(cut + 1);
  if (!CharFixtureWriteFolder(f, "chars/dax")) return 0;
  if (!FixtureFilesWriteFolder({{"data/select.def", input.substr(0, cut)}}, ".")) return 0;

  SelectInfo &s = Game->selectInfo;
  s.rows = s.columns = 4;
  s.grid = (SelectCell *)calloc(16, sizeof(SelectCell));
  if (s.grid && SelectRosterAlloc() && SelectDefLoad("select.def")) SelectRosterLoad();
  TxtParseFree(SelectDefText);
  SelectDefText = nullptr;
  SelectGridFree(&s);
  CharList &list = Game->charList;
  free(list.roster);
  free(list.arcadeOrder);
  list = CharList{};
  free(Game->matchSetup.stages);
  Game->matchSetup.stages = nullptr;
  Game->matchSetup.stageCount = 0;
  GameErrorText()[0] = 0;
  return 0;
}
