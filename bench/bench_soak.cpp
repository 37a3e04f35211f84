// A long run of the built engine: `korva -stresstest 10 -log soak.txt` in a
// copy of the demo game (unthrottled, no first-run rewrite), where VS Mode is
// chosen once on the title menu through the event seam; from then on the
// computer picks and fights one match after another. The benchmark counts the
// "[Match n]" blocks of the match log as they come and reads the engine's
// resident memory (VmRSS of /proc/<pid>/status) after the early and the late
// mark: when the block of the match after it appears, and the highest seen
// while the mark's match ran.
//
// The marks are 100 and 1,000 matches; KORVA_SOAK_MATCHES="20,200" (early,
// late) gives a quicker run. KORVA_SOAK_TIMEOUT is the limit of the whole run
// in seconds (default 6 hours); a match that takes longer than two minutes
// to follow the one before it is a hang. Counters: rss_vs_early (resident
// memory after the late mark divided by that after the early one; the aim is
// 1.05 or less), peak_vs_early (the same of the highest values), both marks'
// figures in KiB, the matches counted and the seconds a match took.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/korva_process.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> kEnv = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
// VS Mode is the title menu's second item.
const char kScript[] = "wait Entering character select.\n30 press down\n36 press enter\n";

// Sets key = value in the group of a definition text, in place of the key's
// own line, or at the group's top when it has none.
void SetSetting(std::string &text, const std::string &group, const std::string &key, const std::string &value) {
  auto lower = [](std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
  };
  std::istringstream in(text);
  std::string out, current, line;
  bool done = false;
  while (std::getline(in, line)) {
    const std::string bare = line.substr(0, line.find(';'));
    if (!bare.empty() && bare[0] == '[') {
      current = lower(bare.substr(1, bare.find(']') - 1));
      out += line + "\n";
      if (!done && current == lower(group)) {
        out += key + " = " + value + "\n";
        done = true;
      }
      continue;
    }
    if (current == lower(group) && lower(bare.substr(0, bare.find_first_of(" \t="))) == lower(key)) continue;
    out += line + "\n";
  }
  if (!done) out += "[" + group + "]\n" + key + " = " + value + "\n";
  text = out;
}

// The resident memory of the process in KiB, or -1.
long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Counts the "[Match n]" lines of a growing file, reading only what is new.
struct MatchCounter {
  std::string path;
  std::streamoff at = 0;
  std::string partial;
  int count = 0;
  int lastNo = 0;

  void Read() {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end <= at) return;
    in.seekg(at);
    std::string chunk((size_t)(end - at), '\0');
    in.read(chunk.data(), (std::streamsize)chunk.size());
    at = end;
    partial += chunk;
    for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
      std::string line = partial.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      int no = 0;
      char close = 0;
      if (std::sscanf(line.c_str(), "[Match %d%c", &no, &close) == 2 && close == ']') {
        count++;
        lastNo = no;
      }
    }
  }
};

void SoakOfComputerMatches(benchmark::State &state) {
  const int early = (int)state.range(0), late = (int)state.range(1);
  const char *limitText = std::getenv("KORVA_SOAK_TIMEOUT");
  const double limitSeconds = limitText && std::atof(limitText) > 0 ? std::atof(limitText) : 6 * 3600.0;
  constexpr double kHangSeconds = 120.0;
  setenv("KORVA_SOURCE_DIR", KORVA_SOURCE_TREE, 0);

  for (auto _ : state) {
    DemoGameCopy game;
    std::string cfg = TestReadFile(game.File("data/korva.cfg"));
    SetSetting(cfg, "Config", "FirstRun", "0");
    SetSetting(cfg, "Debug", "Debug", "1");
    SetSetting(cfg, "Debug", "SpeedUp", "1");
    std::ofstream(game.File("data/korva.cfg"), std::ios::binary) << cfg;
    std::ofstream(game.temp.File("events.txt")) << kScript;
    std::vector<std::string> env = kEnv;
    env.push_back("KORVA_EVENT_SCRIPT=" + game.temp.File("events.txt"));

    const auto t0 = Clock::now();
    KorvaChild child = KorvaStart(game.dir, {"-stresstest", "10", "-log", "soak.txt"}, env);
    MatchCounter counter;
    counter.path = game.File("soak.txt");
    long rssEarly = -1, rssLate = -1, peakEarly = -1, peakLate = -1, peak = -1;
    double tEarly = 0, tLate = 0;
    auto lastMatch = Clock::now();
    int seen = 0;
    std::string failure;
    for (;;) {
      int status = 0;
      if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
        child.pid = -1;
        failure = "the engine ended after " + std::to_string(counter.count) + " matches";
        break;
      }
      const long rss = ResidentKiB(child.pid);
      counter.Read();
      const auto now = Clock::now();
      if (counter.count > seen) {
        // A new match began: the one before it is over.
        const int done = counter.count - 1;
        if (seen <= early && early <= done && rssEarly < 0) {
          rssEarly = rss;
          peakEarly = peak;
          tEarly = std::chrono::duration<double>(now - t0).count();
        }
        if (seen <= late && late <= done) {
          rssLate = rss;
          peakLate = peak;
          tLate = std::chrono::duration<double>(now - t0).count();
          break;
        }
        seen = counter.count;
        peak = rss;
        lastMatch = now;
      } else if (rss > peak) {
        peak = rss;
      }
      if (std::chrono::duration<double>(now - lastMatch).count() > kHangSeconds) {
        failure = "no new match for two minutes after " + std::to_string(counter.count) + " matches";
        break;
      }
      if (std::chrono::duration<double>(now - t0).count() > limitSeconds) {
        failure = "the time limit came after " + std::to_string(counter.count) + " matches";
        break;
      }
      usleep(5000);
    }
    if (child.pid > 0) {
      kill(child.pid, SIGKILL);
      KorvaWait(child, 10000);
    }
    state.counters["matches"] = counter.count;
    state.counters["last_match_no"] = counter.lastNo;
    if (!failure.empty()) {
      if (rssEarly > 0) state.counters["rss_early_kib"] = (double)rssEarly;
      state.SkipWithError(failure.c_str());
      return;
    }
    state.counters["rss_vs_early"] = rssEarly > 0 ? (double)rssLate / (double)rssEarly : 0.0;
    state.counters["peak_vs_early"] = peakEarly > 0 ? (double)peakLate / (double)peakEarly : 0.0;
    state.counters["rss_early_kib"] = (double)rssEarly;
    state.counters["rss_late_kib"] = (double)rssLate;
    state.counters["peak_early_kib"] = (double)peakEarly;
    state.counters["peak_late_kib"] = (double)peakLate;
    state.counters["seconds_per_match"] = late > early ? (tLate - tEarly) / (late - early) : 0.0;
  }
}

}  // namespace

int main(int argc, char **argv) {
  int early = 100, late = 1000;
  if (const char *marks = std::getenv("KORVA_SOAK_MATCHES")) {
    int a = 0, b = 0;
    if (std::sscanf(marks, "%d,%d", &a, &b) == 2 && a >= 1 && b > a) {
      early = a;
      late = b;
    } else {
      std::fprintf(stderr, "KORVA_SOAK_MATCHES wants \"early,late\" with 1 <= early < late\n");
      return 2;
    }
  }
  benchmark::RegisterBenchmark("SoakOfComputerMatches", SoakOfComputerMatches)
      ->Args({early, late})
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
