// Storyboard files: the scene definition group with the storyboard's sprites,
// sounds, fonts and actions, then every scene group in file order with its
// music, fades, clear colour, window, background, layers and sounds.
#include "lib/anim/anim.h"
#include "lib/sound/sound.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kSceneDefGroup[] = "scenedef";

// A group header names a scene when its name is the word scene followed by a
// blank or by the closing bracket.
bool IsSceneHeader(const char *header) {
  if (header[0] != '[' || !StrEqualNoCaseN(header + 1, "scene", 5)) return false;
  return header[6] == ' ' || header[6] == ']';
}

// Selects the group that stands for the scene whose header is that of group
// g: the language's replacement or the first group of that header. A name too
// long for the group lookup reads the group itself.
void SelectSceneGroup(TxtParse *text, int g) {
  const char *header = text->lines[text->groups[g]];
  std::string name(header + 1, std::strlen(header) - 2);
  if (TxtParseFindGroup(text, name.c_str()) < 0) TxtParseSelectGroup(text, g);
}

// Value of a key made from a format and a number ("layer%i.anim").
const char *KeyName(char *key, size_t cap, const char *format, int k) {
  TextFormat(key, cap, format, k);
  return key;
}

void SceneRelease(StoryboardScene *scene) {
  BGSetFree(scene->background);
  scene->background = nullptr;
  for (StoryboardLayer &layer : scene->layers) {
    std::free(layer.text);
    layer.text = nullptr;
  }
  TableFree(scene->sounds);
  scene->sounds = nullptr;
}

// Multi-value keys leave the numbers the value does not give as they were.
void ReadLayers(TxtParse *text, StoryboardScene *scene) {
  char key[64];
  for (int k = 0; k < kStoryboardLayerMax; ++k) {
    StoryboardLayer &layer = scene->layers[k];
    layer.endTime = -1;
    int action = 0;
    if (TxtParseGetInt(text, KeyName(key, sizeof key, "layer%i.anim", k), &action)) {
      layer.kind = kStoryboardLayerAnim;
      layer.actionNo = action;
    }
    char *words = TxtParseGetStringAlloc(text, KeyName(key, sizeof key, "layer%i.text", k));
    if (words) {
      std::free(layer.text);
      layer.text = words;
      layer.kind = kStoryboardLayerText;
      layer.fontIndex = -1;
      layer.bank = 0;
      layer.align = 0;
      layer.r = layer.g = layer.b = 255;
      TxtParseGetFormat(text, KeyName(key, sizeof key, "layer%i.font", k), "%i,%i,%i,%i,%i,%i", &layer.fontIndex,
                        &layer.bank, &layer.align, &layer.r, &layer.g, &layer.b);
      TxtParseGetInt(text, KeyName(key, sizeof key, "layer%i.textdelay", k), &layer.textDelay);
      if (layer.fontIndex < 0 || layer.fontIndex >= kFontSetSize) layer.fontIndex = -1;
    }
    TxtParseGetFormat(text, KeyName(key, sizeof key, "layer%i.offset", k), "%i,%i", &layer.offsetX, &layer.offsetY);
    TxtParseGetInt(text, KeyName(key, sizeof key, "layer%i.starttime", k), &layer.startTime);
    TxtParseGetInt(text, KeyName(key, sizeof key, "layer%i.endtime", k), &layer.endTime);
  }
}

// 0 only when the table cannot be made (out of memory); a sound that cannot
// be stored is dropped.
int ReadSounds(TxtParse *text, StoryboardScene *scene) {
  char key[64];
  for (int k = 0; k < kStoryboardSoundMax; ++k) {
    StoryboardSound sound{};
    if (TxtParseGetFormat(text, KeyName(key, sizeof key, "sound%i.value", k), "%i,%i", &sound.group,
                          &sound.number) != 2)
      continue;
    TxtParseGetInt(text, KeyName(key, sizeof key, "sound%i.volume", k), &sound.volume);
    TxtParseGetInt(text, KeyName(key, sizeof key, "sound%i.pan", k), &sound.pan);
    TxtParseGetInt(text, KeyName(key, sizeof key, "sound%i.starttime", k), &sound.startTime);
    if (!scene->sounds) {
      scene->sounds = TableCreate(10, sizeof(StoryboardSound));
      if (!scene->sounds) {
        LibOutOfMemory = 1;
        return 0;
      }
      scene->sounds->growStep = 10;
    }
    TableAddGrow(scene->sounds, &sound, 0, k);
  }
  return 1;
}

// Reads scene i from the group of header g over a start made from the scene
// before it. 0 with the reason in LibErrorText.
int ReadScene(Storyboard *sb, TxtParse *text, int g, const StoryboardScene *previous, StoryboardScene *scene) {
  scene->musicLoop = 1;
  for (StoryboardLayer &layer : scene->layers) layer.actionNo = -1;
  if (previous) {
    std::memcpy(scene->clearColour, previous->clearColour, sizeof scene->clearColour);
    scene->windowOn = previous->windowOn;
    std::memcpy(scene->window, previous->window, sizeof scene->window);
    std::memcpy(scene->layerOffset, previous->layerOffset, sizeof scene->layerOffset);
  } else {
    scene->clearColour[0] = -1;
  }
  SelectSceneGroup(text, g);
  if (const char *music = TxtParseGetValue(text, "bgm")) {
    TextCopy(scene->music, sizeof scene->music, music);
    scene->musicGiven = 1;
  }
  TxtParseGetInt(text, "bgm.loop", &scene->musicLoop);
  TxtParseGetInt(text, "fadein.time", &scene->fadeInTime);
  TxtParseGetInt(text, "fadein.col", &scene->fadeInColour);
  TxtParseGetInt(text, "fadeout.time", &scene->fadeOutTime);
  TxtParseGetInt(text, "fadeout.col", &scene->fadeOutColour);
  TxtParseGetFormat(text, "clearcolor", "%i,%i,%i", &scene->clearColour[0], &scene->clearColour[1],
                    &scene->clearColour[2]);
  int *w = scene->window;
  if (TxtParseGetFormat(text, "window", "%i,%i,%i,%i", &w[0], &w[1], &w[2], &w[3]) == 4) scene->windowOn = 1;
  if (w[0] == -1 || w[2] < w[0]) scene->windowOn = 0;
  char prefix[kPathMax] = "";
  if (const char *name = TxtParseGetValue(text, "bg.name")) TextCopy(prefix, sizeof prefix, name);
  if (prefix[0]) {
    scene->background = BGLoad(text, sb->folder, prefix, sb->sprites, sb->anims);
    if (!scene->background) return 0;
    SelectSceneGroup(text, g);
  }
  TxtParseGetFormat(text, "layerall.pos", "%i,%i", &scene->layerOffset[0], &scene->layerOffset[1]);
  ReadLayers(text, scene);
  if (!TxtParseGetInt(text, "end.time", &scene->endTime)) {
    LibErrorSet("\nIn %s: end.time not specified.", text->lines[text->groups[g]]);
    return 0;
  }
  return ReadSounds(text, scene);
}

// Fonts, sprites, sounds and the start scene from the selected scene
// definition group. 0 with the reason in LibErrorText.
int ReadSceneDef(Storyboard *sb, TxtParse *text) {
  const char *spr = TxtParseGetValue(text, "spr");
  if (!spr) {
    LibErrorSet("Error: sff file must be specified");
    return 0;
  }
  char path[kPathMax];
  sb->sprites = PathJoin(sb->folder, spr, path, sizeof path) ? SprArchiveLoad(path) : nullptr;
  if (!sb->sprites) {
    LibErrorSet("Error reading sprite %s", spr);
    return 0;
  }
  // Without an open audio device no sample can be read and none would play:
  // the storyboard then goes without its sounds instead of failing.
  const char *snd = SndAudioOpen ? TxtParseGetValue(text, "snd") : nullptr;
  if (snd) {
    sb->sounds = PathJoin(sb->folder, snd, path, sizeof path) ? SndLoad(path) : nullptr;
    if (!sb->sounds) {
      LibErrorSet("Error reading sound %s", snd);
      return 0;
    }
  }
  const char *const dirs[] = {sb->folder, "font/", nullptr};
  FontLoadSet(sb->fonts, text, dirs);
  for (int i = 0; i < kFontSetSize; ++i) sb->fontOwned[i] = sb->fonts[i] != nullptr;
  TxtParseGetInt(text, "startscene", &sb->startScene);
  return 1;
}

}  // namespace

Storyboard *StoryboardParse(TxtParse *text, const char *folder) {
  if (!text) return nullptr;
  if (TxtParseFindGroup(text, kSceneDefGroup) < 0) {
    LibErrorSet("Can't access group %s", kSceneDefGroup);
    return nullptr;
  }
  Storyboard *sb = (Storyboard *)UtilCalloc(1, sizeof(Storyboard));
  if (!sb) return nullptr;
  sb->scaleX = sb->scaleY = 1.0f;
  TextCopy(sb->folder, sizeof sb->folder, folder ? folder : "");
  TxtParseFindGroup(text, kSceneDefGroup);
  if (!ReadSceneDef(sb, text)) {
    StoryboardDestroy(sb);
    return nullptr;
  }
  if (TxtParseCountGroups(text, "begin action ") > 0) {
    sb->anims = AnimSetParse(text);
    if (!sb->anims) {
      LibErrorAppend("\nError loading anim.");
      StoryboardDestroy(sb);
      return nullptr;
    }
  }
  std::vector<int> sceneGroups;
  for (int g = 0; g < text->groupCount; ++g)
    if (IsSceneHeader(text->lines[text->groups[g]])) sceneGroups.push_back(g);
  if (sceneGroups.empty()) {
    LibErrorSet("Need at least one [%s] type act", "scene");
    StoryboardDestroy(sb);
    return nullptr;
  }
  sb->scenes = TableCreate((int)sceneGroups.size(), sizeof(StoryboardScene));
  if (!sb->scenes) {
    LibOutOfMemory = 1;
    StoryboardDestroy(sb);
    return nullptr;
  }
  // Scenes are built on the heap one at a time (each holds 100 layers) and
  // copied into the table; the table then owns what they point to.
  StoryboardScene *scene = (StoryboardScene *)UtilCalloc(1, sizeof(StoryboardScene));
  if (!scene) {
    StoryboardDestroy(sb);
    return nullptr;
  }
  for (size_t i = 0; i < sceneGroups.size(); ++i) {
    std::memset(scene, 0, sizeof *scene);
    const StoryboardScene *previous = i > 0 ? StoryboardGetScene(sb, (int)i - 1) : nullptr;
    if (!ReadScene(sb, text, sceneGroups[i], previous, scene)) {
      SceneRelease(scene);
      std::free(scene);
      StoryboardDestroy(sb);
      return nullptr;
    }
    TableAdd(sb->scenes, scene, 0, (int)i);
    sb->sceneCount = (int32_t)i + 1;
  }
  std::free(scene);
  for (AnimInst *&inst : sb->play.instances) {
    inst = AnimInstCreate(sb->anims, sb->sprites);
    if (!inst) {
      StoryboardDestroy(sb);
      return nullptr;
    }
  }
  StoryboardReset(sb);
  return sb;
}

StoryboardHandle *StoryboardCreate(TxtParse *text, const char *folder) {
  if (!text || TxtParseFindGroup(text, kSceneDefGroup) < 0) {
    LibErrorSet("Can't access group %s", kSceneDefGroup);
    return nullptr;
  }
  StoryboardHandle *handle = (StoryboardHandle *)UtilCalloc(1, sizeof(StoryboardHandle));
  if (!handle) return nullptr;
  handle->storyboard = StoryboardParse(text, folder);
  if (!handle->storyboard) {
    std::free(handle);
    return nullptr;
  }
  return handle;
}

StoryboardHandle *StoryboardLoadFile(const char *path) {
  if (!path) path = "";
  TxtParse *text = TxtParseLoadFile(path);
  if (!text) {
    LibErrorAppend("\nTXTPARSE error opening %s", path);
    return nullptr;
  }
  const char *slash = std::strrchr(path, '/');
  const char *backslash = std::strrchr(path, '\\');
  const char *cut = slash && (!backslash || slash > backslash) ? slash : backslash;
  std::string folder(path, cut ? (size_t)(cut - path) + 1 : 0);
  StoryboardHandle *handle = StoryboardCreate(text, folder.c_str());
  TxtParseFree(text);
  if (!handle) LibErrorAppend("\nCutscene error reading %s", path);
  return handle;
}

void StoryboardFree(StoryboardHandle *handle) {
  if (!handle) return;
  Storyboard *sb = handle->storyboard;
  if (sb && sb->musicStarted && sb->stopMusic) {
    sb->stopMusic();
    sb->musicStarted = 0;
  }
  StoryboardDestroy(sb);
  std::free(handle);
}

void StoryboardDestroy(Storyboard *sb) {
  if (!sb) return;
  if (sb->scenes) {
    for (auto [slot, scene] : TableUsed<StoryboardScene>(sb->scenes)) SceneRelease(scene);
    TableFree(sb->scenes);
  }
  for (AnimInst *inst : sb->play.instances) AnimInstFree(inst);
  AnimSetFree(sb->anims);
  SprArchiveFree(sb->sprites);
  SndListFree(sb->sounds);
  for (int i = 0; i < kFontSetSize; ++i)
    if (sb->fontOwned[i]) FontFree(sb->fonts[i]);
  std::free(sb);
}

void StoryboardSetScale(Storyboard *sb, float x, float y) {
  if (!sb) return;
  sb->scaleX = x > 0.0f ? x : 1.0f;
  sb->scaleY = y > 0.0f ? y : 1.0f;
}

StoryboardScene *StoryboardGetScene(Storyboard *sb, int index) {
  if (!sb || !sb->scenes || index < 0 || index >= sb->sceneCount) return nullptr;
  return (StoryboardScene *)TableFindItem(sb->scenes, 0, index);
}
