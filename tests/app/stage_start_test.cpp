// A quick-versus run of the engine in a copy of the demo game: the demo
// stage, its background and the helper records load and the run ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/korva_process.h"

namespace {

TEST(StageStart, AQuickVersusRunLoadsTheDemoStage) {
  DemoGameCopy game;
  // The match itself is not the point here: the tick limit ends it at once.
  // Without sound, SDL's audio thread does not race its own video start-up.
  KorvaResult run = KorvaRun(game.dir, {"ember", "frost", "-limit", "10", "-nosound"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string log = game.Log();
  EXPECT_NE(log.find("Initializing stage...\n  Loading BG...OK\n  Allocating helpers...OK\nStage initialized OK\n"),
            std::string::npos)
      << log;
}

}  // namespace
