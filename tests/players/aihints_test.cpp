// Learned move records: the merge rule, the hint tables, the hint file read
// and written byte for byte, refused files, a failed write, and the
// computer player's set-up and round reset.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/platform.h"
#include "tests/players/players_fixture.h"
#include "tests/support/aihintwrite.h"

namespace {

// The tests follow learned hints from file bytes to AIHintTables and back, then through merging
// and a player's reset. Fixtures build records and whole files in memory; AIHintFileRead turns
// them into a ground and an air list keyed by state number, and AIHintFileWrite must give the same
// bytes again. Damaged files start from TwoListFile with one edit each and go through both the
// reader and CharDefOpen. Tables are made by AIHintTablesCreate, a read or a merge, and the test
// that owns them ends with AIHintTablesFree.
AIHintFileFixture TwoListFile() {
  AIHintFileFixture file;
  file.ground = {AIHintFixtureRecord(200, 0, 1), AIHintFixtureRecord(210, 1, 2), AIHintFixtureRecord(400, 1, 3)};
  // The second ground record is filled up: 32 situations, and nine labels running from 127 down to
  // 119, which leaves the tenth entry for the end of the list.
  file.ground[1].SituationCount = 32;
  for (int i = 0; i < 32; i++) file.ground[1].Situations[i] = {i, i % 3, 1, i & 1};
  for (int i = 0; i < 9; i++) file.ground[1].CommandLabels[i] = 127 - i;
  file.air = {AIHintFixtureRecord(600, 2, 4)};
  file.bodyExtents[1] = {AIHintFixtureStat(-12.5f, -14, -10, 0.25f), AIHintFixtureStat(-80, -81, -79, 0),
                         AIHintFixtureStat(13, 12, 14, 0.5f), AIHintFixtureStat(0, 0, 0, 0)};
  return file;
}

// A missing list gives -1, so it cannot pass for an empty one, which gives 0.
int Count(const Table *t) { return t ? t->count : -1; }

// Floats are compared by their bits here, so even a rounding difference in the last place fails.
bool SameBytes(const void *a, const void *b, size_t size) { return std::memcmp(a, b, size) == 0; }

TEST(AIHintFile, WritingAndReadingBackIsByteIdentical) {
  TestTempDir dir;
  const AIHintFileFixture file = TwoListFile();
  const std::string bytes = AIHintFixtureBytes(file);
  // A 64-byte header, 4 bytes ahead of each list, 1204 bytes a record and 256 for the body
  // extents: 5144 bytes for three ground records and one air record.
  ASSERT_EQ(bytes.size(), 64u + 4 + 3 * 1204 + 4 + 1204 + 256);
  const std::string in = dir.Write("in.ai", bytes);
  AIHintTables t{};
  ASSERT_EQ(AIHintFileRead(in.c_str(), &t), 1) << GameErrorText();
  ASSERT_EQ(Count(t.Ground), 3);
  ASSERT_EQ(Count(t.Air), 1);
  int n = 0;
  // Walking the used slots must meet the records in file order, as n counts along the fixture's
  // list.
  for (auto [slot, hint] : TableUsed<AIHint>(t.Ground)) {
    EXPECT_TRUE(SameBytes(hint, &file.ground[(size_t)n], sizeof(AIHint))) << "record " << n;
    EXPECT_EQ(TableFind(t.Ground, 0, hint->StateNo), slot) << "keyed by its state number";
    n++;
  }
  EXPECT_TRUE(SameBytes(TableFindItem(t.Air, 0, 600), &file.air[0], sizeof(AIHint)));
  EXPECT_TRUE(SameBytes(t.BodyExtents, file.bodyExtents, sizeof t.BodyExtents));
  const std::string out = dir.File("out.ai");
  // Written from the loaded tables, not from the fixture, so a field the reader dropped or changed
  // shows up as a differing byte.
  ASSERT_EQ(AIHintFileWrite(out.c_str(), &t), 1);
  EXPECT_EQ(TestReadFile(out), bytes);
  AIHintTablesFree(&t);

  // Empty tables make the smallest file.
  AIHintTables empty{};
  // The lists must exist even when they hold nothing: these tables give a file of 64 + 4 + 4 + 256
  // = 328 bytes, while the null lists of the zeroed tables below are refused.
  ASSERT_EQ(AIHintTablesCreate(&empty), 1);
  ASSERT_EQ(AIHintFileWrite(out.c_str(), &empty), 1);
  EXPECT_EQ(TestReadFile(out), AIHintFixtureBytes(AIHintFileFixture{}));
  AIHintTablesFree(&empty);
  AIHintTables missing{};
  EXPECT_EQ(AIHintFileWrite(out.c_str(), &missing), 0) << "no lists: nothing to write";
}

TEST(AIHintFile, TheCharacterLoaderReadsItsHintFile) {
  CharScope scope;
  const AIHintFileFixture file = TwoListFile();
  CharFixture f = CharFixtureMake();
  // The key names the file relative to the character's folder, where the fixture also puts the
  // extra file.
  CharFixtureSetKey(f.def, "Files", "ai", "tester.ai");
  f.extra.push_back({"tester.ai", AIHintFixtureBytes(file)});
  CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
  ASSERT_TRUE(def) << scope.Error();
  EXPECT_EQ(Count(def->AIHints.Ground), 3);
  ASSERT_EQ(Count(def->AIHints.Air), 1);
  EXPECT_TRUE(SameBytes(TableFindItem(def->AIHints.Air, 0, 600), &file.air[0], sizeof(AIHint)));
  EXPECT_EQ(scope.DebugText(), "");
}

// Each case makes one fault in a file that is otherwise accepted. The bytes are read directly
// first, to see the error text and the emptied tables, then through a character, where the same
// fault must cost only the hints and not the load.
TEST(AIHintFile, ARefusedFileLeavesTheCharacterLoadableWithEmptyHints) {
  const struct {
    const char *name;
    void (*edit)(AIHintFileFixture &);
    const char *message;  // in the game error text; "" none
  } cases[] = {
      {"bad signature", [](AIHintFileFixture &f) { f.signature = "PardovexAIC"; }, "Not an AI file"},
      {"version 255", [](AIHintFileFixture &f) { f.version = 255; }, "Incorrect AI version"},
      {"date 2010.01.01", [](AIHintFileFixture &f) { f.year = 2010, f.month = 1, f.day = 1; },
       "Different KORVA version for AI hints: 2010.01.01"},
      {"81 ground records",
       [](AIHintFileFixture &f) {
         // These follow the three records already there, so the list comes to 84 where 80 is the
         // most.
         for (int i = 0; i < 81; i++) f.ground.push_back(AIHintFixtureRecord(1000 + i));
       },
       "Out of AI learning space"},
      {"41 air records",
       [](AIHintFileFixture &f) {
         // With the one air record already there this makes 42, where 40 is the most.
         for (int i = 0; i < 41; i++) f.air.push_back(AIHintFixtureRecord(600 + i, 2));
       },
       "Out of AI learning space"},
      {"situation count 1000", [](AIHintFileFixture &f) { f.ground[2].SituationCount = 1000; }, ""},
      {"situation count -1", [](AIHintFileFixture &f) { f.air[0].SituationCount = -1; }, ""},
      {"label 500", [](AIHintFileFixture &f) { f.ground[0].CommandLabels[1] = 500; }, ""},
      {"label -2", [](AIHintFileFixture &f) { f.ground[0].CommandLabels[0] = -2; }, ""},
      {"ten labels, no end",
       [](AIHintFileFixture &f) {
         // With all ten entries used there is no -1 left to stop at, and a walk along the labels
         // would run past the array.
         for (int32_t &label : f.ground[0].CommandLabels) label = 1;
       },
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CharScope scope;
    AIHintFileFixture file = TwoListFile();
    c.edit(file);
    const std::string bytes = AIHintFixtureBytes(file);
    // The error text is one buffer that outlives a call, and the cases expecting no message would
    // otherwise see the text of an earlier one.
    GameErrorText()[0] = 0;
    AIHintTables t{};
    EXPECT_EQ(AIHintFileRead(scope.dir.Write("direct.ai", bytes).c_str(), &t), 0);
    EXPECT_EQ(scope.Error(), c.message);
    EXPECT_EQ(Count(t.Ground), 0) << "what was read before the fault is gone";
    EXPECT_EQ(Count(t.Air), 0);
    // The tables began zeroed and the file holds -12.5 here, so -FLT_MAX shows that the refused
    // read reset the body extents as well.
    EXPECT_EQ(t.BodyExtents[1].left.average, -FLT_MAX);
    AIHintTablesFree(&t);

    CharFixture f = CharFixtureMake();
    CharFixtureSetKey(f.def, "Files", "ai", "tester.ai");
    f.extra.push_back({"tester.ai", bytes});
    CharDefPtr def(CharDefOpen(scope.Folder(f).c_str(), "tester.def"));
    ASSERT_TRUE(def) << scope.Error();
    EXPECT_EQ(Count(def->AIHints.Ground), 0);
    EXPECT_EQ(Count(def->AIHints.Air), 0);
    // A hint file of ours, however damaged, takes the learned hints later;
    // a file without the signature is none of ours and is left alone.
    const bool ours = file.signature == "PardovexAIB";
    EXPECT_STREQ(def->AIFile, ours ? "tester.ai" : "") << "learned hints are saved there later";
    EXPECT_EQ(scope.DebugText(), "Ignoring invalid AI file: tester.ai\n");
  }
}

TEST(AIHintFile, FullListsAndShortFiles) {
  TestTempDir dir;
  AIHintFileFixture file;
  for (int i = 0; i < 80; i++) file.ground.push_back(AIHintFixtureRecord(1000 + i));
  for (int i = 0; i < 40; i++) file.air.push_back(AIHintFixtureRecord(600 + i, 2));
  const std::string bytes = AIHintFixtureBytes(file);
  AIHintTables t{};
  EXPECT_EQ(AIHintFileRead(dir.Write("full.ai", bytes).c_str(), &t), 1) << GameErrorText();
  EXPECT_EQ(Count(t.Ground), 80);
  EXPECT_EQ(Count(t.Air), 40);
  // Cut anywhere: refused, with the header message only for a short header.
  for (size_t size : {size_t(0), size_t(63), size_t(64), size_t(67), size_t(68 + 1203), bytes.size() - 1}) {
    SCOPED_TRACE(size);
    GameErrorText()[0] = 0;
    EXPECT_EQ(AIHintFileRead(dir.Write("cut.ai", bytes.substr(0, size)).c_str(), &t), 0);
    EXPECT_STREQ(GameErrorText(), size < 64 ? "Error reading file header" : "");
    // The first cut read finds the 80 records of the full file still in the tables, so a refused
    // read must also drop what was there before it.
    EXPECT_EQ(Count(t.Ground), 0);
  }
  GameErrorText()[0] = 0;
  EXPECT_EQ(AIHintFileRead(dir.File("missing.ai").c_str(), &t), 0);
  EXPECT_STREQ(GameErrorText(), "") << "no hint file yet: learning starts from nothing";
  EXPECT_EQ(Count(t.Ground), 0);
  AIHintTablesFree(&t);
}

// The tables gain a second record between the two writes, so the old and the new file differ and
// an unchanged file proves that the failed write never touched it.
TEST(AIHintFile, AFailedWriteLeavesThePreviousFile) {
  TestTempDir dir;
  const std::string path = dir.File("tester.ai");
  AIHintTables t{};
  ASSERT_EQ(AIHintTablesCreate(&t), 1);
  AIHint h = AIHintFixtureRecord(200);
  TableAdd(t.Ground, &h, 0, 200);
  ASSERT_EQ(AIHintFileWrite(path.c_str(), &t), 1);
  const std::string before = TestReadFile(path);
  h = AIHintFixtureRecord(300);
  TableAdd(t.Ground, &h, 0, 300);
  // Writing to /dev/full fails as on a full disk. The sink is a global, so it is put back straight
  // after the call, before the checks and the later write that has to succeed.
  PlatformWriteSinkForTests = "/dev/full";
  const int written = AIHintFileWrite(path.c_str(), &t);
  PlatformWriteSinkForTests = nullptr;
  EXPECT_EQ(written, 0);
  EXPECT_EQ(TestReadFile(path), before);
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file is left beside it";
  ASSERT_EQ(AIHintFileWrite(path.c_str(), &t), 1);
  // The same tables now give other bytes, so the equality above came from the failure and not from
  // equal contents.
  EXPECT_NE(TestReadFile(path), before);
  AIHintTablesFree(&t);
}

// ----------------------------------------------------------------------------
// Merging
// ----------------------------------------------------------------------------

TEST(AIHintMerge, StatsMoveFivePercentTowardsTheNewObservation) {
  AIHint e = AIHintFixtureRecord(200), n = AIHintFixtureRecord(200);
  e.Damage = AIHintFixtureStat(10, 8, 12, 2);
  n.Damage = AIHintFixtureStat(30.75f, 5, 11, 0);
  // A kind of -1 merges every block; a contact kind, as in the last part of the next test, limits
  // the merge to its own.
  AIHintMerge(&e, &n, -1);
  // 9.5 + 1.5375 = 11.0375. The minimum and maximum are not averaged but widened: 5 is below 8 and
  // is taken, 11 is below 12 and is not.
  EXPECT_FLOAT_EQ(e.Damage.average, 0.95f * 10 + 0.05f * 30.75f);
  EXPECT_EQ(e.Damage.minimum, 5);
  EXPECT_EQ(e.Damage.maximum, 12);
  // The averages differ by 20.75, cut to 20, so the deviation becomes 1.9 + 1 = 2.9. The
  // difference is taken from the old average, before it moves.
  EXPECT_FLOAT_EQ(e.Damage.deviation, 0.95f * 2 + 0.05f * 20) << "the integer part of the difference";

  // Differences past the int range saturate instead of overflowing.
  e.Damage = AIHintFixtureStat(-FLT_MAX / 2, 0, 0, 0);
  // The averages now lie FLT_MAX apart, and converting that to int would be undefined, so the
  // difference has to be held at 2147483647 first.
  n.Damage = AIHintFixtureStat(FLT_MAX / 2, 0, 0, 0);
  AIHintMerge(&e, &n, -1);
  EXPECT_FLOAT_EQ(e.Damage.deviation, 0.05f * 2147483647.0f);
}

TEST(AIHintMerge, BlocksFlagsSituationsAndLabels) {
  // Used for the third block, which neither record has seen and which must stay unset after the
  // merge.
  const AIStatTXY unsetTXY{AIHintFixtureUnset(), AIHintFixtureUnset(), AIHintFixtureUnset()};
  AIHint e = AIHintFixtureRecord(200, 0, 1), n = AIHintFixtureRecord(200, 0, 2);

  // End of move: a block never seen leaves the existing one; a seen one is
  // taken over while the existing one is unset.
  e.MoveEnd[0] = AIHintFixtureRecord(200, 0, 5).FirstAttack;
  const AIStatTXY kept = e.MoveEnd[0];
  n.MoveEnd[1] = AIHintFixtureRecord(200, 0, 6).FirstAttack;
  // Timed blocks: a new time below 1 tick is ignored; an existing one of 0
  // is replaced.
  n.LastAttack[0].time.average = 0.5f;
  e.LastAttack[1].time.average = 0.0f;
  // Equal flags stay as they are, two different ones become -1, and a 0 on either side gives 0.
  // The four fields below cover these outcomes.
  e.HitFlag = 1, n.HitFlag = 3;
  e.GuardFlag = n.GuardFlag = 2;
  e.Attr = 0, n.Attr = 0x2000;
  e.ReversalAttr = 0x10, n.ReversalAttr = 0x20;
  n.Situations[0] = {0, 0, 0, 1};  // known already
  // Only this one is new to e, so its count goes from 1 to 2 and not to 3.
  n.Situations[1] = {20, 0, 0, 1};
  n.SituationCount = 2;
  n.CommandLabels[0] = 7, n.CommandLabels[1] = 8, n.CommandLabels[2] = -1;
  const AIHint before = e;
  AIHintMerge(&e, &n, -1);
  EXPECT_TRUE(SameBytes(&e.MoveEnd[0], &kept, sizeof kept));
  EXPECT_TRUE(SameBytes(&e.MoveEnd[1], &n.MoveEnd[1], sizeof(AIStatTXY)));
  EXPECT_TRUE(SameBytes(&e.MoveEnd[2], &unsetTXY, sizeof unsetTXY));
  EXPECT_TRUE(SameBytes(&e.LastAttack[0], &before.LastAttack[0], sizeof(AIStatTXY)));
  EXPECT_TRUE(SameBytes(&e.LastAttack[1], &n.LastAttack[1], sizeof(AIStatTXY)));
  EXPECT_FLOAT_EQ(e.LastAttack[2].time.average,
                  0.95f * before.LastAttack[2].time.average + 0.05f * n.LastAttack[2].time.average);
  EXPECT_EQ(e.HitFlag, -1) << "two different hitflags";
  EXPECT_EQ(e.GuardFlag, 2);
  EXPECT_EQ(e.Attr, 0) << "one of them 0";
  EXPECT_EQ(e.ReversalAttr, -1);
  EXPECT_EQ(e.SituationCount, 2);
  EXPECT_EQ(e.Situations[1].stateNo, 20);
  EXPECT_EQ(e.CommandLabels[0], 7);
  // n lists 7 and 8, but only 7 remains and -1 closes the list right after it.
  EXPECT_EQ(e.CommandLabels[1], -1);

  // Situations stop at 32; an out-of-range count or label in memory is
  // bounded rather than followed.
  n.SituationCount = 1000;
  for (int i = 0; i < 32; i++) n.Situations[i] = {100 + i, 0, 0, 1};
  n.CommandLabels[0] = 500;
  AIHintMerge(&e, &n, -1);
  EXPECT_EQ(e.SituationCount, 32);
  // Two situations were there, so 30 of the new ones fit, 100 to 129, and the last two are
  // dropped.
  EXPECT_EQ(e.Situations[31].stateNo, 129);
  EXPECT_EQ(e.CommandLabels[0], -1);

  // A contact kind merges only its own blocks.
  AIHint k = AIHintFixtureRecord(200, 0, 1);
  const AIHint kBefore = k;
  AIHint m = AIHintFixtureRecord(200, 0, 9);
  // Kind 2 touches index 2 of the timed blocks; the checks take one lower index from each to show
  // that those keep their bytes.
  AIHintMerge(&k, &m, 2);
  EXPECT_TRUE(SameBytes(&k.LastAttack[0], &kBefore.LastAttack[0], sizeof(AIStatTXY)));
  EXPECT_TRUE(SameBytes(&k.ControlRegained[1], &kBefore.ControlRegained[1], sizeof(AIStatTXY)));
  EXPECT_FALSE(SameBytes(&k.LastAttack[2], &kBefore.LastAttack[2], sizeof(AIStatTXY)));
  EXPECT_FALSE(SameBytes(&k.ControlRegained[2], &kBefore.ControlRegained[2], sizeof(AIStatTXY)));
}

TEST(AIHintTables, MergeCopiesNewKeysMergesKnownOnesAndSkipsWhenFull) {
  AIHintTables source{}, dest{};
  ASSERT_EQ(AIHintTablesCreate(&source), 1);
  // a and b share state number 200, so they meet in one record when merged, while the air record
  // has a key of its own.
  AIHint a = AIHintFixtureRecord(200, 0, 1), b = AIHintFixtureRecord(200, 0, 2), air = AIHintFixtureRecord(600, 2);
  b.HitFlag = 5;
  TableAdd(source.Ground, &b, 0, 200);
  TableAdd(source.Air, &air, 0, 600);
  source.BodyExtents[0].left = AIHintFixtureStat(-5, -5, -5, 0);

  EXPECT_EQ(AIHintTablesMerge(&dest, &source), 1) << "missing lists are made";
  EXPECT_EQ(Count(dest.Ground), 1);
  EXPECT_EQ(Count(dest.Air), 1);
  // The source holds -5 here and dest began zeroed, so 0 means that the merge left the block
  // untouched.
  EXPECT_EQ(dest.BodyExtents[0].left.average, 0.0f) << "body blocks are not merged";

  // Clearing empties the lists but keeps them, so a record can be added straight away.
  AIHintTablesClear(&dest);
  TableAdd(dest.Ground, &a, 0, 200);
  EXPECT_EQ(AIHintTablesMerge(&dest, &source), 1);
  EXPECT_EQ(Count(dest.Ground), 1);
  // The two hitflags differ, which merging turns into -1; had b simply replaced a, this would be
  // 5.
  EXPECT_EQ(((AIHint *)TableFindItem(dest.Ground, 0, 200))->HitFlag, -1) << "merged into the record there";

  // A full list keeps its records and skips the new key silently.
  AIHintTablesClear(&dest);
  // State numbers 700 to 739 fill the air list without using 600, the key the source brings.
  for (int i = 0; i < 40; i++) {
    AIHint h = AIHintFixtureRecord(700 + i, 2);
    TableAdd(dest.Air, &h, 0, 700 + i);
  }
  // A skipped record is no failure: the result is still 1, and the full air list does not keep the
  // ground record from being copied.
  EXPECT_EQ(AIHintTablesMerge(&dest, &source), 1);
  EXPECT_EQ(Count(dest.Air), 40);
  EXPECT_EQ(TableFind(dest.Air, 0, 600), -1);
  EXPECT_EQ(Count(dest.Ground), 1);
  AIHintTablesFree(&dest);
  AIHintTablesFree(&source);
  EXPECT_EQ(source.Ground, nullptr);
}

// ----------------------------------------------------------------------------
// Computer player set-up
// ----------------------------------------------------------------------------

TEST(AIBlock, InitAndRoundResetKeepLearningLevelAndTrainingSettings) {
  // The player is plain zeroed memory released with free, which runs no destructor, so the hint
  // tables inside it have to be freed separately at the end of the test.
  std::unique_ptr<Player, decltype(&free)> p((Player *)calloc(1, sizeof(Player)), &free);
  ASSERT_EQ(AIInit(p.get()), 1);
  AIBlock &ai = p->AI;
  EXPECT_EQ(ai.AILearning, 1);
  EXPECT_EQ(ai.AILaunchedProj, -1);
  EXPECT_EQ(ai.AILevel, 4);
  ASSERT_EQ(Count(ai.AIHints.Ground), 0);
  AIHint h = AIHintFixtureRecord(200);
  TableAdd(ai.AIHints.Ground, &h, 0, 200);
  // Kept to show that the reset leaves this very table in place and does not build a new one with
  // the same count.
  Table *ground = ai.AIHints.Ground;

  // The values set from here on differ from those after AIInit, so each check below can tell a
  // field that was reset from one that was kept.
  ai.AIControlled = 1;
  ai.AIMode = kAIModeGuard;
  ai.AIEventCount = 4;
  ai.AIChosenCmds[0] = 5, ai.AIChosenCmds[1] = -1;
  ai.TrainControl = 2, ai.TrainDummyMode = 3, ai.TrainGuard = 1;
  ai.TrainDistMax = 280, ai.TrainDistMin = 40, ai.TrainButtonJam = 7, ai.TrainDelay = 3;
  ai.AISnap.phase = 2;
  ai.AIMoveCmds[0] = 9;
  ai.AIFromStateNo = 20;
  // Not the 4 that AIInit gives, so a reset that fell back to the starting level would be seen.
  ai.AILevel = 8;
  AIReset(p.get());
  EXPECT_EQ(ai.AIControlled, 0) << "the side set-up sets it again";
  EXPECT_EQ(ai.AIMode, kAIModeIdle);
  EXPECT_EQ(ai.AIEventCount, 0);
  EXPECT_EQ(ai.AIChosenCmds[0], -1);
  // The only training field here that the reset clears; the settings around it outlast the round.
  EXPECT_EQ(ai.TrainDelay, 0);
  EXPECT_EQ(ai.TrainControl, 2);
  EXPECT_EQ(ai.TrainDummyMode, 3);
  EXPECT_EQ(ai.TrainGuard, 1);
  EXPECT_EQ(ai.TrainDistMax, 280);
  EXPECT_EQ(ai.TrainDistMin, 40);
  EXPECT_EQ(ai.TrainButtonJam, 7);
  EXPECT_EQ(ai.AILearning, 1);
  EXPECT_EQ(ai.AIHints.Ground, ground);
  EXPECT_EQ(Count(ai.AIHints.Ground), 1);
  // These belong to neither the learning tables nor the training settings, yet the reset must
  // leave them as they are.
  EXPECT_EQ(ai.AISnap.phase, 2);
  EXPECT_EQ(ai.AIMoveCmds[0], 9);
  EXPECT_EQ(ai.AIFromStateNo, 20);
  EXPECT_EQ(ai.AILevel, 8);
  AIHintTablesFree(&ai.AIHints);
}

}  // namespace
