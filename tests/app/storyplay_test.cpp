// The storyboard playback screen under the dummy drivers, with key events
// injected between frames: the natural end, skipping by Esc, the window's
// close and the buttons, pause and single steps, screenshots, the music it
// pauses or mutes, and the files it cannot play; and the frame loop it runs
// on, for screens that neither pause nor take screenshots.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "tests/anim/story_fixture.h"
#include "tests/app/app_test_util.h"
#include "tests/support/pngread.h"
#include "tests/support/screenloop.h"

namespace {

using namespace screenloop;

// Key events to send at given waits (a press and its release).
void KeysAt(const std::map<int, int> &keys) {
  // The map is captured by value because the callback outlives this call and its argument. Waits
  // without an entry send nothing.
  onWait = [keys](int wait) {
    auto it = keys.find(wait);
    if (it == keys.end()) return;
    PushKey(it->second, true);
    PushKey(it->second, false);
  };
}

// Reads column c, row r of the game's screen buffer, not of the window. The pitch is in bytes, so
// the row is added before the cast to 16-bit pixels.
int ScreenPixel(int c, int r) {
  SDL_Surface *s = ScreenTargetSurface(Game->objects.screenBuffer, 0);
  return ((const uint16_t *)((const unsigned char *)s->pixels + r * s->pitch))[c];
}

// Runs each playback in its own temporary folder. Start is called by the test instead of being a
// SetUp, because the screen size differs between tests and some tests start and tear down several
// times.
class StoryPlay : public ::testing::Test {
 protected:
  StoryFolder files;
  // Declared after files because it uses that folder's path; members are destroyed in reverse
  // order, so this one goes first.
  TestChdir in{files.dir.path};

  // One window for the whole program: the video layer underneath keeps part
  // of every window it opens until the process ends.
  static void SetUpTestSuite() {
    static const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0 && VideoSetMode(1, 640, 480, 16, 0) == 1;
    ASSERT_TRUE(opened) << SDL_GetError();
  }

  // Builds the whole engine state for one run: log, video, Game, keys and the test clock. TearDown
  // undoes it and must come before another Start.
  void Start(int width, int height) {
    LogResetForTests();
    ASSERT_EQ(VideoInit(), 1);
    AppBlockAlloc(width, height);
    // A failed assertion inside a called function returns only from that function, so the failure
    // has to be checked before Game is used.
    if (HasFatalFailure()) return;
    Config &c = Game->config;
    c.gameCoord[0] = (float)width;
    c.gameCoord[1] = (float)height;
    ASSERT_EQ(GameVarsInit(), 1) << Game->errorText;
    Game->match.appActive = 1;
    Game->sound.soundEnabled = 1;
    // The players get different keys, so a logged cancel line shows whose button it was.
    KeyMap &p1 = Game->input.p1GameKeys, &p2 = Game->input.p2GameKeys;
    p1.slot[kKeySlotRight] = SDLK_RIGHT;
    p1.slot[kKeySlotA] = 'a';
    p1.slot[kKeySlotStart] = SDLK_RETURN;
    p2.slot[kKeySlotLeft] = SDLK_LEFT;
    p2.slot[kKeySlotZ] = 'm';
    p2.slot[kKeySlotStart] = 'p';
    ASSERT_EQ(InputKeyInit(), 1);
    InputMapInit();
    // Qualified because the fixture's own Start hides the one in screenloop.
    screenloop::Start();
    // Makes the first screenshot of every run korva000.png.
    GameScreenshotCounter = 0;
  }

  void TearDown() override {
    // The callback may refer to locals of a test body that has already returned, so it is dropped
    // before anything else.
    onWait = nullptr;
    TimerSetClock(nullptr);
    TimerInit();
    InputMapShutdown();
    InputKeyShutdown();
    // One test sets a music kind without loading a song; clearing the record keeps GameVarsFree
    // from finding music to shut down. Game may already be gone, since loops call TearDown
    // themselves and the framework calls it once more.
    if (Game) std::memset(&Game->music, 0, sizeof Game->music);
    GameVarsFree();
    VideoShutdown();
    LogResetForTests();
    LibQuitRequested = 0;
    InputPauseToggle = 0;
  }

  // The log written since Start, after its banner.
  std::string Log() const {
    std::string log = TestReadFile(files.dir.File("korva.log"));
    size_t body = log.find("status log\n");
    if (body == std::string::npos) return log;
    // The 11 is the length of "status log" and its newline; the search then skips one further
    // banner line.
    body = log.find('\n', body + 11);
    return body == std::string::npos ? std::string() : log.substr(body + 1);
  }
};

TEST_F(StoryPlay, RunsToTheEndInTheGamesSpace) {
  Start(640, 480);
  files.Write("story.def",
              std::string(kStoryDef) + "[Info]\nlocalcoord = 320, 200\n"
                                       "[Scene 0]\nend.time = 3\nclearcolor = 255,0,0\n"
                                       "[Scene 1]\nend.time = 2\nclearcolor = 0,255,0\n");
  std::vector<int> shown;
  onWait = [&](int) { shown.push_back(ScreenPixel(320, 240)); };
  StoryboardPlay("story.def");
  EXPECT_EQ(Log(),
            "Playing storyboard story.def: scene\n"
            "Storyboard playback finished OK\n"
            "Finished playing storyboard story.def: scene\n");
  // Five frames; every wait but the first follows a drawn frame.
  EXPECT_EQ(shown, (std::vector<int>{kStoryRed, kStoryRed, kStoryGreen, kStoryGreen}));
  // 320 x 200 fills 640 x 480 at scale 2 from (0, 40).
  EXPECT_EQ((std::vector<int>{ScreenClipLeft, ScreenClipTop, ScreenClipRight, ScreenClipBottom}),
            (std::vector<int>{0, 40, 639, 439}));
  // Rows 39 and 440 lie just outside the picture and stay black, while row 40 is its first line:
  // (480 - 200 x 2) / 2 = 40.
  EXPECT_EQ(ScreenPixel(0, 39), 0);
  EXPECT_EQ(ScreenPixel(639, 440), 0);
  EXPECT_EQ(ScreenPixel(0, 40), kStoryGreen);
  EXPECT_EQ(ScreenCurTarget, Game->objects.screenBuffer);
  EXPECT_EQ(TimerTicksPerSecond, 60);
  EXPECT_EQ(PalGlobal->identity, 1);
}

TEST_F(StoryPlay, EscAndTheWindowsCloseSkipIt) {
  for (bool closeWindow : {false, true}) {
    SCOPED_TRACE(closeWindow ? "window closed" : "Esc");
    Start(64, 48);
    // An end time of -1 keeps the scene from ending by itself, so only the injected event can stop
    // it.
    files.Write("story.def", std::string(kStoryDef) + "[Scene]\nend.time = -1\n");
    onWait = [&](int wait) {
      if (wait != 3) return;
      if (closeWindow)
        LibQuitRequested = 1;
      else
        PushKey(SDLK_ESCAPE);
    };
    StoryboardPlay("story.def");
    EXPECT_EQ(Log(),
              "Playing storyboard story.def: scene\n"
              "Storyboard playback canceled by Esc\n"
              "Finished playing storyboard story.def: scene\n");
    // The frame that takes Esc still waits for its tick; after a quit request none does.
    EXPECT_EQ(waits, closeWindow ? 3 : 4);
    EXPECT_EQ((int)LibQuitRequested, closeWindow ? 1 : 0) << "the quit request stays for the caller";
    TearDown();
  }
}

TEST_F(StoryPlay, ButtonsOfEitherPlayerSkipButNotDirections) {
  struct Case {
    int key;
    const char *line;
  };
  // The k field is the key code in hexadecimal, so 'm' (109) appears as 6D, and the digit after
  // the colon is 0 for the first player's keys and 1 for the second's. A null line means the key
  // must not skip.
  const Case cases[] = {
      {'a', "Storyboard playback canceled 10:0 k61 p0\n"},
      {SDLK_RETURN, "Storyboard playback canceled 400:0 kD p0\n"},
      {'m', "Storyboard playback canceled 200:1 k6D p0\n"},
      {'p', "Storyboard playback canceled 400:1 k70 p0\n"},
      {SDLK_RIGHT, nullptr},
      {SDLK_LEFT, nullptr},
      {'q', nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    Start(64, 48);
    // Long enough for the key at wait 2 to act, yet finite, so a key that does not skip lets the
    // scene finish.
    files.Write("story.def", std::string(kStoryDef) + "[Scene]\nend.time = 20\n");
    KeysAt({{2, c.key}});
    StoryboardPlay("story.def");
    const std::string end = c.line ? c.line : "Storyboard playback finished OK\n";
    EXPECT_EQ(Log(), "Playing storyboard story.def: scene\n" + end + "Finished playing storyboard story.def: scene\n");
    TearDown();
  }
}

TEST_F(StoryPlay, ScreenshotKeySavesTheFrameDrawn) {
  Start(64, 48);
  // A space of 32 x 24 on 64 x 48 doubles every position: the sprite at 5,6 lands on pixel 10,12.
  files.Write("story.def", std::string(kStoryDef) +
                               "[Info]\nlocalcoord = 32,24\n"
                               "[Begin Action 0]\n0,0, 0,0, -1\n"
                               "[Scene]\nend.time = -1\nclearcolor = 0,0,255\nlayer0.anim = 0\nlayer0.offset = 5,6\n"
                               "layer1.text = \"ab\"\nlayer1.font = 0,0,1\nlayer1.offset = 1,20\n");
  std::vector<uint16_t> drawn;
  onWait = [&](int wait) {
    if (wait == 2) {  // the frame drawn before the one that takes the screenshot
      for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 64; ++c) drawn.push_back((uint16_t)ScreenPixel(c, r));
      PushKey(SDLK_F12);
    }
    // Esc comes two waits after F12, so the screenshot is taken before the screen closes.
    if (wait == 4) PushKey(SDLK_ESCAPE);
  };
  StoryboardPlay("story.def");
  int width = 0, height = 0;
  std::vector<uint8_t> png = TestPngReadRgba(files.dir.File("korva000.png"), width, height);
  ASSERT_EQ(png.size(), 64u * 48u * 4u);
  ASSERT_EQ(drawn.size(), 64u * 48u);
  std::vector<uint16_t> saved;
  // The PNG has eight bits per channel; packing it back to 565 gives values comparable with the
  // screen's. The alpha byte is ignored.
  for (size_t i = 0; i < drawn.size(); ++i) saved.push_back((uint16_t)PalPack565(png[i * 4], png[i * 4 + 1], png[i * 4 + 2]));
  EXPECT_EQ(saved, drawn);
  // The frame holds the sprite at scale 2 and the text over the clear colour.
  EXPECT_EQ(drawn[12 * 64 + 10], kStoryRed);
  // In 565 the low five bits are blue, so the clear colour 0,0,255 reads as 0x001F.
  EXPECT_EQ(drawn[0], 0x001F);
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), (uint16_t)0xFFFF), 0);
  EXPECT_NE(access("korva001.png", F_OK), 0) << "one screenshot per press";
}

TEST_F(StoryPlay, PauseHoldsTheTicksScrollLockStepsOneAndTheMusicResumes) {
  Start(64, 48);
  std::string text = std::string(kStoryDef);
  // Each scene lasts one tick and has its own red value, so a single pixel tells which scene is
  // showing.
  for (int i = 0; i < 12; ++i)
    text += "[Scene " + std::to_string(i) + "]\nend.time = 1\nclearcolor = " + std::to_string(i * 16) + ",0,0\n";
  files.Write("story.def", text);
  std::vector<int> scenes;
  std::vector<int> musicPaused;
  KeysAt({{1, SDLK_PAUSE}, {4, SDLK_SCROLLOCK}, {8, SDLK_F12}, {10, SDLK_ESCAPE}});
  // KeysAt has just filled onWait; its callback is kept so that the new one can record the state
  // before sending the keys.
  auto keys = onWait;
  onWait = [&](int wait) {
    // Red is stored in the top five bits, which divides it by 8: scene 3 has red 48, stored as 6,
    // and half of that is 3.
    scenes.push_back((ScreenPixel(0, 0) >> 11) / 2);
    musicPaused.push_back(Game->music.paused);
    keys(wait);
  };
  StoryboardPlay("story.def");
  // The single step lets the music play for its one tick.
  EXPECT_EQ(scenes, (std::vector<int>{1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3}));
  // Waits count from 1. Pause sent at wait 1 shows in the music at wait 3; Scroll Lock sent at
  // wait 4 shows at wait 7 as scene 3 with the music running, and wait 8 is paused again.
  EXPECT_EQ(musicPaused, (std::vector<int>{0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}));
  EXPECT_EQ(access("korva000.png", F_OK), 0) << "F12 works while paused";
  EXPECT_EQ(Game->music.paused, 0) << "leaving the screen resumes the music it paused";
  EXPECT_EQ(Game->runtime.paused, 0);
  EXPECT_EQ(InputPauseToggle, 0);
}

TEST_F(StoryPlay, MusicMutedOnLostFocusGetsItsVolumeBack) {
  Start(64, 48);
  files.Write("story.def", std::string(kStoryDef) + "[Scene]\nend.time = -1\n");
  Game->config.pauseBgmOnDefocus = 1;
  // Focus is already lost when playback begins, so the first volume seen is 0 and not 200.
  Game->match.appActive = 0;
  Game->music.kind = kBgmMidi;
  Game->sound.midiVolume = 200;
  std::vector<int> volumes;
  // Each volume is recorded before the focus changes, so a change shows one wait later: focus
  // regained at wait 2 gives 200 at wait 3. Esc arrives while the music is muted again, which
  // makes leaving the screen responsible for restoring it.
  onWait = [&](int wait) {
    volumes.push_back(Game->sound.midiVolume);
    if (wait == 2) Game->match.appActive = 1;
    if (wait == 3) Game->match.appActive = 0;
    if (wait == 4) PushKey(SDLK_ESCAPE);
  };
  StoryboardPlay("story.def");
  EXPECT_EQ(volumes, (std::vector<int>{0, 0, 200, 0, 0}));
  EXPECT_EQ(Game->sound.midiVolume, 200) << "the volume muted here is not left at 0";
}

TEST_F(StoryPlay, FilesItCannotPlayAreLoggedAndSkipped) {
  Start(64, 48);
  StoryboardPlay("");
  StoryboardPlay(nullptr);
  EXPECT_EQ(access("korva.log", F_OK), -1) << "an empty path logs nothing";

  StoryboardPlay("nope.def");
  EXPECT_EQ(Log(), "Playing storyboard nope.def: scene\nStoryboard file not found: nope.def");

  // Starts a new log, so the next comparison sees only the second file's lines.
  LogResetForTests();
  // This file has no SceneDef group, so it is found but cannot be loaded.
  files.Write("bad.def", "[Scene]\nend.time = 1\n");
  Game->errorText[0] = 0;
  StoryboardPlay("bad.def");
  EXPECT_STREQ(Game->errorText, "\nError loading storyboard: bad.def");
  EXPECT_EQ(Log(), "Playing storyboard bad.def: scene\n\nError loading storyboard: bad.def\n");
  // A position of 0 means the text begins with this message; the game's own error text names only
  // the file.
  EXPECT_EQ(std::string(LibErrorText).find("Can't access group scenedef"), 0u) << "the details stay in the library text";
  // None of the four attempts reached a frame.
  EXPECT_EQ(waits, 0);
}

TEST_F(StoryPlay, FrameLoopFlagsChooseWhetherPauseAndTheScreenshotKeyApply) {
  // The passes share one folder and a screenshot stays in it, so the case that takes one has to
  // come last.
  const struct {
    int flags;
    int paused;
    bool shot;
  } cases[] = {
      {0, 0, false},
      {kFramePause, 1, false},
      {kFrameScreenshot, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    Start(64, 48);
    // A different speed is set first, to show that FrameLoopStart itself brings the timer to 60.
    TimerSetSpeed(20);
    FrameLoop frame;
    FrameLoopStart(&frame, 60, c.flags);  // the test clock steps whole ticks of 60 a second
    EXPECT_EQ(TimerTicksPerSecond, 60);
    PushKey(SDLK_PAUSE);
    PushKey(SDLK_PAUSE, false);
    PushKey(SDLK_F12);
    // Three passes take the Pause press, its release and F12 in turn; with fewer, F12 would remain
    // unread.
    for (int i = 0; i < 3; ++i) {  // one raw key a frame
      FrameLoopBegin(&frame);
      EXPECT_EQ(FrameLoopDrawBegin(&frame), 1);
      FrameLoopEnd(&frame);
    }
    EXPECT_EQ(Game->runtime.paused, c.paused);
    EXPECT_EQ(access("korva000.png", F_OK) == 0, c.shot);
    // Finishing must end a pause that is still on, or the next screen would start paused.
    FrameLoopFinish(&frame);
    EXPECT_EQ(Game->runtime.paused, 0);
    EXPECT_EQ(InputPauseToggle, c.paused ? 0 : 1) << "a screen that does not pause leaves the toggle alone";
    TearDown();
  }
}

}  // namespace
