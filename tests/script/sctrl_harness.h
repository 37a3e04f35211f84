// The controller harness: one controller in [Statedef 0] of the fixture
// character, run for one of the match's players, with the player fields it
// changed written as text ("Ctrl: 0 -> 1; var(3): 0 -> 7"), its result and
// the warnings it showed; and a runner of the state run for many ticks that
// advances the state time as the state tick does and records a trace of
// state number, state time, var(0) to var(3) and position, matched against a
// golden file under tests/script/golden (KORVA_UPDATE_GOLDEN=1 rewrites it).
#ifndef KORVA_TESTS_SCRIPT_SCTRL_HARNESS_H
#define KORVA_TESTS_SCRIPT_SCTRL_HARNESS_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/script/run_fixture.h"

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

inline std::string HarnessClipText(const Clipboard *ring) {
  if (!ring) return "";
  std::string text;
  for (int line = ring->first;; line = (line + 1) % ring->lineCount) {
    if (!text.empty()) text += "|";
    text += ring->lines[line];
    if (line == ring->current) break;
  }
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
    f.push_back({"Clip", [](const Player &p) { return HarnessClipText(p.Clip); }});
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

// A match of two root players and a helper of player 1 (run_fixture.h), each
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
  bool Load(const std::string &lines, const std::string &more = "") {
    StateDefTableFree(s.table);
    s.table = nullptr;
    const bool ok = s.Load(Text(lines) + more, m.chr);
    for (Player *p : {m.p1, m.p2, m.helper, partner})
      if (p) p->States = s.table;
    return ok;
  }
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
