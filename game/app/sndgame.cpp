// Game-side sound: the game's switches, volumes and stereo placement over the
// logical channels of the sound library.
#include "game/app/app.h"

namespace {

int SndGameEnabled() { return Game && Game->sound.soundEnabled; }

}  // namespace

void SndPlayIfEnabled(SndList *list, int group, int number) {
  if (!SndGameEnabled() || !list || group == -1) return;
  SndPlayForOwner(-1, list, group, number);
}

void SndPlayPanned(SndList *list, int group, int number, int x, int volumeOffset) {
  if (!SndGameEnabled() || !list || group == -1) return;
  // The channel is prepared first and replayed last, so volume and pan are set before it sounds.
  int channel = SndPrepareForOwner(-1, list, group, number);
  if (channel < 0) return;
  SndChannelSetVolume(channel, volumeOffset + Game->sound.wavVolume);
  SndChannelSetPan(channel, Game->config.stereoEffects ? SndPanFromX(x) : 0);
  SndChannelReplay(channel);
}

int SndPanFromX(int x) {
  int width = Game ? UtilTruncToInt(Game->config.gameCoord[0]) : 640;
  if (width <= 0) return 0;  // no game space to place the sound in
  int64_t p = (int64_t)x * 320 / width;
  // Positions within 40 of the centre stay unpanned. Taking 40 off the rest avoids a jump at the
  // edge: 41 becomes 1.
  if (p >= -40 && p <= 40) {
    p = 0;
  } else {
    p += p > 0 ? -40 : 40;
  }
  // With a panningWidth of 148 the range is 128, so p passes through unscaled. A range of 0 or
  // less gives centre instead of a bad division.
  int range = (Game ? Game->config.panningWidth : 0) - 20;
  p = range > 0 ? (int64_t)((double)p * 128.0 / range) : 0;
  if (p < -127) p = -127;
  if (p > 127) p = 127;
  return (int)p;
}

int SndPlayerChannelOwner(int channel, const Player *player) {
  if (channel == -1 || !player) return -1;
  int slots = Game ? Game->players.slotCount : 0;
  // Channels step by slotCount, so player numbers below it never share an owner: with 8 slots,
  // player 3 on channel 2 gets 1019.
  return 1000 + player->PlayerNo + channel * slots;
}
