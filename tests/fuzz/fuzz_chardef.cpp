// Character definitions from untrusted content: the input holds the
// definition, constants and command texts (separated by zero bytes; a part
// that is missing or empty keeps the fixture character's), the other files
// come from the fixture character, and all of them are members of one zip
// archive read by the loader. Any input loads or fails with a message; never
// a crash, a leak or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/app/app.h"
#include "game/players/players.h"
#include "tests/support/charwrite.h"

namespace {

std::string Folder;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The loader logs and looks for common state files in the working folder:
  // give it an empty one of its own, with the log closed at once.
  char pattern[] = "/tmp/korva-fuzz-chardef-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) abort();
  Folder = pattern;
  atexit(RemoveFolder);
  LogPrintf("close log");
  if (!CharFixtureGameStart()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const CharFixture base = CharFixtureMake();
  CharFixture f = base;
  std::string *parts[] = {&f.def, &f.cns, &f.cmd};
  const std::string input((const char *)data, size);
  size_t at = 0;
  for (std::string *part : parts) {
    if (at > input.size()) break;
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    if (end > at) *part = input.substr(at, end - at);
    at = end + 1;
  }
  const std::string zip = Folder + "/tester.zip";
  if (!CharFixtureWriteZip(f, zip)) return 0;
  CharDefFree(CharDefOpen(zip.c_str(), "tester.def"));
  unlink(zip.c_str());
  return 0;
}
