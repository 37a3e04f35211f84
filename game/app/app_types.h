// app: small records of the shell that the game folders' records embed. Types
// only, so those headers can include it without including app.h.
#ifndef KORVA_GAME_APP_APP_TYPES_H
#define KORVA_GAME_APP_APP_TYPES_H

#include <cstdint>

// A coordinate space and its mapping onto the game's space: a point p of the
// space maps to p x scale + offset.
struct LocalCoord {
  float width, height, aspect, centreX, centreY;  // aspect = height / width; centre = (size - 1) / 2, truncated
  float scaleX, scaleY, offsetX, offsetY;          // the mapping, filled by GameCoordMapMake
};

// Rules::gameType values, from the first letter of [Rules] gametype.
enum GameType : int32_t {
  kGameTypeVersus = 0,    // 'v': the two-sided match: opponents, partners, side power and auto-guard
  kGameTypeSingleKO = 1,  // 'm': none of those; a knocked-out player blinks out where it fell, unpushed
};

#endif
