/*
 * Exercises KFstream over its three sources: a memory block, an open file and a zip member. The
 * tests open a stream, compare reads, seeks and sizes with known bytes, and check who frees the
 * block or closes the descriptor. Failures are observed through return values, the per-thread
 * KFstreamError code, the count of open descriptors and the out-of-memory counter. The zip tests
 * build a real archive with the system's zip tool and patch its headers to make damaged copies.
 */
#include "lib/core/core.h"
#include "tests/support/tempdir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Lets unique_ptr close the stream even when a failed ASSERT leaves the test early, so one failure
// does not upset later descriptor counts.
struct StreamCloser {
  void operator()(KFstream *s) const { KFstreamClose(s); }
};
using StreamPtr = std::unique_ptr<KFstream, StreamCloser>;

// Listing the directory opens a descriptor of its own, which is counted too. Compare two results
// with each other rather than reading one as an exact number.
int OpenFdCount() {
  int n = 0;
  for (auto &e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, n++;
  return n;
}

}  // namespace

TEST(MemoryStream, EmptyBlock) {
  // A null block is accepted with size 0 and refused with any other size tried here, as the last
  // check shows for 5.
  StreamPtr s(KFstreamOpenMemory(nullptr, 0));
  ASSERT_TRUE(s);
  char buf[8];
  EXPECT_EQ(KFstreamGetc(s.get()), -1);
  EXPECT_EQ(s->atEnd, 1);
  EXPECT_EQ(KFstreamGets(buf, sizeof buf, s.get()), nullptr);
  EXPECT_EQ(KFstreamSize(s.get()), 0);
  // Asking for the size clears the end flag that the failed reads had set.
  EXPECT_EQ(s->atEnd, 0);
  EXPECT_EQ(KFstreamOpenMemory(nullptr, 5), nullptr);
}

// Memory streams stop at either character, so "\r\n" comes back as the end of one line and then a
// line of its own. A buffer of 8 takes 7 characters, which splits the long line into "long li" and
// "ne here". The byte order mark is ordinary data.
TEST(MemoryStream, LinesEndAtNewlineOrCarriageReturn) {
  const char data[] = "\xEF\xBB\xBFkey\r\nlong line here\nlast";
  StreamPtr s(KFstreamOpenMemory(data, sizeof data - 1));
  char buf[8];
  ASSERT_EQ(KFstreamGets(buf, 4, s.get()), buf);
  EXPECT_STREQ(buf, "\xEF\xBB\xBF");
  const char *want[] = {"key\r", "\n", "long li", "ne here", "\n", "last"};
  for (const char *w : want) {
    ASSERT_NE(KFstreamGets(buf, sizeof buf, s.get()), nullptr);
    EXPECT_STREQ(buf, w);
  }
  EXPECT_EQ(KFstreamGets(buf, sizeof buf, s.get()), nullptr);
  EXPECT_EQ(s->atEnd, 1);
}

TEST(MemoryStream, BlockReadsSeekAndIntegers) {
  const unsigned char data[] = {1, 0, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 9, 8};
  StreamPtr s(KFstreamOpenMemory(data, sizeof data));
  EXPECT_EQ(KFstreamReadU16(s.get()), 1);
  EXPECT_EQ(KFstreamReadU16(s.get()), 0x1234);
  uint32_t v = 0;
  EXPECT_EQ(KFstreamReadU32To(s.get(), &v), 0);
  EXPECT_EQ(v, 0x12345678u);
  // Because -1 can be a stored value as well as a failure, callers that must tell them apart need
  // KFstreamReadU32To, which returns its status separately.
  EXPECT_EQ(KFstreamReadU32(s.get()), -1);  // stored all-ones reads like the end
  // Two bytes are left where four are needed. The output keeps its old value, but the position
  // still moves to the end, at 14.
  EXPECT_EQ(KFstreamReadU32To(s.get(), &v), -1);
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_EQ(KFstreamTell(s.get()), 14);

  ASSERT_EQ(KFstreamSeek(s.get(), 4, SEEK_SET), 0);
  int items[3] = {0, 0, 0};
  // The count covers whole items, yet the two leftover bytes are copied as well, which is why the
  // comparison below spans 10 bytes.
  EXPECT_EQ(KFstreamRead(items, 4, 3, s.get()), 2);  // 10 bytes left: 2 whole items
  EXPECT_EQ(s->atEnd, 1);
  EXPECT_EQ(std::memcmp(items, data + 4, 10), 0);
  EXPECT_EQ(KFstreamRead(items, 4, (size_t)-1, s.get()), 0);  // absurd count: no overflow

  EXPECT_EQ(KFstreamSeek(s.get(), 0, SEEK_END), 0);
  EXPECT_EQ(s->atEnd, 0);
  EXPECT_EQ(KFstreamTell(s.get()), 14);
  // Going past the end, before the start (14 - 15) or from an unknown origin fails, and the
  // position stays at 14.
  EXPECT_NE(KFstreamSeek(s.get(), 1, SEEK_END), 0);
  EXPECT_NE(KFstreamSeek(s.get(), -15, SEEK_CUR), 0);
  EXPECT_NE(KFstreamSeek(s.get(), 0, 7), 0);
  EXPECT_EQ(KFstreamTell(s.get()), 14);
  EXPECT_EQ(KFstreamSeek(s.get(), -2, SEEK_CUR), 0);
  EXPECT_EQ(KFstreamGetc(s.get()), 9);
  EXPECT_EQ(KFstreamSize(s.get()), 14);
  EXPECT_EQ(KFstreamTell(s.get()), 13);

  // The SDL view starts at the stream's current position, 13, so its first byte is the final 8.
  SDL_RWops *rw = KFstreamToRWops(s.get());
  ASSERT_NE(rw, nullptr);
  unsigned char last = 0;
  EXPECT_EQ(SDL_RWread(rw, &last, 1, 1), 1);
  EXPECT_EQ(last, 8);
  SDL_RWclose(rw);
}

TEST(MemoryStream, WrongKindAndNull) {
  // The kind is checked before any other field is used, and each call answers with its own failure
  // value: null, 0 or -1.
  KFstream bogus{};
  bogus.kind = 9;
  char buf[4];
  EXPECT_EQ(KFstreamGetc(&bogus), -1);
  EXPECT_EQ(KFstreamGets(buf, 4, &bogus), nullptr);
  EXPECT_EQ(KFstreamRead(buf, 1, 1, &bogus), -1);
  EXPECT_EQ(KFstreamTell(&bogus), -1);
  EXPECT_EQ(KFstreamClose(nullptr), -1);
  EXPECT_EQ(KFstreamLoadZipMember(&bogus, "x"), 0);
}

TEST(FileStream, ReadsThroughTheContentPathLayer) {
  TestTempDir dir;
  dir.Write("Chars/Hero/Hero.DEF", "[Info]\r\nname = \"Hero\"\n");
  // Backslashes and different letter case must still lead to the file written above.
  std::string asked = dir.path + "\\chars\\HERO\\hero.def";
  StreamPtr s(KFstreamOpenFile(asked.c_str(), "rt"));
  ASSERT_TRUE(s);
  char buf[64];
  ASSERT_NE(KFstreamGets(buf, sizeof buf, s.get()), nullptr);
  // A file stream ends its lines at the newline, so "\r\n" stays together here, unlike in a memory
  // stream.
  EXPECT_STREQ(buf, "[Info]\r\n");
  EXPECT_EQ(KFstreamSize(s.get()), 22);
  EXPECT_EQ(KFstreamTell(s.get()), 8);
  EXPECT_EQ(KFstreamGetc(s.get()), 'n');
  SDL_RWops *rw = KFstreamToRWops(s.get());
  ASSERT_NE(rw, nullptr);
  char c = 0;
  // Stream and SDL view share one file position: the stream reads 'n', the view 'a', then the
  // stream 'm'.
  EXPECT_EQ(SDL_RWread(rw, &c, 1, 1), 1);
  EXPECT_EQ(c, 'a');
  SDL_RWclose(rw);  // does not close the stream's file
  EXPECT_EQ(KFstreamGetc(s.get()), 'm');
  EXPECT_EQ(KFstreamOpenFile((dir.path + "/chars/hero/missing.def").c_str(), "rb"), nullptr);
}

// The file is read once and closed, and the stream owns the copy. An empty file gives a valid
// stream of size 0, while a missing file or null path gives no stream.
TEST(WholeFileStream, ReadsTheFileIntoAnOwnedBlock) {
  TestTempDir dir;
  std::string bytes;
  for (int i = 0; i < 70000; i++) bytes += (char)(i * 7);  // zeros included, past a stdio buffer
  dir.Write("Chars/Hero/Hero.SFF", bytes);
  dir.Write("Chars/Hero/empty.snd", "");
  const int fds = OpenFdCount();
  const int oom = LibOutOfMemory.load();

  StreamPtr s(KFstreamOpenWhole((dir.path + "\\chars\\HERO\\hero.sff").c_str()));
  ASSERT_TRUE(s);
  EXPECT_EQ(OpenFdCount(), fds);  // the file is closed once read
  EXPECT_EQ(s->kind, kStreamMemory);
  EXPECT_EQ(s->owned, 1);
  ASSERT_EQ(KFstreamSize(s.get()), (long)bytes.size());
  std::string got(bytes.size(), '\0');
  EXPECT_EQ(KFstreamRead(got.data(), 1, got.size(), s.get()), (long)got.size());
  EXPECT_EQ(got, bytes);

  StreamPtr empty(KFstreamOpenWhole(dir.File("Chars/Hero/empty.snd").c_str()));
  ASSERT_TRUE(empty);
  EXPECT_EQ(KFstreamSize(empty.get()), 0);
  EXPECT_EQ(KFstreamGetc(empty.get()), -1);
  EXPECT_EQ(KFstreamOpenWhole(dir.File("Chars/Hero/missing.sff").c_str()), nullptr);
  EXPECT_EQ(KFstreamOpenWhole(nullptr), nullptr);
  EXPECT_EQ(LibOutOfMemory.load(), oom);  // a missing file is no allocation failure
  EXPECT_EQ(OpenFdCount(), fds);
}

TEST(WholeFileStream, OnlyARegularFileOfAtMostTheBlockLimitIsRead) {
  TestTempDir dir;
  dir.Write("chars/hero/hero.def", "x");
  // Opening a pipe for reading normally blocks until a writer appears, so a missing check on the
  // file type could hang the test instead of failing it.
  ASSERT_EQ(mkfifo(dir.File("chars/hero/pipe.snd").c_str(), 0600), 0);
  // A sparse file one byte past the limit: its length, not its bytes, refuses it.
  std::filesystem::resize_file(dir.Write("chars/hero/big.sff", ""), (uintmax_t)kStreamBlockMax + 1);
  const int fds = OpenFdCount();
  const int oom = LibOutOfMemory.load();
  for (const char *name : {"chars/hero", "chars/hero/.", "chars/HERO/", "chars/hero/pipe.snd", "chars/hero/big.sff"}) {
    SCOPED_TRACE(name);
    // Reset for every name, so that a code left by the previous refusal cannot satisfy the check.
    KFstreamError = kStreamErrorNone;
    EXPECT_EQ(KFstreamOpenWhole(dir.File(name).c_str()), nullptr);
    EXPECT_EQ(KFstreamError, kStreamErrorOpen);
  }
  EXPECT_EQ(LibOutOfMemory.load(), oom) << "nothing was asked of the allocator";
  EXPECT_EQ(OpenFdCount(), fds);
}

TEST(MemoryStream, OwnedBlocksAndLittleEndianFields) {
  // The stream frees its block at close, or at once when it cannot be made
  // (the sanitizer build reports a leak otherwise).
  auto *block = static_cast<unsigned char *>(std::malloc(6));
  const unsigned char fields[6] = {0x01, 0x02, 0xFE, 0xFF, 0x03, 0x84};
  // The stream will free the block, so it has to come from malloc; passing the constant array
  // itself would be an invalid free.
  std::memcpy(block, fields, sizeof fields);
  StreamPtr s(KFstreamOpenOwned(block, sizeof fields));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->owned, 1);
  EXPECT_EQ(KFstreamReadU16(s.get()), 0x0201);
  EXPECT_EQ(KFstreamOpenOwned(nullptr, 5), nullptr);

  EXPECT_EQ(LeU16(fields), 0x0201);
  EXPECT_EQ(LeS16(fields + 2), -2);
  // The same two bytes, FE FF, read as 65534 unsigned and as -2 signed.
  EXPECT_EQ(LeU16(fields + 2), 0xFFFE);
  EXPECT_EQ(LeU32(fields + 2), 0x8403FFFEu);

  // Absolute seeks: inside and at the end succeed; before the start, past the
  // end and on no stream fail and leave the position.
  const struct { int64_t to; int ok; long at; } seeks[] = {
      {3, 1, 3}, {6, 1, 6}, {0, 1, 0}, {-1, 0, 0}, {7, 0, 0}, {INT64_MIN, 0, 0}, {INT64_MAX, 0, 0}};
  // KFstreamSeekTo returns 1 for success, the opposite of KFstreamSeek, which returns 0. The rows
  // run in order: the failing ones expect position 0 because the third row put it there. The
  // 64-bit extremes catch an offset that is narrowed or overflows before the range check.
  for (const auto &c : seeks) {
    EXPECT_EQ(KFstreamSeekTo(s.get(), c.to), c.ok) << c.to;
    EXPECT_EQ(KFstreamTell(s.get()), c.at) << c.to;
  }
  EXPECT_EQ(KFstreamSeekTo(nullptr, 0), 0);
}

class ZipStream : public ::testing::Test {
 protected:
  TestTempDir dir;
  std::string archive, big;
  void SetUp() override {
    for (int i = 0; i < 20000; i++) big += "line " + std::to_string(i) + " of the long member\n";
    dir.Write("src/Chars/Hero.DEF", "[Info]\nname = Hero\n");
    dir.Write("src/Chars/Hero.AIR", big);
    dir.Write("src/Stored.SND", "RIFF....");
    // The second zip call adds Stored.SND without compression, so its sizes in the archive are the
    // plain 8 bytes. The tests that patch headers rely on this member.
    std::string cmd = "cd '" + dir.path + "/src' && zip -q -r ../Pack.ZIP Chars && zip -q -0 ../Pack.ZIP Stored.SND";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the zip tool is needed";
    archive = dir.path + "/pack.zip";  // the archive name itself differs in case
  }
  // Offset of the central directory record of the named member.
  size_t CentralRecord(const std::string &bytes, const std::string &name) {
    // In a central directory record the name starts 46 bytes in. The name is compared as well
    // because every member has such a signature; npos means no match.
    for (size_t p = bytes.find("PK\x01\x02"); p != std::string::npos; p = bytes.find("PK\x01\x02", p + 1))
      if (bytes.compare(p + 46, name.size(), name) == 0) return p;
    return std::string::npos;
  }
};

TEST_F(ZipStream, MembersAreFoundWithoutRegardToCaseAndReadWhole) {
  int fds = OpenFdCount();
  StreamPtr s(KFstreamOpenZip(archive.c_str(), "chars/hero.def"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, kStreamZip);
  char buf[64];
  ASSERT_NE(KFstreamGets(buf, sizeof buf, s.get()), nullptr);
  EXPECT_STREQ(buf, "[Info]\n");
  EXPECT_EQ(KFstreamToRWops(s.get()), nullptr);
  // Dropping frees the member's data but keeps the archive open, so the same stream can load
  // another member afterwards.
  EXPECT_EQ(KFstreamDropZipMember(s.get()), 1);
  EXPECT_EQ(s->start, nullptr);

  ASSERT_EQ(KFstreamLoadZipMember(s.get(), "CHARS/HERO.air"), 1);
  ASSERT_EQ(KFstreamSize(s.get()), (long)big.size());
  EXPECT_EQ(std::memcmp(s->start, big.data(), big.size()), 0);
  // Seeking works on the unpacked member: the last five characters of "long member\n" are
  // "mber\n".
  EXPECT_EQ(KFstreamSeek(s.get(), -5, SEEK_END), 0);
  EXPECT_EQ(KFstreamGets(buf, sizeof buf, s.get()), buf);
  EXPECT_STREQ(buf, "mber\n");
  EXPECT_EQ(KFstreamDropZipMember(s.get()), 1);

  ASSERT_EQ(KFstreamLoadZipMember(s.get(), "stored.snd"), 1);
  EXPECT_EQ(KFstreamSize(s.get()), 8);
  // A name that is not in the archive and one of 300 characters fail alike, with 0.
  EXPECT_EQ(KFstreamLoadZipMember(s.get(), "absent.snd"), 0);
  EXPECT_EQ(KFstreamLoadZipMember(s.get(), std::string(300, 'a').c_str()), 0);
  s.reset();
  EXPECT_EQ(OpenFdCount(), fds);

  EXPECT_EQ(KFstreamOpenZip(archive.c_str(), "chars/missing.def"), nullptr);
  EXPECT_EQ(KFstreamOpenZip((dir.path + "/none.zip").c_str(), "a"), nullptr);
  EXPECT_EQ(OpenFdCount(), fds);  // the archive was closed again
}

TEST_F(ZipStream, LyingArchivesFailCleanly) {
  std::string bytes = TestReadFile(dir.path + "/Pack.ZIP");
  size_t rec = CentralRecord(bytes, "Stored.SND");
  ASSERT_NE(rec, std::string::npos);
  // Writes four little-endian bytes into a copy and saves it as bad.zip. The lambda captures bytes
  // by reference, so the later edit of the local header is included when it is called again for
  // the checksum.
  auto patched = [&](size_t at, uint32_t v) {
    std::string b = bytes;
    for (int i = 0; i < 4; i++) b[at + i] = (char)(v >> (8 * i));
    return dir.Write("bad.zip", b);
  };
  // Declared larger than the data, then larger than any member may be.
  for (uint32_t size : {12u, 0xFFFFFFF0u}) {
    // Offset 24 of the central record is the unpacked size. The member has 8 bytes, so a claim of
    // 12 cannot be met by its data.
    std::string path = patched(rec + 24, size);
    EXPECT_EQ(KFstreamOpenZip(path.c_str(), "stored.snd"), nullptr) << size;
  }
  // A wrong checksum (in both headers) loads, and the drop reports it.
  size_t local = bytes.find("PK\x03\x04");
  while (local != std::string::npos && bytes.compare(local + 30, 10, "Stored.SND") != 0)
    local = bytes.find("PK\x03\x04", local + 1);
  ASSERT_NE(local, std::string::npos);
  // The checksum sits at offset 14 of the local header and offset 16 of the central record. Both
  // get the same wrong value, so the headers agree and the mismatch shows when it is compared with
  // the data.
  for (int i = 0; i < 4; i++) bytes[local + 14 + i] = (char)(0x12345678u >> (8 * i));
  std::string path = patched(rec + 16, 0x12345678u);
  StreamPtr s(KFstreamOpenZip(path.c_str(), "stored.snd"));
  ASSERT_TRUE(s);
  // The contents can be read before the checksum verdict is known. A result of 0 reports the
  // mismatch, but the member is still released.
  EXPECT_EQ(KFstreamDropZipMember(s.get()), 0);
  EXPECT_EQ(s->start, nullptr);
}

// Each failing open, member load and seek leaves why in the calling thread's
// stream code; a success leaves the code alone.
TEST_F(ZipStream, FailuresLeaveTheirCode) {
  std::string file = dir.Write("plain.txt", "0123456789");
  StreamPtr zip(KFstreamOpenZip(archive.c_str(), "chars/hero.def"));
  StreamPtr text(KFstreamOpenFile(file.c_str(), "rb"));
  const unsigned char bytes[4] = {1, 2, 3, 4};
  StreamPtr mem(KFstreamOpenMemory(bytes, sizeof bytes));
  ASSERT_TRUE(zip && text && mem);
  struct Case {
    const char *what;
    // Returns true when the call failed as intended, which hides that some calls report failure by
    // null, some by 0 and some by a nonzero result.
    std::function<bool()> fails;
    int code;
  };
  // The same missing member gives the open code when it fails KFstreamOpenZip and the zip code
  // when it fails a load on an open archive.
  const Case cases[] = {
      {"missing file", [&] { return !KFstreamOpenFile((dir.path + "/absent.def").c_str(), "rb"); }, kStreamErrorOpen},
      {"missing archive", [&] { return !KFstreamOpenZip((dir.path + "/none.zip").c_str(), "a"); }, kStreamErrorOpen},
      {"missing member on open", [&] { return !KFstreamOpenZip(archive.c_str(), "chars/absent.def"); },
       kStreamErrorOpen},
      {"missing member", [&] { return !KFstreamLoadZipMember(zip.get(), "absent.snd"); }, kStreamErrorZip},
      {"over-long member name", [&] { return !KFstreamLoadZipMember(zip.get(), std::string(300, 'a').c_str()); },
       kStreamErrorZip},
      {"member of a memory stream", [&] { return !KFstreamLoadZipMember(mem.get(), "x"); }, kStreamErrorKind},
      {"seek past the end", [&] { return KFstreamSeek(mem.get(), 5, SEEK_SET) != 0; }, kStreamErrorSeek},
      {"seek before the start", [&] { return KFstreamSeek(mem.get(), -1, SEEK_CUR) != 0; }, kStreamErrorSeek},
      {"seek with an unknown origin", [&] { return KFstreamSeek(mem.get(), 0, 7) != 0; }, kStreamErrorKind},
      {"file seek before the start", [&] { return KFstreamSeek(text.get(), -1, SEEK_SET) != 0; }, kStreamErrorSeek},
      {"file seek with an unknown origin", [&] { return KFstreamSeek(text.get(), 0, 7) != 0; }, kStreamErrorKind},
      {"seek of no stream", [] { return KFstreamSeek(nullptr, 0, SEEK_SET) != 0; }, kStreamErrorKind},
  };
  for (const Case &c : cases) {
    // Cleared before each row, so the code found afterwards must come from that row's call.
    KFstreamError = kStreamErrorNone;
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(KFstreamError, c.code) << c.what;
  }
  // A failed member load leaves the zip stream empty; the memory stream it
  // refused, and the one whose seeks failed, read on from where they were.
  EXPECT_EQ(KFstreamGetc(zip.get()), -1);
  EXPECT_EQ(KFstreamSize(zip.get()), 0);
  EXPECT_EQ(KFstreamGetc(mem.get()), 1);

  // Planting an old code shows that the successful load and seek neither clear nor replace it, so
  // callers must look at the return value first.
  KFstreamError = kStreamErrorZip;
  ASSERT_EQ(KFstreamLoadZipMember(zip.get(), "stored.snd"), 1);
  EXPECT_EQ(KFstreamSeek(mem.get(), 0, SEEK_END), 0);
  EXPECT_EQ(KFstreamError, kStreamErrorZip);

  // Another thread's failure is its own.
  KFstreamError = kStreamErrorNone;
  int workerCode = 0;
  // The join comes before workerCode is read, so the two threads do not race on it. The worker
  // sees its own open failure while this thread's code stays at none.
  std::thread([&] {
    KFstreamOpenFile((dir.path + "/absent.def").c_str(), "rb");
    workerCode = KFstreamError;
  }).join();
  EXPECT_EQ(workerCode, kStreamErrorOpen);
  EXPECT_EQ(KFstreamError, kStreamErrorNone);
}
