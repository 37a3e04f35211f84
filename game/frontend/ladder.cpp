// The arcade ladder (the roster shuffled into order groups) and the survival
// opponents. Every draw comes from the game generator, so a seeded run
// repeats its ladder.
#include <cstring>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"

namespace {

constexpr int kOrderSpare = 30;  // arcade order entries beyond the roster capacity
constexpr int kPalettes = 12;

uint32_t Draw() { return RandomGenNext(&Game->runtime.gameRandom); }

// The side the computer plays in the arcade modes: the other one.
Team &OpponentTeam() {
  return Game->team[Game->matchSetup.arcadeSide == 2 ? 0 : 1];
}

// Order entries the opponent team's member slots take from pos, up to the first -1.
int CountFrom(const CharList &list, const Team &team, int pos) {
  int n = 0;
  for (int l = 0; l < team.lineupCount && l < 4; l++)
    for (int m = 0; m < team.lineups[l].memberCount && m < 4; m++) {
      if (pos + n >= list.arcadeLength || list.arcadeOrder[pos + n] == -1) return n;
      n++;
    }
  return n;
}

// A computer member's palette: random when [Arcade] "ai.randomcolor" is set,
// else the character's first default, settled among its free palettes.
int MemberPalette(int rosterIndex) {
  const CharInfo &info = Game->charList.roster[rosterIndex];
  const int wanted = Game->config.aiRandomColor ? (int)(Draw() % kPalettes) : info.palDefaults[0] - 1;
  return SelectPalettePick(rosterIndex, wanted);
}

// Gives a member's palette back to its character's free palettes.
void PaletteGiveBack(const TeamMember &member) {
  CharList &list = Game->charList;
  if (member.charIndex < 0 || member.charIndex >= list.count) return;
  if (member.palette < 0 || member.palette >= kPalettes) return;
  list.roster[member.charIndex].freePalMask |= 1 << member.palette;
}

void AssignMember(TeamMember &member, int rosterIndex) {
  PaletteGiveBack(member);
  member.charIndex = rosterIndex;
  member.palette = MemberPalette(rosterIndex);
  member.aiControlled = 1;
}

}  // namespace

void SelectArcadeOrderShuffle(CharList *list, int teamSize, const int32_t table[10]) {
  if (!list || !list->arcadeOrder) return;
  const int n = list->roster ? list->count : 0;
  if (teamSize < 1) teamSize = 1;
  list->arcadeLength = 0;
  list->arcadePos = 0;
  list->arcadeOrder[0] = -1;
  if (n < 1) return;

  std::vector<int> work((size_t)n);
  for (int i = 0; i < n; i++) work[(size_t)i] = i;
  for (int pass = 0; pass < 5; pass++)
    for (int i = 0; i < n; i++) std::swap(work[(size_t)i], work[Draw() % (uint32_t)n]);
  const CharInfo *roster = list->roster;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; i++)
      if (roster[work[(size_t)i]].order > roster[work[(size_t)i + 1]].order) {
        std::swap(work[(size_t)i], work[(size_t)i + 1]);
        swapped = true;
      }
  }

  // Room for the entries and the terminator.
  const int room = list->capacity + kOrderSpare - 1;
  int32_t *order = list->arcadeOrder;
  int length = 0;
  size_t cursor = 0;
  for (int g = 0; g < 10 && length < room; g++) {
    while (cursor < work.size() && roster[work[cursor]].order < g) cursor++;
    if (cursor >= work.size()) break;
    const int64_t wanted = (int64_t)(table[g] < 0 ? 0 : table[g]) * teamSize;
    const int start = length;
    int taken = 0;
    while (cursor < work.size() && roster[work[cursor]].order == g && taken < wanted && length < room) {
      order[length++] = work[cursor++];
      taken++;
    }
    const int drawn = taken;  // repeats come from these
    if (drawn > 0)
      while (taken % teamSize != 0 && length < room) {
        order[length++] = order[start + (int)(Draw() % (uint32_t)drawn)];
        taken++;
      }
    if (cursor >= work.size()) break;
  }
  order[length] = -1;
  list->arcadeLength = length;
}

void SelectArcadeOrderBuild() {
  if (!Game || !Game->matchSetup.arcadeSide) return;
  CharList &list = Game->charList;
  const Team &team = OpponentTeam();
  const bool teams = team.lineups[0].teamMode != kTeamSingle || team.lineupCount > 1;
  SelectArcadeOrderShuffle(&list, team.totalMembers, teams ? list.teamMaxMatches : list.arcadeMaxMatches);
}

int SelectArcadeNextOpponents() {
  if (!Game || !Game->charList.arcadeOrder) return -1;
  const CharList &list = Game->charList;
  Team &team = OpponentTeam();
  int p = list.arcadePos;
  int last = -1;
  for (int l = 0; l < team.lineupCount && l < 4; l++)
    for (int m = 0; m < team.lineups[l].memberCount && m < 4; m++) {
      if (p < 0 || p >= list.arcadeLength) continue;
      const int index = list.arcadeOrder[p];
      if (index < 0 || index >= list.count) continue;
      AssignMember(team.lineups[l].members[m], index);
      last = index;
      p++;
    }
  return last;
}

int SelectArcadeNextCount() {
  if (!Game || !Game->charList.arcadeOrder) return 0;
  return CountFrom(Game->charList, OpponentTeam(), Game->charList.arcadePos);
}

int SelectArcadeUpcoming(int32_t *out, int skip) {
  if (!Game || !out || !Game->charList.arcadeOrder) return 0;
  const CharList &list = Game->charList;
  const Team &team = OpponentTeam();
  int pos = list.arcadePos;
  if (pos < 0 || pos >= list.arcadeLength) return 0;
  if (skip) pos += CountFrom(list, team, pos);
  if (pos >= list.arcadeLength) return 0;
  const int count = CountFrom(list, team, pos);
  for (int i = 0; i < count && i < kSelectUpcomingMax; i++) out[i] = list.arcadeOrder[pos + i];
  return count < kSelectUpcomingMax ? count : kSelectUpcomingMax;
}

void SelectSurvivalOpponents(Team *team, int side, int firstCall) {
  if (!Game || !team) return;
  const CharList &list = Game->charList;
  int t = team->lineups[0].memberCount;
  t = t < 1 ? 1 : t > 4 ? 4 : t;
  team->lineupCount = 2;
  team->totalMembers = 2 * t;
  team->lineupIndex = 0;
  if (!firstCall) {
    // Only the line-up's members hold palettes: the slots past them are
    // unused records, and a zero-filled one reads as the first roster entry
    // with palette 0, which would free that palette under whoever holds it.
    const TeamLineup &leaving = team->lineups[0];
    for (int m = 0; m < leaving.memberCount && m < 4; m++) PaletteGiveBack(leaving.members[m]);
    team->lineups[0] = team->lineups[1];
    memcpy(team->persist[0], team->persist[1], sizeof team->persist[0]);
    memset(team->persist[1], 0, sizeof team->persist[1]);
  }
  for (int l = firstCall ? 0 : 1; l < 2; l++) {
    TeamLineup &lineup = team->lineups[l];
    for (int m = 0; m < 2; m++) {
      lineup.members[m].charIndex = -1;
      lineup.members[m].palette = -1;
    }
    lineup.teamMode = t != 1 ? kTeamSimul : kTeamSingle;
    lineup.multi = t != 1;
    if (t == 2) lineup.control = 2;
    lineup.memberCount = t;
    for (int m = 0; m < t; m++) {
      TeamMember &member = lineup.members[m];
      member.playerNo = side + 1 + 2 * m;
      member.inputSide = side;
      member.aiControlled = 1;
      // An empty roster draws nobody.
      if (list.count < 1 || !list.roster) {
        member.charIndex = -1;
        member.palette = -1;
        continue;
      }
      member.charIndex = (int)(Draw() % (uint32_t)list.count);
      member.palette = MemberPalette(member.charIndex);
    }
  }
}
