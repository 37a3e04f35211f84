// Game-side sound: pan from a screen position, player channel owners, and the
// game's switches and volume over a real (dummy) device.
#include <SDL_mixer.h>

#include <cstdlib>

#include "tests/app/app_test_util.h"
#include "tests/support/sound_fixtures.h"

namespace {

// Checks the pan arithmetic, the owner numbers of player channels, and the switches and volume
// that decide whether a sample starts. The first two tests need only fields of Game and a Player.
// The last opens the mixer on an SDL driver, plays a generated wave from a list and inspects
// SndChannels to see what was started.
TEST(SndGame, PanFromScreenPosition) {
  AppBlock block;
  Game->config.panningWidth = 160;
  struct Case {
    int x;
    int panningWidth;
    int pan;
  };
  // The huge x checks that scaling ends at the 127 limit instead of wrapping round.
  const Case cases[] = {
      {400, 160, 127},   // 200 -> 160 -> 146, clamped: fully right
      {-400, 160, -127},
      {81, 160, 0},      // inside the dead zone
      {-81, 160, 0},
      {200, 160, 54},    // 100 -> 60 -> trunc(60 x 128 / 140)
      {-200, 160, -54},
      {400, 20, 0},      // no panning width: centred
      {2000000000, 160, 127},
  };
  for (const Case &c : cases) {
    Game->config.panningWidth = c.panningWidth;
    EXPECT_EQ(SndPanFromX(c.x), c.pan) << c.x << " " << c.panningWidth;
  }
  Game->config.gameCoord[0] = 0;
  EXPECT_EQ(SndPanFromX(400), 0);
}

TEST(SndGame, PlayerChannelOwners) {
  AppBlock block;
  Game->players.slotCount = 60;
  Player player{};
  player.PlayerNo = 1;
  // The owner is 1000 + channel x slotCount + PlayerNo, here 1000 + 2 x 60 + 1, so players on
  // different channels get different numbers. A negative channel stays -1.
  EXPECT_EQ(SndPlayerChannelOwner(2, &player), 1121);
  EXPECT_EQ(SndPlayerChannelOwner(0, &player), 1001);
  EXPECT_EQ(SndPlayerChannelOwner(-1, &player), -1);
}

TEST(SndGame, SwitchesAndVolumeOverTheDevice) {
  // The last argument 0 keeps a driver that the environment already names.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AppBlock block;
  ASSERT_EQ(SndOpen(8), 1);
  // The audio thread mixes nothing: a started sample stays playing.
  SDL_PauseAudio(1);
  SndActive = 1;
  SndList *list = SndListCreate(4);
  Bytes wav = WavPcm16(44100, 1, WavSquare(44100, 1, 44100, 8000, 441));
  KFstream *stream = KFstreamOpenMemory(wav.data(), wav.size());
  Mix_Chunk *chunk = SndLoadWav(stream);
  KFstreamClose(stream);
  ASSERT_NE(chunk, nullptr);
  ASSERT_EQ(SndListAdd(list, chunk, 1, 0), 1);
  // A channel counts as busy only when it has both a mixer channel and a chunk.
  auto playing = [] {
    int count = 0;
    for (int i = 0; i < SndChannelCount; ++i) count += SndChannels[i].mixerChannel >= 0 && SndChannels[i].chunk;
    return count;
  };

  Game->sound.soundEnabled = 0;
  SndPlayIfEnabled(list, 1, 0);
  SndPlayPanned(list, 1, 0, 0, 0);
  EXPECT_EQ(playing(), 0) << "sound is disabled";

  Game->sound.soundEnabled = 1;
  SndPlayIfEnabled(list, -1, 0);
  SndPlayPanned(list, -1, 0, 0, 0);
  SndPlayIfEnabled(nullptr, 1, 0);
  EXPECT_EQ(playing(), 0) << "group -1 is no sound";

  Game->sound.wavVolume = 175;
  Game->config.stereoEffects = 1;
  Game->config.panningWidth = 160;
  // The -200 pushes the volume of 175 below zero; it is held at 0 and the sample still takes a
  // channel.
  SndPlayPanned(list, 1, 0, 400, -200);
  ASSERT_EQ(playing(), 1);
  int channel = 0;
  while (channel < SndChannelCount && !(SndChannels[channel].mixerChannel >= 0 && SndChannels[channel].chunk)) ++channel;
  ASSERT_LT(channel, SndChannelCount);
  EXPECT_EQ(SndChannels[channel].volume, 0) << "silent but started";
  EXPECT_EQ(Mix_Playing(SndChannels[channel].mixerChannel), 1);

  // Playback stops and the device closes before the list holding the samples is freed.
  SndStopAll();
  SndClose();
  SndListFree(list);
}

}  // namespace
