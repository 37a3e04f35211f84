// Building a roster of 200 generated characters, each with a 5 MB sprite
// archive, against a reference measured in the same run: reading each
// character's definition file whole and a sprite archive holding only its
// three portraits. Counters: bytes the process read (the system's count of
// bytes read) and time of the roster load, each divided by the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/frontend/frontend_local.h"
#include "tests/support/charwrite.h"
#include "tests/support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCharacters = 200;

// "c<i>": the folder of character i.
std::string Name(int i) {
  char name[16];
  snprintf(name, sizeof name, "c%d", i);
  return name;
}

// The fixture character with the three portraits and, when big, a filler
// sprite that brings its archive to about 5 MB.
CharFixture Character(bool big) {
  CharFixture f = CharFixtureMake("fighter");
  f.images.resize(2);
  for (int number = 0; number < 3; number++) {
    SprFixImage portrait = f.images[0];
    portrait.group = 9000;
    portrait.number = number;
    portrait.width = portrait.height = number == 0 ? 25 : 120;
    portrait.pixels.assign((size_t)portrait.width * portrait.height, (uint8_t)(number + 1));
    f.images.push_back(portrait);
  }
  if (big) {
    SprFixImage filler = f.images[0];
    filler.group = 100;
    filler.width = filler.height = 2290;
    filler.pixels.resize((size_t)filler.width * filler.height);
    for (size_t i = 0; i < filler.pixels.size(); i++) filler.pixels[i] = (uint8_t)(i * 2654435761u >> 24);
    f.images.push_back(filler);
  }
  return f;
}

void RosterLoadAgainstReading(benchmark::State &state) {
  TestTempDir dir;
  TestChdir in{dir.path};
  LogPrintf("close log");
  CharFixtureGameStart();
  // One archive of each kind on disk; every character links to them.
  const CharFixture big = Character(true), small = Character(false);
  CharFixtureWriteFolder(big, dir.File("template"));
  CharFixtureWriteFolder(small, dir.File("portraits"));
  std::string lines;
  for (int i = 0; i < kCharacters; i++) {
    const std::string folder = dir.File("chars/" + Name(i));
    std::filesystem::create_directories(folder);
    for (const auto &entry : std::filesystem::directory_iterator(dir.File("template")))
      std::filesystem::create_hard_link(entry.path(), folder + "/" + entry.path().filename().string());
    lines += Name(i) + "/fighter.def\n";
  }
  FixtureFilesWriteFolder({{"data/select.def", "[Options]\n[Characters]\n" + lines}}, dir.path);
  TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
  Game->motif.coord.width = 320;
  static const int kPortraits[] = {9000, 0, 9000, 1, 9000, 2, -1};

  double tRoster = 0, tReference = 0;
  long long bRoster = 0, bReference = 0;
  for (auto _ : state) {
    SelectInfo &s = Game->selectInfo;
    s.rows = 20;
    s.columns = 10;
    s.grid = (SelectCell *)calloc(kCharacters, sizeof(SelectCell));
    long long b0 = TestProcessBytesRead();
    auto t0 = Clock::now();
    SelectRosterAlloc();
    SelectDefLoad("select.def");
    if (SelectRosterLoad() != 1 || Game->charList.count != kCharacters) state.SkipWithError("roster");
    auto t1 = Clock::now();
    long long b1 = TestProcessBytesRead();
    SelectGridFree(&s);
    free(Game->charList.roster);
    free(Game->charList.arcadeOrder);
    Game->charList = CharList{};
    free(Game->matchSetup.stages);
    Game->matchSetup.stages = nullptr;

    auto t2 = Clock::now();
    for (int i = 0; i < kCharacters; i++) {
      std::ifstream def(dir.File("chars/" + Name(i) + "/fighter.def"), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(def)), std::istreambuf_iterator<char>());
      benchmark::DoNotOptimize(text);
      KFstream *stream = KFstreamOpenFile("portraits/fighter.sff", "rb");
      SprArchiveFree(SprArchiveReadSelected(stream, kPortraits));
      KFstreamClose(stream);
    }
    auto t3 = Clock::now();
    long long b3 = TestProcessBytesRead();
    tRoster += std::chrono::duration<double>(t1 - t0).count();
    tReference += std::chrono::duration<double>(t3 - t2).count();
    bRoster += b1 - b0;
    bReference += b3 - b1;
  }
  state.counters["bytes_vs_reference"] = bReference > 0 ? (double)bRoster / (double)bReference : 0.0;
  state.counters["time_vs_reference"] = tReference > 0 ? tRoster / tReference : 0.0;
  state.counters["roster_bytes_per_char"] = (double)bRoster / state.iterations() / kCharacters;
  CharFixtureGameEnd();
}
BENCHMARK(RosterLoadAgainstReading)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
