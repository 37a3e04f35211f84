/*
 * Checks who owns what when sprite archives are shared, cleared and freed, and that lookups with
 * bad keys or slots fail with null or 0. MakeArchive builds an archive that owns its pixels and
 * colours; a shared copy uses the same images table but has palette records of its own that borrow
 * the first archive's colours. The share count sits on that first archive and blocks freeing or
 * clearing it while copies remain, so copies have to go before their parent. The last test covers
 * row offsets and needs no archive.
 */
#include "lib/gfx/gfx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// An unshared archive owning everything: images (group 1, number i) of 4x3
// raw pixels, palettes (0, i) of 256 colours, plus palette (0, 9) of 16.
SprArchive *MakeArchive(int images = 2, int palettes = 2) {
  SprArchive *a = SprArchiveCreate(images, palettes);
  EXPECT_TRUE(a);
  PalColour colours[256];
  for (int p = 0; p < palettes; p++) {
    // Red is the index plus the palette number, wrapped to a byte, so two palettes can be told
    // apart: entry 5 is 5 in palette 0 and 6 in palette 1. The array is refilled on each pass, so
    // these values hold later only if each record has its own colours.
    for (int i = 0; i < 256; i++) colours[i] = {(uint8_t)(i + p), (uint8_t)i, (uint8_t)i, 0};
    PalRecord pal;
    EXPECT_TRUE(PalInit(&pal, 256, colours, 1));
    EXPECT_TRUE(SprArchiveAddPal(a, &pal, 0, p));
  }
  PalRecord small;
  EXPECT_TRUE(PalInit(&small, 16, colours, 1));
  // Added last, so with the default counts it sits in slot 2, one beyond the number of palettes
  // asked for at creation.
  EXPECT_TRUE(SprArchiveAddPal(a, &small, 0, 9));
  for (int i = 0; i < images; i++) {
    SprImage img{};
    img.width = 4;
    img.height = 3;
    img.bitsPerPixel = 8;
    img.colourCount = 256;
    img.ownsData = 1;
    img.dataLength = 12;
    img.data = std::calloc(12, 1);
    img.palSlot = -1;
    EXPECT_EQ(SprImageBuildRows(&img), 3);
    // The colour counts of image and palette must match for the binding to succeed, so colourCount
    // is set before this. It turns palSlot from -1 into the slot of palette (0, 0).
    EXPECT_TRUE(SprImageSetPal(a, 0, 0, &img));
    EXPECT_TRUE(SprArchiveAddImage(a, &img, 1, i));
  }
  return a;
}

}  // namespace

TEST(SprArchive, ShareCountsGuardFreeAndClear) {
  EXPECT_EQ(SprArchiveFree(nullptr), 1);
  EXPECT_EQ(SprArchiveClear(nullptr), 1);
  SprArchive *a = MakeArchive();
  SprArchive *c1 = SprArchiveShare(a);
  ASSERT_TRUE(c1);
  SprArchive *c2 = SprArchiveShare(c1);  // a copy of a copy shares the first archive
  ASSERT_TRUE(c2);
  EXPECT_EQ(c2->parent, a);
  EXPECT_EQ(a->shareCount, 2);
  EXPECT_EQ(c1->images, a->images);

  // With two copies alive both calls return 0 and change nothing, as the lookup that follows
  // shows. Freeing c1 and clearing c2 then take the count from 2 to 0, after which the last free
  // succeeds.
  EXPECT_EQ(SprArchiveFree(a), 0);
  EXPECT_EQ(SprArchiveClear(a), 0);
  EXPECT_TRUE(SprArchiveFindImage(a, 1, 1));
  EXPECT_EQ(SprArchiveFree(c1), 1);
  EXPECT_EQ(SprArchiveClear(c2), 1);  // an emptied copy lets go of its parent
  EXPECT_EQ(c2->parent, nullptr);
  EXPECT_EQ(a->shareCount, 0);
  // Clearing emptied the copy but did not free the archive itself, so it still needs its own free.
  EXPECT_EQ(SprArchiveFree(c2), 1);
  EXPECT_EQ(SprArchiveFree(a), 1);
}

TEST(SprArchive, CopiesWearTheirOwnPalettes) {
  SprArchive *a = MakeArchive();
  SprArchive *c = SprArchiveShare(a);
  SprArchive *d = SprArchiveShare(a);
  ASSERT_TRUE(c && d);
  EXPECT_EQ(SprArchiveRemapPal(a, 0, 0, 0, 1), 0);  // unshared
  EXPECT_EQ(SprArchiveRemapPal(c, 0, 0, 0, 9), 0);  // 256 against 16 colours
  EXPECT_EQ(SprArchiveRemapPal(c, 0, 0, 7, 7), 0);  // missing key
  EXPECT_EQ(SprArchiveFindPal(c, 0, 0)->colours, SprArchiveFindPal(a, 0, 0)->colours);
  EXPECT_EQ(SprArchiveRemapPal(c, 0, 0, 0, 1), 1);
  // Remapping redirects the colours pointer in the copy's record and copies no colours, which is
  // why pointers are compared. The parent and the other copy keep theirs.
  EXPECT_EQ(SprArchiveFindPal(c, 0, 0)->colours, SprArchiveFindPal(a, 0, 1)->colours);
  EXPECT_EQ(SprArchiveFindPal(a, 0, 0)->colours[0].r, 0);
  EXPECT_EQ(SprArchiveFindPal(d, 0, 0)->colours, SprArchiveFindPal(a, 0, 0)->colours);
  PalScaleMul(SprArchiveFindPal(c, 0, 1), 128, 128, 128);
  // The effect belongs to the record and not to the shared colours: scaling the copy by 128 leaves
  // the parent's multiplier at 256.
  EXPECT_EQ(SprArchiveFindPal(a, 0, 1)->ownEffect.mulR, 256);
  // The copies own no colours: freeing them frees none of the parent's.
  EXPECT_EQ(SprArchiveFindPal(c, 0, 1)->ownsColours, 0);
  EXPECT_EQ(SprArchiveFree(c), 1);
  EXPECT_EQ(SprArchiveFree(d), 1);
  EXPECT_EQ(SprArchiveFindPal(a, 0, 1)->colours[5].r, 6);
  EXPECT_EQ(SprArchiveFree(a), 1);
}

TEST(SprArchive, ShareIntoRefusesItselfAndKeepsCounts) {
  SprArchive *a = MakeArchive();
  SprArchive *b = MakeArchive(1, 1);
  SprArchive *c = SprArchiveShare(a);
  // Into itself, or into the source's own parent: refused, nothing changed.
  EXPECT_EQ(SprArchiveShareInto(c, c), nullptr);
  EXPECT_EQ(SprArchiveShareInto(a, c), nullptr);
  EXPECT_EQ(SprArchiveShareInto(a, a), nullptr);
  EXPECT_EQ(a->shareCount, 1);
  EXPECT_EQ(c->parent, a);
  EXPECT_TRUE(SprArchiveFindImage(a, 1, 0));

  // c lets go of a and becomes a copy of b; an archive without a palettes
  // table gets one.
  EXPECT_EQ(SprArchiveShareInto(c, b), c);
  EXPECT_EQ(a->shareCount, 0);
  EXPECT_EQ(b->shareCount, 1);
  EXPECT_TRUE(SprArchiveFindPal(c, 0, 9));
  SprArchive *e = SprArchiveCreate(0, 0);
  EXPECT_EQ(SprArchiveShareInto(e, c), e);
  // Sharing from a copy attaches to the archive behind it, so e hangs on b and not on c, and b's
  // count goes to 2.
  EXPECT_EQ(e->parent, b);
  EXPECT_EQ(b->shareCount, 2);
  EXPECT_EQ(SprArchiveFindPal(e, 0, 9)->ownsColours, 0);
  EXPECT_EQ(SprArchiveShareInto(b, a), nullptr);  // b has copies of its own
  // The order matters: c and e come before b, whose free would return 0 while they still count as
  // its copies.
  for (SprArchive *x : {c, e, a, b}) EXPECT_EQ(SprArchiveFree(x), 1);
}

TEST(SprArchive, ClearLeavesReusableArchive) {
  SprArchive *a = MakeArchive();
  // Clearing drops the contents but keeps the archive and its two tables, so counts can be read
  // and new entries added without creating it again.
  ASSERT_EQ(SprArchiveClear(a), 1);
  EXPECT_EQ(a->images->count, 0);
  EXPECT_EQ(a->palettes->count, 0);
  EXPECT_EQ(a->dataBlock, nullptr);
  EXPECT_EQ(SprArchiveFindImage(a, 1, 0), nullptr);
  PalColour colours[256] = {};
  PalRecord pal;
  ASSERT_TRUE(PalInit(&pal, 256, colours, 1));
  EXPECT_TRUE(SprArchiveAddPal(a, &pal, 3, 3));
  SprImage img{};
  img.width = img.height = 1;
  img.palSlot = -1;
  EXPECT_TRUE(SprArchiveAddImage(a, &img, 5, 5));
  EXPECT_TRUE(SprArchiveFindImage(a, 5, 5));
  EXPECT_TRUE(SprArchiveFindPal(a, 3, 3));
  EXPECT_EQ(SprArchiveFree(a), 1);
}

TEST(SprArchive, LookupsAndBindingsNeverReachOutside) {
  SprArchive *empty = SprArchiveCreate(0, 0);
  EXPECT_EQ(SprArchiveFindImage(empty, 0, 0), nullptr);
  EXPECT_EQ(SprArchiveFindPal(empty, 0, 0), nullptr);
  EXPECT_EQ(SprArchiveGetPal(empty, 0), nullptr);
  EXPECT_EQ(SprImageGetPixels(empty, 0), nullptr);
  SprArchiveFree(empty);

  SprArchive *a = MakeArchive();
  SprImage *img = SprArchiveFindImage(a, 1, 0);
  EXPECT_EQ(SprImageSetPal(a, 0, 9, img), 0);  // 16 colours on a 256-colour image
  // The failed binding leaves the earlier slot in place, so the image can still be drawn with
  // palette (0, 0).
  EXPECT_EQ(img->palSlot, 0);
  EXPECT_EQ(SprImageSetPal(a, 4, 4, img), 0);
  // A palette slot that is no used slot gives no palette: the image is not drawn.
  for (int slot : {-1, 3, 1000, INT32_MIN}) EXPECT_EQ(SprArchiveGetPal(a, slot), nullptr) << slot;
  EXPECT_TRUE(SprArchiveGetPal(a, 2));
  // Two images fill slots 0 and 1, so 2 is the first slot past the end.
  for (int slot : {-1, 2, 99}) EXPECT_EQ(SprImageGetPixels(a, slot), nullptr) << slot;
  EXPECT_EQ(SprImageGetPixels(a, 1), SprArchiveFindImage(a, 1, 1)->data);
  SprArchiveFree(a);
}

TEST(SprArchive, RowTables) {
  struct Case {
    int width, height, bpp, result;
    // The offset of the last row is (height - 1) times the bytes in a row: 2 * 5 = 10 at 8 bits
    // and 2 * 10 = 20 at 16. At 4 bits it is again 10, so such rows are counted at one byte per
    // pixel and not packed in pairs. A zero height or negative width gives 0.
    uint32_t lastRow;
  } cases[] = {{5, 3, 8, 3, 10}, {5, 3, 16, 3, 20}, {5, 3, 4, 3, 10}, {7, 0, 8, 0, 0}, {-1, 2, 8, 0, 0}};
  for (const Case &c : cases) {
    SprImage img{};
    img.width = c.width;
    img.height = c.height;
    img.bitsPerPixel = c.bpp;
    EXPECT_EQ(SprImageBuildRows(&img), c.result) << c.width << "x" << c.height;
    if (c.height > 0 && c.result) {
      EXPECT_EQ(img.rowTable[c.height - 1], c.lastRow);
      // A second build is refused, so the table already held is neither replaced nor lost.
      EXPECT_EQ(SprImageBuildRows(&img), 0);  // already has one
    }
    SprImageRelease(&img);
    EXPECT_EQ(img.rowTable, nullptr);
  }
}
