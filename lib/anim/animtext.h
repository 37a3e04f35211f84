// Small readers shared by the animation and collision box parsers (private
// to lib/anim).
#ifndef KORVA_LIB_ANIM_ANIMTEXT_H
#define KORVA_LIB_ANIM_ANIMTEXT_H

#include <cmath>
#include <cstdint>

inline bool AnimIsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool AnimIsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal integer with an optional sign, stopping at the first non-digit;
// no digits give 0. Values beyond 32 bits saturate. *end (when given)
// receives the first character not read.
inline int32_t AnimReadInt(const char *p, const char **end = nullptr) {
  int sign = 1;
  if (*p == '-' || *p == '+') {
    if (*p == '-') sign = -1;
    p++;
  }
  int64_t v = 0;
  while (AnimIsDigit(*p)) {
    if (v <= (int64_t)INT32_MAX + 1) v = v * 10 + (*p - '0');
    p++;
  }
  v *= sign;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  if (end) *end = p;
  return (int32_t)v;
}


#endif
