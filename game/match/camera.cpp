// The camera: following the players each tick within the stage's camera
// bounds, the stage rows cut above and below the screen, handing the camera
// to the stage background, and its unit helpers.
#include <algorithm>
#include <cmath>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

// Moves the camera after the outermost and the highest players and derives from it what the stage
// background needs. CameraFollowPlayers picks those players, sets and smooths a target, steps
// toward it, clamps to the stage's bounds and then calls CameraUpdateVerticalOffset for the cut
// rows. StageBackgroundPlace and StageBackgroundDrawBack read the result, so they show a tick's
// movement only if they come after it. The shared state is Game->runtime.camera; stage values are
// multiplied by the stage's scale to reach the camera's units.
int GameWidth() { return Game ? UtilTruncToInt(Game->config.gameCoord[0]) : 640; }
float StageScale() { return Game->stage.coord.scaleX; }
float Round(float v) { return std::floor(v + 0.5f); }

void UpdateScreenPositions() {
  for (Player *p : PlayersActive()) StateUpdateScreenPos(p);
}

// A player's edge width toward one side of the screen, in game units.
int EdgeWidth(const Player *p, bool leftSide) {
  const bool front = leftSide ? p->Facing != 1 : p->Facing == 1;
  const float scale = p->Char ? p->Char->Coord.scaleX : 1.0f;
  return UtilTruncToInt(Round(scale * (float)(front ? p->EdgeWidthFront : p->EdgeWidthBack)));
}

// A stage's divisor scale: 0 reads as 1.0.
float Divisor(float v) { return v == 0.0f ? 1.0f : v; }

}  // namespace

float CameraScale320(float v) { return v * (float)GameWidth() / 320.0f; }

float CameraGetX() {
  if (!Game) return 0.0f;
  const Camera &camera = Game->runtime.camera;
  return (float)camera.offsetX * StageScale() + camera.x;
}

float CameraGetY() {
  if (!Game) return 0.0f;
  const Camera &camera = Game->runtime.camera;
  return (float)camera.offsetY * StageScale() + camera.y;
}

namespace {

// Held above INT32_MIN so that the pixel can be negated without overflow.
int PixelOf(float v) { return std::max(UtilTruncToInt(std::floor(v + 0.5f)), -INT32_MAX); }

}  // namespace

int CameraPixelX() { return PixelOf(CameraGetX()); }
int CameraPixelY() { return PixelOf(CameraGetY()); }

void CameraFollowPlayers() {
  if (!Game) return;
  GameVars &g = *Game;
  Camera &c = g.runtime.camera;
  const StageDef &stage = g.stage;
  const float scale = StageScale();
  const int w = GameWidth();
  const int halfW = w / 2;
  const int tension = UtilTruncToInt((float)stage.tension * scale);
  const int floorTension = UtilTruncToInt((float)stage.floorTension * scale);
  const float base = (float)w / 320.0f;
  const float prevTargetX = c.targetX, prevTargetY = c.targetY;

  UpdateScreenPositions();

  Player *left = nullptr, *right = nullptr, *high = nullptr;
  // Edges and their sums in 64 bits: a player's place is any float.
  int leftW = 0, rightW = 0;
  int64_t leftEdge = 0, rightEdge = 0;
  for (Player *p : PlayersActive()) {
    if (p->MoveCameraX) {
      const int lw = EdgeWidth(p, true), rw = EdgeWidth(p, false);
      const int64_t x = UtilTruncToInt(p->PosX);
      // The outer edge decides, not the place: x 100 with width 20 (80) lies further left than x
      // 90 with width 5 (85).
      if (!left || x - lw < leftEdge) {
        left = p;
        leftW = lw;
        leftEdge = x - lw;
      }
      if (!right || x + rw > rightEdge) {
        right = p;
        rightW = rw;
        rightEdge = x + rw;
      }
    }
    if (p->MoveCameraY && (!high || p->PosY < high->PosY)) high = p;
  }

  float speed = base;
  if (left && right && high) {
    // l and r are the room left before the tension line on each side; negative means past it. With
    // w 320, tension 50, leftW 10, camera 0 and the left player at -120, l is -120 + 160 - 50 - 10
    // = -20.
    const int l = UtilTruncToInt((float)UtilTruncToInt(left->PosX) - c.x + (float)halfW - (float)tension -
                                 (float)leftW);
    const int r = UtilTruncToInt((float)((int64_t)w - tension - 1) -
                                 ((float)halfW + (float)UtilTruncToInt(right->PosX) - c.x) - (float)rightW);
    // With both sides past their lines, or more lacking on one than the other can give, the target
    // is the middle of the outer edges: 160 and -130 give 15. Otherwise it shifts just enough to
    // bring the one player back to the line.
    if ((l < 0 && r < 0) || ((l < -1 || r < -1) && (int64_t)l + r < 0)) {
      const int64_t outerRight = (int64_t)UtilTruncToInt(Round(right->PosX)) + rightW;
      const int64_t outerLeft = (int64_t)UtilTruncToInt(Round(left->PosX)) - leftW;
      c.targetX = (float)((outerRight + outerLeft) / 2);
    } else if (l < -1) {
      c.targetX = c.x + (float)l;
    } else if (r < -1) {
      c.targetX = c.x - (float)r;
    }
    // Keeps pace with a player who runs outward faster than the base speed, as long as the other
    // side has room.
    if (left->VelX < -base && l < 0 && r > 0) speed = std::fabs(left->VelX);
    if (right->VelX > speed && r < 0 && l > 0) speed = std::fabs(right->VelX);
    c.targetY = stage.verticalFollow * (float)UtilTruncToInt(high->PosY + (float)floorTension);
  }

  const bool jump = g.match.roundState == kRoundPreIntro;
  if (!jump) {
    // Averaged with the last target to soften jumps: 100 after 60 gives 80. The pre-intro skips
    // this and takes the new target at once.
    c.targetX = (float)(UtilTruncToInt(c.targetX + prevTargetX) / 2);
    if (std::fabs(c.targetY - prevTargetY) > 1.0f) c.targetY = 0.15f * c.targetY + 0.85f * prevTargetY;
  }

  if (!g.runtime.paused) {
    if (jump) c.x = c.targetX;
    // A step may pass the target and the next line then takes it back: 9 toward 10 at speed 2 goes
    // to 11 and to 9 again. The snap after this block, within twice the speed, settles it on 10.
    if (c.x < c.targetX) c.x += speed;
    if (c.x > c.targetX) c.x -= speed;
    const float d = 0.5f * (float)w / 320.0f;
    const float e = 5.0f * (float)w / 320.0f;
    if (c.y < c.targetY) {
      c.y += d;
      // Far off, a tenth of the remaining gap times verticalFollow is added to the fixed half unit
      // (at width 320); near the target the last step lands on it exactly.
      if (c.y < c.targetY - e) c.y += stage.verticalFollow * (c.targetY - c.y) / 10.0f;
      if (c.y >= c.targetY - d) c.y = c.targetY;
    } else if (c.y > c.targetY) {
      c.y -= d;
      if (c.y > c.targetY + e) c.y -= stage.verticalFollow * (c.y - c.targetY) / 10.0f;
      if (c.y <= c.targetY + d) c.y = c.targetY;
    }
  }

  if ((float)std::abs((int64_t)UtilTruncToInt(c.x - c.targetX)) <= 2.0f * speed) c.x = c.targetX;
  const float boundLeft = (float)stage.boundLeft * scale, boundRight = (float)stage.boundRight * scale;
  const float boundHigh = (float)stage.boundHigh * scale, boundLow = (float)stage.boundLow * scale;
  if (c.x < boundLeft) c.x = boundLeft;
  if (c.x > boundRight) c.x = boundRight;
  if (c.y < boundHigh) c.y = boundHigh;
  if (c.y > boundLow) c.y = boundLow;

  c.xInt = UtilTruncToInt(c.x);
  c.yInt = UtilTruncToInt(c.y);
  CameraUpdateVerticalOffset();
  UpdateScreenPositions();
}

void CameraUpdateVerticalOffset() {
  if (!Game) return;
  const StageDef &stage = Game->stage;
  Camera &c = Game->runtime.camera;
  const int stageRows = UtilTruncToInt(stage.coord.height);
  const int screenRows = UtilTruncToInt(Round(Game->config.gameCoord[1] / StageScale()));
  // In 64 bits: the stage's values may be anything a file holds.
  const int64_t diff = (int64_t)stageRows - screenRows;
  int64_t top, bottom;
  if (diff >= 0) {
    const int64_t sum = (int64_t)stage.cutHigh + stage.cutLow;
    // diff is the stage rows that don't fit. 60 rows with cuts 20 and 10 split into 40 and 20; the
    // bottom is then held to 10 and the top takes the other 50.
    top = sum > 0 ? (int64_t)stage.cutHigh * diff / sum : diff;
    bottom = diff - top;
    if (bottom > stage.cutLow) {
      bottom = stage.cutLow;
      top = diff - stage.cutLow;
    }
  } else {
    // The screen is taller than the stage, so the cuts are negative: -31 gives -15 and -16, and
    // with overdrawLow 10 they become -21 and -10.
    top = diff / 2;
    bottom = diff - top;
    if (-bottom > stage.overdrawLow) {
      bottom = -(int64_t)stage.overdrawLow;
      top = diff - bottom;
    }
  }
  c.cutTop = UtilClampToInt(top);
  c.cutBottom = UtilClampToInt(bottom);
  c.offsetY = UtilClampToInt((int64_t)c.shakeY + c.cutTop);
}

void StageBackgroundPlace() {
  if (!Game) return;
  GameVars &g = *Game;
  const StageDef &stage = g.stage;
  const Camera &c = g.runtime.camera;
  const float scale = StageScale();
  BGSet *bg = g.stageBG;
  if (bg) {
    // The background moves in the fight, and once on a post-match screen
    // (at its first fade-in tick). It stands still while the game is paused,
    // a running Pause or SuperPause asks for it, or the KO slow motion skips
    // this tick's step.
    const MatchState &m = g.match;
    const bool fight = g.matchSetup.gameLoopMode == kGameLoopFight;
    const bool postStart = MatchIsPostMatchMode() && m.postPhase == 0 && m.postTimer == 1;
    const int pausedByScript = (m.pauseIndex == kPausePause || m.pauseIndex == kPauseSuper) &&
                               m.pauses[m.pauseIndex].pauseBG;
    if ((fight || postStart) && !g.runtime.paused && !pausedByScript && m.slowAcc == 0) BGSetStep(bg);
    const float xScale = Divisor(stage.scaleX), yScale = Divisor(stage.scaleY);
    BGSetScale(bg, scale * xScale, yScale * scale);
    const float f = stage.hires ? 0.5f : 1.0f;
    float bx = f * (c.x / scale) / xScale;
    if (bg->oldVersion) bx = std::trunc(bx);
    const float by = f * (c.y / scale) / yScale;
    BGSetUpdate(bg, bx, by, -(float)c.offsetX / xScale, -(float)c.offsetY / yScale);
  }
  StageZOffset &z = g.stageZOffset;
  // Starts from the base on each call, so the linked layer's offset doesn't pile up from tick to
  // tick.
  z.current = z.base;
  const BGLayer *link = bg && z.linkId != -1 ? BGSetFindLayer(bg, z.linkId) : nullptr;
  if (link)
    z.current = UtilClampToInt(
        z.current + (int64_t)UtilTruncToInt(std::floor((link->posY + (float)c.offsetY) * link->scaleY + c.y + 0.5f)));
}

void StageBackgroundDrawBack() {
  if (!Game) return;
  const GameVars &g = *Game;
  const StageDef &stage = g.stage;
  const Camera &c = g.runtime.camera;
  const float scale = StageScale();
  if (g.stageBG) BGSetDraw(g.stageBG, 0);
  const int black = ScreenMapRGB(0, 0, 0);
  const int width = ScreenTargetWidth, height = ScreenTargetHeight;
  if (c.shakeY > 0 || c.cutBottom < 0) {
    // Rows at the bottom that neither the stage nor its overdraw covers: scale 1, shakeY 8,
    // cutBottom -10 and overdrawLow 10 leave 8 black rows. The top strip is looked at only when
    // the condition above fails.
    const int n = UtilTruncToInt(scale * (float)c.shakeY - (float)c.cutBottom - (float)stage.overdrawLow);
    if (n > 0) ScreenFillRect(0, height - n, width - 1, height - 1, black);
  } else if (c.shakeY < 0 || c.cutTop < 0) {
    const int n = UtilTruncToInt(-scale * (float)c.shakeY - (float)c.cutTop - (float)stage.overdrawHigh);
    if (n > 0) ScreenFillRect(0, 0, width - 1, n - 1, black);
  }
}
