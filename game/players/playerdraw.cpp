// Drawing a player: its sprite, its shadow and floor reflection, and the
// debug overlay of the collision-box display. Nothing here changes game
// state but the sprite priority of the player's animation instance.
#include <cstring>
#include <string>

#include "game/match/match.h"
#include "game/players/players_local.h"

namespace {

// Draws a player in three independent passes: the sprite, the reflection and shadow below it, and
// the collision-box overlay. All of them read position, facing and scale from the player record
// and the image from its animation instance, and draw nothing when that instance is missing.
// PlayerDraw lends the player's blend settings to the instance for one call and puts the old ones
// back. The shadow pass mirrors the current element vertically and fades it before blending, while
// the overlay turns hit masks, boxes and widths into marks and text.
float ConstF(const Player *p, int index) { return p->Const[index].f; }
// A constant is stored as either a float or an int under the same index, so the accessor has to
// match the type of the constant.
int ConstI(const Player *p, int index) { return p->Const[index].i; }

int GameWidth() { return UtilTruncToInt(Game->config.gameCoord[0]); }

// The sprite scale pair of a player: its size scales, its character's scale,
// its screen and draw scales, times s.
void SpriteScale(const Player *p, float s, float *sx, float *sy) {
  const float c = PlayerCoordScale(p);
  *sx = ConstF(p, kConstSizeXScale) * c * p->ScreenScale * p->DrawScaleX * s;
  *sy = ConstF(p, kConstSizeYScale) * c * p->ScreenScale * p->DrawScaleY * s;
}

// The hit shake offset: one 320-unit pixel toward the front on odd state times.
float HitShake(const Player *p) {
  // On odd state times with a game width of 640 the offset is 640 / 320 = 2 units; on even ones it
  // is 0, which makes the sprite tremble.
  const int r = p->StateTime % 2;
  return (float)p->Facing * (float)r * (float)GameWidth() / 320.0f;
}

int Colour(int r, int g, int b) { return ScreenMapRGB(r, g, b); }

// The attribute text: each letter shown where the attribute cannot hit.
void AttributeText(int mask, char *text, size_t size) {
  static const char kLetters[] = "SCANSHNSHNSH";
  char c[12];
  // Bits 0 to 2 are the S, C, A group, and three groups of three follow. A mask of 0x001 blanks
  // only the first S. The array needs no terminator because it is printed letter by letter.
  for (int i = 0; i < 12; i++) c[i] = (mask & (1 << i)) ? ' ' : kLetters[i];
  TextFormat(text, size, "%c%c%c|%c%c%c|%c%c%c|%c%c%c", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9],
             c[10], c[11]);
}

}  // namespace

void PlayerDraw(Player *player, float s) {
  if (!Game || !player || !player->Anim) return;
  Player *p = player;
  float sx, sy;
  SpriteScale(p, s, &sx, &sy);
  // sx and sy size the image, ox and oy place its elements. They differ only when the player is
  // drawn with another player's offsets.
  float ox = sx, oy = sy;
  // A player in another's custom state places the elements at its owner's scales.
  if (p->DrawOwnerNo != -1)
    if (const Player *owner = PlayerAt(p->DrawOwnerNo)) SpriteScale(owner, s, &ox, &oy);
  float x = p->ScreenX;
  const float y = p->ScreenY;
  if (p->MoveType == kMoveTypeHit && p->GetHit.HitShakeTime > 0) x += HitShake(p);

  AnimInst *inst = p->Anim;
  // Unlike the blend settings below, the priority is not put back after drawing.
  inst->priority = p->SprPriority;
  // Saved because the instance's own blend values must survive the draw; they are restored after
  // the blit.
  const int trans = inst->transOverride, src = inst->alphaMulSrc, dst = inst->alphaMulDst;
  inst->transOverride = p->TransType;
  inst->alphaMulSrc = p->AlphaSrc;
  inst->alphaMulDst = p->AlphaDst;
  const int flips = p->Facing != 1 ? kAnimFlipH : 0;
  if (p->AngleDrawOn == 0)
    AnimInstDrawScaled(inst, UtilTruncToInt(x), UtilTruncToInt(y), sx, sy, ox, oy, flips);
  else
    AnimInstDrawRotated(inst, UtilTruncToInt(x), UtilTruncToInt(y), p->Angle, sx, sy, ox, oy, flips);
  inst->transOverride = trans;
  inst->alphaMulSrc = src;
  inst->alphaMulDst = dst;
}

void PlayerDrawShadow(Player *player, int shadowIntensity, int shadowColor, float shadowYScale,
                      const int32_t shadowFadeRange[2], int reflectionIntensity) {
  if (!Game || !player || !player->Anim || !Game->config.drawShadows) return;
  Player *p = player;
  AnimInst *inst = p->Anim;
  const AnimElem *elem = inst->currentElem;
  // Without an image or a current element there is nothing to cast a shadow.
  if (inst->imageSlot == -1 || !elem) return;
  const int white = Colour(255, 255, 255);
  const float angle = p->AngleDrawOn ? (float)UtilTruncToInt(p->Angle * (float)-p->Facing) : 0.0f;
  float sx, sy;
  SpriteScale(p, 1.0f, &sx, &sy);
  const float c = PlayerCoordScale(p);
  const Camera &camera = Game->runtime.camera;

  const float oy = (float)elem->y * sy + p->DrawOffsetY;
  float fx = p->ScreenX + (float)p->Facing * (float)elem->x * sx - (float)camera.offsetX;
  if (p->GetHit.HitShakeTime > 0) fx += HitShake(p);
  const float x = (float)UtilTruncToInt(fx);

  // The facing and the element's own flips combine by exclusive or, so a left-facing player with a
  // horizontally flipped element is drawn unflipped. The literal 1 relies on kAnimFlipH being bit
  // 0.
  const int f = (p->Facing != 1 ? 1 : 0) ^ (elem->flags & (kAnimFlipH | kAnimFlipV));
  const float h = (f & kAnimFlipH) ? -1.0f : 1.0f;
  // The sign is reversed on purpose: an unflipped element gives -1, since shadow and reflection
  // hang upside down from the floor.
  const float v = (f & kAnimFlipV) ? 1.0f : -1.0f;
  const float hx = sx * h;
  const float shadowOffset = (float)ConstI(p, kConstSizeShadowOffset);
  const float zOffset = (float)Game->stageZOffset.current;
  SprArchive *archive = inst->archive;
  const int slot = inst->imageSlot;

  const int I = reflectionIntensity;
  if (I > 0) {
    const float y = (float)UtilTruncToInt(zOffset - ((p->PosY + oy) / c) * (ConstF(p, kConstSizeYScale) * c) *
                                                        p->ScreenScale -
                                          CameraGetY() + shadowOffset * c);
    // The two weights add up to 256: an intensity of 64 mixes 64 parts of image with 192 of
    // background.
    int src = I, dst = 256 - I;
    if (p->TransType == kBlendAddAlpha) {
      // With intensity 64 and both alphas at 128, src is 128 * 64 >> 8 = 32 and dst is 192 + 32 =
      // 224, so a translucent player reflects more faintly.
      src = UtilClampToInt(((int64_t)p->AlphaSrc * I) >> 8);
      dst = UtilClampToInt((int64_t)(256 - I) + (((int64_t)I * p->AlphaDst) >> 8));
    }
    BlitDrawAddAlphaRotate1(archive, slot, x, y, angle, hx, sy * v, src, dst);
  }

  // The height is multiplied by the shadow's vertical scale, so the shadow moves by only that
  // share of the player's rise.
  const float y = (float)UtilTruncToInt((1.0f + sy) * shadowOffset -
                                        ((p->PosY + oy) / c) * sy * shadowYScale - CameraGetY() + zOffset);
  // k is the strength of the shadow out of 256. A player that lets 64 parts of the background
  // through keeps 192.
  int k = p->TransType == kBlendAddAlpha ? 256 - p->AlphaDst : 256;
  const int start = shadowFadeRange ? shadowFadeRange[0] : 0, end = shadowFadeRange ? shadowFadeRange[1] : 0;
  // Strength runs from 0 at start to k at end: for a range of -100 to -50 and k 256, position -75
  // gives 25 * 256 / 50 = 128. An empty or missing range means no fading, and this test also keeps
  // the divisor above zero.
  if (start < end) {
    if (p->PosY <= (float)start)
      k = 0;
    else if (p->PosY < (float)end)
      k = UtilTruncToInt((p->PosY - (float)start) * (float)k / ((float)end - (float)start));
  }
  int col = shadowColor, n = shadowIntensity;
  if (k < 256) {
    const int64_t kk = k;
    // Each field of the 5-6-5 colour is scaled apart, and the mask drops fraction bits that would
    // spill into the next field. 0x8410 at k 128 becomes 0x4000 + 0x200 + 0x8 = 0x4208.
    const int64_t red = ((int64_t)(col & 0xF800) * kk >> 8) & 0xF800;
    const int64_t green = ((int64_t)(col & 0x7E0) * kk >> 8) & 0x7E0;
    const int64_t blue = ((int64_t)(col & 0x1F) * kk >> 8) & 0x1F;
    col = (int)(red + green + blue);
    n = UtilClampToInt((int64_t)n * kk >> 8);
  }
  // Both weights are 0 here, so a single blit paints the shape solid black. Tested after the fade,
  // so a faded white shadow takes the path below instead.
  if (col == white || n == 256) {
    BlitDrawAddAlphaRotate(archive, slot, x, y, angle, hx, sy * v, 1.0f, shadowYScale, 0, 0);
    return;
  }
  if (col != 0) BlitDrawShadowRotate(archive, slot, x, y, angle, hx, sy * v, 1.0f, shadowYScale, col);
  // An intensity of 64 leaves 192 of 256 parts of the background, about three quarters.
  if (n > 0) BlitDrawAddAlphaRotate(archive, slot, x, y, angle, hx, sy * v, 1.0f, shadowYScale, 0, 256 - n);
}

void PlayerDrawDebug(Player *player, float s) {
  if (!Game || !player || !player->Anim) return;
  Player *p = player;
  // The place and the widths are held within the content range, so that
  // the marks' sums of them stay inside the int range.
  const int x = GameBoundNumber(UtilTruncToInt(p->ScreenX * s));
  const int y = GameBoundNumber(UtilTruncToInt(p->ScreenY * s));
  // An attribute can hit only if both masks allow it, so their intersection is what the text
  // describes.
  const int m = p->GetHit.HitBy & p->GetHit.NotHitBy;
  const AnimElem *elem = p->Anim->currentElem;
  if (!elem) return;
  Font *font = Game->objects.smallFont;

  char text[64];
  AttributeText(m, text, sizeof text);
  // An attack needs a state type from the low three bits and a kind from the nine above. If either
  // group is empty, nothing can hit, whatever the other one holds.
  const bool noHeight = (m & 7) == 0, noKind = (m & 0xff8) == 0;
  const bool muteki = noHeight || noKind || p->GetHit.HitLockTime > 0;
  if (muteki) TextCopy(text, sizeof text, "MUTEKI");
  int body;
  // The text is drawn only when something is blocked; a player open to every attribute just gets
  // the normal or the guarding box colour.
  if (m != kHitAttrAll || muteki) {
    FontDrawText(text, font, (float)(x - 28), (float)(y - 2), 1.0f, 1.0f, kFontAlignLeft, 0, 256, 256, 212);
    body = Colour(0, 127, 127);
  } else {
    body = p->Guarding ? Colour(64, 0, 192) : Colour(0, 0, 255);
  }

  const float boxScale = p->ScreenScale * s;
  const int mirror = p->Facing != 1 ? 1 : 0;
  const int fill = Game->debug.clsnDisplay == 2 ? 1 : 0;
  DebugDrawClsnBoxes(elem->clsn2, (float)x, (float)y, boxScale, boxScale, body, mirror, fill);
  DebugDrawClsnBoxes(elem->clsn1, (float)x, (float)y, boxScale, boxScale, Colour(255, 0, 0), mirror, fill);

  // A small cross marks the player's origin. Inverting the pixels keeps it visible on any
  // background.
  ScreenInvertPixel(x, y);
  ScreenInvertPixel(x - 1, y);
  ScreenInvertPixel(x + 1, y);
  ScreenInvertPixel(x, y - 1);
  ScreenInvertPixel(x, y + 1);

  const bool air = p->StateType == kStateTypeAir;
  const int sizeFront = ConstI(p, air ? kConstSizeAirFront : kConstSizeGroundFront);
  const int sizeBack = ConstI(p, air ? kConstSizeAirBack : kConstSizeGroundBack);
  const bool right = p->Facing == 1;
  // Widths are stored as front and back but drawn as left and right, so they swap when the player
  // faces left.
  const int leftSize = right ? sizeBack : sizeFront, rightSize = right ? sizeFront : sizeBack;
  const int leftPlayer = right ? p->PlayerWidthBack : p->PlayerWidthFront;
  const int rightPlayer = right ? p->PlayerWidthFront : p->PlayerWidthBack;
  const int leftEdge = right ? p->EdgeWidthBack : p->EdgeWidthFront;
  const int rightEdge = right ? p->EdgeWidthFront : p->EdgeWidthBack;
  const float c = PlayerCoordScale(p);
  // The sum is made in double so that large widths cannot overflow, then bounded. Size 16 plus
  // width 4 at c 1 and s 2 gives 40.
  auto extent = [c, s](int size, int width) { return GameBoundNumber(UtilTruncToInt(((double)size + width) * c * s)); };
  const int L = extent(leftSize, leftPlayer), R = extent(rightSize, rightPlayer);
  const int EL = extent(leftSize, leftEdge), ER = extent(rightSize, rightEdge);
  const int playerMark = Colour(64, 127, 0), edgeMark = Colour(127, 64, 0);
  ScreenHLineAdd(x - L, x + R, y, playerMark);
  ScreenVLineAdd(y - 1, y + 1, x - L, playerMark);
  ScreenVLineAdd(y - 1, y + 1, x + R, playerMark);
  // Edge ticks appear only where they differ from the player ticks, and the line is extended below
  // only where the edge width reaches further out.
  if (EL != L) ScreenVLineAdd(y - 1, y + 1, x - EL, edgeMark);
  if (ER != R) ScreenVLineAdd(y - 1, y + 1, x + ER, edgeMark);
  if (EL > L) ScreenHLineAdd(x - EL, x - L, y, edgeMark);
  if (ER > R) ScreenHLineAdd(x + R, x + ER, y, edgeMark);

  char line[256];
  TextFormat(line, sizeof line, "%s, %i%s", p->Name, p->Id, p->HitDef.active ? " H" : "");
  FontDrawText(line, font, (float)(x - 20), (float)(y + 6), 1.0f, 1.0f, kFontAlignLeft, 0, 256, 256, 256);

  if (!p->Targets || p->Targets->count == 0) return;
  std::string targets = "Target ";
  bool first = true;
  for (auto [slot, entry] : TableUsed<TargetEntry>(p->Targets)) {
    if (!first) targets += ", ";
    first = false;
    char item[48];
    // A target that is gone or inactive loses its id, but its juggle points are still listed. Two
    // live targets read like "Target 57 15, 58 11".
    if (entry->Target && entry->Target->Active) {
      TextFormat(item, sizeof item, "%i", entry->Target->Id);
      targets += item;
    }
    TextFormat(item, sizeof item, " %i", entry->JugglePoints);
    targets += item;
  }
  FontDrawText(targets.c_str(), font, (float)(x - 20), (float)(y + 12), 1.0f, 1.0f, kFontAlignLeft, 0, 256, 192, 256);
}
