// Installed fonts: the folder lookup of TrueType files named by font
// definitions written for other systems, answered by fontconfig.
#include "platform/platform.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <strings.h>

namespace {

const char *FileNamePart(const char *path) {
  const char *name = path;
  for (const char *p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

}  // namespace

int PlatformFontFind(const char *name, char *out, size_t outCap) {
  if (!name || !out || outCap == 0) return 0;
  const char *wanted = FileNamePart(name);
  if (!*wanted) return 0;
  // A configuration of our own, made and dropped per lookup: the lookup is
  // rare (a font missing beside its definition) and leaves no state behind.
  FcConfig *config = FcInitLoadConfigAndFonts();
  if (!config) return 0;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet *set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  int found = 0;
  if (set) {
    for (int i = 0; i < set->nfont && !found; ++i) {
      FcChar8 *file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      const char *path = reinterpret_cast<const char *>(file);
      if (strcasecmp(FileNamePart(path), wanted) != 0) continue;
      size_t length = strlen(path);
      if (length < outCap) {
        memcpy(out, path, length + 1);
        found = 1;
      }
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}
