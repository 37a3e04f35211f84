/*
 * Routes text drawing into the newest recorder through one hook and the shared Current pointer, so
 * two recorders must not overlap: either destructor switches recording off.
 */
#include "tests/support/fontrecord.h"

#include "lib/gfx/gfx.h"

namespace {

FontRecorder *Current = nullptr;

void Record(const char *text, Font *font, float x, float y, float, float, int align, int, int r, int g, int b) {
  if (Current && text) Current->calls.push_back({text, font, x, y, align, r, g, b});
}

}  // namespace

FontRecorder::FontRecorder() {
  Current = this;
  FontDrawTextHook = Record;
}

FontRecorder::~FontRecorder() {
  // The hook goes first, so Record is no longer installed when Current is cleared.
  FontDrawTextHook = nullptr;
  Current = nullptr;
}

std::vector<FontCall> FontRecorder::Find(const std::string &text) const {
  std::vector<FontCall> found;
  for (const FontCall &c : calls)
    if (c.text == text) found.push_back(c);
  return found;
}
