// The audio device and the 256 logical channels that borrow the mixer's
// channels while their samples play.
#include "lib/sound/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int32_t SndActive = 0;
// SndOpen sets this last, once the table exists, and SndClose clears it; a second SndOpen and a
// SndClose without an open device both return at once because of it.
int32_t SndAudioOpen = 0;
SndChannel *SndChannels = nullptr;
int32_t SndChannelCount = 0;
int32_t SndMixerChannelCount = 0;
// Multiplies the pan in SndChannelSetPan: 1 keeps the sides, -1 swaps them.
int32_t SndPanDirection = 1;

namespace {

// SndOpen started the audio subsystem itself (start-up normally has it running).
bool gAudioStartedHere = false;

// A logical channel index that a call may act on.
SndChannel *Channel(int channel) {
  if (!SndActive || !SndChannels || channel < 0 || channel >= SndChannelCount) return nullptr;
  return &SndChannels[channel];
}

// The range check comes first because Mix_Playing(-1) counts the playing channels of the whole
// mixer, so a logical channel that holds none (-1) would look busy.
bool MixerPlaying(int mixer) {
  return mixer >= 0 && mixer < SndMixerChannelCount && Mix_Playing(mixer) != 0;
}

void ChannelReset(SndChannel *ch) {
  ch->owner = -1;
  ch->mixerChannel = -1;
  ch->chunk = nullptr;
  ch->volume = 127;
}

void StopAudioSubsystem() {
  if (gAudioStartedHere) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gAudioStartedHere = false;
  }
}

}  // namespace

// ============================================================================
// Device
// ============================================================================

namespace {
// Atomic because the audio thread sets it while the opening thread polls it.
std::atomic<bool> gFirstMixSeen{false};

void NoteFirstMix(void *, Uint8 *, int) { gFirstMixSeen.store(true, std::memory_order_release); }

// SDL's audio thread reads SDL's own settings while it starts, and setting
// the video mode afterwards rewrites them: the opening returns once the
// thread has mixed its first buffer (or after a quarter of a second).
void WaitForFirstMix() {
  // Cleared before the hook goes in: a flag left set by an earlier opening would end the wait at
  // once.
  gFirstMixSeen.store(false, std::memory_order_relaxed);
  Mix_SetPostMix(NoteFirstMix, nullptr);
  for (int waited = 0; waited < 250 && !gFirstMixSeen.load(std::memory_order_acquire); waited++) SDL_Delay(1);
  Mix_SetPostMix(nullptr, nullptr);
}
}  // namespace

// Returns 1 only when this call opened the device; an already open device also gives 0. Each
// failure undoes the steps taken before it.
int SndOpen(int mixerChannels) {
  if (SndAudioOpen) return 0;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
      LibErrorCode = kLibErrorSound;
      std::fprintf(stderr, "Couldn't open audio: %s\n", SDL_GetError());
      return 0;
    }
    gAudioStartedHere = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) < 0) {
    LibErrorCode = kLibErrorSound;
    std::fprintf(stderr, "Couldn't open audio: %s\n", Mix_GetError());
    StopAudioSubsystem();
    return 0;
  }
  WaitForFirstMix();
  // The audio library cannot report a failed channel allocation: the count it
  // is asked for stays small.
  int wanted = mixerChannels < 0 ? 0 : mixerChannels > kSndMixerChannelMax ? kSndMixerChannelMax : mixerChannels;
  SndMixerChannelCount = Mix_AllocateChannels(wanted);
  auto *table = static_cast<SndChannel *>(UtilCalloc(kSndChannelMax, sizeof(SndChannel)));
  if (!table) {
    LibErrorCode = kLibErrorSound;
    Mix_CloseAudio();
    StopAudioSubsystem();
    SndMixerChannelCount = 0;
    return 0;
  }
  // Zeroed memory is not an idle channel: 0 is a valid mixer channel and a valid owner, so both
  // must become -1.
  for (int i = 0; i < kSndChannelMax; i++) ChannelReset(&table[i]);
  SndChannels = table;
  SndChannelCount = kSndChannelMax;
  SndAudioOpen = 1;
  SndActive = 1;
  return 1;
}

void SndClose() {
  if (!SndAudioOpen) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  StopAudioSubsystem();
  std::free(SndChannels);
  SndChannels = nullptr;
  SndAudioOpen = 0;
  SndChannelCount = 0;
  SndMixerChannelCount = 0;
  SndActive = 0;
}

// ============================================================================
// Sample lists
// ============================================================================

SndList *SndListCreate(int capacity) {
  auto *list = static_cast<SndList *>(UtilCalloc(1, sizeof(SndList)));
  if (!list) return nullptr;
  list->samples = TableCreate(capacity < 0 ? 0 : capacity, sizeof(SndSample));
  if (!list->samples) {
    LibOutOfMemory = 1;
    std::free(list);
    return nullptr;
  }
  return list;
}

// The list owns a chunk it has stored, as SndListFree frees it; the caller must not free it too or
// add it to a second list. A full list refuses the sample.
int SndListAdd(SndList *list, Mix_Chunk *chunk, int group, int number) {
  if (!list || !list->samples || !chunk) return 0;
  if (list->samples->count >= list->samples->capacity) return 0;
  SndSample sample{kSndSampleChunk, chunk};
  return TableAdd(list->samples, &sample, group, number) >= 0 ? 1 : 0;
}

void SndListFree(SndList *list) {
  if (!list) return;
  for (auto [slot, sample] : TableUsed<SndSample>(list->samples))
    if (sample->kind == kSndSampleChunk && sample->chunk) Mix_FreeChunk(sample->chunk);
  TableFree(list->samples);
  std::free(list);
}

// ============================================================================
// Channels
// ============================================================================

int SndChannelFindFree() {
  // A channel counts as free as soon as its sample has ended, even if it has not been reaped and
  // still carries its old owner.
  if (!SndActive || !SndChannels) return -1;
  for (int c = 0; c < SndChannelCount; c++) {
    if (!MixerPlaying(SndChannels[c].mixerChannel)) return c;
  }
  return -1;
}

int SndMixerFindFree() {
  if (!SndAudioOpen) return -1;
  for (int m = 0; m < SndMixerChannelCount; m++) {
    if (!Mix_Playing(m)) return m;
  }
  return -1;
}

// Gives back the mixer channels of ended samples. SndChannelPrepare runs this before it looks for
// a free mixer channel, so two logical channels never hold the same one.
void SndChannelsReap() {
  if (!SndActive || !SndChannels) return;
  for (int c = 0; c < SndChannelCount; c++) {
    SndChannel *ch = &SndChannels[c];
    if (ch->mixerChannel >= 0 && !MixerPlaying(ch->mixerChannel)) {
      ch->owner = -1;
      ch->mixerChannel = -1;
      ch->chunk = nullptr;
    }
  }
}

// Returns the mixer channel, not the logical one, or -1. The sample is not started here, and a
// channel that is prepared but silent loses its mixer channel at the next reap, so it must be
// started before another prepare.
int SndChannelPrepare(int channel, SndList *list, int group, int number) {
  SndChannel *ch = Channel(channel);
  if (!ch) return -1;
  SndChannelsReap();
  if (!list || !list->samples) return -1;
  auto *sample = static_cast<SndSample *>(TableFindItem(list->samples, group, number));
  if (!sample) return -1;
  ch->chunk = sample->chunk;
  // After the reap, a mixer channel still held here is one that is playing: it is cut off and
  // reused.
  if (ch->mixerChannel >= 0) {
    Mix_HaltChannel(ch->mixerChannel);
  } else {
    int mixer = SndMixerFindFree();
    if (mixer < 0) return -1;
    ch->mixerChannel = mixer;
  }
  ch->volume = 127;
  // The mixer keeps the volume of the last borrower, so it is set again: 63 is 127 / 2, and 128
  // with 127 is what SndChannelSetPan gives for pan 0.
  Mix_Volume(ch->mixerChannel, 63);
  Mix_SetPanning(ch->mixerChannel, 128, 127);
  return ch->mixerChannel;
}

int SndPlay(int channel, SndList *list, int group, int number) {
  int mixer = SndChannelPrepare(channel, list, group, number);
  if (mixer < 0) return -1;
  auto *sample = static_cast<SndSample *>(TableFindItem(list->samples, group, number));
  // A sample of another kind leaves the channel prepared but silent, and the mixer channel is
  // still returned. The 0 means no repeats.
  if (sample && sample->kind == kSndSampleChunk && sample->chunk) Mix_PlayChannel(mixer, sample->chunk, 0);
  return mixer;
}

// Restarts the sample on the mixer channel still held, or starts one that was only prepared; once
// the channel is reaped it does nothing.
void SndChannelReplay(int channel) {
  SndChannel *ch = Channel(channel);
  if (!ch || ch->mixerChannel < 0 || !ch->chunk) return;
  Mix_PlayChannel(ch->mixerChannel, ch->chunk, 0);
}

void SndChannelStop(int channel) {
  SndChannel *ch = Channel(channel);
  if (!ch) return;
  ch->owner = 0;
  if (ch->mixerChannel >= 0) Mix_HaltChannel(ch->mixerChannel);
}

void SndStopAll() {
  for (int c = 0; c < SndChannelCount; c++) SndChannelStop(c);
}

void SndChannelSetVolume(int channel, int volume) {
  SndChannel *ch = Channel(channel);
  if (!ch) return;
  if (volume < 0) volume = 0;
  if (volume > 255) volume = 255;
  ch->volume = volume;
  // Maps 0..255 to the library's 0..128. Halving alone would end at 127, so 255 is sent to full
  // volume: 254 gives 127, 255 gives 128.
  if (ch->mixerChannel >= 0) Mix_Volume(ch->mixerChannel, volume == 255 ? 128 : volume / 2);
}

void SndChannelSetPan(int channel, int pan) {
  SndChannel *ch = Channel(channel);
  if (!ch) return;
  // Widened to 64 bits so that an extreme pan cannot overflow before it is clamped.
  int64_t p = (int64_t)pan * SndPanDirection + 127;
  // Pan 127 gives 254, raised to 255 so that the left side falls fully silent (0, 255) instead of
  // staying at 1; pan -127 gives 0, the mirror case (255, 0).
  if (p >= 254) p = 255;
  if (p < 0) p = 0;
  if (ch->mixerChannel >= 0) Mix_SetPanning(ch->mixerChannel, (Uint8)(255 - p), (Uint8)p);
}

// Owner -1 marks channels without an owner, so it is never searched for.
int SndChannelFindOwner(int owner) {
  if (!SndActive || !SndChannels || owner == -1) return -1;
  for (int c = 0; c < SndChannelCount; c++) {
    if (SndChannels[c].owner == owner) return c;
  }
  return -1;
}

// An owner's own channel comes first, so its new sample replaces the one it is playing.
int SndChannelForOwner(int owner) {
  int c = SndChannelFindOwner(owner);
  return c >= 0 ? c : SndChannelFindFree();
}

int SndPlayForOwner(int owner, SndList *list, int group, int number) {
  int c = SndChannelForOwner(owner);
  if (c < 0 || SndPlay(c, list, group, number) < 0) return -1;
  // Written after the play, since the reap inside it sets the owner of an ended channel back to
  // -1. The result is the logical channel, unlike that of SndPlay.
  SndChannels[c].owner = owner;
  return c;
}

int SndPrepareForOwner(int owner, SndList *list, int group, int number) {
  int c = SndChannelForOwner(owner);
  if (c < 0 || SndChannelPrepare(c, list, group, number) < 0) return -1;
  SndChannels[c].owner = owner;
  return c;
}

// Here -1 stands for every channel, while SndChannelFindOwner finds nothing for it.
void SndStopOwner(int owner) {
  if (owner == -1) {
    SndStopAll();
    return;
  }
  int c = SndChannelFindOwner(owner);
  if (c >= 0) SndChannelStop(c);
}

// Returns -1 when sound is not active, so test for 1 rather than for nonzero. The mixer is asked
// as well because an owner stays recorded after its sample ends, until the next reap.
int SndOwnerIsPlaying(int owner) {
  if (!SndActive || !SndChannels) return -1;
  if (owner == -1) return 0;
  int c = SndChannelFindOwner(owner);
  if (c < 0) return 0;
  return MixerPlaying(SndChannels[c].mixerChannel) ? 1 : 0;
}
