// Library core: reporting values, the bounded text helper, keyed slot tables,
// small utilities, read streams, the definition-text reader and configuration
// editing. Later sections: frame timer, clipboard ring, input devices.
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
extern thread_local char LibErrorText[kLibErrorTextSize];
// Set to 1 by every failed allocation of the library layer; never cleared.
extern std::atomic<int> LibOutOfMemory;
// Start-up failure class: 1 fonts, 2 sound, 3 graphics, 4 video mode; 0 none.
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
// Replace / extend LibErrorText.
int LibErrorSet(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int LibErrorAppend(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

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
// Item pointer of a slot (no check).
inline void *TableItem(Table *table, int slot) { return table->items + (size_t)slot * (size_t)table->itemSize; }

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
int PathFileType(const char *name);           // 0 none, 1 pcx ... 11 png
int StrIsSpace(int c);
int StrIsDigit(int c);
int StrToLower(int c);
int StrPrefixMatchNoCase(const char *a, const char *b);
int StrEqualNoCaseN(const char *a, const char *b, int n);
int StrEqualN(const char *a, const char *b, int n);
// Split at the last '/' or '\'. Outputs may be null. 1, or 0 (nothing written)
// when a part does not fit its capacity.
int PathSplit(const char *path, char *dirOut, size_t dirCap, char *nameOut, size_t nameCap);
// Join a folder and a relative path (absolute paths are copied). 1, or 0
// (out untouched) when the result does not fit.
int PathJoin(const char *dir, const char *path, char *out, size_t outCap);
int UtilRoundToInt(double x);  // floor(x + 0.5), saturated; NaN gives 0

// ============================================================================
// Read streams: files, memory blocks and zip members
// ============================================================================

struct SDL_RWops;

enum { kStreamFile = 1, kStreamMemory = 2, kStreamZip = 3 };

// Largest zip member a stream inflates: a member that declares more is refused.
constexpr unsigned long kZipMemberMax = 512ul << 20;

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

KFstream *KFstreamOpenFile(const char *path, const char *mode);
KFstream *KFstreamOpenMemory(const void *data, size_t size);  // not owned
KFstream *KFstreamOpenZip(const char *archivePath, const char *memberName);
int KFstreamLoadZipMember(KFstream *stream, const char *memberName);
int KFstreamDropZipMember(KFstream *stream);  // 1 when the member closed cleanly (CRC ok)
void KFstreamDropBlock(KFstream *stream);
int KFstreamClose(KFstream *stream);          // 0, or -1 for null
int KFstreamGetc(KFstream *stream);           // 0..255, or -1 at the end
char *KFstreamGets(char *buffer, int size, KFstream *stream);
long KFstreamRead(void *buffer, size_t itemSize, size_t count, KFstream *stream);
int KFstreamSeek(KFstream *stream, long offset, int whence);  // 0 on success
long KFstreamTell(KFstream *stream);
long KFstreamSize(KFstream *stream);
long KFstreamReadU16(KFstream *stream);       // -1 when a byte is missing
long KFstreamReadU32(KFstream *stream);       // -1 when a byte is missing
int KFstreamReadU32To(KFstream *stream, uint32_t *out);  // 0, or -1 (out untouched)
SDL_RWops *KFstreamToRWops(KFstream *stream); // null for zip members

// ============================================================================
// Definition-text reader
// ============================================================================

struct TxtParseRawLines {
  int32_t *keptToRaw;  // for each kept line, its raw line index
  char **raw;          // heap copy of each source line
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

TxtParse *TxtParseRead(KFstream *stream, int mode);  // mode 1 keeps raw lines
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
int TxtParseGetInt(TxtParse *text, const char *key, int *out);
int TxtParseGetFloat(TxtParse *text, const char *key, float *out);
int TxtParseGetString(TxtParse *text, const char *key, char *buffer /* 512 bytes */);
char *TxtParseGetStringAlloc(TxtParse *text, const char *key); // caller frees (free)
int TxtParseGetFormat(TxtParse *text, const char *key, const char *format, ...);
const char *TxtParseFirstLine(TxtParse *text);
const char *TxtParseNextLine(TxtParse *text);
int StrUnquote(char *string);
int StrScanFields(const char *input, const char *format, ...);
void TxtParseSetLanguage(const char *code);
int LangSetCode(const char *code);

// ============================================================================
// Configuration-file editing ("data/korva.cfg")
// ============================================================================

TxtParse *ConfigLoad();
int ConfigSetValue(TxtParse *text, const char *key, const char *format, ...) __attribute__((format(printf, 3, 4)));
int ConfigSave(TxtParse *text);  // 1, or 0 on any failure (the old file is kept)

// ============================================================================
// Frame timer
// ============================================================================

// ============================================================================
// Clipboard text ring
// ============================================================================

// ============================================================================
// Input devices
// ============================================================================

// ============================================================================
// Input mapping and button buffers
// ============================================================================

#endif
