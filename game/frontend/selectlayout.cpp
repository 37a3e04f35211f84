// The select screen's layout from the motif's [Select Info]: the grid of
// cells, cursors, portraits, names, stage display, team menus and sounds.
#include <cstdlib>
#include <cstring>

#include "game/frontend/frontend_local.h"

namespace {

// Places, lengths, times, counts and switches, held within the content range.
void Int(TxtParse *text, const char *key, int32_t *value) { GameGetBoundedInt(text, key, value); }

// Here side counts from 1, as SideKey expects, while the layout arrays count from 0; the caller
// adds the one.
void ReadTeamMenu(TxtParse *text, SelectTeamMenuLayout &m, int side) {
  MotifReadPair(text, SideKey(side, ".teammenu.pos"), &m.posX, &m.posY);
  ElemDefRead(&m.bg, SideKey(side, ".teammenu.bg"), text);
  ElemDefRead(&m.selfTitle, SideKey(side, ".teammenu.selftitle"), text);
  ElemDefRead(&m.enemyTitle, SideKey(side, ".teammenu.enemytitle"), text);
  SndPairRead(text, SideKey(side, ".teammenu.move.snd"), &m.moveSnd);
  SndPairRead(text, SideKey(side, ".teammenu.value.snd"), &m.valueSnd);
  SndPairRead(text, SideKey(side, ".teammenu.done.snd"), &m.doneSnd);
  MotifReadPair(text, SideKey(side, ".teammenu.item.offset"), &m.itemOffsetX, &m.itemOffsetY);
  MotifFontParamRead(&m.itemFont, text, SideKey(side, ".teammenu.item.font"));
  MotifFontParamRead(&m.itemActiveFont[0], text, SideKey(side, ".teammenu.item.active.font"));
  MotifFontParamRead(&m.itemActiveFont[1], text, SideKey(side, ".teammenu.item.active2.font"));
  MotifReadPair(text, SideKey(side, ".teammenu.item.spacing"), &m.itemSpacingX, &m.itemSpacingY);
  ElemDefRead(&m.itemCursor, SideKey(side, ".teammenu.item.cursor"), text);
  ElemDefRead(&m.valueIcon, SideKey(side, ".teammenu.value.icon"), text);
  MotifReadPair(text, SideKey(side, ".teammenu.value.spacing"), &m.valueSpacingX, &m.valueSpacingY);
  ElemDefRead(&m.valueEmptyIcon, SideKey(side, ".teammenu.value.empty.icon"), text);
  // -1 means that no item is remembered; TitleMenuRun puts the same value back each time the title
  // opens.
  m.rememberedItem = -1;
  m.rememberedValue = 0;
}

}  // namespace

// Frees each cell's portraits before the cells themselves. The cell count comes from rows and
// columns, so call this while they still describe the allocated grid. It clears the pointer, which
// makes a second call do nothing, but leaves rows and columns as they were.
void SelectGridFree(SelectInfo *info) {
  if (!info || !info->grid) return;
  // The product fits an int because SelectLayoutRead allocates a grid only after limiting it to
  // kSelectGridMaxCells.
  const int cells = info->rows * info->columns;
  for (int i = 0; i < cells; ++i) SprArchiveFree(info->grid[i].portraits);
  free(info->grid);
  info->grid = nullptr;
}

// Rebuilds the whole layout from the text, dropping the old grid and its portraits. Returns 0 only
// without Game or when the grid can't be allocated; a layout without a usable grid still returns
// 1.
int SelectLayoutRead(TxtParse *text) {
  if (!Game) return 0;
  SelectInfo &s = Game->selectInfo;
  // Has to come before the structure is reset below: the reset clears the grid pointer, and the
  // old cells and portraits could then no longer be freed.
  SelectGridFree(&s);
  char selectFile[kPathMax];
  // The select file's name is not part of this text, so it is carried across the reset in a local
  // copy.
  TextCopy(selectFile, sizeof selectFile, s.selectFile);
  s = SelectInfo{};
  TextCopy(s.selectFile, sizeof s.selectFile, selectFile);

  s.fadeInTime = MotifReadAtLeastOne(text, "fadein.time");
  s.fadeOutTime = MotifReadAtLeastOne(text, "fadeout.time");
  MotifReadPair(text, "pos", &s.posX, &s.posY);
  Int(text, "rows", &s.rows);
  Int(text, "columns", &s.columns);
  Int(text, "cell.spacing", &s.cellSpacing);
  MotifReadPair(text, "cell.size", &s.cellSizeX, &s.cellSizeY);
  Int(text, "wrapping", &s.wrapping);
  Int(text, "showemptyboxes", &s.showEmptyBoxes);
  Int(text, "moveoveremptyboxes", &s.moveOverEmptyBoxes);
  // Scale and offset are read only when the portrait itself was read; otherwise they keep their
  // reset values.
  if (MotifPortraitRead(text, s.portrait, "portrait", kPortraitSmall)) {
    s.portrait.displayTime = 1;
    TxtParseGetFormat(text, "portrait.scale", "%f,%f", &s.portrait.scaleX, &s.portrait.scaleY);
    MotifReadPair(text, "portrait.offset", &s.portrait.offsetX, &s.portrait.offsetY);
  }
  for (int side = 0; side < 2; ++side) {
    // This pair is row first, then column, unlike the x, y pairs around it: "2,5" means row 2,
    // column 5.
    MotifReadPair(text, SideKey(side + 1, ".cursor.startcell"), &s.startCellRow[side], &s.startCellColumn[side]);
    for (int member = 0; member < kSelectMembers; ++member) {
      // -1 lies outside any grid, so it can't be mistaken for a real cell.
      s.cursorRow[side][member] = -1;
      s.cursorColumn[side][member] = -1;
    }
  }
  Int(text, "p2.cursor.blink", &s.p2CursorBlink);
  for (int side = 0; side < 2; ++side) {
    SndPairRead(text, SideKey(side + 1, ".cursor.move.snd"), &s.cursorMoveSnd[side]);
    SndPairRead(text, SideKey(side + 1, ".cursor.done.snd"), &s.cursorDoneSnd[side]);
    SndPairRead(text, SideKey(side + 1, ".random.move.snd"), &s.randomMoveSnd[side]);
  }
  Int(text, "random.move.snd.cancel", &s.randomMoveSndCancel);
  SndPairRead(text, "stage.move.snd", &s.stageMoveSnd);
  SndPairRead(text, "stage.done.snd", &s.stageDoneSnd);
  SndPairRead(text, "cancel.snd", &s.cancelSnd);
  MotifReadPair(text, "title.offset", &s.titleOffsetX, &s.titleOffsetY);
  MotifFontParamRead(&s.titleFont, text, "title.font");
  ElemDefRead(&s.cellBg, "cell.bg", text);
  ElemDefRead(&s.cellRandom, "cell.random", text);
  // The default goes in before the read, and the value is then raised to at least 1, so a motif
  // that gives 0 or a negative time ends up with 1.
  s.cellRandomSwitchTime = 4;
  Int(text, "cell.random.switchtime", &s.cellRandomSwitchTime);
  if (s.cellRandomSwitchTime < 1) s.cellRandomSwitchTime = 1;
  for (int side = 0; side < 2; ++side) {
    ElemDefRead(&s.cursorActive[side], SideKey(side + 1, ".cursor.active"), text);
    ElemDefRead(&s.cursorDone[side], SideKey(side + 1, ".cursor.done"), text);
  }
  MotifReadPair(text, "stage.pos", &s.stagePosX, &s.stagePosY);
  MotifFontParamRead(&s.stageActiveFont[0], text, "stage.active.font");
  MotifFontParamRead(&s.stageActiveFont[1], text, "stage.active2.font");
  MotifFontParamRead(&s.stageDoneFont, text, "stage.done.font");
  for (int side = 0; side < 2; ++side) {
    SelectFaceLayout &f = s.faces[side];
    if (MotifPortraitRead(text, f.face, SideKey(side + 1, ".face"), kPortraitBig)) {
      // Set after the portrait is read and before its facing key, so each side has its own
      // default, 1 for the first and -1 for the second, which the motif can still replace.
      f.face.facing = side == 0 ? 1 : -1;
      MotifReadPair(text, SideKey(side + 1, ".face.offset"), &f.face.offsetX, &f.face.offsetY);
      TxtParseGetFormat(text, SideKey(side + 1, ".face.scale"), "%f,%f", &f.face.scaleX, &f.face.scaleY);
      Int(text, SideKey(side + 1, ".face.facing"), &f.face.facing);
    }
    MotifFontParamRead(&f.nameFont, text, SideKey(side + 1, ".name.font"));
    MotifReadPair(text, SideKey(side + 1, ".name.offset"), &f.nameOffsetX, &f.nameOffsetY);
    // By default names stack downwards, 14 units apart.
    f.nameSpacingX = 0;
    f.nameSpacingY = 14;
    MotifReadPair(text, SideKey(side + 1, ".name.spacing"), &f.nameSpacingX, &f.nameSpacingY);
  }
  Int(text, "teammenu.move.wrapping", &s.teamMenuWrapping);
  for (int side = 0; side < 2; ++side) ReadTeamMenu(text, s.teamMenus[side], side + 1);
  ElemDefRead(&s.sysExplod, "sysexplod0", text);

  // A grid needs both sizes, and a bounded number of cells.
  if (s.rows <= 0 || s.columns <= 0 || (int64_t)s.rows * s.columns > kSelectGridMaxCells) s.rows = s.columns = 0;
  // Runs after the grid's size is settled, because it compares against the final rows and columns.
  // One coordinate out of range resets both: row 4, column 2 on a grid of 3 rows becomes 0, 0.
  // Without a grid both sides start at 0, 0.
  for (int side = 0; side < 2; ++side) {
    if (s.startCellRow[side] < 0 || s.startCellRow[side] >= s.rows || s.startCellColumn[side] < 0 ||
        s.startCellColumn[side] >= s.columns) {
      s.startCellRow[side] = s.startCellColumn[side] = 0;
    }
  }
  // Having no grid is not an error: the pointer stays null, and the drawing code tests it before
  // reading any cell.
  if (s.rows == 0) return 1;
  // The cells start zeroed, so portraits is null until an archive is loaded, and the drawing code
  // skips such a cell's portrait.
  s.grid = (SelectCell *)UtilCalloc((size_t)s.rows * (size_t)s.columns, sizeof(SelectCell));
  // Rows and columns keep their sizes here although there is no grid, so code that reads cells
  // must test the pointer and not the sizes.
  if (!s.grid) {
    TextCopy(GameErrorText(), kErrorTextSize, "Out of memory");
    return 0;
  }
  return 1;
}
