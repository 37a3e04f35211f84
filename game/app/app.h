// app: records and operations for the other folders.
#ifndef KORVA_GAME_APP_APP_H
#define KORVA_GAME_APP_APP_H

#endif
