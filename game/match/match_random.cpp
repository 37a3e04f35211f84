// The game and quote random generators (Park-Miller minimal standard).
#include <ctime>

#include "game/app/app.h"
#include "game/match/match.h"

namespace {

constexpr uint32_t kRandomMultiplier = 16807;
constexpr uint32_t kRandomModulus = 0x7FFFFFFF;  // 2^31 - 1

}  // namespace

uint32_t RandomGenSeedValue(uint32_t seed) {
  // Any 32-bit seed (a clock after 2038, a negative number) lands inside the
  // generator's range; 0 would pin it at 0 for ever.
  seed %= kRandomModulus;
  return seed == 0 ? 1 : seed;
}

void RandomGenSeed(RandomGen *gen, uint32_t seed) {
  if (!gen) return;
  gen->multiplier = kRandomMultiplier;
  gen->modulus = kRandomModulus;
  gen->state = RandomGenSeedValue(seed);
}

uint32_t RandomGenNext(RandomGen *gen) {
  if (!gen) return 1;
  if (gen->modulus == 0 || gen->state == 0) RandomGenSeed(gen, gen->state);
  gen->state = (uint32_t)((uint64_t)gen->state * gen->multiplier % gen->modulus);
  return gen->state;
}

void MatchRandomSeed(int32_t seed) {
  if (!Game) return;
  uint32_t value = seed != 0 ? (uint32_t)seed : (uint32_t)(uint64_t)time(nullptr);
  RandomGenSeed(&Game->runtime.gameRandom, value);
}

int32_t MatchQuoteRandomSeed(int32_t seed) {
  if (!Game) return seed;
  uint32_t drawn = RandomGenNext(&Game->runtime.gameRandom);
  uint32_t value = seed != 0 ? (uint32_t)seed : drawn;
  RandomGenSeed(&Game->match.matchRandom, value);
  Game->match.matchRandomSeeded = 1;
  return (int32_t)Game->match.matchRandom.state;
}

int32_t MatchQuoteRandom() {
  if (!Game) return 1;
  return (int32_t)RandomGenNext(&Game->match.matchRandom);
}
