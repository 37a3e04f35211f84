// Screenshots: the screen buffer as the next free numbered PNG file.
#include <SDL.h>

#include <cerrno>
#include <cstdio>

#include "game/app/app.h"

int GameScreenshotCounter = 0;

namespace {

// A 32-bit copy of a 16-bit screen, bytes in R, G, B, A order; null when it
// cannot be made.
SDL_Surface *ScreenshotConvert(SDL_Surface *screen) {
  SDL_Surface *copy = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 32, 0x000000FF, 0x0000FF00,
                                           0x00FF0000, 0xFF000000);
  if (!copy) return nullptr;
  // A plain copy: the screen's per-surface alpha or colour key must not blend.
  Uint32 flags = screen->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY);
  Uint8 alpha = screen->format->alpha;
  Uint32 key = screen->format->colorkey;
  SDL_SetAlpha(screen, 0, 255);
  SDL_SetColorKey(screen, 0, 0);
  SDL_BlitSurface(screen, nullptr, copy, nullptr);
  if (flags & SDL_SRCALPHA) SDL_SetAlpha(screen, SDL_SRCALPHA, alpha);
  if (flags & SDL_SRCCOLORKEY) SDL_SetColorKey(screen, SDL_SRCCOLORKEY, key);
  return copy;
}

// Creates the next free "korva%03i.png" exclusively, so an existing file of
// that name, readable or not, is never replaced. Null (after reporting) when
// no file can be made.
FILE *ScreenshotCreate(char *name, size_t cap) {
  for (int tries = 0; tries < 100000 && GameScreenshotCounter >= 0; ++tries) {
    TextFormat(name, cap, "korva%03i.png", GameScreenshotCounter++);
    FILE *file = fopen(name, "wbx");
    if (file) return file;
    if (errno != EEXIST) break;
  }
  perror("fopen error");
  return nullptr;
}

}  // namespace

void GameScreenshot() {
  if (!Game || !Game->objects.screenBuffer) return;
  SDL_Surface *screen = ScreenTargetSurface(Game->objects.screenBuffer, 0);
  if (!screen) return;
  SDL_Surface *converted = nullptr;
  SDL_Surface *source = screen;
  if (screen->format->BitsPerPixel < 24) {
    converted = ScreenshotConvert(screen);
    if (!converted) return;
    source = converted;
  }
  char name[64];
  FILE *file = ScreenshotCreate(name, sizeof name);
  if (file) PngWriteSurface(source, file, name);
  if (converted) SDL_FreeSurface(converted);
}
