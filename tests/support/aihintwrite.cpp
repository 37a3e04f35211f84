/*
 * Encodes learned move records as hint-file bytes, one field at a time at fixed offsets, and
 * builds sample records to feed that encoder. The Put helpers for single fields write into space
 * the caller has already made with resize, and the stat helpers return the offset just past their
 * output so that calls can be chained. The file is a 64-byte header, the ground and air lists each
 * led by a count, and four body boxes.
 */
#include "tests/support/aihintwrite.h"

#include <cfloat>
#include <cstring>

namespace {

// Shifting puts the low byte first whatever the host's byte order: 0x1000 becomes 00 10 00 00. The
// string must already reach at + 4.
void Put32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + (size_t)i] = (char)(v >> (8 * i));
}
void PutInt(std::string &b, size_t at, int32_t v) { Put32(b, at, (uint32_t)v); }
void PutFloat(std::string &b, size_t at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Put32(b, at, bits);
}
// A stat is 16 bytes: average, minimum, maximum, deviation.
size_t PutStat(std::string &b, size_t at, const AIStat &s) {
  PutFloat(b, at, s.average);
  PutInt(b, at + 4, s.minimum);
  PutInt(b, at + 8, s.maximum);
  PutFloat(b, at + 12, s.deviation);
  return at + 16;
}
// The innermost call runs first, so time lands at 0, x at 16 and y at 32, and the result is at +
// 48.
size_t PutTXY(std::string &b, size_t at, const AIStatTXY &s) {
  return PutStat(b, PutStat(b, PutStat(b, at, s.time), s.x), s.y);
}
size_t PutBox(std::string &b, size_t at, const AIStatBox &s) {
  return PutStat(b, PutStat(b, PutStat(b, PutStat(b, at, s.left), s.top), s.right), s.bottom);
}

// One record at the offsets of the file's 1,204-byte record.
void PutRecord(std::string &b, const AIHint &h) {
  const size_t base = b.size();
  b.resize(base + 1204);
  // Each situation takes 16 bytes and the count sits at 512, so the layout has room for 32 of
  // them.
  for (int i = 0; i < kAIHintSituations; i++) {
    const AISituation &s = h.Situations[i];
    PutInt(b, base + 16 * (size_t)i, s.stateNo);
    PutInt(b, base + 16 * (size_t)i + 4, s.stateType);
    PutInt(b, base + 16 * (size_t)i + 8, s.moveType);
    PutInt(b, base + 16 * (size_t)i + 12, s.ctrl);
  }
  PutInt(b, base + 512, h.SituationCount);
  PutInt(b, base + 516, h.StateNo);
  PutInt(b, base + 520, h.StateType);
  for (int i = 0; i < kAIHintLabels; i++) PutInt(b, base + 524 + 4 * (size_t)i, h.CommandLabels[i]);
  PutTXY(b, base + 564, h.FirstAttack);
  for (int c = 0; c < 3; c++) PutTXY(b, base + 612 + 48 * (size_t)c, h.LastAttack[c]);
  PutBox(b, base + 756, h.AttackExtents);
  PutBox(b, base + 820, h.BodyExtents);
  PutInt(b, base + 884, h.HitFlag);
  PutInt(b, base + 888, h.GuardFlag);
  PutInt(b, base + 892, h.Attr);
  PutInt(b, base + 896, h.ReversalAttr);
  PutStat(b, base + 900, h.Damage);
  for (int c = 0; c < 3; c++) PutTXY(b, base + 916 + 48 * (size_t)c, h.ControlRegained[c]);
  // The last of these 48-byte blocks ends at 1060 + 3 * 48 = 1204, exactly the record's size.
  for (int c = 0; c < 3; c++) PutTXY(b, base + 1060 + 48 * (size_t)c, h.MoveEnd[c]);
}

}  // namespace

AIStat AIHintFixtureUnset() { return AIStat{-FLT_MAX, 0, 0, 0.0f}; }

AIStat AIHintFixtureStat(float average, int minimum, int maximum, float deviation) {
  return AIStat{average, minimum, maximum, deviation};
}

AIHintFileFixture::AIHintFileFixture() {
  for (AIStatBox &box : bodyExtents) box = {AIHintFixtureUnset(), AIHintFixtureUnset(), AIHintFixtureUnset(), AIHintFixtureUnset()};
}

AIHint AIHintFixtureRecord(int stateNo, int stateType, int seed) {
  AIHint h{};
  h.Situations[0] = {0, 0, 0, 1};
  h.SituationCount = 1;
  h.StateNo = stateNo;
  h.StateType = stateType;
  for (int32_t &label : h.CommandLabels) label = -1;
  h.CommandLabels[0] = 3;
  // Each stat gets its own average, so a field read from the wrong place shows.
  float next = 1.0f + (float)seed;
  // The shared counter moves on by 1.5 per stat. With seed 1 it starts at 2, so the first stat has
  // average 3.5, minimum 2, maximum 4 and deviation 0.25.
  auto stat = [&next, seed] {
    next += 1.5f;
    return AIHintFixtureStat(next, (int)next - seed, (int)next + seed, (float)seed / 4);
  };
  auto txy = [&stat] { return AIStatTXY{stat(), stat(), stat()}; };
  auto box = [&stat] { return AIStatBox{stat(), stat(), stat(), stat()}; };
  h.FirstAttack = txy();
  for (AIStatTXY &block : h.LastAttack) block = txy();
  h.AttackExtents = box();
  h.BodyExtents = box();
  h.HitFlag = 1;
  h.GuardFlag = 2;
  h.Attr = 0x1000;
  h.ReversalAttr = 0;
  h.Damage = stat();
  for (AIStatTXY &block : h.ControlRegained) block = txy();
  for (AIStatTXY &block : h.MoveEnd) block = {AIHintFixtureUnset(), AIHintFixtureUnset(), AIHintFixtureUnset()};
  return h;
}

std::string AIHintFixtureBytes(const AIHintFileFixture &file) {
  std::string b(64, '\0');
  // A signature shorter than 12 bytes is padded by the zeros the string was filled with.
  std::memcpy(&b[0], file.signature.data(), file.signature.size() < 12 ? file.signature.size() : 12);
  Put32(b, 12, file.version);
  b[16] = (char)(file.year & 0xff);
  b[17] = (char)(file.year >> 8);
  b[18] = (char)file.month;
  b[19] = (char)file.day;
  // An empty list still writes its count of 0, so the air count can be found right after the
  // ground records.
  for (const std::vector<AIHint> *list : {&file.ground, &file.air}) {
    const size_t at = b.size();
    b.resize(at + 4);
    Put32(b, at, (uint32_t)list->size());
    for (const AIHint &h : *list) PutRecord(b, h);
  }
  size_t at = b.size();
  b.resize(at + 256);
  for (const AIStatBox &box : file.bodyExtents) at = PutBox(b, at, box);
  return b;
}
