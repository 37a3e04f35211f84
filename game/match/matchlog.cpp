// The match log: one block per match and one per round, appended to the file
// named by "-log" so that an outside program can read the results. Nothing is
// written or reported when the log is off or the file will not open.
#include <cstdio>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

FILE *LogOpen() {
  const CmdLineValues &cmd = Game->cmdLine;
  if (!cmd.logEnabled || !cmd.logFile[0]) return nullptr;
  return fopen(cmd.logFile, "at");
}

// The member's name as its select-grid cell shows it; entries without a
// cell (quick versus) carry their own.
const char *MemberDisplayName(const TeamMember &member) {
  const GameVars &g = *Game;
  const CharList &list = g.charList;
  if (!list.roster || member.charIndex < 0 || member.charIndex >= list.count) return "";
  const CharInfo &info = list.roster[member.charIndex];
  const SelectInfo &select = g.selectInfo;
  if (info.cell >= 0 && select.grid && info.cell < select.rows * select.columns)
    return select.grid[info.cell].displayName;
  return info.displayName;
}

}  // namespace

void MatchLogHeader() {
  if (!Game) return;
  FILE *log = LogOpen();
  if (!log) return;
  const GameVars &g = *Game;
  fprintf(log, "[Match %i]\n", g.match.matchNo);
  fprintf(log, "totalmatches = %i\n", g.match.totalMatches);
  for (int side = 0; side < 2; side++) {
    const Team &team = g.team[side];
    for (int l = 0; l < team.lineupCount && l < 4; l++) {
      fprintf(log, "team%i.%i = ", side + 1, l + 1);
      const TeamLineup &lineup = team.lineups[l];
      for (int m = 0; m < lineup.memberCount && m < 4; m++)
        fprintf(log, "%s%s", m ? ", " : "", MemberDisplayName(lineup.members[m]));
      fputs("\n", log);
    }
  }
  fprintf(log, "stage = %s\n\n", g.stageFile);
  fclose(log);
}

void MatchLogRound() {
  if (!Game) return;
  FILE *log = LogOpen();
  if (!log) return;
  const GameVars &g = *Game;
  const MatchState &m = g.match;
  fprintf(log, "[Match %i Round %i]\n", m.matchNo, m.roundNo);
  fprintf(log, "winningteam = %i\n", m.roundWinner);
  const int perCount = g.fightDef.time.framesPerCount > 0 ? g.fightDef.time.framesPerCount : 1;
  fprintf(log, "timeleft = %.2f\n", m.timeLeft < 0 ? -1.0 : (double)m.timeLeft / perCount);
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    const Player *p = PlayerAt(n);
    if (!p) continue;
    fprintf(log, "p%i.name = %s\n", n, p->Name);
    fprintf(log, "p%i.life = %i\n", n, p->Life);
    fprintf(log, "p%i.power = %i\n", n, p->PowerRef ? *p->PowerRef : p->Power);
  }
  fputs("\n", log);
  fclose(log);
}
