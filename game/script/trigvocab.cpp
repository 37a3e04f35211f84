// The trigger vocabulary: every trigger name with its code, the kind of value
// it pushes, what follows its name, whether a redirection matters to it and
// the version it needs; beside it the redirection words, the get-hit variable
// names, the component letters and the letters and words that comparison
// triggers test against. The trigger compiler reads these tables; nothing
// else in the compiler knows a trigger by name.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

// Maps a trigger word to its table row and answers questions about trigger codes. TrigVocabFind
// searches a name-sorted index built from the table on first use, then falls back to rows whose
// names may run straight on into more text. TrigWordFind looks up the small letter and word tables
// that a row's shape calls for. TrigTakesOldCompare derives its answers from the same rows, while
// TrigArity works from the code numbers alone and has to be kept in step with the table by hand.
// After the first-use setup nothing here changes, so lookups share only constant data. The
// constant below is used by the ailevel row alone; the other rows have 0.
constexpr uint32_t kVersion10 = 0x01000000;  // 1.0, packed as the definition's korvaversion

// One-letter names keep the table's columns narrow, and the unnamed namespace keeps them out of
// other source files. N marks the two rows, gethitvar and const, whose kind of value depends on
// the name that follows; V marks abs, ifelse and cond, where it follows from an argument.
constexpr uint8_t I = kTrigValueInt, F = kTrigValueFloat, B = kTrigValueBool, N = kTrigValueByName,
                  V = kTrigValueAsArgument, R = kTrigValueReserved;
// The shape tells the compiler what to parse after the name. The four ShOptId rows are also the
// ones that put a second trigger code in the variant column, for the form with an id; on the two
// body distance rows the variant is a plain 1 that tells them from the edge distance rows sharing
// their code.
constexpr uint8_t ShNone = kTrigShapeNone, ShOptId = kTrigShapeOptionalId, ShA1 = kTrigShapeArgs1, ShA2 = kTrigShapeArgs2,
                  ShA3 = kTrigShapeArgs3, ShCond = kTrigShapeCond, ShComp = kTrigShapeComponent,
                  ShHitVar = kTrigShapeGetHitVar, ShConst = kTrigShapeConst, ShStage = kTrigShapeStageVar,
                  ShElem = kTrigShapeElemCompare, ShMod = kTrigShapeModulo, ShProj = kTrigShapeProjCompare,
                  ShCmd = kTrigShapeCommand, ShText = kTrigShapeNameText, ShState = kTrigShapeStateLetter,
                  ShMove = kTrigShapeMoveLetter, ShTeam = kTrigShapeTeamMode, ShAttr = kTrigShapeHitAttr;
// Whole demands that the word equal the row's name. The other two let text follow the name inside
// the same word, as in projhit12, and it is these rows that the second pass of TrigVocabFind looks
// at.
constexpr uint8_t Whole = kTrigRestNone, WinKind = kTrigRestWinKind, ProjId = kTrigRestProjId;

}  // namespace

// clang-format off
const TrigVocabEntry TrigVocab[] = {
  // name               code                    value shape    cmp redir rest   variant           version
  // State and time
  {"time",               kTrigTime,              I, ShNone,   0, 1, Whole,   0,                0},
  {"statetime",          kTrigTime,              I, ShNone,   0, 1, Whole,   0,                0},
  {"stateno",            kTrigStateNo,           I, ShNone,   0, 1, Whole,   0,                0},
  {"prevstateno",        kTrigPrevStateNo,       I, ShNone,   0, 1, Whole,   0,                0},
  {"p2stateno",          kTrigP2StateNo,         I, ShNone,   0, 1, Whole,   0,                0},
  {"statetype",          kTrigStateType,         B, ShState,  1, 1, Whole,   0,                0},
  {"p2statetype",        kTrigP2StateType,       B, ShState,  1, 1, Whole,   0,                0},
  {"movetype",           kTrigMoveType,          B, ShMove,   1, 1, Whole,   0,                0},
  {"p2movetype",         kTrigP2MoveType,        B, ShMove,   1, 1, Whole,   0,                0},
  {"ctrl",               kTrigCtrl,              I, ShNone,   0, 1, Whole,   0,                0},
  {"alive",              kTrigAlive,             I, ShNone,   0, 1, Whole,   0,                0},
  {"timemod",            kTrigTimeMod,           B, ShMod,    1, 1, Whole,   0,                0},
  {"hitpausetime",       kTrigHitPauseTime,      I, ShNone,   0, 1, Whole,   0,                0},
  // Animation
  {"anim",               kTrigAnim,              I, ShNone,   0, 1, Whole,   0,                0},
  {"animtime",           kTrigAnimTime,          I, ShNone,   0, 1, Whole,   0,                0},
  {"animelem",           kTrigAnimElem,          B, ShElem,   1, 1, Whole,   0,                0},
  {"animelemno",         kTrigAnimElemNo,        I, ShA1,     0, 1, Whole,   0,                0},
  {"animelemtime",       kTrigAnimElemTime,      I, ShA1,     0, 1, Whole,   0,                0},
  {"animexist",          kTrigAnimExist,         I, ShA1,     0, 1, Whole,   0,                0},
  {"selfanimexist",      kTrigSelfAnimExist,     I, ShA1,     0, 1, Whole,   0,                0},
  // Position and movement
  {"pos",                kTrigPos,               F, ShComp,   0, 1, Whole,   0,                0},
  {"screenpos",          kTrigScreenPos,         F, ShComp,   0, 1, Whole,   0,                0},
  {"vel",                kTrigVel,               F, ShComp,   0, 1, Whole,   0,                0},
  {"p2dist",             kTrigP2Dist,            F, ShComp,   0, 1, Whole,   0,                0},
  {"p2bodydist",         kTrigP2BodyDist,        F, ShComp,   0, 1, Whole,   0,                0},
  {"parentdist",         kTrigParentDist,        F, ShComp,   0, 1, Whole,   0,                0},
  {"rootdist",           kTrigRootDist,          F, ShComp,   0, 1, Whole,   0,                0},
  {"frontedgedist",      kTrigFrontEdgeDist,     I, ShNone,   0, 1, Whole,   0,                0},
  {"frontedgebodydist",  kTrigFrontEdgeDist,     I, ShNone,   0, 1, Whole,   1,                0},
  {"backedgedist",       kTrigBackEdgeDist,      I, ShNone,   0, 1, Whole,   0,                0},
  {"backedgebodydist",   kTrigBackEdgeDist,      I, ShNone,   0, 1, Whole,   1,                0},
  {"facing",             kTrigFacing,            I, ShNone,   0, 1, Whole,   0,                0},
  {"hitvel",             kTrigHitVel,            F, ShComp,   0, 1, Whole,   0,                0},
  // Life, power and variables
  {"life",               kTrigLife,              I, ShNone,   0, 1, Whole,   0,                0},
  {"lifemax",            kTrigLifeMax,           I, ShNone,   0, 1, Whole,   0,                0},
  {"power",              kTrigPower,             I, ShNone,   0, 1, Whole,   0,                0},
  {"powermax",           kTrigPowerMax,          I, ShNone,   0, 1, Whole,   0,                0},
  {"p2life",             kTrigP2Life,            I, ShNone,   0, 1, Whole,   0,                0},
  {"var",                kTrigVar,               I, ShA1,     0, 1, Whole,   0,                0},
  {"fvar",               kTrigFVar,              F, ShA1,     0, 1, Whole,   0,                0},
  {"sysvar",             kTrigSysVar,            I, ShA1,     0, 1, Whole,   0,                0},
  {"sysfvar",            kTrigSysFVar,           F, ShA1,     0, 1, Whole,   0,                0},
  // Hits and move contact
  {"hitcount",           kTrigHitCount,          I, ShNone,   0, 1, Whole,   0,                0},
  {"uniqhitcount",       kTrigUniqHitCount,      I, ShNone,   0, 1, Whole,   0,                0},
  {"movehit",            kTrigMoveHit,           I, ShNone,   0, 1, Whole,   0,                0},
  {"moveguarded",        kTrigMoveGuarded,       I, ShNone,   0, 1, Whole,   0,                0},
  {"movecontact",        kTrigMoveContact,       I, ShNone,   0, 1, Whole,   0,                0},
  {"movereversed",       kTrigMoveReversed,      I, ShNone,   0, 1, Whole,   0,                0},
  {"inguarddist",        kTrigInGuardDist,       I, ShNone,   0, 1, Whole,   0,                0},
  {"hitdefattr",         kTrigHitDefAttr,        B, ShAttr,   0, 1, Whole,   0,                0},
  {"hitfall",            kTrigHitFall,           I, ShNone,   0, 1, Whole,   0,                0},
  {"hitshakeover",       kTrigHitShakeOver,      I, ShNone,   0, 1, Whole,   0,                0},
  {"hitover",            kTrigHitOver,           I, ShNone,   0, 1, Whole,   0,                0},
  {"canrecover",         kTrigCanRecover,        I, ShNone,   0, 1, Whole,   0,                0},
  {"gethitvar",          kTrigGetHitVar,         N, ShHitVar, 0, 1, Whole,   0,                0},
  // Projectiles
  {"numproj",            kTrigNumProj,           I, ShNone,   0, 1, Whole,   0,                0},
  {"numprojid",          kTrigNumProjId,         I, ShA1,     0, 1, Whole,   0,                0},
  {"projhit",            kTrigProjHit,           B, ShProj,   1, 1, ProjId,  0,                0},
  {"projguarded",        kTrigProjGuarded,       B, ShProj,   1, 1, ProjId,  0,                0},
  {"projcontact",        kTrigProjContact,       B, ShProj,   1, 1, ProjId,  0,                0},
  {"projhittime",        kTrigProjHitTime,       I, ShA1,     0, 1, Whole,   0,                0},
  {"projguardedtime",    kTrigProjGuardedTime,   I, ShA1,     0, 1, Whole,   0,                0},
  {"projcontacttime",    kTrigProjContactTime,   I, ShA1,     0, 1, Whole,   0,                0},
  {"projcanceltime",     kTrigProjCancelTime,    I, ShA1,     0, 1, Whole,   0,                0},
  // Players and teams
  {"id",                 kTrigId,                I, ShNone,   0, 1, Whole,   0,                0},
  {"playeridexist",      kTrigPlayerIdExist,     I, ShA1,     0, 0, Whole,   0,                0},
  {"numpartner",         kTrigNumPartner,        I, ShNone,   0, 1, Whole,   0,                0},
  {"numenemy",           kTrigNumEnemy,          I, ShNone,   0, 1, Whole,   0,                0},
  {"teamside",           kTrigTeamSide,          I, ShNone,   0, 1, Whole,   0,                0},
  {"teammode",           kTrigTeamMode,          B, ShTeam,   1, 1, Whole,   0,                0},
  {"ishometeam",         kTrigIsHomeTeam,        I, ShNone,   0, 1, Whole,   0,                0},
  {"palno",              kTrigPalNo,             I, ShNone,   0, 1, Whole,   0,                0},
  {"ailevel",            kTrigAILevel,           I, ShNone,   0, 1, Whole,   0,                kVersion10},
  {"command",            kTrigCommand,           B, ShCmd,    1, 1, Whole,   0,                0},
  {"name",               kTrigName,              B, ShText,   1, 1, Whole,   0,                0},
  {"p1name",             kTrigName,              B, ShText,   1, 1, Whole,   0,                0},
  {"p2name",             kTrigP2Name,            B, ShText,   1, 1, Whole,   0,                0},
  {"p3name",             kTrigP3Name,            B, ShText,   1, 1, Whole,   0,                0},
  {"p4name",             kTrigP4Name,            B, ShText,   1, 1, Whole,   0,                0},
  {"authorname",         kTrigAuthorName,        B, ShText,   1, 1, Whole,   0,                0},
  {"ishelper",           kTrigIsHelper,          I, ShOptId,  0, 1, Whole,   kTrigIsHelperId,  0},
  {"numhelper",          kTrigNumHelper,         I, ShOptId,  0, 1, Whole,   kTrigNumHelperId, 0},
  {"numtarget",          kTrigNumTarget,         I, ShOptId,  0, 1, Whole,   kTrigNumTargetId, 0},
  {"numexplod",          kTrigNumExplod,         I, ShOptId,  0, 1, Whole,   kTrigNumExplodId, 0},
  {"standby",            kTrigStandBy,           I, ShNone,   0, 1, Whole,   0,                0},
  // Match and round
  {"gametime",           kTrigGameTime,          I, ShNone,   0, 0, Whole,   0,                0},
  {"roundno",            kTrigRoundNo,           I, ShNone,   0, 0, Whole,   0,                0},
  {"roundstate",         kTrigRoundState,        I, ShNone,   0, 0, Whole,   0,                0},
  {"matchno",            kTrigMatchNo,           I, ShNone,   0, 0, Whole,   0,                0},
  {"roundsexisted",      kTrigRoundsExisted,     I, ShNone,   0, 1, Whole,   0,                0},
  {"win",                kTrigWin,               I, ShNone,   0, 1, WinKind, 0,                0},
  {"winperfect",         kTrigWinPerfect,        I, ShNone,   0, 1, Whole,   0,                0},
  {"lose",               kTrigLose,              I, ShNone,   0, 1, WinKind, 0,                0},
  {"drawgame",           kTrigDrawGame,          I, ShNone,   0, 0, Whole,   0,                0},
  {"matchover",          kTrigMatchOver,         I, ShNone,   0, 0, Whole,   0,                0},
  {"tickspersecond",     kTrigTicksPerSecond,    I, ShNone,   0, 0, Whole,   0,                0},
  // Constants, screen and math
  {"const",              kTrigConst,             N, ShConst,  0, 1, Whole,   0,                0},
  {"const240p",          kTrigConst240p,         F, ShA1,     0, 0, Whole,   0,                0},
  {"const480p",          kTrigConst480p,         F, ShA1,     0, 0, Whole,   0,                0},
  {"const720p",          kTrigConst720p,         F, ShA1,     0, 0, Whole,   0,                0},
  {"stagevar",           kTrigStageVar,          R, ShStage,  0, 0, Whole,   0,                0},
  {"gamewidth",          kTrigGameWidth,         F, ShNone,   0, 0, Whole,   0,                0},
  {"gameheight",         kTrigGameHeight,        F, ShNone,   0, 0, Whole,   0,                0},
  {"pi",                 kTrigPi,                F, ShNone,   0, 0, Whole,   0,                0},
  {"e",                  kTrigE,                 F, ShNone,   0, 0, Whole,   0,                0},
  {"random",             kTrigRandom,            I, ShNone,   0, 0, Whole,   0,                0},
  {"abs",                kTrigAbs,               V, ShA1,     0, 0, Whole,   0,                0},
  {"floor",              kTrigFloor,             I, ShA1,     0, 0, Whole,   0,                0},
  {"ceil",               kTrigCeil,              I, ShA1,     0, 0, Whole,   0,                0},
  {"sin",                kTrigSin,               F, ShA1,     0, 0, Whole,   0,                0},
  {"cos",                kTrigCos,               F, ShA1,     0, 0, Whole,   0,                0},
  {"tan",                kTrigTan,               F, ShA1,     0, 0, Whole,   0,                0},
  {"asin",               kTrigASin,              F, ShA1,     0, 0, Whole,   0,                0},
  {"acos",               kTrigACos,              F, ShA1,     0, 0, Whole,   0,                0},
  {"atan",               kTrigATan,              F, ShA1,     0, 0, Whole,   0,                0},
  {"exp",                kTrigExp,               F, ShA1,     0, 0, Whole,   0,                0},
  {"ln",                 kTrigLn,                F, ShA1,     0, 0, Whole,   0,                0},
  {"log",                kTrigLog,               F, ShA2,     0, 0, Whole,   0,                0},
  {"ifelse",             kTrigIfElse,            V, ShA3,     0, 0, Whole,   0,                0},
  {"cond",               kTrigCond,              V, ShCond,   0, 1, Whole,   0,                0},
};
// Taken from the array, so a new row needs no count to be edited. Rows can stand in any topic
// order because the name index is sorted separately, but each name must occur once: with a
// duplicate, the search could return either row. A const at namespace scope is local to its source
// file unless an extern declaration was seen earlier, so other files can link to these tables and
// counts only if the included header declares them.
const int TrigVocabCount = (int)(sizeof TrigVocab / sizeof TrigVocab[0]);

// The default column supplies the argument when a redirection that takes one is written without
// it. It is 0 except for target, where -1 keeps a bare target distinct from target(0). Only
// playerid has no form without an argument.
const TrigRedirEntry TrigRedirs[] = {
  // name        kind                  takesArg required default
  {"parent",     kTrigRedirParent,     0, 0, 0},
  {"root",       kTrigRedirRoot,       0, 0, 0},
  {"helper",     kTrigRedirHelper,     1, 0, 0},   // any helper
  {"target",     kTrigRedirTarget,     1, 0, -1},  // any target
  {"partner",    kTrigRedirPartner,    1, 0, 0},
  {"enemy",      kTrigRedirEnemy,      1, 0, 0},
  {"enemynear",  kTrigRedirEnemyNear,  1, 0, 0},   // the nearest
  {"playerid",   kTrigRedirPlayerId,   1, 1, 0},
};
const int TrigRedirCount = (int)(sizeof TrigRedirs / sizeof TrigRedirs[0]);

// The fixed size makes the compiler reject a surplus row, but not a shortfall: missing rows would
// be zero-filled, with a null name that a walk over kGetHitVarCount entries would run into. When
// adding a variable, change the count and the table together. Dotted names such as
// fall.envshake.time are single entries, so the whole dotted text has to be matched, not just
// fall.
const TrigGetHitVarEntry TrigGetHitVars[kGetHitVarCount] = {
  {"xveladd", kGetHitXVelAdd, 0},        {"yveladd", kGetHitYVelAdd, 0},
  {"type", kGetHitType, 0},              {"animtype", kGetHitAnimType, 0},
  {"airtype", kGetHitAirType, 0},        {"groundtype", kGetHitGroundType, 0},
  {"damage", kGetHitDamage, 0},          {"hitcount", kGetHitHitCount, 0},
  {"fallcount", kGetHitFallCount, 0},    {"hitshaketime", kGetHitHitShakeTime, 0},
  {"hittime", kGetHitHitTime, 0},        {"slidetime", kGetHitSlideTime, 0},
  {"ctrltime", kGetHitCtrlTime, 0},      {"recovertime", kGetHitRecoverTime, 0},
  {"xoff", kGetHitXOff, 1},              {"yoff", kGetHitYOff, 1},
  {"zoff", kGetHitZOff, 1},              {"xvel", kGetHitXVel, 1},
  {"yvel", kGetHitYVel, 1},              {"yaccel", kGetHitYAccel, 1},
  {"chainid", kGetHitChainId, 0},        {"guarded", kGetHitGuarded, 0},
  {"isbound", kGetHitIsBound, 0},        {"fall", kGetHitFall, 0},
  {"fall.damage", kGetHitFallDamage, 0}, {"fall.xvel", kGetHitFallXVel, 1},
  {"fall.yvel", kGetHitFallYVel, 1},     {"fall.recover", kGetHitFallRecover, 0},
  {"fall.time", kGetHitFallTime, 0},     {"fall.recovertime", kGetHitFallRecoverTime, 0},
  {"fall.kill", kGetHitFallKill, 0},     {"fall.envshake.time", kGetHitFallEnvShakeTime, 0},
  {"fall.envshake.dir", kGetHitFallEnvShakeDir, 0},
  {"fall.envshake.ampl", kGetHitFallEnvShakeAmpl, 0},
  {"fall.envshake.freq", kGetHitFallEnvShakeFreq, 1},
  {"fall.envshake.phase", kGetHitFallEnvShakePhase, 1},
};

// These are the letters that may follow the rows of shape ShComp, such as pos or vel. They are
// stored in lower case as single characters, not strings, so TrigWordFind cannot search them.
const TrigComponentEntry TrigComponents[] = {
  {'x', kTrigComponentX, 0},
  {'y', kTrigComponentY, 0},
  {'z', kTrigComponentZ, 1},
};
const int TrigComponentCount = (int)(sizeof TrigComponents / sizeof TrigComponents[0]);

// The state type codes S 1, C 2, A 3, L 4 and the move type codes I 0, A 1, H 2.
const TrigWordEntry TrigStateLetters[] = {{"s", 1}, {"c", 2}, {"a", 3}, {"l", 4}};
// The letter a is code 1 here but 3 among the state letters, so the table handed to TrigWordFind
// must be the one that belongs to the trigger being compiled.
const TrigWordEntry TrigMoveLetters[] = {{"i", 0}, {"a", 1}, {"h", 2}};
// Team modes as teammode tests them (2, tag, is never written).
const TrigWordEntry TrigTeamModes[] = {{"single", 0}, {"simul", 1}, {"turns", 3}};
// This and the next two counts go to TrigWordFind beside their tables. They are numbers of rows,
// not limits on the codes: the team modes have three rows, yet their highest code is 3.
const int TrigStateLetterCount = (int)(sizeof TrigStateLetters / sizeof TrigStateLetters[0]);
const int TrigMoveLetterCount = (int)(sizeof TrigMoveLetters / sizeof TrigMoveLetters[0]);
const int TrigTeamModeCount = (int)(sizeof TrigTeamModes / sizeof TrigTeamModes[0]);
// clang-format on

namespace {

// The rows in name order, for a binary search; made once (thread-safe).
struct VocabIndex {
  // Holds positions in TrigVocab, not copies, so sorting leaves the table in its topic order and a
  // hit leads back to the original row.
  std::vector<int> rows;
  VocabIndex() {
    for (int i = 0; i < TrigVocabCount; i++) rows.push_back(i);
    // The order must be the one CompareName uses, plain byte order with case significant. Sorting
    // by any other rule, for instance ignoring case, would make the binary search miss names that
    // are in the table.
    std::sort(rows.begin(), rows.end(), [](int a, int b) { return std::strcmp(TrigVocab[a].name, TrigVocab[b].name) < 0; });
  }
};

// strcmp of a table name and a word of len characters.
int CompareName(const char *name, const char *word, int len) {
  // Stops at the end of the name as well as after len characters, so a name shorter than the word
  // gives a non-zero result here. For example, win against the five characters winko compares the
  // terminator with k and comes out negative. The word needs no terminator, but len must not be
  // negative, since the cast would turn it into a huge count.
  const int c = std::strncmp(name, word, (size_t)len);
  if (c != 0) return c;
  // Reached when the first len characters agree, so for a word without zero bytes name[len] is at
  // worst the terminator. If more of the name remains, it sorts after the word: animtime against
  // anim with len 4 finds t and gives 1, just as strcmp would.
  return name[len] ? 1 : 0;
}

}  // namespace

// Finds the row for a word of len characters, which need not be terminated. An exact match is
// tried first, then a name that begins the word. Case counts, unlike in TrigWordFind, and the
// names are all lower case, so the caller has to pass the word in lower case. The result points
// into the constant table and must not be freed.
const TrigVocabEntry *TrigVocabFind(const char *word, int len) {
  static const VocabIndex index;
  int lo = 0, hi = (int)index.rows.size() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const TrigVocabEntry *row = &TrigVocab[index.rows[mid]];
    const int c = CompareName(row->name, word, len);
    // An exact name wins before any prefix is considered. That is why projhittime gives its own
    // row and not projhit followed by time, and winperfect is not taken for win with a suffix.
    if (c == 0) return row;
    // A negative result means the row sorts before the word, so the search goes on in the upper
    // half.
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Second pass, for words with more text joined to the name. It runs in table order and the first
  // fitting row wins. None of the five present candidates (win, lose and three proj names) begins
  // another, so their order does not matter; a new one that starts with an existing candidate's
  // name would have to stand above it.
  for (int i = 0; i < TrigVocabCount; i++) {
    const TrigVocabEntry *row = &TrigVocab[i];
    // Without this skip ordinary short names would swallow longer words: enemy begins with the
    // trigger e and would come back as that constant.
    if (row->rest == kTrigRestNone) continue;
    const int nameLen = (int)std::strlen(row->name);
    // The length test comes first so that the comparison never reads past the word's len
    // characters. For projhit12 with len 9 the name has 7 characters, they agree, and the projhit
    // row is returned. The remaining 12 is neither checked nor reported: the caller finds where it
    // starts from the length of the row's name and must judge it itself, since winxyz would also
    // return the win row.
    if (nameLen <= len && std::strncmp(row->name, word, (size_t)nameLen) == 0) return row;
  }
  // Neither pass matched, which includes an empty word: every name is longer than it, so both the
  // search and the prefix pass come up empty.
  return nullptr;
}

// Looks a word up in one of the small tables, ignoring case, and returns its code or -1. Code 0 is
// a real answer (i among the move letters, single among the team modes), so callers must test for
// a negative result and not for zero.
int TrigWordFind(const TrigWordEntry *table, int count, const char *word, int len) {
  // The lengths must be equal before the characters are compared. Only len characters are looked
  // at, so without that test si with len 2 would match single and return 0. With it, Turns with
  // len 5 passes over single and simul and returns 3.
  for (int i = 0; i < count; i++)
    if ((int)std::strlen(table[i].word) == len && StrEqualNoCaseN(table[i].word, word, len)) return table[i].code;
  return -1;
}

// Tells from a code alone whether the oldCompare column is set for it, for use where the row is no
// longer at hand. Where several names share a code, as name and p1name do, one flagged row is
// enough to make the answer true. Codes found only in the variant column are not entered.
bool TrigTakesOldCompare(int code) {
  // Per code, from the rows: made once (thread-safe).
  static const struct ByCode {
    // Indexed directly by trigger code, with kTrigCond as the highest index. A code numbered above
    // it would be left out by the range test below and always answer false, so this bound, that
    // test and the final check must move together if such a code is added. The zero fill makes
    // codes without a flagged row answer false.
    bool takes[kTrigCond + 1] = {};
    ByCode() {
      for (int i = 0; i < TrigVocabCount; i++)
        if (TrigVocab[i].oldCompare && TrigVocab[i].code >= 0 && TrigVocab[i].code <= kTrigCond)
          takes[TrigVocab[i].code] = true;
    }
  } byCode;
  // The range check must stay in front of the array access, because any int may be passed in;
  // codes outside the table give false.
  return code >= 0 && code <= kTrigCond && byCode.takes[code];
}

// Gives the number of arguments by code without consulting TrigVocab. A function added to the
// table with a fixed argument count may need a change here as well. The closing 0 covers every
// other code, even a meaningless one, so it does not prove that the code exists or that nothing
// follows its name in the text.
int TrigArity(int code) {
  // Relies on the numbering of the codes: every code from kTrigSin through kTrigConst720p must
  // take exactly one argument. Because this test comes first, kTrigLog and kTrigIfElse have to be
  // numbered outside that range, or they would be reported as 1 and not as 2 and 3. Check this
  // before inserting or reordering codes.
  if (code >= kTrigSin && code <= kTrigConst720p) return 1;
  if (code == kTrigLog) return 2;
  if (code == kTrigIfElse) return 3;
  return 0;
}
