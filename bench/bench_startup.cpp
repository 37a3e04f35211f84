// Start-up of the engine on the demo game, from starting the process to the
// "Entering main loop" line of its status log, against a reference measured
// in the same run: reading whole every file of the game folder that start-up
// opens (found by watching the folder during a first start). The game is a
// copy whose motif names no logo storyboard, which would otherwise play for
// seconds before that line. Counters: start-up time divided by the
// reference's, the start-up and reference times in milliseconds, and the
// number and size of the files start-up opened.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/korva_process.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::vector<std::string> kEnv = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
const char kMainLoopLine[] = "Entering main loop";

// The motif without its logo storyboard.
bool DropLogo(const DemoGameCopy &game) {
  const std::string path = game.File("data/system.def");
  std::istringstream in(TestReadFile(path));
  std::string edited;
  bool dropped = false;
  for (std::string line; std::getline(in, line);) {
    std::string key = line.substr(0, line.find('='));
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    for (char &c : key) c = (char)std::tolower((unsigned char)c);
    if (line.find('=') != std::string::npos && key == "logo.storyboard") {
      line = "logo.storyboard =";
      dropped = true;
    }
    edited += line + "\n";
  }
  if (dropped) std::ofstream(path, std::ios::binary) << edited;
  return dropped;
}

// Starts the engine in the game and waits for the main-loop line of its log:
// the seconds that took, or a negative value when it did not come. The
// engine is stopped either way.
double TimeToMainLoop(const DemoGameCopy &game) {
  fs::remove(game.File("korva.log"));
  const auto t0 = Clock::now();
  KorvaChild child = KorvaStart(game.dir, {}, kEnv);
  double seconds = -1.0;
  const auto deadline = t0 + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (TestReadFile(game.File("korva.log")).find(kMainLoopLine) != std::string::npos) {
      seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(child.pid, SIGKILL);
  KorvaWait(child);
  return seconds;
}

// The files of the game folder that one start-up opens, up to the main loop.
std::set<std::string> FilesStartupOpens(const DemoGameCopy &game) {
  std::set<std::string> files;
  const int watcher = inotify_init1(IN_NONBLOCK);
  if (watcher < 0) return files;
  std::map<int, std::string> folders;
  auto watch = [&](const std::string &folder) {
    const int wd = inotify_add_watch(watcher, folder.c_str(), IN_OPEN);
    if (wd >= 0) folders[wd] = folder;
  };
  watch(game.dir);
  for (const auto &entry : fs::recursive_directory_iterator(game.dir))
    if (entry.is_directory()) watch(entry.path().string());
  TimeToMainLoop(game);
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(watcher, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
      if (event->len > 0 && folders.count(event->wd)) {
        const std::string path = folders[event->wd] + "/" + event->name;
        // What start-up writes is not what it reads.
        if (fs::is_regular_file(path) && fs::path(path).filename() != "korva.log" &&
            fs::path(path).filename().string().rfind("test-", 0) != 0)
          files.insert(path);
      }
      at += (ssize_t)sizeof(inotify_event) + event->len;
    }
  }
  close(watcher);
  return files;
}

void StartupAgainstReading(benchmark::State &state) {
  DemoGameCopy game;
  if (!DropLogo(game)) {
    state.SkipWithError("the motif names no logo storyboard to drop");
    return;
  }
  const std::set<std::string> files = FilesStartupOpens(game);
  if (files.empty()) {
    state.SkipWithError("no file of the game folder was seen opening");
    return;
  }
  double tStartup = 0, tReference = 0;
  uintmax_t bytes = 0;
  for (auto _ : state) {
    const double startup = TimeToMainLoop(game);
    if (startup < 0) {
      state.SkipWithError("the engine never reached its main loop");
      return;
    }
    const auto t0 = Clock::now();
    bytes = 0;
    for (const std::string &file : files) {
      std::ifstream in(file, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      benchmark::DoNotOptimize(text);
      bytes += text.size();
    }
    tReference += std::chrono::duration<double>(Clock::now() - t0).count();
    tStartup += startup;
  }
  const double runs = (double)state.iterations();
  state.counters["time_vs_reference"] = tReference > 0 ? tStartup / tReference : 0.0;
  state.counters["startup_ms"] = tStartup / runs * 1000.0;
  state.counters["reference_ms"] = tReference / runs * 1000.0;
  state.counters["files"] = (double)files.size();
  state.counters["file_kb"] = (double)bytes / 1024.0;
}
BENCHMARK(StartupAgainstReading)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
