// Provisional match services: the least that lets the shell build and run
// before the match folder lands. There is no match yet and no collision-box
// overlay; unloading a match frees only what the stage load made.
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

int FightTeammateFacesLoad() { return 1; }
void FightTeammateFacesFree() {}

void MatchStart() {
  if (!Game) return;
  MatchQuoteRandomSeed(0);
  for (Team &team : Game->team)
    for (auto &lineup : team.quoteIndex)
      for (int32_t &quote : lineup) quote = -1;
  Game->match.roundNo = 1;
  Game->match.matchOver = 0;
}

void MatchPickVictoryQuote() {}
void MatchUnload() {
  if (!Game) return;
  GameVars &g = *Game;
  BgmStop(&g.stage.music);
  BGSetFree(g.stageBG);
  g.stageBG = nullptr;
  PlayerTable &t = g.players;
  if (t.players)
    for (int n = kPlayerRootSlots + 1; n <= t.slotCount; n++) {
      PlayerDestroy(t.players[n]);
      t.players[n] = nullptr;
    }
  // The table goes with the stage once no root player is left in it.
  for (int n = 1; t.players && n <= kPlayerRootSlots && n <= t.slotCount; n++)
    if (t.players[n]) return;
  free(t.players);
  free(t.defs);
  t.players = nullptr;
  t.defs = nullptr;
}
void MatchLogHeader() {}
void MatchLogRound() {}


// No match is decided.
int MatchGetWinner() { return Game ? Game->match.matchWinner : 0; }
