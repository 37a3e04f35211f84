// script: the records of the character script folder that the character and
// player records embed (the command set and its key bits). Types only, so the
// players' headers can include it without including script.h.
#ifndef KORVA_GAME_SCRIPT_SCRIPT_TYPES_H
#define KORVA_GAME_SCRIPT_SCRIPT_TYPES_H

#include <cstdint>

// ============================================================================
// Command key bits
// ============================================================================

// One 32-bit word per command element; the input history's entries use the
// same bits (with a made-up-event mark of their own).
enum CmdKeyBits : uint32_t {
  kCmdKeyNever = 0x1,        // what a disabled button letter stands for: no input has it
  kCmdKeyA = 0x10,
  kCmdKeyB = 0x20,
  kCmdKeyC = 0x40,
  kCmdKeyX = 0x80,
  kCmdKeyY = 0x100,
  kCmdKeyZ = 0x200,
  kCmdKeyS = 0x400,          // the start button
  kCmdKeyButtons = 0x7F0,    // a to s
  kCmdKeyUp = 0x1000,        // U
  kCmdKeyForward = 0x2000,   // F
  kCmdKeyDown = 0x4000,      // D
  kCmdKeyBack = 0x8000,      // B
  kCmdKeyDirs = 0xF000,      // U, F, D, B; a diagonal is two of them
  kCmdKeyRelease = 0x10000,  // "~": released
  kCmdKeyHold = 0x20000,     // "/": held now
  kCmdKeyFourWay = 0x40000,  // "$": any direction containing the element's
  kCmdKeyNeutral = 0x80000,  // "N": no direction
};

constexpr int kCmdHoldTimeShift = 22;     // bits 22..31: a release's least hold time / 4
constexpr uint32_t kCmdHoldTimeMax = 1023;  // the largest value those bits hold
constexpr int kCmdButtonLetters = 7;      // a, b, c, x, y, z, s: the letters of command strings
constexpr int kCmdElemMax = 256;          // elements of one command, repeated directions expanded
constexpr int kCmdLabelCount = 128;       // command labels 0..127 (index the player's command flags)
constexpr int kCmdTimeDefault = 15;
constexpr int kCmdBufferTimeDefault = 1;
constexpr int kCmdBufferTimeMax = 30;

// CmdElem.Flags bits.
enum CmdElemFlags : int32_t {
  kCmdElemNoGap = 1,  // ">": no other input between the previous element and this one
};

// CmdDef.PassMask values.
enum CmdPass : int32_t {
  kCmdPassNormal = 1,    // recognised in the first pass of player control
  kCmdPassRecovery = 2,  // a command named "recovery": the second pass only
};

// ============================================================================
// Command set
// ============================================================================

struct CmdElem {
  uint32_t Keys;  // CmdKeyBits, and the hold time in bits 22..31
  int32_t Flags;  // CmdElemFlags
};

// One [Command] group.
struct CmdDef {
  CmdElem *Elems;      // ElemCount elements (null for none), owned
  int32_t ElemCount;   // 0 for an empty command string: such a command never matches
  int32_t Time;        // ticks from the input of the first element to the newest input
  int32_t BufferTime;  // ticks the label stays on once recognised, 1..30
  int32_t Label;       // 0 for "recovery"
  int32_t PassMask;    // CmdPass
};

// The commands of a character's command file.
struct CmdSet {
  CmdDef *Defs;        // Count commands, in file order; owned
  char **Names;        // Count owned names without their quotes; null once freed
  int32_t Count;
  int32_t LabelCount;  // the next label number that would have been handed out
};

struct StateTable;  // the statedefs of a character, keyed by state number

#endif
