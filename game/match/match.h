// match: the match with its game loop, rounds, stage, fight screen, the
// post-match screens, the match log and the random generators.
//
// Index of this file:
//   Random generators
//   Stage and fight screen
//   Match start, game loop and post-match screens
//   Match log
#ifndef KORVA_GAME_MATCH_MATCH_H
#define KORVA_GAME_MATCH_MATCH_H

#include "game/match/match_types.h"

// ============================================================================
// Random generators
// ============================================================================

// The seed a generator takes: as unsigned 32-bit, reduced modulo 2^31 - 1,
// 0 becoming 1.
uint32_t RandomGenSeedValue(uint32_t seed);
void RandomGenSeed(RandomGen *gen, uint32_t seed);
// One step: the new state, 1 .. 2^31 - 2. An unseeded generator is seeded with 1 first.
uint32_t RandomGenNext(RandomGen *gen);
// Seeds the game generator; 0 takes the seed from the clock.
void MatchRandomSeed(int32_t seed);
// Seeds the quote generator from seed (0: the next game generator value) and
// marks it seeded; the seed used.
int32_t MatchQuoteRandomSeed(int32_t seed);
int32_t MatchQuoteRandom();  // the next quote generator value

// ============================================================================
// Stage and fight screen
// ============================================================================

// Loads the stage named by stageFile into StageDef. 1, or 0 with the reason
// in the game error text.
int StageLoad();
void FightDefFree();
int FightTeammateFacesLoad();  // 1 or 0
void FightTeammateFacesFree();

// ============================================================================
// Match start, game loop and post-match screens
// ============================================================================

void MatchStart();
// Runs the game loop in mode (kGameLoopFight, WinScreen, SurvivalResults)
// until endGameLoop is set or the match is over. 1, or 0 when an in-match
// reload fails (reason in the game error text).
int MatchGameLoop(int mode);
// Non-zero when the player chose to continue (it may set backToSelect).
int MatchContinueScreen();
void MatchWinScreen();
void MatchSurvivalResultsScreen();
// Clears the explod pools and the pause; copies the winner's quote into victoryQuote.
void MatchPickVictoryQuote();
// Stops the music, saves persistent variables, destroys the players, releases
// their cache uses and frees the stage background.
void MatchUnload();

// ============================================================================
// Match log
// ============================================================================

void MatchLogHeader();
void MatchLogRound();

#endif
