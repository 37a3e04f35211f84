// A player's round reset, its active flag and the table's active range, its
// changes of state, life, power and animation, and its turns.
#include <SDL.h>

#include <cstring>

#include "game/script/script.h"
#include "tests/players/players_fixture.h"

namespace {

// A state table of the given state numbers, made by hand.
struct HandStates {
  StateTable table{};
  explicit HandStates(std::initializer_list<int> numbers) {
    // The table is sized for the given numbers, and each number becomes a key with a zeroed
    // definition behind it, so a lookup can succeed although the state itself does nothing.
    table.Defs = TableCreate((int)numbers.size(), sizeof(StateDef));
    for (int n : numbers) {
      StateDef def{};
      TableAdd(table.Defs, &def, n, 0);
    }
  }
  // The rows go with this object, so a player whose States or Owner points at the table must let
  // go of it, or stay unused, once the object leaves its scope.
  ~HandStates() { TableFree(table.Defs); }
};

// A short form of the fixture's line builder. The line carries the game time, name, id and state
// number at the moment of the call, so build it while these still match the warning that was
// printed.
std::string Warning(const Player *p, int stateNo, const std::string &text) {
  return CharScope::WarningLine(p, stateNo, text);
}

TEST(PlayerReset, ARoundResetPutsTheRecordBackToTheStartOfARound) {
  MatchScope scope;
  CharFixture f = CharFixtureMake();
  // With the index at 10, Var[3] lies below it and must be cleared, while Var[12] lies above it
  // and must survive.
  CharFixtureSetKey(f.cns, "Data", "IntPersistIndex", "10");
  CharDef *def = CharCacheAcquire(scope.AddCharacter(f));
  // Facing -1 and x 50 both differ from a fresh record, which shows that the reset turns the
  // player to 1 but leaves the position alone.
  Player *p = scope.Place(1, def, 1, 50.0f, -1);
  ASSERT_NE(p, nullptr);
  // Life is a percentage of the character's 1000: 1000 * 33 / 100 = 330. It is set after the
  // record was made at 100 percent, so the 330 below can come from the second reset alone.
  Game->options.life = 33;
  // Everything a round changes, changed.
  p->Life = 1;
  p->Power = 900;
  p->VelX = 3.0f;
  p->Ctrl = 0;
  p->StateNo = 200;
  p->StateType = kStateTypeAir;
  p->Alive = 0;
  p->AssertFlags[kAssertInvisible] = 1;
  // One assignment for both sides of the persist index: the same 7 goes into a variable that is
  // cleared and into one that is kept.
  p->Var[3] = p->Var[12] = 7;
  p->SysFVar[4] = 2.0f;
  p->GetHit.HitBy = 0;
  p->GetHit.Damage = 40;
  p->GetHit.LastHitSerial[2] = 9;
  p->HitFrom[2] = 1;
  p->HitDef.active = 1;
  p->TransType = 2;
  p->DrawScaleX = 3.0f;
  p->PalFX.duration = 10;
  p->P2 = p;
  p->InvalidAction = 1;
  p->CmdTimers[5] = 3;
  InputButtonsPush(&p->Buttons, 5);
  // The entry points back at the player itself, so no second record is needed to show that the
  // target table is emptied.
  TargetEntry entry{p, 1, 1, 0, 0, 0, 0};
  TableAdd(p->Targets, &entry, 0, 0);
  Projectile shot{};
  TableAdd(p->Projectiles->table, &shot, 0, 0);
  // This puts the player into custom states of owner number 2. The reset has to end that and point
  // CmdSet at the character's own commands again.
  StateOwnerContext owner{2, def->States, &def->Cmds, def->Anims};
  p->Owner = owner;
  ClipboardAppend(p->Clip, "old line\n");
  // Action 200 is started last so that the slot and element checked at the end can't simply be
  // left over from the creation, which starts action 0.
  PlayerChangeAction(p, 200);

  PlayerRoundReset(p);
  EXPECT_EQ(p->Life, 330);
  EXPECT_EQ(p->LifeMax, 330);
  EXPECT_EQ(p->LifeTrail, 330);
  EXPECT_EQ(p->Power, 0);
  EXPECT_EQ(p->PowerRef, &p->Power) << "player 1 leads team side 1";
  EXPECT_EQ(p->VelX, 0.0f);
  EXPECT_EQ(p->Facing, 1);
  EXPECT_EQ(p->PosX, 50.0f) << "placing is the round's job";
  EXPECT_EQ(p->Ctrl, 1);
  EXPECT_EQ(p->StateNo, 0);
  EXPECT_EQ(p->StateType, kStateTypeStand);
  EXPECT_EQ(p->Physics, kPhysicsStand);
  EXPECT_EQ(p->Alive, 1);
  EXPECT_EQ(p->LastTick, -1);
  EXPECT_EQ(p->StateFound, 1);
  EXPECT_EQ(p->AssertFlags[kAssertInvisible], 0);
  EXPECT_EQ(p->Var[3], 0);
  EXPECT_EQ(p->Var[12], 7) << "kept from the persist index on";
  EXPECT_EQ(p->SysFVar[4], 0.0f);
  EXPECT_EQ(p->GetHit.HitBy, 0xfff);
  EXPECT_EQ(p->GetHit.NotHitBy, 0xfff);
  EXPECT_EQ(p->GetHit.Damage, 0);
  EXPECT_EQ(p->GetHit.RecoverTime, 60) << "data.liedown.time";
  EXPECT_EQ(p->GetHit.YAccel, 0.7f);
  EXPECT_EQ(p->GetHit.FallXVel, kNotGivenFloat);
  EXPECT_EQ(p->GetHit.FallYVel, -9.0f);
  // Slots count from 1 and the arrays are indexed by slot number, so the loop runs up to and
  // including slotCount. Entry 2 was dirtied above; the rest must hold the same resting values.
  for (int n = 0; n <= Game->players.slotCount; n++) {
    EXPECT_EQ(p->GetHit.LastHitSerial[n], -1);
    EXPECT_EQ(p->HitFrom[n], 0);
  }
  EXPECT_EQ(p->HitDef.active, 0);
  EXPECT_EQ(p->TransType, -1);
  EXPECT_EQ(p->AlphaSrc, 256);
  EXPECT_EQ(p->DrawScaleX, 1.0f);
  EXPECT_EQ(p->LastScreenPosX, -32000.0f);
  EXPECT_EQ(p->PalFX.duration, 0);
  EXPECT_EQ(p->PalFX.color, 256);
  EXPECT_EQ(p->PalFX.mul[2], 256);
  EXPECT_EQ(p->PalFX.resetPending, 1);
  EXPECT_EQ(p->P2, nullptr);
  EXPECT_EQ(p->InvalidAction, 0);
  EXPECT_EQ(p->CmdTimers[5], 0);
  EXPECT_EQ(InputButtonsPop(&p->Buttons), 0);
  EXPECT_EQ(p->Targets->count, 0);
  EXPECT_EQ(p->Projectiles->table->count, 0);
  EXPECT_EQ(p->Owner.states, nullptr);
  EXPECT_EQ(p->CmdSet, &def->Cmds);
  EXPECT_EQ(p->Clip->lines[0][0], 0);
  EXPECT_EQ(p->Clip->current, 0);
  ASSERT_NE(p->Anim->currentElem, nullptr);
  // actionSlot is a position in the action table and not the action number, so the expected value
  // has to be looked up.
  EXPECT_EQ(p->Anim->actionSlot, TableFind(def->Anims->actions, 0, 0));
  EXPECT_EQ(p->Anim->elemIndex, 0);
}

TEST(PlayerReset, ACharacterWithoutActionZeroIsWarned) {
  MatchScope scope;
  CharFixture f = CharFixtureMake();
  // Both headers are 16 characters long, so the rest of the file keeps its place. If the fixture
  // ever lost this header, find would return npos and replace would throw.
  f.air.replace(f.air.find("[Begin Action 0]"), 16, "[Begin Action 7]");
  CharDef *def = CharCacheAcquire(scope.AddCharacter(f));
  ASSERT_NE(def, nullptr) << scope.Error();
  // Creating a record already runs a round reset, and that is where the change to action 0 fails.
  // The record stays out of the player table.
  Player *p = PlayerCreate(def);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(scope.DebugText(), CharScope::RingOf(Warning(p, 0, "Changed to invalid action 0")));
  // A failed change sets this flag to 1, so finding 0 here means that the reset clears it after
  // trying the action and not before.
  EXPECT_EQ(p->InvalidAction, 0) << "the reset ends with a valid slate";
  // No slot holds this record, so the scope's end would not destroy it.
  PlayerDestroy(p);
}

TEST(PlayerReset, A101ArchiveShowsTheChosenPaletteThroughItsSharedOne) {
  MatchScope scope;
  CharFixture f = CharFixtureMake();
  f.sffVersion = 1;
  CharDef *def = CharCacheAcquire(scope.AddCharacter(f));
  ASSERT_NE(def, nullptr) << scope.Error();
  // Both records are looked up in the character's archive before a player exists. They serve as
  // the expected colours and, at the end, as proof that the archive itself was not changed.
  const PalRecord *own = SprArchiveFindPal(def->Sprites, 1, 1);
  const PalRecord *third = SprArchiveFindPal(def->Sprites, 1, 3);
  ASSERT_TRUE(own && third);
  // Palette 2 (0-based) is (1,3); the archive has no (1,2), so palette 1 changes nothing.
  for (auto [palNo, shown] : {std::pair{2, third}, std::pair{1, own}}) {
    SCOPED_TRACE(palNo);
    // A new record for each palette keeps the first choice from showing through in the second,
    // which expects the unchanged palette.
    Player *p = PlayerCreate(def);
    ASSERT_NE(p, nullptr);
    p->PalNo = palNo;
    // The creation ran its reset before PalNo was set, so a second reset is needed for the choice
    // to take effect.
    PlayerRoundReset(p);
    EXPECT_EQ(SprArchiveFindPal(p->Sprites, 1, 1)->colours, shown->colours);
    // Projectiles draw from an archive view of their own, which must receive the same palette.
    EXPECT_EQ(SprArchiveFindPal(p->ProjSprites, 1, 1)->colours, shown->colours);
    PlayerDestroy(p);
  }
  EXPECT_NE(own->colours, third->colours) << "the character's own palettes stay";
}

// A version 2 archive's sprites that name (1,1) are drawn with the chosen
// palette: (1,2) from the archive, (1,3) from the third palette file, and
// the archive's own (1,1) again when the chosen one is missing.
TEST(PlayerReset, AVersion2CharacterIsDrawnWithTheChosenPalette) {
  MatchScope scope;
  const CharFixture f = CharFixtureMake();
  ASSERT_EQ(f.sffVersion, 2);
  CharDef *def = CharCacheAcquire(scope.AddCharacter(f));
  ASSERT_NE(def, nullptr) << scope.Error();
  ScreenTarget *target = ScreenTargetCreate(16, 16);
  ASSERT_NE(target, nullptr);
  ScreenTargetSelect(target);
  const SprFixImage &body = f.images[0];  // (0,0), its first pixel colour 1
  ASSERT_EQ(body.pixels[0], 1);
  // The colours are held by reference into the fixture, so the fixture has to outlive the table of
  // cases.
  struct Case {
    int palNo;
    const std::vector<PalColour> &colours;
  } cases[] = {{2, f.acts[1].second}, {1, f.palettes[1].colours}, {3, f.palettes[0].colours}, {0, f.palettes[0].colours}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.palNo);
    Player *p = PlayerCreate(def);
    ASSERT_NE(p, nullptr);
    p->PalNo = c.palNo;
    PlayerRoundReset(p);
    // Wiping the target keeps a blit that draws nothing from passing on the pixel of the case
    // before.
    ScreenClear(0);
    // Drawing at the image's own axis cancels the axis offset, so the image's first pixel lands in
    // the top left corner, the one pixel read back below.
    BlitNormal(p->Sprites, TableFind(p->Sprites->images, 0, 0), body.xAxis, body.yAxis);
    const SDL_Surface *surface = ScreenTargetSurface(target, 0);
    // The body's first pixel has index 1, so the expected value is entry 1 of the chosen palette,
    // packed to the 16 bits the surface stores.
    EXPECT_EQ(((const uint16_t *)surface->pixels)[0], PalPack565(c.colours[1].r, c.colours[1].g, c.colours[1].b));
    PlayerDestroy(p);
  }
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

TEST(PlayerReset, ActivatingAndDeactivatingKeepTheActiveRange) {
  // One call and the table's range after it. The steps build on each other, so their order
  // matters.
  struct Step {
    int playerNo, active;
    int count, lowest, highest;
  };
  // Slots 3, 1, 6 and 5 go on, giving four in the range 1 to 6. Taking 1 off searches up past the
  // idle 2 to 3, and taking 6 off searches down to 5. With none left the range is 0 to -1, so a
  // loop from lowest to highest does not run.
  const std::vector<Step> steps = {
      {3, 1, 1, 3, 3}, {3, 1, 1, 3, 3},  // activating twice counts once
      {1, 1, 2, 1, 3}, {6, 1, 3, 1, 6}, {5, 1, 4, 1, 6},
      {1, 0, 3, 3, 6},  // the lowest goes: up to the next active slot
      {6, 0, 2, 3, 5},  // the highest goes: down to the next one
      {3, 0, 1, 5, 5}, {3, 0, 1, 5, 5},  // deactivating twice counts once
      {5, 0, 0, 0, -1},  // the only one: the empty range
      {2, 1, 1, 2, 2},
  };
  MatchScope scope;
  // The records are put straight into their slots, without Place, because Place would activate
  // them and disturb the counts.
  for (int n = 1; n <= 6; n++) Game->players.players[n] = PlayerCreate(nullptr);
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "player " << s.playerNo << (s.active ? " on" : " off"));
    PlayerSetActive(s.playerNo, s.active);
    EXPECT_EQ(scope.P(s.playerNo)->Active, s.active);
    EXPECT_EQ(Game->players.activeCount, s.count);
    EXPECT_EQ(Game->players.lowestActive, s.lowest);
    EXPECT_EQ(Game->players.highestActive, s.highest);
  }
  // The scope has 4 root slots and 4 helper slots, so 9 is past the end. The count stays at the 1
  // that the last step left.
  PlayerSetActive(9, 1);  // no such slot
  EXPECT_EQ(Game->players.activeCount, 1);
}

TEST(PlayerReset, StateChangesLookInTheTableThePlayerRuns) {
  MatchScope scope;
  CharDef *def = CharCacheAcquire(scope.AddCharacter(CharFixtureMake()));
  Player *p = scope.Place(1, def, 1);
  ASSERT_NE(p, nullptr);
  // Each number tells the tables apart: 200 is in the player's own, 300 in the owner's and 400 in
  // neither. Both tables are freed before the scope destroys the player, and the last lines of the
  // test take them off the record again.
  HandStates own{0, 200}, owner{300};
  p->States = &own.table;
  scope.ClearDebugText();

  EXPECT_EQ(PlayerChangeState(p, 200), 1);
  EXPECT_EQ(p->StateNo, 200);
  EXPECT_EQ(p->PrevStateNo, 0);
  // A time other than 0 shows that even a change to a missing state starts the clock again.
  p->StateTime = 12;
  EXPECT_EQ(PlayerChangeState(p, 400), 0);
  EXPECT_EQ(p->StateNo, 400) << "the number is taken anyway";
  EXPECT_EQ(p->PrevStateNo, 200);
  EXPECT_EQ(p->StateTime, 0);
  EXPECT_EQ(scope.DebugText(), CharScope::RingOf(Warning(p, 400, "changed to invalid state 400 (from state 200)")));

  // In another character's states only the owner's table counts; 0 always exists.
  p->Owner = StateOwnerContext{2, &owner.table, nullptr, nullptr};
  scope.ClearDebugText();
  EXPECT_EQ(PlayerChangeState(p, 300), 1);
  // Neither the owner's table nor a warning is involved: state 0 is missing from that table and
  // still succeeds.
  EXPECT_EQ(PlayerChangeState(p, 0), 1);
  EXPECT_EQ(scope.DebugText(), "");
  // State 200 is in the player's own table, so the failure proves that there is no falling back to
  // it while an owner is set.
  EXPECT_EQ(PlayerChangeState(p, 200), 0);
  p->Owner = StateOwnerContext{-1, nullptr, nullptr, nullptr};
  p->States = nullptr;
  EXPECT_EQ(PlayerChangeState(p, 0), 1) << "even without a table";
}

TEST(PlayerReset, LifeAndPowerKeepTheirGuards) {
  struct Case {
    const char *what;
    bool helper;
    int helperType;
    int roundState, timer;
    bool noKO, alive;
    int value, life;
  };
  // Each case starts at life 1000. The value is first held to 0 to 1000, with a floor of 1 for
  // no-KO and for normal helpers. The last three probe the wait of 10: timer 9 still lets life
  // change, timer 10 does not unless the player is down.
  const Case cases[] = {
      {"below 0", false, 0, kRoundFight, 0, false, true, -5, 0},
      {"above the maximum", false, 0, kRoundFight, 0, false, true, 5000, 1000},
      {"within", false, 0, kRoundFight, 0, false, true, 640, 640},
      {"no-KO training keeps 1", false, 0, kRoundFight, 0, true, true, 0, 1},
      {"a normal helper keeps 1", true, kHelperNormal, kRoundFight, 0, false, true, -3, 1},
      {"a player-type helper can reach 0", true, kHelperPlayer, kRoundFight, 0, false, true, -3, 0},
      {"round over before the wait: life changes", false, 0, kRoundOver, 9, false, true, 200, 200},
      {"round over after the wait: life stands", false, 0, kRoundOver, 10, false, true, 200, 1000},
      {"round over after the wait, KO: life changes", false, 0, kRoundOver, 10, false, false, 200, 200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a scope of its own, so the life, round state and options of one can't reach
    // the next.
    MatchScope scope;
    Player *p = scope.Place(1, CharCacheAcquire(scope.AddCharacter(CharFixtureMake())), 1);
    ASSERT_NE(p, nullptr);
    p->IsHelper = c.helper;
    p->HelperType = c.helperType;
    p->Alive = c.alive;
    Game->match.roundState = c.roundState;
    Game->match.roundStateTimer = c.timer;
    Game->fightDef.round.overWaitTime = 10;
    Game->runtime.noKO = c.noKO;
    PlayerSetLife(p, c.value);
    EXPECT_EQ(p->Life, c.life);
  }

  MatchScope scope;
  Player *p = scope.Place(1, CharCacheAcquire(scope.AddCharacter(CharFixtureMake())), 1);
  ASSERT_NE(p, nullptr);
  for (int state : {kRoundPreIntro, kRoundIntro, kRoundFight, kRoundOver, kRoundWinPoses}) {
    SCOPED_TRACE(state);
    // Power goes back to 100 each time, so a refused change shows as 100 and an accepted one as
    // 700.
    p->Power = 100;
    Game->match.roundState = state;
    PlayerSetPower(p, 700);
    EXPECT_EQ(p->Power, state == kRoundOver || state == kRoundWinPoses ? 100 : 700);
  }
  // The loop ended in the win poses, where power can't change. Without going back to the fight,
  // the -1 would be refused and power would stay at 100 instead of stopping at 0.
  Game->match.roundState = kRoundFight;
  PlayerSetPower(p, -1);
  EXPECT_EQ(p->Power, 0);
}

TEST(PlayerReset, AnimationChangesKeepWhatTheyHadOnAMissingAction) {
  MatchScope scope;
  CharDef *def = CharCacheAcquire(scope.AddCharacter(CharFixtureMake()));
  // The complete fixture has action 5000 and the plain one does not, which makes it possible to
  // tell whose animations are played.
  CharDef *owner = CharCacheAcquire(scope.AddCharacter(CompleteCharFixture(), "owner"));
  Player *p = scope.Place(1, def, 1);
  ASSERT_TRUE(p && owner);
  // The reference stays in use through all the changes below: they alter the player's one
  // animation record in place.
  AnimInst &anim = *p->Anim;
  // Two steps bring the element clock to 2, so a restart, which sets it to 0, can be told from an
  // action left running.
  AnimInstStep(&anim);
  AnimInstStep(&anim);
  const int slot0 = TableFind(def->Anims->actions, 0, 0);

  scope.ClearDebugText();
  PlayerChangeAnim(p, 999);
  EXPECT_EQ(p->InvalidAction, 1);
  EXPECT_EQ(anim.actionSlot, slot0);
  EXPECT_EQ(anim.elemClock, 2) << "left as it was";
  PlayerChangeAnim(p, 0);
  EXPECT_EQ(p->InvalidAction, 0) << "the next successful change clears it";
  EXPECT_EQ(anim.elemClock, 0) << "restarted, although action 0 was running";

  // Action 0 has two elements.
  PlayerChangeAnimElem(p, 0, 2);
  EXPECT_EQ(anim.elemIndex, 1);
  EXPECT_EQ(p->InvalidAction, 0);
  // A missing element is milder than a missing action: it warns and falls back to index 0, but the
  // action itself is valid and InvalidAction stays 0.
  PlayerChangeAnimElem(p, 0, 3);
  EXPECT_EQ(anim.elemIndex, 0) << "the action starts at its first element";
  EXPECT_EQ(p->InvalidAction, 0);
  PlayerChangeAnimElem(p, 999, 1);
  EXPECT_EQ(p->InvalidAction, 1);
  // Exactly the three failed calls have warned, in call order. They name state 0 because the
  // animation changes leave the state number alone.
  EXPECT_EQ(scope.DebugText(),
            CharScope::RingOf(Warning(p, 0, "Changed to invalid action 999") +
                              Warning(p, 0, "Changed to invalid animelem 3 within action 0") +
                              Warning(p, 0, "Changed to invalid action 999")));

  // ChangeAnim2 plays the custom-state owner's animations.
  scope.ClearDebugText();
  // Without an owner the call still plays the action, from the player's own set, but it marks the
  // owner's animations as used and warns.
  PlayerChangeAnim2(p, 200);
  EXPECT_EQ(anim.set, def->Anims) << "outside a custom state: its own";
  EXPECT_EQ(p->UsingOwnerAnims, 1);
  EXPECT_EQ(scope.DebugText(), CharScope::RingOf(Warning(p, 0, "used Anim2 outside of custom state")));
  p->Owner = StateOwnerContext{2, owner->States, &owner->Cmds, owner->Anims};
  scope.ClearDebugText();
  PlayerChangeAnim2Elem(p, 5000, 1);
  EXPECT_EQ(anim.set, owner->Anims);
  // The slot must be looked up in the owner's table, since the same action can sit at another
  // position, or be missing, in the player's own.
  EXPECT_EQ(anim.actionSlot, TableFind(owner->Anims->actions, 0, 5000));
  EXPECT_EQ(scope.DebugText(), "");
  EXPECT_EQ(PlayerHasOwnAction(p, 5000), 0) << "its own character still lacks it";
  EXPECT_EQ(PlayerHasOwnAction(p, 200), 1);
  // The owner is still set, so this shows that a plain change returns to the character's own set
  // even in the middle of a custom state.
  PlayerChangeAnim(p, 200);
  EXPECT_EQ(anim.set, def->Anims);
  EXPECT_EQ(p->UsingOwnerAnims, 0);
}

TEST(PlayerReset, AutoTurnFacesAnOpponentBehind) {
  struct Case {
    const char *what;
    int ctrl, roundState, stateType;
    bool noAutoTurn;
    float p2x;
    int facing, action;  // after the call; action -1: unchanged (0)
  };
  // The player stands at 0 facing right, so an opponent at -30 is behind it and one at 0 is not.
  // Lack of control stops the turn in the fight but not once the round is over, and in the air the
  // facing changes without an action.
  const Case cases[] = {
      {"standing, p2 walks behind", 1, kRoundFight, kStateTypeStand, false, -30.0f, -1, 5},
      {"crouching", 1, kRoundFight, kStateTypeCrouch, false, -30.0f, -1, 6},
      {"in the air: no turning action", 1, kRoundFight, kStateTypeAir, false, -30.0f, -1, 0},
      {"p2 in front", 1, kRoundFight, kStateTypeStand, false, 30.0f, 1, 0},
      {"p2 at the same x", 1, kRoundFight, kStateTypeStand, false, 0.0f, 1, 0},
      {"noautoturn asserted", 1, kRoundFight, kStateTypeStand, true, -30.0f, 1, 0},
      {"no control in the fight", 0, kRoundFight, kStateTypeStand, false, -30.0f, 1, 0},
      {"no control once the round is over", 0, kRoundOver, kStateTypeStand, false, -30.0f, -1, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MatchScope scope;
    // The turning actions 5 and 6 come from the complete fixture.
    const int tester = scope.AddCharacter(CompleteCharFixture());
    CharDef *def = CharCacheAcquire(tester);
    Player *p = scope.Place(1, def, 1, 0.0f, 1);
    Player *p2 = scope.Place(2, def, 2, c.p2x, -1);
    ASSERT_TRUE(p && p2);
    p->Ctrl = c.ctrl;
    p->StateType = c.stateType;
    p->AssertFlags[kAssertNoAutoTurn] = c.noAutoTurn;
    Game->match.roundState = c.roundState;
    PlayerAutoTurn(p, p2);
    EXPECT_EQ(p->Facing, c.facing);
    // The two facings use different codes: 1 and -1 on the player are 0 and 1 in its button queue.
    EXPECT_EQ(p->Buttons.facing, c.facing == -1 ? 1 : 0) << "left and right follow the facing";
    EXPECT_EQ(p->Anim->actionSlot, TableFind(def->Anims->actions, 0, c.action));
  }
}

TEST(PlayerReset, TurningSwapsTheHeldDirection) {
  MatchScope scope;
  Player *p = scope.Place(1, CharCacheAcquire(scope.AddCharacter(CharFixtureMake())), 1);
  ASSERT_NE(p, nullptr);
  InputButtonsPush(&p->Buttons, kKeySlotRight);
  // Pop returns 0 when the queue is empty. Draining it here takes out the press of Right, while
  // the key still counts as held, so what is popped later was added by the turn.
  while (InputButtonsPop(&p->Buttons)) {
  }
  PlayerTurn(p);
  EXPECT_EQ(p->Facing, -1);
  EXPECT_EQ(p->Buttons.facing, 1);
  // The order matters: the old direction is released before the new one is pressed, so a command
  // reader never sees both held.
  EXPECT_EQ(InputButtonsPop(&p->Buttons), kKeySlotRight + kInputButtonDevice + kInputButtonRelease);
  EXPECT_EQ(InputButtonsPop(&p->Buttons), kKeySlotLeft + kInputButtonDevice);
  PlayerTurn(p);
  EXPECT_EQ(p->Facing, 1);
  EXPECT_EQ(p->Buttons.facing, 0);
}

}  // namespace
