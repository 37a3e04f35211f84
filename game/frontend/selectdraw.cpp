// One frame of the select screen from its working state: the background, the
// big portraits, the grid, flashes, cursors, names, the stage line, the team
// menus and the mode title, in that order.
#include "game/frontend/frontend_local.h"
#include "game/players/players.h"

namespace {

// Indexed by the screen's mode number, so the order matters; the range test before the title is
// drawn uses the same nine.
const char *const kModeTitles[9] = {"Arcade",   "Versus Mode",          "Team Arcade",   "Team Versus", "Team Cooperative",
                                    "Survival", "Survival Cooperative", "Training Mode", "Watch Mode"};

// Also demands an allocated grid, so a true result means si.grid can be indexed with this column
// and row.
bool CellValid(const SelectInfo &si, int column, int row) {
  return si.grid && column >= 0 && row >= 0 && column < si.columns && row < si.rows;
}
// Cells are stored row by row: with 5 columns, column 3 of row 2 is cell 13. Off the grid, or with
// no grid at all, the result is -1, which the drawing code tests instead of repeating the bounds
// check.
int CellIndex(const SelectInfo &si, int column, int row) {
  return CellValid(si, column, row) ? row * si.columns + column : -1;
}

// A cell's corner, held within the content range like the layout's numbers.
void CellPos(const SelectInfo &si, int column, int row, int *x, int *y) {
  *x = GameBoundNumber(si.posX + (int64_t)column * ((int64_t)si.cellSizeX + si.cellSpacing));
  *y = GameBoundNumber(si.posY + (int64_t)row * ((int64_t)si.cellSizeY + si.cellSpacing));
}

}  // namespace

// Draws an element for this frame only, by spawning it as an explod, scaling it and drawing it
// once. Null sprites means the motif's own archive. An element of kind kElemNone or on a layer
// other than 0 draws nothing.
void MotifElemDraw(const ElemDef &def, SprArchive *sprites, int x, int y, float extraScale) {
  GameVars &g = *Game;
  if (def.kind == kElemNone || def.layerNo != 0 || !g.sysExplods) return;
  MotifAssets &m = g.motif;
  const int index = ElemSpawn(g.sysExplods, &def, sprites ? sprites : m.sprites, m.anims, m.fonts, x, y);
  ElemScaleToScreen(index, m.coord.scaleX, extraScale);
  const int kept = ElemDrawOnce(index, g.sysExplods);
  if (kept >= 0) g.sysExplods->records[kept].textRef = nullptr;  // the owner's text lives for this draw only
}

void MotifDebugRingDraw() {
  GameVars &g = *Game;
  if (!g.debug.debug || (g.match.demoMode && !g.match.demo.debugInfo)) return;
  ClipboardDraw(g.objects.smallFont, g.debugText, 10);
}

// Also writes to the state: the cursors' cell indices are worked out here, even on a frame whose
// drawing is skipped.
void SelectScreenDraw(SelectScreenState *state) {
  GameVars &g = *Game;
  SelectInfo &si = g.selectInfo;
  SelectScreenState &s = *state;
  for (auto &side : s.cursors)
    for (SelectCursor &c : side) {
      // Derived again from column and row on every call, so these indices must not be set
      // elsewhere and expected to last.
      c.cell = CellIndex(si, c.column, c.row);
      c.rolledCell = CellIndex(si, c.rolledColumn, c.rolledRow);
    }
  // The background moves on every frame, drawn or skipped.
  BGSet *bg = g.motif.backgrounds[kMotifBGSelect];
  MenuBGStep(bg);
  if (g.runtime.skipDraw) return;
  if (g.objects.spriteLayer) SprLayerReset(g.objects.spriteLayer);
  MenuBGDraw(bg, 0);

  // Big portraits: the last member cursor in use of each side.
  for (int side = 0; side < 2; side++) {
    int cell = -1;
    // Stops at the last cursor in use even when its rolled cell is -1; the side then shows no
    // portrait rather than an earlier member's.
    for (int m = kSelectMembers - 1; m >= 0 && cell < 0; m--)
      if (s.cursors[side][m].state != kSelectCursorUnused) {
        cell = s.cursors[side][m].rolledCell;
        break;
      }
    if (cell < 0) continue;
    const SelectCell &c = si.grid[cell];
    if (!c.portraits || !SprArchiveFindImage(c.portraits, 9000, 1)) continue;
    MotifElemDraw(si.faces[side].face, c.portraits, 0, 0, c.portraitScale);
  }

  // The grid.
  for (int row = 0; si.grid && row < si.rows; row++)
    for (int column = 0; column < si.columns; column++) {
      const SelectCell &c = si.grid[row * si.columns + column];
      int x, y;
      CellPos(si, column, row, &x, &y);
      // An empty cell gets its box only when the motif asks for it; other cells get theirs
      // regardless.
      if (c.rosterIndex != kSelectCellEmpty || si.showEmptyBoxes) MotifElemDraw(si.cellBg, nullptr, x, y, 1.0f);
      if (c.rosterIndex == kSelectCellRandom)
        MotifElemDraw(si.cellRandom, nullptr, x + si.portrait.offsetX, y + si.portrait.offsetY, 1.0f);
      if (c.portraits) MotifElemDraw(si.portrait, c.portraits, x, y, c.portraitScale);
    }

  // Flashes of confirmed cells.
  const float scale = g.motif.coord.scaleX;
  for (const SelectFlash &f : s.flashes) {
    // The duration test also keeps the division below from dividing by zero.
    if (f.timer <= 0 || f.duration <= 0 || !CellValid(si, f.column, f.row)) continue;
    int x, y;
    CellPos(si, f.column, f.row, &x, &y);
    // Brightness falls in a straight line with the time left: 255 when timer equals duration, 127
    // with 10 of 20 left.
    const int level = f.timer * 255 / f.duration;
    ScreenFillRectAdd(UtilTruncToInt((float)x * scale) - 2, UtilTruncToInt((float)y * scale) - 2,
                      UtilTruncToInt((float)(x + si.cellSizeX) * scale), UtilTruncToInt((float)(y + si.cellSizeY) * scale),
                      MenuColour(level, level, level));
  }

  // Cursors: the done ones, then the active ones (side 1's first).
  const SelectCursor *active[2 * kSelectMembers];
  // Pointers are gathered in the order of s.cursors, and the blinking below relies on active[0]
  // and active[1] keeping that order.
  int activeCount = 0;
  for (auto &side : s.cursors)
    for (const SelectCursor &c : side) {
      if (c.cell < 0) continue;
      if (c.state == kSelectCursorDone) {
        int x, y;
        CellPos(si, c.column, c.row, &x, &y);
        // The look follows displaySide, which need not be the side whose array holds the cursor.
        MotifElemDraw(si.cursorDone[c.displaySide ? 1 : 0], nullptr, x, y, 1.0f);
      } else if (c.state == kSelectCursorActive) {
        active[activeCount++] = &c;
      }
    }
  // Only two active cursors on the same cell take turns; on different cells, or with any other
  // number, all of them are drawn on every frame.
  const bool blink = activeCount == 2 && si.p2CursorBlink && active[0]->cell == active[1]->cell;
  for (int i = 0; i < activeCount; i++) {
    // In frames 0 to 3 of each eight the first cursor is left out, in frames 4 to 7 the second, so
    // exactly one shows at a time.
    if (blink && (i == 0) != (s.frame % 8 >= 4)) continue;
    int x, y;
    CellPos(si, active[i]->column, active[i]->row, &x, &y);
    MotifElemDraw(si.cursorActive[active[i]->displaySide ? 1 : 0], nullptr, x, y, 1.0f);
  }

  // Names under each side's name offset.
  for (int side = 0; side < 2; side++) {
    const SelectFaceLayout &f = si.faces[side];
    int x = f.nameOffsetX, y = f.nameOffsetY;
    for (const SelectCursor &c : s.cursors[side]) {
      // A skipped cursor does not advance x and y, so the names that follow close up without a
      // gap.
      if (c.state == kSelectCursorUnused || c.cell < 0) continue;
      const SelectCell &sc = si.grid[c.cell];
      // A cell with no display name that is not the random cell prints an empty string, yet still
      // takes up its place in the list.
      const char *name = sc.displayName[0] ? sc.displayName : sc.rosterIndex == kSelectCellRandom ? "Random" : "";
      MotifDrawText(&f.nameFont, name, x, y);
      x += f.nameSpacingX;
      y += f.nameSpacingY;
    }
  }

  if (g.objects.spriteLayer) SprLayerDraw(g.objects.spriteLayer);

  if (s.stageDisplay) {
    char line[128];
    const MatchSetup &setup = g.matchSetup;
    // Any index outside the stage list means random. Listed stages are counted from 1 on screen,
    // so index 0 reads "Stage 1".
    if (s.stageIndex < 0 || s.stageIndex >= setup.stageCount) TextCopy(line, sizeof line, "Stage: Random");
    else TextFormat(line, sizeof line, "Stage %i: %s", s.stageIndex + 1, setup.stages[s.stageIndex].displayName);
    // Until the stage is confirmed the two active fonts alternate every two frames: frames 0 and 1
    // use the first, 2 and 3 the second.
    const MotifFontParam &font = s.stageConfirmed ? si.stageDoneFont : si.stageActiveFont[(s.frame / 2) % 2];
    MotifDrawText(&font, line, si.stagePosX, si.stagePosY);
  }

  for (const SelectTeamMenu &menu : s.menus) {
    if (!menu.active) continue;
    const int side = menu.displaySide ? 1 : 0;
    const SelectTeamMenuLayout &l = si.teamMenus[side];
    MotifElemDraw(l.bg, nullptr, l.posX, l.posY, 1.0f);
    // arcadeSide counts from 1, with 0 for neither side. With arcadeSide 1, side 0 gets the self
    // title and side 1 the enemy title; with 0 both get the self title.
    const bool enemy = g.matchSetup.arcadeSide != 0 && g.matchSetup.arcadeSide != side + 1;
    MotifElemDraw(enemy ? l.enemyTitle : l.selfTitle, nullptr, l.posX, l.posY, 1.0f);
    for (int i = 0; i < menu.count; i++) {
      const SelectTeamMenuItem &it = menu.items[i];
      const int x = l.posX + l.itemOffsetX + i * l.itemSpacingX, y = l.posY + l.itemOffsetY + i * l.itemSpacingY;
      if (i == menu.item) {
        MotifElemDraw(l.itemCursor, nullptr, x, y, 1.0f);
        MotifDrawText(&l.itemActiveFont[(s.frame / 2) % 2], it.name, x, y);
      } else {
        MotifDrawText(&l.itemFont, it.name, x, y);
      }
      // A minimum above the maximum marks an item without a value. Otherwise a value of 2 with a
      // maximum of 4 shows two full icons and two empty ones; the row ends at 16 icons.
      if (it.minimum <= it.maximum)
        for (int v = 0; v < it.maximum && v < 16; v++)
          MotifElemDraw(v < it.value ? l.valueIcon : l.valueEmptyIcon, nullptr, x + v * l.valueSpacingX,
                        y + v * l.valueSpacingY, 1.0f);
    }
  }

  if (s.mode >= 0 && s.mode < 9) MotifDrawText(&si.titleFont, kModeTitles[s.mode], si.titleOffsetX, si.titleOffsetY);
  // The background's second layer goes over everything drawn so far; only the debug text comes
  // later.
  MenuBGDraw(bg, 1);
  MotifDebugRingDraw();
}
