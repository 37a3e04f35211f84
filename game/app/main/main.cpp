// Entry point. The shell that starts a game is not part of this build yet.
#include <cstdio>

int main() {
  std::puts("K.O.R.V.A: the engine cannot start a game yet; this build holds the library layer and its tests.");
  return 0;
}
