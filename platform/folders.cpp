// The working folder and what kind of thing a path names.
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

int PlatformWorkDirGet(char *out, size_t outCap) {
  if (!out || outCap == 0) return 0;
  // getcwd counts the terminating null in outCap, so a path of 4 characters needs 5 bytes. After a
  // failure the buffer's contents are unspecified, hence the explicit empty string.
  if (::getcwd(out, outCap)) return 1;
  out[0] = 0;
  return 0;
}

int PlatformWorkDirSet(const char *folder) { return folder && folder[0] && ::chdir(folder) == 0 ? 1 : 0; }

PlatformFileKind PlatformFileKindOf(const char *path) {
  struct stat st;
  // A link that leads to nothing fails stat as well.
  if (!path || !path[0] || ::stat(path, &st) != 0) return kPlatformFileNone;
  if (S_ISREG(st.st_mode)) return kPlatformFileRegular;
  if (S_ISDIR(st.st_mode)) return kPlatformFileFolder;
  return kPlatformFileOther;
}
