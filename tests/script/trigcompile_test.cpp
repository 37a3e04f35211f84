// Triggers: every row of the vocabulary and its side tables compiles its own
// smallest example, and the compile rules of redirections, arguments,
// component letters, names in parentheses, old-style comparisons, prefixes and
// version gates hold for characters of version 1.0 and older.
#include <cstring>
#include <set>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// The smallest text of a row: its name and what its shape asks for.
std::string Example(const TrigVocabEntry &row) {
  // Each text must compile for the fixture's default character, so the operands are picked for
  // that and not just for syntax. The stage variable row is the exception: its text is one the
  // compiler must refuse, and the caller checks the refusal.
  const std::string name = row.name;
  switch (row.shape) {
    case kTrigShapeArgs1: return name + "(1)";
    case kTrigShapeArgs2: return name + "(2, 8)";
    case kTrigShapeArgs3: return name + "(1, 2, 3)";
    // Same text as the three-argument shape, but the arguments end up inside the token instead of
    // on the stack, so ShapeArity gives 0 here and 3 there.
    case kTrigShapeCond: return name + "(1, 2, 3)";
    case kTrigShapeComponent: return name + " x";
    // An int variable is needed: by-name triggers take their float flag from the name, and the
    // caller expects IsFloat 0. gethitvar(yvel) would give 1.
    case kTrigShapeGetHitVar: return name + "(damage)";
    case kTrigShapeConst: return name + "(data.life)";
    case kTrigShapeStageVar: return name + "(info.name)";
    case kTrigShapeElemCompare: return name + " = 1";
    // Both numbers are required, and the first may not be 0; "timemod = 4" and "timemod = 0, 1"
    // are refused further down.
    case kTrigShapeModulo: return name + " = 2, 0";
    case kTrigShapeProjCompare: return name + " = 1";
    // The label has to exist in the character's command set, since an unknown label is a compile
    // error.
    case kTrigShapeCommand: return name + " = \"jab\"";
    case kTrigShapeNameText: return name + " = \"Tester\"";
    case kTrigShapeStateLetter: return name + " = S";
    case kTrigShapeMoveLetter: return name + " = A";
    case kTrigShapeTeamMode: return name + " = single";
    case kTrigShapeHitAttr: return name + " = SCA, AA";
    // Covers plain names and also kTrigShapeOptionalId, whose bare form is tested first and whose
    // "(4)" form the caller adds itself.
    default: return name;
  }
}

// The stack arguments a shape writes before its trigger token.
int ShapeArity(int shape) {
  // Shapes that keep their operand in the token, such as a component letter, a variable name or a
  // comparison value, push nothing and fall through to 0, as does cond.
  return shape == kTrigShapeArgs1 ? 1 : shape == kTrigShapeArgs2 ? 2 : shape == kTrigShapeArgs3 ? 3 : 0;
}

// Walks the whole vocabulary and ties three things together: the row's own columns, the lookups by
// code that the evaluator uses, and what the compiler really emits for the row's text. A new shape
// needs a case in Example, and one in ShapeArity if it pushes arguments.
TEST(TrigVocab, EveryRowCompilesItsOwnSmallestExample) {
  ScriptChar fighter;
  std::set<std::string> names;
  for (int r = 0; r < TrigVocabCount; r++) {
    const TrigVocabEntry &row = TrigVocab[r];
    const std::string example = Example(row);
    SCOPED_TRACE(example);
    EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
    for (const char *c = row.name; *c; c++) {
      // The compiler accepts any case in a script ("TIME" and "Time" both compile below), while
      // the table side is held to lower case letters and digits.
      EXPECT_TRUE(ScriptIsDigit(*c) || (*c >= 'a' && *c <= 'z')) << "lower case";
    }
    // The lookup goes by code, not by row, so rows that share a code must agree on arity. If this
    // differed from the shape, the evaluator would pop a different number of values than the
    // compiler pushed.
    EXPECT_EQ(TrigArity(row.code), ShapeArity(row.shape)) << "the arity the evaluator pops is the shape's";
    EXPECT_EQ(TrigTakesOldCompare(row.code), row.oldCompare != 0) << "the evaluator reads the column by code";
    if (row.shape == kTrigShapeOptionalId) {
      // The form with an id is compiled to a second code, kept in the row's variant column,
      // because one code can have just one arity.
      EXPECT_EQ(TrigArity(row.variant), 1);
    }

    // The second text puts the same example behind a redirection; all the checks on the token
    // itself must give the same result with and without it.
    for (const std::string &text : {example, "helper(2), " + example}) {
      ExprHolder h;
      const int ok = ExprCompile(text.c_str(), &h.e, fighter.def, nullptr, kExprExpectAny);
      if (row.shape == kTrigShapeStageVar) {
        // A stage variable is refused for its name with or without the redirection, so the same
        // message is expected both times, and there is no token to look at afterwards.
        EXPECT_EQ(ok, 0);
        EXPECT_STREQ(GameErrorText(), "Invalid varname info.name in: stagevar");
        continue;
      }
      ASSERT_EQ(ok, 1) << text << ": " << GameErrorText() << " / " << LibErrorText;
      const TrigToken *t = LastTrig(h.e);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Code, row.code);
      // One entry per stack argument plus the trigger token: "log(2, 8)" gives 3, a cond gives 1.
      // The 2 of "helper(2)" is not counted, since it is compiled into the token's own Redir
      // expression.
      EXPECT_EQ(h.e.Count, ShapeArity(row.shape) + 1);
      EXPECT_EQ(t->IsFloat, row.value == kTrigValueFloat ? 1 : 0) << "the examples' by-name values are ints";
      if (text != example) {
        EXPECT_EQ(t->RedirKind, kTrigRedirHelper);
        EXPECT_EQ(Dump(t->Redir), "2 (int)");
      }
    }
    if (row.shape == kTrigShapeOptionalId) {
      ExprHolder h;
      ASSERT_EQ(ExprCompile((example + "(4)").c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 1);
      // The id is pushed ahead of the variant's token, and the bare form's code does not appear at
      // all.
      EXPECT_EQ(Dump(h.e), DumpOf("4 T" + std::to_string(row.variant)));
    }
  }
}

// Goes through the tables that the vocabulary rows lean on, so an entry added to one of them is
// tested without a new case here.
TEST(TrigVocab, SideTablesCompileEachEntry) {
  ScriptChar fighter;
  ScriptChar older("0.9");
  // Redirections, with and without their argument.
  for (int r = 0; r < TrigRedirCount; r++) {
    const TrigRedirEntry &redir = TrigRedirs[r];
    SCOPED_TRACE(redir.name);
    ExprHolder bare, given;
    const std::string plain = std::string(redir.name) + ", life";
    const std::string withArg = std::string(redir.name) + "(5), life";
    // A redirection with a required argument, like playerid, must fail when bare; the others fall
    // back to their default.
    EXPECT_EQ(ExprCompile(plain.c_str(), &bare.e, fighter.def, nullptr, kExprExpectAny), redir.required ? 0 : 1);
    // takesArg is compared directly with the compiler's result, so the column has to hold exactly
    // 0 or 1. "parent(5), life" has to fail, "helper(5), life" to compile.
    EXPECT_EQ(ExprCompile(withArg.c_str(), &given.e, fighter.def, nullptr, kExprExpectAny), redir.takesArg);
    // The bare form of a required redirection did not compile, so its holder has no token to read.
    if (!redir.required) {
      EXPECT_EQ(LastTrig(bare.e)->RedirKind, redir.kind);
      // A default is stored as if it had been written out: bare helper holds 0 and bare target
      // holds -1. A redirection that takes no argument has no expression at all.
      EXPECT_EQ(Dump(LastTrig(bare.e)->Redir), redir.takesArg ? std::to_string(redir.dflt) + " (int)" : "<null>");
    }
    if (redir.takesArg) {
      EXPECT_EQ(Dump(LastTrig(given.e)->Redir), "5 (int)");
    }
  }
  // Get-hit variables, numbered in table order, any case.
  std::set<std::string> names;
  for (int i = 0; i < kGetHitVarCount; i++) {
    const TrigGetHitVarEntry &var = TrigGetHitVars[i];
    SCOPED_TRACE(var.name);
    EXPECT_TRUE(names.insert(var.name).second);
    // The compiled token stores this index, so the table's order is part of the contract:
    // inserting a row in the middle means renumbering those after it.
    EXPECT_EQ(var.index, i);
    std::string upper = var.name;
    for (char &c : upper) c = ScriptUpper(c);
    ExprHolder h;
    // The spaces inside the parentheses are on purpose; they must not become part of the name that
    // is looked up.
    ASSERT_EQ(ExprCompile(("gethitvar( " + upper + " )").c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 1);
    EXPECT_EQ(LastTrig(h.e)->Arg1, i);
    EXPECT_EQ(LastTrig(h.e)->IsFloat, var.isFloat);
  }
  // Component letters; z only before the compatibility version.
  for (int i = 0; i < TrigComponentCount; i++) {
    const TrigComponentEntry &c = TrigComponents[i];
    const std::string text = std::string("vel ") + (char)ScriptUpper(c.letter);
    SCOPED_TRACE(text);
    ExprHolder now, old;
    EXPECT_EQ(ExprCompile(text.c_str(), &now.e, fighter.def, nullptr, kExprExpectAny), c.beforeCompat ? 0 : 1);
    // The 0.9 character must accept all the letters, including those the default character has
    // just refused, so the component number can be checked for the whole table.
    ASSERT_EQ(ExprCompile(text.c_str(), &old.e, older.def, nullptr, kExprExpectAny), 1);
    EXPECT_EQ(LastTrig(old.e)->Arg1, c.component);
  }
  // Letters and words of the comparison triggers.
  const struct {
    const char *trigger;
    const TrigWordEntry *table;
    int count;
  } words[] = {{"statetype", TrigStateLetters, TrigStateLetterCount},
               {"p2movetype", TrigMoveLetters, TrigMoveLetterCount},
               {"teammode", TrigTeamModes, TrigTeamModeCount}};
  for (const auto &w : words) {
    for (int i = 0; i < w.count; i++) {
      // Uses != rather than = so that the operator is shown to reach CmpOp instead of being taken
      // for equality.
      const std::string text = std::string(w.trigger) + " != " + w.table[i].word;
      SCOPED_TRACE(text);
      ExprHolder h;
      ASSERT_EQ(ExprCompile(text.c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 1);
      EXPECT_EQ(LastTrig(h.e)->Arg1, w.table[i].code);
      EXPECT_EQ(LastTrig(h.e)->CmpOp, kTrigCmpNotEqual);
    }
  }
}

// What one compiled trigger should hold; -99 for a field not checked.
struct TrigCase {
  // Cases are written with designated initializers, which must follow the order of these fields.
  // The pointer is not a copy, so a text built at run time has to outlive the check.
  const char *text;
  int ok;
  // The marker must be a value that no case expects; -1 would not do, because "[-1, 4)" really
  // stores -1 in Arg1.
  int code = -99, redirKind = -99, arg1 = -99, arg2 = -99, arg3 = -99, arg4 = -99, cmpOp = -99, isFloat = -99;
  const char *gameError = nullptr;  // the game error text of a failure
};

// Compiles one text and compares the fields the case names. A failed ASSERT leaves this function
// alone, so the caller's loop still goes on to its other cases.
void Check(const TrigCase &c, CharDef *def) {
  SCOPED_TRACE(c.text);
  ExprHolder h;
  // Clears the message of the previous case, which could otherwise satisfy the comparison for a
  // failure that wrote none.
  GameErrorText()[0] = 0;
  const int ok = ExprCompile(c.text, &h.e, def, nullptr, kExprExpectAny);
  ASSERT_EQ(ok, c.ok) << GameErrorText() << " / " << LibErrorText;
  if (!ok) {
    if (c.gameError) {
      EXPECT_STREQ(GameErrorText(), c.gameError);
    }
    return;
  }
  const TrigToken *t = LastTrig(h.e);
  ASSERT_NE(t, nullptr);
  // These three arrays run in parallel and the loop below counts to 8, so a new field has to be
  // added to all of them and to the bound.
  const int fields[] = {t->Code, t->RedirKind, t->Arg1, t->Arg2, t->Arg3, t->Arg4, t->CmpOp, t->IsFloat};
  const int want[] = {c.code, c.redirKind, c.arg1, c.arg2, c.arg3, c.arg4, c.cmpOp, c.isFloat};
  const char *names[] = {"Code", "RedirKind", "Arg1", "Arg2", "Arg3", "Arg4", "CmpOp", "IsFloat"};
  for (int i = 0; i < 8; i++)
    if (want[i] != -99) {
      EXPECT_EQ(fields[i], want[i]) << names[i];
    }
}

TEST(TrigCompile, RedirectionsNamesAndComponents) {
  ScriptChar fighter;
  // Points the table pins down: just one redirection is allowed, so in "parent, root, life" the
  // word root is looked up as a trigger and refused. The component must be a separate word, so
  // "posx" is an unknown name. frontedgebodydist shares its code with the plain distance and
  // differs by Arg3 = 1.
  const TrigCase cases[] = {
      {.text = "TIME", .ok = 1, .code = kTrigTime, .redirKind = kTrigRedirNone},
      {.text = "Time", .ok = 1, .code = kTrigTime},
      {.text = "statetime", .ok = 1, .code = kTrigTime},
      {.text = "parent, life", .ok = 1, .code = kTrigLife, .redirKind = kTrigRedirParent},
      {.text = "Target , life", .ok = 1, .code = kTrigLife, .redirKind = kTrigRedirTarget},
      {.text = "playerid(7), life", .ok = 1, .code = kTrigLife, .redirKind = kTrigRedirPlayerId},
      {.text = "parent(1), life", .ok = 0},
      {.text = "playerid, life", .ok = 0},
      {.text = "parent, root, life", .ok = 0, .gameError = "Invalid trigger: root"},
      {.text = "parent life", .ok = 0},
      {.text = "pos x", .ok = 1, .code = kTrigPos, .arg1 = kTrigComponentX, .isFloat = 1},
      {.text = "pos Y", .ok = 1, .code = kTrigPos, .arg1 = kTrigComponentY, .isFloat = 1},
      {.text = "posx", .ok = 0, .gameError = "Invalid trigger: posx"},
      {.text = "pos z", .ok = 0},
      {.text = "pos", .ok = 0},
      {.text = "pos w", .ok = 0},
      {.text = "numhelper", .ok = 1, .code = kTrigNumHelper},
      {.text = "frontedgebodydist", .ok = 1, .code = kTrigFrontEdgeDist, .arg3 = 1},
      {.text = "backedgedist", .ok = 1, .code = kTrigBackEdgeDist, .arg3 = 0},
  };
  for (const TrigCase &c : cases) Check(c, fighter.def);

  ExprHolder h;
  // The holder is reused for several compiles, so each result is freed before the next one is
  // written into it.
  ASSERT_EQ(ExprCompile("helper, life", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  EXPECT_EQ(Dump(LastTrig(h.e)->Redir), "0 (int)") << "any helper";
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile("target, life", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  EXPECT_EQ(Dump(LastTrig(h.e)->Redir), "-1 (int)") << "any target";
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile("playerid(var(2)), life", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  // The argument may be a full expression: var(2) is compiled on its own, as the operand 2
  // followed by var's token, and hung on the life token.
  EXPECT_EQ(Dump(LastTrig(h.e)->Redir), DumpOf("2 T343"));
  ExprFree(&h.e);
  EXPECT_EQ(ExprCompile("helper(1.5), life", &h.e, fighter.def, nullptr, kExprExpectAny), 0) << "an int argument";
}

TEST(TrigCompile, OldStyleComparisonsAndPrefixes) {
  ScriptChar fighter;
  // "animelem = 3" stores the element counted from 0, so Arg3 is 2, and without a second part it
  // means the closed range 0 to 0. A second part puts its value or bounds in Arg1 and Arg2; a bare
  // number means equal. In "projhit2 = 1, < 10" the 2 from the name goes to Arg3, the 1 to Arg4
  // and the 10 to Arg1. winko and loseko share one Arg3 value under different codes, while
  // winperfect has a code of its own.
  const TrigCase cases[] = {
      {.text = "animelem = 3", .ok = 1, .code = kTrigAnimElem, .arg1 = 0, .arg2 = 0, .arg3 = 2,
       .cmpOp = kTrigCmpInClosed},
      {.text = "animelem = 3, >= 2", .ok = 1, .code = kTrigAnimElem, .arg1 = 2, .arg3 = 2,
       .cmpOp = kTrigCmpGreaterEqual},
      {.text = "animelem = 3, [-1, 4)", .ok = 1, .arg1 = -1, .arg2 = 4, .cmpOp = kTrigCmpInClosedOpen},
      {.text = "animelem = 2, = (1,9]", .ok = 1, .arg1 = 1, .arg2 = 9, .cmpOp = kTrigCmpInOpenClosed},
      {.text = "animelem = 2, != 5", .ok = 1, .arg1 = 5, .cmpOp = kTrigCmpNotEqual},
      {.text = "animelem = 2, 7", .ok = 1, .arg1 = 7, .cmpOp = kTrigCmpEqual},
      {.text = "animelem = 0", .ok = 0, .gameError = "Anim must be > 0"},
      {.text = "animelem = 2, [1, 4", .ok = 0},
      {.text = "animelem", .ok = 0},
      {.text = "timemod = 4, 0", .ok = 1, .code = kTrigTimeMod, .arg1 = 0, .arg3 = 4, .cmpOp = kTrigCmpEqual},
      {.text = "timemod = 4", .ok = 0},
      {.text = "timemod = 0, 1", .ok = 0},
      {.text = "projhit2 = 1, < 10", .ok = 1, .code = kTrigProjHit, .arg1 = 10, .arg3 = 2, .arg4 = 1,
       .cmpOp = kTrigCmpLess},
      {.text = "projhit = 0", .ok = 1, .code = kTrigProjHit, .arg1 = 0, .arg2 = 0, .arg3 = 0, .arg4 = 0,
       .cmpOp = kTrigCmpInClosed},
      {.text = "ProjContact15 = 1", .ok = 1, .code = kTrigProjContact, .arg3 = 15},
      {.text = "projguardedtime(2)", .ok = 1, .code = kTrigProjGuardedTime},
      {.text = "winko", .ok = 1, .code = kTrigWin, .arg3 = kTrigWinKO},
      {.text = "WinTime", .ok = 1, .code = kTrigWin, .arg3 = kTrigWinTimeOver},
      {.text = "win", .ok = 1, .code = kTrigWin, .arg3 = kTrigWinAny},
      {.text = "loseko", .ok = 1, .code = kTrigLose, .arg3 = kTrigWinKO},
      {.text = "winperfect", .ok = 1, .code = kTrigWinPerfect},
      {.text = "winx", .ok = 0, .gameError = "Invalid win trigger: winx"},
      {.text = "losex", .ok = 0, .gameError = "Invalid lose trigger: losex"},
      {.text = "teammode = Turns", .ok = 1, .code = kTrigTeamMode, .arg1 = 3, .cmpOp = kTrigCmpEqual},
      {.text = "teammode = tag", .ok = 0, .gameError = "Invalid TeamMode tag in teammode"},
      {.text = "statetype != A", .ok = 1, .code = kTrigStateType, .arg1 = 3, .cmpOp = kTrigCmpNotEqual},
      {.text = "statetype = X", .ok = 0},
      {.text = "movetype", .ok = 0},
      {.text = "hitdefattr = SCA, NA, SA", .ok = 1, .code = kTrigHitDefAttr, .arg1 = 31},
      {.text = "hitdefattr = X", .ok = 0},
      {.text = "p2name != \"Someone Else\"", .ok = 1, .code = kTrigP2Name, .arg1 = 1, .cmpOp = kTrigCmpNotEqual},
      {.text = "name = Tester", .ok = 0},
      {.text = "name = \"Tester", .ok = 0},
  };
  for (const TrigCase &c : cases) Check(c, fighter.def);

  ExprHolder h;
  ASSERT_EQ(ExprCompile("authorname = \"Korva tests\" && ctrl", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  // Tokens are in postfix order, so the name's token comes first, ahead of ctrl, and is read by
  // index. The text stops at the closing quote, and its space and capital are kept.
  EXPECT_STREQ((const char *)h.e.Values[0].trig->Data, "Korva tests");
}

TEST(TrigCompile, NamesInParenthesesArgumentsAndVersions) {
  ScriptChar fighter;
  ScriptChar older("0.5");
  // The by-name triggers have separate messages for a missing name, an unknown name and a missing
  // closing parenthesis, and a square bracket does not close. Float or int comes from the name:
  // yvel is float, Damage is int. Too few and too many arguments both fail, and numhelper with an
  // id gets another code than without; a space before the parenthesis is allowed.
  const TrigCase cases[] = {
      {.text = "gethitvar(yvel)", .ok = 1, .code = kTrigGetHitVar, .arg1 = kGetHitYVel, .isFloat = 1},
      {.text = "gethitvar(Damage)", .ok = 1, .code = kTrigGetHitVar, .arg1 = kGetHitDamage, .isFloat = 0},
      {.text = "gethitvar(fall.envshake.freq)", .ok = 1, .arg1 = kGetHitFallEnvShakeFreq, .isFloat = 1},
      {.text = "gethitvar(foo)", .ok = 0, .gameError = "Invalid varname foo in: gethitvar"},
      {.text = "gethitvar", .ok = 0, .gameError = "Need to specify gethitvar(varname): gethitvar"},
      {.text = "gethitvar(damage", .ok = 0, .gameError = "Missing closing parenthesis: gethitvar"},
      {.text = "gethitvar(damage]", .ok = 0, .gameError = "Missing closing parenthesis: gethitvar"},
      {.text = "const(Size.XScale)", .ok = 1, .code = kTrigConst, .arg1 = kConstSizeXScale, .isFloat = 1},
      {.text = "const(data.life)", .ok = 1, .code = kTrigConst, .arg1 = kConstDataLife, .isFloat = 0},
      {.text = "const(foo)", .ok = 0, .gameError = "Invalid cnstname foo in: const"},
      {.text = "const", .ok = 0, .gameError = "Need to specify const(varname): const"},
      {.text = "const(data.life", .ok = 0, .gameError = "Missing closing parenthesis: const"},
      {.text = "stagevar(info.author)", .ok = 0, .gameError = "Invalid varname info.author in: stagevar"},
      {.text = "stagevar", .ok = 0, .gameError = "Need to specify stagevar(varname): stagevar"},
      {.text = "sin", .ok = 0},
      {.text = "sin(1, 2)", .ok = 0},
      {.text = "log(2)", .ok = 0},
      {.text = "sin(1]", .ok = 0},
      {.text = "ifelse(1, 2)", .ok = 0},
      {.text = "cond(1, 2)", .ok = 0},
      {.text = "cond(1, 2, 3, 4)", .ok = 0},
      {.text = "numhelper(3)", .ok = 1, .code = kTrigNumHelperId},
      {.text = "NumExplod (3)", .ok = 1, .code = kTrigNumExplodId},
      {.text = "ailevel", .ok = 1, .code = kTrigAILevel},
  };
  for (const TrigCase &c : cases) Check(c, fighter.def);
  // The version gate works both ways: the 0.5 character lacks ailevel, which the default one has,
  // but still accepts the z component that the default one refuses.
  Check({.text = "ailevel", .ok = 0, .gameError = "Trigger not valid for korvaversion of character: ailevel"},
        older.def);
  Check({.text = "pos z", .ok = 1, .code = kTrigPos, .arg1 = kTrigComponentZ}, older.def);

  ExprHolder h;
  ASSERT_EQ(ExprCompile("sin(1)", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  EXPECT_EQ(Dump(h.e), DumpOf("1 T320"));
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile("ifelse(1, 2, 3 + var(1))", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  // The third argument is compiled in place, so 3 + var(1) leaves one value on the stack ("3 1
  // T343 +") before ifelse takes its three.
  EXPECT_EQ(Dump(h.e), DumpOf("1 2 3 1 T343 + T305"));
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile("cond(1, 2, 3)", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  EXPECT_EQ(Dump(h.e), DumpOf("T400")) << "cond's arguments live in its token";
  EXPECT_EQ(LastTrig(h.e)->Arg1, 3);
  ExprFree(&h.e);
  ASSERT_EQ(ExprCompile("log(2, 8) + numhelper(3)", &h.e, fighter.def, nullptr, kExprExpectAny), 1);
  // A finished call acts as a single operand, so the + comes last, after both calls have left
  // their values.
  EXPECT_EQ(Dump(h.e), DumpOf("2 8 T310 3 T336 +"));
}

TEST(TrigCompile, CommandLabelsAreCaseSensitiveAndBounded) {
  // 63 characters is the longest label that can be matched. The 64 one starts with the same 63
  // letters, so if it were cut to fit it would wrongly find label63.
  const std::string label63(63, 'k'), label64(64, 'k'), label100(100, 'q');
  // Labels are numbered from 1 in the order they are defined, after the fixture's jab: x is 2, X
  // is 3 and label63 is 4. x and X differ in case alone, so a lookup that ignored case would give
  // both the same number.
  const std::string commands = "[Command]\nname = \"x\"\ncommand = a\n[Command]\nname = \"X\"\ncommand = b\n"
                               "[Command]\nname = \"" + label63 + "\"\ncommand = c\n"
                               "[Command]\nname = \"" + label64 + "\"\ncommand = c\n"
                               "[Command]\nname = \"" + label100 + "\"\ncommand = c\n";
  for (const char *version : {"1.0", "0.9"}) {
    SCOPED_TRACE(version);
    ScriptChar fighter(version, commands);
    // Kept in a named string because the case below stores just its c_str() pointer, which must
    // stay valid while the checks run.
    const std::string longest = "command = \"" + label63 + "\"";
    const TrigCase cases[] = {
        {.text = "command = \"jab\"", .ok = 1, .code = kTrigCommand, .arg1 = 1, .cmpOp = kTrigCmpEqual},
        {.text = "command = \"x\"", .ok = 1, .arg1 = 2},
        {.text = "command != \"X\"", .ok = 1, .arg1 = 3, .cmpOp = kTrigCmpNotEqual},
        {.text = longest.c_str(), .ok = 1, .arg1 = 4},
    };
    for (const TrigCase &c : cases) Check(c, fighter.def);

    const std::string tooLong[] = {"command = \"" + label64 + "\"", "command = \"" + label100 + "\""};
    for (const std::string &text : tooLong) {
      ExprHolder h;
      EXPECT_EQ(ExprCompile(text.c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 0) << "no cut copy matches";
      // Cuts the label out of the text: 11 characters stand before it and one quote after it. For
      // label64 the text has 76 characters, so substr(11, 64) is the whole label, and the message
      // must show it uncut.
      EXPECT_EQ(GameErrorText(), "Undefined command label: \"" + text.substr(11, text.size() - 12) +
                                     "\".\nIf not misspelling in CNS, check CMD");
      EXPECT_EQ(std::string(LibErrorText), "Couldn't parse command.\nDied parsing " + text);
    }
    ExprHolder h;
    EXPECT_EQ(ExprCompile("command = \"Jab\"", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
    EXPECT_EQ(ExprCompile("command = \"", &h.e, fighter.def, nullptr, kExprExpectAny), 0) << "nothing after the quote";
    EXPECT_EQ(ExprCompile("command = jab", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
    EXPECT_EQ(ExprCompile("command = \"jab", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
    // Once the loader has freed the names, no label is known.
    CmdSetFreeNames(&fighter.def->Cmds);
    // Has to stay the last check of the round, because this fighter can no longer resolve any
    // label. The next version builds a new one.
    EXPECT_EQ(ExprCompile("command = \"jab\"", &h.e, fighter.def, nullptr, kExprExpectAny), 0);
  }
}

TEST(TrigCompile, OverLongWordsFailCleanly) {
  ScriptChar fighter;
  const std::string word(300, 'w');
  // The long word is put where different parts of the compiler read it: as a trigger, after a
  // redirection, before an argument list and as a name in parentheses. The 255-letter text must
  // stay last, because the check after the loop reads the message it leaves behind.
  const std::string texts[] = {word, "parent, " + word, word + "(1)", "gethitvar(" + word + ")", "const(" + word + ")",
                               "stagevar(" + word + ")", std::string(255, 'z')};
  for (const std::string &text : texts) {
    SCOPED_TRACE(text.substr(0, 12));
    ExprHolder h;
    EXPECT_EQ(ExprCompile(text.c_str(), &h.e, fighter.def, nullptr, kExprExpectAny), 0);
    // Asks for 40 letters in a row and not the full word, so a message that had to be shortened
    // still passes. Just the last text ends in z; the others end in w or a parenthesis and are
    // searched for w.
    EXPECT_NE(std::strstr(GameErrorText(), std::string(40, text.back() == 'z' ? 'z' : 'w').c_str()), nullptr);
  }
  // At 255 letters the word still appears whole in the message.
  EXPECT_EQ(std::string(GameErrorText()), "Invalid trigger: " + std::string(255, 'z'));
}

}  // namespace
