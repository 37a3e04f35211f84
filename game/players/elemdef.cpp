// Screen elements: reading one element of the fight screen or a motif screen
// from the keys that share its prefix.
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"

// Each ElemDefRead call takes the next value, even when it finds no element. ElemSpawn later looks
// up a shown record by this id together with the owner, so distinct ids keep two definitions from
// sharing one record.
int32_t ElemDefNextId = 0;

namespace {

// The value of prefix + suffix in the current group, or null.
const char *ElemValue(TxtParse *text, const char *prefix, const char *suffix) {
  char key[kPathMax];
  if (!TextFormat(key, sizeof key, "%s%s", prefix, suffix)) return nullptr;
  return TxtParseGetValue(text, key);
}

// Scans the value of prefix + suffix; the number of fields converted (0 when absent).
template <typename... Out>
int ElemScan(TxtParse *text, const char *prefix, const char *suffix, const char *format, Out... out) {
  const char *value = ElemValue(text, prefix, suffix);
  return value ? StrScanFields(value, format, out...) : 0;
}

}  // namespace

// Returns 1 on every path, so a caller tells an absent element by kElemNone. Offsets, facing,
// layer, bank and alignment are not reset here: a missing key leaves what the record held, so it
// must be initialised before the call.
int ElemDefRead(ElemDef *def, const char *prefix, TxtParse *text) {
  def->kind = kElemNone;
  def->scaleX = def->scaleY = 1.0f;
  def->colorR = def->colorG = def->colorB = 256;
  // -1 marks an edge without a limit set; ElemScaleToScreen leaves that value unscaled.
  def->windowX1 = def->windowX2 = def->windowY1 = def->windowY2 = -1;
  def->ownerId = 0;
  def->elemId = ElemDefNextId++;

  // The kind: a sprite over an animation over a text.
  int group = 0, number = 0;
  // Both numbers are required: a lone "5" converts one field and falls through to the animation
  // key.
  if (ElemScan(text, prefix, ".spr", "%i,%i", &group, &number) == 2) {
    def->kind = kElemSprite;
    def->ref = group;
    def->subRef = number;
  }
  int action = 0;
  if (def->kind == kElemNone && ElemScan(text, prefix, ".anim", "%i", &action) == 1) {
    def->kind = kElemAnim;
    def->ref = action;
  }
  if (def->kind == kElemNone) {
    int font = 0, bank = def->subRef, align = def->fontAlign;
    int r = def->colorR, g = def->colorG, b = def->colorB;
    // One field is enough. "3,1" gives font 3 and bank 1, while alignment and colour keep the
    // values loaded into the locals above.
    if (ElemScan(text, prefix, ".font", "%i,%i,%i,%i,%i,%i", &font, &bank, &align, &r, &g, &b) >= 1) {
      def->kind = kElemText;
      def->ref = font;
      def->subRef = bank;
      def->fontAlign = align;
      def->colorR = r;
      def->colorG = g;
      def->colorB = b;
    }
  }
  if (def->kind == kElemNone) return 1;

  if (def->kind == kElemText) {
    const char *value = ElemValue(text, prefix, ".text");
    TextCopy(def->text, sizeof def->text, value ? value : "");
    StrUnquote(def->text);
  }
  def->displayTime = kElemDisplayAnim;
  ElemScan(text, prefix, ".displaytime", "%i", &def->displayTime);
  // Only an animation may keep the marker, which ElemSpawn replaces with the action's length. A
  // sprite or text gets 1, so ElemDrawOnce frees it after one showing.
  if (def->kind != kElemAnim && def->displayTime == kElemDisplayAnim) def->displayTime = 1;
  ElemScan(text, prefix, ".offset", "%i,%i", &def->offsetX, &def->offsetY);
  ElemScan(text, prefix, ".facing", "%i", &def->facing);
  ElemScan(text, prefix, ".vfacing", "%i", &def->vFacing);
  ElemScan(text, prefix, ".layerno", "%i", &def->layerNo);
  ElemScan(text, prefix, ".scale", "%f,%f", &def->scaleX, &def->scaleY);
  ElemScan(text, prefix, ".window", "%i,%i,%i,%i", &def->windowX1, &def->windowY1, &def->windowX2,
           &def->windowY2);
  for (int32_t *v : {&def->displayTime, &def->offsetX, &def->offsetY, &def->windowX1, &def->windowY1, &def->windowX2,
                     &def->windowY2})
    *v = GameBoundNumber(*v);
  if (const char *wrap = ElemValue(text, prefix, ".textwrap")) {
    const int first = StrToLower((unsigned char)wrap[0]);
    // Only the first letter counts, in either case. An empty value turns wrapping off, and other
    // letters wrap by words.
    def->textWrap = first == 'c' ? kFontWrapChars : first == 'n' || first == 0 ? kFontWrapNone : kFontWrapWords;
  }
  return 1;
}
