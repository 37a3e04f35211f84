// Running a loaded storyboard: scene changes, music, layer animations, scene
// backgrounds and sounds tick by tick; the fades; drawing a scene.
#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"
#include "lib/sound/sound.h"

#include <cstring>

namespace {

bool HasAnims(const Storyboard *sb) { return sb->anims != nullptr; }

// Scene start: layer animations idle, the background back to its first tick,
// the music of the scene.
void SceneStart(Storyboard *sb, StoryboardScene *scene) {
  if (HasAnims(sb)) std::memset(sb->play.layerActive, 0, sizeof sb->play.layerActive);
  BGSetReset(scene->background);
  if (sb->stopMusic && sb->musicStarted && scene->musicGiven) {
    sb->stopMusic();
    sb->musicStarted = 0;
  }
  if (sb->playMusic && scene->music[0]) {
    char path[kPathMax];
    // A name that does not fit beside the folder is not played.
    if (PathJoin(sb->folder, scene->music, path, sizeof path)) {
      sb->playMusic(path, scene->musicLoop);
      sb->musicStarted = 1;
    }
  }
}

void StepLayers(Storyboard *sb, StoryboardScene *scene) {
  if (!HasAnims(sb)) return;
  StoryboardPlayState &play = sb->play;
  for (int k = 0; k < kStoryboardLayerMax; ++k) {
    const StoryboardLayer &layer = scene->layers[k];
    if (layer.kind != kStoryboardLayerAnim) continue;
    if (layer.actionNo != -1 && layer.startTime == play.sceneTime)
      play.layerActive[k] = AnimInstChangeAction(play.instances[k], layer.actionNo);
    if (layer.endTime == play.sceneTime) play.layerActive[k] = 0;
  }
  for (int k = 0; k < kStoryboardLayerMax; ++k)
    if (play.layerActive[k]) AnimInstStep(play.instances[k]);
}

void PlaySounds(Storyboard *sb, StoryboardScene *scene) {
  if (!scene->sounds || !sb->sounds) return;
  for (auto [slot, sound] : TableUsed<const StoryboardSound>(scene->sounds)) {
    if (!SndActive) break;
    if (sound->startTime != sb->play.sceneTime) continue;
    int channel = SndChannelFindFree();
    if (channel < 0 || SndChannelPrepare(channel, sb->sounds, sound->group, sound->number) < 0) continue;
    SndChannels[channel].owner = -1;
    // Volume 0 is full; the sum is clamped without overflowing.
    int64_t volume = (int64_t)sound->volume + 255;
    SndChannelSetVolume(channel, volume < 0 ? 0 : volume > 255 ? 255 : (int)volume);
    SndChannelSetPan(channel, sound->pan);
    SndChannelReplay(channel);
  }
}

// The scene's end time has been reached by a scene time; an end time of -1
// never is.
bool Ended(const StoryboardScene *scene, int32_t time) { return scene->endTime != -1 && time >= scene->endTime; }

// Fade level of step out of length: 0 black, 256 none, 512 white.
int FadeLevel(int64_t step, int64_t length, int colour) {
  int v = (int)(step * 256 / length);
  return colour >= 128 ? 512 - v : v;
}

}  // namespace

void StoryboardReset(Storyboard *sb) {
  if (!sb) return;
  std::memset(sb->play.layerActive, 0, sizeof sb->play.layerActive);
  sb->play.sceneTime = 0;
  sb->play.sceneIndex = sb->startScene;
}

int StoryboardTick(Storyboard *sb) {
  if (!sb) return 1;
  StoryboardPlayState &play = sb->play;
  StoryboardScene *scene = StoryboardGetScene(sb, play.sceneIndex);
  // A start scene the file does not have ends the storyboard at once.
  if (!scene) return 1;
  // The end check applies from the scene's second tick on, so a scene of end
  // time 0 shows one tick, the start scene as well as the others.
  if (play.sceneTime > 0 && Ended(scene, play.sceneTime)) {
    if (play.sceneIndex + 1 >= sb->sceneCount) return 1;
    play.sceneIndex++;
    scene = StoryboardGetScene(sb, play.sceneIndex);
    play.sceneTime = 0;
    SceneStart(sb, scene);
  } else if (play.sceneTime == 0) {
    SceneStart(sb, scene);
  }
  StepLayers(sb, scene);
  if (scene->background) {
    BGSetStep(scene->background);
    BGSetUpdate(scene->background, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  PlaySounds(sb, scene);
  // A scene that never ends stops counting rather than overflow.
  if (play.sceneTime < INT32_MAX) play.sceneTime++;
  return Ended(scene, play.sceneTime) && play.sceneIndex == sb->sceneCount - 1 ? 1 : 0;
}

void StoryboardApplyFade(Storyboard *sb) {
  StoryboardScene *scene = sb ? StoryboardGetScene(sb, sb->play.sceneIndex) : nullptr;
  if (!scene) return;
  const int64_t t = sb->play.sceneTime;
  // The tick just shown; before the first tick, the first.
  const int64_t a = t > 0 ? t - 1 : 0;
  int v = -1;
  if (a <= scene->fadeInTime) v = scene->fadeInTime <= 0 ? 256 : FadeLevel(a, scene->fadeInTime, scene->fadeInColour);
  // A scene that never ends has no fade-out.
  const int64_t left = (int64_t)scene->endTime - t;
  if (scene->endTime != -1 && scene->fadeOutTime > 0 && left < scene->fadeOutTime)
    v = FadeLevel(left < 0 ? 0 : left, scene->fadeOutTime, scene->fadeOutColour);
  if (v < 0) return;
  if (v <= 256)
    PalGlobalEffectSetMul(v, v, v);
  else
    PalGlobalEffectSetAdd(v - 256, v - 256, v - 256);
}

void StoryboardDraw(Storyboard *sb) {
  StoryboardScene *scene = sb ? StoryboardGetScene(sb, sb->play.sceneIndex) : nullptr;
  if (!scene) return;
  const float sx = sb->scaleX, sy = sb->scaleY, ox = sb->offsetX, oy = sb->offsetY;
  const int clip[4] = {ScreenClipLeft, ScreenClipTop, ScreenClipRight, ScreenClipBottom};
  if (scene->clearColour[0] != -1)
    ScreenClear(ScreenMapRGB(scene->clearColour[0], scene->clearColour[1], scene->clearColour[2]));
  BGSet *bg = scene->background;
  if (bg) {
    BGSetScale(bg, sx, sy);
    BGSetUpdate(bg, 0.0f, 0.0f, ox / sx, oy / sy);
  }
  if (scene->windowOn) {
    const int *w = scene->window;
    ScreenSetClipScaled((float)w[0] + ox / sx, (float)w[1] + oy / sy, (float)w[2] + ox / sx, (float)w[3] + oy / sy,
                        sx, sy);
  }
  if (bg) BGSetDraw(bg, 0);
  const int64_t t = (int64_t)sb->play.sceneTime - 1;
  for (int k = 0; k < kStoryboardLayerMax; ++k) {
    const StoryboardLayer &layer = scene->layers[k];
    // Sums of file numbers are made in double so they cannot overflow.
    const float x = (float)((double)ox + (double)sx * ((double)layer.offsetX + scene->layerOffset[0]));
    const float y = (float)((double)oy + (double)sy * ((double)layer.offsetY + scene->layerOffset[1]));
    if (layer.kind == kStoryboardLayerAnim) {
      if (HasAnims(sb) && sb->play.layerActive[k])
        AnimInstDrawScaled(sb->play.instances[k], UtilTruncToInt(x), UtilTruncToInt(y), sx, sy, sx, sy, 0);
      continue;
    }
    if (layer.kind != kStoryboardLayerText || !layer.text || layer.fontIndex == -1) continue;
    Font *font = sb->fonts[layer.fontIndex];
    if (!font || t < layer.startTime || (layer.endTime != -1 && t >= layer.endTime)) continue;
    if (layer.textDelay <= 0) {
      FontDrawText(layer.text, font, x, y, sx, sy, layer.align, layer.bank, layer.r, layer.g, layer.b);
    } else {
      const int64_t typed = (t - layer.startTime) / layer.textDelay + 1;
      const int n = typed > INT32_MAX ? INT32_MAX : (int)typed;
      FontDrawTextExN(layer.text, StoryboardTextAdvance(layer.text, n), font, x, y, sx, sy, layer.align, layer.bank,
                      layer.r, layer.g, layer.b);
    }
  }
  if (bg) BGSetDraw(bg, 1);
  if (scene->windowOn) ScreenSetClip(clip[0], clip[1], clip[2], clip[3]);
}

int StoryboardTextAdvance(const char *text, int n) {
  if (!text || n <= 0) return 0;
  const unsigned char *p = (const unsigned char *)text;
  size_t length = std::strlen(text);
  size_t i = 0;
  auto isContinuation = [&](size_t at) { return at < length && p[at] >= 0x80 && p[at] <= 0xBF; };
  auto isIdeographicSpace = [&](size_t at) {
    return at + 2 < length && p[at] == 0xE3 && p[at + 1] == 0x80 && p[at + 2] == 0x80;
  };
  for (int step = 0; step < n && i < length; ++step) {
    // Ideographic spaces go along with the character after them.
    while (isIdeographicSpace(i)) i += 3;
    if (i >= length) break;
    i++;
    while (isContinuation(i)) i++;
  }
  while (isContinuation(i)) i++;
  return (int)(i > length ? length : i);
}
