// Script warnings on the on-screen ring, and its drawing.
#include <cstdarg>
#include <cstring>

#include "game/app/app.h"

namespace {

int WarnGameTime() { return Game ? Game->runtime.gameTime : 0; }
Clipboard *WarnRing() { return Game ? Game->debugText : nullptr; }

// The length of a warning text without its own closing line end: the
// warning line ends after the text anyway, and a second line end would
// leave an empty line on the ring.
int WarnTextLength(const char *text) {
  const size_t length = std::strlen(text);
  return (int)(length > 0 && text[length - 1] == '\n' ? length - 1 : length);
}

}  // namespace

void WarnPlayer(const Player *player, const char *text) {
  Clipboard *ring = WarnRing();
  if (!player || !ring) return;
  if (!text) text = "";
  ClipboardAppend(ring, "%-4i: Warning: Player %s (%i) in state %i: %.*s\n", WarnGameTime(), player->Name, player->Id,
                  player->StateNo, WarnTextLength(text), text);
}

void WarnPlayerF(const Player *player, const char *format, ...) {
  if (!player || !format) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WarnPlayer(player, text);
}

void WarnPlayerRedirected(const Player *player, const Player *other, const char *text) {
  Clipboard *ring = WarnRing();
  if (!player || !ring) return;
  static const Player kNobody = {};
  if (!other) other = &kNobody;
  if (!text) text = "";
  ClipboardAppend(ring,
                  "%-4i: Warning: Player %s (%i) in state %i: in redirected trigger from player %s (%i) in state %i: "
                  "%.*s\n",
                  WarnGameTime(), player->Name, player->Id, player->StateNo, other->Name, other->Id, other->StateNo,
                  WarnTextLength(text), text);
}

void ClipboardDraw(Font *font, const Clipboard *ring, int y) {
  if (!font || !ring || ring->lineCount < 1) return;
  int step = font->cellHeight + font->spacingY;
  for (int line = ring->first; line != ring->current; line = (line + 1) % ring->lineCount) {
    FontDrawText(ring->lines[line], font, 10.0f, (float)y, 1.0f, 1.0f, kFontAlignLeft, 0, 256, 256, 256);
    y += step;
  }
  const char *current = ring->lines[ring->current];
  if (current[0]) FontDrawText(current, font, 10.0f, (float)y, 1.0f, 1.0f, 1, 0, 256, 256, 256);
}
