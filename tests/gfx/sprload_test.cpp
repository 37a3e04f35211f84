/*
 * Builds version 1 and version 2 sprite archives and PCX pictures, loads them from memory or from
 * a temporary directory, and checks either what a drawing would see or that the load is refused.
 * The usual path is that model images and palettes go through a writer to bytes, a test may spoil
 * bytes at known offsets, ReadBytes or SprArchiveLoad makes an archive of them, and Look is
 * compared with Expected, which works from the model alone. A selection is a list of group and
 * number pairs ended by the pair -1, 0. SprDecodePool and SprBufferedRead are globals shared
 * between tests, so a test that sets one puts it back. A DecodePool is declared before the
 * archives of its test: locals are destroyed in reverse order, so the pool outlives them.
 */
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Installs the global pool for one scope. The pointer is cleared after the pool is freed so that a
// later test without a pool of its own finds null and not a dangling pointer.
struct DecodePool {
  DecodePool() { SprDecodePool = PoolCreate(4 << 20); }
  ~DecodePool() {
    PoolFree(SprDecodePool);
    SprDecodePool = nullptr;
  }
};

// unique_ptr does not call its deleter on null, so a refused load passes through without this
// check, while a loaded archive must report 1 when it is freed.
struct ArchiveFree {
  void operator()(SprArchive *a) const { EXPECT_EQ(SprArchiveFree(a), 1); }
};
using ArchivePtr = std::unique_ptr<SprArchive, ArchiveFree>;

// A null selection means the full reader. The stream is closed before the archive is returned, and
// callers often pass temporary bytes that are gone by the next statement, so the archive has to
// hold all it needs by itself.
SprArchive *ReadBytes(const Bytes &b, const int *selection = nullptr) {
  KFstream *s = KFstreamOpenMemory(b.data(), b.size());
  SprArchive *a = selection ? SprArchiveReadSelected(s, selection) : SprArchiveRead(s);
  // Checked for refused data too: the reader must restore the position on its failure paths as
  // well.
  EXPECT_EQ(KFstreamTell(s), 0);  // put back at the archive start
  KFstreamClose(s);
  return a;
}

// What a drawing sees of one image: geometry, pixels and palette colours.
struct Seen {
  int width = 0, height = 0, x = 0, y = 0;
  Bytes pixels;
  std::vector<int> colours;  // r, g, b of each palette entry; empty without palette
  // Compares all members, so one EXPECT_EQ covers geometry, pixels and colours together.
  bool operator==(const Seen &o) const = default;
};

// Takes the same route as a drawing: key to slot, slot to pixels, palSlot to palette. A missing
// image is reported as a failure without ending the test, and a default Seen comes back. The pixel
// count is width times height, so this suits images of one byte per pixel only.
Seen Look(SprArchive *a, int group, int number) {
  Seen s;
  // The table pointer is null when nothing was selected, so it is tested before the search.
  const int slot = a->images ? TableFind(a->images, group, number) : -1;
  EXPECT_GE(slot, 0) << group << "," << number;
  if (slot < 0) return s;
  const SprImage *img = (SprImage *)TableItem(a->images, slot);
  s.width = img->width;
  s.height = img->height;
  s.x = img->xAxis;
  s.y = img->yAxis;
  const unsigned char *p = SprImageGetPixels(a, slot);
  EXPECT_TRUE(p);
  if (p) s.pixels.assign(p, p + (size_t)img->width * img->height);
  if (const PalRecord *pal = SprArchiveGetPal(a, img->palSlot))
    for (int i = 0; i < pal->colourCount; i++)
      s.colours.insert(s.colours.end(), {pal->colours[i].r, pal->colours[i].g, pal->colours[i].b});
  return s;
}

// The answer worked out from the model without the library. Size, pixels and palette come from the
// image at the end of the link chain, but the axis is the image's own, as a linked image may be
// placed differently from its source.
Seen Expected(const SprFixImage &im, const std::vector<SprFixImage> &all, const std::vector<SprFixPalette> &pals) {
  // Follows links until a negative one. If image 5 links to 3 and 3 links to 1, the source is
  // image 1. The links must not form a loop, or this would not end.
  const SprFixImage *chain = &im;
  while (chain->link >= 0) chain = &all[(size_t)chain->link];
  const SprFixImage &src = *chain;
  Seen s{src.width, src.height, im.xAxis, im.yAxis, src.pixels, {}};
  if (src.palette >= 0)
    for (const PalColour &c : pals[(size_t)src.palette].colours) s.colours.insert(s.colours.end(), {c.r, c.g, c.b});
  return s;
}

Bytes Slurp(const std::string &path) {
  const std::string s = TestReadFile(path);
  return Bytes(s.begin(), s.end());
}

int Shell(const std::string &cmd) { return std::system(cmd.c_str()); }

}  // namespace

TEST(SprLoad, ModelReadsAlikeInEveryVersionAndCodec) {
  DecodePool pool;
  TestTempDir dir;
  const auto pals = SprModelPalettes();
  struct Variant {
    std::string name;
    Bytes file;
  };
  // Eight files in all: one of version 1, one raw of version 2, and two for each of the three
  // coded kinds, since raw is written untranslated only.
  std::vector<Variant> variants = {{"v1", SprWriteV1(SprModelImages(kSprRaw, false), pals)}};
  for (int kind : {kSprRaw, kSprRle8, kSprRle5, kSprLz5})
    for (bool translated : {false, true})
      if (kind != kSprRaw || !translated)
        variants.push_back({"v2 kind " + std::to_string(kind) + (translated ? " translated" : ""),
                            SprWriteV2(SprModelImages(kind, translated), pals)});
  // The raw model serves as the reference for all variants, because neither the coding nor the
  // block that holds the data may change what is seen.
  const auto model = SprModelImages(kSprRaw, false);
  // Selects image 3, which is a link to image 1, and image 0, which has its own data. Image 1 is
  // left out on purpose, so the link's source is not among the chosen.
  const int pick[] = {(int)model[3].group, (int)model[3].number, (int)model[0].group, (int)model[0].number, -1, 0};
  for (const Variant &v : variants) {
    const std::string path = dir.Write("m.sff", std::string(v.file.begin(), v.file.end()));
    for (int buffered : {0, 1}) {
      // Loading by name is run with the flag both off and on, and the results must be alike.
      SprBufferedRead = buffered;
      ArchivePtr loaded(SprArchiveLoad(path.c_str()));
      ASSERT_TRUE(loaded) << v.name;
      EXPECT_EQ(loaded->version, v.name == "v1" ? 0x01000100u : 0x02000000u);
      for (const SprFixImage &im : model)
        EXPECT_EQ(Look(loaded.get(), im.group, im.number), Expected(im, model, pals)) << v.name << " " << im.group;
    }
    SprBufferedRead = 0;
    ArchivePtr read(ReadBytes(v.file));
    ASSERT_TRUE(read) << v.name;
    EXPECT_EQ(read->images->count, 4);
    // Image 3 links to image 1, so both keys must lead to the same pixels.
    EXPECT_EQ(Look(read.get(), model[1].group, model[1].number).pixels,
              Look(read.get(), model[3].group, model[3].number).pixels);

    ArchivePtr chosen(ReadBytes(v.file, pick));
    ASSERT_TRUE(chosen) << v.name;
    // A selected read leaves the version at 0 whatever the file says, unlike the full read above.
    EXPECT_EQ(chosen->version, 0u);
    if (v.name == "v1") {
      // The chosen linked image is never read from a version 1 archive.
      EXPECT_EQ(chosen->images->count, 1);
      EXPECT_EQ(SprArchiveFindImage(chosen.get(), model[3].group, model[3].number), nullptr);
    } else {
      EXPECT_EQ(chosen->images->count, 2);
      EXPECT_EQ(Look(chosen.get(), model[3].group, model[3].number), Expected(model[3], model, pals)) << v.name;
    }
    EXPECT_EQ(Look(chosen.get(), model[0].group, model[0].number), Expected(model[0], model, pals)) << v.name;
  }
  // Choosing nothing is not an error: the archive exists but has no image table.
  const int none[] = {-1, 0};
  ArchivePtr empty(ReadBytes(variants[0].file, none));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->images, nullptr);
}

TEST(SprLoad, VersionWordsAndSignature) {
  const auto pals = SprModelPalettes();
  const auto images = SprModelImages(kSprRle8, false);
  // The two readers judge the version word differently. The full read takes 0x01000101 and
  // 0x02000000 and refuses the other three, while the selected read takes all five.
  struct Case {
    uint32_t version;
    bool read, selected;
  } cases[] = {{0x01000101, true, true}, {0x02000000, true, true}, {0x02000001, false, true},
               {0x01000000, false, true}, {0x00000000, false, true}};
  const int pick[] = {(int)images[0].group, (int)images[0].number, -1, 0};
  for (const Case &c : cases) {
    // The body has the version 2 layout under each word, so the word is the only thing that
    // differs between cases.
    const Bytes file = SprWriteV2(images, pals, c.version);
    ArchivePtr a(ReadBytes(file));
    EXPECT_EQ(a != nullptr, c.read) << std::hex << c.version;
    if (a) {
      EXPECT_EQ(a->version, c.version);
    }
    ArchivePtr s(ReadBytes(file, pick));
    EXPECT_EQ(s != nullptr, c.selected) << std::hex << c.version;
  }
  Bytes bad = SprWriteV1(images, pals);
  // Offset 11 is the last of the first twelve bytes, so a comparison that stops one byte early
  // would miss the change.
  bad[11] = 'x';
  EXPECT_EQ(ArchivePtr(ReadBytes(bad)), nullptr);
  EXPECT_EQ(ArchivePtr(ReadBytes(bad, pick)), nullptr);
  EXPECT_EQ(ArchivePtr(ReadBytes(Bytes(bad.begin(), bad.begin() + 511))), nullptr);
}

TEST(SprLoad, Version1Palettes) {
  auto pals = SprModelPalettes();
  auto images = SprModelImages(kSprRaw, false);
  images[0].samePal = true;  // no palette read before: it still brings its own
  ArchivePtr a(ReadBytes(SprWriteV1(images, pals)));
  ASSERT_TRUE(a);
  // Two palettes are stored although there are four images: images that reuse a palette do not add
  // another.
  EXPECT_EQ(a->palettes->count, 2);
  EXPECT_EQ(Look(a.get(), images[0].group, images[0].number), Expected(images[0], images, pals));
  // Image 2 carries palette 0 in its picture but is drawn with the one before.
  images[2].palette = 0;
  a.reset(ReadBytes(SprWriteV1(images, pals)));
  // Changed only after the file is written. The file still carries palette 0, while Expected now
  // looks up palette 1, the one of the image before.
  images[2].palette = 1;
  EXPECT_EQ(Look(a.get(), images[2].group, images[2].number), Expected(images[2], images, pals));
  const SprImage *linked = SprArchiveFindImage(a.get(), images[3].group, images[3].number);
  // The link shares the pointer of image 1 and does not own it. Were ownsData set on both, freeing
  // the archive would free the same block twice.
  EXPECT_EQ(linked->data, SprArchiveFindImage(a.get(), images[1].group, images[1].number)->data);
  EXPECT_EQ(linked->ownsData, 0);
}

TEST(SprLoad, PcxPaletteSearchStopsAtTheSubfileEnd) {
  // The first picture has no palette of its own; the next subfile holds a
  // marker byte and a full palette right after it.
  auto pals = SprModelPalettes();
  auto images = SprModelImages(kSprRaw, false);
  images.resize(2);
  Bytes file = SprWriteV1(images, pals);
  // A subfile starts with the offset of the next one, then its length at 4, and its picture
  // follows the 32 header bytes. The first subfile is at 512. Two bytes of the length are enough
  // for a picture this small.
  const uint32_t len0 = (uint32_t)(file[512 + 4] | file[512 + 5] << 8);
  // The same picture without a palette gives the length to keep; what the subfile holds beyond
  // that is its palette, which is then cut out.
  const Bytes bare = PcxEncode8(images[0].width, images[0].height, images[0].pixels.data(), nullptr);
  ASSERT_LT(bare.size(), len0);
  file.erase(file.begin() + 512 + 32 + (long)bare.size(), file.begin() + 512 + 32 + len0);
  // Cutting moves the second subfile down, so the length and the next offset of the first must
  // both be rewritten, or the reader would look for the second in the wrong place.
  PutU32(file, 512 + 4, (uint32_t)bare.size());
  PutU32(file, 512, (uint32_t)(512 + 32 + bare.size()));
  // The marker lies 19 bytes past the end of the first picture. A search that ignored the
  // subfile's length would find it and take the bytes after it as colours.
  file[512 + 32 + bare.size() + 19] = 12;  // an unread byte of the next subfile header
  ArchivePtr a(ReadBytes(file));
  ASSERT_TRUE(a);
  const Seen s = Look(a.get(), images[0].group, images[0].number);
  ASSERT_EQ(s.colours.size(), 768u);
  // Only red is compared here. Entry 15 gives 15 * 17 = 255, the top of the range.
  for (int i = 0; i < 16; i++) EXPECT_EQ(s.colours[(size_t)i * 3], i * 17);  // header colours
  // Sixteen header colours of three components fill 0 to 47; the remaining entries must be black.
  for (size_t i = 48; i < 768; i++) ASSERT_EQ(s.colours[i], 0) << i;
}

TEST(SprLoad, ImageMagickPictures) {
  TestTempDir dir;
  // 13 x 7 (odd: the scan lines carry padding), 8-bit with a few colours and
  // 24-bit with many.
  const int w = 13, h = 7;
  std::string ppm = "P6\n13 7\n255\n";
  std::string ppmFull = ppm;
  for (int i = 0; i < w * h; i++) {
    // Gives 0 to 5, so the picture has six colours and fits a palette. In the full picture the
    // blue value 255 - i differs for each of the 91 pixels.
    const int k = (i * 5 / 7) % 6;
    // The braces build the string from exactly three chars, so a component of 0 is kept as a byte
    // and does not end the string.
    ppm += std::string{(char)(k * 40), (char)(255 - k * 30), (char)(k * k * 7)};
    ppmFull += std::string{(char)(i * 3), (char)(i * 11), (char)(255 - i)};
  }
  dir.Write("few.ppm", ppm);
  dir.Write("many.ppm", ppmFull);
  const std::string d = dir.path + "/";
  ASSERT_EQ(Shell("convert '" + d + "few.ppm' -type Palette '" + d + "p8.pcx'"), 0);
  ASSERT_EQ(Shell("convert '" + d + "many.ppm' -type TrueColor '" + d + "p24.pcx'"), 0);
  for (const char *name : {"p8", "p24"}) {
    // The reference is the PCX file converted back to plain RGB, not the PPM it came from, so a
    // colour altered on the way into the PCX file does not count against the loader.
    ASSERT_EQ(Shell("convert '" + d + name + ".pcx' -depth 8 rgb:'" + d + name + ".rgb'"), 0);
    const Bytes rgb = Slurp(d + name + ".rgb");
    // Must stop the test on failure, as the loops below index all 13 * 7 * 3 = 273 bytes.
    ASSERT_EQ(rgb.size(), (size_t)w * h * 3);
    ArchivePtr a(SprArchiveLoad((d + name + ".pcx").c_str()));
    ASSERT_TRUE(a) << name;
    // A lone picture has no key of its own and is found under group 0, number 0.
    const SprImage *img = SprArchiveFindImage(a.get(), 0, 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, w);
    EXPECT_EQ(img->height, h);
    const auto *px = (const uint8_t *)SprImageGetPixels(a.get(), 0);
    if (std::string(name) == "p8") {
      EXPECT_EQ(img->bitsPerPixel, 8);
      const PalRecord *pal = SprArchiveGetPal(a.get(), img->palSlot);
      ASSERT_TRUE(pal);
      for (int i = 0; i < w * h; i++) {
        // Palette order is free, so the colours behind the indices are compared and not the
        // indices.
        const PalColour c = pal->colours[px[i]];
        ASSERT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}))
            << name << " pixel " << i;
      }
    } else {
      EXPECT_EQ(img->bitsPerPixel, 24);
      // A 24-bit picture refers to no palette; the palette table exists but stays empty.
      EXPECT_EQ(img->palSlot, -1);
      EXPECT_EQ(a->palettes->count, 0);
      for (int i = 0; i < w * h; i++)  // stored blue, green, red
        ASSERT_EQ((std::vector<int>{px[i * 3 + 2], px[i * 3 + 1], px[i * 3]}),
                  (std::vector<int>{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}))
            << name << " pixel " << i;
    }
  }
}

TEST(SprLoad, PcxDecoderCases) {
  Bytes pixels(5 * 3);
  // The values run from 0 to 14 * 17 = 238. The last three, 204, 221 and 238, have both top bits
  // set, which PCX can store only as a run with a count byte, so that path is used too.
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i * 17);
  const Bytes bare = PcxEncode8(5, 3, pixels.data(), nullptr);
  // Sizes are last minus first plus one, from 16-bit fields: x from 4 to 8, y from 6 to 10, and
  // bytes per line at 66. A last line of 0xFFFF read as -1 with a first line of 0 gives height 0,
  // and a last column of 32767 gives width 32768, one more than a signed 16-bit number holds. The
  // final case asks for 30000 by 20001 pixels from a few bytes, which must be refused.
  struct Case {
    const char *name;
    std::function<void(Bytes &)> spoil;
    bool ok;
  } cases[] = {
      {"plain", [](Bytes &) {}, true},
      {"two planes", [](Bytes &b) { b[65] = 2; }, false},
      {"4 bits per plane", [](Bytes &b) { b[3] = 4; }, false},
      {"zero height", [](Bytes &b) { PutU16(b, 10, 0xFFFF); PutU16(b, 6, 0); }, false},
      {"xmax below xmin", [](Bytes &b) { PutU16(b, 4, 9); }, false},
      {"width 32768", [](Bytes &b) { PutU16(b, 8, 32767); }, false},
      {"scan lines cut short", [](Bytes &b) { b.erase(b.end() - 2, b.end()); }, false},
      {"header only", [](Bytes &b) { b.resize(128); }, false},
      {"lines shorter than the width", [](Bytes &b) { PutU16(b, 66, 4); }, false},
      {"picture larger than its data", [](Bytes &b) { PutU16(b, 10, 20000); PutU16(b, 66, 30000); PutU16(b, 8, 29999); }, false},
  };
  for (const Case &c : cases) {
    Bytes b = bare;
    c.spoil(b);
    KFstream *s = KFstreamOpenMemory(b.data(), b.size());
    int w = 0, h = 0, bpp = 0, len = 0;
    PalRecord pal{};
    unsigned char *px = SprPcxDecode(s, &w, &h, &bpp, &len, &pal);
    EXPECT_EQ(px != nullptr, c.ok) << c.name;
    // The position is restored whether the picture is decoded or refused.
    EXPECT_EQ(KFstreamTell(s), 0) << c.name;
    if (px && std::string(c.name) == "plain") {
      // The length is 5 * 3 = 15 bytes, so padding at the ends of the stored lines is not part of
      // the result.
      EXPECT_EQ(Bytes(px, px + len), pixels);
      // No marker byte: the 16 header colours, then black.
      EXPECT_EQ(pal.colours[15].r, 255);
      EXPECT_EQ(pal.colours[16].r, 0);
      EXPECT_EQ(pal.colours[200].b, 0);
      EXPECT_EQ(pal.colourCount, 256);
    }
    // The colours belong to the caller once decoding succeeds. After a refusal nothing is taken
    // from pal.
    if (px) std::free(pal.colours);
    std::free(px);
    KFstreamClose(s);
  }
  // A marker near the end: colours past the stream's end read as 255.
  Bytes marked = bare;
  // After the marker 12 come four bytes: three make colour 0, and the fourth is the red of colour
  // 1. Its green is the first component past the end.
  marked.insert(marked.end(), {12, 1, 2, 3, 4});
  KFstream *s = KFstreamOpenMemory(marked.data(), marked.size());
  int w, h, bpp, len;
  PalRecord pal{};
  unsigned char *px = SprPcxDecode(s, &w, &h, &bpp, &len, &pal);
  ASSERT_TRUE(px);
  EXPECT_EQ((std::vector<int>{pal.colours[0].r, pal.colours[0].g, pal.colours[0].b, pal.colours[1].r,
                              pal.colours[1].g, pal.colours[255].b}),
            (std::vector<int>{1, 2, 3, 4, 255, 255}));
  std::free(pal.colours);
  std::free(px);
  KFstreamClose(s);
}

TEST(SprLoad, Version2RefusesUntrustworthyFiles) {
  DecodePool pool;
  const auto pals = SprModelPalettes();
  // Image 0 of every model starts in the literal block right after the palettes.
  const size_t palNode0 = 512, imgNode0 = 512 + 2 * kSprPalNodeSize;
  // File offset of a field in image node i. The cases change width at 4, height at 6, link at 12,
  // kind at 14, data offset at 16, data length at 20 and palette index at 24.
  auto node = [&](int i, size_t field) { return imgNode0 + (size_t)i * kSprImgNodeSize + field; };
  // Each case spoils one rule of a file that otherwise loads. The offsets close to 2^32 are there
  // for the sums: 0xFFFFFFF0 plus a length of 16 or more wraps to a small number in 32 bits and
  // would then seem to lie inside the block. A colour takes four bytes, so 257 colours are given
  // 1028 bytes and the case fails on the count, not on the length. Links must point to an earlier
  // node, which also rules out loops.
  struct Case {
    const char *name;
    int kind;
    bool translated;
    std::function<void(Bytes &)> spoil;
    bool ok;
  } cases[] = {
      {"untouched", kSprRle5, false, [](Bytes &) {}, true},
      {"no palettes", kSprRle8, false, [](Bytes &b) { PutU32(b, kSprHdrPalCount, 0); }, false},
      {"no images", kSprRle8, false, [](Bytes &b) { PutU32(b, kSprHdrImgCount, 0); }, false},
      {"absurd image count", kSprRle8, false, [](Bytes &b) { PutU32(b, kSprHdrImgCount, 0xFFFFFFFF); }, false},
      {"node table past the end", kSprRle8, false, [](Bytes &b) { PutU32(b, kSprHdrImgOffset, 1 << 30); }, false},
      {"literal block past the end", kSprRle8, false,
       [](Bytes &b) { PutU32(b, kSprHdrLitLength, (uint32_t)b.size()); }, false},
      {"palette leaves the block", kSprRle8, false, [&](Bytes &b) { PutU32(b, palNode0 + 8, 0xFFFFFF00); }, false},
      {"colours need more bytes", kSprRle8, false, [&](Bytes &b) { PutU32(b, palNode0 + 12, 1020); }, false},
      {"palette of 257 colours", kSprRle8, false,
       [&](Bytes &b) { PutU16(b, palNode0 + 4, 257); PutU32(b, palNode0 + 12, 1028); }, false},
      {"palette links forward", kSprRle8, false,
       [&](Bytes &b) { PutU32(b, palNode0 + 12, 0); PutU16(b, palNode0 + 6, 1); }, false},
      {"image leaves the block", kSprRle8, false, [&](Bytes &b) { PutU32(b, node(0, 16), 0xFFFFFFF0); }, false},
      {"raw data too short", kSprRaw, false, [&](Bytes &b) { PutU16(b, node(0, 4), 14); }, false},
      {"decoded size not the area", kSprLz5, false, [&](Bytes &b) { PutU16(b, node(0, 6), 8); }, false},
      {"translated size not the area", kSprRle8, true, [&](Bytes &b) { PutU16(b, node(1, 4), 39); }, false},
      {"translated data cut short", kSprRle8, true, [&](Bytes &b) { b.erase(b.end() - 3, b.end()); }, false},
      {"translated kind 0", kSprRle8, true, [&](Bytes &b) { b[node(0, 14)] = 0; }, false},
      {"literal kind 1", kSprRle8, false, [&](Bytes &b) { b[node(0, 14)] = 1; }, false},
      {"literal kind 5", kSprRle8, false, [&](Bytes &b) { b[node(0, 14)] = 5; }, false},
      {"width 0", kSprRle8, false, [&](Bytes &b) { PutU16(b, node(2, 4), 0); }, false},
      {"height negative", kSprRle8, false, [&](Bytes &b) { PutU16(b, node(2, 6), 0xFFFF); }, false},
      {"width 0x8000", kSprRaw, false, [&](Bytes &b) { PutU16(b, node(2, 4), 0x8000); }, false},
      {"image links to itself", kSprRle8, false, [&](Bytes &b) { PutU16(b, node(3, 12), 3); }, false},
      {"image links forward", kSprRle8, false,
       [&](Bytes &b) { PutU32(b, node(2, 20), 0); PutU16(b, node(2, 12), 3); }, false},
      {"palette index beyond the count", kSprRle8, false, [&](Bytes &b) { PutU16(b, node(0, 24), 2); }, true},
  };
  for (const Case &c : cases) {
    // Written anew for each case, so that one change does not carry over into the next.
    Bytes b = SprWriteV2(SprModelImages(c.kind, c.translated), pals);
    c.spoil(b);
    ArchivePtr a(ReadBytes(b));
    EXPECT_EQ(a != nullptr, c.ok) << c.name;
    if (a && std::string(c.name) == "palette index beyond the count") {
      // Index 2 with two palettes is not refused; the image loads without a palette.
      EXPECT_EQ(SprArchiveFindImage(a.get(), 9000, 0)->palSlot, -1);
    }
  }
}

TEST(SprLoad, SelectedVersion2ResolvesLinksByNode) {
  DecodePool pool;
  const auto pals = SprModelPalettes();
  for (bool translated : {false, true}) {
    // Links are node indices in the file. In a selected archive the slots are numbered
    // differently, so a reader that took a link for a slot would show the wrong image here.
    auto images = SprModelImages(kSprLz5, translated);
    images.push_back(images[3]);  // a second copy of image 1, under its own key
    images[4].number = 2;
    images.push_back(images[3]);  // a copy of a copy
    images[5].number = 3;
    // Makes a chain of two steps, from 5 to 3 and from 3 to 1, so following a single link is not
    // enough.
    images[5].link = 3;
    // Only the copies are chosen; they must show image 1, which is not.
    const int pick[] = {9100, 1, 9100, 2, 9100, 3, 9002, 6, -1, 0};
    ArchivePtr a(ReadBytes(SprWriteV2(images, pals), pick));
    ASSERT_TRUE(a);
    // The four chosen keys and no more: image 1 lends its pixels but must not appear under its own
    // key.
    EXPECT_EQ(a->images->count, 4);
    EXPECT_EQ(SprArchiveFindImage(a.get(), images[1].group, images[1].number), nullptr);
    for (int i : {3, 4, 5, 2})
      EXPECT_EQ(Look(a.get(), images[i].group, images[i].number), Expected(images[i], images, pals))
          << i << (translated ? " translated" : "");
  }
}

TEST(SprLoad, Version1Faults) {
  const auto pals = SprModelPalettes();
  const auto images = SprModelImages(kSprRaw, false);
  const Bytes good = SprWriteV1(images, pals);
  // Offsets of the subfiles, from the chain.
  std::vector<size_t> sub = {512};
  // Follows the next offsets from the first subfile to get those of the other three. Three
  // little-endian bytes are read, which is enough for a file below 16 MB.
  for (int i = 0; i < 3; i++)
    sub.push_back((size_t)good[sub.back()] | (size_t)good[sub.back() + 1] << 8 | (size_t)good[sub.back() + 2] << 16);
  // In a subfile the next offset is at 0 and the link at 16; the image count is at 20 in the file
  // header. Setting the link of image 3 to 3 makes it point to itself. Cutting 800 bytes before
  // the second subfile takes more than the 769 bytes of a PCX palette with its marker, so scan
  // lines are lost too. A count of 0xFFFFFFFF is -1 when signed and is accepted, while the large
  // positive 0x7FFFFFFF is refused.
  struct Case {
    const char *name;
    std::function<void(Bytes &)> spoil;
    bool ok;
  } cases[] = {
      {"untouched", [](Bytes &) {}, true},
      {"chain loops", [&](Bytes &b) { PutU32(b, sub[1], (uint32_t)sub[0]); }, false},
      {"link forward", [&](Bytes &b) { PutU16(b, sub[3] + 16, 3); }, false},
      {"link negative", [&](Bytes &b) { PutU16(b, sub[3] + 16, 0xFFFF); }, false},
      {"count beyond the chain", [](Bytes &b) { PutU32(b, 20, 9); }, false},
      {"absurd count", [](Bytes &b) { PutU32(b, 20, 0x7FFFFFFF); }, false},
      {"picture cut short", [&](Bytes &b) { b.resize(sub[1] - 800); }, false},
      {"negative count", [](Bytes &b) { PutU32(b, 20, 0xFFFFFFFF); }, true},
  };
  for (const Case &c : cases) {
    Bytes b = good;
    c.spoil(b);
    ArchivePtr a(ReadBytes(b));
    EXPECT_EQ(a != nullptr, c.ok) << c.name;
  }
}

TEST(SprLoad, LoadByName) {
  TestTempDir dir;
  // A missing file gives null, with buffered reading off and on.
  EXPECT_EQ(SprArchiveLoad(dir.File("missing.sff").c_str()), nullptr);
  SprBufferedRead = 1;
  EXPECT_EQ(SprArchiveLoad(dir.File("missing.sff").c_str()), nullptr);
  SprBufferedRead = 0;
  Bytes px(6, 3);
  const Bytes pcx = PcxEncode8(3, 2, px.data(), nullptr);
  // The upper-case extension must be recognised as a picture just as the lower-case one is.
  const std::string path = dir.Write("Pic.PCX", std::string(pcx.begin(), pcx.end()));
  ArchivePtr a(SprArchiveLoad(path.c_str()));
  ASSERT_TRUE(a);
  // For a lone picture the archive's data block and the image's data are one and the same
  // allocation.
  EXPECT_EQ(a->dataBlock, SprArchiveFindImage(a.get(), 0, 0)->data);
  EXPECT_EQ(a->version, 0u);
  // The same picture under an archive name is no archive.
  const std::string sff = dir.Write("pic.sff", std::string(pcx.begin(), pcx.end()));
  // The bytes are those that loaded a moment ago, so the name decides which reader is used.
  EXPECT_EQ(SprArchiveLoad(sff.c_str()), nullptr);
}

TEST(SprLoad, ArchiveInsideALargerStream) {
  // Offsets count from where the archive starts, and the stream goes back there.
  DecodePool pool;
  const auto pals = SprModelPalettes();
  const auto model = SprModelImages(kSprRaw, false);
  // Image 1 has its own data, so it can be selected from version 1 as well, where a linked image
  // would be left out.
  const int pick[] = {(int)model[1].group, (int)model[1].number, -1, 0};
  for (const Bytes &file : {SprWriteV1(model, pals), SprWriteV2(SprModelImages(kSprRle5, true), pals)}) {
    // The filler is not zero, so an offset wrongly counted from the start of the stream lands 100
    // bytes early, on wrong data.
    Bytes b(100 + file.size(), 0xEE);
    std::copy(file.begin(), file.end(), b.begin() + 100);
    KFstream *s = KFstreamOpenMemory(b.data(), b.size());
    ASSERT_EQ(KFstreamSeek(s, 100, 0), 0);
    ArchivePtr all(SprArchiveRead(s));
    EXPECT_EQ(KFstreamTell(s), 100);
    // Reads the same archive again without a seek, which works only because the full read went
    // back to 100.
    ArchivePtr chosen(SprArchiveReadSelected(s, pick));
    EXPECT_EQ(KFstreamTell(s), 100);
    KFstreamClose(s);
    ASSERT_TRUE(all && chosen);
    EXPECT_EQ(Look(all.get(), model[2].group, model[2].number), Expected(model[2], model, pals));
    EXPECT_EQ(Look(chosen.get(), model[1].group, model[1].number), Expected(model[1], model, pals));
  }
}
