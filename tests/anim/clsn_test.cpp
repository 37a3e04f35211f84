/*
 * Checks collision box lists: reading them from text, testing two lists for overlap, and sharing
 * one list between holders. The parse tests feed text through a group selection and a header line
 * into the list parser, while the overlap tests build their lists box by box. Parsing multiplies
 * coordinates by a scale held per thread, so a test that changes it must put it back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/anim/anim_fixture.h"

namespace {

// Drops one reference instead of freeing outright, so a list with other holders outlives its
// ListPtr.
struct ListDeleter {
  void operator()(ClsnList *l) const { ClsnListRelease(l); }
};
using ListPtr = std::unique_ptr<ClsnList, ListDeleter>;

// Parses the block that starts on the group's first line.
ListPtr ParseBlock(const std::string &lines) {
  // The added header makes the block group 0. The block's first line must be taken before the
  // parser runs, since it is passed separately and the parser reads on from there. The text is
  // gone on return, yet callers still read the boxes.
  TextPtr text = ReadText("[Begin Action 0]\n" + lines);
  TxtParseSelectGroup(text.get(), 0);
  const char *header = TxtParseNextLine(text.get());
  return ListPtr(ClsnListParse(header, text.get()));
}

ListPtr OneBox(int x1, int y1, int x2, int y2) {
  ListPtr l(ClsnListCreate(1));
  ClsnListAddBox(l.get(), x1, y1, x2, y2);
  return l;
}

void ExpectBox(const ClsnBox &b, int x1, int y1, int x2, int y2) {
  EXPECT_EQ(b.x1, x1);
  EXPECT_EQ(b.y1, y1);
  EXPECT_EQ(b.x2, x2);
  EXPECT_EQ(b.y2, y2);
}

TEST(ClsnParse, ReadsSortsAndCountsBoxes) {
  ListPtr l = ParseBlock("Clsn1: 1\nClsn1[0] = 10, -80, -20, 0\n");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->capacity, 1);
  EXPECT_EQ(l->count, 1);
  EXPECT_EQ(l->active, 1);
  EXPECT_EQ(l->references, 1);
  // The x values 10 and -20 come back swapped, so that x1 <= x2.
  ExpectBox(l->boxes[0], -20, -80, 10, 0);

  l = ParseBlock("Clsn2Default:3\nclsn2[0]=1,2,3,4\nCLSN2[1]  =  -5,-6,7,8\nClsn2[2] = 0,0,0,0\n");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->count, 3);
  ExpectBox(l->boxes[1], -5, -6, 7, 8);
}

TEST(ClsnParse, RejectsMalformedBlocks) {
  const char *cases[] = {
      "Clsn1: -1\nClsn1[0] = 0,0,1,1\n",                   // no digit after the colon
      "Clsn1: 0\n",                                         // empty block
      "Clsn1 2\nClsn1[0] = 0,0,1,1\n",                      // no colon
      "Clsn1: 2\nClsn1[0] = 0,0,1,1\n0,0,0,0,1\n",          // element line inside the block
      "Clsn1: 2\nClsn1[0] = 0,0,1,1\n",                     // the group ends first
      "Clsn1: 1\nClsn1[0] 0,0,1,1\n",                       // no '='
      "Clsn1: 1\nClsn1[0] = 0,0,1\n",                       // three numbers
      "Clsn1: 99999999999\nClsn1[0] = 0,0,1,1\n",           // absurd count
  };
  // Compared with its earlier value, because other tests may already have raised the counter.
  const int oom = LibOutOfMemory.load();
  for (const char *c : cases) EXPECT_FALSE(ParseBlock(c)) << c;
  EXPECT_EQ(LibOutOfMemory.load(), oom) << "an absurd count must not reach the allocator";
}

TEST(ClsnParse, ScaleTruncatesTowardZeroAndIsPerThread) {
  // -15 x 0.5 = -7.5 gives -7 and -41 x 1.5 = -61.5 gives -61; rounding down would give -8 and
  // -62.
  ClsnScaleX = 0.5f;
  ClsnScaleY = 1.5f;
  ListPtr l = ParseBlock("Clsn2: 1\nClsn2[0] = -15, -41, 15, 0\n");
  // Reset before the assertion, which returns on failure and would leave the scale set for later
  // tests on this thread.
  ClsnScaleX = ClsnScaleY = 1.0f;
  ASSERT_TRUE(l);
  ExpectBox(l->boxes[0], -7, -61, 7, 0);

  // A loader on another thread sets its own scale; this thread's parse of the
  // same block is unchanged, during and after.
  ListPtr worker;
  std::thread t([&] {
    ClsnScaleX = ClsnScaleY = 2.0f;
    worker = ParseBlock("Clsn2: 1\nClsn2[0] = -15, -41, 15, 0\n");
  });
  // The worker writes a local captured by reference, so it must finish before that list is read.
  t.join();
  EXPECT_EQ(ClsnScaleX, 1.0f);
  ASSERT_TRUE(worker);
  ExpectBox(worker->boxes[0], -30, -82, 30, 0);
  l = ParseBlock("Clsn2: 1\nClsn2[0] = -15, -41, 15, 0\n");
  ExpectBox(l->boxes[0], -15, -41, 15, 0);
}

TEST(ClsnOverlap, FlagsOffsetsAndEdges) {
  struct Case {
    // The offset moves B only and is not mirrored itself. With dx 30 and B mirrored, [0, 20]
    // becomes [-20, 0], then [10, 30], which meets A.
    ClsnBox a, b;
    int dx, dy, am, bm, hit;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, 0, 0, 0, 1},      // shared edge
      {{0, 0, 10, 10}, {0, 11, 10, 20}, 0, 0, 0, 0, 0},
      {{0, 0, 10, 10}, {0, 0, 10, 10}, 11, 0, 0, 0, 0},
      {{0, 0, 10, 10}, {0, 0, 10, 10}, 0, -10, 0, 0, 1},
      {{0, -50, 20, 0}, {0, -50, 20, 0}, 30, 0, 0, 0, 0},
      {{0, -50, 20, 0}, {0, -50, 20, 0}, 30, 0, 0, 1, 1},    // B becomes [10, 30]
      {{0, -50, 20, 0}, {0, -50, 20, 0}, 30, 0, 1, 0, 0},    // A becomes [-20, 0]
      {{0, -50, 20, 0}, {0, -50, 20, 0}, -30, 0, 1, 0, 1},
      {{0, -50, 20, 0}, {0, -50, 20, 0}, 30, 0, 1, 1, 0},
      {{0, -50, 20, 0}, {0, -50, 20, 0}, -10, 0, 1, 1, 1},   // both become [-20, 0]; B at -10
      {{0, 0, 10, 10}, {0, 0, 10, 10}, 0, 0, 2, 0, 0},       // bad flags
      {{0, 0, 10, 10}, {0, 0, 10, 10}, 0, 0, 0, -1, 0},
  };
  for (const Case &c : cases) {
    ListPtr a = OneBox(c.a.x1, c.a.y1, c.a.x2, c.a.y2), b = OneBox(c.b.x1, c.b.y1, c.b.x2, c.b.y2);
    EXPECT_EQ(ClsnListsOverlap(a.get(), b.get(), c.dx, c.dy, c.am, c.bm), c.hit)
        << c.dx << "," << c.dy << " flags " << c.am << c.bm;
  }
}

// Mirroring both lists reflects the whole scene about x = 0, so only the sign of dx changes. The
// boxes are lopsided, so ignoring the flags would fail.
TEST(ClsnOverlap, BothMirroredEqualsPlainAtNegatedX) {
  ListPtr a(ClsnListCreate(2)), b(ClsnListCreate(1));
  ClsnListAddBox(a.get(), -30, -60, -10, -20);
  ClsnListAddBox(a.get(), 5, -10, 25, 0);
  ClsnListAddBox(b.get(), 0, -40, 12, 0);
  for (int dx = -80; dx <= 80; dx += 3)
    for (int dy = -70; dy <= 70; dy += 7)
      ASSERT_EQ(ClsnListsOverlap(a.get(), b.get(), dx, dy, 1, 1), ClsnListsOverlap(a.get(), b.get(), -dx, dy, 0, 0))
          << dx << "," << dy;
}

TEST(ClsnOverlap, AbsentListsNeverOverlap) {
  ListPtr a = OneBox(0, 0, 10, 10), b = OneBox(0, 0, 10, 10);
  EXPECT_EQ(ClsnListsOverlap(a.get(), nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(ClsnListsOverlap(nullptr, b.get(), 0, 0, 1, 1), 0);
  EXPECT_EQ(ClsnListHitsList(a.get(), nullptr, 0, 0), 0);
  // The box stays stored and still coincides with A's, so only the active count can prevent a hit.
  b->active = 0;
  for (int am = 0; am < 2; am++)
    for (int bm = 0; bm < 2; bm++) EXPECT_EQ(ClsnListsOverlap(a.get(), b.get(), 0, 0, am, bm), 0);
  ClsnBox box{0, 0, 1, 1};
  EXPECT_EQ(ClsnBoxHitsList(b.get(), &box, 0, 0), 0);
  // Extreme offsets neither overflow nor wrap into a hit.
  b->active = 1;
  // Mirrored B starts at -10, and INT32_MIN - 10 does not fit in 32 bits.
  EXPECT_EQ(ClsnListsOverlap(a.get(), b.get(), INT32_MIN, 0, 0, 1), 0);
  EXPECT_EQ(ClsnListsOverlap(a.get(), b.get(), INT32_MAX, INT32_MIN, 1, 1), 0);
}

TEST(ClsnList, CreateAddAndSharedRelease) {
  EXPECT_EQ(ClsnListCreate(0), nullptr);
  EXPECT_EQ(ClsnListCreate(-3), nullptr);
  ClsnList *l = ClsnListCreate(1);
  EXPECT_EQ(ClsnListAddBox(l, 3, 2, 1, 0), 1);  // stored as given
  ExpectBox(l->boxes[0], 3, 2, 1, 0);
  // The capacity of 1 is used up, so the second box is refused.
  EXPECT_EQ(ClsnListAddBox(l, 0, 0, 0, 0), 0);
  l->references = 3;  // three holders
  ClsnListRelease(l);
  ClsnListRelease(l);
  EXPECT_EQ(l->references, 1);  // still alive (ASan would catch a free)
  ClsnListRelease(l);
  ClsnListRelease(nullptr);
}

}  // namespace
