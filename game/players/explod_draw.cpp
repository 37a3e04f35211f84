// Explod pools: drawing one record or a layer, and the shadows and
// reflections records cast on the stage floor.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

// The clip rectangle as it stood before a window replaced it.
struct SavedClip {
  // The edges are inclusive: with left equal to right the rectangle is still one column wide, and
  // it is empty once left exceeds right.
  int left, top, right, bottom;
};

SavedClip SaveClip() { return {ScreenClipLeft, ScreenClipTop, ScreenClipRight, ScreenClipBottom}; }

// The surface's own clip goes back too: a clear fills the surface's clip
// only. An empty saved clip is made empty there by a rectangle past the
// target's corner, then the saved edges are put back as they were.
void RestoreClip(const SavedClip &c) {
  if (c.left <= c.right && c.top <= c.bottom)
    ScreenSetClip(c.left, c.top, c.right, c.bottom);
  else
    ScreenSetClip(ScreenTargetWidth, ScreenTargetHeight, ScreenTargetWidth, ScreenTargetHeight);
  ScreenClipLeft = c.left;
  ScreenClipTop = c.top;
  ScreenClipRight = c.right;
  ScreenClipBottom = c.bottom;
}

// The record's position on the screen.
void ScreenPos(const Explod &e, float *x, float *y) {
  *x = e.posX;
  *y = e.posY;
  // A stage-space record scrolls with the camera: posX 300 with the camera at 120 is drawn at 180.
  // Other records already hold screen positions.
  if (e.stageSpace) {
    *x -= CameraGetX();
    *y -= CameraGetY();
  }
}

// The instance's blend override for a record's trans: an unknown name draws
// with the animation's own blending.
int InstanceTrans(int trans) { return trans == kBlendUnknown ? kBlendDefault : trans; }

// Each 5-6-5 channel of colour scaled by a / 256 apart.
int ScaleColour565(int colour, int a) {
  // The mask after the shift drops bits that slid into the neighbouring channel. An a of 128 turns
  // 0xFFFF into 0x7800 + 0x03E0 + 0x000F = 0x7BEF, and 256 leaves the colour unchanged.
  const int64_t r = (((int64_t)(colour & 0xF800) * a) >> 8) & 0xF800;
  const int64_t g = (((int64_t)(colour & 0x07E0) * a) >> 8) & 0x07E0;
  const int64_t b = (((int64_t)(colour & 0x001F) * a) >> 8) & 0x001F;
  return (int)(r + g + b);
}

}  // namespace

// Draws one record whatever its layer; choosing the layer is up to ExplodDrawLayer. The clip and
// the font wrap mode are global, so both are set back before returning.
void ExplodDraw(Explod *explod) {
  if (!explod || !explod->active) return;
  Explod &e = *explod;
  float x, y;
  ScreenPos(e, &x, &y);
  // windowY2 alone decides; -1 is the value ExplodInit stores.
  const bool windowed = e.windowY2 != -1;
  const SavedClip clip = SaveClip();
  if (windowed) ScreenSetClip(e.windowX1, e.windowY1, e.windowX2, e.windowY2);
  switch (e.kind) {
    case kExplodAnim: {
      AnimInst *inst = e.anim;
      // Leaves the switch instead of returning, so that a replaced clip is still restored at the
      // end.
      if (!inst) break;
      // The blend fields belong to the instance, so the record's values are put in for this one
      // draw and the old ones are written back.
      const int trans = inst->transOverride, src = inst->alphaMulSrc, dst = inst->alphaMulDst;
      inst->transOverride = InstanceTrans(e.trans);
      inst->alphaMulSrc = e.alphaSrc;
      inst->alphaMulDst = e.alphaDst;
      AnimInstDrawScaled(inst, UtilTruncToInt(x), UtilTruncToInt(y), e.scaleX, e.scaleY, e.scaleX, e.scaleY,
                         e.flip & (kExplodFlipH | kExplodFlipV));
      inst->transOverride = trans;
      inst->alphaMulSrc = src;
      inst->alphaMulDst = dst;
      break;
    }
    case kExplodSprite: {
      // This call has no flip argument, so mirroring is done with a negative scale.
      const float sx = (e.flip & kExplodFlipH) ? -e.scaleX : e.scaleX;
      const float sy = (e.flip & kExplodFlipV) ? -e.scaleY : e.scaleY;
      BlitDrawNormalScale(e.sprites, e.imageSlot, x, y, sx, sy);
      break;
    }
    case kExplodText:
      FontWrapMode = e.textWrap;
      // A textRef takes precedence over the text copied into the record.
      FontDrawText(e.textRef ? e.textRef : e.text, e.font, x, y, e.scaleX, e.scaleY, e.fontAlign, e.fontBank,
                   e.colorR, e.colorG, e.colorB);
      FontWrapMode = kFontWrapNone;
      break;
  }
  if (windowed) RestoreClip(clip);
}

void ExplodDrawLayer(ExplodPool *pool, int layer) {
  if (!pool) return;
  int met = 0;
  // Stops once every active record has been met, so freed entries at the end of the list are not
  // visited. With 8 listed and 3 active, the walk ends at the third active one.
  for (int k = 0; k < pool->liveCount && met < pool->activeCount; k++) {
    Explod &e = pool->records[pool->live[k]];
    if (!e.active) continue;
    met++;
    // A layer of -1 draws all layers. Records already drawn this frame are skipped but have been
    // counted in met.
    if (e.drawnThisFrame || (layer != -1 && e.layer != layer)) continue;
    ExplodDraw(&e);
  }
}

void ExplodDrawShadows(ExplodPool *pool) {
  if (!pool) return;
  for (int k = 0; k < pool->liveCount; k++) {
    Explod &e = pool->records[pool->live[k]];
    if (e.active && e.shadowColor != kExplodNoShadow) ExplodDrawShadowOne(&e);
  }
}

// Draws the reflection first and the shadow after it, both from the current animation image.
// Sprite and text records cast neither.
void ExplodDrawShadowOne(Explod *explod) {
  if (!explod || !Game || !Game->config.drawShadows) return;
  const Explod &e = *explod;
  const AnimInst *inst = e.anim;
  if (e.kind != kExplodAnim || !inst || inst->imageSlot < 0 || !inst->currentElem) return;
  const StageDef &stage = Game->stage;
  const float z = (float)Game->stageZOffset.current;
  const AnimElem &elem = *inst->currentElem;
  // Exclusive or, so a flip in the animation element and the same flip in the record cancel out.
  const int flips = (elem.flags & (kAnimFlipH | kAnimFlipV)) ^ (e.flip & (kExplodFlipH | kExplodFlipV));
  const float hx = (flips & kAnimFlipH) ? -e.scaleX : e.scaleX;
  // The sign is reversed on purpose: the image on the floor hangs upside down, and a vertically
  // flipped record gives an upright one.
  const float vSign = (flips & kAnimFlipV) ? 1.0f : -1.0f;
  float sx, sy;
  ScreenPos(e, &sx, &sy);
  const float drawX = (float)UtilTruncToInt(sx + (float)elem.x * hx);
  const float ey = (float)elem.y;
  const float cameraY = CameraGetY();
  SprArchive *archive = inst->archive;
  const int slot = inst->imageSlot;

  const int i = stage.reflectionIntensity;
  if (i > 0) {
    // Mirrors the height about the floor line z. With z 200, posY 150 and no element offset, the
    // height is -50 and the reflection lands at 250.
    float y = z - ((e.posY - z) + ey);
    if (e.stageSpace) y -= cameraY;
    // The two weights add up to 256: an intensity of 64 keeps 192 of the floor. For additive
    // blending, intensity 128 with both alphas at 128 gives 64 and 128 + 64 = 192.
    int src = i, dst = 256 - i;
    if (e.trans == kBlendAddAlpha) {
      src = (int)((int64_t)i * e.alphaSrc / 256);
      dst = (int)((256 - (int64_t)i) + (int64_t)i * e.alphaDst / 256);
    }
    BlitDrawAddAlphaRotate1(archive, slot, drawX, (float)UtilTruncToInt(y), 0.0f, hx, e.scaleY * vSign, src, dst);
  }

  // The height above the floor is negative. A screen-space record needs the camera added to
  // compare with z, which is a stage coordinate.
  float h = (e.posY - z) + ey;
  if (!e.stageSpace) h += cameraY;
  // The height is squashed by the stage's shadow scale. With z 200, h -50, a shadow scale of 0.5
  // and a record scale of 1, the shadow falls at 225 before the camera is taken off.
  const float y = (float)UtilTruncToInt(z - stage.shadowYScale * e.scaleY * h - cameraY);
  int a = e.trans == kBlendAddAlpha ? 256 - e.alphaDst : 256;
  const int start = stage.shadowFadeRange[0], end = stage.shadowFadeRange[1];
  if (start < end) {
    // The strength grows in a straight line from start to end. With a range of -100 to -20 and d
    // at -60, a full strength of 256 becomes 40 * 256 / 80 = 128. Without a start below end there
    // is no fading.
    const float d = e.posY - z;
    if (d <= (float)start)
      a = 0;
    else if (d < (float)end)
      a = UtilTruncToInt((double)(d - (float)start) * a / (double)(end - start));
  }
  int colour = e.shadowColor == kExplodStageShadow ? stage.shadowColor : e.shadowColor;
  int intensity = stage.shadowIntensity;
  // Colour and intensity fade together. At a strength of 0 both become 0 and neither pass below
  // draws anything.
  if (a < 256) {
    colour = ScaleColour565(colour, a);
    intensity = (int)(((int64_t)intensity * a) >> 8);
  }
  const float vy = e.scaleY * vSign;
  // Weights of 0 and 0 give a solid black silhouette, so the separate colour and darkening passes
  // are not needed.
  if (colour == ScreenMapRGB(255, 255, 255) || intensity == 256) {
    BlitDrawAddAlphaRotate(archive, slot, drawX, y, 0.0f, hx, vy, 1.0f, stage.shadowYScale, 0, 0);
    return;
  }
  if (colour != 0) BlitDrawShadowRotate(archive, slot, drawX, y, 0.0f, hx, vy, 1.0f, stage.shadowYScale, colour);
  // Darkens the floor under the image: an intensity of 64 leaves 192 of 256 of what was there.
  if (intensity >= 1)
    BlitDrawAddAlphaRotate(archive, slot, drawX, y, 0.0f, hx, vy, 1.0f, stage.shadowYScale, 0, 256 - intensity);
}
