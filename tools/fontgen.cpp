// Writes the engine's two built-in bitmap fonts, "font/f-4x6.def" and
// "font/f-6x9.def" with their glyph archives, into the game folder given on
// the command line. The glyphs come from the public-domain X11 misc-fixed
// fonts of the same cell sizes.
#include "tests/support/fontwrite.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fontgen GAME-FOLDER\n");
    return 2;
  }
  std::string error;
  if (!FontWriteBuiltIn(argv[1], &error)) {
    fprintf(stderr, "fontgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
