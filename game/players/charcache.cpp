// The character cache: loaded characters stay in their roster entries,
// counted while players use them and evicted least recently used when the
// configured number is loaded; learned AI hints go back to their files first.
#include <mutex>

#include "game/players/players_local.h"

int32_t CharCacheClock = 0;

namespace {

// The precache lock around the cache's bookkeeping (use counts, stamps, the
// clock, the loaded count, the limit and the choice of a victim), when
// precaching made one. Loading and freeing run outside it.
std::unique_lock<std::mutex> CacheLock() {
  std::mutex *mutex = Game ? Game->precache.mutex : nullptr;
  return mutex ? std::unique_lock<std::mutex>(*mutex) : std::unique_lock<std::mutex>();
}

// Saves the character's learned hints to its hint file when the game folder
// proved writable; a failure only leaves a notice (what it learned is lost).
// The file stays inside the character's folder whatever links lead from it.
// On the precache worker the notice waits for the main thread.
void SaveHints(const CharInfo &info, const CharDef *def) {
  if (!Game->dirWritable || !def->AIFile[0] || (!def->AIHints.Ground && !def->AIHints.Air)) return;
  char path[kPathMax];
  if (!PathJoin(info.folder, def->AIFile, path, sizeof path) || !AIHintFileWrite(path, &def->AIHints, info.folder))
    GameNoticeF("Cannot save AI info for %s", info.defFile);
}

// Saves and frees a character already taken out of its entry.
void Unload(const CharInfo &info, CharDef *def) {
  SaveHints(info, def);
  CharDefFree(def);
}

}  // namespace

CharDef *CharCacheAcquire(int rosterIndex) {
  if (!Game) return nullptr;
  CharList &list = Game->charList;
  if (!list.roster || rosterIndex < 0 || rosterIndex >= list.count) {
    TextFormat(GameErrorText(), kErrorTextSize, "No character %i in the roster", rosterIndex);
    return nullptr;
  }
  CharInfo &info = list.roster[rosterIndex];
  CharInfo *evicted = nullptr;
  CharDef *victim = nullptr;
  {
    auto lock = CacheLock();
    if (info.def) {
      info.useCount++;
      return info.def;
    }
    int32_t &limit = Game->config.playerCache;
    if (list.loadedCount >= limit) {
      for (int i = 0; i < list.count; i++) {
        CharInfo &entry = list.roster[i];
        if (entry.def && entry.useCount == 0 && (!evicted || entry.lastUse < evicted->lastUse)) evicted = &entry;
      }
      if (evicted) {
        victim = evicted->def;
        evicted->def = nullptr;
        list.loadedCount--;
      } else if (limit < INT32_MAX) {
        limit++;
      }
    }
  }
  if (victim) Unload(*evicted, victim);

  char joined[kPathMax];
  if (!PathJoin(info.folder, info.defFile, joined, sizeof joined)) TextCopy(joined, sizeof joined, info.defFile);
  CharDef *def;
  {
    GameErrorScope scope("\nError loading %s", joined);
    def = CharDefOpen(info.folder, info.defFile);
  }
  if (!def) {
    TextAppendF(GameErrorText(), kErrorTextSize, "\nError loading %s", joined);
    return nullptr;
  }
  def->RosterIndex = rosterIndex;
  auto lock = CacheLock();
  if (info.def) {
    // The other thread loaded it meanwhile: share that one.
    info.useCount++;
    CharDef *shared = info.def;
    lock.unlock();
    CharDefFree(def);
    return shared;
  }
  info.def = def;
  info.useCount = 1;
  list.loadedCount++;
  return def;
}

void CharCacheReleaseLocked(int rosterIndex, int stampAhead) {
  if (!Game) return;
  CharList &list = Game->charList;
  if (!list.roster || rosterIndex < 0 || rosterIndex >= list.count) return;
  CharInfo &info = list.roster[rosterIndex];
  if (info.useCount <= 0) return;
  if (--info.useCount == 0) info.lastUse = CharCacheClock++ + stampAhead;
}

void CharCacheRelease(int rosterIndex, int stampAhead) {
  auto lock = CacheLock();
  CharCacheReleaseLocked(rosterIndex, stampAhead);
}

void CharCacheUnloadAll() {
  if (!Game || !Game->charList.roster) return;
  CharList &list = Game->charList;
  for (int i = 0; i < list.count; i++) {
    CharInfo &info = list.roster[i];
    CharDef *def = nullptr;
    {
      auto lock = CacheLock();
      def = info.def;
      if (!def) continue;
      info.def = nullptr;
      info.useCount = 0;
      list.loadedCount--;
    }
    Unload(info, def);
  }
}

int CharCacheHasRoom() {
  if (!Game) return 0;
  auto lock = CacheLock();
  const CharList &list = Game->charList;
  if (list.loadedCount < Game->config.playerCache) return 1;
  for (int i = 0; list.roster && i < list.count; i++)
    if (list.roster[i].def && list.roster[i].useCount == 0) return 1;
  return 0;
}
