// Every blitter member against a plain per-pixel reference written from the
// blend, placement, stretch and rotation rules, on seeded random cases: sizes,
// axes, positions half off the clip, flips, factors, angles and every mode.
#include "tests/gfx/blit_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Reference
// ---------------------------------------------------------------------------

enum RefMode { kNormal, kOpaque, kAdd, kSub, kAlpha, kShadow };
// Indexed by RefMode, so the order must follow the enum.
const char *const kModeNames[] = {"Normal", "Opaque", "Add", "Sub", "AddAlpha", "Shadow"};

// Factors count in 256ths: 256 leaves a colour as it is and 0 removes it. The shadow value is a
// 16-bit colour that is subtracted from the target.
struct RefArgs {
  RefMode mode = kNormal;
  int a = 256, b = 0;  // AddAlpha factors
  int shadow = 0;
};

// Borrows the sprite's pixels and palette table, so it is valid only until the sprite is made
// again or freed.
struct RefImage {
  int w, h, ax, ay;
  const uint8_t *px;
  const uint16_t *pal;
  uint8_t at(int c, int r) const { return px[r * w + c]; }
};

// The expected picture as packed rows of w words. The clip bounds cl, ct, cr and cb are inclusive.
struct RefTarget {
  std::vector<uint16_t> px;
  int w, h;
  int cl, ct, cr, cb;
};

// Scales the three RGB565 channels where they stand by f/256; the mask drops the fraction that
// slides into the channel below. White, 0xFFFF, at 128 gives 0x7800, 0x03E0 and 0x000F, together
// 0x7BEF.
uint32_t Scale(uint32_t p, uint32_t f) {
  uint32_t out = 0;
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) out |= (((p & m) * f) >> 8) & m;
  return out;
}
// Each channel stops at its own maximum, so nothing carries into the next: 0x001F plus 0x0001
// stays 0x001F.
uint32_t AddSat(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) out |= std::min((d & m) + (s & m), m);
  return out;
}
// Each channel stops at 0 without borrowing from its neighbour: 0x0800 minus 0x0001 stays 0x0800.
uint32_t SubClamp(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) out |= (d & m) > (s & m) ? (d & m) - (s & m) : 0;
  return out;
}

// One target pixel combined with source index i by the mode's rule.
void Plot(RefTarget &t, int X, int Y, uint8_t i, const RefImage &img, const RefArgs &m) {
  // The callers clip before they plot, so arriving here means the reference itself is wrong; the
  // case fails instead of writing out of range.
  if (X < t.cl || X > t.cr || Y < t.ct || Y > t.cb) {
    ADD_FAILURE() << "reference plotted outside the clip at " << X << "," << Y;
    return;
  }
  // Index 0 is transparent except in the opaque mode, which writes its palette colour too.
  if (i == 0 && m.mode != kOpaque) return;
  uint16_t &d = t.px[(size_t)Y * t.w + X];
  uint32_t s = img.pal[i];
  switch (m.mode) {
    case kNormal:
    case kOpaque: d = (uint16_t)s; break;
    case kAdd: d = (uint16_t)AddSat(d, s); break;
    case kSub: d = (uint16_t)SubClamp(d, s); break;
    // The source colour plays no part: an index other than 0 only marks where the shadow falls.
    case kShadow: d = (uint16_t)SubClamp(d, (uint32_t)m.shadow & 0xFFFF); break;
    case kAlpha: {
      uint32_t sa = m.a == 256 ? s : Scale(s, (uint32_t)m.a);
      if (m.b == 0) {
        d = (uint16_t)sa;
      } else {
        uint32_t dd = Scale(d, (uint32_t)m.b);
        // Factors that sum to 256 or less cannot overflow a channel, so a plain sum is enough:
        // white on white at 128/128 gives 15 + 15 = 30 of 31 in red. Above 256 the sum has to
        // saturate.
        if (m.a + m.b > 256) {
          d = (uint16_t)AddSat(dd, sa);
        } else {
          uint32_t out = 0;
          for (uint32_t mk : {0xF800u, 0x07E0u, 0x001Fu}) out |= (dd & mk) + (sa & mk);
          d = (uint16_t)out;
        }
      }
      break;
    }
  }
}

// Unscaled: image column c lands on x - ax + c, or x + ax - c when mirrored.
void RefUnscaled(RefTarget &t, const RefImage &img, int x, int y, bool fh, bool fv, const RefArgs &m) {
  // These factors keep the target whole and add nothing, so the draw is skipped.
  if (m.mode == kAlpha && m.a == 0 && m.b == 256) return;
  for (int Y = t.ct; Y <= t.cb; Y++)
    for (int X = t.cl; X <= t.cr; X++) {
      // Solves the placement for the column instead of walking the image. With x = 10 and ax = 2,
      // column 0 is found at X = 8, or at X = 12 when mirrored.
      int c = fh ? x + img.ax - X : X - x + img.ax;
      int r = fv ? y + img.ay - Y : Y - y + img.ay;
      if (c >= 0 && c < img.w && r >= 0 && r < img.h) Plot(t, X, Y, img.at(c, r), img, m);
    }
}

int RefCeil(float v) { return (int)std::ceil((double)v); }

// Stretched: the fixed-point rules step by step, in 32-bit integers.
void RefStretch(RefTarget &t, const RefImage &img, float x, float y, float W, float H, bool fh, bool fv,
                const RefArgs &m) {
  // Written as a negated test so that a NaN size returns as well as a zero or negative one.
  if (!(W > 0 && H > 0)) return;
  if (m.mode == kAlpha && m.a == 0 && m.b == 256) return;
  if (m.mode == kShadow && m.shadow == 0) return;
  const int w = img.w, h = img.h;
  // A size within 0.001 of the image's own takes the unscaled rule, where the position is
  // truncated toward zero and not rounded. Shadows stay on the stretched rule at any size.
  if (m.mode != kShadow && std::fabs(w - (double)W) < (double)0.001f && std::fabs(h - (double)H) < (double)0.001f) {
    RefUnscaled(t, img, (int)x, (int)y, fh, fv, m);
    return;
  }
  // A mirrored image has its axis counted from the opposite edge: in a width of 5, axis 1 becomes
  // 3.
  int px = fh ? w - 1 - img.ax : img.ax;
  int py = fv ? h - 1 - img.ay : img.ay;
  // The edges are computed in double and then narrowed to float. The comparisons and rounding
  // below depend on that narrowed value, so the casts are part of the rule.
  float left = (float)((double)x - (px * (double)W) / w);
  float top = (float)((double)y - (py * (double)H) / h);
  if (top > t.cb || (double)top + H - 0.5 <= t.ct || left > t.cr || (double)left + W - 0.5 <= t.cl) return;
  // The first row is the one nearest to top, with an exact half going down, and v is its source
  // row in 16.16 fixed point. At scale 1, top = 2.75 gives row 3 and v = 16384, while top = 2.25
  // gives row 2 and v = -16384.
  int first = (int)std::floor(top);
  int v = 0;
  if (top != first) {
    if (top - 0.5 > first) first++;
    v = (int)std::floor((float)((first - (double)top) * h / H * 65536));
  }
  // Rows cut off by the clip move v on by their exact share of the source, not by a multiple of
  // the truncated step, so the result differs slightly from walking those rows.
  if (first < t.ct) {
    v += (int)std::floor((float)((double)((t.ct - first) * h) / H * 65536));
    first = t.ct;
  }
  int last = RefCeil((float)((double)top + H - 1));
  if (last > t.cb) last = t.cb;
  if (last - first + 1 < 1) return;
  // Columns follow the same steps as the rows above.
  int c0 = (int)std::floor(left);
  int u = 0;
  if (left != c0) {
    if (left - 0.5 > c0) c0++;
    u = (int)std::floor((float)((c0 - (double)left) * w / W * 65536));
  }
  if (c0 < t.cl) {
    u += (int)std::floor((float)((double)((t.cl - c0) * w) / W * 65536));
    c0 = t.cl;
  }
  int c1 = RefCeil((float)((double)left + W - 1));
  if (c1 > t.cr) c1 = t.cr;
  // Source columns per target column in 16.16, truncated: 24 columns drawn 48 wide give 32768, so
  // a source column lasts two target columns. The loops after dv skip leading columns and rows
  // whose source position is still negative.
  int du = (int)((w * 65536) / (double)W);
  int dv = (int)((h * 65536) / (double)H);
  while (u < 0 && c0 <= c1) u += du, c0++;
  while (v < 0 && first <= last) v += dv, first++;
  // Whole and fractional parts are split here. A position that is still negative means the loops
  // ran out of columns or rows, and the count check below then returns.
  int uWhole = u >> 16, vWhole = v >> 16;
  u &= 0xFFFF;
  v &= 0xFFFF;
  int ncols = c1 - c0 + 1, nrows = last - first + 1;
  if (ncols < 1 || nrows < 1) return;
  // If the last sample would fall past the image's edge, the step is made one unit smaller, which
  // pulls the far samples back inside.
  if (uWhole + (((ncols - 1) * du + u) >> 16) >= w) du--;
  if (vWhole + (((nrows - 1) * dv + v) >> 16) >= h) dv--;
  for (int k = 0; k < nrows; k++)
    for (int j = 0; j < ncols; j++) {
      int sc = uWhole + ((u + j * du) >> 16), sr = vWhole + ((v + k * dv) >> 16);
      // Flips only change which source pixel is read; the walk and its rounding are those of the
      // plain draw.
      if (fh) sc = w - 1 - sc;
      if (fv) sr = h - 1 - sr;
      if (sc < 0 || sc >= w || sr < 0 || sr >= h) {
        ADD_FAILURE() << "stretched sample outside the image";
        return;
      }
      Plot(t, c0 + j, first + k, img.at(sc, sr), img, m);
    }
}

// Scale picker: the signs choose the flip.
void RefPick(RefTarget &t, const RefImage &img, float x, float y, float sx, float sy, const RefArgs &m) {
  // Sizes reach the stretch rule as positive numbers. A zero factor on either axis matches no
  // branch and draws nothing.
  float w = (float)img.w * sx, h = (float)img.h * sy;
  if (sx > 0 && sy > 0) RefStretch(t, img, x, y, w, h, false, false, m);
  else if (sx < 0 && sy > 0) RefStretch(t, img, x, y, -w, h, true, false, m);
  else if (sx > 0 && sy < 0) RefStretch(t, img, x, y, w, -h, false, true, m);
  else if (sx < 0 && sy < 0) RefStretch(t, img, x, y, -w, -h, true, true, m);
}

// Sines in 1024ths at steps of an eighth of a degree: 2880 entries make a turn, and 720 more let a
// cosine be read a quarter turn ahead. Values are truncated, and the factor r lies slightly below
// pi/180, so entry 240 (30 degrees) is 511, not 512.
std::vector<int32_t> SineTable() {
  std::vector<int32_t> s(3600);
  const float r = 0.01745329238474369f;
  for (int i = 0; i < 3600; i++) s[i] = (int32_t)std::trunc(std::sin(i * (double)r / 8) * 1024);
  // The quarter turns are set exactly, because truncation could leave a value such as 1023 there.
  s[0] = 0, s[720] = 1024, s[1440] = 0, s[2160] = -1024, s[2880] = 0;
  return s;
}

// Rotated: corners, vertex roles, edges, and per row the span, its trim and walk.
void RefRotate(RefTarget &t, const RefImage &img, float x, float y, float angle, float a, float b, float p, float q,
               bool mirror, const RefArgs &m, const std::vector<int32_t> &sine) {
  if (m.mode == kAlpha && m.a == 0 && m.b == 256) return;
  // The axis point goes to the nearest whole pixel, halves upward; the rows and columns below are
  // offsets from it.
  int X0 = (int)std::floor(x + 0.5), Y0 = (int)std::floor(y + 0.5);
  // Scales are kept in 1024ths. One below 1/1024 becomes 0, which would divide by zero further
  // down, so nothing is drawn.
  int SX = (int)(a * 1024.0), SY = (int)(b * 1024.0);
  if (SX == 0 || SY == 0) return;
  // Brings a negative angle to 0 or above by whole turns, then cuts it to eighths of a degree: -90
  // becomes 270 and A = 2160.
  if (angle < 0) angle = (float)(angle + 360.0 * ((int)(-angle / 360.0) + 1));
  int A = (int)(angle * 8.0) % 2880;
  // No turn and a half turn are plain stretches. The half turn negates both scales, and mirroring
  // negates the horizontal one once more.
  if (A == 0 || A == 1440) {
    float sx = a * p, sy = b * q;
    if (A == 0) RefPick(t, img, x, y, mirror ? -sx : sx, sy, m);
    else RefPick(t, img, x, y, mirror ? sx : -sx, -sy, m);
    return;
  }
  int S = sine[A], C = sine[(A + 720) % 2880];
  float c = (float)C / 1024, s = (float)S / 1024;
  // Source steps in 16.16 for one target column to the right. C and SX are both in 1024ths, so the
  // unit cancels: at 60 degrees with a and p at 1, C = 512 and DU = 32768, half a source column.
  // The integer division comes before the division by p, and that order affects the result.
  int DU = (int)((double)((C * 65536) / SX) / p);
  int DV = (int)((double)((S * 65536) / SY) / p);
  struct V { int row; double col; };
  auto corner = [&](int X, int Y) {
    // Scales by a and b, turns anticlockwise as seen on screen, then stretches by p and q. The row
    // is rounded at once while the column keeps its fraction for the edge walk.
    float px = (float)(X * (double)a), py = (float)(Y * (double)b);
    double xr = (double)px * c + (double)py * s, yr = (double)py * c - (double)px * s;
    return V{(int)std::floor((float)(yr * q) + 0.5), xr * p};
  };
  // Corners are the positions of the outermost pixels relative to the axis, hence w - 1 and h - 1.
  V tl = corner(-img.ax, -img.ay), tr = corner(img.w - 1 - img.ax, -img.ay);
  V bl = corner(-img.ax, img.h - 1 - img.ay), br = corner(img.w - 1 - img.ax, img.h - 1 - img.ay);
  V T, L, R, B;
  // Names the corners by where they lie after the turn. In the first quarter the right side rises,
  // so the top right corner becomes the topmost and the top left one the leftmost.
  if (A < 720) T = tr, L = tl, R = br, B = bl;
  else if (A < 1440) T = br, L = tr, R = bl, B = tl;
  else if (A < 2160) T = bl, L = br, R = tl, B = tr;
  else T = tl, L = bl, R = tr, B = br;
  int64_t left, right, stepL = 0, stepR = 0;
  // With two corners on the top row the span starts at L and R and both steps stay 0, so only the
  // trim below narrows it. This also keeps the divisions in the other branch away from a zero row
  // difference.
  if (T.row == L.row || T.row == R.row) {
    left = (int64_t)(L.col * 65536);
    right = (int64_t)(R.col * 65536);
  } else {
    left = right = (int64_t)(T.col * 65536);
    stepL = std::llabs((int64_t)((T.col - L.col) * 65536 / (T.row - L.row)));
    stepR = std::llabs((int64_t)((R.col - T.col) * 65536 / (T.row - R.row)));
  }
  int lastRow = std::min(B.row, t.cb - Y0);
  for (int r = T.row; r <= lastRow; r++) {
    // Rows above the clip draw nothing but still have to move the edges on, so the loop starts at
    // the top corner and not at the clip.
    if (r >= t.ct - Y0) {
      int64_t l = left >> 16, rr = right >> 16;
      if (!mirror) {
        l = std::max<int64_t>(l, t.cl - X0);
        rr = std::min<int64_t>(rr, t.cr - X0);
      } else {
        // Mirrored, offset k lands on X0 - k, so the right clip bound limits the start of the span
        // and the left one its end.
        if (X0 - l > t.cr) l = X0 - t.cr;
        if (X0 - rr < t.cl) rr = X0 - t.cl;
      }
      // Maps the first offset of the row back into the image by undoing the stretch, the turn and
      // the scale in that order. The other pixels are reached from it by DU and DV.
      double xs = l / (double)p, ys = r / (double)q;
      int64_t u = img.ax * 65536 + (int64_t)(65536 * (C * xs - S * ys) / SX);
      int64_t v = img.ay * 65536 + (int64_t)(65536 * (S * xs + C * ys) / SY);
      auto inside = [&](int64_t n) {
        int64_t uu = (u + n * DU) >> 16, vv = (v + n * DV) >> 16;
        return uu >= 0 && uu < img.w && vv >= 0 && vv < img.h;
      };
      // The trim tests the right end one pixel further on, so the last sample inside the image is
      // left out when the trim shortens that end: if offsets 2 to 7 are inside, 2 to 6 are drawn.
      // Source positions change in one direction along the row, so those between two inside ones
      // are inside too.
      int64_t n0 = 0, n1 = rr - l;  // offsets from l
      while (n0 <= n1 && !inside(n1 + 1)) n1--;
      while (n0 <= n1 && !inside(n0)) n0++;
      for (int64_t n = n0; n <= n1; n++) {
        int64_t k = l + n;
        int64_t uu = (u + n * DU) >> 16, vv = (v + n * DV) >> 16;
        Plot(t, (int)(mirror ? X0 - k : X0 + k), Y0 + r, img.at((int)uu, (int)vv), img, m);
      }
    }
    // Opposite sides of the turned image are parallel, so two slopes serve four edges. The left
    // edge moves out by stepL until L's row and then back in by stepR; the right edge does the
    // reverse around R.
    left += r < L.row ? -stepL : stepR;
    right += r < R.row ? stepR : -stepL;
  }
}

// ---------------------------------------------------------------------------
// The members by mode and flip
// ---------------------------------------------------------------------------

using UnscaledFn = std::function<void(SprArchive *, int, int, const RefArgs &)>;
using StretchFn = std::function<void(SprArchive *, float, float, float, float, const RefArgs &)>;
using RotateFn = std::function<void(SprArchive *, float, float, float, float, float, float, float, const RefArgs &)>;

// Bit 0 of flip mirrors horizontally and bit 1 vertically, which fixes the order of the arrays.
// Shadow has no entry here and would leave f null, so callers must not ask for it; opaque ignores
// flip.
UnscaledFn Unscaled(RefMode mode, int flip) {
  using F = void (*)(SprArchive *, int, int, int);
  using G = void (*)(SprArchive *, int, int, int, int, int);
  const F normal[4] = {BlitNormal, BlitNormalH, BlitNormalV, BlitNormalHV};
  const F add[4] = {BlitAdd, BlitAddH, BlitAddV, BlitAddHV};
  const F sub[4] = {BlitSub, BlitSubH, BlitSubV, BlitSubHV};
  const G alpha[4] = {BlitAddAlpha, BlitAddAlphaH, BlitAddAlphaV, BlitAddAlphaHV};
  F f = nullptr;
  if (mode == kNormal) f = normal[flip];
  if (mode == kOpaque) f = BlitOpaque;
  if (mode == kAdd) f = add[flip];
  if (mode == kSub) f = sub[flip];
  if (mode == kAlpha) {
    G g = alpha[flip];
    // The member pointer is captured by value, so the returned function does not depend on the
    // local arrays.
    return [g](SprArchive *ar, int x, int y, const RefArgs &m) { g(ar, 0, x, y, m.a, m.b); };
  }
  return [f](SprArchive *ar, int x, int y, const RefArgs &) { f(ar, 0, x, y); };
}

// Covers all six modes, but opaque has a single member, so its callers pass flip 0.
StretchFn Stretch(RefMode mode, int flip) {
  using F = void (*)(SprArchive *, int, float, float, float, float);
  using G = void (*)(SprArchive *, int, float, float, float, float, int, int);
  using S = void (*)(SprArchive *, int, float, float, float, float, int);
  const F normal[4] = {BlitNormalStretch, BlitNormalStretchH, BlitNormalStretchV, BlitNormalStretchHV};
  const F add[4] = {BlitAddStretch, BlitAddStretchH, BlitAddStretchV, BlitAddStretchHV};
  const F sub[4] = {BlitSubStretch, BlitSubStretchH, BlitSubStretchV, BlitSubStretchHV};
  const G alpha[4] = {BlitAddAlphaStretch, BlitAddAlphaStretchH, BlitAddAlphaStretchV, BlitAddAlphaStretchHV};
  const S shadow[4] = {BlitShadowStretch, BlitShadowStretchH, BlitShadowStretchV, BlitShadowStretchHV};
  if (mode == kAlpha) {
    G g = alpha[flip];
    return [g](SprArchive *ar, float x, float y, float w, float h, const RefArgs &m) { g(ar, 0, x, y, w, h, m.a, m.b); };
  }
  if (mode == kShadow) {
    S g = shadow[flip];
    return [g](SprArchive *ar, float x, float y, float w, float h, const RefArgs &m) { g(ar, 0, x, y, w, h, m.shadow); };
  }
  F f = mode == kNormal ? normal[flip] : mode == kAdd ? add[flip] : mode == kSub ? sub[flip] : BlitOpaqueStretch;
  return [f](SprArchive *ar, float x, float y, float w, float h, const RefArgs &) { f(ar, 0, x, y, w, h); };
}

// Opaque has no rotated member and would fall through to the subtracting one, so callers must
// exclude it.
RotateFn Rotate(RefMode mode, bool mirror) {
  using F = void (*)(SprArchive *, int, float, float, float, float, float, float, float);
  if (mode == kAlpha) {
    auto g = mirror ? BlitAddAlphaRotateMirror : BlitAddAlphaRotate;
    return [g](SprArchive *ar, float x, float y, float an, float a, float b, float p, float q, const RefArgs &m) {
      g(ar, 0, x, y, an, a, b, p, q, m.a, m.b);
    };
  }
  if (mode == kShadow) {
    auto g = mirror ? BlitShadowRotateMirror : BlitShadowRotate;
    return [g](SprArchive *ar, float x, float y, float an, float a, float b, float p, float q, const RefArgs &m) {
      g(ar, 0, x, y, an, a, b, p, q, m.shadow);
    };
  }
  F f = mode == kNormal ? (mirror ? BlitNormalRotateMirror : BlitNormalRotate)
        : mode == kAdd  ? (mirror ? BlitAddRotateMirror : BlitAddRotate)
                        : (mirror ? BlitSubRotateMirror : BlitSubRotate);
  return [f](SprArchive *ar, float x, float y, float an, float a, float b, float p, float q, const RefArgs &) {
    f(ar, 0, x, y, an, a, b, p, q);
  };
}

// ---------------------------------------------------------------------------
// Random cases
// ---------------------------------------------------------------------------

struct Rng : BlitRng {
  // A position, often a whole or half value, sometimes arbitrary.
  float Pos(float lo, float hi) {
    // Whole and half positions come up often because the rounding rules change there.
    float v = Real(lo, hi);
    switch (Next() % 4) {
      case 0: return std::floor(v);
      case 1: return std::floor(v) + 0.5f;
      default: return v;
    }
  }
};

const int kTargetW = 40, kTargetH = 32;

// Prepare gives the blitter's target and the reference the same image, pixels and clip; a test
// then draws once with each and Compare checks them pixel by pixel. The case counts in failures
// and drawn accumulate until a test resets them.
class BlitReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!PalGlobal) PalGlobalEffectCreate();
    if (!VideoSineTable) VideoBuildSineTable();
  }
  // Packed images decode through a cache of the test's own.
  void SetUp() override {
    target.Make(kTargetW, kTargetH);
    savedPool = SprDecodePool;
    SprDecodePool = PoolCreate(1 << 20);
    ASSERT_NE(SprDecodePool, nullptr);
  }
  void TearDown() override {
    // The sprite goes before the pool, since freeing its archive drops the cache entry of its
    // packed pixels. The null keeps the sprite's destructor from freeing the archive again.
    SprArchiveFree(sprite.archive);
    sprite.archive = nullptr;
    PoolFree(SprDecodePool);
    SprDecodePool = savedPool;
  }

  // A random image, target contents and clip rectangle; returns the reference
  // state matching them. An inked image is packed, so that the walks know
  // where its rows' indices other than 0 lie, and its rows have transparent
  // ends of any length: some rows all 0, some inked from the first or to the
  // last column.
  RefTarget Prepare(Rng &rng, RefImage *img, int maxW = 24, bool inked = false) {
    int w = rng.Int(1, maxW), h = rng.Int(1, 20);
    std::vector<uint8_t> px((size_t)w * h);
    // With zeros at 0 no pixel is made transparent, with 3 about three quarters are.
    int zeros = rng.Int(0, 3);  // some images are solid, others mostly transparent
    for (auto &b : px) b = rng.Int(0, 3) < zeros ? 0 : (uint8_t)rng.Int(1, 255);
    if (inked)
      for (int r = 0; r < h; r++) {
        uint8_t *row = &px[(size_t)r * w];
        const int kind = rng.Int(0, 5);
        const int f = kind == 1 ? 0 : rng.Int(0, w - 1), l = kind == 2 ? w - 1 : rng.Int(f, w - 1);
        for (int c = 0; c < w; c++)
          if (kind == 0 || c < f || c > l) row[c] = 0;
        // Both ends of the inked span are forced away from 0, so the span is exactly f to l
        // whatever the random pixels were.
        if (kind) row[f] = (uint8_t)rng.Int(1, 255), row[l] = (uint8_t)rng.Int(1, 255);
      }
    // Some raw images read a row again for the rows after it, as the
    // floor's rows of one sampled line do.
    std::vector<bool> again((size_t)h, false);
    if (!inked && rng.Int(0, 3) == 0)
      for (int r = 1; r < h; r++)
        if (rng.Int(0, 1)) {
          again[(size_t)r] = true;
          std::copy_n(&px[(size_t)(r - 1) * w], w, &px[(size_t)r * w]);
        }
    int ax = rng.Int(-3, w + 2), ay = rng.Int(-3, h + 2);
    sprite.Make(w, h, ax, ay, px, palette, inked);
    // The copied pixels serve the reference, which reads rows by position, and the shared row
    // entry serves the blitter. Going upward lets a run of repeated rows all point at its first
    // one.
    for (int r = 1; r < h; r++)
      if (again[(size_t)r]) sprite.Image()->rowTable[r] = sprite.Image()->rowTable[r - 1];
    *img = RefImage{w, h, ax, ay, sprite.pixels.data(), sprite.Table()};
    RefTarget t;
    t.w = targetW;
    t.h = kTargetH;
    t.px.resize((size_t)t.w * t.h);
    for (auto &d : t.px) d = (uint16_t)rng.Next();
    target.Set(t.px);
    if (rng.Int(0, 3) == 0) {
      t.cl = 0, t.ct = 0, t.cr = t.w - 1, t.cb = t.h - 1;
    } else {
      // The bounds leave a clip of at least 9 columns and 7 rows, so many draws still reach it.
      t.cl = rng.Int(0, 14), t.ct = rng.Int(0, 12);
      t.cr = rng.Int(std::max(t.cl, 22), t.w - 1), t.cb = rng.Int(std::max(t.ct, 18), t.h - 1);
    }
    ScreenSetClip(t.cl, t.ct, t.cr, t.cb);
    return t;
  }

  // Picks modes until one is allowed; opaque and shadow say whether the member family under test
  // has them.
  RefArgs Mode(Rng &rng, bool opaque, bool shadow) {
    RefArgs m;
    for (;;) {
      m.mode = (RefMode)rng.Int(0, 5);
      if ((m.mode == kOpaque && !opaque) || (m.mode == kShadow && !shadow)) continue;
      break;
    }
    // Includes both sides of the saturation limit, 128 + 128 and 128 + 129, and the pair 0/256
    // that draws nothing.
    const int factors[] = {0, 1, 64, 127, 128, 129, 200, 255, 256};
    m.a = factors[rng.Int(0, 8)];
    m.b = factors[rng.Int(0, 8)];
    m.shadow = rng.Int(0, 4) == 0 ? 0 : (int)(rng.Next() & 0xFFFF);
    return m;
  }

  // The member's result must equal the reference's, and nothing outside the clip changes.
  void Compare(const RefTarget &want, const std::vector<uint16_t> &before, const std::string &what) {
    std::vector<uint16_t> got = target.Get();
    int bad = 0;
    for (int y = 0; y < kTargetH && bad < 3; y++)
      for (int x = 0; x < targetW && bad < 3; x++) {
        size_t i = (size_t)y * targetW + x;
        bool inClip = x >= want.cl && x <= want.cr && y >= want.ct && y <= want.cb;
        // Outside the clip the pixel is held against the contents before the draw, so a stray
        // write is reported as such. A case reports at most three pixels.
        if (!inClip && got[i] != before[i]) {
          ADD_FAILURE() << what << ": pixel outside the clip changed at " << x << "," << y;
          bad++;
        } else if (got[i] != want.px[i]) {
          ADD_FAILURE() << what << ": at " << x << "," << y << " got " << std::hex << got[i] << " want "
                        << want.px[i];
          bad++;
        }
      }
    if (bad) failures++;
    if (got != before) drawn++;
  }

  void UnscaledCases(uint64_t seed, int count, int maxW = 24, bool inked = false);
  void StretchedCases(uint64_t seed, int count, bool inked = false, int maxW = 24);
  void RotatedCases(uint64_t seed, int count);
  // The cases after it draw on a target w wide.
  void TargetWidth(int w) {
    targetW = w;
    target.Make(w, kTargetH);
  }

  // Current target width; the height stays kTargetH.
  int targetW = kTargetW;

  Pool *savedPool = nullptr;
  TestTarget target;
  TestSprite sprite;
  std::vector<uint16_t> palette = TestPalette();
  int failures = 0;
  int drawn = 0;  // cases that changed the target: the random cases must reach the walks
};

std::string Describe(const char *kind, const RefArgs &m, int flip) {
  return std::string(kind) + " " + kModeNames[m.mode] + " flip " + std::to_string(flip) + " factors " +
         std::to_string(m.a) + "/" + std::to_string(m.b) + " shadow " + std::to_string(m.shadow);
}

// The unscaled members on `count` random cases from seed, images up to maxW
// wide; the same for the stretched and the rotated ones below.
void BlitReference::UnscaledCases(uint64_t seed, int count, int maxW, bool inked) {
  // A fixed seed repeats the same cases, so a failure can be run again. Adding or reordering
  // random draws changes the cases that follow.
  Rng rng{seed};
  for (int n = 0; n < count && failures < 5; n++) {
    RefImage img;
    RefTarget want = Prepare(rng, &img, maxW, inked);
    std::vector<uint16_t> before = want.px;
    RefArgs m = Mode(rng, true, false);
    int flip = m.mode == kOpaque ? 0 : rng.Int(0, 3);
    int x = rng.Int(-8, targetW + 4), y = rng.Int(-8, kTargetH + 4);
    Unscaled(m.mode, flip)(sprite.archive, x, y, m);
    RefUnscaled(want, img, x, y, flip & 1, flip & 2, m);
    Compare(want, before, Describe("unscaled", m, flip) + " at " + std::to_string(x) + "," + std::to_string(y));
  }
}

void BlitReference::StretchedCases(uint64_t seed, int count, bool inked, int maxW) {
  Rng rng{seed};
  for (int n = 0; n < count && failures < 5; n++) {
    RefImage img;
    RefTarget want = Prepare(rng, &img, maxW, inked);
    std::vector<uint16_t> before = want.px;
    RefArgs m = Mode(rng, true, true);
    int flip = m.mode == kOpaque ? 0 : rng.Int(0, 3);
    float x = rng.Pos(-10, targetW + 4), y = rng.Pos(-10, kTargetH + 4);
    float W, H;
    switch (rng.Int(0, 5)) {
      case 0: W = (float)img.w, H = (float)img.h; break;                // own size
      case 1: W = (float)img.w * 2, H = (float)img.h * 2; break;        // doubled
      case 2: W = (float)img.w * 0.5f, H = (float)img.h * 0.5f; break;  // halved
      case 3: W = rng.Real(0.1f, 3.0f), H = rng.Real(0.1f, 3.0f); break; // tiny
      case 4: W = (float)(img.w * rng.Int(1, 5)), H = (float)(img.h * rng.Int(1, 5)); break;  // whole factors
      default: W = rng.Real(0.5f, 45.0f), H = rng.Real(0.5f, 40.0f); break;
    }
    // A negative width must draw nothing, in the member as in the reference.
    if (rng.Int(0, 20) == 0) W = -W;
    Stretch(m.mode, flip)(sprite.archive, x, y, W, H, m);
    RefStretch(want, img, x, y, W, H, flip & 1, flip & 2, m);
    Compare(want, before,
            Describe("stretch", m, flip) + " at " + std::to_string(x) + "," + std::to_string(y) + " size " +
                std::to_string(W) + "x" + std::to_string(H));
  }
}

void BlitReference::RotatedCases(uint64_t seed, int count) {
  Rng rng{seed};
  std::vector<int32_t> sine = SineTable();
  // A difference in the tables is reported here, before it shows up as scattered wrong pixels.
  ASSERT_TRUE(std::equal(sine.begin(), sine.end(), VideoSineTable));
  for (int n = 0; n < count && failures < 5; n++) {
    RefImage img;
    RefTarget want = Prepare(rng, &img);
    std::vector<uint16_t> before = want.px;
    RefArgs m = Mode(rng, false, true);
    bool mirror = rng.Int(0, 1);
    float x = rng.Pos(-6, targetW + 6), y = rng.Pos(-6, kTargetH + 6);
    float angle;
    switch (rng.Int(0, 5)) {
      // Multiples of 90 reach the half turns that go to the stretched members and the quarter
      // turns.
      case 0: angle = (float)(rng.Int(-4, 8) * 90); break;
      case 1: angle = (float)rng.Int(-720, 720) / 8.0f; break;
      default: angle = rng.Real(-400.0f, 800.0f); break;
    }
    float a = rng.Real(0.25f, 2.5f), b = rng.Real(0.25f, 2.5f);
    float p = rng.Int(0, 2) ? 1.0f : rng.Real(0.3f, 2.0f), q = rng.Int(0, 2) ? 1.0f : rng.Real(0.3f, 2.0f);
    Rotate(m.mode, mirror)(sprite.archive, x, y, angle, a, b, p, q, m);
    RefRotate(want, img, x, y, angle, a, b, p, q, mirror, m, sine);
    Compare(want, before,
            Describe("rotate", m, mirror) + " at " + std::to_string(x) + "," + std::to_string(y) + " angle " +
                std::to_string(angle) + " factors " + std::to_string(a) + "," + std::to_string(b) + "," +
                std::to_string(p) + "," + std::to_string(q));
  }
}

TEST_F(BlitReference, UnscaledMembersMatchOnRandomCases) {
  UnscaledCases(1, 3000);
  // Guards against a run that passes because its draws mostly missed the target.
  EXPECT_GT(drawn, 3000 / 3);
}

TEST_F(BlitReference, StretchedMembersMatchOnRandomCases) {
  StretchedCases(2, 4000);
  EXPECT_GT(drawn, 4000 / 4);
}

TEST_F(BlitReference, RotatedMembersMatchOnRandomCases) {
  RotatedCases(3, 4000);
  EXPECT_GT(drawn, 4000 / 4);
}

// Every vector path the CPU runs draws what the reference draws, in every member.
TEST_F(BlitReference, EveryVectorPathMatchesOnRandomCases) {
  // The path is a global setting, so the one in use is remembered and put back after the loop.
  const int chosen = BlitPathCurrent();
  int paths = 0;
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    ASSERT_EQ(BlitPathSetForTests(path), 1);
    SCOPED_TRACE("vector path " + std::to_string(path));
    paths++;
    // Reset before each batch, because the case loops stop at five failures and the drawn limit
    // applies to one batch.
    failures = drawn = 0;
    UnscaledCases(11, 3000);
    EXPECT_GT(drawn, 3000 / 3);
    // Rows as wide as the target: several groups of the widest path.
    failures = drawn = 0;
    UnscaledCases(14, 1000, 72);
    EXPECT_GT(drawn, 1000 / 3);
    failures = drawn = 0;
    StretchedCases(12, 4000);
    EXPECT_GT(drawn, 4000 / 4);
    failures = drawn = 0;
    RotatedCases(13, 4000);
    EXPECT_GT(drawn, 4000 / 4);
    // Packed images, whose rows the walks start and end at their ink (the
    // unscaled walks only on draws of many columns), on a wider target.
    TargetWidth(160);
    failures = drawn = 0;
    UnscaledCases(15, 3000, 140, true);
    EXPECT_GT(drawn, 3000 / 3);
    failures = drawn = 0;
    StretchedCases(16, 4000, true, 56);
    EXPECT_GT(drawn, 4000 / 4);
    TargetWidth(kTargetW);
  }
  ASSERT_EQ(BlitPathSetForTests(chosen), 1);
  EXPECT_GE(paths, 1);
  EXPECT_EQ(BlitPathSupported(kBlitPathSse2), 1);
  // A number past the last path must be refused and leave the current path as it was.
  EXPECT_EQ(BlitPathSetForTests(kBlitPathCount), 0);
  EXPECT_EQ(BlitPathCurrent(), chosen);
}

// A flipped draw equals a plain draw of the mirrored image with its axis mirrored too.
TEST_F(BlitReference, FlipsEqualPlainDrawsOfMirroredImages) {
  // Compares members with each other and not with the reference, so a misreading shared by
  // reference and member can still show.
  Rng rng{4};
  for (int n = 0; n < 300; n++) {
    int w = rng.Int(1, 12), h = rng.Int(1, 12), ax = rng.Int(-2, w + 1), ay = rng.Int(-2, h + 1);
    std::vector<uint8_t> px((size_t)w * h);
    for (auto &b : px) b = rng.Int(0, 2) ? (uint8_t)rng.Int(1, 255) : 0;
    int flip = rng.Int(1, 3);
    std::vector<uint8_t> mirrored(px.size());
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        int sc = flip & 1 ? w - 1 - c : c, sr = flip & 2 ? h - 1 - r : r;
        mirrored[(size_t)r * w + c] = px[(size_t)sr * w + sc];
      }
    // The axis moves with the mirrored pixels, so both draws cover the same place.
    int max = flip & 1 ? w - 1 - ax : ax, may = flip & 2 ? h - 1 - ay : ay;
    float x = rng.Pos(-8, kTargetW + 4), y = rng.Pos(-8, kTargetH + 4);
    float W = rng.Int(0, 2) ? (float)w * rng.Real(0.3f, 3.0f) : (float)w;
    float H = (float)h * rng.Real(0.3f, 3.0f);
    RefMode mode = (RefMode)(rng.Int(0, 1) * 2);  // Normal or Add
    ScreenSetClip(rng.Int(0, 10), rng.Int(0, 10), rng.Int(20, kTargetW), rng.Int(16, kTargetH));
    RefArgs m;
    m.mode = mode;

    sprite.Make(w, h, ax, ay, px, palette);
    target.Fill(0x1234);
    Unscaled(mode, flip)(sprite.archive, (int)x, (int)y, m);
    std::vector<uint16_t> flippedUnscaled = target.Get();
    target.Fill(0x1234);
    Stretch(mode, flip)(sprite.archive, x, y, W, H, m);
    std::vector<uint16_t> flippedStretch = target.Get();

    sprite.Make(w, h, max, may, mirrored, palette);
    target.Fill(0x1234);
    Unscaled(mode, 0)(sprite.archive, (int)x, (int)y, m);
    EXPECT_EQ(target.Get(), flippedUnscaled) << "unscaled flip " << flip;
    target.Fill(0x1234);
    Stretch(mode, 0)(sprite.archive, x, y, W, H, m);
    EXPECT_EQ(target.Get(), flippedStretch) << "stretch flip " << flip << " size " << W << "x" << H;
  }
}

// The mirrored rotated member reflects the plain member's picture about the axis column.
TEST_F(BlitReference, MirroredRotationReflectsAboutTheAxisColumn) {
  Rng rng{5};
  for (int n = 0; n < 300; n++) {
    int w = rng.Int(1, 10), h = rng.Int(1, 10);
    std::vector<uint8_t> px((size_t)w * h);
    for (auto &b : px) b = (uint8_t)rng.Int(0, 255);
    sprite.Make(w, h, rng.Int(-2, w + 1), rng.Int(-2, h + 1), px, palette);
    float angle = rng.Real(-360.0f, 360.0f), a = rng.Real(0.3f, 2), b = rng.Real(0.3f, 2);
    float p = rng.Real(0.3f, 2), q = rng.Real(0.3f, 2);
    // X0 = 20 on a 40-wide target: the reflection of column c is 40 - c; keep the clip symmetric.
    ScreenSetClip(1, 0, kTargetW - 1, kTargetH - 1);
    target.Fill(0);
    BlitNormalRotate(sprite.archive, 0, 20.0f, 15.0f, angle, a, b, p, q);
    std::vector<uint16_t> plain = target.Get();
    target.Fill(0);
    BlitNormalRotateMirror(sprite.archive, 0, 20.0f, 15.0f, angle, a, b, p, q);
    std::vector<uint16_t> mirror = target.Get();
    // Finds the angle step as the reference does, to recognise half turns.
    int A = (int)((angle < 0 ? angle + 360.0f * ((int)(-angle / 360) + 1) : angle) * 8) % 2880;
    if (A == 0 || A == 1440) continue;  // half turns go through the stretched members
    // Columns 1 to 39 map onto each other with 20 fixed. Column 0 would reflect to 40, off the
    // target, so it is left out here and by the clip.
    for (int yy = 0; yy < kTargetH; yy++)
      for (int xx = 1; xx < kTargetW; xx++)
        ASSERT_EQ(mirror[(size_t)yy * kTargetW + xx], plain[(size_t)yy * kTargetW + (kTargetW - xx)])
            << "angle " << angle << " at " << xx << "," << yy;
  }
}

}  // namespace
