// match: the records of the match folder that the game variables block embeds
// (runtime, match state, stage, fight screen, sides). Types only.
#ifndef KORVA_GAME_MATCH_MATCH_TYPES_H
#define KORVA_GAME_MATCH_MATCH_TYPES_H

#include <cstdint>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"
#include "lib/sound/sound.h"
#include "game/app/app_types.h"
#include "game/frontend/frontend_types.h"
#include "game/players/players_types.h"

// Park-Miller minimal standard generator: state = state x multiplier mod
// modulus, in 64-bit arithmetic; the new state is the value drawn (1 .. 2^31 - 2).
struct RandomGen {
  uint32_t state;
  uint32_t multiplier;  // 16807 once seeded
  uint32_t modulus;     // 2^31 - 1 once seeded
};

struct Camera {
  float x, y;
  int32_t xInt, yInt;   // x and y truncated
  float targetX, targetY;
  int32_t offsetX;
  int32_t offsetY;
  int32_t reserved;
  int32_t shakeY;
  int32_t cutTop, cutBottom;
};

// EngineRuntime::frameSkip settings beside n >= 0, one frame drawn of every n + 1.
enum FrameSkipSetting : int32_t {
  kFrameSkipAuto = -1,    // frames are skipped while the game runs late
  kFrameSkipNone = 2000,  // practically no frame drawn: the speed test and debug key F
};

// Game time, frame skipping, pause, the game generator, camera.
struct EngineRuntime {
  int32_t gameTime;        // ticks of the running match
  int32_t frameSkip;       // FrameSkipSetting, or n >= 0: draw one frame of every n + 1
  int32_t frameLateCount;  // counter of the fixed setting
  int32_t skipDraw;        // skip drawing and presenting this frame
  int32_t paused;
  RandomGen gameRandom;
  int32_t noKO;
  int32_t skipBars, skipBarsHeight, skipBarsSpeed;
  Camera camera;
  EnvShakeState shake;     // the running screen shake; duration 0 = none
};

// The round state machine's states (MatchState::roundState).
enum RoundState : int32_t {
  kRoundPreIntro = 0,   // the screen fades in
  kRoundIntro = 1,
  kRoundFight = 2,
  kRoundOver = 3,       // KO, double KO or time over, with slow motion
  kRoundWinPoses = 4,   // win poses, then the round ends
};

// A running Pause (index 0 of MatchState::pauses) or SuperPause (index 1).
struct PauseRecord {
  PalOwnerMask darkenMask;  // the palettes darkened while it runs (SuperPause only)
  int32_t darken;           // 1: darken while it runs
  int32_t time;             // ticks left; 0 = not running
  int32_t pauseBG;          // 1: the stage background stops while it runs
  int32_t endCmdBufTime;    // frozen players buffer their commands during the last this-many ticks
};

// MatchState::pauseIndex.
enum PauseIndex : int32_t {
  kPauseNone = -1,
  kPausePause = 0,
  kPauseSuper = 1,
};

// Indexes of MatchState::assertFlags: the AssertSpecial flags that hold for
// the whole match, set for one tick at a time.
enum MatchAssertFlag {
  kMatchAssertIntro, kMatchAssertRoundNotOver, kMatchAssertNoKO, kMatchAssertNoKOSnd, kMatchAssertNoKOSlow,
  kMatchAssertNoMusic, kMatchAssertGlobalNoShadow, kMatchAssertTimerFreeze, kMatchAssertNoBarDisplay,
  kMatchAssertNoBG, kMatchAssertNoFG,
  kMatchAssertFlagCount  // 11
};

// One side's combo counter on the fight screen; zeroed at every round reset.
struct FightComboState {
  int32_t displayTimer;  // ticks the counter still stays in place
  int32_t hits;          // hits of the running combo
  int32_t shownCount;    // the count shown, at most 999
  int32_t x;             // the counter's current x, in the fight definition's coordinates
  int32_t continued;     // set during a tick while the combo goes on
};

// How a round ended (MatchState::roundResult).
enum RoundResultKind : int32_t {
  kRoundResultNone = 0,
  kRoundResultKO = 1,
  kRoundResultDoubleKO = 2,
  kRoundResultTimeOver = 3,
};

constexpr int kWinIconSlots = 10;  // win icons kept per side

// Match and round state.
struct MatchState {
  int32_t stateRerun;      // a helper made during the state passes asks for one more pass
  int32_t controlEnabled;  // players read their input; set to 1 at match start
  int32_t hitsEnabled;     // collisions and hits are resolved; set to 1 at match start
  int32_t hitDefSerial;    // numbers the hit definitions of the match; 0 at match start
  int32_t screenshotPending;
  uint8_t assertFlags[kMatchAssertFlagCount];  // MatchAssertFlag; cleared every logic tick and round reset
  int32_t appActive;       // the window has input focus
  int32_t demoMode;        // attract mode runs
  int32_t demoFightTicks;  // ticks of the running attract match (the attract timer)
  MotifDemoMode demo;
  int32_t roundNo;
  int32_t roundState;      // RoundState
  int32_t roundStateTimer; // ticks in the current round state
  int32_t matchNo;
  int32_t roundWinner;     // team side that won the round; 0 none or a draw
  int32_t roundResult;     // RoundResultKind
  int32_t totalMatches;
  int32_t matchWinner;     // side that won the match
  int32_t matchOver;       // the match is decided
  RandomGen matchRandom;   // the quote (match) generator
  int32_t matchRandomSeeded;
  int32_t pauseIndex;      // PauseIndex of the pause running this tick; kPauseNone (set at start-up) when none
  PauseRecord pauses[2];   // by PauseIndex
  int32_t slowStep;        // slow-motion step: 0 off, else 500, 200, 100, 50 or 25
  int32_t slowAcc;         // slow-motion accumulator: a tick runs while it is 0
  int32_t timeLeft;        // round time left in ticks; -1 = infinite
  int32_t demoCycles;      // attract fights since the intro storyboard last played
  int32_t wins[2];         // rounds won by side 1 and side 2
  int32_t roundCounted;    // the round's result is in wins or draws
  int32_t draws;           // drawn rounds of the match
  int32_t slowTicks;       // slow-motion ticks left
  int32_t introTimer;      // ticks of the intro
  int32_t overTicks;       // ticks spent in the round-over state
  int32_t roundEndTime;    // win-pose timer value at which the round ends
  int32_t fightTicks;      // ticks spent fighting
  int32_t introSkip;       // a player asked to skip the intro
  int32_t winPoseSkipped;  // a player cut the win poses short
  int32_t winIconKind[2][kWinIconSlots];     // by side and won round: FightWinIconKind, -1 empty
  int32_t winIconPerfect[2][kWinIconSlots];  // kWinIconPerfect or -1
  int32_t postPhase, postTimer;              // phase and timer of a post-match screen
  int32_t matchWinnerLineup;                 // the winning side's line-up index when the match was won
  FightComboState combo[2];                  // by side
};

// The full-screen colour of an EnvColor.
struct EnvColorState {
  int32_t under;   // 1: drawn under the players, 0 over everything
  int32_t colour;  // a pixel value of the draw target
  int32_t time;    // ticks left plus one; 0 no colour; -1 until replaced
};

// The loaded stage (the fields the shell reads).
struct StageDef {
  char name[48];
  char displayName[48];
  char author[48];
  LocalCoord coord;            // its horizontal scale is the stage scale
  uint32_t versionDate;        // [Info] "versiondate", packed
  uint32_t targetVersion;      // [Info] "korvaversion", packed
  int32_t resetBG;             // the background restarts each round
  int32_t boundLeft, boundRight;  // camera bounds, stage units
  int32_t boundHigh, boundLow;
  int32_t cutHigh, cutLow;     // stage rows that may be cut above and below the screen
  int32_t overdrawHigh, overdrawLow;  // rows the screen may show beyond the stage
  float verticalFollow;
  int32_t tension, floorTension;
  int32_t pStartX[4], pStartY[4], pFacing[4];  // by player number - 1
  int32_t leftBound, rightBound;  // where players may stand
  int32_t autoTurn;
  float scaleX, scaleY;        // background scale divisors
  int32_t hires;
  int32_t screenRight, screenLeft;  // how near the screen edges players may come
  int32_t startX, startY;  // camera start, stage units
  int32_t shadowIntensity;     // 0..256: how far a shadow darkens
  int32_t shadowColor;         // 5-6-5 colour subtracted under a shadow
  float shadowYScale;          // vertical squash of shadows
  int32_t shadowFadeRange[2];  // heights between which shadows fade in (start < end), else none
  int32_t reflectionIntensity; // 0 no reflections
  BgmTrack music;
};

// ============================================================================
// Fight screen definition
// ============================================================================

struct AnimSet;

// One life or power bar: its place, the span it fills and its elements.
struct FightBarDef {
  int32_t posX, posY;
  int32_t rangeStart, rangeEnd;  // x offsets from posX between which the bar fills
  ElemDef bg[3];
  ElemDef mid;                   // the damage trail (life bars only)
  ElemDef front;
};

// Faces of up to four players of a side set.
struct FightFaceSet {
  ElemDef bg[4][3];
  ElemDef face[4];
  int32_t posX[4], posY[4];
};

// The waiting members of a turns team, one side.
struct FightTeammateFace {
  ElemDef bg[3];
  ElemDef face;
  ElemDef ko;
  int32_t posX, posY;            // the first teammate's place
  int32_t spacingX, spacingY;    // the step to the next
};

struct FightNameSet {
  ElemDef bg[4];
  ElemDef name[4];
  int32_t posX[4], posY[4];
};

struct FightTimeDef {
  ElemDef bg;
  ElemDef counter;
  int32_t posX, posY;
  int32_t framesPerCount;        // game ticks per displayed time unit, at least 1
};

constexpr int kFightFormatSize = 64;  // 63 characters and the terminator

// One side's combo counter.
struct FightComboDef {
  int32_t posX, posY;
  int32_t startX;                // where the counter slides in from and out to
  int32_t displayTime;           // ticks it stays after the last hit
  int32_t counterShake;
  ElemDef counter;
  char counterFormat[kFightFormatSize];  // the counter's text as read: a format of the hit count
  ElemDef text;
  char textFormat[kFightFormatSize];
};

constexpr int kFightRoundElems = 10;  // by round number 1..9; 0 unused

// The round texts, their times and sounds ([Round] "match.wins" and
// "match.maxdrawgames" are FightDef's own fields).
struct FightRoundDef {
  int32_t startWaitTime;
  int32_t introTime;
  int32_t posX, posY;
  ElemDef roundDefault;          // its text a format of the round number
  ElemDef roundElem[kFightRoundElems];
  int32_t roundTime;
  int32_t roundSndTime;
  SndPair roundSnd[kFightRoundElems];
  ElemDef fightElem;
  int32_t fightTime;
  int32_t fightSndTime;
  SndPair fightSnd;
  ElemDef koElem, dkoElem, toElem;
  int32_t koTime;                // counted from the hit: overHitTime included
  int32_t koSndTime;             // likewise
  SndPair koSnd, dkoSnd, toSnd;
  ElemDef winElem, win2Elem, drawElem;  // texts: formats of the display names
  SndPair winSnd, loseSnd, drawSnd;
  int32_t winTime;
  int32_t ctrlTime;
  int32_t slowTime;
  int32_t overWaitTime;
  int32_t overHitTime;
  int32_t overWinTime;
  int32_t overTime;
};

// How a round was won (the win icon shown for it).
enum FightWinIconKind : int32_t {
  kWinIconNormal = 0,
  kWinIconSpecial = 1,
  kWinIconHyper = 2,
  kWinIconChip = 3,              // KO by guard damage
  kWinIconTimeOver = 4,
  kWinIconThrow = 5,
  kWinIconSuicide = 6,           // KO without an attacker
  kWinIconTeammate = 7,          // KO by a member of the own side
  kWinIconPerfect = 8,           // the mark drawn over the round's icon
  kWinIconKinds = 9,
};

struct FightWinIconDef {
  ElemDef counter[2];
  ElemDef bg0[2];
  ElemDef icon[2][kWinIconKinds];  // by FightWinIconKind
  int32_t posX[2], posY[2];
  int32_t iconOffsetX[2], iconOffsetY[2];  // the step from one icon to the next
  int32_t useIconUpTo;           // at most 9
};

constexpr int kFightLevelSounds = 10;

// The fight screen: life and power bars, faces, names, timer, combo counters,
// round texts and win icons, and the fight-effect resources. Read from the
// motif's fight definition; lives for the whole run.
struct FightDef {
  int32_t matchWins;             // rounds a side must win ([Round] "match.wins", at least 1)
  int32_t matchMaxDrawGames;
  SprArchive *fightfxSprites;    // hit sparks, ground dust, "F" explods
  AnimSet *fightfxAnims;
  float fightfxScale;
  SprArchive *sprites;
  AnimSet *anims;                // the file's own actions; null when it has none
  Font *fonts[10];
  SndList *sounds;               // null while sound is off
  SndList *commonSounds;         // null while sound is off
  FightBarDef lifebar[2];
  FightBarDef simulLifebar[4];
  FightBarDef turnsLifebar[2];
  FightBarDef powerbar[2];       // mid unused
  ElemDef powerCounter[2];
  SndPair levelSnd[kFightLevelSounds];
  FightFaceSet face, simulFace, turnsFace;
  FightTeammateFace teammate[2];
  FightNameSet name, simulName, turnsName;
  FightTimeDef time;
  FightComboDef combo[2];
  FightRoundDef round;
  FightWinIconDef winIcon;
};

struct TeamMember {
  int32_t playerNo;
  int32_t charIndex;          // roster index, -1 none
  int32_t palette;            // -1 none
  int32_t inputSide;
  int32_t aiControlled;
};

// How a side's members fight.
enum TeamMode {
  kTeamSingle = 0,
  kTeamSimul = 1,             // together
  kTeamTag = 2,
  kTeamTurns = 3,             // one after another
};

struct TeamLineup {
  int32_t multi;              // the members fight together
  int32_t teamMode;           // kTeam*
  int32_t control;            // 0 human, 1 co-operative, 2 computer
  int32_t memberCount;
  TeamMember members[4];
};

constexpr int kPersistVars = 60;
constexpr int kPersistFVars = 40;

// The variables a member keeps between rounds and matches.
struct PersistVars {
  int32_t intVars[kPersistVars];
  float floatVars[kPersistFVars];
};

// One side.
struct Team {
  int32_t lineupIndex;
  int32_t lineupCount;
  int32_t totalMembers;
  TeamLineup lineups[4];
  PersistVars persist[4][4];  // by line-up and member
  int32_t quoteIndex[4][4];   // by line-up and member: the victory quote a VictoryQuote chose, -1 none
  // Side totals, set at match start.
  int32_t recoverBase;        // base of the round winner's life recovery, thousandths of LifeMax
  float recoverScale;         // scale of the recovery
  float recoverWeight;        // weight of the opponent's life fraction in the recovery
  int32_t lifeResetEachRound; // 1: every round reset refills life; 0: life carries over
  float lifeScale;            // multiplier of the members' LifeMax
  int32_t winsNeeded;         // rounds the side must win
  int32_t drawsAllowed;       // draws before further draws count as wins for the side
  float lifeFraction;         // average Life / LifeMax of the running line-up, set by each round reset
};

// Turns-mode faces of the waiting line-ups of one side.
struct TeammateFaces {
  SprArchive *faces[4];  // line-ups 0..3, or null
  float scales[4];       // their select-grid portrait scales
};

// The in-match training menu of a training match. The dummy control value
// also picks the page: 0 cooperative, 1 computer player, 2 manual.
struct TrainingMenu {
  int32_t item;               // the selected row of the page
  int32_t value;              // the value being edited on that row
  int32_t open;               // shown
  int32_t page;               // the dummy control value
  int32_t page0[5];           // dummy control, guard mode, dummy mode, distance, button jam
  int32_t page1[2];           // dummy control, computer level - 1
  int32_t page2[1];           // dummy control
  int32_t enabled;            // the match is a training match
};

#endif
