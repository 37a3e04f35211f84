// The user options: read from the configuration file after the engine objects
// exist, and written back into it by the options and key configuration screens
// with every comment and line the user wrote kept as it was.
#include <algorithm>
#include <cstring>

#include "game/app/app.h"
#include "game/app/app_local.h"
#include "platform/platform.h"

namespace {

// The option game speed steps of the options screen.
constexpr int kGameSpeedMin = -9;
constexpr int kGameSpeedMax = 9;
// The ranges the other user options are held to when read. They take in every
// value the options screen offers and the file's own (a LoseOnKO of 2, a time
// or life beyond the screen's steps), and keep what the match computes from
// them (a percentage of the life, the computer level) far from overflow.
constexpr int kDifficultyMin = 1, kDifficultyMax = 9;  // the computer levels; 9 only from -ailevel
constexpr int kPercentMax = 1000;                      // Life, Team.1VS2Life
constexpr int kTimeNone = -1, kTimeMax = 9999;         // Time: round counts, -1 without limit
constexpr int kOptionVolumeMax = 100;                  // WavVolume, MidiVolume
constexpr int kLoseOnKOMax = 2;                        // Team.LoseOnKO: 0, 1 or 2

// Key names of a key group and their slots, in the order they are written.
struct KeyName {
  const char *key;
  int slot;
};
constexpr KeyName kKeyNames[] = {{"Jump", kKeySlotJump}, {"Crouch", kKeySlotCrouch}, {"Left", kKeySlotLeft},
                                 {"Right", kKeySlotRight}, {"A", kKeySlotA},          {"B", kKeySlotB},
                                 {"C", kKeySlotC},         {"X", kKeySlotX},          {"Y", kKeySlotY},
                                 {"Z", kKeySlotZ},         {"Start", kKeySlotStart}};

void GetInt(TxtParse *text, const char *key, int32_t *out) {
  int value = *out;
  if (TxtParseGetInt(text, key, &value)) *out = value;
}

// Reads an integer key when present, held to low..high.
void GetWithin(TxtParse *text, const char *key, int32_t *out, int low, int high) {
  GetInt(text, key, out);
  *out = std::clamp(*out, low, high);
}

void FillEmpty(KeyMap &map, int none) {
  for (int s = 1; s < kKeySlotCount; ++s)
    if (map.slot[s] == 0) map.slot[s] = none;
}

// Writes a map with its no-key value stored as 0, into group when it exists.
void WriteKeyGroup(TxtParse *edit, const char *group, const KeyMap &map, int none) {
  if (TxtParseFindGroup(edit, group) < 0) return;
  KeyMap copy = map;
  for (int s = 0; s < kKeySlotCount; ++s)
    if (copy.slot[s] == none) copy.slot[s] = 0;
  OptionsWriteKeyGroup(&copy, edit);
}

[[noreturn]] void SaveFailed(TxtParse *edit) {
  TxtParseFree(edit);
  ErrorExitF("Error saving options");
}

}  // namespace

int OptionsReadKeyGroup(const char *group, TxtParse *text, KeyMap *map) {
  if (!text || !map || TxtParseFindGroup(text, group) < 0) return 0;
  for (const KeyName &k : kKeyNames) {
    int value = 0;
    // A number no key or element can have is left empty, that is no key.
    if (TxtParseGetInt(text, k.key, &value)) map->slot[k.slot] = InputCfgValueValid(value) ? value : 0;
  }
  return 1;
}

void OptionsWriteKeyGroup(const KeyMap *map, TxtParse *text) {
  if (!map || !text) return;
  for (const KeyName &k : kKeyNames) ConfigSetValue(text, k.key, "%i", map->slot[k.slot]);
}

void OptionsSetDefaults() {
  if (!Game) return;
  Options &o = Game->options;
  o.difficulty = 4;
  o.life = 100;
  o.time = 99;
  o.gameSpeed = 0;
  o.wavVolume = 50;
  o.midiVolume = 50;
}

void OptionsLoad() {
  if (!Game) return;
  GameVars &g = *Game;
  Options &o = g.options;
  InputMaps &in = g.input;
  TxtParse *text = TxtParseLoadFile(kConfigFileName);
  if (!text) ErrorExitF("Error loading options");

  if (TxtParseFindGroup(text, "Options") >= 0) {
    GetWithin(text, "Difficulty", &o.difficulty, kDifficultyMin, kDifficultyMax);
    GetWithin(text, "Life", &o.life, 0, kPercentMax);
    GetWithin(text, "Time", &o.time, kTimeNone, kTimeMax);
    // Keeps 5 x the option plus the base rate inside the timer's range.
    GetWithin(text, "GameSpeed", &o.gameSpeed, kGameSpeedMin, kGameSpeedMax);
    GetWithin(text, "WavVolume", &o.wavVolume, 0, kOptionVolumeMax);
    GetWithin(text, "MidiVolume", &o.midiVolume, 0, kOptionVolumeMax);
    GameRequireParam(text, "motif", o.motif, sizeof o.motif);
    if (!o.motif[0]) TextCopy(o.motif, sizeof o.motif, "data/system.def");
    PathSplit(o.motif, g.motif.motifDir, sizeof g.motif.motifDir, g.motif.motifFile, sizeof g.motif.motifFile);
    GetWithin(text, "Team.1VS2Life", &o.team1VS2Life, 0, kPercentMax);
    GetWithin(text, "Team.LoseOnKO", &o.teamLoseOnKO, 0, kLoseOnKOMax);
  }
  o.hitRuleSwitch = 1;

  OptionsReadKeyGroup("p1 keys", text, &in.p1Keys);
  OptionsReadKeyGroup("p2 keys", text, &in.p2Keys);
  FillEmpty(in.p1Keys, kInputCfgKeyNone);
  FillEmpty(in.p2Keys, kInputCfgKeyNone);

  if (TxtParseFindGroup(text, "Input") >= 0) {
    GetInt(text, "p1.joystick.type", &o.p1JoystickType);
    GetInt(text, "p2.joystick.type", &o.p2JoystickType);
  }
  in.p1JoyType = o.p1JoystickType;
  in.p2JoyType = o.p2JoystickType;
  in.p1JoyOn = in.p1JoyType != 0;
  in.p2JoyOn = in.p2JoyType != 0;

  OptionsReadKeyGroup("P1 joystick", text, &in.p1Joy);
  OptionsReadKeyGroup("P2 joystick", text, &in.p2Joy);
  FillEmpty(in.p1Joy, kInputCfgJoyNone);
  FillEmpty(in.p2Joy, kInputCfgJoyNone);

  TxtParseFree(text);
  InputCfgReinitPads();
  if (!InputCfgRemapKeys()) ErrorExitF("Cannot init input");
}

void OptionsSave() {
  if (!Game) return;
  const GameVars &g = *Game;
  const Options &o = g.options;
  TxtParse *edit = ConfigLoad();
  if (!edit) SaveFailed(nullptr);

  if (TxtParseFindGroup(edit, "Options") >= 0) {
    ConfigSetValue(edit, "Difficulty", "%i", o.difficulty);
    ConfigSetValue(edit, "Life", "%i", o.life);
    ConfigSetValue(edit, "Time", "%i", o.time);
    ConfigSetValue(edit, "GameSpeed", "%i", o.gameSpeed);
    ConfigSetValue(edit, "WavVolume", "%i", o.wavVolume);
    ConfigSetValue(edit, "MidiVolume", "%i", o.midiVolume);
    ConfigSetValue(edit, "Team.1VS2Life", "%i", o.team1VS2Life);
    ConfigSetValue(edit, "Team.LoseOnKO", "%i", o.teamLoseOnKO);
  }
  if (TxtParseFindGroup(edit, "Input") >= 0) {
    ConfigSetValue(edit, "p1.joystick.type", "%i", o.p1JoystickType);
    ConfigSetValue(edit, "p2.joystick.type", "%i", o.p2JoystickType);
  }
  WriteKeyGroup(edit, "p1 keys", g.input.p1Keys, kInputCfgKeyNone);
  WriteKeyGroup(edit, "p2 keys", g.input.p2Keys, kInputCfgKeyNone);
  WriteKeyGroup(edit, "p1 joystick", g.input.p1Joy, kInputCfgJoyNone);
  WriteKeyGroup(edit, "p2 joystick", g.input.p2Joy, kInputCfgJoyNone);

  // The save goes to a temporary file renamed over the old one: a full disk
  // or a crash leaves the old file whole, and a failure is never taken for a save.
  // A file the user made read-only is left as it is.
  if (!ConfigSave(edit)) {
    if (PlatformFileReadOnly(kConfigFileName)) LogPrintf("Could not save options: %s is read-only\n", kConfigFileName);
    SaveFailed(edit);
  }
  TxtParseFree(edit);
}

int OptionsMatchTickRate() {
  if (!Game) return 60;
  int64_t rate = 5 * (int64_t)Game->options.gameSpeed + Game->config.gameSpeed;
  if (rate < kTimerMinTicksPerSecond) rate = kTimerMinTicksPerSecond;
  if (rate > kTimerMaxTicksPerSecond) rate = kTimerMaxTicksPerSecond;
  return (int)rate;
}
