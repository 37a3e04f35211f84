// Provisional match services: the least that lets the shell build and run
// before the match folder lands. There is no stage and no match yet, and no
// fight screen to show win icons or a combo counter; the camera is read as it
// stands.
#include "game/app/app.h"
#include "game/match/match.h"

int StageLoad() {
  TextFormat(GameErrorText(), kErrorTextSize, "Can't load stage %s: stages are not available yet",
             Game ? Game->stageFile : "");
  return 0;
}

int FightTeammateFacesLoad() { return 1; }
void FightTeammateFacesFree() {}

void MatchStart() {
  if (!Game) return;
  MatchQuoteRandomSeed(0);
  for (Team &team : Game->team)
    for (auto &lineup : team.quoteIndex)
      for (int32_t &quote : lineup) quote = -1;
  Game->match.roundNo = 1;
  Game->match.matchOver = 0;
}

int MatchGameLoop(int mode) {
  if (!Game) return 0;
  // No fight to run: the match is over at once, undecided.
  Game->matchSetup.gameLoopMode = kGameLoopNone;
  Game->match.matchOver = mode == kGameLoopFight ? 1 : Game->match.matchOver;
  return 1;
}

int MatchIsPostMatchMode() {
  if (!Game) return 0;
  const int mode = Game->matchSetup.gameLoopMode;
  return mode == kGameLoopWinScreen || mode == kGameLoopSurvivalResults;
}

int MatchContinueScreen() { return 0; }
void MatchWinScreen() {}
void MatchSurvivalResultsScreen() {}
void MatchPickVictoryQuote() {}
void MatchUnload() {}
void MatchLogHeader() {}
void MatchLogRound() {}

float CameraGetX() {
  if (!Game) return 0.0f;
  const Camera &camera = Game->runtime.camera;
  return (float)camera.offsetX * Game->stage.coord.scaleX + camera.x;
}

float CameraGetY() {
  if (!Game) return 0.0f;
  const Camera &camera = Game->runtime.camera;
  return (float)camera.offsetY * Game->stage.coord.scaleX + camera.y;
}

void FightWinIconSet(int, int, int) {}
void FightWinIconRecordKO(int, int, int) {}
// No fight screen shows a combo counter yet.
void FightComboAddHits(int, int) {}

// No round keeps its damage records yet: no side is perfect, no match decided.
int FightSideIsPerfect(int) { return 0; }
int MatchGetWinner() { return Game ? Game->match.matchWinner : 0; }
