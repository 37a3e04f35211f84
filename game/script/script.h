// script: records and operations for the other folders.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_H
#define KORVA_GAME_SCRIPT_SCRIPT_H

#endif
