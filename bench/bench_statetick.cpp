// The player state tick at a crowded moment: 4 root players and 30 helpers,
// each running a generated state -1 of 300 controllers (trigger lines of
// everyday expressions over variables, time, state, position and velocity,
// a few of them firing) and a small state 0 with standing physics. Counters:
// the time of one logic tick of all 34 players in milliseconds, and that time
// as a share of the 16.7 ms a tick may take at 60 ticks per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRoots = 4;
constexpr int kHelpers = 30;
constexpr int kControllers = 300;
constexpr double kTickBudgetMs = 1000.0 / 60.0;

// The remainder of c by 4 picks the controller kind, so the 300 controllers of state -1 split into
// 75 of each. The numbers taken from c spread the variables and firing times.
std::string StateText() {
  std::string s = "[Statedef -1]\n";
  for (int c = 0; c < kControllers; c++) {
    const std::string no = std::to_string(c);
    s += "[State -1, " + no + "]\n";
    switch (c % 4) {
      // c is a multiple of 4 here, so c % 50 is even and only even variables are counted up.
      // Controller 8 adds to variable 8 whenever time % 7 is 1.
      case 0:
        s += "type = VarAdd\ntrigger1 = time % 7 = " + std::to_string(c % 7) + " && stateno = 0\nv = " +
             std::to_string(c % 50) + "\nvalue = 1\n";
        break;
      case 1:
        s += "type = Null\ntriggerall = statetype != A\ntrigger1 = vel x > 5 || pos y < -100\n"
             "trigger2 = var(" + std::to_string(c % 50) + ") > 1000000\n";
        break;
      // Players start with 1000 life and no controller here lowers it, so this is evaluated
      // without ever leaving state 0.
      case 2:
        s += "type = ChangeState\ntrigger1 = ctrl && life < 0 && var(3) = " + no + "\nvalue = 200\n";
        break;
      default:
        // Adding c staggers the firing: controller 3 fires at time 57, controller 7 at time 53.
        // Five controllers share each firing time, such as 3, 63, 123, 183 and 243.
        s += "type = VarSet\ntrigger1 = (time + " + no + ") % 60 = 0\nfv = " + std::to_string(c % 40) +
             "\nvalue = pos x + vel x * 2\n";
        break;
    }
  }
  s += "[Statedef 0]\ntype = S\nphysics = S\n[State 0, 1]\ntype = VelSet\ntrigger1 = time % 30 = 0\nx = 1.5\n"
       "[Statedef 200]\ntype = S\n[State 200, 1]\ntype = Null\ntrigger1 = 1\n";
  return s;
}

// The stream is closed before the caller sees the result, and the caller passes a temporary
// string, so the parsed text must not depend on either.
TxtParse *Read(const std::string &bytes) {
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return text;
}

void StatePlayerTickAgainstTickBudget(benchmark::State &state) {
  GameVarsAlloc();
  GameVars &g = *Game;
  g.config.gameCoord[0] = 640;
  g.config.gameCoord[1] = 480;
  g.stage.coord.scaleX = 1.0f;
  g.stage.leftBound = -1000;
  g.stage.rightBound = 1000;
  g.match.pauseIndex = kPauseNone;
  g.debugText = ClipboardCreate(8);

  CharDef *def = (CharDef *)std::calloc(1, sizeof(CharDef));
  def->EngineVersion = kEngineVersion;
  def->Coord.scaleX = def->Coord.scaleY = 1.0f;
  TextCopy(def->Name, sizeof def->Name, "Bench");
  TxtParse *text = Read(StateText());
  StateTable *table = StateDefTableLoad(text, def);
  TxtParseFree(text);
  if (!table) {
    state.SkipWithError(GameErrorText());
    return;
  }

  PlayerTable &t = g.players;
  t.rootSlotCount = kRoots;
  t.helperCount = kHelpers;
  t.slotCount = kRoots + kHelpers;
  // Slots count from 1, so 34 players need 35 pointers and entry 0 stays null.
  t.players = (Player **)std::calloc((size_t)t.slotCount + 1, sizeof(Player *));
  t.lowestActive = 1;
  t.highestActive = t.slotCount;
  t.activeCount = t.slotCount;
  for (int n = 1; n <= t.slotCount; n++) {
    Player *p = (Player *)std::calloc(1, sizeof(Player));
    p->Char = def;
    p->PlayerNo = n;
    p->Id = n;
    p->TeamSide = n % 2 ? 1 : 2;
    p->Facing = n % 2 ? 1 : -1;
    p->Active = p->Alive = 1;
    p->Life = p->LifeMax = 1000;
    p->PowerRef = &p->Power;
    p->PowerMaxRef = &p->PowerMax;
    p->Owner.ownerNo = -1;
    p->AI.AIAskedCmds[0] = p->AI.AIMoveCmds[0] = -1;
    p->States = table;
    p->StateTime = 1;
    p->Physics = kPhysicsStand;
    p->StateType = kStateTypeStand;
    // Places the players 20 units apart, from -280 for player 1 to 380 for player 34, inside the
    // stage bounds set above.
    p->PosX = (float)(n * 20 - 300);
    p->Const[kConstDataDefence].i = 100;
    p->Const[kConstMoveStandFriction].f = 0.85f;
    p->LastScreenPosX = -32000.0f;
    // Slots 5 to 34 become helpers of player 1, whose pointer was stored in the first pass.
    if (n > kRoots) {
      p->IsHelper = 1;
      p->Parent = p->Root = t.players[1];
    }
    t.players[n] = p;
  }

  double elapsed = 0;
  long ticks = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    // Only this loop is timed; advancing the game time stays outside the measurement.
    for (int n = 1; n <= t.slotCount; n++) StatePlayerTick(t.players[n]);
    auto b = Clock::now();
    g.runtime.gameTime++;
    elapsed += std::chrono::duration<double>(b - a).count();
    ticks++;
  }
  const double tickMs = ticks ? elapsed * 1000.0 / (double)ticks : 0;
  state.counters["tick_ms"] = tickMs;
  state.counters["tick_vs_budget"] = tickMs / kTickBudgetMs;

  // All players share one state table and one character, so those are freed once, after the
  // players. g refers into the block, so GameVarsFree comes last.
  for (int n = 1; n <= t.slotCount; n++) std::free(t.players[n]);
  std::free(t.players);
  t.players = nullptr;
  StateDefTableFree(table);
  std::free(def);
  ClipboardFree(g.debugText);
  g.debugText = nullptr;
  GameVarsFree();
}

}  // namespace

BENCHMARK(StatePlayerTickAgainstTickBudget)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
