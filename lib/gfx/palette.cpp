// Palettes: the RGB565 table of each palette through its own and the
// screen-wide effect, the screen-wide frame protocol, single-colour
// conversions, colour transforms and the 768-byte palette file reader.
#include "lib/gfx/gfx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Turns palettes of RGB colours into RGB565 tables, passing each through its own effect and one
// shared screen-wide effect. Changes to either are only recorded at first; PalRefresh later
// compares flags and stamps and rebuilds the table when needed. PalGlobal holds the shared effect,
// and its stamp tells palettes that their tables are out of date. In a frame, the effect is set
// first, then PalGlobalEffectBeginFrame moves the stamp, palettes are refreshed, and
// PalGlobalEffectEndFrame commits the effect. Single colours and plain colour ranges can be
// transformed directly, without a table.
PalGlobalEffect *PalGlobal = nullptr;

// Multipliers and the colour amount are fixed point with 256 as one, so these values leave a
// channel unchanged.
const PalEffect PalEffectIdentity = {256, 0, 0, 0, 256, 256, 256, 0};

namespace {

// Effect values come from scripts and may be anything an int holds: all
// arithmetic is 64-bit, stored results are clamped to the int32 range.
int ClampByte(int64_t v) { return (int)std::clamp<int64_t>(v, 0, 255); }

// Keeps an intermediate channel within a range where the later products
// cannot overflow; the sign and the final clamp come out the same.
int64_t Bound(int64_t v) { return std::clamp<int64_t>(v, -(int64_t(1) << 40), int64_t(1) << 40); }

// The weights add up to 16, so the shift by 4 keeps the result within 0 to 255; white gives
// exactly 255.
int Grey(int r, int g, int b) { return (5 * r + 7 * g + 4 * b) >> 4; }

}  // namespace

// ---------------------------------------------------------------------------
// Table build

void PalToRGB565(const PalColour *colours, int count, uint16_t *out) {
  for (int i = 0; i < count; i++) out[i] = (uint16_t)PalPack565(colours[i].r, colours[i].g, colours[i].b);
}

// Applies the steps in a fixed order: grey mix, invert, add, multiply, clamp. Only the final value
// is clamped to a byte, so a sum above 255 still counts in the multiply: 200 with add 100 and mul
// 128 gives 300 * 128 >> 8 = 150.
void PalEffectBuild565(const PalEffect *e, const PalColour *colours, int count, uint16_t *out) {
  const int64_t add[3] = {e->addR, e->addG, e->addB};
  const int64_t mul[3] = {e->mulR, e->mulG, e->mulB};
  const bool mix = e->colour < 256;
  const bool plainMul = e->mulR == 256 && e->mulG == 256 && e->mulB == 256;
  const int inv = e->invert ? 255 : 0;
  for (int i = 0; i < count; i++) {
    int64_t c[3] = {colours[i].r, colours[i].g, colours[i].b};
    if (mix) {
      const int64_t grey = Grey(colours[i].r, colours[i].g, colours[i].b);
      const int64_t k = e->colour;
      // Blends towards grey: channel 200 with grey 100 and amount 128 becomes (25600 + 12800) >> 8
      // = 150.
      for (int64_t &ch : c) ch = Bound((ch * k + grey * (256 - k)) >> 8);
    }
    int v[3];
    for (int j = 0; j < 3; j++) {
      // For a value within 0 to 255, XOR with 255 equals 255 minus the value; XOR with 0 changes
      // nothing.
      int64_t ch = c[j] ^ inv;
      ch = plainMul ? ch + add[j] : (Bound(ch + add[j]) * mul[j]) >> 8;
      v[j] = ClampByte(ch);
    }
    out[i] = (uint16_t)PalPack565(v[0], v[1], v[2]);
  }
}

// Merges both effects into one, so the table needs a single pass. Multipliers scale each other
// (128 with 128 gives 64) and adds are summed ahead of the merged multiply: a global add of 20
// over an own mul of 128 brightens by only 10. Two inverts stay one invert and do not cancel.
void PalEffectCombineGlobal(const PalEffect *own, PalEffect *out) {
  const PalEffect &g = PalGlobal ? PalGlobal->current : PalEffectIdentity;
  PalEffect r;
  r.colour = UtilClampToInt(((int64_t)g.colour * own->colour) >> 8);
  r.addR = UtilClampToInt((int64_t)own->addR + g.addR);
  r.addG = UtilClampToInt((int64_t)own->addG + g.addG);
  r.addB = UtilClampToInt((int64_t)own->addB + g.addB);
  r.mulR = UtilClampToInt(((int64_t)g.mulR * own->mulR) >> 8);
  r.mulG = UtilClampToInt(((int64_t)g.mulG * own->mulG) >> 8);
  r.mulB = UtilClampToInt(((int64_t)g.mulB * own->mulB) >> 8);
  r.invert = (g.invert || own->invert) ? 1 : 0;
  *out = r;
}

int PalEffectEqual(const PalEffect *a, const PalEffect *b) {
  return a->colour == b->colour && a->addR == b->addR && a->addG == b->addG && a->addB == b->addB &&
         a->mulR == b->mulR && a->mulG == b->mulG && a->mulB == b->mulB && a->invert == b->invert;
}

// ---------------------------------------------------------------------------
// Palette records

int PalInit(PalRecord *pal, int colourCount, PalColour *colours, int copy) {
  // Drops any colour array the record held, so an owned one must be released before. It also sets
  // the stamp to 0; once the global stamp has moved on, the first PalRefresh sees the difference
  // and adds the screen-wide effect to the plain table built below.
  std::memset(pal, 0, sizeof *pal);
  const int count = std::clamp(colourCount, 0, 256);
  pal->colourCount = count;
  pal->ownEffect = PalEffectIdentity;
  pal->appliedEffect = PalEffectIdentity;
  pal->flags = kPalIdentity;
  if (copy) {
    // Asks for at least one entry, so that a null result means failure even for an empty palette.
    auto *own = (PalColour *)UtilCalloc(count > 0 ? (size_t)count : 1, sizeof(PalColour));
    if (!own) return 0;
    if (count > 0 && colours) std::memcpy(own, colours, (size_t)count * sizeof(PalColour));
    pal->colours = own;
    pal->ownsColours = 1;
  } else {
    // The array is borrowed here and must outlive the record.
    pal->colours = colours;
  }
  if (pal->colours) PalToRGB565(pal->colours, count, pal->table);
  return 1;
}

void PalResetEffect(PalRecord *pal) {
  if (pal->flags & kPalIdentity) return;
  pal->ownEffect = PalEffectIdentity;
  // The table is left alone; the touched flag makes PalRefresh compare the effects.
  pal->flags |= kPalTouched | kPalIdentity;
}

// Scales what is already there, so repeated calls compound: 128 applied twice to 256 leaves 64.
void PalScaleMul(PalRecord *pal, int r, int g, int b) {
  if (r == 256 && g == 256 && b == 256) return;
  pal->ownEffect.mulR = UtilClampToInt(((int64_t)pal->ownEffect.mulR * r) >> 8);
  pal->ownEffect.mulG = UtilClampToInt(((int64_t)pal->ownEffect.mulG * g) >> 8);
  pal->ownEffect.mulB = UtilClampToInt(((int64_t)pal->ownEffect.mulB * b) >> 8);
  // Without clearing the identity flag, PalResetEffect would return early and keep the scaling.
  pal->flags = (pal->flags & ~(uint32_t)kPalIdentity) | kPalTouched;
}

void PalRefresh(PalRecord *pal) {
  if (!pal->colours) return;
  const int32_t stamp = PalGlobal ? PalGlobal->stamp : 0;
  const int count = std::clamp(pal->colourCount, 0, 256);
  // Every build goes through the screen-wide effect as well as the own one:
  // a steady screen-wide tint stays on a palette whose own effect changes.
  if (pal->stamp != stamp || (pal->flags & kPalRebuild) ||
      ((pal->flags & kPalTouched) && !PalEffectEqual(&pal->ownEffect, &pal->appliedEffect))) {
    // Own and global effect are merged into a temporary, so ownEffect stays free of the
    // screen-wide part and can be merged afresh next time.
    PalEffect combined;
    PalEffectCombineGlobal(&pal->ownEffect, &combined);
    PalEffectBuild565(&combined, pal->colours, count, pal->table);
  } else if (!(pal->flags & kPalTouched)) {
    return;
  }
  // Also reached without a build when a touched effect ended up equal to the applied one, as after
  // a scale and a reset between two refreshes; then only the flags needed clearing.
  pal->appliedEffect = pal->ownEffect;
  pal->flags &= ~(uint32_t)(kPalTouched | kPalRebuild);
  pal->stamp = stamp;
}

// ---------------------------------------------------------------------------
// Screen-wide effect

int PalGlobalEffectCreate() {
  // A repeated call reuses the block and keeps its stamp.
  if (!PalGlobal) {
    PalGlobal = (PalGlobalEffect *)UtilCalloc(1, sizeof(PalGlobalEffect));
    if (!PalGlobal) return 0;
  }
  PalGlobal->current = PalEffectIdentity;
  PalGlobal->committed = PalEffectIdentity;
  PalGlobal->identity = 1;
  return 1;
}

void PalGlobalEffectFree() {
  std::free(PalGlobal);
  // With the pointer null, the functions here fall back to no screen-wide effect.
  PalGlobal = nullptr;
}

void PalGlobalEffectReset() {
  if (!PalGlobal) return;
  PalGlobal->current = PalEffectIdentity;
  PalGlobal->changed = 1;
  PalGlobal->identity = 1;
}

void PalGlobalEffectSetAdd(int r, int g, int b) {
  PalEffect *c = PalGlobal ? &PalGlobal->current : nullptr;
  // Setting the same values again must not raise the changed flag, or each frame would repeat the
  // comparison.
  if (!c || (c->addR == r && c->addG == g && c->addB == b)) return;
  c->addR = r;
  c->addG = g;
  c->addB = b;
  PalGlobal->changed = 1;
  PalGlobal->identity = 0;
}

void PalGlobalEffectSetMul(int r, int g, int b) {
  PalEffect *c = PalGlobal ? &PalGlobal->current : nullptr;
  if (!c || (c->mulR == r && c->mulG == g && c->mulB == b)) return;
  c->mulR = r;
  c->mulG = g;
  c->mulB = b;
  PalGlobal->changed = 1;
  PalGlobal->identity = 0;
}

// Compares against the effect committed by the last frame: an add set to 10 and back to 0 in
// between costs no rebuild. A real difference moves the stamp, which makes each PalRefresh rebuild
// its table.
void PalGlobalEffectBeginFrame() {
  if (!PalGlobal || !PalGlobal->changed) return;
  if (PalEffectEqual(&PalGlobal->current, &PalGlobal->committed))
    PalGlobal->changed = 0;
  else
    PalGlobal->stamp++;
}

void PalGlobalEffectEndFrame() {
  if (!PalGlobal || !PalGlobal->changed) return;
  // Commits whatever is current, so changes belong before PalGlobalEffectBeginFrame; one made
  // after it is committed without moving the stamp.
  PalGlobal->committed = PalGlobal->current;
  PalGlobal->changed = 0;
}

int PalGlobalEffectApply565(int colour565) {
  if (!PalGlobal || PalGlobal->identity) return colour565;
  // Widens each field by shifting and leaves the low bits zero, so 0xFFFF becomes 248, 252, 248.
  PalColour c = {(uint8_t)((colour565 >> 8) & 0xF8), (uint8_t)((colour565 >> 3) & 0xFC),
                 (uint8_t)((colour565 << 3) & 0xF8), 0};
  uint16_t out;
  PalEffectBuild565(&PalGlobal->current, &c, 1, &out);
  return out;
}

void PalGlobalEffectApplyRGB(const PalColour *in, PalColour *out) {
  if (!PalGlobal) {
    if (out != in) *out = *in;
    return;
  }
  const PalEffect &e = PalGlobal->current;
  // Works on a copy, so in and out may be the same colour. Each step stores bytes, so the add is
  // clamped before the multiply, unlike in PalEffectBuild565: 200 with add 100 and mul 128 gives
  // 255 * 128 >> 8 = 127.
  PalColour c = *in;
  PalColoursGrey(&c, 0, 0, &c, e.colour);
  if (e.invert) PalColoursInvert(&c, 0, 0, &c);
  PalColoursAdd(&c, 0, 0, &c, e.addR, e.addG, e.addB);
  PalColoursMul(&c, 0, 0, &c, e.mulR, e.mulG, e.mulB);
  out->r = c.r;
  out->g = c.g;
  out->b = c.b;
}

// ---------------------------------------------------------------------------
// Colour transforms

namespace {

// The range includes last, and is empty when last is below first. Only r, g and b are written.
void CopyRange(const PalColour *src, int first, int last, PalColour *dst) {
  if (src == dst) return;
  for (int i = first; i <= last; i++) {
    dst[i].r = src[i].r;
    dst[i].g = src[i].g;
    dst[i].b = src[i].b;
  }
}

}  // namespace

void PalColoursMul(const PalColour *src, int first, int last, PalColour *dst, int r, int g, int b) {
  if (r == 256 && g == 256 && b == 256) return CopyRange(src, first, last, dst);
  for (int i = first; i <= last; i++) {
    dst[i].r = (uint8_t)ClampByte(((int64_t)src[i].r * r) >> 8);
    dst[i].g = (uint8_t)ClampByte(((int64_t)src[i].g * g) >> 8);
    dst[i].b = (uint8_t)ClampByte(((int64_t)src[i].b * b) >> 8);
  }
}

void PalColoursAdd(const PalColour *src, int first, int last, PalColour *dst, int r, int g, int b) {
  if (r == 0 && g == 0 && b == 0) return CopyRange(src, first, last, dst);
  for (int i = first; i <= last; i++) {
    dst[i].r = (uint8_t)ClampByte((int64_t)src[i].r + r);
    dst[i].g = (uint8_t)ClampByte((int64_t)src[i].g + g);
    dst[i].b = (uint8_t)ClampByte((int64_t)src[i].b + b);
  }
}

void PalColoursGrey(const PalColour *src, int first, int last, PalColour *dst, int amount) {
  // An amount of 256 means full colour, so it and other values outside 0 to 255 copy the range.
  if (amount < 0 || amount > 255) return CopyRange(src, first, last, dst);
  for (int i = first; i <= last; i++) {
    const int grey = Grey(src[i].r, src[i].g, src[i].b);
    if (amount == 0) {
      dst[i].r = dst[i].g = dst[i].b = (uint8_t)grey;
    } else {
      const int keep = 256 - amount;
      // The two weights add up to 256, so no clamp is needed: channel 200, grey 100 and amount 64
      // give 32000 >> 8 = 125.
      dst[i].r = (uint8_t)((src[i].r * amount + grey * keep) >> 8);
      dst[i].g = (uint8_t)((src[i].g * amount + grey * keep) >> 8);
      dst[i].b = (uint8_t)((src[i].b * amount + grey * keep) >> 8);
    }
  }
}

void PalColoursInvert(const PalColour *src, int first, int last, PalColour *dst) {
  for (int i = first; i <= last; i++) {
    dst[i].r = (uint8_t)(255 - src[i].r);
    dst[i].g = (uint8_t)(255 - src[i].g);
    dst[i].b = (uint8_t)(255 - src[i].b);
  }
}

// ---------------------------------------------------------------------------
// 768-byte palette files

int PalReadRGB256(KFstream *stream, PalColour *colours) {
  for (int i = 0; i < 256; i++) {
    int v[3];
    for (int &ch : v) ch = KFstreamGetc(stream);
    // Entries are stored in reverse: the first triplet read goes to index 255, the last to index
    // 0.
    PalColour &c = colours[255 - i];
    c.r = (uint8_t)(v[0] < 0 ? 255 : v[0]);
    c.g = (uint8_t)(v[1] < 0 ? 255 : v[1]);
    c.b = (uint8_t)(v[2] < 0 ? 255 : v[2]);
    const bool ended = stream->kind == kStreamFile ? std::feof(stream->file) != 0 : stream->atEnd != 0;
    // On an early end the entries not yet reached keep their old contents. An end noticed at the
    // last triplet still counts as success, with negative reads there stored as 255.
    if (ended && i < 255) return 0;
  }
  return 1;
}
