// The round state machine, match start and round resets with two standing
// fixture players and a short round time: timings, results, counting,
// deciding the match, slow motion, the side totals and the victory quote.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/match/match_local.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/match/match_fixture.h"
#include "tests/support/tempdir.h"

namespace {

class Round : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};

  static void SetUpTestSuite() {
    static const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0 && VideoSetMode(1, 320, 240, 16, 0) == 1;
    ASSERT_TRUE(opened) << SDL_GetError();
  }

  void SetUp() override {
    LogResetForTests();
    ASSERT_NO_FATAL_FAILURE(MatchFixtureGame(dir.File("chars/tester")));
    GameVars &g = *Game;
    g.options.time = 3;
    g.fightDef.time.framesPerCount = 2;
    g.fightDef.matchWins = 2;
    g.fightDef.matchMaxDrawGames = 1;
    FightRoundDef &r = g.fightDef.round;
    r.startWaitTime = 5;
    r.introTime = 10;
    r.roundSndTime = 2;
    r.fightSndTime = 1;
    r.ctrlTime = 4;
    r.koSndTime = 8;
    r.slowTime = 60;
    r.overWaitTime = 20;
    r.overHitTime = 10;
    r.overWinTime = 15;
    r.overTime = 40;
    g.stage.coord.scaleX = 1.0f;
    const int starts[4] = {-70, 70, -100, 100}, facings[4] = {1, -1, 1, -1};
    for (int n = 0; n < 4; n++) {
      g.stage.pStartX[n] = starts[n];
      g.stage.pFacing[n] = facings[n];
    }
    for (int n = 0; n < 4; n++) g.cmdLine.aiOverride[n] = g.cmdLine.lifeOverride[n] = g.cmdLine.powerOverride[n] = -1;
    for (int side = 0; side < 2; side++) g.activeLineup[side] = g.team[side].lineups[0];
    MatchStart();
    ASSERT_NE(P(1), nullptr) << Game->errorText;
    ASSERT_NE(P(2), nullptr) << Game->errorText;
    g.match.controlEnabled = g.match.hitsEnabled = 1;
  }

  void TearDown() override { MatchFixtureEndMatch(); }

  static Player *P(int n) { return Game->players.players[n]; }
  static MatchState &M() { return Game->match; }
  // Ticks until the state machine reaches state (or the limit); the ticks run.
  static int TicksUntil(int state, int limit = 2000) {
    int n = 0;
    while (M().roundState != state && n < limit) {
      RoundStateTick();
      n++;
    }
    return n;
  }
  // Ticks until a round ends (RoundStateTick gives 1); the ticks run.
  static int TicksUntilRoundEnds(const std::function<void()> &everyTick = nullptr, int limit = 5000) {
    for (int n = 1; n <= limit; n++) {
      if (everyTick) everyTick();
      if (RoundStateTick()) return n;
    }
    return -1;
  }
  // The player out of the round as the state tick's knock-out leaves it.
  static void KnockOut(Player *p) {
    PlayerSetLife(p, 0);
    p->Alive = 0;
  }
  // Into the fight, past the tick at which the players get control.
  static void IntoFight() {
    TicksUntil(kRoundFight);
    while (M().roundStateTimer <= Game->fightDef.round.ctrlTime) RoundStateTick();
  }
};

TEST_F(Round, StatesRunInOrderAndTimeRunsOutAtTheRoundTime) {
  const FightRoundDef &r = Game->fightDef.round;
  EXPECT_EQ(M().timeLeft, (3 + 1) * 2 - 1);
  EXPECT_EQ(M().roundEndTime, r.overTime);
  EXPECT_EQ(P(1)->StateNo, 5900);
  EXPECT_EQ(P(1)->PosX, -70.0f);
  EXPECT_EQ(P(2)->Facing, -1);
  // Pre-intro until the timer reaches start.waittime, then intro.time ticks.
  EXPECT_EQ(TicksUntil(kRoundIntro), r.startWaitTime + 1);
  EXPECT_EQ(PalGlobal->current.mulR, 256);
  EXPECT_EQ(TicksUntil(kRoundFight), r.introTime);
  EXPECT_EQ(M().roundStateTimer, 1);
  // From ctrl.time the clock runs down; the tick it reaches 0 ends the fight.
  while (M().roundStateTimer < r.ctrlTime) RoundStateTick();
  EXPECT_EQ(P(1)->Ctrl, 0);
  const int fightTicks = TicksUntil(kRoundOver);
  EXPECT_EQ(fightTicks, 7);
  EXPECT_EQ(P(1)->Ctrl, 1);
  EXPECT_EQ(P(2)->Ctrl, 1);
  EXPECT_EQ(M().timeLeft, 0);
  EXPECT_EQ(M().roundResult, kRoundResultTimeOver);
  EXPECT_EQ(M().slowStep, 0) << "no slow motion on time over";
  // Equal scores: a draw with the time-over icon on both sides.
  EXPECT_EQ(M().roundWinner, 0);
  EXPECT_EQ(M().winIconKind[0][0], kWinIconTimeOver);
  EXPECT_EQ(M().winIconKind[1][0], kWinIconTimeOver);
  // Neither side lost life, so both icons carry the perfect mark.
  EXPECT_EQ(M().winIconPerfect[0][0], kWinIconPerfect);
  EXPECT_EQ(M().winIconPerfect[1][0], kWinIconPerfect);
  // Everyone stands idle: the round-over state lasts over.waittime.
  EXPECT_EQ(TicksUntil(kRoundWinPoses), r.overWaitTime);
  EXPECT_EQ(P(1)->Ctrl, 0);
  // The poses at over.wintime, then the round ends at over.time.
  TicksUntil(-1, r.overWinTime + 1);
  EXPECT_EQ(P(1)->StateNo, 175);
  EXPECT_EQ(M().draws, 1);
  EXPECT_EQ(M().wins[0], 0);
  const int roundNo = M().roundNo;
  TicksUntilRoundEnds();
  EXPECT_EQ(M().roundNo, roundNo + 1);
  EXPECT_EQ(M().roundState, kRoundPreIntro);
  EXPECT_EQ(M().matchOver, 0);
}

// The pre-intro fade reaches the palettes: each frame that changes the
// screen multipliers rebuilds them, from black at the match start to the
// colours themselves once the fade is over.
TEST_F(Round, PreIntroFadeRebuildsThePalettes) {
  PalColour colour[1] = {{200, 120, 64, 0}};
  PalRecord pal;
  ASSERT_EQ(PalInit(&pal, 1, colour, 0), 1);
  const auto frame = [&pal] {
    PalGlobalEffectBeginFrame();
    PalRefresh(&pal);
    PalGlobalEffectEndFrame();
  };
  const int plain = PalPack565(200, 120, 64);
  Game->fightDef.round.startWaitTime = 30;
  frame();
  EXPECT_EQ(pal.table[0], 0) << "black at the match start";
  std::vector<int> shown;
  while (M().roundState == kRoundPreIntro) {
    RoundStateTick();
    frame();
    shown.push_back(pal.table[0]);
  }
  ASSERT_EQ(shown.size(), 31u);
  EXPECT_NE(shown[6], 0) << "fading in";
  EXPECT_NE(shown[6], plain);
  EXPECT_EQ(shown.back(), plain);
}

TEST_F(Round, ResultsCountAndDecideTheMatch) {
  struct Case {
    const char *name;
    int arcadeSide;
    int drawsBefore;     // draws already in the match
    int winsBefore[2];
    int koSides;         // bit 0 side 1 knocked out, bit 1 side 2; 0 time over
    int result, roundWinner;
    int wins[2];
    int matchWinner;     // 0: the next round starts
  };
  const std::vector<Case> cases = {
      {"KO of side 2", 0, 0, {0, 0}, 2, kRoundResultKO, 1, {1, 0}, 0},
      {"KO deciding", 0, 0, {1, 0}, 1, kRoundResultKO, 2, {1, 1}, 0},
      {"second KO wins", 0, 0, {0, 1}, 1, kRoundResultKO, 2, {0, 2}, 2},
      {"double KO draws", 0, 0, {0, 0}, 3, kRoundResultDoubleKO, 0, {0, 0}, 0},
      {"draw beyond allowed gives both a win", 0, 1, {0, 0}, 3, kRoundResultDoubleKO, 0, {1, 1}, 0},
      {"both win outside arcade: side 1", 0, 1, {1, 1}, 0, kRoundResultTimeOver, 0, {2, 2}, 1},
      {"both win, human on side 1: side 2", 1, 1, {1, 1}, 0, kRoundResultTimeOver, 0, {2, 2}, 2},
      {"both win, human on side 2: side 1", 2, 1, {1, 1}, 0, kRoundResultTimeOver, 0, {2, 2}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RoundReset();
    GameVars &g = *Game;
    g.matchSetup.arcadeSide = c.arcadeSide;
    M().draws = c.drawsBefore;
    M().wins[0] = c.winsBefore[0];
    M().wins[1] = c.winsBefore[1];
    M().matchOver = M().matchWinner = 0;
    IntoFight();
    for (int side = 0; side < 2; side++)
      if (c.koSides & (1 << side)) KnockOut(P(side + 1));
    TicksUntil(kRoundOver);
    EXPECT_EQ(M().roundResult, c.result);
    EXPECT_EQ(M().roundWinner, c.roundWinner);
    EXPECT_EQ(M().slowStep, c.result == kRoundResultTimeOver ? 0 : 500);
    EXPECT_GT(TicksUntilRoundEnds(), 0);
    EXPECT_EQ(M().matchWinner, c.matchWinner);
    EXPECT_EQ(M().matchOver, c.matchWinner ? 1 : 0);
    if (c.matchWinner) {
      EXPECT_EQ(M().wins[0], c.wins[0]);
      EXPECT_EQ(M().wins[1], c.wins[1]);
    } else {
      EXPECT_EQ(M().wins[0], c.wins[0]);
      EXPECT_EQ(M().wins[1], c.wins[1]);
      EXPECT_EQ(M().roundState, kRoundPreIntro);
    }
  }
}

TEST_F(Round, KOSlowMotionStepsAndItsAbsenceWithNoKOSlow) {
  const int s = Game->fightDef.round.slowTime;
  IntoFight();
  KnockOut(P(2));
  TicksUntil(kRoundOver);
  P(1)->Ctrl = 0;  // not idle: the slow motion runs its course
  EXPECT_EQ(M().slowStep, 500);
  EXPECT_EQ(M().slowTicks, s - 1);
  struct Step {
    int timer, step;
  };
  for (const Step &st : {Step{5, 200}, Step{s * 5 / 10, 100}, Step{s * 7 / 10, 50}, Step{s * 9 / 10, 25}}) {
    while (M().roundStateTimer <= st.timer && M().roundState == kRoundOver) RoundStateTick();
    EXPECT_EQ(M().slowStep, st.step) << "at " << st.timer;
  }

  RoundReset();
  IntoFight();
  KnockOut(P(1));
  M().assertFlags[kMatchAssertNoKOSlow] = 1;
  TicksUntil(kRoundOver);
  EXPECT_EQ(M().roundResult, kRoundResultKO);
  EXPECT_EQ(M().slowStep, 0);
  EXPECT_EQ(M().slowTicks, 0);
}

TEST_F(Round, RoundOverLastsFromOverWaitTimeUpTo900) {
  struct Case {
    const char *name;
    int overWaitTime;
    bool idle;
    int ticks;
  };
  for (const Case &c : {Case{"idle players", 20, true, 20}, Case{"busy players", 20, false, 900},
                        Case{"a longer wait", 1000, false, 1000}}) {
    SCOPED_TRACE(c.name);
    Game->fightDef.round.overWaitTime = c.overWaitTime;
    Game->fightDef.round.overWinTime = 2000;
    RoundReset();
    IntoFight();
    TicksUntil(kRoundOver);
    if (!c.idle) P(1)->Ctrl = 0;
    EXPECT_EQ(TicksUntil(kRoundWinPoses, 3000), c.ticks);
    // From over.waittime + 180 on, hits are off.
    EXPECT_EQ(M().hitsEnabled, 0);
  }
}

TEST_F(Round, RoundNotOverHoldsTheWinPosesUntilTheyAreSkipped) {
  IntoFight();
  KnockOut(P(2));
  TicksUntil(kRoundWinPoses);
  auto hold = [] { M().assertFlags[kMatchAssertRoundNotOver] = 1; };
  for (int n = 0; n < 300; n++) {
    hold();
    ASSERT_EQ(RoundStateTick(), 0) << "tick " << n;
  }
  EXPECT_EQ(M().roundState, kRoundWinPoses);
  EXPECT_EQ(M().wins[0], 1);
  EXPECT_EQ(P(1)->StateNo, 180);
  EXPECT_EQ(P(2)->StateNo, 0) << "a knocked-out loser takes no pose";
  M().winPoseSkipped = 1;
  EXPECT_GT(TicksUntilRoundEnds(hold, 100), 0);
}

TEST_F(Round, AMemberWithoutLifeMaxScoresNothing) {
  // A life of 0 from the command line leaves LifeMax 0: the member is alive
  // until its state tick knocks it out, but its score is 0, so a time over
  // goes to the other side.
  Game->cmdLine.lifeOverride[0] = 0;
  RoundReset();
  EXPECT_EQ(P(1)->LifeMax, 0);
  IntoFight();
  TicksUntil(kRoundOver);
  EXPECT_EQ(M().roundResult, kRoundResultTimeOver);
  EXPECT_EQ(M().roundWinner, 2);
}

// The "noko" assertion holds the players in the round, but not past its
// time: the round ends on the tick the time runs out, a player held at 0
// life standing in it, and the time-over icon goes to the side ahead.
TEST_F(Round, ATimeOverEndsTheRoundWhileNoKOIsAsserted) {
  struct Case {
    const char *name;
    bool p2AtZero;  // player 2 held at 0 life
    int winner;
  };
  for (const Case &c : {Case{"both at full life: a draw", false, 0}, Case{"one held at 0 life", true, 1}}) {
    SCOPED_TRACE(c.name);
    for (auto &side : M().winIconKind)
      for (int32_t &k : side) k = -1;
    RoundReset();
    IntoFight();
    if (c.p2AtZero) PlayerSetLife(P(2), 0);
    const int timeLeft = M().timeLeft;
    int ticks = 0;
    while (M().roundState == kRoundFight && ticks < 1000) {
      M().assertFlags[kMatchAssertNoKO] = 1;
      RoundStateTick();
      ticks++;
    }
    EXPECT_EQ(ticks, timeLeft) << "the round is over on the tick the time reaches 0";
    EXPECT_EQ(M().roundState, kRoundOver);
    EXPECT_EQ(M().roundResult, kRoundResultTimeOver);
    EXPECT_EQ(M().roundWinner, c.winner);
    EXPECT_EQ(M().winIconKind[0][0], c.winner != 2 ? kWinIconTimeOver : -1);
    EXPECT_EQ(M().winIconKind[1][0], c.winner != 1 ? kWinIconTimeOver : -1);
    EXPECT_EQ(M().slowStep, 0);
    auto noKO = [] { M().assertFlags[kMatchAssertNoKO] = 1; };
    EXPECT_GT(TicksUntilRoundEnds(noKO), 0) << "the round ends";
  }
}

TEST_F(Round, RoundTimeAndLifeFromTheOptions) {
  struct Case {
    const char *name;
    int time, matchType, life;
    int32_t timeLeft;
    float lifeScale;
    int lifeMax;
  };
  const int dataLife = P(1)->Const[kConstDataLife].i;
  const std::vector<Case> cases = {
      {"infinite time", -1, kMatchNormal, 100, -1, 1.0f, dataLife},
      {"training", 3, kMatchTraining, 100, -1, 1.0f, dataLife},
      {"absurd time clamps", 2000000000, kMatchNormal, 100, INT32_MAX, 1.0f, dataLife},
      {"half life, scaled", 3, kMatchNormal, 50, 7, 0.5f, (int)(dataLife * 0.5 * 50 / 100 + 0.5)},
      {"absurd life", 3, kMatchNormal, 2000000000, 7, 1.0f, INT32_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Game->options.time = c.time;
    Game->options.life = c.life;
    Game->matchSetup.matchType = c.matchType;
    Game->team[0].lifeScale = c.lifeScale;
    RoundReset();
    EXPECT_EQ(M().timeLeft, c.timeLeft);
    EXPECT_EQ(P(1)->LifeMax, c.lifeMax);
    if (c.timeLeft == -1) {
      IntoFight();
      for (int n = 0; n < 20; n++) RoundStateTick();
      EXPECT_EQ(M().timeLeft, -1);
      EXPECT_EQ(M().roundState, kRoundFight);
    }
  }
}

TEST_F(Round, SideTotalsBalanceUnevenTurnsAndSurvivalMatches) {
  struct Case {
    const char *name;
    int lineups[2], members[2];
    int survivalSide, quickVersus;
    float lifeScale[2];
    int winsNeeded[2], drawsAllowed[2], recoverBase[2];
    float recoverScale[2];
  };
  const std::vector<Case> cases = {
      {"one against two", {1, 1}, {1, 2}, 0, 0, {1.0f, 0.5f}, {2, 2}, {1, 1}, {0, 0}, {0, 0}},
      {"quick versus keeps full life", {1, 1}, {1, 2}, 0, 1, {1.0f, 1.0f}, {2, 2}, {1, 1}, {0, 0}, {0, 0}},
      {"turns of three against one", {3, 1}, {1, 1}, 0, 0, {1.0f / 1.5f, 1.0f}, {2, 3}, {0, 0}, {125, 125},
       {275.0f, 275.0f}},
      {"survival with four line-ups", {4, 1}, {1, 1}, 1, 0, {0.7f, 1.0f}, {999999, 4}, {0, 0}, {31, 125},
       {275.0f / 3.5f, 275.0f}},
      {"survival alone", {1, 1}, {1, 1}, 1, 0, {1.0f, 1.0f}, {999999, 1}, {1, 1}, {0, 0}, {0, 0}},
      {"an empty side skips the balance", {1, 1}, {0, 2}, 0, 0, {1.0f, 1.0f}, {2, 2}, {1, 1}, {0, 0}, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GameVars &g = *Game;
    for (int side = 0; side < 2; side++) {
      g.team[side].lineupCount = c.lineups[side];
      for (TeamLineup &l : g.team[side].lineups) l.memberCount = c.members[side];
    }
    g.matchSetup.survivalSide = c.survivalSide;
    g.debug.quickVersus = c.quickVersus;
    MatchSideTotalsSet();
    for (int side = 0; side < 2; side++) {
      const Team &t = g.team[side];
      EXPECT_FLOAT_EQ(t.lifeScale, c.lifeScale[side]) << side;
      EXPECT_EQ(t.winsNeeded, c.winsNeeded[side]) << side;
      EXPECT_EQ(t.drawsAllowed, c.drawsAllowed[side]) << side;
      EXPECT_EQ(t.recoverBase, c.recoverBase[side]) << side;
      EXPECT_FLOAT_EQ(t.recoverScale, c.recoverScale[side]) << side;
    }
  }
}

TEST_F(Round, WinnerLifeRecoveryInTurnsMatches) {
  GameVars &g = *Game;
  g.team[0].recoverBase = 125;
  g.team[0].recoverScale = 275.0f;
  g.team[0].recoverWeight = 0.6f;
  g.team[1].lifeFraction = 0.5f;
  g.fightDef.time.framesPerCount = 60;
  M().fightTicks = 600;  // ten counts: 90 % of the scale
  EXPECT_EQ(RoundWinnerLifeRecovery(0), (int)((0.4f + 0.5f * 0.6f) * 275.0f * 0.9f + 125.0f));
  M().fightTicks = 60 * 200;  // past 100 counts nothing but the base
  EXPECT_EQ(RoundWinnerLifeRecovery(0), 125);
  EXPECT_EQ(RoundWinnerLifeRecovery(1), 0) << "outside turns nothing comes back";
}

TEST_F(Round, VictoryQuoteFallsBackToARandomNonEmptyQuote) {
  GameVars &g = *Game;
  CharDef *def = CharCacheAcquire(0);
  ASSERT_NE(def, nullptr);
  for (int i = 0; i < kCharQuoteMax; i++) {
    free(def->Quotes[i]);
    def->Quotes[i] = nullptr;
  }
  def->Quotes[5] = strdup("five");
  def->Quotes[7] = strdup("");
  def->Quotes[50] = strdup("fifty");
  def->QuoteCount = 2;
  struct Case {
    const char *name;
    int stored;
    const char *quote;  // null: either non-empty quote
  };
  for (const Case &c : {Case{"index 100", 100, nullptr}, Case{"none chosen", -1, nullptr},
                        Case{"an empty quote", 7, nullptr}, Case{"a chosen quote", 50, "fifty"}}) {
    SCOPED_TRACE(c.name);
    g.victoryQuote[0] = 0;
    M().matchOver = 1;
    M().matchWinner = 1;
    M().matchWinnerLineup = 0;
    g.team[0].quoteIndex[0][0] = c.stored;
    MatchPickVictoryQuote();
    const std::string quote = g.victoryQuote;
    if (c.quote) {
      EXPECT_EQ(quote, c.quote);
    } else {
      EXPECT_TRUE(quote == "five" || quote == "fifty") << quote;
    }
  }
  CharCacheRelease(0);
}

// The match unload stamps the human arcade side's characters as many releases
// ahead as both sides had members, so a character loaded next evicts the
// opponent's and the player's own stays cached.
TEST_F(Round, MatchUnloadKeepsTheHumanArcadeSidesCharacterCached) {
  GameVars &g = *Game;
  CharList &list = g.charList;
  // Side 2 and a later opponent each on an entry of their own (the same files).
  for (int i = 1; i <= 2; i++) {
    list.roster[i] = list.roster[0];
    list.roster[i].useCount = 0;
    list.roster[i].lastUse = 0;
    list.roster[i].def = nullptr;
  }
  list.count = 3;
  g.team[1].lineups[0].members[0].charIndex = 1;
  PlayerLoadSide(1);
  ASSERT_NE(P(2), nullptr) << g.errorText;
  g.team[0].totalMembers = g.team[1].totalMembers = 1;
  g.matchSetup.arcadeSide = 1;
  g.config.playerCache = 2;
  const int clock = CharCacheClock;
  MatchUnload();
  EXPECT_EQ(list.roster[0].lastUse, clock + 2) << "the human side: the clock and both sides' two members";
  EXPECT_EQ(list.roster[1].lastUse, clock + 1) << "the computer side: the clock alone";
  ASSERT_NE(CharCacheAcquire(2), nullptr) << g.errorText;
  EXPECT_NE(list.roster[0].def, nullptr) << "the player's character stays cached";
  EXPECT_EQ(list.roster[1].def, nullptr) << "the opponent's is evicted";
  CharCacheRelease(2);
  g.matchSetup.arcadeSide = 0;
}

// Player 2 holds player 1 in a throw that never lets go (bind time -1) and
// has bound it for a tick; a side then leaves in the middle of the hold.
void HoldPlayerOne(Player *holder, Player *held) {
  TargetEntry hold{};
  hold.Target = held;
  hold.BindTime = -1;
  hold.BindX = 30;
  ASSERT_GE(TableAdd(holder->Targets, &hold, held->PlayerNo, 0), 0);
  held->MoveType = kMoveTypeHit;
  StatePlayerTick(holder);
  const TargetEntry *entry = PlayerTargetFind(holder->Targets, held);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->LastBindTime, -1);
  ASSERT_EQ(held->GetHit.BoundBy, holder);
  holder->P2 = holder->LastP2 = held;
  holder->GetHit.LastAttacker = held;
}

TEST_F(Round, AMatchUnloadedDuringAHoldNeverReachesTheFreedPlayer) {
  IntoFight();
  ASSERT_NO_FATAL_FAILURE(HoldPlayerOne(P(2), P(1)));
  // Player 1 goes first; player 2's release of its targets then finds none.
  ASSERT_EQ(PlayerRemoveSide(0), 1);
  EXPECT_EQ(P(2)->Targets->count, 0);
  EXPECT_EQ(P(2)->P2, nullptr);
  EXPECT_EQ(P(2)->GetHit.LastAttacker, nullptr);
  MatchUnload();
  EXPECT_EQ(Game->players.players, nullptr);
}

TEST_F(Round, ASideReloadedDuringAHoldLeavesTheHolderNothingOfTheOldPlayer) {
  IntoFight();
  ASSERT_NO_FATAL_FAILURE(HoldPlayerOne(P(2), P(1)));
  // The next opponent of side 1 in an arcade ladder, the same path the
  // other way round: player 1 is made anew.
  PlayerLoadSide(0);
  ASSERT_NE(P(1), nullptr) << Game->errorText;
  EXPECT_EQ(P(2)->Targets->count, 0);
  EXPECT_EQ(P(2)->P2, nullptr);
  for (int i = 0; i < 5; i++) {
    StatePlayerTick(P(2));
    StatePlayerTick(P(1));
  }
  EXPECT_EQ(P(1)->GetHit.BoundBy, nullptr) << "the new player is held by nobody";
}

}  // namespace

namespace {

// The pre-caching lines of the on-screen debug text, one per line.
std::string PrecacheLines() {
  std::string text;
  if (const Clipboard *ring = Game->debugText)
    for (int i = 0; i < ring->lineCount; i++)
      if (std::strstr(ring->lines[i], "pre-caching")) text += std::string(ring->lines[i]) + "\n";
  return text;
}

}  // namespace

TEST_F(Round, OverHitTimePreCachesTheLosersNextLineupOnce) {
  GameVars &g = *Game;
  static std::mutex precacheMutex;
  g.precache.mutex = &precacheMutex;
  for (Team &team : g.team) {
    team.lineups[1] = team.lineups[0];
    team.lineupCount = 2;
  }
  for (int enabled : {0, 1}) {
    SCOPED_TRACE(enabled);
    g.precache.enabled = enabled;
    ClipboardPrint(g.debugText, "%s", "");
    RoundReset();
    IntoFight();
    KnockOut(P(2));
    TicksUntil(kRoundOver);
    // Up to the tick before over.hittime nothing is asked; then only the
    // losing side's next line-up, once.
    while (M().roundStateTimer < g.fightDef.round.overHitTime - 1) RoundStateTick();
    EXPECT_EQ(PrecacheLines(), "");
    for (int n = 0; n < 5; n++) RoundStateTick();
    EXPECT_EQ(PrecacheLines(), enabled ? "start pre-caching team 2 next 1\n" : "");
  }
  PrecacheWait();  // the worker may have started on the queued line-up
  g.precache.enabled = 0;
  g.precache.mutex = nullptr;
}

TEST_F(Round, AnAskedIntroSkipWaitsForTheBarsThenStartsTheFight) {
  GameVars &g = *Game;
  EngineRuntime &rt = g.runtime;
  TicksUntil(kRoundIntro);
  P(1)->StateNo = P(2)->StateNo = 190;
  P(1)->PosX = 5.0f;
  M().introSkip = 1;
  rt.skipBars = 1;  // still closing
  rt.skipBarsSpeed = 20;
  RoundStateTick();
  EXPECT_EQ(M().roundState, kRoundIntro);
  EXPECT_EQ(M().introSkip, 1);
  rt.skipBars = 0;
  RoundStateTick();
  EXPECT_EQ(M().introSkip, 0);
  EXPECT_EQ(M().roundState, kRoundFight);
  EXPECT_EQ(M().roundStateTimer, 0) << "the fight starts at its first tick";
  EXPECT_EQ(rt.skipBars, 1);
  EXPECT_EQ(rt.skipBarsHeight, ScreenTargetHeight / 2);
  EXPECT_EQ(rt.skipBarsSpeed, -20);
  EXPECT_EQ(PalGlobal->current.mulR, 256);
  for (int n = 1; n <= 2; n++) {
    EXPECT_EQ(P(n)->StateNo, 0);
    EXPECT_EQ(P(n)->PrevStateNo, 190);
  }
  EXPECT_EQ(P(1)->PosX, (float)g.stage.pStartX[0]) << "the players are placed again";
}

TEST_F(Round, AttractFightFadesOutAndEndsAtItsEndTime) {
  GameVars &g = *Game;
  MatchState &m = M();
  m.demo.fightEndTime = 300;
  m.demo.introWaitCycles = 1;
  g.introPlayed = 1;
  struct Case {
    int roundState, ticks, cycles;
    int ended, mul, ticksAfter, cyclesAfter, introPlayed;
  } cases[] = {
      {kRoundIntro, 299, 0, 0, -1, 299, 0, 1},     // only state 2 counts
      {kRoundFight, 179, 0, 0, -1, 180, 0, 1},     // before the fade
      {kRoundFight, 180, 0, 0, 256, 181, 0, 1},    // the fade starts
      {kRoundFight, 240, 0, 0, 128, 241, 0, 1},
      {kRoundFight, 300, 0, 1, 0, 301, 1, 1},      // the end: one more cycle
      {kRoundFight, 300, 1, 1, 0, 301, 0, 0},      // cycles used up: the intro plays again
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ticks);
    m.roundState = c.roundState;
    m.demoFightTicks = c.ticks;
    m.demoCycles = c.cycles;
    g.endGameLoop = 0;
    PalGlobalEffectSetMul(77, 77, 77);
    EXPECT_EQ(MatchAttractTimeout(), c.ended);
    EXPECT_EQ(g.endGameLoop, c.ended);
    EXPECT_EQ(PalGlobal->current.mulR, c.mul < 0 ? 77 : c.mul);
    EXPECT_EQ(m.demoFightTicks, c.ticksAfter);
    EXPECT_EQ(m.demoCycles, c.cyclesAfter);
    EXPECT_EQ(g.introPlayed, c.introPlayed);
    g.introPlayed = 1;
  }
}
