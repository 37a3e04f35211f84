// The logic tick of a match alone (no drawing, no waiting) on a crowded scene
// of the demo game: ember against frost under computer control on the demo
// stage, with four helpers (two of each character's super helper, in their
// own states) and fifty explods (each character's super flame, looping), all
// started in-process in a copy of the generated game. Between ticks, outside
// the timing, both players get their life back and lose their power (so no
// round ends and no super adds a helper), the round clock stays full, a helper
// near the end of its life goes back in its state's time, and anything gone
// is made again, so every timed tick starts on the same counts. Counters:
// ticks per second as a ratio to 60 (ticks_vs_realtime, the aim is 200 or
// more), the time of one tick, the mean counts of helpers and explods (sparks
// of hits included) and of projectiles, how often something had to be made
// again, and how many states the two players went through.
// The match also holds a second player explod pool of 10,000 records, made as
// the fight-screen loader makes one for [Config] ExplodMax = 10000, filled with
// the same explods: every second of game time the match switches between the
// demo's pool (ExplodMax 256) and that one, and the ticks of each are timed
// apart. explodmax_10000_vs_256 divides the mean tick with the large pool by
// the one with the demo's (empty records should cost nothing); the other
// counters are of the demo's pool.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/app/korva_process.h"
#include "tests/support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHelpersPerSide = 2;
constexpr int kExplodsPerSide = 25;
constexpr int kHelperId = 3100;
constexpr int kHelperState = 3100;
constexpr int kExplodId = 9170;
constexpr int kExplodAnim = 3005;
// The helper states destroy their helper at 76 (ember) or 90 (frost) ticks:
// at this time it goes back to a time after its entry controllers.
constexpr int kHelperRewindAt = 70;
constexpr int kHelperRewindTo = 2;

struct Fatal {
  std::string message;
};
void ThrowFatal(const char *message) { throw Fatal{message ? message : ""}; }

TxtParse *ReadText(const std::string &bytes) {
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return text;
}

Player *Root(int n) {
  const PlayerTable &t = Game->players;
  Player *p = t.players && n <= t.slotCount ? t.players[n] : nullptr;
  return p && p->Active ? p : nullptr;
}

StateRelations RelationsOf(Player *p) { return StateRelations{p->P2, p, nullptr, p, p}; }

// The scene's helpers and explods, made the way their controllers make them.
struct Scene {
  SCtrlHelperParams helper[2]{};
  SCtrlExplodParams explod[2]{};
  bool parsed[2] = {false, false};
  long remade = 0;

  bool Parse(int side, Player *p) {
    TxtParse *h = ReadText("helpertype = normal\nname = \"bench helper\"\nid = " + std::to_string(kHelperId) +
                           "\nstateno = " + std::to_string(kHelperState) +
                           "\npos = 30, -40\npostype = p1\nfacing = 1\nkeyctrl = 0\nownpal = 0\n");
    TxtParse *e = ReadText("id = " + std::to_string(kExplodId) + "\nanim = " + std::to_string(kExplodAnim) +
                           "\npostype = p1\npos = random % 240 - 120, -(random % 140)\nremovetime = -1\nsprpriority = 3\nownpal = 0\n");
    const bool ok = h && e && SCtrlHelperParse(h, &helper[side], p->Char) &&
                    SCtrlExplodParse(&explod[side], e, p->Char, 0);
    TxtParseFree(h);
    TxtParseFree(e);
    parsed[side] = ok;
    return ok;
  }

  void Free() {
    for (int side = 0; side < 2; side++) {
      SCtrlHelperFree(&helper[side]);
      SCtrlExplodFree(&explod[side]);
    }
  }

  // Tops the counts up; with counting, what it made is noted.
  bool Fill(bool counting) {
    for (int side = 0; side < 2; side++) {
      Player *p = Root(side + 1);
      if (!p) return false;
      StateRelations rel = RelationsOf(p);
      for (int n = HelperCount(p, kHelperId); n < kHelpersPerSide; n++) {
        Player *h = HelperSpawn(p, &helper[side], &rel);
        if (!h) return false;
        // Spread along the stage so that they do not all stand in one place.
        h->PosX += (float)(40 * n * p->Facing);
        if (counting) remade++;
      }
      for (int n = ExplodCount(Game->explods, kExplodId, p->Id); n < kExplodsPerSide; n++) {
        ExplodCtrlCreate(p, &explod[side], &rel);
        if (counting) remade++;
      }
      if (ExplodCount(Game->explods, kExplodId, p->Id) < kExplodsPerSide) return false;
    }
    return true;
  }
};

// What keeps the scene as it is between ticks.
void Keep() {
  GameVars &g = *Game;
  g.match.timeLeft = 90 * 60;
  for (int n = 1; n <= 2; n++)
    if (Player *p = Root(n)) {
      PlayerSetLife(p, p->LifeMax);
      PlayerSetPower(p, 0);
    }
  const PlayerTable &t = g.players;
  for (int n = kPlayerRootSlots + 1; n <= t.slotCount; n++) {
    Player *h = t.players[n];
    if (h && h->Active && h->StateNo == kHelperState && h->StateTime >= kHelperRewindAt)
      h->StateTime = kHelperRewindTo;
  }
}

// One tick of the game loop without its input, drawing, presentation and
// wait: the pause records, the logic tick, the system explods and the clock.
// False when the tick ended the loop (a round that ended).
bool Tick() {
  GameVars &g = *Game;
  MatchState &m = g.match;
  m.pauseIndex = m.pauses[kPauseSuper].time > 0 ? kPauseSuper : m.pauses[kPausePause].time > 0 ? kPausePause : kPauseNone;
  if (m.pauseIndex >= 0 && m.pauses[m.pauseIndex].time > 0) m.pauses[m.pauseIndex].time--;
  if (MatchTick()) return false;
  ExplodUpdateAll(g.sysExplods);
  g.runtime.gameTime++;
  return !g.endGameLoop && !m.matchOver;
}

int ActiveHelpers() {
  const PlayerTable &t = Game->players;
  int n = 0;
  for (int slot = kPlayerRootSlots + 1; slot <= t.slotCount; slot++)
    if (t.players[slot] && t.players[slot]->Active) n++;
  return n;
}

int MovingProjectiles() {
  int n = 0;
  for (int slot = 1; slot <= Game->players.slotCount; slot++)
    if (const Player *p = Game->players.players[slot]; p && p->Active) n += ProjCountActive(p->Projectiles);
  return n;
}

constexpr int kLargeExplodMax = 10000;  // the second pool's records
constexpr int kSwitchTicks = 60;        // ticks on one pool before the match switches to the other

// The match's two player explod pools: 0 the demo's, 1 the large one.
struct Pools {
  ExplodPool *pool[2] = {nullptr, nullptr};
  void Use(int which) { Game->explods = pool[which]; }
};

void MatchTickOfDemoScene(benchmark::State &state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("KORVA_SOURCE_DIR", KORVA_SOURCE_TREE, 0);
  DemoGameCopy game;
  TestChdir in{game.dir};
  LogResetForTests();
  TimerInit();

  std::vector<std::string> args = {"korva", "ember", "frost", "-p1.ai", "1", "-p2.ai", "1",
                                   "-s",    "demo",  "-nosound", "-seed", "7"};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  CmdLineOptions options{};
  CmdLineParse(&options, (int)argv.size(), argv.data());
  ErrorExitHook = ThrowFatal;
  int normalMode = 0;
  bool started = false, loaded = false;
  Scene scene;
  Pools pools;
  std::string failure;
  try {
    GameInit(&normalMode, options);
    started = true;
    if (normalMode) throw Fatal{"the command line named no quick versus"};
    if (!SelectRosterAlloc()) throw Fatal{GameErrorText()};
    MainQuickVersusSetup(&options);
    GameVars &g = *Game;
    if (!g.stageFile[0]) TextCopy(g.stageFile, sizeof g.stageFile, g.startStage);

    // The match start as the flow makes it.
    g.showFightScreen = 1;
    if (!StageLoad() || !FightTeammateFacesLoad()) throw Fatal{GameErrorText()};
    loaded = true;
    g.team[0].lineupIndex = g.team[1].lineupIndex = 0;
    g.activeLineup[0] = g.team[0].lineups[0];
    g.activeLineup[1] = g.team[1].lineups[0];
    MatchStart();
    Camera &camera = g.runtime.camera;
    camera.x = camera.targetX = (float)g.stage.startX;
    camera.y = camera.targetY = (float)g.stage.startY;
    camera.xInt = (int32_t)camera.x;
    camera.yInt = (int32_t)camera.y;
    g.match.controlEnabled = 1;
    g.match.hitsEnabled = 1;
    g.matchSetup.gameLoopMode = kGameLoopFight;
    g.endGameLoop = 0;

    // The round's intro, then the crowd, then a while for it to settle.
    for (int n = 0; g.match.roundState != kRoundFight; n++) {
      if (n > 3000) throw Fatal{"the round never started its fight"};
      Keep();
      if (!Tick()) throw Fatal{"the loop ended during the intro"};
    }
    for (int side = 0; side < 2; side++)
      if (!Root(side + 1) || !scene.Parse(side, Root(side + 1)))
        throw Fatal{std::string("helper or explod block: ") + GameErrorText()};
    pools.pool[0] = g.explods;
    pools.pool[1] = ExplodPoolCreate(kLargeExplodMax, g.objects.spriteLayer);
    if (!pools.pool[1]) throw Fatal{"Can't allocate explods"};
    for (int n = 0; n < 600; n++) {
      pools.Use(n / kSwitchTicks % 2);
      Keep();
      if (!scene.Fill(false)) throw Fatal{"no room for the helpers or explods"};
      if (!Tick()) throw Fatal{"the loop ended while the scene settled"};
    }
  } catch (const Fatal &fatal) {
    failure = fatal.message.empty() ? "start-up failed" : fatal.message;
  }

  // Per pool: the time of its ticks, their count and their mean explod count.
  double elapsed[2] = {0, 0}, explodSum[2] = {0, 0}, helperSum = 0, projSum = 0;
  long ticks[2] = {0, 0}, step = 0;
  std::set<int> rootStates;  // the states the two players went through: they fight, not stand
  if (failure.empty()) {
    try {
      for (auto _ : state) {
        const int which = (int)(step++ / kSwitchTicks % 2);
        pools.Use(which);
        Keep();
        if (!scene.Fill(true)) {
          failure = "no room for the helpers or explods";
          break;
        }
        if (which == 0) {
          helperSum += ActiveHelpers();
          projSum += MovingProjectiles();
          for (int n = 1; n <= 2; n++)
            if (const Player *p = Root(n)) rootStates.insert(p->StateNo);
        }
        explodSum[which] += Game->explods->activeCount;
        const auto a = Clock::now();
        const bool going = Tick();
        elapsed[which] += std::chrono::duration<double>(Clock::now() - a).count();
        ticks[which]++;
        if (!going) {
          failure = "the match ended during the timing";
          break;
        }
      }
    } catch (const Fatal &fatal) {
      failure = "fatal error: " + fatal.message;
    }
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
  } else if (ticks[0] > 0 && ticks[1] > 0 && elapsed[0] > 0 && elapsed[1] > 0) {
    const double tick = elapsed[0] / (double)ticks[0], largeTick = elapsed[1] / (double)ticks[1];
    state.counters["ticks_vs_realtime"] = 1.0 / tick / 60.0;
    state.counters["tick_us"] = tick * 1e6;
    state.counters["helpers"] = helperSum / (double)ticks[0];
    state.counters["explods"] = explodSum[0] / (double)ticks[0];
    state.counters["projectiles"] = projSum / (double)ticks[0];
    state.counters["remade"] = (double)scene.remade;
    state.counters["player_states"] = (double)rootStates.size();
    state.counters["explods_10000"] = explodSum[1] / (double)ticks[1];
    state.counters["tick_us_explodmax_10000"] = largeTick * 1e6;
    state.counters["explodmax_10000_vs_256"] = largeTick / tick;
  }

  scene.Free();
  if (pools.pool[0]) pools.Use(0);
  ExplodPoolFree(pools.pool[1]);
  try {
    if (loaded) {
      PalFXGroupClear();
      FightTeammateFacesFree();
      MatchUnload();
    }
    if (started) GameShutdown(normalMode);
  } catch (const Fatal &) {
  }
  ErrorExitHook = nullptr;
  LogResetForTests();
}

}  // namespace

BENCHMARK(MatchTickOfDemoScene)->Unit(benchmark::kMicrosecond)->Iterations(2 * 20 * 60 * 60);

BENCHMARK_MAIN();
