// script: the character script language for the other folders.
//
// Index of this file:
//   Commands
//   Statedefs and state tables
#ifndef KORVA_GAME_SCRIPT_SCRIPT_H
#define KORVA_GAME_SCRIPT_SCRIPT_H

#include "lib/core/core.h"
#include "game/players/players_types.h"
#include "game/script/script_types.h"

// ============================================================================
// Commands
// ============================================================================

// Reads the command groups of a parsed command file into set (zeroed by the
// caller). 1, or 0 with the reason in the game error text.
int CmdSetLoad(TxtParse *text, CmdSet *set);
// Frees the command names and the name array (Names becomes null).
void CmdSetFreeNames(CmdSet *set);
// Frees every command's elements, the commands and the names; zeroes the
// record. Null ignored.
void CmdSetFree(CmdSet *set);

// ============================================================================
// Statedefs and state tables
// ============================================================================

// The state table of the statedefs of a parsed state file. Null with the
// reason in the game error text ("Need at least one statedef" for none).
StateTable *StateDefTableLoad(TxtParse *text, CharDef *def);
// Appends the statedefs of a further file. 1, or 0 (a text without
// statedefs writes no message of its own).
int StateDefTableAppend(TxtParse *text, StateTable *table, CharDef *def);
void StateDefTableFree(StateTable *table);  // null ignored

#endif
