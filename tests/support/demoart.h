// The demo game's own pictures and sounds, drawn and composed here: the logo
// emblem (one paletted sprite), its chime and its short tune, and the motif's
// screen art, fight screen art, hit sparks and sounds. The demo-game
// generator writes them; the window tests look for the emblem on the screen.
#ifndef KORVA_TESTS_SUPPORT_DEMOART_H
#define KORVA_TESTS_SUPPORT_DEMOART_H

#include <cstdint>
#include <vector>

#include "lib/gfx/gfx.h"
#include "tests/support/motifwrite.h"

constexpr int kDemoLogoSize = 96;  // the emblem is square

// The emblem: kDemoLogoSize x kDemoLogoSize palette indexes (0 transparent)
// and its 256-colour palette. Its outer ring touches all four edges.
struct DemoLogo {
  std::vector<uint8_t> pixels;
  std::vector<PalColour> palette;
};
DemoLogo DemoLogoMake();
// Palette indexes of the ring (the warm gradient that outlines the emblem).
bool DemoLogoIsRing(uint8_t index);

// A short bell-like chime: 16-bit mono samples at rate.
std::vector<int16_t> DemoChimeSamples(int rate);

// The logo tune: a four-channel tracker module of one pattern.
std::vector<uint8_t> DemoTuneModule();

// The motif's binary files with their names as the demo's texts give them
// (the texts themselves are left empty): "system.sff" (screen backgrounds,
// select cells and cursors, team menu, the emblem), "fight.sff" (bars,
// face frames, timer, win icons), "fightfx.sff" (hit and guard sparks, dust)
// and the sounds "system.snd", "fight.snd" and "common.snd".
MotifFixture DemoMotifArt();

// One of the demo game's two placeholder characters (variant 0 "ember" or 1
// "frost"): a definition, constants, a state file with the states the engine
// enters (standing, turning, crouching, walking, jumping, running, being hit,
// lying down and the round's intro, win and lose poses), commands, the
// actions they play and sprites with the portraits 9000,0 to 9000,2.
CharFixture DemoCharacter(int variant);

// The demo stage's sprite archive ("stages/demo.sff"): 0,0 the sky with its
// hills (480 x 200) and 1,0 the ground (480 x 48), both with their axes at
// the top centre.
std::vector<uint8_t> DemoStageArchive();

#endif
