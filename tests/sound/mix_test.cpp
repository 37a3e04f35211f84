// What the mix sounds like: the disk audio driver captures the device output,
// and the capture is measured here (panning, volume, silence after a stop).
#include "tests/sound/sound_test_util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

// What the audio thread mixed, counted from its post-mix hook: the frames,
// and those of them that were not silent.
std::atomic<int64_t> gMixedFrames{0}, gLoudFrames{0};

void CountMix(void *, Uint8 *stream, int length) {
  const auto *s = reinterpret_cast<const int16_t *>(stream);
  const int frames = length / 4;
  int loud = 0;
  for (int f = 0; f < frames; f++) loud += s[2 * f] != 0 || s[2 * f + 1] != 0;
  gMixedFrames += frames;
  gLoudFrames += loud;
}

struct Energy {
  double left = 0, right = 0;  // RMS of each side
  int peakLeft = 0, peakRight = 0;
  size_t frames = 0;
};

// RMS of interleaved stereo frames [first, last).
Energy Measure(const std::vector<int16_t> &s, size_t first, size_t last) {
  Energy e;
  double l = 0, r = 0;
  for (size_t f = first; f < last && 2 * f + 1 < s.size(); f++, e.frames++) {
    l += (double)s[2 * f] * s[2 * f];
    e.peakLeft = std::max(e.peakLeft, std::abs((int)s[2 * f]));
    e.peakRight = std::max(e.peakRight, std::abs((int)s[2 * f + 1]));
    r += (double)s[2 * f + 1] * s[2 * f + 1];
  }
  if (e.frames) {
    e.left = std::sqrt(l / e.frames);
    e.right = std::sqrt(r / e.frames);
  }
  return e;
}

class MixTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string tone;
  void SetUp() override {
    tone = dir.File("tone.wav");
    ASSERT_TRUE(RunTool({"sox", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.3", "sine", "1000",
                         "vol", "0.5"}));
  }
  // Opens the device on the disk driver writing to a fresh capture file.
  std::string OpenCapture(const std::string &name) {
    std::string capture = dir.File(name);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    EXPECT_EQ(SndOpen(8), 1) << SDL_GetError();
    return capture;
  }
  void CloseCapture() {
    SndClose();
    SndPanDirection = 1;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(MixTest, PanningAndVolumeReachTheExpectedSide) {
  struct Case {
    const char *what;
    int pan, direction, volume;
    double leftShare;  // left RMS / (left + right); -1 for silence
  } cases[] = {
      {"full left", -127, 1, 255, 1.0},     {"full right", 127, 1, 255, 0.0},
      {"reversed left", -127, -1, 255, 0.0}, {"reversed right", 127, -1, 255, 1.0},
      {"centre", 0, 1, 255, 0.5},            {"centre half volume", 0, 1, 127, 0.5},
      {"volume 0", 0, 1, 0, -1},
  };
  double centreFull = 0, centreHalf = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string capture = OpenCapture(std::string(c.what) + ".raw");
    SndPanDirection = c.direction;
    SndList *list = SndLoad(tone.c_str());
    ASSERT_NE(list, nullptr);
    int channel = SndPrepareForOwner(-1, list, 0, 0);
    ASSERT_GE(channel, 0);
    SndChannelSetVolume(channel, c.volume);
    SndChannelSetPan(channel, c.pan);
    SndChannelReplay(channel);
    EXPECT_TRUE(WaitUntil([channel] { return !Mix_Playing(SndChannels[channel].mixerChannel); }));
    SndListFree(list);
    CloseCapture();

    std::vector<int16_t> samples = ReadCapture(capture);
    Energy e = Measure(samples, 0, samples.size() / 2);
    ASSERT_GT(e.frames, 44100u / 4) << "capture too short";
    if (c.leftShare < 0) {
      EXPECT_EQ(e.left, 0.0);
      EXPECT_EQ(e.right, 0.0);
      continue;
    }
    EXPECT_GT(e.left + e.right, 1000.0);
    EXPECT_NEAR(e.left / (e.left + e.right), c.leftShare, 0.02) << e.left << " " << e.right;
    if (c.volume == 255 && c.pan == 0) centreFull = e.peakLeft;
    if (c.volume == 127 && c.pan == 0) centreHalf = e.peakLeft;
  }
  // Library volumes 128 and 63: the peaks keep that ratio.
  ASSERT_GT(centreHalf, 0.0);
  EXPECT_NEAR(centreFull / centreHalf, 128.0 / 63.0, 0.05);
}

TEST_F(MixTest, CaptureIsSilentAfterStop) {
  std::string longTone = dir.File("long.wav");
  ASSERT_TRUE(RunTool({"sox", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16", longTone, "synth", "5", "sine", "500"}));
  std::string capture = OpenCapture("stop.raw");
  SndList *list = SndLoad(longTone.c_str());
  ASSERT_NE(list, nullptr);
  gMixedFrames = gLoudFrames = 0;
  Mix_SetPostMix(CountMix, nullptr);
  ASSERT_GE(SndPlayForOwner(1001, list, 0, 0), 0);
  // Stopped once the tone was mixed; then half a second more is mixed. The
  // stop holds the audio thread off, so every frame counted after it is one
  // mixed after the stop.
  EXPECT_TRUE(WaitUntil([] { return gLoudFrames > 0; })) << "the tone was mixed";
  SndStopOwner(1001);
  EXPECT_EQ(SndOwnerIsPlaying(1001), 0);
  const int64_t atStop = gMixedFrames;
  EXPECT_TRUE(WaitUntil([atStop] { return gMixedFrames - atStop >= 44100 / 2; }));
  Mix_SetPostMix(nullptr, nullptr);
  SndListFree(list);
  CloseCapture();

  std::vector<int16_t> samples = ReadCapture(capture);
  size_t frames = samples.size() / 2;
  ASSERT_GT(frames, 44100u / 2);
  Energy tail = Measure(samples, frames - 44100 / 5, frames);  // the last 200 ms
  EXPECT_EQ(tail.left, 0.0);
  EXPECT_EQ(tail.right, 0.0);
  Energy all = Measure(samples, 0, frames);
  EXPECT_GT(all.left, 100.0) << "the tone was heard before the stop";
}

}  // namespace
