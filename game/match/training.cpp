// The training menu: opened over a paused training match, it sets how the
// training dummy behaves. The dummy is the side the player who chose the
// match does not play, and the menu listens to that player's game keys.
#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

namespace {

// Dummy control values, which also number the pages.
enum TrainingControl { kControlCooperative = 0, kControlAI = 1, kControlManual = 2, kPageCount = 3 };
// Rows of page 0.
enum { kRowControl = 0, kRowGuard = 1, kRowMode = 2, kRowDistance = 3, kRowJam = 4 };
constexpr int kRowLevel = 1;              // page 1's second row
constexpr int kToggleSlot = kKeySlotZ;    // the key-map slot of the menu key
constexpr int kReleasedButtons = kKeySlotStart;  // buttons 1..11 are released after a change

struct Row {
  const char *name;
  int count;                 // number of values
  const char *const *texts;  // their texts
};
struct Page {
  const Row *rows;
  int count;
};

const char *const kControlTexts[] = {"Cooperative", "AI", "Manual"};
const char *const kGuardTexts[] = {"None", "Auto"};
const char *const kModeTexts[] = {"Stand", "Crouch", "Jump", "W Jump"};
const char *const kDistanceTexts[] = {"Any", "Close", "Medium", "Far"};
const char *const kJamTexts[] = {"None", "A", "B", "C", "X", "Y", "Z", "Start"};
const char *const kLevelTexts[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

const Row kControlRow = {"Dummy control", 3, kControlTexts};
const Row kPage0Rows[] = {kControlRow,
                          {"Guard mode", 2, kGuardTexts},
                          {"Dummy mode", 4, kModeTexts},
                          {"Distance", 4, kDistanceTexts},
                          {"Button jam", 8, kJamTexts}};
const Row kPage1Rows[] = {kControlRow, {"AI Level", 8, kLevelTexts}};
const Row kPage2Rows[] = {kControlRow};
const Page kPages[kPageCount] = {{kPage0Rows, 5}, {kPage1Rows, 2}, {kPage2Rows, 1}};

// The distance limits (TrainDistMax, TrainDistMin) of each distance value.
const int kDistanceLimits[4][2] = {{0, 0}, {50, 0}, {150, 100}, {0, 280}};

int32_t *PageValues(TrainingMenu &m, int page) {
  return page == kControlAI ? m.page1 : page == kControlManual ? m.page2 : m.page0;
}

int PageOf(const TrainingMenu &m) { return m.page >= 0 && m.page < kPageCount ? m.page : kControlCooperative; }

// The dummy: player 1 when player 2 chose the match, else player 2.
Player *TrainingDummy() {
  return PlayerAt(Game->matchSetup.chooser == 1 ? 1 : 2);
}
const KeyMap &ControllingKeys() {
  const InputMaps &in = Game->input;
  return Game->matchSetup.chooser == 1 ? in.p2GameKeys : in.p1GameKeys;
}

// The input code of a key-map slot, -1 when the slot holds no key.
int SlotCode(const KeyMap &keys, int slot) {
  const int value = keys.slot[slot];
  if (!InputCfgValueValid(value) || (value & ~kInputKeyRelease) == 0) return -1;
  return InputKeyCfgToCode(value);
}

int DistanceValue(const AIBlock &ai) {
  if (ai.TrainDistMax == 0 && ai.TrainDistMin == 0) return 0;
  if (ai.TrainDistMax == 50) return 1;
  if (ai.TrainDistMax == 150) return 2;
  return 3;
}

int Wrap(int v, int count) { return v < 0 ? count - 1 : v >= count ? 0 : v; }
bool InRange(int v, int count) { return v >= 0 && v < count; }

// The page's values as the dummy has them now.
void RefreshValues(TrainingMenu &m, int page, const Player *dummy) {
  int32_t *values = PageValues(m, page);
  if (dummy) {
    const AIBlock &ai = dummy->AI;
    if (page == kControlCooperative) {
      values[kRowControl] = m.page;
      values[kRowGuard] = ai.TrainGuard;
      values[kRowMode] = ai.TrainDummyMode;
      values[kRowDistance] = DistanceValue(ai);
      values[kRowJam] = ai.TrainButtonJam;
    } else if (page == kControlAI) {
      values[kRowLevel] = ai.AILevel - 1;
    }
  }
  // A setting the menu does not offer (or a row and value left from another
  // page) reads as the row's first value.
  const Page &p = kPages[page];
  for (int r = 0; r < p.count; r++)
    if (!InRange(values[r], p.rows[r].count)) values[r] = 0;
  if (!InRange(m.item, p.count)) m.item = 0;
  if (!InRange(m.value, p.rows[m.item].count)) m.value = values[m.item];
}

// A dummy control value on the dummy: computer-controlled, as the training
// dummy or the computer player, or for "Manual" left to its keys.
void SetControl(int control, Player *dummy) {
  AIBlock &ai = dummy->AI;
  if (control == kControlManual) {
    ai.AIControlled = 0;
  } else {
    ai.AIControlled = 1;
    ai.TrainControl = control;
  }
}

void UpdateDummy(int page, const int32_t *values, Player *dummy) {
  AIBlock &ai = dummy->AI;
  SetControl(values[kRowControl], dummy);
  if (page == kControlAI) ai.AILevel = values[kRowLevel] + 1;
  if (page == kControlCooperative) {
    ai.TrainGuard = values[kRowGuard];
    ai.TrainDummyMode = values[kRowMode];
    ai.TrainButtonJam = values[kRowJam];
    ai.TrainDistMax = kDistanceLimits[values[kRowDistance]][0];
    ai.TrainDistMin = kDistanceLimits[values[kRowDistance]][1];
  }
}

void DrawText(const char *text, int x, int y, int align, int r, int g, int b) {
  FontDrawText(text, Game->objects.bigFont, (float)x, (float)y, 1.0f, 1.0f, align, 0, r, g, b);
}
// Text in colour (r, g, b) over a black shadow one pixel right and down.
void DrawShadowed(const char *text, int x, int y, int align, int r, int g, int b) {
  DrawText(text, x + 1, y + 1, align, 0, 0, 0);
  DrawText(text, x, y, align, r, g, b);
}

}  // namespace

int TrainingMenuInput(int code) {
  if (!Game) return 0;
  GameVars &g = *Game;
  if (!g.runtime.paused) return 0;
  TrainingMenu &m = g.training;
  const KeyMap &keys = ControllingKeys();
  if (code != 0 && code == SlotCode(keys, kToggleSlot) && m.enabled) {
    m.open = !m.open;
    return 0;
  }
  if (!m.open) return 0;

  const int page = PageOf(m);
  m.page = page;
  Player *dummy = TrainingDummy();
  RefreshValues(m, page, dummy);
  int32_t *values = PageValues(m, page);
  const Page &p = kPages[page];

  int result = 0;
  bool changed = false;
  if (code != 0) {
    const int count = p.rows[m.item].count;
    if (code == SlotCode(keys, kKeySlotLeft)) {
      m.value = Wrap(m.value - 1, count);
      changed = true;
    } else if (code == SlotCode(keys, kKeySlotRight)) {
      m.value = Wrap(m.value + 1, count);
      changed = true;
    } else if (code == SlotCode(keys, kKeySlotJump)) {
      m.item = Wrap(m.item - 1, p.count);
      m.value = values[m.item];
    } else if (code == SlotCode(keys, kKeySlotCrouch)) {
      m.item = Wrap(m.item + 1, p.count);
      m.value = values[m.item];
    } else if (InputConfigIsButtonOrStart(&keys, code) || code == kInputKeyEsc) {
      result = 1;
    }
  }

  values[m.item] = m.value;
  if (dummy) UpdateDummy(page, values, dummy);
  m.page = values[kRowControl];

  if (changed && dummy)
    for (int b = 1; b <= kReleasedButtons; b++)
      if (dummy->Buttons.held[b]) InputButtonsPush(&dummy->Buttons, b + kInputButtonRelease);
  return result;
}

void TrainingDummyStart() {
  if (!Game || Game->matchSetup.matchType != kMatchTraining) return;
  if (Player *dummy = TrainingDummy()) SetControl(PageOf(Game->training), dummy);
}

void TrainingMenuDraw() {
  if (!Game) return;
  TrainingMenu &m = Game->training;
  const int cx = ScreenTargetWidth / 2;
  const int left = cx - 90, right = ScreenTargetWidth - left;
  ScreenFillRectHalfAdd(left, 30, right, 150, ScreenMapRGB(0, 0, 24));
  ScreenDrawRect(left - 1, 29, right + 1, 151, ScreenMapRGB(80, 80, 128));
  ScreenDrawRect(left, 30, right, 150, ScreenMapRGB(192, 192, 240));
  DrawShadowed("Training Menu", cx - 1, 40, kFontAlignCentre, 256, 256, 256);

  const int page = PageOf(m);
  int32_t *values = PageValues(m, page);
  values[kRowControl] = page;
  const Page &p = kPages[page];
  for (int r = 0; r < p.count; r++) {
    const int y = 60 + 20 * r;
    const bool selected = r == m.item;
    const int grey = selected ? 256 : 128;
    DrawShadowed(p.rows[r].name, cx - 70, y, kFontAlignLeft, grey, grey, grey);
    const int v = values[r];
    const char *text = InRange(v, p.rows[r].count) ? p.rows[r].texts[v] : "";
    DrawShadowed(text, cx + 20, y, kFontAlignLeft, 256, 256, selected ? 200 : 0);
  }
}
