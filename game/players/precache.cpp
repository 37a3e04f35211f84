// The precache worker: loads queued characters into the character cache on a
// thread of its own while the menus and matches go on. One mutex guards the
// queue, the job words and the cache's bookkeeping; the loading itself runs
// without it.
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "game/frontend/frontend.h"
#include "game/players/players_local.h"

void (*PrecacheLoadHookForTests)(int rosterIndex) = nullptr;

namespace {

// Worker states (PrecacheState::workerState).
enum PrecacheWorkerState {
  kWorkerNone = 0,     // no worker thread
  kWorkerStarted = 1,  // the worker waits for the go
  kWorkerGo = 2,
  kWorkerRunning = 3,
};

constexpr int kQueueEntries = kPrecacheQueueSize - 1;

// The thread of the last job; joined once it has ended. Main thread only.
std::thread Worker;

// The worker state word: polled without the lock, so every access is atomic.
int32_t StateLoad(PrecacheState &p) { return std::atomic_ref<int32_t>(p.workerState).load(); }
void StateStore(PrecacheState &p, int32_t value) { std::atomic_ref<int32_t>(p.workerState).store(value); }

void QueueClear(int32_t *queue) {
  for (int i = 0; i < kPrecacheQueueSize; i++) queue[i] = -1;
}

void QueuePopFront(int32_t *queue) {
  for (int i = 0; i + 1 < kPrecacheQueueSize; i++) queue[i] = queue[i + 1];
  queue[kPrecacheQueueSize - 1] = -1;
}

void JoinEnded() {
  if (Worker.joinable()) Worker.join();
}

// The job: acquires the queued characters (each loaded when needed), then
// gives back the uses it took.
void PrecacheWorker() {
  GameErrorTextMakeOwn();
  PrecacheState &p = Game->precache;
  std::mutex &mutex = *p.mutex;
  mutex.lock();
  StateStore(p, kWorkerStarted);
  mutex.unlock();
  while (StateLoad(p) == kWorkerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  mutex.lock();
  StateStore(p, kWorkerRunning);
  int32_t held[kPrecacheQueueSize];
  int heldCount = 0;
  while (p.queue[0] != -1) {
    const int index = p.queue[0];
    mutex.unlock();
    if (PrecacheLoadHookForTests) PrecacheLoadHookForTests(index);
    if (CharCacheHasRoom()) {
      CharDef *loaded;
      {
        GameErrorScope scope("\nError while precaching");
        loaded = CharCacheAcquire(index);
      }
      if (!loaded) {
        TextAppendF(GameErrorText(), kErrorTextSize, "\nError while precaching");
        mutex.lock();
        p.done = 1;
        QueueClear(p.queue);
        break;
      }
      bool seen = false;
      for (int i = 0; i < heldCount; i++) seen = seen || held[i] == index;
      if (!seen && heldCount < kQueueEntries) held[heldCount++] = index;
      else CharCacheReleaseLocked(index, 0);  // the use beyond the one kept
    }
    mutex.lock();
    if (p.cancel) {
      QueueClear(p.queue);
      break;
    }
    QueuePopFront(p.queue);
  }
  // Still under the lock: the uses go back, each last one stamped ahead.
  for (int i = 0; i < heldCount; i++) CharCacheReleaseLocked(held[i], 4);
  p.done = 1;
  p.cancel = 0;
  StateStore(p, kWorkerNone);
  GameErrorTextsHandOver();
  mutex.unlock();
}

}  // namespace

int PrecacheInit(int enabled) {
  if (!Game) return 0;
  PrecacheState &p = Game->precache;
  p.enabled = enabled;
  StateStore(p, kWorkerNone);
  p.done = 0;
  p.cancel = 0;
  QueueClear(p.queue);
  if (!p.mutex) p.mutex = new (std::nothrow) std::mutex;
  return p.mutex != nullptr;
}

void PrecacheFree() {
  if (!Game) return;
  PrecacheState &p = Game->precache;
  if (p.jobActive) {
    if (p.mutex) {
      std::lock_guard<std::mutex> lock(*p.mutex);
      p.cancel = 1;
    }
    PrecacheWait();
  }
  JoinEnded();
  delete p.mutex;
  p.mutex = nullptr;
}

int PrecacheQueuePush(int32_t *queue, int index) {
  int n = 0;
  while (n < kQueueEntries && queue[n] != -1) {
    if (queue[n] == index) return 2;
    n++;
  }
  if (n >= kQueueEntries) return 0;
  queue[n] = index;
  queue[n + 1] = -1;
  return 1;
}

int PrecacheQueueChar(int rosterIndex) {
  if (!Game || !Game->precache.enabled) return 0;
  CharList &list = Game->charList;
  if (!list.roster || rosterIndex < 0 || rosterIndex >= list.count) return 0;
  CharInfo &info = list.roster[rosterIndex];
  if (info.def) {
    info.lastUse = CharCacheClock + 4;
    return 1;
  }
  return PrecacheQueuePush(Game->precache.queue, rosterIndex) != 0;
}

int PrecacheQueueTeam(const TeamLineup *lineup) {
  if (!Game || !Game->precache.enabled || !lineup || !Game->precache.mutex) return 0;
  std::lock_guard<std::mutex> lock(*Game->precache.mutex);
  for (int m = 0; m < lineup->memberCount && m < 4; m++) {
    const int index = lineup->members[m].charIndex;
    if (index != -1 && !PrecacheQueueChar(index)) return 0;
  }
  return 1;
}

int PrecacheQueueArcadeNext(int skip) {
  if (!Game || !Game->precache.enabled) return 0;
  const MatchSetup &setup = Game->matchSetup;
  if (!setup.arcadeSide) return 1;
  int32_t upcoming[kSelectUpcomingMax];
  int count = SelectArcadeUpcoming(upcoming, skip);
  const int members = Game->team[setup.arcadeSide == 2 ? 0 : 1].lineups[0].memberCount;
  if (count > members) count = members;
  for (int i = 0; i < count; i++)
    if (!PrecacheQueueChar(upcoming[i])) return 0;
  return 1;
}

int PrecacheStart() {
  if (!Game || !Game->precache.enabled || !Game->precache.mutex) return 0;
  PrecacheState &p = Game->precache;
  const int32_t state = StateLoad(p);
  if (state == kWorkerGo || state == kWorkerRunning) return 1;
  p.mutex->lock();
  if (p.queue[0] == -1) {
    p.mutex->unlock();
    return 0;
  }
  if (StateLoad(p) == kWorkerNone) {
    JoinEnded();
    try {
      Worker = std::thread(PrecacheWorker);
    } catch (...) {
      p.mutex->unlock();
      return 0;
    }
  }
  p.jobActive = 1;
  p.done = 0;
  p.cancel = 0;
  p.mutex->unlock();
  while (StateLoad(p) != kWorkerStarted) std::this_thread::yield();
  p.mutex->lock();
  StateStore(p, kWorkerGo);
  p.mutex->unlock();
  return 1;
}

void PrecacheWait() {
  ErrorExitTakePending();
  if (!Game || !Game->precache.enabled) return;
  PrecacheState &p = Game->precache;
  if (!p.mutex) {
    p.jobActive = p.done = p.cancel = 0;
    return;
  }
  p.mutex->lock();
  while (p.jobActive && !p.done) {
    p.mutex->unlock();
    // A worker that took the fatal exit never ends its job: take it here.
    ErrorExitTakePending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p.mutex->lock();
  }
  const bool ended = p.jobActive != 0;
  p.jobActive = 0;
  p.done = 0;
  p.cancel = 0;
  p.mutex->unlock();
  if (ended) {
    JoinEnded();
    GameErrorTextsCollect();
  }
}
