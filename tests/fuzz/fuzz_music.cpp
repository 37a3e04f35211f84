// Music files from untrusted content, loaded as the engine loads them: the
// bytes become a file of one of the music types, and a track loads, starts,
// pauses, resumes and stops it through the audio library, which reads the
// file's headers (a whole tracker module). The audio device stays paused, so
// nothing is mixed on the library's thread and every run reads the same.
// Byte 0 picks the type, byte 1 the looping and whether the rest is the file
// itself or is laid over a model song of that type at the offset bytes 2-3
// give. Ogg pages get their checksums put right, so changes reach the decoder
// instead of being dropped with the page.
#include "lib/sound/sound.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/sound_fixtures.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Type {
  const char *extension;
  Bytes (*model)();
};

Bytes Mp3Model() { return Mp3SilenceImage(4); }

const Type kTypes[] = {{"mid", MidiImage}, {"mod", ModImage}, {"s3m", ModImage}, {"xm", ModImage},
                       {"ogg", OggVorbisImage}, {"mp3", Mp3Model}};
constexpr int kTypeCount = (int)(sizeof kTypes / sizeof kTypes[0]);

const Bytes &Model(int type) {
  static std::vector<Bytes> models;
  if (models.empty())
    for (const Type &t : kTypes) models.push_back(t.model());
  return models[(size_t)type];
}

// The library takes a file for MIDI by its first bytes, whatever its name says.
bool LooksLikeMidi(const Bytes &file) {
  return file.size() >= 4 && (std::memcmp(file.data(), "MThd", 4) == 0 || std::memcmp(file.data(), "RIFF", 4) == 0);
}

int32_t gOn = 1, gOff = 0, gVolume = 200, gMidiVolume = 100;
char gErrorText[256];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!SndOpen(8)) std::abort();
  SDL_PauseAudio(1);
  BgmStreamAvail = 1;
  BgmGame = BgmGameHooks{};
  BgmGame.soundEnabled = BgmGame.playMp3 = BgmGame.playMidi = BgmGame.playMod = BgmGame.playCda = &gOn;
  BgmGame.noMusic = &gOff;
  BgmGame.mp3Volume = BgmGame.modVolume = &gVolume;
  BgmGame.midiVolume = &gMidiVolume;
  BgmGame.errorText = gErrorText;
  BgmGame.errorTextSize = sizeof gErrorText;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const int type = data[0] % kTypeCount;
  const bool overlay = data[1] & 1, loop = data[1] & 2;
  Bytes file;
  if (overlay) {
    file = Model(type);
    const size_t at = (size_t)(data[2] | data[3] << 8) % file.size();
    for (size_t i = 4; i < size && at + i - 4 < file.size(); ++i) file[at + i - 4] = data[i];
  } else {
    file.assign(data + 4, data + size);
  }
  if (!std::strcmp(kTypes[type].extension, "ogg")) OggFixChecksums(file);
  // The name differs from the file's in case, as content written on Windows may.
  if (!BytesWriteFile(std::string("song.") + kTypes[type].extension, file)) std::abort();
  const std::string asked = std::string("SONG.") + kTypes[type].extension;

  BgmTrack track{};
  {
    AudioLibraryLeakScope libraryLeaks(type == 0 || LooksLikeMidi(file) || file.size() < 12);
    BgmPlay(&track, asked.c_str(), loop);
    BgmPause(&track);
    BgmResume(&track);
    BgmSetVolume(&track, 90);
    BgmStop(&track);
  }
  return 0;
}
