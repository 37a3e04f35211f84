// Evaluating typical trigger lines against the same conditions written as
// native C++ over the same player fields: a corpus of lines (comparisons,
// intervals, redirection-free reads of time, state, life, variables and
// velocities, boolean chains, arithmetic) is compiled once and evaluated for
// one player many times; the matching lambdas run over the same player in the
// same run. Counters: ns per token of the evaluator, and the evaluator's time
// divided by the lambdas' time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/script/script.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Line {
  const char *text;
  std::function<int(const Player &)> native;
};

// clang-format off
const Line kCorpus[] = {
  {"time > 10 && ctrl", [](const Player &p) { return p.StateTime > 10 && p.Ctrl != 0; }},
  {"stateno = [200, 299]", [](const Player &p) { return p.StateNo >= 200 && p.StateNo <= 299; }},
  {"statetype != A && movetype = I", [](const Player &p) { return p.StateType != kStateTypeAir && p.MoveType == kMoveTypeIdle; }},
  {"life < lifemax / 3", [](const Player &p) { return p.Life < p.LifeMax / 3; }},
  {"var(5) + var(6) * 2 >= 40", [](const Player &p) { return p.Var[5] + p.Var[6] * 2 >= 40; }},
  {"fvar(3) > 1.5 || vel y < -2.0", [](const Player &p) { return p.FVar[3] > 1.5f || p.VelY < -2.0f; }},
  {"hitcount >= 2 && movecontact", [](const Player &p) { return p.HitCount >= 2 && p.MoveContact != 0; }},
  {"prevstateno != 0 && time % 4 = 0", [](const Player &p) { return p.PrevStateNo != 0 && p.StateTime % 4 == 0; }},
  {"!alive || hitpausetime > 0", [](const Player &p) { return !p.Alive || p.HitPauseTime > 0; }},
  {"facing = 1 && pos y >= 0", [](const Player &p) { return p.Facing == 1 && p.PosY >= 0.0f; }},
};
// clang-format on
constexpr int kLines = (int)(sizeof kCorpus / sizeof kCorpus[0]);
constexpr int kRounds = 20000;

void ExprEvalAgainstNative(benchmark::State &state) {
  GameVarsAlloc();
  Game->config.gameCoord[0] = 640;
  Player *p = (Player *)std::calloc(1, sizeof(Player));
  p->StateTime = 24;
  p->Ctrl = 1;
  p->StateNo = 210;
  p->StateType = kStateTypeStand;
  p->Life = 300;
  p->LifeMax = 1000;
  p->Var[5] = 12;
  p->Var[6] = 15;
  p->FVar[3] = 1.0f;
  p->VelY = -3.0f;
  p->HitCount = 2;
  p->MoveContact = 2;
  p->PrevStateNo = 200;
  p->Alive = 1;
  p->Facing = 1;

  std::vector<Expr> exprs(kLines);
  long tokens = 0;
  for (int i = 0; i < kLines; i++) {
    if (!ExprCompile(kCorpus[i].text, &exprs[i], nullptr, nullptr, kExprExpectAny)) {
      state.SkipWithError(kCorpus[i].text);
      return;
    }
    tokens += exprs[i].Count > 0 ? exprs[i].Count : 1;
  }
  double tEval = 0, tNative = 0;
  long sumEval = 0, sumNative = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int r = 0; r < kRounds; r++) {
      p->StateTime = 24 + (r & 7);
      for (int i = 0; i < kLines; i++) sumEval += TrigEvalBool(p, &exprs[i]);
    }
    auto b = Clock::now();
    for (int r = 0; r < kRounds; r++) {
      p->StateTime = 24 + (r & 7);
      for (int i = 0; i < kLines; i++) sumNative += kCorpus[i].native(*p);
    }
    auto c = Clock::now();
    benchmark::DoNotOptimize(sumEval);
    benchmark::DoNotOptimize(sumNative);
    tEval += std::chrono::duration<double>(b - a).count();
    tNative += std::chrono::duration<double>(c - b).count();
  }
  if (sumEval != sumNative) state.SkipWithError("the evaluator and the native lines disagree");
  const double evaluatedTokens = (double)state.iterations() * kRounds * (double)tokens;
  state.counters["eval_ns_per_token"] = evaluatedTokens > 0 ? tEval * 1e9 / evaluatedTokens : 0;
  state.counters["native_ns_per_token"] = evaluatedTokens > 0 ? tNative * 1e9 / evaluatedTokens : 0;
  state.counters["eval_vs_native"] = tNative > 0 ? tEval / tNative : 0;
  for (Expr &e : exprs) ExprFree(&e);
  std::free(p);
  GameVarsFree();
}

}  // namespace

BENCHMARK(ExprEvalAgainstNative)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
