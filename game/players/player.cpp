// The player record: its creation from a character (or empty, for a helper
// record), its destruction, the computer level a new player gets and the
// check of the sprites and actions every character should have.
#include <cstdlib>
#include <cstring>

#include "game/players/players_local.h"

// Builds a player record step by step, tears it down, picks a computer level and reports missing
// sprites and actions. PlayerCreate starts from zeroed memory and passes each new object through
// Failed; a failure frees whatever exists so far and returns null. Character data such as states,
// commands and animations is borrowed from the CharDef, which therefore has to outlive the player.
// Learned AI hints are copied in at creation and merged back by PlayerDestroy.
int PlayerCreateFailStepForTests = 0;

namespace {

// A step's object is missing: it could not be made, or the test seam says so.
bool Failed(int step, bool made) {
  // A step chosen by the test variable fails even though its object was made. That object stays in
  // the record, so the normal cleanup frees it.
  if (made && PlayerCreateFailStepForTests != step) return false;
  LibOutOfMemory = 1;
  return true;
}

// Frees what the record owns and the record itself, whatever step made it.
void PlayerFreeRecord(Player *p) {
  // Also runs on half-built records, where objects not made yet are still null from the zeroed
  // allocation. Only owned objects are listed; Char, CmdSet, States, Sprites and ProjSprites are
  // borrowed or aliases.
  ClipboardFree(p->Clip);
  AIHintTablesFree(&p->AI.AIHints);
  TableFree(p->Targets);
  ProjListFree(p->Projectiles);
  AfterImageRelease(p->AfterImage);
  SprArchiveFree(p->OwnProjSprites);
  SprArchiveFree(p->OwnSprites);
  AnimInstFree(p->Anim);
  std::free(p->GetHit.LastHitSerial);
  std::free(p->HitFrom);
  std::free(p);
}

// A failed creation: the message (when the step has one) and nothing left.
Player *CreateFails(Player *p, const char *text) {
  // A null text leaves the current error message as it is.
  if (text) TextCopy(GameErrorText(), kErrorTextSize, text);
  PlayerFreeRecord(p);
  return nullptr;
}

// The value of a computer-level ramp at progress n.
int64_t RampValue(const AIRamp &ramp, int n) {
  const int64_t start = ramp.start[0], startOffset = ramp.start[1];
  const int64_t end = ramp.end[0], endOffset = ramp.end[1];
  if (n <= start) return startOffset;
  if (n >= end) return endOffset;
  // Reached only when start < n < end, so the divisor is never zero. From offset 0 at 0 to offset
  // 3 at 4, progress 2 gives 3 * 2 / 4 = 1, as the division drops the fraction.
  return startOffset + (endOffset - startOffset) * (n - start) / (end - start);
}

// Lists missing items on the debug text: a header before the first, ", "
// between them, and " (more)" in place of a ninth, after which it is full.
struct MissingList {
  Clipboard *ring;
  const Player *player;
  const char *header;  // takes the player's name and id
  // Counts even without a ring, because PlayerCheckRequired takes its result from it.
  int listed = 0;
  bool full = false;

  void Add(const char *item) {
    if (full) return;
    if (listed == 8) {
      Append(" (more)");
      full = true;
      return;
    }
    if (listed == 0) {
      // The header is itself the format string, so it must hold a %s and a %i in that order.
      if (ring) ClipboardAppend(ring, header, player->Name, player->Id);
    } else {
      Append(", ");
    }
    Append(item);
    listed++;
  }
  void End() {
    if (listed) Append("\n");
  }
  void Append(const char *text) {
    if (ring) ClipboardAppend(ring, "%s", text);
  }
};

// The sprites and actions every character should have.
constexpr int kRequiredSprites[][2] = {
    {5000, 0},  {5001, 0},  {5002, 0},  {5000, 10}, {5001, 10}, {5002, 10}, {5000, 20}, {5001, 20}, {5002, 20},
    {5010, 0},  {5011, 0},  {5012, 0},  {5010, 10}, {5011, 10}, {5012, 10}, {5010, 20}, {5011, 20}, {5012, 20},
    {5020, 0},  {5020, 10}, {5020, 20}, {5030, 0},  {5031, 0},  {5032, 0},  {5030, 10}, {5031, 10}, {5032, 10},
    {5030, 20}, {5031, 20}, {5032, 20}, {5030, 30}, {5031, 30}, {5032, 30}, {5030, 40}, {5031, 40}, {5032, 40},
    {5030, 50}, {5031, 50}, {5032, 50}, {5040, 0},  {5041, 0},  {5042, 0},  {5040, 10}, {5041, 10}, {5042, 10},
    {5040, 20}, {5041, 20}, {5042, 20}, {5060, 0},  {5061, 0},  {5062, 0},  {5060, 10}, {5061, 10}, {5062, 10},
    {5070, 0},  {5071, 0},  {5072, 0},  {5070, 10}, {5071, 10}, {5072, 10}, {5070, 20}, {5071, 20}, {5072, 20},
};
// Searched in the order listed, which is also the order of the report: 5160 and 5170 come before
// 5110.
constexpr int kRequiredActions[] = {
    0,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,  105,  120,  121,
    122,  130,  131,  132,  140,  141,  142,  150,  151,  152,  5000, 5001, 5002, 5005, 5006,
    5007, 5010, 5011, 5012, 5015, 5016, 5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5040,
    5050, 5070, 5080, 5090, 5100, 5160, 5170, 5110, 5120, 5200, 5210, 5300,
};

}  // namespace

Player *PlayerCreate(CharDef *def) {
  if (!Game) return nullptr;
  GameVars &g = *Game;
  Player *p = (Player *)UtilCalloc(1, sizeof(Player));
  if (Failed(kPlayerCreateRecord, p)) {
    // The record may exist here if the failure was forced. CreateFails cannot be used, since it
    // would read through p when p is null.
    std::free(p);
    TextCopy(GameErrorText(), kErrorTextSize, "Out of memory for player.");
    return nullptr;
  }
  p->Char = def;
  p->IsHelper = def ? 0 : 1;
  p->CmdSet = def ? &def->Cmds : nullptr;
  p->Id = g.players.nextId;
  // Added as unsigned so that the counter wraps instead of overflowing a signed int. The id is
  // used up even if a later step fails.
  g.players.nextId = (int32_t)((uint32_t)g.players.nextId + 1u);
  p->Side = -1;
  if (def) std::memcpy(p->Const, def->Const, sizeof p->Const);
  // A record of no side holds its own gauge.
  p->PowerRef = &p->Power;
  // Both references point into this very record, so a byte copy of it would still refer to the
  // gauge of the first.
  p->PowerMaxRef = &p->PowerMax;

  // Limits of 1 to 11 are raised to 12: 8 becomes 12, 20 stays 20. Zero or less is passed on as 0.
  const int palMax = g.config.playerPalMax > 0 && g.config.playerPalMax < 12 ? 12 : g.config.playerPalMax;
  p->OwnSprites = SprArchiveCreate(0, palMax > 0 ? palMax : 0);
  if (Failed(kPlayerCreateSprites, p->OwnSprites)) return CreateFails(p, "Out of memory for sprite\n");
  if (def) {
    if (Failed(kPlayerCreateSpriteShare, SprArchiveShareInto(p->OwnSprites, def->Sprites)))
      return CreateFails(p, "Out of memory for sprite\n");
    p->OwnProjSprites = SprArchiveShare(p->OwnSprites);
    if (Failed(kPlayerCreateProjSprites, p->OwnProjSprites)) return CreateFails(p, "Out of memory for sprite\n");
  }
  // Sprites and ProjSprites are the pointers in use, and the Own pair is what gets freed. A helper
  // record has no projectile archive, so ProjSprites is null. The projectile list below takes this
  // pointer, so it has to be set first.
  p->Sprites = p->OwnSprites;
  p->ProjSprites = p->OwnProjSprites;

  p->Anim = AnimInstCreate(def ? def->Anims : nullptr, def ? p->OwnSprites : nullptr);
  if (Failed(kPlayerCreateAnim, p->Anim)) return CreateFails(p, "Out of memory for anim\n");
  p->Anim->layer = g.objects.spriteLayer;

  const int projMax = g.config.playerProjectileMax < 5 ? 5 : g.config.playerProjectileMax;
  p->Projectiles = ProjListCreate(projMax, def ? def->Anims : nullptr, p->ProjSprites);
  if (Failed(kPlayerCreateProjectiles, p->Projectiles)) return CreateFails(p, "Can't create projectile array.");

  // The state area (States to SysFVar) is still as allocated: zero.
  p->States = def ? def->States : nullptr;

  if (def) {
    if (Failed(kPlayerCreateAI, AIInit(p))) return CreateFails(p, "Can't create state controller.");
    p->AI.AILevel = PlayerCalcAILevel();
    if (p->AI.AILearning) {
      // The player learns on its own copy, which starts from what the character already knows.
      AIHintTablesClear(&p->AI.AIHints);
      AIHintTablesMerge(&p->AI.AIHints, &def->AIHints);
    }
  }

  p->Targets = TableCreate(kPlayerTargetSlots, sizeof(TargetEntry));
  if (Failed(kPlayerCreateTargets, p->Targets)) return CreateFails(p, "Can't create target array.");
  // One extra slot, because player numbers index these arrays directly: with 56 slots, index 56
  // must exist.
  const size_t slots = (size_t)(g.players.slotCount > 0 ? g.players.slotCount : 0) + 1;
  p->GetHit.LastHitSerial = (int32_t *)UtilCalloc(slots, sizeof(int32_t));
  p->HitFrom = (int32_t *)UtilCalloc(slots, sizeof(int32_t));
  if (Failed(kPlayerCreateHitArrays, p->GetHit.LastHitSerial && p->HitFrom)) return CreateFails(p, nullptr);

  if (def) TextCopy(p->Name, sizeof p->Name, def->Name);
  p->Clip = ClipboardCreate(3);
  if (Failed(kPlayerCreateClip, p->Clip)) return CreateFails(p, nullptr);
  // Comes last, when all the objects of the record exist.
  PlayerRoundReset(p);
  return p;
}

// The hints are merged before the record that holds them is freed. A failed creation bypasses this
// and goes straight to PlayerFreeRecord, so it teaches the character nothing.
void PlayerDestroy(Player *player) {
  if (!player) return;
  // What the player learned stays with its character.
  if (player->AI.AILearning && player->Char) AIHintTablesMerge(&player->Char->AIHints, &player->AI.AIHints);
  PlayerFreeRecord(player);
}

// Frees only the two arrays, neither the players in them nor the table itself. The nulled pointers
// make a second call harmless.
void PlayerTableFree(PlayerTable *table) {
  if (!table) return;
  free(table->players);
  free(table->defs);
  table->players = nullptr;
  table->defs = nullptr;
}

int PlayerCalcAILevel() {
  if (!Game) return 4;
  const GameVars &g = *Game;
  const MatchSetup &setup = g.matchSetup;
  int64_t level = g.options.difficulty;
  if (setup.arcadeSide != 0) {
    // The computer plays the side opposite the arcade side, and its line-up decides between the
    // team ramp and the single ramp.
    const Team &computer = g.team[setup.arcadeSide == 1 ? 1 : 0];
    const bool team = computer.lineups[0].multi || computer.lineupCount > 1;
    level += RampValue(team ? g.config.teamAIRamp : g.config.arcadeAIRamp, g.match.matchNo - 1);
  } else if (setup.survivalSide != 0) {
    // Survival ignores the difficulty option: the ramp is added to a fixed 4, by round number.
    level = 4 + RampValue(g.config.survivalAIRamp, g.match.roundNo);
  } else {
    return g.options.difficulty;
  }
  // Difficulty 7 with a ramp value of 3 gives 10, which is held to 8. The plain difficulty
  // returned above does not pass through this limit.
  return level < 1 ? 1 : level > 8 ? 8 : (int)level;
}

// Returns 1 when nothing is missing, also for a null player, and 0 otherwise.
int PlayerCheckRequired(Player *player) {
  if (!player) return 1;
  Clipboard *ring = Game ? Game->debugText : nullptr;
  SprArchive *sprites = player->Char ? player->Char->Sprites : nullptr;
  AnimSet *anims = player->Anim ? player->Anim->set : nullptr;
  char item[32];

  MissingList missingSprites{ring, player, "%s (%i) missing required sprites:\n"};
  for (const auto &sprite : kRequiredSprites) {
    if (SprArchiveFindImage(sprites, sprite[0], sprite[1])) continue;
    TextFormat(item, sizeof item, "%i,%i", sprite[0], sprite[1]);
    missingSprites.Add(item);
    if (missingSprites.full) break;
  }
  missingSprites.End();

  MissingList missingActions{ring, player, "%s (%i) missing required animation actions:\n"};
  for (int action : kRequiredActions) {
    // Without an action table every action counts as missing; the list then names 0, 10, 11, 12,
    // 20, 21, 40 and 41 and ends with " (more)".
    if (anims && anims->actions && TableFind(anims->actions, 0, action) >= 0) continue;
    TextFormat(item, sizeof item, "%i", action);
    missingActions.Add(item);
    if (missingActions.full) break;
  }
  missingActions.End();
  return missingSprites.listed == 0 && missingActions.listed == 0;
}

// Both zeros and NaN give 0, since neither comparison holds for them.
float FloatSign(float value) { return value < 0.0f ? -1.0f : value > 0.0f ? 1.0f : 0.0f; }
