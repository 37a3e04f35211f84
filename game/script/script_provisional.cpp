// Provisional script services: the least that lets characters load before
// the statedef compiler lands. A state file is accepted when it holds a
// statedef group.
#include <cstdlib>

#include "game/app/app.h"
#include "game/script/script.h"

// Until statedefs are compiled a table only counts them.
struct StateTable {
  int32_t statedefCount;
};

namespace {

int CountStatedefs(TxtParse *text) { return TxtParseCountGroups(text, "statedef "); }

}  // namespace

StateTable *StateDefTableLoad(TxtParse *text, CharDef *) {
  const int count = CountStatedefs(text);
  if (count == 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Need at least one statedef");
    return nullptr;
  }
  StateTable *table = (StateTable *)UtilCalloc(1, sizeof(StateTable));
  if (table) table->statedefCount = count;
  return table;
}

int StateDefTableAppend(TxtParse *text, StateTable *table, CharDef *) {
  const int count = CountStatedefs(text);
  if (!table || count == 0) return 0;
  table->statedefCount += count;
  return 1;
}

void StateDefTableFree(StateTable *table) { free(table); }
