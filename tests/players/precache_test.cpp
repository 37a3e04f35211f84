// The precache worker: the queue's edge cases, a job cut short during its
// second of three loads (held there by a latch in the loader hook), the
// worker's loads beside a main thread that queues characters and unloads a
// match (the ThreadSanitizer build runs this too), and precaching off.
#include <latch>
#include <thread>
#include <mutex>

#include "tests/players/players_fixture.h"

namespace {

struct PrecacheScope : MatchScope {
  explicit PrecacheScope(int characters, int enabled = 1) {
    CharFixture f = CharFixtureMake();
    static const char *const kFolders[] = {"c0", "c1", "c2", "c3", "c4", "c5"};
    for (int i = 0; i < characters; i++) AddCharacter(f, kFolders[i]);
    EXPECT_EQ(PrecacheInit(enabled), 1);
  }
  ~PrecacheScope() {
    PrecacheLoadHookForTests = nullptr;
    PrecacheWait();
  }
  CharInfo &Entry(int i) const { return Game->charList.roster[i]; }
  int32_t *Queue() const { return Game->precache.queue; }
  std::mutex &Mutex() const { return *Game->precache.mutex; }
};

TEST(Precache, QueueEdgeCases) {
  PrecacheScope scope(6);
  int32_t *queue = scope.Queue();
  EXPECT_EQ(queue[0], -1);
  EXPECT_EQ(PrecacheStart(), 0);  // an empty queue starts nothing
  EXPECT_EQ(Game->precache.workerState, 0);
  EXPECT_EQ(Game->precache.jobActive, 0);

  for (int i = 0; i < 4; i++) EXPECT_EQ(PrecacheQueueChar(i), 1);
  EXPECT_EQ(PrecacheQueuePush(queue, 2), 2);
  EXPECT_EQ(PrecacheQueueChar(2), 1);  // already queued: not twice
  EXPECT_EQ(PrecacheQueueChar(4), 0);  // a fifth is refused
  EXPECT_EQ(queue[4], -1);
  for (int i = 0; i < 4; i++) EXPECT_EQ(queue[i], i);

  // Outside the roster: refused, nothing touched.
  for (int index : {-1, 6, 1000}) EXPECT_EQ(PrecacheQueueChar(index), 0);

  // A loaded character is not queued; its stamp moves to the clock + 4.
  for (int i = 0; i < 5; i++) queue[i] = -1;
  ASSERT_NE(CharCacheAcquire(5), nullptr) << scope.Error();
  CharCacheClock = 10;
  EXPECT_EQ(PrecacheQueueChar(5), 1);
  EXPECT_EQ(queue[0], -1);
  EXPECT_EQ(scope.Entry(5).lastUse, 14);
  EXPECT_EQ(scope.Entry(5).useCount, 1);

  // A line-up stops at the first refusal.
  TeamLineup lineup{};
  lineup.memberCount = 4;
  const int chars[4] = {0, -1, 1, 2};
  for (int m = 0; m < 4; m++) lineup.members[m].charIndex = chars[m];
  for (int i : {3, 4}) ASSERT_EQ(PrecacheQueueChar(i), 1);
  EXPECT_EQ(PrecacheQueueTeam(&lineup), 0);
  EXPECT_EQ(queue[2], 0);
  EXPECT_EQ(queue[3], 1);
  EXPECT_EQ(queue[4], -1);
}

// The hook holds the worker before its second load until the test lets it go.
std::latch *SecondReached = nullptr;
std::latch *SecondGo = nullptr;
int HookCalls = 0;
void HoldSecond(int) {
  if (++HookCalls != 2) return;
  SecondReached->count_down();
  SecondGo->wait();
}

TEST(Precache, CancelDuringTheSecondOfThreeLoads) {
  PrecacheScope scope(3);
  std::latch reached(1), go(1);
  SecondReached = &reached;
  SecondGo = &go;
  HookCalls = 0;
  PrecacheLoadHookForTests = HoldSecond;
  for (int i = 0; i < 3; i++) ASSERT_EQ(PrecacheQueueChar(i), 1);
  ASSERT_EQ(PrecacheStart(), 1);
  reached.wait();
  EXPECT_EQ(PrecacheStart(), 1);  // a job runs: nothing more
  {
    std::lock_guard<std::mutex> lock(scope.Mutex());
    Game->precache.cancel = 1;
  }
  go.count_down();
  PrecacheWait();
  EXPECT_EQ(HookCalls, 2);
  EXPECT_NE(scope.Entry(0).def, nullptr);
  EXPECT_NE(scope.Entry(1).def, nullptr);  // the second finishes
  EXPECT_EQ(scope.Entry(2).def, nullptr);  // the third is not loaded
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(scope.Entry(i).useCount, 0) << i;  // the worker's uses given back
    EXPECT_EQ(scope.Entry(i).lastUse, i + 4) << i;
  }
  EXPECT_EQ(CharCacheClock, 2);
  EXPECT_EQ(Game->charList.loadedCount, 2);
  EXPECT_EQ(scope.Queue()[0], -1);
  EXPECT_EQ(Game->precache.jobActive, 0);
  EXPECT_EQ(Game->precache.workerState, 0);
}

TEST(Precache, WorkerLoadsBesideAMainThreadThatQueuesAndUnloads) {
  PrecacheScope scope(4);
  // A match holds character 3; the worker loads the other three meanwhile.
  ASSERT_NE(CharCacheAcquire(3), nullptr) << scope.Error();
  for (int i = 0; i < 3; i++) ASSERT_EQ(PrecacheQueueChar(i), 1);
  ASSERT_EQ(PrecacheStart(), 1);
  bool unloaded = false;
  for (int frame = 0;; frame++) {
    LogPrintf("frame %i\n", frame);  // the worker logs too
    bool done;
    {
      std::lock_guard<std::mutex> lock(scope.Mutex());
      PrecacheQueueChar(3);
      PrecacheQueueChar(frame % 3);
      done = Game->precache.done != 0;
    }
    if (!unloaded) {
      CharCacheRelease(3);  // the match ends
      unloaded = true;
    }
    CharCacheHasRoom();
    if (done) break;
    std::this_thread::yield();
  }
  PrecacheWait();
  for (int i = 0; i < 3; i++) {
    EXPECT_NE(scope.Entry(i).def, nullptr) << i;
    EXPECT_EQ(scope.Entry(i).useCount, 0) << i;
  }
  EXPECT_EQ(scope.Entry(3).useCount, 0);
  EXPECT_EQ(Game->charList.loadedCount, 4);
  EXPECT_EQ(CharCacheClock, 4);
}

TEST(Precache, AFailedLoadEndsTheJobWithItsMessages) {
  PrecacheScope scope(2);
  Game->charList.roster[0].defFile[0] = 'x';  // no such file
  for (int i = 0; i < 2; i++) ASSERT_EQ(PrecacheQueueChar(i), 1);
  ASSERT_EQ(PrecacheStart(), 1);
  PrecacheWait();
  EXPECT_NE(scope.Error().find("\nError while precaching"), std::string::npos) << scope.Error();
  EXPECT_NE(scope.Error().find("Error loading"), std::string::npos) << scope.Error();
  EXPECT_EQ(scope.Entry(1).def, nullptr);
  EXPECT_EQ(scope.Queue()[0], -1);
}

TEST(Precache, OffEveryCallReturnsAtOnce) {
  PrecacheScope scope(2, 0);
  Game->matchSetup.arcadeSide = 1;
  TeamLineup lineup{};
  lineup.memberCount = 1;
  EXPECT_EQ(PrecacheQueueChar(0), 0);
  EXPECT_EQ(PrecacheQueueTeam(&lineup), 0);
  EXPECT_EQ(PrecacheQueueArcadeNext(0), 0);
  EXPECT_EQ(PrecacheStart(), 0);
  PrecacheWait();
  EXPECT_EQ(scope.Queue()[0], -1);
  EXPECT_EQ(Game->precache.workerState, 0);
}

}  // namespace
