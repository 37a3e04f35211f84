// Compiling the trigger lines of a large state file against reading that file:
// 100,000 generated lines of the shapes state files use (comparisons,
// intervals, commands, redirections, old-style suffixes, nested functions and
// assignments) are compiled one by one, and the same text is read with
// TxtParseRead in the same run. Counter: compile time divided by read time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/script/script.h"
#include "tests/support/charwrite.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both the number of lines generated and the count of successful compiles each iteration must
// reach.
constexpr int kLines = 100000;

// One generated trigger expression; seed drives the shape and the numbers.
std::string TriggerLine(uint32_t seed) {
  // Gives a from 0 to 299 and b from 0 to 59, while the seed's last decimal digit picks the shape.
  // Seed 197121 gives a = 770 % 300 = 170, b = 3 and shape 1: "ctrl || (stateno = [170, 173])".
  const int a = (int)(seed >> 8) % 300, b = (int)(seed >> 16) % 60;
  char line[256];
  switch (seed % 10) {
    case 0: std::snprintf(line, sizeof line, "time > %d && command = \"jab\"", a); break;
    case 1: std::snprintf(line, sizeof line, "ctrl || (stateno = [%d, %d])", a, a + b); break;
    case 2: std::snprintf(line, sizeof line, "var(%d) := var(%d) + %d", b, b, a); break;
    case 3: std::snprintf(line, sizeof line, "animelem = %d, >= %d", b + 1, a % 7); break;
    case 4: std::snprintf(line, sizeof line, "p2bodydist x < %d && statetype != A && movetype = H", a); break;
    case 5:
      // The remainder keeps the fvar index between 0 and 39.
      std::snprintf(line, sizeof line, "cond(random < %d, %d.5, ifelse(life > %d, fvar(%d), 3))", a, b, a, b % 40);
      break;
    case 6: std::snprintf(line, sizeof line, "helper(%d), pos y > -%d.25 && enemynear, life < %d", b, a, a * 3); break;
    // Adding 1 keeps the divisor between 1 and 60, never zero.
    case 7: std::snprintf(line, sizeof line, "gethitvar(damage) * const(data.attack) / %d >= %d", b + 1, a); break;
    // The modulus is at least 2 and the value compared with it is 0 or 1, so the value is always a
    // possible remainder.
    case 8: std::snprintf(line, sizeof line, "timemod = %d, %d && !(hitdefattr = SC, NA, HP)", b + 2, b % 2); break;
    default: std::snprintf(line, sizeof line, "(vel x ** 2 + vel y ** 2) * %d.0 != (%d, %d]", b, -a, a); break;
  }
  return line;
}

// Builds a zeroed character holding just an engine version and a command set. The caller releases
// the commands and then the block itself.
CharDef *FixtureCharacter() {
  CharDef *def = (CharDef *)std::calloc(1, sizeof(CharDef));
  def->EngineVersion = StageParseEngineVersion("1.0");
  const std::string commands = CharFixtureMake().cmd;
  KFstream *s = KFstreamOpenMemory(commands.data(), commands.size());
  TxtParse *text = TxtParseRead(s, kTxtParsePlain);
  KFstreamClose(s);
  // Supplies the command set that lines such as command = "jab" are compiled against.
  CmdSetLoad(text, &def->Cmds);
  TxtParseFree(text);
  return def;
}

void ExprCompileAgainstTextRead(benchmark::State &state) {
  std::vector<std::string> lines;
  std::string file;
  uint32_t seed = 12345;
  for (int i = 0; i < kLines; i++) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed starting seed makes every run produce
    // the same lines.
    seed = seed * 1664525u + 1013904223u;
    if (i % 20 == 0) file += "[State 200, " + std::to_string(i / 20) + "]\ntype = Null\n";
    lines.push_back(TriggerLine(seed));
    file += "trigger1 = " + lines.back() + "\n";
  }
  CharDef *def = FixtureCharacter();
  // Sized before the timing, so the compile loop never grows the vector.
  std::vector<Expr> compiled(lines.size());
  double tCompile = 0, tRead = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    int ok = 0;
    // Adds up the return values, so the total equals kLines only when each successful compile
    // returns 1.
    for (size_t i = 0; i < lines.size(); i++) ok += ExprCompile(lines[i].c_str(), &compiled[i], def, nullptr, 0);
    auto b = Clock::now();
    KFstream *s = KFstreamOpenMemory(file.data(), file.size());
    TxtParse *text = TxtParseRead(s, kTxtParsePlain);
    KFstreamClose(s);
    auto c = Clock::now();
    // SkipWithError does not leave the loop body, so the frees below still run after a failure.
    if (ok != kLines || !text) state.SkipWithError("a generated line did not compile");
    TxtParseFree(text);
    // Freed after the last clock read, which keeps it out of both totals, and before the next
    // iteration fills the same slots again.
    for (Expr &e : compiled) ExprFree(&e);
    tCompile += std::chrono::duration<double>(b - a).count();
    tRead += std::chrono::duration<double>(c - b).count();
  }
  state.counters["compile_vs_txtparse"] = tRead > 0 ? tCompile / tRead : 0;
  state.SetItemsProcessed((int64_t)state.iterations() * kLines);
  // The command set lives inside def, so it must be released before def is.
  CmdSetFree(&def->Cmds);
  std::free(def);
}

}  // namespace

BENCHMARK(ExprCompileAgainstTextRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
