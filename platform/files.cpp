// Content paths: content is written on Windows, so paths may use '\' and a
// case that differs from the files on disk. Every open of a content path comes
// here.
#include "platform/platform.h"

#include <dirent.h>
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

int PlatformFileReplace(const char *path, const void *data, size_t size) {
  if (!path || !*path || (!data && size)) return 0;
  std::string target = WriteTarget(path);
  std::string temp = target + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return 0;
  struct stat st;
  ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  FILE *f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(temp.c_str());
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
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok ? 1 : 0;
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
  return std::fopen(target.c_str(), mode);
}
