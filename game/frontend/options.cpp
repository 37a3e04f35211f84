// The options menu: three pages (main, team mode, input) of user options
// over OptionBG, with loading and saving of the configuration file and the
// way into the key and joystick configuration.
#include "game/frontend/frontend_local.h"

namespace {

// The values index kPages, so the enum and that table must keep the same order.
enum OptionsPage { kPageMain = 0, kPageTeam = 1, kPageInput = 2 };

// How a row's value changes and reads.
enum RowKind {
  // A row of this kind has no value to point at, so RowValue gives null for it and RowChange
  // reports no change; pressing confirm is what makes it act.
  kRowAction,     // no value
  kRowRange,      // clamped to min..max by step
  kRowTime,       // the time limit sequence
  kRowLoadSave,   // 0 load, 1 save
  kRowJoystick,   // left 0, right 1 from 0
};

// How a row's value is written.
enum RowText {
  // Rows of this kind draw an empty string in the value column.
  kTextNone,
  kTextDifficulty,
  kTextPercent,
  kTextTime,
  kTextSpeed,
  kTextVolume,
  kTextLoadSave,
  kTextLoseOnKO,
  kTextJoystick,
  kTextHintF1,
  kTextHintF2,
  kTextHintEsc,
};

// One line of a page, as data. RowChange reads kind, min, max and step to alter the value, and
// ValueText reads text to print it, so an ordinary numeric option needs a table entry and no new
// code.
struct OptionRow {
  const char *name;
  RowKind kind;
  // Used by kRowRange alone. The other kinds carry their limits in RowChange, and their numbers
  // here have no effect.
  int min, max, step;
  RowText text;
  // A pointer to member, resolved against Game->options at each use, so the tables can be constant
  // while the options themselves change.
  int32_t Options::*field;  // null: no stored option
};

// Row order matters: MainRow names positions in this table, and MenuOptionsRun switches on them.
// Inserting a row means renumbering that enum, the row count and the blank positions in kPages.
const OptionRow kMainRows[] = {
    {"Difficulty", kRowRange, 1, 8, 1, kTextDifficulty, &Options::difficulty},
    {"Life", kRowRange, 30, 300, 10, kTextPercent, &Options::life},
    {"Time Limit", kRowTime, 0, 0, 0, kTextTime, &Options::time},
    {"Game Speed", kRowRange, -9, 9, 1, kTextSpeed, &Options::gameSpeed},
    {"Wav Volume", kRowRange, 0, 100, 1, kTextVolume, &Options::wavVolume},
    {"Midi Volume", kRowRange, 0, 100, 1, kTextVolume, &Options::midiVolume},
    {"Input Config", kRowAction, 0, 0, 0, kTextHintF1, nullptr},
    {"Team Mode Config", kRowAction, 0, 0, 0, kTextHintF2, nullptr},
    {"Load/Save", kRowLoadSave, 0, 1, 1, kTextLoadSave, nullptr},
    {"Default Values", kRowAction, 0, 0, 0, kTextNone, nullptr},
    {"Return to Main Menu", kRowAction, 0, 0, 0, kTextHintEsc, nullptr},
};
// TeamRow holds the positions of the last two rows, which the menu loop tests by number.
const OptionRow kTeamRows[] = {
    {"1P VS Team Advantage", kRowRange, 100, 300, 10, kTextPercent, &Options::team1VS2Life},
    {"If player KOed", kRowRange, 0, 1, 1, kTextLoseOnKO, &Options::teamLoseOnKO},
    {"Default Values", kRowAction, 0, 0, 0, kTextNone, nullptr},
    {"Return to Options", kRowAction, 0, 0, 0, kTextHintEsc, nullptr},
};
// The input page's rows; the Joystick row's field is the player's own.
const OptionRow kInputRows[] = {
    {"Key Config", kRowAction, 0, 0, 0, kTextHintF1, nullptr},
    {"Joystick", kRowJoystick, 0, 1, 1, kTextJoystick, nullptr},
    {"Joystick Config", kRowAction, 0, 0, 0, kTextHintF2, nullptr},
    {"Default Values", kRowAction, 0, 0, 0, kTextNone, nullptr},
    {"Return to Options", kRowAction, 0, 0, 0, kTextHintEsc, nullptr},
};

// Everything DrawPage and the cursor code need to know about a page. With two columns the players
// move separately over the same rows; with one column they share a cursor.
struct PageLayout {
  const char *title;
  const OptionRow *rows;
  int rowCount;
  int boxWidth, boxHeight;
  // Distance from a column's left edge to the right edge of its values, which are drawn
  // right-aligned.
  int valueOffset;
  int columns;
  // The sum of blank rows feeds RowY and changes only the drawing; cursor positions count real
  // rows.
  int blanks[3];  // rows with a blank row before them; -1 ends
};

// The row counts are written by hand and must equal the table lengths, because cursor wrapping and
// drawing both trust them.
const PageLayout kPages[] = {
    {"OPTIONS", kMainRows, 11, 180, 169, 180, 1, {8, 10, -1}},
    {"TEAM MODE CONFIG", kTeamRows, 4, 220, 80, 220, 1, {3, -1, -1}},
    {"INPUT CONFIG", kInputRows, 5, 260, 105, 130, 2, {0, 1, 3}},
};

// Main page rows the menu acts on.
enum MainRow { kMainInput = 6, kMainTeam = 7, kMainLoadSave = 8, kMainDefaults = 9, kMainReturn = 10 };
// Positions in kTeamRows.
enum TeamRow { kTeamDefaults = 2, kTeamReturn = 3 };
// Positions in kInputRows; DrawPage also uses kInputPads to grey out the pad row.
enum InputRow { kInputKeys = 0, kInputJoystick = 1, kInputPads = 2, kInputDefaults = 3, kInputReturn = 4 };

// Directions take the low four bits of the button word. Bits 4 to 11 all count as confirm, so any
// one of those eight buttons accepts a row.
constexpr int kBitUp = 1, kBitRight = 2, kBitDown = 4, kBitLeft = 8, kBitsConfirm = 0xff0;

// State that lasts for one visit to the menu. The option values are not here but in Game->options,
// apart from the load or save choice.
struct OptionsMenu {
  int page = kPageMain;
  // One cursor per player. On one-column pages the loop copies the moved cursor to the other
  // player, and DrawPage and DrawPrompt rely on that by reading entry 0.
  int cursor[2] = {0, 0};
  // Main page cursors kept while a sub-page is open. There is room for one level, which is enough
  // because pages open from the main page alone.
  int saved[2] = {0, 0};
  int loadSave = 0;
  // While promptOpen is set, input goes to the prompt. promptAnswer is the highlighted choice, 0
  // for No and 1 for Yes, and promptAnswered tells the main page to act on it and close.
  int promptOpen = 0, promptAnswered = 0, promptAnswer = 0;
  // Set by a load or save to discard the input of the following frame.
  int dropInput = 0;
  int frame = 0;
};

// Gives the address of the stored type, so that drawing, changing and applying all work on the
// same field. Any nonzero player means player 2.
int32_t *JoystickSlot(int player) {
  return player ? &Game->options.p2JoystickType : &Game->options.p1JoystickType;
}

// The row's stored value for player p (null for rows without one).
int32_t *RowValue(OptionsMenu &m, const OptionRow &row, int p) {
  // The field is tested first, so the kind decides just for rows that have no stored option of
  // their own.
  if (row.field) return &(Game->options.*row.field);
  if (row.kind == kRowLoadSave) return &m.loadSave;
  if (row.kind == kRowJoystick) return JoystickSlot(p);
  return nullptr;
}

// Walks the sequence 20, 40, 60, 80, 99, -1, where -1 means no limit. The ends hold: lowering 20
// leaves 20 and raising -1 leaves -1. The steps around 99 and -1 need their own cases because they
// are not 20 apart; for example, 99 lowers to 80 and not to 79.
int TimeStep(int value, bool raise) {
  if (!raise) {
    if (value == 99) return 80;
    if (value == -1) return 99;
    return value > 20 ? value - 20 : value;
  }
  if (value == -1) return -1;
  if (value == 99) return -1;
  if (value == 80) return 99;
  return value < 80 ? value + 20 : value;
}

// Changes the value by the frame's raise and lower: 1 when it changed.
int RowChange(OptionsMenu &m, const OptionRow &row, int p, bool raise, bool lower) {
  int32_t *value = RowValue(m, row, p);
  if (!value || (!raise && !lower)) return 0;
  // Comparing with the old value at the end lets a press against a limit count as no change, which
  // spares the input page a needless JoysticksApply.
  const int before = *value;
  switch (row.kind) {
    case kRowRange:
      if (raise && *value < row.max) *value += row.step;
      else if (lower && *value > row.min) *value -= row.step;
      break;
    // Raise wins if both directions are held, since TimeStep takes a single flag.
    case kRowTime: *value = TimeStep(*value, raise); break;
    case kRowLoadSave: *value = raise ? 1 : 0; break;
    case kRowJoystick:
      // Raising turns 0 into 1 and leaves other types alone, while lowering turns any type into 0.
      // A stored type of 4 can therefore be switched off here, but raising again gives 1.
      if (raise && *value == 0) *value = 1;
      else if (lower && *value != 0) *value = 0;
      break;
    case kRowAction: break;
  }
  return *value != before;
}

// Writes the value as text. The buffer starts empty, so a value that no case covers, such as
// joystick type 2, shows as blank.
void ValueText(char *out, size_t cap, RowText text, int v) {
  out[0] = 0;
  switch (text) {
    // The word follows the number: 1 and 2 read Easy, 3 to 5 Medium, 6 to 8 Hard. A value of 4
    // prints "Medium 4".
    case kTextDifficulty: TextFormat(out, cap, "%s %i", v < 3 ? "Easy" : v > 5 ? "Hard" : "Medium", v); break;
    case kTextPercent: TextFormat(out, cap, "%i%%", v); break;
    case kTextTime: v == -1 ? TextCopy(out, cap, "None") : TextFormat(out, cap, "%i", v); break;
    case kTextSpeed:
      if (v == 0) TextCopy(out, cap, "Normal");
      else if (v > 0) TextFormat(out, cap, "Fast %i", v);
      else TextFormat(out, cap, "Slow %i", -v);
      break;
    case kTextVolume:
      if (v == 0) TextCopy(out, cap, "Off");
      else if (v == 100) TextCopy(out, cap, "Max");
      else TextFormat(out, cap, "%i", v);
      break;
    case kTextLoadSave: TextCopy(out, cap, v == 0 ? "Load" : "Save"); break;
    case kTextLoseOnKO: {
      // The row's range ends at 1, but a stored 2 still has a name; the bounds test keeps other
      // values from indexing outside the array.
      static const char *const names[] = {"Team loses", "AI keeps fighting", "Control AI"};
      if (v >= 0 && v <= 2) TextCopy(out, cap, names[v]);
      break;
    }
    case kTextJoystick:
      if (v == 0) TextCopy(out, cap, "Disabled");
      else if (v == 1) TextCopy(out, cap, "Enabled");
      else if (v >= 4 && v <= 8) TextFormat(out, cap, "%i button", v);
      else if (v == 20) TextCopy(out, cap, "Sidewinder");
      else if (v == 21) TextCopy(out, cap, "SNESKey");
      else if (v == 22) TextCopy(out, cap, "PSX Pad");
      else if (v == 23) TextCopy(out, cap, "N64 Pad");
      break;
    case kTextHintF1: TextCopy(out, cap, "(F1)"); break;
    case kTextHintF2: TextCopy(out, cap, "(F2)"); break;
    case kTextHintEsc: TextCopy(out, cap, "(Esc)"); break;
    case kTextNone: break;
  }
}

// After a Joystick value changed: the pads in use follow both players' values.
void JoysticksApply() {
  // Copies both players' settings into the live input maps first, then opens or closes the
  // joystick system according to whether either player wants it.
  GameVars &g = *Game;
  InputMaps &in = g.input;
  for (int p = 0; p < 2; p++) {
    const int value = *JoystickSlot(p);
    int32_t &on = p ? in.p2JoyOn : in.p1JoyOn;
    KeyMap &active = p ? in.p2ActiveJoy : in.p1ActiveJoy;
    int32_t &type = p ? in.p2JoyType : in.p1JoyType;
    on = value != 0;
    // An enabled player gets the configured pad map. A disabled one gets a fresh map with slots 1
    // to 12 overwritten, so no binding of the old map stays active.
    if (on) {
      active = p ? in.p2Joy : in.p1Joy;
      type = value;
    } else {
      active = KeyMap{};
      for (int s = 1; s <= 12; s++) active.slot[s] = 128;
      type = 0;
    }
  }
  const bool anyOn = in.p1JoyOn || in.p2JoyOn;
  // The system is shared, so it closes when neither player uses it and opens when the first one
  // does. Turning on a second pad finds it already open and skips both branches.
  if (!anyOn && InputJoyEnabled) {
    InputJoyClose();
  } else if (anyOn && !g.cmdLine.noJoy && !InputJoyEnabled) {
    if (InputJoyOpen()) {
      LogPrintf("Setting up input\n");
      InputCfgRemapKeys();
    } else {
      // When opening fails, the live flags are cleared but the stored option keeps its value.
      // DrawPage spots that mismatch and dims the joystick text.
      in.p1JoyOn = in.p2JoyOn = 0;
    }
  }
}

// Counts the blank rows at or above the row and adds them to its position, 13 pixels apiece. On
// the main page, row 8 has one blank before it and lands at 50 + 13 * 9 = 167; row 10 has two and
// lands at 206.
int RowY(const PageLayout &page, int row) {
  int blanks = 0;
  for (int b : page.blanks)
    if (b >= 0 && b <= row) blanks++;
  return 50 + 13 * (row + blanks);
}

// The edges lie one pixel outside the filled area and stop short of meeting, which leaves the
// corners open. The top is fixed, so height alone moves the bottom edge.
void DrawBox(int bx, int width, int height) {
  ScreenFillRectSub(bx - 15, 36, bx + width + 14, height + 49, MenuColour(128, 96, 64));
  const int edge = MenuColour(64, 48, 32);
  ScreenVLineSub(37, height + 48, bx - 16, edge);
  ScreenVLineSub(37, height + 48, bx + width + 15, edge);
  ScreenHLineSub(bx - 14, bx + width + 13, 35, edge);
  ScreenHLineSub(bx - 14, bx + width + 13, height + 50, edge);
}

void DrawPage(OptionsMenu &m) {
  GameVars &g = *Game;
  Font *font = g.objects.bigFont;
  const PageLayout &page = kPages[m.page];
  // Taken from the target on each draw, so the box stays centred: a width of 320 and a box of 180
  // put bx at 70.
  const int w = ScreenTargetWidth;
  const int bx = (w - page.boxWidth) / 2;
  DrawBox(bx, page.boxWidth, page.boxHeight);
  FontDrawText(page.title, font, (float)(w / 2), 20.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 256, 256, 256);
  if (page.columns == 2) {
    FontDrawText("PLAYER 1", font, (float)(bx + page.boxWidth / 4), 47.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 128, 256,
                 256);
    FontDrawText("PLAYER 2", font, (float)(bx + 3 * page.boxWidth / 4), 47.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 256,
                 128, 128);
  }
  const bool anyPad = g.input.p1JoyOn || g.input.p2JoyOn;
  const int level = MenuPulse(m.frame);
  for (int column = 0; column < page.columns; column++) {
    // The two columns are pushed 7 pixels outward from the halves of the box, and the 130 is half
    // of the input page's width of 260.
    const int x = page.columns == 1 ? bx : column == 0 ? bx - 7 : bx + 130 + 7;
    for (int r = 0; r < page.rowCount; r++) {
      const OptionRow &row = page.rows[r];
      const int y = RowY(page, r);
      const bool lit = m.cursor[page.columns == 1 ? 0 : column] == r;
      int nr = 192, ng = 192, nb = 192;
      if (lit) {
        // The highlight goes down before the text, so the name and value are drawn on top of it.
        ScreenFillRectAdd(x - 5, y - 10, x + page.boxWidth / page.columns + 4, y + 3, MenuColour(level, level, level));
        nr = 248, ng = 256, nb = 256;
      }
      // Uses the same test that MenuOptionsRun applies before starting pad configuration, so the
      // row looks inactive when confirming it would do nothing. This comes after the highlight
      // colours in order to override them.
      if (m.page == kPageInput && r == kInputPads && !anyPad) nr = 144, ng = 128, nb = 128;
      FontDrawText(row.name, font, (float)x, (float)y, 1.0f, 1.0f, kFontAlignLeft, 0, nr, ng, nb);
      const bool hint = row.text == kTextHintF1 || row.text == kTextHintF2 || row.text == kTextHintEsc;
      // The input page shows its key hints once, in player 2's column.
      if (hint && page.columns == 2 && column == 0) continue;
      char value[32];
      int32_t *slot = RowValue(m, row, column);
      ValueText(value, sizeof value, row.text, slot ? *slot : 0);
      int vr = nr, vg = ng, vb = nb;
      if (hint) vr = 256, vg = 256, vb = 128;
      // Dims a joystick that is chosen in the options but not on in the live input state.
      if (row.kind == kRowJoystick && slot && *slot != 0 && !(column ? g.input.p2JoyOn : g.input.p1JoyOn))
        vr = 144, vg = 128, vb = 128;
      FontDrawText(value, font, (float)(x + page.valueOffset), (float)y, 1.0f, 1.0f, kFontAlignRight, 0, vr, vg, vb);
    }
  }
}

void DrawPrompt(const OptionsMenu &m) {
  Font *font = Game->objects.bigFont;
  const int w = ScreenTargetWidth;
  const int line = MenuColour(56, 56, 96);
  ScreenHLine(100, w - 100, 99, line);
  ScreenHLine(100, w - 100, 131, line);
  ScreenVLine(100, 130, 99, line);
  ScreenVLine(100, 130, w - 99, line);
  ScreenFillRect(100, 100, w - 100, 130, MenuColour(84, 84, 136));
  // The cursor row tells which prompt is open, so the cursor must stay on that row until the
  // prompt closes. The menu loop locks it for Default Values and closes the message when it leaves
  // Load/Save.
  if (m.cursor[0] == kMainDefaults) {
    FontDrawText("Confirm", font, 159.0f, 112.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 256, 256, 256);
    const int level = MenuPulse(m.frame);
    if (m.promptAnswer) ScreenFillRectAdd(162, 115, 180, 127, MenuColour(level, level, level));
    else ScreenFillRectAdd(142, 115, 157, 127, MenuColour(level, level, level));
    const int no = m.promptAnswer ? 192 : 256, yes = m.promptAnswer ? 256 : 192;
    FontDrawText("No", font, 154.0f, 125.0f, 1.0f, 1.0f, kFontAlignRight, 0, no, no, no);
    FontDrawText("Yes", font, 164.0f, 125.0f, 1.0f, 1.0f, kFontAlignLeft, 0, yes, yes, yes);
  } else if (m.cursor[0] == kMainLoadSave) {
    FontDrawText(m.loadSave == 0 ? "Options Loaded" : "Options Saved", font, 159.0f, 118.0f, 1.0f, 1.0f,
                 kFontAlignCentre, 0, 256, 256, 256);
  }
}

// Both cursors start at the top of the new page, whose row count may be smaller than the old
// cursor position.
void OpenPage(OptionsMenu &m, int page) {
  m.saved[0] = m.cursor[0];
  m.saved[1] = m.cursor[1];
  m.cursor[0] = m.cursor[1] = 0;
  m.page = page;
}

// Puts the cursors back on the row that opened the page. The exit test at the end of the loop
// depends on that row not being kMainReturn.
void BackToMain(OptionsMenu &m) {
  m.cursor[0] = m.saved[0];
  m.cursor[1] = m.saved[1];
  m.page = kPageMain;
}

// Runs a configuration screen of the input page between its log lines.
void RunKeyConfig(OptionsMenu &m, int kind) {
  const SndPair done = Game->optionInfo.cursorDoneSnd;
  MenuPlaySnd(done);
  LogPrintf(kind ? "Config pads menu\n" : "Config keys menu\n");
  // The frame counter is handed over and taken back, as it drives the highlight pulse after the
  // return.
  m.frame = MenuKeyConfigRun(kind, m.frame);
  LogPrintf(kind ? "Return from config pads menu\n" : "Return from config keys menu\n");
  MenuPlaySnd(Game->optionInfo.cancelSnd);
}

}  // namespace

void MenuOptionsRun() {
  if (!Game) return;
  GameVars &g = *Game;
  const MotifOptionInfo &oi = g.optionInfo;
  ScreenTargetSelect(g.objects.screenBuffer);
  FrameLoop loop;
  FrameLoopStart(&loop, 60, kFrameScreenshot);
  // Frame skipping starts afresh (counters and frame clock): the menu's first
  // frame is drawn whatever the screen before it was skipping.
  GameFrameSkipReset();
  // Key repeat is on for this menu and switched off again on the way out.
  InputKeyRepeatSet(1);
  BGSet *bg = g.motif.backgrounds[kMotifBGOption];
  if (bg) BGSetReset(bg);

  OptionsMenu m;
  bool leave = false;
  while (!leave) {
    MenuMusicFocus();
    FrameLoopBegin(&loop);
    int p = 0;
    int bits = MenuButtons(&p);
    int key = loop.key;
    // Key, pad and buttons are all cleared, since esc and confirm are derived from them just
    // below. A quit request still gets through.
    if (m.dropInput) {
      key = 0;
      loop.joy = 0;
      bits = 0;
      m.dropInput = 0;
    }
    // A quit request acts as Esc and so unwinds one level per frame: a prompt closes first, then a
    // sub-page, then the menu, for as long as the request stands.
    bool esc = key == kInputKeyEsc || MenuPadEsc(loop.joy) || LibQuitRequested;
    SprLayerReset(g.objects.spriteLayer);
    bool confirm = (bits & kBitsConfirm) != 0;
    bool raise = (bits & kBitRight) != 0, lower = (bits & kBitLeft) != 0;
    const PageLayout &page = kPages[m.page];
    const bool oneColumn = page.columns == 1;
    int &cursor = m.cursor[p];

    // Cursor movement; a message after Load or Save closes by it.
    if (!m.promptOpen || (m.page == kPageMain && cursor == kMainLoadSave)) {
      if (bits & (kBitUp | kBitDown)) {
        // The cursor wraps at both ends: up from row 0 goes to the last row, and down from the
        // last row to 0.
        if (bits & kBitUp) cursor = cursor == 0 ? page.rowCount - 1 : cursor - 1;
        else cursor = cursor == page.rowCount - 1 ? 0 : cursor + 1;
        MenuPlaySnd(oi.cursorMoveSnd);
        m.promptOpen = 0;
      }
      if (oneColumn) m.cursor[1 - p] = cursor;
    }
    // The prompt takes the input and then clears it. Otherwise the press that answers Default
    // Values would also confirm the row beneath and open the prompt again.
    if (m.promptOpen) {
      if (lower || esc) m.promptAnswer = 0;
      if (raise) m.promptAnswer = 1;
      if (confirm || esc) m.promptAnswered = 1;
      confirm = raise = lower = false;
      esc = false;
    }

    bool confirmed = false;
    // Read after the movement above, so left and right in the same frame change the row the cursor
    // has just reached.
    const OptionRow &row = page.rows[cursor];
    if (m.page == kPageMain) {
      RowChange(m, row, p, raise, lower);
      // Both kinds of prompt close once answered, but the defaults are written only for a Yes. A
      // No, or Esc, leaves the options untouched.
      if (m.promptOpen && m.promptAnswered && (cursor == kMainLoadSave || cursor == kMainDefaults)) {
        m.promptOpen = 0;
        if (cursor == kMainDefaults && m.promptAnswer) {
          Options &o = g.options;
          o.difficulty = 4;
          o.life = 100;
          o.time = 99;
          o.gameSpeed = 0;
          o.wavVolume = o.midiVolume = 50;
        }
      }
      if (!m.promptOpen) {
        // Shortcuts place the cursor on the matching row and count as confirm, so they run the
        // same switch as a normal press. The copy to the other cursor is repeated because the row
        // changed after the earlier one.
        if (esc) cursor = kMainReturn, confirm = true;
        else if (key == kInputKeyF1) cursor = kMainInput, confirm = true;
        else if (key == kInputKeyF2) cursor = kMainTeam, confirm = true;
        m.cursor[1 - p] = cursor;
      }
      if (confirm) {
        confirmed = true;
        switch (cursor) {
          case kMainInput:
          case kMainTeam:
            MenuPlaySnd(oi.cursorDoneSnd);
            OpenPage(m, cursor == kMainInput ? kPageInput : kPageTeam);
            break;
          case kMainLoadSave:
            MenuPlaySnd(oi.cursorDoneSnd);
            if (m.loadSave == 0) OptionsLoad();
            else OptionsSave();
            m.promptOpen = 1;
            m.promptAnswered = 0;
            m.dropInput = 1;
            break;
          case kMainDefaults:
            MenuPlaySnd(oi.cursorDoneSnd);
            m.promptOpen = 1;
            m.promptAnswered = 0;
            m.promptAnswer = 0;
            break;
          default: break;
        }
      }
    } else if (m.page == kPageTeam) {
      RowChange(m, row, p, raise, lower);
      if (esc) cursor = kTeamReturn, confirm = true;
      m.cursor[1 - p] = cursor;
      if (confirm && cursor == kTeamDefaults) {
        MenuPlaySnd(oi.cursorDoneSnd);
        g.options.team1VS2Life = 200;
        g.options.teamLoseOnKO = 0;
      } else if (confirm && cursor == kTeamReturn) {
        MenuPlaySnd(oi.cancelSnd);
        BackToMain(m);
      }
      confirmed = confirm;
    } else {
      if (RowChange(m, row, p, raise, lower)) JoysticksApply();
      // Columns are independent here, so both cursors are set by hand. The variable cursor refers
      // to one of them and the switch below sees the new row.
      if (esc) m.cursor[0] = m.cursor[1] = kInputReturn, confirm = true;
      else if (key == kInputKeyF1) m.cursor[0] = m.cursor[1] = kInputKeys, confirm = true;
      else if (key == kInputKeyF2) m.cursor[0] = m.cursor[1] = kInputPads, confirm = true;
      if (confirm) {
        switch (cursor) {
          case kInputKeys: RunKeyConfig(m, 0); break;
          case kInputPads:
            if (g.input.p1JoyOn || g.input.p2JoyOn) RunKeyConfig(m, 1);
            break;
          case kInputDefaults:
            MenuPlaySnd(oi.cursorDoneSnd);
            *JoystickSlot(p) = 0;
            break;
          case kInputReturn:
            MenuPlaySnd(oi.cancelSnd);
            BackToMain(m);
            break;
          default: break;
        }
      }
      confirmed = confirm;
    }

    MenuBGStep(bg);
    // Only drawing is skipped when this returns false; the background step above and the frame
    // counter below still advance.
    if (FrameLoopDrawBegin(&loop)) {
      MenuBGDraw(bg, 0);
      DrawPage(m);
      if (m.promptOpen) DrawPrompt(m);
      MenuBGDraw(bg, 1);
    }
    FrameLoopEnd(&loop);
    m.frame++;
    // Confirming a sub-page's return row also arrives here with the main page current. It does not
    // leave the menu, because BackToMain restored the cursors to the row that opened the page.
    if (confirmed && m.page == kPageMain && (m.cursor[0] == kMainReturn || m.cursor[1] == kMainReturn)) leave = true;
  }

  FrameLoopFinish(&loop);
  TimerResetFrameClock();
  MenuPlaySnd(oi.cancelSnd);
  InputKeyRepeatSet(0);
}
