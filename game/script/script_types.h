// script: the records of the character script folder that the character and
// player records embed (the command set and its key bits). Types only, so the
// players' headers can include it without including script.h.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_TYPES_H
#define KORVA_GAME_SCRIPT_SCRIPT_TYPES_H

#include <cstdint>

// =====================================================================struct StateTable;  // the statedefs of a character, keyed by state number

#endif
