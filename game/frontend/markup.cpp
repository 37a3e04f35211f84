// Text markup: lines of text whose leading tags switch between the two
// built-in fonts ("[big]", "[small]") and set the colour ("[col=r,g,b]").
#include <cstdio>
#include <cstring>

#include "game/frontend/frontend_local.h"

namespace {

constexpr int kMarkupLineMax = 510;  // characters drawn of one line; the rest is cut

}  // namespace

void MarkupDrawText(const char *text, int x, int y) {
  if (!text || !Game) return;
  Font *font = Game->objects.bigFont;
  int r = 256, g = 256, b = 256;
  const char *p = text;
  while (*p) {
    // Tags are read only at the start of a line.
    while (*p == '[') {
      const char *tag = p + 1;
      if (strncmp(tag, "big]", 4) == 0) {
        font = Game->objects.bigFont;
        p = tag + 4;
      } else if (strncmp(tag, "small]", 6) == 0) {
        font = Game->objects.smallFont;
        p = tag + 6;
      } else if (strncmp(tag, "col", 3) == 0) {
        // "col=r,g,b]": the fields given replace the colour; the tag ends at
        // its ']', or at the end of the line or of the text when it has none.
        const char *fields = tag[3] && tag[3] != '\n' ? tag + 4 : tag + 3;
        const char *end = fields;
        while (*end && *end != ']' && *end != '\n') end++;
        char values[64];
        size_t n = (size_t)(end - fields) < sizeof values - 1 ? (size_t)(end - fields) : sizeof values - 1;
        memcpy(values, fields, n);
        values[n] = 0;
        sscanf(values, "%i,%i,%i", &r, &g, &b);
        p = *end == ']' ? end + 1 : end;
      } else {
        p = tag;  // not a tag: the text after the bracket is shown
        break;
      }
    }
    const char *end = p;
    while (*end && *end != '\n') end++;
    char line[kMarkupLineMax + 1];
    size_t length = (size_t)(end - p) < (size_t)kMarkupLineMax ? (size_t)(end - p) : (size_t)kMarkupLineMax;
    memcpy(line, p, length);
    line[length] = 0;
    const bool newline = *end == '\n';
    if (newline && font) y += font->cellHeight;
    if (length) FontDrawText(line, font, (float)x, (float)y, 1.0f, 1.0f, kFontAlignLeft, 0, r, g, b);
    if (!newline) break;
    y += 1;
    p = end + 1;
  }
}
