// The character tests' scope: a game block in a 640 x 480 game with its
// debug text ring and versions, a scratch game folder as the working folder
// (where the status log lands), and readers of the log and the ring.
#ifndef KORVA_TESTS_PLAYERS_PLAYERS_FIXTURE_H
#define KORVA_TESTS_PLAYERS_PLAYERS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/support/charwrite.h"
#include "tests/support/tempdir.h"

struct CharScope {
  TestTempDir dir;
  TestChdir in{dir.path};

  CharScope() {
    LogResetForTests();
    EXPECT_TRUE(CharFixtureGameStart());
  }
  ~CharScope() {
    GameErrorTextsCollect();  // nothing a worker left behind reaches the next test
    CharFixtureGameEnd();
    LogResetForTests();
    LibErrorText[0] = 0;
    LibOutOfMemory = 0;
  }
  CharScope(const CharScope &) = delete;
  CharScope &operator=(const CharScope &) = delete;

  // Writes the fixture into chars/<folder> of the game folder; the folder's
  // path relative to the game folder.
  std::string Folder(const CharFixture &fixture, const std::string &folder = "tester") {
    std::string path = "chars/" + folder;
    EXPECT_TRUE(CharFixtureWriteFolder(fixture, dir.File(path)));
    return path;
  }
  std::string Log() const { return TestReadFile(dir.File("korva.log")); }
  // The log without its banner.
  std::string LogLines() const {
    std::string log = Log();
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      size_t newline = log.find('\n', at);
      if (newline == std::string::npos) return "";
      at = newline + 1;
    }
    return log.substr(at);
  }
  // The on-screen debug text, line after line.
  std::string DebugText() const {
    const Clipboard *ring = Game->debugText;
    std::string text;
    for (int line = ring->first;; line = (line + 1) % ring->lineCount) {
      if (ring->lines[line][0] || line != ring->current) text += std::string(ring->lines[line]) + "\n";
      if (line == ring->current) break;
    }
    return text;
  }
  std::string Error() const { return GameErrorText(); }
};

// Frees a loaded character at the end of a scope.
struct CharDefPtr {
  CharDef *def = nullptr;
  explicit CharDefPtr(CharDef *d) : def(d) {}
  ~CharDefPtr() { CharDefFree(def); }
  CharDefPtr(const CharDefPtr &) = delete;
  CharDefPtr &operator=(const CharDefPtr &) = delete;
  CharDef *operator->() const { return def; }
  explicit operator bool() const { return def != nullptr; }
};

#endif
