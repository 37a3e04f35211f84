// Sprite archives: the image and palette lists, shared copies that wear their
// own palettes over one set of images, and the ownership rules between them.
#include "lib/gfx/gfx.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

// Run on a share's palette list straight after it is filled from the source's. The records still
// point at the source's colour arrays, and a flag left set would make DropPalettes free an array
// that has another owner.
void ClearOwnsColours(Table *palettes) {
  for (auto [slot, pal] : TableUsed<PalRecord>(palettes)) pal->ownsColours = 0;
}

// Frees the palettes' own colour arrays and clears the colour fields.
void DropPalettes(Table *palettes) {
  for (auto [slot, pal] : TableUsed<PalRecord>(palettes)) {
    // Borrowed arrays are only forgotten here. The records themselves stay in the table, so
    // callers follow up with TableFree or TableClear.
    if (pal->ownsColours && pal->colours) std::free(pal->colours);
    pal->ownsColours = 0;
    pal->colours = nullptr;
  }
}

void ReleaseImages(Table *images) {
  for (auto [slot, image] : TableUsed<SprImage>(images)) SprImageRelease(image);
}

// The list is created on the first add, which is why an archive may start with null tables. Slot 0
// is a valid result of the add, hence the test against >= 0.
int AddItem(Table **table, int itemSize, const void *item, int group, int number) {
  if (!*table) {
    *table = TableCreate(1, itemSize);
    if (!*table) return 0;
  }
  return TableAddGrow(*table, item, group, number) >= 0;
}

// One step up is enough: both sharing functions store the root as parent, never another share.
SprArchive *RootOf(SprArchive *archive) { return archive->parent ? archive->parent : archive; }

}  // namespace

SprArchive *SprArchiveCreate(int imageCapacity, int palCapacity) {
  auto *a = (SprArchive *)UtilCalloc(1, sizeof(SprArchive));
  if (!a) return nullptr;
  if (imageCapacity > 0 && !(a->images = TableCreate(imageCapacity, sizeof(SprImage)))) {
    std::free(a);
    return nullptr;
  }
  if (palCapacity > 0 && !(a->palettes = TableCreate(palCapacity, sizeof(PalRecord)))) {
    TableFree(a->images);
    std::free(a);
    return nullptr;
  }
  return a;
}

// The struct copy lends the source's images and data block to the new archive, which gets only a
// palette list of its own. Sharing a share counts on the root: with root R, share A and B made
// from A, R's count is 2 and A's stays 0.
SprArchive *SprArchiveShare(SprArchive *source) {
  if (!source) return nullptr;
  auto *c = (SprArchive *)UtilCalloc(1, sizeof(SprArchive));
  if (!c) return nullptr;
  *c = *source;
  c->parent = RootOf(source);
  c->palettes = nullptr;
  // The copied count belongs to the source; kept, it would make SprArchiveFree refuse this share.
  c->shareCount = 0;
  if (source->palettes) {
    c->palettes = TableClone(source->palettes);
    if (!c->palettes) {
      std::free(c);
      return nullptr;
    }
    ClearOwnsColours(c->palettes);
  }
  // Counted last, so that a failed share leaves the root's count as it was.
  c->parent->shareCount++;
  return c;
}

SprArchive *SprArchiveShareInto(SprArchive *dest, SprArchive *source) {
  if (!dest || !source || dest->shareCount > 0) return nullptr;
  SprArchive *root = RootOf(source);
  // Emptying dest would pull the images out from under the source.
  if (dest == source || dest == root) return nullptr;
  // This also gives back dest's count on a former parent. From here on a failure leaves dest
  // emptied.
  if (!SprArchiveClear(dest)) return nullptr;
  // Still set only when dest was a root, since clearing a share nulls it. The struct copy below
  // would lose the emptied table.
  if (dest->images) {
    TableFree(dest->images);
    dest->images = nullptr;
  }
  Table *kept = dest->palettes;
  *dest = *source;
  dest->parent = root;
  dest->palettes = kept;
  dest->shareCount = 0;
  if (source->palettes) {
    if (!dest->palettes) dest->palettes = TableCreate(source->palettes->capacity, sizeof(PalRecord));
    if (!dest->palettes || !TableCopy(dest->palettes, source->palettes)) {
      // Leave dest an empty archive of its own: no parent, nothing counted.
      dest->parent = nullptr;
      // Without a parent, SprArchiveFree would take these borrowed pointers for dest's own and
      // free the root's images and data.
      dest->images = nullptr;
      dest->dataBlock = nullptr;
      TableClear(dest->palettes);
      return nullptr;
    }
    ClearOwnsColours(dest->palettes);
  }
  root->shareCount++;
  return dest;
}

int SprArchiveAddImage(SprArchive *archive, const SprImage *image, int group, int number) {
  return archive && AddItem(&archive->images, sizeof(SprImage), image, group, number);
}

int SprArchiveAddPal(SprArchive *archive, const PalRecord *pal, int group, int number) {
  return archive && AddItem(&archive->palettes, sizeof(PalRecord), pal, group, number);
}

// Returns 0 and frees nothing while shares are counted, so a root with two shares can go only
// after both have.
int SprArchiveFree(SprArchive *archive) {
  if (!archive) return 1;
  if (archive->shareCount > 0) return 0;
  if (archive->palettes) {
    DropPalettes(archive->palettes);
    TableFree(archive->palettes);
  }
  if (!archive->parent) {
    ReleaseImages(archive->images);
    TableFree(archive->images);
    std::free(archive->dataBlock);
  } else {
    archive->parent->shareCount--;
  }
  std::free(archive);
  return 1;
}

// Unlike SprArchiveFree, this keeps the struct and the emptied palette table for reuse. A share
// loses its borrowed images and comes out with no parent.
int SprArchiveClear(SprArchive *archive) {
  if (!archive) return 1;
  if (archive->shareCount > 0) return 0;
  DropPalettes(archive->palettes);
  TableClear(archive->palettes);
  if (!archive->parent) {
    ReleaseImages(archive->images);
    TableClear(archive->images);
    std::free(archive->dataBlock);
  } else {
    archive->images = nullptr;
  }
  archive->dataBlock = nullptr;
  if (archive->parent) {
    archive->parent->shareCount--;
    archive->parent = nullptr;
  }
  return 1;
}

SprImage *SprArchiveFindImage(SprArchive *archive, int group, int number) {
  if (!archive || !archive->images) return nullptr;
  return (SprImage *)TableFindItem(archive->images, group, number);
}

PalRecord *SprArchiveFindPal(SprArchive *archive, int group, int number) {
  if (!archive || !archive->palettes) return nullptr;
  return (PalRecord *)TableFindItem(archive->palettes, group, number);
}

// Takes a slot, not a group and number, and calls PalRefresh before handing the palette out, which
// SprArchiveFindPal does not.
PalRecord *SprArchiveGetPal(SprArchive *archive, int slot) {
  PalRecord *pal = archive ? TableGet<PalRecord>(archive->palettes, slot) : nullptr;
  if (!pal || !pal->colours) return nullptr;
  PalRefresh(pal);
  return pal;
}

int SprArchiveCopyParentPal(SprArchive *archive, int destSlot, int srcSlot) {
  if (!archive || !archive->parent) return 0;
  PalRecord *dst = TableGet<PalRecord>(archive->palettes, destSlot);
  const PalRecord *src = TableGet<PalRecord>(archive->parent->palettes, srcSlot);
  if (!dst || !src || src->colourCount != dst->colourCount) return 0;
  std::memcpy(dst, src, sizeof *dst);
  // The copied record points at the parent's colours, which must keep their one owner.
  dst->ownsColours = 0;
  return 1;
}

int SprArchiveRemapPal(SprArchive *archive, int destGroup, int destNumber, int srcGroup, int srcNumber) {
  if (!archive || !archive->parent || !archive->palettes) return 0;
  const int d = TableFind(archive->palettes, destGroup, destNumber);
  if (d < 0) return 0;
  const int s = TableFind(archive->palettes, srcGroup, srcNumber);
  if (s < 0) return 0;
  // Slot s was found in the share's own list but is read in the parent's, so both lists must
  // number their slots alike. Reading from the parent means an earlier remap of s does not carry
  // over.
  return SprArchiveCopyParentPal(archive, d, s);
}

void SprImageRelease(SprImage *image) {
  if (!image) return;
  // Only compressed data is ever a cache key.
  if (image->data && image->storageKind >= kSprRle8 && image->storageKind <= kSprLz5) SprCacheDrop(image->data);
  // The cache is keyed by the data's address, so the entry has to go before the memory is freed
  // and that address can be reused.
  if (image->ownsData && image->data) {
    if (image->storageKind == kSprSurface)
      SDL_FreeSurface((SDL_Surface *)image->data);
    else
      std::free(image->data);
  }
  if (image->ownsRowTable && image->rowTable) std::free(image->rowTable);
  // With pointers and flags zeroed, a second release finds nothing to free.
  std::memset(image, 0, sizeof *image);
}

// Returns the row count, so an image of height 0 gives 0 although its table was built.
int SprImageBuildRows(SprImage *image) {
  if (!image || image->rowTable || image->height < 0 || image->width < 0) return 0;
  // Rounded up to whole bytes: 8 bits give 1, 15 give 2.
  const int64_t bytesPerPixel = (image->bitsPerPixel + 7) / 8;
  const int64_t rowBytes = (int64_t)image->width * bytesPerPixel;
  // The last row's offset must fit 32 bits. At 65536 bytes a row, 65536 rows end at offset
  // 4294901760 and pass; one more row reaches 4294967296 and is refused.
  if (image->height > 0 && rowBytes * (image->height - 1) > (int64_t)UINT32_MAX) return 0;
  auto *rows = (uint32_t *)UtilCalloc(image->height > 0 ? (size_t)image->height : 1, sizeof(uint32_t));
  if (!rows) return 0;
  for (int r = 0; r < image->height; r++) rows[r] = (uint32_t)(rowBytes * r);
  image->rowTable = rows;
  image->ownsRowTable = 1;
  return image->height;
}

int SprImageSetPal(SprArchive *archive, int group, int number, SprImage *image) {
  if (!archive || !archive->palettes || !image) return 0;
  const int slot = TableFind(archive->palettes, group, number);
  if (slot < 0) return 0;
  if (((PalRecord *)TableItem(archive->palettes, slot))->colourCount != image->colourCount) return 0;
  // A slot number rather than a pointer lets one image be drawn with the palette each share holds
  // in that slot.
  image->palSlot = slot;
  return 1;
}
