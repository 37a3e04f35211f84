// Provisional services of the game loop: the least that lets a loop with two
// standing players run every step of its tick before the training menu, the
// computer player and learning and hits land.
// Each does nothing and draws nothing.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

// Training menu.
int TrainingMenuInput(int) { return 0; }
void TrainingMenuDraw() {}

// Computer player and learning.
int AIPostEvent(Player *, int, int, Table *) { return 0; }
void AIThink(Player *) {}
void AICmdListActivate(Player *) {}
void AILearnObserve(Player *, int) {}

// Hits.
void HitResolveAll() {}
