// Provisional services of the game loop: the least that lets a loop with two
// standing players run every step of its tick before the round state
// machine, the training menu,
// the state passes, bindings, ground dust, the computer player and learning,
// hits, projectiles, after-images and palette effects land. Each does
// nothing and draws nothing, except that with no round state machine a
// fight is over, undecided, on its first tick.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

// Round state, match start and reload.
void RoundReset() {}
int MatchReload() { return 1; }
int RoundStateTick() {
  if (!Game) return 0;
  Game->match.matchOver = 1;
  return 1;
}
int MatchAttractTimeout() { return 0; }

// Training menu.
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

// Hits, projectiles, after-images and palette effects.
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
void PalFXApply(PalFX *, PalOwnerMask, int, int) {}
