// The script tests' character and readers: the fixture character's version
// and command set read from its definition and command texts as the loader
// reads them (the command names stay, as they do while state files compile),
// a catcher of fatal exits, and the compiled tokens written as short text.
#ifndef KORVA_TESTS_SCRIPT_SCRIPT_FIXTURE_H
#define KORVA_TESTS_SCRIPT_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/script/script.h"
#include "tests/app/app_test_util.h"
#include "tests/support/charwrite.h"

// A character to compile against. korvaversion as the definition writes it;
// extraCommands: further [Command] groups after the fixture's own ("jab").
struct ScriptChar {
  CharDef *def = nullptr;

  explicit ScriptChar(const std::string &korvaversion = "1.0", const std::string &extraCommands = "") {
    CharFixture f = CharFixtureMake();
    CharFixtureSetKey(f.def, "Info", "korvaversion", korvaversion);
    def = (CharDef *)UtilCalloc(1, sizeof(CharDef));
    TxtParse *info = Parse(f.def);
    if (TxtParseFindGroup(info, "Info") >= 0)
      def->EngineVersion = StageParseEngineVersion(TxtParseGetValue(info, "korvaversion"));
    TxtParseFree(info);
    TxtParse *cmd = Parse(f.cmd + "\n" + extraCommands);
    EXPECT_EQ(CmdSetLoad(cmd, &def->Cmds), 1) << GameErrorText();
    TxtParseFree(cmd);
  }
  ~ScriptChar() {
    CmdSetFree(&def->Cmds);
    std::free(def);
    LibErrorText[0] = 0;
    GameErrorText()[0] = 0;
  }
  ScriptChar(const ScriptChar &) = delete;
  ScriptChar &operator=(const ScriptChar &) = delete;

  static TxtParse *Parse(const std::string &bytes) {
    KFstream *s = KFstreamOpenMemory(bytes.data(), bytes.size());
    TxtParse *t = TxtParseRead(s, kTxtParsePlain);
    KFstreamClose(s);
    return t;
  }
};

// An Expr freed at the end of a scope.
struct ExprHolder {
  Expr e{};
  ExprHolder() = default;
  ~ExprHolder() { ExprFree(&e); }
  ExprHolder(const ExprHolder &) = delete;
  ExprHolder &operator=(const ExprHolder &) = delete;
};

inline std::string Dump(const Expr &e) {
  ExprDump(&e, nullptr);
  return LibErrorText;
}

// The dump ExprDump writes for tokens given as short text, one item per
// blank-separated word: an int or a float literal ("1", "2.5"), an operator
// as written ("+", ">=", "neg" for prefix minus, ":=" and ":=f" for the two
// assignments, "()", "(]", "[)", "[]" for the intervals), or "T" and a
// trigger code ("T0" is time).
inline std::string DumpOf(const std::string &tokens) {
  static const char *const kOps[] = {"",  "=",  "!=",  ">", "<",  ">=", "<=", "()", "(]", "[)",
                                     "[]", "&&", "||", "!", "^^", "**", "&",  "|",  "^",  "neg",
                                     ":=", ":=f", "~",  "+", "-",  "*",  "/",  "%"};
  std::string data = "\nData: ", kinds = "\nTypes: ";
  size_t at = 0;
  while (at < tokens.size()) {
    size_t next = tokens.find(' ', at);
    if (next == std::string::npos) next = tokens.size();
    const std::string w = tokens.substr(at, next - at);
    at = next + 1;
    int op = -1;
    for (int i = 1; i < (int)(sizeof kOps / sizeof kOps[0]); i++)
      if (w == kOps[i]) op = i;
    char value[64];
    if (op > 0) {
      data += std::to_string(op) + ",";
      kinds += "oper,";
    } else if (w[0] == 'T') {
      data += w.substr(1) + ",";
      kinds += "trig,";
    } else if (w.find('.') != std::string::npos) {
      std::snprintf(value, sizeof value, "%f,", std::stod(w));
      data += value;
      kinds += "float,";
    } else {
      data += w + ",";
      kinds += "int,";
    }
  }
  return data + kinds;
}

// The trigger token last in a compiled token list, or null.
inline const TrigToken *LastTrig(const Expr &e) {
  if (e.Count <= 0 || e.Types[e.Count - 1] != kExprTrigger) return nullptr;
  return e.Values[e.Count - 1].trig;
}

#endif
