// Read-only questions about the players of the match: opponents, partners
// and enemies, distances along a player's facing, guard distance, targets,
// coordinate units and the origin of a position type.
#include <cstdlib>

#include "game/players/players_local.h"
#include "game/match/match.h"

namespace {

// Answers questions about match players without changing their records. The searches for
// opponents, partners and enemies walk the active range in slot order through small shared
// predicates, so slot order settles ties and decides which match is the n-th; the near-enemy
// lookup reads fixed slots instead. Distances run along the asking player's Facing, with character
// sizes scaled to game units first. The position-type function gives either a fixed point or
// pointers to live coordinates plus an offset.
int AbsTrunc(float value) {
  const int64_t v = UtilTruncToInt(value);
  // The negation is done in 64 bits because 2147483648 does not fit an int; an input of
  // -2147483648 therefore gives INT32_MAX.
  return (int)(v < 0 ? (-v > INT32_MAX ? INT32_MAX : -v) : v);
}

// A size constant of the player in game units, by its state type.
float FrontSize(const Player *p) {
  // Any state type other than air takes the ground constant.
  const int index = p->StateType == kStateTypeAir ? kConstSizeAirFront : kConstSizeGroundFront;
  return (float)p->Const[index].i * PlayerCoordScale(p);
}
float BackSize(const Player *p) {
  const int index = p->StateType == kStateTypeAir ? kConstSizeAirBack : kConstSizeGroundBack;
  return (float)p->Const[index].i * PlayerCoordScale(p);
}

// An opponent the player may face: active, not lying knocked out past its first
// tick, of the other team side, a root player or a player-type helper.
bool IsP2Candidate(const Player *player, int ownSide, const Player *c) {
  if (!c || c == player || !c->Active) return false;
  if (c->StateNo == kStateLyingDead && c->StateTime != 0) return false;
  // A player without a side has no opponents and is nobody's opponent, so two kTeamSideNone
  // players never match.
  if (c->TeamSide == kTeamSideNone || ownSide == kTeamSideNone || c->TeamSide == ownSide) return false;
  return !c->IsHelper || c->HelperType == kHelperPlayer;
}

bool IsPartner(const Player *player, const Player *c) {
  // Excluding the root keeps a helper from counting the player it belongs to as a partner.
  return c && c->Active && !c->IsHelper && c->TeamSide == player->TeamSide && c != player && c != player->Root;
}

bool IsEnemy(const Player *player, const Player *c) {
  return c && c->Active && !c->IsHelper && c->TeamSide != kTeamSideNone && player->TeamSide != kTeamSideNone &&
         c->TeamSide != player->TeamSide;
}

// The player whose character's coordinate space the player's states use.
const Player *CoordOwner(const Player *p) {
  // Custom states hold numbers in their owner's units. When the owner's slot is empty or has no
  // character, the player's own space is used.
  if (p->Owner.states) {
    const Player *owner = PlayerAt(p->Owner.ownerNo);
    if (owner && owner->Char) return owner;
  }
  return p;
}

}  // namespace

Player *PlayerFindP2(Player *player) {
  if (!player) return nullptr;
  // A helper is judged by its root's side, not by its own TeamSide.
  const int ownSide = (player->Root ? player->Root : player)->TeamSide;
  Player *best = nullptr;
  int bestDist = 0;
  auto consider = [&](Player *c) {
    if (!IsP2Candidate(player, ownSide, c)) return;
    const int d = AbsTrunc(PlayerBodyDistX(player, c));
    // Distances are compared as whole units and only a strictly smaller one replaces the best, so
    // with 10.2 and 10.9 both counting as 10 the candidate met first stays.
    if (!best || d < bestDist) {
      best = c;
      bestDist = d;
    }
  };
  // While attacking, a target wins over any other opponent.
  if (player->MoveType == kMoveTypeAttack && player->Targets && player->Targets->count > 0) {
    for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) consider(entry->Target);
    // Targets that all fail the candidate test, for example inactive ones, leave best null, and
    // the search goes on over all active players.
    if (best) return best;
  }
  for (Player *c : PlayersActive()) consider(c);
  return best;
}

Player *PlayerGetPartner(Player *player, int n) {
  if (!player || n < 0) return nullptr;
  // The && makes n count down only on a partner: with n = 1 the first partner lowers it to 0 and
  // the second is returned.
  for (Player *c : PlayersActive())
    if (IsPartner(player, c) && n-- == 0) return c;
  return nullptr;
}

int PlayerCountPartners(Player *player) {
  int count = 0;
  if (player)
    for (Player *c : PlayersActive()) count += IsPartner(player, c);
  return count;
}

Player *PlayerGetEnemy(Player *player, int n) {
  if (!player || n < 0) return nullptr;
  for (Player *c : PlayersActive())
    if (IsEnemy(player, c) && n-- == 0) return c;
  return nullptr;
}

int PlayerCountEnemies(Player *player) {
  int count = 0;
  if (player)
    for (Player *c : PlayersActive()) count += IsEnemy(player, c);
  return count;
}

Player *PlayerGetEnemyNear(Player *player, int n) {
  if (!player || n < 0 || n >= 2) return nullptr;
  int first, second;
  // The left side's opponents are looked up in slots 2 and 4, the right side's in 1 and 3. Helpers
  // and players in other slots are not considered.
  if (player->TeamSide == kTeamSideLeft) {
    first = 2;
    second = 4;
  } else if (player->TeamSide == kTeamSideRight) {
    first = 1;
    second = 3;
  } else {
    return nullptr;
  }
  Player *a = PlayerAt(first), *b = PlayerAt(second);
  if (a && !a->Active) a = nullptr;
  if (b && !b->Active) b = nullptr;
  // With one opponent left, it is the nearer one and there is no farther one; with none, b is null
  // and so is the result.
  if (!a || !b) return n == 0 ? (a ? a : b) : nullptr;
  // The first of the pair is the nearer only when strictly nearer.
  const bool firstNearer = AbsTrunc(PlayerDistX(player, a)) < AbsTrunc(PlayerDistX(player, b));
  Player *nearer = firstNearer ? a : b, *farther = firstNearer ? b : a;
  return n == 0 ? nearer : farther;
}

Player *PlayerFindById(int id) {
  for (Player *c : PlayersActive())
    if (c->Id == id) return c;
  return nullptr;
}

float PlayerDistX(const Player *player, const Player *other) {
  return (other->PosX - player->PosX) * (float)player->Facing;
}

float PlayerBodyDistX(const Player *player, const Player *other) {
  // Example at scale 1: a player at 100 facing right with front size 16 has its edge at 116.
  // Another at 160 facing left with front size 16 has its edge at 144, so the distance is 28.
  // Overlapping edges give a negative result.
  const float front = player->PosX + (float)player->Facing * FrontSize(player);
  // The other's edge nearest the player: its front when the player stands before it.
  const bool inFront = (player->PosX - other->PosX) * (float)other->Facing > 0.0f;
  const float near = inFront ? other->PosX + (float)other->Facing * FrontSize(other)
                             : other->PosX - (float)other->Facing * BackSize(other);
  return (near - front) * (float)player->Facing;
}

int PlayerNearScreenEdge(const Player *player) {
  // With the left edge at 0, x = 4 is near and x = 5 is not. The distance is absolute, so a player
  // 10 units beyond the edge is not near either.
  const int64_t x = UtilTruncToInt(player->PosX);
  return std::llabs(x - player->ScreenEdgeLeft) < 5 || std::llabs(player->ScreenEdgeRight - x) < 5;
}

int PlayerInGuardDist(const Player *defender) {
  if (!defender) return 0;
  for (Player *c : PlayersActive()) {
    if (c == defender || c->TeamSide == kTeamSideNone || c->TeamSide == defender->TeamSide) continue;
    const bool projectiles = c->Projectiles && c->Projectiles->table && c->Projectiles->table->count > 0;
    // Live projectiles keep their owner a threat after its attack move has ended.
    if ((c->MoveType == kMoveTypeAttack || projectiles) && PlayerAttackInGuardDist(c, defender)) return 1;
  }
  return 0;
}

int PlayerAttackInGuardDist(const Player *attacker, const Player *defender) {
  const float scale = PlayerCoordScale(attacker);
  const Table *list = attacker->Projectiles ? attacker->Projectiles->table : nullptr;
  if (!list || list->count <= 0) {
    // The defender must be in front and strictly closer than the guard distance. With guardDist
    // 160 and scale 0.5 the limit is 80, so 79 is inside and 80 is not.
    const int d = UtilTruncToInt((defender->PosX - attacker->PosX) * (float)attacker->Facing);
    const float g = (float)attacker->HitDef.guardDist * scale;
    return d >= 0 && (float)d < g;
  }
  // Once projectiles are out, only they count.
  for (auto [slot, proj] : TableUsed<Projectile>(list)) {
    if (!proj->hitDef.active) continue;
    // Each projectile measures from its own position along its own facing, which may differ from
    // the attacker's.
    const int64_t d = (int64_t)UtilTruncToInt(defender->PosX - proj->posX) * proj->facing;
    const float g = (float)proj->hitDef.guardDist * scale;
    if (d >= 0 && (float)d < g) return 1;
  }
  return 0;
}

int HitDefAffectsTeamMirrored(const HitDef *hitDef, int teamMask) {
  if (!hitDef) return 0;
  const int t = hitDef->affectTeam;
  // Bits 0 and 1 change places and higher bits stay: 1 becomes 2, 2 becomes 1, 3 stays 3 and 5
  // becomes 6.
  const int mirrored = (t & ~3) | ((t & 1) << 1) | ((t & 2) >> 1);
  return (mirrored & teamMask) != 0;
}

TargetEntry *PlayerTargetFind(Table *targets, const Player *target) {
  for (auto [slot, entry] : TableUsed<TargetEntry>(targets))
    if (entry->Target == target) return entry;
  return nullptr;
}

TargetEntry *PlayerTargetById(Table *targets, int id) {
  // An id of -1 accepts the first used entry, even one whose Target is null; any other id needs a
  // target to read ChainId from.
  for (auto [slot, entry] : TableUsed<TargetEntry>(targets))
    if (id == -1 || (entry->Target && entry->Target->GetHit.ChainId == id)) return entry;
  return nullptr;
}

int PlayerTargetCount(Table *targets, int id) {
  int count = 0;
  for (auto [slot, entry] : TableUsed<TargetEntry>(targets))
    count += id == -1 || (entry->Target && entry->Target->GetHit.ChainId == id);
  return count;
}

int PlayerHasOwnAction(const Player *player, int action) {
  const AnimSet *anims = player && player->Char ? player->Char->Anims : nullptr;
  return anims && anims->actions && TableFind(anims->actions, 0, action) >= 0;
}

float PlayerLocalToGame(const Player *player, float value) { return value * PlayerCoordScale(CoordOwner(player)); }

float PlayerGameToLocal(const Player *player, float value) { return value / PlayerCoordScale(CoordOwner(player)); }

void PlayerPosTypeOrigin(Player *player, int posType, Player *p2, float *x, float *y, float **bindX,
                         float **bindY, int *facing, int *space) {
  // These defaults are also the answer for an unknown position type, or for a screen type without
  // a game block: origin 0, 0 and facing 1.
  float ox = 0.0f, oy = 0.0f;
  int of = 1;
  const bool bind = bindX && bindY;
  if (space) *space = posType == kPosP1 || posType == kPosP2 ? 0 : 1;
  if (posType == kPosP1 || posType == kPosP2) {
    Player *reference = player;
    if (posType == kPosP2) {
      // Without a p2 the warning is given and the player itself serves as the reference.
      if (p2) {
        reference = p2;
      } else {
        WarnPlayer(player, "tried to use relative pos of non-existent p2");
      }
    }
    of = reference->Facing;
    // When binding, the outs point into the reference's record and x and y stay 0, so the pointers
    // are valid only as long as that record lives.
    if (bind) {
      *bindX = &reference->ScreenX;
      *bindY = &reference->ScreenY;
    } else {
      ox = reference->PosX;
      oy = reference->PosY;
    }
  } else if (posType >= kPosFront && posType <= kPosRight && Game) {
    Camera &camera = Game->runtime.camera;
    const float stageScale = Game->stage.coord.scaleX;
    const int width = UtilTruncToInt(Game->config.gameCoord[0]);
    if (posType == kPosFront || posType == kPosBack) of = player->Facing;
    // Front is the left edge for a player facing left, and back is the left edge for one facing
    // right.
    const bool left = posType == kPosLeft || (posType == kPosFront && player->Facing == -1) ||
                      (posType == kPosBack && player->Facing == 1);
    if (bind) {
      *bindX = &camera.x;
      *bindY = &camera.y;
      ox = (float)camera.offsetX * stageScale;
      oy = (float)camera.offsetY * stageScale;
    } else {
      // With the camera at 0 and a width of 320, the left edge is -160 and the right edge, 319
      // further on, is 159.
      ox = CameraGetX() - (float)(width / 2);
    }
    if (!left) ox += (float)(width - 1);
  }
  if (x) *x = ox;
  if (y) *y = oy;
  if (facing) *facing = of;
}
