// Input configuration: the players' fixed game keys, the remap table that turns
// every configured key and joystick button into the game key of its slot, and
// the joysticks opened or closed by the configured joystick types.
#include <cstring>

#include "game/app/app.h"

namespace {

// The order in which a map's slots are walked; a later slot wins an entry.
constexpr int kSlotOrder[] = {kKeySlotJump, kKeySlotCrouch, kKeySlotLeft, kKeySlotRight, kKeySlotA, kKeySlotB,
                              kKeySlotC,    kKeySlotX,      kKeySlotY,    kKeySlotZ,     kKeySlotStart};

constexpr int kJoyNoButton = 128;

// Game keys by slot: Jump, Right, Crouch, Left, A, B, C, X, Y, Z, Start.
constexpr int kP1GameKeys[kKeySlotCount] = {
    0, kInputKeyUp, kInputKeyRight, kInputKeyDown, kInputKeyLeft, ',', '.', '/', 'l', ';', '\'', kInputKeyEnter, 0};
constexpr int kP2GameKeys[kKeySlotCount] = {0, 'w', 'd', 's', 'a', 'f', 'g', 'h', 'r', 't', 'y', 'u', 0};

// Writes the entries of one configured map into the table.
void RemapAdd(int32_t *table, const KeyMap &map, const KeyMap &gameKeys, int (*toCode)(int)) {
  for (int slot : kSlotOrder) {
    int code = toCode(map.slot[slot]);
    // Only key and element codes own an entry: none (640), releases and
    // values that convert below 1 (a negative value in the file) are skipped.
    if (code < 1 || code >= kInputCodeNone) continue;
    table[code] = gameKeys.slot[slot];
  }
}

// Handlers off, then the mapping layer again. 1, or 0 when it cannot restart.
int InputCfgRestartMapping() {
  InputKeyHandler = nullptr;
  InputJoyHandler = nullptr;
  return InputMapInit();
}

void JoyMapClear(KeyMap &map) {
  map = KeyMap{};
  for (int s = 1; s < kKeySlotCount; ++s) map.slot[s] = kJoyNoButton;
}

}  // namespace

void InputCfgDefaultKeys() {
  if (!Game) return;
  InputMaps &in = Game->input;
  for (int s = 1; s <= kKeySlotStart; ++s) {
    in.p1GameKeys.slot[s] = kP1GameKeys[s];
    in.p2GameKeys.slot[s] = kP2GameKeys[s];
  }
}

int InputCfgRemapKeys() {
  if (!Game) return 0;
  const InputMaps &in = Game->input;
  int32_t table[kInputCodeNone] = {};
  RemapAdd(table, in.p1Keys, in.p1GameKeys, InputKeyCfgToCode);
  RemapAdd(table, in.p2Keys, in.p2GameKeys, InputKeyCfgToCode);
  RemapAdd(table, in.p1ActiveJoy, in.p1GameKeys, InputJoyCfgToCode);
  RemapAdd(table, in.p2ActiveJoy, in.p2GameKeys, InputJoyCfgToCode);

  LogPrintf("Remapping keys...");
  if (!InputRemap) InputRemap = (int32_t *)UtilCalloc(kInputCodeCount, sizeof(int32_t));
  if (!InputRemap) return 0;
  std::memcpy(InputRemap, table, sizeof table);
  InputRemap[kInputCodeNone] = 0;
  LogPrintf("OK\n");

  LogPrintf("Reinitializing input engine...");
  if (!InputCfgRestartMapping()) return 0;
  LogPrintf("OK\n");
  return 1;
}

void InputCfgReinitPads() {
  if (!Game) return;
  InputMaps &in = Game->input;
  in.p1ActiveJoy = in.p1Joy;
  in.p2ActiveJoy = in.p2Joy;
  if (!in.p1JoyOn) JoyMapClear(in.p1ActiveJoy);
  if (!in.p2JoyOn) JoyMapClear(in.p2ActiveJoy);

  if (InputJoyEnabled) {
    LogPrintf("Deinitializing pads\n");
    InputJoyClose();
  }
  if ((in.p1JoyOn || in.p2JoyOn) && !Game->cmdLine.noJoy) {
    LogPrintf("Initializing pads...");
    if (InputJoyOpen() == 0 || !InputJoyEnabled) {
      in.p1JoyOn = in.p2JoyOn = 0;
      LogPrintf("failed\n");
    } else {
      LogPrintf("OK\n");
    }
  }

  LogPrintf("Reinitializing input engine...");
  if (!InputCfgRestartMapping()) ErrorExitF("Can't init input");
  LogPrintf("OK\n");
}
