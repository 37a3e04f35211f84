// anim library: records and operations for the other folders.
#ifndef KORVA_LIB_ANIM_ANIM_H
#define KORVA_LIB_ANIM_ANIM_H

#include "lib/core/core.h"

// ============================================================================
// Collision box lists
// ============================================================================

#include "lib/gfx/gfx.h"  // sprite archives and palettes drawn by the sections below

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
// Blend mode 0..3 of a "trans" field; writes the outs only where the text
// gives numbers.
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
  int32_t transOverride;   // -1: each element's blend mode; else 0..3 for all
  int32_t alphaMulSrc;     // 0..256, used with the override
  int32_t alphaMulDst;     // 0..256, used with the override
  int32_t imageSlot;       // archive image of the current element, -1 none
  SprLayer *layer;         // when set, draws are queued there; not owned
  int32_t priority;        // priority of the queued draws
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

// ============================================================================
// Backgrounds
// ============================================================================

// ============================================================================
// Parallax floors
// ============================================================================

#endif
