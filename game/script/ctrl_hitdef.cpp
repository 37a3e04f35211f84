// The HitDef and ReversalDef controllers: the block of some seventy keys
// read at load time with its defaults (copies of earlier keys, scaled or
// halved), its evaluation into the player's hit definition with the
// replacement of bad values, and the controller run that activates it.
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

// The replacement is deliberately different from the lowest accepted value: -1 itself is legal and
// kept, while -2 turns into 1.
constexpr int32_t kHitDefP2BindBad = 1;     // a bind time below -1 becomes this
// Used twice, as the default when the key is absent and as the replacement when the evaluated time
// is negative.
constexpr int32_t kRecoverTimeDefault = 4;
constexpr float kFallYVelocity = -4.5f;     // at a game width of 320
constexpr float kCornerPushFactor = 1.3f;   // ground.cornerpush.veloff from guard.velocity
constexpr float kAirGuardXFactor = 1.5f, kAirGuardYFactor = 0.5f;

// Every expression of the block, in field order (the nested blocks apart).
template <typename F>
void EachExpr(SCtrlHitDefParams *b, F f) {
  // SCtrlHitDefFree walks this list, so an expression field missing from it would not be released.
  // The palette effect and the two shakes hold expressions of their own and are released by their
  // own functions.
  Expr *all[] = {&b->id, &b->chainId, &b->noChainId[0], &b->noChainId[1], &b->kill, &b->guardKill, &b->fallKill,
                 &b->hitOnce, &b->airJuggle, &b->damage, &b->guardDamage, &b->getPower, &b->guardGetPower,
                 &b->givePower, &b->guardGivePower, &b->p2ShakeTime, &b->p1PauseTime, &b->numHits,
                 &b->hitSoundGroup, &b->hitSoundNumber, &b->guardSoundGroup, &b->guardSoundNumber, &b->priority,
                 &b->p1StateNo, &b->p2StateNo, &b->p2GetP1State, &b->p2BindTime, &b->p1SprPriority,
                 &b->p2SprPriority, &b->forceStand, &b->forceNoFall, &b->fallDamage, &b->fallXVelocity,
                 &b->fallYVelocity, &b->fallRecover, &b->fallRecoverTime, &b->fall, &b->sparkNo, &b->guardSparkNo,
                 &b->sparkX, &b->sparkY, &b->p1Facing, &b->p1GetP2Facing, &b->minDistX, &b->minDistY,
                 &b->maxDistX, &b->maxDistY, &b->p2Facing, &b->groundHitTime, &b->groundSlideTime, &b->groundVelX,
                 &b->groundVelY, &b->groundCornerPushVelOff, &b->airHitTime, &b->airFall, &b->airVelX, &b->airVelY,
                 &b->airCornerPushVelOff, &b->downBounce, &b->downHitTime, &b->downVelX, &b->downVelY,
                 &b->downCornerPushVelOff, &b->guardVel, &b->guardHitTime, &b->guardSlideTime, &b->guardCtrlTime,
                 &b->guardDist, &b->guardP2ShakeTime, &b->guardP1PauseTime, &b->guardCornerPushVelOff,
                 &b->airGuardVelX, &b->airGuardVelY, &b->airGuardCtrlTime, &b->airGuardCornerPushVelOff, &b->yAccel};
  for (Expr *e : all) f(e);
}

// A list key into its expressions: *read receives the number of values (0
// for an absent key). False when a value does not compile or text follows.
template <typename... E>
bool ReadList(TxtParse *text, const char *key, const char *format, CharDef *def, int *read, E... exprs) {
  *read = 0;
  const char *value = TxtParseGetValue(text, key);
  if (!value) return true;
  const char *end = nullptr;
  *read = ParamGetExprList(value, format, def, &end, exprs...);
  // An existing key must yield at least one value. A shorter list than the format is allowed, and
  // the callers use *read to decide which of the remaining fields get a derived default.
  return *read > 0 && end && !*ScriptSkipBlanks(end);
}

// A velocity component left out ("n"): the marker constant the pair stores.
bool NotGiven(const Expr *e) {
  // The type and the constant check come before the comparison, so only a fixed float can match.
  // An expression that merely evaluates to the marker at run time is not recognised here.
  return e->Count == kExprConstant && e->Type == kExprFloat && e->Value.f == kParamNotGivenFloat;
}

// The default that is a copy of an earlier key's expression, optionally
// scaled (a constant folded, anything else wrapped). CopyOf keeps a marker,
// for the velocity components the hit code leaves alone when not given
// (down.velocity). ValueOf and TimesOf feed values the hit code takes as they
// are, so a source left out gives 0 there, never the marker or a multiple of it.
bool CopyOf(Expr *dest, const Expr *source) { return ExprClone(dest, source) != 0; }
// A ground.velocity of "n" for x therefore makes the default guard.velocity 0, while a source of
// -5 is copied as -5.
bool ValueOf(Expr *dest, const Expr *source) {
  if (!NotGiven(source)) return CopyOf(dest, source);
  ExprSetFloat(dest, 0.0f);
  return true;
}
// With a source of -4 and a factor of 1.5 the result is -6. A source left out has become 0 before
// the scaling, so it stays 0.
bool TimesOf(Expr *dest, const Expr *source, float factor) {
  if (!ValueOf(dest, source)) return false;
  ExprScale(dest, factor);
  return true;
}
// Used for the guard share of the power values. The source must be final by then: if getpower is
// 30, the guard value becomes 15.
bool HalfOf(Expr *dest, const Expr *source) {
  if (!ExprClone(dest, source)) return false;
  ExprHalve(dest);
  return true;
}

// The first non-blank letter of a key's text, upper case; 0 for none.
char FirstLetter(const char *text) { return ScriptUpper(*ScriptSkipBlanks(text)); }

// An animation kind letter into *out; absent keeps it. False for another letter.
bool ReadAnimType(TxtParse *text, const char *key, int32_t *out) {
  const char *value = TxtParseGetValue(text, key);
  if (!value) return true;
  static const char kLetters[] = "LMHBUD";  // in HitAnimType order
  const char letter = FirstLetter(value);
  // The check for an empty value is needed because strchr also finds the terminator: a letter of 0
  // would match the end of kLetters and give index 6. Only the first letter counts, so "Hard"
  // gives 'H' and index 2.
  const char *at = letter ? std::strchr(kLetters, letter) : nullptr;
  if (!at) return false;
  *out = (int32_t)(at - kLetters);
  return true;
}

// Works like ReadAnimType: an absent key keeps the caller's preset, and only the first letter is
// compared, so "Low" and "l" are the same. An unknown letter gives false and leaves *out
// unchanged.
bool ReadHeight(TxtParse *text, const char *key, int32_t *out) {
  const char *value = TxtParseGetValue(text, key);
  if (!value) return true;
  switch (FirstLetter(value)) {
    case 'H': *out = kHitHeightHigh; return true;
    case 'L': *out = kHitHeightLow; return true;
    case 'N': *out = kHitHeightNone; return true;
    case 'T': *out = kHitHeightTrip; return true;
    default: return false;
  }
}

// Stores the message for the loader and returns 0, so a parse function can report and leave in one
// statement.
int Fail(const char *message) {
  TextCopy(GameErrorText(), kErrorTextSize, message);
  return 0;
}

// "priority": an int expression, then optionally "," and a kind word.
bool ReadPriority(TxtParse *text, SCtrlHitDefParams *b, CharDef *def) {
  ExprSetInt(&b->priority, 4);
  b->priorityKind = kHitPriorityHit;
  const char *value = TxtParseGetValue(text, "priority");
  if (!value) return true;
  const char *end = nullptr;
  if (!ExprCompile(value, &b->priority, def, &end, kExprExpectInt)) return false;
  // The expression compiler stops at the end of the number and reports where. For "5, Miss" that
  // is the comma, and the letter after it selects kHitPriorityMiss; a plain "5" ends here and
  // keeps kHitPriorityHit. A comma with nothing after it fails.
  end = end ? ScriptSkipBlanks(end) : "";
  if (!*end) return true;
  if (*end != ',') return false;
  switch (FirstLetter(end + 1)) {
    case 'H': b->priorityKind = kHitPriorityHit; return true;
    case 'M': b->priorityKind = kHitPriorityMiss; return true;
    case 'D': b->priorityKind = kHitPriorityDodge; return true;
    default: return false;
  }
}

// A spark key: "S" before the number takes it from the character's own animations.
bool ReadSpark(TxtParse *text, const char *key, Expr *expr, int32_t *own, CharDef *def) {
  ExprSetInt(expr, -2);
  *own = 0;
  // The flag starts at 1, so a number without the letter refers to the fight animations. *own is
  // the opposite of the flag: it becomes 1 only when the parser cleared it.
  int fight = 1;
  if (!ParamParseAnimRef(TxtParseGetValue(text, key), &fight, def, expr)) return false;
  *own = fight == 0;
  return true;
}

bool ReadSound(TxtParse *text, const char *key, Expr *group, Expr *number, int32_t *source, CharDef *def) {
  ExprSetInt(group, -1);
  ExprSetInt(number, 0);
  int fight = 1;
  if (!ParamParseSoundRef(TxtParseGetValue(text, key), &fight, def, group, number)) return false;
  *source = fight;
  // Stores the flag as it is, not inverted as ReadSpark does, so the two fields have opposite
  // senses.
  return true;
}

// A float pair whose values may be "n" (not given).
bool ReadFloatPair(TxtParse *text, const char *key, Expr *x, Expr *y, CharDef *def) {
  // An absent key leaves 0 for both components, while a written "n" leaves the marker. NotGiven
  // and the copies made from these fields depend on that difference.
  ExprSetFloat(x, 0.0f);
  ExprSetFloat(y, 0.0f);
  return ParamParseFloatPair(x, TxtParseGetValue(text, key), y, def) != 0;
}

// "snap" (x, y, t; an older character writes an ignored value before t),
// else "mindist" and "maxdist".
bool ReadDistances(TxtParse *text, SCtrlHitDefParams *b, CharDef *def) {
  // Without a character definition the newer key format is assumed.
  const bool current = !def || def->EngineVersion >= kSCtrlVersion10;
  for (Expr *e : {&b->minDistX, &b->minDistY, &b->maxDistX, &b->maxDistY}) ExprSetInt(e, kHitDistNotGiven);
  ExprSetInt(&b->p2BindTime, 0);
  int read = 0;
  if (TxtParseGetValue(text, "snap")) {
    // The null pointer stands in the place of the ignored value. So "30, 0, 5" for a current
    // character and "30, 0, 9, 5" for an older one both give x 30, y 0 and a bind time of 5.
    const bool ok = current ? ReadList(text, "snap", "iii", def, &read, &b->minDistX, &b->minDistY, &b->p2BindTime)
                            : ReadList(text, "snap", "iiii", def, &read, &b->minDistX, &b->minDistY, nullptr,
                                       &b->p2BindTime);
    // "snap" fixes the distance by making the maximum equal to the minimum. "mindist" and
    // "maxdist" are not read at all in this case.
    return ok && CopyOf(&b->maxDistX, &b->minDistX) && CopyOf(&b->maxDistY, &b->minDistY);
  }
  // Older characters may write a third value here as well, which is parsed and dropped. The bind
  // time stays 0 because only "snap" sets it.
  const char *format = current ? "ii" : "iii";
  return ReadList(text, "mindist", format, def, &read, &b->minDistX, &b->minDistY, nullptr) &&
         ReadList(text, "maxdist", format, def, &read, &b->maxDistX, &b->maxDistY, nullptr);
}

bool Int(TxtParse *text, const char *key, Expr *expr, CharDef *def, int32_t dflt) {
  return ParamGetInt(key, text, expr, def, dflt) != 0;
}
bool Float(TxtParse *text, const char *key, Expr *expr, CharDef *def, float dflt) {
  return ParamGetFloat(key, text, expr, def, dflt) != 0;
}
// A key whose default is already in expr: compiled over it when present.
bool Over(TxtParse *text, const char *key, Expr *expr, CharDef *def, int expected) {
  // Goes with CopyOf, ValueOf or TimesOf: the caller puts the derived default in first, and an
  // absent key keeps it.
  return ParamCompileOver(TxtParseGetValue(text, key), expr, def, nullptr, expected) != 0;
}

}  // namespace

// Compiles the keys in dependency order, since many defaults are copies of earlier fields as they
// stand at that moment. Moving a key above its source would copy an expression that is not yet
// set. The first key that fails ends the parse with 0; reversalAttr is not touched here because
// ParseBlock sets it beforehand.
int SCtrlHitDefParse(TxtParse *text, SCtrlHitDefParams *b, CharDef *def) {
  if (!b) return 0;
  int read = 0;
  // The multipliers are folded into the default power values at load time, so a later change of
  // the rules does not reach a block already parsed. Without Game both are 0 and so are those
  // defaults.
  const float attackMul = Game ? Game->rules.attackLifeToPowerMul : 0.0f;
  const float getHitMul = Game ? Game->rules.getHitLifeToPowerMul : 0.0f;

  b->attr = 0;
  if (const char *attr = TxtParseGetValue(text, "attr")) {
    b->attr = ParamParseHitAttr(attr, nullptr);
    // A negative result marks an invalid attribute. This has to be settled here, because attr is
    // used further down to choose the defaults of "hitonce" and the corner push.
    if (b->attr < 0) return ScriptQuietFail();
  }
  b->affectTeam = 2;
  if (const char *team = TxtParseGetValue(text, "affectteam")) {
    // The values combine as bits: 3 for both teams is the sum of 2 for enemies and 1 for friends.
    // An absent key means enemies only.
    switch (FirstLetter(team)) {
      case 'B': b->affectTeam = 3; break;
      case 'E': b->affectTeam = 2; break;
      case 'F': b->affectTeam = 1; break;
      default: return Fail("Invalid affectteam value");
    }
  }
  if (!Int(text, "id", &b->id, def, 0) || !Int(text, "chainid", &b->chainId, def, -1)) return 0;
  // -1 in either place excludes nothing, and SCtrlHitDefApply also uses it as the lowest legal
  // value.
  ExprSetInt(&b->noChainId[0], -1);
  ExprSetInt(&b->noChainId[1], -1);
  if (!ReadList(text, "nochainid", "ii", def, &read, &b->noChainId[0], &b->noChainId[1])) return 0;
  if (!ReadSpark(text, "sparkno", &b->sparkNo, &b->sparkNoOwn, def)) return 0;
  if (!ReadSpark(text, "guard.sparkno", &b->guardSparkNo, &b->guardSparkNoOwn, def)) return 0;
  ExprSetInt(&b->sparkX, 0);
  ExprSetInt(&b->sparkY, 0);
  if (!ReadList(text, "sparkxy", "ii", def, &read, &b->sparkX, &b->sparkY)) return 0;
  ExprSetInt(&b->p1PauseTime, 0);
  ExprSetInt(&b->p2ShakeTime, 0);
  if (!ReadList(text, "pausetime", "ii", def, &read, &b->p1PauseTime, &b->p2ShakeTime)) return 0;
  if (!ReadList(text, "guard.pausetime", "ii", def, &read, &b->guardP1PauseTime, &b->guardP2ShakeTime)) return 0;
  // read counts the values of "guard.pausetime". After "pausetime = 12, 10", an absent guard key
  // gives 12 and 10, while "guard.pausetime = 6" gives 6 and 10. read is shared by all lists, so
  // these tests must directly follow the list they belong to.
  if (read == 0 && !CopyOf(&b->guardP1PauseTime, &b->p1PauseTime)) return 0;
  if (read < 2 && !CopyOf(&b->guardP2ShakeTime, &b->p2ShakeTime)) return 0;
  if (!Int(text, "kill", &b->kill, def, 1) || !Int(text, "guard.kill", &b->guardKill, def, 1) ||
      !Int(text, "fall.kill", &b->fallKill, def, 1))
    return 0;
  // Throws hit once by default, all other attributes do not. The key still overrides either.
  if (!Int(text, "hitonce", &b->hitOnce, def, (b->attr & kHitAttrThrows) ? 1 : 0)) return 0;
  if (!Int(text, "numhits", &b->numHits, def, 1)) return 0;
  ExprSetInt(&b->damage, 0);
  ExprSetInt(&b->guardDamage, 0);
  if (!ReadList(text, "damage", "ii", def, &read, &b->damage, &b->guardDamage)) return 0;
  if (!ReadList(text, "getpower", "ii", def, &read, &b->getPower, &b->guardGetPower)) return 0;
  // With a multiplier of 0.5 and a damage of 40, an absent "getpower" gives 20, and the next line
  // makes the guard value 10. "getpower = 30" gives 30 and 15, and two written values leave both
  // lines idle. The order matters, because the half is taken from the finished first value.
  if (read == 0 && !TimesOf(&b->getPower, &b->damage, attackMul)) return 0;
  if (read < 2 && !HalfOf(&b->guardGetPower, &b->getPower)) return 0;
  if (!ReadList(text, "givepower", "ii", def, &read, &b->givePower, &b->guardGivePower)) return 0;
  // Same scheme as for "getpower", but scaled by the multiplier for the side that is hit.
  if (read == 0 && !TimesOf(&b->givePower, &b->damage, getHitMul)) return 0;
  if (read < 2 && !HalfOf(&b->guardGivePower, &b->givePower)) return 0;
  if (!ReadPriority(text, b, def)) return ScriptQuietFail();
  if (!ReadSound(text, "hitsound", &b->hitSoundGroup, &b->hitSoundNumber, &b->hitSoundSource, def)) return 0;
  if (!ReadSound(text, "guardsound", &b->guardSoundGroup, &b->guardSoundNumber, &b->guardSoundSource, def)) return 0;
  if (!Int(text, "ground.slidetime", &b->groundSlideTime, def, 0) ||
      !Int(text, "ground.hittime", &b->groundHitTime, def, 0))
    return 0;
  if (!ReadFloatPair(text, "ground.velocity", &b->groundVelX, &b->groundVelY, def)) return 0;
  if (!ReadFloatPair(text, "air.velocity", &b->airVelX, &b->airVelY, def)) return 0;
  if (!Int(text, "air.juggle", &b->airJuggle, def, -1) || !Int(text, "air.hittime", &b->airHitTime, def, 20)) return 0;
  if (!ReadDistances(text, b, def)) return 0;
  // The longer key wins when both are written; the shorter one is only a fallback.
  const char *sprKey = TxtParseGetValue(text, "p1sprpriority") ? "p1sprpriority" : "sprpriority";
  if (!Int(text, sprKey, &b->p1SprPriority, def, 1) || !Int(text, "p2sprpriority", &b->p2SprPriority, def, 0)) return 0;
  if (!Int(text, "p1facing", &b->p1Facing, def, 0) || !Int(text, "p1getp2facing", &b->p1GetP2Facing, def, 0) ||
      !Int(text, "p2facing", &b->p2Facing, def, 0))
    return 0;
  if (!Int(text, "p1stateno", &b->p1StateNo, def, -1) || !Int(text, "p2stateno", &b->p2StateNo, def, -1)) return 0;
  // What counts is that the key is written, not its value, since the expression cannot be
  // evaluated at load time. Even "p2stateno = -1" switches the default of "p2getp1state" to 1.
  const bool p2State = TxtParseGetValue(text, "p2stateno") != nullptr;
  if (!Int(text, "p2getp1state", &b->p2GetP1State, def, p2State ? 1 : 0)) return 0;
  if (!Int(text, "forcestand", &b->forceStand, def, 0)) return 0;
  // Records whether the key was written, because the compiled default of 0 looks the same as a
  // written 0. SCtrlHitDefApply needs the difference when it decides whether to force standing by
  // itself.
  b->forceStandGiven = TxtParseGetValue(text, "forcestand") != nullptr;
  if (!Int(text, "forcenofall", &b->forceNoFall, def, 0) || !Int(text, "fall.damage", &b->fallDamage, def, 0)) return 0;
  if (!Float(text, "fall.xvelocity", &b->fallXVelocity, def, kNotGivenFloat)) return 0;
  // The default is scaled to the game width here, once. A value written in the file is taken as it
  // is.
  if (!Float(text, "fall.yvelocity", &b->fallYVelocity, def, CameraScale320(kFallYVelocity))) return 0;
  if (!Int(text, "fall.recover", &b->fallRecover, def, 1) ||
      !Int(text, "fall.recovertime", &b->fallRecoverTime, def, kRecoverTimeDefault))
    return 0;
  if (!Float(text, "yaccel", &b->yAccel, def, kNotGivenFloat)) return 0;
  if (!ReadList(text, "down.velocity", "ff", def, &read, &b->downVelX, &b->downVelY)) return 0;
  // Each component falls back on its own: "down.velocity = -2" keeps x at -2 and takes only y from
  // "air.velocity".
  if (read == 0 && !CopyOf(&b->downVelX, &b->airVelX)) return 0;
  if (read < 2 && !CopyOf(&b->downVelY, &b->airVelY)) return 0;
  if (!Int(text, "down.bounce", &b->downBounce, def, 0) || !Int(text, "down.hittime", &b->downHitTime, def, 20))
    return 0;
  // Start of a chain: ground.slidetime feeds guard.slidetime, that feeds guard.ctrltime, and that
  // feeds airguard.ctrltime further down. With ground.slidetime at 10 all of them are 10; adding
  // "guard.slidetime = 8" makes it and both control times 8.
  if (!CopyOf(&b->guardSlideTime, &b->groundSlideTime) || !Over(text, "guard.slidetime", &b->guardSlideTime, def, kExprExpectInt))
    return 0;
  if (!CopyOf(&b->guardHitTime, &b->groundHitTime) || !Over(text, "guard.hittime", &b->guardHitTime, def, kExprExpectInt))
    return 0;
  if (!ValueOf(&b->guardVel, &b->groundVelX) || !Over(text, "guard.velocity", &b->guardVel, def, kExprExpectFloat))
    return 0;
  if (!CopyOf(&b->guardCtrlTime, &b->guardSlideTime) || !Over(text, "guard.ctrltime", &b->guardCtrlTime, def, kExprExpectInt))
    return 0;
  if (!Int(text, "guard.dist", &b->guardDist, def, -1)) return 0;
  // An attribute with the air bit gets no push by default, otherwise it is 1.3 times the guard
  // velocity, so -10 gives -13. The other corner pushes below copy this field and inherit the same
  // choice.
  if (b->attr & kHitAttrAir)
    ExprSetFloat(&b->groundCornerPushVelOff, 0.0f);
  else if (!TimesOf(&b->groundCornerPushVelOff, &b->guardVel, kCornerPushFactor))
    return 0;
  // A written key replaces either default, also for air attacks, and must be compiled before the
  // loop below copies the field.
  if (!Over(text, "ground.cornerpush.veloff", &b->groundCornerPushVelOff, def, kExprExpectFloat)) return 0;
  const struct {
    const char *key;
    Expr *expr;
  } pushes[] = {{"air.cornerpush.veloff", &b->airCornerPushVelOff},
                {"down.cornerpush.veloff", &b->downCornerPushVelOff},
                {"guard.cornerpush.veloff", &b->guardCornerPushVelOff}};
  // All three take the ground value after its own key was applied. The airguard push is handled
  // after the loop because its source is the guard push, which is final only then.
  for (const auto &push : pushes)
    if (!CopyOf(push.expr, &b->groundCornerPushVelOff) || !Over(text, push.key, push.expr, def, kExprExpectFloat))
      return 0;
  if (!CopyOf(&b->airGuardCornerPushVelOff, &b->guardCornerPushVelOff) ||
      !Over(text, "airguard.cornerpush.veloff", &b->airGuardCornerPushVelOff, def, kExprExpectFloat))
    return 0;
  if (!ReadList(text, "airguard.velocity", "ff", def, &read, &b->airGuardVelX, &b->airGuardVelY)) return 0;
  // With "air.velocity = -4, -6" the defaults are -6 and -3: faster sideways and half as high. A
  // single written value replaces x only.
  if (read == 0 && !TimesOf(&b->airGuardVelX, &b->airVelX, kAirGuardXFactor)) return 0;
  if (read < 2 && !TimesOf(&b->airGuardVelY, &b->airVelY, kAirGuardYFactor)) return 0;
  if (!CopyOf(&b->airGuardCtrlTime, &b->guardCtrlTime) ||
      !Over(text, "airguard.ctrltime", &b->airGuardCtrlTime, def, kExprExpectInt))
    return 0;
  if (!Int(text, "fall", &b->fall, def, 0)) return 0;
  if (!CopyOf(&b->airFall, &b->fall) || !Over(text, "air.fall", &b->airFall, def, kExprExpectInt)) return 0;
  const char *guardFlag = TxtParseGetValue(text, "guardflag");
  // An absent "guardflag" means no flags at all, whereas an absent "hitflag" means the default
  // set.
  b->guardFlag = guardFlag ? ParamParseHitFlags(guardFlag) : 0;
  const char *hitFlag = TxtParseGetValue(text, "hitflag");
  b->hitFlag = hitFlag ? ParamParseHitFlags(hitFlag) : kHitFlagDefaultSet;
  b->animType = kHitAnimLight;
  if (!ReadAnimType(text, "animtype", &b->animType)) return Fail("Invalid animtype");
  // Presets before reading, because ReadAnimType keeps what it finds when the key is absent. The
  // air kind follows the ground kind even when the latter was itself a default.
  b->airAnimType = b->animType;
  if (!ReadAnimType(text, "air.animtype", &b->airAnimType)) return Fail("Invalid air.animtype");
  // Only the two upward kinds carry over into the fall. "animtype = Hard" alone gives a hard air
  // animation and kHitAnimBack for the fall, while "air.animtype = Up" gives Up for both.
  b->fallAnimType = b->airAnimType == kHitAnimUp || b->airAnimType == kHitAnimDiagUp ? b->airAnimType : kHitAnimBack;
  if (!ReadAnimType(text, "fall.animtype", &b->fallAnimType)) return Fail("Invalid fall.animtype");
  b->groundType = kHitHeightHigh;
  if (!ReadHeight(text, "ground.type", &b->groundType)) return Fail("Invalid ground.type");
  // The copy is made after "ground.type" was read, so a low ground hit is also low in the air
  // unless "air.type" says otherwise.
  b->airType = b->groundType;
  if (!ReadHeight(text, "air.type", &b->airType)) return Fail("Invalid air.type");
  if (!SCtrlPalFXParse(&b->palFX, text, def, 1)) return 0;
  // Set after the parse so that it holds whatever the palette keys left in the field.
  b->palFX.target = kPalFXTargetOwn;
  // Both shakes use the reader of the EnvShake controller and differ only in the key prefix. The
  // second is read only if the first succeeded.
  return SCtrlEnvShakeParse("envshake.", text, &b->envShake, def) &&
         SCtrlEnvShakeParse("fall.envshake.", text, &b->fallEnvShake, def);
}

// ============================================================================
// Evaluation
// ============================================================================

namespace {

// Evaluation of the block for one player with the replacement warnings.
struct HitDefEval {
  Player *player;

  int32_t Int(const Expr &e) const { return ExprEvalInt(player, &e, 1); }
  int32_t Quiet(const Expr &e) const { return ExprEvalInt(player, &e, 0); }
  float Float(const Expr &e) const { return ExprEvalFloat(player, &e); }
  // Reduces any value to 0 or 1, negative ones included, so later code may compare with 1.
  int32_t Flag(const Expr &e) const { return Int(e) != 0; }
  // The value, or replacement with the warning when it lies below least.
  int32_t AtLeast(const Expr &e, int32_t least, int32_t replacement, const char *message) const {
    // The expression is evaluated once and the result kept, so the value tested is also the one
    // returned. The replacement need not equal the limit: a recover time of -3 becomes 4 although
    // 0 is allowed.
    const int32_t v = Int(e);
    if (v >= least) return v;
    WarnPlayer(player, message);
    return replacement;
  }
};

// The ReversalDef debug line's run-wide count (main thread only).
int32_t reversalDebugCount = 0;

}  // namespace

// Turns the compiled block into plain numbers in h for this activation. It overwrites the juggle
// points and the guard distance and does not activate anything, so RunHitDef saves those two
// fields first and sets the active flag and serial number afterwards.
int SCtrlHitDefApply(const SCtrlHitDefParams *b, HitDef *h, Player *player) {
  const HitDefEval ev{player};
  // Only ParseBlock for a ReversalDef reads a value into reversalAttr, so a nonzero value
  // identifies that controller here.
  const bool reversal = b->reversalAttr != 0;
  const int32_t tick = Game ? Game->runtime.gameTime : 0;

  h->affectTeam = b->affectTeam;
  h->attr = b->attr;
  h->id = ev.AtLeast(b->id, 0, 0, "assigned negative hitID");
  h->chainId = ev.AtLeast(b->chainId, -1, -1, "specified negative chainID");
  h->noChainId[0] = ev.AtLeast(b->noChainId[0], -1, -1, "specified negative nochainID");
  h->noChainId[1] = ev.AtLeast(b->noChainId[1], -1, -1, "specified negative nochainID2");
  // A chain id that is also excluded contradicts itself, so all three conditions are dropped:
  // chainid 200 with nochainid 200 leaves -1 everywhere. The first test keeps the ordinary case,
  // where all are -1 already, out of this.
  if (h->chainId != -1 && (h->chainId == h->noChainId[0] || h->chainId == h->noChainId[1]))
    h->chainId = h->noChainId[0] = h->noChainId[1] = -1;
  h->kill = ev.Flag(b->kill);
  h->guardKill = ev.Flag(b->guardKill);
  h->fallKill = ev.Flag(b->fallKill);
  h->hitOnce = ev.Flag(b->hitOnce);
  h->juggle = ev.AtLeast(b->airJuggle, -1, -1, "illegal juggle points");
  h->damage = ev.Int(b->damage);
  h->guardDamage = ev.Int(b->guardDamage);
  h->getPower = ev.Quiet(b->getPower);
  h->guardGetPower = ev.Quiet(b->guardGetPower);
  h->givePower = ev.Quiet(b->givePower);
  h->guardGivePower = ev.Quiet(b->guardGivePower);
  h->p2ShakeTime = ev.AtLeast(b->p2ShakeTime, 0, 0, "specified negative p2shaketime");
  h->p1PauseTime = ev.AtLeast(b->p1PauseTime, 0, 0, "specified negative pausetime");
  const bool old = player && player->Char && player->Char->EngineVersion < kSCtrlVersion10;
  if (old && !reversal) {
    // Characters of an older engine version pause one tick less, so 12 becomes 11. The test
    // against 0 keeps the time from turning negative. Reversals keep their full pause.
    if (h->p1PauseTime > 0) h->p1PauseTime--;
    WarnPlayerF(player, "%4i: no", tick);
  } else if (old) {
    WarnPlayerF(player, "%4i: %i", tick, ++reversalDebugCount);
  }
  h->numHits = ev.Int(b->numHits);
  h->hitSoundGroup = ev.AtLeast(b->hitSoundGroup, -1, -1, "specified illegal sound group");
  h->hitSoundNumber = ev.AtLeast(b->hitSoundNumber, -1, -1, "specified illegal sound no");
  h->hitSoundSource = b->hitSoundSource;
  h->guardSoundGroup = ev.AtLeast(b->guardSoundGroup, -1, -1, "specified illegal gsound group");
  h->guardSoundNumber = ev.AtLeast(b->guardSoundNumber, -1, -1, "specified illegal gsound no");
  h->guardSoundSource = b->guardSoundSource;
  h->guardFlag = b->guardFlag;
  // The fall flag is added at run time because "fall" is an expression and may change between
  // activations, whereas the other flags were fixed at load time.
  h->hitFlag = b->hitFlag | (ev.Int(b->fall) != 0 ? kHitFlagFall : 0);
  h->priority = ev.AtLeast(b->priority, 0, 0, "specified negative hit priority");
  h->priorityKind = b->priorityKind;
  h->p1StateNo = ev.AtLeast(b->p1StateNo, -1, -1, "specified negative p1stateno");
  h->p2StateNo = ev.AtLeast(b->p2StateNo, -1, -1, "specified negative p2stateno");
  h->p2GetP1State = ev.Flag(b->p2GetP1State);
  // The owner is filled in only when the hit player is to use the attacker's states. In the other
  // case p2StateOwner keeps its earlier content, so it is meaningful only while p2GetP1State is 1.
  if (h->p2GetP1State == 1 && player) StateGetOwnerContext(player, &h->p2StateOwner);
  h->p2BindTime = ev.AtLeast(b->p2BindTime, -1, kHitDefP2BindBad, "specified illegal p2bindtime");
  h->p1SprPriority = ev.Int(b->p1SprPriority);
  h->p2SprPriority = ev.Int(b->p2SprPriority);
  h->animType = b->animType;
  h->forceStand = ev.Flag(b->forceStand);
  h->forceNoFall = ev.Flag(b->forceNoFall);
  h->reversalAttr = b->reversalAttr;
  h->fallDamage = ev.Int(b->fallDamage);
  h->fallAnimType = b->fallAnimType;
  h->fallXVelocity = ev.Float(b->fallXVelocity);
  h->fallYVelocity = ev.Float(b->fallYVelocity);
  h->fallRecover = ev.Flag(b->fallRecover);
  h->fallRecoverTime = ev.AtLeast(b->fallRecoverTime, 0, kRecoverTimeDefault, "specified negative recovertime");
  SCtrlEnvShakeApply(player, &b->fallEnvShake, &h->fallShake);
  h->sparkNo = ev.AtLeast(b->sparkNo, -2, -2, "illegal spark no");
  h->sparkNoOwn = b->sparkNoOwn;
  h->guardSparkNo = ev.AtLeast(b->guardSparkNo, -2, -2, "illegal gspark no");
  h->guardSparkNoOwn = b->guardSparkNoOwn;
  h->sparkX = ev.Int(b->sparkX);
  h->sparkY = ev.Int(b->sparkY);
  const int32_t p1Facing = ev.Int(b->p1Facing), p1GetP2Facing = ev.Int(b->p1GetP2Facing);
  // Only the sign matters for both values: p1facing turns the attacker when negative, and
  // p1getp2facing is reduced to -1, 0 or 1, so 7 becomes 1.
  h->p1Turns = p1Facing < 0;
  h->p1GetP2Facing = (p1GetP2Facing > 0) - (p1GetP2Facing < 0);
  // Taking the facing from the other player overrules the plain turn, so this line must come after
  // both values are known.
  if (h->p1GetP2Facing != 0) h->p1Turns = 0;
  h->minDistX = ev.Int(b->minDistX);
  h->minDistY = ev.Int(b->minDistY);
  h->maxDistX = ev.Int(b->maxDistX);
  h->maxDistY = ev.Int(b->maxDistY);
  h->p2Facing = ev.Int(b->p2Facing);
  // Values outside the range are not clamped to the nearest end: 2 becomes 0, not 1.
  if (h->p2Facing < -1 || h->p2Facing > 1) {
    WarnPlayer(player, "Illegal p2facing parameter");
    h->p2Facing = 0;
  }
  h->groundType = b->groundType;
  h->groundHitTime = ev.AtLeast(b->groundHitTime, 0, 0, "negative ground.p2hittime");
  h->groundSlideTime = ev.AtLeast(b->groundSlideTime, 0, 0, "negative ground.p2slidetime");
  h->groundVelX = ev.Float(b->groundVelX);
  h->groundVelY = ev.Float(b->groundVelY);
  h->groundCornerPushVelOff = ev.Float(b->groundCornerPushVelOff);
  h->airType = b->airType;
  h->airAnimType = b->airAnimType;
  h->airHitTime = ev.AtLeast(b->airHitTime, 0, 0, "negative air.p2hittime");
  // Evaluated as a float and cut toward zero rather than reduced to 0 or 1 as the other flags are,
  // so 2 stays 2 and 0.5 becomes 0.
  h->airFall = UtilTruncToInt(ev.Float(b->airFall));
  h->airVelX = ev.Float(b->airVelX);
  h->airVelY = ev.Float(b->airVelY);
  h->airCornerPushVelOff = ev.Float(b->airCornerPushVelOff);
  h->downBounce = ev.Flag(b->downBounce);
  h->downHitTime = ev.AtLeast(b->downHitTime, 0, 0, "negative down.p2hittime");
  h->downVelX = ev.Float(b->downVelX);
  h->downVelY = ev.Float(b->downVelY);
  h->downCornerPushVelOff = ev.Float(b->downCornerPushVelOff);
  h->guardVel = ev.Float(b->guardVel);
  h->guardHitTime = ev.AtLeast(b->guardHitTime, 0, 0, "negative guard.p2hittime");
  h->guardSlideTime = ev.AtLeast(b->guardSlideTime, 0, 0, "negative guard.p2slidetime");
  h->guardCtrlTime = ev.AtLeast(b->guardCtrlTime, 0, 0, "negative guard.p2ctrltime");
  h->guardDist = ev.Int(b->guardDist);
  h->guardP2ShakeTime = ev.AtLeast(b->guardP2ShakeTime, 0, 0, "negative guard.p2shaketime");
  h->guardP1PauseTime = ev.AtLeast(b->guardP1PauseTime, 0, 0, "negative guard.p1pausetime");
  // The same one tick reduction as for the hit pause, but without the exception for reversals. It
  // needs the guard time already checked, which the line above has done.
  if (old && h->guardP1PauseTime > 0) h->guardP1PauseTime--;
  h->guardCornerPushVelOff = ev.Float(b->guardCornerPushVelOff);
  h->airGuardVelX = ev.Float(b->airGuardVelX);
  h->airGuardVelY = ev.Float(b->airGuardVelY);
  h->airGuardCtrlTime = ev.AtLeast(b->airGuardCtrlTime, 0, 0, "negative airguard.p2ctrltime");
  h->airGuardCornerPushVelOff = ev.Float(b->airGuardCornerPushVelOff);
  h->yAccel = ev.Float(b->yAccel);
  // A ground hit that lifts or drops the target forces it to stand, unless the file says
  // otherwise: with "ground.velocity = -4, -8" the flag becomes 1, but a written "forcestand = 0"
  // is respected. It must follow the assignment of groundVelY.
  if (!h->forceStand && !b->forceStandGiven && h->groundVelY != 0.0f) h->forceStand = 1;
  SCtrlPalFXApply(player, &h->palFX, &b->palFX);
  SCtrlEnvShakeApply(player, &b->envShake, &h->envShake);
  return 1;
}

// Releases the listed expressions and then the three nested blocks, which EachExpr does not cover.
// The block's own memory is left to the caller.
void SCtrlHitDefFree(SCtrlHitDefParams *b) {
  if (!b) return;
  EachExpr(b, [](Expr *e) { ExprFree(e); });
  SCtrlPalFXFree(&b->palFX);
  SCtrlEnvShakeFree(&b->envShake);
  SCtrlEnvShakeFree(&b->fallEnvShake);
}

// ============================================================================
// Registrations and the controller run
// ============================================================================

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *row, CharDef *def) {
  auto *b = static_cast<SCtrlHitDefParams *>(ctrl->Block);
  if (row->type == kSCtrlReversalDef) {
    // "reversal.attr" is required and is read before the common keys, so a ReversalDef without it
    // fails even if the rest is correct. A HitDef row skips this part.
    const char *attr = TxtParseGetValue(text, "reversal.attr");
    if (!attr) return Fail("Missing reversal.attr parameter");
    b->reversalAttr = ParamParseHitAttr(attr, nullptr);
    if (b->reversalAttr < 0) {
      TextFormat(GameErrorText(), kErrorTextSize, "Invalid reversal.attr: %s", attr);
      return 0;
    }
  }
  // From here on both controllers are read alike, including the ordinary "attr" key.
  return SCtrlHitDefParse(text, b, def);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlHitDefParams, SCtrlHitDefFree>;

// Activates the player's hit definition. The juggle points the state set on
// entry and a guard distance of -1 keep the player's values; the hit damage
// takes the attack multiplier.
int RunHitDef(Player *player, SCtrl *ctrl, StateRelations *) {
  HitDef &h = player->HitDef;
  // Both values must be saved before the apply, which writes its own results over them. The juggle
  // points are always put back, the guard distance only if the new one is -1.
  const int32_t guardDist = h.guardDist, juggle = h.juggle;
  SCtrlHitDefApply(static_cast<const SCtrlHitDefParams *>(ctrl->Block), &h, player);
  h.active = 1;
  // Decided by the controller's type, so a HitDef leaves the mark of an earlier hit as it stands.
  if (ctrl->Type == kSCtrlReversalDef) h.hitOnceUsed = 0;
  h.juggle = juggle;
  const int32_t damage = h.damage;
  // Adding 0.5 before the cut rounds positive damage to the nearest whole number: 30 with a
  // multiplier of 0.75 is 22.5 and gives 23. Guard damage is not scaled here.
  h.damage = UtilTruncToInt((float)damage * player->AttackMul + 0.5f);
  // Damage that was positive never scales away entirely: 1 with a multiplier of 0.25 is cut to 0
  // and raised to 1. Damage of 0 or less is not raised.
  if (damage >= 1 && h.damage < 1) h.damage = 1;
  if (h.guardDist == -1) h.guardDist = guardDist;
  if (Game) {
    MatchState &m = Game->match;
    // The number is taken before the counter moves on, so successive activations in a match carry
    // different serials, also when the same controller runs again.
    h.serial = m.hitDefSerial;
    // The addition is done unsigned because a signed overflow is undefined; after the largest
    // value the counter wraps around to the lowest.
    m.hitDefSerial = (int32_t)((uint32_t)m.hitDefSerial + 1u);
  }
  return 0;
}

constexpr int32_t kBlock = (int32_t)sizeof(SCtrlHitDefParams);
// Both rows share their parse, run and free functions, which tell the controllers apart by type
// number. ReversalDef takes its number from the constant those comparisons use.
const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"hitdef", 37, kBlock, ParseBlock, RunHitDef, FreeBlock, "\nError parsing Hitdef"},
    {"reversaldef", kSCtrlReversalDef, kBlock, ParseBlock, RunHitDef, FreeBlock, "\nError parsing Reversaldef"},
};

}  // namespace

// The count follows from the table's size, so a new row needs no change here.
const SCtrlFamily SCtrlHitDefFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
