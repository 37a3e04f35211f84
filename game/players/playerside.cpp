// The sides of a match: a side's line-up turned into players and back, the
// variables its members keep between rounds and matches, the references the
// other players drop when one leaves, and the choice of the next line-up.
#include <cstdint>
#include <utility>

#include "game/players/players_local.h"
#include "game/script/script.h"

namespace {

// The store block of a player's side, line-up and member; null when it has
// no side or the indexes are out of range.
PersistVars *StoreOf(const Player *p) {
  if (p->Side < 0 || p->Side > 1 || p->LineupIndex < 0 || p->LineupIndex > 3 || p->MemberIndex < 0 ||
      p->MemberIndex > 3)
    return nullptr;
  return &Game->team[p->Side].persist[p->LineupIndex][p->MemberIndex];
}

// The persistent variables of the player go into its store block, the others
// of the block cleared.
void PersistStore(const Player *p) {
  PersistVars *store = StoreOf(p);
  if (!store) return;
  *store = PersistVars{};
  for (int i = PlayerIntPersistFrom(p); i < kPlayerVars; i++) store->intVars[i] = p->Var[i];
  for (int i = PlayerFloatPersistFrom(p); i < kPlayerFVars; i++) store->floatVars[i] = p->FVar[i];
}

void PersistRestore(Player *p) {
  const PersistVars *store = StoreOf(p);
  if (!store) return;
  for (int i = PlayerIntPersistFrom(p); i < kPlayerVars; i++) p->Var[i] = store->intVars[i];
  for (int i = PlayerFloatPersistFrom(p); i < kPlayerFVars; i++) p->FVar[i] = store->floatVars[i];
}

// 1 while the game key of the slot is held.
bool KeyHeld(const KeyMap *map, int slot) {
  const int code = InputKeyCfgToCode(map->slot[slot]);
  return code >= 0 && code < kInputCodeCount && InputState[code] != 0;
}

// Moves item i of an array of four to position last, the ones behind it up.
template <typename T>
void MoveToEnd(T (&items)[4], int i, int last) {
  for (int k = i; k < last; k++) std::swap(items[k], items[k + 1]);
}

// True when field lies inside the record of player.
bool PointsInto(const void *field, const Player *player) {
  const uintptr_t at = (uintptr_t)field, from = (uintptr_t)player;
  return field && at >= from && at - from < sizeof(Player);
}

// Drops every reference p holds to the leaving player: its target entry
// (the leaving player changes no state on the way out), who hit and who binds
// it, the computer player's watch and the events it posted, the opponents,
// parent and root, its own binding and a power gauge kept in the leaving record.
void Forget(Player *p, const Player *leaving) {
  if (p->Targets)
    for (auto [slot, entry] : TableUsed<TargetEntry>(p->Targets))
      if (entry->Target == leaving) TableRemove(p->Targets, slot);
  GetHit &hit = p->GetHit;
  if (hit.LastAttacker == leaving) hit.LastAttacker = nullptr;
  if (hit.BoundBy == leaving) hit.BoundBy = nullptr;
  AIBlock &ai = p->AI;
  if (ai.AIWatchedEnemy == leaving) {
    ai.AIWatchedEnemy = nullptr;
    ai.AIWatching = ai.AIWatchTime = 0;
  }
  int kept = 0;
  for (int i = 0; i < ai.AIEventCount && i < kAIEventMax; i++)
    if (ai.AIEvents[i].source != leaving) ai.AIEvents[kept++] = ai.AIEvents[i];
  ai.AIEventCount = kept;
  if (p->P2 == leaving) p->P2 = nullptr;
  if (p->LastP2 == leaving) p->LastP2 = nullptr;
  if (p->Parent == leaving) p->Parent = nullptr;
  if (p->Root == leaving) p->Root = nullptr;
  if (p->BindTarget == leaving || PointsInto(p->BindPosX, leaving) || PointsInto(p->BindPosY, leaving) ||
      PointsInto(p->BindFacing, leaving)) {
    p->BindTarget = nullptr;
    p->BindTime = 0;
    p->BindPosX = p->BindPosY = nullptr;
    p->BindFacing = nullptr;
  }
  if (PointsInto(p->PowerRef, leaving)) p->PowerRef = &p->Power;
  if (PointsInto(p->PowerMaxRef, leaving)) p->PowerMaxRef = &p->PowerMax;
}

// Explods following the leaving player stay where they are: the axes it
// held go free.
void UnbindExplods(ExplodPool *pool, const Player *leaving) {
  if (!pool || !pool->records) return;
  for (int k = 0; k < pool->liveCount; k++) {
    Explod &e = pool->records[pool->live[k]];
    if (PointsInto(e.bindX, leaving)) e.bindX = nullptr;
    if (PointsInto(e.bindY, leaving)) e.bindY = nullptr;
  }
}

}  // namespace

PalOwnerMask PlayerOwnerMask(int playerNo) {
  PalOwnerMask mask{};
  if (playerNo >= 1 && playerNo <= 32) mask.words[1] = 1u << (playerNo - 1);
  if (playerNo >= 33 && playerNo <= 64) mask.words[2] = 1u << (playerNo - 33);
  return mask;
}

int PlayerCreateSide(int side) {
  if (!Game || side < 0 || side > 1) return 0;
  GameVars &g = *Game;
  PlayerTable &table = g.players;
  Team &team = g.team[side];
  if (team.lineupIndex < 0 || team.lineupIndex > 3) return 0;
  const TeamLineup &lineup = team.lineups[team.lineupIndex];
  const int members = lineup.memberCount < 0 ? 0 : lineup.memberCount > 4 ? 4 : lineup.memberCount;

  for (int m = 0; m < members; m++) {
    const TeamMember &member = lineup.members[m];
    const int n = member.playerNo;
    if (!table.players || !table.defs || n < 1 || n > table.slotCount) {
      TextFormat(GameErrorText(), kErrorTextSize, "Can't create player %i", n);
      return 0;
    }
    if (member.charIndex == -1) continue;
    const int64_t start = TimerNowHundredths();
    {
      GameErrorScope scope("\nError loading p%i", n);
      table.defs[n] = CharCacheAcquire(member.charIndex);
    }
    if (n <= kPlayerRootSlots) g.debug.playerLoadTime[n - 1] = (int)(TimerNowHundredths() - start);
    if (!table.defs[n]) {
      TextAppendF(GameErrorText(), kErrorTextSize, "\nError loading p%i", n);
      return 0;
    }
  }

  for (int m = 0; m < members; m++) {
    const TeamMember &member = lineup.members[m];
    const int n = member.playerNo;
    Player *p = PlayerCreate(table.defs[n]);
    table.players[n] = p;
    if (!p) {
      if (!GameErrorText()[0]) TextFormat(GameErrorText(), kErrorTextSize, "Can't create player %i", n);
      return 0;
    }
    p->Side = side;
    p->TeamSide = side + 1;
    p->LineupIndex = team.lineupIndex;
    p->MemberIndex = m;
    PersistRestore(p);
    p->KeyMap = member.inputSide == 1 ? &g.input.p2GameKeys : &g.input.p1GameKeys;
    if (member.aiControlled) p->AI.AIControlled = 1;
    p->PalNo = member.palette;
    PlayerSetActive(n, 1);
    PlayerCheckRequired(p);
    p->PlayerNo = n;
    p->PalOwner = PlayerOwnerMask(n);
  }
  return 1;
}

int PlayerRemoveSide(int side, int stampAhead) {
  if (!Game || side < 0 || side > 1) return 1;
  GameVars &g = *Game;
  PlayerTable &table = g.players;
  const TeamLineup &lineup = g.activeLineup[side];
  const int members = lineup.memberCount < 0 ? 0 : lineup.memberCount > 4 ? 4 : lineup.memberCount;
  for (int m = 0; m < members; m++) {
    const int n = lineup.members[m].playerNo;
    Player *p = PlayerAt(n);
    if (!p) continue;
    if (p->Active) PlayerSetActive(n, 0);
    if (p->Side != -1) PersistStore(p);
    PlayerDropRefs(p);
    const int rosterIndex = p->Char ? p->Char->RosterIndex : -1;
    PlayerDestroy(p);
    if (rosterIndex >= 0) CharCacheRelease(rosterIndex, stampAhead);
    table.players[n] = nullptr;
    if (table.defs) table.defs[n] = nullptr;
  }
  return 1;
}

void PlayerLoadSide(int side) {
  if (!Game || side < 0 || side > 1) return;
  GameVars &g = *Game;
  PalFXGroupClear();
  const Player *leader = PlayerAt(side + 1);
  const bool noted = leader != nullptr;
  const int power = leader ? leader->Power : 0;

  if (!PlayerRemoveSide(side) || !PlayerCreateSide(side)) ErrorExit();

  if (Player *newLeader = PlayerAt(side + 1); noted && newLeader) {
    newLeader->PowerLevelShown = power;
    newLeader->PowerShown = power;
    newLeader->Power = power;
  }
  PalFXGroupRebuild();
  const Team &team = g.team[side];
  if (team.lineupIndex >= 0 && team.lineupIndex <= 3) g.activeLineup[side] = team.lineups[team.lineupIndex];

  if (g.runFlags.stressTest != 0 || g.match.demoMode) {
    for (const Team &t : g.team) {
      if (t.lineupIndex < 0 || t.lineupIndex > 3) continue;
      const TeamLineup &lineup = t.lineups[t.lineupIndex];
      for (int m = 0; m < lineup.memberCount && m < 4; m++)
        if (Player *p = PlayerAt(lineup.members[m].playerNo)) p->AI.AIControlled = 1;
    }
  }
}

int PlayerDropRefs(Player *player) {
  if (!Game || !player) return 1;
  GameVars &g = *Game;
  ExplodRemoveById(g.explods, player->Id, -1);
  HitTargetsDrop(player, nullptr);
  UnbindExplods(g.explods, player);
  UnbindExplods(g.sysExplods, player);
  // Every record, active or not: an idle helper record keeps what it held
  // until it is spawned again.
  const PlayerTable &table = g.players;
  for (int n = 1; table.players && n <= table.slotCount; n++) {
    Player *other = table.players[n];
    if (!other || other == player) continue;
    if (other->Active && other->IsHelper && other->Root == player) {
      ExplodRemoveById(g.explods, other->Id, -1);
      HelperRemove(other);
    }
    if (other->Owner.states && other->Owner.ownerNo == player->PlayerNo) StateClearOwnerContext(other);
    Forget(other, player);
  }
  return 1;
}

void PlayerTeamRotate(int side) {
  if (!Game || side < 0 || side > 1) return;
  GameVars &g = *Game;
  Team &team = g.team[side];
  const int count = team.lineupCount > 4 ? 4 : team.lineupCount;
  const int first = team.lineupIndex;
  const int remaining = count - first;
  if (first < 0 || remaining < 2) return;
  const TeamMember &member = team.lineups[first].members[0];
  if (member.aiControlled) return;

  const KeyMap *keys = member.inputSide == 1 ? &g.input.p2GameKeys : &g.input.p1GameKeys;
  int r = 0;
  if (KeyHeld(keys, kKeySlotLeft)) r = -1;
  if (KeyHeld(keys, kKeySlotRight)) r = 1;
  if (side == 1) r = -r;
  if (KeyHeld(keys, kKeySlotJump) && remaining == 4) r = 2;
  r %= remaining;
  if (r < 0) r += remaining;

  TeammateFaces &faces = g.teammateFaces[side];
  const int last = count - 1;
  for (; r > 0; r--) {
    MoveToEnd(team.lineups, first, last);
    MoveToEnd(team.persist, first, last);
    MoveToEnd(faces.faces, first, last);
    MoveToEnd(faces.scales, first, last);
  }
}

void PlayerPersistClear(int side) {
  if (!Game || side < 0 || side > 1) return;
  for (auto &lineup : Game->team[side].persist)
    for (PersistVars &block : lineup) block = PersistVars{};
}
