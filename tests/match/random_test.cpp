// The random generators: the minimal standard sequence, seeds folded into
// range, and the quote generator seeded from the game generator.
#include "game/match/match.h"
#include "tests/app/app_test_util.h"

namespace {

TEST(RandomGen, MinimalStandardSequenceFromSeedOne) {
  RandomGen gen{};
  RandomGenSeed(&gen, 1);
  EXPECT_EQ(RandomGenNext(&gen), 16807u);
  EXPECT_EQ(RandomGenNext(&gen), 282475249u);
  EXPECT_EQ(RandomGenNext(&gen), 1622650073u);
  for (int i = 4; i < 10000; ++i) RandomGenNext(&gen);
  EXPECT_EQ(RandomGenNext(&gen), 1043618065u);
}

TEST(RandomGen, SeedsAreFoldedIntoRange) {
  struct Case {
    uint32_t seed;
    uint32_t state;
  };
  const Case cases[] = {
      {0, 1},                     // would pin the generator at 0
      {12345, 12345},
      {0x7FFFFFFE, 0x7FFFFFFE},
      {0x7FFFFFFF, 1},            // the modulus itself
      {0x80000005u, 6},           // a clock after 2038
      {(uint32_t)-12345, 2147471304u},  // a negative seed
      {0xFFFFFFFFu, 1},
  };
  for (const Case &c : cases) {
    RandomGen gen{};
    RandomGenSeed(&gen, c.seed);
    EXPECT_EQ(gen.state, c.state) << c.seed;
    EXPECT_NE(RandomGenNext(&gen), 0u);
  }
  RandomGen zero{};  // never seeded
  EXPECT_EQ(RandomGenNext(&zero), 16807u);
}

TEST(RandomGen, QuoteGeneratorSeedsFromTheGameGenerator) {
  AppBlock block;
  MatchRandomSeed(1);
  EXPECT_EQ(Game->runtime.gameRandom.state, 1u);
  EXPECT_EQ(MatchQuoteRandomSeed(0), 16807);
  EXPECT_EQ(Game->match.matchRandomSeeded, 1);
  EXPECT_EQ(MatchQuoteRandom(), 282475249);
  // A given seed is used as it is, and the game generator still steps once.
  EXPECT_EQ(MatchQuoteRandomSeed(5), 5);
  EXPECT_EQ(Game->runtime.gameRandom.state, 282475249u);
  EXPECT_EQ(MatchQuoteRandom(), 5 * 16807);
  MatchRandomSeed(-7);
  EXPECT_GE(Game->runtime.gameRandom.state, 1u);
  EXPECT_LT(Game->runtime.gameRandom.state, 0x7FFFFFFFu);
  MatchRandomSeed(0);  // from the clock
  EXPECT_GE(Game->runtime.gameRandom.state, 1u);
  EXPECT_LT(Game->runtime.gameRandom.state, 0x7FFFFFFFu);
}

}  // namespace
