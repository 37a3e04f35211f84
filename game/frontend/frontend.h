// frontend: records and operations for the other folders.
#ifndef KORVA_GAME_FRONTEND_FRONTEND_H
#define KORVA_GAME_FRONTEND_FRONTEND_H

#endif
