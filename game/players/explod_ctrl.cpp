// The Explod and ModifyExplod controllers: evaluating a parameter block into
// an explod record of the player pool.
#include <cfloat>
#include <cstdint>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "game/script/script.h"

namespace {

// An integer result is converted, and any kind other than integer or float counts as 0.
float EvalFloat(Player *player, const Expr &expr) {
  int32_t i = 0;
  float f = 0.0f;
  const int kind = ExprEval(player, &expr, &i, &f);
  return kind == kExprEvalFloat ? f : kind == kExprEvalInt ? (float)i : 0.0f;
}

// Warnings go to the player's line only when there is a player.
void Warn(const Player *player, const char *text) {
  if (player) WarnPlayer(player, text);
}

float ToGame(const Player *player, float v) { return player ? PlayerLocalToGame(player, v) : v; }

// The ticks left of the record's action (-1 for an endless one, which never ends).
int32_t ActionRemaining(const Explod &e) {
  const AnimInst *inst = e.anim;
  if (!inst || !inst->set || !inst->set->actions) return -1;
  const AnimAction *action = (const AnimAction *)TableItem(inst->set->actions, inst->actionSlot);
  // -1 is also the removeTime that ExplodUpdate takes as no limit, so an endless or unknown action
  // leaves the record without a timed removal.
  if (!action || action->totalTime == -1) return -1;
  return (int32_t)((int64_t)action->totalTime - e.time);
}

// One random offset: the offset plus (value mod (r + 1)) - floor(r / 2) in
// game units, from one draw of the match generator.
int32_t RandomOffset(const Player *player, int32_t offset, int32_t r) {
  // An r of 5 gives 0 to 5 minus 2, so -2 to 3. An r of 0 adds nothing but still uses up a draw. r
  // must not be negative, since -1 would make the divisor zero; the 64-bit sum keeps the largest r
  // from overflowing.
  const int64_t value = MatchQuoteRandom();
  const int64_t spread = value % ((int64_t)r + 1) - r / 2;
  return UtilTruncToInt((double)offset + (double)ToGame(player, (float)spread));
}

void ApplyPosition(Explod &e, Player *player, const SCtrlExplodParams &p, const StateRelations *relations,
                   int modify) {
  // Without a player the record sits in stage space, with its origin at 0, 0 and facing right.
  e.stageSpace = 1;
  float baseX = 0.0f, baseY = 0.0f;
  int facing = 1, space = 1;
  if (player) {
    // Besides the origin, this may hand back anchor pointers in bindX and bindY. They are kept in
    // the record, and ExplodUpdate reads through them on each bound tick.
    PlayerPosTypeOrigin(player, p.posType, relations ? relations->Enemy : nullptr, &baseX, &baseY, &e.bindX,
                        &e.bindY, &facing, &space);
    e.stageSpace = space;
  }
  // For this position type the facing reported with the origin is dropped, so offsets and speeds
  // are not mirrored.
  if (p.posType == kPosFront) facing = 1;
  e.posType = p.posType;

  int f = ExprEvalIntOrZero(player, &p.facing);
  if (f != 1 && f != -1) {
    Warn(player, "explod facing param must be 1 or -1");
    f = 1;
  }
  // The flip is set when exactly one of the two is reversed. A facing of -1 with a parameter of -1
  // multiplies to 1 and sets no flip.
  if (f * facing == -1) e.flip |= kExplodFlipH;
  const int v = ExprEvalIntOrZero(player, &p.vFacing);
  if (v == -1)
    e.flip |= kExplodFlipV;
  else if (v != 1)
    Warn(player, "explod vfacing param must be 1 or -1");

  const float ff = (float)facing;
  // Only the horizontal offset follows the facing; the origin itself is not mirrored. With baseX
  // 100, facing -1 and an offset of 20 game units, offsetX is 80.
  e.offsetX = UtilTruncToInt((double)baseX + (double)(ff * ToGame(player, (float)ExprEvalIntOrZero(player, &p.posX))));
  e.offsetY = UtilTruncToInt((double)baseY + (double)ToGame(player, (float)ExprEvalIntOrZero(player, &p.posY)));
  int32_t rx = ExprEvalIntOrZero(player, &p.randomX), ry = ExprEvalIntOrZero(player, &p.randomY);
  if (rx < 0 || ry < 0) Warn(player, "negative explod random param");
  // Clamping keeps the divisor in RandomOffset at 1 or more.
  if (rx < 0) rx = 0;
  if (ry < 0) ry = 0;
  // X draws before Y. Swapping the two calls would change which random value each axis gets.
  e.offsetX = RandomOffset(player, e.offsetX, rx);
  e.offsetY = RandomOffset(player, e.offsetY, ry);
  // The offsets stay in the record as well, because ExplodUpdate rebuilds a bound position from
  // the offset plus the anchor.
  e.posX = (float)e.offsetX;
  e.posY = (float)e.offsetY;
  e.velX = ff * ToGame(player, EvalFloat(player, p.velX));
  e.velY = ToGame(player, EvalFloat(player, p.velY));
  e.accelX = ff * ToGame(player, EvalFloat(player, p.accelX));
  e.accelY = ToGame(player, EvalFloat(player, p.accelY));
  // One bound tick lets the next ExplodUpdate add the new anchor to the new offset; after that the
  // binding ends by itself. A bindTime given in the same block replaces this later in
  // ExplodApplyParams.
  if (modify && e.bindTime == 0) e.bindTime = 1;
}

// A move time: -2 means the record's removal time.
int32_t MoveTime(const Explod &e, int32_t v) { return v == -2 ? e.removeTime : v; }

}  // namespace

// Shared by creation and modification. A parameter that was not given evaluates to a marker value
// and leaves its field as it was, so each value must be compared with the marker before it is
// converted or clamped.
void ExplodApplyParams(Explod *explod, Player *player, const SCtrlExplodParams *params,
                       const StateRelations *relations, int modify) {
  if (!explod || !params) return;
  Explod &e = *explod;
  const SCtrlExplodParams &p = *params;
  // Only creation sets the id and owner. A modification uses the id to select records and must not
  // rewrite it.
  if (!modify) {
    int32_t id = ExprEvalIntOrZero(player, &p.id);
    if (id < 0) {
      Warn(player, "negative explod ID");
      id = 0;
    }
    e.id = id;
    e.ownerId = player ? player->Id : 0;
  }
  // Runs before bindTime is read, so that an explicit bind time wins over the single tick
  // ApplyPosition may set.
  if (p.posType != kParamNotGivenInt) ApplyPosition(e, player, p, relations, modify);

  const float sx = EvalFloat(player, p.scaleX), sy = EvalFloat(player, p.scaleY);
  if (sx != kParamNotGivenFloat) e.scaleX = ToGame(player, sx) * e.baseScale;
  if (sy != kParamNotGivenFloat) e.scaleY = ToGame(player, sy) * e.baseScale;

  int32_t v = ExprEvalIntOrZero(player, &p.bindTime);
  if (v != kParamNotGivenInt) {
    if (v < -1) {
      Warn(player, "Illegal posbindtime for explod");
      v = -1;
    }
    e.bindTime = v;
  }
  v = ExprEvalIntOrZero(player, &p.onTop);
  if (v != kParamNotGivenInt) e.layer = v ? 2 : 0;
  v = ExprEvalIntOrZero(player, &p.removeTime);
  if (v != kParamNotGivenInt) {
    if (v < -2) {
      Warn(player, "Illegal removetime for explod");
      v = -2;
    }
    // -2 stands for the rest of the record's action, so the action must already have been started;
    // ExplodAddAnim does that before this call. The move times below read the result.
    e.removeTime = v == -2 ? ActionRemaining(e) : v;
  }

  // A nonzero superMoveTime wins. Otherwise a nonzero superMove lets the record move for its whole
  // removal time, a given 0 stores 0, and with neither given the old value stays.
  const int32_t s = ExprEvalIntOrZero(player, &p.superMoveTime);
  if (s == 0 || s == kParamNotGivenInt) {
    const int32_t superMove = ExprEvalIntOrZero(player, &p.superMove);
    if (superMove != 0 && superMove != kParamNotGivenInt)
      e.superMoveTime = e.removeTime;
    else if (s == 0)
      e.superMoveTime = 0;
  } else {
    e.superMoveTime = MoveTime(e, s);
  }
  v = ExprEvalIntOrZero(player, &p.pauseMoveTime);
  if (v != kParamNotGivenInt) e.pauseMoveTime = MoveTime(e, v);

  if (e.anim) {
    // Priority and sprite layer apply to layer 0 only. A record on top is taken off the sprite
    // layer.
    if (e.layer == 0) {
      v = ExprEvalIntOrZero(player, &p.sprPriority);
      if (v != kParamNotGivenInt) {
        e.anim->priority = v;
        e.anim->layer = Game ? Game->objects.spriteLayer : nullptr;
      }
    } else {
      e.anim->layer = nullptr;
    }
  }

  // Red decides whether a shadow colour was given at all; green and blue are not evaluated without
  // it.
  const int32_t r = ExprEvalIntOrZero(player, &p.shadowR);
  if (r != kParamNotGivenInt) {
    const int32_t g = ExprEvalIntOrZero(player, &p.shadowG), b = ExprEvalIntOrZero(player, &p.shadowB);
    // Accepts -1 to 255 for each channel. A red of -1 selects the stage's own shadow colour, while
    // a negative green or blue counts as 0, so 40, -1, -1 maps as 40, 0, 0.
    const auto bad = [](int32_t c) { return c < -1 || c > 255; };
    if (bad(r) || bad(g) || bad(b)) {
      Warn(player, "Illegal shadow color");
      e.shadowColor = kExplodStageShadow;
    } else if (r == -1) {
      e.shadowColor = kExplodStageShadow;
    } else {
      e.shadowColor = ScreenMapRGB(r, g < 0 ? 0 : g, b < 0 ? 0 : b);
    }
  }
  v = ExprEvalIntOrZero(player, &p.removeOnGetHit);
  if (v != kParamNotGivenInt) e.removeOnGetHit = v;
  v = ExprEvalIntOrZero(player, &p.ignoreHitPause);
  if (v != kParamNotGivenInt) e.ignoreHitPause = v;
  if (p.trans != kParamNotGivenInt) e.trans = p.trans;
  // Blend weights run from 0 to 256, where 256 is full strength, so 300 becomes 256 and -5 becomes
  // 0.
  const auto alpha = [](int32_t a) { return a < 0 ? 0 : a > 256 ? 256 : a; };
  v = ExprEvalIntOrZero(player, &p.alphaSrc);
  if (v != kParamNotGivenInt) e.alphaSrc = alpha(v);
  v = ExprEvalIntOrZero(player, &p.alphaDst);
  if (v != kParamNotGivenInt) e.alphaDst = alpha(v);
}

// Makes the record first and fills it afterwards. If the action does not exist or the pool is
// full, nothing is created and the controller ends quietly.
void ExplodCtrlCreate(Player *player, const SCtrlExplodParams *params, const StateRelations *relations) {
  if (!player || !params || !Game) return;
  int32_t action = ExprEvalIntOrZero(player, &params->anim);
  if (action < 0) {
    WarnPlayer(player, "illegal explod animno");
    action = 0;
  }
  AnimSet *anims = player->Char ? player->Char->Anims : nullptr;
  SprArchive *sprites = player->Sprites;
  int ownPal = 0;
  // The fight effects bring their own animations and sprites, so ownPal is not looked at for them.
  if (params->fightAnim) {
    anims = Game->fightDef.fightfxAnims;
    sprites = Game->fightDef.fightfxSprites;
  } else if (ExprEvalIntOrZero(player, &params->ownPal) != 0 &&
             ExprEvalIntOrZero(player, &params->ownPal) != kParamNotGivenInt) {
    sprites = player->ProjSprites;
    ownPal = 1;
  }
  const int index = ExplodAddAnim(Game->explods, anims, sprites, action, ownPal);
  // A null pool ends here too, because TakeFree then finds no record. The access below therefore
  // has a pool behind it.
  if (index < 0) return;
  Explod &e = Game->explods->records[index];
  // Must come between the two calls: ExplodInit has just reset baseScale to 1, and
  // ExplodApplyParams multiplies the given scale by it.
  if (params->fightAnim)
    e.baseScale = PlayerGameToLocal(player, Game->fightDef.fightfxScale) * Game->motif.coord.scaleX;
  ExplodApplyParams(&e, player, params, relations, 0);
}

void ExplodCtrlModify(Player *player, const SCtrlExplodParams *params, const StateRelations *relations) {
  if (!player || !params || !Game || !Game->explods) return;
  int32_t id = ExprEvalIntOrZero(player, &params->id);
  // A block without an id changes all of the player's explods.
  if (id == kParamNotGivenInt) id = -1;
  ExplodPool *pool = Game->explods;
  // Applying parameters neither takes nor frees records, so the list holds still during the walk.
  for (int k = 0; k < pool->liveCount; k++) {
    Explod &e = pool->records[pool->live[k]];
    if (e.active && e.ownerId == player->Id && (id == -1 || e.id == id))
      ExplodApplyParams(&e, player, params, relations, 1);
  }
}

void ExplodCtrlRemove(Player *player, int32_t id) {
  if (!player || !Game) return;
  // An id of 0 is an ordinary id; -1 means all of the player's explods. Anything lower is treated
  // as -1 after the warning, so it removes them all.
  if (id < -1) {
    WarnPlayer(player, "removal of illegal explod ID");
    id = -1;
  }
  ExplodRemoveById(Game->explods, player->Id, id);
}

void ExplodCtrlBindTime(Player *player, int32_t id, int32_t time) {
  if (!player || !Game) return;
  if (id < -1) {
    WarnPlayer(player, "illegal ID to explodbindtime");
    id = -1;
  }
  // A time of -1 keeps the binding without a countdown, and lower values are raised to it.
  if (time < -1) {
    WarnPlayer(player, "illegal explodbindtime");
    time = -1;
  }
  ExplodSetBindTime(Game->explods, id, player->Id, time);
}
