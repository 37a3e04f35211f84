// The library layer's reporting values and the bounded text helpers every
// message and fixed-size field goes through.
#include "lib/core/core.h"

#include <cstdarg>
#include <cstring>

// Keeps the layer's error state and writes text into fixed buffers without overrunning them.
// LibErrorText and KFstreamError are separate for each thread. The text helpers return 1 when
// everything fitted and 0 when it was cut or could not be written, and the append forms find the
// current end first, then pass the remaining room to the same copy or format step.
constinit thread_local char LibErrorText[kLibErrorTextSize];
constinit thread_local int KFstreamError = kStreamErrorNone;
std::atomic<int> LibOutOfMemory{0};
int LibErrorCode = 0;
std::atomic<int> LibQuitRequested{0};

int TextCopy(char *dst, size_t cap, const char *src) {
  if (!dst || cap == 0) return 0;
  if (!src) src = "";
  size_t n = std::strlen(src);
  int fit = 1;
  if (n >= cap) {
    n = cap - 1;
    fit = 0;
  }
  // memmove, because src may overlap dst.
  std::memmove(dst, src, n);
  dst[n] = 0;
  return fit;
}

static int TextFormatV(char *dst, size_t cap, const char *fmt, va_list ap) {
  if (!dst || cap == 0) return 0;
  int n = std::vsnprintf(dst, cap, fmt ? fmt : "", ap);
  // On a formatting error the new part becomes empty; when appending, dst is the old end, so
  // earlier text survives.
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  // vsnprintf returns the full length wanted. With cap 4, "abc" gives 3 and fits; "abcd" gives 4
  // and is cut to "abc".
  return (size_t)n < cap ? 1 : 0;
}

int TextFormat(char *dst, size_t cap, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = TextFormatV(dst, cap, fmt, ap);
  va_end(ap);
  return r;
}

int TextAppend(char *dst, size_t cap, const char *src) {
  if (!dst || cap == 0) return 0;
  size_t used = strnlen(dst, cap);
  if (used >= cap) {  // not terminated: terminate and report the cut
    dst[cap - 1] = 0;
    return 0;
  }
  return TextCopy(dst + used, cap - used, src);
}

int TextAppendF(char *dst, size_t cap, const char *fmt, ...) {
  if (!dst || cap == 0) return 0;
  size_t used = strnlen(dst, cap);
  if (used >= cap) {
    dst[cap - 1] = 0;
    return 0;
  }
  va_list ap;
  va_start(ap, fmt);
  int r = TextFormatV(dst + used, cap - used, fmt, ap);
  va_end(ap);
  return r;
}

int LibErrorSet(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = TextFormatV(LibErrorText, sizeof LibErrorText, fmt, ap);
  va_end(ap);
  return r;
}

int LibErrorAppend(const char *fmt, ...) {
  size_t used = strnlen(LibErrorText, sizeof LibErrorText);
  if (used >= sizeof LibErrorText) {
    LibErrorText[sizeof LibErrorText - 1] = 0;
    return 0;
  }
  va_list ap;
  va_start(ap, fmt);
  int r = TextFormatV(LibErrorText + used, sizeof LibErrorText - used, fmt, ap);
  va_end(ap);
  return r;
}
