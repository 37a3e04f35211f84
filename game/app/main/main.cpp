// The program: start-up, the logo storyboard, the roster, the top-level flow
// and shutdown, each step in the status log.
#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  int normalMode = 0;
  CmdLineOptions options{};

  LogPrintf("Parsing command line...\n");
  CmdLineParse(&options, argc, argv);
  LogPrintf("Parse command line OK\n");

  LogPrintf("Initializing...\n");
  GameInit(&normalMode, options);
  LogPrintf("Initialize OK\n");
  GameVars &g = *Game;

  LogPrintf("Set up graphics...");
  ScreenTargetSelect(g.objects.screenBuffer);
  ScreenClear(0);
  ScreenSetClip(0, 0, ScreenTargetWidth - 1, ScreenTargetHeight - 1);

  LogPrintf("timer...");
  TimerResetFps();
  TimerSetSpeed(60);
  g.debug.runStart = (int32_t)TimerNowHundredths();
  LogPrintf("OK\n");

  if (options.storyboard[0]) {
    // Only this storyboard: no logo, no roster, no menus. The one storyboard
    // the user asked for failing to play is a failed run.
    if (!StoryboardPlay(options.storyboard)) ErrorExit();
  } else {
    if (normalMode) StoryboardPlay(g.logoStoryboard);

    LogPrintf("Initializing character info...");
    if (!SelectRosterAlloc()) ErrorExit();
    LogPrintf("OK\n");

    if (normalMode) {
      const char *selectFile = g.selectInfo.selectFile;
      LogPrintf("Initializing select screen...");
      if (!SelectDefLoad(selectFile)) {
        TextAppendF(GameErrorText(), kErrorTextSize, "\nCannot load char select data in %s", selectFile);
        ErrorExit();
      }
      LogPrintf("finding characters...");
      if (!SelectRosterLoad()) {
        TextAppendF(GameErrorText(), kErrorTextSize, "\nError finding characters/stages in %s", selectFile);
        ErrorExit();
      }
      LogPrintf("OK\n");
    } else {
      LogPrintf("Playing quick VS.\n");
      MainQuickVersusSetup(&options);
    }

    LogPrintf("\nEntering main loop");
    LogPrintf("\n");
    MainFlowRun(normalMode);
    LogPrintf("Returned from main loop");
    LogPrintf("\n");
  }

  LogPrintf("Deinitializing...\n");
  if (g.startDir[0] && !PlatformWorkDirSet(g.startDir)) LogPrintf("Could not return to %s\n", g.startDir);
  GameShutdown(normalMode);
  LogPrintf("Successful program termination.\n");
  LogPrintf("close log");
  return 0;
}
