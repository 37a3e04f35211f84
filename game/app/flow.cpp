// The top-level flow of the program (title menu, select screen, the matches of
// a mode) and the two set-ups that fill the sides without the select screen:
// the attract match and the quick-versus match of the command line.
#include <cstring>
#include <mutex>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "platform/platform.h"

namespace {

uint32_t FlowRandom() { return RandomGenNext(&Game->runtime.gameRandom); }

// Line-up 0 single and empty, the only line-up of the side.
void FlowSideClear(Team &team) {
  team.lineupCount = 1;
  team.totalMembers = 0;
  TeamLineup &lineup = team.lineups[0];
  lineup.multi = 0;
  lineup.memberCount = 0;
}

// One more member counted on the side; a second one makes a simultaneous team.
void FlowMemberAdded(Team &team) {
  TeamLineup &lineup = team.lineups[0];
  lineup.memberCount++;
  team.totalMembers++;
  if (lineup.memberCount > 1) {
    lineup.multi = 1;
    lineup.teamMode = kTeamSimul;
    Game->matchSetup.matchType = kMatchNormal;
  }
}

void FlowCopyStage(int rosterIndex) {
  GameVars &g = *Game;
  if (rosterIndex < 0 || rosterIndex >= g.charList.count) return;
  const CharInfo &info = g.charList.roster[rosterIndex];
  TextCopy(g.stageFile, sizeof g.stageFile, info.stage);
  TextCopy(g.stageMusicFile, sizeof g.stageMusicFile, info.music);
}

void FlowPersistClear() {
  PlayerPersistClear(0);
  PlayerPersistClear(1);
}

// Runs body under the precache lock when there is one: its result.
template <class Body>
auto FlowPrecacheLocked(Body body) {
  PrecacheState &precache = Game->precache;
  if (precache.mutex) {
    std::lock_guard<std::mutex> lock(*precache.mutex);
    return body();
  }
  return body();
}

// Cancels a running precache job and waits for its worker.
void FlowPrecacheJoin() {
  PrecacheState &precache = Game->precache;
  if (!precache.enabled) return;
  int active = FlowPrecacheLocked([&precache] { return precache.jobActive; });
  if (!active) return;
  FlowPrecacheLocked([&precache] {
    if (precache.jobActive) precache.cancel = 1;
  });
  PrecacheWait();
}

// Reads the four pal.defaults of a character's definition; values outside
// 1..12 take their defaults 1, 2, 3, 4.
// Reads [Info] pal.defaults and the display name ("displayname", else "name").
void FlowReadCharInfo(TxtParse *text, CharInfo &info) {
  int values[4] = {1, 2, 3, 4};
  if (TxtParseFindGroup(text, "Info") >= 0) {
    TxtParseGetFormat(text, "pal.defaults", "%i,%i,%i,%i", &values[0], &values[1], &values[2], &values[3]);
    char buffer[512];
    if (TxtParseGetString(text, "displayname", buffer) || TxtParseGetString(text, "name", buffer)) {
      StrUnquote(buffer);
      TextCopy(info.displayName, sizeof info.displayName, buffer);
    }
  }
  for (int i = 0; i < 4; i++) info.palDefaults[i] = values[i] >= 1 && values[i] <= 12 ? values[i] : i + 1;
}

// Adds the character a quick-versus name means to the roster: its index.
// Does not return when the character's definition cannot be read.
int FlowQuickVersusAddCharacter(const char *name) {
  GameVars &g = *Game;
  CharList &list = g.charList;
  char folder[kPathMax], file[kPathMax], path[kPathMax];
  folder[0] = file[0] = 0;
  PathSplit(name, folder, sizeof folder, file, sizeof file);
  bool fits = true;
  if (!folder[0]) {
    fits = TextFormat(folder, sizeof folder, "chars/%s/", name) && TextFormat(file, sizeof file, "%s.def", name);
  } else if (!StrEqualNoCaseN(folder, "chars", 5)) {
    char prefixed[kPathMax];
    fits = TextFormat(prefixed, sizeof prefixed, "chars/%s", folder) && TextCopy(folder, sizeof folder, prefixed);
  }
  fits = fits && PathJoin(folder, file, path, sizeof path);
  TxtParse *text = fits ? TxtParseLoadFile(path) : nullptr;
  if (!text) ErrorExitF("Cannot find character: %s", fits ? path : name);
  if (!list.roster || list.count >= list.capacity) {
    TxtParseFree(text);
    ErrorExitF("Cannot add character %s to the roster", path);
  }
  CharInfo &info = list.roster[list.count];
  info = CharInfo{};
  FlowReadCharInfo(text, info);
  info.cell = -1;  // no select grid names it
  TxtParseFree(text);
  TextCopy(info.defFile, sizeof info.defFile, file);
  TextCopy(info.folder, sizeof info.folder, folder);
  return list.count++;
}

}  // namespace

void MainCharStoryboardPath(const CharInfo *info, const char *name, char *out, size_t outCap) {
  if (!out || outCap == 0) return;
  out[0] = 0;
  if (!name || !name[0]) return;
  char joined[kPathMax];
  // A joined path that does not fit is a file that is not there.
  if (info && PathJoin(info->folder, name, joined, sizeof joined)) {
    char resolved[kPathMax];
    if (PlatformResolvePath(joined, resolved, sizeof resolved)) {
      TextCopy(out, outCap, joined);
      return;
    }
  }
  TextCopy(out, outCap, name);
}

void MainAttractSetup() {
  GameVars &g = *Game;
  FlowSideClear(g.team[0]);
  FlowSideClear(g.team[1]);
  g.matchSetup.matchType = kMatchNormal;
  // No arcade or survival rules: a survival run before must not leave its
  // win counts or its endless clock to the demo fight.
  g.matchSetup.arcadeSide = 0;
  g.matchSetup.survivalSide = 0;
  for (int side = 0; side < 2; side++) {
    Team &team = g.team[side];
    TeamMember &member = team.lineups[0].members[0];
    member.playerNo = side + 1;
    member.inputSide = side;
    // An empty roster has nobody to pick (and nothing to take a modulo of).
    if (g.charList.count > 0) {
      member.charIndex = (int32_t)(FlowRandom() % (uint32_t)g.charList.count);
      member.palette = SelectPalettePick(member.charIndex, (int)(FlowRandom() % 12u));
    } else {
      member.charIndex = -1;
      member.palette = -1;
    }
    FlowMemberAdded(team);
    g.matchSetup.playerInputs[side] = side;
    g.players.enabled[side] = 1;
  }
  g.activeLineup[0] = g.team[0].lineups[0];
  g.activeLineup[1] = g.team[1].lineups[0];
  g.stageFile[0] = 0;
}

void MainQuickVersusSetup(const CmdLineOptions *options) {
  GameVars &g = *Game;
  FlowSideClear(g.team[0]);
  FlowSideClear(g.team[1]);
  int rosterOf[4] = {-1, -1, -1, -1};
  for (int n = 1; n <= 4; n++) {
    const char *name = options->playerName[n - 1];
    if (!name[0]) continue;
    int side = n == 1 || n == 3 ? 0 : 1;
    Team &team = g.team[side];
    TeamMember &member = team.lineups[0].members[n <= 2 ? 0 : 1];
    member.playerNo = n;
    member.inputSide = side;
    int index = -1;
    for (int earlier = 1; earlier < n && index < 0; earlier++) {
      if (rosterOf[earlier - 1] >= 0 && strcmp(options->playerName[earlier - 1], name) == 0) index = rosterOf[earlier - 1];
    }
    if (index < 0) index = FlowQuickVersusAddCharacter(name);
    rosterOf[n - 1] = index;
    member.charIndex = index;
    member.palette = options->colorOverride[n - 1] != -1 ? options->colorOverride[n - 1]
                                                          : g.charList.roster[index].palDefaults[n - 1] - 1;
    FlowMemberAdded(team);
    g.matchSetup.playerInputs[n - 1] = side;
    g.players.enabled[n - 1] = 1;
  }
  g.activeLineup[0] = g.team[0].lineups[0];
  g.activeLineup[1] = g.team[1].lineups[0];
  g.fightDef.matchWins = options->rounds;
  if (options->stage[0]) TextFormat(g.stageFile, sizeof g.stageFile, "stages/%s.def", options->stage);
}

// ============================================================================
// The steps of the flow
// ============================================================================

namespace {

// The steps of the top-level flow; each returns the one that follows it.
enum FlowStep {
  kFlowIntro,       // the intro storyboard, once per run
  kFlowTitle,       // the title menu picks the mode, or leaves
  kFlowSelect,      // the select screen (or the attract set-up) fills the sides
  kFlowNextMatch,   // the next opponents of the mode, and the first match's storyboard
  kFlowStagePick,   // a stage when none or "random" is set
  kFlowVersus,      // the versus screen
  kFlowMatch,       // one match
  kFlowReselect,    // the select screen asked for during the match
  kFlowAfterMatch,  // the victory screen and whether the mode goes on
  kFlowEndMode,     // the mode is over
  kFlowDone,        // leave the flow
};

// What the steps share over one run of the flow.
struct Flow {
  int normalMode;  // 0 for the quick-versus match of the command line
  int mode;        // the game mode being played
};

FlowStep FlowIntro(Flow &flow) {
  GameVars &g = *Game;
  if (flow.normalMode && g.introStoryboard[0] && !g.introPlayed) {
    StoryboardPlay(g.introStoryboard);
    g.introPlayed = 1;
  }
  return kFlowTitle;
}

FlowStep FlowTitle(Flow &flow) {
  GameVars &g = *Game;
  MatchSetup &setup = g.matchSetup;
  FlowPersistClear();
  if (!flow.normalMode) {
    flow.mode = setup.gameMode = kGameModeVersus;
    return kFlowSelect;
  }
  TitleMenuRun();
  if (setup.gameMode == kGameModeExit) {
    BgmStop(&g.music);
    return kFlowDone;
  }
  flow.mode = setup.gameMode;
  return kFlowSelect;
}

// After the select screen: the arcade order (its first opponents queued for
// the precache worker) and the survival opponents.
void FlowOpponentsPlan() {
  GameVars &g = *Game;
  MatchSetup &setup = g.matchSetup;
  if (setup.arcadeSide) {
    SelectArcadeOrderBuild();
    if (g.precache.enabled) {
      FlowPrecacheLocked([] { PrecacheQueueArcadeNext(0); });
      PrecacheStart();
    }
  }
  if (setup.survivalSide) {
    int other = setup.survivalSide == 1 ? 1 : 0;
    SelectSurvivalOpponents(&g.team[other], other, 1);
  }
}

FlowStep FlowSelect(Flow &flow) {
  GameVars &g = *Game;
  MatchSetup &setup = g.matchSetup;
  MatchState &match = g.match;
  FlowPersistClear();
  match.matchNo = 0;
  if (flow.normalMode) {
    if (!match.demoMode || match.demo.selectEnabled) {
      if (!SelectScreenRun(flow.mode, setup.chooser)) return kFlowTitle;
      FlowOpponentsPlan();
    } else {
      MainAttractSetup();
      BgmStop(&g.music);
    }
    // A stage for modes whose select screen picks none.
    if (!g.stageFile[0] && g.charList.count > 0)
      TextCopy(g.stageFile, sizeof g.stageFile, g.charList.roster[FlowRandom() % (uint32_t)g.charList.count].stage);
  } else if (!g.stageFile[0]) {
    TextCopy(g.stageFile, sizeof g.stageFile, g.startStage);
  }
  // A training match starts with its menu open on the first row, so that the
  // first pause shows it; the dummy control (the page) stays as the last
  // training match left it.
  const int training = setup.matchType == kMatchTraining ? 1 : 0;
  g.training.item = g.training.value = 0;
  g.training.open = training;
  g.training.enabled = training;
  return kFlowNextMatch;
}

FlowStep FlowNextMatch(Flow &) {
  GameVars &g = *Game;
  MatchSetup &setup = g.matchSetup;
  MatchState &match = g.match;
  match.matchNo++;
  match.totalMatches++;
  g.stageMusicFile[0] = 0;
  if (setup.arcadeSide) {
    int last = SelectArcadeNextOpponents();
    if (last != -1) FlowCopyStage(last);
    if (match.matchNo == 1) {
      TimerSetSpeed(60);
      const TeamMember &first = g.team[setup.arcadeSide == 2 ? 1 : 0].lineups[0].members[0];
      if (first.charIndex >= 0 && first.charIndex < g.charList.count) {
        const CharInfo &info = g.charList.roster[first.charIndex];
        char path[kPathMax];
        MainCharStoryboardPath(&info, info.introStoryboard, path, sizeof path);
        if (path[0]) StoryboardPlay(path);
      }
    }
  }
  return kFlowStagePick;
}

FlowStep FlowStagePick(Flow &) {
  GameVars &g = *Game;
  MatchSetup &setup = g.matchSetup;
  if (!g.stageFile[0] || StrEqualNoCase(g.stageFile, "random")) {
    if (setup.stageCount > 0 && setup.stages) {
      TextCopy(g.stageFile, sizeof g.stageFile, setup.stages[FlowRandom() % (uint32_t)setup.stageCount].path);
    } else {
      TextCopy(g.stageFile, sizeof g.stageFile, g.startStage);
    }
  }
  return kFlowVersus;
}

FlowStep FlowVersus(Flow &flow) {
  MatchState &match = Game->match;
  if (flow.normalMode && (!match.demoMode || match.demo.vsScreenEnabled) && !VersusScreenRun()) return kFlowEndMode;
  return kFlowMatch;
}

FlowStep FlowMatch(Flow &) {
  if (!MainRunMatch()) ErrorExit();
  return Game->backToSelect ? kFlowReselect : kFlowAfterMatch;
}

// A new pick goes on with the next opponents; a cancelled one goes back to the title.
FlowStep FlowReselect(Flow &flow) {
  GameVars &g = *Game;
  FlowPersistClear();
  int selected = SelectScreenRun(flow.mode, g.matchSetup.chooser);
  g.backToSelect = 0;
  if (!selected) return kFlowTitle;
  int last = SelectArcadeNextOpponents();
  if (last >= 0 && last < g.charList.count && g.charList.roster[last].stage[0]) FlowCopyStage(last);
  g.match.totalMatches++;
  return kFlowStagePick;
}

FlowStep FlowAfterMatch(Flow &) {
  GameVars &g = *Game;
  bool anotherMatch = false;
  if (g.matchSetup.arcadeSide) {
    CharList &list = g.charList;
    list.arcadeMatches++;
    list.arcadePos += SelectArcadeNextCount();
    if (list.arcadePos >= list.arcadeLength) return kFlowEndMode;
    anotherMatch = true;
  }
  if (g.endGameLoop == 0 && !VictoryScreenRun()) return kFlowEndMode;
  return anotherMatch && g.endGameLoop == 0 ? kFlowNextMatch : kFlowEndMode;
}

FlowStep FlowEndMode(Flow &flow) {
  GameVars &g = *Game;
  FlowPrecacheJoin();
  if (!flow.normalMode) return kFlowDone;
  for (int i = 0; i < g.charList.count; i++) g.charList.roster[i].freePalMask = g.charList.roster[i].palMask;
  const MatchSetup &setup = g.matchSetup;
  return setup.arcadeSide || setup.survivalSide || g.match.demoMode ? kFlowIntro : kFlowSelect;
}

}  // namespace

void MainFlowRun(int normalMode) {
  Flow flow{normalMode, 0};
  for (FlowStep step = kFlowIntro; step != kFlowDone;) {
    switch (step) {
      case kFlowIntro: step = FlowIntro(flow); break;
      case kFlowTitle: step = FlowTitle(flow); break;
      case kFlowSelect: step = FlowSelect(flow); break;
      case kFlowNextMatch: step = FlowNextMatch(flow); break;
      case kFlowStagePick: step = FlowStagePick(flow); break;
      case kFlowVersus: step = FlowVersus(flow); break;
      case kFlowMatch: step = FlowMatch(flow); break;
      case kFlowReselect: step = FlowReselect(flow); break;
      case kFlowAfterMatch: step = FlowAfterMatch(flow); break;
      case kFlowEndMode: step = FlowEndMode(flow); break;
      case kFlowDone: break;
    }
  }
}
