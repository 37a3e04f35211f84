// A SuperPause run whole in the headless game loop: player 1's state starts
// a darkening SuperPause with its own animation and sound, in which only it
// keeps moving, together with a Pause that waits for the SuperPause to run
// out and then freezes both players.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/support/charwrite.h"
#include "tests/support/tempdir.h"

namespace {

using matchloop::clockNow;
using matchloop::kStepClock;

using matchloop::onFrame;
using matchloop::PumpHook;

// Player 1's state 300 starts a 20-tick SuperPause (moving all through it,
// with its own action 300 and sound 0,0) and a 10-tick Pause in which it
// does not move, and walks on at 2 units a tick. Player 2's state 400 walks
// at 1 unit a tick. Both show the lit sprite 0,1 (action 301).
const char kPauseStates[] =
    "\n[Statedef 300]\ntype = S\nphysics = N\nctrl = 0\nanim = 301\n"
    "[State 300, super]\ntype = SuperPause\ntrigger1 = Time = 0\ntime = 20\nmovetime = 20\n"
    "anim = S300\nsound = S0,0\npos = 0,-30\ndarken = 1\n"
    "[State 300, pause]\ntype = Pause\ntrigger1 = Time = 0\ntime = 10\nmovetime = 0\n"
    "[State 300, walk]\ntype = VelSet\ntrigger1 = 1\nx = 2\n"
    "\n[Statedef 400]\ntype = S\nphysics = N\nctrl = 0\nanim = 301\n"
    "[State 400, walk]\ntype = VelSet\ntrigger1 = 1\nx = 1\n";
const char kPauseAction[] =
    "\n[Begin Action 300]\n9000,0, 0,0, 40\n"
    "\n[Begin Action 301]\n0,1, 0,0, -1\n";

// What one frame input saw: the pause the coming tick runs under, and both
// players and the screen as the previous frame left them.
struct Seen {
  int pause, superTime, pauseTime;
  float x1, x2;
  int time1, time2;
  double light1, light2;  // the summed colour of each player's sprite box on the screen
};

// The summed red, green and blue of the screen's box around a player's
// screen position (where its 6 x 8 sprite is drawn).
double BoxLight(const Player *p) {
  SDL_Surface *s = ScreenTargetSurface(Game->objects.drawTarget, 0);
  if (!s) return -1;
  const auto *pixels = (const uint16_t *)s->pixels;
  const int pitch = s->pitch / 2, cx = (int)p->ScreenX, cy = (int)p->ScreenY;
  double sum = 0;
  for (int y = cy - 12; y <= cy + 4; y++)
    for (int x = cx - 10; x <= cx + 10; x++) {
      if (x < 0 || y < 0 || x >= s->w || y >= s->h) continue;
      Uint8 r, g, b;
      SDL_GetRGB(pixels[y * pitch + x], s->format, &r, &g, &b);
      sum += r + g + b;
    }
  return sum;
}

class SuperPauseLoop : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  void SetUp() override {
    LogResetForTests();
    ASSERT_EQ(SndOpen(8), 1) << SDL_GetError();
    // The audio thread mixes nothing here, so no sample runs out by itself:
    // the channels and the mixer hold only what the engine's calls put there.
    SDL_PauseAudio(1);
    ASSERT_NO_FATAL_FAILURE(MatchFixtureGame(dir.File("chars/tester")));
    CharFixture fixture = CharFixtureMake();
    fixture.st += kPauseStates;
    fixture.air += kPauseAction;
    ASSERT_TRUE(CharFixtureWriteFolder(fixture, dir.File("chars/tester")));
    GameVars &g = *Game;
    g.sound.soundEnabled = 1;
    g.sound.wavVolume = 255;
    ASSERT_NO_FATAL_FAILURE(MatchFixtureHeadlessSettings());
    MatchStart();
    ASSERT_NE(P(1), nullptr) << Game->errorText;
    ASSERT_NE(P(2), nullptr) << Game->errorText;
    g.match.controlEnabled = g.match.hitsEnabled = 1;
    // The explod pool a fight screen would bring, for the pause's spark.
    g.explods = ExplodPoolCreate(g.config.explodMax, g.objects.spriteLayer);
    ASSERT_NE(g.explods, nullptr);
    clockNow = 0;
    onFrame = nullptr;
    InputSetPumpHook(PumpHook);
    TimerSetClock(&kStepClock);
    TimerInit();
  }

  void TearDown() override {
    onFrame = nullptr;
    InputSetPumpHook(nullptr);
    TimerSetClock(nullptr);
    TimerInit();
    InputMapShutdown();
    InputKeyShutdown();
    SndStopAll();
    if (Game) {
      ExplodPoolFree(Game->explods);
      Game->explods = nullptr;
    }
    MatchFixtureEndMatch();
    SndClose();
  }

  static Player *P(int n) { return Game->players.players[n]; }
};

TEST_F(SuperPauseLoop, OnlyTheOwnerMovesUnderTheDarkeningAndAPauseWaitsItOut) {
  std::vector<Seen> seen;
  bool started = false;
  int superTick = -1;  // the index in seen of the first frame under the SuperPause
  bool soundPlayed = false;
  bool sparkShown = false;
  Mix_Chunk *sample = nullptr;
  onFrame = [&] {
    const MatchState &m = Game->match;
    Player *a = P(1), *b = P(2);
    if (!started) {
      if (m.roundState != kRoundFight || a->StateNo != 0 || !a->Ctrl) return;
      PlayerChangeState(a, 300);
      PlayerChangeState(b, 400);
      started = true;
    }
    seen.push_back({m.pauseIndex, m.pauses[kPauseSuper].time, m.pauses[kPausePause].time, a->PosX, b->PosX,
                    a->StateTime, b->StateTime, BoxLight(a), BoxLight(b)});
    if (superTick < 0 && m.pauseIndex == kPauseSuper) {
      superTick = (int)seen.size() - 1;
      // The pause's own action 300 runs as an explod of the player pool.
      const int slot300 = TableFind(a->Char->Anims->actions, 0, 300);
      for (int e = 0; e < Game->explods->capacity; e++) {
        const Explod &x = Game->explods->records[e];
        if (x.active && x.anim && x.anim->set == a->Char->Anims && x.anim->actionSlot == slot300) sparkShown = true;
      }
      // The sample the SuperPause named, from its owner's own sounds, was
      // started on an anonymous channel: the channel holds the chunk and a
      // mixer channel, and the mixer was told to play it there.
      auto *s = a->Char->Sounds ? (SndSample *)TableFindItem(a->Char->Sounds->samples, 0, 0) : nullptr;
      sample = s ? s->chunk : nullptr;
      for (int c = 0; c < SndChannelCount; c++) {
        const SndChannel &ch = SndChannels[c];
        if (sample && ch.chunk == sample && ch.owner == -1 && ch.mixerChannel >= 0 && Mix_Playing(ch.mixerChannel))
          soundPlayed = true;
      }
    }
    if (seen.size() >= 45) Game->endGameLoop = 1;
  };
  Game->cmdLine.tickLimit = 1500;
  MatchGameLoop(kGameLoopFight);
  ASSERT_TRUE(started);
  ASSERT_GE(superTick, 1) << "the SuperPause started";
  ASSERT_GE(seen.size(), 45u);
  EXPECT_TRUE(sample != nullptr);
  EXPECT_TRUE(soundPlayed) << "the SuperPause's sound plays";
  EXPECT_TRUE(sparkShown) << "the SuperPause shows its animation";

  // The frame input before: no pause yet. The lights of each player's box
  // undarkened are those of the last frame drawn under the Pause.
  EXPECT_EQ(seen[(size_t)superTick - 1].pause, kPauseNone);
  size_t lastPause = seen.size();
  for (size_t k = 0; k + 1 < seen.size(); k++)
    if (seen[k].pause == kPausePause) lastPause = k + 1;
  ASSERT_LT(lastPause, seen.size());
  const Seen &before = seen[lastPause];
  EXPECT_GT(before.light2, 0);

  // 20 frames under the SuperPause: player 2 stands still in its state's
  // time, player 1 walks on; the Pause waits with all its 10 ticks.
  int superFrames = 0;
  size_t i = (size_t)superTick;
  for (; i < seen.size() && seen[i].pause == kPauseSuper; i++, superFrames++) {
    SCOPED_TRACE(superFrames);
    const Seen &s = seen[i], &next = seen[i + 1];
    EXPECT_EQ(s.pauseTime, 10);
    if (next.pause != kPauseSuper) break;
    EXPECT_EQ(next.x2, s.x2);
    EXPECT_EQ(next.time2, s.time2);
    EXPECT_GT(next.x1, s.x1);
    // The frame drawn under the pause (seen by the next frame input) shows
    // player 2 darkened.
    EXPECT_LT(next.light2, before.light2 * 0.75);
  }
  EXPECT_EQ(superFrames + 1, 20);

  // Then the Pause: neither moves, and nothing is darkened any more.
  ASSERT_LT(i + 1, seen.size());
  i++;
  int pauseFrames = 0;
  for (; i + 1 < seen.size() && seen[i].pause == kPausePause; i++, pauseFrames++) {
    SCOPED_TRACE(pauseFrames);
    const Seen &s = seen[i], &next = seen[i + 1];
    if (next.pause != kPausePause) break;
    EXPECT_EQ(next.x1, s.x1);
    EXPECT_EQ(next.x2, s.x2);
    EXPECT_EQ(next.time1, s.time1);
    EXPECT_EQ(next.time2, s.time2);
    EXPECT_NEAR(next.light2, before.light2, before.light2 * 0.02);
  }
  EXPECT_EQ(pauseFrames + 1, 10);
  // And both walk again.
  ASSERT_LT(i + 2, seen.size());
  EXPECT_EQ(seen[i + 1].pause, kPauseNone);
  EXPECT_GT(seen[i + 2].x1, seen[i + 1].x1);
  EXPECT_LT(seen[i + 2].x2, seen[i + 1].x2);
}

}  // namespace
