// The Pause and SuperPause controllers: their blocks, the start of a match
// pause from a block (the match's two pause records and the player's move
// time), and the SuperPause's further effects: the darkening mask, its
// animation, the targets' defence, power, the hit lock and its sound.
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

constexpr int32_t kSuperPauseTime = 30;
constexpr int32_t kSuperPauseAnim = 100;  // the fight screen's super spark

// The words of a player's palette-owner mask that flip to mark every other
// player slot.
constexpr uint32_t kDarkenFlip[5] = {0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};

void PauseDefaults(SCtrlPauseParams *b, int32_t time) {
  for (Expr *e : {&b->time, &b->moveTime, &b->endCmdBufTime, &b->pauseBG}) ExprFree(e);
  ExprSetInt(&b->time, time);
  ExprSetInt(&b->moveTime, 0);
  ExprSetInt(&b->endCmdBufTime, 0);
  ExprSetInt(&b->pauseBG, 1);
}

int ParsePauseKeys(TxtParse *text, SCtrlPauseParams *b, CharDef *def, int32_t time) {
  PauseDefaults(b, time);
  return ParamGetInt("time", text, &b->time, def, time) && ParamGetInt("movetime", text, &b->moveTime, def, 0) &&
         ParamGetInt("endcmdbuftime", text, &b->endCmdBufTime, def, 0) &&
         ParamGetInt("pausebg", text, &b->pauseBG, def, 1);
}

// A value within 0..most, else 0 with the warning.
int32_t Within(Player *player, int32_t v, int32_t most, const char *warning) {
  if (v >= 0 && v <= most) return v;
  WarnPlayer(player, warning);
  return 0;
}

}  // namespace

int SCtrlPauseParse(TxtParse *text, SCtrlPauseParams *b, CharDef *def) {
  return b ? ParsePauseKeys(text, b, def, 0) : 0;
}

int SCtrlSuperPauseParse(TxtParse *text, SCtrlSuperPauseParams *b, CharDef *def) {
  if (!b || !ParsePauseKeys(text, &b->pause, def, kSuperPauseTime)) return 0;
  b->animSource = 1;
  ExprSetInt(&b->anim, kSuperPauseAnim);
  if (!ParamParseAnimRef(TxtParseGetValue(text, "anim"), &b->animSource, def, &b->anim)) return 0;
  ExprSetFloat(&b->posX, 0.0f);
  ExprSetFloat(&b->posY, 0.0f);
  if (const char *pos = TxtParseGetValue(text, "pos")) {
    const char *end = nullptr;
    ParamGetExprList(pos, "ff", def, &end, &b->posX, &b->posY);
    if (!end || *ScriptSkipBlanks(end)) return 0;
  }
  if (!ParamGetInt("darken", text, &b->darken, def, 1)) return 0;
  if (!ParamGetFloat("p2defmul", text, &b->p2DefMul, def, 0.0f)) return 0;
  if (!ParamGetInt("poweradd", text, &b->powerAdd, def, 0)) return 0;
  if (!ParamGetInt("unhittable", text, &b->unhittable, def, 1)) return 0;
  b->soundSource = 1;
  ExprSetInt(&b->soundGroup, -1);
  ExprSetInt(&b->soundNumber, 0);
  return ParamParseSoundRef(TxtParseGetValue(text, "sound"), &b->soundSource, def, &b->soundGroup,
                            &b->soundNumber);
}

void SCtrlPauseFree(SCtrlPauseParams *b) {
  if (!b) return;
  for (Expr *e : {&b->time, &b->moveTime, &b->endCmdBufTime, &b->pauseBG}) ExprFree(e);
}

void SCtrlSuperPauseFree(SCtrlSuperPauseParams *b) {
  if (!b) return;
  SCtrlPauseFree(&b->pause);
  for (Expr *e : {&b->anim, &b->posX, &b->posY, &b->darken, &b->p2DefMul, &b->powerAdd, &b->unhittable,
                  &b->soundGroup, &b->soundNumber})
    ExprFree(e);
}

int SCtrlPauseApply(Player *player, const SCtrlPauseParams *b, int index) {
  if (!player || !b || !Game || (index != kPausePause && index != kPauseSuper)) return 1;
  PauseRecord &r = Game->match.pauses[index];
  int32_t time = ExprEvalInt(player, &b->time, 1);
  if (time < 0) {
    WarnPlayer(player, "set illegal pausetime");
    time = 0;
  }
  r.time = time;
  const int32_t moveTime = Within(player, ExprEvalInt(player, &b->moveTime, 1), r.time, "set illegal pausemovetime");
  (index == kPausePause ? player->PauseMoveTime : player->SuperMoveTime) = moveTime;
  r.pauseBG = ExprEvalInt(player, &b->pauseBG, 1);
  r.endCmdBufTime =
      Within(player, ExprEvalInt(player, &b->endCmdBufTime, 1), r.time, "set illegal endcmdbuftime");
  return 1;
}

namespace {

int ParsePause(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlPauseParse(text, static_cast<SCtrlPauseParams *>(ctrl->Block), def);
}
int ParseSuperPause(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlSuperPauseParse(text, static_cast<SCtrlSuperPauseParams *>(ctrl->Block), def);
}
void FreePause(void *block) {
  SCtrlPauseFree(static_cast<SCtrlPauseParams *>(block));
  std::free(block);
}
void FreeSuperPause(void *block) {
  SCtrlSuperPauseFree(static_cast<SCtrlSuperPauseParams *>(block));
  std::free(block);
}

int RunPause(Player *player, SCtrl *ctrl, StateRelations *) {
  SCtrlPauseApply(player, static_cast<const SCtrlPauseParams *>(ctrl->Block), kPausePause);
  return 0;
}

// The super spark at the block's position, in screen space from where the
// player was last drawn.
void SuperSpark(Player *player, const SCtrlSuperPauseParams *b) {
  const int32_t anim = ExprEvalInt(player, &b->anim, 1);
  if (anim < -1) WarnPlayer(player, "negative spark animno ignored");
  if (anim < 0) return;
  const float posX = PlayerLocalToGame(player, ExprEvalFloat(player, &b->posX));
  const float posY = PlayerLocalToGame(player, ExprEvalFloat(player, &b->posY));
  const double x = ((double)posX - player->DrawOffsetX) * player->Facing * player->ScreenScale + player->ScreenX +
                   CameraGetX();
  const double y = ((double)posY - player->DrawOffsetY) * player->ScreenScale + player->ScreenY + CameraGetY();
  HitSparkCreate(anim, player, UtilTruncToInt(x), UtilTruncToInt(y), b->animSource == 0,
                 player->Facing != 1, 0);
}

// Every target that is not guarding takes its defence divided by the
// block's factor, or by the rules' when the block gives 0 or less. A factor
// of 0 or less leaves the defence as it is.
void TargetDefence(Player *player, const SCtrlSuperPauseParams *b) {
  float m = ExprEvalFloat(player, &b->p2DefMul);
  if (m < 0.0f) WarnPlayer(player, "negative p2defmul for SuperPause");
  if (m <= 0.0f) m = Game->rules.superTargetDefenceMul;
  if (!(m > 0.0f) || m == 1.0f) return;
  for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets))
    if (entry->Target && !entry->Target->Guarding) entry->Target->DefenceMul /= m;
}

int RunSuperPause(Player *player, SCtrl *ctrl, StateRelations *relations) {
  const auto *b = static_cast<const SCtrlSuperPauseParams *>(ctrl->Block);
  if (!Game) return 0;
  SCtrlPauseApply(player, &b->pause, kPauseSuper);
  PauseRecord &r = Game->match.pauses[kPauseSuper];

  if (ExprEvalInt(player, &b->darken, 1) != 0) {
    for (int w = 0; w < 5; w++) r.darkenMask.words[w] = player->PalOwner.words[w] ^ kDarkenFlip[w];
    r.darken = 1;
  } else {
    r.darken = 0;
  }
  if (player->SuperMoveTime < 0 || player->SuperMoveTime > r.time) {
    WarnPlayer(player, "set illegal supermovetime");
    player->SuperMoveTime = 0;
  }

  SuperSpark(player, b);
  TargetDefence(player, b);

  Player *holder = relations && relations->PowerHolder ? relations->PowerHolder : player;
  const int32_t power = holder->PowerRef ? *holder->PowerRef : holder->Power;
  PlayerSetPower(holder, UtilClampToInt((int64_t)power + ExprEvalInt(player, &b->powerAdd, 1)));

  // The hit lock outlasts the pause by a tick (at most to the int range's end).
  const int32_t lockTime = UtilClampToInt((int64_t)r.time + 1);
  if (ExprEvalInt(player, &b->unhittable, 0) != 0 && player->GetHit.HitLockTime < lockTime)
    player->GetHit.HitLockTime = lockTime;

  const int32_t group = ExprEvalInt(player, &b->soundGroup, 1);
  const int32_t number = ExprEvalInt(player, &b->soundNumber, 1);
  // SndPlayPanned measures x from the middle of the screen.
  const int x = UtilAddClamped(UtilTruncToInt(player->ScreenX), -(UtilTruncToInt(Game->config.gameCoord[0]) / 2));
  if (b->soundSource == 0) {
    if (player->Char) SndPlayPanned(player->Char->Sounds, group, number, x, player->Char->Volume);
  } else {
    SndPlayPanned(Game->fightDef.commonSounds, group, number, x, 0);
  }
  return 0;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"pause", 212, (int32_t)sizeof(SCtrlPauseParams), ParsePause, RunPause, FreePause, "\nError parsing Pause"},
    {"superpause", 214, (int32_t)sizeof(SCtrlSuperPauseParams), ParseSuperPause, RunSuperPause, FreeSuperPause,
     "\nError parsing SuperPause"},
};

}  // namespace

const SCtrlFamily SCtrlPauseFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
