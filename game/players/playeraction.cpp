// A player's changes of animation action (within the set it plays, on its own
// character's animations, or on the custom-state owner's) and its turns.
#include "game/players/players_local.h"
#include "game/match/match.h"

namespace {

// The animations of the custom-state owner while the player runs another
// character's states, else its own character's.
AnimSet *OwnerAnims(const Player *p) {
  if (p->Owner.states && p->Owner.anims) return p->Owner.anims;
  return p->Char ? p->Char->Anims : nullptr;
}

void UseAnims(Player *p, AnimSet *anims, int usingOwner) {
  if (p->Anim) p->Anim->set = anims;
  p->UsingOwnerAnims = usingOwner;
}

// The turn's new facing: the buttons' left and right follow it.
void FaceAbout(Player *p) {
  p->Facing = -p->Facing;
  InputButtonsSetFacing(&p->Buttons, p->Facing == -1 ? 1 : 0);
}

}  // namespace

void PlayerChangeAction(Player *player, int action) {
  if (!player) return;
  if (!AnimInstChangeAction(player->Anim, action)) {
    player->InvalidAction = 1;
    WarnPlayerF(player, "Changed to invalid action %i", action);
    return;
  }
  player->InvalidAction = 0;
  // Even an action already running starts over.
  AnimInstRestart(player->Anim);
}

void PlayerChangeActionElem(Player *player, int action, int element) {
  if (!player) return;
  const int index = element >= 1 ? element - 1 : -1;  // -1: no such element
  if (AnimInstChangeAction(player->Anim, action) && AnimInstSetElem(player->Anim, index)) {
    player->InvalidAction = 0;
    return;
  }
  if (!AnimInstChangeAction(player->Anim, action)) {
    player->InvalidAction = 1;
    WarnPlayerF(player, "Changed to invalid action %i", action);
    return;
  }
  player->InvalidAction = 0;
  WarnPlayerF(player, "Changed to invalid animelem %i within action %i", element, action);
}

void PlayerChangeAnim(Player *player, int action) {
  if (!player) return;
  UseAnims(player, player->Char ? player->Char->Anims : nullptr, 0);
  PlayerChangeAction(player, action);
}

void PlayerChangeAnimElem(Player *player, int action, int element) {
  if (!player) return;
  UseAnims(player, player->Char ? player->Char->Anims : nullptr, 0);
  PlayerChangeActionElem(player, action, element);
}

void PlayerChangeAnim2(Player *player, int action) {
  if (!player) return;
  if (!player->Owner.states) WarnPlayer(player, "used Anim2 outside of custom state");
  UseAnims(player, OwnerAnims(player), 1);
  PlayerChangeAction(player, action);
}

void PlayerChangeAnim2Elem(Player *player, int action, int element) {
  if (!player) return;
  if (!player->Owner.states) WarnPlayer(player, "used Anim2 outside of custom state");
  UseAnims(player, OwnerAnims(player), 1);
  PlayerChangeActionElem(player, action, element);
}

void PlayerAutoTurn(Player *player, Player *p2) {
  if (!player || !p2 || !Game) return;
  if (!player->Ctrl && Game->match.roundState <= kRoundFight) return;
  if (!((player->PosX - p2->PosX) * (float)player->Facing > 0.0f)) return;
  if (player->AssertFlags[kAssertNoAutoTurn]) return;
  FaceAbout(player);
  // The turning action, when the character has one.
  if (player->StateType == kStateTypeStand) AnimInstChangeAction(player->Anim, 5);
  if (player->StateType == kStateTypeCrouch) AnimInstChangeAction(player->Anim, 6);
}

void PlayerTurn(Player *player) {
  if (player) FaceAbout(player);
}
