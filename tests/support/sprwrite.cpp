// Writers of PCX pictures, palette files, compressed pixels and sprite
// archives for the tests, fuzz seeds and benchmarks.
#include "tests/support/sprwrite.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

// The bytes must already exist, since b is not grown. Only the low 16 bits of v are kept, so a
// negative axis passes through: -3 is stored as FD FF.
void PutU16(Bytes &b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}

void PutU32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

void AppendU16(Bytes &b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}

void AppendU32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}

bool WriteBytes(const std::string &path, const Bytes &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // fwrite returns 0 for an empty buffer, which would look like a failure, so empty data counts as
  // written.
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
  // fclose comes first so that the file is closed even after a failed write, and its result counts
  // because buffered bytes may only go out then.
  return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------------------
// PCX

namespace {

Bytes PcxHeader(int width, int height, int planes, int bytesPerLine) {
  Bytes h(128, 0);
  h[0] = 10;  // maker
  h[1] = 5;   // version
  h[2] = 1;   // run-length coded
  h[3] = 8;
  // The picture window is stored as inclusive corners, so a width of 13 is written as 12.
  PutU16(h, 8, (uint32_t)(width - 1));
  PutU16(h, 10, (uint32_t)(height - 1));
  PutU16(h, 12, 72);
  PutU16(h, 14, 72);
  for (int i = 0; i < 16; i++) h[16 + i * 3] = h[17 + i * 3] = h[18 + i * 3] = (uint8_t)(i * 17);
  h[65] = (uint8_t)planes;
  PutU16(h, 66, (uint32_t)bytesPerLine);
  PutU16(h, 68, 1);
  return h;
}

// A count byte has both top bits set and the run in the low six, which limits a run to 63. In
// 24-bit pictures a run may cross from one colour plane into the next, since the three planes
// arrive as one line.
void PcxLine(Bytes &out, const uint8_t *line, int n) {
  for (int i = 0; i < n;) {
    int run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) run++;
    // A lone byte of 0xC0 or more would be read as a count, so it gets a count of 1: 0xC5 becomes
    // C1 C5, while a lone 05 stays one byte.
    if (run > 1 || line[i] >= 0xC0) out.push_back((uint8_t)(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

}  // namespace

Bytes PcxEncode8(int width, int height, const uint8_t *pixels, const PalColour *pal256, int bytesPerLine) {
  if (bytesPerLine <= 0) bytesPerLine = (width + 1) & ~1;
  Bytes out = PcxHeader(width, height, 1, bytesPerLine);
  std::vector<uint8_t> line((size_t)bytesPerLine, 0);
  for (int y = 0; y < height; y++) {
    std::fill(line.begin(), line.end(), 0);
    // A bytesPerLine below the width cuts the row off at the right; a larger one leaves zeros as
    // padding.
    std::memcpy(line.data(), pixels + (size_t)y * width, (size_t)std::min(width, bytesPerLine));
    PcxLine(out, line.data(), bytesPerLine);
  }
  // The marker byte 12 and 768 colour bytes end the file, so the marker sits 769 bytes before the
  // end. pal256 must hold 256 entries.
  if (pal256) {
    out.push_back(12);
    for (int i = 0; i < 256; i++) {
      out.push_back(pal256[i].r);
      out.push_back(pal256[i].g);
      out.push_back(pal256[i].b);
    }
  }
  return out;
}

Bytes PcxEncode24(int width, int height, const uint8_t *rgb, int bytesPerLine) {
  if (bytesPerLine <= 0) bytesPerLine = (width + 1) & ~1;
  Bytes out = PcxHeader(width, height, 3, bytesPerLine);
  // One line holds the whole red plane, then green, then blue, each bytesPerLine long.
  std::vector<uint8_t> line((size_t)bytesPerLine * 3, 0);
  for (int y = 0; y < height; y++) {
    std::fill(line.begin(), line.end(), 0);
    for (int k = 0; k < 3; k++)
      for (int x = 0; x < width && x < bytesPerLine; x++)
        line[(size_t)k * bytesPerLine + x] = rgb[((size_t)y * width + x) * 3 + k];
    PcxLine(out, line.data(), (int)line.size());
  }
  return out;
}

Bytes ActEncode(const PalColour *colours256) {
  Bytes out;
  for (int i = 255; i >= 0; i--) {
    out.push_back(colours256[i].r);
    out.push_back(colours256[i].g);
    out.push_back(colours256[i].b);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Pixel encoders

static size_t RunAt(const uint8_t *p, size_t i, size_t n, size_t max) {
  // The pixel at i counts itself, so the result is at least 1 and i must be below n.
  size_t r = 1;
  while (i + r < n && r < max && p[i + r] == p[i]) r++;
  return r;
}

Bytes Rle8Encode(const uint8_t *p, size_t n) {
  Bytes out;
  AppendU32(out, (uint32_t)n);
  for (size_t i = 0; i < n;) {
    const size_t run = RunAt(p, i, n, 63);
    // A byte from 0x40 to 0x7F is a run count, so a lone pixel in that range is written as a run
    // of 1: 0x45 becomes 41 45. Three 9s become 43 09.
    if (run > 1 || (p[i] & 0xC0) == 0x40) {
      out.push_back((uint8_t)(0x40 | run));
      out.push_back(p[i]);
    } else {
      out.push_back(p[i]);
    }
    i += run;
  }
  return out;
}

// Each packet is a first run of up to 256 pixels in any colour, then up to 127 packed runs of
// colours below 32. The pixels 0 0 0 5 5 9 become 02 02 25 09 after the size word: run less one,
// packed count, two 5s, one 9.
Bytes Rle5Encode(const uint8_t *p, size_t n) {
  Bytes out;
  AppendU32(out, (uint32_t)n);
  for (size_t i = 0; i < n;) {
    const size_t run = RunAt(p, i, n, 256);
    const uint8_t colour = p[i];
    i += run;
    const size_t head = out.size();
    out.push_back((uint8_t)(run - 1));
    // The top bit says that a colour byte follows; colour 0 leaves it out. The low seven bits are
    // filled in after the loop, which is why it stops at 127 packed runs.
    out.push_back(colour ? 0x80 : 0);
    if (colour) out.push_back(colour);
    int packed = 0;
    // A colour of 32 or more does not fit in five bits, so it ends this packet and becomes the
    // first colour of the next.
    while (i < n && packed < 127 && p[i] < 32) {
      const size_t r = RunAt(p, i, n, 8);
      out.push_back((uint8_t)(((r - 1) << 5) | p[i]));
      i += r;
      packed++;
    }
    out[head + 1] = (uint8_t)(out[head + 1] | packed);
  }
  return out;
}

// At each pixel this takes the longest earlier match or a plain run, whichever covers more.
// Matches are measured in the input, which equals what a decoder will have rebuilt by then.
Bytes Lz5Encode(const uint8_t *p, size_t n) {
  Bytes out;
  AppendU32(out, (uint32_t)n);
  size_t flagAt = 0;
  int flagsUsed = 8;
  std::vector<size_t> shortBytes;  // positions of the short copies of the group so far
  // Call this before appending the packet's own bytes, because a new flag byte goes in front of
  // each group of eight packets. Flags fill from the lowest bit, 1 for a copy and 0 for a run. The
  // flag byte is kept by index, since out may move as it grows.
  auto packet = [&](int flag) {
    if (flagsUsed == 8) {
      flagAt = out.size();
      out.push_back(0);
      flagsUsed = 0;
    }
    out[flagAt] = (uint8_t)(out[flagAt] | (flag << flagsUsed));
    flagsUsed++;
  };
  for (size_t i = 0; i < n;) {
    // Longest earlier match within reach of a long copy.
    size_t bestLen = 0, bestOff = 0;
    // off is the distance less one, so 0 means the pixel just before. Only a longer match replaces
    // the best, so the nearest of equal matches wins and the short form can be used more often. A
    // match may run on past i into pixels it makes itself.
    for (size_t off = 0; off < 1024 && off + 1 <= i; off++) {
      size_t len = 0;
      while (len < 258 && i + len < n && p[i + len] == p[i + len - off - 1]) len++;
      if (len > bestLen) {
        bestLen = len;
        bestOff = off;
        // A long copy holds at most 255 + 3 pixels, so searching on gains nothing.
        if (len == 258) break;
      }
    }
    // A run of 0 marks a colour that only a copy can make; 263 is the limit of the long run form,
    // 255 + 8.
    const size_t run = p[i] < 32 ? RunAt(p, i, n, 263) : 0;
    const bool canCopy = (bestLen >= 2 && bestOff < 256) || bestLen >= 3;
    if (run > 0 && (run >= bestLen || !canCopy)) {
      packet(0);
      // Runs of 1 to 7 share a byte with the colour: five 3s are A3. A longer run leaves the top
      // three bits zero as its mark and adds a second byte, so twenty 3s are 03 0C.
      if (run < 8) {
        out.push_back((uint8_t)((run << 5) | p[i]));
      } else {
        out.push_back(p[i]);
        out.push_back((uint8_t)(run - 8));
      }
      i += run;
      continue;
    }
    if (bestLen >= 2 && bestOff < 256) {
      // Six bits hold len - 1, so a longer match is cut at 64 and the rest is searched for again
      // on the next turn.
      const size_t len = std::min<size_t>(bestLen, 64);
      packet(1);
      if (shortBytes.size() == 3) {
        // The fourth short copy's offset is spread over the top bits of the
        // three before it and its own, earliest highest.
        for (int k = 0; k < 3; k++) out[shortBytes[k]] = (uint8_t)((out[shortBytes[k]] & 0x3F) | (((bestOff >> (6 - 2 * k)) & 3) << 6));
        // For offset 0xB4 the three earlier bytes get the bits 10, 11 and 01, and this one 00. The
        // fourth short copy thus takes one byte instead of two.
        out.push_back((uint8_t)(((bestOff & 3) << 6) | (len - 1)));
        shortBytes.clear();
      } else {
        // The position is taken after packet(), which may have added a flag byte. The top two bits
        // written here stay zero unless a fourth short copy fills them.
        shortBytes.push_back(out.size());
        out.push_back((uint8_t)(len - 1));
        out.push_back((uint8_t)bestOff);
      }
      i += len;
      continue;
    }
    if (bestLen >= 3) {
      packet(1);
      // Zero in the low six bits tells a long copy from a short one, whose len - 1 is at least 1.
      // Offset 600 is written as 80 58.
      out.push_back((uint8_t)((bestOff >> 8) << 6));
      out.push_back((uint8_t)bestOff);
      out.push_back((uint8_t)(bestLen - 3));
      i += bestLen;
      continue;
    }
    return {};  // a colour above 31 that no earlier pixel repeats
  }
  return out;
}

Bytes SprEncode(int kind, const uint8_t *pixels, size_t count) {
  switch (kind) {
    case kSprRle8: return Rle8Encode(pixels, count);
    case kSprRle5: return Rle5Encode(pixels, count);
    case kSprLz5: return Lz5Encode(pixels, count);
    default: return Bytes(pixels, pixels + count);
  }
}

// ---------------------------------------------------------------------------
// Sprite archives

// Appends b; returns where it starts.
static size_t Append(Bytes &out, const Bytes &b) {
  const size_t at = out.size();
  out.resize(at + b.size());
  if (!b.empty()) std::memcpy(out.data() + at, b.data(), b.size());
  return at;
}

static Bytes Header(uint32_t version) {
  Bytes h(512, 0);
  // Twelve bytes are the eleven letters and the closing zero.
  std::memcpy(h.data(), "PardovexSpr", 12);
  PutU32(h, 12, version);
  return h;
}

// The images form a chain from byte 512: a 32-byte header, then its picture, with the first word
// giving the offset of the next header. The last one points at the end of the file.
Bytes SprWriteV1(const std::vector<SprFixImage> &images, const std::vector<SprFixPalette> &palettes) {
  Bytes out = Header(0x01000100);
  PutU32(out, 20, (uint32_t)images.size());
  PutU32(out, 24, 512);
  std::vector<PalColour> grey(256);
  for (int i = 0; i < 256; i++) grey[i] = {(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
  for (size_t i = 0; i < images.size(); i++) {
    const SprFixImage &im = images[i];
    Bytes pcx;
    // A linked image stores no picture. Its zero length is what marks it, since the link field is
    // 0 both for no link and for a link to image 0.
    if (im.link < 0) {
      const PalColour *pal = im.palette >= 0 ? palettes[(size_t)im.palette].colours.data() : grey.data();
      pcx = PcxEncode8(im.width, im.height, im.pixels.data(), pal);
    }
    const size_t at = out.size();
    out.resize(at + 32, 0);
    PutU32(out, at, (uint32_t)(at + 32 + pcx.size()));
    PutU32(out, at + 4, (uint32_t)pcx.size());
    PutU16(out, at + 8, (uint32_t)im.xAxis);
    PutU16(out, at + 10, (uint32_t)im.yAxis);
    PutU16(out, at + 12, (uint32_t)im.group);
    PutU16(out, at + 14, (uint32_t)im.number);
    PutU16(out, at + 16, (uint32_t)std::max(im.link, 0));
    out[at + 18] = im.samePal ? 1 : 0;
    out.insert(out.end(), pcx.begin(), pcx.end());
  }
  return out;
}

// Nodes and data are gathered in separate buffers, so data offsets count from the start of their
// own block and not of the file. For the model's two palettes and four images, palette nodes start
// at 512, image nodes at 544 and the literal block at 656.
Bytes SprWriteV2(const std::vector<SprFixImage> &images, const std::vector<SprFixPalette> &palettes,
                 uint32_t version) {
  Bytes literal, translated, palNodes, imgNodes;
  for (const SprFixPalette &p : palettes) {
    const size_t at = palNodes.size();
    palNodes.resize(at + kSprPalNodeSize, 0);
    PutU16(palNodes, at, (uint32_t)p.group);
    PutU16(palNodes, at + 2, (uint32_t)p.number);
    PutU16(palNodes, at + 4, (uint32_t)p.colours.size());
    // A linked palette adds no colours to the block, and its data offset and length stay zero.
    if (p.link >= 0) {
      PutU16(palNodes, at + 6, (uint32_t)p.link);
      continue;
    }
    PutU32(palNodes, at + 8, (uint32_t)literal.size());
    PutU32(palNodes, at + 12, (uint32_t)(p.colours.size() * 4));
    for (const PalColour &c : p.colours) literal.insert(literal.end(), {c.r, c.g, c.b, 0});
  }
  for (const SprFixImage &im : images) {
    const size_t at = imgNodes.size();
    imgNodes.resize(at + kSprImgNodeSize, 0);
    PutU16(imgNodes, at, (uint32_t)im.group);
    PutU16(imgNodes, at + 2, (uint32_t)im.number);
    PutU16(imgNodes, at + 4, (uint32_t)im.width);
    PutU16(imgNodes, at + 6, (uint32_t)im.height);
    PutU16(imgNodes, at + 8, (uint32_t)im.xAxis);
    PutU16(imgNodes, at + 10, (uint32_t)im.yAxis);
    imgNodes[at + 14] = (uint8_t)im.kind;
    imgNodes[at + 15] = 8;
    // Without a palette the index is one past the last palette, which names no node.
    PutU16(imgNodes, at + 24, (uint32_t)(im.palette >= 0 ? im.palette : (int)palettes.size()));
    if (im.link >= 0) {
      PutU16(imgNodes, at + 12, (uint32_t)im.link);
      continue;
    }
    const Bytes data = SprEncode(im.kind, im.pixels.data(), im.pixels.size());
    Bytes &block = im.translated ? translated : literal;
    PutU32(imgNodes, at + 16, (uint32_t)block.size());
    PutU32(imgNodes, at + 20, (uint32_t)data.size());
    PutU16(imgNodes, at + 26, im.translated ? 1 : 0);
    block.insert(block.end(), data.begin(), data.end());
  }
  Bytes out = Header(version);
  const size_t palAt = Append(out, palNodes);
  const size_t imgAt = Append(out, imgNodes);
  const size_t litAt = Append(out, literal);
  const size_t transAt = Append(out, translated);
  PutU32(out, kSprHdrImgOffset, (uint32_t)imgAt);
  PutU32(out, kSprHdrImgCount, (uint32_t)images.size());
  PutU32(out, kSprHdrPalOffset, (uint32_t)palAt);
  PutU32(out, kSprHdrPalCount, (uint32_t)palettes.size());
  PutU32(out, kSprHdrLitOffset, (uint32_t)litAt);
  PutU32(out, kSprHdrLitLength, (uint32_t)literal.size());
  PutU32(out, kSprHdrTransOffset, (uint32_t)transAt);
  return out;
}

std::vector<SprFixPalette> SprModelPalettes() {
  std::vector<SprFixPalette> pals(2);
  // The palettes differ in red and blue, so a wrong binding shows: colour 7 is 07 F8 A2 in the
  // first and 0E F8 5D in the second.
  for (int p = 0; p < 2; p++) {
    pals[p].colours.resize(256);
    for (int i = 0; i < 256; i++)
      pals[p].colours[i] = {(uint8_t)(i * (p + 1)), (uint8_t)(255 - i), (uint8_t)(i ^ (p ? 0x5A : 0xA5)), 0};
  }
  pals[0].number = 0;
  pals[1].number = 1;
  return pals;
}

std::vector<SprFixImage> SprModelImages(int kind, bool translated) {
  std::vector<SprFixImage> images(4);
  // The odd width makes PCX rows need padding, and 1 x 1 is the smallest picture.
  const int sizes[3][2] = {{13, 7}, {40, 30}, {1, 1}};
  for (int i = 0; i < 3; i++) {
    SprFixImage &im = images[i];
    im.group = 9000 + i;  // above 0x7FFF in no case, so version 1 keys agree
    im.number = i * 3;
    im.xAxis = 5 - i * 7;
    im.yAxis = i * 11;
    im.width = sizes[i][0];
    im.height = sizes[i][1];
    im.pixels.resize((size_t)im.width * im.height);
    // Runs, repeats and noise, all within 0..31.
    for (size_t k = 0; k < im.pixels.size(); k++)
      im.pixels[k] = (uint8_t)(((k / 5) % 3 == 0) ? 7 : (k * 2654435761u >> 13) % 32);
    im.palette = i == 0 ? 0 : 1;
    im.kind = kind;
    im.translated = translated && kind != kSprRaw;
  }
  images[2].samePal = true;  // version 1: keeps palette 1 of the image before
  images[3].group = 9100;
  images[3].number = 1;
  images[3].xAxis = -3;
  images[3].yAxis = 4;
  // The linked image has no pixels or size of its own, so version 2 writes its width and height as
  // 0.
  images[3].link = 1;
  return images;
}

int SprFixAddOwnedImage(SprArchive *archive, int group, int number, int width, int height, int xAxis, int yAxis,
                        const uint8_t *pixels, int palGroup, int palNumber) {
  SprImage img{};
  img.width = width;
  img.height = height;
  img.xAxis = xAxis;
  img.yAxis = yAxis;
  img.bitsPerPixel = 8;
  img.colourCount = 256;
  img.ownsData = 1;
  img.storageKind = kSprRaw;
  img.dataLength = width * height;
  // One spare byte so an image without pixels still has a block of its own.
  unsigned char *px = (unsigned char *)std::calloc((size_t)img.dataLength + 1, 1);
  if (!px) return 0;
  // With a zero size pixels is not read and may be null.
  if (img.dataLength > 0) std::memcpy(px, pixels, (size_t)img.dataLength);
  img.data = px;
  img.palSlot = -1;
  SprImageBuildRows(&img);
  SprImageSetPal(archive, palGroup, palNumber, &img);
  return SprArchiveAddImage(archive, &img, group, number);
}
