// script: the characters' script language: expressions, triggers, state
// controllers, statedefs and the per-tick state machine, and the input
// commands with their matching.
//
// Index of this file: no sections yet.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_H
#define KORVA_GAME_SCRIPT_SCRIPT_H

#endif
