// After-images: the pool of trails, the per-tick recording of a player's or a
// projectile's shown image into a trail's ring of frames, and the queuing of
// every frameGap-th kept frame into the priority sprite layer behind its
// owner, each through a palette of its own that grows darker and more tinted
// with each step back in time.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players_local.h"

// The pool: a table of trails keyed (0, index), every record made at start-up.
struct AfterImagePool {
  Table *records;
};

// ============================================================================
// Records and the pool
// ============================================================================

int AfterImageInit(AfterImage *record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  auto *frames = (AfterImageFrame *)UtilCalloc(kAfterImageFrames, sizeof(AfterImageFrame));
  if (!frames) return 0;
  for (int i = 0; i < kAfterImageFrames; i++) {
    AfterImageFrame &f = frames[i];
    f.imageSlot = -1;
    PalInit(&f.pal, 256, f.colors, 0);
  }
  record->frames = frames;
  record->capacity = kAfterImageFrames;
  return 1;
}

void AfterImageFree(AfterImage *record) {
  if (!record) return;
  free(record->frames);
  std::memset(record, 0, sizeof *record);
}

AfterImagePool *AfterImagePoolCreate(int trailCount) {
  trailCount = std::max(trailCount, 1);
  auto *pool = (AfterImagePool *)UtilCalloc(1, sizeof(AfterImagePool));
  if (!pool) return nullptr;
  pool->records = TableCreate(trailCount, sizeof(AfterImage));
  if (!pool->records) {
    free(pool);
    return nullptr;
  }
  for (int i = 0; i < trailCount; i++) {
    AfterImage record;
    // The frames are on the heap, so the table's copy keeps the palettes'
    // pointers into them valid.
    if (!AfterImageInit(&record) || TableAdd(pool->records, &record, 0, i) < 0) {
      AfterImageFree(&record);
      AfterImagePoolFree(pool);
      return nullptr;
    }
  }
  return pool;
}

void AfterImagePoolFree(AfterImagePool *pool) {
  if (!pool) return;
  for (auto [slot, record] : TableUsed<AfterImage>(pool->records)) AfterImageFree(record);
  TableFree(pool->records);
  free(pool);
}

AfterImage *AfterImageTakeFree(AfterImagePool *pool) {
  if (!pool) return nullptr;
  for (auto [slot, record] : TableUsed<AfterImage>(pool->records))
    if (!record->source) return record;
  return nullptr;
}

void AfterImageRelease(AfterImage *record) {
  if (!record) return;
  record->source = nullptr;
  record->recording = 0;
}

void AfterImagePoolStopAll(AfterImagePool *pool) {
  if (!pool) return;
  for (auto [slot, record] : TableUsed<AfterImage>(pool->records)) record->recording = 0;
}

// ============================================================================
// Recording
// ============================================================================

int AfterImageRecord(AfterImage *record, int flip, float x, float y, float scaleX, float scaleY, float angle,
                     int advance) {
  AfterImage *r = record;
  if (!r || !r->recording || !r->source || !r->frames) return 0;
  const int length = std::clamp(r->length, 1, r->capacity);
  const int timeGap = std::max(r->timeGap, 1);
  const int64_t tick = (int64_t)r->counter + 1;
  // Recording goes on for length x timeGap ticks after time, so that the trail empties.
  if (r->time != -1 && tick >= (int64_t)r->time + (int64_t)timeGap * length) {
    r->recording = 0;
    return 0;
  }
  if (r->counter % timeGap == 0) {
    AfterImageFrame &f = r->frames[std::clamp(r->next, 0, length - 1)];
    const AnimInst *source = r->source;
    const AnimElem *elem = source->currentElem;
    const float h = (flip & kAnimFlipH) ? -1.0f : 1.0f;
    const float v = (flip & kAnimFlipV) ? -1.0f : 1.0f;
    f.imageSlot = source->imageSlot;
    f.flip = ((elem ? elem->flags : 0) & (kAnimFlipH | kAnimFlipV)) ^ flip;
    f.x = x + h * (float)(elem ? elem->x : 0) * scaleX;
    f.y = y + v * (float)(elem ? elem->y : 0) * scaleY;
    f.scaleX = scaleX;
    f.scaleY = scaleY;
    f.priority = source->priority;
    f.angle = h * angle;
    if (r->time != -1 && tick >= r->time) f.imageSlot = -1;
    r->next = (r->next + 1) % length;
    if (r->next == r->oldest) r->oldest = (r->oldest + 1) % length;
  }
  if (advance) r->counter++;
  return 1;
}

void AfterImageRecordPlayer(Player *player) {
  if (!player || !player->AfterImage) return;
  const Player *p = player;
  const float c = PlayerCoordScale(p);
  const float sx = p->ScreenScale * p->Const[kConstSizeXScale].f * c * p->DrawScaleX;
  const float sy = p->ScreenScale * p->Const[kConstSizeYScale].f * c * p->DrawScaleY;
  const int flip = p->Facing != 1 ? kAnimFlipH : 0;
  const float angle = p->AngleDrawOn ? p->Angle : 0.0f;
  if (!AfterImageRecord(p->AfterImage, flip, p->ScreenX + CameraGetX(), p->ScreenY + CameraGetY(), sx, sy, angle,
                        p->HitPauseTime == 0)) {
    AfterImageRelease(player->AfterImage);
    player->AfterImage = nullptr;
  }
}

void AfterImageRecordProj(Projectile *projectile) {
  Projectile *pr = projectile;
  if (!pr || !pr->afterImage || pr->frozen) return;
  const int flip = pr->facing != 1 ? kAnimFlipH : 0;
  if (!AfterImageRecord(pr->afterImage, flip, pr->screenX + CameraGetX(), pr->screenY + CameraGetY(),
                        pr->scaleX * pr->drawScale, pr->scaleY * pr->drawScale, 0.0f, pr->hitPause == 0)) {
    AfterImageRelease(pr->afterImage);
    pr->afterImage = nullptr;
  }
}

void AfterImageRecordProjs(ProjList *list) {
  if (!list) return;
  for (auto [slot, projectile] : TableUsed<Projectile>(list->table)) AfterImageRecordProj(projectile);
}

// ============================================================================
// Drawing
// ============================================================================

namespace {

// The palette an image draws with in the archive, or null when it has none
// of its own (fewer than 2 colours or no palette slot).
const PalRecord *ImagePalette(SprArchive *archive, int imageSlot) {
  const SprImage *image = SprArchiveImage(archive, imageSlot);
  if (!image || image->colourCount < 2 || image->palSlot < 0) return nullptr;
  const PalRecord *pal = TableGet<PalRecord>(archive->palettes, image->palSlot);
  return pal && pal->colours && pal->colourCount >= 2 ? pal : nullptr;
}

// The first drawn frame's colours: the image's palette through the trail's
// colour amount, inversion, brightness, contrast and after-brightness.
void BuildFirstColours(const AfterImage &r, const PalRecord &source, AfterImageFrame &f) {
  const int last = std::min(source.colourCount, 256) - 1;
  PalColour *out = f.colors;
  PalColoursGrey(source.colours, 1, last, out, r.palColor);
  if (r.palInvertAll) PalColoursInvert(out, 1, last, out);
  PalColoursAdd(out, 1, last, out, r.palBright[0], r.palBright[1], r.palBright[2]);
  PalColoursMul(out, 1, last, out, r.palContrast[0], r.palContrast[1], r.palContrast[2]);
  PalColoursAdd(out, 1, last, out, r.palPostBright[0], r.palPostBright[1], r.palPostBright[2]);
}

}  // namespace

void AfterImageDraw(AfterImage *record, int xOffset, int yOffset, int priority) {
  AfterImage *r = record;
  if (!r || !r->recording || !r->source || !r->frames || r->next == r->oldest) return;
  SprArchive *archive = r->source->archive;
  const int length = std::clamp(r->length, 1, r->capacity);
  const int frameGap = std::max(r->frameGap, 1);
  const int kept = ((r->next - r->oldest) % length + length) % length;
  float factor[3] = {256.0f, 256.0f, 256.0f};
  PalColour *firstColours = nullptr;
  int k = 0;
  // From the newest kept frame back to the oldest, every frameGap-th (the
  // steps counted in 64 bits: a gap may be as wide as the int range).
  for (int64_t back = 1; back <= kept; back += frameGap) {
    AfterImageFrame &f = r->frames[(((int64_t)r->next - back) % length + length) % length];
    if (f.imageSlot < 0) continue;
    const PalRecord *imagePal = ImagePalette(archive, f.imageSlot);
    if (!imagePal) continue;
    PalRecord &pal = f.pal;
    PalResetEffect(&pal);
    if (k == 0) {
      BuildFirstColours(*r, *imagePal, f);
      pal.colours = f.colors;
      firstColours = f.colors;
    } else {
      for (int c = 0; c < 3; c++) factor[c] *= r->palMul[c];
      pal.colours = firstColours;
      if (r->palAdd[0] || r->palAdd[1] || r->palAdd[2]) {
        pal.ownEffect.addR = UtilClampToInt(pal.ownEffect.addR + (int64_t)r->palAdd[0] * k);
        pal.ownEffect.addG = UtilClampToInt(pal.ownEffect.addG + (int64_t)r->palAdd[1] * k);
        pal.ownEffect.addB = UtilClampToInt(pal.ownEffect.addB + (int64_t)r->palAdd[2] * k);
        pal.flags = (pal.flags & ~(uint32_t)kPalIdentity) | kPalTouched;
      }
      PalScaleMul(&pal, UtilTruncToInt(factor[0]), UtilTruncToInt(factor[1]), UtilTruncToInt(factor[2]));
    }
    // The colours under every frame's table may have changed since its last build.
    pal.flags |= kPalRebuild;

    SprLayerReq req{};
    req.priority = UtilClampToInt((int64_t)std::min(f.priority, priority) - 1 - k);
    req.archive = archive;
    req.imageSlot = f.imageSlot;
    req.palOverride = &pal;
    req.x = UtilTruncToInt(f.x + (float)xOffset);
    req.y = UtilTruncToInt(f.y + (float)yOffset);
    req.flips = f.flip;
    req.trans = r->trans;
    req.alphaSrc = r->alphaSrc;
    req.alphaDst = r->alphaDst;
    req.scaleX = f.scaleX;
    req.scaleY = f.scaleY;
    if (f.angle != 0.0f) {
      req.kind = kSprLayerRotated;
      req.angle = f.angle;
    } else if (f.scaleX == 1.0f && f.scaleY == 1.0f) {
      req.kind = kSprLayerPlain;
    } else {
      req.kind = kSprLayerScaled;
    }
    SprLayerAdd(r->source->layer, &req);
    k++;
  }
}

void AfterImageDrawProjs(ProjList *list) {
  if (!list) return;
  const int dx = UtilClampToInt(-(int64_t)UtilRoundToInt(CameraGetX()));
  const int dy = UtilClampToInt(-(int64_t)UtilRoundToInt(CameraGetY()));
  for (auto [slot, projectile] : TableUsed<Projectile>(list->table))
    AfterImageDraw(projectile->afterImage, dx, dy, projectile->sprPriority);
}
