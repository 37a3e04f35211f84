// The configuration file read once at start-up: every group and key with its
// default and its clamp, into the configuration, rules, sound, debug and input
// records of the game variables block.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/app/app.h"
#include "game/app/app_local.h"

namespace {

// Upper ends of the settings that size records or enter arithmetic: far above
// what any game asks for, low enough that what they size fits in memory and
// the sums made of them stay far inside the int range.
constexpr int kCountMax = 65535;  // character cache places
constexpr int kVolumeMax = 255;   // the sound settings' volume scale
constexpr int kRampMax = 9999;    // match numbers and level offsets of the AI ramps

// The settings that size the engine's pools, in the order they are read. The
// upper ends keep all the pools together within kConfigPoolBudget however
// the settings are combined (ConfigPoolBytes): a larger value is held at its
// end and the log says so. Palette lists grow to what a character's sprites
// hold whatever playerpalmax reserves, so its end costs no palettes.
struct PoolSetting {
  const char *key;   // the key as read (any case)
  const char *name;  // the key as the log names it
  int32_t Config::*field;
  int32_t low, high;
};
constexpr PoolSetting kPoolSettings[] = {
    {"afterimagemax", "AfterImageMax", &Config::afterImageMax, 1, 1024},
    {"layeredspritemax", "LayeredSpriteMax", &Config::layeredSpriteMax, 32, 65535},
    // In KB: 128 MB at most.
    {"spritedecompressionbuffersize", "SpriteDecompressionBufferSize", &Config::spriteDecompressionBufferSize, 128,
     128 * 1024},
    {"explodmax", "ExplodMax", &Config::explodMax, 8, 4096},
    {"sysexplodmax", "SysExplodMax", &Config::sysExplodMax, 8, 4096},
    {"helpermax", "HelperMax", &Config::helperMax, 4, 56},
    {"playerprojectilemax", "PlayerProjectileMax", &Config::playerProjectileMax, 5, 1024},
    {"playerpalmax", "PlayerPalMax", &Config::playerPalMax, 12, 32},
};

// The most pixels a window may have, those of an 8K screen: the window and
// the screen buffer take about 12 bytes a pixel between them.
constexpr int64_t kVideoPixelsMax = 7680 * 4320;

// A note of a setting held at an end, on a line of its own after the
// start-up step's text; the reader closes the last line (notes counts them).
void Held(int *notes, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Held(int *notes, const char *format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  LogPrintf("\n%s", line);
  ++*notes;
}

// Reads an integer key into out when present.
void GetInt(TxtParse *text, const char *key, int32_t *out) {
  int value = *out;
  if (TxtParseGetInt(text, key, &value)) *out = value;
}

int AtLeast(int value, int low) { return value < low ? low : value; }
int Within(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A failure message in the game error text; the reading returns 0.
int Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
int Fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(GameErrorText(), kErrorTextSize, format, args);
  va_end(args);
  return 0;
}

int FirstLower(const char *value) { return value ? StrToLower((unsigned char)value[0]) : 0; }

int ReadRules(TxtParse *text, Rules &rules) {
  if (TxtParseFindGroup(text, "Rules") < 0) return Fail("Can't load rules.");
  int type = FirstLower(TxtParseGetValue(text, "gametype"));
  if (type == 'v') {
    rules.gameType = kGameTypeVersus;
  } else if (type == 'm') {
    rules.gameType = kGameTypeSingleKO;
  } else {
    return Fail("Can't get game type.");
  }
  rules.attackLifeToPowerMul = 3.0f;
  rules.getHitLifeToPowerMul = 2.0f;
  rules.superTargetDefenceMul = 1.0f;
  TxtParseGetFloat(text, "default.attack.lifetopowermul", &rules.attackLifeToPowerMul);
  TxtParseGetFloat(text, "default.gethit.lifetopowermul", &rules.getHitLifeToPowerMul);
  TxtParseGetFloat(text, "super.targetdefencemul", &rules.superTargetDefenceMul);
  return 1;
}

int ReadConfigGroup(TxtParse *text, Config &cfg, int *notes) {
  if (TxtParseFindGroup(text, "Config") < 0) return Fail("Can't access config.");
  char language[256];
  // An absent language leaves its message in the error text and goes on.
  if (GameRequireParam(text, "language", language, sizeof language)) LangSetCode(language);

  int width = 640, height = 480;
  TxtParseGetInt(text, "gamewidth", &width);
  TxtParseGetInt(text, "gameheight", &height);
  // The game space is at least a point (its ratio divides by the width) and
  // no larger than a screen the engine can draw.
  width = Within(width, 1, kScreenTargetMaxSide);
  height = Within(height, 1, kScreenTargetMaxSide);
  cfg.gameCoord[0] = (float)width;
  cfg.gameCoord[1] = (float)height;
  cfg.gameCoord[2] = (float)height / (float)width;
  cfg.gameCoord[3] = (float)(((int64_t)width - 1) / 2);
  cfg.gameCoord[4] = (float)(((int64_t)height - 1) / 2);

  cfg.gameSpeed = 60;
  GetInt(text, "gamespeed", &cfg.gameSpeed);
  // A base rate outside the frame timer's range cannot be run.
  cfg.gameSpeed = Within(cfg.gameSpeed, kTimerMinTicksPerSecond, kTimerMaxTicksPerSecond);
  cfg.drawShadows = 1;
  GetInt(text, "drawshadows", &cfg.drawShadows);
  for (const PoolSetting &p : kPoolSettings) {
    int32_t &value = cfg.*p.field;
    GetInt(text, p.key, &value);
    if (value > p.high) Held(notes, "%s = %i is more than the pools can hold: %i is used", p.name, value, p.high);
    value = Within(value, p.low, p.high);
  }
  GetInt(text, "firstrun", &cfg.firstRun);
  return 1;
}

void ReadDebug(TxtParse *text, GameVars &g) {
  if (TxtParseFindGroup(text, "Debug") < 0) return;
  DebugState &d = g.debug;
  GetInt(text, "debug", &d.debug);
  GetInt(text, "allowdebugmode", &d.allowDebugMode);
  GetInt(text, "allowdebugkeys", &d.allowDebugKeys);
  if (d.debug) {
    d.allowDebugMode = 1;
    GetInt(text, "speedup", &g.runFlags.speedUp);
  }
  if (const char *stage = TxtParseGetValue(text, "startstage")) TextCopy(g.startStage, sizeof g.startStage, stage);
}

int ReadVideo(TxtParse *text, Config &cfg, int *notes) {
  if (TxtParseFindGroup(text, "Video") < 0) return Fail("Can't load video config: [%s]", "video");
  cfg.videoWidth = UtilTruncToInt(cfg.gameCoord[0]);
  cfg.videoHeight = UtilTruncToInt(cfg.gameCoord[1]);
  GetInt(text, "width", &cfg.videoWidth);
  GetInt(text, "height", &cfg.videoHeight);
  // A window larger than any render target is never asked for; a size of 0
  // is refused when the screen buffer is made.
  cfg.videoWidth = Within(cfg.videoWidth, 0, kScreenTargetMaxSide);
  cfg.videoHeight = Within(cfg.videoHeight, 0, kScreenTargetMaxSide);
  // A larger window keeps its shape with as many pixels as fit.
  const int64_t pixels = (int64_t)cfg.videoWidth * cfg.videoHeight;
  if (pixels > kVideoPixelsMax) {
    const double f = std::sqrt((double)kVideoPixelsMax / (double)pixels);
    int width = AtLeast((int)(cfg.videoWidth * f), 1), height = AtLeast((int)(cfg.videoHeight * f), 1);
    while ((int64_t)width * height > kVideoPixelsMax) (width > height ? width : height)--;
    Held(notes, "Width x Height = %i x %i is more than a window can have: %i x %i is used", cfg.videoWidth,
         cfg.videoHeight, width, height);
    cfg.videoWidth = width;
    cfg.videoHeight = height;
  }
  GetInt(text, "depth", &cfg.videoDepth);
  GetInt(text, "vretrace", &cfg.videoVretrace);

  cfg.windowed = 0;
  if (const char *full = TxtParseGetValue(text, "fullscreen")) {
    if (full[0] == '0') {
      cfg.windowed = 1;
    } else if (full[0] != '1') {
      TextFormat(GameErrorText(), kErrorTextSize, "Unrecognised option: %s.  Trying to autodetect...", full);
    }
  }

  cfg.renderMode = kVideoRenderSoftware;
  if (const char *mode = TxtParseGetValue(text, "rendermode")) {
    auto is = [mode](const char *name) { return StrEqualNoCase(mode, name); };
    if (is("system")) {
      cfg.renderMode = kVideoRenderSoftware;
    } else if (is("openglscreen")) {
      cfg.renderMode = kVideoRenderOpenGl;
    } else if (is("directx")) {
      cfg.renderMode = kVideoRenderSoftware;
      cfg.renderOptions |= kVideoOptionDirectX;
    } else {
      return Fail("Unrecognised RenderMode: %s", mode);
    }
  }

  cfg.blitMode = kVideoBlitNormal;
  if (const char *blit = TxtParseGetValue(text, "blitmode")) {
    switch (FirstLower(blit)) {
      case 'n': cfg.blitMode = kVideoBlitNormal; break;
      case 'p': cfg.blitMode = kVideoBlitPageFlip; break;
      case 't': cfg.blitMode = kVideoBlitTriple; break;
      default: return Fail("Unrecognised BlitMode: %s", blit);
    }
  }
  return 1;
}

int ReadSound(TxtParse *text, Config &cfg, SoundSettings &snd) {
  if (TxtParseFindGroup(text, "Sound") < 0) return Fail("Can't load sound config: [%s]", "sound");
  snd.soundEnabled = 1;
  GetInt(text, "sound", &snd.soundEnabled);
  cfg.stereoEffects = 1;
  GetInt(text, "stereoeffects", &cfg.stereoEffects);
  cfg.panningWidth = 160;
  GetInt(text, "panningwidth", &cfg.panningWidth);
  // Any width up to 20 places every sound in the centre; below 0 the width
  // would only risk the subtraction that places a sound.
  cfg.panningWidth = AtLeast(cfg.panningWidth, 0);
  SndPanDirection = 1;
  int reverse = 0;
  if (TxtParseGetInt(text, "reversestereo", &reverse)) SndPanDirection = reverse == 0 ? 1 : -1;
  GetInt(text, "pausebgmondefocus", &cfg.pauseBgmOnDefocus);
  snd.masterWavVolume = 200;
  GetInt(text, "masterwavvolume", &snd.masterWavVolume);
  snd.wavVolume = 175;
  GetInt(text, "wavvolume", &snd.wavVolume);
  GetInt(text, "midivolume", &snd.midiVolume);
  snd.mp3Volume = 175;
  GetInt(text, "mp3volume", &snd.mp3Volume);
  snd.modVolume = 175;
  GetInt(text, "modvolume", &snd.modVolume);
  for (int32_t *volume : {&snd.masterWavVolume, &snd.wavVolume, &snd.midiVolume, &snd.mp3Volume, &snd.modVolume})
    *volume = Within(*volume, 0, kVolumeMax);
  cfg.playCda = cfg.playMp3 = cfg.playMidi = cfg.playMod = 1;
  GetInt(text, "playcda", &cfg.playCda);
  GetInt(text, "playmp3", &cfg.playMp3);
  GetInt(text, "playmidi", &cfg.playMidi);
  GetInt(text, "playmod", &cfg.playMod);
  cfg.wavChannels = 8;
  GetInt(text, "wavchannels", &cfg.wavChannels);
  cfg.wavChannels = Within(cfg.wavChannels, 0, kSndMixerChannelMax);
  // cdavolume, cdadevice and modvoices are accepted and have no effect.
  return 1;
}

int ReadMisc(TxtParse *text, Config &cfg) {
  if (TxtParseFindGroup(text, "Misc") < 0) return Fail("Can't load misc config.");
  int cache = 0;
  TxtParseGetInt(text, "playercache", &cache);
  // The cache limit is never negative and can still be raised by one.
  cfg.playerCache = Within(cache, -2, kCountMax) + 2;
  GetInt(text, "precache", &cfg.precache);
  int buffered = 0;
  if (TxtParseGetInt(text, "bufferedread", &buffered)) {
    cfg.bufferedRead = buffered;
    SprBufferedRead = buffered;
    SndBufferedRead = buffered;
  }
  GetInt(text, "unloadsystem", &cfg.unloadSystem);
  GetInt(text, "pauseondefocus", &cfg.pauseOnDefocus);
  if (cfg.pauseOnDefocus) cfg.pauseBgmOnDefocus = 1;
  return 1;
}

int ReadArcade(TxtParse *text, Config &cfg) {
  if (TxtParseFindGroup(text, "Arcade") < 0) return Fail("Can't load arcade config.");
  GetInt(text, "ai.randomcolor", &cfg.aiRandomColor);
  GetInt(text, "ai.cheat", &cfg.aiCheat);
  struct Ramp {
    const char *prefix;
    AIRamp *ramp;
  } ramps[] = {{"arcade", &cfg.arcadeAIRamp}, {"team", &cfg.teamAIRamp}, {"survival", &cfg.survivalAIRamp}};
  for (const Ramp &r : ramps) {
    char key[64];
    TextFormat(key, sizeof key, "%s.AIramp.start", r.prefix);
    TxtParseGetFormat(text, key, "%i,%i", &r.ramp->start[0], &r.ramp->start[1]);
    TextFormat(key, sizeof key, "%s.AIramp.end", r.prefix);
    TxtParseGetFormat(text, key, "%i,%i", &r.ramp->end[0], &r.ramp->end[1]);
    for (int32_t *v : {&r.ramp->start[0], &r.ramp->start[1], &r.ramp->end[0], &r.ramp->end[1]})
      *v = Within(*v, -kRampMax, kRampMax);
  }
  return 1;
}

void FillEmpty(KeyMap &map, int none) {
  for (int s = 1; s < kKeySlotCount; ++s)
    if (map.slot[s] == 0) map.slot[s] = none;
}

int ReadInput(TxtParse *text, InputMaps &in) {
  if (TxtParseFindGroup(text, "Input") < 0) return Fail("Can't load input config.");
  GetInt(text, "p1.usekeyboard", &in.p1UseKeyboard);
  GetInt(text, "p2.usekeyboard", &in.p2UseKeyboard);
  GetInt(text, "p1.joystick.type", &in.p1JoyType);
  GetInt(text, "p2.joystick.type", &in.p2JoyType);
  in.p1JoyOn = in.p1JoyType != 0;
  in.p2JoyOn = in.p2JoyType != 0;
  // forcefeedback and psxdelay are accepted and have no effect.

  if (in.p1UseKeyboard) {
    if (!OptionsReadKeyGroup("p1 keys", text, &in.p1Keys)) return Fail("Can't read p1 key config.");
    FillEmpty(in.p1Keys, kInputCfgKeyNone);
  }
  if (in.p2UseKeyboard) {
    if (!OptionsReadKeyGroup("p2 keys", text, &in.p2Keys)) return Fail("Can't read p2 key config.");
    FillEmpty(in.p2Keys, kInputCfgKeyNone);
  }

  in.p1Joy = KeyMap{};
  in.p1Joy.slot[kKeySlotJump] = 1;
  in.p1Joy.slot[kKeySlotRight] = 4;
  in.p1Joy.slot[kKeySlotCrouch] = 2;
  in.p1Joy.slot[kKeySlotLeft] = 3;
  in.p2Joy = in.p1Joy;
  for (const char *group : {"P1 joystick", "P2 joystick"}) {
    KeyMap &map = group[1] == '1' ? in.p1Joy : in.p2Joy;
    if (OptionsReadKeyGroup(group, text, &map)) printf("Loading button config for %s.\n", group);
  }
  in.p1ActiveJoy = in.p1JoyOn ? in.p1Joy : KeyMap{};
  in.p2ActiveJoy = in.p2JoyOn ? in.p2Joy : KeyMap{};
  for (KeyMap *map : {&in.p1Joy, &in.p2Joy, &in.p1ActiveJoy, &in.p2ActiveJoy}) FillEmpty(*map, kInputCfgJoyNone);
  return 1;
}

int ReadAll(TxtParse *text, GameVars &g, int *notes) {
  return ReadRules(text, g.rules) && ReadConfigGroup(text, g.config, notes) && (ReadDebug(text, g), true) &&
         ReadVideo(text, g.config, notes) && ReadSound(text, g.config, g.sound) && ReadMisc(text, g.config) &&
         ReadArcade(text, g.config) && ReadInput(text, g.input);
}

// Clears the first-run flag in the file; the running game keeps it set.
void ClearFirstRun() {
  TxtParse *edit = ConfigLoad();
  int saved = 0;
  if (edit) {
    if (TxtParseFindGroup(edit, "Config") >= 0 && ConfigSetValue(edit, "FirstRun", "0") == 1) saved = ConfigSave(edit);
    TxtParseFree(edit);
  }
  if (!saved) LogPrintf("Could not clear FirstRun in %s\n", kConfigFileName);
}

}  // namespace

int OptionsReadConfig() {
  if (!Game) return 0;
  GameVars &g = *Game;
  TxtParse *text = TxtParseLoadFile(kConfigFileName);
  if (!text) return Fail("Can't open config file %s.", kConfigFileName);
  int notes = 0;
  int ok = ReadAll(text, g, &notes);
  if (notes) LogPrintf("\n");
  TxtParseFree(text);
  if (!ok) return 0;
  if (g.config.firstRun) ClearFirstRun();
  TxtParseSetLanguage(LangCode);
  return 1;
}
