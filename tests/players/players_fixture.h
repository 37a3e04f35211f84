// The character tests' scope: a game block in a 640 x 480 game with its
// debug text ring and versions, a scratch game folder as the working folder
// (where the status log lands), and readers of the log and the ring. The
// match scope adds a roster of fixture characters, the player table and the
// sides' line-ups.
#ifndef KORVA_TESTS_PLAYERS_PLAYERS_FIXTURE_H
#define KORVA_TESTS_PLAYERS_PLAYERS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/support/charwrite.h"
#include "tests/support/gamefolder.h"
#include "tests/support/ringtext.h"
#include "tests/support/tempdir.h"

struct CharScope : GameFolderScope {
  CharScope() { EXPECT_TRUE(CharFixtureGameStart()); }
  ~CharScope() {
    GameErrorTextsCollect();  // nothing a worker left behind reaches the next test
    CharFixtureGameEnd();
  }

  // Writes the fixture into chars/<folder> of the game folder; the folder's
  // path relative to the game folder.
  std::string Folder(const CharFixture &fixture, const std::string &folder = "tester") {
    std::string path = "chars/" + folder;
    EXPECT_TRUE(CharFixtureWriteFolder(fixture, dir.File(path)));
    return path;
  }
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
  std::string DebugText() const { return TestRingText(Game->debugText); }
  // What DebugText() shows once text has been appended to an empty ring.
  static std::string RingOf(const std::string &text) {
    Clipboard *ring = ClipboardCreate(8);
    ClipboardAppend(ring, "%s", text.c_str());
    const std::string shown = TestRingText(ring);
    ClipboardFree(ring);
    return shown;
  }
  void ClearDebugText() const { ClipboardPrint(Game->debugText, "%s", ""); }
  // The warning line of a player in a state.
  static std::string WarningLine(const Player *p, int stateNo, const std::string &text) {
    char head[128];
    snprintf(head, sizeof head, "%-4i: Warning: Player %s (%i) in state %i: ", Game->runtime.gameTime, p->Name, p->Id,
             stateNo);
    return head + text + "\n";
  }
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

// The fixture character with every sprite and action a character should
// have, and action 5 and 6 for turning.
inline CharFixture CompleteCharFixture() {
  CharFixture f = CharFixtureMake();
  static const int kGroups[][3] = {
      {5000, 5002, 20}, {5010, 5012, 20}, {5020, 5020, 20}, {5030, 5032, 50},
      {5040, 5042, 20}, {5060, 5062, 10}, {5070, 5072, 20},
  };  // first group, last group, last number (numbers 0, 10, ...)
  for (const auto &g : kGroups)
    for (int group = g[0]; group <= g[1]; group++)
      for (int number = 0; number <= g[2]; number += 10) {
        SprFixImage image = f.images[0];
        image.group = group;
        image.number = number;
        f.images.push_back(image);
      }
  static const int kActions[] = {5,    6,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,
                                 105,  120,  121,  122,  130,  131,  132,  140,  141,  142,  150,  151,  152,
                                 5000, 5001, 5002, 5005, 5006, 5007, 5010, 5011, 5012, 5015, 5016, 5017, 5020,
                                 5021, 5022, 5025, 5026, 5027, 5030, 5040, 5050, 5070, 5080, 5090, 5100, 5160,
                                 5170, 5110, 5120, 5200, 5210, 5300};
  for (int action : kActions) f.air += "\n[Begin Action " + std::to_string(action) + "]\n0,0, 0,0, 5\n";
  return f;
}

// A match being set up: the roster, the player table of 4 root slots and
// the given helper slots, options and limits as start-up leaves them. The end
// destroys every player record and unloads the cache.
struct MatchScope : CharScope {
  explicit MatchScope(int helperSlots = 4) {
    GameVars &g = *Game;
    CharFixtureMatchAlloc(helperSlots, 16);
    g.config.playerCache = 2 + 2;  // "playercache" 2
    g.config.playerPalMax = 12;
    g.config.playerProjectileMax = 5;
    g.options.life = 100;
    g.options.difficulty = 4;
    InputCfgDefaultKeys();
    CharCacheClock = 0;
  }
  ~MatchScope() {
    PlayerTable &t = Game->players;
    for (int n = 1; n <= t.slotCount; n++) PlayerDestroy(t.players[n]);
    CharCacheUnloadAll();
    PlayerTableFree(&t);
    free(Game->charList.roster);
    Game->charList = CharList{};
    PlayerCreateFailStepForTests = 0;
    CharCacheClock = 0;
  }

  // Writes the fixture into chars/<folder> and adds it to the roster: its index.
  int AddCharacter(const CharFixture &fixture, const std::string &folder = "tester") {
    Folder(fixture, folder);
    return CharFixtureRosterAdd(fixture, folder);
  }
  // Puts a member on a side's line-up (counts raised to include it).
  TeamMember &Member(int side, int lineup, int member, int playerNo, int rosterIndex) {
    Team &team = Game->team[side];
    TeamLineup &l = team.lineups[lineup];
    TeamMember &m = l.members[member];
    m = TeamMember{playerNo, rosterIndex, 0, side, 0};
    if (l.memberCount <= member) l.memberCount = member + 1;
    if (team.lineupCount <= lineup) team.lineupCount = lineup + 1;
    l.multi = l.memberCount > 1;
    l.teamMode = l.multi ? kTeamSimul : kTeamSingle;
    return m;
  }
  Player *P(int n) const { return Game->players.players[n]; }
  // A record made from def (null: an empty helper record) in slot n, given a
  // team side, a position and a facing, and made active.
  Player *Place(int n, CharDef *def, int teamSide, float x = 0.0f, int facing = 1) {
    Player *p = PlayerCreate(def);
    EXPECT_NE(p, nullptr) << Error();
    if (!p) return nullptr;
    Game->players.players[n] = p;
    p->PlayerNo = n;
    p->TeamSide = teamSide;
    p->Side = teamSide - 1;
    p->PosX = x;
    p->Facing = facing;
    PlayerSetActive(n, 1);
    return p;
  }
};

#endif
