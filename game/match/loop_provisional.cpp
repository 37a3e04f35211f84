// Provisional services of the game loop: the least that lets a loop with two
// standing players run every step of its tick before the training menu lands.
// Each does nothing and draws nothing.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

// Training menu.
int TrainingMenuInput(int) { return 0; }
void TrainingMenuDraw() {}

