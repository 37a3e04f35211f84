// A recording stand-in for text drawing: while a FontRecorder lives, every
// FontDrawText call (and every drawer built on it) is kept instead of drawn,
// so a test can read what a screen wrote, where, with which font and colour.
#ifndef KORVA_TESTS_SUPPORT_FONTRECORD_H
#define KORVA_TESTS_SUPPORT_FONTRECORD_H

#include <string>
#include <vector>

struct Font;

struct FontCall {
  std::string text;
  Font *font;
  float x, y;
  int align;
  int r, g, b;
};

struct FontRecorder {
  std::vector<FontCall> calls;
  FontRecorder();
  ~FontRecorder();
  FontRecorder(const FontRecorder &) = delete;
  FontRecorder &operator=(const FontRecorder &) = delete;
  // The calls that drew exactly text (every one, in order).
  std::vector<FontCall> Find(const std::string &text) const;
  bool Drew(const std::string &text) const { return !Find(text).empty(); }
};

#endif
