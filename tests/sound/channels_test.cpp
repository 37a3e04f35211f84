// Logical channels over the mixer: free-channel choice, owners, volume and the
// silent behaviour while the device is closed.
#include "tests/sound/sound_test_util.h"

namespace {

// A list with a long sound (1, 0) and a short one (2, 0). The audio thread
// mixes nothing unless a test lets it: no sample runs out by itself, so what
// the channels and the mixer hold is the calls' doing alone.
class ChannelTest : public SoundDeviceTest {
 protected:
  SndList *list = nullptr;
  void SetUp() override {
    SoundDeviceTest::SetUp();
    SDL_PauseAudio(1);
    list = SndListCreate(2);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(3000)), 1, 0), 1);
    ASSERT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(20)), 2, 0), 1);
  }
  void TearDown() override {
    SndStopAll();
    SndListFree(list);
    SoundDeviceTest::TearDown();
  }
};

TEST_F(ChannelTest, NinthAnonymousSoundWithEightMixerChannelsIsNotPlayed) {
  for (int i = 0; i < 8; i++) EXPECT_GE(SndPlayForOwner(-1, list, 1, 0), 0) << i;
  EXPECT_EQ(SndPlayForOwner(-1, list, 1, 0), -1);
  EXPECT_EQ(Mix_Playing(-1), 8);
}

TEST_F(ChannelTest, OwnerKeepsItsChannelAndTheNewSoundCutsTheOld) {
  int first = SndPlayForOwner(1001, list, 1, 0);
  ASSERT_GE(first, 0);
  int mixer = SndChannels[first].mixerChannel;
  EXPECT_EQ(SndPlayForOwner(1001, list, 2, 0), first);
  EXPECT_EQ(SndChannels[first].mixerChannel, mixer);
  EXPECT_EQ(Mix_GetChunk(mixer), SndChannels[first].chunk);
  EXPECT_EQ(Mix_Playing(-1), 1);
  EXPECT_EQ(SndChannelFindOwner(1001), first);
  EXPECT_EQ(SndOwnerIsPlaying(1001), 1);
  // Another owner gets another channel.
  EXPECT_NE(SndPlayForOwner(1002, list, 1, 0), first);
}

TEST_F(ChannelTest, EndedSoundIsReleasedByTheNextPrepare) {
  int c = SndPlayForOwner(1001, list, 2, 0);
  ASSERT_GE(c, 0);
  SDL_PauseAudio(0);
  ASSERT_TRUE(WaitUntil([] { return SndOwnerIsPlaying(1001) == 0; }));
  EXPECT_EQ(SndChannelFindOwner(1001), c);  // still marked until a reap
  EXPECT_GE(SndPlayForOwner(-1, list, 1, 0), 0);
  EXPECT_EQ(SndChannelFindOwner(1001), -1);
  EXPECT_EQ(SndOwnerIsPlaying(1001), 0);
}

TEST_F(ChannelTest, StopMarksTheChannelStoppedAndHaltsIt) {
  int a = SndPlayForOwner(1001, list, 1, 0);
  int b = SndPlayForOwner(1002, list, 1, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  SndStopOwner(1001);
  EXPECT_EQ(SndChannels[a].owner, 0);
  EXPECT_EQ(Mix_Playing(SndChannels[a].mixerChannel), 0);
  EXPECT_EQ(SndOwnerIsPlaying(1002), 1);
  SndStopOwner(-1);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_EQ(SndOwnerIsPlaying(-1), 0);
}

TEST_F(ChannelTest, FailedPlaysLeaveTheOwnerUnset) {
  // Absent sample, a list that is null, and no mixer channel free.
  EXPECT_EQ(SndPlayForOwner(1001, list, 9, 9), -1);
  EXPECT_EQ(SndPrepareForOwner(1001, nullptr, 1, 0), -1);
  for (int i = 0; i < 8; i++) ASSERT_GE(SndPlayForOwner(-1, list, 1, 0), 0);
  EXPECT_EQ(SndPrepareForOwner(1001, list, 1, 0), -1);
  EXPECT_EQ(SndChannelFindOwner(1001), -1);
}

TEST_F(ChannelTest, IndexesOutsideTheTablePlayNothing) {
  for (int c : {-1, 256, 100000, -100000}) {
    EXPECT_EQ(SndChannelPrepare(c, list, 1, 0), -1) << c;
    EXPECT_EQ(SndPlay(c, list, 1, 0), -1) << c;
    SndChannelReplay(c);
    SndChannelSetVolume(c, 200);
    SndChannelSetPan(c, 50);
    SndChannelStop(c);
  }
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(ChannelTest, VolumeIsClampedAndHalvedForTheMixer) {
  struct Case {
    int volume, stored, library;
  } cases[] = {{300, 255, 128}, {255, 255, 128}, {254, 254, 127}, {127, 127, 63}, {1, 1, 0}, {-5, 0, 0}};
  int c = SndPrepareForOwner(-1, list, 1, 0);
  ASSERT_GE(c, 0);
  int mixer = SndChannels[c].mixerChannel;
  EXPECT_EQ(SndChannels[c].volume, 127);
  EXPECT_EQ(Mix_Volume(mixer, -1), 63);
  for (const Case &k : cases) {
    SndChannelSetVolume(c, k.volume);
    EXPECT_EQ(SndChannels[c].volume, k.stored) << k.volume;
    EXPECT_EQ(Mix_Volume(mixer, -1), k.library) << k.volume;
  }
}

// Every channel busy: no logical channel is free at all.
class FullTableTest : public ChannelTest {
 protected:
  int MixerChannels() const override { return kSndChannelMax + 4; }
};

TEST_F(FullTableTest, OwnerPlayWithNoFreeChannelDoesNothing) {
  for (int i = 0; i < kSndChannelMax; i++) ASSERT_EQ(SndPlayForOwner(-1, list, 1, 0), i);
  EXPECT_EQ(SndChannelFindFree(), -1);
  EXPECT_EQ(SndPlayForOwner(1500, list, 1, 0), -1);
  EXPECT_EQ(SndPrepareForOwner(1500, list, 1, 0), -1);
  EXPECT_EQ(SndChannelFindOwner(1500), -1);
  EXPECT_EQ(Mix_Playing(-1), kSndChannelMax);
}

TEST(SoundClosed, EveryCallIsASilentNoOp) {
  ASSERT_EQ(SndAudioOpen, 0);
  EXPECT_EQ(SndChannelFindFree(), -1);
  EXPECT_EQ(SndMixerFindFree(), -1);
  EXPECT_EQ(SndChannelPrepare(0, nullptr, 1, 0), -1);
  EXPECT_EQ(SndPlayForOwner(1001, nullptr, 1, 0), -1);
  EXPECT_EQ(SndPrepareForOwner(-1, nullptr, 1, 0), -1);
  EXPECT_EQ(SndChannelFindOwner(1001), -1);
  EXPECT_EQ(SndOwnerIsPlaying(1001), -1);
  SndChannelsReap();
  SndChannelReplay(0);
  SndChannelSetVolume(0, 10);
  SndChannelSetPan(0, 10);
  SndChannelStop(0);
  SndStopOwner(-1);
  SndStopAll();
  SndClose();
  // Without the device no chunk can be made, so no list is loaded either.
  EXPECT_EQ(ChunkFromBytes(ToneWav(10)), nullptr);
}

TEST(SoundDevice, FailedOpenReportsTheSoundClass) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LibErrorCode = 0;
  EXPECT_EQ(SndOpen(8), 0);
  EXPECT_EQ(LibErrorCode, 2);
  EXPECT_EQ(SndAudioOpen, 0);
  EXPECT_EQ(SndActive, 0);
  EXPECT_EQ(SndChannelFindFree(), -1);
  LibErrorCode = 0;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(SndOpen(8), 1) << "a later open on a working driver succeeds";
  SndClose();
}

// A logical channel borrows one mixer channel at a time: more are never asked
// of the audio library, which cannot report a failed allocation.
TEST(SoundDevice, MixerChannelsAreHeldToTheLogicalChannels) {
  struct Case {
    int asked, allocated;
  } cases[] = {{INT32_MAX, kSndChannelMax}, {kSndChannelMax + 1, kSndChannelMax}, {kSndChannelMax, kSndChannelMax},
               {0, 0}, {-7, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(SndOpen(c.asked), 1);
    EXPECT_EQ(SndMixerChannelCount, c.allocated);
    EXPECT_EQ(Mix_AllocateChannels(-1), c.allocated);
    SndClose();
  }
}

TEST(SoundDevice, OpenTwiceFailsAndCloseResetsTheState) {
  ASSERT_EQ(SndOpen(6), 1);
  EXPECT_EQ(SndMixerChannelCount, 6);
  EXPECT_EQ(SndChannelCount, kSndChannelMax);
  EXPECT_EQ(SndActive, 1);
  EXPECT_EQ(SndChannels[255].mixerChannel, -1);
  EXPECT_EQ(SndOpen(6), 0);
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
  EXPECT_EQ(frequency, 44100);
  EXPECT_EQ(format, AUDIO_S16LSB);
  EXPECT_EQ(channels, 2);
  SndClose();
  EXPECT_EQ(SndAudioOpen, 0);
  EXPECT_EQ(SndActive, 0);
  EXPECT_EQ(SndChannelCount, 0);
  EXPECT_EQ(SndMixerChannelCount, 0);
  EXPECT_EQ(SndChannels, nullptr);
}

}  // namespace
