// Command definitions: a character's command file read into its CmdSet. Every
// "command..." group names an input motion; its command string becomes timed
// elements for the recogniser, and its name a label number that the "command"
// trigger and the player's command flags use.
//
// The loader may run on the precache worker: it keeps no state outside the
// text and the set it is given, and writes messages only through the bounded
// helpers into the calling thread's game error text.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/script/script.h"

namespace {

const char kButtonLetters[] = "abcxyzs";  // in the order of the remap table
const char kRecoveryName[] = "recovery";

// Each letter's own button, the remap table without a [Remap] group.
constexpr uint32_t kOwnButtons[kCmdButtonLetters] = {kCmdKeyA, kCmdKeyB, kCmdKeyC, kCmdKeyX,
                                                     kCmdKeyY, kCmdKeyZ, kCmdKeyS};

// "~n" digits past this add nothing: n / 4 is capped at kCmdHoldTimeMax anyway.
constexpr uint32_t kHoldDigitsCap = 4 * kCmdHoldTimeMax + 3;

int ButtonIndex(char c) {
  if (c == 0) return -1;
  const char *at = std::strchr(kButtonLetters, c);
  return at ? (int)(at - kButtonLetters) : -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

uint32_t DirectionOf(char c) {
  switch (c) {
    case 'U': return kCmdKeyUp;
    case 'F': return kCmdKeyForward;
    case 'D': return kCmdKeyDown;
    case 'B': return kCmdKeyBack;
    case 'N': return kCmdKeyNeutral;
    default: return 0;
  }
}

// One element at p: prefixes in their fixed order, then the keys. A button
// letter may be followed directly by further keys ("bd" asks for a key d and
// fails); after a direction the rest up to the comma is ignored, as is
// anything after a blank. On success p is left on the comma or the end.
bool ParseElement(const char *&p, const uint32_t remap[kCmdButtonLetters], CmdElem *out) {
  uint32_t keys = 0;
  int32_t flags = 0;
  if (*p == '>') {
    flags |= kCmdElemNoGap;
    p++;
  }
  if (*p == '/') {
    keys |= kCmdKeyHold;
    p++;
  }
  if (*p == '~') {
    keys |= kCmdKeyRelease;
    p++;
    uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
      n = n * 10 + (uint32_t)(*p - '0');
      if (n > kHoldDigitsCap) n = kHoldDigitsCap;
    }
    keys |= (n / 4) << kCmdHoldTimeShift;
  }
  if (*p == '$') {
    keys |= kCmdKeyFourWay;
    p++;
  }
  if (*p == '+') p++;
  for (;;) {
    uint32_t key = 0;
    int used = CmdParseKey(p, remap, &key);
    if (!used) return false;
    bool button = used == 1 && ButtonIndex(*p) >= 0;
    keys |= key;
    p += used;
    if (*p == '+')
      p++;
    else if (!button || !IsLetter(*p))
      break;
  }
  while (*p && *p != ',') p++;
  out->Keys = keys;
  out->Flags = flags;
  return true;
}

void CmdDefFreeElems(CmdDef *def) {
  std::free(def->Elems);
  def->Elems = nullptr;
  def->ElemCount = 0;
}

// The first character of a [Remap] value: the button that letter stands for.
uint32_t RemapButton(char c) {
  int i = ButtonIndex(c);
  return i >= 0 ? kOwnButtons[i] : (uint32_t)kCmdKeyNever;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int CmdParseKey(const char *text, const uint32_t remap[kCmdButtonLetters], uint32_t *keys) {
  if (!text || !text[0]) return 0;
  char c = text[0];
  if ((c == 'D' || c == 'U') && (text[1] == 'B' || text[1] == 'F')) {
    *keys = DirectionOf(c) | DirectionOf(text[1]);
    return 2;
  }
  if (uint32_t dir = DirectionOf(c)) {
    *keys = dir;
    return 1;
  }
  int i = ButtonIndex(c);
  if (i < 0) return 0;
  *keys = remap[i];
  return 1;
}

int CmdParseString(const char *string, CmdDef *def, const uint32_t remap[kCmdButtonLetters]) {
  if (!string || !def) return 0;
  CmdElem elems[kCmdElemMax];
  int count = 0;
  const char *p = string;
  while (IsBlank(*p)) p++;
  while (*p) {
    CmdElem e;
    if (*p == ',' || !ParseElement(p, remap, &e)) return 0;
    // A direction given twice in a row is a tap, a release and a tap.
    if (count > 0 && (e.Keys & kCmdKeyDirs) && elems[count - 1].Keys == e.Keys) {
      if (count + 2 > kCmdElemMax) return 0;
      elems[count++] = {e.Keys | kCmdKeyRelease, kCmdElemNoGap};
      elems[count++] = {e.Keys, kCmdElemNoGap};
    } else {
      if (count + 1 > kCmdElemMax) return 0;
      elems[count++] = e;
    }
    if (*p == ',') p++;
    while (IsBlank(*p)) p++;
  }
  CmdElem *copy = nullptr;
  if (count > 0) {
    copy = (CmdElem *)UtilCalloc((size_t)count, sizeof(CmdElem));
    if (!copy) return 0;
    std::memcpy(copy, elems, (size_t)count * sizeof(CmdElem));
  }
  std::free(def->Elems);
  def->Elems = copy;
  def->ElemCount = count;
  return 1;
}

void CmdSetFreeNames(CmdSet *set) {
  if (!set || !set->Names) return;
  for (int i = 0; i < set->Count; i++) std::free(set->Names[i]);
  std::free(set->Names);
  set->Names = nullptr;
}

void CmdSetFree(CmdSet *set) {
  if (!set) return;
  if (set->Defs)
    for (int i = 0; i < set->Count; i++) CmdDefFreeElems(&set->Defs[i]);
  std::free(set->Defs);
  CmdSetFreeNames(set);
  *set = CmdSet{};
}

int CmdSetLoad(TxtParse *text, CmdSet *set) {
  char *error = GameErrorText();
  *set = CmdSet{};

  int time = kCmdTimeDefault, bufferTime = kCmdBufferTimeDefault;
  uint32_t remap[kCmdButtonLetters];
  std::memcpy(remap, kOwnButtons, sizeof remap);
  if (TxtParseFindGroup(text, "Defaults") >= 0) {
    TxtParseGetInt(text, "command.time", &time);
    TxtParseGetInt(text, "command.buffer.time", &bufferTime);
  }
  if (time < 1) time = 1;
  bufferTime = Clamp(bufferTime, 1, kCmdBufferTimeMax);
  if (TxtParseFindGroup(text, "Remap") >= 0) {
    for (int i = 0; i < kCmdButtonLetters; i++) {
      const char key[2] = {kButtonLetters[i], 0};
      if (const char *v = TxtParseGetValue(text, key)) remap[i] = RemapButton(v[0]);
    }
  }

  int count = TxtParseCountGroups(text, "command");
  if (count <= 0) {
    TextCopy(error, kErrorTextSize, "Need at least 1 command");
    return 0;
  }
  set->Defs = (CmdDef *)UtilCalloc((size_t)count, sizeof(CmdDef));
  set->Names = (char **)UtilCalloc((size_t)count, sizeof(char *));
  set->Count = count;
  if (!set->Defs || !set->Names) {
    error[0] = 0;
    CmdSetFree(set);
    return 0;
  }

  // The first command of each name other than "recovery", by label - 1: a
  // label is only handed out while fewer than kCmdLabelCount numbers are taken.
  int firstOfLabel[kCmdLabelCount];
  int distinct = 0;
  int nextLabel = 1;
  int number = 0;  // the command's number in messages, from 1
  for (int g = 0; g < text->groupCount && number < count; g++) {
    if (TxtParseSelectGroup(text, g) < 0 || !StrPrefixMatchNoCase(text->lines[text->groups[g]] + 1, "command"))
      continue;
    number++;
    CmdDef *def = &set->Defs[number - 1];

    const char *quoted = TxtParseGetValue(text, "name");
    if (!quoted) {
      TextFormat(error, kErrorTextSize, "Command %i missing name parameter", number);
      CmdSetFree(set);
      return 0;
    }
    size_t len = std::strlen(quoted);
    if (len < 2 || quoted[0] != '"' || quoted[len - 1] != '"') {
      TextFormat(error, kErrorTextSize, "Command %i name not in quotes", number);
      CmdSetFree(set);
      return 0;
    }
    char *name = (char *)UtilMalloc(len - 1);
    if (!name) {
      error[0] = 0;
      CmdSetFree(set);
      return 0;
    }
    std::memcpy(name, quoted + 1, len - 2);
    name[len - 2] = 0;
    set->Names[number - 1] = name;

    if (std::strcmp(name, kRecoveryName) == 0) {
      def->Label = 0;
      def->PassMask = kCmdPassRecovery;
      nextLabel++;  // taken, and left unused
    } else {
      def->PassMask = kCmdPassNormal;
      def->Label = -1;
      for (int k = 0; k < distinct && def->Label < 0; k++)
        if (std::strcmp(set->Names[firstOfLabel[k]], name) == 0) def->Label = set->Defs[firstOfLabel[k]].Label;
      if (def->Label < 0) {
        def->Label = nextLabel++;
        if (distinct < kCmdLabelCount) firstOfLabel[distinct++] = number - 1;
      }
    }
    if (nextLabel > kCmdLabelCount) {
      TextFormat(error, kErrorTextSize,
                 "Player has too many commands. Only %i unique commands labels allowed.", kCmdLabelCount);
      CmdSetFree(set);
      return 0;
    }

    const char *string = TxtParseGetValue(text, "command");
    if (!string) {
      TextFormat(error, kErrorTextSize, "Command %i \"%s\" missing command parameter", number, name);
      CmdSetFree(set);
      return 0;
    }
    if (!CmdParseString(string, def, remap)) {
      // The string parser leaves no message of its own: no earlier text may
      // stand in front of the context line.
      error[0] = 0;
      TextAppend(error, kErrorTextSize, "\nError in command: ");
      TextAppend(error, kErrorTextSize, name);
      CmdSetFree(set);
      return 0;
    }

    def->Time = time;
    def->BufferTime = bufferTime;
    TxtParseGetInt(text, "time", &def->Time);
    TxtParseGetInt(text, "buffer.time", &def->BufferTime);
    // The label's timer is one byte: a value below 1 would wrap to a long
    // buffer, so it counts as 1 as in [Defaults].
    def->BufferTime = Clamp(def->BufferTime, 1, kCmdBufferTimeMax);
  }
  set->LabelCount = nextLabel;
  return 1;
}
