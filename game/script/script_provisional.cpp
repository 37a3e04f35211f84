// Provisional script services: the least that lets expressions answer and
// players leave custom states before the evaluator and the state run land.
// An expression evaluates in its empty and constant forms only; the screen
// position ignores the screen bounds and keeps no cache.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/script/script.h"

void StateClearOwnerContext(Player *player) {
  if (!player) return;
  if (player->CmdSet && player->CmdSet == player->Owner.cmdSet) {
    memset(player->CmdTimers, 0, sizeof player->CmdTimers);
    player->CmdSet = player->Char ? &player->Char->Cmds : nullptr;
  }
  player->Owner = StateOwnerContext{-1, nullptr, nullptr, nullptr};
}

void StateUpdateScreenPos(Player *player) {
  if (!player || !Game) return;
  player->ScreenScale = 1.0f;
  player->ScreenX = (player->PosX + player->DrawOffsetX - CameraGetX()) * player->ScreenScale +
                    Game->config.gameCoord[0] * 0.5f;
  player->ScreenY = (player->PosY + player->DrawOffsetY - CameraGetY()) * player->ScreenScale +
                    (float)Game->stageZOffset.current;
}

// The empty and constant forms need neither the value stack nor triggers. A
// token list runs on the value stack with trigger evaluation, which is not
// here yet: it reports a malformed expression.
int ExprEval(Player *, const Expr *expr, int32_t *intOut, float *floatOut) {
  if (expr->Count == 0) {
    *intOut = 0;
    return kExprEvalInt;
  }
  if (expr->Count != kExprConstant) return kExprEvalMalformed;
  if (expr->Type == kExprInt) {
    *intOut = expr->Value.i;
    return kExprEvalInt;
  }
  if (expr->Type == kExprFloat) {
    *floatOut = expr->Value.f;
    return kExprEvalFloat;
  }
  return kExprEvalMalformed;
}
