// The sides of a match: loading a line-up into players, the shared power
// gauge, the variables kept across a reload, unloading, the failures, the
// references dropped when a player leaves and the choice of the next line-up.
#include <cstring>

#include "game/script/script.h"
#include "tests/players/players_fixture.h"

namespace {

// A character whose Var from 10 and FVar from 5 persist.
CharFixture PersistingFixture() {
  CharFixture f = CharFixtureMake();
  // The two indexes differ, 10 and 5, so code that used one of them for both kinds of variable
  // would be caught.
  CharFixtureSetKey(f.cns, "Data", "IntPersistIndex", "10");
  CharFixtureSetKey(f.cns, "Data", "FloatPersistIndex", "5");
  return f;
}

TEST(PlayerSide, LoadingASideMakesEveryMemberWithItsSetUp) {
  MatchScope scope;
  const int tester = scope.AddCharacter(CharFixtureMake());
  // Member writes the whole entry anew, so the palette, input side and computer flag have to be
  // set through the returned reference afterwards.
  scope.Member(0, 0, 0, 1, tester).palette = 2;
  TeamMember &second = scope.Member(0, 0, 1, 3, tester);
  // Input side 1 on a member of side 0 shows that the keys follow this field and not the side the
  // member plays for.
  second.inputSide = 1;
  second.aiControlled = 1;
  PlayerLoadSide(0);

  Player *p1 = scope.P(1), *p3 = scope.P(3);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(Game->players.defs[1], Game->charList.roster[tester].def);
  // Both members name the same roster entry: the character is held once in the cache and counted
  // once for each player made from it.
  EXPECT_EQ(Game->charList.roster[tester].useCount, 2) << "one use per member";
  for (Player *p : {p1, p3}) {
    // Side counts from 0 and TeamSide from 1, so side 0 is team side 1.
    EXPECT_EQ(p->Side, 0);
    EXPECT_EQ(p->TeamSide, 1);
    EXPECT_EQ(p->LineupIndex, 0);
    EXPECT_EQ(p->Active, 1);
  }
  EXPECT_EQ(p1->PlayerNo, 1);
  EXPECT_EQ(p3->PlayerNo, 3);
  EXPECT_EQ(p3->MemberIndex, 1);
  EXPECT_EQ(p1->KeyMap, &Game->input.p1GameKeys);
  EXPECT_EQ(p3->KeyMap, &Game->input.p2GameKeys);
  EXPECT_EQ(p1->AI.AIControlled, 0);
  EXPECT_EQ(p3->AI.AIControlled, 1);
  EXPECT_EQ(p1->PalNo, 2);
  // One bit marks player 3 in the palette's owner set: the value 4 in word 1. Or-ing the other
  // four words together checks at once that no further bit is set.
  EXPECT_EQ(p3->PalOwner.words[1], 4u);
  EXPECT_EQ(p3->PalOwner.words[0] | p3->PalOwner.words[2] | p3->PalOwner.words[3] | p3->PalOwner.words[4], 0u);
  // Players 1 and 3 are active with slot 2 empty between them, so the range 1 to 3 is wider than
  // the count of 2. Code that walks the range has to allow for such gaps.
  EXPECT_EQ(Game->players.activeCount, 2);
  EXPECT_EQ(Game->players.lowestActive, 1);
  EXPECT_EQ(Game->players.highestActive, 3);
  EXPECT_EQ(Game->activeLineup[0].memberCount, 2);
  EXPECT_GE(Game->debug.playerLoadTime[0], 0);
}

TEST(PlayerSide, ATeamOfTwoSharesOnePowerGauge) {
  MatchScope scope;
  const int tester = scope.AddCharacter(CharFixtureMake());
  scope.Member(1, 0, 0, 2, tester);
  scope.Member(1, 0, 1, 4, tester);
  PlayerLoadSide(1);
  Player *p2 = scope.P(2), *p4 = scope.P(4);
  ASSERT_TRUE(p2 && p4);
  // The round start resets the players of both members.
  PlayerRoundReset(p2);
  PlayerRoundReset(p4);
  // The second member's references lead to the first member's fields, so these pointers hold only
  // as long as the first record exists.
  EXPECT_EQ(p4->PowerRef, &p2->Power);
  EXPECT_EQ(p4->PowerMaxRef, &p2->PowerMax);
  PlayerSetPower(p2, 2000);
  // The current power is read through the reference: 2000 - 500 = 1500. The second member's own
  // Power field stays at 0 throughout.
  PlayerSetPower(p4, *p4->PowerRef - 500);
  EXPECT_EQ(p2->Power, 1500) << "spending power on the second member lowers the gauge the first shows";
  EXPECT_EQ(p4->Power, 0);
  // The limit also comes through the reference, so the gauge stops at the first member's maximum.
  PlayerSetPower(p4, 99999);
  EXPECT_EQ(p2->Power, p2->PowerMax);

  // The next line-up of the side takes over the gauge.
  p2->Power = 1200;
  // lineupIndex has not moved, so the same line-up is loaded again. The load replaces the records,
  // which is why the checks go through the slot and no longer through p2 or p4.
  PlayerLoadSide(1);
  ASSERT_NE(scope.P(2), nullptr);
  EXPECT_EQ(scope.P(2)->Power, 1200);
  // The shown value has to be carried over with the real one, or the bar would have to climb from
  // empty to 1200.
  EXPECT_EQ(scope.P(2)->PowerShown, 1200);
}

TEST(PlayerSide, PersistentVariablesSurviveAReloadWhileTheRestStartAgain) {
  MatchScope scope;
  scope.Member(0, 0, 0, 1, scope.AddCharacter(PersistingFixture()));
  PlayerLoadSide(0);
  Player *p = scope.P(1);
  ASSERT_NE(p, nullptr);
  // Each value tells its own index, so a variable restored to the wrong place would be noticed.
  // The float values are exact in binary and can be compared with ==.
  for (int i = 0; i < kPlayerVars; i++) p->Var[i] = 100 + i;
  for (int i = 0; i < kPlayerFVars; i++) p->FVar[i] = 0.5f + (float)i;

  PlayerLoadSide(0);
  // The reload put a new record into slot 1, so the pointer must be fetched again before anything
  // is read.
  p = scope.P(1);
  ASSERT_NE(p, nullptr);
  // Below the index a variable starts at 0 and from it on it returns: Var[9] held 109 and is now
  // 0, Var[10] is still 110. The floats do the same around index 5.
  for (int i = 0; i < kPlayerVars; i++) EXPECT_EQ(p->Var[i], i < 10 ? 0 : 100 + i) << "var " << i;
  for (int i = 0; i < kPlayerFVars; i++) EXPECT_EQ(p->FVar[i], i < 5 ? 0.0f : 0.5f + (float)i) << "fvar " << i;
  // The store is indexed by line-up and then by member, so this is the first member of the first
  // line-up.
  const PersistVars &store = Game->team[0].persist[0][0];
  EXPECT_EQ(store.intVars[9], 0) << "the store keeps only the persistent part";
  // The last variable held 100 + 59.
  EXPECT_EQ(store.intVars[59], 159);

  // A round reset clears below the index; a cleared store gives nothing back.
  PlayerRoundReset(p);
  EXPECT_EQ(p->Var[10], 110);
  PlayerRemoveSide(0);
  PlayerPersistClear(0);
  // The old record is gone and the store is empty, so the new record has nowhere to get old values
  // from. Var[59] lies above the index and would be 159 again if the store had kept it.
  ASSERT_EQ(PlayerCreateSide(0), 1);
  EXPECT_EQ(scope.P(1)->Var[59], 0);
  EXPECT_EQ(scope.P(1)->FVar[39], 0.0f);
}

TEST(PlayerSide, RemovingASideReleasesItsCacheUses) {
  MatchScope scope;
  const int tester = scope.AddCharacter(CharFixtureMake());
  scope.Member(0, 0, 0, 1, tester);
  scope.Member(0, 0, 1, 3, tester);
  PlayerLoadSide(0);
  // A clock value other than 0 makes the stamp recognisable. The removal uses it once and moves
  // the clock on by one, from 7 to 8, although two players leave.
  CharCacheClock = 7;
  EXPECT_EQ(PlayerRemoveSide(0), 1);
  EXPECT_EQ(scope.P(1), nullptr);
  EXPECT_EQ(scope.P(3), nullptr);
  EXPECT_EQ(Game->players.defs[1], nullptr);
  EXPECT_EQ(Game->players.activeCount, 0);
  // Together with a count of 0 this is the empty range, over which a loop up to the highest slot
  // does nothing.
  EXPECT_EQ(Game->players.highestActive, -1);
  const CharInfo &info = Game->charList.roster[tester];
  EXPECT_EQ(info.useCount, 0);
  EXPECT_EQ(info.lastUse, 7) << "stamped once, when the last use went";
  EXPECT_EQ(CharCacheClock, 8);
  EXPECT_NE(info.def, nullptr) << "the character stays cached";
}

TEST(PlayerSide, FailuresCarryTheirContextAndLoadingASideIsFatal) {
  MatchScope scope;
  const int missing = scope.AddCharacter(CharFixtureMake(), "gone");
  // The fixture's definition file is overwritten after the roster entry was made, so the entry
  // stays valid and the failure comes only when the character is loaded.
  scope.dir.Write("chars/gone/tester.def", "");  // no groups at all
  scope.Member(0, 0, 0, 1, missing);
  EXPECT_EQ(PlayerCreateSide(0), 0);
  const std::string error = scope.Error();
  // Each level adds its line below the message it received, so the text reads from the cause
  // outwards, ending with the player.
  EXPECT_TRUE(error.ends_with("\nError loading chars/gone/tester.def\nError loading p1")) << error;
  EXPECT_GT(error.size(), std::string("\nError loading chars/gone/tester.def\nError loading p1").size())
      << "after the loader's own message";

  // A creation without a message of its own names the player.
  scope.Member(0, 0, 0, 1, scope.AddCharacter(CharFixtureMake()));
  // The text of the previous failure has to go first. The player is named by the fallback message,
  // and old text would be taken for the creation's own.
  TextCopy(GameErrorText(), kErrorTextSize, "");
  PlayerCreateFailStepForTests = kPlayerCreateClip;
  EXPECT_EQ(PlayerCreateSide(0), 0);
  // The step is global and would make every later creation fail.
  PlayerCreateFailStepForTests = 0;
  EXPECT_EQ(scope.Error(), "Can't create player 1");

  // A type of its own lets the catch below take what the hook throws and nothing else.
  struct Fatal {
    std::string message;
  };
  // Throwing leaves PlayerLoadSide without ending the process, so the test can look at the message
  // and go on.
  ErrorExitHook = [](const char *message) { throw Fatal{message}; };
  PlayerCreateFailStepForTests = kPlayerCreateTargets;
  try {
    PlayerLoadSide(0);
    // This is reached only if the load returns in spite of the failed creation.
    ADD_FAILURE() << "a side that cannot load ends the program";
  } catch (const Fatal &fatal) {
    EXPECT_NE(fatal.message.find("Can't create target array."), std::string::npos) << fatal.message;
  }
  ErrorExitHook = nullptr;
  PlayerCreateFailStepForTests = 0;
  // These globals outlive the test. The match scope's destructor puts the fail step back itself,
  // but it names neither the hook nor this flag.
  LibOutOfMemory = 0;
}

// The text as a regular expression that matches it literally.
std::string Literally(const std::string &text) {
  std::string pattern;
  for (char c : text) {
    // A backslash goes before each character with a special meaning, so "[State 0, 2]" becomes
    // "\[State 0, 2\]". Spaces, commas and line breaks pass through unchanged.
    if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

TEST(PlayerSideDeathTest, AnExpressionTooDeepForTheParserNamesItsStateFileCharacterAndPlayer) {
  // Each "!" has to wait for its operand, so 64 in a row pile up in the parser until its stack is
  // full, although the line itself is short.
  const std::string deep = "type = Null\ntrigger1 = time + " + std::string(64, '!') + "1\n";
  const struct {
    const char *what;
    // The edits are lambdas without captures, so they fit a plain function pointer. Each appends
    // the same controller to a different file of the fixture.
    void (*edit)(CharFixture &, const std::string &);
    std::string chain;
  } cases[] = {
      {"a state file", [](CharFixture &f, const std::string &ctrl) { f.st += "\n[State 0, 2]\n" + ctrl; },
       "\nError parsing [State 0, 2]\nError in [Statedef 0]\nError in tester.st"},
      {"the command file", [](CharFixture &f, const std::string &ctrl) { f.cmd += "\n[State -1, deep]\n" + ctrl; },
       "\nError parsing [State -1, deep]\nError in [Statedef -1]\nError in tester.cmd"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MatchScope scope;
    CharFixture f = CharFixtureMake();
    c.edit(f, deep);
    scope.Member(0, 0, 0, 1, scope.AddCharacter(f));
    // The chain starts at the controller and works outwards through state, file and character to
    // the player. The parser's own message follows at the end, as the library's.
    const std::string message = "Error message: " + c.chain +
                                "\nError loading chars/tester/tester.def\nError loading p1\n\n"
                                "Library error message: Parser stack overflow error\n\n";
    // The load runs in a child process, so the exit with code 1 ends only that child. The parent
    // never loads the side and carries on with the next case.
    EXPECT_EXIT(PlayerLoadSide(0), ::testing::ExitedWithCode(1), Literally(message));
  }
}

TEST(PlayerSide, ALeavingPlayerIsDroppedByEveryOther) {
  MatchScope scope;
  CharDef *def = CharCacheAcquire(scope.AddCharacter(CharFixtureMake()));
  // A second character for p1 gives it a command set different from the leaving player's, so going
  // back to its own commands can be seen.
  CharDef *other = CharCacheAcquire(scope.AddCharacter(CharFixtureMake(), "other"));
  Player *leaving = scope.Place(2, def, 2);
  Player *p1 = scope.Place(1, other, 1);
  Player *helper = scope.Place(5, nullptr, 2);
  Player *stranger = scope.Place(6, nullptr, 1);
  Player *idle = scope.Place(7, nullptr, 1);
  ASSERT_TRUE(leaving && p1 && helper && stranger && idle);
  Game->explods = ExplodPoolCreate(4, nullptr);
  ASSERT_NE(Game->explods, nullptr);
  helper->Root = helper->Parent = leaving;
  stranger->Root = p1;
  p1->P2 = p1->LastP2 = leaving;
  p1->BindTarget = leaving;
  p1->BindTime = 5;
  // These point straight into the leaving record. If they were kept, p1 would read freed memory
  // once that record is destroyed.
  p1->BindPosX = &leaving->PosX;
  p1->BindPosY = &leaving->PosY;
  p1->BindFacing = &leaving->Facing;
  // p1 runs the leaving player's states.
  StateOwnerContext owner{2, def->States, &def->Cmds, def->Anims};
  // Owner and CmdSet both lead into the leaving character, so they have to be dropped together,
  // along with the command timers that were counted for that set.
  p1->Owner = owner;
  p1->CmdSet = &def->Cmds;
  p1->CmdTimers[3] = 9;
  TargetEntry entry{p1, 15, 0, 0, 0, 0, 0};
  TableAdd(leaving->Targets, &entry, 0, 0);
  // What the others hold of the leaving player: p1 holds it in a throw it
  // was hit by, watches its attack and has its events; a helper record that
  // is no longer active still has it as a target, and shares its gauge.
  TargetEntry hold{leaving, 15, 0, 0, 0, -1, -1};
  // Targets are filed under the slot number of the player they hold, 2 for the leaving player and
  // 6 for the stranger, whose entry must survive.
  TableAdd(p1->Targets, &hold, 2, 0);
  TargetEntry kept{stranger, 15, 0, 0, 0, 0, 0};
  TableAdd(p1->Targets, &kept, 6, 0);
  p1->GetHit.LastAttacker = leaving;
  leaving->GetHit.BoundBy = p1;
  stranger->GetHit.BoundBy = leaving;
  p1->AI.AIWatchedEnemy = leaving;
  p1->AI.AIWatching = 1;
  // The stranger's event sits between two of the leaving player's, so removing those must close
  // the gap and bring it down to index 0.
  p1->AI.AIEvents[0] = AIEvent{leaving, kAIEventAttackStarted, 200, nullptr};
  p1->AI.AIEvents[1] = AIEvent{stranger, kAIEventAttackEnded, -1, nullptr};
  p1->AI.AIEvents[2] = AIEvent{leaving, kAIEventAttackEnded, -1, nullptr};
  p1->AI.AIEventCount = 3;
  // Being inactive takes this record out of the active range, so a clean-up that walked only
  // active players would miss its target and its shared gauge.
  PlayerSetActive(7, 0);
  TableAdd(idle->Targets, &hold, 2, 0);
  idle->PowerRef = &leaving->Power;
  idle->PowerMaxRef = &leaving->PowerMax;
  // An explod of p1 that follows the leaving player on the screen.
  const int bound = ExplodAddAnim(Game->explods, other->Anims, other->Sprites, 0, 0);
  ASSERT_GE(bound, 0);
  Explod &e = Game->explods->records[bound];
  // The explod belongs to p1 and merely follows the leaving player, so it must lose its binding
  // and not its life.
  e.ownerId = p1->Id;
  e.bindX = &leaving->ScreenX;
  e.bindY = &leaving->ScreenY;
  e.bindTime = -1;

  EXPECT_EQ(PlayerDropRefs(leaving), 1);
  EXPECT_EQ(p1->P2, nullptr);
  EXPECT_EQ(p1->LastP2, nullptr);
  EXPECT_EQ(p1->BindTarget, nullptr);
  EXPECT_EQ(p1->BindTime, 0);
  EXPECT_EQ(p1->BindPosX, nullptr);
  EXPECT_EQ(p1->BindFacing, nullptr);
  EXPECT_EQ(p1->Owner.states, nullptr);
  // -1 is the resting owner number, the same one that goes with a null state table elsewhere in
  // these tests.
  EXPECT_EQ(p1->Owner.ownerNo, -1);
  EXPECT_EQ(p1->CmdSet, &other->Cmds) << "its own commands again";
  EXPECT_EQ(p1->CmdTimers[3], 0);
  // Place made the helper active. It is switched off, but its record stays in its slot, so its
  // links to the leaving player are cleared too.
  EXPECT_EQ(helper->Active, 0) << "the leaving player's helpers go with it";
  EXPECT_EQ(helper->Root, nullptr);
  EXPECT_EQ(helper->Parent, nullptr);
  EXPECT_EQ(stranger->Active, 1);
  EXPECT_EQ(stranger->Root, p1);
  EXPECT_EQ(leaving->Targets->count, 0);

  EXPECT_EQ(PlayerTargetFind(p1->Targets, leaving), nullptr) << "the hold on the leaving player ends";
  EXPECT_NE(PlayerTargetFind(p1->Targets, stranger), nullptr);
  // Dropping a hold must not put the held player into another state, as its record is about to go.
  EXPECT_EQ(leaving->StateNo, 0) << "and it changes no state of the leaving record";
  EXPECT_EQ(p1->GetHit.LastAttacker, nullptr);
  EXPECT_EQ(stranger->GetHit.BoundBy, nullptr);
  EXPECT_EQ(p1->AI.AIWatchedEnemy, nullptr);
  EXPECT_EQ(p1->AI.AIWatching, 0);
  ASSERT_EQ(p1->AI.AIEventCount, 1) << "the events it posted go";
  EXPECT_EQ(p1->AI.AIEvents[0].source, stranger);
  EXPECT_EQ(idle->Targets->count, 0) << "records that are not active drop it too";
  // A player without a partner has to point at its own fields again; a null here would break the
  // next read of its power.
  EXPECT_EQ(idle->PowerRef, &idle->Power);
  EXPECT_EQ(idle->PowerMaxRef, &idle->PowerMax);
  EXPECT_EQ(e.active, 1) << "another player's explod stays";
  EXPECT_EQ(e.bindX, nullptr);
  EXPECT_EQ(e.bindY, nullptr);
  // e refers into the pool, so the checks on it come first. The pointer is cleared as well, so the
  // scope's end does not meet a freed pool.
  ExplodPoolFree(Game->explods);
  Game->explods = nullptr;
}

TEST(PlayerSide, AttractAndStressRunsHandEveryMemberToTheComputer) {
  for (bool attract : {true, false}) {
    SCOPED_TRACE(attract ? "attract mode" : "stress test");
    MatchScope scope;
    const int tester = scope.AddCharacter(CharFixtureMake());
    scope.Member(0, 0, 0, 1, tester);
    scope.Member(1, 0, 0, 2, tester);
    PlayerLoadSide(0);
    // Side 0 was loaded before the mode was switched on and still ends up under the computer, so
    // loading side 1 has to hand over the members of both sides.
    Game->match.demoMode = attract;
    // Exactly one of the two switches is on in each pass, which shows that either is enough by
    // itself.
    Game->runFlags.stressTest = attract ? 0 : 3;
    PlayerLoadSide(1);
    EXPECT_EQ(scope.P(1)->AI.AIControlled, 1);
    EXPECT_EQ(scope.P(2)->AI.AIControlled, 1);
  }
}

TEST(PlayerSide, HeldKeysRotateTheRemainingLineups) {
  // The held keys go in and the expected order comes out, written as the tags the line-ups had
  // before the rotation.
  struct Case {
    const char *what;
    int side, count, index;
    std::vector<int> held;    // key slots held
    bool computer;            // the current line-up's first member
    std::vector<int> order;   // the tags of line-ups index.. after the rotation
  };
  // The direction is mirrored between the sides: Left moves side 1 by 1 and side 0 by -1, which
  // among three is the same as 2. Jump moves by 2 and needs four. From index 1 the tags 1, 2, 3
  // become 2, 3, 1, and the line-up already played stays where it is.
  const Case cases[] = {
      {"side 1, Left, three left: by 1", 1, 3, 0, {kKeySlotLeft}, false, {1, 2, 0}},
      {"side 1, Right, three left: by -1, that is 2", 1, 3, 0, {kKeySlotRight}, false, {2, 0, 1}},
      {"side 0, Left, three left: by -1", 0, 3, 0, {kKeySlotLeft}, false, {2, 0, 1}},
      {"Right wins over Left", 0, 3, 0, {kKeySlotLeft, kKeySlotRight}, false, {1, 2, 0}},
      {"Jump, four left: the first two to the end", 0, 4, 0, {kKeySlotJump}, false, {2, 3, 0, 1}},
      {"Jump with three left does nothing", 0, 3, 0, {kKeySlotJump}, false, {0, 1, 2}},
      {"behind the current line-up only", 0, 4, 1, {kKeySlotRight}, false, {2, 3, 1}},
      {"one left: nothing", 0, 4, 3, {kKeySlotRight}, false, {3}},
      {"a computer line-up: nothing", 0, 3, 0, {kKeySlotRight}, true, {0, 1, 2}},
      {"nothing held", 0, 3, 0, {}, false, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MatchScope scope;
    Team &team = Game->team[c.side];
    team.lineupCount = c.count;
    team.lineupIndex = c.index;
    TeammateFaces &faces = Game->teammateFaces[c.side];
    for (int l = 0; l < 4; l++) {
      // Three ranges of tags, from 10, 20 and 30, mark the members, stored variables and faces of
      // each line-up, so a part that stayed behind or went elsewhere shows up by its number.
      team.lineups[l].members[0] = TeamMember{1, 10 + l, 0, c.side, c.computer ? 1 : 0};
      // The third member's store is tagged and not the first's, so moving only the first member's
      // variables would not pass.
      team.persist[l][2].intVars[0] = 20 + l;
      faces.scales[l] = (float)(30 + l);
    }
    const KeyMap &keys = c.side == 1 ? Game->input.p2GameKeys : Game->input.p1GameKeys;
    // Keys are read as held from the global input state, through the side's own key map.
    for (int slot : c.held) InputState[InputKeyCfgToCode(keys.slot[slot])] = 1;
    PlayerTeamRotate(c.side);
    // The state outlasts the scope, so the keys are let go before the next case, or they would
    // rotate that one too.
    for (int slot : c.held) InputState[InputKeyCfgToCode(keys.slot[slot])] = 0;
    for (size_t i = 0; i < c.order.size(); i++) {
      // The expected order begins at the current line-up, so entry i belongs to line-up index + i.
      const int l = c.index + (int)i;
      EXPECT_EQ(team.lineups[l].members[0].charIndex, 10 + c.order[i]) << "line-up " << l;
      EXPECT_EQ(team.persist[l][2].intVars[0], 20 + c.order[i]) << "its stored variables move with it";
      EXPECT_EQ(faces.scales[l], (float)(30 + c.order[i])) << "and its face";
    }
  }
}

}  // namespace
