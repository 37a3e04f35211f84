// The motif's screen settings: one group of the system definition for each
// screen around the fights, read into the fixed records the screens use.
#include <cstring>

#include "game/frontend/frontend_local.h"

namespace {

// Fills the screen records in Game from the parsed system definition. MotifLoadText calls
// MotifTitleOptionRead first and MotifScreensRead later. Both look up a group and then run its
// reader, and since the reading calls name only a key, a reader must directly follow its own
// group's lookup. Readers blank their record, preset the defaults that differ from blank, and read
// the given keys over them. A missing required group sets the error text and returns 0, while a
// missing optional one leaves its reader uncalled.
void Fail(const char *message) { TextCopy(GameErrorText(), kErrorTextSize, message); }

// Places, lengths, times, counts and switches, held within the content range.
void Int(TxtParse *text, const char *key, int32_t *value) { GameGetBoundedInt(text, key, value); }

// A group that must exist: logged, then looked up.
int RequiredGroup(TxtParse *text, const char *name, const char *missing) {
  // Logged before the lookup, so after a failure the log ends with the name of the group that was
  // missing. The caller adds the OK.
  LogPrintf("  Load [%s]...", name);
  if (TxtParseFindGroup(text, name) >= 0) return 1;
  Fail(missing);
  return 0;
}

// An optional group: looked up, then logged when it exists.
int OptionalGroup(TxtParse *text, const char *name) {
  // An absent group leaves no trace in the log, and the caller must then skip both its reader and
  // the OK.
  if (TxtParseFindGroup(text, name) < 0) return 0;
  LogPrintf("  Load [%s]...", name);
  return 1;
}

// The path must hold kPathMax bytes. Reading goes through a local buffer, so a missing key leaves
// the path as it was.
void Storyboard(TxtParse *text, char *path) {
  char value[kPathMax];
  if (TxtParseGetString(text, "storyboard", value)) TextCopy(path, kPathMax, value);
}

// ============================================================================
// Title menu and options menu
// ============================================================================

const char *const kTitleItemKeys[kTitleItemCount] = {"arcade",   "versus",       "teamarcade", "teamversus",
                                                     "teamcoop", "survival",     "survivalcoop", "training",
                                                     "watch",    "options",      "exit"};
// Must keep the order of kTitleItemKeys, since one index joins the two: item 5 takes
// "menu.itemname.survival" and defaults to "Survival".
const char *const kTitleItemNames[kTitleItemCount] = {"Arcade",   "VS Mode",        "Team Arcade", "Team Versus",
                                                      "Team Co-op", "Survival",     "Survival Co-op", "Training",
                                                      "Watch",    "Options",        "Exit"};

void ReadTitleInfo(TxtParse *text, MotifTitleInfo &t) {
  // Starting from a blank record keeps values of a motif loaded earlier from showing through where
  // this one has no key.
  t = MotifTitleInfo{};
  t.fadeInTime = MotifReadAtLeastOne(text, "fadein.time");
  t.fadeOutTime = MotifReadAtLeastOne(text, "fadeout.time");
  SndPairRead(text, "cursor.move.snd", &t.cursorMoveSnd);
  SndPairRead(text, "cursor.done.snd", &t.cursorDoneSnd);
  SndPairRead(text, "cancel.snd", &t.cancelSnd);
  // Presets come before the read because a key that is missing leaves its variables alone; the
  // same holds for the pairs and numbers below.
  t.menuPosX = 159;
  t.menuPosY = 158;
  MotifReadPair(text, "menu.pos", &t.menuPosX, &t.menuPosY);
  MotifFontParamRead(&t.itemFont, text, "menu.item.font");
  MotifFontParamRead(&t.activeItemFont, text, "menu.item.active.font");
  t.itemSpacingX = 0;
  t.itemSpacingY = 13;
  MotifReadPair(text, "menu.item.spacing", &t.itemSpacingX, &t.itemSpacingY);
  for (int item = 0; item < kTitleItemCount; ++item) {
    char *name = t.itemNames[item];
    // The built-in name goes in first and stays unless the motif has a key for this item.
    TextCopy(name, kTitleItemNameSize, kTitleItemNames[item]);
    char key[64];
    TextFormat(key, sizeof key, "menu.itemname.%s", kTitleItemKeys[item]);
    if (const char *value = TxtParseGetValue(text, key)) {
      TextCopy(name, kTitleItemNameSize, value);
      // Works in place, so it is applied to the copy and not to the parsed text.
      StrUnquote(name);
    }
  }
  t.windowMarginsY[0] = 12;
  t.windowMarginsY[1] = 8;
  MotifReadPair(text, "menu.window.margins.y", &t.windowMarginsY[0], &t.windowMarginsY[1]);
  t.visibleItems = 5;
  Int(text, "menu.window.visibleitems", &t.visibleItems);
  t.boxCursorVisible = 1;
  Int(text, "menu.boxcursor.visible", &t.boxCursorVisible);
  int32_t *box = t.boxCursorCoords;
  box[0] = -32;
  box[1] = -10;
  box[2] = 32;
  box[3] = 2;
  TxtParseGetFormat(text, "menu.boxcursor.coords", "%i,%i,%i,%i", &box[0], &box[1], &box[2], &box[3]);
  // The four numbers above were read without limits, unlike those read through Int, so they are
  // held within the content range here.
  for (int corner = 0; corner < 4; ++corner) box[corner] = GameBoundNumber(box[corner]);
}

void ReadOptionInfo(TxtParse *text, MotifOptionInfo &o) {
  o = MotifOptionInfo{};
  SndPairRead(text, "cursor.move.snd", &o.cursorMoveSnd);
  SndPairRead(text, "cursor.done.snd", &o.cursorDoneSnd);
  SndPairRead(text, "cancel.snd", &o.cancelSnd);
  o.posX = 69;
  o.posY = 50;
  MotifReadPair(text, "pos", &o.posX, &o.posY);
  ElemDefRead(&o.title, "title", text);
}

// ============================================================================
// Versus and victory screens
// ============================================================================

// The name keys of one side; the versus screen also takes ".name.pos".
void ReadSideName(TxtParse *text, MotifVsSide &s, int side, bool withPos) {
  // Both keys fill the same two fields, so on the versus screen ".name.pos" wins over
  // ".name.offset" when a motif gives both.
  MotifReadPair(text, SideKey(side, ".name.offset"), &s.nameOffsetX, &s.nameOffsetY);
  if (withPos) MotifReadPair(text, SideKey(side, ".name.pos"), &s.nameOffsetX, &s.nameOffsetY);
  MotifFontParamRead(&s.nameFont, text, SideKey(side, ".name.font"));
  MotifReadPair(text, SideKey(side, ".name.spacing"), &s.nameSpacingX, &s.nameSpacingY);
}

// Only the display time has a preset, 150. The fades keep their blank values unless the motif sets
// them.
void ReadVsScreen(TxtParse *text, MotifVsScreen &v) {
  v = MotifVsScreen{};
  v.time = 150;
  Int(text, "time", &v.time);
  Int(text, "fadein.time", &v.fadeInTime);
  Int(text, "fadeout.time", &v.fadeOutTime);
  for (int side = 1; side <= 2; ++side) {
    // Keys count the sides from 1, the array from 0.
    MotifVsSide &s = v.sides[side - 1];
    ElemDef &portrait = s.portrait;
    // Scale and position are read only for a portrait that was found; the name below is read
    // either way.
    if (MotifPortraitRead(text, portrait, SideKey(side, ""), kPortraitBig)) {
      // Set after the portrait is read, so this facing replaces one that the read may have left.
      portrait.facing = side == 1 ? 1 : -1;  // facing the middle
      TxtParseGetFormat(text, SideKey(side, ".scale"), "%f,%f", &portrait.scaleX, &portrait.scaleY);
      // ".pos" goes into the portrait's offset fields, replacing the offset it had.
      MotifReadPair(text, SideKey(side, ".pos"), &portrait.offsetX, &portrait.offsetY);
    }
    ReadSideName(text, s, side, true);
  }
  ElemDefRead(&v.match, "match", text);
}

void ReadVictoryScreen(TxtParse *text, MotifVictoryScreen &v) {
  v = MotifVictoryScreen{};
  Int(text, "enabled", &v.enabled);
  v.time = 150;
  Int(text, "time", &v.time);
  Int(text, "fadein.time", &v.fadeInTime);
  Int(text, "fadeout.time", &v.fadeOutTime);
  // Only the "p1" keys are read here, as this record holds a single side, the winner's.
  ElemDefRead(&v.winner.portrait, "p1", text);
  // Passing false leaves ".name.pos" unread on this screen.
  ReadSideName(text, v.winner, 1, false);
  ElemDefRead(&v.winQuote, "winquote", text);
}

// ============================================================================
// Attract mode and the screens after a match
// ============================================================================

void ReadDemoMode(TxtParse *text, MotifDemoMode &d) {
  d = MotifDemoMode{};
  // -1 stands for no waiting time. It remains when the group has the mode disabled, even if
  // "title.waittime" is given.
  d.titleWaitTime = -1;
  // Kept local: the record has no switch of its own, and the waiting time carries the answer.
  int32_t enabled = 0;
  Int(text, "enabled", &enabled);
  Int(text, "intro.waitcycles", &d.introWaitCycles);
  if (enabled) Int(text, "title.waittime", &d.titleWaitTime);
  Int(text, "select.enabled", &d.selectEnabled);
  Int(text, "vsscreen.enabled", &d.vsScreenEnabled);
  Int(text, "fight.endtime", &d.fightEndTime);
  Int(text, "fight.playbgm", &d.fightPlayBgm);
  Int(text, "fight.bars.display", &d.fightBarsDisplay);
  Int(text, "debuginfo", &d.debugInfo);
}

void ReadContinueScreen(TxtParse *text, MotifContinueScreen &c) {
  c = MotifContinueScreen{};
  Int(text, "enabled", &c.enabled);
  Storyboard(text, c.storyboard);
  // The position preset is for the screen as a whole; the five elements below read their own
  // settings under their own prefixes.
  c.posX = 159;
  c.posY = 40;
  MotifReadPair(text, "pos", &c.posX, &c.posY);
  ElemDefRead(&c.continueText, "continue", text);
  ElemDefRead(&c.yes, "yes", text);
  ElemDefRead(&c.yesActive, "yes.active", text);
  ElemDefRead(&c.no, "no", text);
  ElemDefRead(&c.noActive, "no.active", text);
}

// Shared by the game over screen, the default ending and the end credits, which differ only in
// group and record.
void ReadStoryboardScreen(TxtParse *text, MotifStoryboardScreen &s) {
  s = MotifStoryboardScreen{};
  Int(text, "enabled", &s.enabled);
  Storyboard(text, s.storyboard);
}

// The times have no presets here, so without keys they keep the values of the blank record.
void ReadWinScreen(TxtParse *text, MotifWinScreen &w) {
  w = MotifWinScreen{};
  Int(text, "enabled", &w.enabled);
  ElemDefRead(&w.winText, "wintext", text);
  Int(text, "pose.time", &w.poseTime);
  Int(text, "fadein.time", &w.fadeInTime);
  Int(text, "fadeout.time", &w.fadeOutTime);
}

void ReadSurvivalResults(TxtParse *text, MotifSurvivalResults &r) {
  r = MotifSurvivalResults{};
  Int(text, "enabled", &r.enabled);
  ElemDefRead(&r.resultsText, "winstext", text);
  Int(text, "show.time", &r.showTime);
  Int(text, "fadein.time", &r.fadeInTime);
  Int(text, "fadeout.time", &r.fadeOutTime);
  Int(text, "roundstowin", &r.roundsToWin);
}

}  // namespace

// Both groups are required. If the second is missing, the title record has already been replaced
// when 0 is returned, and the load as a whole fails.
int MotifTitleOptionRead(TxtParse *text) {
  GameVars &g = *Game;
  if (!RequiredGroup(text, "Title Info", "Can't access [Title Info] group")) return 0;
  ReadTitleInfo(text, g.titleInfo);
  LogPrintf("OK\n");
  if (!RequiredGroup(text, "Option Info", "Can't access [Option Info] group")) return 0;
  ReadOptionInfo(text, g.optionInfo);
  LogPrintf("OK\n");
  return 1;
}

// Only [VS Screen] can make this return 0. The groups after it may be missing, and their readers
// are then passed over.
int MotifScreensRead(TxtParse *text) {
  GameVars &g = *Game;
  if (!RequiredGroup(text, "VS Screen", "Can't access [VS Screen] group\n")) return 0;
  ReadVsScreen(text, g.vsScreen);
  LogPrintf("OK\n");

  LogPrintf("  Load [Victory Screen]...");
  // Unlike the optional groups below, a missing victory group is mentioned in the log, but loading
  // goes on and its record is left as it was.
  if (TxtParseFindGroup(text, "Victory Screen") < 0) {
    LogPrintf("Couldn't load\n");
  } else {
    ReadVictoryScreen(text, g.victoryScreen);
    LogPrintf("OK\n");
  }

  // Set before the lookup because ReadDemoMode does not run without the group; a value from an
  // earlier motif would otherwise stay in force.
  g.match.demo.titleWaitTime = -1;
  if (OptionalGroup(text, "Demo Mode")) {
    ReadDemoMode(text, g.match.demo);
    LogPrintf("OK\n");
  }
  if (OptionalGroup(text, "Continue Screen")) {
    ReadContinueScreen(text, g.continueScreen);
    LogPrintf("OK\n");
  }
  const struct {
    const char *group;
    // Set for groups that hold just a switch and a storyboard; where it is null, read must be set.
    MotifStoryboardScreen *storyScreen;
    // A plain function pointer, so the lambdas below cannot capture and are given the game state
    // as an argument.
    void (*read)(TxtParse *, GameVars &);
  } kLater[] = {
      {"Game Over Screen", &g.gameOverScreen, nullptr},
      {"Win Screen", nullptr, [](TxtParse *t, GameVars &v) { ReadWinScreen(t, v.winScreen); }},
      {"Survival Results Screen", nullptr, [](TxtParse *t, GameVars &v) { ReadSurvivalResults(t, v.survivalResults); }},
      {"Default Ending", &g.defaultEnding, nullptr},
      {"End Credits", &g.endCredits, nullptr},
  };
  for (const auto &later : kLater) {
    // The lookup also makes this the current group, which the reader called next depends on.
    if (!OptionalGroup(text, later.group)) continue;
    if (later.storyScreen) {
      ReadStoryboardScreen(text, *later.storyScreen);
    } else {
      later.read(text, g);
    }
    LogPrintf("OK\n");
  }
  return 1;
}
