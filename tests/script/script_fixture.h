// The script tests' fixtures, one builder on the next: the fixture
// character (its version and command set read from its definition and
// command texts as the loader reads them; the command names stay, as they do
// while state files compile) and the compiled tokens written as short text;
// command sets from inline text and timed scripts of button events; state
// tables from inline text; a match of plain player records holding two root
// players on opposite sides and a helper of player 1; the controller harness
// that runs one controller for one of them and writes what it changed as
// text, with its tables of cases; and the state run for many ticks, traced
// against golden files.
//
// Index of this file:
//   The character and its compiled tokens
//   Command sets and button events
//   State texts
//   The match
//   Player fields as text
//   One controller in [Statedef 0]
//   Many ticks of the state run
#ifndef KORVA_TESTS_SCRIPT_SCRIPT_FIXTURE_H
#define KORVA_TESTS_SCRIPT_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/app/app_test_util.h"
#include "tests/support/charwrite.h"
#include "tests/support/ringtext.h"

// ============================================================================
// The character and its compiled tokens
// ============================================================================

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

// ============================================================================
// Command sets and button events
// ============================================================================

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

// ============================================================================
// State texts
// ============================================================================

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

// ============================================================================
// The match
// ============================================================================

// A game block with a player table holding two root players on opposite
// sides and a helper of player 1: plain records with only the fields
// triggers and the state run read; expressions compiled against the fixture
// character; the warnings shown, as one text.
struct ScriptMatch {
  AppBlock block;
  ScriptChar chr;
  CharDef chars[2] = {};  // the players' characters: names and a coordinate scale of 1
  Player *p1, *p2, *helper;

  ScriptMatch() {
    Game->debugText = ClipboardCreate(256);
    PlayerTable &t = Game->players;
    t.slotCount = kPlayerRootSlots + 2;
    t.helperCount = 2;
    t.rootSlotCount = kPlayerRootSlots;
    t.players = (Player **)calloc((size_t)t.slotCount + 1, sizeof(Player *));
    t.lowestActive = 1;
    t.highestActive = 5;
    t.activeCount = 3;
    p1 = Make(1, 1, 10, "Alpha");
    p2 = Make(2, 2, 11, "Beta");
    helper = Make(5, 1, 12, "Alpha");
    for (int n = 0; n < 2; n++) {
      TextCopy(chars[n].Name, sizeof chars[n].Name, n == 0 ? "Alpha" : "Beta");
      chars[n].Coord.scaleX = chars[n].Coord.scaleY = 1.0f;
    }
    p1->Char = helper->Char = &chars[0];
    p2->Char = &chars[1];
    helper->IsHelper = 1;
    helper->HelperId = 7;
    helper->Parent = helper->Root = p1;
    helper->ParentId = p1->Id;
    p1->P2 = p2;
    p2->P2 = p1;
    helper->P2 = p2;
    p2->PosX = 50.0f;
    p2->Facing = -1;
  }
  ~ScriptMatch() {
    PlayerTable &t = Game->players;
    for (int n = 1; n <= t.slotCount; n++) free(t.players[n]);
    free(t.players);
    t.players = nullptr;
    ClipboardFree(Game->debugText);
    Game->debugText = nullptr;
  }
  ScriptMatch(const ScriptMatch &) = delete;
  ScriptMatch &operator=(const ScriptMatch &) = delete;

  Player *Make(int slot, int side, int id, const char *name) {
    Player *p = (Player *)calloc(1, sizeof(Player));
    p->PlayerNo = slot;
    p->TeamSide = side;
    p->Id = id;
    p->Facing = 1;
    p->Active = 1;
    p->Alive = 1;
    p->Life = p->LifeMax = 1000;
    p->PowerRef = &p->Power;
    p->PowerMaxRef = &p->PowerMax;
    p->PowerMax = 3000;
    p->AI.AIAskedCmds[0] = p->AI.AIMoveCmds[0] = -1;
    p->Owner.ownerNo = -1;
    p->CmdSet = &chr.def->Cmds;
    TextCopy(p->Name, sizeof p->Name, name);
    Game->players.players[slot] = p;
    return p;
  }

  // Compiles text for this test (fails the test when it does not compile).
  Expr Compile(const std::string &text) {
    Expr e{};
    EXPECT_EQ(ExprCompile(text.c_str(), &e, chr.def, nullptr, kExprExpectAny), 1) << text << ": " << GameErrorText();
    return e;
  }

  // The warnings shown so far, their lines joined (a long line wraps).
  std::string Warnings() const { return TestRingJoin(Game->debugText, ""); }
  void ClearWarnings() const { ClipboardPrint(Game->debugText, "%s", ""); }
};

// ============================================================================
// Player fields as text
// ============================================================================

// One field the controllers may write, read as text. A family whose
// controllers write a field not listed adds a row.
struct HarnessField {
  std::string name;
  std::function<std::string(const Player &)> read;
};

inline std::string HarnessNumber(int32_t v) { return std::to_string(v); }
inline std::string HarnessNumber(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", (double)v);
  return text;
}

inline const std::vector<HarnessField> &HarnessFields() {
  static const std::vector<HarnessField> fields = [] {
    std::vector<HarnessField> f;
#define KORVA_HARNESS_FIELD(name) f.push_back({#name, [](const Player &p) { return HarnessNumber(p.name); }})
    KORVA_HARNESS_FIELD(StateNo);
    KORVA_HARNESS_FIELD(PrevStateNo);
    KORVA_HARNESS_FIELD(StateTime);
    KORVA_HARNESS_FIELD(StateType);
    KORVA_HARNESS_FIELD(MoveType);
    KORVA_HARNESS_FIELD(Physics);
    KORVA_HARNESS_FIELD(Ctrl);
    KORVA_HARNESS_FIELD(Facing);
    KORVA_HARNESS_FIELD(StandBy);
    KORVA_HARNESS_FIELD(Active);
    KORVA_HARNESS_FIELD(InvalidAction);
    KORVA_HARNESS_FIELD(Life);
    KORVA_HARNESS_FIELD(Power);
    KORVA_HARNESS_FIELD(AttackMul);
    KORVA_HARNESS_FIELD(DefenceMul);
    KORVA_HARNESS_FIELD(PosX);
    KORVA_HARNESS_FIELD(PosY);
    KORVA_HARNESS_FIELD(VelX);
    KORVA_HARNESS_FIELD(VelY);
    KORVA_HARNESS_FIELD(PosFreeze);
    KORVA_HARNESS_FIELD(DrawOffsetX);
    KORVA_HARNESS_FIELD(DrawOffsetY);
    KORVA_HARNESS_FIELD(SprPriority);
    KORVA_HARNESS_FIELD(ScreenBound);
    KORVA_HARNESS_FIELD(MoveCameraX);
    KORVA_HARNESS_FIELD(MoveCameraY);
    KORVA_HARNESS_FIELD(PlayerPush);
    KORVA_HARNESS_FIELD(EdgeWidthFront);
    KORVA_HARNESS_FIELD(EdgeWidthBack);
    KORVA_HARNESS_FIELD(PlayerWidthFront);
    KORVA_HARNESS_FIELD(PlayerWidthBack);
    KORVA_HARNESS_FIELD(Angle);
    KORVA_HARNESS_FIELD(AngleDrawOn);
    KORVA_HARNESS_FIELD(DrawScaleX);
    KORVA_HARNESS_FIELD(DrawScaleY);
    KORVA_HARNESS_FIELD(TransType);
    KORVA_HARNESS_FIELD(AlphaSrc);
    KORVA_HARNESS_FIELD(AlphaDst);
    KORVA_HARNESS_FIELD(ComboHits);
    KORVA_HARNESS_FIELD(HitCount);
    KORVA_HARNESS_FIELD(UniqHitCount);
#undef KORVA_HARNESS_FIELD
    f.push_back({"Owner", [](const Player &p) { return HarnessNumber(p.Owner.ownerNo); }});
    f.push_back({"AssertFlags", [](const Player &p) {
                   std::string s;
                   for (uint8_t flag : p.AssertFlags) s += (char)('0' + flag);
                   return s;
                 }});
    f.push_back({"Clip", [](const Player &p) { return TestRingJoin(p.Clip, "|"); }});
#define KORVA_HARNESS_GETHIT(name) \
  f.push_back({#name, [](const Player &p) { return HarnessNumber(p.GetHit.name); }})
    KORVA_HARNESS_GETHIT(HitBy);
    KORVA_HARNESS_GETHIT(HitByTime);
    KORVA_HARNESS_GETHIT(NotHitBy);
    KORVA_HARNESS_GETHIT(NotHitByTime);
    KORVA_HARNESS_GETHIT(Fall);
    KORVA_HARNESS_GETHIT(FallDamage);
    KORVA_HARNESS_GETHIT(FallXVel);
    KORVA_HARNESS_GETHIT(FallYVel);
#undef KORVA_HARNESS_GETHIT
    f.push_back({"MoveContact", [](const Player &p) { return HarnessNumber(p.MoveContact); }});
    f.push_back({"MoveContactTime", [](const Player &p) { return HarnessNumber(p.MoveContactTime); }});
    f.push_back({"HitDef.guardDist", [](const Player &p) { return HarnessNumber(p.HitDef.guardDist); }});
    for (int i = 0; i < kPlayerVars; i++)
      f.push_back({"var(" + std::to_string(i) + ")", [i](const Player &p) { return HarnessNumber(p.Var[i]); }});
    for (int i = 0; i < kPlayerFVars; i++)
      f.push_back({"fvar(" + std::to_string(i) + ")", [i](const Player &p) { return HarnessNumber(p.FVar[i]); }});
    for (int i = 0; i < kPlayerSysVars; i++) {
      f.push_back({"sysvar(" + std::to_string(i) + ")", [i](const Player &p) { return HarnessNumber(p.SysVar[i]); }});
      f.push_back(
          {"sysfvar(" + std::to_string(i) + ")", [i](const Player &p) { return HarnessNumber(p.SysFVar[i]); }});
    }
    return f;
  }();
  return fields;
}

inline std::vector<std::string> HarnessSnapshot(const Player &p) {
  std::vector<std::string> values;
  for (const HarnessField &field : HarnessFields()) values.push_back(field.read(p));
  return values;
}

// The fields that differ, "name: before -> after" joined by "; ".
inline std::string HarnessDiff(const std::vector<std::string> &before, const Player &p) {
  std::string out;
  const std::vector<HarnessField> &fields = HarnessFields();
  for (size_t i = 0; i < fields.size(); i++) {
    const std::string now = fields[i].read(p);
    if (now == before[i]) continue;
    if (!out.empty()) out += "; ";
    out += fields[i].name + ": " + before[i] + " -> " + now;
  }
  return out;
}

// ============================================================================
// One controller in [Statedef 0]
// ============================================================================

// A match of two root players and a helper of player 1 (ScriptMatch), each
// with its three-line debug text, all running the loaded state table; a
// partner of player 1 in slot 3 on request.
struct SCtrlHarness {
  ScriptMatch m;
  StatesHolder s;
  Player *partner = nullptr;

  SCtrlHarness() {
    for (Player *p : {m.p1, m.p2, m.helper}) Prepare(p);
  }
  ~SCtrlHarness() {
    for (Player *p : {m.p1, m.p2, m.helper, partner})
      if (p) ClipboardFree(p->Clip);
  }
  SCtrlHarness(const SCtrlHarness &) = delete;
  SCtrlHarness &operator=(const SCtrlHarness &) = delete;

  void Prepare(Player *p) {
    p->Clip = ClipboardCreate(3);
    p->Side = p->TeamSide - 1;
    p->States = s.table;
  }

  // Slot 3: player 1's team partner, of player 1's character.
  Player *AddPartner() {
    if (!partner) {
      partner = m.Make(3, 1, 13, "Gamma");
      partner->Char = &m.chars[0];
      partner->P2 = m.p2;
      Prepare(partner);
      partner->MemberIndex = 1;
    }
    return partner;
  }

  // Loads "[Statedef 0]" holding one controller of the given lines (its
  // header and "trigger1 = 1" are added), then the further states text.
  bool Load(const std::string &lines, const std::string &more = "") { return LoadStates(Text(lines) + more); }
  // Loads a whole states text in place of the one-controller state 0.
  bool LoadStates(const std::string &text) {
    StateDefTableFree(s.table);
    s.table = nullptr;
    const bool ok = s.Load(text, m.chr);
    for (Player *p : {m.p1, m.p2, m.helper, partner})
      if (p) p->States = s.table;
    return ok;
  }
  // The game error text of a load that must fail ("" when it loaded).
  std::string LoadError(const std::string &lines) {
    if (Load(lines)) return "";
    return s.error.empty() ? "(failed without a message)" : s.error;
  }
  static std::string Text(const std::string &lines) {
    return "[Statedef 0]\n[State 0, 1]\ntrigger1 = 1\n" + lines + (lines.empty() || lines.back() == '\n' ? "" : "\n");
  }

  // Runs the loaded controller once for p, as the state run does (its
  // triggers, then the controller run with p's relations): its result bits.
  int Run(Player *p) {
    SCtrl *ctrl = s.Ctrl(0, 0);
    EXPECT_NE(ctrl, nullptr);
    if (!ctrl) return -1;
    StateRelations rel;
    StateRelationsInit(&rel, p);
    if (!TrigCtrlTest(ctrl, p)) return -1;
    return SCtrlRun(p, ctrl, &rel);
  }

  // Runs the controller for p and writes what it changed of p.
  std::string Changes(Player *p, int *result = nullptr) {
    const std::vector<std::string> before = HarnessSnapshot(*p);
    const int r = Run(p);
    if (result) *result = r;
    return HarnessDiff(before, *p);
  }
};

// One row of a controller table. lines: the controller's keys ("type = ..."
// and its own); setup, when given, prepares the match after the load;
// changes: what the run must change of the player, exactly; warning: a text
// the warnings must hold ("" for none at all); check, when given, looks at
// whatever else the row is about.
struct SCtrlCase {
  std::string name;
  std::string lines;
  std::string changes;
  int result = 0;
  std::string warning = "";
  std::function<void(SCtrlHarness &)> setup = nullptr;
  std::function<void(SCtrlHarness &)> check = nullptr;
  int player = 1;  // 1 or 2 the root players, 3 the partner, 5 the helper
};

inline Player *HarnessPlayer(SCtrlHarness &h, int which) {
  switch (which) {
    case 2: return h.m.p2;
    case 3: return h.AddPartner();
    case 5: return h.m.helper;
    default: return h.m.p1;
  }
}

// Loads and runs each case in a match of its own (the game block is one per
// process: never call it while a harness exists).
inline void RunSCtrlCases(const std::vector<SCtrlCase> &cases) {
  for (const SCtrlCase &c : cases) {
    SCOPED_TRACE(c.name);
    SCtrlHarness h;
    Player *p = HarnessPlayer(h, c.player);
    if (!h.Load(c.lines)) {
      ADD_FAILURE() << "does not load: " << h.s.error;
      continue;
    }
    if (c.setup) c.setup(h);
    h.m.ClearWarnings();
    int result = 0;
    EXPECT_EQ(h.Changes(p, &result), c.changes);
    EXPECT_EQ(result, c.result);
    const std::string warnings = h.m.Warnings();
    if (c.warning.empty()) {
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
    if (c.check) c.check(h);
  }
}

// One row of a table of texts that must fail to load, with the error text
// they must give ("" when any failure will do).
struct SCtrlLoadFail {
  std::string lines;
  std::string error;
};

// Each row in a match of its own, as RunSCtrlCases.
inline void RunSCtrlLoadFails(const std::vector<SCtrlLoadFail> &cases) {
  for (const SCtrlLoadFail &c : cases) {
    SCOPED_TRACE(c.lines);
    SCtrlHarness h;
    const std::string error = h.LoadError(c.lines);
    EXPECT_NE(error, "");
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// ============================================================================
// Many ticks of the state run
// ============================================================================

constexpr int kHarnessLoopLimit = 2500;  // re-runs of one tick before a stuck state machine

// Runs p's state machine for ticks ticks as the state tick does: the current
// state again while it changes state (a tick stuck past the loop limit fails
// the test), then the state time advances. tickEnd, when given, runs at the
// end of every tick (physics a test wants). One line per tick: tick, state
// number, state time, var(0) to var(3), position.
inline std::string RunTrace(Player *p, int ticks, const std::function<void(Player *, int)> &tickEnd = nullptr) {
  std::string trace;
  for (int tick = 0; tick < ticks; tick++) {
    int loops = 0;
    while (StateRun(p)) {
      if (++loops > kHarnessLoopLimit) {
        ADD_FAILURE() << "state machine stuck in state " << p->StateNo << " at tick " << tick;
        return trace;
      }
    }
    char line[256];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %g %g\n", tick, p->StateNo, p->StateTime, p->Var[0],
                  p->Var[1], p->Var[2], p->Var[3], (double)p->PosX, (double)p->PosY);
    trace += line;
    if (tickEnd) tickEnd(p, tick);
    p->StateTime++;
  }
  return trace;
}

// Matches text against tests/script/golden/<name>, reporting the first line
// that differs; with KORVA_UPDATE_GOLDEN set the file is written instead.
inline void ExpectGolden(const std::string &name, const std::string &text) {
  const char *source = std::getenv("KORVA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "KORVA_SOURCE_DIR is not set";
  const std::string path = std::string(source) + "/tests/script/golden/" + name;
  if (std::getenv("KORVA_UPDATE_GOLDEN")) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden file " << path << " (run with KORVA_UPDATE_GOLDEN=1 to write it)";
  std::stringstream golden;
  golden << in.rdbuf();
  if (golden.str() == text) return;
  std::istringstream want(golden.str()), got(text);
  std::string a, b;
  for (int line = 1;; line++) {
    const bool moreA = (bool)std::getline(want, a), moreB = (bool)std::getline(got, b);
    if (!moreA && !moreB) break;
    if (a != b || moreA != moreB) {
      ADD_FAILURE() << name << " line " << line << ": golden \"" << (moreA ? a : "(end)") << "\", got \""
                    << (moreB ? b : "(end)") << "\"";
      return;
    }
  }
  ADD_FAILURE() << name << " differs";
}

#endif
