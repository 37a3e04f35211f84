// State controllers: the keyword table and its registrations, triggers by
// group and line, persistence, the type keyword and the version gate, the
// clipboard types' keys, and the error chains a controller adds to.
#include <cstring>
#include <map>
#include <set>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

TEST(SCtrlTypes, EveryKeywordHasOneRowAndSharedNumbersShareTheirHandling) {
  int count = 0;
  const SCtrlTypeRow *rows = SCtrlTypeRows(&count);
  EXPECT_EQ(count, 91);
  std::set<std::string> names;
  std::map<int, const SCtrlHandler *> byType;
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(rows[i].keyword);
    // Inserting into a set reports false for a name already there, which is what catches a
    // duplicate row.
    EXPECT_TRUE(names.insert(rows[i].keyword).second) << "names are unique";
    EXPECT_LE(std::strlen(rows[i].keyword), 18u);
    EXPECT_EQ(SCtrlType(rows[i].keyword), rows[i].type);
    EXPECT_GE(rows[i].type, 0);
    EXPECT_LT(rows[i].type, kSCtrlNothing);
    // When the type is already in the map, emplace leaves it alone and returns the first row's
    // handler, so each later row with the same number is compared with the first.
    auto [at, fresh] = byType.emplace(rows[i].type, rows[i].handler);
    // Types without a handler are passed over here; the next test states which keywords may lack
    // one.
    if (!fresh && at->second && rows[i].handler) {
      EXPECT_EQ(at->second->blockSize, rows[i].handler->blockSize);
      EXPECT_EQ(at->second->apply, rows[i].handler->apply);
      EXPECT_EQ(at->second->freeBlock, rows[i].handler->freeBlock);
    }
  }
  for (const char *shared : {"null", "forcefeedback"}) EXPECT_EQ(SCtrlType(shared), 0);
  for (const char *shared : {"hitby", "nothitby"}) EXPECT_EQ(SCtrlType(shared), 30);
  for (const char *shared : {"palfx", "bgpalfx", "allpalfx"}) EXPECT_EQ(SCtrlType(shared), 216);
  EXPECT_EQ(SCtrlType("helper"), 300);
  // The parser lowers the case before this lookup, so ChangeState in a character's text still
  // loads, as the keyword test below shows.
  EXPECT_EQ(SCtrlType("ChangeState"), -1) << "keywords are matched in lower case";
  // Every registration serves a keyword of the table, and only one family registers it.
  int familyCount = 0;
  const SCtrlFamily *const *families = SCtrlFamilies(&familyCount);
  std::set<std::string> registered;
  // Walks each handler of each family. A keyword missing from the table would leave its handler
  // unreachable, and the set catches a keyword registered twice, whether within one family or
  // across two.
  for (int f = 0; f < familyCount; f++)
    for (int h = 0; h < families[f]->count; h++) {
      SCOPED_TRACE(families[f]->handlers[h].keyword);
      EXPECT_NE(SCtrlFindRow(families[f]->handlers[h].keyword), nullptr);
      EXPECT_TRUE(registered.insert(families[f]->handlers[h].keyword).second);
    }
}

// A type without a handler would run as a null controller; only the null
// types may lack one.
TEST(SCtrlTypes, EveryTypeButTheNullOnesRunsThroughAHandler) {
  int count = 0;
  const SCtrlTypeRow *rows = SCtrlTypeRows(&count);
  const std::set<std::string> pending = {"null", "forcefeedback"};
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(rows[i].keyword);
    if (pending.count(rows[i].keyword)) continue;
    // This one has to stop the test on failure, because the next line reads through the pointer.
    ASSERT_NE(rows[i].handler, nullptr);
    EXPECT_NE(rows[i].handler->apply, nullptr);
  }
}

TEST(SCtrlTypes, OnlyVictoryQuoteNeedsAVersionOneCharacter) {
  EXPECT_EQ(SCtrlVersionGate10Count, 1);
  // The limit is tried from both sides: 0xFFFFFF is one below 0x1000000 and is refused. The value
  // 0xFF000000 would be negative as a signed 32-bit number and would then fail the comparison.
  EXPECT_EQ(SCtrlTypeVersionOk(kSCtrlVictoryQuote, 0xFFFFFFu), 0);
  EXPECT_EQ(SCtrlTypeVersionOk(kSCtrlVictoryQuote, 0x1000000u), 1);
  EXPECT_EQ(SCtrlTypeVersionOk(kSCtrlVictoryQuote, 0xFF000000u), 1) << "compared unsigned";
  EXPECT_EQ(SCtrlTypeVersionOk(kSCtrlChangeState, 0), 1);

  ScriptChar older("0.9"), current("1.0");
  StatesHolder a, b, c;
  // The same text is loaded for both characters, so the version alone decides between failure and
  // success.
  const std::string quote = OneController("type = VictoryQuote\ntrigger1 = 1\n");
  EXPECT_FALSE(a.Load(quote, older));
  EXPECT_EQ(a.error,
            "Controller not valid for korvaversion of character: victoryquote\n"
            "Error parsing [State 200, 1]\nError in [Statedef 200]");
  EXPECT_TRUE(b.Load(quote, current)) << b.error;
  EXPECT_TRUE(c.Load(OneController("type = ChangeState\nvalue = 0\ntrigger1 = 1\n"), older)) << c.error;
}

TEST(SCtrlParse, TriggersAreKeyedByGroupAndLineThenTheTriggerAllLines) {
  ScriptChar fighter;
  StatesHolder s;
  // The lines are out of order on purpose of the check: groups must come out by number, and lines
  // within a group in the order they were written.
  ASSERT_TRUE(s.Load(OneController("type = Null\n"
                                   "triggerall = 1\n"
                                   "trigger2 = 5\n"
                                   "trigger1 = 2\n"
                                   "trigger10 = 9\n"
                                   "trigger1 = 3\n"
                                   "triggerall = 4\n"
                                   "trigger4 = 7\n"),
                     fighter))
      << s.error;
  const SCtrl *ctrl = s.Ctrl(200, 0);
  ASSERT_NE(ctrl, nullptr);
  // Groups count from trigger1 up to the first gap, so trigger1 and trigger2 make two and the
  // groups after the missing trigger3 are not stored.
  EXPECT_EQ(ctrl->TriggerGroups, 2) << "trigger3 is missing: trigger4 and trigger10 end no group";
  EXPECT_EQ(ctrl->Triggers->capacity, 5);
  // Each row is group, line and value. Groups are numbered from 0 and triggerall is -1, placed
  // after the groups: trigger1 = 3 is the second line of the first group and gives 0, 1, 3, while
  // triggerall = 1 gives -1, 0, 1 although it was written first.
  const int expected[][3] = {{0, 0, 2}, {0, 1, 3}, {1, 0, 5}, {-1, 0, 1}, {-1, 1, 4}};
  int i = 0;
  for (auto [slot, e] : TableUsed<Expr>(ctrl->Triggers)) {
    // Stops the test before a sixth entry could read past the end of the expected rows.
    ASSERT_LT(i, 5);
    EXPECT_EQ(ctrl->Triggers->slots[slot].key1, expected[i][0]);
    EXPECT_EQ(ctrl->Triggers->slots[slot].key2, expected[i][1]);
    // A plain number is stored without code: Count holds the constant marker and the number itself
    // is in Value.
    EXPECT_EQ(e->Count, kExprConstant);
    EXPECT_EQ(e->Value.i, expected[i][2]);
    i++;
  }
  EXPECT_EQ(i, 5);
  EXPECT_EQ(fighter.def->TriggerExprCount, 5);
  EXPECT_EQ(ctrl->Type, kSCtrlNull);
  // A controller that sets no parameters still has readable ones, each a constant 0.
  for (const Expr &p : ctrl->Params) {
    EXPECT_EQ(p.Count, kExprConstant);
    EXPECT_EQ(p.Value.i, 0);
  }
  EXPECT_EQ(ctrl->Block, nullptr);
}

TEST(SCtrlParse, PersistenceAndTypeKeywords) {
  // Persistence is read from the leading number: 3x gives 3 and -2 is kept as it is. Left out it
  // is 1. For ignorehitpause, text without a number gives 0.
  const struct {
    const char *lines;
    int persistent, ignoreHitPause, type;
  } cases[] = {
      {"type = ChangeState\nvalue = 0\n", 1, 0, 1},
      {"type = changestate\nvalue = 0\npersistent = 0\n", 0, 0, 1},
      {"type = CHANGESTATE\nvalue = 0\npersistent = 3x\nignorehitpause = 1\n", 3, 1, 1},
      {"type = nothitby\nvalue = SCA\npersistent =   -2\nignorehitpause = x\n", -2, 0, 30},
      {"type = ForceFeedback\n", 1, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    ScriptChar fighter;
    StatesHolder s;
    // The trigger is appended to each row because a controller without trigger1 does not load.
    ASSERT_TRUE(s.Load(OneController(std::string(c.lines) + "trigger1 = 1\n"), fighter)) << s.error;
    const SCtrl *ctrl = s.Ctrl(200, 0);
    EXPECT_EQ(ctrl->Persistent, c.persistent);
    EXPECT_EQ(ctrl->IgnoreHitPause, c.ignoreHitPause);
    EXPECT_EQ(ctrl->Type, c.type);
    EXPECT_EQ(TableFind(s.Find(200)->Controllers, c.type, 1), 0) << "keyed by type and label";
  }
}

TEST(SCtrlParse, FailuresGiveTheirErrorChains) {
  // The chain runs from the cause outward: the controller's label, then its state. It starts with
  // a line break, so a failure that adds no message of its own gives an error beginning with an
  // empty line.
  const std::string context = "\nError parsing [State 200, 1]\nError in [Statedef 200]";
  // A keyword of 300 letters must come back whole in the message, in lower case and not cut short.
  const std::string longType(300, 'Q');
  const struct {
    std::string lines, error;
  } cases[] = {
      {"type = Null\ntriggerall = 1\n", "Need at least 1 trigger" + context},
      {"type = Null\n", "Need at least 1 trigger" + context},
      {"type = Null\ntrigger2 = 1\n", "Need at least 1 trigger" + context},
      {"type = Null\ntrigger1 = 1\ntrigger2 = 1\ntrigger2 = (\n", "\nError parsing trigger2, 2" + context},
      {"type = Null\ntrigger1 = 1\ntriggerall = 1 +\n", "\nError parsing triggerall" + context},
      {"type = Change State\ntrigger1 = 1\n", "Not a valid elem type: change state" + context},
      {"trigger1 = 1\n", context},
      {"type = " + longType + "\ntrigger1 = 1\n",
       std::string("Not a valid elem type: ") + std::string(300, 'q') + context},
      {"type = DisplayToClipboard\ntrigger1 = 1\n", "Text not specified for displaytoclipboard." + context},
      {"type = AppendToClipboard\ntrigger1 = 1\ntext = \"a %d b\n",
       "Message text not quote-delimited: \"a %d b" + context},
      {"type = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d %d\"\nparams = 1\n", context},
      {"type = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d\"\nparams = 1, 2\n", context},
      {"type = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d\"\nparams = 1)\n", context},
  };
  // A bad trigger is named by group and by its line in that group, so the second trigger2 gives
  // "trigger2, 2", while triggerall carries no number. For the clipboard, a params list must match
  // the conversions: two for one value fails, and so does one for two.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    ScriptChar fighter;
    StatesHolder s;
    EXPECT_FALSE(s.Load(OneController(c.lines), fighter));
    EXPECT_EQ(s.error, c.error);
  }
}

TEST(SCtrlParse, ClipboardControllersKeepTheirMessageAndValues) {
  ScriptChar fighter;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 200]\n"
                     "[State 200, 1]\ntype = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d and %f\"\nparams = 7, 2.5\n"
                     "[State 200, 2]\ntype = AppendToClipboard\ntrigger1 = 1\ntext = \"%d %d\"\n",
                     fighter))
      << s.error;
  const SCtrl *display = s.Ctrl(200, 0);
  ASSERT_NE(display->Block, nullptr);
  // Block is untyped, so this cast is right only because the controller's type is
  // DisplayToClipboard, which keeps a ClipboardMsg there.
  const ClipboardMsg *msg = (const ClipboardMsg *)display->Block;
  EXPECT_STREQ(msg->Text, "%d and %f");
  EXPECT_EQ(msg->ParamCount, 2);
  // The message holds the text and the count, while the values sit in the controller's own Params
  // in order: 7 as an integer, then 2.5 as a float.
  EXPECT_EQ(display->Params[0].Value.i, 7);
  EXPECT_EQ(display->Params[1].Type, kExprFloat);
  EXPECT_EQ(display->Params[1].Value.f, 2.5f);
  const SCtrl *append = s.Ctrl(200, 1);
  EXPECT_EQ(append->Type, kSCtrlAppendToClipboard);
  ASSERT_NE(append->Block, nullptr) << "without params the message loads whatever its conversions";
  // Both conversions lack a value here, and the parameter the second would use reads as 0.
  EXPECT_EQ(append->Params[1].Value.i, 0);
}

}  // namespace
