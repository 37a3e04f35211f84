// The demo game's own pictures and sounds, drawn and composed here: the logo
// emblem (one paletted sprite), its chime and its short tune, and the motif's
// screen art, fight screen art, hit sparks and sounds. The demo-game
// generator writes them; the window tests look for the emblem on the screen.
#ifndef KORVA_TESTS_SUPPORT_DEMOART_H
#define KORVA_TESTS_SUPPORT_DEMOART_H

#include <cstdint>
#include <string>
#include <utility>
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
// face frames, timer, win icons), "fightfx.sff" (hit and guard sparks, dust,
// the continue screen's countdown) and the sounds "system.snd", "fight.snd"
// and "common.snd".
MotifFixture DemoMotifArt();
// The motif's one palette, which the stage's pictures share, and the index
// of the dark outline round the letters of the round banners and the
// continue count.
std::vector<PalColour> DemoMotifPalette();
int DemoBannerOutline();

// The binary files of one of the demo game's two characters (variant 0
// "ember" or 1 "frost"); their texts are in demo/chars/<name>/. The sprites
// (images with the archive's palettes) go into <name>.sff, the sounds into
// <name>.snd and each palette file (name, 256 colours) beside them.
struct DemoCharArt {
  std::string name;
  std::vector<SprFixImage> images;
  std::vector<SprFixPalette> palettes;
  std::vector<SndArchiveEntry> sounds;
  std::vector<std::pair<std::string, std::vector<PalColour>>> acts;
};
DemoCharArt DemoCharacterArt(int variant);

// The demo stage's sprite archive ("stages/demo.sff"): 0,0 the sky, 1,0 the
// paved floor (stored unpacked, for the floor layer), 2,0 clouds, 3,0 the far
// hills, 4,0 the near hills, 5,0 the beacon's light, 6,0 and 6,1 a flock of
// birds, 7,0 the grass in front, 8,0 to 8,3 the windmill's sails.
std::vector<uint8_t> DemoStageArchive();
// The same pictures before they are packed (all in the motif's palette).
std::vector<SprFixImage> DemoStageImages();
// The stage's tune ("stages/demo.mod"): a four-channel tracker module of four
// patterns (bass, lead, drums and a pad).
std::vector<uint8_t> DemoStageModule();

#endif
