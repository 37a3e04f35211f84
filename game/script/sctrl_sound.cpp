// Sound controllers: PlaySnd's block (a sample of the character's own sounds
// or the fight screen's common ones, on one of the player's 32 channels, its
// volume and stereo place from the player's position), and StopSnd and SndPan
// on the generic slots. Main thread only for the runs.
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

SCtrlSoundCalls SCtrlSoundHook = {SndOwnerIsPlaying, SndPrepareForOwner, SndChannelSetVolume, SndChannelSetPan,
                                  SndChannelReplay,  SndStopOwner,       SndChannelFindOwner};

namespace {

constexpr int kPlayerChannels = 32;  // numbered channels of one player, 0..31

// Every expression of the block, in field order.
template <typename F>
void EachExpr(SCtrlPlaySndParams *b, F f) {
  Expr *all[] = {&b->channel, &b->group,   &b->number, &b->volume,
                 &b->lowPriority, &b->freqMul, &b->loop, &b->pan};
  for (Expr *e : all) f(e);
}

// The key compiled into expr when present; an absent key keeps it.
bool CompileKey(TxtParse *text, const char *key, Expr *expr, CharDef *def, int expected) {
  const char *value = TxtParseGetValue(text, key);
  return !value || ExprCompile(value, expr, def, nullptr, expected);
}

}  // namespace

int SCtrlPlaySndParse(TxtParse *text, SCtrlPlaySndParams *b, CharDef *def) {
  if (!text || !b) return 0;
  const char *value = TxtParseGetValue(text, "value");
  if (!value) return 0;
  ExprSetInt(&b->channel, -1);
  ExprSetFloat(&b->freqMul, 1.0f);
  int source = 0;
  if (!ParamParseSoundRef(value, &source, def, &b->group, &b->number)) return 0;
  b->source = source;
  if (!CompileKey(text, "volume", &b->volume, def, kExprExpectInt) ||
      !CompileKey(text, "channel", &b->channel, def, kExprExpectInt) ||
      !CompileKey(text, "lowpriority", &b->lowPriority, def, kExprExpectInt) ||
      !CompileKey(text, "freqmul", &b->freqMul, def, kExprExpectFloat) ||
      !CompileKey(text, "loop", &b->loop, def, kExprExpectInt))
    return 0;
  if (TxtParseGetValue(text, "abspan")) {
    b->absPan = 1;
    return CompileKey(text, "abspan", &b->pan, def, kExprExpectInt);
  }
  return CompileKey(text, "pan", &b->pan, def, kExprExpectInt);
}

void SCtrlPlaySndApply(const SCtrlPlaySndParams *b, Player *p) {
  if (!b || !p) return;
  // Every expression runs first, so its assignments happen with sound off too.
  int32_t channel = ExprEvalInt(p, &b->channel, 1);
  int32_t group = ExprEvalInt(p, &b->group, 1);
  int32_t number = ExprEvalInt(p, &b->number, 1);
  const int32_t volume = ExprEvalInt(p, &b->volume, 1);
  const int32_t lowPriority = ExprEvalInt(p, &b->lowPriority, 1);
  const float freqMul = ExprEvalFloat(p, &b->freqMul);
  ExprEvalInt(p, &b->loop, 1);  // every sample plays once
  const int32_t pan = ExprEvalInt(p, &b->pan, 1);

  if (!Game || !Game->sound.soundEnabled) return;
  SndList *list = b->source == 1 ? Game->fightDef.commonSounds : p->Char ? p->Char->Sounds : nullptr;
  if (!list) return;
  if (channel < -1 || channel >= kPlayerChannels) {
    WarnPlayer(p, "Illegal playsnd channel.");
    channel = -1;
  }
  const int owner = SndPlayerChannelOwner(channel, p);
  if (lowPriority != 0 && owner != -1 && SCtrlSoundHook.ownerIsPlaying(owner) > 0) return;
  if (group < -1) {
    WarnPlayer(p, "Illegal playsnd groupno.");
    group = -1;
  }
  if (number < -1) {
    WarnPlayer(p, "Illegal playsnd sndno.");
    number = -1;
  }
  // Group -1 is no sound: the owner's channel keeps what it plays.
  if (group == -1) return;
  const int played = SCtrlSoundHook.prepareForOwner(owner, list, group, number);
  if (played < 0) return;

  const int64_t offset = (int64_t)p->Facing * pan;
  const int position = b->absPan ? UtilClampToInt(offset)
                                 : UtilTruncToInt((double)(p->PosX - CameraGetX()) + (double)offset);
  const int stereo = Game->config.stereoEffects ? SndPanFromX(position) : 0;
  int64_t level = (int64_t)volume + Game->sound.wavVolume;
  if (b->source != 1 && p->Char) level += p->Char->Volume;
  if (freqMul <= 0.0f) WarnPlayer(p, "Non-positive freqmul.");
  SCtrlSoundHook.setVolume(played, UtilClampToInt(level));
  SCtrlSoundHook.setPan(played, stereo);
  SCtrlSoundHook.replay(played);
}

void SCtrlPlaySndFree(SCtrlPlaySndParams *b) {
  if (b) EachExpr(b, [](Expr *e) { ExprFree(e); });
}

namespace {

int ParsePlaySnd(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlPlaySndParse(text, static_cast<SCtrlPlaySndParams *>(ctrl->Block), def);
}

int RunPlaySnd(Player *p, SCtrl *ctrl, StateRelations *) {
  SCtrlPlaySndApply(static_cast<const SCtrlPlaySndParams *>(ctrl->Block), p);
  return 0;
}

void FreePlaySnd(void *block) {
  SCtrlPlaySndFree(static_cast<SCtrlPlaySndParams *>(block));
  std::free(block);
}

// StopSnd and SndPan name a channel or fail with their own text.
int RequireChannel(TxtParse *text) {
  if (TxtParseGetValue(text, "channel")) return 1;
  TextCopy(GameErrorText(), kErrorTextSize, "Missing channel parameter");
  return 0;
}

const SCtrlKeyRow kStopSndKeys[] = {{"channel", 0, kExprExpectInt, 1, 0}};

int ParseStopSnd(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return RequireChannel(text) && SCtrlReadKeys(text, ctrl, def, kStopSndKeys);
}

int RunStopSnd(Player *p, SCtrl *ctrl, StateRelations *) {
  const int32_t channel = SCtrlInt(p, ctrl, 0);
  if (channel < -1 || channel >= kPlayerChannels) {
    WarnPlayerF(p, "stopped illegal channel number %i", channel);
    return 0;
  }
  SCtrlSoundHook.stopOwner(channel == -1 ? -1 : SndPlayerChannelOwner(channel, p));
  return 0;
}

// Slot 1 the pan, slot 2 whether it is absolute. With both keys "pan" is
// read, still as an absolute pan.
const SCtrlKeyRow kSndPanKeys[] = {{"channel", 0, kExprExpectInt, 1, 0}, {"abspan", 2, kExprExpectInt, 0, 0, kSCtrlKeyPresent}};

int ParseSndPan(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  if (!RequireChannel(text) || !SCtrlReadKeys(text, ctrl, def, kSndPanKeys)) return 0;
  const char *key = TxtParseGetValue(text, "pan") ? "pan" : "abspan";
  return ParamGetInt(key, text, &ctrl->Params[1], def, 0);
}

int RunSndPan(Player *p, SCtrl *ctrl, StateRelations *) {
  const int32_t channel = SCtrlInt(p, ctrl, 0);
  const int32_t pan = SCtrlInt(p, ctrl, 1);
  const int32_t absolute = SCtrlInt(p, ctrl, 2);
  if (channel < 0 || channel >= kPlayerChannels) {
    WarnPlayerF(p, "attemted to pan illegal channel number %i", channel);
    return 0;
  }
  const int logical = SCtrlSoundHook.findOwner(SndPlayerChannelOwner(channel, p));
  if (logical < 0) return 0;
  const int offset = UtilTruncToInt((double)PlayerLocalToGame(p, (float)pan) * p->Facing);
  const int x = absolute ? offset : UtilTruncToInt((double)(p->PosX - CameraGetX()) + offset);
  SCtrlSoundHook.setPan(logical, SndPanFromX(x));
  return 0;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"playsnd", 34, (int32_t)sizeof(SCtrlPlaySndParams), ParsePlaySnd, RunPlaySnd, FreePlaySnd,
     "\nError parsing PlaySnd"},
    {"stopsnd", 35, 0, ParseStopSnd, RunStopSnd, nullptr, nullptr},
    {"sndpan", 36, 0, ParseSndPan, RunSndPan, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlSoundFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
