// A seed makes a quick-versus match of two computer players repeat exactly:
// runs in fresh copies of the demo game with the same seed give the same
// match log byte for byte and the same picture at every game tick (the frame
// hash record of the match game loop), whether drawn unthrottled, with
// real-time waits, not at all (the speed test) or with the precache worker
// on. Other seeds give other matches; learned hints saved at shutdown change
// the next run in the same folder until they are deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/korva_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRepeats = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kRepeats = 10;
#else
constexpr int kRepeats = 100;
#endif
#else
constexpr int kRepeats = 100;
#endif
// Runs at once: each is one single-threaded child.
constexpr int kParallel = 4;
constexpr int kRoundTime = 10;

std::vector<std::string> MatchArgs(int seed) {
  return {"ember", "frost", "-p1.ai", "1", "-p2.ai", "1", "-rounds", "1", "-log", "match.txt", "-s", "demo",
          "-seed", std::to_string(seed)};
}

// What a run left: its exit code, standard error, match log and frame hashes.
struct MatchRun {
  int code = -1;
  std::string err, log, frames;
};

// The frame hash record as tick -> hash; repeated ticks are reported.
std::map<long, std::string> ReadFrames(const std::string &text, std::string *problem) {
  std::map<long, std::string> frames;
  std::istringstream in(text);
  long tick;
  std::string hash;
  while (in >> tick >> hash)
    if (!frames.emplace(tick, hash).second && problem) *problem = "tick " + std::to_string(tick) + " drawn twice";
  return frames;
}

// A game copy ready for one match run: its settings changed by setup.
struct SeedGame {
  TestGame game{kRoundTime};
  KorvaChild child;
  std::string FramesPath() { return game.temp.File("frames.txt"); }
  void Start(const std::vector<std::string> &args) {
    child = game.Start(args, "", {"KORVA_FRAME_HASH=" + FramesPath()});
  }
  MatchRun Finish() {
    MatchRun run;
    run.code = KorvaWait(child);
    run.err = TestReadFile(child.errPath);
    run.log = TestReadFile(game.File("match.txt"));
    run.frames = TestReadFile(FramesPath());
    std::filesystem::remove(FramesPath());
    return run;
  }
};

using GameSetup = void (*)(TestGame &);

// count runs of args, each in a fresh copy changed by setup, kParallel at a time.
std::vector<MatchRun> RunFresh(int count, const std::vector<std::string> &args, GameSetup setup = nullptr) {
  std::vector<MatchRun> runs;
  for (int first = 0; first < count; first += kParallel) {
    std::vector<std::unique_ptr<SeedGame>> batch;
    for (int i = first; i < count && i < first + kParallel; i++) {
      batch.push_back(std::make_unique<SeedGame>());
      if (setup) setup(batch.back()->game);
      batch.back()->Start(args);
    }
    for (auto &g : batch) runs.push_back(g->Finish());
  }
  return runs;
}

// Every tick both runs drew shows the same picture; the first difference, else empty.
std::string FramesDiffer(const std::string &a, const std::string &b) {
  std::string problem;
  const std::map<long, std::string> fa = ReadFrames(a, &problem), fb = ReadFrames(b, &problem);
  if (!problem.empty()) return problem;
  for (const auto &[tick, hash] : fa) {
    auto other = fb.find(tick);
    if (other != fb.end() && other->second != hash) return "tick " + std::to_string(tick) + " differs";
  }
  return "";
}

TEST(Seed, RunsInFreshCopiesRepeatTheMatchExactly) {
  const std::vector<MatchRun> runs = RunFresh(kRepeats, MatchArgs(12345));
  const MatchRun &first = runs[0];
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_FALSE(first.log.empty());
  std::string problem;
  const size_t drawn = ReadFrames(first.frames, &problem).size();
  ASSERT_EQ(problem, "");
  ASSERT_GT(drawn, 100u) << "the match drew too few frames";
  for (size_t i = 1; i < runs.size(); i++) {
    ASSERT_EQ(runs[i].code, 0) << "run " << i << ": " << runs[i].err;
    EXPECT_EQ(runs[i].log, first.log) << "run " << i;
    EXPECT_EQ(runs[i].frames, first.frames) << "run " << i << ": " << FramesDiffer(first.frames, runs[i].frames);
  }
}

// Each way of running against a plain run: the same log, and the same hash
// at every tick both drew.
TEST(Seed, RealTimeWaitsSpeedTestPrecacheAndFrameSkippingGiveTheSameMatch) {
  struct Variant {
    const char *name;
    GameSetup setup;
    std::vector<std::string> extra;  // arguments
  };
  const Variant variants[] = {
      {"plain", nullptr, {}},
      {"real-time waits", [](TestGame &g) { g.SetConfig("Debug", "SpeedUp", "0"); }, {}},
      {"speed test", nullptr, {"-speedtest"}},
      {"precache", [](TestGame &g) { g.SetConfig("Misc", "Precache", "1"); }, {}},
      // Three frames of four skipped: the logic runs on, the drawing waits.
      {"frame skipping", nullptr, {"-stresstest", "3"}},
  };
  std::vector<std::unique_ptr<SeedGame>> games;
  for (const Variant &v : variants) {
    games.push_back(std::make_unique<SeedGame>());
    if (v.setup) v.setup(games.back()->game);
    std::vector<std::string> args = MatchArgs(12345);
    args.insert(args.end(), v.extra.begin(), v.extra.end());
    games.back()->Start(args);
  }
  std::vector<MatchRun> runs;
  for (auto &g : games) runs.push_back(g->Finish());
  const MatchRun &plain = runs[0];
  ASSERT_EQ(plain.code, 0) << plain.err;
  for (size_t i = 1; i < runs.size(); i++) {
    SCOPED_TRACE(variants[i].name);
    ASSERT_EQ(runs[i].code, 0) << runs[i].err;
    EXPECT_EQ(runs[i].log, plain.log);
    EXPECT_EQ(FramesDiffer(plain.frames, runs[i].frames), "");
  }
  // The skipping run drew some frames, not all (with real-time waits a slow
  // machine may skip some too).
  std::string problem;
  const size_t skipDrawn = ReadFrames(runs[4].frames, &problem).size();
  EXPECT_GT(skipDrawn, 10u);
  EXPECT_LT(skipDrawn, ReadFrames(plain.frames, &problem).size());
}

TEST(Seed, OtherSeedsGiveOtherMatches) {
  std::set<std::string> logs;
  std::vector<std::unique_ptr<SeedGame>> games;
  for (int seed : {1, 2, 3, 77, 4096, 99999}) {
    games.push_back(std::make_unique<SeedGame>());
    games.back()->Start(MatchArgs(seed));
  }
  for (auto &g : games) {
    MatchRun run = g->Finish();
    ASSERT_EQ(run.code, 0) << run.err;
    logs.insert(run.log);
  }
  EXPECT_GE(logs.size(), 2u);
}

TEST(Seed, LearnedHintsChangeTheNextRunUntilDeleted) {
  SeedGame g;
  auto run = [&g] {
    std::filesystem::remove(g.game.File("match.txt"));
    g.Start(MatchArgs(12345));
    return g.Finish();
  };
  const MatchRun first = run();
  ASSERT_EQ(first.code, 0) << first.err;
  const std::vector<std::string> hints = AddedCharFiles(g.game);
  ASSERT_EQ(hints.size(), 2u) << "the run saved no learned hints for both characters";

  std::vector<std::string> learned;
  for (const std::string &file : hints) learned.push_back(TestReadFile(file));

  const MatchRun second = run();
  ASSERT_EQ(second.code, 0) << second.err;
  // Had the second run not read them, it would have repeated the first and
  // saved the same hints; read and merged with what it learned, they differ.
  for (size_t i = 0; i < hints.size(); i++) EXPECT_NE(TestReadFile(hints[i]), learned[i]) << hints[i];
  const std::string log = g.game.Log();
  for (const char *name : {"ember.ai", "frost.ai"}) {
    EXPECT_NE(log.find(std::string("Loading learned AI ") + name + "...OK"), std::string::npos) << name;
    EXPECT_EQ(log.find(std::string("Ignoring invalid AI file: ") + name), std::string::npos) << name;
  }

  for (const std::string &file : hints) std::filesystem::remove(file);
  const MatchRun third = run();
  ASSERT_EQ(third.code, 0) << third.err;
  EXPECT_EQ(third.log, first.log);
  EXPECT_EQ(third.frames, first.frames) << FramesDiffer(first.frames, third.frames);
}

}  // namespace
