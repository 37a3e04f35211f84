// The script run tests' match: a game block with a player table holding two
// root players on opposite sides and a helper of player 1, plain records
// with only the fields triggers and the state run read; expressions compiled
// against the fixture character; the warnings shown, as one text.
#ifndef KORVA_TESTS_SCRIPT_RUN_FIXTURE_H
#define KORVA_TESTS_SCRIPT_RUN_FIXTURE_H

#include <cstring>
#include <string>

#include "game/players/players.h"
#include "tests/script/states_fixture.h"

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
  std::string Warnings() const {
    const Clipboard *ring = Game->debugText;
    std::string text;
    for (int line = ring->first;; line = (line + 1) % ring->lineCount) {
      text += ring->lines[line];
      if (line == ring->current) break;
    }
    return text;
  }
  void ClearWarnings() const { ClipboardPrint(Game->debugText, "%s", ""); }
};

#endif
