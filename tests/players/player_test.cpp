// The player record: what creation takes from the character and what an empty
// helper record holds, every failing step leaving nothing behind, the
// required sprite and action lists, and the computer level of a new player.
#include <cmath>

#include "tests/players/players_fixture.h"

namespace {

// The options are set before PlayerCreate because it reads them as it runs the round reset: a Life
// option of 75 gives 750, which is 75 percent of 1000.
TEST(Player, CreatesFromACharacterResetForARound) {
  MatchScope scope;
  Game->options.life = 75;
  Game->players.nextId = 41;
  CharDef *def = CharCacheAcquire(scope.AddCharacter(CharFixtureMake()));
  ASSERT_NE(def, nullptr) << scope.Error();
  Player *p = PlayerCreate(def);
  ASSERT_NE(p, nullptr) << scope.Error();

  EXPECT_EQ(p->Char, def);
  EXPECT_EQ(p->Id, 41);
  EXPECT_EQ(Game->players.nextId, 42);
  EXPECT_EQ(p->Side, -1);
  EXPECT_EQ(p->IsHelper, 0);
  EXPECT_STREQ(p->Name, "Tester");
  EXPECT_EQ(p->Const[kConstDataAirJuggle].i, 15);
  EXPECT_EQ(p->CmdSet, &def->Cmds);
  EXPECT_EQ(p->States, def->States);
  // Two shared copies of the character's archive: the player's and its projectiles'.
  ASSERT_NE(p->Sprites, nullptr);
  EXPECT_EQ(p->Sprites, p->OwnSprites);
  EXPECT_EQ(p->Sprites->parent, def->Sprites);
  EXPECT_EQ(p->ProjSprites, p->OwnProjSprites);
  ASSERT_NE(p->ProjSprites, nullptr);
  EXPECT_NE(p->ProjSprites, p->Sprites);
  EXPECT_EQ(p->ProjSprites->parent, def->Sprites);
  // Both copies count on the character's archive, and PlayerDestroy gives them back, so the count
  // at the end is 0 while the character itself is still usable.
  EXPECT_EQ(def->Sprites->shareCount, 2);
  ASSERT_NE(p->Anim, nullptr);
  EXPECT_EQ(p->Anim->set, def->Anims);
  EXPECT_EQ(p->Anim->archive, p->OwnSprites);
  ASSERT_NE(p->Projectiles, nullptr);
  EXPECT_EQ(p->Projectiles->table->capacity, 5);
  EXPECT_EQ(p->Projectiles->sprites, p->ProjSprites);
  EXPECT_EQ(p->Targets->capacity, 8);
  EXPECT_EQ(p->AI.AILearning, 1);
  EXPECT_EQ(p->AI.AILevel, 4);
  // The round reset ran: life from the Life option, the gauge its own (no side yet).
  EXPECT_EQ(p->Life, 750);
  EXPECT_EQ(p->LifeMax, 750);
  EXPECT_EQ(p->LifeShown, 750);
  EXPECT_EQ(p->PowerRef, &p->Power);
  EXPECT_EQ(p->PowerMax, 3000);
  EXPECT_EQ(p->AttackMul, 1.0f);
  EXPECT_EQ(p->DefenceMul, 1.0f);
  // The loop includes slotCount because slots are numbered from 1. -1 stands for no hit taken from
  // that slot yet.
  for (int n = 0; n <= Game->players.slotCount; n++) EXPECT_EQ(p->GetHit.LastHitSerial[n], -1) << n;
  EXPECT_EQ(p->Alive, 1);
  EXPECT_EQ(p->Anim->currentElem, TableItem(((AnimAction *)TableFindItem(def->Anims->actions, 0, 0))->elements, 0));
  PlayerDestroy(p);
  EXPECT_EQ(def->Sprites->shareCount, 0);
}

// Without a character the record's own containers exist, but states, commands, the animation set
// and the projectile sprites are null. Code that meets such a record before it is filled in can't
// assume those pointers.
TEST(Player, AnEmptyHelperRecordHasNoCharacterAndNoRoundState) {
  MatchScope scope;
  Player *p = PlayerCreate(nullptr);
  ASSERT_NE(p, nullptr) << scope.Error();
  EXPECT_EQ(p->IsHelper, 1);
  EXPECT_EQ(p->Char, nullptr);
  EXPECT_EQ(p->CmdSet, nullptr);
  EXPECT_EQ(p->States, nullptr);
  EXPECT_NE(p->OwnSprites, nullptr);
  EXPECT_EQ(p->OwnProjSprites, nullptr);
  ASSERT_NE(p->Anim, nullptr);
  EXPECT_EQ(p->Anim->set, nullptr);
  EXPECT_NE(p->Projectiles, nullptr);
  EXPECT_NE(p->Targets, nullptr);
  EXPECT_NE(p->Clip, nullptr);
  EXPECT_EQ(p->AI.AILearning, 0) << "a helper record gets its computer player when it is spawned";
  EXPECT_EQ(p->Alive, 0) << "no round reset without a character";
  EXPECT_EQ(p->PowerRef, &p->Power);
  PlayerDestroy(p);
}

// Each step of the creation fails in turn; the record and what the earlier
// steps made are freed (the leak check of the sanitizer build sees the rest).
TEST(Player, EveryFailingStepOfCreationFreesWhatItBuilt) {
  const struct {
    int step;
    const char *error;  // null: the step has no message of its own
    bool withoutCharacter;  // the step runs for an empty helper record too
  } cases[] = {
      {kPlayerCreateRecord, "Out of memory for player.", true},
      {kPlayerCreateSprites, "Out of memory for sprite\n", true},
      {kPlayerCreateSpriteShare, "Out of memory for sprite\n", false},
      {kPlayerCreateProjSprites, "Out of memory for sprite\n", false},
      {kPlayerCreateAnim, "Out of memory for anim\n", true},
      {kPlayerCreateProjectiles, "Can't create projectile array.", true},
      {kPlayerCreateAI, "Can't create state controller.", false},
      {kPlayerCreateTargets, "Can't create target array.", true},
      {kPlayerCreateHitArrays, nullptr, true},
      {kPlayerCreateClip, nullptr, true},
  };
  MatchScope scope;
  CharDef *def = CharCacheAcquire(scope.AddCharacter(CharFixtureMake()));
  ASSERT_NE(def, nullptr) << scope.Error();
  for (const auto &c : cases) {
    for (bool character : {true, false}) {
      // Sharing the sprites and making the computer player need a character, so an empty record
      // does not reach those steps and can't fail there.
      if (!character && !c.withoutCharacter) continue;
      SCOPED_TRACE(testing::Message() << "step " << c.step << (character ? " with" : " without") << " a character");
      // The error text and the flag below are global. Clearing the text matters most for the steps
      // without a message: one left by an earlier case would be read as theirs.
      TextCopy(GameErrorText(), kErrorTextSize, "");
      LibOutOfMemory = 0;
      PlayerCreateFailStepForTests = c.step;
      EXPECT_EQ(PlayerCreate(character ? def : nullptr), nullptr);
      // The step to fail is global too, so it is cleared right after the call, before a later
      // creation can fail on it.
      PlayerCreateFailStepForTests = 0;
      EXPECT_EQ(scope.Error(), c.error ? c.error : "");
      EXPECT_EQ(LibOutOfMemory, 1);
      // The same def serves all the cases, so a share leaked by one step would also upset the
      // counts of those after it.
      EXPECT_EQ(def->Sprites->shareCount, 0) << "no shared copy is left counted";
    }
  }
  LibOutOfMemory = 0;
}

TEST(Player, ACharacterLackingOneRequiredSpriteIsToldAndStillPlays) {
  MatchScope scope;
  CharFixture f = CompleteCharFixture();
  for (size_t i = 0; i < f.images.size(); i++)
    if (f.images[i].group == 5000 && f.images[i].number == 0) f.images.erase(f.images.begin() + (std::ptrdiff_t)i);
  CharDef *def = CharCacheAcquire(scope.AddCharacter(f));
  ASSERT_NE(def, nullptr) << scope.Error();
  Player *p = scope.Place(1, def, 1);
  scope.ClearDebugText();
  // A result of 0 reports the missing sprite, yet the player stays active: the check warns and
  // does not remove.
  EXPECT_EQ(PlayerCheckRequired(p), 0);
  EXPECT_EQ(scope.DebugText(), CharScope::RingOf("Tester (" + std::to_string(p->Id) +
                                                 ") missing required sprites:\n5000,0\n"));
  EXPECT_EQ(p->Active, 1);

  Player *complete = PlayerCreate(CharCacheAcquire(scope.AddCharacter(CompleteCharFixture(), "complete")));
  ASSERT_NE(complete, nullptr);
  scope.ClearDebugText();
  EXPECT_EQ(PlayerCheckRequired(complete), 1);
  EXPECT_EQ(scope.DebugText(), "");
  // This player was not placed in a slot, so the test destroys it itself; p was placed and is left
  // to the scope.
  PlayerDestroy(complete);
}

// The basic fixture lacks more than eight of both kinds, and the two lists are cut separately.
// Sprites run through the groups before the number goes up, so 5002,0 comes before 5000,10.
TEST(Player, NineMissingItemsAreListedAsEightAndMore) {
  MatchScope scope;
  Player *p = PlayerCreate(CharCacheAcquire(scope.AddCharacter(CharFixtureMake())));
  ASSERT_NE(p, nullptr);
  scope.ClearDebugText();
  EXPECT_EQ(PlayerCheckRequired(p), 0);
  const std::string id = std::to_string(p->Id);
  EXPECT_EQ(scope.DebugText(),
            CharScope::RingOf("Tester (" + id + ") missing required sprites:\n"
                              "5000,0, 5001,0, 5002,0, 5000,10, 5001,10, 5002,10, 5000,20, 5001,20 (more)\n"
                              "Tester (" + id + ") missing required animation actions:\n"
                              "10, 11, 12, 20, 21, 40, 41, 42 (more)\n"));
  PlayerDestroy(p);
}

TEST(Player, ComputerLevelFollowsTheRampOfTheMode) {
  struct Case {
    const char *what;
    int arcadeSide, survivalSide;
    bool computerTeam;  // the computer side has a multi-member first line-up
    int matchNo, roundNo, difficulty;
    int level;
  };
  // The arcade ramp is read at matchNo - 1 and the survival ramp at roundNo. Match 4 is at 3, half
  // way from 2 to 4, and adds 1 of 2: 4 + 1 = 5. The team ramp adds 3 at its start, so match 1
  // gives 7. Survival round 3 is half way from 1 to 5 and adds 2 to a base of 4, whatever the
  // difficulty. Arcade sums stay within 1 to 8: 7 + 2 becomes 8, and -3 becomes 1.
  const Case cases[] = {
      {"arcade match 1", 1, 0, false, 1, 1, 4, 4},
      {"arcade match 3 (at the start)", 1, 0, false, 3, 1, 4, 4},
      {"arcade match 4 (half way)", 1, 0, false, 4, 1, 4, 5},
      {"arcade match 5 (at the end)", 1, 0, false, 5, 1, 4, 6},
      {"arcade match 9", 1, 0, false, 9, 1, 4, 6},
      {"arcade, capped at 8", 1, 0, false, 5, 1, 7, 8},
      {"arcade, at least 1", 1, 0, false, 1, 1, -3, 1},
      {"the human on side 2, a computer team on side 1", 2, 0, true, 1, 1, 4, 7},
      {"a computer team: the team ramp", 1, 0, true, 1, 1, 4, 7},
      {"survival: base 4 and the round number", 0, 1, false, 1, 3, 1, 6},
      {"versus: the option unclamped", 0, 0, false, 1, 1, 9, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MatchScope scope;
    GameVars &g = *Game;
    g.config.arcadeAIRamp = AIRamp{{2, 0}, {4, 2}};
    g.config.teamAIRamp = AIRamp{{0, 3}, {4, 4}};
    g.config.survivalAIRamp = AIRamp{{1, 0}, {5, 4}};
    g.matchSetup.arcadeSide = c.arcadeSide;
    g.matchSetup.survivalSide = c.survivalSide;
    g.match.matchNo = c.matchNo;
    g.match.roundNo = c.roundNo;
    g.options.difficulty = c.difficulty;
    // team is indexed from 0, and the computer takes the side the human does not: arcadeSide 2
    // gives team[0], otherwise team[1]. The multi flag of its first line-up selects the team ramp.
    Team &computer = g.team[c.arcadeSide == 2 ? 0 : 1];
    computer.lineupCount = 1;
    computer.lineups[0].multi = c.computerTeam;
    EXPECT_EQ(PlayerCalcAILevel(), c.level);
  }
}

// A NaN gives 0 and does not spread to the caller. EXPECT_EQ treats -0 and 0 as equal, so the sign
// of the zero returned for -0.0f is left open.
TEST(Player, FloatSignOfZeroAndNaNIsZero) {
  EXPECT_EQ(FloatSign(-0.5f), -1.0f);
  EXPECT_EQ(FloatSign(2.0f), 1.0f);
  EXPECT_EQ(FloatSign(-0.0f), 0.0f);
  EXPECT_EQ(FloatSign(std::nanf("")), 0.0f);
}

}  // namespace
