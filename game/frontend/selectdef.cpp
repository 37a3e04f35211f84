// The select definition and the roster: the characters of the select grid,
// each summarised from its own definition file (never loaded here), their
// stages and arcade order groups, the extra stages and the ladder limits.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/frontend/frontend_local.h"
#include "platform/platform.h"

// Builds the data behind the select screen in the global Game: the grid cells, the character
// roster and the stage list. SelectRosterAlloc and SelectDefLoad must both succeed before
// SelectRosterLoad, which turns the parsed text in SelectDefText into that data and then frees it.
// A non-empty [Characters] line takes the next grid cell, is split into options, resolved to a
// folder or zip archive, opened, and summarised into the cell and a roster entry. Stages come last
// because they draw on what the characters named. The parser keeps one current group per text, so
// a key lookup depends on the group selected before it.
TxtParse *SelectDefText = nullptr;

// The position in this table is also the index into palKeymap, so the order matters: "a" is entry
// 0 and "z2" is entry 11.
const char *const SelectPalKeyNames[12] = {"a", "b", "c", "x", "y", "z", "a2", "b2", "c2", "x2", "y2", "z2"};

namespace {

constexpr int kRosterFirstCapacity = 32;
constexpr int kRosterGrowth = 8;
constexpr int kOrderSpare = 30;  // arcade order entries beyond the roster capacity
constexpr int kStageNameSize = 80;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Both scans stop where they meet, so a text of blanks alone gives an empty string.
std::string Trimmed(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) a++;
  while (b > a && IsBlank(s[b - 1])) b--;
  return s.substr(a, b - a);
}

std::string Lower(std::string s) {
  // The cast keeps bytes above 127 from reaching StrToLower as negative numbers where char is
  // signed.
  for (char &c : s) c = (char)StrToLower((unsigned char)c);
  return s;
}

// A path with a folder part of its own: "/x", "\x" or "c:...".
bool IsAbsolute(const std::string &path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// The key's value of the current group, unquoted, cut to size - 1 characters;
// empty when absent.
void ReadText(TxtParse *text, const char *key, char *dest, size_t size) {
  char value[kPathMax];
  // Cleared before the lookup, so callers can test dest[0] to learn whether a value was found.
  dest[0] = 0;
  if (!TxtParseGetString(text, key, value)) return;
  StrUnquote(value);
  TextCopy(dest, size, value);
}

// "displayname", else "name", of [Info].
void ReadDisplayName(TxtParse *text, char *dest, size_t size) {
  dest[0] = 0;
  // This changes the text's current group, so a caller must select its own group again before
  // reading further keys.
  if (TxtParseFindGroup(text, "Info") < 0) return;
  ReadText(text, "displayname", dest, size);
  // Testing the result rather than the key's presence lets an empty displayname fall back to name
  // as well.
  if (!dest[0]) ReadText(text, "name", dest, size);
}

// Grows the roster by 8 zero-filled entries and the arcade order with it.
int RosterGrow(CharList &list) {
  const int capacity = list.capacity + kRosterGrowth;
  CharInfo *roster = (CharInfo *)realloc(list.roster, (size_t)capacity * sizeof(CharInfo));
  if (!roster) return 0;
  // Stored at once because realloc has already released the old block. If the second realloc then
  // fails, capacity still holds the old count, which both blocks can satisfy.
  list.roster = roster;
  memset(roster + list.capacity, 0, (size_t)kRosterGrowth * sizeof(CharInfo));
  int32_t *order = (int32_t *)realloc(list.arcadeOrder, (size_t)(capacity + kOrderSpare) * sizeof(int32_t));
  if (!order) return 0;
  list.arcadeOrder = order;
  list.capacity = capacity;
  return 1;
}

// A [Characters] line split into its name, stage and options.
struct CharLine {
  std::string name;
  std::string stage;
};

// Parses the line into line and the options into info. 1, or 0 with the
// reason in the game error text.
int ParseCharLine(const char *raw, CharLine &line, CharInfo &info) {
  const std::string text = raw;
  const size_t comma = text.find(',');
  line.name = Trimmed(text.substr(0, comma));
  line.stage.clear();
  if (comma == std::string::npos) return 1;
  size_t p = comma + 1;
  while (p < text.size() && IsBlank(text[p])) p++;
  const size_t stageStart = p;
  while (p < text.size() && !IsBlank(text[p]) && text[p] != ',') p++;
  line.stage = text.substr(stageStart, std::min(p - stageStart, (size_t)kPathMax - 1));
  TextCopy(info.stage, sizeof info.stage, line.stage.c_str());
  // Naming a real stage turns includeStage on by default; a later includestage=0 can still turn it
  // off.
  if (!line.stage.empty() && !StrEqualNoCase(line.stage.c_str(), "random")) info.includeStage = 1;

  for (;;) {
    // Searching from p skips whatever trails the previous value. With an empty stage, as in
    // "kfm,,order=2", p already rests on the second comma and the option is still found.
    p = text.find(',', p);
    if (p == std::string::npos) return 1;
    p++;
    while (p < text.size() && IsBlank(text[p])) p++;
    const size_t keyStart = p;
    while (p < text.size() && text[p] != '=' && text[p] != ',' && !IsBlank(text[p])) p++;
    const std::string key = Lower(text.substr(keyStart, p - keyStart));
    // Accepts doubled and trailing commas. The next search finds the comma at p again, or the end
    // of the text, so the loop still advances.
    if (key.empty() && (p >= text.size() || text[p] == ',')) continue;  // an empty field
    while (p < text.size() && IsBlank(text[p])) p++;
    if (p >= text.size() || text[p] != '=') {
      TextFormat(GameErrorText(), kErrorTextSize, "\n[Characters]: On line: %s\n-- Param %s missing '='", raw,
                 key.c_str());
      return 0;
    }
    p++;
    while (p < text.size() && IsBlank(text[p])) p++;
    const size_t valueStart = p;
    while (p < text.size() && text[p] != ',' && !IsBlank(text[p])) p++;
    const std::string value = Lower(text.substr(valueStart, p - valueStart));
    const long number = strtol(value.c_str(), nullptr, 10);
    // The lower limit is INT32_MIN + 1 because order and boss subtract 1 below, which would
    // overflow from INT32_MIN.
    const int clamped = number > INT32_MAX ? INT32_MAX : number < INT32_MIN + 1 ? INT32_MIN + 1 : (int)number;
    if (key == "includestage") {
      info.includeStage = clamped != 0;
    } else if (key == "music") {
      TextCopy(info.music, sizeof info.music, value.c_str());
    } else if (key == "order" || key == "boss") {
      // Only the first character is tested, so an empty value or "-1" is rejected while "3x" is
      // read as 3.
      if (!StrIsDigit((unsigned char)value[0])) {
        TextFormat(GameErrorText(), kErrorTextSize, "%s parameter must be a numeric value:\n%s",
                   key == "order" ? "Order" : "Boss", raw);
        return 0;
      }
      if (key == "order") {
        // Stored zero-based and held within -1 to 9: order=0 gives -1, order=1 gives 0, and
        // order=15 gives 9.
        info.order = clamped - 1 < -1 ? -1 : clamped - 1 > 9 ? 9 : clamped - 1;
      } else {
        // Also zero-based, but without the upper limit of 9: boss=0 gives -1, the same value
        // RosterLoad sets beforehand for a line without the option.
        info.boss = clamped - 1;
      }
    } else {
      TextFormat(GameErrorText(), kErrorTextSize, "\n[Characters]: On line: %s\n-- Unknown flag: %s", raw,
                 key.c_str());
      return 0;
    }
  }
}

// Where a character's definition lives: a folder and a file in it, or a zip
// archive and its member. 0 when a path does not fit.
struct CharPlace {
  char folder[kPathMax];  // ending in a separator, or the archive's path
  char defFile[kPathMax];
  bool zipped;
};

// Accepts "archive:member", a bare archive name, or a folder or file name. Relative places are put
// under chars/, so "kfm" becomes folder "chars/kfm/" with file "kfm.def", and "kfm/alt.def"
// becomes "chars/kfm/" with "alt.def".
int LocateChar(const std::string &name, CharPlace &place) {
  place.zipped = false;
  // The last colon is the divider, so a drive letter in front stays part of the archive path, as
  // in "c:/x/y.zip:z.def".
  const size_t colon = name.rfind(':');
  const std::string archive = colon == std::string::npos ? "" : name.substr(0, colon);
  std::string member = colon == std::string::npos ? name : name.substr(colon + 1);
  if (!archive.empty() && PathFileType(archive.c_str()) == kFileTypeZip) {
    place.zipped = true;
  } else if (archive.empty() && PathFileType(name.c_str()) == kFileTypeZip) {
    place.zipped = true;
    // A bare archive is expected to hold a definition of the same name: the last three letters are
    // replaced, turning "kfm.zip" into "kfm.def".
    member = name.substr(0, name.size() - 3) + "def";
  }
  if (place.zipped) {
    const std::string &zip = archive.empty() ? name : archive;
    const int fits = IsAbsolute(zip) ? TextCopy(place.folder, sizeof place.folder, zip.c_str())
                                     : TextFormat(place.folder, sizeof place.folder, "chars/%s", zip.c_str());
    return fits && TextCopy(place.defFile, sizeof place.defFile, member.c_str());
  }
  char dir[kPathMax], file[kPathMax];
  if (!PathSplit(name.c_str(), dir, sizeof dir, file, sizeof file)) return 0;
  int fits;
  if (!dir[0]) {
    fits = TextFormat(place.folder, sizeof place.folder, "chars/%s/", name.c_str());
  } else if (IsAbsolute(dir)) {
    fits = TextCopy(place.folder, sizeof place.folder, dir);
  } else {
    fits = TextFormat(place.folder, sizeof place.folder, "chars/%s", dir);
  }
  const size_t n = strlen(file);
  const bool hasDef = n > 4 && StrEqualNoCase(file + n - 4, ".def");
  return fits && TextFormat(place.defFile, sizeof place.defFile, hasDef ? "%s" : "%s.def", file);
}

// The opened definition of a character: its text and, for a zipped one, the
// archive stream that stays open for the portraits.
struct CharOpen {
  TxtParse *text = nullptr;
  KFstream *zip = nullptr;
  ~CharOpen() {
    TxtParseFree(text);
    KFstreamClose(zip);
  }
};

// Opens and parses the definition; a failure is a log line only.
int OpenChar(const CharPlace &place, CharOpen &open) {
  if (!place.zipped) {
    char path[kPathMax];
    if (!PathJoin(place.folder, place.defFile, path, sizeof path)) {
      LogPrintf("\n  Error reading character file: %s%s\n", place.folder, place.defFile);
      return 0;
    }
    KFstream *stream = KFstreamOpenFile(path, "rt");
    if (stream) open.text = TxtParseRead(stream, kTxtParsePlain);
    KFstreamClose(stream);
    if (!open.text) LogPrintf("\n  Error reading character file: %s\n", path);
    return open.text != nullptr;
  }
  // Opened only as a probe, so that an archive that cannot be opened is logged differently from a
  // member that cannot be found in it.
  FILE *archive = PlatformFileOpen(place.folder, "rb");
  if (!archive) {
    LogPrintf("\n  Error opening zip file: %s\n", place.folder);
    return 0;
  }
  fclose(archive);
  open.zip = KFstreamOpenZip(place.folder, place.defFile);
  if (!open.zip) {
    if (KFstreamError == kStreamErrorNoMemory) {
      LogPrintf("\n  Error opening zip file: %s\n", place.folder);
    } else {
      LogPrintf("\n  Could not open %s in zip file: %s\n", place.defFile, place.folder);
    }
    return 0;
  }
  open.text = TxtParseRead(open.zip, kTxtParsePlain);
  if (!open.text) LogPrintf("\n  Error reading from zip KFstream: %s:%s\n", place.folder, place.defFile);
  return open.text != nullptr;
}

// Reads the summary of the character's definition into cell and info. 1, or
// 0 with the reason in the game error text.
int ReadCharInfo(TxtParse *text, const CharPlace &place, SelectCell &cell, CharInfo &info, char *sprite) {
  ReadDisplayName(text, cell.displayName, sizeof cell.displayName);
  int defaults[4] = {0, 0, 0, 0};
  int width = 320, height = 0;
  if (TxtParseFindGroup(text, "Info") >= 0) {
    TxtParseGetFormat(text, "pal.defaults", "%i,%i,%i,%i", &defaults[0], &defaults[1], &defaults[2], &defaults[3]);
    TxtParseGetFormat(text, "localcoord", "%i,%i", &width, &height);
  }
  // Values outside 1 to 12 are replaced by their own position, so "0,3,20,1" becomes 1, 3, 3, 1.
  for (int i = 0; i < 4; i++) info.palDefaults[i] = defaults[i] >= 1 && defaults[i] <= 12 ? defaults[i] : i + 1;
  // Scales portraits from the character's coordinate width to the motif's: a 320-wide character in
  // a 1280-wide motif gets 4.0. A width of zero or less would break the division and gets 1.0.
  cell.portraitScale = width > 0 ? Game->motif.coord.width / (float)width : 1.0f;
  TextCopy(cell.defFile, sizeof cell.defFile, place.defFile);
  TextCopy(cell.folder, sizeof cell.folder, place.folder);

  info.palMask = 0;
  if (TxtParseFindGroup(text, "Palette keymap") >= 0) {
    for (int k = 0; k < 12; k++) {
      int value = 1;
      if (TxtParseGetInt(text, SelectPalKeyNames[k], &value)) {
        value = value < 1 ? 1 : value > 12 ? 12 : value;
        // Bit n - 1 stands for palette n, so a key mapped to palette 3 sets the value 4. Only keys
        // that are present add a bit.
        info.palMask |= 1 << (value - 1);
      }
      info.palKeymap[k] = value;
    }
  } else {
    for (int k = 0; k < 12; k++) info.palKeymap[k] = k + 1;
  }
  if (TxtParseFindGroup(text, "Arcade") >= 0) {
    ReadText(text, "intro.storyboard", info.introStoryboard, sizeof info.introStoryboard);
    ReadText(text, "ending.storyboard", info.endingStoryboard, sizeof info.endingStoryboard);
  }
  // [Files] has to stay the current group from here on, because the sprite and the pal1 to pal12
  // lookups below both read from it.
  if (TxtParseFindGroup(text, "Files") < 0) {
    TextAppendF(GameErrorText(), kErrorTextSize, "\nMissing [Files] section in %s", place.defFile);
    return 0;
  }
  ReadText(text, "sprite", sprite, kPathMax);
  if (!sprite[0]) {
    TextAppendF(GameErrorText(), kErrorTextSize, "\nMissing sprite parameter in %s", place.defFile);
    return 0;
  }
  // The palette files are consulted only when the keymap gave no palette, either because the group
  // is absent or because it held none of the twelve keys.
  if (!info.palMask) {
    for (int i = 1; i <= 12; i++) {
      char key[8];
      TextFormat(key, sizeof key, "pal%i", i);
      if (TxtParseGetValue(text, key)) info.palMask |= 1 << (i - 1);
    }
  }
  info.freePalMask = info.palMask;
  return 1;
}

// The three portraits of the cell, read with whole-file buffering off. A
// failed read leaves the cell without them.
void ReadPortraits(const CharPlace &place, CharOpen &open, const char *sprite, SelectCell &cell) {
  // Pairs of numbers closed by -1.
  static const int kPortraits[] = {9000, kPortraitSmall, 9000, kPortraitBig, 9000, kPortraitVictory, -1};
  KFstream *stream = nullptr;
  bool own = false;
  if (place.zipped) {
    if (KFstreamLoadZipMember(open.zip, sprite)) stream = open.zip;
  } else {
    char path[kPathMax];
    if (PathJoin(place.folder, sprite, path, sizeof path)) stream = KFstreamOpenFile(path, "rb");
    // A zip stream belongs to CharOpen, which closes it later; only a stream opened here may be
    // closed here.
    own = true;
  }
  if (!stream) return;
  SprBufferedRead = 0;
  cell.portraits = SprArchiveReadSelected(stream, kPortraits);
  // The global flag is put back from the configuration, not from its earlier value, and must be
  // restored before any other sprite read.
  SprBufferedRead = Game->config.bufferedRead;
  if (own) KFstreamClose(stream);
}

// The stage list entry for path, unless it is listed already: 1 added, 0
// a duplicate or an unreadable stage (dropped).
int AddStage(MatchSetup &setup, const char *path) {
  for (int i = 0; i < setup.stageCount; i++)
    if (strcmp(setup.stages[i].path, path) == 0) return 0;
  TxtParse *text = TxtParseLoadFile(path);
  if (!text) return 0;
  StageListEntry &entry = setup.stages[setup.stageCount];
  TextCopy(entry.path, sizeof entry.path, path);
  ReadDisplayName(text, entry.displayName, sizeof entry.displayName);
  TxtParseFree(text);
  if (!entry.displayName[0]) TextCopy(entry.displayName, kStageNameSize, path);
  setup.stageCount++;
  return 1;
}

// Reads a list of up to ten integers separated by commas into counts.
void ReadMatchCounts(TxtParse *text, const char *key, int32_t counts[10]) {
  for (int i = 0; i < 10; i++) counts[i] = 0;
  const char *value = TxtParseGetValue(text, key);
  if (!value) return;
  for (int i = 0; i < 10 && *value; i++) {
    char *end = nullptr;
    const long n = strtol(value, &end, 10);
    counts[i] = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : (int32_t)n;
    const char *next = strchr(end, ',');
    if (!next) break;
    value = next + 1;
    while (IsBlank(*value)) value++;
  }
}

// Expects the list as SelectRosterAlloc leaves it, because list.count is not reset here and new
// characters are added after existing ones. Without a grid there are no cells, so no character is
// read, though the extra stages still are.
int RosterLoad(TxtParse *text) {
  GameVars &g = *Game;
  CharList &list = g.charList;
  SelectInfo &select = g.selectInfo;
  const int cells = select.grid ? select.rows * select.columns : 0;
  for (int i = 0; i < cells; i++) {
    // Portraits must be freed before the cell is overwritten, as the cell holds the pointer to
    // them.
    SprArchiveFree(select.grid[i].portraits);
    select.grid[i] = SelectCell{};
    select.grid[i].rosterIndex = kSelectCellEmpty;
  }
  if (!list.roster || !list.arcadeOrder) {
    TextCopy(GameErrorText(), kErrorTextSize, "Out of memory");
    return 0;
  }

  if (TxtParseFindGroup(text, "Options") < 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Could not locate Options group.");
    return 0;
  }
  ReadMatchCounts(text, "arcade.maxmatches", list.arcadeMaxMatches);
  ReadMatchCounts(text, "team.maxmatches", list.teamMaxMatches);

  if (TxtParseFindGroup(text, "Characters") < 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Could not locate Characters group.");
    return 0;
  }
  int cell = 0;
  for (const char *raw = TxtParseFirstLine(text); raw && cell < cells; raw = TxtParseNextLine(text)) {
    if (!raw[0]) continue;
    // Growth comes before the info reference is taken, since it may move the roster.
    if (list.count >= list.capacity && !RosterGrow(list)) {
      TextCopy(GameErrorText(), kErrorTextSize, "Out of memory");
      return 0;
    }
    CharInfo &info = list.roster[list.count];
    // The slot can hold leftovers from an earlier line that failed to load, because count moves on
    // only for a loaded character.
    info = CharInfo{};
    info.boss = -1;
    CharLine line;
    if (!ParseCharLine(raw, line, info)) return 0;
    // The cell is used up before the character is opened, so one that fails leaves a gap and later
    // characters keep their grid positions.
    SelectCell &c = select.grid[cell++];
    if (StrEqualNoCase(line.name.c_str(), "randomselect")) {
      c.rosterIndex = kSelectCellRandom;
      continue;
    }
    CharPlace place;
    if (!LocateChar(line.name, place)) {
      LogPrintf("\n  Character name too long: %.64s...\n", line.name.c_str());
      continue;
    }
    CharOpen open;
    if (!OpenChar(place, open)) continue;
    char sprite[kPathMax];
    if (!ReadCharInfo(open.text, place, c, info, sprite)) return 0;
    TextCopy(info.defFile, sizeof info.defFile, place.defFile);
    TextCopy(info.folder, sizeof info.folder, place.folder);
    // The index was already advanced when the cell was taken, hence the minus 1.
    info.cell = cell - 1;
    c.rosterIndex = list.count++;
    ReadPortraits(place, open, sprite, c);
  }

  // The stage list: the characters' own stages, then the extra ones.
  MatchSetup &setup = g.matchSetup;
  free(setup.stages);
  setup.stages = nullptr;
  setup.stageCount = 0;
  int extra = 0;
  const bool hasExtra = TxtParseFindGroup(text, "ExtraStages") >= 0;
  for (const char *raw = hasExtra ? TxtParseFirstLine(text) : nullptr; raw; raw = TxtParseNextLine(text))
    if (!Trimmed(raw).empty()) extra++;
  // Room for one stage per character plus each non-blank extra line. The spare entry keeps the
  // request above zero when both counts are 0.
  setup.stages = (StageListEntry *)UtilCalloc((size_t)list.count + (size_t)extra + 1, sizeof(StageListEntry));
  if (!setup.stages) {
    TextCopy(GameErrorText(), kErrorTextSize, "Out of memory");
    return 0;
  }
  for (int i = 0; i < list.count; i++) {
    CharInfo &info = list.roster[i];
    if (!info.includeStage) continue;
    bool listed = false;
    // Checked here because AddStage returns 0 for duplicates too; without this, a second character
    // sharing a stage would have its stage name erased below as if the stage were unreadable.
    for (int s = 0; s < setup.stageCount; s++) listed = listed || strcmp(setup.stages[s].path, info.stage) == 0;
    if (!listed && !AddStage(setup, info.stage)) info.stage[0] = 0;
  }
  if (hasExtra) {
    TxtParseFindGroup(text, "ExtraStages");
    for (const char *raw = TxtParseFirstLine(text); raw && setup.stageCount < list.count + extra;
         raw = TxtParseNextLine(text)) {
      const std::string path = Trimmed(raw);
      if (!path.empty()) AddStage(setup, path.c_str());
    }
  }
  return 1;
}

}  // namespace

int SelectRosterAlloc() {
  if (!Game) return 0;
  CharList &list = Game->charList;
  free(list.roster);
  free(list.arcadeOrder);
  // Resetting the whole list also clears the character count, which RosterLoad relies on.
  list = CharList{};
  list.roster = (CharInfo *)UtilCalloc(kRosterFirstCapacity, sizeof(CharInfo));
  list.arcadeOrder = (int32_t *)UtilCalloc(kRosterFirstCapacity + kOrderSpare, sizeof(int32_t));
  if (!list.roster || !list.arcadeOrder) {
    free(list.roster);
    free(list.arcadeOrder);
    list = CharList{};
    TextCopy(GameErrorText(), kErrorTextSize, "Out of memory");
    return 0;
  }
  list.capacity = kRosterFirstCapacity;
  list.arcadeOrder[0] = -1;
  return PrecacheInit(Game->config.precache);
}

// Replaces any definition parsed earlier. The result stays in SelectDefText until SelectRosterLoad
// consumes it.
int SelectDefLoad(const char *selectFile) {
  if (!Game) return 0;
  TxtParseFree(SelectDefText);
  SelectDefText = nullptr;
  char path[kPathMax];
  if (!GameFindFile(selectFile, path, nullptr, nullptr)) {
    TextFormat(GameErrorText(), kErrorTextSize, "Couldn't find file for selection screen: %s\n",
               selectFile ? selectFile : "");
    return 0;
  }
  KFstream *stream = KFstreamOpenFile(path, "rt");
  if (!stream) return 0;
  SelectDefText = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return SelectDefText != nullptr;
}

// The text is released whether or not the load succeeds, so another attempt needs SelectDefLoad
// first.
int SelectRosterLoad() {
  if (!Game || !SelectDefText) return 0;
  const int ok = RosterLoad(SelectDefText);
  TxtParseFree(SelectDefText);
  SelectDefText = nullptr;
  return ok;
}
