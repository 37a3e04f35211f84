// Life, power, position and velocity controllers: the life-add rule, power
// reaching the side's power holder, positions relative to the camera,
// facing-relative velocities, the multipliers against the character's
// constants, and gravity on the player's own scale in a custom state.
#include <map>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// Sets both axes of player 1's character, whose coordinate scale multiplies script distances and
// speeds: at scale 2 a written y of -20 becomes -40. The scale sits on the character rather than
// on the player.
void Scale(SCtrlHarness &h, float scale) { h.m.chars[0].Coord.scaleX = h.m.chars[0].Coord.scaleY = scale; }

// Each row runs one controller on player 1 and names the fields that differ afterwards, so a stray
// write fails a row as surely as a wrong value. Unless a setup says otherwise the player starts
// with Life 1000 and DefenceMul 0, which is why the scaled LifeAdd rows set the multiplier first.
TEST(SCtrlLifePos, EachControllerChangesWhatItSays) {
  // Damage is multiplied by DefenceMul: -50 * 0.5 = -25 gives 975, while -1 * 0.1 still costs a
  // whole point. The most negative value is written as a subtraction because 2147483648 does not
  // fit a 32-bit int. PowerAdd's 10 + 2147483647 would wrap in 32 bits, so it must end at the
  // maximum of 3000. The multipliers take the constants as percentages: 1 * 120 / 100 = 1.2 for
  // attack, and 100 / 50 = 2 for defence.
  RunSCtrlCases({
      {.name = "LifeSet clamps to the life maximum",
       .lines = "type = LifeSet\nvalue = 5000",
       .changes = "Life: 100 -> 1000",
       .setup = [](SCtrlHarness &h) { h.m.p1->Life = 100; }},
      {.name = "LifeAdd -50 at defence multiplier 1",
       .lines = "type = LifeAdd\nvalue = -50",
       .changes = "Life: 1000 -> 950",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 1.0f; }},
      {.name = "LifeAdd damage scaled by the defence multiplier",
       .lines = "type = LifeAdd\nvalue = -50",
       .changes = "Life: 1000 -> 975",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 0.5f; }},
      {.name = "LifeAdd absolute is not scaled",
       .lines = "type = LifeAdd\nvalue = -50\nabsolute = 1",
       .changes = "Life: 1000 -> 950",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 0.5f; }},
      {.name = "LifeAdd takes at least one point",
       .lines = "type = LifeAdd\nvalue = -1",
       .changes = "Life: 1000 -> 999",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 0.1f; }},
      {.name = "LifeAdd kill = 0 stops at 1",
       .lines = "type = LifeAdd\nvalue = -5000\nkill = 0",
       .changes = "Life: 1000 -> 1",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 1.0f; }},
      {.name = "LifeAdd with kill takes the last point",
       .lines = "type = LifeAdd\nvalue = -5000",
       .changes = "Life: 1000 -> 0",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 1.0f; }},
      {.name = "LifeAdd of the most negative value",
       .lines = "type = LifeAdd\nvalue = -2147483647 - 1\nkill = 0",
       .changes = "Life: 1000 -> 1",
       .setup = [](SCtrlHarness &h) { h.m.p1->DefenceMul = 1.0f; }},
      {.name = "PowerSet clamps to the maximum",
       .lines = "type = PowerSet\nvalue = 9999",
       .changes = "Power: 0 -> 3000"},
      {.name = "PowerAdd does not overflow",
       .lines = "type = PowerAdd\nvalue = 2147483647",
       .changes = "Power: 10 -> 3000",
       .setup = [](SCtrlHarness &h) { h.m.p1->Power = 10; }},
      {.name = "AttackMulSet 1 at data.attack 120",
       .lines = "type = AttackMulSet\nvalue = 1",
       .changes = "AttackMul: 0 -> 1.2",
       .setup = [](SCtrlHarness &h) { h.m.p1->Const[kConstDataAttack].i = 120; }},
      {.name = "DefenceMulSet 1 at data.defence 50",
       .lines = "type = DefenceMulSet\nvalue = 1",
       .changes = "DefenceMul: 0 -> 2",
       .setup = [](SCtrlHarness &h) { h.m.p1->Const[kConstDataDefence].i = 50; }},
      {.name = "PosSet x = 0 is the camera's x",
       .lines = "type = PosSet\nx = 0",
       .changes = "PosX: 10 -> 40",
       .setup =
           [](SCtrlHarness &h) {
             // Starts away from both 0 and the camera, so the result tells the readings apart: 0 +
             // 40 = 40, where an absolute x would give 0.
             h.m.p1->PosX = 10.0f;
             Game->runtime.camera.x = 40.0f;
           }},
      {.name = "PosSet with only y leaves x",
       .lines = "type = PosSet\ny = -20",
       .changes = "PosY: 0 -> -40",
       .setup =
           [](SCtrlHarness &h) {
             Scale(h, 2.0f);
             // Player and camera x differ, so an omitted x treated as x = 0 would show up as an
             // unexpected PosX change.
             h.m.p1->PosX = 10.0f;
             Game->runtime.camera.x = 40.0f;
           }},
      {.name = "PosAdd x is facing-relative",
       .lines = "type = PosAdd\nx = 5\ny = 2",
       .changes = "PosX: 0 -> -5; PosY: 0 -> 2",
       .setup = [](SCtrlHarness &h) { h.m.p1->Facing = -1; }},
      {.name = "VelSet x = 3 facing left at scale 2",
       .lines = "type = VelSet\nx = 3",
       .changes = "VelX: 0 -> -6",
       .setup =
           [](SCtrlHarness &h) {
             // Scale and facing both apply to the written speed: 3 * 2 * -1 = -6.
             Scale(h, 2.0f);
             h.m.p1->Facing = -1;
           }},
      {.name = "VelAdd",
       .lines = "type = VelAdd\nx = 1\ny = -1",
       .changes = "VelX: 2 -> 1; VelY: 0 -> -1",
       .setup =
           [](SCtrlHarness &h) {
             // Only x turns with the facing: 2 + 1 * -1 = 1, while y goes from 0 to -1 as written.
             h.m.p1->Facing = -1;
             h.m.p1->VelX = 2.0f;
           }},
      {.name = "VelMul x = -1 reverses whatever the facing",
       .lines = "type = VelMul\nx = -1\ny = 0.5",
       .changes = "VelX: 4 -> -4; VelY: 6 -> 3",
       .setup =
           [](SCtrlHarness &h) {
             // Neither scale nor facing may enter a multiplication: 4 * -1 = -4 and 6 * 0.5 = 3.
             // Applying the scale would give -8, and applying the facing would leave x at 4.
             Scale(h, 2.0f);
             h.m.p1->Facing = -1;
             h.m.p1->VelX = 4.0f;
             h.m.p1->VelY = 6.0f;
           }},
      {.name = "PosSet with only z", .lines = "type = PosSet\nz = 5", .changes = ""},
      {.name = "VelMul with only z", .lines = "type = VelMul\nz = 5", .changes = ""},
      {.name = "every slot is evaluated, even an unused one",
       .lines = "type = VelSet\nz = var(2) := 7",
       .changes = "var(2): 0 -> 7"},
      {.name = "PosFreeze defaults to 1", .lines = "type = PosFreeze", .changes = "PosFreeze: 0 -> 1"},
      {.name = "PosFreeze 0",
       .lines = "type = PosFreeze\nvalue = 0",
       .changes = "PosFreeze: 1 -> 0",
       .setup = [](SCtrlHarness &h) { h.m.p1->PosFreeze = 1; }},
  });
}

// Setup for a player in player 2's states: player 1's character has scale 2,
// player 2's scale 1; yaccel 0.5.
void InBetasStates(SCtrlHarness &h) {
  Scale(h, 2.0f);
  // Gravity on the player's own scale adds 0.5 * 2 = 1 per run; on player 2's scale it would add
  // only 0.5.
  h.m.p1->Const[kConstMoveYAccel].f = 0.5f;
  // The owner number makes this a custom state, while the state table remains the one belonging to
  // the harness.
  h.m.p1->Owner.ownerNo = 2;
  h.m.p1->Owner.states = h.s.table;
}

// The two rows share one setup and must pick different scales: Gravity gives 0.5 * 2 = 1 from
// player 1's character, VelSet gives 3 * 1 = 3 from player 2's. With the scales swapped the
// results would be 0.5 and 6.
TEST(SCtrlLifePos, GravityUsesTheOwnScaleInACustomStateWhereVelocitiesUseTheOwners) {
  RunSCtrlCases({
      {.name = "Gravity", .lines = "type = Gravity", .changes = "VelY: 0 -> 1", .setup = InBetasStates},
      {.name = "VelSet", .lines = "type = VelSet\ny = 3", .changes = "VelY: 0 -> 3", .setup = InBetasStates},
  });
}

TEST(SCtrlLifePos, PowerGoesToTheSidesPowerHolderWhoeverRunsIt) {
  // Neither runner is player 1, yet player 1's Power is the one that must move.
  for (int runner : {3, 5}) {
    SCOPED_TRACE(runner);
    SCtrlHarness h;
    Player *p = HarnessPlayer(h, runner);
    ASSERT_TRUE(h.Load("type = PowerAdd\nvalue = 500")) << h.s.error;
    // A start other than 0 tells adding from setting: 100 + 500 = 600.
    h.m.p1->Power = 100;
    // Changes also runs the controller. The empty result says that the runner's own fields, Power
    // included, stayed as they were.
    EXPECT_EQ(h.Changes(p), "");
    EXPECT_EQ(h.m.p1->Power, 600);
    // The second load reuses the harness, so PowerSet meets a Power of 600 and must replace it:
    // 50, not 650.
    ASSERT_TRUE(h.Load("type = PowerSet\nvalue = 50")) << h.s.error;
    h.Run(p);
    EXPECT_EQ(h.m.p1->Power, 50);
    EXPECT_EQ(p->Power, 0);
  }
}

// The rows cover a missing required value, a broken expression and a value of the wrong kind.
// PosFreeze loads without any value, but a written one may not be the fraction 0.5.
TEST(SCtrlLifePos, RequiredValuesAndBadKeysFailToLoad) {
  RunSCtrlLoadFails({
      {"type = LifeSet", ""},
      {"type = LifeAdd\nkill = 0", ""},
      {"type = PowerAdd", ""},
      {"type = AttackMulSet", ""},
      {"type = DefenceMulSet\nvalue = (", ""},
      {"type = PosSet\nx = 1 +", ""},
      {"type = PosFreeze\nvalue = 0.5", ""},
  });
}

}  // namespace

namespace {

// The families of this engine's life, motion, body and get-hit controllers:
// every keyword they register is served by their row, and each loads from its
// smallest text.
TEST(SCtrlFamilies, LifeBodyAndGetHitRowsServeTheirKeywordsAndLoadTheirSmallestText) {
  // Lists the smallest keys for keywords that cannot load from their type line alone. A handler
  // with a required key needs an entry here, spelled like its keyword; one that is absent from the
  // map must load without keys.
  const std::map<std::string, std::string> required = {
      {"lifeset", "value = 1"},    {"lifeadd", "value = 1"},       {"powerset", "value = 1"},
      {"poweradd", "value = 1"},   {"attackmulset", "value = 1"},  {"defencemulset", "value = 1"},
      {"width", "value = 1"},      {"attackdist", "value = 1"},    {"playerpush", "value = 1"},
      {"assertspecial", "flag = nowalk"}, {"hitby", "value = SCA"}, {"nothitby", "value = SCA"},
      {"hitadd", "value = 1"},
  };
  for (const SCtrlFamily *family : {&SCtrlLifePosFamily, &SCtrlBodyFamily, &SCtrlGetHitFamily}) {
    for (int i = 0; i < family->count; i++) {
      const SCtrlHandler &handler = family->handlers[i];
      SCOPED_TRACE(handler.keyword);
      // Looks the keyword up the other way round. The address comparison below fails if a
      // different handler, even one with identical contents, serves the keyword.
      const SCtrlTypeRow *row = SCtrlFindRow(handler.keyword);
      // Stops the whole test here, because the next lines read through row.
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->handler, &handler);
      EXPECT_NE(handler.apply, nullptr);
      SCtrlHarness h;
      auto it = required.find(handler.keyword);
      const std::string keys = it == required.end() ? "" : it->second;
      EXPECT_TRUE(h.Load(std::string("type = ") + handler.keyword + "\n" + keys)) << h.s.error;
      // Must be read before the second load below, which reuses this harness.
      EXPECT_EQ(h.s.Ctrl(0, 0)->Type, row->type);
      if (!keys.empty()) {
        // The converse check keeps the map honest: an entry whose keys are not really required
        // makes this load succeed and the test fail.
        EXPECT_FALSE(h.Load(std::string("type = ") + handler.keyword)) << "required keys";
      }
    }
  }
}

}  // namespace

namespace {

// A jump of the fixture character: state 0 walks and counts hits, state 40
// rises and falls under gravity, takes damage once and lands by PosSet,
// back to state 0. var(0) life, var(1) hits, var(2) the vertical velocity
// (whole units), var(3) the landings.
const char kJumpStates[] =
    "[Statedef 0]\n"
    "[State 0, walk]\ntype = PosAdd\ntrigger1 = 1\nx = 2\n"
    "[State 0, hits]\ntype = HitAdd\ntrigger1 = time % 10 = 0\nvalue = 1\n"
    "[State 0, count]\ntype = VarSet\ntrigger1 = 1\nv = 1\nvalue = hitcount\n"
    "[State 0, jump]\ntype = ChangeState\ntrigger1 = time >= 25\nvalue = 40\n"
    "[Statedef 40]\n"
    "[State 40, up]\ntype = VelSet\ntrigger1 = time = 0\nx = 1.5\ny = -6\n"
    "[State 40, fall]\ntype = Gravity\ntrigger1 = time > 0\n"
    "[State 40, move]\ntype = PosAdd\ntrigger1 = 1\nx = vel x\ny = vel y\n"
    "[State 40, hurt]\ntype = LifeAdd\ntrigger1 = time = 5\nvalue = -30\n"
    "[State 40, life]\ntype = VarSet\ntrigger1 = 1\nv = 0\nvalue = life\n"
    "[State 40, speed]\ntype = VarSet\ntrigger1 = 1\nv = 2\nvalue = floor(vel y)\n"
    "[State 40, land]\ntype = PosSet\ntrigger1 = time > 0 && pos y >= 0\ny = 0\n"
    "[State 40, landed]\ntype = VarAdd\ntrigger1 = time > 0 && pos y >= 0\nvar(3) = 1\n"
    "[State 40, back]\ntype = ChangeState\ntrigger1 = time > 0 && pos y >= 0\nvalue = 0\n";

// The controllers' order shapes the trace: gravity acts before the move, and damage comes before
// life is copied to var(0). After n ticks of state 40, y is (n + 1) * (n / 4 - 6), which returns
// to 0 at n = 24. Landing sets y to 0, so the two controllers after it still see pos y >= 0 and
// run in the same tick.
TEST(SCtrlTrace, FixtureCharacterJumpsFor300Ticks) {
  SCtrlHarness h;
  ASSERT_TRUE(h.LoadStates(kJumpStates)) << h.s.error;
  Player *p = h.m.p1;
  // Lets the -30 at time 5 of each jump count in full.
  p->DefenceMul = 1.0f;
  // Gravity takes its step from this constant; against the take-off speed of -6 it decides when
  // the jump ends, and so the landing count.
  p->Const[kConstMoveYAccel].f = 0.5f;
  ExpectGolden("sctrl_jump.trace", RunTrace(p, 300));
  // Holds whatever the golden file contains. With 25 ticks of walking and 24 in the air a cycle
  // takes 49 ticks, so the sixth landing falls at 294 and a seventh would need 343.
  EXPECT_EQ(p->Var[3], 6) << "one landing per jump";
}

}  // namespace
