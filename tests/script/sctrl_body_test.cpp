// Body, bounds and drawing controllers: widths from one pair or two, screen
// bounds turning camera following off, trans kinds and clamped alphas,
// compounding draw scales, the assertion flags of the player and the match,
// and the load-time texts of Trans and AssertSpecial.
#include "tests/script/script_fixture.h"

namespace {

// Runs tables of controller rows through the shared harness. For each row RunSCtrlCases builds a
// fresh match, loads the controller lines, applies the setup, runs the controller once and
// compares the text of the changed player fields exactly, then the warnings and any extra check. A
// field that ends with its old value does not show in that text, so setups first move fields off
// the value under test. The draw scales are put to 1 because a scale is multiplied into them. A
// second table holds texts that must fail to load.
void UnitScales(SCtrlHarness &h) { h.m.p1->DrawScaleX = h.m.p1->DrawScaleY = 1.0f; }

// An unlisted field is a claim too: it must not change. Offsets are multiplied by the character's
// scale, so at scale 2 the pair 3, -2 gives 6 and -4. With only y given, DrawOffsetX keeps its 9
// and stays out of the text. Alphas are clamped to 0..256, so 300 becomes 256 and -5 becomes 0;
// AlphaDst starts at 50 there because 0 to 0 would show nothing.
TEST(SCtrlBody, EachControllerChangesWhatItSays) {
  RunSCtrlCases({
      {.name = "Width with one pair sets both",
       .lines = "type = Width\nvalue = 10, 5",
       .changes = "EdgeWidthFront: 0 -> 10; EdgeWidthBack: 0 -> 5; PlayerWidthFront: 0 -> 10; PlayerWidthBack: 0 -> 5"},
      {.name = "Width with only edge",
       .lines = "type = Width\nedge = 10, 5",
       .changes = "EdgeWidthFront: 0 -> 10; EdgeWidthBack: 0 -> 5"},
      {.name = "Width player front only, value ignored",
       .lines = "type = Width\nplayer = 3\nvalue = 8, 8",
       .changes = "PlayerWidthFront: 0 -> 3"},
      {.name = "ScreenBound without movecamera stops the camera following",
       .lines = "type = ScreenBound\nvalue = 1",
       .changes = "ScreenBound: 0 -> 1; MoveCameraX: 1 -> 0; MoveCameraY: 1 -> 0",
       .setup = [](SCtrlHarness &h) { h.m.p1->MoveCameraX = h.m.p1->MoveCameraY = 1; }},
      {.name = "ScreenBound movecamera",
       .lines = "type = ScreenBound\nmovecamera = 1, 7",
       .changes = "ScreenBound: 1 -> 0; MoveCameraX: 0 -> 1; MoveCameraY: 0 -> 1",
       .setup = [](SCtrlHarness &h) { h.m.p1->ScreenBound = 1; }},
      {.name = "PlayerPush", .lines = "type = PlayerPush\nvalue = 5", .changes = "PlayerPush: 0 -> 1"},
      {.name = "SprPriority", .lines = "type = SprPriority\nvalue = -3", .changes = "SprPriority: 0 -> -3"},
      {.name = "AttackDist", .lines = "type = AttackDist\nvalue = 80", .changes = "HitDef.guardDist: 0 -> 80"},
      {.name = "Offset at scale 2",
       .lines = "type = Offset\nx = 3\ny = -2",
       .changes = "DrawOffsetX: 0 -> 6; DrawOffsetY: 0 -> -4",
       .setup = [](SCtrlHarness &h) { h.m.chars[0].Coord.scaleX = 2.0f; }},
      {.name = "Offset with only y",
       .lines = "type = Offset\ny = 4",
       .changes = "DrawOffsetY: 0 -> 4",
       .setup = [](SCtrlHarness &h) { h.m.p1->DrawOffsetX = 9.0f; }},
      {.name = "Trans add1", .lines = "type = Trans\ntrans = add1",
       .changes = "TransType: 0 -> 3; AlphaSrc: 0 -> 256; AlphaDst: 0 -> 128"},
      {.name = "Trans ADDALPHA", .lines = "type = Trans\ntrans = ADDALPHA",
       .changes = "TransType: 0 -> 3; AlphaSrc: 0 -> 256"},
      {.name = "Trans alphas clamped",
       .lines = "type = Trans\ntrans = sub\nalpha = 300, -5",
       .changes = "TransType: 0 -> 2; AlphaSrc: 0 -> 256; AlphaDst: 50 -> 0",
       .setup = [](SCtrlHarness &h) { h.m.p1->AlphaDst = 50; }},
      {.name = "Trans add1 with an alpha", .lines = "type = Trans\ntrans = add1\nalpha = 100",
       .changes = "TransType: 0 -> 3; AlphaSrc: 0 -> 100; AlphaDst: 0 -> 128"},
      {.name = "Trans default", .lines = "type = Trans\ntrans = default\nalpha = 100",
       .changes = "TransType: 0 -> -1; AlphaSrc: 0 -> 100"},
      {.name = "Trans without a trans key", .lines = "type = Trans",
       .changes = "TransType: 0 -> -1; AlphaSrc: 0 -> 256"},
      {.name = "AngleDraw without a value keeps the angle",
       .lines = "type = AngleDraw",
       .changes = "AngleDrawOn: 0 -> 1",
       .setup =
           [](SCtrlHarness &h) {
             // With both scales at 1 and no scale key, neither may appear among the changes.
             UnitScales(h);
             // A missing value that reset the angle would show here as 30 -> 0.
             h.m.p1->Angle = 30.0f;
           }},
      {.name = "AngleDraw value",
       .lines = "type = AngleDraw\nvalue = 45\nscale = 0.5",
       .changes = "Angle: 30 -> 45; AngleDrawOn: 0 -> 1; DrawScaleX: 1 -> 0.5",
       .setup =
           [](SCtrlHarness &h) {
             // One scale number acts on x alone: DrawScaleX goes from 1 to 0.5, and DrawScaleY
             // must stay at 1.
             UnitScales(h);
             // Starting from 30 tells setting from adding, which would give 75 instead of 45.
             h.m.p1->Angle = 30.0f;
           }},
      {.name = "two AngleDraw scales multiply",
       .lines = "type = AngleDraw\nscale = 2, 2",
       .changes = "AngleDrawOn: 0 -> 1; DrawScaleX: 1 -> 2; DrawScaleY: 1 -> 2",
       .setup = UnitScales,
       .check =
           [](SCtrlHarness &h) {
             // The runner has already run the controller once, taking 1 to 2. This second run
             // multiplies again, 2 * 2 = 4, where a plain assignment would stay at 2.
             h.Run(h.m.p1);
             EXPECT_EQ(h.m.p1->DrawScaleX, 4.0f);
             EXPECT_EQ(h.m.p1->DrawScaleY, 4.0f);
           }},
      {.name = "AngleSet", .lines = "type = AngleSet\nvalue = 10", .changes = "Angle: 0 -> 10"},
      {.name = "AngleAdd",
       .lines = "type = AngleAdd\nvalue = 5",
       .changes = "Angle: 10 -> 15",
       .setup = [](SCtrlHarness &h) { h.m.p1->Angle = 10.0f; }},
      {.name = "AngleMul",
       .lines = "type = AngleMul\nvalue = 2",
       .changes = "Angle: 10 -> 20",
       .setup = [](SCtrlHarness &h) { h.m.p1->Angle = 10.0f; }},
      {.name = "AssertSpecial NoWalk is the player's",
       .lines = "type = AssertSpecial\nflag = NoWalk",
       .changes = "AssertFlags: 000000000 -> 000000100",
       .check =
           [](SCtrlHarness &) {
             // The match flags are not player fields, so the compared text cannot show a stray
             // write to them.
             for (uint8_t flag : Game->match.assertFlags) EXPECT_EQ(flag, 0);
           }},
      {.name = "AssertSpecial match and player flags together",
       .lines = "type = AssertSpecial\nflag = timerfreeze\nflag2 = Invisible\nflag3 = noko",
       .changes = "AssertFlags: 000000000 -> 000000001",
       .check =
           [](SCtrlHarness &) {
             // Only Invisible may reach the player's flags; the other two names are looked up in
             // the match's own array.
             const uint8_t *f = Game->match.assertFlags;
             EXPECT_EQ(f[kMatchAssertTimerFreeze], 1);
             EXPECT_EQ(f[kMatchAssertNoKO], 1);
             // The flags are unsigned, so a sum of 2 with the two named ones at 1 proves that all
             // the others are 0.
             int set = 0;
             for (int i = 0; i < kMatchAssertFlagCount; i++) set += f[i];
             EXPECT_EQ(set, 2);
           }},
  });
}

// A row with an empty text accepts any failure; otherwise the text must occur somewhere in the
// load error. The AssertSpecial rows show that flag is required even when flag2 is valid, and that
// a bad name is quoted in the spelling it was written in.
TEST(SCtrlBody, BadKeysFailToLoadWithTheirTexts) {
  RunSCtrlLoadFails({
      {"type = Width", ""},
      {"type = Width\nvalue = 10, 5, 3", ""},
      {"type = Width\nedge = 10, 5 x", ""},
      {"type = ScreenBound\nmovecamera = 1, 1, 1", ""},
      {"type = Trans\ntrans = multiply", "Invalid trans type: multiply"},
      {"type = Trans\nalpha = 1, 2, 3", ""},
      {"type = AngleDraw\nscale = 1, 2, 3", ""},
      {"type = AttackDist", ""},
      {"type = PlayerPush", ""},
      {"type = AssertSpecial\nflag2 = nowalk", "AssertSpecial flag parameter missing"},
      {"type = AssertSpecial\nflag = nowalks", "AssertSpecial flag \"nowalks\" not valid"},
      {"type = AssertSpecial\nflag = nowalk\nflag2 = bogus", "AssertSpecial flag2 \"bogus\" not valid"},
      {"type = AssertSpecial\nflag = nowalk\nflag3 = Bogus", "AssertSpecial flag3 \"Bogus\" not valid"},
  });
}

}  // namespace
