// Content paths as definitions write them, looked up in a small game folder
// whose names differ from the paths in case: folders "Data" and "data" side
// by side, names with blanks and non-ASCII letters, a symbolic link to its own
// folder and one to nothing. The input is a path inside that folder ("..",
// which could leave it, is not tried). Whatever is found must exist and differ
// from the path asked for in ASCII case only, and opening for reading must
// agree with the lookup.
#include "platform/platform.h"
#include "tests/fuzz/fuzz_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// '\' as '/', runs of '/' as one, ASCII letters in lower case.
std::string Folded(const std::string &path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c);
  }
  return out;
}

bool LeavesFolder(const std::string &path) {
  const std::string f = Folded(path);
  size_t start = 0;
  while (start <= f.size()) {
    size_t end = f.find('/', start);
    if (end == std::string::npos) end = f.size();
    if (f.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// The game folder "game" inside the working folder.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv);
  for (const char *file : {"Data/System.DEF", "data/system.def", "data/Fight.def", "chars/Rook/Rook.def",
                           "chars/Rook/rook.SFF", "Sound/Title.OGG", "a b/C d.txt", "\xc3\x9cml/F\xc3\xafle.txt",
                           ".hidden/x"}) {
    const std::filesystem::path full = std::filesystem::path("game") / file;
    std::filesystem::create_directories(full.parent_path());
    if (!FuzzWriteFile(full.c_str(), "k", 1)) std::abort();
  }
  if (symlink(".", "game/Loop") != 0 || symlink("nowhere", "game/data/Dangling") != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Paths up to 1 KB: longer ones would only meet the length limit of the system.
  if (size < 1 || size > 1024) return 0;
  const std::string tail(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (tail.find('\0') != std::string::npos || LeavesFolder(tail)) return 0;
  const std::string path = "game/" + tail;
  // Byte 0 sizes the output, so that a result one too long for it is tried.
  const size_t cap = data[0] < 0xF0 ? path.size() + (size_t)data[0] % 8 : 4096;
  std::vector<char> out(cap);
  const int found = PlatformResolvePath(path.c_str(), out.data(), cap);
  const std::string result = out.data();
  struct stat st;
  if (found && (::stat(result.c_str(), &st) != 0 || Folded(result) != Folded(path))) std::abort();
  // Not found: the path as asked, with '/' separators (or nothing when too long).
  std::string slashed = path;
  for (char &c : slashed) c = c == '\\' ? '/' : c;
  if (!found && !result.empty() && result != slashed) std::abort();
  if (cap == 4096) {
    // A path that resolves opens for reading when it names a regular file:
    // folders, pipes and devices are refused.
    FILE *f = PlatformFileOpen(path.c_str(), "rb");
    if ((f != nullptr) != (found == 1 && S_ISREG(st.st_mode))) std::abort();
    if (f) std::fclose(f);
  }
  return 0;
}
