// Learned AI hints: the hint tables of a character and of a player, the
// merge rule that folds one observation of a move into its record, the hint
// file, and the computer player's per-player set-up.
//
// Index of this file:
//   Stats and records
//   Hint tables
//   Hint file
//   Computer player set-up
#include <bit>
#include <cstddef>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/players/players_local.h"
#include "platform/platform.h"

namespace {

constexpr char kHintSignature[12] = "PardovexAIB";
constexpr uint32_t kHintVersion = 256;
// The engine build date a hint file must carry.
constexpr int kHintYear = 2009, kHintMonth = 12, kHintDay = 8;
constexpr size_t kHintHeaderSize = 64;
constexpr float kStatUnset = -FLT_MAX;

// ============================================================================
// Stats and records
// ============================================================================

bool Unset(const AIStat &s) { return s.average == kStatUnset; }

// A running stat takes 5% of the new observation.
void StatMerge(AIStat &e, const AIStat &n) {
  const int spread = UtilTruncToInt((double)n.average - (double)e.average);
  e.average = 0.95f * e.average + 0.05f * n.average;
  if (n.minimum < e.minimum) e.minimum = n.minimum;
  if (n.maximum > e.maximum) e.maximum = n.maximum;
  e.deviation = 0.95f * e.deviation + 0.05f * (float)std::fabs((double)spread);
}

void StatsMerge(AIStatTXY &e, const AIStatTXY &n) {
  StatMerge(e.time, n.time);
  StatMerge(e.x, n.x);
  StatMerge(e.y, n.y);
}

void StatsMerge(AIStatBox &e, const AIStatBox &n) {
  StatMerge(e.left, n.left);
  StatMerge(e.top, n.top);
  StatMerge(e.right, n.right);
  StatMerge(e.bottom, n.bottom);
}

// Blocks timed by when something happened: taken over while the existing
// one was never timed, merged otherwise; a new block never timed is ignored.
void TimedBlockMerge(AIStatTXY &e, const AIStatTXY &n) {
  if (UtilTruncToInt(n.time.average) == 0) return;
  if (UtilTruncToInt(e.time.average) == 0)
    e = n;
  else
    StatsMerge(e, n);
}

// A block whose first stat is unset was never seen.
bool Unset(const AIStatTXY &b) { return Unset(b.time); }
bool Unset(const AIStatBox &b) { return Unset(b.left); }

// Blocks that start unset: taken over while the existing one is unset, merged
// otherwise; a new block never seen is ignored.
template <typename Block>
void KnownBlockMerge(Block &e, const Block &n) {
  if (Unset(n)) return;
  if (Unset(e))
    e = n;
  else
    StatsMerge(e, n);
}

int SituationCount(const AIHint &h) {
  return h.SituationCount < 0 ? 0 : h.SituationCount > kAIHintSituations ? kAIHintSituations : h.SituationCount;
}

int LabelOrEnd(int32_t label) { return label >= 0 && label < kCmdLabelCount ? label : -1; }


}  // namespace

void AIHintMerge(AIHint *existing, const AIHint *added, int kind) {
  if (!existing || !added || existing == added) return;
  AIHint &e = *existing;
  const AIHint &n = *added;
  e.SituationCount = SituationCount(e);
  for (int i = 0; i < SituationCount(n) && e.SituationCount < kAIHintSituations; i++) {
    bool known = false;
    for (int j = 0; j < e.SituationCount && !known; j++) known = e.Situations[j].stateNo == n.Situations[i].stateNo;
    if (!known) e.Situations[e.SituationCount++] = n.Situations[i];
  }
  e.CommandLabels[0] = LabelOrEnd(n.CommandLabels[0]);
  e.CommandLabels[1] = -1;
  StatsMerge(e.FirstAttack, n.FirstAttack);
  for (int c = 0; c < kAIContactKinds; c++)
    if (kind == -1 || kind == c) TimedBlockMerge(e.LastAttack[c], n.LastAttack[c]);
  KnownBlockMerge(e.AttackExtents, n.AttackExtents);
  KnownBlockMerge(e.BodyExtents, n.BodyExtents);
  if (e.HitFlag != n.HitFlag) e.HitFlag = -1;
  if (e.GuardFlag != n.GuardFlag) e.GuardFlag = -1;
  if (e.Attr != n.Attr && e.Attr && n.Attr) e.Attr = -1;
  if (e.ReversalAttr != n.ReversalAttr && e.ReversalAttr && n.ReversalAttr) e.ReversalAttr = -1;
  StatMerge(e.Damage, n.Damage);
  for (int c = 0; c < kAIContactKinds; c++) {
    if (kind != -1 && kind != c) continue;
    TimedBlockMerge(e.ControlRegained[c], n.ControlRegained[c]);
    KnownBlockMerge(e.MoveEnd[c], n.MoveEnd[c]);
  }
}

// ============================================================================
// Hint tables
// ============================================================================

int AIHintTablesCreate(AIHintTables *tables) {
  if (!tables) return 0;
  AIHintTablesFree(tables);
  tables->Ground = TableCreate(kAIHintGroundMax, sizeof(AIHint));
  tables->Air = TableCreate(kAIHintAirMax, sizeof(AIHint));
  if (!tables->Ground || !tables->Air) {
    AIHintTablesFree(tables);
    return 0;
  }
  for (AIStatBox &box : tables->BodyExtents)
    for (AIStat *stat : {&box.left, &box.top, &box.right, &box.bottom}) *stat = AIStat{kStatUnset, 0, 0, 0.0f};
  return 1;
}

void AIHintTablesFree(AIHintTables *tables) {
  if (!tables) return;
  TableFree(tables->Ground);
  TableFree(tables->Air);
  *tables = AIHintTables{};
}

void AIHintTablesClear(AIHintTables *tables) {
  if (!tables) return;
  TableClear(tables->Ground);
  TableClear(tables->Air);
}

int AIHintTablesMerge(AIHintTables *dest, const AIHintTables *source) {
  if (!dest) return 0;
  if (!dest->Ground) dest->Ground = TableCreate(kAIHintGroundMax, sizeof(AIHint));
  if (!dest->Air) dest->Air = TableCreate(kAIHintAirMax, sizeof(AIHint));
  if (!dest->Ground || !dest->Air) return 0;
  if (!source || source == dest) return 1;
  const Table *from[] = {source->Ground, source->Air};
  Table *to[] = {dest->Ground, dest->Air};
  for (int list = 0; list < 2; list++) {
    if (!from[list]) continue;
    for (auto [slot, hint] : TableUsed<AIHint>(from[list])) {
      AIHint *found = (AIHint *)TableFindItem(to[list], 0, hint->StateNo);
      if (found)
        AIHintMerge(found, hint, -1);
      else
        TableAdd(to[list], hint, 0, hint->StateNo);  // a full list skips the record
    }
  }
  return 1;
}

// ============================================================================
// Hint file
// ============================================================================

namespace {

// The file stores every field as a little-endian 32-bit word; records are
// kept in memory as they are stored, turned round on a big-endian host.
void WordsLittleEndian(void *block, size_t size) {
  if constexpr (std::endian::native == std::endian::big) {
    unsigned char *p = (unsigned char *)block;
    for (size_t at = 0; at + 4 <= size; at += 4) {
      std::swap(p[at], p[at + 3]);
      std::swap(p[at + 1], p[at + 2]);
    }
  } else {
    (void)block;
    (void)size;
  }
}

void Put32(std::string &bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes[at + (size_t)i] = (char)(v >> (8 * i));
}

void AppendWords(std::string &bytes, const void *block, size_t size) {
  const size_t at = bytes.size();
  bytes.append((const char *)block, size);
  WordsLittleEndian(&bytes[at], size);
}

int HintError(const char *message) {
  TextCopy(GameErrorText(), kErrorTextSize, message);
  return 0;
}

// Reads one list: its count, then that many records. 0 on a short read
// (no message), a record out of range (no message) or a full list.
// A record the computer player can use: at most 32 situations, and up to 9
// command labels of the label range, then -1.
bool HintValid(const AIHint *hint) {
  if (!hint || hint->SituationCount < 0 || hint->SituationCount > kAIHintSituations) return false;
  for (int i = 0; i < kAIHintLabels; i++) {
    if (hint->CommandLabels[i] == -1) return true;
    if (hint->CommandLabels[i] < 0 || hint->CommandLabels[i] >= kCmdLabelCount) return false;
  }
  return false;  // ten labels and no end mark
}

int ReadList(KFstream *file, Table *list) {
  unsigned char word[4];
  if (KFstreamRead(word, 4, 1, file) != 1) return 0;
  const uint32_t count = LeU32(word);
  for (uint32_t i = 0; i < count; i++) {
    AIHint hint;
    if (KFstreamRead(&hint, sizeof hint, 1, file) != 1) return 0;
    WordsLittleEndian(&hint, sizeof hint);
    if (!HintValid(&hint)) return 0;
    if (TableAdd(list, &hint, 0, hint.StateNo) < 0) return HintError("Out of AI learning space");
  }
  return 1;
}

int ReadFile(KFstream *file, AIHintTables *tables) {
  unsigned char header[kHintHeaderSize];
  if (KFstreamRead(header, sizeof header, 1, file) != 1) return HintError("Error reading file header");
  if (memcmp(header, kHintSignature, sizeof kHintSignature) != 0) return HintError("Not an AI file");
  if (LeU32(header + 12) != kHintVersion) return HintError("Incorrect AI version");
  const int year = LeU16(header + 16), month = header[18], day = header[19];
  if (year != kHintYear || month != kHintMonth || day != kHintDay) {
    TextFormat(GameErrorText(), kErrorTextSize, "Different KORVA version for AI hints: %i.%02i.%02i", year, month, day);
    return 0;
  }
  if (!ReadList(file, tables->Ground) || !ReadList(file, tables->Air)) return 0;
  if (KFstreamRead(tables->BodyExtents, sizeof tables->BodyExtents, 1, file) != 1) return 0;
  WordsLittleEndian(tables->BodyExtents, sizeof tables->BodyExtents);
  return 1;
}

}  // namespace

int AIHintFileRead(const char *path, AIHintTables *tables) {
  if (!AIHintTablesCreate(tables)) return 0;
  KFstream *file = path ? KFstreamOpenFile(path, "rb") : nullptr;
  if (!file) return 0;
  const int ok = ReadFile(file, tables);
  KFstreamClose(file);
  // A refused file leaves no record of it behind.
  if (!ok) AIHintTablesCreate(tables);
  return ok;
}

int AIHintFileSigned(const char *path) {
  KFstream *file = path ? KFstreamOpenFile(path, "rb") : nullptr;
  if (!file) return 0;
  char signature[sizeof kHintSignature];
  const bool read = KFstreamRead(signature, sizeof signature, 1, file) == 1;
  KFstreamClose(file);
  return read && memcmp(signature, kHintSignature, sizeof kHintSignature) == 0;
}

int AIHintFileWrite(const char *path, const AIHintTables *tables, const char *folder) {
  if (!path || !tables || !tables->Ground || !tables->Air) return 0;
  std::string bytes(kHintHeaderSize, '\0');
  memcpy(&bytes[0], kHintSignature, sizeof kHintSignature);
  Put32(bytes, 12, kHintVersion);
  bytes[16] = (char)(kHintYear & 0xff);
  bytes[17] = (char)(kHintYear >> 8);
  bytes[18] = (char)kHintMonth;
  bytes[19] = (char)kHintDay;
  for (const Table *list : {tables->Ground, tables->Air}) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    Put32(bytes, at, (uint32_t)list->count);
    for (auto [slot, hint] : TableUsed<AIHint>(list)) AppendWords(bytes, hint, sizeof(AIHint));
  }
  AppendWords(bytes, tables->BodyExtents, sizeof tables->BodyExtents);
  // The old file stays as it was unless every byte reached the new one.
  return folder ? PlatformFileReplaceInside(path, folder, bytes.data(), bytes.size())
                : PlatformFileReplace(path, bytes.data(), bytes.size());
}

// ============================================================================
// Computer player set-up
// ============================================================================

int AIInit(Player *player) {
  if (!player) return 0;
  AIBlock &ai = player->AI;
  ai.AILearning = 1;
  ai.AILaunchedProj = -1;
  ai.AILevel = 4;
  ai.AIMoveCmds[0] = ai.AIAskedCmds[0] = ai.AIChosenCmds[0] = -1;
  return AIHintTablesCreate(&ai.AIHints);
}

void AIReset(Player *player) {
  if (!player) return;
  AIBlock &ai = player->AI;
  // The training dummy's settings (TrainControl to TrainButtonJam), the
  // learning part (AILearning to AIFromCtrl) and the level stay; the rest,
  // the computer-control flag with it, goes.
  static_assert(std::is_standard_layout_v<AIBlock>, "kept by field ranges");
  static_assert(offsetof(AIBlock, AILevel) + sizeof(int32_t) == offsetof(AIBlock, AIChosenCmds));
  const AIBlock kept = ai;
  ai = AIBlock{};
  auto keep = [&ai, &kept](size_t from, size_t to) {
    memcpy((char *)&ai + from, (const char *)&kept + from, to - from);
  };
  keep(offsetof(AIBlock, TrainControl), offsetof(AIBlock, TrainButtonJam) + sizeof ai.TrainButtonJam);
  keep(offsetof(AIBlock, AILearning), offsetof(AIBlock, AIChosenCmds));
  ai.AIChosenCmds[0] = -1;
}
