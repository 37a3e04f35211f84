// Provisional services of the game loop: the least that lets a loop with two
// standing players run every step of its tick before the round state
// machine, the fight screen drawing, the combo counters, the training menu,
// the state passes, bindings, ground dust, the computer player and learning,
// hits, projectiles and after-images land. Each does
// nothing and draws nothing, except that with no round state machine a
// fight is over, undecided, on its first tick.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

// Round state, match start and reload, post-match ticks.
void RoundReset() {}
int MatchReload() { return 1; }
int RoundStateTick() {
  if (!Game) return 0;
  Game->match.matchOver = 1;
  return 1;
}
int MatchAttractTimeout() { return 0; }
void MatchWinScreenTick() {}
void MatchSurvivalResultsTick() {}

// Fight screen drawing, bars, announcer, combo counters, training menu.
void FightDraw(int) {}
void FightLifeBarSmooth(Player *) {}
void FightPowerBarSmooth(Player *) {}
void FightRoundAnnouncer() {}
void FightComboCheckContinue(Player *) {}
void FightComboUpdate(int) {}
void FightComboDraw(int) {}
int TrainingMenuInput(int) { return 0; }
void TrainingMenuDraw() {}

// State passes, control, bindings and ground dust: the player stands still.
void StatePlayerTick(Player *player) {
  if (player && Game) player->LastTick = Game->runtime.gameTime;
}
void ControlPlayerUpdate(Player *) {}
void StateBindToTargetUpdate(Player *) {}
void StateGroundDust(Player *) {}

// Computer player and learning.
int AIPostEvent(Player *, int, int, Table *) { return 0; }
void AIThink(Player *) {}
void AILearnObserve(Player *, int) {}

// Hits, projectiles and after-images.
void HitResolveAll() {}
void ProjUpdateAll(ProjList *) {}
void ProjUpdateScreenPos(ProjList *) {}
void ProjDrawAll(ProjList *) {}
void ProjDrawShadows(ProjList *) {}
void ProjDrawDebug(ProjList *, float) {}
void AfterImageRecordPlayer(Player *) {}
void AfterImageRecordProjs(ProjList *) {}
void AfterImageDraw(AfterImage *, int, int, int) {}
void AfterImageDrawProjs(ProjList *) {}
