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

int TrigCompile(const char *text, CharDef *def, ExprValue *values, uint8_t *types, int max, const char **end) {
  if (!text || !values || !types) return 0;
  TrigToken *token = (TrigToken *)UtilCalloc(1, sizeof(TrigToken));
  if (!token) return Quiet();
  int argTokens = 0;  // the arguments' tokens, already in the output
  ScriptCleanup cleanup([&] {
    ExprTokensFree(values, types, argTokens);
    TrigTokenFree(token);
  });

  // The redirection, then the trigger's name.
  int len = 0;
  const char *word = text;
  const char *p = ReadWord(word, &len);
  if (len > kTrigWordMax) {
    TextFormat(GameText(), kErrorTextSize, "Invalid trigger: %.*s", len, word);
    return Quiet();
  }
  for (int r = 0; r < TrigRedirCount; r++) {
    const TrigRedirEntry &redir = TrigRedirs[r];
    if ((int)std::strlen(redir.name) != len || !StrEqualNoCaseN(redir.name, word, len)) continue;
    token->RedirKind = redir.kind;
    p = ScriptSkipBlanks(p);
    if (redir.takesArg) {
      ExprSetInt(&token->Redir, redir.dflt);
      if (*p == '(') {
        const char *stop = nullptr;
        if (!ExprCompile(p + 1, &token->Redir, def, &stop, kExprExpectInt)) return 0;
        if (*stop != ')') return Quiet();
        p = ScriptSkipBlanks(stop + 1);
      } else if (redir.required) {
        return Quiet();
      }
    }
    if (*p != ',') return Quiet();
    word = ScriptSkipBlanks(p + 1);
    p = ReadWord(word, &len);
    if (len > kTrigWordMax) {
      TextFormat(GameText(), kErrorTextSize, "Invalid trigger: %.*s", len, word);
      return Quiet();
    }
    break;
  }
  char lower[kTrigWordMax + 1];
  Lower(word, len, lower);
  const TrigVocabEntry *row = len ? TrigVocabFind(lower, len) : nullptr;
  if (!row) {
    TextFormat(GameText(), kErrorTextSize, "Invalid trigger: %.*s", len, word);
    return Quiet();
  }
  if (VersionOf(def) < row->minVersion) {
    TextFormat(GameText(), kErrorTextSize, "Trigger not valid for korvaversion of character: %.*s", len, word);
    return Quiet();
  }
  p = ScriptSkipBlanks(p);
  int shape = row->shape;
  token->Code = row->code;
  if (shape == kTrigShapeOptionalId && *p == '(') {
    token->Code = row->variant;
    shape = kTrigShapeArgs1;
  }
  token->IsFloat = row->value == kTrigValueFloat;

  // Stack arguments, or cond's own.
  if (shape == kTrigShapeArgs1 || shape == kTrigShapeArgs2 || shape == kTrigShapeArgs3) {
    if (*p != '(') return Quiet();
    const int wanted = shape == kTrigShapeArgs1 ? 1 : shape == kTrigShapeArgs2 ? 2 : 3;
    static const char *const kFormats[] = {"n:)", "nn:)", "nnn:)"};
    const char *stop = nullptr;
    const int read = TrigParseArgs(p + 1, kFormats[wanted - 1], def, &stop, values, types, &argTokens, max);
    if (read < wanted) return 0;  // the failed argument's message, if any, stands
    if (!stop || *stop != ')') return Quiet();
    p = stop + 1;
  } else if (shape == kTrigShapeCond) {
    if (*p != '(') return Quiet();
    const char *stop = nullptr;
    Expr *args = nullptr;
    const int read = TrigParseCondArgs(p + 1, def, &stop, &args);
    if (read != 3) {
      for (int i = 0; i < read; i++) ExprFree(&args[i]);
      std::free(args);
      return 0;  // the failed argument's message, if any, stands
    }
    token->Data = args;
    token->Arg1 = 3;
    if (!stop || *stop != ')') return Quiet();
    p = stop + 1;
  }

  // What the rest of a prefix word says.
  const int nameLen = (int)std::strlen(row->name);
  const char *rest = lower + nameLen;
  if (row->rest == kTrigRestWinKind) {
    if (!rest[0]) {
      token->Arg3 = kTrigWinAny;
    } else if (rest[0] == 'k' && rest[1] == 'o') {
      token->Arg3 = kTrigWinKO;
    } else if (rest[0] == 't' && rest[1] == 'i') {
      token->Arg3 = kTrigWinTimeOver;
    } else {
      TextFormat(GameText(), kErrorTextSize, row->code == kTrigWin ? "Invalid win trigger: %.*s" : "Invalid lose trigger: %.*s",
                 len, word);
      return Quiet();
    }
  } else if (row->rest == kTrigRestProjId) {
    const char *after = nullptr;
    token->Arg3 = ScriptIsDigit(rest[0]) ? ScriptReadInt(rest, &after) : 0;
  } else if (shape == kTrigShapeNone) {
    token->Arg3 = row->variant;  // 1 for the body forms of the edge distances
  }

  switch (shape) {
    case kTrigShapeGetHitVar:
    case kTrigShapeConst:
    case kTrigShapeStageVar: {
      if (*p != '(') {
        const char *what = shape == kTrigShapeGetHitVar ? "gethitvar" : shape == kTrigShapeConst ? "const" : "stagevar";
        TextFormat(GameText(), kErrorTextSize, "Need to specify %s(varname): %.*s", what, len, word);
        return Quiet();
      }
      const char *name = nullptr, *close = nullptr;
      int varLen = 0;
      if (!ReadParenName(p, word, len, &name, &varLen, &close)) return Quiet();
      if (shape == kTrigShapeGetHitVar && *close != ')') {
        TextFormat(GameText(), kErrorTextSize, "Missing closing parenthesis: %.*s", len, word);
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
              token->IsFloat = var.isFloat;
            }
        } else {
          for (int i = 0; i < kCharConstCount && found < 0; i++)
            if (std::strcmp(TrigConstTable[i].name, varLower) == 0) {
              found = i;
              token->IsFloat = TrigConstTable[i].isFloat;
            }
        }
      }
      if (found < 0) {
        TextFormat(GameText(), kErrorTextSize,
                   shape == kTrigShapeConst ? "Invalid cnstname %.*s in: %.*s" : "Invalid varname %.*s in: %.*s", varLen,
                   name, len, word);
        return Quiet();
      }
      token->Arg1 = found;
      p = close + 1;  // const takes whatever stands there as its closing character
      break;
    }
    case kTrigShapeComponent: {
      const char letter = (char)StrToLower((unsigned char)*p);
      const TrigComponentEntry *component = nullptr;
      for (int i = 0; i < TrigComponentCount; i++)
        if (TrigComponents[i].letter == letter) component = &TrigComponents[i];
      if (!letter || !component || (component->beforeCompat && VersionOf(def) >= CompatVersion())) return Quiet();
      token->Arg1 = component->component;
      p++;
      break;
    }
    case kTrigShapeElemCompare:
    case kTrigShapeModulo:
    case kTrigShapeProjCompare: {
      const char *eq = std::strchr(p, '=');
      if (!eq) return Quiet();
      const char *number = ScriptSkipBlanks(eq + 1);
      if (!ScriptIsDigit(*number)) return Quiet();
      const int32_t value = ScriptReadInt(number, &p);
      if (shape == kTrigShapeElemCompare) {
        if (value == 0) {
          TextCopy(GameText(), kErrorTextSize, "Anim must be > 0");
          return Quiet();
        }
        token->Arg3 = value - 1;
      } else if (shape == kTrigShapeModulo) {
        if (value < 1) return Quiet();
        token->Arg3 = value;
      } else {
        token->Arg4 = value;
      }
      p = ScriptSkipBlanks(p);
      if (*p == ',') p++;
      break;
    }
    default:
      break;
  }
  p = ScriptSkipBlanks(p);

  switch (shape) {
    case kTrigShapeCommand: {
      const char *q = ReadEqualityOp(p, token);
      if (!q || *q != '"') return Quiet();
      const char *stop = nullptr;
      if (!TrigFindCommandLabel(q + 1, token, def, &stop) || *stop != '"') {
        LibErrorSet("Couldn't parse command.");
        return 0;
      }
      p = stop + 1;
      break;
    }
    case kTrigShapeNameText: {
      const char *q = ReadEqualityOp(p, token);
      if (!q || *q != '"') return Quiet();
      const char *close = std::strchr(q + 1, '"');
      if (!close) return Quiet();
      const size_t textLen = (size_t)(close - (q + 1));
      char *copy = (char *)UtilMalloc(textLen + 1);
      if (!copy) return Quiet();
      std::memcpy(copy, q + 1, textLen);
      copy[textLen] = 0;
      token->Data = copy;
      token->Arg1 = 1;
      p = close + 1;
      break;
    }
    case kTrigShapeStateLetter:
    case kTrigShapeMoveLetter: {
      const char *q = ReadEqualityOp(p, token);
      if (!q) return Quiet();
      const int code = shape == kTrigShapeStateLetter ? TrigWordFind(TrigStateLetters, TrigStateLetterCount, q, 1)
                                                      : TrigWordFind(TrigMoveLetters, TrigMoveLetterCount, q, 1);
      if (!*q || code < 0) return Quiet();
      token->Arg1 = code;
      p = q + 1;
      break;
    }
    case kTrigShapeTeamMode: {
      const char *q = ReadEqualityOp(p, token);
      if (!q) return Quiet();
      const int modeLen = (int)std::strcspn(q, " \t\n\v\f\r,)");
      const int code = TrigWordFind(TrigTeamModes, TrigTeamModeCount, q, modeLen);
      if (code < 0) {
        TextFormat(GameText(), kErrorTextSize, "Invalid TeamMode %.*s in %.*s", modeLen, q, len, word);
        return Quiet();
      }
      token->Arg1 = code;
      p = q + modeLen;
      break;
    }
    case kTrigShapeHitAttr: {
      const char *q = ReadEqualityOp(p, token);
      if (!q) return Quiet();
      const char *stop = nullptr;
      const int bits = ParamParseHitAttr(q, &stop);
      if (bits < 0) return Quiet();
      token->Arg1 = bits;
      p = stop;
      break;
    }
    case kTrigShapeElemCompare:
    case kTrigShapeModulo:
    case kTrigShapeProjCompare: {
      const char *stop = nullptr;
      const int suffix = TrigParseCompareSuffix(p, token, &stop);
      if (suffix < 0 || (suffix == 0 && shape == kTrigShapeModulo)) return Quiet();
      if (suffix == 0) {
        token->CmpOp = kTrigCmpInClosed;  // the value must be exactly 0
        token->Arg1 = token->Arg2 = 0;
      } else {
        p = stop;
      }
      break;
    }
    default:
      break;
  }

  if (argTokens >= max) return Quiet();
  values[argTokens].trig = token;
  types[argTokens] = kExprTrigger;
  *end = p;
  cleanup.Dismiss();
  return argTokens + 1;
}
