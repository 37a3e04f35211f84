// Fixture writers for pictures and sprite archives: PCX pictures, 768-byte
// palette files, the three pixel encoders (exact inverses of the engine's
// decoders) and sprite archives of versions 1 and 2 built from one model.
#ifndef KORVA_TESTS_SUPPORT_SPRWRITE_H
#define KORVA_TESTS_SUPPORT_SPRWRITE_H

#include "lib/gfx/gfx.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes &b, size_t at, uint32_t v);
void PutU32(Bytes &b, size_t at, uint32_t v);
void AppendU16(Bytes &b, uint32_t v);
void AppendU32(Bytes &b, uint32_t v);
bool WriteBytes(const std::string &path, const Bytes &bytes);

// PCX picture of 8 bits (one plane) with the 256-colour trailer when pal is
// given; bytesPerLine 0 means width rounded up to even.
Bytes PcxEncode8(int width, int height, const uint8_t *pixels, const PalColour *pal256, int bytesPerLine = 0);
// PCX picture of three planes from pixels stored red, green, blue.
Bytes PcxEncode24(int width, int height, const uint8_t *rgb, int bytesPerLine = 0);
// 768-byte palette file: the first triple is colour 255.
Bytes ActEncode(const PalColour *colours256);

// Compressed data (size word first). Rle5 and Lz5 can only make colours 0..31
// except as the first colour of an Rle5 packet; Lz5Encode returns an empty
// result for data it cannot express.
Bytes Rle8Encode(const uint8_t *pixels, size_t count);
Bytes Rle5Encode(const uint8_t *pixels, size_t count);
Bytes Lz5Encode(const uint8_t *pixels, size_t count);
Bytes SprEncode(int kind, const uint8_t *pixels, size_t count);  // kind 0: the raw bytes

struct SprFixPalette {
  int group = 0;
  int number = 0;
  std::vector<PalColour> colours;  // 256 for version 1 pictures
  int link = -1;                   // version 2: copy of an earlier palette
};

struct SprFixImage {
  int group = 0;
  int number = 0;
  int xAxis = 0;
  int yAxis = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  int palette = -1;        // index into the palette list; -1 none
  int link = -1;           // copy of an earlier image (index in the list)
  bool samePal = false;    // version 1: drawn with the latest palette read
  int kind = kSprRaw;      // version 2 storage kind
  bool translated = false; // version 2: data in the translated block
};

// Adds an 8-bit raw image to a loaded archive as (group, number): the pixels
// (width x height, rows top down) are copied into a block the archive owns and
// the image is bound to the archive's palette (palGroup, palNumber). 1, or 0
// when the archive refused it.
int SprFixAddOwnedImage(SprArchive *archive, int group, int number, int width, int height, int xAxis, int yAxis,
                        const uint8_t *pixels, int palGroup = 1, int palNumber = 0);

// Version 1: every non-linked image is a PCX picture carrying palette
// palettes[palette] (grey ramp when -1).
Bytes SprWriteV1(const std::vector<SprFixImage> &images, const std::vector<SprFixPalette> &palettes);
// Version 2 with the given version word.
Bytes SprWriteV2(const std::vector<SprFixImage> &images, const std::vector<SprFixPalette> &palettes,
                 uint32_t version = 0x02000000);

// Byte offsets of the version 2 header fields and node layouts, for tests that
// spoil a file on purpose.
enum : size_t {
  kSprHdrImgOffset = 36, kSprHdrImgCount = 40, kSprHdrPalOffset = 44, kSprHdrPalCount = 48,
  kSprHdrLitOffset = 52, kSprHdrLitLength = 56, kSprHdrTransOffset = 60,
  kSprPalNodeSize = 16, kSprImgNodeSize = 28,
};

// A small model: three images with two palettes, a link and every storage kind
// choice left to the caller (colours stay within 0..31).
std::vector<SprFixPalette> SprModelPalettes();
std::vector<SprFixImage> SprModelImages(int kind, bool translated);

#endif
