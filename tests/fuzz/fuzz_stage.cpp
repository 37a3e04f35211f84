// Stage definitions from untrusted content: the input is the stage file, read
// beside a small background archive, then the camera is run over the stage
// once. Any input loads or fails with a message; never a crash, a leak or a
// hang.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/charwrite.h"
#include "tests/support/sprwrite.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  LogPrintf("close log");
  if (!CharFixtureGameStart()) abort();
  Game->config.helperMax = 4;
  SprFixImage image;
  image.width = 8;
  image.height = 4;
  image.pixels.assign(32, 3);
  image.palette = 0;
  image.xAxis = 4;
  SprFixImage second = image;
  second.number = 1;
  SprFixPalette palette;
  palette.colours.assign(256, PalColour{40, 80, 120, 0});
  // Found both as "stages/bg.sff" and, beside the stage file, as "bg.sff".
  std::filesystem::create_directory("stages");
  if (!WriteBytes("stages/bg.sff", SprWriteV2({image, second}, {palette}))) abort();
  TextCopy(Game->stageFile, sizeof Game->stageFile, "stages/stage.def");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (FuzzNamesDevices(data, size)) return 0;
  if (!FuzzWriteFile("stages/stage.def", data, size)) return 0;
  if (StageLoad()) {
    Game->runtime.camera = Camera{};
    CameraFollowPlayers();
    StageBackgroundPlace();
  }
  MatchUnload();
  Game->errorText[0] = 0;
  LibErrorText[0] = 0;
  ClipboardPrint(Game->debugText, "%s", "");
  return 0;
}
