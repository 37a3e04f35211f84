// The game variables block: engine objects created with their presets and
// freed clean, failures that release what was made, the folder write test,
// the window focus reaching the block.
#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/players/players.h"
#include "tests/app/app_test_util.h"
#include "tests/support/tempdir.h"

// The sanitizers' allocators answer for themselves; glibc's through mallinfo2.
// ThreadSanitizer's answers with its size classes, not the bytes asked for.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
#if defined(__SANITIZE_THREAD__)
#define KORVA_ALLOCATOR_ROUNDS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVA_ALLOCATOR_ROUNDS 1
#endif
#endif

namespace {

size_t AllocatedBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TEST(GameVars, InitCreatesObjectsAndPresetsThenFreesClean) {
  TestTempDir dir;
  TestChdir in(dir.path);
  AppBlock block;
  ASSERT_EQ(GameVarsInit(), 1);
  GameVars &g = *Game;
  EXPECT_EQ(g.dirWritable, 1);
  EXPECT_FALSE(access("_korva__.tmp", F_OK) == 0) << "the write test leaves its file behind";
  EXPECT_EQ(g.engineVersion, 0x01000000u);
  EXPECT_EQ(g.compatVersion, 0x01000000u);
  ASSERT_NE(g.objects.screenBuffer, nullptr);
  EXPECT_EQ(g.objects.drawTarget, g.objects.screenBuffer);
  EXPECT_EQ(ScreenCurTarget, g.objects.screenBuffer);
  EXPECT_EQ(ScreenTargetWidth, 64);
  EXPECT_EQ(ScreenTargetHeight, 48);
  EXPECT_NE(SprDecodePool, nullptr);
  EXPECT_EQ(SprDecodePool->size, 128u * 1024u);
  EXPECT_NE(g.objects.spriteLayer, nullptr);
  EXPECT_NE(g.objects.persistAnims, nullptr);
  EXPECT_NE(g.objects.afterImages, nullptr);
  ASSERT_NE(g.objects.palGroups, nullptr);
  EXPECT_EQ(g.objects.palGroups->count, 0);
  EXPECT_EQ(g.keyQueue.capacity, 32);
  ASSERT_NE(g.debugText, nullptr);
  EXPECT_EQ(g.debugText->lineCount, 8);

  EXPECT_EQ(g.showFightScreen, 1);
  EXPECT_STREQ(g.motif.motifFile, "system.def");
  EXPECT_STREQ(g.motif.motifDir, "data/");
  EXPECT_EQ(g.runtime.frameSkip, -1);
  EXPECT_EQ(g.players.slotCount, 8);
  EXPECT_EQ(g.players.helperCount, 4);
  EXPECT_EQ(g.players.rootSlotCount, 4);
  EXPECT_EQ(g.players.highestActive, -1);
  EXPECT_EQ(g.players.enabled[0] + g.players.enabled[1] * 2 + g.players.enabled[2] * 4 + g.players.enabled[3] * 8, 3);
  EXPECT_EQ(g.matchSetup.playerInputs[0], 1);
  EXPECT_EQ(g.matchSetup.playerInputs[1], 2);
  EXPECT_GE(g.runtime.gameRandom.state, 1u);
  EXPECT_LE(g.runtime.gameRandom.state, 0x7FFFFFFEu);
  // The music player sees the block's settings.
  EXPECT_EQ(BgmGame.soundEnabled, &g.sound.soundEnabled);
  EXPECT_EQ(BgmGame.mainTrack, &g.music);

  GameVarsFree();
  EXPECT_EQ(Game, nullptr);
  EXPECT_EQ(SprDecodePool, nullptr);
  EXPECT_EQ(ScreenCurTarget, nullptr);
  EXPECT_EQ(BgmGame.soundEnabled, nullptr) << "the music player would read the freed block";
  GameVarsFree();  // a second call does nothing
}

TEST(GameVars, FailingStepReleasesWhatWasMadeAndSaysWhy) {
  struct Case {
    int step;
    const char *message;  // null: the step has no text of its own
  };
  const Case cases[] = {
      {3, "Can't create screen buffer."},
      {4, "Can't allocate sprite decompression buffer."},
      {5, "Can't create priority sprites layer 1."},
      {6, "Can't create persistent animation array."},
      {7, "Can't init afterimages."},
      {8, "Can't create palgroup array."},
      {9, nullptr},
      {12, "Can't create clipboard."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    AppBlock block;
    TextCopy(Game->errorText, sizeof Game->errorText, "earlier text");
    GameVarsInitFailStepForTests = c.step;
    int result = GameVarsInit();
    GameVarsInitFailStepForTests = 0;
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(Game->errorText, c.message ? c.message : "earlier text");
    const EngineObjects &o = Game->objects;
    EXPECT_EQ(o.screenBuffer, nullptr);
    EXPECT_EQ(o.drawTarget, nullptr);
    EXPECT_EQ(SprDecodePool, nullptr);
    EXPECT_EQ(ScreenCurTarget, nullptr);
    EXPECT_EQ(o.spriteLayer, nullptr);
    EXPECT_EQ(o.persistAnims, nullptr);
    EXPECT_EQ(o.afterImages, nullptr);
    EXPECT_EQ(o.palGroups, nullptr);
    EXPECT_EQ(Game->keyQueue.buffer, nullptr);
    EXPECT_EQ(Game->debugText, nullptr);
    // The fatal exit that follows shows the step's text.
    FatalHook hook;
    try {
      ErrorExit();
      ADD_FAILURE() << "the fatal exit returned";
    } catch (const FatalExit &fatal) {
      EXPECT_EQ(fatal.message, std::string("Error message: ") + (c.message ? c.message : "earlier text") + "\n\n");
    }
  }
}

TEST(GameVars, UnwritableFolderLeavesDirWritableClear) {
  // Not even root may create files in /proc.
  TestChdir in("/proc");
  AppBlock block;
  ASSERT_EQ(GameVarsInit(), 1);
  EXPECT_EQ(Game->dirWritable, 0);
}

// The event pump hands the window's input focus to the block through the
// shell's hooks; once the block is gone a focus change touches nothing.
TEST(GameVars, WindowFocusClearsAndSetsAppActive) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  auto focus = [](int gain) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = (Uint8)gain;
    e.active.state = SDL_APPINPUTFOCUS;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    InputPumpEvents();
  };
  {
    AppBlock block;
    GameHooksInstall();
    Game->match.appActive = 1;
    focus(0);
    EXPECT_EQ(Game->match.appActive, 0);
    focus(1);
    EXPECT_EQ(Game->match.appActive, 1);
  }
  ASSERT_EQ(Game, nullptr);
  focus(0);
}

// The bytes the configuration reader keeps within the budget are what making
// the pools takes: the start-up objects, both explod pools and a record for
// every player slot (helper records here, which hold one of the two palette
// lists a character's player holds), each pool large enough that leaving it
// out of the count would show.
TEST(GameVars, PoolBytesAreWhatMakingThePoolsTakes) {
#ifdef KORVA_ALLOCATOR_ROUNDS
  GTEST_SKIP() << "the allocator counts its size classes";
#endif
  TestTempDir dir;
  TestChdir in(dir.path);
  AppBlock block;
  Config &c = Game->config;
  c.afterImageMax = 64;
  c.layeredSpriteMax = 4096;
  c.spriteDecompressionBufferSize = 4096;
  c.explodMax = c.sysExplodMax = 512;
  c.helperMax = 4;
  c.playerProjectileMax = 1024;
  c.playerPalMax = 32;
  const size_t before = AllocatedBytes();
  ASSERT_EQ(GameVarsInit(), 1) << Game->errorText;
  ExplodPool *explods = ExplodPoolCreate(c.explodMax, Game->objects.spriteLayer);
  ExplodPool *sysExplods = ExplodPoolCreate(c.sysExplodMax, nullptr);
  ASSERT_NE(explods, nullptr);
  ASSERT_NE(sysExplods, nullptr);
  std::vector<Player *> players;
  for (int i = 0; i < Game->players.slotCount; i++) {
    players.push_back(PlayerCreate(nullptr));
    ASSERT_NE(players.back(), nullptr) << GameErrorText();
  }
  const double made = (double)(AllocatedBytes() - before), counted = (double)ConfigPoolBytes(&c);
  EXPECT_GT(counted, 30e6);
  EXPECT_NEAR(made, counted, counted * 0.05) << "made " << made << ", counted " << counted;
  for (Player *p : players) PlayerDestroy(p);
  ExplodPoolFree(explods);
  ExplodPoolFree(sysExplods);
}

}  // namespace
