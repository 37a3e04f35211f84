// Animation definitions: the action groups of a definition text read into a
// set of actions, each a timed list of sprite elements with collision boxes.
#include <cstdlib>
#include <cstring>

#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"

// The trailing space belongs to the prefix: ParseActionGroup skips the whole string to arrive at
// the action number.
static const char kActionPrefix[] = "begin action ";

static AnimElem *ElemAt(AnimAction *action, int index) {
  return (AnimElem *)TableItem(action->elements, index);
}

// Gives up the one reference the element holds on each list. Clearing the pointers keeps a second
// call from releasing the same reference twice.
static void ElemReleaseLists(AnimElem *elem) {
  ClsnListRelease(elem->clsn1);
  ClsnListRelease(elem->clsn2);
  elem->clsn1 = elem->clsn2 = nullptr;
}

// Null elements mean there is nothing to free, which is also the state of a builder whose table
// has passed to the set. Box lists are released first, while the table that holds their pointers
// still exists.
static void ActionFree(AnimAction *action) {
  if (!action->elements) return;
  for (auto [slot, elem] : TableUsed<AnimElem>(action->elements)) ElemReleaseLists(elem);
  TableFree(action->elements);
  action->elements = nullptr;
}

void AnimSetFree(AnimSet *set) {
  if (!set) return;
  for (auto [slot, action] : TableUsed<AnimAction>(set->actions)) ActionFree(action);
  TableFree(set->actions);
  std::free(set);
}

// Stops at the comma so that letters of the next field are not taken for flips. "HV" gives both
// bits, other characters are ignored, and null gives 0.
int AnimParseFlip(const char *field) {
  int bits = 0;
  for (const char *p = field; p && *p && *p != ','; p++) {
    if (*p == 'h' || *p == 'H') bits |= kAnimFlipH;
    if (*p == 'v' || *p == 'V') bits |= kAnimFlipV;
  }
  return bits;
}

// The first 'a' or 's' decides the mode: "S" subtracts, "A" adds, "A1" is add-alpha with 256 and
// 128. For "AS128D64" the first read leaves p on the 'D', and the digits after it give 64. A
// number that is absent leaves its output untouched.
int AnimParseTrans(const char *field, int *alphaSrc, int *alphaDst) {
  if (!field) return kBlendNone;
  const char *p = field;
  while (*p && StrToLower((unsigned char)*p) != 'a' && StrToLower((unsigned char)*p) != 's') p++;
  if (!*p) return kBlendNone;
  if (StrToLower((unsigned char)*p) == 's') return kBlendSub;
  p++;
  if (*p == '1') {
    if (alphaSrc) *alphaSrc = 256;
    if (alphaDst) *alphaDst = 128;
    return kBlendAddAlpha;
  }
  if (StrToLower((unsigned char)*p) != 's') return kBlendAdd;
  p++;
  if (AnimIsDigit(*p)) {
    int v = AnimReadInt(p, &p);
    if (alphaSrc) *alphaSrc = v;
  }
  if (StrToLower((unsigned char)*p) == 'd' && AnimIsDigit(p[1])) {
    int v = AnimReadInt(p + 1);
    if (alphaDst) *alphaDst = v;
  }
  return kBlendAddAlpha;
}

// Five integers are required; flip and blend mode are optional. Since flags and blend are touched
// only from the sixth field on, a line with too few fields leaves the element unchanged.
int AnimElemParseLine(AnimElem *elem, const char *header, int elemIndex, const char *line) {
  if (!elem || !line) return 0;
  if (!header) header = "";
  int32_t ints[5] = {0, 0, 0, 0, 0};
  int fields = 0;
  const char *p = line;
  // An empty field between two commas still counts as a field, but nothing after a final comma
  // does.
  for (int f = 0; f < 7; f++) {
    while (AnimIsBlank(*p)) p++;
    if (!*p) break;
    fields++;
    if (f < 5) {
      ints[f] = AnimReadInt(p);
    } else if (f == 5) {
      elem->flags |= AnimParseFlip(p);
    } else {
      // Parsing into copies that start from the current values means an "AS" without numbers keeps
      // the element's own alphas.
      int src = elem->alphaSrc, dst = elem->alphaDst;
      elem->trans = AnimParseTrans(p, &src, &dst);
      if (elem->trans == kBlendAddAlpha) {
        elem->alphaSrc = src;
        elem->alphaDst = dst;
      }
    }
    p = std::strchr(p, ',');
    if (!p) break;
    p++;
  }
  if (fields < 5) {
    LibErrorSet("Too few arguments on element %i of %s:\n%s (%i)", elemIndex + 1, header, line, fields);
    return 0;
  }
  elem->group = ints[0];
  elem->number = ints[1];
  elem->x = ints[2];
  elem->y = ints[3];
  elem->time = ints[4];
  return 1;
}

static bool IsActionGroup(const char *header) {
  return header && header[0] == '[' && StrPrefixMatchNoCase(header + 1, kActionPrefix);
}

static bool IsElementLine(const char *line) {
  if (AnimIsDigit(line[0]) || line[0] == '-') return true;
  return (line[0] == 'L' || line[0] == 'l') && AnimIsDigit(line[1]);
}

static bool IsCountedElementLine(const char *line) { return AnimIsDigit(line[0]) || line[0] == '-'; }

namespace {
// Builds one action from the selected group; the defaults are held by the
// action (one reference each) for as long as its elements are read.
struct ActionBuilder {
  AnimAction action{};
  ClsnList *default1 = nullptr;
  ClsnList *default2 = nullptr;
  AnimElem elem{};

  // Runs on every return from ParseActionGroup, so a failure halfway through an element frees the
  // lists, defaults and table gathered so far.
  ~ActionBuilder() {
    ElemReleaseLists(&elem);
    ClsnListRelease(default1);
    ClsnListRelease(default2);
    ActionFree(&action);
  }

  // The added reference is the builder's own; the element that declared the list keeps its
  // separate one.
  static void SetDefault(ClsnList **slot, ClsnList *list) {
    ClsnListRelease(*slot);
    list->references++;
    *slot = list;
  }

  // Reads the lines up to and including the next element line. 1, or 0 with
  // the message.
  int ReadElement(TxtParse *text, const char *header, int k) {
    // Overwriting loses no reference, because the previous call cleared both list pointers after
    // handing them to the table.
    elem = AnimElem{};
    elem.alphaSrc = 256;
    bool loopStart = false;
    const char *line;
    // Boxes and loopstart come before the element line they apply to; lines of any other kind are
    // skipped.
    for (;;) {
      line = TxtParseNextLine(text);
      if (!line) {
        LibErrorSet("Error reading line in %s elem %i", header, k + 1);
        return 0;
      }
      if (StrEqualNoCaseN(line, "loopstart", 9)) {
        loopStart = true;
      } else if (StrEqualNoCaseN(line, "clsn1", 5) || StrEqualNoCaseN(line, "clsn2", 5)) {
        const bool attack = line[4] == '1';
        ClsnList **own = attack ? &elem.clsn1 : &elem.clsn2;
        // A second box block ahead of the same element replaces the first.
        ClsnListRelease(*own);
        *own = ClsnListParse(line, text);
        if (!*own) {
          LibErrorSet("Error in clsn%c in %s elem %i", attack ? '1' : '2', header, k);
          return 0;
        }
        if (line[5] == 'd' || line[5] == 'D') {
          SetDefault(attack ? &default1 : &default2, *own);
          elem.flags |= attack ? kAnimClsn1Default : kAnimClsn2Default;
        }
      } else if (IsElementLine(line)) {
        break;
      }
    }
    // An element without its own list shares the default. The extra reference balances the release
    // made when that element is freed.
    if (default1 && !elem.clsn1) {
      elem.clsn1 = default1;
      default1->references++;
    }
    if (default2 && !elem.clsn2) {
      elem.clsn2 = default2;
      default2->references++;
    }
    // Start ticks add up the earlier times: 4, 6 and 5 give starts of 0, 4 and 10. The sum is made
    // in 64 bits and then clamped, so it cannot overflow.
    if (k > 0) {
      const AnimElem *prev = ElemAt(&action, k - 1);
      elem.startTick = UtilClampToInt((int64_t)prev->startTick + prev->time);
    }
    // Must follow the start tick calculation, whose result it copies.
    if (loopStart) {
      action.loopStartTick = elem.startTick;
      action.loopStartElem = k;
    }
    // Skips leading characters such as the 'L' of an element line, so parsing begins at the first
    // number.
    const char *from = line;
    while (*from && !AnimIsDigit(*from) && *from != '-') from++;
    if (!*from) {
      LibErrorSet("Syntax error in %s elem %i", header, k + 1);
      return 0;
    }
    if (!AnimElemParseLine(&elem, header, k, from)) return 0;
    // If the last element has time -1, the total is -1 whatever came before it.
    if (elem.time == -1)
      action.totalTime = -1;
    else
      action.totalTime = UtilClampToInt((int64_t)action.totalTime + elem.time);
    TableAdd(action.elements, &elem, 0, k);
    elem.clsn1 = elem.clsn2 = nullptr;  // now held by the table's copy
    return 1;
  }
};
}  // namespace

// Reads the selected action group into the set. 1, or 0 with the message.
static int ParseActionGroup(AnimSet *set, TxtParse *text, const char *header) {
  // The extra 1 skips the bracket, and sizeof counts the terminating null, hence the minus 1.
  // "[Begin Action 200]" leaves p at "200]".
  const char *p = header + 1 + (sizeof kActionPrefix - 1);
  while (AnimIsBlank(*p)) p++;
  const int number = AnimReadInt(p);

  int count = 0;
  // The first pass only counts, to size the table; the rewind lets ReadElement start again from
  // the group's first line.
  for (const char *line = TxtParseNextLine(text); line; line = TxtParseNextLine(text))
    if (IsCountedElementLine(line)) count++;
  TxtParseRewindGroup(text);
  // An action without elements is accepted but not added, so the set can hold fewer actions than
  // groupCount.
  if (count == 0) return 1;

  ActionBuilder b;
  b.action.elements = TableCreate(count, sizeof(AnimElem));
  if (!b.action.elements) {
    LibErrorSet("Out of memory.");
    return 0;
  }
  b.action.elementCount = count;
  for (int k = 0; k < count; k++)
    if (!b.ReadElement(text, header, k)) return 0;
  // If the add fails, the builder still owns the elements and its destructor frees them.
  if (TableAdd(set->actions, &b.action, 0, number) < 0) {
    LibErrorSet("Out of memory.");
    return 0;
  }
  b.action.elements = nullptr;  // owned by the set now
  return 1;
}

// The caller owns the returned set and keeps the text. One bad action discards the whole set.
AnimSet *AnimSetParse(TxtParse *text) {
  AnimSet *set = (AnimSet *)UtilCalloc(1, sizeof(AnimSet));
  if (!set) return nullptr;
  const int count = text ? TxtParseCountGroups(text, kActionPrefix) : 0;
  set->groupCount = count;
  if (count <= 0) {
    LibErrorSet("Need at least one action");
    AnimSetFree(set);
    return nullptr;
  }
  set->actions = TableCreate(count, sizeof(AnimAction));
  if (!set->actions) {
    LibErrorSet("Out of memory.");
    AnimSetFree(set);
    return nullptr;
  }
  int seen = 0;
  for (int g = 0; g < text->groupCount && seen < count; g++) {
    const char *header = text->lines[text->groups[g]];
    if (!IsActionGroup(header)) continue;
    seen++;
    // Must precede ParseActionGroup, which reads its lines from the selected group.
    TxtParseSelectGroup(text, g);
    if (!ParseActionGroup(set, text, header)) {
      AnimSetFree(set);
      return nullptr;
    }
  }
  return set;
}

AnimSet *AnimLoadFile(const char *path) {
  if (!path) path = "";
  TxtParse *text = TxtParseLoadFile(path);
  if (!text) {
    LibErrorAppend("\nTXTPARSE error opening %s", path);
    return nullptr;
  }
  // The text is freed right after parsing, so a set must never keep pointers into it. On failure
  // the path is appended to the message the parser left.
  AnimSet *set = AnimSetParse(text);
  TxtParseFree(text);
  if (!set) LibErrorAppend("\nAnim error reading %s", path);
  return set;
}
