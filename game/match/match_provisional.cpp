// Provisional match services: the least that lets the shell build and run
// before the post-match screens and the fight screen land. There is no fight
// screen to show win icons or a combo counter.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

int MatchContinueScreen() { return 0; }
void MatchWinScreen() {}
void MatchSurvivalResultsScreen() {}

void FightWinIconSet(int, int, int) {}
void FightWinIconRecordKO(int, int, int) {}
// No fight screen shows a combo counter yet.
void FightComboAddHits(int, int) {}

// No round keeps its damage records yet: no side is perfect.
int FightSideIsPerfect(int) { return 0; }
