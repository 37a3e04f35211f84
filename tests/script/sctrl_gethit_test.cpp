// Get-hit controllers: the hit-by masks and their slots, the fall values,
// velocities from the last hit, fall damage taken once, and hits added to
// the player's counters.
#include "tests/script/script_fixture.h"

namespace {

// Runs the get-hit controllers on player 1 through the table runner, which compares exactly the
// fields each one changes, and then checks texts that must not load. The setups write the state a
// received hit would have left: masks, fall velocities, damage and contact. Both masks are opened
// to all 12 bits, 4095, so that a cleared bit shows in the result.
void FreeMasks(SCtrlHarness &h) { h.m.p1->GetHit.HitBy = h.m.p1->GetHit.NotHitBy = kHitAttrAll; }

// Marks both fall velocities as not given, the value that shows as -3.40282e+38 in the changes.
void NoFallVelocity(SCtrlHarness &h) { h.m.p1->GetHit.FallXVel = h.m.p1->GetHit.FallYVel = kNotGivenFloat; }

TEST(SCtrlGetHit, EachControllerChangesWhatItSays) {
  // The field is chosen by the slot, not by the controller: value writes HitBy and value2 writes
  // NotHitBy. NotHitBy stores the complement, so SCA with NA, bits 7 + 8 = 15, gives 4095 - 15 =
  // 4080.
  RunSCtrlCases({
      {.name = "HitBy puts the bits into slot 1",
       .lines = "type = HitBy\nvalue = SCA, NA, SA, HA\ntime = 10",
       .changes = "HitBy: 4095 -> 63; HitByTime: 0 -> 10",
       .setup = FreeMasks},
      {.name = "NotHitBy value2 puts the complement into slot 2 for 1 tick",
       .lines = "type = NotHitBy\nvalue2 = SCA, NA",
       .changes = "NotHitBy: 4095 -> 4080; NotHitByTime: 0 -> 1",
       .setup = FreeMasks},
      {.name = "NotHitBy value goes to slot 1",
       .lines = "type = NotHitBy\nvalue = SC\ntime = 3",
       .changes = "HitBy: 4095 -> 4092; HitByTime: 0 -> 3",
       .setup = FreeMasks},
      {.name = "HitFallSet -1 leaves fall, sets the velocities",
       .lines = "type = HitFallSet\nvalue = -1\nvelocity = 3, -5",
       .changes = "FallXVel: -3.40282e+38 -> 3; FallYVel: -3.40282e+38 -> -5",
       .setup =
           [](SCtrlHarness &h) {
             NoFallVelocity(h);
             // Fall starts at 1, so a value of -1 that was stored or cleared it would show.
             h.m.p1->GetHit.Fall = 1;
           }},
      {.name = "HitFallSet value only",
       .lines = "type = HitFallSet\nvalue = 1",
       .changes = "Fall: 0 -> 1",
       .setup = NoFallVelocity},
      {.name = "HitVelSet x",
       .lines = "type = HitVelSet\nx = 1",
       .changes = "VelX: 0 -> 0.5",
       .setup =
           [](SCtrlHarness &h) {
             // The velocity is the sum 2 + -1.5 = 0.5 and keeps its sign although the player faces
             // left. The y pair adds up to 4, but without a y key VelY must stay 0.
             GetHit &g = h.m.p1->GetHit;
             g.XVelAdd = 2;
             g.XVel = -1.5f;
             g.YVelAdd = 1;
             g.YVel = 3.0f;
             h.m.p1->Facing = -1;
           }},
      {.name = "HitFallDamage is taken once",
       .lines = "type = HitFallDamage",
       .changes = "Life: 1000 -> 930; FallDamage: 70 -> 0",
       .setup = [](SCtrlHarness &h) { h.m.p1->GetHit.FallDamage = 70; },
       .check =
           [](SCtrlHarness &h) {
             // The first run took 70 and cleared FallDamage, so a repeat takes nothing.
             h.Run(h.m.p1);
             EXPECT_EQ(h.m.p1->Life, 930);
           }},
      {.name = "HitFallVel without fall velocities",
       .lines = "type = HitFallVel",
       .changes = "",
       .setup =
           [](SCtrlHarness &h) {
             NoFallVelocity(h);
             // A nonzero speed shows that the not-given mark is skipped and not written.
             h.m.p1->VelX = 2.0f;
           }},
      {.name = "HitFallVel x is facing-relative",
       .lines = "type = HitFallVel",
       .changes = "VelX: 0 -> -4; VelY: 0 -> -6",
       .setup =
           [](SCtrlHarness &h) {
             h.m.p1->GetHit.FallXVel = 4.0f;
             h.m.p1->GetHit.FallYVel = -6.0f;
             // Facing left turns the x of 4 into -4; y stays at -6.
             h.m.p1->Facing = -1;
           }},
      {.name = "HitAdd",
       .lines = "type = HitAdd\nvalue = 2",
       .changes = "ComboHits: 1 -> 3; HitCount: 0 -> 2; UniqHitCount: 0 -> 2",
       .setup = [](SCtrlHarness &h) { h.m.p1->ComboHits = 1; }},
      {.name = "MoveHitReset leaves the contact time",
       .lines = "type = MoveHitReset",
       .changes = "MoveContact: 2 -> 0",
       .setup =
           [](SCtrlHarness &h) {
             h.m.p1->MoveContact = 2;
             // The time must stay at 4, so it is absent from the changes.
             h.m.p1->MoveContactTime = 4;
           }},
  });
}

TEST(SCtrlGetHit, BadKeysFailToLoad) {
  {
    // The block ends this match before the table below creates its own.
    SCtrlHarness h;
    // The whole text is compared: it opens with a line break because no message precedes the
    // places.
    EXPECT_EQ(h.LoadError("type = HitBy\ntime = 5"), "\nError parsing [State 0, 1]\nError in [Statedef 0]")
        << "neither value nor value2: no message of its own";
  }
  RunSCtrlLoadFails({
      {"type = NotHitBy\nvalue = X, NA", ""},
      {"type = HitBy\nvalue = SCA\ntime = 1.5", ""},
      {"type = HitAdd", ""},
      {"type = HitFallSet\nvelocity = 1, 2, 3", ""},
      {"type = HitVelSet\nx = (", ""},
  });
}

}  // namespace
