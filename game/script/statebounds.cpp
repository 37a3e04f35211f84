// Player bounds and placement after the state machine moved a player: the
// binding to a parent or root, the screen edges and keeping a screen-bound
// player between them, the stage bounds, the screen position with its cache
// of inputs, and the ground dust under players that land or slide. Main
// thread only, inside the logic tick.
#include <cmath>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

constexpr int kDustAction = 120;          // the fightfx action of a dust puff
constexpr int kDustPriority = 10;         // its layer priority on the sprite layer

int GameWidth() { return UtilTruncToInt(Game->config.gameCoord[0]); }
float StageScale() { return Game->stage.coord.scaleX; }
// A dead player in this game type is exempt from both the screen and the stage limits, so the body
// stays where it fell.
bool LeftWhereFallen(const Player *p) { return Game->rules.gameType == kGameTypeSingleKO && !p->Alive; }

// The player's width toward one side of the screen, in game units (halves upward).
int SideWidth(const Player *p, bool leftSide) {
  // Facing 1 looks right, so the front width applies to the right side then and to the left side
  // when Facing is -1.
  const bool front = leftSide ? p->Facing == -1 : p->Facing == 1;
  const float scale = p->Char ? p->Char->Coord.scaleX : 1.0f;
  // A width of 25 at scale 0.5 is 12.5 and becomes 13.
  return UtilTruncToInt(std::floor((float)(front ? p->EdgeWidthFront : p->EdgeWidthBack) * scale + 0.5f));
}

// The fields compared here must stay in step with those StateUpdateScreenPos stores at its end; an
// input added to only one of them breaks the cache.
bool ScreenInputsUnchanged(const Player *p, float cameraX, float cameraY) {
  return p->PosX == p->LastScreenPosX && p->PosY == p->LastScreenPosY && cameraX == p->LastScreenCameraX &&
         cameraY == p->LastScreenCameraY && Game->stageZOffset.current == p->LastScreenZOffset &&
         UtilTruncToInt(p->DrawOffsetX) == p->LastScreenDrawOffsetX &&
         UtilTruncToInt(p->DrawOffsetY) == p->LastScreenDrawOffsetY;
}

}  // namespace

void StateBindToTargetUpdate(Player *player) {
  // BindTime 0 means unbound. A positive value counts down once per call, while a negative one is
  // not counted and keeps the binding going.
  if (!player || !Game || player->BindTime == 0) return;
  Player *p = player;
  int f = p->Facing;
  // f mirrors the X offset and is the target's facing when there is one, otherwise the player's
  // own. Mode -1 turns the player opposite to the target, and mode 0 leaves the player's facing
  // alone.
  if (p->BindFacing) {
    f = *p->BindFacing;
    if (p->BindFacingMode != 0) p->Facing = p->BindFacingMode * f;
  }
  // The target's position is read through the pointer on each call, so it must stay valid while
  // the bind lasts. Target X 100, offset 20 and f -1 give 80.
  if (p->BindPosX) p->PosX = *p->BindPosX + p->BindOffsetX * (float)f;
  if (p->BindPosY) p->PosY = *p->BindPosY + p->BindOffsetY;
  if (p->BindTime > 0) p->BindTime--;
  // The order matters: the camera follows the clamped position, and the screen position is worked
  // out from the camera after that.
  StateClampToStage(p);
  CameraFollowPlayers();
  StateUpdateScreenPos(p);
}

void StateScreenEdgeLimits(Player *player) {
  if (!player || !Game) return;
  const int half = GameWidth() / 2;
  const float cameraX = Game->runtime.camera.x;
  // Both edges are divided by this, so a scale not yet set counts as 1.
  const float screenScale = player->ScreenScale != 0.0f ? player->ScreenScale : 1.0f;
  const float left = (float)Game->stage.screenLeft * StageScale() / screenScale;
  const float right = (float)Game->stage.screenRight * StageScale() / screenScale;
  // With a game width of 320, camera X 0, margins of 10 and scales of 1, the edges are -150 and
  // 150.
  player->ScreenEdgeLeft = UtilTruncToInt(cameraX + left - (float)half);
  player->ScreenEdgeRight = UtilTruncToInt(cameraX - right + (float)half);
}

void StateKeepInScreen(Player *player) {
  if (!player || !Game || LeftWhereFallen(player)) return;
  const int leftWidth = SideWidth(player, true), rightWidth = SideWidth(player, false);
  // The edges depend on the camera and must be fresh before the two limits below use them.
  StateScreenEdgeLimits(player);
  player->PosX = std::fmax(player->PosX, (float)((int64_t)player->ScreenEdgeLeft + leftWidth));
  // Applied last, so the right edge wins when the space is too narrow for both widths. The sum is
  // taken in 64 bits so it can't overflow.
  player->PosX = std::fmin(player->PosX, (float)((int64_t)player->ScreenEdgeRight - rightWidth));
}

void StateClampToStage(Player *player) {
  if (!player || !Game || LeftWhereFallen(player)) return;
  player->PosX = std::fmax(player->PosX, (float)Game->stage.leftBound * StageScale());
  // As with the screen edges, the right bound wins if the two cross.
  player->PosX = std::fmin(player->PosX, (float)Game->stage.rightBound * StageScale());
}

void StateUpdateScreenPos(Player *player) {
  if (!player || !Game) return;
  Player *p = player;
  const float cameraX = CameraGetX(), cameraY = CameraGetY();
  if (ScreenInputsUnchanged(p, cameraX, cameraY)) {
    // Widths and screen margins are not among the cached inputs, so a screen-bound player is
    // checked again even when those match.
    if (!p->ScreenBound) return;
    const float before = p->PosX;
    StateKeepInScreen(p);
    // Kept in the screen after all: the screen position follows the move.
    if (p->PosX == before) return;
  }
  // Set before the player is kept in the screen, since StateScreenEdgeLimits divides by it.
  p->ScreenScale = 1.0f;
  if (p->ScreenBound) StateKeepInScreen(p);
  // PosX 50 with camera X 20, no draw offset and a game width of 320 gives 30 + 160 = 190.
  p->ScreenX = (p->PosX + p->DrawOffsetX - cameraX) * p->ScreenScale + (float)Game->config.gameCoord[0] * 0.5f;
  p->ScreenY = (p->PosY + p->DrawOffsetY - cameraY) * p->ScreenScale + (float)Game->stageZOffset.current;
  // Stored after the player was kept in the screen, so the next call compares with the corrected
  // position.
  p->LastScreenPosX = p->PosX;
  p->LastScreenPosY = p->PosY;
  p->LastScreenCameraX = cameraX;
  p->LastScreenCameraY = cameraY;
  p->LastScreenZOffset = Game->stageZOffset.current;
  p->LastScreenDrawOffsetX = UtilTruncToInt(p->DrawOffsetX);
  p->LastScreenDrawOffsetY = UtilTruncToInt(p->DrawOffsetY);
}

void StateGroundDust(Player *player) {
  // Puffs come on every third tick of the round state timer.
  if (!player || !Game || Game->match.roundStateTimer % 3 != 0) return;
  const Player *p = player;
  // Sliding means on the ground, standing or crouching, and neither idle nor attacking.
  const bool sliding = p->PosY == 0.0f && (p->StateType == kStateTypeStand || p->StateType == kStateTypeCrouch) &&
                       p->MoveType != kMoveTypeIdle && p->MoveType != kMoveTypeAttack;
  if (!sliding && p->StateNo != kStateJumpLand) return;
  // Drawn before the pool is tried, so the random sequence advances the same whether or not a puff
  // can be added.
  const int r1 = MatchQuoteRandom() % 3, r2 = MatchQuoteRandom() % 3;
  FightDef &f = Game->fightDef;
  ExplodPool *pool = Game->explods;
  const int index = pool ? ExplodAddAnim(pool, f.fightfxAnims, f.fightfxSprites, kDustAction, 0) : -1;
  if (index < 0) return;
  Explod &e = pool->records[index];
  // Adding the camera turns the screen position back into a stage one, with a jitter of -1 to 1 on
  // each axis.
  e.posX = (float)UtilTruncToInt(p->ScreenX + CameraGetX() + (float)(r1 - 1));
  e.posY = (float)UtilTruncToInt(p->ScreenY + CameraGetY() + (float)(r2 - 1));
  e.stageSpace = 1;
  const AnimAction *action = (const AnimAction *)TableItem(f.fightfxAnims->actions, e.anim->actionSlot);
  e.removeTime = action ? action->totalTime : -1;
  e.anim->layer = Game->objects.spriteLayer;
  e.anim->priority = kDustPriority;
  e.scaleX = e.scaleY = Game->motif.coord.scaleX * f.fightfxScale;
}
