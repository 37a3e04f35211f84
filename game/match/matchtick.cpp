// The frame input of the game loop (events, the game key queue, Esc and
// quitting, the attract end, pause and single step, the screenshot key, the
// debug keys) and the logic tick that runs the players for one game tick.
#include <cmath>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

constexpr int kKeySpace = 32;
constexpr int kKeyDigit1 = 49;
constexpr int kKeyLetterA = 97;

int stepRequested = 0;  // Scroll Lock ran one tick of a pause; main thread only

bool Held(int a, int b) { return InputKeyState[a] || InputKeyState[b]; }
// Relies on the letters having consecutive codes: 'd' gives 97 + 3 = 100.
int Letter(char c) { return kKeyLetterA + (c - 'a'); }

void SoundOn(int on) { Game->sound.soundEnabled = on; }

void RefillRootPlayers() {
  GameVars &g = *Game;
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    Player *p = PlayerActiveAt(n);
    if (!p) continue;
    // A player lying dead is made to get up first, so that it does not stay down with full life.
    if (p->StateNo == kStateLyingDead) PlayerChangeState(p, kStateGetUp);
    PlayerSetLife(p, p->LifeMax);
    p->Alive = 1;
    p->Visible = 1;
    p->GetHit.XVelAdd = p->GetHit.YVelAdd = 0;
    PlayerSetPower(p, p->PowerMaxRef ? *p->PowerMaxRef : p->PowerMax);
  }
  const int type = g.matchSetup.matchType;
  if (type != kMatchTraining && !g.match.demoMode)
    g.match.timeLeft = (g.options.time + 1) * g.fightDef.time.framesPerCount - 1;
}

// Called every frame while the debug keys are on, with key 0 when nothing was pressed, because
// some keys also act while held.
void DebugKeys(int key) {
  GameVars &g = *Game;
  const bool shift = Held(kInputKeyLShift, kInputKeyRShift);
  // Testing the event as well as the held state catches a tap that is already released by the time
  // the state is read.
  if (key == kKeySpace || InputKeyState[kKeySpace]) RefillRootPlayers();
  if (key == kInputKeyF1 || key == kInputKeyF2) {
    const bool ctrl = Held(kInputKeyLCtrl, kInputKeyRCtrl);
    for (int n = 1; n <= 4; n++) {
      Player *p = PlayerAt(n);
      if (!p) continue;
      const bool odd = n % 2 == 1;
      // F1 alone takes the even slots 2 and 4, with Ctrl the odd slots 1 and 3.
      if (key == kInputKeyF1 && odd == ctrl) PlayerSetLife(p, 0);
      // F2 alone sets all four slots to 1 life, with Shift the even ones, with Ctrl the odd ones.
      if (key == kInputKeyF2 && ((odd && !shift) || (!odd && !ctrl))) PlayerSetLife(p, 1);
    }
  }
  if (key == kInputKeyF3 || InputKeyState[kInputKeyF3])
    for (int n = 1; n <= 2; n++)
      if (Player *p = PlayerAt(n)) PlayerSetPower(p, p->PowerMaxRef ? *p->PowerMaxRef : p->PowerMax);
  // Only a request is set here; neither the reset nor the reload runs inside the input step.
  if (key == kInputKeyF4) {
    for (int n = 1; n <= kPlayerRootSlots; n++)
      if (Player *p = PlayerActiveAt(n)) PlayerSetLife(p, p->LifeMax);
    if (shift)
      g.runFlags.reloadRequest = 1;
    else
      g.runFlags.roundResetRequest = 1;
  }
  if (key == kInputKeyF5) g.match.timeLeft = 1;
  if (key == kInputKeyF8) {
    ClipboardPrint(g.debugText, "%s", "");
    for (int n = 1; n <= g.players.slotCount; n++)
      if (Player *p = PlayerActiveAt(n)) ClipboardPrint(p->Clip, "%s", "");
  }
}

// The Ctrl keys; 1 when Ctrl+T ran (it skips Ctrl+D).
int DebugCtrlKeys(int key) {
  GameVars &g = *Game;
  const bool alt = Held(kInputKeyLAlt, kInputKeyRAlt);
  if (key >= kKeyDigit1 && key < kKeyDigit1 + 4) {
    const int n = key - kKeyDigit1 + 1;
    if (Player *p = PlayerAt(n)) {
      if (alt)
        PlayerSetActive(n, !p->Active);
      else
        p->AI.AIControlled = !p->AI.AIControlled;
    }
  }
  if (key == Letter('v')) g.vretrace = !g.vretrace;
  if (key == Letter('s')) {
    g.runFlags.speedUp = !g.runFlags.speedUp;
    // Leaving speed-up restarts the frame clock, so that the normal pace is measured from now.
    if (!g.runFlags.speedUp) TimerResetFrameClock();
  }
  if (key == Letter('f')) {
    int &skip = g.runtime.frameSkip;
    // Each press moves one step on. From 2 it goes to kFrameSkipNone with the sound off, and a
    // step past that returns to automatic with the sound on.
    skip++;
    if (skip == 3) {
      skip = kFrameSkipNone;
      SoundOn(0);
    } else if (skip > kFrameSkipNone) {
      skip = kFrameSkipAuto;
      SoundOn(1);
    }
  }
  if (key == Letter('l')) g.showFightScreen = !g.showFightScreen;
  if (key == Letter('c')) g.debug.clsnDisplay = (g.debug.clsnDisplay + 1) % 3;
  if (key == Letter('i'))
    for (int n = 1; n <= kPlayerRootSlots; n++)
      if (Player *p = PlayerActiveAt(n)) {
        // The fields are written directly instead of through PlayerChangeState, which frees a
        // player stuck in whatever state it is in.
        p->PrevStateNo = p->StateNo;
        p->StateNo = kStateStand;
        p->StateTime = 0;
        p->Ctrl = 1;
        p->VelX = p->VelY = 0.0f;
      }
  int ranT = 0;
  if (key == Letter('t') && g.debug.quickVersus) {
    MatchSetup &s = g.matchSetup;
    s.matchType = s.matchType == kMatchTraining ? kMatchNormal : kMatchTraining;
    if (Player *p2 = PlayerAt(2)) p2->AI.AIControlled = 0;
    // The clock is set to no limit whichever way the mode was switched.
    g.match.timeLeft = -1;
    g.training.page = 0;
    g.training.item = 0;
    g.training.open = s.matchType == kMatchTraining;
    ranT = 1;
  }
  // Checked after whichever Ctrl key was pressed: kFrameSkipNone is kept only while speed-up is
  // on, otherwise skipping goes back to automatic and the sound returns.
  if (g.runtime.frameSkip >= kFrameSkipNone && !g.runFlags.speedUp) {
    g.runtime.frameSkip = kFrameSkipAuto;
    SoundOn(1);
  }
  return ranT;
}

// Ctrl+D: the debug display follows the next active slot, then turns off.
void DebugNextPlayer() {
  GameVars &g = *Game;
  DebugState &d = g.debug;
  int next = d.debugPlayer + 1;
  while (next <= g.players.slotCount && !PlayerActiveAt(next)) next++;
  if (next <= g.players.slotCount && next <= g.players.highestActive) {
    d.debugPlayer = next;
    d.debug = 1;
  } else {
    d.debugPlayer = 0;
    d.debug = 0;
  }
}

// The slots a pass of the tick walks: no active player lies outside the
// table's active range, so the passes start and end there. A helper made
// during a pass widens the range, so each step reads the far end again.
int FirstActiveSlot() {
  // Slot numbers start at 1, so a lower value is raised to it.
  const int first = Game->players.lowestActive;
  return first < 1 ? 1 : first;
}
// Capped at the caller's slot limit, because the passes index tickFlags with the result.
int LastActiveSlot(int slots) {
  const int last = Game->players.highestActive;
  return last < slots ? last : slots;
}

}  // namespace

// When set, it replaces the round, win screen and results ticks inside MatchTick, and a result
// other than 0 ends that tick with 1.
int (*MatchModeTickHookForTests)() = nullptr;

// Handles one frame of input before the logic tick. Program keys act here, while mapped game codes
// are put in g.keyQueue for MatchTick to hand to the players.
void MatchFrameInput() {
  if (!Game) return;
  GameVars &g = *Game;
  const bool debugKeys = g.debug.debugPlayer != 0 || g.debug.allowDebugKeys;
  // Copied before the events are pumped, so a toggle changed during this call takes effect on the
  // next one. The tests below therefore ask whether the pause was already running when the frame
  // began.
  g.runtime.paused = InputPauseToggle;
  InputPumpEvents();
  const int key = InputKeyQueuePop();
  const int joy = InputJoyEnabled ? InputJoyQueuePop() : 0;

  // Codes that no tick took from the last frame are dropped, not replayed late.
  InputQueueClear(&g.keyQueue);
  if (TrainingMenuInput(0)) InputPauseToggle = 0;
  for (int code; (code = InputMapPopEvent()) != 0;) {
    InputQueuePush(&g.keyQueue, code);
    if (TrainingMenuInput(code)) InputPauseToggle = 0;
  }
  if (key == kInputKeyEsc || LibQuitRequested) g.endGameLoop = 1;
  // Releases arrive with a flag bit set. They count neither as a press that ends the demo nor as a
  // debug key.
  const bool press = key != 0 && !(key & kInputKeyRelease);
  if (g.match.demoMode && ((press && key != kInputKeyScrollLock) || (joy != 0 && !(joy & kInputJoyRelease)))) {
    g.endGameLoop = 1;
    g.runFlags.speedUp = 0;
  }
  const int pressed = press ? key : 0;
  const bool ctrl = Held(kInputKeyLCtrl, kInputKeyRCtrl);
  if (debugKeys) {
    int ranT = 0;
    DebugKeys(pressed);
    if (ctrl) ranT = DebugCtrlKeys(pressed);
    // Ctrl+D needs allowDebugMode but not the debug keys. Once it has picked a player, debugPlayer
    // is no longer 0, and that turns the debug keys on from the next frame.
    if (ctrl && !ranT && pressed == Letter('d') && g.debug.allowDebugMode) DebugNextPlayer();
  } else if (ctrl && pressed == Letter('d') && g.debug.allowDebugMode) {
    DebugNextPlayer();
  }

  // Second half of a single step. Scroll Lock in a paused frame clears the toggle and sets the
  // request; in the next frame paused is 0, so the tick runs, while the toggle set here pauses the
  // frame after it.
  if (stepRequested) {
    stepRequested = 0;
    InputPauseToggle = 1;
  }
  if (g.runtime.paused && pressed && pressed != kInputKeyF12) {
    const bool training = g.matchSetup.matchType == kMatchTraining;
    // Outside training a press other than F12 ends the pause. In training the remaining keys leave
    // it alone and just Scroll Lock steps.
    if (!training || pressed == kInputKeyScrollLock) {
      InputPauseToggle = 0;
      if (pressed == kInputKeyScrollLock) stepRequested = 1;
    }
  }
  // Stands before the F12 test, so a picture asked for during a pause is taken on the following
  // call.
  if (g.match.screenshotPending) {
    GameScreenshot();
    g.match.screenshotPending = 0;
  }
  if (pressed == kInputKeyF12) {
    if (g.runtime.paused)
      g.match.screenshotPending = 1;
    else
      GameScreenshot();
  }
}

// Runs one game tick. Opponents and input are handled first, even when paused; then come computer
// players, the mode's own tick, states, animation, projectiles, hits and finally camera and screen
// places. Returns 1 when the mode's tick or the test hook ends it early, and 0 otherwise, a paused
// tick included.
int MatchTick() {
  if (!Game) return 0;
  GameVars &g = *Game;
  EngineRuntime &rt = g.runtime;
  MatchState &m = g.match;
  PlayerTable &t = g.players;
  // Slots count from 1 while the flag arrays start at 0, so the highest usable slot is one less
  // than their size.
  const int slots = t.slotCount < kPlayerTickFlagSlots - 1 ? t.slotCount : kPlayerTickFlagSlots - 1;
  rt.noKO = g.matchSetup.matchType == kMatchTraining || m.demoMode;

  // Read once: a pause that begins during this tick does not change the flags computed here or the
  // dust test near the end.
  const int pause = m.pauseIndex;
  // Slots outside the active range hold no active player: their flags are 0.
  const int firstActive = FirstActiveSlot(), lastActive = LastActiveSlot(slots);
  for (int n = 1; n <= slots; n++) {
    Player *p = n >= firstActive && n <= lastActive ? PlayerActiveAt(n) : nullptr;
    int flag = p != nullptr;
    if (p && pause == kPausePause && p->PauseMoveTime == 0) flag = 0;
    if (p && pause == kPauseSuper && p->SuperMoveTime == 0) flag = 0;
    t.tickFlags[n] = flag;
  }
  int wholeX[kPlayerTickFlagSlots] = {};
  // Every record: a helper made during the tick is compared with its place before.
  for (int n = 1; n <= slots; n++) {
    Player *p = PlayerAt(n);
    if (!p) continue;
    wholeX[n] = UtilTruncToInt(p->PosX);
    if (!p->Active) continue;
    // The old opponent is remembered before a new one is looked up; the automatic turn falls back
    // on it once the fight is over.
    if (p->P2 && p->P2->Active && !p->P2->IsHelper) p->LastP2 = p->P2;
    p->P2 = PlayerFindP2(p);
  }

  const bool paused = rt.paused != 0;
  for (int code; (code = InputQueuePop(&g.keyQueue)) != 0;) {
    // During a pause presses are dropped but releases still get through, so a button held when the
    // pause began does not stay down. The queue is emptied either way.
    if (paused && !(code & kInputCodeRelease)) continue;
    for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++) {
      Player *p = PlayerActiveAt(n);
      if (!p || p->AI.AIControlled || !p->KeyMap) continue;
      int button = InputConfigButtonOfCode(p->KeyMap, code);
      if (!button) continue;
      // The release bit is split off so that the exchange below works on the bare slot: right +
      // left - slot gives the other direction, and the bit is added again.
      const int slot = button & kInputButtonSlotMask, release = button & kInputButtonRelease;
      // A player turned round has forward and back exchanged.
      if (p->Buttons.facing && (slot == kKeySlotRight || slot == kKeySlotLeft))
        button = (kKeySlotRight + kKeySlotLeft - slot) | release;
      InputButtonsPush(&p->Buttons, button);
    }
  }
  // The flags, opponents and buttons above are kept up even in a paused or slowed tick; from here
  // on the game itself moves.
  if (paused || m.slowAcc > 0) return 0;

  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++) {
    Player *p = PlayerActiveAt(n);
    if (!p || p->AI.AIAttackPosted != 1) continue;
    const bool idle = p->MoveType == kMoveTypeIdle && p->Ctrl;
    // An attack counts as over once the player is idle with control, runs in another's states or
    // is being hit. Clearing the mark reports each end once, and posting it here lets AIThink see
    // it in the same tick.
    if (idle || p->Owner.states || p->MoveType == kMoveTypeHit) {
      p->AI.AIAttackPosted = 0;
      AIPostEvent(p, kAIEventAttackEnded, -1, nullptr);
    }
  }
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n)) AIThink(p);
  // An event is seen in exactly one tick.
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n)) p->AI.AIEventCount = 0;

  const int mode = g.matchSetup.gameLoopMode;
  if (MatchModeTickHookForTests) {
    if (MatchModeTickHookForTests()) return 1;
  } else if (mode == kGameLoopFight) {
    // A result other than 0 leaves at once, so no states, hits or camera run in that tick.
    if (RoundStateTick()) return 1;
    if (m.demoMode && MatchAttractTimeout()) return 1;
  } else if (mode == kGameLoopWinScreen) {
    MatchWinScreenTick();
  } else if (mode == kGameLoopSurvivalResults) {
    MatchSurvivalResultsTick();
  }

  if (g.stage.autoTurn && mode == kGameLoopFight)
    for (int n = 1; n <= kPlayerRootSlots && n <= slots; n++) {
      Player *p = PlayerActiveAt(n);
      if (!p || !t.tickFlags[n]) continue;
      // After the fight state an opponent may no longer be found, so the last one is used if it is
      // still active.
      Player *other = p->P2 && p->P2->Active ? p->P2
                      : (m.roundState > kRoundFight && p->LastP2 && p->LastP2->Active) ? p->LastP2
                                                                                          : nullptr;
      if (!other) continue;
      const int s = p->StateNo;
      bool turnable = s == kStateStand || s == kStateCrouch || s == kStateWalk || s == kStateJumpStart;
      if (s == kStateJumpLand && p->Anim && p->Anim->currentElem && p->Anim->set) {
        const AnimAction *a = TableGet<AnimAction>(p->Anim->set->actions, p->Anim->actionSlot);
        // A landing player turns only on the last element of the animation: with 5 elements that
        // is index 4.
        turnable = a && p->Anim->elemIndex == a->elementCount - 1;
      }
      if (turnable) PlayerAutoTurn(p, other);
    }

  // The tick flags are not tested, so players held by a pause are updated too.
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n)) ControlPlayerUpdate(p);

  for (uint8_t &flag : m.assertFlags) flag = 0;
  // Flags last one tick and must be asserted again by the states that follow. A frozen player runs
  // no states and could not renew them, so its flags are kept.
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n); p && t.tickFlags[n])
      for (uint8_t &flag : p->AssertFlags) flag = 0;

  // Attacking players run first. The loop then takes those whose LastTick is not yet this game
  // time, and goes round again for as long as a state asks for it through stateRerun.
  m.stateRerun = 0;
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n); p && t.tickFlags[n] && p->MoveType == kMoveTypeAttack) StatePlayerTick(p);
  for (bool again = true; again;) {
    for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
      if (Player *p = PlayerActiveAt(n); p && t.tickFlags[n] && p->LastTick != rt.gameTime) StatePlayerTick(p);
    again = m.stateRerun != 0;
    m.stateRerun = 0;
  }

  // A separate pass after the states, so that a bound player follows the place its target has
  // reached in this tick.
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n); p && t.tickFlags[n]) StateBindToTargetUpdate(p);

  EnvShakeState &shake = rt.shake;
  if (shake.duration > 0 && m.slowAcc == 0) {
    const float scale = g.stage.coord.scaleX != 0.0f ? g.stage.coord.scaleX : 1.0f;
    // The wave is computed in degrees and turned into radians. With freq 60, phase 0 and elapsed 1
    // the angle is 60 degrees, and an amplitude of 4 at scale 1 gives 3.46, rounded to 3.
    const double angle = ((double)shake.freq * shake.elapsed + shake.phase) * M_PI / 180.0;
    rt.camera.shakeY = UtilRoundToInt((double)(shake.ampl / scale) * std::sin(angle));
    CameraUpdateVerticalOffset();
    if (++shake.elapsed >= shake.duration) {
      shake.duration = 0;
      // Without this the camera would stay at the offset of the last step.
      rt.camera.shakeY = 0;
      CameraUpdateVerticalOffset();
    }
  }

  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++) {
    Player *p = PlayerActiveAt(n);
    if (!p || !t.tickFlags[n]) continue;
    // A player in hit pause keeps its picture still while the other players' animations go on.
    if (p->HitPauseTime <= 0 && p->Anim) AnimInstStep(p->Anim);
    p->DrawOwnerNo = p->Owner.states ? p->Owner.ownerNo : -1;
  }
  for (int n = LastActiveSlot(slots); n >= FirstActiveSlot(); n--)
    if (Player *p = PlayerActiveAt(n)) {
      if (t.tickFlags[n]) ProjUpdateAll(p->Projectiles);
      // Done for frozen players too, whose projectiles do not move but still need a screen place.
      ProjUpdateScreenPos(p->Projectiles);
    }
  // Comes after the animation and projectile steps, so that the trail records this tick's
  // pictures.
  for (int n = LastActiveSlot(slots); n >= FirstActiveSlot(); n--)
    if (Player *p = PlayerActiveAt(n); p && t.tickFlags[n]) {
      AfterImageRecordPlayer(p);
      AfterImageRecordProjs(p->Projectiles);
    }
  // Counted down before the hits are resolved, so a pause given by a hit in this tick starts with
  // its full length in the next.
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n); p && t.tickFlags[n] && p->HitPauseTime > 0) p->HitPauseTime--;
  if (m.hitsEnabled) HitResolveAll();
  if (pause < 0)
    for (int n = LastActiveSlot(slots); n >= FirstActiveSlot(); n--)
      if (Player *p = PlayerActiveAt(n); p && UtilTruncToInt(p->PosX) != wholeX[n]) StateGroundDust(p);
  for (int n = LastActiveSlot(slots); n >= FirstActiveSlot(); n--)
    if (Player *p = PlayerActiveAt(n)) AILearnObserve(p, t.tickFlags[n]);
  // The camera moves once the players have their places, then the background is placed, and the
  // players' screen places follow because they depend on the camera.
  CameraFollowPlayers();
  StageBackgroundPlace();
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n)) StateUpdateScreenPos(p);
  AnimPersistStepAll(g.objects.persistAnims);
  for (int n = FirstActiveSlot(); n <= LastActiveSlot(slots); n++)
    if (Player *p = PlayerActiveAt(n)) FightComboCheckContinue(p);
  ExplodUpdateAll(g.explods);
  return 0;
}
