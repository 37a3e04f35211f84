// Content paths: content is written on Windows, so paths may use '\' and a
// case that differs from the files on disk. Every open of a content path comes
// here.
#include "platform/platform.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

static bool Exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

static bool SameNoCase(const char *a, const char *b) {
  for (; *a && *b; a++, b++) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca < 128) ca = std::tolower(ca);
    if (cb < 128) cb = std::tolower(cb);
    if (ca != cb) return false;
  }
  return *a == *b;
}

// The entry of folder that matches name without regard to ASCII case; the
// smallest such name when several do, so the choice does not depend on the
// order of the folder listing.
static bool MatchEntry(const std::string &folder, const std::string &name, std::string &found) {
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool any = false;
  while (struct dirent *e = ::readdir(d)) {
    if (!SameNoCase(e->d_name, name.c_str())) continue;
    if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
    any = true;
  }
  ::closedir(d);
  return any;
}

// Resolves the components one by one; false when one has no match.
static bool ResolveComponents(const std::string &slashed, std::string &result) {
  size_t pos = 0;
  result.clear();
  if (!slashed.empty() && slashed[0] == '/') {
    result.push_back('/');
    pos = 1;
  }
  while (pos <= slashed.size()) {
    size_t next = slashed.find('/', pos);
    if (next == std::string::npos) next = slashed.size();
    std::string part = slashed.substr(pos, next - pos);
    bool last = next >= slashed.size();
    if (!part.empty()) {
      std::string folder = result;
      std::string candidate = result + part;
      if (part != "." && part != ".." && !Exists(candidate)) {
        std::string found;
        if (!MatchEntry(folder, part, found)) return false;
        candidate = result + found;
      }
      result = candidate;
      if (!last) result += '/';
    } else if (!last && !result.empty() && result.back() != '/') {
      result += '/';
    }
    pos = next + 1;
  }
  return true;
}

static std::string Slashed(const char *path) {
  std::string s(path);
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

int PlatformResolvePath(const char *path, char *out, size_t outCap) {
  if (!path || !out || outCap == 0) return 0;
  std::string slashed = Slashed(path);
  std::string result = slashed;
  // The matched names must also name something: a file asked for as a folder
  // ("a.def/") or a link to nothing matches entries but opens nothing.
  bool found = !slashed.empty() && (Exists(slashed) || (ResolveComponents(slashed, result) && Exists(result)));
  if (!found) result = slashed;
  if (result.size() >= outCap) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return found ? 1 : 0;
}

const char *PlatformWriteSinkForTests = nullptr;

// The name to write path under: the existing file, or a new name in the
// folder matched without regard to case.
static std::string WriteTarget(const char *path) {
  std::string slashed = Slashed(path);
  std::string target;
  if (Exists(slashed) || ResolveComponents(slashed, target)) return target.empty() ? slashed : target;
  size_t cut = slashed.rfind('/');
  std::string folder;
  if (cut != std::string::npos && cut > 0 && ResolveComponents(slashed.substr(0, cut), folder))
    return folder + slashed.substr(cut);
  return slashed;
}

// ---------------------------------------------------------------------------
// Safe replacement
// ---------------------------------------------------------------------------

void (*PlatformReplaceStepForTests)() = nullptr;

namespace {

// Each save writes its own temporary file "<file>.saving-XXXXXX" beside its
// target and holds a lock on it until it is renamed. A save cut short by a
// kill leaves its file unlocked, and the next save of the same file removes it.
const char kTempInfix[] = ".saving-";
const char kTempRandom[] = "XXXXXX";
constexpr int kLinkHopsMax = 40;
constexpr int kTempAttempts = 8;

// Follows symbolic links from path to the file they lead to, which need not
// exist yet. False on a loop or a link that cannot be read.
bool FollowLinks(std::string &path) {
  for (int hop = 0; hop < kLinkHopsMax; hop++) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string to((size_t)(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n <= 0 || (size_t)n >= to.size()) return false;  // unreadable, or changed while read
    to.resize((size_t)n);
    size_t cut = path.rfind('/');
    if (to[0] != '/' && cut != std::string::npos) to = path.substr(0, cut + 1) + to;
    path = to;
  }
  return false;
}

// A read-only file: its owner may not write it. Decided by the mode bits, not
// by who runs the engine, since root may write any file.
bool ReadOnly(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// True when path still names the open file fd.
bool StillNamed(int fd, const std::string &path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// Removes the temporary files of target that no live save holds: what saves
// killed before their rename left. Where the file system has no locks, nothing
// can be told apart and nothing is removed.
void DropLeftovers(const std::string &target) {
  size_t cut = target.rfind('/');
  std::string folder = cut == std::string::npos ? "" : target.substr(0, cut + 1);
  std::string prefix = target.substr(folder.size()) + kTempInfix;
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  while (struct dirent *e = ::readdir(d)) {
    size_t len = std::strlen(e->d_name);
    if (len != prefix.size() + sizeof kTempRandom - 1 || std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
      continue;
    std::string path = folder + e->d_name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

// Creates this save's temporary file beside target and locks it; -1 when it
// cannot. Only another save's DropLeftovers can hold the new file, for a
// moment; when it took the file away, another is made.
int CreateTemp(const std::string &target, std::string &temp) {
  for (int attempt = 0; attempt < kTempAttempts; attempt++) {
    temp = target + kTempInfix + kTempRandom;
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (StillNamed(fd, temp)) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

int PlatformFileReadOnly(const char *path) {
  if (!path || !*path) return 0;
  std::string target = WriteTarget(path);
  return FollowLinks(target) && ReadOnly(target) ? 1 : 0;
}

namespace {

// True when target, a path with its own links followed, names an entry of
// folder or of a folder below it, both taken through every link on the way.
bool LiesInside(const std::string &target, const char *folder) {
  const size_t cut = target.rfind('/');
  const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string parent = cut == std::string::npos ? "." : cut == 0 ? "/" : target.substr(0, cut);
  char *at = ::realpath(parent.c_str(), nullptr);
  char *root = ::realpath(WriteTarget(folder).c_str(), nullptr);
  bool inside = false;
  if (at && root) {
    const size_t length = std::strlen(root);
    inside = std::strncmp(at, root, length) == 0 &&
             (at[length] == 0 || at[length] == '/' || (length > 0 && root[length - 1] == '/'));
  }
  std::free(at);
  std::free(root);
  return inside;
}

// Writes the file target names (its links followed) through a temporary file.
int ReplaceTarget(const std::string &target, const void *data, size_t size) {
  if (ReadOnly(target)) return 0;
  DropLeftovers(target);
  std::string temp;
  int fd = CreateTemp(target, temp);
  if (fd < 0) return 0;
  // The lock lives on this second descriptor until the rename is done.
  int lockFd = ::dup(fd);
  struct stat st;
  ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  FILE *f = lockFd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (!f) {
    ::unlink(temp.c_str());
    ::close(fd);
    if (lockFd >= 0) ::close(lockFd);
    return 0;
  }
  FILE *sink = f;
  if (PlatformWriteSinkForTests) sink = std::fopen(PlatformWriteSinkForTests, "wb");
  bool ok = sink != nullptr;
  if (ok && size) ok = std::fwrite(data, 1, size, sink) == size;
  if (ok) ok = std::fflush(sink) == 0;
  if (ok && sink == f) ok = ::fsync(fd) == 0;
  if (sink && sink != f && std::fclose(sink) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (ok && PlatformReplaceStepForTests) PlatformReplaceStepForTests();
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  ::close(lockFd);
  return ok ? 1 : 0;
}

}  // namespace

int PlatformFileReplace(const char *path, const void *data, size_t size) {
  if (!path || !*path || (!data && size)) return 0;
  std::string target = WriteTarget(path);
  if (!FollowLinks(target)) return 0;
  return ReplaceTarget(target, data, size);
}

int PlatformFileReplaceInside(const char *path, const char *folder, const void *data, size_t size) {
  if (!path || !*path || !folder || !*folder || (!data && size)) return 0;
  std::string target = WriteTarget(path);
  if (!FollowLinks(target) || !LiesInside(target, folder)) return 0;
  return ReplaceTarget(target, data, size);
}

FILE *PlatformFileOpen(const char *path, const char *mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (mode[0] != 'r') return std::fopen(WriteTarget(path).c_str(), mode);
  std::string slashed = Slashed(path);
  std::string target;
  if (slashed.empty() || Exists(slashed) || !ResolveComponents(slashed, target)) target = slashed;
  // Content is read from regular files alone: a folder would read as an
  // empty or endless file, and a pipe or a device may never end.
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return nullptr;
  }
  return std::fopen(target.c_str(), mode);
}

SDL_RWops *PlatformFileOpenRW(const char *path) {
  FILE *file = PlatformFileOpen(path, "rb");
  if (!file) return nullptr;
  SDL_RWops *stream = SDL_RWFromFP(file, SDL_TRUE);
  if (!stream) std::fclose(file);
  return stream;
}
