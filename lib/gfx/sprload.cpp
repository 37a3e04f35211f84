// Sprite archive files: the 512-byte header, version 1 (chained subfiles of
// PCX pictures) and version 2 (palette and image node tables over a literal
// and a translated block), single PCX pictures, and the selective readers.
// Nothing read from a file is trusted: offsets, lengths, sides, colour counts
// and decoded sizes are checked before they size or address anything.
#include "lib/gfx/gfx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int SprBufferedRead = 0;

namespace {

constexpr uint32_t kVersion1 = 0x01000100;
constexpr uint32_t kVersionMax = 0x02000000;
constexpr int kSideLimit = 32768;               // sides are 1 .. 32767
constexpr int64_t kNodeLimit = int64_t(1) << 20;  // more images or palettes than this is absurd

bool SideOk(int64_t side) { return side >= 1 && side < kSideLimit; }

// Bytes the rows of an image address: width x height x bytes per pixel.
int64_t PixelBytes(int64_t width, int64_t height, int bitsPerPixel) {
  return width * height * std::max(1, (bitsPerPixel + 7) / 8);
}

bool ReadAt(KFstream *s, int64_t pos, void *buf, size_t len) {
  if (len == 0) return true;
  return KFstreamSeekTo(s, pos) && KFstreamRead(buf, len, 1, s) == 1;
}

// Adds an image under the grow-on-full rule; its slot, or -1.
int AddImageSlot(SprArchive *a, const SprImage *img, int group, int number) {
  if (!a->images && !(a->images = TableCreate(1, sizeof(SprImage)))) return -1;
  return TableAddGrow(a->images, img, group, number);
}

struct Selection {
  std::vector<std::pair<int, int>> pairs;
  bool all = true;
  explicit Selection(const int *list) {
    if (!list) return;
    for (const int *p = list; p[0] != -1; p += 2) pairs.emplace_back(p[0], p[1]);
    all = list[0] == -1;
  }
  bool Has(int group, int number) const {
    return std::find(pairs.begin(), pairs.end(), std::make_pair(group, number)) != pairs.end();
  }
};

// ---------------------------------------------------------------------------
// PCX pictures

// Decodes a PCX picture of at most limit bytes (-1: up to the stream's end).
unsigned char *PcxDecode(KFstream *s, int64_t limit, int *widthOut, int *heightOut, int *bppOut, int *lengthOut,
                         PalRecord *pal) {
  const long start = KFstreamTell(s);
  if (start < 0) return nullptr;
  const long total = KFstreamSize(s);
  int64_t avail = total >= start ? (int64_t)total - start : 0;
  if (limit >= 0) avail = std::min(avail, limit);
  unsigned char h[128];
  if (avail < 128 || KFstreamRead(h, 128, 1, s) != 1) {
    KFstreamSeek(s, start, 0);
    return nullptr;
  }
  const int planes = h[65];
  const int64_t width = (int64_t)LeU16(h + 8) - LeU16(h + 4) + 1;
  const int64_t height = (int64_t)LeU16(h + 10) - LeU16(h + 6) + 1;
  const int64_t bytesPerLine = LeU16(h + 66);
  const int bytesPerPixel = planes == 3 ? 3 : 1;
  const int64_t length = bytesPerPixel * width * height;
  // Scan lines hold at least the width; and a coded byte makes at most 63
  // bytes of them, so the data must be long enough before pixels are made.
  const int64_t line = bytesPerLine * planes;
  if (h[3] != 8 || (planes != 1 && planes != 3) || !SideOk(width) || !SideOk(height) || bytesPerLine < width ||
      line * height > 63 * (avail - 128) || length > INT32_MAX) {
    KFstreamSeek(s, start, 0);
    return nullptr;
  }
  std::vector<unsigned char> body;
  try {
    body.resize((size_t)(avail - 128));
  } catch (const std::bad_alloc &) {
    LibOutOfMemory = 1;
    KFstreamSeek(s, start, 0);
    return nullptr;
  }
  if (!body.empty() && KFstreamRead(body.data(), body.size(), 1, s) != 1) body.clear();
  KFstreamSeek(s, start, 0);

  auto *pixels = (unsigned char *)UtilCalloc((size_t)length, 1);
  if (!pixels) return nullptr;
  const unsigned char *q = body.data(), *end = body.data() + body.size();
  for (int64_t y = 0; y < height; y++) {
    unsigned char *row = pixels + y * width * bytesPerPixel;
    for (int64_t pos = 0; pos < line;) {
      if (q >= end) {  // scan lines end before the picture does
        std::free(pixels);
        return nullptr;
      }
      int64_t count = 1;
      unsigned char v = *q++;
      if ((v & 0xC0) == 0xC0) {
        if (q >= end) {
          std::free(pixels);
          return nullptr;
        }
        count = v & 0x3F;
        v = *q++;
      }
      count = std::min(count, line - pos);
      if (planes == 1) {
        if (pos < width) std::memset(row + pos, v, (size_t)(std::min(pos + count, width) - pos));
      } else {
        for (int64_t p = pos; p < pos + count; p++) {
          const int64_t plane = p / bytesPerLine, x = p % bytesPerLine;
          if (x < width) row[x * 3 + 2 - plane] = v;
        }
      }
      pos += count;
    }
  }

  if (planes == 1 && pal) {
    PalColour colours[256] = {};
    for (int i = 0; i < 16; i++) colours[i] = {h[16 + i * 3], h[17 + i * 3], h[18 + i * 3], 0xFF};
    while (q < end && *q != 12) q++;
    if (q < end) {
      q++;
      for (int i = 0; i < 256; i++) {
        unsigned char rgb[3];
        for (unsigned char &ch : rgb) ch = q < end ? *q++ : 0xFF;
        colours[i] = {rgb[0], rgb[1], rgb[2], 0xFF};
      }
    }
    if (!PalInit(pal, 256, colours, 1)) {
      std::free(pixels);
      return nullptr;
    }
  }
  *widthOut = (int)width;
  *heightOut = (int)height;
  *bppOut = 8 * planes;
  *lengthOut = (int)length;
  return pixels;
}

// A paletted or true-colour raw image over decoded PCX pixels (not yet owned).
SprImage RawImage(unsigned char *pixels, int width, int height, int bpp, int length, int x, int y) {
  SprImage img{};
  img.width = width;
  img.height = height;
  img.xAxis = x;
  img.yAxis = y;
  img.bitsPerPixel = bpp;
  img.colourCount = bpp <= 8 ? 1 << bpp : 0;
  img.storageKind = kSprRaw;
  img.dataLength = length;
  img.data = pixels;
  img.palSlot = -1;
  return img;
}

// ---------------------------------------------------------------------------
// Version 1

struct V1Sub {
  uint32_t next;
  int32_t length;
  int x, y, group, number, link;
  int samePal;
};

// Reads the subfile header at offset. A chain that comes back to an offset it
// has visited loops: refused, or a small file could stand for endless images.
bool ReadV1Sub(KFstream *s, int64_t archiveStart, uint32_t offset, std::unordered_set<uint32_t> *visited,
               V1Sub *sub) {
  if (!visited->insert(offset).second) return false;
  KFstreamSeekTo(s, archiveStart + offset);  // a failed seek is left to the read
  unsigned char b[32];
  if (KFstreamRead(b, 32, 1, s) != 1) return false;
  *sub = {LeU32(b), (int32_t)LeU32(b + 4), LeS16(b + 8), LeS16(b + 10), LeS16(b + 12), LeS16(b + 14),
          LeS16(b + 16), b[18]};
  return true;
}

// Decodes a version 1 subfile's picture and handles its palette: wanted when
// none was read yet or the same-palette flag is clear. 0 frees nothing.
bool V1Picture(KFstream *s, SprArchive *a, const V1Sub &sub, int *nextPal, int *curPal, SprImage *out) {
  const bool want = *curPal == -1 || sub.samePal == 0;
  PalRecord pal;
  int w, h, bpp, len;
  unsigned char *pixels = PcxDecode(s, sub.length, &w, &h, &bpp, &len, want ? &pal : nullptr);
  if (!pixels) return false;
  const bool used = want && bpp <= 8;
  if (used && !SprArchiveAddPal(a, &pal, 0, *nextPal)) {
    std::free(pal.colours);
    std::free(pixels);
    return false;
  }
  SprImage img = RawImage(pixels, w, h, bpp, len, sub.x, sub.y);
  img.ownsData = 1;
  if (!SprImageBuildRows(&img)) {
    SprImageRelease(&img);
    return false;
  }
  if (used) {
    SprImageSetPal(a, 0, *nextPal, &img);
    *curPal = (*nextPal)++;
  } else if (sub.samePal) {
    SprImageSetPal(a, 0, *curPal, &img);
  }
  *out = img;
  return true;
}

SprArchive *ReadV1(KFstream *s, int64_t start, const unsigned char *hdr, SprArchive **made) {
  const int32_t count = (int32_t)LeU32(hdr + 20);
  if (count > kNodeLimit) return nullptr;
  SprArchive *a = *made = SprArchiveCreate(std::max(count, 0), 1);
  if (!a) return nullptr;
  std::vector<int> slotOf((size_t)std::max(count, 0), -1);
  std::unordered_set<uint32_t> visited;
  int nextPal = 0, curPal = -1;
  uint32_t offset = LeU32(hdr + 24);
  for (int i = 0; i < count; i++) {
    V1Sub sub;
    if (!ReadV1Sub(s, start, offset, &visited, &sub)) return SprArchiveFree(a), nullptr;
    SprImage img;
    if (sub.length <= 0) {
      // A link must name an earlier image that made it into the archive.
      if (sub.link < 0 || sub.link >= i || slotOf[sub.link] < 0) return SprArchiveFree(a), nullptr;
      img = *(SprImage *)TableItem(a->images, slotOf[sub.link]);
      img.ownsData = 0;
      img.ownsRowTable = 0;
      img.xAxis = sub.x;
      img.yAxis = sub.y;
    } else if (!V1Picture(s, a, sub, &nextPal, &curPal, &img)) {
      return SprArchiveFree(a), nullptr;
    }
    slotOf[i] = AddImageSlot(a, &img, sub.group, sub.number);
    if (slotOf[i] < 0) SprImageRelease(&img);  // a failed add drops the image
    offset = sub.next;
  }
  KFstreamSeekTo(s, start + 512);
  return a;
}

SprArchive *ReadV1Selected(KFstream *s, int64_t start, const unsigned char *hdr, const Selection &sel,
                           SprArchive **made) {
  const int32_t count = (int32_t)LeU32(hdr + 20);
  if (count > kNodeLimit) return nullptr;
  SprArchive *a = *made = SprArchiveCreate((int)sel.pairs.size(), 1);
  if (!a) return nullptr;
  std::unordered_set<uint32_t> visited;
  int nextPal = 0, curPal = -1;
  size_t found = 0;
  uint32_t offset = LeU32(hdr + 24);
  for (int i = 0; i < count && found < sel.pairs.size(); i++) {
    V1Sub sub;
    if (!ReadV1Sub(s, start, offset, &visited, &sub)) return SprArchiveFree(a), nullptr;
    offset = sub.next;
    if (sub.length <= 0 || !sel.Has(sub.group, sub.number) || SprArchiveFindImage(a, sub.group, sub.number))
      continue;
    SprImage img;
    if (!V1Picture(s, a, sub, &nextPal, &curPal, &img)) return SprArchiveFree(a), nullptr;
    if (AddImageSlot(a, &img, sub.group, sub.number) < 0) SprImageRelease(&img);
    found++;
  }
  KFstreamSeekTo(s, start + 512);
  return a;
}

// ---------------------------------------------------------------------------
// Version 2

struct PalNode {
  uint16_t group, number, count, link;
  uint32_t offset, length;
};

struct ImgNode {
  uint16_t group, number;
  int16_t width, height, x, y;
  uint16_t link;
  uint8_t kind, bpp;
  uint32_t offset, length;
  uint16_t pal, flags;
};

// Reads count nodes of size bytes; a table cut short is used as read (zeros
// after). False when not even one node can be read.
bool ReadNodes(KFstream *s, int64_t pos, uint32_t count, size_t size, std::vector<unsigned char> *out) {
  out->assign((size_t)count * size, 0);
  if (!KFstreamSeekTo(s, pos)) return false;
  const long got = KFstreamRead(out->data(), size, count, s);
  return got >= 1;
}

struct V2Reader {
  KFstream *s = nullptr;
  int64_t start = 0;
  int64_t streamSize = 0;
  uint32_t litOffset = 0, litLength = 0, transOffset = 0;
  SprArchive *a = nullptr;
  std::vector<PalNode> pals;
  std::vector<ImgNode> imgs;
  size_t cursor = 0;  // running write position in the data block (chosen images)
  bool all = true;

  bool InLiteral(uint32_t offset, uint32_t length) const { return (uint64_t)offset + length <= litLength; }

  // Colours or pixels of the literal block: in place when the whole block was
  // read, else appended to the data block.
  unsigned char *Literal(uint32_t offset, uint32_t length) {
    if (all) return a->dataBlock + offset;
    unsigned char *dst = a->dataBlock + cursor;
    if (!ReadAt(s, start + litOffset + offset, dst, length)) return nullptr;
    cursor += length;
    return dst;
  }

  bool Palettes() {
    for (size_t i = 0; i < pals.size(); i++) {
      const PalNode &n = pals[i];
      PalRecord pal;
      if (n.length > 0) {
        if (n.count > 256 || (uint64_t)n.count * 4 > n.length || !InLiteral(n.offset, n.length)) return false;
        unsigned char *colours = Literal(n.offset, n.length);
        if (!colours) return false;
        PalInit(&pal, n.count, (PalColour *)colours, 0);
      } else {
        if (n.link >= i) return false;  // palettes take slots in node order
        pal = *(PalRecord *)TableItem(a->palettes, n.link);
        pal.ownsColours = 0;
      }
      if (!SprArchiveAddPal(a, &pal, n.group, n.number)) return false;
    }
    return true;
  }

  // The image record of a node that carries data.
  bool DataImage(const ImgNode &n, SprImage *out) {
    if (!SideOk(n.width) || !SideOk(n.height)) return false;
    const int64_t required = PixelBytes(n.width, n.height, n.bpp);
    SprImage img{};
    if (n.flags & 1) {
      // Translated block: decoded once, now, into pixels of the image's own.
      if (n.kind < kSprRle8 || n.kind > kSprLz5 || n.length < 4) return false;
      const int64_t pos = start + transOffset + (int64_t)n.offset;
      if (pos + (int64_t)n.length > streamSize) return false;
      std::vector<unsigned char> packed(n.length);
      if (!ReadAt(s, pos, packed.data(), packed.size())) return false;
      const uint32_t decoded = SprDecodedSize(packed.data(), packed.size());
      // No decoder makes more than 132 pixels of a coded byte: a larger size
      // cannot be met, so it is refused before it sizes an allocation.
      if ((int64_t)decoded != required || decoded / 264 > n.length) return false;
      auto *pixels = (unsigned char *)UtilMalloc(decoded);
      if (!pixels) return false;
      if (SprDecoderTable[n.kind](packed.data(), packed.size(), pixels) != decoded) {
        std::free(pixels);
        return false;
      }
      img.storageKind = kSprRaw;
      img.ownsData = 1;
      img.data = pixels;
      img.dataLength = (int32_t)decoded;
    } else {
      if (n.kind == kSprSurface || n.kind > kSprLz5 || !InLiteral(n.offset, n.length)) return false;
      if (n.kind == kSprRaw ? (int64_t)n.length < required
                            : n.length < 4 || n.length > INT32_MAX)
        return false;
      unsigned char *data = Literal(n.offset, n.length);
      if (!data) return false;
      if (n.kind != kSprRaw && (int64_t)SprDecodedSize(data, n.length) != required) return false;
      img.storageKind = n.kind;
      img.data = data;
      img.dataLength = (int32_t)std::min<uint32_t>(n.length, INT32_MAX);
    }
    img.width = n.width;
    img.height = n.height;
    img.xAxis = n.x;
    img.yAxis = n.y;
    img.bitsPerPixel = n.bpp;
    img.colourCount = n.bpp <= 8 ? 1 << n.bpp : 0;
    img.palSlot = -1;
    if (!SprImageBuildRows(&img)) {
      SprImageRelease(&img);
      return false;
    }
    *out = img;
    return true;
  }

  void BindPalette(const ImgNode &n, SprImage *img) {
    if (n.bpp > 8 || n.pal >= pals.size()) return;
    // The first palette under the key of the node's palette.
    const int slot = TableFind(a->palettes, a->palettes->slots[n.pal].key1, a->palettes->slots[n.pal].key2);
    if (slot >= 0 && ((PalRecord *)TableItem(a->palettes, slot))->colourCount == img->colourCount)
      img->palSlot = slot;
  }

  bool Images(const Selection &sel) {
    const size_t count = imgs.size();
    std::vector<char> chosen(count, 1);
    if (!all)
      for (size_t i = 0; i < count; i++) chosen[i] = sel.Has(imgs[i].group, imgs[i].number);
    // A linked node copies the node it names, which must come earlier; follow
    // chains to the node that carries the data.
    std::vector<int64_t> root(count, -1);
    for (size_t i = 0; i < count; i++) {
      if (imgs[i].length > 0)
        root[i] = (int64_t)i;
      else if (imgs[i].link < i)
        root[i] = root[imgs[i].link];
    }
    std::vector<char> needed(chosen.begin(), chosen.end());
    for (size_t i = 0; i < count; i++)
      if (chosen[i] && imgs[i].length == 0 && root[i] >= 0) needed[(size_t)root[i]] = 1;

    if (!all) {
      // Every piece must lie in the literal block before it sizes anything.
      uint64_t size = 0;
      for (const PalNode &p : pals) {
        if (p.length > 0 && !InLiteral(p.offset, p.length)) return false;
        size += p.length;
      }
      for (size_t i = 0; i < count; i++) {
        if (!needed[i] || imgs[i].length == 0 || (imgs[i].flags & 1)) continue;
        if (!InLiteral(imgs[i].offset, imgs[i].length)) return false;
        size += imgs[i].length;
      }
      if (size > (uint64_t)SIZE_MAX / 2) return false;
      a->dataBlock = (unsigned char *)UtilCalloc(std::max<size_t>((size_t)size, 1), 1);
      if (!a->dataBlock) return false;
    }
    if (!Palettes()) return false;

    std::vector<int> slotOf(count, -1);
    std::unordered_map<size_t, SprImage> targets;  // data of linked images not chosen themselves
    bool ok = true;
    for (size_t i = 0; i < count && ok; i++) {
      if (!needed[i]) continue;
      const ImgNode &n = imgs[i];
      SprImage img;
      if (n.length == 0) {
        if (root[i] < 0) {
          ok = false;
          break;
        }
        const size_t r = (size_t)root[i];
        if (slotOf[r] >= 0) {
          img = *(SprImage *)TableItem(a->images, slotOf[r]);
          img.ownsData = img.ownsRowTable = 0;
        } else {
          // The first copy of a target that is not in the archive takes over
          // its pixels; later copies share them.
          SprImage &target = targets[r];
          img = target;
          target.ownsData = target.ownsRowTable = 0;
        }
        img.xAxis = n.x;
        img.yAxis = n.y;
      } else {
        if (!DataImage(n, &img)) {
          ok = false;
          break;
        }
        BindPalette(n, &img);
      }
      if (!chosen[i]) {
        targets[i] = img;
        continue;
      }
      slotOf[i] = AddImageSlot(a, &img, n.group, n.number);
      if (slotOf[i] < 0) {
        SprImageRelease(&img);
        ok = false;
      }
    }
    for (auto &t : targets) SprImageRelease(&t.second);
    return ok;
  }
};

SprArchive *ReadV2(KFstream *s, int64_t start, const unsigned char *hdr, const Selection &sel, SprArchive **made) {
  const uint32_t imgOffset = LeU32(hdr + 36), imgCount = LeU32(hdr + 40);
  const uint32_t palOffset = LeU32(hdr + 44), palCount = LeU32(hdr + 48);
  V2Reader r;
  r.s = s;
  r.start = start;
  r.streamSize = KFstreamSize(s);
  r.litOffset = LeU32(hdr + 52);
  r.litLength = LeU32(hdr + 56);
  r.transOffset = LeU32(hdr + 60);
  r.all = sel.all;
  if (imgCount == 0 || palCount == 0 || imgCount > kNodeLimit || palCount > kNodeLimit) return nullptr;
  // The literal block must lie inside the file.
  if (r.streamSize < 0 || start + (int64_t)r.litOffset + r.litLength > r.streamSize) return nullptr;
  r.a = *made = SprArchiveCreate((int)imgCount, (int)palCount);
  if (!r.a) return nullptr;
  std::vector<unsigned char> palBytes, imgBytes;
  bool ok = ReadNodes(s, start + palOffset, palCount, 16, &palBytes) &&
            ReadNodes(s, start + imgOffset, imgCount, 28, &imgBytes);
  if (ok) {
    for (uint32_t i = 0; i < palCount; i++) {
      const unsigned char *p = &palBytes[(size_t)i * 16];
      r.pals.push_back({LeU16(p), LeU16(p + 2), LeU16(p + 4), LeU16(p + 6), LeU32(p + 8), LeU32(p + 12)});
    }
    for (uint32_t i = 0; i < imgCount; i++) {
      const unsigned char *p = &imgBytes[(size_t)i * 28];
      r.imgs.push_back({LeU16(p), LeU16(p + 2), LeS16(p + 4), LeS16(p + 6), LeS16(p + 8), LeS16(p + 10),
                        LeU16(p + 12), p[14], p[15], LeU32(p + 16), LeU32(p + 20), LeU16(p + 24), LeU16(p + 26)});
    }
    palBytes.clear();
    imgBytes.clear();
    if (r.all) {
      r.a->dataBlock = (unsigned char *)UtilCalloc(std::max<size_t>(r.litLength, 1), 1);
      ok = r.a->dataBlock && ReadAt(s, start + r.litOffset, r.a->dataBlock, r.litLength);
    }
    ok = ok && r.Images(sel);
  }
  if (!ok) {
    SprArchiveFree(r.a);
    return nullptr;
  }
  KFstreamSeekTo(s, start + 512);
  return r.a;
}

// Runs a version reader; running out of memory inside the standard library
// frees what was made and gives null like any other failed allocation.
template <typename F>
SprArchive *Guarded(F reader) {
  SprArchive *made = nullptr;
  try {
    return reader(&made);
  } catch (const std::bad_alloc &) {
    LibOutOfMemory = 1;
    SprArchiveFree(made);
    return nullptr;
  }
}

// Reads the header; false when it is short or the signature differs. The
// signature is a zero-terminated text: byte 11 must be 0.
bool ReadHeader(KFstream *s, unsigned char *hdr) {
  return KFstreamRead(hdr, 512, 1, s) == 1 && std::memcmp(hdr, "PardovexSpr", 12) == 0;
}

}  // namespace

SprArchive *SprArchiveRead(KFstream *stream) {
  if (!stream) return nullptr;
  const long start = KFstreamTell(stream);
  if (start < 0) return nullptr;
  unsigned char hdr[512];
  SprArchive *a = nullptr;
  const uint32_t version = ReadHeader(stream, hdr) ? LeU32(hdr + 12) : 0;
  if (version >= kVersion1 && version <= kVersionMax) {
    const Selection all(nullptr);
    a = Guarded([&](SprArchive **made) {
      return version == kVersion1 ? ReadV1(stream, start, hdr, made) : ReadV2(stream, start, hdr, all, made);
    });
    if (a) a->version = version;
  }
  KFstreamSeek(stream, start, 0);
  return a;
}

SprArchive *SprArchiveReadSelected(KFstream *stream, const int *selection) {
  if (!stream) return nullptr;
  const long start = KFstreamTell(stream);
  if (start < 0) return nullptr;
  unsigned char hdr[512];
  SprArchive *a = nullptr;
  static const int kNone[2] = {-1, 0};
  const Selection sel(selection ? selection : kNone);
  if (ReadHeader(stream, hdr)) {
    a = Guarded([&](SprArchive **made) {
      return LeU32(hdr + 12) == kVersion1 ? ReadV1Selected(stream, start, hdr, sel, made)
                                        : ReadV2(stream, start, hdr, sel, made);
    });
  }
  KFstreamSeek(stream, start, 0);
  return a;
}

unsigned char *SprPcxDecode(KFstream *stream, int *width, int *height, int *bitsPerPixel, int *dataLength,
                            PalRecord *pal) {
  if (!stream) return nullptr;
  return PcxDecode(stream, -1, width, height, bitsPerPixel, dataLength, pal);
}

SprArchive *SprArchiveFromPcx(KFstream *stream) {
  SprArchive *a = SprArchiveCreate(1, 1);
  if (!a) return nullptr;
  PalRecord pal;
  int w, h, bpp, len;
  unsigned char *pixels = stream ? PcxDecode(stream, -1, &w, &h, &bpp, &len, &pal) : nullptr;
  if (!pixels) return SprArchiveFree(a), nullptr;
  if (bpp <= 8 && !SprArchiveAddPal(a, &pal, 0, 0)) std::free(pal.colours);
  a->dataBlock = pixels;
  SprImage img = RawImage(pixels, w, h, bpp, len, 0, 0);
  if (!SprImageBuildRows(&img)) return SprArchiveFree(a), nullptr;
  if (bpp <= 8) SprImageSetPal(a, 0, 0, &img);
  if (!SprArchiveAddImage(a, &img, 0, 0)) std::free(img.rowTable);
  return a;
}

SprArchive *SprArchiveLoad(const char *path) {
  if (!path) return nullptr;
  KFstream *s = SprBufferedRead ? KFstreamOpenWhole(path) : KFstreamOpenFile(path, "rb");
  if (!s) return nullptr;
  KFstreamSeekTo(s, 0);
  SprArchive *a = PathFileType(path) == kFileTypePcx ? SprArchiveFromPcx(s) : SprArchiveRead(s);
  KFstreamClose(s);
  return a;
}
