// The EnvShake controller: its five keys under an optional prefix (a hit
// definition keeps two shakes in the same form), the evaluation into a
// shake record, and its registration. FallEnvShake has no block.
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

constexpr float kFreqDefault = 60.0f;
constexpr int32_t kAmplDefault = -4;
constexpr float kZeroFreq = 0.001f;      // a frequency of 0 becomes this
constexpr float kQuarterTurn = 90.0f;    // the phase a fast shake without a phase key starts at

// The coordinate scale of the character whose states player runs.
float OwnerScale(const Player *player) {
  if (!player) return 1.0f;
  const Player *owner = player;
  if (const Player *ownerPlayer = StateInCustom(player) ? PlayerAt(player->Owner.ownerNo) : nullptr)
    owner = ownerPlayer;
  return owner->Char ? owner->Char->Coord.scaleX : 1.0f;
}

}  // namespace

int SCtrlEnvShakeParse(const char *prefix, TxtParse *text, SCtrlEnvShakeParams *b, CharDef *def) {
  if (!b) return 0;
  const std::string p = prefix ? prefix : "";
  if (!ParamGetInt((p + "time").c_str(), text, &b->time, def, 0)) return 0;
  if (!ParamGetInt((p + "dir").c_str(), text, &b->dir, def, 0)) return 0;
  if (!ParamGetInt((p + "ampl").c_str(), text, &b->ampl, def, kAmplDefault)) return 0;
  if (!ParamGetFloat((p + "freq").c_str(), text, &b->freq, def, kFreqDefault)) return 0;
  if (!ParamGetFloat((p + "phase").c_str(), text, &b->phase, def, 0.0f)) return 0;
  b->phaseDefaulted = TxtParseGetValue(text, (p + "phase").c_str()) ? 0 : 1;
  return 1;
}

int SCtrlEnvShakeApply(Player *player, const SCtrlEnvShakeParams *b, EnvShakeState *shake) {
  *shake = EnvShakeState{};
  shake->duration = ExprEvalInt(player, &b->time, 1);
  shake->ampl = ExprEvalFloat(player, &b->ampl) * OwnerScale(player);
  shake->phase = ExprEvalFloat(player, &b->phase);
  float freq = ExprEvalFloat(player, &b->freq);
  if (freq == 0.0f) freq = kZeroFreq;
  if (freq < 0.0f) {
    WarnPlayer(player, "negative freq for EnvShake");
    freq = -freq;
  }
  shake->freq = freq;
  shake->elapsed = 0;
  if (b->phaseDefaulted && freq >= kQuarterTurn) shake->phase = kQuarterTurn;
  return 1;
}

void SCtrlEnvShakeFree(SCtrlEnvShakeParams *b) {
  if (!b) return;
  for (Expr *e : {&b->time, &b->dir, &b->freq, &b->ampl, &b->phase}) ExprFree(e);
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlEnvShakeParse("", text, static_cast<SCtrlEnvShakeParams *>(ctrl->Block), def);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlEnvShakeParams, SCtrlEnvShakeFree>;

// The shake replaces the match's running one.
int RunEnvShake(Player *player, SCtrl *ctrl, StateRelations *) {
  if (Game) SCtrlEnvShakeApply(player, static_cast<const SCtrlEnvShakeParams *>(ctrl->Block), &Game->runtime.shake);
  return 0;
}

// The shake a fall stored replaces the running one once: its time is used up.
int RunFallEnvShake(Player *player, SCtrl *, StateRelations *) {
  EnvShakeState &fall = player->GetHit.FallEnvShake;
  if (!Game || fall.duration <= 0) return 0;
  Game->runtime.shake = fall;
  fall.duration = 0;
  return 0;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"envshake", 200, (int32_t)sizeof(SCtrlEnvShakeParams), ParseBlock, RunEnvShake, FreeBlock,
     "\nError parsing EnvShake"},
    {"fallenvshake", 201, 0, nullptr, RunFallEnvShake, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlEnvShakeFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
