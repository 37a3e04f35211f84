// app: the application shell. The game variables block and its engine
// objects, the status log, warnings and the fatal exit, file lookup and the
// small services the screen loops share. The shell's own sub-blocks of the
// game variables block are in app_blocks.h, included here.
//
// Index of this file:
//   Game variables block
//   Status log, warnings and the fatal exit
//   File lookup and small game services
//   Game-side sound
//   Screen frame loop and storyboard playback
//   Input configuration
//   Configuration file and user options
//   Command line
//   Entry, start-up and shutdown
//   Top-level flow and running one match
//   Scripted input for whole-program tests
#ifndef KORVA_GAME_APP_APP_H
#define KORVA_GAME_APP_APP_H

#include <cstdint>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"
#include "lib/sound/sound.h"
#include "lib/anim/anim.h"
#include "game/app/app_types.h"
#include "game/players/players_types.h"
#include "game/match/match_types.h"
#include "game/frontend/frontend_types.h"
#include "game/app/app_blocks.h"

// ============================================================================
// Game variables block
// ============================================================================

constexpr int kErrorTextSize = 1024;
constexpr int kVictoryQuoteSize = 1024;
constexpr uint32_t kEngineVersion = 0x01000000;  // 1.0 packed: major, minor, second minor in the high bytes

struct ExplodPool;

// Nearly all of the game's state: allocated zero-filled at start-up, reachable
// through Game, freed at shutdown. Zero is the start value of every field
// unless GameVarsInit or a loader says otherwise.
struct GameVars {
  char startDir[kPathMax];  // folder to return to at exit
  char gameDir[kPathMax];   // working folder at start, ending in '/'
  int32_t dirWritable;      // the working folder accepted the write test
  uint32_t engineVersion, compatVersion;
  char stageFile[kPathMax];       // next stage; empty or "random" = pick one
  char stageMusicFile[kPathMax];  // replaces the stage's music for the next match
  MotifTitleInfo titleInfo;
  MotifOptionInfo optionInfo;
  StageDef stage;
  CharList charList;
  PrecacheState precache;
  SelectInfo selectInfo;
  char logoStoryboard[kPathMax];
  char introStoryboard[kPathMax];
  int32_t introPlayed;
  MotifStoryboardScreen endCredits;
  MotifStoryboardScreen defaultEnding;
  MotifWinScreen winScreen;
  MotifSurvivalResults survivalResults;
  MotifContinueScreen continueScreen;
  MotifStoryboardScreen gameOverScreen;
  MotifVsScreen vsScreen;
  MotifVictoryScreen victoryScreen;
  char victoryQuote[kVictoryQuoteSize];
  MatchSetup matchSetup;
  Team team[2];
  TeamLineup activeLineup[2];
  int32_t backToSelect;
  int32_t endGameLoop;
  EngineObjects objects;
  StageZOffset stageZOffset;
  int32_t vretrace;
  FightDef fightDef;
  TeammateFaces teammateFaces[2];  // per side
  int32_t showFightScreen;
  ExplodPool *explods;
  ExplodPool *sysExplods;
  MotifAssets motif;
  BGSet *stageBG;
  SoundSettings sound;
  BgmTrack music;  // the main track (menus and matches)
  EngineRuntime runtime;
  EnvColorState envColor;  // the running EnvColor; time 0 = none
  PalFX bgPalFX;           // the stage background's palette effect; duration 0 = off
  PalFX allPalFX;          // the whole screen's palette effect; duration 0 = off
  Rules rules;
  InputMaps input;
  InputQueue keyQueue;  // 32 game key events
  PlayerTable players;
  MatchState match;
  Config config;
  CmdLineValues cmdLine;
  Options options;
  TrainingMenu training;
  char startStage[kPathMax];
  DebugState debug;
  Clipboard *debugText;  // the on-screen warning ring, 8 lines
  char errorText[kErrorTextSize];  // the game error text (the main thread's; see GameErrorText)
  RunFlags runFlags;
};

// The process-wide block; null before start-up allocates it and after GameVarsFree.
extern GameVars *Game;

// Allocates the zero-filled block into Game (nothing when one exists). 1, or 0
// when out of memory (LibOutOfMemory set).
int GameVarsAlloc();
// Fills the fresh block after the configuration and the video mode are set:
// creates the engine objects and writes the presets. 1, or 0 with the reason in
// errorText and every object made so far released (the block stays).
int GameVarsInit();
// The most the pools sized by the configuration take together, and the bytes
// cfg's pools take once made: the sprite decode pool, the priority sprite
// layer, the after-image trails, both explod pools and the player records
// with their palette and projectile lists. The configuration reader holds
// every pool setting where the sum stays within the budget.
constexpr uint64_t kConfigPoolBudget = 512ull << 20;
uint64_t ConfigPoolBytes(const Config *cfg);
// Releases every engine object and the block; clears Game. Nothing without a block.
void GameVarsFree();
// Points the library layer's upward hooks (graphics log lines, the music
// player's view of the settings, the window focus into match.appActive) at
// the shell. GameVarsInit calls it; start-up may call it earlier so that the
// video layer's lines reach the log.
void GameHooksInstall();
// Test seam: when n (3..9 or 12) is set, step n of GameVarsInit fails as if its
// object could not be created.
extern int GameVarsInitFailStepForTests;

// ============================================================================
// Status log, warnings and the fatal exit
// ============================================================================

// One formatted write to "korva.log" (opened, with its banner, by the first
// call of the run), flushed at once; the format "close log" closes it for the
// rest of the run. Safe from any thread.
void LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Test seam: close the log and let the next call start a new one.
void LogResetForTests();

// Warnings land in the on-screen ring debugText, never in the log. A null
// player writes nothing.
void WarnPlayer(const Player *player, const char *text);
void WarnPlayerF(const Player *player, const char *format, ...) __attribute__((format(printf, 2, 3)));
void WarnPlayerRedirected(const Player *player, const Player *other, const char *text);
// Draws the ring's lines from the oldest at x = 10, starting at y.
void ClipboardDraw(Font *font, const Clipboard *ring, int y);

// The calling thread's game error text (kErrorTextSize bytes): errorText of
// the block on the main thread, the thread's own after GameErrorTextMakeOwn
// (a static spare while there is no block).
char *GameErrorText();
// A worker's first call: from now on its game error text is its own (the
// library text is per thread already).
void GameErrorTextMakeOwn();
// A worker's last call: leaves its game and library texts for the main thread.
void GameErrorTextsHandOver();
// Main thread, after waiting for the worker: handed-over texts that are not
// empty replace its own, and the worker's notices go onto debugText in the
// order they came. 1 when any texts were taken.
int GameErrorTextsCollect();
// A loader's notice for the on-screen debug text (never the log). On the main
// thread it is appended to debugText at once; on a worker (its game error
// text its own) it waits for GameErrorTextsCollect, so only the main thread
// writes the ring. Safe from any thread.
void GameNoticeF(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A context line of a load under way on the calling thread, the line its
// failure appends to the game error text on the way back ("\nError in
// tester.cns", "\nError loading p1"). A fatal exit in the middle of the load
// (an expression too deep for the parser) never comes back through the
// loader: ErrorExit appends the lines of the scopes still open, innermost
// first, to the game error text. Lives on the stack around the step.
struct GameErrorScope {
  explicit GameErrorScope(const char *format, ...) __attribute__((format(printf, 2, 3)));
  ~GameErrorScope();
  GameErrorScope(const GameErrorScope &) = delete;
  GameErrorScope &operator=(const GameErrorScope &) = delete;
  char line[kPathMax + 32];
  GameErrorScope *outer;  // the scope open around this one
};

// The fatal exit: logs, closes the log, builds the message, stops sound, shows
// the text dialog, quits SDL and exits with code 1. On a worker thread it hands
// the message to the main thread (ErrorExitTakePending) and parks.
[[noreturn]] void ErrorExit();
[[noreturn]] void ErrorExitF(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Main thread: when a worker took the fatal exit, take it now with its message.
void ErrorExitTakePending();
// Test hook: when set, ErrorExit only builds the message and calls it; the
// hook unwinds (throws) instead of returning.
extern void (*ErrorExitHook)(const char *message);

// ============================================================================
// File lookup and small game services
// ============================================================================

// Finds a data file: the own folder (or "" for an absolute folder part), the
// motif folder, "./", "data/", each with case-insensitive matching. path and
// folder (512 bytes each; folder may be null) receive where it was found. 1, or
// 0 with "Can't find file %s" in the game error text.
int GameFindFile(const char *name, char *path, char *folder, const char *ownFolder);
// Copies the key's value of the current group, cut to destSize - 1 characters
// and unquoted. 1, or 0 with "Cannot find parameter: %s" (dest untouched).
int GameRequireParam(TxtParse *text, const char *key, char *dest, size_t destSize);
// Numbers content gives to place, size, space or time things on a stage or a
// screen are held within +-kContentNumberMax where they are read: far past
// anything content means, near enough to zero that the engine's sums of a few
// of them stay inside the int range. Values inside it are kept as they are.
constexpr int32_t kContentNumberMax = 1 << 24;
inline int32_t GameBoundNumber(int64_t v) {
  return v > kContentNumberMax ? kContentNumberMax : v < -kContentNumberMax ? -kContentNumberMax : (int32_t)v;
}
// A volume offset content adds to a configured volume of 0..255 is held
// within +-kContentVolumeOffsetMax: past that a larger one sounds the same.
constexpr int32_t kContentVolumeOffsetMax = 512;
// TxtParseGetInt, the value held within the content range.
int GameGetBoundedInt(TxtParse *text, const char *key, int32_t *out);
// The key's "x,y" as by TxtParseGetFormat "%i,%i" (fields not given keep
// their values), each held within the content range; the fields converted.
int GameGetBoundedPair(TxtParse *text, const char *key, int32_t *x, int32_t *y);
// Fills the mapping half of map from the game's space and the source space.
void GameCoordMapMake(LocalCoord *map, const LocalCoord *game, const LocalCoord *source);
// Fills coord with a space of width x height (each raised to at least 1 and
// lowered to at most kLocalCoordMax; centre (size - 1) / 2 truncated) and its
// mapping onto the game's space (640 x 480 without the game block).
void GameCoordMake(LocalCoord *coord, int width, int height);
// The widest and tallest local space content may give: finer than any screen
// shows (a stage at a few billion units across would be drawn at a
// millionth of a pixel a unit).
constexpr int kLocalCoordMax = 16384;
// Frees the kFontSetSize fonts of a font set but the built-in small font,
// which the set may share, and nulls every slot.
void GameFontSetFree(Font **fonts);
// "a,b,c" (each as %i) -> (a x 100 + b) x 100 + c; 0 unless all three are read.
int GameParseDate(const char *text);
void GameFrameSkipReset();
// Once per frame: 1 when this frame's drawing and presentation are skipped.
// Also takes the fatal exit that a worker thread handed over (ErrorExitTakePending).
int GameFrameSkipUpdate();
// Saves the screen buffer as the next free "korva%03i.png"; an existing file
// is never overwritten.
void GameScreenshot();
extern int GameScreenshotCounter;  // the next number to try

// ============================================================================
// Game-side sound
// ============================================================================

// The game's rules over the sound library's channels: nothing plays while the
// game's sound is disabled (or there is no game block) and group -1 means no sound.

// Plays the sample anonymously.
void SndPlayIfEnabled(SndList *list, int group, int number);
// Plays the sample anonymously at volume offset + the sound-effect volume,
// panned by x (game units from the middle of the screen) when stereo effects are on.
void SndPlayPanned(SndList *list, int group, int number, int x, int volumeOffset);
int SndPanFromX(int x);  // -127 left .. 127 right
// Owner id of a player's numbered channel; -1 for channel -1 (or no player).
int SndPlayerChannelOwner(int channel, const Player *player);

// ============================================================================
// Screen frame loop and storyboard playback
// ============================================================================

// The frame skeleton every screen loop is built on. Between FrameLoopStart
// and FrameLoopFinish a screen runs each frame as:
//   FrameLoopBegin       events pumped, the frame's raw key and joystick codes taken
//   its input and update (no tick while Game->runtime.paused, when it pauses),
//   and, when the frame is drawn (draw), its screen-wide palette effect
//   FrameLoopDrawBegin   pause keys and screenshot key; 1 when it draws now
//   its drawing, when FrameLoopDrawBegin says so
//   FrameLoopEnd         the wait for the next tick, presentation, frame skipping
// A quit request (the window closed, a termination signal) ends every screen
// at once, whatever fade or wait its content asks for: a screen leaves its
// loop on the frame that sees quit set, and the frames a screen still runs
// after it wait for no tick.
// Main thread only, with the game block.

enum FrameLoopFlag {
  kFramePause = 1,       // Pause holds the ticks; Scroll Lock lets one through
  kFrameScreenshot = 2,  // F12 saves a screenshot (GameScreenshot), paused or not
};

struct FrameLoop {
  int32_t flags;        // FrameLoopFlag bits of the screen
  int32_t key;          // the frame's raw key code, 0 none
  int32_t joy;          // the frame's raw joystick code, 0 none
  int32_t draw;         // the frame is drawn and presented (frame skipping allows it)
  int32_t stepPending;  // Scroll Lock let one tick through; the pause holds again after it
  int32_t quit;         // a quit request is pending (LibQuitRequested): the screen ends now
};

// Enters a screen running at tickRate ticks per second: events pumped and
// the raw and mapped queues emptied, so keys held on entry are no presses.
void FrameLoopStart(FrameLoop *loop, int tickRate, int flags);
// Pumps events and takes the frame's raw codes and the quit request.
void FrameLoopBegin(FrameLoop *loop);
// With kFramePause, paused = the Pause toggle (holding the next frame's tick);
// with kFrameScreenshot, F12 saves the frame last drawn. When the frame is
// drawn, the screen-wide effect's frame begins (PalGlobalEffectBeginFrame).
// The draw flag: 1 when the screen draws now.
int FrameLoopDrawBegin(FrameLoop *loop);
// Waits for the next tick unless the game runs unthrottled or a quit request
// is pending, presents the draw target and ends the effect's frame when drawn,
// then updates frame skipping.
void FrameLoopEnd(FrameLoop *loop);
// Leaves a screen: frame skipping reset, the screen-wide effect at the
// identity and, with kFramePause, no pause left behind.
void FrameLoopFinish(FrameLoop *loop);

// The storyboard playback screen: finds, loads and plays the file at 60 ticks
// per second to its end or until the user skips it. Null or an empty path does
// nothing. 1 when played (or nothing to play); 0 when the file is missing or
// does not load: logged, with the reason in the game error text and a load's
// details in LibErrorText. Callers that go on without the storyboard ignore it.
int StoryboardPlay(const char *path);

// ============================================================================
// Input configuration
// ============================================================================

// The menus and players listen for each player's fixed game keys; every
// configured key and joystick button is turned into the game key of its slot by
// the remap table of the input mapping layer.

// Writes the two players' game keys into p1GameKeys and p2GameKeys (slots 1..11;
// the others stay as they are).
void InputCfgDefaultKeys();
// Builds the remap table from the configured keyboard maps and the joystick maps
// in force (later maps win; values whose code is not 1..639 add nothing) and
// restarts the input mapping. 1, or 0 when the table cannot be made or the
// mapping cannot restart.
int InputCfgRemapKeys();
// Applies the joystick settings: the maps in force (all 128 for a pad not in
// use), the joysticks closed and opened again when a pad is in use and -nojoy is
// off (none found: both pads off for the run), the input mapping restarted
// (fatal exit "Can't init input" when it cannot).
void InputCfgReinitPads();

// ============================================================================
// Configuration file and user options
// ============================================================================

// The configuration file, relative to the game folder.
constexpr const char *kConfigFileName = "data/korva.cfg";

// Reads the configuration file into config, rules, sound, debug, runFlags,
// startStage and input of the block (every key, its default and clamp); then,
// when [Config] firstrun is set, rewrites it once with FirstRun = 0, and makes
// the [Config] language the language of later definition texts. 1, or 0 with
// the reason in errorText (texts of keys that let it go on stay there too).
int OptionsReadConfig();
// Presets the six numeric user options (difficulty 4, life 100, time 99, game
// speed 0, volumes 50).
void OptionsSetDefaults();
// Reads the user options, the key groups and the joystick types and maps again,
// then re-applies the pads and the remap table. Returns only on success: an
// unreadable file ("Error loading options") or an input layer that cannot
// restart ("Cannot init input") takes the fatal exit.
void OptionsLoad();
// Writes the user options, joystick types and key groups back into the file,
// changing only the values of keys already there (comments, layout and other
// lines stay byte for byte). The save replaces the file safely; a file that
// cannot be read or saved takes the fatal exit "Error saving options".
void OptionsSave();
// Ticks per second of a match: 5 x the option game speed + the configured base
// rate, kept within the timer's 10..1000.
int OptionsMatchTickRate();

// ============================================================================
// Command line
// ============================================================================

constexpr int kCmdLineNameSize = 64;

// The parsed command line: owned by main, handed to start-up by value. Texts
// hold at most their size minus one characters; longer arguments are cut.
struct CmdLineOptions {
  char playerName[4][kCmdLineNameSize];  // plain words fill 1 and 2; -p<n> any
  char stage[kCmdLineNameSize];          // -s, -stage
  char motif[kCmdLineNameSize];          // -r, -rubric
  int32_t logEnabled;                    // -log given
  char logFile[kPathMax];
  int32_t noSound, noMusic, noJoy;
  int32_t rounds;                        // -rounds, at least 1; 1,000,000 by default
  int32_t aiOverride[4], colorOverride[4], lifeOverride[4], powerOverride[4];  // -1 = none; colour 0-based
  int32_t aiLevel;                       // -ailevel 1..9 (other values 4); 0 = not given
  int32_t speed;                         // -speed -9..9; 999 = not given
  int32_t speedTest;
  int32_t stressTest;
  char storyboard[kCmdLineNameSize];     // -storyboard: play only this
  char gameDir[kPathMax];                // -dir: folder to run the game in; empty = the working folder
  int32_t randomSeed;                    // -seed: game generator seed; 0 = from the clock
  int32_t quoteSeed;                     // -seed.quote: victory-quote seed; 0 = from the game generator
  int32_t tickLimit;                     // -limit: ticks the game loop may run; 0 = no limit
  int32_t noStats;                       // -nostats
};

// Fills the whole record from the arguments, logging them. A help request, an
// unknown option ("Error: Invalid option %s" first), a malformed option or a
// missing argument ends the program through CmdLineHelp. A -p<n>.color outside
// 1..12 is ignored with a log line.
void CmdLineParse(CmdLineOptions *options, int argc, char **argv);
// The help text: version line, blank line, the option blocks. Cut to cap.
void CmdLineHelpText(char *out, size_t cap);
// Prints the help text on standard output and exits with code 0.
[[noreturn]] void CmdLineHelp();
// Test hook: when set, CmdLineHelp only builds the text and calls it; the hook
// unwinds (throws) instead of returning.
extern void (*CmdLineHelpHook)(const char *text);
// Start-up's first group, right after the configuration file is read: -nomusic,
// the match log (created empty), the overrides, -nojoy, the test switches, the
// quote seed, the tick limit and -nostats; quickVersus when player 2 is named,
// else *normalMode = 1.
void CmdLineApplyEarly(const CmdLineOptions *options, int *normalMode);
// Start-up's second group, after the options are loaded: -ailevel, -speed, the
// -r motif folder and file, and a -seed for the game generator.
void CmdLineApplyLate(const CmdLineOptions *options);

// ============================================================================
// Entry, start-up and shutdown
// ============================================================================

// Starts every service and the game layer in order: the platform layer (audio
// on its own, with the sound), the block, the game folder, the configuration,
// timer, keyboard, input mapping, sound, graphics, TrueType, engine objects,
// built-in fonts, options and the motif. Sets *normalMode unless the command
// line names player 2. Returns only on success: failures take the fatal exit.
void GameInit(int *normalMode, CmdLineOptions options);
// Stops everything GameInit started, in the reverse order; the last step quits
// the platform layer.
void GameShutdown(int normalMode);
// "font/f-4x6.def" into smallFont, "font/f-6x9.def" into bigFont. 1, or 0 with
// the bare file name in the game error text and LibErrorCode kLibErrorFonts.
int GameLoadBuiltInFonts();

// ============================================================================
// Top-level flow and running one match
// ============================================================================

// The top-level flow: intro, title menu, select screen and the matches of the
// chosen mode, until the title menu answers 10; with normalMode 0, the one
// quick-versus match set up from the command line.
void MainFlowRun(int normalMode);
// Fills both sides for an attract match: one random character with a random
// palette each, and a random stage to come.
void MainAttractSetup();
// Fills the sides from the players the command line names (adding roster
// entries), the rounds to win and the stage. A character that cannot be read
// takes the fatal exit "Cannot find character: %s".
void MainQuickVersusSetup(const CmdLineOptions *options);
// One match of the flow, from loading its stage to the storyboards after it. 1,
// or 0 when the stage, the teammate faces or the game loop failed (reason in
// the game error text).
int MainRunMatch();
// The storyboard a roster entry names (intro or ending), joined with the
// character's folder when that file exists, else the name as it stands; a
// join that does not fit counts as a missing file. Empty when name is empty.
void MainCharStoryboardPath(const CharInfo *info, const char *name, char *out, size_t outCap);

// ============================================================================
// Scripted input for whole-program tests
// ============================================================================

// When the environment variable KORVA_EVENT_SCRIPT names a file, its lines
// are played into SDL's event queue through the event pump's hook, so a test
// can drive the program as a user would. Lines ('#' starts a comment):
//   <frame> down <key>    a key press       <frame> up <key>    its release
//   <frame> press <key>   both              <frame> quit        the close request
//   wait <text>           the lines below count from when the log showed text
// Frames count the pump's calls since the script's start or the last wait
// met; keys are esc, enter, space, tab, up, down, left, right, f1..f12, one
// character or an SDL key number. Unset: nothing happens.
constexpr const char *kEventScriptVariable = "KORVA_EVENT_SCRIPT";
void EventScriptStart();                    // start-up, once the keyboard is on
void EventScriptStop();                     // shutdown
void EventScriptLogSeen(const char *text);  // the status log's texts as written; any thread

// When the environment variable KORVA_FRAME_HASH names a file, the match game
// loop writes one line "<game tick> <hash>" there for each frame it presents,
// so a test can compare two runs frame by frame. The hash (64-bit FNV-1a, in
// hex) covers the drawn target's pixels as they stand before the debug text,
// which shows the wall clock's frame rate and the run's speed settings.
// Unset: nothing happens.
constexpr const char *kFrameHashVariable = "KORVA_FRAME_HASH";
void FrameHashStart();                       // start-up
void FrameHashStop();                        // shutdown: the file is closed
void FrameHashTake(ScreenTarget *target);    // the frame's picture is complete but for the debug text
void FrameHashWrite(int32_t tick);           // the frame is presented: its line is written
uint64_t FrameHashOf(ScreenTarget *target);  // the pixels' hash; 0 without a surface

#endif
