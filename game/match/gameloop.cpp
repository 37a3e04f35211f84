// The game loop of a match and of the post-match screens that reuse the
// fight scene: one iteration is one game tick (requests, music, input, pause
// records, palette effects, the logic tick, the layered drawing, the wait and
// the presentation), with the loop's statistics at its end.
#include <cmath>
#include <cstdint>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"

namespace {

// Cancels a running precache job and waits for the worker.
void PrecacheCancelAndWait() {
  PrecacheState &pc = Game->precache;
  if (pc.mutex) {
    std::lock_guard<std::mutex> lock(*pc.mutex);
    if (pc.jobActive) pc.cancel = 1;
  }
  PrecacheWait();
}

bool AssertSet(int flag) { return Game->match.assertFlags[flag] != 0; }

// The palettes run their effects for this frame: the stage background's,
// each player's (standing still while a pause freezes it) and the screen's.
void PaletteEffects() {
  GameVars &g = *Game;
  PalOwnerMask bg{};
  bg.words[0] = kPalOwnerStageBG;
  PalFXApply(&g.bgPalFX, bg, 0, 1);
  const int pause = g.match.pauseIndex;
  const PlayerActiveRange active = PlayersActive();
  for (int n = active.last; n >= active.first; n--) {
    Player *p = PlayerActiveAt(n);
    if (!p) continue;
    const PalOwnerMask &m = p->PalOwner;
    if (!(m.words[0] | m.words[1] | m.words[2] | m.words[3] | m.words[4])) continue;
    const int moveTime = pause == kPausePause ? p->PauseMoveTime : pause == kPauseSuper ? p->SuperMoveTime : 1;
    PalFXApply(&p->PalFX, m, 0, pause < 0 || moveTime != 0);
  }
  PalOwnerMask none{};
  PalFXApply(&g.allPalFX, none, 1, 1);
}

// Dims the grouped palettes for one frame of a darkening pause: the stage,
// the fight screen and its fonts much, the palettes of mask less.
void SuperPauseDarken(PalOwnerMask mask) {
  PalOwnerMask scene{};
  scene.words[0] = kPalOwnerStageBG | kPalOwnerFightScreen | kPalOwnerFightFonts;
  PalFXGroupMaskMul(scene, 80, 80, 128);
  PalFXGroupMaskMul(mask, 128, 128, 192);
}

// Darkens the 5-row strips below the top bar and above the bottom bar.
void DrawSkipBars() {
  const GameVars &g = *Game;
  const int w = ScreenTargetWidth, h = ScreenTargetHeight, bar = g.runtime.skipBarsHeight;
  const int black = ScreenMapRGB(0, 0, 0);
  ScreenFillRect(0, 0, w - 1, bar, black);
  ScreenFillRect(0, h - 1 - bar, w - 1, h - 1, black);
  static const int kGreys[4] = {128, 96, 64, 32};
  for (int i = 0; i < 4; i++) {
    const int grey = ScreenMapRGB(kGreys[i], kGreys[i], kGreys[i]);
    const int top = bar + 5 * i;
    ScreenFillRectSub(0, top, w - 1, top + 4, grey);
    ScreenFillRectSub(0, h - 1 - top - 4, w - 1, h - 1 - top, grey);
  }
}

void DrawPauseBox() {
  const int cx = ScreenTargetWidth / 2;
  ScreenDrawRect(cx - 27, 8, cx + 27, 27, ScreenMapRGB(80, 80, 128));
  ScreenDrawRect(cx - 26, 9, cx + 26, 26, ScreenMapRGB(192, 192, 240));
  ScreenFillRectHalfAdd(cx - 25, 10, cx + 25, 25, ScreenMapRGB(0, 0, 24));
  FontDrawText("PAUSED", Game->objects.bigFont, (float)cx, 20.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 256, 256, 256);
}

}  // namespace

void MatchMusicFollow(int postMatch) {
  GameVars &g = *Game;
  BgmTrack *track = &g.stage.music;
  if (!postMatch) {
    if (AssertSet(kMatchAssertNoMusic) && !track->paused)
      BgmPause(track);
    else if (!AssertSet(kMatchAssertNoMusic) && track->paused)
      BgmResume(track);
  }
  if (!g.sound.soundEnabled) return;
  if (g.config.pauseBgmOnDefocus) {
    if (!g.match.appActive && !track->defocusPaused)
      BgmPauseDefocus(track);
    else if (g.match.appActive && track->defocusPaused)
      BgmResumeDefocus(track);
  }
  BgmPausedFadeStep(track);
}

void MatchDrawScene(int camX, int camY, int showFight, int paused) {
  GameVars &g = *Game;
  const bool draw = !g.runtime.skipDraw;
  const bool envColor = g.envColor.time != 0;
  // The passes over the players walk the table's active range: no active
  // player lies outside it. It is read again after the round announcer.
  PlayerActiveRange active = PlayersActive();
  if (draw) {
    PalGlobalEffectBeginFrame();
    if (!envColor) {
      if (AssertSet(kMatchAssertNoBG))
        ScreenClear(ScreenMapRGB(0, 0, 0));
      else
        StageBackgroundDrawBack();
    }
  }
  if (showFight) FightDraw(0);
  for (int n = 1; n <= 4; n++)
    if (n <= 2 || PlayerAt(n)) FightLifeBarSmooth(PlayerAt(n));
  FightPowerBarSmooth(PlayerAt(1));
  FightPowerBarSmooth(PlayerAt(2));
  if (draw) {
    if (!envColor) {
      if (!AssertSet(kMatchAssertGlobalNoShadow)) {
        const StageDef &s = g.stage;
        for (int n = active.last; n >= active.first; n--) {
          Player *p = PlayerActiveAt(n);
          if (p && !p->AssertFlags[kAssertNoShadow] && p->Visible)
            PlayerDrawShadow(p, s.shadowIntensity, s.shadowColor, s.shadowYScale, s.shadowFadeRange,
                             s.reflectionIntensity);
        }
        for (int n = active.last; n >= active.first; n--)
          if (Player *p = PlayerActiveAt(n)) ProjDrawShadows(p->Projectiles);
        ExplodDrawShadows(g.explods);
      }
      AnimPersistDrawScaled(g.objects.persistAnims, -camX, -camY, 2, 1.0f);
    } else if (g.envColor.under) {
      ScreenFillRect(0, 0, ScreenTargetWidth - 1, ScreenTargetHeight - 1, g.envColor.colour);
    }
    for (int n = active.first; n <= active.last; n++) {
      Player *p = PlayerActiveAt(n);
      if (p && p->Visible) PlayerDraw(p, 1.0f);
    }
    for (int n = active.last; n >= active.first; n--)
      if (Player *p = PlayerActiveAt(n)) ProjDrawAll(p->Projectiles);
    ExplodDrawLayer(g.explods, 0);
    const float cx = CameraGetX(), cy = CameraGetY();
    for (int n = active.last; n >= active.first; n--) {
      Player *p = PlayerActiveAt(n);
      if (!p) continue;
      AfterImageDraw(p->AfterImage, UtilClampToInt(-(int64_t)UtilRoundToInt(cx)),
                     UtilClampToInt(-(int64_t)UtilRoundToInt(cy)), p->SprPriority);
      AfterImageDrawProjs(p->Projectiles);
    }
    SprLayerDraw(g.objects.spriteLayer);
    ExplodDrawLayer(g.explods, 1);
  }
  if (showFight) FightDraw(1);
  if (draw && !AssertSet(kMatchAssertNoFG)) BGSetDraw(g.stageBG, 1);
  FightRoundAnnouncer();
  if (draw) {
    if (envColor && !g.envColor.under)
      ScreenFillRect(0, 0, ScreenTargetWidth - 1, ScreenTargetHeight - 1, g.envColor.colour);
    AnimPersistDrawScaled(g.objects.persistAnims, -camX, -camY, 1, 1.0f);
    ExplodDrawLayer(g.explods, 2);
  }
  if (showFight) FightDraw(2);
  if (draw) {
    active = PlayersActive();
    if (g.debug.clsnDisplay)
      for (int n = active.last; n >= active.first; n--)
        if (Player *p = PlayerActiveAt(n)) {
          PlayerDrawDebug(p, 1.0f);
          ProjDrawDebug(p->Projectiles, 1.0f);
        }
    if (g.showFightScreen) {
      FightComboDraw(1);
      FightComboDraw(2);
    }
    if (g.runtime.skipBars) DrawSkipBars();
    FrameHashTake(g.objects.drawTarget);
    if (g.debug.debug && (!g.match.demoMode || g.match.demo.debugInfo)) DebugDrawText(g.debug.debugPlayer);
  }
  EngineRuntime &rt = g.runtime;
  if (rt.skipBars && !paused) {
    rt.skipBarsHeight += rt.skipBarsSpeed;
    if ((rt.skipBarsSpeed < 0 && rt.skipBarsHeight < 0) ||
        (rt.skipBarsSpeed > 0 && rt.skipBarsHeight > ScreenTargetHeight / 2))
      rt.skipBars = 0;
  }
  if (!paused && g.match.slowAcc == 0) {
    FightComboUpdate(1);
    FightComboUpdate(2);
  }
  if (paused && !g.match.screenshotPending && draw) {
    if (g.training.open)
      TrainingMenuDraw();
    else
      DrawPauseBox();
  }
}

int MatchIsPostMatchMode() {
  if (!Game) return 0;
  const int mode = Game->matchSetup.gameLoopMode;
  return mode == kGameLoopWinScreen || mode == kGameLoopSurvivalResults;
}

// The game loop keeps its own frame steps instead of the FrameLoop skeleton
// the other screens share, because the match's steps differ from the
// skeleton's where users and the frame hashes see them:
// - a tick that ends the round (MatchTick 1) leaves the frame at once: no
//   drawing, no wait, no presentation, no frame-skip update;
// - pause: the toggle is read before the events are pumped, and outside
//   training any key but F12 ends the pause, not only Scroll Lock;
// - F12 while paused draws that frame without the pause box and saves it on
//   the next frame;
// - the frame hash is written after the wait, beside the presentation, and
//   the wait is not skipped on the frame that sees a quit request (the loop
//   ends after that frame);
// - the loop counts the frames it skipped for its closing statistics.
int MatchGameLoop(int mode) {
  if (!Game) return 0;
  GameVars &g = *Game;
  EngineRuntime &rt = g.runtime;
  MatchState &m = g.match;
  const int32_t startTick = rt.gameTime;
  uint32_t skipped = 0;
  g.matchSetup.gameLoopMode = mode;
  g.endGameLoop = 0;

  rt.camera.shakeY = 0;
  CameraUpdateVerticalOffset();
  ScreenSetClip(0, 0, ScreenTargetWidth - 1, ScreenTargetHeight - 1);
  ScreenClear(ScreenMapRGB(0, 0, 0));
  GameFrameSkipReset();
  TimerResetFrameClock();
  const uint32_t startTime = (uint32_t)TimerNowHundredths();
  LogPrintf("Start of game loop\n");

  bool endedByRequest = false;
  for (;;) {
    if (g.runFlags.speedTest) {
      rt.frameSkip = kFrameSkipNone;
      g.runFlags.speedUp = 1;
      if (rt.gameTime >= 30000) break;
    } else if (g.runFlags.stressTest != 0 && g.runFlags.stressTest != -1) {
      rt.frameSkip = g.runFlags.stressTest;
      g.runFlags.speedUp = 1;
    }
    if (g.runFlags.roundResetRequest) {
      PrecacheCancelAndWait();
      RoundReset();
      g.runFlags.roundResetRequest = 0;
    }
    if (g.runFlags.reloadRequest) {
      PrecacheCancelAndWait();
      if (!MatchReload()) return 0;
      g.runFlags.reloadRequest = 0;
    }
    const bool postMatch = MatchIsPostMatchMode() != 0;
    MatchMusicFollow(postMatch);
    SprLayerReset(g.objects.spriteLayer);
    const int camX = CameraPixelX(), camY = CameraPixelY();
    if (!rt.paused) m.pauseIndex = m.pauses[kPauseSuper].time > 0 ? kPauseSuper
                                   : m.pauses[kPausePause].time > 0 ? kPausePause
                                                                   : kPauseNone;
    MatchFrameInput();
    const bool paused = rt.paused != 0;
    if (m.slowStep > 0 && !paused) {
      if (m.slowAcc <= 0)
        m.slowAcc += m.slowStep;
      else
        m.slowAcc -= 100;
    }
    if (!paused) {
      PalFXGroupResetAll();
      if (m.pauseIndex >= 0 && m.pauses[m.pauseIndex].time > 0) {
        PauseRecord &pr = m.pauses[m.pauseIndex];
        if (m.slowAcc == 0) pr.time--;
        if (pr.time != 0 && pr.darken) SuperPauseDarken(pr.darkenMask);
      }
      PaletteEffects();
    }
    if (MatchTick()) {
      if (g.endGameLoop || (mode == kGameLoopFight && m.matchOver)) break;
      if (g.cmdLine.tickLimit > 0 && rt.gameTime >= g.cmdLine.tickLimit) break;
      continue;
    }
    if (!paused) {
      ExplodUpdateAll(g.sysExplods);
      if (m.slowAcc == 0 && g.envColor.time > 0) g.envColor.time--;
    }
    bool showFight = g.showFightScreen && !AssertSet(kMatchAssertNoBarDisplay);
    if (m.demoMode) showFight = showFight && m.demo.fightBarsDisplay;
    MatchDrawScene(camX, camY, showFight, paused);
    if (!g.runFlags.speedUp) TimerWaitNextTick();
    if (rt.skipDraw) {
      skipped++;
    } else {
      FrameHashWrite(rt.gameTime);
      ScreenPresent(g.objects.drawTarget);
      PalGlobalEffectEndFrame();
    }
    GameFrameSkipUpdate();
    if (!paused) rt.gameTime++;
    if (g.endGameLoop || (mode == kGameLoopFight && m.matchOver)) break;
    if (g.cmdLine.tickLimit > 0 && rt.gameTime >= g.cmdLine.tickLimit) break;
  }
  endedByRequest = g.endGameLoop != 0;

  PrecacheState &pc = g.precache;
  bool jobActive = false;
  if (pc.enabled && pc.mutex) {
    std::lock_guard<std::mutex> lock(*pc.mutex);
    jobActive = pc.jobActive != 0;
  }
  if (jobActive && (endedByRequest || g.matchSetup.arcadeSide == 0)) PrecacheCancelAndWait();

  const uint32_t elapsed = (uint32_t)TimerNowHundredths() - startTime;
  const uint32_t ticks = (uint32_t)rt.gameTime - (uint32_t)startTick;
  LogPrintf("End of game loop\n");
  LogPrintf("Total time: %.2fs\n", (double)elapsed / 100.0);
  LogPrintf("Total frames: %u \tSkipped frames: %u\n", ticks, skipped);
  // A loop that ends at once has no elapsed time: its rates are 0.
  const double gameRate = elapsed ? (double)ticks * 100.0 / (double)elapsed : 0.0;
  const double frameRate = elapsed ? (double)(ticks - skipped) * 100.0 / (double)elapsed : 0.0;
  LogPrintf("Avg game rate: %.2f\n", gameRate);
  LogPrintf("Avg frame rate: %.2f\n\n", frameRate);

  g.matchSetup.gameLoopMode = kGameLoopNone;
  GameFrameSkipReset();
  TimerResetFrameClock();
  PalGlobalEffectReset();
  if (PalGlobal) PalGlobal->committed = PalGlobal->current;
  return 1;
}
