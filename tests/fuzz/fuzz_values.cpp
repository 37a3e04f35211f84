// The small value readers of definition groups on untrusted text: every key
// of every group read as a music choice (with its ".loop" key), as a sound
// pair and, by its value, as a date; the first line of the bytes is read as
// a date as well.
#include "game/app/app.h"
#include "lib/sound/sound.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  const std::string first(bytes, strnlen(bytes, size));
  GameParseDate(first.substr(0, first.find('\n')).c_str());

  KFstream *stream = KFstreamOpenMemory(data, size);
  TxtParse *text = TxtParseRead(stream, 0);
  KFstreamClose(stream);
  if (!text) return 0;
  while (TxtParseNextGroup(text)) {
    std::vector<std::string> keys;
    for (const char *line = TxtParseFirstLine(text); line; line = TxtParseNextLine(text))
      keys.emplace_back(line, std::strcspn(line, " \t\r="));
    for (const std::string &key : keys) {
      BgmEntry entry;
      BgmEntryRead(text, key.c_str(), &entry);
      int group = 0, number = 0;
      SndPairRead(text, key.c_str(), &group, &number);
      if (const char *value = TxtParseGetValue(text, key.c_str())) GameParseDate(value);
    }
  }
  TxtParseFree(text);
  return 0;
}
