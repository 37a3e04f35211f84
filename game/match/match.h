// match: records and operations for the other folders.
#ifndef KORVA_GAME_MATCH_MATCH_H
#define KORVA_GAME_MATCH_MATCH_H

#endif
