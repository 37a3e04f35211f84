// HitDef and ReversalDef: the keys' defaults and their copies, the decoded
// letters, the version-dependent snap, the replacement of bad values with
// their warnings, and the controller run that activates the definition
// (juggle and guard distance kept, damage times the attack multiplier, one
// serial per activation).
#include <climits>

#include "tests/script/script_fixture.h"

namespace {

// One row: the controller's keys, what to prepare before the load (rules,
// versions) and after it (player fields), and what the activated
// definition must hold.
struct HitDefCase {
  // Rows use designated initializers, which must follow the order of these fields; a new field
  // placed between them forces the same order on every row that sets it.
  std::string name;
  std::string lines;
  // Gets player 1's definition after the run, not the loaded block, so it sees values after
  // evaluation, scaling and mending.
  std::function<void(const HitDef &)> check;
  std::string warning = "";  // a text the warnings must hold ("" for none)
  // Needed for what the load itself reads, such as the power rules or the character version that
  // decides how snap is parsed.
  std::function<void(SCtrlHarness &)> before = nullptr;  // before the load
  // Runs after the shared multiplier and version are set, so a row can override them.
  std::function<void(SCtrlHarness &)> setup = nullptr;   // after it
};

// Loads, prepares, runs and checks each row on a harness of its own, so no definition, variable or
// warning carries over to the next row.
void RunHitDefCases(const std::vector<HitDefCase> &cases) {
  for (const HitDefCase &c : cases) {
    SCOPED_TRACE(c.name);
    SCtrlHarness h;
    if (c.before) c.before(h);
    // Reports and moves on instead of asserting, which would leave the function and skip the
    // remaining rows.
    if (!h.Load(c.lines)) {
      ADD_FAILURE() << "does not load: " << h.s.error;
      continue;
    }
    // A multiplier of 1 leaves damage unscaled, and the current version avoids the shortened pause
    // of older characters. Both have to be set before the row's setup, which may change them.
    h.m.p1->AttackMul = 1.0f;
    h.m.chars[0].EngineVersion = kSCtrlVersion10;
    if (c.setup) c.setup(h);
    // Drops what the load and the setup may have reported, so the text checked below comes from
    // the run alone.
    h.m.ClearWarnings();
    EXPECT_EQ(h.Run(h.m.p1), 0);
    EXPECT_EQ(h.m.p1->HitDef.active, 1);
    const std::string warnings = h.m.Warnings();
    // Naming no warning is itself a check: such a row fails on any warning at all. A row with an
    // expected text accepts further warnings beside it.
    if (c.warning.empty())
      EXPECT_EQ(warnings, "");
    else
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    c.check(h.m.p1->HitDef);
  }
}

// Changes the version on the character definition, which the parse reads; use it as a before hook.
void Older(SCtrlHarness &h) { h.m.chr.def->EngineVersion = 0x0900000; }
// Changes the version on the player's character, which the run reads. It has to be a setup hook,
// since RunHitDefCases writes the same field after the load.
void OlderPlayer(SCtrlHarness &h) { h.m.chars[0].EngineVersion = 0x0900000; }

// Mixes rules of two moments: defaults, letters and copies, and the mending and scaling done when
// the controller is activated. Two rows without numbered steps of their own check the integer
// limits: 2000000000 times 4 and 2147483647 times 8 both leave the int range and must give
// INT_MAX, not a wrapped value.
TEST(SCtrlHitDef, KeysDefaultsAndRunTimeRules) {
  std::vector<HitDefCase> cases = {
      {.name = "affectteam beginning with f is friend",
       .lines = "type = HitDef\naffectteam = friendly",
       .check = [](const HitDef &d) { EXPECT_EQ(d.affectTeam, 1); }},
      {.name = "defaults of an empty definition",
       .lines = "type = HitDef",
       .check =
           [](const HitDef &d) {
             // Compare the row above, where a word beginning with f gives 1.
             EXPECT_EQ(d.affectTeam, 2);
             EXPECT_EQ(d.chainId, -1);
             EXPECT_EQ(d.hitFlag, kHitFlagDefaultSet);
             EXPECT_EQ(d.guardFlag, 0);
             EXPECT_EQ(d.priority, 4);
             EXPECT_EQ(d.sparkNo, -2);
             EXPECT_EQ(d.hitSoundGroup, -1);
             // Goes with the group of -1 above; a sound written with S gives source 0 instead, as
             // a later row shows.
             EXPECT_EQ(d.hitSoundSource, 1);
             // A marker and not a distance: without snap or distance keys no position is imposed,
             // and code using the field has to test for the marker first.
             EXPECT_EQ(d.minDistX, kHitDistNotGiven);
             EXPECT_EQ(d.airHitTime, 20);
             EXPECT_EQ(d.fallAnimType, kHitAnimBack);
             EXPECT_EQ(d.groundType, kHitHeightHigh);
             EXPECT_EQ(d.airType, kHitHeightHigh);
             // Left as the marker at activation, so readers of this field must handle the
             // not-given case themselves.
             EXPECT_EQ(d.yAccel, kNotGivenFloat);
             EXPECT_EQ(d.palFX.mul[0], 256);
             EXPECT_EQ(d.palFX.color, 256);
             EXPECT_EQ(d.envShake.freq, 60.0f);
             EXPECT_EQ(d.envShake.ampl, -4.0f);
             // Follows the vertical ground velocity, which is absent here; the forcestand rows
             // below show the other outcomes.
             EXPECT_EQ(d.forceStand, 0);
           }},
      {.name = "guard.pausetime of one value takes the shake of pausetime",
       .lines = "type = HitDef\npausetime = 8, 12\nguard.pausetime = 5",
       .check =
           [](const HitDef &d) {
             EXPECT_EQ(d.p1PauseTime, 8);
             EXPECT_EQ(d.p2ShakeTime, 12);
             // The attacker's pause comes from the guard key and the defender's shake, missing
             // there, from the 12 of pausetime.
             EXPECT_EQ(d.guardP1PauseTime, 5);
             EXPECT_EQ(d.guardP2ShakeTime, 12);
           }},
      {.name = "absent guard.pausetime copies both",
       .lines = "type = HitDef\npausetime = 8, 12",
       .check =
           [](const HitDef &d) {
             // With the whole key absent both values are copied, 8 and 12.
             EXPECT_EQ(d.guardP1PauseTime, 8);
             EXPECT_EQ(d.guardP2ShakeTime, 12);
           }},
      {.name = "a throw without hitonce hits once",
       .lines = "type = HitDef\nattr = S, NT",
       .check = [](const HitDef &d) { EXPECT_EQ(d.hitOnce, 1); }},
      {.name = "a normal attack without hitonce does not",
       .lines = "type = HitDef\nattr = S, NA",
       .check = [](const HitDef &d) { EXPECT_EQ(d.hitOnce, 0); }},
      {.name = "priority with a kind word",
       .lines = "type = HitDef\npriority = 5, Miss",
       .check =
           [](const HitDef &d) {
             // The number and the word after the comma are stored apart; the word does not change
             // the number.
             EXPECT_EQ(d.priority, 5);
             EXPECT_EQ(d.priorityKind, kHitPriorityMiss);
           }},
      {.name = "a vertical ground velocity makes the defender stand",
       .lines = "type = HitDef\nground.velocity = -4, -3",
       .check =
           [](const HitDef &d) {
             // The y value of -3 is not zero, so forceStand is switched on although the key is
             // absent. The next row shows that a given forcestand wins, even when it is 0.
             EXPECT_EQ(d.forceStand, 1);
             EXPECT_EQ(d.groundVelX, -4.0f);
             EXPECT_EQ(d.groundVelY, -3.0f);
           }},
      {.name = "unless forcestand is given, even as 0",
       .lines = "type = HitDef\nground.velocity = -4, -3\nforcestand = 0",
       .check = [](const HitDef &d) { EXPECT_EQ(d.forceStand, 0); }},
      {.name = "snap on a current character: x, y and the bind time",
       .lines = "type = HitDef\nsnap = 20, 0, 3",
       .check =
           [](const HitDef &d) {
             // One snap point is written as both the minimum and the maximum distance, which
             // leaves a single allowed position, 20 and 0. The third value becomes the bind time.
             EXPECT_EQ(d.minDistX, 20);
             EXPECT_EQ(d.minDistY, 0);
             EXPECT_EQ(d.maxDistX, 20);
             EXPECT_EQ(d.maxDistY, 0);
             EXPECT_EQ(d.p2BindTime, 3);
           }},
      {.name = "snap on an older character ignores the third value",
       .lines = "type = HitDef\nsnap = 20, 0, 3",
       .check =
           [](const HitDef &d) {
             EXPECT_EQ(d.minDistX, 20);
             EXPECT_EQ(d.maxDistX, 20);
             // The 3 is in the text but must have no effect: how many values snap takes is decided
             // by the version at load time, which is why this row uses the before hook.
             EXPECT_EQ(d.p2BindTime, 0);
           },
       .before = Older},
      {.name = "damage 1 times 0.3 stays 1",
       .lines = "type = HitDef\ndamage = 1, 1",
       .check =
           [](const HitDef &d) {
             // 1 times 0.3 is 0.3, which would round to 0; a hit that had damage keeps at least 1.
             EXPECT_EQ(d.damage, 1);
             EXPECT_EQ(d.guardDamage, 1);
           },
       .setup = [](SCtrlHarness &h) { h.m.p1->AttackMul = 0.3f; }},
      {.name = "damage 0 stays 0; 10 times 0.25 rounds to 3",
       .lines = "type = HitDef\ndamage = 10, 10\n",
       .check =
           [](const HitDef &d) {
             // 10 times 0.25 is 2.5 and rounds up to 3 instead of being cut to 2.
             EXPECT_EQ(d.damage, 3);
             EXPECT_EQ(d.guardDamage, 10) << "the guard damage is not scaled";
           },
       .setup = [](SCtrlHarness &h) { h.m.p1->AttackMul = 0.25f; }},
      {.name = "a scaled damage beyond the int range saturates",
       .lines = "type = HitDef\ndamage = 2000000000",
       .check = [](const HitDef &d) { EXPECT_EQ(d.damage, INT_MAX); },
       .setup = [](SCtrlHarness &h) { h.m.p1->AttackMul = 4.0f; }},
      {.name = "a float air.fall beyond the int range saturates",
       .lines = "type = HitDef\nair.fall = 1.0 * 2147483647 * 8",
       .check = [](const HitDef &d) { EXPECT_EQ(d.airFall, INT_MAX); }},
      {.name = "p2facing 2 is replaced",
       .lines = "type = HitDef\np2facing = 2",
       .check = [](const HitDef &d) { EXPECT_EQ(d.p2Facing, 0); },
       .warning = "Illegal p2facing parameter"},
      {.name = "a chainid equal to a nochainid clears all three",
       .lines = "type = HitDef\nchainid = 5\nnochainid = 5",
       .check =
           [](const HitDef &d) {
             // A hit cannot both require and forbid chain id 5, so the conflict resets the chain
             // id and both nochainid entries to -1. It happens silently: the row names no warning,
             // so none may appear.
             EXPECT_EQ(d.chainId, -1);
             EXPECT_EQ(d.noChainId[0], -1);
             EXPECT_EQ(d.noChainId[1], -1);
           }},
      {.name = "a negative id",
       .lines = "type = HitDef\nid = -3",
       .check = [](const HitDef &d) { EXPECT_EQ(d.id, 0); },
       .warning = "assigned negative hitID"},
      {.name = "a bind time below -1 becomes 1",
       .lines = "type = HitDef\nsnap = 0, 0, -2",
       .check = [](const HitDef &d) { EXPECT_EQ(d.p2BindTime, 1); },
       .warning = "specified illegal p2bindtime"},
      {.name = "a negative recover time becomes 4",
       .lines = "type = HitDef\nfall.recovertime = -1",
       .check = [](const HitDef &d) { EXPECT_EQ(d.fallRecoverTime, 4); },
       .warning = "specified negative recovertime"},
      {.name = "own spark, own sound and the letters",
       .lines = "type = HitDef\nsparkno = S5\nhitsound = S1, 2\nanimtype = up\nground.type = trip\nfall = 1",
       .check =
           [](const HitDef &d) {
             // The S is split off into the own flag and the 5 stays as the number. For the sound
             // the same letter clears the source, whose default is 1.
             EXPECT_EQ(d.sparkNo, 5);
             EXPECT_EQ(d.sparkNoOwn, 1);
             EXPECT_EQ(d.hitSoundGroup, 1);
             EXPECT_EQ(d.hitSoundNumber, 2);
             EXPECT_EQ(d.hitSoundSource, 0);
             // One animtype sets the air and fall types when they have no key of their own, and
             // ground.type does the same for the air type below.
             EXPECT_EQ(d.airAnimType, kHitAnimUp);
             EXPECT_EQ(d.fallAnimType, kHitAnimUp);
             EXPECT_EQ(d.airType, kHitHeightTrip);
             // A fall of 1 adds its bit to the default hit flags and does not replace them.
             EXPECT_EQ(d.hitFlag, kHitFlagDefaultSet | kHitFlagFall);
             EXPECT_EQ(d.airFall, 1) << "air.fall copies fall";
           }},
      {.name = "the palette effect and the two shakes of a hit",
       .lines = "type = HitDef\npalfx.time = 5\npalfx.add = 10, 20, 30\nenvshake.freq = 100\n"
                "fall.envshake.freq = -120\nfall.envshake.time = 7",
       .check =
           [](const HitDef &d) {
             EXPECT_EQ(d.palFX.duration, 5);
             EXPECT_EQ(d.palFX.add[2], 30);
             // The two shakes are read from separate keys, so the 100 here and the -120 of the
             // fall shake must not mix.
             EXPECT_EQ(d.envShake.freq, 100.0f);
             EXPECT_EQ(d.envShake.phase, 90.0f);
             // No envshake.time is given, and the 7 belongs to the fall shake.
             EXPECT_EQ(d.envShake.duration, 0);
             // A negative frequency is mended by dropping its sign, -120 to 120, and gives the
             // expected warning.
             EXPECT_EQ(d.fallShake.freq, 120.0f);
             EXPECT_EQ(d.fallShake.duration, 7);
           },
       .warning = "negative freq for EnvShake"},
      {.name = "a fall shake's freq leaves the hit's shake alone",
       .lines = "type = HitDef\nfall.envshake.freq = 30",
       .check =
           [](const HitDef &d) {
             // Stays at the default of 60; the prefix "fall." must keep the key from reaching this
             // shake.
             EXPECT_EQ(d.envShake.freq, 60.0f);
             EXPECT_EQ(d.fallShake.freq, 30.0f);
           }},
      {.name = "the state's juggle points and a guard.dist of -1 stay",
       .lines = "type = HitDef\nair.juggle = 5",
       .check =
           [](const HitDef &d) {
             // The 3 was in the player's definition before activation and has to survive it;
             // air.juggle is a different value and must not land here.
             EXPECT_EQ(d.juggle, 3);
             // With guard.dist left at -1 the earlier distance stays. The next row gives 20 and
             // replaces it.
             EXPECT_EQ(d.guardDist, 60);
           },
       .setup =
           [](SCtrlHarness &h) {
             // Planted on the live definition before the run, since the point is what an
             // activation keeps from the one before it.
             h.m.p1->HitDef.juggle = 3;
             h.m.p1->HitDef.guardDist = 60;
           }},
      {.name = "a guard.dist given replaces it",
       .lines = "type = HitDef\nguard.dist = 20",
       .check = [](const HitDef &d) { EXPECT_EQ(d.guardDist, 20); },
       .setup = [](SCtrlHarness &h) { h.m.p1->HitDef.guardDist = 60; }},
      {.name = "an older character's pause is one tick shorter, with its debug line",
       .lines = "type = HitDef\npausetime = 8, 12\nguard.pausetime = 6, 9",
       .check =
           [](const HitDef &d) {
             // 8 becomes 7 and, for the guarded case, 6 becomes 5. Only the attacker's pauses
             // shrink; the defender's shake stays 12.
             EXPECT_EQ(d.p1PauseTime, 7);
             EXPECT_EQ(d.guardP1PauseTime, 5);
             EXPECT_EQ(d.p2ShakeTime, 12);
           },
       .warning = ": no",
       .setup = OlderPlayer},
  };
  RunHitDefCases(cases);
}

// The product must be formed in float. 30 times 0.7f rounds to exactly 21 there, while in double
// the same factor gives about 20.9999996, which would be cut to 20.
TEST(SCtrlHitDef, PowerDefaultsTakeTheRulesInSinglePrecision) {
  // Used as a before hook, so the rules are in place for a default worked out at load as well as
  // for one worked out at the run.
  const auto rules = [](SCtrlHarness &) {
    Game->rules.attackLifeToPowerMul = 0.7f;
    Game->rules.getHitLifeToPowerMul = 0.6f;
  };
  RunHitDefCases({
      {.name = "30 x 0.7 is 21, guarded half of it",
       .lines = "type = HitDef\ndamage = 30",
       .check =
           [](const HitDef &d) {
             EXPECT_EQ(d.getPower, 21);
             // Half of 21 is 10.5, and the fraction is dropped.
             EXPECT_EQ(d.guardGetPower, 10);
             EXPECT_EQ(d.givePower, 18);
             EXPECT_EQ(d.guardGivePower, 9);
           },
       .before = rules},
      {.name = "a damage expression is scaled when the controller runs",
       .lines = "type = HitDef\ndamage = var(0)",
       .check =
           [](const HitDef &d) {
             // The damage is unknown at load and becomes 30 only through the variable set
             // afterwards; the result must equal that of the constant 30 above.
             EXPECT_EQ(d.getPower, 21);
             EXPECT_EQ(d.guardGetPower, 10);
           },
       .before = rules,
       .setup = [](SCtrlHarness &h) { h.m.p1->Var[0] = 30; }},
      {.name = "one getpower value: guarded is half of it",
       .lines = "type = HitDef\ndamage = 30\ngetpower = 41",
       .check =
           [](const HitDef &d) {
             // A given value is taken as it stands, without the rule's factor, and the guarded
             // share is still half of it: 41 gives 20.
             EXPECT_EQ(d.getPower, 41);
             EXPECT_EQ(d.guardGetPower, 20);
           },
       .before = rules},
  });
}

// Checks that a copied default follows its source expression, evaluated at the run, and not a
// number fixed at load. The copies form chains, so changing one link moves everything after it.
TEST(SCtrlHitDef, CopiedDefaultsFollowTheKeyTheyCopyWhenTheControllerRuns) {
  RunHitDefCases({
      {.name = "slide time into guard, control and air-guard control times; velocity into the corner pushes",
       .lines = "type = HitDef\nattr = S, NA\nground.slidetime = var(0) + 1\nground.velocity = -3\n"
                "air.velocity = -2, -6",
       .check =
           [](const HitDef &d) {
             // var(0) is 4, so the slide time is 5, and it passes on to the guard slide, guard
             // control and air-guard control times.
             EXPECT_EQ(d.guardSlideTime, 5);
             EXPECT_EQ(d.guardCtrlTime, 5);
             EXPECT_EQ(d.airGuardCtrlTime, 5);
             EXPECT_EQ(d.guardVel, -3.0f);
             // Each corner push is 1.3 times the guard velocity, which itself copied the ground
             // velocity of -3, giving -3.9. The expected value is written as the same float
             // product so that the exact comparison holds.
             EXPECT_EQ(d.groundCornerPushVelOff, -3.0f * 1.3f);
             EXPECT_EQ(d.airCornerPushVelOff, -3.0f * 1.3f);
             EXPECT_EQ(d.downCornerPushVelOff, -3.0f * 1.3f);
             EXPECT_EQ(d.airGuardCornerPushVelOff, -3.0f * 1.3f);
             // The down velocity copies the air velocity unchanged.
             EXPECT_EQ(d.downVelX, -2.0f);
             EXPECT_EQ(d.downVelY, -6.0f);
             // The air-guard velocity is derived from the air velocity with a factor for each
             // axis: -2 times 1.5 is -3, and -6 times 0.5 is also -3.
             EXPECT_EQ(d.airGuardVelX, -3.0f);
             EXPECT_EQ(d.airGuardVelY, -3.0f);
           },
       .setup = [](SCtrlHarness &h) { h.m.p1->Var[0] = 4; }},
      {.name = "an air attack pushes nothing off the corner; guard.ctrltime follows a given guard.slidetime",
       .lines = "type = HitDef\nattr = A, NA\nground.velocity = -3\nground.slidetime = 2\nguard.slidetime = 9",
       .check =
           [](const HitDef &d) {
             // An attr of A turns the pushes off, although the ground velocity of -3 would
             // otherwise give -3.9.
             EXPECT_EQ(d.groundCornerPushVelOff, 0.0f);
             EXPECT_EQ(d.guardCornerPushVelOff, 0.0f);
             // Takes the 9 of guard.slidetime and not the 2 of ground.slidetime, so the copy is
             // from the nearest link of the chain.
             EXPECT_EQ(d.guardCtrlTime, 9);
           }},
      // Every key compiled over a copied expression replaces it; the
      // sanitizer build's leak check sees a copy that is not freed.
      {.name = "keys given over copied expressions take their place",
       .lines = "type = HitDef\nattr = S, NA\nground.slidetime = var(0)\nground.hittime = var(0) + 1\n"
                "ground.velocity = -var(0)\nfall = var(0) > 0\nguard.slidetime = 7\nguard.hittime = 8\n"
                "guard.velocity = -9\nguard.ctrltime = 10\nairguard.ctrltime = 11\nground.cornerpush.veloff = 12\n"
                "air.cornerpush.veloff = 13\ndown.cornerpush.veloff = 14\nguard.cornerpush.veloff = 15\n"
                "airguard.cornerpush.veloff = 16\nair.fall = 0",
       .check =
           [](const HitDef &d) {
             // The source keeps its own expression, var(0) = 4. The values given below run from 7
             // to 16 without a repeat, so a key stored in the wrong field shows up.
             EXPECT_EQ(d.groundSlideTime, 4);
             EXPECT_EQ(d.guardSlideTime, 7);
             EXPECT_EQ(d.guardHitTime, 8);
             EXPECT_EQ(d.guardVel, -9.0f);
             EXPECT_EQ(d.guardCtrlTime, 10);
             EXPECT_EQ(d.airGuardCtrlTime, 11);
             EXPECT_EQ(d.groundCornerPushVelOff, 12.0f);
             EXPECT_EQ(d.airGuardCornerPushVelOff, 16.0f);
             EXPECT_EQ(d.airFall, 0);
           },
       .setup = [](SCtrlHarness &h) { h.m.p1->Var[0] = 4; }},
      // A value left out stays left out where the hit code knows the marker
      // (down.velocity keeps the defender's velocity); what is derived from it
      // is 0, never a multiple of the marker.
      {.name = "velocities left out give derived defaults of 0",
       .lines = "type = HitDef\nattr = S, NA\nground.velocity = n, -2\nair.velocity = n, n",
       .check =
           [](const HitDef &d) {
             // The source itself keeps the marker; the derived values below must test for it
             // before multiplying, or they would become huge numbers.
             EXPECT_EQ(d.groundVelX, kNotGivenFloat);
             EXPECT_EQ(d.guardVel, 0.0f);
             EXPECT_EQ(d.groundCornerPushVelOff, 0.0f);
             EXPECT_EQ(d.guardCornerPushVelOff, 0.0f);
             EXPECT_EQ(d.airGuardCornerPushVelOff, 0.0f);
             EXPECT_EQ(d.airGuardVelX, 0.0f);
             EXPECT_EQ(d.airGuardVelY, 0.0f);
             // A plain copy, so it hands on the marker and not 0.
             EXPECT_EQ(d.downVelX, kNotGivenFloat);
             EXPECT_EQ(d.downVelY, kNotGivenFloat);
           }},
      {.name = "a guard velocity given over a left-out ground velocity counts",
       .lines = "type = HitDef\nattr = S, NA\nground.velocity = n\nguard.velocity = -4\nair.velocity = -2, n",
       .check =
           [](const HitDef &d) {
             EXPECT_EQ(d.guardVel, -4.0f);
             // The push comes from the guard velocity, -4 times 1.3, and not straight from the
             // ground velocity, which is left out here.
             EXPECT_EQ(d.groundCornerPushVelOff, -4.0f * 1.3f);
             EXPECT_EQ(d.airGuardVelX, -3.0f);
             // The axes are judged separately: x is given and scaled to -3, y is left out and
             // gives 0.
             EXPECT_EQ(d.airGuardVelY, 0.0f);
           }},
  });
}

// An activation takes the counter's present value and then raises it, so a counter at 41 hands out
// 41 and 42 and ends at 43. Two runs of one controller are thus two distinct hits.
TEST(SCtrlHitDef, TwoActivationsTakeConsecutiveSerials) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = HitDef\nattr = S, NA")) << h.s.error;
  // This test does not go through RunHitDefCases, so it sets the multiplier and version itself.
  h.m.p1->AttackMul = 1.0f;
  h.m.chars[0].EngineVersion = kSCtrlVersion10;
  Game->match.hitDefSerial = 41;
  h.Run(h.m.p1);
  EXPECT_EQ(h.m.p1->HitDef.serial, 41);
  h.Run(h.m.p1);
  EXPECT_EQ(h.m.p1->HitDef.serial, 42);
  EXPECT_EQ(Game->match.hitDefSerial, 43);
}

TEST(SCtrlHitDef, ReversalDefClearsHitOnceUsedAndKeepsItsAttr) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = ReversalDef\nreversal.attr = SA, NA\npausetime = 8, 8")) << h.s.error;
  h.m.p1->AttackMul = 1.0f;
  h.m.chars[0].EngineVersion = kSCtrlVersion10;
  // Planted as already used, so the 0 after the run shows that activation makes the reversal
  // usable again.
  h.m.p1->HitDef.hitOnceUsed = 1;
  h.Run(h.m.p1);
  EXPECT_EQ(h.m.p1->HitDef.hitOnceUsed, 0);
  // The letters S and A before the comma each add a bit, joined with the bit for NA.
  EXPECT_EQ(h.m.p1->HitDef.reversalAttr, kHitAttrStand | kHitAttrAir | kHitAttrNA);
  EXPECT_EQ(h.m.p1->HitDef.p1PauseTime, 8);

  // An older character's ReversalDef keeps its pause and counts its debug lines.
  h.m.chars[0].EngineVersion = 0x0900000;
  // The version changed without a new load; clearing here leaves just the older character's lines
  // to compare.
  h.m.ClearWarnings();
  h.Run(h.m.p1);
  // Unlike an older character's HitDef, where 8 becomes 7, the reversal's pause is not shortened.
  EXPECT_EQ(h.m.p1->HitDef.p1PauseTime, 8);
  const std::string first = h.m.Warnings();
  // Warnings are not cleared between the two runs, so a second run that reported nothing would
  // leave the text equal to the first.
  h.Run(h.m.p1);
  EXPECT_NE(h.m.Warnings(), first) << "the debug line's count goes up";
}

// A specific message, where there is one, stands in front of the general "Error parsing" line. The
// ReversalDef row with a plain attr shows that this key does not stand in for the required
// reversal.attr.
TEST(SCtrlHitDef, BadKeysFailTheLoadWithTheirMessages) {
  RunSCtrlLoadFails({
      {"type = HitDef\naffectteam = x", "Invalid affectteam value\nError parsing Hitdef"},
      {"type = HitDef\npriority = 5, x", "Error parsing Hitdef"},
      {"type = HitDef\nattr = Q, NA", "Error parsing Hitdef"},
      {"type = HitDef\nanimtype = z", "Invalid animtype"},
      {"type = HitDef\nair.animtype = z", "Invalid air.animtype"},
      {"type = HitDef\nfall.animtype = z", "Invalid fall.animtype"},
      {"type = HitDef\nground.type = z", "Invalid ground.type"},
      {"type = HitDef\nair.type = z", "Invalid air.type"},
      {"type = HitDef\ndamage = 1, 2 x", "Error parsing Hitdef"},
      {"type = HitDef\npalfx.mul = 1, 2", "Error parsing Hitdef"},
      {"type = ReversalDef\nattr = S, NA", "Missing reversal.attr parameter\nError parsing Reversaldef"},
      {"type = ReversalDef\nreversal.attr = Q", "Invalid reversal.attr: Q"},
  });
}

}  // namespace
