// The motif: the system definition's files, fonts, animations, music and
// screen backgrounds, their unloading and reloading around a match, and the
// font references and text drawing that every front-end screen uses.
#include <cstring>

#include "game/frontend/frontend_local.h"
#include "game/match/match.h"

namespace {

// The backgrounds in the order they are loaded and reloaded.
const struct {
  // Index into MotifAssets::backgrounds. The title entry stays first because the loader starts its
  // log line there.
  MotifBackground slot;
  // Handed to BGLoad to find the background's groups, and shown in the log and in error messages.
  const char *prefix;
} kMotifBGs[] = {{kMotifBGTitle, "TitleBG"},
                 {kMotifBGVersus, "VersusBG"},
                 {kMotifBGVictory, "VictoryBG"},
                 {kMotifBGSelect, "SelectBG"},
                 {kMotifBGOption, "OptionBG"}};

// The motif's music keys in the order they are read.
const struct {
  const char *key;
  MotifMusic slot;
} kMotifMusic[] = {{"title.bgm", kMotifMusicTitle},
                   {"select.bgm", kMotifMusicSelect},
                   {"vs.bgm", kMotifMusicVersus},
                   {"victory.bgm", kMotifMusicVictory}};

// Only sets the shared error text; the caller still has to return 0.
void Fail(const char *message) { TextCopy(GameErrorText(), kErrorTextSize, message); }

// The system definition parsed, or null when it cannot be opened or read.
TxtParse *MotifReadText(const MotifAssets &m) {
  char path[kPathMax];
  if (!PathJoin(m.motifDir, m.motifFile, path, sizeof path)) return nullptr;
  KFstream *stream = KFstreamOpenFile(path, "rt");
  if (!stream) return nullptr;
  // The stream is closed whether or not parsing worked. The caller owns the result and must free
  // it with TxtParseFree.
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return text;
}

// Clearing the pointers matters as much as freeing: MotifReload loads just the slots that are
// null.
void MotifBackgroundsFree(MotifAssets &m) {
  for (MotifBackground slot : {kMotifBGOption, kMotifBGSelect, kMotifBGVictory, kMotifBGVersus, kMotifBGTitle}) {
    BGSetFree(m.backgrounds[slot]);
    m.backgrounds[slot] = nullptr;
  }
}

// A [Files] value that is given and not empty, else null.
const char *FilesValue(TxtParse *text, const char *key) {
  // No group is passed, so [Files] must be the group found last when this is called.
  const char *value = TxtParseGetValue(text, key);
  return value && value[0] ? value : nullptr;
}

// The system sprites (required) and, while sound is on, the system sounds.
int MotifLoadArchives(MotifAssets &m, TxtParse *text) {
  LogPrintf("  Load system spr...");
  const char *spr = FilesValue(text, "spr");
  if (!spr) {
    Fail("Missing spr specification in [Files]");
    return 0;
  }
  char path[kPathMax];
  if (!GameFindFile(spr, path, nullptr, nullptr)) return 0;
  m.sprites = SprArchiveLoad(path);
  if (!m.sprites) {
    TextFormat(GameErrorText(), kErrorTextSize, "Can't load %s", spr);
    return 0;
  }
  // Kept so that MotifReload can load the sprites again after MotifUnload has dropped them.
  TextCopy(m.spritesPath, sizeof m.spritesPath, path);
  LogPrintf("OK\n");

  // Cleared before the sound check: with sound off the path stays empty, and MotifReload then
  // tries no sound file.
  m.sounds = nullptr;
  m.soundsPath[0] = 0;
  if (!SndActive) return 1;
  LogPrintf("  Load system snd...");
  // A motif may leave out its sounds, but a file that is named and cannot be loaded is an error.
  if (const char *snd = FilesValue(text, "snd")) {
    if (!GameFindFile(snd, path, nullptr, nullptr)) return 0;
    m.sounds = SndLoad(path);
    if (!m.sounds) {
      TextFormat(GameErrorText(), kErrorTextSize, "Can't load %s", snd);
      return 0;
    }
    TextCopy(m.soundsPath, sizeof m.soundsPath, path);
  }
  LogPrintf("OK\n");
  return 1;
}

// Steps after the file is read: everything but the fight screen, whose file
// name goes into fightFile (kPathMax bytes).
int MotifLoadText(GameVars &g, TxtParse *text, char *fightFile) {
  // The order matters: BGLoad takes the sprites and the animations, so both are loaded before the
  // backgrounds, and the [Files] keys are read while that group is the current one.
  MotifAssets &m = g.motif;
  if (TxtParseFindGroup(text, "Info") >= 0) {
    // Preset so that an [Info] group without "localcoord" gives 320 x 240 and not the space of an
    // earlier motif.
    int width = 320, height = 240;
    TxtParseGetFormat(text, "localcoord", "%i,%i", &width, &height);
    GameCoordMake(&m.coord, width, height);
  }

  if (TxtParseFindGroup(text, "Files") < 0) {
    Fail("Can't access [Files] group");
    return 0;
  }
  if (!MotifLoadArchives(m, text)) return 0;
  const char *fight = FilesValue(text, "fight");
  if (!fight) {
    Fail("Missing fight specification in [Files]");
    return 0;
  }
  // Copied out because MotifLoad frees the parsed text before it loads the fight data.
  TextCopy(fightFile, kPathMax, fight);
  const char *select = FilesValue(text, "select");
  if (!select) {
    Fail("Missing select specification in [Files]");
    return 0;
  }
  TextCopy(g.selectInfo.selectFile, sizeof g.selectInfo.selectFile, select);
  char value[kPathMax];
  // Both storyboards are optional; a missing key leaves the path as it was.
  if (TxtParseGetString(text, "logo.storyboard", value)) TextCopy(g.logoStoryboard, kPathMax, value);
  if (TxtParseGetString(text, "intro.storyboard", value)) TextCopy(g.introStoryboard, kPathMax, value);

  LogPrintf("  Load system fonts...");
  const char *const dirs[] = {m.motifDir, "./", "data/", "font/", nullptr};
  FontLoadSet(m.fonts, text, dirs);
  LogPrintf("OK\n");

  // No actions at all is accepted and leaves anims alone; once there are some, failing to parse
  // them is an error.
  if (TxtParseCountGroups(text, "begin action ") > 0) {
    LogPrintf("  Load system anim...");
    m.anims = AnimSetParse(text);
    if (!m.anims) {
      Fail("Error loading anim");
      return 0;
    }
    LogPrintf("OK\n");
  }

  if (TxtParseFindGroup(text, "Music") >= 0) {
    for (const auto &music : kMotifMusic) BgmEntryRead(text, music.key, &m.music[music.slot]);
  }

  if (!MotifTitleOptionRead(text)) return 0;
  LogPrintf("  Load [Select Info]...");
  if (TxtParseFindGroup(text, "Select Info") < 0) {
    Fail("Can't access [Select Info] group");
    return 0;
  }
  if (!SelectLayoutRead(text)) return 0;
  LogPrintf("OK\n");
  if (!MotifScreensRead(text)) return 0;

  for (const auto &bg : kMotifBGs) {
    // The names share one log line, "  Load TitleBG...VersusBG...VictoryBG..." and so on, closed
    // by the OK after the loop.
    LogPrintf(bg.slot == kMotifBGTitle ? "  Load %s..." : "%s...", bg.prefix);
    m.backgrounds[bg.slot] = BGLoad(text, m.motifDir, bg.prefix, m.sprites, m.anims);
    if (m.backgrounds[bg.slot]) continue;
    if (bg.slot != kMotifBGVictory) {
      TextFormat(GameErrorText(), kErrorTextSize, "Error loading %s", bg.prefix);
      return 0;
    }
    // The victory screen can do without its background.
    LogPrintf("Error loading VictoryBG\n");
    // The failure is accepted, so its message must not linger and be taken for a later error.
    LibErrorText[0] = 0;
  }
  LogPrintf("OK\n");
  return 1;
}

}  // namespace

// Returns 1 when everything is loaded, else 0 with the reason in GameErrorText. A failure part way
// leaves what was already loaded in the motif, where MotifFree can release it.
int MotifLoad() {
  if (!Game) return 0;
  GameVars &g = *Game;
  MotifAssets &m = g.motif;
  // A motif without [Info] keeps the space it had: until one is read, the
  // 320 x 240 that motifs are drawn for.
  if (m.coord.width <= 0) GameCoordMake(&m.coord, 320, 240);

  LogPrintf("  Load system file %s...", m.motifFile);
  TxtParse *text = MotifReadText(m);
  if (!text) {
    TextFormat(GameErrorText(), kErrorTextSize, "Can't open %s%s", m.motifDir, m.motifFile);
    return 0;
  }
  LogPrintf("OK\n");
  char fightFile[kPathMax];
  const int loaded = MotifLoadText(g, text, fightFile);
  // Freed before the result is looked at, so success and failure both release it.
  TxtParseFree(text);
  if (!loaded) return 0;

  LogPrintf("  Loading fight data\n");
  char path[kPathMax];
  if (!GameFindFile(fightFile, path, nullptr, nullptr) || !FightDefLoad(path)) {
    // Appended on a new line, so a more exact reason already in the error text stays in front.
    TextAppendF(GameErrorText(), kErrorTextSize, "\nError loading fight data: %s", fightFile);
    return 0;
  }
  LogPrintf("  Fight data loaded OK\n");
  return 1;
}

// Backgrounds go first because they were built with the animations and sprites freed further down.
void MotifFree() {
  if (!Game) return;
  GameVars &g = *Game;
  MotifAssets &m = g.motif;
  MotifBackgroundsFree(m);
  SelectGridFree(&g.selectInfo);
  GameFontSetFree(m.fonts);
  AnimSetFree(m.anims);
  m.anims = nullptr;
  SndListFree(m.sounds);
  m.sounds = nullptr;
  // An empty path keeps MotifReload from bringing back the sounds of a motif that was freed.
  m.soundsPath[0] = 0;
  SprArchiveFree(m.sprites);
  m.sprites = nullptr;
}

// The light counterpart of MotifFree: it drops only backgrounds and sprites. Fonts, animations,
// sounds and the sprite path stay, and MotifReload builds on them.
void MotifUnload() {
  if (!Game) return;
  MotifAssets &m = Game->motif;
  LogPrintf("Unloading system background data...");
  MotifBackgroundsFree(m);
  LogPrintf("sprite data...");
  SprArchiveFree(m.sprites);
  m.sprites = nullptr;
  LogPrintf("OK\n");
}

// Loads only what is missing, so calling it with everything in place does nothing. A failure here
// ends in ErrorExitF instead of a return value.
void MotifReload() {
  if (!Game) return;
  MotifAssets &m = Game->motif;
  // Sprites come before the backgrounds, which are given this archive.
  if (!m.sprites && m.spritesPath[0]) {
    LogPrintf("Reloading system sprite data...");
    m.sprites = SprArchiveLoad(m.spritesPath);
    if (!m.sprites) ErrorExitF("Out of memory loading system file %s", m.spritesPath);
  }
  if (!m.sounds && m.soundsPath[0]) {
    LogPrintf("Reloading system sound data...");
    m.sounds = SndLoad(m.soundsPath);
    if (!m.sounds) ErrorExitF("Out of memory loading system file %s", m.soundsPath);
  }
  // The victory background may be missing for good: it alone starts no reload.
  const BGSet *const *bg = m.backgrounds;
  if (bg[kMotifBGTitle] && bg[kMotifBGVersus] && bg[kMotifBGSelect] && bg[kMotifBGOption]) return;
  LogPrintf("Reloading system background data...");
  TxtParse *text = MotifReadText(m);
  if (!text) ErrorExitF("Out of memory loading system file %s", m.motifFile);
  // Once a reload starts, a missing victory background is tried again too, and may fail again
  // without harm.
  for (const auto &entry : kMotifBGs) {
    if (m.backgrounds[entry.slot]) continue;
    m.backgrounds[entry.slot] = BGLoad(text, m.motifDir, entry.prefix, m.sprites, m.anims);
    if (m.backgrounds[entry.slot]) continue;
    if (entry.slot == kMotifBGVictory) {
      LibErrorText[0] = 0;
      continue;
    }
    TxtParseFree(text);
    ErrorExitF("Error reloading %s", entry.prefix);
  }
  TxtParseFree(text);
  LogPrintf("OK\n");
}

int MotifFontParamRead(MotifFontParam *param, TxtParse *text, const char *key) {
  *param = MotifFontParam{-1, kMotifFontsMotif, 0, kFontAlignCentre, 256, 256, 256};
  // Fields left out keep the defaults above: "2,1" is font 2, bank 1, centred, at full colour.
  const int given =
      TxtParseGetFormat(text, key, "%i,%i,%i,%i,%i,%i", &param->font, &param->bank, &param->align, &param->r,
                        &param->g, &param->b);
  // -1 marks "no font", which MotifDrawText skips. The return value still says the key was given.
  if (param->font < 0 || param->font >= kFontSetSize) param->font = -1;
  return given >= 1;
}

void MotifDrawText(const MotifFontParam *param, const char *text, int x, int y) {
  if (!Game || !param || !text || param->font < 0 || param->font >= kFontSetSize) return;
  Font *const *fonts = param->fontSet == kMotifFontsFight ? Game->fightDef.fonts : Game->motif.fonts;
  // One factor serves both axes and the glyph size, so letters keep their shape. With scaleX at
  // 0.5, x 100 is drawn at 50 in half-size text.
  const float s = Game->motif.coord.scaleX;
  FontDrawText(text, fonts[param->font], (float)x * s, (float)y * s, s, s, param->align, param->bank, param->r,
               param->g, param->b);
}
