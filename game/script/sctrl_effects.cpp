// Animation, palette and screen effect controllers: ChangeAnim and
// ChangeAnim2, RemapPal over both of the player's sprite sets, EnvColor's
// full-screen colour, GameMakeAnim's one-shot fight-effect animation and
// MakeDust's ground dust explods. Random jitter comes from the match
// generator so a match replays the same. Main thread only for the runs.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

constexpr int kDustAction = 120;    // the ground dust's action of the fight effects
constexpr int kDustPriority = 10;   // its sprite priority in the priority layer
constexpr int kDustJitter = 3;      // dust lands within -1..1 of its place

// ----------------------------------------------------------------------------
// ChangeAnim, ChangeAnim2
// ----------------------------------------------------------------------------

const SCtrlKeyRow kChangeAnimKeys[] = {{"value", 0, kExprExpectInt, 1, 0}, {"elem", 1, kExprExpectInt, 0, 0}};

// ChangeAnim and ChangeAnim2 share this parser. Slot 0 holds the required "value" and slot 1
// "elem", which is 0 when the key is absent.
int ParseChangeAnim(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kChangeAnimKeys);
}

// Common body of both controllers; ofOwner only picks which pair of player calls is made. Negative
// numbers are warned about and replaced by 0, so the calls below never get one.
int ChangeAnim(Player *p, SCtrl *ctrl, bool ofOwner) {
  int32_t elem = SCtrlInt(p, ctrl, 1);
  if (elem < 0) {
    WarnPlayer(p, "changed to negative animelem");
    elem = 0;
  }
  int32_t anim = SCtrlInt(p, ctrl, 0);
  if (anim < 0) {
    WarnPlayer(p, "attempted change to negative anim");
    anim = 0;
  }
  // Element 0 stands for "no element given" and takes the plain change. An "elem" of -2 was set to
  // 0 above and ends up here too; only 1 and higher reach the Elem calls.
  if (elem == 0)
    ofOwner ? PlayerChangeAnim2(p, anim) : PlayerChangeAnim(p, anim);
  else
    ofOwner ? PlayerChangeAnim2Elem(p, anim, elem) : PlayerChangeAnimElem(p, anim, elem);
  return 0;
}

int RunChangeAnim(Player *p, SCtrl *ctrl, StateRelations *) { return ChangeAnim(p, ctrl, false); }
int RunChangeAnim2(Player *p, SCtrl *ctrl, StateRelations *) { return ChangeAnim(p, ctrl, true); }

// ----------------------------------------------------------------------------
// RemapPal
// ----------------------------------------------------------------------------

const SCtrlKeyRow kRemapPalKeys[] = {{"source", 0, kExprExpectInt, 0, 0, kSCtrlKeyPair, 0},
                                     {"dest", 3, kExprExpectInt, 1, 0, kSCtrlKeyPair, 0}};

// Each key is a pair filling two neighbouring slots: "source" 0 and 1, "dest" 3 and 4. Slot 2
// stays unused. "source" may be left out and is then 0,0; "dest" is required.
int ParseRemapPal(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kRemapPalKeys);
}

// The source palette of each set takes the colours of the dest palette of
// the archive the set shares.
int RunRemapPal(Player *p, SCtrl *ctrl, StateRelations *) {
  const int32_t srcGroup = SCtrlInt(p, ctrl, 0), srcNumber = SCtrlInt(p, ctrl, 1);
  const int32_t destGroup = SCtrlInt(p, ctrl, 3), destNumber = SCtrlInt(p, ctrl, 4);
  // The sets are remapped independently: a failure in the first still lets the second be tried,
  // and one run can warn twice.
  for (SprArchive *set : {p->Sprites, p->ProjSprites})
    if (!SprArchiveRemapPal(set, srcGroup, srcNumber, destGroup, destNumber))
      WarnPlayerF(p, "can't map palette %i,%i to %i,%i", srcGroup, srcNumber, destGroup, destNumber);
  return 0;
}

// ----------------------------------------------------------------------------
// EnvColor
// ----------------------------------------------------------------------------

const SCtrlKeyRow kEnvColorKeys[] = {{"time", 1, kExprExpectInt, 0, 1}, {"under", 2, kExprExpectInt, 0, 0}};

// "value" holds exactly three colour values or the controller fails.
int ParseEnvColor(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  // White is the default, put in before "value" is looked up, so a controller without that key
  // still has three colour slots to evaluate.
  for (int slot = 3; slot <= 5; slot++) ExprSetInt(&ctrl->Params[slot], 255);
  if (const char *value = TxtParseGetValue(text, "value")) {
    const char *end = nullptr;
    const int read = ParamGetExprList(value, "iii", def, &end, &ctrl->Params[3], &ctrl->Params[4], &ctrl->Params[5]);
    // Two values such as "255,0" fail on the count; text after the third fails because end is then
    // not at the terminator.
    if (read != 3 || !end || *end) return 0;
  }
  return SCtrlReadKeys(text, ctrl, def, kEnvColorKeys);
}

int RunEnvColor(Player *p, SCtrl *ctrl, StateRelations *) {
  const int colour = ScreenMapRGB(SCtrlInt(p, ctrl, 3), SCtrlInt(p, ctrl, 4), SCtrlInt(p, ctrl, 5));
  const int32_t time = SCtrlInt(p, ctrl, 1);
  // -1 is stored unchanged, other times one higher: the default 1 becomes 2. The sum is made in 64
  // bits and clamped, so the largest int32 time cannot wrap to a negative one.
  int32_t stored = time == -1 ? -1 : UtilClampToInt((int64_t)time + 1);
  if (stored < -1) {
    WarnPlayer(p, "set illegal envcolortime");
    // The replacement 1 is what a time of 0 would have stored.
    stored = 1;
  }
  const int32_t under = SCtrlInt(p, ctrl, 2) != 0 ? 1 : 0;
  if (Game) Game->envColor = {under, colour, stored};
  return 0;
}

// ----------------------------------------------------------------------------
// GameMakeAnim, MakeDust
// ----------------------------------------------------------------------------

// The scale of what the fight effects draw: the motif's times the effects' own.
float FightEffectScale() { return Game->motif.coord.scaleX * Game->fightDef.fightfxScale; }

// A "pos"-like pair: text after the list, or no value read, fails.
bool ReadPairList(TxtParse *text, const char *key, const char *format, CharDef *def, Expr *a, Expr *b,
                  bool *present = nullptr) {
  const char *value = TxtParseGetValue(text, key);
  if (present) *present = value != nullptr;
  // An absent key succeeds and leaves both slots untouched, so a default has to be in them before
  // the call.
  if (!value) return true;
  const char *end = nullptr;
  // One value is enough: "pos = 10" passes.
  return ParamGetExprList(value, format, def, &end, a, b) >= 1 && end && !*end;
}

const SCtrlKeyRow kGameMakeAnimKeys[] = {
    {"value", 0, kExprExpectInt, 0, 0}, {"under", 1, kExprExpectInt, 0, 0}, {"random", 2, kExprExpectInt, 0, 0}};

int ParseGameMakeAnim(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  if (!SCtrlReadKeys(text, ctrl, def, kGameMakeAnimKeys)) return 0;
  // These defaults must come before ReadPairList, which writes nothing when "pos" is missing.
  ExprSetFloat(&ctrl->Params[3], 0.0f);
  ExprSetFloat(&ctrl->Params[4], 0.0f);
  return ReadPairList(text, "pos", "ff", def, &ctrl->Params[3], &ctrl->Params[4]);
}

// A draw of the match generator reduced modulo m (m above 0).
int32_t RandomBelow(int32_t m) { return (int32_t)((uint32_t)MatchQuoteRandom() % (uint32_t)m); }

int RunGameMakeAnim(Player *p, SCtrl *ctrl, StateRelations *) {
  // Everything below reads Game unchecked, FightEffectScale included.
  if (!Game) return 0;
  // Brings ScreenX and ScreenY up to date before the position is built from them.
  StateUpdateScreenPos(p);
  int32_t anim = SCtrlInt(p, ctrl, 0);
  if (anim < 0) {
    WarnPlayer(p, "made negative gameanim");
    anim = 0;
  }
  const float offsetX = PlayerLocalToGame(p, SCtrlFloat(p, ctrl, 3));
  const float offsetY = PlayerLocalToGame(p, SCtrlFloat(p, ctrl, 4));
  // Only the x offset is mirrored by facing. With offset 20, Facing -1, ScreenX 100 and camera x
  // 50 the result is -20 + 100 + 50 = 130.
  int x = UtilTruncToInt((double)(offsetX * (float)p->Facing + p->ScreenX + CameraGetX()));
  int y = UtilTruncToInt((double)(offsetY + p->ScreenY + CameraGetY()));
  const int32_t random = SCtrlInt(p, ctrl, 2);
  if (random > 0) {
    // A random of 10 gives half 5 and a shift of -5..4; 5 gives half 2 and -2..2. The x draw comes
    // before the y draw, and swapping them would change what a replayed match shows.
    const int32_t half = random / 2;
    x = UtilAddClamped(x, (int64_t)(RandomBelow(random) - half) * p->Facing);
    y = UtilAddClamped(y, RandomBelow(random) - half);
  } else if (random < 0) {
    // The animation is still made, without jitter and without drawing from the generator.
    WarnPlayer(p, "negative random param for GameMakeAnim");
  }
  AnimPersistArray *array = Game->objects.persistAnims;
  const int slot = AnimPersistAdd(array, x, y, p->Facing != 1 ? kAnimFlipH : 0, Game->fightDef.fightfxAnims,
                                  Game->fightDef.fightfxSprites, anim);
  if (slot < 0) return 0;
  AnimPersistSetLayer(array, slot, SCtrlQuietInt(p, ctrl, 1) != 0 ? kAnimPersistBehind : kAnimPersistFront);
  if (AnimPersist *started = TableGet<AnimPersist>(array->anims, slot))
    started->scaleX = started->scaleY = FightEffectScale();
  return 0;
}

const SCtrlKeyRow kMakeDustKeys[] = {{"spacing", 2, kExprExpectInt, 0, 3}};

// Slots 0 and 1 hold "pos" as ints, 2 "spacing", 3 and 4 "pos2" as floats, and 5 whether "pos2"
// was given.
int ParseMakeDust(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  if (!SCtrlReadKeys(text, ctrl, def, kMakeDustKeys)) return 0;
  if (!ReadPairList(text, "pos", "ii", def, &ctrl->Params[0], &ctrl->Params[1])) return 0;
  bool second = false;
  ExprSetFloat(&ctrl->Params[3], 0.0f);
  ExprSetFloat(&ctrl->Params[4], 0.0f);
  if (!ReadPairList(text, "pos2", "ff", def, &ctrl->Params[3], &ctrl->Params[4], &second)) return 0;
  // The flag is needed because a "pos2" of 0,0 is a valid place and looks the same as the default.
  ExprSetFloat(&ctrl->Params[5], second ? 1.0f : 0.0f);
  return 1;
}

// One dust explod at (offsetX, offsetY) from the player's screen place.
void AddDust(Player *p, float localX, float localY) {
  const float offsetX = PlayerLocalToGame(p, localX), offsetY = PlayerLocalToGame(p, localY);
  // Both draws are made before the explod checks, so the generator advances equally whether or not
  // the dust can be added.
  const int32_t jitterX = RandomBelow(kDustJitter) - 1;
  const int32_t jitterY = RandomBelow(kDustJitter) - 1;
  const int x = UtilTruncToInt((double)(offsetX * (float)p->Facing + p->ScreenX + CameraGetX() + (float)jitterX));
  const int y = UtilTruncToInt((double)(offsetY + p->ScreenY + CameraGetY() + (float)jitterY));
  AnimSet *anims = Game->fightDef.fightfxAnims;
  if (!Game->explods) return;
  const int index = ExplodAddAnim(Game->explods, anims, Game->fightDef.fightfxSprites, kDustAction, 0);
  if (index < 0) return;
  Explod &e = Game->explods->records[index];
  e.posX = (float)x;
  e.posY = (float)y;
  e.stageSpace = 1;
  const AnimAction *action =
      anims ? TableGet<AnimAction>(anims->actions, TableFind(anims->actions, 0, kDustAction)) : nullptr;
  // The dust lasts as long as its action's total time; -1 is used when the action isn't found.
  e.removeTime = action ? action->totalTime : -1;
  if (e.anim) {
    e.anim->layer = Game->objects.spriteLayer;
    e.anim->priority = kDustPriority;
  }
  e.scaleX = e.scaleY = FightEffectScale();
}

int RunMakeDust(Player *p, SCtrl *ctrl, StateRelations *) {
  if (!Game) return 0;
  int32_t spacing = SCtrlInt(p, ctrl, 2);
  // Must precede the modulo below, where a spacing of 0 would divide by zero.
  if (spacing < 1) {
    WarnPlayer(p, "makedust spacing <= 0");
    spacing = 1;
  }
  // Dust appears only on ticks the spacing divides: with the default 3, at timer values 0, 3, 6
  // and so on.
  if (Game->match.roundStateTimer % spacing != 0) return 0;
  StateUpdateScreenPos(p);
  AddDust(p, (float)SCtrlInt(p, ctrl, 0), (float)SCtrlInt(p, ctrl, 1));
  if (SCtrlFloat(p, ctrl, 5) != 0.0f) AddDust(p, SCtrlFloat(p, ctrl, 3), SCtrlFloat(p, ctrl, 4));
  return 0;
}

// The rows keep everything in the generic slots, hence 0 block bytes and no block free.
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"changeanim", 32, 0, ParseChangeAnim, RunChangeAnim, nullptr, nullptr},
    {"changeanim2", 33, 0, ParseChangeAnim, RunChangeAnim2, nullptr, nullptr},
    {"remappal", 217, 0, ParseRemapPal, RunRemapPal, nullptr, nullptr},
    {"envcolor", 202, 0, ParseEnvColor, RunEnvColor, nullptr, nullptr},
    {"gamemakeanim", 203, 0, ParseGameMakeAnim, RunGameMakeAnim, nullptr, nullptr},
    {"makedust", 215, 0, ParseMakeDust, RunMakeDust, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlEffectFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
