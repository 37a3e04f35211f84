// The demo game's two characters: their sprites, sounds and palette files.
// Ember (warm, fire) and Frost (cool, ice) share one jointed figure: a head,
// a torso, two arms and two legs drawn as tapered, shaded strokes, put into a
// pose by joint angles and offsets. Every sprite group is a table of poses
// per frame; each character adds its own costume, colours and effects.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/demoart_local.h"

namespace {

using demoart::Canvas;

constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180.0; }

// ---------------------------------------------------------------------------
// The palette: ranges of 16 shades (dark to light), the same layout for both
// characters, and two effect ranges of 32 shades.
constexpr int kRange = 16;
constexpr int kSkin = 1;
constexpr int kHair = kSkin + kRange;
constexpr int kMain = kHair + kRange;     // torso
constexpr int kSecond = kMain + kRange;   // legs
constexpr int kAccent = kSecond + kRange; // gloves, boots
constexpr int kTrim = kAccent + kRange;   // belt, band
constexpr int kLine = kTrim + kRange;     // outline and dark details
constexpr int kFx = kLine + kRange;       // fire or ice, 32 shades
constexpr int kFx2 = kFx + 32;            // smoke or frost mist, 32 shades
constexpr int kBack = kFx2 + 32;          // portrait backgrounds, 32 shades
constexpr int kEye = 250;
constexpr int kWhite = 251;

struct Rgb {
  double r, g, b;
};

struct Look {
  bool fire;                 // ember; frost otherwise
  Rgb skin[2], hair[2], main[2], second[2], accent[2], trim[2], line[2];
  Rgb fx[3], fx2[2], back[2];
  double bulk;               // limb thickness factor
  double voice;              // pitch factor of the voice
};

const Look kEmber = {true,
                     {{70, 30, 20}, {250, 196, 150}},
                     {{120, 20, 0}, {255, 220, 90}},
                     {{60, 4, 6}, {240, 70, 40}},
                     {{40, 14, 8}, {170, 90, 40}},
                     {{90, 40, 0}, {255, 200, 70}},
                     {{30, 24, 20}, {230, 190, 110}},
                     {{14, 4, 4}, {90, 40, 30}},
                     {{80, 0, 0}, {255, 140, 10}, {255, 255, 220}},
                     {{30, 20, 20}, {150, 110, 90}},
                     {{20, 4, 6}, {120, 36, 20}},
                     1.0,
                     1.0};

const Look kFrost = {false,
                     {{56, 44, 56}, {236, 218, 222}},
                     {{50, 80, 150}, {215, 235, 255}},
                     {{8, 20, 60}, {90, 150, 240}},
                     {{70, 90, 120}, {236, 242, 255}},
                     {{10, 24, 50}, {100, 130, 190}},
                     {{30, 40, 60}, {200, 220, 240}},
                     {{4, 8, 20}, {40, 60, 100}},
                     {{10, 30, 90}, {90, 200, 255}, {255, 255, 255}},
                     {{40, 50, 80}, {200, 210, 240}},
                     {{4, 10, 30}, {40, 80, 130}},
                     1.18,
                     0.78};

const Look &LookOf(int variant) { return variant == 0 ? kEmber : kFrost; }

PalColour ToColour(Rgb c) {
  auto v = [](double x) { return (uint8_t)std::lround(std::clamp(x, 0.0, 255.0)); };
  return PalColour{v(c.r), v(c.g), v(c.b), 0};
}

// Colour variant k (0..3) of a costume colour: the game's four palettes.
Rgb Variant(Rgb c, int k) {
  switch (k) {
    case 1: return {c.b, c.r, c.g};
    case 2: return {c.g, c.b * 0.9, c.r};
    case 3: {
      double grey = (c.r + c.g + c.b) / 3;
      return {grey * 0.5 + c.r * 0.35, grey * 0.5 + c.g * 0.35, grey * 0.5 + c.b * 0.35};
    }
    default: return c;
  }
}

std::vector<PalColour> PaletteOf(const Look &look, int k) {
  std::vector<PalColour> p(256, PalColour{0, 0, 0, 0});
  auto ramp = [&p](int first, int count, Rgb dark, Rgb light) {
    for (int i = 0; i < count; i++) {
      double t = i / (count - 1.0);
      p[(size_t)(first + i)] = ToColour({dark.r + (light.r - dark.r) * t, dark.g + (light.g - dark.g) * t,
                                         dark.b + (light.b - dark.b) * t});
    }
  };
  ramp(kSkin, kRange, look.skin[0], look.skin[1]);
  ramp(kHair, kRange, look.hair[0], look.hair[1]);
  ramp(kMain, kRange, Variant(look.main[0], k), Variant(look.main[1], k));
  ramp(kSecond, kRange, Variant(look.second[0], k), Variant(look.second[1], k));
  ramp(kAccent, kRange, Variant(look.accent[0], k), Variant(look.accent[1], k));
  ramp(kTrim, kRange, Variant(look.trim[0], k), Variant(look.trim[1], k));
  ramp(kLine, kRange, look.line[0], look.line[1]);
  ramp(kFx, 16, look.fx[0], look.fx[1]);
  ramp(kFx + 16, 16, look.fx[1], look.fx[2]);
  ramp(kFx2, 32, look.fx2[0], look.fx2[1]);
  ramp(kBack, 32, look.back[0], look.back[1]);
  p[kEye] = PalColour{16, 12, 20, 0};
  p[kWhite] = PalColour{250, 250, 255, 0};
  return p;
}

// ---------------------------------------------------------------------------
// Drawing: shaded shapes on a paletted canvas with its origin (the feet axis
// or an effect's centre) at (ox, oy) and a scale.
struct Painter {
  Canvas c;
  double ox, oy, scale;
  Painter(int w, int h, double originX, double originY, double s) : c(w, h), ox(originX), oy(originY), scale(s) {}

  // Shade of a range of n shades from a lighting value 0..1, in bands so
  // runs stay long.
  static int Band(int range, int n, double light, int bands) {
    light = std::clamp(light, 0.0, 1.0);
    double q = std::floor(light * bands) / (bands - 1.0);
    return range + std::clamp((int)std::lround(std::min(q, 1.0) * (n - 1)), 0, n - 1);
  }
  // Light from the upper left, front: a round surface of normal (nx, ny).
  static double Lit(double nx, double ny, double bias) {
    double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    return 0.18 + 0.5 * nz - 0.38 * (nx * 0.55 + ny * 0.8) + bias;
  }

  // A stroke from a to b (figure units) with radii ra at a and rb at b.
  void Limb(double ax, double ay, double bx, double by, double ra, double rb, int range, double bias, int bands = 5) {
    ax = ox + ax * scale, ay = oy + ay * scale, bx = ox + bx * scale, by = oy + by * scale;
    ra *= scale, rb *= scale;
    double r = std::max(ra, rb);
    int x1 = (int)std::floor(std::min(ax, bx) - r), x2 = (int)std::ceil(std::max(ax, bx) + r);
    int y1 = (int)std::floor(std::min(ay, by) - r), y2 = (int)std::ceil(std::max(ay, by) + r);
    double dx = bx - ax, dy = by - ay, len2 = std::max(dx * dx + dy * dy, 1e-9);
    for (int y = std::max(y1, 0); y <= std::min(y2, c.h - 1); y++) {
      for (int x = std::max(x1, 0); x <= std::min(x2, c.w - 1); x++) {
        double px = x + 0.5, py = y + 0.5;
        double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
        double qx = ax + t * dx, qy = ay + t * dy, rr = ra + (rb - ra) * t;
        double ex = px - qx, ey = py - qy, d2 = ex * ex + ey * ey;
        if (d2 > rr * rr) continue;
        c.Set(x, y, Band(range, kRange, Lit(ex / rr, ey / rr, bias), bands));
      }
    }
  }
  void Ball(double x, double y, double r, int range, double bias, int bands = 5) { Limb(x, y, x, y, r, r, range, bias, bands); }

  // A filled polygon (figure units) lit by its height: lighter at the top.
  void Poly(const std::vector<std::array<double, 2>> &pts, int range, int n, double top, double bottom) {
    double y1 = 1e9, y2 = -1e9, x1 = 1e9, x2 = -1e9;
    std::vector<std::array<double, 2>> q;
    for (auto p : pts) {
      q.push_back({ox + p[0] * scale, oy + p[1] * scale});
      x1 = std::min(x1, q.back()[0]), x2 = std::max(x2, q.back()[0]);
      y1 = std::min(y1, q.back()[1]), y2 = std::max(y2, q.back()[1]);
    }
    for (int y = std::max((int)y1, 0); y <= std::min((int)y2 + 1, c.h - 1); y++) {
      for (int x = std::max((int)x1, 0); x <= std::min((int)x2 + 1, c.w - 1); x++) {
        double px = x + 0.5, py = y + 0.5;
        bool in = false;
        for (size_t i = 0, j = q.size() - 1; i < q.size(); j = i++) {
          if ((q[i][1] > py) != (q[j][1] > py) &&
              px < (q[j][0] - q[i][0]) * (py - q[i][1]) / (q[j][1] - q[i][1]) + q[i][0])
            in = !in;
        }
        if (!in) continue;
        double t = y2 > y1 ? (py - y1) / (y2 - y1) : 0;
        c.Set(x, y, Band(range, n, top + (bottom - top) * t, 6));
      }
    }
  }

  // A glowing disc: brightest at the centre, of a 32-shade range.
  void Glow(double x, double y, double r, int range, double peak) {
    x = ox + x * scale, y = oy + y * scale, r *= scale;
    for (int py = std::max((int)(y - r), 0); py <= std::min((int)(y + r) + 1, c.h - 1); py++) {
      for (int px = std::max((int)(x - r), 0); px <= std::min((int)(x + r) + 1, c.w - 1); px++) {
        double d = std::hypot(px + 0.5 - x, py + 0.5 - y) / r;
        if (d > 1) continue;
        c.Set(px, py, Band(range, 32, peak * (1 - d * d * 0.85), 8));
      }
    }
  }

  // A tongue of flame (or a shard of ice) from its base (x, y) of width w
  // reaching len along angle (degrees from up, clockwise).
  void Tongue(double x, double y, double w, double len, double angle, int range, double peak) {
    double ux = std::sin(Rad(angle)), uy = -std::cos(Rad(angle));
    double vx = -uy, vy = ux;
    Poly({{x - vx * w, y - vy * w},
          {x + ux * len * 0.45 - vx * w * 0.7, y + uy * len * 0.45 - vy * w * 0.7},
          {x + ux * len, y + uy * len},
          {x + ux * len * 0.45 + vx * w * 0.7, y + uy * len * 0.45 + vy * w * 0.7},
          {x + vx * w, y + vy * w}},
         range, 32, peak, peak * 0.55);
  }

  // A dark outline round everything drawn so far.
  void Outline(int colour) {
    std::vector<uint8_t> src = c.px;
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        if (src[(size_t)y * c.w + x]) continue;
        bool edge = (x > 0 && src[(size_t)y * c.w + x - 1]) || (x + 1 < c.w && src[(size_t)y * c.w + x + 1]) ||
                    (y > 0 && src[(size_t)(y - 1) * c.w + x]) || (y + 1 < c.h && src[(size_t)(y + 1) * c.w + x]);
        if (edge) c.Set(x, y, colour);
      }
    }
  }

  // The drawn part as a sprite with its axis at the origin; empty pictures
  // keep one pixel.
  SprFixImage Cropped(int group, int number) const {
    int x1 = c.w, y1 = c.h, x2 = -1, y2 = -1;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        if (c.px[(size_t)y * c.w + x]) x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
    if (x2 < 0) x1 = x2 = (int)ox, y1 = y2 = (int)oy;
    Canvas out(x2 - x1 + 1, y2 - y1 + 1);
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++)
        if (x >= 0 && y >= 0 && x < c.w && y < c.h) out.Set(x - x1, y - y1, c.px[(size_t)y * c.w + x]);
    return out.Image(group, number, (int)std::lround(ox) - x1, (int)std::lround(oy) - y1);
  }
};

// ---------------------------------------------------------------------------
// The figure. Angles are in degrees from straight down, positive towards the
// facing side; elbows and knees are relative to their upper limb.
struct Pose {
  double x = 0, y = 0;       // hip offset (figure units, y down); y adds to the grounding
  double body = 0;           // whole figure turned about the hip (positive: forwards)
  double lean = 6;           // torso forwards
  double head = 0;           // head tilt forwards
  double sa[2] = {35, 25};   // shoulders: near arm, far arm
  double ea[2] = {95, 100};  // elbows
  double ha[2] = {14, -12};  // hips: near leg, far leg
  double ka[2] = {-12, -6};  // knees
  bool ground = true;        // lowest point put on the floor
  bool open = false;         // open hands (palms) rather than fists
  int face = 0;              // 0 calm, 1 pained (eyes shut), 2 shouting
};

struct Pt {
  double x, y;
};
Pt Along(Pt from, double angle, double len) { return {from.x + std::sin(Rad(angle)) * len, from.y + std::cos(Rad(angle)) * len}; }
Pt Turned(Pt p, Pt about, double angle) {
  // Positive angles turn the figure forwards: the head goes towards the
  // facing side.
  double s = std::sin(Rad(angle)), c = std::cos(Rad(angle));
  double dx = p.x - about.x, dy = p.y - about.y;
  return {about.x + dx * c - dy * s, about.y + dx * s + dy * c};
}

struct Skeleton {
  Pt hip[2], knee[2], ankle[2], toe[2], shoulder[2], elbow[2], hand[2], neck, head, chest;
  double headAngle;  // the head's up direction (degrees from up, clockwise)
};

constexpr double kThigh = 18, kShin = 17, kTorso = 23, kUpperArm = 13, kForearm = 12, kHead = 6.5;

Skeleton Build(const Pose &p, const Look &look) {
  Skeleton s;
  const Pt hip = {0, 0};
  const double torsoAngle = 180 - p.lean;
  s.neck = Along(hip, torsoAngle, kTorso);
  s.chest = Along(hip, torsoAngle, kTorso * 0.62);
  const double depth = 2.5 * look.bulk;
  for (int i = 0; i < 2; i++) {
    const double back = i == 1 ? -depth : 0;
    s.hip[i] = {hip.x + back * 0.6, hip.y};
    s.knee[i] = Along(s.hip[i], p.ha[i], kThigh);
    s.ankle[i] = Along(s.knee[i], p.ha[i] + p.ka[i], kShin);
    s.toe[i] = Along(s.ankle[i], 90 + 0.35 * (p.ha[i] + p.ka[i]), 6.5);
    Pt sh = Along(hip, torsoAngle, kTorso - 3);
    s.shoulder[i] = {sh.x + back, sh.y};
    s.elbow[i] = Along(s.shoulder[i], p.sa[i] - p.lean * 0.3, kUpperArm);
    s.hand[i] = Along(s.elbow[i], p.sa[i] + p.ea[i] - p.lean * 0.3, kForearm);
  }
  s.headAngle = p.lean + p.head;
  s.head = {s.neck.x + std::sin(Rad(s.headAngle)) * (kHead + 1.5), s.neck.y - std::cos(Rad(s.headAngle)) * (kHead + 1.5)};
  // Turn the whole figure about the hip.
  Pt *all[] = {&s.hip[0], &s.hip[1], &s.knee[0], &s.knee[1], &s.ankle[0], &s.ankle[1], &s.toe[0], &s.toe[1],
               &s.shoulder[0], &s.shoulder[1], &s.elbow[0], &s.elbow[1], &s.hand[0], &s.hand[1], &s.neck, &s.head,
               &s.chest};
  for (Pt *q : all) *q = Turned(*q, hip, p.body);
  s.headAngle += p.body;
  // Put the lowest point on the floor (the bottom row of a drawn figure is
  // then its axis row), the hip at x.
  double lowest = -1e9;
  for (Pt *q : all) lowest = std::max(lowest, q->y + (q == &s.head ? kHead : 2.2 * look.bulk));
  const double dy = (p.ground ? -lowest - 1 : -(kThigh + kShin + 3)) + p.y;
  for (Pt *q : all) q->x += p.x, q->y += dy;
  return s;
}

// Draws the character in the pose on the painter (its origin the feet axis).
void DrawFigure(Painter &pt, const Pose &pose, const Look &look, double phase) {
  const Skeleton s = Build(pose, look);
  const double b = look.bulk;
  const double ux = std::sin(Rad(s.headAngle)), uy = -std::cos(Rad(s.headAngle));  // head's up
  auto leg = [&](int i, double bias) {
    pt.Limb(s.hip[i].x, s.hip[i].y, s.knee[i].x, s.knee[i].y, 4.4 * b, 3.6 * b, kSecond, bias);
    pt.Limb(s.knee[i].x, s.knee[i].y, s.ankle[i].x, s.ankle[i].y, 3.6 * b, 2.9 * b, kSecond, bias);
    // Boots: the shin's lower part and the foot.
    Pt mid = {(s.knee[i].x + s.ankle[i].x * 2) / 3, (s.knee[i].y + s.ankle[i].y * 2) / 3};
    pt.Limb(mid.x, mid.y, s.ankle[i].x, s.ankle[i].y, 3.2 * b, 3.0 * b, kAccent, bias);
    pt.Limb(s.ankle[i].x, s.ankle[i].y, s.toe[i].x, s.toe[i].y, 2.6 * b, 2.0 * b, kAccent, bias);
  };
  auto arm = [&](int i, double bias) {
    const int sleeve = look.fire ? kSkin : kMain;
    pt.Limb(s.shoulder[i].x, s.shoulder[i].y, s.elbow[i].x, s.elbow[i].y, 3.3 * b, 2.8 * b, sleeve, bias);
    pt.Limb(s.elbow[i].x, s.elbow[i].y, s.hand[i].x, s.hand[i].y, 2.8 * b, 2.5 * b, sleeve, bias);
    Pt cuff = {(s.elbow[i].x + s.hand[i].x * 2) / 3, (s.elbow[i].y + s.hand[i].y * 2) / 3};
    pt.Limb(cuff.x, cuff.y, s.hand[i].x, s.hand[i].y, 2.8 * b, 2.7 * b, kAccent, bias);
    pt.Ball(s.hand[i].x, s.hand[i].y, (pose.open ? 2.6 : 3.1) * b, kAccent, bias + 0.1);
  };
  // Far side first and darker.
  arm(1, -0.22);
  leg(1, -0.22);
  // Torso: hip to chest to neck, wider at the shoulders.
  pt.Limb(s.hip[0].x - 0.5, s.hip[0].y, s.chest.x, s.chest.y, 6.2 * b, 7.6 * b, kMain, 0);
  pt.Limb(s.chest.x, s.chest.y, s.neck.x, s.neck.y, 7.6 * b, 5.5 * b, kMain, 0);
  pt.Limb(s.neck.x, s.neck.y, s.head.x - ux * 3, s.head.y - uy * 3, 2.6, 2.6, kSkin, -0.1);
  if (look.fire) {
    // An open gi: a strip of skin down the chest, a sash at the waist.
    Pt v1 = {s.neck.x + 1.5, s.neck.y + 1.5};
    pt.Limb(v1.x, v1.y, (v1.x + s.chest.x) / 2 + 2, (v1.y + s.chest.y) / 2, 2.0, 1.0, kSkin, 0.05);
  } else {
    // A high collar of fur.
    pt.Limb(s.neck.x - 3 * b, s.neck.y + 1, s.neck.x + 3 * b, s.neck.y + 1, 2.6 * b, 2.6 * b, kSecond, 0.1);
  }
  Pt waist = {(s.hip[0].x * 3 + s.chest.x) / 4, (s.hip[0].y * 3 + s.chest.y) / 4};
  pt.Limb(waist.x - 6 * b, waist.y, waist.x + 6 * b, waist.y, 2.0 * b, 2.0 * b, kTrim, 0.05);
  if (look.fire) {
    // The sash's loose ends flutter behind.
    double f = std::sin(phase * 2 * kPi) * 2;
    pt.Limb(waist.x - 5, waist.y, waist.x - 11, waist.y + 6 + f, 1.6, 1.0, kTrim, -0.05);
  }
  leg(0, 0);
  // Head: hair behind, face, eye.
  const double hx = s.head.x, hy = s.head.y;
  if (look.fire) {
    // Flame hair: tongues rising from the crown and streaming back.
    for (int k = 0; k < 5; k++) {
      double a = -70 + k * 22 + std::sin(phase * 2 * kPi + k) * 8;
      double len = 9 + (k % 2) * 4 + std::sin(phase * 2 * kPi * 2 + k * 1.7) * 2;
      double bx = hx + std::sin(Rad(a * 0.5 + s.headAngle)) * 4, by = hy - std::cos(Rad(a * 0.5 + s.headAngle)) * 4;
      pt.Tongue(bx, by, 3.2, len, a - 25 + s.headAngle, kFx, 0.95 - k * 0.05);
    }
  } else {
    // Swept spikes of pale hair.
    for (int k = 0; k < 4; k++) {
      double a = -100 + k * 26 + s.headAngle;
      double bx = hx + std::sin(Rad(a + 40)) * 3, by = hy - std::cos(Rad(a + 40)) * 3;
      pt.Tongue(bx, by, 3.0, 10 - k, a, kHair, 0.0);
    }
  }
  pt.Ball(hx, hy, kHead * (look.fire ? 1.0 : 1.05), kSkin, 0.05);
  // Hair over the top and back of the head, the face left open in front.
  const double fx = -uy, fy = ux;  // forwards of the head
  Pt last = {0, 0};
  for (int k = 0; k <= 8; k++) {
    double a = s.headAngle - 115 + k * 16;
    Pt at = {hx + std::sin(Rad(a)) * kHead * 0.6, hy - std::cos(Rad(a)) * kHead * 0.6};
    if (k > 0) pt.Limb(last.x, last.y, at.x, at.y, 3.0, 3.0, kHair, look.fire ? 0.2 : 0.1);
    last = at;
  }
  // A headband across the brow.
  const Pt brow = {hx + ux * 2.4, hy + uy * 2.4};
  pt.Limb(brow.x - fx * kHead, brow.y - fy * kHead, brow.x + fx * kHead * 0.95, brow.y + fy * kHead * 0.95, 1.1, 1.1, kTrim,
          0.2, 3);
  // The eye towards the front.
  Pt eye = {hx + fx * kHead * 0.55 + ux * 0.2, hy + fy * kHead * 0.55 + uy * 0.2};
  const int ex = (int)std::lround(pt.ox + eye.x * pt.scale), ey = (int)std::lround(pt.oy + eye.y * pt.scale);
  const int es = std::max(1, (int)std::lround(pt.scale * 0.8));
  if (pose.face == 1) {
    pt.c.Fill(ex - es, ey, ex + es - 1, ey + es / 2, kEye);
  } else {
    pt.c.Fill(ex - es / 2, ey - es, ex + es / 2, ey + es - 1, kEye);
    if (pt.scale > 2) pt.c.Fill(ex - es / 2 - es, ey - es, ex - es / 2 - 1, ey + es - 1, kWhite);
  }
  if (pt.scale > 2 && pose.face != 2) {
    // Close up (the portraits): a nose and a closed mouth.
    Pt nose = {hx + fx * kHead * 0.98 - ux * 1.4, hy + fy * kHead * 0.98 - uy * 1.4};
    Pt mouth = {hx + fx * kHead * 0.62 - ux * 3.4, hy + fy * kHead * 0.62 - uy * 3.4};
    pt.Ball(nose.x, nose.y, 0.8, kSkin, -0.1, 3);
    pt.Limb(mouth.x - fx * 1.2, mouth.y - fy * 1.2, mouth.x + fx * 0.8, mouth.y + fy * 0.8, 0.3, 0.3, kLine + 4, 0, 2);
  }
  if (pose.face == 2) {
    Pt mouth = {hx + fx * kHead * 0.5 - ux * 3.2, hy + fy * kHead * 0.5 - uy * 3.2};
    pt.Ball(mouth.x, mouth.y, 1.2, kLine, 0, 2);
  }
  // Near arm in front of everything; frost's crystal shoulder guard.
  arm(0, 0.05);
  if (!look.fire) {
    const Pt sh = s.shoulder[0];
    pt.Poly({{sh.x - 5, sh.y + 3}, {sh.x - 3, sh.y - 3}, {sh.x + 1, sh.y - 7}, {sh.x + 5, sh.y - 2}, {sh.x + 6, sh.y + 4},
             {sh.x + 1, sh.y + 7}},
            kFx, 32, 1.0, 0.35);
    pt.Poly({{sh.x - 1, sh.y}, {sh.x + 1, sh.y - 6}, {sh.x + 2, sh.y}}, kFx, 32, 1.0, 0.9);
  }
  pt.Outline(kLine + 1);
}

// ---------------------------------------------------------------------------
// Poses of every group, frame by frame.
Pose Stand(double u) {
  Pose p;
  p.y = std::sin(u * 2 * kPi) * 0.8;
  p.sa[0] = 38 + std::sin(u * 2 * kPi) * 3;
  p.sa[1] = 28 + std::sin(u * 2 * kPi) * 3;
  p.ka[0] -= std::sin(u * 2 * kPi) * 3, p.ha[0] += std::sin(u * 2 * kPi) * 1.5;
  return p;
}
Pose Crouch(double depth) {
  Pose p;
  p.ha[0] = 14 + 66 * depth, p.ka[0] = -12 - 106 * depth;
  p.ha[1] = -12 + 62 * depth, p.ka[1] = -6 - 112 * depth;
  p.lean = 6 + 16 * depth;
  return p;
}
Pose Air(double tuck) {
  Pose p;
  p.ground = false;
  p.ha[0] = 30 + 50 * tuck, p.ka[0] = -40 - 70 * tuck;
  p.ha[1] = 5 + 40 * tuck, p.ka[1] = -30 - 70 * tuck;
  p.lean = 8 + 8 * tuck;
  return p;
}
Pose Guard(Pose p) {
  p.sa[0] = 70, p.ea[0] = 105, p.sa[1] = 60, p.ea[1] = 110;
  p.lean -= 4, p.head = 8;
  return p;
}
Pose Hurt(Pose p, double force, bool low) {
  if (low) {
    p.lean += 18 + 10 * force, p.head += 15;
    p.sa[0] = 20, p.ea[0] = 60, p.sa[1] = 15, p.ea[1] = 50;
  } else {
    p.lean -= 12 + 12 * force, p.head -= 14 + 6 * force;
    p.sa[0] = -20 - 15 * force, p.ea[0] = 40, p.sa[1] = 30 + 20 * force, p.ea[1] = 50;
    p.ha[1] -= 8 * force;
  }
  p.face = 1;
  return p;
}
Pose Lying(double lift, double limbs) {
  Pose p;
  p.body = -90;
  p.lean = 0, p.head = 8 * limbs;
  p.sa[0] = 150 - 30 * limbs, p.ea[0] = 20, p.sa[1] = 120, p.ea[1] = 30;
  p.ha[0] = 10 + 25 * limbs, p.ka[0] = -10 - 20 * limbs, p.ha[1] = -5, p.ka[1] = -5;
  p.x = 4;
  p.y = -lift;
  p.face = 1;
  return p;
}
Pose Punch(Pose p, double ext, bool high) {
  p.sa[0] = 40 + (high ? 60 : 50) * ext, p.ea[0] = 95 * (1 - ext);
  p.sa[1] = 20, p.ea[1] = 110;
  p.lean += 6 * ext;
  return p;
}
Pose Kick(Pose p, double ext, double height) {
  p.ha[0] = 14 + height * ext, p.ka[0] = -12 - 90 * (1 - ext) * (1 - ext) - 30 * (1 - ext);
  p.lean -= 14 * ext * height / 90;
  p.sa[0] = 20, p.ea[0] = 110, p.sa[1] = 50, p.ea[1] = 90;
  return p;
}

// Interpolates two poses.
Pose Blend(const Pose &a, const Pose &b, double t) {
  Pose p = t < 0.5 ? a : b;
  auto m = [t](double x, double y) { return x + (y - x) * t; };
  p.x = m(a.x, b.x), p.y = m(a.y, b.y), p.body = m(a.body, b.body), p.lean = m(a.lean, b.lean), p.head = m(a.head, b.head);
  for (int i = 0; i < 2; i++)
    p.sa[i] = m(a.sa[i], b.sa[i]), p.ea[i] = m(a.ea[i], b.ea[i]), p.ha[i] = m(a.ha[i], b.ha[i]),
    p.ka[i] = m(a.ka[i], b.ka[i]);
  return p;
}

// A walking or running stride at phase u (0..1), stride in degrees.
Pose Stride(double u, double stride, double lean, bool pump) {
  Pose p;
  double w = std::sin(u * 2 * kPi);
  p.ha[0] = 2 + stride * w, p.ha[1] = 2 - stride * w;
  p.ka[0] = -8 - std::max(0.0, -std::cos(u * 2 * kPi)) * stride * 1.4;
  p.ka[1] = -8 - std::max(0.0, std::cos(u * 2 * kPi)) * stride * 1.4;
  p.lean = lean;
  if (pump) p.sa[0] = 30 - 40 * w, p.ea[0] = 90, p.sa[1] = 30 + 40 * w, p.ea[1] = 90;
  p.y = -std::fabs(std::cos(u * 2 * kPi)) * 1.2;
  return p;
}

struct Frame {
  int group, number;
  Pose pose;
  double phase;
};

std::vector<Frame> BodyFrames(const Look &look) {
  std::vector<Frame> out;
  auto add = [&out](int group, int number, const Pose &p, double phase = 0) { out.push_back({group, number, p, phase}); };
  auto each = [&](int group, int n, const std::function<Pose(int, double)> &make) {
    for (int i = 0; i < n; i++) add(group, i, make(i, n > 1 ? (double)i / n : 0), (double)i / n);
  };
  const bool fire = look.fire;
  each(0, 4, [](int, double u) { return Stand(u); });
  each(5, 2, [](int i, double) {
    Pose p;
    p.sa[0] = 20 - 10 * i, p.ea[0] = 60, p.sa[1] = 15, p.ea[1] = 60, p.ha[0] = 6, p.ha[1] = -4, p.lean = 2;
    return p;
  });
  each(10, 2, [](int i, double) { return Crouch(0.45 + 0.4 * i); });
  each(11, 2, [](int i, double) {
    Pose p = Crouch(1);
    p.sa[0] += 3 * i, p.lean += 1.5 * i;
    return p;
  });
  each(12, 2, [](int i, double) { return Crouch(0.85 - 0.4 * i); });
  each(20, 6, [](int, double u) { return Stride(u, 22, 9, false); });
  each(21, 6, [](int, double u) { return Stride(1 - u, 18, 2, false); });
  add(40, 0, Crouch(0.5));
  each(41, 2, [](int i, double) { return Air(0.2 + 0.2 * i); });
  each(42, 2, [](int i, double) { return Air(0.75 + 0.15 * i); });
  each(43, 2, [](int i, double) { return Air(0.4 - 0.2 * i); });
  add(47, 0, Crouch(0.4));
  each(100, 6, [](int, double u) { return Stride(u, 38, 22, true); });
  each(105, 2, [](int i, double) {
    Pose p = Air(0.5 - 0.3 * i);
    p.lean = -8, p.sa[0] = 10, p.sa[1] = -10;
    return p;
  });
  add(120, 0, Guard(Stand(0)));
  add(121, 0, Guard(Crouch(1)));
  add(122, 0, Guard(Air(0.5)));
  add(130, 0, Guard(Stand(0)));
  add(131, 0, Guard(Crouch(1)));
  add(132, 0, Guard(Air(0.5)));
  add(140, 0, Blend(Guard(Stand(0)), Stand(0), 0.5));
  for (int i = 0; i < 2; i++) {
    Pose s = Guard(Stand(0)), c = Guard(Crouch(1)), a = Guard(Air(0.5));
    s.lean -= 8 * (1 - i), c.lean -= 8 * (1 - i), a.lean -= 8 * (1 - i), s.face = c.face = a.face = 1 - i;
    add(150, i, s), add(151, i, c), add(152, i, a);
  }
  each(170, 2, [](int i, double) {
    Pose p;
    p.lean = 14 + 6 * i, p.head = 25, p.sa[0] = 5, p.ea[0] = 10, p.sa[1] = 3, p.ea[1] = 10, p.face = 1;
    return p;
  });
  each(175, 2, [](int i, double) {
    Pose p;
    p.lean = 0, p.head = -6, p.sa[0] = 40 + 10 * i, p.ea[0] = 120, p.sa[1] = 40 + 10 * i, p.ea[1] = 120, p.open = true;
    return p;
  });
  // Win poses: a raised fist; arms folded (frost) or a flame held up (ember).
  each(180, 4, [](int i, double) {
    Pose p;
    double t = std::min(1.0, i / 2.0);
    p.sa[0] = 38 + 130 * t, p.ea[0] = 95 - 80 * t, p.lean = 6 - 8 * t, p.head = -8 * t, p.face = i == 3 ? 2 : 0;
    return p;
  });
  each(181, 4, [fire](int i, double) {
    Pose p;
    p.ha[0] = 6, p.ha[1] = -6, p.ka[0] = p.ka[1] = 0;
    if (fire) {
      p.sa[0] = 80 + 10 * i, p.ea[0] = 60, p.open = true, p.sa[1] = 10, p.ea[1] = 30;
    } else {
      p.sa[0] = p.sa[1] = 30, p.ea[0] = p.ea[1] = 115, p.head = -6 + 2 * (i % 2), p.lean = -2;
    }
    return p;
  });
  each(190, 6, [fire](int i, double) {
    // Stretching the arms, then into the fighting stance.
    Pose p;
    double t = i < 3 ? i / 2.0 : (5 - i) / 2.0;
    p.sa[0] = p.sa[1] = 20 + 150 * t, p.ea[0] = p.ea[1] = 10, p.lean = 2, p.head = -10 * t;
    p.open = fire;
    if (i == 5) p = Stand(0);
    return p;
  });
  each(191, 4, [](int i, double) {
    Pose p = Crouch(0.3 * (i % 2));
    p.sa[0] = 70 + 10 * i, p.ea[0] = 80, p.sa[1] = 70, p.ea[1] = 90 + 10 * i, p.face = i == 3 ? 2 : 0;
    return p;
  });
  each(195, 4, [fire](int i, double) {
    Pose p;
    if (fire) {
      p.sa[0] = 80, p.ea[0] = 20 + 60 * (i % 2), p.open = true, p.head = 6, p.face = 2 * (i % 2);
    } else {
      p.sa[0] = 60 + 6 * (i % 2), p.ea[0] = 120, p.sa[1] = 60, p.ea[1] = 120, p.head = -12, p.lean = -4;
    }
    return p;
  });
  // Attacks: how far the limb is out on each frame (below 0: drawn back).
  const double light[3] = {0.4, 1, 0.5}, strong[4] = {-0.25, 0.6, 1, 0.5};
  for (int i = 0; i < 3; i++) {
    add(200, i, Punch(Stand(0), light[i], true));
    add(230, i, Kick(Stand(0), light[i], 75));
    add(400, i, Punch(Crouch(1), light[i], false));
    Pose low = Kick(Crouch(1), light[i], 60);
    low.ka[0] = -12 - 50 * (1 - light[i]);
    add(430, i, low);
  }
  for (int i = 0; i < 4; i++) {
    Pose p = Punch(Stand(0), std::max(0.0, strong[i]), true);
    if (strong[i] < 0) p.sa[0] = -20, p.ea[0] = 110, p.lean = -2;
    p.lean += 10 * std::max(0.0, strong[i]), p.ha[0] = 25, p.face = i == 2 ? 2 : 0;
    add(210, i, p);
    Pose k = Kick(Stand(0), std::max(0.0, strong[i]), 115);
    if (strong[i] < 0) k.ha[0] = 40, k.ka[0] = -100;
    add(240, i, k);
    // Crouching strong punch: an upward jab.
    Pose c = Punch(Crouch(0.8), std::max(0.0, strong[i]), true);
    c.sa[0] = 40 + 110 * std::max(0.0, strong[i]);
    add(410, i, c);
    // Sweep: the far leg out along the floor.
    Pose sw = Crouch(1);
    double e = std::max(0.0, strong[i]);
    sw.ha[0] = 60, sw.ka[0] = -120, sw.ha[1] = 80 + 10 * e, sw.ka[1] = -10, sw.lean = 30 + 10 * e, sw.sa[1] = 90;
    if (strong[i] < 0) sw = Crouch(1);
    std::swap(sw.ha[0], sw.ha[1]), std::swap(sw.ka[0], sw.ka[1]);
    add(440, i, sw);
  }
  for (int i = 0; i < 3; i++) {
    double e2 = i == 0 ? 0.3 : 1, e3 = i == 0 ? 0.3 : i == 1 ? 1 : 0.6;
    if (i < 2) add(600, i, Punch(Air(0.6), e2, false)), add(630, i, Kick(Air(0.4), e2, 70));
    Pose a = Punch(Air(0.7), e3, false);
    a.sa[0] = 40 + 20 * e3, a.lean = 16;
    add(610, i, a);
    Pose k = Kick(Air(0.3), e3, 95);
    k.ha[1] = -20, k.ka[1] = -60;
    add(640, i, k);
  }
  each(800, 3, [](int i, double) {
    Pose p = Punch(Stand(0), 0.8, true);
    p.sa[1] = 85, p.ea[1] = 10, p.open = true;
    if (i == 2) p.lean = -20, p.sa[0] = p.sa[1] = 160, p.ea[0] = p.ea[1] = 20, p.face = 2;
    return p;
  });
  each(810, 3, [](int i, double) {
    Pose p = Hurt(Stand(0), 0.5, i == 0);
    if (i == 1) p = Air(0.4), p.body = -60, p.face = 1;
    if (i == 2) p = Air(0.2), p.body = -150, p.face = 1;
    return p;
  });
  // Specials.
  each(1000, 4, [fire](int i, double) {
    Pose p = Stand(0);
    const double ext = i == 0 ? 0 : i == 1 ? 0.5 : 1;
    p.sa[0] = p.sa[1] = fire ? 10 + 75 * ext : 60 + 40 * ext, p.ea[0] = p.ea[1] = 100 - 95 * ext;
    if (i == 0) p.sa[0] = p.sa[1] = -30, p.ea[0] = p.ea[1] = 90, p.lean = -6;
    p.open = true, p.ha[0] = 30, p.ka[0] = -20, p.ha[1] = -25, p.lean += 12 * ext, p.face = i == 2 ? 2 : 0;
    return p;
  });
  each(1100, 5, [fire](int i, double) {
    Pose p;
    if (fire) {
      // Rising uppercut: low, then up with the fist high and a knee raised.
      if (i == 0) {
        p = Crouch(0.8), p.sa[0] = 10, p.ea[0] = 80;
      } else {
        p.sa[0] = 120 + 15 * i, p.ea[0] = 30 - 5 * i, p.sa[1] = 10, p.ea[1] = 70;
        p.ha[0] = 70, p.ka[0] = -90, p.ha[1] = -5, p.ka[1] = -10, p.lean = 2, p.head = -12, p.face = 2;
        p.ground = false, p.y = -4 * i;
      }
    } else {
      // Ice dash: low, the shoulder in front, sliding on the near foot.
      p.lean = 40, p.head = -25, p.sa[0] = 60, p.ea[0] = 110, p.sa[1] = 30, p.ea[1] = 100;
      p.ha[0] = 55, p.ka[0] = -60, p.ha[1] = -50 + 4 * i, p.ka[1] = -20, p.face = i > 1 ? 2 : 0;
      p.y = 0.5 * (i % 2);
    }
    return p;
  });
  each(3000, 6, [fire](int i, double) {
    // Gathering power low, then both arms thrust out.
    Pose p = Crouch(i < 3 ? 0.3 * i : 0.2);
    if (i < 3) {
      p.sa[0] = p.sa[1] = 15 - 10 * i, p.ea[0] = p.ea[1] = 120, p.face = 1;
    } else if (i < 5) {
      p.sa[0] = p.sa[1] = 150, p.ea[0] = p.ea[1] = 15, p.head = -15, p.lean = -6, p.face = 2, p.open = true;
    } else {
      p.sa[0] = p.sa[1] = fire ? 90 : 100, p.ea[0] = p.ea[1] = 5, p.lean = 16, p.face = 2, p.open = true;
      p.ha[0] = 35, p.ka[0] = -30, p.ha[1] = -28;
    }
    return p;
  });
  // Being hit.
  const int standing[3] = {5000, 5001, 5002};
  for (int k = 0; k < 3; k++) {
    const double force = 0.4 + 0.3 * k;
    add(standing[k], 0, Hurt(Stand(0), force, false));
    add(standing[k], 10, Hurt(Stand(0), force, true));
    Pose back = Hurt(Stand(0), force + 0.5, false);
    back.ha[0] = 30, back.ka[0] = -30, back.ha[1] = -30;
    add(standing[k], 20, back);
    add(5010 + k, 0, Hurt(Crouch(1), force, false));
    add(5010 + k, 10, Hurt(Crouch(0.9), force, true));
    add(5010 + k, 20, Hurt(Crouch(0.8), force + 0.5, false));
    for (int f = 0; f < 6; f++) {
      // Hit up into the air and turning over towards the back.
      Pose a = Hurt(Air(0.3 + 0.08 * f), force, false);
      a.body = -20 - 16 * f - 4 * k;
      a.ground = false;
      add(5030 + k, 10 * f, a);
    }
    for (int f = 0; f < 3; f++) {
      Pose fall = Lying(6 - 3 * f, 1 - 0.5 * f);
      fall.body = -70 - 10 * f;
      add(5040 + k, 10 * f, fall);
      Pose bounce = Lying(3 + 4 * (f == 1), 1);
      bounce.body = -90 + 6 * (f - 1) + k;
      add(5060 + k, 10 * f, bounce);
      // Tripped: the legs swept out from under.
      Pose trip = Air(0.1);
      trip.ground = true, trip.body = -30 - 18 * f - 3 * k, trip.ha[0] = 60, trip.ha[1] = 40, trip.face = 1;
      trip.sa[0] = 120, trip.ea[0] = 20, trip.sa[1] = 150;
      add(5070 + k, 10 * f, trip);
    }
  }
  for (int f = 0; f < 3; f++) {
    Pose a = Hurt(Air(0.4), 1, false);
    a.body = -15 - 10 * f;
    add(5020, 10 * f, a);
  }
  add(5080, 0, Lying(0, 0));
  add(5080, 10, Lying(1, 0.8));
  each(5100, 2, [](int i, double) { return Lying(2 - 2 * i, 1 - i); });
  each(5110, 2, [](int i, double) { return Lying(0, 0.2 * i); });
  each(5120, 4, [](int i, double) {
    if (i == 0) return Lying(0, 0.5);
    Pose p = Crouch(1.0 - 0.25 * (i - 1));
    if (i == 1) p.body = -30, p.sa[0] = 10, p.ea[0] = 20;
    return p;
  });
  add(5150, 0, Lying(0, 0));
  {
    Pose b = Lying(4, 1);
    b.body = -75;
    add(5160, 0, b);
    b.body = -60;
    add(5170, 0, b);
  }
  each(5200, 2, [](int i, double) {
    Pose p = Air(1);
    p.body = -120 - 180 * i;
    return p;
  });
  add(5210, 0, Crouch(0.7));
  each(5300, 2, [](int i, double) {
    Pose p;
    p.lean = 4 - 8 * i, p.head = 20 - 40 * i, p.sa[0] = 10, p.ea[0] = 20, p.sa[1] = 5, p.ea[1] = 15, p.face = 1;
    p.ka[0] = -20;
    return p;
  });
  return out;
}

// ---------------------------------------------------------------------------
// Effects: projectile, bursts, the special's trail, the super's flash, the
// helper and its attack. Each is drawn around its axis.
SprFixImage Effect(int group, int number, int n, int w, int h, int axisX, int axisY,
                   const std::function<void(Painter &, double)> &draw) {
  Painter pt(w, h, axisX, axisY, 1.0);
  draw(pt, n > 1 ? (double)number / n : 0);
  return pt.Cropped(group, number);
}

void Effects(const Look &look, std::vector<SprFixImage> &out) {
  const bool fire = look.fire;
  for (int i = 0; i < 4; i++) {
    // 1005: the projectile in flight, centred on its axis.
    out.push_back(Effect(1005, i, 4, 48, 32, 24, 16, [&](Painter &p, double u) {
      if (fire) {
        for (int k = 0; k < 3; k++) p.Tongue(-2 + k * 2, (k - 1) * 3.5 + std::sin((u + k * 0.3) * 2 * kPi), 4, 16 - k * 2, -90, kFx, 0.7);
        p.Glow(3, 0, 8, kFx, 1.0);
        p.Glow(5, 0, 4, kFx, 1.2);
      } else {
        const double g = 0.7 + 0.3 * std::sin(u * 2 * kPi);
        p.Poly({{-13, 0}, {-2, -5}, {13, 0}, {-2, 5}}, kFx, 32, g, 0.4);
        p.Poly({{-10, -1}, {-2, -4}, {11, -1}}, kFx, 32, 1.0, 0.85);
        p.Glow(-13 - 2 * std::sin(u * 2 * kPi), 0, 3, kFx2, 0.9);
        p.Outline(kFx + 4);
      }
    }));
    // 1006: the projectile bursting.
    out.push_back(Effect(1006, i, 4, 80, 80, 40, 40, [&](Painter &p, double) {
      const double r = 6 + 7 * i;
      for (int k = 0; k < 8; k++) {
        double a = k * 45 + i * 10;
        double bx = std::sin(Rad(a)) * r * 0.5, by = -std::cos(Rad(a)) * r * 0.5;
        p.Tongue(bx, by, fire ? 3 : 2, r * (fire ? 0.8 : 0.9), a, kFx, 1.0 - 0.15 * i);
      }
      if (i < 3) p.Glow(0, 0, r * 0.6, fire ? kFx : kFx2, 1.1 - 0.25 * i);
    }));
    // 3005: the super's flash, a star of rays round a bright core.
    out.push_back(Effect(3005, i, 4, 128, 128, 64, 64, [&](Painter &p, double) {
      const double r = 20 + 12 * i;
      for (int k = 0; k < 12; k++) p.Tongue(0, 0, 4 - 0.5 * i, r * (k % 2 ? 0.7 : 1.0), k * 30 + i * 7, kFx, 1.0);
      p.Glow(0, 0, 16 - 2 * i, kFx, 1.3);
    }));
    // 3100: the helper, standing on its axis.
    out.push_back(Effect(3100, i, 4, 48, 56, 24, 54, [&](Painter &p, double u) {
      if (fire) {
        // A spirit of flame with two dark eyes.
        const double s = std::sin(u * 2 * kPi);
        p.Tongue(-4, -14, 7, 28 + 3 * s, -15 + 6 * s, kFx, 0.75);
        p.Tongue(4, -14, 7, 24 - 3 * s, 18 - 6 * s, kFx, 0.7);
        p.Glow(0, -14, 12, kFx, 1.0);
        p.Tongue(0, -6, 5, 8, 180, kFx, 0.6);
        p.c.Fill((int)p.ox - 5, (int)p.oy - 19, (int)p.ox - 3, (int)p.oy - 16, kEye);
        p.c.Fill((int)p.ox + 3, (int)p.oy - 19, (int)p.ox + 5, (int)p.oy - 16, kEye);
      } else {
        // A floating crystal turning: its facets lit in turn.
        const double turn = u * 2 * kPi, wv = 9 * std::fabs(std::cos(turn)) + 4;
        const double y0 = -6 - 2 * std::sin(turn);
        p.Poly({{0, y0 - 42}, {-wv, y0 - 30}, {-wv, y0 - 12}, {0, y0}, {0, y0 - 42}}, kFx, 32, 0.9, 0.35);
        p.Poly({{0, y0 - 42}, {wv + 2, y0 - 30}, {wv + 2, y0 - 12}, {0, y0}}, kFx, 32, 0.6 + 0.3 * std::sin(turn), 0.2);
        p.Poly({{-1, y0 - 40}, {1, y0 - 40}, {1, y0 - 2}, {-1, y0 - 2}}, kFx, 32, 1.0, 0.9);
        p.Outline(kFx + 2);
        p.Glow(0, 0, 5, kFx2, 0.8);
      }
    }));
  }
  for (int i = 0; i < 3; i++) {
    // 1105: the special's trail (ember: a column of flame; frost: ice on the floor).
    out.push_back(Effect(1105, i, 3, 64, 96, 32, 92, [&](Painter &p, double) {
      if (fire) {
        for (int k = 0; k < 5; k++)
          p.Tongue((k - 2) * 4, -4, 5, 60 - std::abs(k - 2) * 14 - 10 * i, (k - 2) * 8, kFx, 0.9 - 0.2 * i);
      } else {
        for (int k = 0; k < 6; k++) p.Tongue(-24 + k * 9, 0, 3, 10 + (k * 7 + i * 5) % 9 - 3 * i, -20 + k * 8, kFx, 0.95);
        p.Outline(kFx + 3);
      }
    }));
    // 3105: the helper's attack (ember: a ring of sparks; frost: ice spikes).
    out.push_back(Effect(3105, i, 3, 64, 64, 32, 32, [&](Painter &p, double) {
      const double r = 8 + 8 * i;
      if (fire) {
        for (int k = 0; k < 6; k++) {
          double a = k * 60 + i * 20;
          p.Glow(std::sin(Rad(a)) * r, -std::cos(Rad(a)) * r, 4 - i, kFx, 1.1);
        }
        p.Glow(0, 0, 7 - 2 * i, kFx, 1.0);
      } else {
        for (int k = 0; k < 5; k++) p.Tongue(0, 6, 3, r + (k % 2) * 6, -60 + k * 30, kFx, 1.0);
        p.Outline(kFx + 3);
      }
    }));
  }
}

// ---------------------------------------------------------------------------
// Portraits: the head in the select cell; the bust for the select, versus
// and victory screens, over a dark backdrop.
SprFixImage Portrait(int number, const Look &look) {
  const bool small = number == 0;
  const int w = small ? 25 : 120, h = small ? 25 : 140;
  const double scale = small ? 1.55 : 3.4;
  Pose p = Stand(0);
  p.sa[0] = 10, p.ea[0] = 20, p.sa[1] = 8, p.ea[1] = 20;
  if (number == 2) p.sa[0] = 160, p.ea[0] = 20, p.head = -6, p.face = 2;
  const Skeleton s = Build(p, look);
  // The head (small) or the upper chest (big) goes to a fixed place.
  const double cx = s.head.x, cy = s.head.y;
  const double tx = small ? 12 : 56, ty = small ? 14 : 58;
  Painter pt(w, h, tx - cx * scale, ty - cy * scale, scale);
  for (int y = 0; y < h; y++) {
    const double t = (double)y / (h - 1);
    pt.c.Fill(0, y, w - 1, y, kBack + std::clamp((int)std::lround((number == 1 ? 0.15 + 0.6 * t : 0.4 + 0.5 * t) * 31), 0, 31));
  }
  Painter fig(w, h, pt.ox, pt.oy, scale);
  DrawFigure(fig, p, look, 0);
  for (size_t i = 0; i < fig.c.px.size(); i++)
    if (fig.c.px[i]) pt.c.px[i] = fig.c.px[i];
  if (!small) {
    pt.c.Frame(0, 0, w - 1, h - 1, kTrim + 12);
    pt.c.Frame(1, 1, w - 2, h - 2, kTrim + 5);
  }
  return pt.c.Image(9000, number, 0, 0);
}

// ---------------------------------------------------------------------------
// Sounds.
struct Synth {
  int rate = 22050;
  std::vector<double> s;
  void Resize(int ms) { s.assign((size_t)(rate * ms / 1000), 0.0); }
  Bytes Wav(double volume) const {
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); i++) out[i] = (int16_t)std::lround(s[i] / peak * volume * 30000.0);
    return WavPcm16(rate, 1, out);
  }
};

// A voice sliding from f0 to f1 (exponential slide, a little vibrato): the
// sum of harmonics weighted by two vowel formants, with a breath of noise.
void Voice(Synth &sy, int fromMs, int ms, double f0, double f1, double f1Formant, double f2Formant, double level,
           uint32_t seed) {
  const size_t start = (size_t)(sy.rate * fromMs / 1000), n = (size_t)(sy.rate * ms / 1000);
  if (sy.s.size() < start + n) sy.s.resize(start + n, 0.0);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = (double)i / n;
    const double f = f0 * std::pow(f1 / f0, t) * (1 + 0.012 * std::sin(2 * kPi * 5.5 * i / sy.rate));
    phase += 2 * kPi * f / sy.rate;
    double v = 0;
    for (int k = 1; k <= 14; k++) {
      const double hf = f * k;
      const double a = std::exp(-std::pow((hf - f1Formant) / 260, 2)) + 0.6 * std::exp(-std::pow((hf - f2Formant) / 380, 2)) +
                       0.25 / k;
      v += a * std::sin(phase * k);
    }
    seed = seed * 1664525u + 1013904223u;
    v += ((int)(seed >> 16) - 32768) / 32768.0 * 0.15;
    const double env = std::min({1.0, t * 14, (1 - t) * 4});
    sy.s[start + i] += v * env * level;
  }
}

// Noise through a resonant band-pass whose centre slides (swings, whooshes,
// roars), shaped by a swell and fade.
void Whoosh(Synth &sy, int ms, double c0, double c1, double q, uint32_t seed, double level, double attack) {
  const size_t n = (size_t)(sy.rate * ms / 1000);
  if (sy.s.size() < n) sy.s.resize(n, 0.0);
  double low = 0, band = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = (double)i / n;
    const double fc = c0 * std::pow(c1 / c0, t);
    const double f = 2 * std::sin(kPi * std::min(fc, sy.rate / 6.0) / sy.rate);
    seed = seed * 1664525u + 1013904223u;
    const double x = ((int)(seed >> 16) - 32768) / 32768.0;
    low += f * band;
    const double high = x - low - q * band;
    band += f * high;
    const double env = t < attack ? t / attack : std::pow((1 - t) / (1 - attack), 1.5);
    sy.s[i] += band * env * level;
  }
}

// A low thump: a falling sine with a fast decay.
void Thump(Synth &sy, int ms, double f0, double f1, double level) {
  const size_t n = (size_t)(sy.rate * ms / 1000);
  if (sy.s.size() < n) sy.s.resize(n, 0.0);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = (double)i / n;
    phase += 2 * kPi * (f0 + (f1 - f0) * t) / sy.rate;
    sy.s[i] += std::sin(phase) * std::exp(-t * 6) * std::min(1.0, i / 40.0) * level;
  }
}

// Bell-like partials, one after another (sparkles, chimes).
void Bells(Synth &sy, std::initializer_list<double> notes, int stepMs, int ringMs, double level) {
  int k = 0;
  for (double f : notes) {
    const size_t start = (size_t)(sy.rate * stepMs * k++ / 1000), n = (size_t)(sy.rate * ringMs / 1000);
    if (sy.s.size() < start + n) sy.s.resize(start + n, 0.0);
    for (size_t i = 0; i < n; i++) {
      const double t = (double)i / sy.rate;
      const double v = std::sin(2 * kPi * f * t) + 0.5 * std::sin(2 * kPi * f * 2.76 * t) + 0.25 * std::sin(2 * kPi * f * 5.4 * t);
      sy.s[start + i] += v * std::exp(-t * 9) * std::min(1.0, i / 30.0) * level;
    }
  }
}

std::vector<SndArchiveEntry> Sounds(const Look &look) {
  const double v = look.voice;
  const bool fire = look.fire;
  std::vector<SndArchiveEntry> out;
  auto put = [&out](uint32_t g, uint32_t n, const Synth &sy, double volume) { out.push_back({g, n, sy.Wav(volume)}); };
  Synth sy;
  sy.Resize(130), Whoosh(sy, 130, 700, 2600, 0.5, 11, 1, 0.3), put(0, 0, sy, 0.5);
  sy.Resize(210), Whoosh(sy, 210, 400, 1800, 0.4, 12, 1, 0.35), put(0, 1, sy, 0.6);
  // Shouts: an "ha" and a long "haa-ah".
  sy.Resize(0), Voice(sy, 0, 320, 300 * v, 230 * v, 750, 1200, 1, 21), put(1, 0, sy, 0.7);
  sy.Resize(0), Voice(sy, 0, 300, 240 * v, 330 * v, 700, 1150, 1, 22), Voice(sy, 280, 420, 330 * v, 200 * v, 750, 1250, 1, 23),
      put(1, 1, sy, 0.75);
  sy.Resize(0);
  if (fire) {
    Whoosh(sy, 380, 200, 900, 0.25, 31, 1, 0.15), Thump(sy, 300, 110, 60, 0.6);
  } else {
    Whoosh(sy, 300, 2500, 5000, 0.2, 32, 0.6, 0.1), Bells(sy, {1760, 2349}, 60, 240, 0.5);
  }
  put(2, 0, sy, 0.6);
  sy.Resize(0);
  if (fire) {
    Whoosh(sy, 420, 1200, 150, 0.6, 33, 1, 0.03), Thump(sy, 260, 90, 40, 0.8);
  } else {
    Whoosh(sy, 260, 5000, 3000, 0.3, 34, 0.8, 0.02), Bells(sy, {2637, 3136, 3951}, 25, 220, 0.6);
  }
  put(2, 1, sy, 0.65);
  sy.Resize(0);
  if (fire) Whoosh(sy, 500, 150, 1200, 0.35, 35, 1, 0.5), Bells(sy, {523, 784}, 120, 300, 0.3);
  else Bells(sy, {1319, 1568, 1976, 2637}, 70, 380, 0.5);
  put(3, 0, sy, 0.6);
  sy.Resize(0), Whoosh(sy, 90, 2400, 900, 0.9, 41, 1, 0.02), Thump(sy, 90, 180, 90, 0.5), put(4, 0, sy, 0.6);
  sy.Resize(0), Whoosh(sy, 200, 1500, 300, 0.8, 42, 1, 0.02), Thump(sy, 200, 120, 45, 1.0), put(4, 1, sy, 0.75);
  sy.Resize(0), Thump(sy, 120, 90, 50, 1), Whoosh(sy, 80, 600, 300, 1, 51, 0.3, 0.05), put(5, 0, sy, 0.55);
  // The KO cry: a long fall in pitch, the vowel darkening.
  sy.Resize(0), Voice(sy, 0, 950, 420 * v, 110 * v, 800, 1150, 1, 61), put(11, 0, sy, 0.75);
  sy.Resize(0), Voice(sy, 0, 180, 260 * v, 300 * v, 700, 1200, 1, 71), Voice(sy, 200, 360, 320 * v, 250 * v, 600, 1000, 1, 72),
      put(20, 0, sy, 0.7);
  sy.Resize(0), Voice(sy, 0, 420, 220 * v, 280 * v, 500, 900, 1, 81), put(21, 0, sy, 0.65);
  return out;
}

// Points images with the same picture, axis and palette at the first of them.
void LinkRepeats(std::vector<SprFixImage> &images) {
  for (size_t i = 0; i < images.size(); i++) {
    for (size_t j = 0; j < i; j++) {
      const SprFixImage &a = images[j], &b = images[i];
      if (a.link < 0 && a.width == b.width && a.height == b.height && a.xAxis == b.xAxis && a.yAxis == b.yAxis &&
          a.palette == b.palette && a.pixels == b.pixels) {
        images[i].link = (int)j;
        images[i].pixels.clear();
        break;
      }
    }
  }
}

}  // namespace

DemoCharArt DemoCharacterArt(int variant) {
  const Look &look = LookOf(variant);
  DemoCharArt art;
  art.name = variant == 0 ? "ember" : "frost";
  for (const Frame &f : BodyFrames(look)) {
    Painter pt(176, 144, 88, 124, 1.0);
    DrawFigure(pt, f.pose, look, f.phase);
    art.images.push_back(pt.Cropped(f.group, f.number));
  }
  Effects(look, art.images);
  for (int n = 0; n < 3; n++) art.images.push_back(Portrait(n, look));
  for (SprFixImage &image : art.images) image.palette = 0;
  LinkRepeats(art.images);
  for (int k = 0; k < 4; k++) {
    SprFixPalette pal;
    pal.group = 1;
    pal.number = k + 1;
    pal.colours = PaletteOf(look, k);
    art.palettes.push_back(pal);
    art.acts.push_back({art.name + std::to_string(k + 1) + ".act", pal.colours});
  }
  art.sounds = Sounds(look);
  return art;
}
