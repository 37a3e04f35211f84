// Provisional front-end services: the least that lets the shell build and run
// before the front-end folder lands. The title menu answers "Exit" and a
// palette asked for is the palette taken.
#include "game/app/app.h"
#include "game/frontend/frontend.h"

void TitleMenuRun() {
  if (!Game) return;
  Game->matchSetup.gameMode = kGameModeExit;
  Game->matchSetup.chooser = 0;
}

int SelectScreenRun(int, int) { return 0; }
int VersusScreenRun() { return 1; }
int VictoryScreenRun() { return 1; }

int SelectPalettePick(int, int palette) { return palette; }
