// Helper players: spawning a helper of a parent into the first free helper
// record from the Helper controller's block, its removal, and the two
// look-ups of a family's helpers ("numhelper", the "helper" redirection).
// Main thread only, during the state passes of a tick.
#include <cstring>

#include "game/players/players_local.h"
#include "game/script/script.h"

namespace {

bool MaskEmpty(const PalOwnerMask &m) { return !(m.words[0] | m.words[1] | m.words[2] | m.words[3] | m.words[4]); }

// The first helper record that is not active, or null.
Player *FreeHelperRecord() {
  PlayerTable &t = Game->players;
  if (!t.players || t.slotCount <= kPlayerRootSlots) return nullptr;
  // Slots count from 1 and the first kPlayerRootSlots belong to the root players, so the search
  // starts just behind them and includes slotCount itself.
  for (int n = kPlayerRootSlots + 1; n <= t.slotCount; n++) {
    Player *p = t.players[n];
    if (p && !p->Active) return p;
  }
  return nullptr;
}

// A record of the family of player with helper id id (0: any).
bool FamilyHelper(const Player *candidate, const Player *player, int id) {
  if (!candidate || !candidate->Active || !candidate->IsHelper) return false;
  // Accepts helpers whose root is the player, or who share the player's own root. A helper asking
  // about its family can therefore match itself.
  if (candidate->Root != player && (!player->Root || candidate->Root != player->Root)) return false;
  return id == 0 || candidate->HelperId == id;
}

// A size constant given by the block replaces the parent's copy.
void SizeInt(Player *parent, Player *h, const Expr &e, int index) {
  // The expression is evaluated on the parent, as the helper's own state is not set up yet. The
  // parent's constants must have been copied first, or that copy would overwrite this value.
  const int32_t v = ExprEvalInt(parent, &e, 1);
  if (v != kParamNotGivenInt) h->Const[index].i = v;
}
void SizeFloat(Player *parent, Player *h, const Expr &e, int index) {
  const float v = ExprEvalFloat(parent, &e);
  if (v != kParamNotGivenFloat) h->Const[index].f = v;
}

// The player whose character's coordinate scale the parent's states use.
float CoordOwnerScale(const Player *p) {
  // A parent running another player's states reads numbers written for that player's coordinates,
  // so that character's scale applies.
  if (StateInCustom(p)) {
    const Player *owner = PlayerAt(p->Owner.ownerNo);
    if (owner && owner->Char) return PlayerCoordScale(owner);
  }
  return PlayerCoordScale(p);
}

// A value of 0 or more, else 0 with the warning.
int32_t NotNegative(Player *parent, int32_t v, const char *warning) {
  if (v >= 0) return v;
  WarnPlayer(parent, warning);
  return 0;
}

}  // namespace

// Fills a free record from the parent and the block, and returns null if no record is free or the
// palette copy fails. The block's expressions are all evaluated on the parent.
Player *HelperSpawn(Player *parent, const SCtrlHelperParams *b, StateRelations *relations) {
  if (!parent || !b || !Game) return nullptr;
  Player *h = FreeHelperRecord();
  if (!h) return nullptr;

  h->Char = parent->Char;
  h->CmdSet = parent->Char ? &parent->Char->Cmds : nullptr;
  h->States = parent->States;
  // From here the record counts as taken, so a failing exit has to switch it off again.
  PlayerSetActive(h->PlayerNo, 1);

  // Without its own palette the helper uses the parent's archives directly. Otherwise its own
  // archive shares the parent's ProjSprites.
  if (ExprEvalInt(parent, &b->ownPal, 1) == 0) {
    h->Sprites = parent->Sprites;
    h->ProjSprites = parent->ProjSprites;
  } else {
    if (!h->OwnSprites || !SprArchiveShareInto(h->OwnSprites, parent->ProjSprites)) {
      // No half-made helper stays active.
      h->Sprites = h->ProjSprites = nullptr;
      PlayerSetActive(h->PlayerNo, 0);
      return nullptr;
    }
    h->Sprites = h->OwnSprites;
    h->ProjSprites = parent->ProjSprites;
    // The mask's old registrations are removed before the new archive is added, so palette effects
    // reach the sprites the helper uses now.
    if (!MaskEmpty(h->PalOwner)) {
      PalFXGroupRemoveByMask(h->PalOwner);
      PalFXGroupAddSet(h->Sprites, h->PalOwner);
    }
  }

  AnimSet *anims = h->Char ? h->Char->Anims : nullptr;
  // The animation instance and projectile pool belong to the record and may still point at an
  // earlier user's data. They must be redirected before PlayerChangeState runs.
  if (h->Anim) {
    h->Anim->set = anims;
    h->Anim->archive = h->Sprites;
  }
  if (h->Projectiles) {
    h->Projectiles->anims = anims;
    h->Projectiles->sprites = h->ProjSprites;
  }

  // Without a name in the block, a parent called Kit gets a helper called "Kit's helper".
  if (b->name[0])
    TextCopy(h->Name, sizeof h->Name, b->name);
  else
    TextFormat(h->Name, sizeof h->Name, "%s's helper", parent->Name);
  PlayerTable &t = Game->players;
  h->Id = t.nextId;
  // Counted up as unsigned, so passing the largest id does not run into undefined signed overflow.
  t.nextId = (int32_t)((uint32_t)t.nextId + 1u);
  // Copies all constants first; the size values given in the block then replace single entries.
  // The integer and float forms must match the type of each constant.
  std::memcpy(h->Const, parent->Const, sizeof h->Const);
  SizeFloat(parent, h, b->sizeXScale, kConstSizeXScale);
  SizeFloat(parent, h, b->sizeYScale, kConstSizeYScale);
  SizeInt(parent, h, b->sizeGroundBack, kConstSizeGroundBack);
  SizeInt(parent, h, b->sizeGroundFront, kConstSizeGroundFront);
  SizeInt(parent, h, b->sizeAirBack, kConstSizeAirBack);
  SizeInt(parent, h, b->sizeAirFront, kConstSizeAirFront);
  SizeInt(parent, h, b->sizeHeight, kConstSizeHeight);
  SizeInt(parent, h, b->sizeProjDoScale, kConstSizeProjDoScale);
  SizeInt(parent, h, b->sizeHeadPosX, kConstSizeHeadPosX);
  SizeInt(parent, h, b->sizeHeadPosY, kConstSizeHeadPosY);
  SizeInt(parent, h, b->sizeMidPosX, kConstSizeMidPosX);
  SizeInt(parent, h, b->sizeMidPosY, kConstSizeMidPosY);
  SizeInt(parent, h, b->sizeShadowOffset, kConstSizeShadowOffset);
  h->PalNo = parent->PalNo;

  PlayerRoundReset(h);
  // The helper starts with its variables at 0 and does not inherit the parent's.
  std::memset(h->Var, 0, sizeof h->Var);
  std::memset(h->FVar, 0, sizeof h->FVar);

  const int32_t stateNo = NotNegative(parent, ExprEvalInt(parent, &b->stateNo, 1), "illegal helper stateno");
  PlayerChangeState(h, stateNo);

  h->PosX = parent->PosX;
  h->PosY = parent->PosY;
  h->TeamSide = parent->TeamSide;
  h->Side = parent->Side;
  h->KeyMap = parent->KeyMap;

  const int32_t keyCtrl = ExprEvalInt(parent, &b->keyCtrl, 1);
  // With key control the helper starts from the parent's current buttons and commands. Without it
  // neither is copied.
  h->NoKeyCtrl = keyCtrl == 0 ? 1 : 0;
  if (keyCtrl != 0) {
    h->Buttons = parent->Buttons;
    h->Cmd = parent->Cmd;
  }

  h->HelperId = NotNegative(parent, ExprEvalInt(parent, &b->id, 1), "negative helper ID");
  h->ParentId = parent->Id;
  h->Parent = parent;
  // A helper of a helper gets the topmost player as its root: if A spawns B and B spawns C, then C
  // has parent B and root A. FamilyHelper relies on this to compare a single pointer.
  h->Root = parent->Root ? parent->Root : parent;
  h->HelperType = b->helperType;

  float originX = 0.0f, originY = 0.0f;
  int facing = 1;
  PlayerPosTypeOrigin(parent, b->posType, relations ? relations->Enemy : nullptr, &originX, &originY, nullptr,
                      nullptr, &facing, nullptr);
  h->Facing = facing;
  const float s = CoordOwnerScale(parent);
  const int32_t x = ExprEvalInt(parent, &b->posX, 1);
  const int32_t y = ExprEvalInt(parent, &b->posY, 1);
  // The offset follows the facing that came with the origin. With originX 100, facing -1, x 20 and
  // a scale of 0.5, PosX is 90.
  h->PosX = originX + (float)h->Facing * (float)x * s;
  h->PosY = originY + (float)y * s;

  // Turned only after the position is worked out, so the facing parameter does not change which
  // side the helper appears on.
  if (ExprEvalInt(parent, &b->facing, 1) == -1) h->Facing = -h->Facing;
  // Must follow the copy of the parent's buttons, which would otherwise bring along the parent's
  // facing.
  h->Buttons.facing = h->Facing == -1 ? 1 : 0;

  // Helpers of other types are not held to the screen, do not move the camera and do not push
  // players.
  if (h->HelperType != kHelperPlayer) h->ScreenBound = h->MoveCameraX = h->MoveCameraY = h->PlayerPush = 0;

  h->PauseMoveTime =
      NotNegative(parent, ExprEvalInt(parent, &b->pauseMoveTime, 1), "illegal helper pausemovetime");
  h->SuperMoveTime =
      NotNegative(parent, ExprEvalInt(parent, &b->superMoveTime, 1), "illegal helper supermovetime");

  h->GetHit.HitBy = 0;
  h->GetHit.HitByTime = 1;
  h->P2 = PlayerFindP2(h);
  std::memset(h->AssertFlags, 0, sizeof h->AssertFlags);

  // It still runs in this tick: its flag, and one more state pass.
  if (h->PlayerNo > 0 && h->PlayerNo < kPlayerTickFlagSlots) t.tickFlags[h->PlayerNo] = 1;
  Game->match.stateRerun = 1;
  return h;
}

// Clears what refers to the helper before the record is given back. Root players and null are
// ignored.
void HelperRemove(Player *player) {
  if (!player || !player->IsHelper || !Game) return;
  HitTargetsDrop(player, nullptr);
  // The record can be handed out again by FreeHelperRecord, and a player still bound to it would
  // then follow an unrelated helper.
  for (Player *p : PlayersActive())
    if (p->BindTarget == player && p->BindTime != 0) {
      p->BindTime = 0;
      p->BindTarget = nullptr;
    }
  AfterImageRelease(player->AfterImage);
  // Cleared so that the next user of the record does not inherit a released after-image.
  player->AfterImage = nullptr;
  if (!MaskEmpty(player->PalOwner)) PalFXGroupRemoveByMask(player->PalOwner);
  // Only the pointers are dropped. The archives may be the parent's, and OwnSprites stays with the
  // record for the next spawn.
  player->Sprites = player->ProjSprites = nullptr;
  // Comes last, because an inactive record is free for the next HelperSpawn.
  PlayerSetActive(player->PlayerNo, 0);
}

Player *HelperFind(Player *eval, int id) {
  if (!eval || !Game || !Game->players.players) return nullptr;
  // With several matches, the first in the order of PlayersActive is returned. An id of 0 accepts
  // any helper of the family.
  for (Player *p : PlayersActive())
    if (FamilyHelper(p, eval, id)) return p;
  return nullptr;
}

int HelperCount(Player *player, int id) {
  if (!player || !Game || !Game->players.players) return 0;
  int count = 0;
  // FamilyHelper returns a bool, which adds 1 for a match and 0 otherwise.
  for (Player *p : PlayersActive()) count += FamilyHelper(p, player, id);
  return count;
}
