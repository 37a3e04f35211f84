// Parameter readers: the small syntaxes of controller and statedef keys
// around their expressions (defaults, lists, position types, assertion flag
// names, animation and sound references, float pairs, hit attributes and hit
// flags) and the two argument readers of the trigger compiler.
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

constexpr int kListMax = 16;  // letters of the longest list format

// A list format: the expected kind of each element and the characters that
// may end the list. False when the format is not one; a letter other than
// n, i, f before its ":" is fatal (every format is the engine's own).
bool ReadFormat(const char *format, int *expected, int *count, const char **enders) {
  *count = 0;
  *enders = "";
  if (!format) return false;
  const char *f = format;
  for (; *f && *f != ':'; f++) {
    int kind;
    switch (*f) {
      case 'n': kind = kExprExpectAny; break;
      case 'i': kind = kExprExpectInt; break;
      case 'f': kind = kExprExpectFloat; break;
      default:
        if (!ScriptIsLetter(*f)) return false;
        LibErrorSet("Invalid list format %s", format);
        ErrorExit();
    }
    if (*count == kListMax) return false;
    expected[(*count)++] = kind;
  }
  if (*f == ':') *enders = f + 1;
  return true;
}

// The walk both list readers share. compile(i, p, expected, &stop) compiles
// element i at p and holds it; accept(i) keeps it, discard(i) drops it. A
// failed element ends the walk (the end position then is where it began). The
// number of elements kept.
template <typename Compile, typename Accept, typename Discard>
int WalkList(const char *text, const char *format, const char **end, Compile compile, Accept accept,
             Discard discard) {
  int expected[kListMax], count = 0;
  const char *enders = "";
  if (!text || !ReadFormat(format, expected, &count, &enders)) return 0;
  int read = 0;
  const char *p = text;
  for (int i = 0; i < count; i++) {
    const char *stop = nullptr;
    if (!compile(i, p, expected[i], &stop)) break;
    const bool last = i + 1 == count;
    if (*stop == ',') {
      accept(i);
      read++;
      p = last ? stop : stop + 1;
      continue;
    }
    if (*stop && (!last || !std::strchr(enders, *stop))) {
      // A ")" or "]" before the last element, or one the format does not allow.
      discard(i);
      ScriptQuietFail();
      break;
    }
    accept(i);
    read++;
    p = stop;
  }
  if (end) *end = ScriptSkipBlanks(p);
  return read;
}

// The n-like "not given" mark at p: an "n" of either case followed by one of
// the characters of after (or the end).
bool NotGivenAt(const char *p, const char *after) {
  return (p[0] == 'n' || p[0] == 'N') && (p[1] == 0 || std::strchr(after, p[1]));
}

// Compiles the float expression at p over *expr. The end position, or null.
const char *CompileFloatOver(const char *p, Expr *expr, CharDef *def) {
  const char *stop = nullptr;
  return ParamCompileOver(p, expr, def, &stop, kExprExpectFloat) ? stop : nullptr;
}

// Attack codes of a hit attribute: a first letter N, S, H, A with a second
// A, T, P, or the first letter alone; 0 for none.
int AttackBits(char first, char second) {
  static const char kFirst[] = "NSHA";
  static const char kSecond[] = "ATP";
  static const int kBits[4][3] = {{8, 64, 512}, {16, 128, 1024}, {32, 256, 2048}, {56, 448, 3584}};
  static const int kAlone[4] = {584, 1168, 2336, 4088};
  const char *f = first ? std::strchr(kFirst, ScriptUpper(first)) : nullptr;
  if (!f) return 0;
  if (!second) return kAlone[f - kFirst];
  const char *s = std::strchr(kSecond, ScriptUpper(second));
  return s ? kBits[f - kFirst][s - kSecond] : 0;
}

// AssertSpecial flag names: scope 0 holds for the match, 1 for one player.
struct AssertFlag {
  const char *name;
  int scope, index;
};
// clang-format off
const AssertFlag kAssertFlags[] = {
  {"intro", 0, 0}, {"roundnotover", 0, 1}, {"noko", 0, 2}, {"nokosnd", 0, 3}, {"nokoslow", 0, 4},
  {"nomusic", 0, 5}, {"globalnoshadow", 0, 6}, {"timerfreeze", 0, 7}, {"nobardisplay", 0, 8},
  {"nobg", 0, 9}, {"nofg", 0, 10},
  {"nostandguard", 1, 0}, {"nocrouchguard", 1, 1}, {"noairguard", 1, 2}, {"noautoturn", 1, 3},
  {"noshadow", 1, 4}, {"nojugglecheck", 1, 5}, {"nowalk", 1, 6}, {"unguardable", 1, 7},
  {"invisible", 1, 8},
};
// clang-format on

// The source letter of an animation or sound reference.
const char *ReadSourceLetter(const char *text, int *fromFight) {
  if (text[0] == 'F' || text[0] == 'f') {
    *fromFight = 1;
    return text + 1;
  }
  if (text[0] == 'S' || text[0] == 's') {
    *fromFight = 0;
    return text + 1;
  }
  return text;
}

}  // namespace

int ParamCompileOver(const char *text, Expr *expr, CharDef *def, const char **end, int expected) {
  if (!text) return 1;
  Expr compiled{};
  if (!ExprCompile(text, &compiled, def, end, expected)) return 0;
  ExprFree(expr);
  *expr = compiled;
  return 1;
}

int ParamGetInt(const char *key, TxtParse *text, Expr *expr, CharDef *def, int32_t dflt) {
  ExprSetInt(expr, dflt);
  const char *value = text ? TxtParseGetValue(text, key) : nullptr;
  if (!value) return 1;
  return ExprCompile(value, expr, def, nullptr, kExprExpectInt);
}

int ParamGetFloat(const char *key, TxtParse *text, Expr *expr, CharDef *def, float dflt) {
  ExprSetFloat(expr, dflt);
  const char *value = text ? TxtParseGetValue(text, key) : nullptr;
  if (!value) return 1;
  return ExprCompile(value, expr, def, nullptr, kExprExpectFloat);
}

int ParamGetExprListN(const char *text, const char *format, CharDef *def, const char **end, Expr *const *exprs,
                      int count) {
  Expr pending{};
  ScriptCleanup cleanup([&] { ExprFree(&pending); });
  return WalkList(
      text, format, end,
      [&](int, const char *p, int expected, const char **stop) {
        pending = Expr{};
        return ExprCompile(p, &pending, def, stop, expected) != 0;
      },
      [&](int i) {
        Expr *target = i < count ? exprs[i] : nullptr;
        if (!target) return ExprFree(&pending);
        ExprFree(target);
        *target = pending;
        pending = Expr{};
      },
      [&](int) { ExprFree(&pending); });
}

int TrigParseArgs(const char *text, const char *format, CharDef *def, const char **end, ExprValue *values,
                  uint8_t *types, int *tokens, int max) {
  int pending = 0;
  return WalkList(
      text, format, end,
      [&](int, const char *p, int expected, const char **stop) {
        pending = ExprCompileTokens(p, values + *tokens, types + *tokens, def, max - *tokens, stop, expected);
        return pending > 0;
      },
      [&](int) { *tokens += pending; },
      [&](int) { ExprTokensFree(values + *tokens, types + *tokens, pending); });
}

int TrigParseCondArgs(const char *text, CharDef *def, const char **end, Expr **array) {
  *array = nullptr;
  Expr *list = (Expr *)UtilCalloc(3, sizeof(Expr));
  if (!list) return ScriptQuietFail();
  ScriptCleanup cleanup([&] {
    for (int i = 0; i < 3; i++) ExprFree(&list[i]);
    std::free(list);
  });
  const int read = ParamGetExprList(text, "nnn:)", def, end, &list[0], &list[1], &list[2]);
  if (read == 0) return 0;
  if (read < 3) {
    Expr *shrunk = (Expr *)std::realloc(list, (size_t)read * sizeof(Expr));
    if (shrunk) list = shrunk;
  }
  cleanup.Dismiss();
  *array = list;
  return read;
}

int ParamParsePosType(const char *text) {
  if (!text) return -1;
  switch (StrToLower((unsigned char)text[0])) {
    case 'p': return text[1] == '2' ? 5 : 0;
    case 'f': return 1;
    case 'b': return 2;
    case 'l': return 3;
    case 'r': return 4;
    default: return -1;
  }
}

int ParamGetPosType(TxtParse *text, int32_t *posType) {
  const char *value = TxtParseGetValue(text, "postype");
  if (!value) return 1;
  *posType = ParamParsePosType(value);
  if (*posType >= 0) return 1;
  TextFormat(GameErrorText(), kErrorTextSize, "Illegal postype: %s", value);
  return 0;
}

int ParamParseAssertFlag(const char *text, int *scope, int *index) {
  if (!text) return 0;
  for (const AssertFlag &flag : kAssertFlags)
    if (StrEqualNoCase(text, flag.name)) {
      *scope = flag.scope;
      *index = flag.index;
      return 1;
    }
  return 0;
}

int ParamParseAnimRef(const char *text, int *fromFight, CharDef *def, Expr *expr) {
  if (!text) return 1;
  const char *stop = nullptr;
  const int read = ParamGetExprList(ReadSourceLetter(text, fromFight), "i", def, &stop, expr);
  return read == 1 && stop && !*stop;
}

int ParamParseSoundRef(const char *text, int *fromFight, CharDef *def, Expr *group, Expr *number) {
  if (!text) return 1;
  const char *stop = nullptr;
  const int read = ParamGetExprList(ReadSourceLetter(text, fromFight), "ii", def, &stop, group, number);
  return read >= 1 && stop && !*stop;
}

int ParamParseFloatPair(Expr *first, const char *text, Expr *second, CharDef *def) {
  if (!text) return 1;
  const char *p = text;
  if (NotGivenAt(p, " \t\n\v\f\r,")) {
    ExprSetFloat(first, kParamNotGivenFloat);
    p++;
  } else if (!(p = CompileFloatOver(p, first, def))) {
    return 0;
  }
  if (*p != ',') return *p == 0;
  p = ScriptSkipBlanks(p + 1);
  if (NotGivenAt(p, " \t\n\v\f\r")) {
    ExprSetFloat(second, kParamNotGivenFloat);
    p++;
  } else if (!(p = CompileFloatOver(p, second, def))) {
    return 0;
  }
  return *ScriptSkipBlanks(p) == 0;
}

int ParamParseHitAttr(const char *text, const char **end) {
  if (!text) return -1;
  const char *p = text;
  int bits = 0;
  for (; ScriptIsLetter(*p); p++) {
    switch (ScriptUpper(*p)) {
      case 'S': bits |= 1; break;
      case 'C': bits |= 2; break;
      case 'A': bits |= 4; break;
      default: return -1;
    }
  }
  p = ScriptSkipBlanks(p);
  if (!*p) {
    if (end) *end = p;
    return bits;
  }
  // Each ", code" adds its bits; a code that is not one ends the list at its comma.
  int result = 0;
  const char *stopAt = p;
  for (;;) {
    p = ScriptSkipBlanks(p);
    result |= bits;
    stopAt = p;
    if (*p != ',') break;
    p = ScriptSkipBlanks(p + 1);
    int length = 2;
    bits = p[0] && p[1] ? AttackBits(p[0], p[1]) : 0;
    if (!bits && p[0] && (p[1] == ' ' || p[1] == '\t' || p[1] == ',' || p[1] == 0)) {
      bits = AttackBits(p[0], 0);
      length = 1;
    }
    if (!bits || ScriptIsWordChar(p[length])) break;
    p += length;
  }
  if (end) *end = stopAt;
  return result;
}

int ParamParseHitFlags(const char *text) {
  int bits = 2;
  for (const char *p = text ? text : ""; *p; p++) {
    switch (ScriptUpper(*p)) {
      case 'H': bits |= 4; break;
      case 'L': bits |= 8; break;
      case 'M': bits |= 12; break;
      case 'A': bits |= 16; break;
      case 'F': bits |= 32; break;
      case 'D': bits |= 64; break;
      case 'P': bits |= 128; break;
      case '+': bits |= 256; break;
      case '-': bits &= ~2; break;
      default: break;
    }
  }
  return bits;
}
