// Background music: one library music stream shared by every track, chosen by
// file type (streamed MP3 and Ogg, MIDI, tracker modules, CD track numbers),
// and the music choices definition groups make.
#include "lib/sound/sound.h"

#include "platform/platform.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

BgmGameHooks BgmGame = {};

int32_t BgmStreamAvail = 0;
Mix_Music *BgmStreamMusic = nullptr;
int32_t BgmStreamPaused = 0;
int32_t BgmStreamVolume = 128;
int32_t BgmModActive = 0;
int32_t BgmModVolume = 0;

namespace {

int32_t Setting(const int32_t *value) { return value ? *value : 0; }
bool SoundEnabled() { return Setting(BgmGame.soundEnabled) != 0; }
bool MusicOff() { return !SoundEnabled() || Setting(BgmGame.noMusic) != 0; }
// A track's offset on a configured volume, saturated: the offset is the
// track's definition's.
int TrackVolume(const BgmTrack *track, const int32_t *setting) {
  return UtilClampToInt((int64_t)track->volumeOffset + Setting(setting));
}

void GameError(const char *format, const char *name) {
  if (BgmGame.errorText && BgmGame.errorTextSize > 0) TextFormat(BgmGame.errorText, BgmGame.errorTextSize, format, name);
}

void Log(const char *text) {
  if (BgmGame.log) BgmGame.log(text);
}

// The library's first guess of a file's kind from its name, as it makes it
// when it opens a file itself; the others it tells from their first bytes.
Mix_MusicType LibraryTypeGuess(const char *name) {
  switch (PathFileType(name)) {
    case kFileTypeMp3: return MUS_MP3;
    case kFileTypeMidi: return MUS_MID;
    case kFileTypeOgg: return MUS_OGG;
    default: return MUS_NONE;
  }
}

// Library music from a content path (resolved without regard to case), read
// through a stream we open so the library never sees the name. A file the
// library cannot play is reported in the status log.
Mix_Music *LoadLibraryMusic(const char *name) {
  SDL_RWops *stream = PlatformFileOpenRW(name);
  Mix_Music *music = nullptr;
  const char *why = "file not found";
  if (stream) {
    Mix_SetError("%s", "");
    // The library owns the stream from here, and closes it with the music.
    music = Mix_LoadMUSType_RW(stream, LibraryTypeGuess(name), SDL_TRUE);
    why = Mix_GetError()[0] ? Mix_GetError() : "Unrecognized music format";
  }
  if (!music) {
    char line[kPathMax + 256];
    TextFormat(line, sizeof line, "Cannot play music %s: %s\n", name, why);
    Log(line);
  }
  return music;
}

// Library volume 0..128 to the 0..255 scale of the setters: the smallest value
// that the setters map back to the same library volume.
int LevelOf(int libraryVolume) { return (libraryVolume * 255 + 127) / 128; }

void FreeModule(BgmModule *module) {
  if (!module) return;
  if (module->music) Mix_FreeMusic(module->music);
  std::free(module);
}

// Library pause and resume of a track's kind (the pause flags are the callers').
void LibraryPause(BgmTrack *track) {
  switch (track->kind) {
    case kBgmStream:
      if (!BgmStreamAvail) break;
      SndStreamSetVolume(0);
      Mix_PauseMusic();
      BgmStreamPaused = 1;
      break;
    case kBgmModule:
      if (BgmModActive) Mix_PauseMusic();
      break;
    case kBgmMidi:
      if (SndActive) Mix_PauseMusic();
      break;
    default:
      break;
  }
}

void LibraryResume(BgmTrack *track) {
  switch (track->kind) {
    case kBgmStream:
      if (!BgmStreamAvail) break;
      Mix_ResumeMusic();
      BgmStreamPaused = 0;
      SndStreamSetVolume(TrackVolume(track, BgmGame.mp3Volume));
      break;
    case kBgmModule:
      if (BgmModActive) Mix_ResumeMusic();
      break;
    case kBgmMidi:
      if (SndActive) Mix_ResumeMusic();
      break;
    default:
      break;
  }
}

}  // namespace

// ============================================================================
// Library layer
// ============================================================================

int SndStreamPlay(const char *path, int loop) {
  if (!BgmStreamAvail || !path) return 0;
  SndStreamStop();
  Mix_Music *music = LoadLibraryMusic(path);
  if (!music) return 0;
  BgmStreamMusic = music;
  if (Mix_PlayMusic(music, loop ? -1 : 1) < 0) std::fprintf(stderr, "%s", Mix_GetError());
  return 1;
}

void SndStreamStop() {
  if (BgmStreamAvail && BgmStreamMusic) {
    // Freeing halts the stream when it is the music playing, and only then.
    Mix_FreeMusic(BgmStreamMusic);
    BgmStreamMusic = nullptr;
  }
  BgmStreamPaused = 0;
}

void SndStreamSetVolume(int value) {
  if (value > 255) value = 255;
  const int v = (int)((int64_t)value * 128 / 255);
  if (v < 0) return;
  if (BgmStreamAvail) Mix_VolumeMusic(v);
  BgmStreamVolume = v;
}

BgmModule *SndModLoad(const char *path) {
  if (!BgmModActive || !path) return nullptr;
  Mix_Music *music = LoadLibraryMusic(path);
  if (!music) return nullptr;
  auto *module = static_cast<BgmModule *>(UtilCalloc(1, sizeof(BgmModule)));
  if (!module) {
    Mix_FreeMusic(music);
    return nullptr;
  }
  module->music = music;
  return module;
}

void SndModSetVolume(int value) {
  if (!BgmModActive) return;
  if (value < 0) value = 0;
  if (value > 255) value = 255;
  BgmModVolume = value * 128 / 255;
  Mix_VolumeMusic(BgmModVolume);
}

// ============================================================================
// Tracks
// ============================================================================

int BgmLoad(const char *name, BgmTrack *track, int loop) {
  if (!track || MusicOff()) return 1;
  BgmStop(track);
  track->kind = kBgmNone;
  track->loop = loop;
  if (!name || !*name) return 1;
  switch (PathFileType(name)) {
    case kFileTypeMp3:
    case kFileTypeOgg:
      if (Setting(BgmGame.playMp3)) {
        SndStreamSetVolume(TrackVolume(track, BgmGame.mp3Volume));
        if (SndStreamPlay(name, loop)) {
          track->kind = kBgmStream;
          TextCopy(track->fileName, sizeof track->fileName, name);
        }
      }
      break;
    case kFileTypeMidi:
      if (Setting(BgmGame.playMidi)) {
        track->music = LoadLibraryMusic(name);
        if (track->music) {
          track->kind = kBgmMidi;
          TextCopy(track->fileName, sizeof track->fileName, name);
        }
      }
      break;
    case kFileTypeModule:
      if (Setting(BgmGame.playMod)) {
        if (SndAudioOpen) {
          BgmModActive = 1;
          BgmModVolume = 64;
          Mix_VolumeMusic(64);
          track->module = SndModLoad(name);
          if (track->module) {
            track->kind = kBgmModule;
            SndModSetVolume(TrackVolume(track, BgmGame.modVolume));
            TextCopy(track->fileName, sizeof track->fileName, name);
          } else {
            BgmModActive = 0;  // nothing was loaded
          }
        } else if (BgmGame.debugNote) {
          BgmGame.debugNote("Warning: could not allocate mod voices\n");
        }
      }
      break;
    case kFileTypeCdTrack:  // recorded but not played
      if (Setting(BgmGame.playCda)) {
        long number = std::strtol(name, nullptr, 10);
        if (number >= 0 && number <= INT32_MAX) {
          track->kind = kBgmCd;
          track->cdTrack = (int32_t)number;
        }
      }
      break;
    default:
      GameError("Music file not supported: %s", name);
      return 0;
  }
  return 1;
}

void BgmStart(BgmTrack *track) {
  if (!track || !SoundEnabled()) return;
  if (track->kind == kBgmMidi && SndActive && track->music) {
    Mix_PlayMusic(track->music, -1);
  } else if (track->kind == kBgmModule && BgmModActive && track->module && track->module->music) {
    Mix_PlayMusic(track->module->music, -1);
    Mix_VolumeMusic(BgmModVolume);
  }
  if (track->kind != kBgmCd) track->playing = 1;
}

int BgmPlay(BgmTrack *track, const char *name, int loop) {
  if (!track || MusicOff()) return 1;
  if (!name || !*name) {
    BgmStop(track);
    return 1;
  }
  if (track->playing && StrEqualNoCase(track->fileName, name) && track->loop && loop) return 1;
  track->volumeOffset = 0;
  if (!BgmLoad(name, track, loop)) {
    GameError("Error loading BGM: %s", name);
    return 0;
  }
  BgmStart(track);
  return 1;
}

void BgmStop(BgmTrack *track) {
  if (!track || !SoundEnabled()) return;
  switch (track->kind) {
    case kBgmMidi:
      if (track->music) Mix_FreeMusic(track->music);
      break;
    case kBgmModule:
      FreeModule(track->module);
      BgmModActive = 0;
      break;
    case kBgmStream:
      SndStreamStop();
      break;
    default:
      break;
  }
  int32_t offset = track->volumeOffset;
  std::memset(track, 0, sizeof *track);
  track->volumeOffset = offset;
}

void BgmPause(BgmTrack *track) {
  if (!track || !SoundEnabled() || track->paused) return;
  if (!track->defocusPaused) LibraryPause(track);
  track->paused = 1;
}

void BgmResume(BgmTrack *track) {
  if (!track || !SoundEnabled() || !track->paused) return;
  track->paused = 0;
  if (!track->defocusPaused) LibraryResume(track);
}

void BgmPauseDefocus(BgmTrack *track) {
  if (!track || !SoundEnabled() || track->defocusPaused) return;
  if (!track->paused) LibraryPause(track);
  track->defocusPaused = 1;
}

void BgmResumeDefocus(BgmTrack *track) {
  if (!track || !SoundEnabled() || !track->defocusPaused) return;
  track->defocusPaused = 0;
  if (!track->paused) LibraryResume(track);
}

int BgmGetVolume(BgmTrack *track) {
  if (!track) return 0;
  switch (track->kind) {
    case kBgmMidi:
      return Setting(BgmGame.midiVolume);
    case kBgmModule:
      return BgmModActive ? LevelOf(BgmModVolume) : 0;
    case kBgmStream:
      return BgmStreamAvail ? LevelOf(BgmStreamVolume) : 0;
    default:
      return 0;
  }
}

void BgmSetVolume(BgmTrack *track, int value) {
  if (!track) return;
  switch (track->kind) {
    case kBgmMidi:
      if (BgmGame.midiVolume) *BgmGame.midiVolume = value;
      break;
    case kBgmModule:
      SndModSetVolume(value);
      break;
    case kBgmStream:
      SndStreamSetVolume(value);
      break;
    default:
      break;
  }
}

void BgmPausedFadeStep(BgmTrack *track) {
  if (!track || !SoundEnabled() || track->kind != kBgmStream || !(track->paused || track->defocusPaused)) return;
  if (!BgmStreamAvail || BgmStreamVolume <= 0) return;
  // The step works on the setter's own scale and always ends in silence.
  int next = LevelOf(BgmStreamVolume) * 10 / 11 - 4;
  SndStreamSetVolume(next < 0 ? 0 : next);
}

int BgmPlayMain(const char *name, int loop) { return BgmPlay(BgmGame.mainTrack, name, loop); }

void BgmStopMain() { BgmStop(BgmGame.mainTrack); }

// ============================================================================
// Music choices of definition groups: a file name key and its ".loop" key
// ============================================================================

int BgmEntryRead(TxtParse *text, const char *key, BgmEntry *entry) {
  if (!entry) return 0;
  entry->fileName[0] = 0;
  entry->loop = 1;
  if (!text || !key) return 0;
  const char *value = TxtParseGetValue(text, key);
  if (!value || !*value) return 0;
  TextCopy(entry->fileName, sizeof entry->fileName, value);
  char loopKey[kPathMax];
  if (TextFormat(loopKey, sizeof loopKey, "%s.loop", key)) TxtParseGetInt(text, loopKey, &entry->loop);
  return 1;
}
