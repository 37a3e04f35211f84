// Sound library: the audio device with its sample lists and logical channels,
// sound archives and WAV samples, background music, and sound references.
//
// Index of this file:
//   Audio device, sample lists and logical channels
//   Sound archives and WAV samples
//   Music
//   Sound references
#ifndef KORVA_LIB_SOUND_SOUND_H
#define KORVA_LIB_SOUND_SOUND_H

#include "lib/core/core.h"

// ============================================================================
// Audio device, sample lists and logical channels
// ============================================================================

struct Mix_Chunk;
struct _Mix_Music;  // the audio library's music handle (Mix_Music)

constexpr int kSndChannelMax = 256;
// Mixer channels SndOpen allocates at most: a logical channel borrows one at a
// time, so more would never play.
constexpr int kSndMixerChannelMax = kSndChannelMax;

// One logical channel. Owner ids in use are -1 (anonymous) or 1000 and up.
struct SndChannel {
  int32_t owner;         // -1 none (freed by a reap), 0 after a stop, else the owner id
  int32_t mixerChannel;  // the borrowed mixer channel, -1 when none
  Mix_Chunk *chunk;      // the chunk last prepared on this channel (owned by its list)
  int32_t volume;        // last volume set, 0..255
};

enum { kSndSampleChunk = 1 };

struct SndSample {
  int32_t kind;  // kSndSampleChunk, the only kind
  Mix_Chunk *chunk;
};

// Samples keyed (group, number). The list owns its chunks.
struct SndList {
  Table *samples;  // of SndSample
};

extern int32_t SndActive;             // 1 while sound may play; else every channel call is a no-op
extern int32_t SndAudioOpen;          // the audio device is open
extern SndChannel *SndChannels;       // kSndChannelMax entries while open, null when closed
extern int32_t SndChannelCount;       // 256 while open, 0 when closed
extern int32_t SndMixerChannelCount;  // mixer channels the audio library allocated
extern int32_t SndPanDirection;       // 1, or -1 for reversed stereo; multiplies every pan

// Opens the device (44,100 Hz, signed 16-bit, stereo, 1,024-sample chunks) with
// the given number of mixer channels, held to 0..kSndMixerChannelMax. 1, or 0
// when already open or it fails (LibErrorCode kLibErrorSound; the library's
// reason on standard error).
int SndOpen(int mixerChannels);
void SndClose();

SndList *SndListCreate(int capacity);  // null when out of memory (LibOutOfMemory)
// 1 when stored (the chunk then belongs to the list), 0 when the list is full.
int SndListAdd(SndList *list, Mix_Chunk *chunk, int group, int number);
void SndListFree(SndList *list);  // frees every chunk; null is ignored

// Channel calls take a logical channel 0..255; any other index does nothing
// (or gives -1). All do nothing (or give -1) while SndActive is 0.
int SndChannelFindFree();   // first channel without a playing mixer channel, or -1
int SndMixerFindFree();     // first mixer channel not playing, or -1
void SndChannelsReap();     // channels whose sound ended lose owner (-1), mixer channel and chunk
// Readies a channel for a sample without starting it (volume 127, pan 0). The
// mixer channel, or -1 (sample absent, no mixer channel free).
int SndChannelPrepare(int channel, SndList *list, int group, int number);
int SndPlay(int channel, SndList *list, int group, int number);  // prepare and start once; mixer channel or -1
void SndChannelReplay(int channel);  // start the channel's chunk once on its mixer channel
void SndChannelStop(int channel);    // owner 0, mixer channel halted (kept until the next reap)
void SndStopAll();
void SndChannelSetVolume(int channel, int volume);  // 0..255, clamped; library volume 128 for 255, else volume / 2
void SndChannelSetPan(int channel, int pan);        // -127 left .. 127 right; not stored
int SndChannelFindOwner(int owner);  // channel of the owner; -1 when none, for owner -1 or sound off
int SndChannelForOwner(int owner);   // the owner's channel, else a free one; -1 when none
// Plays on the owner's channel (cutting its last sound) or a free one and marks
// the channel with the owner (-1 anonymous). The channel, or -1 (owner untouched).
int SndPlayForOwner(int owner, SndList *list, int group, int number);
// The same without starting: the caller sets volume and pan, then SndChannelReplay.
int SndPrepareForOwner(int owner, SndList *list, int group, int number);
void SndStopOwner(int owner);    // -1 stops every channel
int SndOwnerIsPlaying(int owner);  // 1 playing, 0 not (also owner -1), -1 when sound is off

// ============================================================================
// Sound archives and WAV samples
// ============================================================================

extern int32_t SndBufferedRead;  // read sound files whole into memory first

// A .wav file gives a list of one sample keyed (0, 0), a .snd file a sound
// archive; any other type, or any failure, gives null.
SndList *SndLoad(const char *path);
// Reads an archive at the stream's position; on success the stream is put back
// there. Null on any failure (every chunk already loaded is freed).
SndList *SndLoadArchive(KFstream *stream);
// One WAV image at the stream's position, rebuilt once when the library refuses
// it. The chunk or null; the position is restored. Zip-member streams give null,
// and so do samples the library cannot convert sensibly: a rate outside
// 1,000..384,000 Hz, or over 128 MB in the device's format.
Mix_Chunk *SndLoadWav(KFstream *stream);
// A copy of the RIFF WAVE image at the stream's position keeping only the
// "fmt ", "data", "fact" and "list" chunks, as an owned memory stream; null when
// the image is malformed. The position is restored.
KFstream *SndWavRepack(KFstream *stream);

// ============================================================================
// Music
// ============================================================================

enum { kBgmNone = 0, kBgmMidi = 1, kBgmModule = 2, kBgmStream = 3, kBgmCd = 4 };

struct BgmModule {
  _Mix_Music *music;
};

// One music slot: the game's main track, or a stage's.
struct BgmTrack {
  int32_t kind;          // kBgm...
  _Mix_Music *music;     // kind 1
  BgmModule *module;     // kind 2
  int32_t cdTrack;       // kind 4
  int32_t paused;        // the engine pause (BgmPause / BgmResume)
  int32_t volumeOffset;  // added to the kind's configured volume on load and resume (0..255 scale)
  int32_t playing;       // started (every kind but 4), until BgmStop
  int32_t loop;
  char fileName[kPathMax];  // empty for kind 4
  int32_t defocusPaused;    // the lost-focus pause (BgmPauseDefocus / BgmResumeDefocus)
};

// A music choice read from a definition group.
struct BgmEntry {
  char fileName[kPathMax];  // empty = no music
  int32_t loop;             // default 1
};

// What the music player reads of the game's state. The shell points these at
// its own settings at start-up; a null pointer reads as 0 (so with nothing set,
// sound counts as disabled and every music call is a no-op).
struct BgmGameHooks {
  int32_t *soundEnabled;
  int32_t *noMusic;
  int32_t *playMp3, *playMidi, *playMod, *playCda;
  int32_t *mp3Volume, *modVolume, *midiVolume;  // 0..255 scale; BgmSetVolume writes midiVolume
  char *errorText;       // the game error text ("Error loading BGM: %s" ...)
  size_t errorTextSize;
  void (*debugNote)(const char *text);  // append to the game's debug clipboard
  void (*log)(const char *text);        // write to the status log
  BgmTrack *mainTrack;                  // the game's main track (BgmPlayMain, BgmStopMain)
};
extern BgmGameHooks BgmGame;

extern int32_t BgmStreamAvail;           // streamed music may play
extern _Mix_Music *BgmStreamMusic;       // the streamed music loaded, or null
extern int32_t BgmStreamPaused;
extern int32_t BgmStreamVolume;          // library volume of the stream, 0..128
extern int32_t BgmModActive;             // a module is loaded
extern int32_t BgmModVolume;             // library volume of modules, 0..128

// Streams a music file (endless when loop is set). 1, or 0 when streaming is
// not available or the file does not load.
int SndStreamPlay(const char *path, int loop);
void SndStreamStop();
void SndStreamSetVolume(int value);  // 0..255 scale (above 255 counts as 255)
BgmModule *SndModLoad(const char *path);  // null when no module is active or it does not load
void SndModSetVolume(int value);          // 0..255 scale, when a module is active

// 1 when the key has a non-empty value; the loop flag from "<key>.loop".
int BgmEntryRead(TxtParse *text, const char *key, BgmEntry *entry);
// Loads by file type. 0 only for a type that is not music ("Music file not
// supported: %s" in the game error text); 1 also when nothing could be loaded.
int BgmLoad(const char *name, BgmTrack *track, int loop);
void BgmStart(BgmTrack *track);
// Plays a music name on the track (an empty name stops it; the same looping
// file keeps playing). 1, or 0 with "Error loading BGM: %s" in the game error text.
int BgmPlay(BgmTrack *track, const char *name, int loop);
void BgmStop(BgmTrack *track);  // frees the music; keeps the volume offset
// Two pause flags: the music sounds again only when both are clear.
void BgmPause(BgmTrack *track);
void BgmResume(BgmTrack *track);
void BgmPauseDefocus(BgmTrack *track);
void BgmResumeDefocus(BgmTrack *track);
// Volume of the track's kind on the 0..255 scale that BgmSetVolume takes.
int BgmGetVolume(BgmTrack *track);
void BgmSetVolume(BgmTrack *track, int value);
void BgmPausedFadeStep(BgmTrack *track);  // once per frame: fades a paused stream whose volume was raised
int BgmPlayMain(const char *name, int loop);  // BgmPlay on BgmGame.mainTrack
void BgmStopMain();

// ============================================================================
// Sound references
// ============================================================================

// A sample named by a definition text; group -1 names none.
struct SndPair {
  int32_t group;
  int32_t number;
};

// Reads "group,number" of key: the group is set to -1 first. The number of values read.
int SndPairRead(TxtParse *text, const char *key, int *group, int *number);
inline int SndPairRead(TxtParse *text, const char *key, SndPair *pair) {
  return SndPairRead(text, key, &pair->group, &pair->number);
}

#endif
