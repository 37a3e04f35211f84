// Rotated blits.
#include "lib/gfx/blit_internal.h"

#include <algorithm>
#include <cmath>

namespace blitcore {

namespace {

// Draws an image turned by an angle about its axis point. RotateMember settles mode, image and
// clip, then RotatePlanMake turns position, factors and angle into a plan: the row range, two
// sloping edges and the source steps in 16.16 fixed point. Turns of zero or 180 degrees come back
// as kRotateHalfTurn and go to the scaled draws with signed factors. Other turns fetch pixels and
// colours once the plan stands, then walk it with the mode's pixel operation. The public functions
// at the end choose the mirror flag and the mode.
constexpr double kFarPixels = 1073741824.0;  // 2^30: beyond any target

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

int RotatePlanMake(int w, int h, int ax, int ay, float x, float y, float angle, float a, float b,
                   float p, float q, const int32_t *sineTable, const Clip &clip, RotatePlan *out) {
  if (w <= 0 || h <= 0) return kRotateNothing;
  if (!Finite(x) || !Finite(y) || !Finite(angle) || !Finite(a) || !Finite(b) || !Finite(p) || !Finite(q))
    return kRotateNothing;
  // Rounds to the nearest pixel with halves going up: 2.5 gives 3 and -2.5 gives -2.
  double fx = std::floor((double)x + 0.5), fy = std::floor((double)y + 0.5);
  if (std::fabs(fx) > kFarPixels || std::fabs(fy) > kFarPixels) return kRotateNothing;
  int X0 = (int)fx, Y0 = (int)fy;
  // First pair in 1/1024 units; a factor below 1/1024 draws nothing.
  double sxd = std::trunc((double)a * 1024.0), syd = std::trunc((double)b * 1024.0);
  if (sxd == 0 || syd == 0) return kRotateNothing;
  // Checked before the cast, which is undefined for a double that does not fit an int.
  if (std::fabs(sxd) > kFarPixels || std::fabs(syd) > kFarPixels) return kRotateNothing;
  int SX = (int)sxd, SY = (int)syd;

  // Adds enough whole turns to lift a negative angle to zero or above: -30 becomes 330, and -360
  // becomes 360, which the remainder below takes to 0.
  if (angle < 0) angle = (float)((double)angle + 360.0 * (std::trunc(-(double)angle / 360.0) + 1.0));
  // Angles count in eighths of a degree, 2880 to a turn, so 45 degrees is 360.
  double eighths = std::trunc((double)angle * 8.0);
  if (std::fabs(eighths) > 4.0e18) return kRotateNothing;
  int A = (int)((int64_t)eighths % 2880);
  if (A < 0) A += 2880;
  // Stored before the early return because RotateMember reads A to tell 0 from 1440; the plan's
  // other fields are not set in that case.
  out->A = A;
  if (A == 0 || A == 1440) return kRotateHalfTurn;
  // The second pair divides the steps and source positions: the same rule as
  // for the first pair keeps a zero factor (a flattened shadow) from dividing
  // by zero.
  if (std::trunc((double)p * 1024.0) == 0 || std::trunc((double)q * 1024.0) == 0 || !sineTable)
    return kRotateNothing;

  // The cosine is the sine a quarter turn (720 entries) further on, wrapped at the table's end: A
  // = 2400 reads entry 240. Both are in 1/1024 units.
  int S = sineTable[A], C = sineTable[(A + 720) % 2880];
  float c = (float)C / 1024.0f, s = (float)S / 1024.0f;
  // The 1/1024 units of table and factor cancel, leaving a 16.16 source step per target pixel: C =
  // 1024 with a = 2 (SX = 2048) gives 32768, half a source pixel.
  int64_t q1 = ((int64_t)C * 65536) / SX, q2 = ((int64_t)S * 65536) / SY;
  double du = std::trunc((double)q1 / (double)p), dv = std::trunc((double)q2 / (double)p);
  if (std::fabs(du) > 137438953472.0 || std::fabs(dv) > 137438953472.0) return kRotateNothing;  // 2^37

  // Corners relative to the axis: top-left, top-right, bottom-left, bottom-right.
  const int cx[4] = {-ax, w - 1 - ax, -ax, w - 1 - ax};
  const int cy[4] = {-ay, -ay, h - 1 - ay, h - 1 - ay};
  int64_t row[4];
  double col[4];
  // Each corner is scaled by a and b, turned, then scaled by p and q. With s = 1 and c = 0, a
  // point 10 to the right gets yr = -10, so positive angles turn anticlockwise. Rows are rounded
  // here, while columns keep their fraction for the edge slopes.
  for (int k = 0; k < 4; k++) {
    float px = (float)((double)cx[k] * (double)a), py = (float)((double)cy[k] * (double)b);
    double xr = (double)px * (double)c + (double)py * (double)s;
    double yr = (double)py * (double)c - (double)px * (double)s;
    double rw = std::floor((double)(float)(yr * (double)q) + 0.5);
    col[k] = xr * (double)p;
    // Written as negated comparisons so that a NaN from overflowing products is refused too.
    if (!(std::fabs(rw) <= kFarPixels) || !(std::fabs(col[k]) <= kFarPixels)) return kRotateNothing;
    row[k] = (int64_t)rw;
  }
  enum { TL, TR, BL, BR };
  int top, lft, rgt, bot;
  // For positive factors each quarter turn brings another corner to the top. At 45 degrees the
  // top-right corner is highest, top-left is leftmost, bottom-right is rightmost and bottom-left
  // is lowest.
  if (A < 720) top = TR, lft = TL, rgt = BR, bot = BL;
  else if (A < 1440) top = BR, lft = TR, rgt = BL, bot = TL;
  else if (A < 2160) top = BL, lft = BR, rgt = TL, bot = TR;
  else top = TL, lft = BL, rgt = TR, bot = BR;
  int64_t rowT = row[top], rowL = row[lft], rowR = row[rgt], rowB = row[bot];
  double xT = col[top], xL = col[lft], xR = col[rgt];

  int64_t left, right, stepL = 0, stepR = 0;
  // A level top edge starts the walk at its full width with both steps 0. This also keeps the
  // divisions below from meeting a zero row difference.
  if (rowT == rowL || rowT == rowR) {
    left = (int64_t)std::trunc(xL * 65536.0);
    right = (int64_t)std::trunc(xR * 65536.0);
  } else {
    left = right = (int64_t)std::trunc(xT * 65536.0);
    // Steps are stored without sign, in 16.16 columns per row: 10 columns over 5 rows gives
    // 131072. The left edge moves out by stepL as far as rowL, and the right edge by stepR as far
    // as rowR.
    stepL = std::llabs((int64_t)std::trunc((xT - xL) * 65536.0 / (double)(rowT - rowL)));
    stepR = std::llabs((int64_t)std::trunc((xR - xT) * 65536.0 / (double)(rowT - rowR)));
  }

  // Rows above the clip are passed over: move the edges as the skipped rows would.
  int64_t first = std::max<int64_t>(rowT, (int64_t)clip.t - Y0);
  int64_t last = std::min<int64_t>(rowB, (int64_t)clip.b - Y0);
  if (first > rowT && first <= last) {
    int64_t n = first - rowT;
    // Past its outer corner an edge runs parallel to the opposite upper edge, so it takes the
    // other step and turns inward. With rowL 4 rows below the top and 6 rows skipped, left moves 4
    // stepL outward, then 2 stepR back.
    int64_t nl = std::clamp<int64_t>(rowL - rowT, 0, n), nr = std::clamp<int64_t>(rowR - rowT, 0, n);
    left += -stepL * nl + stepR * (n - nl);
    right += stepR * nr - stepL * (n - nr);
  }
  out->X0 = X0;
  out->Y0 = Y0;
  // Drawn rows lie inside the clip, so they fit an int; none left: an empty range.
  if (first > last) first = 0, last = -1;
  out->rowFirst = (int)first;
  out->rowLast = (int)last;
  out->rowL = (int)rowL;
  out->rowR = (int)rowR;
  // Edges are columns relative to the axis; X0 is not yet added.
  out->left = left;
  out->right = right;
  out->stepL = stepL;
  out->stepR = stepR;
  out->C = C;
  out->S = S;
  out->SX = SX;
  out->SY = SY;
  out->DU = (int64_t)du;
  out->DV = (int64_t)dv;
  out->p = p;
  out->q = q;
  return kRotateDraw;
}

}  // namespace blitcore

// ============================================================================
// Members
// ============================================================================

#include "lib/gfx/blit_member.h"
#include "lib/gfx/blit_vector.h"

namespace blitcore {

template <bool kMirror>
void RotateMember(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                  float q, Mode mode, const ModeArgs &m) {
  // Folding comes first so that both the scaled draws and the walk see the replaced mode, and a
  // draw without effect ends before the image lookup.
  if (!BlitFoldAlphaMode(&mode, m)) return;
  SprImage *image = BlitImage(archive, slot);
  Clip clip;
  if (!image || !BlitClip(&clip)) return;
  RotatePlan plan;
  int kind = RotatePlanMake(image->width, image->height, image->xAxis, image->yAxis, x, y, angle, a, b, p, q,
                            VideoSineTable, clip, &plan);
  if (kind == kRotateNothing) return;
  if (kind == kRotateHalfTurn) {
    // Without a turn between them the two factor pairs simply multiply. A half turn flips both
    // axes, and a mirror cancels its horizontal flip: a = 2, p = 1 gives sx = -2 plain and 2
    // mirrored.
    float sx = a * p, sy = b * q;
    if (plan.A == 0) {
      if (kMirror) sx = -sx;
    } else {
      sy = -sy;
      if (!kMirror) sx = -sx;
    }
    switch (mode) {
      case kModeNormal: BlitDrawNormalScale(archive, slot, x, y, sx, sy); break;
      case kModeAdd: BlitDrawAddScale(archive, slot, x, y, sx, sy); break;
      case kModeSub: BlitDrawSubScale(archive, slot, x, y, sx, sy); break;
      case kModeAlpha: BlitDrawAddAlphaScale(archive, slot, x, y, sx, sy, m.srcFactor, m.dstFactor); break;
      case kModeShadow: BlitDrawShadowScale(archive, slot, x, y, sx, sy, m.shadow); break;
      // None of the rotate functions below passes this mode.
      case kModeOpaque: break;
    }
    return;
  }
  // The pixels are requested even when no row is left inside the clip.
  BlitSources s;
  if (!BlitFetch(archive, slot, image, mode, clip, &s)) return;
  // The walk must finish inside this call, since an alpha table may live on the stack of
  // BlitWithOp.
  BlitWithOp(mode, m, s, [&](const auto &op) { WalkRotate<kMirror>(plan, s.src, s.dst, op); });
}

// The header only declares the template, so both variants are instantiated here for other units to
// link against.
template void RotateMember<false>(SprArchive *, int, float, float, float, float, float, float, float, Mode,
                                  const ModeArgs &);
template void RotateMember<true>(SprArchive *, int, float, float, float, float, float, float, float, Mode,
                                 const ModeArgs &);

}  // namespace blitcore

using namespace blitcore;

// The factors a and b scale the image before the turn, p and q scale the turned result. The empty
// ModeArgs leaves defaults that this mode does not read.
void BlitNormalRotate(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p, float q) {
  RotateMember<false>(ar, slot, x, y, angle, a, b, p, q, kModeNormal, {});
}
void BlitNormalRotateMirror(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p,
                            float q) {
  RotateMember<true>(ar, slot, x, y, angle, a, b, p, q, kModeNormal, {});
}
void BlitAddRotate(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p, float q) {
  RotateMember<false>(ar, slot, x, y, angle, a, b, p, q, kModeAdd, {});
}
void BlitAddRotateMirror(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p,
                         float q) {
  RotateMember<true>(ar, slot, x, y, angle, a, b, p, q, kModeAdd, {});
}
void BlitSubRotate(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p, float q) {
  RotateMember<false>(ar, slot, x, y, angle, a, b, p, q, kModeSub, {});
}
void BlitSubRotateMirror(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p,
                         float q) {
  RotateMember<true>(ar, slot, x, y, angle, a, b, p, q, kModeSub, {});
}
// The factors are in 1/256 units, and some pairs are drawn as Normal or Add after folding.
void BlitAddAlphaRotate(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p, float q,
                        int srcFactor, int dstFactor) {
  ModeArgs m;
  m.srcFactor = srcFactor;
  m.dstFactor = dstFactor;
  RotateMember<false>(ar, slot, x, y, angle, a, b, p, q, kModeAlpha, m);
}
void BlitAddAlphaRotateMirror(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p,
                              float q, int srcFactor, int dstFactor) {
  ModeArgs m;
  m.srcFactor = srcFactor;
  m.dstFactor = dstFactor;
  RotateMember<true>(ar, slot, x, y, angle, a, b, p, q, kModeAlpha, m);
}
// The colour is RGB565 and is split into its three channels by BlitWithOp; the image's palette is
// not fetched.
void BlitShadowRotate(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p, float q,
                      int colour) {
  ModeArgs m;
  m.shadow = colour;
  RotateMember<false>(ar, slot, x, y, angle, a, b, p, q, kModeShadow, m);
}
void BlitShadowRotateMirror(SprArchive *ar, int slot, float x, float y, float angle, float a, float b, float p,
                            float q, int colour) {
  ModeArgs m;
  m.shadow = colour;
  RotateMember<true>(ar, slot, x, y, angle, a, b, p, q, kModeShadow, m);
}
