// The fight screen's parts with state of their own: the round announcer's
// texts at their moments of the round, the two combo counters (counting,
// sliding in and out, shaking) and the win icons recorded per won round.
// Texts that the fight definition gives as formats go through the bounded
// content formatter, so a stray conversion prints as written.
#include <algorithm>
#include <cstdint>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"

namespace {

// Turns round timers, hits and wins into what the fight screen shows. For combos,
// FightComboAddHits raises a side's count and restarts its display time, FightComboCheckContinue
// marks the side while a target is still held, and FightComboUpdate uses up that mark: without a
// new one before the next update the count falls to 0. FightComboDraw reads the resulting place
// and count. Win icons are stored under the side's number of wins so far.
const char *DisplayNameOf(const Player *p) {
  if (!p) return "";
  return p->Char ? p->Char->DisplayName : p->Name;
}

// Shows def with its own text taken as a format of args; the stored text is
// put back afterwards, while the shown record keeps the formatted copy.
void ShowFormatted(ElemDef *def, const TextArg *args, int count) {
  char saved[kElemTextSize];
  TextCopy(saved, sizeof saved, def->text);
  char shown[kFightFormatSize];
  TextFormatArgs(shown, sizeof shown, saved, args, count);
  // The shown text has to sit in def for the call; if it stayed there, "Round %i" would read
  // "Round 1" in round 2 as well.
  TextCopy(def->text, sizeof def->text, shown);
  const FightRoundDef &r = Game->fightDef.round;
  ElemShowFight(def, r.posX, r.posY);
  TextCopy(def->text, sizeof def->text, saved);
}

void ShowRoundElem(const ElemDef *def) {
  const FightRoundDef &r = Game->fightDef.round;
  ElemShowFight(def, r.posX, r.posY);
}

constexpr int kComboShownMax = 999;

}  // namespace

void FightRoundAnnouncer() {
  if (!Game) return;
  GameVars &g = *Game;
  MatchState &m = g.match;
  FightRoundDef &r = g.fightDef.round;
  if (m.roundState == kRoundIntro && m.introTimer == r.roundTime + 2 && !m.demoMode) {
    if (m.roundNo >= 1 && m.roundNo < kFightRoundElems) ShowRoundElem(&r.roundElem[m.roundNo]);
    const TextArg round = TextArgNumber(m.roundNo);
    ShowFormatted(&r.roundDefault, &round, 1);
  }
  if (m.roundState == kRoundFight && m.roundStateTimer == r.fightTime + 1 && !m.demoMode) ShowRoundElem(&r.fightElem);
  if (m.roundState == kRoundWinPoses && m.roundStateTimer == r.winTime + 1) {
    if (m.roundWinner == 1 || m.roundWinner == 2) {
      // Side 1 has players 1 and 3, side 2 has 2 and 4; the two-name text is used when the second
      // exists.
      Player *first = PlayerAt(m.roundWinner), *second = PlayerAt(m.roundWinner + 2);
      if (!second) {
        const TextArg name = TextArgName(DisplayNameOf(first));
        ShowFormatted(&r.winElem, &name, 1);
      } else {
        const TextArg names[2] = {TextArgName(DisplayNameOf(first)), TextArgName(DisplayNameOf(second))};
        ShowFormatted(&r.win2Elem, names, 2);
      }
    } else if (m.roundResult == 3) {
      const TextArg name = TextArgName(DisplayNameOf(PlayerAt(2)));
      ShowFormatted(&r.drawElem, &name, 1);
    }
  }
  if (m.roundState == kRoundOver || m.roundState == kRoundWinPoses) {
    // Carries the count on from the over state into the win poses: with koTime 10, 8 over ticks
    // plus 3 in the poses give 11, the moment to show.
    const int t = m.roundStateTimer + (m.roundState == kRoundWinPoses ? m.overTicks : 0);
    if (t == r.koTime + 1) {
      if (m.roundResult == 1) ShowRoundElem(&r.koElem);
      if (m.roundResult == 2) ShowRoundElem(&r.dkoElem);
      if (m.roundResult == 3) ShowRoundElem(&r.toElem);
    }
  }
  if (!g.runtime.skipDraw) ExplodDrawLayer(g.sysExplods, -1);
}

void FightComboAddHits(int side, int hits) {
  if (!Game || side < 1 || side > 2) return;
  FightComboState &c = Game->match.combo[side - 1];
  const FightComboDef &def = Game->fightDef.combo[side - 1];
  c.hits = UtilClampToInt((int64_t)c.hits + hits);
  // A hidden counter restarts from outside; one already on show keeps its place. The second hit is
  // the first to be shown.
  if (c.displayTimer == 0 && c.hits >= 2) c.x = def.startX;
  if (c.hits >= 2) {
    c.displayTimer = def.displayTime;
    c.shownCount = std::min(c.hits, kComboShownMax);
  }
}

void FightComboCheckContinue(Player *player) {
  if (!player || !Game) return;
  const bool reversal = player->HitDef.active && player->HitDef.reversalAttr != 0;
  bool found = false;
  if (player->Targets) {
    // Slots are gathered first and removed after the walk, since the table is being iterated. At
    // most 64 go per call; others wait for the next.
    int drop[64];
    int dropCount = 0;
    for (auto [slot, entry] : TableUsed<TargetEntry>(player->Targets)) {
      const Player *t = entry->Target;
      // A target counts while it is being hit, but not once it has lain dead for a tick.
      const bool held = t && t->MoveType == kMoveTypeHit && !(t->StateNo == kStateLyingDead && t->StateTime > 0);
      if (held || reversal) {
        found = true;
        break;
      }
      if (dropCount < 64) drop[dropCount++] = slot;
    }
    for (int i = 0; i < dropCount; i++) TableRemove(player->Targets, drop[i]);
  }
  if (found) {
    if (player->TeamSide == kTeamSideLeft || player->TeamSide == kTeamSideRight)
      Game->match.combo[player->TeamSide - 1].continued = 1;
  } else {
    player->ComboHits = 0;
  }
}

void FightComboUpdate(int side) {
  if (!Game || side < 1 || side > 2) return;
  FightComboState &c = Game->match.combo[side - 1];
  const FightComboDef &def = Game->fightDef.combo[side - 1];
  if (!c.continued) c.hits = 0;
  c.continued = 0;
  if (c.displayTimer > 0) {
    const int64_t gap = (int64_t)def.posX - c.x;
    // An eighth of the gap plus 1, capped at the goal: from -40 to 10 the first step is 50 / 8 + 1
    // = 7, to -33. The added 1 keeps small gaps closing.
    if (gap > 0) c.x = (int)std::min<int64_t>(def.posX, (int64_t)c.x + gap / 8 + 1);
    if (gap < 0) c.x = (int)std::max<int64_t>(def.posX, (int64_t)c.x + gap / 8 - 1);
    c.displayTimer--;
  }
  if (c.hits < 2 && c.displayTimer == 0 && c.x != def.startX) {
    const int d = c.x < def.startX ? 1 : -1;
    const double width = (double)UtilTruncToInt(Game->config.gameCoord[0]);
    // 3 units of a 320-wide screen a tick, 6 at width 640. shownCount is cleared on arrival, so
    // the old count stays readable on its way out.
    c.x = UtilTruncToInt(c.x + d * width * 3.0 / 320.0);
    if ((d > 0 && c.x >= def.startX) || (d < 0 && c.x <= def.startX)) {
      c.x = def.startX;
      c.shownCount = 0;
    }
  }
}

void FightComboDraw(int side) {
  if (!Game || side < 1 || side > 2) return;
  const FightComboState &c = Game->match.combo[side - 1];
  FightComboDef &def = Game->fightDef.combo[side - 1];
  if (c.shownCount < 2) return;
  const TextArg count = TextArgNumber(c.shownCount);
  char counter[kFightFormatSize], text[kFightFormatSize];
  TextFormatArgs(counter, sizeof counter, def.counterFormat, &count, 1);
  TextFormatArgs(text, sizeof text, def.textFormat, &count, 1);
  int shake = 0;
  if (def.counterShake) {
    // Updates since the last hit: the counter is moved by 1, 2, 1, 0, 1, 0, 1 units and then
    // stands still.
    const int d = def.displayTime - c.displayTimer;
    const int units = d == 1 ? 1 : d == 2 ? 2 : (d == 3 || d == 5 || d == 7) ? 1 : 0;
    shake = UtilTruncToInt(CameraScale320((float)units));
  }
  const auto widthOf = [](const ElemDef &e, const char *s) {
    Font *const *fonts = Game->fightDef.fonts;
    if (e.kind != kElemText || e.ref < 0 || e.ref > 9 || !fonts[e.ref]) return 0;
    return UtilTruncToInt(FontTextWidth(fonts[e.ref], s) * (double)e.scaleX);
  };
  // The counter goes before the text on both sides, but side 1 anchors the counter at c.x and side
  // 2 the text. The shake moves the counter alone, in opposite directions.
  if (side == 1) {
    FightDrawText(&def.text, -1, c.x + widthOf(def.counter, counter), def.posY, text);
    FightDrawText(&def.counter, -1, c.x + shake, def.posY, counter);
  } else {
    FightDrawText(&def.text, -1, c.x, def.posY, text);
    FightDrawText(&def.counter, -1, c.x - widthOf(def.text, text) - shake, def.posY, counter);
  }
}

void FightWinIconSet(int kind, int side, int attr) {
  if (!Game || side < 1 || side > 2) return;
  MatchState &m = Game->match;
  const int slot = m.wins[side - 1];
  if (slot < 0 || slot >= kWinIconSlots || m.roundState == kRoundOver) return;
  // -1 derives the kind from the attribute: a special outranks a throw, and a hyper counts when it
  // isn't a special.
  if (kind == -1) {
    kind = kWinIconNormal;
    if (attr & kHitAttrThrows) kind = kWinIconThrow;
    if (attr & kHitAttrSpecials)
      kind = kWinIconSpecial;
    else if (attr & kHitAttrHypers)
      kind = kWinIconHyper;
  }
  m.winIconKind[side - 1][slot] = kind;
  m.winIconPerfect[side - 1][slot] = FightSideIsPerfect(side) ? kWinIconPerfect : -1;
}

void FightWinIconRecordKO(int defenderSide, int attackerSide, int attr) {
  // Felled by its own side, so the icon goes to the opponents: 3 - 1 = 2.
  if (defenderSide == attackerSide && (defenderSide == 1 || defenderSide == 2))
    FightWinIconSet(kWinIconTeammate, 3 - defenderSide, attr);
  else if (defenderSide == 0)
    FightWinIconSet(kWinIconNormal, 1, attr);
  else
    FightWinIconSet(-1, attackerSide, attr);
}

// Helpers don't count, and a side without active players is perfect, as no one fails the test.
int FightSideIsPerfect(int side) {
  if (!Game) return 0;
  for (int n = 1; n <= Game->players.slotCount; n++) {
    const Player *p = PlayerActiveAt(n);
    if (p && !p->IsHelper && p->TeamSide == side && p->Life != p->LifeMax) return 0;
  }
  return 1;
}
