// The title menu: the list of game modes over TitleBG with the title music,
// the information box, the bottom bar and the time-out into attract matches.
// Options are run from here; every other choice goes back to the flow.
#include <cstdlib>

#include "game/frontend/frontend_local.h"
#include "game/players/players.h"

namespace {

constexpr int kBoxWidth = 280;
constexpr int kBoxHeight = 200;
// Hides the box completely: its 200 rows end at -6 and the outer frame, two pixels further out,
// ends at -4, just above the screen.
constexpr int kBoxHiddenY = -205;
// Bits 4 to 11, clear of the up and down bits, so moving the cursor never counts as choosing.
constexpr int kButtonBits = 0xff0;  // A .. Z, Start and the twelfth slot
constexpr int kButtonUp = 1;
constexpr int kButtonDown = 4;

// The fade of the screen.
enum TitleFade { kFadeIn = 0, kFadeShown = 1, kFadeOut = 2 };

// Open the information box at the next title: -1 until the first title takes
// the configuration's first-run value. Main thread only.
int TitleShowBox = -1;

const char kVersionFormat[] = "%i.%i%i%s";
const char kInfoHead[] = "[big]K.O.R.V.A version ";
constexpr size_t kInfoVersionSize = 32;  // "1.00 RC6 (2009.12.08) " and room to spare
// The notice opens with the one key the box answers: the menu behind it takes
// no key until F1 closes the box, and Esc would leave the program.
const char kInfoNotice[] =
    "\n[small][col=128,256,256]Press F1 to close this box.\n"
    "[col=256,256,128]The menu behind it waits for that; then the\n"
    "arrow keys move and a button chooses. F1 opens the box again.\n"
    "\n"
    "[col=192,192,192]An engine for two-dimensional fighting games.\n"
    "Characters, stages and screens are read from the game's\n"
    "definition files at run time.\n"
    "\n"
    "F12 saves a screenshot.";
const char kCreditText[] = "K.O.R.V.A engine";
// The whole information text: head, version and notice.
constexpr size_t kInfoTextSize = sizeof kInfoHead - 1 + kInfoVersionSize - 1 + sizeof kInfoNotice;

// F1 flips visible at once, while active lasts until the box has slid out of sight, so a closing
// box is still moved and drawn. The menu's items and the bar's hints follow t, which keeps them in
// step with the slide.
struct TitleBox {
  int visible = 0;  // toggled by F1
  int active = 0;   // drawn and moving
  int x = 0, y = kBoxHiddenY, shownY = 0, targetY = kBoxHiddenY;
  float t = 0.0f;   // 0 hidden .. 1 shown
};

// State of one stay on the title. Only the first visibleCount entries of visible are filled, each
// with an item number; selected is an item number too, not a place in that list. The times are in
// frames counted by frame, which starts again from 0 after the options screen.
struct TitleRun {
  int visible[kTitleItemCount];
  int visibleCount = 0;
  int selected = 0;
  int chosen = 0;
  int chooser = 0;
  int donePlayed = 0;
  int idle = 0;
  int frame = 0;
  int fade = kFadeIn;
  int fadeStart = 0, fadeEnd = 0;
  int scroll = 0, targetScroll = 0;
  TitleBox box;
  char info[kInfoTextSize];
};

// Turns an item number into its place among the visible items. An item that is not listed gives 0,
// the top one.
int RankOf(const TitleRun &run, int item) {
  for (int r = 0; r < run.visibleCount; r++)
    if (run.visible[r] == item) return r;
  return 0;
}

// Fills in the same fields as a player's choice, so an attract match leaves through the ordinary
// fade-out. demoMode also silences the done sound, removes the highlight and switches the bar to
// "Loading demo".
void AttractStart(TitleRun &run) {
  Game->match.demoMode = 1;
  Game->match.demoFightTicks = 0;
  run.chosen = 1;
  run.selected = kGameModeVersus;
  run.chooser = 0;
}

// Moves the target by whole rows until the selected row lies in the window, then eases the view
// towards it. With a spacing of 13 and 10 rows the window spans 117: row 10, at 130, moves the
// target from 0 to 13.
void ScrollStep(TitleRun &run, const MotifTitleInfo &ti) {
  const int spacing = ti.itemSpacingY;
  const int rows = ti.visibleItems < 1 ? 1 : ti.visibleItems;
  const int row = RankOf(run, run.selected) * spacing;
  // The window's height in 64 bits: the motif's row count and spacing are
  // each within the content range, their product is not.
  const int64_t window = (int64_t)(rows - 1) * spacing;
  // At most two rows per frame, so a wrap from the first item to the last of a long list catches
  // up over several frames. A spacing of 0 or less doesn't scroll.
  for (int step = 0; step < 2 && spacing > 0; step++) {
    if (row < run.targetScroll) run.targetScroll -= spacing;
    else if (row > run.targetScroll + window) run.targetScroll += spacing;
  }
  const int distance = run.targetScroll - run.scroll;
  // On frame 0 the view jumps to the target instead of gliding. Later it moves a fifth of the way
  // plus one: a distance of 13 gives a step of 3, and the last 2 units are taken in one go.
  if (run.frame == 0 || abs(distance) <= 2) run.scroll = run.targetScroll;
  else run.scroll += distance / 5 + (distance > 0 ? 1 : -1);
}

void BoxStep(TitleBox &box) {
  if (!box.active) return;
  const int distance = box.targetY - box.y;
  // A sixth of the way plus 5, so the box slows down but always arrives. On a screen 240 high it
  // is shown at 20: from -205 the distance is 225, the first step 42, and y becomes -163.
  const int move = abs(distance) / 6 + 5;
  if (abs(distance) <= move) box.y = box.targetY;
  else box.y += distance > 0 ? move : -move;
  // Both tests are needed: a box that has just been told to open still sits at the hidden
  // position, but its target is elsewhere.
  if (box.y == kBoxHiddenY && box.targetY == kBoxHiddenY) box.active = 0;
  box.t = (float)(box.y - kBoxHiddenY) / (float)(box.shownY - kBoxHiddenY);
}

// Palette multiplier of the frame's fade; in 64 bits, for fades of any length.
int FadeMul(const TitleRun &run, const MotifTitleInfo &ti) {
  // Rises from 0 on frame 0 to 256 when frame reaches fadeInTime; frame 15 of 30 gives 128. Both
  // fade times are divisors and must not be 0.
  if (run.fade == kFadeIn) return (int)((int64_t)run.frame * 256 / ti.fadeInTime);
  if (run.fade == kFadeOut) {
    // Ten frames into a fade-out of 20 this gives -128 + 256 = 128. The loop draws one frame past
    // fadeEnd, where the result falls below 0 and is held there.
    const int64_t mul = ((int64_t)run.fadeStart - run.frame) * 256 / ti.fadeOutTime + 256;
    return mul < 0 ? 0 : (int)mul;
  }
  return 256;
}

// Esc during the fade-in turns it around: the fade-out starts where the
// fade-in has got to, rather than after a fade-in of any length.
void FadeOutFrom(TitleRun &run, const MotifTitleInfo &ti, int mul) {
  // Solves the fade-out formula for the time at which it would have reached mul. With mul 64 and a
  // fade-out of 20, done is 15, so the fade starts 15 frames back and goes on from 64 without a
  // jump in brightness.
  const int64_t done = (int64_t)(256 - mul) * ti.fadeOutTime / 256;
  run.fade = kFadeOut;
  run.fadeStart = UtilClampToInt((int64_t)run.frame - done);
  run.fadeEnd = UtilClampToInt((int64_t)run.fadeStart + ti.fadeOutTime);
}

// A rectangle's outline without its four corner pixels.
void FrameCut(int x1, int y1, int x2, int y2, int colour) {
  ScreenHLine(x1 + 1, x2 - 1, y1, colour);
  ScreenHLine(x1 + 1, x2 - 1, y2, colour);
  ScreenVLine(y1 + 1, y2 - 1, x1, colour);
  ScreenVLine(y1 + 1, y2 - 1, x2, colour);
}

void DrawItems(const TitleRun &run, const MotifTitleInfo &ti) {
  const float s = Game->motif.coord.scaleX;
  const int rows = ti.visibleItems < 1 ? 1 : ti.visibleItems;
  // Limits drawing to the visible rows and their margins, so that items scrolled partly out are
  // cut at the edge. The clip is set back to the full screen after the loop; without that the bar
  // and box would be cut too.
  ScreenSetClipScaled(0.0f, (float)(ti.menuPosY - ti.windowMarginsY[0]), (float)(ScreenTargetWidth - 1) / s,
                      (float)(ti.menuPosY + (int64_t)(rows - 1) * ti.itemSpacingY + ti.windowMarginsY[1]), s, s);
  const int width = UtilTruncToInt(Game->motif.coord.width);
  for (int r = 0; r < run.visibleCount; r++) {
    const int item = run.visible[r];
    const int y = ti.menuPosY + r * ti.itemSpacingY - run.scroll;
    // As the box opens, items with odd numbers move off to the right and even ones to the left: to
    // 409 and -91 on a motif 320 wide. The choice goes by item number, not by place in the list.
    const int side = GameBoundNumber(item % 2 ? (int64_t)width * 409 / 320 : (int64_t)width * -91 / 320);
    // At t 0 this is the menu's own position, at t 1 the place off to the side.
    const int x = ti.menuPosX + UtilTruncToInt((float)(side - ti.menuPosX) * run.box.t);
    const bool active = item == run.selected && !Game->match.demoMode;
    if (active && ti.boxCursorVisible && run.fade == kFadeShown) {
      const int f = 2 * run.frame;
      // A brightness wave that repeats every 32 frames: it climbs from 16 to 46 over the first 16,
      // then falls from 47 to 17.
      const int level = f % 64 < 32 ? 16 + f % 32 : 47 - f % 32;
      ScreenFillRectAdd(UtilTruncToInt((float)(x + ti.boxCursorCoords[0]) * s),
                        UtilTruncToInt((float)(y + ti.boxCursorCoords[1]) * s),
                        UtilTruncToInt((float)(x + ti.boxCursorCoords[2]) * s),
                        UtilTruncToInt((float)(y + ti.boxCursorCoords[3]) * s), MenuColour(level / 2, level, level));
    }
    MotifDrawText(active ? &ti.activeItemFont : &ti.itemFont, ti.itemNames[item], x, y);
  }
  ScreenSetClip(0, 0, ScreenTargetWidth - 1, ScreenTargetHeight - 1);
}

// Tests active, not visible, so the box is still drawn while it slides out. The frames lie one and
// two pixels outside the filled area.
void DrawBox(const TitleRun &run) {
  const TitleBox &box = run.box;
  if (!box.active) return;
  const int x = box.x, y = box.y;
  ScreenFillRectHalfAdd(x, y, x + kBoxWidth - 1, y + kBoxHeight - 1, MenuColour(0, 0, 64));
  FrameCut(x - 1, y - 1, x + kBoxWidth, y + kBoxHeight, MenuColour(86, 118, 168));
  FrameCut(x - 2, y - 2, x + kBoxWidth + 1, y + kBoxHeight + 1, MenuColour(64, 96, 148));
  MarkupDrawText(run.info, x + 10, y + 8);
}

void DrawBar(const TitleRun &run, int mul) {
  Font *font = Game->objects.smallFont;
  const int w = ScreenTargetWidth, h = ScreenTargetHeight;
  // The bar slides in and out with the fade: 10 pixels down at mul 0, 5 at 128, none at 256. Being
  // 7 pixels tall, it is wholly below the screen at 10.
  const int slide = run.fade == kFadeShown ? 0 : 10 - mul * 10 / 256;
  const int bottom = h - 1 + slide, top = bottom - 6;
  ScreenFillRectHalfAdd(0, top, w - 1, bottom, MenuColour(0, 0, 64));
  ScreenSetClip(0, top, w - 1, bottom);
  const int base = h - 2 + slide;
  // TitleMenuRun clears demoMode on entry, so here it can only have come from AttractStart.
  if (Game->match.demoMode && run.chosen) {
    FontDrawText("Loading demo", font, (float)(w - 4), (float)base, 1.0f, 1.0f, kFontAlignRight, 0, 192, 192, 192);
  } else {
    char version[32];
    TextFormat(version, sizeof version, kVersionFormat, 1, 0, 0, " RC6");
    char line[48];
    TextFormat(line, sizeof line, "K.O.R.V.A %s", version);
    FontDrawText(line, font, 2.0f, (float)base, 1.0f, 1.0f, kFontAlignLeft, 0, 192, 192, 192);
    FontDrawText(kCreditText, font, (float)(w - 3), (float)base, 1.0f, 1.0f, kFontAlignRight, 0, 192, 192, 192);
    // The two hints trade places as the box slides. At t 0 the first is in the bar and the second
    // 18 pixels below it; at t 1 it is the other way round, and the clip hides whichever is
    // outside the bar.
    const float lift = 18.0f * run.box.t;
    FontDrawText("Press F1 for info", font, (float)(w / 2), (float)base + lift, 1.0f, 1.0f, kFontAlignCentre, 0, 192,
                 192, 192);
    FontDrawText("Press F1 to continue", font, (float)(w / 2), (float)base + 18.0f - lift, 1.0f, 1.0f,
                 kFontAlignCentre, 0, 192, 192, 192);
  }
  ScreenSetClip(0, 0, w - 1, h - 1);
}

// Produces "1.00 RC6 (2009.12.08) " between head and notice; the two-digit fields pad the month
// and day. The buffer in TitleRun is sized from these three parts, so a longer version text needs
// a larger kInfoVersionSize.
void InfoTextBuild(char *out, size_t cap) {
  char version[kInfoVersionSize];
  TextFormat(version, sizeof version, "%i.%i%i%s (%i.%02i.%02i) ", 1, 0, 0, " RC6", 2009, 12, 8);
  TextFormat(out, cap, "%s%s%s", kInfoHead, version, kInfoNotice);
}

}  // namespace

// Call once per frame: the pause and resume depend on the sound and defocus settings, but the fade
// step has to run whatever they say.
void MenuMusicFocus() {
  GameVars &g = *Game;
  if (g.sound.soundEnabled && g.config.pauseBgmOnDefocus) {
    if (g.match.appActive) BgmResumeDefocus(&g.music);
    else BgmPauseDefocus(&g.music);
  }
  BgmPausedFadeStep(&g.music);
}

// Takes at most one key event per call, so keys pressed in the same frame are handled on
// successive frames. With no event it returns 0 and leaves player at 0.
int MenuButtons(int *player) {
  *player = 0;
  const int mapped = InputMapHasEvent() ? InputMapPopEvent() : 0;
  return mapped ? InputFindPlayerButton(&Game->input.p1GameKeys, &Game->input.p2GameKeys, mapped, player) : 0;
}

void TitleMenuResetForTests() { TitleShowBox = -1; }

// Runs the title until something is chosen and hands the result over in matchSetup's gameMode and
// chooser. Leaving by Esc or a quit request is reported as kGameModeExit.
void TitleMenuRun() {
  if (!Game) return;
  GameVars &g = *Game;
  MatchSetup &setup = g.matchSetup;
  const MotifTitleInfo &ti = g.titleInfo;

  LogPrintf("Entering character select.\n");
  ScreenTargetSelect(g.objects.screenBuffer);
  ScreenClear(0);
  FrameLoop loop;
  FrameLoopStart(&loop, 60, kFrameScreenshot);
  TimerResetFrameClock();
  if (TitleShowBox < 0) TitleShowBox = g.config.firstRun ? 1 : 0;

  TitleRun run;
  run.selected = setup.gameMode >= 0 && setup.gameMode < kTitleItemCount ? setup.gameMode : 0;
  // Back from an attract match the cursor starts at the first item. demoMode must be cleared, or
  // DrawItems would show no highlight.
  if (g.match.demoMode) {
    run.selected = 0;
    g.match.demoMode = 0;
  }
  SelectInfo &si = g.selectInfo;
  for (int side = 0; side < 2; side++) {
    // Forgets the select screen's cursor cells and team menu items, so nothing is carried over
    // from before the title.
    for (int m = 0; m < kSelectMembers; m++) si.cursorRow[side][m] = si.cursorColumn[side][m] = -1;
    si.teamMenus[side].rememberedItem = -1;
  }

  for (int item = 0; item < kTitleItemCount; item++)
    if (ti.itemNames[item][0]) run.visible[run.visibleCount++] = item;
  // A motif that names no items has no menu to show: go straight to an attract match, or to exit
  // if there are no characters or the player wants out. No frame has run yet, so Esc is read from
  // the key state rather than from the loop.
  if (run.visibleCount == 0) {
    if (g.charList.count > 0 && !InputKeyState[kInputKeyEsc] && !LibQuitRequested) {
      AttractStart(run);
    } else {
      run.selected = kGameModeExit;
    }
    setup.gameMode = run.selected;
    setup.chooser = run.chooser;
    FrameLoopFinish(&loop);
    return;
  }
  while (!ti.itemNames[run.selected][0]) run.selected = (run.selected + 1) % kTitleItemCount;

  BGSet *bg = g.motif.backgrounds[kMotifBGTitle];
  if (bg) BGSetReset(bg);
  InfoTextBuild(run.info, sizeof run.info);
  run.box.x = (ScreenTargetWidth - kBoxWidth) / 2;
  // Must be set before the first BoxStep, which moves towards it and divides by its distance from
  // the hidden position.
  run.box.shownY = (ScreenTargetHeight - kBoxHeight) / 2;
  const BgmEntry &music = g.motif.music[kMotifMusicTitle];
  if (!BgmPlayMain(music.fileName, music.loop)) ErrorExit();

  bool lastFrame = false;
  for (;;) {
    MenuMusicFocus();
    FrameLoopBegin(&loop);
    int player = 0;
    const int bits = MenuButtons(&player);
    const bool esc = loop.key == kInputKeyEsc || MenuPadEsc(loop.joy);

    // Keys reach the menu only while it is fully shown, the box is closed or closing, and nothing
    // has been chosen.
    if (!run.box.visible && run.fade == kFadeShown && !run.chosen) {
      int rank = RankOf(run, run.selected);
      if (bits & kButtonUp) {
        rank = rank == 0 ? run.visibleCount - 1 : rank - 1;
        MenuPlaySnd(ti.cursorMoveSnd);
      } else if (bits & kButtonDown) {
        rank = rank == run.visibleCount - 1 ? 0 : rank + 1;
        MenuPlaySnd(ti.cursorMoveSnd);
      }
      // Move before choosing, so that a direction and a button arriving together choose the newly
      // selected item.
      run.selected = run.visible[rank];
      if (bits & kButtonBits) {
        run.chosen = 1;
        run.chooser = player;
      }
    }

    // Any key of a player's map counts, the arrows that move the cursor too.
    if (bits || run.box.active) run.idle = 0;
    else run.idle++;
    // A wait time of -1 turns attract matches off. With 600 the match starts once idle reaches
    // 601, and never without characters in the list.
    if (!run.chosen && g.match.demo.titleWaitTime != -1 && run.idle > g.match.demo.titleWaitTime &&
        g.charList.count > 0)
      AttractStart(run);

    if (loop.key == kInputKeyF1 || TitleShowBox == 1) {
      // Cleared at once, so the automatic opening happens a single time and later toggles come
      // from F1 alone.
      TitleShowBox = 0;
      run.box.visible = !run.box.visible;
      run.box.active = 1;
      run.box.targetY = run.box.visible ? run.box.shownY : kBoxHiddenY;
    }

    // donePlayed keeps this to one pass per choice, even though the choice may wait for the
    // fade-in to end.
    if (run.chosen && run.fade != kFadeOut && !run.donePlayed) {
      if (!g.match.demoMode) MenuPlaySnd(ti.cursorDoneSnd);
      run.donePlayed = 1;
      if (run.selected == kGameModeOptions) {
        LogPrintf("Options Screen\n");
        MenuOptionsRun();
        LogPrintf("Return from Options Screen\n");
        ScreenTargetSelect(g.objects.screenBuffer);
        ScreenClear(0);
        if (bg) BGSetReset(bg);
        // The options screen has run in between, so the draw target, background and frame loop are
        // set up again and the title fades in as if newly opened. The continue skips the rest of
        // this pass, including its FrameLoopEnd, because the loop has just been restarted.
        FrameLoopStart(&loop, 60, kFrameScreenshot);
        run.fade = kFadeIn;
        run.frame = 0;
        run.chosen = run.donePlayed = 0;
        run.idle = 0;
        continue;
      }
    }
    // Esc wins over a choice already fading out, which then becomes an exit. It comes after the
    // done sound's step, and the fade-out begins in this same pass, so leaving by Esc plays no
    // sound of its own.
    if (esc || loop.quit) {
      run.chosen = 1;
      run.selected = kGameModeExit;
    }
    // A quit request leaves at once, in whatever fade.
    if (loop.quit) break;

    ScrollStep(run, ti);
    BoxStep(run.box);
    // Taken before the state can change to shown, so the last fade-in frame is still computed by
    // the fade-in formula, which gives exactly 256 there.
    const int mul = FadeMul(run, ti);
    if (run.fade == kFadeIn && run.frame >= ti.fadeInTime) run.fade = kFadeShown;
    MenuBGStep(bg);
    if (loop.draw) PalGlobalEffectSetMul(mul, mul, mul);

    if (FrameLoopDrawBegin(&loop)) {
      MenuBGDraw(bg, 0);
      DrawItems(run, ti);
      MenuBGDraw(bg, 1);
      DrawBox(run);
      DrawBar(run, mul);
    }
    FrameLoopEnd(&loop);

    // Tested after drawing, so the pass that follows the end of the fade is still shown, fully
    // dark, before the loop ends.
    if (lastFrame) break;
    // Any choice but exit waits for the fade-in to finish; only an exit turns a running fade-in
    // around.
    if (run.chosen && run.fade == kFadeShown) {
      run.fade = kFadeOut;
      run.fadeStart = run.frame;
      run.fadeEnd = run.frame + ti.fadeOutTime;
    } else if (run.chosen && run.selected == kGameModeExit && run.fade == kFadeIn) {
      FadeOutFrom(run, ti, mul);
    }
    run.frame++;
    if (run.fade == kFadeOut && run.frame > run.fadeEnd) lastFrame = true;
  }

  // Both ways out of the loop come through here, so a quit in the middle of a fade clears the
  // palette effects just as a finished fade does.
  PalFXGroupClear();
  FrameLoopFinish(&loop);
  setup.gameMode = run.selected;
  setup.chooser = run.chooser;
}
