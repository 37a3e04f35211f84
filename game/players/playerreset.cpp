// A player's round reset, its active flag with the table's active range, and
// its changes of state, life and power.
#include <cstring>

#include "game/players/players_local.h"
#include "game/match/match.h"
#include "game/script/script.h"

// Resets a player for a round and guards the later changes to its active flag, state, life and
// power. The reset points PowerRef and PowerMaxRef at the side leader's fields, and PlayerSetPower
// writes through them, so one gauge serves the side. PlayerSetActive keeps the count and slot
// range that the walks over active players rely on, so the Active flag should change only through
// it. State, life and power changes check the match state or the state table first.
void PlayerRoundReset(Player *p) {
  if (!p || !p->Char || !Game) return;
  const GameVars &g = *Game;
  const CharConst *c = p->Const;

  // The side leader's gauge is the whole side's.
  Player *leader = p->TeamSide == kTeamSideLeft ? PlayerAt(1) : p->TeamSide == kTeamSideRight ? PlayerAt(2) : p;
  // With slot 1 or 2 empty, the player falls back to its own gauge.
  if (!leader) leader = p;
  p->PowerRef = &leader->Power;
  p->PowerMaxRef = &leader->PowerMax;

  // This clears the record's own field, so the shared gauge is emptied only by the leader's reset,
  // not by a teammate's.
  p->Power = 0;
  p->PowerShown = 0;
  p->PowerMax = c[kConstDataPower].i;
  p->PendingFacing = 0;
  p->SprPriority = 0;
  p->AirJumpsLeft = 0;
  p->AttackMul = (float)c[kConstDataAttack].i / 100.0f;
  // Defence divides where attack multiplies: attack 110 gives 1.1, while defence 200 gives 0.5 and
  // halves the damage taken.
  p->DefenceMul = 100.0f / (float)c[kConstDataDefence].i;
  // Multiplying in 64 bits before dividing avoids overflow and keeps precision: 1000 life at an
  // option of 150 gives 1500.
  const int life = UtilClampToInt((int64_t)c[kConstDataLife].i * g.options.life / 100);
  p->Life = p->LifeMax = p->LifeShown = p->LifeTrail = life;

  p->VelX = p->VelY = 0.0f;
  p->DrawOffsetX = p->DrawOffsetY = 0.0f;
  p->Facing = 1;
  p->Visible = 1;
  p->PauseMoveTime = p->SuperMoveTime = 0;
  p->ScreenBound = 1;
  p->EdgeWidthFront = p->EdgeWidthBack = p->PlayerWidthFront = p->PlayerWidthBack = 0;
  std::memset(p->AssertFlags, 0, sizeof p->AssertFlags);
  p->ProjContactId = p->ProjContactKind = p->ProjContactTime = 0;

  // Projectiles go one by one through ProjRemove so that each after-image is released as well.
  if (p->Projectiles)
    for (auto [slot, projectile] : TableUsed<Projectile>(p->Projectiles->table)) ProjRemove(p->Projectiles, slot);
  TableClear(p->Targets);
  p->PushBack = PlayerPushBack{0.0f, 0.0f, 1.0f, 1.0f, 0, 0};

  p->Buttons = InputButtonBuffer{};
  p->Cmd = CmdBuffer{};
  p->NoKeyCtrl = p->HeldCleared = p->CmdLocked = 0;
  p->CmdSet = &p->Char->Cmds;
  std::memset(p->CmdTimers, 0, sizeof p->CmdTimers);
  std::memset(p->CmdFiredAt, 0, sizeof p->CmdFiredAt);
  // Must follow the clearing of Buttons above, which would wipe whatever this sets in the buffer.
  InputButtonsSetFacing(&p->Buttons, 0);
  StateClearOwnerContext(p);

  // The state is set directly instead of through PlayerChangeState, so the state of the last round
  // does not survive in PrevStateNo.
  p->StateNo = p->PrevStateNo = kStateStand;
  std::memset(p->CtrlPersist, 0, sizeof p->CtrlPersist);
  p->StateTime = 0;
  p->StateType = kStateTypeStand;
  p->MoveType = kMoveTypeIdle;
  p->Physics = kPhysicsStand;
  p->Ctrl = 1;
  p->Guarding = p->IdleTime = p->HitPausePending = p->HitPauseTime = p->PosFreeze = 0;
  p->Alive = 1;
  p->KOTime = 0;
  p->LastTick = -1;
  p->MoveContact = p->MoveContactTime = 0;
  p->StateFound = 1;

  // Variables from the persist indexes on are the ones a side keeps.
  std::memset(p->Var, 0, sizeof p->Var[0] * (size_t)PlayerIntPersistFrom(p));
  std::memset(p->FVar, 0, sizeof p->FVar[0] * (size_t)PlayerFloatPersistFrom(p));
  // The system variables have no persistent part and are cleared whole.
  std::memset(p->SysVar, 0, sizeof p->SysVar);
  std::memset(p->SysFVar, 0, sizeof p->SysFVar);

  // The serial array is allocated apart from GetHit. Its pointer is saved across the assignment,
  // which would otherwise lose it; the entries are refilled below.
  int32_t *serials = p->GetHit.LastHitSerial;
  p->GetHit = GetHit{};
  p->GetHit.LastHitSerial = serials;
  p->GetHit.HitBy = p->GetHit.NotHitBy = kHitAttrAll;
  p->GetHit.RecoverTime = c[kConstDataLieDownTime].i;
  const double width = UtilTruncToInt(g.config.gameCoord[0]);
  // The fall values grow with the game width: 320 gives 0.35 and -4.5, 640 gives 0.7 and -9.
  p->GetHit.YAccel = (float)(width * 0.35 / 320.0);
  p->GetHit.FallXVel = kNotGivenFloat;
  p->GetHit.FallYVel = (float)(width * -4.5 / 320.0);
  // Slots count from 1, so the loop includes slotCount and both arrays need slotCount + 1 entries.
  for (int n = 0; n <= g.players.slotCount; n++) {
    if (serials) serials[n] = -1;
    if (p->HitFrom) p->HitFrom[n] = 0;
  }
  p->HitDef = HitDef{};

  p->ScreenScale = 0.0f;
  p->DrawScaleX = p->DrawScaleY = 1.0f;
  p->ScreenX = p->ScreenY = 0.0f;
  p->LastScreenPosX = -32000.0f;  // the next screen-position computation runs
  p->LastScreenPosY = p->LastScreenCameraX = p->LastScreenCameraY = 0.0f;
  p->LastScreenZOffset = p->LastScreenDrawOffsetX = p->LastScreenDrawOffsetY = 0;
  p->Angle = 0.0f;
  p->AngleDrawOn = 0;
  p->TransType = -1;
  p->AlphaSrc = 256;
  p->AlphaDst = 0;
  AfterImageRelease(p->AfterImage);
  p->AfterImage = nullptr;
  p->ComboHits = p->HitCount = p->UniqHitCount = 0;

  if (p->Anim) {
    // The own set goes back in before action 0 is chosen, or a player left on a state owner's
    // animations would start with that owner's action.
    p->Anim->set = p->Char->Anims;
    p->UsingOwnerAnims = 0;
    if (!AnimInstChangeAction(p->Anim, 0)) WarnPlayerF(p, "Changed to invalid action %i", 0);
    AnimInstRestart(p->Anim);
  }

  p->PalFX = PalFX{};
  // 256 is the neutral factor, as v x 256 >> 8 is v; the zeros of the fresh record would turn
  // every colour black.
  p->PalFX.color = 256;
  p->PalFX.mul[0] = p->PalFX.mul[1] = p->PalFX.mul[2] = 256;
  p->PalFX.resetPending = 1;

  // The chosen palette is copied over (1,1), so that every sprite drawn with
  // (1,1) shows it: in a version 1.01 archive those switched to the shared
  // palette at load, in a version 2 archive those that name it.
  const uint32_t version = p->Sprites ? p->Sprites->version : 0;
  // The INT32_MAX test keeps PalNo + 1 from overflowing. PalNo 0 names (1,1) itself, and PalNo 2
  // copies (1,3) over it.
  if (!p->IsHelper && version >= kSprVersion101 && version <= kSprVersion2Max && p->PalNo < INT32_MAX) {
    SprArchiveRemapPal(p->Sprites, 1, 1, 1, p->PalNo + 1);
    if (p->ProjSprites && p->ProjSprites->palettes) SprArchiveRemapPal(p->ProjSprites, 1, 1, 1, p->PalNo + 1);
  }

  AIReset(p);

  p->BindTime = 0;
  // Bind pointers may lead into another player's record or the camera, so none may outlast the
  // round.
  p->BindPosX = p->BindPosY = nullptr;
  p->BindFacing = nullptr;
  p->BindFacingMode = 0;
  p->BindOffsetX = p->BindOffsetY = 0.0f;
  p->BindTarget = nullptr;
  p->LastP2 = p->P2 = nullptr;
  p->InvalidAction = 0;
  if (p->Clip) ClipboardPrint(p->Clip, "%s", "");
}

void PlayerSetActive(int playerNo, int active) {
  Player *p = PlayerAt(playerNo);
  if (!p) return;
  active = active ? 1 : 0;
  // Returning on an unchanged flag keeps a repeated call from counting the player twice.
  if (p->Active == active) return;
  PlayerTable &t = Game->players;
  if (active) {
    if (t.activeCount <= 0) {
      t.lowestActive = t.highestActive = playerNo;
    } else {
      if (playerNo < t.lowestActive) t.lowestActive = playerNo;
      if (playerNo > t.highestActive) t.highestActive = playerNo;
    }
  } else if (t.activeCount <= 1) {
    // The bounds 0 and -1 make PlayersActive yield an empty range.
    t.lowestActive = 0;
    t.highestActive = -1;
  } else {
    auto activeAt = [](int n) {
      const Player *q = PlayerAt(n);
      return q && q->Active;
    };
    if (playerNo == t.lowestActive) {
      // At least one other player is active here, so highestActive is a sure stop and needs no
      // test. With 1, 4 and 6 active, removing 1 moves the lower bound to 4.
      int n = playerNo + 1;
      while (n < t.highestActive && !activeAt(n)) n++;
      t.lowestActive = n;
    }
    if (playerNo == t.highestActive) {
      int n = playerNo - 1;
      while (n > t.lowestActive && !activeAt(n)) n--;
      t.highestActive = n;
    }
  }
  p->Active = active;
  t.activeCount += active ? 1 : -1;
}

int PlayerChangeState(Player *player, int stateNo) {
  if (!player) return 0;
  // State 0 is accepted without a lookup, even by a player that has no state table.
  bool found = stateNo == 0;
  if (!found) {
    // The states the player runs: the custom-state owner's, else its own.
    const StateTable *table = player->Owner.states ? player->Owner.states : player->States;
    found = table && table->Defs && TableFind(table->Defs, stateNo, 0) >= 0;
  }
  const int previous = player->StateNo;
  // The change is made even when the state is missing; only the warning and the result tell the
  // caller. Entering the current state again restarts its time and makes PrevStateNo equal to
  // StateNo.
  player->PrevStateNo = previous;
  player->StateNo = stateNo;
  player->StateTime = 0;
  if (!found) WarnPlayerF(player, "changed to invalid state %i (from state %i)\n", stateNo, previous);
  return found;
}

void PlayerSetLife(Player *player, int value) {
  if (!player || !Game) return;
  const GameVars &g = *Game;
  // Once the round is over and its wait has run, life stands.
  if (g.match.roundState == kRoundOver && player->Alive && g.match.roundStateTimer >= g.fightDef.round.overWaitTime) return;
  int life = value < 0 ? 0 : value > player->LifeMax ? player->LifeMax : value;
  if (g.runtime.noKO && life == 0) life = 1;
  // Helpers that are not of player type cannot be brought to 0 life.
  if (player->IsHelper && player->HelperType != kHelperPlayer && life < 1) life = 1;
  player->Life = life;
  // From here on only a root player at 0 life during the fight remains. Alive is not touched here.
  if (life > 0 || player->IsHelper || g.match.roundState != kRoundFight) return;
  if (const Player *attacker = player->GetHit.LastAttacker) {
    FightWinIconRecordKO(player->TeamSide, attacker->TeamSide, player->GetHit.LastHitAttr);
  } else if (player->TeamSide == kTeamSideLeft || player->TeamSide == kTeamSideRight) {
    // With no recorded attacker the knockout counts as a suicide, and the icon goes to the
    // opposing side: 2 for a left player, 1 for a right one.
    FightWinIconSet(kWinIconSuicide, player->TeamSide == kTeamSideLeft ? 2 : 1, 0);
  }
}

void PlayerSetPower(Player *player, int value) {
  if (!player || !Game) return;
  const int state = Game->match.roundState;
  if (state == kRoundOver || state == kRoundWinPoses) return;
  // A player whose references are not set yet uses its own gauge and maximum.
  int32_t *power = player->PowerRef ? player->PowerRef : &player->Power;
  const int32_t max = player->PowerMaxRef ? *player->PowerMaxRef : player->PowerMax;
  *power = value < 0 ? 0 : value > max ? max : value;
}
