// Evaluating a typical hit definition (some hundred expressions, a few of
// them reading the player) beside the same number of constant ExprEvalInt
// calls in the same run. Counters: ns per hit definition, and its time
// divided by the constants' time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/script/script.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 2000;

const char kHitDef[] =
    "[G]\n"
    "attr = S, NA\ndamage = 23, 4\nanimtype = medium\nguardflag = MA\nhitflag = MAF\npriority = 4, Hit\n"
    "pausetime = 12, 12\nsparkno = 1\nsparkxy = -10, -70\nhitsound = 5, 2\nguardsound = 6, 0\n"
    "ground.type = high\nground.slidetime = 12\nground.hittime = 14\nground.velocity = -5\n"
    "air.velocity = -3, -4\nair.juggle = var(3)\nfall = var(4) > 0\np2stateno = var(5)\n"
    "palfx.time = 10\npalfx.add = 40, 0, 0\nenvshake.time = 6\nenvshake.ampl = -3\n";

// The expressions a block holds: every Expr of the record.
constexpr int kBlockExprs = (int)(sizeof(SCtrlHitDefParams) / sizeof(Expr));

void HitDefApplyAgainstConstants(benchmark::State &state) {
  GameVarsAlloc();
  Game->config.gameCoord[0] = 640;
  Player *p = (Player *)std::calloc(1, sizeof(Player));
  p->Var[3] = 2;
  p->Var[4] = 1;
  p->Var[5] = 5010;
  KFstream *stream = KFstreamOpenMemory(kHitDef, sizeof kHitDef - 1);
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  TxtParseFindGroup(text, "G");
  SCtrlHitDefParams block{};
  if (!SCtrlHitDefParse(text, &block, nullptr)) {
    state.SkipWithError(GameErrorText());
    return;
  }
  TxtParseFree(text);
  std::vector<Expr> constants(kBlockExprs);
  for (int i = 0; i < kBlockExprs; i++) ExprSetInt(&constants[i], i);

  HitDef hit{};
  double tApply = 0, tConst = 0;
  long sum = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int r = 0; r < kRounds; r++) {
      SCtrlHitDefApply(&block, &hit, p);
      sum += hit.damage;
    }
    auto b = Clock::now();
    for (int r = 0; r < kRounds; r++)
      for (const Expr &e : constants) sum += ExprEvalInt(p, &e, 1);
    auto c = Clock::now();
    benchmark::DoNotOptimize(sum);
    tApply += std::chrono::duration<double>(b - a).count();
    tConst += std::chrono::duration<double>(c - b).count();
  }
  const double applies = (double)state.iterations() * kRounds;
  state.counters["apply_ns"] = applies > 0 ? tApply * 1e9 / applies : 0;
  state.counters["apply_vs_constants"] = tConst > 0 ? tApply / tConst : 0;
  SCtrlHitDefFree(&block);
  std::free(p);
  GameVarsFree();
}

}  // namespace

BENCHMARK(HitDefApplyAgainstConstants)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
