// The render target, its clip rectangle, the drawing primitives and the
// presentation of a target on the window.
#include "lib/gfx/gfx.h"

#include <SDL/SDL.h>
#include <SDL/SDL_rotozoom.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

SprArchive *ScreenCurTarget = nullptr;
int ScreenCurImage = 0;
int ScreenTargetWidth = 0;
int ScreenTargetHeight = 0;
int ScreenTargetBpp = 0;
unsigned char *ScreenTargetPixels = nullptr;
const uint32_t *ScreenTargetRows = nullptr;
int ScreenClipLeft = 0;
int ScreenClipTop = 0;
int ScreenClipRight = -1;
int ScreenClipBottom = -1;

// Render targets are RGB565 whatever the window's depth; presentation converts.
constexpr uint32_t kMaskR = 0xF800;
constexpr uint32_t kMaskG = 0x07E0;
constexpr uint32_t kMaskB = 0x001F;

// ============================================================================
// Targets
// ============================================================================

SDL_Surface *ScreenTargetSurface(SprArchive *archive, int imageSlot) {
  SprImage *image = SprArchiveImage(archive, imageSlot);
  return image && image->storageKind == kSprSurface ? static_cast<SDL_Surface *>(image->data) : nullptr;
}

ScreenTarget *ScreenTargetCreate(int width, int height) {
  if (width <= 0 || height <= 0 || width > kScreenTargetMaxSide || height > kScreenTargetMaxSide) return nullptr;
  SprArchive *archive = SprArchiveCreate(1, 1);
  if (!archive) return nullptr;
  SDL_Surface *surface = SDL_CreateRGBSurface(0, width, height, 16, kMaskR, kMaskG, kMaskB, 0);
  if (!surface) {
    SprArchiveFree(archive);
    return nullptr;
  }
  SDL_SetClipRect(surface, nullptr);
  uint32_t *rows = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(height), sizeof(uint32_t)));
  if (!rows) {
    LibOutOfMemory = 1;
    SDL_FreeSurface(surface);
    SprArchiveFree(archive);
    return nullptr;
  }
  // Rows lie at the surface's pitch: a 16-bit surface of odd width pads each row.
  for (int r = 0; r < height; r++) rows[r] = static_cast<uint32_t>(r) * surface->pitch;
  SprImage image;
  std::memset(&image, 0, sizeof image);
  image.width = width;
  image.height = height;
  image.bitsPerPixel = 16;
  image.ownsData = 1;
  image.storageKind = kSprSurface;
  image.dataLength = surface->pitch * height;
  image.data = surface;
  image.ownsRowTable = 1;
  image.rowTable = rows;
  image.palSlot = -1;
  if (!SprArchiveAddImage(archive, &image, 0, 0)) {
    SDL_FreeSurface(surface);
    std::free(rows);
    SprArchiveFree(archive);
    return nullptr;
  }
  return archive;
}

int ScreenTargetSelect(SprArchive *target) {
  if (!target) {
    ScreenCurTarget = nullptr;
    ScreenTargetPixels = nullptr;
    ScreenTargetRows = nullptr;
    return 1;
  }
  SprImage *image = SprArchiveImage(target, 0);
  if (!image || (image->storageKind != kSprRaw && image->storageKind != kSprSurface)) return 0;
  ScreenCurTarget = target;
  ScreenCurImage = 0;
  ScreenTargetWidth = image->width;
  ScreenTargetHeight = image->height;
  ScreenTargetBpp = image->bitsPerPixel;
  ScreenTargetPixels = SprImageGetPixels(target, 0);
  ScreenTargetRows = image->rowTable;
  ScreenSetClip(0, 0, image->width - 1, image->height - 1);
  return 1;
}

int ScreenMapRGB(int r, int g, int b) {
  SDL_Surface *surface = ScreenTargetSurface(ScreenCurTarget, ScreenCurImage);
  if (!surface) return PalPack565(r & 255, g & 255, b & 255);
  return static_cast<int>(SDL_MapRGB(surface->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b)));
}

// ============================================================================
// Clip rectangle
// ============================================================================

void ScreenSetClip(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 >= ScreenTargetWidth) x2 = ScreenTargetWidth - 1;
  if (y2 >= ScreenTargetHeight) y2 = ScreenTargetHeight - 1;
  ScreenClipLeft = x1;
  ScreenClipTop = y1;
  ScreenClipRight = x2;
  ScreenClipBottom = y2;
  SDL_Surface *surface = ScreenTargetSurface(ScreenCurTarget, ScreenCurImage);
  if (!surface) return;
  // An empty clip stays empty for SDL too (a negative size would wrap to a huge one).
  SDL_Rect rect = {0, 0, 0, 0};
  if (x1 <= x2 && y1 <= y2) {
    rect.x = static_cast<Sint16>(x1);
    rect.y = static_cast<Sint16>(y1);
    rect.w = static_cast<Uint16>(x2 - x1 + 1);
    rect.h = static_cast<Uint16>(y2 - y1 + 1);
  }
  SDL_SetClipRect(surface, &rect);
}

void ScreenSetClipScaled(float x1, float y1, float x2, float y2, float scaleX, float scaleY) {
  const int left = UtilTruncToInt(std::floor(x1 * scaleX + 0.5f));
  const int top = UtilTruncToInt(std::floor(y1 * scaleY + 0.5f));
  // Scaled up, the last source pixel's whole block stays inside.
  const int right = UtilTruncToInt(scaleX > 1.0f ? std::floor(scaleX * (x2 + 1.0f) - 1.0f + 0.5f) : std::floor(x2 * scaleX + 0.5f));
  const int bottom = UtilTruncToInt(scaleY > 1.0f ? std::floor(scaleY * (y2 + 1.0f) - 1.0f + 0.5f) : std::floor(y2 * scaleY + 0.5f));
  ScreenSetClip(left, top, right, bottom);
}

// ============================================================================
// Pixel access
// ============================================================================

namespace {

struct TargetPixels {
  unsigned char *pixels;
  size_t pitch;  // bytes per row
  int bytes;     // bytes per pixel
  SprImage *image;
};

// The current target's pixel memory; false when there is none.
bool ScreenPixels(TargetPixels &out) {
  SprImage *image = SprArchiveImage(ScreenCurTarget, 0);
  if (!image || !image->data) return false;
  out.image = image;
  if (image->storageKind == kSprSurface) {
    SDL_Surface *surface = static_cast<SDL_Surface *>(image->data);
    out.pixels = static_cast<unsigned char *>(surface->pixels);
    out.pitch = surface->pitch;
    out.bytes = surface->format->BytesPerPixel;
  } else if (image->storageKind == kSprRaw) {
    out.bytes = (image->bitsPerPixel + 7) / 8;
    out.pixels = static_cast<unsigned char *>(image->data);
    out.pitch = static_cast<size_t>(image->width) * out.bytes;
  } else {
    return false;
  }
  return out.pixels != nullptr;
}

// The runs, fills, lines and the invert write 16-bit words: only a 16-bit target takes them.
bool ScreenPixels16(TargetPixels &out) { return ScreenPixels(out) && out.bytes == 2; }

inline uint16_t *Row16(const TargetPixels &t, int y) {
  return reinterpret_cast<uint16_t *>(t.pixels + static_cast<size_t>(y) * t.pitch);
}

inline bool InClip(int x, int y) {
  return x >= ScreenClipLeft && x <= ScreenClipRight && y >= ScreenClipTop && y <= ScreenClipBottom;
}

inline uint16_t Add565(uint32_t d, uint32_t c) {
  const uint32_t r = std::min((d & kMaskR) + (c & kMaskR), kMaskR);
  const uint32_t g = std::min((d & kMaskG) + (c & kMaskG), kMaskG);
  const uint32_t b = std::min((d & kMaskB) + (c & kMaskB), kMaskB);
  return static_cast<uint16_t>(r | g | b);
}

inline uint16_t Sub565(uint32_t d, uint32_t c) {
  const uint32_t r = (d & kMaskR) > (c & kMaskR) ? (d & kMaskR) - (c & kMaskR) : 0;
  const uint32_t g = (d & kMaskG) > (c & kMaskG) ? (d & kMaskG) - (c & kMaskG) : 0;
  const uint32_t b = (d & kMaskB) > (c & kMaskB) ? (d & kMaskB) - (c & kMaskB) : 0;
  return static_cast<uint16_t>(r | g | b);
}

inline uint16_t Half565(uint32_t d) { return static_cast<uint16_t>((d >> 1) & 0x7BEF); }

enum class Op { Set, Add, Sub, HalfAdd };

// Writes the already effect-passed colour over columns x1..x2 of row y (inside the clip).
void RowOp(const TargetPixels &t, int x1, int x2, int y, uint32_t c, Op op) {
  uint16_t *p = Row16(t, y) + x1;
  const int n = x2 - x1 + 1;
  switch (op) {
    case Op::Set:
      std::fill_n(p, n, static_cast<uint16_t>(c));
      break;
    case Op::Add:
      for (int i = 0; i < n; i++) p[i] = Add565(p[i], c);
      break;
    case Op::Sub:
      for (int i = 0; i < n; i++) p[i] = Sub565(p[i], c);
      break;
    case Op::HalfAdd:
      for (int i = 0; i < n; i++) p[i] = Add565(Half565(p[i]), c);
      break;
  }
}

void ColumnOp(const TargetPixels &t, int y1, int y2, int x, uint32_t c, Op op) {
  for (int y = y1; y <= y2; y++) {
    uint16_t *p = Row16(t, y) + x;
    switch (op) {
      case Op::Set: *p = static_cast<uint16_t>(c); break;
      case Op::Add: *p = Add565(*p, c); break;
      case Op::Sub: *p = Sub565(*p, c); break;
      case Op::HalfAdd: *p = Add565(Half565(*p), c); break;
    }
  }
}

void HRun(int x1, int x2, int y, int colour, Op op) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < ScreenClipTop || y > ScreenClipBottom || x2 < ScreenClipLeft || x1 > ScreenClipRight) return;
  x1 = std::max(x1, ScreenClipLeft);
  x2 = std::min(x2, ScreenClipRight);
  const uint32_t c = static_cast<uint32_t>(PalGlobalEffectApply565(colour));
  TargetPixels t;
  if (ScreenPixels16(t)) RowOp(t, x1, x2, y, c, op);
}

void VRun(int y1, int y2, int x, int colour, Op op) {
  if (y1 > y2) std::swap(y1, y2);
  if (x < ScreenClipLeft || x > ScreenClipRight || y2 < ScreenClipTop || y1 > ScreenClipBottom) return;
  y1 = std::max(y1, ScreenClipTop);
  y2 = std::min(y2, ScreenClipBottom);
  const uint32_t c = static_cast<uint32_t>(PalGlobalEffectApply565(colour));
  TargetPixels t;
  if (ScreenPixels16(t)) ColumnOp(t, y1, y2, x, c, op);
}

void Fill(int x1, int y1, int x2, int y2, int colour, Op op) {
  const uint32_t c = static_cast<uint32_t>(PalGlobalEffectApply565(colour));
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 < ScreenClipLeft || x1 > ScreenClipRight || y2 < ScreenClipTop || y1 > ScreenClipBottom) return;
  x1 = std::max(x1, ScreenClipLeft);
  x2 = std::min(x2, ScreenClipRight);
  y1 = std::max(y1, ScreenClipTop);
  y2 = std::min(y2, ScreenClipBottom);
  TargetPixels t;
  if (!ScreenPixels16(t)) return;
  for (int y = y1; y <= y2; y++) RowOp(t, x1, x2, y, c, op);
}

}  // namespace

// ============================================================================
// Primitives
// ============================================================================

void ScreenClear(int colour) {
  const uint32_t c = static_cast<uint32_t>(PalGlobalEffectApply565(colour));
  SprImage *image = SprArchiveImage(ScreenCurTarget, 0);
  if (!image || !image->data) return;
  if (image->storageKind == kSprSurface) {
    // The surface's own clip rectangle equals ours: only the clip is cleared.
    SDL_FillRect(static_cast<SDL_Surface *>(image->data), nullptr, c);
    return;
  }
  TargetPixels t;
  if (!ScreenPixels(t)) return;
  const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  switch (t.bytes) {
    case 1:
      std::memset(t.pixels, static_cast<int>(c & 0xFF), count);
      break;
    case 2:
      std::fill_n(reinterpret_cast<uint16_t *>(t.pixels), count, static_cast<uint16_t>(c));
      break;
    case 4:
      std::fill_n(reinterpret_cast<uint32_t *>(t.pixels), count, c & 0xFFFF);
      break;
    default:
      break;
  }
}

void ScreenPutPixel(int x, int y, int colour) {
  const uint32_t c = static_cast<uint32_t>(PalGlobalEffectApply565(colour));
  if (!InClip(x, y)) return;
  TargetPixels t;
  if (!ScreenPixels(t)) return;
  unsigned char *p = t.pixels + static_cast<size_t>(y) * t.pitch + static_cast<size_t>(x) * t.bytes;
  switch (t.bytes) {
    case 1: *p = static_cast<unsigned char>(c); break;
    case 2: *reinterpret_cast<uint16_t *>(p) = static_cast<uint16_t>(c); break;
    case 4: *reinterpret_cast<uint32_t *>(p) = c & 0xFFFF; break;
    default: break;
  }
}

void ScreenInvertPixel(int x, int y) {
  if (!InClip(x, y)) return;
  TargetPixels t;
  if (!ScreenPixels16(t)) return;
  Row16(t, y)[x] ^= 0xFFFF;
}

void ScreenHLine(int x1, int x2, int y, int colour) { HRun(x1, x2, y, colour, Op::Set); }
void ScreenHLineAdd(int x1, int x2, int y, int colour) { HRun(x1, x2, y, colour, Op::Add); }
void ScreenHLineSub(int x1, int x2, int y, int colour) { HRun(x1, x2, y, colour, Op::Sub); }
void ScreenVLine(int y1, int y2, int x, int colour) { VRun(y1, y2, x, colour, Op::Set); }
void ScreenVLineAdd(int y1, int y2, int x, int colour) { VRun(y1, y2, x, colour, Op::Add); }
void ScreenVLineSub(int y1, int y2, int x, int colour) { VRun(y1, y2, x, colour, Op::Sub); }

void ScreenFillRect(int x1, int y1, int x2, int y2, int colour) { Fill(x1, y1, x2, y2, colour, Op::Set); }
void ScreenFillRectAdd(int x1, int y1, int x2, int y2, int colour) { Fill(x1, y1, x2, y2, colour, Op::Add); }
void ScreenFillRectHalfAdd(int x1, int y1, int x2, int y2, int colour) { Fill(x1, y1, x2, y2, colour, Op::HalfAdd); }
void ScreenFillRectSub(int x1, int y1, int x2, int y2, int colour) { Fill(x1, y1, x2, y2, colour, Op::Sub); }

void ScreenDrawRect(int x1, int y1, int x2, int y2, int colour) {
  TargetPixels t;
  if (!ScreenPixels(t)) return;
  const float l = static_cast<float>(x1), r = static_cast<float>(x2);
  const float tp = static_cast<float>(y1), b = static_cast<float>(y2);
  ScreenDrawLine(l, tp, l, b, colour);
  ScreenDrawLine(l, b, r, b, colour);
  ScreenDrawLine(r, b, r, tp, colour);
  ScreenDrawLine(r, tp, l, tp, colour);
}

void ScreenDrawRectAdd(int x1, int y1, int x2, int y2, int colour) {
  ScreenHLineAdd(x1, x2, y2, colour);
  ScreenHLineAdd(x1, x2, y1, colour);
  ScreenVLineAdd(y1, y2, x2, colour);
  ScreenVLineAdd(y1, y2, x1, colour);
}

// ============================================================================
// Lines
// ============================================================================

namespace {

// Plots one cell of a line walk; the walk may round a step past the clipped
// end, so cells outside the clip are dropped.
inline void LinePlot(const TargetPixels &t, int x, int y, uint16_t c) {
  if (InClip(x, y)) Row16(t, y)[x] = c;
}

void LineRaster(const TargetPixels &t, float xa, float ya, float xb, float yb, uint16_t c) {
  if (xb < xa) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const float dx = xb - xa;
  const float dy = yb - ya;
  const int xs = UtilTruncToInt(xa), ys = UtilTruncToInt(ya);
  const int xe = UtilTruncToInt(xb), ye = UtilTruncToInt(yb);
  if (xs == xe) {
    for (int y = std::min(ys, ye); y <= std::max(ys, ye); y++) LinePlot(t, xs, y, c);
    return;
  }
  if (ys == ye) {
    for (int x = xs; x <= xe; x++) LinePlot(t, x, ys, c);
    return;
  }
  int x = xs, y = ys;
  LinePlot(t, x, y, c);
  const float fx = xa - static_cast<float>(xs);
  const float fy = ya - static_cast<float>(ys);
  if (dy > 0.0f && dy <= dx) {
    int d = UtilTruncToInt(2.0f * (fy * dx - dy * fx) + 2.0f * dy - dx);
    for (int n = UtilTruncToInt(dx); n > 0; n--) {
      x++;
      if (d >= 0) {
        d = UtilTruncToInt(static_cast<float>(d) + 2.0f * dy - 2.0f * dx);
        y++;
      } else {
        d = UtilTruncToInt(static_cast<float>(d) + 2.0f * dy);
      }
      LinePlot(t, x, y, c);
    }
  } else if (dy > dx) {
    int d = UtilTruncToInt(2.0f * (fx * dy - dx * fy) + 2.0f * dx - dy);
    for (int n = UtilTruncToInt(dy); n > 0; n--) {
      y++;
      if (d >= 0) {
        d = UtilTruncToInt(static_cast<float>(d) + 2.0f * dx - 2.0f * dy);
        x++;
      } else {
        d = UtilTruncToInt(static_cast<float>(d) + 2.0f * dx);
      }
      LinePlot(t, x, y, c);
    }
  } else {
    const float a = -dy;
    if (a <= dx) {
      int d = UtilTruncToInt(2.0f * (-a * fx - fy * dx) + 2.0f * a - dx);
      for (int n = UtilTruncToInt(dx); n > 0; n--) {
        x++;
        if (d >= 0) {
          d = UtilTruncToInt(static_cast<float>(d) + 2.0f * a - 2.0f * dx);
          y--;
        } else {
          d = UtilTruncToInt(static_cast<float>(d) + 2.0f * a);
        }
        LinePlot(t, x, y, c);
      }
    } else {
      int d = UtilTruncToInt(2.0f * (a * fx + dx * fy) + 2.0f * dx - a);
      for (int n = UtilTruncToInt(a); n > 0; n--) {
        y--;
        if (d >= 0) {
          d = UtilTruncToInt(static_cast<float>(d) + 2.0f * dx - 2.0f * a);
          x++;
        } else {
          d = UtilTruncToInt(static_cast<float>(d) + 2.0f * dx);
        }
        LinePlot(t, x, y, c);
      }
    }
  }
}

int RegionCode(float x, float y) {
  const int ix = UtilTruncToInt(x), iy = UtilTruncToInt(y);
  int code = 0;
  if (ix < ScreenClipLeft)
    code = 1;
  else if (ix > ScreenClipRight)
    code = 2;
  if (iy < ScreenClipTop)
    code += 4;
  else if (iy > ScreenClipBottom)
    code += 8;
  return code;
}

void LineClipped(const TargetPixels &t, float x1, float y1, float x2, float y2, uint16_t c) {
  if (RegionCode(x1, y1) & RegionCode(x2, y2)) return;
  if (ScreenClipLeft > ScreenClipRight || ScreenClipTop > ScreenClipBottom) return;
  const float dx = x2 - x1, dy = y2 - y1;
  const float left = static_cast<float>(ScreenClipLeft), right = static_cast<float>(ScreenClipRight);
  const float top = static_cast<float>(ScreenClipTop), bottom = static_cast<float>(ScreenClipBottom);
  const float edgeT[4] = {(left - x1) / dx, (right - x1) / dx, (top - y1) / dy, (bottom - y1) / dy};
  const bool entering[4] = {dx > 0.0f, dx < 0.0f, dy > 0.0f, dy < 0.0f};
  float upper = 1.0f, lower = 0.0f;
  for (int e = 0; e < 4; e++) {
    const float te = edgeT[e];
    if (!(te >= 0.0f && te <= 1.0f)) continue;
    if (entering[e]) {
      if (te > lower) lower = te;
    } else if (te < upper) {
      upper = te;
    }
  }
  if (upper < lower) return;
  const float sx = std::clamp(x1 + lower * dx, left, right), sy = std::clamp(y1 + lower * dy, top, bottom);
  const float ex = std::clamp(x1 + upper * dx, left, right), ey = std::clamp(y1 + upper * dy, top, bottom);
  LineRaster(t, sx, sy, ex, ey, c);
}

}  // namespace

void ScreenDrawLine(float x1, float y1, float x2, float y2, int colour) {
  const int ix1 = UtilTruncToInt(x1), iy1 = UtilTruncToInt(y1);
  const int ix2 = UtilTruncToInt(x2), iy2 = UtilTruncToInt(y2);
  if (iy1 == iy2) {
    ScreenHLine(ix1, ix2, iy1, colour);
    return;
  }
  if (ix1 == ix2) {
    ScreenVLine(iy1, iy2, ix1, colour);
    return;
  }
  const uint16_t c = static_cast<uint16_t>(PalGlobalEffectApply565(colour));
  TargetPixels t;
  if (ScreenPixels16(t)) LineClipped(t, x1, y1, x2, y2, c);
}

// ============================================================================
// Presentation
// ============================================================================

static SDL_Surface *VideoZoomNearest(SDL_Surface *source, double zoomX, double zoomY) {
  return zoomSurface(source, zoomX, zoomY, SMOOTHING_OFF);
}

SDL_Surface *(*VideoZoomHook)(SDL_Surface *source, double zoomX, double zoomY) = VideoZoomNearest;

// The engine converts the frame into the window's format itself; SDL's blit
// takes only what it does not (an RGB565 window, which SDL copies; a paletted
// one; a scaled copy, which is 32-bit).
static void ScreenWriteToWindow(SDL_Surface *frame, int x, int y) {
  SDL_Rect at;
  at.x = static_cast<Sint16>(x);
  at.y = static_cast<Sint16>(y);
  at.w = 0;
  at.h = 0;
  if (!ScreenConvertBlit(frame, VideoSurface, at.x, at.y)) SDL_BlitSurface(frame, nullptr, VideoSurface, &at);
}

// ----------------------------------------------------------------------------
// Presenting what changed
// ----------------------------------------------------------------------------

// A frame of the window's own size is mostly what the last one was: the
// fighters move, the stage stands still until the camera does. The window
// keeps what it was given, so only the bands of rows that differ from the
// last frame shown are written and handed to SDL, each as the span of columns
// that changed in it; SDL then sends the window system only those. A frame
// that changed almost everywhere (a camera move) goes whole, and so does one
// frame a second, in case the window system lost part of the picture.
namespace {

constexpr int kDirtyBandRows = 16;
constexpr int kDirtyFullEvery = 60;           // presents between whole ones
constexpr int kDirtyWholeShare = 3;           // changed area above 1/3: whole
constexpr int kDirtyMaxBands = kScreenTargetMaxSide / kDirtyBandRows + 1;

struct ShownFrame {
  uint16_t *pixels = nullptr;  // the last frame shown, rows of `width`
  int width = 0, height = 0;
  const SDL_Surface *window = nullptr;  // the window surface it was shown on
  uint32_t masks[4] = {0, 0, 0, 0};     // that surface's channel masks and depth
  int untilWhole = 0;
  bool valid = false;
};
ShownFrame Shown;

bool SameFormat(const SDL_PixelFormat *f, const uint32_t *masks) {
  return f->Rmask == masks[0] && f->Gmask == masks[1] && f->Bmask == masks[2] && f->BitsPerPixel == masks[3];
}

#if defined(__SSE2__)
// Bit i set where byte i of the 16 bytes at a and b differs.
inline unsigned DiffBytes(const uint16_t *a, const uint16_t *b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
#endif

// The first and one past the last 4-pixel group of a row of n pixels that
// differ between a and b; first == last when none does. Most rows of a frame
// are as they were: one library comparison of the whole row settles those.
void RowChange(const uint16_t *a, const uint16_t *b, int n, int *first, int *last) {
  if (std::memcmp(a, b, static_cast<size_t>(n) * 2) == 0) {
    *first = *last = 0;
    return;
  }
  const int groups = n / 4;
  int lo = 0, hi = groups;
  auto group = [](const uint16_t *p, int i) {
    uint64_t v;
    std::memcpy(&v, p + 4 * i, sizeof v);
    return v;
  };
#if defined(__SSE2__)
  // Two groups at a time from each end, then the group inside the pair.
  for (; lo + 2 <= hi; lo += 2)
    if (const unsigned d = DiffBytes(a + 4 * lo, b + 4 * lo)) {
      lo += std::countr_zero(d) / 8;
      break;
    }
  for (; hi - 2 >= lo; hi -= 2)
    if (const unsigned d = DiffBytes(a + 4 * (hi - 2), b + 4 * (hi - 2))) {
      hi = hi - 2 + (31 - std::countl_zero(d)) / 8 + 1;
      break;
    }
#endif
  while (lo < hi && group(a, lo) == group(b, lo)) lo++;
  while (hi > lo && group(a, hi - 1) == group(b, hi - 1)) hi--;
  int from = lo * 4, to = hi * 4;
  // The last pixels of a row not a multiple of four.
  for (int x = groups * 4; x < n; x++)
    if (a[x] != b[x]) {
      if (from == to) from = x;
      to = x + 1;
    }
  *first = from;
  *last = to;
}

}  // namespace

void ScreenForgetShownFrame() { Shown.valid = false; }

// Compares the frame with the last one shown and keeps it as the one shown
// now. Returns how many bands of it changed, each in `bands` as the span of
// columns that changed in it, or -1 when the frame is to go whole: `whole`
// asks for that, and so does a frame that changed almost everywhere.
static int ScreenChangedBands(SDL_Surface *frame, bool whole, SDL_Rect *bands) {
  const int w = frame->w, h = frame->h;
  if (Shown.width != w || Shown.height != h || !Shown.pixels) {
    std::free(Shown.pixels);
    Shown = ShownFrame{};
    Shown.pixels = static_cast<uint16_t *>(std::malloc(static_cast<size_t>(w) * h * 2));
    if (!Shown.pixels) return -1;  // no memory for it: every frame goes whole
    Shown.width = w;
    Shown.height = h;
  }
  whole = whole || !Shown.valid || --Shown.untilWhole <= 0 || SDL_MUSTLOCK(frame);
  const unsigned char *src = static_cast<const unsigned char *>(frame->pixels);
  const auto row = [&](int y) { return reinterpret_cast<const uint16_t *>(src + static_cast<size_t>(y) * frame->pitch); };
  const auto keep = [&](int y, int x0, int x1) {
    std::memcpy(Shown.pixels + static_cast<size_t>(y) * w + x0, row(y) + x0, static_cast<size_t>(x1 - x0) * 2);
  };
  int count = 0;
  long area = 0;
  if (!whole) {
    for (int y0 = 0; y0 < h; y0 += kDirtyBandRows) {
      const int y1 = std::min(h, y0 + kDirtyBandRows);
      int from = w, to = 0;
      for (int y = y0; y < y1; y++) {
        int first, last;
        RowChange(row(y), Shown.pixels + static_cast<size_t>(y) * w, w, &first, &last);
        if (first < last) {
          from = std::min(from, first);
          to = std::max(to, last);
        }
      }
      if (from >= to) continue;
      bands[count].x = static_cast<Sint16>(from);
      bands[count].y = static_cast<Sint16>(y0);
      bands[count].w = static_cast<Uint16>(to - from);
      bands[count].h = static_cast<Uint16>(y1 - y0);
      area += static_cast<long>(to - from) * (y1 - y0);
      count++;
      if (area * kDirtyWholeShare > static_cast<long>(w) * h) break;  // it goes whole: no need to look further
    }
  }
  if (whole || area * kDirtyWholeShare > static_cast<long>(w) * h) {
    for (int y = 0; y < h; y++) keep(y, 0, w);
    Shown.untilWhole = kDirtyFullEvery;
    Shown.valid = true;
    return -1;
  }
  for (int i = 0; i < count; i++)
    for (int y = bands[i].y; y < bands[i].y + bands[i].h; y++) keep(y, bands[i].x, bands[i].x + bands[i].w);
  return count;
}

static SDL_Rect ScreenBands[kDirtyMaxBands];

// Shows a frame of the window's size at its top-left corner; true when done.
static bool ScreenPresentChanges(SDL_Surface *frame) {
  const bool sameWindow = Shown.valid && Shown.window == VideoSurface && SameFormat(VideoSurface->format, Shown.masks);
  const int count = ScreenChangedBands(frame, !sameWindow, ScreenBands);
  if (count < 0) {
    if (!Shown.valid) return false;  // nothing kept: presented whole, as any other frame
    ScreenWriteToWindow(frame, 0, 0);
    SDL_UpdateRect(VideoSurface, 0, 0, 0, 0);
    Shown.window = VideoSurface;
    const SDL_PixelFormat *f = VideoSurface->format;
    const uint32_t masks[4] = {f->Rmask, f->Gmask, f->Bmask, f->BitsPerPixel};
    std::memcpy(Shown.masks, masks, sizeof masks);
    return true;
  }
  if (count == 0) return true;  // the window shows this frame already
  // Each band written through the window's clip rectangle, which both the
  // engine's conversion and SDL's blit keep to.
  SDL_Rect clip;
  SDL_GetClipRect(VideoSurface, &clip);
  for (int i = 0; i < count; i++) {
    SDL_SetClipRect(VideoSurface, &ScreenBands[i]);
    ScreenWriteToWindow(frame, 0, 0);
  }
  SDL_SetClipRect(VideoSurface, &clip);
  SDL_UpdateRects(VideoSurface, count, ScreenBands);
  return true;
}

static void ScreenBlitToWindow(SDL_Surface *frame, int x, int y) {
  if (!VideoSurface) return;
  // Anything but a whole-window frame leaves the window holding something else.
  const SDL_PixelFormat *f = frame->format;
  const bool plain565 = f->BytesPerPixel == 2 && f->Rmask == kMaskR && f->Gmask == kMaskG && f->Bmask == kMaskB &&
                        !(frame->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA));
  // A paletted window is left out: its pixels depend on a palette that may change between frames.
  if (plain565 && !VideoSurface->format->palette && x == 0 && y == 0 && frame->w == VideoSurface->w &&
      frame->h == VideoSurface->h && ScreenPresentChanges(frame))
    return;
  Shown.valid = false;
  ScreenWriteToWindow(frame, x, y);
  SDL_UpdateRect(VideoSurface, 0, 0, 0, 0);
}

const char *ScreenPresentPath() {
  if (VideoRenderMode == kVideoRenderOpenGl) return VideoGlPresentPath();
  if (!VideoSurface) return "no window";
  if (ScreenConvertSupports(VideoSurface->format))
    return "window surface written by the engine's conversion, only the bands that changed";
  return VideoSurface->format->palette ? "window surface written by SDL's blit (paletted)"
                                       : "window surface written by SDL's blit, only the bands that changed";
}

// Every present in OpenGL mode shows the frame, whatever the blit mode.
static void ScreenSwapIfOpenGl() {
  if (VideoRenderMode == kVideoRenderOpenGl) VideoGlShow();
}

static void ScreenPresentOnce(SDL_Surface *frame, int x, int y) {
  if (VideoRenderMode == kVideoRenderOpenGl) {
    // The screen texture keeps the last frame shown: only what changed is uploaded.
    Shown.window = nullptr;
    VideoGlPresentChanges(frame, ScreenBands, ScreenChangedBands(frame, false, ScreenBands));
  } else
    ScreenBlitToWindow(frame, x, y);
}

void ScreenPresentAt(SprArchive *target, int x, int y) {
  SDL_Surface *frame = ScreenTargetSurface(target, 0);
  if (!frame) return;
  ScreenPresentOnce(frame, x, y);
  ScreenSwapIfOpenGl();
}

void ScreenPresent(SprArchive *target) {
  SDL_Surface *frame = ScreenTargetSurface(target, 0);
  if (!frame) return;
  // The OpenGL quad always covers the window and does the scaling itself.
  if (VideoRenderMode == kVideoRenderOpenGl || (frame->w == VideoWidth && frame->h == VideoHeight)) {
    ScreenPresentOnce(frame, 0, 0);
    ScreenSwapIfOpenGl();
    return;
  }
  SDL_Surface *scaled = VideoZoomHook ? VideoZoomHook(frame, static_cast<double>(VideoWidth) / frame->w,
                                                      static_cast<double>(VideoHeight) / frame->h)
                                      : nullptr;
  if (scaled) {
    ScreenBlitToWindow(scaled, 0, 0);
    SDL_FreeSurface(scaled);
    return;
  }
  // No scaled copy: show the frame unscaled in the middle of the window.
  ScreenBlitToWindow(frame, (VideoWidth - frame->w) / 2, (VideoHeight - frame->h) / 2);
}
