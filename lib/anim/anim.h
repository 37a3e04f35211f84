// Animation library: collision boxes, animation definitions and their running
// instances, the priority sprite layer, persistent animations, storyboards,
// backgrounds and parallax floors, all drawn from sprite archives.
//
// Index of this file:
//   Collision box lists
//   Animation definitions
//   Animation instances and sprite draw dispatch
//   Priority sprite layer
//   Persistent animations
//   Storyboards
//   Backgrounds
//   Parallax floors
#ifndef KORVA_LIB_ANIM_ANIM_H
#define KORVA_LIB_ANIM_ANIM_H

#include <cfloat>

#include "lib/core/core.h"
#include "lib/gfx/gfx.h"  // sprite archives and palettes drawn by the sections below

// ============================================================================
// Collision box lists
// ============================================================================

// A rectangle relative to its owner's origin, y downward, edges inclusive,
// x1 <= x2 and y1 <= y2.
struct ClsnBox {
  int32_t x1, y1, x2, y2;
};

// Reference-counted list of boxes shared by the elements that use it.
struct ClsnList {
  int32_t active;      // 1 at creation; the overlap tests treat 0 as absent
  int32_t capacity;    // boxes the list was made for; the tests walk this many
  ClsnBox *boxes;      // capacity entries, zero-filled
  int32_t count;       // boxes filled so far
  int32_t references;  // 1 at creation
};

// Factors applied to every box read while they are not both exactly 1.0 (the
// character loader sets them around its animation parse). Each thread has its
// own, so a parse on the precache worker never changes another thread's.
// constinit: no thread-local init wrapper, so every access is a plain one.
extern constinit thread_local float ClsnScaleX;
extern constinit thread_local float ClsnScaleY;

ClsnList *ClsnListCreate(int boxCount);   // null for a count below 1 or out of memory
void ClsnListRelease(ClsnList *list);     // drops one reference; frees at 0; null ignored
int ClsnListAddBox(ClsnList *list, int x1, int y1, int x2, int y2);  // 0 when full
// Reads the box lines that follow a "ClsnN: n" header from the text's current
// group (the cursor stands after the header). Null on any fault, no message.
ClsnList *ClsnListParse(const char *header, TxtParse *text);
// 1 when box b overlaps a box of the list moved by (dx, dy). The Mirrored
// form mirrors b about x = 0 first; BothMirrored also mirrors each box of
// the list before moving it.
int ClsnBoxHitsList(const ClsnList *list, const ClsnBox *b, int dx, int dy);
int ClsnBoxMirroredHitsList(const ClsnList *list, const ClsnBox *b, int dx, int dy);
int ClsnBoxBothMirroredHitsList(const ClsnList *list, const ClsnBox *b, int dx, int dy);
int ClsnListHitsList(const ClsnList *a, const ClsnList *b, int dx, int dy);
// The hit and push test: (dx, dy) is B's origin relative to A's; a list is
// mirrored about its own origin when its flag is 1. 0 for null or inactive
// lists and for flags other than 0 and 1.
int ClsnListsOverlap(const ClsnList *a, const ClsnList *b, int dx, int dy, int aMirrored, int bMirrored);

// ============================================================================
// Animation definitions
// ============================================================================

enum {
  kAnimFlipH = 1,
  kAnimFlipV = 2,
  kAnimClsn1Default = 4,  // a default attack block stood before the element
  kAnimClsn2Default = 8,  // a default body block stood before the element
};

struct AnimElem {
  int32_t startTick;  // sum of the times of the elements before it
  int32_t time;       // ticks shown; -1 for ever
  int32_t group;
  int32_t number;
  int32_t x, y;       // sprite offset from the instance's position
  int32_t flags;      // kAnimFlip* and kAnimClsn*Default bits
  int32_t trans;      // 0 none, 1 add, 2 subtract, 3 add with alpha
  int32_t alphaSrc;   // 0..256, 256 when not given
  int32_t alphaDst;   // 0..256, 0 when not given
  ClsnList *clsn1;    // attack boxes or null (one reference held)
  ClsnList *clsn2;    // body boxes or null (one reference held)
};

struct AnimAction {
  Table *elements;        // AnimElem items keyed (0, index); slot = index
  int32_t elementCount;   // at least 1
  int32_t totalTime;      // sum of the times; -1 when an element is endless
  int32_t loopStartTick;
  int32_t loopStartElem;
};

struct AnimSet {
  Table *actions;      // AnimAction items keyed (0, action number)
  int32_t groupCount;  // action groups of the text, with or without elements
};

// Opens, reads and parses an animation file. Null with the reason in
// LibErrorText, the path appended.
AnimSet *AnimLoadFile(const char *path);
// Builds a set from every "begin action N" group of the text (moves its
// current group). Null with the reason in LibErrorText.
AnimSet *AnimSetParse(TxtParse *text);
// Fills an element from its line (from the first digit or '-'); the element
// comes cleared with alphaSrc 256 and alphaDst 0. 0 with a message.
int AnimElemParseLine(AnimElem *elem, const char *header, int elemIndex, const char *line);
int AnimParseFlip(const char *field);  // flip bits 0..3
// Blend code (kBlendNone .. kBlendAddAlpha) of a "trans" field; writes the
// outs only where the text gives numbers.
int AnimParseTrans(const char *field, int *alphaSrc, int *alphaDst);
void AnimSetFree(AnimSet *set);  // null ignored

// ============================================================================
// Animation instances and sprite draw dispatch
// ============================================================================

struct SprLayer;

// One playing action. Zero-fill before use when embedded; the owner sets the
// trans override, the multipliers, the layer and the priority directly.
struct AnimInst {
  AnimSet *set;            // not owned
  SprArchive *archive;     // not owned
  int32_t actionSlot;      // slot in the set's action table
  AnimElem *currentElem;   // null until an action is chosen
  int32_t elemIndex;
  int32_t actionTicks;     // ticks since the action started, never folded
  int32_t elemClock;       // action time the next step shows
  int32_t transOverride;   // kBlendDefault: each element's blend mode; else the kBlend* for all
  int32_t alphaMulSrc;     // 0..256, used with the override
  int32_t alphaMulDst;     // 0..256, used with the override
  int32_t imageSlot;       // archive image of the current element, -1 none
  SprLayer *layer;         // when set, draws are queued there; not owned
  int32_t priority;        // priority of the queued draws
  // The step's last image look-up: the slot found for imageGroup,
  // imageNumber in the archive's image table while that table's key stamp
  // was imageStamp (0: none yet). It holds while the stamp does.
  uint64_t imageStamp;
  int32_t imageGroup, imageNumber;
  int32_t imageFound;
};

// Null (out-of-memory flag) on failure. Choose an action next.
AnimInst *AnimInstCreate(AnimSet *set, SprArchive *archive);
void AnimInstFree(AnimInst *inst);  // plain free; null ignored
int AnimInstStep(AnimInst *inst);   // 1 when the action wrapped in this step
void AnimInstSeekElem(AnimInst *inst);
AnimInst *AnimInstRestart(AnimInst *inst);
// 0 when the set has no such action (nothing changes); restarts only when
// the action differs from the current one.
int AnimInstChangeAction(AnimInst *inst, int actionNumber);
// Restart and run up to the element, so the next step shows its first tick.
// 0 when the index is outside the action or the action wraps or passes it.
int AnimInstSetElem(AnimInst *inst, int elemIndex);
void AnimInstDraw(AnimInst *inst, int x, int y, float offScaleX, float offScaleY, int flips);
void AnimInstDrawScaled(AnimInst *inst, int x, int y, float scaleX, float scaleY, float offScaleX,
                        float offScaleY, int flips);
void AnimInstDrawScaledSimple(AnimInst *inst, int x, int y, float scaleX, float scaleY);
void AnimInstDrawRotated(AnimInst *inst, int x, int y, float angle, float scaleX, float scaleY,
                         float offScaleX, float offScaleY, int flips);
int AnimInstElemStart(AnimInst *inst, int elemIndex);  // -1 outside the action
// 1-based element shown at the action time clock + offset, folded into the
// loop; -1 for a time before the start; 0 when no action is playing.
int AnimInstElemAtTime(AnimInst *inst, int offset);
// The one door to the sprite drawing front ends. Flip bits above 3 or a
// blend mode outside -1..3 draw nothing; so does a missing image.
void AnimBlitSprite(SprArchive *archive, int imageSlot, int x, int y, int flips, int trans, int alphaSrc,
                    int alphaDst);
void AnimBlitSpriteScaled(SprArchive *archive, int imageSlot, int x, int y, float scaleX, float scaleY,
                          int trans, int alphaSrc, int alphaDst);
void AnimBlitSpriteRotated(SprArchive *archive, int imageSlot, int x, int y, float angle, float scaleX,
                           float scaleY, float factorX, float factorY, int trans, int alphaSrc, int alphaDst);

// ============================================================================
// Priority sprite layer
// ============================================================================

enum { kSprLayerPlain = 1, kSprLayerScaled = 2, kSprLayerRotated = 3 };

// One queued draw; build it cleared to zero, the layer copies it.
struct SprLayerReq {
  int32_t priority;        // lower is drawn first (further back)
  SprArchive *archive;     // null draws nothing
  int32_t imageSlot;
  PalRecord *palOverride;  // null, or the palette for this one draw
  int32_t x, y;
  int32_t kind;            // kSprLayer*; other values draw nothing
  int32_t trans;           // -1..3
  int32_t alphaSrc, alphaDst;
  float scaleX, scaleY;    // positive; the flips carry the mirroring
  float angle;
  int32_t flips;
};

struct SprLayer {
  Table *requests;  // SprLayerReq items keyed (0, priority); never grown
  int32_t *order;   // slots in drawing order; count entries valid
};

SprLayer *SprLayerCreate(int capacity);  // null when out of memory
void SprLayerFree(SprLayer *layer);      // null ignored
// Queues a copy, after the lower priorities and before the requests of the
// same priority queued earlier. 0 when full (dropped).
int SprLayerAdd(SprLayer *layer, const SprLayerReq *req);
void SprLayerDrawReq(const SprLayerReq *req);
void SprLayerReset(SprLayer *layer);  // empties the layer for a new frame
void SprLayerDraw(SprLayer *layer);   // draws every queued request in order

// ============================================================================
// Persistent animations
// ============================================================================

enum { kAnimPersistMax = 32 };
enum { kAnimPersistFront = 1, kAnimPersistBehind = 2 };

// A one-shot effect that removes itself when its action has run to its end.
struct AnimPersist {
  int32_t x, y;
  int32_t flips;
  float scaleX, scaleY;  // 1.0 when started
  AnimInst inst;         // no layer, trans override -1, multipliers 256
};

struct AnimPersistArray {
  Table *anims;  // AnimPersist items keyed (layer bits, 0), capacity 32
};

AnimPersistArray *AnimPersistCreate();
void AnimPersistFree(AnimPersistArray *array);  // null ignored
// Starts the action at (x, y) in front (layer 1). Slot, or -1 when the set
// lacks the action or the array is full.
int AnimPersistAdd(AnimPersistArray *array, int x, int y, int flips, AnimSet *set, SprArchive *archive,
                   int actionNumber);
// Moves a started animation to a layer (kAnimPersistFront or Behind). 0 when
// the slot holds no animation.
int AnimPersistSetLayer(AnimPersistArray *array, int slot, int layer);
void AnimPersistStepAll(AnimPersistArray *array);
// Draws the animations whose layer bits share a bit with the mask.
void AnimPersistDraw(AnimPersistArray *array, int offsetX, int offsetY, int layerMask);
void AnimPersistDrawScaled(AnimPersistArray *array, int offsetX, int offsetY, int layerMask, float scale);
void AnimPersistDrawOne(AnimPersist *anim, int offsetX, int offsetY, float scale);

// ============================================================================
// Storyboards
// ============================================================================

// Scripted sequences of scenes (logo, intro, endings, credits). Each scene
// lasts a number of ticks and shows, over an optional background, up to 100
// layers (animations of the storyboard's own actions, or typed-out text),
// plays sounds at given ticks, starts or stops music and fades in and out.
// Main thread only.

struct BGSet;
struct SndList;

constexpr int kStoryboardLayerMax = 100;
constexpr int kStoryboardSoundMax = 100;
constexpr int kStoryboardMusicSize = 128;  // 127 characters and the terminator

enum { kStoryboardLayerAnim = 0, kStoryboardLayerText = 1 };

// One of the 100 layer slots of a scene.
struct StoryboardLayer {
  int32_t kind;  // kStoryboardLayer*
  int32_t offsetX, offsetY;
  int32_t startTime;  // scene tick from which the layer is shown
  int32_t endTime;    // tick from which it is no longer shown; -1 to the scene's end
  int32_t actionNo;   // -1 when none
  char *text;         // owned; null when none
  int32_t fontIndex;  // 0..9, -1 none (the text is not drawn)
  int32_t bank, align, r, g, b;
  int32_t textDelay;  // ticks per typed character; <= 0 the whole text at once
};

struct StoryboardSound {
  int32_t group, number;
  int32_t volume;  // added to 255 and clamped to 0..255 when played
  int32_t pan;     // -127 left .. 127 right
  int32_t startTime;
};

struct StoryboardScene {
  char music[kStoryboardMusicSize];  // "bgm", relative to the storyboard's folder
  int32_t musicLoop;
  int32_t musicGiven;    // the group has a "bgm" key (an empty one stops the music)
  int32_t fadeInTime, fadeInColour;    // colour >= 128: from white, else from black
  int32_t fadeOutTime, fadeOutColour;
  int32_t clearColour[3];  // r -1: no filling
  int32_t windowOn;
  int32_t window[4];       // x1, y1, x2, y2 in storyboard units
  BGSet *background;       // owned, or null
  StoryboardLayer layers[kStoryboardLayerMax];
  Table *sounds;           // StoryboardSound items keyed (0, k); null until the first
  int32_t layerOffset[2];  // "layerall.pos"
  int32_t endTime;         // ticks; -1 the scene never ends
};

struct StoryboardPlayState {
  AnimInst *instances[kStoryboardLayerMax];  // layer k of every scene plays through instance k
  int32_t layerActive[kStoryboardLayerMax];  // 1 while layer k's animation runs
  int32_t sceneTime;   // the scene tick the next StoryboardTick processes
  int32_t sceneIndex;  // current scene, file order from 0
};

struct Storyboard {
  Table *scenes;       // StoryboardScene items keyed (0, scene number)
  int32_t sceneCount;
  SprArchive *sprites;  // owned
  SndList *sounds;      // owned, or null
  Font *fonts[kFontSetSize];
  int32_t fontOwned[kFontSetSize];
  AnimSet *anims;       // owned, or null when the text has no actions
  char folder[kPathMax];  // the file's folder with its separator; empty for none
  StoryboardPlayState play;
  int (*playMusic)(const char *path, int loop);  // set by the player, or null
  void (*stopMusic)();
  int32_t musicStarted;  // playMusic was called, stopMusic not since
  int32_t startScene;
  float offsetX, offsetY;  // where the storyboard's origin lies on the target
  float scaleX, scaleY;    // storyboard units to target pixels
};

// What StoryboardCreate and StoryboardLoadFile hand out.
struct StoryboardHandle {
  Storyboard *storyboard;
};

// Reads and builds a storyboard file; its folder is where its files are
// looked for. Null with the reason in LibErrorText, the path appended.
StoryboardHandle *StoryboardLoadFile(const char *path);
// Null with the reason in LibErrorText; the text's group selection changes.
StoryboardHandle *StoryboardCreate(TxtParse *text, const char *folder);
Storyboard *StoryboardParse(TxtParse *text, const char *folder);
// Stops the music the storyboard started, then frees everything. Null ignored.
void StoryboardFree(StoryboardHandle *handle);
void StoryboardDestroy(Storyboard *storyboard);  // null ignored
void StoryboardSetScale(Storyboard *storyboard, float x, float y);  // <= 0 becomes 1.0
// The scene of that number, or null.
StoryboardScene *StoryboardGetScene(Storyboard *storyboard, int index);

// Back to the start scene, before its first tick.
void StoryboardReset(Storyboard *storyboard);
// One tick of the current scene. 1 when the storyboard has played its last
// scene to its end (at once for a start scene outside the file's scenes).
int StoryboardTick(Storyboard *storyboard);
// Writes the fade of the tick just shown into the screen-wide effect's
// current block, which the caller has reset to the identity.
void StoryboardApplyFade(Storyboard *storyboard);
// Draws the tick just shown into the current render target.
void StoryboardDraw(Storyboard *storyboard);
// Byte length of the part of a UTF-8 text that n typed characters show.
int StoryboardTextAdvance(const char *text, int n);

// ============================================================================
// Backgrounds
// ============================================================================

// Stacks of layers behind and in front of a scene, read from the groups of a
// definition text named after a caller's prefix: [<P>def], [<P> ...],
// [<P>CtrlDef ...], [<P>Ctrl ...]. Coordinates: x from the target's centre
// to the right, y from its top down; one unit is the draw scale in pixels.
// Main thread only.

enum {
  kBGLayerNormal = 0,
  kBGLayerParallax = 1,
  kBGLayerTypeH = 2,  // has a sprite, never drawn
  kBGLayerAnim = 3,
  kBGLayerDummy = 10,  // no sprite, never drawn
};

enum {
  kBGCtrlNull = 0,
  kBGCtrlVisible = 1,
  kBGCtrlEnable = 2,
  kBGCtrlPosSet = 3,
  kBGCtrlVelSet = 4,
  kBGCtrlPosAdd = 5,
  kBGCtrlVelAdd = 6,
  kBGCtrlAnim = 8,
  kBGCtrlSinX = 11,
  kBGCtrlSinY = 12,
  kBGCtrlDummy = 20,
};

constexpr int kBGCtrlIdMax = 10;
// A controller's "x" or "y" that was not given (the most negative finite float).
constexpr float kBGCtrlAbsent = -FLT_MAX;

struct BGCtrl {
  int32_t ids[kBGCtrlIdMax + 1];  // layer ids ended by -1; -1 first = every layer
  int32_t type;                   // kBGCtrl*
  int32_t firstTick;              // -1: only on the first step after a reset
  int32_t lastTick;               // inclusive
  int32_t loopTime;               // the timer wraps to 0 on reaching it; -1 never
  int32_t value;                  // visible, enable: the flag; anim: the action
  float x;                        // position types: x; sinx, siny: amplitude
  float y;                        // position types: y; sinx, siny: period in ticks
  float phase;                    // sinx, siny: phase in ticks
  int32_t timer;                  // ticks since the last reset or wrap
};

struct BGLayer {
  int32_t type;                    // kBGLayer*
  float startX, startY;
  float deltaX, deltaY;            // the file's "delta" negated
  float velocityX, velocityY;      // units per tick
  int32_t tileX, tileY;            // 0 one copy, 1 endless, n > 1 n copies, < 0 endless from the start
  int32_t tileSpacingX, tileSpacingY;
  int32_t spriteWidth, spriteHeight;  // 0 for animated and dummy layers
  int32_t windowOn;
  int32_t window[4];               // left x, right x, top y, bottom y (units from the top-left)
  float windowDeltaX, windowDeltaY;
  int32_t windowOffsetX, windowOffsetY;  // computed by BGSetUpdate
  int32_t blend;                   // kBlend* code of "trans"
  int32_t alphaSrc, alphaDst;      // factors of kBlendAddAlpha
  int32_t mask;                    // 1: colour 0 transparent
  int32_t layerNo;                 // drawing group: 0 back, 1 front
  float scaleX, scaleY;            // draw scale, set by BGSetScale
  float posX, posY;                // computed by BGSetUpdate
  // Parallax floors (see below).
  int32_t explicitWidths;          // 1: "width" gave the row widths; 0: "xscale"
  float yScaleStart;               // yscalestart / 100
  float yScaleRecip;               // computed by BGSetUpdate
  float yScaleDelta;               // yscaledelta / 100
  float widthRatio;                // bottom width / top width
  int32_t topWidth;                // 0: the floor is never drawn
  int32_t *rowWidths;              // one per sprite row
  unsigned char **rowPixels;       // one per sprite row: the pixels that row draws
  int32_t rowsOwned;               // 1: the row pixels are buffers of the layer's own
  int32_t id;                      // what controllers select the layer by
  int32_t enabled;
  int32_t visible;
  float ctrlOffsetX, ctrlOffsetY;  // moved by posset, posadd and the controller velocity
  float ctrlVelX, ctrlVelY;
  int32_t positionLink;            // non-zero: follows the last preceding unlinked layer
  float sinAmpX, sinAmpY;
  float sinPeriodX, sinPeriodY;    // ticks; 0 = no motion
  float sinPhaseX, sinPhaseY;      // ticks, advanced by BGSetStep
  AnimInst *anim;                  // animated layers' instance (owned), else null
  int32_t actionNo;
  int32_t imageSlot;               // the sprite's slot in the set's archive
  int32_t oldVersion;
  // Keyed layers: the longest run of the sprite's rows without colour 0
  // (solidFirst > solidLast: none), found once its pixels were at hand.
  int32_t solidKnown, solidSlot, solidFirst, solidLast;
};

struct BGSet {
  float cameraX, cameraY;      // as given to the last BGSetUpdate
  int32_t time;                // ticks since the last reset
  AnimSet *anims;              // null when the background has none
  int32_t ownsAnims;
  SprArchive *sprites;
  int32_t ownsSprites;
  Table *layers;               // BGLayer items keyed (0, n) in file order
  BGCtrl *ctrls;               // null when there are none
  int32_t ctrlCount;
  int32_t clearColour[3];      // red, green, blue; red -1 = no clear
  int32_t curClearColour[3];   // what BGSetDraw uses; off until the first step or reset
  int32_t oldVersion;
};

// Reads a background from the groups named after prefix. The directory is
// where "spr" is looked for; sprites and anims (either may be null) are used,
// not owned, when the text names none of its own. Null with the reason in
// LibErrorText. The text's group selection is changed.
BGSet *BGLoad(TxtParse *text, const char *dir, const char *prefix, SprArchive *sprites, AnimSet *anims);
// An empty set with room for layerCount layers; null when out of memory.
BGSet *BGSetCreate(int layerCount);
void BGSetFree(BGSet *set);  // null ignored
// A layer of type normal, parallax, h or dummy under key (0, key); delta as
// stored (negated). Slot, or -1 ("Sprite doesn't exist: %i,%i" when missing;
// animated layers are refused without a message).
int BGAddSpriteLayer(BGSet *set, int type, int key, float startX, float startY, float deltaX, float deltaY,
                     int blend, int alphaSrc, int alphaDst, int mask, int group, int number);
// An animated layer playing the action; slot, or -1 when the set has no such
// action (no message) or out of memory.
int BGAddAnimLayer(BGSet *set, int key, float startX, float startY, float deltaX, float deltaY, int actionNo);
// Reads the controller groups; 1 (also when there are none), or 0 with a message.
int BGCtrlLoad(const char *prefix, BGSet *set, TxtParse *text);
void BGCtrlStep(BGSet *set);  // runs every controller once, then advances their timers

void BGSetStep(BGSet *set);   // one tick: controllers, animations, sine phases, drift
void BGSetReset(BGSet *set);  // back to tick 0
void BGSetScale(BGSet *set, float scaleX, float scaleY);
// Positions every layer for the camera; the offset is added after the
// layers' own movement.
void BGSetUpdate(BGSet *set, float cameraX, float cameraY, float offsetX, float offsetY);
// Draws the layers whose layer number is group; group 0 first clears the
// target when a clear colour is in force. Rows at the top or bottom of the
// clip that a later opaque layer of the group writes wholly are left out of
// the layers before it and of the clear.
void BGSetDraw(BGSet *set, int group);
// Clears BGSetDraw left out because the back layers' opaque draws cover the
// whole clip (they would only have been drawn over) and the rows it took from
// the others; layers it left out because later ones cover all their rows, and
// the rows it took from the clips of the others.
extern int64_t BGClearsLeftOutForTests;
extern int64_t BGClearRowsLeftOutForTests;
extern int64_t BGLayersLeftOutForTests;
extern int64_t BGRowsLeftOutForTests;
void BGLayerDraw(BGSet *set, BGLayer *layer);
void BGLayerDrawTiled(BGSet *set, BGLayer *layer);
void BGLayerDrawAnimTiled(BGLayer *layer);
// The copies the tiled layer would draw now (sprite or animated), without drawing.
int64_t BGLayerTileCopiesForTests(BGSet *set, BGLayer *layer);
void BGSetMarkLegacy(BGSet *set);  // sets the old-version flags; nothing here reads them
BGLayer *BGSetGetLayer(BGSet *set, int n);    // the n-th layer of the file, or null
BGLayer *BGSetFindLayer(BGSet *set, int id);  // first layer with that id, or null

// ============================================================================
// Parallax floors
// ============================================================================

// Floors and ceilings drawn row by row into the 16-bit target, each
// sprite row at its own width and speed.

// Builds the row tables of a parallax layer whose sprite holds raw pixels.
// Tile flags: bit 0 tile x (endless), bit 1 tile y (ignored). The y-scales are
// fractions (yscalestart / 100). 1, or 0 when the sprite cannot be used.
int BGParallaxInit(BGSet *set, BGLayer *layer, int tileFlags, int topWidth, int bottomWidth, float yScaleStart,
                   float yScaleDelta, int explicitWidths);
// Draws the floor with the x factor and the y factor (the reciprocal y-scale);
// nothing unless both are above 0, the target has 15 or 16 bits and the
// sprite exactly 8.
void BGParallaxDraw(BGSet *set, BGLayer *layer, float xFactor, float yFactor);
void BGParallaxDrawMasked(BGSet *set, BGLayer *layer, float xFactor, float yFactor);  // colour 0 transparent
void BGParallaxDrawOpaque(BGSet *set, BGLayer *layer, float xFactor, float yFactor);  // every pixel drawn
// Unit-scale forms (x factor 1, draw scale 1, 1): the same pixels, copied one to one.
void BGParallaxDrawMaskedUnscaled(BGSet *set, BGLayer *layer, float xFactor, float yFactor);
void BGParallaxDrawOpaqueUnscaled(BGSet *set, BGLayer *layer, float xFactor, float yFactor);
// 1 (the default): a floor row is sampled once and drawn on every target row
// that takes it through the blitter; 0: each row is drawn column by column.
extern int BGFloorRowsAtOnceForTests;

#endif
