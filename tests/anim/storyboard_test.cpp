// Storyboard loading: the failure messages, which groups are scenes, what a
// scene inherits, layers, text, sounds and the fields that are cut.
#include <gtest/gtest.h>

#include <string>

#include "tests/anim/story_fixture.h"

namespace {

TEST(StoryboardLoad, FailuresNameTheirCause) {
  StoryFolder f;
  // The missing snd case needs an open device: without one the sound file is not an error.
  StorySoundDevice device;
  ASSERT_TRUE(device.open);
  struct Case {
    const char *name;
    std::string text;
    std::string message;  // before the appended file line
  };
  // Each text breaks one rule. [Scenes] and [SceneDef2] do not count as scenes, and the %s in the
  // sound name has to reach the message unchanged.
  const Case cases[] = {
      {"no scene definition", "[Scene 1]\nend.time = 1\n", "Can't access group scenedef"},
      {"no spr", "[SceneDef]\nsnd = x.snd\n[Scene]\nend.time = 1\n", "Error: sff file must be specified"},
      {"spr missing", "[SceneDef]\nspr = nothere.sff\n[Scene]\nend.time = 1\n", "Error reading sprite nothere.sff"},
      {"snd missing", "[SceneDef]\nspr = s.sff\nsnd = %s.snd\n[Scene]\nend.time = 1\n", "Error reading sound %s.snd"},
      {"bad action", std::string(kStoryDef) + "[Begin Action 5]\n1,2\n[Scene]\nend.time = 1\n",
       "\nError loading anim."},
      {"no scene", std::string(kStoryDef) + "[Scenes]\nend.time = 1\n[SceneDef2]\n",
       "Need at least one [scene] type act"},
      {"no end time", std::string(kStoryDef) + "[Scene 1]\nend.time = 3\n[Scene 2]\nbgm = a.mp3\n",
       "\nIn [Scene 2]: end.time not specified."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = f.Write("case.def", c.text);
    LibErrorText[0] = 0;
    EXPECT_EQ(StoryboardLoadFile(path.c_str()), nullptr);
    const std::string error = LibErrorText;
    // The loader puts this line after the cause, so the error is split from its end: the tail must
    // match, and what stands before it is checked as the cause.
    const std::string tail = "\nCutscene error reading " + path;
    ASSERT_GE(error.size(), tail.size());
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
    const std::string head = error.substr(0, error.size() - tail.size());
    if (c.message[0] == '\n')  // appended to the animation parser's own message
      EXPECT_EQ(head.substr(head.size() - c.message.size()), c.message) << head;
    else
      EXPECT_EQ(head, c.message);
  }
  // A file that cannot be opened gives the text reader's message without the cutscene line, so the
  // whole error is compared here.
  LibErrorText[0] = 0;
  const std::string missing = f.dir.File("none.def");
  EXPECT_EQ(StoryboardLoadFile(missing.c_str()), nullptr);
  EXPECT_EQ(std::string(LibErrorText), "\nTXTPARSE error opening " + missing);
}

TEST(StoryboardLoad, ScenesAreTheSceneGroupsInFileOrder) {
  StoryFolder f;
  const std::string text = std::string(kStoryDef) +
                           "startscene = 2\n"
                           "[Scene 3]\nend.time = 30\n"
                           "[Scenes]\nend.time = 99\n"
                           "[Scene]\nend.time = 0\n"
                           "[SCENE 1]\nend.time = 10\n"
                           "[en.Scene 1]\nend.time = 11\n"
                           "[Scene 3]\nend.time = 31\n";
  StoryPtr sb = ParseStory(text, f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  // Counted are [Scene 3], [Scene], [SCENE 1] and the second [Scene 3]: case does not matter.
  // [Scenes] is another word, and [en.Scene 1] belongs to a language that is not set.
  ASSERT_EQ(sb->sceneCount, 4);
  // The start scene is a position counted from 0, not the number in a header: 2 is the third
  // scene, [SCENE 1].
  EXPECT_EQ(sb->startScene, 2);
  EXPECT_EQ(sb->play.sceneIndex, 2) << "the storyboard starts at its start scene";
  EXPECT_EQ(sb->play.sceneTime, 0);
  const int ends[] = {30, 0, 10, 30};  // a repeated header reads the first group of that header
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Scene(sb.get(), i)->endTime, ends[i]) << i;
  for (int k = 0; k < kStoryboardLayerMax; ++k) ASSERT_NE(sb->play.instances[k], nullptr);
  EXPECT_EQ(sb->anims, nullptr);
  EXPECT_EQ(sb->sounds, nullptr);
  EXPECT_EQ(sb->scaleX, 1.0f);
  EXPECT_EQ(sb->folder, f.folder);

  // With a language code its groups replace the scene definition and scenes.
  TxtParseSetLanguage("en");
  StoryPtr en = ParseStory(text + "[en.SceneDef]\nspr = s.sff\nstartscene = 1\n", f.folder);
  // The language is global, so it is cleared right after the parse, ahead of an assertion that
  // could leave the test.
  TxtParseSetLanguage(nullptr);
  ASSERT_NE(en, nullptr) << LibErrorText;
  EXPECT_EQ(en->sceneCount, 4);
  // [en.SceneDef] now supplies startscene, 1 instead of 2. Language groups add no scenes: the
  // count stays 4, and index 2 reads its end time 11 from [en.Scene 1] instead of 10.
  EXPECT_EQ(en->startScene, 1);
  EXPECT_EQ(Scene(en.get(), 2)->endTime, 11);
}

TEST(StoryboardLoad, ScenesInheritColourWindowAndLayerOffset) {
  StoryFolder f;
  StoryPtr sb = ParseStory(std::string(kStoryDef) +
                               "[Scene 0]\nend.time = 1\nclearcolor = 1,2,3\nwindow = 10,20,100,80\n"
                               "layerall.pos = 5,6\nbgm = a.mp3\nbgm.loop = 0\n"
                               "fadein.time = 4\nfadein.col = 200\nfadeout.time = 2\nfadeout.col = 1\n"
                               "[Scene 1]\nend.time = 2\n"
                               "[Scene 2]\nend.time = 3\nbgm =\nwindow = 10,10,5,50\nlayerall.pos = 7\n"
                               "[Scene 3]\nend.time = 4\nwindow = 1,2,3\nclearcolor = -1\n"
                               "[Scene 4]\nend.time = 5\nwindow = -1,0,9,9\n",
                           f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  StoryboardScene *s0 = Scene(sb.get(), 0), *s1 = Scene(sb.get(), 1), *s2 = Scene(sb.get(), 2),
                  *s3 = Scene(sb.get(), 3), *s4 = Scene(sb.get(), 4);
  EXPECT_STREQ(s0->music, "a.mp3");
  // This flag, not the name, separates a scene without a bgm key from one whose bgm is empty.
  EXPECT_EQ(s0->musicGiven, 1);
  EXPECT_EQ(s0->musicLoop, 0);
  EXPECT_EQ(s0->fadeInTime, 4);
  EXPECT_EQ(s0->fadeInColour, 200);
  EXPECT_EQ(s0->fadeOutTime, 2);
  EXPECT_EQ(s0->fadeOutColour, 1);
  EXPECT_EQ(s0->windowOn, 1);

  // Not inherited: music, fades, loop flag.
  EXPECT_EQ(s1->musicGiven, 0) << "without bgm the running music goes on";
  EXPECT_EQ(s1->musicLoop, 1);
  EXPECT_EQ(s1->fadeInTime, 0);
  // Inherited: clear colour, window, layer offset.
  EXPECT_EQ(std::vector<int>(s1->clearColour, s1->clearColour + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s1->windowOn, 1);
  EXPECT_EQ(std::vector<int>(s1->window, s1->window + 4), (std::vector<int>{10, 20, 100, 80}));
  EXPECT_EQ(s1->layerOffset[0], 5);
  EXPECT_EQ(s1->layerOffset[1], 6);

  EXPECT_EQ(s2->musicGiven, 1) << "an empty bgm stops the music";
  EXPECT_STREQ(s2->music, "");
  EXPECT_EQ(s2->windowOn, 0) << "x2 < x1";
  EXPECT_EQ(s2->layerOffset[0], 7);
  EXPECT_EQ(s2->layerOffset[1], 6) << "a missing second number keeps the inherited one";

  // Three numbers do not turn the window on but replace the first three.
  EXPECT_EQ(s3->windowOn, 0);
  // Scene 2's window 10,10,5,50 was off, but its numbers were stored, and scene 3 starts from
  // them: 1,2,3 replace the first three and 50 stays. Values are thus inherited from the scene
  // just before, even when its window was not valid.
  EXPECT_EQ(std::vector<int>(s3->window, s3->window + 4), (std::vector<int>{1, 2, 3, 50}));
  EXPECT_EQ(s3->clearColour[0], -1);
  EXPECT_EQ(s4->windowOn, 0) << "x1 = -1";
  // Scene 3 set its colour to -1 and scene 0 still has 1, since each scene holds its own copy.
  EXPECT_EQ(Scene(sb.get(), 0)->clearColour[0], 1);
}

TEST(StoryboardLoad, LayersAnimationsAndText) {
  StoryFolder f;
  StoryPtr sb = ParseStory(std::string(kStoryDef) +
                               "[Begin Action 7]\n0,0, 0,0, -1\n"
                               "[Scene]\nend.time = 1\n"
                               "layer0.anim = 7\nlayer0.offset = 3,4\nlayer0.starttime = 2\nlayer0.endtime = 9\n"
                               "layer1.anim = 7\nlayer1.text = \"a\\tb\\\"c\"\nlayer1.font = 0,2,-1,10,20,30\n"
                               "layer1.textdelay = 3\n"
                               "layer2.text = \"x\"\nlayer2.font = 12,1\n"
                               "layer3.text = plain\n"
                               "layer99.anim = 8\n",
                           f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  ASSERT_NE(sb->anims, nullptr);
  ASSERT_NE(sb->fonts[0], nullptr);
  // The storyboard loaded font0 itself and marks it as owned. Slots without a font key stay null.
  EXPECT_EQ(sb->fontOwned[0], 1);
  for (int i = 1; i < kFontSetSize; ++i) EXPECT_EQ(sb->fonts[i], nullptr);
  const StoryboardLayer *l = Scene(sb.get(), 0)->layers;
  EXPECT_EQ(l[0].kind, kStoryboardLayerAnim);
  EXPECT_EQ(l[0].actionNo, 7);
  EXPECT_EQ(l[0].text, nullptr);
  EXPECT_EQ((std::vector<int>{l[0].offsetX, l[0].offsetY, l[0].startTime, l[0].endTime}),
            (std::vector<int>{3, 4, 2, 9}));

  EXPECT_EQ(l[1].kind, kStoryboardLayerText) << "the text wins over the animation";
  // In the file the text reads "a\tb\"c" with its backslashes; the parser strips the outer quotes
  // and turns the escapes into a tab and a quote.
  EXPECT_STREQ(l[1].text, "a\tb\"c");
  EXPECT_EQ((std::vector<int>{l[1].fontIndex, l[1].bank, l[1].align, l[1].r, l[1].g, l[1].b, l[1].textDelay}),
            (std::vector<int>{0, 2, -1, 10, 20, 30, 3}));
  EXPECT_EQ(l[1].endTime, -1);

  EXPECT_EQ(l[2].fontIndex, -1) << "an index outside 0..9 means no font";
  // A bad font index does not discard the rest of the key: bank 1 is still read, and the numbers
  // left out become align 0 and the colour white.
  EXPECT_EQ((std::vector<int>{l[2].bank, l[2].align, l[2].r, l[2].g, l[2].b}), (std::vector<int>{1, 0, 255, 255, 255}));
  EXPECT_STREQ(l[3].text, "plain");
  EXPECT_EQ(l[3].fontIndex, -1) << "no font key: no font";
  // Layer 4 has no keys and shows the defaults: -1 for no action and -1 for no end time.
  EXPECT_EQ(l[4].actionNo, -1);
  EXPECT_EQ(l[4].endTime, -1);
  EXPECT_EQ(l[99].actionNo, 8);
}

TEST(StoryboardLoad, SoundsNeedBothNumbers) {
  StoryFolder f;
  std::string text = std::string(kStoryDef) +
                     "[Scene]\nend.time = 1\n"
                     "sound0.value = 1,2\nsound0.volume = -40\nsound0.pan = 30\nsound0.starttime = 5\n"
                     "sound3.value = 4\n"
                     "sound7.value = 9, 8\n"
                     "[Scene 2]\nend.time = 1\n";
  // [Scene 2] is the last group of the text, so these twelve sounds, numbered 20 to 31, belong to
  // it.
  for (int k = 20; k < 32; ++k) text += "sound" + std::to_string(k) + ".value = 1," + std::to_string(k) + "\n";
  StoryPtr sb = ParseStory(text, f.folder);
  ASSERT_NE(sb, nullptr) << LibErrorText;
  Table *sounds = Scene(sb.get(), 0)->sounds;
  ASSERT_NE(sounds, nullptr);
  EXPECT_EQ(sounds->count, 2);
  // Sounds are looked up by the number in their key, not by position: the table has two entries,
  // yet the second one is found as 7.
  auto *s0 = (StoryboardSound *)TableFindItem(sounds, 0, 0);
  auto *s7 = (StoryboardSound *)TableFindItem(sounds, 0, 7);
  ASSERT_TRUE(s0 && s7);
  EXPECT_EQ((std::vector<int>{s0->group, s0->number, s0->volume, s0->pan, s0->startTime}),
            (std::vector<int>{1, 2, -40, 30, 5}));
  EXPECT_EQ((std::vector<int>{s7->group, s7->number, s7->volume, s7->pan, s7->startTime}),
            (std::vector<int>{9, 8, 0, 0, 0}));
  // sound3 gave a group but no number, so it was left out and does not count among the two.
  EXPECT_EQ(TableFindItem(sounds, 0, 3), nullptr);
  // The table grows in steps of ten, so no sound is lost.
  Table *many = Scene(sb.get(), 1)->sounds;
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(many->count, 12);
  // Twelve sounds go past the first ten places, so the table has grown to 20.
  EXPECT_EQ(many->capacity, 20);
  EXPECT_NE(TableFindItem(many, 0, 31), nullptr);
}

TEST(StoryboardLoad, OwnFilesComeFromItsFolderAndFontsAlsoFromTheFontFolder) {
  StoryFolder f;
  // This font lies in font/ under the working directory set further down, not under the
  // storyboard's folder sb/.
  f.Write("font/g.fnt", StoryFont("ab"));
  StorySoundDevice device;
  ASSERT_TRUE(device.open);
  f.Write("sb/t.snd", SndArchiveImage({{1, 0, WavPcm16(22050, 1, WavSquare(22050, 1, 100, 1000, 100))}}));
  f.Write("sb/h.fnt", StoryFont("c"));
  std::string path = f.Write("sb/story.def",
                             "[SceneDef]\nspr = ../s.sff\nsnd = t.snd\nfont1 = h.fnt\nfont2 = g.fnt\nfont3 = none.fnt\n"
                             "[Scene]\nend.time = 1\n");
  // Relative paths now start at the temporary folder: the storyboard's folder becomes sb/, and
  // ../s.sff leads from there to the sprites one level up.
  TestChdir in(f.dir.path);
  StoryboardHandle *handle = StoryboardLoadFile("sb/story.def");
  ASSERT_NE(handle, nullptr) << LibErrorText;
  Storyboard *sb = handle->storyboard;
  EXPECT_STREQ(sb->folder, "sb/");
  EXPECT_NE(sb->sprites, nullptr);
  EXPECT_NE(sb->sounds, nullptr);
  EXPECT_NE(sb->fonts[1], nullptr);
  EXPECT_NE(sb->fonts[2], nullptr) << "looked up in font/ after the storyboard's folder";
  // A font found in neither folder leaves its slot null and does not fail the load, unlike a
  // missing spr.
  EXPECT_EQ(sb->fonts[3], nullptr);
  EXPECT_EQ(sb->fontOwned[2], 1);
  StoryboardFree(handle);
  StoryboardFree(nullptr);

  // Without an audio device the storyboard loads without its sounds.
  SndClose();
  // Cleared together with the close, as the destructor would otherwise close the device a second
  // time. The first storyboard was freed before that, while the device was still open.
  device.open = false;
  // With an open device this missing snd would fail the load.
  f.Write("sb/story.def", "[SceneDef]\nspr = ../s.sff\nsnd = missing.snd\n[Scene]\nend.time = 1\n");
  handle = StoryboardLoadFile("sb/story.def");
  ASSERT_NE(handle, nullptr) << LibErrorText;
  EXPECT_EQ(handle->storyboard->sounds, nullptr);
  StoryboardFree(handle);
}

TEST(StoryboardLoad, OverLongFieldsAreCut) {
  StoryFolder f;
  const std::string music(300, 'm');
  const std::string sprites = f.dir.File("s.sff");  // absolute: the folder is not used
  TextPtr text = ReadText("[SceneDef]\nspr = " + sprites + "\n[Scene]\nend.time = 1\nbgm = " + music +
                          "\n[Scene " + std::string(400, 'x') + "]\nend.time = 2\n");
  const std::string folder(700, 'd');
  // StoryboardCreate takes text that is already parsed, so the folder need not exist on disk.
  StoryboardHandle *handle = StoryboardCreate(text.get(), folder.c_str());
  ASSERT_NE(handle, nullptr) << LibErrorText;
  Storyboard *sb = handle->storyboard;
  // The cut keeps kPathMax - 1 characters and leaves one place for the terminator. Comparing as a
  // string also shows that the terminator is there. The music name follows the same rule with its
  // own size.
  EXPECT_EQ(std::string(sb->folder), folder.substr(0, kPathMax - 1));
  EXPECT_EQ(std::string(Scene(sb, 0)->music), music.substr(0, kStoryboardMusicSize - 1));
  EXPECT_EQ(Scene(sb, 1)->endTime, 2) << "a header too long to look up reads its own group";
  StoryboardFree(handle);
}

TEST(StoryboardLoad, ScaleBelowOrAtZeroIsOne) {
  // A zeroed struct is enough for the setter. Nothing is loaded, so nothing has to be freed.
  Storyboard sb{};
  // Each axis is judged by itself: 0 becomes 1 while the other keeps 2.5. The second call shows
  // the same for a negative number and replaces both earlier values.
  StoryboardSetScale(&sb, 2.5f, 0.0f);
  EXPECT_EQ(sb.scaleX, 2.5f);
  EXPECT_EQ(sb.scaleY, 1.0f);
  StoryboardSetScale(&sb, -1.0f, 3.0f);
  EXPECT_EQ(sb.scaleX, 1.0f);
  EXPECT_EQ(sb.scaleY, 3.0f);
}

}  // namespace
