// script: the characters' script language: expressions, triggers, state
// controllers, statedefs and the per-tick state machine, and the input
// commands with their matching.
//
// Index of this file:
// - Command definitions: a character's command file read into its CmdSet
// - Statedefs and state tables: a character's state files read into its StateTable
#ifndef KORVA_GAME_SCRIPT_SCRIPT_H
#define KORVA_GAME_SCRIPT_SCRIPT_H

#include "lib/core/core.h"
#include "game/players/players_types.h"
#include "game/script/script_types.h"

// ============================================================================
// Command definitions
// ============================================================================

// Reads the [Defaults], [Remap] and every "command..." group of a parsed
// command file into set (which must be empty). 1, or 0 with the message in the
// game error text and set left empty; a null text counts as a file without
// commands. Safe on the precache worker: it touches only text and set.
int CmdSetLoad(TxtParse *text, CmdSet *set);
// Parses a command string into def's Elems (allocated; null for none) and
// ElemCount, taking the button letters a, b, c, x, y, z, s through remap.
// 1, or 0 (no message) for a malformed string or one of more than 256
// elements; def's elements are untouched then.
int CmdParseString(const char *string, CmdDef *def, const uint32_t remap[kCmdButtonLetters]);
// The key at text into *keys: the characters used (2 for a diagonal, else 1),
// or 0 when text does not begin with a key (*keys untouched).
int CmdParseKey(const char *text, const uint32_t remap[kCmdButtonLetters], uint32_t *keys);
// Frees the set's commands and names and empties it. Null ignored.
void CmdSetFree(CmdSet *set);
// Frees only the names (the trigger compiler's lookup table); Names becomes null.
void CmdSetFreeNames(CmdSet *set);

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
