// Expression and trigger evaluation on a match of two players and a helper:
// the operator rules with their warnings and edge values, laziness of the
// controller trigger test and of cond, redirection, random, and the trigger
// values with their clamps and the command test's asked list.
#include <cmath>
#include <cstring>

#include "tests/anim/anim_fixture.h"
#include "tests/script/script_fixture.h"

namespace {

// One evaluation's outcome. The code decides which member counts: the tests read i for an int or
// none result and f for a float one.
struct Value {
  int code;  // ExprEvalResult
  int32_t i;
  float f;
};

// Compiles, evaluates and frees the expression in one call, so callers own nothing afterwards. A
// null p means player 1. Both outputs start at 0, so a member the evaluator leaves alone reads as
// 0.
Value Eval(ScriptMatch &m, const std::string &text, Player *p = nullptr) {
  Expr e = m.Compile(text);
  Value v{0, 0, 0.0f};
  v.code = ExprEval(p ? p : m.p1, &e, &v.i, &v.f);
  ExprFree(&e);
  return v;
}

// Integer quotients drop the fraction toward zero and the remainder takes the left operand's sign:
// -7 / 2 is -3 and -7 % 2 is -1, while 7 % -2 is 1. A none operand counts as 0 in a sum, so 1 / 0
// + 5 is 5. Products keep the low 32 bits: 65536 * 65536 is 2 to the 32nd and wraps to 0.
TEST(ExprEval, OperatorRowsAndEdgeValues) {
  ScriptMatch m;
  const struct {
    const char *text;
    int code;
    // A double holds every 32-bit integer exactly, including -2147483648, so one column serves
    // both int and float rows.
    double value;
    const char *warning;  // null: none
  } rows[] = {
      {"7 / 2", kExprEvalInt, 3, nullptr},
      {"-7 / 2", kExprEvalInt, -3, nullptr},
      {"-7 % 2", kExprEvalInt, -1, nullptr},
      {"7 % -2", kExprEvalInt, 1, nullptr},
      {"7.0 / 2", kExprEvalFloat, 3.5, nullptr},
      {"1 / 0", kExprEvalNone, 0, "Divison by zero"},
      {"1 / 0 + 5", kExprEvalInt, 5, "Divison by zero"},
      {"5 % 0", kExprEvalNone, 0, "Modulus by zero"},
      {"2 ** -1", kExprEvalFloat, 0.5, nullptr},
      {"2 ** 31", kExprEvalInt, 2147483647, "int exponentiation clamped to INT_MAX"},
      {"-8.0 ** 0.5", kExprEvalNone, 0, "Invalid exponentiation"},
      {"0.0 = -0.0", kExprEvalInt, 1, nullptr},
      {"1 && 0.5", kExprEvalInt, 1, nullptr},
      {"~0", kExprEvalInt, -1, nullptr},
      {"5 = [1, 5]", kExprEvalInt, 1, nullptr},
      {"5 = [1, 5)", kExprEvalInt, 0, nullptr},
      {"5 != (1, 5)", kExprEvalInt, 1, nullptr},
      {"2.5 = [2, 3]", kExprEvalInt, 1, nullptr},
      {"var(60) := 1", kExprEvalInt, 1, "Assignment to illegal variable ignored"},
      // Wrapping integer arithmetic and the quotients 32 bits cannot hold.
      {"2147483647 + 1", kExprEvalInt, -2147483648.0, nullptr},
      {"-2147483647 - 2", kExprEvalInt, 2147483647, nullptr},
      {"65536 * 65536", kExprEvalInt, 0, nullptr},
      {"-(-2147483647 - 1)", kExprEvalInt, -2147483648.0, nullptr},
      {"(-2147483647 - 1) / -1", kExprEvalInt, -2147483648.0, nullptr},
      {"(-2147483647 - 1) % -1", kExprEvalInt, 0, nullptr},
      {"abs(-2147483647 - 1)", kExprEvalInt, -2147483648.0, nullptr},
      // Not-a-number: <= and >= are the negations of > and <.
      {"(-8.0 ** 0.5) <= 1", kExprEvalInt, 1, "Invalid exponentiation"},
      {"ln(-1.0 ** 0.5) <= 1.0", kExprEvalInt, 1, nullptr},
      // A none value tested against an interval stays none.
      {"(1 / 0) = [0, 3]", kExprEvalNone, 0, "Divison by zero"},
      {"(1 / 0) + 2", kExprEvalInt, 2, "Divison by zero"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text);
    // Without this, text logged for an earlier row could satisfy the search for this row's
    // warning.
    m.ClearWarnings();
    const Value v = Eval(m, r.text);
    EXPECT_EQ(v.code, r.code);
    if (r.code == kExprEvalInt) {
      EXPECT_EQ(v.i, (int32_t)r.value);
    }
    if (r.code == kExprEvalFloat) {
      EXPECT_FLOAT_EQ(v.f, (float)r.value);
    }
    // A none result still delivers 0 in i, so a caller that ignores the code reads 0 and not a
    // stale number.
    if (r.code == kExprEvalNone) {
      EXPECT_EQ(v.i, 0);
    }
    if (r.warning) {
      // The search is for a part of the log, so a row gives only the fixed wording, without
      // whatever the log prints around it.
      EXPECT_NE(m.Warnings().find(r.warning), std::string::npos) << m.Warnings();
    }
    // Top is the index of the topmost entry and -1 means empty. The stack is shared by successive
    // evaluations, so an entry left behind would stay under the next one.
    EXPECT_EQ(ExprStack.Top, -1) << "the stack is left as found";
  }
  // The only assignment among the rows goes to var(60), one past the last valid index. Its value
  // is still the result, but no variable may have changed.
  for (int i = 0; i < kPlayerVars; i++) EXPECT_EQ(m.p1->Var[i], 0);
}

// An assignment is itself a value, of the type of the variable written: storing the int 2 in
// fvar(1) gives the float 2.0.
TEST(ExprEval, AssignmentsAndConversions) {
  ScriptMatch m;
  Value v = Eval(m, "fvar(1) := 2");
  EXPECT_EQ(v.code, kExprEvalFloat);
  EXPECT_FLOAT_EQ(v.f, 2.0f);
  EXPECT_FLOAT_EQ(m.p1->FVar[1], 2.0f);
  // The chain works from the right: var(4) takes 9 first, and the value of that assignment then
  // goes into var(3).
  v = Eval(m, "var(3) := var(4) := 9");
  EXPECT_EQ(v.i, 9);
  EXPECT_EQ(m.p1->Var[3], 9);
  EXPECT_EQ(m.p1->Var[4], 9);

  // Reading a float as an int cuts toward zero, so -3.7 becomes -3 and not -4. A none result reads
  // as 0 in both types.
  const struct {
    const char *text;
    int32_t asInt;
    float asFloat;
  } conv[] = {{"3.7", 3, 3.7f}, {"-3.7", -3, -3.7f}, {"3", 3, 3.0f}, {"1 / 0", 0, 0.0f}};
  for (const auto &c : conv) {
    SCOPED_TRACE(c.text);
    Expr e = m.Compile(c.text);
    EXPECT_EQ(ExprEvalInt(m.p1, &e, 0), c.asInt);
    EXPECT_EQ(ExprEvalIntOrZero(m.p1, &e), c.asInt);
    EXPECT_FLOAT_EQ(ExprEvalFloat(m.p1, &e), c.asFloat);
    ExprFree(&e);
  }
  m.ClearWarnings();
  // The time is 0 in this fresh match, so the sum is 2.5 and is cut to 2.
  Expr e = m.Compile("2.5 + time");
  // The quiet reader has to run before the one that warns: the check that the log lacks
  // "truncated" would fail if the two calls changed places.
  EXPECT_EQ(ExprEvalIntOrZero(m.p1, &e), 2);
  EXPECT_EQ(m.Warnings().find("truncated"), std::string::npos);
  // With 1 as the last argument the same cut from 2.5 to 2 is written to the log.
  EXPECT_EQ(ExprEvalInt(m.p1, &e, 1), 2);
  EXPECT_NE(m.Warnings().find("Warning: expression truncated to integer:"), std::string::npos);
  ExprFree(&e);
}

// The two failures travel differently. A type mismatch ends inside ExprEval through the fatal
// exit, which FatalHook turns into a FatalExit exception. A malformed list comes back as a code,
// and each reader on top of ExprEval decides what to do with it.
TEST(ExprEval, TypeMismatchAndMalformedAreFatal) {
  ScriptMatch m;
  FatalHook hook;
  Expr e = m.Compile("5.5 % 2");
  try {
    int32_t i;
    float f;
    ExprEval(m.p1, &e, &i, &f);
    // Reached only if ExprEval comes back, which it must not do after a mismatch.
    ADD_FAILURE() << "returned";
  } catch (const FatalExit &fatal) {
    EXPECT_NE(fatal.message.find("Type mismatch detected: 27"), std::string::npos) << fatal.message;
    EXPECT_NE(fatal.message.find("Types: float,int,oper,"), std::string::npos) << fatal.message;
  }
  ExprFree(&e);
  // The exception left the evaluation half done, so operands may still lie on the shared stack.
  // Emptying it by hand lets the checks of Top below start from -1.
  ExprStack.Top = -1;
  // A token list the compiler would never give: an operator short of operands.
  ExprValue values[2];
  // The list says "1 +": the add finds one operand where it needs two.
  uint8_t types[2] = {kExprInt, kExprOperator};
  values[0].i = 1;
  values[1].i = kExprOpAdd;
  // The arrays are locals of the test, so bad owns nothing and is not passed to ExprFree as the
  // compiled expressions are.
  Expr bad{};
  bad.Values = values;
  bad.Types = types;
  bad.Count = 2;
  int32_t i = 0;
  float f = 0;
  // Unlike the mismatch above, this returns normally and has already brought the stack back to
  // empty.
  EXPECT_EQ(ExprEval(m.p1, &bad, &i, &f), kExprEvalMalformed);
  EXPECT_EQ(ExprStack.Top, -1);
  EXPECT_EQ(ExprEvalIntOrZero(m.p1, &bad), 0) << "the lenient reader goes on with 0";
  EXPECT_EQ(ExprStack.Top, -1);
  try {
    // The strict reader makes the same code fatal, and its message names the player, the id and
    // the state.
    ExprEvalInt(m.p1, &bad, 0);
    ADD_FAILURE() << "returned";
  } catch (const FatalExit &fatal) {
    EXPECT_NE(fatal.message.find("Player Alpha (10) in state 0: malformed expression"), std::string::npos)
        << fatal.message;
  }
  // Both error texts are global and outlive the test, so they are emptied for whatever runs next.
  LibErrorText[0] = 0;
  GameErrorText()[0] = 0;
}

TEST(ExprEval, AValueStackOverflowNamesThePlayerItsStateAndItsCharactersFile) {
  ScriptMatch m;
  // Zeroed, so entry 0 has an empty folder and file name. Only entry 1, which player 2 is pointed
  // at below, can supply the path in the expected message.
  CharInfo roster[2] = {};
  TextCopy(roster[1].folder, sizeof roster[1].folder, "chars/beta/");
  TextCopy(roster[1].defFile, sizeof roster[1].defFile, "beta.def");
  Game->charList.roster = roster;
  Game->charList.count = 2;
  m.chars[1].RosterIndex = 1;
  // A state other than 0 shows that the message reads it from the player being evaluated.
  m.p2->StateNo = 210;
  // Each operator of the ladder binds tighter than the one before, so each
  // leaves its left operand waiting: eleven values a level while cond runs
  // its chosen argument on top, twelve levels past the 128 entries.
  const std::string ladder = "time || time ^^ time && time | time ^ time & time = time < time + time * time ** ";
  std::string text = "time";
  // Each pass makes the text so far the chosen argument of a new cond, so the outer operands still
  // wait while the inner ones are pushed. Eleven levels leave 121 values waiting and the twelfth
  // brings that to 132, more than the 128 entries.
  for (int level = 0; level < 12; level++) text = ladder + "cond(1, " + text + ", 0)";
  Expr e = m.Compile(text);
  {
    FatalHook hook;
    try {
      int32_t i;
      float f;
      ExprEval(m.p2, &e, &i, &f);
      ADD_FAILURE() << "returned";
    } catch (const FatalExit &fatal) {
      // The whole message is compared, so the folder and the file name must join without an added
      // separator.
      EXPECT_EQ(fatal.message,
                "Error message: Player Beta (11) in state 210 of chars/beta/beta.def\n\n"
                "Library error message: Expression stack overflow.\n\n");
    }
  }
  ExprFree(&e);
  // The overflow left the evaluator by exception with the stack full, and a later test would
  // overflow at once if Top stayed there.
  ExprStack.Top = -1;
  // The roster is a local array. The global game must let go of it before the test returns, or it
  // would keep a pointer to a dead stack frame.
  Game->charList = CharList{};
  LibErrorText[0] = 0;
  GameErrorText()[0] = 0;
}

// ---------------------------------------------------------------------------
// Controller trigger tests

// Trigger lines by group (-1 triggerall), as a controller holds them.
struct Triggers {
  Table *table = TableCreate(8, sizeof(Expr));
  ~Triggers() { ExprListFree(table); }
  // Lines are keyed by group and by their place in the group, counted from 0. The compiled
  // expression is not freed here: it belongs to the table from now on and goes with it in the
  // destructor.
  void Add(ScriptMatch &m, int group, int line, const std::string &text) {
    Expr e = m.Compile(text);
    TableAdd(table, &e, group, line);
  }
};

// The counting prefix yields the new count, which is at least 1 and so true. The truth of a line
// is therefore that of the digit after &&, while var(0) tells how many lines ran.
TEST(TrigArrayTest, StopsAtTheFirstFalseLineAndPassesOnAGroup) {
  ScriptMatch m;
  // var(0) counts every line evaluated.
  const std::string count = "(var(0) := var(0) + 1) && ";
  {
    Triggers t;
    t.Add(m, -1, 0, count + "0");
    t.Add(m, -1, 1, count + "1");
    t.Add(m, 0, 0, count + "1");
    // The last argument is the number of numbered groups. The triggerall lines, kept under -1, are
    // not counted in it.
    EXPECT_EQ(TrigArrayTest(t.table, m.p1, 1), 0);
    EXPECT_EQ(m.p1->Var[0], 1) << "a false triggerall line stops everything";
  }
  // The variable belongs to the match and not to the block, so it would carry the count over.
  m.p1->Var[0] = 0;
  {
    Triggers t;
    t.Add(m, -1, 0, count + "1");
    t.Add(m, 0, 0, count + "0");
    t.Add(m, 0, 1, count + "1");  // not reached: its group already failed
    t.Add(m, 1, 0, count + "1");
    t.Add(m, 1, 1, count + "1");
    t.Add(m, 2, 0, count + "1");  // not reached: group 1 passed
    EXPECT_EQ(TrigArrayTest(t.table, m.p1, 3), 1);
    // One triggerall line, the failing first line of group 0 and the two lines of group 1 make
    // four.
    EXPECT_EQ(m.p1->Var[0], 4);
  }
  {
    Triggers t;
    t.Add(m, -1, 0, "1");
    EXPECT_EQ(TrigArrayTest(t.table, m.p1, 0), 0) << "triggerall lines alone never fire";
  }
  {
    FatalHook hook;
    Triggers t;
    t.Add(m, 0, 1, "1");
    EXPECT_THROW(TrigArrayTest(t.table, m.p1, 1), FatalExit);
    EXPECT_STREQ(GameErrorText(), "TrigArrayTest bug");
    GameErrorText()[0] = 0;
  }
}

// A parsed controller's test reads its lines from the order built at the
// parse: the same lines in the same order as the keyed look-up, whatever
// order the file gives them in. Each line appends its digit to var(0).
TEST(TrigCtrlTest, ParsedLinesRunInTheKeyedOrder) {
  ScriptMatch m;
  const auto line = [](int digit, int truth) {
    return "(var(0) := var(0) * 10 + " + std::to_string(digit) + ") && " + std::to_string(truth) + "\n";
  };
  const struct {
    std::string lines;
    int result;
    int32_t order;  // the digits of the lines evaluated, in order
  } cases[] = {
      {"triggerall = " + line(1, 0) + "trigger1 = " + line(2, 1), 0, 1},
      {"trigger2 = " + line(5, 1) + "triggerall = " + line(1, 1) + "trigger1 = " + line(2, 1) +
           "trigger1 = " + line(3, 0) + "trigger1 = " + line(4, 1) + "triggerall = " + line(6, 1),
       1, 16235},
      {"trigger1 = " + line(2, 1) + "trigger1 = " + line(3, 1) + "trigger2 = " + line(4, 1), 1, 23},
      {"trigger1 = " + line(2, 0) + "trigger2 = " + line(3, 1) + "trigger2 = " + line(4, 0) +
           "trigger3 = " + line(5, 0),
       0, 2345},
  };
  for (const auto &c : cases) {
    StatesHolder s;
    ASSERT_TRUE(s.Load(OneController("type = Null\n" + c.lines), m.chr)) << s.error;
    const SCtrl *ctrl = s.Ctrl(200, 0);
    // Checks both that the controller was found and that the parse built its order. It has to stop
    // the test, since the next lines read through ctrl.
    ASSERT_TRUE(ctrl && ctrl->trigOrder) << c.lines;
    m.p1->Var[0] = 0;
    EXPECT_EQ(TrigCtrlTest(ctrl, m.p1), c.result) << c.lines;
    EXPECT_EQ(m.p1->Var[0], c.order) << c.lines;
    // The second run starts from 0 again, or its digits would be appended to those of the first.
    m.p1->Var[0] = 0;
    EXPECT_EQ(TrigArrayTest(ctrl->Triggers, m.p1, ctrl->TriggerGroups), c.result) << c.lines;
    EXPECT_EQ(m.p1->Var[0], c.order) << "keyed: " << c.lines;
  }
}

// ifelse is the counterpart: it evaluates all its arguments, so a none in the one not chosen makes
// the whole result none and logs its warning. Both give a result of the chosen argument's type.
TEST(TrigEval, CondEvaluatesOnlyTheChosenArgument) {
  ScriptMatch m;
  Value v = Eval(m, "cond(1, 5, 1/0)");
  EXPECT_EQ(v.code, kExprEvalInt);
  EXPECT_EQ(v.i, 5);
  // This must be checked before the ifelse below, which logs that very warning.
  EXPECT_EQ(m.Warnings().find("Divison by zero"), std::string::npos);
  v = Eval(m, "cond(0, var(1) := 3, var(2) := 4)");
  EXPECT_EQ(v.i, 4);
  // The assignment in the argument passed over left no trace, which shows it was skipped and not
  // merely ignored.
  EXPECT_EQ(m.p1->Var[1], 0);
  EXPECT_EQ(m.p1->Var[2], 4);
  v = Eval(m, "ifelse(1, 5, 1/0)");
  EXPECT_EQ(v.code, kExprEvalNone);
  EXPECT_NE(m.Warnings().find("Divison by zero"), std::string::npos);
  v = Eval(m, "ifelse(0, 5, 2.5)");
  EXPECT_EQ(v.code, kExprEvalFloat);
  EXPECT_FLOAT_EQ(v.f, 2.5f);
}

// The two players get different life values, so the number returned tells whose was read.
TEST(TrigEval, RedirectionReadsTheOtherPlayerOrGivesNone) {
  ScriptMatch m;
  m.p2->Life = 640;
  m.p1->Life = 700;
  EXPECT_EQ(Eval(m, "enemy, life").i, 640);
  EXPECT_EQ(Eval(m, "parent, life", m.helper).i, 700);
  EXPECT_EQ(Eval(m, "helper(7), ishelper(7)").i, 1);
  EXPECT_EQ(Eval(m, "root, ishelper", m.helper).i, 0);
  EXPECT_EQ(Eval(m, "p2life").i, 640);

  m.ClearWarnings();
  const Value v = Eval(m, "parent, life");
  EXPECT_EQ(v.code, kExprEvalNone);
  EXPECT_NE(m.Warnings().find("has no parent"), std::string::npos);
  // A none value compares as 0, so a missing parent makes "> 0" false and "= 0" true.
  EXPECT_EQ(Eval(m, "(parent, life) > 0").i, 0);
  EXPECT_EQ(Eval(m, "(parent, life) = 0").i, 1);
  // The redirection fails while its trigger still has an argument of its own to deal with. The
  // stack check at the end covers this case too.
  EXPECT_EQ(Eval(m, "playerid(99), var(abs(-1))").code, kExprEvalNone);
  EXPECT_NE(m.Warnings().find("tried to access non-existent player with ID 99"), std::string::npos);
  m.ClearWarnings();
  // The players hold 700 and 640, so 1000 can only be the helper's life. The lookup succeeds and
  // warns all the same.
  EXPECT_EQ(Eval(m, "helper(-5), life").i, 1000) << "a negative id looks for any helper";
  EXPECT_NE(m.Warnings().find("Illegal helper ID in retargeted trigger"), std::string::npos);
  EXPECT_EQ(ExprStack.Top, -1);
}

TEST(TrigEval, RandomAdvancesTheMatchGenerator) {
  ScriptMatch m;
  MatchQuoteRandomSeed(5);
  // A copy of the generator, taken after seeding and before the first evaluation, so that it steps
  // alongside the match's own and predicts each draw.
  RandomGen expected = Game->match.matchRandom;
  for (int n = 0; n < 4; n++) {
    const Value v = Eval(m, "random");
    // The remainder by 1000 puts a draw in the range 0 to 999: a draw of 12345 would give 345.
    EXPECT_EQ(v.i, (int32_t)(RandomGenNext(&expected) % 1000u));
    EXPECT_GE(v.i, 0);
    EXPECT_LE(v.i, 999);
  }
  // Equal states after four rounds mean that each evaluation drew exactly once.
  EXPECT_EQ(Game->match.matchRandom.state, expected.state);
}

TEST(TrigEval, ValuesAndTheirEdges) {
  ScriptMatch m;
  // Player 1 shows the first of two elements of 3 ticks each.
  SetPtr anims = ParseAnim(ActionText(0, {3, 3}));
  ASSERT_NE(anims, nullptr);
  // The instance plays from anims, so it has to be freed before anims goes out of scope.
  m.p1->Anim = AnimInstCreate(anims.get(), nullptr);
  AnimInstChangeAction(m.p1->Anim, 0);
  // With 7 ticks in the state, "timemod = 3, 1" holds because 7 % 3 is 1, and 7 lies within [5,
  // 8].
  m.p1->StateTime = 7;
  m.p1->Var[2] = 42;
  m.p1->FVar[39] = 1.5f;
  // The value 2147483647.0 is clamped because a float cannot hold it: it rounds up to 2147483648,
  // one past the largest int. animelemno takes an offset in ticks, so 0 is still element 1 and 3
  // ticks on is element 2. Name tests ignore case, hence "beta" matches Beta.
  const struct {
    const char *text;
    int code;
    double value;
    const char *warning;
  } rows[] = {
      {"floor(-0.5)", kExprEvalInt, -1, nullptr},
      {"ceil(-0.5)", kExprEvalInt, 0, nullptr},
      {"floor(3)", kExprEvalInt, 3, nullptr},
      {"abs(-2.5)", kExprEvalFloat, 2.5, nullptr},
      {"floor(3.0e10)", kExprEvalInt, 2147483647, "Floor() result clamped to INT_MAX"},
      {"ceil(-3.0e10)", kExprEvalInt, -2147483648.0, "Ceil() result clamped to INT_MIN"},
      {"floor(2147483647.0)", kExprEvalInt, 2147483647, "Floor() result clamped to INT_MAX"},
      {"log(2, 8)", kExprEvalFloat, 3.0, nullptr},
      {"log(1, 8)", kExprEvalNone, 0, "took log with non-positive base or argument."},
      {"log(2, 0)", kExprEvalNone, 0, "took log with non-positive base or argument."},
      {"ln(0)", kExprEvalNone, 0, "took ln of a non-positive number"},
      {"asin(2)", kExprEvalNone, 0, "asin argument out of range"},
      {"var(60)", kExprEvalNone, 0, "var index out of range"},
      {"var(2)", kExprEvalInt, 42, nullptr},
      {"fvar(39)", kExprEvalFloat, 1.5, nullptr},
      {"timemod = 3, 1", kExprEvalInt, 1, nullptr},
      {"time = [5, 8]", kExprEvalInt, 1, nullptr},
      {"p2name = \"Beta\"", kExprEvalInt, 1, nullptr},
      {"p2name != \"beta\"", kExprEvalInt, 0, nullptr},
      {"numhelper", kExprEvalInt, 1, nullptr},
      {"numhelper(8)", kExprEvalInt, 0, nullptr},
      {"ishelper", kExprEvalInt, 0, nullptr},
      {"teamside", kExprEvalInt, 1, nullptr},
      {"p2dist x", kExprEvalFloat, 50, nullptr},
      {"const(size.attack.dist)", kExprEvalInt, 0, nullptr},
      {"animelemno(0)", kExprEvalInt, 1, nullptr},
      {"animelemno(3)", kExprEvalInt, 2, nullptr},
      {"animelemno(1 / 0)", kExprEvalNone, 0, "Divison by zero"},
      // A truncated argument is the read player's: the redirected one.
      {"enemy, var(2.5)", kExprEvalInt, 0, "Player Beta (11) in state 0: trigger arg truncated to int"},
      {"var(2.5)", kExprEvalInt, 42, "Player Alpha (10) in state 0: trigger arg truncated to int"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text);
    m.ClearWarnings();
    const Value v = Eval(m, r.text);
    EXPECT_EQ(v.code, r.code);
    if (r.code == kExprEvalInt) {
      EXPECT_EQ(v.i, (int32_t)r.value);
    }
    if (r.code == kExprEvalFloat) {
      EXPECT_FLOAT_EQ(v.f, (float)r.value);
    }
    if (r.warning) {
      EXPECT_NE(m.Warnings().find(r.warning), std::string::npos) << m.Warnings();
    }
    EXPECT_EQ(ExprStack.Top, -1);
  }
  // Without an opponent a name test with "=" is 0 and with "!=" 1.
  m.p1->P2 = nullptr;
  EXPECT_EQ(Eval(m, "p2name = \"Beta\"").i, 0);
  EXPECT_EQ(Eval(m, "p2name != \"Beta\"").i, 1);
  // A trigger that reads a number from the missing opponent gives none, where the name tests above
  // still give 0 or 1.
  EXPECT_EQ(Eval(m, "p2life").code, kExprEvalNone);
  AnimInstFree(m.p1->Anim);
  // The match was declared before anims and so outlives it. Clearing the pointer keeps the player
  // from holding a freed instance.
  m.p1->Anim = nullptr;
}

TEST(TrigEval, CommandTestAddsToTheAskedListOnlyWithEqual) {
  ScriptMatch m;
  Expr e = m.Compile("command = \"jab\"");
  // The compiler turns the command name into an index, which is read from the compiled trigger
  // before it is freed. The same index selects the timer and is what the asked list stores.
  const int label = LastTrig(e)->Arg1;
  ExprFree(&e);
  // A timer above 0 makes the command count as given.
  m.p1->CmdTimers[label] = 3;
  EXPECT_EQ(Eval(m, "command = \"jab\"").i, 1);
  EXPECT_EQ(m.p1->AI.AIAskedCmds[0], label);
  // The list ends at -1, so one test added one entry.
  EXPECT_EQ(m.p1->AI.AIAskedCmds[1], -1);
  // Emptied again, so that an entry seen below could only come from the "!=" test.
  m.p1->AI.AIAskedCmds[0] = -1;
  EXPECT_EQ(Eval(m, "command != \"jab\"").i, 0);
  EXPECT_EQ(m.p1->AI.AIAskedCmds[0], -1);
  m.p1->CmdTimers[label] = 0;
  EXPECT_EQ(Eval(m, "command = \"jab\"").i, 0);
  EXPECT_EQ(Eval(m, "command != \"jab\"").i, 1);
  // With the timer at 0 the "=" test fails and adds nothing either: an entry needs both the "="
  // form and a command that is given.
  EXPECT_EQ(m.p1->AI.AIAskedCmds[0], -1);
}

}  // namespace
