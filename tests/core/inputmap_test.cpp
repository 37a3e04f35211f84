/*
 * Checks the steps after event pumping: configuration values become input codes, codes are matched
 * to a player's slots, and held codes become button events. No SDL events are involved; the tests
 * write InputState or the buffer's held flags directly, call the poll, turn or push function, and
 * drain the buffer. Because InputState is global, the fixture zeroes it on both sides of each
 * test. The plain input queue is tested last, on its own.
 */
#include "lib/core/core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Player 1's game keys, as the input configuration writes them.
KeyMap GameKeys() {
  // The position in the list is the slot number: 1 to 4 are up, right, down and left, 5 to 10 the
  // buttons, 11 start. The expected slots in the tests below depend on this order.
  KeyMap m = {};
  int keys[kKeySlotCount] = {0, 273, 275, 274, 276, ',', '.', '/', 'l', ';', '\'', 13, 0};
  std::memcpy(m.slot, keys, sizeof keys);
  return m;
}

std::vector<int> Drain(InputButtonBuffer *b) {
  std::vector<int> out;
  for (int e; (e = InputButtonsPop(b)) != 0;) out.push_back(e);
  return out;
}

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(InputState, 0, sizeof InputState); }
  void TearDown() override { std::memset(InputState, 0, sizeof InputState); }
  InputButtonBuffer buffer = {};
  KeyMap keys = GameKeys();
};

// Key values carry a release as 0x200 and joystick values as 0x100; both become 0x1000 in a code.
// Joystick elements also move up by 512, so 0x100 + 3 becomes 515 + 0x1000 = 4611. Key 0, with or
// without the release mark, becomes 640, whereas joystick value 0 stays 0.
TEST(InputConfig, ValuesConvertToCodes) {
  struct Case {
    int (*convert)(int);
    int value, want;
  } cases[] = {
      {InputKeyCfgToCode, 512, 640},          {InputKeyCfgToCode, 0, 640},
      {InputKeyCfgToCode, 0x200 + 13, 13 + 0x1000}, {InputKeyCfgToCode, 273, 273},
      {InputJoyCfgToCode, 128, 640},          {InputJoyCfgToCode, 0, 0},
      {InputJoyCfgToCode, 3, 515},            {InputJoyCfgToCode, 0x100 + 3, 515 + 0x1000},
  };
  for (const Case &c : cases) EXPECT_EQ(c.convert(c.value), c.want) << c.value;
}

TEST(InputConfig, CodesFindTheirSlotAndPlayer) {
  KeyMap p1 = GameKeys();
  KeyMap p2 = {};
  int p2keys[kKeySlotCount] = {0, 'w', 'd', 's', 'a', 'f', 'g', 'h', 'r', 't', 'y', 'u', 0};
  std::memcpy(p2.slot, p2keys, sizeof p2keys);

  // The result is the slot number, plus 0x10 for a release code, or 0 when no slot has the key.
  EXPECT_EQ(InputConfigButtonOfCode(&p1, ',' + 0x1000), 5 + 0x10);
  EXPECT_EQ(InputConfigButtonOfCode(&p1, 275), 2);
  EXPECT_EQ(InputConfigButtonOfCode(&p1, 'q'), 0);
  EXPECT_EQ(InputConfigIsButtonCode(&p1, '\''), 1);
  EXPECT_EQ(InputConfigIsButtonCode(&p1, 13), 0);
  EXPECT_EQ(InputConfigIsButtonOrStart(&p1, 13), 1);
  EXPECT_EQ(InputConfigIsButtonOrStart(&p1, 273), 0);

  int player = -1;
  // This lookup returns a bit, not a slot number: slot 6 gives 1 << 5 = 0x20 and slot 11 gives 1
  // << 10 = 0x400. On a miss it still writes player 0, so check the result before using the
  // player.
  EXPECT_EQ(InputFindPlayerButton(&p1, &p2, 'g', &player), 0x20);
  EXPECT_EQ(player, 1);
  EXPECT_EQ(InputFindPlayerButton(&p1, &p2, 13, &player), 0x400);
  EXPECT_EQ(player, 0);
  player = -1;
  EXPECT_EQ(InputFindPlayerButton(&p1, &p2, 'q', &player), 0);
  EXPECT_EQ(player, 0);
}

// An event is 0x20 plus the slot for a press and 0x30 plus the slot for a release. Facing 1
// reports Right (2) as Left (4), hence 0x24 and 0x34.
TEST_F(ButtonsTest, PollPushesChangesWithTheFacingSwap) {
  struct Case {
    int facing;
    int wantPress, wantRelease;
  } cases[] = {{0, 0x22, 0x32}, {1, 0x24, 0x34}};
  for (const Case &c : cases) {
    buffer = {};
    buffer.facing = c.facing;
    InputState[275] = 1;  // Right
    InputButtonsPoll(&buffer, &keys);
    InputButtonsPoll(&buffer, &keys);  // no change, no event
    InputState[275] = 0;
    InputButtonsPoll(&buffer, &keys);
    EXPECT_EQ(Drain(&buffer), (std::vector<int>{c.wantPress, c.wantRelease})) << c.facing;
  }
}

// Slots hold configuration values, so the converted code must be checked before it indexes
// InputState: 0x200 + 13 turns into 13 + 0x1000 = 4109.
TEST_F(ButtonsTest, PollReadsOnlyCodesInsideTheTable) {
  keys.slot[5] = 0x200 + 13;  // a release value: its code is past the table
  keys.slot[6] = 0x7fff;
  InputButtonsPoll(&buffer, &keys);
  EXPECT_EQ(Drain(&buffer), std::vector<int>{});
}

// The held flags use the slot as reported, after the facing swap. A turn therefore releases the
// held side and presses the opposite one, whichever way the turn goes, and a turn to the same
// facing does nothing.
TEST_F(ButtonsTest, TurningRelabelsAHeldDirection) {
  struct Case {
    int heldSlot, from, to;
    std::vector<int> want;
  } cases[] = {
      {kKeySlotRight, 0, 1, {0x32, 0x24}},
      {kKeySlotLeft, 0, 1, {0x34, 0x22}},
      {kKeySlotLeft, 1, 0, {0x34, 0x22}},
      {kKeySlotRight, 1, 0, {0x32, 0x24}},
      {kKeySlotRight, 1, 1, {}},
  };
  for (const Case &c : cases) {
    buffer = {};
    buffer.facing = c.from;
    buffer.held[c.heldSlot] = 1;
    InputButtonsSetFacing(&buffer, c.to);
    EXPECT_EQ(buffer.facing, c.to);
    EXPECT_EQ(Drain(&buffer), c.want) << c.heldSlot << " " << c.from;
  }
  // Both held, or a disabled buffer: only the flag changes.
  buffer = {};
  // With both sides held, swapping them would leave the same two held, so no events are needed.
  buffer.held[2] = buffer.held[4] = 1;
  InputButtonsSetFacing(&buffer, 1);
  EXPECT_EQ(Drain(&buffer), std::vector<int>{});
  buffer = {};
  buffer.held[2] = 1;
  buffer.disabled = 1;
  InputButtonsSetFacing(&buffer, 1);
  EXPECT_EQ(buffer.facing, 1);
  EXPECT_EQ(Drain(&buffer), std::vector<int>{});
}

// The turn moves the hold from slot 2 to slot 4, so the later poll must see the key as already
// held and its release must come out as 0x34. Otherwise a direction would stay stuck.
TEST_F(ButtonsTest, HeldRightThroughATurnThenLetGo) {
  InputState[275] = 1;
  InputButtonsPoll(&buffer, &keys);
  InputButtonsSetFacing(&buffer, 1);
  InputButtonsPoll(&buffer, &keys);  // the key is still down: nothing new
  InputState[275] = 0;
  InputButtonsPoll(&buffer, &keys);
  EXPECT_EQ(Drain(&buffer), (std::vector<int>{0x22, 0x32, 0x24, 0x34}));
  EXPECT_EQ(buffer.held[2] + buffer.held[4], 0);
}

TEST_F(ButtonsTest, RingKeepsTheLast29AndIgnoresBadSlots) {
  // Thirty pushes into room for 29 lose the first, slot 1. The oldest left is 2 and the newest 1 +
  // 29 % 12 = 6. Slots come round again without a release between them, and Push still queues
  // them.
  for (int i = 0; i < 30; i++) InputButtonsPush(&buffer, 1 + i % 12);
  std::vector<int> got = Drain(&buffer);
  ASSERT_EQ(got.size(), 29u);
  EXPECT_EQ(got.front(), 2);
  EXPECT_EQ(got.back(), 1 + 29 % 12);
  EXPECT_EQ(InputButtonsPop(&buffer), 0);

  buffer = {};
  // Valid slots are 1 to 12 in the low four bits; 0x10 is a release of slot 0 and 0x2F a press of
  // slot 15.
  for (int bad : {0, 0x10, 13, 14, 0x2F}) InputButtonsPush(&buffer, bad);
  EXPECT_EQ(buffer.readIndex, 0);
  EXPECT_EQ(buffer.writeIndex, 0);
  buffer.disabled = 1;
  InputButtonsPush(&buffer, 5);
  EXPECT_EQ(buffer.held[5], 0);
  EXPECT_EQ(InputButtonsPop(&buffer), 0);
  buffer.disabled = 0;
  InputButtonsPush(&buffer, 5);
  EXPECT_EQ(buffer.held[5], 1);
  // Clearing the held flags leaves queued events alone, so the 5 can still be popped.
  InputButtonsClearHeld(&buffer);
  EXPECT_EQ(buffer.held[5], 0);
  EXPECT_EQ(InputButtonsPop(&buffer), 5);
}

TEST(InputQueueTest, FullQueueDropsTheOldest) {
  InputQueue q;
  // A queue made with size 4 holds three codes, so after five pushes 3, 4 and 5 remain.
  ASSERT_EQ(InputQueueInit(&q, 4), 1);
  for (int code = 1; code <= 5; code++) InputQueuePush(&q, code);
  EXPECT_EQ(InputQueuePop(&q), 3);
  EXPECT_EQ(InputQueuePop(&q), 4);
  EXPECT_EQ(InputQueuePop(&q), 5);
  EXPECT_EQ(InputQueuePop(&q), 0);
  InputQueueFree(&q);
  EXPECT_EQ(q.buffer, nullptr);
  InputQueuePush(&q, 1);  // a freed queue takes nothing
  EXPECT_EQ(InputQueueHasEvent(&q), 0);
}

}  // namespace
