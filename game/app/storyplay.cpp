// The storyboard playback screen: finds and loads a storyboard file, fits its
// coordinate space into the game's and plays it on the shared frame loop
// until the last scene ends or the user skips it.
#include "game/app/app.h"

namespace {

// Button bits of A, B, C, X, Y, Z and Start (slots 5 to 12).
constexpr int kSkipButtons = 0xff0;

// What the loop did to the main track, undone when it ends.
struct MusicHold {
  int paused = 0;
  int muted = 0;
  int volume = 0;
};

void FollowPause(MusicHold &hold) {
  BgmTrack *music = &Game->music;
  if (Game->runtime.paused && !hold.paused) {
    BgmPause(music);
    hold.paused = 1;
  } else if (!Game->runtime.paused && hold.paused) {
    BgmResume(music);
    hold.paused = 0;
  }
  BgmPausedFadeStep(music);
}

void FollowFocus(MusicHold &hold) {
  if (!Game->config.pauseBgmOnDefocus) return;
  BgmTrack *music = &Game->music;
  if (!Game->match.appActive && !hold.muted) {
    hold.volume = BgmGetVolume(music);
    BgmSetVolume(music, 0);
    hold.muted = 1;
  } else if (Game->match.appActive && hold.muted) {
    BgmSetVolume(music, hold.volume);
    hold.muted = 0;
  }
}

void ReleaseMusic(MusicHold &hold) {
  if (hold.paused) BgmResume(&Game->music);
  if (hold.muted) BgmSetVolume(&Game->music, hold.volume);
  hold = MusicHold{};
}

void LoadFailed(const char *path) {
  char *error = GameErrorText();
  TextAppendF(error, kErrorTextSize, "\nError loading storyboard: %s", path);
  LogPrintf("%s\n", error);
}

}  // namespace

int StoryboardPlay(const char *path) {
  if (!path || !path[0] || !Game) return 1;
  LogPrintf("Playing storyboard %s: %s\n", path, "scene");
  char found[kPathMax];
  if (!GameFindFile(path, found, nullptr, nullptr)) {
    LogPrintf("Storyboard file not found: %s", path);
    return 0;
  }
  TxtParse *text = TxtParseLoadFile(found);
  if (!text) {
    LoadFailed(path);
    return 0;
  }
  int w = 320, h = 240;
  if (TxtParseFindGroup(text, "info") >= 0) TxtParseGetFormat(text, "localcoord", "%i,%i", &w, &h);
  TxtParseFree(text);
  if (w < 1) w = 1;
  if (h < 1) h = 1;

  // The storyboard's space fills the game's as far as the smaller ratio lets
  // it, centred.
  const int gw = UtilTruncToInt(Game->config.gameCoord[0]);
  const int gh = UtilTruncToInt(Game->config.gameCoord[1]);
  const float s = (int64_t)gh * w <= (int64_t)gw * h ? (float)gh / (float)h : (float)gw / (float)w;
  const int ox = -(UtilTruncToInt((float)w * s - (float)gw) / 2);
  const int oy = -(UtilTruncToInt((float)h * s - (float)gh) / 2);

  StoryboardHandle *handle = StoryboardLoadFile(found);
  if (!handle) {
    LoadFailed(path);
    return 0;
  }
  Storyboard *sb = handle->storyboard;
  sb->playMusic = BgmPlayMain;
  sb->stopMusic = BgmStopMain;
  StoryboardSetScale(sb, s, s);
  sb->offsetX = (float)ox;
  sb->offsetY = (float)oy;

  ScreenTargetSelect(Game->objects.screenBuffer);
  ScreenClear(0);
  FrameLoop frame;
  FrameLoopStart(&frame, 60, kFramePause | kFrameScreenshot);
  ScreenSetClip(ox, oy, UtilTruncToInt((float)w * s + (float)ox - 1.0f),
                UtilTruncToInt((float)h * s + (float)oy - 1.0f));

  MusicHold hold;
  bool done = false;
  while (!done) {
    FollowPause(hold);
    FrameLoopBegin(&frame);
    const int mapped = InputMapHasEvent() ? InputMapPopEvent() : 0;
    int player = 0;
    const int button =
        mapped ? InputFindPlayerButton(&Game->input.p1GameKeys, &Game->input.p2GameKeys, mapped, &player) : 0;
    if (button & kSkipButtons) {
      LogPrintf("Storyboard playback canceled %X:%i k%X p%X\n", button, player, frame.key, frame.joy);
      done = true;
    }
    if (frame.key == kInputKeyEsc || LibQuitRequested) {
      LogPrintf("Storyboard playback canceled by Esc\n");
      done = true;
    }
    SprLayerReset(Game->objects.spriteLayer);
    FollowFocus(hold);
    if (!Game->runtime.paused && StoryboardTick(sb)) {
      LogPrintf("Storyboard playback finished OK\n");
      done = true;
    }
    if (frame.draw) {
      PalGlobalEffectReset();
      StoryboardApplyFade(sb);
    }
    if (FrameLoopDrawBegin(&frame)) StoryboardDraw(sb);
    FrameLoopEnd(&frame);
  }

  // Music the loop paused or muted sounds again before the storyboard goes
  // (and before it stops its own music), so no pause or silent volume
  // outlives the screen.
  ReleaseMusic(hold);
  FrameLoopFinish(&frame);
  StoryboardFree(handle);
  LogPrintf("Finished playing storyboard %s: %s\n", path, "scene");
  return 1;
}
