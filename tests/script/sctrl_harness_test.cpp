// The controller harness itself: a controller that does nothing changes
// nothing, a field written shows as its change, a failed load shows its
// text, and the trace runner advances the state time tick by tick.
#include "tests/script/script_fixture.h"

namespace {

TEST(SCtrlHarness, WritesWhatChangedAndNothingElse) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = null"));
  EXPECT_EQ(h.Changes(h.m.p1), "");
  h.m.p1->Var[3] = 7;
  const std::vector<std::string> before = HarnessSnapshot(*h.m.p1);
  h.m.p1->Var[3] = 8;
  h.m.p1->Ctrl = 1;
  EXPECT_EQ(HarnessDiff(before, *h.m.p1), "Ctrl: 0 -> 1; var(3): 7 -> 8");
}

TEST(SCtrlHarness, LoadFailuresShowTheirText) {
  RunSCtrlLoadFails({{"type = nosuchthing", "Not a valid elem type: nosuchthing"}});
}

TEST(SCtrlHarness, TraceAdvancesTheStateTime) {
  SCtrlHarness h;
  ASSERT_TRUE(h.Load("type = null"));
  h.m.p1->PosX = 1.5f;
  EXPECT_EQ(RunTrace(h.m.p1, 3), "0 0 0 0 0 0 0 1.5 0\n1 0 1 0 0 0 0 1.5 0\n2 0 2 0 0 0 0 1.5 0\n");
}

}  // namespace
