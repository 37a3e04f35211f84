// The screens after a match on its stage: the win screen after a finished
// arcade ladder and the survival results, both run by the game loop with a
// phase tick of their own, and the continue screen with its own loop, where
// the human side's keys choose Yes or No.
#include <cmath>
#include <cstdint>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

int GameWidthInt() { return UtilTruncToInt(Game->config.gameCoord[0]); }

// The character-space x of a game-space camera x.
float CharX(const Player *p, float x) {
  const LocalCoord &c = p->Char->Coord;
  return c.scaleX * x + c.offsetX;
}

// Puts A at the camera centre and B in front of it facing A, A moving back
// by the same distance when B is there.
void PlacePair(Player *a, Player *b) {
  const float camX = Game->runtime.camera.x;
  const float gap = (float)(GameWidthInt() * 40 / 320);
  if (a && a->Char) {
    a->PosX = CharX(a, camX);
    if (b) a->PosX = CharX(a, camX - gap * (float)a->Facing);
  }
  if (a && b && b->Char) {
    b->PosX = CharX(b, camX + gap * (float)a->Facing);
    b->Facing = -a->Facing;
  }
}

// The human side's pair: players 2 and 4 for side 2, else 1 and 3.
void HumanPair(int side, Player **a, Player **b) {
  const int first = side == 2 ? 2 : 1;
  *a = PlayerAt(first);
  *b = PlayerAt(first + 2);
  if (*b && !(*b)->Char) *b = nullptr;
  if (*a && !(*a)->Char) *a = nullptr;
}

void PutCameraAtStart() {
  Camera &cam = Game->runtime.camera;
  const StageDef &s = Game->stage;
  cam.x = cam.targetX = (float)s.startX;
  cam.y = cam.targetY = (float)s.startY;
  cam.xInt = s.startX;
  cam.yInt = s.startY;
}

// The set-up the win screen and the survival results share, then their loop.
void PostScreenRun(int mode) {
  GameVars &g = *Game;
  MatchQuoteRandomSeed(0);
  g.showFightScreen = 0;
  TimerSetSpeed(60);
  TimerResetFrameClock();
  RoundReset();
  PutCameraAtStart();
  for (int n = 1; n <= g.players.slotCount; n++)
    if (PlayerActiveAt(n)) PlayerSetActive(n, 0);
  const bool win = mode == kGameLoopWinScreen;
  const int side = win ? g.matchSetup.arcadeSide : g.matchSetup.survivalSide;
  Player *a = nullptr, *b = nullptr;
  HumanPair(side, &a, &b);
  const int wonEnough = side >= 1 && side <= 2 && g.match.wins[side - 1] >= g.survivalResults.roundsToWin;
  for (Player *p : {a, b}) {
    if (!p) continue;
    PlayerSetActive(p->PlayerNo, 1);
    PlayerRoundReset(p);
    PlayerChangeState(p, win || wonEnough ? 180 : 170);
  }
  PlacePair(a, b);
  for (Player *p : {a, b})
    if (p) p->Buttons.disabled = 1;
  g.match.postPhase = 0;
  g.match.postTimer = 0;
  g.match.hitsEnabled = 0;
  g.match.controlEnabled = 1;
  MatchGameLoop(mode);
  PalFXGroupResetAll();
  if (g.sound.soundEnabled) SndStopAll();
}

// Halves every grouped palette of a system kind (stage, fight screen and
// effects, fonts) for this frame, so the scene sits dimmed behind the bright
// players.
void DimSystemPalettes() {
  PalOwnerMask system{};
  system.words[0] = kPalOwnerStageBG | kPalOwnerFightScreen | kPalOwnerFightFX | kPalOwnerFightFonts;
  PalFXGroupMaskMul(system, 128, 128, 128);
}

// One tick of the fade in, show and fade out phases of a post-match screen,
// with the scene dimmed.
void PostPhaseTick(int fadeIn, int showTime, int fadeOut) {
  GameVars &g = *Game;
  MatchState &m = g.match;
  if (m.postPhase == 0) {
    if (m.postTimer < fadeIn) {
      const int mul = (int)((int64_t)m.postTimer * 256 / fadeIn);
      PalGlobalEffectSetMul(mul, mul, mul);
    } else {
      PalGlobalEffectSetMul(256, 256, 256);
      m.postPhase = 1;
      m.postTimer = 0;
    }
  }
  if (m.postPhase == 1 && m.postTimer >= showTime) {
    m.postPhase = 2;
    m.postTimer = 0;
  }
  if (m.postPhase == 2) {
    if (m.postTimer < fadeOut) {
      const int mul = 256 - (int)((int64_t)m.postTimer * 256 / fadeOut);
      PalGlobalEffectSetMul(mul, mul, mul);
    } else {
      PalGlobalEffectSetMul(0, 0, 0);
      g.endGameLoop = 1;
    }
  }
  DimSystemPalettes();
}

// The choice of the continue screen in the built-in big font, with shadows.
void DrawBuiltInChoice(const MotifContinueScreen &cs, int yesBright, int noBright) {
  Font *font = Game->objects.bigFont;
  const float x = (float)cs.posX, y = (float)cs.posY;
  if (cs.continueText.kind == kElemNone) {
    FontDrawText("Continue?", font, x + 1, y + 1, 1.0f, 1.0f, kFontAlignCentre, 0, 0, 0, 0);
    FontDrawText("Continue?", font, x, y, 1.0f, 1.0f, kFontAlignCentre, 0, 256, 256, 256);
  }
  if (cs.yes.kind == kElemNone) {
    FontDrawText("Yes", font, x - 10 + 1, y + 20 + 1, 1.0f, 1.0f, kFontAlignRight, 0, 0, 0, 0);
    FontDrawText("Yes", font, x - 10, y + 20, 1.0f, 1.0f, kFontAlignRight, 0, yesBright, yesBright, yesBright);
    FontDrawText("No", font, x + 10 + 1, y + 20 + 1, 1.0f, 1.0f, kFontAlignLeft, 0, 0, 0, 0);
    FontDrawText("No", font, x + 10, y + 20, 1.0f, 1.0f, kFontAlignLeft, 0, noBright, noBright, noBright);
  }
}

// A motif element of the continue screen at "pos", drawn once at the motif scale.
void DrawMotifElem(const ElemDef &def, const MotifContinueScreen &cs) {
  GameVars &g = *Game;
  if (def.kind == kElemNone || !g.sysExplods) return;
  MotifReload();
  MotifAssets &m = g.motif;
  const int index = ElemSpawn(g.sysExplods, &def, m.sprites, m.anims, m.fonts, cs.posX, cs.posY);
  ElemScaleToScreen(index, m.coord.scaleX, 1.0f);
  ElemDrawOnce(index, g.sysExplods);
}

}  // namespace

void MatchWinScreen() {
  if (Game) PostScreenRun(kGameLoopWinScreen);
}

void MatchSurvivalResultsScreen() {
  if (Game) PostScreenRun(kGameLoopSurvivalResults);
}

void MatchWinScreenTick() {
  if (!Game) return;
  GameVars &g = *Game;
  MotifWinScreen &ws = g.winScreen;
  PostPhaseTick(ws.fadeInTime, ws.poseTime, ws.fadeOutTime);
  ElemShowSystem(&ws.winText);
  g.match.postTimer++;
}

void MatchSurvivalResultsTick() {
  if (!Game) return;
  GameVars &g = *Game;
  MotifSurvivalResults &sr = g.survivalResults;
  PostPhaseTick(sr.fadeInTime, sr.showTime, sr.fadeOutTime);
  const int side = g.matchSetup.survivalSide;
  const TextArg won = TextArgNumber(side >= 1 && side <= 2 ? g.match.wins[side - 1] : 0);
  char saved[kElemTextSize], shown[kFightFormatSize];
  TextCopy(saved, sizeof saved, sr.resultsText.text);
  TextFormatArgs(shown, sizeof shown, saved, &won, 1);
  TextCopy(sr.resultsText.text, sizeof sr.resultsText.text, shown);
  ElemShowSystem(&sr.resultsText);
  TextCopy(sr.resultsText.text, sizeof sr.resultsText.text, saved);
  g.match.postTimer++;
}

int MatchContinueScreen() {
  if (!Game) return 0;
  GameVars &g = *Game;
  const MotifContinueScreen &cs = g.continueScreen;
  ScreenTargetSelect(g.objects.screenBuffer);
  FrameLoop loop;
  FrameLoopStart(&loop, 60, kFrameScreenshot);
  RoundReset();
  // The background moves one tick as the screen opens, then stands still
  // behind it (outside the game loop the placing does not step it).
  BGSetStep(g.stageBG);
  StageBackgroundPlace();
  GameFrameSkipReset();
  TimerResetFrameClock();

  const int side = g.matchSetup.arcadeSide;
  Player *a = nullptr, *b = nullptr;
  HumanPair(side, &a, &b);
  for (Player *p : {a, b}) {
    if (!p) continue;
    PlayerRoundReset(p);
    PlayerChangeState(p, 5500);
  }
  PlacePair(a, b);

  enum { kNo = 0, kYes = 1 };
  int cursor = kYes;
  bool decided = false;
  int fadeOut = 0;
  for (int frame = 0;; frame++) {
    FrameLoopBegin(&loop);
    const int code = InputMapPopEvent();
    int player = 0;
    const int button = code ? InputFindPlayerButton(&g.input.p1GameKeys, &g.input.p2GameKeys, code, &player) : 0;
    // A press of the human side's player moves the cursor or decides.
    if (button && !decided && player + 1 == side && !(code & kInputCodeRelease)) {
      if (button == 1 << (kKeySlotLeft - 1)) cursor = kYes;
      if (button == 1 << (kKeySlotRight - 1)) cursor = kNo;
      for (int slot = kKeySlotA; slot <= 12; slot++)
        if (button == 1 << (slot - 1)) decided = true;
    }
    if (g.objects.spriteLayer) SprLayerReset(g.objects.spriteLayer);
    if (!decided && (loop.key == kInputKeyEsc || LibQuitRequested)) {
      cursor = kNo;
      decided = true;
    }
    bool last = false;
    if (decided) {
      const int mul = fadeOut < 8 ? (8 - fadeOut) * 32 : 0;
      PalGlobalEffectSetMul(mul, mul, mul);
      fadeOut++;
      last = fadeOut >= 8;
    }
    MatchMusicFollow(1);
    if (!g.runtime.paused) {
      PalFXGroupResetAll();
      for (Player *p : {a, b})
        if (p) StatePlayerTick(p);
      for (Player *p : {a, b})
        if (p && p->Anim) AnimInstStep(p->Anim);
      AnimPersistStepAll(g.objects.persistAnims);
      // Dimmed from the second frame on; while paused the palettes keep the
      // last frame's effect rather than being halved again each frame.
      if (frame > 0) DimSystemPalettes();
    }
    // The fade in wins where both apply.
    if (frame < 8) {
      const int mul = frame * 32;
      PalGlobalEffectSetMul(mul, mul, mul);
    } else if (frame == 8) {
      PalGlobalEffectSetMul(256, 256, 256);
    }
    if (FrameLoopDrawBegin(&loop)) {
      const int camX = CameraPixelX(), camY = CameraPixelY();
      StageBackgroundDrawBack();
      const StageDef &s = g.stage;
      for (Player *p : {a, b})
        if (p) PlayerDrawShadow(p, s.shadowIntensity, s.shadowColor, s.shadowYScale, s.shadowFadeRange,
                                s.reflectionIntensity);
      AnimPersistDrawScaled(g.objects.persistAnims, -camX, -camY, 2, 1.0f);
      for (Player *p : {a, b})
        if (p) PlayerDraw(p, 1.0f);
      SprLayerDraw(g.objects.spriteLayer);
      BGSetDraw(g.stageBG, 1);
      AnimPersistDrawScaled(g.objects.persistAnims, -camX, -camY, 1, 1.0f);
      DrawBuiltInChoice(cs, cursor == kYes ? 256 : 128, cursor == kNo ? 256 : 128);
      DrawMotifElem(cs.continueText, cs);
      DrawMotifElem(cursor == kYes ? cs.no : cs.yes, cs);
      DrawMotifElem(cursor == kYes ? cs.yesActive : cs.noActive, cs);
    }
    FrameLoopEnd(&loop);
    if (last) break;
  }
  FrameLoopFinish(&loop);
  TimerResetFrameClock();
  PlayerPersistClear(0);
  PlayerPersistClear(1);
  if (cursor == kYes) g.backToSelect = 1;
  return cursor;
}
