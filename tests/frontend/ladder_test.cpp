// The arcade ladder and the survival opponents: invariants of seeded
// shuffles, the worked examples, an empty ladder, the upcoming opponents at
// its end, and a later survival draw moving line-up 1 to 0 and handing back
// only the palettes its leaving members held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "tests/support/charwrite.h"

namespace {

// A roster of characters with the given order groups (no files: the ladder
// only reads the entries).
struct LadderScope {
  explicit LadderScope(const std::vector<int> &groups, uint32_t seed = 1) {
    EXPECT_TRUE(CharFixtureGameStart());
    CharList &list = Game->charList;
    list.capacity = (int)groups.size() < 8 ? 8 : (int)groups.size();
    list.roster = (CharInfo *)calloc((size_t)list.capacity, sizeof(CharInfo));
    list.arcadeOrder = (int32_t *)calloc((size_t)list.capacity + 30, sizeof(int32_t));
    list.count = (int)groups.size();
    for (int i = 0; i < list.count; i++) {
      list.roster[i].order = groups[(size_t)i];
      for (int p = 0; p < 4; p++) list.roster[i].palDefaults[p] = p + 1;
    }
    RandomGenSeed(&Game->runtime.gameRandom, seed);
  }
  ~LadderScope() {
    free(Game->charList.roster);
    free(Game->charList.arcadeOrder);
    CharFixtureGameEnd();
  }
  LadderScope(const LadderScope &) = delete;
  LadderScope &operator=(const LadderScope &) = delete;

  std::vector<int> Order() const {
    const CharList &list = Game->charList;
    return std::vector<int>(list.arcadeOrder, list.arcadeOrder + list.arcadeLength);
  }
  int Group(int index) const { return Game->charList.roster[index].order; }
  // The opponent side (side 2 against arcade side 1) with lineups x members.
  void Opponents(int lineups, int members) {
    Game->matchSetup.arcadeSide = 1;
    Team &team = Game->team[1];
    team.lineupCount = lineups;
    team.totalMembers = lineups * members;
    for (int l = 0; l < lineups; l++) {
      team.lineups[l].memberCount = members;
      team.lineups[l].teamMode = members > 1 ? kTeamSimul : kTeamSingle;
      for (int m = 0; m < members; m++) team.lineups[l].members[m] = TeamMember{2 + 2 * m, -1, -1, 1, 0};
    }
  }
};

TEST(ArcadeLadder, SeededShufflesKeepTheirInvariants) {
  const std::vector<int> groups = {0, 0, 0, -1, 1, 1, 2, 0, 1, 3, -1, 2, 0, 0, 9, 5, 5, 5};
  const int32_t table[10] = {3, 1, 2, 0, 1, 2, 0, 0, 0, 4};
  for (int teamSize : {1, 2, 3}) {
    for (uint32_t seed = 1; seed <= 200; seed++) {
      SCOPED_TRACE(testing::Message() << "team size " << teamSize << ", seed " << seed);
      LadderScope scope(groups, seed);
      SelectArcadeOrderShuffle(&Game->charList, teamSize, table);
      const std::vector<int> order = scope.Order();
      const CharList &list = Game->charList;
      ASSERT_LE(list.arcadeLength, list.capacity + 29);
      EXPECT_EQ(list.arcadeOrder[list.arcadeLength], -1);
      EXPECT_EQ(list.arcadePos, 0);
      std::vector<int> perGroup(10, 0);
      for (size_t i = 0; i < order.size(); i++) {
        const int g = scope.Group(order[i]);
        ASSERT_GE(g, 0) << "a character of group -1 in the ladder";
        if (i > 0) {
          EXPECT_LE(scope.Group(order[i - 1]), g);
        }
        perGroup[(size_t)g]++;
      }
      for (int g = 0; g < 10; g++) {
        EXPECT_EQ(perGroup[(size_t)g] % teamSize, 0) << "group " << g;
        // Repeats complete a team, so a group may take up to one team more than the table's.
        EXPECT_LE(perGroup[(size_t)g], ((table[g] * teamSize + teamSize - 1) / teamSize) * teamSize) << g;
        if (table[g] == 0) {
          EXPECT_EQ(perGroup[(size_t)g], 0);
        }
      }
    }
  }
}

TEST(ArcadeLadder, TheWorkedExamples) {
  const int32_t table[10] = {6, 1, 1};
  {  // Single opponents: up to six of group 1, one of group 2, one of group 3.
    LadderScope scope({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3});
    SelectArcadeOrderShuffle(&Game->charList, 1, table);
    const std::vector<int> order = scope.Order();
    ASSERT_EQ(order.size(), 8u);
    for (int i = 0; i < 6; i++) EXPECT_EQ(scope.Group(order[(size_t)i]), 0);
    EXPECT_EQ(scope.Group(order[6]), 1);
    EXPECT_EQ(scope.Group(order[7]), 2);
  }
  {  // Teams of two: twelve of group 1.
    std::vector<int> groups(14, 0);
    LadderScope scope(groups);
    SelectArcadeOrderShuffle(&Game->charList, 2, table);
    EXPECT_EQ(scope.Order().size(), 12u);
  }
  {  // Three of a group for a team of two: four entries, the last a repeat.
    LadderScope scope({1, 1, 1});
    const int32_t t[10] = {0, 5};
    SelectArcadeOrderShuffle(&Game->charList, 2, t);
    const std::vector<int> order = scope.Order();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_NE(order[0], order[1]);
    EXPECT_NE(order[1], order[2]);
    EXPECT_TRUE(order[3] == order[0] || order[3] == order[1] || order[3] == order[2]);
  }
  {  // Two of group 1 with room for five: both, then group 2.
    LadderScope scope({0, 1, 0});
    const int32_t t[10] = {5, 1};
    SelectArcadeOrderShuffle(&Game->charList, 1, t);
    const std::vector<int> order = scope.Order();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], 1);
  }
}

TEST(ArcadeLadder, EmptyLaddersAndTeamSizesBelowOne) {
  const int32_t table[10] = {6, 1, 1};
  {
    LadderScope scope({-1, -1, -1});
    SelectArcadeOrderShuffle(&Game->charList, 1, table);
    EXPECT_EQ(Game->charList.arcadeLength, 0);
    EXPECT_EQ(Game->charList.arcadeOrder[0], -1);
  }
  {
    LadderScope scope({});
    SelectArcadeOrderShuffle(&Game->charList, 0, table);
    EXPECT_EQ(Game->charList.arcadeLength, 0);
    scope.Opponents(1, 1);
    int32_t out[kSelectUpcomingMax];
    EXPECT_EQ(SelectArcadeUpcoming(out, 0), 0);
    EXPECT_EQ(SelectArcadeNextOpponents(), -1);
    Team team{};
    team.lineups[0].memberCount = 0;
    SelectSurvivalOpponents(&team, 1, 1);  // draws nobody
    EXPECT_EQ(team.lineups[0].memberCount, 1);
    EXPECT_EQ(team.lineups[0].members[0].charIndex, -1);
  }
  {
    LadderScope scope({0, 0});
    SelectArcadeOrderShuffle(&Game->charList, -3, table);
    EXPECT_EQ(Game->charList.arcadeLength, 2);
  }
}

TEST(ArcadeLadder, NextOpponentsCountAndUpcoming) {
  LadderScope scope({0, 0, 0, 0, 0});
  scope.Opponents(1, 2);
  Game->charList.teamMaxMatches[0] = 2;  // a simul line-up reads the team table
  SelectArcadeOrderBuild();
  const std::vector<int> order = scope.Order();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(SelectArcadeNextCount(), 2);
  EXPECT_EQ(SelectArcadeNextOpponents(), order[1]);
  const TeamLineup &l = Game->team[1].lineups[0];
  EXPECT_EQ(l.members[0].charIndex, order[0]);
  EXPECT_EQ(l.members[1].aiControlled, 1);
  EXPECT_EQ(l.members[0].palette, 0);  // the first default palette
  int32_t out[kSelectUpcomingMax];
  ASSERT_EQ(SelectArcadeUpcoming(out, 1), 2);
  EXPECT_EQ(out[0], order[2]);
  Game->charList.arcadePos = 2;
  EXPECT_EQ(SelectArcadeUpcoming(out, 1), 0);
  Game->charList.arcadePos = 4;
  EXPECT_EQ(SelectArcadeUpcoming(out, 0), 0);
  EXPECT_EQ(SelectArcadeNextCount(), 0);
}

TEST(SurvivalOpponents, ALaterDrawMovesLineupOneToZero) {
  LadderScope scope({0, 0, 0, 0, 0, 0});
  Team &team = Game->team[1];
  team.lineups[0].memberCount = 2;
  SelectSurvivalOpponents(&team, 1, 1);
  EXPECT_EQ(team.lineupCount, 2);
  EXPECT_EQ(team.totalMembers, 4);
  for (int l = 0; l < 2; l++) {
    EXPECT_EQ(team.lineups[l].teamMode, kTeamSimul);
    EXPECT_EQ(team.lineups[l].control, 2);
    for (int m = 0; m < 2; m++) {
      const TeamMember &member = team.lineups[l].members[m];
      EXPECT_EQ(member.playerNo, 2 + 2 * m);
      EXPECT_EQ(member.inputSide, 1);
      EXPECT_GE(member.charIndex, 0);
      EXPECT_LT(member.charIndex, 6);
      EXPECT_EQ(member.aiControlled, 1);
    }
  }
  const TeamLineup next = team.lineups[1];
  team.persist[1][0].intVars[3] = 77;
  team.persist[1][1].floatVars[2] = 1.5f;
  SelectSurvivalOpponents(&team, 1, 0);
  for (int m = 0; m < 2; m++) EXPECT_EQ(team.lineups[0].members[m].charIndex, next.members[m].charIndex);
  EXPECT_EQ(team.persist[0][0].intVars[3], 77);
  EXPECT_EQ(team.persist[0][1].floatVars[2], 1.5f);
  EXPECT_EQ(team.persist[1][0].intVars[3], 0);
  EXPECT_EQ(team.persist[1][1].floatVars[2], 0.0f);
}

// Every draw leaves each character's free palettes exactly those that no
// member holds: the human's, the running opponents' and the waiting ones'.
// The opponent line-ups have one member; their unused slots are zero-filled
// records, which must not give back palette 0 of roster entry 0 (held here
// by the human side).
TEST(SurvivalOpponents, FreePalettesAreThoseNobodyHolds) {
  LadderScope scope({0, 0}, 7);
  CharList &list = Game->charList;
  for (int i = 0; i < list.count; i++) list.roster[i].palMask = list.roster[i].freePalMask = 0xf;
  TeamMember &human = Game->team[0].lineups[0].members[0];
  human = TeamMember{1, 0, SelectPalettePick(0, 0), 0, 0};
  Game->team[0].lineups[0].memberCount = 1;
  Game->team[0].lineupCount = 1;
  Team &team = Game->team[1];
  team.lineups[0].memberCount = 1;
  for (int draw = 0; draw < 8; draw++) {
    SCOPED_TRACE(draw);
    SelectSurvivalOpponents(&team, 1, draw == 0);
    int held[2] = {0, 0};
    held[human.charIndex] |= 1 << human.palette;
    for (int l = 0; l < 2; l++) {
      const TeamMember &m = team.lineups[l].members[0];
      ASSERT_EQ(held[m.charIndex] & (1 << m.palette), 0) << "two members hold one palette";
      held[m.charIndex] |= 1 << m.palette;
    }
    for (int i = 0; i < 2; i++) EXPECT_EQ(list.roster[i].freePalMask, 0xf & ~held[i]) << "character " << i;
  }
}

}  // namespace
