// Read streams: C files, memory blocks and zip members. A zip member is
// inflated whole into an owned block once and is read like a memory stream.
#include "lib/core/core.h"
#include "platform/platform.h"

#include <SDL.h>
#include <unzip.h>

#include <climits>
#include <cstdlib>
#include <cstring>

// Gives C files, memory blocks and zip members one reading interface. An open call makes a
// KFstream whose kind picks the branch in later calls: files go to the C library, while both block
// kinds read between start, cursor and end. The owned flag decides whether dropping the block
// frees it. Fail and FailOpen leave the reason in KFstreamError; the read calls report trouble
// through their result alone. A zip stream keeps its archive open, so KFstreamLoadZipMember can
// swap members until KFstreamClose.
static KFstream *NewStream(int kind) {
  KFstream *s = (KFstream *)UtilCalloc(1, sizeof(KFstream));
  if (s) s->kind = kind;
  else KFstreamError = kStreamErrorNoMemory;
  return s;
}

// Record why an operation failed (KFstreamError) and give its failure result.
static int Fail(int code, int result = 0) {
  KFstreamError = code;
  return result;
}
static KFstream *FailOpen(int code) {
  KFstreamError = code;
  return nullptr;
}

static bool IsBlock(const KFstream *s) { return s && (s->kind == kStreamMemory || s->kind == kStreamZip); }

KFstream *KFstreamOpenFile(const char *path, const char *mode) {
  if (!path || !mode) return FailOpen(kStreamErrorOpen);
  KFstream *s = NewStream(kStreamFile);
  if (!s) return nullptr;
  s->file = PlatformFileOpen(path, mode);
  if (!s->file) {
    std::free(s);
    return FailOpen(kStreamErrorOpen);
  }
  return s;
}

KFstream *KFstreamOpenMemory(const void *data, size_t size) {
  // Null with size 0 is allowed and makes an empty stream. This refusal leaves KFstreamError
  // unchanged.
  if (!data && size) return nullptr;
  KFstream *s = NewStream(kStreamMemory);
  if (!s) return nullptr;
  // The block is borrowed, not copied: it must outlive the stream unless KFstreamOpenOwned hands
  // it over.
  s->start = s->cursor = (unsigned char *)data;
  s->end = s->start + size;
  return s;
}

KFstream *KFstreamOpenOwned(void *block, size_t size) {
  KFstream *s = KFstreamOpenMemory(block, size);
  if (!s) {
    // Ownership passes on failure too, so the caller must not free the block after a null result.
    std::free(block);
    return nullptr;
  }
  s->owned = 1;
  return s;
}

KFstream *KFstreamOpenWhole(const char *path) {
  // The file opens only when it is a regular file (a folder's "size" is no
  // count of bytes); its length is bounded before anything is allocated.
  KFstream *file = KFstreamOpenFile(path, "rb");
  if (!file) return nullptr;
  const long size = KFstreamSize(file);
  if (size > (long)kStreamBlockMax) {
    KFstreamClose(file);
    return FailOpen(kStreamErrorOpen);
  }
  unsigned char *block = size >= 0 ? (unsigned char *)UtilMalloc((size_t)size) : nullptr;
  // The file is read as one item of size bytes, so a short read returns 0 and fails the
  // comparison.
  const bool ok = block && (size == 0 || KFstreamRead(block, (size_t)size, 1, file) == 1);
  KFstreamClose(file);
  if (!ok) {
    // A file that cannot be measured or read whole counts as one that does not open.
    Fail(block || size < 0 ? kStreamErrorOpen : kStreamErrorNoMemory);
    std::free(block);
    return nullptr;
  }
  return KFstreamOpenOwned(block, (size_t)size);
}

static void FreeBlock(KFstream *s) {
  if (s->owned) std::free(s->start);
  // With all three pointers null the stream reads as empty, and KFstreamClose sees no member left
  // to drop.
  s->start = s->end = s->cursor = nullptr;
  s->owned = 0;
}

int KFstreamLoadZipMember(KFstream *stream, const char *memberName) {
  if (!stream || stream->kind != kStreamZip || !stream->archive) return Fail(kStreamErrorKind);
  if (stream->start) KFstreamDropZipMember(stream);  // never leak a member left loaded
  // From here on a failure leaves the stream empty: no member, nothing to read.
  unzFile zip = (unzFile)stream->archive;
  if (!memberName || std::strlen(memberName) >= 256) return Fail(kStreamErrorZip);
  if (unzLocateFile(zip, memberName, 2) != UNZ_OK) return Fail(kStreamErrorZip);  // 2: without regard to case
  if (unzOpenCurrentFile(zip) != UNZ_OK) return Fail(kStreamErrorZip);
  unz_file_info info;
  if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kStreamBlockMax) {
    unzCloseCurrentFile(zip);
    return Fail(kStreamErrorZip);
  }
  size_t size = (size_t)info.uncompressed_size;
  // An empty member still gets one byte, because a non-null start is what marks a member as loaded
  // for the next load and for KFstreamClose.
  unsigned char *block = (unsigned char *)UtilCalloc(size ? size : 1, 1);
  if (!block) {
    unzCloseCurrentFile(zip);
    return Fail(kStreamErrorNoMemory);
  }
  // Each pass continues after the bytes already read; a read of 0 before the
  // block is full means the member is shorter than the archive says.
  size_t got = 0;
  while (got < size) {
    size_t want = size - got;
    // unzReadCurrentFile returns its count as an int, so one pass must not ask for more than an
    // int holds.
    if (want > (size_t)INT_MAX) want = (size_t)INT_MAX;
    int n = unzReadCurrentFile(zip, block + got, (unsigned)want);
    if (n <= 0) break;
    got += (size_t)n;
  }
  if (got < size) {
    std::free(block);
    unzCloseCurrentFile(zip);
    return Fail(kStreamErrorZip);
  }
  // The member stays open in the archive after loading; KFstreamDropZipMember closes it together
  // with the block.
  stream->start = stream->cursor = block;
  stream->end = block + size;
  stream->owned = 1;
  stream->atEnd = 0;
  return 1;
}

KFstream *KFstreamOpenZip(const char *archivePath, const char *memberName) {
  if (!archivePath || !memberName) return FailOpen(kStreamErrorOpen);
  KFstream *s = NewStream(kStreamZip);
  if (!s) return nullptr;
  char resolved[4096];
  PlatformResolvePath(archivePath, resolved, sizeof resolved);
  s->archive = resolved[0] ? unzOpen(resolved) : nullptr;
  if (!s->archive || !KFstreamLoadZipMember(s, memberName)) {
    // Out of memory stays what it is; every other failure is one to open.
    if (!s->archive || KFstreamError != kStreamErrorNoMemory) KFstreamError = kStreamErrorOpen;
    // A failed load has already closed its member and freed its block, so only the archive and the
    // stream remain to release.
    if (s->archive) unzClose((unzFile)s->archive);
    std::free(s);
    return nullptr;
  }
  return s;
}

int KFstreamDropZipMember(KFstream *stream) {
  if (!stream || stream->kind != kStreamZip || !stream->archive) return 0;
  // Minizip reports a checksum mismatch when a fully read member is closed, so it shows up here
  // rather than at loading. The block is freed whatever the result.
  int ok = unzCloseCurrentFile((unzFile)stream->archive) == UNZ_OK;
  FreeBlock(stream);
  return ok;
}

void KFstreamDropBlock(KFstream *stream) {
  if (stream && stream->kind == kStreamMemory) FreeBlock(stream);
}

int KFstreamClose(KFstream *stream) {
  if (!stream) return -1;
  if (stream->kind == kStreamFile) {
    if (stream->file) std::fclose(stream->file);
  } else if (stream->kind == kStreamMemory) {
    FreeBlock(stream);
  } else if (stream->kind == kStreamZip) {
    // The member has to be closed before the archive that holds it.
    if (stream->start) KFstreamDropZipMember(stream);
    if (stream->archive) unzClose((unzFile)stream->archive);
  }
  std::free(stream);
  return 0;
}

int KFstreamGetc(KFstream *stream) {
  if (!stream) return -1;
  if (stream->kind == kStreamFile) {
    int c = std::fgetc(stream->file);
    return c == EOF ? -1 : c;
  }
  if (!IsBlock(stream)) return -1;
  if (stream->cursor >= stream->end) {
    // Set only by a read past the end, as with C files: taking the last byte leaves it 0.
    stream->atEnd = 1;
    return -1;
  }
  return *stream->cursor++;
}

char *KFstreamGets(char *buffer, int size, KFstream *stream) {
  if (!stream || !buffer || size <= 0) return nullptr;
  if (stream->kind == kStreamFile) return std::fgets(buffer, size, stream->file);
  if (!IsBlock(stream)) return nullptr;
  if (stream->cursor >= stream->end) {
    stream->atEnd = 1;
    return nullptr;
  }
  // One byte is kept for the terminator. With size 1 the room is 0 and the result is an empty
  // string, not null.
  size_t room = (size_t)size - 1, left = (size_t)(stream->end - stream->cursor);
  size_t n = 0;
  while (n < room && n < left) {
    unsigned char c = stream->cursor[n++];
    if (c == '\n' || c == '\r') break;
  }
  std::memcpy(buffer, stream->cursor, n);
  buffer[n] = 0;
  stream->cursor += n;
  // The end counts as met only if the line ran out of bytes with room left. For a last line "ab",
  // size 10 sets atEnd, but size 3 fills the buffer exactly and leaves it 0.
  if (stream->cursor >= stream->end && n < room && (n == 0 || (buffer[n - 1] != '\n' && buffer[n - 1] != '\r')))
    stream->atEnd = 1;
  return buffer;
}

long KFstreamRead(void *buffer, size_t itemSize, size_t count, KFstream *stream) {
  if (!stream) return -1;
  if (stream->kind == kStreamFile) return (long)std::fread(buffer, itemSize, count, stream->file);
  if (!IsBlock(stream)) return -1;
  if (itemSize == 0 || count == 0) return 0;
  size_t left = (size_t)(stream->end - stream->cursor);
  // want only has to exceed left to show a short read. With 10 bytes left, 5 items of 4 give want
  // = 11: all 10 bytes are copied, atEnd is set and 2 is returned, with the cursor past the
  // partial third item.
  size_t want = count > left / itemSize + 1 ? left + 1 : itemSize * count;  // no overflow
  size_t n = want < left ? want : left;
  if (n) std::memcpy(buffer, stream->cursor, n);
  stream->cursor += n;
  if (n < want) stream->atEnd = 1;
  return (long)(n / itemSize);
}

int KFstreamSeek(KFstream *stream, long offset, int whence) {
  if (!stream || (stream->kind != kStreamFile && !IsBlock(stream))) return Fail(kStreamErrorKind, -1);
  // Cleared before the target is checked, so a refused seek clears it as well; the cursor then
  // stays put.
  stream->atEnd = 0;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return Fail(kStreamErrorKind, -1);
  if (stream->kind == kStreamFile)
    return std::fseek(stream->file, offset, whence) == 0 ? 0 : Fail(kStreamErrorSeek, -1);
  long long size = stream->end - stream->start, base;
  if (whence == SEEK_SET) base = 0;
  else if (whence == SEEK_CUR) base = stream->cursor - stream->start;
  else base = size;
  long long target = base + (long long)offset;
  // A target equal to size is valid and leaves nothing to read.
  if (target < 0 || target > size) return Fail(kStreamErrorSeek, -1);
  stream->cursor = stream->start + target;
  return 0;
}

int KFstreamSeekTo(KFstream *stream, int64_t position) {
  // The limit matters where long has 32 bits. Success is 1 here, whereas KFstreamSeek gives 0.
  if (position < 0 || position > LONG_MAX) return Fail(kStreamErrorSeek);
  return KFstreamSeek(stream, (long)position, SEEK_SET) == 0;
}

long KFstreamTell(KFstream *stream) {
  if (!stream) return -1;
  if (stream->kind == kStreamFile) return std::ftell(stream->file);
  if (!IsBlock(stream)) return -1;
  return (long)(stream->cursor - stream->start);
}

long KFstreamSize(KFstream *stream) {
  if (!stream) return -1;
  if (stream->kind == kStreamFile) {
    long here = std::ftell(stream->file);
    if (here < 0 || std::fseek(stream->file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(stream->file);
    // Measuring moves the file position, so it is put back for the next read.
    std::fseek(stream->file, here, SEEK_SET);
    return size;
  }
  if (!IsBlock(stream)) return -1;
  stream->atEnd = 0;
  return (long)(stream->end - stream->start);
}

long KFstreamReadU16(KFstream *stream) {
  int a = KFstreamGetc(stream);
  if (a < 0) return -1;
  int b = KFstreamGetc(stream);
  if (b < 0) return -1;
  // Low byte first: 0x34, 0x12 gives 0x1234. If the second byte is missing, the first has still
  // been consumed.
  return (long)(a | (b << 8));
}

int KFstreamReadU32To(KFstream *stream, uint32_t *out) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) {
    int c = KFstreamGetc(stream);
    if (c < 0) return -1;
    // The cast comes before the shift because a byte of 128 or more shifted by 24 does not fit a
    // signed int.
    v |= (uint32_t)c << (8 * i);
  }
  if (out) *out = v;
  return 0;
}

long KFstreamReadU32(KFstream *stream) {
  uint32_t v;
  // A caller that must tell a stored 0xFFFFFFFF from the end uses KFstreamReadU32To, which returns
  // its status separately.
  if (KFstreamReadU32To(stream, &v) != 0) return -1;
  // A stored 0xFFFFFFFF reads as -1, like the end.
  return v == 0xFFFFFFFFu ? -1 : (long)v;
}

SDL_RWops *KFstreamToRWops(KFstream *stream) {
  if (!stream) return nullptr;
  // The 0 tells SDL not to close the file, so the stream still owns it and must stay open while
  // the SDL_RWops is in use.
  if (stream->kind == kStreamFile) return SDL_RWFromFP(stream->file, 0);
  if (stream->kind != kStreamMemory) return nullptr;
  long left = stream->end - stream->cursor;
  if (left > INT_MAX) return nullptr;
  // SDL reads the block in place, so it must outlive the SDL_RWops. Only the bytes from the cursor
  // on are visible, and the stream's own cursor does not move.
  return SDL_RWFromConstMem(stream->cursor, (int)left);
}
