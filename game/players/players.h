// players: records and operations for the other folders.
#ifndef KORVA_GAME_PLAYERS_PLAYERS_H
#define KORVA_GAME_PLAYERS_PLAYERS_H

#endif
