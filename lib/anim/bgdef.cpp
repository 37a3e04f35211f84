// Background definitions: the set and layer records, their creation and
// freeing, and the loader of the definition group and the layer groups.
#include <cstdlib>
#include <string>

#include "lib/anim/anim.h"
#include "lib/anim/bgtext.h"

// Makes an empty set with a layer table of the given size, or returns null with nothing left
// allocated.
BGSet *BGSetCreate(int layerCount) {
  if (layerCount < 0) return nullptr;
  BGSet *set = (BGSet *)UtilCalloc(1, sizeof(BGSet));
  if (!set) return nullptr;
  set->layers = TableCreate(layerCount, (int)sizeof(BGLayer));
  if (!set->layers) {
    LibOutOfMemory = 1;
    std::free(set);
    return nullptr;
  }
  // The first component stays -1 after loading when no colour is given by debugbg or bgclearcolor.
  set->clearColour[0] = -1;
  set->curClearColour[0] = -1;
  return set;
}

// The two arrays always belong to the layer, but the rows they point to are freed only when
// rowsOwned is set. The row count comes from spriteHeight, which must therefore not change while
// owned rows exist. The pointers are cleared so that a second call does nothing.
static void FreeRows(BGLayer *layer) {
  if (layer->rowPixels && layer->rowsOwned)
    for (int j = 0; j < layer->spriteHeight; j++) std::free(layer->rowPixels[j]);
  std::free(layer->rowPixels);
  std::free(layer->rowWidths);
  layer->rowPixels = nullptr;
  layer->rowWidths = nullptr;
}

// Animation instances belong to their layers and are released first. The animation set and the
// archive go only when the set owns them, so those passed in by a caller survive.
void BGSetFree(BGSet *set) {
  if (!set) return;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) {
    FreeRows(layer);
    AnimInstFree(layer->anim);
    layer->anim = nullptr;
  }
  TableFree(set->layers);
  if (set->ownsAnims) AnimSetFree(set->anims);
  if (set->ownsSprites) SprArchiveFree(set->sprites);
  std::free(set->ctrls);
  std::free(set);
}

// Deltas are stored as given; ReadLayer has already negated those from the text.
static BGLayer NewLayer(int type, float startX, float startY, float deltaX, float deltaY) {
  BGLayer layer{};
  layer.type = type;
  layer.startX = startX;
  layer.startY = startY;
  layer.deltaX = deltaX;
  layer.deltaY = deltaY;
  layer.scaleX = 1.0f;
  layer.scaleY = 1.0f;
  layer.enabled = 1;
  layer.visible = 1;
  return layer;
}

// Animated layers are refused here because they need an instance; BGAddAnimLayer makes them.
// Returns the table slot, or -1.
int BGAddSpriteLayer(BGSet *set, int type, int key, float startX, float startY, float deltaX, float deltaY,
                     int blend, int alphaSrc, int alphaDst, int mask, int group, int number) {
  if (!set || !set->layers) return -1;
  if (type != kBGLayerNormal && type != kBGLayerParallax && type != kBGLayerTypeH && type != kBGLayerDummy)
    return -1;
  BGLayer layer = NewLayer(type, startX, startY, deltaX, deltaY);
  layer.blend = blend;
  layer.alphaSrc = alphaSrc;
  layer.alphaDst = alphaDst;
  layer.mask = mask;
  // A dummy layer shows no sprite, so its group and number are not looked up. For the other types
  // the image must already exist, since its slot and size are stored in the layer.
  if (type != kBGLayerDummy) {
    const int slot = set->sprites && set->sprites->images ? TableFind(set->sprites->images, group, number) : -1;
    SprImage *image = SprArchiveImage(set->sprites, slot);
    if (!image) {
      LibErrorSet("Sprite doesn't exist: %i,%i", group, number);
      return -1;
    }
    layer.imageSlot = slot;
    layer.spriteWidth = image->width;
    layer.spriteHeight = image->height;
  }
  // The key goes in as the second key, the one BGSetGetLayer searches by.
  return TableAdd(set->layers, &layer, 0, key);
}

// The new instance passes to the layer once the table has accepted it, and BGSetFree releases it
// from then on. On each failure after its creation it is freed here.
int BGAddAnimLayer(BGSet *set, int key, float startX, float startY, float deltaX, float deltaY, int actionNo) {
  if (!set || !set->layers || !set->anims) return -1;
  AnimInst *inst = AnimInstCreate(set->anims, set->sprites);
  if (!inst) return -1;
  if (!AnimInstChangeAction(inst, actionNo)) {
    AnimInstFree(inst);
    return -1;
  }
  BGLayer layer = NewLayer(kBGLayerAnim, startX, startY, deltaX, deltaY);
  layer.anim = inst;
  layer.actionNo = actionNo;
  const int slot = TableAdd(set->layers, &layer, 0, key);
  if (slot < 0) AnimInstFree(inst);
  return slot;
}

// Finds a layer by the key it was added with, which for a loaded set is its position among the
// layer groups. BGSetFindLayer uses the id from the text instead.
BGLayer *BGSetGetLayer(BGSet *set, int n) {
  if (!set || !set->layers) return nullptr;
  return (BGLayer *)TableFindItem(set->layers, 0, n);
}

// Ids need not be unique; the first match in table order is returned.
BGLayer *BGSetFindLayer(BGSet *set, int id) {
  if (!set) return nullptr;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers))
    if (layer->id == id) return layer;
  return nullptr;
}

// Marks the layers present at the time of the call, so layers added afterwards are not marked.
void BGSetMarkLegacy(BGSet *set) {
  if (!set) return;
  set->oldVersion = 1;
  for (auto [slot, layer] : TableUsed<BGLayer>(set->layers)) layer->oldVersion = 1;
}

// ============================================================================
// Loader
// ============================================================================

namespace {

// The first letter alone decides, in either case, so "normal" and "N" mean the same type.
int TypeOfLetter(char c) {
  switch (StrToLower((unsigned char)c)) {
    case 'n': return kBGLayerNormal;
    case 'p': return kBGLayerParallax;
    case 'h': return kBGLayerTypeH;
    case 'a': return kBGLayerAnim;
    case 'd': return kBGLayerDummy;
    default: return -1;
  }
}

// The parallax keys of the current group and the floor's row tables.
int ReadParallax(BGSet *set, BGLayer *layer, TxtParse *text, const char *header) {
  int top = 0, bottom = 0, explicitWidths = 1;
  // Widths in pixels win. Without two of them, xscale gives multiples of the sprite width: a
  // sprite 320 wide with "0.5,1.5" gets 160 and 480. The last argument of BGParallaxInit tells
  // which form was used.
  if (TxtParseGetFormat(text, "width", "%i,%i", &top, &bottom) != 2) {
    float first = 0.0f, second = 0.0f;
    if (TxtParseGetFormat(text, "xscale", "%f,%f", &first, &second) != 2) {
      LibErrorSet("Missing or invalid width or xscale for parallax in %s.", header);
      return 0;
    }
    top = UtilTruncToInt((float)layer->spriteWidth * first);
    bottom = UtilTruncToInt((float)layer->spriteWidth * second);
    explicitWidths = 0;
  }
  float yStart = 100.0f, yDelta = 0.0f;
  TxtParseGetFloat(text, "yscalestart", &yStart);
  TxtParseGetFloat(text, "yscaledelta", &yDelta);
  // Packs the low bit of each tile value, x in bit 0 and y in bit 1, so "1,1" gives 3. ReadLayer
  // must have read the tile key before this.
  const int flags = (layer->tileX & 1) | ((layer->tileY & 1) << 1);
  // The y scales are percentages in the text, so the default 100 becomes 1.0.
  if (!BGParallaxInit(set, layer, flags, top, bottom, yStart / 100.0f, yDelta / 100.0f, explicitWidths)) {
    LibErrorSet("Can't init parallax in %s.", header);
    return 0;
  }
  return 1;
}

// One layer group (the current group); 0 with the message.
int ReadLayer(BGSet *set, TxtParse *text, const char *header, int key) {
  int layerNo = 0;
  TxtParseGetInt(text, "layerno", &layerNo);
  const char *typeText = TxtParseGetValue(text, "type");
  if (!typeText) {
    LibErrorSet("Missing type in %s", header);
    return 0;
  }
  const int type = TypeOfLetter(typeText[0]);
  if (type < 0) {
    LibErrorSet("Invalid type: %s\n\tin %s", typeText, header);
    return 0;
  }
  float startX = 0.0f, startY = 0.0f, deltaX = 1.0f, deltaY = 1.0f, velX = 0.0f, velY = 0.0f;
  TxtParseGetFormat(text, "start", "%f,%f", &startX, &startY);
  TxtParseGetFormat(text, "delta", "%f,%f", &deltaX, &deltaY);
  // The text gives the delta with the opposite sign to the one stored, so a group without the key
  // stores -1.0 for both axes.
  deltaX = -deltaX;
  deltaY = -deltaY;
  TxtParseGetFormat(text, "velocity", "%f,%f", &velX, &velY);
  int actionNo = 0, group = -1, number = -1;
  if (type == kBGLayerAnim) {
    if (!TxtParseGetInt(text, "actionno", &actionNo)) {
      LibErrorSet("Missing actionno in %s", header);
      return 0;
    }
  } else if (type != kBGLayerDummy) {
    if (TxtParseGetFormat(text, "spriteno", "%i,%i", &group, &number) != 2) {
      LibErrorSet("Invalid or missing spriteno: %i,%i\n\tin %s", group, number, header);
      return 0;
    }
  }
  int blend = kBlendNone, alphaSrc = 256, alphaDst = 0, mask = 0;
  if (const char *trans = TxtParseGetValue(text, "trans")) {
    blend = BlitTransParse(trans, &alphaSrc, &alphaDst);
    if (blend == kBlendUnknown) {
      LibErrorSet("Invalid argument: trans = %s\nin %s", trans, header);
      return 0;
    }
    // The trans value may set both alphas; an alpha key then overrides them. Without trans the
    // alpha key is not read.
    TxtParseGetFormat(text, "alpha", "%i,%i", &alphaSrc, &alphaDst);
  }
  TxtParseGetInt(text, "mask", &mask);

  int slot;
  if (type == kBGLayerAnim) {
    slot = BGAddAnimLayer(set, key, startX, startY, deltaX, deltaY, actionNo);
    if (slot < 0) {
      // The adder leaves no message of its own: start a fresh one rather than
      // append to whatever an earlier caller left behind.
      LibErrorSet("Error adding anim for %s", header);
      return 0;
    }
  } else {
    slot = BGAddSpriteLayer(set, type, key, startX, startY, deltaX, deltaY, blend, alphaSrc, alphaDst, mask,
                            group, number);
    if (slot < 0) {
      // Appends so that the message of BGAddSpriteLayer about the missing sprite is kept.
      LibErrorAppend("\nError in %s", header);
      return 0;
    }
  }
  // From here the keys are written straight into the stored record, and a missing key leaves the
  // value from NewLayer. An error after this point leaves the layer in the table, which is fine
  // because BGLoad then frees the whole set.
  BGLayer *layer = (BGLayer *)TableItem(set->layers, slot);
  layer->layerNo = layerNo;
  layer->velocityX = velX;
  layer->velocityY = velY;
  TxtParseGetInt(text, "id", &layer->id);
  TxtParseGetFormat(text, "tile", "%i,%i", &layer->tileX, &layer->tileY);
  TxtParseGetFormat(text, "tilespacing", "%i,%i", &layer->tileSpacingX, &layer->tileSpacingY);
  if (type == kBGLayerAnim) {
    // Animated layers get a spacing of at least 1 on both axes, even when the key is absent.
    if (layer->tileSpacingX < 1) layer->tileSpacingX = 1;
    if (layer->tileSpacingY < 1) layer->tileSpacingY = 1;
  }
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (TxtParseGetFormat(text, "window", "%i,%i,%i,%i", &x1, &y1, &x2, &y2) == 4) {
    layer->windowOn = 1;
    // The text lists two corners, while the record keeps both x values and then both y values:
    // "0,10,319,200" is stored as 0, 319, 10, 200.
    layer->window[0] = x1;
    layer->window[1] = x2;
    layer->window[2] = y1;
    layer->window[3] = y2;
    TxtParseGetFormat(text, "windowdelta", "%f,%f", &layer->windowDeltaX, &layer->windowDeltaY);
  }
  TxtParseGetInt(text, "positionlink", &layer->positionLink);
  TxtParseGetFormat(text, "sin.x", "%f, %f, %f", &layer->sinAmpX, &layer->sinPeriodX, &layer->sinPhaseX);
  TxtParseGetFormat(text, "sin.y", "%f, %f, %f", &layer->sinAmpY, &layer->sinPeriodY, &layer->sinPhaseY);
  // Comes last because the parallax setup needs the tile values and the sprite width already in
  // the layer.
  if (type == kBGLayerParallax && !ReadParallax(set, layer, text, header)) return 0;
  return 1;
}

// Releases a partly built set, with whatever it owns so far, and gives BGLoad its null result.
BGSet *Fail(BGSet *set) {
  BGSetFree(set);
  return nullptr;
}

}  // namespace

// Sprites and animations are settled before any layer is read, because adding a layer looks up its
// image or action. Any error frees everything built so far and returns null with a message.
BGSet *BGLoad(TxtParse *text, const char *dir, const char *prefix, SprArchive *sprites, AnimSet *anims) {
  if (!prefix) prefix = "";
  if (!dir) dir = "";
  const std::string p = prefix;
  // The character after the prefix separates layer groups from the others: for prefix "BG", a
  // space or a closing bracket must follow, which leaves out the definition and controller groups.
  // The count sizes the layer table and bounds the loop below.
  const int count = text ? TxtParseCountGroups(text, (p + " ").c_str()) + TxtParseCountGroups(text, (p + "]").c_str())
                         : 0;
  if (count <= 0) {
    LibErrorSet("Need at least one [%s] type bg", prefix);
    return nullptr;
  }
  BGSet *set = BGSetCreate(count);
  if (!set) {
    LibErrorSet("Out of memory.");
    return nullptr;
  }
  const std::string defName = p + "def";
  if (TxtParseFindGroup(text, defName.c_str()) < 0) {
    LibErrorSet("Can't access group %s", defName.c_str());
    return Fail(set);
  }
  char spr[512];
  if (TxtParseGetString(text, "spr", spr)) {
    char path[kPathMax];
    // A file named in the definition wins over the archive passed in and is looked for under dir.
    // The set owns it from here on.
    SprArchive *own = PathJoin(dir, spr, path, sizeof path) ? SprArchiveLoad(path) : nullptr;
    if (!own) {
      LibErrorSet("Error reading sprite %s", spr);
      return Fail(set);
    }
    set->sprites = own;
    set->ownsSprites = 1;
  } else if (!sprites) {
    LibErrorSet("Error: sff file must be specified");
    return Fail(set);
  } else {
    // Borrowed from the caller, who must keep it alive for as long as the set is used.
    set->sprites = sprites;
  }
  int debugBg = 0;
  // The presence of debugbg decides: even with the value 0, bgclearcolor is not read.
  if (TxtParseGetInt(text, "debugbg", &debugBg)) {
    if (debugBg) {
      set->clearColour[0] = 255;
      set->clearColour[1] = 0;
      set->clearColour[2] = 255;
    }
  } else {
    TxtParseGetFormat(text, "bgclearcolor", "%i,%i,%i", &set->clearColour[0], &set->clearColour[1],
                      &set->clearColour[2]);
  }

  // Animations passed in are borrowed and win over actions in the text. With neither, the set has
  // none and an animated layer makes the load fail.
  if (anims) {
    set->anims = anims;
  } else if (TxtParseCountGroups(text, "begin action ") > 0) {
    set->anims = AnimSetParse(text);
    if (!set->anims) {
      LibErrorAppend("\nError loading anim.");
      return Fail(set);
    }
    set->ownsAnims = 1;
  }

  text->currentGroup = -1;
  for (int n = 0; n < count; n++) {
    const char *header;
    while ((header = TxtParseNextGroup(text)) && !BGGroupIs(header, prefix, "")) {
    }
    if (!header) break;
    // The running number becomes the layer's key, so BGSetGetLayer(set, 0) is the first layer
    // group in the text.
    if (!ReadLayer(set, text, header, n)) return Fail(set);
  }

  if (!BGCtrlLoad(prefix, set, text)) {
    LibErrorAppend("\nError reading bg control data");
    return Fail(set);
  }
  return set;
}
