// The quit signals: interrupt and termination requests handed to the engine.
#include "platform/platform.h"

#include <csignal>
#include <cstring>

void PlatformQuitSignalsCatch(void (*handler)(int sig)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void PlatformSignalDefault(int sig) {
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
