// The quit signals: interrupt, termination and hang-up requests handed to the
// engine.
#include "platform/platform.h"

#include <csignal>
#include <cstring>

const int PlatformQuitSignals[kPlatformQuitSignalCount] = {SIGINT, SIGTERM, SIGHUP};

void PlatformQuitSignalsCatch(void (*handler)(int sig)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int sig : PlatformQuitSignals) sigaction(sig, &action, nullptr);
}

void PlatformSignalDefault(int sig) {
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
