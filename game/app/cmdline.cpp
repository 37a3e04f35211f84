// The command line: players for a quick-versus match, a motif, a match log,
// sound, music and joystick switches, overrides, test switches and a
// storyboard, parsed into the options record before anything else starts; the
// help text; and the record's effects at start-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"

// Turns the program's words into a CmdLineOptions record, then copies that record into the game's
// variables in two steps. CmdLineParse resets the record and steps Parser over the words; Option
// picks a branch by the letter after the dash, and Argument moves the shared index on, so an
// option's value isn't read again as a word of its own. Unknown or incomplete options go to
// CmdLineHelp, which ends the process, so parsing returns only for words it accepted.
// CmdLineApplyEarly and CmdLineApplyLate then need Game to exist and do nothing without it.
void (*CmdLineHelpHook)(const char *text) = nullptr;

namespace {

constexpr int kHelpTextSize = 4096;
constexpr int kRoundsDefault = 1000000;
// Lies outside the accepted -9 to 9, because 0 is a real speed and can't stand for "not given".
constexpr int kSpeedNotGiven = 999;
constexpr int kPaletteCount = 12;

const char kHelpBody[] =
    "Options (case sensitive):\n"
    " -h -?               Help\n"
    " -log <logfile>      Records match data to <logfile>\n"
    " -r <sysfile>        Loads motif <sysfile>. eg. -r motifdir or -r motifdir/system.def\n"
    " -dir <folder>       Runs the game found in <folder>\n"
    "\n"
    "Quick VS Options:\n"
    " -p<n> <playername>  Loads player n, eg. -p3 dax\n"
    " -p<n>.ai 1          Enables AI for player ?, eg. -p1.ai 1\n"
    " -p<n>.color <col>   Set player n's color to <col>\n"
    " -p<n>.life <life>   Sets player n's life to <life>\n"
    " -p<n>.power <power> Sets player n's power to <power>\n"
    " -rounds <num>       Plays for <num> rounds, and then quits\n"
    " -s <stagename>      Loads stage <stagename>\n"
    "\n"
    "Debug Options:\n"
    " -nojoy              Disables joysticks\n"
    " -nomusic            Disables music\n"
    " -nosound            Disables all sound effects and music\n"
    " -nostats            Leaves the run statistics out of the log\n"
    " -seed <num>         Seeds the game's random numbers with <num>\n"
    " -seed.quote <num>   Seeds the choice of victory quotes with <num>\n"
    " -limit <ticks>      Ends the game loop after <ticks> ticks\n"
    "\n";

// A decimal integer: blanks, a sign, digits up to the first other character;
// 0 without digits. Saturates at the int range.
int ParseNumber(const char *word) {
  // Text after the digits is ignored without an error: "12abc" gives 12 and "abc" gives 0, so
  // callers can't tell a bad word from a zero.
  const char *p = word;
  while (StrIsSpace((unsigned char)*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int64_t value = 0;
  for (; StrIsDigit((unsigned char)*p); ++p) {
    value = value * 10 + (*p - '0');
    // Clamping at each digit keeps the 64-bit value from overflowing however long the word is. The
    // cap is one above INT32_MAX so that "-2147483648" still reaches the lowest int; without a
    // minus sign, 2147483648 is cut to 2147483647 below.
    if (value > (int64_t)INT32_MAX + 1) value = (int64_t)INT32_MAX + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return (int)value;
}

// Walks the words; every way out that is not the end of the words is the help.
struct Parser {
  // The caller's record, written in place and not owned.
  CmdLineOptions *o;
  int argc;
  char **argv;
  int index;       // the word being looked at
  int plainWords;  // plain words seen so far
  // Messages held back until all words are logged, so they don't break into the single "Command
  // line:" log line.
  std::string notes;

  // The next word as the argument of the current option; the help when none.
  const char *Argument() {
    // Relies on CmdLineHelp not returning; otherwise the read below would go past the last word.
    if (index + 1 >= argc) CmdLineHelp();
    // The next word is taken whatever it looks like, so "-speed -3" reads -3 as the value and not
    // as an option.
    ++index;
    LogPrintf(" %s", argv[index]);
    return argv[index];
  }

  // n is the 0-based player and form is what follows the digit: "-p3.life" arrives as n = 2 and
  // ".life", while plain "-p3" has an empty form and takes a name.
  void Player(int n, const char *form) {
    if (!*form) {
      TextCopy(o->playerName[n], sizeof o->playerName[n], Argument());
    } else if (!strcmp(form, ".ai")) {
      o->aiOverride[n] = ParseNumber(Argument());
    } else if (!strcmp(form, ".color")) {
      const char *word = Argument();
      int color = ParseNumber(word);
      if (color >= 1 && color <= kPaletteCount) {
        // Stored 0-based: "-p2.color 3" sets colorOverride[1] to 2. An out-of-range palette leaves
        // the earlier value, -1 by default, and parsing goes on.
        o->colorOverride[n] = color - 1;
      } else {
        notes += "Ignored -p" + std::to_string(n + 1) + ".color " + word + ": the palette must be 1 to 12\n";
      }
    } else if (!strcmp(form, ".life")) {
      o->lifeOverride[n] = ParseNumber(Argument());
    } else if (!strcmp(form, ".power")) {
      o->powerOverride[n] = ParseNumber(Argument());
    } else {
      CmdLineHelp();
    }
  }

  void Option(const char *word) {
    char family = word[1];
    // For a lone "-" the letter is already the terminator, so rest stays on it instead of pointing
    // past the end of the word.
    const char *rest = family ? word + 2 : word + 1;
    switch (family) {
      case '?':
      case 'h':
        // No return is needed here, since the call ends the process; if it could return, control
        // would fall into the cases below.
        CmdLineHelp();
      case 'g':
      case 'm':
      case 'q':
      case 't':
        // Words starting with these letters are accepted and ignored, whatever follows the letter.
        // They take no argument, so a plain word after one still counts as a player name.
        return;
      case 'a':
        if (strcmp(rest, "ilevel")) CmdLineHelp();
        o->aiLevel = ParseNumber(Argument());
        // An out-of-range level becomes 4, so after parsing 0 can only mean that no level was
        // given, which CmdLineApplyLate tests.
        if (o->aiLevel < 1 || o->aiLevel > 9) o->aiLevel = 4;
        return;
      case 'd':
        if (strcmp(rest, "ir")) CmdLineHelp();
        TextCopy(o->gameDir, sizeof o->gameDir, Argument());
        return;
      case 'l':
        if (!strcmp(rest, "og")) {
          o->logEnabled = 1;
          TextCopy(o->logFile, sizeof o->logFile, Argument());
        } else if (!strcmp(rest, "imit")) {
          o->tickLimit = ParseNumber(Argument());
          if (o->tickLimit < 0) o->tickLimit = 0;
        } else {
          CmdLineHelp();
        }
        return;
      case 'n':
        if (!strcmp(rest, "omusic")) {
          o->noMusic = 1;
        } else if (!strcmp(rest, "osound")) {
          o->noSound = 1;
        } else if (!strcmp(rest, "ojoy")) {
          o->noJoy = 1;
        } else if (!strcmp(rest, "ostats")) {
          o->noStats = 1;
        } else {
          CmdLineHelp();
        }
        return;
      case 'p':
        // Also catches a bare "-p", whose rest is empty, before rest + 1 is formed.
        if (rest[0] < '1' || rest[0] > '4') CmdLineHelp();
        Player(rest[0] - '1', rest + 1);
        return;
      case 'r':
        if (!*rest || !strcmp(rest, "ubric")) {
          TextCopy(o->motif, sizeof o->motif, Argument());
        } else if (!strcmp(rest, "ounds")) {
          o->rounds = ParseNumber(Argument());
          if (o->rounds < 1) o->rounds = 1;
        } else {
          CmdLineHelp();
        }
        return;
      case 's':
        if (!*rest || !strcmp(rest, "tage")) {
          TextCopy(o->stage, sizeof o->stage, Argument());
        } else if (!strcmp(rest, "peedtest")) {
          o->speedTest = 1;
        } else if (!strcmp(rest, "toryboard")) {
          TextCopy(o->storyboard, sizeof o->storyboard, Argument());
        } else if (!strcmp(rest, "tresstest")) {
          o->stressTest = ParseNumber(Argument());
        } else if (!strcmp(rest, "peed")) {
          o->speed = ParseNumber(Argument());
          // "-speed 12" therefore counts as not given and also cancels an earlier valid -speed.
          if (o->speed < -9 || o->speed > 9) o->speed = kSpeedNotGiven;
        } else if (!strcmp(rest, "eed")) {
          o->randomSeed = ParseNumber(Argument());
        } else if (!strcmp(rest, "eed.quote")) {
          o->quoteSeed = ParseNumber(Argument());
        } else {
          CmdLineHelp();
        }
        return;
      default:
        printf("Error: Invalid option %s\n\n", word);
        CmdLineHelp();
    }
  }
};

}  // namespace

void CmdLineHelpText(char *out, size_t cap) {
  if (!out || cap == 0) return;
  // The first three numbers print as "1.00"; the last two are padded to two digits.
  TextFormat(out, cap, "K.O.R.V.A ver %i.%i%i (%i.%02i.%02i)\n\n", 1, 0, 0, 2009, 12, 8);
  TextAppend(out, cap, kHelpBody);
}

void CmdLineHelp() {
  char text[kHelpTextSize];
  CmdLineHelpText(text, sizeof text);
  // A hook must not return; when it does, the real help follows.
  if (CmdLineHelpHook) CmdLineHelpHook(text);
  fputs(text, stdout);
  fflush(stdout);
  // The status is 0 even when the help was reached through a wrong option.
  exit(0);
}

void CmdLineParse(CmdLineOptions *options, int argc, char **argv) {
  if (!options) return;
  LogPrintf("Command line: %s", argc > 0 && argv[0] ? argv[0] : "");
  *options = CmdLineOptions{};
  options->rounds = kRoundsDefault;
  options->speed = kSpeedNotGiven;
  for (int n = 0; n < 4; ++n) {
    // -1 marks "no override", since 0 is a valid value, such as the first palette.
    options->aiOverride[n] = options->colorOverride[n] = -1;
    options->lifeOverride[n] = options->powerOverride[n] = -1;
  }
  // Initialised by position, so the values must follow the order of Parser's fields. Index starts
  // at 1 to skip the program name.
  Parser parser{options, argc, argv, 1, 0, {}};
  for (; parser.index < argc; ++parser.index) {
    const char *word = argv[parser.index] ? argv[parser.index] : "";
    LogPrintf(" %s", word);
    if (word[0] != '-') {
      // The first two plain words name players 1 and 2; further ones are logged and counted but
      // dropped. Words apply in order, so a later "-p1 name" replaces an earlier plain name.
      if (parser.plainWords < 2) TextCopy(options->playerName[parser.plainWords], kCmdLineNameSize, word);
      ++parser.plainWords;
      continue;
    }
    parser.Option(word);
  }
  LogPrintf("\n");
  if (!parser.notes.empty()) LogPrintf("%s", parser.notes.c_str());
}

void CmdLineApplyEarly(const CmdLineOptions *options, int *normalMode) {
  if (!Game || !options) return;
  GameVars &g = *Game;
  if (options->noMusic) {
    // Written only when the switch was given, so the configured music settings otherwise stand.
    g.config.noMusic = 1;
    g.config.playMp3 = g.config.playMidi = g.config.playMod = g.config.playCda = 0;
  }
  CmdLineValues &v = g.cmdLine;
  if (options->logEnabled) {
    v.logEnabled = 1;
    TextCopy(v.logFile, sizeof v.logFile, options->logFile);
    // The match log appends to it later; it starts empty for this run.
    if (FILE *log = fopen(v.logFile, "w")) {
      fclose(log);
    } else {
      LogPrintf("Cannot create the match log %s\n", v.logFile);
    }
  }
  for (int n = 0; n < 4; ++n) {
    v.aiOverride[n] = options->aiOverride[n];
    v.colorOverride[n] = options->colorOverride[n];
    v.lifeOverride[n] = options->lifeOverride[n];
    v.powerOverride[n] = options->powerOverride[n];
  }
  v.noJoy = options->noJoy;
  v.quoteSeed = options->quoteSeed;
  v.tickLimit = options->tickLimit;
  v.noStats = options->noStats;
  g.runFlags.speedTest = options->speedTest;
  g.runFlags.stressTest = options->stressTest;
  // A name for player 2 is what selects quick versus; with only player 1 named, normalMode is set
  // instead. In the quick-versus case normalMode is left as the caller had it.
  if (options->playerName[1][0]) {
    g.debug.quickVersus = 1;
  } else if (normalMode) {
    *normalMode = 1;
  }
}

// Values that weren't given leave the current ones alone, so the options must already hold their
// loaded values when this runs; loading them afterwards would undo the overrides.
void CmdLineApplyLate(const CmdLineOptions *options) {
  if (!Game || !options) return;
  GameVars &g = *Game;
  if (options->aiLevel > 0) g.options.difficulty = options->aiLevel;
  if (options->speed >= -9 && options->speed <= 9) g.options.gameSpeed = options->speed;
  if (options->motif[0]) {
    // A bare folder loads its "system.def"; a path ending in ".def" names the file.
    char path[kPathMax];
    size_t length = strlen(options->motif);
    // The length test comes first so that the pointer can't start before a word shorter than four
    // characters. "dark" becomes "dark/system.def", while "dark/my.def" is kept as it is.
    if (length >= 4 && StrEqualNoCaseN(options->motif + length - 4, ".def", 4)) {
      TextCopy(path, sizeof path, options->motif);
    } else {
      TextFormat(path, sizeof path, "%s/system.def", options->motif);
    }
    char folder[kPathMax], file[kPathMax];
    // Directory and file change together; if the path can't be split, the current motif stays.
    if (PathSplit(path, folder, sizeof folder, file, sizeof file)) {
      TextFormat(g.motif.motifDir, sizeof g.motif.motifDir, "data/%s", folder);
      TextCopy(g.motif.motifFile, sizeof g.motif.motifFile, file);
    }
  }
  // 0 means no seed was given, so "-seed 0" has no effect.
  if (options->randomSeed != 0) MatchRandomSeed(options->randomSeed);
}
