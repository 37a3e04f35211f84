// Hint files from untrusted content: any input is read or refused, never a
// crash, a leak or an overflow. A file that is read merges into tables of its
// own (fuzzed stats run through the merge rule) and is written back: the
// written lists and body blocks are the input's bytes after the header.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/players/players.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  // The written bytes go to a plain file of their own: no flush to the disk
  // for every input.
  PlatformWriteSinkForTests = "written.ai";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!FuzzWriteFile("in.ai", data, size)) return 0;
  AIHintTables read{};
  if (AIHintFileRead("in.ai", &read)) {
    AIHintTables merged{};
    if (!AIHintTablesMerge(&merged, &read) || !AIHintTablesMerge(&merged, &read)) std::abort();
    if (!AIHintFileWrite("out.ai", &read)) std::abort();
    FILE *f = std::fopen("written.ai", "rb");
    if (!f) std::abort();
    std::string out(size + 1, '\0');
    const size_t got = std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    if (got < 64 || got > size || std::memcmp(out.data() + 64, data + 64, got - 64) != 0) std::abort();
    AIHintTablesFree(&merged);
  }
  AIHintTablesFree(&read);
  return 0;
}
