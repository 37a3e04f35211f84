// The AfterImage controllers: the block of trail timings and palette steps
// (read behind a key prefix, so that projectiles share it), its apply onto a
// trail record, and the registrations of AfterImage and AfterImageTime.
#include <cstdlib>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

// A joined name has to fit in 63 characters plus the terminator to be looked up whole, so a longer
// prefix needs a larger value here.
constexpr size_t kPrefixedKeySize = 64;  // the longest prefix and key with room to spare

// Every expression of the block, in field order.
template <typename F>
void EachExpr(SCtrlAfterImageParams *b, F f) {
  // SCtrlAfterImageFree releases expressions through this walk, so an Expr field added to the
  // block must also be added here or its compiled code is not released. The second loop takes the
  // fields that are arrays of three, the rest are single expressions.
  for (Expr *e : {&b->time, &b->length, &b->timeGap, &b->frameGap, &b->palColor, &b->palInvertAll})
    f(e);
  for (Expr *list : {b->palBright, b->palContrast, b->palPostBright, b->palAdd, b->palMul})
    for (int i = 0; i < 3; i++) f(&list[i]);
  f(&b->alphaSrc);
  f(&b->alphaDst);
}

// A single int key: the default is kept when the key is absent.
bool ReadInt(TxtParse *text, const char *prefix, const char *key, Expr *expr, CharDef *def) {
  // An absent key counts as success, which is why the caller must have put the default into expr
  // first. Only a value that is present and does not compile gives false.
  const char *value = SCtrlGetPrefixedKey(text, prefix, key);
  return !value || ExprCompile(value, expr, def, nullptr, kExprExpectInt);
}

// A three-value key ("iii", "fff"); nothing may follow the list.
bool ReadList(TxtParse *text, const char *prefix, const char *key, const char *format, Expr *three, CharDef *def) {
  const char *value = SCtrlGetPrefixedKey(text, prefix, key);
  if (!value) return true;
  const char *end = nullptr;
  ParamGetExprList(value, format, def, &end, &three[0], &three[1], &three[2]);
  // The test is strict: the end pointer must sit exactly on the terminator, so even blanks left
  // after the last value fail the key.
  return end && !*end;
}

void SetInts(Expr *three, int32_t a, int32_t b, int32_t c) {
  ExprSetInt(&three[0], a);
  ExprSetInt(&three[1], b);
  ExprSetInt(&three[2], c);
}

int32_t Int(Player *player, const Expr &e) { return ExprEvalInt(player, &e, 0); }

// SCtrlAfterImageApply can be run without a player, and its warnings are then dropped.
void Warn(const Player *player, const char *text) {
  if (player) WarnPlayer(player, text);
}

}  // namespace

const char *SCtrlGetPrefixedKey(TxtParse *text, const char *prefix, const char *key) {
  // A null text or key reads as an absent key, and a null prefix as an empty one. With the prefix
  // "p." and the key "time" the lookup is for "p.time"; the controller itself passes "" and finds
  // plain "time".
  if (!text || !key) return nullptr;
  char full[kPrefixedKeySize];
  TextFormat(full, sizeof full, "%s%s", prefix ? prefix : "", key);
  return TxtParseGetValue(text, full);
}

// Fills the block in two passes: all numeric defaults first, then each key compiled over its
// default. Returns 0 at the first key that fails, leaving the later ones at their defaults, and 1
// otherwise. The defaults must stay ahead of the readers, because ReadInt and ReadList leave an
// absent key's expression untouched.
int SCtrlAfterImageParse(SCtrlAfterImageParams *b, TxtParse *text, const char *prefix, CharDef *def) {
  if (!b) return 0;
  ExprSetInt(&b->time, 1);
  ExprSetInt(&b->length, 20);
  ExprSetInt(&b->timeGap, 1);
  ExprSetInt(&b->frameGap, 4);
  ExprSetInt(&b->palColor, 256);
  ExprSetInt(&b->palInvertAll, 0);
  SetInts(b->palBright, 30, 30, 30);
  SetInts(b->palContrast, 120, 120, 220);
  SetInts(b->palPostBright, 0, 0, 0);
  SetInts(b->palAdd, 10, 10, 25);
  ExprSetFloat(&b->palMul[0], 0.65f);
  ExprSetFloat(&b->palMul[1], 0.65f);
  ExprSetFloat(&b->palMul[2], 0.75f);
  ExprSetInt(&b->alphaSrc, 256);
  ExprSetInt(&b->alphaDst, 256);

  if (!ReadInt(text, prefix, "time", &b->time, def) || !ReadInt(text, prefix, "length", &b->length, def)) return 0;
  if (!ReadInt(text, prefix, "palcolor", &b->palColor, def) ||
      !ReadInt(text, prefix, "palinvertall", &b->palInvertAll, def))
    return 0;
  if (!ReadList(text, prefix, "palbright", "iii", b->palBright, def) ||
      !ReadList(text, prefix, "palcontrast", "iii", b->palContrast, def) ||
      !ReadList(text, prefix, "palpostbright", "iii", b->palPostBright, def) ||
      !ReadList(text, prefix, "paladd", "iii", b->palAdd, def) ||
      !ReadList(text, prefix, "palmul", "fff", b->palMul, def))
    return 0;
  if (!ReadInt(text, prefix, "timegap", &b->timeGap, def) || !ReadInt(text, prefix, "framegap", &b->frameGap, def))
    return 0;

  // The blend mode comes last because a missing "trans" ends the parse here, successfully, with no
  // blending and both alphas at 256. An "alpha" key without "trans" is therefore not read.
  b->trans = kBlendNone;
  const char *trans = SCtrlGetPrefixedKey(text, prefix, "trans");
  if (!trans) return 1;
  // -1 marks an alpha that the "trans" word did not supply, so both must be preset before the
  // call.
  int src = -1, dst = -1;
  b->trans = BlitTransParse(trans, &src, &dst);
  // An unrecognised word is not a parse failure: the block keeps kBlendUnknown and the default
  // alphas.
  if (b->trans == kBlendUnknown) return 1;
  // A word that supplies only a source of 128 gives 128 and the default 256. A supplied source
  // also ends the parse below, so "alpha" is consulted only when the word left the source open.
  ExprSetInt(&b->alphaSrc, src != -1 ? src : 256);
  if (dst != -1) ExprSetInt(&b->alphaDst, dst);
  if (src != -1) return 1;
  const char *alpha = SCtrlGetPrefixedKey(text, prefix, "alpha");
  if (!alpha) return 1;
  const char *end = nullptr;
  ParamGetExprList(alpha, "ii", def, &end, &b->alphaSrc, &b->alphaDst);
  return end && !*end;
}

void SCtrlAfterImageFree(SCtrlAfterImageParams *block) {
  if (!block) return;
  EachExpr(block, [](Expr *e) { ExprFree(e); });
}

// Evaluates the block for the player and restarts the trail in record. The four timing values are
// checked in locals first, so the record receives corrected numbers only. A null block or record
// changes nothing and still returns 1.
int SCtrlAfterImageApply(Player *player, const SCtrlAfterImageParams *b, AfterImage *record, AnimInst *source) {
  if (!b || !record) return 1;
  int32_t time = Int(player, b->time);
  // -1 is the lowest time accepted. Anything below it is replaced by the parse default, so -5
  // becomes 1, not -1.
  if (time < -1) {
    Warn(player, "illegal time for afterimage");
    time = 1;
  }
  int32_t length = Int(player, b->length);
  if (length <= 0) {
    Warn(player, "illegal length for afterimage");
    length = 20;
  }
  // This check follows the one for illegal lengths on purpose, since the replacement must fit too:
  // with a capacity of 12, a length of 0 first becomes 20 and then 12.
  if (length > record->capacity) {
    if (player) WarnPlayerF(player, "length for afterimage exceeds maximum of %i", record->capacity);
    length = record->capacity;
  }
  int32_t timeGap = Int(player, b->timeGap);
  if (timeGap < 1) {
    Warn(player, "illegal timegap for afterimage");
    timeGap = 1;
  }
  int32_t frameGap = Int(player, b->frameGap);
  if (frameGap < 1) {
    Warn(player, "illegal framegap for afterimage");
    frameGap = 4;
  }
  AfterImage &r = *record;
  r.palColor = Int(player, b->palColor);
  r.palInvertAll = Int(player, b->palInvertAll);
  for (int i = 0; i < 3; i++) {
    r.palBright[i] = Int(player, b->palBright[i]);
    r.palContrast[i] = Int(player, b->palContrast[i]);
    r.palPostBright[i] = Int(player, b->palPostBright[i]);
    r.palAdd[i] = Int(player, b->palAdd[i]);
    r.palMul[i] = ExprEvalFloat(player, &b->palMul[i]);
  }
  r.trans = b->trans;
  r.alphaSrc = Int(player, b->alphaSrc);
  r.alphaDst = Int(player, b->alphaDst);
  // The record keeps this pointer and not a copy of the animation, so source must stay valid for
  // as long as the trail uses it.
  r.source = source;
  r.time = time;
  r.length = length;
  r.timeGap = timeGap;
  r.frameGap = frameGap;
  // The positions and the counter belong to the previous length and gaps, so they go back to zero
  // together before recording is switched on. Applying to a trail that is already running thus
  // starts it over.
  r.oldest = r.next = r.counter = 0;
  r.recording = 1;
  return 1;
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlAfterImageParse(static_cast<SCtrlAfterImageParams *>(ctrl->Block), text, "", def);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlAfterImageParams, SCtrlAfterImageFree>;

// The player keeps its trail across AfterImage controllers; a new one comes
// from the pool, and an exhausted pool makes none.
int RunAfterImage(Player *player, SCtrl *ctrl, StateRelations *) {
  if (!player || !player->Anim) return 0;
  // A record is taken only when the player has none. Without Game the pool argument is null, and
  // the check below ends the run if no record came back.
  if (!player->AfterImage) player->AfterImage = AfterImageTakeFree(Game ? Game->objects.afterImages : nullptr);
  if (!player->AfterImage) return 0;
  SCtrlAfterImageApply(player, static_cast<const SCtrlAfterImageParams *>(ctrl->Block), player->AfterImage,
                       player->Anim);
  return 0;
}

// AfterImageTime: "time", else "value" (default 0), in slot 0.
int ParseTime(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  // The presence of "time" decides, not its value: when both keys are written, "value" is ignored
  // even if "time" then fails to compile.
  const char *key = TxtParseGetValue(text, "time") ? "time" : "value";
  return ParamGetInt(key, text, &ctrl->Params[0], def, 0);
}

int RunTime(Player *player, SCtrl *ctrl, StateRelations *) {
  // Without a trail there is nothing to retime. This controller never takes a record from the
  // pool, so an AfterImage must have run before it.
  if (!player || !player->AfterImage) return 0;
  int32_t time = SCtrlInt(player, ctrl, 0);
  if (time < -1) {
    WarnPlayer(player, "set illegal afterimagetime");
    time = 1;
  }
  // The counter restarts with the new time, so the full time counts from this tick. Length, gaps
  // and palette steps stay as the last AfterImage set them.
  player->AfterImage->counter = 0;
  player->AfterImage->time = time;
  return 0;
}

// AfterImageTime asks for 0 block bytes because its one value lives in the generic parameter slot,
// and so it needs no block free either.
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"afterimage", 210, (int32_t)sizeof(SCtrlAfterImageParams), ParseBlock, RunAfterImage, FreeBlock,
     "\nError parsing AfterImage"},
    {"afterimagetime", 211, 0, ParseTime, RunTime, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlAfterImageFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
