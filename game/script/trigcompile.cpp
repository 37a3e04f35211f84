// The trigger compiler: one trigger reference inside an expression, with its
// optional redirection, its name (looked up in the vocabulary), its
// arguments and what its row says follows the name: a component letter, a
// name in parentheses, or an old-style comparison with a quoted label, a
// letter, a word, an attribute list or a number and a suffix.
//
// Runs on the loading thread. Its messages replace the game error text. Its
// library text after a failure holds only what this compile (or a nested
// expression) wrote, which the expression compiler keeps before "Died parsing".
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

int Quiet() { return ScriptQuietFail(); }

char *GameText() { return GameErrorText(); }

const char *ReadWord(const char *p, int *len) {
  const char *q = p;
  while (ScriptIsWordChar(*q)) q++;
  *len = (int)(q - p);
  return q;
}

// A gethitvar, const or stagevar name: letters, digits, "_" and ".".
const char *ReadVarName(const char *p, int *len) {
  const char *q = p;
  while (ScriptIsWordChar(*q) || *q == '.') q++;
  *len = (int)(q - p);
  return q;
}

void Lower(const char *word, int len, char *out) {
  for (int i = 0; i < len; i++) out[i] = (char)StrToLower((unsigned char)word[i]);
  out[len] = 0;
}

uint32_t VersionOf(const CharDef *def) { return def ? def->EngineVersion : kEngineVersion; }
uint32_t CompatVersion() { return Game ? Game->compatVersion : kEngineVersion; }

// The comparison of a name, letter or word trigger: "!=" when the next "="
// has a "!" right before it. The text after the "=" and blanks, or null
// without an "=".
const char *ReadEqualityOp(const char *p, TrigToken *token) {
  const char *eq = std::strchr(p, '=');
  if (!eq) return nullptr;
  token->CmpOp = eq > p && eq[-1] == '!' ? kTrigCmpNotEqual : kTrigCmpEqual;
  return ScriptSkipBlanks(eq + 1);
}

// "(name)" of gethitvar, const or stagevar at p (the "(" checked by the
// caller). The name and where the closing character stands; false (with
// "Missing closing parenthesis: %s") when the text ends first.
bool ReadParenName(const char *p, const char *trigName, int trigLen, const char **name, int *nameLen,
                   const char **close) {
  *name = ScriptSkipBlanks(p + 1);
  *close = ScriptSkipBlanks(ReadVarName(*name, nameLen));
  if (!**close) {
    TextFormat(GameText(), kErrorTextSize, "Missing closing parenthesis: %.*s", trigLen, trigName);
    return false;
  }
  return true;
}

int CompareValue(const char *p, TrigToken *token, const char **end) {
  if (token->IsFloat) {
    char *stop = nullptr;
    const double d = std::strtod(p, &stop);
    token->FArg1 = (float)(d == d ? d : 0.0);
    *end = stop;
    return 1;
  }
  token->Arg1 = ScriptReadInt(p, end);
  return 1;
}

}  // namespace

int TrigParseCompareSuffix(const char *text, TrigToken *token, const char **end) {
  if (!text || !text[0]) return 0;
  const char c0 = text[0], c1 = text[1];
  const char op = ScriptIsDigit(c0) || c0 == '-' ? '=' : c0;
  char interval = op == '[' || op == '(' ? op : 0;
  const char *q = text;
  for (; *q && !ScriptIsDigit(*q) && *q != '-'; q++)
    if (op == '=' && !interval && (*q == '(' || *q == '[')) interval = *q;
  if (!*q) return 0;
  if (interval) {
    const char *after = nullptr;
    int32_t low = ScriptReadInt(q, &after);
    const char *comma = std::strchr(after, ',');
    if (!comma) return -1;
    const char *second = comma + 1;
    while (*second && !ScriptIsDigit(*second) && *second != '-') second++;
    if (!*second) return -1;
    int32_t high = ScriptReadInt(second, &after);
    const char *close = std::strpbrk(after, ")]");
    if (!close) return -1;
    if (token->IsFloat) {
      token->FArg1 = (float)low;
      token->FArg2 = (float)high;
    } else {
      token->Arg1 = low;
      token->Arg2 = high;
    }
    token->CmpOp = interval == '[' ? (*close == ']' ? kTrigCmpInClosed : kTrigCmpInClosedOpen)
                                   : (*close == ']' ? kTrigCmpInOpenClosed : kTrigCmpInOpen);
    *end = close + 1;
    return 1;
  }
  switch (op) {
    case '=': token->CmpOp = kTrigCmpEqual; break;
    case '!':
      if (c1 != '=') return 0;
      token->CmpOp = kTrigCmpNotEqual;
      break;
    case '>': token->CmpOp = c1 == '=' ? kTrigCmpGreaterEqual : kTrigCmpGreater; break;
    case '<': token->CmpOp = c1 == '=' ? kTrigCmpLessEqual : kTrigCmpLess; break;
    default: return 0;
  }
  return CompareValue(q, token, end);
}

int TrigFindCommandLabel(const char *text, TrigToken *token, CharDef *def, const char **end) {
  if (!text || !text[0]) return 0;
  const char *close = std::strchr(text, '"');
  const int len = close ? (int)(close - text) : (int)std::strlen(text);
  // A label longer than the lookup's room matches nothing, not even a cut copy.
  const CmdSet *cmds = def ? &def->Cmds : nullptr;
  if (len <= kTrigLabelMax && cmds && cmds->Names) {
    for (int i = 0; i < cmds->Count; i++) {
      const char *name = cmds->Names[i];
      if (name && (int)std::strlen(name) == len && std::strncmp(name, text, (size_t)len) == 0) {
        token->Arg1 = cmds->Defs[i].Label;
        *end = text + len;
        return 1;
      }
    }
  }
  TextFormat(GameText(), kErrorTextSize, "Undefined command label: \"%.*s\".\nIf not misspelling in CNS, check CMD", len,
             text);
  return 0;
}

namespace {

// One trigger reference being compiled: the token it fills, the name as
// written and in lower case, its vocabulary row, the shape its text takes and
// where reading stands. Each phase below reads its part and moves p on; a
// phase's 0 is the compile's failure, its message (or none) already written.
struct TrigRead {
  TrigToken *token;
  CharDef *def;
  const char *p = nullptr;     // where reading stands
  const char *word = nullptr;  // the trigger's name as written
  int len = 0;
  char lower[kTrigWordMax + 1] = {};
  const TrigVocabEntry *row = nullptr;
  int shape = kTrigShapeNone;  // the row's, or kTrigShapeArgs1 for the "(id)" form
};

// A trigger or redirection word at at: 1, or 0 for one too long to be any.
int ReadTriggerWord(TrigRead &r, const char *at) {
  r.word = at;
  r.p = ReadWord(at, &r.len);
  if (r.len > kTrigWordMax) {
    TextFormat(GameText(), kErrorTextSize, "Invalid trigger: %.*s", r.len, r.word);
    return Quiet();
  }
  return 1;
}

// The first word; when it is a redirection, its argument and the "," after
// it, then the trigger's name.
int ReadRedirection(TrigRead &r, const char *text) {
  if (!ReadTriggerWord(r, text)) return 0;
  for (int i = 0; i < TrigRedirCount; i++) {
    const TrigRedirEntry &redir = TrigRedirs[i];
    if ((int)std::strlen(redir.name) != r.len || !StrEqualNoCaseN(redir.name, r.word, r.len)) continue;
    TrigToken *token = r.token;
    token->RedirKind = redir.kind;
    const char *p = ScriptSkipBlanks(r.p);
    if (redir.takesArg) {
      ExprSetInt(&token->Redir, redir.dflt);
      if (*p == '(') {
        const char *stop = nullptr;
        if (!ExprCompile(p + 1, &token->Redir, r.def, &stop, kExprExpectInt)) return 0;
        if (*stop != ')') return Quiet();
        p = ScriptSkipBlanks(stop + 1);
      } else if (redir.required) {
        return Quiet();
      }
    }
    if (*p != ',') return Quiet();
    return ReadTriggerWord(r, ScriptSkipBlanks(p + 1));
  }
  return 1;
}

// The name's vocabulary row and its version gate; the code, the kind of
// value and the shape the rest of the text takes.
int FindRow(TrigRead &r) {
  Lower(r.word, r.len, r.lower);
  r.row = r.len ? TrigVocabFind(r.lower, r.len) : nullptr;
  if (!r.row) {
    TextFormat(GameText(), kErrorTextSize, "Invalid trigger: %.*s", r.len, r.word);
    return Quiet();
  }
  if (VersionOf(r.def) < r.row->minVersion) {
    TextFormat(GameText(), kErrorTextSize, "Trigger not valid for korvaversion of character: %.*s", r.len, r.word);
    return Quiet();
  }
  r.p = ScriptSkipBlanks(r.p);
  r.shape = r.row->shape;
  r.token->Code = r.row->code;
  if (r.shape == kTrigShapeOptionalId && *r.p == '(') {
    r.token->Code = r.row->variant;
    r.shape = kTrigShapeArgs1;
  }
  r.token->IsFloat = r.row->value == kTrigValueFloat;
  return 1;
}

// "(a, ...)": the stack arguments' tokens into values/types (*argTokens
// counts them, for the clean-up), or cond's three expressions into the token.
int ReadArguments(TrigRead &r, ExprValue *values, uint8_t *types, int *argTokens, int max) {
  const int shape = r.shape;
  if (shape == kTrigShapeArgs1 || shape == kTrigShapeArgs2 || shape == kTrigShapeArgs3) {
    if (*r.p != '(') return Quiet();
    const int wanted = shape == kTrigShapeArgs1 ? 1 : shape == kTrigShapeArgs2 ? 2 : 3;
    static const char *const kFormats[] = {"n:)", "nn:)", "nnn:)"};
    const char *stop = nullptr;
    const int read = TrigParseArgs(r.p + 1, kFormats[wanted - 1], r.def, &stop, values, types, argTokens, max);
    if (read < wanted) return 0;  // the failed argument's message, if any, stands
    if (!stop || *stop != ')') return Quiet();
    r.p = stop + 1;
  } else if (shape == kTrigShapeCond) {
    if (*r.p != '(') return Quiet();
    const char *stop = nullptr;
    Expr *args = nullptr;
    const int read = TrigParseCondArgs(r.p + 1, r.def, &stop, &args);
    if (read != 3) {
      for (int i = 0; i < read; i++) ExprFree(&args[i]);
      std::free(args);
      return 0;  // the failed argument's message, if any, stands
    }
    r.token->Data = args;
    r.token->Arg1 = 3;
    if (!stop || *stop != ')') return Quiet();
    r.p = stop + 1;
  }
  return 1;
}

// What the rest of a prefix word says (win and lose kinds, a projectile id),
// or the variant of a bare name.
int ReadNameRest(TrigRead &r) {
  const TrigVocabEntry *row = r.row;
  const char *rest = r.lower + std::strlen(row->name);
  if (row->rest == kTrigRestWinKind) {
    if (!rest[0]) {
      r.token->Arg3 = kTrigWinAny;
    } else if (rest[0] == 'k' && rest[1] == 'o') {
      r.token->Arg3 = kTrigWinKO;
    } else if (rest[0] == 't' && rest[1] == 'i') {
      r.token->Arg3 = kTrigWinTimeOver;
    } else {
      TextFormat(GameText(), kErrorTextSize, row->code == kTrigWin ? "Invalid win trigger: %.*s" : "Invalid lose trigger: %.*s",
                 r.len, r.word);
      return Quiet();
    }
  } else if (row->rest == kTrigRestProjId) {
    const char *after = nullptr;
    r.token->Arg3 = ScriptIsDigit(rest[0]) ? ScriptReadInt(rest, &after) : 0;
  } else if (r.shape == kTrigShapeNone) {
    r.token->Arg3 = row->variant;  // 1 for the body forms of the edge distances
  }
  return 1;
}

// "(name)" of gethitvar, const or stagevar: the name's index in Arg1, and
// whether it reads a float.
int ReadNamedArgument(TrigRead &r) {
  const int shape = r.shape;
  if (*r.p != '(') {
    const char *what = shape == kTrigShapeGetHitVar ? "gethitvar" : shape == kTrigShapeConst ? "const" : "stagevar";
    TextFormat(GameText(), kErrorTextSize, "Need to specify %s(varname): %.*s", what, r.len, r.word);
    return Quiet();
  }
  const char *name = nullptr, *close = nullptr;
  int varLen = 0;
  if (!ReadParenName(r.p, r.word, r.len, &name, &varLen, &close)) return Quiet();
  if (shape == kTrigShapeGetHitVar && *close != ')') {
    TextFormat(GameText(), kErrorTextSize, "Missing closing parenthesis: %.*s", r.len, r.word);
    return Quiet();
  }
  int found = -1;
  if (varLen <= kTrigWordMax && shape != kTrigShapeStageVar) {
    char varLower[kTrigWordMax + 1];
    Lower(name, varLen, varLower);
    if (shape == kTrigShapeGetHitVar) {
      for (const TrigGetHitVarEntry &var : TrigGetHitVars)
        if (std::strcmp(var.name, varLower) == 0) {
          found = var.index;
          r.token->IsFloat = var.isFloat;
        }
    } else {
      for (int i = 0; i < kCharConstCount && found < 0; i++)
        if (std::strcmp(TrigConstTable[i].name, varLower) == 0) {
          found = i;
          r.token->IsFloat = TrigConstTable[i].isFloat;
        }
    }
  }
  if (found < 0) {
    TextFormat(GameText(), kErrorTextSize,
               shape == kTrigShapeConst ? "Invalid cnstname %.*s in: %.*s" : "Invalid varname %.*s in: %.*s", varLen,
               name, r.len, r.word);
    return Quiet();
  }
  r.token->Arg1 = found;
  r.p = close + 1;  // const takes whatever stands there as its closing character
  return 1;
}

// A component letter (x, y, and z for older characters) into Arg1.
int ReadComponent(TrigRead &r) {
  const char letter = (char)StrToLower((unsigned char)*r.p);
  const TrigComponentEntry *component = nullptr;
  for (int i = 0; i < TrigComponentCount; i++)
    if (TrigComponents[i].letter == letter) component = &TrigComponents[i];
  if (!letter || !component || (component->beforeCompat && VersionOf(r.def) >= CompatVersion())) return Quiet();
  r.token->Arg1 = component->component;
  r.p++;
  return 1;
}

// "= n" of animelem (the element index, from 0, into Arg3), timemod (the
// divisor into Arg3) and the projectile contact triggers (Arg4), with the
// "," before a suffix.
int ReadEqualsNumber(TrigRead &r) {
  const char *eq = std::strchr(r.p, '=');
  if (!eq) return Quiet();
  const char *number = ScriptSkipBlanks(eq + 1);
  if (!ScriptIsDigit(*number)) return Quiet();
  const int32_t value = ScriptReadInt(number, &r.p);
  if (r.shape == kTrigShapeElemCompare) {
    if (value == 0) {
      TextCopy(GameText(), kErrorTextSize, "Anim must be > 0");
      return Quiet();
    }
    r.token->Arg3 = value - 1;
  } else if (r.shape == kTrigShapeModulo) {
    if (value < 1) return Quiet();
    r.token->Arg3 = value;
  } else {
    r.token->Arg4 = value;
  }
  r.p = ScriptSkipBlanks(r.p);
  if (*r.p == ',') r.p++;
  return 1;
}

// What follows the name and its arguments, by shape: a name in parentheses,
// a component letter or the number after "=".
int ReadAfterName(TrigRead &r) {
  switch (r.shape) {
    case kTrigShapeGetHitVar:
    case kTrigShapeConst:
    case kTrigShapeStageVar: return ReadNamedArgument(r);
    case kTrigShapeComponent: return ReadComponent(r);
    case kTrigShapeElemCompare:
    case kTrigShapeModulo:
    case kTrigShapeProjCompare: return ReadEqualsNumber(r);
    default: return 1;
  }
}

// command = "label": the label's number into Arg1.
int ReadCommandLabel(TrigRead &r) {
  const char *q = ReadEqualityOp(r.p, r.token);
  if (!q || *q != '"') return Quiet();
  const char *stop = nullptr;
  if (!TrigFindCommandLabel(q + 1, r.token, r.def, &stop) || *stop != '"') {
    LibErrorSet("Couldn't parse command.");
    return 0;
  }
  r.p = stop + 1;
  return 1;
}

// name = "text": a copy of the text the token owns.
int ReadNameText(TrigRead &r) {
  const char *q = ReadEqualityOp(r.p, r.token);
  if (!q || *q != '"') return Quiet();
  const char *close = std::strchr(q + 1, '"');
  if (!close) return Quiet();
  const size_t textLen = (size_t)(close - (q + 1));
  char *copy = (char *)UtilMalloc(textLen + 1);
  if (!copy) return Quiet();
  std::memcpy(copy, q + 1, textLen);
  copy[textLen] = 0;
  r.token->Data = copy;
  r.token->Arg1 = 1;
  r.p = close + 1;
  return 1;
}

// statetype = S, movetype = A: the letter's code into Arg1.
int ReadTypeLetter(TrigRead &r) {
  const char *q = ReadEqualityOp(r.p, r.token);
  if (!q) return Quiet();
  const int code = r.shape == kTrigShapeStateLetter ? TrigWordFind(TrigStateLetters, TrigStateLetterCount, q, 1)
                                                    : TrigWordFind(TrigMoveLetters, TrigMoveLetterCount, q, 1);
  if (!*q || code < 0) return Quiet();
  r.token->Arg1 = code;
  r.p = q + 1;
  return 1;
}

// teammode = single: the mode's code into Arg1.
int ReadTeamMode(TrigRead &r) {
  const char *q = ReadEqualityOp(r.p, r.token);
  if (!q) return Quiet();
  const int modeLen = (int)std::strcspn(q, " \t\n\v\f\r,)");
  const int code = TrigWordFind(TrigTeamModes, TrigTeamModeCount, q, modeLen);
  if (code < 0) {
    TextFormat(GameText(), kErrorTextSize, "Invalid TeamMode %.*s in %.*s", modeLen, q, r.len, r.word);
    return Quiet();
  }
  r.token->Arg1 = code;
  r.p = q + modeLen;
  return 1;
}

// hitdefattr = SCA, NA: the attribute bits into Arg1.
int ReadHitAttr(TrigRead &r) {
  const char *q = ReadEqualityOp(r.p, r.token);
  if (!q) return Quiet();
  const char *stop = nullptr;
  const int bits = ParamParseHitAttr(q, &stop);
  if (bits < 0) return Quiet();
  r.token->Arg1 = bits;
  r.p = stop;
  return 1;
}

// The suffix after "= n, " of animelem, timemod and the projectile contact
// triggers; without one the value must be exactly 0 (timemod needs one).
int ReadNumberSuffix(TrigRead &r) {
  const char *stop = nullptr;
  const int suffix = TrigParseCompareSuffix(r.p, r.token, &stop);
  if (suffix < 0 || (suffix == 0 && r.shape == kTrigShapeModulo)) return Quiet();
  if (suffix == 0) {
    r.token->CmpOp = kTrigCmpInClosed;
    r.token->Arg1 = r.token->Arg2 = 0;
  } else {
    r.p = stop;
  }
  return 1;
}

// The old-style comparison written after the trigger, by shape.
int ReadComparison(TrigRead &r) {
  switch (r.shape) {
    case kTrigShapeCommand: return ReadCommandLabel(r);
    case kTrigShapeNameText: return ReadNameText(r);
    case kTrigShapeStateLetter:
    case kTrigShapeMoveLetter: return ReadTypeLetter(r);
    case kTrigShapeTeamMode: return ReadTeamMode(r);
    case kTrigShapeHitAttr: return ReadHitAttr(r);
    case kTrigShapeElemCompare:
    case kTrigShapeModulo:
    case kTrigShapeProjCompare: return ReadNumberSuffix(r);
    default: return 1;
  }
}

}  // namespace

int TrigCompile(const char *text, CharDef *def, ExprValue *values, uint8_t *types, int max, const char **end) {
  if (!text || !values || !types) return 0;
  TrigToken *token = (TrigToken *)UtilCalloc(1, sizeof(TrigToken));
  if (!token) return Quiet();
  int argTokens = 0;  // the arguments' tokens, already in the output
  ScriptCleanup cleanup([&] {
    ExprTokensFree(values, types, argTokens);
    TrigTokenFree(token);
  });

  TrigRead r{token, def};
  if (!ReadRedirection(r, text) || !FindRow(r) || !ReadArguments(r, values, types, &argTokens, max) ||
      !ReadNameRest(r) || !ReadAfterName(r))
    return 0;
  r.p = ScriptSkipBlanks(r.p);
  if (!ReadComparison(r)) return 0;

  if (argTokens >= max) return Quiet();
  values[argTokens].trig = token;
  types[argTokens] = kExprTrigger;
  *end = r.p;
  cleanup.Dismiss();
  return argTokens + 1;
}
