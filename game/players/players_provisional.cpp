// Provisional character and player services: the least that lets the shell
// and the players build and run before their owners land. The training
// dummy stands still.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"

// ============================================================================
// Training dummy
// ============================================================================

void AITrainingDummy(Player *, Player *) {}
