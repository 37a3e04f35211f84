// Fonts: the binary bitmap form (a PCX picture of all glyphs with a small
// definition text), the "fnt v2" text form over a sprite archive or a
// TrueType file, and the numbered font list of a definition group.
#include "lib/gfx/gfx.h"
#include "platform/platform.h"

#include <SDL_ttf.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

// Second place to look for a TrueType file, tried after the path beside the font definition fails
// to open. Null skips this step.
const char *FontTtfFallbackDir = nullptr;
// Nonzero lets ReadV2 ask the platform for the font as its last resort, after the definition's own
// folder and the fallback folder.
int FontTtfSystemFonts = 1;

namespace {

constexpr int kFontHeaderSize = 64;
constexpr uint32_t kFontVersion = 256;
// Exclusive upper bound of the character codes and the length of the column and width tables, so a
// code must be checked against it before it indexes either one.
constexpr int kMapCodes = 128;

// Starts from zeroed memory, so a font abandoned halfway holds null pointers for whatever was not
// loaded yet. A definition that names no type stays a bitmap font of variable width.
Font *FontCreate() {
  Font *font = static_cast<Font *>(UtilCalloc(1, sizeof(Font)));
  if (font) {
    font->kind = kFontBitmap;
    font->variableWidth = 1;
  }
  return font;
}

struct TextCloser {
  void operator()(TxtParse *text) const { TxtParseFree(text); }
};
using TextPtr = std::unique_ptr<TxtParse, TextCloser>;

// Lets the readers return early at any step: the partly built font goes through FontFree unless
// release() hands it to the caller.
struct FontCloser {
  void operator()(Font *font) const { FontFree(font); }
};
using FontPtr = std::unique_ptr<Font, FontCloser>;

// The standard formatted scan of one "%i": blanks, a sign, then 0x for
// hexadecimal, 0 for octal, else decimal. Values beyond int saturate.
int ScanInt(const char **cursor, int *out) {
  const char *p = *cursor;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v') ++p;
  char *end = nullptr;
  long value = strtol(p, &end, 0);
  if (end == p) return 0;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  *out = (int)value;
  *cursor = end;
  return 1;
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One [Map] line into the column and width tables; runningX advances by the
// glyph's width. Lines for codes outside 0..127 are ignored.
void MapLine(const char *line, int cellWidth, int *runningX, int *column, int *width) {
  int code;
  const char *values;
  if (line[0] == '0' && line[1] == 'x' && HexDigit((unsigned char)line[2]) >= 0) {
    const char *p = line + 2;
    long long value = 0;
    for (int digit; (digit = HexDigit((unsigned char)*p)) >= 0; ++p) {
      // Stops growing once the value is past 128, so a long run of digits cannot overflow while
      // the loop still consumes every digit.
      if (value <= kMapCodes) value = value * 16 + digit;
    }
    while (*p == ' ' || *p == '\t') ++p;
    code = value < kMapCodes ? (int)value : -1;
    values = p;
  } else {
    code = (unsigned char)line[0];
    // The values start at the line's third character; a line of one
    // character has none (its terminator is followed by the next line).
    values = line[1] ? line + 2 : line + 1;
  }
  if (code < 0 || code >= kMapCodes) return;
  int x = *runningX;
  int w = cellWidth;
  if (ScanInt(&values, &x)) {
    while (*values == ' ' || *values == '\t') ++values;
    ScanInt(&values, &w);
  }
  column[code] = x;
  width[code] = w;
  // Advances from the previous running position even when the line gave its own x. The sum is
  // taken in 64 bits and clamped, since both terms come from the file.
  long long next = (long long)*runningX + w;
  *runningX = next > INT_MAX ? INT_MAX : next < INT_MIN ? INT_MIN : (int)next;
}

// Splits the picture's palette into colour banks of colors (rounded up to a
// power of two) entries taken from the palette's end, and moves the glyph
// pixels into the bank's range. 1, or 0 when out of memory.
int MakeBanks(Font *font, SprImage *picture, int colors) {
  int bankSize = 1;
  while (bankSize < colors) bankSize <<= 1;
  SprArchive *glyphs = font->glyphs;
  int fullSlot = TableFind(glyphs->palettes, 0, 0);
  if (fullSlot < 0) return 0;
  // Copies the record before the table entry is removed. From the removal until the palette is
  // added again, this function owns full.colours and must free it on failure.
  PalRecord full = *static_cast<PalRecord *>(TableItem(glyphs->palettes, fullSlot));
  if (!full.colours || full.colourCount < 256) return 0;
  TableRemove(glyphs->palettes, fullSlot);
  int ok = 1;
  for (int i = 0; ok && (i + 1) * bankSize <= 256; ++i) {
    PalRecord bank;
    if (!PalInit(&bank, bankSize, full.colours + (256 - (i + 1) * bankSize), 1)) {
      ok = 0;
    } else if (!SprArchiveAddPal(glyphs, &bank, 0, i)) {
      free(bank.colours);
      ok = 0;
    }
  }
  if (!ok || !SprArchiveAddPal(glyphs, &full, 0, 256 / bankSize)) {
    free(full.colours);
    return 0;
  }
  unsigned char *pixels = static_cast<unsigned char *>(picture->data);
  size_t count = (size_t)picture->width * (size_t)picture->height;
  if (picture->dataLength >= 0 && count > (size_t)picture->dataLength) count = (size_t)picture->dataLength;
  for (size_t i = 0; i < count; ++i) {
    int p = pixels[i];
    // For a bank of 16, pixel 241 becomes 1 and 255 becomes 15. Pixels below 240 lie outside the
    // bank and become 0, and 0 stays 0.
    if (p != 0) pixels[i] = (unsigned char)(p >= 256 - bankSize ? p + bankSize - 256 : 0);
  }
  picture->colourCount = bankSize;
  // The old slot referred to the palette as it was before the table was rearranged, so it is
  // cleared and the picture is bound again to item 0, now the first bank.
  picture->palSlot = -1;
  SprImageSetPal(glyphs, 0, 0, picture);
  return 1;
}

// The library reads the face through a stream we open: it never sees the
// file name, which content writes and the library would format.
int OpenTtf(Font *font, const char *path) {
  SDL_RWops *stream = PlatformFileOpenRW(path);
  // The 1 passes ownership of the stream to SDL_ttf, which closes it even when opening fails. The
  // cell height serves as the point size, so it must be final before this call.
  font->ttf = stream ? TTF_OpenFontRW(stream, 1, font->cellHeight) : nullptr;
  return font->ttf != nullptr;
}

}  // namespace

// Copies a vertical strip into tightly packed rows: the source steps by the full picture width,
// the destination by the strip width. Nothing is checked here, so the caller must keep first +
// width within the picture and supply width * height pixels of room.
void FontCopyColumns(const SprImage *image, unsigned char *dest, int first, int width) {
  size_t bytesPerPixel = (size_t)(image->bitsPerPixel + 7) / 8;
  size_t rowBytes = (size_t)image->width * bytesPerPixel;
  size_t copyBytes = (size_t)width * bytesPerPixel;
  const unsigned char *src = static_cast<const unsigned char *>(image->data) + (size_t)first * bytesPerPixel;
  for (int row = 0; row < image->height; ++row) {
    memcpy(dest, src, copyBytes);
    dest += copyBytes;
    src += rowBytes;
  }
}

// Cuts the picture at item 0 into one image per mapped code, stored in the same archive under the
// code as item number. Returns 0 on failure, leaving glyphs already added in the archive for
// FontFree to release.
int FontCutGlyphs(Font *font, const int *mapColumn, const int *mapWidth) {
  SprArchive *glyphs = font->glyphs;
  const SprImage *found = SprArchiveFindImage(glyphs, 0, 0);
  if (!found || found->storageKind != kSprRaw || !found->data || found->width <= 0 || found->height <= 0) return 0;
  // A copy: the images table moves when it grows. The pixels stay put.
  const SprImage pictureCopy = *found;
  const SprImage *picture = &pictureCopy;
  size_t bytesPerPixel = (size_t)(picture->bitsPerPixel + 7) / 8;
  // Code 0 is skipped because item 0 is the picture itself.
  for (int code = 1; code < kMapCodes; ++code) {
    if (mapWidth[code] <= 0) continue;
    // Keep only the columns that lie inside the picture.
    long long first = mapColumn[code];
    // Computed in 64 bits, as column plus width may exceed int. Column -3 with width 8 is clipped
    // to columns 0 to 4, giving a glyph 5 wide.
    long long last = first + mapWidth[code];
    if (first < 0) first = 0;
    if (last > picture->width) last = picture->width;
    if (last <= first) continue;
    SprImage glyph{};
    glyph.width = (int)(last - first);
    glyph.height = picture->height;
    glyph.bitsPerPixel = picture->bitsPerPixel;
    glyph.colourCount = picture->colourCount;
    glyph.storageKind = kSprRaw;
    glyph.palSlot = -1;
    size_t length = (size_t)glyph.width * (size_t)glyph.height * bytesPerPixel;
    if (length > INT32_MAX) return 0;
    glyph.data = UtilCalloc(length, 1);
    if (!glyph.data) return 0;
    glyph.ownsData = 1;
    glyph.dataLength = (int32_t)length;
    FontCopyColumns(picture, static_cast<unsigned char *>(glyph.data), (int)first, glyph.width);
    if (!SprImageBuildRows(&glyph)) {
      SprImageRelease(&glyph);
      return 0;
    }
    SprImageSetPal(glyphs, 0, 0, &glyph);
    // The archive takes over the pixels when the add succeeds; until then each failure path has to
    // release the glyph here.
    if (!SprArchiveAddImage(glyphs, &glyph, 0, code)) {
      SprImageRelease(&glyph);
      return 0;
    }
  }
  return 1;
}

// Expects the stream just past the header. Offsets in the header count from the start of the font,
// not of the stream, so a font embedded in a larger file works. Success puts the stream back just
// past the header; after a failure its position is unspecified.
Font *FontReadBinary(KFstream *stream, const unsigned char *header) {
  long afterHeader = KFstreamTell(stream);
  long long start = (long long)afterHeader - kFontHeaderSize;
  if (afterHeader < kFontHeaderSize) return nullptr;
  FontPtr font(FontCreate());
  if (!font) return nullptr;

  if (!KFstreamSeekTo(stream, start + LeU32(header + 16))) return nullptr;
  font->glyphs = SprArchiveFromPcx(stream);
  if (!font->glyphs) return nullptr;
  SprImage *picture = SprArchiveFindImage(font->glyphs, 0, 0);
  if (!picture || picture->bitsPerPixel != 8 || picture->storageKind != kSprRaw || !picture->data) return nullptr;

  if (!KFstreamSeekTo(stream, start + LeU32(header + 24))) return nullptr;
  TextPtr text(TxtParseRead(stream, kTxtParsePlain));
  if (!text) return nullptr;
  if (TxtParseFindGroup(text.get(), "Def") < 0) return nullptr;
  int colors = 0;
  int offsetY = 0;
  TxtParseGetFormat(text.get(), "size", "%i,%i", &font->cellWidth, &font->cellHeight);
  TxtParseGetFormat(text.get(), "spacing", "%i,%i", &font->spacingX, &font->spacingY);
  TxtParseGetInt(text.get(), "colors", &colors);
  TxtParseGetFormat(text.get(), "offset", "%i,%i", &font->offsetX, &offsetY);
  // The vertical offset is stored negated, so 3 in the file becomes -3, whereas the text form
  // keeps its sign. INT_MIN has no positive counterpart and becomes INT_MAX.
  font->offsetY = offsetY == INT_MIN ? INT_MAX : -offsetY;
  const char *type = TxtParseGetValue(text.get(), "type");
  if (type && (type[0] == 'f' || type[0] == 'F')) font->variableWidth = 0;

  if (TxtParseFindGroup(text.get(), "Map") < 0) return nullptr;
  int column[kMapCodes] = {};
  int width[kMapCodes] = {};
  int runningX = 0;
  for (const char *line = TxtParseFirstLine(text.get()); line; line = TxtParseNextLine(text.get())) {
    MapLine(line, font->cellWidth, &runningX, column, width);
  }
  // Set after the map is read, so the space is one cell wide whatever width its own line gave.
  width[(int)' '] = font->cellWidth;

  // A bank of more than 256 colours, or of none, has no meaning.
  if (font->cellWidth == 0 || font->cellHeight == 0 || colors <= 0 || colors > 256) return nullptr;
  // Must run before the cutting, because glyphs copy the picture's pixels and colour count. The
  // picture pointer is still good here, as no image has been added yet. One colour needs no banks.
  if (colors > 1 && !MakeBanks(font.get(), picture, colors)) return nullptr;
  if (!FontCutGlyphs(font.get(), column, width)) return nullptr;
  if (!KFstreamSeekTo(stream, afterHeader)) return nullptr;
  return font.release();
}

namespace {

Font *ReadV2(KFstream *stream, const char *dir, int height) {
  FontPtr font(FontCreate());
  if (!font) return nullptr;
  TextPtr text(TxtParseRead(stream, kTxtParsePlain));
  if (!text) return nullptr;
  if (TxtParseFindGroup(text.get(), "FNT v2") < 0) return nullptr;
  const char *name = TxtParseGetValue(text.get(), "name");
  if (name) TextCopy(font->name, sizeof font->name, name);
  if (TxtParseFindGroup(text.get(), "Def") < 0) return nullptr;
  const char *type = TxtParseGetValue(text.get(), "type");
  if (type && (type[0] == 't' || type[0] == 'T')) font->kind = kFontTrueType;
  TxtParseGetFormat(text.get(), "size", "%i,%i", &font->cellWidth, &font->cellHeight);
  TxtParseGetFormat(text.get(), "spacing", "%i,%i", &font->spacingX, &font->spacingY);
  TxtParseGetFormat(text.get(), "offset", "%i,%i", &font->offsetX, &font->offsetY);
  TxtParseGetFormat(text.get(), "blend", "%i", &font->blend);

  // Bitmap fonts ignore the requested height, and a height below 1 keeps the size in the file. A
  // cell of 8 by 16 asked for at height 20 becomes 10 by 20.
  if (font->kind == kFontTrueType && height >= 1) {
    // The cell keeps its shape at the new height; a cell of no height has none.
    if (font->cellHeight != 0) {
      long long scaled = (long long)font->cellWidth * height / font->cellHeight;
      font->cellWidth = scaled < 1 ? 1 : scaled > INT_MAX ? INT_MAX : (int)scaled;
    }
    font->cellHeight = height;
  }

  char file[512];
  char path[kPathMax];
  if (!TxtParseGetString(text.get(), "file", file) || !file[0]) return nullptr;
  if (!PathJoin(dir ? dir : "", file, path, sizeof path)) return nullptr;
  if (font->kind == kFontBitmap) {
    font->glyphs = SprArchiveLoad(path);
    if (!font->glyphs) return nullptr;
  } else if (!OpenTtf(font.get(), path)) {
    char fallback[kPathMax];
    int opened = 0;
    if (FontTtfFallbackDir && PathJoin(FontTtfFallbackDir, file, fallback, sizeof fallback)) {
      opened = OpenTtf(font.get(), fallback);
    }
    if (!opened && FontTtfSystemFonts && PlatformFontFind(file, fallback, sizeof fallback)) {
      opened = OpenTtf(font.get(), fallback);
    }
    if (!opened) return nullptr;
  }
  return font.release();
}

}  // namespace

// Puts the stream back where it was, on success and on failure alike. If that is impossible the
// loaded font is dropped, so a returned font implies a restored position.
Font *FontReadV2(KFstream *stream, const char *dir, int height) {
  long start = KFstreamTell(stream);
  if (start < 0) return nullptr;
  Font *font = ReadV2(stream, dir, height);
  if (KFstreamSeek(stream, start, SEEK_SET) != 0) {
    FontFree(font);
    return nullptr;
  }
  return font;
}

// Chooses the form by signature and rewinds the stream afterwards. Input shorter than a binary
// header is still tried as text.
Font *FontLoadStream(KFstream *stream, const char *dir, int height) {
  if (!stream) return nullptr;
  long start = KFstreamTell(stream);
  if (start < 0) return nullptr;
  unsigned char header[kFontHeaderSize] = {};
  long got = KFstreamRead(header, 1, sizeof header, stream);
  Font *font = nullptr;
  // The 12 bytes compared are the 11 letters and their terminating zero. A matching signature with
  // another version yields null and is not retried as text.
  if (got == kFontHeaderSize && memcmp(header, "PardovexFnt", 12) == 0) {
    if (LeU32(header + 12) == kFontVersion) font = FontReadBinary(stream, header);
  } else if (KFstreamSeek(stream, start, SEEK_SET) == 0) {
    font = FontReadV2(stream, dir, height);
  }
  KFstreamSeek(stream, start, SEEK_SET);
  return font;
}

// The folder part of the path is handed on so that a file named inside a text definition is found
// relative to that definition.
Font *FontLoadFile(const char *path, int height) {
  if (!path) return nullptr;
  char dir[kPathMax];
  if (!PathSplit(path, dir, sizeof dir, nullptr, 0)) return nullptr;
  KFstream *stream = KFstreamOpenFile(path, "rb");
  if (!stream) return nullptr;
  Font *font = FontLoadStream(stream, dir, height);
  KFstreamClose(stream);
  return font;
}

// The kind decides which resource is released, so it must be settled before glyphs or a face are
// attached. Null is accepted, and the result is 1 in every case.
int FontFree(Font *font) {
  if (!font) return 1;
  if (font->kind == kFontTrueType) {
    if (font->ttf) TTF_CloseFont(font->ttf);
  } else {
    SprArchiveFree(font->glyphs);
  }
  // The tables read the banks' colours and own nothing of their own.
  free(font->textPals);
  free(font);
  return 1;
}

// Reads "font0", "font0.height" and so on from the group the caller has selected in text. Every
// slot is overwritten without freeing its old font, and stays null when the key is missing or no
// folder yields a font. The dirs list must end with a null.
void FontLoadSet(Font **fonts, TxtParse *text, const char *const *dirs) {
  static const char *const kNoFolder[] = {"", nullptr};
  if (!dirs) dirs = kNoFolder;
  for (int i = 0; i < kFontSetSize; ++i) {
    fonts[i] = nullptr;
    char key[32];
    int height = 0;
    TextFormat(key, sizeof key, "font%i.height", i);
    TxtParseGetInt(text, key, &height);
    TextFormat(key, sizeof key, "font%i", i);
    const char *value = TxtParseGetValue(text, key);
    if (!value) continue;
    // Folders are tried in order and the first that loads wins; a file that exists but fails to
    // load lets the search continue.
    for (int d = 0; dirs[d] && !fonts[i]; ++d) {
      char path[kPathMax];
      if (PathJoin(dirs[d], value, path, sizeof path)) fonts[i] = FontLoadFile(path, height);
    }
  }
}
