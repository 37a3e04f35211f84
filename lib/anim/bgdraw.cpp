// Background update and drawing: stepping and resetting a set, positioning its
// layers for the camera, and drawing them plain, tiled and through windows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/anim/anim.h"
#include "lib/anim/bgtext.h"
// The blitter's own placement of a draw, to know which pixels an opaque
// layer writes.
#include "lib/gfx/blit_internal.h"

void BGSetStep(BGSet *set) {
  if (!set) return;
  for (int i = 0; i < 3; i++) set->curClearColour[i] = set->clearColour[i];
  BGCtrlStep(set);
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) {
    if (layer->enabled) {
      if (layer->type == kBGLayerAnim && layer->anim) AnimInstStep(layer->anim);
      if (layer->sinPeriodX != 0.0f) layer->sinPhaseX += 1.0f;
      if (layer->sinPeriodY != 0.0f) layer->sinPhaseY += 1.0f;
    }
    layer->ctrlOffsetX += layer->ctrlVelX;
    layer->ctrlOffsetY += layer->ctrlVelY;
  }
  set->time = (int32_t)((uint32_t)set->time + 1u);
}

void BGSetReset(BGSet *set) {
  if (!set) return;
  for (int i = 0; i < 3; i++) set->curClearColour[i] = set->clearColour[i];
  for (int i = 0; i < set->ctrlCount; i++) set->ctrls[i].timer = 0;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) {
    if (layer->type == kBGLayerAnim && layer->anim) {
      AnimInstChangeAction(layer->anim, layer->actionNo);
      AnimInstRestart(layer->anim);
    }
    layer->enabled = 1;
    layer->visible = 1;
    layer->ctrlOffsetX = layer->ctrlOffsetY = 0.0f;
    layer->ctrlVelX = layer->ctrlVelY = 0.0f;
    layer->sinPhaseX = layer->sinPhaseY = 0.0f;
  }
  set->time = 0;
}

void BGSetScale(BGSet *set, float scaleX, float scaleY) {
  if (!set) return;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) {
    layer->scaleX = scaleX;
    layer->scaleY = scaleY;
  }
}

static float SineOffset(float amplitude, float period, float phase) {
  if (period == 0.0f) return 0.0f;
  return (float)((double)amplitude * std::sin(2.0 * M_PI * (double)phase / (double)period));
}

void BGSetUpdate(BGSet *set, float cameraX, float cameraY, float offsetX, float offsetY) {
  if (!set) return;
  set->cameraX = cameraX;
  set->cameraY = cameraY;
  const float time = (float)set->time;
  float linkX = 0.0f, linkY = 0.0f;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) {
    const float sx = SineOffset(layer->sinAmpX, layer->sinPeriodX, layer->sinPhaseX);
    const float sy = SineOffset(layer->sinAmpY, layer->sinPeriodY, layer->sinPhaseY);
    float bx, by;
    if (!layer->positionLink) {
      // The record holds the negated delta, so the camera term is added.
      bx = layer->startX + layer->deltaX * cameraX + layer->velocityX * time + sx;
      by = layer->startY + layer->deltaY * cameraY + layer->velocityY * time + sy;
      linkX = bx;
      linkY = by;
    } else {
      bx = linkX + layer->startX + sx;
      by = linkY + layer->startY + sy;
    }
    layer->posX = bx + layer->ctrlOffsetX + offsetX;
    layer->posY = by + layer->ctrlOffsetY + offsetY;
    if (layer->windowOn) {
      layer->windowOffsetX = BGRound(layer->windowDeltaX * cameraX - offsetX);
      layer->windowOffsetY = BGRound(layer->windowDeltaY * cameraY - offsetY);
    }
    if (layer->type == kBGLayerParallax) {
      const float q = layer->yScaleStart + layer->yScaleDelta * cameraY;
      layer->yScaleRecip = q == 0.0f ? 1000000.0f : 1.0f / q;
    }
  }
}

namespace {

// Target rows top .. bottom, columns left .. right: every pixel written by
// the layer at place `layer` in its group's drawing order.
struct Cover {
  int64_t top, bottom, left, right;
  int layer;
};

// Most rectangles looked at for one group in one frame: past them the group
// is drawn whole, the clear included.
constexpr int kCoverMost = 256;

// What the opaque layers of a group write wholly, within the clip in force,
// ordered by rows and then columns.
struct GroupCovers {
  Cover covers[kCoverMost];
  int count = 0;
  blitcore::Clip clip{};
  bool wholeTarget = false;  // the clip is all of the target
};
struct GroupCoversHold {
  GroupCovers covers;
};

bool GroupCoversFind(BGSet *set, int group, GroupCovers *out);
bool LayerRowsLeft(const GroupCovers &g, int index, int *top, int *bottom);

// Puts back exactly the clip that was in force, also an empty one.
void PutClipBack(int left, int top, int right, int bottom) {
  ScreenSetClip(left, top, right, bottom);
  ScreenClipLeft = left;
  ScreenClipTop = top;
  ScreenClipRight = right;
  ScreenClipBottom = bottom;
}
}  // namespace

int64_t BGClearsLeftOutForTests = 0;
int64_t BGLayersLeftOutForTests = 0;
int64_t BGRowsLeftOutForTests = 0;
int64_t BGClearRowsLeftOutForTests = 0;

void BGSetDraw(BGSet *set, int group) {
  if (!set) return;
  GroupCovers *covers = nullptr;
  GroupCoversHold hold;
  if (GroupCoversFind(set, group, &hold.covers)) covers = &hold.covers;
  const int left = ScreenClipLeft, top = ScreenClipTop, right = ScreenClipRight, bottom = ScreenClipBottom;
  // Rows of the clip the back layers' opaque draws write wholly would only
  // be drawn over: the clear leaves them out, and is left out when they are
  // all of the target. A target that is a surface clears only the clip;
  // another clears all of it, so it is left out or drawn whole.
  if (group == 0 && set->curClearColour[0] != -1) {
    const int colour = ScreenMapRGB(set->curClearColour[0] & 255, set->curClearColour[1] & 255,
                                    set->curClearColour[2] & 255);
    int t = top, b = bottom;
    const bool surface = ScreenTargetSurface(ScreenCurTarget, 0) != nullptr;
    if (!covers || !(surface || covers->wholeTarget) || !LayerRowsLeft(*covers, -1, &t, &b)) {
      ScreenClear(colour);
    } else if (t > b) {
      BGClearsLeftOutForTests++;
    } else if (!surface) {
      ScreenClear(colour);
    } else {
      BGClearRowsLeftOutForTests += (t - top) + (bottom - b);
      ScreenSetClip(left, t, right, b);
      ScreenClear(colour);
      PutClipBack(left, top, right, bottom);
    }
  }
  int index = 0;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) {
    if (layer->layerNo != group) continue;
    // Rows a later layer of the group writes wholly are drawn over: this
    // layer's draw is clipped to the rows left, or left out when none is. A
    // window takes the place of the clip: such a layer is drawn whole.
    const int place = index++;
    int t = top, b = bottom;
    if (covers && !layer->windowOn && LayerRowsLeft(*covers, place, &t, &b)) {
      if (t > b) {
        // An animation may hand its elements to the sprite layer, drawn
        // later under another clip: it is drawn as ever.
        if (layer->type != kBGLayerAnim) {
          BGLayersLeftOutForTests++;
          continue;
        }
      } else {
        BGRowsLeftOutForTests += (t - top) + (bottom - b);
        ScreenSetClip(left, t, right, b);
      }
    }
    BGLayerDraw(set, layer);
    if (t != top || b != bottom) PutClipBack(left, top, right, bottom);
  }
}

// ============================================================================
// One layer
// ============================================================================

namespace {

// The scaled front end the layer's blend picks, for one copy at (x, y).
void DrawSprite(BGSet *set, const BGLayer *layer, float x, float y) {
  SprArchive *a = set->sprites;
  const int slot = layer->imageSlot;
  const float kx = layer->scaleX, ky = layer->scaleY;
  switch (layer->blend) {
    case kBlendAdd: BlitDrawAddScale(a, slot, x, y, kx, ky); break;
    case kBlendSub: BlitDrawSubScale(a, slot, x, y, kx, ky); break;
    case kBlendAddAlpha: BlitDrawAddAlphaScale(a, slot, x, y, kx, ky, layer->alphaSrc, layer->alphaDst); break;
    default:
      if (layer->mask == 1) BlitDrawNormalScale(a, slot, x, y, kx, ky);
      else BlitDrawOpaqueScale(a, slot, x, y, kx, ky);
      break;
  }
}

// One axis of a tiled layer: the first copy's axis point, the distance
// between copies, how many there are (-1 endless), the axis offset (a copy
// starts at its point minus the axis) and how far past its point a copy can
// reach toward the far edge.
struct TileAxis {
  float start;
  float step;
  int64_t copies;
  float axis;
  float reach;
};

// Copies that lie wholly before the clip's near edge draw nothing: skip them
// (they still count against a finite number of copies). The first ones are
// stepped as the walk would step them; a far start, or one where the float
// step no longer advances, is skipped in one jump to the first copy that
// reaches the clip, placed by the exact remainder of the start.
void SkipToClip(TileAxis &t, int clipNear) {
  if (t.copies == 1 || !(t.step > 0.0f) || !std::isfinite(t.start)) return;
  const float edge = (float)clipNear;
  for (int i = 0; i < 1024 && t.copies != 0 && t.start + t.reach < edge; i++) {
    const float next = t.start + t.step;
    if (next == t.start) break;
    t.start = next;
    if (t.copies > 0) t.copies--;
  }
  if (t.copies == 0 || !(t.start + t.reach < edge)) return;
  // Copies sit at -r + m x step; take the first m that reaches the edge.
  const double step = t.step;
  const double r = std::fmod(-(double)t.start, step);
  const double m = std::ceil(((double)edge - (double)t.reach + r) / step);
  const double first = -r + m * step;
  if (t.copies > 0) {
    const double skipped = std::floor((first - (double)t.start) / step + 0.5);
    if (skipped >= (double)t.copies) {
      t.copies = 0;
      return;
    }
    t.copies -= (int64_t)skipped;
  }
  t.start = (float)first;
}

// Walks the copies row by row while a copy starts before the target's far
// edges; draw(x, y) draws one copy with its axis point at (x, y).
template <typename Draw>
void WalkTiles(TileAxis tx, TileAxis ty, float limitX, float limitY, int clipLeft, int clipTop, Draw draw) {
  SkipToClip(ty, clipTop);
  SkipToClip(tx, clipLeft);
  float y = ty.start;
  for (int64_t row = 0; ty.copies < 0 || row < ty.copies; row++) {
    if (!(y - ty.axis < limitY)) break;
    float x = tx.start;
    for (int64_t col = 0; tx.copies < 0 || col < tx.copies; col++) {
      if (!(x - tx.axis < limitX)) break;
      draw(x, y);
      const float next = x + tx.step;
      if (next == x) break;  // the step no longer advances at this distance
      x = next;
    }
    const float next = y + ty.step;
    if (next == y) break;
    y = next;
  }
}

int64_t CopiesOf(int tile) { return tile == 0 ? 1 : (tile == 1 || tile < 0) ? -1 : tile; }

// Copies nearer than a target pixel, or each lying under more than
// kTileDepth of its neighbours along an axis, cannot all be seen: a layer of
// them (a far-off local space, a tiny or negative spacing) would draw a copy
// or more per pixel. Such an axis draws every n-th copy only, n the least
// whole number that spaces the copies drawn at least a pixel and a
// kTileDepth-th of a copy's size apart; those copies keep their places. Call
// it once the first copy is placed.
constexpr double kTileDepth = 4.0;

void SpreadCopies(TileAxis &t, float size) {
  const double least = std::max(1.0, std::fabs((double)size) / kTileDepth);
  if (t.copies == 1 || !(t.step > 0.0f) || !((double)t.step < least)) return;
  const double n = std::ceil(least / (double)t.step);
  t.step = (float)((double)t.step * n);
  if (t.copies > 0) t.copies = (int64_t)std::ceil((double)t.copies / n);
}

// Brings an endless axis's first copy edge into [-step, 0].
float ToLeftEdge(float edge, float step) {
  const float start = edge;
  if (edge < -step || edge > 0.0f) edge = edge - std::trunc(edge / step) * step;
  if (edge > 0.0f) edge = edge - step;
  // Far from the edge the float quotient loses the remainder: take it exactly.
  if ((edge < -step || edge > 0.0f) && std::isfinite(start)) {
    edge = (float)std::fmod((double)start, (double)step);
    if (edge > 0.0f) edge = edge - step;
  }
  return edge;
}

// The copies of a tiled sprite layer: draw(x, y) for each, by the walk.
template <typename Draw>
void SpriteTiles(BGSet *set, BGLayer *layer, Draw draw) {
  if (!set || !layer) return;
  SprImage *image = SprArchiveImage(set->sprites, layer->imageSlot);
  if (!image) return;
  const float kx = layer->scaleX, ky = layer->scaleY;
  const int W = ScreenTargetWidth, H = ScreenTargetHeight;
  float x0 = layer->posX * kx + (float)(W / 2);
  float y0 = layer->posY * ky;
  const float sx = (float)((int64_t)layer->spriteWidth + layer->tileSpacingX) * kx;
  const float sy = (float)((int64_t)layer->spriteHeight + layer->tileSpacingY) * ky;
  const float ax = (float)image->xAxis * kx;
  const float ay = (float)image->yAxis * ky;
  // A step of 0 or less never reaches the far edge: such a layer is skipped.
  if ((layer->tileX != 0 && !(sx > 0.0f)) || (layer->tileY != 0 && !(sy > 0.0f))) return;
  if (layer->tileX == 1) x0 = ToLeftEdge(x0 - ax, sx) + ax;
  if (layer->tileY == 1) y0 = ToLeftEdge(y0 - ay, sy) + ay;
  if (!(y0 - ay < (float)H)) return;
  // A copy lies within its size and its axis of its point, mirrored or not.
  const float w = (float)layer->spriteWidth * kx, h = (float)layer->spriteHeight * ky;
  TileAxis tx{x0, sx, CopiesOf(layer->tileX), ax, std::fabs(w) + std::fabs(ax) + 2.0f};
  TileAxis ty{y0, sy, CopiesOf(layer->tileY), ay, std::fabs(h) + std::fabs(ay) + 2.0f};
  SpreadCopies(tx, w);
  SpreadCopies(ty, h);
  WalkTiles(tx, ty, (float)W, (float)H, ScreenClipLeft, ScreenClipTop, draw);
}

// How far any element of the layer's playing action can reach past the
// instance's position, in target pixels, toward the right and downward, and
// the largest element's size.
void AnimReach(const BGLayer *layer, float *reachX, float *reachY, float *sizeX, float *sizeY) {
  float rx = 0.0f, ry = 0.0f, sx = 0.0f, sy = 0.0f;
  const AnimInst *inst = layer->anim;
  AnimAction *action = inst && inst->set ? TableGet<AnimAction>(inst->set->actions, inst->actionSlot) : nullptr;
  if (action) {
    for (int i = 0; action->elements && i < action->elementCount; i++) {
      const AnimElem *e = (const AnimElem *)TableItem(action->elements, i);
      SprImage *image = nullptr;
      if (inst->archive && inst->archive->images)
        image = SprArchiveImage(inst->archive, TableFind(inst->archive->images, e->group, e->number));
      const double w = image ? (double)image->width + std::fabs((double)image->xAxis) : 0.0;
      const double h = image ? (double)image->height + std::fabs((double)image->yAxis) : 0.0;
      rx = std::max(rx, (float)((std::fabs((double)e->x) + w) * std::fabs((double)layer->scaleX)));
      ry = std::max(ry, (float)((std::fabs((double)e->y) + h) * std::fabs((double)layer->scaleY)));
      if (image) {
        sx = std::max(sx, (float)((double)image->width * std::fabs((double)layer->scaleX)));
        sy = std::max(sy, (float)((double)image->height * std::fabs((double)layer->scaleY)));
      }
    }
  }
  *reachX = rx + 2.0f;
  *reachY = ry + 2.0f;
  *sizeX = sx;
  *sizeY = sy;
}

// The copies of a tiled animated layer: draw(x, y) for each, by the walk.
template <typename Draw>
void AnimTiles(BGLayer *layer, Draw draw) {
  if (!layer || !layer->anim) return;
  const float kx = layer->scaleX, ky = layer->scaleY;
  const int W = ScreenTargetWidth, H = ScreenTargetHeight;
  float x0 = layer->posX * kx + (float)(W / 2);
  float y0 = layer->posY * ky;
  float sx = (float)layer->tileSpacingX * kx;
  float sy = (float)layer->tileSpacingY * ky;
  if (!(sx > 0.0f)) sx = kx;
  if (!(sy > 0.0f)) sy = ky;
  if ((layer->tileX != 0 && !(sx > 0.0f)) || (layer->tileY != 0 && !(sy > 0.0f))) return;
  if (layer->tileX == 1) x0 = ToLeftEdge(x0, sx);
  if (layer->tileY == 1) y0 = ToLeftEdge(y0, sy);
  if (!(y0 < (float)H)) return;
  float reachX, reachY, sizeX, sizeY;
  AnimReach(layer, &reachX, &reachY, &sizeX, &sizeY);
  TileAxis tx{x0, sx, CopiesOf(layer->tileX), 0.0f, reachX};
  TileAxis ty{y0, sy, CopiesOf(layer->tileY), 0.0f, reachY};
  SpreadCopies(tx, sizeX);
  SpreadCopies(ty, sizeY);
  WalkTiles(tx, ty, (float)W, (float)H, ScreenClipLeft, ScreenClipTop, draw);
}

}  // namespace

void BGLayerDrawTiled(BGSet *set, BGLayer *layer) {
  SpriteTiles(set, layer, [&](float x, float y) { DrawSprite(set, layer, x, y); });
}

void BGLayerDrawAnimTiled(BGLayer *layer) {
  const float kx = layer ? layer->scaleX : 1.0f, ky = layer ? layer->scaleY : 1.0f;
  AnimTiles(layer, [&](float x, float y) {
    AnimInstDrawScaled(layer->anim, UtilTruncToInt(x), UtilTruncToInt(y), kx, ky, kx, ky, 0);
  });
}

int64_t BGLayerTileCopiesForTests(BGSet *set, BGLayer *layer) {
  int64_t copies = 0;
  auto count = [&](float, float) { copies++; };
  if (layer && layer->type == kBGLayerAnim) AnimTiles(layer, count);
  else SpriteTiles(set, layer, count);
  return copies;
}

// ============================================================================
// What the back layers cover
// ============================================================================

namespace {

// The longest run of the sprite's rows without a pixel of colour 0, found
// once its pixels are at hand and kept with the layer; false when there is
// none or the pixels are not at hand without decoding.
bool SolidRows(BGSet *set, BGLayer *layer, const SprImage *image, int64_t *first, int64_t *last) {
  if (!layer->solidKnown || layer->solidSlot != layer->imageSlot) {
    const unsigned char *px = SprImagePixelsReady(set->sprites, layer->imageSlot)
                                  ? SprImageGetPixels(set->sprites, layer->imageSlot)
                                  : nullptr;
    if (!px || !image->rowTable) return false;
    int32_t bestFirst = -1, bestLast = -2, runFirst = -1;
    for (int32_t r = 0; r < image->height; r++) {
      const unsigned char *row = px + image->rowTable[r];
      const bool solid = std::memchr(row, 0, (size_t)image->width) == nullptr;
      if (!solid) {
        runFirst = -1;
        continue;
      }
      if (runFirst < 0) runFirst = r;
      if (r - runFirst > bestLast - bestFirst) {
        bestFirst = runFirst;
        bestLast = r;
      }
    }
    layer->solidKnown = 1;
    layer->solidSlot = layer->imageSlot;
    layer->solidFirst = bestFirst;
    layer->solidLast = bestLast;
  }
  *first = layer->solidFirst;
  *last = layer->solidLast;
  return *first >= 0 && *first <= *last;
}

// The pixels a copy of the layer's sprite at (x, y) writes wholly, placed as
// the blitter places it: all it covers when opaque; when keyed, the target
// rows that take the rows of its solid run. False when it writes none, or
// its pixels or palette are not at hand without decoding (then it may draw
// nothing).
bool CopyCover(BGSet *set, BGLayer *layer, float x, float y, const blitcore::Clip &clip, Cover *out) {
  SprArchive *a = set->sprites;
  const SprImage *image = SprArchiveImage(a, layer->imageSlot);
  const float kx = layer->scaleX, ky = layer->scaleY;
  if (!image || image->bitsPerPixel > 8 || !image->rowTable || !(kx > 0) || !(ky > 0)) return false;
  const float W = (float)image->width * kx, H = (float)image->height * ky;
  if (!(W > 0) || !(H > 0) || std::isnan(x) || std::isnan(y)) return false;
  if (!SprImagePixelsReady(a, layer->imageSlot)) return false;
  const PalRecord *pal = a->palOverride ? a->palOverride : TableGet<PalRecord>(a->palettes, image->palSlot);
  if (!pal || !pal->colours) return false;
  const bool keyed = layer->mask == 1;
  int64_t solidFirst = 0, solidLast = (int64_t)image->height - 1;
  if (keyed && !SolidRows(set, layer, image, &solidFirst, &solidLast)) return false;
  if (blitcore::StretchSameSize(image->width, image->height, W, H)) {
    blitcore::UnscaledPlan p;
    if (!blitcore::UnscaledPlanMake(image->width, image->height, image->xAxis, image->yAxis, UtilTruncToInt(x),
                                    UtilTruncToInt(y), false, false, clip, &p))
      return false;
    // Target row top + i shows source row skipRows + i.
    const int64_t k0 = std::max<int64_t>(0, solidFirst - p.skipRows);
    const int64_t k1 = std::min<int64_t>((int64_t)p.height - 1, solidLast - p.skipRows);
    if (k0 > k1) return false;
    *out = Cover{p.top + k0, p.top + k1, p.left, (int64_t)p.left + p.width - 1, 0};
    return true;
  }
  blitcore::StretchPlan p;
  if (!blitcore::StretchPlanMake(image->width, image->height, image->xAxis, image->yAxis, x, y, W, H, false, false,
                                 clip, &p))
    return false;
  if (!keyed) {
    *out = Cover{p.first, (int64_t)p.first + p.nrows - 1, p.c0, (int64_t)p.c0 + p.ncols - 1, 0};
    return true;
  }
  // Target row first + k shows source row vWhole + ((v + k dv) >> 16), which
  // never goes down as k grows.
  int64_t k0 = -1, k1 = -2;
  for (int64_t k = 0, acc = p.v; k < p.nrows; k++, acc += p.dv) {
    const int64_t row = p.vWhole + (acc >> 16);
    if (row > solidLast) break;
    if (row < solidFirst) continue;
    if (k0 < 0) k0 = k;
    k1 = k;
  }
  if (k0 < 0) return false;
  *out = Cover{p.first + k0, p.first + k1, p.c0, (int64_t)p.c0 + p.ncols - 1, 0};
  return true;
}

// The covers of the group's opaque layers within the clip in force: each
// opaque floor's full band and each copy of a plain sprite, opaque or keyed.
// Layers seen through a window or drawn with a blend are not counted. False
// when the target is not one the blitter's placement describes, the clip is
// empty, or there are too many copies to look at.
bool GroupCoversFind(BGSet *set, int group, GroupCovers *out) {
  const int W = ScreenTargetWidth, H = ScreenTargetHeight;
  if (ScreenTargetBpp != 15 && ScreenTargetBpp != 16) return false;
  if (W < 1 || H < 1 || ScreenCurImage != 0 || !ScreenTargetPixels || !ScreenTargetRows) return false;
  SprImage *target = SprArchiveImage(ScreenCurTarget, 0);
  if (!target || target->width != W || target->height != H) return false;
  if (SprImageGetPixels(ScreenCurTarget, 0) != ScreenTargetPixels) return false;
  const blitcore::Clip clip{std::max(ScreenClipLeft, 0), std::max(ScreenClipTop, 0), std::min(ScreenClipRight, W - 1),
                            std::min(ScreenClipBottom, H - 1)};
  if (clip.l > clip.r || clip.t > clip.b) return false;
  out->clip = clip;
  out->wholeTarget = clip.l == 0 && clip.t == 0 && clip.r == W - 1 && clip.b == H - 1;
  Cover *covers = out->covers;
  int count = 0, index = 0;
  bool tooMany = false;
  for (auto [slot, used] : TableUsed<BGLayer>(set->layers)) {
    // A plain local, so the lambda below can capture it.
    BGLayer *const layer = used;
    if (layer->layerNo != group) continue;
    const int place = index++;
    if (tooMany || count >= kCoverMost) return false;
    if (!layer->enabled || !layer->visible || layer->windowOn) continue;
    if (layer->type == kBGLayerParallax) {
      if (layer->mask == 1) continue;
      int64_t first, last;
      if (BGParallaxFullRows(set, layer, 1.0f, layer->yScaleRecip, &first, &last))
        covers[count++] = Cover{first, last, clip.l, clip.r, place};
      continue;
    }
    if (layer->type != kBGLayerNormal || layer->blend == kBlendAdd || layer->blend == kBlendSub ||
        layer->blend == kBlendAddAlpha)
      continue;
    auto add = [&](float x, float y) {
      Cover c;
      if (count >= kCoverMost) {
        tooMany = true;
      } else if (CopyCover(set, layer, x, y, clip, &c)) {
        c.layer = place;
        covers[count++] = c;
      }
    };
    if (layer->tileX != 0 || layer->tileY != 0) {
      SpriteTiles(set, layer, add);
    } else {
      const float kx = layer->scaleX, ky = layer->scaleY;
      add((float)UtilClampToInt((int64_t)BGRound(layer->posX * kx) + W / 2), (float)BGRound(layer->posY * ky));
    }
  }
  if (tooMany) return false;
  std::sort(covers, covers + count, [](const Cover &a, const Cover &b) {
    return a.top != b.top ? a.top < b.top : a.bottom != b.bottom ? a.bottom < b.bottom : a.left < b.left;
  });
  out->count = count;
  return true;
}

// The bands of rows the covers of layers after place `after` write across
// the whole clip, top first: copies over the same rows, joined left to right,
// span the clip or not. band(top, bottom) is called for each.
template <typename Band>
void SpanningBands(const GroupCovers &g, int after, Band band) {
  const Cover *covers = g.covers;
  for (int i = 0; i < g.count;) {
    int k = i;
    int64_t reach = (int64_t)g.clip.l - 1;  // columns clip.l .. reach written so far
    for (; k < g.count && covers[k].top == covers[i].top && covers[k].bottom == covers[i].bottom; k++)
      if (covers[k].layer > after && covers[k].left <= reach + 1) reach = std::max(reach, covers[k].right);
    if (reach >= g.clip.r) band(covers[i].top, covers[i].bottom);
    i = k;
  }
}

// The rows top .. bottom of the clip left to the layer at place `index` (-1:
// the clear, before every layer) once the rows the later layers write wholly
// are taken from its top and bottom edges (top > bottom: none is left);
// false when nothing is taken.
bool LayerRowsLeft(const GroupCovers &g, int index, int *top, int *bottom) {
  int64_t bands[kCoverMost][2];
  int n = 0;
  SpanningBands(g, index, [&](int64_t t, int64_t b) {
    bands[n][0] = t;
    bands[n][1] = b;
    n++;
  });
  if (n == 0) return false;
  int64_t t = *top, b = *bottom;
  for (bool moved = true; moved && t <= b;) {
    moved = false;
    for (int i = 0; i < n && t <= b; i++) {
      if (bands[i][0] <= b && b <= bands[i][1]) {
        b = bands[i][0] - 1;
        moved = true;
      }
      if (t <= b && bands[i][0] <= t && t <= bands[i][1]) {
        t = bands[i][1] + 1;
        moved = true;
      }
    }
  }
  if (t == *top && b == *bottom) return false;
  if (t > b) {
    *top = 1;
    *bottom = 0;
  } else {
    *top = (int)t;
    *bottom = (int)b;
  }
  return true;
}

}  // namespace

void BGLayerDraw(BGSet *set, BGLayer *layer) {
  if (!set || !layer || !layer->enabled || !layer->visible) return;
  if (layer->type == kBGLayerTypeH || layer->type == kBGLayerDummy) return;
  const float kx = layer->scaleX, ky = layer->scaleY;
  const int x = UtilClampToInt((int64_t)BGRound(layer->posX * kx) + ScreenTargetWidth / 2);
  const int y = BGRound(layer->posY * ky);
  const int savedL = ScreenClipLeft, savedT = ScreenClipTop, savedR = ScreenClipRight, savedB = ScreenClipBottom;
  if (layer->windowOn) {
    // The window is in units from the target's top-left corner and replaces
    // the clip in force for this layer.
    ScreenSetClipScaled((float)((int64_t)layer->window[0] - layer->windowOffsetX),
                        (float)((int64_t)layer->window[2] - layer->windowOffsetY),
                        (float)((int64_t)layer->window[1] - layer->windowOffsetX),
                        (float)((int64_t)layer->window[3] - layer->windowOffsetY), kx, ky);
  }
  const bool tiled = layer->tileX != 0 || layer->tileY != 0;
  switch (layer->type) {
    case kBGLayerNormal:
      if (tiled) BGLayerDrawTiled(set, layer);
      else DrawSprite(set, layer, (float)x, (float)y);
      break;
    case kBGLayerParallax:
      BGParallaxDraw(set, layer, 1.0f, layer->yScaleRecip);
      break;
    case kBGLayerAnim:
      if (tiled) BGLayerDrawAnimTiled(layer);
      else AnimInstDrawScaledSimple(layer->anim, x, y, kx, ky);
      break;
    default:
      break;
  }
  if (layer->windowOn) {
    ScreenSetClip(savedL, savedT, savedR, savedB);
    // Put back exactly what was in force, also an empty clip.
    ScreenClipLeft = savedL;
    ScreenClipTop = savedT;
    ScreenClipRight = savedR;
    ScreenClipBottom = savedB;
  }
}
