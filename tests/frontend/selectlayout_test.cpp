// The select layout read from [Select Info]: the grid (and when there is
// none), start cells, the portraits that fall back to the characters' own,
// the bounded times, the remembered cursors, and the motif freeing the grid.
#include <cstdlib>

#include "tests/frontend/frontend_fixture.h"

namespace {

// Reads the lines as [Select Info] into the block's select layout.
int ReadLayout(const std::string &lines) {
  // The group header is put in front, so callers pass only the lines. Text that does not parse
  // gives 0, so an ASSERT for 1 covers both the parse and the read.
  TextPtr text = ParseGroup("[Select Info]\n" + lines, "Select Info");
  return text ? SelectLayoutRead(text.get()) : 0;
}

TEST(SelectLayout, GridSizes) {
  struct Case {
    const char *lines;
    int rows, columns;  // of the grid made; 0, 0 for none
  };
  // 64 x 64 makes 4096 cells and is accepted, while one more row, 4160 cells, is refused. A
  // missing rows line ends like rows = 0.
  const Case cases[] = {
      {"rows = 2\ncolumns = 3\n", 2, 3},
      {"rows = 64\ncolumns = 64\n", 64, 64},
      {"rows = -3\ncolumns = 5\n", 0, 0},
      {"rows = -3\ncolumns = -5\n", 0, 0},  // a positive product of two negatives
      {"rows = 0\ncolumns = 5\n", 0, 0},
      {"columns = 5\n", 0, 0},
      {"rows = 5\ncolumns = 100000000\n", 0, 0},
      {"rows = 65\ncolumns = 64\n", 0, 0},
  };
  for (const Case &c : cases) {
    // Declared inside the loop, so each size is read in a scope of its own.
    MotifScope s;
    // A refused size is not a failed read: the result is 1 for those cases too, with no grid and
    // both counts 0.
    ASSERT_EQ(ReadLayout(c.lines), 1) << c.lines;
    const SelectInfo &info = Game->selectInfo;
    EXPECT_EQ(info.rows, c.rows) << c.lines;
    EXPECT_EQ(info.columns, c.columns) << c.lines;
    EXPECT_EQ(info.grid != nullptr, c.rows > 0) << c.lines;
    // The grid is zero-filled: the roster load marks the cells.
    for (int i = 0; i < c.rows * c.columns; ++i) EXPECT_EQ(info.grid[i].portraits, nullptr);
  }
}

TEST(SelectLayout, StartCells) {
  struct Case {
    const char *cell;
    int row, column;
  };
  // With 3 rows and 6 columns, 2,5 is the last cell; 3,0 and 0,6 lie one past an edge. One bad
  // half drops the pair: -1,2 gives 0,0, not 0,2. A lone 1 sets the row and leaves column 0.
  const Case cases[] = {{"2,5", 2, 5}, {"0,0", 0, 0}, {"3,0", 0, 0}, {"0,6", 0, 0}, {"-1,2", 0, 0}, {"1", 1, 0}};
  for (const Case &c : cases) {
    MotifScope s;
    ASSERT_EQ(ReadLayout(std::string("rows = 3\ncolumns = 6\np2.cursor.startcell = ") + c.cell + "\n"), 1);
    EXPECT_EQ(Game->selectInfo.startCellRow[1], c.row) << c.cell;
    EXPECT_EQ(Game->selectInfo.startCellColumn[1], c.column) << c.cell;
  }
  MotifScope s;
  ASSERT_EQ(ReadLayout("p1.cursor.startcell = 1,1\n"), 1);
  EXPECT_EQ(Game->selectInfo.startCellRow[0], 0) << "no grid: no cell but 0,0";
}

TEST(SelectLayout, DefaultsAndBounds) {
  MotifScope s;
  // Zero is raised to 1 for both times. The switch time's default is 4, so its 1 below comes from
  // the bound, not from the default.
  ASSERT_EQ(ReadLayout("fadein.time = 0\ncell.random.switchtime = 0\n"), 1);
  const SelectInfo &info = Game->selectInfo;
  EXPECT_EQ(info.fadeInTime, 1);
  EXPECT_EQ(info.fadeOutTime, 1);
  EXPECT_EQ(info.cellRandomSwitchTime, 1);
  EXPECT_EQ(info.faces[0].nameSpacingY, 14);
  EXPECT_EQ(info.titleFont.font, -1);
  EXPECT_EQ(info.cancelSnd.group, -1);
  EXPECT_EQ(info.teamMenus[1].doneSnd.group, -1);
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(info.teamMenus[side].rememberedItem, -1);
    for (int member = 0; member < kSelectMembers; ++member) {
      EXPECT_EQ(info.cursorRow[side][member], -1);
      EXPECT_EQ(info.cursorColumn[side][member], -1);
    }
  }
  // A second read in the same scope starts from the defaults: the 1 left by the first read becomes
  // 4.
  ASSERT_EQ(ReadLayout(""), 1);
  EXPECT_EQ(Game->selectInfo.cellRandomSwitchTime, 4);
}

TEST(SelectLayout, PortraitsFallBackToTheCharactersOwn) {
  MotifScope s;
  // Only p1.face names a sprite. The portrait and p2.face give just scale and offset, which must
  // survive the fallback to 9000,0 and 9000,1.
  ASSERT_EQ(ReadLayout("portrait.scale = 0.5,0.5\nportrait.offset = 1,2\n"
                       "p2.face.offset = 302,13\np2.face.scale = 2,2\n"
                       "p1.face.spr = 7,7\np1.face.offset = 5,6\n"),
            1);
  const SelectInfo &info = Game->selectInfo;
  EXPECT_EQ(info.portrait.kind, kElemSprite);
  EXPECT_EQ(info.portrait.ref, 9000);
  EXPECT_EQ(info.portrait.subRef, 0);
  EXPECT_EQ(info.portrait.displayTime, 1);
  EXPECT_EQ(info.portrait.scaleX, 0.5f);
  EXPECT_EQ(info.portrait.offsetY, 2);
  const ElemDef &face2 = info.faces[1].face;
  EXPECT_EQ(face2.ref, 9000);
  EXPECT_EQ(face2.subRef, 1);
  EXPECT_EQ(face2.facing, -1) << "side 2 mirrored";
  EXPECT_EQ(face2.offsetX, 302);
  EXPECT_EQ(face2.scaleY, 2.0f);
  const ElemDef &face1 = info.faces[0].face;
  EXPECT_EQ(face1.ref, 7) << "a face of its own";
  EXPECT_EQ(face1.offsetX, 5);
  EXPECT_EQ(face1.facing, 0);
  // Still no sprite for this face, but a facing that is written out wins over the mirrored default
  // of -1.
  ASSERT_EQ(ReadLayout("p2.face.facing = 1\n"), 1);
  EXPECT_EQ(Game->selectInfo.faces[1].face.facing, 1);
}

TEST(SelectLayout, TheMotifReadsItAndFreesTheGrid) {
  MotifScope s;
  ASSERT_EQ(s.Load(), 1) << s.Error();
  SelectInfo &info = Game->selectInfo;
  EXPECT_STREQ(info.selectFile, "select.def") << "the file name is kept";
  EXPECT_EQ(info.rows, 2);
  EXPECT_EQ(info.columns, 3);
  EXPECT_EQ(info.startCellRow[1], 1);
  EXPECT_EQ(info.startCellColumn[1], 2);
  EXPECT_EQ(info.cellRandomSwitchTime, 5);
  EXPECT_EQ(info.cursorActive[1].subRef, 1);
  EXPECT_STREQ(info.teamMenus[0].selfTitle.text, "Team");
  EXPECT_EQ(info.teamMenus[1].posX, 290);
  EXPECT_EQ(info.teamMenuWrapping, 1);
  // Fatal on failure, because the next step writes through the grid; 2 x 3 gives 6 cells, so index
  // 4 is in range.
  ASSERT_NE(info.grid, nullptr);
  // Portraits of a cell belong to the grid.
  info.grid[4].portraits = SprArchiveCreate(1, 1);
  // Called while the scope is still alive. The reference stays usable because only what the layout
  // points to is freed, not the game block holding it.
  MotifFree();
  EXPECT_EQ(info.grid, nullptr);
}

}  // namespace
