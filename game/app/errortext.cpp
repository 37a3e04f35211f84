// The game error text: the block's on the main thread, a worker's own after
// GameErrorTextMakeOwn, the hand-over of a worker's texts and notices to the
// main thread, and the context lines of the loads under way.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/app_local.h"

namespace {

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

Clipboard *NoticeRing() { return Game ? Game->debugText : nullptr; }

// The innermost open context scope of the thread; null when none is open.
thread_local GameErrorScope *OpenScope = nullptr;

}  // namespace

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
  if (Clipboard *ring = NoticeRing()) ClipboardAppend(ring, "%s", text);
}

int GameErrorTextsCollect() {
  std::lock_guard<std::mutex> lock(HandOverMutex);
  if (Clipboard *ring = NoticeRing())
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

GameErrorScope::GameErrorScope(const char *format, ...) : outer(OpenScope) {
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  OpenScope = this;
}

GameErrorScope::~GameErrorScope() { OpenScope = outer; }

void GameErrorScopesAppend() {
  for (const GameErrorScope *scope = OpenScope; scope; scope = scope->outer)
    TextAppend(GameErrorText(), kErrorTextSize, scope->line);
  // The scopes close as the stack unwinds; their lines are in the text now.
  OpenScope = nullptr;
}
