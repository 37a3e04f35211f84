// Provisional script services: the least that lets the triggers that read
// the screen edges answer and players be drawn before the player bounds and
// the state tick land. The screen position ignores the screen bounds and
// keeps no cache.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/script/script.h"

// The screen edges follow the camera once the player bounds place them:
// until then they are the ones the player holds.
void StateScreenEdgeLimits(Player *) {}

void StateUpdateScreenPos(Player *player) {
  if (!player || !Game) return;
  player->ScreenScale = 1.0f;
  player->ScreenX = (player->PosX + player->DrawOffsetX - CameraGetX()) * player->ScreenScale +
                    Game->config.gameCoord[0] * 0.5f;
  player->ScreenY = (player->PosY + player->DrawOffsetY - CameraGetY()) * player->ScreenScale +
                    (float)Game->stageZOffset.current;
}
