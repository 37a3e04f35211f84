// Expressions: the value stack and the operator table, the compiler's
// postfix output, folding, precedence, intervals and assignments (read back
// through the dump), its limits and messages, and the expression records.
#include <cmath>
#include <cstring>

#include "tests/script/script_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Value stack and operators

TEST(ExprStack, HoldsExactly128EntriesAndOverflowIsFatal) {
  // While this hook is in place a fatal error arrives as a FatalExit exception, which lets the
  // test catch it and go on.
  FatalHook hook;
  const int top = ExprStack.Top;
  // Top is the index of the last entry, so -1 means empty. The test stops if something is left on
  // the shared stack, because the counts below would then be off.
  ASSERT_EQ(top, -1);
  for (int i = 0; i < 127; i++) ExprStackPush((uint32_t)i, kExprInt);
  // The value goes in as raw 32 bits next to its type tag. Tagging 127 as a float changes no bits,
  // so the pop below must give back 127 and the float tag.
  ExprStackPush(127, kExprFloat);  // the 128th entry
  EXPECT_EQ(ExprStack.Top, 127);
  try {
    ExprStackPush(128, kExprInt);
    ADD_FAILURE() << "the 129th push returned";
  } catch (const FatalExit &fatal) {
    EXPECT_NE(fatal.message.find("Expression stack overflow."), std::string::npos) << fatal.message;
  }
  uint32_t value = 0;
  int type = -1;
  // The top entry is still the 128th, which shows that the refused push stored nothing.
  ASSERT_EQ(ExprStackPop(&value, &type), 1);
  EXPECT_EQ(value, 127u);
  EXPECT_EQ(type, kExprFloat);
  // Popping until it returns 0 also leaves the shared stack empty for the tests that follow.
  while (ExprStackPop(&value, &type)) {
  }
  EXPECT_EQ(ExprStack.Top, -1);
  value = 7;
  EXPECT_EQ(ExprStackPop(&value, &type), 0);
  EXPECT_EQ(value, 7u) << "an empty pop leaves its outputs alone";
  // The error text is global too, so it is cleared after the provoked overflow.
  LibErrorText[0] = 0;
}

// The status gives the direction of a clamp: 1 at the upper limit, -1 at the lower, 0 for an exact
// result. 2 ** 31 is one above the largest int and is clamped, while -2 ** 31 is exactly the
// smallest and fits. An odd power of -1, however large, stays -1 with no clamp.
TEST(ExprOps, IntPowClampsAndReports) {
  const struct {
    int32_t base, exponent, result, status;
  } cases[] = {
      {2, 31, 2147483647, 1}, {-2, 31, -2147483648, 0}, {-2, 33, -2147483648, -1}, {7, 0, 1, 0},
      {0, 0, 1, 0},  // as the float form gives 1.0
      {3, 19, 1162261467, 0}, {10, 100, 2147483647, 1}, {-1, 2147483647, -1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " ** " + std::to_string(c.exponent));
    // A start value that is no row's answer, so a result that was not written shows up.
    int32_t result = 12345;
    EXPECT_EQ(ExprIntPow(c.base, c.exponent, &result), c.status);
    EXPECT_EQ(result, c.result);
  }
}

// The longer operator has to win: "**" must not be read as "*", nor "^^" as "^". Text after an
// operator does not matter, as in "|x". A lone ":" is no operator and gives 0, just like a letter
// or the end of the text.
TEST(ExprOps, ParseReadsOneOrTwoCharacters) {
  const struct {
    const char *text;
    int code;
  } cases[] = {
      {":", 0},  {":x", 0}, {":=", kExprOpAssignVar}, {"**", kExprOpPow}, {"*", kExprOpMul}, {"^^", kExprOpXor},
      {"^", kExprOpBitXor}, {"==", kExprOpEqual}, {"!=", kExprOpNotEqual}, {"!", kExprOpNot}, {"<=", kExprOpLessEqual},
      {">", kExprOpGreater}, {"&&", kExprOpAnd}, {"|x", kExprOpBitOr}, {"(", kExprOpOpen}, {"x", 0}, {"", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ExprOpParse(c.text), c.code) << c.text;
  }
  // The table's corners: associativity of the prefix and assignment group,
  // the ints-only operators, codes outside the table.
  for (int code : {13, 19, 20, 21, 22}) {
    EXPECT_EQ(ExprOpIsRightAssoc(code), 1) << code;
  }
  // Powers group from the left, so 2 ** 3 ** 2 means (2 ** 3) ** 2 = 64, not 2 ** 9 = 512.
  EXPECT_EQ(ExprOpIsRightAssoc(kExprOpPow), 0);
  for (int code : {16, 17, 18, 20, 22, 27}) {
    // The second argument is the operand type, 1 for int and 2 for float.
    EXPECT_EQ(ExprOpAcceptsType(code, 1), 1) << code;
    EXPECT_EQ(ExprOpAcceptsType(code, 2), 0) << code;
  }
  EXPECT_EQ(ExprOpAcceptsType(kExprOpAssignFVar, 2), 1);
  // Codes 0 and 30 lie just outside the table on either side; the lookups answer 0 for them
  // instead of reading past its ends.
  EXPECT_EQ(ExprOpAcceptsType(0, 1), 0);
  EXPECT_EQ(ExprOpAcceptsType(30, 1), 0);
  EXPECT_EQ(ExprOpPrecedence(30), 0);
  EXPECT_EQ(ExprOpPrecedence(kExprOpOr), 1);
}

// ---------------------------------------------------------------------------
// The compiler

struct CompileCase {
  const char *text;
  // The expected type is enforced on constants: 5 becomes 5.000000 where a float is wanted, and
  // 5.0 is refused where an int is. A text that compiles to tokens is let through, as "5.0 + 1"
  // shows.
  int expected;      // ExprExpect
  const char *dump;  // DumpOf notation, a constant's dump ("5 (int)"), or null: the compile fails
};

// A minus before a number is part of the number unless an operand precedes it: "2 - -3" holds the
// literal -3, while "time -1" subtracts. So -1 ** 2 raises -1, and -time ** 2 negates before the
// power. An interval puts its two bounds, then its bracket token, in front of the comparison.
// Assignment binds tighter than &, so var(1) := 1 & 2 stores 1 and then combines that with 2.
TEST(ExprCompile, TextsCompileToTheirPostfixTokens) {
  const CompileCase cases[] = {
      {"5", kExprExpectAny, "5 (int)"},
      {"5", kExprExpectFloat, "5.000000 (float)"},
      {"5.0", kExprExpectInt, nullptr},
      {"5.0 + 1", kExprExpectInt, "5.0 1 +"},
      {"-3", kExprExpectAny, "-3 (int)"},
      {"2-3", kExprExpectAny, "2 3 -"},
      {"2 - -3", kExprExpectAny, "2 -3 -"},
      {"-(2)", kExprExpectAny, "2 neg"},
      {"!-1", kExprExpectAny, "-1 !"},
      {"1 + 2 * 3", kExprExpectAny, "1 2 3 * +"},
      {"2 ** 3 ** 2", kExprExpectAny, "2 3 ** 2 **"},
      {"time = [1, 5]", kExprExpectAny, "T0 1 5 [] ="},
      {"time != (1, 5]", kExprExpectAny, "T0 1 5 (] !="},
      {"time = (1, 5)", kExprExpectAny, "T0 1 5 () ="},
      {"time = [1, 5)", kExprExpectAny, "T0 1 5 [) ="},
      {"time = [1, 5] && ctrl", kExprExpectAny, nullptr},
      {"(time = [1, 5]) && ctrl", kExprExpectAny, "T0 1 5 [] = T47 &&"},
      {"var(2) := 7", kExprExpectAny, "2 7 :="},
      {"fvar(0) := 1.5", kExprExpectAny, "0 1.5 :=f"},
      {"1 + var(2) := 7", kExprExpectAny, nullptr},
      {"ctrl && var(2) := 7", kExprExpectAny, "T47 2 7 := &&"},
      {"~1", kExprExpectAny, "1 ~"},
      {"1 + ~2", kExprExpectAny, "1 2 ~ +"},
      {"()", kExprExpectAny, nullptr},
      {"(1", kExprExpectAny, nullptr},
      {"1)", kExprExpectAny, nullptr},
      {"1 2", kExprExpectAny, nullptr},
      {"", kExprExpectAny, nullptr},
      {"   ", kExprExpectAny, nullptr},
      // Precedence and assignment.
      {"1 < 2 = 1", kExprExpectAny, "1 2 < 1 ="},
      {"1 == 1", kExprExpectAny, nullptr},
      {"1e3", kExprExpectAny, nullptr},
      {"var(1) := var(2) := 5", kExprExpectAny, "1 2 5 := :="},
      {"var(1) := 1 & 2", kExprExpectAny, "1 1 := 2 &"},
      {"1 + var(1) := 2", kExprExpectAny, nullptr},
      {"!var(1) := 2", kExprExpectAny, nullptr},
      {"(var(1)) := 2", kExprExpectAny, nullptr},
      {"parent, var(1) := 2", kExprExpectAny, nullptr},
      // Every precedence level against its neighbours, both ways, and the
      // operators that share a level.
      {"1 || 2 ^^ 3 && 4 | 5 ^ 6 & 7 = 8 > 9 + 10 * 11 ** 12", kExprExpectAny,
       "1 2 3 4 5 6 7 8 9 10 11 12 ** * + > = & ^ | && ^^ ||"},
      {"1 ** 2 * 3 + 4 > 5 = 6 & 7 ^ 8 | 9 && 10 ^^ 11 || 12", kExprExpectAny,
       "1 2 ** 3 * 4 + 5 > 6 = 7 & 8 ^ 9 | 10 && 11 ^^ 12 ||"},
      {"1 - 2 + 3 / 4 % 5 * 6 >= 7 <= 8 < 9 != 10 = 11", kExprExpectAny,
       "1 2 - 3 4 / 5 % 6 * + 7 >= 8 <= 9 < 10 != 11 ="},
      {"!1 ** 2", kExprExpectAny, "1 ! 2 **"},
      {"-1 ** 2", kExprExpectAny, "-1 2 **"},
      {"-time ** 2", kExprExpectAny, "T0 neg 2 **"},
      {"-time * 2 % 3", kExprExpectAny, "T0 neg 2 * 3 %"},
      // Numbers.
      {"1.5e3", kExprExpectAny, "1500.000000 (float)"},
      {"-.5", kExprExpectAny, "-0.500000 (float)"},
      {".25", kExprExpectAny, "0.250000 (float)"},
      {"99999999999", kExprExpectAny, "2147483647 (int)"},
      {"-99999999999", kExprExpectAny, "-2147483648 (int)"},
      {"1e99", kExprExpectAny, nullptr},
      // Past the single-precision range a literal rounds to infinity, apart
      // from the not-given marker (minus the largest finite float).
      {"1.0e99", kExprExpectAny, "inf (float)"},
      {"-1.0e39", kExprExpectAny, "-inf (float)"},
      {"3.4028235e38", kExprExpectAny, "340282346638528859811704183484516925440.000000 (float)"},
      {"time -1", kExprExpectAny, "T0 1 -"},
      {"1 $ 2", kExprExpectAny, nullptr},
  };
  // One definition serves all the rows, so its expression count keeps growing and has to be
  // compared with its value before each compile.
  ScriptChar fighter;
  for (const CompileCase &c : cases) {
    SCOPED_TRACE(c.text);
    ExprHolder h;
    const int before = fighter.def->ExprCount;
    const int ok = ExprCompile(c.text, &h.e, fighter.def, nullptr, c.expected);
    EXPECT_EQ(ok, c.dump ? 1 : 0) << LibErrorText;
    // ok is 1 or 0, so the sum says that a successful compile counts one expression and a failed
    // one counts none.
    EXPECT_EQ(fighter.def->ExprCount, before + ok);
    if (!c.dump) {
      EXPECT_EQ(h.e.Count, 0) << "a failed compile leaves the record alone";
      continue;
    }
    // Looks for the whole type suffix, not just a bracket, because the interval rows contain "()"
    // and "(]" as tokens. Constants are compared as written; the other rows go through DumpOf
    // first.
    const bool constant = std::strstr(c.dump, " (int)") || std::strstr(c.dump, " (float)");
    const std::string want = constant ? std::string(c.dump) : DumpOf(c.dump);
    EXPECT_EQ(Dump(h.e), want);
  }
}

TEST(ExprCompile, MessagesAndEndPositions) {
  ScriptChar fighter;
  ExprHolder h;
  EXPECT_EQ(ExprCompile("5.0", &h.e, fighter.def, nullptr, kExprExpectInt), 0);
  EXPECT_STREQ(LibErrorText, "Expected int value and read float.");
  EXPECT_EQ(ExprCompile("1 2", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
  EXPECT_STREQ(LibErrorText, "Died parsing 1 2");
  // Two texts are set by one failure: the library's names the whole expression, the game's the
  // piece that could not be read.
  EXPECT_STREQ(GameErrorText(), "Invalid trigger: 2");
  EXPECT_EQ(ExprCompile("1 +", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
  EXPECT_STREQ(LibErrorText, "Malformed expression encountered: 1 +");
  // An inner message stays in front of the outer one.
  EXPECT_EQ(ExprCompile("cond(1, 2 +, 3)", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
  // The inner message quotes from the failing argument to the end of the whole text, not just to
  // its comma, and a newline joins it to the outer one.
  EXPECT_STREQ(LibErrorText, "Malformed expression encountered:  2 +, 3)\nDied parsing cond(1, 2 +, 3)");
  // Planted as a leftover, so that the empty text below proves the compiler clears old messages
  // itself.
  LibErrorText[0] = 'x';
  EXPECT_EQ(ExprCompile("(1", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
  EXPECT_STREQ(LibErrorText, "") << "a failure without a message leaves none of an earlier one";

  // Asked for the end, a list element stops at its comma or closing bracket.
  const char *end = nullptr;
  // Passing an end pointer makes the rest of the text the caller's business. The reported position
  // is the comma or bracket itself, so a list reader must step over it before compiling the next
  // element.
  ASSERT_EQ(ExprCompile("1, 2", &h.e, fighter.def, &end, kExprExpectAny), 1);
  // A constant is marked by a special Count, so Count is a number of tokens only when the record
  // holds tokens.
  EXPECT_EQ(h.e.Count, kExprConstant);
  EXPECT_STREQ(end, ", 2");
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile("time + 1 ) x", &h.e, fighter.def, &end, kExprExpectAny), 1);
  EXPECT_STREQ(end, ") x");

  // No text at all is no value given: the record keeps what it held.
  ExprSetInt(&h.e, 9);
  // Success here means that nothing went wrong, not that something was compiled; the 9 set above
  // has to survive.
  EXPECT_EQ(ExprCompile(nullptr, &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  EXPECT_EQ(Dump(h.e), "9 (int)");
}

// "1+1+...+1" with n ones: 2n - 1 tokens.
std::string Sum(int ones) {
  std::string text = "1";
  for (int i = 1; i < ones; i++) text += "+1";
  return text;
}

std::string Repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// head then tail, built by appending.
std::string Cat(const char *head, const std::string &tail) {
  std::string out = head;
  out += tail;
  return out;
}

TEST(ExprCompile, LimitsOfTokensOperatorsAndNesting) {
  ScriptChar fighter;
  ExprHolder h;
  // Sum(64) is 64 ones and 63 pluses, 127 tokens, so the "~" brings it to the limit of 128. Adding
  // "+sin(1)" gives 127 + 2 = 129, because the 1 inside the brackets belongs to the sin token and
  // is not counted in the outer list.
  const struct {
    std::string text;
    int ok;
  } sizes[] = {
      {Cat("~", Sum(64)), 1},                  // 128 tokens
      {Cat("~", Sum(63)) + "+time", 1},        // 128, the last a trigger
      {Sum(65), 0},                        // 129
      {Sum(64) + "+time", 0},              // 129
      {Sum(64) + "+sin(1)", 0},            // 129, with the trigger's own argument
  };
  for (const auto &c : sizes) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(ExprCompile(c.text.c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), c.ok);
    EXPECT_EQ(h.e.Count, c.ok ? 128 : 0);
    ExprFree(&h.e);
  }

  // 64 operators may wait at once; the 65th is fatal (and what was compiled
  // so far is freed on the way out).
  EXPECT_EQ(ExprCompile((Repeat("!", 64) + "1").c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  ExprFree(&h.e);
  {
    FatalHook hook;
    try {
      // The plus is the first waiting operator and the 64 that follow make 65. The leading time
      // gives the compiler a token it must free when the exception passes through.
      ExprCompile((Cat("time + ", Repeat("!", 64)) + "1").c_str(), &h.e, fighter.def, nullptr, kExprExpectAny);
      ADD_FAILURE() << "the 65th pending operator returned";
    } catch (const FatalExit &fatal) {
      EXPECT_NE(fatal.message.find("Parser stack overflow error"), std::string::npos) << fatal.message;
    }
  }

  // Nesting is bounded, so no text can exhaust the stack.
  const struct {
    // Four ways to go deeper: plain brackets, a trigger's argument, the last of several arguments,
    // and the argument of a redirection.
    const char *open, *close;
  } nests[] = {{"(", ")"}, {"sin(", ")"}, {"cond(1, 1, ", ")"}, {"helper(", "), life"}};
  for (const auto &c : nests) {
    SCOPED_TRACE(c.open);
    const std::string nested = Repeat(c.open, 20) + "1" + Repeat(c.close, 20);
    EXPECT_EQ(ExprCompile(nested.c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 1) << LibErrorText;
    ExprFree(&h.e);
    // The closing half is left out because the depth limit has to stop the compiler long before it
    // would miss it.
    EXPECT_EQ(ExprCompile((Repeat(c.open, 5000) + "1").c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 0);
    // rfind with position 0 tests for a prefix; what follows the colon is not compared.
    EXPECT_EQ(std::string(LibErrorText).rfind("Expression nested too deeply: ", 0), 0u) << LibErrorText;
  }
}

// ---------------------------------------------------------------------------
// Records

TEST(ExprRecords, FreeSetScaleHalve) {
  ScriptChar fighter;
  ExprHolder h;
  ExprSetInt(&h.e, 3);
  ExprFree(&h.e);
  int32_t i = -1;
  float f = 0;
  EXPECT_EQ(h.e.Count, 0);
  // The empty form refers to no trigger, so it can be evaluated without a player.
  EXPECT_EQ(ExprEval(nullptr, &h.e, &i, &f), kExprEvalInt);
  EXPECT_EQ(i, 0) << "a freed constant is the empty form, the int 0";
  EXPECT_EQ(Dump(h.e), "<null>");

  // Constants are changed in place: 3 scaled by 0.5 becomes the float 1.5, and the int -5 halved
  // becomes -2, cut towards zero. For token lists the operation is appended instead, so "time * 3"
  // halved ends in "2 /" and acts on the whole result.
  const struct {
    const char *text;
    bool halve;  // else scale by factor
    float factor;
    const char *dump;
  } cases[] = {
      {"3", false, 0.5f, "1.500000 (float)"},
      {"1.5", false, 2.0f, "3.000000 (float)"},
      {"time", false, 2.0f, "T0 2.0 *"},
      {"-5", true, 0, "-2 (int)"},
      {"3.0", true, 0, "1.500000 (float)"},
      {"time", true, 0, "T0 2 /"},
      {"time * 3", true, 0, "T0 3 * 2 /"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ExprHolder e;
    ASSERT_EQ(ExprCompile(c.text, &e.e, fighter.def, nullptr, kExprExpectAny), 1);
    if (c.halve)
      ExprHalve(&e.e);
    else
      ExprScale(&e.e, c.factor);
    // A bracket is enough to recognise a constant here, since none of these rows holds an
    // interval.
    EXPECT_EQ(Dump(e.e), std::strchr(c.dump, '(') ? std::string(c.dump) : DumpOf(c.dump));
  }
  ExprHolder empty;
  ExprScale(&empty.e, 2.0f);
  ExprHalve(&empty.e);
  EXPECT_EQ(empty.e.Count, 0) << "the empty form stays empty";
}

TEST(ExprRecords, DumpOfTokensAndConstants) {
  ScriptChar fighter;
  ExprHolder h;
  ASSERT_EQ(ExprCompile("1 + 2.5", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  // Operators are dumped as their code, 23 for the plus, and floats with six decimals.
  EXPECT_EQ(Dump(h.e), "\nData: 1,2.500000,23,\nTypes: int,float,oper,");
  ExprSetFloat(&h.e, 2.5f);
  EXPECT_EQ(Dump(h.e), "2.500000 (float)");
  // A long list is cut at the library text's size.
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile(Sum(64).c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  // The last byte of the text buffer is the terminator, so a cut dump is one shorter than the
  // buffer.
  EXPECT_EQ(Dump(h.e).size(), (size_t)kLibErrorTextSize - 1);
}

TEST(ExprRecords, CopySharesTokensAndACloneOutlivesItsSource) {
  ScriptChar fighter;
  // Chosen for what its tokens own: a redirection with its own expression, a name with a string, a
  // cond with three argument expressions, and a sin with one.
  const char *text = "helper(var(3) + 1), life + name = \"Tester\" + cond(ctrl, fvar(2), 1 / 0) * sin(0.5)";
  // Kept on the heap so that the record itself can be freed below; a clone still pointing into it
  // would then read freed memory.
  Expr *source = (Expr *)UtilCalloc(1, sizeof(Expr));
  ASSERT_EQ(ExprCompile(text, source, fighter.def, nullptr, kExprExpectAny), 1) << LibErrorText;
  const std::string dump = Dump(*source);

  Expr copy{};
  ASSERT_EQ(ExprCopy(&copy, source), 1);
  EXPECT_NE(copy.Values, source->Values);
  for (int i = 0; i < copy.Count; i++)
    if (copy.Types[i] == kExprTrigger) {
      EXPECT_EQ(copy.Values[i].trig, source->Values[i].trig) << "shared";
    }
  // ExprFree would also release the tokens, which the source still owns and frees later, so the
  // two arrays are freed by hand.
  std::free(copy.Values);  // the copy's own arrays; its tokens are the source's
  std::free(copy.Types);

  Expr clone{};
  ASSERT_EQ(ExprClone(&clone, source), 1);
  ExprFree(source);
  std::free(source);
  // Everything the clone holds is its own: reading it after the source went is
  // what ASan watches.
  EXPECT_EQ(Dump(clone), dump);
  const TrigToken *life = nullptr, *name = nullptr, *cond = nullptr;
  // The loop sees the outer tokens. The helper's argument and the cond's arguments live inside
  // their tokens and are checked through Redir and Data below.
  for (int i = 0; i < clone.Count; i++) {
    if (clone.Types[i] != kExprTrigger) continue;
    const TrigToken *t = clone.Values[i].trig;
    if (t->Code == kTrigLife) life = t;
    if (t->Code == kTrigName) name = t;
    if (t->Code == kTrigCond) cond = t;
  }
  ASSERT_TRUE(life && name && cond);
  EXPECT_EQ(life->RedirKind, kTrigRedirHelper);
  EXPECT_EQ(Dump(life->Redir), DumpOf("3 T343 1 +"));
  EXPECT_STREQ((const char *)name->Data, "Tester");
  const Expr *args = (const Expr *)cond->Data;
  EXPECT_EQ(Dump(args[0]), DumpOf("T47"));
  EXPECT_EQ(Dump(args[1]), DumpOf("2 T344"));
  // The division by zero is still there as tokens, so compiling did not try to work it out.
  EXPECT_EQ(Dump(args[2]), DumpOf("1 0 /"));

  Expr again{};
  // A clone must be complete enough to be cloned in turn, even after the record it came from is
  // gone.
  ASSERT_EQ(ExprClone(&again, &clone), 1);
  ExprFree(&clone);
  EXPECT_EQ(Dump(again), dump);
  ExprFree(&again);
}

TEST(ExprRecords, ListFreeReleasesEveryExpression) {
  ScriptChar fighter;
  // Room for two while four are added, so the table has to grow with live expressions in it.
  Table *list = TableCreate(2, sizeof(Expr));
  ASSERT_NE(list, nullptr);
  for (const char *text : {"time = [1, 2]", "cond(1, 2, 3)", "7", "command = \"jab\""}) {
    Expr e{};
    ASSERT_EQ(ExprCompile(text, &e, fighter.def, nullptr, kExprExpectAny), 1) << text;
    // From here the list is responsible for what e points to; freeing e as well would release it
    // twice.
    ASSERT_GE(TableAddGrow(list, &e, 0, 0), 0);
  }
  ExprListFree(list);  // leaks are what ASan watches
  ExprListFree(nullptr);
}

}  // namespace
