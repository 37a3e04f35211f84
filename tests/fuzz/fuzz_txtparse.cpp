// Definition texts from untrusted content: read them in both modes and drive
// every lookup over what was read.
#include "lib/core/core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Drives the readers over a parsed text, group by group and line by line. The lookups share the
// cursor and group state of t with the walk itself, so the walk's position is saved before them
// and put back after.
static void Exercise(TxtParse *t, int mode) {
  TxtParseCountGroups(t, "begin action ");
  TxtParseFindGroup(t, "info");
  t->currentGroup = -1;
  int edits = 0;
  while (TxtParseNextGroup(t)) {
    for (const char *line = TxtParseFirstLine(t); line; line = TxtParseNextLine(t)) {
      // The line's key: up to the first blank or '='.
      size_t n = std::strcspn(line, " \t\r=");
      std::string key(line, n < 64 ? n : 64);
      int saved = t->cursor;
      const char *v = TxtParseGetValue(t, key.c_str());
      if (v) {
        int a = 0, b = 0;
        float f = 0;
        char word[8];
        StrScanFields(v, "%i,%i, %f %s", &a, &b, &f, word, sizeof word);
        TxtParseGetInt(t, key.c_str(), &a);
        TxtParseGetFloat(t, key.c_str(), &f);
        char buf[512];
        TxtParseGetString(t, key.c_str(), buf);
        // This copy belongs to the caller, and free accepts null when there is none.
        std::free(TxtParseGetStringAlloc(t, key.c_str()));
        TxtParseGetNextValue(t, key.c_str());
        // At most eight edits go into one text, with the values 1000 to 8000, so the lines can
        // change under the walk.
        if (mode == 1 && edits++ < 8) ConfigSetValue(t, key.c_str(), "%d", edits * 1000);
      }
      // Selecting the group moves the cursor again, so it is restored twice, and endOfGroup is
      // worked out afresh from the restored line.
      t->cursor = saved;
      TxtParseSelectGroup(t, t->currentGroup);
      t->cursor = saved;
      t->endOfGroup = t->cursor >= t->lineCount || t->lines[t->cursor][0] == '[';
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TxtParseSetLanguage(size && (data[0] & 1) ? "ja" : nullptr);
  for (int mode = 0; mode < 2; mode++) {
    KFstream *s = KFstreamOpenMemory(data, size);
    TxtParse *t = TxtParseRead(s, mode);
    KFstreamClose(s);
    if (!t) continue;
    Exercise(t, mode);
    TxtParseFree(t);
  }
  return 0;
}
