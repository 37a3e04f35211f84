// Compiling a character's states against reading their text: a generated
// state file of about 20,000 lines (statedefs with their keys and
// controllers with trigger lines of everyday expressions) is read with
// TxtParseRead, then compiled into a state table. Counters: the compile time
// divided by the read time, and the compile time per run in milliseconds
// (what precaching a character of this size spends on its states).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/script/script.h"

namespace {

using Clock = std::chrono::steady_clock;

// About `lines` lines of states: each statedef has 7 key lines and 6
// controllers of 5 to 7 lines.
std::string StateText(int lines) {
  std::string s;
  int written = 0;
  for (int n = 0; written < lines; n++) {
    const std::string no = std::to_string(n);
    s += "[Statedef " + no + "]\ntype = S\nmovetype = A\nphysics = S\njuggle = 4\nvelset = 0, 0\nctrl = 0\nanim = " +
         no + "\n";
    written += 8;
    for (int c = 0; c < 6; c++) {
      s += "[State " + no + ", " + std::to_string(c) + "]\ntype = Null\n";
      s += "triggerall = time > " + std::to_string(c) + " && stateno = " + no + "\n";
      s += "trigger1 = animtime = 0 || (vel y > 0.5 && pos y >= -10)\n";
      s += "trigger2 = var(" + std::to_string(c) + ") = 3 && random < 500\n";
      s += "trigger2 = ctrl && statetype != A\n";
      s += "persistent = 0\n";
      written += 7;
    }
  }
  return s;
}

TxtParse *Read(const std::string &bytes) {
  KFstream *stream = KFstreamOpenMemory(bytes.data(), bytes.size());
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return text;
}

void StateCompileAgainstRead(benchmark::State &state) {
  const std::string bytes = StateText((int)state.range(0));
  CharDef *def = (CharDef *)std::calloc(1, sizeof(CharDef));
  def->EngineVersion = kEngineVersion;
  double tRead = 0, tCompile = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    TxtParse *text = Read(bytes);
    auto b = Clock::now();
    StateTable *table = StateDefTableLoad(text, def);
    auto c = Clock::now();
    if (!table) state.SkipWithError(GameErrorText());
    benchmark::DoNotOptimize(table);
    StateDefTableFree(table);
    TxtParseFree(text);
    tRead += std::chrono::duration<double>(b - a).count();
    tCompile += std::chrono::duration<double>(c - b).count();
  }
  state.counters["compile_vs_read"] = tRead > 0 ? tCompile / tRead : 0;
  state.counters["compile_ms"] = state.iterations() ? tCompile * 1000.0 / (double)state.iterations() : 0;
  std::free(def);
}

}  // namespace

BENCHMARK(StateCompileAgainstRead)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
