// Sound controllers against a recording stand-in of the sound layer: which
// sample list, owner, volume and stereo place PlaySnd asks for, its warnings
// and fallbacks, low priority against a busy channel, expressions evaluated
// with sound off; StopSnd and SndPan on the player's channels; their
// load-time failures.
#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// The sound layer's calls, one line each, and what the stand-ins answer.
struct SoundLog {
  // Calls in the order made, joined by "; ", so one string comparison checks arguments, order and
  // the absence of extra calls.
  std::string calls;
  // 0 means idle; a low priority sound gives up after asking when this is 1.
  int playing = 0;        // ownerIsPlaying's answer
  // Plays writes this 7 into its expected text, so the two must change together. -1 stands for no
  // channel or no such sample.
  int prepared = 7;       // prepareForOwner's channel
  // Differs from prepared, so a pan on the wrong channel shows in the log. -1 means that the owner
  // plays nothing.
  int found = 4;          // findOwner's channel
};
// The recorder's lambdas capture nothing and reach the current log through this pointer. It is set
// only while a SoundHarness lives, so only one may exist at a time.
SoundLog *Log = nullptr;

void Add(const std::string &line) { Log->calls += (Log->calls.empty() ? "" : "; ") + line; }
std::string N(long v) { return std::to_string(v); }

// The entries are matched to the members of SCtrlSoundCalls by position. Several share a
// signature, volume and pan for instance, so swapping two of those would still compile and only
// garble the log.
const SCtrlSoundCalls kRecorder = {
    [](int owner) {
      Add("playing " + N(owner));
      return Log->playing;
    },
    [](int owner, SndList *list, int group, int number) {
      // The list is told by its address: anything but the match's common list is logged as "own".
      Add("prepare " + N(owner) + " " + (list == Game->fightDef.commonSounds ? "common" : "own") + " " + N(group) +
          "," + N(number));
      // The answer does not depend on the sample asked for; a case that needs a failed lookup sets
      // prepared to -1 itself.
      return Log->prepared;
    },
    [](int channel, int volume) { Add("volume " + N(channel) + " " + N(volume)); },
    [](int channel, int pan) { Add("pan " + N(channel) + " " + N(pan)); },
    [](int channel) { Add("replay " + N(channel)); },
    [](int owner) { Add("stop " + N(owner)); },
    [](int owner) {
      Add("find " + N(owner));
      return Log->found;
    },
};

// Replaces the sound layer for the life of the fixture and sets up the
// sounds a match plays: common and own lists, sound volume 100, the
// character's volume 20, stereo over a 320-unit screen, the camera at 0.
struct SoundHarness {
  // Declared first, so it is built before the constructor body uses it and destroyed after the
  // other members.
  SCtrlHarness h;
  SoundLog log;
  SndList common{}, own{};
  // Initialised before the constructor body runs, so it holds the previous hook and not the
  // recorder.
  SCtrlSoundCalls saved = SCtrlSoundHook;

  // The expected volumes follow from these settings: an own sound gets 100 + 20 = 120, and a
  // common sound with volume = 10 gets 100 + 10 = 110, without the character's 20.
  SoundHarness() {
    SCtrlSoundHook = kRecorder;
    Log = &log;
    Game->sound.soundEnabled = 1;
    Game->sound.wavVolume = 100;
    Game->config.stereoEffects = 1;
    Game->config.panningWidth = 300;
    Game->config.gameCoord[0] = 320;
    Game->runtime.camera = {};
    Game->fightDef.commonSounds = &common;
    h.m.chars[0].Sounds = &own;
    h.m.chars[0].Volume = 20;
  }
  // Takes back the global pointers into this object before its members go, and puts the previous
  // sound layer in place for later tests.
  ~SoundHarness() {
    Game->fightDef.commonSounds = nullptr;
    SCtrlSoundHook = saved;
    Log = nullptr;
  }
  // A copy would leave Log and the list pointers aimed at the original's members, and its
  // destructor would undo the hook a second time.
  SoundHarness(const SoundHarness &) = delete;
  SoundHarness &operator=(const SoundHarness &) = delete;
};

// The cases use designated initialisers, which must follow this declaration order, so a new field
// also fixes its place in every row.
struct SoundCase {
  std::string name;
  std::string lines;
  // A function rather than a string, because Owner and SndPanFromX depend on the game state that
  // the case's own harness and setup prepare.
  std::function<std::string()> calls;  // the sound layer calls expected (after the setup)
  std::string warning = "";            // a text the warnings hold; "" none at all
  // Runs after the load, so it cannot influence how the text is parsed.
  std::function<void(SoundHarness &)> setup = nullptr;
  std::string changes = "";            // what the run changes of player 1
};

// Each case gets a fresh harness, then load, setup, run and comparison in that order. The log and
// the warnings mean something only after Changes has run the controller.
void RunSoundCases(const std::vector<SoundCase> &cases) {
  for (const SoundCase &c : cases) {
    SCOPED_TRACE(c.name);
    SoundHarness s;
    // A row that does not load is reported and skipped, so the remaining rows still run.
    if (!s.h.Load(c.lines)) {
      ADD_FAILURE() << "does not load: " << s.h.s.error;
      continue;
    }
    if (c.setup) c.setup(s);
    // Drops whatever loading or the setup warned about, leaving only the warnings of the run
    // itself.
    s.h.m.ClearWarnings();
    EXPECT_EQ(s.h.Changes(s.h.m.p1), c.changes);
    EXPECT_EQ(s.log.calls, c.calls());
    const std::string warnings = s.h.m.Warnings();
    // Without an expected text there must be no warning at all; otherwise finding the text
    // somewhere in the warnings is enough.
    if (c.warning.empty())
      EXPECT_EQ(warnings, "");
    else
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
  }
}

// Index 1 is the player the cases run, so this is the owner number the controller should work out
// for that channel.
std::string Owner(int channel) { return N(SndPlayerChannelOwner(channel, Game->players.players[1])); }
// Spells out a complete successful play: the channel is prepared first, then gets volume and pan,
// and is started last. The position is a distance from the screen's middle, turned into a pan
// value by the sound layer's own function.
std::string Plays(const std::string &prepare, int volume, int position) {
  return "prepare " + prepare + "; volume 7 " + N(volume) + "; pan 7 " + N(SndPanFromX(position)) + "; replay 7";
}
// With the camera at 0, x is also the distance from the middle. Facing left turns the sign of a
// written pan.
void FacingLeftAt(SoundHarness &s, float x) {
  s.h.m.p1->Facing = -1;
  s.h.m.p1->PosX = x;
}

// Checks first that the pan function separates the places used; if two of them gave the same pan,
// a wrong reading could pass unnoticed.
TEST(SCtrlPlaySnd, AsksTheSoundLayerForTheRightSampleChannelVolumeAndPlace) {
  // The places below are chosen so that each wrong reading pans differently.
  {
    // Supplies the screen and panning settings for the checks below. The block ends its life
    // before the cases build harnesses of their own.
    SoundHarness s;
    // The right reading is 100 - 40 = 60; ignoring the facing gives 100 + 40 = 140.
    ASSERT_NE(SndPanFromX(60), SndPanFromX(140));
    // An abspan of 200 facing left is -200; adding the player's place of 300 would give 100.
    ASSERT_NE(SndPanFromX(-200), SndPanFromX(100));
    ASSERT_NE(SndPanFromX(150), SndPanFromX(0));
  }
  // Channels run from 0 to 31, so 32 falls back to owner -1, meaning any free channel. A group of
  // -3 ends the call, while a number of -3 is looked up as -1. With sound off the assignments
  // still happen, yet channel 40 brings no warning.
  RunSoundCases({
      {.name = "F5,0 plays the common sounds without the character's volume",
       .lines = "type = PlaySnd\nvalue = F5, 0\nvolume = 10",
       .calls = [] { return Plays("-1 common 5,0", 110, 0); }},
      {.name = "own sounds add the character's volume",
       .lines = "type = PlaySnd\nvalue = S1, 2",
       .calls = [] { return Plays("-1 own 1,2", 120, 0); }},
      {.name = "a numbered channel is the player's own owner",
       .lines = "type = PlaySnd\nvalue = 1, 2\nchannel = 3",
       .calls = [] { return Plays(Owner(3) + " own 1,2", 120, 0); }},
      {.name = "channel 32 warns and takes any free channel",
       .lines = "type = PlaySnd\nvalue = 1, 2\nchannel = 32",
       .calls = [] { return Plays("-1 own 1,2", 120, 0); },
       .warning = "Illegal playsnd channel."},
      {.name = "lowpriority on a busy channel plays nothing",
       .lines = "type = PlaySnd\nvalue = 1, 2\nchannel = 0\nlowpriority = 1",
       .calls = [] { return "playing " + Owner(0); },
       .setup = [](SoundHarness &s) { s.log.playing = 1; }},
      {.name = "lowpriority on an idle channel plays",
       .lines = "type = PlaySnd\nvalue = 1, 2\nchannel = 0\nlowpriority = 1",
       .calls = [] { return "playing " + Owner(0) + "; " + Plays(Owner(0) + " own 1,2", 120, 0); }},
      {.name = "lowpriority without a channel always plays",
       .lines = "type = PlaySnd\nvalue = 1, 2\nlowpriority = 1",
       .calls = [] { return Plays("-1 own 1,2", 120, 0); },
       .setup = [](SoundHarness &s) { s.log.playing = 1; }},
      {.name = "abspan is read over pan and ignores the place",
       .lines = "type = PlaySnd\nvalue = 1, 2\npan = -40\nabspan = 200",
       .calls = [] { return Plays("-1 own 1,2", 120, -200); },
       .setup = [](SoundHarness &s) { FacingLeftAt(s, 300); }},
      {.name = "pan 40 at +100 facing left is 60",
       .lines = "type = PlaySnd\nvalue = 1, 2\npan = 40",
       .calls = [] { return Plays("-1 own 1,2", 120, 60); },
       .setup = [](SoundHarness &s) { FacingLeftAt(s, 100); }},
      {.name = "the place is taken from the camera",
       .lines = "type = PlaySnd\nvalue = 1, 2",
       .calls = [] { return Plays("-1 own 1,2", 120, 150); },
       .setup =
           [](SoundHarness &s) {
             // The distance is 100 - (-50) = 150; a place read without the camera would pan as
             // 100.
             s.h.m.p1->PosX = 100;
             Game->runtime.camera.x = -50;
           }},
      {.name = "stereo effects off plays centred",
       .lines = "type = PlaySnd\nvalue = 1, 2\nabspan = 200",
       .calls = [] { return "prepare -1 own 1,2; volume 7 120; pan 7 0; replay 7"; },
       .setup = [](SoundHarness &) { Game->config.stereoEffects = 0; }},
      {.name = "group -3 warns and plays nothing",
       .lines = "type = PlaySnd\nvalue = -3, 2",
       .calls = [] { return ""; },
       .warning = "Illegal playsnd groupno."},
      {.name = "number -3 warns and looks up -1",
       .lines = "type = PlaySnd\nvalue = 5, -3",
       .calls = [] { return Plays("-1 own 5,-1", 120, 0); },
       .warning = "Illegal playsnd sndno."},
      {.name = "no channel or no such sample plays nothing",
       .lines = "type = PlaySnd\nvalue = 5, 1",
       .calls = [] { return "prepare -1 own 5,1"; },
       .setup = [](SoundHarness &s) { s.log.prepared = -1; }},
      {.name = "freqmul 0 warns and the sample plays as it is",
       .lines = "type = PlaySnd\nvalue = 1, 2\nfreqmul = 0\nloop = 1",
       .calls = [] { return Plays("-1 own 1,2", 120, 0); },
       .warning = "Non-positive freqmul."},
      {.name = "an assignment in volume takes effect with sound off",
       .lines = "type = PlaySnd\nvalue = 1, 2\nvolume = var(1) := 7\nchannel = var(2) := 40",
       .calls = [] { return ""; },
       .setup = [](SoundHarness &) { Game->sound.soundEnabled = 0; },
       .changes = "var(1): 0 -> 7; var(2): 0 -> 40"},
      {.name = "a character without sounds plays nothing",
       .lines = "type = PlaySnd\nvalue = 1, 2",
       .calls = [] { return ""; },
       .setup = [](SoundHarness &s) { s.h.m.chars[0].Sounds = nullptr; }},
  });
}

// StopSnd hands -1 on unchanged and turns 0 to 31 into the player's owner numbers. SndPan must
// find the playing channel before it pans, and does nothing more when the answer is -1. Its pan of
// 40 at place 100 facing left gives 60. With both keys, pan's 200 is used as the absolute place,
// turned to -200, and abspan's 5 has no effect, unlike in PlaySnd.
TEST(SCtrlStopSndAndSndPan, ReachThePlayersChannels) {
  RunSoundCases({
      {.name = "StopSnd -1 stops every channel",
       .lines = "type = StopSnd\nchannel = -1",
       .calls = [] { return "stop -1"; }},
      {.name = "StopSnd of a numbered channel",
       .lines = "type = StopSnd\nchannel = 31",
       .calls = [] { return "stop " + Owner(31); }},
      {.name = "StopSnd 32 warns",
       .lines = "type = StopSnd\nchannel = 32",
       .calls = [] { return ""; },
       .warning = "stopped illegal channel number 32"},
      {.name = "SndPan 40 warns",
       .lines = "type = SndPan\nchannel = 40\npan = 10",
       .calls = [] { return ""; },
       .warning = "attemted to pan illegal channel number 40"},
      {.name = "SndPan of a channel playing nothing",
       .lines = "type = SndPan\nchannel = 2\npan = 10",
       .calls = [] { return "find " + Owner(2); },
       .setup = [](SoundHarness &s) { s.log.found = -1; }},
      {.name = "SndPan from the place facing left",
       .lines = "type = SndPan\nchannel = 2\npan = 40",
       .calls = [] { return "find " + Owner(2) + "; pan 4 " + N(SndPanFromX(60)); },
       .setup = [](SoundHarness &s) { FacingLeftAt(s, 100); }},
      {.name = "SndPan with both keys takes pan as absolute",
       .lines = "type = SndPan\nchannel = 2\npan = 200\nabspan = 5",
       .calls = [] { return "find " + Owner(2) + "; pan 4 " + N(SndPanFromX(-200)); },
       .setup = [](SoundHarness &s) { FacingLeftAt(s, 100); }},
  });
}

// PlaySnd reports a missing value and a broken expression with the same text. For StopSnd a value
// key does not stand in for channel, and SndPan needs its channel even when pan is given.
TEST(SCtrlSound, LoadFailures) {
  RunSCtrlLoadFails({
      {"type = PlaySnd\nvolume = 3", "Error parsing PlaySnd"},
      {"type = PlaySnd\nvalue = 1, 2\nvolume = (", "Error parsing PlaySnd"},
      {"type = PlaySnd\nvalue = 1, 2\nabspan = )", "Error parsing PlaySnd"},
      {"type = StopSnd\nvalue = 1", "Missing channel parameter"},
      {"type = SndPan\npan = 1", "Missing channel parameter"},
  });
}

}  // namespace
