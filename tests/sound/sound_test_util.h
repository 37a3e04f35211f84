// Shared helpers of the sound tests: the device under the test's audio driver,
// chunks and lists from fixture bytes, a scratch folder, waiting for the mixer.
#ifndef KORVA_TESTS_SOUND_SOUND_TEST_UTIL_H
#define KORVA_TESTS_SOUND_SOUND_TEST_UTIL_H

#include "lib/sound/sound.h"
#include "tests/support/sound_fixtures.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

// The tests run on the dummy audio driver unless the caller chose another.
inline const bool kSoundTestDriverSet = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

inline Mix_Chunk *ChunkFromBytes(const Bytes &bytes) {
  KFstream *s = KFstreamOpenMemory(bytes.data(), bytes.size());
  Mix_Chunk *chunk = SndLoadWav(s);
  KFstreamClose(s);
  return chunk;
}

// A mono 16-bit tone of the given length at the device rate.
inline Bytes ToneWav(int milliseconds, int amplitude = 8000) {
  return WavPcm16(44100, 1, WavSquare(44100, 1, 44100 * milliseconds / 1000, amplitude, 441));
}

// The interleaved 16-bit little-endian samples of a disk-driver capture.
inline std::vector<int16_t> ReadCapture(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out(raw.size() / 2);
  for (size_t i = 0; i < out.size(); i++) out[i] = (int16_t)((uint8_t)raw[2 * i] | (uint8_t)raw[2 * i + 1] << 8);
  return out;
}

// The left channel's share of the amplitude of interleaved stereo samples
// (0.5 balanced); energy gets the total energy of both channels.
inline double CaptureLeftShare(const std::vector<int16_t> &samples, double *energy) {
  double left = 0, right = 0;
  for (size_t f = 0; 2 * f + 1 < samples.size(); f++) {
    left += (double)samples[2 * f] * samples[2 * f];
    right += (double)samples[2 * f + 1] * samples[2 * f + 1];
  }
  *energy = left + right;
  return left + right > 0 ? std::sqrt(left) / (std::sqrt(left) + std::sqrt(right)) : 0.5;
}

// Polls until done() holds. The bound only keeps a broken test from hanging:
// the audio thread of a loaded machine may run long after it is due, so it
// is far beyond what any wait needs.
constexpr int kMixerWaitMs = 60000;
inline bool WaitUntil(const std::function<bool()> &done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMixerWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs an ordinary tool (sox ...) without a shell; true when it exits with 0.
inline bool RunTool(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh scratch folder, removed with the object.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-sound-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string File(const std::string &name) const { return (path / name).string(); }
};

// Tests that need the device: opened with the given mixer channels under the
// driver CTest chose (dummy), closed afterwards.
class SoundDeviceTest : public ::testing::Test {
 protected:
  virtual int MixerChannels() const { return 8; }
  void SetUp() override {
    ASSERT_EQ(SndOpen(MixerChannels()), 1) << SDL_GetError();
  }
  void TearDown() override {
    SndClose();
    SndPanDirection = 1;
  }
};

#endif
