// Script warnings on the on-screen ring, its drawing, and the per-thread game
// error text.
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "game/app/app.h"

namespace {

int WarnGameTime() { return Game ? Game->runtime.gameTime : 0; }
Clipboard *WarnRing() { return Game ? Game->debugText : nullptr; }

// A worker's own game error text; null on threads that use the block's.
thread_local char *OwnErrorText = nullptr;
thread_local char OwnErrorTextBuffer[kErrorTextSize];
char SpareErrorText[kErrorTextSize];  // while there is no block

// Texts a worker left for the main thread, and its notices for the debug
// text ring, which only the main thread writes.
std::mutex HandOverMutex;
char HandOverGame[kErrorTextSize];
char HandOverLib[kLibErrorTextSize];
std::vector<std::string> HandOverNotices;

}  // namespace

void WarnPlayer(const Player *player, const char *text) {
  Clipboard *ring = WarnRing();
  if (!player || !ring) return;
  ClipboardAppend(ring, "%-4i: Warning: Player %s (%i) in state %i: %s\n", WarnGameTime(), player->Name, player->Id,
                  player->StateNo, text ? text : "");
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
  ClipboardAppend(ring,
                  "%-4i: Warning: Player %s (%i) in state %i: in redirected trigger from player %s (%i) in state %i: "
                  "%s\n",
                  WarnGameTime(), player->Name, player->Id, player->StateNo, other->Name, other->Id, other->StateNo,
                  text ? text : "");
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

char *GameErrorText() {
  if (OwnErrorText) return OwnErrorText;
  return Game ? Game->errorText : SpareErrorText;
}

void GameErrorTextMakeOwn() {
  OwnErrorTextBuffer[0] = 0;
  OwnErrorText = OwnErrorTextBuffer;
}

void GameErrorTextsHandOver() {
  std::lock_guard<std::mutex> lock(HandOverMutex);
  TextCopy(HandOverGame, sizeof HandOverGame, GameErrorText());
  TextCopy(HandOverLib, sizeof HandOverLib, LibErrorText);
}

void GameNoticeF(const char *format, ...) {
  if (!format) return;
  char text[kErrorTextSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (OwnErrorText) {
    std::lock_guard<std::mutex> lock(HandOverMutex);
    HandOverNotices.emplace_back(text);
    return;
  }
  if (Clipboard *ring = WarnRing()) ClipboardAppend(ring, "%s", text);
}

int GameErrorTextsCollect() {
  std::lock_guard<std::mutex> lock(HandOverMutex);
  if (Clipboard *ring = WarnRing())
    for (const std::string &notice : HandOverNotices) ClipboardAppend(ring, "%s", notice.c_str());
  HandOverNotices.clear();
  int taken = 0;
  if (HandOverGame[0]) {
    TextCopy(GameErrorText(), kErrorTextSize, HandOverGame);
    taken = 1;
  }
  if (HandOverLib[0]) {
    TextCopy(LibErrorText, kLibErrorTextSize, HandOverLib);
    taken = 1;
  }
  HandOverGame[0] = 0;
  HandOverLib[0] = 0;
  return taken;
}
