// The fight screen on screen: life and power bars with their smoothed display
// values, the power counter, faces, turns teammates and KO marks, names, the
// timer and the win icons, one layer per call. Every element goes through the
// system explod pool, drawn once at the motif scale.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"

namespace {

int RoundScaled(double v) { return UtilTruncToInt(std::floor(v + 0.5)); }
double MotifScale() { return Game->motif.coord.scaleX; }

// The clip rectangle a bar drawing changes and puts back.
struct ClipSave {
  int left = ScreenClipLeft, top = ScreenClipTop, right = ScreenClipRight, bottom = ScreenClipBottom;
  ~ClipSave() { ScreenSetClip(left, top, right, bottom); }
};

// Draws def clipped horizontally to x1..x2 (no pixels when x2 < x1) within
// the rows top..bottom.
void DrawClipped(const ElemDef &def, int layer, int x, int y, int x1, int x2, int top, int bottom) {
  if (x2 < x1) {
    // An empty clip: the element runs its once-drawn course without pixels.
    int32_t &skip = Game->runtime.skipDraw;
    const int32_t was = skip;
    skip = 1;
    ElemDrawFightOnce(&def, layer, x, y);
    skip = was;
    return;
  }
  ScreenSetClip(x1, top, x2, bottom);
  ElemDrawFightOnce(&def, layer, x, y);
}

// Which bars, faces and names a side shows: the simul set with both root
// players, else the turns set with several line-ups, else the single set.
enum SideSet { kSetSingle, kSetSimul, kSetTurns };
struct SideView {
  int set;
  int count;          // players shown
  int entry[2];       // entries p1..p4 as 0..3
  Player *player[2];
};

SideView SideViewOf(int side) {
  SideView v{};
  Player *second = PlayerAt(side + 3);
  v.player[0] = PlayerAt(side + 1);
  v.entry[0] = side;
  v.count = 1;
  if (second) {
    v.set = kSetSimul;
    v.count = 2;
    v.entry[1] = side + 2;
    v.player[1] = second;
  } else {
    v.set = Game->team[side].lineupCount >= 2 ? kSetTurns : kSetSingle;
  }
  return v;
}

const FightBarDef &LifeBarOf(const SideView &v, int i) {
  const FightDef &f = Game->fightDef;
  if (v.set == kSetSimul) return f.simulLifebar[v.entry[i]];
  return v.set == kSetTurns ? f.turnsLifebar[v.entry[0]] : f.lifebar[v.entry[0]];
}
FightFaceSet &FaceSetOf(const SideView &v) {
  FightDef &f = Game->fightDef;
  return v.set == kSetSimul ? f.simulFace : v.set == kSetTurns ? f.turnsFace : f.face;
}
FightNameSet &NameSetOf(const SideView &v) {
  FightDef &f = Game->fightDef;
  return v.set == kSetSimul ? f.simulName : v.set == kSetTurns ? f.turnsName : f.name;
}

int32_t SidePower(const Player *p) { return p->PowerRef ? *p->PowerRef : p->Power; }
int32_t SidePowerMax(const Player *p) { return p->PowerMaxRef ? *p->PowerMaxRef : p->PowerMax; }

// A survival match shows no turns teammates for the computer's side.
bool ShowsTeammates(int side) {
  const int human = Game->matchSetup.survivalSide;
  return Game->team[side].lineupCount >= 2 && (human == 0 || human == side + 1);
}

}  // namespace

int FightDrawText(ElemDef *def, int layer, int x, int y, char *text) {
  if (!def || !Game) return -1;
  def->textRef = text;
  const int index = ElemDrawFightOnce(def, layer, x, y);
  def->textRef = nullptr;
  // The text lives for this draw only.
  if (index >= 0 && Game->sysExplods) Game->sysExplods->records[index].textRef = nullptr;
  return index;
}

void FightDrawLifeBar(Player *player, const FightBarDef *bar, int layer) {
  if (!player || !bar || !Game) return;
  const double s = MotifScale();
  // The ends held within the content range: the lengths measured from them
  // are ints too (a shown life never passes the maximum).
  int x1 = GameBoundNumber(RoundScaled((bar->posX + (double)bar->rangeStart) * s));
  const int y = RoundScaled(bar->posY * s);
  int x2 = GameBoundNumber(RoundScaled((bar->posX + (double)bar->rangeEnd) * s));
  const bool mirrored = x1 > x2;
  if (mirrored) std::swap(x1, x2);
  const int64_t w = (int64_t)x2 - x1;
  // A bar without a maximum shows nothing at all.
  const bool hasMax = player->LifeMax > 0;
  const int trail = hasMax ? (int)((int64_t)player->LifeTrail * w / player->LifeMax) : 0;
  const int front = hasMax ? (int)((int64_t)player->LifeShown * w / player->LifeMax) : 0;
  int frontLen = player->LifeShown == 0 ? 0 : front + 1;
  if (frontLen > trail) frontLen = trail;
  ClipSave saved;
  const int top = saved.top, bottom = saved.bottom;
  const int left = std::max(x1, saved.left), right = std::min(x2, saved.right);
  ScreenSetClip(left, top, right, bottom);

  const bool showTrail = hasMax && player->LifeTrail > player->LifeShown;
  int mx1 = mirrored ? x2 - trail : x1 + frontLen;
  int mx2 = mirrored ? x2 - frontLen : x1 + trail;
  if (!showTrail) mx2 = mx1 - 1;
  DrawClipped(bar->mid, layer, bar->posX, bar->posY, std::max(mx1, left), std::min(mx2, right), top, bottom);

  const bool showFront = hasMax && player->LifeShown > 0;
  int fx1 = mirrored ? x2 - front : x1;
  int fx2 = mirrored ? x2 : x1 + front;
  if (!showFront) fx2 = fx1 - 1;
  DrawClipped(bar->front, layer, bar->posX, bar->posY, std::max(fx1, left), std::min(fx2, right), top, bottom);

  const GameVars &g = *Game;
  if (g.debug.debug && (layer == -1 || layer == bar->front.layerNo)) {
    ScreenSetClip(x1, 0, x2, ScreenTargetHeight - 1);
    Font *font = g.objects.smallFont;
    char text[16];
    TextFormat(text, sizeof text, "%i", player->LifeShown);
    const int diff = player->LifeTrail - player->LifeShown;
    const float ty = (float)(y + 5);
    if (!mirrored) {
      FontDrawText(text, font, (float)(x1 + frontLen - 1), ty, 1.0f, 1.0f, kFontAlignRight, 0, 128, 128, 0);
      if (diff > 0) {
        TextFormat(text, sizeof text, "%i", diff);
        FontDrawText(text, font, (float)(x1 + trail + 1), ty, 1.0f, 1.0f, kFontAlignLeft, 0, 128, 0, 0);
      }
    } else {
      FontDrawText(text, font, (float)(x2 - frontLen + 1), ty, 1.0f, 1.0f, kFontAlignLeft, 0, 128, 128, 0);
      if (diff > 0) {
        TextFormat(text, sizeof text, "%3i", diff);
        FontDrawText(text, font, (float)(x2 - trail - 11), ty, 1.0f, 1.0f, kFontAlignLeft, 0, 128, 0, 0);
      }
    }
  }
}

void FightDrawPowerBar(int side, Player *player, int xStart, int xEnd, int layer) {
  if (!player || !Game || side < 0 || side > 1) return;
  const double s = MotifScale();
  int x1 = GameBoundNumber(RoundScaled(xStart * s)), x2 = GameBoundNumber(RoundScaled(xEnd * s));
  const bool mirrored = x1 > x2;
  if (mirrored) std::swap(x1, x2);
  const int32_t max = SidePowerMax(player);
  // In 64 bits: the shown power may pass the maximum.
  const int64_t len = max > 0 ? (((int64_t)x2 - x1 + 1) * player->PowerShown) / max : 0;
  const FightBarDef &bar = Game->fightDef.powerbar[side];
  ClipSave saved;
  const int a = mirrored ? UtilClampToInt(x2 - len + 1) : x1;
  const int b = len > 0 ? (mirrored ? x2 : UtilClampToInt(x1 + len - 1)) : a - 1;
  DrawClipped(bar.front, layer, bar.posX, bar.posY, a, b, 0, ScreenTargetHeight - 1);
}

void FightLifeBarSmooth(Player *player) {
  if (!player || !Game || Game->runtime.paused || Game->match.slowAcc != 0) return;
  Player &p = *player;
  const int64_t max = p.LifeMax;
  const int small = (int)std::max<int64_t>(1, 9 * max / 1000);
  const int big = (int)std::max<int64_t>(1, 40 * max / 1000);
  if (p.LifeShown > p.Life) {
    const double gap = (double)p.LifeShown - p.Life;
    p.LifeShown = std::max(p.Life, UtilTruncToInt((double)p.LifeShown - (gap * 0.1 + small)));
  } else if (p.LifeShown < p.Life) {
    p.LifeShown += (int)std::min<int64_t>((int64_t)p.Life - p.LifeShown, big);
  }
  const bool hitHeld = p.MoveType == kMoveTypeHit && !(p.StateNo == kStateLyingDead && p.StateTime > 60);
  if (p.LifeShown == p.Life && !hitHeld && p.LifeTrail > p.LifeShown) {
    const double gap = (double)p.LifeTrail - p.LifeShown;
    p.LifeTrail = UtilTruncToInt((double)p.LifeTrail - gap * 0.1);
  }
  if (p.LifeTrail < p.LifeShown) p.LifeTrail = p.LifeShown;
}

void FightPowerBarSmooth(Player *player) {
  if (!player || !Game) return;
  Player &p = *player;
  const int32_t power = SidePower(&p);
  if (!Game->runtime.paused && Game->match.slowAcc == 0) {
    if (p.PowerShown < power) p.PowerShown += (int)(((int64_t)power - p.PowerShown) / 20 + 15);
    if (p.PowerShown > power) p.PowerShown = power;
  }
  const int level = power / 1000;
  if (level != p.PowerLevelShown) {
    // The sound follows the real power: it plays when the level is crossed.
    if (level > p.PowerLevelShown && level < kFightLevelSounds) {
      const SndPair &snd = Game->fightDef.levelSnd[level];
      SndPlayIfEnabled(Game->fightDef.sounds, snd.group, snd.number);
    }
    p.PowerLevelShown = level;
  }
}

void FightDraw(int layer) {
  if (!Game) return;
  GameVars &g = *Game;
  FightDef &f = g.fightDef;
  const SideView views[2] = {SideViewOf(0), SideViewOf(1)};

  // Life bars: every background before any bar, then the bars.
  for (int i = 0; i < 3; i++)
    for (const SideView &v : views)
      for (int k = 0; k < v.count; k++) {
        const FightBarDef &bar = LifeBarOf(v, k);
        ElemDrawFightOnce(&bar.bg[i], layer, bar.posX, bar.posY);
      }
  for (const SideView &v : views)
    for (int k = 0; k < v.count; k++) FightDrawLifeBar(v.player[k], &LifeBarOf(v, k), layer);

  // Power bars of players 1 and 2.
  for (int i = 0; i < 3; i++)
    for (const FightBarDef &bar : f.powerbar) ElemDrawFightOnce(&bar.bg[i], layer, bar.posX, bar.posY);
  for (int side = 0; side < 2; side++) {
    const FightBarDef &bar = f.powerbar[side];
    Player *p = PlayerAt(side + 1);
    FightDrawPowerBar(side, p, bar.posX + bar.rangeStart, bar.posX + bar.rangeEnd, layer);
    if (!p) continue;
    char text[16];
    TextFormat(text, sizeof text, "%i", p->PowerShown / 1000);
    FightDrawText(&f.powerCounter[side], layer, bar.posX, bar.posY, text);
  }

  // Backgrounds of the waiting turns teammates.
  for (int side = 0; side < 2; side++) {
    if (!ShowsTeammates(side)) continue;
    FightTeammateFace &tm = f.teammate[side];
    for (int i = 0; i < 3; i++)
      for (int n = 0; n + 1 < g.team[side].lineupCount; n++)
        ElemDrawFightOnce(&tm.bg[i], layer, tm.posX + n * tm.spacingX, tm.posY + n * tm.spacingY);
  }

  // Face backgrounds, then the faces at the characters' own scale.
  for (const SideView &v : views) {
    FightFaceSet &set = FaceSetOf(v);
    for (int k = 0; k < v.count; k++)
      for (int i = 0; i < 3; i++)
        ElemDrawFightOnce(&set.bg[v.entry[k]][i], layer, set.posX[v.entry[k]], set.posY[v.entry[k]]);
  }
  const float motifScale = g.motif.coord.scaleX;
  for (const SideView &v : views) {
    FightFaceSet &set = FaceSetOf(v);
    for (int k = v.count - 1; k >= 0; k--) {
      Player *p = v.player[k];
      const ElemDef &face = set.face[v.entry[k]];
      if (!p || !p->Char || (layer != -1 && layer != face.layerNo)) continue;
      const int index = ElemSpawn(g.sysExplods, &face, p->Sprites, p->Char->Anims, f.fonts, set.posX[v.entry[k]],
                                  set.posY[v.entry[k]]);
      ElemScaleToScreen(index, motifScale, motifScale != 0.0f ? p->Char->Coord.scaleX / motifScale : 1.0f);
      ElemDrawOnce(index, g.sysExplods);
    }
  }

  // Faces of the waiting line-ups and the KO marks of those already out.
  for (int side = 0; side < 2; side++) {
    const Team &team = g.team[side];
    if (team.lineupCount < 2) continue;
    FightTeammateFace &tm = f.teammate[side];
    if (ShowsTeammates(side)) {
      int x = tm.posX, y = tm.posY;
      for (int li = 0; li < team.lineupCount && li < 4; li++) {
        if (li == team.lineupIndex) continue;
        SprArchive *faces = g.teammateFaces[side].faces[li];
        if (faces && (layer == -1 || layer == tm.face.layerNo)) {
          const int index = ElemSpawn(g.sysExplods, &tm.face, faces, f.anims, f.fonts, x, y);
          ElemScaleToScreen(index, motifScale, g.teammateFaces[side].scales[li]);
          ElemDrawOnce(index, g.sysExplods);
        }
        x += tm.spacingX;
        y += tm.spacingY;
      }
    }
    for (int n = 0; n < team.lineupIndex; n++)
      ElemDrawFightOnce(&tm.ko, layer, tm.posX + n * tm.spacingX, tm.posY + n * tm.spacingY);
  }

  // Names.
  for (const SideView &v : views) {
    FightNameSet &set = NameSetOf(v);
    for (int k = 0; k < v.count; k++)
      ElemDrawFightOnce(&set.bg[v.entry[k]], layer, set.posX[v.entry[k]], set.posY[v.entry[k]]);
  }
  for (const SideView &v : views) {
    FightNameSet &set = NameSetOf(v);
    for (int k = 0; k < v.count; k++) {
      const Player *p = v.player[k];
      if (!p || !p->Char) continue;
      char name[kElemTextSize];
      TextCopy(name, sizeof name, p->Char->DisplayName);
      FightDrawText(&set.name[v.entry[k]], layer, set.posX[v.entry[k]], set.posY[v.entry[k]], name);
    }
  }

  // The timer: the letter o for a round without a time limit.
  FightTimeDef &time = f.time;
  ElemDrawFightOnce(&time.bg, layer, time.posX, time.posY);
  char timeText[16];
  if (g.match.timeLeft == -1)
    TextFormat(timeText, sizeof timeText, "%c", 'o');
  else
    TextFormat(timeText, sizeof timeText, "%i", g.match.timeLeft / std::max(1, time.framesPerCount));
  FightDrawText(&time.counter, layer, time.posX, time.posY, timeText);

  // Win icons: one per won round up to useIconUpTo, else the count.
  FightWinIconDef &wi = f.winIcon;
  for (int side = 0; side < 2; side++) {
    const int w = g.match.wins[side];
    const auto slotX = [&](int i) { return wi.posX[side] + i * wi.iconOffsetX[side]; };
    const auto slotY = [&](int i) { return wi.posY[side] + i * wi.iconOffsetY[side]; };
    if (w > wi.useIconUpTo) {
      ElemDrawFightOnce(&wi.bg0[side], layer, slotX(0), slotY(0));
      char text[16];
      TextFormat(text, sizeof text, "%i", w);
      FightDrawText(&wi.counter[side], layer, slotX(0), slotY(0), text);
      continue;
    }
    const int empty = std::min(wi.useIconUpTo, g.team[side].winsNeeded);
    for (int i = 0; i < empty; i++) ElemDrawFightOnce(&wi.bg0[side], layer, slotX(i), slotY(i));
    const int shown = std::min(w, kWinIconSlots);
    for (int i = 0; i < shown; i++) {
      const int kind = g.match.winIconKind[side][i];
      if (kind >= 0 && kind < kWinIconKinds) ElemDrawFightOnce(&wi.icon[side][kind], layer, slotX(i), slotY(i));
    }
    for (int i = 0; i < shown; i++)
      if (g.match.winIconPerfect[side][i] == kWinIconPerfect)
        ElemDrawFightOnce(&wi.icon[side][kWinIconPerfect], layer, slotX(i), slotY(i));
  }
}
