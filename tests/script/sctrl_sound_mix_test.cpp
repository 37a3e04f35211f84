// PlaySnd and the SuperPause's sound through the real sound layer: the disk
// audio driver captures the device's mix, an abspan fully right must put the
// tone's energy on the right channel, and a SuperPause of a player in the
// middle of the screen is heard in the middle.
#include <cmath>

#include "tests/script/script_fixture.h"
#include "tests/sound/sound_test_util.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/tempdir.h"

namespace {

TEST(SCtrlPlaySndMix, AbsPanFullyRightIsHeardOnTheRight) {
  TestTempDir dir;
  const std::string capture = dir.File("mix.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  {
    SCtrlHarness h;
    ASSERT_EQ(SndOpen(8), 1);
    SndActive = 1;
    SndList *list = SndListCreate(1);
    const Bytes wav = WavPcm16(44100, 1, WavSquare(44100, 1, 44100 / 4, 8000, 441));
    KFstream *stream = KFstreamOpenMemory(wav.data(), wav.size());
    Mix_Chunk *chunk = SndLoadWav(stream);
    KFstreamClose(stream);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(SndListAdd(list, chunk, 1, 0), 1);
    h.m.chars[0].Sounds = list;
    Game->sound.soundEnabled = 1;
    Game->sound.wavVolume = 255;
    Game->config.stereoEffects = 1;
    Game->config.panningWidth = 160;
    Game->config.gameCoord[0] = 320;
    ASSERT_TRUE(h.Load("type = PlaySnd\nvalue = 1, 0\nchannel = 0\nabspan = 400")) << h.s.error;
    h.Run(h.m.p1);
    // The sample is on the player's channel 0; the mix shows where it went.
    const int channel = SndChannelFindOwner(SndPlayerChannelOwner(0, h.m.p1));
    ASSERT_GE(channel, 0);
    EXPECT_EQ(SndChannels[channel].chunk, chunk);
    EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
    SndClose();
    h.m.chars[0].Sounds = nullptr;
    SndListFree(list);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  const std::string raw = TestReadFile(capture);
  ASSERT_GT(raw.size(), 44100u);  // a tenth of a second of 16-bit stereo frames, at least
  double left = 0, right = 0;
  for (size_t i = 0; i + 3 < raw.size(); i += 4) {
    const auto at = [&](size_t k) { return (double)(int16_t)((uint8_t)raw[k] | (uint8_t)raw[k + 1] << 8); };
    left += at(i) * at(i);
    right += at(i + 2) * at(i + 2);
  }
  EXPECT_GT(right, 0.0);
  EXPECT_LT(std::sqrt(left), std::sqrt(right) * 0.02) << "left " << left << " right " << right;
}

TEST(SCtrlPlaySndMix, ASuperPauseInTheMiddleOfTheScreenIsHeardInTheMiddle) {
  TestTempDir dir;
  const std::string capture = dir.File("super.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  {
    SCtrlHarness h;
    ASSERT_EQ(SndOpen(8), 1);
    SndActive = 1;
    SndList *list = SndListCreate(1);
    ASSERT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(300)), 1, 0), 1);
    h.m.chars[0].Sounds = list;
    h.m.chars[0].Volume = 0;
    Game->sound.soundEnabled = 1;
    Game->sound.wavVolume = 255;
    Game->config.stereoEffects = 1;
    Game->config.panningWidth = 160;
    Game->config.gameCoord[0] = 320;
    h.m.p1->ScreenX = 160.0f;  // the middle of the 320-wide screen
    h.m.p1->Targets = TableCreate(4, sizeof(TargetEntry));
    ASSERT_TRUE(h.Load("type = SuperPause\nsound = S1,0\nanim = -1")) << h.s.error;
    h.Run(h.m.p1);
    TableFree(h.m.p1->Targets);
    h.m.p1->Targets = nullptr;
    EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
    SndStopAll();
    SndClose();
    h.m.chars[0].Sounds = nullptr;
    SndListFree(list);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  double energy = 0;
  const double leftShare = CaptureLeftShare(ReadCapture(capture), &energy);
  ASSERT_GT(energy, 1e6) << "the SuperPause was heard";
  EXPECT_NEAR(leftShare, 0.5, 0.02);
}

}  // namespace
