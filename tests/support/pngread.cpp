/*
 * Decodes a PNG in two libpng steps: the header gives the size, the buffer is sized from it, then
 * the pixels are converted to RGBA into it.
 */
#include "tests/support/pngread.h"

#include <png.h>

std::vector<uint8_t> TestPngReadRgba(const std::string &path, int &width, int &height) {
  std::vector<uint8_t> pixels;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGBA;
  width = (int)image.width;
  height = (int)image.height;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  return pixels;
}
