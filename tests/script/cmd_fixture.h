// Command sets read from inline command-file text, and a timed script of
// button events ("1:D 3:F 5:~D 7:turn") that the history tests and the player
// control tests both play.
#ifndef KORVA_TESTS_SCRIPT_CMD_FIXTURE_H
#define KORVA_TESTS_SCRIPT_CMD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

// A command set freed at the end of its scope.
struct CmdSetHolder {
  CmdSet set{};
  explicit CmdSetHolder(const std::string &text) {
    TxtParse *t = ScriptChar::Parse(text);
    EXPECT_EQ(CmdSetLoad(t, &set), 1) << GameErrorText();
    TxtParseFree(t);
  }
  ~CmdSetHolder() { CmdSetFree(&set); }
  CmdSetHolder(const CmdSetHolder &) = delete;
  CmdSetHolder &operator=(const CmdSetHolder &) = delete;
  // The label of the first command of that name, -1 for none.
  int Label(const std::string &name) const {
    for (int i = 0; i < set.Count; i++)
      if (set.Names && name == set.Names[i]) return set.Defs[i].Label;
    return -1;
  }
};

// One [Command] group: name, command string and optional extra keys.
inline std::string CmdGroup(const std::string &name, const std::string &command, const std::string &extra = "") {
  return "[Command]\nname = \"" + name + "\"\ncommand = " + command + "\n" + extra;
}

// A timed event script: tokens "tick:key", where key is U, F, D, B or a button
// letter for a press, "~" and the key for a release, "turn" for the facing
// swap; several tokens may share a tick (their events queue).
struct EventScript {
  std::multimap<int, std::string> events;
  int lastTick = 0;
  explicit EventScript(const std::string &text) {
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
      const size_t colon = token.find(':');
      const int tick = std::stoi(token.substr(0, colon));
      events.emplace(tick, token.substr(colon + 1));
      if (tick > lastTick) lastTick = tick;
    }
  }
  static int Slot(const std::string &key) {
    static const char *const kKeys[] = {"", "U", "F", "D", "B", "a", "b", "c", "x", "y", "z", "s"};
    for (int s = 1; s < 12; s++)
      if (key == kKeys[s]) return s;
    ADD_FAILURE() << "no key " << key;
    return 0;
  }
  // Pushes the events of tick into the button buffer as the input layer would.
  void Push(int tick, InputButtonBuffer *buttons) const {
    auto [from, to] = events.equal_range(tick);
    for (auto it = from; it != to; ++it) {
      const std::string &k = it->second;
      if (k == "turn") InputButtonsSetFacing(buttons, !buttons->facing);
      else if (k[0] == '~') InputButtonsPush(buttons, Slot(k.substr(1)) + kInputButtonRelease);
      else InputButtonsPush(buttons, Slot(k));
    }
  }
};

#endif
