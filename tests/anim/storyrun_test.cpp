// The storyboard runtime tick by tick: scene ends, the start scene, music
// calls, fade levels, layer times, typed text, the window and sounds.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/anim/story_fixture.h"

namespace {

// Scene index and the tick just shown after each of n ticks, with the result.
std::vector<std::tuple<int, int, int>> RunTicks(Storyboard *sb, int n) {
  std::vector<std::tuple<int, int, int>> out;
  for (int i = 0; i < n; ++i) {
    int done = StoryboardTick(sb);
    // A tick shows the scene at sceneTime and then advances it, hence the - 1. With a start scene
    // out of range sceneTime stays 0 and the entry reads -1.
    out.emplace_back(sb->play.sceneIndex, sb->play.sceneTime - 1, done);
  }
  return out;
}

// Shared by both recorders and not emptied between tests, so a test that uses it has to clear it
// first.
std::vector<std::string> musicCalls;
int RecordPlay(const char *path, int loop) {
  musicCalls.push_back(std::string("play ") + path + " " + std::to_string(loop));
  return 1;
}
void RecordStop() { musicCalls.push_back("stop"); }

// Numbers the headers from 0: {3, 2} gives [Scene 0] with end time 3 and [Scene 1] with end time
// 2. A startscene line put before the result still falls into the [SceneDef] group at the end of
// kStoryDef.
std::string Scenes(const std::vector<int> &endTimes) {
  std::string s;
  for (size_t i = 0; i < endTimes.size(); ++i)
    s += "[Scene " + std::to_string(i) + "]\nend.time = " + std::to_string(endTimes[i]) + "\n";
  return s;
}

TEST(StoryboardTick, ScenesShowTheirTicksAndTheLastEndsThePlay) {
  StoryFolder f;
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::tuple<int, int, int>> ticks;
  };
  // End time 3 shows ticks 0, 1 and 2; the fourth call moves on and shows tick 0 of the next scene
  // at once. The result turns 1 together with the last tick of the last scene, not one call later.
  // End time 0 still gives one tick, just like 1, and -1 does not end. A start scene outside the
  // list is done from the first call.
  const Case cases[] = {
      {"end times 3 and 2", Scenes({3, 2}), {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 1}}},
      {"start scene of end time 0 alone", Scenes({0}), {{0, 0, 1}}},
      {"start scene of end time 0", Scenes({0, 2}), {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}}},
      {"later scene of end time 0", "startscene = 1\n" + Scenes({5, 0, 1}), {{1, 0, 0}, {2, 0, 1}}},
      {"a scene that never ends", Scenes({-1, 1}), {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}},
      {"start scene past the last", "startscene = 2\n" + Scenes({4, 4}), {{2, -1, 1}, {2, -1, 1}}},
      {"start scene below the first", "startscene = -1\n" + Scenes({4}), {{-1, -1, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoryPtr sb = ParseStory(std::string(kStoryDef) + c.text, f.folder);
    ASSERT_NE(sb, nullptr) << LibErrorText;
    EXPECT_EQ(RunTicks(sb.get(), (int)c.ticks.size()), c.ticks);
  }
}

TEST(StoryboardTick, SceneStartsPlayAndStopTheMusic) {
  StoryFolder f;
  // The sprites by their full path, so the folder only serves the music.
  TextPtr text = ReadText("[SceneDef]\nspr = " + f.dir.File("s.sff") +
                          "\n[Scene 0]\nend.time = 0\nbgm = a.mp3\nbgm.loop = 0\n"
                          "[Scene 1]\nend.time = 1\n"
                          "[Scene 2]\nend.time = 1\nbgm =\n"
                          "[Scene 3]\nend.time = 1\nbgm = b.ogg\n"
                          "[Scene 4]\nend.time = 1\nbgm = b.ogg\n"
                          "[Scene 5]\nend.time = 9\n");
  StoryboardHandle *handle = StoryboardCreate(text.get(), "music/");
  ASSERT_NE(handle, nullptr) << LibErrorText;
  Storyboard *sb = handle->storyboard;
  // The callbacks must be in place before the first tick, which already starts scene 0's music.
  sb->playMusic = RecordPlay;
  sb->stopMusic = RecordStop;
  musicCalls.clear();
  std::vector<std::vector<std::string>> perTick;
  // Scenes 0 to 4 last one tick each, so call i shows scene i, and clearing the record after each
  // call separates what their starts did.
  for (int i = 0; i < 6; ++i) {
    StoryboardTick(sb);
    perTick.push_back(musicCalls);
    musicCalls.clear();
  }
  // Scene 3 starts from silence, so no stop comes first. Scene 4 names the same track and still
  // stops and restarts it. The folder is put before the name, and loop is 1 where the scene gives
  // no bgm.loop.
  const std::vector<std::vector<std::string>> expected = {
      {"play music/a.mp3 0"}, {}, {"stop"}, {"play music/b.ogg 1"}, {"stop", "play music/b.ogg 1"}, {}};
  EXPECT_EQ(perTick, expected);
  StoryboardFree(handle);
  EXPECT_EQ(musicCalls, std::vector<std::string>{"stop"}) << "freeing stops the music the storyboard started";
}

// The level the fade wrote: the multiplier, or 256 + the addition.
int FadeLevel() {
  // Both kinds of fade are put on one scale: 0 is black, 256 leaves the picture as it is and 512
  // is white.
  const PalEffect &e = PalGlobal->current;
  EXPECT_EQ(e.mulR, e.mulB);
  return e.addR > 0 ? 256 + e.addR : e.mulR;
}

TEST(StoryboardFade, LevelsTickByTick) {
  StoryFolder f;
  // No StoryTarget is made here, so the test creates the global effect itself.
  if (!PalGlobal) PalGlobalEffectCreate();
  struct Case {
    const char *name;
    std::string keys;
    std::vector<int> levels;  // after ticks 0, 1, 2, ...
  };
  // A fade-in of 5 gives 256 * t / 5 cut to a whole number, so tick 1 is 51 and tick 5 reaches
  // 256. From white the same steps are taken off 512: 512 - 51 = 461. A fade-out reaches its end
  // on the scene's last tick: with end time 10, tick 5 has 4 steps left, 256 * 4 / 5 = 204, and
  // tick 9 has none. Where both overlap, tick 1 is still 256 / 10 = 25, then the fade-out takes
  // over at tick 2 with 128.
  const Case cases[] = {
      {"in from black", "end.time = 10\nfadein.time = 5\n", {0, 51, 102, 153, 204, 256, 256}},
      {"in from white", "end.time = 10\nfadein.time = 5\nfadein.col = 128\n", {512, 461, 410, 359, 308, 256, 256}},
      {"out to black", "end.time = 10\nfadeout.time = 5\n", {256, 256, 256, 256, 256, 204, 153, 102, 51, 0}},
      {"out to white", "end.time = 10\nfadeout.time = 5\nfadeout.col = 255\n",
       {256, 256, 256, 256, 256, 308, 359, 410, 461, 512}},
      {"no fade-in time", "end.time = 3\nfadein.time = 0\nfadein.col = 200\n", {256, 256, 256}},
      {"out wins over in", "end.time = 4\nfadein.time = 10\nfadeout.time = 2\n", {0, 25, 128, 0}},
      {"a scene that never ends has no fade-out", "end.time = -1\nfadeout.time = 5\n", {256, 256, 256, 256}},
      {"end time 0 fades out on its one tick", "end.time = 0\nfadeout.time = 3\n", {0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoryPtr sb = ParseStory(std::string(kStoryDef) + "[Scene]\n" + c.keys, f.folder);
    ASSERT_NE(sb, nullptr) << LibErrorText;
    std::vector<int> levels;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      StoryboardTick(sb.get());
      // Reset between tick and fade, so that a level comes from this tick alone and not from the
      // one before.
      PalGlobalEffectReset();
      StoryboardApplyFade(sb.get());
      levels.push_back(FadeLevel());
    }
    EXPECT_EQ(levels, c.levels);
  }
  PalGlobalEffectReset();
}

TEST(StoryboardLayers, AnimationAndTextShowFromStartToEndTime) {
  StoryFolder f;
  StoryPtr sb = ParseStory(std::string(kStoryDef) +
                               "[Begin Action 3]\n0,0, 0,0, 2\n2,0, 0,0, 2\n"
                               "[Scene]\nend.time = 30\n"
                               "layer0.anim = 3\nlayer0.starttime = 10\nlayer0.endtime = 20\nlayer0.offset = 4,5\n"
                               "layer1.text = \"ab\"\nlayer1.font = 0,0,1\nlayer1.starttime = 10\nlayer1.endtime = 20\n"
                               "layer1.offset = 20,30\n"
                               "layer2.anim = 44\n",
                           f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  StoryTarget target(64, 48);
  DrawRecorder recorder;
  // The draw requests of these two layers now go to the recorder, where they can be counted per
  // tick.
  sb->play.instances[0]->layer = recorder.layer;
  sb->play.instances[2]->layer = recorder.layer;
  std::vector<int> stepped, drawn, textShown;
  for (int tick = 0; tick < 25; ++tick) {
    // Read before the tick, so a change shows that this very tick stepped the animation.
    const int before = sb->play.instances[0]->actionTicks;
    StoryboardTick(sb.get());
    if (sb->play.instances[0]->actionTicks != before) stepped.push_back(tick);
    ScreenClear(0);
    StoryboardDraw(sb.get());
    std::vector<SprLayerReq> reqs = recorder.Take();
    if (!reqs.empty()) {
      drawn.push_back(tick);
      EXPECT_EQ(reqs.size(), 1u) << "a layer whose action does not exist stays idle";
      EXPECT_EQ(reqs[0].x, 4);
      EXPECT_EQ(reqs[0].y, 5);
    }
    // White is the text colour when the font key gives none, and no sprite of the fixture has it,
    // so a white pixel means the text was drawn.
    if (target.Box(0xFFFF)[0] >= 0) textShown.push_back(tick);
  }
  // The start time is included and the end time is not: 10 to 20 gives ten ticks.
  std::vector<int> ticks10to19;
  for (int t = 10; t < 20; ++t) ticks10to19.push_back(t);
  EXPECT_EQ(stepped, ticks10to19);
  EXPECT_EQ(drawn, ticks10to19);
  EXPECT_EQ(textShown, ticks10to19);
}

TEST(StoryboardLayers, TextIsTypedOneCharacterPerDelay) {
  StoryFolder f;
  StoryPtr sb = ParseStory(std::string(kStoryDef) +
                               "[Scene]\nend.time = 20\nlayerall.pos = 5,0\n"
                               "layer0.text = \"abc\"\nlayer0.font = 0,0,1\nlayer0.textdelay = 3\nlayer0.offset = 10,10\n"
                               "layer1.text = \"xyz\"\nlayer1.font = 0,0,1\nlayer1.offset = 10,100\n",
                           f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  StoryTarget target(640, 480);
  StoryboardSetScale(sb.get(), 2.0f, 2.0f);
  // Screen y is 40 + 2 * y, so the layers at y 10 and 100 land near rows 60 and 240, and row 200
  // separates them.
  sb->offsetY = 40.0f;
  // With a delay of 3 the count is tick / 3 + 1, held at the length of the text: tick 5 shows 2
  // characters, tick 9 would give 4 and stays at 3.
  const int expected[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
  for (int tick = 0; tick < 10; ++tick) {
    SCOPED_TRACE(tick);
    StoryboardTick(sb.get());
    ScreenClear(0);
    StoryboardDraw(sb.get());
    // Glyphs are 2 pixels wide, drawn at scale 2 from x = 2 x (10 + 5).
    auto span = [&](int top, int bottom) {
      int left = -1, right = -1;
      for (int c = 0; c < 640; ++c)
        for (int r = top; r < bottom; ++r)
          if (target.At(c, r)) {
            if (left < 0) left = c;
            right = c;
          }
      return std::vector<int>{left, right - left + 1};
    };
    // A glyph is 2 * 2 = 4 pixels wide, so two characters span 8, and the left edge stays at 30
    // while the text grows.
    EXPECT_EQ(span(0, 200), (std::vector<int>{30, 4 * expected[tick]}));
    EXPECT_EQ(span(200, 480), (std::vector<int>{30, 12})) << "without a delay the whole text shows at once";
  }
}

TEST(StoryboardTextAdvance, CountsCharactersNotBytes) {
  const std::string three = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // three 3-byte characters
  // The literal is split before b because b is a hex digit and would be read as part of the
  // escape.
  const std::string spaced = "a\xE3\x80\x80" "b";
  struct Case {
    std::string text;
    int n;
    int bytes;
  };
  // The character E3 80 80 uses up no count but is passed over on the way to the next one: two of
  // them and x are 3 + 3 + 1 = 7 bytes for n = 1. ASCII blanks do count. Stray continuation bytes
  // go with the character before them, and a sequence cut short stops at the end of the string. A
  // count past the end gives the whole length, zero or less gives 0.
  const Case cases[] = {
      {"abc", 2, 2},        {three, 2, 6},       {spaced, 2, 5},       {spaced, 1, 1},
      {"abc", 100, 3},      {three, 7, 9},       {"abc", 0, 0},        {"abc", -3, 0},
      {"", 4, 0},           {"a\x80\x81", 1, 3}, {"\xE3\x80", 1, 2},   {"\xE3\x80\x80", 1, 3},
      {" \t\n", 2, 2},      {"\xE3\x80\x80\xE3\x80\x80x", 1, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + " n=" + std::to_string(c.n));
    EXPECT_EQ(StoryboardTextAdvance(c.text.c_str(), c.n), c.bytes);
  }
  EXPECT_EQ(StoryboardTextAdvance(nullptr, 3), 0);
}

TEST(StoryboardDraw, ClearColourWindowAndBackground) {
  StoryFolder f;
  StoryPtr sb = ParseStory(std::string(kStoryDef) +
                               "[Begin Action 1]\n1,0, 0,0, -1\n"
                               "[Scene 0]\nend.time = 2\nclearcolor = 0,0,255\nwindow = 10,20,100,80\n"
                               "layer0.anim = 1\n"
                               "[Scene 1]\nend.time = 2\nbg.name = Back\n"
                               "[Backdef]\n[Back a]\ntype = normal\nspriteno = 0,0\nstart = -100,25\n",
                           f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  ASSERT_NE(Scene(sb.get(), 1)->background, nullptr);
  StoryTarget target(640, 480);
  StoryboardSetScale(sb.get(), 2.0f, 2.0f);
  sb->offsetY = 40.0f;
  ScreenSetClip(0, 40, 639, 439);
  StoryboardTick(sb.get());
  StoryboardDraw(sb.get());
  // The corners are inclusive and scaled: left 2 * 10 = 20, top 40 + 2 * 20 = 80, right 2 * 100 +
  // 1 = 201, bottom 40 + 2 * 80 + 1 = 201. The green sprite is larger than the window, so its box
  // is the window's clip.
  EXPECT_EQ(target.Box(kStoryGreen), (std::vector<int>{20, 80, 201, 201}));
  EXPECT_EQ(target.Box(0x001F), (std::vector<int>{0, 40, 639, 439})) << "the clear colour fills the clip";
  EXPECT_EQ((std::vector<int>{ScreenClipLeft, ScreenClipTop, ScreenClipRight, ScreenClipBottom}),
            (std::vector<int>{0, 40, 639, 439}))
      << "the window's clip is put back";

  // Scene 1 inherits the window and draws its background (red) inside it.
  StoryboardTick(sb.get());
  // The tick before showed scene 0's last tick; this one enters scene 1.
  StoryboardTick(sb.get());
  ASSERT_EQ(sb->play.sceneIndex, 1);
  ScreenClear(0);
  StoryboardDraw(sb.get());
  std::vector<int> red = target.Box(kStoryRed);
  // Box gives -1 for a colour that is absent, which the right and bottom limits below would
  // accept.
  ASSERT_GE(red[0], 0) << "the background was drawn";
  EXPECT_GE(red[0], 20);
  EXPECT_LE(red[2], 201);
  EXPECT_GE(red[1], 80);
  EXPECT_LE(red[3], 201);
}

TEST(StoryboardSounds, PlayAtTheirTickAndMissingSamplesAreSkipped) {
  // Declared first and so destroyed last: the storyboard and its sounds go while the device is
  // still open.
  StorySoundDevice device;
  ASSERT_TRUE(device.open);
  StoryFolder f;
  f.Write("s.snd", SndArchiveImage({{1, 0, WavPcm16(44100, 1, WavSquare(44100, 1, 44100, 1000, 100))}}));
  StoryPtr sb = ParseStory(
      "[SceneDef]\nspr = s.sff\nsnd = s.snd\n"
      "[Scene]\nend.time = 5\n"
      "sound0.value = 9,9\nsound0.starttime = 1\n"
      "sound1.value = 1,0\nsound1.starttime = 1\nsound1.volume = -55\nsound1.pan = 20\n"
      "sound2.value = 1,0\nsound2.starttime = 2\nsound2.volume = 2147483647\n"
      "sound3.value = 1,0\nsound3.starttime = 3\nsound3.volume = -2147483648\n",
      f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  ASSERT_NE(sb->sounds, nullptr);
  // The volumes set on the channels that got a sample, tick after tick.
  std::vector<std::vector<int>> volumes;
  for (int tick = 0; tick < 4; ++tick) {
    // -1 marks a channel as untouched, so one that differs after the tick was given a sound by it.
    for (int c = 0; c < SndChannelCount; ++c) SndChannels[c].volume = -1;
    StoryboardTick(sb.get());
    std::vector<int> set;
    for (int c = 0; c < SndChannelCount; ++c)
      if (SndChannels[c].volume != -1) {
        set.push_back(SndChannels[c].volume);
        EXPECT_EQ(SndChannels[c].owner, -1);
      }
    volumes.push_back(set);
  }
  // Tick 1 sets a single channel, as sample 9,9 is not in the archive, with volume 255 - 55 = 200.
  // The two extreme volumes are held at 255 and 0.
  EXPECT_EQ(volumes, (std::vector<std::vector<int>>{{}, {200}, {255}, {0}}));
  SndStopAll();
}

}  // namespace

namespace {

TEST(StoryboardTick, ExtremeNumbersNeitherOverflowNorStop) {
  StoryFolder f;
  StoryPtr sb = ParseStory(std::string(kStoryDef) +
                               "[Begin Action 0]\n0,0, 0,0, -1\n"
                               "[Scene 0]\nend.time = 2147483647\nfadein.time = 2147483647\nfadeout.time = 2147483647\n"
                               "layerall.pos = 2147483647,-2147483648\n"
                               "layer0.anim = 0\nlayer0.offset = 2147483647,-2147483648\n"
                               "layer1.text = \"abc\"\nlayer1.font = 0\nlayer1.textdelay = 1\n"
                               "layer1.starttime = -2147483648\nlayer1.offset = 2147483647,0\n"
                               "[Scene 1]\nend.time = -1\nfadeout.col = 255\n",
                           f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  StoryTarget target(32, 32);
  for (int tick = 0; tick < 3; ++tick) {
    StoryboardTick(sb.get());
    PalGlobalEffectReset();
    StoryboardApplyFade(sb.get());
    StoryboardDraw(sb.get());
  }
  // The fade-out is as long as the scene, so it runs from tick 0 and wins over the fade-in. At
  // tick 2 nearly all of it is left, and 256 times that share is cut to 255.
  EXPECT_EQ(FadeLevel(), 255) << "the fade-out, nearly at its start";
  // A scene that never ends keeps its last tick instead of wrapping round.
  sb->play.sceneIndex = 1;
  // Set by hand, as ticking this far would take two billion calls. The first tick reaches
  // INT32_MAX and the second must stay there.
  sb->play.sceneTime = INT32_MAX - 1;
  EXPECT_EQ(StoryboardTick(sb.get()), 0);
  EXPECT_EQ(StoryboardTick(sb.get()), 0);
  EXPECT_EQ(sb->play.sceneTime, INT32_MAX);
  PalGlobalEffectReset();
  StoryboardApplyFade(sb.get());
  // Scene 1 has a fade-out colour but no end, so no fade is written.
  EXPECT_EQ(PalGlobal->identity, 1);
}

TEST(StoryboardTick, MusicNameTooLongBesideTheFolderIsNotPlayed) {
  StoryFolder f;
  TextPtr text = ReadText("[SceneDef]\nspr = " + f.dir.File("s.sff") + "\n[Scene]\nend.time = 1\nbgm = " +
                          std::string(100, 'm') + "\n");
  // Folder and name together have 550 characters. A path that does not fit is dropped, not cut and
  // played under a wrong name.
  const std::string folder(450, 'd');
  StoryboardHandle *handle = StoryboardCreate(text.get(), folder.c_str());
  ASSERT_NE(handle, nullptr) << LibErrorText;
  handle->storyboard->playMusic = RecordPlay;
  handle->storyboard->stopMusic = RecordStop;
  musicCalls.clear();
  StoryboardTick(handle->storyboard);
  // Freed before the check: no music was started, so freeing must not call stop either.
  StoryboardFree(handle);
  EXPECT_TRUE(musicCalls.empty());
}

}  // namespace
