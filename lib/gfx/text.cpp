// Text drawing and measuring: lines, pieces and glyph placement of bitmap
// fonts (glyphs coloured through palette banks) and TrueType lines rendered
// by SDL_ttf and enlarged with SDL_gfx.
#include "lib/gfx/gfx.h"

#include <SDL.h>
#include <SDL_rotozoom.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int FontWrapMode = kFontWrapNone;

namespace {

constexpr int kTabCells = 4;
constexpr size_t kTtfMeasureMax = 4095;

// Bytes of text up to its terminator, at most limit (-1: no limit).
size_t BoundedLength(const char *text, int limit) {
  return limit < 0 ? strlen(text) : strnlen(text, (size_t)limit);
}

int CellOf(const Font *font) { return UtilClampToInt((long long)font->cellWidth + font->spacingX); }

int GlyphSlot(const Font *font, int character) {
  if (character <= 0 || character >= 128 || !font->glyphs || !font->glyphs->images) return -1;
  return TableFind(font->glyphs->images, 0, character);
}

int TtfWidth(Font *font, const char *text, size_t length) {
  if (!font->ttf || length == 0) return 0;
  std::string copy(text, length < kTtfMeasureMax ? length : kTtfMeasureMax);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font->ttf, copy.c_str(), &w, &h) != 0) return 0;
  return w;
}

// FontTextWidth over the first length bytes of text.
int TextWidthN(Font *font, const char *text, size_t length) {
  if (!font || !text) return 0;
  long long widest = 0;
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && text[end] != '\n') ++end;
    long long w = 0;
    if (font->kind == kFontTrueType) {
      // Without the newline that ends it: SDL_ttf would measure a missing
      // glyph's box for it, which is never drawn.
      w = TtfWidth(font, text + start, end - start);
    } else {
      for (size_t i = start; i < end; ++i) {
        w += (long long)FontCharWidth(font, (unsigned char)text[i]) + font->spacingX;
      }
    }
    if (w > widest) widest = w;
    start = end + 1;
  }
  if (font->kind != kFontTrueType && widest > 0) widest -= font->spacingX;
  return UtilClampToInt(widest);
}

int WrapBreakBitmap(const char *text, size_t length, Font *font, int width, int wordMode) {
  long long cell = CellOf(font);
  long long w = 0;
  size_t n = 0;
  size_t i = 0;
  for (; i < length; ++i) {
    int c = (unsigned char)text[i];
    if (c == '\n') return (int)(n + 1);
    if (c == '\t') {
      if (cell > 0) w = ((w / cell) / kTabCells + 1) * kTabCells * cell;
    } else {
      w += FontCharWidth(font, c);
    }
    if (w > width) break;
    w += font->spacingX;
    ++n;
  }
  if (i >= length || !wordMode) return (int)n;
  if (StrIsSpace((unsigned char)text[i])) return (int)(n + 1);
  for (size_t j = n; j > 0; --j) {
    int c = (unsigned char)text[j - 1];
    if (StrIsSpace(c) || c == '-') return (int)j;
  }
  return (int)n;
}

int WrapBreakTtf(Font *font, const char *text, size_t length, int width, int wordMode) {
  if (length == 0) return 0;
  size_t lineLength = 0;
  while (lineLength < length && text[lineLength] != '\n') ++lineLength;
  size_t lastFit = 0;
  size_t lastBreak = 0;
  for (size_t i = 1; i <= lineLength; ++i) {
    if (i < lineLength && ((unsigned char)text[i] & 0xC0) == 0x80) continue;
    if (TtfWidth(font, text, i) > width) break;
    lastFit = i;
    int before = (unsigned char)text[i - 1];
    if (StrIsSpace(before) || before == '-' || i == lineLength) lastBreak = i;
  }
  size_t piece = wordMode && lastBreak ? lastBreak : lastFit;
  if (piece < length && text[piece] == '\n') ++piece;
  return (int)piece;
}

int WrapBreakN(const char *text, size_t length, Font *font, int width, int wordMode) {
  if (font->kind == kFontTrueType) return WrapBreakTtf(font, text, length, width, wordMode);
  return WrapBreakBitmap(text, length, font, width, wordMode);
}

}  // namespace

// A bank's colours under one text colour: a record of its own over the bank's
// colours, so that text changing colour from line to line builds each table
// once, and again only when the screen-wide effect changes (the blitter
// rebuilds a record whose stamp is behind). The bank's own record is left as
// it is. colours null: unused.
struct FontTextPal {
  const PalColour *colours;
  int32_t colourCount;
  int32_t bank;  // the bank's slot in the glyphs' palettes
  int32_t r, g, b;
  uint64_t lastUse;
  PalRecord pal;
};

namespace {

// Tables kept per font: the fight screen and the menus draw a font in a
// handful of colours. A new one replaces the one drawn longest ago.
constexpr int kFontTextPals = 8;
uint64_t TextPalClock = 0;

// The table for text of colour (r, g, b) in the bank, brought up to date;
// null when it cannot be made.
PalRecord *TextPal(Font *font, int bankSlot, const PalRecord *bank, int r, int g, int b) {
  if (!bank || !bank->colours) return nullptr;
  if (!font->textPals) {
    font->textPals = static_cast<FontTextPal *>(UtilCalloc(kFontTextPals, sizeof(FontTextPal)));
    if (!font->textPals) return nullptr;
  }
  FontTextPal *entry = nullptr;
  FontTextPal *oldest = font->textPals;
  for (int i = 0; i < kFontTextPals && !entry; ++i) {
    FontTextPal &e = font->textPals[i];
    if (e.colours == bank->colours && e.colourCount == bank->colourCount && e.bank == bankSlot && e.r == r &&
        e.g == g && e.b == b)
      entry = &e;
    else if (e.lastUse < oldest->lastUse)
      oldest = &e;
  }
  if (!entry) {
    entry = oldest;
    entry->colours = nullptr;
    if (!PalInit(&entry->pal, bank->colourCount, const_cast<PalColour *>(bank->colours), 0)) return nullptr;
    PalScaleMul(&entry->pal, r == 255 ? 256 : r, g == 255 ? 256 : g, b == 255 ? 256 : b);
    entry->colours = bank->colours;
    entry->colourCount = bank->colourCount;
    entry->bank = bankSlot;
    entry->r = r;
    entry->g = g;
    entry->b = b;
  }
  entry->lastUse = ++TextPalClock;
  PalRefresh(&entry->pal);
  return &entry->pal;
}

void DrawTextN(const char *text, int length, Font *font, float x, float y, float xScale, float yScale, int align,
               int bank, int r, int g, int b) {
  if (FontWrapMode == kFontWrapNone) {
    FontDrawLines(text, length, font, x, y, xScale, yScale, align, bank, r, g, b);
    return;
  }
  // The available width is divided by the scale: a scale of 0 or less (or
  // not a number) draws nothing, as the line drawing does.
  if (!font || !text || !(xScale > 0.0f) || !(yScale > 0.0f)) return;
  int wordMode = FontWrapMode == kFontWrapWords;
  float lineHeight = (float)((long long)font->cellHeight + font->spacingY) * yScale;
  size_t remaining = BoundedLength(text, length);
  while (remaining > 0) {
    int width = UtilTruncToInt(((float)ScreenClipRight - x + 1.0f) / xScale);
    size_t n = (size_t)WrapBreakN(text, remaining, font, width, wordMode);
    if (n == 0) n = 1;
    if (n > remaining) n = remaining;
    size_t count = n;
    if (wordMode && StrIsSpace((unsigned char)text[n - 1])) count = n - 1;
    FontDrawLines(text, (int)count, font, x, y, xScale, yScale, align, bank, r, g, b);
    text += n;
    remaining -= n;
    y += lineHeight;
  }
}

}  // namespace

void (*FontDrawTextHook)(const char *text, Font *font, float x, float y, float xScale, float yScale, int align,
                         int bank, int r, int g, int b) = nullptr;

void FontDrawText(const char *text, Font *font, float x, float y, float xScale, float yScale, int align, int bank,
                  int r, int g, int b) {
  if (FontDrawTextHook) {
    FontDrawTextHook(text, font, x, y, xScale, yScale, align, bank, r, g, b);
    return;
  }
  DrawTextN(text, -1, font, x, y, xScale, yScale, align, bank, r, g, b);
}

void FontDrawTextAt(const char *text, Font *font, int x, int y, int bank, int r, int g, int b) {
  FontDrawText(text, font, (float)x, (float)y, 1.0f, 1.0f, kFontAlignLeft, bank, r, g, b);
}

void FontDrawTextRight(const char *text, Font *font, int x, int y, int r, int g, int b) {
  FontDrawText(text, font, (float)x, (float)y, 1.0f, 1.0f, kFontAlignRight, 0, r, g, b);
}

void FontDrawTextEx(const char *text, Font *font, float x, float y, float xScale, float yScale, int align, int bank,
                    int r, int g, int b) {
  FontDrawText(text, font, x, y, xScale, yScale, align, bank, r, g, b);
}

void FontDrawTextExN(const char *text, int length, Font *font, float x, float y, float xScale, float yScale,
                     int align, int bank, int r, int g, int b) {
  DrawTextN(text, length, font, x, y, xScale, yScale, align, bank, r, g, b);
}

void FontPrintf(Font *font, int x, int y, int bank, int r, int g, int b, const char *format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  FontDrawText(text, font, (float)x, (float)y, 1.0f, 1.0f, kFontAlignLeft, bank, r, g, b);
}

void FontDrawLines(const char *text, int length, Font *font, float x, float y, float xScale, float yScale, int align,
                   int bank, int r, int g, int b) {
  if (!font || !text || !(xScale > 0.0f) || !(yScale > 0.0f) || !*text) return;
  size_t total = BoundedLength(text, length);
  float lineHeight = (float)((long long)font->cellHeight + font->spacingY) * yScale;
  float lineY = y;
  size_t start = 0;
  while (start < total) {
    if ((float)ScreenClipBottom < lineY - (float)font->cellHeight * yScale + 1.0f) break;
    size_t end = start;
    while (end < total && text[end] != '\n') ++end;
    if (end > start) {
      float left = x;
      if (align == kFontAlignCentre || align == kFontAlignRight) {
        float w = (float)TextWidthN(font, text + start, end - start) * xScale;
        left = align == kFontAlignCentre ? x - w / 2.0f : x - w + 1.0f;
      }
      FontDrawLine(font, text + start, (int)(end - start), left, lineY, xScale, yScale, bank, r, g, b);
    }
    lineY += lineHeight;
    start = end + 1;
  }
}

void FontDrawLine(Font *font, const char *text, int length, float x, float y, float xScale, float yScale, int bank,
                  int r, int g, int b) {
  if (!font || !text) return;
  if (font->kind == kFontTrueType) {
    FontDrawLineTtf(font, text, length, x, y, xScale, yScale, r, g, b);
    return;
  }
  SprArchive *glyphs = font->glyphs;
  if (!glyphs || !glyphs->palettes) return;
  int palSlot = TableFind(glyphs->palettes, 0, bank);
  if (palSlot < 0) palSlot = TableFind(glyphs->palettes, 0, 0);
  if (palSlot < 0) return;
  PalRecord *pal = TextPal(font, palSlot, static_cast<const PalRecord *>(TableItem(glyphs->palettes, palSlot)), r,
                           g, b);
  if (!pal) return;

  float pen = x + (float)font->offsetX * xScale;
  float top = y + (float)((long long)font->offsetY - font->cellHeight) * yScale + 1.0f;
  if ((float)ScreenClipRight < pen || (float)ScreenClipBottom < top) return;
  float lineStart = pen;
  float cellStep = (float)CellOf(font) * xScale;
  float tabStop = (float)kTabCells * cellStep;
  size_t count = BoundedLength(text, length);
  // The glyphs draw through the text colour's table for the whole line.
  PalRecord *kept = glyphs->palOverride;
  glyphs->palOverride = pal;
  for (size_t i = 0; i < count; ++i) {
    int c = (unsigned char)text[i];
    if (c == '\n') break;
    if (c == '\t') {
      if (tabStop > 0.0f) pen = lineStart + (std::floor((pen - lineStart) / tabStop) + 1.0f) * tabStop;
    } else if (c == '\r') {
    } else if (c == ' ') {
      pen += cellStep;
    } else {
      int slot = GlyphSlot(font, c);
      if (slot >= 0) {
        const SprImage *glyph = static_cast<const SprImage *>(TableItem(glyphs->images, slot));
        float advance = (float)((long long)glyph->width + font->spacingX) * xScale;
        BlitDrawNormalScale(glyphs, slot, pen, top, xScale, yScale);
        pen += advance;
      } else {
        pen += cellStep;
      }
    }
  }
  glyphs->palOverride = kept;
}

namespace {

// The line as the 16-bit characters the library renders: UTF-8 decoded, a
// character beyond 16 bits or a broken sequence shown as U+FFFD, and the two
// byte-order marks left out (the library would turn the byte order of the
// rest of the line around at them).
std::vector<Uint16> TtfLineCharacters(const std::string &line) {
  std::vector<Uint16> out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(line.c_str());
  while (*p) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) c = 0xFFFD;
    else if (more) c &= 0x3Fu >> more;
    for (; more > 0; --more) {
      if ((*p & 0xC0) != 0x80) {
        c = 0xFFFD;
        break;
      }
      c = c << 6 | (*p++ & 0x3Fu);
    }
    if (c > 0xFFFF) c = 0xFFFD;
    if (c == 0xFEFF || c == 0xFFFE) continue;
    out.push_back((Uint16)c);
  }
  out.push_back(0);
  return out;
}

// The library lays a line out in a surface as wide as it measures the line,
// shifting the line right only for a first glyph that reaches left of the
// pen. A later glyph reaching left of the line's start, or one reaching past
// the measured width (a font with absurd side bearings), is written outside
// that surface. Such a line is not drawn.
bool TtfLineStaysInItsSurface(TTF_Font *ttf, const std::vector<Uint16> &text) {
  int width = 0, height = 0;
  if (TTF_SizeUNICODE(ttf, text.data(), &width, &height) != 0 || width <= 0) return false;
  long long pen = 0;
  for (size_t i = 0; text[i]; ++i) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics(ttf, text[i], &minX, &maxX, &minY, &maxY, &advance) != 0) return false;
    if (i == 0 && minX < 0) pen = -minX;
    if (pen + minX < 0 || pen + maxX > width) return false;
    pen += advance;
  }
  return true;
}

// Cuts the line after the characters that can start within visible target
// pixels of its left edge: the rest could only widen the surface the library
// renders (a long line, or a font of huge advances, asks for gigabytes). The
// pen here leaves out kerning, so twice the visible width and two line
// heights are kept, which no kerning closes.
void TtfLineCutToVisible(TTF_Font *ttf, std::vector<Uint16> &text, double visible) {
  const double keep = 2.0 * visible + 2.0 * (double)TTF_FontHeight(ttf);
  long long pen = 0;
  for (size_t i = 0; text[i]; ++i) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics(ttf, text[i], &minX, &maxX, &minY, &maxY, &advance) != 0) return;
    if (i == 0 && minX < 0) pen = -minX;
    if ((double)(pen + std::min(minX, 0)) >= keep) {
      text.resize(i);
      text.push_back(0);
      return;
    }
    pen += advance;
  }
}

// The most pixels a rendered line (and its scaled copy) may have: far more
// than any screen shows, far less than memory holds.
constexpr long long kTtfLinePixelsMax = 1LL << 24;

bool TtfSurfaceFits(double width, double height) {
  return width > 0.0 && height > 0.0 && width <= INT16_MAX && height <= INT16_MAX &&
         width * height <= (double)kTtfLinePixelsMax;
}

}  // namespace

void (*FontTtfLineRenderedForTests)(const SDL_Surface *rendered) = nullptr;

void FontDrawLineTtf(Font *font, const char *text, int length, float x, float y, float xScale, float yScale, int r,
                     int g, int b) {
  if (!font || !font->ttf || !text) return;
  size_t count = BoundedLength(text, length);
  size_t end = 0;
  while (end < count && text[end] != '\n') ++end;
  if (end == 0) return;
  std::string line(text, end);

  auto clamp = [](int v) { return (uint8_t)(v > 255 ? 255 : v < 0 ? 0 : v); };
  PalColour wanted{clamp(r), clamp(g), clamp(b), 0};
  PalColour shown = wanted;
  if (PalGlobal) PalGlobalEffectApplyRGB(&wanted, &shown);
  SDL_Color colour{shown.r, shown.g, shown.b, 0};

  SDL_Surface *target = ScreenCurTarget ? ScreenTargetSurface(ScreenCurTarget, 0) : nullptr;
  if (!target) return;
  int destX = UtilTruncToInt(x + (float)font->offsetX * xScale);
  int destY = UtilTruncToInt(y + (float)((long long)font->offsetY - TTF_FontAscent(font->ttf)) * yScale);
  // SDL rectangles hold 16-bit positions; a line placed beyond them is not drawn.
  if (destX < INT16_MIN || destX > INT16_MAX || destY < INT16_MIN || destY > INT16_MAX) return;

  // A font whose lines have no height (inverted metrics) has nothing to draw,
  // and the library writes past the surfaces it renders for it.
  if (TTF_FontHeight(font->ttf) <= 0) return;
  std::vector<Uint16> characters = TtfLineCharacters(line);
  // Only what lies within the target can be seen: a line starting past its
  // right or bottom edge draws nothing, a long one only its visible start.
  if (xScale > 0.0f && std::isfinite(xScale)) {
    if (destX >= target->w) return;
    TtfLineCutToVisible(font->ttf, characters, ((double)target->w - destX) / (double)xScale);
  }
  if (yScale > 0.0f && destY >= target->h) return;
  if (!TtfLineStaysInItsSurface(font->ttf, characters)) return;
  int lineWidth = 0, lineHeight = 0;
  if (TTF_SizeUNICODE(font->ttf, characters.data(), &lineWidth, &lineHeight) != 0) return;
  lineHeight = std::max(lineHeight, TTF_FontHeight(font->ttf));
  if (!TtfSurfaceFits(lineWidth, lineHeight) ||
      !TtfSurfaceFits(std::fabs((double)lineWidth * xScale), std::fabs((double)lineHeight * yScale)))
    return;
  SDL_Surface *rendered = font->blend == 0 ? TTF_RenderUNICODE_Solid(font->ttf, characters.data(), colour)
                                           : TTF_RenderUNICODE_Blended(font->ttf, characters.data(), colour);
  if (!rendered || rendered->w <= 0 || rendered->h <= 0 || !rendered->pixels) {
    SDL_FreeSurface(rendered);
    return;
  }
  if (FontTtfLineRenderedForTests) FontTtfLineRenderedForTests(rendered);
  SDL_Surface *shownSurface = rendered;
  if (xScale != 1.0f || yScale != 1.0f) {
    shownSurface = zoomSurface(rendered, (double)xScale, (double)yScale, SMOOTHING_OFF);
  }
  if (shownSurface) {
    SDL_Rect dest{(Sint16)destX, (Sint16)destY, 0, 0};
    SDL_UpperBlit(shownSurface, nullptr, target, &dest);
    if (shownSurface != rendered) SDL_FreeSurface(shownSurface);
  }
  SDL_FreeSurface(rendered);
}

int FontCharWidth(Font *font, int character) {
  if (!font) return 0;
  if (character == ' ') return font->cellWidth;
  int slot = GlyphSlot(font, character);
  if (slot < 0) return 0;
  return static_cast<const SprImage *>(TableItem(font->glyphs->images, slot))->width;
}

int FontTextWidth(Font *font, const char *text) {
  if (!text) return 0;
  return TextWidthN(font, text, strlen(text));
}

int FontWrapBreak(const char *text, Font *font, int width, int wordMode) {
  if (!text || !font) return 0;
  return WrapBreakN(text, strlen(text), font, width, wordMode);
}

int FontWrapBreakTtf(Font *font, const char *text, int width, int wordMode) {
  if (!text || !font) return 0;
  return WrapBreakTtf(font, text, strlen(text), width, wordMode);
}

char *FontCopyLine(const char *text, int *length) {
  if (!text) return nullptr;
  const char *newline = strchr(text, '\n');
  if (!newline) return nullptr;
  size_t n = (size_t)(newline - text);
  char *copy = static_cast<char *>(UtilCalloc(n + 1, 1));
  if (!copy) return nullptr;
  memcpy(copy, text, n);
  if (length) *length = (int)n;
  return copy;
}
