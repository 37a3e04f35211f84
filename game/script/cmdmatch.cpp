// Command input history and matching: a player's button events become
// entries of its 128-entry history, and the recogniser matches each command
// of its set backwards against the newest entries. Nothing here allocates.
#include <bit>

#include "game/script/script.h"

namespace {

constexpr int32_t kDirs = kCmdKeyDirs;
constexpr int32_t kButtons = kCmdKeyButtons;
constexpr int32_t kRelease = kCmdKeyRelease;
constexpr uint32_t kElemMatchBits = 0x1FFFF;  // an element's keys and release flag

// The key word of each button slot 1..11 (slot 0 and 12 have none).
constexpr int32_t kSlotBits[kKeySlotCount] = {
    0, kCmdKeyUp, kCmdKeyForward, kCmdKeyDown, kCmdKeyBack, kCmdKeyA, kCmdKeyB,
    kCmdKeyC, kCmdKeyX, kCmdKeyY, kCmdKeyZ, kCmdKeyS, 0,
};

// Steps back one slot in the ring, wrapping from 0 to the last slot.
int Prev(int index) { return index == 0 ? kCmdBufferSize - 1 : index - 1; }

bool IsHoldElem(uint32_t elem) { return (elem & kCmdKeyHold) != 0; }

}  // namespace

// Head is the next slot to write, Tail the oldest entry kept. When Head catches up with Tail, the
// oldest entry is dropped, so equal indices mean an empty history and at most kCmdBufferSize - 1
// entries are held.
void CmdBufferPush(CmdBuffer *buffer, int32_t word, int32_t tick, int32_t hold) {
  buffer->Bits[buffer->Head] = word;
  buffer->Times[buffer->Head] = tick;
  buffer->Holds[buffer->Head] = hold;
  buffer->Head = (buffer->Head + 1) % kCmdBufferSize;
  if (buffer->Head == buffer->Tail) buffer->Tail = (buffer->Tail + 1) % kCmdBufferSize;
}

// Gives 0 for a slot outside the table or without a key word, which CmdBufferFeed takes as an
// event to ignore.
int32_t CmdEventBits(int event) {
  const int slot = event & kInputButtonSlotMask;
  const int32_t keys = slot < kKeySlotCount ? kSlotBits[slot] : 0;
  if (!keys) return 0;
  return keys | (event & kInputButtonRelease ? kRelease : 0) | (event & kInputButtonDevice ? kCmdEntryMadeUp : 0);
}

int32_t CmdKeyStateBits(const InputButtonBuffer *buttons) {
  if (!buttons) return 0;
  int32_t bits = 0;
  for (int slot = kKeySlotJump; slot <= kKeySlotStart; slot++)
    if (buttons->held[slot]) bits |= kSlotBits[slot];
  return bits;
}

// Takes one event per call, 0 standing for none, and returns 1 if an entry was added. The calls
// without an event matter too: they are what flushes the gathered button presses.
int CmdBufferFeed(CmdBuffer *buffer, int event, const InputButtonBuffer *buttons, int32_t tick) {
  int32_t word = event ? CmdEventBits(event) : 0;
  if (event && !word) return 0;
  int pushed = 0;
  int32_t hold = 0;
  const int32_t keys = word & kCmdEntryKeys;
  if (keys) {
    // An event names a single slot, so its lowest set bit indexes the press time. A key pressed at
    // tick 100 and released at 130 gets a hold of 30.
    const int k = std::countr_zero((uint32_t)keys);
    if (word & kRelease) hold = tick - buffer->PressTime[k];
    else buffer->PressTime[k] = tick;
  }
  if (keys == kCmdKeyUp || keys == kCmdKeyForward || keys == kCmdKeyDown || keys == kCmdKeyBack) {
    // A direction entry carries the whole set held now: a change releases the
    // old set first, so D then DF gives D, ~D, DF.
    const int32_t dirs = CmdKeyStateBits(buttons) & kDirs;
    if (dirs != buffer->LastDirs) {
      if (buffer->LastDirs) {
        CmdBufferPush(buffer, buffer->LastDirs | kRelease, tick, hold);
        pushed = 1;
      }
      // With no direction left held, the word has no key bits and the check below adds nothing
      // after the release entry.
      word = dirs | (word & kRelease ? word & kCmdEntryMadeUp : 0);
      buffer->LastDirs = dirs;
    }
  } else if (keys && !(word & kRelease)) {
    // Button presses gather until a tick without an event.
    buffer->PendingButtons |= keys;
    word = 0;
  } else if (!event) {
    // Presses from successive events leave as one entry, so a followed by b on the next tick can
    // still match "a+b".
    word = buffer->PendingButtons;
    buffer->PendingButtons = 0;
  }
  if (word & kCmdEntryKeys) {
    CmdBufferPush(buffer, word, tick, hold);
    pushed = 1;
  }
  return pushed;
}

// A hold element asks what is held now and ignores index; any other element is compared with the
// entry at index.
int CmdElemMatch(uint32_t elem, int index, const CmdBuffer *buffer) {
  const int32_t dirs = (int32_t)elem & kDirs;
  const int32_t buttons = (int32_t)elem & kButtons;
  if (IsHoldElem(elem)) {
    const int32_t heldDirs = buffer->Held & kDirs;
    if (elem & kCmdKeyNeutral) return heldDirs == 0;
    if (dirs) return elem & kCmdKeyFourWay ? (heldDirs & dirs) == dirs : heldDirs == dirs;
    return buttons && (buffer->Held & buttons) != 0;
  }
  const int32_t word = buffer->Bits[index];
  // Hold times are stored in units of four ticks: "~30" is kept as 30 / 4 = 7 and asks for at
  // least 28.
  if (buffer->Holds[index] < (int32_t)((elem >> kCmdHoldTimeShift) * 4)) return 0;
  if (!(word & kRelease) && (word & kCmdEntryMadeUp)) return 0;
  const int32_t want = (int32_t)(elem & kElemMatchBits);
  if (dirs) {
    // Without "$" the entry must be exactly this direction: F refuses a DF entry, while "$F"
    // accepts it.
    if (!(elem & kCmdKeyFourWay)) return word == want;
    return (word & want) == want && (word & kRelease) == (want & kRelease);
  }
  return buttons && (word & kRelease) == (want & kRelease) && (word & buttons) == buttons;
}

// Walks from the newest processed entry towards Tail while i walks from the last element to the
// first. Entries that match nothing are skipped unless the element matched just before forbids a
// gap. On success firstTick receives the tick of the entry where the first element matched.
int CmdMatch(const CmdDef *def, const CmdBuffer *buffer, int32_t *firstTick) {
  if (!def || def->ElemCount <= 0 || !def->Elems) return 0;
  int j = Prev(buffer->Processed);
  int i = def->ElemCount - 1;
  // The last element must match the newest entry itself, so a command completes only on the entry
  // that ends it.
  if (!CmdElemMatch(def->Elems[i].Keys, j, buffer)) return 0;
  const int32_t reference = buffer->Times[j];
  bool noGap = false;
  for (;;) {
    const int32_t dt = reference - buffer->Times[j];
    // Too old an entry fails a normal element before it is tested. A hold element depends on the
    // present state, so it gets its test first and fails below only if one is still waiting.
    if (dt > def->Time && !IsHoldElem(def->Elems[i].Keys)) return 0;
    if (CmdElemMatch(def->Elems[i].Keys, j, buffer)) {
      if (--i < 0) {
        if (firstTick) *firstTick = buffer->Times[j];
        return 1;
      }
      // The flag belongs to the element just matched, now at i + 1, and binds the very next older
      // entry.
      noGap = (def->Elems[i + 1].Flags & kCmdElemNoGap) != 0;
    } else if (noGap) {
      return 0;
    }
    if (dt > def->Time && IsHoldElem(def->Elems[i].Keys)) return 0;
    if (j == buffer->Tail) return 0;
    j = Prev(j);
  }
}

// CmdMatch looks at the entry just before Processed, so Processed advances one entry at a time and
// every new entry is tried as a command's end. It finishes equal to Head; a caller wanting a
// second pass over the same entries must restore it first.
void CmdMatchAll(uint8_t timers[kPlayerCmdLabels], int32_t firedAt[kPlayerCmdLabels], CmdBuffer *buffer,
                 int32_t tick, int passMask, const CmdSet *set) {
  if (!set || !set->Defs) return;
  while (buffer->Processed != buffer->Head) {
    buffer->Processed = (buffer->Processed + 1) % kCmdBufferSize;
    for (int n = 0; n < set->Count; n++) {
      const CmdDef &c = set->Defs[n];
      if (!(c.PassMask & passMask) || c.Label < 0 || c.Label >= kPlayerCmdLabels) continue;
      int32_t first = 0;
      // A label fires once per input sequence: the sequence must begin after
      // its last firing.
      if (CmdMatch(&c, buffer, &first) && first > firedAt[c.Label]) {
        timers[c.Label] = (uint8_t)c.BufferTime;
        firedAt[c.Label] = tick;
      }
    }
  }
  // A lone hold element such as "/F" must stay active while no new entries arrive, so it is tested
  // on every call, and its timer is set to 1 rather than BufferTime.
  for (int n = 0; n < set->Count; n++) {
    const CmdDef &c = set->Defs[n];
    if (!(c.PassMask & passMask) || c.Label < 0 || c.Label >= kPlayerCmdLabels) continue;
    if (c.ElemCount == 1 && IsHoldElem(c.Elems[0].Keys) && CmdMatch(&c, buffer, nullptr)) {
      timers[c.Label] = 1;
      firedAt[c.Label] = tick;
    }
  }
}
