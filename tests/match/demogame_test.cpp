// The generated demo game, started in-process as the program starts it (the
// command line, the start-up, the roster or a quick versus), in a private
// copy of the game folder: everything loads with the engine's own loaders
// without a warning; each command of a character's command file, performed
// by player 1's keys in the headless match loop, enters the state its
// [State -1] entry names; and a match of the two characters under computer
// control reaches a knock-out, the knock-out and win poses and the end of the
// match, then saves what the computer players learned.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/app/app_test_util.h"
#include "tests/app/korva_process.h"
#include "tests/match/match_fixture.h"
#include "tests/support/charwrite.h"
#include "tests/support/ringtext.h"
#include "tests/support/screenloop.h"
#include "tests/support/tempdir.h"

namespace {

using matchloop::onFrame;
using matchloop::PumpHook;

using screenloop::PushKey;

std::string Lower(std::string text) {
  for (char &c : text) c = (char)std::tolower((unsigned char)c);
  return text;
}

// Room for every warning of a whole run: the ring start-up makes holds eight lines.
constexpr int kWarningLines = 400;

// The lines of a status log that warn or tell of a fault.
std::string LogComplaints(const std::string &log) {
  std::string found;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::string l = Lower(line);
    if (l.find("warning") != std::string::npos || l.find("error") != std::string::npos ||
        l.find("not found") != std::string::npos || l.find("cannot") != std::string::npos ||
        l.find("can't") != std::string::npos || l.find("missing") != std::string::npos)
      found += line + "\n";
  }
  return found;
}

// The engine in a copy of the demo game, started as the program starts it.
class DemoGame : public ::testing::Test {
 protected:
  DemoGameCopy game;
  TestChdir in{game.dir};
  FatalHook fatalUnwinds;
  int normalMode = 0;
  bool started = false;

  void TearDown() override { Shutdown(); }

  // The command line, the start-up, then the roster and stage list (no
  // player names) or the quick versus the names ask for.
  void Start(std::vector<std::string> args) {
    CmdLineOptions options;
    ASSERT_NO_FATAL_FAILURE(MatchFixtureEngineInit(std::move(args), &options, &normalMode, &started));
    ClipboardFree(Game->debugText);
    Game->debugText = ClipboardCreate(kWarningLines);
    ASSERT_NE(Game->debugText, nullptr);
    if (normalMode) {
      ASSERT_NO_FATAL_FAILURE(MatchFixtureRosterLoad());
    } else {
      ASSERT_EQ(SelectRosterAlloc(), 1) << Game->errorText;
      MainQuickVersusSetup(&options);
    }
    InputSetPumpHook(PumpHook);
  }

  // The match the quick versus or the test set up, as the flow runs it; 0
  // when it failed or the engine took its fatal exit.
  int RunMatch() {
    // The flow's stage for a quick versus that names none.
    if (!Game->stageFile[0]) TextCopy(Game->stageFile, sizeof Game->stageFile, Game->startStage);
    try {
      return MainRunMatch();
    } catch (const FatalExit &fatal) {
      ADD_FAILURE() << "fatal error: " << fatal.message;
      // What the match had loaded goes before the shutdown.
      MatchUnload();
      return 0;
    }
  }

  // The engine shut down (once) and the clock given back.
  void Shutdown() {
    MatchFixtureEngineStop(normalMode, started);
    started = false;
  }

  std::string Warnings() const { return Game ? TestRingText(Game->debugText) : std::string(); }
  static Player *P(int n) { return Game->players.players ? Game->players.players[n] : nullptr; }
};

// ============================================================================
// Loading
// ============================================================================

TEST_F(DemoGame, MotifRosterStageListCharactersAndStageLoadWithoutAWarning) {
  ASSERT_NO_FATAL_FAILURE(Start({"-nosound"}));
  GameVars &g = *Game;
  ASSERT_EQ(normalMode, 1);
  // The roster holds both characters, the stage list the demo stage.
  std::map<std::string, int> roster;
  for (int n = 0; n < g.charList.count; n++) roster[Lower(g.charList.roster[n].defFile)] = n;
  ASSERT_TRUE(roster.count("ember.def") && roster.count("frost.def")) << g.charList.count << " characters";
  ASSERT_GE(g.matchSetup.stageCount, 1);

  // Both characters against each other on the first stage of the list: the
  // match start loads them, their players and the stage.
  for (int side = 0; side < 2; side++) {
    Team &team = g.team[side];
    TeamLineup &lineup = team.lineups[0];
    lineup = TeamLineup{};
    lineup.members[0] = TeamMember{side + 1, roster[side == 0 ? "ember.def" : "frost.def"], 0, side, 0};
    lineup.memberCount = 1;
    team.lineupCount = 1;
    g.matchSetup.playerInputs[side] = side;
    g.players.enabled[side] = 1;
  }
  TextCopy(g.stageFile, sizeof g.stageFile, g.matchSetup.stages[0].path);
  g.cmdLine.tickLimit = 1;
  EXPECT_EQ(RunMatch(), 1) << g.errorText;

  EXPECT_EQ(Warnings(), "");
  const std::string log = game.Log();
  EXPECT_NE(log.find("Stage initialized OK"), std::string::npos) << log;
  EXPECT_EQ(LogComplaints(log), "") << log;
}

// The common state file, named by a small fixture character (whose own files
// hold only standing): it loads, and every state the engine itself sends a
// player to is there.
TEST(DemoCommonStates, LoadForAFixtureCharacterAndHoldEveryStateTheEngineEnters) {
  TestTempDir dir;
  TestChdir in{dir.path};
  LogResetForTests();
  ASSERT_TRUE(CharFixtureGameStart());
  CharFixture f = CharFixtureMake();
  CharFixtureSetKey(f.def, "Files", "stcommon", "common1.cns");
  // The commands the common states ask about.
  const std::string held =
      "[Command]\nname = \"holdfwd\"\ncommand = /$F\ntime = 1\n\n[Command]\nname = \"holdback\"\ncommand = /$B\ntime = 1\n\n"
      "[Command]\nname = \"holdup\"\ncommand = /$U\ntime = 1\n\n[Command]\nname = \"holddown\"\ncommand = /$D\ntime = 1\n\n"
      "[Command]\nname = \"recovery\"\ncommand = x+y\ntime = 1\n\n";
  f.cmd.insert(f.cmd.find("[Statedef -1]"), held);
  const std::string common = TestReadFile(std::string(KORVA_DEMO_GAME) + "/data/common1.cns");
  ASSERT_FALSE(common.empty());
  f.extra.push_back({"common1.cns", common});
  ASSERT_TRUE(CharFixtureWriteFolder(f, dir.File("chars/tester")));
  CharDef *def = CharDefOpen(dir.File("chars/tester").c_str(), "tester.def");
  ASSERT_NE(def, nullptr) << GameErrorText();
  static const int kEngineEnters[] = {0,   10,  11,  12,  20,  40,  45,  51,   52,   120,  130,  131,  132,
                                      140, 150, 152, 154, 170, 175, 180, 5000, 5010, 5020, 5030, 5050, 5070,
                                      5080, 5100, 5110, 5120, 5150, 5200, 5210, 5500, 5900};
  std::ostringstream missing;
  for (int state : kEngineEnters)
    if (TableFind(def->States->Defs, state, 0) < 0) missing << " " << state;
  EXPECT_EQ(missing.str(), "");
  CharDefFree(def);
  CharFixtureGameEnd();
  LogResetForTests();
}

// ============================================================================
// Commands by keys
// ============================================================================

// One [State -1] entry of a command file: the state it changes to, the
// commands that lead there and the situation they are performed in.
enum Situation { kStanding, kCrouching, kInTheAir };
struct CommandEntry {
  std::string label;     // the entry's header
  std::string command;   // the command's name
  int state;             // the ChangeState value
  Situation situation;
};

// The groups of a definition text as key lines (keys lower-cased, comments cut).
struct TextGroup {
  std::string header;
  std::vector<std::pair<std::string, std::string>> lines;
};
std::vector<TextGroup> ReadGroups(const std::string &text) {
  std::vector<TextGroup> groups;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (size_t semi = line.find(';'); semi != std::string::npos) line.erase(semi);
    while (!line.empty() && std::isspace((unsigned char)line.back())) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    if (line[0] == '[') {
      groups.push_back({line.substr(1, line.find(']') - 1), {}});
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || groups.empty()) continue;
    std::string key = Lower(line.substr(0, eq));
    key.erase(key.find_last_not_of(" \t") + 1);
    groups.back().lines.push_back({key, line.substr(eq + 1)});
  }
  return groups;
}

// Whether text has word at, as a whole word.
bool WordAt(const std::string &text, size_t at, const std::string &word) {
  auto inWord = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '.'; };
  if (text.compare(at, word.size(), word) != 0) return false;
  return (at == 0 || !inWord(text[at - 1])) && (at + word.size() >= text.size() || !inWord(text[at + word.size()]));
}

// What follows a trigger name: "=" (true) or "!=" (false), blanks skipped;
// at is moved past it. False too when neither follows.
bool EqualsAfter(const std::string &text, size_t *at) {
  size_t i = text.find_first_not_of(" \t", *at);
  if (i == std::string::npos || text[i] != '=') return false;
  *at = text.find_first_not_of(" \t", i + 1);
  return *at != std::string::npos;
}

// The first command the conditions ask for ('command = "name"'), or empty.
std::string FirstCommand(const std::string &conditions) {
  const std::string lower = Lower(conditions);
  for (size_t at = lower.find("command"); at != std::string::npos; at = lower.find("command", at + 1)) {
    if (!WordAt(lower, at, "command")) continue;
    size_t next = at + 7;
    if (!EqualsAfter(lower, &next) || lower[next] != '"') continue;
    const size_t close = lower.find('"', next + 1);
    if (close != std::string::npos) return conditions.substr(next + 1, close - next - 1);
  }
  return "";
}

// Whether the conditions ask for something a player standing in control
// lacks: another state, a contact, a time in the state.
bool NeedsMoreThanNeutral(const std::string &lower) {
  static const char *const kWords[] = {"stateno",  "prevstateno", "movecontact", "movehit",    "moveguarded", "time",
                                       "animtime", "animelem",    "p2stateno",   "p2movetype", "hitcount",    "statetime"};
  for (const char *word : kWords)
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1))
      if (WordAt(lower, at, word)) return true;
  return false;
}

// Whether the conditions ask for the state type letter ("statetype = a").
bool StateTypeIs(const std::string &lower, char letter) {
  for (size_t at = lower.find("statetype"); at != std::string::npos; at = lower.find("statetype", at + 1)) {
    size_t next = at + 9;
    if (WordAt(lower, at, "statetype") && EqualsAfter(lower, &next) && lower[next] == letter &&
        (next + 1 >= lower.size() || !std::isalnum((unsigned char)lower[next + 1])))
      return true;
  }
  return false;
}

// The entries of the file's state -1 that a player standing in control can
// perform: a ChangeState to a number, in one of its trigger groups (with the
// triggerall lines) that asks for a command and for nothing a neutral player
// lacks (no other state, no contact, no state time).
std::vector<CommandEntry> PerformableEntries(const std::string &cmdText, std::vector<std::string> *others) {
  std::vector<CommandEntry> entries;
  bool inMinusOne = false;
  for (const TextGroup &group : ReadGroups(cmdText)) {
    const std::string header = Lower(group.header);
    if (header.rfind("statedef", 0) == 0) {
      inMinusOne = std::atoi(header.c_str() + 8) == -1;
      continue;
    }
    if (!inMinusOne || header.rfind("state ", 0) != 0) continue;
    std::string type, value, all;
    std::map<int, std::string> triggers;
    for (const auto &[key, text] : group.lines) {
      if (key == "type") type = Lower(text);
      if (key == "value") value = text;
      if (key == "triggerall") all += " && " + text;
      if (key.rfind("trigger", 0) == 0 && key != "triggerall") triggers[std::atoi(key.c_str() + 7)] += " && " + text;
    }
    type.erase(0, type.find_first_not_of(" \t"));
    if (type != "changestate") continue;
    char *end = nullptr;
    const long state = std::strtol(value.c_str(), &end, 10);
    const bool plainNumber = end != value.c_str() && std::string(end).find_first_not_of(" \t") == std::string::npos;
    bool any = false;
    for (const auto &[number, text] : triggers) {
      const std::string conditions = all + text;
      const std::string lower = Lower(conditions);
      const std::string command = FirstCommand(conditions);
      if (command.empty() || NeedsMoreThanNeutral(lower) || !plainNumber) continue;
      const Situation situation = StateTypeIs(lower, 'a')   ? kInTheAir
                                  : StateTypeIs(lower, 'c') ? kCrouching
                                                            : kStanding;
      entries.push_back({group.header, command, (int)state, situation});
      any = true;
    }
    if (!any && others) others->push_back(group.header);
  }
  return entries;
}

// The key events of one frame: (key, pressed).
using Frame = std::vector<std::pair<int, bool>>;

// Player 1's keys for the command elements' keys, facing right or left.
struct PadKeys {
  int up, down, fwd, back, buttons[kCmdButtonLetters];
};
PadKeys P1Keys(int facing) {
  const ::KeyMap &k = Game->input.p1GameKeys;
  PadKeys m{};
  m.up = k.slot[kKeySlotJump];
  m.down = k.slot[kKeySlotCrouch];
  m.fwd = k.slot[facing >= 0 ? kKeySlotRight : kKeySlotLeft];
  m.back = k.slot[facing >= 0 ? kKeySlotLeft : kKeySlotRight];
  const int slots[kCmdButtonLetters] = {kKeySlotA, kKeySlotB, kKeySlotC, kKeySlotX, kKeySlotY, kKeySlotZ, kKeySlotStart};
  for (int n = 0; n < kCmdButtonLetters; n++) m.buttons[n] = slots[n];
  for (int n = 0; n < kCmdButtonLetters; n++) m.buttons[n] = k.slot[slots[n]];
  return m;
}

// The keys an element's key bits name.
std::vector<int> ElemKeys(uint32_t bits, const PadKeys &m) {
  std::vector<int> keys;
  if (bits & kCmdKeyUp) keys.push_back(m.up);
  if (bits & kCmdKeyDown) keys.push_back(m.down);
  if (bits & kCmdKeyForward) keys.push_back(m.fwd);
  if (bits & kCmdKeyBack) keys.push_back(m.back);
  const uint32_t letters[kCmdButtonLetters] = {kCmdKeyA, kCmdKeyB, kCmdKeyC, kCmdKeyX, kCmdKeyY, kCmdKeyZ, kCmdKeyS};
  for (int n = 0; n < kCmdButtonLetters; n++)
    if (bits & letters[n]) keys.push_back(m.buttons[n]);
  return keys;
}

// A command's elements as timed key events, one element a frame: a press
// element holds exactly its directions (pressed again when they are already
// down) and taps its buttons; "~" holds the keys for the least hold time,
// then lets go; "/" presses the keys and keeps them down. Keys in held (the
// situation's own) stay down throughout. The last frames keep the final keys
// down while the move starts, then everything is let go.
std::vector<Frame> CommandFrames(const CmdDef &def, const PadKeys &m, const std::set<int> &held) {
  std::vector<Frame> frames;
  std::set<int> down = held;
  const std::vector<int> dirKeys = {m.up, m.down, m.fwd, m.back};
  auto isDir = [&](int key) { return std::find(dirKeys.begin(), dirKeys.end(), key) != dirKeys.end(); };
  std::set<int> kept;  // held by "/" elements
  for (int e = 0; e < def.ElemCount; e++) {
    const uint32_t bits = def.Elems[e].Keys;
    const std::vector<int> keys = ElemKeys(bits & (kCmdKeyDirs | kCmdKeyButtons), m);
    Frame frame;
    auto press = [&](int key) {
      if (!down.count(key)) frame.push_back({key, true}), down.insert(key);
    };
    auto release = [&](int key) {
      if (down.count(key) && !held.count(key)) frame.push_back({key, false}), down.erase(key);
    };
    if (bits & kCmdKeyHold) {
      for (int key : keys) press(key), kept.insert(key);
      frames.push_back(frame);
      continue;
    }
    if (bits & kCmdKeyRelease) {
      for (int key : keys) press(key);
      frames.push_back(frame);
      const int holdFrames = std::max<int>(1, (int)((bits >> kCmdHoldTimeShift) * 4));
      for (int n = 1; n < holdFrames; n++) frames.push_back({});
      frame.clear();
      for (int key : keys) release(key), kept.erase(key);
      frames.push_back(frame);
      continue;
    }
    // A press: directions exactly as named, repeated ones let go for a frame first.
    bool again = false;
    for (int key : keys) again = again || down.count(key) != 0;
    if (again) {
      for (int key : keys) release(key);
      frames.push_back(frame);
      frame.clear();
    }
    const bool namesDirs = (bits & kCmdKeyDirs) != 0;
    for (int key : std::vector<int>(down.begin(), down.end()))
      if ((namesDirs && isDir(key) && !kept.count(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) ||
          (!isDir(key) && !kept.count(key)))
        release(key);
    for (int key : keys) press(key);
    frames.push_back(frame);
  }
  for (int n = 0; n < 3; n++) frames.push_back({});
  Frame last;
  for (int key : down)
    if (!held.count(key)) last.push_back({key, false});
  frames.push_back(last);
  return frames;
}

// Whether a player stands in control on the ground, doing nothing.
bool StandsReady(const Player *p) {
  return p->StateNo == 0 && p->Ctrl && p->PosY == 0.0f && p->MoveType == kMoveTypeIdle;
}

// The player's projectiles in flight.
int ProjectileCount(const Player *p) {
  int n = 0;
  if (p->Projectiles && p->Projectiles->table)
    for (auto [slot, proj] : TableUsed<Projectile>(p->Projectiles->table)) (void)slot, (void)proj, n++;
  return n;
}

// Neither player runs out of life, nor the round of time.
void KeepTheRoundGoing(Player *p1, Player *p2) {
  Game->match.timeLeft = 60 * 60;
  PlayerSetLife(p1, p1->LifeMax);
  PlayerSetLife(p2, p2->LifeMax);
}

class DemoCommands : public DemoGame, public ::testing::WithParamInterface<const char *> {};

TEST_P(DemoCommands, EachCommandEntersTheStateOfItsEntry) {
  const std::string name = GetParam();
  const std::string def = TestReadFile(game.File("chars/" + name + "/" + name + ".def"));
  const std::string other = name == "ember" ? "frost" : "ember";
  ASSERT_NO_FATAL_FAILURE(Start({name, other, "-nosound", "-seed", "7"}));
  GameVars &g = *Game;
  const std::string cmdName = [&] {
    for (const TextGroup &group : ReadGroups(def))
      if (Lower(group.header) == "files")
        for (const auto &[key, value] : group.lines)
          if (key == "cmd") return std::string(value.substr(value.find_first_not_of(" \t")));
    return std::string();
  }();
  ASSERT_FALSE(cmdName.empty());
  std::vector<std::string> notFromNeutral;
  const std::vector<CommandEntry> entries =
      PerformableEntries(TestReadFile(game.File("chars/" + name + "/" + cmdName)), &notFromNeutral);
  ASSERT_FALSE(entries.empty()) << "no command entry in " << cmdName;
  // The command strings as the engine's command loader reads them.
  CmdSet cmds{};
  TxtParse *cmdText = TxtParseLoadFile(game.File("chars/" + name + "/" + cmdName).c_str());
  ASSERT_NE(cmdText, nullptr);
  const int cmdsLoaded = CmdSetLoad(cmdText, &cmds);
  TxtParseFree(cmdText);
  struct CmdSetEnd {
    CmdSet *set;
    ~CmdSetEnd() { CmdSetFree(set); }
  } cmdsEnd{&cmds};
  ASSERT_EQ(cmdsLoaded, 1) << g.errorText;
  ASSERT_NE(cmds.Names, nullptr);

  // The steps of each entry: wait for both players to stand ready, put them
  // back in place, take up the situation, play the frames, then watch.
  enum Phase { kWaitReady, kSituation, kKeys, kWatch };
  Phase phase = kWaitReady;
  size_t index = 0;
  int waited = 0, readyFrames = 0;
  std::vector<Frame> frames;
  size_t frameAt = 0;
  std::set<int> held;
  std::vector<int> visited;
  std::vector<std::string> failures;
  bool done = false;
  auto helpers = [&] {
    int n = 0;
    for (int slot = kPlayerRootSlots + 1; slot <= g.players.slotCount; slot++)
      if (const Player *h = P(slot); h && h->Active) n++;
    return n;
  };
  auto next = [&](const std::string &failure) {
    if (!failure.empty()) failures.push_back(failure);
    for (int key : held) PushKey(key, false);
    held.clear();
    index++;
    phase = kWaitReady;
    waited = readyFrames = 0;
    if (index >= entries.size()) done = true, g.endGameLoop = 1;
  };
  onFrame = [&] {
    if (done || g.match.roundState != kRoundFight) return;
    Player *p1 = P(1), *p2 = P(2);
    if (!p1 || !p2) return;
    // Neither runs out of life, power or time.
    KeepTheRoundGoing(p1, p2);
    PlayerSetPower(p1, p1->PowerMaxRef ? *p1->PowerMaxRef : p1->PowerMax);
    const CommandEntry &entry = entries[index];
    waited++;
    switch (phase) {
      case kWaitReady:
        readyFrames = StandsReady(p1) && (StandsReady(p2) || p2->StateType == kStateTypeLie) &&
                              ProjectileCount(p1) == 0 && helpers() == 0
                          ? readyFrames + 1
                          : 0;
        if (readyFrames >= 10) {
          p1->PosX = -40.0f;
          p2->PosX = 40.0f;
          if (p1->Facing != 1) PlayerTurn(p1);
          if (p2->Facing != -1) PlayerTurn(p2);
          held.clear();
          if (entry.situation == kInTheAir) held.insert(P1Keys(1).up);
          if (entry.situation == kCrouching) held.insert(P1Keys(1).down);
          for (int key : held) PushKey(key);
          phase = kSituation;
          waited = 0;
        } else if (waited > 900) {
          next(entry.label + ": player 1 never stood ready again (state " + std::to_string(p1->StateNo) + ")");
        }
        break;
      case kSituation: {
        const bool there = entry.situation == kInTheAir   ? p1->StateType == kStateTypeAir && p1->Ctrl
                           : entry.situation == kCrouching ? p1->StateNo == 11 && p1->Ctrl
                                                            : true;
        if (there) {
          const CmdDef *cmd = nullptr;
          for (int n = 0; n < cmds.Count && !cmd; n++)
            if (cmds.Names[n] && entry.command == cmds.Names[n]) cmd = &cmds.Defs[n];
          if (!cmd) {
            next(entry.label + ": no command \"" + entry.command + "\"");
            break;
          }
          frames = CommandFrames(*cmd, P1Keys(p1->Facing), held);
          frameAt = 0;
          visited.clear();
          phase = kKeys;
        } else if (waited > 120) {
          next(entry.label + ": player 1 never got into its situation (state " + std::to_string(p1->StateNo) + ")");
          break;
        }
      }
        [[fallthrough]];
      case kKeys:
        if (phase != kKeys) break;
        if (visited.empty() || visited.back() != p1->StateNo) visited.push_back(p1->StateNo);
        for (const auto &[key, down] : frames[frameAt]) PushKey(key, down);
        if (++frameAt >= frames.size()) phase = kWatch, waited = 0;
        break;
      case kWatch:
        if (visited.empty() || visited.back() != p1->StateNo) visited.push_back(p1->StateNo);
        if (std::find(visited.begin(), visited.end(), entry.state) != visited.end()) {
          next("");
        } else if (waited > 30) {
          std::string states;
          for (int s : visited) states += ' ' + std::to_string(s);
          next(entry.label + " (\"" + entry.command + "\"): wanted state " + std::to_string(entry.state) +
               ", went through" + states);
        }
        break;
    }
  };
  g.cmdLine.tickLimit = 60 * 60 * 10;
  EXPECT_EQ(RunMatch(), 1) << g.errorText;
  EXPECT_TRUE(done) << "stopped at entry " << index << " of " << entries.size();
  std::string failed;
  for (const std::string &f : failures) failed += f + "\n";
  EXPECT_EQ(failed, "");
  const std::string warnings = Warnings();
  EXPECT_EQ(warnings.find("changed to invalid state"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("Changed to invalid action"), std::string::npos) << warnings;
  std::string skipped;
  for (const std::string &s : notFromNeutral) skipped += " [" + s + "]";
  RecordProperty("entries", (int)entries.size());
  if (!skipped.empty()) RecordProperty("not_from_neutral", skipped);
}

INSTANTIATE_TEST_SUITE_P(BothCharacters, DemoCommands, ::testing::Values("ember", "frost"));

// A fireball motion (down, down-forward, forward, light punch) finished in
// the last frames of a whiffed light punch comes out once the punch is over:
// the command stays on for the few ticks until the fighter has control again.
TEST_P(DemoCommands, AFireballFinishedInTheLastFramesOfALightPunchComesOut) {
  const std::string name = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({name, name == "ember" ? "frost" : "ember", "-nosound", "-seed", "5"}));
  GameVars &g = *Game;
  constexpr int kPunch = 200, kFireball = 1000;
  // The x press of the motion lands on one of the punch's last three frames.
  const int fromEnd[] = {4, 3, 2};
  size_t index = 0;
  enum Phase { kWaitReady, kPunching, kWatch } phase = kWaitReady;
  int readyFrames = 0, waited = 0, pressAt = -1, lastTime = -1;
  std::map<int, std::vector<std::pair<int, bool>>> keys;  // by the punch's state time
  std::vector<int> visited;
  std::vector<std::string> failures;
  bool done = false;
  auto next = [&](const std::string &failure) {
    if (!failure.empty()) failures.push_back(failure);
    keys.clear();
    phase = kWaitReady;
    readyFrames = waited = 0;
    if (++index >= std::size(fromEnd)) done = true, g.endGameLoop = 1;
  };
  onFrame = [&] {
    if (done || g.match.roundState != kRoundFight) return;
    Player *p1 = P(1), *p2 = P(2);
    if (!p1 || !p2) return;
    KeepTheRoundGoing(p1, p2);
    const PadKeys k = P1Keys(1);
    waited++;
    switch (phase) {
      case kWaitReady: {
        readyFrames = StandsReady(p1) && ProjectileCount(p1) == 0 ? readyFrames + 1 : 0;
        if (readyFrames < 10) {
          if (waited > 900) next("never stood ready again");
          break;
        }
        // Far apart, so that the punch hits nothing and no contact cancels it.
        p1->PosX = -100.0f;
        p2->PosX = 100.0f;
        if (p1->Facing != 1) PlayerTurn(p1);
        if (p2->Facing != -1) PlayerTurn(p2);
        PushKey(k.buttons[3]);  // x: the light punch
        phase = kPunching;
        waited = 0;
        pressAt = -1;
        visited.clear();
        break;
      }
      case kPunching:
        if (p1->StateNo == kPunch && pressAt < 0) {
          const AnimAction *action = TableGet<AnimAction>(p1->Anim->set->actions, p1->Anim->actionSlot);
          ASSERT_NE(action, nullptr);
          ASSERT_GT(action->totalTime, 8);
          pressAt = action->totalTime - fromEnd[index];
          PushKey(k.buttons[3], false);
          keys[pressAt - 6] = {{k.down, true}};
          keys[pressAt - 4] = {{k.fwd, true}};
          keys[pressAt - 2] = {{k.down, false}};
          keys[pressAt] = {{k.buttons[3], true}};
          keys[pressAt + 2] = {{k.buttons[3], false}, {k.fwd, false}};
          visited = {kPunch};
          lastTime = -1;
        }
        // The motion's keys by the punch's state time, until the punch ends
        // or starts over.
        if (pressAt >= 0 && (p1->StateNo != kPunch || p1->StateTime < lastTime)) {
          visited.push_back(p1->StateNo);
          for (const auto &[at, events] : keys)
            if (at > lastTime)
              for (const auto &[key, down] : events) PushKey(key, false);
          phase = kWatch, waited = 0;
        } else if (pressAt >= 0) {
          for (int at = lastTime + 1; at <= p1->StateTime; at++)
            if (auto found = keys.find(at); found != keys.end())
              for (const auto &[key, down] : found->second) PushKey(key, down);
          lastTime = p1->StateTime;
        } else if (waited > 30) {
          next("the light punch never started (state " + std::to_string(p1->StateNo) + ")");
        }
        break;
      case kWatch:
        if (visited.back() != p1->StateNo) visited.push_back(p1->StateNo);
        if (p1->StateNo == kFireball) {
          next("");
        } else if (waited > 30) {
          std::string states;
          for (int st : visited) states += ' ' + std::to_string(st);
          next("x on the punch's frame " + std::to_string(pressAt) + ": went through" + states);
        }
        break;
    }
  };
  g.cmdLine.tickLimit = 60 * 60 * 2;
  EXPECT_EQ(RunMatch(), 1) << g.errorText;
  EXPECT_TRUE(done) << "stopped at case " << index;
  std::string failed;
  for (const std::string &f : failures) failed += f + "\n";
  EXPECT_EQ(failed, "");
}

// ============================================================================
// Debug keys
// ============================================================================

// With the shipped settings F1 and Ctrl+F1, which knock out player 2 or 1
// when the debug keys are allowed, do nothing in a fight: the title offers
// F1 for its information box. A copy that allows the keys shows that the
// presses arrive.
TEST_F(DemoGame, F1InAFightKnocksNobodyOutWithTheShippedSettings) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "debug keys allowed" : "shipped settings");
    if (allowed) game.SetConfig("Debug", "AllowDebugKeys", "1");
    ASSERT_NO_FATAL_FAILURE(Start({"ember", "frost", "-nosound", "-seed", "3"}));
    GameVars &g = *Game;
    int fightFrames = 0;
    // The lowest life each player had: a knock-out ends the round at once
    // and the next one fills the bars again, so every frame counts.
    int32_t life[2] = {INT32_MAX, INT32_MAX}, lifeMax[2] = {0, 0};
    int debugShown = -1;
    onFrame = [&] {
      for (int n = 0; n < 2; n++)
        if (const Player *p = P(n + 1)) life[n] = std::min(life[n], p->Life), lifeMax[n] = p->LifeMax;
      if (g.match.roundState != kRoundFight) return;
      const int frame = fightFrames++;
      // Ctrl+D first: with the shipped settings it arms nothing, so the F1
      // presses below still knock nobody out.
      if (frame == 10) PushKey(SDLK_LCTRL);
      if (frame == 12) PushKey(SDLK_d);
      if (frame == 13) PushKey(SDLK_d, false);
      if (frame == 14) PushKey(SDLK_LCTRL, false);
      if (frame == 20) debugShown = g.debug.debug;
      if (frame == 30) PushKey(SDLK_F1);  // player 2
      if (frame == 31) PushKey(SDLK_F1, false);
      if (frame == 50) PushKey(SDLK_LCTRL);
      if (frame == 52) PushKey(SDLK_F1);  // Ctrl+F1: player 1
      if (frame == 53) PushKey(SDLK_F1, false);
      if (frame == 54) PushKey(SDLK_LCTRL, false);
      if (frame == 70) g.endGameLoop = 1;
    };
    g.cmdLine.tickLimit = 60 * 20;
    EXPECT_EQ(RunMatch(), 1) << g.errorText;
    EXPECT_EQ(debugShown, 0) << "Ctrl+D turned the debug display on";
    for (int n = 0; n < 2; n++) {
      EXPECT_GT(lifeMax[n], 0) << "player " << n + 1;
      EXPECT_EQ(life[n], allowed ? 0 : lifeMax[n]) << "player " << n + 1;
    }
    Shutdown();
  }
}

// ============================================================================
// The fight screen over the stage
// ============================================================================

// The stage's front layer is drawn after the fight screen's back and middle
// layers: through a fight of two computer players with full power (bars and
// level digits shown), none of those layers' pixels lies under a pixel of
// the front layer, wherever the camera goes.
TEST_F(DemoGame, TheStagesFrontLayerCoversNothingOfTheFightScreen) {
  ASSERT_NO_FATAL_FAILURE(
      Start({"ember", "frost", "-p1.ai", "1", "-p2.ai", "1", "-rounds", "1", "-nosound", "-seed", "13"}));
  GameVars &g = *Game;
  SprArchive *scratch = ScreenTargetCreate(g.config.videoWidth, g.config.videoHeight);
  ASSERT_NE(scratch, nullptr);
  // The pixels one draw sets on a cleared scratch target.
  auto drawn = [&](const std::function<void()> &draw) {
    SprArchive *was = ScreenCurTarget;
    ScreenTargetSelect(scratch);
    const int sentinel = ScreenMapRGB(255, 0, 255);
    ScreenClear(sentinel);
    draw();
    std::vector<bool> set((size_t)ScreenTargetWidth * (size_t)ScreenTargetHeight);
    const SDL_Surface *surface = ScreenTargetSurface(scratch, 0);
    for (int y = 0; y < ScreenTargetHeight; y++)
      for (int x = 0; x < ScreenTargetWidth; x++)
        set[(size_t)y * (size_t)ScreenTargetWidth + (size_t)x] =
            ((const uint16_t *)((const uint8_t *)surface->pixels + y * surface->pitch))[x] != sentinel;
    ScreenTargetSelect(was);
    return set;
  };
  int fightFrames = 0, samples = 0, lowest = 0;
  std::string covered;
  onFrame = [&] {
    if (g.match.roundState != kRoundFight) return;
    for (int n = 1; n <= 2; n++)
      if (Player *p = P(n)) PlayerSetPower(p, p->PowerMaxRef ? *p->PowerMaxRef : p->PowerMax);
    // Once the bars have filled, every third of a second.
    if (++fightFrames < 90 || fightFrames % 20 != 0) return;
    samples++;
    const std::vector<bool> fight = drawn([] {
      FightDraw(0);
      FightDraw(1);
    });
    const std::vector<bool> front = drawn([&] { BGSetDraw(g.stageBG, 1); });
    int both = 0, first = -1;
    for (size_t i = 0; i < fight.size(); i++) {
      if (fight[i]) lowest = std::max(lowest, (int)(i / (size_t)g.config.videoWidth));
      if (fight[i] && front[i] && both++ == 0) first = (int)i;
    }
    if (both && covered.empty())
      covered = std::to_string(both) + " pixels at tick " + std::to_string(g.runtime.gameTime) + ", the first at " +
                std::to_string(first % g.config.videoWidth) + "," + std::to_string(first / g.config.videoWidth);
  };
  g.cmdLine.tickLimit = 60 * 25;
  EXPECT_EQ(RunMatch(), 1) << g.errorText;
  SprArchiveFree(scratch);
  EXPECT_GE(samples, 20);
  EXPECT_GT(lowest, g.config.videoHeight * 3 / 4) << "the power bars were not drawn";
  EXPECT_EQ(covered, "");
}

// ============================================================================
// Computer against computer
// ============================================================================

TEST_F(DemoGame, AComputerMatchReachesAKnockOutThePosesAndItsEnd) {
  const std::string emberDef = TestReadFile(game.File("chars/ember/ember.def"));
  const std::string frostDef = TestReadFile(game.File("chars/frost/frost.def"));
  // One round, with life enough for a knock-out well inside the round's time.
  ASSERT_NO_FATAL_FAILURE(Start({"ember", "frost", "-p1.ai", "1", "-p2.ai", "1", "-p1.life", "400", "-p2.life", "400",
                                 "-rounds", "1", "-nosound", "-seed", "11"}));
  GameVars &g = *Game;
  ASSERT_TRUE(g.dirWritable);
  bool knockOut = false, loserDown = false, winnerPosed = false;
  std::set<int> poses;
  onFrame = [&] {
    const MatchState &m = g.match;
    if (m.roundResult == kRoundResultKO) knockOut = true;
    if (m.roundState != kRoundWinPoses && m.roundState != kRoundOver) return;
    for (int n = 1; n <= 2; n++) {
      const Player *p = P(n);
      if (!p) continue;
      if (!p->Alive && p->StateNo == 5150) loserDown = true;
      if (p->Alive && m.roundWinner == p->TeamSide && p->StateNo >= 180 && p->StateNo < 190) {
        winnerPosed = true;
        poses.insert(p->StateNo);
      }
    }
  };
  g.cmdLine.tickLimit = 60 * 60 * 8;
  EXPECT_EQ(RunMatch(), 1) << g.errorText;
  EXPECT_TRUE(knockOut) << "the round ended by " << g.match.roundResult << " after " << g.runtime.gameTime << " ticks";
  EXPECT_TRUE(loserDown) << "the knocked-out player never lay in state 5150";
  EXPECT_TRUE(winnerPosed) << "the winner never took a win pose";
  EXPECT_EQ(g.match.matchOver, 1) << "the match did not end";
  EXPECT_EQ(Warnings(), "");

  // The learned hints go to each character's hint file at shutdown.
  std::vector<std::string> hintFiles;
  for (const std::string name : {"ember", "frost"})
    for (const TextGroup &group : ReadGroups(name == std::string("ember") ? emberDef : frostDef))
      if (Lower(group.header) == "files")
        for (const auto &[key, value] : group.lines)
          if (key == "ai") hintFiles.push_back("chars/" + name + "/" + value.substr(value.find_first_not_of(" \t")));
  ASSERT_EQ(hintFiles.size(), 2u) << "each character names a hint file";
  std::vector<std::string> before;
  for (const std::string &file : hintFiles) before.push_back(TestReadFile(game.File(file)));
  Shutdown();
  bool learned = false;
  for (size_t n = 0; n < hintFiles.size(); n++) {
    const std::string after = TestReadFile(game.File(hintFiles[n]));
    EXPECT_FALSE(after.empty()) << hintFiles[n];
    learned = learned || after != before[n];
  }
  EXPECT_TRUE(learned) << "neither hint file took in what the match taught";
}

}  // namespace
