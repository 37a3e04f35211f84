// Parameter readers: keys with defaults, expression lists and their end
// positions, position types, assertion flags, animation and sound references,
// float pairs, hit attributes and flags, and clipboard messages with their
// conversions, escapes and limits.
#include <cfloat>
#include <utility>
#include <vector>

#include "tests/script/script_fixture.h"

namespace {

// The readers return 1 for success and 0 for failure. A default stands in only for a key that is
// absent, as a constant expression. A key that is present but empty is an error and does not fall
// back to it.
TEST(Params, KeysKeepTheirDefaultUnlessGiven) {
  ScriptChar fighter;
  TxtParse *text = ScriptChar::Parse("[State 0, 1]\nsum = 2 + 3\nempty =\nhalf = 2.5\n");
  // The group has to be found first, since the readers below get only a key and the parser.
  ASSERT_GE(TxtParseFindGroup(text, "State 0, 1"), 0);
  ExprHolder e;
  EXPECT_EQ(ParamGetInt("absent", text, &e.e, fighter.def, 7), 1);
  EXPECT_EQ(Dump(e.e), "7 (int)");
  EXPECT_EQ(ParamGetInt("sum", text, &e.e, fighter.def, 7), 1);
  // The expression is kept compiled and not reduced to 5, with its operator after the operands.
  EXPECT_EQ(Dump(e.e), DumpOf("2 3 +"));
  EXPECT_EQ(ParamGetInt("empty", text, &e.e, fighter.def, 7), 0);
  EXPECT_EQ(ParamGetInt("half", text, &e.e, fighter.def, 7), 0) << "a float for an int key";
  EXPECT_EQ(ParamGetFloat("absent", text, &e.e, fighter.def, 0.5f), 1);
  EXPECT_EQ(Dump(e.e), "0.500000 (float)");
  // An int expression is accepted for a float key, though a float is refused for an int key above.
  EXPECT_EQ(ParamGetFloat("sum", text, &e.e, fighter.def, 0.5f), 1);
  EXPECT_EQ(Dump(e.e), DumpOf("2 3 +"));
  TxtParseFree(text);
}

// Reads one expression per letter and returns how many it stored. Too few values are fine without
// an end character, so "1" for "ii" reads 1. With ":)" the list must be complete and closed by
// that character, or nothing is read. Constants read with f become floats.
TEST(Params, ExprListsReadTheirLettersAndStop) {
  ScriptChar fighter;
  const struct {
    const char *text, *format;
    int read;
    const char *first, *second;  // dumps; null: left as it was ("-1 (int)")
    const char *end;
  } cases[] = {
      {"1, 2", "ii", 2, "1 (int)", "2 (int)", ""},
      {"1", "ii", 1, "1 (int)", nullptr, ""},
      {"1, 2, 3", "ii", 2, "1 (int)", "2 (int)", ", 3"},
      {"1.5", "i", 0, nullptr, nullptr, "1.5"},
      {"2, 3", "ff", 2, "2.000000 (float)", "3.000000 (float)", ""},
      {"time, 4) x", "nn:)", 2, nullptr, "4 (int)", ") x"},
      {"time) x", "nn:)", 0, nullptr, nullptr, "time) x"},
      {"4]", "n:)", 0, nullptr, nullptr, "4]"},
      {"1 +, 2", "ii", 0, nullptr, nullptr, "1 +, 2"},
      {"1, 2", "i)", 0, nullptr, nullptr, nullptr},  // not a format
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.format);
    ExprHolder a, b;
    // Both start as -1, a value no row reads, so an expression that was left alone can be told
    // from one that was written.
    ExprSetInt(&a.e, -1);
    ExprSetInt(&b.e, -1);
    const char *end = nullptr;
    EXPECT_EQ(ParamGetExprList(c.text, c.format, fighter.def, &end, &a.e, &b.e), c.read);
    if (c.first) {
      EXPECT_EQ(Dump(a.e), c.first);
    }
    // A null first with a nonzero count only means that its dump is not compared, as for the
    // expression "time".
    if (!c.first && c.read == 0) {
      EXPECT_EQ(Dump(a.e), "-1 (int)");
    }
    EXPECT_EQ(Dump(b.e), c.second ? c.second : "-1 (int)");
    if (c.end) {
      ASSERT_NE(end, nullptr);
      // The end is the first character not consumed: the comma before a surplus value, or the
      // start of the text when the first expression fails.
      EXPECT_STREQ(end, c.end);
    }
  }
  // A null text reads nothing, and the end pointer may be null as well.
  EXPECT_EQ(ParamGetExprList(nullptr, "i", fighter.def, nullptr, (Expr *)nullptr), 0);
  // A null entry discards its expression.
  EXPECT_EQ(ParamGetExprList("1, time", "ii", fighter.def, nullptr, nullptr, (Expr *)nullptr), 2);
  FatalHook hook;
  // An unknown letter in the format is fatal, while the badly formed "i)" above just reads
  // nothing.
  EXPECT_THROW(ParamGetExprList("1", "x", fighter.def, nullptr, (Expr *)nullptr), FatalExit);
  LibErrorText[0] = 0;
}

// Position names ignore case, and the first letter is enough, as "R" shows. Only P needs a second
// look: "P2" is 5 while "P" and "p1" are 0. Text that fits none, or is empty, gives -1.
TEST(Params, PositionTypesAndAssertionFlags) {
  const struct {
    const char *text;
    int type;
  } positions[] = {{"P2", 5}, {"p2", 5}, {"P", 0}, {"p1", 0}, {"front", 1}, {"Back", 2},
                   {"left", 3}, {"R", 4},  {"x", -1}, {"", -1}};
  for (const auto &c : positions) {
    EXPECT_EQ(ParamParsePosType(c.text), c.type) << c.text;
  }

  // A flag is found by its whole name, whatever the case: "nowalk" is known, but "no" and
  // "nowalkx" are not. Indexes count separately in each scope, so index 0 occurs in both.
  const struct {
    const char *name;
    int known, scope, index;
  } flags[] = {{"intro", 1, 0, 0},      {"NoKoSlow", 1, 0, 4},   {"nofg", 1, 0, 10},      {"nostandguard", 1, 1, 0},
               {"Invisible", 1, 1, 8},  {"nowalk", 1, 1, 6},     {"nowalkx", 0, -1, -1},  {"no", 0, -1, -1},
               {"", 0, -1, -1}};
  for (const auto &c : flags) {
    // An unknown name must leave both outputs untouched, so they start at the -1 those rows
    // expect.
    int scope = -1, index = -1;
    EXPECT_EQ(ParamParseAssertFlag(c.name, &scope, &index), c.known) << c.name;
    EXPECT_EQ(scope, c.scope) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  int scope = -1, index = -1;
  // A name longer than the known ones is simply unknown.
  EXPECT_EQ(ParamParseAssertFlag(std::string(100, 'n').c_str(), &scope, &index), 0);
}

// A leading F in either case sets fromFight to 1 and S sets it to 0. The number after the comma
// may be missing. Outputs are written as the text is read, so "5, 2, 1" fails with 5 and 2 already
// stored: a caller has to go by the return value.
TEST(Params, AnimationAndSoundReferences) {
  ScriptChar fighter;
  const struct {
    const char *text;
    int ok, fromFight;
    const char *group, *number;  // dumps; "-1 (int)" when kept
  } sounds[] = {
      {"S5, 2", 1, 0, "5 (int)", "2 (int)"},
      {"F7", 1, 1, "7 (int)", "-1 (int)"},
      {"5, 2 x", 0, 9, "5 (int)", "-1 (int)"},
      {"s var(1), 3", 1, 0, nullptr, "3 (int)"},
      {"5, 2, 1", 0, 9, "5 (int)", "2 (int)"},
      {"F", 0, 1, "-1 (int)", "-1 (int)"},
  };
  for (const auto &c : sounds) {
    SCOPED_TRACE(c.text);
    ExprHolder group, number;
    ExprSetInt(&group.e, -1);
    ExprSetInt(&number.e, -1);
    // 9 is neither of the two results, so it shows whether the reader wrote the output. A failing
    // "F" has already set it to 1.
    int fromFight = 9;
    EXPECT_EQ(ParamParseSoundRef(c.text, &fromFight, fighter.def, &group.e, &number.e), c.ok);
    EXPECT_EQ(fromFight, c.fromFight);
    if (c.group) {
      EXPECT_EQ(Dump(group.e), c.group);
    }
    EXPECT_EQ(Dump(number.e), c.number);
  }
  ExprHolder anim;
  int fromFight = 9;
  EXPECT_EQ(ParamParseAnimRef("f 200", &fromFight, fighter.def, &anim.e), 1);
  EXPECT_EQ(fromFight, 1);
  EXPECT_EQ(Dump(anim.e), "200 (int)");
  // An animation takes a single expression, so trailing text and a second value are both refused.
  EXPECT_EQ(ParamParseAnimRef("12 x", &fromFight, fighter.def, &anim.e), 0);
  EXPECT_EQ(ParamParseAnimRef("12, 3", &fromFight, fighter.def, &anim.e), 0);
  // A null text counts as success for both readers.
  EXPECT_EQ(ParamParseAnimRef(nullptr, &fromFight, fighter.def, &anim.e), 1);
  EXPECT_EQ(ParamParseSoundRef(nullptr, &fromFight, fighter.def, &anim.e, &anim.e), 1);
}

// The letter n stands for a value that is not given and is stored as -FLT_MAX. A space may come
// before the comma after a number but not after n: "1 , 2" passes and "n , 2" fails. On failure
// the first value may already be stored while the second is kept.
TEST(Params, FloatPairs) {
  ScriptChar fighter;
  // The full decimal print of -FLT_MAX, as the dump writes a float with six decimals.
  const std::string notGiven = "-340282346638528859811704183484516925440.000000 (float)";
  const struct {
    const char *text;
    int ok;
    std::string first, second;  // "" when kept
  } cases[] = {
      {"n, 2.5", 1, notGiven, "2.500000 (float)"},
      {"3", 1, "3.000000 (float)", ""},
      {"1 , 2", 1, "1.000000 (float)", "2.000000 (float)"},
      {"n , 2", 0, notGiven, ""},
      {"N", 1, notGiven, ""},
      {"1, n", 1, "1.000000 (float)", notGiven},
      {"1, N ", 1, "1.000000 (float)", notGiven},
      {"1, n,", 0, "1.000000 (float)", ""},
      {"1, 2 3", 0, "1.000000 (float)", ""},
      {"nx", 0, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ExprHolder first, second;
    ExprSetInt(&first.e, -1);
    ExprSetInt(&second.e, -1);
    EXPECT_EQ(ParamParseFloatPair(&first.e, c.text, &second.e, fighter.def), c.ok);
    EXPECT_EQ(Dump(first.e), c.first.empty() ? "-1 (int)" : c.first);
    EXPECT_EQ(Dump(second.e), c.second.empty() ? "-1 (int)" : c.second);
  }
  EXPECT_EQ(kParamNotGivenFloat, -FLT_MAX);
}

// S, C and A before the comma are the bits 1, 2 and 4, so "SCA" is 7. The pairs after it use the
// bits from 8 to 2048. A lone letter takes all pairs it fits: "A, A" is 4 plus the nine pair bits,
// 4088, which makes 4092.
TEST(Params, HitAttributesAndFlags) {
  const struct {
    const char *text;
    int bits;
    const char *end;
  } attrs[] = {
      {"SCA, NA, SA", 31, ""},   {"S, H", 2337, ""},     {"A, A", 4092, ""},      {"SCA", 7, ""},
      {"X", -1, nullptr},        {"SCA, NX", 7, ", NX"}, {"sca , aa ,at", 511, ""}, {"C, HP && x", 2050, "&& x"},
      {"S, NAX", 1, ", NAX"},    {"A,", 4, ","},         {"", 0, ""},
  };
  for (const auto &c : attrs) {
    SCOPED_TRACE(c.text);
    const char *end = nullptr;
    EXPECT_EQ(ParamParseHitAttr(c.text, &end), c.bits);
    if (c.end) {
      ASSERT_NE(end, nullptr);
      // Parsing stops before the comma of a pair it does not know, keeping the bits so far: "SCA,
      // NX" gives 7 and leaves ", NX". Spaces after the last good pair are skipped.
      EXPECT_STREQ(end, c.end);
    }
  }
  // An empty text gives 2, and "H-" gives 4 without that bit, so the minus takes it away.
  const struct {
    const char *text;
    int bits;
  } flags[] = {{"MAF", 62}, {"H-", 4}, {"", 2}, {"hlm+", 270}, {"DPq", 194}};
  for (const auto &c : flags) {
    EXPECT_EQ(ParamParseHitFlags(c.text), c.bits) << c.text;
  }
}

// Kind 1 is an int conversion and kind 2 a float one. Anything needing another sort of argument is
// refused: %s and %n want pointers, and a star would take one more int. Six conversions are the
// limit. Widths and precisions are cut to 4095, so "%999999999d" is kept as "%4095d".
TEST(ClipboardMsg, ConversionsTextAndEscapes) {
  const struct {
    const char *text;
    const char *kept;  // the Text, or null when the parse fails
    // Offsets count in the kept text, after escapes are resolved: in "aqb %i" the conversion is at
    // 4, though the backslash puts it at 5 in the source.
    std::vector<std::pair<int, int>> conversions;  // offset, kind
    const char *error;
  } cases[] = {
      {"\"Life: %d, speed %-8.3f\"", "Life: %d, speed %-8.3f", {{6, 1}, {16, 2}}, nullptr},
      {"\"100%% \\\"sure\\\"\\n\\ttab\\\\\"", "100% \"sure\"\n\ttab\\", {}, nullptr},
      {"\"a\\qb %i\"", "aqb %i", {{4, 1}}, nullptr},
      {"\"%999999999d!\"", "%4095d!", {{0, 1}}, nullptr},
      {"\"%0999999999d\"", "%04095d", {{0, 1}}, nullptr},
      {"\"%+.99999999999e\"", "%+.4095e", {{0, 2}}, nullptr},
      {"\"%4095.4095G\"", "%4095.4095G", {{0, 2}}, nullptr},
      {"\"%d%d%d%d%d%d\"", "%d%d%d%d%d%d", {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}, nullptr},
      {"\"%d%d%d%d%d%d%d\"", nullptr, {}, "More than 6 parameters in \"%d%d%d%d%d%d%d\""},
      {"\"%q\"", nullptr, {}, "Invalid format specifier in \"%q\""},
      {"\"%s\"", nullptr, {}, "Invalid format specifier in \"%s\""},
      {"\"%n\"", nullptr, {}, "Invalid format specifier in \"%n\""},
      {"\"%*d\"", nullptr, {}, "Invalid format specifier in \"%*d\""},
      {"\"%.*f\"", nullptr, {}, "Invalid format specifier in \"%.*f\""},
      {"\"%ld\"", nullptr, {}, "Invalid format specifier in \"%ld\""},
      {"\"%5%\"", nullptr, {}, "Invalid format specifier in \"%5%\""},
      {"\"50%\"", nullptr, {}, "Invalid format specifier in \"50%\""},
      {"\"text\" more", nullptr, {}, "Trailing non-delimited text detected: \"text\" more"},
      {"text", nullptr, {}, "Message text not quote-delimited."},
      {"\"open", nullptr, {}, "Message text not quote-delimited: \"open"},
      {"\"open\\\"", nullptr, {}, "Message text not quote-delimited: \"open\\\""},
      {"\"open\\", nullptr, {}, "Message text not quote-delimited: \"open\\"},
      {"\"\"", "", {}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied so that an error left by an earlier row cannot pass for this one's.
    GameErrorText()[0] = 0;
    ClipboardMsg *msg = ClipboardMsgParse(c.text);
    if (!c.kept) {
      EXPECT_EQ(msg, nullptr);
      EXPECT_STREQ(GameErrorText(), c.error);
      // A failed parse returns null, so there is nothing to free on this path.
      continue;
    }
    ASSERT_NE(msg, nullptr) << GameErrorText();
    EXPECT_STREQ(msg->Text, c.kept);
    // Stops the test on a mismatch, because the loop below indexes the message's arrays by the
    // expected count.
    ASSERT_EQ(msg->ParamCount, (int)c.conversions.size());
    for (size_t i = 0; i < c.conversions.size(); i++) {
      EXPECT_EQ(msg->Offsets[i], c.conversions[i].first) << i;
      EXPECT_EQ(msg->ParamKinds[i], c.conversions[i].second) << i;
      int length = 0;
      // Reading the conversion again at its stored offset must give the same kind and length,
      // which ties the three arrays to the kept text.
      EXPECT_EQ(ClipboardFmtSpec(msg->Text + msg->Offsets[i], &length), c.conversions[i].second);
      EXPECT_EQ(msg->Lengths[i], length) << "each conversion is kept whole";
    }
    ClipboardMsgFree(msg);
  }
  int length = 0;
  // "%%" has a kind of its own and takes no argument, so the parser lists no conversion for it and
  // keeps a single percent sign.
  EXPECT_EQ(ClipboardFmtSpec("%%", &length), 3);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(ClipboardFmtSpec("%#+-12.3g rest", &length), 2);
  // The length runs from the percent sign through the letter: "%#+-12.3g" is 9 characters, and the
  // text after it is not counted.
  EXPECT_EQ(length, 9);
  // Freeing null has to be harmless.
  ClipboardMsgFree(nullptr);
}

}  // namespace
