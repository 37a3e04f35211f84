// The Projectile controller: its keys with their defaults (bounds in the
// character's units of a 320-wide game), the embedded hit definition and
// trail, the launch of one projectile into its owner's list, and the run
// step that notes the new projectile and scales its damage.
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

namespace {

// Turns the text of one projectile controller into a block of expressions, and a run of that block
// into a live projectile. Parsing gives missing keys their defaults. At run time the expressions
// are evaluated against the running player into a local Projectile, which ProjLaunch puts into the
// owner's list; the slot it returns is then the way back to the stored entry, for the trail and
// the damage scaling. The game width feeds both the parsed defaults and the launch position, and
// is 320 when there is no Game.
int GameWidth() { return Game ? UtilTruncToInt(Game->config.gameCoord[0]) : 320; }

// Every expression of the block but the hit definition's, in field order.
template <typename F>
void EachExpr(SCtrlProjectileParams *b, F f) {
  // SCtrlProjectileFree reaches the expressions only through this list, so an expression added to
  // the block must be added here too or it is not released.
  for (Expr *e : {&b->projId, &b->offsetX, &b->offsetY, &b->projRemove, &b->projRemoveTime, &b->projMissTime,
                  &b->projEdgeBound, &b->projStageBound, &b->projHeightBoundLow, &b->projHeightBoundHigh,
                  &b->projHits, &b->projPriority, &b->projAnim, &b->projHitAnim, &b->projRemAnim,
                  &b->projCancelAnim, &b->projShadow[0], &b->projShadow[1], &b->projShadow[2],
                  &b->projSprPriority, &b->velX, &b->velY, &b->velMulX, &b->velMulY, &b->remVelX, &b->remVelY,
                  &b->accelX, &b->accelY, &b->projScaleX, &b->projScaleY, &b->superMoveTime, &b->pauseMoveTime})
    f(e);
}

int Fail(const char *message) {
  TextCopy(GameErrorText(), kErrorTextSize, message);
  return 0;
}

bool Int(TxtParse *text, const char *key, Expr *expr, CharDef *def, int32_t dflt) {
  return ParamGetInt(key, text, expr, def, dflt) != 0;
}

// A list key over the defaults already in its expressions: only text left
// after the values fails; a value that does not compile keeps what was read.
template <typename... E>
bool List(TxtParse *text, const char *key, const char *format, CharDef *def, E... exprs) {
  const char *value = TxtParseGetValue(text, key);
  if (!value) return true;
  const char *end = nullptr;
  ParamGetExprList(value, format, def, &end, exprs...);
  return !end || !*ScriptSkipBlanks(end);
}

// A key whose default is a copy of an earlier key's expression.
bool CopyUnless(TxtParse *text, const char *key, Expr *expr, const Expr *source, CharDef *def) {
  // SCtrlProjectileFree frees each expression on its own, so the default has to be a clone; plain
  // assignment would leave two fields holding the same token arrays.
  if (!TxtParseGetValue(text, key)) return ExprClone(expr, source) != 0;
  return Int(text, key, expr, def, -1);
}

void Pair(Expr *a, Expr *b, float x, float y) {
  ExprSetFloat(a, x);
  ExprSetFloat(b, y);
}

void Warn(Player *player, const char *text) {
  if (player) WarnPlayer(player, text);
}

// v, or replacement with the warning when v is below floor.
int32_t AtLeast(Player *player, int32_t v, int32_t floor, int32_t replacement, const char *warning) {
  // The replacement need not be the floor: a projremovetime of -5 becomes 1 although -1 is
  // accepted, and a projmisstime of -3 becomes 2.
  if (v >= floor) return v;
  Warn(player, warning);
  return replacement;
}

}  // namespace

// Stops at the first failure and returns 0 without releasing anything, so the block keeps what was
// stored until then. The afterImage pointer is written only when its key is given, so the block
// has to arrive with that pointer null for SCtrlProjectileFree to work.
int SCtrlProjectileParse(TxtParse *text, SCtrlProjectileParams *b, CharDef *def) {
  if (!b) return 0;
  const int w = GameWidth();
  if (!Int(text, "projid", &b->projId, def, 0) || !Int(text, "projanim", &b->projAnim, def, 0)) return 0;
  ExprSetInt(&b->offsetX, 0);
  ExprSetInt(&b->offsetY, 0);
  if (!List(text, "offset", "ii", def, &b->offsetX, &b->offsetY)) return 0;
  b->posType = kPosP1;
  if (!ParamGetPosType(text, &b->posType)) return 0;
  if (!Int(text, "projhitanim", &b->projHitAnim, def, -1)) return 0;
  // The order matters, because each default is cloned from the field parsed just before. With only
  // projhitanim = 1005 in the text, projremanim becomes 1005 and then projcancelanim takes 1005
  // from it.
  if (!CopyUnless(text, "projremanim", &b->projRemAnim, &b->projHitAnim, def) ||
      !CopyUnless(text, "projcancelanim", &b->projCancelAnim, &b->projRemAnim, def))
    return 0;
  // Scales with the game width: 40 at a width of 320, 160 at 1280.
  const int32_t bound = UtilTruncToInt(40.0 * w / 320.0);
  if (!Int(text, "projsprpriority", &b->projSprPriority, def, 3) ||
      !Int(text, "projedgebound", &b->projEdgeBound, def, bound) ||
      !Int(text, "projstagebound", &b->projStageBound, def, bound))
    return 0;
  ExprSetInt(&b->projHeightBoundLow, UtilTruncToInt(-240.0 * w / 320.0));
  ExprSetInt(&b->projHeightBoundHigh, UtilTruncToInt((double)w / 320.0));
  if (!List(text, "projheightbound", "ii", def, &b->projHeightBoundLow, &b->projHeightBoundHigh)) return 0;
  Pair(&b->velX, &b->velY, 0.0f, 0.0f);
  Pair(&b->remVelX, &b->remVelY, 0.0f, 0.0f);
  Pair(&b->velMulX, &b->velMulY, 1.0f, 1.0f);
  Pair(&b->accelX, &b->accelY, 0.0f, 0.0f);
  Pair(&b->projScaleX, &b->projScaleY, 1.0f, 1.0f);
  if (!List(text, "velocity", "ff", def, &b->velX, &b->velY) ||
      !List(text, "remvelocity", "ff", def, &b->remVelX, &b->remVelY) ||
      !List(text, "velmul", "ff", def, &b->velMulX, &b->velMulY) ||
      !List(text, "accel", "ff", def, &b->accelX, &b->accelY) ||
      !List(text, "projscale", "ff", def, &b->projScaleX, &b->projScaleY))
    return 0;
  if (!Int(text, "projhits", &b->projHits, def, 1) || !Int(text, "projpriority", &b->projPriority, def, 1) ||
      !Int(text, "projremove", &b->projRemove, def, 1) ||
      !Int(text, "projremovetime", &b->projRemoveTime, def, -1) ||
      !Int(text, "projmisstime", &b->projMissTime, def, 0))
    return 0;
  for (Expr &e : b->projShadow) ExprSetInt(&e, 0);
  if (const char *shadow = TxtParseGetValue(text, "projshadow"))
    ParamGetExprList(shadow, "iii", def, nullptr, &b->projShadow[0], &b->projShadow[1], &b->projShadow[2]);
  if (!Int(text, "pausemovetime", &b->pauseMoveTime, def, 0) ||
      !Int(text, "supermovetime", &b->superMoveTime, def, 0))
    return 0;
  if (!SCtrlHitDefParse(text, &b->hitDef, def)) {
    TextAppend(GameErrorText(), kErrorTextSize, "\nError parsing Hitdef of projectile");
    return 0;
  }
  if (TxtParseGetValue(text, "afterimage.time")) {
    // Stored in the block before it is parsed, so that after a failed parse the block still owns
    // it and SCtrlProjectileFree can release it.
    b->afterImage = (SCtrlAfterImageParams *)UtilCalloc(1, sizeof(SCtrlAfterImageParams));
    if (!b->afterImage) return Fail("Out of memory");
    if (!SCtrlAfterImageParse(b->afterImage, text, "afterimage.", def)) {
      TextAppend(GameErrorText(), kErrorTextSize, "\nError parsing Afterimage of projectile");
      return 0;
    }
  }
  return 1;
}

void SCtrlProjectileFree(SCtrlProjectileParams *b) {
  if (!b) return;
  EachExpr(b, [](Expr *e) { ExprFree(e); });
  SCtrlHitDefFree(&b->hitDef);
  if (b->afterImage) {
    SCtrlAfterImageFree(b->afterImage);
    std::free(b->afterImage);
    b->afterImage = nullptr;
  }
}

// Evaluates the expressions against p, the player running the controller, while owner supplies the
// list. Returns the slot in that list, or -1 when b, p or owner is null or the launch fails.
// relations may be null; kPosP2 then falls back to p's own position.
int SCtrlProjectileApply(const SCtrlProjectileParams *b, StateRelations *relations, Player *owner, Player *p) {
  if (!b || !p || !owner) return -1;
  const int w = GameWidth();
  // Factor from p's local units to game units, applied below to lengths, velocities and
  // accelerations; velMul is a plain ratio and stays unscaled.
  const float c = PlayerLocalToGame(p, 1.0f);
  auto Int = [p](const Expr &e) { return ExprEvalInt(p, &e, 0); };
  auto Float = [p](const Expr &e) { return ExprEvalFloat(p, &e); };
  Projectile R{};

  R.id = AtLeast(p, Int(b->projId), 0, 0, "negative projectile ID");
  R.teamSide = p->TeamSide;
  R.removeOnHit = Int(b->projRemove) != 0;
  R.removeTime = AtLeast(p, Int(b->projRemoveTime), -1, 1, "illegal projremovetime");

  const int32_t r = Int(b->projShadow[0]), g = Int(b->projShadow[1]), bl = Int(b->projShadow[2]);
  auto bad = [](int32_t v) { return v < -1 || v > 255; };
  // One component decides for the whole color: (0, -1, 0) gives -1 without a warning, (0, 300, 0)
  // gives -1 with one, and only three values in 0 to 255 reach ScreenMapRGB.
  if (bad(r) || bad(g) || bad(bl)) {
    Warn(p, "illegal shadowcolor");
    R.shadowColor = -1;
  } else if (r == -1 || g == -1 || bl == -1) {
    R.shadowColor = -1;
  } else {
    R.shadowColor = ScreenMapRGB(r, g, bl);
  }

  R.missTime = AtLeast(p, Int(b->projMissTime), 0, 2, "negative projectile miss time");
  R.hitsLeft = AtLeast(p, Int(b->projHits), 0, 1, "negative # of projectile hits");
  R.priority = Int(b->projPriority);
  R.hitAnim = AtLeast(p, Int(b->projHitAnim), -1, -1, "illegal projhit actionid");
  R.remAnim = AtLeast(p, Int(b->projRemAnim), -1, -1, "illegal projremove actionid");
  R.cancelAnim = AtLeast(p, Int(b->projCancelAnim), -1, -1, "illegal projcancel actionid");

  R.velX = Float(b->velX) * c;
  R.velY = Float(b->velY) * c;
  R.velMulX = Float(b->velMulX);
  R.velMulY = Float(b->velMulY);
  R.remVelX = Float(b->remVelX) * c;
  R.remVelY = Float(b->remVelY) * c;
  R.accelX = Float(b->accelX) * c;
  R.accelY = Float(b->accelY) * c;

  const float scaleX = Float(b->projScaleX), scaleY = Float(b->projScaleY);
  if (p->Const[kConstSizeProjDoScale].i != 0) {
    const float own = p->Char ? p->Char->Coord.scaleX : 1.0f;
    R.scaleX = p->Const[kConstSizeXScale].f * own * scaleX;
    R.scaleY = p->Const[kConstSizeYScale].f * own * scaleY;
  } else {
    R.scaleX = c * scaleX;
    R.scaleY = c * scaleY;
  }
  R.drawScale = 1.0f;

  SCtrlHitDefApply(&b->hitDef, &R.hitDef, p);
  if (Game) {
    R.hitDef.serial = Game->match.hitDefSerial;
    // The increment goes through unsigned arithmetic because signed overflow is undefined; after
    // 2147483647 the counter wraps to negative numbers. The number is used up even if the launch
    // fails afterwards.
    Game->match.hitDefSerial = (int32_t)((uint32_t)Game->match.hitDefSerial + 1u);
  }
  R.hitDef.active = R.hitDef.attr != 0;
  // Has to follow SCtrlHitDefApply, which fills the hit definition; a distance of -1 gives way to
  // the player's constant.
  if (R.hitDef.guardDist == -1) R.hitDef.guardDist = p->Const[kConstSizeProjAttackDist].i;

  R.state = kProjMoving;
  R.facing = p->Facing;

  float baseX = p->PosX, baseY = p->PosY;
  const float cameraX = CameraGetX();
  // The outermost columns of the view: with the camera at 0 and a width of 320, left is -160 and
  // right is 159.
  const float left = cameraX - (float)(w / 2), right = left + (float)(w - 1);
  switch (b->posType) {
    case kPosP2:
      if (Player *p2 = relations ? relations->Enemy : nullptr) {
        baseX = p2->PosX;
        baseY = p2->PosY;
      } else {
        Warn(p, "tried to use relative pos of non-existent p2");
      }
      break;
    case kPosFront: baseX = p->Facing == 1 ? right : left; baseY = 0.0f; break;
    case kPosBack: baseX = p->Facing == 1 ? left : right; baseY = 0.0f; break;
    case kPosLeft: baseX = left; baseY = 0.0f; break;
    case kPosRight: baseX = right; baseY = 0.0f; break;
    default: break;
  }
  // The horizontal offset runs in the direction p faces, even from a screen edge: an offset of 30
  // with Facing -1 and c 2 puts the projectile 60 to the left of the base.
  R.posX = baseX + Float(b->offsetX) * (float)p->Facing * c;
  R.posY = baseY + Float(b->offsetY) * c;

  R.velX *= (float)p->Facing;
  R.remVelX *= (float)p->Facing;
  R.accelX *= (float)p->Facing;
  R.sprPriority = Int(b->projSprPriority);

  const float stageScale = Game ? Game->stage.coord.scaleX : 1.0f;
  const int32_t boundLeft = Game ? Game->stage.boundLeft : 0, boundRight = Game ? Game->stage.boundRight : 0;
  const float stageBound = Float(b->projStageBound) * c;
  // The limits lie half a screen plus the margin beyond the stage bounds: bounds of -150 and 150
  // with scale 1, a margin of 40 and a width of 320 give -350 and 350.
  R.stageLeft = UtilTruncToInt((float)boundLeft * stageScale - stageBound - (float)(w / 2));
  R.stageRight = UtilTruncToInt((float)boundRight * stageScale + stageBound + (float)(w / 2));
  R.edgeBound = UtilTruncToInt(Float(b->projEdgeBound) * c);
  R.heightLow = UtilTruncToInt(Float(b->projHeightBoundLow) * c);
  R.heightHigh = UtilTruncToInt(Float(b->projHeightBoundHigh) * c);

  const int32_t anim = AtLeast(p, Int(b->projAnim), -1, 0, "illegal projanim");
  R.pauseMoveTime = UtilTruncToInt(Float(b->pauseMoveTime));
  R.superMoveTime = UtilTruncToInt(Float(b->superMoveTime));

  const int slot = ProjLaunch(owner->Projectiles, owner, &R, anim);
  if (slot < 0) return -1;
  // R is local, so the trail must be attached to the entry in the list. If no trail can be had,
  // the projectile stays launched without one.
  Projectile *launched = TableGet<Projectile>(owner->Projectiles->table, slot);
  if (b->afterImage && launched) {
    if (!launched->afterImage) launched->afterImage = AfterImageTakeFree(Game ? Game->objects.afterImages : nullptr);
    if (launched->afterImage) SCtrlAfterImageApply(p, b->afterImage, launched->afterImage, &launched->anim);
  }
  return slot;
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlProjectileParse(text, static_cast<SCtrlProjectileParams *>(ctrl->Block), def);
}

constexpr SCtrlBlockFreeFn FreeBlock = SCtrlFreeBlockOf<SCtrlProjectileParams, SCtrlProjectileFree>;

// A helper's projectiles go into its root's list; the damage takes the
// running player's attack multiplier, and a damage of 1 or more stays at
// least 1.
int RunProjectile(Player *player, SCtrl *ctrl, StateRelations *relations) {
  if (!player) return 0;
  Player *owner = relations && relations->Root ? relations->Root : player;
  const int slot = SCtrlProjectileApply(static_cast<const SCtrlProjectileParams *>(ctrl->Block), relations, owner,
                                        player);
  if (slot < 0) return 0;
  Projectile *r = TableGet<Projectile>(owner->Projectiles->table, slot);
  if (!r) return 0;
  player->AI.AILaunchedProj = r->id;
  const int32_t damage = r->hitDef.damage;
  // Rounds positive damage to the nearest integer: 10 with a multiplier of 1.25 gives 13. Damage 1
  // with 0.2 gives 0.7, truncated to 0, and the next line lifts it back to 1; a damage of 0 stays
  // 0.
  r->hitDef.damage = UtilTruncToInt((float)damage * player->AttackMul + 0.5f);
  if (damage >= 1 && r->hitDef.damage < 1) r->hitDef.damage = 1;
  return 0;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"projectile", 39, (int32_t)sizeof(SCtrlProjectileParams), ParseBlock, RunProjectile, FreeBlock,
     "\nError parsing Projectile"},
};

}  // namespace

const SCtrlFamily SCtrlProjectileFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
