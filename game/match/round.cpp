// The round state machine: judging the round, stepping it through its five
// states with their sounds, control, hits, slow motion and poses, counting
// the round and deciding the match; the attract fight's time-out.
#include <algorithm>
#include <mutex>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

constexpr int kStateWinPose = 180;
constexpr int kStateDrawPose = 175;
constexpr int kStateLosePose = 170;
constexpr int kStateOverLimit = 900;    // the round-over state ends by this tick at the latest
constexpr int kHitsOffAfterWait = 180;  // ticks past over.waittime after which hits stop counting

// Gives null for a slot past the root range, an empty slot, an inactive player or a helper, so
// callers can loop over the root slots with one null test.
Player *ActiveRoot(int n) {
  Player *p = n <= kPlayerRootSlots ? PlayerAt(n) : nullptr;
  return p && p->Active && !p->IsHelper ? p : nullptr;
}

bool Asserted(int flag) { return Game->match.assertFlags[flag] != 0; }

// Through the setter, so the frame's commit test sees the change and the
// palettes are rebuilt with it.
void ScreenMultipliers(int value) { PalGlobalEffectSetMul(value, value, value); }

void PlayFightSound(const SndPair &pair) { SndPlayIfEnabled(Game->fightDef.sounds, pair.group, pair.number); }

void PlayResultSound() {
  const FightRoundDef &r = Game->fightDef.round;
  switch (Game->match.roundResult) {
    case kRoundResultKO: PlayFightSound(r.koSnd); break;
    case kRoundResultDoubleKO: PlayFightSound(r.dkoSnd); break;
    case kRoundResultTimeOver: PlayFightSound(r.toSnd); break;
    default: break;
  }
}

// A member's part of its side's score: life in thousandths of LifeMax, plus
// one while alive; a member without a positive LifeMax scores 0. Alive is the
// knock-out's flag, not the life: a player the "noko" assertion holds at 0
// life is still alive.
int MemberScore(const Player *p) {
  // Testing LifeMax here also keeps the division below from dividing by zero.
  if (!p || p->LifeMax <= 0) return 0;
  // The product is taken in 64 bits so a large life cannot overflow. A living player with 750 of
  // 1000 life scores 751; one alive at 0 life scores 1 and so still beats a knocked-out one at 0.
  return (int)((int64_t)p->Life * 1000 / p->LifeMax) + (p->Alive ? 1 : 0);
}

struct SideJudgement {
  bool hasActiveRoot;
  bool out;
  double score;
};

// Takes a zero-based side, while TeamSide and roundWinner count from 1. Whether the side is
// present comes from the root slots; whether it still stands, and its score, come from the active
// lineup.
SideJudgement JudgeSide(int side) {
  const GameVars &g = *Game;
  SideJudgement j{false, false, 0.0};
  for (int n = 1; n <= kPlayerRootSlots; n++)
    if (const Player *p = ActiveRoot(n); p && p->TeamSide == side + 1) j.hasActiveRoot = true;
  const TeamLineup &lineup = g.activeLineup[side];
  const int members = std::clamp((int)lineup.memberCount, 0, 4);
  // humanBefore makes the lineup order matter: a computer member listed ahead of the first human
  // still keeps the side standing.
  bool standing = false, humanBefore = false;
  int64_t total = 0;
  for (int m = 0; m < members; m++) {
    const Player *p = PlayerAt(lineup.members[m].playerNo);
    total += MemberScore(p);
    if (!p) continue;
    const bool computer = p->AI.AIControlled != 0;
    bool stands = p->Active && !p->IsHelper && p->Alive;
    // A computer partner of a human member does not keep the side in the round.
    if (lineup.multi == 1 && computer && humanBefore && g.options.teamLoseOnKO == 0) stands = false;
    if (!computer) humanBefore = true;
    standing = standing || stands;
  }
  // A side with no active root is not reported as out, so an empty side cannot lose by knock-out.
  j.out = j.hasActiveRoot && !standing;
  // The average lets sides of different sizes be compared. Two members scoring 501 and 0 give
  // 250.5; a listed member whose player is missing adds 0 but still counts in the divisor.
  j.score = members > 0 ? (double)total / members : 0.0;
  return j;
}

void TimeOverIcon(int side) {
  MatchState &m = Game->match;
  // The win has not been added yet, so the current count is the index of the slot that this
  // round's win will fill.
  const int slot = m.wins[side];
  if (slot < 0 || slot >= kWinIconSlots) return;
  m.winIconKind[side][slot] = kWinIconTimeOver;
  m.winIconPerfect[side][slot] = FightSideIsPerfect(side + 1) ? kWinIconPerfect : -1;
}

// Runs each tick, also after the round is over, so a knock-out turns into a double knock-out if
// the other side falls before the round is counted.
void JudgeRound() {
  MatchState &m = Game->match;
  const SideJudgement a = JudgeSide(0), b = JudgeSide(1);
  // With a side absent there is no verdict, and the result and winner keep their earlier values.
  if (!a.hasActiveRoot || !b.hasActiveRoot) return;
  // Knock-outs are tested ahead of the clock, so one that falls on the last tick is not recorded
  // as a time-over.
  if (a.out && b.out) {
    m.roundResult = kRoundResultDoubleKO;
    m.roundWinner = 0;
  } else if (a.out || b.out) {
    m.roundResult = kRoundResultKO;
    m.roundWinner = a.out ? 2 : 1;
  } else if (m.timeLeft == 0) {
    m.roundResult = kRoundResultTimeOver;
    m.roundWinner = a.score > b.score ? 1 : b.score > a.score ? 2 : 0;
    // Icons are set while the round is still being fought; later judgements in the round-over
    // state leave them alone. A draw marks both sides.
    if (m.roundState != kRoundOver) {
      if (m.roundWinner != 2) TimeOverIcon(0);
      if (m.roundWinner != 1) TimeOverIcon(1);
    }
  }
}

void RemoveProjectiles(Player *p) {
  ProjList *list = p->Projectiles;
  if (!list || !list->table) return;
  // The slots are gathered first so that no projectile is removed while the table is being walked.
  std::vector<int> slots;
  for (auto [slot, proj] : TableUsed<Projectile>(list->table)) {
    (void)proj;
    slots.push_back(slot);
  }
  for (int slot : slots) ProjRemove(list, slot);
}

// The intro skip: straight to the fight with everyone in place.
void SkipIntro() {
  GameVars &g = *Game;
  MatchState &m = g.match;
  m.introSkip = 0;
  m.roundState = kRoundFight;
  RoundPlacePlayers();
  ScreenMultipliers(256);
  EngineRuntime &rt = g.runtime;
  rt.skipBarsHeight = ScreenTargetHeight / 2;
  rt.skipBars = 1;
  rt.skipBarsSpeed = -rt.skipBarsSpeed;
  // The fight state runs once with -1 in this same tick, and the increment at the end of the tick
  // brings it to 0. Events timed at tick 0 therefore fire on the next tick.
  m.roundStateTimer = -1;
  const PlayerTable &t = g.players;
  for (int n = 1; n <= t.slotCount; n++) {
    Player *p = PlayerAt(n);
    if (!p) continue;
    // Roots stay and are put into the standing state, losing their projectiles even when inactive;
    // active helpers are removed.
    if (n <= kPlayerRootSlots && !p->IsHelper) {
      if (p->Active) {
        p->PrevStateNo = p->StateNo;
        p->StateNo = kStateStand;
        p->StateTime = 0;
      }
      RemoveProjectiles(p);
    } else if (p->Active) {
      HelperRemove(p);
    }
  }
  ExplodPoolClear(g.explods);
  ExplodPoolClear(g.sysExplods);
}

// Control at ctrl.time: every active root player back in its own states.
void GiveControl() {
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    Player *p = ActiveRoot(n);
    if (!p) continue;
    p->Ctrl = 1;
    // A player already standing is left as it is, so its state time runs on.
    if (p->StateNo == kStateStand) continue;
    if (p->Owner.states && p->Char) {
      // A player running under another owner's states may be using that owner's commands. Its
      // timers are cleared with the switch because they belong to the set being left.
      if (p->CmdSet != &p->Char->Cmds) {
        p->CmdSet = &p->Char->Cmds;
        std::fill(std::begin(p->CmdTimers), std::end(p->CmdTimers), 0);
      }
    }
    p->Owner = StateOwnerContext{-1, nullptr, nullptr, nullptr};
    p->StateNo = kStateStand;
    p->StateTime = 0;
  }
}

// Covers helpers as well as roots, since it runs over every slot in use.
void LockCommands(int locked) {
  const PlayerTable &t = Game->players;
  for (int n = 1; n <= t.slotCount; n++)
    if (Player *p = PlayerAt(n); p && p->Active) p->CmdLocked = locked;
}

// Each active root must either stand idle with control or have been lying dead for at least one
// tick. With no active root the answer is true.
bool EveryoneSettled() {
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    const Player *p = ActiveRoot(n);
    if (!p) continue;
    const bool idle = p->Ctrl && p->StateType == kStateTypeStand && p->MoveType == kMoveTypeIdle;
    const bool lying = p->StateNo == kStateLyingDead && p->StateTime > 0;
    if (!idle && !lying) return false;
  }
  return true;
}

// At over.hittime: the next opponents start loading in the background.
void PrecacheNextOpponents() {
  GameVars &g = *Game;
  for (int side = 0; side < 2; side++) {
    // The winning side keeps its team, so nothing is queued for it; after a draw both sides are
    // looked at.
    if (g.match.roundWinner == side + 1) continue;
    const Team &team = g.team[side];
    const int next = team.lineupIndex + 1;
    if (next < team.lineupCount && next < 4) {
      if (g.debugText) ClipboardAppend(g.debugText, "start pre-caching team %i next %i\n", side + 1, next);
      // Taken when the side has another lineup to send in. Otherwise the next arcade opponent is
      // queued, if this is the computer's side and the human side is winning the match.
      PrecacheQueueTeam(&team.lineups[next]);
    } else if (g.matchSetup.arcadeSide && side == 2 - g.matchSetup.arcadeSide &&
               MatchGetWinner() == g.matchSetup.arcadeSide) {
      if (g.precache.mutex) {
        std::lock_guard<std::mutex> lock(*g.precache.mutex);
        PrecacheQueueArcadeNext(1);
      } else {
        PrecacheQueueArcadeNext(1);
      }
    }
  }
  PrecacheStart();
}

void RootPose(Player *p, int state) {
  // Players without life keep the state they are in, so a knocked-out member does not get up to
  // pose.
  if (p->Life > 0) PlayerChangeState(p, state);
}

// The win-pose tick: poses, then the round's result into the counters.
void CountRound() {
  GameVars &g = *Game;
  MatchState &m = g.match;
  const int winner = m.roundWinner;
  for (int n = 1; n <= kPlayerRootSlots; n++) {
    Player *p = ActiveRoot(n);
    if (!p) continue;
    if (winner && p->TeamSide == winner) {
      // Undoes the lock set in the round-over state for the winners; losers and drawn players stay
      // locked.
      p->CmdLocked = 0;
      RootPose(p, kStateWinPose);
    } else if (!winner) {
      RootPose(p, kStateDrawPose);
    } else {
      RootPose(p, kStateLosePose);
    }
  }
  if (winner == 1 || winner == 2) {
    // Must be set before MatchGetWinner is asked below. Otherwise it would add this round's win on
    // top of the one just stored and could end the match a win early.
    m.roundCounted = 1;
    m.wins[winner - 1]++;
    if (MatchGetWinner() == 0) {
      // Life is given back only when the match goes on. The amount is in thousandths of each
      // member's LifeMax: a recovery of 50 with a LifeMax of 1200 gives 60.
      const int recovery = RoundWinnerLifeRecovery(winner - 1);
      const TeamLineup &lineup = g.activeLineup[winner - 1];
      for (int k = 0; k < std::clamp((int)lineup.memberCount, 0, 4); k++)
        if (Player *p = PlayerAt(lineup.members[k].playerNo))
          PlayerSetLife(p, p->Life + (int)((int64_t)recovery * p->LifeMax / 1000));
    }
  } else {
    // Draws up to drawsAllowed cost nothing; each one beyond that gives the side a win. With one
    // allowed, the second draw counts as a win, and both sides can gain one from the same draw.
    m.draws++;
    for (int side = 0; side < 2; side++)
      if (m.draws > g.team[side].drawsAllowed) m.wins[side]++;
  }
  m.roundCounted = 1;
}

// The round is over: the match decided, or the next round started.
void EndRound() {
  GameVars &g = *Game;
  MatchState &m = g.match;
  if (const int w = MatchGetWinner()) {
    m.matchWinner = w;
    m.matchOver = 1;
    m.matchWinnerLineup = g.team[w - 1].lineupIndex;
    // A decided match stops here, with no round logged and no next round set up.
    return;
  }
  MatchLogRound();
  for (int n = 1; n <= kPlayerRootSlots; n++)
    if (Player *p = ActiveRoot(n)) p->RoundsExisted++;
  PrecacheWait();
  g.runtime.skipDraw = 0;
  if (ScreenTarget *target = g.objects.drawTarget) {
    for (int k = 0; k < 2; k++) {
      ScreenClear(0);
      ScreenPresent(target);
    }
  }
  RoundNext();
}

// kStepChanged makes the caller run the new state within the same tick; kStepRoundEnded makes it
// leave at once.
enum StepResult { kStepStay, kStepChanged, kStepRoundEnded };

StepResult RunState() {
  GameVars &g = *Game;
  MatchState &m = g.match;
  const FightRoundDef &r = g.fightDef.round;
  const int timer = m.roundStateTimer;
  switch (m.roundState) {
    case kRoundPreIntro:
      m.hitsEnabled = 0;
      // Black through tick 2, then 16 brighter each tick: 16 at tick 3, 240 at tick 17 and the
      // full 256 from tick 18.
      ScreenMultipliers(timer >= 18 ? 256 : std::max(0, 16 * (timer - 2)));
      if (timer >= r.startWaitTime) {
        ScreenMultipliers(256);
        m.roundState = kRoundIntro;
        m.roundStateTimer = 0;
        return kStepChanged;
      }
      return kStepStay;
    case kRoundIntro:
      // Holding the timer at 0 keeps the announcement and the fight waiting for as long as the
      // assertion lasts.
      if (Asserted(kMatchAssertIntro)) m.introTimer = 0;
      if (m.introTimer == r.roundSndTime + 1 && m.roundNo >= 1 && m.roundNo < kFightRoundElems && !m.demoMode)
        PlayFightSound(r.roundSnd[m.roundNo]);
      if (m.introTimer < r.introTime) {
        m.introTimer++;
        return kStepStay;
      }
      m.roundState = kRoundFight;
      m.roundStateTimer = 0;
      RoundPlacePlayers();
      return kStepChanged;
    case kRoundFight: {
      bool timeUp = false;
      // The clock stands still during a pause, between slow motion steps and before control is
      // given.
      if (m.pauseIndex == kPauseNone && m.slowAcc == 0 && timer >= r.ctrlTime && m.timeLeft > 0 &&
          !Asserted(kMatchAssertTimerFreeze)) {
        m.timeLeft--;
        // The round is over on the tick the time runs out, "noko" or not
        // (only the no-KO switch of training and attract fights keeps it
        // going); it is judged again at once, which gives the time-over
        // result and its icons while the state is still the fight.
        timeUp = m.timeLeft == 0 && !g.runtime.noKO;
        if (timeUp) JudgeRound();
      }
      if (timer == r.fightSndTime && !m.demoMode) PlayFightSound(r.fightSnd);
      if (timer == r.ctrlTime) GiveControl();
      // A knock-out scored before control, or under the assertion, is not lost: the result stays
      // set and ends the round once both conditions allow it.
      if (timeUp || (m.roundResult != kRoundResultNone && !Asserted(kMatchAssertNoKO) && timer > r.ctrlTime)) {
        m.roundState = kRoundOver;
        m.roundStateTimer = 0;
        const bool knockOut = m.roundResult == kRoundResultKO || m.roundResult == kRoundResultDoubleKO;
        if (knockOut && !Asserted(kMatchAssertNoKOSlow)) {
          m.slowTicks = r.slowTime;
          m.slowStep = m.slowAcc = 500;
        }
        return kStepChanged;
      }
      m.fightTicks++;
      return kStepStay;
    }
    case kRoundOver: {
      m.overTicks = timer;
      if (timer == r.koSndTime) PlayResultSound();
      if (m.roundResult != kRoundResultTimeOver) {
        // With slowTime 60 the step falls from 500 to 200 at tick 5, 100 at tick 30, 50 at tick 42
        // and 25 at tick 54. For very short times several tests can match one tick, and the last
        // one wins.
        const int s = r.slowTime;
        int step = 0;
        if (timer == 5 && 5 < s * 5 / 10) step = 200;
        if (timer == s * 5 / 10) step = 100;
        if (timer == s * 7 / 10) step = 50;
        if (timer == s * 9 / 10) step = 25;
        if (step) m.slowStep = m.slowAcc = step;
      }
      if (timer == r.overWaitTime || (timer == 0 && m.timeLeft == 0)) LockCommands(1);
      // This is the first tick of this state at which MatchGetWinner gives an answer, which the
      // arcade branch of the precaching depends on.
      if (timer == r.overHitTime && g.precache.enabled) PrecacheNextOpponents();
      if (timer >= r.overWaitTime + kHitsOffAfterWait) m.hitsEnabled = 0;
      if (timer >= r.overWaitTime && (EveryoneSettled() || timer >= kStateOverLimit)) {
        for (int n = 1; n <= kPlayerRootSlots; n++)
          if (Player *p = PlayerAt(n); p && !p->IsHelper) p->Ctrl = 0;
        m.roundState = kRoundWinPoses;
        m.roundStateTimer = 0;
        m.slowTicks = 0;
        return kStepChanged;
      }
      return kStepStay;
    }
    case kRoundWinPoses:
      m.hitsEnabled = 0;
      if (r.overWaitTime + timer == r.koSndTime) PlayResultSound();
      if (timer == r.overWinTime) CountRound();
      // Keeps the end 19 ticks away while asserted. The fade starts with fewer than 16 left, so
      // the screen stays bright until the assertion is dropped, then fades out.
      if (Asserted(kMatchAssertRoundNotOver) && !m.winPoseSkipped) m.roundEndTime = timer + 19;
      if (m.roundEndTime - timer < 16) ScreenMultipliers(std::max(0, 16 * (m.roundEndTime - timer)));
      if (timer >= m.roundEndTime) {
        EndRound();
        return kStepRoundEnded;
      }
      return kStepStay;
    default:
      return kStepStay;
  }
}

}  // namespace

int RoundStateTick() {
  if (!Game) return 0;
  GameVars &g = *Game;
  MatchState &m = g.match;
  JudgeRound();
  // Undoes the verdict each tick, so the fight state does not see a knock-out to end on.
  if (g.runtime.noKO) m.roundResult = kRoundResultNone;
  // A skip asked for too late is dropped; one asked for while the bars still move stays pending
  // until they finish or the fight starts.
  if (m.roundState >= kRoundFight) m.introSkip = 0;
  if (m.introSkip && g.runtime.skipBars == 0) SkipIntro();

  // Hits are on by default, and the states that forbid them switch them off in RunState. The loop
  // sets this again because the state just left may have cleared it for the one entered.
  m.hitsEnabled = 1;
  for (StepResult step; (step = RunState()) != kStepStay;) {
    // Leaves before the timers below advance, so they do not touch what EndRound has just set up.
    if (step == kStepRoundEnded) return 1;
    m.hitsEnabled = 1;
  }

  if (m.slowTicks > 0) m.slowTicks--;
  // Also clears a step set while no slow motion is running, as when the slowdown was asserted
  // away.
  if (m.slowTicks == 0 && m.slowStep != 0) m.slowStep = m.slowAcc = 0;
  m.roundStateTimer++;
  return 0;
}

// Gives 0 while undecided, else side 1 or 2. Before the round is counted it works out what the
// count will give, so the outcome is known from overHitTime on.
int MatchGetWinner() {
  if (!Game) return 0;
  const GameVars &g = *Game;
  const MatchState &m = g.match;
  if (m.roundState <= kRoundFight) return 0;
  if (m.roundState == kRoundOver && m.roundStateTimer < g.fightDef.round.overHitTime) return 0;
  bool reached[2];
  for (int side = 0; side < 2; side++) {
    int wins = m.wins[side];
    // Mirrors the counting in CountRound, including wins from surplus draws; the two must be
    // changed together.
    if (!m.roundCounted) {
      if (m.roundWinner == side + 1) wins++;
      else if (m.roundWinner == 0 && m.draws + 1 > g.team[side].drawsAllowed) wins++;
    }
    reached[side] = wins >= g.team[side].winsNeeded;
  }
  // Both sides can get there through a draw. In arcade play the human side then loses the match;
  // otherwise side 1 takes it.
  if (reached[0] && reached[1]) {
    const int human = g.matchSetup.arcadeSide;
    return human == 1 || human == 2 ? 3 - human : 1;
  }
  return reached[1] ? 2 : reached[0] ? 1 : 0;
}

int RoundWinnerLifeRecovery(int side) {
  if (!Game || side < 0 || side > 1) return 0;
  const GameVars &g = *Game;
  const Team &team = g.team[side];
  const int perCount = g.fightDef.time.framesPerCount > 0 ? g.fightDef.time.framesPerCount : 1;
  // Falls from 1 to 0 over the first 100 clock counts of fighting: 3000 ticks at 60 per count are
  // 50 counts and give 0.5.
  const float f = std::max(0.0f, (100.0f - (float)g.match.fightTicks / (float)perCount) / 100.0f);
  const float w = team.recoverWeight, fraction = g.team[1 - side].lifeFraction;
  // The weight blends a fixed share with the opposing team's life fraction. With weight 0.5,
  // fraction 0.5, scale 100, time factor 0.5 and base 10 this is 0.75 * 100 * 0.5 + 10 = 47.5, cut
  // to 47.
  return UtilTruncToInt(((1.0f - w) + fraction * w) * team.recoverScale * f + (float)team.recoverBase);
}

int MatchAttractTimeout() {
  if (!Game) return 0;
  GameVars &g = *Game;
  MatchState &m = g.match;
  if (m.roundState != kRoundFight) return 0;
  const int end = m.demo.fightEndTime, t = m.demoFightTicks;
  int ended = 0;
  // Fades to black over the last 120 ticks; with 60 left the multiplier is 128.
  if (t >= end - 120) ScreenMultipliers(std::max(0, (end - t) * 256 / 120));
  if (t >= end) {
    g.endGameLoop = 1;
    ended = 1;
    // With introWaitCycles at 2 and the counter at 0, two fights raise the counter, and the third
    // resets it and marks the intro as not played.
    if (m.demoCycles >= m.demo.introWaitCycles) {
      m.demoCycles = 0;
      g.introPlayed = 0;
    } else {
      m.demoCycles++;
    }
  }
  m.demoFightTicks++;
  return ended;
}
