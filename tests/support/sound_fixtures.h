// Fixture writers for the sound tests, fuzz seeds and the demo-game generator:
// WAV images chunk by chunk, sound archives, and tiny tracker-module, MIDI,
// MP3 and Ogg Vorbis songs; and the scope that keeps the audio library's own
// leaks out of the leak reports.
#ifndef KORVA_TESTS_SUPPORT_SOUND_FIXTURES_H
#define KORVA_TESTS_SUPPORT_SOUND_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void BytesPutLE32(Bytes &bytes, size_t offset, uint32_t value);
void BytesAppendLE32(Bytes &bytes, uint32_t value);
void BytesAppendLE16(Bytes &bytes, uint16_t value);
bool BytesWriteFile(const std::string &path, const Bytes &bytes);  // true when written whole

// One RIFF chunk: a four-character code and its data (padded to even on output).
struct WavChunk {
  std::string code;
  Bytes data;
};

WavChunk WavFormatChunk(int rate, int channels, int bits);  // PCM "fmt "
WavChunk WavDataChunk(const std::vector<int16_t> &samples);  // 16-bit "data"
// A square wave of the given frames, the same on every channel.
std::vector<int16_t> WavSquare(int rate, int channels, int frames, int amplitude, int frequency);
// A RIFF WAVE image of the chunks in order. riffSizeDelta is added to the
// correct RIFF size (to make it wrong).
Bytes WavImage(const std::vector<WavChunk> &chunks, int64_t riffSizeDelta = 0);
// A plain 16-bit PCM image: format, then data.
Bytes WavPcm16(int rate, int channels, const std::vector<int16_t> &samples);

// One sample of a sound archive.
struct SndArchiveEntry {
  uint32_t group;
  uint32_t number;
  Bytes wav;
};

// A sound archive holding the entries; with reversed set the sample headers
// are stored last first, so every next offset points backwards.
Bytes SndArchiveImage(const std::vector<SndArchiveEntry> &entries, bool reversed = false);

// A 4-channel tracker module ("M.K.") with one looping square-wave sample
// playing a few notes.
Bytes ModImage();
// A standard MIDI file (format 0) playing a few notes on a piano.
Bytes MidiImage();
// An MP3 stream of silent MPEG-1 layer III frames (44,100 Hz, 128 kbit/s,
// stereo) after an ID3v2 tag naming its title.
Bytes Mp3SilenceImage(int frames);
// An Ogg Vorbis stream of a short mono tone (11,025 Hz), encoded here.
Bytes OggVorbisImage();
// Puts the checksum of every whole Ogg page of the image in its place (after a
// change to the page's bytes).
void OggFixChecksums(Bytes &image);

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

// Allocations the audio library makes inside this scope and never frees are not
// reported (in builds with a leak checker): its MIDI reader keeps a copy of
// every file it loads, and its music loader keeps the file open when a file is
// too short to hold the marks of its type (under 12 bytes).
struct AudioLibraryLeakScope {
  bool on;
  explicit AudioLibraryLeakScope(bool leaks) : on(leaks && __lsan_disable) {
    if (on) __lsan_disable();
  }
  ~AudioLibraryLeakScope() {
    if (on) __lsan_enable();
  }
  AudioLibraryLeakScope(const AudioLibraryLeakScope &) = delete;
  AudioLibraryLeakScope &operator=(const AudioLibraryLeakScope &) = delete;
};

#endif
