// Reading PNG files back in tests: libpng's simplified reader, independent of
// the engine's writer.
#ifndef KORVA_TESTS_SUPPORT_PNGREAD_H
#define KORVA_TESTS_SUPPORT_PNGREAD_H

#include <cstdint>
#include <string>
#include <vector>

// RGBA bytes of a PNG file (4 per pixel, rows top down); empty when it cannot
// be decoded. width and height are set whenever the header could be read.
std::vector<uint8_t> TestPngReadRgba(const std::string &path, int &width, int &height);

#endif
