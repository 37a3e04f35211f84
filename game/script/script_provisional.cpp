// Provisional script services: the least that lets the triggers that read
// the screen edges answer before the player bounds land.
#include "game/script/script.h"

// The screen edges follow the camera once the player bounds place them:
// until then they are the ones the player holds.
void StateScreenEdgeLimits(Player *) {}
