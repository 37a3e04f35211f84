// One match of the flow: the stage and its music, the game loop at the
// match's speed, a continue after a lost arcade match, the post-match screens
// and storyboards, and the clean-up that gives the motif its assets back.
#include <cstdlib>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

// What an arcade match's end decides.
enum ArcadeOutcome { kArcadeDone, kArcadeReplay };

void MatchRunStart() {
  GameVars &g = *Game;
  // Keys held from the screen before must not count as presses.
  InputPumpEvents();
  InputQueueClear(&InputKeyQueue);
  InputQueueClear(&InputJoyQueue);
  InputMapRebuild();
  InputQueueClear(&InputMapQueue);

  g.team[0].lineupIndex = g.team[1].lineupIndex = 0;
  g.activeLineup[0] = g.team[0].lineups[0];
  g.activeLineup[1] = g.team[1].lineups[0];
  MatchStart();
  TimerSetSpeed(OptionsMatchTickRate());

  Camera &camera = g.runtime.camera;
  camera.x = camera.targetX = (float)g.stage.startX;
  camera.y = camera.targetY = (float)g.stage.startY;
  camera.xInt = UtilTruncToInt(camera.x);
  camera.yInt = UtilTruncToInt(camera.y);
  g.match.controlEnabled = 1;
  g.match.hitsEnabled = 1;
}

// The end of a decided arcade match: continue, game over, or the ending and
// credits after the last match of the ladder.
ArcadeOutcome MatchRunArcadeEnd(char *ending, char *credits, char *gameOver) {
  GameVars &g = *Game;
  const int human = g.matchSetup.arcadeSide;
  if (g.match.matchWinner != human) {
    BgmPause(&g.stage.music);
    g.endGameLoop = 1;
    int continued = 0;
    if (g.continueScreen.enabled) {
      MatchQuoteRandomSeed(g.cmdLine.quoteSeed);
      continued = MatchContinueScreen();
      g.match.matchRandomSeeded = 0;
    }
    if (continued) {
      g.endGameLoop = 0;
      if (g.backToSelect) return kArcadeDone;
      BgmResume(&g.stage.music);
      return kArcadeReplay;
    }
    if (g.gameOverScreen.enabled) {
      TextCopy(gameOver, kPathMax, g.gameOverScreen.storyboard);
      g.introPlayed = 0;
    }
    return kArcadeDone;
  }

  const CharList &list = g.charList;
  if (list.arcadeLength - list.arcadePos > SelectArcadeNextCount()) return kArcadeDone;
  // The last match of the ladder was won.
  BgmStop(&g.stage.music);
  const TeamMember &first = g.team[human == 2 ? 1 : 0].lineups[0].members[0];
  const CharInfo *info =
      first.charIndex >= 0 && first.charIndex < list.count ? &list.roster[first.charIndex] : nullptr;
  if (info && info->endingStoryboard[0]) {
    MainCharStoryboardPath(info, info->endingStoryboard, ending, kPathMax);
  } else {
    if (g.winScreen.enabled) MatchWinScreen();
    if (g.defaultEnding.enabled) TextCopy(ending, kPathMax, g.defaultEnding.storyboard);
  }
  if (g.endCredits.enabled) TextCopy(credits, kPathMax, g.endCredits.storyboard);
  g.introPlayed = 0;
  return kArcadeDone;
}

}  // namespace

int MainRunMatch() {
  GameVars &g = *Game;
  // Storyboards to play once the match is unloaded, in this order.
  char ending[kPathMax] = "", credits[kPathMax] = "", gameOver[kPathMax] = "";

  g.showFightScreen = 1;
  if (g.config.unloadSystem) MotifUnload();
  MatchLogHeader();

  LogPrintf("Initializing stage...\n");
  g.debug.stageLoadTime -= (int32_t)TimerNowHundredths();
  if (!StageLoad() || !FightTeammateFacesLoad()) return 0;
  g.debug.stageLoadTime += (int32_t)TimerNowHundredths();
  LogPrintf("Stage initialized OK");
  LogPrintf("\n");
  BgmStart(&g.stage.music);

  for (;;) {
    MatchRunStart();
    if (!MatchGameLoop(kGameLoopFight)) return 0;
    PalFXGroupResetAll();
    if (SndActive) SndStopAll();
    MatchLogRound();
    MatchPickVictoryQuote();
    if (g.match.matchOver && !g.endGameLoop && g.matchSetup.arcadeSide &&
        MatchRunArcadeEnd(ending, credits, gameOver) == kArcadeReplay)
      continue;
    break;
  }

  if (g.match.matchOver && !g.endGameLoop && g.matchSetup.survivalSide) {
    BgmStop(&g.stage.music);
    if (g.survivalResults.enabled) MatchSurvivalResultsScreen();
  }

  PalFXGroupClear();
  FightTeammateFacesFree();
  MatchUnload();

  TimerSetSpeed(60);
  StoryboardPlay(ending);
  StoryboardPlay(credits);
  StoryboardPlay(gameOver);
  MotifReload();
  return 1;
}
