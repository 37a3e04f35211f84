// Collision box lists: the reference-counted box record, the block reader
// with its scale, and the overlap tests of hits and pushing.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib/anim/anim.h"
#include "lib/anim/animtext.h"

constinit thread_local float ClsnScaleX = 1.0f;
constinit thread_local float ClsnScaleY = 1.0f;

ClsnList *ClsnListCreate(int boxCount) {
  if (boxCount <= 0) return nullptr;
  ClsnList *list = (ClsnList *)UtilCalloc(1, sizeof(ClsnList));
  if (!list) return nullptr;
  list->boxes = (ClsnBox *)UtilCalloc((size_t)boxCount, sizeof(ClsnBox));
  if (!list->boxes) {
    std::free(list);
    return nullptr;
  }
  list->active = 1;
  list->capacity = boxCount;
  list->references = 1;
  return list;
}

void ClsnListRelease(ClsnList *list) {
  if (!list) return;
  if (--list->references > 0) return;
  std::free(list->boxes);
  std::free(list);
}

int ClsnListAddBox(ClsnList *list, int x1, int y1, int x2, int y2) {
  if (!list || list->count >= list->capacity) return 0;
  list->boxes[list->count++] = ClsnBox{x1, y1, x2, y2};
  return 1;
}

// The first c at or after index 5 of the line, or null.
static const char *FindFromSixth(const char *line, char c) {
  if (std::strlen(line) < 5) return nullptr;
  return std::strchr(line + 5, c);
}

static const char *NextNumberStart(const char *p) {
  while (*p && !AnimIsDigit(*p) && *p != '-') p++;
  return *p ? p : nullptr;
}

// The four numbers of a box line after its '='; 0 when one is missing.
static int ReadBoxLine(const char *line, int32_t v[4]) {
  if (!StrEqualNoCaseN(line, "clsn", 4)) return 0;
  const char *p = FindFromSixth(line, '=');
  if (!p) return 0;
  p = NextNumberStart(p + 1);
  for (int i = 0; i < 4; i++) {
    if (i > 0) {
      p = std::strchr(p, ',');
      if (!p) return 0;
      p = NextNumberStart(p + 1);
    }
    if (!p) return 0;
    v[i] = AnimReadInt(p, &p);
  }
  return 1;
}

static int32_t ScaleCoord(int32_t v, float scale) {
  return UtilTruncToInt((float)v * scale);
}

ClsnList *ClsnListParse(const char *header, TxtParse *text) {
  if (!header || !text) return nullptr;
  const char *p = FindFromSixth(header, ':');
  if (!p) return nullptr;
  p++;
  while (AnimIsBlank(*p)) p++;
  if (!AnimIsDigit(*p)) return nullptr;
  int32_t n = AnimReadInt(p);
  // A block can never hold more boxes than the text has lines left: refuse an
  // absurd count before allocating for it.
  if (n > text->lineCount - text->cursor) return nullptr;
  ClsnList *list = ClsnListCreate(n);
  if (!list) return nullptr;
  const float sx = ClsnScaleX, sy = ClsnScaleY;
  const bool scaled = !(sx == 1.0f && sy == 1.0f);
  for (int i = 0; i < n; i++) {
    const char *line = TxtParseNextLine(text);
    int32_t v[4];
    if (!line || !ReadBoxLine(line, v)) {
      ClsnListRelease(list);
      return nullptr;
    }
    if (v[0] > v[2]) std::swap(v[0], v[2]);
    if (v[1] > v[3]) std::swap(v[1], v[3]);
    if (scaled) {
      v[0] = ScaleCoord(v[0], sx);
      v[1] = ScaleCoord(v[1], sy);
      v[2] = ScaleCoord(v[2], sx);
      v[3] = ScaleCoord(v[3], sy);
    }
    ClsnListAddBox(list, v[0], v[1], v[2], v[3]);
  }
  return list;
}

// ---------------------------------------------------------------------------
// Overlap tests. Coordinates are widened to 64 bits so that moving a box by an
// offset can never overflow.

namespace {
struct Span {
  int64_t x1, y1, x2, y2;
};

inline Span Plain(const ClsnBox &b, int64_t dx, int64_t dy) { return {b.x1 + dx, b.y1 + dy, b.x2 + dx, b.y2 + dy}; }
inline Span Mirrored(const ClsnBox &b, int64_t dx, int64_t dy) {
  return {-(int64_t)b.x2 + dx, b.y1 + dy, -(int64_t)b.x1 + dx, b.y2 + dy};
}
inline bool Overlap(const Span &p, const Span &q) {
  return p.x2 >= q.x1 && p.x1 <= q.x2 && p.y2 >= q.y1 && p.y1 <= q.y2;
}
inline bool Present(const ClsnList *list) { return list && list->active && list->boxes; }

// Box b (already placed) against every box of the list, each mirrored when
// asked and moved by (dx, dy).
int BoxAgainstList(const ClsnList *list, const Span &b, int64_t dx, int64_t dy, bool mirrorList) {
  if (!Present(list)) return 0;
  for (int i = 0; i < list->capacity; i++) {
    const ClsnBox &q = list->boxes[i];
    if (Overlap(b, mirrorList ? Mirrored(q, dx, dy) : Plain(q, dx, dy))) return 1;
  }
  return 0;
}
}  // namespace

int ClsnBoxHitsList(const ClsnList *list, const ClsnBox *b, int dx, int dy) {
  return b ? BoxAgainstList(list, Plain(*b, 0, 0), dx, dy, false) : 0;
}

int ClsnBoxMirroredHitsList(const ClsnList *list, const ClsnBox *b, int dx, int dy) {
  return b ? BoxAgainstList(list, Mirrored(*b, 0, 0), dx, dy, false) : 0;
}

int ClsnBoxBothMirroredHitsList(const ClsnList *list, const ClsnBox *b, int dx, int dy) {
  return b ? BoxAgainstList(list, Mirrored(*b, 0, 0), dx, dy, true) : 0;
}

int ClsnListHitsList(const ClsnList *a, const ClsnList *b, int dx, int dy) {
  if (!Present(a) || !Present(b)) return 0;
  for (int i = 0; i < a->capacity; i++)
    if (BoxAgainstList(b, Plain(a->boxes[i], 0, 0), dx, dy, false)) return 1;
  return 0;
}

int ClsnListsOverlap(const ClsnList *a, const ClsnList *b, int dx, int dy, int aMirrored, int bMirrored) {
  if (!Present(a) || !Present(b)) return 0;
  if ((aMirrored != 0 && aMirrored != 1) || (bMirrored != 0 && bMirrored != 1)) return 0;
  if (!aMirrored && !bMirrored) return ClsnListHitsList(a, b, dx, dy);
  if (!aMirrored) {
    // B mirrored and placed at (dx, dy): each of B's boxes, mirrored, against
    // A moved back by the offset.
    for (int i = 0; i < b->capacity; i++)
      if (BoxAgainstList(a, Mirrored(b->boxes[i], 0, 0), -(int64_t)dx, -(int64_t)dy, false)) return 1;
    return 0;
  }
  for (int i = 0; i < a->capacity; i++)
    if (BoxAgainstList(b, Mirrored(a->boxes[i], 0, 0), dx, dy, bMirrored == 1)) return 1;
  return 0;
}
