/*
 * Drives the input layer end to end: tests push hand-made SDL events, call InputPumpEvents, then
 * read the raw key and joystick queues, the mapped queue and the state tables. Joystick hardware
 * is replaced by kFakeDevices, whose callbacks answer from the pads vector and log what was opened
 * and closed. A pad test fills pads, calls InputJoyOpen, and calls InputMapInit before pumping if
 * it wants mapped codes. The layer lives in globals, so the fixture resets them before and after
 * each test.
 */
#include "lib/core/core.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Joysticks the tests plug in: axes, hats and buttons of each device.
struct FakePad {
  int axes, hats, buttons;
};
// Joystick handles are addresses of elements in this vector, so it must not be resized or
// reassigned while pads are open.
std::vector<FakePad> pads;
std::vector<int> opened, closed;
// Holds the last value passed to the event switch, with -1 for no call yet. Reset does not restore
// it, so read it after the test's own open or close.
int eventStateOn = -1;

// The handle is an opaque token that must not reach a real SDL joystick call; PadIndex turns it
// back into an index by pointer subtraction.
_SDL_Joystick *PadHandle(int index) { return reinterpret_cast<_SDL_Joystick *>(&pads[(size_t)index]); }
int PadIndex(_SDL_Joystick *j) { return (int)(reinterpret_cast<FakePad *>(j) - pads.data()); }
// The entries are positional: count, open, axes, hats, buttons, close, event switch. Swapping two
// with the same signature, such as axes and hats, would still compile but give wrong element
// numbers.
const InputJoyDevices kFakeDevices = {
    [] { return (int)pads.size(); },
    [](int i) { opened.push_back(i); return PadHandle(i); },
    [](_SDL_Joystick *j) { return pads[(size_t)PadIndex(j)].axes; },
    [](_SDL_Joystick *j) { return pads[(size_t)PadIndex(j)].hats; },
    [](_SDL_Joystick *j) { return pads[(size_t)PadIndex(j)].buttons; },
    [](_SDL_Joystick *j) { closed.push_back(PadIndex(j)); },
    [](int on) { eventStateOn = on; },
};

std::vector<std::pair<int, int>> joyChanges;
void RecordJoyChange(int element, int down) { joyChanges.emplace_back(element, down); }

class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    Reset();
    SDL_Event e;
    // Discards events from SDL's start-up or an earlier test, so the first pump sees what this
    // test pushed.
    while (SDL_PollEvent(&e)) {
    }
    ASSERT_EQ(InputKeyInit(), 1);
    joyChanges.clear();
  }
  void TearDown() override {
    Reset();
    InputJoySetDevices(nullptr);
  }
  // Order matters. Pads are closed while the table that opened them is still set and before pads
  // is cleared, because the fake close callback computes an index from the vector's address. The
  // logs are cleared last, since that close writes to them.
  static void Reset() {
    InputMapShutdown();
    InputJoyClose();
    InputKeyShutdown();
    InputJoySetDevices(&kFakeDevices);
    pads.clear();
    opened.clear();
    closed.clear();
    InputQueueClear(&InputJoyQueue);
    LibQuitRequested = 0;
    InputPauseToggle = 0;
    InputSetResizeHook(nullptr);
    InputSetFocusHook(nullptr);
  }

  // Queues the event without pumping it, so several calls can share one pump. Zeroing the event
  // first gives unset fields a fixed value. A failed ASSERT here marks the test as failed but
  // returns from this helper alone; the test body carries on.
  static void Key(int sym, int down) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)sym;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }
  static void Axis(int which, int axis, int value) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = (Uint8)which;
    e.jaxis.axis = (Uint8)axis;
    e.jaxis.value = (Sint16)value;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }
  // The value is the whole mask of directions held after the move, not a change: SDL_HAT_RIGHTUP
  // carries both the up and the right bit.
  static void Hat(int which, int hat, int value) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = (Uint8)which;
    e.jhat.hat = (Uint8)hat;
    e.jhat.value = (Uint8)value;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }
  static void Button(int which, int button, int down) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = (Uint8)which;
    e.jbutton.button = (Uint8)button;
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }

  // Relies on 0 being the pop result for an empty queue, and leaves the queue empty for the next
  // step of the test.
  static std::vector<int> Drain(int (*pop)()) {
    std::vector<int> out;
    for (int code; (code = pop()) != 0;) out.push_back(code);
    return out;
  }
};

// The two queues mark a release differently: the raw one adds 0x200, the mapped one 0x1000.
// Letting go of key 273 therefore reads 785 in the first and 4369 in the second.
TEST_F(InputTest, KeysBecomeQueuedPressesAndReleasesInOrder) {
  ASSERT_EQ(InputMapInit(), 1);
  Key(SDLK_UP, 1);
  Key(SDLK_a, 1);
  Key(SDLK_UP, 0);
  Key(SDLK_a, 0);
  Key(0, 1);  // key 0 is not a key
  InputPumpEvents();
  EXPECT_EQ(Drain(InputKeyQueuePop), (std::vector<int>{273, 97, 273 + 0x200, 97 + 0x200}));
  EXPECT_EQ(Drain(InputMapPopEvent), (std::vector<int>{273, 97, 4369, 97 + 0x1000}));
  EXPECT_EQ(InputKeyState[273], 0);
  EXPECT_EQ(InputMapPopEvent(), 0);
  // Once the layer is off, the raw queue reads as empty.
  Key(SDLK_b, 1);
  InputPumpEvents();
  InputKeyShutdown();
  EXPECT_EQ(InputKeyQueuePop(), 0);
}

TEST_F(InputTest, PauseFlipsOnEveryPressOnly) {
  Key(SDLK_PAUSE, 1);
  InputPumpEvents();
  EXPECT_EQ(InputPauseToggle, 1);
  // Release and second press go through one pump. If releases flipped the toggle too, it would go
  // 1, 0, 1 and the check for 0 would fail.
  Key(SDLK_PAUSE, 0);
  Key(SDLK_PAUSE, 1);
  InputPumpEvents();
  EXPECT_EQ(InputPauseToggle, 0);
}

int resizedW, resizedH;

TEST_F(InputTest, WindowCloseAndSignalsAreQuitRequestsAndResizesReachTheHook) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
  InputPumpEvents();
  EXPECT_EQ(LibQuitRequested, 1);

  // The flag has to be cleared before every raise, because a signal that arrives while a request
  // is still pending ends the process.
  LibQuitRequested = 0;
  std::raise(SIGTERM);
  EXPECT_EQ(LibQuitRequested, 1);
  LibQuitRequested = 0;
  std::raise(SIGINT);
  EXPECT_EQ(LibQuitRequested, 1);
  LibQuitRequested = 0;

  InputSetResizeHook([](int w, int h) { resizedW = w, resizedH = h; });
  std::memset(&e, 0, sizeof e);
  e.type = SDL_VIDEORESIZE;
  e.resize.w = 800;
  e.resize.h = 600;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
  InputPumpEvents();
  EXPECT_EQ(resizedW, 800);
  EXPECT_EQ(resizedH, 600);
}

// Only changes of the input focus reach the hook; pointer focus and
// iconifying alone do not, and without a hook nothing is called.
TEST_F(InputTest, InputFocusChangesReachTheFocusHook) {
  // Static storage lets the hook below use the vector without a capture. It is cleared by hand
  // because it outlives one run of the test.
  static std::vector<int> seen;
  seen.clear();
  auto push = [](int gain, int state) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = (Uint8)gain;
    e.active.state = (Uint8)state;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  };
  push(0, SDL_APPINPUTFOCUS);
  InputPumpEvents();
  InputSetFocusHook([](int active) { seen.push_back(active); });
  // The state field is a mask, so a loss of both kinds of focus still counts as one input focus
  // change. Of the four events pushed here, this one and the last reach the hook, giving 0 and
  // then 1.
  push(0, SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS);
  push(1, SDL_APPMOUSEFOCUS);
  push(0, SDL_APPACTIVE);
  push(1, SDL_APPINPUTFOCUS);
  InputPumpEvents();
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

// The statement runs in a child process, so the signal does not end the test program. Nothing
// clears the quit request between the two raises; reaching std::exit(0) would mean the second one
// was absorbed, and the expectation would fail.
TEST_F(InputTest, SecondSignalWhileTheFirstIsUntakenEndsTheProgram) {
  EXPECT_EXIT(
      {
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(InputTest, KeyRepeatSettingReachesSdl) {
  // The -1 start values show that SDL really wrote its settings. A delay of 0 is how SDL reports
  // that repeat is off.
  int delay = -1, interval = -1;
  InputKeyRepeatSet(0);
  SDL_GetKeyRepeat(&delay, &interval);
  EXPECT_EQ(InputKeyRepeatState, 0);
  EXPECT_EQ(delay, 0);
  InputKeyRepeatSet(1);
  SDL_GetKeyRepeat(&delay, &interval);
  EXPECT_EQ(InputKeyRepeatState, 1);
  EXPECT_GT(delay, 0);
  InputKeyRepeatSet(0);
}

// A held key with repeat on reaches SDL's queue as further key-down events
// without a key-up between them. Menus read the mapped queue, so each of those
// must come out there as another press; with repeat off (the fights) a second
// down of a held key adds nothing, and a release always comes once.
TEST_F(InputTest, RepeatedKeyDownsReachTheMappedQueueOnlyWithRepeatOn) {
  ASSERT_EQ(InputMapInit(), 1);
  const int right = SDLK_RIGHT;
  for (int repeat : {1, 0}) {
    SCOPED_TRACE(repeat);
    InputKeyRepeatSet(repeat);
    InputQueueClear(&InputMapQueue);
    for (int i = 0; i < 4; i++) Key(right, 1);
    Key(right, 0);
    InputPumpEvents();
    std::vector<int> mapped;
    while (InputMapHasEvent()) mapped.push_back(InputMapPopEvent());
    // With repeat on, four downs and one up must give 275 four times and then 4371; with repeat
    // off, 275 once and then 4371.
    const int presses = repeat ? 4 : 1;
    std::vector<int> want(presses, right);
    want.push_back(right + kInputCodeRelease);
    EXPECT_EQ(mapped, want);
  }
  InputKeyRepeatSet(0);
}

// Elements count from 1 within a pad: two per axis, four for the hat, then buttons. With two axes,
// the vertical one takes 1 and 2, the horizontal one 3 and 4, the hat 5 to 8, and button 0 is
// element 9. The second pad starts 32 higher, so its button 22 is 9 + 22 + 32 = 63. Mapped codes
// add 512, so 63 becomes 575.
TEST_F(InputTest, JoystickElementsAreNumberedAxesHatsButtons) {
  pads = {{2, 1, 12}, {2, 1, 40}};
  ASSERT_EQ(InputJoyOpen(), 20);
  EXPECT_EQ(InputJoyEnabled, 1);
  EXPECT_EQ(eventStateOn, 1);
  // 2 * 2 + 4 + 40 would make 48 elements; the count stops at the 32 numbers a pad has.
  EXPECT_EQ(InputJoysticks[1].elementCount, 32);
  ASSERT_EQ(InputMapInit(), 1);
  Axis(0, 1, -32768);  // vertical axis: up
  Axis(0, 0, 32767);   // horizontal axis: right
  Hat(0, 0, SDL_HAT_DOWN);
  Button(0, 0, 1);
  Button(0, 11, 1);
  Button(0, 12, 1);  // not on this device
  Button(1, 22, 1);  // element 31 of the second pad
  Button(1, 23, 1);  // element 32: outside the numbering
  Button(4, 0, 1);   // device indexes past the fourth
  Button(2, 0, 1);   // a pad that is not there
  InputPumpEvents();
  EXPECT_EQ(Drain(InputJoyQueuePop), (std::vector<int>{1, 4, 6, 9, 20, 63}));
  EXPECT_EQ(Drain(InputMapPopEvent), (std::vector<int>{513, 516, 518, 521, 532, 575}));
  // A hat element stores its SDL direction bit as its state, not 1.
  EXPECT_EQ(InputJoyState[6], SDL_HAT_DOWN);
  Button(0, 0, 0);
  InputPumpEvents();
  EXPECT_EQ(Drain(InputJoyQueuePop), std::vector<int>{9 + 0x100});
  EXPECT_EQ(Drain(InputMapPopEvent), std::vector<int>{521 + 0x1000});
}

TEST_F(InputTest, AxisDeadZoneAndStraightCrossing) {
  pads = {{2, 0, 0}};
  ASSERT_EQ(InputJoyOpen(), 4);
  // The handler is called directly with element and down flag, so it must report the same four
  // changes as the queue. InputMapInit is left out because it needs this handler slot.
  InputJoyHandler = RecordJoyChange;
  // The rows build on one another: each starts from the axis position the previous row left, so
  // they cannot be reordered.
  struct Step {
    int value;
    std::vector<int> wantQueue;
  } steps[] = {
      {-16000, {}},           // the dead zone includes its edge
      {-16001, {3}},          // left
      {-32768, {}},           // still left: no repeat
      {32767, {3 + 0x100, 4}},  // one event: release left, then press right
      {16000, {4 + 0x100}},   // back into the dead zone
  };
  for (const Step &s : steps) {
    Axis(0, 0, s.value);
    InputPumpEvents();
    EXPECT_EQ(Drain(InputJoyQueuePop), s.wantQueue) << s.value;
  }
  EXPECT_EQ(joyChanges, (std::vector<std::pair<int, int>>{{3, 1}, {3, 0}, {4, 1}, {4, 0}}));
}

// Both hats count towards the total, 4 + 8 + 4 = 16, yet they share elements 5 to 8. Moving from
// up to right-up queues just the new 8, and centring the second hat releases what the first one
// pressed.
TEST_F(InputTest, HatMovesChangeOnlyTheirElements) {
  pads = {{2, 2, 4}};
  ASSERT_EQ(InputJoyOpen(), 16);
  Hat(0, 0, SDL_HAT_UP);
  Hat(0, 0, SDL_HAT_RIGHTUP);
  InputPumpEvents();
  EXPECT_EQ(Drain(InputJoyQueuePop), (std::vector<int>{5, 8}));
  Hat(0, 1, SDL_HAT_CENTERED);  // the second hat drives the same elements
  Hat(0, 2, SDL_HAT_LEFT);      // no third hat
  InputPumpEvents();
  EXPECT_EQ(Drain(InputJoyQueuePop), (std::vector<int>{5 + 0x100, 8 + 0x100}));
}

// With one axis, elements 1 and 2 belong to it and the hat starts at 3 instead of 5. Returning the
// axis to 0 must release element 2 without disturbing the hat's state.
TEST_F(InputTest, SingleAxisPadKeepsClearOfTheHat) {
  pads = {{1, 1, 2}};
  ASSERT_EQ(InputJoyOpen(), 8);
  Hat(0, 0, SDL_HAT_UP);  // element 3: the hat follows the single axis
  Axis(0, 0, 30000);
  Axis(0, 0, 0);
  Axis(0, 1, 30000);  // no second axis
  InputPumpEvents();
  EXPECT_EQ(Drain(InputJoyQueuePop), (std::vector<int>{3, 2, 2 + 0x100}));
  EXPECT_EQ(InputJoyState[3], SDL_HAT_UP);
}

TEST_F(InputTest, OpensAtMostFourPadsAndCloseDropsHeldElements) {
  pads = {{2, 1, 4}, {2, 1, 4}, {2, 1, 4}, {2, 1, 4}, {2, 1, 4}};
  ASSERT_EQ(InputJoyOpen(), 12);
  EXPECT_EQ(InputJoystickCount, 4);
  EXPECT_EQ(opened, (std::vector<int>{0, 1, 2, 3}));
  InputJoyHandler = RecordJoyChange;
  Button(3, 0, 1);
  InputPumpEvents();
  // State index is pad * 32 + element, here 3 * 32 + 9 = 105 for button 0 of the fourth pad.
  EXPECT_EQ(InputJoyState[3 * 32 + 9], 1);
  InputJoyClose();
  EXPECT_EQ(InputJoyEnabled, 0);
  EXPECT_EQ(eventStateOn, 0);
  EXPECT_EQ(closed, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(InputJoyHandler, nullptr);
  EXPECT_EQ(InputJoyState[3 * 32 + 9], 0);
  EXPECT_EQ(joyChanges.size(), 1u);  // no release was sent
  EXPECT_EQ(InputJoyQueuePop(), 0);
}

TEST_F(InputTest, NoPadLeavesTheLayerOffAndQuiet) {
  EXPECT_EQ(InputJoyOpen(), 0);
  EXPECT_EQ(InputJoyEnabled, 0);
  pads = {{0, 0, 0}};  // a device with nothing on it is no joystick either
  EXPECT_EQ(InputJoyOpen(), 0);
  EXPECT_EQ(InputJoyEnabled, 0);
  // The pad had to be opened to learn that it has no elements, so it must be closed again.
  EXPECT_EQ(closed, std::vector<int>{0});
  Button(0, 0, 1);
  InputPumpEvents();
  InputJoyQueuePush(5);
  EXPECT_EQ(InputJoyQueueHasEvent(), 0);
  EXPECT_EQ(InputJoyQueuePop(), 0);
}

TEST_F(InputTest, RemapFoldsKeysAndPadOntoGameKeys) {
  pads = {{2, 1, 12}};
  ASSERT_EQ(InputJoyOpen(), 20);
  // The zero fill matters: an entry left at 0 drops its key, which is what happens to SDLK_a
  // below.
  InputRemap = (int32_t *)std::calloc(kInputCodeCount, sizeof(int32_t));
  ASSERT_TRUE(InputRemap);
  InputRemap[SDLK_w] = 273;
  InputRemap[512 + 9] = 273;   // pad button 0 stands for the same game key
  InputRemap[SDLK_q] = 700;    // codes outside the table,
  InputRemap[SDLK_e] = -3;
  InputRemap[SDLK_r] = 640;    // and "none", are dropped
  ASSERT_EQ(InputMapInit(), 1);
  Key(SDLK_w, 1);
  Key(SDLK_a, 1);  // mapped to 0
  Key(SDLK_q, 1);
  Key(SDLK_e, 1);
  Key(SDLK_r, 1);
  Button(0, 0, 1);
  Key(SDLK_w, 0);
  InputPumpEvents();
  // W and pad button 0 share code 273. The first to go down queues the press, and the release
  // comes once neither is held.
  EXPECT_EQ(Drain(InputMapPopEvent), std::vector<int>{273});
  // W is up again and just the pad button is held, yet the value is 2; a lone held key gives 1.
  // Test for nonzero to learn whether a code is down.
  EXPECT_EQ(InputState[273], 2);
  EXPECT_EQ(InputState[kInputCodeNone], 0);
  Button(0, 0, 0);
  InputPumpEvents();
  EXPECT_EQ(Drain(InputMapPopEvent), std::vector<int>{273 + 0x1000});
}

// Polling compares the current state with what the buffer holds, so each pump is followed by its
// own poll. Facing 1 swaps the sides: the Right key (slot 2) reports press 0x24 and release 0x34,
// the Left key (slot 4) reports press 0x22.
TEST_F(InputTest, PumpedKeyReachesAPlayersButtonsWithTheFacingSwap) {
  ASSERT_EQ(InputMapInit(), 1);
  KeyMap keys = {};
  keys.slot[kKeySlotRight] = SDLK_RIGHT;
  keys.slot[kKeySlotLeft] = SDLK_LEFT;
  InputButtonBuffer buffer = {};
  InputButtonsSetFacing(&buffer, 1);
  Key(SDLK_RIGHT, 1);
  InputPumpEvents();
  InputButtonsPoll(&buffer, &keys);
  Key(SDLK_RIGHT, 0);
  Key(SDLK_LEFT, 1);
  InputPumpEvents();
  InputButtonsPoll(&buffer, &keys);
  std::vector<int> events;
  for (int e; (e = InputButtonsPop(&buffer)) != 0;) events.push_back(e);
  EXPECT_EQ(events, (std::vector<int>{0x24, 0x34, 0x22}));  // slots in order: Right, then Left
}

TEST_F(InputTest, RebuildCountsHeldKeysWithoutQueueingThem) {
  Key(SDLK_RIGHT, 1);
  InputPumpEvents();
  ASSERT_EQ(InputMapInit(), 1);
  EXPECT_EQ(InputState[275], 1);
  EXPECT_EQ(InputMapHasEvent(), 0);
  EXPECT_EQ(InputMapInit(), 0) << "handler already installed";
  // A return of 0 does not mean nothing was installed: with the key slot free and the joystick
  // slot taken, the key handler still goes in.
  InputKeyHandler = nullptr;
  InputJoyHandler = RecordJoyChange;
  EXPECT_EQ(InputMapInit(), 0) << "joystick handler taken";
  EXPECT_EQ(InputKeyHandler, InputMapKeyChange);
}

}  // namespace
