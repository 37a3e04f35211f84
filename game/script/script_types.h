// script: the records of the script folder that the character record embeds.
// Types only, so the players folder's types header can include it.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_TYPES_H
#define KORVA_GAME_SCRIPT_SCRIPT_TYPES_H

#include <cstdint>

// One element of a command: what must be pressed, held or released.
struct CmdElem {
  uint32_t Keys;  // button, direction and modifier bits; for a release the minimum hold / 4 in bits 22..31
  int32_t Flags;  // bit 0: no other input may come between the previous element and this one
};

// One named command of a character.
struct CmdDef {
  CmdElem *Elems;      // owned, at most 256
  int32_t ElemCount;
  int32_t Time;        // ticks within which every element must be entered
  int32_t BufferTime;  // ticks the command stays active once recognised
  int32_t Label;       // index of the player's command flags; 0 for "recovery"
  int32_t PassMask;    // 1 ordinary, 2 "recovery" (second pass only)
};

// A character's commands, in the order of the command file's groups.
struct CmdSet {
  CmdDef *Defs;        // Count records, owned
  char **Names;        // Count owned names (without quotes); null once released after the states compile
  int32_t Count;
  int32_t LabelCount;  // the next label that would have been handed out
};

struct StateTable;  // the statedefs of a character, keyed by state number

#endif
