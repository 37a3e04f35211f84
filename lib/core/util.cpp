// Small utilities: the allocation wrapper, file-type codes, ASCII-only
// character classes and compares, path splitting and joining, rounding.
#include "lib/core/core.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Gives the rest of the library its allocation, character, path and rounding helpers. The
// allocators set LibOutOfMemory on failure and leave it set, so one check can cover many calls.
// The compares and PathFileType fold case through StrToLower, which changes ASCII letters only.
// The path functions report a buffer that is too small by returning 0 and writing nothing.
void *UtilCalloc(size_t count, size_t size) {
  // A request for nothing still gets a block, so null always means failure.
  void *p = std::calloc(count ? count : 1, size ? size : 1);
  if (!p) LibOutOfMemory = 1;
  return p;
}

void *UtilMalloc(size_t size) {
  void *p = std::malloc(size ? size : 1);
  if (!p) LibOutOfMemory = 1;
  return p;
}

// Folds only ext, so want has to be given in lower case. Both must end together.
static int ExtensionIs(const char *ext, const char *want) {
  for (; *want; ext++, want++)
    if (StrToLower((unsigned char)*ext) != *want) return 0;
  return *ext == 0;
}

int PathFileType(const char *name) {
  if (!name) return kFileTypeNone;
  size_t n = std::strlen(name);
  // Needs at least one character before the dot: "a.pcx" has a type, ".pcx" has none.
  if (n > 4 && name[n - 4] == '.') {
    static const struct { const char *ext; int code; } three[] = {
        {"pcx", kFileTypePcx},  {"sff", kFileTypeSprites}, {"wav", kFileTypeWav},    {"snd", kFileTypeSounds},
        {"mp3", kFileTypeMp3},  {"mid", kFileTypeMidi},    {"mod", kFileTypeModule}, {"s3m", kFileTypeModule},
        {"zip", kFileTypeZip},  {"ogg", kFileTypeOgg},     {"png", kFileTypePng}};
    for (const auto &t : three)
      if (ExtensionIs(name + n - 3, t.ext)) return t.code;
  }
  if (n > 3 && name[n - 3] == '.') {
    if (ExtensionIs(name + n - 2, "xm")) return kFileTypeModule;
    if (ExtensionIs(name + n - 2, "da")) return kFileTypeCdTrack;
  }
  return kFileTypeNone;
}

// The range check keeps values outside ASCII away from the C library, so the locale cannot change
// the answer.
int StrIsSpace(int c) { return c >= 1 && c <= 127 && std::isspace(c) ? 1 : 0; }
int StrIsDigit(int c) { return c >= 1 && c <= 127 && std::isdigit(c) ? 1 : 0; }
int StrToLower(int c) { return c >= 1 && c <= 127 ? std::tolower(c) : c; }

// Matches when either string runs out first, so the order of the arguments does not matter and an
// empty string matches anything.
int StrPrefixMatchNoCase(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (StrToLower((unsigned char)*a) != StrToLower((unsigned char)*b)) return 0;
  return 1;
}

// A string that ends before n characters is no match, even if both end at the same place.
int StrEqualNoCaseN(const char *a, const char *b, int n) {
  for (int i = 0; i < n; i++) {
    if (!a[i] || !b[i]) return 0;
    if (StrToLower((unsigned char)a[i]) != StrToLower((unsigned char)b[i])) return 0;
  }
  return 1;
}

int StrEqualNoCase(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (StrToLower((unsigned char)*a) != StrToLower((unsigned char)*b)) return 0;
  return *a == *b;
}

int StrEqualN(const char *a, const char *b, int n) {
  for (int i = 0; i < n; i++) {
    if (!a[i] || !b[i] || a[i] != b[i]) return 0;
  }
  return 1;
}

// The separator stays with the folder: "data/a.sff" splits into "data/" and "a.sff", and dirCap
// must then be at least 6. Both sizes are checked before either output is written.
int PathSplit(const char *path, char *dirOut, size_t dirCap, char *nameOut, size_t nameCap) {
  if (!path) path = "";
  size_t n = std::strlen(path);
  size_t cut = 0;  // length of the folder part, separator included
  for (size_t i = n; i > 0; i--) {
    if (path[i - 1] == '/' || path[i - 1] == '\\') {
      cut = i;
      break;
    }
  }
  if (dirOut && cut >= dirCap) return 0;
  if (nameOut && n - cut >= nameCap) return 0;
  // Copy the name first: the folder output may be the path itself.
  if (nameOut) std::memmove(nameOut, path + cut, n - cut + 1);
  if (dirOut) {
    std::memmove(dirOut, path, cut);
    dirOut[cut] = 0;
  }
  return 1;
}

int PathJoin(const char *dir, const char *path, char *out, size_t outCap) {
  if (!dir) dir = "";
  if (!path) path = "";
  std::string joined;
  // A rooted path or one with a drive letter replaces dir altogether.
  if (path[0] == '/' || path[0] == '\\' || (path[0] && path[1] == ':')) {
    joined = path;
  } else {
    joined = dir;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += path;
  }
  if (!out || joined.size() >= outCap) return 0;
  // The result was built apart, so out may be the same buffer as dir or path.
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  return 1;
}

// Halves go upwards: 2.5 gives 3, -2.5 gives -2.
int UtilRoundToInt(double x) { return UtilTruncToInt(std::floor(x + 0.5)); }
