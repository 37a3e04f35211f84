// Music choices of definition groups: a file name key and its ".loop" key.
#include "lib/sound/sound.h"

int BgmEntryRead(TxtParse *text, const char *key, BgmEntry *entry) {
  if (!entry) return 0;
  entry->fileName[0] = 0;
  entry->loop = 1;
  if (!text || !key) return 0;
  const char *value = TxtParseGetValue(text, key);
  if (!value || !*value) return 0;
  TextCopy(entry->fileName, sizeof entry->fileName, value);
  char loopKey[kPathMax];
  if (TextFormat(loopKey, sizeof loopKey, "%s.loop", key)) TxtParseGetInt(text, loopKey, &entry->loop);
  return 1;
}
