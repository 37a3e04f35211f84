// app: declarations the shell's own files share and no other folder calls:
// the error scopes' lines, the key groups of the configuration file, the
// window icon and the fatal message's assembly.
#ifndef KORVA_GAME_APP_APP_LOCAL_H
#define KORVA_GAME_APP_APP_LOCAL_H

#include <cstddef>

#include "game/app/app.h"

// Appends the lines of the calling thread's open scopes, innermost first, to
// its game error text, once (ErrorExit does).
void GameErrorScopesAppend();
// Reads group (language-qualified name first) into map: each key present sets
// its slot (0, empty, for a value outside the stored key range). 1, or 0 when
// the group is absent (map untouched).
int OptionsReadKeyGroup(const char *group, TxtParse *text, KeyMap *map);
// Sets the eleven keys of the selected group of a text opened for editing.
void OptionsWriteKeyGroup(const KeyMap *map, TxtParse *text);
void GameSetWindowIcon();  // the engine's own small emblem, before the first video mode
// The fatal message of the current error state: library code, game error
// text (or "Error detected.\n\n"), library text, out-of-memory line.
void ErrorExitBuildMessage(char *out, size_t cap);

#endif
