// Music tracks: every kind the installed audio library plays, the kinds it
// cannot, pauses, volumes and the silent behaviour with sound off.
#include "tests/sound/sound_test_util.h"

#include <cstring>

namespace {

// The hook lambdas capture nothing, so they append to these file-scope strings instead of to
// fixture members. The strings outlive a test, so each use clears them before reading.
std::string gLog;
std::string gDebug;

class MusicTest : public SoundDeviceTest {
 protected:
  // BgmGame receives the addresses of these settings, not their values. A test changes one by
  // plain assignment, such as playMidi = 0, and the next music call sees it.
  int32_t soundEnabled = 1, noMusic = 0;
  int32_t playMp3 = 1, playMidi = 1, playMod = 1, playCda = 1;
  int32_t mp3Volume = 175, modVolume = 175, midiVolume = 100;
  char errorText[256] = "";
  BgmTrack track{};
  BgmTrack mainTrack{};
  ScratchDir dir;

  void SetUp() override {
    SoundDeviceTest::SetUp();
    gLog.clear();
    gDebug.clear();
    // The initialisers are positional, so their order has to follow the declaration of
    // BgmGameHooks. The nine setting pointers come first, then the error buffer with its size, the
    // debug and log callbacks, and the main track.
    BgmGame = BgmGameHooks{&soundEnabled, &noMusic, &playMp3, &playMidi, &playMod, &playCda,
                           &mp3Volume,    &modVolume, &midiVolume, errorText, sizeof errorText,
                           [](const char *t) { gDebug += t; }, [](const char *t) { gLog += t; }, &mainTrack};
    BgmStreamAvail = 1;
    BgmStreamPaused = 0;
    BgmStreamVolume = 128;
  }
  void TearDown() override {
    // Both tracks are stopped while the hooks and the device still exist. BgmGame is emptied
    // afterwards because it points into this fixture, which is destroyed after the test.
    BgmStop(&track);
    BgmStop(&mainTrack);
    BgmStreamAvail = 0;
    BgmGame = BgmGameHooks{};
    SoundDeviceTest::TearDown();
  }
  // A music file of the given name: Ogg and MP3 made by sox, modules and MIDI
  // written here, junk for names starting "broken". Empty when the tool cannot make it.
  std::string Make(const std::string &name) {
    std::string path = dir.File(name);
    // The extension is what follows the last dot, so "100%s%n.mod" gives "mod". A name without a
    // dot counts as its own extension, since npos + 1 wraps to 0.
    std::string ext = name.substr(name.rfind('.') + 1);
    bool ok = false;
    // This test comes before the extension is looked at, so "broken.ogg" gets the junk bytes and
    // not a real Ogg file.
    if (name.rfind("broken", 0) == 0) {
      Bytes junk(600, 0x5A);
      ok = BytesWriteFile(path, junk);
    } else if (ext == "ogg" || ext == "mp3") {
      ok = RunTool({"sox", "-q", "-n", "-r", "44100", "-c", "2", path, "synth", "3", "sine", "440"});
    } else if (ext == "mod") {
      ok = BytesWriteFile(path, ModImage());
    } else if (ext == "mid") {
      ok = BytesWriteFile(path, MidiImage());
    } else {
      // Any other extension gets a short WAV. The file itself is valid audio, so a refusal of
      // "tune.wav" comes from the kind of file and not from damaged content.
      ok = BytesWriteFile(path, ToneWav(100));
    }
    return ok ? path : std::string();
  }
};

TEST_F(MusicTest, EveryKindTheLibraryPlaysIsPlayedAndTheOthersAreLogged) {
  struct Case {
    const char *name;
    int kind;
  } cases[] = {{"song.ogg", kBgmStream},  {"song.mp3", kBgmStream},  {"song.mod", kBgmModule},
               {"song.mid", kBgmMidi},    {"broken.ogg", kBgmStream}, {"broken.xm", kBgmModule},
               {"broken.s3m", kBgmModule}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Make(c.name);
    if (path.empty()) {
      ADD_FAILURE() << "could not make " << c.name;
      continue;
    }
    AudioLibraryLeakScope midiLeak(c.kind == kBgmMidi);
    // The library is asked directly whether it can load the file, so the expectations below follow
    // the decoders installed on this machine. The probe is freed before BgmPlay loads the file
    // itself.
    Mix_Music *probe = Mix_LoadMUS(path.c_str());
    bool playable = probe != nullptr;
    if (probe) Mix_FreeMusic(probe);
    if (std::strncmp(c.name, "broken", 6) == 0) {
      EXPECT_FALSE(playable);
    }
    gLog.clear();
    // The result is 1 even for a file the library cannot load. That failure shows only in the
    // track's kind staying kBgmNone and in a log line holding the path.
    EXPECT_EQ(BgmPlay(&track, path.c_str(), 1), 1);
    if (playable) {
      EXPECT_EQ(track.kind, c.kind);
      EXPECT_EQ(track.playing, 1);
      EXPECT_STREQ(track.fileName, path.c_str());
      EXPECT_EQ(Mix_PlayingMusic(), 1);
      EXPECT_EQ(gLog, "");
    } else {
      EXPECT_EQ(track.kind, kBgmNone);
      EXPECT_NE(gLog.find(path), std::string::npos) << gLog;
      EXPECT_EQ(Mix_PlayingMusic(), 0);
    }
    BgmStop(&track);
    EXPECT_EQ(track.kind, kBgmNone);
    EXPECT_EQ(track.fileName[0], 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(BgmStreamMusic, nullptr);
    EXPECT_EQ(BgmModActive, 0);
  }
}

// The library reads music through a stream of ours: a name holding % is only
// a name, for a file that plays and for one that is missing.
TEST_F(MusicTest, NamesHoldingPercentSignsAreOnlyNames) {
  std::string present = Make("100%s%n.mod");
  ASSERT_FALSE(present.empty());
  EXPECT_EQ(BgmPlay(&track, present.c_str(), 1), 1);
  EXPECT_EQ(track.kind, kBgmModule);
  gLog.clear();
  std::string missing = dir.File("%s%s%n.ogg");
  EXPECT_EQ(BgmPlay(&track, missing.c_str(), 1), 1);
  EXPECT_EQ(track.kind, kBgmNone);
  // The whole line is compared, so a percent sequence that was expanded or dropped on its way to
  // the log would fail here.
  EXPECT_EQ(gLog, "Cannot play music " + missing + ": file not found\n");
}

TEST_F(MusicTest, SameLoopingFileKeepsPlayingAndNonLoopingRestarts) {
  std::string path = Make("song.ogg");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(BgmPlay(&track, path.c_str(), 1), 1);
  ASSERT_EQ(track.kind, kBgmStream);
  // The library pause shows whether the music was started again.
  Mix_PauseMusic();
  // Only the case of the extension differs: "song.ogg" becomes "song.OGG". The name comparison has
  // to ignore case for the track to count as the same file and keep playing.
  std::string upper = path.substr(0, path.size() - 3) + "OGG";
  EXPECT_EQ(BgmPlay(&track, upper.c_str(), 1), 1);
  EXPECT_EQ(Mix_PausedMusic(), 1) << "kept playing";
  // Same file, but with loop 0 it must start afresh. A new start clears the library's pause flag,
  // which is how the restart is seen.
  EXPECT_EQ(BgmPlay(&track, path.c_str(), 0), 1);
  EXPECT_EQ(Mix_PausedMusic(), 0) << "restarted";
  EXPECT_EQ(track.loop, 0);
  // An empty name stops the track.
  EXPECT_EQ(BgmPlay(&track, "", 1), 1);
  EXPECT_EQ(track.kind, kBgmNone);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(MusicTest, KindsSwitchedOffCdTracksAndFilesThatAreNotMusic) {
  std::string midi = Make("song.mid");
  playMidi = 0;
  EXPECT_EQ(BgmPlay(&track, midi.c_str(), 1), 1);
  EXPECT_EQ(track.kind, kBgmNone);

  // The number before ".da" becomes the CD track. The track takes the CD kind but stays not
  // playing, with no file name and nothing started in the mixer.
  EXPECT_EQ(BgmPlay(&track, "5.da", 1), 1);
  EXPECT_EQ(track.kind, kBgmCd);
  EXPECT_EQ(track.cdTrack, 5);
  EXPECT_EQ(track.fileName[0], 0);
  EXPECT_EQ(track.playing, 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);

  std::string wav = Make("tune.wav");
  // An unsupported extension is an error with result 0, unlike a broken file of a known kind.
  // BgmPlay then leaves its own message in the same buffer, so the text is checked after each
  // call.
  EXPECT_EQ(BgmLoad(wav.c_str(), &track, 1), 0);
  EXPECT_EQ(std::string(errorText), "Music file not supported: " + wav);
  EXPECT_EQ(BgmPlay(&track, wav.c_str(), 1), 0);
  EXPECT_EQ(std::string(errorText), "Error loading BGM: " + wav);
  EXPECT_EQ(track.kind, kBgmNone);
}

TEST_F(MusicTest, WithSoundOrMusicOffNothingChanges) {
  std::string path = Make("song.ogg");
  // The two flags have opposite senses: sound is off at 0, music is off at 1. Both are put back
  // first so that each round tests one switch alone.
  for (int32_t *off : {&soundEnabled, &noMusic}) {
    soundEnabled = 1;
    noMusic = 0;
    *off = off == &soundEnabled ? 0 : 1;
    EXPECT_EQ(BgmPlay(&track, path.c_str(), 1), 1);
    // With sound on this name gives 0 and an error text. Getting 1 and an empty errorText shows
    // that the switch is checked before the file type.
    EXPECT_EQ(BgmPlay(&track, "tune.wav", 1), 1);
    EXPECT_EQ(BgmLoad(path.c_str(), &track, 1), 1);
    EXPECT_EQ(track.kind, kBgmNone);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(errorText[0], 0);
  }
}

TEST_F(MusicTest, StreamVolumeScale) {
  struct Case {
    // The scale is value * 128 / 255, rounded down, after a cap at 255: 175 gives 22400 / 255 =
    // 87. The negative values follow a 0, so ignoring them also reads as 0; the 175 then -2 after
    // the loop tells the two apart.
    int value, library;
  } cases[] = {{255, 128}, {300, 128}, {175, 87}, {0, 0}, {-1, 0}, {-2, 0}};
  for (const Case &c : cases) {
    SndStreamSetVolume(c.value);
    EXPECT_EQ(BgmStreamVolume, c.library) << c.value;
    EXPECT_EQ(Mix_VolumeMusic(-1), c.library) << c.value;
  }
  SndStreamSetVolume(175);
  SndStreamSetVolume(-2);  // ignored
  EXPECT_EQ(BgmStreamVolume, 87);
}

// A track's volume offset at either end of the int range saturates on the
// configured volume: full volume, or silence (a stream ignores a level below
// zero and keeps what it had).
TEST_F(MusicTest, VolumeOffsetsAtTheEndsOfTheIntRangeSaturate) {
  const struct {
    const char *name;
    int32_t offset;
    int library;
  } cases[] = {{"song.ogg", INT32_MAX, 128}, {"song.ogg", INT32_MIN, 128}, {"song.mod", INT32_MAX, 128},
               {"song.mod", INT32_MIN, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.offset);
    std::string path = Make(c.name);
    ASSERT_FALSE(path.empty());
    BgmStop(&track);
    track.volumeOffset = c.offset;
    // The library volume and BgmStreamVolume both start at 128, so a stream level that is ignored
    // reads as 128, while a module driven to silence reads as 0.
    Mix_VolumeMusic(128);
    BgmStreamVolume = 128;
    // A load keeps the track's offset (a play starts it from 0).
    ASSERT_EQ(BgmLoad(path.c_str(), &track, 1), 1);
    if (track.kind == kBgmNone) continue;  // not playable here; logged and covered above
    EXPECT_EQ(Mix_VolumeMusic(-1), c.library);
  }
  BgmStop(&track);
  Mix_VolumeMusic(128);
  SndStreamSetVolume(INT32_MIN);  // ignored
  EXPECT_EQ(Mix_VolumeMusic(-1), 128);
}

// A mute and a restore through the track's volume give back the same library volume.
TEST_F(MusicTest, MuteAndRestoreKeepTheVolume) {
  for (const char *name : {"song.ogg", "song.mod"}) {
    SCOPED_TRACE(name);
    std::string path = Make(name);
    ASSERT_EQ(BgmPlay(&track, path.c_str(), 1), 1);
    if (track.kind == kBgmNone) continue;  // not playable here; logged and covered above
    // Levels that do not divide evenly expose rounding drift. On the stream scale 254 gives 127;
    // turning that back with 127 * 255 / 128 gives 253, which would then set 126. The saved value
    // must lead back to 127.
    for (int level : {175, 254, 1, 100}) {
      BgmSetVolume(&track, level);
      int before = Mix_VolumeMusic(-1);
      int saved = BgmGetVolume(&track);
      BgmSetVolume(&track, 0);
      EXPECT_EQ(Mix_VolumeMusic(-1), 0);
      BgmSetVolume(&track, saved);
      EXPECT_EQ(Mix_VolumeMusic(-1), before) << level;
      EXPECT_EQ(BgmGetVolume(&track), saved) << level;
    }
    BgmStop(&track);
  }
  // The kind is set by hand with no music loaded. A MIDI track's volume lives in the midiVolume
  // setting reached through the hook, so that is what is checked. The kind is cleared at the end
  // so that TearDown finds no MIDI track to stop.
  track.kind = kBgmMidi;
  int saved = BgmGetVolume(&track);
  BgmSetVolume(&track, 0);
  EXPECT_EQ(midiVolume, 0);
  BgmSetVolume(&track, saved);
  EXPECT_EQ(midiVolume, 100);
  track.kind = kBgmNone;
}

TEST_F(MusicTest, TwoPausesResumeOnlyWhenBothAreCleared) {
  std::string path = Make("song.ogg");
  ASSERT_EQ(BgmPlay(&track, path.c_str(), 1), 1);
  ASSERT_EQ(track.kind, kBgmStream);
  // Set after the play, which starts the offset from 0. It shows only on resume, when the volume
  // is worked out again: (175 - 75) * 128 / 255 = 50.
  track.volumeOffset = -75;

  BgmResume(&track);  // not paused: nothing
  EXPECT_EQ(Mix_PausedMusic(), 0);
  BgmPause(&track);
  // Pauses of one sort do not add up: after two calls a single BgmResume clears the flag.
  BgmPause(&track);
  EXPECT_EQ(track.paused, 1);
  EXPECT_EQ(Mix_PausedMusic(), 1);
  EXPECT_EQ(BgmStreamPaused, 1);
  EXPECT_EQ(BgmStreamVolume, 0);

  // The lost-focus pause is kept apart from the ordinary one. Clearing either leaves the music
  // paused while the other holds, whichever was set first.
  BgmPauseDefocus(&track);
  BgmResume(&track);
  EXPECT_EQ(track.paused, 0);
  EXPECT_EQ(Mix_PausedMusic(), 1) << "still paused for the lost focus";
  BgmResumeDefocus(&track);
  EXPECT_EQ(Mix_PausedMusic(), 0);
  EXPECT_EQ(BgmStreamPaused, 0);
  EXPECT_EQ(BgmStreamVolume, (175 - 75) * 128 / 255);

  // The other order.
  BgmPauseDefocus(&track);
  BgmPause(&track);
  BgmResumeDefocus(&track);
  EXPECT_EQ(Mix_PausedMusic(), 1);
  BgmResume(&track);
  EXPECT_EQ(Mix_PausedMusic(), 0);
}

TEST_F(MusicTest, PausedStreamFadesToSilence) {
  std::string path = Make("song.ogg");
  ASSERT_EQ(BgmPlay(&track, path.c_str(), 1), 1);
  ASSERT_EQ(track.kind, kBgmStream);
  BgmPausedFadeStep(&track);  // playing: no change
  EXPECT_EQ(BgmStreamVolume, 175 * 128 / 255);
  BgmPauseDefocus(&track);
  SndStreamSetVolume(255);  // raised during the pause
  int steps = 0;
  // Each step must lower the volume strictly, from 128 down to 0. The limit of 100 ends the loop
  // if the fade gets stuck, and more than 5 steps proves it is gradual and not a single cut.
  for (int last = BgmStreamVolume; BgmStreamVolume > 0 && steps < 100; steps++) {
    BgmPausedFadeStep(&track);
    EXPECT_LT(BgmStreamVolume, last);
    last = BgmStreamVolume;
  }
  EXPECT_EQ(BgmStreamVolume, 0);
  EXPECT_GT(steps, 5);
}

TEST_F(MusicTest, MainTrackCallsUseTheHook) {
  std::string path = Make("song.ogg");
  EXPECT_EQ(BgmPlayMain(path.c_str(), 1), 1);
  EXPECT_EQ(mainTrack.kind, kBgmStream);
  BgmStopMain();
  EXPECT_EQ(mainTrack.kind, kBgmNone);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST(MusicClosed, ModuleWithoutDeviceNotesTheDebugText) {
  int32_t on = 1;
  gDebug.clear();
  // No fixture here, so the device is closed and only the hooks this path needs are set. They
  // point at a local variable and must be emptied before the test returns.
  BgmGame = BgmGameHooks{};
  BgmGame.soundEnabled = &on;
  BgmGame.playMod = &on;
  BgmGame.debugNote = [](const char *t) { gDebug += t; };
  BgmTrack track{};
  EXPECT_EQ(BgmPlay(&track, "song.mod", 1), 1);
  EXPECT_EQ(track.kind, kBgmNone);
  EXPECT_EQ(gDebug, "Warning: could not allocate mod voices\n");
  BgmGame = BgmGameHooks{};
  // Without hooks sound counts as disabled.
  EXPECT_EQ(BgmPlay(&track, "song.xyz", 1), 1);
}

TEST(MusicEntry, ReadsNameAndLoopFlag) {
  const char text[] = "[Music]\ntitle.bgm = sound/title.ogg\ntitle.bgm.loop = 0\nselect.bgm = \nvs.bgm = vs.mp3\n";
  // The size leaves out the terminating zero of the literal, so the parser sees only the text.
  KFstream *s = KFstreamOpenMemory(text, sizeof text - 1);
  TxtParse *parse = TxtParseRead(s, 0);
  KFstreamClose(s);
  ASSERT_NE(parse, nullptr);
  ASSERT_GE(TxtParseFindGroup(parse, "Music"), 0);
  // The old values must not survive a read. "vs.bgm" has no loop key and gets the default 1
  // instead of keeping the 0 read for the title.
  BgmEntry entry{"old", 7};
  EXPECT_EQ(BgmEntryRead(parse, "title.bgm", &entry), 1);
  EXPECT_STREQ(entry.fileName, "sound/title.ogg");
  EXPECT_EQ(entry.loop, 0);
  EXPECT_EQ(BgmEntryRead(parse, "vs.bgm", &entry), 1);
  EXPECT_STREQ(entry.fileName, "vs.mp3");
  EXPECT_EQ(entry.loop, 1);
  // One key is present with an empty value, the other is absent. Both give 0, yet the entry is
  // still reset to an empty name and loop 1.
  for (const char *key : {"select.bgm", "victory.bgm"}) {
    entry = BgmEntry{"old", 7};
    EXPECT_EQ(BgmEntryRead(parse, key, &entry), 0) << key;
    EXPECT_EQ(entry.fileName[0], 0);
    EXPECT_EQ(entry.loop, 1);
  }
  TxtParseFree(parse);
}

}  // namespace
