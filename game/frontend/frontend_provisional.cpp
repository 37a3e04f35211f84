// Provisional front-end services: the least that lets the shell build and run
// before the front-end folder lands. The select screen backs out and a
// palette asked for is the palette taken.
#include "game/app/app.h"
#include "game/frontend/frontend.h"

int SelectScreenRun(int, int) { return 0; }
int VersusScreenRun() { return 1; }
int VictoryScreenRun() { return 1; }

int SelectPalettePick(int, int palette) { return palette; }
