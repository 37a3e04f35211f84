// Fixture writer for hint files: learned move records and the file that
// stores them, laid out field by field as the format places them (not by
// copying the engine's record), so the engine's reader and writer are checked
// against an encoding of their own.
#ifndef KORVA_TESTS_SUPPORT_AIHINTWRITE_H
#define KORVA_TESTS_SUPPORT_AIHINTWRITE_H

#include <cstdint>
#include <string>
#include <vector>

#include "game/players/players_types.h"

// A hint file's contents. The defaults make a valid empty file; a test edits
// the header words or the records to make a bad one.
struct AIHintFileFixture {
  std::string signature = "PardovexAIB";  // stored in 12 bytes, zero-padded (cut at 12)
  uint32_t version = 256;
  uint16_t year = 2009;
  uint8_t month = 12, day = 8;
  std::vector<AIHint> ground, air;
  AIStatBox bodyExtents[4];                // all unset unless a test sets them
  AIHintFileFixture();
};

// An unset stat, and a set one.
AIStat AIHintFixtureUnset();
AIStat AIHintFixtureStat(float average, int minimum, int maximum, float deviation);
// A learned move of state stateNo started in stateType (0 S, 1 C, 2 A as the
// players store them): one situation, command label 3, every stat set from
// seed so that two records differ in each field, hitflag 1, guardflag 2,
// attr 0x1000, reversal attr 0, no end-of-move blocks seen (unset).
AIHint AIHintFixtureRecord(int stateNo, int stateType = 0, int seed = 1);
// The file's bytes.
std::string AIHintFixtureBytes(const AIHintFileFixture &file);

#endif
