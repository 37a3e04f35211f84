// The definition-text reader: one pass over a stream into a block of cleaned
// lines with an index of lines and of group headers, then lookups of groups,
// keys and lines; and the field scanner used on values.
#include "lib/core/core.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Turns a definition text into an indexed block and answers lookups on it. TxtParseRead strips
// comments and blanks, stores the kept lines back to back and records which of them are group
// headers. The find and select calls choose a group by setting groupFirstLine and cursor; value
// and line reads then work inside that group and move the cursor on. Returned lines and values
// point into the block, so they last only until the text is freed. ScanFieldsV splits a value into
// typed fields, both for TxtParseGetFormat and for StrScanFields.
char TxtParseLanguage[4];
char LangCode[4];

namespace {

// A read takes at most 4,095 characters of a line; the rest of a longer line
// is kept only as its raw line.
constexpr int kLinePiece = 4096;
// Opens with '[' like a header, so a scan that reaches it sees the end of a group.
const char kEndMark[] = "[TPEnd]";

// A newline is not blank here, which is why the reader removes it in a step of its own.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// True when a read of n characters stopped at the size of a read rather than
// at the end of its line: file lines end at a newline, memory and zip lines
// also at a carriage return.
bool LineGoesOn(const KFstream *stream, const char *piece, size_t n) {
  if (n < (size_t)kLinePiece - 1) return false;
  char last = piece[n - 1];
  return last != '\n' && (last != '\r' || stream->kind == kStreamFile);
}

// Also takes a half-built index: rawCount covers only the copies already stored, and members not
// yet allocated are null.
void FreeRawLines(TxtParseRawLines *raw) {
  if (!raw) return;
  if (raw->raw)
    for (int i = 0; i < raw->rawCount; i++) std::free(raw->raw[i]);
  std::free(raw->raw);
  std::free(raw->keptToRaw);
  std::free(raw);
}

// Relies on the struct having been zeroed at allocation, so a read that fails midway can be undone
// from here whatever it had reached.
void FreeAll(TxtParse *t) {
  std::free(t->shared);
  std::free(t->text);
  std::free(t->lines);
  std::free(t->groups);
  FreeRawLines(t->rawLines);
  std::free(t);
}

// Any line that opens with '[' ends the group, even one without a closing bracket that never
// entered the group index.
void UpdateEnd(TxtParse *t) { t->endOfGroup = t->cursor >= t->lineCount || t->lines[t->cursor][0] == '['; }

// Selects group g (-1: the lines before the first header) and returns the
// offset of its first line.
int Select(TxtParse *t, int g) {
  int first = g < 0 ? 0 : t->groups[g] + 1;
  t->currentGroup = g;
  t->groupFirstLine = first;
  t->cursor = first;
  t->groupFirstOffset = (int32_t)(t->lines[first] - t->text);  // lines[lineCount] is the end mark
  UpdateEnd(t);
  return t->groupFirstOffset;
}

// The character after the key must be a blank or '=', so "time" does not match "timer = 5". A line
// holding the bare key and nothing else does not match either.
bool KeyMatches(const char *line, const char *key, int keyLen) {
  if (!StrEqualNoCaseN(line, key, keyLen)) return false;
  char c = line[keyLen];
  return c == ' ' || c == '\t' || c == '\r' || c == '=';
}

// Looks from a line index to the end of the group and returns the index of the first match, or -1.
// The cursor is not touched; callers that want it moved do so themselves.
int ScanKey(const TxtParse *t, int from, const char *key) {
  if (!key) return -1;
  int keyLen = (int)std::strlen(key);
  for (int i = from; i < t->lineCount && t->lines[i][0] != '['; i++)
    if (KeyMatches(t->lines[i], key, keyLen)) return i;
  return -1;
}

// Splits at the first '=', so later ones belong to the value: "a = b=c" gives "b=c". A line
// without '=' yields the empty string at its end rather than null, so a found key always has a
// value to read.
const char *ValueOf(const char *line) {
  const char *eq = std::strchr(line, '=');
  if (!eq) return line + std::strlen(line);
  for (eq++; IsBlank((unsigned char)*eq); eq++) {
  }
  return eq;
}

// Blanks, a sign and digits of base (16 also takes a 0x prefix). The value
// saturates instead of overflowing. False, with *p unchanged, without digits.
bool ScanInteger(const char **p, int base, __int128 lo, __int128 hi, __int128 *out) {
  const char *s = *p;
  while (StrIsSpace((unsigned char)*s)) s++;
  bool neg = false;
  // The sign is consumed only in this local pointer; "-" without digits leaves the caller's
  // position where it was.
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  auto digit = [base](int c) -> int {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
  };
  // The prefix is skipped only when a hex digit follows. A bare "0x" therefore reads as 0 and
  // leaves the "x" in the input.
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit((unsigned char)s[2]) >= 0) s += 2;
  if (digit((unsigned char)*s) < 0) return false;
  const __int128 limit = (__int128)1 << 64;  // above every target range
  __int128 mag = 0;
  for (int d; (d = digit((unsigned char)*s)) >= 0; s++) {
    mag = mag * base + d;
    // Capping in each round keeps mag * base far inside 128 bits, however many digits follow,
    // while the loop still consumes them all.
    if (mag > limit) mag = limit;
  }
  // The sign is applied before the clamp, so "-5" read for an unsigned target becomes 0 instead of
  // wrapping to a huge value.
  __int128 v = neg ? -mag : mag;
  *out = v < lo ? lo : v > hi ? hi : v;
  *p = s;
  return true;
}

// The C library's conversion, with NaN as 0 and out-of-range values clamped
// to the largest finite value of the target.
bool ScanReal(const char **p, double max, double *out) {
  char *end = nullptr;
  // An overflowing number comes back as infinity, which the clamp below turns into the largest
  // value of the target.
  double d = std::strtod(*p, &end);
  if (end == *p) return false;
  if (std::isnan(d)) d = 0.0;
  *out = d > max ? max : d < -max ? -max : d;
  *p = end;
  return true;
}

// Walks format and input together and returns how many fields were stored. A conversion that finds
// nothing stores nothing and the walk goes on, so the count alone does not tell which fields were
// filled. Targets that were not filled keep their old values, so callers can set defaults first.
int ScanFieldsV(const char *in, const char *f, va_list ap) {
  if (!in || !*in || !f || !*f) return 0;
  int n = 0;
  while (*f) {
    if (StrIsSpace((unsigned char)*f)) {
      while (StrIsSpace((unsigned char)*in)) in++;
      f++;
      continue;
    }
    // A comma must stand exactly at the current position. "%d,%d" reads both fields of "3, 4",
    // since numbers skip leading blanks, but stops with 1 on "3 ,4"; a blank before the comma in
    // the format would allow that.
    if (*f == ',') {
      if (*in != ',') return n;
      in++, f++;
      continue;
    }
    // Literal text other than blanks and commas is not supported and ends the scan.
    if (*f != '%') return n;
    f++;
    bool isLong = *f == 'l';
    if (isLong) f++;
    char conv = *f ? *f++ : 0;
    __int128 v;
    double d;
    switch (conv) {
      case 'd':
      case 'i':
        if (isLong) {
          // The target is fetched before the scan is tried, here and in the other cases, so a
          // failed field still uses up its argument and later ones stay aligned.
          long *out = va_arg(ap, long *);
          if (ScanInteger(&in, 10, LONG_MIN, LONG_MAX, &v)) *out = (long)v, n++;
        } else {
          int *out = va_arg(ap, int *);
          if (ScanInteger(&in, 10, INT_MIN, INT_MAX, &v)) *out = (int)v, n++;
        }
        break;
      case 'o':
      case 'u':
      case 'x': {
        int base = conv == 'o' ? 8 : conv == 'u' ? 10 : 16;
        if (isLong) {
          unsigned long *out = va_arg(ap, unsigned long *);
          if (ScanInteger(&in, base, 0, ULONG_MAX, &v)) *out = (unsigned long)v, n++;
        } else {
          unsigned *out = va_arg(ap, unsigned *);
          if (ScanInteger(&in, base, 0, UINT_MAX, &v)) *out = (unsigned)v, n++;
        }
        break;
      }
      case 'e':
      case 'f':
      case 'g':
        if (isLong) {
          double *out = va_arg(ap, double *);
          if (ScanReal(&in, DBL_MAX, &d)) *out = d, n++;
        } else {
          float *out = va_arg(ap, float *);
          if (ScanReal(&in, FLT_MAX, &d)) *out = (float)d, n++;
        }
        break;
      // Unlike the numbers, this takes the very next character, blank or not.
      case 'c': {
        char *out = va_arg(ap, char *);
        if (*in) *out = *in++, n++;
        break;
      }
      // Takes two arguments, the buffer and its size, and the size must be passed as a size_t. A
      // plain int there would break the reading of the argument list.
      case 's': {
        char *out = va_arg(ap, char *);
        size_t cap = va_arg(ap, size_t);
        const char *s = in;
        while (StrIsSpace((unsigned char)*s)) s++;
        size_t len = 0;
        while (s[len] && !StrIsSpace((unsigned char)s[len])) len++;
        if (len && cap) {
          // A word too long for the buffer is cut but consumed whole: "hello" with cap 4 stores
          // "hel", and the next field starts after the "o".
          size_t keep = len < cap ? len : cap - 1;
          std::memcpy(out, s, keep);
          out[keep] = 0;
          in = s + len;
          n++;
        }
        break;
      }
      default:
        return n;  // not a conversion of the format: its arguments are unknown
    }
  }
  return n;
}

}  // namespace

// Returns a text with the lines before the first header selected, or null without a stream or
// memory. The stream stays open and belongs to the caller. As an example, the lines "a = 1 ; x",
// an empty one and "[B]" leave two kept lines, "a = 1" and "[B]", with groups holding 1 and, when
// raw lines are kept, keptToRaw holding 0 and 2.
TxtParse *TxtParseRead(KFstream *stream, int mode) {
  if (!stream) return nullptr;
  TxtParse *t = (TxtParse *)UtilCalloc(1, sizeof(TxtParse));
  if (!t) return nullptr;
  try {
    long start = KFstreamTell(stream);
    long size = KFstreamSize(stream);
    t->streamSize = size < 0 ? 0 : size > INT32_MAX ? INT32_MAX : (int32_t)size;
    unsigned char bom[3];
    // Without a byte-order mark the three bytes are text, so the position goes back to where
    // reading began; with one it stays just past the mark.
    if (KFstreamRead(bom, 1, 3, stream) != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF)
      KFstreamSeek(stream, start < 0 ? 0 : start, SEEK_SET);

    // The lines are gathered first and the block is made to their measure, so
    // no number of cut pieces can overrun it.
    std::string text;
    std::vector<size_t> offsets;
    std::vector<int32_t> groups, keptToRaw;
    std::vector<std::string> raw;
    char buf[kLinePiece], rest[kLinePiece];
    while (KFstreamGets(buf, sizeof buf, stream)) {
      size_t n = std::strlen(buf);
      if (mode == kTxtParseKeepRaw) raw.emplace_back(buf, n);
      // A line longer than one read goes on in the next reads: the raw line
      // keeps all of it, the cleaned line only what the first read took.
      for (bool more = LineGoesOn(stream, buf, n); more && KFstreamGets(rest, sizeof rest, stream);) {
        size_t m = std::strlen(rest);
        if (mode == kTxtParseKeepRaw) raw.back().append(rest, m);
        more = LineGoesOn(stream, rest, m);
      }
      if (mode == kTxtParseKeepRaw && !raw.back().empty() && raw.back().back() == '\n') raw.back().pop_back();
      // The cut ignores quoting, so a ';' inside a quoted value also starts a comment. It has to
      // come before the trimming, which then removes the blanks that stood ahead of the comment.
      if (const char *semi = (const char *)std::memchr(buf, ';', n)) n = (size_t)(semi - buf);
      if (n && buf[n - 1] == '\n') n--;
      while (n && IsBlank((unsigned char)buf[n - 1])) n--;
      size_t b = 0;
      while (b < n && IsBlank((unsigned char)buf[b])) b++;
      if (b == n) continue;
      // Recorded before the line's own offset is pushed, so the size of offsets is exactly this
      // line's index.
      if (buf[b] == '[' && buf[n - 1] == ']') groups.push_back((int32_t)offsets.size());
      if (mode == kTxtParseKeepRaw) keptToRaw.push_back((int32_t)raw.size() - 1);
      // Offsets rather than pointers, because text may move in memory as it grows.
      offsets.push_back(text.size());
      text.append(buf + b, n - b);
      text.push_back(0);
    }
    size_t endOffset = text.size();
    // The size of the array includes its terminator, so the mark is a complete string in the
    // block.
    text.append(kEndMark, sizeof kEndMark);

    t->shared = (int32_t *)UtilCalloc(1, sizeof(int32_t));
    t->text = (char *)UtilCalloc(text.size(), 1);
    t->lines = (char **)UtilCalloc(offsets.size() + 1, sizeof(char *));
    // The extra element keeps the array present for a text without groups.
    t->groups = (int32_t *)UtilCalloc(groups.size() + 1, sizeof(int32_t));
    if (!t->shared || !t->text || !t->lines || !t->groups) throw std::bad_alloc();
    *t->shared = 1;
    std::memcpy(t->text, text.data(), text.size());
    t->textCapacity = text.size();
    t->lineCount = (int32_t)offsets.size();
    t->lineCapacity = t->lineCount + 1;
    for (size_t i = 0; i < offsets.size(); i++) t->lines[i] = t->text + offsets[i];
    t->lines[offsets.size()] = t->text + endOffset;  // stops every scan
    t->groupCount = (int32_t)groups.size();
    t->groupCapacity = t->groupCount + 1;
    if (!groups.empty()) std::memcpy(t->groups, groups.data(), groups.size() * sizeof(int32_t));

    if (mode == kTxtParseKeepRaw) {
      TxtParseRawLines *r = (TxtParseRawLines *)UtilCalloc(1, sizeof(TxtParseRawLines));
      // Attached before anything inside it is allocated, so that FreeAll reaches it if a later
      // step throws.
      t->rawLines = r;
      if (!r) throw std::bad_alloc();
      r->raw = (char **)UtilCalloc(raw.size() + 1, sizeof(char *));
      r->keptToRaw = (int32_t *)UtilCalloc(keptToRaw.size() + 1, sizeof(int32_t));
      if (!r->raw || !r->keptToRaw) throw std::bad_alloc();
      r->rawCapacity = (int32_t)raw.size() + 1;
      for (const std::string &line : raw) {
        char *copy = (char *)UtilCalloc(line.size() + 1, 1);
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, line.data(), line.size());
        r->raw[r->rawCount++] = copy;
      }
      if (!keptToRaw.empty()) std::memcpy(r->keptToRaw, keptToRaw.data(), keptToRaw.size() * sizeof(int32_t));
    }
  } catch (const std::bad_alloc &) {
    // Covers failed growth of the gathering containers as well as the explicit throws; the partly
    // filled text is released and the caller sees only null.
    LibOutOfMemory = 1;
    FreeAll(t);
    return nullptr;
  }
  // The language is copied per text, so a later TxtParseSetLanguage affects only texts read after
  // it.
  std::memcpy(t->language, TxtParseLanguage, sizeof t->language);
  t->language[3] = 0;
  Select(t, -1);
  return t;
}

TxtParse *TxtParseLoadFile(const char *path) {
  KFstream *s = KFstreamOpenFile(path, "rt");
  if (!s) return nullptr;
  TxtParse *t = TxtParseRead(s, kTxtParsePlain);
  KFstreamClose(s);
  return t;
}

// The line block is shared while the count is above one; then only this handle goes and the count
// drops. The last holder releases everything.
void TxtParseFree(TxtParse *text) {
  if (!text) return;
  if (text->shared && *text->shared > 1) {
    (*text->shared)--;
    std::free(text);
    return;
  }
  FreeAll(text);
}

int TxtParseFindGroupPlain(TxtParse *text, const char *name) {
  if (!text || !name) return -1;
  size_t len = std::strlen(name);
  if (len > 255) return -1;
  // Room for 255 characters, two brackets and the terminator.
  char pattern[258];
  pattern[0] = '[';
  std::memcpy(pattern + 1, name, len);
  pattern[len + 1] = ']';
  pattern[len + 2] = 0;
  for (int g = 0; g < text->groupCount; g++)
    if (StrEqualNoCaseN(text->lines[text->groups[g]], pattern, (int)len + 2)) return Select(text, g);
  return -1;
}

// Prefers the group of the text's language: with language "en", "Info" is tried as "[en.Info]"
// before "[Info]". A failed search leaves the current selection alone.
int TxtParseFindGroup(TxtParse *text, const char *name) {
  if (!text || !name) return -1;
  if (text->language[0]) {
    char qualified[256];
    if (TextFormat(qualified, sizeof qualified, "%s.%s", text->language, name)) {
      int found = TxtParseFindGroupPlain(text, qualified);
      if (found >= 0) return found;
    }
  }
  return TxtParseFindGroupPlain(text, name);
}

int TxtParseSelectGroup(TxtParse *text, int number) {
  if (!text || number < 0 || number >= text->groupCount) return -1;
  return Select(text, number);
}

void TxtParseRewindGroup(TxtParse *text) {
  if (!text) return;
  Select(text, text->currentGroup >= 0 && text->currentGroup < text->groupCount ? text->currentGroup : -1);
}

// Moves to the following group and returns its header line, brackets included. From the lines
// before the first header it goes to group 0; after the last group it returns null and the
// selection stays.
const char *TxtParseNextGroup(TxtParse *text) {
  if (!text) return nullptr;
  int next = text->currentGroup < 0 ? 0 : text->currentGroup + 1;
  if (next >= text->groupCount) return nullptr;
  Select(text, next);
  return text->lines[text->groups[next]];
}

int TxtParseCountGroups(TxtParse *text, const char *prefix) {
  if (!text || !prefix) return 0;
  int saved = text->currentGroup, count = 0;
  text->currentGroup = -1;
  while (const char *header = TxtParseNextGroup(text))
    if (StrPrefixMatchNoCase(header + 1, prefix)) count++;
  text->currentGroup = saved;
  return count;
}

// Searches from the top of the group wherever the cursor is, so keys may be asked for in any
// order. The cursor ends up behind the match, which lets TxtParseGetNextValue go on to a repeated
// key.
const char *TxtParseGetValue(TxtParse *text, const char *key) {
  if (!text) return nullptr;
  int i = ScanKey(text, text->groupFirstLine, key);
  if (i < 0) return nullptr;
  text->cursor = i + 1;
  UpdateEnd(text);
  return ValueOf(text->lines[i]);
}

const char *TxtParseGetNextValue(TxtParse *text, const char *key) {
  if (!text || text->endOfGroup) return nullptr;
  int i = ScanKey(text, text->cursor, key);
  if (i < 0) return nullptr;
  text->cursor = i + 1;
  UpdateEnd(text);
  return ValueOf(text->lines[i]);
}

int TxtParseFindKeyLine(TxtParse *text, const char *key) {
  return text ? ScanKey(text, text->groupFirstLine, key) : -1;
}

// Returns 1 when the key exists, even if its value has no digits, in which case out becomes 0.
// Only a missing key returns 0, and then out is not written.
int TxtParseGetInt(TxtParse *text, const char *key, int *out) {
  const char *v = TxtParseGetValue(text, key);
  if (!v) return 0;
  __int128 n = 0;
  ScanInteger(&v, 10, INT_MIN, INT_MAX, &n);
  *out = (int)n;
  return 1;
}

int TxtParseGetFloat(TxtParse *text, const char *key, float *out) {
  const char *v = TxtParseGetValue(text, key);
  if (!v) return 0;
  double d = 0.0;
  ScanReal(&v, FLT_MAX, &d);
  *out = (float)d;
  return 1;
}

// The buffer must hold 512 bytes, as no size is passed. Quotes are kept here, unlike in
// TxtParseGetStringAlloc.
int TxtParseGetString(TxtParse *text, const char *key, char *buffer) {
  const char *v = TxtParseGetValue(text, key);
  if (!v) return 0;
  TextCopy(buffer, 512, v);
  return 1;
}

// The caller owns the copy and releases it with free. Null means a missing key or a failed
// allocation.
char *TxtParseGetStringAlloc(TxtParse *text, const char *key) {
  const char *v = TxtParseGetValue(text, key);
  if (!v) return nullptr;
  size_t n = std::strlen(v);
  char *copy = (char *)UtilCalloc(n + 1, 1);
  if (!copy) return nullptr;
  std::memcpy(copy, v, n);
  StrUnquote(copy);
  return copy;
}

// Returns the number of fields stored, so 0 can mean either a missing key or a value where nothing
// could be read.
int TxtParseGetFormat(TxtParse *text, const char *key, const char *format, ...) {
  const char *v = TxtParseGetValue(text, key);
  if (!v) return 0;
  va_list ap;
  va_start(ap, format);
  int n = ScanFieldsV(v, format, ap);
  va_end(ap);
  return n;
}

const char *TxtParseFirstLine(TxtParse *text) {
  if (!text) return nullptr;
  TxtParseRewindGroup(text);
  return TxtParseNextLine(text);
}

const char *TxtParseNextLine(TxtParse *text) {
  if (!text || text->endOfGroup) return nullptr;
  const char *line = text->lines[text->cursor++];
  UpdateEnd(text);
  return line;
}

// Works in place, which is possible because the result never grows past the input read so far.
// Text not wrapped in a pair of quotes is left unchanged and returns 0.
int StrUnquote(char *string) {
  if (!string) return 0;
  size_t n = std::strlen(string);
  if (n < 2 || string[0] != '"' || string[n - 1] != '"') return 0;
  size_t j = 0;
  for (size_t i = 1; i < n - 1; i++) {
    char c = string[i];
    if (c != '\\') {
      string[j++] = c;
      continue;
    }
    if (i + 1 == n - 1) {  // a backslash before the closing quote keeps the quote
      string[j++] = '"';
      break;
    }
    switch (string[++i]) {
      case '"': string[j++] = '"'; break;
      case '\'': string[j++] = '\''; break;
      case '?': string[j++] = '?'; break;
      case '\\': string[j++] = '\\'; break;
      case 'a': string[j++] = '\a'; break;
      case 'b': string[j++] = '\b'; break;
      case 'f': string[j++] = '\f'; break;
      case 'n': string[j++] = '\n'; break;
      case 'r': string[j++] = '\r'; break;
      case 't': string[j++] = '\t'; break;
      case 'v': string[j++] = '\v'; break;
      default: break;  // an unknown escape drops both characters
    }
  }
  string[j] = 0;
  return 1;
}

int StrScanFields(const char *input, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = ScanFieldsV(input, format, ap);
  va_end(ap);
  return n;
}

void TxtParseSetLanguage(const char *code) {
  std::memset(TxtParseLanguage, 0, sizeof TxtParseLanguage);
  if (code) TextCopy(TxtParseLanguage, sizeof TxtParseLanguage, code);
}

int LangSetCode(const char *code) {
  std::memset(LangCode, 0, sizeof LangCode);
  if (!code || !*code) return 0;
  TextCopy(LangCode, sizeof LangCode, code);
  return 1;
}
