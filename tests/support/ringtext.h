// Text rings read back as the tests compare them: the lines of the debug
// text or of a player's clipboard, oldest first.
#ifndef KORVA_TESTS_SUPPORT_RINGTEXT_H
#define KORVA_TESTS_SUPPORT_RINGTEXT_H

#include <string>
#include <vector>

#include "lib/core/core.h"

// The lines shown, from the oldest to the one being written (which may be
// empty); none for a null ring.
inline std::vector<std::string> TestRingLines(const Clipboard *ring) {
  std::vector<std::string> lines;
  if (!ring || ring->lineCount < 1) return lines;
  for (int line = ring->first;; line = (line + 1) % ring->lineCount) {
    lines.push_back(ring->lines[line]);
    if (line == ring->current) break;
  }
  return lines;
}

// The lines joined by separator ("" lets a wrapped line read whole); empty
// lines before the first text add no separator.
inline std::string TestRingJoin(const Clipboard *ring, const std::string &separator) {
  std::string text;
  for (const std::string &line : TestRingLines(ring)) {
    if (!text.empty()) text += separator;
    text += line;
  }
  return text;
}

// The lines as a reader sees them: each ended by a newline, the line being
// written left out while it is empty.
inline std::string TestRingText(const Clipboard *ring) {
  std::string text;
  const std::vector<std::string> lines = TestRingLines(ring);
  for (size_t i = 0; i < lines.size(); i++)
    if (!lines[i].empty() || i + 1 < lines.size()) text += lines[i] + "\n";
  return text;
}

#endif
