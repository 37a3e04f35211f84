// Statedefs: their keys with defaults and letter codes, controller labels,
// the error chains, repeated and language-qualified headers, appending with
// the first definition of a number winning, and the relations a state runs
// with.
#include <cfloat>

#include "tests/script/script_fixture.h"

namespace {

// The tests compile inline state text through StatesHolder against a ScriptChar and then inspect
// the table that comes out, so parsing and storage are exercised together. Load and Append clear
// the shared game error text, run the parser and copy what it wrote into error. The holder owns
// the table and frees it at the end of its scope. Keys that hold expressions are compared through
// IntOf and FloatOf. The relations test at the end parses nothing: it builds players by hand and
// puts them into the shared Game slots.
const char kNullCtrl[] = "[State 200, 1]\ntype = Null\ntrigger1 = 1\n";

// Gives the value of an expression that compiled to a single int constant, and 12345 for anything
// else. No test here expects 12345, so a float or a longer expression fails the comparison instead
// of matching by chance.
int IntOf(const Expr &e) { return e.Count == kExprConstant && e.Type == kExprInt ? e.Value.i : 12345; }
// An int constant gives 12345.0f as well, so velset = 3 must have been stored as a float to
// compare equal to 3.0f.
float FloatOf(const Expr &e) { return e.Count == kExprConstant && e.Type == kExprFloat ? e.Value.f : 12345.0f; }

// The load succeeding at all is part of the test: statedef -2 carries an anim with an unclosed
// bracket, which would fail it if that key were compiled.
TEST(StateDef, KeysKeepTheirDefaultsUnlessGiven) {
  ScriptChar fighter;
  StatesHolder s;
  ASSERT_TRUE(s.Load(std::string("[Statedef 200]\n") + kNullCtrl +
                         "[Statedef 201]\ntype = air\nmovetype = h\nphysics = c\njuggle = 4\nfacep2 = 1\n"
                         "hitdefpersist = 1\nhitcountpersist = 1\nmovehitpersist = 1\nsprpriority = 2\n"
                         "velset = 1, -2.5\nctrl = 0\nanim = 45\npoweradd = 30\n" +
                         kNullCtrl + "[Statedef 202]\ntype = U\nmovetype = U\nphysics = U\nvelset = 3\n" +
                         kNullCtrl + "[Statedef -2]\ntype = Q\nanim = (\n" + kNullCtrl,
                     fighter))
      << s.error;
  const StateDef *d = s.Find(200);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Type, kStateTypeStand);
  EXPECT_EQ(d->MoveType, kMoveTypeIdle);
  EXPECT_EQ(d->Physics, kPhysicsNone);
  // Minus one stands for a key that was not given, which keeps ctrl = 0 in statedef 201 distinct
  // from a missing ctrl.
  EXPECT_EQ(IntOf(d->Juggle), -1);
  EXPECT_EQ(IntOf(d->Ctrl), -1);
  EXPECT_EQ(IntOf(d->Anim), -1);
  // Here the default is an ordinary 0, so a missing key and an explicit 0 store the same value.
  EXPECT_EQ(IntOf(d->PowerAdd), 0);
  EXPECT_EQ(IntOf(d->FaceP2), 0);
  // Whether sprpriority was written is kept in a flag beside its expression, so the value itself
  // needs no reserved number.
  EXPECT_EQ(d->HasSprPriority, 0);
  // -FLT_MAX marks a velocity axis as not given. It is finite, so a written value that overflows
  // to minus infinity still differs from it.
  EXPECT_EQ(FloatOf(d->VelSetX), -FLT_MAX);
  EXPECT_EQ(FloatOf(d->VelSetY), -FLT_MAX);
  EXPECT_EQ(d->Controllers->count, 1);

  const StateDef *g = s.Find(201);
  // type was written as the word air, movetype and physics as single lower-case letters, while
  // statedef 202 uses capitals: both spellings and both cases are accepted.
  EXPECT_EQ(g->Type, kStateTypeAir);
  EXPECT_EQ(g->MoveType, kMoveTypeHit);
  EXPECT_EQ(g->Physics, kPhysicsCrouch);
  EXPECT_EQ(IntOf(g->Juggle), 4);
  EXPECT_EQ(IntOf(g->FaceP2), 1);
  EXPECT_EQ(IntOf(g->HitDefPersist), 1);
  EXPECT_EQ(IntOf(g->HitCountPersist), 1);
  EXPECT_EQ(IntOf(g->MoveHitPersist), 1);
  EXPECT_EQ(g->HasSprPriority, 1);
  EXPECT_EQ(IntOf(g->SprPriority), 2);
  EXPECT_EQ(FloatOf(g->VelSetX), 1.0f);
  EXPECT_EQ(FloatOf(g->VelSetY), -2.5f);
  EXPECT_EQ(IntOf(g->Ctrl), 0);
  EXPECT_EQ(IntOf(g->Anim), 45);
  EXPECT_EQ(IntOf(g->PowerAdd), 30);

  const StateDef *u = s.Find(202);
  EXPECT_EQ(u->Type, kStateTypeUnchanged);
  EXPECT_EQ(u->MoveType, kMoveTypeUnchanged);
  EXPECT_EQ(u->Physics, kPhysicsUnchanged);
  EXPECT_EQ(FloatOf(u->VelSetX), 3.0f);
  // velset = 3 fills X alone; Y keeps the marker instead of becoming 0.
  EXPECT_EQ(FloatOf(u->VelSetY), -FLT_MAX);

  // Keys of negative statedefs are not read: everything stays zero.
  const StateDef *n = s.Find(-2);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Type, 0);
  EXPECT_EQ(n->Anim.Count, 0);
  EXPECT_EQ(n->VelSetX.Count, 0);
  // Skipping the keys does not skip the group: the controller below them is still stored.
  EXPECT_EQ(n->Controllers->count, 1);
}

// A state number that is not numeric reads as 0, so [Statedef abc] is found as state 0.
TEST(StateDef, StateNumbersAndControllerLabels) {
  ScriptChar fighter;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef abc]\n[State 0]\ntype = Null\ntrigger1 = 1\n"
                     "[State 0, 3]\ntype = Null\ntrigger1 = 1\n"
                     "[State 9, Hit]\ntype = Turn\ntrigger1 = 1\n"
                     "[Statedef200]\n[State 5, 1]\ntype = Null\ntrigger1 = 1\n"
                     "[Statedef -1]\n[state -1,-4]\ntype = Null\ntrigger1 = 1\n",
                     fighter))
      << s.error;
  EXPECT_EQ(s.table->Defs->count, 2) << "a header without the blank is no statedef";
  const Table *list = s.Find(0)->Controllers;
  // These are the three controllers in front of [Statedef200]; the [State 5, 1] behind it is not
  // added to them. The number before the comma does not decide the owner, as [State 9, Hit]
  // belongs to state 0 too.
  EXPECT_EQ(list->count, 3);
  // A header without a comma gets label -1, [State 0, 3] gets 3, and the non-numeric Hit reads as
  // 0. The results are slots, so 0, 1 and 2 also show that file order is kept.
  EXPECT_EQ(TableFind((Table *)list, kSCtrlNull, -1), 0);
  EXPECT_EQ(TableFind((Table *)list, kSCtrlNull, 3), 1);
  EXPECT_EQ(TableFind((Table *)list, kSCtrlTurn, 0), 2);
  // This header is in lower case with no blank after the comma, and its label is negative.
  EXPECT_EQ(TableFind(s.Find(-1)->Controllers, kSCtrlNull, -4), 0);
}

// The chain runs from the inside out: the cause, then the controller if one was being parsed, then
// the statedef.
TEST(StateDef, FailuresGiveTheirErrorChains) {
  const struct {
    std::string text, error;
    // No row overrides this, so the whole table is read under version 1.0.
    const char *version = "1.0";
  } cases[] = {
      {"[State 200, 1]\ntype = Null\ntrigger1 = 1\n", "Need at least one statedef"},
      {"[Statedef 200]\n[Statedef 201]\n", "Need at least one state controller\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\ntype = x\n") + kNullCtrl, "State type \"x\" not valid\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\ntype =\n") + kNullCtrl, "State type \"\" not valid\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\nmovetype = z\n") + kNullCtrl,
       "State movetype \"z\" not valid\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\nphysics = G\n") + kNullCtrl,
       "State physics \"G\" not valid\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\nvelset = 1, 2, 3\n") + kNullCtrl, "\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\nanim = 1 +\n") + kNullCtrl, "\nError in [Statedef 200]"},
      {std::string("[Statedef 200]\n") + kNullCtrl + "[Statedef 300]\n[State 300, 2]\ntype = Null\n",
       "Need at least 1 trigger\nError parsing [State 300, 2]\nError in [Statedef 300]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh character and table for each row keep a failed load from affecting the next one.
    ScriptChar fighter(c.version);
    StatesHolder s;
    EXPECT_FALSE(s.Load(c.text, fighter));
    EXPECT_EQ(s.error, c.error);
  }
  // An older character ignores what follows the velset pair.
  ScriptChar older("0.9");
  StatesHolder s;
  ASSERT_TRUE(s.Load(std::string("[Statedef 200]\nvelset = 1, 2, 3\n") + kNullCtrl, older)) << s.error;
  // Y is 2 and the trailing 3 is dropped, where version 1.0 fails on the same line in the table
  // above.
  EXPECT_EQ(FloatOf(s.Find(200)->VelSetY), 2.0f);
}

// Both headers make an entry, yet each entry is filled from the first group of that name. The
// second group's type = x would otherwise fail the load.
TEST(StateDef, ARepeatedHeaderReadsTheFirstGroupAndTheFirstDefinitionWins) {
  ScriptChar fighter;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 200]\nanim = 1\n[State 200, 1]\ntype = Null\ntrigger1 = 1\n"
                     "[Statedef 200]\nanim = 2\ntype = x\n[State 200, 1]\ntype = Turn\ntrigger1 = 1\n"
                     "[State 200, 2]\ntype = Turn\ntrigger1 = 1\n",
                     fighter))
      << s.error;
  EXPECT_EQ(s.table->Defs->count, 2);
  // The walk goes over the used slots because a lookup of 200 reaches just the first of the two
  // entries.
  for (auto [slot, sd] : TableUsed<StateDef>(s.table->Defs)) {
    EXPECT_EQ(IntOf(sd->Anim), 1);
    EXPECT_EQ(sd->Controllers->count, 1);
  }
  EXPECT_EQ(TableFind(s.table->Defs, 200, 0), 0);

  // Appended files: the earlier definition stays the one found.
  ASSERT_TRUE(s.Append("[Statedef 200]\nanim = 3\n[State 200, 1]\ntype = Null\ntrigger1 = 1\n"
                       "[Statedef 5000]\nanim = 4\n[State 5000, 1]\ntype = Null\ntrigger1 = 1\n",
                       fighter))
      << s.error;
  // Two entries from the first text plus the appended 200 and 5000: the duplicate is stored as
  // well, but a lookup stops at the older one.
  EXPECT_EQ(s.table->Defs->count, 4);
  EXPECT_EQ(IntOf(s.Find(200)->Anim), 1);
  EXPECT_EQ(IntOf(s.Find(5000)->Anim), 4);
  // A file of controllers alone appends nothing and writes no message.
  EXPECT_FALSE(s.Append(kNullCtrl, fighter));
  EXPECT_EQ(s.error, "");
  // A failing append keeps what came before it, which the table frees.
  EXPECT_FALSE(s.Append("[Statedef 7]\n[State 7, 1]\ntype = Null\ntrigger1 = 1\n[Statedef 8]\n", fighter));
  EXPECT_EQ(s.error, "Need at least one state controller\nError in [Statedef 8]");
  EXPECT_NE(s.Find(7), nullptr);
}

// With the language set, [en.Statedef 200] adds no entry of its own; its group is read in place of
// the plain one.
TEST(StateDef, ALanguageGroupStandsInForItsStatedef) {
  ScriptChar fighter;
  StatesHolder s;
  const std::string text = "[Statedef 200]\nanim = 1\n[State 200, 1]\ntype = Null\ntrigger1 = 1\n"
                           "[en.Statedef 200]\nanim = 2\n[State 200, 1]\ntype = Turn\ntrigger1 = 1\n"
                           "[State 200, 2]\ntype = Turn\ntrigger1 = 1\n";
  TxtParseSetLanguage("en");
  const bool loaded = s.Load(text, fighter);
  // The language is global to the parser, so it is reset before the assertion, which would
  // otherwise leave the test on failure with en still set.
  TxtParseSetLanguage(nullptr);
  ASSERT_TRUE(loaded) << s.error;
  EXPECT_EQ(s.table->Defs->count, 1);
  EXPECT_EQ(IntOf(s.Find(200)->Anim), 2);
  // Two Turn controllers instead of the plain group's single Null: the controllers are replaced
  // along with the keys.
  EXPECT_EQ(s.Find(200)->Controllers->count, 2);
  EXPECT_EQ(s.Ctrl(200, 0)->Type, kSCtrlTurn);
}

TEST(StateDef, LongHeadersReadTheirOwnGroupAndCutTheirMessages) {
  ScriptChar fighter;
  const std::string header = "[Statedef 7 " + std::string(3000, 'x') + "]";
  StatesHolder good;
  ASSERT_TRUE(good.Load(header + "\nanim = 5\n" + "[State 7, 1]\ntype = Null\ntrigger1 = 1\n", fighter))
      << good.error;
  EXPECT_EQ(IntOf(good.Find(7)->Anim), 5);

  const std::string ctrlHeader = "[State 7, 1 " + std::string(3000, 'y') + "]";
  StatesHolder bad;
  EXPECT_FALSE(bad.Load(header + "\n" + ctrlHeader + "\ntype = Null\n", fighter));
  // The message fills its buffer, with the last byte left for the terminating zero.
  EXPECT_EQ(bad.error.size(), (size_t)kErrorTextSize - 1);
  // rfind from position 0 is a prefix test. The cause survives the cut because it stands first.
  EXPECT_EQ(bad.error.rfind("Need at least 1 trigger\nError parsing [State 7, 1 yyy", 0), 0u);
}

// Each ! waits for its operand, so the + and 64 of them make 65 pending operators, one more than
// the parser holds.
TEST(StateDef, AFatalExitInAnExpressionUnwindsWithoutLeaks) {
  ScriptChar fighter;
  const std::string deep = "trigger1 = time + " + std::string(64, '!') + "1\n";
  // The first text fails in a statedef key, the second in a trigger of the second statedef, when a
  // whole statedef has already been read.
  for (const std::string &text : {"[Statedef 1]\nanim = 2 + " + std::string(64, '!') + "1\n" + kNullCtrl,
                                   std::string("[Statedef 1]\n") + kNullCtrl + "[Statedef 2]\n" +
                                       "[State 2, 1]\ntype = Null\ntrigger1 = 1\n" + deep}) {
    FatalHook hook;
    StatesHolder s;
    try {
      s.Load(text, fighter);
      ADD_FAILURE() << "the 65th pending operator returned";
    } catch (const FatalExit &fatal) {
      EXPECT_NE(fatal.message.find("Parser stack overflow error"), std::string::npos) << fatal.message;
    }
    // Load assigns the table from the loader's return value, so the exception leaves it null and
    // the holder has nothing to free.
    EXPECT_EQ(s.table, nullptr);
  }
}

TEST(StateRelations, EnemyPowerHolderPartnerAndParent) {
  ASSERT_TRUE(CharFixtureGameStart());
  Player roots[5] = {}, helper{}, other{};
  // Slot 0 stays empty and roots[0] unused, so a root's index, slot and Id are the same number.
  Player *slots[6] = {nullptr, &roots[1], &roots[2], &roots[3], &roots[4], &helper};
  Game->players.players = slots;
  Game->players.slotCount = 5;
  for (int n = 1; n <= 4; n++) {
    roots[n].Id = n;
    // Roots 1 and 3 form side 1, roots 2 and 4 side 2.
    roots[n].TeamSide = n % 2 ? 1 : 2;
    roots[n].Root = &roots[n];
  }
  roots[3].P2 = &roots[2];
  helper = {};
  helper.Id = 9;
  helper.IsHelper = 1;
  helper.TeamSide = 1;
  helper.Parent = &roots[3];
  helper.ParentId = 3;
  helper.Root = &roots[3];

  StateRelations r;
  Game->rules.gameType = 0;
  StateRelationsInit(&r, &roots[3]);
  EXPECT_EQ(r.Enemy, &roots[2]);
  // In game type 0 a side shares its power: root 1 holds it for root 3, while root 2, the first of
  // its side, holds its own.
  EXPECT_EQ(r.PowerHolder, &roots[1]);
  EXPECT_EQ(r.Partner, &roots[1]);
  EXPECT_EQ(r.Parent, nullptr);
  EXPECT_EQ(r.Root, &roots[3]);
  StateRelationsInit(&r, &roots[2]);
  EXPECT_EQ(r.Partner, &roots[4]);
  EXPECT_EQ(r.PowerHolder, &roots[2]);

  StateRelationsInit(&r, &helper);
  EXPECT_EQ(r.Parent, &roots[3]);
  // A helper has no partner, but it still shares its side's power holder.
  EXPECT_EQ(r.Partner, nullptr);
  EXPECT_EQ(r.PowerHolder, &roots[1]);
  helper.ParentId = 4;  // the parent's record now holds another player
  StateRelationsInit(&r, &helper);
  // The pointer still leads to root 3, whose Id is 3 and not the recorded 4, so the parent counts
  // as gone.
  EXPECT_EQ(r.Parent, nullptr);

  Game->rules.gameType = 1;
  StateRelationsInit(&r, &roots[3]);
  // Enemy is null although root 3 still has its P2, and power is no longer shared; the partner is
  // found as before.
  EXPECT_EQ(r.Enemy, nullptr);
  EXPECT_EQ(r.PowerHolder, &roots[3]);
  EXPECT_EQ(r.Partner, &roots[1]);
  StateRelationsInit(&r, &other);  // in no slot
  EXPECT_EQ(r.Partner, nullptr);

  // The players and the slot array are locals, so Game must let go of them before they end with
  // the test.
  Game->players.players = nullptr;
  Game->players.slotCount = 0;
  CharFixtureGameEnd();
}

}  // namespace
