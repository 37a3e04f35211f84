// The fight screen definition: the fight screen's files, fonts and
// animations, its bars, faces, names, timer, combo counters, round texts and
// win icons, and the two explod pools that show them.
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

// Reads the fight definition into g.fightDef and creates the two explod pools. FightDefLoad parses
// the file once and hands the text to ReadFightText, which goes through files, fonts, animations
// and then the table of required groups, each with its reader. TxtParseFindGroup selects the group
// whose keys the next reads take, so a reader has to run right after its group was found. The
// first failure stops the load with 0 and leaves what was already loaded in place, for
// FightDefFree to release.
constexpr int kKeySize = 64;

void Elem(ElemDef &def, TxtParse *text, const char *prefix) { ElemDefRead(&def, prefix, text); }

// Places, lengths, times and counts, each held within the content range.
// "x,y" of key into x and y; fields not given keep their values.
void Pair(TxtParse *text, const char *key, int32_t *x, int32_t *y) { GameGetBoundedPair(text, key, x, y); }

void Int(TxtParse *text, const char *key, int32_t *value) { GameGetBoundedInt(text, key, value); }

// ============================================================================
// Files
// ============================================================================

// The files of [Files] in the order they are loaded, each into the one
// target it names; sounds are looked for only while sound is on.
int ReadFiles(FightDef &f, TxtParse *text, const char *dir) {
  // Pointers to the members of f, so one loop can load three kinds of file. Each row sets a single
  // target, and the branch below is chosen by which of them isn't null.
  const struct {
    const char *key;
    SprArchive **sprites;
    SndList **sounds;
    AnimSet **anims;
  } kFiles[] = {
      {"sff", &f.sprites, nullptr, nullptr},
      {"snd", nullptr, &f.sounds, nullptr},
      {"fightfx.sff", &f.fightfxSprites, nullptr, nullptr},
      {"fightfx.air", nullptr, nullptr, &f.fightfxAnims},
      {"common.snd", nullptr, &f.commonSounds, nullptr},
  };
  for (const auto &file : kFiles) {
    const char *name = TxtParseGetValue(text, file.key);
    // A missing key is an error even with sound off, as this test comes before the skip.
    if (!name) {
      TextFormat(GameErrorText(), kErrorTextSize, "Can't read Files|%s", file.key);
      return 0;
    }
    if (file.sounds && !SndActive) continue;
    char path[kPathMax];
    if (!GameFindFile(name, path, nullptr, dir)) return 0;
    bool loaded;
    if (file.sprites) {
      // Stored before the check, so on a failure this member holds null while the files loaded
      // earlier stay in f.
      loaded = (*file.sprites = SprArchiveLoad(path)) != nullptr;
    } else if (file.sounds) {
      loaded = (*file.sounds = SndLoad(path)) != nullptr;
    } else {
      loaded = (*file.anims = AnimLoadFile(path)) != nullptr;
    }
    if (!loaded) {
      TextFormat(GameErrorText(), kErrorTextSize, "Can't load %s", name);
      return 0;
    }
  }
  return 1;
}

// ============================================================================
// Bars, faces and names
// ============================================================================

void ReadBar(TxtParse *text, FightBarDef &bar, int p, bool withMid) {
  char key[kKeySize];
  TextFormat(key, sizeof key, "p%i.pos", p);
  Pair(text, key, &bar.posX, &bar.posY);
  TextFormat(key, sizeof key, "p%i.range.x", p);
  Pair(text, key, &bar.rangeStart, &bar.rangeEnd);
  for (int i = 0; i < 3; ++i) {
    TextFormat(key, sizeof key, "p%i.bg%i", p, i);
    Elem(bar.bg[i], text, key);
  }
  // Powerbars have no mid part and pass false, so a p1.mid key is not read for them.
  if (withMid) {
    TextFormat(key, sizeof key, "p%i.mid", p);
    Elem(bar.mid, text, key);
  }
  TextFormat(key, sizeof key, "p%i.front", p);
  Elem(bar.front, text, key);
}

void ReadLifebars(TxtParse *text, FightBarDef *bars, int count) {
  // p counts from 1 as in the keys, the array from 0; count must not exceed the array the caller
  // passes.
  for (int p = 1; p <= count; ++p) ReadBar(text, bars[p - 1], p, true);
}

void ReadPowerbars(TxtParse *text, FightDef &f) {
  char key[kKeySize];
  for (int p = 1; p <= 2; ++p) {
    ReadBar(text, f.powerbar[p - 1], p, false);
    TextFormat(key, sizeof key, "p%i.counter", p);
    Elem(f.powerCounter[p - 1], text, key);
  }
  // Level sounds count from 0, unlike the players' keys: level0.snd goes to levelSnd[0].
  for (int level = 0; level < kFightLevelSounds; ++level) {
    TextFormat(key, sizeof key, "level%i.snd", level);
    SndPairRead(text, key, &f.levelSnd[level]);
  }
}

// Backgrounds 0..2 of a face, then the plain "<base>.bg" over the first of
// them when it names a sprite or an animation.
void ReadFaceBgs(TxtParse *text, ElemDef *bg, const char *base) {
  char key[kKeySize];
  // The base "p1" gives "p1.bg0" to "p1.bg2", and "p1.teammate" gives "p1.teammate.bg0" and so on.
  for (int i = 0; i < 3; ++i) {
    TextFormat(key, sizeof key, "%s.bg%i", base, i);
    Elem(bg[i], text, key);
  }
  char spr[kKeySize], anim[kKeySize];
  TextFormat(spr, sizeof spr, "%s.bg.spr", base);
  TextFormat(anim, sizeof anim, "%s.bg.anim", base);
  // Read after the numbered ones, so its values replace those of bg0. Without a sprite or
  // animation key the plain form is skipped and bg0 stays as read.
  if (TxtParseGetValue(text, spr) || TxtParseGetValue(text, anim)) {
    TextFormat(key, sizeof key, "%s.bg", base);
    Elem(bg[0], text, key);
  }
}

// The same keys serve the normal, simul and turns groups; the group found last decides which
// values they give, and set where they go.
void ReadFaces(TxtParse *text, FightFaceSet &set, int count) {
  char base[kKeySize], key[kKeySize];
  for (int p = 1; p <= count; ++p) {
    TextFormat(base, sizeof base, "p%i", p);
    ReadFaceBgs(text, set.bg[p - 1], base);
    TextFormat(key, sizeof key, "p%i.face", p);
    Elem(set.face[p - 1], text, key);
    TextFormat(key, sizeof key, "p%i.pos", p);
    Pair(text, key, &set.posX[p - 1], &set.posY[p - 1]);
  }
}

void ReadTeammates(TxtParse *text, FightTeammateFace *mates) {
  char base[kKeySize], key[kKeySize];
  for (int p = 1; p <= 2; ++p) {
    FightTeammateFace &m = mates[p - 1];
    TextFormat(base, sizeof base, "p%i.teammate", p);
    ReadFaceBgs(text, m.bg, base);
    TextFormat(key, sizeof key, "%s.face", base);
    Elem(m.face, text, key);
    TextFormat(key, sizeof key, "%s.ko", base);
    Elem(m.ko, text, key);
    TextFormat(key, sizeof key, "%s.pos", base);
    Pair(text, key, &m.posX, &m.posY);
    TextFormat(key, sizeof key, "%s.spacing", base);
    Pair(text, key, &m.spacingX, &m.spacingY);
  }
}

void ReadNames(TxtParse *text, FightNameSet &set, int count) {
  char key[kKeySize];
  for (int p = 1; p <= count; ++p) {
    TextFormat(key, sizeof key, "p%i.bg", p);
    Elem(set.bg[p - 1], text, key);
    TextFormat(key, sizeof key, "p%i.name", p);
    Elem(set.name[p - 1], text, key);
    TextFormat(key, sizeof key, "p%i.pos", p);
    Pair(text, key, &set.posX[p - 1], &set.posY[p - 1]);
  }
}

// ============================================================================
// Timer, combo counters, round texts and win icons
// ============================================================================

void ReadTime(TxtParse *text, FightTimeDef &time) {
  Elem(time.bg, text, "bg");
  Elem(time.counter, text, "counter");
  Pair(text, "pos", &time.posX, &time.posY);
  // Preset before the read, as an absent key leaves the value alone: without one a count lasts 60
  // frames.
  time.framesPerCount = 60;
  Int(text, "framespercount", &time.framesPerCount);
  // The timer divides by it.
  if (time.framesPerCount < 1) time.framesPerCount = 1;
}

// One side's counter from the keys of prefix ("" for the shared form, whose
// keys have no prefix, or "team1." and "team2.").
void ReadComboSide(TxtParse *text, FightComboDef &c, const char *prefix) {
  char key[kKeySize];
  TextFormat(key, sizeof key, "%spos", prefix);
  Pair(text, key, &c.posX, &c.posY);
  TextFormat(key, sizeof key, "%sstart.x", prefix);
  Int(text, key, &c.startX);
  TextFormat(key, sizeof key, "%scounter", prefix);
  Elem(c.counter, text, key);
  TextFormat(key, sizeof key, "%scounter.shake", prefix);
  Int(text, key, &c.counterShake);
  TextFormat(key, sizeof key, "%stext", prefix);
  Elem(c.text, text, key);
  TextFormat(key, sizeof key, "%sdisplaytime", prefix);
  Int(text, key, &c.displayTime);
  // The counter's text doubles as its format. If it is empty "%i" is used, so 12 hits show as 12;
  // the text beside it gets no such default and may stay empty.
  TextCopy(c.counterFormat, sizeof c.counterFormat, c.counter.text);
  if (!c.counterFormat[0]) TextCopy(c.counterFormat, sizeof c.counterFormat, "%i");
  TextCopy(c.textFormat, sizeof c.textFormat, c.text.text);
}

void ReadCombo(TxtParse *text, FightDef &f) {
  // A "pos" key marks the shared form; without it the sides are read from their own keys, and the
  // presets and mirroring below don't apply.
  if (!TxtParseGetValue(text, "pos")) {
    ReadComboSide(text, f.combo[0], "team1.");
    ReadComboSide(text, f.combo[1], "team2.");
    return;
  }
  // Both sides from the same keys: side 1 grows rightward from its place,
  // side 2 is its mirror image ending at the right edge. Each side reads its
  // own elements, so each shows as an element of its own.
  for (int side = 0; side < 2; ++side) {
    FightComboDef &c = f.combo[side];
    c.posX = 10;
    c.posY = 80;
    c.startX = -40;
    c.displayTime = 90;
    ReadComboSide(text, c, "");
    // FightComboDraw anchors side 1 by its counter and side 2 by its text, and the alignment goes
    // with that.
    const int align = side == 0 ? kFontAlignLeft : kFontAlignRight;
    c.counter.fontAlign = c.text.fontAlign = align;
  }
  FightComboDef &right = f.combo[1];
  right.posX = 319 - right.posX;
  // Turned over after the read, so a preset and a value from the file are mirrored alike: -40 at a
  // width of 640 becomes 679, 40 beyond the last column.
  right.startX = ScreenTargetWidth - right.startX - 1;
}

// Turns each "%%" of the text into "%".
void ReducePercents(char *text) {
  // Works in place, as out can't get ahead of in. "50%%" becomes "50%", "%%%%" becomes "%%" and a
  // lone "%" is kept.
  char *out = text;
  for (const char *in = text; *in; ++in) {
    *out++ = *in;
    // Skips the second of the pair, so it can't form a new pair with what follows: "%%%" gives
    // "%%".
    if (in[0] == '%' && in[1] == '%') ++in;
  }
  *out = 0;
}

// A sound time: the value of key, else the time it goes with.
void SoundTime(TxtParse *text, const char *key, int32_t *value, int32_t time) {
  *value = time;
  Int(text, key, value);
}

// The times get their presets and then the file's values. Order matters where one value starts
// from another: sound times follow the times they copy, and the shift by overHitTime comes last.
void ReadRound(TxtParse *text, FightDef &f) {
  FightRoundDef &r = f.round;
  const int centreX = Game->config.videoWidth / 2, centreY = Game->config.videoHeight / 2;
  char key[kKeySize];
  f.matchWins = 2;
  Int(text, "match.wins", &f.matchWins);
  // Rounds to win divide the match's totals.
  if (f.matchWins < 1) f.matchWins = 1;
  f.matchMaxDrawGames = 1;
  Int(text, "match.maxdrawgames", &f.matchMaxDrawGames);
  r.startWaitTime = 30;
  Int(text, "start.waittime", &r.startWaitTime);
  r.introTime = 70;
  Int(text, "intro.time", &r.introTime);
  r.posX = r.posY = 0;
  Pair(text, "pos", &r.posX, &r.posY);
  Elem(r.roundDefault, text, "round.default");
  // The announcer later takes this text as a format, so "Round %%i" is stored as "Round %i" and
  // shows "Round 1" in the first round.
  ReducePercents(r.roundDefault.text);
  // Index 0 isn't read: FightRoundAnnouncer picks the element by the round number and accepts 1
  // and up.
  for (int round = 1; round < kFightRoundElems; ++round) {
    TextFormat(key, sizeof key, "round%i", round);
    Elem(r.roundElem[round], text, key);
  }
  r.roundTime = 0;
  Int(text, "round.time", &r.roundTime);
  // Needs roundTime as read above: without a key of its own the sound comes with the text.
  SoundTime(text, "round.sndtime", &r.roundSndTime, r.roundTime);
  for (int round = 1; round < kFightRoundElems; ++round) {
    TextFormat(key, sizeof key, "round%i.snd", round);
    SndPairRead(text, key, &r.roundSnd[round]);
  }
  TextCopy(r.fightElem.text, sizeof r.fightElem.text, "Fight!");
  // Text and offset are set before the read, so they hold where the file doesn't give them.
  r.fightElem.offsetX = centreX;
  r.fightElem.offsetY = centreY;
  Elem(r.fightElem, text, "fight");
  r.fightTime = 0;
  Int(text, "fight.time", &r.fightTime);
  SoundTime(text, "fight.sndtime", &r.fightSndTime, r.fightTime);
  SndPairRead(text, "fight.snd", &r.fightSnd);
  r.ctrlTime = 0;
  Int(text, "ctrl.time", &r.ctrlTime);
  TextCopy(r.koElem.text, sizeof r.koElem.text, "K.O");
  r.koElem.offsetX = centreX;
  r.koElem.offsetY = centreY;
  Elem(r.koElem, text, "KO");
  Elem(r.dkoElem, text, "DKO");
  Elem(r.toElem, text, "TO");
  r.koTime = 0;
  Int(text, "KO.time", &r.koTime);
  SoundTime(text, "KO.sndtime", &r.koSndTime, r.koTime);
  SndPairRead(text, "KO.snd", &r.koSnd);
  SndPairRead(text, "DKO.snd", &r.dkoSnd);
  SndPairRead(text, "TO.snd", &r.toSnd);
  r.winTime = 60;
  Int(text, "win.time", &r.winTime);
  r.winElem.offsetX = centreX;
  r.winElem.offsetY = centreY;
  Elem(r.winElem, text, "win");
  Elem(r.win2Elem, text, "win2");
  Elem(r.drawElem, text, "draw");
  SndPairRead(text, "win.snd", &r.winSnd);
  SndPairRead(text, "lose.snd", &r.loseSnd);
  SndPairRead(text, "draw.snd", &r.drawSnd);
  // Times with their presets: a row's key is read over its preset, so another time of this sort
  // takes one more row here.
  const struct {
    const char *key;
    int32_t *field;
    int32_t preset;
  } kOver[] = {{"slow.time", &r.slowTime, 60},
               {"over.waittime", &r.overWaitTime, 0},
               {"over.hittime", &r.overHitTime, 10},
               {"over.wintime", &r.overWinTime, 45},
               {"over.time", &r.overTime, 150}};
  for (const auto &over : kOver) {
    *over.field = over.preset;
    Int(text, over.key, over.field);
  }
  // The KO times are given from the hit on.
  r.koTime += r.overHitTime;
  // koSndTime took its preset from koTime before the shift, so both are moved once. With KO.time
  // 0, no KO.sndtime and over.hittime 10 both are 10, and the text shows on tick 11.
  r.koSndTime += r.overHitTime;
}

void ReadWinIcons(TxtParse *text, FightWinIconDef &w) {
  // The position in this list is the index into w.icon, which is also the kind number, so the keys
  // and the kWinIcon values have to be changed together.
  static const char *const kIconKeys[kWinIconKinds] = {"n", "s", "h", "c", "t", "throw", "suicide", "teammate",
                                                       "perfect"};
  char key[kKeySize];
  for (int side = 0; side < 2; ++side) {
    const int p = side + 1;
    TextFormat(key, sizeof key, "p%i.counter", p);
    Elem(w.counter[side], text, key);
    TextFormat(key, sizeof key, "p%i.bg0", p);
    Elem(w.bg0[side], text, key);
    for (int kind = 0; kind < kWinIconKinds; ++kind) {
      TextFormat(key, sizeof key, "p%i.%s", p, kIconKeys[kind]);
      Elem(w.icon[side][kind], text, key);
    }
    TextFormat(key, sizeof key, "p%i.pos", p);
    Pair(text, key, &w.posX[side], &w.posY[side]);
    TextFormat(key, sizeof key, "p%i.iconoffset", p);
    Pair(text, key, &w.iconOffsetX[side], &w.iconOffsetY[side]);
  }
  w.useIconUpTo = 0;
  Int(text, "useiconupto", &w.useIconUpTo);
  if (w.useIconUpTo > 9) w.useIconUpTo = 9;
}

// The required groups after the animations, in the order they are read.
struct FightGroup {
  // Printed before the group is looked for, so on a missing group the log ends with its name.
  const char *log;
  const char *name;
  const char *missing;
  void (*read)(TxtParse *text, FightDef &f);
};

// A group listed here but absent from the file fails the whole load with its message. Several rows
// share a reader and differ in the target and the number of players. Texts that begin with a line
// break start a new line in the log.
const FightGroup kFightGroups[] = {
    {"    Reading [Lifebar]...", "Lifebar", "Missing lifebar info",
     [](TxtParse *t, FightDef &f) { ReadLifebars(t, f.lifebar, 2); }},
    {"[Turns Lifebar]...", "Turns Lifebar", "Missing turns lifebar info",
     [](TxtParse *t, FightDef &f) { ReadLifebars(t, f.turnsLifebar, 2); }},
    {"[Simul Lifebar]...", "Simul Lifebar", "Missing simul lifebar info",
     [](TxtParse *t, FightDef &f) { ReadLifebars(t, f.simulLifebar, 4); }},
    {"[Powerbar]...", "Powerbar", "Missing Powerbar info", ReadPowerbars},
    {"\n    [Face]...", "Face", "Missing face info", [](TxtParse *t, FightDef &f) { ReadFaces(t, f.face, 2); }},
    {"[Simul Face]...", "Simul Face", "Missing simul face info",
     [](TxtParse *t, FightDef &f) { ReadFaces(t, f.simulFace, 4); }},
    {"[Turns Face]...", "Turns Face", "Missing turns face info",
     [](TxtParse *t, FightDef &f) {
       // The [Turns Face] group holds the teammates' keys too, so they are read while it is still
       // the current one.
       ReadFaces(t, f.turnsFace, 2);
       ReadTeammates(t, f.teammate);
     }},
    {"\n    [Name]...", "Name", "Missing name info", [](TxtParse *t, FightDef &f) { ReadNames(t, f.name, 2); }},
    {"[Simul Name]...", "Simul Name", "Missing simul name info",
     [](TxtParse *t, FightDef &f) { ReadNames(t, f.simulName, 4); }},
    {"[Turns Name]...", "Turns Name", "Missing turns name info",
     [](TxtParse *t, FightDef &f) { ReadNames(t, f.turnsName, 4); }},
    {"\n    [Time]...", "Time", "Missing time info", [](TxtParse *t, FightDef &f) { ReadTime(t, f.time); }},
    {"[Combo]...", "Combo", "Missing combo info", ReadCombo},
    {"[Round]...", "Round", "Missing round info", ReadRound},
    {"[WinIcon]...", "WinIcon", "Missing winicon info",
     [](TxtParse *t, FightDef &f) { ReadWinIcons(t, f.winIcon); }},
};

// Steps 2 to 6 of the load on the parsed text; dir is the file's own folder.
int ReadFightText(GameVars &g, TxtParse *text, const char *dir) {
  FightDef &f = g.fightDef;
  LogPrintf("    Reading [Files]...");
  if (TxtParseFindGroup(text, "Files") < 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Missing files info");
    return 0;
  }
  if (!ReadFiles(f, text, dir)) return 0;
  LogPrintf("OK\n");

  LogPrintf("    Loading fonts...");
  // Passed in this order, the definition's own folder first, and closed by a null.
  const char *const dirs[] = {dir, g.motif.motifDir, "./", "data/", "font/", nullptr};
  FontLoadSet(f.fonts, text, dirs);
  LogPrintf("OK\n");

  // Animations are optional: without a "begin action" group the member keeps its value and the
  // load goes on.
  if (TxtParseCountGroups(text, "begin action ") > 0) {
    LogPrintf("    Load fight anim...");
    f.anims = AnimSetParse(text);
    if (!f.anims) {
      // Appended, so that anything AnimSetParse has written stays in front.
      TextAppend(GameErrorText(), kErrorTextSize, "\nError loading anim in Files");
      return 0;
    }
    LogPrintf("OK\n");
  }

  // Set first, since the group is optional and may lack the scale.
  f.fightfxScale = 1.0f;
  if (TxtParseFindGroup(text, "fightfx") >= 0) TxtParseGetFloat(text, "scale", &f.fightfxScale);

  for (const FightGroup &group : kFightGroups) {
    LogPrintf("%s", group.log);
    if (TxtParseFindGroup(text, group.name) < 0) {
      TextCopy(GameErrorText(), kErrorTextSize, group.missing);
      return 0;
    }
    group.read(text, f);
  }
  LogPrintf("OK\n");
  return 1;
}

}  // namespace

int FightDefLoad(const char *path) {
  if (!Game || !path) return 0;
  GameVars &g = *Game;
  // The animation failure adds to the text: nothing older may stand before it.
  GameErrorText()[0] = 0;
  LogPrintf("    Opening fight data file %s...", path);
  KFstream *stream = KFstreamOpenFile(path, "rt");
  TxtParse *text = stream ? TxtParseRead(stream, kTxtParsePlain) : nullptr;
  KFstreamClose(stream);
  if (!text) {
    TextFormat(GameErrorText(), kErrorTextSize, "Can't open %s", path);
    return 0;
  }
  LogPrintf("OK\n");
  char dir[kPathMax] = "";
  PathSplit(path, dir, sizeof dir, nullptr, 0);
  const int read = ReadFightText(g, text, dir);
  // Freed on success and failure alike; what the readers keep must not point into it.
  TxtParseFree(text);
  if (!read) return 0;

  LogPrintf("    Allocating explods...");
  // This pool is given the sprite layer; sysExplods gets none, and FightRoundAnnouncer draws that
  // one itself.
  g.explods = ExplodPoolCreate(g.config.explodMax, g.objects.spriteLayer);
  if (!g.explods) {
    TextCopy(GameErrorText(), kErrorTextSize, "Can't allocate explods");
    return 0;
  }
  g.sysExplods = ExplodPoolCreate(g.config.sysExplodMax, nullptr);
  if (!g.sysExplods) {
    TextCopy(GameErrorText(), kErrorTextSize, "Can't allocate sysexplods");
    return 0;
  }
  return 1;
}

// Apart from the fonts, which go as a set, each pointer is cleared after its release, so a second
// call can't release the same object again. A load that broke off halfway is cleaned up the same
// way.
void FightDefFree() {
  if (!Game) return;
  GameVars &g = *Game;
  FightDef &f = g.fightDef;
  GameFontSetFree(f.fonts);
  AnimSetFree(f.anims);
  f.anims = nullptr;
  SprArchiveFree(f.sprites);
  f.sprites = nullptr;
  SndListFree(f.sounds);
  f.sounds = nullptr;
  SndListFree(f.commonSounds);
  f.commonSounds = nullptr;
  SprArchiveFree(f.fightfxSprites);
  f.fightfxSprites = nullptr;
  AnimSetFree(f.fightfxAnims);
  f.fightfxAnims = nullptr;
  ExplodPoolFree(g.sysExplods);
  g.sysExplods = nullptr;
  ExplodPoolFree(g.explods);
  g.explods = nullptr;
}
