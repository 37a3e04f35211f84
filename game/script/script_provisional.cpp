// Provisional script services: the least that lets characters load, players
// change state and expressions answer before the statedef compiler, the screen
// edge limits land. A state file is accepted when it holds a
// statedef group; each statedef is entered in the table by its number with
// the defaults of an empty group (its expressions empty) and no controllers.
// The screen edges are the ones the player holds.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/script/script.h"

namespace {

// Adds a default statedef for every "statedef " group of the text, keyed by
// its number. 1, or 0 when the table cannot hold them.
int AddStatedefs(TxtParse *text, StateTable *table, int count) {
  if (!TableGrow(table->Defs, table->Defs->count + count)) return 0;
  for (int g = 0; g < text->groupCount; g++) {
    const char *header = text->lines[text->groups[g]];
    if (!StrEqualNoCaseN(header + 1, "statedef ", 9)) continue;
    const long number = strtol(header + 10, nullptr, 10);
    // A negative statedef reads no keys: its entry fields stay zero.
    StateDef def = {};
    if (number >= 0) {
      def.Type = kStateTypeStand;
      def.MoveType = kMoveTypeIdle;
      def.Physics = kPhysicsNone;
    }
    if (TableAdd(table->Defs, &def, UtilClampToInt(number), 0) < 0) return 0;
  }
  return 1;
}

}  // namespace

StateTable *StateDefTableLoad(TxtParse *text, CharDef *) {
  const int count = TxtParseCountGroups(text, "statedef ");
  if (count == 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Need at least one statedef");
    return nullptr;
  }
  StateTable *table = (StateTable *)UtilCalloc(1, sizeof(StateTable));
  if (table) table->Defs = TableCreate(count, sizeof(StateDef));
  if (!table || !table->Defs || !AddStatedefs(text, table, count)) {
    StateDefTableFree(table);
    return nullptr;
  }
  return table;
}

int StateDefTableAppend(TxtParse *text, StateTable *table, CharDef *) {
  const int count = TxtParseCountGroups(text, "statedef ");
  if (!table || !table->Defs || count == 0) return 0;
  return AddStatedefs(text, table, count);
}

void StateDefTableFree(StateTable *table) {
  if (!table) return;
  for (auto [slot, def] : TableUsed<StateDef>(table->Defs)) TableFree(def->Controllers);
  TableFree(table->Defs);
  free(table);
}

// The screen edges follow the camera once the match folder places it: until
// then they are the ones the player holds.
void StateScreenEdgeLimits(Player *) {}
