// The clipboard text ring: printf-style text wrapped into fixed-width lines,
// the oldest line dropped when the ring is full.
#include "lib/core/core.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

// Formats printf-style text into a fixed stack buffer, then copies it character by character into
// a ring of lines that share one block. Appending continues the current line, while printing first
// resets the ring to a single empty line. Text beyond the buffer is cut before it reaches the
// ring.
static const int kClipboardFormatSize = 1024;

Clipboard *ClipboardCreate(int lineCount) {
  // The upper bound keeps lineCount x the line width within the int range.
  if (lineCount < 1 || lineCount > INT_MAX / kClipboardLineWidth) return nullptr;
  Clipboard *c = (Clipboard *)UtilCalloc(1, sizeof(Clipboard));
  if (!c) return nullptr;
  c->lines = (char **)UtilCalloc((size_t)lineCount, sizeof(char *));
  c->text = (char *)UtilCalloc((size_t)lineCount, kClipboardLineWidth);
  if (!c->lines || !c->text) {
    // The record starts zeroed, so a block that failed is null here and freeing it does nothing.
    ClipboardFree(c);
    return nullptr;
  }
  for (int i = 0; i < lineCount; i++) c->lines[i] = c->text + (size_t)i * kClipboardLineWidth;
  c->lineWidth = kClipboardLineWidth;
  c->lineCount = lineCount;
  return c;
}

void ClipboardFree(Clipboard *clipboard) {
  if (!clipboard) return;
  std::free(clipboard->lines);
  std::free(clipboard->text);
  std::free(clipboard);
}

static void ClipboardNextLine(Clipboard *c) {
  c->current = (c->current + 1) % c->lineCount;
  // With 3 lines, first 0 and current 2, current wraps to 0 and first moves to 1.
  if (c->current == c->first) c->first = (c->first + 1) % c->lineCount;
  c->lines[c->current][0] = 0;
}

static void ClipboardAppendText(Clipboard *c, const char *text) {
  const int maxChars = c->lineWidth - 1;
  char *line = c->lines[c->current];
  int len = (int)strnlen(line, (size_t)maxChars);
  for (const char *p = text; *p; p++) {
    // The wrap waits for a character that needs room, so a newline right after 76 characters
    // starts one new line, not two.
    if (*p == '\n' || len >= maxChars) {
      line[len] = 0;
      ClipboardNextLine(c);
      line = c->lines[c->current];
      len = 0;
      if (*p == '\n') continue;
    }
    line[len++] = *p;
  }
  line[len] = 0;
}

static void ClipboardFormatV(char *out, const char *format, va_list ap) {
  if (std::vsnprintf(out, kClipboardFormatSize, format ? format : "", ap) < 0) out[0] = 0;
}

void ClipboardAppend(Clipboard *clipboard, const char *format, ...) {
  if (!clipboard) return;
  char text[kClipboardFormatSize];
  va_list ap;
  va_start(ap, format);
  ClipboardFormatV(text, format, ap);
  va_end(ap);
  ClipboardAppendText(clipboard, text);
}

void ClipboardPrint(Clipboard *clipboard, const char *format, ...) {
  if (!clipboard) return;
  char text[kClipboardFormatSize];
  va_list ap;
  va_start(ap, format);
  ClipboardFormatV(text, format, ap);
  va_end(ap);
  clipboard->first = 0;
  clipboard->current = 0;
  clipboard->lines[0][0] = 0;
  ClipboardAppendText(clipboard, text);
}
