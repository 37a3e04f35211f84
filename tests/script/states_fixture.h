// State texts compiled for the script tests: a state table read from inline
// text against a fixture character, freed at the end of the scope.
#ifndef KORVA_TESTS_SCRIPT_STATES_FIXTURE_H
#define KORVA_TESTS_SCRIPT_STATES_FIXTURE_H

#include <string>

#include "tests/script/script_fixture.h"

// A parsed text freed at the end of its scope, a fatal exit unwinding included.
struct TextHolder {
  TxtParse *text;
  explicit TextHolder(const std::string &bytes) : text(ScriptChar::Parse(bytes)) {}
  ~TextHolder() { TxtParseFree(text); }
  TextHolder(const TextHolder &) = delete;
  TextHolder &operator=(const TextHolder &) = delete;
};

struct StatesHolder {
  StateTable *table = nullptr;
  std::string error;  // the game error text after the load
  StatesHolder() = default;
  ~StatesHolder() { StateDefTableFree(table); }
  StatesHolder(const StatesHolder &) = delete;
  StatesHolder &operator=(const StatesHolder &) = delete;

  // Loads text as a first state file; true when it loaded.
  bool Load(const std::string &text, ScriptChar &c) {
    GameErrorText()[0] = 0;
    TextHolder t(text);
    table = StateDefTableLoad(t.text, c.def);
    error = GameErrorText();
    return table != nullptr;
  }
  // Appends text as a further file; true when it was appended.
  bool Append(const std::string &text, ScriptChar &c) {
    GameErrorText()[0] = 0;
    TextHolder t(text);
    const int appended = StateDefTableAppend(t.text, table, c.def);
    error = GameErrorText();
    return appended != 0;
  }
  StateDef *Find(int number) const { return (StateDef *)TableFindItem(table->Defs, number, 0); }
  // The n-th controller (in file order) of a statedef.
  SCtrl *Ctrl(int number, int n) const {
    StateDef *sd = Find(number);
    int i = 0;
    if (sd)
      for (auto [slot, ctrl] : TableUsed<SCtrl>(sd->Controllers))
        if (i++ == n) return ctrl;
    return nullptr;
  }
};

// A statedef 200 holding one controller with the given lines (header [State 200, 1]).
inline std::string OneController(const std::string &lines, const std::string &statedefKeys = "") {
  return "[Statedef 200]\n" + statedefKeys + "[State 200, 1]\n" + lines;
}

#endif
