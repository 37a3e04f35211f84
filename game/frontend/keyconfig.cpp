// The key configuration screen: both players assign their eleven keyboard
// keys (kind 0) or joystick buttons (kind 1) in one run of "Config all", or
// take the built-in set; "Exit" stores them and rebuilds the remapping.
#include <SDL.h>

#include "game/frontend/frontend_local.h"

namespace {

// Runs a modal screen on its own frame loop. MenuKeyConfigRun copies both players' slots out of
// Game->input into a KeyConfig, turns key and joystick input into changes to that copy, has Draw
// paint it, and writes the copy back once the loop ends. Leaving through Exit, Esc or a quit
// request stores the copy; the one undo is Esc during an assignment, which puts back the entries
// saved when it began. ConfiguredMap picks the map for both the reading and the writing.
constexpr int kEntries = 11;
constexpr int kRowConfigAll = 0;
// Rows 1 to 11 are the entries, so a row's entry index is row - 1, and this must stay kEntries +
// 1.
constexpr int kRowDefault = 12;
constexpr int kRowExit = 13;
constexpr int kKeyNameLimit = 323;  // key numbers the key name table covers
constexpr int kKeyDelete = 127;     // the first key past the printable ones

// The key-map slot of each entry row (Up, Down, Left, Right, A .. Z, Start).
const int kEntrySlot[kEntries] = {kKeySlotJump, kKeySlotCrouch, kKeySlotLeft, kKeySlotRight, kKeySlotA, kKeySlotB,
                                  kKeySlotC,    kKeySlotX,      kKeySlotY,    kKeySlotZ,     kKeySlotStart};
const char *const kRowNames[] = {"Config all", "Up", "Down", "Left", "Right", "A", "B",
                                 "C",          "X",  "Y",    "Z",    "Start", "Default", "Exit"};

// Indexed by kind, player and entry, in the order of kEntrySlot. Joystick codes carry the joystick
// in steps of 32, so 33 is button 1 of the second one.
const int kDefaults[2][2][kEntries] = {
    {{273, 274, 276, 275, 44, 46, 47, 108, 59, 39, 13}, {119, 115, 97, 100, 102, 103, 104, 114, 116, 121, 117}},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}},
};

// Hands out a reference into Game->input, so the same call serves for loading the entries and for
// storing them.
KeyMap &ConfiguredMap(int kind, int player) {
  InputMaps &in = Game->input;
  if (kind == 0) return player ? in.p2Keys : in.p1Keys;
  return player ? in.p2Joy : in.p1Joy;
}

void EntryText(char *out, size_t cap, int kind, int code) {
  out[0] = 0;
  // Tested before the naming below because the "none" code differs by kind. A keyboard code that
  // fits no branch leaves the text empty.
  if (code == (kind == 0 ? kInputCfgKeyNone : kInputCfgJoyNone)) {
    TextCopy(out, cap, "Not used");
  } else if (kind == 0) {
    // A printable key is named by its own character: the library's table
    // misnames some of them (the semicolon came out as ");").
    if (code > ' ' && code < kKeyDelete) TextFormat(out, cap, "%c", code);
    else if (code >= 0 && code < kKeyNameLimit) TextCopy(out, cap, SDL_GetKeyName((SDLKey)code));
  } else {
    // 70 gives 'A' + 2 and 70 without its 64 bit, so it reads "C-06"; 33 reads "B-01".
    TextFormat(out, cap, "%c-%02i", 'A' + ((code / 32) % 4), code & ~(32 | 64));
  }
}

struct KeyConfig {
  int kind = 0;
  int entries[2][kEntries] = {};
  // One player's entries as they stood when the assignment began, for Esc to restore.
  int saved[kEntries] = {};
  int row = kRowConfigAll;
  int player = 0;     // the cursor's column
  int assigning = 0;  // 0 nobody, else player + 1
  // The entry the next press goes to; it has a meaning only while assigning is not 0.
  int entry = 0;
  int frame = 0;
};

void Draw(const KeyConfig &k) {
  Font *big = Game->objects.bigFont, *small = Game->objects.smallFont;
  ScreenFillRectSub(34, 16, 283, 234, MenuColour(128, 96, 64));
  const int edge = MenuColour(64, 48, 32);
  ScreenVLineSub(17, 233, 33, edge);
  ScreenVLineSub(17, 233, 284, edge);
  ScreenHLineSub(35, 282, 15, edge);
  ScreenHLineSub(35, 282, 235, edge);
  FontDrawText(k.kind ? "JOYSTICK CONFIG" : "KEY CONFIG", big, (float)(ScreenTargetWidth / 2), 10.0f, 1.0f, 1.0f,
               kFontAlignCentre, 0, 256, 256, 256);
  FontDrawText("PLAYER 1", big, 90.0f, 27.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 128, 256, 256);
  FontDrawText("PLAYER 2", big, 229.0f, 27.0f, 1.0f, 1.0f, kFontAlignCentre, 0, 256, 128, 128);
  const int pulse = MenuPulse(k.frame);
  if (k.assigning) {
    // Three prompts take turns, 150 frames apiece: frame 700 is phase 250 and shows the spacebar
    // one.
    const int phase = k.frame % 450;
    const char *prompt = phase < 150   ? "Press a key to assign to entry"
                         : phase < 300 ? "Press spacebar to disable entry"
                                       : "Press esc to cancel";
    if (k.assigning == 1) FontDrawText(prompt, small, 49.0f, 209.0f, 1.0f, 1.0f, kFontAlignLeft, 0, 192, 192, 192);
    else FontDrawText(prompt, small, 269.0f, 209.0f, 1.0f, 1.0f, kFontAlignRight, 0, 192, 192, 192);
  }
  for (int row = 0; row <= kRowExit; row++) {
    if (k.assigning && row >= kRowDefault) continue;
    // The extra step before Default leaves a blank line: row 11 is at 186, row 12 at 212. The
    // prompt at 209 uses that place, which is free because Default and Exit are hidden during an
    // assignment.
    const int y = 30 + 13 * (row + (row < kRowDefault ? 1 : 2));
    const bool cursorRow = row == k.row;
    // Exit exists once, on the left. The player is left unchanged, so moving off Exit returns to
    // the same column.
    const int cursorColumn = row == kRowExit ? 0 : k.player;
    if (cursorRow) {
      const int level = k.assigning ? 96 : pulse;
      const int x1 = cursorColumn ? 184 : 44;
      ScreenFillRectAdd(x1, y - 10, x1 + 91, y + 3, MenuColour(level, level, level));
    }
    if (k.assigning && row == k.entry + 1) {
      const int x1 = k.assigning == 2 ? 184 : 44;
      ScreenFillRectAdd(x1, y - 9, x1 + 91, y + 2, MenuColour(pulse, 96 - pulse, 96 - pulse / 2));
    }
    for (int column = 0; column < (row == kRowExit ? 1 : 2); column++) {
      const bool lit = cursorRow && column == cursorColumn;
      const int c = lit ? 248 : 192, cg = lit ? 256 : 192;
      FontDrawText(kRowNames[row], big, column ? 189.0f : 49.0f, (float)y, 1.0f, 1.0f, kFontAlignLeft, 0, c, cg, cg);
      const float right = column ? 269.0f : 129.0f;
      const char *hint = nullptr;
      if (row == kRowConfigAll) hint = column ? "(F2)" : "(F1)";
      else if (row == kRowDefault) hint = column ? "(F4)" : "(F3)";
      else if (row == kRowExit) hint = "(Esc)";
      if (hint) {
        FontDrawText(hint, big, right, (float)y, 1.0f, 1.0f, kFontAlignRight, 0, 256, 256, 128);
      } else {
        char text[64];
        EntryText(text, sizeof text, k.kind, k.entries[column][row - 1]);
        FontDrawText(text, big, right, (float)y, 1.0f, 1.0f, kFontAlignRight, 0, c, cg, cg);
      }
    }
  }
}

}  // namespace

int MenuKeyConfigRun(int kind, int frameCounter) {
  if (!Game) return frameCounter;
  GameVars &g = *Game;
  InputMaps &in = g.input;
  // The kind indexes kDefaults, so it has to be exactly 0 or 1.
  kind = kind ? 1 : 0;
  const int savedRepeat = InputKeyRepeatState;
  const int savedRate = TimerTicksPerSecond;
  ScreenTargetSelect(g.objects.screenBuffer);
  FrameLoop loop;
  FrameLoopStart(&loop, 60, kFrameScreenshot);
  InputKeyRepeatSet(1);
  GameFrameSkipReset();
  BGSet *bg = g.motif.backgrounds[kMotifBGOption];
  const int none = kind == 0 ? kInputCfgKeyNone : kInputCfgJoyNone;

  KeyConfig k;
  k.kind = kind;
  k.frame = frameCounter;
  for (int p = 0; p < 2; p++)
    for (int e = 0; e < kEntries; e++) k.entries[p][e] = ConfiguredMap(kind, p).slot[kEntrySlot[e]];

  bool leave = false;
  while (!leave) {
    MenuMusicFocus();
    FrameLoopBegin(&loop);
    int key = InputKeyEnabled ? loop.key : 0;
    int joy = loop.joy;
    if (InputMapHasEvent()) InputMapPopEvent();
    // Drops the joystick number, so either player's stick moves the cursor: 34 becomes 2, which is
    // down.
    const int button = joy & ~(32 | 64);
    bool confirm = key == kInputKeyEnter || (button >= 5 && button <= 31);
    bool up = key == kInputKeyUp || button == 1, down = key == kInputKeyDown || button == 2;
    bool left = key == kInputKeyLeft || button == 3, right = key == kInputKeyRight || button == 4;
    // Enter, the arrows and the buttons must be assignable themselves, so they lose their menu
    // meaning meanwhile.
    if (k.assigning) confirm = up = down = left = right = false;

    if (key == kInputKeyF1 || key == kInputKeyF2) {
      k.player = key == kInputKeyF2;
      k.row = kRowConfigAll;
      confirm = true;
    } else if (key == kInputKeyF3 || key == kInputKeyF4) {
      k.player = key == kInputKeyF4;
      k.row = kRowDefault;
      confirm = true;
    } else if ((key == kInputKeyEsc && !k.assigning) || LibQuitRequested) {
      // A quit request takes the Exit path even during an assignment, so the code after the loop
      // still runs.
      k.row = kRowExit;
      confirm = true;
    }
    // Must come after the Esc test above: with assigning already cleared, one press would cancel
    // and also leave.
    if (key == kInputKeyEsc && k.assigning) {
      for (int e = 0; e < kEntries; e++) k.entries[k.assigning - 1][e] = k.saved[e];
      k.assigning = 0;
      k.row = kRowConfigAll;
      InputKeyRepeatSet(1);
    }
    // The cursor visits three rows only; the entry rows are skipped. Up from Config all wraps to
    // Exit.
    if (up) k.row = k.row == kRowConfigAll ? kRowExit : k.row == kRowExit ? kRowDefault : kRowConfigAll;
    if (down) k.row = k.row == kRowConfigAll ? kRowDefault : k.row == kRowDefault ? kRowExit : kRowConfigAll;
    if (left) k.player = 0;
    if (right) k.player = 1;

    if (confirm && k.row == kRowConfigAll) {
      for (int e = 0; e < kEntries; e++) k.saved[e] = k.entries[k.player][e];
      k.assigning = k.player + 1;
      k.entry = 0;
      // Without repeat, a key held down cannot fill several entries in a row.
      InputKeyRepeatSet(0);
      // The press that started the assignment must not become its first entry.
      key = joy = 0;
    } else if (confirm && k.row == kRowDefault) {
      for (int e = 0; e < kEntries; e++) k.entries[k.player][e] = kDefaults[kind][k.player][e];
    }

    if (k.assigning && key != kInputKeyEsc) {
      // -1 means no usable press this frame. Releases are ignored, and the space bar stores "none"
      // in both kinds, so space itself cannot be assigned.
      int code = -1;
      if (kind == 0 && key && !(key & kInputKeyRelease)) code = key == ' ' ? none : key;
      // Stored with its joystick bits, unlike the button used for the menu.
      if (kind == 1 && joy && !(joy & kInputJoyRelease)) code = joy;
      if (kind == 1 && key == ' ') code = none;
      if (code >= 0) {
        k.entries[k.assigning - 1][k.entry] = code;
        if (++k.entry >= kEntries) {
          k.assigning = 0;
          InputKeyRepeatSet(1);
        }
      }
    }

    MenuBGStep(bg);
    if (FrameLoopDrawBegin(&loop)) {
      MenuBGDraw(bg, 0);
      Draw(k);
      MenuBGDraw(bg, 1);
    }
    FrameLoopEnd(&loop);
    k.frame++;
    // Tested last, so the frame that leaves is still drawn and ended properly.
    if (confirm && k.row == kRowExit) leave = true;
  }

  for (int p = 0; p < 2; p++)
    for (int e = 0; e < kEntries; e++) ConfiguredMap(kind, p).slot[kEntrySlot[e]] = k.entries[p][e];
  if (kind == 1) {
    // The active map is a separate copy, so a joystick in use needs the new buttons copied over.
    if (in.p1JoyOn) in.p1ActiveJoy = in.p1Joy;
    if (in.p2JoyOn) in.p2ActiveJoy = in.p2Joy;
  }
  LogPrintf("Setting up input\n");
  // Has to follow the stores above, since it works from the maps they change.
  InputCfgRemapKeys();
  FrameLoopFinish(&loop);
  InputKeyRepeatSet(savedRepeat);
  TimerSetSpeed(savedRate);
  return k.frame;
}
