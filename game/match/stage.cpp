// Stage definitions: the stage's groups read into the stage record, its
// music, its background and the helper records of the match, and the packed
// versions and dates of definition files, which the character loader reads too.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

// Loads the stage named by g.stageFile into g.stage and prepares the background and player table
// that go with it. StageLoad runs the sequence: stop the old music, clear the record, parse the
// groups in a fixed order, call StageLoadBackground, which parses the same file again, and lastly
// MakeHelpers. The group readers share one TxtParse, so their reads apply to the group found last.
// A step that returns 0 ends the load. The version parsers stand apart and put dates and version
// numbers on one 32-bit scale, with 0 for unusable text.
constexpr int64_t kVersionOne = 0x1000000;       // 1.0 packed: every date lies below it
constexpr int64_t kEngineDateLast = 20090900;    // the engine's last accepted date, packed plainly

// (year x 100 + month) x 100 + day of a "month,day,year" text; -1 unless
// three decimal numbers are read.
int64_t DatePlain(const char *text) {
  int month = 0, day = 0, year = 0;
  if (StrScanFields(text, "%i,%i,%i", &month, &day, &year) != 3) return -1;
  return ((int64_t)year * 100 + month) * 100 + day;
}

// The packed form of the number; -1 when it does not fit 32 bits.
int64_t VersionPacked(double v) {
  // Tested before the casts, since converting a double too large for the integer type is
  // undefined; a very long digit string can even read as infinity.
  if (!(v < 4294967296.0)) return -1;
  const uint64_t major = (uint64_t)std::trunc(v);
  const uint64_t minor = (uint64_t)std::trunc(10.0 * v) % 10;
  const uint64_t second = (uint64_t)std::trunc(100.0 * v) % 100;
  // One byte each for the whole part, the first decimal and the first two decimals together, with
  // the low byte zero: 1.5 gives 1, 5 and 50, so 0x01053200.
  return (uint32_t)(((major * 256 + minor) * 256 + second) * 256);
}

}  // namespace

// Accepts digits and dots in any arrangement, so "1.2.3" passes too and strtod then reads just its
// leading 1.2. A sign or a space is refused, which keeps the parsed number from being negative.
int StageIsVersionNumber(const char *text) {
  if (!text || !text[0]) return 0;
  for (const char *c = text; *c; ++c)
    if (!StrIsDigit((unsigned char)*c) && *c != '.') return 0;
  return 1;
}

// A comma selects the date form, anything else must be a version number. Dates are stored less
// kVersionOne, so "4,14,2002" becomes 20020414 - 16777216 = 3243198, which compares as older than
// 1.0 at 16777216.
uint32_t StageParseVersionDate(const char *text) {
  if (!text || !text[0]) return 0;
  if (strchr(text, ',')) {
    const int64_t date = DatePlain(text);
    // The lower bound also catches the -1 of an unreadable date, and the upper one keeps the
    // difference within 32 bits.
    if (date <= kVersionOne || date - kVersionOne > UINT32_MAX) return 0;
    return (uint32_t)(date - kVersionOne);
  }
  if (!StageIsVersionNumber(text)) return 0;
  const int64_t packed = VersionPacked(strtod(text, nullptr));
  return packed < 0 ? 0 : (uint32_t)packed;
}

// Same scale as StageParseVersionDate but with tighter limits: a date after kEngineDateLast or a
// version of 100 or more gives 0. "9,1,2009" is 20090901 and is refused, while "8,31,2009" gives
// 3313615.
uint32_t StageParseEngineVersion(const char *text) {
  if (!text || !text[0]) return 0;
  if (strchr(text, ',')) {
    const int64_t date = DatePlain(text);
    if (date <= kVersionOne || date > kEngineDateLast) return 0;
    return (uint32_t)(date - kVersionOne);
  }
  if (!StageIsVersionNumber(text)) return 0;
  const double v = strtod(text, nullptr);
  if (!(v < 100.0)) return 0;
  // The limit of 100 above rules out the -1 result, so the cast needs no check of its own.
  return (uint32_t)VersionPacked(v);
}

// ============================================================================
// Stage loading
// ============================================================================

namespace {

constexpr int kStagePlayerOffset = 25;  // players 3 and 4 stand this far beside players 1 and 2

// Fails the load with the message (a format of one text) in the game error text.
int StageFail(const char *format, const char *text) {
  TextFormat(GameErrorText(), kErrorTextSize, format, text);
  return 0;
}

void ReadInfo(TxtParse *text, StageDef &s) {
  if (TxtParseFindGroup(text, "Info") < 0) return;
  // A missing name leaves its message in the error text and the load goes on.
  if (!GameRequireParam(text, "name", s.name, sizeof s.name)) TextCopy(s.name, sizeof s.name, "Undefined");
  // Falls back to the name, which is why the name has to be settled first.
  if (!TxtParseGetValue(text, "displayname") ||
      !GameRequireParam(text, "displayname", s.displayName, sizeof s.displayName))
    TextCopy(s.displayName, sizeof s.displayName, s.name);
  if (TxtParseGetValue(text, "author")) GameRequireParam(text, "author", s.author, sizeof s.author);
  const char *value = TxtParseGetValue(text, "versiondate");
  if (value) s.versionDate = StageParseVersionDate(value);
  value = TxtParseGetValue(text, "korvaversion");
  if (value) s.targetVersion = StageParseEngineVersion(value);
  // A stage without a usable version has 0 here and so counts as older than any nonzero
  // compatVersion.
  if (s.targetVersion < Game->compatVersion && Game->debugText)
    ClipboardAppend(Game->debugText, "Info: stage %s loading in pre-1.0 compatible mode\n", s.displayName);
}

void ReadCamera(TxtParse *text, StageDef &s) {
  s.boundLeft = -75;
  s.boundRight = 75;
  s.boundHigh = -25;
  s.boundLow = 0;
  s.cutHigh = 0;
  // A negative cutLow means not given; ReadStageInfo replaces it once the stage height and floor
  // line are known, so the camera must be read before the stage info.
  s.cutLow = -1;
  s.verticalFollow = 0.2f;
  s.tension = 50;
  const struct {
    const char *key;
    int32_t *field;
  } ints[] = {{"startx", &s.startX},         {"starty", &s.startY},           {"boundleft", &s.boundLeft},
              {"boundright", &s.boundRight}, {"boundhigh", &s.boundHigh},     {"boundlow", &s.boundLow},
              {"cuthigh", &s.cutHigh},       {"cutlow", &s.cutLow},           {"overdrawhigh", &s.overdrawHigh},
              {"overdrawlow", &s.overdrawLow}, {"tension", &s.tension},       {"floortension", &s.floorTension}};
  for (const auto &key : ints) GameGetBoundedInt(text, key.key, key.field);
  TxtParseGetFloat(text, "verticalfollow", &s.verticalFollow);
}

int ReadPlayerInfo(TxtParse *text, StageDef &s, const char *file) {
  const struct {
    const char *key;
    int32_t *field;
  } required[] = {{"p1startx", &s.pStartX[0]}, {"p1starty", &s.pStartY[0]}, {"p1facing", &s.pFacing[0]},
                  {"p2startx", &s.pStartX[1]}, {"p2starty", &s.pStartY[1]}, {"p2facing", &s.pFacing[1]},
                  {"leftbound", &s.leftBound}, {"rightbound", &s.rightBound}};
  int all = 1;
  // The &= does not short-circuit, so every key is read even after one has failed.
  for (const auto &key : required) all &= GameGetBoundedInt(text, key.key, key.field);
  if (!all) return StageFail("Can't read player info: %s", file);
  // Defaults for players 3 and 4, placed on the outer side of their partners: starts of -70 and 70
  // give -95 and 95. The loop below then lets the file's own p3 and p4 keys override them, and
  // those keys are optional.
  s.pStartX[2] = s.pStartX[0] - kStagePlayerOffset;
  s.pStartX[3] = s.pStartX[1] + kStagePlayerOffset;
  for (int n = 2; n < 4; n++) {
    s.pStartY[n] = s.pStartY[n - 2];
    s.pFacing[n] = s.pFacing[n - 2];
    char key[16];
    TextFormat(key, sizeof key, "p%istartx", n + 1);
    GameGetBoundedInt(text, key, &s.pStartX[n]);
    TextFormat(key, sizeof key, "p%istarty", n + 1);
    GameGetBoundedInt(text, key, &s.pStartY[n]);
    TextFormat(key, sizeof key, "p%ifacing", n + 1);
    GameGetBoundedInt(text, key, &s.pFacing[n]);
  }
  return 1;
}

void ReadStageInfo(TxtParse *text, StageDef &s) {
  GameVars &g = *Game;
  TxtParseGetInt(text, "hires", &s.hires);
  int width = 320, height = 240;
  TxtParseGetFormat(text, "localcoord", "%i,%i", &width, &height);
  GameCoordMake(&s.coord, width, height);
  int zOffset = 190, link = -1;
  GameGetBoundedInt(text, "zoffset", &zOffset);
  TxtParseGetInt(text, "zoffsetlink", &link);
  // With the default height 240 and zoffset 190 the result is 240 - 190 - 12 = 38 rows. A floor
  // below the stage would give a negative count, which is raised to 0.
  if (s.cutLow < 0) {
    // Without a floor link the rows below the floor line, less a twentieth of
    // the stage, may be cut; with one nothing is.
    if (link == -1) s.cutLow = UtilTruncToInt((float)((int64_t)height - zOffset) - (float)height / 20.0f);
    if (s.cutLow < 0) s.cutLow = 0;
  }
  // Needs the scale that GameCoordMake has just derived from localcoord, so the coordinates must
  // be made first.
  const int32_t floor = UtilTruncToInt(s.coord.scaleX * (float)zOffset);
  g.stageZOffset.current = g.stageZOffset.base = floor;
  g.stageZOffset.linkId = link;
  TxtParseGetInt(text, "autoturn", &s.autoTurn);
  s.resetBG = 1;
  TxtParseGetInt(text, "resetbg", &s.resetBG);
  // Depends on hires having been read above; an explicit xscale or yscale replaces the value.
  s.scaleX = s.scaleY = s.hires ? 0.5f : 1.0f;
  TxtParseGetFloat(text, "xscale", &s.scaleX);
  TxtParseGetFloat(text, "yscale", &s.scaleY);
}

void ReadShadow(TxtParse *text, StageDef &s) {
  s.shadowIntensity = 128;
  s.shadowYScale = 0.4f;
  int r = 0, gr = 0, b = 0;
  if (TxtParseFindGroup(text, "Shadow") >= 0) {
    TxtParseGetFormat(text, "color", "%i,%i,%i", &r, &gr, &b);
    TxtParseGetInt(text, "intensity", &s.shadowIntensity);
    TxtParseGetFloat(text, "yscale", &s.shadowYScale);
    GameGetBoundedPair(text, "fade.range", &s.shadowFadeRange[0], &s.shadowFadeRange[1]);
  }
  // Mapped outside the group test, so a stage without a Shadow group still gets a colour, black.
  s.shadowColor = ScreenMapRGB(r, gr, b);
}

// Having nothing to play counts as success: sound switched off, no Music group, no file name, or a
// demo that plays no music all return 1. Just the result of BgmLoad can fail the stage.
int ReadMusic(TxtParse *text, StageDef &s) {
  GameVars &g = *Game;
  if (!g.sound.soundEnabled || TxtParseFindGroup(text, "Music") < 0) return 1;
  char file[512] = "";
  // The music file set in the game variables takes precedence over bgmusic, and the stage's
  // bgvolume is then not read.
  if (g.stageMusicFile[0]) {
    TextCopy(file, sizeof file, g.stageMusicFile);
  } else if (TxtParseGetString(text, "bgmusic", file)) {
    StrUnquote(file);
    TxtParseGetInt(text, "bgvolume", &s.music.volumeOffset);
    s.music.volumeOffset = std::clamp(s.music.volumeOffset, -kContentVolumeOffsetMax, kContentVolumeOffsetMax);
  }
  if (!file[0]) return 1;
  if (g.match.demoMode && !g.match.demo.fightPlayBgm) return 1;
  return BgmLoad(file, &s.music, 1);
}

// The player table for this stage: slot count 4 + helpermax, the records of
// the root slots kept, every helper record made anew.
int MakeHelpers() {
  GameVars &g = *Game;
  PlayerTable &t = g.players;
  t.nextId = 0;
  g.team[0].lineupIndex = g.team[1].lineupIndex = 0;
  LogPrintf("  Allocating helpers...");
  const int helpers = g.config.helperMax > 0 ? g.config.helperMax : 0;
  const int slots = kPlayerRootSlots + helpers;
  // Helpers of the previous stage go first, and their slots are cleared so that the old table
  // holds no dangling pointers if an allocation below fails. There is no table yet when players is
  // null.
  if (t.players)
    for (int n = kPlayerRootSlots + 1; n <= t.slotCount; n++) {
      PlayerDestroy(t.players[n]);
      t.players[n] = nullptr;
    }
  // Slots count from 1, hence the extra entry: with 4 root slots and a helperMax of 56 the highest
  // index is 60 and the array has 61 entries.
  Player **players = (Player **)UtilCalloc((size_t)slots + 1, sizeof(Player *));
  CharDef **defs = (CharDef **)UtilCalloc((size_t)slots + 1, sizeof(CharDef *));
  if (!players || !defs) {
    // One of the two may have succeeded; free accepts null for the other.
    free(players);
    free(defs);
    TextAppendF(GameErrorText(), kErrorTextSize, "%s", "\nCan't create helper characters");
    return 0;
  }
  // The old table may have fewer slots than there are roots, so the copy stops at the smaller
  // count.
  const int kept = t.players ? (t.slotCount < kPlayerRootSlots ? t.slotCount : kPlayerRootSlots) : 0;
  for (int n = 1; n <= kept; n++) {
    // The root pointers are carried over before PlayerTableFree takes the old table down.
    players[n] = t.players[n];
    defs[n] = t.defs ? t.defs[n] : nullptr;
  }
  PlayerTableFree(&t);
  t.players = players;
  t.defs = defs;
  t.slotCount = slots;
  t.helperCount = helpers;
  t.rootSlotCount = kPlayerRootSlots;
  for (int n = kPlayerRootSlots + 1; n <= slots; n++) {
    Player *p = PlayerCreate(nullptr);
    if (!p) {
      TextAppendF(GameErrorText(), kErrorTextSize, "%s", "\nCan't create helper characters");
      return 0;
    }
    p->PlayerNo = n;
    p->PalOwner = PlayerOwnerMask(n);
    t.players[n] = p;
  }
  LogPrintf("OK\n");
  return 1;
}

// Steps 2 to 9 of the load on the parsed text. 1, or 0 with the message.
int ReadGroups(TxtParse *text, StageDef &s, const char *file) {
  ReadInfo(text, s);
  if (TxtParseFindGroup(text, "Camera") < 0) return StageFail("Missing camera info: %s", file);
  ReadCamera(text, s);
  if (TxtParseFindGroup(text, "PlayerInfo") < 0) return StageFail("Missing player info: %s", file);
  if (!ReadPlayerInfo(text, s, file)) return 0;
  if (TxtParseFindGroup(text, "Bound") < 0) return StageFail("Missing bound info: %s", file);
  // Both bounds are read before either result is tested, so a failed left bound does not skip the
  // right one.
  const int left = GameGetBoundedInt(text, "screenleft", &s.screenLeft);
  const int right = GameGetBoundedInt(text, "screenright", &s.screenRight);
  if (!left || !right) return StageFail("Can't read bound info: %s", file);
  if (TxtParseFindGroup(text, "StageInfo") < 0) return StageFail("Missing stage info: %s", file);
  ReadStageInfo(text, s);
  ReadShadow(text, s);
  if (TxtParseFindGroup(text, "Reflection") >= 0) TxtParseGetInt(text, "intensity", &s.reflectionIntensity);
  return ReadMusic(text, s);
}

}  // namespace

int StageLoad() {
  if (!Game) return 0;
  GameVars &g = *Game;
  StageDef &s = g.stage;
  // Must come before the record is reset, because s.music is part of it and the reset would wipe
  // the state needed to stop the music.
  BgmStop(&s.music);
  s = StageDef{};
  const char *file = g.stageFile;
  TxtParse *text = TxtParseLoadFile(file);
  if (!text) return StageFail("Can't open stage: %s", file);
  const int ok = ReadGroups(text, s, file);
  // Freed before the result is looked at, so success and failure share the one release.
  TxtParseFree(text);
  if (!ok) return 0;

  // The match runner measures the whole load, so the background gets no
  // measure of its own.
  LogPrintf("  Loading BG...");
  if (!StageLoadBackground()) return 0;
  LogPrintf("OK\n");
  if (!MakeHelpers()) return 0;
  g.debug.debugPlayer = g.debug.debug ? 1 : 0;
  return 1;
}

// Opens the stage file by itself and does not rely on the text StageLoad parsed. It replaces
// g.stageBG, which is null after a failed BGLoad.
int StageLoadBackground() {
  if (!Game) return 0;
  GameVars &g = *Game;
  const char *file = g.stageFile;
  TxtParse *text = TxtParseLoadFile(file);
  if (!text) {
    TextAppendF(GameErrorText(), kErrorTextSize, "\nError opening %s", file);
    return 0;
  }
  // Sprites named with the "stages/" folder are relative to the game folder,
  // any other name to the stage file's own folder.
  char dir[kPathMax] = "";
  char spr[512];
  if (TxtParseFindGroup(text, "BGdef") >= 0 && TxtParseGetString(text, "spr", spr)) {
    StrUnquote(spr);
    if (!StrEqualNoCaseN(spr, "stages/", 7) && !StrEqualNoCaseN(spr, "stages\\", 7)) {
      const char *slash = nullptr;
      for (const char *c = file; *c; ++c)
        if (*c == '/' || *c == '\\') slash = c;
      // The size covers the separator and the terminator: for "stages/x.def" the slash is at 6,
      // the size is 8 and dir becomes "stages/". Without a separator dir stays empty.
      if (slash) TextCopy(dir, (size_t)(slash - file) + 2 < sizeof dir ? (size_t)(slash - file) + 2 : sizeof dir, file);
    }
  }
  BGSetFree(g.stageBG);
  g.stageBG = BGLoad(text, dir, "BG", nullptr, nullptr);
  TxtParseFree(text);
  if (!g.stageBG) {
    // Overwrites the error text with the library's message, then the next line appends which stage
    // file it concerns.
    TextFormat(GameErrorText(), kErrorTextSize, "%s", LibErrorText);
    TextAppendF(GameErrorText(), kErrorTextSize, "\nBG error reading %s", file);
    return 0;
  }
  return 1;
}
