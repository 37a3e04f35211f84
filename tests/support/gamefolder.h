// A scratch game folder made the working folder for a test's game block, so
// the status log lands there; the log and the library's error state are
// reset at both ends. A scope built on it starts and ends its own block.
#ifndef KORVA_TESTS_SUPPORT_GAMEFOLDER_H
#define KORVA_TESTS_SUPPORT_GAMEFOLDER_H

#include <string>

#include "game/app/app.h"
#include "tests/support/tempdir.h"

struct GameFolderScope {
  TestTempDir dir;
  TestChdir in{dir.path};

  GameFolderScope() { LogResetForTests(); }
  ~GameFolderScope() {
    LogResetForTests();
    LibErrorText[0] = 0;
    LibOutOfMemory = 0;
  }
  GameFolderScope(const GameFolderScope &) = delete;
  GameFolderScope &operator=(const GameFolderScope &) = delete;

  std::string Log() const { return TestReadFile(dir.File("korva.log")); }
  std::string Error() const { return GameErrorText(); }
};

#endif
