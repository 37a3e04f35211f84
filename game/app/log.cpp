// The status log "korva.log": one formatted text per call, flushed at once.
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "game/app/app.h"

namespace {

constexpr int kLogLineMax = 8096;  // 8,095 characters and the terminator
const char kLogDashes[] = "------------------------------------------";  // 42

// The precache worker logs too: one lock around the whole call keeps the
// first-call opening and every text whole.
std::mutex LogMutex;
FILE *LogFile = nullptr;
int LogFirstCall = 1;

}  // namespace

void LogPrintf(const char *format, ...) {
  if (!format) return;
  char text[kLogLineMax];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);

  std::lock_guard<std::mutex> lock(LogMutex);
  if (LogFirstCall) {
    LogFirstCall = 0;
    LogFile = fopen("korva.log", "w");
    if (LogFile) {
      fprintf(LogFile, "%s\n", kLogDashes);
      fprintf(LogFile, "K.O.R.V.A ver %i.%i%i (%i.%02i.%02i) status log\n", 1, 0, 0, 2009, 12, 8);
      fprintf(LogFile, "%s\n", kLogDashes);
    }
  }
  if (!LogFile) return;
  if (strcmp(format, "close log") == 0) {
    fputs("\nLog file successfully closed.\n", LogFile);
    fflush(LogFile);
    fclose(LogFile);
    LogFile = nullptr;
    return;
  }
  fputs(text, LogFile);
  fflush(LogFile);
  EventScriptLogSeen(text);
}

void LogResetForTests() {
  std::lock_guard<std::mutex> lock(LogMutex);
  if (LogFile) fclose(LogFile);
  LogFile = nullptr;
  LogFirstCall = 1;
}
