// The versus screen (both sides' portraits and names while the precache
// worker loads the match's characters) and the victory screen (the winner's
// portrait, name and win quote). Both share one timing scheme.
#include <mutex>

#include "game/frontend/frontend_local.h"
#include "game/players/players.h"

namespace {

// Drives the two screens through one frame loop. ScreenTiming turns the frame count and the
// pressed buttons into a brightness and an end frame; ScreenRun steps it, sets the palette from it
// and calls the screen's draw function between the background's two layers. VersusScreenRun starts
// the precache before that loop and waits for it afterwards, raising the cancel flag first when
// the screen was cancelled. Both entry points return 0 when cancelled and 1 otherwise, also when
// there is nothing to show.
constexpr int kButtons = 0xff0;  // 0x10 .. 0x800
constexpr int kMatchTextSize = 256;

// The timing of a shown screen: fade in, show, fade out (a button skips to it).
struct ScreenTiming {
  int time, fadeIn, fadeOut;
  int frame = 0;
  int fade = 0;  // 0 fading in, 1 shown, 2 fading out
  int fadeStart = 0;
  int end = 0;

  // Negative fades count as 0. The end starts at the full time and moves when a button cuts the
  // screen short.
  ScreenTiming(int t, int i, int o) : time(t), fadeIn(i < 0 ? 0 : i), fadeOut(o < 0 ? 0 : o), end(t) {}

  // The palette multiplier of this frame, after the input's buttons (in 64
  // bits, for fades of any length).
  int Step(int bits) {
    int mul = 256;
    if (fade == 0) {
      // Rises from 0 in equal steps: with fadeIn 20, frame 5 gives 5 * 256 / 20 = 64. Buttons have
      // no effect during this part, since they are looked at from state 1 on.
      if (fadeIn > 0 && frame < fadeIn) mul = (int)((int64_t)frame * 256 / fadeIn);
      // Falls through to the next test in the same call, so the first fully lit frame can already
      // start the fade-out.
      if (frame >= fadeIn) fade = 1;
    }
    if (fade == 1) {
      if (frame == time - fadeOut) {
        fade = 2;
        fadeStart = frame;
      } else if (bits & kButtons) {
        fade = 2;
        fadeStart = frame;
        // Ends the screen fadeOut frames from now instead of at time: a press at frame 50 with
        // fadeOut 20 gives 70.
        end = frame + fadeOut;
      }
    }
    if (fade == 2 && fadeOut > 0) {
      // fadeStart 100 and fadeOut 20 give 256 - 64 = 192 at frame 105. ScreenRun still makes one
      // pass at end + 1, where the value falls below 0 (here -12), hence the clamp.
      const int64_t faded = ((int64_t)fadeStart - frame) * 256 / fadeOut + 256;
      mul = faded < 0 ? 0 : (int)faded;
    }
    return mul;
  }
};

// Runs the screen's loop: draw is called per frame between the background's
// layers. 1 at the end, 0 when cancelled.
template <typename DrawFn>
int ScreenRun(BGSet *bg, ScreenTiming timing, DrawFn draw) {
  GameVars &g = *Game;
  FrameLoop loop;
  FrameLoopStart(&loop, 60, kFrameScreenshot);
  bool last = false;
  int result = 1;
  for (;;) {
    MenuMusicFocus();
    FrameLoopBegin(&loop);
    int player = 0;
    const int bits = MenuButtons(&player);
    if (loop.key == kInputKeyEsc || LibQuitRequested ||
        (g.match.demoMode && (loop.key || loop.joy || bits))) {
      result = 0;
      break;
    }
    // Called on undrawn passes too, as the timing counts loop passes and not drawn frames.
    const int mul = timing.Step(bits);
    if (g.objects.spriteLayer) SprLayerReset(g.objects.spriteLayer);
    MenuBGStep(bg);
    if (loop.draw) PalGlobalEffectSetMul(mul, mul, mul);
    if (FrameLoopDrawBegin(&loop)) {
      MenuBGDraw(bg, 0);
      draw(timing.frame);
      if (g.objects.spriteLayer) SprLayerDraw(g.objects.spriteLayer);
      MenuBGDraw(bg, 1);
      MotifDebugRingDraw();
    }
    FrameLoopEnd(&loop);
    // Tested before the count goes on, so the pass after the end frame is completed: an end of 0
    // still runs frames 0 and 1.
    if (last) break;
    timing.frame++;
    if (timing.frame > timing.end) last = true;
  }
  BgmStop(&g.music);
  FrameLoopStart(&loop, 60, 0);
  FrameLoopFinish(&loop);
  return result;
}

void MusicStart(MotifMusic which) {
  const BgmEntry &music = Game->motif.music[which];
  if (!BgmPlayMain(music.fileName, music.loop)) ErrorExitF("Error loading BGM: %s", music.fileName);
}

// Goes from the member's roster index to its cell in the select grid, and gives null when either
// index is out of range or there is no grid. Callers then leave the portrait and name out.
const SelectCell *MemberCell(const TeamMember &m) {
  const GameVars &g = *Game;
  const SelectInfo &si = g.selectInfo;
  if (!si.grid || m.charIndex < 0 || m.charIndex >= g.charList.count) return nullptr;
  const int cell = g.charList.roster[m.charIndex].cell;
  if (cell < 0 || cell >= si.rows * si.columns) return nullptr;
  return &si.grid[cell];
}

void NamesDraw(const MotifVsSide &side, const TeamLineup &lu, int count) {
  int x = side.nameOffsetX, y = side.nameOffsetY;
  for (int i = 0; i < count; i++) {
    const SelectCell *cell = MemberCell(lu.members[i]);
    if (cell) MotifDrawText(&side.nameFont, cell->displayName, x, y);
    x += side.nameSpacingX;
    y += side.nameSpacingY;
  }
}

}  // namespace

int VersusScreenRun() {
  if (!Game) return 1;
  GameVars &g = *Game;
  MotifReload();
  if (g.precache.enabled) {
    for (int side = 0; side < 2; side++) PrecacheQueueTeam(&g.team[side].lineups[0]);
    PrecacheStart();
  }
  ScreenTargetSelect(g.objects.screenBuffer);
  ScreenClear(0);
  BGSet *bg = g.motif.backgrounds[kMotifBGVersus];
  if (bg) BGSetReset(bg);
  MusicStart(kMotifMusicVersus);
  MotifVsScreen &vs = g.vsScreen;
  char matchText[kMatchTextSize];
  const TextArg number = TextArgNumber(g.match.matchNo);
  TextFormatArgs(matchText, sizeof matchText, vs.match.text, &number, 1);
  const int result = ScreenRun(bg, ScreenTiming(vs.time, vs.fadeInTime, vs.fadeOutTime), [&](int) {
    for (int side = 0; side < 2; side++) {
      const TeamLineup &lu = g.team[side].lineups[0];
      if (lu.memberCount < 1 || lu.memberCount > 2) continue;
      const MotifVsSide &layout = vs.sides[side];
      const SelectCell *cell = MemberCell(lu.members[0]);
      if (cell && cell->portraits && SprArchiveFindImage(cell->portraits, 9000, 1))
        MotifElemDraw(layout.portrait, cell->portraits, 0, 0, cell->portraitScale);
      NamesDraw(layout, lu, lu.memberCount);
    }
    if (g.matchSetup.arcadeSide) {
      // matchText lives on this function's stack, so the shared element may hold the pointer just
      // for the draw; it would dangle after the return.
      vs.match.textRef = matchText;
      MotifElemDraw(vs.match, nullptr, 0, 0, 1.0f);
      vs.match.textRef = nullptr;
    }
  });
  // The flag is written under the precache's mutex and only while a job is active. The lock ends
  // with this block, so PrecacheWait is not called with the mutex held.
  if (!result && g.precache.mutex) {
    std::lock_guard<std::mutex> lock(*g.precache.mutex);
    if (g.precache.jobActive) g.precache.cancel = 1;
  }
  PrecacheWait();
  PalGlobalEffectReset();
  return result;
}

int VictoryScreenRun() {
  if (!Game) return 1;
  GameVars &g = *Game;
  MotifVictoryScreen &vic = g.victoryScreen;
  MotifReload();
  const int winner = g.match.matchWinner;
  BGSet *bg = g.motif.backgrounds[kMotifBGVictory];
  if (!vic.enabled || (winner != 1 && winner != 2) || !bg) return 1;
  ScreenTargetSelect(g.objects.screenBuffer);
  ScreenClear(0);
  BGSetReset(bg);
  MusicStart(kMotifMusicVictory);
  const Team &team = g.team[winner - 1];
  const int li = team.lineupIndex >= 0 && team.lineupIndex < 4 ? team.lineupIndex : 0;
  const TeamLineup &lu = team.lineups[li];
  const SelectCell *cell = lu.memberCount > 0 ? MemberCell(lu.members[0]) : nullptr;
  TimerResetFrameClock();
  ElemDef fallback = vic.winner.portrait;
  fallback.ref = 9000;
  fallback.subRef = 1;
  // Settled once before the loop. An element that isn't a sprite counts as present without a
  // lookup; a sprite has to be in the character's archive.
  const bool own = cell && cell->portraits &&
                   (vic.winner.portrait.kind != kElemSprite ||
                    SprArchiveFindImage(cell->portraits, vic.winner.portrait.ref, vic.winner.portrait.subRef));
  const int result = ScreenRun(bg, ScreenTiming(vic.time, vic.fadeInTime, vic.fadeOutTime), [&](int frame) {
    if (cell && cell->portraits) {
      if (own) {
        MotifElemDraw(vic.winner.portrait, cell->portraits, 0, 0, cell->portraitScale);
      } else {
        if (frame == 0 && g.debugText)
          ClipboardAppend(g.debugText, "Info: %s has no victory portrait. Using 9000,1.\n", cell->displayName);
        if (SprArchiveFindImage(cell->portraits, 9000, 1))
          MotifElemDraw(fallback, cell->portraits, 0, 0, cell->portraitScale);
      }
    }
    if (cell) MotifDrawText(&vic.winner.nameFont, cell->displayName, vic.winner.nameOffsetX, vic.winner.nameOffsetY);
    vic.winQuote.textRef = g.victoryQuote[0] ? g.victoryQuote : nullptr;
    MotifElemDraw(vic.winQuote, nullptr, 0, 0, 1.0f);
    vic.winQuote.textRef = nullptr;
  });
  TimerResetFrameClock();
  PalGlobalEffectReset();
  return result;
}
