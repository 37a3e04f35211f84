// Priority sprite layer: draws collected during a frame, drawn afterwards in
// the order of their priorities.
#include <cstdlib>
#include <cstring>

#include "lib/anim/anim.h"

// Requests sit in a table while a separate index array holds their slots in ascending priority, so
// keeping the order moves only integers. Adding inserts a slot at its place, drawing walks the
// array from the lowest priority up, and resetting empties the table. Drawing removes nothing, so
// without a reset the same requests are drawn again.
SprLayer *SprLayerCreate(int capacity) {
  if (capacity < 0) capacity = 0;
  SprLayer *layer = (SprLayer *)UtilCalloc(1, sizeof(SprLayer));
  if (!layer) return nullptr;
  layer->requests = TableCreate(capacity, sizeof(SprLayerReq));
  if (!layer->requests) {
    LibErrorSet("Out of memory.");
    std::free(layer);
    return nullptr;
  }
  // At least one element, since a zero-size allocation may give null and look like a failure.
  layer->order = (int32_t *)UtilCalloc((size_t)(capacity > 0 ? capacity : 1), sizeof(int32_t));
  if (!layer->order) {
    TableFree(layer->requests);
    std::free(layer);
    return nullptr;
  }
  return layer;
}

void SprLayerFree(SprLayer *layer) {
  if (!layer) return;
  TableFree(layer->requests);
  std::free(layer->order);
  std::free(layer);
}

int SprLayerAdd(SprLayer *layer, const SprLayerReq *req) {
  if (!layer || !req) return 0;
  Table *t = layer->requests;
  const int slot = TableAdd(t, req, 0, req->priority);
  if (slot < 0) return 0;
  const int n = t->count - 1;
  // Stops at the first entry not below the new priority, so a request goes before older equals and
  // is drawn beneath them: adding 3 to 1, 3, 5 gives i = 1 and shifts two entries.
  int i = 0;
  while (i < n && t->slots[layer->order[i]].key2 < req->priority) i++;
  if (i < n) std::memmove(layer->order + i + 1, layer->order + i, (size_t)(n - i) * sizeof(int32_t));
  layer->order[i] = slot;
  return 1;
}

void SprLayerDrawReq(const SprLayerReq *req) {
  if (!req || !req->archive) return;
  SprArchive *archive = req->archive;
  // The override is set on the archive itself, so it must be put back or later draws from that
  // archive would keep this palette.
  PalRecord *saved = archive->palOverride;
  if (req->palOverride) archive->palOverride = req->palOverride;
  // Scaled and rotated draws take a flip as a negative scale; the plain draw takes the flags.
  const float sx = (req->flips & kAnimFlipH) ? -req->scaleX : req->scaleX;
  const float sy = (req->flips & kAnimFlipV) ? -req->scaleY : req->scaleY;
  switch (req->kind) {
    case kSprLayerPlain:
      AnimBlitSprite(archive, req->imageSlot, req->x, req->y, req->flips, req->trans, req->alphaSrc, req->alphaDst);
      break;
    case kSprLayerScaled:
      AnimBlitSpriteScaled(archive, req->imageSlot, req->x, req->y, sx, sy, req->trans, req->alphaSrc,
                           req->alphaDst);
      break;
    case kSprLayerRotated:
      AnimBlitSpriteRotated(archive, req->imageSlot, req->x, req->y, req->angle, sx, sy, 1.0f, 1.0f, req->trans,
                            req->alphaSrc, req->alphaDst);
      break;
    default:
      break;
  }
  if (req->palOverride) archive->palOverride = saved;
}

// The order array keeps its old slots, as only entries below the table's count are read.
void SprLayerReset(SprLayer *layer) {
  if (layer) TableClear(layer->requests);
}

// Archive and palette pointers are followed at this point, so both must stay alive until then.
void SprLayerDraw(SprLayer *layer) {
  if (!layer || !layer->requests) return;
  Table *t = layer->requests;
  for (int i = 0; i < t->count; i++) SprLayerDrawReq((const SprLayerReq *)TableItem(t, layer->order[i]));
}
