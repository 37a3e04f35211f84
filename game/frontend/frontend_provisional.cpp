// Provisional front-end services: the least that lets the shell build and run
// before the front-end folder lands. The roster is empty and the select
// screen backs out.
#include <cstdlib>

#include "game/app/app.h"
#include "game/frontend/frontend.h"

int SelectRosterAlloc() {
  if (!Game) return 0;
  CharList &list = Game->charList;
  free(list.roster);
  free(list.arcadeOrder);
  list = CharList{};
  list.roster = (CharInfo *)UtilCalloc(32, sizeof(CharInfo));
  list.arcadeOrder = (int32_t *)UtilCalloc(32 + 30, sizeof(int32_t));
  if (!list.roster || !list.arcadeOrder) {
    free(list.roster);
    free(list.arcadeOrder);
    list = CharList{};
    TextCopy(GameErrorText(), kErrorTextSize, "Out of memory");
    return 0;
  }
  list.capacity = 32;
  list.arcadeOrder[0] = -1;
  return 1;
}

int SelectDefLoad(const char *) { return 1; }
int SelectRosterLoad() { return 1; }

int SelectScreenRun(int, int) { return 0; }
int VersusScreenRun() { return 1; }
int VictoryScreenRun() { return 1; }

void SelectArcadeOrderBuild() {}
int SelectArcadeNextOpponents() { return -1; }
int SelectArcadeNextCount() { return 0; }
void SelectSurvivalOpponents(Team *, int, int) {}
int SelectPalettePick(int, int palette) { return palette; }
