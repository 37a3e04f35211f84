// Sound references in definition texts: a "group,number" pair.
#include "lib/sound/sound.h"

int SndPairRead(TxtParse *text, const char *key, int *group, int *number) {
  if (group) *group = -1;
  if (!text || !key || !group || !number) return 0;
  return TxtParseGetFormat(text, key, "%i,%i", group, number);
}
