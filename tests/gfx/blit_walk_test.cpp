// The stretched and rotated walks against a plain copy of the walks they
// replaced (one sample, one addition and one shift per pixel), on seeded random
// geometry far beyond what the members' reference test reaches: spans wider
// than the walks' pieces, scales from a thousandth to thousands, clip edges,
// flips and angles next to the quarter turns, every blend operation, and
// images whose rows are padded, reversed or too wide for 32-bit offsets. Both
// walks run on every vector path this CPU has.
#include "lib/gfx/blit_internal.h"
#include "lib/gfx/blit_vector.h"
#include "lib/gfx/gfx.h"
#include "tests/gfx/blit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace blitcore;

// ---------------------------------------------------------------------------
// The former walks: one pixel at a time
// ---------------------------------------------------------------------------

template <bool kH, bool kV, class Op>
void FormerWalkStretch(const StretchPlan &p, const SrcView &s, const DstView &d, const Op &op) {
  int64_t vacc = p.v;
  for (int k = 0; k < p.nrows; k++) {
    int64_t sr = p.vWhole + (vacc >> 16);
    vacc += p.dv;
    const uint8_t *src = SrcRow(s, kV ? (int)(s.h - 1 - sr) : (int)sr);
    uint16_t *dst = DstRow(d, p.first + k) + p.c0;
    const uint8_t *base = kH ? src + (s.w - 1 - p.uWhole) : src + p.uWhole;
    int64_t pos = p.u;
    for (int j = 0; j < p.ncols; j++, pos += p.du) {
      uint8_t i = kH ? base[-(pos >> 16)] : base[pos >> 16];
      if (Op::kDrawsZero || i) dst[j] = op(dst[j], i);
    }
  }
}

template <bool kMirror, class Op>
void FormerWalkRotate(RotatePlan p, const SrcView &s, const DstView &d, const Op &op) {
  const Clip &c = d.clip;
  const int64_t W = s.w, H = s.h;
  auto inside = [&](int64_t u, int64_t v) {
    int64_t uw = u >> 16, vw = v >> 16;
    return uw >= 0 && uw < W && vw >= 0 && vw < H;
  };
  for (int r = p.rowFirst; r <= p.rowLast; RotateEdgeStep(p, r), r++) {
    int64_t l = p.left >> 16, rr = p.right >> 16;
    if (!kMirror) {
      if (l < (int64_t)c.l - p.X0) l = (int64_t)c.l - p.X0;
      if (rr > (int64_t)c.r - p.X0) rr = (int64_t)c.r - p.X0;
    } else {
      if (p.X0 - l > c.r) l = (int64_t)p.X0 - c.r;
      if (p.X0 - rr < c.l) rr = (int64_t)p.X0 - c.l;
    }
    if (l > rr) continue;
    double xs = (double)l / p.p, ys = (double)r / p.q;
    int64_t u = (int64_t)s.ax * 65536 + FixTrunc(65536.0 * ((double)p.C * xs - (double)p.S * ys) / (double)p.SX);
    int64_t v = (int64_t)s.ay * 65536 + FixTrunc(65536.0 * ((double)p.S * xs + (double)p.C * ys) / (double)p.SY);
    while (l <= rr && !inside(u + (rr + 1 - l) * p.DU, v + (rr + 1 - l) * p.DV)) rr--;
    while (l <= rr && !inside(u, v)) {
      l++;
      u += p.DU;
      v += p.DV;
    }
    uint16_t *dst = DstRow(d, p.Y0 + r);
    for (int64_t k = l; k <= rr; k++, u += p.DU, v += p.DV) {
      uint8_t i = SrcRow(s, (int)(v >> 16))[u >> 16];
      if (i) {
        uint16_t &t = dst[kMirror ? p.X0 - k : p.X0 + k];
        t = op(t, i);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Fixtures: raw images, targets and operations
// ---------------------------------------------------------------------------

struct Rng : BlitRng {
  // A factor from a thousandth to a thousand, often a power of two.
  float Factor() {
    if (Int(0, 2) == 0) return std::ldexp(1.0f, Int(-6, 6)) * (Int(0, 5) == 0 ? -1.0f : 1.0f);
    return std::exp(Real(-7.0f, 7.0f));
  }
};

// Row layouts of a source image: rows one after another, rows with a gap
// after each, rows bottom up, rows whose gaps change half way down.
enum Layout { kPacked, kPadded, kReversed, kUneven };

struct Image {
  std::vector<uint8_t> px;
  std::vector<uint32_t> rows;
  std::vector<SprRowInk> ink;
  SrcView view;
  void Make(Rng &rng, int w, int h, Layout layout) {
    uint32_t pitch = (uint32_t)w + (layout == kPadded ? (uint32_t)rng.Int(1, 9) : 0);
    px.assign((size_t)pitch * h, 0);
    int zeros = rng.Int(0, 4);  // solid to mostly transparent, or a silhouette
    for (auto &b : px) b = rng.Int(0, 3) < zeros ? 0 : (uint8_t)rng.Int(1, 255);
    if (zeros == 4) {
      // Each row's pixels transparent but for one run, often of one pixel,
      // as a figure in its frame is; some rows wholly transparent.
      for (int r = 0; r < h; r++) {
        uint8_t *row = px.data() + (size_t)r * pitch;
        std::memset(row, 0, w);
        if (rng.Int(0, 4) == 0) continue;
        int a = rng.Int(0, w - 1), b = rng.Int(0, 2) == 0 ? a : rng.Int(a, w - 1);
        for (int c = a; c <= b; c++) row[c] = (uint8_t)rng.Int(1, 255);
      }
    }
    rows.resize(h);
    uint32_t shift = layout == kUneven ? (uint32_t)rng.Int(1, 5) : 0;
    px.resize(px.size() + shift);
    for (int r = 0; r < h; r++)
      rows[r] = (uint32_t)(layout == kReversed ? h - 1 - r : r) * pitch + (r >= 2 && r >= h / 2 ? shift : 0);
    view = SrcView{px.data(), rows.data(), w, h, rng.Int(-w / 2, w + w / 2), rng.Int(-h / 2, h + h / 2)};
    // Half the images tell the walks where each row's indices other than 0 lie.
    ink.assign(h, SprRowInk{1, 0});
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++)
        if (px[rows[r] + c]) {
          if (ink[r].first > ink[r].last) ink[r].first = (uint16_t)c;
          ink[r].last = (uint16_t)c;
        }
    if (rng.Int(0, 1)) view.ink = ink.data();
  }
};

constexpr int kTW = 1100, kTH = 90;  // wider than the stretched walk's pieces

struct Target {
  std::vector<uint16_t> px = std::vector<uint16_t>((size_t)kTW * kTH);
  std::vector<uint32_t> rows = std::vector<uint32_t>(kTH);
  Target() {
    for (int r = 0; r < kTH; r++) rows[r] = (uint32_t)(r * kTW * 2);
  }
  DstView View(const Clip &c) { return DstView{reinterpret_cast<uint8_t *>(px.data()), rows.data(), c}; }
};

Clip RandomClip(Rng &rng) {
  if (rng.Int(0, 3) == 0) return Clip{0, 0, kTW - 1, kTH - 1};
  int l = rng.Int(0, kTW - 1), t = rng.Int(0, kTH - 1);
  return Clip{l, t, rng.Int(l, kTW - 1), rng.Int(t, kTH - 1)};
}

// Calls fn(op, name) with a random blend operation (Opaque when allowed).
template <class Fn>
void WithRandomOp(Rng &rng, const uint16_t *palette, uint16_t scratch[256], bool opaque, Fn &&fn) {
  switch (rng.Int(opaque ? 0 : 1, 5)) {
    case 0: fn(OpOpaque{palette}, "Opaque"); return;
    case 1: fn(OpNormal{palette}, "Normal"); return;
    case 2: fn(OpAdd{palette}, "Add"); return;
    case 3: fn(OpSub{palette}, "Sub"); return;
    case 4: {
      uint32_t c = rng.Next() & 0xFFFF;
      fn(OpShadow{c & kR, c & kG, c & kB}, "Shadow");
      return;
    }
    default: {
      // Factors in and out of range: the ones outside have no eight-pixel form.
      const int factors[] = {-7, 0, 1, 64, 127, 128, 129, 200, 255, 256, 300};
      int a = factors[rng.Int(0, 10)], b = factors[rng.Int(1, 10)];
      const uint16_t *tab = AlphaTable(palette, 256, a, scratch);
      WithAlphaOp(tab, a, b, [&](const auto &op) { fn(op, "AddAlpha " + std::to_string(a) + "/" + std::to_string(b)); });
      return;
    }
  }
}

std::vector<uint16_t> Palette(Rng &rng) {
  std::vector<uint16_t> p(256);
  for (auto &c : p) c = (uint16_t)rng.Next();
  return p;
}

// ---------------------------------------------------------------------------
// Cases
// ---------------------------------------------------------------------------

// On every vector path this CPU runs: the same cases on each.
TEST(ScaledWalks, StretchedWalkMatchesTheFormerWalk) {
  const int chosen = BlitPathCurrent();
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    ASSERT_EQ(BlitPathSetForTests(path), 1);
    SCOPED_TRACE("vector path " + std::to_string(path));
    Rng rng{11};
    Image img;
    Target mine, former;
    std::vector<uint16_t> palette = Palette(rng);
    uint16_t scratch[256];
    int failures = 0, drawn = 0, whole = 0, own = 0;
    for (int n = 0; n < 3000 && failures < 5; n++) {
      bool wide = rng.Int(0, 9) == 0;
      int w = wide ? rng.Int(300, 700) : rng.Int(1, 64), h = wide ? rng.Int(1, 8) : rng.Int(1, 64);
      img.Make(rng, w, h, (Layout)rng.Int(0, 3));
      Clip clip = RandomClip(rng);
      float W, H;
      switch (rng.Int(0, 7)) {
        case 0: W = (float)w * 2, H = (float)h * 2; break;
        case 1: W = (float)w * rng.Real(1.0f, 4.0f), H = (float)h * rng.Real(1.0f, 4.0f); break;
        case 2: W = (float)w * rng.Real(0.05f, 1.0f), H = (float)h * rng.Real(0.05f, 1.0f); break;
        case 3: W = rng.Real(0.001f, 2.0f), H = rng.Real(0.001f, 2.0f); break;        // a thousand to one
        case 4: W = rng.Real(kTW, 5000.0f), H = rng.Real(kTH, 3000.0f); break;        // beyond the target
        case 5: {  // whole factors, each axis on its own
          const int factors[] = {1, 2, 2, 3, 4, 4, 5, 8, 16};
          W = (float)w * factors[rng.Int(0, 8)], H = (float)h * factors[rng.Int(0, 8)];
          break;
        }
        case 6: W = (float)w, H = (float)h * rng.Real(0.05f, 1.2f); break;  // a shadow: the width kept
        default: W = (float)w * rng.Factor(), H = (float)h * rng.Factor(); break;
      }
      W = std::fabs(W), H = std::fabs(H);
      int flip = rng.Int(0, 3);
      // Placed so that the picture reaches the clip, often across one of its
      // edges, on whole, half and arbitrary positions.
      float left = rng.Real((float)clip.l - W, (float)clip.r + 1.0f), top = rng.Real((float)clip.t - H, (float)clip.b + 1.0f);
      switch (rng.Int(0, 2)) {
        case 0: left = std::floor(left), top = std::floor(top) + 0.5f; break;
        case 1: left = std::floor(left) + (float)rng.Int(0, 7) / 8.0f, top = std::floor(top); break;
        default: break;
      }
      int px = flip & 1 ? w - 1 - img.view.ax : img.view.ax, py = flip & 2 ? h - 1 - img.view.ay : img.view.ay;
      float x = (float)(left + (double)px * W / w), y = (float)(top + (double)py * H / h);
      StretchPlan plan;
      if (!StretchPlanMake(w, h, img.view.ax, img.view.ay, x, y, W, H, flip & 1, flip & 2, clip, &plan)) continue;
      for (auto &d : mine.px) d = (uint16_t)rng.Next();
      former.px = mine.px;
      std::string what;
      WithRandomOp(rng, palette.data(), scratch, true, [&](const auto &op, const std::string &name) {
        what = name;
        switch (flip) {
          case 0: WalkStretch<false, false>(plan, img.view, mine.View(clip), op);
                  FormerWalkStretch<false, false>(plan, img.view, former.View(clip), op); break;
          case 1: WalkStretch<true, false>(plan, img.view, mine.View(clip), op);
                  FormerWalkStretch<true, false>(plan, img.view, former.View(clip), op); break;
          case 2: WalkStretch<false, true>(plan, img.view, mine.View(clip), op);
                  FormerWalkStretch<false, true>(plan, img.view, former.View(clip), op); break;
          default: WalkStretch<true, true>(plan, img.view, mine.View(clip), op);
                   FormerWalkStretch<true, true>(plan, img.view, former.View(clip), op); break;
        }
      });
      drawn++;
      if (plan.du == 32768 || plan.du == 16384) whole++;
      if (plan.du == 65536) own++;
      if (mine.px != former.px) {
        failures++;
        ADD_FAILURE() << what << " image " << w << "x" << h << " at " << x << "," << y << " size " << W << "x" << H
                      << " flip " << flip << " clip " << clip.l << "," << clip.t << "-" << clip.r << "," << clip.b
                      << " steps " << plan.du << "," << plan.dv;
      }
    }
    EXPECT_GT(drawn, 1000);  // the random geometry must reach the walks
    EXPECT_GT(whole, 300);   // and often at twice and four times the size
    EXPECT_GT(own, 200);     // and at the source's own width
  }
  ASSERT_EQ(BlitPathSetForTests(chosen), 1);
}

TEST(ScaledWalks, RotatedWalkMatchesTheFormerWalk) {
  const int chosen = BlitPathCurrent();
  for (int path = 0; path < kBlitPathCount; path++) {
    if (!BlitPathSupported(path)) continue;
    ASSERT_EQ(BlitPathSetForTests(path), 1);
    SCOPED_TRACE("vector path " + std::to_string(path));
    Rng rng{12};
    Image img;
    Target mine, former;
    std::vector<uint16_t> palette = Palette(rng);
    if (!VideoSineTable) VideoBuildSineTable();
    uint16_t scratch[256];
    int failures = 0, drawn = 0;
    for (int n = 0; n < 2500 && failures < 5; n++) {
      int w, h;
      bool far = rng.Int(0, 7) == 0;  // samples beyond the 16-bit halves of a 32-bit offset
      if (far) w = rng.Int(32760, 33000), h = rng.Int(1, 3);
      else w = rng.Int(1, 120), h = rng.Int(1, 120);
      if (far && rng.Int(0, 1)) std::swap(w, h);
      img.Make(rng, w, h, (Layout)rng.Int(0, 3));
      if (far) img.view.ax = w > h ? rng.Int(w - 600, w) : 0, img.view.ay = w > h ? 0 : rng.Int(h - 100, h);
      Clip clip = RandomClip(rng);
      float angle;
      switch (rng.Int(0, 3)) {
        case 0: angle = (float)(rng.Int(0, 3) * 90) + (float)rng.Int(-2, 2) / 8.0f; break;  // next to a quarter turn
        case 1: angle = (float)(rng.Int(0, 3) * 90) + rng.Real(-0.5f, 0.5f); break;
        default: angle = rng.Real(-720.0f, 720.0f); break;
      }
      float a = rng.Factor(), b = rng.Factor(), p = rng.Int(0, 2) ? 1.0f : rng.Factor(), q = rng.Int(0, 2) ? 1.0f : rng.Factor();
      if (far) a = rng.Real(0.5f, 2.0f), b = rng.Real(0.5f, 20.0f), p = q = 1;
      // The axis mostly inside the clip, sometimes well off it.
      float x = rng.Real((float)clip.l - 20, (float)clip.r + 20), y = rng.Real((float)clip.t - 20, (float)clip.b + 20);
      bool mirror = rng.Int(0, 1);
      RotatePlan plan;
      if (RotatePlanMake(w, h, img.view.ax, img.view.ay, x, y, angle, a, b, p, q, VideoSineTable, clip, &plan) !=
          kRotateDraw)
        continue;
      for (auto &d : mine.px) d = (uint16_t)rng.Next();
      former.px = mine.px;
      std::string what;
      WithRandomOp(rng, palette.data(), scratch, false, [&](const auto &op, const std::string &name) {
        what = name;
        if (mirror) {
          WalkRotate<true>(plan, img.view, mine.View(clip), op);
          FormerWalkRotate<true>(plan, img.view, former.View(clip), op);
        } else {
          WalkRotate<false>(plan, img.view, mine.View(clip), op);
          FormerWalkRotate<false>(plan, img.view, former.View(clip), op);
        }
      });
      drawn++;
      if (mine.px != former.px) {
        failures++;
        ADD_FAILURE() << what << " image " << w << "x" << h << " at " << x << "," << y << " angle " << angle
                      << " factors " << a << "," << b << "," << p << "," << q << " mirror " << mirror << " clip "
                      << clip.l << "," << clip.t << "-" << clip.r << "," << clip.b;
      }
    }
    EXPECT_GT(drawn, 1000);
  }
  ASSERT_EQ(BlitPathSetForTests(chosen), 1);
}

// The rotated walk divides by its factors once per row; a power of two is
// divided through its inverse, which must round exactly as the division.
TEST(ScaledWalks, RowDivisionsRoundAsDivisions) {
  Rng rng{13};
  const double divisors[] = {1, -1, 2, 0.5, 1024, 2048, 0.25f, -4096, 1.0 / 1048576, 3, 0.3f, 1000, 1023, 1025, 1.5f};
  for (double d : divisors) {
    Divisor by = DivisorMake(d);
    for (int n = 0; n < 2000; n++) {
      double x = (double)(int32_t)rng.Next() * std::ldexp(1.0, rng.Int(-40, 20)) / 7.0;
      double want = x / d, got = by.Div(x);
      ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << x << " / " << d;
    }
  }
}

}  // namespace
