// The input mapping layer: keys and joystick elements folded onto input codes
// through the remap table, one merged event queue, the conversion of stored
// key configurations, and the per-player button buffers.
#include "lib/core/core.h"

#include <cstdlib>
#include <cstring>

// Folds key and joystick changes into held flags per input code and a queue of press and release
// events. InputMapInit installs the change handlers; each change goes through the remap, sets or
// clears its device's bit in InputState, and reaches InputMapQueue only as a first press, a last
// release or a key repeat. The button buffers do not read that queue: InputButtonsPoll compares
// InputState with a key configuration and pushes the differences into the caller's ring, which
// InputButtonsPop empties.
unsigned char InputState[kInputCodeCount];
int32_t *InputRemap = nullptr;
InputQueue InputMapQueue = {nullptr, 0, 0, 0};

static const int kMapQueueSize = 256;
static const int kKeyStateBit = 1;
static const int kJoyStateBit = 2;

// The code a key or element stands for; 0 (ignored) for codes outside the
// table and for "none", which is never held.
static int InputMapCode(int code) {
  // The index is not checked here, so callers bound the code first, and a table needs an entry for
  // each key and joystick code.
  if (InputRemap) code = InputRemap[code];
  return code > 0 && code < kInputCodeNone ? code : 0;
}

static void InputMapChange(int code, int bit, int down) {
  code = InputMapCode(code);
  if (!code) return;
  int wasZero = InputState[code] == 0;
  // With key repeat on, the keyboard sends further presses of a key it
  // holds: each is queued as a press of its code again, so that a held key
  // keeps stepping a menu. With repeat off (the fights) none arrive.
  if (down && bit == kKeyStateBit && (InputState[code] & bit) && InputKeyRepeatState) {
    InputMapPushEvent(code);
    return;
  }
  if (down)
    InputState[code] |= (unsigned char)bit;
  else
    InputState[code] &= (unsigned char)~bit;
  int isZero = InputState[code] == 0;
  // An event is queued only when the code goes from free to held or back. A key sets 1 and queues
  // a press; a joystick element on the same code makes it 3, the key's release leaves 2, and the
  // element's release, giving 0, queues the release.
  if (wasZero != isZero) InputMapPushEvent(isZero ? code + kInputCodeRelease : code);
}

void InputMapKeyChange(int key, int down) {
  if (key <= 0 || key >= kInputCodeJoyBase) return;
  InputMapChange(key, kKeyStateBit, down);
}

void InputMapJoyChange(int element, int down) {
  if (element < 0 || element >= kInputJoyStateSize) return;
  InputMapChange(kInputCodeJoyBase + element, kJoyStateBit, down);
}

// Returns 1 only when the queue exists and both handlers were free. With the joystick handler
// taken it returns 0, yet the keyboard side is installed and running; with the keyboard handler
// taken, as on a second call, it stops before touching any state but the queue's buffer.
int InputMapInit() {
  if (!InputMapQueue.buffer && !InputQueueInit(&InputMapQueue, kMapQueueSize)) return 0;
  if (InputKeyHandler) return 0;
  InputKeyHandler = InputMapKeyChange;
  int joyFree = InputJoyHandler == nullptr;
  if (joyFree) InputJoyHandler = InputMapJoyChange;
  std::memset(InputState, 0, sizeof InputState);
  InputQueueClear(&InputMapQueue);
  InputMapRebuild();
  return joyFree;
}

void InputMapShutdown() {
  InputKeyHandler = nullptr;
  InputJoyHandler = nullptr;
  std::free(InputRemap);
  InputRemap = nullptr;
  InputQueueFree(&InputMapQueue);
}

// Derives the held flags afresh from the raw device state and queues no events. After a remap
// change this is needed because a later release would clear the bit of the new code and leave the
// old one held.
void InputMapRebuild() {
  std::memset(InputState, 0, sizeof InputState);
  for (int key = 1; key < kInputCodeJoyBase; key++)
    if (InputKeyState[key]) {
      int code = InputMapCode(key);
      if (code) InputState[code] |= kKeyStateBit;
    }
  for (int e = 0; e < kInputJoyStateSize; e++)
    if (InputJoyState[e]) {
      int code = InputMapCode(kInputCodeJoyBase + e);
      if (code) InputState[code] |= kJoyStateBit;
    }
}

void InputMapPushEvent(int code) {
  if (code == 0 || (!InputKeyEnabled && !InputJoyEnabled)) return;
  InputQueuePush(&InputMapQueue, code);
}

int InputMapPopEvent() {
  return InputKeyEnabled || InputJoyEnabled ? InputQueuePop(&InputMapQueue) : 0;
}

int InputMapHasEvent() {
  return (InputKeyEnabled || InputJoyEnabled) && InputQueueHasEvent(&InputMapQueue) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Configuration values
// ---------------------------------------------------------------------------

int InputKeyCfgToCode(int value) {
  int key = value & ~kInputKeyRelease;
  if (key == 0) return kInputCodeNone;  // 0 and 512 both mean no key
  return value & kInputKeyRelease ? key + kInputCodeRelease : key;
}

int InputJoyCfgToCode(int value) {
  int element = value & ~kInputJoyRelease;
  int code;
  // Here 128 is the value for none, while 0 gives code 0. The release offset is added to either,
  // unlike in InputKeyCfgToCode, where none stays bare.
  if (element == 128)
    code = kInputCodeNone;
  else if (element == 0)
    code = 0;
  else
    code = kInputCodeJoyBase + element;
  return value & kInputJoyRelease ? code + kInputCodeRelease : code;
}

static int InputSlotMatch(const KeyMap *map, int first, int last, int code) {
  if (!map) return 0;
  for (int s = first; s <= last; s++)
    if (InputKeyCfgToCode(map->slot[s]) == code) return s;
  // 0 doubles as "no match", so a range must start at slot 1 or above.
  return 0;
}

int InputConfigIsButtonCode(const KeyMap *map, int code) {
  return InputSlotMatch(map, kKeySlotA, kKeySlotZ, code) ? 1 : 0;
}

int InputConfigIsButtonOrStart(const KeyMap *map, int code) {
  return InputSlotMatch(map, kKeySlotA, kKeySlotStart, code) ? 1 : 0;
}

int InputConfigButtonOfCode(const KeyMap *map, int code) {
  int s = InputSlotMatch(map, 1, kKeySlotCount - 1, code & ~kInputCodeRelease);
  if (!s) return 0;
  return code & kInputCodeRelease ? s + kInputButtonRelease : s;
}

int InputFindPlayerButton(const KeyMap *p1, const KeyMap *p2, int code, int *player) {
  const KeyMap *maps[2] = {p1, p2};
  for (int p = 0; p < 2; p++) {
    int s = InputSlotMatch(maps[p], 1, kKeySlotCount - 1, code);
    if (s) {
      if (player) *player = p;
      // Slot 3 gives 1 << 2 = 4. The first map wins when both hold the code; player is also 0
      // without a match, so test the result before using it.
      return 1 << (s - 1);
    }
  }
  if (player) *player = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Button buffers
// ---------------------------------------------------------------------------

static int SwapLeftRight(int slot) {
  return slot == kKeySlotRight ? kKeySlotLeft : (slot == kKeySlotLeft ? kKeySlotRight : slot);
}

static int InputHeld(int code) { return code >= 0 && code < kInputCodeCount && InputState[code] != 0; }

void InputButtonsPoll(InputButtonBuffer *buffer, const KeyMap *map) {
  if (!buffer || !map) return;
  for (int s = 1; s < kKeySlotCount; s++) {
    int t = buffer->facing ? SwapLeftRight(s) : s;
    int now = InputHeld(InputKeyCfgToCode(map->slot[s]));
    int was = buffer->held[t] != 0;
    if (now == was) continue;
    InputButtonsPush(buffer, t + kInputButtonDevice + (was ? kInputButtonRelease : 0));
  }
}

void InputButtonsSetFacing(InputButtonBuffer *buffer, int facing) {
  if (!buffer) return;
  int o = buffer->facing;
  if ((facing != 0) == (o != 0)) {
    buffer->facing = facing;
    return;
  }
  if (!buffer->disabled && !(buffer->held[kKeySlotRight] && buffer->held[kKeySlotLeft])) {
    // The slot that held the left-hand direction before the turn, and the other.
    int was = o ? kKeySlotRight : kKeySlotLeft;
    int other = SwapLeftRight(was);
    int from = buffer->held[was] ? was : (buffer->held[other] ? other : 0);
    if (from) {
      // The key stays down while its meaning turns round. With facing going from 0 to 1 and right
      // held, this releases right and presses left; the next poll maps the same key to left, finds
      // it held and pushes nothing.
      InputButtonsPush(buffer, from + kInputButtonDevice + kInputButtonRelease);
      InputButtonsPush(buffer, SwapLeftRight(from) + kInputButtonDevice);
    }
  }
  buffer->facing = facing;
}

void InputButtonsPush(InputButtonBuffer *buffer, int event) {
  // While disabled, held stays as it was too, so the first poll after enabling pushes whatever
  // changed in between.
  if (!buffer || buffer->disabled) return;
  int slot = event & kInputButtonSlotMask;
  if (slot == 0 || slot >= kKeySlotCount) return;
  buffer->events[buffer->writeIndex] = event;
  buffer->writeIndex = (buffer->writeIndex + 1) % kInputButtonRing;
  // Equal indices mean empty, so a full ring gives up its oldest event and stores at most
  // kInputButtonRing - 1. The held flag follows the new event even if an older one is lost.
  if (buffer->writeIndex == buffer->readIndex) buffer->readIndex = (buffer->readIndex + 1) % kInputButtonRing;
  buffer->held[slot] = event & kInputButtonRelease ? 0 : 1;
}

int InputButtonsPop(InputButtonBuffer *buffer) {
  // 0 cannot be a stored event, since InputButtonsPush refuses slot 0.
  if (!buffer || buffer->readIndex == buffer->writeIndex) return 0;
  int event = buffer->events[buffer->readIndex];
  buffer->readIndex = (buffer->readIndex + 1) % kInputButtonRing;
  return event;
}

void InputButtonsClearHeld(InputButtonBuffer *buffer) {
  // No releases are pushed, so a button still down counts as a new press at the next poll.
  if (buffer) std::memset(buffer->held, 0, sizeof buffer->held);
}
