// The text dialog: the message on standard error, and in the game window when
// one is open, drawn with an installed monospace font until a key, close, or
// a quit signal.
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <strings.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

int EnvIs(const char *name, const char *value) {
  const char *v = getenv(name);
  return v && strcasecmp(v, value) == 0;
}

int EnvSet(const char *name) {
  const char *v = getenv(name);
  return v && v[0];
}

// The message cut into lines of at most width characters.
std::vector<std::string> DialogLines(const char *message, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const char *c = message; *c; ++c) {
    if (*c == '\n') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    if (*c == '\t') {
      line += "    ";
    } else if (*c != '\r') {
      line += *c;
    }
    if (line.size() >= width) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Set by a quit signal while the dialog is up.
volatile sig_atomic_t DialogSignalled = 0;

void DialogSignal(int) { DialogSignalled = 1; }

// While the dialog is up, a quit signal (an interrupt, a termination request,
// the terminal closed) closes it rather than waiting for a key: whatever
// handlers were there before (the game's own quit request, which nothing
// would take now) come back after.
struct DialogSignals {
  struct sigaction old[kPlatformQuitSignalCount];
  DialogSignals() {
    DialogSignalled = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = DialogSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kPlatformQuitSignalCount; i++) sigaction(PlatformQuitSignals[i], &action, &old[i]);
  }
  ~DialogSignals() {
    for (int i = 0; i < kPlatformQuitSignalCount; i++) sigaction(PlatformQuitSignals[i], &old[i], nullptr);
  }
  DialogSignals(const DialogSignals &) = delete;
  DialogSignals &operator=(const DialogSignals &) = delete;
};

TTF_Font *DialogFont(int size) {
  static const char *const kFaces[] = {"DejaVuSansMono.ttf", "DejaVuSans.ttf", "LiberationMono-Regular.ttf"};
  char path[1024];
  for (const char *face : kFaces) {
    if (!PlatformFontFind(face, path, sizeof path)) continue;
    SDL_RWops *stream = PlatformFileOpenRW(path);
    TTF_Font *font = stream ? TTF_OpenFontRW(stream, 1, size) : nullptr;
    if (font) return font;
  }
  return nullptr;
}

void DialogDrawLine(SDL_Surface *screen, TTF_Font *font, const std::string &text, int x, int y, SDL_Color colour) {
  if (text.empty()) return;
  SDL_Surface *rendered = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
  if (!rendered) return;
  SDL_Rect where = {(Sint16)x, (Sint16)y, 0, 0};
  SDL_BlitSurface(rendered, nullptr, screen, &where);
  SDL_FreeSurface(rendered);
}

// Draws the dialog into the window and waits; 0 when it cannot be shown.
int DialogShowInWindow(const char *caption, const char *message) {
  SDL_Surface *screen = SDL_GetVideoSurface();
  if (!screen) return 0;
  if (screen->flags & SDL_OPENGL) {
    // The window shows an OpenGL picture: switch it to a plain surface of the
    // same size, which the dialog can draw on.
    screen = SDL_SetVideoMode(screen->w, screen->h, 0, SDL_SWSURFACE);
    if (!screen) return 0;
  }
  int startedTtf = 0;
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) return 0;
    startedTtf = 1;
  }
  int size = screen->h >= 400 ? 14 : 10;
  TTF_Font *font = DialogFont(size);
  if (!font) {
    if (startedTtf) TTF_Quit();
    return 0;
  }
  int lineHeight = TTF_FontLineSkip(font);
  int charWidth = 0;
  TTF_SizeUTF8(font, "M", &charWidth, nullptr);
  if (charWidth < 1) charWidth = size / 2 + 1;
  size_t columns = (size_t)((screen->w - 20) / charWidth);
  if (columns < 8) columns = 8;

  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 48));
  SDL_Color white = {255, 255, 255, 0};
  SDL_Color grey = {192, 192, 192, 0};
  int y = 8;
  DialogDrawLine(screen, font, caption ? caption : "", 10, y, white);
  y += lineHeight * 3 / 2;
  for (const std::string &line : DialogLines(message, columns)) {
    if (y + lineHeight > screen->h - lineHeight * 2) break;
    DialogDrawLine(screen, font, line, 10, y, grey);
    y += lineHeight;
  }
  DialogDrawLine(screen, font, "Press any key to close.", 10, screen->h - lineHeight - 8, white);
  SDL_Flip(screen);
  TTF_CloseFont(font);
  if (startedTtf) TTF_Quit();

  // Keys pressed before the dialog opened do not close it.
  SDL_Event event;
  SDL_PumpEvents();
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) return 1;
  }
  // Polled, so that a signal, which wakes no event wait, is seen at once.
  while (!DialogSignalled) {
    if (!SDL_PollEvent(&event)) {
      PlatformSleepMs(10);
      continue;
    }
    if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) return 1;
    if (event.type == SDL_VIDEOEXPOSE) SDL_Flip(screen);
  }
  return 1;
}

}  // namespace

int PlatformHeadless() {
  if (EnvIs("SDL_VIDEODRIVER", "dummy") || EnvIs("SDL_VIDEODRIVER", "offscreen")) return 1;
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

void PlatformTextDialog(const char *caption, const char *message) {
  if (!message) message = "";
  const bool inWindow = !PlatformHeadless();
  // Taken before the message is written: a signal sent once it shows on
  // standard error closes the window, however far the drawing has come.
  std::optional<DialogSignals> signals;
  if (inWindow) signals.emplace();
  fprintf(stderr, "%s\n\n%s", caption ? caption : "", message);
  size_t length = strlen(message);
  if (length == 0 || message[length - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
  if (inWindow) DialogShowInWindow(caption, message);
}
