// The fatal exit: one message from the library's error code and text, the game
// error text and the out-of-memory flag, shown in the text dialog; exit code 1.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

#include "game/app/app.h"
#include "game/app/app_local.h"
#include "platform/platform.h"

void (*ErrorExitHook)(const char *message) = nullptr;

namespace {

constexpr int kFatalMessageSize = 4096;

// Static initialisation runs on the main thread.
const std::thread::id MainThread = std::this_thread::get_id();

// A worker's fatal message, waiting for the main thread.
std::mutex PendingMutex;
std::atomic<int> PendingSet{0};
char PendingMessage[kFatalMessageSize];
std::atomic<int> WorkerParked{0};

const char *LibCodeText(int code) {
  switch (code) {
    case kLibErrorFonts: return "Can't load fonts";
    case kLibErrorSound: return "Can't init sound";
    case kLibErrorGraphics: return "Can't init graphics";
    case kLibErrorVideoMode: return "Can't change video mode";
    default: return "Error not defined";
  }
}

// Lets a running precache job end before the process does: set its cancel
// flag and wait (polling every 5 ms, at most 5 s) until it is done or its worker
// has parked in the fatal exit itself. The mutex is only tried, never waited
// for: a worker that failed while holding it keeps it for ever.
void ErrorExitStopWorker() {
  if (!Game || !Game->precache.jobActive) return;
  PrecacheState &precache = Game->precache;
  for (int waited = 0; waited < 5000 && !WorkerParked.load(); waited += 5) {
    bool done = false;
    if (!precache.mutex) {
      precache.cancel = 1;
      done = precache.done != 0;
    } else if (precache.mutex->try_lock()) {
      precache.cancel = 1;
      done = precache.done != 0;
      precache.mutex->unlock();
    }
    if (done) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The message to show: a worker's, when one handed it over, else the
// calling thread's error state.
void ErrorExitMessage(char *out, size_t cap) {
  std::lock_guard<std::mutex> lock(PendingMutex);
  if (PendingSet.load() && std::this_thread::get_id() == MainThread) {
    TextCopy(out, cap, PendingMessage);
  } else {
    ErrorExitBuildMessage(out, cap);
  }
}

[[noreturn]] void ErrorExitFinish(const char *message) {
  if (Game && Game->sound.soundEnabled) {
    BgmStreamAvail = 0;
    SndClose();
  }
  PlatformTextDialog("K.O.R.V.A Error", message);
  SDL_Quit();
  if (Game && Game->startDir[0] && !PlatformWorkDirSet(Game->startDir)) {
    // Nothing more can be done about it on the way out.
  }
  fflush(nullptr);
  _exit(1);
}

}  // namespace

void ErrorExitBuildMessage(char *out, size_t cap) {
  if (!out || cap == 0) return;
  out[0] = 0;
  if (LibErrorCode != kLibErrorNone)
    TextAppendF(out, cap, "Library (built in) message: %s.\n\n", LibCodeText(LibErrorCode));
  const char *gameText = Game ? GameErrorText() : "";
  if (gameText[0]) {
    TextAppendF(out, cap, "Error message: %s\n\n", gameText);
  } else {
    TextAppend(out, cap, "Error detected.\n\n");
  }
  if (LibErrorText[0]) TextAppendF(out, cap, "Library error message: %s\n\n", LibErrorText);
  if (LibOutOfMemory.load()) TextAppend(out, cap, "Out of memory error.\n\n");
}

void ErrorExit() {
  char message[kFatalMessageSize];
  GameErrorScopesAppend();
  if (ErrorExitHook) {
    ErrorExitMessage(message, sizeof message);
    ErrorExitHook(message);
    // A hook must not return; when it does, the real exit follows.
  }
  if (std::this_thread::get_id() != MainThread) {
    // Only the main thread shows dialogs and exits: leave the message for it
    // and park until it does.
    {
      std::lock_guard<std::mutex> lock(PendingMutex);
      if (!PendingSet.load()) {
        ErrorExitBuildMessage(PendingMessage, sizeof PendingMessage);
        PendingSet.store(1);
      }
    }
    WorkerParked.store(1);
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  static std::atomic<int> exiting{0};
  if (exiting.exchange(1)) {
    // A failure on the way out: nothing more can be shown.
    fflush(nullptr);
    _exit(1);
  }
  ErrorExitStopWorker();
  LogPrintf("Exit with an error.\n");
  LogPrintf("close log");
  ErrorExitMessage(message, sizeof message);
  ErrorExitFinish(message);
}

void ErrorExitF(const char *format, ...) {
  if (Game && format) {
    va_list args;
    va_start(args, format);
    vsnprintf(GameErrorText(), kErrorTextSize, format, args);
    va_end(args);
  }
  ErrorExit();
}

void ErrorExitTakePending() {
  if (PendingSet.load() && std::this_thread::get_id() == MainThread) ErrorExit();
}
