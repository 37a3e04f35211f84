// script: the records of input commands: the key bits of a command element,
// a character's command set and a player's input history. Types only
// (included by script_types.h).
//
// Index of this file:
//   Command key bits
//   Command set
//   Command input history
#ifndef KORVA_GAME_SCRIPT_SCRIPT_CMD_H
#define KORVA_GAME_SCRIPT_SCRIPT_CMD_H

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

// ============================================================================
// Command input history
// ============================================================================

constexpr int kCmdBufferSize = 128;  // entries of the ring; indexes wrap from 127 to 0
constexpr int kCmdPressKeys = 16;    // key bits 0..15 with a press time
constexpr int32_t kCmdEntryMadeUp = 0x100000;  // an entry the input layer made up (resynchronisation, turn)
constexpr int32_t kCmdEntryKeys = 0xFFFF;      // the key bits of an entry word

// A player's input history: one entry per change of the held directions or
// per group of button presses or releases, stamped with the game tick.
struct CmdBuffer {
  int32_t Bits[kCmdBufferSize];        // key word of each entry (key bits, release, made-up mark)
  int32_t Times[kCmdBufferSize];       // game tick of each entry
  int32_t Holds[kCmdBufferSize];       // a release entry: ticks the key had been held; else 0
  int32_t Tail;                        // the oldest entry
  int32_t Head;                        // where the next entry goes
  int32_t Processed;                   // the first entry the recogniser has not looked at
  int32_t PressTime[kCmdPressKeys];    // tick of the last press of each key bit
  int32_t HitPauseHold;                // the command flags are held during hit pause
  int32_t Held;                        // key bits held now
  int32_t LastDirs;                    // direction bits of the last direction entry
  int32_t PendingButtons;              // presses collected, not entered yet
};

#endif
