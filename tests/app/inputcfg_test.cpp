// Input configuration: the game keys, the remap table (bad codes included) and
// the pads opened by their configured types.
#include "tests/app/cfg_fixture.h"

namespace {

// Fake joystick devices: a number of pads, each with 2 axes, 1 hat, 8 buttons.
int fakePads = 0;
int fakeOpens = 0;
unsigned char fakeHandles[kInputJoyMax];
const InputJoyDevices kFakeDevices = {
    [] { return fakePads; },
    [](int index) {
      // Counts the call and hands out the address of one byte per pad as its handle. The address
      // is non-null and differs for each index, and the fakes never read through it. The index
      // must stay below kInputJoyMax.
      ++fakeOpens;
      return reinterpret_cast<_SDL_Joystick *>(&fakeHandles[index]);
    },
    [](_SDL_Joystick *) { return 2; },
    [](_SDL_Joystick *) { return 1; },
    [](_SDL_Joystick *) { return 8; },
    [](_SDL_Joystick *) {},
    [](int) {},
};

KeyMap Filled(int none) {
  KeyMap map{};
  // Starts at 1, so slot 0 keeps the 0 from the empty initializer.
  for (int s = 1; s < kKeySlotCount; ++s) map.slot[s] = none;
  return map;
}

class InputCfgTest : public CfgTest {
 protected:
  void SetUp() override {
    CfgTest::SetUp();
    fakePads = 0;
    fakeOpens = 0;
    InputJoySetDevices(&kFakeDevices);
    InputMaps &in = Game->input;
    // 512 in a key map and 128 in a joystick map stand for a slot with nothing configured, so a
    // test sees only the slots it sets itself.
    in.p1Keys = in.p2Keys = Filled(512);
    in.p1Joy = in.p2Joy = in.p1ActiveJoy = in.p2ActiveJoy = Filled(128);
  }
};

TEST_F(InputCfgTest, GameKeys) {
  NewBlock();
  // 77 marks two slots the defaults must leave alone: slot 0 of player 1 and slot 12 of player 2.
  // The defaults fill slots 1 to 11, so both marks reappear in the expected maps.
  Game->input.p1GameKeys.slot[0] = Game->input.p2GameKeys.slot[12] = 77;
  InputCfgDefaultKeys();
  const KeyMap expect1 = {{77, 273, 275, 274, 276, ',', '.', '/', 'l', ';', '\'', 13, 0}};
  const KeyMap expect2 = {{0, 'w', 'd', 's', 'a', 'f', 'g', 'h', 'r', 't', 'y', 'u', 77}};
  for (int s = 0; s < kKeySlotCount; ++s) {
    EXPECT_EQ(Game->input.p1GameKeys.slot[s], expect1.slot[s]) << "slot " << s;
    EXPECT_EQ(Game->input.p2GameKeys.slot[s], expect2.slot[s]) << "slot " << s;
  }
}

TEST_F(InputCfgTest, RemapTable) {
  InputMaps &in = Game->input;
  in.p1Keys.slot[kKeySlotJump] = 'x';
  in.p2Keys.slot[kKeySlotJump] = 'x';         // the same key: player 2 wins
  in.p1Keys.slot[kKeySlotA] = 'k';
  // Element e goes under code 512 + e, so 'k' - 512 = -405 lands on 107, which is 'k' again. Slot
  // B's '.' then replaces the ',' that slot A's key gave.
  in.p1ActiveJoy.slot[kKeySlotB] = 'k' - 512; // joystick element: code 'k', over the keyboard
  in.p1Keys.slot[kKeySlotB] = -513;           // codes below the table
  in.p1Keys.slot[kKeySlotC] = -1024;
  in.p2Keys.slot[kKeySlotB] = 0x200 + 'q';    // a release code
  in.p2Keys.slot[kKeySlotC] = 1000;           // above the table
  in.p2Keys.slot[kKeySlotX] = 0;              // none
  in.p1ActiveJoy.slot[kKeySlotA] = 0;         // element 0 gives code 0
  in.p1ActiveJoy.slot[kKeySlotX] = 3;         // joystick 1, left
  in.p2ActiveJoy.slot[kKeySlotStart] = 127;   // the last element code
  in.p2ActiveJoy.slot[kKeySlotY] = 200;       // outside the elements
  ASSERT_EQ(InputCfgRemapKeys(), 1);
  ASSERT_NE(InputRemap, nullptr);

  // Codes not listed must hold 0, which catches a bad code that was wrapped or clamped into the
  // table. 515 is 512 + 3 and 639 is 512 + 127.
  std::vector<int> expected(kInputCodeCount, 0);
  expected['x'] = 'w';
  expected['k'] = '.';
  expected[515] = 'l';
  expected[639] = 'u';
  for (int code = 0; code < kInputCodeCount; ++code) EXPECT_EQ(InputRemap[code], expected[code]) << "code " << code;
}

TEST_F(InputCfgTest, ConfiguredKeysArriveAsGameKeys) {
  ASSERT_TRUE(InputKeyInit());
  Game->input.p1Keys.slot[kKeySlotJump] = 'i';
  Game->input.p2Keys.slot[kKeySlotStart] = 'i' + 1;
  ASSERT_EQ(InputCfgRemapKeys(), 1);
  InputKeyEvent('i', 1);
  EXPECT_EQ(InputMapPopEvent(), 273);
  InputKeyEvent('i', 0);
  EXPECT_EQ(InputMapPopEvent(), 273 + kInputCodeRelease);
  InputKeyEvent('i' + 1, 1);
  EXPECT_EQ(InputMapPopEvent(), 'u');
  InputKeyEvent(273, 1);  // a key no slot configures, even a game key
  InputKeyEvent('z', 1);
  // Popping gives 0 when nothing is queued. One pop after both presses is enough, since either of
  // them would show up here.
  EXPECT_EQ(InputMapPopEvent(), 0);
}

TEST_F(InputCfgTest, PadsOpenedByTheirTypes) {
  struct Case {
    const char *name;
    int p1On, p2On, noJoy, pads;
    // With -nojoy the configured flags survive although nothing is opened; when no joystick is
    // found they are cleared.
    int opens, p1OnAfter, p2OnAfter, layerOn;
  } cases[] = {
      {"pad 1 configured", 1, 0, 0, 1, 1, 1, 0, 1},
      {"no pad configured", 0, 0, 0, 1, 0, 0, 0, 0},
      {"-nojoy", 1, 1, 1, 2, 0, 1, 1, 0},
      {"no joystick found", 1, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InputMaps &in = Game->input;
    fakePads = c.pads;
    fakeOpens = 0;
    // Set again for each case, because a reinitialization that finds no joystick clears these
    // flags.
    in.p1JoyOn = c.p1On;
    in.p2JoyOn = c.p2On;
    Game->cmdLine.noJoy = c.noJoy;
    // Different elements for the two players, so that swapped maps would show.
    in.p1Joy.slot[kKeySlotA] = 9;
    in.p2Joy.slot[kKeySlotA] = 41;
    InputCfgReinitPads();
    EXPECT_EQ(fakeOpens, c.opens);
    EXPECT_EQ(in.p1JoyOn, c.p1OnAfter);
    EXPECT_EQ(in.p2JoyOn, c.p2OnAfter);
    EXPECT_EQ(InputJoyEnabled, c.layerOn);
    // The maps in force follow the configured use, whatever was opened.
    EXPECT_EQ(in.p1ActiveJoy.slot[kKeySlotA], c.p1On ? 9 : 128);
    EXPECT_EQ(in.p2ActiveJoy.slot[kKeySlotA], c.p2On ? 41 : 128);
    // Nothing configures this slot, so it reads 128 whether the pad is on or off.
    EXPECT_EQ(in.p2ActiveJoy.slot[kKeySlotJump], 128);
    EXPECT_NE(InputKeyHandler, nullptr) << "the input mapping runs again";
  }
}

TEST_F(InputCfgTest, PadsAreClosedBeforeTheyOpenAgain) {
  fakePads = 1;
  Game->input.p1JoyOn = 1;
  InputCfgReinitPads();
  ASSERT_EQ(InputJoyEnabled, 1);
  Game->input.p1JoyOn = 0;
  fakeOpens = 0;
  InputCfgReinitPads();
  EXPECT_EQ(InputJoyEnabled, 0) << "the last pad switched off closes the joysticks";
  EXPECT_EQ(fakeOpens, 0);
  LogResetForTests();
  const std::string log = TestReadFile(dir.File("korva.log"));
  // The closing text follows the first reinitialization directly, so the second call closes the
  // pads before it does anything else that is logged.
  EXPECT_NE(log.find("Initializing pads...OK\nReinitializing input engine...OK\nDeinitializing pads\n"),
            std::string::npos)
      << log;
}

}  // namespace
