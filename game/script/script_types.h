// script: the records of the character script folder that the character and
// player records embed, one topic header each: compiled expressions and
// trigger tokens (script_expr.h), the command set, its key bits and the input
// history (script_cmd.h), state controllers, statedefs, the custom-state
// owner context and the hit definition (script_state.h), and the
// controllers' parameter blocks (script_ctrlparams.h). Types only, so the
// players' headers can include it without including script.h.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_TYPES_H
#define KORVA_GAME_SCRIPT_SCRIPT_TYPES_H

#include "game/script/script_cmd.h"
#include "game/script/script_ctrlparams.h"
#include "game/script/script_expr.h"
#include "game/script/script_state.h"

#endif
