// The character cache: loaded characters stay in their roster entries,
// counted while players use them and evicted least recently used when the
// configured number is loaded; learned AI hints go back to their files first.
#include "game/players/players_local.h"

int32_t CharCacheClock = 0;

namespace {

// Saves the character's learned hints to its hint file when the game folder
// proved writable; a failure only leaves a notice (what it learned is lost).
// On the precache worker the notice waits for the main thread.
void SaveHints(const CharInfo &info) {
  const CharDef *def = info.def;
  if (!Game->dirWritable || !def->AIFile[0] || (!def->AIHints.Ground && !def->AIHints.Air)) return;
  char path[kPathMax];
  if (!PathJoin(info.folder, def->AIFile, path, sizeof path) || !AIHintFileWrite(path, &def->AIHints))
    GameNoticeF("Cannot save AI info for %s", info.defFile);
}

void Unload(CharList &list, CharInfo &info) {
  SaveHints(info);
  CharDefFree(info.def);
  info.def = nullptr;
  list.loadedCount--;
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
  if (info.def) {
    info.useCount++;
    return info.def;
  }

  int32_t &limit = Game->config.playerCache;
  if (list.loadedCount >= limit) {
    CharInfo *oldest = nullptr;
    for (int i = 0; i < list.count; i++) {
      CharInfo &entry = list.roster[i];
      if (entry.def && entry.useCount == 0 && (!oldest || entry.lastUse < oldest->lastUse)) oldest = &entry;
    }
    if (oldest) {
      Unload(list, *oldest);
    } else if (limit < INT32_MAX) {
      limit++;
    }
  }

  CharDef *def = CharDefOpen(info.folder, info.defFile);
  if (!def) {
    char joined[kPathMax];
    if (!PathJoin(info.folder, info.defFile, joined, sizeof joined)) TextCopy(joined, sizeof joined, info.defFile);
    TextAppendF(GameErrorText(), kErrorTextSize, "\nError loading %s", joined);
    return nullptr;
  }
  def->RosterIndex = rosterIndex;
  info.def = def;
  info.useCount = 1;
  list.loadedCount++;
  return def;
}

void CharCacheUnloadAll() {
  if (!Game || !Game->charList.roster) return;
  CharList &list = Game->charList;
  for (int i = 0; i < list.count; i++) {
    CharInfo &info = list.roster[i];
    if (!info.def) continue;
    Unload(list, info);
    info.useCount = 0;
  }
}

int CharCacheHasRoom() {
  if (!Game) return 0;
  const CharList &list = Game->charList;
  if (list.loadedCount < Game->config.playerCache) return 1;
  for (int i = 0; list.roster && i < list.count; i++)
    if (list.roster[i].def && list.roster[i].useCount == 0) return 1;
  return 0;
}
