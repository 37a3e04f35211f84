// app: small records of the shell that the game folders' records embed. Types
// only, so those headers can include it without including app.h.
#ifndef KORVA_GAME_APP_APP_TYPES_H
#define KORVA_GAME_APP_APP_TYPES_H

// A coordinate space and its mapping onto the game's space: a point p of the
// space maps to p x scale + offset.
struct LocalCoord {
  float width, height, aspect, centreX, centreY;  // aspect = height / width; centre = (size - 1) / 2, truncated
  float scaleX, scaleY, offsetX, offsetY;          // the mapping, filled by GameCoordMapMake
};

#endif
