// The camera and its unit helpers.
#include "game/app/app.h"
#include "game/match/match.h"

float CameraScale320(float v) {
  const int width = Game ? UtilTruncToInt(Game->config.gameCoord[0]) : 640;
  return v * (float)width / 320.0f;
}
