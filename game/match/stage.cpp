// Stage definitions: the packed versions and dates of definition files, which
// the character loader reads too.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/app/app.h"
#include "game/match/match.h"

namespace {

constexpr int64_t kVersionOne = 0x1000000;       // 1.0 packed: every date lies below it
constexpr int64_t kEngineDateLast = 20090900;    // the engine's last accepted date, packed plainly

// (year x 100 + month) x 100 + day of a "month,day,year" text; -1 unless
// three decimal numbers are read.
int64_t DatePlain(const char *text) {
  int month = 0, day = 0, year = 0;
  if (StrScanFields(text, "%i,%i,%i", &month, &day, &year) != 3) return -1;
  return ((int64_t)year * 100 + month) * 100 + day;
}

// The packed form of the number; -1 when it does not fit 32 bits.
int64_t VersionPacked(double v) {
  if (!(v < 4294967296.0)) return -1;
  const uint64_t major = (uint64_t)std::trunc(v);
  const uint64_t minor = (uint64_t)std::trunc(10.0 * v) % 10;
  const uint64_t second = (uint64_t)std::trunc(100.0 * v) % 100;
  return (uint32_t)(((major * 256 + minor) * 256 + second) * 256);
}

}  // namespace

int StageIsVersionNumber(const char *text) {
  if (!text || !text[0]) return 0;
  for (const char *c = text; *c; ++c)
    if (!StrIsDigit((unsigned char)*c) && *c != '.') return 0;
  return 1;
}

uint32_t StageParseVersionDate(const char *text) {
  if (!text || !text[0]) return 0;
  if (strchr(text, ',')) {
    const int64_t date = DatePlain(text);
    if (date <= kVersionOne || date - kVersionOne > UINT32_MAX) return 0;
    return (uint32_t)(date - kVersionOne);
  }
  if (!StageIsVersionNumber(text)) return 0;
  const int64_t packed = VersionPacked(strtod(text, nullptr));
  return packed < 0 ? 0 : (uint32_t)packed;
}

uint32_t StageParseEngineVersion(const char *text) {
  if (!text || !text[0]) return 0;
  if (strchr(text, ',')) {
    const int64_t date = DatePlain(text);
    if (date <= kVersionOne || date > kEngineDateLast) return 0;
    return (uint32_t)(date - kVersionOne);
  }
  if (!StageIsVersionNumber(text)) return 0;
  const double v = strtod(text, nullptr);
  if (!(v < 100.0)) return 0;
  return (uint32_t)VersionPacked(v);
}
