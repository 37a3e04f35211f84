// Shared set-up of the configuration, options and input configuration tests: a
// fresh game block in a temporary game folder, a configuration file built from
// groups, the fatal exit turned into an exception, and every process-wide value
// the readers touch put back afterwards.
#ifndef KORVA_TESTS_APP_CFG_FIXTURE_H
#define KORVA_TESTS_APP_CFG_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "platform/platform.h"
#include "tests/app/app_test_util.h"
#include "tests/support/tempdir.h"

// A configuration file as a list of groups with their bodies, starting from
// the smallest file the reader accepts.
struct CfgText {
  std::vector<std::pair<std::string, std::string>> groups = {
      {"Rules", "gametype = VS\n"}, {"Config", "language = en\n"}, {"Video", ""}, {"Sound", ""},
      {"Misc", ""},                 {"Arcade", ""},                {"Input", ""}};

  // Appends lines to a group, adding the group at the end when it is missing.
  CfgText &Add(const std::string &group, const std::string &lines) {
    for (auto &g : groups)
      if (g.first == group) {
        g.second += lines;
        return *this;
      }
    groups.emplace_back(group, lines);
    return *this;
  }
  CfgText &Set(const std::string &group, const std::string &body) {
    for (auto &g : groups)
      if (g.first == group) {
        g.second = body;
        return *this;
      }
    groups.emplace_back(group, body);
    return *this;
  }
  CfgText &Drop(const std::string &group) {
    std::erase_if(groups, [&](const auto &g) { return g.first == group; });
    return *this;
  }
  std::string Text() const {
    std::string out;
    for (const auto &g : groups) out += "[" + g.first + "]\n" + g.second;
    return out;
  }
};

class CfgTest : public ::testing::Test {
 protected:
  TestTempDir dir;
  std::unique_ptr<TestChdir> chdir;

  void SetUp() override {
    chdir = std::make_unique<TestChdir>(dir.path);
    ErrorExitHook = ThrowFatal;
    NewBlock();
  }

  void TearDown() override {
    GameVarsFree();
    InputMapShutdown();
    InputKeyShutdown();
    InputJoyClose();
    InputJoySetDevices(nullptr);
    ErrorExitHook = nullptr;
    PlatformWriteSinkForTests = nullptr;
    TxtParseSetLanguage(nullptr);
    LangSetCode(nullptr);
    LibErrorText[0] = 0;
    SndPanDirection = 1;
    SprBufferedRead = 0;
    SndBufferedRead = 0;
    LogResetForTests();
    chdir.reset();
  }

  // A zero-filled block with the presets start-up makes before the readers run.
  void NewBlock() {
    GameVarsFree();
    ASSERT_TRUE(GameVarsAlloc());
    TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
    TextCopy(Game->motif.motifFile, sizeof Game->motif.motifFile, "system.def");
    InputCfgDefaultKeys();
  }

  void WriteCfg(const std::string &bytes) { dir.Write(kConfigFileName, bytes); }
  std::string ReadCfg() const { return TestReadFile(dir.File(kConfigFileName)); }

  // Writes the file into a fresh block and reads it.
  int Read(const CfgText &cfg) {
    NewBlock();
    WriteCfg(cfg.Text());
    return OptionsReadConfig();
  }
};

#endif
