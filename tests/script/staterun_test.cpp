// The state run, seen through a recording executor: persistence, hit pause,
// a state change ending the walk, the entry settings' warnings, the
// controller limit, the custom-state owner context and the move learning of
// the controller run.
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "game/script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// Records which controller positions ran; the position set in changeAt
// changes the state (result 5).
struct Recorder {
  // The hook is a plain function without a context argument, so Apply finds its recorder here. One
  // recorder can be live at a time.
  static inline Recorder *current = nullptr;
  // Maps a controller's address to its position in file order. The addresses belong to the
  // StatesHolder's table, which therefore has to outlive the recorder.
  std::map<const SCtrl *, int> positions;
  std::vector<int> fired;
  // -1 matches no position, so a recorder changes no state unless told to.
  int changeAt = -1;
  int changeTo = 0;

  // Knows the controllers of this one state; the loop ends at the null that Ctrl returns past the
  // last of them.
  Recorder(const StatesHolder &s, int stateNo) {
    for (int n = 0; const SCtrl *c = s.Ctrl(stateNo, n); n++) positions[c] = n;
    current = this;
    SCtrlApplyHookForTests = Apply;
  }
  ~Recorder() {
    current = nullptr;
    SCtrlApplyHookForTests = nullptr;
  }
  // A controller outside the recorded state gives -1 and is not listed in fired.
  static int Apply(Player *p, SCtrl *ctrl, StateRelations *) {
    Recorder *r = current;
    auto it = r->positions.find(ctrl);
    if (it == r->positions.end()) return -1;
    r->fired.push_back(it->second);
    if (it->second == r->changeAt) {
      p->PrevStateNo = p->StateNo;
      p->StateNo = r->changeTo;
      p->StateTime = 0;
      // Both bits are needed: one stops the walk, the other marks the change that StateRun reports
      // as 1.
      return kSCtrlResultStop | kSCtrlResultChanged;
    }
    return 0;
  }
  int Count(int position) const {
    int n = 0;
    for (int f : fired) n += f == position;
    return n;
  }
};

// extra goes in behind the trigger line and must end in its own line break, or the next header
// would run into it.
std::string Ctrl(const std::string &extra = "", const std::string &trigger = "1") {
  return "[State 0]\ntype = null\ntrigger1 = " + trigger + "\n" + extra;
}

TEST(StateRun, PersistenceFiresOncePerEntryEveryTickOrEveryNTicks) {
  ScriptMatch m;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 0]\n" + Ctrl("persistent = 0\n") + Ctrl("persistent = 1\n") +
                         Ctrl("persistent = 3\n") + Ctrl("persistent = 200\n"),
                     m.chr));
  m.p1->States = s.table;
  Recorder rec(s, 0);
  std::vector<int> ticks3, ticks200;
  // 401 runs starting at tick 0 leave room for the interval of 200 to come round twice after the
  // first firing.
  for (int tick = 0; tick <= 400; tick++) {
    const size_t before = rec.fired.size();
    EXPECT_EQ(StateRun(m.p1), 0);
    // Looking just at what this run appended ties each firing to its tick.
    for (size_t i = before; i < rec.fired.size(); i++) {
      if (rec.fired[i] == 2) ticks3.push_back(tick);
      if (rec.fired[i] == 3) ticks200.push_back(tick);
    }
    // State time 0 marks an entry, so without this step each run would restart the persistence
    // counters.
    m.p1->StateTime++;
  }
  EXPECT_EQ(rec.Count(0), 1);
  EXPECT_EQ(rec.Count(1), 401);
  ASSERT_GE(ticks3.size(), 3u);
  EXPECT_EQ(ticks3[0], 0);
  EXPECT_EQ(ticks3[1], 3);
  EXPECT_EQ(ticks3[2], 6);
  // An interval of 200 is more than a signed byte can hold, so this row also covers the width of
  // the counter.
  EXPECT_EQ(ticks200, (std::vector<int>{0, 200, 400}));

  // Entering the state again restarts the once-per-entry controller.
  m.p1->StateTime = 0;
  StateRun(m.p1);
  EXPECT_EQ(rec.Count(0), 2);
}

TEST(StateRun, HitPauseRunsOnlyIgnoreHitPauseControllers) {
  ScriptMatch m;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 0]\n" + Ctrl("ignorehitpause = 1\n") + Ctrl("persistent = 2\n"), m.chr));
  m.p1->States = s.table;
  Recorder rec(s, 0);
  StateRun(m.p1);  // tick 0: both fire, the second's counter is 2, then 1
  // A time other than 0 keeps the following runs from counting as an entry, which would reset the
  // counter.
  m.p1->StateTime = 1;
  m.p1->HitPauseTime = 3;
  for (int i = 0; i < 3; i++) StateRun(m.p1);
  // One firing before the pause and three during it; position 1 stays at its single firing.
  EXPECT_EQ(rec.Count(0), 4);
  EXPECT_EQ(rec.Count(1), 1);
  EXPECT_EQ(m.p1->CtrlPersist[1], 1) << "hit pause does not count down";
  m.p1->HitPauseTime = 0;
  StateRun(m.p1);  // counts down to 0
  StateRun(m.p1);  // fires again
  EXPECT_EQ(rec.Count(1), 2);
}

TEST(StateRun, AStateChangeEndsTheWalk) {
  ScriptMatch m;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 0]\n" + Ctrl() + Ctrl() + Ctrl() + "[Statedef 1]\n" + Ctrl(), m.chr));
  m.p1->States = s.table;
  Recorder rec(s, 0);
  rec.changeAt = 1;
  rec.changeTo = 1;
  EXPECT_EQ(StateRun(m.p1), 1);
  // Position 2 is missing because the walk stopped at the change. A controller of state 1 would
  // not show up here, as the recorder maps state 0 alone.
  EXPECT_EQ(rec.fired, (std::vector<int>{0, 1}));
  EXPECT_EQ(m.p1->StateNo, 1);
}

TEST(StateRun, EntryCtrlWarnsOutsideZeroAndOne) {
  ScriptMatch m;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 0]\nctrl = 2\n" + Ctrl() + "[Statedef 1]\nctrl = -2\n" + Ctrl(), m.chr));
  m.p1->States = s.table;
  StateRun(m.p1);
  // The value 2 is warned about and still taken as true, so control ends at 1.
  EXPECT_EQ(m.p1->Ctrl, 1);
  EXPECT_NE(m.Warnings().find("ctrl in statedef should be 1 or 0"), std::string::npos);
  // The same text is searched for again below and would be found in the old warnings.
  m.ClearWarnings();
  m.p1->Ctrl = 0;
  // The state time is still 0, so setting the number by hand makes the next run an entry into
  // state 1.
  m.p1->StateNo = 1;
  StateRun(m.p1);
  EXPECT_EQ(m.p1->Ctrl, 0);
  EXPECT_NE(m.Warnings().find("ctrl in statedef should be 1 or 0"), std::string::npos);
  EXPECT_EQ(m.p1->StateFound, 1);
  // There is no state 9: StateFound drops to 0, yet the entry still clears the hit count.
  m.p1->StateNo = 9;
  m.p1->HitCount = 4;
  StateRun(m.p1);
  EXPECT_EQ(m.p1->StateFound, 0);
  EXPECT_EQ(m.p1->HitCount, 0);
}

constexpr int kContactHit = 2;  // MoveContact of a move that hit

// The entry settings in their order: each persistence switch clears its
// records before the next one is read, and a velocity far past the float
// range is a velocity, not the not-given marker.
TEST(StateRun, EntrySettingsApplyInOrder) {
  const struct {
    const char *keys;  // the statedef's own lines
    std::function<void(Player *)> check;
  } cases[] = {
      {"hitcountpersist = 0\nmovehitpersist = hitcount\nhitdefpersist = 1\n",
       [](Player *p) {
         EXPECT_EQ(p->HitCount, 0);
         EXPECT_EQ(p->MoveContact, 0) << "movehitpersist read the cleared hit count";
         EXPECT_EQ(p->HitDef.active, 1);
       }},
      {"hitcountpersist = 1\nmovehitpersist = 0\nhitdefpersist = movecontact\n",
       [](Player *p) {
         EXPECT_EQ(p->HitCount, 3);
         EXPECT_EQ(p->MoveContact, 0);
         EXPECT_EQ(p->HitDef.active, 0) << "hitdefpersist read the cleared contact";
       }},
      {"hitcountpersist = 1\nmovehitpersist = hitcount\nhitdefpersist = 1\n",
       [](Player *p) {
         EXPECT_EQ(p->HitCount, 3);
         // The count of 3 was kept, so movehitpersist = hitcount reads 3, which counts as true and
         // keeps the contact.
         EXPECT_EQ(p->MoveContact, kContactHit);
         EXPECT_EQ(p->HitDef.active, 1);
       }},
      {"velset = -1.0e39, 2\n",
       [](Player *p) {
         // -1.0e39 lies below -FLT_MAX, about -3.4e38, and becomes minus infinity. The not-given
         // marker is -FLT_MAX itself, so the value is applied instead of leaving the old 7.
         EXPECT_EQ(p->VelX, -INFINITY);
         EXPECT_EQ(p->VelY, 2.0f);
       }},
      {"velset = 0, 1.0e39\n",
       [](Player *p) {
         // An explicit 0 is a velocity too: it replaces the 7 set before the run.
         EXPECT_EQ(p->VelX, 0.0f);
         EXPECT_EQ(p->VelY, INFINITY);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    ScriptMatch m;
    StatesHolder s;
    ASSERT_TRUE(s.Load(std::string("[Statedef 0]\n") + c.keys + Ctrl(), m.chr)) << s.error;
    Player *p = m.p1;
    p->States = s.table;
    // The records and velocities start out nonzero so that a cleared value can be told from a kept
    // one.
    p->HitCount = p->UniqHitCount = 3;
    p->MoveContact = kContactHit;
    p->MoveContactTime = 4;
    p->HitDef.active = 1;
    p->VelX = 7.0f;
    p->VelY = -5.0f;
    // The match is fresh and its state time 0, so this single run is the entry that applies the
    // settings.
    StateRun(p);
    c.check(p);
  }
}

TEST(StateRun, MoreThan512ControllersIsFatalOnEntryAndInHitPause) {
  ScriptMatch m;
  StatesHolder s;
  std::string text = "[Statedef 0]\n";
  // One controller past the limit, 513 in all. Loading them succeeds; the limit is enforced when
  // the state runs.
  for (int i = 0; i < kPlayerCtrlPersist + 1; i++) text += Ctrl();
  ASSERT_TRUE(s.Load(text, m.chr));
  m.p1->States = s.table;
  FatalHook hook;
  for (int hitPause : {0, 5}) {
    SCOPED_TRACE(hitPause);
    m.p1->StateTime = 0;
    m.p1->HitPauseTime = hitPause;
    // Cleared so that the second round cannot pass on the first round's message.
    GameErrorText()[0] = 0;
    EXPECT_THROW(StateRun(m.p1), FatalExit);
    EXPECT_STREQ(GameErrorText(), "state 0 can only have max of 512 controllers");
  }
  GameErrorText()[0] = 0;
}

TEST(StateOwner, CustomStatesSwapTheCommandSetAndClearItsFlags) {
  ScriptMatch m;
  CmdSet ownerCmds{};
  // The two command sets have equal contents, so the checks below tell them apart by address.
  m.p1->Char->Cmds = CmdSet{};
  m.p1->CmdSet = &m.p1->Char->Cmds;
  // Timers are indexed by command label, so time left from one command set must not carry over
  // into another.
  m.p1->CmdTimers[3] = 5;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 0]\n" + Ctrl(), m.chr));
  StateSetOwnerContext(m.p1, StateOwnerContext{2, s.table, &ownerCmds, nullptr});
  EXPECT_EQ(m.p1->CmdSet, &ownerCmds);
  EXPECT_EQ(m.p1->CmdTimers[3], 0);
  EXPECT_EQ(StateInCustom(m.p1), 1);
  StateOwnerContext got{};
  StateGetOwnerContext(m.p1, &got);
  EXPECT_EQ(got.ownerNo, 2);
  EXPECT_EQ(got.states, s.table);

  // Set after the swap, so that clearing the timers is also checked on the way back.
  m.p1->CmdTimers[7] = 2;
  StateClearOwnerContext(m.p1);
  EXPECT_EQ(m.p1->CmdSet, &m.p1->Char->Cmds);
  EXPECT_EQ(m.p1->CmdTimers[7], 0);
  EXPECT_EQ(StateInCustom(m.p1), 0);
  // -1 is the stored form of having no owner. StateGetOwnerContext turns it into the player's own
  // number, 1, and its own command set.
  EXPECT_EQ(m.p1->Owner.ownerNo, -1);
  StateGetOwnerContext(m.p1, &got);
  EXPECT_EQ(got.ownerNo, 1);
  EXPECT_EQ(got.cmdSet, &m.p1->Char->Cmds);
}

TEST(SCtrlRun, LearnsOnlyACommandTestedChangeInTheOwnStates) {
  ScriptMatch m;
  StatesHolder s;
  ASSERT_TRUE(s.Load("[Statedef 0]\n" + Ctrl("", "command = \"jab\"") + "[Statedef 1]\n" + Ctrl() +
                         "[Statedef 2]\n" + Ctrl("", "command = \"jab\"") + Ctrl(),
                     m.chr));
  // Compiling the same test yields the label that jab has for this character, carried in Arg1 of
  // the last trigger.
  Expr e = m.Compile("command = \"jab\"");
  const int label = LastTrig(e)->Arg1;
  ExprFree(&e);
  // A running timer makes the command test true, so the controllers that ask for jab can fire.
  m.p1->CmdTimers[label] = 2;
  Game->runtime.gameTime = 77;

  // State 1 changes without a command test, and the third row repeats state 0 as a custom state;
  // neither may be learned.
  struct Case {
    int stateNo;
    bool custom;
    bool learned;
  } cases[] = {{0, false, true}, {1, false, false}, {0, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.stateNo) + (c.custom ? " custom" : " own"));
    // The player is shared by the rows, so what an earlier row learned is wiped first.
    m.p1->AI.AIMoveCmds[0] = -1;
    m.p1->AI.AIMoveTick = 0;
    m.p1->StateNo = c.stateNo;
    m.p1->StateTime = 0;
    m.p1->States = s.table;
    // The player's own command set is passed on, and the jab timer has to survive the call: the
    // trigger must still hold for StateRun to give 1.
    if (c.custom) StateSetOwnerContext(m.p1, StateOwnerContext{2, s.table, m.p1->CmdSet, nullptr});
    Recorder rec(s, c.stateNo);
    rec.changeAt = 0;
    rec.changeTo = 2;
    EXPECT_EQ(StateRun(m.p1), 1);
    EXPECT_EQ(m.p1->AI.AIMoveCmds[0] == label, c.learned);
    EXPECT_EQ(m.p1->AI.AIMoveTick, c.learned ? 77 : 0);
    // The state left is recorded even when nothing is learned: the third row needs 0 again after
    // the second stored 1.
    EXPECT_EQ(m.p1->AI.AIFromStateNo, c.stateNo);
    StateClearOwnerContext(m.p1);
  }
}

TEST(SCtrlDispatch, EveryKeywordTypeRunsAndAnUnknownNumberIsFatal) {
  ScriptMatch m;
  int count = 0;
  const SCtrlTypeRow *rows = SCtrlTypeRows(&count);
  StateRelations rel{};
  for (int i = 0; i < count; i++) {
    const SCtrlHandler *h = rows[i].handler;
    if (h && h->apply) continue;  // a family's executor: its own tests run it
    // Apart from its type the controller is zeroed, so the dispatcher has to cope with blank
    // parameters and still return 0.
    SCtrl ctrl{};
    ctrl.Type = rows[i].type;
    EXPECT_EQ(PlayerSCtrlApplyElem(m.p1, &ctrl, &rel), 0) << rows[i].keyword;
  }
  SCtrl nothing{};
  nothing.Type = kSCtrlNothing;
  EXPECT_EQ(PlayerSCtrlApplyElem(m.p1, &nothing, &rel), 0);
  // With the hook in place a fatal exit arrives as an exception, and the loop can go on to the
  // next number.
  FatalHook hook;
  for (int type : {8, 999, -1, 1001}) {
    SCtrl bad{};
    bad.Type = type;
    EXPECT_THROW(PlayerSCtrlApplyElem(m.p1, &bad, &rel), FatalExit) << type;
    EXPECT_STREQ(GameErrorText(), "PlayerSCtrlApplyElem not recognised");
  }
  GameErrorText()[0] = 0;
}

}  // namespace
