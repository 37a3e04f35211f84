// Library core: reporting values, the bounded text helper, the key index,
// keyed slot tables, small utilities, read streams, the definition-text reader
// and configuration editing. Later sections: frame timer, clipboard ring, input
// devices.
//
// Index of this file:
//   Reporting values of the library layer
//   Bounded texts
//   Key index
//   Keyed slot table
//   Small utilities
//   Read streams: files, memory blocks and zip members
//   Definition-text reader
//   Configuration-file editing ("data/korva.cfg")
//   Frame timer
//   Clipboard text ring
//   Input devices
//   Input mapping and button buffers
#ifndef KORVA_LIB_CORE_CORE_H
#define KORVA_LIB_CORE_CORE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ============================================================================
// Reporting values of the library layer
// ============================================================================

constexpr int kLibErrorTextSize = 256;

// The library's error text. Each thread has its own: the precache worker's
// messages stay with it until the main thread collects them.
extern constinit thread_local char LibErrorText[kLibErrorTextSize];
// Why a read stream operation failed (KFstreamError).
enum KFstreamErrorCode {
  kStreamErrorNone = 0,
  kStreamErrorNoMemory = -1,  // the stream record or a member block could not be allocated
  kStreamErrorOpen = -2,      // the file or the zip archive (or its member, for an open) could not be opened
  kStreamErrorZip = -3,       // the zip reader could not find or read the member
  kStreamErrorSeek = -6,      // a seek outside the data, or the file's own seek failed
  kStreamErrorKind = -10,     // the stream's kind (or the seek origin) does not allow the operation
};
// The calling thread's last stream failure (kStreamError*), per thread like
// LibErrorText. Failing opens, member loads and seeks write it; a success
// leaves it as it was, so a caller clears it to learn about one call.
extern constinit thread_local int KFstreamError;
// Set to 1 by every failed allocation of the library layer; never cleared.
extern std::atomic<int> LibOutOfMemory;
// Start-up failure classes of LibErrorCode.
enum LibErrorClass {
  kLibErrorNone = 0,
  kLibErrorFonts = 1,      // the built-in fonts could not be loaded
  kLibErrorSound = 2,      // the audio device could not be started
  kLibErrorGraphics = 3,   // the drawing tables could not be made
  kLibErrorVideoMode = 4,  // the window could not be opened in the asked mode
};
// The start-up failure class (kLibError*).
extern int LibErrorCode;
// Set by the event pump when the window is closed; loops treat it like Esc.
extern std::atomic<int> LibQuitRequested;

// ============================================================================
// Bounded texts: every message and fixed-size field is written through these.
// Each returns 1 when the whole result fit, 0 when it was cut (the destination
// is always terminated when cap > 0).
// ============================================================================

int TextCopy(char *dst, size_t cap, const char *src);
int TextFormat(char *dst, size_t cap, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int TextAppend(char *dst, size_t cap, const char *src);
int TextAppendF(char *dst, size_t cap, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// One value a content-given format may show: a number for %i or %d, or a name for %s.
struct TextArg {
  int isName;
  int number;
  const char *name;
};
inline TextArg TextArgNumber(int number) { return TextArg{0, number, nullptr}; }
inline TextArg TextArgName(const char *name) { return TextArg{1, 0, name}; }
// Formats a text that downloaded content gives as a format. Only the
// conversions the caller expects are filled, in order: %i or %d (flags
// "-+ 0" and a width, capped to cap) take the next number, %s (flags "-" and
// a width) the next name, while arguments of that kind remain. "%%" gives
// "%"; every other "%" sequence, and a conversion without its argument, is
// printed as written. Returns 1 when the whole result fit, 0 when cut.
int TextFormatArgs(char *dst, size_t cap, const char *fmt, const TextArg *args, int count);
// Replace / extend LibErrorText.
int LibErrorSet(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int LibErrorAppend(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ============================================================================
// Key index: from a 64-bit key to the lowest position holding it. The slot
// table and the decode pool keep one beside their own records so that a
// look-up gives what their linear search would, without the search.
// ============================================================================

// One key; count 0 marks an empty entry.
struct KeyIndexEntry {
  uint64_t key;
  uint32_t head;   // lowest position holding the key
  uint32_t count;  // positions holding it
};

// Open addressing with linear probing, at most three quarters full. All zero
// means "not built": the owner then searches its records itself.
struct KeyIndex {
  KeyIndexEntry *entries;  // a power of two of them; null when not built
  uint32_t mask;           // entries - 1
  uint32_t size;           // keys held
  uint32_t shift;          // 64 - log2(entries): the hash keeps the top bits
};

inline uint32_t KeyIndexHome(const KeyIndex *index, uint64_t key) {
  return (uint32_t)((key * 0x9E3779B97F4A7C15ull) >> index->shift);
}
// The key's entry, or null when absent (or the index is not built).
inline const KeyIndexEntry *KeyIndexFind(const KeyIndex *index, uint64_t key) {
  if (!index->entries) return nullptr;
  for (uint32_t i = KeyIndexHome(index, key);; i = (i + 1) & index->mask) {
    const KeyIndexEntry *e = &index->entries[i];
    if (e->count == 0) return nullptr;
    if (e->key == key) return e;
  }
}
// Built and empty, with room for `expected` keys: 1, or 0 (not built) when out
// of memory.
int KeyIndexReset(KeyIndex *index, uint32_t expected);
void KeyIndexFree(KeyIndex *index);  // not built afterwards
// One more position holds the key. 0 when growing failed: the index is then
// freed (not built), never left missing a key.
int KeyIndexAdd(KeyIndex *index, uint64_t key, uint32_t position);
// One position fewer holds the key: its entry while others still hold it (the
// caller mends head when that position was the head), null when the key went.
KeyIndexEntry *KeyIndexDrop(KeyIndex *index, uint64_t key);

// ============================================================================
// Keyed slot table
// ============================================================================

struct TableSlot {
  int32_t used;
  int32_t serial;
  int32_t key1;
  int32_t key2;
};

struct Table {
  int32_t itemSize;
  int32_t count;
  int32_t capacity;
  int32_t growStep;   // slots an adder grows by when full (1 at creation)
  int32_t nextSerial;
  unsigned char *items;  // capacity x itemSize bytes
  TableSlot *slots;      // capacity + 1 entries; the last is the search sentinel
  int32_t cursor;
  int32_t lowest;
  int32_t highest;
  // The keys of the used slots, built on the first look-up that would search
  // a wide range. Keys change only through the functions below (TableSetKeys
  // for a used slot), which keep it up to date.
  KeyIndex index;
  // Changes with every change of a slot's keys or use (and on creation and
  // copy), to a number no table of the process was given before: a slot found
  // under a stamp is what a look-up gives for as long as the stamp stands.
  uint64_t keyStamp;
};

Table *TableCreate(int capacity, int itemSize);       // null when out of memory
Table *TableClone(const Table *source);
Table *TableCopy(Table *dest, const Table *source);   // dest, or null (dest unchanged)
void TableFree(Table *table);
int TableAdd(Table *table, const void *item, int key1, int key2);  // slot, or -1 when full
void TableRemove(Table *table, int slot);
int TableGrow(Table *table, int newCapacity);         // 1 or 0
int TableFindFreeSlot(Table *table);                  // slot or -1
int TableFind(Table *table, int key1, int key2);      // slot or -1
void *TableFindItem(Table *table, int key1, int key2);
void *TableFirst(Table *table);                       // null when empty
void *TableNext(Table *table);                        // null after the highest slot
// Every slot unused (keys and serials cleared); capacity, the item bytes and
// the serial counter stay. Null ignored.
void TableClear(Table *table);
// TableAdd that first grows a full table by growStep slots (at least 1): the
// slot, or -1 when the table cannot grow.
int TableAddGrow(Table *table, const void *item, int key1, int key2);
// New keys for a used slot: 1, or 0 (nothing changed) when the slot is unused
// or out of range.
int TableSetKeys(Table *table, int slot, int key1, int key2);
// Item pointer of a slot (no check).
inline void *TableItem(const Table *table, int slot) {
  return table->items + (size_t)slot * (size_t)table->itemSize;
}

// The item in a slot, or null when the table is null or the slot is unused or
// out of range. TableGet<T> gives it as a T.
inline void *TableGet(const Table *table, int slot) {
  if (!table || slot < 0 || slot >= table->capacity || !table->slots[slot].used) return nullptr;
  return TableItem(table, slot);
}
template <typename T>
inline T *TableGet(const Table *table, int slot) {
  return static_cast<T *>(TableGet(table, slot));
}

// The first used slot after the slot `after` (-1 for the first of all), or -1
// when none follows. A null or empty table has none.
inline int TableNextUsed(const Table *table, int after) {
  if (!table || table->count <= 0 || after >= table->highest) return -1;
  for (int i = after < table->lowest ? table->lowest : after + 1; i <= table->highest; i++)
    if (table->slots[i].used) return i;
  return -1;
}

// One used slot met by a walk, and its item.
template <typename T>
struct TableEntry {
  int slot;
  T *item;
};

// Every used slot in slot order, for a range-for:
//   for (auto [slot, image] : TableUsed<SprImage>(table)) ...
// A null or empty table gives none. Each step reads the table afresh: removing
// items (the current one or others) during the walk is safe, and an item added
// during it is met when its slot lies ahead.
template <typename T>
struct TableWalk {
  const Table *table;
  struct Iterator {
    const Table *table;
    int slot;
    TableEntry<T> operator*() const { return {slot, static_cast<T *>(TableItem(table, slot))}; }
    Iterator &operator++() {
      slot = TableNextUsed(table, slot);
      return *this;
    }
    bool operator!=(const Iterator &other) const { return slot != other.slot; }
  };
  Iterator begin() const { return {table, TableNextUsed(table, -1)}; }
  Iterator end() const { return {table, -1}; }
};
template <typename T = void>
inline TableWalk<T> TableUsed(const Table *table) {
  return {table};
}

struct Array {
  unsigned char *data;
  int32_t itemSize;  // always 4
  int32_t capacity;
  int32_t count;
};

Array *ArrayCreate(int initialCapacity);  // capacity <= 0 means 8
void *ArrayPush(Array *array, const void *item);  // the item pointer, or null when growing failed
void ArrayFree(Array *array);

// ============================================================================
// Small utilities
// ============================================================================

constexpr int kPathMax = 512;

void *UtilCalloc(size_t count, size_t size);  // null sets LibOutOfMemory
void *UtilMalloc(size_t size);                // not cleared; null sets LibOutOfMemory

// File kinds by the name's extension, compared without regard to case.
enum PathFileKind {
  kFileTypeNone = 0,      // none of the below
  kFileTypePcx = 1,       // "pcx" picture
  kFileTypeSprites = 2,   // "sff" sprite archive
  kFileTypeWav = 3,       // "wav" sound
  kFileTypeSounds = 4,    // "snd" sound archive
  kFileTypeMp3 = 5,       // "mp3" music
  kFileTypeMidi = 6,      // "mid" music
  kFileTypeModule = 7,    // "mod", "s3m", "xm" tracker modules
  kFileTypeCdTrack = 8,   // "da": a CD track number
  kFileTypeZip = 9,       // "zip" archive
  kFileTypeOgg = 10,      // "ogg" music
  kFileTypePng = 11,      // "png" picture
};
// The kFileType* of the name's last extension; a name that is nothing but the
// extension has none ("a.wav" is a sound, ".wav" is not).
int PathFileType(const char *name);
int StrIsSpace(int c);
int StrIsDigit(int c);
int StrToLower(int c);
int StrPrefixMatchNoCase(const char *a, const char *b);
// 1 when the first n characters agree without regard to case; 0 as soon as
// either text ends before n.
int StrEqualNoCaseN(const char *a, const char *b, int n);
// 1 when the two texts are the same but for the case of letters.
int StrEqualNoCase(const char *a, const char *b);
int StrEqualN(const char *a, const char *b, int n);
// Split at the last '/' or '\'. Outputs may be null. 1, or 0 (nothing written)
// when a part does not fit its capacity.
int PathSplit(const char *path, char *dirOut, size_t dirCap, char *nameOut, size_t nameCap);
// Join a folder and a relative path (absolute paths are copied). 1, or 0
// (out untouched) when the result does not fit.
int PathJoin(const char *dir, const char *path, char *out, size_t outCap);
int UtilRoundToInt(double x);  // floor(x + 0.5), saturated; NaN gives 0
// Truncation toward zero into the int range, saturated at its ends; NaN gives 0.
inline int UtilTruncToInt(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return (int)x;
}
// A 64-bit value clamped into the int range.
inline int UtilClampToInt(int64_t x) { return x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : (int)x; }
// a + b clamped into the int range, each an int or a sum of two (or one of
// them the product of two ints): sums of numbers content gives, which must
// neither wrap nor overflow.
inline int UtilAddClamped(int64_t a, int64_t b) { return UtilClampToInt(a + b); }

// ============================================================================
// Read streams: files, memory blocks and zip members
// ============================================================================

struct SDL_RWops;

enum { kStreamFile = 1, kStreamMemory = 2, kStreamZip = 3 };

// Largest block a stream reads whole: a zip member that declares more, or a
// file longer than this under KFstreamOpenWhole, is refused.
constexpr unsigned long kStreamBlockMax = 512ul << 20;

struct KFstream {
  int32_t kind;
  FILE *file;
  void *archive;  // minizip unzFile, kind 3
  unsigned char *start;
  unsigned char *end;
  unsigned char *cursor;
  int32_t owned;
  int32_t atEnd;
};

// A content file through PlatformFileOpen (read modes: regular files alone).
// Null with KFstreamError kStreamErrorNoMemory or kStreamErrorOpen.
KFstream *KFstreamOpenFile(const char *path, const char *mode);
KFstream *KFstreamOpenMemory(const void *data, size_t size);  // not owned
// A memory stream that owns block (malloc'ed; freed at close). Null when the
// stream cannot be made, and block is freed then too.
KFstream *KFstreamOpenOwned(void *block, size_t size);
// The whole file at a content path read into an owned memory stream. Null
// when it cannot be opened (as KFstreamOpenFile: a regular file alone), is
// longer than kStreamBlockMax or cannot be read (KFstreamError
// kStreamErrorOpen); a failed allocation sets LibOutOfMemory (and
// kStreamErrorNoMemory).
KFstream *KFstreamOpenWhole(const char *path);
// The archive with the member loaded; null with KFstreamError
// kStreamErrorNoMemory, or kStreamErrorOpen for any other failure.
KFstream *KFstreamOpenZip(const char *archivePath, const char *memberName);
// 1 with the member read whole (position 0). 0 with KFstreamError
// kStreamErrorKind for a stream that is not a zip stream, else
// kStreamErrorZip (kStreamErrorNoMemory for its block); a zip stream then
// holds no member and reads as empty.
int KFstreamLoadZipMember(KFstream *stream, const char *memberName);
int KFstreamDropZipMember(KFstream *stream);  // 1 when the member closed cleanly (CRC ok)
void KFstreamDropBlock(KFstream *stream);
int KFstreamClose(KFstream *stream);          // 0, or -1 for null
int KFstreamGetc(KFstream *stream);           // 0..255, or -1 at the end
char *KFstreamGets(char *buffer, int size, KFstream *stream);
long KFstreamRead(void *buffer, size_t itemSize, size_t count, KFstream *stream);
// 0 on success; clears the end flag. Non-zero with KFstreamError
// kStreamErrorSeek (outside the data, or the file's seek failed) or
// kStreamErrorKind (a kind or origin other than SEEK_SET, SEEK_CUR, SEEK_END).
int KFstreamSeek(KFstream *stream, long offset, int whence);
// To an absolute position: 1, or 0 for a position below 0 or beyond the long
// range (KFstreamError kStreamErrorSeek), or a failed seek.
int KFstreamSeekTo(KFstream *stream, int64_t position);
long KFstreamTell(KFstream *stream);
long KFstreamSize(KFstream *stream);
long KFstreamReadU16(KFstream *stream);       // -1 when a byte is missing
long KFstreamReadU32(KFstream *stream);       // -1 when a byte is missing
int KFstreamReadU32To(KFstream *stream, uint32_t *out);  // 0, or -1 (out untouched)
SDL_RWops *KFstreamToRWops(KFstream *stream); // null for zip members

// Little-endian fields of bytes the caller holds (no bounds check).
inline uint16_t LeU16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline int16_t LeS16(const unsigned char *p) { return (int16_t)LeU16(p); }
inline uint32_t LeU32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// ============================================================================
// Definition-text reader
// ============================================================================

struct TxtParseRawLines {
  int32_t *keptToRaw;  // for each kept line, its raw line index
  char **raw;          // heap copy of each whole source line
  int32_t rawCount;
  int32_t rawCapacity;
};

struct TxtParse {
  int32_t *shared;     // records sharing this text
  char *text;          // kept lines, each zero-terminated, then "[TPEnd]"
  int32_t streamSize;
  int32_t groupFirstLine;
  int32_t groupFirstOffset;
  int32_t cursor;
  int32_t currentGroup;
  int32_t endOfGroup;
  char language[4];
  char **lines;
  int32_t lineCount;
  int32_t *groups;     // line index of each group header
  int32_t groupCount;
  TxtParseRawLines *rawLines;  // configuration mode only
  // Private: capacities of the index arrays.
  int32_t lineCapacity;
  int32_t groupCapacity;
  size_t textCapacity;
};

extern char TxtParseLanguage[4];
extern char LangCode[4];

// Read modes of TxtParseRead.
enum TxtParseMode {
  kTxtParsePlain = 0,
  kTxtParseKeepRaw = 1,  // the raw lines are kept too, for editing and saving
};

// A line is read whole however long it is: only its first 4,095 characters
// are cleaned and looked up, its raw line keeps all.
TxtParse *TxtParseRead(KFstream *stream, int mode);
TxtParse *TxtParseLoadFile(const char *path);
void TxtParseFree(TxtParse *text);
int TxtParseFindGroup(TxtParse *text, const char *name);       // offset or -1
int TxtParseFindGroupPlain(TxtParse *text, const char *name);  // offset or -1
int TxtParseSelectGroup(TxtParse *text, int number);           // offset or -1
void TxtParseRewindGroup(TxtParse *text);
const char *TxtParseNextGroup(TxtParse *text);                 // header line, or null
int TxtParseCountGroups(TxtParse *text, const char *prefix);
const char *TxtParseGetValue(TxtParse *text, const char *key); // null when absent
const char *TxtParseGetNextValue(TxtParse *text, const char *key);
int TxtParseFindKeyLine(TxtParse *text, const char *key);      // line index or -1
// Getters give 0 for an absent key and leave the target untouched. Numbers
// saturate at the target's range.
int TxtParseGetInt(TxtParse *text, const char *key, int *out);
int TxtParseGetFloat(TxtParse *text, const char *key, float *out);
int TxtParseGetString(TxtParse *text, const char *key, char *buffer /* 512 bytes */);
char *TxtParseGetStringAlloc(TxtParse *text, const char *key); // caller frees (free)
// Fields of the value scanned as by StrScanFields; 0 when the key is absent.
int TxtParseGetFormat(TxtParse *text, const char *key, const char *format, ...);
const char *TxtParseFirstLine(TxtParse *text);
const char *TxtParseNextLine(TxtParse *text);
int StrUnquote(char *string);
// Number of fields converted. The format holds only conversions, blanks (skip
// blanks) and ',' (must meet a ','): %d %i decimal int, %o %u %x unsigned,
// %ld %lu long, %e %f %g float, %lg double, %c one char, and %s a word that
// takes TWO arguments, a char buffer and its capacity (size_t); longer words
// are cut. Integers saturate, reals clamp to the largest finite value (NaN 0).
int StrScanFields(const char *input, const char *format, ...);
void TxtParseSetLanguage(const char *code);
int LangSetCode(const char *code);

// ============================================================================
// Configuration-file editing ("data/korva.cfg")
// ============================================================================

TxtParse *ConfigLoad();
int ConfigSetValue(TxtParse *text, const char *key, const char *format, ...) __attribute__((format(printf, 3, 4)));
// 1, or 0 on any failure (the old file is kept). Saved safely through
// PlatformFileReplace: a read-only file is left as it is (0), a symbolic link
// is written through to its file.
int ConfigSave(TxtParse *text);

// ============================================================================
// Frame timer
// ============================================================================

// Fixed-step pacing: tick k of a run is due at TimerFrameBase + k x
// TimerTickLength clock units. Main thread only.

// The clock the timer reads. The platform's steady clock by default; tests
// install a fake one so nothing depends on wall time.
struct TimerClock {
  int32_t hiRes;              // 1 for a high-resolution counter, 0 for a millisecond clock
  int64_t frequency;          // clock units per second
  int64_t (*now)();           // raw clock value
  void (*sleepMs)(int ms);    // sleep about ms milliseconds
};

extern int32_t TimerHiRes;
extern int64_t TimerFrequency;
extern int64_t TimerStart;            // raw clock value at TimerInit
extern int32_t TimerClockUnits;       // 100: units per second of TimerNowHundredths
extern int32_t TimerTicksPerSecond;   // as set (and clamped) by TimerSetSpeed
extern int64_t TimerTickLength;       // clock units per tick, at least 1
extern int64_t TimerFrameBase;        // elapsed value at the start of the current run
extern int64_t TimerTickCount;        // next tick to wait for; loops add 1 per tick
extern int32_t TimerInitialised;
extern float TimerFps;                // last measured frames per second, -1 before one
extern int32_t TimerFpsInterval;      // frames per measurement, minus 1
extern int32_t TimerFpsFrames;
extern int64_t TimerFpsSampleStart;

constexpr int kTimerMinTicksPerSecond = 10;
constexpr int kTimerMaxTicksPerSecond = 1000;

// Replace the clock (null restores the platform clock); takes effect at the
// next TimerInit.
void TimerSetClock(const TimerClock *clock);
int TimerInit();                      // always 1
void TimerShutdown();
int64_t TimerNowHundredths();         // hundredths of a second since TimerInit
// Rate clamped to 10..1000 ticks per second; also resets the frame clock.
void TimerSetSpeed(int ticksPerSecond);
void TimerResetFrameClock();          // base = now, tick count 0: no catch-up follows
int64_t TimerTicksElapsed();          // whole ticks since the base
int64_t TimerTimeToNextTick();        // clock units until tick TimerTickCount, <= 0 when due
// Sleep all but the last millisecond, then spin until tick TimerTickCount is
// due. Does not advance TimerTickCount.
void TimerWaitNextTick();
void TimerResetFps();                 // measure over 31 frames from now; TimerFps = -1
float TimerUpdateFps();               // once per presented frame; returns TimerFps

// ============================================================================
// Clipboard text ring
// ============================================================================

constexpr int kClipboardLineWidth = 77;  // 76 characters and the terminator

// A ring of fixed-width text lines; the shown text is the lines from first to
// current, wrapping at lineCount. Main thread only.
struct Clipboard {
  char **lines;       // lineCount pointers into text
  char *text;         // lineCount x lineWidth bytes
  int32_t lineWidth;
  int32_t lineCount;
  int32_t first;      // oldest line still shown
  int32_t current;    // line being written
};

// Null when lineCount < 1 or an allocation fails (nothing is left allocated).
Clipboard *ClipboardCreate(int lineCount);
void ClipboardFree(Clipboard *clipboard);
// Format (at most 1,023 characters) and append at the end of the current
// line: a newline or a full line starts the next one, dropping the oldest.
void ClipboardAppend(Clipboard *clipboard, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Empty the ring, then append as ClipboardAppend does.
void ClipboardPrint(Clipboard *clipboard, const char *format, ...) __attribute__((format(printf, 2, 3)));

// ============================================================================
// Input devices
// ============================================================================

// Keyboard keys are SDL key numbers 1..512; joystick elements of joystick j
// (0..3) have the element index j x 32 + e, e = 1..31. Main thread only.

union SDL_Event;
struct _SDL_Joystick;

constexpr int kInputKeyCount = 513;
constexpr int kInputJoyMax = 4;
constexpr int kInputJoyElements = 32;   // per joystick; element 0 is unused
constexpr int kInputJoyStateSize = kInputJoyMax * kInputJoyElements;
// SDL key numbers the screens test.
constexpr int kInputKeyTab = 9;
constexpr int kInputKeyEnter = 13;         // Return
constexpr int kInputKeyPause = 19;         // flips InputPauseToggle
constexpr int kInputKeyEsc = 27;
constexpr int kInputKeyUp = 273;           // the arrows
constexpr int kInputKeyDown = 274;
constexpr int kInputKeyRight = 275;
constexpr int kInputKeyLeft = 276;
constexpr int kInputKeyF1 = 282;           // F1 to F12 are 282 to 293 in order
constexpr int kInputKeyF2 = 283;
constexpr int kInputKeyF3 = 284;
constexpr int kInputKeyF4 = 285;
constexpr int kInputKeyF5 = 286;
constexpr int kInputKeyF6 = 287;
constexpr int kInputKeyF7 = 288;
constexpr int kInputKeyF8 = 289;
constexpr int kInputKeyF9 = 290;
constexpr int kInputKeyF10 = 291;
constexpr int kInputKeyF11 = 292;
constexpr int kInputKeyF12 = 293;          // screenshot
constexpr int kInputKeyScrollLock = 302;   // single step while paused
constexpr int kInputKeyRShift = 303;       // the modifiers of the debug keys
constexpr int kInputKeyLShift = 304;
constexpr int kInputKeyRCtrl = 305;
constexpr int kInputKeyLCtrl = 306;
constexpr int kInputKeyRAlt = 307;
constexpr int kInputKeyLAlt = 308;
constexpr int kInputKeyRelease = 0x200;  // added to a key in the raw key queue
constexpr int kInputJoyRelease = 0x100;  // added to an element in the raw joystick queue

// Ring of 32-bit codes; holds capacity - 1 unread codes, a push into a full
// ring drops the oldest.
struct InputQueue {
  int32_t *buffer;
  int32_t readIndex;
  int32_t writeIndex;
  int32_t capacity;
};

// A zeroed buffer of capacity codes; 1, or 0 when it cannot be allocated.
int InputQueueInit(InputQueue *queue, int capacity);
void InputQueueFree(InputQueue *queue);       // frees the buffer and zeroes the record
void InputQueuePush(InputQueue *queue, int code);
int InputQueuePop(InputQueue *queue);         // oldest code, 0 when empty
int InputQueueHasEvent(const InputQueue *queue);
void InputQueueClear(InputQueue *queue);      // read index = write index

typedef void (*InputChangeHandler)(int index, int down);

extern unsigned char InputKeyState[kInputKeyCount];
extern InputQueue InputKeyQueue;              // 256 entries: key, or key + 0x200 for a release
extern int32_t InputKeyEnabled;
extern InputChangeHandler InputKeyHandler;
extern unsigned char InputPauseToggle;        // flipped by each press of Pause
// Key repeat, 1 on (the start value) or 0 off. Read-only here: change it with
// InputKeyRepeatSet, which applies it to SDL.
extern const int32_t &InputKeyRepeatState;

struct InputJoystick {
  _SDL_Joystick *handle;
  int32_t elementCount;  // axes x 2 + hats x 4 + buttons, at most 32
  int32_t hatBase;       // axes x 2
  int32_t buttonBase;    // axes x 2 + hats x 4
  int32_t axisCount;     // the device's axes, hats and buttons
  int32_t hatCount;
  int32_t buttonCount;
};

extern InputJoystick InputJoysticks[kInputJoyMax];
extern int32_t InputJoystickCount;
extern unsigned char InputJoyState[kInputJoyStateSize];  // non-zero while held
extern InputQueue InputJoyQueue;              // 256 entries: element, or element + 0x100 for a release
extern int32_t InputJoyEnabled;
extern InputChangeHandler InputJoyHandler;

// The joystick devices as the layer sees them: SDL's by default; tests install
// their own.
struct InputJoyDevices {
  int (*count)();
  _SDL_Joystick *(*open)(int index);  // null when it cannot be opened
  int (*axes)(_SDL_Joystick *joystick);
  int (*hats)(_SDL_Joystick *joystick);
  int (*buttons)(_SDL_Joystick *joystick);
  void (*close)(_SDL_Joystick *joystick);
  void (*eventState)(int on);
};
void InputJoySetDevices(const InputJoyDevices *devices);  // null restores SDL's

// What the event pump calls on a window resize with the new size: the video
// layer installs its resize (VideoResize) here, keeping the core below it.
// Null (the start) drops resizes.
void InputSetResizeHook(void (*resize)(int width, int height));
// What the event pump calls when the window gains (1) or loses (0) the input
// focus: the shell keeps its application-active flag with it, keeping the core
// below the shell. Null (the start) drops focus changes.
void InputSetFocusHook(void (*focus)(int active));
// What the event pump calls first, before it drains SDL's queue: the shell's
// scripted input pushes its events here. Null (the start) calls nothing.
void InputSetPumpHook(void (*pump)());

// Drain SDL's event queue: keys and joysticks to their layers, the close
// request to LibQuitRequested, window resizes and focus changes to their hooks.
void InputPumpEvents();
// Also makes the quit signals (SIGINT, SIGTERM, SIGHUP) quit requests; a
// second one that arrives before any loop took the first ends the program as usual.
int InputKeyInit();                           // 1, or 0 when already on
void InputKeyShutdown();                      // handler, state and queue cleared, layer off
void InputKeyRepeatSet(int on);
void InputKeyEvent(int key, int down);
void InputKeyQueuePush(int entry);
int InputKeyQueuePop();                       // 0 when empty or the layer is off
// Open up to four joysticks; the element count of the first, 0 (layer off)
// when none can be used.
int InputJoyOpen();
void InputJoyClose();                         // drops held elements without releases
void InputJoyEvent(const SDL_Event *event);
void InputJoyElementChange(int element, int down);
void InputJoyQueuePush(int entry);
int InputJoyQueuePop();
int InputJoyQueueHasEvent();

// ============================================================================
// Input mapping and button buffers
// ============================================================================

// Input codes: 1..511 keys, 512 + element index for joystick elements, 640
// none (never held); + 0x1000 in an event marks a release.
constexpr int kInputCodeJoyBase = 512;
constexpr int kInputCodeNone = 640;
constexpr int kInputCodeCount = 641;
constexpr int kInputCodeRelease = 0x1000;

// Button slots of a KeyMap.
enum KeySlot {
  kKeySlotJump = 1, kKeySlotRight = 2, kKeySlotCrouch = 3, kKeySlotLeft = 4,
  kKeySlotA = 5, kKeySlotB = 6, kKeySlotC = 7, kKeySlotX = 8, kKeySlotY = 9, kKeySlotZ = 10,
  kKeySlotStart = 11, kKeySlotCount = 13
};

// Configuration values by button slot (slot 0 unused, 12 never configured).
// Keyboard: key number (+0x200 release), 0 or 512 none. Joystick: element
// index (+0x100 release), 128 none.
struct KeyMap {
  int32_t slot[kKeySlotCount];
};

constexpr int kInputButtonRing = 30;
constexpr int kInputButtonSlotMask = 0x0F;  // the slot of a button event
constexpr int kInputButtonRelease = 0x10;
constexpr int kInputButtonDevice = 0x20;

// A player's ring of button events: slot (1..12) in the low 4 bits, + 0x10 for
// a release, + 0x20 when it came from the devices.
struct InputButtonBuffer {
  int32_t events[kInputButtonRing];
  int32_t held[kKeySlotCount];  // per slot 1..12
  int32_t readIndex;
  int32_t writeIndex;
  int32_t disabled;             // nothing is pushed, held flags stay
  int32_t facing;               // slots 2 and 4 exchanged
};

extern unsigned char InputState[kInputCodeCount];  // bit 0 key held, bit 1 joystick element held
// Null, or 641 codes (UtilCalloc'd; InputMapShutdown frees it): what each key
// and element code stands for; 0, "none" and codes outside the table are ignored.
extern int32_t *InputRemap;
extern InputQueue InputMapQueue;             // 256 entries once InputMapInit ran

// Install the change handlers and rebuild the state; 0 when the queue cannot
// be made or a handler is already installed.
int InputMapInit();
void InputMapShutdown();                     // handlers cleared, remap and queue freed
void InputMapRebuild();                      // held state from the devices; queues nothing
void InputMapKeyChange(int key, int down);
void InputMapJoyChange(int element, int down);
void InputMapPushEvent(int code);
int InputMapPopEvent();                      // 0 when empty or no layer is on
int InputMapHasEvent();

// Stored key values lie in 0..kInputCfgValueMax: a key or joystick element,
// with its release bit. The configuration reader takes any other number for
// no key, so the conversions below never see one from a file.
constexpr int kInputCfgValueMax = 2 * kInputKeyRelease - 1;
inline bool InputCfgValueValid(int value) { return value >= 0 && value <= kInputCfgValueMax; }
constexpr int kInputCfgKeyNone = 512;  // a keyboard value that is no key
constexpr int kInputCfgJoyNone = 128;  // a joystick value that is no element
int InputKeyCfgToCode(int value);
int InputJoyCfgToCode(int value);
int InputConfigIsButtonCode(const KeyMap *map, int code);     // one of A..Z
int InputConfigIsButtonOrStart(const KeyMap *map, int code);  // one of A..Z or Start
// First slot 1..12 configured for the code (+0x10 for a release code), 0 for none.
int InputConfigButtonOfCode(const KeyMap *map, int code);
// Button bit 1 << (slot - 1) of the first match in player 0's then player 1's
// map, and that player in *player (0 when none matches); 0 for no match.
int InputFindPlayerButton(const KeyMap *p1, const KeyMap *p2, int code, int *player);

void InputButtonsPoll(InputButtonBuffer *buffer, const KeyMap *map);
void InputButtonsSetFacing(InputButtonBuffer *buffer, int facing);
void InputButtonsPush(InputButtonBuffer *buffer, int event);  // slot 0 or above 12 ignored
int InputButtonsPop(InputButtonBuffer *buffer);               // 0 when empty
void InputButtonsClearHeld(InputButtonBuffer *buffer);

#endif
