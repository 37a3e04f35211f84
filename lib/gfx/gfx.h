// Graphics library: palettes and their effects, sprite archives with their
// codecs, decode cache and files, the window and its presentation, the 16-bit
// render target and its primitives, the sprite blitters and their front ends,
// fonts and text.
//
// Index of this file:
//   Palettes and palette effects
//   Sprite archive records
//   Sprite pixel codecs
//   Decode pool and decode cache
//   Sprite archive files
//   Video mode set-up and the OpenGL screen texture
//   Render target, clip rectangle, drawing primitives and presentation
//   PNG writer
//   Blend modes and unscaled blits
//   Stretched blits
//   Rotated blits
//   Sprite drawing front ends
//   Rotated drawing front ends
//   Fonts
//   Text drawing and measuring
#ifndef KORVA_LIB_GFX_GFX_H
#define KORVA_LIB_GFX_GFX_H

#include "lib/core/core.h"

struct SDL_Surface;  // the video library's surface: render targets and the window
struct SDL_PixelFormat;  // its pixel format
struct SDL_Rect;  // a rectangle of a surface

// ============================================================================
// Palettes and palette effects
// ============================================================================

// One colour: red, green, blue and a fourth byte no colour operation touches.
struct PalColour {
  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint8_t unused;
};

// A colour effect; the identity is colour 256, add 0, mul 256, invert 0.
struct PalEffect {
  int32_t colour;  // 256 full colour, 0 grey
  int32_t addR, addG, addB;
  int32_t mulR, mulG, mulB;  // 256 = 1.0
  int32_t invert;  // non-zero: each channel XOR 255
};

enum {
  kPalTouched = 1,   // own effect written since the last rebuild
  kPalRebuild = 2,   // colours changed: rebuild at the next use
  kPalIdentity = 4,  // own effect is the identity
};

struct PalRecord {
  int32_t colourCount;  // at most 256
  int32_t ownsColours;  // 1: colours is ours (freed with the archive)
  PalColour *colours;
  PalEffect ownEffect;
  PalEffect appliedEffect;  // own effect as at the last rebuild
  uint32_t flags;           // kPal* bits
  int32_t stamp;            // screen-wide stamp at the last rebuild
  uint16_t table[256];      // RGB565 after both effects; entries >= colourCount unbuilt
};

struct PalGlobalEffect {
  PalEffect current;    // wanted for the frame being built
  PalEffect committed;  // as committed at the end of the last frame
  int32_t changed;
  int32_t stamp;        // advanced on every frame whose current differs from committed
  int32_t identity;     // 1 while current is known to be the identity
};

extern PalGlobalEffect *PalGlobal;  // null outside graphics start-up .. shutdown

extern const PalEffect PalEffectIdentity;

inline int PalPack565(int r, int g, int b) { return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); }

// Clears the record and builds its plain table. The count is clamped to 0..256.
// With copy set the colours are copied into an array of the record's own;
// otherwise the caller's array is kept. 1, or 0 when the copy cannot be made
// (colours then null: the record must not be used).
int PalInit(PalRecord *pal, int colourCount, PalColour *colours, int copy);
void PalResetEffect(PalRecord *pal);
// Own multipliers scaled by factor >> 8 (256 = 1.0); nothing when all are 256.
void PalScaleMul(PalRecord *pal, int r, int g, int b);
// Brings the RGB565 table up to date with the own and the screen-wide effect.
void PalRefresh(PalRecord *pal);
// out = the screen-wide current block combined with own.
void PalEffectCombineGlobal(const PalEffect *own, PalEffect *out);
int PalEffectEqual(const PalEffect *a, const PalEffect *b);
void PalEffectBuild565(const PalEffect *effect, const PalColour *colours, int count, uint16_t *out);
void PalToRGB565(const PalColour *colours, int count, uint16_t *out);

int PalGlobalEffectCreate();  // 1, or 0 when out of memory
void PalGlobalEffectFree();
void PalGlobalEffectReset();
void PalGlobalEffectSetAdd(int r, int g, int b);
void PalGlobalEffectSetMul(int r, int g, int b);
void PalGlobalEffectBeginFrame();  // before any drawing of a frame
void PalGlobalEffectEndFrame();    // after presenting it
int PalGlobalEffectApply565(int colour565);
void PalGlobalEffectApplyRGB(const PalColour *in, PalColour *out);

// Colour transforms of entries first..last inclusive; src and dst may be the
// same array. Only red, green and blue are written.
void PalColoursMul(const PalColour *src, int first, int last, PalColour *dst, int r, int g, int b);
void PalColoursAdd(const PalColour *src, int first, int last, PalColour *dst, int r, int g, int b);
void PalColoursGrey(const PalColour *src, int first, int last, PalColour *dst, int amount);
void PalColoursInvert(const PalColour *src, int first, int last, PalColour *dst);

// Reads a 768-byte palette file (first triple = colour 255) into 256 entries.
// 1, or 0 when the stream ends within the first 255 triples.
int PalReadRGB256(KFstream *stream, PalColour *colours);

// ============================================================================
// Sprite archive records
// ============================================================================

enum {
  kSprRaw = 0,      // pixel bytes, row after row
  kSprSurface = 1,  // an SDL surface (render targets)
  kSprRle8 = 2,
  kSprRle5 = 3,
  kSprLz5 = 4,
};

struct SprImage {
  int32_t width;
  int32_t height;
  int32_t xAxis;
  int32_t yAxis;
  int32_t bitsPerPixel;  // <= 8 paletted; 16 render target, 24 true-colour PCX
  int32_t colourCount;   // 2^bitsPerPixel when paletted, else 0
  int32_t ownsData;
  int32_t storageKind;   // kSpr*
  int32_t dataLength;    // raw: pixel bytes; compressed: bytes incl. the size word
  void *data;            // pixels, SDL_Surface * or compressed bytes
  int32_t ownsRowTable;
  uint32_t *rowTable;    // height byte offsets of the rows in the pixels
  int32_t palSlot;       // slot in the archive's palettes, -1 for none
};

struct SprArchive {
  Table *images;             // SprImage items keyed (group, number)
  unsigned char *dataBlock;  // file data images and palettes point into
  Table *palettes;           // PalRecord items keyed (group, number)
  SprArchive *parent;        // shared copy: the archive whose images it uses
  int32_t shareCount;        // live shared copies naming this one as parent
  PalRecord *palOverride;    // set for one draw: every image uses this palette
  uint32_t version;          // version word of the file read, else 0
};

// Tables are made only for capacities above 0. Null when out of memory.
SprArchive *SprArchiveCreate(int imageCapacity, int palCapacity);
// A copy with its own palettes over source's images (its parent's, when source
// is itself a copy). Null when out of memory.
SprArchive *SprArchiveShare(SprArchive *source);
// Turns dest into a shared copy of source. Null (nothing changed) while dest
// has copies of its own, or when dest is source or source's parent.
SprArchive *SprArchiveShareInto(SprArchive *dest, SprArchive *source);
// Copy the record in under the key, growing the table when full.
int SprArchiveAddImage(SprArchive *archive, const SprImage *image, int group, int number);
int SprArchiveAddPal(SprArchive *archive, const PalRecord *pal, int group, int number);
// 1 (also for null), 0 while shared copies exist.
int SprArchiveFree(SprArchive *archive);
// Empties the archive, keeping the record and its tables. 0 while shared.
int SprArchiveClear(SprArchive *archive);
SprImage *SprArchiveFindImage(SprArchive *archive, int group, int number);
// The image in slot; null when the archive is null or the slot holds none.
inline SprImage *SprArchiveImage(SprArchive *archive, int slot) {
  return archive ? TableGet<SprImage>(archive->images, slot) : nullptr;
}
PalRecord *SprArchiveFindPal(SprArchive *archive, int group, int number);
// The palette in slot after PalRefresh; null when slot is not a used palette
// slot (an image with palette slot -1 is not drawn unless overridden).
PalRecord *SprArchiveGetPal(SprArchive *archive, int slot);
// Shared copy only: parent's palette in srcSlot over our palette in destSlot.
int SprArchiveCopyParentPal(SprArchive *archive, int destSlot, int srcSlot);
int SprArchiveRemapPal(SprArchive *archive, int destGroup, int destNumber, int srcGroup, int srcNumber);
// Frees what the image owns (and its cached pixels) and zeroes it; null ignored.
void SprImageRelease(SprImage *image);
// Gives the image its row table: height, or 0 when it had one or out of memory.
int SprImageBuildRows(SprImage *image);
// Binds the image to the palette (group, number) when its colour count matches.
int SprImageSetPal(SprArchive *archive, int group, int number, SprImage *image);

// ============================================================================
// Sprite pixel codecs
// ============================================================================

// Decodes data (length bytes, the first 4 the little-endian decoded size) into
// dest, which holds at least the decoded size. Never reads past length, never
// writes past the decoded size, never copies from before dest; pixels the data
// does not cover are 0. Returns the number of pixels the data produced.
typedef size_t (*SprDecoder)(const unsigned char *data, size_t length, unsigned char *dest);

size_t CodecRle8Decode(const unsigned char *data, size_t length, unsigned char *dest);
size_t CodecRle5Decode(const unsigned char *data, size_t length, unsigned char *dest);
size_t CodecLz5Decode(const unsigned char *data, size_t length, unsigned char *dest);
// Indexed by storage kind; entries 0 and 1 are null. Refuse kinds outside 2..4.
extern const SprDecoder SprDecoderTable[5];
// Decoded size word of compressed data (0 when length < 4).
uint32_t SprDecodedSize(const void *data, size_t length);
// The decoders' path (a kBlitPath value; AVX-512 runs the AVX2 form), the
// widest this CPU runs being taken at start-up; every path decodes the same
// pixels. 0 (nothing changed) when unsupported.
int SprCodecPathSetForTests(int path);

// ============================================================================
// Decode pool and decode cache
// ============================================================================

// Block header inside the pool buffer. The key holds an address, so the header
// is 24 bytes, and data sizes are rounded to 8 to keep headers aligned.
struct PoolBlock {
  uint64_t ownerKey;  // 0 for a free block
  uint32_t size;      // bytes incl. header; 0 only in the end marker
  int32_t priority;
  int64_t stamp;      // clock at last use + priority; 0 when free
};
constexpr uint32_t kPoolHeader = sizeof(PoolBlock);
constexpr uint32_t kPoolAlign = 8;
constexpr uint32_t kPoolMinRest = kPoolHeader + kPoolAlign;  // smallest free rest split off

struct PoolPages;

struct Pool {
  uint32_t size;           // buffer bytes, a multiple of 1024
  unsigned char *buffer;
  int64_t clock;           // cost of the window the last allocation chose
  KeyIndex index;          // offset of the first block of each key (when built)
  PoolPages *pages;        // where the blocks start and the free room lies, by page of the buffer
};

extern Pool *SprDecodePool;  // the decode cache's pool, made at start-up

Pool *PoolCreate(uint32_t size);  // null when out of memory
void PoolFree(Pool *pool);
// Data of the key's block (hit = 1) or of a new block (hit = 0); null when the
// request does not fit the pool. Valid until the next request to the pool.
void *PoolGet(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority, int *hit);
void *PoolAlloc(Pool *pool, uint32_t size, uint64_t ownerKey, int32_t priority);
// Frees a used block of the pool, merging it with free neighbours (previous:
// the block before it, or null for the first): the free block that covers it.
PoolBlock *PoolFreeBlock(Pool *pool, PoolBlock *block, PoolBlock *previous);

// Decoded pixels of compressed data through the cache (keyed by data's
// address). 1 with *out set, or 0 (no pool, no room, bad kind or length).
// Thread-safe against SprCacheDrop.
int SprDecodeCached(const void *data, int kind, size_t length, unsigned char **out);
void SprCacheDrop(const void *data);
// The pixels of the image in slot, decoded when compressed; null when the slot
// is not a used image slot or it cannot be decoded. Use at once.
unsigned char *SprImageGetPixels(SprArchive *archive, int slot);
// Where a row of a paletted image holds indices other than 0: columns
// first..last; first > last for a row of 0s.
struct SprRowInk {
  uint16_t first, last;
};
// As SprImageGetPixels; *ink is set to the rows' ink (one a row) of a
// compressed paletted image up to 65536 wide, which the cache found when it
// decoded the pixels and keeps beside them, else null (raw images, whose
// owners may rewrite them in place). A compressed image's decoded pixels are
// the cache's: read them, never write them.
unsigned char *SprImageGetPixelsInk(SprArchive *archive, int slot, const SprRowInk **ink);
// 1 when SprImageGetPixels would give the image's pixels now without decoding
// them (raw, a surface, or compressed and held by the cache); the cache is
// left as it is.
int SprImagePixelsReady(SprArchive *archive, int slot);

// ============================================================================
// Sprite archive files
// ============================================================================

extern int SprBufferedRead;  // [Misc] bufferedread: read archive files whole first

// A sprite archive or (by extension) a PCX picture by file name; null on failure.
SprArchive *SprArchiveLoad(const char *path);
// A whole archive at the stream's position; the stream is put back there.
SprArchive *SprArchiveRead(KFstream *stream);
// Only the listed images: pairs (group, number) ended by a group of -1.
SprArchive *SprArchiveReadSelected(KFstream *stream, const int *selection);
// A one-image archive from the PCX picture at the stream's position.
SprArchive *SprArchiveFromPcx(KFstream *stream);
// Decodes the PCX picture at the stream's position into new pixels (caller
// frees with free); an 8-bit picture fills pal (owned colours) when given.
// The stream is put back to the picture's start. Null on failure.
unsigned char *SprPcxDecode(KFstream *stream, int *width, int *height, int *bitsPerPixel, int *dataLength,
                            PalRecord *pal);

// ============================================================================
// Video mode set-up and the OpenGL screen texture
// ============================================================================

// Where the graphics layer's status lines go; the shell points it at its log.
// The default writes the line to standard error.
extern void (*GfxLogHook)(const char *line);
void GfxLog(const char *line);

enum {
  kVideoRenderSoftware = 0,  // the frame is blitted onto the window surface
  kVideoRenderOpenGl = 2,    // the frame is uploaded as a texture and drawn as one quad
};
enum { kVideoOptionDirectX = 1 };  // option bit of VideoSetMode: the "directx" render mode
// Blit modes of VideoSetBlitMode, from the configuration's "blitmode".
enum {
  kVideoBlitNormal = 0,
  kVideoBlitPageFlip = 1,  // OpenGL presentation swaps the buffers
  kVideoBlitTriple = 2,    // a "t..." setting: kept, presents as kVideoBlitNormal
};
constexpr int kVideoSineCount = 3600;

struct VideoGlTexture {
  uint32_t name;     // OpenGL texture name; 0 when none
  int32_t width;     // storage size, powers of two
  int32_t height;
  int32_t useCount;  // a texture in use (above 0) is not deleted
};

extern int VideoRenderMode;        // set by start-up before VideoSetMode
extern SDL_Surface *VideoSurface;  // window surface of the last successful mode set
extern int VideoWidth;
extern int VideoHeight;
extern int VideoBpp;               // depth asked for (0: the desktop's)
extern uint32_t VideoFlags;        // SDL flags of the current mode, reused on resize
extern int VideoBlitMode;          // kVideoBlit*; kVideoBlitNormal after every mode set
extern int VideoPageFlip;          // 1 exactly when VideoBlitMode is kVideoBlitPageFlip
// Entry i = trunc(sin(i/8 degrees) x 1024), i in 0..3599; cosine of a is entry a + 720.
extern int32_t *VideoSineTable;
extern VideoGlTexture VideoGlScreenTex;
extern VideoGlTexture *VideoGlCurTex;
extern int VideoGlUploadWidth;
extern int VideoGlUploadHeight;
extern int VideoGlTexReady;
extern int VideoGlTexStale;        // set by a resize: recreate the texture at the next present
extern int VideoGlAsGpuForTests;   // 1: present as on a GPU (RGB565 texture and program) whatever the renderer

// Sine table and screen-wide palette effect; 0 on failure (LibErrorCode kLibErrorGraphics when the table failed).
int VideoInit();
int VideoShutdown();
// Before the video subsystem starts (SDL_Init): the settings SDL reads only
// then, for the windows VideoSetMode opens; a value the user's environment gives wins.
void VideoPrepareStart();
// The window icon, a surface the caller keeps while video runs, with its mask
// of one bit a pixel (rows of whole bytes, as SDL takes it; null: all shown);
// given again should the video subsystem start again. Before the first mode set.
void VideoSetIcon(SDL_Surface *icon, const uint8_t *mask);
int VideoBuildSineTable();
// Opens the window; 1, or 0 with LibErrorCode kLibErrorVideoMode. Option bits: kVideoOptionDirectX.
int VideoSetMode(int windowed, int width, int height, int bpp, int options);
void VideoResize(int width, int height);
void VideoSetBlitMode(int mode);
int VideoGlTexCreate(VideoGlTexture *texture);
int VideoGlTexDelete(VideoGlTexture *texture);  // 0 while in use
int VideoGlTexCopyScreen(VideoGlTexture *texture, int width, int height);
int VideoGlTexUpload(const void *rgbaPixels, int width, int height);
void VideoGlDrawQuad(int width, int height);
// Uploads the 16-bit frame into the screen texture and draws it over the window.
// Where the context runs a shading program on a GPU the texture holds the
// frame's own RGB565 words; otherwise the engine converts the frame to BGRA
// (OpenGL on the processor) or RGBA bytes (no programs) first.
void VideoGlPresent(SDL_Surface *frame);
// The same when only the bands (count of them) differ from the frame presented
// last; a count below 0 uploads the whole frame.
void VideoGlPresentChanges(SDL_Surface *frame, const SDL_Rect *bands, int count);
// How the last OpenGL present reached the window, in words (for benchmarks).
const char *VideoGlPresentPath();
// Shows the frame presented last in OpenGL mode: a swap, or a copy of the back buffer where that keeps it.
void VideoGlShow();

// ============================================================================
// Render target, clip rectangle, drawing primitives and presentation
// ============================================================================

// A render target: an archive holding one 16-bit RGB565 image (key 0, 0) on an
// SDL surface. Pixel (c, r) is the 16-bit word at pixels + rowTable[r] + 2c.
using ScreenTarget = SprArchive;

extern SprArchive *ScreenCurTarget;  // null when none is selected
extern int ScreenCurImage;           // always 0
extern int ScreenTargetWidth;
extern int ScreenTargetHeight;
extern int ScreenTargetBpp;          // before the first selection: the window's depth
// The selected target's pixels and row offsets, kept by ScreenTargetSelect so
// that a draw need not look them up; null when none is selected (or it has none).
extern unsigned char *ScreenTargetPixels;
extern const uint32_t *ScreenTargetRows;
// The clip rectangle, edges inclusive; left > right or top > bottom clips everything.
extern int ScreenClipLeft;
extern int ScreenClipTop;
extern int ScreenClipRight;
extern int ScreenClipBottom;

constexpr int kScreenTargetMaxSide = 32767;  // SDL rectangles hold 16-bit sizes

// New RGB565 target of that size (1..kScreenTargetMaxSide each way), or null.
ScreenTarget *ScreenTargetCreate(int width, int height);
// Makes it current and resets the clip to the whole target; null deselects.
// 0 (nothing changed) when its first image is missing or neither raw nor a surface.
int ScreenTargetSelect(SprArchive *target);
SDL_Surface *ScreenTargetSurface(SprArchive *archive, int imageSlot);  // null unless a surface image
// SDL's pixel value of (r, g, b) for the current target (plain RGB565 without one).
int ScreenMapRGB(int r, int g, int b);
void ScreenSetClip(int x1, int y1, int x2, int y2);
void ScreenSetClipScaled(float x1, float y1, float x2, float y2, float scaleX, float scaleY);
// Colours are RGB565; each primitive passes its colour through the screen-wide
// effect, takes end points and corners in either order and draws inside the
// clip only. All but ScreenClear and ScreenPutPixel need a 16-bit target.
void ScreenClear(int colour);
void ScreenPutPixel(int x, int y, int colour);
void ScreenInvertPixel(int x, int y);
void ScreenDrawLine(float x1, float y1, float x2, float y2, int colour);
void ScreenHLine(int x1, int x2, int y, int colour);
void ScreenHLineAdd(int x1, int x2, int y, int colour);
void ScreenHLineSub(int x1, int x2, int y, int colour);
void ScreenVLine(int y1, int y2, int x, int colour);
void ScreenVLineAdd(int y1, int y2, int x, int colour);
void ScreenVLineSub(int y1, int y2, int x, int colour);
void ScreenDrawRect(int x1, int y1, int x2, int y2, int colour);
void ScreenDrawRectAdd(int x1, int y1, int x2, int y2, int colour);
void ScreenFillRect(int x1, int y1, int x2, int y2, int colour);
void ScreenFillRectAdd(int x1, int y1, int x2, int y2, int colour);
void ScreenFillRectHalfAdd(int x1, int y1, int x2, int y2, int colour);
void ScreenFillRectSub(int x1, int y1, int x2, int y2, int colour);
// Shows the target's image; software mode puts its top-left corner at (x, y).
void ScreenPresentAt(SprArchive *target, int x, int y);
// Shows the target on the whole window, scaled when the sizes differ (in
// OpenGL mode the quad always covers the window and does the scaling).
void ScreenPresent(SprArchive *target);
// A frame of the window's size is presented by writing and passing on only the
// rows and columns that changed since the last such present; after anything
// else writes the window, this makes the next present a whole one (a mode set
// and every other kind of present do it themselves).
void ScreenForgetShownFrame();
// The scaler of ScreenPresent (nearest-neighbour zoom); replaceable by tests.
// Returns a new surface the caller frees, or null.
extern SDL_Surface *(*VideoZoomHook)(SDL_Surface *source, double zoomX, double zoomY);
// Writes the RGB565 frame into dst with its top-left corner at (x, y), inside
// dst's clip rectangle, bit for bit as SDL_BlitSurface would, in vectors on the
// unscaled blits' path. 0 (nothing written) when frame is not plain RGB565 or
// dst's format is one left to SDL_BlitSurface (RGB565 itself, which SDL copies;
// paletted; channels wider than eight bits).
int ScreenConvertBlit(SDL_Surface *frame, SDL_Surface *dst, int x, int y);
// 1 when ScreenConvertBlit writes RGB565 frames onto surfaces of that format.
int ScreenConvertSupports(const SDL_PixelFormat *format);
// How a present reaches the current window, in words (for benchmarks).
const char *ScreenPresentPath();
// The RGB565 frame as the OpenGL screen texture's bytes: R, G, B, A per pixel,
// each channel's bits at the top of its byte, alpha 255, rows of w * 4 bytes.
void ScreenConvertToRgba(SDL_Surface *frame, unsigned char *rgba);
// The area (x, y, w, h) of the frame in the same bits as B, G, R, A bytes, at
// out with rows outPitch bytes apart; nothing when the area leaves the frame.
void ScreenConvertToBgra(SDL_Surface *frame, int x, int y, int w, int h, unsigned char *out, size_t outPitch);

// ============================================================================
// PNG writer
// ============================================================================

// Writes a 24/32-bit RGB(A)-ordered or 8-bit paletted surface as PNG into file
// and closes it. 0 on success; -1 on any failure (structures freed, and the
// file named by path, when not null, removed so no partial PNG stays behind).
int PngWriteSurface(SDL_Surface *surface, FILE *file, const char *path = nullptr);
struct png_struct_def;
void PngWarning(png_struct_def *png, const char *message);
void PngError(png_struct_def *png, const char *message);  // unwinds to the writer

// ============================================================================
// Blend modes and unscaled blits
// ============================================================================

// Blend codes of sprites: -2 unrecognised name, -1 default, 0 none (both drawn
// as Normal), 1 add, 2 subtract, 3 add with a source and a destination factor.
enum {
  kBlendUnknown = -2,
  kBlendDefault = -1,
  kBlendNone = 0,
  kBlendAdd = 1,
  kBlendSub = 2,
  kBlendAddAlpha = 3,
};

// Blend code of a "trans" text, without regard to case; "add1" also sets the
// factors to 256 and 128, every other name leaves them untouched.
int BlitTransParse(const char *name, int *srcFactor, int *dstFactor);

// Unscaled members: the image in slot of the archive with its axis on (x, y)
// of the current render target, inside its clip rectangle. Index 0 is
// transparent except in Opaque. Factors of AddAlpha are 0..256 (256 = 1.0).
void BlitNormal(SprArchive *archive, int slot, int x, int y);
void BlitNormalH(SprArchive *archive, int slot, int x, int y);
void BlitNormalV(SprArchive *archive, int slot, int x, int y);
void BlitNormalHV(SprArchive *archive, int slot, int x, int y);
void BlitOpaque(SprArchive *archive, int slot, int x, int y);
void BlitAdd(SprArchive *archive, int slot, int x, int y);
void BlitAddH(SprArchive *archive, int slot, int x, int y);
void BlitAddV(SprArchive *archive, int slot, int x, int y);
void BlitAddHV(SprArchive *archive, int slot, int x, int y);
void BlitAddAlpha(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitAddAlphaH(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitAddAlphaV(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitAddAlphaHV(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitSub(SprArchive *archive, int slot, int x, int y);
void BlitSubH(SprArchive *archive, int slot, int x, int y);
void BlitSubV(SprArchive *archive, int slot, int x, int y);
void BlitSubHV(SprArchive *archive, int slot, int x, int y);

// Vector paths of the sprite walks. Every path draws exactly the same pixels;
// the widest this CPU runs is taken at start-up.
enum {
  kBlitPathSse2 = 0,    // the baseline instruction set: eight pixels at a time
  kBlitPathAvx2 = 1,    // AVX2: sixteen pixels at a time
  kBlitPathAvx512 = 2,  // AVX-512BW: 32 pixels, the colour table held in registers
  kBlitPathCount = 3,
};
int BlitPathSupported(int path);  // 1 when this CPU and build run the path
int BlitPathCurrent();
// The path of the following draws; 0 (nothing changed) when unsupported.
int BlitPathSetForTests(int path);

// ============================================================================
// Stretched blits
// ============================================================================

// v rounded up to a whole number (in double precision): 2.25 gives 3, -2.75 gives -2.
int32_t BlitCeil(float v);

// Stretched members: the whole image scaled to width x height target pixels,
// its scaled axis on (x, y). Nothing unless width and height are above 0; at
// the image's own size (within 0.001) the unscaled twin draws at the truncated
// position (Shadow excepted). A shadow colour of 0 draws nothing.
void BlitNormalStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitNormalStretchH(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitNormalStretchV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitNormalStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitOpaqueStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitAddStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitAddStretchH(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitAddStretchV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitAddStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitAddAlphaStretch(SprArchive *archive, int slot, float x, float y, float width, float height,
                         int srcFactor, int dstFactor);
void BlitAddAlphaStretchH(SprArchive *archive, int slot, float x, float y, float width, float height,
                          int srcFactor, int dstFactor);
void BlitAddAlphaStretchV(SprArchive *archive, int slot, float x, float y, float width, float height,
                          int srcFactor, int dstFactor);
void BlitAddAlphaStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height,
                           int srcFactor, int dstFactor);
void BlitSubStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitSubStretchH(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitSubStretchV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitSubStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitShadowStretch(SprArchive *archive, int slot, float x, float y, float width, float height, int colour);
void BlitShadowStretchH(SprArchive *archive, int slot, float x, float y, float width, float height, int colour);
void BlitShadowStretchV(SprArchive *archive, int slot, float x, float y, float width, float height, int colour);
void BlitShadowStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height, int colour);

// ============================================================================
// Rotated blits
// ============================================================================

// Rotated members: the image scaled by (a, b), turned counter-clockwise by
// angle degrees about its axis, then scaled by (p, q) along the screen's axes,
// the axis on (x, y). Factors are not negative (the front ends fold signs into
// the angle and the mirrored members, which reflect about the axis column).
// Turns of exactly 0 and 180 degrees go to the scale front ends. A factor below
// 1/1024 draws nothing.
void BlitNormalRotate(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                      float q);
void BlitNormalRotateMirror(SprArchive *archive, int slot, float x, float y, float angle, float a, float b,
                            float p, float q);
void BlitAddRotate(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                   float q);
void BlitAddRotateMirror(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                         float q);
void BlitAddAlphaRotate(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                        float q, int srcFactor, int dstFactor);
void BlitAddAlphaRotateMirror(SprArchive *archive, int slot, float x, float y, float angle, float a, float b,
                              float p, float q, int srcFactor, int dstFactor);
void BlitSubRotate(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                   float q);
void BlitSubRotateMirror(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                         float q);
void BlitShadowRotate(SprArchive *archive, int slot, float x, float y, float angle, float a, float b, float p,
                      float q, int colour);
void BlitShadowRotateMirror(SprArchive *archive, int slot, float x, float y, float angle, float a, float b,
                            float p, float q, int colour);

// ============================================================================
// Sprite drawing front ends
// ============================================================================

// Every sprite draw goes through these. They draw nothing unless the current
// target has 15 or 16 bits per pixel and the image at most 8 (the depth check),
// then call one member. Stretch forms take a target size, Scale forms (the
// pickers) factors whose sign picks the flip; a factor of 0 draws nothing.

// The image's surface copied whole onto the target's surface with its top-left
// corner at (x, y): no axis, no clip rectangle. Both must be surfaces.
void BlitSurfaceToTarget(SprArchive *archive, int slot, int x, int y);
// As BlitNormal; an image of more than 8 bits held as a surface is copied whole.
void BlitDrawNormal(SprArchive *archive, int slot, int x, int y);
void BlitDrawNormalH(SprArchive *archive, int slot, int x, int y);
void BlitDrawNormalV(SprArchive *archive, int slot, int x, int y);
void BlitDrawNormalHV(SprArchive *archive, int slot, int x, int y);
// When the depth check fails, an image drawn at exactly its own size goes to BlitDrawNormal.
void BlitDrawNormalStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawOpaqueStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawNormalStretchH(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawNormalStretchV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawNormalStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawNormalScale(SprArchive *archive, int slot, float x, float y, float xScale, float yScale);
// Draws only when both factors are above 0; no mirrored forms.
void BlitDrawOpaqueScale(SprArchive *archive, int slot, float x, float y, float xScale, float yScale);
// BlitDrawNormalScale with the image's palette slot set to palSlot for the draw.
void BlitDrawNormalScalePal(SprArchive *archive, int slot, int palSlot, float x, float y, float xScale,
                            float yScale);
void BlitDrawAdd(SprArchive *archive, int slot, int x, int y);
void BlitDrawAddH(SprArchive *archive, int slot, int x, int y);
void BlitDrawAddV(SprArchive *archive, int slot, int x, int y);
void BlitDrawAddHV(SprArchive *archive, int slot, int x, int y);
void BlitDrawAddAlpha(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitDrawAddAlphaH(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitDrawAddAlphaV(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitDrawAddAlphaHV(SprArchive *archive, int slot, int x, int y, int srcFactor, int dstFactor);
void BlitDrawAddStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawAddScale(SprArchive *archive, int slot, float x, float y, float xScale, float yScale);
void BlitDrawAddStretchH(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawAddStretchV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawAddStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawAddAlphaStretch(SprArchive *archive, int slot, float x, float y, float width, float height,
                             int srcFactor, int dstFactor);
void BlitDrawAddAlphaScale(SprArchive *archive, int slot, float x, float y, float xScale, float yScale,
                           int srcFactor, int dstFactor);
void BlitDrawAddAlphaStretchH(SprArchive *archive, int slot, float x, float y, float width, float height,
                              int srcFactor, int dstFactor);
void BlitDrawAddAlphaStretchV(SprArchive *archive, int slot, float x, float y, float width, float height,
                              int srcFactor, int dstFactor);
void BlitDrawAddAlphaStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height,
                               int srcFactor, int dstFactor);
void BlitDrawSub(SprArchive *archive, int slot, int x, int y);
void BlitDrawSubH(SprArchive *archive, int slot, int x, int y);
void BlitDrawSubV(SprArchive *archive, int slot, int x, int y);
void BlitDrawSubHV(SprArchive *archive, int slot, int x, int y);
void BlitDrawSubStretch(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawSubScale(SprArchive *archive, int slot, float x, float y, float xScale, float yScale);
void BlitDrawSubStretchH(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawSubStretchV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawSubStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height);
void BlitDrawShadowStretch(SprArchive *archive, int slot, float x, float y, float width, float height, int colour);
void BlitDrawShadowScale(SprArchive *archive, int slot, float x, float y, float xScale, float yScale, int colour);
void BlitDrawShadowStretchH(SprArchive *archive, int slot, float x, float y, float width, float height,
                            int colour);
void BlitDrawShadowStretchV(SprArchive *archive, int slot, float x, float y, float width, float height,
                            int colour);
void BlitDrawShadowStretchHV(SprArchive *archive, int slot, float x, float y, float width, float height,
                             int colour);

// ============================================================================
// Rotated drawing front ends
// ============================================================================

// Each negative factor is made positive, changing the angle and flipping a
// mirror parity (fx1: a = 360 - a; fy1: a = 360 - (a + 180 reduced once);
// fx2: angle kept; fy2: a + 180 reduced once); then the depth check, then the
// plain member (even parity) or the mirrored one.
void BlitDrawNormalRotate(SprArchive *archive, int slot, float x, float y, float angle, float xFactor1,
                          float yFactor1, float xFactor2, float yFactor2);
void BlitDrawAddRotate(SprArchive *archive, int slot, float x, float y, float angle, float xFactor1,
                       float yFactor1, float xFactor2, float yFactor2);
// BlitDrawAddAlphaRotate with the second pair of factors 1.0 and 1.0.
void BlitDrawAddAlphaRotate1(SprArchive *archive, int slot, float x, float y, float angle, float xFactor,
                             float yFactor, int srcFactor, int dstFactor);
void BlitDrawAddAlphaRotate(SprArchive *archive, int slot, float x, float y, float angle, float xFactor1,
                            float yFactor1, float xFactor2, float yFactor2, int srcFactor, int dstFactor);
void BlitDrawSubRotate(SprArchive *archive, int slot, float x, float y, float angle, float xFactor1,
                       float yFactor1, float xFactor2, float yFactor2);
void BlitDrawShadowRotate(SprArchive *archive, int slot, float x, float y, float angle, float xFactor1,
                          float yFactor1, float xFactor2, float yFactor2, int colour);

// ============================================================================
// Fonts
// ============================================================================

typedef struct _TTF_Font TTF_Font;

enum { kFontBitmap = 0, kFontTrueType = 1 };

constexpr int kFontNameSize = 64;
constexpr int kFontSetSize = 10;

struct FontTextPal;

struct Font {
  int32_t kind;           // kFontBitmap or kFontTrueType
  int32_t offsetX;        // added to every drawing position
  int32_t offsetY;        // the binary form stores it negated
  int32_t cellWidth;
  int32_t cellHeight;     // TrueType: the point size the file was opened with
  int32_t variableWidth;  // recorded only: glyphs are always measured by their image
  int32_t spacingX;       // extra pixels after each character
  int32_t spacingY;       // extra pixels between lines
  int32_t blend;          // TrueType: 0 solid, else blended (smooth edges)
  SprArchive *glyphs;     // bitmap: glyph images (0, code), colour banks as palettes (0, bank)
  FontTextPal *textPals;  // bitmap: the colour tables of text drawn, made at the first draw
  TTF_Font *ttf;          // TrueType only
  char name[kFontNameSize];  // the definition's name, always terminated
};

// Folder in which a TrueType file is looked for when it is not beside its
// definition; null when there is none.
extern const char *FontTtfFallbackDir;
// 1: after that, look the file up by name among the installed fonts
// (PlatformFontFind). 1 at start; tests that must not see them set 0.
extern int FontTtfSystemFonts;

// A font file by path; height >= 1 rescales a TrueType font to that point
// size. Null when the file cannot be opened or read (no message).
Font *FontLoadFile(const char *path, int height);
// A font at the stream's position, its file references relative to dir. The
// stream is left where it was. Null on failure (no message).
Font *FontLoadStream(KFstream *stream, const char *dir, int height);
// The binary bitmap form; header = its 64 header bytes, the stream standing
// right after them. Null on failure.
Font *FontReadBinary(KFstream *stream, const unsigned char *header);
// The "fnt v2" text form at the stream's position. Null on failure.
Font *FontReadV2(KFstream *stream, const char *dir, int height);
// Cuts glyphs 1..127 out of the font's picture (image (0, 0)) by the map's
// column and width per code; columns outside the picture are clipped off.
int FontCutGlyphs(Font *font, const int *mapColumn, const int *mapWidth);
// Copies columns first .. first + width - 1 of every row into dest, packed.
void FontCopyColumns(const SprImage *image, unsigned char *dest, int first, int width);
int FontFree(Font *font);  // 1; null ignored
// Fills fonts[0..9] from the keys font0..font9 (and fontN.height) of the
// text's current group, trying each folder of dirs (null-terminated; null
// means the one empty folder) in turn. Fonts that load nowhere stay null.
void FontLoadSet(Font **fonts, TxtParse *text, const char *const *dirs);

// ============================================================================
// Text drawing and measuring
// ============================================================================

// Wrapping of FontDrawText. Whoever sets it puts kFontWrapNone back after its
// draw.
enum {
  kFontWrapNone = 0,
  kFontWrapChars = 1,  // at any character
  kFontWrapWords = 2,  // at words
};
extern int FontWrapMode;

// Alignments of the text drawers; any other value draws as kFontAlignLeft.
enum {
  kFontAlignRight = -1,  // the text ends at x
  kFontAlignCentre = 0,
  kFontAlignLeft = 1,    // the text starts at x
};

// Draws text at (x, y), y being the baseline (a bitmap cell's bottom row).
// align: kFontAlign*. bank: the bitmap
// colour bank (missing: bank 0). r, g, b: bitmap channel multipliers (256 =
// unchanged, 255 taken as 256), TrueType text colour (clamped to 255).
// Nothing for a null font, a scale <= 0 or an empty text.
void FontDrawText(const char *text, Font *font, float x, float y, float xScale, float yScale, int align, int bank,
                  int r, int g, int b);
// Test seam: when set, FontDrawText (and the drawers built on it) hands the
// call here instead of drawing, so a test can record what a screen writes.
extern void (*FontDrawTextHook)(const char *text, Font *font, float x, float y, float xScale, float yScale, int align,
                                int bank, int r, int g, int b);
void FontDrawTextAt(const char *text, Font *font, int x, int y, int bank, int r, int g, int b);
void FontDrawTextRight(const char *text, Font *font, int x, int y, int r, int g, int b);
void FontDrawTextEx(const char *text, Font *font, float x, float y, float xScale, float yScale, int align, int bank,
                    int r, int g, int b);
// FontDrawTextEx of the first length bytes only (-1: all), wrapping included:
// partly typed storyboard texts.
void FontDrawTextExN(const char *text, int length, Font *font, float x, float y, float xScale, float yScale,
                     int align, int bank, int r, int g, int b);
// Formats (at most 4,095 characters, longer results cut) and draws at scale 1, left aligned.
void FontPrintf(Font *font, int x, int y, int bank, int r, int g, int b, const char *format, ...)
    __attribute__((format(printf, 8, 9)));
// The lines of the first length characters (-1: all), each aligned on its own.
void FontDrawLines(const char *text, int length, Font *font, float x, float y, float xScale, float yScale, int align,
                   int bank, int r, int g, int b);
// One line from its left edge: up to a newline, the end or length characters.
void FontDrawLine(Font *font, const char *text, int length, float x, float y, float xScale, float yScale, int bank,
                  int r, int g, int b);
// A TrueType line renders only its characters that can be seen on the target
// (twice its visible width kept) and is not drawn at all when its surface
// would still pass 32,767 pixels a side or 16M pixels, scaled or not.
void FontDrawLineTtf(Font *font, const char *text, int length, float x, float y, float xScale, float yScale, int r,
                     int g, int b);
// Test seam: sees each TrueType line's rendered surface before it is drawn.
extern void (*FontTtfLineRenderedForTests)(const SDL_Surface *rendered);
// Unscaled width of a bitmap character: space the cell width, a glyph its
// image width, any other 0.
int FontCharWidth(Font *font, int character);
// Unscaled width of the widest line.
int FontTextWidth(Font *font, const char *text);
// Length of the first piece of text that fits in width unscaled pixels
// (mode 1 any character, 2 words); a newline ends the piece and is counted.
int FontWrapBreak(const char *text, Font *font, int width, int wordMode);
int FontWrapBreakTtf(Font *font, const char *text, int width, int wordMode);
// A new copy (caller frees with free) of text up to its first newline, its
// length in *length; null when text has no newline or out of memory.
char *FontCopyLine(const char *text, int *length);

#endif
