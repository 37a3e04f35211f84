// match: the match with its game loop, rounds, stage, fight screen, the
// post-match screens, the match log and the random generators.
//
// The shell (game/app) and the front end (game/frontend) stand above the
// match and call into it freely. The folders below it, game/players and
// game/script, call up into it in these few places only, where the
// layering bends:
// - the camera: CameraGetX, CameraGetY, CameraScale320, CameraFollowPlayers
// - the quote generator, which scripts and the computer player draw from: MatchQuoteRandom
// - the win icons: FightWinIconSet, FightWinIconRecordKO
// - the combo counters: FightComboAddHits
// - the round's results: MatchGetWinner, FightSideIsPerfect, MatchIsPostMatchMode
// - the collision box display: DebugDrawClsnBoxes
// - the version readers character definitions share with stages:
//   StageParseEngineVersion, StageParseVersionDate
//
// Index of this file:
//   Random generators
//   Stage and fight screen
//   Camera
//   Debug display
//   Win icons
//   Fight screen drawing, combo counters and training menu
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

// Versions and dates of definition files, packed so that they compare as
// numbers: a version v (digits and points) as (major, first decimal, the
// two-digit remainder) in the three high bytes, so "1.0" is 0x1000000; a date
// "month,day,year" as (year x 100 + month) x 100 + day - 0x1000000, below
// every version.
// 1 when the text is not empty and holds only digits and '.'.
int StageIsVersionNumber(const char *text);
// The packed version or date; 0 for a null, empty or non-numeric text and for
// a date not above 0x1000000.
uint32_t StageParseVersionDate(const char *text);
// The same for an engine version: a number must be below 100 and a date
// between 0x1000001 and 20090900 packed as (year x 100 + month) x 100 + day;
// anything else gives 0.
uint32_t StageParseEngineVersion(const char *text);

// Loads the stage named by stageFile into StageDef: its groups, its music
// (while sound is on), its background into stageBG, the floor line, and the
// player table's helper records (slot count 4 + helpermax). 1, or 0 with the
// reason in the game error text.
int StageLoad();
// Reads the stage file's background into stageBG (a previous one freed). 1,
// or 0 with the reason in the game error text.
int StageLoadBackground();
// Reads the fight screen definition at path into fightDef, loading its
// sprites, sounds (while sound is on), fonts and animations, and creates the
// two explod pools. 1, or 0 with the reason in the game error text (what was
// loaded before stays until FightDefFree).
int FightDefLoad(const char *path);
// Frees what FightDefLoad made (the built-in font excepted) and the explod
// pools; the pointers become null, so a second call frees nothing.
void FightDefFree();
int FightTeammateFacesLoad();  // 1 or 0
void FightTeammateFacesFree();

// ============================================================================
// Camera
// ============================================================================

// A length given for a 320-wide screen in game units: v x W / 320, W the game
// width truncated to an integer (640 without the game block).
float CameraScale320(float v);
// The camera's stage position: its position plus its screen offsets in stage
// units (times the stage's scale).
float CameraGetX();
float CameraGetY();
// The same rounded to whole pixels (floor(v + 0.5) in single precision) and
// saturated short of INT_MIN, so that its negation, the offset a scene is
// drawn at, is an int as well.
int CameraPixelX();
int CameraPixelY();
// One logic tick of the camera: follows the outermost and the highest players
// that move it, within the stage's camera bounds, then works out the cuts.
void CameraFollowPlayers();
// The stage rows cut above and below the screen, and offsetY with the shake.
void CameraUpdateVerticalOffset();
// Hands the camera to the stage background (advancing it one tick while the
// fight runs unpaused) and follows the stage's floor link.
void StageBackgroundPlace();
// Draws the background's back layers, with black bars where a shake shows
// rows outside the stage.
void StageBackgroundDrawBack();

// ============================================================================
// Debug display
// ============================================================================

// Draws a list of collision boxes (null: nothing) around the screen point (x,
// y) at the scales, in colour (a pixel value of the target); flags bit 0
// mirrors horizontally; fill draws filled boxes.
void DebugDrawClsnBoxes(const ClsnList *list, float x, float y, float scaleX, float scaleY, int colour, int flags,
                        int fill);
// The frame counters, the state of the player in slot (1 and up; 0 draws
// nothing) and the warning rings, in the small font at the bottom of the screen.
void DebugDrawText(int slot);

// ============================================================================
// Win icons
// ============================================================================

// Records a win icon of kind (FightWinIconKind, or -1 to take it from the hit
// attribute bits) for team side 1 or 2.
void FightWinIconSet(int kind, int side, int attr);
// Records the icon of a KO: by a teammate, with no side, or by the attacker's attack.
void FightWinIconRecordKO(int defenderSide, int attackerSide, int attr);
// Adds hits to the combo counter of team side 1 or 2; other sides are ignored.
void FightComboAddHits(int side, int hits);

// ============================================================================
// Fight screen drawing, combo counters and training menu
// ============================================================================

void FightDraw(int layer);                // one layer (0..2; -1 all) of the fight screen
// One life bar of player (null: nothing): the damage trail and the front
// clipped to the shown values, a maximum of 0 or less drawing neither.
void FightDrawLifeBar(Player *player, const FightBarDef *bar, int layer);
// The power bar of side (0 or 1) between the unscaled x start and end.
void FightDrawPowerBar(int side, Player *player, int xStart, int xEnd, int layer);
void FightLifeBarSmooth(Player *player);  // per tick, drawn or not
void FightPowerBarSmooth(Player *player);
void FightRoundAnnouncer();               // the round texts and sounds of a frame
void FightComboCheckContinue(Player *player);
void FightComboUpdate(int side);          // team side 1 or 2
void FightComboDraw(int side);
// Offers an input code (0: none) to the training menu; 1 when the code also
// ends the pause.
int TrainingMenuInput(int code);
void TrainingMenuDraw();
// In a training match, puts the dummy under the menu's dummy control: the
// training dummy or the computer player, or its own side's keys for "Manual".
void TrainingDummyStart();

// ============================================================================
// Match start, game loop and post-match screens
// ============================================================================

void MatchStart();
void RoundReset();  // restarts the round: players, stage and fight screen
// Reloads the match's players and stage; 1, or 0 with the reason in the game error text.
int MatchReload();
// One tick of the round state machine; 1 on the tick a round ends (the next
// round started, or the match decided).
int RoundStateTick();
// Life the round winner of side (0 or 1) gets back, in thousandths of LifeMax.
int RoundWinnerLifeRecovery(int side);
void RoundPlacePlayers();  // start positions and facings of players 1..4
// The next round: incoming line-ups of the sides that lost, then a round reset.
void RoundNext();
int MatchAttractTimeout();  // 1 when the attract fight ends on this tick
void MatchWinScreenTick();
void MatchSurvivalResultsTick();
// 1 while the game loop runs a post-match screen (win screen, survival results), else 0.
int MatchIsPostMatchMode();
// Reads the frame's input: events, the game key queue, Esc and quitting, the
// attract end, pause and single step, the screenshot key and the debug keys.
void MatchFrameInput();
// One logic tick; 1 when the mode's tick ended the round or the attract fight
// (the rest of the tick is skipped), else 0.
int MatchTick();
// Test seam: when set, it runs in place of the mode's tick; non-zero ends the tick as a round end does.
extern int (*MatchModeTickHookForTests)();
// 1 when team side (1 or 2) took no damage in the round.
int FightSideIsPerfect(int side);
// The team side that won the match, 0 while it is undecided.
int MatchGetWinner();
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
