// The crowded match of the demo game the tick and frame benchmarks measure:
// ember against frost under computer control on the demo stage, with four
// helpers (two of each character's super helper, in their own states) and
// fifty explods (each character's super flame, looping), all started
// in-process in a copy of the generated game. Between ticks, outside any
// timing, Keep gives both players their life back and takes their power (so
// no round ends and no super adds a helper), keeps the round clock full and
// sends a helper near the end of its life back in its state's time, and Fill
// makes again anything gone, so every measured tick or frame starts on the
// same counts. For the programs CMake gives the demo game's folder.
#ifndef KORVA_BENCH_BENCH_DEMO_H
#define KORVA_BENCH_BENCH_DEMO_H

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "tests/app/korva_process.h"
#include "tests/support/tempdir.h"

constexpr int kBenchHelpersPerSide = 2;
constexpr int kBenchExplodsPerSide = 25;
constexpr int kBenchHelperId = 3100;
constexpr int kBenchHelperState = 3100;
constexpr int kBenchExplodId = 9170;
constexpr int kBenchExplodAnim = 3005;
// The helper states destroy their helper at 76 (ember) or 90 (frost) ticks:
// at this time it goes back to a time after its entry controllers.
constexpr int kBenchHelperRewindAt = 70;
constexpr int kBenchHelperRewindTo = 2;

// A fatal error of the engine, thrown by the error-exit hook.
struct BenchFatal {
  std::string message;
};
inline void BenchThrowFatal(const char *message) { throw BenchFatal{message ? message : ""}; }

inline TxtParse *BenchReadText(const std::string &bytes) {
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return text;
}

// Root player n (1 or 2) when it is active.
inline Player *BenchRoot(int n) {
  const PlayerTable &t = Game->players;
  Player *p = t.players && n <= t.slotCount ? t.players[n] : nullptr;
  return p && p->Active ? p : nullptr;
}

inline StateRelations BenchRelationsOf(Player *p) { return StateRelations{p->P2, p, nullptr, p, p}; }

// The scene's helpers and explods, made the way their controllers make them.
struct BenchDemoScene {
  SCtrlHelperParams helper[2]{};
  SCtrlExplodParams explod[2]{};
  bool parsed[2] = {false, false};
  long remade = 0;

  bool Parse(int side, Player *p) {
    TxtParse *h = BenchReadText("helpertype = normal\nname = \"bench helper\"\nid = " + std::to_string(kBenchHelperId) +
                                "\nstateno = " + std::to_string(kBenchHelperState) +
                                "\npos = 30, -40\npostype = p1\nfacing = 1\nkeyctrl = 0\nownpal = 0\n");
    TxtParse *e = BenchReadText("id = " + std::to_string(kBenchExplodId) + "\nanim = " + std::to_string(kBenchExplodAnim) +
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
      Player *p = BenchRoot(side + 1);
      if (!p) return false;
      StateRelations rel = BenchRelationsOf(p);
      for (int n = HelperCount(p, kBenchHelperId); n < kBenchHelpersPerSide; n++) {
        Player *h = HelperSpawn(p, &helper[side], &rel);
        if (!h) return false;
        // Spread along the stage so that they do not all stand in one place.
        h->PosX += (float)(40 * n * p->Facing);
        if (counting) remade++;
      }
      for (int n = ExplodCount(Game->explods, kBenchExplodId, p->Id); n < kBenchExplodsPerSide; n++) {
        ExplodCtrlCreate(p, &explod[side], &rel);
        if (counting) remade++;
      }
      if (ExplodCount(Game->explods, kBenchExplodId, p->Id) < kBenchExplodsPerSide) return false;
    }
    return true;
  }
};

// What keeps the scene as it is between ticks.
inline void BenchDemoKeep() {
  GameVars &g = *Game;
  g.match.timeLeft = 90 * 60;
  for (int n = 1; n <= 2; n++)
    if (Player *p = BenchRoot(n)) {
      PlayerSetLife(p, p->LifeMax);
      PlayerSetPower(p, 0);
    }
  const PlayerTable &t = g.players;
  for (int n = kPlayerRootSlots + 1; n <= t.slotCount; n++) {
    Player *h = t.players[n];
    if (h && h->Active && h->StateNo == kBenchHelperState && h->StateTime >= kBenchHelperRewindAt)
      h->StateTime = kBenchHelperRewindTo;
  }
}

// One tick of the game loop without its input, drawing, presentation and
// wait: the pause records, the logic tick, the system explods and the clock.
// False when the tick ended the loop (a round that ended).
inline bool BenchDemoTick() {
  GameVars &g = *Game;
  MatchState &m = g.match;
  m.pauseIndex = m.pauses[kPauseSuper].time > 0 ? kPauseSuper : m.pauses[kPausePause].time > 0 ? kPausePause : kPauseNone;
  if (m.pauseIndex >= 0 && m.pauses[m.pauseIndex].time > 0) m.pauses[m.pauseIndex].time--;
  if (MatchTick()) return false;
  if (g.sysExplods) ExplodUpdateAll(g.sysExplods);
  g.runtime.gameTime++;
  return !g.endGameLoop && !m.matchOver;
}

// The started match in its copy of the demo game, which is the working folder
// from Start to Stop. Start sets failure and returns false when a step fails.
struct BenchDemoMatch {
  std::unique_ptr<DemoGameCopy> game;
  BenchDemoScene scene;
  std::string failure;
  int normalMode = 0;
  bool started = false, loaded = false;
  // SDL's video driver; empty: the one SDL picks (a real window where DISPLAY is set).
  std::string videoDriver = "dummy";

  // Settings of the copy's configuration, {group, key, value}, written before the start.
  bool Start(const std::vector<std::vector<std::string>> &settings = {}) {
    if (videoDriver.empty())
      unsetenv("SDL_VIDEODRIVER");
    else
      setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("KORVA_SOURCE_DIR", KORVA_SOURCE_TREE, 0);
    game = std::make_unique<DemoGameCopy>();
    if (!settings.empty()) {
      std::string cfg = TestReadFile(game->File("data/korva.cfg"));
      for (const std::vector<std::string> &s : settings) SetKey(cfg, s[0], s[1], s[2]);
      std::ofstream(game->File("data/korva.cfg"), std::ios::binary) << cfg;
    }
    in = std::make_unique<TestChdir>(game->dir);
    LogResetForTests();
    TimerInit();
    std::vector<std::string> args = {"korva", "ember", "frost", "-p1.ai", "1", "-p2.ai", "1",
                                     "-s",    "demo",  "-nosound", "-seed", "7"};
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    CmdLineOptions options{};
    CmdLineParse(&options, (int)argv.size(), argv.data());
    ErrorExitHook = BenchThrowFatal;
    try {
      GameInit(&normalMode, options);
      started = true;
      if (normalMode) throw BenchFatal{"the command line named no quick versus"};
      if (!SelectRosterAlloc()) throw BenchFatal{GameErrorText()};
      MainQuickVersusSetup(&options);
      GameVars &g = *Game;
      if (!g.stageFile[0]) TextCopy(g.stageFile, sizeof g.stageFile, g.startStage);

      // The match start as the flow makes it.
      g.showFightScreen = 1;
      if (!StageLoad() || !FightTeammateFacesLoad()) throw BenchFatal{GameErrorText()};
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
        if (n > 3000) throw BenchFatal{"the round never started its fight"};
        BenchDemoKeep();
        if (!BenchDemoTick()) throw BenchFatal{"the loop ended during the intro"};
      }
      for (int side = 0; side < 2; side++)
        if (!BenchRoot(side + 1) || !scene.Parse(side, BenchRoot(side + 1)))
          throw BenchFatal{std::string("helper or explod block: ") + GameErrorText()};
      for (int n = 0; n < 300; n++) {
        BenchDemoKeep();
        if (!scene.Fill(false)) throw BenchFatal{"no room for the helpers or explods"};
        if (!BenchDemoTick()) throw BenchFatal{"the loop ended while the scene settled"};
      }
    } catch (const BenchFatal &fatal) {
      failure = fatal.message.empty() ? "start-up failed" : fatal.message;
    }
    return failure.empty();
  }

  // Keeps the scene and ticks once; false with failure set when that fails.
  bool Step(bool counting) {
    try {
      BenchDemoKeep();
      if (!scene.Fill(counting)) failure = "no room for the helpers or explods";
      else if (!BenchDemoTick()) failure = "the match ended during the timing";
    } catch (const BenchFatal &fatal) {
      failure = "fatal error: " + fatal.message;
    }
    return failure.empty();
  }

  void Stop() {
    scene.Free();
    try {
      if (loaded) {
        PalFXGroupClear();
        FightTeammateFacesFree();
        MatchUnload();
      }
      if (started) GameShutdown(normalMode);
    } catch (const BenchFatal &) {
    }
    loaded = started = false;
    ErrorExitHook = nullptr;
    LogResetForTests();
    in.reset();
    game.reset();
  }

  std::unique_ptr<TestChdir> in;
};

#endif
