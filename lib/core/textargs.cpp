// The formatter for texts that content gives as formats: a motif's or a fight
// screen's text may hold any "%" sequence, and only the conversions the
// caller expects ever read an argument.
#include <cstdio>
#include <cstring>

#include "lib/core/core.h"

namespace {

// Expands the "%" sequences of a format into a buffer of fixed size. TextFormatArgs walks the
// format once and sends its output through Out, which keeps the last byte free for the terminator
// and notes in cut that something did not fit. Arguments are taken in order, and a cut text is
// still terminated but returns 0.
struct Out {
  char *dst;
  size_t cap;
  size_t len = 0;
  bool cut = false;
  void Put(char c) {
    if (len + 1 < cap) dst[len++] = c;
    else cut = true;
  }
  void Put(const char *s, size_t n) {
    for (size_t i = 0; i < n; i++) Put(s[i]);
  }
  void Pad(size_t n, char c) {
    for (size_t i = 0; i < n && !cut; i++) Put(c);
  }
};

}  // namespace

int TextFormatArgs(char *dst, size_t cap, const char *fmt, const TextArg *args, int count) {
  if (!dst || cap == 0) return 0;
  Out out{dst, cap};
  int next = 0;
  const char *p = fmt ? fmt : "";
  while (*p) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    if (p[1] == '%') {
      out.Put('%');
      p += 2;
      continue;
    }
    // %[flags][width]conversion
    const char *start = p++;
    bool left = false, plus = false, space = false, zero = false;
    for (;; p++) {
      if (*p == '-') left = true;
      else if (*p == '+') plus = true;
      else if (*p == ' ') space = true;
      else if (*p == '0') zero = true;
      else break;
    }
    size_t width = 0;
    while (*p >= '0' && *p <= '9') {
      // Digits stop counting once width reaches cap, so a long run cannot overflow: with cap 64,
      // "%100000d" stops at 100 and is clamped to 64, still too wide to fit, so cut gets set.
      if (width < cap) width = width * 10 + (size_t)(*p - '0');
      p++;
    }
    if (width > cap) width = cap;
    const char conv = *p;
    const bool number = conv == 'i' || conv == 'd';
    const bool name = conv == 's' && !plus && !space && !zero;
    // On a mismatch next stays put, so the same argument waits for a later conversion.
    if ((number || name) && next < count && args[next].isName == (name ? 1 : 0)) {
      const TextArg &arg = args[next++];
      char body[32];
      size_t n;
      if (number) {
        const long long v = arg.number;
        const char sign = v < 0 ? '-' : plus ? '+' : space ? ' ' : 0;
        char digits[24];
        // Negating in unsigned arithmetic gives even the smallest long long its right magnitude.
        const int d = std::snprintf(digits, sizeof digits, "%llu", v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v);
        n = 0;
        if (sign) body[n++] = sign;
        const size_t total = n + (size_t)d;
        if (!left && width > total) {
          if (zero) {
            // The sign goes before the zeros: 42 under "%+05d" gives "+0042". Clearing n keeps it
            // from being written again below.
            out.Put(body, n);
            out.Pad(width - total, '0');
            n = 0;
          } else {
            out.Pad(width - total, ' ');
          }
        }
        out.Put(body, n);
        out.Put(digits, (size_t)d);
        if (left && width > total) out.Pad(width - total, ' ');
      } else {
        const char *s = arg.name ? arg.name : "";
        const size_t len = std::strlen(s);
        if (!left && width > len) out.Pad(width - len, ' ');
        out.Put(s, len);
        if (left && width > len) out.Pad(width - len, ' ');
      }
      p++;
      continue;
    }
    // Not a conversion this caller fills: shown as written.
    const char *end = *p ? p + 1 : p;
    // A precision is not parsed: "%.2f" copies "%." here and "2f" follows as plain text.
    out.Put(start, (size_t)(end - start));
    p = end;
  }
  dst[out.len] = 0;
  return out.cut ? 0 : 1;
}
