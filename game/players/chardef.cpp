// Character definitions: the ".def" file of a character folder or zip archive
// and every file it names (commands, constants, states, sprites, animations,
// sounds, palettes, learned hints), read into one character record. Runs on
// the main thread or the precache worker: it writes only the record, the
// calling thread's error texts and collision-box scale, the log and notices.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players_local.h"
#include "game/script/script.h"
#include "platform/platform.h"

namespace {

constexpr int kCharPalFiles = 12;  // "pal1" .. "pal12" become palettes (1,1) .. (1,12)
constexpr int kCharStateFiles = 10;  // "st0" .. "st9"

// Where the files a definition names come from.
struct CharSource {
  const char *folder;  // the character's folder, or the zip archive's path
  bool zipped;         // the definition is a member of that archive
};

// The loader's state while one definition is read.
struct CharLoad {
  CharSource src;
  CharDef *def;
  TxtParse *info;  // the definition text; its current group is [Files] once the info is read
};

int Fail(const char *prefix, const char *name) {
  TextFormat(GameErrorText(), kErrorTextSize, "%s%s", prefix, name);
  return 0;
}

int FailAppend(const char *prefix, const char *name) {
  TextAppendF(GameErrorText(), kErrorTextSize, "%s%s", prefix, name);
  return 0;
}

// Opens a file the definition names: beside the definition, or as a further
// member of its archive. Null when it cannot be opened; a member that is not
// in the archive reads as an empty file.
KFstream *CharOpen(const CharSource &src, const char *name, const char *mode) {
  if (src.zipped) {
    KFstream *member = KFstreamOpenZip(src.folder, name);
    return member ? member : KFstreamOpenMemory(nullptr, 0);
  }
  char path[kPathMax];
  if (!name[0] || !PathJoin(src.folder, name, path, sizeof path)) return nullptr;
  return Game && Game->config.bufferedRead ? KFstreamOpenWhole(path) : KFstreamOpenFile(path, mode);
}

// Why a text could not be read.
enum CharTextFailure {
  kCharTextNoFile,
  kCharTextUnreadable,
};

TxtParse *CharReadText(const CharSource &src, const char *name, int *failure) {
  KFstream *stream = CharOpen(src, name, "rt");
  if (!stream) {
    *failure = kCharTextNoFile;
    return nullptr;
  }
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  if (!text) *failure = kCharTextUnreadable;
  return text;
}

// The parsed text, or null with the step's message for an unopened or an
// unreadable file (each a prefix of the file name).
TxtParse *ReadTextOrFail(const CharSource &src, const char *name, const char *noFile, const char *unreadable) {
  int failure = 0;
  TxtParse *text = CharReadText(src, name, &failure);
  if (!text) Fail(failure == kCharTextNoFile ? noFile : unreadable, name);
  return text;
}

// A [Files] key that must name a file. The name (511 characters at most), or
// 0 with "Cannot find parameter: %s" when the key is missing or empty.
int RequireFile(TxtParse *info, const char *key, char *name) {
  const char *value = TxtParseGetValue(info, key);
  if (!value || !value[0]) {
    TextFormat(GameErrorText(), kErrorTextSize, "Cannot find parameter: %s", key);
    return 0;
  }
  TextCopy(name, kPathMax, value);
  return 1;
}

// The value of an optional [Files] key; empty when absent.
void OptionalFile(TxtParse *info, const char *key, char *name) {
  const char *value = TxtParseGetValue(info, key);
  TextCopy(name, kPathMax, value ? value : "");
}

// An optional text key into a fixed field, cut to its size and unquoted.
void CopyText(TxtParse *info, const char *key, char *dest, size_t destSize, const char *fallback) {
  const char *value = TxtParseGetValue(info, key);
  TextCopy(dest, destSize, value ? value : fallback);
  if (value) StrUnquote(dest);
}

// After a failed state file: how the character's declared engine version
// stands to this engine's, which often explains the failure.
void AppendVersionNotes(const CharDef *def) {
  const uint32_t engine = Game ? Game->engineVersion : kEngineVersion;
  if (def->EngineVersion < engine)
    TextAppend(GameErrorText(), kErrorTextSize, "\nCharacter korvaversion is older than this version of K.O.R.V.A.");
  else if (def->EngineVersion > engine)
    TextAppend(GameErrorText(), kErrorTextSize, "\nCharacter korvaversion is newer than this version of K.O.R.V.A.");
}

// A hint file name stays inside the character's folder: it is written back
// there, so an absolute name, a drive letter or a ".." component could
// overwrite any file.
bool HintNameStaysInside(const char *name) {
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name[0] && name[1] == ':') return false;
  for (const char *part = name; *part;) {
    size_t length = strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    part += length;
    if (*part) part++;
  }
  return true;
}

bool FileOpens(const char *path) {
  KFstream *file = KFstreamOpenFile(path, "rb");
  if (!file) return false;
  KFstreamClose(file);
  return true;
}

// ---------------------------------------------------------------------------
// The steps of a load, in order; each returns 1, or 0 with the game error text set.

int LoadInfo(CharLoad &L) {
  CharDef *def = L.def;
  TxtParse *info = L.info;
  LogPrintf("  Loading info...");
  if (TxtParseFindGroup(info, "Info") < 0) return Fail("Can't access Info", "");
  if (!GameRequireParam(info, "name", def->Name, sizeof def->Name)) return 0;
  CopyText(info, "displayname", def->DisplayName, sizeof def->DisplayName, def->Name);
  CopyText(info, "author", def->Author, sizeof def->Author, "");
  def->VersionDate = StageParseVersionDate(TxtParseGetValue(info, "versiondate"));
  def->EngineVersion = StageParseEngineVersion(TxtParseGetValue(info, "korvaversion"));
  const uint32_t compat = Game ? Game->compatVersion : kEngineVersion;
  if (def->EngineVersion < compat) GameNoticeF("Info: %s loading in pre-1.0 compatible mode\n", def->DisplayName);
  LogPrintf("OK\n");

  int width = 320, height = 240;
  TxtParseGetFormat(info, "localcoord", "%i,%i", &width, &height);
  GameCoordMake(&def->Coord, width, height);
  return 1;
}

int LoadCommands(CharLoad &L, const char *cmd) {
  LogPrintf("  Loading cmd command set %s...", cmd);
  TxtParse *text = ReadTextOrFail(L.src, cmd, "Can't read file ", "Can't read file ");
  if (!text) return 0;
  int loaded;
  {
    GameErrorScope scope("\nError in %s", cmd);
    loaded = CmdSetLoad(text, &L.def->Cmds);
  }
  TxtParseFree(text);
  if (!loaded) return FailAppend("\nError in ", cmd);
  LogPrintf("OK\n");
  return 1;
}

// The constants file, then the first state file (often the same file).
int LoadConstantsAndStates(CharLoad &L, const char *cns) {
  CharDef *def = L.def;
  LogPrintf("  Loading cns %s...", cns);
  TxtParse *text = ReadTextOrFail(L.src, cns, "Can't read file: ", "Can't read file: ");
  if (!text) return 0;
  int constants;
  {
    GameErrorScope scope("\nError in %s", cns);
    constants = CharDefLoadConstants(text, def);
  }
  if (!constants) {
    TxtParseFree(text);
    return FailAppend("\nError in ", cns);
  }
  char st[kPathMax];
  if (!RequireFile(L.info, "st", st)) {
    TxtParseFree(text);
    return 0;
  }
  if (strcmp(st, cns) != 0) {
    TxtParseFree(text);
    text = ReadTextOrFail(L.src, st, "\nCould not open file: ", "Can't read file ");
    if (!text) return 0;
  }
  {
    GameErrorScope scope("\nError in %s", st);
    def->States = StateDefTableLoad(text, def);
  }
  TxtParseFree(text);
  if (!def->States) {
    FailAppend("\nError in ", st);
    AppendVersionNotes(def);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

// Appends the statedefs of one more file beside the definition.
int AppendStates(CharLoad &L, const char *name, bool versionNotes) {
  TxtParse *text = ReadTextOrFail(L.src, name, "\nCould not open file: ", "\nError reading in file: ");
  if (!text) return 0;
  int appended;
  {
    GameErrorScope scope("\nError in %s", name);
    appended = StateDefTableAppend(text, L.def->States, L.def);
  }
  TxtParseFree(text);
  if (!appended) {
    FailAppend("\nError in ", name);
    if (versionNotes) AppendVersionNotes(L.def);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

int LoadFurtherStates(CharLoad &L, const char *cmd) {
  for (int n = 0; n < kCharStateFiles; ++n) {
    char key[8], name[kPathMax];
    TextFormat(key, sizeof key, "st%i", n);
    OptionalFile(L.info, key, name);
    if (!name[0]) continue;
    LogPrintf("  Loading cns %s...", name);
    if (!AppendStates(L, name, true)) return 0;
  }
  LogPrintf("  Loading cmd state entry %s...", cmd);
  return AppendStates(L, cmd, false);
}

// The common state file: beside the character (or in its archive) when it is
// there, else where the game keeps its data files.
int LoadCommonStates(CharLoad &L) {
  char name[kPathMax];
  OptionalFile(L.info, "stcommon", name);
  if (!name[0]) return 1;
  LogPrintf("  Loading common states %s...", name);
  const CharSource &src = L.src;
  KFstream *beside = nullptr;
  char opened[kPathMax];
  if (src.zipped) {
    beside = KFstreamOpenZip(src.folder, name);
    TextCopy(opened, sizeof opened, name);
  } else if (PathJoin(src.folder, name, opened, sizeof opened)) {
    beside = KFstreamOpenFile(opened, "rt");
  }
  if (beside) {
    TxtParse *text = TxtParseRead(beside, kTxtParsePlain);
    KFstreamClose(beside);
    if (!text) return Fail("\nError reading in file: ", name);
    int appended;
    {
      GameErrorScope scope("\nError in %s", opened);
      appended = StateDefTableAppend(text, L.def->States, L.def);
    }
    TxtParseFree(text);
    if (!appended) return FailAppend("\nError in ", opened);
  } else {
    char found[kPathMax];
    if (!GameFindFile(name, found, nullptr, nullptr)) return 0;
    GameErrorScope scope("\nError in %s", found);
    if (!CharDefLoadCommonStates(found, L.def)) return FailAppend("\nError in ", found);
  }
  LogPrintf("OK\n");
  return 1;
}

int LoadSprites(CharLoad &L) {
  char name[kPathMax];
  if (!RequireFile(L.info, "sprite", name)) return 0;
  LogPrintf("  Loading sff %s...", name);
  if (L.src.zipped) {
    KFstream *stream = CharOpen(L.src, name, "rb");
    L.def->Sprites = stream ? SprArchiveRead(stream) : nullptr;
    KFstreamClose(stream);
  } else {
    char path[kPathMax];
    L.def->Sprites = PathJoin(L.src.folder, name, path, sizeof path) ? SprArchiveLoad(path) : nullptr;
  }
  if (!L.def->Sprites) return Fail("Can't load ", name);
  LogPrintf("OK\n");
  return 1;
}

int LoadAnims(CharLoad &L) {
  char name[kPathMax];
  if (!RequireFile(L.info, "anim", name)) return 0;
  LogPrintf("  Loading anim %s...", name);
  TxtParse *text = ReadTextOrFail(L.src, name, "\nCould not open file: ", "\nError reading in file: ");
  if (!text) return 0;
  // Boxes are kept in game units: the character's scale on both axes (the
  // mapping is uniform) times its own size scales.
  const CharDef *def = L.def;
  ClsnScaleX = def->Const[kConstSizeXScale].f * def->Coord.scaleX;
  ClsnScaleY = def->Const[kConstSizeYScale].f * def->Coord.scaleX;
  L.def->Anims = AnimSetParse(text);
  ClsnScaleX = 1.0f;
  ClsnScaleY = 1.0f;
  TxtParseFree(text);
  if (!L.def->Anims) return Fail("Can't load ", name);
  LogPrintf("OK\n");
  return 1;
}

int LoadSounds(CharLoad &L) {
  char name[kPathMax];
  OptionalFile(L.info, "sound", name);
  if (!SndActive || !name[0]) return 1;
  LogPrintf("  Loading snd %s...", name);
  KFstream *stream = CharOpen(L.src, name, "rb");
  if (!stream) return Fail("\nCould not open file: ", name);
  L.def->Sounds = SndLoadArchive(stream);
  KFstreamClose(stream);
  if (!L.def->Sounds) return Fail("Can't load ", name);
  LogPrintf("OK\n");
  return 1;
}

// Palette files fill the palettes (1,1) .. (1,12) the sprite archive lacks.
int LoadPalettes(CharLoad &L) {
  SprArchive *sprites = L.def->Sprites;
  LogPrintf("  Loading pals...");
  for (int i = 1; i <= kCharPalFiles; ++i) {
    if (SprArchiveFindPal(sprites, 1, i)) continue;  // the archive's own palette wins
    char key[8], name[kPathMax];
    TextFormat(key, sizeof key, "pal%i", i);
    OptionalFile(L.info, key, name);
    if (!name[0]) continue;
    KFstream *stream = CharOpen(L.src, name, "rb");
    if (!stream) return Fail("Can't open ", name);
    PalColour colours[256];
    const int read = PalReadRGB256(stream, colours);
    KFstreamClose(stream);
    if (!read) return Fail("Can't load ", name);
    PalRecord pal;
    if (!PalInit(&pal, 256, colours, 1)) return 0;
    if (!SprArchiveAddPal(sprites, &pal, 1, i)) {
      free(pal.colours);
      return 0;
    }
    LogPrintf("(1,%i)", i);
  }
  LogPrintf("OK\n");

  // A version 1.01 archive draws its body and portrait with the first palette
  // file: a player's chosen palette is later copied over (1,1).
  if (sprites->version == kSprVersion101 && SprArchiveFindPal(sprites, 1, 1)) {
    const SprImage *portrait = SprArchiveFindImage(sprites, 9000, 0);
    const SprImage *body = SprArchiveFindImage(sprites, 0, 0);
    const int portraitPal = portrait ? portrait->palSlot : -1;
    const int bodyPal = body ? body->palSlot : -1;
    if (body) {
      LogPrintf("  SFF v1.01 palette hack engaged.\n");
      for (auto [slot, image] : TableUsed<SprImage>(sprites->images)) {
        if (image->palSlot >= 0 && (image->palSlot == portraitPal || image->palSlot == bodyPal))
          SprImageSetPal(sprites, 1, 1, image);
      }
    }
  }
  return 1;
}

void LoadHints(CharLoad &L) {
  char name[kPathMax];
  OptionalFile(L.info, "ai", name);
  if (!name[0]) return;
  if (!HintNameStaysInside(name)) {
    LogPrintf("  Ignoring learned AI %s: the name leaves the character's folder\n", name);
    return;
  }
  LogPrintf("  Loading learned AI %s...", name);
  char path[kPathMax];
  const bool joined = PathJoin(L.src.folder, name, path, sizeof path);
  const bool read = joined && AIHintFileRead(path, &L.def->AIHints);
  if (!read && joined && FileOpens(path)) GameNoticeF("Ignoring invalid AI file: %s\n", name);
  // Learned hints are saved later only over a file of their own or into a
  // free name: never over another file the name happens to give (the
  // character's own definition or sprites).
  char found[kPathMax];
  if (read || (joined && (!PlatformResolvePath(path, found, sizeof found) || AIHintFileSigned(path))))
    TextCopy(L.def->AIFile, sizeof L.def->AIFile, name);
  LogPrintf("OK\n");
}

int LoadSteps(CharLoad &L) {
  if (!LoadInfo(L)) return 0;
  if (TxtParseFindGroup(L.info, "Files") < 0) return Fail("Can't access Files", "");
  char cmd[kPathMax], cns[kPathMax];
  if (!RequireFile(L.info, "cmd", cmd) || !LoadCommands(L, cmd)) return 0;
  if (!RequireFile(L.info, "cns", cns) || !LoadConstantsAndStates(L, cns)) return 0;
  if (!LoadFurtherStates(L, cmd) || !LoadCommonStates(L)) return 0;
  LogPrintf("  Unloading command names...");
  CmdSetFreeNames(&L.def->Cmds);
  LogPrintf("OK\n");
  if (!LoadSprites(L) || !LoadAnims(L) || !LoadSounds(L) || !LoadPalettes(L)) return 0;
  LoadHints(L);
  return 1;
}

}  // namespace

CharDef *CharDefLoad(const char *folder, KFstream *stream) {
  if (!folder || !stream) return nullptr;
  // Some steps fail with only their context line ("\nError in " and a file):
  // a text left by earlier, unrelated work must not stand before it.
  GameErrorText()[0] = 0;
  const long start = KFstreamTell(stream);
  TxtParse *info = TxtParseRead(stream, kTxtParsePlain);
  if (!info) return nullptr;
  CharDef *def = (CharDef *)UtilCalloc(1, sizeof(CharDef));
  CharLoad load = {{folder, stream->kind == kStreamZip}, def, info};
  const int loaded = def && LoadSteps(load);
  TxtParseFree(info);
  if (start >= 0) KFstreamSeek(stream, start, SEEK_SET);
  if (!loaded) {
    CharDefFree(def);
    return nullptr;
  }
  return def;
}

CharDef *CharDefOpen(const char *folder, const char *defName) {
  if (!folder || !defName) return nullptr;
  KFstream *stream = nullptr;
  if (PathFileType(folder) == kFileTypeZip) {
    stream = KFstreamOpenZip(folder, defName);
    if (stream) LogPrintf("Loading zipped character %s:%s...\n", folder, defName);
  } else {
    char path[kPathMax];
    if (PathJoin(folder, defName, path, sizeof path)) stream = KFstreamOpenFile(path, "rt");
    if (stream) LogPrintf("Loading character %s...\n", path);
  }
  if (!stream) {
    Fail("Can't open ", defName);
    return nullptr;
  }
  CharDef *def = CharDefLoad(folder, stream);
  KFstreamClose(stream);
  if (def) LogPrintf("  %i expressions (%i on trigger lines)\n", def->ExprCount, def->TriggerExprCount);
  LogPrintf("Character %s %s", defName, def ? "loaded OK" : "failed to load");
  LogPrintf("\n");
  return def;
}

int CharDefLoadCommonStates(const char *path, CharDef *def) {
  if (!path || !def) return 0;
  KFstream *stream = Game && Game->config.bufferedRead ? KFstreamOpenWhole(path) : KFstreamOpenFile(path, "rt");
  if (!stream) return 0;
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  if (!text) return 0;
  const int appended = StateDefTableAppend(text, def->States, def);
  TxtParseFree(text);
  return appended;
}

void CharDefFree(CharDef *def) {
  if (!def) return;
  AIHintTablesFree(&def->AIHints);
  CmdSetFree(&def->Cmds);
  StateDefTableFree(def->States);
  SprArchiveFree(def->Sprites);
  AnimSetFree(def->Anims);
  SndListFree(def->Sounds);
  for (char *quote : def->Quotes) free(quote);
  free(def);
}
