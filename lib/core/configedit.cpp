// Configuration-file editing: values are rewritten inside the raw source
// lines, keeping the user's spacing, comments and comment columns, and the
// lines are saved back so that a failed save never loses the old file.
#include "lib/core/core.h"
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

static const char kConfigPath[] = "data/korva.cfg";
// The next read takes a value only from the first 4,095 characters of its line.
static const size_t kLineMax = 4095;

TxtParse *ConfigLoad() {
  KFstream *s = KFstreamOpenFile(kConfigPath, "rt");
  if (!s) return nullptr;
  TxtParse *t = TxtParseRead(s, kTxtParseKeepRaw);
  KFstreamClose(s);
  return t;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int ConfigSetValue(TxtParse *text, const char *key, const char *format, ...) {
  if (!text || !text->rawLines || !format) return -1;
  char value[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(value, sizeof value, format, ap);
  va_end(ap);
  if (n < 0) value[0] = 0;
  int line = TxtParseFindKeyLine(text, key);
  if (line < 0) return 0;
  TxtParseRawLines *r = text->rawLines;
  int index = r->keptToRaw[line];
  if (index < 0 || index >= r->rawCount) return 0;
  try {
    std::string raw = r->raw[index];
    // Keep a Windows line end where it was: after the comment or the value.
    bool cr = !raw.empty() && raw.back() == '\r';
    if (cr) raw.pop_back();
    // Only an '=' before the comment separates the value.
    size_t eq = raw.find('=');
    size_t semi = raw.find(';');
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) return -1;
    size_t start = eq + 1;
    while (start < raw.size() && IsBlank(raw[start])) start++;
    std::string prefix = raw.substr(0, start), newValue = value, comment;
    size_t column = raw.find(';', start);
    if (column != std::string::npos) comment = raw.substr(column);
    // The value stays where the next read finds it; the comment is kept whole.
    if (prefix.size() + newValue.size() > kLineMax) newValue.resize(kLineMax > prefix.size() ? kLineMax - prefix.size() : 0);
    size_t pad = comment.empty() || prefix.size() + newValue.size() >= column ? 0 : column - prefix.size() - newValue.size();
    std::string built = prefix + newValue + std::string(pad, ' ') + comment + (cr ? "\r" : "");
    char *copy = (char *)UtilCalloc(built.size() + 1, 1);
    if (!copy) return 0;
    std::memcpy(copy, built.data(), built.size());
    std::free(r->raw[index]);
    r->raw[index] = copy;
    return 1;
  } catch (const std::bad_alloc &) {
    LibOutOfMemory = 1;
    return 0;
  }
}

int ConfigSave(TxtParse *text) {
  if (!text || !text->rawLines) return 0;
  try {
    std::string out;
    for (int i = 0; i < text->rawLines->rawCount; i++) {
      out += text->rawLines->raw[i];
      out += '\n';
    }
    return PlatformFileReplace(kConfigPath, out.data(), out.size());
  } catch (const std::bad_alloc &) {
    LibOutOfMemory = 1;
    return 0;
  }
}
