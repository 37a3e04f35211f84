// The game error text: the block's on the main thread, a worker's own after
// GameErrorTextMakeOwn, and the hand-over of a worker's texts to the main thread.
#include <mutex>

#include "game/app/app.h"

namespace {

// A worker's own game error text; null on threads that use the block's.
thread_local char *OwnErrorText = nullptr;
thread_local char OwnErrorTextBuffer[kErrorTextSize];
char SpareErrorText[kErrorTextSize];  // while there is no block

// Texts a worker left for the main thread.
std::mutex HandOverMutex;
char HandOverGame[kErrorTextSize];
char HandOverLib[kLibErrorTextSize];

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

int GameErrorTextsCollect() {
  std::lock_guard<std::mutex> lock(HandOverMutex);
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
