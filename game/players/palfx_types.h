// players: the timed palette effect and the owner mask of grouped palettes.
// Types only, and a leaf: the hit definition of the script folder embeds a
// palette effect, and the player record embeds both.
#ifndef KORVA_GAME_PLAYERS_PALFX_TYPES_H
#define KORVA_GAME_PLAYERS_PALFX_TYPES_H

#include <cstdint>

// Whose palettes a palette group entry holds, passed by value. Word 0: the
// system's kinds (kPalOwner*); words 1 and 2: player numbers as a 64-bit set
// (bit n - 1 for player n, players 1..32 in word 1, 33..64 in word 2); words 3
// and 4 are 0.
struct PalOwnerMask {
  uint32_t words[5];
};

// System palette kinds of PalOwnerMask word 0.
enum PalOwnerKind : uint32_t {
  kPalOwnerStageBG = 0x100,     // the stage background
  kPalOwnerFightScreen = 0x200, // the fight screen and the turns teammate faces
  kPalOwnerFightFX = 0x400,     // the fight effects
  kPalOwnerFightFonts = 0x800,  // the fight screen's fonts
};

struct PalRecord;

// One grouped palette: a palette effects may change and whose it is.
struct PalGroup {
  PalRecord *pal;
  PalOwnerMask owner;
};

// One timed palette effect: a player's own, the stage background's or the
// whole screen's. Neutral: color 256, mul 256, everything else 0.
struct PalFX {
  int32_t time;          // ticks the effect has run
  int32_t duration;      // ticks it runs; 0 off, -1 endless
  int32_t color;         // colour amount, 256 full colour, 0 grey
  int32_t add[3];        // added to r, g, b
  int32_t mul[3];        // multiplies r, g, b, 256 = 1.0
  int32_t sinAdd[3];     // amplitude of a sine added to r, g, b
  int32_t invertAll;     // invert the colours
  int32_t period;        // period of the sine in ticks; 0 no sine
  int32_t resetPending;  // the palettes return to neutral before the next application
};

#endif
