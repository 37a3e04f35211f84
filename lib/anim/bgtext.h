// Small helpers shared by the background files (private to lib/anim).
#ifndef KORVA_LIB_ANIM_BGTEXT_H
#define KORVA_LIB_ANIM_BGTEXT_H

#include <cmath>
#include <cstring>

#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"

// 1 when the group header "[name...]" names prefix + word (without regard to
// case) followed by a white-space character or the closing bracket.
inline int BGGroupIs(const char *header, const char *prefix, const char *word) {
  if (!header || header[0] != '[') return 0;
  const char *p = header + 1;
  const int n = (int)std::strlen(prefix);
  if (n && !StrEqualNoCaseN(p, prefix, n)) return 0;
  p += n;
  const int m = (int)std::strlen(word);
  if (m && !StrEqualNoCaseN(p, word, m)) return 0;
  p += m;
  return *p == ']' || StrIsSpace((unsigned char)*p);
}

// floor(v + 0.5) as a saturated integer; NaN gives 0.
inline int32_t BGRound(float v) { return UtilTruncToInt(std::floor(v + 0.5f)); }

// The band of target rows first .. last (from the floor's first drawn row)
// whose every pixel inside the clip an opaque floor drawn with these factors
// writes; 0 when there is none (a masked floor has none).
int BGParallaxFullRows(BGSet *set, BGLayer *layer, float xFactor, float yFactor, int64_t *first, int64_t *last);

#endif
