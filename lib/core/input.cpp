// The input devices: SDL's event queue drained into the keyboard layer and up
// to four joysticks, raw event queues for the screens, the change handlers of
// the mapping layer, and the quit requests.
#include "lib/core/core.h"
#include "platform/platform.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

// Drains SDL's event queue into per-key and per-element state tables, ring queues of raw codes and
// optional change handlers. InputPumpEvents drives it all: it takes each pending event and routes
// it to the keyboard path, the joystick path, a window hook or the shared quit flag. A press is
// queued as the plain code and a release as that code plus a fixed offset. The keyboard must be
// initialised, and the joysticks opened, before their queues give anything back. Joystick hardware
// is reached through a replaceable table of functions, with SDL's own as the default.
static const int kRawQueueSize = 256;

unsigned char InputKeyState[kInputKeyCount];
static int32_t keyQueueBuffer[kRawQueueSize];
// Equal indices mean empty, so one slot stays unused and the 256 slots hold at most 255 entries.
// The buffer is a static array, so this queue must not go to InputQueueFree.
InputQueue InputKeyQueue = {keyQueueBuffer, 0, 0, kRawQueueSize};
int32_t InputKeyEnabled = 0;
InputChangeHandler InputKeyHandler = nullptr;
unsigned char InputPauseToggle = 0;
static int32_t keyRepeat = 1;
// A read-only view; changes go through InputKeyRepeatSet, which also passes them on to SDL.
const int32_t &InputKeyRepeatState = keyRepeat;

InputJoystick InputJoysticks[kInputJoyMax];
int32_t InputJoystickCount = 0;
// Indexed by joystick * kInputJoyElements + element, with elements counted from 1. Hat directions
// are stored as their SDL bit, so test for nonzero rather than for 1.
unsigned char InputJoyState[kInputJoyStateSize];
static int32_t joyQueueBuffer[kRawQueueSize];
InputQueue InputJoyQueue = {joyQueueBuffer, 0, 0, kRawQueueSize};
int32_t InputJoyEnabled = 0;
InputChangeHandler InputJoyHandler = nullptr;

static void (*resizeHook)(int width, int height) = nullptr;
static void (*focusHook)(int active) = nullptr;
static void (*pumpHook)() = nullptr;

// ---------------------------------------------------------------------------
// Queues
// ---------------------------------------------------------------------------

int InputQueueInit(InputQueue *queue, int capacity) {
  if (!queue) return 0;
  *queue = InputQueue{};
  // With one slot the two indices could never differ, so nothing could be stored.
  if (capacity < 2) return 0;
  queue->buffer = (int32_t *)UtilCalloc((size_t)capacity, sizeof(int32_t));
  if (!queue->buffer) return 0;
  queue->capacity = capacity;
  return 1;
}

void InputQueueFree(InputQueue *queue) {
  if (!queue) return;
  std::free(queue->buffer);
  *queue = InputQueue{};
}

void InputQueuePush(InputQueue *queue, int code) {
  if (!queue || !queue->buffer || queue->capacity < 2) return;
  queue->buffer[queue->writeIndex] = code;
  queue->writeIndex = (queue->writeIndex + 1) % queue->capacity;
  // A full queue drops its oldest entry. With capacity 4, read 0 and write 3, a push fills slot 3,
  // write wraps to 0 and meets read, and read moves on to 1.
  if (queue->writeIndex == queue->readIndex) queue->readIndex = (queue->readIndex + 1) % queue->capacity;
}

// Returns 0 when empty. Key codes and joystick elements start at 1, so 0 does not clash with a
// real event.
int InputQueuePop(InputQueue *queue) {
  if (!InputQueueHasEvent(queue)) return 0;
  int code = queue->buffer[queue->readIndex];
  queue->readIndex = (queue->readIndex + 1) % queue->capacity;
  return code;
}

int InputQueueHasEvent(const InputQueue *queue) {
  return queue && queue->buffer && queue->readIndex != queue->writeIndex ? 1 : 0;
}

void InputQueueClear(InputQueue *queue) {
  if (queue) queue->readIndex = queue->writeIndex;
}

// ---------------------------------------------------------------------------
// Quit requests
// ---------------------------------------------------------------------------

// A quit signal (Ctrl+C, a termination request, the terminal closed) unwinds
// like a closed window. When the previous request is still untaken the
// program is not listening: the second signal then takes its usual course.
static void InputQuitSignal(int sig) {
  if (LibQuitRequested.exchange(1) != 0) PlatformSignalDefault(sig);
}

void InputSetResizeHook(void (*resize)(int width, int height)) { resizeHook = resize; }
void InputSetFocusHook(void (*focus)(int active)) { focusHook = focus; }
void InputSetPumpHook(void (*pump)()) { pumpHook = pump; }

void InputPumpEvents() {
  // Runs before the drain, so SDL events the hook queues are handled in this same call.
  if (pumpHook) pumpHook();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        InputKeyEvent((int)event.key.keysym.sym, event.type == SDL_KEYDOWN ? 1 : 0);
        break;
      case SDL_JOYAXISMOTION:
      case SDL_JOYHATMOTION:
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        InputJoyEvent(&event);
        break;
      case SDL_QUIT:
        LibQuitRequested = 1;
        break;
      case SDL_VIDEORESIZE:
        if (resizeHook) resizeHook(event.resize.w, event.resize.h);
        break;
      case SDL_ACTIVEEVENT:
        // Only the keyboard focus counts; the pointer entering or leaving and
        // the window being iconified are no focus changes of their own.
        if (focusHook && (event.active.state & SDL_APPINPUTFOCUS)) focusHook(event.active.gain ? 1 : 0);
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

int InputKeyInit() {
  if (InputKeyEnabled) return 0;
  std::memset(InputKeyState, 0, sizeof InputKeyState);
  InputKeyHandler = nullptr;
  // InputKeyEvent records even while the layer is off, so this drops whatever arrived before.
  InputQueueClear(&InputKeyQueue);
  InputKeyEnabled = 1;
  // Hands SDL the remembered setting, which may have been chosen before this call.
  InputKeyRepeatSet(keyRepeat);
  PlatformQuitSignalsCatch(InputQuitSignal);
  return 1;
}

// Keys still held are simply reset: no release is queued and no handler is told.
void InputKeyShutdown() {
  if (!InputKeyEnabled) return;
  InputKeyHandler = nullptr;
  std::memset(InputKeyState, 0, sizeof InputKeyState);
  InputQueueClear(&InputKeyQueue);
  InputKeyEnabled = 0;
}

void InputKeyRepeatSet(int on) {
  keyRepeat = on ? 1 : 0;
  if (keyRepeat)
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
  else
    SDL_EnableKeyRepeat(0, 0);
}

// The old state is not compared, so a repeated key-down from SDL is queued and handed to the
// handler again. State and queue are updated before the handler runs.
void InputKeyEvent(int key, int down) {
  if (key <= 0 || key >= kInputKeyCount) return;
  down = down ? 1 : 0;
  if (key == kInputKeyPause && down) InputPauseToggle ^= 1;
  InputKeyState[key] = (unsigned char)down;
  InputKeyQueuePush(down ? key : key + kInputKeyRelease);
  if (InputKeyHandler) InputKeyHandler(key, down);
}

void InputKeyQueuePush(int entry) { InputQueuePush(&InputKeyQueue, entry); }

int InputKeyQueuePop() { return InputKeyEnabled ? InputQueuePop(&InputKeyQueue) : 0; }

// ---------------------------------------------------------------------------
// Joysticks
// ---------------------------------------------------------------------------

static int SdlJoyCount() {
  // Starts the joystick subsystem on first use; if that fails, the count of 0 makes InputJoyOpen
  // give up.
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  return SDL_NumJoysticks();
}
static _SDL_Joystick *SdlJoyOpen(int index) { return SDL_JoystickOpen(index); }
static int SdlJoyAxes(_SDL_Joystick *j) { return SDL_JoystickNumAxes(j); }
static int SdlJoyHats(_SDL_Joystick *j) { return SDL_JoystickNumHats(j); }
static int SdlJoyButtons(_SDL_Joystick *j) { return SDL_JoystickNumButtons(j); }
static void SdlJoyClose(_SDL_Joystick *j) { SDL_JoystickClose(j); }
static void SdlJoyEventState(int on) { SDL_JoystickEventState(on ? SDL_ENABLE : SDL_IGNORE); }

static const InputJoyDevices kSdlJoyDevices = {SdlJoyCount, SdlJoyOpen, SdlJoyAxes, SdlJoyHats,
                                               SdlJoyButtons, SdlJoyClose, SdlJoyEventState};
static InputJoyDevices joyDevices = kSdlJoyDevices;

// The table is copied, so the caller's may go away. Swap it while no joystick is open, because
// handles are closed through whichever table is current.
void InputJoySetDevices(const InputJoyDevices *devices) {
  joyDevices = devices ? *devices : kSdlJoyDevices;
}

// SDL reports a failed query as a negative count, which becomes 0 here.
static int ClampCount(int n) { return n < 0 ? 0 : (n > kInputJoyElements ? kInputJoyElements : n); }

static void InputJoyCloseDevices() {
  for (int j = 0; j < InputJoystickCount; j++)
    if (InputJoysticks[j].handle) joyDevices.close(InputJoysticks[j].handle);
  std::memset(InputJoysticks, 0, sizeof InputJoysticks);
  InputJoystickCount = 0;
}

// Returns the element count of joystick 0, or 0 on failure. An already open set is closed first,
// once at least one device is reported.
int InputJoyOpen() {
  int count = joyDevices.count();
  if (count <= 0) return 0;
  if (InputJoyEnabled) InputJoyClose();
  if (count > kInputJoyMax) count = kInputJoyMax;
  std::memset(InputJoysticks, 0, sizeof InputJoysticks);
  InputJoystickCount = count;
  for (int j = 0; j < count; j++) {
    InputJoystick &joy = InputJoysticks[j];
    joy.handle = joyDevices.open(j);
    // A device that fails to open keeps its slot with zero counts, so the indices still match
    // those in SDL's events.
    if (!joy.handle) continue;
    // Counts are capped so the element arithmetic stays small; elements past
    // 31 are ignored anyway.
    joy.axisCount = ClampCount(joyDevices.axes(joy.handle));
    joy.hatCount = ClampCount(joyDevices.hats(joy.handle));
    joy.buttonCount = ClampCount(joyDevices.buttons(joy.handle));
    // Elements run axes, hats, buttons. With 2 axes, 1 hat and 10 buttons, hatBase is 4 and
    // buttonBase 8: axes take 1 to 4, the hat 5 to 8, the buttons 9 to 18.
    joy.hatBase = joy.axisCount * 2;
    joy.buttonBase = joy.hatBase + joy.hatCount * 4;
    joy.elementCount = ClampCount(joy.buttonBase + joy.buttonCount);
  }
  std::memset(InputJoyState, 0, sizeof InputJoyState);
  int first = InputJoysticks[0].elementCount;
  // Joystick 0 decides: if it has no elements, the others are closed as well.
  if (first == 0) {
    InputJoyCloseDevices();
    return 0;
  }
  InputJoyEnabled = 1;
  joyDevices.eventState(1);
  return first;
}

void InputJoyClose() {
  if (!InputJoyEnabled) return;
  InputJoyHandler = nullptr;
  std::memset(InputJoyState, 0, sizeof InputJoyState);
  InputQueueClear(&InputJoyQueue);
  joyDevices.eventState(0);
  InputJoyCloseDevices();
  InputJoyEnabled = 0;
}

void InputJoyElementChange(int element, int down) {
  if (element < 0 || element >= kInputJoyStateSize) return;
  // The handler runs before the table is written, so it still sees the element's old state there.
  if (InputJoyHandler) InputJoyHandler(element, down);
  InputQueuePush(&InputJoyQueue, down ? element : element + kInputJoyRelease);
  InputJoyState[element] = (unsigned char)down;
}

// Change element e of joystick j when the new state differs from the stored one.
static void InputJoySet(int j, int e, int state) {
  if (e < 1 || e >= kInputJoyElements) return;
  int index = j * kInputJoyElements + e;
  // The hat event carries all four directions at once; this check lets through just those that
  // changed.
  if (InputJoyState[index] != state) InputJoyElementChange(index, state);
}

void InputJoyEvent(const SDL_Event *event) {
  if (!InputJoyEnabled || !event) return;
  int j = -1;
  switch (event->type) {
    case SDL_JOYAXISMOTION: j = event->jaxis.which; break;
    case SDL_JOYHATMOTION: j = event->jhat.which; break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: j = event->jbutton.which; break;
    default: return;
  }
  if (j < 0 || j >= InputJoystickCount || !InputJoysticks[j].handle) return;
  const InputJoystick &joy = InputJoysticks[j];

  if (event->type == SDL_JOYHATMOTION) {
    if (event->jhat.hat >= joy.hatCount) return;
    static const int kHatBits[4] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
    // A diagonal sets two bits. Up and right together give 3, so with hatBase 4 elements 5 and 8
    // are held with states 1 and 2.
    for (int k = 0; k < 4; k++) InputJoySet(j, joy.hatBase + k + 1, event->jhat.value & kHatBits[k]);
  } else if (event->type == SDL_JOYAXISMOTION) {
    int a = event->jaxis.axis;
    if (a >= joy.axisCount) return;
    // The vertical axis comes first; with a single axis there is nothing to
    // exchange it with.
    if (joy.axisCount >= 2 && a < 2) a ^= 1;
    int v = event->jaxis.value;
    // Values from -16000 to 16000 count as centred. A reading of -20000 on SDL axis 0 of a
    // two-axis stick gives dir -1 and, after the exchange, elements 3 and 4, so 3 is pressed.
    int dir = v < -16000 ? -1 : (v > 16000 ? 1 : 0);
    int neg = 2 * a + 1, pos = 2 * a + 2;
    if (neg >= kInputJoyElements) return;
    int negIndex = j * kInputJoyElements + neg;
    // When the negative side is the last element in range, the positive one would land in the next
    // joystick's block, so it is marked absent.
    int posIndex = pos < kInputJoyElements ? j * kInputJoyElements + pos : -1;
    // Releases go before presses, so a stick thrown from one end straight to the other never
    // reports both directions held.
    if (dir >= 0 && InputJoyState[negIndex]) InputJoyElementChange(negIndex, 0);
    if (dir <= 0 && posIndex >= 0 && InputJoyState[posIndex]) InputJoyElementChange(posIndex, 0);
    if (dir < 0 && !InputJoyState[negIndex]) InputJoyElementChange(negIndex, 1);
    if (dir > 0 && posIndex >= 0 && !InputJoyState[posIndex]) InputJoyElementChange(posIndex, 1);
  } else {
    int b = event->jbutton.button;
    if (b >= joy.buttonCount) return;
    InputJoySet(j, joy.buttonBase + b + 1, event->type == SDL_JOYBUTTONDOWN ? 1 : 0);
  }
}

void InputJoyQueuePush(int entry) {
  if (InputJoyEnabled) InputQueuePush(&InputJoyQueue, entry);
}

int InputJoyQueuePop() { return InputJoyEnabled ? InputQueuePop(&InputJoyQueue) : 0; }

int InputJoyQueueHasEvent() { return InputJoyEnabled && InputQueueHasEvent(&InputJoyQueue) ? 1 : 0; }
