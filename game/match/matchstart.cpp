// Match start and tear-down, round resets, start positions, the next round
// with its incoming line-ups, the in-match reload and the victory quote.
#include <algorithm>
#include <cstdlib>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"

namespace {

// Turns matches: the round winner gets life back, nobody may draw.
constexpr int32_t kTurnsRecoverBase = 125;
constexpr float kTurnsRecoverScale = 275.0f;
constexpr float kTurnsRecoverWeight = 0.6f;
// Set so high that the surviving side cannot finish the match by reaching its number of wins.
constexpr int32_t kSurvivalWinsNeeded = 999999;
constexpr int kStateRoundStart = 5900;

// A stored count is pulled into 0 to 4, so loops over a line-up's members stop at index 3 at the
// latest and run not at all for a negative count.
int Members(const TeamLineup &lineup) { return std::clamp((int)lineup.memberCount, 0, 4); }

// Calls fn for the player of every member of the side's running line-up.
template <class Fn>
void ForRunningMembers(int side, Fn fn) {
  // This reads the side's activeLineup, not team.lineups, and a member whose playerNo gives no
  // player is skipped, so fn always gets a real pointer.
  const TeamLineup &lineup = Game->activeLineup[side];
  for (int m = 0; m < Members(lineup); m++)
    if (Player *p = PlayerAt(lineup.members[m].playerNo)) fn(p);
}

int DataLife(const Player *p) { return p->Const[kConstDataLife].i; }

// The maximum and both displayed values move together with the life, so nothing is left over from
// the former value.
void SetLifeAll(Player *p, int life) { p->Life = p->LifeMax = p->LifeShown = p->LifeTrail = life; }

// The baseline that MatchSideTotalsSet starts from on each call. Its later steps overwrite some of
// these values, so nothing of the previous match stays behind.
void SideTotalsDefault(Team &team, const FightDef &fight) {
  team.recoverBase = 0;
  team.recoverScale = 0.0f;
  team.recoverWeight = 0.0f;
  team.lifeResetEachRound = 1;
  team.lifeScale = 1.0f;
  team.winsNeeded = fight.matchWins;
  team.drawsAllowed = fight.matchMaxDrawGames;
}

void ClearToBlackAndPresent() {
  GameVars &g = *Game;
  if (!g.objects.drawTarget) return;
  ScreenClear(0);
  ScreenPresent(g.objects.drawTarget);
}

}  // namespace

// Works in layers, each overriding the one before: defaults, several line-ups, uneven member
// counts, survival, quick versus. The order matters, since the ratio below reads winsNeeded before
// survival replaces it. RoundReset uses lifeScale and lifeResetEachRound, so this must run before
// the first round is reset.
void MatchSideTotalsSet() {
  GameVars &g = *Game;
  Team *team = g.team;
  for (Team &t : g.team) SideTotalsDefault(t, g.fightDef);
  // One side with two or more line-ups is enough to put both sides under these rules.
  if (team[0].lineupCount >= 2 || team[1].lineupCount >= 2) {
    for (int side = 0; side < 2; side++) {
      Team &t = team[side];
      t.recoverBase = kTurnsRecoverBase;
      t.recoverScale = kTurnsRecoverScale;
      t.recoverWeight = kTurnsRecoverWeight;
      t.lifeResetEachRound = 0;
      t.drawsAllowed = 0;
      // A side must beat each line-up of the other: against three line-ups it needs 3 wins.
      // Against a single line-up the default from the fight definition stays.
      if (team[1 - side].lineupCount >= 2) t.winsNeeded = team[1 - side].lineupCount;
    }
  }
  // Uneven sides: the side with more members per needed win gets less life.
  const int m1 = Members(team[0].lineups[0]), m2 = Members(team[1].lineups[0]);
  // The test keeps zero out of both divisions below.
  if (m1 > 0 && m2 > 0 && team[0].winsNeeded > 0 && team[1].winsNeeded > 0) {
    // Example: two members against one, both sides needing 2 wins, give r = (2/2) / (1/2) = 2, so
    // side 0 gets a scale of 0.5. With the sides swapped r is 0.5, its inverse 2 is the larger,
    // and side 1 gets 0.5. Equal sides give 1 and change nothing.
    const float r = ((float)m1 / (float)team[0].winsNeeded) / ((float)m2 / (float)team[1].winsNeeded);
    team[r >= 1.0f ? 0 : 1].lifeScale = 1.0f / std::max(r, 1.0f / r);
  }
  const int survival = g.matchSetup.survivalSide;
  if (survival == 1 || survival == 2) {
    Team &human = team[survival - 1];
    human.winsNeeded = kSurvivalWinsNeeded;
    // With three line-ups the life scale is 1 - 2 * 0.1 = 0.8, the base 125 / 3 = 41 in whole
    // numbers and the scale 275 / 2.5 = 110. The other side's winsNeeded is then already 3 from
    // the line-up step; a lone line-up has to set it to 1 here.
    const int n = human.lineupCount;
    if (n < 2) {
      team[2 - survival].winsNeeded = 1;
    } else {
      human.lifeScale = (float)(1.0 - (n - 1) * 0.1);
      human.recoverBase = human.recoverBase / n;
      human.recoverScale = human.recoverScale / ((float)n - 0.5f);
    }
  }
  if (g.debug.quickVersus) team[0].lifeScale = team[1].lifeScale = 1.0f;
}

// Expects a loaded stage and chosen teams. The players have to be loaded and the side totals set
// before RoundReset, which works on both; the match counters follow because RoundReset does not
// set them.
void MatchStart() {
  if (!Game) return;
  GameVars &g = *Game;
  MatchQuoteRandomSeed(0);
  const int human = g.matchSetup.arcadeSide;
  if (human == 1 || human == 2) {
    // 2 - human is the index of the other side (1 gives 1, 2 gives 0), so the human's persistent
    // variables carry over from one arcade match to the next.
    PlayerPersistClear(2 - human);
  } else {
    PlayerPersistClear(0);
    PlayerPersistClear(1);
  }
  PlayerTeamRotate(0);
  PlayerTeamRotate(1);
  PlayerLoadSide(0);
  PlayerLoadSide(1);
  TrainingDummyStart();
  MatchSideTotalsSet();
  // Has to come before RoundReset, which saves each root player's power and puts it back: between
  // rounds the power is kept, but a match starts from 0.
  for (int n = 1; n <= g.players.slotCount; n++)
    if (Player *p = PlayerAt(n)) p->PowerShown = p->Power = p->RoundsExisted = 0;
  RoundReset();

  MatchState &m = g.match;
  m.matchOver = 0;
  m.introSkip = 0;
  m.roundNo = 1;
  m.wins[0] = m.wins[1] = 0;
  m.draws = 0;
  for (int side = 0; side < 2; side++)
    for (int k = 0; k < kWinIconSlots; k++) m.winIconKind[side][k] = m.winIconPerfect[side][k] = -1;
  g.runtime.shake = EnvShakeState{};
  // Activations are numbered from 1: a fresh player's record of the serial
  // that last hit it, and a learned move's last counted serial, start at 0,
  // so an activation numbered 0 would look already seen.
  m.hitDefSerial = 1;
  // RoundReset does this only for stages with resetBG set; a new match does it for every stage.
  BGSetReset(g.stageBG);
  // MatchPickVictoryQuote returns early while a quote is present, so an old one would block the
  // next pick.
  g.victoryQuote[0] = 0;
  // -1 is no usable index, so the quote is drawn at random unless an index is stored here later.
  for (Team &team : g.team)
    for (auto &lineup : team.quoteIndex)
      for (int32_t &quote : lineup) quote = -1;
}

// Serves both the first round and the later ones. Each root player is reset, then gets back what
// must outlive a round: computer control, power and, under some rules, life. The life maximum
// follows, then the places, and the command line overrides come late so that they win over the
// values computed before them.
void RoundReset() {
  if (!Game) return;
  GameVars &g = *Game;
  MatchState &m = g.match;
  if (SndActive) SndStopAll();

  m.roundCounted = 0;
  m.winPoseSkipped = 0;
  m.roundEndTime = g.fightDef.round.overTime;
  m.slowTicks = m.slowAcc = m.slowStep = 0;
  m.introTimer = m.overTicks = 0;
  m.roundState = kRoundPreIntro;
  m.roundWinner = 0;
  m.roundResult = kRoundResultNone;
  m.roundStateTimer = 0;
  m.fightTicks = 0;
  const int type = g.matchSetup.matchType;
  if (type == kMatchTraining || type == kMatchSurvival || m.demoMode || g.matchSetup.survivalSide) {
    m.timeLeft = -1;
  } else {
    const int perCount = g.fightDef.time.framesPerCount;
    // With 99 on the clock and 60 frames per count this is 100 * 60 - 1 = 5999, and 5999 / 60 is
    // still 99, so the first count lasts its full 60 ticks. The product is formed in 64 bits
    // before it is clamped.
    m.timeLeft = UtilClampToInt(((int64_t)g.options.time + 1) * perCount - 1);
  }

  for (int n = 1; n <= g.players.slotCount; n++) {
    Player *p = PlayerAt(n);
    if (!p) continue;
    // Helpers are only switched off here; MatchUnload destroys them.
    if (n > kPlayerRootSlots || p->IsHelper) {
      if (p->Active) PlayerSetActive(n, 0);
      continue;
    }
    // Read before PlayerRoundReset, so that the values from the last round can be written back
    // after it.
    const int computer = p->AI.AIControlled, life = p->Life, power = p->Power;
    PlayerRoundReset(p);
    p->AI.AIControlled = computer;
    PlayerChangeState(p, kStateRoundStart);
    if (p->KeyMap) InputButtonsPoll(&p->Buttons, p->KeyMap);
    if (m.demoMode) {
      p->Power = p->PowerShown = p->PowerLevelShown = p->PowerMax;
    } else {
      p->Power = p->PowerShown = power;
    }
    const int side = p->Side;
    // With several line-ups the life carries over from round to round; otherwise the value left by
    // PlayerRoundReset stands.
    if ((side == 0 || side == 1) && g.team[side].lifeResetEachRound == 0) p->Life = life;
    p->LifeShown = p->LifeTrail = p->Life;
  }

  for (int side = 0; side < 2; side++) {
    const double scale = g.team[side].lifeScale;
    ForRunningMembers(side, [&](Player *p) {
      // Data life 1000, side scale 0.8 and a life option of 120 give 960 + 0.5, cut to 960. Life
      // above the new maximum is lowered to it.
      p->LifeMax = UtilTruncToInt((double)DataLife(p) * scale * g.options.life / 100.0 + 0.5);
      if (p->Life > p->LifeMax) p->Life = p->LifeShown = p->LifeTrail = p->LifeMax;
    });
  }
  RoundPlacePlayers();
  for (int side = 0; side < 2; side++) {
    double sum = 0;
    int count = 0;
    ForRunningMembers(side, [&](Player *p) {
      // The mean of the members' shares: 500 of 1000 beside 1000 of 1000 gives 0.75. A member
      // without a maximum counts as 0, and an empty line-up gives 0.
      sum += p->LifeMax > 0 ? (double)p->Life / p->LifeMax : 0.0;
      count++;
    });
    g.team[side].lifeFraction = count ? (float)(sum / count) : 0.0f;
  }
  for (int n = 1; n <= g.players.slotCount; n++)
    if (Player *p = PlayerAt(n)) p->Ctrl = 0;

  const CmdLineValues &cmd = g.cmdLine;
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    Player *p = PlayerAt(n);
    if (!p) continue;
    // -1 stands for no override. As this is part of the round reset, an override applies anew in
    // every round.
    if (cmd.aiOverride[n - 1] != -1) p->AI.AIControlled = cmd.aiOverride[n - 1];
    if (cmd.lifeOverride[n - 1] != -1) SetLifeAll(p, cmd.lifeOverride[n - 1]);
    if (cmd.powerOverride[n - 1] != -1) {
      *(p->PowerRef ? p->PowerRef : &p->Power) = cmd.powerOverride[n - 1];
      p->PowerShown = p->PowerLevelShown = cmd.powerOverride[n - 1];
    }
  }

  Camera &camera = g.runtime.camera;
  // Position and target are set to the same point, so the camera does not scroll over from where
  // the last round ended.
  camera.x = camera.targetX = (float)g.stage.startX;
  camera.y = camera.targetY = (float)g.stage.startY;
  camera.xInt = UtilTruncToInt(camera.x);
  camera.yInt = UtilTruncToInt(camera.y);
  camera.shakeY = 0;
  CameraUpdateVerticalOffset();

  if (g.objects.persistAnims) TableClear(g.objects.persistAnims->anims);
  // The round fades in from black (the setters mark the change for the frame's commit test).
  PalGlobalEffectSetAdd(0, 0, 0);
  PalGlobalEffectSetMul(0, 0, 0);
  std::fill(std::begin(m.assertFlags), std::end(m.assertFlags), 0);
  if (g.stage.resetBG) BGSetReset(g.stageBG);

  PalFX neutral{};
  neutral.color = 256;
  neutral.mul[0] = neutral.mul[1] = neutral.mul[2] = 256;
  neutral.resetPending = 1;
  g.bgPalFX = g.allPalFX = neutral;
  PalFXGroupResetAll();
  AfterImagePoolStopAll(g.objects.afterImages);
  ExplodPoolClear(g.explods);
  ExplodPoolClear(g.sysExplods);
  // MatchTick decides who is frozen from pauseIndex, so clearing the times alone would still hold
  // the players.
  m.pauses[0].time = m.pauses[1].time = 0;
  m.pauseIndex = kPauseNone;
  g.runtime.shake = EnvShakeState{};
  m.combo[0] = m.combo[1] = FightComboState{};
  // Both are needed: MatchFrameInput copies the toggle into paused on each call, and a toggle left
  // on would bring the pause back.
  g.runtime.paused = 0;
  InputPauseToggle = 0;
}

void RoundPlacePlayers() {
  if (!Game) return;
  GameVars &g = *Game;
  const StageDef &stage = g.stage;
  const float scale = stage.coord.scaleX;
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    Player *p = PlayerAt(n);
    if (!p) continue;
    p->VelX = p->VelY = 0.0f;
    const int facing = stage.pFacing[n - 1];
    // Turning a player must also tell its button buffer, because MatchTick exchanges forward and
    // back by that buffer's facing.
    if (facing != p->Facing) {
      p->Facing = -p->Facing;
      InputButtonsSetFacing(&p->Buttons, p->Facing < 0 ? 1 : 0);
    }
    // Start places are in stage units: -70 with a scale of 2 becomes -140. The horizontal scale
    // serves both axes.
    p->PosX = (float)stage.pStartX[n - 1] * scale;
    p->PosY = (float)stage.pStartY[n - 1] * scale;
  }
}

// The round winner keeps its line-up and the other side brings in its next one, if it has one.
// After a round without a winner both sides advance.
void RoundNext() {
  if (!Game) return;
  GameVars &g = *Game;
  MatchState &m = g.match;
  m.roundNo++;
  for (int side = 0; side < 2; side++) {
    if (m.roundWinner == side + 1) continue;
    Team &team = g.team[side];
    if (team.lineupIndex + 1 >= team.lineupCount || team.lineupIndex + 1 > 3) continue;
    GameFrameSkipReset();
    TimerResetFrameClock();
    ClearToBlackAndPresent();
    // The index moves on first, then the side is rotated and loaded, the same order as in
    // MatchStart.
    team.lineupIndex++;
    PlayerTeamRotate(side);
    PlayerLoadSide(side);
    const double scale = team.lifeScale;
    // The newcomers need full life now, because RoundReset carries life over under these rules. It
    // applies the life option afterwards: 1000 with an option of 50 is cut to 500 there.
    ForRunningMembers(side, [&](Player *p) { SetLifeAll(p, UtilTruncToInt((double)DataLife(p) * scale)); });
  }
  const int survival = g.matchSetup.survivalSide;
  if (survival == 1 || survival == 2) {
    SelectSurvivalOpponents(&g.team[2 - survival], 2 - survival, 0);
    MatchQuoteRandomSeed(0);
  }
  RoundReset();
  // Done again after the loading, so that the time it took is not treated as late frames.
  GameFrameSkipReset();
  TimerResetFrameClock();
}

// Returns 0 when the stage does not load. By then the old match has been unloaded, so the caller
// must not go on running it.
int MatchReload() {
  if (!Game) return 0;
  GameVars &g = *Game;
  // Reads the winner's character definition, so it has to come before the characters are unloaded.
  MatchPickVictoryQuote();
  if (g.objects.drawTarget) {
    ScreenClear(0);
    if (g.objects.smallFont)
      FontDrawTextRight("Loading", g.objects.smallFont, ScreenTargetWidth - 4, ScreenTargetHeight - 2, 192, 192, 192);
    ScreenPresent(g.objects.drawTarget);
  }
  ExplodPoolClear(g.explods);
  ExplodPoolClear(g.sysExplods);
  PalFXGroupClear();
  FightTeammateFacesFree();
  MatchUnload();
  // Follows MatchUnload on purpose: the unload stores the persistent variables, and clearing them
  // earlier would let them come back.
  PlayerPersistClear(0);
  PlayerPersistClear(1);
  CharCacheUnloadAll();
  const int64_t start = TimerNowHundredths();
  // The faces are loaded only after the stage has loaded. Their own result is always 1, so a
  // missing face does not fail the reload.
  const int loaded = StageLoad() && FightTeammateFacesLoad();
  g.debug.stageLoadTime = UtilClampToInt((int64_t)g.debug.stageLoadTime + (TimerNowHundredths() - start));
  if (!loaded) return 0;
  BgmStart(&g.stage.music);
  MatchStart();
  GameFrameSkipReset();
  TimerResetFrameClock();
  return 1;
}

void MatchUnload() {
  if (!Game) return;
  GameVars &g = *Game;
  BgmStop(&g.stage.music);
  // The human arcade side's characters are stamped as many releases ahead as
  // the match had members: the opponents released beside them are evicted
  // before them, and the player's own character stays cached for the next match.
  const int members = g.team[0].totalMembers + g.team[1].totalMembers;
  auto stampAhead = [&g, members](int side) { return g.matchSetup.arcadeSide == side + 1 ? members : 0; };
  // The running line-ups store their persistent variables and release their characters.
  PlayerRemoveSide(0, stampAhead(0));
  PlayerRemoveSide(1, stampAhead(1));
  PlayerTable &t = g.players;
  for (int n = 1; t.players && n <= t.slotCount; n++) {
    Player *p = t.players[n];
    if (!p) continue;
    if (p->Active) PlayerSetActive(n, 0);
    // Taken before PlayerDestroy, as the player cannot be read after it. Helpers keep -1 and
    // release no cached character.
    const int rosterIndex = n <= kPlayerRootSlots && p->Char ? p->Char->RosterIndex : -1;
    const int ahead = p->Side == 0 || p->Side == 1 ? stampAhead(p->Side) : 0;
    PlayerDestroy(p);
    if (rosterIndex >= 0) CharCacheRelease(rosterIndex, ahead);
    // Both entries are emptied so that no slot points to a destroyed player.
    t.players[n] = nullptr;
    if (t.defs) t.defs[n] = nullptr;
  }
  BGSetFree(g.stageBG);
  g.stageBG = nullptr;
  // The table goes with the stage.
  PlayerTableFree(&t);
}

// The pools are cleared and the pause lifted even when no quote is chosen. A stored index for the
// winning line-up's first member is used if it names a non-empty quote; otherwise one is drawn.
void MatchPickVictoryQuote() {
  if (!Game) return;
  GameVars &g = *Game;
  ExplodPoolClear(g.explods);
  ExplodPoolClear(g.sysExplods);
  g.runtime.paused = 0;
  InputPauseToggle = 0;
  const MatchState &m = g.match;
  if (!m.matchOver || g.victoryQuote[0] || (m.matchWinner != 1 && m.matchWinner != 2)) return;
  const Team &team = g.team[m.matchWinner - 1];
  const int lineupIndex = std::clamp((int)m.matchWinnerLineup, 0, 3);
  const TeamMember &first = team.lineups[lineupIndex].members[0];
  const CharList &list = g.charList;
  if (first.charIndex < 0 || first.charIndex >= list.count || !list.roster) return;
  const CharDef *def = list.roster[first.charIndex].def;
  if (!def || def->QuoteCount < 1) return;
  auto usable = [def](int i) { return i >= 0 && i < kCharQuoteMax && def->Quotes[i] && def->Quotes[i][0]; };
  int chosen = team.quoteIndex[lineupIndex][0];
  if (!usable(chosen)) {
    const int n = (int)(MatchQuoteRandom() % (uint32_t)def->QuoteCount) + 1;
    chosen = -1;
    // The walk starts at index 1 and reaches index 0 last through the modulo. With quotes at 0, 2
    // and 5 and n = 3 it counts 2, then 5, then wraps and takes 0. If fewer than n are usable,
    // chosen stays -1 and there is no quote.
    for (int i = 1, seen = 0; seen < n && i < 1 + kCharQuoteMax; i++) {
      const int index = i % kCharQuoteMax;
      if (usable(index) && ++seen == n) chosen = index;
    }
    if (chosen < 0) return;
  }
  TextCopy(g.victoryQuote, sizeof g.victoryQuote, def->Quotes[chosen]);
}

// Loads one face for the first member of each line-up. Whatever is missing on the way skips that
// line-up, and the result is 1 in every case.
int FightTeammateFacesLoad() {
  if (!Game) return 1;
  GameVars &g = *Game;
  const CharList &list = g.charList;
  for (int side = 0; side < 2; side++) {
    const Team &team = g.team[side];
    const ElemDef &face = g.fightDef.teammate[side].face;
    if (team.lineupCount < 2 || face.kind != kElemSprite) continue;
    // In survival the opposing side is passed over.
    if (g.matchSetup.survivalSide && side != g.matchSetup.survivalSide - 1) continue;
    TeammateFaces &faces = g.teammateFaces[side];
    for (int l = 0; l < team.lineupCount && l < 4; l++) {
      const int index = team.lineups[l].members[0].charIndex;
      if (!list.roster || index < 0 || index >= list.count) continue;
      const CharInfo &info = list.roster[index];
      if (info.cell >= 0 && g.selectInfo.grid && info.cell < g.selectInfo.rows * g.selectInfo.columns)
        faces.scales[l] = g.selectInfo.grid[info.cell].portraitScale;
      char path[kPathMax], sprite[512];
      if (!PathJoin(info.folder, info.defFile, path, sizeof path)) continue;
      TxtParse *text = TxtParseLoadFile(path);
      const bool named = text && TxtParseFindGroup(text, "Files") >= 0 && TxtParseGetString(text, "sprite", sprite);
      TxtParseFree(text);
      if (!named) continue;
      StrUnquote(sprite);
      KFstream *stream = PathJoin(info.folder, sprite, path, sizeof path) ? KFstreamOpenFile(path, "rb") : nullptr;
      if (!stream) continue;
      const int selection[] = {face.ref, face.subRef, -1};
      // Buffered reading is off just for this read; the configured setting is put back straight
      // after it.
      SprBufferedRead = 0;
      // The slot may hold a face from an earlier load, which has to be freed before the pointer is
      // replaced.
      SprArchiveFree(faces.faces[l]);
      faces.faces[l] = SprArchiveReadSelected(stream, selection);
      SprBufferedRead = g.config.bufferedRead;
      KFstreamClose(stream);
    }
  }
  return 1;
}

void FightTeammateFacesFree() {
  if (!Game) return;
  for (TeammateFaces &side : Game->teammateFaces)
    for (SprArchive *&face : side.faces) {
      SprArchiveFree(face);
      // The pointer is cleared because FightTeammateFacesLoad frees whatever the slot still holds.
      face = nullptr;
    }
}
