// Writes an SDL surface as a PNG file through the installed libpng.
#include "lib/gfx/gfx.h"

#include <SDL/SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>

void PngWarning(png_structp, png_const_charp message) { std::fprintf(stderr, "libpng: warning: %s\n", message); }

// libpng must not return from its error callback: unwind to PngWriteSurface.
void PngError(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "libpng: error: %s\n", message);
  png_longjmp(png, 1);
}

// Closes the file and, on failure, removes what was written of it.
static int PngFinish(FILE *file, const char *path, int result) {
  if (std::fflush(file) != 0 || std::ferror(file)) result = -1;
  if (std::fclose(file) != 0) result = -1;
  if (result != 0 && path) std::remove(path);
  return result;
}

int PngWriteSurface(SDL_Surface *surface, FILE *file, const char *path) {
  if (!file) return -1;
  if (!surface || !surface->format || !surface->pixels) return PngFinish(file, path, -1);

  // The rows are written as they lie in memory: the pixel size must match the
  // colour type, or libpng would read past the end of each row.
  const SDL_PixelFormat *format = surface->format;
  int colourType;
  bool stripFiller = false;
  if (format->palette) {
    colourType = PNG_COLOR_TYPE_PALETTE;
    if (format->BytesPerPixel != 1) return PngFinish(file, path, -1);
  } else if (format->Amask != 0) {
    colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    if (format->BytesPerPixel != 4) return PngFinish(file, path, -1);
  } else {
    colourType = PNG_COLOR_TYPE_RGB;
    if (format->BytesPerPixel == 4)
      stripFiller = true;  // red, green, blue and an unused fourth byte
    else if (format->BytesPerPixel != 3)
      return PngFinish(file, path, -1);
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    std::printf("png_create_write_struct error!\n");
    return PngFinish(file, path, -1);
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::printf("png_create_info_struct error!\n");
    return PngFinish(file, path, -1);
  }
  // Changed after setjmp and read after a longjmp: kept in a volatile.
  png_bytep *volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::free(rows);
    return PngFinish(file, path, -1);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface->w), static_cast<png_uint_32>(surface->h), 8, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color entries[256];
    int count = format->palette->ncolors;
    if (count > 256) count = 256;
    if (count < 0) count = 0;
    for (int i = 0; i < count; i++) {
      entries[i].red = format->palette->colors[i].r;
      entries[i].green = format->palette->colors[i].g;
      entries[i].blue = format->palette->colors[i].b;
    }
    png_set_PLTE(png, info, entries, count);
  }
  png_write_info(png, info);
  png_set_packing(png);
  if (stripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);

  rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(surface->h > 0 ? surface->h : 1)));
  if (!rows) png_error(png, "out of memory");
  for (int i = 0; i < surface->h; i++)
    rows[i] = static_cast<png_bytep>(surface->pixels) + static_cast<size_t>(i) * surface->pitch;
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  std::free(rows);
  png_destroy_write_struct(&png, &info);
  return PngFinish(file, path, 0);
}
