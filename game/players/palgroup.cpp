// Palette groups and palette effects: the array of palettes an effect may
// change with whose they are, its per-frame reset, the operations on the
// palettes of an owner mask, and one frame of a timed effect on them or on
// the screen-wide effect.
#include <cmath>
#include <cstdlib>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/players/players_local.h"

namespace {

// Keeps a growable array of palettes, each paired with an owner mask, and applies colour effects
// to the entries whose mask meets a given one. The group operations build on the effect a palette
// already holds, so several effects can stack, and a reset is needed before the next round of
// them. PalFXApply turns the current tick of a timed effect into such operations, or writes it to
// the screen-wide effect instead. The array borrows its palettes: they must still exist when it is
// cleared or rebuilt, since both reset them first.
constexpr int kGroupGrowth = 16;        // entries the array grows by
constexpr int kGroupRebuildRoom = 64;   // entries made room for at a rebuild
constexpr int kNeutral = 256;           // colour and multiplier of no change
constexpr double kTwoPi = 6.283185307179586;

PalGroupArray *Groups() { return Game ? Game->objects.palGroups : nullptr; }

bool MaskEqual(const PalOwnerMask &a, const PalOwnerMask &b) {
  for (int i = 0; i < 5; i++)
    if (a.words[i] != b.words[i]) return false;
  return true;
}

// Exact equality, so a mask that names the stage background together with another owner is not
// counted as a stage palette.
bool OnlyStageBG(const PalOwnerMask &m) {
  PalOwnerMask bg{};
  bg.words[0] = kPalOwnerStageBG;
  return MaskEqual(m, bg);
}

bool Reserve(PalGroupArray *groups, int capacity) {
  if (capacity <= groups->capacity) return true;
  // The result goes into a separate pointer because a failed realloc leaves the old block valid;
  // entries and capacity then stay as they were.
  auto *grown = (PalGroup *)std::realloc(groups->entries, (size_t)capacity * sizeof(PalGroup));
  if (!grown) {
    LibOutOfMemory = 1;
    return false;
  }
  groups->entries = grown;
  groups->capacity = capacity;
  return true;
}

// Runs op on the palette of every entry whose mask meets mask.
template <typename F>
void EachMatching(PalOwnerMask mask, F op) {
  // The mask test is an overlap, not equality, and op runs once per entry. A palette entered under
  // two masks that both meet the argument is changed twice.
  PalGroupArray *groups = Groups();
  if (!groups) return;
  for (int i = 0; i < groups->count; i++)
    if (groups->entries[i].pal && PalOwnerMaskMeets(groups->entries[i].owner, mask)) op(groups->entries[i].pal);
}

// The palette no longer equals its neutral form, so the identity flag has to go whenever the
// touched flag is set.
void MarkChanged(PalRecord *pal) { pal->flags = (pal->flags & ~(uint32_t)kPalIdentity) | kPalTouched; }

int32_t AddClamped(int32_t a, int b) { return UtilClampToInt((int64_t)a + b); }

}  // namespace

// One common bit is enough: 0x6 in word 1 (players 2 and 3) meets 0x4 (player 3). An all-zero mask
// meets nothing.
int PalOwnerMaskMeets(PalOwnerMask a, PalOwnerMask b) {
  for (int i = 0; i < 5; i++)
    if (a.words[i] & b.words[i]) return 1;
  return 0;
}

// Returns 1 also when the same pair is already listed, so adding twice is harmless. 0 means a null
// palette, no array or no memory.
int PalFXGroupAdd(PalRecord *pal, PalOwnerMask mask) {
  PalGroupArray *groups = Groups();
  if (!pal || !groups) return 0;
  for (int i = 0; i < groups->count; i++)
    if (groups->entries[i].pal == pal && MaskEqual(groups->entries[i].owner, mask)) return 1;
  if (groups->count == groups->capacity && !Reserve(groups, groups->capacity + kGroupGrowth)) return 0;
  groups->entries[groups->count++] = PalGroup{pal, mask};
  if (OnlyStageBG(mask)) Game->debug.stageBGPalettes++;
  return 1;
}

void PalFXGroupAddSet(SprArchive *set, PalOwnerMask mask) {
  if (!set || !set->palettes) return;
  for (auto [slot, pal] : TableUsed<PalRecord>(set->palettes)) PalFXGroupAdd(pal, mask);
}

// Removes exact matches only and compacts in place, keeping the order: A, B, A, C without A
// becomes B, C. The buffer keeps its capacity.
void PalFXGroupRemoveByMask(PalOwnerMask mask) {
  PalGroupArray *groups = Groups();
  if (!groups) return;
  int kept = 0;
  for (int i = 0; i < groups->count; i++)
    if (!MaskEqual(groups->entries[i].owner, mask)) groups->entries[kept++] = groups->entries[i];
  groups->count = kept;
}

void PalFXGroupRebuild() {
  PalGroupArray *groups = Groups();
  if (!groups) return;
  GameVars &g = *Game;
  PalFXGroupClear();
  // Zeroed before the sets are added, because PalFXGroupAdd counts the stage palettes up again.
  g.debug.stageBGPalettes = 0;
  // The result can be ignored: if this fails, PalFXGroupAdd tries to grow the array by itself.
  Reserve(groups, kGroupRebuildRoom);
  const PlayerTable &t = g.players;
  for (int n = 1; t.players && n <= t.slotCount; n++) {
    const Player *p = t.players[n];
    if (!p) continue;
    const PalOwnerMask &m = p->PalOwner;
    // A player with an empty mask is left out, since no effect could ever reach its palettes.
    if (m.words[0] | m.words[1] | m.words[2] | m.words[3] | m.words[4]) PalFXGroupAddSet(p->Sprites, m);
  }
  const auto kind = [](uint32_t word) {
    PalOwnerMask m{};
    m.words[0] = word;
    return m;
  };
  if (g.stageBG) PalFXGroupAddSet(g.stageBG->sprites, kind(kPalOwnerStageBG));
  PalFXGroupAddSet(g.fightDef.sprites, kind(kPalOwnerFightScreen));
  PalFXGroupAddSet(g.fightDef.fightfxSprites, kind(kPalOwnerFightFX));
  for (const TeammateFaces &side : g.teammateFaces)
    for (SprArchive *faces : side.faces) PalFXGroupAddSet(faces, kind(kPalOwnerFightScreen));
  for (Font *font : g.fightDef.fonts)
    if (font) PalFXGroupAddSet(font->glyphs, kind(kPalOwnerFightFonts));
}

void PalFXGroupClear() {
  PalGroupArray *groups = Groups();
  if (!groups) return;
  // Must come before the free, while the entries still lead to the palettes; otherwise they would
  // keep their last effect.
  PalFXGroupResetAll();
  std::free(groups->entries);
  *groups = PalGroupArray{};
}

void PalFXGroupResetAll() {
  PalGroupArray *groups = Groups();
  if (!groups) return;
  for (int i = 0; i < groups->count; i++)
    if (groups->entries[i].pal) PalResetEffect(groups->entries[i].pal);
}

void PalFXGroupMaskAdd(PalOwnerMask mask, int r, int g, int b) {
  // Adding nothing returns early, so neutral calls do not mark palettes as changed.
  if (r == 0 && g == 0 && b == 0) return;
  EachMatching(mask, [&](PalRecord *pal) {
    PalEffect &e = pal->ownEffect;
    e.addR = AddClamped(e.addR, r);
    e.addG = AddClamped(e.addG, g);
    e.addB = AddClamped(e.addB, b);
    MarkChanged(pal);
  });
}

void PalFXGroupMaskMul(PalOwnerMask mask, int r, int g, int b) {
  if (r == kNeutral && g == kNeutral && b == kNeutral) return;
  EachMatching(mask, [&](PalRecord *pal) { PalScaleMul(pal, r, g, b); });
}

void PalFXGroupMaskInvert(PalOwnerMask mask) {
  EachMatching(mask, [](PalRecord *pal) {
    // A toggle: two inverting effects on the same palette cancel each other.
    pal->ownEffect.invert = !pal->ownEffect.invert;
    MarkChanged(pal);
  });
}

void PalFXGroupMaskColour(PalOwnerMask mask, int colour) {
  if (colour == kNeutral) return;
  EachMatching(mask, [&](PalRecord *pal) {
    // 256 is full colour, so two half effects multiply: 128 * 128 >> 8 = 64. The 64-bit product
    // cannot overflow.
    pal->ownEffect.colour = UtilClampToInt(((int64_t)pal->ownEffect.colour * colour) >> 8);
    MarkChanged(pal);
  });
}

void PalFXGroupMaskReset(PalOwnerMask mask) {
  EachMatching(mask, [](PalRecord *pal) { PalResetEffect(pal); });
}

// ============================================================================
// One frame of a timed effect
// ============================================================================

namespace {

void ScreenSetInvertColour(int invert, int colour) {
  PalEffect &c = PalGlobal->current;
  // An unchanged pair leaves the changed flag alone. PalGlobal must not be null here; PalFXApply
  // tests it before calling.
  if (c.invert == invert && c.colour == colour) return;
  c.invert = invert;
  c.colour = colour;
  PalGlobal->changed = 1;
  PalGlobal->identity = 0;
}

}  // namespace

void PalFXApply(PalFX *e, PalOwnerMask mask, int wholeScreen, int advance) {
  if (!e || !Game) return;
  // Handled before the duration test, because an effect that has just ended has duration 0 and
  // still needs its palettes cleared once.
  if (e->resetPending) {
    if (wholeScreen)
      PalGlobalEffectReset();
    else
      PalFXGroupMaskReset(mask);
    e->resetPending = 0;
  }
  if (e->duration == 0) return;
  // During slow motion the effect is still applied, but its clock stands still.
  if (Game->match.slowAcc != 0) advance = 0;
  if (Game->runtime.paused) return;
  // A duration of 20 is applied at times 0 to 19. The call at time 20 restores the neutral values
  // and leaves the palette reset to the next call.
  if (e->duration != -1 && e->time >= e->duration) {
    *e = PalFX{};
    e->color = kNeutral;
    e->mul[0] = e->mul[1] = e->mul[2] = kNeutral;
    e->resetPending = 1;
    return;
  }
  int add[3] = {e->add[0], e->add[1], e->add[2]};
  if (e->period != 0) {
    // With period 60, sinAdd 64 and add 10, time 15 gives 64 + 10 = 74 and time 45 gives -64 + 10
    // = -54.
    const double s = std::sin(kTwoPi * (double)e->time / (double)e->period);
    for (int i = 0; i < 3; i++) add[i] = UtilTruncToInt((double)e->sinAdd[i] * s + (double)e->add[i]);
  }
  if (wholeScreen) {
    if (PalGlobal) {
      PalGlobalEffectSetAdd(add[0], add[1], add[2]);
      PalGlobalEffectSetMul(e->mul[0], e->mul[1], e->mul[2]);
      ScreenSetInvertColour(e->invertAll, e->color);
    }
  } else {
    PalFXGroupMaskAdd(mask, add[0], add[1], add[2]);
    PalFXGroupMaskMul(mask, e->mul[0], e->mul[1], e->mul[2]);
    if (e->invertAll) PalFXGroupMaskInvert(mask);
    PalFXGroupMaskColour(mask, e->color);
  }
  // Stopping at INT32_MAX keeps the clock of an endless effect from overflowing.
  if (advance && e->time < INT32_MAX) e->time++;
}
