// Provisional services of the game loop: the least that lets a loop with two
// standing players run every step of its tick before the computer player and
// learning, hits and projectiles land.
// Each does nothing and draws nothing.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

// Computer player and learning.
int AIPostEvent(Player *, int, int, Table *) { return 0; }
void AIThink(Player *) {}
void AICmdListActivate(Player *) {}
void AILearnObserve(Player *, int) {}

// Hits and projectiles.
void HitResolveAll() {}
void ProjUpdateAll(ProjList *) {}
void ProjUpdateScreenPos(ProjList *) {}
void ProjDrawAll(ProjList *) {}
void ProjDrawShadows(ProjList *) {}
void ProjDrawDebug(ProjList *, float) {}
