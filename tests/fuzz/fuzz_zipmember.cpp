// Zip archives from untrusted content, read through the member streams. Odd
// first bytes build a well-formed archive from the input and then damage it at
// offsets the input picks, so the fuzzer reaches past the headers quickly.
#include "lib/core/core.h"
#include "tests/fuzz/fuzz_common.h"

#include <unzip.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Rewritten for every input, inside the target's working folder.
static const std::string kArchivePath = "input.zip";

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  return 0;
}

static void BuildDamaged(const uint8_t *data, size_t size) {
  const std::string &path = kArchivePath;
  size_t half = size / 2;
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!z) return;
  int method = data[0] & 2 ? Z_DEFLATED : 0;
  zipOpenNewFileInZip(z, "Dir/Member.TXT", nullptr, nullptr, 0, nullptr, 0, nullptr, method, 6);
  zipWriteInFileInZip(z, data + 1, (unsigned)(half > 1 ? half - 1 : 0));
  zipCloseFileInZip(z);
  zipOpenNewFileInZip(z, "b.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
  zipWriteInFileInZip(z, data, (unsigned)(size < 16 ? size : 16));
  zipCloseFileInZip(z);
  zipClose(z, nullptr);
  std::vector<uint8_t> bytes;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    std::fclose(f);
  }
  if (bytes.empty()) return;
  for (size_t i = half; i + 3 <= size; i += 3) bytes[(data[i] | data[i + 1] << 8) % bytes.size()] = data[i + 2];
  FuzzWriteFile(path.c_str(), bytes.data(), bytes.size());
}

static void ReadAll(KFstream *s) {
  char line[64];
  while (KFstreamGets(line, sizeof line, s)) {
  }
  KFstreamSeek(s, 0, SEEK_SET);
  uint32_t v;
  KFstreamReadU32To(s, &v);
  KFstreamSize(s);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string &path = kArchivePath;
  std::string first = "dir/member.txt", second = "B.BIN";
  if (data[0] & 1) {
    BuildDamaged(data, size);
  } else {
    FuzzWriteFile(path.c_str(), data + 1, size - 1);
    // Take the member names from the archive itself.
    if (unzFile z = unzOpen(path.c_str())) {
      // The library writes the member's record whether it is wanted or not.
      char name[300];
      unz_file_info info;
      if (unzGoToFirstFile(z) == UNZ_OK && unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
        first = name;
      if (unzGoToNextFile(z) == UNZ_OK && unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
        second = name;
      unzClose(z);
    }
  }
  if (KFstream *s = KFstreamOpenZip(path.c_str(), first.c_str())) {
    ReadAll(s);
    KFstreamDropZipMember(s);
    if (KFstreamLoadZipMember(s, second.c_str())) ReadAll(s);
    KFstreamClose(s);
  }
  return 0;
}
