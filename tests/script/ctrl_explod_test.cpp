// The explod controllers in state files: each keyword's smallest example
// loads into its block or slots, and a bad postype fails the file.
#include <cstring>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// Evaluates with a null player, so it suits expressions that need no player, such as the constants
// these blocks hold. The float result is dropped and the integer one returned.
int32_t IntOf(const Expr &e) {
  int32_t i = 0;
  float f = 0.0f;
  ExprEval(nullptr, &e, &i, &f);
  return i;
}

TEST(SCtrlExplod, EveryKeywordLoadsItsSmallestExample) {
  // Ties the family's own handler list to the general keyword look-up: a handler that the look-up
  // cannot find fails here.
  for (int h = 0; h < SCtrlExplodFamily.count; h++) EXPECT_NE(SCtrlFindRow(SCtrlExplodFamily.handlers[h].keyword), nullptr);
  ScriptChar c("1.0");
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 200]\n"
                     "[State 200, 1]\ntype = Explod\ntrigger1 = 1\nanim = F7\npostype = p2\n"
                     "[State 200, 2]\ntype = ModifyExplod\ntrigger1 = 1\nscale = 2, 2\n"
                     "[State 200, 3]\ntype = RemoveExplod\ntrigger1 = 1\n"
                     "[State 200, 4]\ntype = ExplodBindTime\ntrigger1 = 1\nid = 4\nvalue = 9\n",
                     c))
      << s.error;
  const SCtrl *explod = s.Ctrl(200, 0);
  // Fatal on purpose, because the block is dereferenced right after.
  ASSERT_TRUE(explod && explod->Block);
  const auto *b = static_cast<const SCtrlExplodParams *>(explod->Block);
  // The F of "F7" goes into this flag and the 7 into the anim expression.
  EXPECT_EQ(b->fightAnim, 1);
  EXPECT_EQ(IntOf(b->anim), 7);
  EXPECT_EQ(b->posType, 5);
  // Neither removetime nor bindtime is in the text, so these two are the load defaults.
  EXPECT_EQ(IntOf(b->removeTime), -2);
  EXPECT_EQ(IntOf(b->bindTime), 1);
  // ModifyExplod fills the same block type, but keys left out hold the not-given marker instead of
  // Explod's defaults, as the two checks below show.
  const auto *m = static_cast<const SCtrlExplodParams *>(s.Ctrl(200, 1)->Block);
  EXPECT_EQ(IntOf(m->id), -1);
  EXPECT_EQ(m->posType, kParamNotGivenInt);
  EXPECT_EQ(IntOf(m->shadowR), kParamNotGivenInt);
  // RemoveExplod and ExplodBindTime keep their expressions in parameter slots: the id in slot 0,
  // -1 when absent, and the bind time in slot 1.
  EXPECT_EQ(IntOf(s.Ctrl(200, 2)->Params[0]), -1);
  EXPECT_EQ(IntOf(s.Ctrl(200, 3)->Params[0]), 4);
  EXPECT_EQ(IntOf(s.Ctrl(200, 3)->Params[1]), 9);
}

TEST(SCtrlExplod, ABadPosTypeFailsTheFile) {
  ScriptChar c("1.0");
  StatesHolder s;
  EXPECT_FALSE(s.Load(OneController("type = Explod\ntrigger1 = 1\npostype = none\n"), c));
  // rfind with position 0 is a starts-with test, so text may follow the message.
  EXPECT_EQ(s.error.rfind("Illegal postype: none", 0), 0u) << s.error;
}

}  // namespace
